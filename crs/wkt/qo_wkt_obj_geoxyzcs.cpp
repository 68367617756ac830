// WKT1 GEOXYZCS element: a geocentric coordinate system from its geographic system and
// linear unit. GEOXYZCS["g",GEOGCS[...],UNIT["Meter",1.0]].
#include "crs/core/qo_geoxyzcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// The nested GEOGCS goes through the same token reader as one standing alone, so its naming rules
// hold here too: an unnamed system on D_WGS_1984 becomes GCS_WGS_1984 inside the geocentric
// system.
extern "C" void* qo_wkt_geoxyzcs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                            int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"geoxyzcs"}, "geoxyzcs", "geoxyzcs", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Own gcs, unit;
    Common common;
    int i = start + 2;
    while (i < end && !(failed && err)) {
        if (common.read(t, i, name, true, err, failed))
            continue;
        // UNIT means a linear unit here and an angular one inside GEOGCS. The two do not mix,
        // since reading the GEOGCS child moves i past the whole of it, and this loop meets only
        // the unit that stands beside it.
        const char* kw = t->tokens[i].text;
        if (!is_element(t, i, end))
            i = skip(t, i, end);
        else if (keyword_is(kw, {"GEOGCS"}))
            read_child(t, i, end, gcs, 406, name, qo_wkt_geogcs_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"LINUNIT", "UNIT"}))
            read_child(t, i, end, unit, 409, name, qo_wkt_linunit_from_tokens, auth, err, failed);
        else
            i = skip(t, i, end);
    }
    // A missing GEOGCS has code 433 and a missing unit 438. Neither is looked for after a failure
    // with an error record, as the loop then ended before the last child.
    if ((failed && err) || !check_required({{&gcs, 433}, {&unit, 438}}, name, err) || failed)
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x4, name, auth, orig, empty);
    qo_geoxyzcs* xyz = qo_geoxyzcs_new_errext(mapped, static_cast<qo_geogcs*>(gcs.get()),
                                              static_cast<qo_linunit*>(unit.get()), err);
    if (!xyz)
        return nullptr;
    // Released only now: had the constructor returned null, the owners would have freed both
    // parts.
    gcs.release(), unit.release();
    finish_header(xyz, orig);
    common.hand_over(xyz);
    // Metadata is optional and reaches the system through its own setter, apart from what
    // hand_over passes on.
    if (common.metadata)
        qo_geoxyzcs_metadata_set(xyz, static_cast<qo_metadata*>(common.metadata.release()));
    return xyz;
}

extern "C" void* qo_wkt_geoxyzcs_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "geoxyzcs", "geoxyzcs", qo_wkt_geoxyzcs_from_tokens);
}

extern "C" int qo_wkt_geoxyzcs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_geoxyzcs_p(obj), flags, size, dst, &result))
        return result;
    const qo_geoxyzcs* xyz = static_cast<const qo_geoxyzcs*>(obj);
    char nbuf[80];
    const char* name = written_name(obj, 0x4, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char gcs[kCsBuf], unit[kSmallBuf], md[kSmallBuf] = "";
    qo_wkt_geogcs_to_str(qo_geoxyzcs_geogcs(xyz), auth, flags, sizeof gcs, gcs);
    qo_wkt_linunit_to_str(qo_geoxyzcs_unit(xyz), auth, flags, sizeof unit, unit);
    // These flags are the ones prepare_common gave back, not the caller's own; 0x8000 in them
    // drops the metadata.
    if (!(flags & 0x8000))
        qo_wkt_metadata_to_str(qo_geoxyzcs_metadata(xyz), auth, flags, sizeof md, md);
    char header[kHeadBuf];
    qo_wkt_header(header, "GEOXYZCS", name);
    return compose(dst, size, header, {gcs, unit, md, disp_buf, auth_buf}, hidden_mark(obj, flags));
}
