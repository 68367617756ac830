// Horizon of the Lambert_Conformal_Conic projection, code 43020. The standard parallels
// sort into four cases: both at one pole (a plane tangent at the pole, valid within the
// polar reach c = pi - k pi/4 of it, 1 .. 179 degrees), symmetric about the equator (a
// cylinder: the Mercator band to +-89 degrees), one at a pole (no projection), or a
// cone, valid from its apex pole to the far parallel b = m - s q, m the mean of the
// parallels, s the apex side and q = 89 deg + 46 deg |m| / 90 deg. The cone constant
//   n = (ln m1 - ln m2) / (ln t1 - ln t2),  m = cos phi / sqrt(1 - e2 sin^2 phi),
//   t = tan(pi/4 - chi/2), chi the conformal latitude
// (Snyder, Map Projections - A Working Manual, 1987, eqs. 15-8 to 15-9) sets how far
// round the apex the map reaches.
#include <cmath>

#include "crs/horizons/conformal_conic_cases.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_trig.h"

namespace {

using namespace qo::hzn;
using namespace qo::hzn::conformal_conic;

constexpr double kPiLess2e13 = 3.1415926535895933;
constexpr double k89 = 1.5533430342749532;
constexpr double kNearPole = 1.570796326794891;  // pi/2 - 5.551115123125783e-15

double cone_constant(double e2, double p1, double p2)
{
    if (eq(p1, p2))
        return std::sin(p1);
    if (sphere(e2)) {
        const double t1 = qo_tan_pid4_minus_phid2(0, 0, p1), t2 = qo_tan_pid4_minus_phid2(0, 0, p2);
        return (std::log(std::cos(p1)) - std::log(std::cos(p2))) / (std::log(t1) - std::log(t2));
    }
    const double t1 = qo_tan_pid4_minus_phid2(0, 0, qo_phi_to_chi(e2, p1));
    const double t2 = qo_tan_pid4_minus_phid2(0, 0, qo_phi_to_chi(e2, p2));
    return (std::log(std::cos(p1) / qo_w(e2, p1)) - std::log(std::cos(p2) / qo_w(e2, p2))) /
           (std::log(t1) - std::log(t2));
}

int qo_hzn_lambert_conformal_conic_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph, const double* parm,
                                        double factor)
{
    const Conic g = classify(parm);
    info->flags = static_cast<unsigned char>(info->flags & ~0x05);
    switch (g.kind) {
    case Case::PolarTangent:
        info->flags |= 0x02;
        info->pole_codes = parm[3] > 0.0 ? 0x06 : 0x60;
        break;
    case Case::Symmetric:
        info->pole_codes = 0x00;
        info->flags |= 0x02;
        break;
    case Case::PoleParallel:
        return -1;
    case Case::Cone: {
        info->pole_codes = g.s > 0.0 ? 0x05 : 0x50;
        const double n = cone_constant(sph->e2, parm[3], parm[4]);
        if (std::fabs(n) <= 0.5)
            info->flags |= 0x02;
        else
            info->flags = static_cast<unsigned char>(info->flags & ~0x02);
        info->flags |= 0x08;
        break;
    }
    }
    info->flags |= 0x10;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_lambert_conformal_conic_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1,
                                  kStandardParallel2, kScaleFactor, kLatitudeOfOrigin});
}

// Half-width of the map round the apex, (pi/2)/|n| rounded to a quarter degree.
double half_width(double n)
{
    if (!(n > 0.5))
        return kPi;
    const double d = kHalfPi / n / kDegree;
    const double up = std::ceil(4.0 * d) * 0.25, down = std::floor(4.0 * d) * 0.25;
    return (d - down < up - d ? down : up) * kDegree;
}

int qo_hzn_lambert_conformal_conic_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone);
    qo_parm_array parm;
    qo_projcs_parm_array(clone, parm);
    const Conic g = classify(parm);
    double xy[20];
    int count = 0;
    switch (g.kind) {
    case Case::PolarTangent: {
        const double lat = (parm[3] < 0.0 ? -1.0 : 1.0) * (kHalfPi - g.c) / f;
        const double lons[4] = {0.0, kHalfPi / f, -kHalfPi / f, kPi / f};
        for (double lon : lons) {
            xy[2 * count] = lon;
            xy[2 * count++ + 1] = lat;
        }
        break;
    }
    case Case::Symmetric: {
        const double c[4] = {-kPi / f, -k89 / f, kPi / f, k89 / f};
        for (int i = 0; i < 4; ++i)
            xy[i] = c[i];
        count = 2;
        break;
    }
    case Case::PoleParallel:
        qo_projcs_del(clone);
        return 0;
    case Case::Cone: {
        const double n = std::fabs(cone_constant(esquared(pcs), parm[3], parm[4]));
        const double near = n >= 0.5 ? kHalfPi : kNearPole;
        const double top = g.s > 0.0 ? near : g.b, bottom = g.s > 0.0 ? g.b : -near;
        const double w = half_width(n);
        const double lons[5] = {-kPi, -w, 0.0, w, kPi};
        for (int row = 0; row < 2; ++row) {
            for (double lon : lons) {
                xy[2 * count] = lon / f;
                xy[2 * count++ + 1] = (row == 0 ? top : bottom) / f;
            }
        }
        if (n < 0.5) {
            for (int i = 0; i < count; ++i) {
                if (eq(std::fabs(xy[2 * i + 1]), kNearPole / f) && eq(std::fabs(xy[2 * i]), kPi / f))
                    xy[2 * i] = 0.0;
            }
        }
        break;
    }
    }
    return extent_of_points(clone, count, xy, min, max);
}

qo_horizon* qo_hzn_lambert_conformal_conic_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const Conic g = classify(parm);
    qo_horizon* h = nullptr;
    switch (g.kind) {
    case Case::PolarTangent:
        h = qo_horizon_pcs_circle_setup(sph->a, 0.0, 0.0, parm[3], g.c, 0.25);
        break;
    case Case::Symmetric:
        if (at_pole(parm[3]))
            return nullptr;
        h = envelope(-kPiLess2e13, -k89, kPiLess2e13, k89, 1, QO_HORIZON_REPLICATE_NONE);
        break;
    case Case::PoleParallel:
        return nullptr;
    case Case::Cone:
        h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 1443);
        if (!h)
            return nullptr;
        set(h, 0, g.s * kPiLess2e13, g.b);
        for (int j = 1; j <= 1439; ++j)
            set(h, j, g.s * (kPi - j * kQuarterDegree), g.b);
        set(h, 1440, -g.s * kPiLess2e13, g.b);
        set(h, 1441, 0.0, g.s * kHalfPi);
        set(h, 1442, g.s * kPiLess2e13, g.b);
        break;
    }
    return project_about_zero(qo_prj_lambert_conformal_conic_vector, sph, parm, h);
}

qo_horizon* qo_hzn_lambert_conformal_conic_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const Conic g = classify(parm);
    switch (g.kind) {
    case Case::PolarTangent: {
        const double w = 6.283185507179586;
        return parm[3] > 0.0 ? envelope(-w, kHalfPi - g.c, w, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE)
                             : envelope(-w, -kHalfPi, w, g.c - kHalfPi, 1, QO_HORIZON_REPLICATE_NONE);
    }
    case Case::Symmetric:
        return qo_hzn_mercator_vector.horizon_gcs(sph, parm);
    case Case::PoleParallel:
        return nullptr;
    case Case::Cone:
        break;
    }
    qo_horizon* h = qo_horizon_gcs_normal_cylindrical(sph, parm);
    if (h) {
        pt(h, 0)[1] = g.s > 0.0 ? g.b : -kHalfPi;
        pt(h, 1)[1] = g.s > 0.0 ? kHalfPi : g.b;
    }
    return h;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_lambert_conformal_conic_vector = {
    43020, 0, qo_hzn_lambert_conformal_conic_horizon_gcs, qo_hzn_lambert_conformal_conic_horizon_pcs, nullptr,
    nullptr, qo_hzn_lambert_conformal_conic_info, qo_hzn_lambert_conformal_conic_dflts,
    qo_hzn_lambert_conformal_conic_pcsminmax};
