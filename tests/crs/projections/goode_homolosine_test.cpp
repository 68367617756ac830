// Goode's homolosine beyond what the case files show: the layout option, the lobe edges, the
// meeting of the two projections at the latitude phic, and the inverse's NaN for points off
// the map (not counted).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "parameter_check_reports.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kA = 6378137.0;
constexpr double kPhiC = 0.7109888814838452;
using prj_test::Report;

const qo_prj_vector* goode()
{
    const qo_prj_vector* rec = qo_projlist_from_code(43059);
    EXPECT_TRUE(rec && rec->forward);
    return rec;
}

struct Parms {
    double v[QO_PARM_COUNT] = {};
    explicit Parms(double option) { v[15] = option; }
};

TEST(GoodeHomolosine, Validation)
{
    std::vector<Report> got;
    EXPECT_EQ(prj_test::validate(goode(), {{"Central_Meridian", 0}}, got), 1);
    EXPECT_EQ(got, (std::vector<Report>{{2, 347, "False_Easting"}, {2, 347, "False_Northing"}, {2, 347, "Option"}}));
    EXPECT_EQ(prj_test::validate(goode(), {{"Option", 1}}, got), 0);
    EXPECT_EQ(got.back(), (Report{4, 347, "Central_Meridian"}));
}

TEST(GoodeHomolosine, OptionChoosesTheLayout)
{
    const qo_spheroid_ae sph{kA, 0.0};
    struct Case {
        double option;
        int count;
    } cases[] = {{0, 6}, {1, 30}, {1.9999, 30}, {2, 30}, {3, 6}, {-1, 6}, {0.9989, 6}};
    for (const Case& c : cases) {
        qo_constants* k = qo_constants_new();
        EXPECT_EQ(goode()->constfunc(k, &sph, Parms(c.option).v), c.count) << c.option;
        if (c.count == 30) {
            EXPECT_EQ(qo_constants_dvals(k)[6], -M_PI);
        }
        qo_constants_del(k);
    }
    // 1.9999 reads as layout 2: its northern lobe around -10 degrees keeps 50 W on its own
    // central meridian's side, where layout 1 would centre it on -100.
    double two[2] = {-50 * kDeg, 10 * kDeg}, also_two[2] = {-50 * kDeg, 10 * kDeg};
    goode()->forward(&sph, Parms(1.9999).v, 1, two, nullptr, nullptr);
    goode()->forward(&sph, Parms(2).v, 1, also_two, nullptr, nullptr);
    EXPECT_EQ(two[0], also_two[0]);
}

TEST(GoodeHomolosine, LobeEdgeBelongsToTheEasternLobe)
{
    const qo_spheroid_ae sph{kA, 0.0};
    const Parms p(1);
    const double lat = 20 * kDeg;
    double on_edge[2] = {-40 * kDeg, lat}, west[2] = {-40 * kDeg - 1e-12, lat};
    ASSERT_EQ(goode()->forward(&sph, p.v, 1, on_edge, nullptr, nullptr), 1);
    ASSERT_EQ(goode()->forward(&sph, p.v, 1, west, nullptr, nullptr), 1);
    // Lobe centred on 30 E: x = (lam - 30) a cos(phi) + 30 a.
    EXPECT_NEAR(on_edge[0], (-70 * kDeg) * kA * std::cos(lat) + 30 * kDeg * kA, 1e-6);
    EXPECT_NEAR(west[0], (60 * kDeg) * kA * std::cos(lat) - 100 * kDeg * kA, 1e-3);
}

TEST(GoodeHomolosine, ProjectionsMeetAtPhiC)
{
    const qo_spheroid_ae sph{kA, 0.0};
    const Parms p(0);
    for (double sign : {1.0, -1.0}) {
        double at[2] = {1.0, sign * kPhiC}, above[2] = {1.0, sign * std::nextafter(kPhiC, 1.0)};
        ASSERT_EQ(goode()->forward(&sph, p.v, 1, at, nullptr, nullptr), 1);
        ASSERT_EQ(goode()->forward(&sph, p.v, 1, above, nullptr, nullptr), 1);
        EXPECT_EQ(at[1], sign * kA * kPhiC);  // sinusoidal at phic itself
        EXPECT_NEAR(above[1], at[1], 1e-6);
        EXPECT_NEAR(above[0], at[0], 1e-6);
    }
}

TEST(GoodeHomolosine, InverseOffTheMapIsNanAndNotCounted)
{
    const qo_spheroid_ae sph{kA, 0.0};
    const Parms p(0);
    const double xmax = kA * M_PI, ymax = kA * std::sqrt(2.0);
    double xy[] = {xmax * (1 + 1e-16), 0.0,  // snapped to the edge
                   xmax * 1.01,        0.0,  // off the map
                   0.0,                ymax * 1.01,
                   1000.0,             ymax,  // the pole: lambda is the lobe's centre
                   0.0,                0.0};
    EXPECT_EQ(goode()->inverse(&sph, p.v, 5, xy, nullptr, nullptr), 3);
    EXPECT_NEAR(std::fabs(xy[0]), M_PI, 1e-15);  // the antimeridian, either sign
    EXPECT_TRUE(std::isnan(xy[2]) && std::isnan(xy[3]));
    EXPECT_TRUE(std::isnan(xy[4]) && std::isnan(xy[5]));
    EXPECT_EQ(xy[6], 0.0);
    EXPECT_EQ(xy[7], M_PI / 2);
    EXPECT_EQ(xy[8], 0.0);
    EXPECT_EQ(xy[9], 0.0);
}

TEST(GoodeHomolosine, RoundTripsInEveryLobe)
{
    const qo_spheroid_ae sph{kA, 0.0};
    for (double option : {0.0, 1.0, 2.0}) {
        Parms p(option);
        p.v[2] = 25 * kDeg;
        for (double lon = -175; lon <= 180; lon += 12.5) {
            for (double lat = -85; lat <= 85; lat += 8.5) {
                double xy[2] = {lon * kDeg, lat * kDeg};
                ASSERT_EQ(goode()->forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
                ASSERT_EQ(goode()->inverse(&sph, p.v, 1, xy, nullptr, nullptr), 1);
                EXPECT_NEAR(std::remainder(xy[0] - lon * kDeg, 2 * M_PI), 0.0, 1e-12) << option << " " << lon;
                EXPECT_NEAR(xy[1], lat * kDeg, 1e-12) << option << " " << lat;
            }
        }
    }
}

}  // namespace
