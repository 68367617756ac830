// The functions through a connection that does not trust the schema (PRAGMA trusted_schema=OFF):
// views, triggers and CHECK constraints calling geometry, text and math functions run; those
// calling catalog functions are refused as SQLite refuses any function not marked innocuous; a
// view and a CHECK constraint written before the extension replaced upper() keep working.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// Runs every statement; "" or "ERROR: <message>".
std::string S_exec(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string out = rc == SQLITE_OK ? "" : std::string("ERROR: ") + (err ? err : "");
    sqlite3_free(err);
    return out;
}

class UntrustedSchema : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        // Written while the schema is trusted, as an application would have made the file.
        ASSERT_EQ(exec("CREATE TABLE pts(id INTEGER PRIMARY KEY, x REAL, y REAL);"
                       "SELECT AddGeometryColumn(NULL, 'pts', 'g', 4326, 'point');"
                       "CREATE TRIGGER pts_xy AFTER INSERT ON pts BEGIN "
                       "  UPDATE pts SET g = ST_Point(new.x, new.y, 4326) WHERE id = new.id; END;"
                       "CREATE VIEW pts_text AS SELECT id, ST_AsText(g) AS wkt, round(ST_X(g), -1) AS x FROM pts;"
                       "CREATE TABLE names(n TEXT CHECK (n = upper(n)),"
                       "  g BLOB CHECK (g IS NULL OR ST_GeometryType(g) = 'ST_POINT'));"
                       "CREATE VIEW catalog_kind AS SELECT PondrelType() AS kind;"
                       "CREATE VIEW layer_source AS SELECT ST_VogrTableDataSource('pts') AS source;"),
                  "");
        ASSERT_EQ(exec("PRAGMA trusted_schema=OFF"), "");
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    std::string exec(const std::string& sql) { return S_exec(conn_.db(), sql); }
    SqliteWithQuillet conn_;
};

TEST_F(UntrustedSchema, ViewTriggerAndCheckWithGeometryFunctionsRun)
{
    // The trigger builds the point from the row's numbers (a constructor reading the SRID's system).
    ASSERT_EQ(exec("INSERT INTO pts(x, y) VALUES (7.44, 46.94)"), "");
    EXPECT_EQ(q("SELECT * FROM pts_text"), "1|POINT ( 7.44 46.94)|7.4");
    EXPECT_EQ(exec("INSERT INTO names VALUES ('MEADOW', ST_Point(1, 2, 4326))"), "");
    EXPECT_EQ(exec("INSERT INTO names VALUES ('meadow', NULL)"), "ERROR: CHECK constraint failed: n = upper(n)");
    EXPECT_EQ(exec("INSERT INTO names VALUES ('ROAD', ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326))"),
              "ERROR: CHECK constraint failed: g IS NULL OR ST_GeometryType(g) = 'ST_POINT'");
    EXPECT_EQ(q("SELECT count(*) FROM names"), "1");
}

TEST_F(UntrustedSchema, CatalogFunctionsStayRefusedInViews)
{
    EXPECT_EQ(q("SELECT * FROM catalog_kind"), "ERROR: unsafe use of PondrelType()");
    EXPECT_EQ(q("SELECT * FROM layer_source"), "ERROR: unsafe use of ST_VogrTableDataSource()");
    // The same views answer once the schema is trusted; top-level calls never depend on it.
    EXPECT_EQ(q("SELECT PondrelType()"), "TolvSpatialType");
    ASSERT_EQ(exec("PRAGMA trusted_schema=ON"), "");
    EXPECT_EQ(q("SELECT * FROM catalog_kind"), "TolvSpatialType");
}

// A database made without the extension: its view and CHECK constraint call SQLite's upper(),
// which loading the extension replaces.
TEST(UntrustedSchemaFile, ViewAndCheckOfReplacedUpperKeepWorking)
{
    const std::string file =
        (std::filesystem::temp_directory_path() / ("quillet_upper_" + std::to_string(getpid()) + ".db")).string();
    std::filesystem::remove(file);
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &plain), SQLITE_OK);
    const std::string made = S_exec(plain, "CREATE TABLE codes(code TEXT CHECK (code = upper(code)));"
                                           "CREATE VIEW shouted AS SELECT upper(code) || lower(code) AS s FROM codes;"
                                           "INSERT INTO codes VALUES ('AB');");
    sqlite3_close(plain);
    ASSERT_EQ(made, "");
    {
        SqliteWithQuillet conn(file.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        ASSERT_EQ(S_exec(conn.db(), "PRAGMA trusted_schema=OFF"), "");
        EXPECT_EQ(conn.query("SELECT s FROM shouted"), "ABab");
        EXPECT_EQ(S_exec(conn.db(), "INSERT INTO codes VALUES ('CD')"), "");
        EXPECT_EQ(S_exec(conn.db(), "INSERT INTO codes VALUES ('ef')"),
                  "ERROR: CHECK constraint failed: code = upper(code)");
        EXPECT_EQ(conn.query("SELECT group_concat(s) FROM shouted"), "ABab,CDcd");
    }
    std::filesystem::remove(file);
}

}  // namespace
