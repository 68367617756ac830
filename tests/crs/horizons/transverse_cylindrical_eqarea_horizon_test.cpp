// Transverse cylindrical equal-area horizon in both deliverables' forms (quillet's ring with
// circles sized by the flattening and attached by bisection, morvane's older 541-point ring):
// information, circle radii, the attachment azimuth against its closed form on the sphere,
// replicate codes by central meridian, the projected ring against PROJ's tcea and the extent
// against PROJ's images of its points; and the horizon records each deliverable carries.
#include <GeographicLib/Ellipsoid.hpp>

#include "hzn_fixture.h"
#include "proj_peer.h"

#include "crs/core/qo_parameter.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;
constexpr double kR = 6371000.0;

const qo_hzn_vector& tcea() { return *qo_horzlist_from_code(43082); }

double e2_of(double inverse_flattening)
{
    const double f = 1.0 / inverse_flattening;
    return f * (2.0 - f);
}

double ring_area(const qo_horizon* h)
{
    double s = 0.0;
    for (int i = 0; i + 1 < h->npoints; ++i)
        s += x(h, i) * y(h, i + 1) - x(h, i + 1) * y(h, i);
    return s / 2;
}

#ifdef QUILLET_MORVANE_REVISION
constexpr bool kMorvane = true;
#else
constexpr bool kMorvane = false;
#endif

}  // namespace

TEST(TransverseCylindricalEqareaHorizon, InformationAndDefaults)
{
    const struct {
        double e2;
        int preset, flags;
    } cases[] = {{0.0, 0x00, 0x16}, {kWgsE2, 0x00, 0x14}, {kWgsE2, 0x2A, 0x34}, {0.0, 0xCB, 0xD7}};
    for (const auto& c : cases) {
        const qo_spheroid_ae sph{kWgsA, c.e2};
        qo_pcsinfo info = {};
        info.flags = static_cast<unsigned char>(c.preset);
        ASSERT_EQ(tcea().info(&info, nullptr, &sph, Parms().at(2, -kHalfPi).v, kDegree), 0);
        EXPECT_EQ(info.pole_codes, 0x66);
        EXPECT_EQ(info.flags, c.flags) << c.preset;
        EXPECT_DOUBLE_EQ(info.central_meridian, -90.0);
    }
    Ptr<qo_projection> prj(qo_projection_new("Transverse_Cylindrical_Equal_Area"));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    ASSERT_EQ(qo_projection_defaults(prj.get(), slots), 5);
    for (int s : {0, 1, 2, 5, 6})
        EXPECT_NE(slots[s], nullptr) << s;
    for (qo_parameter* p : slots)
        qo_parameter_del(p);
}

TEST(TransverseCylindricalEqareaHorizon, CircleRadiusByFlattening)
{
    // The circle's northernmost point (azimuth 0) lies at the authalic latitude r.
    const struct {
        double inverse_flattening;  // 0: sphere
        double radius, morvane_radius;  // degrees; 0: no horizon
    } cases[] = {{0, 0.025, 1e-4}, {298.257223563, 0.025, 1e-4}, {200, 0.05, 1e-4}, {100, 0.1, 1e-4},
                 {20, 0.2, 1e-4},  {5, 0.5, 1e-4},               {1.9, 0.5, 5},    {1.5, 0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inverse_flattening);
        const double e2 = c.inverse_flattening == 0 ? 0.0 : e2_of(c.inverse_flattening);
        const qo_spheroid_ae sph{kWgsA, e2};
        HorizonPtr g(tcea().horizon_gcs(&sph, Parms().v));
        HorizonPtr h(tcea().horizon_pcs(&sph, Parms().at(5, 1.0).v));
        const double want = kMorvane ? c.morvane_radius : c.radius;
        if (want == 0) {
            EXPECT_EQ(g, nullptr);
            EXPECT_EQ(h, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(g->npoints, kMorvane ? 541 : 901);
        EXPECT_EQ(h->npoints, g->npoints);
        double top = -1.0;
        for (int i = 0; i < g->npoints; ++i)
            top = std::max(top, y(g.get(), i));
        const GeographicLib::Ellipsoid ell(kWgsA, c.inverse_flattening == 0 ? 0.0 : 1.0 / c.inverse_flattening);
        EXPECT_NEAR(ell.AuthalicLatitude(top / kDegree), want, want * 1e-9);
    }
}

TEST(TransverseCylindricalEqareaHorizon, RingAboutTheSingularPoints)
{
    const qo_spheroid_ae sphere{kR, 0.0};
    const struct {
        double cm, a, b;  // degrees: central meridian, circle centres
        int replicate;
    } cases[] = {{0, -270, -90, 2}, {-45, 45, 225, 1}, {90, -180, 0, 3}, {-90, 0, 180, 3}, {170, -100, 80, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cm);
        HorizonPtr g(tcea().horizon_gcs(&sphere, Parms().at(2, c.cm * kDegree).v));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->count, 1);
        EXPECT_EQ(g->kind, QO_HORIZON_POLYGON);
        EXPECT_EQ(g->inclusive, 0);
        EXPECT_EQ(g->replicate, c.replicate);
        EXPECT_EQ(x(g.get(), g->npoints - 1), x(g.get(), 0));
        EXPECT_EQ(y(g.get(), g->npoints - 1), y(g.get(), 0));
        EXPECT_LT(ring_area(g.get()), 0.0);  // clockwise about the excluded area
        // Every point lies on a circle about a singular point or on the strip's edges.
        const double r = (kMorvane ? 1e-4 : 0.025) * kDegree;
        for (int i = 0; i < g->npoints; ++i) {
            const double lon = x(g.get(), i), lat = y(g.get(), i);
            const double da = arc(c.a * kDegree, 0, lon, lat), db = arc(c.b * kDegree, 0, lon, lat);
            const bool on_circle = std::fabs(da - r) < 1e-12 || std::fabs(db - r) < 1e-12;
            const bool on_strip = std::fabs(std::fabs(lat) - 2e-7) < 1e-18 && lon >= c.a * kDegree && lon <= c.b * kDegree;
            ASSERT_TRUE(on_circle || on_strip) << i << " " << lon / kDegree << " " << lat;
        }
    }
    if (!kMorvane) {
        // The circles leave the strip where cos D sin r = sin 2e-7.
        HorizonPtr g(tcea().horizon_gcs(&sphere, Parms().v));
        const double r = 0.025 * kDegree, D = std::acos(std::sin(2e-7) / std::sin(r));
        EXPECT_NEAR(D / kDegree, 89.97373754744694, 1e-9);
        EXPECT_NEAR(x(g.get(), 360), -270 * kDegree + std::atan2(std::sin(D) * std::sin(r), std::cos(r)), 1e-15);
        EXPECT_EQ(y(g.get(), 360), 2e-7);
        EXPECT_EQ(x(g.get(), 0), x(g.get(), 360));  // both edges of the strip leave circle A there
        EXPECT_EQ(y(g.get(), 0), -2e-7);
    } else {
        HorizonPtr g(tcea().horizon_gcs(&sphere, Parms().v));
        EXPECT_NEAR(x(g.get(), 0), -270 * kDegree + 1e-4 * kDegree, 1e-15);
        EXPECT_EQ(y(g.get(), 0), -2e-7);
        EXPECT_NEAR(x(g.get(), 180), -270 * kDegree + 1e-4 * kDegree, 1e-15);
        EXPECT_EQ(y(g.get(), 180), 2e-7);
    }
    // The singular points and the far equator are outside; points off them inside.
    auto pcs = system("Transverse_Cylindrical_Equal_Area", {{"Central_Meridian", 0.0}, {"Scale_Factor", 1.0}});
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 90.0, 0.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, -90.0, 0.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 150.0, 0.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 150.0, 0.01), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 90.0, 1.0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 30.0, 0.0), 4);
}

TEST(TransverseCylindricalEqareaHorizon, ProjectedRingAndExtentMatchPeer)
{
    const qo_spheroid_ae sphere{kR, 0.0};
    HorizonPtr g(tcea().horizon_gcs(&sphere, Parms().v));
    HorizonPtr h(tcea().horizon_pcs(&sphere, Parms().at(2, 2.0).at(5, 0.5).at(6, 0.3).v));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->inclusive, 1);
    EXPECT_EQ(h->replicate, 0);
    ASSERT_EQ(h->npoints, g->npoints);
    std::vector<double> outline;
    for (int i = g->npoints - 1; i >= 0; --i) {
        outline.push_back(x(g.get(), i));
        outline.push_back(y(g.get(), i));
    }
    PjPtr op = pj("+proj=tcea +R=6371000 +k_0=0.5 +lat_0=17.188733853924695");
    ASSERT_NE(op, nullptr);
    const std::vector<double> want = proj_forward(op.get(), outline.data(), h->npoints);
    for (int i = 0; i < h->npoints; ++i) {
        ASSERT_NEAR(x(h.get(), i), want[2 * i], 1e-3) << i;
        ASSERT_NEAR(y(h.get(), i), want[2 * i + 1], 1e-3) << i;
    }
    // The extent: 90 degrees either side on the equator, the far equator's northing and its
    // mirror about the northing of the centre.
    auto pcs = system("Transverse_Cylindrical_Equal_Area",
                      {{"Central_Meridian", 40.0}, {"Scale_Factor", 0.9}, {"Latitude_Of_Origin", 30.0},
                       {"False_Easting", 1000.0}, {"False_Northing", 50.0}},
                      1.0, kDegree, 0.0);
    ASSERT_NE(pcs, nullptr);
    InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 3));
    ASSERT_NE(info, nullptr);
    PjPtr ext = pj("+proj=tcea +R=6378137 +k_0=0.9 +lat_0=30 +x_0=1000 +y_0=50");
    const double pts[8] = {kHalfPi, 0, -kHalfPi, 0, 0, 0, kPi, 0};
    const std::vector<double> xy = proj_forward(ext.get(), pts, 4);
    EXPECT_NEAR(info->maxx, xy[0], 1e-6);
    EXPECT_NEAR(info->minx, xy[2], 1e-6);
    EXPECT_NEAR(info->maxy, xy[7], 1e-6);
    EXPECT_NEAR(info->miny, 2 * xy[5] - xy[7], 1e-6);
}

TEST(TransverseCylindricalEqareaHorizon, HorizonRecordsOfEachDeliverable)
{
    // morvane carries no Peirce quincuncial projection and so no horizon for it.
    EXPECT_EQ(qo_horzlist_from_code(43086) == nullptr, kMorvane);
    // Every projection of the deliverable has its horizon: information, defaults and both
    // horizon routines, its record at the place of its projection in the projection list.
    ASSERT_EQ(qo_horzlist_tbl_cnt, qo_projlist_tbl_cnt);
    for (int i = 0; i < qo_horzlist_tbl_cnt; ++i) {
        const qo_hzn_vector* v = qo_horzlist_tbl[i];
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(v->code, qo_projlist_tbl[i]->code) << i;
        EXPECT_NE(v->info, nullptr) << v->code;
        EXPECT_NE(v->dflts, nullptr) << v->code;
        EXPECT_NE(v->horizon_gcs, nullptr) << v->code;
        EXPECT_NE(v->horizon_pcs, nullptr) << v->code;
    }
}
