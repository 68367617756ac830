// Points, rectangles and lines from plane coordinates: argument statuses in their order,
// the stored form (system units, separators, entity type), verification leaving a nil shape,
// and areas and lengths of generated shapes against GEOS on grid fixtures.
#include <gtest/gtest.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

#include "model_fixtures.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_parametric.h"

namespace {

using sgtest::make_coordref;
using sgtest::make_shape;

// NaN marks a measure as missing in the arrays handed to the generators.
constexpr double kNaN = NAN;

// One shape is generated into three times, as a single point, three points and a single point
// again, so each call has to replace the entity, count and measure array that the call before it
// left.
TEST(GeneratePoint, SingleAndMultipointWithMissingMeasures)
{
    auto s = make_shape();
    const SgSimplePoint pts[3] = {{1, 2}, {3, 4}, {5, 6}};
    ASSERT_EQ(SgShapeGeneratePoint(1, pts, nullptr, nullptr, s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_POINT);
    EXPECT_EQ(s->numpts, 1);
    const double m[3] = {kNaN, 7, kNaN};
    ASSERT_EQ(SgShapeGeneratePoint(3, pts, nullptr, m, s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_POINT | SG_ENTITY_MULTIPART);
    // A NaN measure is stored as -1, while the given 7 stays 7, since the shape has no coordinate
    // reference of its own that would scale it.
    EXPECT_EQ(s->mvalues[0], -1);
    EXPECT_EQ(s->mvalues[1], 7);
    EXPECT_EQ(s->mvalues[2], -1);
    EXPECT_EQ(s->zvalues, nullptr);
    ASSERT_EQ(SgShapeGeneratePoint(1, pts, nullptr, nullptr, s.get()), 0);
    EXPECT_EQ(s->mvalues, nullptr); // no measures given: the array is gone
}

TEST(GenerateRectangle, RingInSystemUnits)
{
    auto cr = make_coordref();
    // Origin -50 and 100 units per plane unit: a coordinate v is stored as (v + 50) * 100, so 0
    // becomes 5000, 5 becomes 5500 and 10 becomes 6000.
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), -50, -50, 100), 0);
    auto s = make_shape(cr.get());
    const SgEnvelope e{0, 0, 10, 5};
    ASSERT_EQ(SgShapeGenerateRectangle(&e, s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA);
    // Four corners and the first one repeated to close the ring; entry 2 is the corner opposite
    // entry 0.
    ASSERT_EQ(s->numpts, 5);
    EXPECT_EQ(s->points[0].x, 5000);
    EXPECT_EQ(s->points[0].y, 5000);
    EXPECT_EQ(s->points[2].x, 6000);
    EXPECT_EQ(s->points[2].y, 5500);
    EXPECT_EQ(s->points[4].x, 5000);
    EXPECT_EQ(s->points[4].y, 5000);
    // The area comes back in plane units: the stored sides of 1000 and 500 units give 500000,
    // divided by 100 squared is 50.
    double area = 0;
    ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0);
    EXPECT_DOUBLE_EQ(area, 50);

    // minx 5 lies above maxx 3, which is refused before the shape is written, so the ring from the
    // call above must survive.
    const SgEnvelope inside_out{5, 0, 3, 5};
    EXPECT_EQ(SgShapeGenerateRectangle(&inside_out, s.get()), SG_INVALID_ENVELOPE);
    EXPECT_EQ(s->numpts, 5); // untouched
    // Equal minx and maxx fail too, but here the old ring is lost and the shape ends up nil. Only
    // a nonzero status is required, not a particular one.
    const SgEnvelope flat{3, 0, 3, 5};
    const SgStatus st = SgShapeGenerateRectangle(&flat, s.get());
    EXPECT_NE(st, 0);
    EXPECT_EQ(s->entity, 0);
    EXPECT_EQ(s->numpts, 0);
}

TEST(GenerateLine, PartsAndSeparators)
{
    auto s = make_shape();
    const SgSimplePoint pts[5] = {{0, 0}, {1, 1}, {5, 5}, {6, 7}, {8, 9}};
    const double z[5] = {1, 2, 3, 4, 5};
    // Offsets index the caller's points, which hold no separators: part one is points 0 and 1,
    // part two is points 2 to 4. One separator between them makes 6 stored entries.
    const int32_t offsets[2] = {0, 2};
    ASSERT_EQ(SgShapeGenerateLine(5, 2, offsets, pts, z, nullptr, s.get()), 0);
    ASSERT_EQ(s->numpts, 6);
    EXPECT_EQ(s->entity, SG_ENTITY_LINE | SG_ENTITY_MULTIPART);
    // The separator takes entry 2, as x -1 and y 0, and moves the second part up by one: source
    // point 2 is stored at entry 3 and source point 4 at entry 5, with the z values moved
    // alongside.
    EXPECT_EQ(s->points[2].x, -1);
    EXPECT_EQ(s->points[2].y, 0);
    EXPECT_EQ(s->points[3].x, 5);
    EXPECT_EQ(s->zvalues[3], 3);
    EXPECT_EQ(s->zvalues[5], 5);
    // With a single part the offsets may be null. The three points replace the two-part line, so
    // the multipart bit and the separator must both be gone.
    ASSERT_EQ(SgShapeGenerateSimpleLine(3, 1, nullptr, pts + 2, nullptr, nullptr, s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_SIMPLE_LINE);
    EXPECT_EQ(s->numpts, 3);
}

TEST(GenerateLine, ArgumentStatusesInOrder)
{
    auto s = make_shape();
    const SgSimplePoint pts[5] = {{0, 0}, {1, 1}, {5, 5}, {6, 7}, {8, 9}};
    // With 5 points the usable offsets are 0 to 4. Each array breaks one rule: 5 is the count
    // itself, -1 is below the range, the third does not begin at 0, and in the last one 2 follows
    // 3.
    const int32_t bound[2] = {0, 5}, negative[2] = {0, -1}, late_start[2] = {1, 3}, descending[3] = {0, 3, 2};
    // Zero-initialised and never passed through SgShapeCreate, so the library must take it for an
    // inactive shape.
    SgShape dead{};
    const struct {
        const char* name;
        SgShape* shape;
        int32_t count, parts;
        const int32_t* offsets;
        const SgSimplePoint* points;
        SgStatus status;
    } cases[] = {
        {"inactive", &dead, 5, 1, nullptr, pts, SG_INVALID_SHAPE_OBJECT},
        {"no points counted before null", s.get(), 0, 1, nullptr, nullptr, SG_INVALID_PARAM_VALUE},
        {"no parts", s.get(), 5, 0, nullptr, pts, SG_INVALID_PARAM_VALUE},
        {"null points", s.get(), 5, 1, nullptr, nullptr, SG_INVALID_POINTER},
        {"null offsets", s.get(), 5, 2, nullptr, pts, SG_INVALID_POINTER},
        {"offset at count", s.get(), 5, 2, bound, pts, SG_INVALID_PART_OFFSET},
        {"negative offset", s.get(), 5, 2, negative, pts, SG_INVALID_PART_OFFSET},
        {"first offset not 0", s.get(), 5, 2, late_start, pts, SG_INVALID_PART_OFFSET},
        {"descending offsets", s.get(), 5, 3, descending, pts, SG_INVALID_PART_OFFSET},
    };
    // Where a row has two faults, the expected status tells which check runs first: a count of 0
    // with null points reports the value, not the pointer.
    for (const auto& c : cases)
        EXPECT_EQ(SgShapeGenerateLine(c.count, c.parts, c.offsets, c.points, nullptr, nullptr, c.shape), c.status) << c.name;

    // A known two-point line is stored before the shape is locked. The refused calls would have
    // left 5 points, 1 point or a rectangle, so finding 2 points and the line entity afterwards
    // proves that none of them wrote anything.
    ASSERT_EQ(SgShapeGenerateLine(2, 1, nullptr, pts, nullptr, nullptr, s.get()), 0);
    ASSERT_EQ(SgShapeSetReadOnly(s.get(), 1), 0);
    EXPECT_EQ(SgShapeGenerateLine(5, 1, nullptr, pts, nullptr, nullptr, s.get()), SG_READ_ONLY_SHAPE);
    EXPECT_EQ(SgShapeGeneratePoint(1, pts, nullptr, nullptr, s.get()), SG_READ_ONLY_SHAPE);
    const SgEnvelope e{0, 0, 1, 1};
    EXPECT_EQ(SgShapeGenerateRectangle(&e, s.get()), SG_READ_ONLY_SHAPE);
    EXPECT_EQ(s->numpts, 2);
    EXPECT_EQ(s->entity, SG_ENTITY_LINE);
}

TEST(GenerateLine, FailuresLeaveANilShape)
{
    auto s = make_shape();
    // The first segment, (0,0) to (10,10), and the third, (10,0) to (0,10), cross at (5,5). A
    // simple line refuses that, a plain line takes it.
    const SgSimplePoint cross[4] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    EXPECT_EQ(SgShapeGenerateSimpleLine(4, 1, nullptr, cross, nullptr, nullptr, s.get()), SG_SELF_INTERSECTING);
    EXPECT_EQ(s->entity, 0);
    EXPECT_EQ(s->numpts, 0);
    ASSERT_EQ(SgShapeGenerateLine(4, 1, nullptr, cross, nullptr, nullptr, s.get()), 0); // lines may cross

    // Without a coordinate reference of its own the shape cannot store anything below 0, so x -3
    // is out of range. The four-point line stored just before must be emptied by the failure.
    const SgSimplePoint off_grid[2] = {{1, 1}, {-3, 2}};
    EXPECT_EQ(SgShapeGenerateLine(2, 1, nullptr, off_grid, nullptr, nullptr, s.get()), SG_COORD_OUT_OF_RANGE);
    EXPECT_EQ(s->entity, 0);
    EXPECT_EQ(s->numpts, 0);
    // The repeated point is dropped during verification, which leaves one point where a line needs
    // two.
    const SgSimplePoint same[2] = {{1, 1}, {1, 1}};
    EXPECT_EQ(SgShapeGenerateLine(2, 1, nullptr, same, nullptr, nullptr, s.get()), SG_TOO_FEW_POINTS);
    EXPECT_EQ(s->entity, 0);
}

// GEOS geometries from plane coordinates, freed with their context.
class Geos {
public:
    Geos() : ctx_(GEOS_init_r()) {}
    // The geometries go first, because destroying them still needs the context.
    ~Geos()
    {
        for (GEOSGeometry* g : owned_) GEOSGeom_destroy_r(ctx_, g);
        GEOS_finish_r(ctx_);
    }
    // A copy would hold the same raw pointers and free them a second time.
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    // Copies n points starting at index from. The ring or line string built on the sequence takes
    // ownership of it, so it is never freed here.
    GEOSCoordSequence* seq(const std::vector<SgSimplePoint>& pts, size_t from, size_t n)
    {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(ctx_, static_cast<unsigned>(n), 2);
        for (size_t i = 0; i < n; ++i) GEOSCoordSeq_setXY_r(ctx_, cs, static_cast<unsigned>(i), pts[from + i].x, pts[from + i].y);
        return cs;
    }
    // The points must already be closed, first equal to last, as GEOS requires of a linear ring.
    // The polygon takes over the ring, so only the polygon is registered for freeing.
    GEOSGeometry* polygon(const std::vector<SgSimplePoint>& pts)
    {
        GEOSGeometry* ring = GEOSGeom_createLinearRing_r(ctx_, seq(pts, 0, pts.size()));
        return keep(GEOSGeom_createPolygon_r(ctx_, ring, nullptr, 0));
    }
    // Takes the same separator-free points and offsets as SgShapeGenerateLine. A part ends where
    // the next begins, the last one at the end of the points: offsets 0 and 2 over 5 points give
    // parts of 2 and 3.
    GEOSGeometry* lines(const std::vector<SgSimplePoint>& pts, const std::vector<int32_t>& offsets)
    {
        std::vector<GEOSGeometry*> parts;
        for (size_t i = 0; i < offsets.size(); ++i) {
            const size_t end = i + 1 < offsets.size() ? offsets[i + 1] : pts.size();
            parts.push_back(GEOSGeom_createLineString_r(ctx_, seq(pts, offsets[i], end - offsets[i])));
        }
        // The collection takes over the line strings but not the array that lists them, so the
        // local vector may go when the method returns.
        return keep(GEOSGeom_createCollection_r(ctx_, GEOS_MULTILINESTRING, parts.data(),
                                                static_cast<unsigned>(parts.size())));
    }
    double area(const GEOSGeometry* g)
    {
        // Stays -1 if the GEOS call fails, which no measured area can match, so the comparison in
        // the test fails as well.
        double a = -1;
        GEOSArea_r(ctx_, g, &a);
        return a;
    }
    double length(const GEOSGeometry* g)
    {
        double l = -1;
        GEOSLength_r(ctx_, g, &l);
        return l;
    }

private:
    GEOSGeometry* keep(GEOSGeometry* g)
    {
        owned_.push_back(g);
        return g;
    }
    GEOSContextHandle_t ctx_;
    // Grows with each polygon or collection made and is emptied only by the destructor, so the
    // pointers handed out stay valid for the whole test.
    std::vector<GEOSGeometry*> owned_;
};

// Plane coordinates on a 0.001 grid, stored exactly with units 1000.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the origin at (-1000, 2000) nothing below x -1000 or y 2000 can be stored; the
        // random ranges in the tests are chosen to stay above that.
        ASSERT_EQ(SgCoordRefSetXY(cr_.get(), -1000, 2000, 1000), 0);
    }
    // Rounding to thousandths gives whole system units, so storing does not shift the points and
    // GEOS can be fed the same coordinates.
    double grid(double lo, double hi) { return std::round(std::uniform_real_distribution<>(lo, hi)(rng_) * 1000) / 1000; }
    sgtest::CoordRefPtr cr_ = make_coordref();
    // The seed is fixed and gtest builds a new fixture for each test, so a test draws the same
    // numbers whether it runs alone or after others.
    std::mt19937 rng_{20240613};
    Geos geos_;
};

TEST_F(GridFixture, RectangleAreasAndPerimetersAgreeWithGeos)
{
    auto s = make_shape(cr_.get());
    for (int k = 0; k < 200; ++k) {
        // The sides are at least 0.001, one system unit, so no rectangle is flat and refused.
        const double x0 = grid(-900, 500), y0 = grid(2100, 4000);
        const SgEnvelope e{x0, y0, x0 + grid(0.001, 300), y0 + grid(0.001, 300)};
        ASSERT_EQ(SgShapeGenerateRectangle(&e, s.get()), 0) << k;
        const std::vector<SgSimplePoint> ring = {{e.minx, e.miny}, {e.maxx, e.miny}, {e.maxx, e.maxy},
                                                 {e.minx, e.maxy}, {e.minx, e.miny}};
        const GEOSGeometry* g = geos_.polygon(ring);
        double area = 0, length = 0;
        ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0);
        ASSERT_EQ(SgShapeGetLength(s.get(), 0, &length), 0);
        // The tolerance is a fraction of the expected value, because the areas run from tiny
        // slivers to tens of thousands.
        EXPECT_NEAR(area, geos_.area(g), 1e-9 * geos_.area(g)) << k;
        EXPECT_NEAR(length, geos_.length(g), 1e-12 * geos_.length(g)) << k;
    }
}

TEST_F(GridFixture, LineLengthsAgreeWithGeos)
{
    auto s = make_shape(cr_.get());
    for (int k = 0; k < 100; ++k) {
        // Cycles through 1, 2, 3 and 4 parts, so single lines and multipart lines are both
        // measured.
        const int parts = 1 + k % 4;
        std::vector<SgSimplePoint> pts;
        std::vector<int32_t> offsets;
        for (int p = 0; p < parts; ++p) {
            // Taken before the part's points are added, which makes the first offset 0 and the
            // rest ascending, as the generator demands.
            offsets.push_back(static_cast<int32_t>(pts.size()));
            // 2 to 7 points, never fewer than the two a line part needs.
            const int n = 2 + static_cast<int>(rng_() % 6);
            for (int i = 0; i < n; ++i) pts.push_back({grid(-999, 999), grid(2001, 3999)});
        }
        const int32_t count = static_cast<int32_t>(pts.size());
        ASSERT_EQ(SgShapeGenerateLine(count, parts, offsets.data(), pts.data(), nullptr, nullptr, s.get()), 0) << k;
        double length = 0;
        ASSERT_EQ(SgShapeGetLength(s.get(), 0, &length), 0);
        // The GEOS length sums the parts without the gaps between them, so a separator counted as
        // a vertex on our side would show up as extra length.
        const double expected = geos_.length(geos_.lines(pts, offsets));
        EXPECT_NEAR(length, expected, 1e-12 * expected) << k;
    }
}

// The rings of circles, ellipses and wedges, once turned into ordinary areas, measure as
// GEOS measures the same points; their parametric area is that of the exact figure.
TEST_F(GridFixture, ParametricRingsAgreeWithGeos)
{
    auto s = make_shape(cr_.get());
    for (int k = 0; k < 60; ++k) {
        // The largest radius still fits: -500 - 400 is -900 in x and 2500 - 400 is 2100 in y, both
        // above the origin of the coordinate reference.
        const double cx = grid(-500, 500), cy = grid(2500, 3500), r = grid(1, 400);
        // 9 to 208 points; the generators refuse fewer than 9.
        const int32_t n = 9 + static_cast<int32_t>(rng_() % 200);
        SgStatus st = 0;
        switch (k % 3) {
        case 0: st = SgShapeGenerateCircle(n, s.get(), cx, cy, r); break;
        case 1: st = SgShapeGenerateEllipse(n, s.get(), cx, cy, r, r * 0.4, grid(0, 359)); break;
        // Wedges fall on k = 2, 5, 8 and so on. An even k gives inner radius 0, a plain sector; an
        // odd k gives 0.3 r, a ring segment with two arcs.
        default: st = SgShapeGenerateWedge(n, s.get(), cx, cy, grid(0, 359), grid(0, 359), r, r * (k % 2) * 0.3); break;
        }
        ASSERT_EQ(st, 0) << k;
        double exact = 0;
        // Has to be read before the shape is made non-parametric: from then on the same call
        // measures the polygon.
        ASSERT_EQ(SgShapeGetArea(s.get(), 0, &exact), 0);
        std::vector<SgSimplePoint> ring(n);
        ASSERT_EQ(SgShapeGetAllPoints(s.get(), 1, nullptr, nullptr, ring.data(), nullptr, nullptr), 0);
        ASSERT_EQ(SgsShapeMakeNonParametric(s.get()), 0);
        const GEOSGeometry* g = geos_.polygon(ring);
        double area = 0, length = 0;
        ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0);
        ASSERT_EQ(SgShapeGetLength(s.get(), 0, &length), 0);
        EXPECT_NEAR(area, geos_.area(g), 1e-9 * geos_.area(g)) << k;
        EXPECT_NEAR(length, geos_.length(g), 1e-12 * geos_.length(g)) << k;
        // Circles and ellipses are drawn inscribed: never larger than the figure, beyond the
        // one system unit (0.001) a truncated point may stray outward.
        if (k % 3 != 2) {
            EXPECT_LT(area, exact + length * 0.001) << k;
        }
        // The coarsest circle, 8 sides from 9 points, covers 8 sin 45 / (2 pi), about 0.90 of the
        // figure. The lower floor leaves room for wedges, which spend some of their points on the
        // centre or the inner arc.
        EXPECT_GT(area, exact * 0.75) << k;
    }
}

}  // namespace
