// Geographic extents: point tests across the date line, relation codes at corners and
// edges, measures of degenerate extents, equality of cleared extents, the world test
// and the pieces of intersection and containment across the date line.
#include "hzn_fixture.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.006694379990141317;

// Bounds go in as west, south, east, north, all in degrees, followed by the prime meridian the
// longitudes are counted from. The unit factor kDegree stands last, so every extent built here is
// converted the same way.
qo_gcs_extent deg(double w, double s, double e, double n, double pm = 0.0)
{
    return {w, s, e, n, pm, kDegree};
}

}  // namespace

TEST(GcsExtent, EmptyAndCleared)
{
    qo_gcs_extent a = deg(0, 0, 10, 10), b = deg(0, 0, 10, 10);
    EXPECT_EQ(qo_gcs_extent_is_empty(&a), 0);
    EXPECT_EQ(qo_gcs_extent_is_empty(nullptr), 1);
    qo_gcs_extent_clear(&a);
    EXPECT_EQ(qo_gcs_extent_is_empty(&a), 1);
    // Equality must see emptiness as a state: a cleared extent differs from a live one, yet equals
    // another cleared one even though both started from the same bounds.
    EXPECT_EQ(qo_gcs_extent_eq(&a, &b), 0);
    qo_gcs_extent_clear(&b);
    EXPECT_EQ(qo_gcs_extent_eq(&a, &b), 1);
    EXPECT_EQ(qo_gcs_extent_inside(&a, 0, 0, kDegree, 0), 0);
    EXPECT_EQ(qo_gcs_extent_area_wgs1984(&a), 0.0);
}

TEST(GcsExtent, InsideAcrossTheDateLine)
{
    // West greater than east marks an extent that crosses the date line. This one runs 20 degrees,
    // from 170 through 180 to -170, so longitude -175 is inside and 0 is not.
    const qo_gcs_extent e = deg(170, -10, -170, 10);
    EXPECT_EQ(qo_gcs_extent_inside(&e, 180, 0, kDegree, 0), 1);
    EXPECT_EQ(qo_gcs_extent_inside(&e, -175, 5, kDegree, 0), 1);
    EXPECT_EQ(qo_gcs_extent_inside(&e, 0, 0, kDegree, 0), 0);
    EXPECT_EQ(qo_gcs_extent_inside(&e, 180, 11, kDegree, 0), 0);
    // The point's own prime meridian moves it: 170 about a meridian 10 degrees east is 180.
    EXPECT_EQ(qo_gcs_extent_inside(&e, 160, 0, kDegree, 20), 1);
}

TEST(GcsExtent, RelationAtCornersEdgesAndInside)
{
    const qo_gcs_extent e = deg(0, 0, 10, 20);
    const struct {
        double lon, lat;
        // Expected code: 3 at a corner, 1 on an edge away from the corners, 4 strictly inside, 0
        // outside. For example (0, 10) lies on the west edge midway up, while (0, 0) meets two
        // edges at once.
        int code;
    } cases[] = {{0, 0, 3}, {10, 20, 3}, {10, 0, 3}, {0, 10, 1}, {5, 20, 1}, {5, 10, 4}, {11, 10, 0}, {5, 21, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(qo_gcs_extent_relation(&e, c.lon, c.lat, kDegree, 0), c.code) << c.lon << " " << c.lat;
}

TEST(GcsExtent, MeasureOfAreasAndDegenerateExtents)
{
    // With no height there is no area, so the measure becomes a length: a quarter of the equator,
    // a times pi/2, about 10018754 m.
    const qo_gcs_extent quarter_equator = deg(0, 0, 90, 0);
    EXPECT_NEAR(qo_gcs_extent_measure_wgs1984(&quarter_equator), kWgsA * kHalfPi, 1e-6);
    const qo_gcs_extent meridian = deg(10, 0, 10, 90);
    EXPECT_NEAR(qo_gcs_extent_measure(&meridian, kWgsA, kWgsE2), 10001965.729, 1e-3);  // the quadrant
    // Without width or height neither an area nor a length is left, and the measure is exactly
    // zero.
    const qo_gcs_extent point = deg(10, 10, 10, 10);
    EXPECT_EQ(qo_gcs_extent_measure_wgs1984(&point), 0.0);
    // A sphere's hemisphere is 2 pi R^2.
    const qo_gcs_extent north = deg(-180, 0, 180, 90);
    EXPECT_NEAR(qo_gcs_extent_area(&north, 1000.0, 0.0), 2 * kPi * 1e6, 1e-6);
}

TEST(GcsExtent, WorldOnlyAboutGreenwich)
{
    const qo_gcs_extent world = deg(-180, -90, 180, 90);
    // The bounds equal those of the world extent; only the prime meridian of 10 differs, and that
    // alone must turn the answer to 0.
    const qo_gcs_extent shifted = deg(-180, -90, 180, 90, 10);
    EXPECT_EQ(qo_gcs_extent_is_world(&world), 1);
    EXPECT_EQ(qo_gcs_extent_is_world(&shifted), 0);
}

TEST(GcsExtent, IntersectionAcrossTheDateLineGivesTwoPieces)
{
    // Extent a spans 170 to 190 and b is 350 degrees wide, leaving out only 175 to 185. That gap
    // cuts a into 170 to 175 and 185 to 190, the latter written as -175 to -170. Latitudes overlap
    // from -10 to 5.
    const qo_gcs_extent a = deg(170, -10, -170, 10), b = deg(-175, -20, 175, 5);
    // The caller supplies room for two extents, since a crossing can leave two pieces.
    qo_gcs_extent out[2];
    ASSERT_EQ(qo_gcs_extent_intersect(&a, &b, out), 2);
    EXPECT_NEAR(out[0].west, -175, 1e-12);
    EXPECT_NEAR(out[0].east, -170, 1e-12);
    EXPECT_NEAR(out[1].west, 170, 1e-12);
    EXPECT_NEAR(out[1].east, 175, 1e-12);
    EXPECT_NEAR(out[0].south, -10, 1e-12);
    EXPECT_NEAR(out[0].north, 5, 1e-12);
}

TEST(GcsExtent, IntersectionResultCodes)
{
    const qo_gcs_extent a = deg(170, -10, -170, 10);
    qo_gcs_extent out[2];
    // Code 4 means the first extent lies within the second, which equal extents satisfy. The
    // result stays one piece across the date line, and the unused second slot holds NaN instead of
    // old values.
    EXPECT_EQ(qo_gcs_extent_intersect(&a, &a, out), 4);
    EXPECT_NEAR(out[0].west, 170, 1e-12);
    EXPECT_NEAR(out[0].east, -170, 1e-12);
    EXPECT_TRUE(std::isnan(out[1].west));

    const qo_gcs_extent inner = deg(0, 0, 10, 10), outer = deg(-20, -20, 20, 20);
    // A null output is accepted when only the code is wanted. Swapping the arguments turns 4 into
    // 3, because the first extent is then no longer within the second.
    EXPECT_EQ(qo_gcs_extent_intersect(&inner, &outer, nullptr), 4);
    EXPECT_EQ(qo_gcs_extent_intersect(&outer, &inner, out), 3);
    EXPECT_NEAR(out[0].west, 0, 1e-12);
    EXPECT_NEAR(out[0].north, 10, 1e-12);

    const qo_gcs_extent far = deg(50, 0, 60, 10), north = deg(0, 30, 10, 40);
    // Being apart in one direction is enough for 0: far shares the latitudes of inner but not its
    // longitudes, and north the reverse.
    EXPECT_EQ(qo_gcs_extent_intersect(&inner, &far, out), 0);
    EXPECT_EQ(qo_gcs_extent_intersect(&inner, &north, out), 0);
    qo_gcs_extent empty;
    qo_gcs_extent_clear(&empty);
    // An empty operand has its own code, 1, distinct from the 0 of two live extents that do not
    // meet.
    EXPECT_EQ(qo_gcs_extent_intersect(&inner, &empty, out), 1);
    // The result is written in the first extent's frame.
    const qo_gcs_extent paris = deg(-10, 0, 0, 10, 2.33722917);
    // Counted from Greenwich, the first extent runs from about -7.66 to 2.34, well within -20 to
    // 20, hence code 4. Its west bound still reads -10 because the output keeps the 2.33722917
    // meridian.
    const qo_gcs_extent greenwich = deg(-20, -5, 20, 20);
    EXPECT_EQ(qo_gcs_extent_intersect(&paris, &greenwich, out), 4);
    EXPECT_NEAR(out[0].west, -10, 1e-9);
    EXPECT_EQ(out[0].central_meridian, 2.33722917);
}

TEST(GcsExtent, ContainmentNeedsOverlapBeyondTouching)
{
    const qo_gcs_extent a = deg(0, 0, 10, 10), touching = deg(10, 0, 20, 10);
    qo_gcs_extent out[2];
    EXPECT_EQ(qo_gcs_extent_intersect(&a, &touching, out), 3);  // touching meets
    EXPECT_EQ(qo_gcs_extent_containment(&a, &touching, out), 0);
    // A point on the edge is contained; an area is never inside a line.
    const qo_gcs_extent point = deg(10, 5, 10, 5), line = deg(0, 5, 10, 5);
    EXPECT_EQ(qo_gcs_extent_containment(&point, &a, out), 4);
    EXPECT_EQ(qo_gcs_extent_containment(&a, &line, out), 0);
    // The point is the east end of the line, but a longer first extent cannot lie within a single
    // point. The order of the arguments therefore matters here as well.
    EXPECT_EQ(qo_gcs_extent_containment(&line, &point, out), 0);
    EXPECT_EQ(qo_gcs_extent_containment(&line, &a, out), 4);
}
