// Horizon of the oblique Stereographic projection, code 43026. The valid region is the
// disc of angular radius r = pi - k0 pi/4 (k0 the scale at the centre, r within 1 .. 179
// degrees) about (Central_Meridian, Latitude_Of_Origin), a small circle of the sphere
// of radius a. The projected horizon is that disc's outline projected; the extent is
// taken from it.
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

int qo_hzn_stereographic_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->flags = static_cast<unsigned char>((info->flags & ~0x05) | 0x02);
    info->pole_codes = cap_pole_codes(stereographic_radius(parm[5]), parm[6]);
    info->flags |= 0x10;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_stereographic_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kCentralMeridian, kLatitudeOfOrigin});
}

qo_horizon* qo_hzn_stereographic_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[2], parm[6], stereographic_radius(parm[5]), 0.25);
}

qo_horizon* qo_hzn_stereographic_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    qo_horizon* h = qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[2], parm[6], stereographic_radius(parm[5]), 0.25);
    return project(qo_prj_stereographic_vector, sph, parm, h);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_stereographic_vector = {
    43026, 0, qo_hzn_stereographic_horizon_gcs, qo_hzn_stereographic_horizon_pcs, nullptr, nullptr,
    qo_hzn_stereographic_info, qo_hzn_stereographic_dflts, nullptr};
