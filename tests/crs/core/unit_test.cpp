// Unit objects of the seven kinds, the known-unit tables with their look-ups and
// validation, and the known-spheroid table with spheroid validation. Spheroid values
// are checked against PROJ's database of EPSG ellipsoids where that is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <sqlite3.h>

#include "crs/core/qo_known.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_unit.h"

namespace {

// Deletion goes through the general object routine, not one kind's own, because a UnitPtr may hold
// any kind, including the area unit that qo_unit_p rejects.
struct UnitDeleter {
    void operator()(qo_unit* u) const { qo_object_del(u); }
};
using UnitPtr = std::unique_ptr<qo_unit, UnitDeleter>;

using KindTest = int (*)(const void*);
// The area test is left out on purpose: it is the one that answers 0 for a generic unit.
const KindTest kKindTests[] = {qo_angunit_p, qo_linunit_p, qo_paramunit_p, qo_scaleunit_p, qo_timeunit_p};

}  // namespace

TEST(UnitObject, GenericUnitPassesFiveKindTestsButNotArea)
{
    UnitPtr generic(qo_unit_new("Unit", 2.0));
    ASSERT_TRUE(generic);
    // The type word has five bits set (0x8000000, 0x400000, 0x200000, 0x200 and 0x100), as many as
    // there are tests in the loop. The validation test below gets 0x100 for Meter and 0x200 for
    // degree.
    EXPECT_EQ(generic->header.type, 0x8600300);
    for (KindTest test : kKindTests)
        EXPECT_EQ(test(generic.get()), 1);
    EXPECT_EQ(qo_areaunit_p(generic.get()), 0);

    UnitPtr area(qo_areaunit_new("Hectare", 10000.0));
    EXPECT_EQ(qo_unit_p(area.get()), 0);
    // The generic accessors treat an area unit as a foreign object and give neutral answers:
    // factor 1.0 instead of 10000, unequal even to itself, and no clone. Only the area accessor
    // reads the real factor.
    EXPECT_EQ(qo_unit_factor(area.get()), 1.0);
    EXPECT_EQ(qo_unit_eq(area.get(), area.get()), 0);
    EXPECT_EQ(qo_unit_clone(area.get()), nullptr);
    EXPECT_EQ(qo_areaunit_factor(area.get()), 10000.0);
}

TEST(UnitObject, KindDecidesEqualityAndCloneKeepsTheTypeWord)
{
    UnitPtr ang(qo_angunit_new("Same", 0.5));
    UnitPtr lin(qo_linunit_new("same", 0.5));
    // The generic comparison looks at name and factor and lets the kinds differ; the angular one
    // also requires both units to be angular. The conversion factor is 0.5 / 0.5 = 1, again
    // without regard to kind.
    EXPECT_EQ(qo_unit_eq(ang.get(), lin.get()), 1);
    EXPECT_EQ(qo_angunit_eq(ang.get(), lin.get()), 0);
    EXPECT_EQ(qo_unit_conversion_factor(ang.get(), lin.get()), 1.0);

    qo_object_code_set(ang.get(), 9999, 0, 0, "EPSG", "");
    qo_object_status_set(ang.get(), QO_STATUS_USER);
    qo_object_uname_set(ang.get(), u"half");
    qo_angunit_set_refcode(ang.get(), 77, nullptr, nullptr, nullptr);
    ASSERT_NE(qo_object_authority(ang.get()), nullptr);
    UnitPtr copy(qo_unit_clone(ang.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->header.type, QO_TYPE_ANGUNIT);
    EXPECT_EQ(qo_object_code(copy.get()), 9999);
    EXPECT_EQ(qo_object_status(copy.get()), QO_STATUS_USER);
    EXPECT_EQ(copy->refcode, 77);
    // Different pointers with equal content mean a deep copy. A shared authority would be freed
    // twice when both UnitPtrs go out of scope.
    EXPECT_NE(copy->header.authority, ang->header.authority);
    EXPECT_EQ(qo_authority_eq(copy->header.authority, ang->header.authority), 1);
    EXPECT_EQ(qo_dispname_eq(qo_object_dispname(copy.get()), qo_object_dispname(ang.get())), 1);

    UnitPtr generic(qo_unit_new("G", 1.0));
    // Cloning a generic unit through the angular routine must not narrow it: the copy keeps the
    // full type word.
    UnitPtr generic_copy(qo_angunit_clone(generic.get()));
    EXPECT_EQ(generic_copy->header.type, QO_TYPE_UNIT);
}

TEST(UnitObject, EqualityIgnoresSpellingAndLastBit)
{
    UnitPtr a(qo_linunit_ext_utf8_new("Foot_US", "US foot", "US feet", "ftUS", 0.30480060960121924));
    // nextafter gives the neighbouring double, so the factors differ by one last bit. The names
    // differ in case, underscore and parentheses, and only the first unit has display texts; none
    // of this breaks equality.
    UnitPtr b(qo_linunit_new("foot (us)", std::nextafter(0.30480060960121924, 1.0)));
    EXPECT_EQ(qo_linunit_eq(a.get(), b.get()), 1);
    // This factor is about 1.2e-12 lower, far more than a last bit, so the units differ although
    // the names match exactly.
    UnitPtr c(qo_linunit_new("Foot_US", 0.3048006096));
    EXPECT_EQ(qo_linunit_eq(a.get(), c.get()), 0);
}

TEST(UnitObject, ConstructorsWarnCutAndRefuse)
{
    // 79 characters is the longest name that fits, and 80 is the first that does not.
    const std::string name79(79, 'n'), name80(80, 'n');
    qo_errext e;
    UnitPtr ok(qo_linunit_ext_utf8_new_errext(name79.c_str(), nullptr, nullptr, nullptr, 1.0, &e));
    ASSERT_TRUE(ok);
    EXPECT_EQ(e.level, 0);

    // The UTF-8 constructor refuses an overlong name instead of cutting it. The error names
    // qo_linunit_new_errext, not the function called here, and its message is the whole rejected
    // name.
    EXPECT_EQ(qo_linunit_ext_utf8_new_errext(name80.c_str(), nullptr, nullptr, nullptr, 1.0, &e), nullptr);
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.code, 354);
    EXPECT_STREQ(e.name, "qo_linunit_new_errext");
    EXPECT_EQ(std::string(e.message), name80);

    // The UTF-16 constructor reports the same code 354 but still returns a unit, with its name cut
    // to 79 characters. A caller cannot take that code alone as a sign of failure.
    UnitPtr cut(qo_linunit_ext_new_errext(name80.c_str(), nullptr, nullptr, nullptr, 1.0, &e));
    ASSERT_TRUE(cut);
    EXPECT_EQ(e.code, 354);
    EXPECT_EQ(std::string(cut->header.name), name79);

    const std::u16string abbr16(16, u'a');
    // An abbreviation holds 15 units, so the last of these 16 is cut. The message then gives the
    // unit's name, whereas the refusal by the UTF-8 form below gives the abbreviation itself.
    UnitPtr short_abbr(qo_angunit_ext_new_errext("Ang", nullptr, nullptr, abbr16.c_str(), 1.0, &e));
    ASSERT_TRUE(short_abbr);
    EXPECT_EQ(e.code, 354);
    EXPECT_STREQ(e.message, "Ang");
    EXPECT_EQ(std::u16string(short_abbr->abbr), abbr16.substr(0, 15));
    EXPECT_EQ(qo_angunit_ext_utf8_new_errext("Ang", nullptr, nullptr, "abcdefghijklmnop", 1.0, &e), nullptr);
    EXPECT_STREQ(e.message, "abcdefghijklmnop");
    // 79 two-byte characters fit: the limit counts UTF-16 units, not bytes.
    std::string wide79;
    for (int i = 0; i < 79; ++i)
        wide79 += "\xc3\xa9";
    UnitPtr wide(qo_timeunit_ext_utf8_new_errext("T", wide79.c_str(), nullptr, nullptr, 1.0, &e));
    ASSERT_TRUE(wide);
    // The text takes 79 * 2 = 158 bytes and a terminator in UTF-8, so the buffer needs the UTF-8
    // size and not the UTF-16 one.
    char utf8[QO_UNIT_UTF8_TEXT_SIZE];
    EXPECT_EQ(std::string(qo_timeunit_display(wide.get(), utf8)), wide79);

    for (double bad : {0.0, -1.0}) {
        EXPECT_EQ(qo_scaleunit_new_errext("Meter", bad, &e), nullptr);
        EXPECT_EQ(e.level, 4);
        EXPECT_EQ(e.code, 304);
        EXPECT_STREQ(e.name, "qo_scaleunit_new_errext");
    }
    // The error record still describes the last pass of the loop, so the message shows -1.0
    // printed with six decimals.
    EXPECT_STREQ(e.message, "Unit factor argument is <= 0: Meter: -1.000000");
}

TEST(UnitObject, AccessorsAndNeutralAnswers)
{
    UnitPtr u(qo_linunit_ext_utf8_new("Meter", "metre", "metres", "m", 1.0));
    qo_uchar ubuf[QO_UNIT_TEXT_SIZE];
    char buf[QO_UNIT_UTF8_TEXT_SIZE];
    EXPECT_EQ(std::u16string(qo_linunit_udisplay(u.get(), ubuf)), u"metre");
    EXPECT_EQ(std::u16string(qo_linunit_uplural(u.get(), ubuf)), u"metres");
    EXPECT_STREQ(qo_linunit_abbr(u.get(), buf), "m");
    // A null text means "keep what is there": the plural is passed as null, and "metres" from the
    // constructor is still read back below.
    qo_linunit_set_refcode(u.get(), 109404, u"metre", nullptr, u"m");
    qo_uchar disp[QO_UNIT_TEXT_SIZE], plural[QO_UNIT_TEXT_SIZE], abbr[QO_UNIT_ABBR_SIZE];
    EXPECT_EQ(qo_linunit_get_refcode(u.get(), disp, plural, abbr), 109404);
    EXPECT_EQ(std::u16string(plural), u"metres");
    EXPECT_EQ(qo_linunit_refcode(u.get()), 109404);
    const std::u16string long_abbr(40, u'x');
    qo_linunit_set_refcode(u.get(), 1, nullptr, nullptr, long_abbr.c_str());  // cut to fit
    EXPECT_EQ(std::u16string(u->abbr), long_abbr.substr(0, 15));

    UnitPtr plain(qo_linunit_new("Foot", 0.3048));
    EXPECT_EQ(plain->refcode, 0);
    EXPECT_STREQ(qo_linunit_display(plain.get(), buf), "");
    EXPECT_EQ(qo_linunit_conversion_factor(plain.get(), u.get()), 0.3048);
    // A missing unit makes the conversion NaN, so the mistake spreads through later arithmetic,
    // while the plain factor of null is a neutral 1.0.
    EXPECT_TRUE(std::isnan(qo_linunit_conversion_factor(plain.get(), nullptr)));
    EXPECT_EQ(qo_linunit_factor(nullptr), 1.0);
    // Junk is put in first so that the empty string afterwards proves that the call cleared the
    // buffer even without a unit.
    std::strcpy(buf, "junk");
    EXPECT_EQ(qo_linunit_display(nullptr, buf), buf);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(qo_linunit_display(u.get(), nullptr), nullptr);
    EXPECT_EQ(qo_linunit_get_refcode(nullptr, disp, plural, abbr), 0);
    qo_linunit_del(nullptr);
}

TEST(KnownUnits, TablesHaveUniqueCodesAndPositiveFactors)
{
    const struct {
        const qo_unit_entry* table;
        int rows;
    } tables[] = {{qo_angunit_tbl, 11},  {qo_linunit_tbl, 67},   {qo_areaunit_tbl, 66},
                  {qo_paramunit_tbl, 1}, {qo_scaleunit_tbl, 2}, {qo_timeunit_tbl, 2}};
    for (const auto& t : tables) {
        std::set<int> codes;
        int n = 0;
        // A row with code 0 ends each table and is not counted, so no real unit can have that
        // code; the look-up of code 0 further down answers NaN.
        for (const qo_unit_entry* r = t.table; r->code; ++r, ++n) {
            EXPECT_TRUE(codes.insert(r->code).second) << r->name;
            EXPECT_GT(r->factor, 0.0) << r->name;
            EXPECT_LE(std::strlen(r->name), 33u) << r->name;
        }
        EXPECT_EQ(n, t.rows);
    }
    // Area units are squares of the linear units but for their own four and Yard_Clarke.
    EXPECT_EQ(qo_areaunit_factor_from_code(109405), 0.3048 * 0.3048);
    EXPECT_EQ(qo_areaunit_factor_from_code(109415), 0.8361123569578626);
#ifdef QUILLET_MORVANE_REVISION
    // The two forms of the table differ by about 1e-16 in this factor. EXPECT_EQ forgives no such
    // difference, so each form needs its own literal.
    EXPECT_EQ(qo_linunit_factor_from_code(9037), 0.9143917962000001);
#else
    EXPECT_EQ(qo_linunit_factor_from_code(9037), 0.9143917962);
#endif
}

TEST(KnownUnits, LookupsByCodeValueAndText)
{
    char buf[64];
    EXPECT_STREQ(qo_angunit_value_to_str(buf, 0.017453292519943295), "Degree");
    EXPECT_STREQ(qo_angunit_value_to_str(buf, 0.015707963267948967), "Gon");
    EXPECT_STREQ(qo_angunit_value_to_str(buf, 0.5), "");
    EXPECT_STREQ(qo_linunit_value_to_str(buf, 0.9144), "Yard");
    EXPECT_STREQ(qo_linunit_value_to_str(buf, 20.1168), "Chain");
    EXPECT_STREQ(qo_scaleunit_value_to_str(buf, 1.0), "Unity");
    EXPECT_EQ(qo_linunit_value_to_str(nullptr, 1.0), nullptr);

    // Leading blanks are skipped, and the name matches Foot_US without regard to case or
    // underscore. Text that is a number is taken as the factor itself, as the next line shows.
    EXPECT_EQ(qo_linunit_str_to_value("   foot us"), 0.30480060960121924);
    EXPECT_EQ(qo_linunit_str_to_value(" 0.25"), 0.25);
    // Zero marks text that is neither a known name nor a number. It cannot be mistaken for a
    // result from the table, where every factor is above zero.
    EXPECT_EQ(qo_linunit_str_to_value("furlong"), 0.0);
    EXPECT_EQ(qo_linunit_str_to_value(""), 0.0);
    EXPECT_EQ(qo_linunit_str_to_value(nullptr), 0.0);

    EXPECT_EQ(qo_linunit_factor_from_code(9002), 0.3048);
    EXPECT_EQ(qo_linunit_factor_from_code(109001), 0.9144);
    EXPECT_TRUE(std::isnan(qo_linunit_factor_from_code(0)));
    EXPECT_EQ(qo_linunit_conversion_factor_from_codes(9002, 9001), 0.3048);
    // One unknown code is enough to make the whole conversion NaN. The pair above gives 0.3048 / 1
    // = 0.3048.
    EXPECT_TRUE(std::isnan(qo_linunit_conversion_factor_from_codes(9002, 1)));
    EXPECT_EQ(qo_timeunit_factor_from_code(1029), 31556925.445);
}

TEST(KnownUnits, ValidationSnapsWithinTolerance)
{
    // The given value is about 5e-18 from the table's and is replaced by it. Under the name Radian
    // the same value stays, because it is compared with that row's factor; with a null name the
    // value alone finds the row.
    EXPECT_EQ(qo_angunit_validate("Degree", 0.0174532925199433), 0.017453292519943295);
    EXPECT_EQ(qo_angunit_validate("Radian", 0.0174532925199433), 0.0174532925199433);
    EXPECT_EQ(qo_angunit_validate(nullptr, 0.0174532925199433), 0.017453292519943295);
    // The gap of 1.2e-12 is too wide here, so the caller's factor comes back unchanged and not as
    // the table's 0.30480060960121924.
    EXPECT_EQ(qo_linunit_validate("Foot_US", 0.3048006096), 0.3048006096);
    EXPECT_EQ(qo_scaleunit_validate("Parts_Per_Million", 1e-6 * (1 + 1e-15)), 1e-6);
    EXPECT_EQ(qo_paramunit_validate("Unity", 1.0 + 2e-15), 1.0);
    // Closeness has to be judged relative to the factor: 1e-8 is a larger gap than the one refused
    // for Foot_US, but on 31556925.445 it is only about 3e-16 of the value.
    EXPECT_EQ(qo_timeunit_validate("Year", 31556925.445 + 1e-8), 31556925.445);

    int type = 0;
    // Here the name decides the kind, which is written to type. "Second" gets the generic type
    // word although its factor is also 1.0, and a null name neither finds a kind nor snaps the
    // value, unlike in qo_angunit_validate.
    EXPECT_EQ(qo_anyunit_validate("Unity", &type, 1.0), 1.0);
    EXPECT_EQ(type, 0x200000);
    EXPECT_EQ(qo_anyunit_validate("Meter", &type, 1.0), 1.0);
    EXPECT_EQ(type, 0x100);
    EXPECT_EQ(qo_anyunit_validate("Second", &type, 1.0), 1.0);
    EXPECT_EQ(type, 0x8600300);
    EXPECT_EQ(qo_anyunit_validate(nullptr, &type, 0.0174532925199433), 0.0174532925199433);
    EXPECT_EQ(type, 0x8600300);
    EXPECT_EQ(qo_anyunit_validate("degree", &type, 0.0174532925199433), 0.017453292519943295);
    EXPECT_EQ(type, 0x200);
}

TEST(KnownSpheroids, ValidationSnapsCloseValuesOfTheSameName)
{
    // Snapping needs a known name and both values close. 1/298.2572236 is about 4e-13 from the
    // table's flattening and snaps, 1/298.26 is about 3e-8 away and does not. An axis off by 0.1
    // also leaves the flattening as given, while one off by 0.001 snaps.
    struct Case {
        const char* name;
        double axis, flattening;
        double want_axis, want_flattening;
    } cases[] = {
        {"WGS_1984", 6378137, 1 / 298.2572236, 6378137, 0.0033528106647474805},
        {"wgs 1984", 6378137, 1 / 298.2572236, 6378137, 0.0033528106647474805},
        {"WGS_1984", 6378137, 1 / 298.26, 6378137, 1 / 298.26},
        {"WGS_1984", 6378137.1, 1 / 298.2572236, 6378137.1, 1 / 298.2572236},
        {"No_Such_Spheroid", 6378137, 1 / 298.2572236, 6378137, 1 / 298.2572236},
        {"International_1924", 6378388.001, 1 / 297.0000001, 6378388, 0.003367003367003367},
    };
    for (const auto& c : cases) {
        // The validation writes through its pointers, so it works on copies and the case row stays
        // as it was.
        double a = c.axis, f = c.flattening;
        qo_spheroid_validate(c.name, &a, &f);
        EXPECT_EQ(a, c.want_axis) << c.name;
        EXPECT_EQ(f, c.want_flattening) << c.name;
    }
}

TEST(KnownSpheroids, TableIsSortedAndEveryNameIsFound)
{
    // An assertion on the size comes first, because an empty table would let the loops below pass
    // without checking anything.
    ASSERT_GT(qo_spheroid_tbl_cnt, 50);
    std::set<int> codes;
    for (int i = 0; i < qo_spheroid_tbl_cnt; ++i) {
        const qo_spheroid_entry& r = qo_spheroid_tbl[i];
        EXPECT_TRUE(codes.insert(r.code).second) << r.name;
        if (i > 0) {
            // Strictly rising order also rules out two rows whose names the case-blind comparison
            // takes as equal.
            EXPECT_LT(qo_strcmp_ci(qo_spheroid_tbl[i - 1].name, r.name), 0) << r.name;
        }
        EXPECT_LT(std::strlen(r.name), 80u);
        // Each row is nudged by a small amount, about 6e-6 on an axis of 6378137, and must come
        // back exactly. A name that the look-up missed would keep the nudged values and fail here.
        double a = r.axis * (1 + 1e-12), f = r.flattening + 1e-12;
        qo_spheroid_validate(r.name, &a, &f);
        EXPECT_EQ(a, r.axis) << r.name;
        EXPECT_EQ(f, r.flattening) << r.name;
    }
    for (const char* name : {"WGS_1984", "ATS_1977", "CGCS2000", "War_Office", "GRS_1980", "Sphere"}) {
        double a = 1, f = 0;
        qo_spheroid_validate(name, &a, &f);  // found, but far off: unchanged
        EXPECT_EQ(a, 1);
        // Unchanged values would also result from an unknown name, so a direct scan confirms that
        // the row exists in exactly this spelling.
        bool found = false;
        for (int i = 0; i < qo_spheroid_tbl_cnt; ++i)
            found |= std::strcmp(qo_spheroid_tbl[i].name, name) == 0;
        EXPECT_TRUE(found) << name;
    }
    // The row with code 107975 belongs to one form of the table only, so its presence is checked
    // per build.
    bool sun = false;
    for (int i = 0; i < qo_spheroid_tbl_cnt; ++i)
        sun |= qo_spheroid_tbl[i].code == 107975;
#ifdef QUILLET_MORVANE_REVISION
    EXPECT_FALSE(sun);
#else
    EXPECT_TRUE(sun);
#endif
}

// The EPSG rows agree with PROJ's database: axis in metres, flattening from the inverse
// flattening or the semi-minor axis.
TEST(KnownSpheroids, EpsgRowsAgreeWithProjDatabase)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2("/usr/share/proj/proj.db", &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed;
        // closing a null handle does nothing.
        sqlite3_close(db);
        GTEST_SKIP() << "proj.db not installed";
    }
    sqlite3_stmt* st = nullptr;
    // One prepared statement serves all rows, with the code bound anew each time. The join turns
    // the axis into metres, while the last column keeps it in the ellipsoid's own unit.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT e.semi_major_axis * u.conv_factor, e.inv_flattening, e.semi_minor_axis, "
                                 "e.semi_major_axis FROM ellipsoid e JOIN unit_of_measure u ON "
                                 "u.auth_name = e.uom_auth_name AND u.code = e.uom_code "
                                 "WHERE e.auth_name = 'EPSG' AND e.code = ?",
                                 -1, &st, nullptr),
              SQLITE_OK);
    int checked = 0;
    for (int i = 0; i < qo_spheroid_tbl_cnt; ++i) {
        const qo_spheroid_entry& r = qo_spheroid_tbl[i];
        // Codes from 100000 up are not looked up, since the query covers EPSG rows alone.
        if (r.code >= 100000)
            continue;
        // The step below stops at a row and leaves the statement active, and SQLite refuses new
        // bindings until it is reset.
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, r.code);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << r.code;
        const double axis = sqlite3_column_double(st, 0);
        double f = 0;
        // The type has to be asked first, because SQLite reads a NULL column as 0.0, which would
        // pass for a sphere.
        if (sqlite3_column_type(st, 1) != SQLITE_NULL) {
            const double invf = sqlite3_column_double(st, 1);
            // An inverse flattening of 0 is taken as a sphere, which also avoids dividing by zero.
            f = invf == 0 ? 0 : 1 / invf;
        } else {
            // Both axes here are in the same unit, so the ratio needs no conversion; the metre
            // value in column 0 would give a wrong result for an ellipsoid defined in feet.
            f = 1 - sqlite3_column_double(st, 2) / sqlite3_column_double(st, 3);
        }
        EXPECT_NEAR(r.axis, axis, 1e-6) << r.name;
        EXPECT_NEAR(r.flattening, f, 1e-15) << r.name;
        ++checked;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // This guards against a run that skipped nearly every row and so proved nothing.
    EXPECT_GT(checked, 50);
}
