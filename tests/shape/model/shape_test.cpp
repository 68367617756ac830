// Shape record: a new shape, growth of the arrays, the read-only mark against editing and
// freeing, emptying, copies with z and measure fills, duplicates (with a parametric record),
// appending parts, pair classification, point shifting and the keyword comparisons.
#include <gtest/gtest.h>

#include <cstring>

#include "model_fixtures.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_strings.h"
#include "shape/model/sg_memory.h"

namespace {

using sgtest::make_coordref;
using sgtest::make_shape;
using sgtest::ShapePtr;

// Fills a shape with the given points (and z, measures when given) as entity.
void fill(SgShape* s, int16_t entity, std::initializer_list<SgSimpleIntPoint> pts,
          const int64_t* z = nullptr, const int64_t* m = nullptr)
{
    const int32_t n = static_cast<int32_t>(pts.size());
    // SgShapeAllocate refuses a count of 0, so an empty point list fails here. An ASSERT in a void
    // helper only leaves the helper: the calling test runs on with the shape unfilled.
    ASSERT_EQ(SgShapeAllocate(s, n, z ? 1 : 0, m ? 1 : 0), 0);
    int32_t i = 0;
    for (const SgSimpleIntPoint& p : pts) {
        s->points[i] = p;
        if (z) s->zvalues[i] = z[i];
        if (m) s->mvalues[i] = m[i];
        ++i;
    }
    // The count and type are written straight into the record, so nothing checks the geometry or
    // touches the calculation flags. A test that needs a flag sets it itself.
    s->numpts = n;
    s->entity = entity;
}

TEST(Shape, NewShapeIsNilWithRoomForFiftyPoints)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 5, 6, 100), 0);
    auto s = make_shape(cr.get());
    ASSERT_TRUE(s);
    EXPECT_TRUE(SgsShapeIsActive(s.get()));
    EXPECT_EQ(SgShapeIsNil(s.get()), 1);
    EXPECT_EQ(s->numpts, 0);
    EXPECT_EQ(s->capacity, 50);
    EXPECT_EQ(SgShapeIs3D(s.get()), 0);
    EXPECT_EQ(SgShapeIsMeasured(s.get()), 0);
    // The shape keeps its own copy of the reference, so the checks compare field values and the
    // caller may release the original.
    ASSERT_NE(s->coordref, cr.get());
    EXPECT_EQ(s->coordref->xyunits, 100);
    EXPECT_EQ(s->coordref->falsey, 6);
    EXPECT_EQ(SgsShapeHasCoordRef(s.get()), 1);

    // A zero-filled record was never made active by a create call. The tests below use the same
    // trick to stand for an invalid object.
    SgCoordRef dead{};
    // The pointer starts out non-null so that the check below proves a failed create resets it.
    SgShape* out = reinterpret_cast<SgShape*>(1);
    EXPECT_EQ(SgShapeCreate(&dead, &out), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(SgShapeCreate(nullptr, nullptr), SG_INVALID_POINTER);
}

TEST(Shape, ArraysGrowByAtLeastFifty)
{
    struct Case {
        int32_t n, capacity;
    };
    // A shape starts at 50 and grows to the larger of the request and 50 more than it has. So 51
    // gives 100, 120 gives 120 because 100 is not enough, and 30 or 50 change nothing.
    for (const Case& c : {Case{51, 100}, Case{120, 120}, Case{30, 50}, Case{50, 50}}) {
        auto s = make_shape();
        ASSERT_EQ(SgsShapeAllocate(s.get(), c.n, 0, 0), 0);
        EXPECT_EQ(s->capacity, c.capacity) << "n " << c.n;
    }
}

TEST(Shape, GrowingKeepsPointsAndZeroFillsNewZAndMeasures)
{
    auto s = make_shape();
    // Slot 49 is the last of the initial capacity while numpts is still 0. Its survival shows that
    // growth carries over the whole array, not just the points in use.
    s->points[49] = {7, 8};
    // A request for 10 does not shrink the shape. The new z and measure arrays get the full
    // capacity of 50, since every array must be indexable up to the capacity.
    ASSERT_EQ(SgsShapeAllocate(s.get(), 10, 1, 1), 0);
    EXPECT_EQ(s->capacity, 50);
    ASSERT_NE(s->zvalues, nullptr);
    ASSERT_NE(s->mvalues, nullptr);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(s->zvalues[i], 0);
        EXPECT_EQ(s->mvalues[i], 0);
    }
    s->zvalues[49] = 3;
    // Zero for z and measures means that none are asked for, not that existing ones go: both
    // arrays stay and grow with the points.
    ASSERT_EQ(SgsShapeAllocate(s.get(), 51, 0, 0), 0);
    EXPECT_EQ(s->capacity, 100);
    EXPECT_EQ(s->points[49].x, 7);
    EXPECT_EQ(s->zvalues[49], 3);
    EXPECT_EQ(s->points[99].y, 0);
    EXPECT_EQ(s->mvalues[99], 0);
}

TEST(Shape, PublicAllocateChecksItsArguments)
{
    auto s = make_shape();
    EXPECT_EQ(SgShapeAllocate(s.get(), 0, 0, 0), SG_INVALID_PARAM_VALUE);
    SgShape dead{};
    EXPECT_EQ(SgShapeAllocate(&dead, 10, 0, 0), SG_INVALID_SHAPE_OBJECT);
    ASSERT_EQ(SgShapeSetReadOnly(s.get(), 1), 0);
    EXPECT_EQ(SgShapeAllocate(s.get(), 100, 0, 0), SG_READ_ONLY_SHAPE);
    EXPECT_EQ(SgShapeMakeNil(s.get()), SG_READ_ONLY_SHAPE);
    EXPECT_EQ(SgShapeSetCoordRef(s.get(), make_coordref().get()), SG_READ_ONLY_SHAPE);
    // The refused request for 100 would have grown the arrays, so an unchanged capacity shows that
    // the read-only check comes before any work.
    EXPECT_EQ(s->capacity, 50);
}

TEST(Shape, ReadOnlyShapeIsNotFreedUntilTheMarkIsCleared)
{
    // A raw pointer is used because the test frees the shape itself and looks at it between the
    // two calls.
    SgShape* s = nullptr;
    ASSERT_EQ(SgShapeCreate(nullptr, &s), 0);
    ASSERT_EQ(SgShapeSetReadOnly(s, 1), 0);
    EXPECT_EQ(SgShapeIsReadOnly(s), 1);
    // The call returns nothing, so a caller gets no sign that the shape was kept. The owner must
    // clear the mark and free again, or the shape leaks.
    SgShapeFree(s);
    ASSERT_TRUE(SgsShapeIsActive(s)) << "a read-only shape survives SgShapeFree";
    ASSERT_EQ(SgShapeSetReadOnly(s, 0), 0);
    SgShapeFree(s); // released; the leak checker of the sanitizer build confirms it
}

TEST(Shape, MakeEmptyKeepsArraysAndLiftsTheReadOnlyMark)
{
    auto s = make_shape();
    fill(s.get(), SG_ENTITY_LINE, {{1, 1}, {2, 2}});
    SgsShapeSetCalcFlags(s.get(), 1);
    ASSERT_EQ(SgShapeSetReadOnly(s.get(), 1), 0);
    // Kept to show that emptying reuses the same array instead of allocating a new one.
    SgSimpleIntPoint* points = s->points;
    // Unlike SgShapeMakeNil, which refuses a read-only shape, this internal call empties it anyway
    // and clears the mark with the other flags. The SgShapeMakeNil at the end succeeds only
    // because the mark is gone.
    SgsShapeMakeEmpty(s.get());
    EXPECT_EQ(SgShapeIsNil(s.get()), 1);
    EXPECT_EQ(s->numpts, 0);
    EXPECT_EQ(s->flags, 0);
    EXPECT_EQ(s->points, points);
    EXPECT_EQ(s->capacity, 50);
    EXPECT_EQ(SgShapeMakeNil(s.get()), 0);
}

TEST(Shape, CopyFillsMissingMeasuresAndZ)
{
    auto src = make_shape();
    auto dst = make_shape();
    fill(src.get(), SG_ENTITY_POINT | SG_ENTITY_MULTIPART, {{1, 2}, {3, 4}});
    // The destination has z and measures that the source lacks. They are seeded with 9 so that the
    // fill values show: z becomes 0 and a measure becomes -1.
    ASSERT_EQ(SgsShapeAllocate(dst.get(), 2, 1, 1), 0);
    dst->zvalues[0] = dst->zvalues[1] = 9;
    dst->mvalues[0] = dst->mvalues[1] = 9;
    ASSERT_EQ(SgsShapeMemcpy(dst.get(), src.get()), 0);
    EXPECT_EQ(dst->numpts, 2);
    // 257 is the point type 1 plus the multipart bit 256.
    EXPECT_EQ(dst->entity, 257);
    EXPECT_EQ(dst->points[1].y, 4);
    EXPECT_EQ(dst->zvalues[1], 0);
    EXPECT_EQ(dst->mvalues[0], -1);
    EXPECT_EQ(dst->mvalues[1], -1);
    EXPECT_NE(dst->points, src->points);
    EXPECT_EQ(SgsShapeMemcpy(nullptr, src.get()), SG_INVALID_POINTER);
}

TEST(Shape, DuplicateOfAnAreaReservesRoomAndCopiesTheCoordinateReference)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 1000), 0);
    auto src = make_shape(cr.get());
    auto dst = make_shape();
    const int64_t m[5] = {1, 2, 3, 4, 5};
    fill(src.get(), SG_ENTITY_AREA, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, nullptr, m);
    // The destination has z and no measures, the source the reverse, so the duplicate must drop
    // one array and add the other. SgsShapeMemcpy differs here: it keeps the destination's z and
    // fills it.
    ASSERT_EQ(SgsShapeAllocate(dst.get(), 10, 1, 0), 0);
    SgCoordRef* own = dst->coordref;
    ASSERT_EQ(SgShapeDuplicate(src.get(), dst.get()), 0);
    EXPECT_EQ(dst->zvalues, nullptr) << "z the source lacks is dropped";
    ASSERT_NE(dst->mvalues, nullptr);
    EXPECT_EQ(dst->mvalues[4], 5);
    EXPECT_EQ(dst->points[2].x, 10);
    EXPECT_EQ(dst->entity, SG_ENTITY_AREA);
    // The reference record stays the same object and only its values are overwritten, so a pointer
    // to it taken before the call remains good.
    EXPECT_EQ(dst->coordref, own);
    EXPECT_EQ(dst->coordref->xyunits, 1000);

    // 30 area points reserve 30 / 3 * 5 + 5 = 55 entries: a capacity of 50 grows to 100.
    auto big = make_shape();
    ASSERT_EQ(SgsShapeAllocate(src.get(), 30, 0, 0), 0);
    src->numpts = 30;
    // The 30 points alone would fit the 50 entries of a new shape, so a capacity of 100 can only
    // come from the extra room reserved for areas.
    ASSERT_EQ(SgShapeDuplicate(src.get(), big.get()), 0);
    EXPECT_EQ(big->capacity, 100);

    ASSERT_EQ(SgShapeSetReadOnly(big.get(), 1), 0);
    EXPECT_EQ(SgShapeDuplicate(src.get(), big.get()), SG_READ_ONLY_SHAPE);
    SgShape dead{};
    EXPECT_EQ(SgShapeDuplicate(&dead, dst.get()), SG_INVALID_SHAPE_OBJECT);
}

TEST(Shape, DuplicateCarriesTheParametricRecordAndFreeReleasesIt)
{
    auto src = make_shape();
    auto dst = make_shape();
    // The record comes from SgsCalloc because the shape takes it over and releases it with the
    // library's own allocator.
    src->parametric = static_cast<PARAMETRIC_SHAPE*>(SgsCalloc(1, sizeof(PARAMETRIC_SHAPE)));
    src->parametric->shape_type = SG_PARAMETRIC_CIRCLE;
    src->parametric->u.circle.radius = 500;
    // The flag is kept apart from the pointer, so a test that attaches a record by hand must set
    // both.
    SgsShapeSetParametricShape(src.get(), 1);
    EXPECT_EQ(SgShapeIsParametric(src.get()), 1);
    ASSERT_EQ(SgShapeDuplicate(src.get(), dst.get()), 0);
    ASSERT_NE(dst->parametric, nullptr);
    // The copy has a record of its own. With a shared one, freeing both shapes would release it
    // twice.
    EXPECT_NE(dst->parametric, src->parametric);
    EXPECT_EQ(dst->parametric->u.circle.radius, 500);

    // A plain shape copied over it clears the parametric flag; the record it still holds is
    // released with it (the sanitizer build's leak checker watches this).
    auto plain = make_shape();
    ASSERT_EQ(SgShapeDuplicate(plain.get(), dst.get()), 0);
    EXPECT_EQ(SgShapeIsParametric(dst.get()), 0);

    SgsShapeMakeEmpty(src.get());
    EXPECT_EQ(src->parametric, nullptr);
}

TEST(Shape, SetCoordRefCopiesValuesWithoutConvertingPoints)
{
    auto s = make_shape();
    fill(s.get(), SG_ENTITY_POINT, {{12, 34}});
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 1, 1, 10), 0);
    // Only the reference changes. The stored system units stay as they were, so a caller who wants
    // the same plane position must convert the points separately.
    ASSERT_EQ(SgShapeSetCoordRef(s.get(), cr.get()), 0);
    EXPECT_EQ(s->coordref->xyunits, 10);
    EXPECT_EQ(s->points[0].x, 12);
    SgCoordRef dead{};
    EXPECT_EQ(SgShapeSetCoordRef(s.get(), &dead), SG_INVALID_COORDREF_OBJECT);
}

TEST(Shape, AddPart)
{
    auto shape = make_shape();
    auto point = make_shape();
    fill(point.get(), SG_ENTITY_POINT, {{5, 5}});
    // The part comes first and the receiving shape second. Even the first part added to a nil
    // shape sets the multipart bit: 1 + 256 = 257.
    ASSERT_EQ(SgsShapeAddPart(point.get(), shape.get()), 0);
    EXPECT_EQ(shape->entity, 257);
    EXPECT_EQ(shape->numpts, 1);
    ASSERT_EQ(SgsShapeAddPart(point.get(), shape.get()), 0);
    EXPECT_EQ(shape->numpts, 2) << "points take no separator";

    auto line = make_shape();
    auto line2 = make_shape();
    const int64_t m[3] = {7, 8, 9};
    fill(line.get(), SG_ENTITY_LINE, {{0, 0}, {1, 1}});
    fill(line2.get(), SG_ENTITY_SIMPLE_LINE, {{2, 2}, {3, 3}, {4, 4}}, nullptr, m);
    ASSERT_EQ(SgsShapeAddPart(point.get(), line.get()), SG_INCOMPATIBLE_SHAPES);
    ASSERT_EQ(SgsShapeAddPart(line2.get(), line.get()), SG_INCOMPATIBLE_SHAPES)
        << "line and simple line have different base types";
    line2->entity = SG_ENTITY_LINE;
    // Set beforehand so that the flag check below shows that appending clears it.
    SgsShapeSetCalcFlags(line.get(), 1);
    // Two points, one separator and three new points make 6. The separator {-1, 0} lands at index
    // 2 and the part fills 3 to 5, so its first measure, 7, is found at index 3. The receiver had
    // no measure array and gets one.
    ASSERT_EQ(SgsShapeAddPart(line2.get(), line.get()), 0);
    EXPECT_EQ(line->numpts, 6);
    EXPECT_EQ(line->entity, 258);
    EXPECT_EQ(line->points[2].x, -1);
    EXPECT_EQ(line->points[2].y, 0);
    EXPECT_EQ(line->points[5].x, 4);
    ASSERT_NE(line->mvalues, nullptr);
    EXPECT_EQ(line->mvalues[3], 7);
    EXPECT_EQ(line->flags & SG_FLAG_CALC_MASK, 0);

    // A nil part is accepted and adds nothing, yet its coordinate reference is still compared. The
    // mismatch below is an error although there is nothing to append.
    auto nil = make_shape();
    EXPECT_EQ(SgsShapeAddPart(nil.get(), line.get()), 0);
    EXPECT_EQ(line->numpts, 6);
    ASSERT_EQ(SgCoordRefSetXY(nil->coordref, 0, 0, 2), 0);
    EXPECT_EQ(SgsShapeAddPart(nil.get(), line.get()), SG_COORDREFS_INCOMPATIBLE);
}

TEST(Shape, AddPartFillsMeasuresThePartLacks)
{
    auto shape = make_shape();
    auto part = make_shape();
    const int64_t m[2] = {4, 5};
    fill(shape.get(), SG_ENTITY_LINE, {{0, 0}, {1, 1}}, nullptr, m);
    fill(part.get(), SG_ENTITY_LINE, {{5, 5}, {6, 6}});
    // The part's points go to indexes 3 and 4, after the separator at 2. They get -1, the same
    // filler that SgsShapeMemcpy uses for missing measures.
    ASSERT_EQ(SgsShapeAddPart(part.get(), shape.get()), 0);
    EXPECT_EQ(shape->mvalues[1], 5);
    EXPECT_EQ(shape->mvalues[3], -1);
    EXPECT_EQ(shape->mvalues[4], -1);
}

TEST(Shape, ComparisonTypes)
{
    struct Case {
        int32_t a, b, type;
    };
    // The order of the pair matters: point with line gives 1, line with point gives 2. The
    // multipart bit is ignored, so 257 counts as 1 and 264 as 8, and types 2 and 4 both count as
    // lines.
    const Case cases[] = {
        {1, 1, 0}, {1, 2, 1}, {2, 1, 2}, {257, 8, 3}, {8, 1, 4}, {4, 2, 5},
        {2, 264, 6}, {8, 4, 7}, {264, 8, 8},
    };
    for (const Case& c : cases) {
        int32_t type = -1;
        EXPECT_EQ(SgsFindComparisonType(c.a, c.b, &type), 0);
        EXPECT_EQ(type, c.type) << c.a << " " << c.b;
    }
    // The odd starting value shows that a failed lookup leaves the output alone. Type 6 is refused
    // although it joins the bits of 2 and 4, so base types are matched as whole values.
    int32_t type = 42;
    EXPECT_EQ(SgsFindComparisonType(0, 1, &type), SG_NO_RESULT);
    EXPECT_EQ(SgsFindComparisonType(8, 6, &type), SG_NO_RESULT);
    EXPECT_EQ(type, 42);
}

TEST(Shape, PredicatesOnTypesAndInactiveShapes)
{
    auto s = make_shape();
    // The type is set on a shape without points, as these predicates read the entity alone. 264 is
    // 8 for an area plus 256 for multipart.
    s->entity = 264;
    EXPECT_EQ(SgShapeIsPolygon(s.get()), 1);
    EXPECT_EQ(SgShapeIsMultipart(s.get()), 1);
    EXPECT_EQ(SgShapeIsLine(s.get()), 0);
    int32_t type = 0;
    EXPECT_EQ(SgShapeGetType(s.get(), &type), 0);
    EXPECT_EQ(type, 264);
    EXPECT_EQ(SgShapeGetType(s.get(), nullptr), SG_INVALID_POINTER);
    // The predicates have no way to report an error and answer 0 for a null or inactive shape. A 0
    // from SgShapeIsNil is therefore no proof that the shape holds points; SgShapeGetType does
    // return a status.
    EXPECT_EQ(SgShapeIsNil(nullptr), 0);
    SgShape dead{};
    EXPECT_EQ(SgShapeIsNil(&dead), 0);
    EXPECT_EQ(SgShapeIs32bitSafe(&dead), 0);
    EXPECT_EQ(SgShapeGetType(&dead, &type), SG_INVALID_SHAPE_OBJECT);
}

TEST(Shape, ThirtyTwoBitSafety)
{
    auto s = make_shape();
    EXPECT_EQ(SgShapeIs32bitSafe(s.get()), 1);
    // 2147483647 is the largest value that passes, and one more fails below. The separator's -1
    // does not count against the shape.
    fill(s.get(), SG_ENTITY_LINE, {{1, 1}, {-1, 0}, {2147483647, 2147483647}});
    EXPECT_EQ(SgShapeIs32bitSafe(s.get()), 1);
    s->points[2].x = 2147483648;
    EXPECT_EQ(SgShapeIs32bitSafe(s.get()), 0);
}

TEST(Shape, ShiftMovesOverlappingRangesIntact)
{
    auto s = make_shape();
    const int64_t z[4] = {10, 20, 30, 40};
    const int64_t m[4] = {1, 2, 3, 4};
    fill(s.get(), SG_ENTITY_LINE, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, z, m);
    // Points 1 to 3 move up by two to 3 to 5. Index 3 is both source and target, so a plain
    // forward copy would overwrite the last point before it was moved.
    S_ShiftShapePoints(s.get(), 1, 2);
    EXPECT_EQ(s->points[3].x, 2);
    EXPECT_EQ(s->points[5].x, 4);
    EXPECT_EQ(s->zvalues[4], 30);
    EXPECT_EQ(s->mvalues[5], 4);
    // The shift leaves numpts alone, and the next one needs it to know where the range ends. The
    // caller must also make sure the capacity suffices; here it is 50.
    s->numpts = 6;
    S_ShiftShapePoints(s.get(), 3, -2);
    EXPECT_EQ(s->points[1].x, 2);
    EXPECT_EQ(s->points[3].x, 4);
    EXPECT_EQ(s->zvalues[2], 30);

    SgIntPoint p{};
    S_CopyShapePoint(s.get(), 3, &p);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.z, 40);
    EXPECT_EQ(p.m, 4);
    // The members run x, y, z, m, so 99 goes to the z array and 999 to the measures.
    S_CopyPointToShape(SgIntPoint{9, 9, 99, 999}, s.get(), 0);
    EXPECT_EQ(s->zvalues[0], 99);
    EXPECT_EQ(s->mvalues[0], 999);
}

// Two cached sorted arrays on a shape; the sanitizer build's leak checker confirms that
// emptying, copying over and freeing release every node.
void add_sort_nodes(SgShape* s)
{
    // Two nodes are pushed at the head of the list, so a release that stops after the first node
    // leaves a leak to find. Node and array both come from SgsCalloc because the library frees
    // them.
    for (int i = 0; i < 2; ++i) {
        auto* node = static_cast<SgSortStoreNode*>(SgsCalloc(1, sizeof(SgSortStoreNode)));
        node->sorted = static_cast<POINT_REF*>(SgsCalloc(4, sizeof(POINT_REF)));
        node->count = 4;
        node->next = s->sort_store;
        s->sort_store = node;
    }
}

TEST(Shape, SortStoreIsReleasedWheneverThePointsChangeHands)
{
    auto s = make_shape();
    add_sort_nodes(s.get());
    SgsShapeMakeEmpty(s.get());
    EXPECT_EQ(s->sort_store, nullptr);

    auto other = make_shape();
    add_sort_nodes(s.get());
    add_sort_nodes(other.get());
    // Both shapes hold a store, so the copy must release the old one and leave the source's alone.
    // A shared list would be freed twice when both shapes go.
    ASSERT_EQ(SgsShapeMemcpy(s.get(), other.get()), 0);
    EXPECT_EQ(s->sort_store, nullptr) << "the copy neither keeps its own store nor shares the source's";
    EXPECT_NE(other->sort_store, nullptr);

    // The block comes from the library's allocator because SgShapeFreeArray takes over both the
    // shapes and the array that holds them. Only the second shape has a store, so both cases are
    // run.
    SgShape** array = static_cast<SgShape**>(SgsCalloc(2, sizeof(SgShape*)));
    ASSERT_EQ(SgShapeCreate(nullptr, &array[0]), 0);
    ASSERT_EQ(SgShapeCreate(nullptr, &array[1]), 0);
    add_sort_nodes(array[1]);
    SgShapeFreeArray(2, array);
}

TEST(Strings, KeywordComparisons)
{
    EXPECT_EQ(SgsStricmp("unknown", "UNKNOWN"), 0);
    // The comparison ends with a match as soon as either string runs out, so a shortened keyword
    // or one with a tail counts as equal. A caller that needs an exact match must check the length
    // as well.
    EXPECT_EQ(SgsStricmp("UNK", "UNKNOWN"), 0);
    EXPECT_EQ(SgsStricmp("UNKNOWN_PLUS", "UNKNOWN"), 0);
    EXPECT_EQ(SgsStricmp("", "UNKNOWN"), 0);
    EXPECT_LT(SgsStricmp("UNIT", "UNKNOWN"), 0);
    EXPECT_EQ(SgsStrnicmp("abc", "ABD", 2), 0);
    EXPECT_LT(SgsStrnicmp("abc", "ABD", 3), 0);
    // Unlike SgsStricmp, this one sees a string that ends early as the smaller one. A limit beyond
    // both ends is harmless, as the comparison stops at the terminators.
    EXPECT_GT(SgsStrnicmp("abc", "ab", 5), 0);
    EXPECT_EQ(SgsStrnicmp("abc", "ABC", 10), 0);
    EXPECT_EQ(SgsStrnicmp("x", "y", 0), 0);
}

}  // namespace
