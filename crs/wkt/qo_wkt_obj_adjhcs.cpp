// WKT1 ADJHCS element: a horizontal system adjusted by a horizontal method with its
// coefficients and a unit. ADJHCS["a",PROJCS[...],HTMETHOD[...],ARRAY[...],UNIT[...]].
// Its name is kept as written; it carries no AUTHORITY or METADATA of its own.
#include "crs/core/qo_adjhcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Turns an ADJHCS element into an adjusted horizontal system and back into text. The token reader
// gathers the children in any order into owning slots, checks that the four required parts are
// there, and only then builds the system, which takes the parts over. The string reader hands that
// same token reader to from_text. The writer renders each part into a buffer of its own and joins
// them in the fixed order system, method, array, unit, display name.
extern "C" void* qo_wkt_adjhcs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                          int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"adjhcs"}, "adjhcs", "adjhcs", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Own horizontal, method, array, unit, dispname;
    int i = start + 2;
    // With an error record the walk stops at the first failed child. Without one it goes on, and
    // the failure is caught by the last test before construction.
    while (i < end && !(failed && err)) {
        const char* kw = t->tokens[i].text;
        if (!is_element(t, i, end))
            i = skip(t, i, end);
        else if (keyword_is(kw, {"PROJCS"}))
            read_child(t, i, end, horizontal, 404, name, qo_wkt_projcs_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"GEOGCS"}))
            read_child(t, i, end, horizontal, 404, name, qo_wkt_geogcs_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"HTMETHOD"}))
            read_child(t, i, end, method, 407, name, qo_wkt_htmethod_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"ARRAY"}))
            read_child(t, i, end, array, 402, name, qo_wkt_array_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"ANGUNIT"}))
            read_child(t, i, end, unit, 416, name, qo_wkt_angunit_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"LINUNIT"}))
            read_child(t, i, end, unit, 416, name, qo_wkt_linunit_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"UNIT"}))
            read_child(t, i, end, unit, 416, name, qo_wkt_unit_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"DISPNAME"}))
            read_child(t, i, end, dispname, 470, name, qo_wkt_dispname_from_tokens, auth, err, failed);
        else
            i = skip(t, i, end);
    }
    // A failure already on record returns before check_required, so a missing part is not reported
    // on top of it. An element without HTMETHOD gives 436. The final failed covers a child that
    // broke while err was null.
    if ((failed && err) ||
        !check_required({{&horizontal, 429}, {&method, 436}, {&array, 428}, {&unit, 446}}, name, err) ||
        failed)
        return nullptr;
    qo_adjhcs* adj = qo_adjhcs_new_errext(name, static_cast<qo_coordsys*>(horizontal.get()),
                                          static_cast<qo_htmethod*>(method.get()),
                                          static_cast<qo_array*>(array.get()),
                                          static_cast<qo_unit*>(unit.get()), err);
    // On failure the slots still own the four parts and delete them on return.
    if (!adj)
        return nullptr;
    // The new system holds the parts from here on, so the slots must let go; releasing them before
    // the null test would leak them when construction fails.
    horizontal.release(), method.release(), array.release(), unit.release();
    finish_header(adj, nullptr);
    // The display name is optional and is released in the same step that attaches it.
    if (dispname)
        qo_object_dispname_set(adj, static_cast<qo_dispname*>(dispname.release()));
    return adj;
}

extern "C" void* qo_wkt_adjhcs_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "adjhcs", "adjhcs", qo_wkt_adjhcs_from_tokens);
}

extern "C" int qo_wkt_adjhcs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    // When start_write answers false, result already holds the value to return and nothing more is
    // written.
    if (!start_write(obj, qo_adjhcs_p(obj), flags, size, dst, &result))
        return result;
    const qo_adjhcs* adj = static_cast<const qo_adjhcs*>(obj);
    char disp_buf[kCsBuf] = "";
    const int d = flags & 0x30;
    // Only 0x10 and 0x20 ask for the display name; 0 and 0x30 leave the buffer empty.
    if ((d == 0x10 || d == 0x20) && qo_object_dispname(obj))
        qo_wkt_dispname_to_str(qo_object_dispname(obj), nullptr, flags | static_cast<int>(0x80000000u),
                               sizeof disp_buf, disp_buf);
    // With 0x10 only this element shows its display name, so the bits are cleared for the parts
    // written below. With 0x20 they stay and reach the nested writers as well. This has to follow
    // the display name's own text, which is written with the flags as given.
    if (d == 0x10)
        flags &= ~0x30;
    char horizontal[kCsBuf], method[kSmallBuf], array[kCsBuf], unit[kSmallBuf];
    qo_wkt_coordsys_to_str(qo_adjhcs_coordsys(adj), auth, flags, sizeof horizontal, horizontal);
    qo_wkt_htmethod_to_str(qo_adjhcs_htmethod(adj), auth, flags, sizeof method, method);
    qo_wkt_array_to_str(qo_adjhcs_array(adj), auth, flags, sizeof array, array);
    qo_wkt_unit_to_str(qo_adjhcs_unit(adj), auth, flags, sizeof unit, unit);
    char header[kHeadBuf];
    qo_wkt_header(header, "ADJHCS", qo_header_get_name(obj));
    return compose(dst, size, header, {horizontal, method, array, unit, disp_buf}, hidden_mark(obj, flags));
}
