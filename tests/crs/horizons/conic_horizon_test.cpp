// Conic horizons (Albers, Equidistant Conic): the pole codes and flags by the standard
// parallels (cylinder, tangent plane, one pole, a true cone), the refusal of parallels
// at opposite poles, the geographic envelope about the antimeridian and cut short of
// the apex, and the extent from the cone's sides.
#include "hzn_fixture.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

}  // namespace

TEST(ConicHorizon, PoleCodesAndFlagsByStandardParallels)
{
    // Mirroring the parallels across the equator swaps the two hex digits of the pole code when a
    // pole is involved: 90/90 gives 0xD6 and -90/-90 gives 0x6D, 60/90 gives 0xD5 and -90/-60
    // gives 0x5D. Both plain cones give 0xDD. The last row differs from 60/90 only in its flags,
    // 0x1E against 0x1C, because its parallels lie on opposite sides of the equator.
    const struct {
        double p1, p2;
        int poles, flags;
    } cases[] = {{30, -30, 0x99, 0x16}, {90, 90, 0xD6, 0x16}, {-90, -90, 0x6D, 0x16}, {20, 60, 0xDD, 0x1C},
                 {-20, -60, 0xDD, 0x1C}, {60, 90, 0xD5, 0x1C}, {-90, -60, 0x5D, 0x1C}, {-30, 90, 0xD5, 0x1E}};
    for (int code : {43007, 43027}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(code);
            SCOPED_TRACE(c.p1);
            SCOPED_TRACE(c.p2);
            // Codes and flags depend on the parallels alone, so the sphere and the ellipsoid must
            // agree.
            for (double e2 : {0.0, kWgsE2}) {
                const qo_spheroid_ae sph{kWgsA, e2};
                Parms p;
                // The slots take radians while the information record reports in the unit passed
                // to info, so 0.5 rad in slot 2 must come back as about 28.648 degrees.
                p.at(2, 0.5).at(3, c.p1 * kDegree).at(4, c.p2 * kDegree);
                qo_pcsinfo info = {};
                ASSERT_EQ(vec(code).info(&info, nullptr, &sph, p.v, kDegree), 0);
                EXPECT_EQ(info.pole_codes, c.poles);
                EXPECT_EQ(info.flags, c.flags);
                EXPECT_DOUBLE_EQ(info.central_meridian, 0.5 / kDegree);
            }
        }
    }
}

TEST(ConicHorizon, ParallelsAtOppositePolesDefineNoProjection)
{
    auto pcs = system("Albers", {{"Central_Meridian", 0.0}, {"Standard_Parallel_1", 90.0}, {"Standard_Parallel_2", -90.0}});
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(qo_pcsinfo_generate_extended(pcs.get(), 0), nullptr);
    EXPECT_EQ(qo_horizon_pcs_generate(pcs.get()), nullptr);
    // These parallels also sum to zero but are accepted as a cylinder, so the refusal must test
    // for the poles and not just for symmetry about the equator.
    auto ok = system("Albers", {{"Central_Meridian", 0.0}, {"Standard_Parallel_1", 30.0}, {"Standard_Parallel_2", -30.0}});
    InfoPtr info(qo_pcsinfo_generate_extended(ok.get(), 0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->pole_codes, 0x99);
}

TEST(ConicHorizon, GeographicEnvelopes)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    Parms p;
    p.at(3, 20 * kDegree).at(4, 60 * kDegree);
    HorizonPtr h0(vec(43027).horizon_gcs(&sph, p.v));
    ASSERT_NE(h0, nullptr);
    EXPECT_EQ(h0->replicate, 3);
    // The sides stop 2e-9 rad short of the antimeridian, about 13 mm at the equator. The 1e-15
    // tolerance is fine enough to verify that inset itself.
    EXPECT_NEAR(x(h0.get(), 0), -kPi + 2e-9, 1e-15);
    EXPECT_NEAR(x(h0.get(), 1), kPi - 2e-9, 1e-15);
    EXPECT_EQ(y(h0.get(), 0), -kHalfPi);
    EXPECT_LT(y(h0.get(), 1), kHalfPi);  // cut short of the apex
    EXPECT_GT(y(h0.get(), 1), kHalfPi - 1e-5);

    // Moving the central meridian to pi puts the seam at longitude 0, so the range becomes 0 to
    // two pi, less the inset at both ends.
    p.at(2, kPi);
    HorizonPtr h180(vec(43027).horizon_gcs(&sph, p.v));
    EXPECT_EQ(h180->replicate, 1);
    EXPECT_NEAR(x(h180.get(), 0), 2e-9, 1e-15);
    EXPECT_NEAR(x(h180.get(), 1), kTwoPi - 2e-9, 1e-15);

    Parms south;
    south.at(3, -20 * kDegree).at(4, -60 * kDegree);
    HorizonPtr hs(vec(43027).horizon_gcs(&sph, south.v));
    // With southern parallels the apex is in the south, so the lower latitude is cut short and the
    // upper one reaches the pole exactly.
    EXPECT_GT(y(hs.get(), 0), -kHalfPi);
    EXPECT_LT(y(hs.get(), 0), -kHalfPi + 1e-5);
    EXPECT_EQ(y(hs.get(), 1), kHalfPi);

    Parms pole;
    pole.at(3, kHalfPi).at(4, kHalfPi);
    HorizonPtr a(vec(43007).horizon_gcs(&sph, pole.v));
    // With both parallels at the pole the upper longitude runs past a full turn instead of
    // stopping short, by 2e-7 for 43007 but 2e-9 for 43027.
    EXPECT_NEAR(x(a.get(), 1), kTwoPi + 2e-7, 1e-15);
    HorizonPtr e(vec(43027).horizon_gcs(&sph, pole.v));
    EXPECT_NEAR(x(e.get(), 1), kTwoPi + 2e-9, 1e-15);
    // p still holds the central meridian pi set above, along with the parallels 20 and 60.
    HorizonPtr n(vec(43007).horizon_gcs(&sph, p.v));  // otherwise the world envelope
    EXPECT_EQ(n->replicate, 1);
}

TEST(ConicHorizon, ProjectedOutlines)
{
    HZN_NEEDS_FORWARD(43027);
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    Parms p;
    p.at(3, -20 * kDegree).at(4, -60 * kDegree).at(5, 1.0);
    HorizonPtr h(vec(43027).horizon_pcs(&sph, p.v));
    ASSERT_NE(h, nullptr);
    // The count includes the closing vertex: index 2882 repeats index 0.
    EXPECT_EQ(h->npoints, 2883);
    EXPECT_EQ(x(h.get(), 2882), x(h.get(), 0));
    for (int i = 0; i < h->npoints; ++i)
        ASSERT_TRUE(std::isfinite(x(h.get(), i)) && std::isfinite(y(h.get(), i))) << i;
}
