// Horizon of the Cylindrical_Equal_Area projection, code 43034. The whole world maps
// onto the rectangle
//   sphere:    X = pi a cos phi1,  Y = a / cos phi1,
//   ellipsoid: X = pi a k,  Y = R_q^2 / (a k),  k = cos phi1 / sqrt(1 - e2 sin^2 phi1),
// R_q the authalic radius (Snyder, Map Projections - A Working Manual, 1987, eq. 10-15
// at the poles), its sides 1e-6 m inside. A standard parallel at a pole defines no
// projection and gives no projected horizon. The extent comes from that horizon.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_cylindrical_eqarea_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                   double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_cylindrical_eqarea_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1});
}

qo_horizon* qo_hzn_cylindrical_eqarea_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi1 = parm[3], a = sph->a;
    if (eq(std::fabs(phi1), kHalfPi))
        return nullptr;
    double x, y;
    if (sphere(sph->e2)) {
        x = a * std::cos(phi1) * kPi;
        y = a / std::cos(phi1);
    } else {
        const double k = std::cos(phi1) / qo_w(sph->e2, phi1), rq = qo_auth_r(a, sph->e2);
        x = a * k * kPi;
        y = rq * (rq / a) / k;
    }
    return envelope(1e-6 - x, -y, x - 1e-6, y, 1, QO_HORIZON_REPLICATE_NONE);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_cylindrical_eqarea_vector = {
    43034, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_cylindrical_eqarea_horizon_pcs, nullptr, nullptr,
    qo_hzn_cylindrical_eqarea_info, qo_hzn_cylindrical_eqarea_dflts, nullptr};
