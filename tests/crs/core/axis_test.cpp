// Axis and array objects, and the metadata, authority and display-name objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_metadata.h"

TEST(AxisObject, ParsesNameAndAbbreviation)
{
    // The opening parenthesis splits the text. With one, blanks around name and abbreviation are
    // dropped, the closing one may be missing and anything after it is ignored: " Height ( h "
    // gives "Height" and "h". Without one, the whole text is the name and keeps its blanks.
    struct {
        const char* text;
        const char* name;
        const char* abbrev;
    } cases[] = {
        {"Easting (E)", "Easting", "E"},
        {"  Northing  ", "  Northing  ", ""},
        {" Height ( h ", "Height", "h"},
        {"Lat (B) extra", "Lat", "B"},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        qo_axis* axis = qo_axis_new(c.text, "east", nullptr);
        ASSERT_NE(axis, nullptr);
        // Both getters write into this one buffer, so each result has to be checked before the
        // next call overwrites it.
        char buf[QO_AXIS_TEXT_SIZE];
        EXPECT_STREQ(axis->header.name, c.name) << (c.text ? c.text : "(null)");
        EXPECT_STREQ(qo_axis_abbrev(axis, buf), c.abbrev);
        EXPECT_STREQ(qo_axis_direction(axis, buf), "east");
        qo_axis_del(axis);
    }
}

TEST(AxisObject, LongTextsWarnAndAreCut)
{
    // The abbreviation sits behind 120 letters, far past the 79 that are kept. It is still found,
    // so the text must be split before the name is cut.
    const std::string long_name(120, 'a'), long_dir(100, 'd');
    qo_errext e;
    qo_axis* axis = qo_axis_new_errext((long_name + " (x)").c_str(), long_dir.c_str(), nullptr, &e);
    ASSERT_NE(axis, nullptr);
    // Level 2 comes with a finished axis, whereas the level 4 errors of the array test return
    // null.
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.code, 354);
    EXPECT_STREQ(e.name, "qo_axis_new_errext");
    EXPECT_EQ(std::string(axis->header.name), long_name.substr(0, 79));
    EXPECT_STREQ(axis->abbrev, "x");
    EXPECT_EQ(std::string(axis->direction), long_dir.substr(0, 79));
    qo_axis_del(axis);
}

TEST(AxisObject, BorrowsItsUnitAndComparesIt)
{
    qo_unit* metre = qo_linunit_new("Meter", 1.0);
    qo_axis* a = qo_axis_new("Easting (E)", "east", metre);
    // The clone points to the same unit as its source, unlike the clone of an adjusted system,
    // which copies its unit.
    qo_axis* b = qo_axis_clone(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(qo_axis_unit(b), metre);
    EXPECT_STREQ(b->abbrev, "E");
    EXPECT_EQ(qo_axis_eq(a, b), 1);
    // Neither letter case nor the missing blank before the parenthesis matters: the text is parsed
    // into name and abbreviation first, then compared.
    qo_axis* c = qo_axis_new("easting(e)", "EAST", metre);
    EXPECT_EQ(qo_axis_eq(a, c), 1);
    qo_axis_del(b);
    qo_axis_del(a);
    EXPECT_EQ(qo_linunit_p(metre), 1);  // the axes did not delete it

    qo_axis* n1 = qo_axis_new("N", "north", nullptr);
    qo_axis* n2 = qo_axis_new("N", "north", nullptr);
    EXPECT_EQ(qo_axis_eq(n1, n2), 0);  // null units are never equal
    qo_unit* area = qo_areaunit_new("Are", 100.0);
    qo_axis* r1 = qo_axis_new("N", "north", area);
    // Even an axis compared with itself answers 0, so equality cannot take a shortcut on identical
    // pointers.
    EXPECT_EQ(qo_axis_eq(r1, r1), 0);  // an area unit is no unit of an axis
    // The axes go before their units because they hold plain pointers to them. Deleting the units
    // remains the caller's task.
    for (qo_axis* x : {c, n1, n2, r1})
        qo_axis_del(x);
    qo_unit_del(metre);
    qo_areaunit_del(area);
    EXPECT_EQ(qo_axis_unit(nullptr), nullptr);
}

TEST(ArrayObject, CountsValuesAndErrors)
{
    // One value more than the maximum of 16, so the refused count of 17 still has real memory
    // behind it.
    const double values[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    qo_errext e;
    // The values just outside the range 1 to 16, and a negative count.
    for (int count : {0, 17, -1}) {
        EXPECT_EQ(qo_array_new_errext("Coeffs", count, values, &e), nullptr);
        EXPECT_EQ(e.level, 4);
        EXPECT_EQ(e.code, 310);
        EXPECT_EQ(std::string(e.message), "Invalid num_values argument for array: Coeffs: " + std::to_string(count));
    }
    EXPECT_EQ(qo_array_new_errext("Coeffs", 3, nullptr, &e), nullptr);
    EXPECT_EQ(e.code, 326);
    EXPECT_STREQ(e.message, "Coeffs");

    qo_array* full = qo_array_new("Full", 16, values);
    ASSERT_NE(full, nullptr);
    qo_array* three = qo_array_new("Three", 3, values);
    double out[16];
    // The fill makes untouched places visible: zeros in out[3] to out[15] can only come from the
    // copy. It writes all 16 places whatever the count, so a caller's buffer must have room for
    // 16.
    std::fill(out, out + 16, -1.0);
    qo_array_values_copy(three, out);
    EXPECT_EQ(out[2], 3.0);
    for (int i = 3; i < 16; ++i) {
        EXPECT_EQ(out[i], 0.0);
        EXPECT_EQ(qo_array_values_pointer(three)[i], 0.0);
    }
    EXPECT_EQ(qo_array_num_values(three), 3);
    const double other[3] = {7, 8, 9};
    // The count is fixed at construction. Passing 2 for an array of three is refused with 0 and
    // changes nothing, so the first value is still 1.
    EXPECT_EQ(qo_array_values_set(three, 2, other), 0);
    EXPECT_EQ(qo_array_values_pointer(three)[0], 1.0);
    EXPECT_EQ(qo_array_values_set(three, 3, other), 1);
    EXPECT_EQ(qo_array_values_pointer(three)[0], 7.0);

    qo_array* same = qo_array_new("THREE", 3, other);
    EXPECT_EQ(qo_array_eq(three, same), 1);
    // Padded with zeros, both arrays store 7, 8, 9, 0 and so on under the same name. Only the
    // count, 3 against 4, makes them unequal.
    const double four_values[4] = {7, 8, 9, 0};
    qo_array* four = qo_array_new("Three", 4, four_values);
    EXPECT_EQ(qo_array_eq(three, four), 0);
    qo_array* copy = qo_array_clone(three);
    EXPECT_EQ(qo_array_eq(copy, three), 1);
    EXPECT_EQ(qo_array_name_set(copy, nullptr), 1);
    EXPECT_STREQ(copy->header.name, "");
    // Unlike the constructors with an error record, the setter gives no sign of the cut: it
    // answers 1 and keeps 79 of the 90 characters.
    EXPECT_EQ(qo_array_name_set(copy, std::string(90, 'q').c_str()), 1);
    EXPECT_EQ(std::string(copy->header.name).size(), 79u);
    for (qo_array* a : {full, three, same, four, copy})
        qo_object_del(a);
    EXPECT_EQ(qo_array_num_values(nullptr), 0);
}

TEST(MetadataObject, ExtentAccuracyAndEquality)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const qo_gcs_extent europe{-10, 35, 30, 70, 0, 0.017453292519943295};
    // One NaN, in the first field, is enough to mark the extent as undefined.
    const qo_gcs_extent empty{nan, 0, 0, 0, 0, 0};
    qo_errext e;
    EXPECT_EQ(qo_metadata_new_errext("Europe", nullptr, 1298, 1.0, &e), nullptr);
    EXPECT_EQ(e.code, 353);
    EXPECT_EQ(qo_metadata_new_errext("Europe", &europe, 1298, -1.0, &e), nullptr);
    EXPECT_EQ(e.code, 352);
    EXPECT_STREQ(e.message, "Invalid accuracy: Europe: -1.000000");

    // An accuracy of zero is accepted; the refused value above was negative.
    qo_metadata* a = qo_metadata_new("Europe", &europe, 1298, 0.0);
    qo_metadata* b = qo_metadata_clone(a);
    EXPECT_EQ(qo_metadata_eq(a, b), 1);
    qo_metadata* c = qo_metadata_new("europe", &empty, 1298, 0.0);
    qo_metadata* d = qo_metadata_new("EUROPE", &empty, 1298, 0.0);
    EXPECT_EQ(qo_metadata_eq(a, c), 0);
    // NaN never equals itself, so a plain field comparison would call these two different.
    // Equality has to treat two undefined extents as the same.
    EXPECT_EQ(qo_metadata_eq(c, d), 1);
    EXPECT_EQ(qo_metadata_areacode(a), 1298);
    qo_gcs_extent out;
    qo_metadata_gcs_extent(a, &out);
    EXPECT_EQ(out.north, 70);
    // The structure still holds Europe's limits here, so the NaNs show that a null object
    // overwrites the output and does not leave old values behind.
    qo_metadata_gcs_extent(nullptr, &out);
    EXPECT_TRUE(std::isnan(out.west) && std::isnan(out.angular_factor));
    for (qo_metadata* m : {a, b, c, d})
        qo_metadata_del(m);
}

TEST(AuthorityObject, ConstructorChecksAndEquality)
{
    qo_errext e;
    EXPECT_EQ(qo_authority_new_errext("", 1, nullptr, &e), nullptr);
    EXPECT_EQ(e.code, 320);
    EXPECT_EQ(qo_authority_new_errext("EPSG", 0, nullptr, &e), nullptr);
    EXPECT_EQ(e.code, 311);
    EXPECT_STREQ(e.message, "Invalid authority code argument: EPSG: 0");
    // The version is cut to 23 characters, which with the terminator fit the buffer of
    // QO_HEADER_VER_SIZE.
    qo_authority* a = qo_authority_new("EPSG", 4326, std::string(30, '9').c_str());
    char buf[QO_HEADER_VER_SIZE];
    EXPECT_EQ(std::string(qo_authority_version(a, buf)), std::string(23, '9'));
    // Name case and version both differ, yet the two are equal: the version takes no part in the
    // comparison.
    qo_authority* b = qo_authority_new("epsg", 4326, "other");
    EXPECT_EQ(qo_authority_eq(a, b), 1);
    qo_object_uname_set(a, u"European Petroleum Survey Group");
    qo_authority* c = qo_authority_clone(a);
    EXPECT_EQ(qo_object_dispname(c), nullptr);  // a clone has no sub-objects of its own
    EXPECT_EQ(qo_authority_authcode(c), 4326);
    // The display name is reached through the authority, so it has to be fetched and deleted
    // before the authority goes in the loop below.
    qo_dispname_del(qo_object_dispname(a));  // not deleted with the authority
    for (qo_authority* x : {a, b, c})
        qo_authority_del(x);
}

TEST(DispnameObject, TextIsCutAndComparedLoosely)
{
    qo_errext e;
    EXPECT_EQ(qo_dispname_new_errext_u(u"", &e), nullptr);
    EXPECT_EQ(e.code, 346);
    EXPECT_EQ(qo_dispname_new_errext(nullptr, &e), nullptr);
    EXPECT_EQ(e.code, 346);
    const std::u16string long_text(100, u'w');
    qo_dispname* cut = qo_dispname_new_u(long_text.c_str());
    EXPECT_EQ(std::u16string(qo_dispname_uname_get(cut)), long_text.substr(0, 79));
    EXPECT_EQ(qo_dispname_uname_get(nullptr), nullptr);
    // Hyphen, underscore, a run of blanks and letter case all count as the same here, but the
    // parentheses in the third name do not.
    qo_dispname* a = qo_dispname_new("Nord-Est_Zone");
    qo_dispname* b = qo_dispname_new_u(u"nord est  zone");
    qo_dispname* c = qo_dispname_new_u(u"Nord (Est) Zone");
    EXPECT_EQ(qo_dispname_eq(a, b), 1);
    EXPECT_EQ(qo_dispname_eq(a, c), 0);
    // The two bytes C3 89 become the single character U+00C9. The narrow constructor decodes its
    // text, while the _u variant takes UTF-16 directly.
    qo_dispname* d = qo_dispname_new("\xc3\x89st");  // UTF-8 decoded
    EXPECT_EQ(std::u16string(qo_dispname_uname_get(d)), u"\u00c9st");
    for (qo_dispname* x : {cut, a, b, c, d})
        qo_dispname_del(x);
}
