// Geostationary satellite view: validation, refused heights and options (nothing converted,
// nothing stored), the limb in both directions, and how its NaN points are counted.
#include <cmath>

#include "crs/core/qo_constants.h"
#include "method_test_support.h"

namespace {

using prjtest::kDegree;

constexpr int kGeos = 43084;
constexpr double kA = 6378137.0, kH = 35785831.0;

std::array<double, QO_PARM_COUNT> parms(double height, double option)
{
    return prjtest::parm_array({{10, -75 * kDegree}, {14, height}, {15, option}});
}

TEST(GeostationarySatellite, ValidationReportsEverySlotInOrder)
{
    prjtest::Slots none({});
    const prjtest::Validation v = prjtest::validate(kGeos, none);
    EXPECT_EQ(v.answer, 0);
    const std::vector<prjtest::Report> expected = {{2, 347, "False_Easting"},
                                                   {2, 347, "False_Northing"},
                                                   {2, 347, "Option"},
                                                   {4, 347, "Height"},
                                                   {4, 347, "Longitude_Of_Center"}};
    EXPECT_EQ(v.reports, expected);
    EXPECT_STREQ(v.err.message, "Height");
}

TEST(GeostationarySatellite, RefusedHeightOrOptionConvertsAndStoresNothing)
{
    const qo_prj_vector* rec = prjtest::record(kGeos);
    ASSERT_NE(rec, nullptr);
    struct Case {
        double height, option;
    } cases[] = {{0.0, 0}, {-kH, 1}, {std::ldexp(1.0, -48), 1}, {kH, 2}, {kH, 1.9995}, {kH, -1.5}};
    for (double e2 : {0.0, 0.0066943799901413165}) {
        const qo_spheroid_ae sph{kA, e2};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.height << " " << c.option << " " << e2);
            const auto parm = parms(c.height, c.option);
            double xy[] = {-70 * kDegree, 10 * kDegree};
            EXPECT_EQ(rec->forward(&sph, parm.data(), 1, xy, nullptr, nullptr), 0);
            EXPECT_EQ(xy[0], -70 * kDegree);
            EXPECT_EQ(rec->inverse(&sph, parm.data(), 1, xy, nullptr, nullptr), 0);
            EXPECT_EQ(xy[1], 10 * kDegree);
            qo_constants* k = qo_constants_new();
            EXPECT_EQ(rec->constfunc(k, &sph, parm.data()), 0);
            EXPECT_EQ(qo_constants_dvals(k), nullptr);
            qo_constants_del(k);
        }
    }
}

TEST(GeostationarySatellite, OptionIsTruncatedAfterAddingAThousandth)
{
    const qo_prj_vector* rec = prjtest::record(kGeos);
    ASSERT_NE(rec, nullptr);
    const qo_spheroid_ae sph{kA, 0.0};
    auto project = [&](double option) {
        const auto parm = parms(kH, option);
        std::array<double, 2> xy{-60 * kDegree, 30 * kDegree};
        EXPECT_EQ(rec->forward(&sph, parm.data(), 1, xy.data(), nullptr, nullptr), 1) << option;
        return xy;
    };
    EXPECT_EQ(project(-0.5), project(0.0));
    EXPECT_EQ(project(0.9995), project(1.0));
    // The two sweep axes agree on the equator in x and differ off it.
    EXPECT_NE(project(0.0)[0], project(1.0)[0]);
}

TEST(GeostationarySatellite, LimbAndCounts)
{
    const qo_prj_vector* rec = prjtest::record(kGeos);
    ASSERT_NE(rec, nullptr);
    const qo_spheroid_ae sph{kA, 0.0};
    const auto parm = parms(kH, 1.0);
    const double big_h = 1 + kH / kA;
    // On the limb (cos of the angular distance exactly 1/H), 90 degrees away, beyond the limb.
    double xy[] = {-75 * kDegree + std::acos(1 / big_h), 0.0, 15 * kDegree, 0.0, -75 * kDegree, -85 * kDegree};
    EXPECT_EQ(rec->forward(&sph, parm.data(), 3, xy, nullptr, nullptr), 1);
    EXPECT_NEAR(xy[0], kH * std::asin(1 / big_h), 1e-6);
    EXPECT_TRUE(std::isnan(xy[2]) && std::isnan(xy[3]));
    EXPECT_TRUE(std::isnan(xy[4]) && std::isnan(xy[5]));

    // In the inverse, x on the equator beyond h asin(1/H) misses the Earth.
    const double edge = kH * std::asin(1 / big_h);
    double inv[] = {edge * 1.0001, 0.0, edge * 0.9999, 0.0, -edge * 1.01, 0.0};
    EXPECT_EQ(rec->inverse(&sph, parm.data(), 3, inv, nullptr, nullptr), 1);
    EXPECT_TRUE(std::isnan(inv[0]) && std::isnan(inv[1]));
    EXPECT_TRUE(std::isnan(inv[4]) && std::isnan(inv[5]));
    // The point just inside comes back to its x (the longitude itself is steep there).
    double back[] = {inv[2], inv[3]};
    EXPECT_NEAR(inv[3], 0.0, 1e-15);
    ASSERT_EQ(rec->forward(&sph, parm.data(), 1, back, nullptr, nullptr), 1);
    EXPECT_NEAR(back[0], edge * 0.9999, 1e-6);
}

}  // namespace
