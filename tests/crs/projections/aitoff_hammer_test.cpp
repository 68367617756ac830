// Aitoff and Hammer family: validation reports, points outside the boundary ellipse in the
// inverse (NaN, still counted), and the switch between sphere and ellipsoid constants.
#include <cmath>

#include "crs/core/qo_constants.h"
#include "method_test_support.h"

namespace {

using prjtest::kDegree;

// Exercises four related projection records, looked up by code, through their validation,
// constants, forward and inverse entry points. Parameters reach the routines as an array indexed
// by slot, where slot 2 holds the central meridian and slot 6 the latitude of origin. Coordinates
// are converted in place and the return value is a count of points. The tests concentrate on the
// edges: missing parameters, points off the map, an eccentricity at the sphere threshold and an
// origin next to the pole.
constexpr int kAitoff = 43043, kHammerAitoff = 43044, kHammerEllipsoidal = 43071, kEckertGreifendorff = 43073;

TEST(AitoffHammer, ValidationReportsEverySlotInOrder)
{
    // The first number is the severity. The entries with 2 do not make the parameters invalid,
    // whereas the one with 4 does: supplying the meridian alone turns the answer from 0 to 1.
    const std::vector<prjtest::Report> base = {
        {2, 347, "False_Easting"}, {2, 347, "False_Northing"}, {4, 347, "Central_Meridian"}};
    std::vector<prjtest::Report> with_origin = base;
    // Two of the records also take a latitude of origin, and its report comes last.
    with_origin.push_back({2, 347, "Latitude_Of_Origin"});
    struct Case {
        int code;
        const std::vector<prjtest::Report>* reports;
    } cases[] = {{kAitoff, &base},
                 {kHammerAitoff, &base},
                 {kHammerEllipsoidal, &with_origin},
                 {kEckertGreifendorff, &with_origin}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        prjtest::Slots none({});
        const prjtest::Validation v = prjtest::validate(c.code, none);
        EXPECT_EQ(v.answer, 0);
        EXPECT_EQ(v.reports, *c.reports);
        prjtest::Slots meridian({{"Central_Meridian", -20}});
        EXPECT_EQ(prjtest::validate(c.code, meridian).answer, 1);
    }
}

TEST(AitoffHammer, InverseOutsideTheBoundaryEllipseIsNaNButCounted)
{
    const auto parm = prjtest::parm_array({{2, 10 * kDegree}});
    for (double e2 : {0.0, 0.0066943799901413165}) {
        const qo_spheroid_ae sph{6378137.0, e2};
        for (int code : {kHammerAitoff, kHammerEllipsoidal, kEckertGreifendorff}) {
            SCOPED_TRACE(testing::Message() << code << " " << e2);
            const qo_prj_vector* rec = prjtest::record(code);
            ASSERT_NE(rec, nullptr);
            // The horizontal stretch sets how far out the first point must lie: 4.2 a for a factor
            // of 2 and 8.4 a for 4.
            const double m = code == kEckertGreifendorff ? 4 : 2;
            // Beyond x = 2 m a on the equator, then a point well inside.
            double xy[] = {2.1 * m * sph.a, 0.0, 0.0, 0.5 * sph.a};
            // The count is 2 although the first point fails, so callers must look for NaN rather
            // than rely on the count. The failure must not stop the second point from being
            // converted.
            EXPECT_EQ(rec->inverse(&sph, parm.data(), 2, xy, nullptr, nullptr), 2);
            EXPECT_TRUE(std::isnan(xy[0]) && std::isnan(xy[1]));
            // With x = 0 the longitude is the central meridian itself.
            EXPECT_NEAR(xy[2], 10 * kDegree, 1e-15);
            EXPECT_GT(xy[3], 0.0);
        }
    }
}

TEST(AitoffHammer, SphereLayoutBelowTwoToTheMinus48)
{
    const auto parm = prjtest::parm_array({{6, 30 * kDegree}});
    struct Case {
        double e2;
        int n;
    } cases[] = {{0.0, 2}, {std::ldexp(1.0, -49), 2}, {std::ldexp(1.0, -48), 22}};
    for (int code : {kHammerEllipsoidal, kEckertGreifendorff}) {
        for (const Case& c : cases) {
            qo_constants* k = qo_constants_new();
            const qo_spheroid_ae sph{6378137.0, c.e2};
            EXPECT_EQ(prjtest::record(code)->constfunc(k, &sph, parm.data()), c.n) << code << " " << c.e2;
            // Integer slot 1 repeats the count that constfunc returns, so the two must stay in
            // step.
            EXPECT_EQ(qo_constants_ivals(k)[1], c.n);
            qo_constants_del(k);
        }
    }
}

// A latitude of origin within 2^-48 (relative) of 90 degrees takes the polar rotation, whose
// D is 1: the result equals that of exactly 90 degrees.
TEST(AitoffHammer, NearPolarOriginTakesThePolarAspect)
{
    const qo_spheroid_ae sph{6378137.0, 0.0066943799901413165};
    const auto polar = prjtest::parm_array({{6, M_PI / 2}});
    // One representable step below pi/2, about 2.2e-16, so the origin is not equal to the pole but
    // well within the tolerance.
    const auto near = prjtest::parm_array({{6, std::nextafter(M_PI / 2, 0.0)}});
    const qo_prj_vector* rec = prjtest::record(kHammerEllipsoidal);
    ASSERT_NE(rec, nullptr);
    // Two copies of the same point are needed because forward overwrites its input.
    double a[] = {40 * kDegree, -20 * kDegree}, b[] = {40 * kDegree, -20 * kDegree};
    ASSERT_EQ(rec->forward(&sph, polar.data(), 1, a, nullptr, nullptr), 1);
    ASSERT_EQ(rec->forward(&sph, near.data(), 1, b, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(a[0], b[0]);
    EXPECT_DOUBLE_EQ(a[1], b[1]);
}

}  // namespace
