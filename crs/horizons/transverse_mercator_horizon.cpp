// Horizon of the Transverse_Mercator projection, code 43006: the projection shares its
// valid area with Gauss-Kruger, so every slot is that module's slot with the same
// arguments (the extent is still projected through this system's own projection).
#include "crs/horizons/horizon_internal.h"

namespace {

qo_horizon* qo_hzn_transverse_mercator_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_gauss_kruger_vector.horizon_gcs(sph, parm);
}

qo_horizon* qo_hzn_transverse_mercator_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_gauss_kruger_vector.horizon_pcs(sph, parm);
}

int qo_hzn_transverse_mercator_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                    const double* parm, double factor)
{
    return qo_hzn_gauss_kruger_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_transverse_mercator_dflts(qo_parameter** parms)
{
    return qo_hzn_gauss_kruger_vector.dflts(parms);
}

int qo_hzn_transverse_mercator_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    return qo_hzn_gauss_kruger_vector.pcsminmax(pcs, min, max);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_transverse_mercator_vector = {
    43006, 0, qo_hzn_transverse_mercator_horizon_gcs, qo_hzn_transverse_mercator_horizon_pcs, nullptr, nullptr,
    qo_hzn_transverse_mercator_info, qo_hzn_transverse_mercator_dflts, qo_hzn_transverse_mercator_pcsminmax};
