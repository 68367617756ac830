// Horizon of the Mercator projection, code 43004 (also serving Mercator_Variant_A and
// Mercator_Variant_C). The poles go to infinity, so the valid area is the world between
// the parallels +-89 degrees: the geographic horizon is the world envelope cut there,
// the projected horizon the rectangle the projection makes of it,
//   x = +-pi R,  y = (+-ln tan(pi/4 + chiN/2) - ln tan(pi/4 + chi0/2)) R,
// with R the radius of the standard parallel times the scale factor and chi the
// conformal latitudes of 89 degrees and of the latitude of origin (Snyder, Map
// Projections - A Working Manual, 1987, eqs. 7-2 and 7-7).
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_trig.h"

namespace {

using namespace qo::hzn;

constexpr double k89 = 1.5533430342749532;

int qo_hzn_mercator_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->pole_codes = 0x00;
    info->flags |= 0x12;
    info->flags2 |= 0x01;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_mercator_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1});
}

qo_horizon* qo_hzn_mercator_horizon_gcs(const qo_spheroid_ae*, const double* parm)
{
    return mercator_envelope(parm[2], -k89, k89);
}

qo_horizon* qo_hzn_mercator_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi1 = parm[3], k0 = parm[5], phi0 = parm[6];
    double r, chi_n, chi_0;
    if (sphere(sph->e2)) {
        r = sph->a * std::cos(phi1) * k0;
        chi_n = k89;
        chi_0 = phi0;
    } else {
        r = sph->a * std::cos(phi1) / qo_w(sph->e2, phi1) * k0;
        chi_n = qo_phi_to_chi(sph->e2, k89);
        chi_0 = qo_phi_to_chi(sph->e2, phi0);
    }
    const double yn = std::log(qo_tan_pid4_plus_phid2(0, 0, chi_n));
    const double y0 = std::log(qo_tan_pid4_plus_phid2(0, 0, chi_0));
    return envelope(1e-6 - kPi * r, (-yn - y0) * r, kPi * r - 1e-6, (yn - y0) * r, 1, QO_HORIZON_REPLICATE_NONE);
}

int qo_hzn_mercator_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone);
    double xy[4] = {-kPi / f, -k89 / f, kPi / f, k89 / f};
    return extent_of_points(clone, 2, xy, min, max);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_mercator_vector = {
    43004, 0, qo_hzn_mercator_horizon_gcs, qo_hzn_mercator_horizon_pcs, nullptr, nullptr,
    qo_hzn_mercator_info, qo_hzn_mercator_dflts, qo_hzn_mercator_pcsminmax};
