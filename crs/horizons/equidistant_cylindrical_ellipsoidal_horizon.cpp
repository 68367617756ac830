// Horizon of the Equidistant_Cylindrical_Ellipsoidal projection, code 43061: the whole
// world, mapped onto the rectangle of half width pi times the parallel radius of the
// standard parallel and half height the meridian quadrant.
// The geographic horizon is the normal-cylindrical world envelope; the projected horizon
// is the world rectangle, its sides 1e-6 m inside; the extent is the projected world box.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_equidistant_cylindrical_ellipsoidal_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_equidistant_cylindrical_ellipsoidal_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1});
}

qo_horizon* qo_hzn_equidistant_cylindrical_ellipsoidal_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi1 = parm[3];
    double c = std::cos(phi1), w = 1.0;
    if (std::fabs(phi1) <= QO_EPS)
        c = 1.0;
    else if (!sphere(sph->e2))
        w = qo_w(sph->e2, phi1);
    const double x = kPi * sph->a * c / w;
    const double y = sphere(sph->e2) ? kHalfPi * sph->a : kHalfPi * qo_rect_r(sph->a, sph->e2);
    return world_box(x, -y, y);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_equidistant_cylindrical_ellipsoidal_vector = {
    43061, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_equidistant_cylindrical_ellipsoidal_horizon_pcs, nullptr, nullptr,
    qo_hzn_equidistant_cylindrical_ellipsoidal_info, qo_hzn_equidistant_cylindrical_ellipsoidal_dflts, qo_horizon_world_box_pcsminmax};
