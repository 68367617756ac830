// The equation-based vertical transformation methods: "Vertical_Offset" (129616), a constant
// added to every height, and "Vertical_Offset_and_Slope" (129657), a constant plus a tilted
// plane about an evaluation point (EPSG Guidance Note 7-2, method 1046):
//   dH = A + xi * M0 * (phi - phi0) + eta * N0 * (lambda - lambda0) * cos(phi)
// with M0, N0 the meridian and prime-vertical radii of curvature at phi0.
// Parameters (slot): A "Vertical_Offset" (0, metres), lambda0 "Longitude_Of_Evaluation" (2),
// phi0 "Latitude_Of_Evaluation" (6), xi "Inclination_North" (13), eta "Inclination_East"
// (14), angles in radians; all default to 0.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/transformations/vtm_common.h"

namespace {

// Parameter codes, not slot numbers: place_defaults and require turn each into its slot. The
// transforms below index parm by slot directly, so a change of code must keep the two in step.
constexpr int kOffsetCode = 100060;
constexpr int kOffsetCodes[] = {kOffsetCode};
// The order here is the order in which missing parameters are reported, since require walks the
// list from front to back.
constexpr int kSlopeCodes[] = {kOffsetCode, 100062, 100061, 100063, 100064};

}  // namespace

extern "C" {

// Works on h in place and leaves the spheroid and positions unread, so xy may be null. The return
// value is the number of heights changed: n, or 0 when h or parm is null or n is below 1.
int qo_vtm_vertical_offset_transform(struct qo_verttran *, const qo_spheroid_ae *, const double *parm, int direction, int n,
                                     double *, double, double, double in_factor, double out_factor, double *h)
{
    if (!h || !parm || n < 1) return 0;
    const double a = parm[0];
    // Forward with in_factor 0.3048, out_factor 1 and a = 2, a height of 10 becomes 3.048 + 2 =
    // 5.048. Direction 0 is forward; any other value takes the inverse branch.
    for (int i = 0; i < n; ++i)
        h[i] = direction == 0 ? (h[i] * in_factor + a) * out_factor : (h[i] * out_factor - a) * in_factor;
    return n;
}

// Adds a position-dependent slope to the constant offset. xy holds longitude, latitude pairs that
// angfactor turns into radians, the unit of the evaluation point. The central longitude is
// ignored, and xy is read but not changed.
int qo_vtm_vertical_offset_and_slope_transform(struct qo_verttran *, const qo_spheroid_ae *sph, const double *parm,
                                               int direction, int n, double *xy, double angfactor, double,
                                               double in_factor, double out_factor, double *h)
{
    // The spheroid and parameters are tested first because the radii are computed from them before
    // xy and h are looked at.
    if (!sph || !parm) return 0;
    const double lam0 = parm[2];
    const double phi0 = parm[6];
    const double a = parm[0];
    const double xi = parm[13];
    const double eta = parm[14];
    // Both radii belong to the evaluation latitude, not to the point being converted, so one
    // computation serves the whole loop.
    const double m0 = qo_m(sph->a, sph->e2, phi0);
    const double n0 = qo_n(sph->a, sph->e2, phi0);
    if (!xy || !h || n < 1) return 0;
    for (int i = 0; i < n; ++i) {
        const double lam = angfactor * xy[2 * i];
        const double phi = angfactor * xy[2 * i + 1];
        // The longitude and latitude differences go through qo_delta rather than being used raw,
        // as two longitudes can name nearly the same place and still differ by a full turn.
        const double dlam = qo_delta(lam - lam0);
        const double dphi = qo_delta(phi - phi0);
        // Radius times angle is a distance in metres, and the inclination in radians scales it to
        // a height. With m0 = 6370000, dphi = 0.001 and xi = 0.00002 the north term is 0.1274 m.
        // The cosine takes the point's own latitude, while m0 and n0 stay at phi0.
        const double s = xi * m0 * dphi + eta * n0 * dlam * std::cos(phi);
        // Offset and slope are metres: both enter between the two unit factors, so the
        // inverse undoes the forward for any factors.
        h[i] = direction == 0 ? (h[i] * in_factor + a + s) * out_factor : (h[i] * out_factor - a - s) * in_factor;
    }
    return n;
}

// The record's function signature has h right after xy, the shared transform has it last; this
// wrapper reorders the arguments and fixes the direction at 0.
int qo_vtm_vertical_offset_fwd(struct qo_verttran *vt, const qo_spheroid_ae *sph, const double *parm, int n, double *xy,
                               double *h, double angfactor, double central_lon, double in_factor, double out_factor)
{
    return qo_vtm_vertical_offset_transform(vt, sph, parm, 0, n, xy, angfactor, central_lon, in_factor, out_factor,
                                            h);
}

// Same reordering as the forward wrapper, with direction 1.
int qo_vtm_vertical_offset_inv(struct qo_verttran *vt, const qo_spheroid_ae *sph, const double *parm, int n, double *xy,
                               double *h, double angfactor, double central_lon, double in_factor, double out_factor)
{
    return qo_vtm_vertical_offset_transform(vt, sph, parm, 1, n, xy, angfactor, central_lon, in_factor, out_factor,
                                            h);
}

int qo_vtm_vertical_offset_and_slope_fwd(struct qo_verttran *vt, const qo_spheroid_ae *sph, const double *parm, int n,
                                         double *xy, double *h, double angfactor, double central_lon,
                                         double in_factor, double out_factor)
{
    return qo_vtm_vertical_offset_and_slope_transform(vt, sph, parm, 0, n, xy, angfactor, central_lon, in_factor,
                                                      out_factor, h);
}

// Differs from its forward twin in the direction argument alone, so both directions share one
// slope formula.
int qo_vtm_vertical_offset_and_slope_inv(struct qo_verttran *vt, const qo_spheroid_ae *sph, const double *parm, int n,
                                         double *xy, double *h, double angfactor, double central_lon,
                                         double in_factor, double out_factor)
{
    return qo_vtm_vertical_offset_and_slope_transform(vt, sph, parm, 1, n, xy, angfactor, central_lon, in_factor,
                                                      out_factor, h);
}

// Returns how many parameters were placed, 1 on success. place_defaults stores over whatever
// pointer the slot holds without releasing it, so the slots should be empty on entry.
int qo_vtm_vertical_offset_dflts(qo_parameter **parms) { return qo_vtm::place_defaults(parms, kOffsetCodes, 1); }

int qo_vtm_vertical_offset_and_slope_dflts(qo_parameter **parms)
{
    return qo_vtm::place_defaults(parms, kSlopeCodes, 5);
}

int qo_vtm_vertical_offset_valid(qo_parameter **parms, const char *name, qo_errext *err)
{
    return qo_vtm::require(parms, name, err, kOffsetCodes, 1);
}

// Does not stop at the first gap: with two of the five parameters absent, err receives two reports
// and the result is 0. A null parms counts as all five missing.
int qo_vtm_vertical_offset_and_slope_valid(qo_parameter **parms, const char *name, qo_errext *err)
{
    return qo_vtm::require(parms, name, err, kSlopeCodes, 5);
}

// Members are filled by position. The forward and inverse functions have the same signature, so
// swapping them would still compile and would reverse the sign of the offset.
const qo_vtm_vector qo_vtm_vertical_offset_vector = {129616,
                                                     0,
                                                     "Vertical_Offset",
                                                     qo_vtm_vertical_offset_fwd,
                                                     qo_vtm_vertical_offset_inv,
                                                     nullptr,
                                                     nullptr,
                                                     qo_vtm_vertical_offset_dflts,
                                                     qo_vtm_vertical_offset_valid,
                                                     nullptr,
                                                     nullptr};

// Carries the same kind of entries as the record above, with the five-parameter defaults and
// validity check. The transform takes what it needs from sph and parm and ignores vt, so it relies
// on no loaded data.
const qo_vtm_vector qo_vtm_vertical_offset_slope_vector = {129657,
                                                           3,
                                                           "Vertical_Offset_and_Slope",
                                                           qo_vtm_vertical_offset_and_slope_fwd,
                                                           qo_vtm_vertical_offset_and_slope_inv,
                                                           nullptr,
                                                           nullptr,
                                                           qo_vtm_vertical_offset_and_slope_dflts,
                                                           qo_vtm_vertical_offset_and_slope_valid,
                                                           nullptr,
                                                           nullptr};

}  // extern "C"
