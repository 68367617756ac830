/* Inputs past the sizes the engines' work lists start with: tens of thousands of crossings,
 * hundreds of cuts on one segment and a node where over a hundred edges meet. Run under the
 * sanitizers these show that nothing is written past a list. */
#include <geos_c.h>

#include <cmath>
#include <sstream>
#include <string>

#include "overlay_fixtures.h"
#include "shape/kernel/geos_polygons.h"

namespace {

using namespace ovtest;

/* A comb: base from (10, 20) to the right, n teeth 8 wide rising from y 20 to 40; its slanted
 * edges cross the lines y 25 and y 35 at grid points. */
ShapePtr comb(int n)
{
    Ring r = {{10, 20}};
    for (int k = 0; k < n; ++k) {
        r.push_back({10 + 8 * k + 4, 40});
        r.push_back({10 + 8 * k + 8, 20});
    }
    r.push_back({10 + 8 * n, 10});
    r.push_back({10, 10});
    r.push_back({10, 20});
    std::reverse(r.begin(), r.end()); /* counterclockwise */
    return from_points(SG_ENTITY_AREA, {r});
}

TEST(Capacity, AreaOverlayWithOverFiftyThousandCrossings)
{
    const int n = 13000; /* 4 crossings a tooth */
    ShapePtr a = comb(n);
    ShapePtr strip = from_points(SG_ENTITY_AREA, {{{5, 25}, {8 * n + 20, 25}, {8 * n + 20, 35}, {5, 35}, {5, 25}}});
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), strip.get(), &r, 0.5, 1e12), SG_SUCCESS);
    ASSERT_NE(r->common, nullptr);
    EXPECT_DOUBLE_EQ(r->common->area, 40.0 * n) << "each tooth keeps 40 square units in the strip";
    EXPECT_EQ(parts_of(r->common).size(), static_cast<size_t>(n));
    ShapePtr u = empty_shape();
    ASSERT_EQ(SgsUnionAreas(a.get(), strip.get(), u.get()), SG_SUCCESS);
    const double strip_area = 10.0 * (8 * n + 15);
    EXPECT_DOUBLE_EQ(u->area, SgsShapeArea(a.get()) + strip_area - 40.0 * n);
}

TEST(Capacity, OverFiftyThousandVerticesOnTheOtherBoundary)
{
    /* The first's bottom side has a vertex at every unit, all on the second's top side: every
     * pair of segments there cuts the long side twice, and the list of cuts grows while marks
     * are being set. */
    const int k = 60000;
    Ring r;
    for (int x = 0; x <= k; ++x) r.push_back({10 + x, 10});
    r.push_back({10 + k, 100});
    r.push_back({10, 100});
    r.push_back({10, 10});
    ShapePtr a = from_points(SG_ENTITY_AREA, {r});
    ShapePtr b = from_points(SG_ENTITY_AREA, {{{5, 1}, {k + 15, 1}, {k + 15, 10}, {5, 10}, {5, 1}}});
    Result o;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &o, 0.5, 1e12), SG_SUCCESS);
    EXPECT_EQ(o->common, nullptr);
    ASSERT_NE(o->first_only, nullptr);
    EXPECT_DOUBLE_EQ(o->first_only->area, 90.0 * k);
    ASSERT_NE(o->second_only, nullptr);
    EXPECT_DOUBLE_EQ(o->second_only->area, 9.0 * (k + 10));
    ShapePtr u = empty_shape();
    ASSERT_EQ(SgsUnionAreas(a.get(), b.get(), u.get()), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(u->area, 90.0 * k + 9.0 * (k + 10));
    EXPECT_EQ(rings_of(u.get()).size(), 1u);
}

TEST(Capacity, LineOverlayWithOverFiftyThousandCrossingsOnOneSegment)
{
    const int n = 25001; /* teeth, two crossings each */
    Ring zig;
    for (int k = 0; k <= n; ++k) {
        zig.push_back({4 * k + 1, 1});
        if (k < n) zig.push_back({4 * k + 3, 21});
    }
    ShapePtr a = from_points(SG_ENTITY_LINE, {zig});
    ShapePtr flat = from_points(SG_ENTITY_LINE, {{{1, 11}, {4 * n + 1, 11}}});
    Result r;
    SgShape* crossings = nullptr;
    ASSERT_EQ(SgsLinearOverlay(a.get(), flat.get(), &r, &crossings), SG_SUCCESS);
    ASSERT_NE(crossings, nullptr);
    EXPECT_EQ(crossings->numpts, 2 * n);
    EXPECT_EQ(crossings->entity, SG_ENTITY_POINT | SG_ENTITY_MULTIPART);
    ASSERT_NE(r->second_only, nullptr);
    EXPECT_EQ(r->second_only->numpts, 2 + 2 * n) << "the straight line with every crossing inserted";
    EXPECT_EQ(r->common, nullptr);
}

TEST(Capacity, LineAlongTheBoundaryCutAtEveryVertex)
{
    /* A rectangle whose bottom side has a vertex at every unit, and a line running along that
     * side and back: every edge cuts each of the line's two segments twice, more cuts than the
     * line and the area have points. */
    const int k = 3000;
    Ring r;
    for (int x = 0; x <= k; ++x) r.push_back({10 + x, 10});
    r.push_back({10 + k, 100});
    r.push_back({10, 100});
    r.push_back({10, 10});
    ShapePtr area = from_points(SG_ENTITY_AREA, {r});
    ShapePtr line = from_points(SG_ENTITY_LINE, {{{5, 10}, {k + 15, 10}, {5, 10}}});
    Result la;
    ASSERT_EQ(SgsLineAreaOverlay(area.get(), line.get(), &la), SG_SUCCESS);
    ASSERT_NE(la->common, nullptr);
    const std::vector<Ring> inside = parts_of(la->common);
    ASSERT_EQ(inside.size(), 2u) << "along the side and back";
    EXPECT_EQ(inside[0].front().x, 10);
    EXPECT_EQ(inside[0].back().x, 10 + k);
    EXPECT_EQ(inside[1].back().x, 10);
    ASSERT_NE(la->first_only, nullptr);
    EXPECT_EQ(parts_of(la->first_only).size(), 3u);
    /* The same line crossing the teeth of a comb: two cuts a tooth. */
    ShapePtr teeth = comb(2000);
    ShapePtr across = from_points(SG_ENTITY_LINE, {{{5, 30}, {8 * 2000 + 20, 30}}});
    Result lc;
    ASSERT_EQ(SgsLineAreaOverlay(teeth.get(), across.get(), &lc), SG_SUCCESS);
    ASSERT_NE(lc->common, nullptr);
    EXPECT_EQ(parts_of(lc->common).size(), 2000u);
}

/* A fan of thin triangles all touching at one centre point, and a square crossing them. */
std::string fan_wkt(int triangles, int64_t cx, int64_t cy, double radius)
{
    std::ostringstream o;
    o << "MULTIPOLYGON (";
    const double step = 2 * M_PI / triangles;
    for (int k = 0; k < triangles; ++k) {
        const double a0 = k * step, a1 = a0 + step * 0.6;
        const auto x = [&](double a) { return static_cast<int64_t>(std::lround(cx + radius * std::cos(a))); };
        const auto y = [&](double a) { return static_cast<int64_t>(std::lround(cy + radius * std::sin(a))); };
        o << (k ? ", " : "") << "((" << cx << " " << cy << ", " << x(a0) << " " << y(a0) << ", " << x(a1) << " " << y(a1)
          << ", " << cx << " " << cy << "))";
    }
    o << ")";
    return o.str();
}

TEST(Capacity, NodeOfOverAHundredAndTwentyEdges)
{
    const std::string fan = fan_wkt(64, 2000, 2000, 1500);
    const std::string square = "POLYGON ((1500 1500, 2500 1500, 2500 2500, 1500 2500, 1500 1500))";
    ShapePtr a = wkt(fan), b = wkt(square);
    ASSERT_TRUE(a && b);
    k1test::Geos geos;
    const GEOSContextHandle_t h = geos.h();
    const k1test::Geos::Geom ga = geos.read(fan), gb = geos.read(square);
    const auto geos_area = [&](GEOSGeometry* g) {
        double area = 0;
        GEOSArea_r(h, g, &area);
        GEOSGeom_destroy_r(h, g);
        return area;
    };
    const double tolerance = 64 * 4; /* a unit along each of the crossed edges */
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
    ASSERT_NE(r->common, nullptr);
    EXPECT_NEAR(r->common->area, geos_area(GEOSIntersectionPrec_r(h, ga.g, gb.g, 1.0)), tolerance);
    ASSERT_NE(r->first_only, nullptr);
    EXPECT_NEAR(r->first_only->area, geos_area(GEOSDifferencePrec_r(h, ga.g, gb.g, 1.0)), tolerance);
    ShapePtr u = empty_shape();
    ASSERT_EQ(SgsUnionAreas(a.get(), b.get(), u.get()), SG_SUCCESS);
    EXPECT_NEAR(u->area, geos_area(GEOSUnionPrec_r(h, ga.g, gb.g, 1.0)), tolerance);
    /* The fan alone against a square that does not reach its centre: the centre node keeps
     * all 128 edges through the union's second ordering. */
    ShapePtr ring = wkt("POLYGON ((2600 1000, 3000 1000, 3000 3000, 2600 3000, 2600 1000))");
    const k1test::Geos::Geom gr = geos.read("POLYGON ((2600 1000, 3000 1000, 3000 3000, 2600 3000, 2600 1000))");
    ShapePtr v = empty_shape();
    ASSERT_EQ(SgsUnionAreas(a.get(), ring.get(), v.get()), SG_SUCCESS);
    EXPECT_NEAR(v->area, geos_area(GEOSUnionPrec_r(h, ga.g, gr.g, 1.0)), tolerance);
    Result s;
    ASSERT_EQ(SgsOverlay(a.get(), ring.get(), &s, 0.5, 1e12), SG_SUCCESS);
    ASSERT_NE(s->first_only, nullptr);
    EXPECT_NEAR(s->first_only->area, geos_area(GEOSDifferencePrec_r(h, ga.g, gr.g, 1.0)), tolerance);
}

} // namespace
