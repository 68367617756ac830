// Horizon of the Stereographic_North_Pole projection, code 43050: the disc about the pole whose
// radius follows from the scale at the pole implied by Standard_Parallel_1
// (stereographic_polar.h); its projected horizon is the rim drawn as an exact circle.
#include "crs/horizons/stereographic_polar.h"

namespace {

using namespace qo::hzn;

constexpr double kPole = 1.0;

int qo_hzn_stereographic_np_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                 double factor)
{
    return polar_info(info, parm, factor, kPole);
}

int qo_hzn_stereographic_np_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1});
}

qo_horizon* qo_hzn_stereographic_np_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return polar_horizon_gcs(sph, parm, kPole);
}

qo_horizon* qo_hzn_stereographic_np_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return polar_horizon_pcs(sph, parm, kPole);
}

int qo_hzn_stereographic_np_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    return polar_pcsminmax(pcs, min, max, kPole);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_stereographic_north_pole_vector = {
    43050, 0, qo_hzn_stereographic_np_horizon_gcs, qo_hzn_stereographic_np_horizon_pcs, nullptr, nullptr,
    qo_hzn_stereographic_np_info, qo_hzn_stereographic_np_dflts, qo_hzn_stereographic_np_pcsminmax};
