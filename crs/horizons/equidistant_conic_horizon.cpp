// Horizon of the Equidistant_Conic projection, code 43027. The cone constant,
//   sphere:    n = (cos phi1 - cos phi2) / (phi2 - phi1),
//   ellipsoid: n = (m1 - m2) a / (M2 - M1),  m = cos phi / sqrt(1 - e2 sin^2 phi),
//              M the meridian arc
// (Snyder, Map Projections - A Working Manual, 1987, eqs. 16-4 and 16-10), decides how
// the poles are drawn. Away from the degenerate cases the valid region stops short of
// the apex at latitude L = (+-pi/2 - G) / cos(n * 0.125 deg) + G, G = cos phi1 / n + phi1
// (rectifying latitudes on an ellipsoid), so that chords between outline points a
// quarter degree apart still touch the pole's arc.
#include <cmath>

#include "crs/core/qo_constants.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

constexpr double kPiLess2e9 = 3.141592651589793;
constexpr double kEighthDegree = 0.002181661564992912;

double cone_constant(const qo_spheroid_ae* sph, double p1, double p2)
{
    if (sphere(sph->e2))
        return eq(p1, p2) ? std::sin(p1) : (std::cos(p1) - std::cos(p2)) / (p2 - p1);
    const double m1 = qo_q(sph->a, sph->e2, p1), m2 = qo_q(sph->a, sph->e2, p2);
    if (eq(m1, m2))
        return std::sin(p1);
    const double c1 = std::cos(p1) / qo_w(sph->e2, p1), c2 = std::cos(p2) / qo_w(sph->e2, p2);
    return (c1 - c2) * sph->a / (m2 - m1);
}

bool degenerate(double p1, double p2) { return at_pole(p1) || at_pole(p2) || eq(p1, -p2); }

// Sign of the parallel of larger magnitude and the apex-side latitude of the region.
struct Cone {
    double s, lat;
};

Cone cone_geometry(const qo_spheroid_ae* sph, double p1, double p2)
{
    Cone c;
    if (std::fabs(p1) <= std::fabs(p2))
        c.s = p2 > 0.0 ? 1.0 : -1.0;
    else
        c.s = p1 > 0.0 ? 1.0 : -1.0;
    double n, g;
    if (sphere(sph->e2)) {
        n = eq(p1, p2) ? std::sin(p1) : (std::cos(p1) - std::cos(p2)) / (p2 - p1);
        g = std::cos(p1) / n + p1;
    } else {
        const double k = kHalfPi / qo_ellint2(sph->e2);
        const double mu1 = qo_phi_to_mu(sph->e2, p1), mu2 = qo_phi_to_mu(sph->e2, p2);
        const double m1 = std::cos(p1) / qo_w(sph->e2, p1), m2 = std::cos(p2) / qo_w(sph->e2, p2);
        n = eq(p1, p2) ? std::sin(p1) : (m1 - m2) * k / (mu2 - mu1);
        g = mu1 + k * m1 / n;
    }
    c.lat = ((n < 0.0 ? -kHalfPi : kHalfPi) - g) / std::cos(n * kEighthDegree) + g;
    return c;
}

int qo_hzn_equidistant_conic_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph, const double* parm,
                                  double factor)
{
    return conic_info(info, sph, parm, factor, cone_constant);
}

int qo_hzn_equidistant_conic_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1,
                                  kStandardParallel2, kLatitudeOfOrigin});
}

// The poles from the antimeridian to the meridians where the cone's sides meet them.
int qo_hzn_equidistant_conic_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone);
    qo_parm_array parm;
    qo_projcs_parm_array(clone, parm);
    double side = kPi;
    if (!eq(parm[3], -parm[4])) {
        qo_projcs_load_constants(clone);
        const double* dv = qo_constants_dvals(qo_projcs_constants(clone));
        if (!dv) {
            qo_projcs_del(clone);
            return 0;  // no cone constant: no extent
        }
        const double n = std::fabs(dv[0]);
        side = n > 0.5 ? kHalfPi / n : kPi;
    }
    const double e = side / f, w = kPi / f, h = kHalfPi / f;
    double xy[20] = {-w, h, -e, h, 0.0, h, e, h, w, h, -w, -h, -e, -h, 0.0, -h, e, -h, w, -h};
    return extent_of_points(clone, 10, xy, min, max);
}

qo_horizon* qo_hzn_equidistant_conic_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double p1 = parm[3], p2 = parm[4];
    const double sl = 2e-9;
    if (eq(p1, p2) && at_pole(p1))
        return envelope(-(kTwoPi + sl), -kHalfPi, kTwoPi + sl, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE);
    const double d = qo_delta(parm[2]);
    const double a = d > 0.0 ? d - kPi : d + kPi;  // the antimeridian
    double west, east;
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (std::fabs(a) > sl) {
        west = a >= 0.0 ? a - kTwoPi + sl : a + sl;
        east = a >= 0.0 ? a - sl : a + kTwoPi - sl;
    } else {
        west = a + sl;
        east = a + kTwoPi - sl;
        replicate = QO_HORIZON_REPLICATE_WEST;
    }
    double south = -kHalfPi, north = kHalfPi;
    if (!degenerate(p1, p2)) {
        const Cone c = cone_geometry(sph, p1, p2);
        if (c.s > 0.0)
            north = c.lat;
        else
            south = c.lat;
    }
    return envelope(west, south, east, north, 1, replicate);
}

qo_horizon* qo_hzn_equidistant_conic_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double p1 = parm[3], p2 = parm[4];
    const qo_prj_vector& prj = qo_prj_equidistant_conic_vector;
    if (degenerate(p1, p2))
        return project_about_zero(prj, sph, parm, qo_horizon_pcs_conic1(sph, parm));
    const Cone c = cone_geometry(sph, p1, p2);
    const double s = c.s;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 2883);
    if (!h)
        return nullptr;
    // The far pole's parallel, then the cut edge near the apex, back the other way.
    set(h, 0, s * kPiLess2e9, -s * kHalfPi);
    for (int i = 1; i <= 1439; ++i)
        set(h, i, s * (kPi - i * kQuarterDegree), -s * kHalfPi);
    set(h, 1440, -s * kPiLess2e9, -s * kHalfPi);
    set(h, 1441, -s * kPiLess2e9, c.lat);
    for (int i = 1; i <= 1439; ++i)
        set(h, 1441 + i, s * (i * kQuarterDegree - kPi), c.lat);
    set(h, 2881, s * kPiLess2e9, c.lat);
    set(h, 2882, s * kPiLess2e9, -s * kHalfPi);
    return project_about_zero(prj, sph, parm, h);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_equidistant_conic_vector = {
    43027, 0, qo_hzn_equidistant_conic_horizon_gcs, qo_hzn_equidistant_conic_horizon_pcs, nullptr, nullptr,
    qo_hzn_equidistant_conic_info, qo_hzn_equidistant_conic_dflts, qo_hzn_equidistant_conic_pcsminmax};
