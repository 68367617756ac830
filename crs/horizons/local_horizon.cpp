// Horizon of the Local projection, code 43058, the orthogonal projection onto the plane
// tangent at the centre (Longitude_Of_Center, slot 10; Latitude_Of_Center, slot 11), turned
// by the Azimuth (slot 7): valid on the near side, a cap just short of the hemisphere about
// the centre on the sphere of radius a (6e-5 rad short geographically, 2e-5 rad for the
// outline that the forward routine carries into metres).
#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

constexpr double kGeographicRadius = 1.5707363267948966;  // pi/2 - 6e-5
constexpr double kProjectedRadius = 1.5707763267948966;   // pi/2 - 2e-5
constexpr double kShort = 5.9999999999999995e-05;
constexpr double kHalfDegree = 0.008726646259971648;
constexpr double kPoleOnRim = 1.9999999999999998e-05;     // pi/2 less the projected radius

// A centre within half a degree of the equator (but off it) keeps its cap short of the
// nearer pole; any other centre takes the cap 6e-5 rad short of the hemisphere.
double geographic_radius(double phi0)
{
    const double m = std::fabs(phi0);
    if (0.0 < m && m < kHalfDegree)
        return phi0 < 0.0 ? (phi0 + kHalfPi) - kShort : (kHalfPi - phi0) - kShort;
    return kGeographicRadius;
}

int qo_hzn_local_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    const double phi0 = parm[11], alpha = qo_delta(parm[7]);
    const double m = std::fabs(phi0);
    if (m < kPoleOnRim)
        info->pole_codes = 0x00;
    else if (eq(m, kPoleOnRim))
        info->pole_codes = phi0 > 0.0 ? 0x05 : 0x50;
    else
        info->pole_codes = phi0 > 0.0 ? 0x06 : 0x60;
    info->flags = static_cast<unsigned char>((info->flags & ~0x05) | 0x02);
    const bool polar = eq(phi0, kHalfPi) || eq(phi0, -kHalfPi);
    const bool along = polar || zero(alpha) || eq(alpha, kPi) || eq(alpha, -kPi);
    info->flags = static_cast<unsigned char>(along ? info->flags | 0x10 : info->flags & ~0x10);
    // At a pole the azimuth names the meridian the grid's y axis follows.
    if (eq(phi0, kHalfPi))
        info->central_meridian = qo_delta(kPi - alpha) / factor;
    else if (eq(phi0, -kHalfPi))
        info->central_meridian = alpha / factor;
    else
        info->central_meridian = parm[10] / factor;
    return 0;
}

int qo_hzn_local_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kLongitudeOfCenter, kLatitudeOfCenter,
                                  kAzimuth});
}

qo_horizon* qo_hzn_local_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[10], parm[11], geographic_radius(parm[11]), 0.1);
}

qo_horizon* qo_hzn_local_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return project(qo_prj_local_vector, sph, parm,
                   qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[10], parm[11], kProjectedRadius, 0.1));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_local_vector = {
    43058, 0, qo_hzn_local_horizon_gcs, qo_hzn_local_horizon_pcs, nullptr, nullptr, qo_hzn_local_info,
    qo_hzn_local_dflts, nullptr};
