// Horizon of the Equidistant_Cylindrical projection, code 43002: the whole world, mapped
// onto the rectangle pi a cos(phi1) by (pi/2) a on sphere and ellipsoid alike.
// The geographic horizon is the normal-cylindrical world envelope; the projected horizon
// is the world rectangle, its sides 1e-6 m inside; the extent is the projected world box.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_equidistant_cylindrical_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_equidistant_cylindrical_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1});
}

qo_horizon* qo_hzn_equidistant_cylindrical_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double x = kPi * sph->a * std::cos(parm[3]);
    return world_box(x, -kHalfPi * sph->a, kHalfPi * sph->a);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_equidistant_cylindrical_vector = {
    43002, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_equidistant_cylindrical_horizon_pcs, nullptr, nullptr,
    qo_hzn_equidistant_cylindrical_info, qo_hzn_equidistant_cylindrical_dflts, qo_horizon_world_box_pcsminmax};
