// Horizon of the Mercator_Variant_C projection, code 43070: its own default parameters; every
// other slot is the Mercator module's with the same arguments (the extent is projected
// through this system's own projection).
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_mercator_variant_c_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                   const double* parm, double factor)
{
    return qo_hzn_mercator_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_mercator_variant_c_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1, kLatitudeOfOrigin});
}

qo_horizon* qo_hzn_mercator_variant_c_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_mercator_vector.horizon_gcs(sph, parm);
}

qo_horizon* qo_hzn_mercator_variant_c_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_hzn_mercator_vector.horizon_pcs(sph, parm);
}

int qo_hzn_mercator_variant_c_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    return qo_hzn_mercator_vector.pcsminmax(pcs, min, max);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_mercator_variant_c_vector = {
    43070, 0, qo_hzn_mercator_variant_c_horizon_gcs, qo_hzn_mercator_variant_c_horizon_pcs, nullptr, nullptr,
    qo_hzn_mercator_variant_c_info, qo_hzn_mercator_variant_c_dflts, qo_hzn_mercator_variant_c_pcsminmax};
