// Horizon of the Van_der_Grinten_I_Auxiliary_Sphere projection, code 43129: the whole world; the geographic
// horizon is the normal-cylindrical world envelope, the projected horizon the world
// outline with point poles projected about meridian 0, the extent the projected world
// oval. Information as Van_der_Grinten_I;
// the outline is projected by this method, which applies the auxiliary sphere itself.
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_van_der_grinten_i_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                                        double factor)
{
    return qo_hzn_van_der_grinten_i_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_van_der_grinten_i_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kAuxiliarySphereType});
}

qo_horizon* qo_hzn_van_der_grinten_i_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project_about_zero(qo_prj_van_der_grinten_i_auxs_vector, sph, parm, qo_horizon_pcs_world_point_poles_setup(0.25, 2e-13));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_van_der_grinten_i_auxs_vector = {
    43129, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_van_der_grinten_i_auxs_horizon_pcs, nullptr, nullptr,
    qo_hzn_van_der_grinten_i_auxs_info, qo_hzn_van_der_grinten_i_auxs_dflts, qo_horizon_world_oval_pcsminmax};
