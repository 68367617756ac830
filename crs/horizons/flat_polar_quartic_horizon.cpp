// Horizon of the Flat_Polar_Quartic projection, code 43045: the whole world; the geographic
// horizon is the normal-cylindrical world envelope, the projected horizon the world
// outline with straight-line poles projected about meridian 0, the extent the projected world
// oval.
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_flat_polar_quartic_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->pole_codes = 0x99;
    info->flags |= 0x1E;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_flat_polar_quartic_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_flat_polar_quartic_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project_about_zero(qo_prj_flat_polar_quartic_vector, sph, parm, qo_horizon_pcs_world_straight_line_poles_setup(0.25, 0.1, 89.0, 2e-13));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_flat_polar_quartic_vector = {
    43045, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_flat_polar_quartic_horizon_pcs, nullptr, nullptr,
    qo_hzn_flat_polar_quartic_info, qo_hzn_flat_polar_quartic_dflts, qo_horizon_world_oval_pcsminmax};
