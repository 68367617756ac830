// Berghaus star: validation reports, and the properties that hold over the whole map (every
// point at its angular distance from the centre, and back), including the meridians where the
// segment toward the arm's tip runs parallel to the x axis.
#include <cmath>

#include "method_test_support.h"

namespace {

using prjtest::kDegree;

constexpr int kBerghaus = 43060;
constexpr double kR = 6378137.0;

TEST(BerghausStar, ValidationReportsEverySlotInOrder)
{
    prjtest::Slots none({});
    const prjtest::Validation v = prjtest::validate(kBerghaus, none);
    EXPECT_EQ(v.answer, 0);
    const std::vector<prjtest::Report> expected = {{2, 347, "False_Easting"},
                                                   {2, 347, "False_Northing"},
                                                   {4, 347, "Central_Meridian"},
                                                   {4, 347, "XY_Plane_Rotation"},
                                                   {2, 347, "Latitude_Of_Origin"}};
    EXPECT_EQ(v.reports, expected);
    EXPECT_STREQ(v.err.message, "Central_Meridian");

    prjtest::Slots required({{"Central_Meridian", 0}, {"XY_Plane_Rotation", 0}});
    EXPECT_EQ(prjtest::validate(kBerghaus, required).answer, 1);
}

// Distance of every point from the centre of the map is R times its angular distance from the
// centre, and the inverse returns the point, for the three aspects and a turned map.
TEST(BerghausStar, DistanceFromTheCentreAndRoundTripOverTheGlobe)
{
    const qo_prj_vector* rec = prjtest::record(kBerghaus);
    ASSERT_NE(rec, nullptr);
    const qo_spheroid_ae sph{kR, 0.0};
    struct Aspect {
        double lon0, lat0, omega;
    } aspects[] = {{0, 90, 0}, {25, -90, 0}, {-40, 35, 0}, {100, 90, 33}};
    for (const Aspect& a : aspects) {
        SCOPED_TRACE(testing::Message() << a.lon0 << " " << a.lat0 << " " << a.omega);
        const auto parm = prjtest::parm_array({{2, a.lon0 * kDegree}, {6, a.lat0 * kDegree}, {14, a.omega * kDegree}});
        for (double lat = -88.5; lat < 90; lat += 7.25) {
            for (double lon = -179.5; lon < 180; lon += 6.5) {
                const double l = lon * kDegree, p = lat * kDegree, l0 = a.lon0 * kDegree, p0 = a.lat0 * kDegree;
                const double dist = std::acos(std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(l - l0));
                double xy[2] = {l, p};
                ASSERT_EQ(rec->forward(&sph, parm.data(), 1, xy, nullptr, nullptr), 1);
                EXPECT_NEAR(std::hypot(xy[0], xy[1]), kR * dist, 1e-6) << lon << " " << lat;
                ASSERT_EQ(rec->inverse(&sph, parm.data(), 1, xy, nullptr, nullptr), 1);
                EXPECT_NEAR(xy[1], p, 1e-12) << lon << " " << lat;
                // The longitude's error on the ground: it grows as 1 / cos(latitude) near the poles.
                EXPECT_NEAR(std::remainder(xy[0] - l, 2 * M_PI) * std::cos(p), 0.0, 1e-13) << lon << " " << lat;
            }
        }
    }
}

// On the meridian where A = 2 cos(g) - cos(lam) is zero the point still lies on the segment
// toward the tip at its distance from the centre, between its neighbours on either side.
TEST(BerghausStar, MeridianParallelToTheXAxis)
{
    const qo_prj_vector* rec = prjtest::record(kBerghaus);
    ASSERT_NE(rec, nullptr);
    const qo_spheroid_ae sph{kR, 0.0};
    const auto parm = prjtest::parm_array({{6, M_PI / 2}});
    const double g = 0.4 * M_PI;
    const double lam = std::acos(2 * std::cos(g));  // 51.827 degrees
    for (double sign : {1.0, -1.0}) {
        const double mu = -45 * kDegree;
        double pts[] = {sign * (lam - 1e-9), mu, sign * lam, mu, sign * (lam + 1e-9), mu};
        ASSERT_EQ(rec->forward(&sph, parm.data(), 3, pts, nullptr, nullptr), 3);
        const double tip[2] = {kR * M_PI * std::sin(sign * g), -kR * M_PI * std::cos(g)};
        const double eq[2] = {kR * M_PI / 2 * std::sin(sign * lam), -kR * M_PI / 2 * std::cos(lam)};
        // On the line from the equator point to the tip, which is horizontal here.
        EXPECT_NEAR(pts[3], eq[1], 1e-6);
        EXPECT_NEAR(tip[1], eq[1], 1e-6);
        EXPECT_NEAR(std::hypot(pts[2], pts[3]), kR * (M_PI / 2 - mu), 1e-6);
        EXPECT_GT(sign * pts[2], 0.0);
        EXPECT_NEAR(pts[2], pts[0], 1e-1);
        EXPECT_NEAR(pts[2], pts[4], 1e-1);
        double back[2] = {pts[2], pts[3]};
        ASSERT_EQ(rec->inverse(&sph, parm.data(), 1, back, nullptr, nullptr), 1);
        EXPECT_NEAR(back[0], sign * lam, 1e-12);
        EXPECT_NEAR(back[1], mu, 1e-12);
    }
}

}  // namespace
