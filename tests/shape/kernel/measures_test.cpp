/* Lengths, areas, centroids and longest segments of shapes in system units; areas and lengths
 * of random simple grid polygons compared with GEOS. */
#include <gtest/gtest.h>

#include <math.h>

#include "geos_polygons.h"
#include "measure_fixtures.h"
#include "shape/kernel/sg_measures.h"
#include "shape/model/sg_parametric.h"

namespace {

using namespace k1test;

// The hole is appended behind the shell's closing point, so both rings lie in one part with no
// separator between them. Callers give the hole clockwise, opposite to the shell, which is what
// makes its area count as negative: 100 - 4 = 96.
Ring square_with_hole(Ring hole)
{
    Ring r = square(0, 0, 10, 10);
    r.insert(r.end(), hole.begin(), hole.end());
    return r;
}

TEST(Measures, LengthsAndAreas)
{
    // The sides are whole numbers or 3-4-5 triangles, so exact comparison works. The gap between
    // two parts adds nothing: the two-part line is 5 + 4 = 9. A hole adds its own outline to the
    // length: 40 + 8 = 48.
    const struct {
        const char* name;
        int entity;
        std::vector<Ring> parts;
        double length, area;
    } cases[] = {
        /* Lines have no area to check (NaN): the model reports 0 for them. */
        {"simple line", SG_ENTITY_SIMPLE_LINE, {{{0, 0}, {3, 4}, {3, 10}}}, 11.0, NAN},
        {"two-part line", SG_ENTITY_LINE, {{{0, 0}, {3, 4}}, {{5, 5}, {5, 9}}}, 9.0, NAN},
        {"square", SG_ENTITY_AREA, {square(0, 0, 10, 10)}, 40.0, 100.0},
        {"square with hole", SG_ENTITY_AREA, {square_with_hole({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}})}, 48.0, 96.0},
        {"hole off centre", SG_ENTITY_AREA, {square_with_hole({{4, 2}, {4, 4}, {6, 4}, {6, 2}, {4, 2}})}, 48.0, 96.0},
        {"two squares", SG_ENTITY_AREA, {square(0, 0, 10, 10), square(20, 0, 23, 3)}, 52.0, 109.0},
        /* A part whose ring does not close: its area is skipped, the length is 0. */
        {"open ring", SG_ENTITY_AREA, {square(0, 0, 10, 10), {{20, 0}, {23, 0}, {23, 3}}}, 0.0, 100.0},
        {"point", SG_ENTITY_POINT, {{{3, 3}}}, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr s = make_shape(c.entity, c.parts);
        EXPECT_EQ(SgsShapeLength(s.get()), c.length);
        // NaN compares unequal to everything, itself included, so passing it on to EXPECT_EQ would
        // fail the line cases.
        if (!isnan(c.area)) {
            EXPECT_EQ(SgsShapeArea(s.get()), c.area);
        }
    }
}

TEST(Measures, LengthFindsRingsAsStagingDoes)
{
    /* A ring that passes through its start again: one ring up to the last repetition, or,
     * with inclusions taken as rings, a ring up to the next one and then a ring that does not
     * close, which makes the length 0. */
    ShapePtr s = make_shape(SG_ENTITY_AREA, {{{5, 5}, {9, 5}, {9, 9}, {5, 5}, {1, 1}, {5, 5}}});
    // By default both loops through (5, 5) count: 4 + 4 + sqrt(32) for the first, then out to (1,
    // 1) and back for twice sqrt(32).
    EXPECT_DOUBLE_EQ(SgsShapeLength(s.get()), 4.0 + 4.0 + sqrt(32.0) + 2 * sqrt(32.0));
    // With the flag the first ring ends at the fourth point, and what is left, (1, 1) to (5, 5),
    // starts a ring of its own that stays open.
    s->flags |= SG_FLAG_INCLUSIONS_ARE_RINGS;
    EXPECT_EQ(SgsShapeLength(s.get()), 0.0);
}

TEST(Measures, LargePartOfManyRings)
{
    /* Above the sorted-index threshold: 400 holes in one part, found through the index. */
    Ring ring = square(1, 1, 1001, 1001);
    for (int64_t i = 0; i < 20; ++i)
        for (int64_t j = 0; j < 20; ++j) {
            // Reversing turns the hole clockwise so that its 100 units are subtracted. With a
            // pitch of 40 and a side of 10 the holes never touch, and the last one ends at 780,
            // well inside the shell.
            const Ring hole = reversed(square(10 + 40 * i, 10 + 40 * j, 20 + 40 * i, 20 + 40 * j));
            ring.insert(ring.end(), hole.begin(), hole.end());
        }
    ShapePtr s = make_shape(SG_ENTITY_AREA, {ring});
    EXPECT_EQ(SgsShapeArea(s.get()), 1000.0 * 1000.0 - 400 * 100.0);
    EXPECT_EQ(SgsShapeLength(s.get()), 4000.0 + 400 * 40.0);
    s->points[s->numpts - 1] = {11, 10}; /* the last hole no longer closes */
    // One open ring voids the length of the whole shape, while the area loses just that ring's
    // share, so 399 holes are still subtracted.
    EXPECT_EQ(SgsShapeLength(s.get()), 0.0);
    EXPECT_EQ(SgsShapeArea(s.get()), 1000.0 * 1000.0 - 399 * 100.0);
}

TEST(Measures, ThreeDimensionalLengths)
{
    // The step 3, 4, 12 has length 13. The third point repeats the second in x, y and z and adds
    // nothing.
    const std::vector<int64_t> z = {0, 12, 12};
    ShapePtr line = make_shape(SG_ENTITY_LINE, {{{0, 0}, {3, 4}, {3, 4}}}, &z);
    EXPECT_EQ(SgsShapeLength3D(line.get()), 13.0);
    EXPECT_EQ(SgsPathLength3D(line->points, line->points + 2, line->zvalues), 13.0);
    ShapePtr flat = make_shape(SG_ENTITY_LINE, {{{0, 0}, {3, 4}}});
    // Without z values the answer is 0, not the plane length of 5.
    EXPECT_EQ(SgsShapeLength3D(flat.get()), 0.0);
    const std::vector<int64_t> zr = {0, 0, 5, 5, 0};
    ShapePtr ring = make_shape(SG_ENTITY_AREA, {square(0, 0, 10, 10)}, &zr);
    // The two sides that climb or fall by 5 measure sqrt(10 * 10 + 5 * 5) = sqrt(125); the other
    // two are level.
    EXPECT_DOUBLE_EQ(SgsShapeLength3D(ring.get()), 10 + 2 * sqrt(125.0) + 10);
    const std::vector<int64_t> zo = {0, 0, 5, 5};
    ShapePtr open = make_shape(SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, &zo);
    EXPECT_EQ(SgsShapeLength3D(open.get()), 0.0);
}

TEST(Measures, ParametricShapesUseTheirFormulas)
{
    ShapePtr s = make_shape(SG_ENTITY_AREA, {square(0, 0, 10, 10)});
    auto* circle = static_cast<PARAMETRIC_SHAPE*>(SgsMalloc(sizeof(PARAMETRIC_SHAPE)));
    circle->shape_type = SG_PARAMETRIC_CIRCLE;
    circle->center = {100, 100, 0, -1};
    circle->u.circle.radius = 10;
    circle->u.circle.num_points = 33;
    s->parametric = circle;
    s->flags |= SG_FLAG_PARAMETRIC;
    // The stored points still describe the 10 by 10 square, which would give 100 and 40. Getting
    // 314.16 and 62.83 shows that the formulas win over the points.
    EXPECT_DOUBLE_EQ(SgsShapeArea(s.get()), M_PI * 100.0);
    EXPECT_DOUBLE_EQ(SgsShapeLength(s.get()), 2 * M_PI * 10.0);
}

TEST(Centroids, PointBetweenTheTwoLowestCrossings)
{
    // The vertical line runs through the middle of the first part, here x = 5. With the hole on
    // that line the lowest crossings are y 0 and y 2, giving y 1; otherwise they are 0 and 10,
    // giving 5.
    const struct {
        const char* name;
        std::vector<Ring> parts;
        SgStatus status;
        P point;
    } cases[] = {
        {"hole away from the line", {square_with_hole({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}})}, 0, {5, 5}},
        {"hole on the line", {square_with_hole({{4, 2}, {4, 4}, {6, 4}, {6, 2}, {4, 2}})}, 0, {5, 1}},
        {"first part of two", {square(0, 0, 4, 4), square(10, 10, 30, 30)}, 0, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr s = make_shape(SG_ENTITY_AREA, c.parts);
        P out = {};
        ASSERT_EQ(SgsCalcPCentroid(s.get(), &out), c.status);
        EXPECT_EQ(out.x, c.point.x);
        EXPECT_EQ(out.y, c.point.y);
    }
    ShapePtr line = make_shape(SG_ENTITY_LINE, {{{0, 0}, {5, 5}}});
    P out;
    EXPECT_EQ(SgsCalcPCentroid(line.get(), &out), SG_NO_RESULT);
    /* The vertical line at the left edge crosses only the bottom edge. */
    ShapePtr tri = make_shape(SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {0, 10}, {0, 0}}});
    EXPECT_EQ(S_CalcPCentroid(1.0, tri.get(), &out), SG_INVALID_SHAPE);
    EXPECT_EQ(S_CalcPCentroid(0.25, tri.get(), &out), SG_SUCCESS);
    // At x = 2 the sloping side x + y = 10 stands at y 8.
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, 4); /* midway between y 0 and y 8 */
}

TEST(Centroids, OuterCentreOfGravity)
{
    // The triangle's centre is the mean of its corners: (100 + 130 + 100) / 3 = 110 on both axes.
    // Orientation matters, since the same square taken clockwise has no result.
    const struct {
        const char* name;
        std::vector<Ring> parts;
        SgStatus status;
        P point;
    } cases[] = {
        {"square", {square(0, 0, 10, 10)}, 0, {5, 5}},
        {"offset triangle", {{{100, 100}, {130, 100}, {100, 130}, {100, 100}}}, 0, {110, 110}},
        {"first ring only", {square(0, 0, 10, 10), square(20, 20, 40, 40)}, 0, {5, 5}},
        {"clockwise", {reversed(square(0, 0, 10, 10))}, SG_NO_RESULT, {}},
        {"no closing point", {{{0, 0}, {10, 0}, {10, 10}}}, SG_INVALID_SHAPE, {}},
        {"two points", {{{3, 3}, {3, 3}}}, SG_NO_RESULT, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr s = make_shape(SG_ENTITY_AREA, c.parts);
        P out = {};
        ASSERT_EQ(SgsCalcOuterCenterOfGravity(s.get(), &out), c.status);
        // After a failure the status alone is checked; the point carries no meaning then.
        if (c.status != SG_SUCCESS) continue;
        EXPECT_EQ(out.x, c.point.x);
        EXPECT_EQ(out.y, c.point.y);
    }
}

TEST(Centroids, LongestSegment)
{
    ShapePtr line = make_shape(SG_ENTITY_LINE, {{{0, 0}, {5, 0}, {5, 1}, {10, 1}, {10, 4}}});
    EXPECT_EQ(SgsLongestSegment(line.get()), line->points); /* first of two equal */
    ShapePtr parts = make_shape(SG_ENTITY_LINE, {{{0, 0}, {5, 0}}, {{0, 3}, {9, 3}}});
    // Parts are stored with one separator point between them, so the second part starts at index
    // 3, not 2.
    EXPECT_EQ(SgsLongestSegment(parts.get()), parts->points + 3);
    ShapePtr area = make_shape(SG_ENTITY_AREA, {square_with_hole({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}})});
    EXPECT_EQ(SgsLongestSegment(area.get()), area->points);
    ShapePtr dot = make_shape(SG_ENTITY_LINE, {{{5, 5}, {5, 5}}});
    // A segment of length zero does not count as a longest one.
    EXPECT_EQ(SgsLongestSegment(dot.get()), nullptr);
    ShapePtr point = make_shape(SG_ENTITY_POINT, {{{5, 5}}});
    EXPECT_EQ(SgsLongestSegment(point.get()), nullptr);
}

TEST(MeasuresAgainstGeos, RandomSimpleGridPolygons)
{
    Geos geos;
    std::mt19937 rng(2024);
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        const PolygonRings rings = random_star_polygon(rng, 5 + round % 40, 1000, round % 3 == 0);
        const std::string wkt = polygon_wkt(rings);
        Geos::Geom g = geos.read(wkt);
        ASSERT_NE(g.g, nullptr) << wkt;
        // Random rings may come out invalid, and their area and length would mean nothing to
        // compare.
        if (GEOSisValid_r(geos.h(), g.g) != 1) continue;
        Ring all;
        // Shell and holes go into a single part as one run of points, the layout square_with_hole
        // also uses.
        for (const auto& r : rings) all.insert(all.end(), r.begin(), r.end());
        ShapePtr s = make_shape(SG_ENTITY_AREA, {all});
        double area = 0, length = 0;
        ASSERT_EQ(GEOSArea_r(geos.h(), g.g, &area), 1);
        ASSERT_EQ(GEOSLength_r(geos.h(), g.g, &length), 1);
        // Area is compared exactly, but length is a sum of square roots whose rounding depends on
        // the order of addition, hence the tolerance there.
        EXPECT_EQ(SgsShapeArea(s.get()), area) << wkt;
        EXPECT_DOUBLE_EQ(SgsShapeLength(s.get()), length) << wkt;
        ++compared;
    }
    // Guards against a generator that yields mostly invalid polygons, which would leave the test
    // passing on next to nothing.
    EXPECT_GT(compared, 250);
}

} // namespace
