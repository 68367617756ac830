// Horizon of the Loximuthal projection, code 43023: the whole world; the projected
// horizon is the world outline with straight-line poles (finer steps poleward of 85
// degrees) projected about meridian 0. The extent projects the two poles and the points
// where the edge meridians lie farthest from the central meridian: the latitude phi* at
// which x = (lambda - lambda0) (phi - phi1) / ln(tan(pi/4 + phi/2) / tan(pi/4 + phi1/2))
// (Snyder, Map Projections - A Working Manual, 1987, p. 248) is greatest, found by
// Newton's method on its derivative.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_trig.h"

namespace {

using namespace qo::hzn;

int qo_hzn_loximuthal_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->pole_codes = 0x55;
    info->flags |= 0x16;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_loximuthal_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kCentralParallel});
}

// The latitude where the edge meridians lie farthest out, for central parallel phi1.
double widest_latitude(double phi1)
{
    if (zero(phi1))
        return 0.0;
    const double q1 = std::log(qo_tan_pid4_plus_phid2(0, 0, phi1));
    double phi = -phi1 / 2.0, next = phi;
    for (int pass = 0; pass < 100; ++pass) {
        const double s = std::sin(phi), c = std::cos(phi);
        const double l = std::log(qo_tan_pid4_plus_phid2(0, 0, phi)) - q1, d = phi - phi1;
        next = phi - c * (c * l - d) / ((2.0 / l - s) * d - 2.0 * c);
        if (std::fabs(next) > kHalfPi) {
            next = qo_delta(next);
            if (std::fabs(next) > kHalfPi)
                next = next >= 0.0 ? kPi - next : -kPi - next;
        }
        if (next == phi || (1.0 + (std::fabs(phi) + std::fabs(next)) / 2.0) * QO_EPS >= std::fabs(phi - next))
            break;
        phi = next;
    }
    return next;
}

int qo_hzn_loximuthal_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double u = angular_factor(clone);
    qo_parm_array parm;
    qo_projcs_parm_array(clone, parm);
    const double w = widest_latitude(parm[6]);
    double xy[8] = {0.0, kHalfPi / u, 0.0, -kHalfPi / u, kPi / u, w / u, -kPi / u, w / u};
    return extent_of_points(clone, 4, xy, min, max);
}

qo_horizon* qo_hzn_loximuthal_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project_about_zero(qo_prj_loximuthal_vector, sph, parm,
                              qo_horizon_pcs_world_straight_line_poles_setup(0.25, 0.01, 85.0, 2e-9));
}

}  // namespace

namespace qo::hzn {

// For tests: the widest latitude of the Loximuthal outline.
double loximuthal_widest_latitude(double phi1) { return widest_latitude(phi1); }

}  // namespace qo::hzn

extern "C" const qo_hzn_vector qo_hzn_loximuthal_vector = {
    43023, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_loximuthal_horizon_pcs, nullptr, nullptr,
    qo_hzn_loximuthal_info, qo_hzn_loximuthal_dflts, qo_hzn_loximuthal_pcsminmax};
