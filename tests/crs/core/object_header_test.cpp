// Object header, type and status names, generic object operations, the per-type
// operations table, the constants record and the formatter dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_constants.h"
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_unit.h"

namespace {

// Deletes any object through the operations table at the end of a test.
struct ObjectDeleter {
    // unique_ptr calls this for non-null pointers only. The type is found from the object itself,
    // so one deleter serves every Owned<T> whose type has a row in the operations table; without a
    // row nothing is freed.
    void operator()(void* p) const { qo_object_del(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, ObjectDeleter>;

}  // namespace

TEST(ObjectHeader, InitialisesCutsAndDeletes)
{
    Owned<qo_unit> u(qo_linunit_new("Meter", 1.0));
    ASSERT_TRUE(u);
    EXPECT_EQ(qo_header_get_code(u.get()), -1);
    EXPECT_EQ(qo_header_get_orig_code(u.get()), 0);
    EXPECT_STREQ(qo_header_get_orig_name(u.get()), "");
    EXPECT_STREQ(qo_header_get_auth_name(u.get()), "");
    // A new object has original code 0 and code -1, and this getter answers the code. It does so
    // again when the original code is -1 and the code 9001; an original code such as 1234 is
    // answered itself.
    EXPECT_EQ(qo_object_get_orig_code(u.get()), -1);
    qo_header_set_orig_code(u.get(), -1);
    qo_header_set_code(u.get(), 9001);
    EXPECT_EQ(qo_object_get_orig_code(u.get()), 9001);
    qo_header_set_orig_code(u.get(), 1234);
    EXPECT_EQ(qo_object_get_orig_code(u.get()), 1234);

    // Text setters cut to fit their fields, as initialisation does.
    const std::string long_text(200, 'v');
    // The 200 characters are cut to 23 here and to 79 for the names, which leaves room for the
    // terminating zero. A cut is not a failure: the return value is still 1.
    EXPECT_EQ(qo_header_set_auth_ver(u.get(), long_text.c_str()), 1);
    EXPECT_EQ(std::string(qo_header_get_auth_ver(u.get())), long_text.substr(0, 23));
    EXPECT_EQ(qo_header_set_name(u.get(), long_text.c_str()), 1);
    EXPECT_EQ(std::string(qo_header_get_name(u.get())), long_text.substr(0, 79));
    qo_header_set_auth_name(u.get(), long_text.c_str());
    qo_header_set_orig_name(u.get(), long_text.c_str());
    EXPECT_EQ(std::string(qo_header_get_auth_name(u.get())).size(), 79u);
    EXPECT_EQ(std::string(qo_header_get_orig_name(u.get())).size(), 79u);
    EXPECT_EQ(u->header.magic, QO_MAGIC);  // the field after them is intact
    EXPECT_EQ(qo_header_set_name(nullptr, "x"), 0);
    EXPECT_STREQ(qo_header_get_name(nullptr), "");

    // A bare header on the stack: qo_header_del resets it but must not free its storage, so its
    // fields may still be read. Afterwards the type is 0 and qo_object_p no longer accepts it.
    qo_header h;
    qo_header_init(&h, QO_TYPE_ARRAY, long_text.c_str());
    EXPECT_EQ(std::string(h.name).size(), 79u);
    qo_header_del(&h);
    EXPECT_EQ(qo_object_p(&h), 0);
    EXPECT_EQ(qo_header_get_type(&h), 0);
}

TEST(ObjectHeader, ClearForgetsIdentificationOnly)
{
    Owned<qo_unit> u(qo_angunit_new("Degree", 0.017453292519943295));
    qo_object_code_set(u.get(), 9102, 9122, 3, "EPSG", "10.0");
    qo_object_status_set(u.get(), QO_STATUS_CODE);
    qo_object_hidden_set(u.get(), 1);
    qo_header_set_orig_name(u.get(), "Degree_orig");
    ASSERT_NE(qo_object_authority(u.get()), nullptr);
    qo_object_uname_set(u.get(), u"degree");
    qo_header_clear(u.get());
    EXPECT_EQ(qo_object_code(u.get()), -1);
    EXPECT_EQ(qo_header_get_orig_code(u.get()), 0);
    EXPECT_STREQ(qo_header_get_auth_name(u.get()), "");
    EXPECT_STREQ(qo_header_get_auth_ver(u.get()), "");
    EXPECT_EQ(qo_object_dispname(u.get()), nullptr);
    // The field is read directly because qo_object_authority would give null for code -1 whether
    // or not the record made above had been dropped.
    EXPECT_EQ(u->header.authority, nullptr);
    EXPECT_EQ(qo_object_status(u.get()), QO_STATUS_CODE);
    EXPECT_EQ(qo_object_dbid(u.get()), 3);
    EXPECT_EQ(qo_object_is_hidden(u.get()), 1);
    EXPECT_STREQ(qo_header_get_orig_name(u.get()), "Degree_orig");
}

TEST(ObjectHeader, AuthorityIsMadeOnceFromCodeAndName)
{
    Owned<qo_unit> u(qo_linunit_new("Meter", 1.0));
    // Both a code and an authority name are needed. A null answer is not remembered: once the name
    // is set, the same object yields a record.
    EXPECT_EQ(qo_object_authority(u.get()), nullptr);  // code -1
    qo_object_code_set(u.get(), 4326, 0, 0, "", "");
    EXPECT_EQ(qo_object_authority(u.get()), nullptr);  // no authority name
    qo_object_code_set(u.get(), 4326, 0, 0, "EPSG", "9.8");
    qo_authority* a = qo_object_authority(u.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(qo_authority_authcode(a), 4326);
    char buf[QO_HEADER_NAME_SIZE];
    EXPECT_STREQ(qo_authority_name(a, buf), "EPSG");
    EXPECT_STREQ(qo_authority_version(a, buf), "9.8");
    // The second call returns the same pointer, and so does the unit's own accessor. The object
    // keeps the record, and the test does not delete it.
    EXPECT_EQ(qo_object_authority(u.get()), a);
    EXPECT_EQ(qo_linunit_authority(u.get()), a);
}

TEST(ObjectHeader, NamesAndDisplayNames)
{
    Owned<qo_unit> u(qo_linunit_new("Foot_US", 0.30480060960121924));
    char buf[QO_HEADER_NAME_SIZE];
    EXPECT_STREQ(qo_object_name(u.get(), buf), "Foot_US");
    qo_header_set_orig_name(u.get(), "US survey foot");
#ifdef QUILLET_MORVANE_REVISION
    EXPECT_STREQ(qo_object_name(u.get(), buf), "Foot_US");
#else
    EXPECT_STREQ(qo_object_name(u.get(), buf), "US survey foot");
#endif
    EXPECT_STREQ(qo_object_name_canon_or_custom(u.get(), buf), "Foot_US");
    EXPECT_STREQ(qo_object_name(nullptr, buf), "");
    EXPECT_EQ(qo_object_name(u.get(), nullptr), nullptr);

    qo_uchar ubuf[QO_NAMES_BUF_SIZE];
    // With no display name set, the header name is used, not the original name set above.
    EXPECT_EQ(std::u16string(qo_object_uname(u.get(), ubuf)), u"Foot_US");
    qo_object_uname_set(u.get(), u"US foot");
    EXPECT_EQ(std::u16string(qo_object_uname(u.get(), ubuf)), u"US foot");
    // Mode 2 puts the header name in parentheses after the display name, and mode 3 swaps the two.
    EXPECT_EQ(std::u16string(qo_object_uname_ext(u.get(), 2, ubuf)), u"US foot (Foot_US)");
    EXPECT_EQ(std::u16string(qo_object_uname_ext(u.get(), 3, ubuf)), u"Foot_US (US foot)");
    // An empty display name removes the stored one, and the header name comes back.
    qo_object_uname_set(u.get(), u"");
    EXPECT_EQ(qo_object_dispname(u.get()), nullptr);
    EXPECT_EQ(std::u16string(qo_object_uname_ext(u.get(), 0, ubuf)), u"Foot_US");
}

TEST(TypeNames, ConvertBothWays)
{
    EXPECT_STREQ(qo_type_to_name(0x3), "coordsys");
    // A value must match a row exactly: 0x5 combines bits that no row combines, while 0x3 is the
    // row of coordsys.
    EXPECT_STREQ(qo_type_to_name(0x5), "");
    EXPECT_STREQ(qo_type_to_name(0), "");
    EXPECT_STREQ(qo_type_to_name(-1), "");
    EXPECT_STREQ(qo_type_to_name(0x8600300), "unit");
    EXPECT_STREQ(qo_type_to_abbr(0x400000), "daz");
    EXPECT_EQ(qo_name_to_type("GeogCS"), 0x1);
    EXPECT_EQ(qo_name_to_type("gcs"), 0);
    EXPECT_EQ(qo_abbr_to_type("gcs"), 0x1);
    EXPECT_EQ(qo_abbr_to_type("PARAM-UNIT"), 0);
    EXPECT_EQ(qo_abbr_to_type("hvdatum"), 0x60);
    EXPECT_EQ(qo_name_to_type(nullptr), 0);
    EXPECT_EQ(qo_name_to_type(""), 0);
    // Names must be unique for the way back from name to value to reach each row. The table ends
    // at the row whose value is 0, and a new row means raising the count of 33.
    std::set<std::string> names;
    int rows = 0;
    for (const qo_name_type* r = qo_name_types; r->value; ++r, ++rows) {
        EXPECT_TRUE(names.insert(r->name).second) << r->name;
        EXPECT_EQ(qo_name_to_type(r->name), r->value);
        EXPECT_EQ(qo_abbr_to_type(r->abbr), r->value);
    }
    EXPECT_EQ(rows, 33);
}

TEST(StatusNames, ConvertBothWays)
{
    // Status words belong to whole values, not to bits: 0x84 is code although 128 alone is none,
    // and 3 has no word. A value without a word gives an empty string, not null.
    struct {
        int status;
        const char* word;
        const char* macro;
    } to_text[] = {
        {0, "", ""},       {1, "new", "QO_STATUS_NEW"}, {128, "none", "QO_STATUS_NONE"},
        {0x84, "code", "QO_STATUS_CODE"}, {256, "", ""}, {3, "", ""},
    };
    for (const auto& c : to_text) {
        EXPECT_STREQ(qo_status_to_string(c.status), c.word) << c.status;
        EXPECT_STREQ(qo_status_to_macro(c.status), c.macro) << c.status;
    }
    // Macro names, words and numbers are accepted. 300 does not fit in eight bits and comes out as
    // 300 - 256 = 44; unknown, empty and null text give 0.
    struct {
        const char* text;
        int status;
    } to_status[] = {
        {"300", 44},  {"QO_STATUS_DEAD", 64}, {"dead", 64}, {"Do-Not-Use", 128},
        {"qo_status_codechange", 16}, {"bogus", 0}, {"", 0}, {nullptr, 0},
    };
    for (const auto& c : to_status)
        EXPECT_EQ(qo_string_to_status(c.text), c.status) << (c.text ? c.text : "(null)");
}

TEST(ObjectTable, RowsAreUniqueAndReachTheirTypes)
{
    std::set<int> types;
    for (const qo_objvec* const* row = qo_objvec_tbl; *row; ++row) {
        // A second row of the same type could not be reached, since qo_object_vector must return
        // this very row for its type.
        EXPECT_TRUE(types.insert((*row)->type).second) << (*row)->type;
        EXPECT_STRNE(qo_type_to_name((*row)->type), "") << (*row)->type;
        EXPECT_TRUE((*row)->clone && (*row)->del && (*row)->eq);
        EXPECT_EQ(qo_object_vector((*row)->type), *row);
    }
    // The lookup wants the exact type of a row. A mask that covers several types, such as 0x3, has
    // no row of its own, and neither has this union of two unit bits.
    EXPECT_EQ(qo_object_vector(0x3), nullptr);
    EXPECT_EQ(qo_object_vector(0x100 | 0x200), nullptr);
}

TEST(ObjectTable, GenericCloneEqualityAndDeleteDispatchByType)
{
    // The two names differ in case only, which unit equality ignores.
    Owned<qo_unit> generic(qo_unit_new("Meter", 1.0));
    Owned<qo_unit> lin(qo_linunit_new("meter", 1.0));
    // The first object's row decides: the generic unit's test accepts a linear unit,
    // the linear unit's test accepts the generic one too (bit 0x100 is shared).
    EXPECT_EQ(qo_object_eq(generic.get(), lin.get()), 1);
    EXPECT_EQ(qo_object_eq(lin.get(), generic.get()), 1);
    Owned<qo_unit> ang(qo_angunit_new("Meter", 1.0));
    EXPECT_EQ(qo_object_eq(lin.get(), ang.get()), 0);  // no common bit

    qo_object_code_set(lin.get(), 9001, 0, 0, "EPSG", "");
    Owned<qo_unit> copy(static_cast<qo_unit*>(qo_object_clone(lin.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(qo_object_type(copy.get()), QO_TYPE_LINUNIT);
    EXPECT_EQ(qo_object_code(copy.get()), 9001);
    EXPECT_EQ(qo_object_eq(copy.get(), lin.get()), 1);

    // dead lives on the stack, so a delete that tried to free it would be an error; qo_object_p
    // still accepts it afterwards because its header was left alone.
    qo_header dead;
    qo_header_init(&dead, QO_TYPE_COORDSYS, "no row");  // a type mask has no row of its own
    EXPECT_EQ(qo_object_clone(&dead), nullptr);
    qo_object_del(&dead);  // no row: nothing happens
    EXPECT_EQ(qo_object_p(&dead), 1);
    EXPECT_EQ(qo_object_clone(nullptr), nullptr);
    qo_object_del(nullptr);
}

TEST(ConstantsRecord, OwnsArraysButNotData)
{
    qo_constants* c = qo_constants_new();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(qo_constants_dvals(c), nullptr);
    // The record frees these arrays, so they must come from the library's allocator and must not
    // be freed here.
    auto* d1 = static_cast<double*>(qo_allocate_rtn(4 * sizeof(double), 0, 0));
    auto* d2 = static_cast<double*>(qo_allocate_rtn(4 * sizeof(double), 0, 0));
    qo_constants_dvals_set(c, d1);
    qo_constants_dvals_set(c, d2);  // frees d1
    qo_constants_dvals_set(c, d2);  // same array: kept
    EXPECT_EQ(qo_constants_dvals(c), d2);
    qo_constants_ivals_set(c, static_cast<int*>(qo_allocate_rtn(8, 0, 0)));
    int grid = 42;
    // This points to a local variable. Freeing it would be an error, so the test relies on the
    // record not owning its data.
    qo_constants_data_set(c, &grid);
    EXPECT_EQ(qo_constants_data(c), &grid);
    qo_constants_del(c);  // frees the arrays, leaves the data alone
    EXPECT_EQ(grid, 42);
    EXPECT_EQ(qo_constants_p(nullptr), 0);
    EXPECT_EQ(qo_constants_ivals(nullptr), nullptr);
    qo_constants_del(nullptr);
}

TEST(Formatter, WithoutReadersAndWritersAnswersEmptyAndInvalidSyntax)
{
    Owned<qo_unit> u(qo_linunit_new("Meter", 1.0));
    // The junk shows that the buffer is emptied even when no writer handles the requested format.
    char buf[QO_OBJECT_STRING_SIZE] = "junk";
    for (int flags : {0x20000, 0x200000})
        EXPECT_EQ(qo_formatter_object_to_str(u.get(), nullptr, flags, sizeof buf, buf), 0) << flags;
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(qo_formatter_object_to_str(u.get(), nullptr, 0, 10, nullptr), 0);
    std::strcpy(buf, "junk");
    EXPECT_STREQ(qo_linunit_to_string(u.get(), buf), "UNIT[\"Meter\",1.0]");  // the WKT1 writer

    // Null or blank text gets 456; text whose syntax no reader recognises gets 463.
    struct {
        const char* text;
        int code;
    } reads[] = {
        {nullptr, 456}, {"   \t ", 456}, {"FOO[\"Meter\",1.0]", 463},
        {"<qo:unit/>", 463}, {"4326", 463}, {"Meter", 463},
    };
    for (const auto& r : reads) {
        qo_errext e;
        e.level = 4;
        EXPECT_EQ(qo_formatter_str_to_object(0, r.text, nullptr, &e), nullptr);
        EXPECT_EQ(e.level, 4);
        EXPECT_EQ(e.category, 16);
        EXPECT_EQ(e.code, r.code) << (r.text ? r.text : "(null)");
        EXPECT_STREQ(e.name, "qo_formatter_str_to_object");
    }
    // A PROJ.4 string reaches its reader, whose own report stands: the spheroid's missing axis.
    qo_errext e;
    EXPECT_EQ(qo_formatter_str_to_object(0, "+proj=longlat", nullptr, &e), nullptr);
    EXPECT_EQ(e.code, 702);
    EXPECT_EQ(qo_linunit_from_string_errext("FOO[\"Meter\",1.0]", &e), nullptr);
    EXPECT_EQ(e.code, 466);  // the WKT1 unit reader's report stands before the formatter's
}

TEST(Formatter, TableRowsInOrder)
{
    const int kinds[] = {0x10000, 0x100000, 0x20000, 0x40000};
    const int types[] = {4, 4, 5, 6};
    // Rows are checked by position, and the fifth one, with kind 0, ends the table. A new row
    // moves that end, so the arrays and the limit here must grow with it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(qo_formatters[i].kind, kinds[i]);
        EXPECT_EQ(qo_formatters[i].string_type, types[i]);
    }
    EXPECT_EQ(qo_formatters[4].kind, 0);
}
