// Horizon of the Plate_Carree projection, code 43001: the whole world, mapped onto the
// rectangle pi a by pi/2 a; the projected horizon is that rectangle with its sides 1e-6 m
// inside, the extent the projected world box.
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_plate_carree_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_plate_carree_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_plate_carree_horizon_pcs(const qo_spheroid_ae* sph, const double*)
{
    return world_box(kPi * sph->a, -kHalfPi * sph->a, kHalfPi * sph->a);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_plate_carree_vector = {
    43001, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_plate_carree_horizon_pcs, nullptr, nullptr,
    qo_hzn_plate_carree_info, qo_hzn_plate_carree_dflts, qo_horizon_world_box_pcsminmax};
