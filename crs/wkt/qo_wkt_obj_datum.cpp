// WKT1 DATUM element (a horizontal datum and the spheroid it owns), and the pair of
// operations that read or write a datum of either kind, horizontal or vertical.
// DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]]. GDAL and PROJ add the
// shift to WGS 84 as TOWGS84[dx,dy,dz,rx,ry,rz,ds].
#include "crs/core/qo_datum.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_vdatum.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

namespace {

// A TOWGS84 element at token i whose three or seven values are all 0: the datum is WGS 84
// itself. False for any other element, a value not a number, or a shift.
bool null_towgs84(const qo_wkt_tokens* t, int i, int end)
{
    if (!keyword_is(t->tokens[i].text, {"TOWGS84"}) || !is_element(t, i, end))
        return false;
    const int stop = skip(t, i, end), depth = t->tokens[i].depth;
    int count = 0;
    for (int j = i + 1; j < stop; ++j) {
        bool ok = false;
        if (!is_value(t, j, stop, depth) || number(t->tokens[j].text, &ok) != 0.0 || !ok)
            return false;
        ++count;
    }
    return count == 3 || count == 7;
}

}  // namespace

extern "C" void* qo_wkt_datum_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                         int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"datum"}, "datum", "datum", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    if (end - start == 2) {
        report(err, 442, name, name);
        return nullptr;
    }
    bool failed = false;
    bool null_shift = false;
    Own spheroid;
    Common common;
    int i = start + 2;
    while (i < end && !(failed && err)) {
        if (common.read(t, i, name, false, err, failed))
            continue;
        if (keyword_is(t->tokens[i].text, {"SPHEROID", "ELLIPSOID"}) && is_element(t, i, end)) {
            if (spheroid) {
                report(err, 415, name, name);
                failed = true;
                i = skip(t, i, end);
                continue;
            }
            int nx = i + 1;
            void* s = keep_first(err, failed,
                                 [&] { return qo_wkt_spheroid_from_tokens(t, auth, i, &nx, err); });
            i = nx;
            if (!s)
                failed = true;
            spheroid.reset(s);
            continue;
        }
        null_shift = null_shift || null_towgs84(t, i, end);
        i = skip(t, i, end);
    }
    if (!spheroid && !(failed && err)) {
        report(err, 442, name, name);
        failed = true;
    }
    if (failed)
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x20, name, auth, orig, empty);
    // A datum without a name ("unknown", "D_unknown", "Unknown based on WGS 84 ellipsoid") on
    // the WGS 84 ellipsoid, or with a TOWGS84 of zeros on any ellipsoid, is read as WGS 84:
    // PROJ converts between the two without a shift (through geocentric coordinates where the
    // ellipsoids differ).
    if ((unnamed(mapped) || qo_strcmp_ci(mapped, "D_unknown") == 0 ||
         qo_strncmp_i(mapped, "Unknown based on ", 17) == 0) &&
        (null_shift || wgs84_ellipsoid(static_cast<const qo_spheroid*>(spheroid.get()))))
        mapped = "D_WGS_1984";
    qo_datum* d = qo_datum_new_errext(mapped, static_cast<qo_spheroid*>(spheroid.get()), err);
    if (!d)
        return nullptr;
    spheroid.release();
    finish_header(d, orig);
    common.hand_over(d);
    qo_wkt_datum_special_cases(d);
    return d;
}

extern "C" void* qo_wkt_datum_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "datum", "datum", qo_wkt_datum_from_tokens);
}

extern "C" int qo_wkt_datum_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_datum_p(obj), flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = written_name(obj, 0x20, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char sph[kSmallBuf];
    qo_wkt_spheroid_to_str(qo_datum_spheroid(static_cast<const qo_datum*>(obj)), auth, flags,
                           sizeof sph, sph);
    // WGS 84 on another ellipsoid (read from a TOWGS84 of zeros) says so again, so that the
    // text read back, here or by GDAL, is the same datum.
    const char* shift = "";
    const qo_datum* d = static_cast<const qo_datum*>(obj);
    if (qo_strcmp_ci(qo_header_get_name(d), "D_WGS_1984") == 0 && !wgs84_ellipsoid(qo_datum_spheroid(d)))
        shift = "TOWGS84[0,0,0,0,0,0,0]";
    char header[kHeadBuf];
    qo_wkt_header(header, "DATUM", name);
    return compose(dst, size, header, {sph, shift, disp_buf, auth_buf}, hidden_mark(obj, flags));
}

extern "C" void* qo_wkt_hvdatum_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    if (qo_strstr_ci(text, "vdatum"))
        return qo_wkt_vdatum_from_str(text, auth, err);
    if (qo_strstr_ci(text, "datum"))
        return qo_wkt_datum_from_str(text, auth, err);
    return nullptr;
}

extern "C" int qo_wkt_hvdatum_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    if (!dst)
        return -1;
    if (size > 0)
        dst[0] = '\0';
    if (qo_datum_p(obj))
        return qo_wkt_datum_to_str(obj, auth, flags, size, dst);
    if (qo_vdatum_p(obj))
        return qo_wkt_vdatum_to_str(obj, auth, flags, size, dst);
    return 0;
}
