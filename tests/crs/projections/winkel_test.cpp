// Winkel Tripel's seed table and the limits of its inverse: the table holds the projected nodes
// of one quadrant with guard nodes beyond the edge, points beyond the guard nodes are NaN and not
// counted, and on a map centred on Greenwich a point on the edge keeps its side.
#include <gtest/gtest.h>

#include <cmath>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 0.017453292519943295;
constexpr double kA = 6371000.0;

struct Tripel {
    const qo_prj_vector* rec = qo_projlist_from_name("Winkel_Tripel");
    qo_spheroid_ae sph{kA, 0.0};
    double parm[QO_PARM_COUNT] = {};
    explicit Tripel(double lam0, double phi1 = 50.459970754 * kDeg)
    {
        parm[2] = lam0;
        parm[3] = phi1;
        parm[5] = 1.0;
    }
    int fwd(int n, double* xy) { return rec->forward(&sph, parm, n, xy, nullptr, nullptr); }
    int inv(int n, double* xy) { return rec->inverse(&sph, parm, n, xy, nullptr, nullptr); }
};

int node_x(const int* iv, int r, int c) { return iv[2 + 2 * (11 * r + c)]; }
int node_y(const int* iv, int r, int c) { return iv[3 + 2 * (11 * r + c)]; }

TEST(WinkelTripelConstants, SeedTableOfOneQuadrantWithGuardNodes)
{
    Tripel t(-30 * kDeg, 40 * kDeg);
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(t.rec->constfunc(c, &t.sph, t.parm), 2);
    const int* iv = qo_constants_ivals(c);
    const double* dv = qo_constants_dvals(c);
    EXPECT_EQ(iv[0], 244);
    EXPECT_EQ(iv[1], 2);
    EXPECT_DOUBLE_EQ(dv[0], std::cos(40 * kDeg));
    EXPECT_EQ(dv[1], kA / 2);
    // Node (r, c) is latitude 10r, longitude 20c east of the centre, in 1e-5 of a/2.
    for (int r : {0, 4, 9})
        for (int col : {0, 3, 8}) {
            double xy[2] = {-30 * kDeg + col * 20 * kDeg, r * 10 * kDeg};
            ASSERT_EQ(t.fwd(1, xy), 1);
            EXPECT_EQ(node_x(iv, r, col), static_cast<int>(std::fabs(xy[0]) / (kA / 2) * 1e5 + 0.5));
            EXPECT_EQ(node_y(iv, r, col), static_cast<int>(std::fabs(xy[1]) / (kA / 2) * 1e5 + 0.5));
        }
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(node_x(iv, 10, col), node_x(iv, 9, col));
        EXPECT_EQ(node_y(iv, 10, col), node_y(iv, 9, col) + 1);
    }
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(node_x(iv, r, 10), node_x(iv, r, 9) + node_x(iv, r, 9) / 36);
        EXPECT_EQ(node_y(iv, r, 10), node_y(iv, r, 9));
    }
    EXPECT_EQ(node_y(iv, 10, 10), node_y(iv, 10, 9));
    EXPECT_EQ(node_x(iv, 10, 10), node_x(iv, 9, 10));
    qo_constants_del(c);
}

TEST(WinkelTripelInverse, BeyondTheGuardNodesIsNaNAndNotCounted)
{
    Tripel t(0.0);
    double edge[2][2] = {{kPi, 0.0}, {0.0, kPi / 2}};
    ASSERT_EQ(t.fwd(2, &edge[0][0]), 2);
    const double x_edge = edge[0][0], y_pole = edge[1][1];
    double xy[5][2] = {{x_edge * 1.05, 0.0},                 // beyond the last column's guard
                       {0.0, y_pole + 2.0 * kA / 2 * 1e-5},  // two table units above the pole line
                       {-x_edge * 1.05, -1000.0},            // the same on the other side
                       {1.0e30, 1.0e30},                     // far outside every node
                       {1000000.0, -2000000.0}};
    EXPECT_EQ(t.inv(5, &xy[0][0]), 1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(xy[i][0]) && std::isnan(xy[i][1])) << i;
    EXPECT_FALSE(std::isnan(xy[4][0]));
    EXPECT_LT(xy[4][1], 0.0);
}

TEST(WinkelTripelInverse, EdgeKeepsItsSideOnAMapCentredOnGreenwich)
{
    Tripel t(0.0);
    for (double lat : {0.0, 30.0, -60.0}) {
        double xy[2][2] = {{kPi, lat * kDeg}, {-kPi, lat * kDeg}};
        ASSERT_EQ(t.fwd(2, &xy[0][0]), 2);
        ASSERT_EQ(t.inv(2, &xy[0][0]), 2);
        EXPECT_NEAR(xy[0][0], kPi, 1e-9) << lat;
        EXPECT_NEAR(xy[1][0], -kPi, 1e-9) << lat;
        EXPECT_NEAR(xy[0][1], lat * kDeg, 1e-9);
    }
}

TEST(WinkelTripelInverse, OriginIsTheCentre)
{
    Tripel t(-75 * kDeg);
    double xy[2] = {0.0, 0.0};
    ASSERT_EQ(t.inv(1, xy), 1);
    EXPECT_NEAR(xy[0], -75 * kDeg, 1e-15);
    EXPECT_NEAR(xy[1], 0.0, 1e-15);
}

}  // namespace
