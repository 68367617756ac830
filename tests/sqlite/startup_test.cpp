// Start-up, the per-connection context and the authorizer, through the real SQLite with
// the built libquillet loaded: double loading, the read-only rule, what the authorizer
// records, GeoPackage detection and the tables start-up creates.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

int load_again(sqlite3* db)
{
    char* err = nullptr;
    int rc = sqlite3_load_extension(db, QUILLET_LIB_PATH, "sqlite3_quillet_init", &err);
    sqlite3_free(err);
    return rc;
}

// Runs every statement of SQL; "" or "ERROR: <message>".
std::string exec_all(SqliteWithQuillet& conn, const std::string& sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(conn.db(), sql.c_str(), nullptr, nullptr, &err);
    std::string out = rc == SQLITE_OK ? "" : std::string("ERROR: ") + (err ? err : "");
    sqlite3_free(err);
    return out;
}

bool is_not_authorised(const std::string& result)
{
    return result.rfind("ERROR: not authorized", 0) == 0;
}

TEST(Startup, AnswersTheAuthorizerFieldsOfTheCurrentStatement)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    EXPECT_EQ(conn.query("SELECT length(GetAuthorizerInfo(0)), GetAuthorizerInfo(3), GetAuthorizerInfo(1), "
                         "GetAuthorizerInfo(7), GetAuthorizerInfo(-1)"),
              "8|21|main||");
    // NULL counts as 0; any other type than INTEGER gives NULL.
    EXPECT_EQ(conn.query("SELECT length(GetAuthorizerInfo(NULL)), typeof(GetAuthorizerInfo('1')), "
                         "typeof(GetAuthorizerInfo(1.0))"),
              "8|null|null");
}

TEST(Startup, MarkerDisclosesNoAddressAndIsTheSameOnEveryConnection)
{
    SqliteWithQuillet a, b;
    ASSERT_TRUE(a.loaded() && b.loaded());
    EXPECT_EQ(a.query("SELECT hex(GetAuthorizerInfo(0))"), b.query("SELECT hex(GetAuthorizerInfo(0))"));
}

TEST(Startup, SecondLoadChangesNothing)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    EXPECT_EQ(conn.query("SELECT ActualMainIsReadOnly()"), "0");
    EXPECT_EQ(load_again(conn.db()), SQLITE_OK);
    // The flag survives the second load, and the connection's tables are those of the first.
    EXPECT_EQ(conn.query("SELECT ActualMainIsReadOnly()"), "1");
    EXPECT_EQ(conn.query("SELECT name FROM temp.sqlite_master ORDER BY name"), "st_catalog_watch\nst_vogrinfo");
}

TEST(Startup, ReadOnlyMainRefusesWritesToMainOnly)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(exec_all(conn, "CREATE TABLE Roads(name TEXT); INSERT INTO Roads VALUES ('a')"), "");
    EXPECT_EQ(conn.query("SELECT ActualMainIsReadOnly()"), "0");
    EXPECT_EQ(conn.query("SELECT ActualMainIsReadOnly()"), "1");
    EXPECT_PRED1(is_not_authorised, conn.query("CREATE TABLE m(x)"));
    EXPECT_PRED1(is_not_authorised, conn.query("INSERT INTO Roads VALUES ('b')"));
    EXPECT_PRED1(is_not_authorised, conn.query("UPDATE main.Roads SET name = 'c'"));
    EXPECT_PRED1(is_not_authorised, conn.query("DELETE FROM Roads"));
    EXPECT_PRED1(is_not_authorised, conn.query("DROP TABLE Roads"));
    EXPECT_EQ(conn.query("SELECT GetAuthorizerInfo(6)"), "0");  // the denial cleared the pending write
    EXPECT_EQ(exec_all(conn, "CREATE TEMP TABLE t(x); INSERT INTO t VALUES (1)"), "");
    EXPECT_EQ(conn.query("SELECT count(*) FROM t"), "1");
    EXPECT_EQ(conn.query("SELECT name FROM Roads"), "a");
}

TEST(Startup, ReadOnlyRuleLooksAtTheDatabaseOfEachAction)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(exec_all(conn, "CREATE TABLE Roads(name TEXT); ATTACH ':memory:' AS aux; CREATE TABLE aux.t(x)"), "");
    ASSERT_EQ(conn.query("SELECT ActualMainIsReadOnly()"), "0");
    // A write to the attached database neither blocks the next read of main ...
    EXPECT_EQ(conn.query("INSERT INTO aux.t VALUES (1)"), "");
    EXPECT_EQ(conn.query("SELECT count(*) FROM Roads"), "0");
    // ... nor opens main to a write that follows it in the same statement.
    EXPECT_PRED1(is_not_authorised, conn.query("INSERT INTO Roads SELECT x FROM aux.t"));
    EXPECT_EQ(conn.query("INSERT INTO aux.t SELECT count(*) FROM Roads"), "");
    EXPECT_EQ(conn.query("SELECT count(*) FROM aux.t"), "2");
}

TEST(Startup, ReadOnlyFlagIsOnePerStatementAndNotCallableFromTheSchema)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    // A view of the database may not call it: the flag stays as it was.
    ASSERT_EQ(conn.query("CREATE VIEW v AS SELECT ActualMainIsReadOnly() AS flag"), "");
    EXPECT_EQ(conn.query("SELECT flag FROM v"), "ERROR: unsafe use of ActualMainIsReadOnly()");
    // Deterministic: one call serves the statement's rows; the flag is set for what follows.
    EXPECT_EQ(conn.query("SELECT ActualMainIsReadOnly() FROM (VALUES (1), (2), (3))"), "0\n0\n0");
    EXPECT_EQ(conn.query("SELECT ActualMainIsReadOnly()"), "1");
}

TEST(Startup, AuthorizerRecordsTargetReadTableAndAction)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(exec_all(conn, "CREATE TABLE Roads(name TEXT, action TEXT); INSERT INTO Roads VALUES ('x', ''); "
                         "CREATE TABLE st_geometry_columns(x); INSERT INTO st_geometry_columns VALUES (1)"),
              "");
    ASSERT_EQ(conn.query("UPDATE Roads SET name = GetAuthorizerInfo(2), "
                         "action = GetAuthorizerInfo(4) || ',' || GetAuthorizerInfo(6)"),
              "");
    EXPECT_EQ(conn.query("SELECT name, action FROM Roads"), "roads|23,1");
    EXPECT_EQ(conn.query("SELECT GetAuthorizerInfo(5), GetAuthorizerInfo(2) FROM Roads"), "roads|");
    // Catalog tables are not recorded as the statement's read table.
    EXPECT_EQ(conn.query("SELECT GetAuthorizerInfo(5) FROM st_geometry_columns"), "roads");
    ASSERT_EQ(exec_all(conn, "ATTACH ':memory:' AS Aux; CREATE TABLE Aux.T(x); INSERT INTO Aux.T VALUES (1)"), "");
    EXPECT_EQ(conn.query("SELECT GetAuthorizerInfo(1), GetAuthorizerInfo(5) FROM Aux.T"),
              "main|t");
}

TEST(Startup, ContextOutlivesTheReplacementOfGetAuthorizerInfo)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    auto answer_7 = [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 7); };
    ASSERT_EQ(sqlite3_create_function(conn.db(), "GetAuthorizerInfo", 1, SQLITE_UTF8, nullptr, answer_7, nullptr,
                                      nullptr),
              SQLITE_OK);
    // The authorizer and ActualMainIsReadOnly still use the context (checked under ASan).
    EXPECT_EQ(conn.query("SELECT GetAuthorizerInfo(0), ActualMainIsReadOnly()"), "7|0");
    EXPECT_PRED1(is_not_authorised, conn.query("CREATE TABLE m(x)"));
}

TEST(Startup, CreatesTheOgrInformationTable)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    EXPECT_EQ(conn.query("SELECT group_concat(name || ':' || hidden, ',') FROM pragma_table_xinfo('st_vogrinfo')"),
              "data_source:1,layer:1,driver_name:0,layer_name:0,spatial_column:0,srid:0,geometry_type:0");
    EXPECT_EQ(conn.query("CREATE VIRTUAL TABLE temp.v USING ST_VOGRINFO(x)"),
              "ERROR: Unable to create temp.v, too many arguments for ST_VOGRINFO");
}

TEST(Startup, NativeDatabaseHasTheNativeSpatialFilterModule)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    EXPECT_EQ(conn.query("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_module_list "
                         "WHERE name IN ('VTSpIndex', 'GPVTSpIndex', 'VSRS', 'ST_VOGR', 'ST_VOGRINFO') ORDER BY name)"),
              "ST_VOGR,ST_VOGRINFO,VSRS,VTSpIndex");
}

// A GeoPackage written by GDAL from a one-point GeoJSON file, in a fresh directory.
class GeoPackageStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("quillet_gpkg_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "points.geojson")
            << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"a"},)"
            << R"("geometry":{"type":"Point","coordinates":[1,2]}}]})";
        gpkg_ = (dir_ / "points.gpkg").string();
        std::string command = "ogr2ogr '" + gpkg_ + "' '" + (dir_ / "points.geojson").string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::string gpkg_;
};

TEST_F(GeoPackageStartup, UsesTheGeoPackageSpatialFilterModule)
{
    SqliteWithQuillet conn(gpkg_.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    EXPECT_EQ(conn.query("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_module_list "
                         "WHERE name IN ('VTSpIndex', 'GPVTSpIndex') ORDER BY name)"),
              "GPVTSpIndex");
    // Beside the spatial-filter and OGR tables, the checks of the layer's geometry column, the
    // watches of its catalog and of its spatial reference table: TEMP objects of the connection,
    // none of them in the file.
    EXPECT_EQ(conn.query("SELECT group_concat(name, ',') FROM (SELECT name FROM temp.sqlite_master ORDER BY name)"),
              "st_catalog_watch,st_colcheck catalog delete 4:main.gpkg_geometry_columns,st_colcheck catalog insert "
              "4:main.gpkg_geometry_columns,st_colcheck catalog update 4:main.gpkg_geometry_columns,st_colcheck insert "
              "4:main.points.geom,st_colcheck update 4:main.points.geom,st_gpvtspindex_interface,st_srswatch DELETE "
              "4:main.gpkg_spatial_ref_sys,st_srswatch INSERT 4:main.gpkg_spatial_ref_sys,st_srswatch UPDATE "
              "4:main.gpkg_spatial_ref_sys,st_vogrinfo");
    EXPECT_EQ(conn.query("SELECT group_concat(name, ',') FROM pragma_table_info('st_gpvtspindex_interface')"),
              "f_geometry_column,f_database,f_table_name,filter_shape");
    // Reads of the GeoPackage catalog are not the statement's read table; feature tables are.
    EXPECT_EQ(conn.query("SELECT GetAuthorizerInfo(5) FROM points"), "points");
    EXPECT_EQ(conn.query("SELECT GetAuthorizerInfo(5) FROM gpkg_geometry_columns"), "points");
    EXPECT_EQ(conn.query("SELECT name FROM points"), "a");
}

// The tests' query runner runs every statement of its text, so that no statement of a case is
// skipped unseen: the rows of each, and the first error alone.
TEST(QueryRunner, RunsEveryStatementAndStopsAtTheFirstError)
{
    const struct {
        const char* sql;
        const char* want;
    } cases[] = {
        {"SELECT 1; SELECT 2", "1\n2"},
        {"CREATE TABLE a(x); INSERT INTO a VALUES (3), (4); SELECT x FROM a; -- done\n", "3\n4"},
        {"SELECT 1; SELEC 2", "ERROR: near \"SELEC\": syntax error"},
        {"SELECT 1; SELECT ST_Point('a', 2, 4326); SELECT 3", "ERROR: ST_Point: Invalid X coordinate"},
        {"CREATE TABLE b(x); INSERT INTO b VALUES (1); SELECT ST_Point('a', 2, 4326); INSERT INTO b VALUES (2)",
         "ERROR: ST_Point: Invalid X coordinate"},
        {"SELECT count(*) FROM b", "1"},
        {"", ""},
    };
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    for (const auto& c : cases) EXPECT_EQ(conn.query(c.sql), c.want) << c.sql;
}

}  // namespace
