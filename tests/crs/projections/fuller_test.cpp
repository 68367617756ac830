// Fuller's icosahedral net: validation, layout codes, the placement of every face, round trips
// over the whole globe, and the points the inverse refuses (outside the net, or in a place the
// layout does not use).
#include <cmath>

#include "method_test_support.h"

namespace {

using prjtest::kDegree;

constexpr int kFuller = 43052;
constexpr double kA = 6378137.0;
const qo_spheroid_ae kSphere{kA, 0.0};
constexpr double kE4 = 1.1071487177940904 / 4, kH6 = 1.1071487177940904 * 1.7320508075688772 / 12;

std::array<double, 2> fwd(double option, double lon, double lat)
{
    const auto parm = prjtest::parm_array({{15, option}});
    std::array<double, 2> xy{lon * kDegree, lat * kDegree};
    EXPECT_EQ(prjtest::record(kFuller)->forward(&kSphere, parm.data(), 1, xy.data(), nullptr, nullptr), 1);
    return xy;
}

TEST(Fuller, ValidationOnlyWarns)
{
    prjtest::Slots none({});
    const prjtest::Validation v = prjtest::validate(kFuller, none);
    EXPECT_EQ(v.answer, 1);
    const std::vector<prjtest::Report> expected = {
        {2, 347, "False_Easting"}, {2, 347, "False_Northing"}, {2, 347, "Option"}};
    EXPECT_EQ(v.reports, expected);
}

// The centroid of each face lies at the shift of its row (faces 6 and 17, which the net cuts
// through their centroids, are left out).
TEST(Fuller, FaceCentroidsLieAtTheirPlaces)
{
    struct Centroid {
        int face;
        double lam, phi;
        int i, j;
    } faces[] = {{1, 0.5064955821866585, -0.2309616470581348, -5, 7},
                 {2, 0.4019881984816286, 0.4917154256877437, -3, 5},
                 {5, -0.187669330297767, -0.6059293230963856, 9, 5},
                 {10, 2.536944995020629, 1.307747883944323, -1, -1},
                 {12, -1.888876204751, 0.4273705207445587, 3, -1},
                 {16, 2.690988740898316, -0.6001915946468012, -7, -7},
                 {20, -2.739604455108165, -0.4917154256877436, 5, -7}};
    for (const Centroid& c : faces) {
        const auto xy = fwd(0, c.lam / kDegree, c.phi / kDegree);
        EXPECT_NEAR(xy[0], kA * c.i * kE4, 1e-6) << c.face;
        EXPECT_NEAR(xy[1], kA * c.j * kH6, 1e-6) << c.face;
    }
}

TEST(Fuller, WholeNetRoundTripOverTheGlobe)
{
    const qo_prj_vector* rec = prjtest::record(kFuller);
    ASSERT_NE(rec, nullptr);
    const auto parm = prjtest::parm_array({});
    for (double lat = -87.5; lat < 90; lat += 5.5) {
        for (double lon = -178.25; lon < 180; lon += 4.5) {
            double xy[2] = {lon * kDegree, lat * kDegree};
            ASSERT_EQ(rec->forward(&kSphere, parm.data(), 1, xy, nullptr, nullptr), 1);
            ASSERT_EQ(rec->inverse(&kSphere, parm.data(), 1, xy, nullptr, nullptr), 1) << lon << " " << lat;
            EXPECT_NEAR(xy[1] / kDegree, lat, 1e-11) << lon << " " << lat;
            EXPECT_NEAR(std::remainder(xy[0] / kDegree - lon, 360.0) * std::cos(lat * kDegree), 0.0, 1e-11)
                << lon << " " << lat;
        }
    }
    // The north pole comes back at longitude 180.
    double pole[2] = {0.0, M_PI / 2};
    ASSERT_EQ(rec->forward(&kSphere, parm.data(), 1, pole, nullptr, nullptr), 1);
    ASSERT_EQ(rec->inverse(&kSphere, parm.data(), 1, pole, nullptr, nullptr), 1);
    EXPECT_EQ(pole[0], M_PI);
    EXPECT_NEAR(pole[1], M_PI / 2, 1e-14);
}

TEST(Fuller, LayoutCodes)
{
    // 100E 30S lies in face 7 but in no inscribed circle: a single-face layout draws it on its
    // own face's plane; the codes that fold to 0 keep it on face 7.
    const auto base = fwd(0, 100, -30);
    EXPECT_EQ(fwd(0.9995, 100, -30), fwd(1, 100, -30));
    for (double option : {21.0, 107.0, -4.0, 1e15})
        EXPECT_EQ(fwd(option, 100, -30), base) << option;
    EXPECT_NE(fwd(6, 100, -30), base);
}

TEST(Fuller, InverseRefusesPlacesTheLayoutDoesNotUse)
{
    const qo_prj_vector* rec = prjtest::record(kFuller);
    ASSERT_NE(rec, nullptr);
    // The middle of triangle 24 (face 6 whole at its alternative place), of triangle 6 (half of
    // face 6 in the whole net) and a point far outside the net.
    const double t24[2] = {-9 * kE4 * kA, -1 * kH6 * kA}, t6[2] = {31.0 / 3 * kE4 * kA, -1 * kH6 * kA};
    struct Case {
        double option;
        int count;  // of the three points
    } cases[] = {{0, 1}, {6, 1}, {106, 1}, {3, 1}};
    for (const Case& c : cases) {
        const auto parm = prjtest::parm_array({{15, c.option}});
        double xy[] = {t24[0], t24[1], t6[0], t6[1], 40 * kA, 40 * kA};
        EXPECT_EQ(rec->inverse(&kSphere, parm.data(), 3, xy, nullptr, nullptr), c.count) << c.option;
        EXPECT_TRUE(std::isnan(xy[4]) && std::isnan(xy[5]));
        // Layout 6 uses triangle 24 instead of 6; the others refuse triangle 24.
        EXPECT_EQ(std::isnan(xy[0]), c.option != 6) << c.option;
        EXPECT_EQ(std::isnan(xy[2]), c.option == 6) << c.option;
    }
}

TEST(Fuller, NaNInGivesNaNOut)
{
    const qo_prj_vector* rec = prjtest::record(kFuller);
    ASSERT_NE(rec, nullptr);
    const auto parm = prjtest::parm_array({});
    double xy[] = {std::nan(""), 0.3, 0.1, 0.2};
    EXPECT_EQ(rec->forward(&kSphere, parm.data(), 2, xy, nullptr, nullptr), 2);
    EXPECT_TRUE(std::isnan(xy[0]) && std::isnan(xy[1]));
    double inv[] = {std::nan(""), 0.0};
    EXPECT_EQ(rec->inverse(&kSphere, parm.data(), 1, inv, nullptr, nullptr), 0);
    EXPECT_TRUE(std::isnan(inv[0]) && std::isnan(inv[1]));
}

}  // namespace
