// Projected coordinate systems: construction checks, the parameter array handed to the
// projection routines, constants loaded once, equality with and without names, editing
// one value and copies into other units.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_projcs.h"
#include "cs_fixture.h"

using cs_test::cleared;
using cs_test::kDegree;
using cs_test::Ptr;

namespace {

// Metres per foot, the form in which the linear factor is passed.
constexpr double kFoot = 0.3048;
// Radians per grad, which is pi / 200; 100 grads make a right angle.
constexpr double kGrad = 0.015707963267948967;

// lin is metres per linear unit and ang radians per angular unit. The parameter values are given
// in those units, so with kFoot a False_Easting of 1000 means 1000 feet.
Ptr<qo_projcs> make(const char* projection, cs_test::ParmList parms, double lin = 1.0, double ang = kDegree,
                    const char* name = "Test")
{
    return Ptr<qo_projcs>(cs_test::projcs_completed(name, projection, parms, lin, ang));
}

// The fill with -999 exposes slots that the routine leaves unwritten, which zeros would hide.
std::array<double, QO_PARM_COUNT> parm_array(const qo_projcs* pcs)
{
    std::array<double, QO_PARM_COUNT> v;
    v.fill(-999.0);
    qo_projcs_parm_array(pcs, v.data());
    return v;
}

}  // namespace

TEST(Projcs, ConstructorChecksArgumentsAndLeavesThemToTheCaller)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    Ptr<qo_projection> prj(qo_projection_new("Transverse_Mercator"));
    Ptr<qo_unit> metre(qo_linunit_new("Meter", 1.0));
    Ptr<qo_unit> degree(qo_angunit_new("Degree", kDegree));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    slots[2] = qo_parameter_new("Central_Meridian", 0.0);  // the projection's own check passes
    // The object fields are untyped so that a row can put an object of the wrong kind in a
    // position; the casts in the call then pass it on under the expected type.
    struct Case {
        void* gcs;
        void* prj;
        qo_parameter** parms;
        void* unit;
        int code;
    };
    // The rows exchange the coordinate system and the projection, leave out the projection, leave
    // out the parameter array, and give an angular unit where a linear one is required.
    const Case cases[] = {
        {prj.get(), gcs.get(), slots, metre.get(), 331},
        {gcs.get(), nullptr, slots, metre.get(), 328},
        {gcs.get(), prj.get(), nullptr, metre.get(), 330},
        {gcs.get(), prj.get(), slots, degree.get(), 323},
    };
    for (const Case& c : cases) {
        // A cleared record for each row keeps the code of the previous failure from passing for
        // this one.
        qo_errext e = cleared();
        EXPECT_EQ(qo_projcs_new_errext("P", static_cast<qo_geogcs*>(c.gcs), static_cast<qo_projection*>(c.prj),
                                       c.parms, static_cast<qo_unit*>(c.unit), &e),
                  nullptr);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR);
        EXPECT_STREQ(e.name, "qo_projcs_new_errext");
        // The message carries the name of the system that was being built.
        EXPECT_STREQ(e.message, "P");
    }
    // After four failed calls the parts must still be valid objects, as their Ptr owners will free
    // them.
    EXPECT_EQ(qo_geogcs_p(gcs.get()) && qo_projection_p(prj.get()) && qo_linunit_p(metre.get()), 1);
    // No system took over the raw parameter, so the test frees it.
    qo_parameter_del(slots[2]);

    // A long name only warns, and the warning survives the projection's own check.
    const std::string name(85, 'n');
    qo_errext e = cleared();
    Ptr<qo_projcs> pcs(cs_test::projcs(name.c_str(), "Transverse_Mercator", {{"Central_Meridian", 0.0}}, 1.0, kDegree, &e));
    ASSERT_TRUE(pcs);
    EXPECT_EQ(e.code, 354);
    // The 85-letter name is cut to its first 79 characters, and construction still succeeds.
    EXPECT_EQ(std::string(pcs->header.name), name.substr(0, 79));
}

TEST(Projcs, ParameterArrayIsInRadiansAndMetresWithDefaults)
{
    // Worked values: -75 degrees times pi / 180 is -1.30899..., and 1000 feet times 0.3048 is
    // 304.8 metres.
    Ptr<qo_projcs> pcs = make("Transverse_Mercator", {{"Central_Meridian", -75.0}, {"False_Easting", 1000.0}}, kFoot);
    ASSERT_TRUE(pcs);
    const auto v = parm_array(pcs.get());
    EXPECT_EQ(v[2], -1.3089969389957472);
    EXPECT_EQ(v[0], 304.8);
    // The scale was not given and reads as 1, since a zero would collapse the projection; the
    // missing false northing and slot 7 read as 0.
    EXPECT_EQ(v[5], 1.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[7], 0.0);

    Ptr<qo_projcs> scaled = make("Transverse_Mercator", {{"Central_Meridian", 0.0}, {"Scale_Factor", 0.9996}}, kFoot);
    EXPECT_EQ(parm_array(scaled.get())[5], 0.9996);  // a scale keeps its value in any unit

    // Not a projected system: zeros rather than a crash.
    for (double x : parm_array(nullptr))
        EXPECT_EQ(x, 0.0);
    // A null output must be accepted without a write.
    qo_projcs_parm_array(pcs.get(), nullptr);
}

TEST(Projcs, MissingStandardParallelTakesTheOther)
{
    const double p30 = 30 * kDegree;
    const double p40 = 40 * kDegree;
    struct Case {
        const char* projection;
        cs_test::ParmList parms;
        double sp1, sp2, origin;
    };
    // Whichever single parallel is given fills both slots, and two given ones stay as they are.
    // The Lambert row takes both from the origin, while Behrmann keeps 0 in spite of its origin of
    // 40, so that rule is not general.
    const Case cases[] = {
        {"Albers", {{"Central_Meridian", 0.0}, {"Standard_Parallel_1", 30.0}}, p30, p30, 0.0},
        {"Albers", {{"Central_Meridian", 0.0}, {"Standard_Parallel_2", 30.0}}, p30, p30, 0.0},
        {"Albers", {{"Central_Meridian", 0.0}, {"Standard_Parallel_1", 30.0}, {"Standard_Parallel_2", 40.0}}, p30,
         p40, 0.0},
        {"Lambert_Conformal_Conic", {{"Latitude_Of_Origin", 40.0}}, p40, p40, p40},
        {"Behrmann", {{"Central_Meridian", 0.0}, {"Latitude_Of_Origin", 40.0}}, 0.0, 0.0, p40},
    };
    for (const Case& c : cases) {
        Ptr<qo_projcs> pcs = make(c.projection, c.parms);
        ASSERT_TRUE(pcs) << c.projection;
        const auto v = parm_array(pcs.get());
        EXPECT_DOUBLE_EQ(v[3], c.sp1) << c.projection;
        EXPECT_DOUBLE_EQ(v[4], c.sp2) << c.projection;
        EXPECT_DOUBLE_EQ(v[6], c.origin) << c.projection;
    }
}

namespace {

// The routine has no context argument, so the tests steer and observe it through these globals; a
// test must set both before use.
int g_const_calls = 0;
int g_const_result = 0;
// The expectations check what the loader hands over: the WGS 84 axis and squared eccentricity, and
// a completed parameter array in which the absent scale already reads 1.
int counting_constants(qo_constants*, const qo_spheroid_ae* sph, const double* parm)
{
    ++g_const_calls;
    EXPECT_EQ(sph->a, cs_test::kWgs84Axis);
    EXPECT_DOUBLE_EQ(sph->e2, 0.0066943799901413165);
    EXPECT_EQ(parm[5], 1.0);
    return g_const_result;
}

}  // namespace

TEST(Projcs, ConstantsLoadOnceAndAFailureSticksUntilUnloaded)
{
    Ptr<qo_projcs> none = make("Transverse_Mercator", {{"Central_Meridian", 9.0}});
    // A projection without a constants routine has nothing to load: the load succeeds and the
    // status becomes 2, but the constants do not count as loaded.
    none->projection->constfunc = nullptr;
    EXPECT_EQ(qo_projcs_load_constants(none.get()), 1);
    EXPECT_EQ(qo_projcs_constants_status(none.get()), 2);
    EXPECT_EQ(qo_projcs_isconstloaded(none.get()), 0);

    Ptr<qo_projcs> pcs = make("Transverse_Mercator", {{"Central_Meridian", 9.0}});
    pcs->projection->constfunc = counting_constants;
    g_const_calls = 0;
    g_const_result = 0;
    EXPECT_EQ(qo_projcs_load_constants(pcs.get()), 1);
    // The second load must answer from the status, so the count stays at 1.
    EXPECT_EQ(qo_projcs_load_constants(pcs.get()), 1);
    EXPECT_EQ(g_const_calls, 1);
    EXPECT_EQ(qo_projcs_constants_status(pcs.get()), 1);
    EXPECT_EQ(qo_projcs_isconstloaded(pcs.get()), 1);

    // Unloading discards the constants and lets the next load call the routine again.
    qo_projcs_unload_constants(pcs.get());
    EXPECT_EQ(qo_projcs_constants(pcs.get()), nullptr);
    g_const_result = -1;
    EXPECT_EQ(qo_projcs_load_constants(pcs.get()), 0);
    // The failure is remembered: this call answers 0 without running the routine, so the count is
    // 2, one from the first success and one from the failed attempt.
    EXPECT_EQ(qo_projcs_load_constants(pcs.get()), 0);
    EXPECT_EQ(g_const_calls, 2);
    EXPECT_EQ(qo_projcs_constants_status(pcs.get()), -1);
    EXPECT_EQ(qo_projcs_constants(pcs.get()), nullptr);

    // Editing a value resets the status, so the next load runs the routine again.
    g_const_result = 0;
    EXPECT_EQ(qo_projcs_parameter_value_set(pcs.get(), 100010, 10.0), 0);
    EXPECT_EQ(qo_projcs_constants_status(pcs.get()), 0);
    EXPECT_EQ(qo_projcs_load_constants(pcs.get()), 1);
    // Two earlier runs plus the one after the edit make 3.
    EXPECT_EQ(g_const_calls, 3);
}

TEST(Projcs, EqualityWithAndWithoutNames)
{
    struct Case {
        const char* projection;
        cs_test::ParmList a;
        cs_test::ParmList b;
        int eqnn;
    };
    // A parameter that is absent equals one given with its default, 0 for the easting and 1 for
    // the scale. A meridian that differs by 1e-9 degrees is already a difference.
    const Case cases[] = {
        {"Transverse_Mercator", {{"Central_Meridian", 9.0}}, {{"Central_Meridian", 9.0}, {"False_Easting", 0.0}}, 1},
        {"Transverse_Mercator", {{"Central_Meridian", 9.0}}, {{"Central_Meridian", 9.0}, {"Scale_Factor", 1.0}}, 1},
        {"Transverse_Mercator", {{"Central_Meridian", 9.0}}, {{"Central_Meridian", 9.0}, {"False_Easting", 10.0}}, 0},
        {"Transverse_Mercator", {{"Scale_Factor", 0.9996}}, {{"Scale_Factor", 0.9999}}, 0},
        {"Transverse_Mercator", {{"Central_Meridian", 9.0}}, {{"Central_Meridian", 9.0 + 1e-9}}, 0},
        {"Lambert_Conformal_Conic", {{"Standard_Parallel_1", 30.0}, {"Standard_Parallel_2", 60.0}},
         {{"Standard_Parallel_1", 30.0}, {"Standard_Parallel_2", 60.0}, {"Scale_Factor", 1.0}}, 1},
    };
    for (const Case& c : cases) {
        Ptr<qo_projcs> a = make(c.projection, c.a, 1.0, kDegree, "First");
        Ptr<qo_projcs> b = make(c.projection, c.b, 1.0, kDegree, "First");
        // Same content as b under another name: the comparison without names must answer as it did
        // for b, and the one with names must answer 0 in every row.
        Ptr<qo_projcs> renamed = make(c.projection, c.b, 1.0, kDegree, "Second");
        // The pointer difference prints the index of the failing row.
        EXPECT_EQ(qo_projcs_eqnn(a.get(), b.get()), c.eqnn) << &c - cases;
        EXPECT_EQ(qo_projcs_eqnn(b.get(), a.get()), c.eqnn) << &c - cases;
        EXPECT_EQ(qo_projcs_eq(a.get(), b.get()), c.eqnn) << &c - cases;
        EXPECT_EQ(qo_projcs_eqnn(a.get(), renamed.get()), c.eqnn) << &c - cases;
        EXPECT_EQ(qo_projcs_eq(a.get(), renamed.get()), 0) << &c - cases;
    }

    // Gauss_Kruger and Transverse_Mercator are the same projection; units take part.
    Ptr<qo_projcs> tm = make("Transverse_Mercator", {{"Central_Meridian", 9.0}});
    Ptr<qo_projcs> gk = make("Gauss_Kruger", {{"Central_Meridian", 9.0}});
    Ptr<qo_projcs> feet = make("Transverse_Mercator", {{"Central_Meridian", 9.0}}, kFoot);
    EXPECT_EQ(qo_projcs_eqnn(tm.get(), gk.get()), 1);
    EXPECT_EQ(qo_projcs_eqnn(tm.get(), feet.get()), 0);
    // Both systems carry the default name "Test", so the general object comparison, too, finds
    // them equal.
    EXPECT_EQ(qo_object_eq(tm.get(), gk.get()), 1);
}

TEST(Projcs, AlbersWithSwappedParallelsEqualsThroughItsComparator)
{
    cs_test::ParmList parms = {{"Standard_Parallel_1", 20.0}, {"Standard_Parallel_2", 60.0}, {"Central_Meridian", -96.0}};
    Ptr<qo_projcs> a = make("Albers", parms);
    Ptr<qo_projcs> b = make("Albers", parms);
    // The two edits take b from 20/60 through 60/60 to 60/20, the mirror image of a. The later
    // change to 60/25 is no longer a swap and must break the equality.
    ASSERT_EQ(qo_projcs_parameter_value_set(b.get(), 100025, 60.0), 0);
    ASSERT_EQ(qo_projcs_parameter_value_set(b.get(), 100026, 20.0), 0);
    EXPECT_EQ(qo_projcs_eq(a.get(), b.get()), 1);
    ASSERT_EQ(qo_projcs_parameter_value_set(b.get(), 100026, 25.0), 0);
    EXPECT_EQ(qo_projcs_eq(a.get(), b.get()), 0);
}

TEST(Projcs, ParameterValueSetFindsTheSlotAndClearsTheIdentification)
{
    // The meridian is stored under its other name, code 100011. Setting it by code 100010 must
    // still find it, because both codes belong to slot 2, and must leave the stored parameter's
    // own code alone.
    Ptr<qo_projcs> pcs = make("Transverse_Mercator", {{"Longitude_Of_Origin", 3.0}});
    qo_object_code_set(pcs.get(), 32631, 0, 0, "EPSG", "");
    EXPECT_EQ(qo_projcs_parameter_value_set(pcs.get(), 100010, 9.0), 0);
    const qo_parameter* slot2 = qo_projcs_parameters_ptr(pcs.get())[2];
    EXPECT_EQ(qo_parameter_value(slot2), 9.0);
    EXPECT_EQ(qo_parameter_code(slot2), 100011);  // the parameter that holds the slot
    // The edited system no longer matches its published definition, so the code and authority are
    // dropped.
    EXPECT_EQ(qo_projcs_code(pcs.get()), -1);
    EXPECT_EQ(qo_projcs_authority(pcs.get()), nullptr);

    // The successful edit cleared the code, so it is set again; the refused edits below must then
    // leave it in place.
    qo_object_code_set(pcs.get(), 32631, 0, 0, "EPSG", "");
    EXPECT_EQ(qo_projcs_parameter_value_set(pcs.get(), 100006, 1.0), -1);   // vertical parameter
    EXPECT_EQ(qo_projcs_parameter_value_set(pcs.get(), 100001, 1.0), -1);   // empty slot
    EXPECT_EQ(qo_projcs_parameter_value_set(pcs.get(), 999999, 1.0), -1);   // not listed
    EXPECT_EQ(qo_projcs_parameter_value_set(nullptr, 100010, 1.0), -1);
    EXPECT_EQ(qo_projcs_code(pcs.get()), 32631);

    qo_parameter* copy[QO_PARM_COUNT];
    qo_projcs_parameters(pcs.get(), copy);
    // The array receives the system's own pointers, not copies, so the caller must not free them.
    EXPECT_EQ(copy[2], slot2);
    // With a null system the array is filled with nulls, which overwrites the pointer left from
    // the call before.
    qo_projcs_parameters(nullptr, copy);
    for (qo_parameter* p : copy)
        EXPECT_EQ(p, nullptr);
}

TEST(Projcs, CloneIntoOtherUnitsRescalesAngularAndLinearParameters)
{
    Ptr<qo_projcs> pcs = make("Transverse_Mercator", {{"Central_Meridian", 90.0}, {"False_Easting", 500000.0},
                                                      {"Scale_Factor", 0.9996}});
    qo_object_code_set(pcs.get(), 32645, 0, 0, "EPSG", "");
    Ptr<qo_unit> grad(qo_angunit_new("Grad", kGrad));
    Ptr<qo_unit> foot(qo_linunit_new("Foot", kFoot));
    Ptr<qo_unit> degree(qo_angunit_new("Degree", kDegree));
    Ptr<qo_unit> metre(qo_linunit_new("Meter", 1.0));

    // A null unit means that this kind of unit stays as it is. 90 degrees become 100 grads, while
    // the easting in metres and the scale keep their values.
    Ptr<qo_projcs> g(qo_projcs_clone_alterunits(pcs.get(), nullptr, grad.get()));
    ASSERT_TRUE(g);
    qo_parameter** s = qo_projcs_parameters_ptr(g.get());
    EXPECT_NEAR(qo_parameter_value(s[2]), 100.0, 1e-12);
    EXPECT_EQ(qo_parameter_value(s[0]), 500000.0);
    EXPECT_EQ(qo_parameter_value(s[5]), 0.9996);
    EXPECT_EQ(qo_angunit_factor(qo_geogcs_unit(qo_projcs_geogcs(g.get()))), kGrad);
    // A system in other units is a different definition, so the copy loses the code and authority.
    EXPECT_EQ(qo_projcs_code(g.get()), -1);
    EXPECT_EQ(qo_projcs_authority(g.get()), nullptr);
    // The same place: the parameter arrays agree.
    const auto before = parm_array(pcs.get());
    const auto after = parm_array(g.get());
    // Going through grads rounds differently, so the radians are compared with a small tolerance
    // instead of exactly.
    EXPECT_NEAR(after[2], before[2], 1e-15);

    Ptr<qo_projcs> f(qo_projcs_clone_alterunits(pcs.get(), foot.get(), nullptr));
    ASSERT_TRUE(f);
    s = qo_projcs_parameters_ptr(f.get());
    EXPECT_DOUBLE_EQ(qo_parameter_value(s[0]), 500000.0 / kFoot);
    EXPECT_EQ(qo_parameter_value(s[2]), 90.0);
    EXPECT_EQ(qo_linunit_factor(qo_projcs_unit(f.get())), kFoot);
    // The new system holds its own copy of the unit, so foot can still be freed by its owner here.
    EXPECT_NE(qo_projcs_unit(f.get()), foot.get());
    EXPECT_NEAR(parm_array(f.get())[0], before[0], 1e-9);

    // Same units, or none given: a plain clone that keeps the code.
    for (auto [lin, ang] : {std::pair<qo_unit*, qo_unit*>{metre.get(), degree.get()}, {nullptr, nullptr}}) {
        // The two rows pass units equal to the present ones, and none at all; neither changes the
        // definition, so the code survives.
        Ptr<qo_projcs> same(qo_projcs_clone_alterunits(pcs.get(), lin, ang));
        ASSERT_TRUE(same);
        EXPECT_EQ(qo_projcs_code(same.get()), 32645);
        EXPECT_EQ(qo_projcs_eq(same.get(), pcs.get()), 1);
    }
    EXPECT_EQ(qo_projcs_clone_alterunits(nullptr, foot.get(), grad.get()), nullptr);
}

// A copy owns every object it holds, down to the display names and authorities of the parts,
// and starts without the constants the source has loaded: it outlives its source, converts as
// the source did, and loads its own constants.
TEST(Projcs, CopyOutlivesItsSourceAndLoadsItsOwnConstants)
{
    Ptr<qo_projcs> pcs = make("Transverse_Mercator", {{"Central_Meridian", 9.0}, {"False_Easting", 500000.0}});
    qo_geogcs* gcs = qo_projcs_geogcs(pcs.get());
    // The names and authorities created here are handed over to the system and its parts, which is
    // why the test does not free them.
    qo_projcs_dispname_set(pcs.get(), qo_dispname_new("Zone 32"));
    qo_projcs_authority_set(pcs.get(), qo_authority_new("EPSG", 32632, ""));
    qo_geogcs_dispname_set(gcs, qo_dispname_new("Geographic"));
    qo_datum_authority_set(qo_geogcs_datum(gcs), qo_authority_new("EPSG", 6326, ""));
    qo_parameter_dispname_set(qo_projcs_parameters_ptr(pcs.get())[2], qo_dispname_new("Meridian"));
    // Both sets of constants are loaded before cloning, so that the copy has something it must not
    // take along.
    ASSERT_EQ(qo_projcs_load_constants(pcs.get()), 1);
    ASSERT_EQ(qo_geogcs_load_constants(gcs), 1);
    // Longitude and latitude in radians. The conversion overwrites them, so want then holds the
    // projected coordinates.
    double want[2] = {10 * kDegree, 45 * kDegree};
    ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, want), 1);

    Ptr<qo_projcs> copy(qo_projcs_clone(pcs.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(qo_projcs_constants_status(copy.get()), 0);
    EXPECT_EQ(qo_geogcs_constants_status(qo_projcs_geogcs(copy.get())), 0);
    // The source is freed before the copy is read, so a part still shared between them would now
    // be a dangling pointer.
    pcs.reset();
    qo_geogcs* copied = qo_projcs_geogcs(copy.get());
    ASSERT_NE(qo_projcs_dispname(copy.get()), nullptr);
    ASSERT_NE(qo_geogcs_dispname(copied), nullptr);
    ASSERT_NE(qo_datum_authority(qo_geogcs_datum(copied)), nullptr);
    EXPECT_EQ(qo_authority_authcode(qo_datum_authority(qo_geogcs_datum(copied))), 6326);
    ASSERT_NE(qo_parameter_dispname(qo_projcs_parameters_ptr(copy.get())[2]), nullptr);
    double got[2] = {10 * kDegree, 45 * kDegree};
    ASSERT_EQ(qo_geog_to_proj(copy.get(), 1, got), 1);
    // Exact equality is right here: the copy computes with the same values in the same way.
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got[1], want[1]);
    // The conversion loaded the copy's constants by itself, taking the status from 0 to 1.
    EXPECT_EQ(qo_projcs_constants_status(copy.get()), 1);
}

TEST(Projcs, CloneIsDeepAndKeepsHeaderAndMetadata)
{
    Ptr<qo_projcs> pcs = make("Transverse_Mercator", {{"Central_Meridian", 9.0}});
    const qo_gcs_extent area = {6, 0, 12, 84, 0, kDegree};
    qo_projcs_metadata_set(pcs.get(), qo_metadata_new("Zone 32", &area, 2862, 1.0));
    qo_object_code_set(pcs.get(), 32632, 0, 0, "EPSG", "");
    // Goes through the general object clone, which must reach the same deep copy for a projected
    // system.
    Ptr<qo_projcs> copy(static_cast<qo_projcs*>(qo_object_clone(pcs.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(qo_projcs_eq(copy.get(), pcs.get()), 1);
    EXPECT_EQ(qo_projcs_code(copy.get()), 32632);
    EXPECT_NE(qo_projcs_metadata(copy.get()), nullptr);
    // Different addresses show that the copy has its own metadata, parameters and geographic
    // system, so that both can be freed.
    EXPECT_NE(qo_projcs_metadata(copy.get()), qo_projcs_metadata(pcs.get()));
    EXPECT_NE(qo_projcs_parameters_ptr(copy.get())[2], qo_projcs_parameters_ptr(pcs.get())[2]);
    EXPECT_NE(qo_projcs_geogcs(copy.get()), qo_projcs_geogcs(pcs.get()));
    // No false easting was given, and cloning must leave the empty slot empty rather than fill in
    // a default.
    EXPECT_EQ(qo_projcs_parameters_ptr(copy.get())[0], nullptr);
}
