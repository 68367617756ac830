// Horizon of the Aspect_Adaptive_Cylindrical projection, code 43083: the whole world;
// its projected horizon is the envelope of the projected corners of the world
// (+-(pi - 2e-13), +-(pi/2 - 2e-13)), projected about central meridian 0.
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_aspect_adaptive_cylindrical_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*,
                                            const double* parm, double factor)
{
    return cylinder_info(info, parm, factor);
}

int qo_hzn_aspect_adaptive_cylindrical_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kAspectRatio});
}

qo_horizon* qo_hzn_aspect_adaptive_cylindrical_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double d = 2e-13;
    qo_horizon* h = envelope(-kPi + d, -kHalfPi + d, kPi - d, kHalfPi - d, 1, QO_HORIZON_REPLICATE_NONE);
    return project_about_zero(qo_prj_aspect_adaptive_cylindrical_vector, sph, parm, h);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_aspect_adaptive_cylindrical_vector = {
    43083, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_aspect_adaptive_cylindrical_horizon_pcs, nullptr, nullptr,
    qo_hzn_aspect_adaptive_cylindrical_info, qo_hzn_aspect_adaptive_cylindrical_dflts, qo_horizon_world_box_pcsminmax};
