// Orthographic and Vertical Near-Side Perspective: points the viewer cannot see are NaN and left
// out of the count while the rest of the call is converted; a perspective without height converts
// nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 0.017453292519943295;
constexpr double kWgs84E2 = 0.0066943799901413165;

struct Call {
    const qo_prj_vector* rec;
    qo_spheroid_ae sph;
    double parm[QO_PARM_COUNT] = {};
    Call(const char* method, double e2, double lonc, double latc, double h = 0.0)
        : rec(qo_projlist_from_name(method)), sph{6378137.0, e2}
    {
        parm[5] = 1.0;
        parm[10] = lonc;
        parm[11] = latc;
        parm[14] = h;
    }
    int fwd(int n, double* xy) { return rec->forward(&sph, parm, n, xy, nullptr, nullptr); }
    int inv(int n, double* xy) { return rec->inverse(&sph, parm, n, xy, nullptr, nullptr); }
};

bool is_nan_point(const double* p) { return std::isnan(p[0]) && std::isnan(p[1]); }

TEST(OrthographicForward, HorizonIsConvertedAndTheFarSideIsNaN)
{
    Call c("Orthographic", kWgs84E2, 0.0, 0.0);
    double xy[4][2] = {{kPi / 2, 0.0},             // exactly 90 degrees from the centre
                       {kPi / 2 + 1e-9, 0.0},      // just beyond
                       {kPi, 0.3},                 // far side
                       {0.2, 0.1}};
    EXPECT_EQ(c.fwd(4, &xy[0][0]), 2);
    EXPECT_DOUBLE_EQ(xy[0][0], 6378137.0);  // on the circle of radius a, whatever e2
    EXPECT_TRUE(is_nan_point(xy[1]));
    EXPECT_TRUE(is_nan_point(xy[2]));
    EXPECT_FALSE(std::isnan(xy[3][0]));
}

TEST(OrthographicInverse, BeyondTheCircleIsNaN)
{
    Call c("Orthographic", 0.0, 10 * kDeg, kPi / 2);
    double xy[3][2] = {{6378137.0, 0.0}, {6378137.0 * (1 + 1e-12), 0.0}, {0.0, 0.0}};
    EXPECT_EQ(c.inv(3, &xy[0][0]), 2);
    EXPECT_NEAR(xy[0][1], 0.0, 1e-12);             // rho = a: 90 degrees from the pole
    EXPECT_NEAR(xy[0][0], 100 * kDeg, 1e-12);      // polar formula atan2(x, -y)
    EXPECT_TRUE(is_nan_point(xy[1]));
    EXPECT_EQ(xy[2][0], 10 * kDeg);                // the centre
    EXPECT_EQ(xy[2][1], kPi / 2);
}

TEST(PerspectiveWithoutHeight, ConvertsNothing)
{
    for (double h : {0.0, -10.0, 1e-16}) {
        Call c("Vertical_Near_Side_Perspective", kWgs84E2, 0.0, 0.5, h);
        double xy[2] = {0.1, 0.5};
        EXPECT_EQ(c.fwd(1, xy), 0);
        EXPECT_EQ(c.inv(1, xy), 0);
        EXPECT_EQ(xy[0], 0.1);
        EXPECT_EQ(xy[1], 0.5);
        qo_constants* k = qo_constants_new();
        EXPECT_EQ(c.rec->constfunc(k, &c.sph, c.parm), 0);
        EXPECT_EQ(qo_constants_dvals(k), nullptr);
        qo_constants_del(k);
    }
}

TEST(PerspectiveSphere, HorizonCircle)
{
    const double h = 1000000.0, a = 6378137.0, p = h / a + 1.0;
    Call c("Vertical_Near_Side_Perspective", 0.0, 0.0, 0.0, h);
    const double cap = std::acos(1.0 / p);  // angular radius of the visible cap
    double xy[3][2] = {{cap * (1 - 1e-12), 0.0}, {cap * (1 + 1e-9), 0.0}, {0.1, 0.1}};
    EXPECT_EQ(c.fwd(3, &xy[0][0]), 2);
    const double rho_max = a * std::sqrt((p - 1.0) / (p + 1.0));
    EXPECT_NEAR(xy[0][0], rho_max, 1e-3);
    EXPECT_TRUE(is_nan_point(xy[1]));
    double back[3][2] = {{rho_max, 0.0}, {rho_max * (1 + 1e-9), 0.0}, {0.0, 0.0}};
    EXPECT_EQ(c.inv(3, &back[0][0]), 2);
    EXPECT_NEAR(back[0][0], cap, 1e-6);
    EXPECT_TRUE(is_nan_point(back[1]));
    EXPECT_EQ(back[2][0], 0.0);
}

// The ellipsoidal inverse has no horizon test: a point far outside comes out NaN yet counts.
TEST(PerspectiveEllipsoid, InverseOutsideTheHorizonCounts)
{
    Call c("Vertical_Near_Side_Perspective", kWgs84E2, 0.0, 0.7, 500000.0);
    double xy[2][2] = {{1.0e8, 0.0}, {100000.0, 100000.0}};
    EXPECT_EQ(c.inv(2, &xy[0][0]), 2);
    EXPECT_TRUE(is_nan_point(xy[0]));
    EXPECT_FALSE(std::isnan(xy[1][0]));
    double far[2][2] = {{kPi, -0.7}, {0.01, 0.7}};  // antipode: not visible
    EXPECT_EQ(c.fwd(2, &far[0][0]), 1);
    EXPECT_TRUE(is_nan_point(far[0]));
}

}  // namespace
