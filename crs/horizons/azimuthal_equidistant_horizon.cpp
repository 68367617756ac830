// Horizon of the Azimuthal_Equidistant projection, code 43032. The valid region is the
// cap about (Central_Meridian, Latitude_Of_Origin) of angular radius
//   rho = (1 - cos phi0 (1 - sqrt(1 - e2))) pi - 0.25 deg,
// pi shortened by the flattening in proportion to cos phi0 (the antipode is singular),
// or, for a centre within 2e-7 rad of a pole, everything but a 2e-7 rad cap about the
// other pole. The projected horizon is the cap's outline projected about the real
// central meridian.
#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

// Distance of the centre from its nearer pole.
double pole_distance(double phi0) { return phi0 >= 0.0 ? kHalfPi - phi0 : phi0 + kHalfPi; }
bool polar(double phi0) { return pole_distance(phi0) < kSliver; }

double cap_radius(const qo_spheroid_ae* sph, double phi0)
{
    if (polar(phi0))
        return 3.141592453589793 - std::fabs(pole_distance(phi0));
    return (1.0 - std::cos(phi0) * (1.0 - std::sqrt(1.0 - sph->e2))) * kPi - kQuarterDegree;
}

int qo_hzn_azimuthal_equidistant_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph, const double* parm,
                                      double factor)
{
    const double phi0 = parm[6], rho = cap_radius(sph, phi0);
    info->flags |= 0x02;
    if (polar(phi0) || rho > 179.0 * kDegree)
        info->flags |= 0x04;
    else
        info->flags = static_cast<unsigned char>(info->flags & ~0x04);
    info->pole_codes = cap_pole_codes(rho, phi0);
    info->flags |= 0x10;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_azimuthal_equidistant_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin});
}

qo_horizon* qo_hzn_azimuthal_equidistant_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi0 = parm[6];
    if (polar(phi0)) {
        const double w = kTwoPi + kSliver;
        return phi0 > 0.0 ? envelope(-w, -(kHalfPi - kSliver), w, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE)
                          : envelope(-w, -kHalfPi, w, kHalfPi - kSliver, 1, QO_HORIZON_REPLICATE_NONE);
    }
    return qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[2], phi0, cap_radius(sph, phi0), 0.25);
}

}  // namespace

namespace qo::hzn {

// The outline of an azimuthal equidistant region: for a polar centre the parallel
// 2e-7 rad short of the other pole, else the cap of radius rho; projected with the
// record's forward routine about the real central meridian.
qo_horizon* azimuthal_equidistant_outline(const qo_prj_vector& prj, const qo_spheroid_ae* sph, const double* parm,
                                          double rho)
{
    const double phi0 = parm[6];
    qo_horizon* h = nullptr;
    if (polar(phi0)) {
        h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 1441);
        if (!h)
            return nullptr;
        const bool north = phi0 > 0.0;
        const double lat = north ? -(kHalfPi - kSliver) : kHalfPi - kSliver;
        for (int i = 0; i < 1440; ++i)
            set(h, i, north ? kPi - i * kQuarterDegree : -kPi + i * kQuarterDegree, lat);
        set(h, 1440, h->points[0], h->points[1]);
    } else {
        h = qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[2], phi0, rho, 0.25);
    }
    return project(prj, sph, parm, h);
}

}  // namespace qo::hzn

namespace {

qo_horizon* qo_hzn_azimuthal_equidistant_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    return azimuthal_equidistant_outline(qo_prj_azimuthal_equidistant_vector, sph, parm,
                                         cap_radius(sph, parm[6]));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_azimuthal_equidistant_vector = {
    43032, 0, qo_hzn_azimuthal_equidistant_horizon_gcs, qo_hzn_azimuthal_equidistant_horizon_pcs, nullptr, nullptr,
    qo_hzn_azimuthal_equidistant_info, qo_hzn_azimuthal_equidistant_dflts, nullptr};
