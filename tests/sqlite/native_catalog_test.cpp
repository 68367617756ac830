// The native catalog through the real SQLite with the built libquillet loaded: installing it
// with CreateOGCTables, telling catalogs apart with PondrelType, and the Pondrel utilities
// Next_RowID, Next_GlobalID and pdl_transaction_time.
#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>
#include <string>
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// gtest builds a new fixture object for each test, so every test works on its own connection, and
// a test that needs the catalog has to install it itself.
class NativeCatalog : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so no test goes on without the
    // extension.
    void SetUp() override { ASSERT_TRUE(conn_.loaded()) << conn_.load_error(); }
    // The result comes back as one string, as the expectations show: columns joined by '|', rows
    // by a newline, and a failed statement as "ERROR: " plus its message.
    std::string q(const std::string& sql) { return conn_.query(sql); }
    // Runs every statement; "" or "ERROR: <message>".
    std::string exec(const std::string& sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, &err);
        // The message is copied before sqlite3_free releases it. On success err stays null, which
        // sqlite3_free accepts.
        std::string out = rc == SQLITE_OK ? "" : std::string("ERROR: ") + (err ? err : "");
        sqlite3_free(err);
        return out;
    }
    SqliteWithQuillet conn_;
};

TEST_F(NativeCatalog, FreshDatabaseGetsTheCatalogAndConstructorsWork)
{
    EXPECT_EQ(q("SELECT PondrelType()"), "None");
    // Making a point with an SRID needs the spatial reference table, so without a catalog the
    // lookup itself fails. The message names ST_Geometry although ST_Point was called.
    EXPECT_EQ(q("SELECT ST_Point(1, 2, 4326)"),
              "ERROR: ST_Geometry failed with SQLite error 1:'no such table: main.st_spatial_reference_systems':[1]; "
              "run CreateOGCTables() (or CreateGpkgTables() for a GeoPackage) first");
    // The result is 3 while the listing below shows four tables, so it must not be read as the
    // number of tables in the schema.
    EXPECT_EQ(q("SELECT CreateOGCTables()"), "3");
    EXPECT_EQ(q("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"),
              "st_aux_spatial_reference_systems\nst_geometry_columns\nst_spatial_reference_systems\n"
              "st_vtspindex_interface");
    // A repeated call finds everything in place, creates nothing and is not an error.
    EXPECT_EQ(q("SELECT CreateOGCTables()"), "0");
    EXPECT_EQ(q("PRAGMA application_id"), "1416588406");
    // A NULL schema counts as no argument here, whereas CreateOGCTables(NULL) is rejected (see
    // ArgumentErrors).
    EXPECT_EQ(q("SELECT PondrelType(), PondrelType('main'), PondrelType(NULL)"),
              "TolvSpatialType|TolvSpatialType|TolvSpatialType");
    // Only the start of the text is compared, which leaves the formatting of the coordinates out
    // of this test.
    EXPECT_EQ(q("SELECT ST_AsText(ST_Point(1, 2, 4326)) LIKE 'POINT (%'"), "1");
    EXPECT_EQ(q("SELECT ST_SRID(ST_GeomFromText('POINT (5 6)', 0)), ST_SRID(ST_Point(1, 2, 500000))"), "0|500000");
}

// The first error of a database without a catalog says what installs one, whichever catalog the
// connection expects and whichever function meets the missing table first.
TEST(MissingCatalog, FirstErrorSaysWhatToRun)
{
    const std::string hint = "; run CreateOGCTables() (or CreateGpkgTables() for a GeoPackage) first";
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quillet_missing_catalog_" + std::to_string(getpid()) + ".gpkg");
    // A file left by an earlier process with the same id would make the CREATE TABLE below fail.
    std::filesystem::remove(path);
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &plain), SQLITE_OK);
    // The file gets gpkg_contents but no gpkg_spatial_ref_sys, so the lookup of 4326 has a missing
    // table to report.
    ASSERT_EQ(sqlite3_exec(plain, "CREATE TABLE gpkg_contents(table_name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(plain);
    SqliteWithQuillet native, geopackage(path.c_str());
    ASSERT_TRUE(native.loaded() && geopackage.loaded());
    // The expected text is a std::string because it is joined with hint at run time; conn points
    // at the two local connections, which outlive the array.
    const struct {
        SqliteWithQuillet* conn;
        const char* sql;
        std::string want;
    } cases[] = {
        {&native, "SELECT ST_GeomFromText('POINT (1 2)', 4326)",
         "ERROR: ST_GeomFromText failed with SQLite error 1:'no such table: main.st_spatial_reference_systems':[1]" +
             hint},
        {&geopackage, "SELECT ST_Point(1, 2, 4326)",
         "ERROR: ST_Geometry failed with SQLite error 1:'no such table: main.gpkg_spatial_ref_sys':[1]" + hint},
    };
    // Each connection runs a single statement, so the error compared really is its first.
    for (const auto& c : cases) EXPECT_EQ(c.conn->query(c.sql), c.want) << c.sql;
    std::filesystem::remove(path);
}

TEST_F(NativeCatalog, CreatesOnlyWhatIsMissing)
{
    ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
    ASSERT_EQ(exec("DROP TABLE st_geometry_columns"), "");
    // The result counts what this call created: one table was dropped, so one comes back. Naming
    // 'main' works on the same schema as the call without an argument.
    EXPECT_EQ(q("SELECT CreateOGCTables('main')"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name = 'st_geometry_columns'"), "1");
}

TEST_F(NativeCatalog, FailureRollsBackWhatTheCallCreated)
{
    // An index holds the name of the geometry-columns table, so its creation fails.
    ASSERT_EQ(exec("CREATE TABLE x(y); CREATE INDEX st_geometry_columns ON x(y)"), "");
    EXPECT_EQ(q("SELECT CreateOGCTables()"), "ERROR: CreateOGCTables failed with SQLite error 1:'there is already an "
                                             "index named st_geometry_columns':[6]");
    // In LIKE a bare underscore matches any character, so it is escaped to be literal. The type
    // condition leaves out the index made above, whose name matches too.
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'st\\_%' ESCAPE '\\' AND type = 'table'"), "0");
    // Inside a transaction only the call's own work is undone.
    ASSERT_EQ(exec("BEGIN; CREATE TABLE mine(a)"), "");
    // rfind with position 0 can match only at the start, so this asks whether the result begins
    // with "ERROR: ".
    EXPECT_EQ(q("SELECT CreateOGCTables()").rfind("ERROR: ", 0), 0u);
    // COMMIT succeeds only if the failed call left the outer transaction open; had it rolled that
    // back, SQLite would report that no transaction is active.
    EXPECT_EQ(exec("COMMIT"), "");
    // x dates from before the transaction and mine from inside it; both survive the failed call.
    EXPECT_EQ(q("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"),
              "x,mine");
}

TEST_F(NativeCatalog, AttachedSchemaGetsTheTablesAndMainTheApplicationId)
{
    // The schema is named o"dd. As an SQL identifier its quote is doubled, while as a string
    // argument it is passed as it is, so the function has to quote the name in its own statements.
    ASSERT_EQ(exec("ATTACH ':memory:' AS \"o\"\"dd\""), "");
    EXPECT_EQ(q("SELECT CreateOGCTables('o\"dd')"), "3");
    EXPECT_EQ(q("SELECT count(*) FROM \"o\"\"dd\".sqlite_master WHERE name LIKE 'st_%'"), "4");
    EXPECT_EQ(q("SELECT count(*) FROM main.sqlite_master"), "0");
    EXPECT_EQ(q("PRAGMA application_id"), "1416588406");
    // main still answers None although it carries the application id, so the id alone does not
    // make a schema a TolvSpatialType.
    EXPECT_EQ(q("SELECT PondrelType('o\"dd'), PondrelType()"), "TolvSpatialType|None");
    // The attached catalog answers its own SRIDs.
    EXPECT_EQ(q("SELECT srid, srtext FROM \"o\"\"dd\".st_spatial_reference_systems WHERE srid = 300000"),
              "300000|UNKNOWN");
}

TEST_F(NativeCatalog, ArgumentErrors)
{
    // The first five calls are refused for their arguments. 'nowhere' is a valid text argument, so
    // it gets past those checks and fails when the schema's sqlite_master is read.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT CreateOGCTables(NULL)", "ERROR: Invalid argument type for CreateOGCTables"},
        {"SELECT CreateOGCTables(1)", "ERROR: Invalid argument type for CreateOGCTables"},
        {"SELECT CreateOGCTables('main', 'x')", "ERROR: Too many arguments for CreateOGCTables"},
        {"SELECT PondrelType(1)", "ERROR: Invalid argument type for PondrelType"},
        {"SELECT PondrelType('main', 'x')", "ERROR: Too many arguments for PondrelType"},
        {"SELECT CreateOGCTables('nowhere')",
         "ERROR: CreateOGCTables failed with SQLite error 1:'no such table: nowhere.sqlite_master':[1]"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

TEST_F(NativeCatalog, OtherSpatialCatalogsBlockTheInstall)
{
    struct Case {
        const char* tables;
        const char* message;
    };
    // The combination of tables picks the message: all three mean SpatiaLite, the first two a
    // probable SpatiaLite or FDO, and one alone is only suspicious. Spatial_Ref_Sys shows that
    // names match without regard to case and that the message uses the lower-case spelling.
    const Case cases[] = {
        {"geometry_columns, spatial_ref_sys, spatialite_history",
         "Install of TOLV spatial type tables in a database where SpatiaLite has already been installed is not "
         "allowed."},
        {"geometry_columns, spatial_ref_sys", "Spatial type (probably SpatiaLite or FDO) already installed in database."},
        {"geometry_columns",
         "Suspicious table that may be part of an incompatible spatial type install geometry_columns found -- tables "
         "not created."},
        {"Spatial_Ref_Sys",
         "Suspicious table that may be part of an incompatible spatial type install spatial_ref_sys found -- tables "
         "not created."},
        {"spatialite_history",
         "Suspicious table that may be part of an incompatible spatial type install spatialite_history found -- "
         "tables not created."},
    };
    for (const Case& c : cases) {
        // Each case needs its own connection, since tables left from an earlier case would change
        // the combination and so the message.
        SqliteWithQuillet conn;
        ASSERT_TRUE(conn.loaded());
        std::string tables = c.tables;
        // Splits the list at ", ". For "geometry_columns, spatial_ref_sys" the first name ends at
        // 16 and the next starts at 18; the last one ends at the size, 33, and start becomes 35,
        // which ends the loop.
        for (size_t start = 0; start < tables.size();) {
            size_t end = tables.find(", ", start);
            if (end == std::string::npos) end = tables.size();
            // A single column x is enough, because the refusal goes by the table names and not by
            // their columns.
            conn.query("CREATE TABLE " + tables.substr(start, end - start) + "(x)");
            start = end + 2;
        }
        EXPECT_EQ(conn.query("SELECT CreateOGCTables()"), std::string("ERROR: ") + c.message) << c.tables;
        // The refusal leaves no catalog table behind.
        EXPECT_EQ(conn.query("SELECT count(*) FROM sqlite_master WHERE name LIKE 'st\\_%' ESCAPE '\\'"), "0");
    }
}

TEST_F(NativeCatalog, SpatiaLiteDatabaseIsRefused)
{
    // A file is needed because one connection writes the SpatiaLite metadata and another, with
    // quillet loaded, opens it afterwards.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quillet_native_catalog_spatialite_" + std::to_string(getpid()) + ".db");
    std::filesystem::remove(path);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // SQLite keeps extension loading off by default, so it has to be enabled before the load
        // below.
        sqlite3_enable_load_extension(db, 1);
        char* err = nullptr;
        const int rc = sqlite3_load_extension(db, "mod_spatialite", nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) {
            // GTEST_SKIP returns from the test, so the handle has to be closed before it.
            sqlite3_close(db);
            GTEST_SKIP() << "mod_spatialite is not installed (tools/deps.sh installs it)";
        }
        ASSERT_EQ(sqlite3_exec(db, "SELECT InitSpatialMetadata(1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    SqliteWithQuillet conn(path.c_str());
    ASSERT_TRUE(conn.loaded());
    EXPECT_EQ(conn.query("SELECT CreateOGCTables()"),
              "ERROR: Install of TOLV spatial type tables in a database where SpatiaLite has already been installed "
              "is not allowed.");
    EXPECT_EQ(conn.query("SELECT PondrelType()"), "SpatiaLite");
    std::filesystem::remove(path);
}

TEST_F(NativeCatalog, CatalogWritersRunOnlyFromTopLevelSql)
{
    // Creating a view does not run its query, so all three statements succeed and a refusal can
    // show only when the view is read.
    ASSERT_EQ(exec("CREATE VIEW install AS SELECT CreateOGCTables() AS n; CREATE VIEW ids AS SELECT Next_RowID('t');"
                   "CREATE VIEW kind AS SELECT PondrelType() AS k"),
              "");
    // "unsafe use of" is SQLite's own message for a function that may not be called from a view.
    // PondrelType, which only reports the kind of catalog, still answers from one.
    EXPECT_EQ(q("SELECT n FROM install"), "ERROR: unsafe use of CreateOGCTables()");
    EXPECT_EQ(q("SELECT * FROM ids"), "ERROR: unsafe use of Next_RowID()");
    EXPECT_EQ(q("SELECT k FROM kind"), "None");
}

// Adds hand-made registry and generator tables to the plain connection; CreateOGCTables is not
// called for them.
class PondrelUtilities : public NativeCatalog {
protected:
    void SetUp() override
    {
        NativeCatalog::SetUp();
        // Three generators for three situations: Parcels has the ids 10 to 12, roads has a count
        // of -1 and so no limit, and broken has a count of 0.
        ASSERT_EQ(exec("CREATE TABLE PDL_TableRegistry(registration_id INTEGER, table_name TEXT);"
                       "CREATE TABLE PDL_RowidGenerators(registration_id INTEGER, base_id INTEGER, num_ids INTEGER, "
                       "last_id INTEGER);"
                       "INSERT INTO PDL_TableRegistry VALUES (1, 'Parcels'), (2, 'roads'), (3, 'broken');"
                       "INSERT INTO PDL_RowidGenerators VALUES (1, 10, 3, NULL), (2, 500, -1, NULL), (3, 7, 0, NULL)"),
                  "");
    }
    // quote() turns a NULL last_id into the text NULL, so an unused generator is visible in the
    // comparison.
    std::string generators() { return q("SELECT registration_id, base_id, num_ids, quote(last_id) FROM PDL_RowidGenerators"); }
};

TEST_F(PondrelUtilities, NextRowIdConsumesTheLargestGenerator)
{
    EXPECT_EQ(q("SELECT PondrelType()"), "TolvPondrel");
    // The table is registered as 'Parcels', so the lookup ignores case.
    EXPECT_EQ(q("SELECT Next_RowID('parcels')"), "10");
    // Taking id 10 moves base_id from 10 to 11, lowers num_ids from 3 to 2 and records 10 as
    // last_id.
    EXPECT_EQ(generators(), "1|11|2|10\n2|500|-1|NULL\n3|7|0|NULL");
    // The schema may be given or NULL. Both calls in the one statement take an id of their own,
    // which uses up the generator.
    EXPECT_EQ(q("SELECT Next_RowID('main', 'PARCELS'), Next_RowID(NULL, 'parcels')"), "11|12");
    // The last id of a row removes it.
    EXPECT_EQ(generators(), "2|500|-1|NULL\n3|7|0|NULL");
    // Parcels is still registered, but without a generator row it gets the same error as an
    // unknown table.
    EXPECT_EQ(q("SELECT Next_RowID('parcels')"), "ERROR: Next_RowID: table not found or is not registered with pondrel.");
    // A row without limit is never removed.
    EXPECT_EQ(q("SELECT Next_RowID('roads') + Next_RowID('roads')"), "1001");
    EXPECT_EQ(generators(), "2|502|-1|501\n3|7|0|NULL");
    // A row with a count of 0 that is the largest one is corrupt; a larger row wins over it.
    EXPECT_EQ(q("SELECT Next_RowID('broken')"), "ERROR: Next_RowID: Corrupted Generator entry.");
    ASSERT_EQ(exec("INSERT INTO PDL_RowidGenerators VALUES (3, 90, 5, NULL)"), "");
    // The new row's count of 5 beats the corrupt row's 0, so its base_id of 90 is handed out.
    EXPECT_EQ(q("SELECT Next_RowID('broken')"), "90");
}

TEST_F(PondrelUtilities, NextRowIdArgumentsAndMissingTables)
{
    // The order matters: the DROP in the middle changes the answers after it. Without a schema the
    // function then says that it requires a Pondrel, while with 'main' the missing table's SQLite
    // error comes through. The message for three arguments is SQLite's own, for a count no
    // registered form takes.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT Next_RowID(1, 'parcels')", "ERROR: Invalid type for argument 1 for Next_RowID"},
        {"SELECT Next_RowID(5)", "ERROR: Invalid type for table argument for Next_RowID"},
        {"SELECT Next_RowID('main', NULL)", "ERROR: Invalid type for table argument for Next_RowID"},
        {"SELECT Next_RowID('a', 'b', 'c')", "ERROR: wrong number of arguments to function Next_RowID()"},
        {"DROP TABLE PDL_RowidGenerators", ""},
        {"SELECT Next_RowID('parcels')", "ERROR: Next_RowID requires a Pondrel."},
        {"SELECT Next_RowID('main', 'parcels')",
         "ERROR: Next_RowID failed with SQLite error 1:'no such table: main.PDL_RowidGenerators':[1]"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

TEST_F(NativeCatalog, GlobalIdsAndTransactionTime)
{
    ASSERT_EQ(exec("CREATE TABLE n(i); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 64) "
                   "INSERT INTO n SELECT i FROM c"),
              "");
    // The ids are stored so that the queries below look at the same values. The function has to
    // run anew for each row; a result reused across the statement would leave one distinct id
    // instead of 64.
    ASSERT_EQ(exec("CREATE TABLE g AS SELECT Next_GlobalID() AS id FROM n"), "");
    // 38 characters are the 36 of a hyphenated GUID and its two braces.
    EXPECT_EQ(q("SELECT count(DISTINCT id), min(length(id)), max(length(id)) FROM g"), "64|38|38");
    // With the brace at position 1, the first hyphen is at 10, the version digit at 16 and the
    // variant digit at 21. The stars in the GLOB pattern match any length, so substr pins these
    // positions. GLOB minds case, so the last condition rules out lower-case digits.
    EXPECT_EQ(q("SELECT count(*) FROM g WHERE id GLOB '{[0-9A-F]*-*-4*-[89AB]*-*}' AND substr(id, 16, 1) = '4' AND "
                "substr(id, 21, 1) IN ('8', '9', 'A', 'B') AND substr(id, 10, 1) = '-' AND id NOT GLOB '*[a-f]*'"),
              "64");
    // The tolerance is in days: 1e-4 of a day is about 8.6 seconds.
    EXPECT_EQ(q("SELECT abs(pdl_transaction_time() - julianday('now')) < 1e-4, typeof(pdl_transaction_time())"),
              "1|real");
}

// A spatial reference whose text is WKT2 (as the library writes it for EPSG 4326) gives
// geometries their coordinate system like a WKT1 one. The catalog serves 4326 itself from
// the library: the WKT2 text goes into a user-defined system.
TEST_F(NativeCatalog, SpatialReferenceTextMayBeWkt2)
{
    ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
    void* gcs = qo_factory_by_type(0x1, 4326);
    ASSERT_TRUE(gcs);
    char text[4096];
    ASSERT_EQ(qo_formatter_object_to_str(gcs, nullptr, 0x100000, sizeof text, text), 0);
    // The text is already in the local buffer, so the object is no longer needed.
    qo_object_del(gcs);
    // Guards the premise: if the library wrote WKT1 here, the rest could pass without WKT2 ever
    // being read.
    ASSERT_EQ(std::string(text).rfind("GEODCRS[", 0), 0u) << text;
    sqlite3_stmt* st = nullptr;
    // The text contains double quotes and is bound as a parameter, so it needs no escaping. srid
    // is left out of the columns, so the new row gets its number on insertion.
    ASSERT_EQ(sqlite3_prepare_v2(conn_.db(),
                                 "INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                                 "xyunits) VALUES ('EPSG', 4326, ?, -400, -400, 1e9)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, text, -1, SQLITE_TRANSIENT);
    // A failure here does not end the test, so the statement is still finalized.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(conn_.db());
    sqlite3_finalize(st);
    // The SRID is the rowid of the new row, so it has to be read on the same connection before
    // anything else is inserted.
    const std::string srid = q("SELECT last_insert_rowid()");
    // The stored text still starts as WKT2, so the geometries below depend on that form being
    // understood.
    EXPECT_EQ(q("SELECT substr(srtext, 1, 8) FROM st_spatial_reference_systems WHERE srid = " + srid), "GEODCRS[");
    EXPECT_EQ(q("SELECT ST_SRID(ST_GeomFromText('POINT (1 2)', " + srid + "))"), srid);
    EXPECT_EQ(q("SELECT ST_AsText(ST_GeomFromText('POINT (1 2)', " + srid + "))"), "POINT ( 1.0 2.0)");
}

}  // namespace
