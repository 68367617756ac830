// Lambert conformal conic horizon: the four cases of the standard parallels (plane
// tangent at a pole, cylinder, parallel at a pole, cone) in the information record and
// the geographic horizon, the cone's far parallel and apex side, and the projected
// outline through the apex once the projection is built.
#include "hzn_fixture.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector& lcc() { return *qo_horzlist_from_code(43020); }

Parms parallels(double p1, double p2, double k = 1.0, double cm = 0.0)
{
    Parms p;
    p.at(2, cm * kDegree).at(3, p1 * kDegree).at(4, p2 * kDegree).at(5, k);
    return p;
}

}  // namespace

TEST(LambertConformalConicHorizon, InformationByCase)
{
    const struct {
        double p1, p2;
        int poles, flags;
    } cases[] = {{90, 90, 0x06, 0x12}, {-90, -90, 0x60, 0x12}, {0, 0, 0x00, 0x12}, {30, -30, 0x00, 0x12},
                 {33, 45, 0x05, 0x18},  {20, -40, 0x50, 0x1A},  {10, 20, 0x05, 0x1A}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p1);
        SCOPED_TRACE(c.p2);
        for (double e2 : {0.0, kWgsE2}) {
            const qo_spheroid_ae sph{kWgsA, e2};
            qo_pcsinfo info = {};
            info.flags = 0x05;  // cleared by the routine
            const Parms p = parallels(c.p1, c.p2, 1.0, 15.0);
            ASSERT_EQ(lcc().info(&info, nullptr, &sph, p.v, kDegree), 0);
            EXPECT_EQ(info.pole_codes, c.poles);
            EXPECT_EQ(info.flags, c.flags);
            EXPECT_DOUBLE_EQ(info.central_meridian, 15.0);
        }
    }
    // A parallel at a pole defines no projection (a system that accepts it gets no record).
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const Parms bad = parallels(90, 45);
    qo_pcsinfo rec = {};
    EXPECT_EQ(lcc().info(&rec, nullptr, &sph, bad.v, kDegree), -1);
    auto pcs = system("Lambert_Conformal_Conic", {{"Standard_Parallel_1", 90.0}, {"Standard_Parallel_2", 45.0}});
    if (pcs) {
        EXPECT_EQ(qo_pcsinfo_generate_extended(pcs.get(), 1), nullptr);
        EXPECT_EQ(qo_horizon_gcs_generate(pcs.get()), nullptr);
        EXPECT_EQ(qo_horizon_pcs_generate(pcs.get()), nullptr);
    }
}

TEST(LambertConformalConicHorizon, GeographicEnvelopes)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double p1, p2, k, cm;
        double west, south, east, north;  // degrees
        int replicate;
    } cases[] = {
        {90, 90, 1, 0, -360.0000115, -45, 360.0000115, 90, 0},
        {-90, -90, 1, 0, -360.0000115, -90, 360.0000115, 45, 0},
        {90, 90, 4, 0, -360.0000115, 89, 360.0000115, 90, 0},  // reach capped at 1 degree
        {33, 45, 1, 0, -179.9999885, -69.9333333333, 179.9999885, 90, 3},
        {20, -40, 1, 0, -179.9999885, -90, 179.9999885, 84.1111111111, 3},
        {33, 45, 1, 180, 0.0000115, -69.9333333333, 359.9999885, 90, 1},
        {30, -30, 1, 0, -179.9999885, -89, 179.9999885, 89, 3},  // the Mercator band
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p1);
        SCOPED_TRACE(c.p2);
        const Parms p = parallels(c.p1, c.p2, c.k, c.cm);
        HorizonPtr h(lcc().horizon_gcs(&sph, p.v));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
        EXPECT_EQ(h->replicate, c.replicate);
        EXPECT_NEAR(x(h.get(), 0) / kDegree, c.west, 1e-6);
        EXPECT_NEAR(y(h.get(), 0) / kDegree, c.south, 1e-9);
        EXPECT_NEAR(x(h.get(), 1) / kDegree, c.east, 1e-6);
        EXPECT_NEAR(y(h.get(), 1) / kDegree, c.north, 1e-9);
    }
    const Parms bad = parallels(90, 45);
    EXPECT_EQ(lcc().horizon_gcs(&sph, bad.v), nullptr);
    EXPECT_EQ(lcc().horizon_pcs(&sph, bad.v), nullptr);
    const Parms opposite = parallels(90, -90);
    EXPECT_EQ(lcc().horizon_pcs(&sph, opposite.v), nullptr);
    HorizonPtr merc(lcc().horizon_gcs(&sph, opposite.v));
    EXPECT_NE(merc, nullptr);
}

TEST(LambertConformalConicHorizon, ConeOutlineClosesThroughTheApex)
{
    HZN_NEEDS_FORWARD(43020);
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const Parms p = parallels(20, -40, 1.0, 30.0);
    HorizonPtr h(lcc().horizon_pcs(&sph, p.v));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->npoints, 1443);
    EXPECT_EQ(x(h.get(), 1442), x(h.get(), 0));
    // Drawn about meridian 0: the apex (south pole) lies on x = 0.
    EXPECT_NEAR(x(h.get(), 1441), 0.0, 1e-6);
}

TEST(LambertConformalConicHorizon, ExtentOfTheCone)
{
    HZN_NEEDS_FORWARD(43020);
    auto pcs = system("Lambert_Conformal_Conic",
                      {{"Standard_Parallel_1", 33.0}, {"Standard_Parallel_2", 45.0}, {"Central_Meridian", -96.0},
                       {"Latitude_Of_Origin", 23.0}});
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(lcc().pcsminmax(pcs.get(), mn, mx), 1);
    EXPECT_NEAR(mn[0], -mx[0], 1e-6);  // symmetric about the central meridian
    EXPECT_LT(mn[1], 0.0);
    EXPECT_GT(mx[1], 0.0);
}
