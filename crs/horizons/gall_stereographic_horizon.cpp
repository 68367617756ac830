// Horizon of the Gall_Stereographic projection, code 43016: the whole world, mapped onto
// x = +-pi a / sqrt(2), y = +-(a + a / sqrt(2)) tan(pi/4).
// The geographic horizon is the normal-cylindrical world envelope; the projected horizon
// is the world rectangle, its sides 1e-6 m inside; the extent is the projected world box.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_gall_stereographic_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_gall_stereographic_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_gall_stereographic_horizon_pcs(const qo_spheroid_ae* sph, const double*)
{
    const double q = sph->a / 1.4142135623730951;
    const double k = sph->a + q;
    return world_box(kPi * q, k * std::tan(-0.7853981633974483), k * std::tan(0.7853981633974483));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_gall_stereographic_vector = {
    43016, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_gall_stereographic_horizon_pcs, nullptr, nullptr,
    qo_hzn_gall_stereographic_info, qo_hzn_gall_stereographic_dflts, qo_horizon_world_box_pcsminmax};
