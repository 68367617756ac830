// Distance in metres between lines on a geographic system beside GeographicLib. A segment whose
// ends share a latitude runs along that parallel, any other segment along the geodesic between
// its ends; lines that cross on the longitude-latitude map are at distance 0, and lines that do
// not are at the least distance between their segments' points, leaving out points where the
// segments meet on the spheroid only (their geodesics crossing away from the map's crossing).
// The reference assumes nothing about where the nearest points lie: for each pair of segments it
// walks one segment, takes at each point the least distance to the other by a scan and a
// golden-section search, and refines every local minimum of that walk the same way.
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

namespace {

using k1test::ShapePtr;
using Pt = std::array<double, 2>;  // (lon, lat) in degrees
using Path = std::vector<Pt>;

const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }

// Coordinates on the stored grid of 1e-6 degree, so that the reference sees the stored points.
constexpr double kUnits = 1e6;
int64_t grid(double v) { return std::llround((v + 400.0) * kUnits); }
double on_grid(double v) { return static_cast<double>(grid(v)) / kUnits - 400.0; }
Path snapped(Path p)
{
    for (Pt& q : p) q = {on_grid(q[0]), on_grid(q[1])};
    return p;
}

double inverse(const Pt& p, const Pt& q)
{
    double s12 = 0;
    wgs84().Inverse(p[1], p[0], q[1], q[0], s12);
    return s12;
}

// Least value of f on [lo, hi] about its best of n + 1 samples, by golden sections.
double least(const std::function<double(double)>& f, double lo, double hi, int n, double* where = nullptr)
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
    const double at = f1 < f2 ? m1 : m2;
    if (std::min(f1, f2) <= fbest) {
        if (where) *where = at;
        return std::min(f1, f2);
    }
    if (where) *where = lo + best * step;
    return fbest;
}

// A segment of the model: along the parallel when its ends share a latitude (the shorter way
// round), else the geodesic.
struct Segment {
    Pt a, b;
    GeographicLib::GeodesicLine line;
    Segment(const Pt& a_, const Pt& b_) : a(a_), b(b_), line(wgs84().InverseLine(a_[1], a_[0], b_[1], b_[0])) {}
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

// Least distance between two segments leaving out places where they meet: the ends of each
// against the other, and the local minima of the distance to the second along the first that
// are not crossings.
double segment_reference(const Segment& s1, const Segment& s2)
{
    double best = std::min({s1.to(s2.a), s1.to(s2.b), s2.to(s1.a), s2.to(s1.b)});
    constexpr int kWalk = 16;
    std::array<double, kWalk + 1> walk;
    for (int i = 0; i <= kWalk; ++i) walk[i] = s2.to(s1.at(double(i) / kWalk));
    for (int i = 0; i <= kWalk; ++i) {
        if ((i > 0 && walk[i] > walk[i - 1]) || (i < kWalk && walk[i] > walk[i + 1])) continue;
        const double v = least([&](double t) { return s2.to(s1.at(t)); }, std::max(i - 1, 0) / double(kWalk),
                               std::min(i + 1, kWalk) / double(kWalk), 4);
        if (v > 1e-2) best = std::min(best, v);  // nearer than that, the segments cross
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

double line_reference(const Path& l1, const Path& l2)
{
    for (size_t i = 1; i < l1.size(); ++i)
        for (size_t j = 1; j < l2.size(); ++j)
            if (map_segments_meet(l1[i - 1], l1[i], l2[j - 1], l2[j])) return 0.0;
    double best = 1e300;
    for (size_t i = 1; i < l1.size(); ++i)
        for (size_t j = 1; j < l2.size(); ++j)
            best = std::min(best, segment_reference(Segment(l1[i - 1], l1[i]), Segment(l2[j - 1], l2[j])));
    return best;
}

double point_reference(const Pt& p, const Path& l)
{
    double best = 1e300;
    for (size_t i = 1; i < l.size(); ++i) best = std::min(best, Segment(l[i - 1], l[i]).to(p));
    return best;
}

class GeodesicLineDistance : public ::testing::Test {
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

    static ShapePtr shape(int entity, const Path& p)
    {
        k1test::Ring pts;
        for (const Pt& q : p) pts.push_back({grid(q[0]), grid(q[1])});
        ShapePtr s = k1test::make_shape(entity, {pts});
        EXPECT_EQ(SgCoordRefSetXY(s->coordref, -400, -400, kUnits), 0);
        void* cs = qo_factory_coordsys(4326);
        EXPECT_EQ(SgCoordRefSetCoordSys(s->coordref, static_cast<qo_coordsys*>(cs)), 0);
        qo_object_del(cs);
        return s;
    }
    // The distance between the shapes both ways round, beside the reference, within 1 mm.
    static void check(int entity1, const Path& p1, int entity2, const Path& p2, double want, const std::string& what)
    {
        ShapePtr a = shape(entity1, p1), b = shape(entity2, p2);
        double d = -1, back = -1;
        ASSERT_EQ(SgShapeCalculateDistanceLU(a.get(), b.get(), nullptr, &d, 0), SG_SUCCESS) << what;
        ASSERT_EQ(SgShapeCalculateDistanceLU(b.get(), a.get(), nullptr, &back, 0), SG_SUCCESS) << what;
        EXPECT_NEAR(d, want, 1e-3) << what;
        EXPECT_NEAR(back, want, 1e-3) << what;
    }
    static void check_lines(Path l1, Path l2, const std::string& what)
    {
        l1 = snapped(l1), l2 = snapped(l2);
        check(SG_ENTITY_LINE, l1, SG_ENTITY_LINE, l2, line_reference(l1, l2), what + ": " + text(l1) + " " + text(l2));
    }
    static std::string text(const Path& l)
    {
        std::string s = "LINESTRING (";
        for (size_t i = 0; i < l.size(); ++i)
            s += (i == 0 ? "" : ", ") + std::to_string(l[i][0]) + " " + std::to_string(l[i][1]);
        return s + ")";
    }
};

TEST_F(GeodesicLineDistance, TableOfLines)
{
    const struct {
        const char* what;
        Path l1, l2;
        double want;  // < 0: the reference's
    } cases[] = {
        {"geodesic bulging toward a parallel, nearest at its vertex (50,486.620 m)",
         {{-20, 46}, {20, 46}}, {{-10, 45}, {10, 45.2}}, -1},
        {"the same in the south", {{-20, -46}, {20, -46}}, {{-10, -45}, {10, -45.2}}, -1},
        {"a parallel across the antimeridian, the vertex under it", {{170, 60}, {-170, 60}}, {{172, 58}, {-171, 58.5}},
         -1},
        {"a parallel over a polyline whose middle segment bulges toward it",
         {{-30, 50}, {30, 50}}, {{-40, 40}, {-12, 48.6}, {12, 48.8}, {40, 42}}, -1},
        {"the vertex beyond the arc's end: nearest from the arc's end", {{0, 46}, {20, 46}}, {{-30, 45}, {-2, 45.2}},
         -1},
        {"a geodesic crossing the parallel on the spheroid only: nearest from an end",
         {{-20, 46}, {20, 46}}, {{-10, 45}, {10, 45.9}}, -1},
        {"geodesics crossing on the spheroid only: nearest from an end (104,534.820 m)",
         {{-60, 60}, {60, 60.5}}, {{0, 62}, {0, 75}}, -1},
        {"parallels with overlapping longitudes", {{-10, 30}, {10, 30}}, {{5, 31}, {25, 31}}, -1},
        {"crossing on the map across the whole map width", {{179, 0.5}, {-179, -0.5}}, {{0, -1}, {0, 1}}, 0},
    };
    for (const auto& c : cases) {
        const Path l1 = snapped(c.l1), l2 = snapped(c.l2);
        const double want = c.want < 0 ? line_reference(l1, l2) : c.want;
        check(SG_ENTITY_LINE, l1, SG_ENTITY_LINE, l2, want, c.what);
    }
    // An area's edge along a parallel, the line's geodesic bulging toward it from below.
    const Path box = snapped({{-20, 46}, {20, 46}, {20, 50}, {-20, 50}, {-20, 46}});
    const Path line = snapped({{-10, 45}, {10, 45.2}});
    check(SG_ENTITY_AREA, box, SG_ENTITY_LINE, line, line_reference(box, line), "an area's edge along a parallel");
}

// A seeded source of numbers in [0, 1) and the paths the seeded tests draw: one to three
// segments of 0.3 to 1 times size degrees east or west, a third of them along a parallel.
class SeededLines : public GeodesicLineDistance {
protected:
    double rnd()
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 8) / double(1 << 24);
    }
    static double wrap(double lon) { return GeographicLib::Math::AngNormalize(lon); }
    Path path(double x, double y, double size)
    {
        Path p{{wrap(x), std::clamp(y, -80.0, 80.0)}};
        for (int n = 1 + static_cast<int>(rnd() * 3); n > 0; --n) {
            x += (rnd() < 0.5 ? -1 : 1) * size * (0.3 + 0.7 * rnd());
            const double lat = rnd() < 0.33 ? p.back()[1] : std::clamp(p.back()[1] + size * (rnd() - 0.5), -80.0, 80.0);
            p.push_back({wrap(x), lat});
        }
        return p;
    }
    unsigned seed_ = 97;
};

// Lines of 0.5 to 40 degrees near each other, anywhere up to 80 degrees of latitude and across
// the antimeridian; some cross on the map, some only on the spheroid.
TEST_F(SeededLines, NearEachOther)
{
    for (int k = 0; k < 30; ++k) {
        const double size = std::pow(10.0, std::log10(0.5) + rnd() * std::log10(80.0));
        const double x = -180 + 360 * rnd(), y = -75 + 150 * rnd();
        check_lines(path(x, y, size), path(x + size * (rnd() - 0.5), y + size * (rnd() - 0.5), size),
                    "lines " + std::to_string(k));
    }
}

// A parallel arc and a geodesic whose ends lie below it (above it in the south), bulging toward
// it: the nearest points lie inside both segments, unless the geodesic reaches across the
// parallel or its vertex lies beyond the arc's longitudes.
TEST_F(SeededLines, GeodesicsBulgingTowardAParallel)
{
    seed_ = 9797;
    for (int k = 0; k < 60; ++k) {
        const double lat = 5 + 70 * rnd(), side = rnd() < 0.5 ? -1 : 1, width = 2 + 38 * rnd();
        const double x = -180 + 360 * rnd();
        const Path arc{{wrap(x - width), side * lat}, {wrap(x + width), side * lat}};
        const double gx = x + width * (rnd() - 0.5);
        const double ga = gx - width * (0.3 + 0.9 * rnd()), gb = gx + width * (0.3 + 0.9 * rnd());
        // About how far the geodesic bulges poleward of its ends, in degrees; the ends lie 0.4
        // to 2 times that below the parallel.
        const double half = (gb - ga) / 2 * M_PI / 180;
        const double bulge = half * half * std::tan(lat * M_PI / 180) / 2 * 180 / M_PI;
        const double below = bulge * (0.4 + 1.6 * rnd()) + 0.01;
        const Path geodesic{{wrap(ga), side * (lat - below * (0.5 + rnd()))},
                            {wrap(gb), side * (lat - below * (0.5 + rnd()))}};
        check_lines(arc, geodesic, "arc and geodesic " + std::to_string(k));
    }
}

// Points beside the same kinds of lines, at their distance from the nearest point of a segment.
TEST_F(SeededLines, PointsBesideLines)
{
    seed_ = 979797;
    for (int k = 0; k < 20; ++k) {
        const double size = 2 + 30 * rnd(), x = -180 + 360 * rnd(), y = -70 + 140 * rnd();
        const Path l = snapped(path(x, y, size));
        const Pt p{on_grid(wrap(x + size * (rnd() - 0.5))), on_grid(y + size * (rnd() - 0.5))};
        check(SG_ENTITY_POINT, {p}, SG_ENTITY_LINE, l, point_reference(p, l), "point " + std::to_string(k));
    }
}

}  // namespace
