// Horizon of the two-point equidistant projection, code 43031: valid everywhere except along
// the great-circle arc that joins the antipodes Q1, Q2 of the two control points P1, P2
// (slots 8 and 3, 9 and 4), through the antipode A of their midpoint M, where both distances
// to the control points near a half circle and the map folds. The geographic horizon is one
// excluded ring: the strip 100 m either side of that arc closed by half circles about its
// ends, cut along the relative antimeridian of A, with fixed constructions when the arc ends
// at a pole or passes over one. All of it lies on the sphere of radius a (the projection's
// own sphere), its great circles computed by the geodesic operations with e2 = 0.
#include <cmath>

#include "crs/geodesic/qo_math_linetype.h"
#include "crs/horizons/horizon_internal.h"

namespace qo::hzn::tpeqd {

constexpr double kOffset = 100.0;                  // the strip's half-width, metres
constexpr double kTenDegrees = 0.17453292519943295;
constexpr double k85 = 1.4835298641951802;
constexpr double k150 = 2.6179938779914944;
constexpr double k30 = 0.5235987755982988;
constexpr double k15 = 0.2617993877991494;
constexpr double kAntipodeRadius = 3.141592453589793;  // pi - 2e-7
constexpr int kArc = 720;

struct Pt {
    double lon, lat;
};

bool pole(double lat) { return at_pole(lat); }

// Great circles on the sphere of radius a.
struct Sphere {
    double a;
    double distance(const Pt& p, const Pt& q, double* az = nullptr) const
    {
        double d = 0.0;
        qo_geodesic_distance(&d, az, nullptr, a, 0.0, p.lon, p.lat, q.lon, q.lat);
        return d;
    }
    double azimuth(const Pt& p, const Pt& q) const
    {
        double az = 0.0;
        qo_geodesic_distance(nullptr, &az, nullptr, a, 0.0, p.lon, p.lat, q.lon, q.lat);
        return az;
    }
    Pt point(const Pt& p, double d, double az) const
    {
        Pt r;
        qo_geodesic_coordinate(&r.lon, &r.lat, a, 0.0, p.lon, p.lat, d, az);
        return r;
    }
    Pt offset(const Pt& p, double az) const { return point(p, kOffset, az); }
    // m evenly spaced points from p to q, both included; false when they coincide.
    bool densify(const Pt& p, const Pt& q, int m, Vec<Pt>& out) const
    {
        out.assign(m, Pt{0.0, 0.0});
        return qo_geodesic_densify_segment(&out[0].lon, m, a, 0.0, p.lon, p.lat, q.lon, q.lat, 0.0) == m;
    }
};

int replicate_from(double l0)
{
    if (-kPi < l0 && l0 < kPi)
        return QO_HORIZON_REPLICATE_BOTH;
    return l0 <= 0.0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST;
}

// The ring with the detours over a pole where consecutive points jump across the relative
// antimeridian.
Vec<Pt> cut_at_antimeridian(const Vec<Pt>& ring)
{
    Vec<Pt> out;
    out.reserve(ring.size() + 32);
    out.push_back(ring[0]);
    for (size_t i = 1; i < ring.size(); ++i) {
        const Pt c = ring[i];
        Pt& p = out.back();
        if (std::fabs(c.lon - p.lon) <= kPi) {
            out.push_back(c);
            continue;
        }
        const double s = c.lat < 0.0 ? -1.0 : 1.0;
        const bool c_on = eq(c.lon, kPi) || eq(c.lon, -kPi);
        const bool p_on = eq(p.lon, kPi) || eq(p.lon, -kPi);
        if (c_on) {
            const double lat = c.lat;
            out.insert(out.end(), {{-s * kPi, lat}, {-s * kPi, s * kHalfPi}, {s * kPi, s * kHalfPi}, {s * kPi, lat}});
        } else if (p_on) {
            p.lon = -s * kPi;
            const double lat = p.lat;
            out.insert(out.end(), {{-s * kPi, s * kHalfPi}, {s * kPi, s * kHalfPi}, {s * kPi, lat}, c});
        } else {
            const double lat = std::fabs(c.lat) < std::fabs(p.lat) ? c.lat : p.lat;
            out.insert(out.end(), {{-s * kPi, lat}, {-s * kPi, s * kHalfPi}, {s * kPi, s * kHalfPi}, {s * kPi, lat}, c});
        }
    }
    out.back() = out.front();
    return out;
}

// The strip about the arc from Q2 to Q1, in longitudes relative to A.
Vec<Pt> general_case(const Sphere& S, const Pt& a_pt, const Pt& q1, const Pt& q2, int* replicate)
{
    const Pt q2r{qo_delta(q2.lon - a_pt.lon), q2.lat}, q1r{qo_delta(q1.lon - a_pt.lon), q1.lat};
    Vec<Pt> c;
    if (!S.densify(q2r, q1r, kArc, c))
        return {};
    // Poleward of L, where a step of the arc sweeps much longitude, the arc is refined.
    const double w = S.distance(q2, q1) / S.a;
    const double L = w <= k150 ? k85 : ((w - k150) / k30) * -k15 + k85;
    Vec<Pt> r, piece;
    r.reserve(2 * kArc);
    for (int k = 0; k < kArc - 1; ++k) {
        const Pt p = c[k], q = c[k + 1];
        const double dl = std::fabs(qo_delta(p.lon - q.lon));
        if (std::fabs(p.lat) > L && dl > kQuarterDegree) {
            const int m = static_cast<int>(dl / kDegree * 10.0 + 1.0);
            if (m >= 2 && S.densify(p, q, m, piece)) {
                r.insert(r.end(), piece.begin(), piece.end() - 1);
                continue;
            }
        }
        r.push_back(p);
    }
    r.push_back(c[kArc - 1]);
    const int n = static_cast<int>(r.size()) - 1;

    Vec<Pt> ring;
    ring.reserve(2 * n + 35);
    const double beta = qo_delta(S.azimuth(q2r, q1r) + kHalfPi);
    for (int j = 0; j < 18; ++j)
        ring.push_back(S.offset(q2r, beta + j * kTenDegrees));
    for (int k = 0; k <= n - 2; ++k)
        ring.push_back(S.offset(r[k], qo_delta(S.azimuth(r[k], q1r) - kHalfPi)));
    const double beta1 = qo_delta(S.azimuth(q1r, q2r) + kHalfPi);
    for (int j = 0; j < 18; ++j)
        ring.push_back(S.offset(q1r, beta1 + j * kTenDegrees));
    for (int k = n - 1; k >= 1; --k)
        ring.push_back(S.offset(r[k], qo_delta(S.azimuth(r[k], q2r) - kHalfPi)));
    ring.push_back(ring.front());

    Vec<Pt> out = cut_at_antimeridian(ring);
    bool positive = false, negative_after = false;
    for (Pt& p : out) {
        p.lon += a_pt.lon;
        if (positive && p.lon < 0.0)
            negative_after = true;
        if (p.lon > 0.0)
            positive = true;
    }
    *replicate = negative_after ? QO_HORIZON_REPLICATE_BOTH
                                : (positive ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST);
    return out;
}

// The arc ends at a pole: the strip along the meridian from the other end to the pole,
// closed over the pole, built on its east side and mirrored.
Vec<Pt> pole_case(const Sphere& S, const Pt& q1, const Pt& q2, int* replicate)
{
    const bool first = std::fabs(q1.lat) >= std::fabs(q2.lat);
    const Pt& at = first ? q1 : q2;
    const Pt& other = first ? q2 : q1;
    const double l0 = other.lon, phio = other.lat, phip = at.lat;
    const double s = phip < 0.0 ? -1.0 : 1.0;
    *replicate = replicate_from(l0);
    Vec<Pt> c;
    if (!S.densify({0.0, phio}, {0.0, phip}, kArc, c))
        return {};
    Vec<Pt> ring(1480);
    ring[0] = {-s * kPi, s * kHalfPi};
    ring[1] = {s * kPi, s * kHalfPi};
    const Pt top = S.offset(c[719], s * kHalfPi);
    ring[2] = {s * kPi, top.lat};
    ring[3] = top;
    const double step = (s * kHalfPi - c[718].lat) / 10.0;
    for (int j = 1; j <= 9; ++j)
        ring[3 + j] = S.offset({0.0, s * kHalfPi - j * step}, s * kHalfPi);
    for (int i = 0; i <= 718; ++i)
        ring[13 + i] = S.offset(c[718 - i], s * kHalfPi);
    for (int j = 1; j <= 9; ++j)
        ring[731 + j] = S.offset({0.0, phio}, s * kHalfPi + j * kTenDegrees);
    for (int i = 0; i < 738; ++i)
        ring[741 + i] = {-ring[739 - i].lon, ring[739 - i].lat};
    ring[1479] = ring[0];
    for (Pt& p : ring)
        p.lon += l0;
    return ring;
}

// The arc passes over a pole: a strip along one meridian to the pole and down the opposite
// one, built as a half ring and mirrored.
Vec<Pt> meridian_case(const Sphere& S, const Pt& a_pt, const Pt& q1, const Pt& q2, int* replicate)
{
    const double s = a_pt.lat < 0.0 ? -1.0 : 1.0;
    const bool second = std::fabs(q2.lon) <= std::fabs(q1.lon);
    const double l0 = second ? q2.lon : q1.lon;
    const double phia = second ? q2.lat : q1.lat, phib = second ? q1.lat : q2.lat;
    *replicate = replicate_from(l0);
    Vec<Pt> c, d;
    if (!S.densify({0.0, phia}, {0.0, s * kHalfPi}, kArc, c) || !S.densify({0.0, s * kHalfPi}, {kPi, phib}, kArc, d))
        return {};
    Vec<Pt> h(1474);
    const double a0 = -kHalfPi - s * kHalfPi;
    for (int j = 0; j <= 8; ++j)
        h[j] = S.offset({0.0, phia}, a0 + j * kTenDegrees);
    for (int i = 0; i <= 718; ++i)
        h[9 + i] = S.offset(c[i], -s * kHalfPi);
    const double step1 = (s * kHalfPi - c[718].lat) / 10.0;
    for (int j = 1; j <= 9; ++j)
        h[727 + j] = S.offset({0.0, c[718].lat + j * step1}, -s * kHalfPi);
    h[737] = {-s * kHalfPi, S.offset({0.0, s * kHalfPi}, -s * kHalfPi).lat};
    const double step2 = (s * kHalfPi - d[1].lat) / 10.0;
    for (int j = 1; j <= 9; ++j)
        h[737 + j] = S.offset({kPi, s * kHalfPi - j * step2}, s * kHalfPi);
    for (int i = 1; i <= 717; ++i)
        h[746 + i] = S.offset(d[i], s * kHalfPi);
    for (int j = 0; j <= 9; ++j)
        h[1464 + j] = S.offset({kPi, phib}, s * kHalfPi + j * kTenDegrees);
    h[1473].lon = -s * kPi;

    Vec<Pt> ring;
    ring.reserve(2950);
    ring.push_back({-s * kPi, s * kHalfPi});
    ring.push_back({s * kPi, s * kHalfPi});
    for (int i = 1473; i >= 0; --i)
        ring.push_back({-h[i].lon, h[i].lat});
    for (int i = 1; i <= 1473; ++i)
        ring.push_back(h[i]);
    ring.push_back(ring.front());
    for (Pt& p : ring)
        p.lon += l0;
    return ring;
}

qo_horizon* geographic(const qo_spheroid_ae* sph, const double* parm)
{
    const Sphere S{sph->a};
    const Pt p1{parm[8], parm[3]}, p2{parm[9], parm[4]};
    double az12 = 0.0;
    const double d = S.distance(p1, p2, &az12), v = d / S.a;
    if (eq(v, kPi))
        return nullptr;  // antipodal control points: no line between them
    const Pt m = S.point(p1, d / 2.0, az12);
    if (std::fabs(v) <= QO_EPS)
        return qo_horizon_gcs_circle_setup(S.a, 0.0, m.lon, m.lat, kAntipodeRadius, 0.25);

    const Pt a_pt{qo_delta(m.lon + kPi), -m.lat};
    const double am2 = S.azimuth(m, p2);
    const double am1 = am2 >= 0.0 ? am2 - kPi : am2 + kPi;
    const double s = kPi - v / 2.0;
    const Pt q1 = S.point(m, s * S.a, am2), q2 = S.point(m, s * S.a, am1);

    int replicate = 0;
    Vec<Pt> ring;
    if (pole(q1.lat) || pole(q2.lat)) {
        ring = pole_case(S, q1, q2, &replicate);
    } else {
        const double dl = qo_delta(q2.lon - q1.lon);
        if (eq(dl, kPi) || eq(dl, -kPi))
            ring = meridian_case(S, a_pt, q1, q2, &replicate);
        else
            ring = general_case(S, a_pt, q1, q2, &replicate);
    }
    if (ring.empty())
        return nullptr;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 0, replicate, static_cast<int>(ring.size()));
    if (!h)
        return nullptr;
    for (size_t i = 0; i < ring.size(); ++i)
        set(h, static_cast<int>(i), ring[i].lon, ring[i].lat);
    return h;
}

}  // namespace qo::hzn::tpeqd

namespace {

using namespace qo::hzn;

qo_horizon* qo_hzn_two_point_equidistant_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    try {
        return tpeqd::geographic(sph, parm);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The excluded ring walked backwards, without its segments along a pole: the outer boundary
// of the valid area, projected.
qo_horizon* qo_hzn_two_point_equidistant_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    qo_horizon* g = qo_hzn_two_point_equidistant_horizon_gcs(sph, parm);
    if (!g)
        return nullptr;
    const int n = g->npoints;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, n > 0 ? n : 1);
    if (!h) {
        qo_horizon_del(g);
        return nullptr;
    }
    int k = 0;
    for (int i = n - 1; i >= 1; --i) {
        const double* p = pt(g, i);
        set(h, k, p[0], p[1]);
        if (at_pole(p[1]) && eq(pt(g, i - 1)[1], p[1]))
            --i;
        else
            ++k;
    }
    set(h, k, h->points[0], h->points[1]);
    h->npoints = k + 1;
    qo_horizon_del(g);
    return project(qo_prj_two_point_equidistant_vector, sph, parm, h);
}

int qo_hzn_two_point_equidistant_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                                      double factor)
{
    qo_horizon* h = qo_horizon_gcs_generate(pcs);
    if (!h)
        return -1;
    bool north = false, south = false;
    for (int i = 0; i < h->npoints && !(north && south); ++i) {
        const double lat = h->points[2 * i + 1] * factor;
        if (eq(lat, kHalfPi))
            north = true;
        else if (eq(lat, -kHalfPi))
            south = true;
    }
    const int inclusive = h->inclusive;
    qo_horizon_del(h);
    info->pole_codes = static_cast<unsigned char>(((north ? 1 : 0) == inclusive ? 0x06 : 0x00) |
                                                  ((south ? 1 : 0) == inclusive ? 0x60 : 0x00));
    const tpeqd::Sphere S{sph->a};
    const tpeqd::Pt p1{parm[8], parm[3]}, p2{parm[9], parm[4]};
    double az12 = 0.0;
    const double d = S.distance(p1, p2, &az12);
    if (eq(d / S.a, kPi))
        return -1;
    if (std::fabs(d) <= QO_EPS) {
        info->central_meridian = p1.lon / factor;
        return 0;
    }
    const tpeqd::Pt m = S.point(p1, d / 2.0, az12);
    const double dl = qo_delta(p1.lon - p2.lon);
    if (eq(p1.lat, p2.lat) && (eq(dl, kPi) || eq(dl, -kPi)) && at_pole(m.lat)) {
        // The midpoint is a pole: the meridian midway between the two points' meridians.
        info->central_meridian = (m.lat > 0.0 ? qo_delta(p2.lon + kHalfPi) : qo_delta(p1.lon + kHalfPi)) / factor;
        return 0;
    }
    info->central_meridian = m.lon / factor;
    return 0;
}

int qo_hzn_two_point_equidistant_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOf1stPoint, kLongitudeOf2ndPoint,
                                  kLatitudeOf1stPoint, kLatitudeOf2ndPoint});
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_two_point_equidistant_vector = {
    43031, 0, qo_hzn_two_point_equidistant_horizon_gcs, qo_hzn_two_point_equidistant_horizon_pcs, nullptr, nullptr,
    qo_hzn_two_point_equidistant_info, qo_hzn_two_point_equidistant_dflts, nullptr};
