/* The editing engine in system units and the public editing operations in plane units: the
 * located path, the points that result, the verification that follows every edit and the
 * shape put back byte for byte when an edit fails. */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "shape/kernel/edit_fixtures.h"
#include "shape/kernel/sg_edit.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"

namespace {

using edtest::ip;
using edtest::make;
using edtest::Part;
using edtest::square;
using edtest::text;

// Edits lines and areas point by point and checks the complete result. The SgsShape calls of the
// engine take integer system units; the SgShape calls take plane units, which the fixture's
// coordinate reference maps to system units as (plane + 100) * 10. A test builds a verified shape,
// makes one or more edits, and compares the point text, often with the area or length that
// verification recomputes. For refused edits, several tests compare a byte image taken before and
// after, which covers the record as well as its point, z and m arrays.
const Part kSquare = square(0, 0, 10, 10);

TEST(EditEngine, SquareEdits)
{
    auto s = make(SG_ENTITY_AREA, {kSquare});
    ASSERT_TRUE(s);
    const SgIntPoint corner = ip(0, 0);
    // The ring started at the deleted point: it now starts and closes at its second point.
    ASSERT_EQ(SgsShapeDeletePoint(s.get(), &corner), 0);
    EXPECT_EQ(text(s.get()), "(10,0)(10,10)(0,10)(10,0)");
    // The three corners left, (10,0), (10,10) and (0,10), form half of the square.
    EXPECT_DOUBLE_EQ(s->area, 50);

    s = make(SG_ENTITY_AREA, {kSquare});
    const SgIntPoint from = ip(10, 10), to = ip(12, 12);
    ASSERT_EQ(SgsShapeMovePoint(s.get(), &from, &to), 0);
    EXPECT_EQ(text(s.get()), "(0,0)(10,0)(12,12)(0,10)(0,0)");
    // The cross products of the new ring add up to 240, and half of that is 120.
    EXPECT_DOUBLE_EQ(s->area, 120);
    // The envelope must follow the moved point, so it is recomputed along with the area.
    EXPECT_EQ(s->envelope.maxx, 12);

    // Moving a ring's start point moves its closing point as well.
    const SgIntPoint start_to = ip(1, 1);
    ASSERT_EQ(SgsShapeMovePoint(s.get(), &corner, &start_to), 0);
    EXPECT_EQ(text(s.get()), "(1,1)(10,0)(12,12)(0,10)(1,1)");
}

TEST(EditEngine, HolesAddedAndDeleted)
{
    auto s = make(SG_ENTITY_AREA, {kSquare});
    // Given counter-clockwise, like the outer ring; the engine has to turn it round when storing
    // it.
    const std::vector<SgIntPoint> hole = {ip(2, 2), ip(4, 2), ip(4, 4), ip(2, 4), ip(2, 2)};
    ASSERT_EQ(SgsShapeAddDonut(s.get(), hole.data(), 5), 0);
    EXPECT_DOUBLE_EQ(s->area, 96);
    // Five points of the outer ring and five of the hole, with no separator, because a hole
    // belongs to the same part.
    ASSERT_EQ(s->numpts, 10);
    EXPECT_LT(SgsShellArea(s->points + 5, s->points + 9), 0) << "the hole runs clockwise";

    // A probe point (midpoint of the first segment) in no outer ring: refused, nothing touched.
    const auto before = edtest::image(s.get());
    const std::vector<SgIntPoint> outside = {ip(20, 20), ip(24, 20), ip(24, 24), ip(20, 24), ip(20, 20)};
    EXPECT_EQ(SgsShapeAddDonut(s.get(), outside.data(), 5), SG_NO_RESULT);
    EXPECT_EQ(edtest::image(s.get()), before);
    // A closed ring needs at least four points, counting the repeated start. Three are refused
    // with the same status as a ring that lies outside.
    EXPECT_EQ(SgsShapeAddDonut(s.get(), outside.data(), 3), SG_NO_RESULT);

    // The hole goes into the smallest outer ring around it: the second part here.
    auto two = make(SG_ENTITY_AREA, {square(0, 0, 100, 100), square(200, 0, 220, 20)});
    ASSERT_TRUE(two);
    const std::vector<SgIntPoint> small = {ip(205, 5), ip(210, 5), ip(210, 10), ip(205, 10), ip(205, 5)};
    ASSERT_EQ(SgsShapeAddDonut(two.get(), small.data(), 5), 0);
    // The sides are 100, 20 and 5, so the total is 10000 + 400 - 25 = 10375.
    EXPECT_DOUBLE_EQ(two->area, 10000 + 400 - 25);

    // The hole is found by one of its vertices. (7,7) lies inside the area but is no vertex, so it
    // finds nothing.
    const SgSimpleIntPoint vertex{4, 4}, nowhere{7, 7};
    EXPECT_EQ(SgsShapeDeleteDonut(s.get(), &nowhere), SG_POINT_NOT_FOUND);
    ASSERT_EQ(SgsShapeDeleteDonut(s.get(), &vertex), 0);
    EXPECT_EQ(text(s.get()), text(kSquare));
    EXPECT_DOUBLE_EQ(s->area, 100);
}

TEST(EditEngine, Depolygonize)
{
    struct Case {
        SgIntPoint a, b;
        const char* line;
    };
    // The segment from a to b is taken out and the ring becomes an open line that starts at b and
    // runs the long way round to a. The cases differ in where that segment sits in the stored
    // order, since the repeated closing point needs care at either end.
    const Case cases[] = {
        {ip(10, 10), ip(0, 10), "(0,10)(0,0)(10,0)(10,10)"},
        {ip(0, 0), ip(10, 0), "(10,0)(10,10)(0,10)(0,0)"},   // the first segment
        {ip(0, 10), ip(0, 0), "(0,0)(10,0)(10,10)(0,10)"},   // the closing segment
    };
    for (const Case& c : cases) {
        auto s = make(SG_ENTITY_AREA, {kSquare});
        ASSERT_EQ(SgsShapeDepolygonize(s.get(), &c.a, &c.b), 0) << c.line;
        EXPECT_EQ(text(s.get()), c.line);
        EXPECT_EQ(s->entity, SG_ENTITY_SIMPLE_LINE);
        // The perimeter of 40 loses one side of 10.
        EXPECT_DOUBLE_EQ(s->length, 30);
    }
    auto s = make(SG_ENTITY_AREA, {kSquare});
    const SgIntPoint a = ip(0, 0), opposite = ip(10, 10);
    EXPECT_EQ(SgsShapeDepolygonize(s.get(), &a, &opposite), SG_PATH_NOT_FOUND) << "not adjacent";
    auto holed = make(SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}}});
    ASSERT_TRUE(holed);
    const SgIntPoint b = ip(10, 0);
    // The points a and b are adjacent on the outer ring, so only the second ring is the reason for
    // refusal.
    EXPECT_EQ(SgsShapeDepolygonize(holed.get(), &a, &b), SG_INVALID_ENTITY_TYPE) << "more than one ring";
}

TEST(EditEngine, ExtendLine)
{
    // The points are given in order away from the line's end. At the start of the line they must
    // be stored reversed, so (10,0) lies next to (20,0) and (10,10) becomes the new first point.
    const std::vector<SgIntPoint> added = {ip(10, 0), ip(10, 10)};
    auto line = make(SG_ENTITY_LINE, {{{20, 0}, {30, 0}}});
    SgIntPoint at = ip(20, 0);
    ASSERT_EQ(SgsShapeExtendLine(line.get(), &at, added.data(), 2), 0);
    EXPECT_EQ(text(line.get()), "(10,10)(10,0)(20,0)(30,0)");
    line = make(SG_ENTITY_LINE, {{{20, 0}, {30, 0}}});
    at = ip(30, 0);
    const std::vector<SgIntPoint> after = {ip(40, 0), ip(40, 10)};
    ASSERT_EQ(SgsShapeExtendLine(line.get(), &at, after.data(), 2), 0);
    EXPECT_EQ(text(line.get()), "(20,0)(30,0)(40,0)(40,10)");
    // (35,0) lies on the segment from (30,0) to (40,0) but is not an end point, and the match is
    // against end points.
    at = ip(35, 0);
    EXPECT_EQ(SgsShapeExtendLine(line.get(), &at, after.data(), 2), SG_INVALID_END_POINT);

    // A closed part of a simple line has no free end.
    auto ring = make(SG_ENTITY_SIMPLE_LINE, {kSquare});
    ASSERT_TRUE(ring);
    at = ip(0, 0);
    EXPECT_EQ(SgsShapeExtendLine(ring.get(), &at, added.data(), 2), SG_INVALID_END_POINT);
    auto area = make(SG_ENTITY_AREA, {kSquare});
    EXPECT_EQ(SgsShapeExtendLine(area.get(), &at, added.data(), 2), SG_INVALID_ENTITY_TYPE);
}

TEST(EditEngine, ExtendLineAtFullCapacityIsRefused)
{
    // The array holds exactly the line: no room for the new points nor the compared end point.
    auto line = make(SG_ENTITY_LINE, {{{20, 0}, {30, 0}}});
    SgShape* s = line.get();
    // The fixture allocates room for one point more than the line has, so the array is cut to two
    // points and the capacity set to match.
    s->points = static_cast<SgSimpleIntPoint*>(SgsRealloc(s->points, 2 * sizeof(SgSimpleIntPoint), 0));
    s->capacity = 2;
    const auto before = edtest::image(s);
    const SgIntPoint at = ip(30, 0);
    const std::vector<SgIntPoint> added = {ip(40, 0)};
    // The engine does not grow the array here: the line's two points and the new one need three
    // places. It has to refuse before writing anything, as the image check shows.
    EXPECT_EQ(SgsShapeExtendLine(s, &at, added.data(), 1), SG_BUFFER_TOO_SMALL);
    EXPECT_EQ(edtest::image(s), before);
    const SgIntPoint from = ip(20, 0), to = ip(30, 0);
    EXPECT_EQ(SgsShapeChangePath(s, &from, nullptr, &to, added.data(), 1), SG_BUFFER_TOO_SMALL);
}

TEST(EditEngine, ZTakesPartInMatching)
{
    auto line = make(SG_ENTITY_LINE, {{{0, 0, 5}, {10, 0, 6}, {20, 0, 7}}}, edtest::kZ);
    ASSERT_TRUE(line);
    // other_z has the right x and y but a z of 9 where the vertex has 6, so on a shape with z
    // values it must not match.
    const SgIntPoint other_z = ip(10, 0, 9), right_z = ip(10, 0, 6), moved = ip(10, 5, 8);
    EXPECT_EQ(SgsShapeDeletePoint(line.get(), &other_z), SG_POINT_NOT_FOUND);
    EXPECT_EQ(SgsShapeMovePoint(line.get(), &other_z, &moved), SG_POINT_NOT_FOUND);
    // The move replaces z along with x and y, so 6 becomes 8.
    ASSERT_EQ(SgsShapeMovePoint(line.get(), &right_z, &moved), 0);
    EXPECT_EQ(text(line.get()), "(0,0,5)(10,5,8)(20,0,7)");
    // System units may not be negative. An x of -1 with a y of 0 is also how a part separator is
    // stored, so accepting it as a vertex would split the part.
    const SgIntPoint negative = ip(-1, 0);
    EXPECT_EQ(SgsShapeMovePoint(line.get(), &moved, &negative), SG_INVALID_SYSTEM_UNITS);
}

TEST(EditEngine, ChangePath)
{
    struct Case {
        const char* name;
        int entity;
        Part shape;
        SgIntPoint start, end;
        bool has_via;
        SgIntPoint via;
        std::vector<SgIntPoint> added;
        const char* result;
    };
    // The path from start to end is replaced by the added points. In the second case the path runs
    // against the stored order, so (30,20), (10,20) is stored as (10,20), (30,20). In the third it
    // passes over the ring's start at (10,10), so the ring is rebuilt to start and close at the
    // path's end, (20,10).
    const Case cases[] = {
        {"adjacent points of a line: new points in between", SG_ENTITY_LINE, {{10, 10}, {20, 10}},
         ip(10, 10), ip(20, 10), false, {}, {ip(15, 20)}, "(10,10)(15,20)(20,10)"},
        {"start after end: the new points still run from start to end", SG_ENTITY_LINE,
         {{10, 10}, {20, 10}, {30, 10}}, ip(30, 10), ip(10, 10), true, ip(20, 10), {ip(30, 20), ip(10, 20)},
         "(10,10)(10,20)(30,20)(30,10)"},
        {"a run through the ring's closing point rebuilds the ring", SG_ENTITY_AREA, square(10, 10, 20, 20),
         ip(10, 20), ip(20, 10), true, ip(10, 10), {ip(12, 12)}, "(20,10)(20,20)(10,20)(12,12)(20,10)"},
        {"deleting a ring's corner through a via point", SG_ENTITY_AREA, square(10, 10, 20, 20),
         ip(20, 10), ip(10, 20), true, ip(20, 20), {}, "(10,10)(20,10)(10,20)(10,10)"},
    };
    for (const Case& c : cases) {
        auto s = make(c.entity, {c.shape});
        ASSERT_TRUE(s) << c.name;
        // Without a via point, start and end must be neighbours; with one, it tells which run
        // between them is meant.
        const SgStatus st = SgsShapeChangePath(s.get(), &c.start, c.has_via ? &c.via : nullptr, &c.end,
                                               c.added.empty() ? nullptr : c.added.data(),
                                               static_cast<int32_t>(c.added.size()));
        ASSERT_EQ(st, 0) << c.name;
        EXPECT_EQ(text(s.get()), c.result) << c.name;
    }
    auto s = make(SG_ENTITY_LINE, {{{10, 10}, {20, 10}, {30, 10}}});
    const SgIntPoint a = ip(10, 10), b = ip(30, 10), c = ip(20, 10);
    EXPECT_EQ(SgsShapeChangePath(s.get(), &a, nullptr, &b, nullptr, 0), SG_PATH_NOT_FOUND) << "not adjacent";
    EXPECT_EQ(SgsShapeChangePath(s.get(), &a, nullptr, &a, nullptr, 0), SG_PATH_NOT_FOUND) << "one point, no via";
    // With no via point there is nothing named to delete, so this fails as a missing pointer
    // before any search.
    EXPECT_EQ(SgsShapeDeletePath(s.get(), &a, nullptr, &b), SG_INVALID_POINTER);
    // The engine refuses a points pointer with a count of 0, whereas the public call accepts it as
    // a plain deletion.
    EXPECT_EQ(SgsShapeChangePath(s.get(), &a, &c, &b, &c, 0), SG_NO_RESULT);
    auto points = make(SG_ENTITY_POINT, {{{1, 1}}});
    EXPECT_EQ(SgsShapeChangePath(points.get(), &a, &c, &b, nullptr, 0), SG_INVALID_ENTITY_TYPE);
}

TEST(EditEngine, PathSearchThroughManyMatches)
{
    // A line that passes 120 times through P: the match table far outgrows a fixed 100 entries.
    Part zigzag;
    // P takes the even indexes from 0 to 240, and the odd ones hold the points (100 + k, 10), all
    // different.
    for (int64_t k = 0; k < 120; ++k) {
        zigzag.push_back({50, 50});
        zigzag.push_back({100 + k, 10});
    }
    zigzag.push_back({50, 50});
    auto s = make(SG_ENTITY_LINE, {zigzag});
    ASSERT_TRUE(s);
    ASSERT_EQ(s->numpts, 241);
    const SgIntPoint p = ip(50, 50), last = ip(219, 10);
    // The run P -> (219,10) -> P is the last one; deleting its middle leaves P, P, which
    // normalisation folds into one point.
    ASSERT_EQ(SgsShapeDeletePath(s.get(), &p, &last, &p), 0);
    // One point is deleted and one of the two equal neighbours is folded away: 241 - 2 = 239. The
    // last point is then P, and the one before it is (218,10).
    EXPECT_EQ(s->numpts, 239);
    EXPECT_EQ(s->points[238].x, 50);
    EXPECT_EQ(s->points[237].x, 218);
}

TEST(EditEngine, FailedVerificationPutsTheShapeBack)
{
    auto line = make(SG_ENTITY_SIMPLE_LINE, {{{0, 5}, {10, 5}, {10, 10}, {5, 10}}}, edtest::kZM);
    ASSERT_TRUE(line);
    const auto before = edtest::image(line.get());
    // Moved to (5,0), the last segment runs down from (10,10) and cuts the first one at (7.5,5),
    // which a simple line may not do. The new measure of 4 must be undone as well.
    const SgIntPoint from = ip(5, 10), crossing = ip(5, 0, 0, 4);
    EXPECT_NE(SgsShapeMovePoint(line.get(), &from, &crossing), 0);
    EXPECT_EQ(edtest::image(line.get()), before);

    // Deleting the corner of a triangle leaves too few points: refused and restored.
    auto triangle = make(SG_ENTITY_AREA, {{{0, 0}, {10, 0}, {0, 10}, {0, 0}}});
    ASSERT_TRUE(triangle);
    // The image includes the record itself, so area, envelope and counts must come back as well as
    // the points.
    const auto tri_before = edtest::image(triangle.get());
    const SgIntPoint corner = ip(10, 0);
    EXPECT_NE(SgsShapeDeletePoint(triangle.get(), &corner), 0);
    EXPECT_EQ(edtest::image(triangle.get()), tri_before);
}

// Distances of the inner points from a centre, and their lowest and highest y.
struct ArcFacts {
    // The minimums start high and the maximums low, so the first inner point replaces them. With
    // no inner point these start values would pass some checks, so the count is checked too.
    double min_d = 1e9, max_d = 0, min_y = 1e9, max_y = -1e9;
    int32_t inner = 0;
};
ArcFacts arc_facts(const SgShape* s, double cx, double cy)
{
    ArcFacts f;
    // The first and last points are left out: they are the chord's own ends, not points made by
    // the arc.
    for (int32_t i = 1; i + 1 < s->numpts; ++i) {
        const double x = static_cast<double>(s->points[i].x), y = static_cast<double>(s->points[i].y);
        const double d = std::hypot(x - cx, y - cy);
        f.min_d = std::min(f.min_d, d), f.max_d = std::max(f.max_d, d);
        f.min_y = std::min(f.min_y, y), f.max_y = std::max(f.max_y, y);
        ++f.inner;
    }
    return f;
}

// Half the chord is 800 and the radius 1000, so each centre lies 600 from the chord, at y 2400 or
// 3600, above or below its middle at x 1800.
TEST(EditEngine, ArcReplacesAPath)
{
    // Chord (1000,3000)-(2600,3000), radius 1000: centres (1800,2400) right of the chord and
    // (1800,3600) left.
    // The radius's sign picks the centre, n's sign the sense in which the arc runs round it.
    struct Case {
        int32_t n;
        double radius;
        double cx, cy;
        bool below;  // the arc passes below the chord
        int32_t min_inner, max_inner;
    };
    // A count of 16 steps a full circle in turns of 22.5 degrees. The chord spans about 106
    // degrees the short way and 254 the long way, which leaves room for about 4 or 11 inner
    // points; the ranges allow some slack.
    const Case cases[] = {
        {16, -1000, 1800, 2400, true, 9, 12},   // counter-clockwise round the lower centre: the long way
        {-16, -1000, 1800, 2400, false, 3, 5},  // clockwise round it: the short way, above
        {16, 1000, 1800, 3600, true, 3, 5},     // counter-clockwise round the upper centre: short, below
    };
    const SgIntPoint a = ip(1000, 3000), b = ip(2600, 3000);
    for (const Case& c : cases) {
        auto line = make(SG_ENTITY_LINE, {{{1000, 3000}, {2600, 3000}}});
        ASSERT_EQ(SgsShapeReplacePathWithArc(line.get(), &a, nullptr, &b, c.n, c.radius), 0) << c.n << " " << c.radius;
        const ArcFacts f = arc_facts(line.get(), c.cx, c.cy);
        EXPECT_GE(f.inner, c.min_inner) << c.n << " " << c.radius;
        EXPECT_LE(f.inner, c.max_inner) << c.n << " " << c.radius;
        // Rounding to whole units moves an inner point by less than one unit, so its distance from
        // the centre stays within one of the radius.
        EXPECT_GT(f.min_d, 999);
        EXPECT_LT(f.max_d, 1001);
        if (c.below) EXPECT_LT(f.max_y, 3000) << c.n << " " << c.radius;
        else EXPECT_GT(f.min_y, 3000) << c.n << " " << c.radius;
        // The ends of the path must keep their exact coordinates, not values recomputed from the
        // circle.
        EXPECT_EQ(line->points[0].x, 1000);
        EXPECT_EQ(line->points[line->numpts - 1].x, 2600);
    }

    // Start and end one unit apart on a large circle: no inner point, nothing changes.
    auto close = make(SG_ENTITY_LINE, {{{10, 10}, {11, 10}}});
    const auto before = edtest::image(close.get());
    const SgIntPoint p = ip(10, 10), q = ip(11, 10);
    EXPECT_EQ(SgsShapeReplacePathWithArc(close.get(), &p, nullptr, &q, 16, 1000.0), 0);
    EXPECT_EQ(edtest::image(close.get()), before);

    // With start and end the same there is no chord to fit a circle to; the status is that of a
    // bad radius.
    EXPECT_EQ(SgsShapeReplacePathWithArc(close.get(), &p, nullptr, &p, 16, 10.0), SG_INVALID_RADIUS);
    EXPECT_EQ(SgsShapeReplacePathWithArc(close.get(), &p, nullptr, &q, 16, 0.0), SG_INVALID_RADIUS);
    EXPECT_EQ(SgsShapeReplacePathWithArc(close.get(), &p, nullptr, &q, 100, 10.0), SG_NO_RESULT);
    EXPECT_EQ(SgsShapeReplacePathWithArc(close.get(), &p, nullptr, &q, 18, 10.0), SG_NO_RESULT);
    // The most negative integer has no positive counterpart in 32 bits, so taking its size by
    // plain negation would overflow.
    EXPECT_EQ(SgsShapeReplacePathWithArc(close.get(), &p, nullptr, &q, INT_MIN, 10.0), SG_NO_RESULT);
}

TEST(EditEngine, ArcInterpolatesZAndMeasures)
{
    auto line = make(SG_ENTITY_LINE, {{{10, 30, 100, 0}, {26, 30, 200, 40}}}, edtest::kZM);
    ASSERT_TRUE(line);
    const SgIntPoint a = ip(10, 30, 100, 0), b = ip(26, 30, 200, 40);
    ASSERT_EQ(SgsShapeReplacePathWithArc(line.get(), &a, nullptr, &b, 16, 10.0), 0);
    const int32_t k = line->numpts - 2;
    ASSERT_GT(k, 0);
    for (int32_t i = 1; i <= k; ++i) {
        // Inner points share the rise evenly by index, not by distance. With four of them z would
        // be 120, 140, 160 and 180. Adding 0.5 before the cast rounds to the nearest unit.
        EXPECT_EQ(line->zvalues[i], static_cast<int64_t>(100 + i * 100.0 / (k + 1) + 0.5)) << i;
        EXPECT_EQ(line->mvalues[i], static_cast<int64_t>(i * 40.0 / (k + 1) + 0.5)) << i;
    }
    // Ends without a measure give inner points without one.
    auto unmeasured = make(SG_ENTITY_LINE, {{{10, 30, 1, -1}, {26, 30, 1, -1}}}, edtest::kZM);
    const SgIntPoint c = ip(10, 30, 1, -1), d = ip(26, 30, 1, -1);
    ASSERT_EQ(SgsShapeReplacePathWithArc(unmeasured.get(), &c, nullptr, &d, 16, 10.0), 0);
    ASSERT_GT(unmeasured->numpts, 2);
    // A missing measure needs its own case: adding 0.5 to -1 and casting would give 0, which reads
    // as a real measure.
    for (int32_t i = 0; i < unmeasured->numpts; ++i) EXPECT_EQ(unmeasured->mvalues[i], -1) << i;
}

TEST(EditEngine, PartCount)
{
    // With no parts the fixture leaves the entity at 0, a nil shape, which has no parts.
    auto nil = make(SG_ENTITY_AREA, {});
    EXPECT_EQ(SgsShapeGetPartCount(nil.get()), 0);
    auto points = make(SG_ENTITY_POINT, {{{1, 1}}, {{2, 2}}, {{3, 3}}});
    // Points are stored without separators, so each point counts as a part.
    EXPECT_EQ(SgsShapeGetPartCount(points.get()), 3);
    auto empty_line = make(SG_ENTITY_LINE, {}, edtest::kXY, false);
    // Set by hand, since the fixture makes an empty shape nil. A line counts its separators plus
    // one, so it has one part even without points.
    empty_line->entity = SG_ENTITY_LINE;
    EXPECT_EQ(SgsShapeGetPartCount(empty_line.get()), 1);
    auto two = make(SG_ENTITY_LINE, {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}});
    EXPECT_EQ(SgsShapeGetPartCount(two.get()), 2);
}

// Public operations: plane units through the coordinate reference (system = (plane + 100) * 10).
SgPoint pp(double x, double y, double z = 0, double m = NAN) { return {x, y, z, m}; }

TEST(EditPublic, ConvertsAndChecks)
{
    auto s = make(SG_ENTITY_AREA, {square(1000, 1000, 1100, 1100)});  // plane (0,0) .. (10,10)
    ASSERT_TRUE(s);
    const SgPoint old_p = pp(10, 10), new_p = pp(12, 12);
    ASSERT_EQ(SgShapeMovePoint(s.get(), &old_p, &new_p), 0);
    EXPECT_EQ(text(s.get()), "(1000,1000)(1100,1000)(1120,1120)(1000,1100)(1000,1000)");
    // Scaled by 10, 1e20 is far beyond the 64-bit integer range, so the conversion has to be
    // refused rather than cast.
    const SgPoint a = pp(0, 0), b = pp(10, 0), far = pp(1e20, 0);
    EXPECT_EQ(SgShapeDeletePath(s.get(), &a, nullptr, &b), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeMovePoint(s.get(), &far, &new_p), SG_COORD_OUT_OF_RANGE);
    EXPECT_EQ(SgShapeMovePoint(nullptr, &a, &b), SG_INVALID_SHAPE_OBJECT);
    // The shape is an area, yet the status concerns the count: arguments are checked before the
    // entity type.
    EXPECT_EQ(SgShapeExtendLine(s.get(), &a, &b, 0), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeChangePath(s.get(), &a, nullptr, &b, nullptr, 2), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeChangePath(s.get(), &a, nullptr, &b, &a, -1), SG_INVALID_PARAM_VALUE);
    // The public call rejects three points as a bad parameter, where the engine answers
    // SG_NO_RESULT.
    EXPECT_EQ(SgShapeAddIsland(s.get(), &a, 3), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeReplacePathWithArc(s.get(), &a, nullptr, &b, 16, 0.0), SG_INVALID_RADIUS);

    // The point is a real vertex, so the flag alone causes the refusal. It is cleared again for
    // the edit below.
    SgShapeSetReadOnly(s.get(), 1);
    EXPECT_EQ(SgShapeDeletePoint(s.get(), &a), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(s.get(), 0);

    // Points given but a count of 0: the path is deleted and nothing inserted.
    const SgPoint c = pp(12, 12), d = pp(0, 10);
    ASSERT_EQ(SgShapeChangePath(s.get(), &b, &c, &d, &a, 0), 0);
    // Only (1120,1120) has gone, which also shows that the refused calls in between left the ring
    // alone.
    EXPECT_EQ(text(s.get()), "(1000,1000)(1100,1000)(1000,1100)(1000,1000)");
}

TEST(EditPublic, IslandsAndLines)
{
    auto s = make(SG_ENTITY_AREA, {square(1000, 1000, 1100, 1100)});
    const std::vector<SgPoint> hole = {pp(2, 2), pp(4, 2), pp(4, 4), pp(2, 4), pp(2, 2)};
    ASSERT_EQ(SgShapeAddIsland(s.get(), hole.data(), 5), 0);
    // The hole is 2 plane units wide, or 20 system units, and takes 400 from 10000.
    EXPECT_DOUBLE_EQ(s->area, 9600);  // system units squared
    const SgSimplePoint vertex{4, 4};
    ASSERT_EQ(SgShapeDeleteIsland(s.get(), &vertex), 0);
    EXPECT_DOUBLE_EQ(s->area, 10000);

    auto line = make(SG_ENTITY_LINE, {{{1100, 1000}, {1200, 1000}}});
    const SgPoint end = pp(20, 0);
    const std::vector<SgPoint> more = {pp(30, 0), pp(30, 10), pp(40, 10)};
    ASSERT_EQ(SgShapeExtendLine(line.get(), &end, more.data(), 3), 0);
    EXPECT_EQ(text(line.get()), "(1100,1000)(1200,1000)(1300,1000)(1300,1100)(1400,1100)");
}

TEST(EditPublic, ParametricShapesBecomeOrdinary)
{
    auto s = make(SG_ENTITY_AREA, {});
    ASSERT_EQ(SgShapeGenerateCircle(20, s.get(), 0, 0, 5), 0);
    ASSERT_TRUE(SgShapeIsParametric(s.get()));
    const SgPoint absent = pp(50, 50), to = pp(1, 1);
    // The circle is made ordinary before the point is looked up, so the change stays although the
    // point is not found.
    EXPECT_EQ(SgShapeMovePoint(s.get(), &absent, &to), SG_POINT_NOT_FOUND);
    EXPECT_FALSE(SgShapeIsParametric(s.get())) << "stays ordinary after a failed edit";
    EXPECT_EQ(s->entity & 0xFF, SG_ENTITY_AREA);
    ASSERT_GE(s->numpts, 20);
    // An ordinary area now: its generated vertices can be deleted.
    const SgPoint vertex = {s->points[3].x / 10.0 - 100, s->points[3].y / 10.0 - 100, 0, NAN};
    const int32_t n = s->numpts;
    ASSERT_EQ(SgShapeDeletePoint(s.get(), &vertex), 0);
    EXPECT_EQ(s->numpts, n - 1);
}

TEST(EditPublic, ArcReservesForItsStepCount)
{
    auto line = make(SG_ENTITY_LINE, {{{1100, 1000}, {1300, 1000}}});
    const SgPoint a = pp(10, 0), b = pp(30, 0);
    // The most negative step count asks for a 400-step circle, which cannot be drawn; the
    // room reserved stays bounded by what an arc of that count could add.
    EXPECT_EQ(SgShapeReplacePathWithArc(line.get(), &a, nullptr, &b, INT_MIN, 10.0), SG_NO_RESULT);
    // The line's 2 points, 400 for the arc and 50 to spare. Reserving by the raw count would ask
    // for billions of points.
    EXPECT_LE(line->capacity, 2 + 400 + 50);
    // Half the chord is 10, so a radius of 12 can span it. As in the engine test, a positive count
    // with a negative radius takes the long way round, about 247 degrees in steps of 11.25, well
    // over the points asked for below.
    ASSERT_EQ(SgShapeReplacePathWithArc(line.get(), &a, nullptr, &b, 32, -12.0), 0);
    EXPECT_GT(line->numpts, 8);
}

}  // namespace
