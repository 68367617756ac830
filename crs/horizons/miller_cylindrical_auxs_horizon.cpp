// Horizon of the Miller_Cylindrical_Auxiliary_Sphere projection, code 43103: the Miller
// rectangle on the auxiliary sphere that Auxiliary_Sphere_Type selects (0 radius a, 1 the
// semi-minor axis, 2 and 3 the authalic radius); information as Miller_Cylindrical.
// The geographic horizon is the normal-cylindrical world envelope; the projected horizon
// is the world rectangle, its sides 1e-6 m inside; the extent is the projected world box.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_miller_cylindrical_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                        const double* parm, double factor)
{
    return qo_hzn_miller_cylindrical_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_miller_cylindrical_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kAuxiliarySphereType});
}

qo_horizon* qo_hzn_miller_cylindrical_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    double r = sph->a;
    if (!sphere(sph->e2)) {
        const int t = int_parm(parm[12]);
        if (t == 1)
            r = sph->a * std::sqrt(1.0 - sph->e2);
        else if (t == 2 || t == 3)
            r = qo_auth_r(sph->a, sph->e2);
    }
    return world_box(kPi * r, r * std::log(std::tan(0.15707963267948966)) / 0.8,
                     r * std::log(std::tan(1.413716694115407)) / 0.8);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_miller_cylindrical_auxs_vector = {
    43103, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_miller_cylindrical_auxs_horizon_pcs, nullptr, nullptr,
    qo_hzn_miller_cylindrical_auxs_info, qo_hzn_miller_cylindrical_auxs_dflts, qo_horizon_world_box_pcsminmax};
