// Verify-or-clean and the clean constructors: which verification faults are repaired and which
// are answered unchanged, the argument checks of the clean polygon (offsets that would give
// parts of negative size included), and the simple lines cut at their crossings by a union.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_verify.h"

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::Ring;
using k1test::ShapePtr;
using k1test::square;

std::vector<P> points_of(const SgShape* s) { return std::vector<P>(s->points, s->points + s->numpts); }

bool same_points(const std::vector<P>& a, const std::vector<P>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const P& p, const P& q) { return p.x == q.x && p.y == q.y; });
}

ShapePtr empty_shape()
{
    SgShape* raw = nullptr;
    if (SgShapeCreate(nullptr, &raw) != SG_SUCCESS) return nullptr;
    return ShapePtr(raw);
}

TEST(VerifyOrClean, RepairsCrossingAreas)
{
    // Two overlapping squares as parts of one area: verification refuses them, cleaning
    // unites them into one shell that verifies.
    auto s = make_shape(SG_ENTITY_AREA, {square(1, 1, 11, 11), square(6, 6, 16, 16)});
    auto probe = make_shape(SG_ENTITY_AREA, {square(1, 1, 11, 11), square(6, 6, 16, 16)});
    const SgStatus refused = SgsShapeVerify(probe.get());
    ASSERT_TRUE(refused == SG_OVERLAPPING_PARTS || refused == SG_SELF_INTERSECTING) << refused;
    ASSERT_EQ(SgsShapeVerifyOrClean(s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA);
    EXPECT_DOUBLE_EQ(s->area, 175);
    EXPECT_EQ(s->numpts, 9);
    EXPECT_EQ(SgsShapeVerify(s.get()), 0);
}

TEST(VerifyOrClean, AnswersWhatItDoesNotRepair)
{
    // Whatever verification answers here, the shape ends as verification alone leaves it.
    const std::vector<int64_t> z = {0, 0, 5, 0, 0, 0};
    struct Case {
        const char* name;
        int entity;
        std::vector<Ring> parts;
        const std::vector<int64_t>* z;
        SgStatus expected;
    };
    const std::vector<Case> cases = {
        {"valid area", SG_ENTITY_AREA, {square(1, 1, 11, 11)}, nullptr, 0},
        // A vertical step is one vertex of the outline: verified, not cleaned.
        {"vertical step in a 3D area", SG_ENTITY_AREA,
         {{{1, 1}, {11, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}}}, &z, 0},
        {"ring that does not close", SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 11}, {1, 11}}}, nullptr,
         SG_POLYGON_NOT_CLOSED},
        {"line crossing itself", SG_ENTITY_LINE, {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, nullptr, 0},
    };
    for (const Case& c : cases) {
        auto s = make_shape(c.entity, c.parts, c.z);
        auto plain = make_shape(c.entity, c.parts, c.z);
        const SgStatus verified = SgsShapeVerify(plain.get());
        EXPECT_EQ(verified, c.expected) << c.name;
        EXPECT_EQ(SgsShapeVerifyOrClean(s.get()), verified) << c.name;
        EXPECT_TRUE(same_points(points_of(s.get()), points_of(plain.get()))) << c.name;
        EXPECT_EQ(s->entity, plain->entity) << c.name;
    }
}

TEST(VerifyOrClean, SimpleLinesAreCutAtTheirCrossings)
{
    // The repair of a simple line is a union with itself: the line engine's walk inserts the
    // crossing, so the line passes (6,6) twice; it is a line now, which verifies.
    const std::vector<P> cut = {{1, 1}, {6, 6}, {11, 11}, {11, 1}, {6, 6}, {1, 11}};
    auto s = make_shape(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}});
    auto plain = make_shape(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}});
    ASSERT_EQ(SgsShapeVerify(plain.get()), SG_SELF_INTERSECTING);
    ASSERT_EQ(SgsShapeVerifyOrClean(s.get()), 0);
    EXPECT_TRUE(same_points(points_of(s.get()), cut));
    EXPECT_EQ(s->entity, SG_ENTITY_LINE);
    EXPECT_EQ(SgsShapeVerify(s.get()), 0);

    // The constructor keeps the simple-line type of what it built; two parts crossing each
    // other are cut likewise.
    auto line = empty_shape();
    const SgSimplePoint xy[4] = {{1, 1}, {11, 11}, {11, 1}, {1, 11}};
    ASSERT_EQ(SgShapeGenerateCleanSimpleLine(4, 1, nullptr, xy, nullptr, nullptr, line.get()), 0);
    EXPECT_EQ(line->entity, SG_ENTITY_SIMPLE_LINE);
    ASSERT_EQ(line->numpts, 6);
    EXPECT_EQ(std::count_if(line->points, line->points + line->numpts, [&](const P& p) {
                  return p.x == line->points[1].x && p.y == line->points[1].y;
              }),
              2);
    auto copy = empty_shape();
    ASSERT_EQ(SgShapeDuplicate(line.get(), copy.get()), 0);
    EXPECT_EQ(SgsShapeVerifyOrClean(copy.get()), 0);

    const SgSimplePoint cross[4] = {{1, 6}, {11, 6}, {6, 1}, {6, 11}};
    const int32_t offsets[2] = {0, 2};
    auto two = empty_shape();
    ASSERT_EQ(SgShapeGenerateCleanSimpleLine(4, 2, offsets, cross, nullptr, nullptr, two.get()), 0);
    EXPECT_EQ(two->entity, SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART);
    EXPECT_EQ(two->numpts, 7);
}

TEST(CleanSimpleLine, FailuresLeaveAnEmptyShape)
{
    // Fewer than two distinct points: the union has nothing to verify.
    auto line = empty_shape();
    const SgSimplePoint same[2] = {{1, 1}, {1, 1}};
    EXPECT_NE(SgShapeGenerateCleanSimpleLine(2, 1, nullptr, same, nullptr, nullptr, line.get()), 0);
    EXPECT_EQ(line->numpts, 0);
    EXPECT_EQ(line->entity, SG_ENTITY_NIL);
}

TEST(CleanPolygon, RefusesBadArguments)
{
    const SgSimplePoint xy[10] = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1},
                                  {21, 1}, {31, 1}, {31, 11}, {21, 11}, {21, 1}};
    const int32_t beyond[2] = {0, 5}, negative[2] = {0, -3}, decreasing[3] = {0, 7, 5};
    struct Case {
        const char* name;
        int32_t n, k;
        const int32_t* offsets;
        const SgSimplePoint* xy;
        SgStatus expected;
    };
    const std::vector<Case> cases = {
        {"offset not below the point count", 5, 2, beyond, xy, SG_INVALID_PART_OFFSET},
        {"negative offset", 10, 2, negative, xy, SG_INVALID_PART_OFFSET},
        {"decreasing offsets", 10, 3, decreasing, xy, SG_INVALID_PART_OFFSET},
        {"no points", 5, 1, nullptr, nullptr, SG_INVALID_POINTER},
        {"several parts without offsets", 10, 2, nullptr, xy, SG_INVALID_POINTER},
        {"no point count", 0, 1, nullptr, xy, SG_INVALID_PARAM_VALUE},
        {"no part count", 5, 0, nullptr, xy, SG_INVALID_PARAM_VALUE},
    };
    for (const Case& c : cases) {
        auto s = make_shape(SG_ENTITY_AREA, {square(1, 1, 3, 3)});
        EXPECT_EQ(SgShapeGenerateCleanPolygon(c.n, c.k, c.offsets, c.xy, nullptr, nullptr, s.get()), c.expected)
            << c.name;
        // Refused before the shape is touched.
        EXPECT_EQ(s->numpts, 5) << c.name;
    }
    auto read_only = empty_shape();
    ASSERT_EQ(SgShapeSetReadOnly(read_only.get(), 1), 0);
    EXPECT_EQ(SgShapeGenerateCleanPolygon(5, 1, nullptr, xy, nullptr, nullptr, read_only.get()), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(read_only.get(), 0);
    SgShape not_a_shape = {};
    EXPECT_EQ(SgShapeGenerateCleanPolygon(5, 1, nullptr, xy, nullptr, nullptr, &not_a_shape), SG_INVALID_SHAPE_OBJECT);
}

TEST(CleanPolygon, CleansWhatItBuilds)
{
    // Two overlapping squares in plane units become one shell.
    const SgSimplePoint xy[10] = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1},
                                  {6, 6}, {16, 6}, {16, 16}, {6, 16}, {6, 6}};
    const int32_t offsets[2] = {0, 5};
    auto s = empty_shape();
    ASSERT_EQ(SgShapeGenerateCleanPolygon(10, 2, offsets, xy, nullptr, nullptr, s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA);
    EXPECT_EQ(s->numpts, 9);
    auto plain = empty_shape();
    const SgSimplePoint one[5] = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}};
    ASSERT_EQ(SgShapeGenerateCleanPolygon(5, 1, nullptr, one, nullptr, nullptr, plain.get()), 0);
    // The area in system units scales with the unit factor squared: 175 against 100.
    EXPECT_NEAR(s->area / plain->area, 1.75, 1e-12);
    EXPECT_EQ(SgsShapeVerify(s.get()), 0);
}

} // namespace
