// Horizon modules that follow the template: information records and defaults of the
// world projections, the metric envelopes of the cylindrical equal-area members and
// Compact Miller against PROJ's image of (180, 90), the auxiliary-sphere information,
// and Equal Earth, which only quillet carries.
#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"

using namespace hzn_test;

namespace {

// These must describe the same ellipsoid as PROJ's +ellps=WGS84, which produced the reference
// corners below.
constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

const qo_hzn_vector* vec(int code) { return qo_horzlist_from_code(code); }

// Calls the module directly, so angles in p are radians. The result may be null, and the caller
// has to test it before reading points.
HorizonPtr pcs_of(int code, double a, double e2, const Parms& p)
{
    const qo_spheroid_ae sph{a, e2};
    return HorizonPtr(vec(code)->horizon_pcs(&sph, p.v));
}

}  // namespace

TEST(WorldTemplateHorizon, InformationRecords)
{
    // The rows form three groups: 0x55 with 0x16, the cylindrical members with 0x99, 0x16 and
    // flags2 of 1, and the Eckert family with 0x99 and 0x1E. The last two flag values differ only
    // in bit 0x08.
    const struct {
        const char* name;
        int poles, flags, flags2;
    } cases[] = {{"Aitoff", 0x55, 0x16, 0},
                 {"Craster_Parabolic", 0x55, 0x16, 0},
                 {"Aspect_Adaptive_Cylindrical", 0x99, 0x16, 1},
                 {"Behrmann", 0x99, 0x16, 1},
                 {"Compact_Miller", 0x99, 0x16, 1},
                 {"Cylindrical_Equal_Area", 0x99, 0x16, 1},
                 {"Eckert_I", 0x99, 0x1E, 0},
                 {"Eckert_II", 0x99, 0x1E, 0},
                 {"Eckert_III", 0x99, 0x1E, 0},
                 {"Eckert_IV", 0x99, 0x1E, 0},
                 {"Eckert_V", 0x99, 0x1E, 0},
                 {"Eckert_VI", 0x99, 0x1E, 0},
                 {"Eckert_IV_Auxiliary_Sphere", 0x99, 0x1E, 0},
                 {"Eckert_VI_Auxiliary_Sphere", 0x99, 0x1E, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One parameter set serves all rows, including projections that have no slot for some of
        // these values.
        auto pcs = system(c.name, {{"Central_Meridian", 10.0}, {"Standard_Parallel_1", 0.0}, {"Aspect_Ratio", 0.6}, {"Auxiliary_Sphere_Type", 0.0}});
        ASSERT_NE(pcs, nullptr);
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 0));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->pole_codes, c.poles);
        EXPECT_EQ(info->flags, c.flags);
        EXPECT_EQ(info->flags2, c.flags2);
        EXPECT_DOUBLE_EQ(info->central_meridian, 10.0);
    }
}

TEST(WorldTemplateHorizon, DefaultsFillTheirOwnSlotsOnly)
{
    // Slots 0 to 2 are common to all rows; a fourth entry, where there is one, is specific to the
    // projection.
    const struct {
        const char* name;
        std::vector<int> slots;
    } cases[] = {{"Aitoff", {0, 1, 2}},
                 {"Aspect_Adaptive_Cylindrical", {0, 1, 2, 5}},
                 {"Cylindrical_Equal_Area", {0, 1, 2, 3}},
                 {"Eckert_IV_Auxiliary_Sphere", {0, 1, 2, 12}},
                 {"Eckert_I", {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<qo_projection> prj(qo_projection_new(c.name));
        qo_parameter* slots[QO_PARM_COUNT];
        ASSERT_EQ(qo_projection_defaults(prj.get(), slots), static_cast<int>(c.slots.size()));
        for (int i = 0; i < QO_PARM_COUNT; ++i) {
            // Checked in both directions: a listed slot left null fails, and so does an unlisted
            // slot that was filled.
            const bool expected = std::find(c.slots.begin(), c.slots.end(), i) != c.slots.end();
            EXPECT_EQ(slots[i] != nullptr, expected) << i;
            qo_parameter_del(slots[i]);
        }
    }
}

TEST(WorldTemplateHorizon, EqualAreaCylinderEnvelopes)
{
    // Corner (180, 90) from PROJ: proj +proj=cea +lat_ts=<phi1> (+ellps=WGS84 | +R=1).
    const struct {
        // The sphere row can be worked by hand: x = pi * cos 30 = 2.720699 and y = 1 / cos 30 =
        // 1.154701. At 30 degrees on the ellipsoid both codes must give the same corner.
        int code;
        double a, e2, phi1, x, y;
    } cases[] = {{43017, kWgsA, kWgsE2, 30, 17367530.445161, 7342230.136499},
                 {43017, 1.0, 0.0, 30, 2.720699, 1.154701},
                 {43034, kWgsA, kWgsE2, 45, 14192430.316916, 8984818.144855},
                 {43034, kWgsA, kWgsE2, 30, 17367530.445161, 7342230.136499}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Parms p;
        // Slot 2 is set to 2 rad to show that the envelope stays centred on x = 0 whatever it
        // holds.
        p.at(3, c.phi1 * kDegree).at(2, 2.0);
        auto h = pcs_of(c.code, c.a, c.e2, p);
        ASSERT_NE(h, nullptr);
        // The references have six decimals, so the unit sphere can be held to 1e-6; the
        // metre-sized rows get ten times that.
        const double tol = c.a == 1.0 ? 1e-6 : 1e-5;
        // Only x is inset by 1e-6; the y bounds reach the full projected pole.
        EXPECT_NEAR(x(h.get(), 1), c.x - 1e-6, tol);
        EXPECT_NEAR(x(h.get(), 0), -c.x + 1e-6, tol);
        EXPECT_NEAR(y(h.get(), 1), c.y, tol);
        EXPECT_NEAR(y(h.get(), 0), -c.y, tol);
    }
    // A standard parallel at the pole defines no projection.
    Parms pole;
    // With cos phi1 at zero the width would vanish and the height grow without bound, so the
    // module has to return null.
    pole.at(3, kHalfPi);
    EXPECT_EQ(pcs_of(43034, kWgsA, kWgsE2, pole), nullptr);
    auto pcs = system("Cylindrical_Equal_Area", {{"Central_Meridian", 0.0}, {"Standard_Parallel_1", 90.0}});
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(qo_horizon_pcs_generate(pcs.get()), nullptr);
    // The geographic horizon does not depend on the projected one, so it must still be produced
    // for the same system.
    HorizonPtr g(qo_horizon_gcs_generate(pcs.get()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, QO_HORIZON_ENVELOPE);
    EXPECT_NEAR(x(g.get(), 1), 180.0, 1e-4);
}

TEST(WorldTemplateHorizon, CompactMillerEnvelope)
{
    // PROJ: echo 180 90 | proj +proj=comill +R=1 gives (3.1415926536, 1.8850208336).
    Parms p;
    // An axis of 1e6 scales PROJ's unit-sphere figures. Ten decimals become an error of up to 5e-5
    // in y, hence the 1e-3 tolerance there.
    auto h = pcs_of(43080, 1e6, 0.0, p);
    ASSERT_NE(h, nullptr);
    // x comes from pi itself, not from a rounded reference, so 1e-8 is tight enough to detect a
    // missing 1e-6 inset.
    EXPECT_NEAR(x(h.get(), 1), kPi * 1e6 - 1e-6, 1e-8);
    EXPECT_NEAR(y(h.get(), 1), 1.8850208336 * 1e6, 1e-3);
}

TEST(WorldTemplateHorizon, AuxiliarySphereInformationIsTheBaseMethods)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    Parms p;
    p.at(2, 0.2).at(12, 3.0);
    // Each pair is an auxiliary-sphere code and its base code. Both get the same ellipsoid and
    // slots, so the results can be compared exactly, without a tolerance.
    for (const auto& [aux, base] : {std::pair{43112, 43012}, std::pair{43110, 43010}}) {
        qo_pcsinfo a = {}, b = {};
        ASSERT_EQ(vec(aux)->info(&a, nullptr, &sph, p.v, kDegree), 0);
        ASSERT_EQ(vec(base)->info(&b, nullptr, &sph, p.v, kDegree), 0);
        EXPECT_EQ(a.pole_codes, b.pole_codes);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.central_meridian, b.central_meridian);
    }
}

TEST(WorldTemplateHorizon, EckertSevenPointRings)
{
    // Unlike the envelopes above, this ring depends on the projection's forward routine.
    HZN_NEEDS_FORWARD(43015);
    Parms p;
    p.at(2, 1.0);
    auto h = pcs_of(43015, 1.0, 0.0, p);
    ASSERT_NE(h, nullptr);
    // Six distinct vertices plus a closing point, which must equal the first exactly for the ring
    // to be closed.
    ASSERT_EQ(h->npoints, 7);
    EXPECT_EQ(x(h.get(), 6), x(h.get(), 0));
    EXPECT_EQ(y(h.get(), 6), y(h.get(), 0));
    EXPECT_LT(x(h.get(), 0), 0.0);  // west edge first, about meridian 0
}

TEST(WorldTemplateHorizon, EqualEarthOnlyInQuillet)
{
#ifdef QUILLET_MORVANE_REVISION
    // With this macro defined the code must be absent from the list, so the lookup has to return
    // null.
    EXPECT_EQ(qo_horzlist_from_code(43085), nullptr);
#else
    ASSERT_NE(qo_horzlist_from_code(43085), nullptr);
    auto pcs = system("Equal_Earth", {{"Central_Meridian", 0.0}});
    ASSERT_NE(pcs, nullptr);
    InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 0));
    ASSERT_NE(info, nullptr);
    // Equal Earth shares the pole codes and flags of the Eckert rows above.
    EXPECT_EQ(info->pole_codes, 0x99);
    EXPECT_EQ(info->flags, 0x1E);
#endif
}
