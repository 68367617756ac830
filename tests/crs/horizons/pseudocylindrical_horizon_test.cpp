// World-outline horizons of the first pseudocylindrical group: information records and
// defaults, the Loximuthal widest latitude against an independent maximisation (mpmath,
// findroot of d/dphi of (phi - phi1) / ln(tan(pi/4 + phi/2) / tan(pi/4 + phi1/2))), and
// the projected outlines' sizes once the projections are built.
#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"

using namespace hzn_test;

// The central meridian goes in as 0.5 / kDegree degrees, which is half a radian, and the record
// has to give it back in degrees, 28.6479.
TEST(PseudocylindricalHorizon, InformationAndDefaults)
{
    const struct {
        const char* name;
        int poles, flags, count;
        // The slot filled besides the three defaults common to the cases, so it goes with a count
        // of 4; -1 goes with a count of 3 and skips the slot check.
        int extra_slot;
    } cases[] = {{"Flat_Polar_Quartic", 0x99, 0x1E, 3, -1}, {"Hammer_Aitoff", 0x55, 0x16, 3, -1},
                 {"Loximuthal", 0x55, 0x16, 4, 6},          {"Mollweide", 0x55, 0x16, 3, -1},
                 {"Mollweide_Auxiliary_Sphere", 0x55, 0x16, 4, 12}, {"Natural_Earth", 0x99, 0x1E, 3, -1},
                 {"Natural_Earth_II", 0x99, 0x1E, 3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pcs = system(c.name, {{"Central_Meridian", 0.5 / kDegree}});
        ASSERT_NE(pcs, nullptr);
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 0));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->pole_codes, c.poles);
        EXPECT_EQ(info->flags, c.flags);
        EXPECT_NEAR(info->central_meridian, 28.6479, 1e-4);
        Ptr<qo_projection> prj(qo_projection_new(c.name));
        qo_parameter* slots[QO_PARM_COUNT];
        ASSERT_EQ(qo_projection_defaults(prj.get(), slots), c.count);
        if (c.extra_slot >= 0) {
            EXPECT_NE(slots[c.extra_slot], nullptr);
        }
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
}

// The widest latitude has the opposite sign to phi1: 45 gives -23.49 and -40 gives 20.67. For phi1
// = 0 the quotient is 0/0 at its own maximum, so zero and a phi1 of 1e-16 radian both have to come
// out as 0, not NaN.
TEST(PseudocylindricalHorizon, LoximuthalWidestLatitude)
{
    const struct {
        double phi1, widest;
    } cases[] = {{45, -23.4855135269862}, {30, -15.2710822656603}, {60, -32.6449142160505},
                 {-40, 20.6722132925872}, {10, -5.00957356110998}, {0, 0}, {1e-16 / kDegree, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(qo::hzn::loximuthal_widest_latitude(c.phi1 * kDegree) / kDegree, c.widest, 1e-9) << c.phi1;
}

TEST(PseudocylindricalHorizon, OutlineSizes)
{
    const struct {
        int code, npoints;
    } cases[] = {{43044, 1465}, {43009, 1465}, {43045, 1467}, {43023, 3363}};
    int tested = 0;
    for (const auto& c : cases) {
        // A projection without a forward routine is passed over; the whole test skips only when
        // none was checked.
        if (!has_forward(c.code))
            continue;
        ++tested;
        const qo_spheroid_ae sph{1.0, 0.0};
        Parms p;
        p.at(2, 1.0);
        HorizonPtr h(qo_horzlist_from_code(c.code)->horizon_pcs(&sph, p.v));
        ASSERT_NE(h, nullptr) << c.code;
        EXPECT_EQ(h->npoints, c.npoints) << c.code;
        // Half the odd count is the index halfway round, 1465 / 2 = 732, where x mirrors the start
        // although the central meridian is 1 radian.
        EXPECT_NEAR(x(h.get(), 0), -x(h.get(), h->npoints / 2), 1e-9) << c.code;
    }
    if (tested == 0)
        GTEST_SKIP() << "none of these projections has a forward routine in this build yet";
}
