// Horizon of the Eckert_IV_Auxiliary_Sphere projection, code 43112: the whole world; the geographic
// horizon is the normal-cylindrical world envelope and the extent the projected world
// oval. Information of Eckert_IV on the real spheroid; the world outline with straight-line
// poles, projected by this method (which applies the auxiliary sphere itself).
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_eckert_iv_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                                double factor)
{
    return qo_hzn_eckert_iv_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_eckert_iv_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kAuxiliarySphereType});
}

qo_horizon* qo_hzn_eckert_iv_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project_about_zero(qo_prj_eckert_iv_auxs_vector, sph, parm, qo_horizon_pcs_world_straight_line_poles_setup(0.25, 0.1, 89.0, 2e-13));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_eckert_iv_auxs_vector = {
    43112, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_eckert_iv_auxs_horizon_pcs, nullptr, nullptr,
    qo_hzn_eckert_iv_auxs_info, qo_hzn_eckert_iv_auxs_dflts, qo_horizon_world_oval_pcsminmax};
