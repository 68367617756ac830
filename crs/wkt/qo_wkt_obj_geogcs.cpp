// WKT1 GEOGCS element: a geographic coordinate system from its datum, prime meridian and
// angular unit. GEOGCS["GCS_WGS_1984",DATUM[...],PRIMEM[...],UNIT[...]].
#include <cstdio>

#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Children may come in any order: each is read into an owner, and the system is built only when
// datum, prime meridian and unit are all there. Until the constructor succeeds the owners hold the
// parts, so an early return frees them; afterwards they belong to the new system.
extern "C" void* qo_wkt_geogcs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                          int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"geogcs"}, "geogcs", "geogcs", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Own datum, primem, unit;
    Common common;
    int i = start + 2;
    // With an error record the first failure ends the loop. Without one the failure is only
    // remembered, the rest of the element is walked, and null comes back after the check for
    // missing children.
    while (i < end && !(failed && err)) {
        if (common.read(t, i, name, true, err, failed))
            continue;
        const char* kw = t->tokens[i].text;
        if (!is_element(t, i, end))
            i = skip(t, i, end);
        else if (keyword_is(kw, {"DATUM"}))
            read_child(t, i, end, datum, 405, name, qo_wkt_datum_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"PRIMEM"}))
            read_child(t, i, end, primem, 412, name, qo_wkt_primem_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"ANGUNIT", "UNIT"}))
            read_child(t, i, end, unit, 401, name, qo_wkt_angunit_from_tokens, auth, err, failed);
        else
            i = skip(t, i, end);
    }
    // Must come before the check below: the loop stopped early, so children after the failure are
    // still unread and would be reported as missing on top of the real error.
    if (failed && err)
        return nullptr;
    if (!check_required({{&datum, 431}, {&primem, 440}, {&unit, 427}}, name, err) || failed)
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x1, name, auth, orig, empty);
    // Declared outside the block because mapped may point into it until the constructor has run.
    char by_datum[80];
    if (unnamed(mapped)) {
        // PROJ and GDAL call a geographic system without a name of its own "unknown": it takes
        // the name of its datum, as the library's systems are named (GCS_WGS_1984 on
        // D_WGS_1984), and so compares equal to the system of that datum.
        const char* dn = qo_header_get_name(datum.get());
        if (qo_strncmp_i(dn, "D_", 2) == 0)
            dn += 2;
        // A datum named D_North_American_1927 gives GCS_North_American_1927, and one named Foo
        // gives GCS_Foo. A result longer than 79 characters is cut to fit.
        std::snprintf(by_datum, sizeof by_datum, "GCS_%s", dn);
        mapped = by_datum;
    }
    qo_geogcs* gcs = qo_geogcs_new_errext(mapped, static_cast<qo_datum*>(datum.get()),
                                          static_cast<qo_primem*>(primem.get()),
                                          static_cast<qo_angunit*>(unit.get()), err);
    if (!gcs)
        return nullptr;
    datum.release(), primem.release(), unit.release();
    finish_header(gcs, orig);
    common.hand_over(gcs);
    if (common.metadata)
        qo_geogcs_metadata_set(gcs, static_cast<qo_metadata*>(common.metadata.release()));
    qo_wkt_geogcs_special_cases(gcs);
    return gcs;
}

extern "C" void* qo_wkt_geogcs_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    const int rc = qo_wkt_str_to_tokens(&rec, text, "geogcs");
    // Tested apart from rc: a message that comes with an rc of 0 is passed on and the text is
    // still read.
    if (rec.level != 0)
        report_tokens(rec, "geogcs", err, true);
    if (rc != 0)
        return nullptr;
    return qo_wkt_geogcs_from_tokens(&rec, auth, 0, nullptr, err);
}

extern "C" int qo_wkt_geogcs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_geogcs_p(obj), flags, size, dst, &result))
        return result;
    const qo_geogcs* gcs = static_cast<const qo_geogcs*>(obj);
    char nbuf[80];
    const char* name = written_name(obj, 0x1, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char datum[kCsBuf], primem[kSmallBuf], unit[kSmallBuf], md[kSmallBuf] = "";
    qo_wkt_datum_to_str(qo_geogcs_datum(gcs), auth, flags, sizeof datum, datum);
    qo_wkt_primem_to_str(qo_geogcs_primem(gcs), auth, flags, sizeof primem, primem);
    qo_wkt_angunit_to_str(qo_geogcs_unit(gcs), auth, flags, sizeof unit, unit);
    // With 0x8000 set, md stays the empty string and the metadata is left out of the text.
    if (!(flags & 0x8000))
        qo_wkt_metadata_to_str(qo_geogcs_metadata(gcs), auth, flags, sizeof md, md);
    char header[kHeadBuf];
    qo_wkt_header(header, "GEOGCS", name);
    return compose(dst, size, header, {datum, primem, unit, md, disp_buf, auth_buf},
                   hidden_mark(obj, flags));
}
