// Horizon of the Patterson projection, code 43079: the whole world, mapped onto x = +-pi a
// and the northing of the poles from the method's polynomial,
// y = a (pi/2) (1.0148 + P4 (0.23185 + P2 (-0.14499 + 0.02406 P2))), P2 = (pi/2)^2, P4 = P2^2.
// The geographic horizon is the normal-cylindrical world envelope; the projected horizon
// is the world rectangle, its sides 1e-6 m inside; the extent is the projected world box.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_patterson_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_patterson_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_patterson_horizon_pcs(const qo_spheroid_ae* sph, const double*)
{
    const double p2 = 2.4674011002723395, p4 = 6.088068189625152;
    const double y = sph->a * kHalfPi * (1.0148 + p4 * (0.23185 + p2 * (-0.14499 + 0.02406 * p2)));
    return world_box(kPi * sph->a, -y, y);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_patterson_vector = {
    43079, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_patterson_horizon_pcs, nullptr, nullptr,
    qo_hzn_patterson_info, qo_hzn_patterson_dflts, qo_horizon_world_box_pcsminmax};
