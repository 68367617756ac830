// Horizon of the Equidistant_Cylindrical_Auxiliary_Sphere projection, code 43102: the
// equidistant cylinder on the auxiliary sphere that Auxiliary_Sphere_Type selects
// (0 radius a, 1 the semi-minor axis, 2 the authalic radius, 3 the authalic radius with
// authalic latitudes); information as Equidistant_Cylindrical.
// The geographic horizon is the normal-cylindrical world envelope; the projected horizon
// is the world rectangle, its sides 1e-6 m inside; the extent is the projected world box.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

int qo_hzn_equidistant_cylindrical_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                             const double* parm, double factor)
{
    return qo_hzn_equidistant_cylindrical_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_equidistant_cylindrical_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1, kAuxiliarySphereType});
}

qo_horizon* qo_hzn_equidistant_cylindrical_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    double r = sph->a, phi = parm[3];
    if (!sphere(sph->e2)) {
        switch (int_parm(parm[12])) {
        case 1:
            r = sph->a * std::sqrt(1.0 - sph->e2);
            break;
        case 2:
            r = qo_auth_r(sph->a, sph->e2);
            break;
        case 3:
            r = qo_auth_r(sph->a, sph->e2);
            phi = qo_phi_to_beta(sph->e2, phi);
            break;
        default:
            break;
        }
    }
    return world_box(kPi * r * std::cos(phi), -kHalfPi * r, kHalfPi * r);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_equidistant_cylindrical_auxs_vector = {
    43102, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_equidistant_cylindrical_auxs_horizon_pcs, nullptr, nullptr,
    qo_hzn_equidistant_cylindrical_auxs_info, qo_hzn_equidistant_cylindrical_auxs_dflts, qo_horizon_world_box_pcsminmax};
