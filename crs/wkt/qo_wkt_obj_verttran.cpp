// WKT1 VERTTRAN element: a transformation between two vertical systems by a vertical
// method and its parameters, optionally tied to a horizontal system. VERTTRAN["t",
// GEOGCS[...],VERTCS[...] (source),VERTCS[...] (target),VTMETHOD[...],PARAMETER[...]].
// Also the pair that reads or writes a transformation of either kind.
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_verttran.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Gathers the children into holders and slots and builds the transformation once source, target
// and method are all there. The horizontal system is not among the required children, so it may
// reach the constructor as null.
extern "C" void* qo_wkt_verttran_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                            int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"verttran"}, "verttran", "verttran", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Own horizontal, source, target, method;
    // The parameters are held by raw pointer until the transformation is built, so both failure
    // exits below delete them by hand.
    void* slots[24] = {};
    Common common;
    int i = start + 2;
    while (i < end && !(failed && err)) {
        if (common.read(t, i, name, true, err, failed))
            continue;
        const char* kw = t->tokens[i].text;
        if (!is_element(t, i, end)) {
            i = skip(t, i, end);
        } else if (keyword_is(kw, {"GEOGCS", "PROJCS"})) {
            // Without an error record a horizontal system that fails to read is dropped.
            bool child_failed = false;
            // The outcome goes into child_failed instead of failed, because a failure here does
            // not always end the read.
            read_child(t, i, end, horizontal, 404, name,
                       keyword_is(kw, {"PROJCS"}) ? qo_wkt_projcs_from_tokens : qo_wkt_geogcs_from_tokens,
                       auth, err, child_failed);
            // With an error record each failure counts. Without one it counts only if horizontal
            // already holds a system, for example from an earlier GEOGCS; if the holder is still
            // empty, the read goes on without a horizontal system.
            if (child_failed && (err || horizontal))
                failed = true;
        } else if (keyword_is(kw, {"VERTCS"})) {
            // Position alone tells the two apart: the first VERTCS read fills source, and later
            // ones are directed to target. Swapping them in the text therefore reverses the
            // transformation.
            read_child(t, i, end, source ? target : source, 418, name, qo_wkt_vertcs_from_tokens, auth,
                       err, failed);
        } else if (keyword_is(kw, {"VTMETHOD"})) {
            read_child(t, i, end, method, 417, name, qo_wkt_vtmethod_from_tokens, auth, err, failed);
        } else if (keyword_is(kw, {"PARAMETER"})) {
            read_parameter(t, i, 0x80000, slots, name, auth, err, failed);
        } else {
            i = skip(t, i, end);
        }
    }
    // If err already holds a failure, the check for a missing source (443), target (444) or method
    // (445) is not run, which leaves the first report in place. Without err, the final test of
    // failed rejects the read.
    if ((failed && err) ||
        !check_required({{&source, 443}, {&target, 444}, {&method, 445}}, name, err) || failed) {
        delete_slots(slots);
        return nullptr;
    }
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x80000, name, auth, orig, empty);
    qo_verttran* vt = qo_verttran_new_errext(
        mapped, static_cast<qo_coordsys*>(horizontal.get()), static_cast<qo_vertcs*>(source.get()),
        static_cast<qo_vertcs*>(target.get()), static_cast<qo_vtmethod*>(method.get()),
        reinterpret_cast<qo_parameter**>(slots), err);
    if (!vt) {
        delete_slots(slots);
        return nullptr;
    }
    // From here the transformation owns its children and parameters. The releases must follow the
    // null test above, since on failure the holders are what still owns the children.
    horizontal.release(), source.release(), target.release(), method.release();
    finish_header(vt, orig);
    common.hand_over(vt);
    if (common.metadata)
        qo_verttran_metadata_set(vt, static_cast<qo_metadata*>(common.metadata.release()));
    return vt;
}

extern "C" void* qo_wkt_verttran_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "verttran", "verttran", qo_wkt_verttran_from_tokens);
}

extern "C" int qo_wkt_verttran_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_verttran_p(obj), flags, size, dst, &result))
        return result;
    const qo_verttran* vt = static_cast<const qo_verttran*>(obj);
    char nbuf[80];
    const char* name = written_name(obj, 0x80000, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    // The children are written with the flags returned here, not with those the caller passed, so
    // this call has to come before them.
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char horizontal[kCsBuf], vcs1[kCsBuf], vcs2[kCsBuf], method[kSmallBuf], md[kSmallBuf] = "";
    char parms[24][kSmallBuf];
    qo_wkt_coordsys_to_str(qo_verttran_coordsys(vt), auth, flags, sizeof horizontal, horizontal);
    // vertcs1 is written ahead of vertcs2 because the reader takes the first VERTCS as the source;
    // the order of the pieces below has to keep to this too.
    qo_wkt_vertcs_to_str(qo_verttran_vertcs1(vt), auth, flags, sizeof vcs1, vcs1);
    qo_wkt_vertcs_to_str(qo_verttran_vertcs2(vt), auth, flags, sizeof vcs2, vcs2);
    qo_wkt_vtmethod_to_str(qo_verttran_vtmethod(vt), auth, flags, sizeof method, method);
    qo_parameter** slots = qo_verttran_parameters_ptr(vt);
    // Each buffer is emptied first, since all 24 are passed to compose whether or not their slot
    // holds a parameter.
    for (int k = 0; k < 24; ++k) {
        parms[k][0] = '\0';
        if (slots && slots[k])
            qo_wkt_parameter_to_str(slots[k], auth, flags, kSmallBuf, parms[k]);
    }
    if (!(flags & 0x8000))
        qo_wkt_metadata_to_str(qo_verttran_metadata(vt), auth, flags, sizeof md, md);
    // Four children, 24 parameters, the metadata and two common pieces fill the 31 places exactly,
    // so a new piece needs a larger array.
    const char* pieces[31];
    int n = 0;
    pieces[n++] = horizontal;
    pieces[n++] = vcs1;
    pieces[n++] = vcs2;
    pieces[n++] = method;
    for (int k = 0; k < 24; ++k)
        pieces[n++] = parms[k];
    pieces[n++] = md;
    pieces[n++] = disp_buf;
    pieces[n++] = auth_buf;
    char header[kHeadBuf];
    qo_wkt_header(header, "VERTTRAN", name);
    return compose(dst, size, header, pieces, n, hidden_mark(obj, flags));
}

// Chooses the reader by searching the whole text for the keyword, ignoring case. Because geogtran
// is looked for first, a text holding both words goes to that reader. A text with neither gives
// null, and err is not touched.
extern "C" void* qo_wkt_transform_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    if (qo_strstr_ci(text, "geogtran"))
        return qo_wkt_geogtran_from_str(text, auth, err);
    if (qo_strstr_ci(text, "verttran"))
        return qo_wkt_verttran_from_str(text, auth, err);
    return nullptr;
}

extern "C" int qo_wkt_transform_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    if (!dst)
        return -1;
    // Emptying the buffer first means an object of neither kind leaves an empty string with the
    // result 0. With size 0 nothing is written here.
    if (size > 0)
        dst[0] = '\0';
    if (qo_geogtran_p(obj))
        return qo_wkt_geogtran_to_str(obj, auth, flags, size, dst);
    if (qo_verttran_p(obj))
        return qo_wkt_verttran_to_str(obj, auth, flags, size, dst);
    return 0;
}
