// Routines that SQL functions and the catalog layer run on a live connection: the
// table-existence test, the one-shot runner, failure reports, the savepoint wrapper of
// catalog functions, and the function registry. Test functions are registered on a
// connection where the linked-in start-up ran, and called through SQL.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/function_registry.h"
#include "sqlite/subtransaction.h"
#include "static_extension.h"

namespace {

// Gives each test a connection of its own, so tables, open transactions and journal modes do not
// carry over. The helpers turn SQLite errors into text, which lets a test compare success and
// failure in the same way.
class LinkedConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = qtest::open_with_linked_extension();
        ASSERT_NE(db_, nullptr);
    }
    // Runs even when SetUp failed; closing a null handle does nothing.
    void TearDown() override { sqlite3_close(db_); }

    // All statements of SQL; "" or "ERROR: <message>".
    std::string exec(const std::string& sql)
    {
        // SQLite allocates the message and the caller frees it. It stays null on success, which
        // sqlite3_free accepts.
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        std::string out = rc == SQLITE_OK ? "" : std::string("ERROR: ") + (err ? err : "");
        sqlite3_free(err);
        return out;
    }
    // The first column of the first row as text, or "ERROR: <message>".
    std::string value(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        // Compiles just the first statement of the text. On failure the statement stays null, so
        // there is nothing to finalize on this return.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return std::string("ERROR: ") + sqlite3_errmsg(db_);
        // A single step: later rows are not read. A NULL value and a missing row both come back as
        // "".
        int rc = sqlite3_step(stmt);
        std::string out;
        if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        else if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            out = std::string("ERROR: ") + sqlite3_errmsg(db_);
        // Finalizing ends the statement, which is still active after a row. Without it the
        // autocommit transaction would stay open and the close in TearDown would fail. The error
        // text is copied before this, while it still belongs to the step.
        sqlite3_finalize(stmt);
        return out;
    }
    bool table_exists(const char* name)
    {
        // Compares the name with its case and looks in the main database, so tests must give names
        // as they were created.
        return value(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + name + "'") == "1";
    }
    void add_function(const char* name, int args, void (*fn)(sqlite3_context*, int, sqlite3_value**))
    {
        // A fatal assertion needs a function returning void, and it leaves this helper, not the
        // test that called it.
        ASSERT_EQ(sqlite3_create_function(db_, name, args, SQLITE_UTF8, nullptr, fn, nullptr, nullptr), SQLITE_OK);
    }

    sqlite3* db_ = nullptr;
};

TEST_F(LinkedConnection, TestForTablesIgnoresCaseAndQuotesTheDatabase)
{
    ASSERT_EQ(exec("CREATE TABLE Alpha(x); CREATE TABLE beta(x); ATTACH ':memory:' AS \"odd\"\"db\"; "
                   "CREATE TABLE \"odd\"\"db\".gamma(x)"),
              "");
    // Starting from -1 tells a written 0 from a result that was not touched. Table gamma exists,
    // but in the attached database, so the search of main must give 0.
    int found1 = -1, found2 = -1, found3 = -1;
    ASSERT_EQ(S_test_for_tables(db_, u"main", u"ALPHA", u"Beta", u"gamma", &found1, &found2, &found3), SQLITE_OK);
    EXPECT_EQ(std::make_tuple(found1, found2, found3), std::make_tuple(1, 1, 0));
    // Names that are not wanted are passed as null together with their result pointers.
    ASSERT_EQ(S_test_for_tables(db_, u"odd\"db", u"GAMMA", nullptr, nullptr, &found1, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(found1, 1);
    // A database name is an identifier, never SQL: this one names no database.
    EXPECT_EQ(S_test_for_tables(db_, u"main.sqlite_master --", u"alpha", nullptr, nullptr, &found1, nullptr, nullptr),
              SQLITE_ERROR);
}

TEST_F(LinkedConnection, Exec16StepsOnceAndTellsWhetherARowCame)
{
    ASSERT_EQ(exec("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2)"), "");
    int no_row = -1;
    // The query has two rows, but one step is enough to set the flag to 0, a row came. The INSERT
    // below finishes without a row and sets 1.
    EXPECT_EQ(S_exec16(db_, u"SELECT x FROM t", &no_row), SQLITE_OK);
    EXPECT_EQ(no_row, 0);
    EXPECT_EQ(S_exec16(db_, u"INSERT INTO t VALUES (3)", &no_row), SQLITE_OK);
    EXPECT_EQ(no_row, 1);
    no_row = -1;
    // The statement does not compile, so the flag keeps its -1; callers must look at the return
    // code first.
    EXPECT_EQ(S_exec16(db_, u"SELECT nothing FROM nowhere", &no_row), SQLITE_ERROR);
    EXPECT_EQ(no_row, -1);
    EXPECT_EQ(value("SELECT count(*) FROM t"), "3");
}

TEST_F(LinkedConnection, GeometryTypeColumnIsTheLastThatBeginsWithGeometryType)
{
    char column[64] = "";
    // Without the table the call still succeeds and gives a default name.
    ASSERT_EQ(S_find_geometry_type_column(db_, column, sizeof column), SQLITE_OK);  // no such table
    EXPECT_STREQ(column, "geometry_type_name");
    ASSERT_EQ(exec("CREATE TABLE gpkg_geometry_columns(table_name, Geometry_Type, srs_id)"), "");
    ASSERT_EQ(S_find_geometry_type_column(db_, column, sizeof column), SQLITE_OK);
    EXPECT_STREQ(column, "Geometry_Type");
    ASSERT_EQ(exec("ALTER TABLE gpkg_geometry_columns ADD COLUMN geometry_type_name; "
                   "ALTER TABLE gpkg_geometry_columns ADD COLUMN geometry_type_and_a_name_too_long_for_the_field"),
              "");
    // Both added columns begin with the prefix, but the last one does not fit in 24 bytes. It is
    // passed over, not cut short, and the 18-character name before it wins.
    char small[24] = "";
    ASSERT_EQ(S_find_geometry_type_column(db_, small, sizeof small), SQLITE_OK);
    EXPECT_STREQ(small, "geometry_type_name");
}

// The SQL arguments are the error number and the site, which the report prints in the closing
// brackets.
void report_kiv(sqlite3_context* c, int, sqlite3_value** v)
{
    db_report_kiv_error(c, "ST_Probe", sqlite3_value_int(v[0]), sqlite3_value_int(v[1]));
}

void report_sqlite(sqlite3_context* c, int, sqlite3_value** v)
{
    // Fails on the caller's own connection, so that its error message is there for the report to
    // read. The result code is 1, SQLITE_ERROR.
    int rc = sqlite3_exec(sqlite3_context_db_handle(c), "SELECT * FROM missing", nullptr, nullptr, nullptr);
    db_report_sqlite_error(c, "ST_Probe", rc, sqlite3_value_int(v[0]));
}

void report_shape(sqlite3_context* c, int, sqlite3_value** v)
{
    db_report_shape_error(c, "ST_Probe", sqlite3_value_int(v[0]), sqlite3_value_int(v[1]));
}

TEST_F(LinkedConnection, FailureReportsNameFunctionNumberTextAndSite)
{
    add_function("report_kiv", 2, report_kiv);
    add_function("report_shape", 2, report_shape);
    add_function("report_sqlite", 1, report_sqlite);
    // A number without a text, such as 7, still gives a full report. The out-of-memory numbers,
    // -999 here and -2018 for shapes, give SQLite's plain message without function or site. A site
    // of -1 leaves the brackets out.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT report_kiv(-27, 3)", "ERROR: ST_Probe failed with KIV error -27:'Invalid shape':[3]"},
        {"SELECT report_kiv(-1, 0)", "ERROR: ST_Probe failed with KIV error -1:'Operation Failed':[0]"},
        {"SELECT report_kiv(7, 10)", "ERROR: ST_Probe failed with KIV error 7:'Unknown error number':[10]"},
        {"SELECT report_kiv(-999, 1)", "ERROR: out of memory"},
        // Shape statuses are mapped to database numbers; an unmapped one is "Operation Failed".
        {"SELECT report_shape(-2021, 3)",
         "ERROR: ST_Probe failed with KIV error -139:'The specified coordinate exceeds the valid coordinate range':[3]"},
        {"SELECT report_shape(-2000, 2)", "ERROR: ST_Probe failed with KIV error -1:'Operation Failed':[2]"},
        {"SELECT report_shape(-2018, 1)", "ERROR: out of memory"},
        {"SELECT report_sqlite(2)", "ERROR: ST_Probe failed with SQLite error 1:'no such table: missing':[2]"},
        {"SELECT report_sqlite(-1)", "ERROR: ST_Probe failed with SQLite error 1:'no such table: missing'"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(value(sql), expected) << sql;
}

// Catalog bodies: each creates a table named after its outcome, then succeeds or fails.
int body_with(sqlite3_context* c, const char* table, int outcome)
{
    std::string sql = std::string("CREATE TABLE ") + table + "(x)";
    // The result is not checked here; the tests look for the table afterwards.
    sqlite3_exec(sqlite3_context_db_handle(c), sql.c_str(), nullptr, nullptr, nullptr);
    // Out of memory sets no result at all, so the message that the test expects has to come from
    // outside the body.
    if (outcome == SQLITE_OK) sqlite3_result_int(c, 1);
    else if (outcome != SQLITE_NOMEM) sqlite3_result_error(c, "body failed", -1);
    return outcome;
}
int body_ok(sqlite3_context* c, int, sqlite3_value**) { return body_with(c, "made_ok", SQLITE_OK); }
int body_fail(sqlite3_context* c, int, sqlite3_value**) { return body_with(c, "made_fail", SQLITE_ERROR); }
int body_nomem(sqlite3_context* c, int, sqlite3_value**) { return body_with(c, "made_nomem", SQLITE_NOMEM); }

// The name holds double quotes, which would break a statement that took it in unquoted.
void ddl_ok(sqlite3_context* c, int n, sqlite3_value** v) { S_execute_DDL_in_subtransaction(c, n, v, body_ok, "Test \"sp\""); }
void ddl_fail(sqlite3_context* c, int n, sqlite3_value** v) { S_execute_DDL_in_subtransaction(c, n, v, body_fail, "Test \"sp\""); }
void ddl_nomem(sqlite3_context* c, int n, sqlite3_value** v) { S_execute_DDL_in_subtransaction(c, n, v, body_nomem, "Test \"sp\""); }

class Subtransaction : public LinkedConnection {
protected:
    void SetUp() override
    {
        // Must come first, because it opens the connection on which the functions are registered.
        LinkedConnection::SetUp();
        add_function("ddl_ok", 0, ddl_ok);
        add_function("ddl_fail", 0, ddl_fail);
        add_function("ddl_nomem", 0, ddl_nomem);
    }
};

TEST_F(Subtransaction, SuccessKeepsTheChanges)
{
    EXPECT_EQ(value("SELECT ddl_ok()"), "1");
    EXPECT_TRUE(table_exists("made_ok"));
    // Autocommit is nonzero when no transaction is open, so this shows that the wrapper closed
    // what it opened.
    EXPECT_NE(sqlite3_get_autocommit(db_), 0);
}

TEST_F(Subtransaction, AnyFailureUndoesTheChangesAndEndsTheTransaction)
{
    // The body's own message must outlast the undoing of its changes.
    EXPECT_EQ(value("SELECT ddl_fail()"), "ERROR: body failed");
    EXPECT_FALSE(table_exists("made_fail"));
    EXPECT_NE(sqlite3_get_autocommit(db_), 0);
    // Out of memory too: no savepoint or transaction is left open behind it.
    EXPECT_EQ(value("SELECT ddl_nomem()"), "ERROR: out of memory");
    EXPECT_FALSE(table_exists("made_nomem"));
    EXPECT_NE(sqlite3_get_autocommit(db_), 0);
}

TEST_F(Subtransaction, FailureInsideATransactionKeepsTheEarlierWork)
{
    ASSERT_EQ(exec("BEGIN; CREATE TABLE earlier(x)"), "");
    EXPECT_EQ(value("SELECT ddl_fail()"), "ERROR: body failed");
    // Zero means that the caller's transaction is still open: the failure took back the body's
    // table, and the COMMIT below can keep the earlier one.
    EXPECT_EQ(sqlite3_get_autocommit(db_), 0);
    ASSERT_EQ(exec("COMMIT"), "");
    EXPECT_TRUE(table_exists("earlier"));
    EXPECT_FALSE(table_exists("made_fail"));
}

// Inside a writing statement SQLite opens no savepoint; the body runs in that statement,
// whose own failure undoes the body's changes with it.
TEST_F(Subtransaction, InsideAWritingStatementTheStatementCarriesTheChanges)
{
    ASSERT_EQ(exec("CREATE TABLE w(x)"), "");
    EXPECT_EQ(exec("INSERT INTO w SELECT ddl_fail()"), "ERROR: body failed");
    EXPECT_FALSE(table_exists("made_fail"));
    // The same failure inside an explicit transaction: just the failed statement is undone, and
    // the transaction stays usable up to its COMMIT.
    ASSERT_EQ(exec("BEGIN; INSERT INTO w VALUES (1)"), "");
    EXPECT_EQ(exec("INSERT INTO w SELECT ddl_fail()"), "ERROR: body failed");
    ASSERT_EQ(exec("COMMIT"), "");
    EXPECT_FALSE(table_exists("made_fail"));
    // The one row is from the plain INSERT; the two failed ones added none.
    EXPECT_EQ(value("SELECT count(*) FROM w"), "1");
    EXPECT_EQ(exec("INSERT INTO w SELECT ddl_ok()"), "");
    EXPECT_TRUE(table_exists("made_ok"));
}

TEST_F(Subtransaction, JournalOffRunsWithoutSavepoint)
{
    ASSERT_EQ(value("PRAGMA journal_mode = OFF"), "off");
    EXPECT_EQ(value("SELECT ddl_fail()"), "ERROR: body failed");
    // With the journal off there is nothing to roll back with, so the table stays although the
    // call reports its failure.
    EXPECT_TRUE(table_exists("made_fail"));
}

TEST(FunctionRegistry, RowsAreUniqueAndUsable)
{
    std::set<std::pair<std::string, int>> seen;
    for (const FunctionRow& row : S_function_rows()) {
        std::string name = row.name;
        // SQLite ignores case in function names, and a second row with the same name and count
        // would replace the first when registered. The cast keeps tolower from getting a negative
        // value, which is undefined.
        for (char& ch : name) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(seen.insert({name, row.arg_count}).second) << row.name << "/" << row.arg_count;
        // A row is either a scalar function or an aggregate with both step and final, never a mix.
        EXPECT_TRUE(row.scalar ? !row.step && !row.final : row.step && row.final) << row.name;
        // SQLite takes -1 as any number of arguments.
        EXPECT_GE(row.arg_count, -1) << row.name;
        // The listed arguments: as many as the count, or an optional part for any number.
        ASSERT_NE(row.arguments, nullptr) << row.name;
        const std::string listed = row.arguments;
        if (row.arg_count >= 0) {
            EXPECT_EQ(listed.find('['), std::string::npos) << row.name;
            const long commas = std::count(listed.begin(), listed.end(), ',');
            // Commas separate the arguments, so one comma means two. An empty list has no comma
            // either and must count as 0, not 1.
            EXPECT_EQ(listed.empty() ? 0 : commas + 1, row.arg_count) << row.name << "(" << listed << ")";
        } else {
            EXPECT_NE(listed.find('['), std::string::npos) << row.name;
        }
    }
    // Stops the test before the indexing below could run past the end.
    ASSERT_GE(S_function_rows().size(), 2u);
    EXPECT_STREQ(S_function_rows()[0].name, "GetAuthorizerInfo");
    EXPECT_STREQ(S_function_rows()[1].name, "ActualMainIsReadOnly");
}

TEST(FunctionRegistry, FlagsFollowTheHostVersion)
{
    FunctionRow det{FunctionStage::Remaining, "f", 1, kDeterministic | kContext, nullptr, nullptr, nullptr, "x"};
    // SQLite knows the deterministic mark from 3.8.3, number 3008003, so a host at 3008002 must
    // not be given it. kContext adds nothing to the flags in either case.
    EXPECT_EQ(S_function_flags(det, 3008002), SQLITE_ANY);
    EXPECT_EQ(S_function_flags(det, 3008003), SQLITE_ANY | SQLITE_DETERMINISTIC);
    // The innocuous mark from the version that knows it (3.31.0) on.
    FunctionRow pure = det;
    pure.flags |= kInnocuous;
    EXPECT_EQ(S_function_flags(pure, 3030001), SQLITE_ANY | SQLITE_DETERMINISTIC);
    EXPECT_EQ(S_function_flags(pure, 3031000), SQLITE_ANY | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS);
    // Takes the row by its position, which the test above pins. Its direct-only mark is missing
    // for 3.29.0 and present for 3.40.1, as SQLite has that flag from 3.30.0.
    const FunctionRow& read_only = S_function_rows()[1];
    EXPECT_EQ(S_function_flags(read_only, 3008002), SQLITE_ANY);
    EXPECT_EQ(S_function_flags(read_only, 3029000), SQLITE_ANY | SQLITE_DETERMINISTIC);
    EXPECT_EQ(S_function_flags(read_only, 3040001), SQLITE_ANY | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY);
}

}  // namespace
