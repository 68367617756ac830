// Horizon of the New Zealand map grid, code 43040: valid on the cap of 20 degrees of arc
// about the origin (Longitude_Of_Origin, slot 2; Latitude_Of_Origin, slot 6), traced with
// geodesics on the ellipsoid for the geographic horizon and on the sphere of radius a for
// the outline that the projection's forward routine carries into metres.
#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

constexpr double kRadius = 0.3490658503988659;  // 20 degrees
constexpr double k70 = 1.2217304763960306;

int qo_hzn_new_zealand_map_grid_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                     double factor)
{
    const double phi0 = parm[6];
    info->pole_codes = std::fabs(phi0) < k70 ? 0x00 : (phi0 > 0.0 ? 0x06 : 0x60);
    info->flags = static_cast<unsigned char>(info->flags & ~0x10);
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_new_zealand_map_grid_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfOrigin, kLatitudeOfOrigin});
}

qo_horizon* qo_hzn_new_zealand_map_grid_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_horizon_gcs_circle_setup(sph->a, sph->e2, parm[2], parm[6], kRadius, 0.25);
}

qo_horizon* qo_hzn_new_zealand_map_grid_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project(qo_prj_new_zealand_map_grid_vector, sph, parm,
                   qo_horizon_pcs_circle_setup(sph->a, sph->e2, parm[2], parm[6], kRadius, 0.25));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_new_zealand_map_grid_vector = {
    43040, 0, qo_hzn_new_zealand_map_grid_horizon_gcs, qo_hzn_new_zealand_map_grid_horizon_pcs, nullptr, nullptr,
    qo_hzn_new_zealand_map_grid_info, qo_hzn_new_zealand_map_grid_dflts, nullptr};
