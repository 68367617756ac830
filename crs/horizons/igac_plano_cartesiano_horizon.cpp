// Horizon of the IGAC plano cartesiano, code 43064: valid on the cap of 5 degrees about the
// centre (Longitude_Of_Center, slot 10; Latitude_Of_Center, slot 11) on the sphere of radius
// a, shrunk near the poles so that it reaches no farther than 89.9 degrees of latitude; a
// centre within 0.2 degrees of a pole has no horizon.
#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

constexpr double kRadius = 0.08726646259971647;  // 5 degrees
constexpr double k849 = 1.4817845349431857;      // 84.9 degrees

// The cap's radius, or 0 when a centre this close to a pole leaves no cap of 0.1 degree.
double radius(double phi0)
{
    const double m = std::fabs(phi0);
    if (m < k849)
        return kRadius;
    const double r = kRadius - (m - k849);
    return r > kTenthDegree ? r : 0.0;
}

int qo_hzn_igac_plano_cartesiano_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm,
                                      double factor)
{
    info->pole_codes = 0x00;
    info->flags |= 0x10;
    info->central_meridian = parm[10] / factor;
    return 0;
}

int qo_hzn_igac_plano_cartesiano_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kLongitudeOfCenter, kLatitudeOfCenter,
                                  kHeight});
}

qo_horizon* qo_hzn_igac_plano_cartesiano_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double r = radius(parm[11]);
    return r > 0.0 ? qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[10], parm[11], r, 0.25) : nullptr;
}

qo_horizon* qo_hzn_igac_plano_cartesiano_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double r = radius(parm[11]);
    qo_horizon* h = r > 0.0 ? qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[10], parm[11], r, 0.25) : nullptr;
    if (!h)
        return nullptr;
    const qo_prj_conv_rtn forward = qo_prj_igac_plano_cartesiano_vector.forward;
    if (!forward || forward(sph, parm, h->npoints, h->points, nullptr, nullptr) < 1) {
        qo_horizon_del(h);
        return nullptr;
    }
    return h;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_igac_plano_cartesiano_vector = {
    43064, 0, qo_hzn_igac_plano_cartesiano_horizon_gcs, qo_hzn_igac_plano_cartesiano_horizon_pcs, nullptr, nullptr,
    qo_hzn_igac_plano_cartesiano_info, qo_hzn_igac_plano_cartesiano_dflts, nullptr};
