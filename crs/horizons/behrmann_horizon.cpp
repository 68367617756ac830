// Horizon of the Behrmann projection, code 43017: the cylindrical equal-area projection
// with standard parallel 30 degrees. The whole world maps onto the rectangle
//   sphere:    X = pi a cos 30,  Y = a / cos 30,
//   ellipsoid: X = pi a k,  Y = a q_p / (2 k),  k = cos 30 / sqrt(1 - e2 sin^2 30),
//              q_p = 1 - (1 - e2) / (2e) ln((1 - e) / (1 + e))
// (Snyder, Map Projections - A Working Manual, 1987, eqs. 10-15 and 3-12 at the pole),
// its sides 1e-6 m inside.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

constexpr double kCos30 = 0.8660254037844386;

int qo_hzn_behrmann_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_behrmann_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_behrmann_horizon_pcs(const qo_spheroid_ae* sph, const double*)
{
    const double a = sph->a, e2 = sph->e2;
    double x, y;
    if (sphere(e2)) {
        x = a * kCos30 * kPi;
        y = a / kCos30;
    } else {
        const double k = kCos30 / qo_w(e2, kPi / 6.0), e = std::sqrt(e2);
        x = a * k * kPi;
        y = a / (2.0 * k) * (1.0 - (1.0 - e2) / (2.0 * e) * std::log((1.0 - e) / (1.0 + e)));
    }
    return envelope(1e-6 - x, -y, x - 1e-6, y, 1, QO_HORIZON_REPLICATE_NONE);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_behrmann_vector = {
    43017, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_behrmann_horizon_pcs, nullptr, nullptr,
    qo_hzn_behrmann_info, qo_hzn_behrmann_dflts, qo_horizon_world_box_pcsminmax};
