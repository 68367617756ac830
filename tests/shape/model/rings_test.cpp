// Navigation in a shape's point array: part offsets and sizes, rings of area parts under
// both ring-closing rules, part and ring counts, the sorted point-reference arrays and the
// sort store that keeps them, and the same answers from the sorted path of large parts. In
// the QUILLET_MORVANE_REVISION build nothing is sorted and every answer comes from scanning.
#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parts.h"
#include "shape_fill.h"

namespace {

using sgtest::fill_shape;
using sgtest::join;
using sgtest::kSep;
using sgtest::make_shape;
using sgtest::square;
using sgtest::square_cw;

TEST(Parts, OffsetsAndSizesOfAThreePartLine)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_LINE | SG_ENTITY_MULTIPART,
               {{1, 1}, {2, 2}, kSep, {3, 3}, {4, 4}, {5, 5}, kSep, {6, 6}, {7, 7}, {8, 8}, {9, 9}});
    const int32_t expected[] = {-1, 0, 3, 7, -1};
    for (int32_t part = 0; part <= 4; ++part)
        EXPECT_EQ(SgsShapeGetPartOffset(s.get(), part), expected[part]) << "part " << part;
    EXPECT_EQ(SgsShapeGetPartSize(s.get(), 0), 2);
    EXPECT_EQ(SgsShapeGetPartSize(s.get(), 3), 3);
    EXPECT_EQ(SgsShapeGetPartSize(s.get(), 7), 4);
    EXPECT_EQ(SgsShapeGetPartSize(s.get(), 2), 0); // a separator
    EXPECT_EQ(SgsShapeGetPartSize(s.get(), 11), 0);
    int32_t parts = 0, rings = 0;
    SgsShapeGetPartCounts(s.get(), &parts, &rings);
    EXPECT_EQ(parts, 3);
    EXPECT_EQ(rings, 3);
}

TEST(Parts, PointsAreOnePartEachAndNilHasNone)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_POINT | SG_ENTITY_MULTIPART, {{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(SgsShapeGetPartOffset(s.get(), 3), 2);
    EXPECT_EQ(SgsShapeGetPartOffset(s.get(), 4), -1);
    EXPECT_EQ(SgsShapeGetPartSize(s.get(), 2), 1);
    EXPECT_EQ(SgsShapeGetPartSize(s.get(), 3), 0);
    fill_shape(s.get(), SG_ENTITY_NIL, {});
    EXPECT_EQ(SgsShapeGetPartOffset(s.get(), 1), -1);
    EXPECT_EQ(SgsShapeGetPartSize(s.get(), 0), 0);
}

TEST(Rings, SquareWithHoleIsTwoRingsOfFive)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_AREA, join({square(0, 0, 10), square_cw(2, 2, 2)}));
    EXPECT_EQ(SgsShapeGetSubPartCount(s.get(), 0, 9), 2);
    EXPECT_EQ(SgsShapeGetSubPartOffset(s.get(), 0, 9, 1), 0);
    EXPECT_EQ(SgsShapeGetSubPartOffset(s.get(), 0, 9, 2), 5);
    EXPECT_EQ(SgsShapeGetSubPartOffset(s.get(), 0, 9, 3), -1);
    EXPECT_EQ(SgsShapeGetSubPartSize(s.get(), 0, 9, nullptr, 0), 5);
    EXPECT_EQ(SgsShapeGetSubPartSize(s.get(), 5, 9, nullptr, 0), 5);
}

// Nine points whose start point comes back at index 4 and index 8.
TEST(Rings, ClosingRuleDecidesBetweenOneRingAndNone)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_AREA,
               {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {0, 0}});
    EXPECT_EQ(SgsShapeGetSubPartCount(s.get(), 0, 8), 1);
    EXPECT_EQ(SgsShapeGetSubPartSize(s.get(), 0, 8, nullptr, 0), 9);

    s->flags |= SG_FLAG_INCLUSIONS_ARE_RINGS;
    EXPECT_EQ(SgsShapeGetSubPartSize(s.get(), 0, 8, nullptr, 0), 5);
    EXPECT_EQ(SgsShapeGetSubPartOffset(s.get(), 0, 8, 2), 5);
    EXPECT_EQ(SgsShapeGetSubPartSize(s.get(), 5, 8, nullptr, 0), 0);
    EXPECT_EQ(SgsShapeGetSubPartCount(s.get(), 0, 8), 0);
    int32_t parts = -1, rings = -1;
    SgsShapeGetPartCounts(s.get(), &parts, &rings);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(rings, 0);
}

TEST(Rings, UnclosedPartLeavesBothCountsAtZero)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_AREA | SG_ENTITY_MULTIPART,
               join({square(0, 0, 10), {kSep}, {{20, 0}, {30, 0}, {30, 10}, {20, 10}, {21, 0}}}));
    EXPECT_EQ(SgsShapeGetSubPartCount(s.get(), 6, 10), 0);
    EXPECT_EQ(SgsShapeGetSubPartOffset(s.get(), 6, 10, 2), -1);
    int32_t parts = -1, rings = -1;
    SgsShapeGetPartCounts(s.get(), &parts, &rings);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(rings, 0);
    EXPECT_EQ(SgsShapeGetSubPartCount(s.get(), 3, 3), 0); // first >= last
}

// One part of `rings` squares back to back: the first counter-clockwise, the rest holes.
std::vector<SgSimpleIntPoint> many_rings(int rings)
{
    std::vector<SgSimpleIntPoint> pts = square(0, 0, 100000);
    for (int k = 1; k < rings; ++k) {
        const auto hole = square_cw(10 + (k % 300) * 300, 10 + (k / 300) * 300, 100);
        pts.insert(pts.end(), hole.begin(), hole.end());
    }
    return pts;
}

TEST(Rings, LargePartGivesTheScanningAnswers)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_AREA, many_rings(400)); // 2000 points
    const int32_t last = s->numpts - 1;
    EXPECT_EQ(SgsShapeGetSubPartCount(s.get(), 0, last), 400);
    EXPECT_EQ(SgsShapeGetSubPartOffset(s.get(), 0, last, 250), 249 * 5);
    EXPECT_EQ(SgsShapeGetSubPartOffset(s.get(), 0, last, 401), -1);

    POINT_REF* sorted = nullptr;
    int32_t entries = 0;
    const SgStatus st = SgsShapeSortPointArray(s.get(), 0, last, &sorted, &entries);
#ifdef QUILLET_MORVANE_REVISION
    EXPECT_EQ(st, SG_NO_RESULT);
    EXPECT_EQ(s->sort_store, nullptr);
#else
    ASSERT_EQ(st, 0);
    EXPECT_EQ(SgsShapeGetSubPartSize(s.get(), 0, last, sorted, entries), 5);
    EXPECT_EQ(SgsShapeGetSubPartSize(s.get(), 995, last, sorted, entries), 5);
#endif
    SgsFree(sorted);

    // The last ring now starts and ends at the first ring's start point: by the last
    // repetition the whole part is one ring, by the next repetition the count is unchanged.
    s->points[last] = s->points[0];
    s->points[last - 4] = s->points[0];
    EXPECT_EQ(SgsShapeGetSubPartCount(s.get(), 0, last), 1);
    s->flags |= SG_FLAG_INCLUSIONS_ARE_RINGS;
    EXPECT_EQ(SgsShapeGetSubPartCount(s.get(), 0, last), 400);
    EXPECT_EQ(SgsShapeGetSubPartOffset(s.get(), 0, last, 400), last - 4);
}

#ifndef QUILLET_MORVANE_REVISION

TEST(SortStore, SecondCallForARangeComesFromTheStore)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_AREA, {{5, 5}, {1, 9}, {5, 1}, {1, 9}, {5, 5}});
    POINT_REF* a = nullptr;
    int32_t n = 0;
    ASSERT_EQ(SgsShapeSortPointArray(s.get(), 0, 4, &a, &n), 0);
    ASSERT_EQ(n, 5);
    const int32_t order[] = {1, 3, 2, 0, 4}; // by x, y, then index
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i].index, order[i]);
    const SgSortStoreNode* node = s->sort_store;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->next, nullptr);

    // Scramble the caller's copy: the store's copy must come back unchanged.
    for (int i = 0; i < 5; ++i) a[i] = POINT_REF{0, 0, 0};
    ASSERT_EQ(SgsShapeSortPointArray(s.get(), 0, 4, &a, &n), 0);
    EXPECT_EQ(s->sort_store, node);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i].index, order[i]);

    // A changed first point makes the store stale: it is rebuilt from the points.
    s->points[0] = SgSimpleIntPoint{0, 0};
    s->points[4] = SgSimpleIntPoint{0, 0};
    ASSERT_EQ(SgsShapeSortPointArray(s.get(), 0, 4, &a, &n), 0);
    ASSERT_NE(s->sort_store, nullptr);
    EXPECT_EQ(s->sort_store->first_x, 0);
    EXPECT_EQ(s->sort_store->next, nullptr);
    EXPECT_EQ(a[0].index, 0);
    EXPECT_EQ(a[1].index, 4);
    SgsFree(a);
}

TEST(SortStore, CallerArrayIsResizedAndBadArgumentsRefused)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_LINE, {{3, 3}, {2, 2}, {1, 1}});
    auto* a = static_cast<POINT_REF*>(SgsCalloc(1, sizeof(POINT_REF)));
    int32_t n = 1;
    ASSERT_EQ(SgsShapeSortPointArray(s.get(), 0, 2, &a, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(a[0].index, 2);
    ASSERT_EQ(SgsShapeSortPointArray(s.get(), 1, 2, &a, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_NE(s->sort_store->next, nullptr); // two ranges cached
    EXPECT_EQ(SgsShapeSortPointArray(s.get(), 0, 2, nullptr, &n), SG_INVALID_POINTER);
    EXPECT_EQ(SgsShapeSortPointArray(s.get(), 0, 2, &a, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgsShapeSortPointArray(s.get(), 0, 3, &a, &n), SG_INVALID_PARAM_VALUE);
    SgsFree(a);
}

#endif

TEST(SearchPointRef, FindsTheClosingRepetition)
{
    auto s = make_shape();
    // Entries sorted by x, y, index: the point (1,1) at indices 0, 4 and 8.
    const POINT_REF sorted[] = {{1, 1, 0}, {1, 1, 4}, {1, 1, 8}, {2, 2, 1}, {3, 3, 2}};
    POINT_REF out{};
    EXPECT_EQ(SgsShapeSearchPointRef(s.get(), sorted, 5, &out, POINT_REF{1, 1, 0}), 0);
    EXPECT_EQ(out.index, 8);
    s->flags |= SG_FLAG_INCLUSIONS_ARE_RINGS;
    EXPECT_EQ(SgsShapeSearchPointRef(s.get(), sorted, 5, &out, POINT_REF{1, 1, 0}), 0);
    EXPECT_EQ(out.index, 4);
    // The next entry has other coordinates: it closes nothing.
    EXPECT_EQ(SgsShapeSearchPointRef(s.get(), sorted, 5, &out, POINT_REF{1, 1, 8}), SG_NO_RESULT);
    EXPECT_EQ(SgsShapeSearchPointRef(s.get(), sorted, 5, &out, POINT_REF{3, 3, 2}), SG_NO_RESULT);
    EXPECT_EQ(SgsShapeSearchPointRef(s.get(), sorted, 5, &out, POINT_REF{2, 2, 7}), SG_NO_RESULT);
    EXPECT_EQ(SgsShapeSearchPointRef(s.get(), nullptr, 5, &out, POINT_REF{1, 1, 0}), SG_INVALID_POINTER);
    EXPECT_EQ(SgsShapeSearchPointRef(s.get(), sorted, 5, nullptr, POINT_REF{1, 1, 0}), SG_INVALID_POINTER);
}

TEST(Comparators, OrderByXThenYThenIndex)
{
    const POINT_REF a{1, 2, 5}, b{1, 2, 6}, c{1, 3, 0}, d{0, 9, 9};
    EXPECT_EQ(S_sort_POINT_REF(&a, &b), -1);
    EXPECT_EQ(S_sort_POINT_REF(&b, &a), 1);
    EXPECT_EQ(S_sort_POINT_REF(&a, &a), 0);
    EXPECT_EQ(S_sort_POINT_REF(&b, &c), -1);
    EXPECT_EQ(S_sort_POINT_REF(&d, &a), -1);
    EXPECT_EQ(S_search_POINT_REF(&a, &b), 0);
    EXPECT_EQ(S_search_POINT_REF(&c, &a), 1);
    const SgSimpleIntPoint p{1, 2}, q{1, 3}, r{0, 9};
    EXPECT_EQ(S_sort_SgSimpleIntPoint(&p, &q), -1);
    EXPECT_EQ(S_sort_SgSimpleIntPoint(&r, &p), -1);
    EXPECT_EQ(S_sort_SgSimpleIntPoint(&q, &q), 0);
}

}  // namespace
