// Point against horizon: envelope edges and corners, replicate copies, the first
// deciding element (holes only when excluded elements come first), ring vertices and
// edges, longitude normalisation of geographic points; and the convergence angle at
// the poles through the pole codes, and on and off the central meridian.
#include "hzn_fixture.h"

#include "crs/core/qo_memory.h"

using namespace hzn_test;

namespace {

// A horizon built from (kind, inclusive, replicate, points) elements.
struct Element {
    int kind, inclusive, replicate;
    std::vector<double> pts;
};

HorizonPtr make(std::initializer_list<Element> els)
{
    HorizonPtr h(qo_horizon_allocate(static_cast<int>(els.size())));
    int i = 0;
    for (const Element& e : els) {
        qo_horizon& el = h.get()[i++];
        el.kind = e.kind;
        el.inclusive = e.inclusive;
        el.replicate = e.replicate;
        el.npoints = static_cast<int>(e.pts.size() / 2);
        el.points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * e.pts.size(), 0, 0));
        std::copy(e.pts.begin(), e.pts.end(), el.points);
    }
    return h;
}

Ptr<qo_projcs> degree_system() { return system("Gauss_Kruger", {{"Central_Meridian", 0.0}}); }

}  // namespace

TEST(PointToHorizon, EnvelopeEdgesCornersAndReplicates)
{
    auto pcs = degree_system();
    ASSERT_NE(pcs, nullptr);
    auto h = make({{0, 1, 3, {100, -10, 170, 10}}});
    const struct {
        double x, y;
        int code;
    } cases[] = {{100, 0, 1}, {100, -10, 3}, {120, 0, 4}, {90, 0, 0}, {170, 10, 3},
                 // 190 is -170, outside the envelope but inside its copy at -360.
                 {-240, 0, 4}, {190, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), h.get(), QO_POINT_GEOGRAPHIC, c.x, c.y), c.code)
            << c.x << " " << c.y;
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), h.get(), 3, 120, 0), -1);
    // Projected points see no replicate copies.
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), h.get(), QO_POINT_PROJECTED, -240, 0), 0);
}

TEST(PointToHorizon, LongitudeBeyond180IsNormalised)
{
    auto pcs = degree_system();
    auto h = make({{0, 1, 0, {-175, -10, -165, 10}}});
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), h.get(), QO_POINT_GEOGRAPHIC, 190, 0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), h.get(), QO_POINT_PROJECTED, 190, 0), 0);
}

TEST(PointToHorizon, FirstDecidingElementAnswers)
{
    auto pcs = degree_system();
    const std::vector<double> hole = {0, 0, 0, 10, 10, 10, 10, 0, 0, 0};
    auto holed = make({{1, 0, 0, hole}, {0, 1, 0, {-50, -50, 50, 50}}});
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), holed.get(), QO_POINT_PROJECTED, 5, 5), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), holed.get(), QO_POINT_PROJECTED, 20, 20), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), holed.get(), QO_POINT_PROJECTED, 60, 60), 0);
    auto only_excluded = make({{1, 0, 0, hole}});
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), only_excluded.get(), QO_POINT_PROJECTED, 60, 60), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), only_excluded.get(), QO_POINT_PROJECTED, 5, 5), 0);
    // Vertex and edge of a ring; segments are skipped.
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), only_excluded.get(), QO_POINT_PROJECTED, 10, 10), 3);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), only_excluded.get(), QO_POINT_PROJECTED, 10, 4), 1);
    auto seg = make({{2, 1, 0, {0, 0, 10, 10}}});
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), seg.get(), QO_POINT_PROJECTED, 5, 5), 0);
}

TEST(PointToHorizon, GeneratedHorizonWhenNoneIsGiven)
{
    auto pcs = system("Gauss_Kruger", {{"Central_Meridian", 10.0}});
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 50, 20), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 56, 20), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 55, 20), 1);
}

TEST(ConvergenceAngle, PolesFollowThePoleCodes)
{
    // A spherical Gauss-Kruger system holds both poles inside as points (code 6): 0.
    auto sphere = system("Gauss_Kruger", {{"Central_Meridian", 10.0}}, 1.0, kDegree, 0.0);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(qo_convergence_angle(sphere.get(), QO_POINT_GEOGRAPHIC, -1, 0, nullptr, 40, 90), 0.0);
    EXPECT_EQ(qo_convergence_angle(sphere.get(), QO_POINT_GEOGRAPHIC, -1, 0, nullptr, 40, -90), 0.0);
    // The ellipsoidal complex form leaves the poles out of its region: no value.
    auto complex = system("Transverse_Mercator_Complex", {{"Central_Meridian", 0.0}});
    ASSERT_NE(complex, nullptr);
    EXPECT_TRUE(std::isnan(qo_convergence_angle(complex.get(), QO_POINT_GEOGRAPHIC, -1, 0, nullptr, 0, 90)));
    EXPECT_TRUE(std::isnan(qo_convergence_angle(complex.get(), 5, -1, 0, nullptr, 0, 0)));
    // A checked point outside the horizon has none either.
    auto ell = system("Gauss_Kruger", {{"Central_Meridian", 0.0}});
    EXPECT_TRUE(std::isnan(qo_convergence_angle(ell.get(), QO_POINT_GEOGRAPHIC, -1, 1, nullptr, 60, 10)));
}

TEST(ConvergenceAngle, ZeroOnTheCentralMeridianAndSignedAwayFromIt)
{
    HZN_NEEDS_FORWARD(43006);
    auto pcs = system("Transverse_Mercator", {{"Central_Meridian", 9.0}, {"Scale_Factor", 0.9996}});
    ASSERT_NE(pcs, nullptr);
    EXPECT_NEAR(qo_convergence_angle(pcs.get(), QO_POINT_GEOGRAPHIC, -1, 0, nullptr, 9, 45), 0.0, 1e-12);
    const double g = qo_convergence_angle(pcs.get(), QO_POINT_GEOGRAPHIC, -1, 0, nullptr, 12, 45);
    const double n = qo_convergence_angle(pcs.get(), QO_POINT_GEOGRAPHIC, 1, 0, nullptr, 12, 45);
    EXPECT_EQ(g, -n);
    // East of the central meridian in the north the meridian leans towards grid west;
    // PROJ (proj -V +proj=tmerc +lon_0=9 +k=0.9996 +ellps=WGS84) gives 2.12229972 degrees.
    EXPECT_NEAR(g / kDegree, -2.12229972, 3e-5);
}
