// Horizon of the Miller_Cylindrical projection, code 43003: the whole world, mapped onto
// x = +-pi a and the Miller northings of the poles, a ln tan(pi/4 +- 0.4 * pi/2) / 0.8.
// The geographic horizon is the normal-cylindrical world envelope; the projected horizon
// is the world rectangle, its sides 1e-6 m inside; the extent is the projected world box.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_miller_cylindrical_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_miller_cylindrical_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_miller_cylindrical_horizon_pcs(const qo_spheroid_ae* sph, const double*)
{
    return world_box(kPi * sph->a, sph->a * std::log(std::tan(0.15707963267948966)) / 0.8,
                     sph->a * std::log(std::tan(1.413716694115407)) / 0.8);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_miller_cylindrical_vector = {
    43003, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_miller_cylindrical_horizon_pcs, nullptr, nullptr,
    qo_hzn_miller_cylindrical_info, qo_hzn_miller_cylindrical_dflts, qo_horizon_world_box_pcsminmax};
