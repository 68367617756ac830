// Two-point equidistant horizon: the excluded strip about the arc joining the control points'
// antipodes (general case), its forms when that arc passes over a pole or ends at one,
// antipodal and coincident control points, the information record's central meridian and
// poles, and the projected outline against PROJ's tpeqd.
#include "hzn_fixture.h"
#include "proj_peer.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector& tpeqd() { return *qo_horzlist_from_code(43031); }

Parms points(double lon1, double lat1, double lon2, double lat2)
{
    return Parms().at(8, lon1 * kDegree).at(3, lat1 * kDegree).at(9, lon2 * kDegree).at(4, lat2 * kDegree);
}

Ptr<qo_projcs> tpeqd_system(double lon1, double lat1, double lon2, double lat2)
{
    return system("Two_Point_Equidistant", {{"Longitude_Of_1st_Point", lon1},
                                            {"Latitude_Of_1st_Point", lat1},
                                            {"Longitude_Of_2nd_Point", lon2},
                                            {"Latitude_Of_2nd_Point", lat2}});
}

}  // namespace

TEST(TwoPointEquidistantHorizon, RingsByCase)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double lon1, lat1, lon2, lat2;
        int npoints, replicate;
    } cases[] = {
        {0, 0, 90, 0, 1473, 2},        // the arc from (-90, 0) to (180, 0) along the equator
        {0, 45, 180, 45, 2950, 3},     // the arc over the south pole
        {0, -45, 180, -45, 2950, 3},   // over the north pole
        {10, 90, 10, 30, 1480, 3},     // the antipode of the first point is the south pole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lat1);
        const Parms p = points(c.lon1, c.lat1, c.lon2, c.lat2);
        HorizonPtr g(tpeqd().horizon_gcs(&sph, p.v));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->count, 1);
        EXPECT_EQ(g->kind, QO_HORIZON_POLYGON);
        EXPECT_EQ(g->inclusive, 0);
        EXPECT_EQ(g->npoints, c.npoints);
        EXPECT_EQ(g->replicate, c.replicate);
        EXPECT_EQ(x(g.get(), 0), x(g.get(), g->npoints - 1));
        EXPECT_EQ(y(g.get(), 0), y(g.get(), g->npoints - 1));
    }
    // The general case lies 100 m about the antipodal arc: all of it west of -90 degrees.
    HorizonPtr g(tpeqd().horizon_gcs(&sph, points(0, 0, 90, 0).v));
    for (int i = 0; i < g->npoints; ++i) {
        ASSERT_LT(x(g.get(), i) / kDegree, -89.999);
        ASSERT_GT(x(g.get(), i) / kDegree, -180.001);
        ASSERT_LT(std::fabs(y(g.get(), i)), 100.5 / kWgsA);
    }
    // Points on the arc are excluded, points a kilometre off it are valid.
    auto pcs = tpeqd_system(0, 0, 90, 0);
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -135.0, 0.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -135.0, 0.01), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 45.0, 0.0), 4);
    // Antipodal points have no horizon; coincident ones exclude a tiny cap about the antipode.
    EXPECT_EQ(tpeqd().horizon_gcs(&sph, points(0, 0, 180, 0).v), nullptr);
    EXPECT_EQ(tpeqd().horizon_pcs(&sph, points(0, 0, 180, 0).v), nullptr);
    HorizonPtr same(tpeqd().horizon_gcs(&sph, points(20, 10, 20, 10).v));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->inclusive, 0);
    EXPECT_NEAR(arc(-160 * kDegree, -10 * kDegree, x(same.get(), 0), y(same.get(), 0)), 2e-7, 1e-12);
}

TEST(TwoPointEquidistantHorizon, InformationRecord)
{
    const struct {
        double lon1, lat1, lon2, lat2;
        int result, poles;
        double cm;
    } cases[] = {
        {0, 0, 90, 0, 0, 0x66, 45},
        {0, 45, 180, 45, 0, 0x06, -90},  // the midpoint is the north pole
        {0, 0, 180, 0, -1, 0, 0},        // antipodal
        {20, 10, 20, 10, 0, 0x66, 20},   // coincident
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lon2);
        auto pcs = tpeqd_system(c.lon1, c.lat1, c.lon2, c.lat2);
        ASSERT_NE(pcs, nullptr);
        qo_parm_array parm;
        qo_projcs_parm_array(pcs.get(), parm);
        const qo_spheroid_ae sph{kWgsA, kWgsE2};
        qo_pcsinfo info = {};
        info.flags = 0x5A;
        ASSERT_EQ(tpeqd().info(&info, pcs.get(), &sph, parm, kDegree), c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(info.pole_codes, c.poles);
        EXPECT_NEAR(info.central_meridian, c.cm, 1e-9);
        EXPECT_EQ(info.flags, 0x5A);  // untouched
    }
}

TEST(TwoPointEquidistantHorizon, ProjectedOutlineMatchesPeer)
{
    HZN_NEEDS_FORWARD(43031);
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double lon1, lat1, lon2, lat2;
        const char* peer;
    } cases[] = {
        {0, 0, 90, 0, "+proj=tpeqd +lat_1=0 +lon_1=0 +lat_2=0 +lon_2=90 +R=6378137"},
        {-73.8, 40.6, 2.35, 48.85, "+proj=tpeqd +lat_1=40.6 +lon_1=-73.8 +lat_2=48.85 +lon_2=2.35 +R=6378137"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        const Parms p = points(c.lon1, c.lat1, c.lon2, c.lat2);
        HorizonPtr g(tpeqd().horizon_gcs(&sph, p.v));
        HorizonPtr h(tpeqd().horizon_pcs(&sph, p.v));
        ASSERT_NE(g, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->inclusive, 1);
        // Without pole points the outline is the geographic ring backwards.
        ASSERT_EQ(h->npoints, g->npoints);
        std::vector<double> outline;
        for (int i = g->npoints - 1; i >= 1; --i) {
            outline.push_back(x(g.get(), i));
            outline.push_back(y(g.get(), i));
        }
        outline.push_back(outline[0]);
        outline.push_back(outline[1]);
        PjPtr op = pj(c.peer);
        ASSERT_NE(op, nullptr);
        const std::vector<double> want = proj_forward(op.get(), outline.data(), h->npoints);
        // Near the extension of the control points' base line the triangle of the distances
        // z0, z1, z2 is nearly flat and y the square root of a vanishing product: an error e
        // in the distances moves y by about e a^2 / y. PROJ takes its distances from arc
        // cosines next to -1 (e about 1e-11 rad there, against a 50-digit evaluation its y
        // is off by 52 m where ours is off by 0.5 m), so there y is held to 5000 m^2 / |y|.
        for (int i = 0; i < h->npoints; ++i) {
            ASSERT_NEAR(x(h.get(), i), want[2 * i], 1e-3) << i;
            const double tol = std::min(100.0, std::max(1e-3, 5000.0 / std::fabs(want[2 * i + 1])));
            ASSERT_NEAR(y(h.get(), i), want[2 * i + 1], tol) << i;
        }
    }
    // The pole-line pair that opens the geographic ring (and its closing copy of the first
    // point) leaves one pole point, which starts and closes the projected ring.
    const Parms over = points(0, 45, 180, 45);
    HorizonPtr g(tpeqd().horizon_gcs(&sph, over.v));
    HorizonPtr h(tpeqd().horizon_pcs(&sph, over.v));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->npoints, g->npoints - 1);
    EXPECT_EQ(x(h.get(), 0), x(h.get(), h->npoints - 1));
}

TEST(TwoPointEquidistantHorizon, EveryPairGivesAClosedFiniteRing)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const double pairs[][4] = {{-73.8, 40.6, 2.35, 48.85}, {170, -20, -150, 10}, {10, 60, -170, 70},
                               {0, 80, 120, 80},          {30, -85, 40, 89},   {-10, 0, 10, 0},
                               {0, 0, 0, 89.999},         {100, 30, 100, 31},  {0, 90, 0, -30}};
    for (const auto& q : pairs) {
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3]);
        HorizonPtr g(tpeqd().horizon_gcs(&sph, points(q[0], q[1], q[2], q[3]).v));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->inclusive, 0);
        EXPECT_EQ(x(g.get(), 0), x(g.get(), g->npoints - 1));
        for (int i = 0; i < g->npoints; ++i)
            ASSERT_TRUE(std::isfinite(x(g.get(), i)) && std::fabs(y(g.get(), i)) <= kHalfPi) << i;
        HorizonPtr h(tpeqd().horizon_pcs(&sph, points(q[0], q[1], q[2], q[3]).v));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(x(h.get(), 0), x(h.get(), h->npoints - 1));
    }
}
