// Polar stereographic variants: A snaps its centre onto the pole of its latitude's sign,
// B and C choose the pole module by the sign of the standard parallel, and C's ring is
// the pole module's shifted along y by the projected distance of the standard parallel.
#include "hzn_fixture.h"

using namespace hzn_test;

namespace {

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

int poles(int code, const Parms& p)
{
    qo_pcsinfo info = {};
    const qo_spheroid_ae sph{6378137.0, 0.0066943799901413165};
    EXPECT_EQ(vec(code).info(&info, nullptr, &sph, p.v, kDegree), 0);
    EXPECT_EQ(info.flags, 0x12);
    return info.pole_codes;
}

}  // namespace

TEST(PolarStereographicVariantHorizon, VariantACentresOnThePole)
{
    for (double k0 : {0.5, 1.0, 2.0, 3.5}) {
        Parms p;
        p.at(5, k0);
        EXPECT_EQ(poles(43066, p.at(6, 0.0)), 0x06) << k0;
        EXPECT_EQ(poles(43066, p.at(6, -1e-9)), 0x60) << k0;
        EXPECT_EQ(poles(43066, p.at(6, 0.3)), 0x06) << k0;
    }
    const qo_spheroid_ae sph{1.0, 0.0};
    Parms p;
    p.at(5, 1.0).at(6, -0.2);
    HorizonPtr h(vec(43066).horizon_gcs(&sph, p.v));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);  // a polar band
    EXPECT_EQ(y(h.get(), 0), -kHalfPi);
    EXPECT_NEAR(y(h.get(), 1), 135 * kDegree - kHalfPi, 1e-15);
}

TEST(PolarStereographicVariantHorizon, VariantsBAndCChooseThePoleByTheStandardParallel)
{
    for (int code : {43067, 43068}) {
        Parms p;
        EXPECT_EQ(poles(code, p.at(3, 0.0)), 0x06);
        EXPECT_EQ(poles(code, p.at(3, -0.0)), 0x06);
        EXPECT_EQ(poles(code, p.at(3, -1e-9)), 0x60);
        EXPECT_EQ(poles(code, p.at(3, -0.5)), 0x60);
    }
}

TEST(PolarStereographicVariantHorizon, VariantCRingIsThePoleRingShifted)
{
    const double a = 6371000.0;
    const qo_spheroid_ae sph{a, 0.0};
    Parms north;
    north.at(3, kHalfPi);
    HorizonPtr c(vec(43068).horizon_pcs(&sph, north.v)), n(vec(43050).horizon_pcs(&sph, north.v));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->npoints, 1441);
    for (int i = 0; i < 1441; i += 60)
        EXPECT_NEAR(y(c.get(), i), y(n.get(), i), 1e-6) << i;

    Parms south;
    south.at(3, -60 * kDegree);
    HorizonPtr cs(vec(43068).horizon_pcs(&sph, south.v)), s(vec(43051).horizon_pcs(&sph, south.v));
    ASSERT_NE(cs, nullptr);
    const double k0 = 0.9330127018922193, rho0 = 2 * a * k0 * std::tan(15 * kDegree);
    for (int i = 0; i < 1441; i += 60) {
        EXPECT_NEAR(x(cs.get(), i), x(s.get(), i), 1e-6) << i;
        EXPECT_NEAR(y(cs.get(), i), y(s.get(), i) - rho0, 1e-6) << i;
    }
}
