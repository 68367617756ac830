// WKT1 PROJCS element: a projected coordinate system from its geographic system,
// projection, parameters (placed in the slots of the parameter list) and linear unit.
// PROJCS["WGS_1984_Web_Mercator_Auxiliary_Sphere",GEOGCS[...],PROJECTION[...],
// PARAMETER[...],...,UNIT["Meter",1.0]]. Parameter values stay in the units of the text.
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

namespace {

// The PARAMETER children of the element at token start are named in lower case, as GDAL writes
// them (central_meridian, false_easting), not with capitals as the library does.
bool lower_case_parameters(const qo_wkt_tokens* t, int start, int end)
{
    // Only direct children count, which are those exactly one level below the element. A PARAMETER
    // nested deeper, inside some other child, has no say.
    const int depth = t->tokens[start].depth;
    bool any = false;
    // The bound keeps i + 1 inside the element, since the token after the keyword is read as the
    // parameter name.
    for (int i = start + 1; i + 1 < end; ++i) {
        if (t->tokens[i].depth != depth + 1 || !keyword_is(t->tokens[i].text, {"PARAMETER"}) || !is_element(t, i, end))
            continue;
        // One capital in one name settles the answer: False_Easting returns false at its F, while
        // false_easting runs to its end and the search goes on.
        for (const char* c = t->tokens[i + 1].text; *c; ++c)
            if (*c >= 'A' && *c <= 'Z')
                return false;
        any = true;
    }
    // Still false when there was no PARAMETER child, so an element without parameters does not
    // count as lower case.
    return any;
}

}  // namespace

// Collects the children in whatever order they come, checks that the required ones are there, fits
// the projection and parameters together, and then hands everything to the constructor. Until the
// constructor succeeds this function owns the children, so each exit after the loop has to account
// for them.
extern "C" void* qo_wkt_projcs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                          int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"projcs"}, "projcs", "projcs", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Own gcs, projection, unit;
    // A plain array with no owner object, unlike the three Own holders above. Each failure return
    // below must call delete_slots on it.
    void* slots[24] = {};
    Common common;
    int i = start + 2;
    while (i < end && !(failed && err)) {
        if (common.read(t, i, name, true, err, failed))
            continue;
        const char* kw = t->tokens[i].text;
        // Tested before the keywords, so that a bare value whose text happens to be UNIT is
        // skipped and not read as a child.
        if (!is_element(t, i, end))
            i = skip(t, i, end);
        else if (keyword_is(kw, {"GEOGCS"}))
            read_child(t, i, end, gcs, 406, name, qo_wkt_geogcs_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"PROJECTION"}))
            read_child(t, i, end, projection, 414, name, qo_wkt_projection_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"PARAMETER"}))
            read_parameter(t, i, 0x2, slots, name, auth, err, failed);
        else if (keyword_is(kw, {"LINUNIT", "UNIT"}))
            read_child(t, i, end, unit, 409, name, qo_wkt_linunit_from_tokens, auth, err, failed);
        else
            i = skip(t, i, end);
    }
    // The order of the tests matters. With an error record, an earlier failure skips
    // check_required, so a GEOGCS that failed to read is not reported a second time as missing
    // (433). With a null err the check runs, and failed still ends the read.
    if ((failed && err) ||
        !check_required({{&gcs, 433}, {&projection, 441}, {&unit, 438}}, name, err) || failed) {
        delete_slots(slots);
        return nullptr;
    }
    // Needs the geographic system, so it must stay below check_required. For a system in degrees
    // the factor is about 0.01745 radians per unit.
    const double radians = qo_angunit_factor(qo_geogcs_unit(static_cast<const qo_geogcs*>(gcs.get())));
    // Has to run before the constructor, because the projection and slots it is given are the ones
    // the coordinate system is then built from.
    if (!adopt_projection_form(projection, slots, radians, lower_case_parameters(t, start, end), err)) {
        delete_slots(slots);
        return nullptr;
    }
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x2, name, auth, orig, empty);
    qo_projcs* pcs = qo_projcs_new_errext(mapped, static_cast<qo_geogcs*>(gcs.get()),
                                          static_cast<qo_projection*>(projection.get()),
                                          reinterpret_cast<qo_parameter**>(slots),
                                          static_cast<qo_linunit*>(unit.get()), err);
    // A failed constructor has not taken the children: the slots are freed here and the holders
    // still own the other three.
    if (!pcs) {
        delete_slots(slots);
        return nullptr;
    }
    // The new system owns these three from here on. Without the release the holders would go on
    // claiming objects that now belong to pcs.
    gcs.release(), projection.release(), unit.release();
    finish_header(pcs, orig);
    common.hand_over(pcs);
    if (common.metadata)
        qo_projcs_metadata_set(pcs, static_cast<qo_metadata*>(common.metadata.release()));
    // Comes last so that it sees the finished object, with its name, children and metadata in
    // place.
    qo_wkt_projcs_special_cases(pcs);
    return pcs;
}

extern "C" void* qo_wkt_projcs_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "projcs", "projcs", qo_wkt_projcs_from_tokens);
}

extern "C" int qo_wkt_projcs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_projcs_p(obj), flags, size, dst, &result))
        return result;
    const qo_projcs* pcs = static_cast<const qo_projcs*>(obj);
    char nbuf[80];
    const char* name = written_name(obj, 0x2, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    // The returned flags replace the caller's for everything below, so this call must come before
    // the child writers and the metadata test.
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char gcs[kCsBuf], prj[kSmallBuf], unit[kSmallBuf], md[kSmallBuf] = "";
    char parms[24][kSmallBuf];
    qo_wkt_geogcs_to_str(qo_projcs_geogcs(pcs), auth, flags, sizeof gcs, gcs);
    qo_wkt_projection_to_str(qo_projcs_projection(pcs), auth, flags, sizeof prj, prj);
    qo_parameter** slots = qo_projcs_parameters_ptr(pcs);
    // A null slot array or an empty slot leaves an empty string, so the number of pieces stays the
    // same however many parameters are set.
    for (int k = 0; k < 24; ++k) {
        parms[k][0] = '\0';
        if (slots && slots[k])
            qo_wkt_parameter_to_str(slots[k], auth, flags, kSmallBuf, parms[k]);
    }
    qo_wkt_linunit_to_str(qo_projcs_unit(pcs), auth, flags, sizeof unit, unit);
    // Bit 0x8000 leaves the metadata out; md then keeps the empty string it was initialised with.
    if (!(flags & 0x8000))
        qo_wkt_metadata_to_str(qo_projcs_metadata(pcs), auth, flags, sizeof md, md);
    // Exactly full: 2 pieces for system and projection, 24 parameters, then unit, metadata,
    // display and authority make 30. A further piece needs a larger array. The order of filling is
    // the order in the text.
    const char* pieces[30];
    int n = 0;
    pieces[n++] = gcs;
    pieces[n++] = prj;
    for (int k = 0; k < 24; ++k)
        pieces[n++] = parms[k];
    pieces[n++] = unit;
    pieces[n++] = md;
    pieces[n++] = disp_buf;
    pieces[n++] = auth_buf;
    char header[kHeadBuf];
    qo_wkt_header(header, "PROJCS", name);
    return compose(dst, size, header, pieces, n, hidden_mark(obj, flags));
}
