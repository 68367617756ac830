// Horizon of the Polar_Stereographic_Variant_B projection, code 43067, the polar
// stereographic defined by its standard parallel: the Stereographic_North_Pole module
// when Standard_Parallel_1 is not negative, the south-pole module otherwise.
#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

const qo_hzn_vector& pole_module(double phi_f)
{
    return phi_f >= 0.0 ? qo_hzn_stereographic_north_pole_vector : qo_hzn_stereographic_south_pole_vector;
}

int qo_hzn_polar_stereographic_variant_b_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                              const double* parm, double factor)
{
    return pole_module(parm[3]).info(info, pcs, sph, parm, factor);
}

int qo_hzn_polar_stereographic_variant_b_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfOrigin, kStandardParallel1});
}

// The parameters go on unchanged, so the pole module reads the same standard parallel from parm[3]
// that selected it.
qo_horizon* qo_hzn_polar_stereographic_variant_b_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return pole_module(parm[3]).horizon_gcs(sph, parm);
}

qo_horizon* qo_hzn_polar_stereographic_variant_b_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return pole_module(parm[3]).horizon_pcs(sph, parm);
}

// This entry receives the system instead of a parameter array, so it must fetch the standard
// parallel itself before choosing the module.
int qo_hzn_polar_stereographic_variant_b_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_parameter* const* slots = qo_projcs_parameters_ptr(pcs);
    // A null slot table or an empty slot 3 counts as 0.0, which leads to the north-pole module.
    const double v = slots && slots[3] ? qo_parameter_value(slots[3]) : 0.0;
    return pole_module(v).pcsminmax(pcs, min, max);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_polar_stereographic_variant_b_vector = {
    43067, 0, qo_hzn_polar_stereographic_variant_b_horizon_gcs, qo_hzn_polar_stereographic_variant_b_horizon_pcs,
    nullptr, nullptr, qo_hzn_polar_stereographic_variant_b_info, qo_hzn_polar_stereographic_variant_b_dflts,
    qo_hzn_polar_stereographic_variant_b_pcsminmax};
