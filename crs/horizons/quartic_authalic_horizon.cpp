// Horizon of the Quartic_Authalic projection, code 43022: the whole world; the geographic
// horizon is the normal-cylindrical world envelope, the projected horizon the world
// outline with point poles projected about meridian 0, the extent the projected world
// oval.
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_quartic_authalic_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->pole_codes = 0x55;
    info->flags |= 0x16;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_quartic_authalic_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_quartic_authalic_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project_about_zero(qo_prj_quartic_authalic_vector, sph, parm, qo_horizon_pcs_world_point_poles_setup(0.25, 2e-9));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_quartic_authalic_vector = {
    43022, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_quartic_authalic_horizon_pcs, nullptr, nullptr,
    qo_hzn_quartic_authalic_info, qo_hzn_quartic_authalic_dflts, qo_horizon_world_oval_pcsminmax};
