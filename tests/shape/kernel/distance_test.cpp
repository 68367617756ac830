// Planar distance between shapes: the search's answers for point sets, lines and areas (with
// and without the inside of areas counted), its statuses, the conversion to plane units, and
// agreement with GEOS on random polygons, lines and points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_distance.h"
#include "shape/model/sg_coordref.h"

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::Ring;
using k1test::square;

// Measures the shortest distance between two shapes and checks the number against hand-worked
// answers or GEOS. Shapes are built from integer system-unit points, and most tests go through
// proximity(), which also expects status 0. Mode 1 counts the inside of an area as part of it,
// while mode 0 measures to its boundary. The public call is tested on its own for statuses and for
// the conversion to plane units, and another test keeps one context across several calls. The
// result starts at -1, which no distance can be, so an unwritten result shows.
double proximity(SgShape* a, SgShape* b, int mode)
{
    double d = -1;
    EXPECT_EQ(SgsProximity(a, b, &d, mode), 0);
    return d;
}

// A point shape: one point per entry, no separators.
k1test::ShapePtr make_points(const std::vector<P>& pts)
{
    auto s = make_shape(SG_ENTITY_POINT, {pts});
    // All points went in as one part, so the multipart bit has to be set here for more than one
    // point.
    if (pts.size() > 1) s->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    return s;
}

TEST(Distance, BasicAnswers)
{
    auto segment = make_shape(SG_ENTITY_SIMPLE_LINE, {{{0, 0}, {10, 0}}});
    auto beyond = make_points({{13, 0}});
    auto off_end = make_points({{13, 4}});
    auto above = make_points({{5, 3}});
    EXPECT_DOUBLE_EQ(proximity(segment.get(), beyond.get(), 0), 3);  // the end point, not the line
    EXPECT_DOUBLE_EQ(proximity(beyond.get(), segment.get(), 0), 3);
    // The perpendicular from (13,4) meets the line beyond its end, so the nearest point is (10,0):
    // 3 across and 4 up give 5.
    EXPECT_DOUBLE_EQ(proximity(segment.get(), off_end.get(), 0), 5);
    EXPECT_DOUBLE_EQ(proximity(segment.get(), above.get(), 0), 3);

    auto p1 = make_points({{0, 0}});
    auto p2 = make_points({{3, 4}, {30, 40}});
    // The nearest point of the set decides: 5 to (3,4), not 50 to (30,40).
    EXPECT_DOUBLE_EQ(proximity(p1.get(), p2.get(), 0), 5);

    auto l1 = make_shape(SG_ENTITY_LINE, {{{0, 0}, {10, 10}}});
    auto l2 = make_shape(SG_ENTITY_LINE, {{{0, 10}, {10, 0}}});
    // The diagonals cross at (5,5), where neither has a vertex, so comparing vertices with
    // segments alone would not give 0.
    EXPECT_DOUBLE_EQ(proximity(l1.get(), l2.get(), 0), 0);
}

TEST(Distance, InsideOfAreasCountsOnlyWhenAsked)
{
    auto big = make_shape(SG_ENTITY_AREA, {square(0, 0, 100, 100)});
    auto point = make_points({{30, 20}});
    auto small = make_shape(SG_ENTITY_AREA, {square(40, 40, 60, 70)});
    auto line = make_shape(SG_ENTITY_LINE, {{{10, 50}, {20, 95}}});
    EXPECT_DOUBLE_EQ(proximity(big.get(), point.get(), 1), 0);
    // The bottom side is nearest to (30,20), which lies 20 above it.
    EXPECT_DOUBLE_EQ(proximity(big.get(), point.get(), 0), 20);
    EXPECT_DOUBLE_EQ(proximity(big.get(), small.get(), 1), 0);
    EXPECT_DOUBLE_EQ(proximity(small.get(), big.get(), 1), 0);
    // The top of the small square is at 70, 30 below the big one's top; the other gaps are 40.
    EXPECT_DOUBLE_EQ(proximity(big.get(), small.get(), 0), 30);
    EXPECT_DOUBLE_EQ(proximity(line.get(), big.get(), 1), 0);
    // The end (20,95) is 5 below the top side, nearer than (10,50) is to the left side.
    EXPECT_DOUBLE_EQ(proximity(line.get(), big.get(), 0), 5);
}

TEST(Distance, Statuses)
{
    auto a = make_shape(SG_ENTITY_LINE, {{{0, 0}, {10, 0}}});
    auto b = make_points({{13, 0}});
    double d = -1;
    EXPECT_EQ(SgShapeCalculateDistance(a.get(), b.get(), nullptr, 0), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeCalculateDistance(nullptr, b.get(), &d, 0), SG_INVALID_SHAPE_OBJECT);
    ASSERT_EQ(SgCoordRefSetSrId(b->coordref, 4326), 0);
    ASSERT_EQ(SgCoordRefSetSrId(a->coordref, 3857), 0);
    EXPECT_EQ(SgShapeCalculateDistance(a.get(), b.get(), &d, 0), SG_COORDREFS_INCOMPATIBLE);

    auto nil = make_points({});
    nil->entity = SG_ENTITY_NIL;
    ASSERT_EQ(SgCoordRefSetSrId(a->coordref, 4326), 0);
    // Reset so that the 0 expected below proves the call wrote a result for the nil shape.
    d = -1;
    EXPECT_EQ(SgShapeCalculateDistance(a.get(), nil.get(), &d, 0), 0);
    EXPECT_EQ(d, 0);

    // A null shape gives a different status here than in the public call above.
    EXPECT_EQ(SgsProximity(nullptr, b.get(), &d, 0), SG_INVALID_POINTER);
    // A geodesic distance needs a geographic system on shape 1.
    EXPECT_EQ(SgsProximityLU(a.get(), b.get(), &d, 0), SG_INVALID_COORDREF_OBJECT);
}

TEST(Distance, PlaneUnits)
{
    auto a = make_shape(SG_ENTITY_LINE, {{{1000, 1000}, {1100, 1000}}});
    auto b = make_points({{1130, 1040}});
    // Both shapes need the same origin and scale. The system distance from (1100,1000) to
    // (1130,1040) is 50, and the scale of 10 makes it 5.
    for (SgShape* s : {a.get(), b.get()}) ASSERT_EQ(SgCoordRefSetXY(s->coordref, 500, 700, 10), 0);
    double d = 0;
    ASSERT_EQ(SgShapeCalculateDistance(a.get(), b.get(), &d, 0), 0);
    EXPECT_DOUBLE_EQ(d, 5);
}

TEST(Distance, ReusedContextStagesOnce)
{
    auto area = make_shape(SG_ENTITY_AREA, {square(0, 0, 100, 100)});
    // The context must start zeroed. The first call stages the area in it, and later calls with
    // the same first shape reuse that.
    SgProximityContext ctx{};
    double d = 0;
    for (const P& p : {P{50, 50}, P{10, 90}, P{99, 1}}) {
        auto pt = make_points({p});
        ASSERT_EQ(SgsProximityMem(area.get(), pt.get(), &d, 0, &ctx), 0);
        // Mode 0 measures to the nearest side even from inside: 50, 10 and 1 for the three points.
        EXPECT_DOUBLE_EQ(d, std::min({p.x, p.y, 100 - p.x, 100 - p.y}));
        EXPECT_EQ(ctx.distance, d);
    }
    const void* block = ctx.staged1.block;
    auto pt = make_points({{1, 1}});
    ASSERT_EQ(SgsProximityMem(area.get(), pt.get(), &d, 0, &ctx), 0);
    EXPECT_EQ(ctx.staged1.block, block);
    // The staged block outlives the calls, so the caller frees it.
    SgsFree(ctx.staged1.block);
}

std::string line_wkt(const Ring& r)
{
    std::string s = "LINESTRING (";
    for (size_t i = 0; i < r.size(); ++i) s += (i ? ", " : "") + std::to_string(r[i].x) + " " + std::to_string(r[i].y);
    return s + ")";
}

Ring shifted(Ring r, int64_t dx, int64_t dy)
{
    for (P& p : r) p.x += dx, p.y += dy;
    return r;
}

// Random star polygons (some holed) at random offsets against each other, against random lines
// and against points: GEOS's distance (inside counted) matches mode 1, and the distance between
// GEOS boundaries matches mode 0. A distance to a segment's inside is taken to the foot of the
// perpendicular rounded to the grid, so the two agree within half a grid diagonal, and exactly
// when GEOS's nearest points are both vertices.
TEST(Distance, AgreesWithGeosOnRandomShapes)
{
    k1test::Geos geos;
    std::mt19937 rng(99);
    std::uniform_int_distribution<int64_t> off(0, 300);
    // Rounding moves a point by at most 0.5 on each axis, hence the root of 0.5; the small extra
    // absorbs floating-point error.
    const double tol = std::sqrt(0.5) + 1e-9;
    int exact = 0;
    for (int t = 0; t < 300; ++t) {
        const auto r1 = k1test::random_star_polygon(rng, 5 + t % 30, 100, t % 4 == 0);
        auto r2 = k1test::random_star_polygon(rng, 5 + t % 20, 80, false);
        const int64_t dx = off(rng), dy = off(rng) / 3;
        for (auto& ring : r2) ring = shifted(ring, dx, dy);
        const auto g1 = geos.read(k1test::polygon_wkt(r1));
        const bool as_line = t % 3 == 1;
        const auto g2 = geos.read(as_line ? line_wkt(r2[0]) : k1test::polygon_wkt(r2));
        // Polygons or lines GEOS finds invalid are skipped, so fewer than 300 rounds may be
        // compared.
        if (GEOSisValid_r(geos.h(), g1.g) != 1 || GEOSisValid_r(geos.h(), g2.g) != 1) continue;
        Ring run1;
        // Holes follow the outer ring in the same part, with no separator between rings.
        for (const Ring& r : r1) run1.insert(run1.end(), r.begin(), r.end());
        auto s1 = make_shape(SG_ENTITY_AREA, {run1});
        auto s2 = make_shape(as_line ? SG_ENTITY_LINE : SG_ENTITY_AREA, {r2[0]});

        double filled = 0, bounds = 0;
        ASSERT_EQ(GEOSDistance_r(geos.h(), g1.g, g2.g, &filled), 1);
        k1test::Geos::Geom b1{geos.h(), GEOSBoundary_r(geos.h(), g1.g)};
        // GEOS defines the boundary of an open line as its two end points, so the line itself is
        // used for the mode 0 comparison.
        k1test::Geos::Geom b2{geos.h(), as_line ? GEOSGeom_clone_r(geos.h(), g2.g) : GEOSBoundary_r(geos.h(), g2.g)};
        ASSERT_EQ(GEOSDistance_r(geos.h(), b1.g, b2.g, &bounds), 1);

        const double ours1 = proximity(s1.get(), s2.get(), 1);
        // The arguments are swapped here, so the order of the shapes is exercised too.
        const double ours0 = proximity(s2.get(), s1.get(), 0);
        EXPECT_NEAR(ours1, filled, tol) << t;
        EXPECT_NEAR(ours0, bounds, tol) << t;
        // Touching or overlapping shapes must give exactly 0; the tolerance alone would let a
        // small gap pass.
        if (filled == 0) {
            EXPECT_EQ(ours1, 0) << t;
        }
        if (bounds == 0) {
            EXPECT_EQ(ours0, 0) << t;
        }
        exact += ours0 == bounds;

        // A point near the polygon.
        const P q{off(rng) / 2, off(rng) / 2};
        auto pt = make_points({q});
        const auto gq = geos.read("POINT (" + std::to_string(q.x) + " " + std::to_string(q.y) + ")");
        double pd = 0, pb = 0;
        ASSERT_EQ(GEOSDistance_r(geos.h(), g1.g, gq.g, &pd), 1);
        ASSERT_EQ(GEOSDistance_r(geos.h(), b1.g, gq.g, &pb), 1);
        EXPECT_NEAR(proximity(s1.get(), pt.get(), 1), pd, tol) << t;
        EXPECT_NEAR(proximity(pt.get(), s1.get(), 0), pb, tol) << t;
    }
    // Requires some exact matches, which the tolerance checks above would not demand.
    EXPECT_GT(exact, 20);
}

}  // namespace
