/* Segment primitives: intersection codes and rounded crossings, the point-on-segment test,
 * perpendicular feet, side test, offsets, direction classes, the 3D intersection and the
 * comparators. */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "shape/kernel/sg_segment.h"

namespace {

using P = SgSimpleIntPoint;

// One pair of segments with the code expected from each of the three functions, kept apart because
// they can differ. The written flag is separate from the codes, since LinSect can store a crossing
// and still answer 0.
struct SectCase {
    const char* name;
    P a[2], b[2];
    int linsect, sectync, getsect;
    bool written;
    P point; /* crossing LinSect writes, when written */
};

// Codes in the rows: 0 for no meeting, 1 for a single crossing, 2 for segments on one line that
// share something. In "cross rounded up" the lines y = x + 5 and y = 10 - x meet at (2.5, 7.5),
// stored as (3, 8). In "lines cross beyond" the crossing (20, 10) lies past x = 10, where the
// first segment ends, so the code is 0 though the point is written. A zero-length segment on the
// other gives 2, except from GetSect, which gives 0.
const SectCase kSectCases[] = {
    {"cross", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, 1, 1, 1, true, {5, 5}},
    {"cross rounded up", {{0, 5}, {5, 10}}, {{0, 10}, {5, 5}}, 1, 1, 1, true, {3, 8}},
    {"touch at end", {{0, 0}, {10, 0}}, {{5, 0}, {5, 7}}, 1, 1, 1, true, {5, 0}},
    {"collinear end to end", {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, 2, 2, 2, false, {}},
    {"collinear overlap", {{0, 0}, {10, 10}}, {{5, 5}, {20, 20}}, 2, 2, 2, false, {}},
    {"collinear apart", {{0, 0}, {10, 0}}, {{11, 0}, {20, 0}}, 0, 0, 0, false, {}},
    {"parallel", {{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, 0, 0, 0, false, {}},
    {"lines cross beyond", {{0, 10}, {10, 10}}, {{20, 15}, {20, 5}}, 0, 0, 0, true, {20, 10}},
    {"zero length on segment", {{5, 5}, {5, 5}}, {{0, 0}, {10, 10}}, 2, 2, 0, false, {}},
    {"zero length off segment", {{5, 6}, {5, 6}}, {{0, 0}, {10, 10}}, 0, 0, 0, false, {}},
};

TEST(SegmentIntersection, CodesAndCrossings)
{
    for (const SectCase& c : kSectCases) {
        SCOPED_TRACE(c.name);
        // No row expects a crossing at -7, so a value still there afterwards shows that LinSect
        // left the output alone.
        P out = {-7, -7};
        EXPECT_EQ(SgsLinSect(c.a, c.b, &out), c.linsect);
        if (c.written) {
            EXPECT_EQ(out.x, c.point.x);
            EXPECT_EQ(out.y, c.point.y);
        } else {
            EXPECT_EQ(out.x, -7);
            EXPECT_EQ(out.y, -7);
        }
        EXPECT_EQ(SgsSectync(c.a, c.b), c.sectync);
        P two[2];
        EXPECT_EQ(SgsGetSect(c.a, c.b, two), c.getsect);
        /* The answers do not depend on the order of the segments. */
        P swapped;
        // Only the code is compared for the swapped order; the stored point is not checked.
        EXPECT_EQ(SgsLinSect(c.b, c.a, &swapped), c.linsect);
        EXPECT_EQ(SgsSectync(c.b, c.a), c.sectync);
    }
}

TEST(SegmentIntersection, GetSectCollectsSharedEndFromBothSides)
{
    const P a[2] = {{0, 0}, {10, 0}}, b[2] = {{10, 0}, {20, 0}};
    // Zeroed first, so a slot that GetSect failed to fill could not pass for the expected 10.
    P out[2] = {};
    ASSERT_EQ(SgsGetSect(a, b, out), 2);
    EXPECT_EQ(out[0].x, 10);
    EXPECT_EQ(out[1].x, 10);
    /* Overlap: the inner end points. */
    const P c[2] = {{0, 0}, {10, 0}}, d[2] = {{4, 0}, {30, 0}};
    // The x ranges 0..10 and 4..30 share 4..10, so one point comes from each segment.
    ASSERT_EQ(SgsGetSect(c, d, out), 2);
    EXPECT_EQ(out[0].x, 4);
    EXPECT_EQ(out[1].x, 10);
}

TEST(SegmentIntersection, RoundingSecondChanceOnlyInLinSect)
{
    /* The lines cross at (10.4, 0): past the end of the first segment, but the rounded
     * crossing (10, 0) lies on both segments. */
    const P a[2] = {{0, 0}, {10, 0}}, b[2] = {{10, 4}, {11, -6}};
    P out;
    EXPECT_EQ(SgsLinSect(a, b, &out), 1);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 0);
    // Sectync has no such second try: the exact crossing at x = 10.4 misses the first segment, so
    // the same pair gives 0.
    EXPECT_EQ(SgsSectync(a, b), 0);
}

TEST(SegmentIntersection, CrossingOutsideTheGridIsNotWritten)
{
    /* Nearly parallel lines meeting left of the grid, at x = -5e6. */
    const P c[2] = {{0, 10}, {1000000, 9}}, d[2] = {{0, 20}, {1000000, 21}};
    P out = {-7, -7};
    // Unlike the "lines cross beyond" row, where a crossing off the segments but on the grid is
    // stored, nothing may be written here.
    EXPECT_EQ(SgsLinSect(c, d, &out), 0);
    EXPECT_EQ(out.x, -7);
}

TEST(PointOnLine, FootRoundsToThePoint)
{
    const P seg[2] = {{0, 0}, {3, 1}};
    // The foot of (x, y) on this segment is (3t, t) with t = (3x + y) / 10. For (2, 1), t = 0.7
    // gives (2.1, 0.7), which rounds back to (2, 1): on. For (1, 1), t = 0.4 gives (1.2, 0.4),
    // which rounds to (1, 0): off. (4, 1) does round to itself, but it lies past the end (3, 1).
    const struct {
        P p;
        int on;
    } cases[] = {{{1, 0}, 1}, {{2, 1}, 1}, {{1, 1}, 0}, {{0, 0}, 1}, {{3, 1}, 1},
                 {{4, 1}, 0}, {{3, 0}, 0}, {{2, 0}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(SgsPointOnLine(seg, &c.p), c.on);
    }
    const P vertical[2] = {{5, 0}, {5, 10}};
    const P on = {5, 7}, off = {5, 11};
    EXPECT_EQ(SgsPointOnLine(vertical, &on), 1);
    EXPECT_EQ(SgsPointOnLine(vertical, &off), 0);
}

TEST(PointOnLine, LongSegmentNearTheGridLimit)
{
    /* The perpendicular test segment would leave the 2^53 range and is shortened. */
    const int64_t big = (int64_t{1} << 53) - 10;
    const P seg[2] = {{1, 1}, {big, big / 2}};
    // About 1000 units above the segment, so the shortened test segment must still tell it apart.
    const P off = {big / 2, big / 4 + 1000};
    EXPECT_EQ(SgsPointOnLine(seg, &off), 0);
    const P diag[2] = {{1, 1}, {big, big}};
    const P on = {big / 2, big / 2};
    EXPECT_EQ(SgsPointOnLine(diag, &on), 1);
}

TEST(PointOnLine, PointsExactlyOnADiagonalNearTheGridLimit)
{
    /* Every grid point of the line is its own foot, however far out the coordinates are. */
    const int64_t big = (int64_t{1} << 53) - 2;
    const P anti[2] = {{0, big}, {big, 0}};
    const P steep[2] = {{0, 0}, {big / 2, big}};
    int missed = 0;
    for (int64_t k = 1; k < 4000; k += 7) {
        const int64_t x = big / 4000 * k;
        // Halving and doubling in integers keeps the point on y = 2x even when x is odd: x = 7
        // gives (3, 6).
        const P on = {x, big - x}, on_steep = {x / 2, x / 2 * 2};
        missed += SgsPointOnLine(anti, &on) != 1;
        missed += SgsPointOnLine(steep, &on_steep) != 1;
    }
    EXPECT_EQ(missed, 0);
}

TEST(Perpendicular, FootAndBox)
{
    const P seg[2] = {{0, 0}, {10, 0}};
    P p = {4, 7}, out;
    EXPECT_EQ(SgsPerp(seg, &p, &out), 1);
    EXPECT_EQ(out.x, 4);
    EXPECT_EQ(out.y, 0);
    // The foot (14, 0) is past the end at x = 10: the answer is 0, yet the foot is still written.
    p = {14, 3};
    EXPECT_EQ(SgsPerp(seg, &p, &out), 0);
    EXPECT_EQ(out.x, 14);
    // A segment without length has no direction; the answer is 0 and the x written is the point's
    // own 9, not the segment's 3.
    const P dot[2] = {{3, 3}, {3, 3}};
    p = {9, 9};
    EXPECT_EQ(SgsPerp(dot, &p, &out), 0);
    EXPECT_EQ(out.x, 9);
}

TEST(SideAndDistance, Values)
{
    const P a = {0, 0}, b = {1, 0}, left = {0, 1}, right = {0, -1}, on = {5, 0};
    EXPECT_EQ(SgsSideTest(&left, &a, &b), 1.0);
    EXPECT_EQ(SgsSideTest(&right, &a, &b), -1.0);
    EXPECT_EQ(SgsSideTest(&on, &a, &b), 0.0);
    const P c = {3, 4};
    EXPECT_EQ(SgsLineDistance(&a, &c), 5.0);
    EXPECT_EQ(SgsLineDistance(&c, &a), 5.0);
    // The points differ only in x, by 2^53 - 1, which a double still holds exactly.
    const P far = {int64_t{1} << 53, 7};
    const P near = {1, 7};
    EXPECT_EQ(SgsLineDistance(&near, &far), static_cast<double>((int64_t{1} << 53) - 1));
}

TEST(ParallelLine, OffsetsRoundAwayFromZero)
{
    const P a = {100, 100}, b = {110, 100};
    // A positive distance moves a line running towards +x to lower y. The offset is rounded, not
    // the resulting coordinate: 2.5 becomes 3 and gives 97, whereas rounding 97.5 half up would
    // give 98.
    const struct {
        double distance;
        int64_t y;
    } cases[] = {{2.5, 97}, {-2.5, 103}, {2.4, 98}, {0.0, 100}};
    for (const auto& c : cases) {
        P out[2] = {};
        SgsGenParallelLine(&a, &b, out, c.distance);
        EXPECT_EQ(out[0].x, 100);
        EXPECT_EQ(out[1].x, 110);
        EXPECT_EQ(out[0].y, c.y) << c.distance;
        EXPECT_EQ(out[1].y, c.y) << c.distance;
    }
    P out[2] = {{-7, -7}, {-7, -7}};
    // Equal end points give no direction to offset from, so the output stays untouched.
    SgsGenParallelLine(&a, &a, out, 3.0);
    EXPECT_EQ(out[0].x, -7);
}

TEST(PseudoVector, DirectionClasses)
{
    const P o = {0, 0};
    // The larger component picks the class: 0 for +x, 1 for +y, 2 for -x, 3 for -y. The tie (-5,
    // -5) goes to the y class, and a zero vector gives 0.
    const struct {
        P to;
        int v;
    } cases[] = {{{0, 5}, 1}, {{-5, -5}, 3}, {{5, -10}, 3}, {{5, 1}, 0}, {{5, 6}, 1},
                 {{0, 0}, 0}, {{-5, 0}, 2}, {{0, -5}, 3}, {{-1, 5}, 1}};
    for (const auto& c : cases) EXPECT_EQ(SgsPseudoVector(&o, &c.to), c.v) << c.to.x << "," << c.to.y;
    EXPECT_EQ(SgsPseudoVector(nullptr, &o), -1);
}

TEST(Intersection3D, HeightsMustMeet)
{
    const SgIntPoint3D a[2] = {{0, 0, 0}, {10, 10, 10}};
    const SgIntPoint3D b[2] = {{0, 10, 10}, {10, 0, 0}};
    SgIntPoint3D out = {};
    ASSERT_EQ(SgsLSect3D(a, b, &out), 1);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
    EXPECT_EQ(out.z, 5);
    // In plan this also crosses at (5, 5), but its height there is 0 against 5 on the first
    // segment.
    const SgIntPoint3D flat[2] = {{0, 10, 0}, {10, 0, 0}};
    EXPECT_EQ(SgsLSect3D(a, flat, &out), 0);
    /* Same plane line, heights crossing: decided in the x-height plane. */
    const SgIntPoint3D up[2] = {{0, 5, 0}, {10, 5, 10}};
    const SgIntPoint3D down[2] = {{0, 5, 10}, {10, 5, 0}};
    ASSERT_EQ(SgsLSect3D(up, down, &out), 1);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
    EXPECT_EQ(out.z, 5);
    /* Same line in space, overlapping. */
    const SgIntPoint3D along[2] = {{5, 5, 5}, {20, 5, 20}};
    EXPECT_EQ(SgsLSect3D(up, along, &out), 2);
    /* Same plane line at different heights. */
    const SgIntPoint3D above[2] = {{0, 5, 100}, {10, 5, 110}};
    EXPECT_EQ(SgsLSect3D(up, above, &out), 0);
}

TEST(Comparators, SortOrders)
{
    std::vector<P> pts = {{2, 1}, {1, 5}, {1, 2}, {2, 0}};
    qsort(pts.data(), pts.size(), sizeof(P), SgsPComp);
    const P sorted[] = {{1, 2}, {1, 5}, {2, 0}, {2, 1}};
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(pts[i].x, sorted[i].x);
        EXPECT_EQ(pts[i].y, sorted[i].y);
    }
    const SgIntPoint a = {1, 1, 5, 9}, b = {1, 1, 6, 2};
    // The first two members tie. The third (5 against 6) gives -1 here and under mask 1, the
    // fourth (9 against 2) gives 1 under mask 2, and mask 0 looks at neither.
    EXPECT_EQ(SgsPComp3M(&a, &b), -1);
    EXPECT_EQ(SgsPCompMask(&a, &b, 0), 0);
    EXPECT_EQ(SgsPCompMask(&a, &b, 1), -1);
    EXPECT_EQ(SgsPCompMask(&a, &b, 2), 1);
    const SgLink l1 = {{1, 1}, {5, 5}, 0, 0, 0, 0}, l2 = {{1, 1}, {3, 9}, 0, 0, 0, 0};
    // LFComp compares first points and then last points; LBComp starts from the last points. Here
    // the first points tie, so (5, 5) against (3, 9) decides both.
    EXPECT_EQ(SgsLFComp(&l1, &l2), 1);
    EXPECT_EQ(SgsLBComp(&l1, &l2), 1);
    const SgLink l3 = {{0, 0}, {5, 5}, 0, 0, 0, 0};
    EXPECT_EQ(SgsLBComp(&l1, &l3), 1);
    EXPECT_EQ(SgsLFComp(&l3, &l1), -1);
    // VComp puts the larger number first and VAComp the smaller. The links of v1 and vn differ,
    // yet VComp gives 0, because every ordering comparison with NaN is false.
    const SgVertex v1 = {l1, 0.5}, v2 = {l2, 1.5}, vn = {l2, 0.0 / 0.0};
    EXPECT_EQ(SgsVComp(&v1, &v2), 1);
    EXPECT_EQ(SgsVAComp(&v1, &v2), -1);
    EXPECT_EQ(SgsVComp(&v1, &vn), 0);
    const SgVertex3M w1 = {{{0, 0, 0, 0}, {1, 1, 1, 1}, 0, 0, 0, 0}, -1.0};
    // The links differ only in the fourth member of the second point, 1 against 2, which is enough
    // to order them in both link comparators.
    const SgVertex3M w2 = {{{0, 0, 0, 0}, {1, 1, 1, 2}, 0, 0, 0, 0}, 2.0};
    EXPECT_EQ(SgsVComp3M(&w1, &w2), 1);
    EXPECT_EQ(SgsVAComp3M(&w1, &w2), -1);
    EXPECT_EQ(SgsLF3MComp(&w1.link, &w2.link), -1);
    EXPECT_EQ(SgsLB3MComp(&w2.link, &w1.link), 1);
}

} // namespace
