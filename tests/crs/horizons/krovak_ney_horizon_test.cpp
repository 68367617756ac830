// Horizons of the two conformal conics built on the Lambert conformal conic's cases: Krovak
// (the cone on the Gaussian sphere, its information record by azimuth and pseudo standard
// parallel, the excluded cap, cut, centre strip and polar cap, the projected outline in the
// Krovak axes) and Ney's modified conic (the whole turn of longitude valid, its far parallel
// ring, the extent from four points) against PROJ.
#include "hzn_fixture.h"
#include "proj_peer.h"

using namespace hzn_test;

namespace {

constexpr double kBesselA = 6377397.155;
constexpr double kBesselE2 = 0.006674372231802145;
constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

// The usual Krovak parameters; the east/north axes when east_north.
Parms krovak(double phip = 78.5, double alpha = 30.2881397527778, double phic = 49.5, bool east_north = false)
{
    Parms p;
    p.at(3, phip * kDegree).at(5, 0.9999).at(7, alpha * kDegree).at(10, 24.8333333333333 * kDegree);
    p.at(11, phic * kDegree).at(12, east_north ? -1.0 : 1.0).at(13, 1.0).at(14, east_north ? kHalfPi : 0.0);
    return p;
}

Parms ney(double p1, double p2, double cm = 0.0)
{
    Parms p;
    p.at(2, cm * kDegree).at(3, p1 * kDegree).at(4, p2 * kDegree).at(5, 1.0);
    return p;
}

}  // namespace

TEST(KrovakHorizon, InformationByAzimuthAndParallel)
{
    const qo_spheroid_ae bessel{kBesselA, kBesselE2};
    const struct {
        Parms p;
        int result, poles, flags;
    } cases[] = {
        {krovak(), 0, 0x00, 0x00},
        {krovak(78.5, 0.0), 0, 0x05, 0x00},
        {krovak(78.5, 0.0, 49.5, true), 0, 0x05, 0x10},
        {krovak(-78.5, 0.0), 0, 0x50, 0x00},
        {krovak(90.0, 0.0), 0, 0x06, 0x00},
        {krovak(78.5, 60.0), 0, 0x50, 0x00},  // the far pole within the cone's reach
    };
    for (const auto& c : cases) {
        qo_pcsinfo info = {};
        info.flags = 0x05;  // cleared by the routine
        ASSERT_EQ(vec(43039).info(&info, nullptr, &bessel, c.p.v, kDegree), c.result);
        EXPECT_EQ(info.pole_codes, c.poles);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_NEAR(info.central_meridian, 24.8333333333333, 1e-12);
    }
    // A pseudo standard parallel of 0 defines no cone: -1, the record untouched.
    qo_pcsinfo untouched = {};
    untouched.pole_codes = 0x77;
    EXPECT_EQ(vec(43039).info(&untouched, nullptr, &bessel, krovak(0.0).v, kDegree), -1);
    EXPECT_EQ(untouched.pole_codes, 0x77);
}

TEST(KrovakHorizon, UsualParametersGiveFourExcludedElements)
{
    const qo_spheroid_ae bessel{kBesselA, kBesselE2};
    const Parms p = krovak();
    HorizonPtr h(vec(43039).horizon_gcs(&bessel, p.v));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h.get()[i].inclusive, 0) << i;
        EXPECT_EQ(h.get()[i].kind, QO_HORIZON_POLYGON) << i;
    }
    // The cap about the point opposite the apex holds the south pole: one turn closed along it.
    const qo_horizon& main = h.get()[0];
    EXPECT_EQ(main.replicate, 3);
    EXPECT_EQ(y(&main, 0), -kHalfPi);
    EXPECT_EQ(x(&main, 0), x(&main, main.npoints - 1));
    EXPECT_EQ(y(&main, main.npoints - 1), -kHalfPi);
    EXPECT_NEAR(x(&main, 1), -kPi, 1e-12);
    EXPECT_NEAR(x(&main, main.npoints - 3), kPi, 1e-12);
    // The cut strip: the Gaussian longitudes +-pi are the geodetic lamc +- pi/B, B being
    // 1.0005974983716484, so the strip is 0.1076 degrees either side of lamc + 180.
    const qo_horizon& cut = h.get()[1];
    const double west = x(&cut, 0), east = x(&cut, 2);
    const double B = 1.0005974983716484;
    EXPECT_NEAR((east - west) / 2, kPi - kPi / B + 2e-6, 1e-14);
    EXPECT_NEAR((east - west) / 2 / kDegree, 0.1076, 5e-5);
    EXPECT_NEAR((east + west) / 2 / kDegree, 24.8333333333333 - 180.0, 1e-9);
    EXPECT_EQ(y(&cut, 0), -kHalfPi);
    EXPECT_EQ(y(&cut, 1), kHalfPi);
    // The centre strip runs from the apex to the north pole; the cap closes the north pole.
    const qo_horizon& centre = h.get()[2];
    EXPECT_NEAR((x(&centre, 0) + x(&centre, 2)) / 2 / kDegree, 24.8333333333333, 1e-9);
    EXPECT_GT(y(&centre, 0) / kDegree, 59.0);
    EXPECT_EQ(y(&centre, 1), kHalfPi);
    const qo_horizon& cap = h.get()[3];
    EXPECT_EQ(y(&cap, 1), kHalfPi);
    EXPECT_NEAR(y(&cap, 0), kHalfPi - 2e-5, 1e-15);
}

TEST(KrovakHorizon, NormalAspectIsABandAndTheCut)
{
    for (double e2 : {0.0, kBesselE2}) {
        const qo_spheroid_ae sph{kBesselA, e2};
        HorizonPtr h(vec(43039).horizon_gcs(&sph, krovak(78.5, 0.0).v));
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->count, 2);
        // The apex at the north pole: excluded below 90 - u, u = 140.6222 degrees.
        EXPECT_EQ(h->npoints, 5);
        EXPECT_EQ(y(h.get(), 0), -kHalfPi);
        if (e2 == 0.0) {
            EXPECT_NEAR(y(h.get(), 1) / kDegree, 90.0 - 140.62222222222222, 1e-9);
        }
    }
}

TEST(KrovakHorizon, ProjectedOutlineInTheKrovakAxes)
{
    HZN_NEEDS_FORWARD(43020);
    const qo_spheroid_ae bessel{kBesselA, kBesselE2};
    HorizonPtr sw(vec(43039).horizon_pcs(&bessel, krovak().v));
    HorizonPtr en(vec(43039).horizon_pcs(&bessel, krovak(78.5, 30.2881397527778, 49.5, true).v));
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(en, nullptr);
    ASSERT_EQ(sw->npoints, 1443);
    ASSERT_EQ(en->npoints, 1443);
    // Scales of one sign reverse the outline; the east/north form keeps the conic's order and is
    // the southing/westing one turned: easting = -westing, northing = -southing.
    for (int i = 0; i < sw->npoints; ++i) {
        const int j = sw->npoints - 1 - i;
        ASSERT_NEAR(x(en.get(), i), -y(sw.get(), j), 1e-6) << i;
        ASSERT_NEAR(y(en.get(), i), -x(sw.get(), j), 1e-6) << i;
    }
    // Every point but the apex lies on the far parallel: one distance from the apex.
    const double r = std::hypot(x(sw.get(), 0), y(sw.get(), 0));
    int apex = 0;
    for (int i = 0; i < sw->npoints; ++i) {
        const double d = std::hypot(x(sw.get(), i), y(sw.get(), i));
        if (d < 1.0)
            ++apex;
        else
            ASSERT_NEAR(d, r, 1e-6 * r) << i;
    }
    EXPECT_EQ(apex, 1);
}

TEST(NeyHorizon, InformationAndEnvelopeByCase)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double p1, p2;
        int result, poles, flags;
        double south, north;  // degrees
    } cases[] = {
        {90, 90, 0, 0x06, 0x12, -45, 90},
        {71, 89, 0, 0x06, 0x1A, -49.888888888888886, 90},
        {-71, -89, 0, 0x60, 0x1A, -90, 49.888888888888886},
        {30, -30, -1, 0, 0, 0, 0},
        {90, 60, -1, 0, 0, 0, 0},
        {0, 0, -1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p1);
        SCOPED_TRACE(c.p2);
        for (double cm : {0.0, 120.0}) {
            const Parms p = ney(c.p1, c.p2, cm);
            qo_pcsinfo info = {};
            info.flags = 0x05;
            ASSERT_EQ(vec(43062).info(&info, nullptr, &sph, p.v, kDegree), c.result);
            HorizonPtr g(vec(43062).horizon_gcs(&sph, p.v));
            if (c.result != 0) {
                EXPECT_EQ(g, nullptr);
                EXPECT_EQ(vec(43062).horizon_pcs(&sph, p.v), nullptr);
                continue;
            }
            EXPECT_EQ(info.pole_codes, c.poles);
            EXPECT_EQ(info.flags, c.flags);
            EXPECT_NEAR(info.central_meridian, cm, 1e-12);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->kind, QO_HORIZON_ENVELOPE);
            EXPECT_EQ(g->replicate, 0);
            EXPECT_DOUBLE_EQ(x(g.get(), 0), -6.283185507179586);
            EXPECT_DOUBLE_EQ(x(g.get(), 1), 6.283185507179586);
            EXPECT_NEAR(y(g.get(), 0) / kDegree, c.south, 1e-9);
            EXPECT_NEAR(y(g.get(), 1) / kDegree, c.north, 1e-9);
        }
    }
}

TEST(NeyHorizon, FarParallelRingAndExtentMatchPeer)
{
    HZN_NEEDS_FORWARD(43062);
    // PROJ has no such method: its conformal conic with the longitude scaled by 1/n in front
    // gives the same points. n is read from PROJ's own cone with its origin at the apex: the
    // image of longitude 1 radian lies at the angle n from the central meridian.
    PjPtr apex = pj("+proj=lcc +lat_1=71 +lat_2=89 +lat_0=90 +lon_0=0 +ellps=WGS84");
    ASSERT_NE(apex, nullptr);
    const double probe[2] = {1.0, 60 * kDegree};
    const std::vector<double> img = proj_forward(apex.get(), probe, 1);
    const double n = std::atan2(img[0], -img[1]);
    char s11[64];
    std::snprintf(s11, sizeof s11, "%.17g", 1.0 / n);
    PjPtr peer = pj(std::string("+proj=pipeline +step +proj=affine +s11=") + s11 +
                    " +step +proj=lcc +lat_1=71 +lat_2=89 +lat_0=0 +lon_0=0 +ellps=WGS84 +over");
    ASSERT_NE(peer, nullptr);

    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const Parms p = ney(71, 89, -100);
    HorizonPtr h(vec(43062).horizon_pcs(&sph, p.v));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->npoints, 1441);
    // The outline before projection: the far parallel b = -49.8889 degrees once round the apex,
    // westward from 180 degrees.
    const double b = (80.0 - (80.0 * 46.0 / 90.0 + 89.0)) * kDegree;
    std::vector<double> outline(2 * 1441);
    for (int j = 0; j < 1441; ++j) {
        outline[2 * j] = j == 1440 ? kPi : kPi - j * 0.25 * kDegree;
        outline[2 * j + 1] = b;
    }
    const std::vector<double> want = proj_forward(peer.get(), outline.data(), 1441);
    for (int i = 0; i < 1441; ++i) {
        ASSERT_NEAR(x(h.get(), i), want[2 * i], 1e-3) << i;
        ASSERT_NEAR(y(h.get(), i), want[2 * i + 1], 1e-3) << i;
    }
    // The extent: the bounds of four points of the far parallel, at 0, +-90 and 180 degrees.
    auto pcs = system("Ney_Modified_Conic", {{"Standard_Parallel_1", 71.0},
                                             {"Standard_Parallel_2", 89.0},
                                             {"Central_Meridian", -100.0},
                                             {"False_Easting", 1000.0},
                                             {"False_Northing", 2000.0}});
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(vec(43062).pcsminmax(pcs.get(), mn, mx), 1);
    const double four[8] = {0.0, b, kHalfPi, b, -kHalfPi, b, kPi, b};
    const std::vector<double> corners = proj_forward(peer.get(), four, 4);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], corners[2 * i + k]);
            hi[k] = std::max(hi[k], corners[2 * i + k]);
        }
    }
    EXPECT_NEAR(mn[0], lo[0] + 1000.0, 1e-3);
    EXPECT_NEAR(mx[0], hi[0] + 1000.0, 1e-3);
    EXPECT_NEAR(mn[1], lo[1] + 2000.0, 1e-3);
    EXPECT_NEAR(mx[1], hi[1] + 2000.0, 1e-3);
    // Invalid parallels have no extent.
    auto flat = system("Ney_Modified_Conic", {{"Standard_Parallel_1", 30.0}, {"Standard_Parallel_2", -30.0}});
    if (flat) {
        EXPECT_EQ(vec(43062).pcsminmax(flat.get(), mn, mx), 0);
    }
}

TEST(KrovakHorizon, EveryAzimuthAndParallelGivesClosedFiniteElements)
{
    for (double e2 : {0.0, kBesselE2}) {
        const qo_spheroid_ae sph{kBesselA, e2};
        for (double phip : {78.5, -40.0, 90.0}) {
            for (double phic : {49.5, 90.0, -20.0}) {
                for (double alpha : {-150.0, -30.0, 0.0, 30.0, 150.0, 180.0}) {
                    SCOPED_TRACE(testing::Message() << e2 << " " << phip << " " << phic << " " << alpha);
                    HorizonPtr h(vec(43039).horizon_gcs(&sph, krovak(phip, alpha, phic).v));
                    ASSERT_NE(h, nullptr);
                    for (int k = 0; k < h->count; ++k) {
                        const qo_horizon& e = h.get()[k];
                        EXPECT_EQ(e.inclusive, 0);
                        ASSERT_GE(e.npoints, 4);
                        EXPECT_EQ(x(&e, 0), x(&e, e.npoints - 1));
                        EXPECT_EQ(y(&e, 0), y(&e, e.npoints - 1));
                        for (int i = 0; i < e.npoints; ++i)
                            ASSERT_TRUE(std::isfinite(x(&e, i)) && std::fabs(y(&e, i)) <= kHalfPi) << k << " " << i;
                    }
                }
            }
        }
    }
}
