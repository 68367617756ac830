// Vertical datums, vertical, compound and geocentric systems: construction checks and
// ownership, equality by definition (the shift within tolerance, only the sign of the
// direction, datum kinds kept apart), copies into another unit, and the compound and
// geocentric constructors' refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "crs/core/qo_geoxyzcs.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_vdatum.h"
#include "crs/core/qo_vertcs.h"
#include "cs_fixture.h"

using cs_test::cleared;
using cs_test::Ptr;

namespace {

// Codes that select a parameter, both when one is created and when its value is set in a finished
// system.
constexpr int kVerticalShift = 100006;
constexpr int kDirection = 100007;
constexpr double kFoot = 0.3048;

// The cast hands out a vertical datum under the handle type shared with geodetic datums. The kind
// is not lost, since the library reads it from the object at run time.
qo_hvdatum* vdatum(const char* name = "North_American_Vertical_Datum_1988")
{
    return reinterpret_cast<qo_hvdatum*>(qo_vdatum_new(name));
}

qo_hvdatum* geodetic_datum(const char* name = "D_WGS_1984")
{
    return reinterpret_cast<qo_hvdatum*>(cs_test::wgs84_datum(name));
}

// A vertical system holding a Vertical_Shift and a Direction parameter when given.
qo_vertcs* vertcs(const char* name, std::optional<double> shift, std::optional<double> direction,
                  qo_hvdatum* datum = vdatum(), double unit = 1.0)
{
    // A null entry means the parameter is absent. Positions matter: the shift belongs in slot 0
    // and the direction in slot 1, where later tests read them back.
    qo_parameter* slots[QO_PARM_COUNT] = {};
    if (shift)
        slots[0] = qo_parmlist_parameter_from_code_value(kVerticalShift, nullptr, *shift);
    if (direction)
        slots[1] = qo_parmlist_parameter_from_code_value(kDirection, nullptr, *direction);
    // A successful constructor takes over the datum, the parameters and the unit, so nothing is
    // freed here. The default datum argument is evaluated at each call, which gives every system
    // its own object. Any unit size other than 1.0 is named Foot.
    return qo_vertcs_new(name, datum, slots, qo_linunit_new(unit == 1.0 ? "Meter" : "Foot", unit));
}

// Passing {} for an argument leaves that parameter out altogether, which differs from passing 0.0.
Ptr<qo_vertcs> navd88(std::optional<double> shift = 0.0, std::optional<double> direction = 1.0)
{
    return Ptr<qo_vertcs>(vertcs("NAVD_1988", shift, direction));
}

// Taking void* lets the tests pass objects of the wrong kind, which the constructors must detect
// at run time.
qo_coordsys* as_coordsys(void* obj)
{
    return static_cast<qo_coordsys*>(obj);
}

}  // namespace

TEST(VerticalDatum, MissingNameIsReportedButStillMakesADatum)
{
    // Null and the empty string give the same result: error 321 together with a usable datum whose
    // name is empty. A non-null return therefore does not prove that the name was accepted.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        qo_errext e = cleared();
        Ptr<qo_vdatum> vd(qo_vdatum_new_errext(name, &e));
        ASSERT_TRUE(vd);
        char buf[80];
        EXPECT_STREQ(qo_vdatum_name(vd.get(), buf), "");
        EXPECT_EQ(e.code, 321);
        EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR);
        EXPECT_STREQ(e.message, "Null or invalid vertical datum name argument");
    }
    qo_errext e = cleared();
    Ptr<qo_vdatum> named(qo_vdatum_new_errext("NGVD_1929", &e));
    EXPECT_EQ(e.level, 0);
    Ptr<qo_vdatum> copy(qo_vdatum_clone(named.get()));
    EXPECT_EQ(qo_vdatum_eq(named.get(), copy.get()), 1);
    EXPECT_EQ(qo_object_eq(named.get(), copy.get()), 1);
}

TEST(VerticalDatum, HandleKeepsDatumKindsApart)
{
    // Both datums carry the same name, so their kind is what makes the comparison below fail.
    Ptr<qo_hvdatum> datum(geodetic_datum("Same"));
    Ptr<qo_hvdatum> vd(vdatum("Same"));
    EXPECT_EQ(qo_hvdatum_p(datum.get()), 1);
    EXPECT_EQ(qo_hvdatum_p(vd.get()), 1);
    EXPECT_EQ(qo_hvdatum_eq(datum.get(), vd.get()), 0);
    Ptr<qo_hvdatum> datum_copy(qo_hvdatum_clone(datum.get()));
    Ptr<qo_hvdatum> vd_copy(qo_hvdatum_clone(vd.get()));
    EXPECT_EQ(qo_hvdatum_eq(datum.get(), datum_copy.get()), 1);
    EXPECT_EQ(qo_hvdatum_eq(vd.get(), vd_copy.get()), 1);
    // Wrapping the expected name in std::string makes the check compare text, not the addresses of
    // two C strings.
    EXPECT_EQ(qo_type_to_name(qo_object_type(datum_copy.get())), std::string("datum"));

    Ptr<qo_unit> unit(qo_linunit_new("Meter", 1.0));
    // A linear unit is a valid library object of another kind, so these calls exercise the kind
    // check and not the null check.
    EXPECT_EQ(qo_hvdatum_p(unit.get()), 0);
    EXPECT_EQ(qo_hvdatum_clone(reinterpret_cast<qo_hvdatum*>(unit.get())), nullptr);
    qo_hvdatum_del(reinterpret_cast<qo_hvdatum*>(unit.get()));  // not a datum: left alone
    // The unit must still be alive here, because its Ptr releases it at the end of the test; a
    // delete that went through would lead to a second release.
    EXPECT_EQ(qo_linunit_p(unit.get()), 1);
}

TEST(VerticalSystem, ConstructorRefusesBadArgumentsAndLeavesThemToTheCaller)
{
    // The arguments stay in Ptr owners because a refused construction must not take or free them.
    // The checks after the loop confirm that the datum and unit are still intact.
    Ptr<qo_hvdatum> datum(vdatum());
    Ptr<qo_unit> unit(qo_linunit_new("Meter", 1.0));
    // An angular unit has the right static type, qo_unit, but the wrong kind for a height.
    Ptr<qo_unit> angular(qo_angunit_new("Degree", cs_test::kDegree));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    struct Case {
        qo_hvdatum* datum;
        qo_parameter** parms;
        qo_unit* unit;
        int code;
    };
    // Each row has a single bad argument, so the expected code points to one check: 337 for the
    // datum, 330 for the parameter array, 323 for the unit.
    const Case cases[] = {
        {nullptr, slots, unit.get(), 337},
        {reinterpret_cast<qo_hvdatum*>(unit.get()), slots, unit.get(), 337},
        {datum.get(), nullptr, unit.get(), 330},
        {datum.get(), slots, angular.get(), 323},
        {datum.get(), slots, nullptr, 323},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps the code of the previous refusal from satisfying the
        // next check.
        qo_errext e = cleared();
        EXPECT_EQ(qo_vertcs_new_errext("V", c.datum, c.parms, c.unit, &e), nullptr);
        EXPECT_EQ(e.code, c.code);
        EXPECT_STREQ(e.name, "qo_vertcs_new_errext");
        EXPECT_STREQ(e.message, "V");
    }
    EXPECT_EQ(qo_vdatum_p(datum.get()), 1);
    EXPECT_EQ(qo_linunit_p(unit.get()), 1);
}

TEST(VerticalSystem, ModelFollowsTheDatumKind)
{
    // Both parameters are left out, so this also shows that an array of null slots is accepted,
    // unlike a null array.
    Ptr<qo_vertcs> on_vdatum(vertcs("A", {}, {}, vdatum()));
    Ptr<qo_vertcs> on_datum(vertcs("A", {}, {}, geodetic_datum()));
    // The model is 1 on a vertical datum, 2 on a geodetic datum and -1 for a null system.
    EXPECT_EQ(qo_vertcs_model(on_vdatum.get()), 1);
    EXPECT_EQ(qo_vertcs_model(on_datum.get()), 2);
    EXPECT_EQ(qo_vertcs_model(nullptr), -1);
    // Same name, same datum name, different datum kinds.
    Ptr<qo_vertcs> a(vertcs("A", {}, {}, vdatum("Same")));
    Ptr<qo_vertcs> b(vertcs("A", {}, {}, geodetic_datum("Same")));
    EXPECT_EQ(qo_vertcs_eq(a.get(), b.get()), 0);
}

TEST(VerticalSystem, EqualityComparesShiftWithinToleranceAndOnlyTheDirectionsSign)
{
    using Opt = std::optional<double>;
    struct Case {
        // An empty optional leaves the parameter out of that system.
        Opt shift_a, dir_a, shift_b, dir_b;
        int equal;
    };
    // The shift tolerance lies between the rows: a difference of 1e-20 is equal, while 1e-14 and
    // 1e-9 are not. Directions -1 and -5 match because both are negative.
    const Case cases[] = {
        {0.0, -1.0, 0.0, {}, 0},   // depths against an absent direction (up)
        {0.0, 1.0, 0.0, {}, 1},
        {0.0, 0.0, 0.0, 1.0, 1},   // 0 counts as up
        {0.0, -1.0, 0.0, -5.0, 1},
        {0.0, 1.0, 1e-20, 1.0, 1},
        {{}, 1.0, 1e-20, 1.0, 1},  // an absent shift reads 0
        {0.0, 1.0, 1e-14, 1.0, 0},
        {10.0, 1.0, 10.000000001, 1.0, 0},
    };
    for (const Case& c : cases) {
        Ptr<qo_vertcs> a(vertcs("NAVD_1988", c.shift_a, c.dir_a));
        // The name differs from the first in letter case alone, so the rows that expect equality
        // also show that case is ignored.
        Ptr<qo_vertcs> b(vertcs("navd_1988", c.shift_b, c.dir_b));
        // In the failure message, -99 stands for an omitted parameter; the table uses no such
        // value.
        EXPECT_EQ(qo_vertcs_eq(a.get(), b.get()), c.equal)
            << c.shift_a.value_or(-99) << "/" << c.dir_a.value_or(-99) << " vs "
            << c.shift_b.value_or(-99) << "/" << c.dir_b.value_or(-99);
        // Equality must be symmetric, including when one side lacks a parameter.
        EXPECT_EQ(qo_vertcs_eq(b.get(), a.get()), c.equal);
    }
    Ptr<qo_vertcs> metres(navd88());
    Ptr<qo_vertcs> renamed(vertcs("Other", 0.0, 1.0));
    // Name, datum and parameter values match the metre system, so the unit is what makes the two
    // differ.
    Ptr<qo_vertcs> feet(vertcs("NAVD_1988", 0.0, 1.0, vdatum(), kFoot));
    EXPECT_EQ(qo_vertcs_eq(metres.get(), renamed.get()), 0);
    EXPECT_EQ(qo_vertcs_eq(metres.get(), feet.get()), 0);
    EXPECT_EQ(qo_vertcs_eq(metres.get(), nullptr), 0);
}

TEST(VerticalSystem, CopyIntoFeetRescalesTheShiftAndDropsTheCode)
{
    // A shift of 3.048 metres becomes 3.048 / 0.3048 = 10 feet. The direction is a sign, not a
    // length, so it must come through unscaled.
    Ptr<qo_vertcs> vcs(navd88(3.048, -1.0));
    // The code is set first so that its loss can be seen: the copy in feet reports -1.
    qo_object_code_set(vcs.get(), 5703, 0, 1, "EPSG", "");
    Ptr<qo_unit> foot(qo_linunit_new("Foot", kFoot));
    Ptr<qo_vertcs> in_feet(qo_vertcs_clone_alterunits(vcs.get(), foot.get()));
    ASSERT_TRUE(in_feet);
    qo_parameter** parms = qo_vertcs_parameters_ptr(in_feet.get());
    EXPECT_NEAR(qo_parameter_value(parms[0]), 3.048 / kFoot, 1e-12);
    EXPECT_EQ(qo_parameter_value(parms[1]), -1.0);
    EXPECT_EQ(qo_vertcs_code(in_feet.get()), -1);
    EXPECT_DOUBLE_EQ(qo_linunit_factor(qo_vertcs_unit(in_feet.get())), kFoot);
    // The copy holds its own unit object, so the caller still owns foot and both can be released.
    EXPECT_NE(qo_vertcs_unit(in_feet.get()), foot.get());

    // Same unit size, or no unit: a plain copy that keeps the code.
    Ptr<qo_unit> metre(qo_linunit_new("Metre", 1.0));
    // The unit is named Metre while the system uses Meter, so the factor of 1.0 decides that no
    // conversion is needed. The casts give both list entries one type.
    for (const qo_unit* unit : {static_cast<const qo_unit*>(metre.get()), static_cast<const qo_unit*>(nullptr)}) {
        Ptr<qo_vertcs> same(qo_vertcs_clone_alterunits(vcs.get(), unit));
        ASSERT_TRUE(same);
        EXPECT_EQ(qo_vertcs_code(same.get()), 5703);
        EXPECT_EQ(qo_vertcs_eq(same.get(), vcs.get()), 1);
    }
    EXPECT_EQ(qo_vertcs_clone_alterunits(nullptr, foot.get()), nullptr);
}

TEST(VerticalSystem, ParameterEditTakesOnlyVerticalParameters)
{
    Ptr<qo_vertcs> vcs(navd88(0.0, {}));
    qo_object_code_set(vcs.get(), 5703, 0, 1, "EPSG", "");
    EXPECT_EQ(qo_vertcs_parameter_value_set(vcs.get(), 100003, 1.0), -1);  // Scale_Factor
    // The code is valid for a vertical system, but slot 1 was left empty. Setting a value changes
    // an existing parameter and does not create one.
    EXPECT_EQ(qo_vertcs_parameter_value_set(vcs.get(), kDirection, -1.0), -1);  // empty slot
    // Refused edits must leave the code alone; the successful edit further down resets it to -1.
    EXPECT_EQ(qo_vertcs_code(vcs.get()), 5703);
    EXPECT_EQ(qo_vertcs_parameter_value_set(vcs.get(), kVerticalShift, 2.5), 0);
    EXPECT_EQ(qo_parameter_value(qo_vertcs_parameters_ptr(vcs.get())[0]), 2.5);
    EXPECT_EQ(qo_vertcs_code(vcs.get()), -1);
}

TEST(VerticalSystem, CloneIsDeepAndKeepsHeaderAndMetadata)
{
    Ptr<qo_vertcs> vcs(navd88(1.5, -1.0));
    qo_object_code_set(vcs.get(), 5703, 0, 1, "EPSG", "");
    const qo_gcs_extent us = {-125.0, 24.0, -66.0, 50.0, 0.0, cs_test::kDegree};
    // The test keeps no pointer to the new metadata, so the system has to own it from this call
    // on.
    qo_vertcs_metadata_set(vcs.get(), qo_metadata_new("US", &us, 1323, 0.5));
    // Goes through the generic object clone, which has to find the vertical system's own copy
    // routine from the object's kind.
    Ptr<qo_vertcs> copy(static_cast<qo_vertcs*>(qo_object_clone(vcs.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(qo_vertcs_eq(copy.get(), vcs.get()), 1);
    EXPECT_EQ(qo_vertcs_code(copy.get()), 5703);
    // Checked for null first, because the address comparison that follows would also pass if the
    // copy had no metadata.
    ASSERT_TRUE(qo_vertcs_metadata(copy.get()));
    EXPECT_NE(qo_vertcs_metadata(copy.get()), qo_vertcs_metadata(vcs.get()));
    EXPECT_NE(qo_vertcs_hvdatum(copy.get()), qo_vertcs_hvdatum(vcs.get()));
    qo_parameter* mine[QO_PARM_COUNT];
    qo_parameter* theirs[QO_PARM_COUNT];
    // Fills an array supplied by the caller, which must have room for QO_PARM_COUNT pointers. The
    // parameters still belong to the system and are not freed here.
    qo_vertcs_parameters(copy.get(), mine);
    qo_vertcs_parameters(vcs.get(), theirs);
    EXPECT_NE(mine[0], theirs[0]);
    // The array still holds pointers from the earlier call, so a null in slot 0 shows that a null
    // system clears it.
    qo_vertcs_parameters(nullptr, mine);
    EXPECT_EQ(mine[0], nullptr);
}

TEST(CompoundSystem, ComparesItsPartsNotItsName)
{
    // A null horizontal part is allowed here. The release call gives up the vertical system's
    // owner, as the compound system takes it over.
    auto vertical_only = [](const char* name) {
        return Ptr<qo_hvcoordsys>(qo_hvcoordsys_new_extended(name, nullptr, navd88().release()));
    };
    Ptr<qo_hvcoordsys> a(vertical_only("First"));
    Ptr<qo_hvcoordsys> b(vertical_only("Second"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(qo_hvcoordsys_eq(a.get(), b.get()), 1);

    Ptr<qo_hvcoordsys> both(qo_hvcoordsys_new(as_coordsys(cs_test::wgs84()), navd88().release()));
    ASSERT_TRUE(both);
    // One system has no horizontal part, so both argument orders are tried to cover a null on
    // either side.
    EXPECT_EQ(qo_hvcoordsys_eq(a.get(), both.get()), 0);
    EXPECT_EQ(qo_hvcoordsys_eq(both.get(), a.get()), 0);

    Ptr<qo_hvcoordsys> copy(qo_hvcoordsys_clone(both.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(qo_hvcoordsys_eq(copy.get(), both.get()), 1);
    EXPECT_NE(qo_hvcoordsys_coordsys(copy.get()), qo_hvcoordsys_coordsys(both.get()));
    EXPECT_NE(qo_hvcoordsys_vertcs(copy.get()), qo_hvcoordsys_vertcs(both.get()));
    char buf[80];
    // Equality ignores the name, so it cannot show whether a clone keeps it; the name is read back
    // separately.
    Ptr<qo_hvcoordsys> named_copy(qo_hvcoordsys_clone(a.get()));
    EXPECT_STREQ(qo_hvcoordsys_name(named_copy.get(), buf), "First");
}

TEST(CompoundSystem, RefusesMissingOrWrongParts)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    // The geocentric system gets its own geographic system and unit, independent of gcs above.
    Ptr<qo_geoxyzcs> geocentric(qo_geoxyzcs_new("WGS_1984_Geocentric", cs_test::wgs84(), qo_linunit_new("Meter", 1.0)));
    ASSERT_TRUE(geocentric);
    Ptr<qo_vertcs> vcs(navd88());
    struct Case {
        void* horizontal;
        void* vertical;
    };
    // In order: no part at all, a geocentric system as the horizontal part, and a geographic
    // system as the vertical part. The three share code 339.
    const Case cases[] = {
        {nullptr, nullptr},
        {geocentric.get(), vcs.get()},
        {gcs.get(), gcs.get()},
    };
    for (const Case& c : cases) {
        qo_errext e = cleared();
        // The parts come from get(), so the Ptr objects remain their owners after the refusal.
        EXPECT_EQ(qo_hvcoordsys_new_errext(as_coordsys(c.horizontal), static_cast<qo_vertcs*>(c.vertical), &e),
                  nullptr);
        EXPECT_EQ(e.code, 339);
        // The reported name is that of the extended constructor, although the call was made
        // through the shorter one.
        EXPECT_STREQ(e.name, "qo_hvcoordsys_new_extended_errext");
        EXPECT_EQ(qo_hvcoordsys_new(as_coordsys(c.horizontal), static_cast<qo_vertcs*>(c.vertical)), nullptr);
    }
    EXPECT_EQ(qo_geoxyzcs_p(geocentric.get()), 1);
    EXPECT_EQ(qo_vertcs_p(vcs.get()), 1);
}

TEST(GeocentricSystem, ChecksArgumentsAndComparesNames)
{
    Ptr<qo_unit> metre(qo_linunit_new("Meter", 1.0));
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    qo_errext e = cleared();
    EXPECT_EQ(qo_geoxyzcs_new_errext("X", nullptr, metre.get(), &e), nullptr);
    EXPECT_EQ(e.code, 331);
    // The record is not cleared after the first refusal, so this call must overwrite code 331 with
    // 323.
    EXPECT_EQ(qo_geoxyzcs_new_errext("X", gcs.get(), reinterpret_cast<qo_unit*>(gcs.get()), &e), nullptr);
    EXPECT_EQ(e.code, 323);
    EXPECT_STREQ(e.name, "qo_geoxyzcs_new_errext");

    // Builds a new geographic system and unit on every call, since each geocentric system takes
    // over the ones it is given.
    auto make = [](const char* name) {
        return Ptr<qo_geoxyzcs>(qo_geoxyzcs_new(name, cs_test::wgs84(), qo_linunit_new("Meter", 1.0)));
    };
    Ptr<qo_geoxyzcs> a(make("WGS_1984_Geocentric"));
    Ptr<qo_geoxyzcs> b(make("WGS_1984_XYZ"));
    Ptr<qo_geoxyzcs> c(make("wgs_1984_geocentric"));
    // The two systems are built alike apart from the name, so here the name counts, unlike in a
    // compound system. Letter case does not, as the next check shows.
    EXPECT_EQ(qo_geoxyzcs_eq(a.get(), b.get()), 0);
    EXPECT_EQ(qo_geoxyzcs_eq(a.get(), c.get()), 1);
    Ptr<qo_geoxyzcs> copy(qo_geoxyzcs_clone(a.get()));
    EXPECT_EQ(qo_object_eq(copy.get(), a.get()), 1);
    EXPECT_NE(qo_geoxyzcs_geogcs(copy.get()), qo_geoxyzcs_geogcs(a.get()));
}

// A copy into another unit is named by qo_vertcs_name: the name as first given in quillet,
// the stored name in morvane, which has no canonical-or-custom accessor.
TEST(VerticalSystem, CopyInAnotherUnitTakesTheNameAsReported)
{
    Ptr<qo_vertcs> vcs(navd88());
    // Sets a second name beside the stored NAVD_1988, so the checks below can tell which of the
    // two the copy received.
    qo_header_set_orig_name(vcs.get(), "NAVD88 height");
    Ptr<qo_unit> foot(qo_linunit_new("Foot", kFoot));
    Ptr<qo_vertcs> in_feet(qo_vertcs_clone_alterunits(vcs.get(), foot.get()));
    ASSERT_TRUE(in_feet);
    char buf[QO_HEADER_NAME_SIZE];
#ifndef QUILLET_MORVANE_REVISION
    // The source keeps its stored name, while the copy was created under the reported one and so
    // has NAVD88 height in that place.
    EXPECT_STREQ(qo_vertcs_name_canon_or_custom(vcs.get(), buf), "NAVD_1988");
    EXPECT_STREQ(qo_vertcs_name_canon_or_custom(in_feet.get(), buf), "NAVD88 height");
#else
    EXPECT_STREQ(qo_vertcs_name(in_feet.get(), buf), "NAVD_1988");
#endif
}
