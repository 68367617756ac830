// Horizon of the Transverse_Cylindrical_Equal_Area projection, code 43082. Like the spherical
// transverse Mercator, the transverse equal-area cylinder is singular at the two points of the
// equator 90 degrees from the central meridian and its northing jumps along the far half of the
// equator. The geographic horizon is one excluded ring about them: a small circle of radius r
// about each singular point (drawn on the authalic sphere: the point at azimuth theta is
// (lamC + atan2(sin theta sin r, cos r), asin(cos theta sin r)), its latitude converted to a
// geodetic one), joined by a strip g either side of the far equator, g the geodetic latitude of
// authalic latitude 2e-7. The circles leave the strip where their authalic latitude reaches g,
// at the azimuth D found by bisection. r shrinks as the figure rounds: 0.5 degrees up to an
// inverse flattening c of 7.5, 0.2 to 30, 0.1 to 140, 0.05 to 275, 0.025 beyond and on the
// sphere; a figure flatter than c = 1.81 has no horizon (the projection refuses it). The
// projected horizon is the ring about a central meridian of 0, reversed, projected.
// morvane keeps the older ring: r of 5 degrees for c < 2 and 1e-4 degrees otherwise, no bound
// on the flattening, a strip of 2e-7 rad, circles sampled every 2 degrees, always 541 points.
//   slot 2  Central_Meridian  radians (the extent and horizons read no other slot)
#include <cmath>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace qo::hzn::tcea {

constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kRadToDeg = 57.29577951308232;

struct Circles {
    double r;  // radius, authalic
    double lam_a, lam_b;
    double e2;
    // The point of the circle about (lam, 0) at the azimuth theta (radians).
    void point(qo_horizon* h, int i, double lam, double theta) const
    {
        set(h, i, lam + std::atan2(std::sin(theta) * std::sin(r), std::cos(r)),
            qo_beta_to_phi(e2, std::asin(std::cos(theta) * std::sin(r))));
    }
    double lon(double lam, double theta) const { return lam + std::atan2(std::sin(theta) * std::sin(r), std::cos(r)); }
};

int replicate_of(double lam0)
{
    if (std::fabs(lam0) >= kHalfPi)
        return QO_HORIZON_REPLICATE_BOTH;
    return lam0 >= 0.0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST;
}

// Centres of the circles: A east of the central meridian, B west of it, A < B.
void centres(double lam0, double* a, double* b)
{
    if (lam0 >= 0.0) {
        *a = lam0 - kThreeHalfPi;
        *b = lam0 - kHalfPi;
    } else {
        *a = lam0 + kHalfPi;
        *b = lam0 + kThreeHalfPi;
    }
}

double inverse_flattening(double e2) { return sphere(e2) ? 1e100 : 1.0 / (1.0 - std::sqrt(1.0 - e2)); }

#ifndef QUILLET_MORVANE_REVISION

// Circle radius by inverse flattening; 0 when the figure has no horizon.
double radius_of(double c)
{
    if (c > 275.0)
        return 0.0004363323129985824;
    if (c > 140.0)
        return 0.0008726646259971648;
    if (c > 30.0)
        return 0.0017453292519943296;
    if (c > 7.5)
        return 0.003490658503988659;
    if (c >= 1.81)
        return 0.008726646259971648;
    return 0.0;  // below 1.81, or not a number
}

// Azimuth in [0, pi/2] at which the circle's latitude asin(cos theta sin r) equals g.
double attachment(double r, double g)
{
    const double sr = std::sin(r);
    double theta = kPi / 4.0, lat = std::asin(std::cos(theta) * sr);
    if (lat == g)
        return theta;
    double lo = 0.0, hi = kHalfPi;
    for (int step = 0; step < 501; ++step) {
        if (lat > g)
            lo = theta;
        else
            hi = theta;
        theta = (lo + hi) / 2.0;
        lat = std::asin(std::cos(theta) * sr);
        if (lat == g || std::fabs(lat - g) <= ((std::fabs(lat) + std::fabs(g)) / 2.0 + 1.0) * QO_EPS)
            break;
    }
    return theta;
}

qo_horizon* ring(const qo_spheroid_ae* sph, const double* parm)
{
    const double e2 = sph->e2;
    const double r = radius_of(inverse_flattening(e2));
    if (r == 0.0)
        return nullptr;
    const double g = sphere(e2) ? kSliver : qo_beta_to_phi(e2, kSliver);
    const double lam0 = qo_delta(parm[2]);
    Circles c{r, 0.0, 0.0, e2};
    centres(lam0, &c.lam_a, &c.lam_b);
    const double D = r > g ? attachment(r, g) * kRadToDeg : 0.0;
    const int end = static_cast<int>(std::floor(D));
    const double theta_a = (90.0 - D) - 270.0;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 0, replicate_of(lam0), 4 * end + 545);
    if (!h)
        return nullptr;
    int k = 0;
    set(h, k++, c.lon(c.lam_a, theta_a * kDegree), -g);
    for (int t = -180 - end; t <= end; ++t)
        c.point(h, k++, c.lam_a, t * kDegree);
    set(h, k++, c.lon(c.lam_a, D * kDegree), g);
    for (int d = 2; d <= 178; d += 2)
        set(h, k++, c.lam_a + d * kDegree, g);
    set(h, k++, c.lon(c.lam_b, -D * kDegree), g);
    for (int t = -end; t <= 180 + end; ++t)
        c.point(h, k++, c.lam_b, t * kDegree);
    set(h, k++, c.lon(c.lam_b, -theta_a * kDegree), -g);
    for (int d = 2; d <= 178; d += 2)
        set(h, k++, c.lam_b - d * kDegree, -g);
    set(h, k, pt(h, 0)[0], pt(h, 0)[1]);
    return h;
}

#else

qo_horizon* ring(const qo_spheroid_ae* sph, const double* parm)
{
    const double e2 = sph->e2;
    const double r = inverse_flattening(e2) < 2.0 ? 0.08726646259971647 : 1.7453292519943296e-6;
    const double lam0 = qo_delta(parm[2]);
    Circles c{r, 0.0, 0.0, e2};
    centres(lam0, &c.lam_a, &c.lam_b);
    qo_horizon* h = single(QO_HORIZON_POLYGON, 0, replicate_of(lam0), 541);
    if (!h)
        return nullptr;
    int k = 0;
    set(h, k++, c.lam_a + r, -kSliver);
    for (int t = -268; t <= 88; t += 2)
        c.point(h, k++, c.lam_a, t * kDegree);
    set(h, k++, c.lam_a + r, kSliver);
    for (int d = 2; d <= 178; d += 2)
        set(h, k++, c.lam_a + d * kDegree, kSliver);
    set(h, k++, c.lam_b - r, kSliver);
    for (int t = -88; t <= 268; t += 2)
        c.point(h, k++, c.lam_b, t * kDegree);
    set(h, k++, c.lam_b - r, -kSliver);
    for (int d = 2; d <= 178; d += 2)
        set(h, k++, c.lam_b - d * kDegree, -kSliver);
    set(h, k, pt(h, 0)[0], pt(h, 0)[1]);
    return h;
}

#endif

}  // namespace qo::hzn::tcea

namespace {

using namespace qo::hzn;

int qo_hzn_transverse_cylindrical_eqarea_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph,
                                              const double* parm, double factor)
{
    info->pole_codes = 0x66;
    unsigned char f = static_cast<unsigned char>((info->flags | 0x04) & ~0x0A);
    if (sphere(sph->e2))
        f |= 0x02;
    info->flags = static_cast<unsigned char>(f | 0x10);
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_transverse_cylindrical_eqarea_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin, kScaleFactor});
}

// The extent runs from 90 degrees west to 90 degrees east on the equator and, in y, from the
// antimeridian's northing to its reflection about the centre's (the northing of the far equator
// is the top of the map, the bottom its mirror about the latitude of origin).
int qo_hzn_transverse_cylindrical_eqarea_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = qo_projcs_clone(pcs);
    if (!clone)
        return 0;
    const double h = kHalfPi / angular_factor(clone);
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    if (slots[2]) {
        qo_parameter_value_set(slots[2], 0.0);
        qo_projcs_unload_constants(clone);
    }
    double xy[8] = {h, 0.0, -h, 0.0, 0.0, 0.0, 2.0 * h, 0.0};
    qo_geog_to_proj(clone, 4, xy);
    max[0] = xy[0];
    max[1] = xy[7];
    min[0] = xy[2];
    min[1] = 2.0 * xy[5] - xy[7];
    qo_projcs_del(clone);
    return 1;
}

qo_horizon* qo_hzn_transverse_cylindrical_eqarea_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return tcea::ring(sph, parm);
}

qo_horizon* qo_hzn_transverse_cylindrical_eqarea_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[2] = 0.0;
    qo_horizon* g = tcea::ring(sph, local);
    if (!g)
        return nullptr;
    const int n = g->npoints;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, n);
    if (h) {
        for (int i = 0; i < n; ++i)
            set(h, i, pt(g, n - 1 - i)[0], pt(g, n - 1 - i)[1]);
    }
    qo_horizon_del(g);
    return project(qo_prj_transverse_cylindrical_eqarea_vector, sph, local, h);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_transverse_cylindrical_eqarea_vector = {
    43082, 0, qo_hzn_transverse_cylindrical_eqarea_gcs, qo_hzn_transverse_cylindrical_eqarea_pcs, nullptr, nullptr,
    qo_hzn_transverse_cylindrical_eqarea_info, qo_hzn_transverse_cylindrical_eqarea_dflts,
    qo_hzn_transverse_cylindrical_eqarea_pcsminmax};
