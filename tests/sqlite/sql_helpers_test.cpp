// The shared SQL text, identifier, table-name and message routines of the SQL layer,
// called directly from the layer linked into the test program.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "sqlite/catalog_names.h"
#include "sqlite/db_messages.h"
#include "sqlite/sql_identifiers.h"
#include "sqlite/sql_text.h"
#include "static_extension.h"

namespace {

// The layer allocates through the host's routine table; a linked-in start-up provides it.
class SqlHelpers : public ::testing::Test {
protected:
    // One connection serves the whole suite, since the tests need the allocator's routine table
    // and keep nothing in the database.
    static void SetUpTestSuite() { db_ = qtest::open_with_linked_extension(); }
    static void TearDownTestSuite() { sqlite3_close(db_); }
    // A failed open is reported here for each test: a fatal assertion in SetUp keeps the test body
    // from running.
    void SetUp() override { ASSERT_NE(db_, nullptr); }
    static sqlite3* db_;
};
sqlite3* SqlHelpers::db_ = nullptr;

// Reads up to the zero terminator, so it also checks that the routines leave one. A string that
// was never appended to has a null buffer and reads as empty.
std::u16string text_of(const SQLstring& sql) { return sql.buffer ? std::u16string(sql.buffer) : u""; }

TEST_F(SqlHelpers, SqlStringGrowsIn2048ByteSteps)
{
    SQLstring sql{};
    EXPECT_EQ(S_SQLstring_concat(&sql, ""), 0);
    EXPECT_EQ(S_SQLstring_concatW(&sql, nullptr), 0);
    EXPECT_EQ(sql.buffer, nullptr);  // nothing appended, nothing allocated
    ASSERT_EQ(S_SQLstring_concat(&sql, "abc"), 0);
    EXPECT_EQ(sql.capacity, 2048);
    // The count is in bytes of UTF-16 without the terminator: 3 characters give 6.
    EXPECT_EQ(sql.used, 6);
    std::string fill(1020, 'x');  // used reaches 2046: the terminator still fits
    ASSERT_EQ(S_SQLstring_concat(&sql, fill.c_str()), 0);
    EXPECT_EQ(sql.used, 2046);
    EXPECT_EQ(sql.capacity, 2048);
    // One more unit brings the text to 2048 bytes. With its 2-byte terminator that needs 2050, so
    // the buffer grows by a second step to 4096.
    ASSERT_EQ(S_SQLstring_concatW(&sql, u"y"), 0);
    EXPECT_EQ(sql.used, 2048);
    EXPECT_EQ(sql.capacity, 4096);
    std::u16string text = text_of(sql);
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(0, 4), u"abcx");
    EXPECT_EQ(text.back(), u'y');
    // The buffer comes from SQLite's allocator and belongs to the caller, so it must go back
    // through sqlite3_free.
    sqlite3_free(sql.buffer);
}

TEST_F(SqlHelpers, IdentifiersAreQuotedWithInnerQuotesDoubled)
{
    SQLstring sql{};
    ASSERT_EQ(S_SQLstring_concat(&sql, "SELECT * FROM "), 0);
    ASSERT_EQ(S_SQLstring_concat_identifierW(&sql, u"aux"), 0);
    ASSERT_EQ(S_SQLstring_concat(&sql, "."), 0);
    // With the inner quote doubled, the whole text stays one identifier; undoubled, the quote
    // would end the name and the rest would run as SQL.
    ASSERT_EQ(S_SQLstring_concat_identifierW(&sql, u"x\"; DROP TABLE t; --"), 0);
    EXPECT_EQ(text_of(sql), u"SELECT * FROM \"aux\".\"x\"\"; DROP TABLE t; --\"");
    EXPECT_EQ(sql.used, 2 * static_cast<int64_t>(text_of(sql).size()));
    sqlite3_free(sql.buffer);
}

TEST(SqlIdentifiers, DequoteAndCopy)
{
    struct Case { const char* source; const char* copied; int last; };
    // The number is the index of the last source character used: 'it''s' has 7 characters, so 6.
    // An unclosed quote gives the index of the terminator instead, 5 for 'open, and an empty
    // source gives -1.
    const Case cases[] = {
        {"'it''s'", "it's", 6}, {"[a]]b]", "a]b", 5}, {"abc", "abc", 2}, {"\"Roads\"", "Roads", 6},
        {"`x`", "x", 2}, {"'open", "open", 5}, {"", "", -1},
    };
    for (const Case& c : cases) {
        // The old content shows that the empty source still writes a terminator.
        char out[32] = "garbage";
        EXPECT_EQ(S_dequote_and_copy(c.source, out), c.last) << c.source;
        EXPECT_STREQ(out, c.copied) << c.source;
    }
    EXPECT_EQ(S_dequote_and_copy(nullptr, nullptr), -1);
}

TEST(SqlIdentifiers, KeywordTestIgnoresCase)
{
    EXPECT_EQ(KeywordCount, 124);
    for (const char* word : {"select", "Where", "WITHOUT", "abort", "temporary"})
        EXPECT_EQ(db_check_is_sqlite_keyword(word), 1) << word;
    // "selects" makes sure that the whole word is compared, not just its beginning.
    for (const char* word : {"geometry", "", "selects"})
        EXPECT_EQ(db_check_is_sqlite_keyword(word), 0) << word;
    EXPECT_EQ(db_check_is_sqlite_keyword(nullptr), 0);
}

TEST(SqlIdentifiers, WhereClauseTrimmer)
{
    std::u16string with_where = u"  WHERE  a = 1";
    // The result points into the argument, nothing is copied: 2 blanks, 5 letters and 2 more
    // blanks put the condition at index 9.
    EXPECT_EQ(db_leftjust_where_clause(with_where.data()), with_where.data() + 9);
    std::u16string bare = u"where";
    // The word counts as the keyword when a blank follows it. Alone, or as the start of a longer
    // word such as "whereas", it is left as part of the condition.
    EXPECT_EQ(db_leftjust_where_clause(bare.data()), bare.data());
    std::u16string blanks = u"where \t ";
    // Keyword and blanks with no condition after them give null, not an empty string.
    EXPECT_EQ(db_leftjust_where_clause(blanks.data()), nullptr);
    std::u16string plain = u"\t x > 2";
    EXPECT_EQ(db_leftjust_where_clause(plain.data()), plain.data() + 2);
    std::u16string wherever = u"whereas = 1";
    EXPECT_EQ(db_leftjust_where_clause(wherever.data()), wherever.data());
    EXPECT_EQ(db_leftjust_where_clause(nullptr), nullptr);
}

TEST(CatalogNames, DatabasePrefixOnlyWhenNamed)
{
    WChar out[128];
    db_make_geocol_table_name(u"aux1", out);
    EXPECT_EQ(std::u16string(out), u"aux1.st_geometry_columns");
    db_make_geocol_table_name(u"", out);
    EXPECT_EQ(std::u16string(out), u"st_geometry_columns");
    db_make_geopackage_contents_table_name(nullptr, out);
    EXPECT_EQ(std::u16string(out), u"gpkg_contents");
    // This table name takes no prefix, even when a database is named.
    db_make_srid_table_name(u"aux1", out);
    EXPECT_EQ(std::u16string(out), u"st_spatial_reference_systems");
    db_make_geopackage_vtspindex_table_name(1, out);
    EXPECT_EQ(std::u16string(out), u"temp.st_gpvtspindex_interface");
    db_make_spatialite_spindex_table_name(nullptr, u"t", u"geom", 2, out);
    EXPECT_EQ(std::u16string(out), u"idx_t_geom");
    // The buffer still holds the name from the call before, so the empty result shows that the
    // routine clears it when it has no name to give.
    db_make_spatialite_spindex_table_name(u"main", u"t", u"geom", 6, out);
    EXPECT_EQ(std::u16string(out), u"");
}

TEST(DbMessages, LookupCoversBothRangesAndNothingElse)
{
    char buffer[DB_MESSAGE_BYTES];
    ASSERT_EQ(db_jx_error_get_string(0, buffer), 0);
    EXPECT_STREQ(buffer, "Success");
    ASSERT_EQ(db_jx_error_get_string(-255, buffer), 0);
    EXPECT_STREQ(buffer, "Spatial reference entry does not exist");
    ASSERT_EQ(db_jx_error_get_string(-1017, buffer), 0);
    EXPECT_STREQ(buffer, "No cluster tolerance properties persisted in this spatial reference schema");
    for (int number : {-582, -1021, -1000, -300}) {
        // Emptied first, so that a text left by the number before cannot pass for this one's.
        buffer[0] = 0;
        EXPECT_EQ(db_jx_error_get_string(number, buffer), 0) << number;
        EXPECT_GT(strlen(buffer), 0u) << number;
    }
    // Numbers just outside the ranges: -583 follows -582, and -999 and -1022 enclose -1000 to
    // -1021. A failed lookup must leave the buffer as it was.
    for (int number : {-583, -999, -1022, 1}) {
        strcpy(buffer, "untouched");
        EXPECT_EQ(db_jx_error_get_string(number, buffer), -66) << number;
        EXPECT_STREQ(buffer, "untouched");
    }
    EXPECT_EQ(db_jx_error_get_string(0, nullptr), -65);
}

}  // namespace
