// Label points: the choice among an area's candidates, the simpler points of point and line
// shapes, the statuses, and on random polygons a label point that GEOS finds inside.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_label.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_units.h"

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::Ring;
using k1test::square;

SgSimplePoint plane(const SgShape* s, P p)
{
    SgSimplePoint out{};
    SgsSimplePointsToPlane(s->coordref, 1, 0, &p, nullptr, nullptr, &out, nullptr, nullptr);
    return out;
}

TEST(LabelPoint, AreaCandidates)
{
    struct Case {
        const char* name;
        std::vector<Ring> parts;
        P expected;
    };
    const std::vector<Case> cases = {
        // The centre of gravity (3, 3) lies outside; of the candidates (2,1), (5,1) and (7,1), all
        // 1 from the boundary, the one nearest the centre of gravity wins.
        {"L-shape", {{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}, {0, 0}}}, {2, 1}},
        {"square: its centre", {square(0, 0, 10, 10)}, {5, 5}},
        // The centre of gravity falls in the hole. Candidates (7,15), (15,5) and (22,15) lie 3, 5
        // and 2 from the boundary; weighted by nearness to the centre (1.33, 1 and 1.67) the
        // deepest, (15,5), still scores highest.
        {"square with a central hole",
         {{{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}}},
         {15, 5}},
    };
    for (const Case& c : cases) {
        auto s = make_shape(SG_ENTITY_AREA, c.parts);
        P got{};
        ASSERT_EQ(SgsCalcAreaLabelPoint(s.get(), &got), 0) << c.name;
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
    }
}

TEST(LabelPoint, ShapesOfEveryKind)
{
    auto area = make_shape(SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}, {0, 0}}});
    ASSERT_EQ(SgCoordRefSetXY(area->coordref, 100, 200, 10), 0);
    SgSimplePoint out{};
    ASSERT_EQ(SgShapeGenerateLabelPoint(area.get(), &out), 0);
    EXPECT_DOUBLE_EQ(out.x, 100.2);
    EXPECT_DOUBLE_EQ(out.y, 200.1);

    auto multipoint = make_shape(SG_ENTITY_POINT, {{{1, 1}, {10, 4}, {6, 20}}});
    multipoint->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    ASSERT_EQ(SgShapeGenerateLabelPoint(multipoint.get(), &out), 0);
    EXPECT_DOUBLE_EQ(out.x, plane(multipoint.get(), {5, 10}).x);
    EXPECT_DOUBLE_EQ(out.y, plane(multipoint.get(), {5, 10}).y);

    // The midpoint of the longest segment, halves truncated.
    auto line = make_shape(SG_ENTITY_LINE, {{{0, 0}, {3, 0}, {3, 9}, {4, 9}}});
    ASSERT_EQ(SgShapeGenerateLabelPoint(line.get(), &out), 0);
    EXPECT_DOUBLE_EQ(out.x, plane(line.get(), {3, 4}).x);
    EXPECT_DOUBLE_EQ(out.y, plane(line.get(), {3, 4}).y);

    // All points of the line in one place (differing only in height): that place.
    const std::vector<int64_t> z = {1, 5};
    auto upright = make_shape(SG_ENTITY_LINE, {{{7, 8}, {7, 8}}}, &z);
    ASSERT_EQ(SgShapeGenerateLabelPoint(upright.get(), &out), 0);
    EXPECT_DOUBLE_EQ(out.x, plane(upright.get(), {7, 8}).x);
    EXPECT_DOUBLE_EQ(out.y, plane(upright.get(), {7, 8}).y);
}

TEST(LabelPoint, CircleTakesItsCentre)
{
    SgShape* raw = nullptr;
    ASSERT_EQ(SgShapeCreate(nullptr, &raw), 0);
    k1test::ShapePtr circle(raw);
    ASSERT_EQ(SgShapeGenerateCircle(33, circle.get(), 500, 600, 10), 0);
    SgSimplePoint out{};
    ASSERT_EQ(SgShapeGenerateLabelPoint(circle.get(), &out), 0);
    EXPECT_NEAR(out.x, 500, 1e-6);
    EXPECT_NEAR(out.y, 600, 1e-6);
}

TEST(LabelPoint, Statuses)
{
    SgSimplePoint out{};
    auto tiny = make_shape(SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {0, 0}}});
    tiny->flags |= SG_FLAG_EXTENT_VALID;
    EXPECT_EQ(SgShapeGenerateLabelPoint(tiny.get(), &out), SG_INVALID_SHAPE);
    EXPECT_EQ(SgShapeGenerateLabelPoint(nullptr, &out), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeGenerateLabelPoint(tiny.get(), nullptr), SG_INVALID_POINTER);
    // A clockwise ring has no centre of gravity.
    auto cw = make_shape(SG_ENTITY_AREA, {k1test::reversed(square(0, 0, 10, 10))});
    P p{};
    EXPECT_EQ(SgsCalcAreaLabelPoint(cw.get(), &p), SG_NO_RESULT);
}

// Random star polygons, some holed: the label point lies in the polygon, and almost always
// strictly inside it.
TEST(LabelPoint, InsideRandomPolygons)
{
    k1test::Geos geos;
    std::mt19937 rng(5);
    int checked = 0, interior = 0;
    for (int t = 0; t < 300; ++t) {
        const auto rings = k1test::random_star_polygon(rng, 5 + t % 40, 50 + t, t % 2 == 0);
        const auto g = geos.read(k1test::polygon_wkt(rings));
        if (GEOSisValid_r(geos.h(), g.g) != 1) continue;
        Ring run;
        for (const Ring& r : rings) run.insert(run.end(), r.begin(), r.end());
        auto s = make_shape(SG_ENTITY_AREA, {run});
        P p{};
        ASSERT_EQ(SgsCalcAreaLabelPoint(s.get(), &p), 0) << t;
        const auto gp = geos.read("POINT (" + std::to_string(p.x) + " " + std::to_string(p.y) + ")");
        EXPECT_EQ(GEOSIntersects_r(geos.h(), g.g, gp.g), 1) << k1test::polygon_wkt(rings);
        interior += GEOSContains_r(geos.h(), g.g, gp.g) == 1;
        ++checked;
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(interior, checked * 95 / 100);
}

}  // namespace
