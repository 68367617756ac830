// Lambert azimuthal equal-area horizons: pole codes of the 179.75-degree disc, the polar
// centre's world envelope and ring, the ellipsoidal disc on the authalic sphere, and the
// auxiliary extent of the full projected disc by sphere type.
#include "hzn_fixture.h"

#include "crs/math/qo_ellipsoid.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

// The centre goes in as radians, longitude 0.7 in slot 2 and latitude phi0 in slot 6, so the
// antipode the disc checks measure from is (0.7 - pi, -phi0). The returned pointer owns the
// horizon.
HorizonPtr run(qo_hzn_gen_rtn fn, double e2, double phi0)
{
    const qo_spheroid_ae sph{kWgsA, e2};
    Parms p;
    p.at(2, 0.7).at(6, phi0);
    return HorizonPtr(fn(&sph, p.v));
}

}  // namespace

TEST(LambertAzimuthalHorizon, PoleCodes)
{
    // The low hex digit is for the north pole, the high one for the south: 6 inside the disc, 5 on
    // its rim, 0 outside. 1.566433003664911 is 89.75 degrees, which puts the south pole exactly
    // 179.75 degrees away, hence 0x56; from 89.9 degrees it is 179.9 away and drops to 0.
    const struct {
        double phi0;
        int poles;
    } cases[] = {{0, 0x66},       {45 * kDegree, 0x66}, {1.566433003664911, 0x56}, {-1.566433003664911, 0x65},
                 {89.9 * kDegree, 0x06}, {kHalfPi, 0x06}, {-kHalfPi, 0x60}};
    for (int code : {43033, 43133}) {
        for (const auto& c : cases) {
            qo_pcsinfo info = {};
            // This bit is not in the expected 0x16, so the check fails if the routine merely adds
            // to the old flags.
            info.flags = 0x01;
            const qo_spheroid_ae sph{kWgsA, kWgsE2};
            Parms p;
            p.at(6, c.phi0);
            ASSERT_EQ(vec(code).info(&info, nullptr, &sph, p.v, kDegree), 0);
            EXPECT_EQ(info.pole_codes, c.poles) << c.phi0;
            EXPECT_EQ(info.flags, 0x16);
        }
    }
}

TEST(LambertAzimuthalHorizon, PolarCentreAndDisc)
{
    // A centre 1e-7 from the pole counts as polar and gets the envelope, while 3e-7 away still
    // gives a traced polygon. The envelope runs 2e-7 past a whole turn and stops 2e-7 short of the
    // far pole.
    auto polar = run(vec(43033).horizon_gcs, kWgsE2, kHalfPi - 1e-7);
    ASSERT_NE(polar, nullptr);
    EXPECT_EQ(polar->kind, QO_HORIZON_ENVELOPE);
    EXPECT_EQ(polar->replicate, 0);
    EXPECT_EQ(x(polar.get(), 0), -6.283185507179586);
    EXPECT_EQ(y(polar.get(), 0), -1.5707961267948967);
    auto near = run(vec(43033).horizon_gcs, 0.0, kHalfPi - 3e-7);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->kind, QO_HORIZON_POLYGON);

    // On a sphere every traced point lies 179.75 degrees from the centre (0.25 from the
    // antipode; the disc is traced as its excluded complement).
    auto s = run(vec(43033).horizon_gcs, 0.0, 30 * kDegree);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->inclusive, 0);
    for (int i = 0; i < s->npoints; i += 41)
        ASSERT_NEAR(arc(0.7 - kPi, -30 * kDegree, x(s.get(), i), y(s.get(), i)), 0.25 * kDegree, 1e-12) << i;
    // On the ellipsoid the same disc about the authalic centre, in geodetic latitudes.
    auto e = run(vec(43033).horizon_gcs, kWgsE2, 30 * kDegree);
    ASSERT_EQ(e->npoints, s->npoints);
    // Centre and traced points must both be turned into authalic latitudes, as the rim is a true
    // circle only on that sphere.
    const double beta0 = qo_phi_to_beta(kWgsE2, 30 * kDegree);
    for (int i = 0; i < e->npoints; i += 41)
        ASSERT_NEAR(arc(0.7 - kPi, -beta0, x(e.get(), i), qo_phi_to_beta(kWgsE2, y(e.get(), i))), 0.25 * kDegree,
                    1e-10)
            << i;
}

TEST(LambertAzimuthalHorizon, AuxiliaryExtentIsTheFullDisc)
{
    const struct {
        double type, r;
    } cases[] = {{0, kWgsA}, {1, kWgsA * (1 - cs_test::kWgs84Flattening)}, {2, qo_auth_r(kWgsA, kWgsE2)},
                 {3, qo_auth_r(kWgsA, kWgsE2)}};
    for (const auto& c : cases) {
        auto pcs = system("Lambert_Azimuthal_Equal_Area_Auxiliary_Sphere",
                          {{"Central_Meridian", 0.0}, {"Latitude_Of_Origin", 0.0}, {"Auxiliary_Sphere_Type", c.type},
                           {"False_Easting", 500.0}, {"False_Northing", -20.0}});
        ASSERT_NE(pcs, nullptr);
        double mn[2], mx[2];
        ASSERT_EQ(vec(43133).pcsminmax(pcs.get(), mn, mx), 1);
        // The full disc reaches the antipode, at radius 2r sin(90 degrees) = 2r, shifted by the
        // false origin.
        EXPECT_NEAR(mx[0], 500.0 + 2 * c.r, 1e-6) << c.type;
        EXPECT_NEAR(mn[1], -20.0 - 2 * c.r, 1e-6) << c.type;
    }
}

TEST(LambertAzimuthalHorizon, ExtentOnASphereAboutTheEquator)
{
    HZN_NEEDS_FORWARD(43033);
    auto pcs = system("Lambert_Azimuthal_Equal_Area", {{"Central_Meridian", 20.0}, {"Latitude_Of_Origin", 0.0}}, 1.0,
                      kDegree, 0.0);
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(vec(43033).pcsminmax(pcs.get(), mn, mx), 1);
    // Here the disc stops at 179.75 degrees: 2 sin(89.875 degrees) = 1.99999524, about 30 m short
    // of the full 2r, far more than the tolerance.
    const double reach = 1.9999952403547037 * cs_test::kWgs84Axis;
    EXPECT_NEAR(mx[0], reach, 1e-3);
    EXPECT_NEAR(mn[1], -reach, 1e-3);
}
