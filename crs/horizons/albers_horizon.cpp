// Horizon of the Albers equal-area conic projection, code 43007. The cone constant,
//   sphere:    n = (sin phi1 + sin phi2) / 2,
//   ellipsoid: n = (m1^2 - m2^2) / (q2 - q1),  m = cos phi / sqrt(1 - e2 sin^2 phi),
//              q = 2 (R_q / a)^2 sin beta  (beta the authalic latitude)
// (Snyder, Map Projections - A Working Manual, 1987, eqs. 14-6, 14-12, 14-14), decides
// how the poles are drawn. The geographic horizon is the world envelope (both parallels
// at one pole: the whole band to +-2 pi); the projected horizon is the conic outline.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

double cone_constant(const qo_spheroid_ae* sph, double p1, double p2)
{
    if (sphere(sph->e2))
        return (std::sin(p1) + std::sin(p2)) / 2.0;
    const double rq = qo_auth_r(sph->a, sph->e2), k = 2.0 * (rq / sph->a) * (rq / sph->a);
    const double q1 = k * std::sin(qo_phi_to_beta(sph->e2, p1)), q2 = k * std::sin(qo_phi_to_beta(sph->e2, p2));
    if (eq(q1, q2))
        return std::sin(p1);
    const double m1 = std::cos(p1) / qo_w(sph->e2, p1), m2 = std::cos(p2) / qo_w(sph->e2, p2);
    return (m1 * m1 - m2 * m2) / (q2 - q1);
}

int qo_hzn_albers_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph, const double* parm, double factor)
{
    return conic_info(info, sph, parm, factor, cone_constant);
}

int qo_hzn_albers_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1,
                                  kStandardParallel2, kLatitudeOfOrigin});
}

qo_horizon* qo_hzn_albers_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (eq(parm[3], parm[4]) && at_pole(parm[3]))
        return envelope(-(kTwoPi + kSliver), -kHalfPi, kTwoPi + kSliver, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE);
    return qo_horizon_gcs_normal_cylindrical(sph, parm);
}

qo_horizon* qo_hzn_albers_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (eq(parm[3], -parm[4]) && at_pole(parm[3]))
        return nullptr;
    return project_about_zero(qo_prj_albers_vector, sph, parm, qo_horizon_pcs_conic1(sph, parm));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_albers_vector = {
    43007, 0, qo_hzn_albers_horizon_gcs, qo_hzn_albers_horizon_pcs, nullptr, nullptr,
    qo_hzn_albers_info, qo_hzn_albers_dflts, nullptr};
