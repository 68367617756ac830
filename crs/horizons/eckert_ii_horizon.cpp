// Horizon of the Eckert_II projection, code 43014: the whole world; the geographic
// horizon is the normal-cylindrical world envelope and the extent the projected world
// oval. The projected horizon is a seven-point ring, projected: the method's outline is
// straight between each pole and the equator.
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_eckert_ii_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->pole_codes = 0x99;
    info->flags |= 0x1E;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_eckert_ii_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian});
}

qo_horizon* qo_hzn_eckert_ii_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double d = 2e-13;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 7);
    if (h) {
        const double w = -kPi + d, e = kPi - d;
        const double ring[14] = {w, -kHalfPi, w, 0.0, w, kHalfPi, e, kHalfPi, e, 0.0, e, -kHalfPi, w, -kHalfPi};
        for (int i = 0; i < 14; ++i)
            h->points[i] = ring[i];
    }
    return project_about_zero(qo_prj_eckert_ii_vector, sph, parm, h);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_eckert_ii_vector = {
    43014, 0, qo_horizon_gcs_normal_cylindrical, qo_hzn_eckert_ii_horizon_pcs, nullptr, nullptr,
    qo_hzn_eckert_ii_info, qo_hzn_eckert_ii_dflts, qo_horizon_world_oval_pcsminmax};
