// Geodesic distance between long lines, and between point sets and lines, on WGS 84 beside a
// GeographicLib reference. The search solves a geodesic problem only for the pairs of points
// and segments whose bounds in space may beat the best found so far; a bound that excluded the
// nearest pair would answer more than the reference. The lines are drawn by walking geodesics:
// nearly parallel, coming near each other at one place, crossing, round a pole, across the
// antimeridian, with runs along parallels, with segments of 30 m to 60 km.
// The reference takes each point's least distance to each segment of the other line (a scan and
// a golden-section search along the segment, as in geodesic_line_distance_test.cpp) in the order
// of a lower bound from the triangle inequality, until that bound passes the best; where a
// segment along a parallel meets a geodesic segment, also their least distance inside both.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"
#include "measure_fixtures.h"
#include "shape/kernel/sg_named_units.h"
#include "shape/model/sg_coordref.h"

namespace long_line_distance {

using k1test::ShapePtr;
using Pt = std::array<double, 2>;  // (lon, lat) in degrees
using Path = std::vector<Pt>;

const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }

// Coordinates on the stored grid of 1e-6 degree.
constexpr double kUnits = 1e6;
int64_t grid(double v) { return std::llround((v + 400.0) * kUnits); }
double on_grid(double v) { return static_cast<double>(grid(v)) / kUnits - 400.0; }

double inverse(const Pt& p, const Pt& q)
{
    double s12 = 0;
    wgs84().Inverse(p[1], p[0], q[1], q[0], s12);
    return s12;
}

// Least value of f on [lo, hi] about its best of n + 1 samples, by golden sections.
double least(const std::function<double(double)>& f, double lo, double hi, int n)
{
    int best = 0;
    double fbest = f(lo);
    for (int i = 1; i <= n; ++i) {
        const double v = f(lo + (hi - lo) * i / n);
        if (v < fbest) best = i, fbest = v;
    }
    const double step = (hi - lo) / n;
    double a = std::max(lo, lo + (best - 1) * step), b = std::min(hi, lo + (best + 1) * step);
    const double gr = (std::sqrt(5.0) - 1) / 2;
    double m1 = b - gr * (b - a), m2 = a + gr * (b - a), f1 = f(m1), f2 = f(m2);
    for (int i = 0; i < 40; ++i) {
        if (f1 < f2) b = m2, m2 = m1, f2 = f1, m1 = b - gr * (b - a), f1 = f(m1);
        else a = m1, m1 = m2, f1 = f2, m2 = a + gr * (b - a), f2 = f(m2);
    }
    return std::min({fbest, f1, f2});
}

// A segment: along the parallel when its ends share a latitude (the shorter way round), else
// the geodesic; length is how far it runs.
struct Segment {
    Pt a, b;
    GeographicLib::GeodesicLine line;
    double length;
    Segment(const Pt& a_, const Pt& b_) : a(a_), b(b_), line(wgs84().InverseLine(a_[1], a_[0], b_[1], b_[0]))
    {
        const double phi = a[1] * M_PI / 180, f = wgs84().Flattening(), e2 = f * (2 - f);
        const double radius = wgs84().EquatorialRadius() * std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        length = parallel() ? radius * std::fabs(GeographicLib::Math::AngDiff(a[0], b[0])) * M_PI / 180 : line.Distance();
    }
    bool parallel() const { return a[1] == b[1]; }
    Pt at(double t) const
    {
        if (parallel()) return {a[0] + t * GeographicLib::Math::AngDiff(a[0], b[0]), a[1]};
        double lat = 0, lon = 0;
        line.Position(t * line.Distance(), lat, lon);
        return {lon, lat};
    }
    double to(const Pt& p) const
    {
        return least([&](double t) { return inverse(p, at(t)); }, 0.0, 1.0, 12);
    }
};

// Least distance inside a segment along a parallel and a geodesic segment, leaving out places
// where they meet.
double inside_both(const Segment& s1, const Segment& s2)
{
    double best = 1e300;
    constexpr int kWalk = 16;
    std::array<double, kWalk + 1> walk;
    for (int i = 0; i <= kWalk; ++i) walk[i] = s2.to(s1.at(double(i) / kWalk));
    for (int i = 0; i <= kWalk; ++i) {
        if ((i > 0 && walk[i] > walk[i - 1]) || (i < kWalk && walk[i] > walk[i + 1])) continue;
        const double v = least([&](double t) { return s2.to(s1.at(t)); }, std::max(i - 1, 0) / double(kWalk),
                               std::min(i + 1, kWalk) / double(kWalk), 4);
        if (v > 1e-2) best = std::min(best, v);
    }
    return best;
}

// Whether the two map segments (straight in longitude and latitude as written) meet.
bool map_segments_meet(const Pt& a, const Pt& b, const Pt& c, const Pt& d)
{
    const auto orient = [](const Pt& p, const Pt& q, const Pt& r) {
        const double v = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
        return (v > 0) - (v < 0);
    };
    const auto within = [](const Pt& p, const Pt& q, const Pt& r) {
        return std::min(p[0], q[0]) <= r[0] && r[0] <= std::max(p[0], q[0]) && std::min(p[1], q[1]) <= r[1] &&
               r[1] <= std::max(p[1], q[1]);
    };
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (o1 != o2 && o3 != o4) return true;
    return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) || (o3 == 0 && within(c, d, a)) ||
           (o4 == 0 && within(c, d, b));
}

std::vector<Segment> segments(const Path& l)
{
    std::vector<Segment> s;
    for (size_t i = 1; i < l.size(); ++i) s.emplace_back(l[i - 1], l[i]);
    return s;
}

// The reference distance between two paths, each a line (lines) or a point set.
double reference(const Path& l1, bool line1, const Path& l2, bool line2)
{
    if (line1 && line2)
        for (size_t i = 1; i < l1.size(); ++i)
            for (size_t j = 1; j < l2.size(); ++j)
                if (map_segments_meet(l1[i - 1], l1[i], l2[j - 1], l2[j])) return 0.0;
    std::vector<double> d(l1.size() * l2.size());
    for (size_t i = 0; i < l1.size(); ++i)
        for (size_t j = 0; j < l2.size(); ++j) d[i * l2.size() + j] = inverse(l1[i], l2[j]);
    const auto at = [&](size_t i, size_t j) { return d[i * l2.size() + j]; };
    double best = *std::min_element(d.begin(), d.end());
    const std::vector<Segment> s1 = line1 ? segments(l1) : std::vector<Segment>{};
    const std::vector<Segment> s2 = line2 ? segments(l2) : std::vector<Segment>{};
    // A point P and a segment AB: no point of AB is nearer P than (PA + PB - |AB|) / 2.
    struct Pair {
        double bound;
        const Segment* segment;
        const Pt* point;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < l1.size(); ++i)
        for (size_t j = 0; j < s2.size(); ++j)
            pairs.push_back({(at(i, j) + at(i, j + 1) - s2[j].length) / 2, &s2[j], &l1[i]});
    for (size_t j = 0; j < l2.size(); ++j)
        for (size_t i = 0; i < s1.size(); ++i)
            pairs.push_back({(at(i, j) + at(i + 1, j) - s1[i].length) / 2, &s1[i], &l2[j]});
    std::sort(pairs.begin(), pairs.end(), [](const Pair& u, const Pair& v) { return u.bound < v.bound; });
    for (const Pair& p : pairs) {
        if (p.bound >= best) break;
        best = std::min(best, p.segment->to(*p.point));
    }
    for (size_t i = 0; i < s1.size(); ++i)
        for (size_t j = 0; j < s2.size(); ++j) {
            if (s1[i].parallel() == s2[j].parallel()) continue;
            const double bound = std::max({at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)}) - s1[i].length -
                                 s2[j].length;
            if (bound < best) best = std::min(best, s1[i].parallel() ? inside_both(s1[i], s2[j]) : inside_both(s2[j], s1[i]));
        }
    return best;
}

// The seeded source of numbers in [0, 1).
struct Seeded {
    unsigned seed;
    double operator()()
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) / double(1 << 24);
    }
};

// A path of n points walking geodesics from start at an azimuth, step metres a step, the azimuth
// turning by up to bend degrees a step.
Path walk(Pt start, double azimuth, double step, int n, double bend, Seeded& rnd)
{
    Path p{start};
    for (int i = 1; i < n; ++i) {
        double lat = 0, lon = 0, az = 0;
        wgs84().Direct(p.back()[1], p.back()[0], azimuth, step * (0.5 + rnd()), lat, lon, az);
        p.push_back({lon, lat});
        azimuth = az + bend * (2 * rnd() - 1);
    }
    return p;
}

// A path of m points beside l: at fractions 0 .. 1 of its points, offset to the left of its way
// by gap(t) metres (negative: to the right).
Path beside(const Path& l, int m, const std::function<double(double)>& gap)
{
    Path p;
    for (int j = 0; j < m; ++j) {
        const double t = double(j) / (m - 1), x = t * (l.size() - 1);
        const size_t i = std::min(static_cast<size_t>(x), l.size() - 2);
        const GeographicLib::GeodesicLine line = wgs84().InverseLine(l[i][1], l[i][0], l[i + 1][1], l[i + 1][0]);
        double lat = 0, lon = 0, az = 0;
        line.Position((x - i) * line.Distance(), lat, lon, az);
        double lat2 = 0, lon2 = 0;
        wgs84().Direct(lat, lon, az - 90, gap(t), lat2, lon2);
        p.push_back({lon2, lat2});
    }
    return p;
}

// Snapped to the grid; with runs, every third point takes the latitude of the point before it.
Path snapped(Path p, bool runs = false)
{
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = {on_grid(p[i][0]), on_grid(p[i][1])};
        if (runs && i % 3 == 1) p[i][1] = p[i - 1][1];
    }
    return p;
}

class LongLineDistance : public ::testing::Test {
protected:
    void SetUp() override
    {
        qo_database_uninit();
        qo_database_init("-", 0, 0);
        qo_database_desc d;
        std::memset(&d, 0, sizeof d);
        std::strcpy(d.type, "builtin");
        d.objtypes = QO_DB_ALL_OBJTYPES;
        d.rectypes = QO_DB_ALL_RECTYPES;
        ASSERT_GT(qo_database_open(&d, nullptr), 0);
    }
    void TearDown() override { qo_database_uninit(); }

    static ShapePtr shape(bool line, const Path& p)
    {
        k1test::Ring pts;
        for (const Pt& q : p) pts.push_back({grid(q[0]), grid(q[1])});
        ShapePtr s = k1test::make_shape(line ? SG_ENTITY_LINE : SG_ENTITY_POINT, {pts});
        EXPECT_EQ(SgCoordRefSetXY(s->coordref, -400, -400, kUnits), 0);
        void* cs = qo_factory_coordsys(4326);
        EXPECT_EQ(SgCoordRefSetCoordSys(s->coordref, static_cast<qo_coordsys*>(cs)), 0);
        qo_object_del(cs);
        return s;
    }
    // The distance both ways round beside the reference, within 1 mm.
    static void check(const Path& p1, bool line1, const Path& p2, bool line2, const std::string& what)
    {
        const double want = reference(p1, line1, p2, line2);
        ShapePtr a = shape(line1, p1), b = shape(line2, p2);
        double d = -1, back = -1;
        ASSERT_EQ(SgShapeCalculateDistanceLU(a.get(), b.get(), nullptr, &d, 0), SG_SUCCESS) << what;
        ASSERT_EQ(SgShapeCalculateDistanceLU(b.get(), a.get(), nullptr, &back, 0), SG_SUCCESS) << what;
        EXPECT_NEAR(d, want, 1e-3) << what;
        EXPECT_NEAR(back, want, 1e-3) << what;
    }
};

// Each kind of case drawn a few times from its seed: where the first line starts and how it runs,
// and how far the second keeps from it along the way.
TEST_F(LongLineDistance, BesideGeographicLib)
{
    struct Kind {
        const char* what;
        double lat_lo, lat_hi, lon_lo, lon_hi;  // where the first line starts
        double az_lo, az_hi, bend;              // its first azimuth, its turn a step at most
        double step_lo, step_hi;                // metres a step, drawn on a log scale
        bool runs;                              // runs along parallels
        std::function<double(double)> gap;      // the second line's offset at t, in steps
    };
    const auto linear = [](double g0, double g1) { return [=](double t) { return g0 + (g1 - g0) * t; }; };
    const Kind kinds[] = {
        {"nearly parallel", -70, 70, -180, 180, 0, 360, 1.5, 30, 3000, false, linear(30, 15)},
        {"nearly parallel, long segments", -60, 60, -180, 180, 0, 360, 1.5, 20000, 60000, false, linear(0.08, 0.02)},
        {"nearest at one place", -70, 70, -180, 180, 0, 360, 1.5, 30, 3000, false,
         [](double t) { return 0.4 + 20 * std::fabs(t - 0.37); }},
        {"beside the middles of long segments", -70, 70, -180, 180, 0, 360, 1.5, 30000, 60000, false,
         [](double t) { return 0.006 + 0.004 * std::fabs(t - 0.37); }},
        {"crossing", -70, 70, -180, 180, 0, 360, 1.5, 30, 3000, false, linear(5, -4)},
        {"over the north pole", 88.5, 89.5, -180, 180, 0, 0, 1.5, 100, 2000, false, linear(3, 1)},
        {"over the south pole", -89.5, -88.5, -180, 180, 180, 180, 1.5, 100, 2000, false, linear(-2, -0.5)},
        {"across the antimeridian", -10, 10, 179.5, 180, 88, 92, 0.3, 100, 5000, false, linear(2, 6)},
        {"runs along parallels", -75, 75, -180, 180, 0, 360, 1.5, 200, 20000, true, linear(1.5, 0.6)},
    };
    Seeded rnd{99};
    for (const Kind& k : kinds) {
        for (int c = 0; c < 2; ++c) {
            const double lat = k.lat_lo + (k.lat_hi - k.lat_lo) * rnd(), lon = k.lon_lo + (k.lon_hi - k.lon_lo) * rnd();
            const double step = k.step_lo * std::pow(k.step_hi / k.step_lo, rnd());
            const double azimuth = k.az_lo + (k.az_hi - k.az_lo) * rnd();
            // The second line has more points where the first has long segments.
            const int n = 30 + static_cast<int>(90 * rnd()), m = (n / 2 + static_cast<int>(n * rnd())) * (step > 20000 ? 2 : 1);
            const Path l1 = walk({lon, lat}, azimuth, step, n, k.bend, rnd);
            const Path l2 = beside(l1, m, [&](double t) { return step * k.gap(t); });
            const std::string what = std::string(k.what) + " " + std::to_string(c);
            check(snapped(l1, k.runs), true, snapped(l2, k.runs), true, what);
        }
    }
}

// Point sets beside lines and beside each other, nearly parallel and across the antimeridian.
TEST_F(LongLineDistance, PointSets)
{
    Seeded rnd{979};
    for (int c = 0; c < 4; ++c) {
        const double lat = -70 + 140 * rnd(), lon = c % 2 ? 179.8 : -180 + 360 * rnd(), step = 50 * std::pow(40.0, rnd());
        const Path l1 = snapped(walk({lon, lat}, 360 * rnd(), step, 60 + static_cast<int>(80 * rnd()), 2, rnd));
        const Path l2 = snapped(beside(l1, 50, [&](double t) { return step * (0.3 + 3 * std::fabs(t - 0.6)); }));
        check(l2, false, l1, true, "points beside a line " + std::to_string(c));
        check(l1, false, l2, false, "point sets " + std::to_string(c));
    }
}

}  // namespace long_line_distance
