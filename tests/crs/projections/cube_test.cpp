// Cube: validation, layout codes, and the geometry of the polar faces for every layout — each
// parallel a square around the pole, the net continuous where a polar face meets its equatorial
// face, forward and inverse inverse to each other — and the points the inverse refuses.
#include <algorithm>
#include <cmath>

#include "method_test_support.h"

namespace {

using prjtest::kDegree;

constexpr int kCube = 43055;
constexpr double kA = 6378137.0;
const qo_spheroid_ae kSphere{kA, 0.0};

std::array<double, 2> fwd(const std::array<double, QO_PARM_COUNT>& parm, double lon_deg, double lat_deg)
{
    double xy[2] = {lon_deg * kDegree, lat_deg * kDegree};
    EXPECT_EQ(prjtest::record(kCube)->forward(&kSphere, parm.data(), 1, xy, nullptr, nullptr), 1);
    return {xy[0] / kA, xy[1] / kA};
}

TEST(Cube, ValidationNeedsOnlyTheCentralMeridian)
{
    prjtest::Slots none({});
    const prjtest::Validation v = prjtest::validate(kCube, none);
    EXPECT_EQ(v.answer, 0);
    const std::vector<prjtest::Report> expected = {
        {2, 347, "False_Easting"}, {2, 347, "False_Northing"}, {2, 347, "Option"}, {4, 347, "Central_Meridian"}};
    EXPECT_EQ(v.reports, expected);

    prjtest::Slots meridian({{"Central_Meridian", 10}});
    EXPECT_EQ(prjtest::validate(kCube, meridian).answer, 1);
}

// Every layout: the parallel at distance c from the pole is the square of half side c around
// the pole's position, and the inverse returns each point.
TEST(Cube, PolarFacesAndRoundTripForEveryLayout)
{
    const qo_prj_vector* rec = prjtest::record(kCube);
    ASSERT_NE(rec, nullptr);
    std::vector<int> layouts;
    for (int d = 0; d <= 15; ++d)
        layouts.push_back(d);
    for (int layout : layouts) {
        SCOPED_TRACE(layout);
        const auto parm = prjtest::parm_array({{2, 20 * kDegree}, {15, double(layout)}});
        const double north_x = (layout / 4) * M_PI / 2 - 3 * M_PI / 4, south_x = (layout % 4) * M_PI / 2 - 3 * M_PI / 4;
        for (double lat = -89.5; lat < 90; lat += 4.75) {
            for (double lon = -179.25; lon < 180; lon += 5.5) {
                const auto xy = fwd(parm, lon + 20, lat);
                if (std::fabs(lat) > 45) {
                    const double c = M_PI / 2 - std::fabs(lat) * kDegree;
                    const double px = lat > 0 ? north_x : south_x, py = std::copysign(M_PI / 2, lat);
                    EXPECT_NEAR(std::max(std::fabs(xy[0] - px), std::fabs(xy[1] - py)), c, 1e-14) << lon << " " << lat;
                }
                double back[2] = {xy[0] * kA, xy[1] * kA};
                ASSERT_EQ(rec->inverse(&kSphere, parm.data(), 1, back, nullptr, nullptr), 1) << lon << " " << lat;
                EXPECT_NEAR(back[1] / kDegree, lat, 1e-12) << lon << " " << lat;
                // Longitude errors on the ground (they grow as 1 / cos(latitude) near the poles).
                EXPECT_NEAR(std::remainder(back[0] / kDegree - lon - 20, 360.0) * std::cos(lat * kDegree), 0.0, 1e-13)
                    << lon << " " << lat;
            }
        }
    }
}

// A polar face shares its edge with equatorial face k: just above 45 degrees a point of face k's
// longitudes lies next to its point at 45 degrees in the strip.
TEST(Cube, NetIsContinuousAcrossTheSharedEdges)
{
    for (int layout : {0, 5, 6, 9, 14, 15}) {
        SCOPED_TRACE(layout);
        const auto parm = prjtest::parm_array({{15, double(layout)}});
        for (int s : {1, -1}) {
            const int k = s > 0 ? layout / 4 : layout % 4;
            for (double f : {0.02, 0.3, 0.5, 0.77, 0.98}) {
                const double lon = -180 + 90 * k + 90 * f;
                const auto edge = fwd(parm, lon, s * 45.0);
                const auto face = fwd(parm, lon, s * (45.0 + 1e-9));
                EXPECT_NEAR(face[0], edge[0], 1e-9) << s << " " << lon;
                EXPECT_NEAR(face[1], edge[1], 1e-9) << s << " " << lon;
            }
        }
    }
}

TEST(Cube, SingleSquareLayouts)
{
    const qo_prj_vector* rec = prjtest::record(kCube);
    ASSERT_NE(rec, nullptr);
    for (int layout : {901, 902}) {
        SCOPED_TRACE(layout);
        const auto parm = prjtest::parm_array({{2, -30 * kDegree}, {15, double(layout)}});
        const double s = layout == 901 ? 1 : -1;
        const double px = layout == 901 ? -3 * M_PI / 4 : -M_PI / 4, py = s * M_PI / 2;
        for (double lat = -85.5; lat < 90; lat += 9.5) {
            for (double lon = -177.5; lon < 180; lon += 7.5) {
                const auto xy = fwd(parm, lon - 30, lat);
                // Parallels are squares around the chosen pole, out to pi at the other pole.
                const double c = std::fabs(s * 90 - lat) * kDegree;
                EXPECT_NEAR(std::max(std::fabs(xy[0] - px), std::fabs(xy[1] - py)), c, 1e-14) << lon << " " << lat;
                double back[2] = {xy[0] * kA, xy[1] * kA};
                ASSERT_EQ(rec->inverse(&kSphere, parm.data(), 1, back, nullptr, nullptr), 1) << lon << " " << lat;
                EXPECT_NEAR(back[1] / kDegree, lat, 1e-12) << lon << " " << lat;
                EXPECT_NEAR(std::remainder(back[0] / kDegree - lon + 30, 360.0) * std::cos(lat * kDegree), 0.0, 1e-13)
                    << lon << " " << lat;
            }
        }
    }
    // The far pole lands on the square's edge, which the inverse refuses.
    const auto parm = prjtest::parm_array({{15, 901.0}});
    const auto pole = fwd(parm, 0, -90);
    EXPECT_NEAR(pole[0], M_PI / 4, 1e-15);
    EXPECT_NEAR(pole[1], 3 * M_PI / 2, 1e-15);
    double back[2] = {pole[0] * kA, pole[1] * kA};
    EXPECT_EQ(rec->inverse(&kSphere, parm.data(), 1, back, nullptr, nullptr), 0);
    EXPECT_TRUE(std::isnan(back[0]) && std::isnan(back[1]));
}

TEST(Cube, LayoutCodesAreTruncatedAndFolded)
{
    // The north face's pole sits over equatorial face N = layout / 4.
    struct Case {
        double option;
        int layout;
    } cases[] = {{3.9999, 4}, {4.998, 4}, {16, 15}, {1e12, 15}, {-3, 0}, {-1e12, 0}, {900, 15}};
    for (const Case& c : cases) {
        const auto xy = fwd(prjtest::parm_array({{15, c.option}}), 0, 90);
        EXPECT_NEAR(xy[0], (c.layout / 4) * M_PI / 2 - 3 * M_PI / 4, 1e-15) << c.option;
        const auto south = fwd(prjtest::parm_array({{15, c.option}}), 0, -90);
        EXPECT_NEAR(south[0], (c.layout % 4) * M_PI / 2 - 3 * M_PI / 4, 1e-15) << c.option;
    }
}

TEST(Cube, InverseRefusesPointsBesideThePolarFacesAndCountsTheRest)
{
    const qo_prj_vector* rec = prjtest::record(kCube);
    ASSERT_NE(rec, nullptr);
    const auto parm = prjtest::parm_array({{15, 10.0}});  // both polar faces over x/a 0 to pi/2
    double xy[] = {-2 * kA, 1.2 * kA, 0.5 * kA, 1.2 * kA, 3.5 * kA, 0.1 * kA, -0.5 * kA, -1.0 * kA};
    EXPECT_EQ(rec->inverse(&kSphere, parm.data(), 4, xy, nullptr, nullptr), 2);
    EXPECT_TRUE(std::isnan(xy[0]) && std::isnan(xy[1]));
    EXPECT_FALSE(std::isnan(xy[2]));
    EXPECT_NEAR(xy[4], 3.5 - 2 * M_PI, 1e-15);  // the strip wraps
    EXPECT_NEAR(xy[5], 0.1, 1e-15);
    EXPECT_TRUE(std::isnan(xy[6]) && std::isnan(xy[7]));  // so does the south face
}

}  // namespace
