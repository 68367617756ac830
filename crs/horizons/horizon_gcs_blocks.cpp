// Geographic horizon building blocks (radians): the world envelope of a normal-aspect
// cylindrical or pseudocylindrical projection, open only at the antimeridian of its
// central meridian, and the outline of a spherical cap (the valid disc of an azimuthal
// or perspective projection) with its cases at the poles, on the equator and across
// the date line. A cap's rim lies at the distance S from its centre, S being the meridian
// arc that spans the cap's angular radius from a pole; on a sphere the rim is traced with
// the great-circle direct problem, on an ellipsoid (a, e2) with the geodesic one. A cap of
// radius above pi/2 is traced as its complement and marked excluded.
#include <cmath>

#include "crs/geodesic/qo_math_linetype.h"
#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

// Replicate of an outline that stands once about lon0 (-pi..pi).
int replicate_about(double lon0)
{
    if (-kHalfPi < lon0 && lon0 < kHalfPi)
        return QO_HORIZON_REPLICATE_BOTH;
    return lon0 < 0.0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST;
}

struct Pt {
    double lon, lat;
};

// Boundary point at the azimuth, its longitude moved by 2 pi towards lon0 when unwrap.
Pt boundary(double a, double e2, double lon0, double lat0, double dist, double az, bool unwrap)
{
    Pt p;
    if (sphere(e2)) {
        sphere_coordinate(&p.lon, &p.lat, a, lon0, lat0, dist, az);
    } else {
        qo_geodesic_coordinate(&p.lon, &p.lat, a, e2, lon0, lat0, dist, az);
        p.lon = qo_delta(p.lon);
    }
    if (unwrap && std::fabs(p.lon - lon0) > kPi)
        p.lon += p.lon < lon0 ? kTwoPi : -kTwoPi;
    return p;
}

qo_horizon* polygon_of(const Vec<Pt>& pts, int inclusive, int replicate)
{
    qo_horizon* h = single(QO_HORIZON_POLYGON, inclusive, replicate, static_cast<int>(pts.size()));
    if (!h)
        return nullptr;
    for (size_t i = 0; i < pts.size(); ++i)
        set(h, static_cast<int>(i), pts[i].lon, pts[i].lat);
    return h;
}

// A cap holding a pole: three copies of the monotonic boundary sweep -2 pi .. 2 pi and
// close along the pole. dir is +1 for the south cap (longitudes rising), -1 for north.
Vec<Pt> pole_cap(Vec<Pt> ring, double dir, double pole)
{
    const size_t n = ring.size();
    // Start at the smallest (south) or largest (north) longitude, first found on ties.
    size_t start = 0;
    for (size_t i = 1; i < n; ++i) {
        if (dir * ring[i].lon < dir * ring[start].lon)
            start = i;
    }
    Vec<Pt> r(n);
    for (size_t i = 0; i < n; ++i)
        r[i] = ring[(start + i) % n];

    // First point at or past longitude 0 in the running direction.
    size_t j = 0;
    while (j < n && dir * r[j].lon < 0.0)
        ++j;
    if (j == n)
        return {};
    const bool exact = r[j].lon == 0.0;
    double cross_lat = r[j].lat;
    if (!exact && j > 0) {
        const Pt& p = r[j - 1];
        const Pt& q = r[j];
        cross_lat = p.lat + (q.lat - p.lat) * (0.0 - p.lon) / (q.lon - p.lon);
    }
    const size_t past = exact ? j + 1 : j;   // first point beyond the crossing
    const size_t upto = exact ? j + 1 : j;   // points before (and at) the crossing
    const double shift = dir * kTwoPi;

    Vec<Pt> out;
    out.reserve(2 * n + 20);
    auto add_seam = [&](const Pt& p) {
        if (!out.empty() && !(dir * p.lon > dir * out.back().lon))
            return;
        out.push_back(p);
    };
    out.push_back({-shift, pole});
    out.push_back({-shift, cross_lat});
    for (size_t i = past; i < n; ++i)
        out.push_back({r[i].lon - shift, r[i].lat});
    for (size_t i = 0; i < n; ++i) {
        if (i == 0)
            add_seam(r[i]);
        else
            out.push_back(r[i]);
    }
    for (size_t i = 0; i < upto; ++i) {
        const Pt p{r[i].lon + shift, r[i].lat};
        if (i == 0)
            add_seam(p);
        else
            out.push_back(p);
    }
    if (!exact)
        out.push_back({shift, cross_lat});
    out.push_back({shift, pole});
    out.push_back({-shift, pole});
    return out;
}

qo_horizon* circle_setup(double a, double e2, double lon0, double lat0, double radius, double step)
{
    lon0 = qo_delta(lon0);
    // Centred on a pole: the band between the pole and the cap's parallel.
    if (eq(lat0, kHalfPi))
        return envelope(-kTwoPi - kSliver, kHalfPi - radius, kTwoPi + kSliver, kHalfPi, 1, 0);
    if (eq(lat0, -kHalfPi))
        return envelope(-kTwoPi - kSliver, -kHalfPi, kTwoPi + kSliver, radius - kHalfPi, 1, 0);
    // Hemisphere about a point of the equator.
    if (eq(radius, kHalfPi) && std::fabs(lat0) <= QO_EPS)
        return envelope(lon0 - kHalfPi, -kHalfPi, lon0 + kHalfPi, kHalfPi, 1, replicate_about(lon0));

    const int n = static_cast<int>(360.0 / step + 0.5);
    if (n < 3)
        return nullptr;
    const double c = std::fabs(kHalfPi - radius);
    int inclusive = 1;
    if (radius > kHalfPi) {
        lon0 = qo_delta(lon0 + kPi);
        lat0 = -lat0;
        inclusive = 0;
    }
    // The meridian arc from latitude c to the pole.
    double dist = a * (kHalfPi - c);
    if (!sphere(e2))
        qo_geodesic_distance(&dist, nullptr, nullptr, a, e2, 0.0, c, 0.0, kHalfPi);
    const double dstep = step * kDegree;
    const double m = std::fabs(lat0);
    Vec<Pt> pts;

    if (eq(m, c)) {
        // The boundary passes through a pole, which enters as two points.
        pts.reserve(n + 1);
        if (lat0 > 0.0) {
            pts.push_back({lon0 + kHalfPi, kHalfPi});
            for (int i = 1; i <= n - 2; ++i)
                pts.push_back(boundary(a, e2, lon0, lat0, dist, i * dstep, true));
            pts.push_back({lon0 - kHalfPi, kHalfPi});
            pts.push_back({lon0 + kHalfPi, kHalfPi});
        } else {
            pts.push_back({lon0 - kHalfPi, -kHalfPi});
            for (int i = 1; i <= n - 2; ++i)
                pts.push_back(boundary(a, e2, lon0, lat0, dist, i * dstep - kPi, true));
            pts.push_back({lon0 + kHalfPi, -kHalfPi});
            pts.push_back({lon0 - kHalfPi, -kHalfPi});
        }
        return polygon_of(pts, inclusive, replicate_about(lon0));
    }
    if (c > m) {
        // No pole inside: a plain ring about the centre.
        pts.reserve(n + 1);
        for (int i = 0; i < n; ++i)
            pts.push_back(boundary(a, e2, lon0, lat0, dist, i * dstep, true));
        pts.push_back(pts.front());
        return polygon_of(pts, inclusive, replicate_about(lon0));
    }
    if (m > c) {
        // A pole inside: the ring is cut at the date line and swept across -2 pi .. 2 pi.
        const bool north = lat0 > 0.0;
        Vec<Pt> ring;
        ring.reserve(n);
        for (int i = 0; i < n; ++i)
            ring.push_back(boundary(a, e2, lon0, lat0, dist, i * dstep + (north ? kPi : 0.0), false));
        pts = pole_cap(std::move(ring), north ? -1.0 : 1.0, north ? kHalfPi : -kHalfPi);
        if (pts.empty())
            return nullptr;
        return polygon_of(pts, inclusive, QO_HORIZON_REPLICATE_NONE);
    }
    return nullptr;  // a NaN argument
}

}  // namespace

extern "C" {

qo_horizon* qo_horizon_gcs_normal_cylindrical(const qo_spheroid_ae*, const double* parm)
{
    const double c = qo_delta(parm[2]);
    const double e = c > 0.0 ? c - kPi : c + kPi;  // the antimeridian
    double west, east;
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (std::fabs(e) <= kSliver) {
        west = e + kSliver;
        east = e + kTwoPi - kSliver;
        replicate = QO_HORIZON_REPLICATE_WEST;
    } else if (e < 0.0) {
        west = e + kSliver;
        east = e + kTwoPi - kSliver;
    } else {
        west = e - kTwoPi + kSliver;
        east = e - kSliver;
    }
    return envelope(west, -kHalfPi, east, kHalfPi, 1, replicate);
}

qo_horizon* qo_horizon_gcs_circle_setup(double a, double e2, double lon0, double lat0, double radius,
                                        double step)
{
    try {
        return circle_setup(a, e2, lon0, lat0, radius, step);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // extern "C"
