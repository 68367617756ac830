// WKT1 VERTCS element: a vertical coordinate system on a vertical or a geodetic datum,
// with its parameters and linear unit. VERTCS["v",VDATUM["Mean_Sea_Level"],
// PARAMETER["Vertical_Shift",0.0],PARAMETER["Direction",1.0],UNIT["Meter",1.0]].
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_vertcs.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Collects the children in whatever order they come, checks that a datum and a unit were among
// them, and only then builds the system. Children of an unknown kind are skipped, not refused.
extern "C" void* qo_wkt_vertcs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                          int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"vertcs"}, "vertcs", "vertcs", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Own datum, unit;
    // These are raw pointers, unlike the Own holders beside them, so an exit before the system is
    // built has to call delete_slots.
    void* slots[24] = {};
    Common common;
    int i = start + 2;
    while (i < end && !(failed && err)) {
        if (common.read(t, i, name, true, err, failed))
            continue;
        const char* kw = t->tokens[i].text;
        if (!is_element(t, i, end))
            i = skip(t, i, end);
        else if (keyword_is(kw, {"VDATUM", "VERT_DATUM"}))
            read_child(t, i, end, datum, 408, name, qo_wkt_vdatum_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"DATUM"}))
            read_child(t, i, end, datum, 408, name, qo_wkt_datum_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"PARAMETER"}))
            read_parameter(t, i, 0x8, slots, name, auth, err, failed);
        else if (keyword_is(kw, {"LINUNIT", "UNIT"}))
            read_child(t, i, end, unit, 409, name, qo_wkt_linunit_from_tokens, auth, err, failed);
        else
            i = skip(t, i, end);
    }
    // The order of the tests matters: once a failure is recorded in err, check_required is not
    // run, so a missing datum (437) or unit (438) is not reported on top of it. Without err the
    // last test catches the failure.
    if ((failed && err) || !check_required({{&datum, 437}, {&unit, 438}}, name, err) || failed) {
        delete_slots(slots);
        return nullptr;
    }
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x8, name, auth, orig, empty);
    qo_vertcs* vcs = qo_vertcs_new_errext(mapped, static_cast<qo_hvdatum*>(datum.get()),
                                          reinterpret_cast<qo_parameter**>(slots),
                                          static_cast<qo_linunit*>(unit.get()), err);
    // The datum and unit still belong to their holders here; only the parameters have to be
    // deleted by hand.
    if (!vcs) {
        delete_slots(slots);
        return nullptr;
    }
    // Ownership is given up only after the system exists. Released earlier, both objects would be
    // lost if construction failed; not released at all, they would have two owners.
    datum.release(), unit.release();
    finish_header(vcs, orig);
    common.hand_over(vcs);
    if (common.metadata)
        qo_vertcs_metadata_set(vcs, static_cast<qo_metadata*>(common.metadata.release()));
    return vcs;
}

extern "C" void* qo_wkt_vertcs_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "vertcs", "vertcs", qo_wkt_vertcs_from_tokens);
}

extern "C" int qo_wkt_vertcs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_vertcs_p(obj), flags, size, dst, &result))
        return result;
    const qo_vertcs* vcs = static_cast<const qo_vertcs*>(obj);
    char nbuf[80];
    const char* name = written_name(obj, 0x8, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    // The flags that come back replace the caller's, and the child writers below work with them.
    // The name above was made with the flags as passed in.
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char datum[kCsBuf], unit[kSmallBuf], md[kSmallBuf] = "";
    char parms[24][kSmallBuf];
    qo_wkt_hvdatum_to_str(qo_vertcs_hvdatum(vcs), auth, flags, sizeof datum, datum);
    qo_parameter** slots = qo_vertcs_parameters_ptr(vcs);
    for (int k = 0; k < 24; ++k) {
        // A free slot becomes an empty string, so the number of pieces stays the same. Parameters
        // are written in slot order, which need not be the order in which they were read.
        parms[k][0] = '\0';
        if (slots && slots[k])
            qo_wkt_parameter_to_str(slots[k], auth, flags, kSmallBuf, parms[k]);
    }
    qo_wkt_linunit_to_str(qo_vertcs_unit(vcs), auth, flags, sizeof unit, unit);
    // With flag 0x8000 set, md keeps its initial empty string.
    if (!(flags & 0x8000))
        qo_wkt_metadata_to_str(qo_vertcs_metadata(vcs), auth, flags, sizeof md, md);
    // The array is filled exactly: datum, 24 parameters, unit, metadata and two common pieces make
    // 29. Another piece needs a larger array.
    const char* pieces[29];
    int n = 0;
    pieces[n++] = datum;
    for (int k = 0; k < 24; ++k)
        pieces[n++] = parms[k];
    pieces[n++] = unit;
    pieces[n++] = md;
    pieces[n++] = disp_buf;
    pieces[n++] = auth_buf;
    char header[kHeadBuf];
    qo_wkt_header(header, "VERTCS", name);
    return compose(dst, size, header, pieces, n, hidden_mark(obj, flags));
}
