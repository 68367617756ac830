// Azimuthal horizons: the cap radius and pole codes of the stereographic family and of
// the azimuthal equidistant modules, their polar and oblique geographic horizons, the
// polar stereographic rim circle against PROJ, and the auxiliary-sphere extents.
#include "hzn_fixture.h"

#include "crs/math/qo_ellipsoid.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

qo_pcsinfo info_of(int code, double e2, const Parms& p)
{
    qo_pcsinfo info = {};
    const qo_spheroid_ae sph{kWgsA, e2};
    EXPECT_EQ(vec(code).info(&info, nullptr, &sph, p.v, kDegree), 0);
    return info;
}

HorizonPtr run(qo_hzn_gen_rtn fn, double a, double e2, const Parms& p)
{
    const qo_spheroid_ae sph{a, e2};
    return HorizonPtr(fn(&sph, p.v));
}

}  // namespace

TEST(StereographicHorizon, PoleCodesFromTheDisc)
{
    const struct {
        double k0, phi0;
        int poles;
    } cases[] = {{1, 0, 0x66},  {1, 45, 0x56},  {1, -45, 0x65}, {1, 60, 0x06}, {1, -90, 0x60},
                 {2, 0, 0x55},  {2, 1e-16, 0x55}, {2, 10, 0x06},  {3, 0, 0x00},  {3, 45, 0x05},
                 {3, -45, 0x50}, {3, 60, 0x06},  {4, 45, 0x00}};
    for (int code : {43026, 43126, 43038}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(code);
            SCOPED_TRACE(c.k0);
            SCOPED_TRACE(c.phi0);
            Parms p;
            p.at(5, c.k0).at(6, c.phi0 * kDegree);
            for (double e2 : {0.0, kWgsE2}) {
                const qo_pcsinfo info = info_of(code, e2, p);
                EXPECT_EQ(info.pole_codes, c.poles);
                EXPECT_EQ(info.flags, 0x12);
            }
        }
    }
}

TEST(StereographicHorizon, DiscRadiusFromTheCentreScale)
{
    const struct {
        double k0, radius_deg;
    } cases[] = {{1, 135}, {0.994, 135.27}, {2, 90}, {4, 1}, {10, 1}, {0, 179}, {-1, 179}};
    for (const auto& c : cases) {
        Parms p;
        p.at(5, c.k0).at(6, 90 * kDegree);  // polar centre: the band reaches 90 - radius
        auto h = run(vec(43026).horizon_gcs, 1.0, 0.0, p);
        ASSERT_NE(h, nullptr);
        EXPECT_NEAR(90.0 - y(h.get(), 0) / kDegree, c.radius_deg, 1e-9) << c.k0;
    }
    // The oblique disc is a small circle of the sphere of radius a, whatever the spheroid.
    Parms p;
    p.at(5, 1.0).at(6, 20 * kDegree).at(2, 0.5);
    auto s = run(vec(43026).horizon_gcs, kWgsA, 0.0, p), e = run(vec(43026).horizon_gcs, kWgsA, kWgsE2, p);
    ASSERT_EQ(s->npoints, e->npoints);
    for (int i = 0; i < 2 * s->npoints; ++i)
        ASSERT_EQ(s->points[i], e->points[i]);
    auto d = run(vec(43038).horizon_gcs, kWgsA, kWgsE2, p);
    ASSERT_EQ(d->npoints, s->npoints);
    EXPECT_EQ(d->points[10], s->points[10]);
}

TEST(StereographicHorizon, PolarRimIsACircleAboutTheOrigin)
{
    // PROJ: echo "0 -45" | proj +proj=stere +lat_0=90 +lat_ts=90 (+R=1 | +ellps=WGS84).
    const struct {
        double a, e2, rho;
    } cases[] = {{1.0, 0.0, 4.82842712474619}, {kWgsA, kWgsE2, 30548236.162057}};
    for (const auto& c : cases) {
        Parms p;
        p.at(3, kHalfPi);
        auto h = run(vec(43050).horizon_pcs, c.a, c.e2, p);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->npoints, 1441);
        const double tol = c.a == 1.0 ? 1e-12 : 1e-5;
        EXPECT_NEAR(x(h.get(), 0), c.rho, tol);
        EXPECT_EQ(y(h.get(), 0), 0.0);
        EXPECT_NEAR(x(h.get(), 360), 0.0, tol);
        EXPECT_NEAR(y(h.get(), 360), -c.rho, tol);
        EXPECT_EQ(x(h.get(), 1440), x(h.get(), 0));
        Parms s;
        s.at(3, -kHalfPi);
        auto south = run(vec(43051).horizon_pcs, c.a, c.e2, s);
        EXPECT_NEAR(x(south.get(), 0), c.rho, tol);
    }
}

TEST(StereographicHorizon, PolarScaleFromTheStandardParallel)
{
    const struct {
        double phi_f, e2, radius_deg;
    } cases[] = {{90, 0.0, 135}, {0, 0.0, 157.5}, {-90, 0.0, 179}, {90, kWgsE2, 135}};
    for (const auto& c : cases) {
        Parms p;
        p.at(3, c.phi_f * kDegree);
        auto h = run(vec(43050).horizon_gcs, kWgsA, c.e2, p);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
        EXPECT_NEAR(90.0 - y(h.get(), 0) / kDegree, c.radius_deg, 1e-9) << c.phi_f;
    }
    // On the ellipsoid with phiF = 0 the scale at the pole is c / 2.
    const double e = std::sqrt(kWgsE2);
    const double k0 = std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e)) / 2;
    Parms p;
    p.at(3, 0.0);
    auto h = run(vec(43050).horizon_gcs, kWgsA, kWgsE2, p);
    EXPECT_NEAR(90.0 - y(h.get(), 0) / kDegree, 180.0 - k0 * 45.0, 1e-9);

    const qo_pcsinfo n = info_of(43050, kWgsE2, p), s = info_of(43051, kWgsE2, p);
    EXPECT_EQ(n.pole_codes, 0x06);
    EXPECT_EQ(s.pole_codes, 0x60);
    EXPECT_EQ(n.flags, 0x12);
}

TEST(AzimuthalEquidistantHorizon, CapsAndPoleCodes)
{
    // Centred on the north pole: everything but 2e-7 rad about the south pole.
    Parms np;
    np.at(6, kHalfPi);
    const qo_pcsinfo n = info_of(43032, kWgsE2, np);
    EXPECT_EQ(n.pole_codes, 0x06);
    EXPECT_EQ(n.flags, 0x16);
    auto g = run(vec(43032).horizon_gcs, kWgsA, kWgsE2, np);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, QO_HORIZON_ENVELOPE);
    EXPECT_NEAR(y(g.get(), 0), -(kHalfPi - 2e-7), 1e-15);
    EXPECT_NEAR(x(g.get(), 1), kTwoPi + 2e-7, 1e-15);

    // On a sphere about (0, 0): a cap of pi less a quarter degree holds both poles.
    Parms eq;
    const qo_pcsinfo s = info_of(43032, 0.0, eq);
    EXPECT_EQ(s.pole_codes, 0x66);
    EXPECT_EQ(s.flags, 0x16);
    auto c = run(vec(43032).horizon_gcs, 1.0, 0.0, eq);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->inclusive, 0);  // traced as the excluded quarter-degree cap at the antipode
    EXPECT_NEAR(arc(kPi, 0.0, x(c.get(), 3), y(c.get(), 3)), 0.25 * kDegree, 1e-12);
    // The flattening shortens the cap in proportion to cos(phi0).
    auto ce = run(vec(43032).horizon_gcs, 1.0, kWgsE2, eq);
    const double rho = (1 - (1 - std::sqrt(1 - kWgsE2))) * kPi - 0.25 * kDegree;
    EXPECT_NEAR(arc(kPi, 0.0, x(ce.get(), 3), y(ce.get(), 3)), kPi - rho, 1e-12);
}

TEST(AzimuthalEquidistantHorizon, AuxiliarySphereExtentAndAuthalicCentre)
{
    auto pcs = system("Azimuthal_Equidistant_Auxiliary_Sphere",
                      {{"Auxiliary_Sphere_Type", 1.0}, {"False_Easting", 100.0}}, kFoot);
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(vec(43132).pcsminmax(pcs.get(), mn, mx), 1);
    const double h = kWgsA * (1 - cs_test::kWgs84Flattening) * kPi / kFoot;
    EXPECT_NEAR(mx[0], 100.0 + h, 1e-6);
    EXPECT_NEAR(mn[1], -h, 1e-6);

    auto type2 = system("Azimuthal_Equidistant_Auxiliary_Sphere", {{"Auxiliary_Sphere_Type", 2.0}});
    ASSERT_EQ(vec(43132).pcsminmax(type2.get(), mn, mx), 1);
    EXPECT_NEAR(mx[1], qo_auth_r(kWgsA, kWgsE2) * kPi, 1e-6);

    // Type 3 traces the cap about the authalic centre and returns geodetic latitudes:
    // the southernmost point of a cap about the pole is the geodetic latitude whose
    // authalic latitude is -(pi/2 - 2e-7).
    Parms p;
    p.at(6, kHalfPi).at(12, 3.0);
    auto g = run(vec(43132).horizon_gcs, kWgsA, kWgsE2, p);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(y(g.get(), 0), qo_beta_to_phi(kWgsE2, -qo_phi_to_beta(kWgsE2, 1.5707961267948967)), 1e-12);
    const qo_pcsinfo i = info_of(43132, kWgsE2, p), b = info_of(43032, kWgsE2, p);
    EXPECT_EQ(i.pole_codes, b.pole_codes);
    EXPECT_EQ(i.flags, b.flags);
}

TEST(AzimuthalEquidistantHorizon, ProjectedOutlines)
{
    HZN_NEEDS_FORWARD(43032);
    Parms p;
    p.at(6, 40 * kDegree).at(2, 0.3);
    auto h = run(vec(43032).horizon_pcs, kWgsA, kWgsE2, p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->inclusive, 1);
    // The rim lies near pi a from the centre.
    for (int i = 0; i < h->npoints; i += 97)
        EXPECT_NEAR(std::hypot(x(h.get(), i), y(h.get(), i)) / (kPi * kWgsA), 1.0, 0.01) << i;
}
