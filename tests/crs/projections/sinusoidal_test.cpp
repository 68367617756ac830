// Sinusoidal, Times and Robinson inverses at the edges of their maps: longitude differences a
// rounding error beyond 180 degrees keep their side, points beyond the outline of Times are NaN
// and not counted.
#include <gtest/gtest.h>

#include <cmath>

#include "crs/core/qo_deflists.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 0.017453292519943295;

double ulps_up(double x, int k)
{
    while (k-- > 0) x = std::nextafter(x, INFINITY);
    return x;
}

struct Call {
    const qo_prj_vector* rec;
    qo_spheroid_ae sph;
    double parm[QO_PARM_COUNT] = {};
    Call(const char* method, double a, double e2, double lam0) : rec(qo_projlist_from_name(method)), sph{a, e2}
    {
        parm[2] = lam0;
        parm[5] = 1.0;
    }
    int fwd(int n, double* xy) { return rec->forward(&sph, parm, n, xy, nullptr, nullptr); }
    int inv(int n, double* xy) { return rec->inverse(&sph, parm, n, xy, nullptr, nullptr); }
};

TEST(SinusoidalInverse, EdgeKeepsItsSide)
{
    for (double e2 : {0.0, 0.00669437999014}) {
        Call c("Sinusoidal", 6378137.0, e2, 0.0);
        double xy[2] = {kPi, 30 * kDeg};
        ASSERT_EQ(c.fwd(1, xy), 1);
        double east[2] = {ulps_up(xy[0], 4), xy[1]};
        ASSERT_EQ(c.inv(1, east), 1);
        EXPECT_EQ(east[0], kPi) << "e2 " << e2;
        EXPECT_NEAR(east[1], 30 * kDeg, 1e-14);
        // Clearly beyond the edge the longitude wraps to the other side.
        double beyond[2] = {xy[0] * 1.001, xy[1]};
        ASSERT_EQ(c.inv(1, beyond), 1);
        EXPECT_LT(beyond[0], -kPi + 0.01);
    }
}

TEST(SinusoidalInverse, PoleLineGivesCentralMeridian)
{
    for (double e2 : {0.0, 0.00669437999014}) {
        Call c("Sinusoidal", 6378137.0, e2, 25 * kDeg);
        double pole[2] = {0.0, kPi / 2};
        ASSERT_EQ(c.fwd(1, pole), 1);
        double xy[2] = {1234567.0, pole[1]};  // anywhere on the pole line
        ASSERT_EQ(c.inv(1, xy), 1);
        EXPECT_DOUBLE_EQ(xy[0], 25 * kDeg);
        EXPECT_NEAR(xy[1], kPi / 2, 1e-14);
    }
}

TEST(TimesInverse, PointsBeyondTheMapAreNaNAndNotCounted)
{
    Call c("Times", 6371000.0, 0.0, 0.0);
    const double c3 = 6371000.0 * 1.7071067811865475;
    const double c1 = 6371000.0 / kPi * 2.33246;  // parallel half-length factor on the equator
    double xy[5][2] = {{0.0, 1.1 * c3},                   // beyond the pole line
                       {0.0, ulps_up(c3, 2)},             // on it within the tolerance: the pole
                       {c1 * kPi * 1.01, 0.0},            // beyond the outline
                       {ulps_up(c1 * kPi, 2), 0.0},       // on it: +180 exactly
                       {1000000.0, -2000000.0}};
    EXPECT_EQ(c.inv(5, &xy[0][0]), 3);
    EXPECT_TRUE(std::isnan(xy[0][0]) && std::isnan(xy[0][1]));
    EXPECT_EQ(xy[1][1], kPi / 2);
    EXPECT_EQ(xy[1][0], 0.0);
    EXPECT_TRUE(std::isnan(xy[2][0]) && std::isnan(xy[2][1]));
    EXPECT_EQ(xy[3][0], kPi);
    EXPECT_FALSE(std::isnan(xy[4][0]));
}

TEST(RobinsonInverse, EdgeKeepsItsSideOnlyAboutGreenwich)
{
    for (const char* method : {"Robinson", "Robinson_VANTREL"}) {
        Call c(method, 6371000.0, 0.0, 0.0);
        double xy[2] = {kPi, 20 * kDeg};
        ASSERT_EQ(c.fwd(1, xy), 1);
        double east[2] = {ulps_up(xy[0], 2), xy[1]};
        ASSERT_EQ(c.inv(1, east), 1);
        EXPECT_EQ(east[0], kPi) << method;
    }
}

}  // namespace
