// Methods that act on longitude and latitude directly: "Geographic_2D_Offset" (9619, EPSG
// Guidance Note 7-2 method 9619, offsets stored in arc-seconds and delivered in radians,
// latitude held at the poles), "Longitude_Rotation" (9601, EPSG method 9601: the driver puts the
// angle in slot 5, the transformation's own Longitude_Offset or else the difference of the two
// prime meridians, signed for the direction), and "Null" (109600) and
// "Unit_Change" (109601), which leave the work to the driver's unit scaling (and, for
// Unit_Change, its prime-meridian shifts).
#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/transformations/mth_common.h"

namespace {

constexpr int kOffsetCodes[] = {qo_mth::kLongitudeOffset, qo_mth::kLatitudeOffset};

int shift(double dlam, double dphi, int n, double* xy)
{
    for (int i = 0; i < n; ++i) {
        xy[2 * i] = qo_delta(xy[2 * i] + dlam);
        xy[2 * i + 1] = qo_mth::clamp_lat(xy[2 * i + 1] + dphi);
    }
    return n;
}

}  // namespace

extern "C" {

int qo_mth_geographic_2d_offset_fwd(qo_geogtran*, const qo_spheroid_ae*, const qo_spheroid_ae*, const double* parm,
                                    int n, double* xy, double*)
{
    return n <= 0 ? n : shift(parm[10], parm[11], n, xy);
}

int qo_mth_geographic_2d_offset_inv(qo_geogtran*, const qo_spheroid_ae*, const qo_spheroid_ae*, const double* parm,
                                    int n, double* xy, double*)
{
    return n <= 0 ? n : shift(-parm[10], -parm[11], n, xy);
}

int qo_mth_geographic_2d_offset_dflts(qo_parameter** parms) { return qo_mth::defaults(parms, kOffsetCodes, 2); }

int qo_mth_geographic_2d_offset_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_mth::require(parms, name, err, kOffsetCodes, 2);
}

// Both directions: the sign of the rotation is in parm[5].
int qo_mth_longitude_rotation_ccw(qo_geogtran*, const qo_spheroid_ae*, const qo_spheroid_ae*, const double* parm,
                                  int n, double* xy, double*)
{
    for (int i = 0; i < n; ++i)
        xy[2 * i] = qo_delta(xy[2 * i] + parm[5]);
    return n;
}

int qo_mth_longitude_rotation_fwd(qo_geogtran* gt, const qo_spheroid_ae* s1, const qo_spheroid_ae* s2,
                                  const double* parm, int n, double* xy, double* h)
{
    return qo_mth_longitude_rotation_ccw(gt, s1, s2, parm, n, xy, h);
}

int qo_mth_longitude_rotation_inv(qo_geogtran* gt, const qo_spheroid_ae* s1, const qo_spheroid_ae* s2,
                                  const double* parm, int n, double* xy, double* h)
{
    return qo_mth_longitude_rotation_ccw(gt, s1, s2, parm, n, xy, h);
}

int qo_mth_longitude_rotation_dflts(qo_parameter**) { return 0; }
int qo_mth_longitude_rotation_valid(qo_parameter**, const char*, qo_errext*) { return 1; }

// "Null" and "Unit_Change" leave the points to the driver.
int qo_mth_null_fwd(qo_geogtran*, const qo_spheroid_ae*, const qo_spheroid_ae*, const double*, int n, double*,
                    double*)
{
    return n;
}
int qo_mth_null_inv(qo_geogtran* gt, const qo_spheroid_ae* s1, const qo_spheroid_ae* s2, const double* parm, int n,
                    double* xy, double* h)
{
    return qo_mth_null_fwd(gt, s1, s2, parm, n, xy, h);
}
int qo_mth_null_dflts(qo_parameter**) { return 0; }
int qo_mth_null_valid(qo_parameter**, const char*, qo_errext*) { return 1; }

int qo_mth_unit_change_fwd(qo_geogtran* gt, const qo_spheroid_ae* s1, const qo_spheroid_ae* s2, const double* parm,
                           int n, double* xy, double* h)
{
    return qo_mth_null_fwd(gt, s1, s2, parm, n, xy, h);
}
int qo_mth_unit_change_inv(qo_geogtran* gt, const qo_spheroid_ae* s1, const qo_spheroid_ae* s2, const double* parm,
                           int n, double* xy, double* h)
{
    return qo_mth_null_fwd(gt, s1, s2, parm, n, xy, h);
}
int qo_mth_unit_change_dflts(qo_parameter**) { return 0; }
int qo_mth_unit_change_valid(qo_parameter**, const char*, qo_errext*) { return 1; }

const qo_mth_vector qo_mth_geographic_2d_offset_vector = {
    9619, 0, "Geographic_2D_Offset", 1.0, qo_mth_geographic_2d_offset_fwd, qo_mth_geographic_2d_offset_inv,
    nullptr, nullptr, qo_mth_geographic_2d_offset_dflts, qo_mth_geographic_2d_offset_valid, nullptr, nullptr};

const qo_mth_vector qo_mth_longitude_rotation_vector = {
    9601, 0, "Longitude_Rotation", 1.0, qo_mth_longitude_rotation_fwd, qo_mth_longitude_rotation_inv, nullptr,
    nullptr, qo_mth_longitude_rotation_dflts, qo_mth_longitude_rotation_valid, nullptr, nullptr};

const qo_mth_vector qo_mth_null_vector = {109600, 0, "Null", 0.0, qo_mth_null_fwd, qo_mth_null_inv, nullptr, nullptr,
                                          qo_mth_null_dflts, qo_mth_null_valid, nullptr, nullptr};

const qo_mth_vector qo_mth_unit_change_vector = {
    109601, 0, "Unit_Change", 1.0, qo_mth_unit_change_fwd, qo_mth_unit_change_inv, nullptr, nullptr,
    qo_mth_unit_change_dflts, qo_mth_unit_change_valid, nullptr, nullptr};

}  // extern "C"
