// Wagner IV and VII and Quartic Authalic Ellipsoidal: a latitude of origin of 2^-48 or less is the
// normal aspect (no rotation), a polar centre uses the polar rotation and maps to the origin, and
// Wagner VII's inverse outside its outline is NaN (counted, as the formulas give it).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crs/core/qo_deflists.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 0.017453292519943295;

struct Call {
    const qo_prj_vector* rec;
    qo_spheroid_ae sph;
    double parm[QO_PARM_COUNT] = {};
    Call(const char* method, double e2, double lam0, double phi0)
        : rec(qo_projlist_from_name(method)), sph{6378137.0, e2}
    {
        parm[2] = lam0;
        parm[5] = 1.0;
        parm[6] = phi0;
    }
    int fwd(int n, double* xy) { return rec->forward(&sph, parm, n, xy, nullptr, nullptr); }
    int inv(int n, double* xy) { return rec->inverse(&sph, parm, n, xy, nullptr, nullptr); }
};

class ObliqueMethods : public ::testing::TestWithParam<const char*> {};

TEST_P(ObliqueMethods, TinyLatitudeOfOriginIsTheNormalAspect)
{
    for (double e2 : {0.0, 0.0066943799901413165}) {
        Call normal(GetParam(), e2, 10 * kDeg, 0.0), tiny(GetParam(), e2, 10 * kDeg, 1e-16);
        double a[3][2] = {{50 * kDeg, 40 * kDeg}, {-170 * kDeg, -89 * kDeg}, {10 * kDeg, 0.0}};
        double b[3][2] = {{50 * kDeg, 40 * kDeg}, {-170 * kDeg, -89 * kDeg}, {10 * kDeg, 0.0}};
        ASSERT_EQ(normal.fwd(3, &a[0][0]), 3);
        ASSERT_EQ(tiny.fwd(3, &b[0][0]), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a[i][0], b[i][0]) << i;
            EXPECT_EQ(a[i][1], b[i][1]) << i;
        }
    }
}

TEST_P(ObliqueMethods, PolarCentreMapsToTheOriginAndBack)
{
    for (double pole : {kPi / 2, -kPi / 2}) {
        Call c(GetParam(), 0.0066943799901413165, 30 * kDeg, pole);
        double xy[2][2] = {{30 * kDeg, pole}, {100 * kDeg, pole > 0 ? 20 * kDeg : -20 * kDeg}};
        ASSERT_EQ(c.fwd(2, &xy[0][0]), 2);
        EXPECT_NEAR(xy[0][0], 0.0, 1e-6);
        EXPECT_NEAR(xy[0][1], 0.0, 1e-6);
        ASSERT_EQ(c.inv(2, &xy[0][0]), 2);
        EXPECT_NEAR(xy[1][0], 100 * kDeg, 1e-12);
        EXPECT_NEAR(xy[1][1], pole > 0 ? 20 * kDeg : -20 * kDeg, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, ObliqueMethods,
                         ::testing::Values("Wagner_IV", "Wagner_VII", "Quartic_Authalic_Ellipsoidal"));

TEST(WagnerVIIInverse, OutsideTheOutlineIsNaN)
{
    Call c("Wagner_VII", 0.0, 0.0, 0.0);
    const double sx = 6378137.0 * 2.6672334514633254;
    double xy[2][2] = {{2.1 * sx, 0.0}, {sx, 0.0}};
    EXPECT_EQ(c.inv(2, &xy[0][0]), 2);
    EXPECT_TRUE(std::isnan(xy[0][0]) && std::isnan(xy[0][1]));
    EXPECT_FALSE(std::isnan(xy[1][0]));
}

// On a sphere of radius 1, Wagner IV's north pole lies at (0, Cy*sin 60) and the equator's end at
// Cx*pi; Wagner VII's equator ends at Cx*sqrt(4/3)*sin 60.
TEST(WagnerUnitSphere, PublishedExtents)
{
    Call iv("Wagner_IV", 0.0, 0.0, 0.0), vii("Wagner_VII", 0.0, 0.0, 0.0);
    iv.sph.a = vii.sph.a = 1.0;
    double p[2][2] = {{0.0, kPi / 2}, {kPi, 0.0}};
    ASSERT_EQ(iv.fwd(2, &p[0][0]), 2);
    EXPECT_NEAR(p[0][0], 0.0, 1e-15);
    EXPECT_NEAR(p[0][1], 1.5654814159993375 * std::sin(kPi / 3), 1e-15);
    EXPECT_NEAR(p[1][0], 0.8630951398862577 * kPi, 1e-15);
    double q[2] = {kPi, 0.0};
    ASSERT_EQ(vii.fwd(1, q), 1);
    EXPECT_NEAR(q[0], 2.6672334514633254, 1e-15);
}

}  // namespace
