/* Part operations and conversions: exact comparison, parts added, inserted, replaced, deleted
 * and copied out, and the point, line and area forms of shapes. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shape/kernel/edit_fixtures.h"
#include "shape/kernel/sg_part_ops.h"
#include "shape/model/sg_parametric.h"

namespace {

using edtest::make;
using edtest::Part;
using edtest::ShapePtr;
using edtest::square;
using edtest::text;

// Joined into one shape, kLineA fills point indexes 0 to 2, a separator takes index 3 and kLineB
// starts at index 4. The tests that poke at stored points by index rely on these lengths.
const Part kLineA = {{10, 10}, {20, 10}, {20, 20}};
const Part kLineB = {{30, 30}, {40, 30}};
const Part kLineC = {{50, 50}, {60, 60}, {70, 50}};

// Builds a shape with no points but with its coordinate reference set, owned by the returned
// pointer. Each call gives a separate object with identical settings, so two results compare
// equal.
ShapePtr empty_shape()
{
    SgShape* raw = nullptr;
    SgShapeCreate(nullptr, &raw);
    ShapePtr s(raw);
    SgCoordRefSetXY(raw->coordref, -100, -100, 10);
    SgCoordRefSetZ(raw->coordref, -100, 10);
    SgCoordRefSetM(raw->coordref, -100, 10);
    return s;
}

TEST(ShapeIsEqual, ComparesExactly)
{
    // These are zero-initialised structs that never went through SgShapeCreate. Two of them count
    // as equal, while one of them against a real shape does not.
    SgShape not_a{}, not_b{};
    EXPECT_EQ(SgShapeIsEqual(&not_a, &not_b), 1);
    auto line = make(SG_ENTITY_LINE, {kLineA, kLineB});
    auto nil = empty_shape();
    EXPECT_EQ(SgShapeIsEqual(&not_a, line.get()), 0);
    EXPECT_EQ(SgShapeIsEqual(nil.get(), line.get()), 0);
    EXPECT_EQ(SgShapeIsEqual(line.get(), nil.get()), 0);
    EXPECT_EQ(SgShapeIsEqual(nil.get(), empty_shape().get()), 1);

    auto same = make(SG_ENTITY_LINE, {kLineA, kLineB});
    EXPECT_EQ(SgShapeIsEqual(line.get(), same.get()), 1);
    // Without a valid cached envelope on one side the points still decide.
    SgsShapeSetExtentFlag(same.get(), 0);
    EXPECT_EQ(SgShapeIsEqual(line.get(), same.get()), 1);
    // Index 4 is the first point of kLineB, just past the separator. One stored unit is enough to
    // make the shapes differ, and with the extent flag cleared the difference has to be found in
    // the points.
    same->points[4].y += 1;
    EXPECT_EQ(SgShapeIsEqual(line.get(), same.get()), 0);
    auto moved_ref = make(SG_ENTITY_LINE, {kLineA, kLineB});
    // Only the reference changes after the points were stored, so the stored integers still match
    // those of line and the inequality comes from the reference alone.
    SgCoordRefSetXY(moved_ref->coordref, -200, -100, 10);
    EXPECT_EQ(SgShapeIsEqual(line.get(), moved_ref.get()), 0);
    auto with_z = make(SG_ENTITY_LINE, {kLineA, kLineB}, edtest::kZ);
    EXPECT_EQ(SgShapeIsEqual(line.get(), with_z.get()), 0);
}

TEST(ShapeIsEqual, SeparatorsGetZeroZAndNoMeasure)
{
    auto a = make(SG_ENTITY_LINE, {kLineA, kLineB}, edtest::kZM);
    auto b = make(SG_ENTITY_LINE, {kLineA, kLineB}, edtest::kZM);
    ASSERT_TRUE(a && b);
    // kLineA has three points, at indexes 0 to 2, so the separator between the parts is at 3.
    const int32_t sep = 3;
    ASSERT_EQ(a->points[sep].x, -1);
    // Different z and measure values are planted on the two separators, where they carry no
    // meaning, so a plain array comparison would report a difference.
    a->zvalues[sep] = 7, a->mvalues[sep] = 8;
    b->zvalues[sep] = 9, b->mvalues[sep] = 0;
    // The comparison writes to both of its arguments: it resets separator z to 0 and separator
    // measure to -1, which the loop below reads back. Callers can't treat it as a pure read.
    EXPECT_EQ(SgShapeIsEqual(a.get(), b.get()), 1);
    for (const SgShape* s : {a.get(), b.get()}) {
        EXPECT_EQ(s->zvalues[sep], 0);
        EXPECT_EQ(s->mvalues[sep], -1);
    }
}

TEST(ShapeParts, InsertAddReplaceDelete)
{
    auto target = make(SG_ENTITY_LINE, {kLineA, kLineB});
    auto c = make(SG_ENTITY_LINE, {kLineC});
    ASSERT_TRUE(target && c);
    // One above the part count appends (verified); two above is refused.
    EXPECT_EQ(SgShapeInsertPart(c.get(), 4, target.get()), SG_INVALID_PART_NUMBER);
    ASSERT_EQ(SgShapeInsertPart(c.get(), 3, target.get()), 0);
    EXPECT_EQ(text(target.get()), text(kLineA) + "|" + text(kLineB) + "|" + text(kLineC));
    EXPECT_EQ(target->entity, SG_ENTITY_LINE | SG_ENTITY_MULTIPART);

    // Starts again from two parts, because the append above left three. The shape c is only a
    // source and is reused by each call that follows.
    target = make(SG_ENTITY_LINE, {kLineA, kLineB});
    ASSERT_EQ(SgShapeInsertPart(c.get(), 1, target.get()), 0);
    EXPECT_EQ(text(target.get()), text(kLineC) + "|" + text(kLineA) + "|" + text(kLineB));
    // Inserting at 1 moved kLineB from part 2 to part 3, so this replaces kLineB and leaves kLineA
    // in the middle.
    ASSERT_EQ(SgShapeReplacePart(c.get(), 3, target.get()), 0);
    EXPECT_EQ(text(target.get()), text(kLineC) + "|" + text(kLineA) + "|" + text(kLineC));
    ASSERT_EQ(SgShapeDeletePart(target.get(), 2), 0);
    EXPECT_EQ(text(target.get()), text(kLineC) + "|" + text(kLineC));
    ASSERT_EQ(SgShapeDeletePart(target.get(), 2), 0);  // the last part: its separator goes too
    EXPECT_EQ(text(target.get()), text(kLineC));
    // With one part left the multipart flag is dropped again, the reverse of what the insert did.
    EXPECT_EQ(target->entity, SG_ENTITY_LINE);
    // Deleting the only part leaves an empty shape.
    ASSERT_EQ(SgShapeDeletePart(target.get(), 1), 0);
    EXPECT_EQ(target->numpts, 0);
    EXPECT_EQ(target->entity, SG_ENTITY_NIL);
    EXPECT_EQ(SgShapeDeletePart(target.get(), 1), 0) << "a nil shape";

    target = make(SG_ENTITY_LINE, {kLineA});
    // Adding puts the new part after kLineA, whereas inserting at part 1 would have put it in
    // front.
    ASSERT_EQ(SgShapeAddPart(c.get(), target.get(), 1), 0);
    EXPECT_EQ(text(target.get()), text(kLineA) + "|" + text(kLineC));
}

TEST(ShapeParts, RefusalsLeaveTheTargetAlone)
{
    auto target = make(SG_ENTITY_LINE, {kLineA, kLineB});
    const std::string before = text(target.get());
    // Used below with part number 0 as well as 1. With 0 the area is wrong on two counts and the
    // part number is what gets reported, so that check comes before the base type check.
    auto area = make(SG_ENTITY_AREA, {square(0, 0, 10, 10)});
    auto nil = empty_shape();
    auto other_ref = make(SG_ENTITY_LINE, {kLineC});
    SgCoordRefSetXY(other_ref->coordref, 0, 0, 1);
    auto crossing = make(SG_ENTITY_LINE, {{{10, 10}, {20, 20}}});
    struct Case {
        const char* name;
        SgStatus got, want;
    };
    // The calls run in order while this array is initialised, all on the same target, so the
    // single text comparison after the loop covers them together. A nil part is not an error: the
    // call returns 0 and changes nothing. Part 3 is refused for replacing, although an insert at 3
    // would append to these two parts.
    const Case cases[] = {
        {"part number 0", SgShapeInsertPart(area.get(), 0, target.get()), SG_INVALID_PART_NUMBER},
        {"another base type", SgShapeInsertPart(area.get(), 1, target.get()), SG_INCOMPATIBLE_SHAPES},
        {"another coordinate reference", SgShapeInsertPart(other_ref.get(), 1, target.get()),
         SG_COORDREFS_INCOMPATIBLE},
        {"a nil part", SgShapeInsertPart(nil.get(), 1, target.get()), 0},
        {"a nil part replacing", SgShapeReplacePart(nil.get(), 2, target.get()), 0},
        {"replace a missing part", SgShapeReplacePart(crossing.get(), 3, target.get()), SG_INVALID_PART_NUMBER},
        {"delete a missing part", SgShapeDeletePart(target.get(), 3), SG_INVALID_PART_NUMBER},
        {"not a shape", SgShapeDeletePart(nullptr, 1), SG_INVALID_SHAPE_OBJECT},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(text(target.get()), before);
    SgShapeSetReadOnly(target.get(), 1);
    EXPECT_EQ(SgShapeAddPart(crossing.get(), target.get(), 1), SG_READ_ONLY_SHAPE);
    EXPECT_EQ(SgShapeDeletePart(target.get(), 1), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(target.get(), 0);

    // An area whose new part overlaps the old one does not verify: refused, target kept.
    auto areas = make(SG_ENTITY_AREA, {square(0, 0, 10, 10)});
    // The two squares share the region from 5 to 10 in both directions.
    auto overlapping = make(SG_ENTITY_AREA, {square(5, 5, 15, 15)});
    const std::string area_before = text(areas.get());
    EXPECT_NE(SgShapeAddPart(overlapping.get(), areas.get(), 1), 0);
    EXPECT_EQ(text(areas.get()), area_before);
}

TEST(ShapeParts, PointPartsHaveNoSeparators)
{
    // Each point is a part of its own, so part n is simply the point at index n - 1.
    auto points = make(SG_ENTITY_POINT, {{{1, 1}}, {{2, 2}}, {{3, 3}}});
    auto one = make(SG_ENTITY_POINT, {{{9, 9}}});
    ASSERT_EQ(SgShapeInsertPart(one.get(), 2, points.get()), 0);
    EXPECT_EQ(text(points.get()), "(1,1)(9,9)(2,2)(3,3)");
    ASSERT_EQ(SgShapeDeletePart(points.get(), 1), 0);
    EXPECT_EQ(text(points.get()), "(9,9)(2,2)(3,3)");
    auto result = empty_shape();
    // After the insert and the delete three points remain, and part 3 is the last of them.
    ASSERT_EQ(SgShapeGenerateFromPart(points.get(), 3, result.get()), 0);
    EXPECT_EQ(text(result.get()), "(3,3)");
    EXPECT_EQ(result->entity, SG_ENTITY_POINT);
}

TEST(ShapeParts, GenerateFromPart)
{
    auto areas = make(SG_ENTITY_AREA, {square(0, 0, 10, 10), square(20, 0, 30, 10)}, edtest::kZ);
    ASSERT_TRUE(areas);
    // The result starts as a line with measures, so the checks show that its old type, points and
    // measures are all replaced.
    auto result = make(SG_ENTITY_LINE, {kLineA}, edtest::kM);
    SgCoordRefSetSrId(areas->coordref, 4326);
    ASSERT_EQ(SgShapeGenerateFromPart(areas.get(), 2, result.get()), 0);
    EXPECT_EQ(text(result.get()), "(20,0,0)(30,0,0)(30,10,0)(20,10,0)(20,0,0)");
    EXPECT_EQ(result->entity, SG_ENTITY_AREA);
    EXPECT_EQ(result->mvalues, nullptr) << "the source has no measures";
    EXPECT_EQ(result->coordref->srid, 4326);
    // The part count plus one is refused here, unlike in an insert, since there is no such part to
    // copy.
    EXPECT_EQ(SgShapeGenerateFromPart(areas.get(), 3, result.get()), SG_INVALID_PART_NUMBER);
    EXPECT_EQ(SgShapeGenerateFromPart(areas.get(), 0, result.get()), SG_INVALID_PART_NUMBER);
    SgShapeSetReadOnly(result.get(), 1);
    EXPECT_EQ(SgShapeGenerateFromPart(areas.get(), 1, result.get()), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(result.get(), 0);
}

TEST(ShapeConversions, PointsAndLines)
{
    auto line = make(SG_ENTITY_LINE, {kLineA, kLineB});
    auto points = empty_shape();
    ASSERT_EQ(SgShapeAsPoint(line.get(), points.get()), 0);
    // Six stored entries become five points, because the separator between the line parts is
    // dropped.
    EXPECT_EQ(text(points.get()), "(10,10)(20,10)(20,20)(30,30)(40,30)");
    EXPECT_EQ(points->entity, SG_ENTITY_POINT | SG_ENTITY_MULTIPART);

    // A polygon with a hole: one line part per ring, into another shape and in place.
    const Part holed = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}};
    // Both rings sit in one area part with no separator between them. The first closes at its
    // fifth point, and that is where the line form starts a new part.
    const std::string rings = "(0,0)(10,0)(10,10)(0,10)(0,0)|(2,2)(2,4)(4,4)(4,2)(2,2)";
    auto area = make(SG_ENTITY_AREA, {holed});
    ASSERT_TRUE(area);
    auto lines = empty_shape();
    ASSERT_EQ(SgShapeAsLine(area.get(), lines.get()), 0);
    EXPECT_EQ(text(lines.get()), rings);
    EXPECT_EQ(lines->entity, SG_ENTITY_LINE | SG_ENTITY_MULTIPART);
    // Source and result are the same shape, so the conversion must finish reading the rings before
    // it overwrites them.
    ASSERT_EQ(SgShapeAsSimpleLine(area.get(), area.get()), 0);
    EXPECT_EQ(text(area.get()), rings);
    EXPECT_EQ(area->entity, SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART);

    auto nil = empty_shape();
    // A nil source is an error here, whereas inserting a nil part succeeds without effect. A null
    // pointer gets a different status from a nil shape.
    EXPECT_EQ(SgShapeAsLine(nil.get(), lines.get()), SG_INVALID_SHAPE);
    EXPECT_EQ(SgShapeAsPoint(nullptr, lines.get()), SG_INVALID_SHAPE_OBJECT);
}

TEST(ShapeConversions, Polygons)
{
    // Parts that verify as an area stand as they are.
    auto two = make(SG_ENTITY_LINE, {square(0, 0, 10, 10), square(20, 0, 30, 10)});
    auto area = empty_shape();
    ASSERT_EQ(SgShapeAsPolygon(two.get(), area.get()), 0);
    EXPECT_EQ(area->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_DOUBLE_EQ(area->area, 200);
    // Nested rings given as two parts become a shell and its hole.
    auto nested = make(SG_ENTITY_LINE, {square(0, 0, 10, 10), square(2, 2, 4, 4)});
    ASSERT_EQ(SgShapeAsPolygon(nested.get(), nested.get()), 0);
    EXPECT_EQ(nested->entity, SG_ENTITY_AREA);
    // The outer square covers 100 and the inner one 4, so the hole leaves 96. Shell and hole form
    // one part, hence no multipart flag above.
    EXPECT_DOUBLE_EQ(nested->area, 96);
    // An open run ends with the status of the re-parse, and the result is not emptied.
    auto open = make(SG_ENTITY_LINE, {{{0, 0}, {10, 0}, {10, 10}, {5, 12}}});
    auto result = empty_shape();
    const SgStatus st = SgShapeAsPolygon(open.get(), result.get());
    EXPECT_NE(st, 0);
    EXPECT_GT(result->numpts, 0);
    auto circle = empty_shape();
    ASSERT_EQ(SgShapeGenerateCircle(24, circle.get(), 0, 0, 5), 0);
    // The result still holds points from the failed conversion above, and this call replaces them.
    // The polygon made from the circle is a plain area that no longer counts as parametric.
    ASSERT_EQ(SgShapeAsPolygon(circle.get(), result.get()), 0);
    EXPECT_EQ(result->entity, SG_ENTITY_AREA);
    EXPECT_FALSE(SgShapeIsParametric(result.get()));
}

}  // namespace
