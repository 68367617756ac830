// Horizon of the vertical near-side perspective, code 43049: the view from the Height h
// (slot 14) above the centre (Longitude_Of_Center, slot 10; Latitude_Of_Center, slot 11).
// The valid area is the visible cap: seen from the distance H a from the earth's centre,
// a sphere of radius a shows the cap of half-angle acos(1 / H), traced here less a small
// inset on the sphere of radius a. On an ellipsoid the view point lies on the normal at the
// centre, h above it; its geocentric latitude psi follows from the sine rule in the
// triangle of the earth's centre, the view point and the normal's foot on the polar axis
// (at N e2 sin phi0 from the centre, N the prime-vertical radius):
//   psi = phi0 - asin(N e2 sin phi0 cos psi / (N + h)),  H = (N + h) cos phi0 / (a cos psi).
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace qo::hzn::perspective {

// A fixed point of the latitude equation is reached in a few passes; parameters that make
// it oscillate or diverge stop after this many.
constexpr int kMaxPasses = 64;

// The visible cap's angular radius about the centre, inset by 2e-5 (1 - 1/H) rad.
double cap_radius(double a, double e2, double phi0, double h)
{
    double H;
    if (sphere(e2)) {
        H = h / a + 1.0;
    } else {
        const double N = a / qo_w(e2, phi0);
        const double sp = std::sin(phi0), cp = std::cos(phi0);
        auto next = [&](double psi) { return phi0 - std::asin(N * e2 * sp * cp / (((cp / std::cos(psi)) * (N + h) / a) * a)); };
        double psi = phi0, psi1 = next(psi);
        for (int pass = 1; pass < kMaxPasses && std::fabs(psi1 - psi) > 1e-15; ++pass) {
            psi = psi1;
            psi1 = next(psi);
        }
        const double c = std::cos(psi1);
        H = std::fabs(c) <= QO_EPS ? (N + h) / a : ((N + h) * (cp / c)) / a;
    }
    const double x = 1.0 / H;
    return std::acos(x) + ((1.0 - x) * 100.0) * -2e-7;
}

}  // namespace qo::hzn::perspective

namespace {

using namespace qo::hzn;
using qo::hzn::perspective::cap_radius;

int qo_hzn_vertical_ns_perspective_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph, const double* parm,
                                        double factor)
{
    const double phi0 = parm[11], h = parm[14];
    info->flags = static_cast<unsigned char>((info->flags & ~0x05) | 0x02);
    // Without a height above the surface nothing is visible: no pole either.
    unsigned char poles = 0x00;
    if (h > QO_EPS) {
        const double e = kHalfPi - cap_radius(sph->a, sph->e2, phi0, h);
        const double m = std::fabs(phi0);
        if (!(e > m))
            poles = eq(m, e) ? (phi0 > 0.0 ? 0x05 : 0x50) : (phi0 > 0.0 ? 0x06 : 0x60);
    }
    info->pole_codes = poles;
    info->flags |= 0x10;
    info->central_meridian = parm[10] / factor;
    return 0;
}

int qo_hzn_vertical_ns_perspective_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfCenter, kLatitudeOfCenter, kHeight});
}

qo_horizon* qo_hzn_vertical_ns_perspective_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (parm[14] <= QO_EPS)
        return nullptr;
    const double r = cap_radius(sph->a, sph->e2, parm[11], parm[14]);
    return qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[10], parm[11], r, 0.1);
}

qo_horizon* qo_hzn_vertical_ns_perspective_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (parm[14] <= QO_EPS)
        return nullptr;
    const double r = cap_radius(sph->a, sph->e2, parm[11], parm[14]);
    return project(qo_prj_vertical_near_side_perspective_vector, sph, parm,
                   qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[10], parm[11], r, 0.1));
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_vertical_near_side_perspective_vector = {
    43049, 0, qo_hzn_vertical_ns_perspective_horizon_gcs, qo_hzn_vertical_ns_perspective_horizon_pcs, nullptr,
    nullptr, qo_hzn_vertical_ns_perspective_info, qo_hzn_vertical_ns_perspective_dflts, nullptr};
