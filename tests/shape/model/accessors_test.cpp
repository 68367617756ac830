// The read side of a shape in plane units: point, part and ring counts, envelope and ranges
// of the whole shape and of a part, area, length and 3D length with their caches, and the
// point lists with part and ring offsets and reversed rings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model_fixtures.h"
#include "shape/model/sg_accessors.h"
#include "shape_fill.h"

namespace {

using sgtest::fill_shape;
using sgtest::join;
using sgtest::kSep;
using sgtest::make_coordref;
using sgtest::make_shape;
using sgtest::square;
using sgtest::square_cw;

// A two-part line of 3 and 4 points (8 entries).
void two_part_line(SgShape* s)
{
    // The separator takes a slot of its own: part 1 fills entries 0 to 2, the separator is entry 3
    // and part 2 fills entries 4 to 7.
    fill_shape(s, SG_ENTITY_LINE | SG_ENTITY_MULTIPART,
               {{0, 0}, {3, 4}, {3, 10}, kSep, {20, 0}, {20, 5}, {26, 13}, {26, 20}});
}

// One part: the square (0,0)-(10,10) with the hole (2,2)-(4,4); a second part (20,0)-(24,4).
void area_with_hole(SgShape* s)
{
    // Entries 0 to 4 hold the outer square, 5 to 9 the hole, 10 the separator and 11 to 15 the
    // second part. Tests below that edit points by index depend on this layout.
    fill_shape(s, SG_ENTITY_AREA | SG_ENTITY_MULTIPART,
               join({square(0, 0, 10), square_cw(2, 2, 2), {kSep}, square(20, 0, 4)}));
}

TEST(Counts, PointsOfATwoPartLine)
{
    auto s = make_shape();
    two_part_line(s.get());
    // Part numbers start at 1, and 0 asks for the whole shape. Its 7 points leave out the
    // separator, though the shape has 8 entries.
    const struct {
        int32_t part;
        SgStatus status;
        int32_t count;
    } cases[] = {{0, 0, 7}, {1, 0, 3}, {2, 0, 4}, {3, SG_INVALID_PART_NUMBER, 0}, {-1, SG_INVALID_PART_NUMBER, 0}};
    for (const auto& c : cases) {
        int32_t n = -1;
        EXPECT_EQ(SgShapeGetNumPoints(s.get(), c.part, 0, &n), c.status) << c.part;
        if (c.status == 0) {
            EXPECT_EQ(n, c.count) << c.part;
        }
    }
    int32_t parts = 0, rings = 0;
    // A line part has no rings to find, so each part counts as one: two parts give two rings, and
    // part 2 alone gives one.
    ASSERT_EQ(SgShapeGetNumParts(s.get(), &parts, &rings), 0);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(rings, 2);
    int32_t sub = 0;
    ASSERT_EQ(SgShapeGetNumSubParts(s.get(), 2, &sub), 0);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(SgShapeGetNumPoints(s.get(), 0, 0, nullptr), SG_INVALID_POINTER);
    // A zero-filled struct that never went through make_shape is refused as an object, even with a
    // valid part number and output pointer.
    SgShape dead{};
    EXPECT_EQ(SgShapeGetNumPoints(&dead, 0, 0, &sub), SG_INVALID_SHAPE_OBJECT);
}

TEST(Counts, MultipointAndRings)
{
    auto s = make_shape();
    // A multipoint carries no separators: each point is a part of its own, so five entries make
    // parts 1 to 5 and part 6 is out of range.
    fill_shape(s.get(), SG_ENTITY_POINT | SG_ENTITY_MULTIPART, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    int32_t n = 0;
    ASSERT_EQ(SgShapeGetNumPoints(s.get(), 5, 0, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(SgShapeGetNumPoints(s.get(), 6, 0, &n), SG_INVALID_PART_NUMBER);

    area_with_hole(s.get());
    // Ring numbers also start at 1, with 0 for all rings of the part. Part 1 thus gives 10 points
    // for ring 0 and 5 for each of its two rings.
    const struct {
        int32_t part, ring, count;
    } cases[] = {{0, 0, 15}, {1, 0, 10}, {1, 1, 5}, {1, 2, 5}, {2, 0, 5}, {2, 1, 5}};
    for (const auto& c : cases) {
        ASSERT_EQ(SgShapeGetNumPoints(s.get(), c.part, c.ring, &n), 0) << c.part << "/" << c.ring;
        EXPECT_EQ(n, c.count) << c.part << "/" << c.ring;
    }
    // A ring number past the last one gets the same status as a bad part number.
    EXPECT_EQ(SgShapeGetNumPoints(s.get(), 1, 3, &n), SG_INVALID_PART_NUMBER);
    ASSERT_EQ(SgShapeGetNumSubParts(s.get(), 1, &n), 0);
    EXPECT_EQ(n, 2);
    // Part 0 adds up the rings of every part: 2 in the first and 1 in the second.
    ASSERT_EQ(SgShapeGetNumSubParts(s.get(), 0, &n), 0);
    EXPECT_EQ(n, 3);
    int32_t parts = 0, rings = 0;
    ASSERT_EQ(SgShapeGetNumParts(s.get(), &parts, &rings), 0);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(rings, 3);
    EXPECT_EQ(SgShapeGetNumSubParts(s.get(), 3, &n), SG_INVALID_PART_NUMBER);

    // One point left over after the second part's ring starts no ring: the part does not parse,
    // as the point writers find it.
    const SgSimpleIntPoint kept14 = s->points[14], kept15 = s->points[15];
    // Entry 14 now repeats (20,0), so the ring closes over entries 11 to 14 and (21,0) in entry 15
    // is left alone.
    s->points[14] = s->points[11];
    s->points[15] = SgSimpleIntPoint{21, 0};
    EXPECT_EQ(SgShapeGetNumSubParts(s.get(), 2, &n), SG_SHAPE_INTEGRITY_ERROR);
    // The status stays 0 for a shape whose rings do not parse; only the zero ring count shows it.
    ASSERT_EQ(SgShapeGetNumParts(s.get(), &parts, &rings), 0);
    EXPECT_EQ(rings, 0);
    // Both points must go back before the next case: with entry 14 still at (20,0) the ring would
    // close early, and the same leftover point would be tested again.
    s->points[14] = kept14;
    s->points[15] = kept15;

    s->points[15] = SgSimpleIntPoint{21, 0}; // the second part no longer closes
    EXPECT_EQ(SgShapeGetNumSubParts(s.get(), 2, &n), SG_SHAPE_INTEGRITY_ERROR);
    // The total for the whole shape needs every part to parse, so the damaged second part fails it
    // although the first part is intact.
    EXPECT_EQ(SgShapeGetNumSubParts(s.get(), 0, &n), SG_SHAPE_INTEGRITY_ERROR);
    ASSERT_EQ(SgShapeGetNumParts(s.get(), &parts, &rings), 0);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(rings, 0);
}

TEST(Extent, NilShapeAndRangesWithoutArrays)
{
    auto s = make_shape();
    SgEnvelope e{};
    // An unfilled shape yields an inverted envelope, with each minimum far above its maximum, so
    // it cannot be taken for a real extent at the origin.
    ASSERT_EQ(SgShapeGetExtent(s.get(), 0, &e), 0);
    EXPECT_EQ(e.minx, 9.999e35);
    EXPECT_EQ(e.miny, 9.999e35);
    EXPECT_EQ(e.maxx, -9.999e35);
    EXPECT_EQ(e.maxy, -9.999e35);
    two_part_line(s.get());
    double lo = 1, hi = 1;
    // Without a z array the range is 0 to 0, while without measures it is NaN to NaN. Both calls
    // succeed, so a caller has to look at the values.
    ASSERT_EQ(SgShapeGetZRange(s.get(), 0, &lo, &hi), 0);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    ASSERT_EQ(SgShapeGetMRange(s.get(), 2, &lo, &hi), 0);
    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
    EXPECT_EQ(SgShapeGetExtent(s.get(), -1, &e), SG_INVALID_PART_NUMBER);
    EXPECT_EQ(SgShapeGetExtent(s.get(), 3, &e), SG_INVALID_PART_NUMBER);
}

TEST(Extent, WholeShapeAndPartInPlaneUnits)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 100, 200, 10), 0);
    ASSERT_EQ(SgCoordRefSetM(cr.get(), 0, 10), 0);
    auto s = make_shape(cr.get());
    // Plane values are the stored ones divided by 10 plus the offset: x 200 becomes 200 / 10 + 100
    // = 120. A measure of -1 means missing, and the 0 in fourth place belongs to the separator;
    // were it read as a measure, the lower bound would be 0 and not 5 / 10 = 0.5.
    fill_shape(s.get(), SG_ENTITY_LINE | SG_ENTITY_MULTIPART,
               {{0, 0}, {30, 40}, {30, 100}, kSep, {200, 0}, {200, 50}}, {}, {-1, 15, 5, 0, -1, -1});
    SgEnvelope e{};
    ASSERT_EQ(SgShapeGetExtent(s.get(), 0, &e), 0);
    EXPECT_EQ(SgsShapeIsExtentFlagSet(s.get()), 1);
    EXPECT_DOUBLE_EQ(e.minx, 100);
    EXPECT_DOUBLE_EQ(e.miny, 200);
    EXPECT_DOUBLE_EQ(e.maxx, 120);
    EXPECT_DOUBLE_EQ(e.maxy, 210);
    ASSERT_EQ(SgShapeGetExtent(s.get(), 2, &e), 0);
    EXPECT_DOUBLE_EQ(e.minx, 120);
    EXPECT_DOUBLE_EQ(e.maxy, 205);
    double lo = 0, hi = 0;
    ASSERT_EQ(SgShapeGetMRange(s.get(), 0, &lo, &hi), 0);
    EXPECT_DOUBLE_EQ(lo, 0.5);
    EXPECT_DOUBLE_EQ(hi, 1.5);
    ASSERT_EQ(SgShapeGetMRange(s.get(), 2, &lo, &hi), 0); // every measure of part 2 is missing
    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
}

TEST(Measures, LengthAndAreaOfParts)
{
    auto cr = make_coordref();
    // With 2 system units to a plane unit, lengths are divided by 2 and areas by 2 * 2 = 4, which
    // gives the divisors in the expectations below.
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 2), 0);
    auto s = make_shape(cr.get());
    two_part_line(s.get());
    double v = 0;
    ASSERT_EQ(SgShapeGetLength(s.get(), 1, &v), 0);
    EXPECT_DOUBLE_EQ(v, 11.0 / 2); // 5 + 6 system units
    ASSERT_EQ(SgShapeGetLength(s.get(), 2, &v), 0);
    EXPECT_DOUBLE_EQ(v, 22.0 / 2); // 5 + 10 + 7
    ASSERT_EQ(SgShapeGetLength(s.get(), 0, &v), 0);
    EXPECT_DOUBLE_EQ(v, 33.0 / 2);
    ASSERT_EQ(SgShapeGetArea(s.get(), 0, &v), 0);
    EXPECT_EQ(v, 0);

    area_with_hole(s.get());
    ASSERT_EQ(SgShapeGetArea(s.get(), 1, &v), 0);
    // The hole is taken off: 100 - 4 = 96 system units for part 1, and the second part's 16 brings
    // the whole to 112.
    EXPECT_DOUBLE_EQ(v, 96.0 / 4);
    ASSERT_EQ(SgShapeGetArea(s.get(), 0, &v), 0);
    EXPECT_DOUBLE_EQ(v, 112.0 / 4);
    EXPECT_EQ(SgShapeGetArea(s.get(), 3, &v), SG_INVALID_PART_NUMBER);
    // The perimeter of a part is that of its rings, without a leg between them.
    ASSERT_EQ(SgShapeGetLength(s.get(), 1, &v), 0);
    // The hole's boundary adds to the perimeter: 40 + 8 = 48 for part 1, then 16 more for the
    // second part.
    EXPECT_DOUBLE_EQ(v, 48.0 / 2);
    ASSERT_EQ(SgShapeGetLength(s.get(), 0, &v), 0);
    EXPECT_DOUBLE_EQ(v, 64.0 / 2);
}

TEST(Measures, WholeShapeValuesAreCached)
{
    auto s = make_shape();
    area_with_hole(s.get());
    double area = 0, length = 0;
    SgEnvelope e{};
    // These whole-shape calls (part 0) fill the caches that the later calls must answer from.
    ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0);
    ASSERT_EQ(SgShapeGetLength(s.get(), 0, &length), 0);
    ASSERT_EQ(SgShapeGetExtent(s.get(), 0, &e), 0);
    // Change the points behind the caches' back: a second call must not look at them.
    for (int i = 0; i < 5; ++i) s->points[i].x *= 3;
    // Tripling x in the outer ring makes it 30 wide, so a fresh computation would give area 312
    // and a maximum x of 30 instead of the cached 112 and 24.
    ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0);
    EXPECT_EQ(area, 112);
    ASSERT_EQ(SgShapeGetLength(s.get(), 0, &length), 0);
    EXPECT_EQ(length, 64);
    ASSERT_EQ(SgShapeGetExtent(s.get(), 0, &e), 0);
    EXPECT_EQ(e.maxx, 24);
    // Clearing the flags makes them recompute.
    SgsShapeSetCalcFlags(s.get(), 0);
    ASSERT_EQ(SgShapeGetExtent(s.get(), 0, &e), 0);
    EXPECT_EQ(e.maxx, 30);
    ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0);
    EXPECT_EQ(area, 300 - 4 + 16);
}

TEST(Measures, ThreeDLength)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 1000), 0);
    ASSERT_EQ(SgCoordRefSetZ(cr.get(), 0, 100), 0);
    auto s = make_shape(cr.get());
    fill_shape(s.get(), SG_ENTITY_LINE, {{0, 0}, {3000, 4000}}, {0, 12000});
    double v = 0;
    // Heights and plane coordinates must share one scale before they can be combined: 100 z units
    // against 1000 xy units is refused.
    EXPECT_EQ(SgShapeGet3DLength(s.get(), 0, &v), SG_COORDREFS_INCOMPATIBLE);
    ASSERT_EQ(SgCoordRefSetZ(s->coordref, 0, 1000), 0);
    ASSERT_EQ(SgShapeGet3DLength(s.get(), 0, &v), 0);
    // At 1000 units on every axis the legs are 3, 4 and 12, and the root of 9 + 16 + 144 is 13.
    EXPECT_DOUBLE_EQ(v, 13);
    ASSERT_EQ(SgShapeGet3DLength(s.get(), 1, &v), 0);
    EXPECT_DOUBLE_EQ(v, 13);
    auto flat = make_shape(s->coordref);
    fill_shape(flat.get(), SG_ENTITY_LINE, {{0, 0}, {3000, 4000}});
    ASSERT_EQ(SgShapeGet3DLength(flat.get(), 0, &v), 0);
    // A line without heights has 3D length 0, not its plane length of 5.
    EXPECT_EQ(v, 0);
}

TEST(PointLists, TwoPartLineWithOffsets)
{
    auto s = make_shape();
    two_part_line(s.get());
    std::vector<SgSimplePoint> pts(7);
    int32_t parts[2] = {-1, -1}, rings[2] = {-1, -1};
    // With a ring array given, part offsets index that array and ring offsets index the points:
    // part 2 starts at ring 1, which starts at point 3. Point offsets skip the separator.
    ASSERT_EQ(SgShapeGetAllPoints(s.get(), 1, parts, rings, pts.data(), nullptr, nullptr), 0);
    EXPECT_EQ(parts[0], 0);
    EXPECT_EQ(parts[1], 1);
    EXPECT_EQ(rings[0], 0);
    EXPECT_EQ(rings[1], 3);
    EXPECT_EQ(pts[3].x, 20);
    // Without a ring array the part offsets index the points directly, so part 2 now starts at 3
    // instead of 1.
    ASSERT_EQ(SgShapeGetAllPoints(s.get(), 2, parts, nullptr, pts.data(), nullptr, nullptr), 0);
    EXPECT_EQ(parts[1], 3);
    EXPECT_EQ(pts[0].y, 0); // lines keep their order under the reversing option
    EXPECT_EQ(pts[6].y, 20);
}

TEST(PointLists, AreaRingsReversedAndOffsets)
{
    auto s = make_shape();
    // Each measure equals its own entry index, so the measures written out show which stored entry
    // every output point came from.
    fill_shape(s.get(), SG_ENTITY_AREA | SG_ENTITY_MULTIPART,
               join({square(0, 0, 10), square_cw(2, 2, 2), {kSep}, square(20, 0, 4)}),
               std::vector<int64_t>(16, 0), std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12, 13, 14, 15});
    std::vector<SgSimplePoint> pts(15);
    std::vector<double> m(15);
    int32_t parts[2], rings[3];
    ASSERT_EQ(SgShapeGetAllPoints(s.get(), 2, parts, rings, pts.data(), nullptr, m.data()), 0);
    EXPECT_EQ(parts[0], 0);
    EXPECT_EQ(parts[1], 2); // index of the part's first ring
    EXPECT_EQ(rings[0], 0);
    EXPECT_EQ(rings[1], 5);
    EXPECT_EQ(rings[2], 10);
    // The first ring written from its last point: (0,0), (0,10), (10,10) ...
    EXPECT_EQ(pts[1].x, 0);
    EXPECT_EQ(pts[1].y, 10);
    // Each ring is reversed in its own place: output 0 to 4 reads entries 4 down to 0, and output
    // 10, the first point of the second part, reads entry 15.
    EXPECT_EQ(m[0], 4);
    EXPECT_EQ(m[4], 0);
    EXPECT_EQ(m[10], 15);

    int32_t ring_offsets[2] = {-1, -1};
    ASSERT_EQ(SgShapeGetPoints(s.get(), 1, 1, ring_offsets, pts.data(), nullptr, nullptr), 0);
    EXPECT_EQ(ring_offsets[0], 0);
    EXPECT_EQ(ring_offsets[1], 5);
    EXPECT_EQ(pts[1].x, 10); // stored order
    // Here a single part must be named: 0, which means the whole shape in the calls above, is
    // refused.
    EXPECT_EQ(SgShapeGetPoints(s.get(), 0, 1, nullptr, pts.data(), nullptr, nullptr), SG_INVALID_PART_NUMBER);
    EXPECT_EQ(SgShapeGetPoints(s.get(), 3, 1, nullptr, pts.data(), nullptr, nullptr), SG_INVALID_PART_NUMBER);
    // The offset arrays may be null, but the point array may not.
    EXPECT_EQ(SgShapeGetAllPoints(s.get(), 1, nullptr, nullptr, nullptr, nullptr, nullptr), SG_INVALID_POINTER);
}

// A part of more than 1001 points walks its rings through the sorted array and keeps it.
TEST(PointLists, LargePartUsesTheSortStore)
{
    auto s = make_shape();
    std::vector<SgSimpleIntPoint> pts = square(0, 0, 100000);
    for (int k = 0; k < 300; ++k) {
        const auto hole = square_cw(10 + k * 300, 10, 100);
        pts.insert(pts.end(), hole.begin(), hole.end());
    }
    // The shell and 300 disjoint holes of 5 points each make 1505 entries in a single part, enough
    // to pass the threshold.
    fill_shape(s.get(), SG_ENTITY_AREA, pts);
    std::vector<SgSimplePoint> out(pts.size());
    std::vector<int32_t> rings(301);
    int32_t part = -1;
    ASSERT_EQ(SgShapeGetAllPoints(s.get(), 1, &part, rings.data(), out.data(), nullptr, nullptr), 0);
    EXPECT_EQ(part, 0);
    // Every ring has 5 points, so ring k must start at 5 * k; a ring missed or found out of order
    // would break the sequence.
    for (int k = 0; k < 301; ++k) ASSERT_EQ(rings[k], 5 * k);
#ifdef QUILLET_MORVANE_REVISION
    // Builds with this macro defined expect no stored array after the call; the ring offsets
    // checked above are the same in both builds.
    EXPECT_EQ(s->sort_store, nullptr);
#else
    ASSERT_NE(s->sort_store, nullptr);
    EXPECT_EQ(s->sort_store->count, static_cast<int32_t>(pts.size()));
#endif
}

TEST(CoordRef, CopiedOutAndParametricKindZero)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 1, 2, 50), 0);
    auto s = make_shape(cr.get());
    auto out = make_coordref();
    ASSERT_EQ(SgShapeGetCoordRef(s.get(), out.get()), 0);
    EXPECT_EQ(out->xyunits, 50);
    EXPECT_EQ(out->falsey, 2);
    // Starting from -1 shows that the call really writes the 0.
    int32_t kind = -1;
    ASSERT_EQ(SgShapeGetParametricType(s.get(), &kind), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(SgShapeGetCoordRef(s.get(), nullptr), SG_INVALID_POINTER);
}

}  // namespace
