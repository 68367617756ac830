// WKT2 COORDINATEOPERATION as either kind of transformation: between two geographic systems
// (GEODCRS in SOURCECRS and TARGETCRS, a method and its parameters) or two vertical systems
// (VERTCRS, maybe tied to a horizontal system by INTERPOLATIONCRS, a vertical method). A
// grid file is written as PARAMETERFILE["ntv2_0.gsb"]. The systems named decide the kind.
#include <cstdio>

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_verttran.h"
#include "crs/core/qo_vtmethod.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_coordop_impl {

using qo_wkt2::Own;
using qo_wkt2::ReadState;
using qo_wkt::TokenReader;

// What sets the two kinds apart.
struct Kind {
    int type;                // object type, also the kind of its name's synonyms
    TokenReader system;      // reader of the source and target systems
    int dup_system;          // report of a second source or target
    TokenReader method;      // reader of the method
    int dup_method;          // report of a second method
    int missing[3];          // reports of a missing source, target and method
};

// The type values 0x80 and 0x80000 stand again as literals in write_operation, where they choose
// the synonyms of the written name. The two places have to agree, or a name mapped on reading is
// not mapped back on writing.
const Kind kGeographic{0x80, qo_wkt2_geogcs_from_tokens, 406, qo_wkt2_method_from_tokens, 410, {434, 435, 439}};
const Kind kVertical{0x80000, qo_wkt2_vertcs_from_tokens, 418, qo_wkt2_vtmethod_from_tokens, 417, {443, 444, 445}};

// What has been read so far, held until build hands it to the new operation. A return before that
// point frees whatever is held here, so the readers need no cleanup of their own. horizontal is
// filled for the vertical kind alone.
struct Parts {
    Own id, source, target, horizontal, method;
    qo_wkt2::Slots slots;
};

// SOURCECRS or TARGETCRS at token i: the element right after the keyword is the system;
// reading goes on after its extent. Without an error record a system that fails to read
// counts as absent.
void read_system(const qo_wkt_tokens* t, int& i, int end, Own& slot, const Kind& kind, const char* name,
                 const char* auth, qo_errext* err, ReadState& st)
{
    // The first system stays in the slot; a second one is not parsed, only reported and passed
    // over.
    if (slot) {
        qo_wkt2::fail(err, st, kind.dup_system, name);
        i = qo_wkt::skip(t, i, end);
        return;
    }
    // next starts at -1 so that a reader which returns without setting it can be told from one
    // that did.
    int next = -1;
    void* cs = qo_wkt2::keep_first(err, st, [&] { return kind.system(t, auth, i + 1, &next, err); });
    // The loop in read_operation has no step of its own, so i must move forward here. With
    // SOURCECRS at token 5 and its system in tokens 6 to 19, next is 20 and reading goes on there;
    // a next still at -1 makes skip pass over the whole SOURCECRS element instead.
    i = next > i ? next : qo_wkt::skip(t, i, end);
    // A null system stops the reading even if its reader reported nothing, as can happen with an
    // unexpected keyword. With no error record the slot stays empty, and the check for required
    // parts in read_operation finds it missing.
    if (!cs && err)
        st.failed = true;
    slot.reset(cs);
}

// INTERPOLATIONCRS at token i: a GEODCRS or PROJCRS inside it is the horizontal system.
// Anything else ends the reading with an error record (nothing reported) and is passed
// over without one.
void read_interpolation(const qo_wkt_tokens* t, int& i, int end, Parts& parts, const char* name,
                        const char* auth, qo_errext* err, ReadState& st)
{
    if (parts.horizontal) {
        qo_wkt2::fail(err, st, 404, name);
        i = qo_wkt::skip(t, i, end);
        return;
    }
    // The keyword inside is tested before anything is read, and is_element comes first so that
    // token i + 1 is looked at only in an element that has been accepted.
    if (!qo_wkt::is_element(t, i, end) || !qo_wkt2_coordsys_check(t->tokens[i + 1].text)) {
        if (err)
            st.failed = true;
        i = qo_wkt::skip(t, i, end);
        return;
    }
    int next = -1;
    void* cs = qo_wkt2::keep_first(err, st, [&] { return qo_wkt2_coordsys_from_tokens(t, auth, i + 1, &next, err); });
    // As in read_system, an extent that was not set falls back to skipping the whole element,
    // which keeps the caller's loop moving.
    i = next > i ? next : qo_wkt::skip(t, i, end);
    if (!cs && err)
        st.failed = true;
    parts.horizontal.reset(cs);
}

// Makes the operation from the parts and takes them out of parts only on success. When the
// constructor gives null they stay where they are and are freed with parts, so nothing is lost or
// freed twice. The caller must have checked that source, target and method are there.
void* build(const Kind& kind, Parts& parts, const char* name, const char* auth, qo_errext* err)
{
    char orig[80], empty[80] = "";
    // orig is filled here and needed again by finish, once the object exists; the object itself is
    // made under the mapped name.
    const char* mapped = qo_wkt::map_name(kind.type, name, auth, orig, empty);
    void* op;
    if (kind.type == kGeographic.type) {
        op = qo_geogtran_new_errext(mapped, static_cast<qo_geogcs*>(parts.source.get()),
                                    static_cast<qo_geogcs*>(parts.target.get()),
                                    static_cast<qo_method*>(parts.method.get()), parts.slots.get(), err);
    } else {
        // The horizontal system may be null: a vertical operation without INTERPOLATIONCRS is
        // complete, and read_operation does not count it among the required parts.
        op = qo_verttran_new_errext(mapped, static_cast<qo_coordsys*>(parts.horizontal.get()),
                                    static_cast<qo_vertcs*>(parts.source.get()),
                                    static_cast<qo_vertcs*>(parts.target.get()),
                                    static_cast<qo_vtmethod*>(parts.method.get()), parts.slots.get(), err);
    }
    if (!op)
        return nullptr;
    // From here on the operation owns these objects. Releasing horizontal does nothing for the
    // geographic kind, where it is empty.
    parts.source.release(), parts.target.release(), parts.horizontal.release(), parts.method.release();
    parts.slots.release();
    qo_wkt2::finish(op, orig, parts.id);
    return op;
}

// Reads one COORDINATEOPERATION in a single walk over its children, then checks that the required
// ones are there, reads the metadata and builds. Failures gather in st, and the object is made
// only if there are none. The order of the children in the text does not matter, as each goes to
// its own place in parts.
void* read_operation(const Kind& kind, const qo_wkt_tokens* t, const char* auth, int start, int* next,
                     qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"coordinateoperation"}, "coordinateoperation",
                                  "coordinateoperation", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    ReadState st;
    // Only the keyword and the name, as in COORDINATEOPERATION["x"] with start 0 and end 2. All
    // three missing codes are handed to fail here, 434, 435 and 439 for the geographic kind, while
    // the check after the loop stops at the first.
    if (end - start == 2) {
        for (int code : kind.missing)
            qo_wkt2::fail(err, st, code, name);
        return nullptr;
    }
    Parts parts;
    // There is no increment: each branch has to move i past what it handled, and a new branch that
    // does not would loop forever.
    for (int i = start + 2; i < end && st.go_on(err);) {
        const char* k = t->tokens[i].text;
        if (qo_wkt2::read_id(t, i, end, parts.id, name, err, st))
            continue;
        // Tokens that are not elements are passed over before any keyword is compared, so a bare
        // word that happens to read SOURCECRS is not taken for one.
        if (!qo_wkt::is_element(t, i, end))
            i = qo_wkt::skip(t, i, end);
        else if (qo_strcmp_ci(k, "sourcecrs") == 0)
            read_system(t, i, end, parts.source, kind, name, auth, err, st);
        else if (qo_strcmp_ci(k, "targetcrs") == 0)
            read_system(t, i, end, parts.target, kind, name, auth, err, st);
        else if (kind.type == kVertical.type && qo_strcmp_ci(k, "interpolationcrs") == 0)
            read_interpolation(t, i, end, parts, name, auth, err, st);
        else if (qo_wkt2_method_check(k))
            qo_wkt2::read_child(t, i, end, parts.method, kind.dup_method, name, kind.method, auth, err, st, true);
        else if (qo_wkt2_parameter_check(k))
            qo_wkt2::read_parameter(t, i, end, qo_wkt2_parameter_from_tokens, kind.type, parts.slots, name, auth,
                                    err, st);
        else if (qo_wkt2_paramfile_check(k))
            qo_wkt2::read_parameter(t, i, end, qo_wkt2_paramfile_from_tokens, kind.type, parts.slots, name, auth,
                                    err, st);
        else
            i = qo_wkt::skip(t, i, end);
    }
    // A reading that was cut short may not have reached the missing part, so absence is judged
    // only when the loop was free to go on. required and kind.missing share one order, source,
    // target, method, and only the first gap is reported: a vertical operation lacking both source
    // and method gives 443 alone.
    if (st.go_on(err)) {
        const Own* required[3] = {&parts.source, &parts.target, &parts.method};
        for (int k = 0; k < 3; ++k) {
            if (!*required[k]) {
                qo_wkt2::fail(err, st, kind.missing[k], name);
                break;
            }
        }
    }
    // The extents are looked up in a pass of their own over the element, as the loop above skips
    // them. This has to come before the test of st, so that a failure here also keeps the
    // operation from being built.
    Own md(qo_wkt2::read_extents(t, start, end, true, auth, err, st));
    if (st.any())
        return nullptr;
    void* op = build(kind, parts, name, auth, err);
    // The metadata can be attached only to a finished operation. If build gave null, md still owns
    // the metadata and frees it.
    if (op && md) {
        if (kind.type == kGeographic.type)
            qo_geogtran_metadata_set(static_cast<qo_geogtran*>(op), static_cast<qo_metadata*>(md.release()));
        else
            qo_verttran_metadata_set(static_cast<qo_verttran*>(op), static_cast<qo_metadata*>(md.release()));
    }
    return op;
}

// KEYWORD[text] into buf (kCsBuf + 16); the brackets are written around an empty text too.
void wrap(char* buf, const char* keyword, const char* text)
{
    std::snprintf(buf, qo_wkt2::kCsBuf + 16, "%s[%s]", keyword, text);
}

// The pieces after the head, in order: systems, method, parameters in slot order, metadata, ID.
int write_operation(const void* obj, const char* auth, int flags, int size, char* dst, bool vertical)
{
    int result;
    const bool ok = vertical ? qo_verttran_p(obj) != 0 : qo_geogtran_p(obj) != 0;
    if (!qo_wkt::start_write(obj, ok, flags, size, dst, &result))
        return result;
    char nbuf[80];
    // The kinds are told apart by the vertical flag here, not by a Kind, hence the literal types;
    // they match those in kGeographic and kVertical.
    const char* name = qo_wkt2::written_name(obj, vertical ? 0x80000 : 0x80, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    // The flags for the nested elements come from this call, so it has to stand before the writers
    // below.
    const int nested = qo_wkt2::id_text(obj, flags, id);
    char sys[qo_wkt2::kCsBuf], source[qo_wkt2::kCsBuf + 16], target[qo_wkt2::kCsBuf + 16],
        interp[qo_wkt2::kCsBuf + 16] = "", method[qo_wkt2::kSmallBuf], md[qo_wkt2::kSmallBuf];
    qo_parameter** slots;
    if (vertical) {
        const qo_verttran* vt = static_cast<const qo_verttran*>(obj);
        // sys is scratch space shared by the systems: each text must be wrapped into its own
        // buffer before the next writer overwrites it.
        qo_wkt2_vertcs_to_str(qo_verttran_vertcs1(vt), auth, nested, sizeof sys, sys);
        wrap(source, "SOURCECRS", sys);
        qo_wkt2_vertcs_to_str(qo_verttran_vertcs2(vt), auth, nested, sizeof sys, sys);
        wrap(target, "TARGETCRS", sys);
        qo_wkt2_coordsys_to_str(qo_verttran_coordsys(vt), auth, nested, sizeof sys, sys);
        // wrap would write the brackets around an empty text as well, so without a horizontal
        // system interp keeps its initial empty string.
        if (sys[0])
            wrap(interp, "INTERPOLATIONCRS", sys);
        qo_wkt2_vtmethod_to_str(qo_verttran_vtmethod(vt), auth, nested, sizeof method, method);
        qo_wkt2::metadata_text(qo_verttran_metadata(vt), auth, nested, md);
        slots = qo_verttran_parameters_ptr(vt);
    } else {
        const qo_geogtran* gt = static_cast<const qo_geogtran*>(obj);
        qo_wkt2_geogcs_to_str(qo_geogtran_geogcs1(gt), auth, nested, sizeof sys, sys);
        wrap(source, "SOURCECRS", sys);
        qo_wkt2_geogcs_to_str(qo_geogtran_geogcs2(gt), auth, nested, sizeof sys, sys);
        wrap(target, "TARGETCRS", sys);
        qo_wkt2_method_to_str(qo_geogtran_method(gt), auth, nested, sizeof method, method);
        qo_wkt2::metadata_text(qo_geogtran_metadata(gt), auth, nested, md);
        slots = qo_geogtran_parameters_ptr(gt);
    }
    char parms[24][qo_wkt2::kSmallBuf];
    // Exactly filled: four pieces before the parameters, 24 parameter slots, then metadata and ID
    // make 30. Another piece or more slots need a larger array.
    const char* pieces[30];
    int n = 0;
    pieces[n++] = source;
    pieces[n++] = target;
    pieces[n++] = interp;
    pieces[n++] = method;
    // An unused slot still adds a piece, an empty text, and so does an operation with no slot
    // array at all; n therefore does not depend on how many parameters are set.
    for (int k = 0; k < 24; ++k) {
        parms[k][0] = '\0';
        if (slots && slots[k])
            qo_wkt2_parameter_to_str(slots[k], auth, nested, qo_wkt2::kSmallBuf, parms[k]);
        pieces[n++] = parms[k];
    }
    pieces[n++] = md;
    pieces[n++] = id;
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "COORDINATEOPERATION", name);
    return qo_wkt::compose(dst, size, head, pieces, n, qo_wkt::hidden_mark(obj, flags));
}

// Whether a token of the element at start (any depth) equals keyword.
bool holds(const qo_wkt_tokens* t, int start, const char* keyword)
{
    // The search stops at the end of this element, so a VERTCRS in a later element of the same
    // token list does not decide the kind of this one.
    const int end = qo_wkt::extent_end(t, start);
    for (int i = start; i < end; ++i)
        if (qo_strcmp_ci(t->tokens[i].text, keyword) == 0)
            return true;
    return false;
}

}  // namespace qo_wkt2_coordop_impl

using namespace qo_wkt2_coordop_impl;

// The keyword is the same for both kinds, so this check and the ones below accept either. A caller
// that needs the kind has to look at the systems inside, as qo_wkt2_coordop_from_tokens does.
extern "C" int qo_wkt2_geogtran_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"coordinateoperation"}) ? 1 : 0;
}

extern "C" int qo_wkt2_verttran_check(const char* token)
{
    return qo_wkt2_geogtran_check(token);
}

extern "C" int qo_wkt2_coordop_check(const char* token)
{
    return qo_wkt2_geogtran_check(token);
}

extern "C" int qo_wkt2_transform_check(const char* token)
{
    return qo_wkt2_geogtran_check(token);
}

// Reads the element as geographic without looking at what it holds; use
// qo_wkt2_coordop_from_tokens when the kind is not known.
extern "C" void* qo_wkt2_geogtran_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                             int* next, qo_errext* err)
{
    return read_operation(kGeographic, t, auth, start, next, err);
}

extern "C" void* qo_wkt2_verttran_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                             int* next, qo_errext* err)
{
    return read_operation(kVertical, t, auth, start, next, err);
}

extern "C" void* qo_wkt2_geogtran_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "coordinateoperation", nullptr, "coordinateoperation",
                              qo_wkt2_geogtran_from_tokens);
}

extern "C" void* qo_wkt2_verttran_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "coordinateoperation", nullptr, "coordinateoperation",
                              qo_wkt2_verttran_from_tokens);
}

extern "C" int qo_wkt2_geogtran_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_operation(obj, auth, flags, size, dst, false);
}

extern "C" int qo_wkt2_verttran_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_operation(obj, auth, flags, size, dst, true);
}

// The vertical test comes first: a vertical operation may hold a GEODCRS as its
// INTERPOLATIONCRS.
extern "C" void* qo_wkt2_coordop_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    // The search is for a substring anywhere in the text and ignores case, while the token form
    // below compares whole tokens within one element.
    if (qo_strstr_ci(text, "vertcrs"))
        return qo_wkt2_verttran_from_str(text, auth, err);
    if (qo_strstr_ci(text, "geodcrs"))
        return qo_wkt2_geogtran_from_str(text, auth, err);
    return nullptr;
}

extern "C" void* qo_wkt2_coordop_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                            int* next, qo_errext* err)
{
    // start is tested before holds uses it as an index. On this return, and when neither keyword
    // is found, next is left unset and nothing is reported.
    if (start < 0 || start >= t->count)
        return nullptr;
    // Vertical first, for the same reason as in the text form.
    if (holds(t, start, "vertcrs"))
        return qo_wkt2_verttran_from_tokens(t, auth, start, next, err);
    if (holds(t, start, "geodcrs"))
        return qo_wkt2_geogtran_from_tokens(t, auth, start, next, err);
    return nullptr;
}

extern "C" int qo_wkt2_coordop_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    if (!dst)
        return -1;
    // Clearing dst first means that an object of neither kind leaves an empty text and gives 0.
    if (size > 0)
        dst[0] = '\0';
    if (qo_geogtran_p(obj))
        return qo_wkt2_geogtran_to_str(obj, auth, flags, size, dst);
    if (qo_verttran_p(obj))
        return qo_wkt2_verttran_to_str(obj, auth, flags, size, dst);
    return 0;
}

// The transform functions are further entry points to the coordop ones and decide the kind in the
// same way.
extern "C" void* qo_wkt2_transform_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2_coordop_from_str(text, auth, err);
}

extern "C" void* qo_wkt2_transform_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                              int* next, qo_errext* err)
{
    return qo_wkt2_coordop_from_tokens(t, auth, start, next, err);
}

extern "C" int qo_wkt2_transform_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return qo_wkt2_coordop_to_str(obj, auth, flags, size, dst);
}
