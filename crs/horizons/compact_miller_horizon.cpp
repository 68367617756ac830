// Horizon of the Compact_Miller projection, code 43080: the whole world maps onto
// x = +-(pi a - 1e-6) and the northing of the poles from the method's polynomial,
// y = a phi (0.9902 + (0.1604 - 0.03054 phi^2) phi^2) at phi = pi/2.
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_compact_miller_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                               double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_compact_miller_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_compact_miller_horizon_pcs(const qo_spheroid_ae* sph, const double*)
{
    const double p2 = kHalfPi * kHalfPi;
    const double x = sph->a * kPi - 1e-6;
    const double y = sph->a * kHalfPi * (0.9902 + (0.1604 - 0.03054 * p2) * p2);
    return envelope(-x, -y, x, y, 1, QO_HORIZON_REPLICATE_NONE);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_compact_miller_vector = {
    43080, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_compact_miller_horizon_pcs, nullptr, nullptr,
    qo_hzn_compact_miller_info, qo_hzn_compact_miller_dflts, qo_horizon_world_box_pcsminmax};
