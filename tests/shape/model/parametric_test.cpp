// Parametric circles, ellipses and wedges: argument checks, the generated ring (start point,
// step and direction, wedge arcs and centre), envelopes from the parameters, area and
// perimeter, getters, the accessors' answers, dropping and keeping the points, the printout
// and the XDR form of the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parametric_xdr.h"

namespace {

using sgtest::make_coordref;
using sgtest::make_shape;

constexpr double kPi = 3.141592653589793;
// Serves both as a number that cannot be converted and as a measure that is absent.
constexpr double kNaN = NAN;

// Direction of a point seen from (cx, cy), in degrees within (-180, 180].
double angle_of(const SgSimpleIntPoint& p, double cx, double cy)
{
    return std::atan2(static_cast<double>(p.y) - cy, static_cast<double>(p.x) - cx) * 180.0 / kPi;
}

// Difference of two directions in degrees, folded into (-180, 180].
double turn(double from, double to)
{
    // fmod keeps the sign of its first argument, so the remainder may need folding from either
    // side: from 350 to 10 gives -340, folded to 20, and from -170 to 170 gives 340, folded to
    // -20.
    double d = std::fmod(to - from, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

TEST(Parametric, CircleRingStartsEastInFortyFiveDegreeSteps)
{
    auto s = make_shape();
    const double cx = 3000, cy = 4100, r = 1000;
    // The count includes the closing point: 9 points are 8 steps of 45 degrees and a repeat of the
    // first.
    ASSERT_EQ(SgShapeGenerateCircle(9, s.get(), cx, cy, r), 0);
    ASSERT_EQ(s->numpts, 9);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA);
    EXPECT_EQ(s->points[0].x, 4000);
    EXPECT_EQ(s->points[0].y, 4100);
    EXPECT_EQ(s->points[1].x, 3707); // trunc(3000 + 1000 cos 45)
    // 1000 sin 45 is 707.1, so y is trunc(3392.9) when the ring runs clockwise and trunc(4807.1)
    // when it was turned round. Both directions share the same x.
    EXPECT_TRUE(s->points[1].y == 3392 || s->points[1].y == 4807) << s->points[1].y;
    EXPECT_EQ(s->points[8].x, s->points[0].x);
    EXPECT_EQ(s->points[8].y, s->points[0].y);
    // Generation steps clockwise; verification may turn the ring to the counter-clockwise
    // orientation of an outer ring, which keeps its first point.
    const double step = turn(0, angle_of(s->points[1], cx, cy));
    // Truncation moves a point by less than 1.42 units, about 0.08 degrees at this radius, which
    // the 0.1 allows for. The 1.5 on the distance below covers the same shift.
    EXPECT_NEAR(std::fabs(step), 45.0, 0.1);
    // Each turn is compared with the signed first step, the closing one included, so the ring must
    // go round once without changing direction.
    for (int i = 1; i <= 8; ++i) {
        EXPECT_NEAR(turn(angle_of(s->points[i - 1], cx, cy), angle_of(s->points[i], cx, cy)), step, 0.1) << i;
        const double dist = std::hypot(s->points[i].x - cx, s->points[i].y - cy);
        EXPECT_NEAR(dist, r, 1.5) << i;
    }
    EXPECT_EQ(SgShapeIsParametric(s.get()), 1);
    // Compared with the whole mask, as a plain nonzero test would pass with only some of the bits
    // set.
    EXPECT_EQ(s->flags & SG_FLAG_CALC_MASK, SG_FLAG_CALC_MASK);
    EXPECT_EQ(s->flags & SG_FLAG_POINTS_GENERATED, SG_FLAG_POINTS_GENERATED);
}

TEST(Parametric, SectorArcRunsFromEndAngleDownThenCentre)
{
    auto s = make_shape();
    // The large radius keeps truncation under the 1e-4 degrees allowed below: 1.42 units in a
    // million are about 0.00008 degrees.
    const double cx = 2e6, cy = 2e6;
    // Of the 9 points one is the centre and one closes the ring, which leaves 7 on the arc: 90
    // degrees in 6 steps of 15.
    ASSERT_EQ(SgShapeGenerateWedge(9, s.get(), cx, cy, 0, 90, 1e6, 0), 0);
    ASSERT_EQ(s->numpts, 9);
    // Read in generation order (90, 75, ... 0, centre), whichever way verification left it.
    const bool reversed = s->points[1].x == static_cast<int64_t>(cx) && s->points[1].y == static_cast<int64_t>(cy);
    // A reversed ring keeps its first point and runs backwards from the closing one, so generation
    // index k sits at (8 - k) % 8: 0 stays at 0, 1 is found at 7, and the centre, 7, is found at
    // 1.
    auto at = [&](int k) { return s->points[reversed ? (8 - k) % 8 : k]; };
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(angle_of(at(k), cx, cy), 90.0 - 15.0 * k, 1e-4) << k;
    EXPECT_EQ(at(6).x, 3000000); // exactly at the start angle
    EXPECT_EQ(at(6).y, 2000000);
    EXPECT_EQ(at(7).x, 2000000);
    EXPECT_EQ(at(7).y, 2000000);
}

TEST(Parametric, WedgeAcrossZeroReachesEast)
{
    auto s = make_shape();
    // The wedge covers 20 degrees, from 350 through 0 to 10. With 18 of the 20 points on the arc
    // there are 17 steps, and east falls halfway between two of them. The extent can reach 1100
    // only if it is taken from the parameters and not from the points.
    ASSERT_EQ(SgShapeGenerateWedge(20, s.get(), 1000, 1000, 350, 10, 100, 0), 0);
    SgEnvelope e{};
    ASSERT_EQ(SgShapeGetExtent(s.get(), 0, &e), 0);
    EXPECT_EQ(e.maxx, 1100);
    EXPECT_EQ(e.minx, 1000); // the centre
    EXPECT_EQ(e.maxy, 1017); // trunc(1000 + 100 sin 10)
    // 1000 - 17.36 is 982.64, truncated to 982.
    EXPECT_EQ(e.miny, 982);
    // One entry per axis direction, in the order east, north, west, south, set to 1 where the
    // counterclockwise arc from the first angle to the second passes it. Angles are in radians.
    int on[4];
    S_CheckExtremaContained(on, 350 * kPi / 180, 10 * kPi / 180);
    EXPECT_EQ(on[0], 1);
    EXPECT_EQ(on[1] + on[2] + on[3], 0);
    // North lies at 1.57 and west at 3.14, both between 0.5 and 4.0; south at 4.71 is past the
    // end, and east would need the arc to cross 0.
    S_CheckExtremaContained(on, 0.5, 4.0); // through north and west
    EXPECT_EQ(on[0], 0);
    EXPECT_EQ(on[1], 1);
    EXPECT_EQ(on[2], 1);
    EXPECT_EQ(on[3], 0);
}

TEST(Parametric, AnnularWedgeHasOuterThenInnerArc)
{
    auto s = make_shape();
    ASSERT_EQ(SgShapeGenerateWedge(31, s.get(), 5000, 5000, 10, 100, 1000, 500), 0);
    // k_in = trunc(30 * 500 / 1500) = 10 inner points, 20 outer.
    int outer = 0, inner = 0;
    // Stops before entry 30, which repeats the first point and would be counted twice.
    for (int i = 0; i < 30; ++i) {
        const double d = std::hypot(s->points[i].x - 5000.0, s->points[i].y - 5000.0);
        // Two units of slack cover the truncation of both coordinates.
        if (std::fabs(d - 1000) < 2) ++outer;
        if (std::fabs(d - 500) < 2) ++inner;
    }
    EXPECT_EQ(outer, 20);
    EXPECT_EQ(inner, 10);
    double area = 0;
    ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0);
    // A quarter of the annulus, about 589048.6. The tight tolerance holds only for an area worked
    // out from the radii and angles, since the polygon through 30 points measures differently.
    EXPECT_NEAR(area, 90.0 / 360.0 * kPi * (1000.0 * 1000 - 500.0 * 500), 1e-6);
}

TEST(Parametric, BadArgumentsLeaveTheShapeNil)
{
    auto s = make_shape();
    // Arguments refused before the shape is touched leave it as it was; failures once the
    // record is built leave it nil without a record.
    const struct {
        const char* name;
        SgStatus status;
        // Lambdas without captures convert to plain function pointers, which lets each row carry
        // its own call.
        SgStatus (*call)(SgShape*);
        // Tells the two kinds of failure apart. Radii 5.2 and 5.1 are in valid order as given and
        // pass the first checks, but both become 5 system units, which shows only once the record
        // has been built over the old one.
        bool emptied;
    } cases[] = {
        {"8 points circle", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateCircle(8, sh, 10, 10, 5); }, false},
        {"8 points ellipse", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateEllipse(8, sh, 10, 10, 5, 3, 0); }, false},
        {"8 points wedge", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateWedge(8, sh, 10, 10, 0, 90, 5, 0); }, false},
        {"zero radius", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateCircle(9, sh, 10, 10, 0); }, false},
        {"NaN radius", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateCircle(9, sh, 10, 10, kNaN); }, false},
        {"minor above major", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateEllipse(9, sh, 10, 10, 3, 5, 0); }, false},
        {"angle 360", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateEllipse(9, sh, 10, 10, 5, 3, 360); }, false},
        {"equal angles", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateWedge(9, sh, 10, 10, 45, 45, 5, 0); }, false},
        {"inner above outer", SG_INVALID_PARAM_VALUE, [](SgShape* sh) { return SgShapeGenerateWedge(9, sh, 10, 10, 0, 90, 5, 6); }, false},
        {"radii equal in system units", SG_INVALID_PARAM_VALUE,
         [](SgShape* sh) { return SgShapeGenerateWedge(9, sh, 10, 10, 0, 90, 5.2, 5.1); }, true},
        {"centre not convertible", SG_COORD_OUT_OF_RANGE, [](SgShape* sh) { return SgShapeGenerateCircle(9, sh, kNaN, 10, 5); }, true},
        {"centre below origin", SG_COORD_OUT_OF_RANGE, [](SgShape* sh) { return SgShapeGenerateCircle(9, sh, -10, 10, 5); }, true},
        {"circle beyond the range", SG_COORD_OUT_OF_RANGE, [](SgShape* sh) { return SgShapeGenerateCircle(9, sh, 10, 10, 1e10); }, true},
        {"circle reaching below the origin", SG_COORD_OUT_OF_RANGE, [](SgShape* sh) { return SgShapeGenerateCircle(9, sh, 10, 10, 11); }, true},
        {"ellipse beyond the range", SG_COORD_OUT_OF_RANGE, [](SgShape* sh) { return SgShapeGenerateEllipse(9, sh, 10, 10, 1e300, 1, 0); }, true},
        {"wedge beyond the range", SG_COORD_OUT_OF_RANGE, [](SgShape* sh) { return SgShapeGenerateWedge(9, sh, 10, 10, 0, 90, 1e10, 0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a fresh valid circle, so an untouched shape can be told from an
        // emptied one and no failure carries over to the next row.
        ASSERT_EQ(SgShapeGenerateCircle(9, s.get(), 100, 100, 10), 0);
        EXPECT_EQ(c.call(s.get()), c.status);
        // For early refusals the 9-point circle stored above must still be there, record included.
        if (!c.emptied) {
            EXPECT_EQ(s->numpts, 9);
            EXPECT_EQ(SgShapeIsParametric(s.get()), 1);
            continue;
        }
        EXPECT_EQ(s->entity, 0);
        EXPECT_EQ(s->numpts, 0);
        EXPECT_EQ(s->parametric, nullptr);
        EXPECT_EQ(SgShapeIsParametric(s.get()), 0);
    }
    // The last row left the shape nil but active, so it can still be locked. The arguments here
    // are valid, which leaves the lock as the only reason to refuse.
    ASSERT_EQ(SgShapeSetReadOnly(s.get(), 1), 0);
    EXPECT_EQ(SgShapeGenerateCircle(9, s.get(), 100, 100, 10), SG_READ_ONLY_SHAPE);
    SgShape dead{};
    EXPECT_EQ(SgShapeGenerateCircle(9, &dead, 100, 100, 10), SG_INVALID_SHAPE_OBJECT);
}

TEST(Parametric, EllipseEnvelopeFollowsItsAngle)
{
    auto s = make_shape();
    // At angle 0 the major axis lies along x: 1000 plus or minus 300 across, plus or minus 100
    // upwards.
    ASSERT_EQ(SgShapeGenerateEllipse(40, s.get(), 1000, 1000, 300, 100, 0), 0);
    SgEnvelope e{};
    ASSERT_EQ(SgShapeGetExtent(s.get(), 0, &e), 0);
    EXPECT_EQ(e.minx, 700);
    EXPECT_EQ(e.maxx, 1300);
    EXPECT_EQ(e.miny, 900);
    EXPECT_EQ(e.maxy, 1100);
    EXPECT_EQ(s->points[0].x, 1300);
    // A quarter turn swaps the two half-axes. One unit of tolerance takes up the truncation and
    // the cosine of 90 degrees, which is not exactly 0 in floating point.
    ASSERT_EQ(SgShapeGenerateEllipse(40, s.get(), 1000, 1000, 300, 100, 90), 0);
    ASSERT_EQ(SgShapeGetExtent(s.get(), 0, &e), 0);
    EXPECT_NEAR(e.maxx - 1000, 100, 1);
    EXPECT_NEAR(e.maxy - 1000, 300, 1);
    double length = 0;
    // This is the perimeter of the figure itself; the sides of the inscribed ring would add up to
    // less.
    ASSERT_EQ(SgShapeGetLength(s.get(), 0, &length), 0);
    EXPECT_NEAR(length, 1336.489, 1e-3); // Ramanujan: perimeter of the 300 x 100 ellipse
}

TEST(Parametric, GettersAndLengths)
{
    auto cr = make_coordref();
    // Each axis gets its own scale, so a mix-up would show: position and z are stored in
    // thousandths, measures in tenths.
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 1000), 0);
    ASSERT_EQ(SgCoordRefSetZ(cr.get(), 0, 1000), 0);
    ASSERT_EQ(SgCoordRefSetM(cr.get(), 0, 10), 0);
    auto s = make_shape(cr.get());
    // The two ones ask for z and measures and come back below as hz and hm. The end angle, 20, is
    // deliberately smaller than the start, 30.
    ASSERT_EQ(SgShapeGenerateWedgeZM(12, 1, 1, s.get(), 30, 20, 7.5, 2.25, SgPoint{50, 60, 7, 3}), 0);
    SgPoint c{};
    double a0 = 0, a1 = 0, ro = 0, ri = 0;
    int32_t n = 0;
    int hz = 0, hm = 0;
    ASSERT_EQ(SgShapeGetWedge(s.get(), &c, &a0, &a1, &ro, &ri, &n, &hz, &hm), 0);
    EXPECT_DOUBLE_EQ(c.x, 50);
    EXPECT_DOUBLE_EQ(c.z, 7);
    EXPECT_DOUBLE_EQ(c.m, 3);
    EXPECT_NEAR(a0, 30, 1e-12);
    EXPECT_NEAR(a1, 20, 1e-12);
    EXPECT_DOUBLE_EQ(ro, 7.5);
    EXPECT_DOUBLE_EQ(ri, 2.25);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(hz, 1);
    EXPECT_EQ(hm, 1);
    // Asking a wedge for its circle is not an argument error: the call reports that there is no
    // result.
    EXPECT_EQ(SgShapeGetCircle(s.get(), &c, &ro, &n, &hz, &hm), SG_NO_RESULT);
    // A null in the last output alone is enough to have the call refused.
    EXPECT_EQ(SgShapeGetWedge(s.get(), &c, &a0, &a1, &ro, &ri, &n, &hz, nullptr), SG_INVALID_POINTER);
    // Every generated point carries the centre's z and measure.
    EXPECT_EQ(s->zvalues[5], 7000);
    EXPECT_EQ(s->mvalues[11], 30);
    // The sweep runs counterclockwise from 30 to 20 degrees: 350 degrees.
    const double sweep = 350 * kPi / 180;
    double length = 0, length3d = 0;
    ASSERT_EQ(SgShapeGetLength(s.get(), 0, &length), 0);
    // Two straight edges of 5.25 each, the outer arc and the inner arc, in plane units.
    EXPECT_NEAR(length, 2 * (7.5 - 2.25) + sweep * 7.5 + sweep * 2.25, 1e-9);
    ASSERT_EQ(SgShapeGet3DLength(s.get(), 2, &length3d), 0);
    // All points share the centre's height, so the third dimension adds nothing to the length.
    EXPECT_DOUBLE_EQ(length3d, length);
    double zmin = 0, zmax = 0;
    ASSERT_EQ(SgShapeGetZRange(s.get(), 1, &zmin, &zmax), 0);
    EXPECT_DOUBLE_EQ(zmin, 7);
    // A parametric shape has a single part, so part 1 answers and part 2 does not exist.
    EXPECT_EQ(SgShapeGetZRange(s.get(), 2, &zmin, &zmax), SG_INVALID_PART_NUMBER);
    SgSimplePoint label{};
    ASSERT_EQ(SgsShapeGenerateParametricLabelPoint(s.get(), &label), 0);
    // Half of the 350 degree sweep added to the start gives 205 degrees. The distance 4.875 is the
    // mean of radii 7.5 and 2.25, which puts the label in the middle of the band and not in the
    // hole.
    const double mid = (30 + 175) * kPi / 180; // middle of the sweep
    EXPECT_NEAR(label.x, 50 + std::cos(mid) * 4.875, 2e-3);
    EXPECT_NEAR(label.y, 60 + std::sin(mid) * 4.875, 2e-3);

    // Generated without z, for which the three-dimensional length is 0.
    auto flat = make_shape(cr.get());
    ASSERT_EQ(SgShapeGenerateCircle(9, flat.get(), 10, 10, 2), 0);
    EXPECT_EQ(SgsParametricShapeLength3D(flat.get()), 0);
    // This function answers in system units: radius 2 is 2000 units. SgShapeGetLength, used above,
    // converts to plane units.
    EXPECT_DOUBLE_EQ(SgsParametricShapeLength(flat.get()), 2000 * 2 * kPi);
}

TEST(Parametric, CountsAndPartAccessors)
{
    auto s = make_shape();
    // 17 points make 16 sides, in one part with one ring.
    ASSERT_EQ(SgShapeGenerateCircle(17, s.get(), 100, 100, 50), 0);
    int32_t kind = 0, n = 0, parts = 0, rings = 0;
    ASSERT_EQ(SgShapeGetParametricType(s.get(), &kind), 0);
    EXPECT_EQ(kind, SG_PARAMETRIC_CIRCLE);
    ASSERT_EQ(SgShapeGetNumPoints(s.get(), 0, 0, &n), 0);
    EXPECT_EQ(n, 17);
    EXPECT_EQ(SgShapeGetNumPoints(s.get(), 2, 0, &n), SG_INVALID_PART_NUMBER);
    ASSERT_EQ(SgShapeGetNumParts(s.get(), &parts, &rings), 0);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(rings, 1);
    EXPECT_EQ(SgShapeGetNumSubParts(s.get(), 2, &n), SG_INVALID_PART_NUMBER);
    double area = 0;
    ASSERT_EQ(SgShapeGetArea(s.get(), 1, &area), 0);
    // The area of the true circle, pi times 50 squared, not of the 16-sided ring.
    EXPECT_DOUBLE_EQ(area, 2500 * kPi);
    EXPECT_EQ(SgShapeGetArea(s.get(), 2, &area), SG_INVALID_PART_NUMBER);

    // Points dropped: the record still answers, and the points come back on demand.
    ASSERT_EQ(SgsShapeRemoveParametricPts(s.get()), 0);
    EXPECT_EQ(s->numpts, 0);
    // Answered from the record: the count is still 17 although the shape holds no points at this
    // moment.
    ASSERT_EQ(SgShapeGetNumPoints(s.get(), 0, 0, &n), 0);
    EXPECT_EQ(n, 17);
    std::vector<SgSimplePoint> pts(17);
    // Reading the points draws them again from the record and leaves them in the shape, which is
    // why numpts is back to 17 afterwards.
    ASSERT_EQ(SgShapeGetAllPoints(s.get(), 1, nullptr, nullptr, pts.data(), nullptr, nullptr), 0);
    EXPECT_EQ(s->numpts, 17);
    EXPECT_DOUBLE_EQ(pts[0].x, 150);

    // Drops the record and clears the calculation flags but keeps the points, so from here on the
    // shape is an ordinary polygon.
    ASSERT_EQ(SgsShapeMakeNonParametric(s.get()), 0);
    EXPECT_EQ(SgShapeIsParametric(s.get()), 0);
    EXPECT_EQ(s->parametric, nullptr);
    EXPECT_EQ(s->flags & SG_FLAG_CALC_MASK, 0);
    ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0);
    EXPECT_LT(area, 2500 * kPi); // now the polygon's own area
    // 16 inscribed sides cover about 0.974 of the circle, near 2436 pi; the bound of 2280 pi
    // leaves room for truncated points.
    EXPECT_GT(area, 2400 * kPi * 0.95);
}

TEST(Parametric, DecodedRecordWithTooFewPointsIsRefused)
{
    auto s = make_shape();
    ASSERT_EQ(SgShapeGenerateCircle(9, s.get(), 100, 100, 10), 0);
    // The points have to go first, so that the generator must work from the record, which is then
    // altered in place to look like one read from storage.
    ASSERT_EQ(SgsShapeRemoveParametricPts(s.get()), 0);
    s->parametric->u.circle.num_points = 0;
    EXPECT_EQ(SgsShapeGenerateParametricPts(s.get()), SG_INVALID_SHAPE);
    // A kind that is none of circle, ellipse or wedge is refused like a bad count.
    s->parametric->shape_type = 7;
    EXPECT_EQ(SgsShapeGenerateParametricPts(s.get()), SG_INVALID_SHAPE);
    // With no kind there is nothing to draw, and that counts as success: the flag is set although
    // no points were made.
    s->parametric->shape_type = SG_PARAMETRIC_NONE;
    EXPECT_EQ(SgsShapeGenerateParametricPts(s.get()), 0);
    EXPECT_EQ(s->flags & SG_FLAG_POINTS_GENERATED, SG_FLAG_POINTS_GENERATED);
}

// Neither a constructor nor a stored record may ask for more points than the bound: a record
// of about fifty bytes would otherwise have the generator allocate up to 2^31 points.
TEST(Parametric, PointCountIsBounded)
{
    // One past the largest count allowed.
    constexpr int32_t over = SG_PARAMETRIC_MAX_POINTS + 1;
    auto s = make_shape();
    const struct {
        const char* name;
        SgStatus (*call)(SgShape*, int32_t);
    } kinds[] = {
        {"circle", [](SgShape* sh, int32_t n) { return SgShapeGenerateCircle(n, sh, 100, 100, 10); }},
        {"ellipse", [](SgShape* sh, int32_t n) { return SgShapeGenerateEllipse(n, sh, 100, 100, 10, 5, 30); }},
        {"wedge", [](SgShape* sh, int32_t n) { return SgShapeGenerateWedge(n, sh, 100, 100, 10, 80, 10, 5); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // A valid 9-point figure comes first, so the refused call has something it could have
        // damaged.
        ASSERT_EQ(k.call(s.get(), 9), 0);
        EXPECT_EQ(k.call(s.get(), over), SG_TOO_MANY_POINTS);
        EXPECT_EQ(s->numpts, 9);  // refused before the shape is touched
        // A decoded record asking for more is refused before anything is allocated.
        for (int32_t n : {over, INT32_MAX}) {
            // On the second round the points are already gone, and removing them again must still
            // succeed.
            ASSERT_EQ(SgsShapeRemoveParametricPts(s.get()), 0);
            // The count lives in a different union member for each kind, so it has to be set
            // through the one that matches.
            switch (s->parametric->shape_type) {
            case SG_PARAMETRIC_CIRCLE: s->parametric->u.circle.num_points = n; break;
            case SG_PARAMETRIC_ELLIPSE: s->parametric->u.ellipse.num_points = n; break;
            default: s->parametric->u.wedge.num_points = n; break;
            }
            EXPECT_EQ(SgsShapeGenerateParametricPts(s.get()), SG_TOO_MANY_POINTS) << n;
            EXPECT_EQ(s->numpts, 0);
            // After the refusal the flag stays clear, so the shape does not claim points it lacks.
            EXPECT_EQ(s->flags & SG_FLAG_POINTS_GENERATED, 0);
        }
    }
    // The bound itself is drawn.
    ASSERT_EQ(SgShapeGenerateCircle(SG_PARAMETRIC_MAX_POINTS, s.get(), 1e6, 1e6, 1e5), 0);
    EXPECT_EQ(s->numpts, SG_PARAMETRIC_MAX_POINTS);
}

TEST(Parametric, PrintsItsParameters)
{
    auto s = make_shape();
    // Only z is asked for, so the NaN measure is ignored. The radius 2.5 is printed as 3.00000
    // because it is rounded to a whole system unit when stored, unlike ring coordinates, which are
    // truncated.
    ASSERT_EQ(SgShapeGenerateCircleZM(9, 1, 0, s.get(), 2.5, SgPoint{10, 20, 3, kNaN}), 0);
    char* text = nullptr;
    size_t size = 0;
    // The buffer and its size are only settled once the stream is closed, so the fclose must come
    // before text is read. The buffer then belongs to the caller, hence the free at the end.
    FILE* f = open_memstream(&text, &size);
    SgsShapePrintParameters(s.get(), "> ", f);
    std::fclose(f);
    EXPECT_EQ(std::string(text),
              "> Shape Type:     Circle\n"
              "> Flags:          1\n"
              ">             Has Z\n"
              "> Center Point:          10.00000,       20.00000,        3.00000\n"
              "> Radius:                 3.00000\n"
              "> Num of Points:  9\n");
    std::free(text);
}

// XDR bytes of a circle: kind, flags, centre x and y, radius, num_points.
TEST(ParametricXdr, CircleIsThirtySixBigEndianBytes)
{
    PARAMETRIC_SHAPE p{};
    p.shape_type = SG_PARAMETRIC_CIRCLE;
    // Eight different bytes in x expose any slip in byte order. The flags are 0, so z and the -1
    // measure are not written.
    p.center = SgIntPoint{0x0102030405060708, 9, 0, -1};
    p.u.circle.radius = 300;
    p.u.circle.num_points = 65;
    // 4 + 4 for kind and flags, 8 + 8 for the centre, 8 for the radius and 4 for the count.
    ASSERT_EQ(SgsParametricShapeXDRBufferSize(&p), 36);
    unsigned char buf[40];
    // The filler shows whether the encoder writes past byte 36.
    std::memset(buf, 0xEE, sizeof buf);
    SgXdrStream x;
    SgsXdrMemCreate(&x, buf, sizeof buf, SG_XDR_ENCODE);
    ASSERT_EQ(xdr_PARAMETRIC_SHAPE(&x, &p), 1);
    EXPECT_EQ(x.pos, 36u);
    // Radius 300 is 0x012C, so its last two bytes are 1 and 44.
    const unsigned char expected[36] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0,
                                        0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 1, 44, 0, 0, 0, 65};
    EXPECT_EQ(std::memcmp(buf, expected, 36), 0);
    EXPECT_EQ(buf[36], 0xEE);

    PARAMETRIC_SHAPE back{};
    SgsXdrMemCreate(&x, buf, 36, SG_XDR_DECODE);
    ASSERT_EQ(xdr_PARAMETRIC_SHAPE(&x, &back), 1);
    EXPECT_EQ(back.shape_type, 1);
    EXPECT_EQ(back.center.x, p.center.x);
    EXPECT_EQ(back.u.circle.radius, 300);
    EXPECT_EQ(back.u.circle.num_points, 65);
    // With 35 bytes the final 4-byte count cannot be read in full, and the decoder has to fail
    // rather than read on.
    SgsXdrMemCreate(&x, buf, 35, SG_XDR_DECODE);
    EXPECT_EQ(xdr_PARAMETRIC_SHAPE(&x, &back), 0); // one byte short
}

TEST(ParametricXdr, SizesRoundTripAndUnknownKinds)
{
    PARAMETRIC_SHAPE w{};
    w.shape_type = SG_PARAMETRIC_WEDGE;
    w.zm_flags = SG_PARAMETRIC_HAS_Z | SG_PARAMETRIC_HAS_M;
    w.center = SgIntPoint{10, 20, 30, 40};
    w.u.wedge = {0.25, 6.0, 900, 100, 33};
    // 8 for kind and flags, 32 for a centre with z and measure, 16 for two angles, 16 for two
    // radii and 4 for the count.
    EXPECT_EQ(SgsParametricShapeXDRBufferSize(&w), 76);
    // Without a record the answer is the size of a wedge with z and measure, the largest of the
    // forms.
    EXPECT_EQ(SgsParametricShapeXDRBufferSize(nullptr), 76);
    PARAMETRIC_SHAPE e{};
    e.shape_type = SG_PARAMETRIC_ELLIPSE;
    e.zm_flags = SG_PARAMETRIC_HAS_M;
    // 8 for kind and flags, 24 for x, y and measure, 16 for the two radii, 8 for the angle and 4
    // for the count.
    EXPECT_EQ(SgsParametricShapeXDRBufferSize(&e), 60);
    PARAMETRIC_SHAPE none{};
    EXPECT_EQ(SgsParametricShapeXDRBufferSize(&none), 8);
    none.shape_type = 4;
    // -1 marks a kind that has no coded form, while kind 0 is valid and takes just the 8 bytes of
    // kind and flags.
    EXPECT_EQ(SgsParametricShapeXDRBufferSize(&none), -1);

    // Exactly the size computed for the wedge, so encoding succeeds only if that size is enough.
    unsigned char buf[76];
    SgXdrStream x;
    SgsXdrMemCreate(&x, buf, sizeof buf, SG_XDR_ENCODE);
    ASSERT_EQ(xdr_PARAMETRIC_SHAPE(&x, &w), 1);
    EXPECT_EQ(x.pos, 76u);
    PARAMETRIC_SHAPE back{};
    SgsXdrMemCreate(&x, buf, sizeof buf, SG_XDR_DECODE);
    ASSERT_EQ(xdr_PARAMETRIC_SHAPE(&x, &back), 1);
    // All four centre values can be compared because both flags are set; otherwise z or the
    // measure would not have been coded.
    EXPECT_EQ(std::memcmp(&back.center, &w.center, sizeof w.center), 0);
    EXPECT_EQ(back.u.wedge.start_angle, 0.25);
    EXPECT_EQ(back.u.wedge.end_angle, 6.0);
    EXPECT_EQ(back.u.wedge.inner_radius, 100);
    EXPECT_EQ(back.u.wedge.num_points, 33);

    SgsXdrMemCreate(&x, buf, sizeof buf, SG_XDR_ENCODE);
    EXPECT_EQ(xdr_PARAMETRIC_SHAPE(&x, &none), 0); // kind 4 is not coded
    // The same unknown kind arriving from a buffer must be refused as well, since it does not tell
    // what follows.
    const unsigned char kind4[8] = {0, 0, 0, 4, 0, 0, 0, 0};
    std::memcpy(buf, kind4, 8);
    SgsXdrMemCreate(&x, buf, sizeof buf, SG_XDR_DECODE);
    EXPECT_EQ(xdr_PARAMETRIC_SHAPE(&x, &back), 0);
    // Kind 0 with flags 2: the flags are kept, but no centre is read for them. The stream ends
    // after these 8 bytes, so an attempt to read more would fail.
    const unsigned char kind0[8] = {0, 0, 0, 0, 0, 0, 0, 2};
    std::memcpy(buf, kind0, 8);
    SgsXdrMemCreate(&x, buf, 8, SG_XDR_DECODE);
    ASSERT_EQ(xdr_PARAMETRIC_SHAPE(&x, &back), 1);
    EXPECT_EQ(back.shape_type, 0);
    EXPECT_EQ(back.zm_flags, 2);
    EXPECT_EQ(x.pos, 8u);
}

}  // namespace
