// World-outline horizons of the second group: information records and defaults of the
// members, Plate carree's own envelope, Winkel Tripel's poles by standard parallel,
// and the outline sizes once the projections are built.
#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"

using namespace hzn_test;

namespace {

// The lookup result is dereferenced unchecked, so pass only codes that are in the horizon list.
const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

}  // namespace

TEST(WorldOutlineHorizon, InformationAndDefaults)
{
    // extra_slot is the index filled by a fourth default; rows with three defaults hold -1, which
    // skips that check.
    const struct {
        const char* name;
        int poles, flags, flags2, count, extra_slot;
    } cases[] = {{"Plate_Carree", 0x99, 0x16, 1, 3, -1},     {"Polyconic", 0x55, 0x16, 0, 4, 6},
                 {"Quartic_Authalic", 0x55, 0x16, 0, 3, -1}, {"Robinson", 0x99, 0x1E, 0, 3, -1},
                 {"Robinson_VANTREL", 0x99, 0x1E, 0, 3, -1}, {"Sinusoidal", 0x55, 0x16, 0, 3, -1},
                 {"Times", 0x99, 0x1E, 0, 3, -1},            {"Van_der_Grinten_I", 0x55, 0x16, 0, 3, -1},
                 {"Van_der_Grinten_I_Auxiliary_Sphere", 0x55, 0x16, 0, 4, 12},
                 {"Wagner_V", 0x99, 0x1E, 0, 3, -1},         {"Winkel_I", 0x99, 0x1E, 0, 4, 3},
                 {"Winkel_II", 0x99, 0x1E, 0, 4, 3},         {"Winkel_Tripel", 0x99, 0x1E, 0, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 50 degree parallel matters to Winkel_Tripel: at 90 degrees its record would be 0x55
        // and 0x16 instead of the 0x99 and 0x1E listed above.
        auto pcs = system(c.name, {{"Central_Meridian", -30.0}, {"Standard_Parallel_1", 50.0}});
        ASSERT_NE(pcs, nullptr);
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 0));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->pole_codes, c.poles);
        EXPECT_EQ(info->flags, c.flags);
        EXPECT_EQ(info->flags2, c.flags2);
        EXPECT_DOUBLE_EQ(info->central_meridian, -30.0);
        Ptr<qo_projection> prj(qo_projection_new(c.name));
        // The array starts uninitialised and the loop below passes all its entries to the delete
        // call, so the defaults call has to write the unused slots too.
        qo_parameter* slots[QO_PARM_COUNT];
        ASSERT_EQ(qo_projection_defaults(prj.get(), slots), c.count);
        if (c.extra_slot >= 0) {
            EXPECT_NE(slots[c.extra_slot], nullptr);
        }
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
}

TEST(WorldOutlineHorizon, WinkelTripelPolesByStandardParallel)
{
    const qo_spheroid_ae sph{1.0, 0.0};
    // phi1 is in radians. Both poles exactly give 0x55, while 1e-9 rad short of one already gives
    // 0x99, so a pole comparison must use a tolerance tighter than that.
    const struct {
        double phi1;
        int poles, flags;
    } cases[] = {{kHalfPi, 0x55, 0x16}, {-kHalfPi, 0x55, 0x16}, {50 * kDegree, 0x99, 0x1E}, {0.0, 0x99, 0x1E},
                 {kHalfPi - 1e-9, 0x99, 0x1E}};
    for (const auto& c : cases) {
        Parms p;
        p.at(3, c.phi1);
        qo_pcsinfo info = {};
        ASSERT_EQ(vec(43042).info(&info, nullptr, &sph, p.v, kDegree), 0);
        EXPECT_EQ(info.pole_codes, c.poles) << c.phi1;
        EXPECT_EQ(info.flags, c.flags) << c.phi1;
    }
}

TEST(WorldOutlineHorizon, PlateCarreeEnvelopeAndExtentFallback)
{
    const double a = 6371000.0;
    const qo_spheroid_ae sph{a, 0.0};
    Parms p;
    // A nonzero slot 2 must not shift the envelope: the x bounds expected below stay symmetric
    // about 0.
    p.at(2, 1.3);
    HorizonPtr h(vec(43001).horizon_pcs(&sph, p.v));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
    // The half-width is pi * a less 1e-6 m. Doubles near 2e7 are about 4e-9 apart, so a tolerance
    // of 1e-8 allows for rounding yet fails if the inset is dropped.
    EXPECT_NEAR(x(h.get(), 0), -(kPi * a - 1e-6), 1e-8);
    EXPECT_NEAR(x(h.get(), 1), kPi * a - 1e-6, 1e-8);
    // The y bounds carry no inset and are compared exactly.
    EXPECT_EQ(y(h.get(), 0), -kHalfPi * a);
    EXPECT_EQ(y(h.get(), 1), kHalfPi * a);
    // The extent is the projected world box, or, while the projection has no forward
    // routine, the projected horizon (1e-6 m narrower), which needs none.
    auto pcs = system("Plate_Carree", {{"False_Easting", 100.0}});
    InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 3));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->flags & QO_PCSINFO_HAS_EXTENT);
    // The 2e-6 tolerance accepts either source of the extent, as the two differ by 1e-6 m; the
    // false easting moves the edge by 100.
    EXPECT_NEAR(info->maxx, 100.0 + kPi * cs_test::kWgs84Axis, 2e-6);
    EXPECT_NEAR(info->maxy, kHalfPi * cs_test::kWgs84Axis, 1e-6);
}

TEST(WorldOutlineHorizon, OutlineSizes)
{
    const struct {
        int code, npoints;
    } cases[] = {{43075, 1443}, {43042, 1467}, {43008, 1465}, {43021, 1465}};
    // Counts the codes really checked, so that a run in which all were passed over reports a skip
    // rather than a pass.
    int tested = 0;
    for (const auto& c : cases) {
        if (!has_forward(c.code))
            continue;
        ++tested;
        const qo_spheroid_ae sph{1.0, 0.0};
        Parms p;
        HorizonPtr h(vec(c.code).horizon_pcs(&sph, p.v));
        ASSERT_NE(h, nullptr) << c.code;
        EXPECT_EQ(h->npoints, c.npoints) << c.code;
    }
    if (tested == 0)
        GTEST_SKIP() << "none of these projections has a forward routine in this build yet";
}
