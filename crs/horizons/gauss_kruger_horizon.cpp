// Horizon of the Gauss-Kruger (transverse Mercator) projection, code 43005. On an
// ellipsoid the series are trusted within 45 degrees of longitude of the central
// meridian, and the projected outline is that lune projected: every point the forward
// takes comes back through the inverse, up to the poles. On a sphere everything is valid except the two singular
// points (lon0 +- 90, 0) and the far half of the equator, where the northing jumps
// between its extremes: they are cut out as one excluded ring made of one-degree
// circles about the singular points joined by a strip 4e-7 rad high. The projected
// horizon on a sphere is that ring reversed and projected, which makes it the outer
// boundary of the valid projected area.
#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

constexpr double kThreeHalfPi = 4.71238898038469;

int qo_hzn_gauss_kruger_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae* sph, const double* parm,
                             double factor)
{
    if (sphere(sph->e2)) {
        info->pole_codes = static_cast<unsigned char>((info->pole_codes & ~0x33) | 0x22);
        info->flags |= 0x06;
    } else {
        info->pole_codes = static_cast<unsigned char>((info->pole_codes & ~0x33) | 0x11);
        info->flags = static_cast<unsigned char>((info->flags & ~0x04) | 0x08);
    }
    info->pole_codes = static_cast<unsigned char>((info->pole_codes & ~0xCC) | 0x44);
    info->flags |= 0x10;
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_gauss_kruger_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kCentralMeridian, kLatitudeOfOrigin});
}

// Sphere: the singular points and the antimeridian on the equator from either side,
// which give the extreme eastings and northings. Ellipsoid: 45 degrees east and west
// on the equator and the two poles.
int qo_hzn_gauss_kruger_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone), h = kHalfPi / f;
    if (sphere(esquared(clone))) {
        double xy[8] = {-h, 0.0, 2.0 * h, 0.0, h, 0.0, 2.0 * h, -2e-10 / f};
        return extent_of_points(clone, 4, xy, min, max);
    }
    double xy[8] = {-h / 2.0, 0.0, 0.0, h, h / 2.0, 0.0, 0.0, -h};
    return extent_of_points(clone, 4, xy, min, max);
}

// Samples of one singular circle; those on its strip-facing half within 2e-7 rad of the
// equator are dropped so that the strip edges join the circle cleanly.
int sample_circle(double* out, double a, double centre, double az0, bool (*faces_strip)(double))
{
    const double d = a * kDegree;
    int n = 0;
    for (int i = 0; i < 1440; ++i) {
        const double az = i * kQuarterDegree + az0;
        double lon, lat;
        sphere_coordinate(&lon, &lat, a, centre, 0.0, d, az);
        if (std::fabs(centre - lon) > kHalfPi)
            lon += lon < centre ? kTwoPi : -kTwoPi;
        if (faces_strip(az) && !(std::fabs(lat) >= kSliver))
            continue;
        out[2 * n] = lon;
        out[2 * n + 1] = lat;
        ++n;
    }
    return n;
}

bool east_half(double az) { return (0.0 < az && az < kPi) || az > kTwoPi; }
bool west_half(double az) { return az < 0.0 || az > kPi; }

qo_horizon* sphere_horizon_gcs(double a, double lon0)
{
    double la, lb;
    if (lon0 >= 0.0) {
        la = lon0 - kThreeHalfPi;
        lb = lon0 - kHalfPi;
    } else {
        la = lon0 + kHalfPi;
        lb = lon0 + kThreeHalfPi;
    }
    const double la_end = la + kDegree, lb_end = lb - kDegree;
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (std::fabs(lon0) < 89.0 * kDegree)
        replicate = lon0 >= 0.0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST;

    Vec<double> ring_a(2 * 1440), ring_b(2 * 1440);
    const int na = sample_circle(ring_a.data(), a, la, kHalfPi, east_half);
    const int nb = sample_circle(ring_b.data(), a, lb, -kHalfPi, west_half);
    if (na < 1)
        return nullptr;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 0, replicate, na + nb + 5);
    if (!h)
        return nullptr;
    int k = 0;
    for (int i = 0; i < na; ++i)
        set(h, k++, ring_a[2 * i], ring_a[2 * i + 1]);
    set(h, k++, la_end, kSliver);
    set(h, k++, lb_end, kSliver);
    for (int i = 0; i < nb; ++i)
        set(h, k++, ring_b[2 * i], ring_b[2 * i + 1]);
    set(h, k++, lb_end, -kSliver);
    set(h, k++, la_end, -kSliver);
    set(h, k++, ring_a[0], ring_a[1]);
    return h;
}

qo_horizon* qo_hzn_gauss_kruger_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double lon0 = qo_delta(parm[2]);
    if (sphere(sph->e2)) {
        try {
            return sphere_horizon_gcs(sph->a, lon0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    const double w = 45.0 * kDegree;
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (lon0 > w)
        replicate = QO_HORIZON_REPLICATE_WEST;
    else if (lon0 < -w)
        replicate = QO_HORIZON_REPLICATE_EAST;
    return envelope(lon0 - w, -kHalfPi, lon0 + w, kHalfPi, 1, replicate);
}

// The ellipsoidal outline's north-eastern quarter, pole to equator, in degrees: the pole,
// then the meridian 45 degrees east of the central one in quarter-degree steps. The outline
// is the projection of the geographic horizon's lune, so that a point projected from inside
// the lune lies inside it and comes back.
constexpr int kQuarterSteps = 360;
constexpr int kOutlinePoints = 4 * kQuarterSteps + 1;

void north_east_quarter(double* q)
{
    q[0] = 0.0;
    q[1] = 90.0;
    for (int i = 1; i <= kQuarterSteps; ++i) {
        q[2 * i] = 45.0;
        q[2 * i + 1] = 90.0 - i * 0.25;
    }
}

qo_horizon* ellipsoid_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    constexpr int Q = kQuarterSteps;
    double q[2 * (Q + 1)];
    north_east_quarter(q);
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, kOutlinePoints);
    if (!h)
        return nullptr;
    // Clockwise: east side southward, west side northward, ending at the north pole.
    for (int k = 0; k <= Q; ++k)
        set(h, k, q[2 * k] * kDegree, q[2 * k + 1] * kDegree);
    for (int k = Q + 1; k < 2 * Q; ++k)
        set(h, k, q[2 * (2 * Q - k)] * kDegree, -q[2 * (2 * Q - k) + 1] * kDegree);
    for (int j = 0; j <= Q; ++j)
        set(h, 2 * Q + j, -q[2 * j] * kDegree, -q[2 * j + 1] * kDegree);
    for (int m = 0; m < Q; ++m)
        set(h, 3 * Q + 1 + m, -q[2 * (Q - 1 - m)] * kDegree, q[2 * (Q - 1 - m) + 1] * kDegree);
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[2] = 0.0;  // the outline is drawn about central meridian 0
    return project(qo_prj_gauss_kruger_vector, sph, local, h);
}

qo_horizon* qo_hzn_gauss_kruger_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (!sphere(sph->e2))
        return ellipsoid_horizon_pcs(sph, parm);
    qo_horizon* g = qo_hzn_gauss_kruger_horizon_gcs(sph, parm);
    if (!g)
        return nullptr;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, g->npoints);
    if (h) {
        const int n = g->npoints;
        for (int i = 0; i < n; ++i)
            set(h, i, g->points[2 * (n - 1 - i)], g->points[2 * (n - 1 - i) + 1]);
    }
    qo_horizon_del(g);
    return project(qo_prj_gauss_kruger_vector, sph, parm, h);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_gauss_kruger_vector = {
    43005, 0, qo_hzn_gauss_kruger_horizon_gcs, qo_hzn_gauss_kruger_horizon_pcs, nullptr, nullptr,
    qo_hzn_gauss_kruger_info, qo_hzn_gauss_kruger_dflts, qo_hzn_gauss_kruger_pcsminmax};
