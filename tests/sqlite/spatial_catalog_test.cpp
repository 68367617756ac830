// Geometry columns and spatial indexes through the built libquillet: AddGeometryColumn, the
// R-tree lifecycle (create, triggers, rebuild, drop) and dropping and renaming geometry tables
// in the native catalog and in GeoPackages made by CreateGpkgTables and by ogr2ogr, checked
// with SQLite's integrity and foreign-key checks, ogrinfo and GDAL's GeoPackage validator.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "support/sqlite_fixture.h"
#include "support/command_output.h"

namespace {

using qtest::SqliteWithQuillet;

// Each test sends SQL to the library's functions over a real SQLite connection and compares the
// text that comes back, with failures read as strings that start with "ERROR: ". CatalogTest owns
// the current connection; the fixtures derived from it install the native catalog, a GeoPackage
// file, or either one by a flag. Opening again replaces the connection, so an in-memory database
// starts afresh while a file keeps its state. Most tests run as one sequence in which later
// expectations count on the rows, indexes and catalog numbers that earlier statements left, so
// statements cannot be reordered freely.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// An argument error of AddGeometryColumn as reported: the fixed text, then the form of the call.
std::string with_form(const std::string& text)
{
    // The literals must match the library's text exactly, as most callers compare whole strings.
    // Only errors about the number of arguments or about an argument by its number carry this
    // tail; a bad value, such as an unknown dimension, is expected without it.
    return "ERROR: " + text +
           "; expected AddGeometryColumn(schema, table, column, srid, geometry type[, dimension][, null option]), "
           "the schema first (NULL for main), e.g. AddGeometryColumn(NULL, 'places', 'geom', 4326, 'POINT', 'XY')";
}

// A scratch directory for the test's files, removed afterwards.
class ScratchDir {
public:
    // Needs a running test, because current_test_info() is null outside one; a local variable in a
    // test body or a member of a fixture both qualify. The process id keeps parallel runs apart
    // and the test name keeps the tests of one process apart.
    ScratchDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("quillet_catalog_" + std::to_string(getpid()) + "_" + info->name());
        // A run that ended without its destructor may have left a directory under the same process
        // id and name. Clearing it first means that a database opened here starts empty instead of
        // already holding a catalog.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    // As a member of a derived fixture the directory is destroyed before the base class's conn_,
    // so database files can still be open at this point. POSIX systems allow open files to be
    // unlinked, and the connection closes afterwards.
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    // Builds the path only; the file comes into being when SQLite or another program opens it. The
    // string is returned by value, so a c_str() taken from the result is valid only until the end
    // of the full expression.
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Base of the fixtures below. There is no connection until open() runs, and q() and exec() use it
// unchecked, so each test or SetUp opens one first and reopens after any conn_.reset().
class CatalogTest : public ::testing::Test {
protected:
    // Meant for one statement whose result matters. The expectations show the format: columns
    // joined by '|', rows by a newline, an empty string when there is no row, and "ERROR: " plus
    // the message on failure.
    std::string q(const std::string& sql) { return conn_->query(sql); }
    // Runs every statement of SQL; "" or "ERROR: <message>".
    std::string exec(const std::string& sql)
    {
        // sqlite3_exec stops at the first failing statement, and those before it keep their effect
        // unless a transaction is open. Result rows are dropped, since no callback is given, so
        // q() is the one to use for values.
        char* err = nullptr;
        const int rc = sqlite3_exec(conn_->db(), sql.c_str(), nullptr, nullptr, &err);
        // The message can be null even when the code is an error, and building a std::string from
        // null is undefined, hence the inner test. The text is copied here because the next line
        // releases it.
        std::string out = rc == SQLITE_OK ? "" : std::string("ERROR: ") + (err ? err : "");
        // SQLite allocated the message, so SQLite has to free it; a null pointer is accepted,
        // which covers the success case.
        sqlite3_free(err);
        return out;
    }
    // Callable repeatedly within a test. The new connection is built before the assignment
    // destroys the old one, so for a moment both exist; a test that needs the file closed first
    // calls conn_.reset() itself.
    void open(const char* path = ":memory:")
    {
        conn_ = std::make_unique<SqliteWithQuillet>(path);
        // A fatal assertion returns from this function only. The caller goes on, so a library that
        // fails to load shows up here first and then as errors in the statements that follow.
        ASSERT_TRUE(conn_->loaded()) << conn_->load_error();
        // Skips the disk syncs, which would only matter after a power loss or a system crash.
        // Other connections and programs still see everything that was committed.
        q("PRAGMA synchronous = OFF");
    }
    // Removes the connection's checks of a registered column, as a program without them writes:
    // the tests of files holding what those programs may have stored use it.
    std::string without_checks(const std::string& table, const std::string& column)
    {
        std::string sql;
        // The checks are TEMP triggers, so they belong to this connection and dropping them
        // changes nothing in the file. IF EXISTS allows for events that have no trigger. The names
        // are pasted in without escaping and say main, so this serves plain names in the main
        // database only.
        for (const char* event : {"insert", "update", "value insert", "value update", "index insert", "index update"})
            sql += std::string("DROP TRIGGER IF EXISTS temp.\"st_colcheck ") + event + " 4:main." + table + "." + column +
                   "\";";
        return exec(sql);
    }
    // The database keeps its integrity and its foreign keys.
    void expect_consistent()
    {
        // integrity_check gives the single row "ok" when it finds nothing. foreign_key_check
        // returns a row for each violation, whether or not enforcement is switched on, so an empty
        // result means that no catalog row refers to a missing parent.
        EXPECT_EQ(q("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(q("PRAGMA foreign_key_check"), "");
    }
    // Resetting it closes the database. Tests do that before another program or a second
    // connection works on the file, and then call open() again to see the outcome.
    std::unique_ptr<SqliteWithQuillet> conn_;
};

// The R-tree rows beside the boxes of the table's geometries, as text; they must agree.
constexpr const char* kNativeIndexRows =
    "SELECT group_concat(printf('%d:%.3f,%.3f,%.3f,%.3f', pkid, minx, maxx, miny, maxy), ' ') FROM (SELECT * FROM "
    "st_spindex__parcels_shape ORDER BY pkid)";
// Produces the same format as kNativeIndexRows, so the two can be compared as strings: a unit box
// at the origin in row 1 gives "1:0.000,1.000,0.000,1.000". NULL and empty geometries are left out
// because they have no box and no index entry. Three decimals hide the rounding of the R-tree's
// 32-bit coordinates, and the ordered subquery fixes the sequence that group_concat sees.
constexpr const char* kNativeTableBoxes =
    "SELECT group_concat(printf('%d:%.3f,%.3f,%.3f,%.3f', rowid, ST_MinX(shape), ST_MaxX(shape), ST_MinY(shape), "
    "ST_MaxY(shape)), ' ') FROM (SELECT rowid, shape FROM parcels WHERE shape IS NOT NULL AND NOT ST_IsEmpty(shape) "
    "ORDER BY rowid)";

// Returns an SQL expression, not a geometry. The ring visits (x, y), (x+size, y), (x+size, y+size)
// and returns, so it is a triangle whose bounding box is the whole square; the index tests look at
// that box. For example square(7, 7, 2) has the box 7 to 9 on both axes. Any column it is stored
// in must accept a multipolygon in system 4326.
std::string square(double x, double y, double size)
{
    // std::to_string writes six decimals, so 1 becomes 1.000000; the small whole numbers passed in
    // lose nothing.
    auto n = [](double v) { return std::to_string(v); };
    return "ST_GeomFromText('MULTIPOLYGON (((" + n(x) + " " + n(y) + ", " + n(x + size) + " " + n(y) + ", " +
           n(x + size) + " " + n(y + size) + ", " + n(x) + " " + n(y) + ")))', 4326)";
}

// Every test starts with an in-memory database that holds the native catalog and a table parcels
// without a geometry column.
class NativeColumns : public CatalogTest {
protected:
    // Also called directly by a test that wants a fresh database in the middle of its run: open()
    // discards the previous in-memory database with everything in it.
    void SetUp() override
    {
        open();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        // The INTEGER PRIMARY KEY makes fid an alias of the row id, so the row id survives VACUUM.
        // CreateSpatialIndex insists on that; without the key the tests that build an index on
        // parcels would be refused.
        ASSERT_EQ(exec("CREATE TABLE parcels(fid INTEGER PRIMARY KEY, id INTEGER, name TEXT)"), "");
    }
    // The arguments are pasted into the call as SQL text, so the caller quotes strings and writes
    // NULL itself. A success returns a number that rises with each column registered in that
    // database: 1 for the first, 2 for the next.
    std::string add_column(const std::string& arguments) { return q("SELECT AddGeometryColumn(" + arguments + ")"); }
    // An index of TABLE.COLUMN (registered) as earlier versions made it, also on a table without
    // an INTEGER PRIMARY KEY: the R-tree, triggers that call the index functions, the catalog word.
    void legacy_index(const std::string& schema, const std::string& table, const std::string& column)
    {
        // The name stands quoted in two roles below: as a table in DELETE FROM, and as the first
        // argument of the index functions, where SQLite finds no such column and falls back to
        // reading it as a string. Table and column are not escaped, so only plain names may be
        // passed.
        const std::string rtree = "\"st_spindex__" + table + "_" + column + "\"";
        // Builds one AFTER trigger and ends it with a semicolon, so that the pieces chain into a
        // single script. The schema qualifies the trigger's name, and the table after ON is then
        // looked up in that same schema.
        auto trigger = [&](const char* word, const std::string& rest) {
            return "CREATE TRIGGER " + schema + ".\"st_" + word + "_trigger_" + table + "_" + column + "\" AFTER " +
                   rest + ";";
        };
        // Shared end of the three triggers that store a box: the new geometry, the new row id and
        // the index type 2, then the end of the body. TriggerFunctions shows another type, 3,
        // being refused.
        const std::string update = ",NEW." + column + ",NEW._ROWID_,2); END";
        // Updates are split by row id. When it stays the same one call replaces the entry; when it
        // changes, the entry under the old id is deleted first, or it would remain beside the new
        // one. Rows already in the table are not loaded, so the R-tree starts empty until a write
        // or a rebuild. The closing UPDATE finds the catalog row by table name alone, which
        // suffices with one geometry column per table.
        ASSERT_EQ(exec("CREATE VIRTUAL TABLE " + schema + "." + rtree + " USING RTREE (pkid,minx,maxx,miny,maxy);" +
                       trigger("insert", "INSERT ON " + table + " FOR EACH ROW BEGIN SELECT InsertIndexEntry (" +
                                             rtree + update) +
                       trigger("delete", "DELETE ON " + table + " FOR EACH ROW BEGIN DELETE FROM " + rtree +
                                             " WHERE pkid = OLD._ROWID_; END") +
                       trigger("update", "UPDATE OF " + column + " ON " + table + " WHEN OLD._ROWID_ = NEW._ROWID_ "
                                         "BEGIN SELECT UpdateIndexEntry (" + rtree + update) +
                       trigger("update1", "UPDATE OF " + column + " ON " + table + " WHEN OLD._ROWID_ != NEW._ROWID_ "
                                          "BEGIN DELETE FROM " + rtree + " WHERE pkid = OLD._ROWID_; SELECT "
                                          "UpdateIndexEntry (" + rtree + update) +
                       "UPDATE " + schema + ".st_geometry_columns SET spatial_index_type = 'RTREEXY' WHERE "
                       "f_table_name = '" + table + "'"),
                  "");
    }
    // parcels.shape with an index and three rows: a square, a NULL and an empty geometry.
    void indexed_parcels()
    {
        // Builds the usual starting point of the index tests. The rows go in before the index
        // exists, so CreateSpatialIndex has to load them itself. A failed assertion here leaves
        // only this helper, and the test continues.
        ASSERT_EQ(add_column("NULL, 'parcels', 'shape', 4326, 'multipolygon'"), "1");
        // Three kinds of content for the loader to tell apart: of the rows 1, 2 and 3 only the
        // first has a box, so the finished index holds one entry.
        ASSERT_EQ(exec("INSERT INTO parcels(rowid, id, shape) VALUES (1, 1, " + square(0, 0, 1) + "), (2, 2, NULL), "
                       "(3, 3, ST_GeomFromText('MULTIPOLYGON EMPTY', 4326))"),
                  "");
        ASSERT_EQ(q("SELECT CreateSpatialIndex(NULL, 'parcels', 'shape', 'rtreexy')"), "1");
    }
};

// Registers a Z column, then offers values that are no geometry twice: once with the connection's
// own triggers in place and once with only the constraint stored in the table.
TEST_F(NativeColumns, AddGeometryColumnRegistersTheColumn)
{
    // The ST_ prefix and mixed case are accepted. No dimension is passed, so it follows from the
    // type name: the Z gives type 1006 and dimension 3 in the catalog row.
    EXPECT_EQ(add_column("NULL, 'parcels', 'shape', 4326, 'ST_MultiPolygonZ'"), "1");
    EXPECT_EQ(q("SELECT f_table_name, f_geometry_column, geometry_type, coord_dimension, srid, spatial_index_type "
                "FROM st_geometry_columns"),
              "parcels|shape|1006|3|4326|NONE");
    EXPECT_EQ(add_column("NULL, 'parcels', 'other', 4326, 'point'"),
              "ERROR: AddGeometryColumn: Only 1 geometry column is currently allowed per table");
    // The column admits NULL and native geometry blobs only.
    EXPECT_EQ(exec("INSERT INTO parcels(shape) VALUES (NULL)"), "");
    EXPECT_EQ(exec("INSERT INTO parcels(shape) SELECT ST_GeomFromText('MULTIPOLYGON Z (((0 0 1, 1 0 1, 1 1 1, 0 0 "
                   "1)))', 4326)"),
              "");
    // Two blobs of different lengths and one text. The triggers word the two kinds differently, so
    // each value carries its own expected message.
    const std::pair<const char*, const char*> refused[] = {
        {"zeroblob(17)", "ERROR: ST_Geometry: the value is no geometry blob and cannot be stored in a geometry column"},
        {"x'65000000000000000000000000000000000000'",
         "ERROR: ST_Geometry: the value is no geometry blob and cannot be stored in a geometry column"},
        {"'text'", "ERROR: ST_Geometry: a text value is no geometry and cannot be stored in a geometry column"},
    };
    for (const auto& [bad, want] : refused)
        EXPECT_EQ(exec(std::string("INSERT INTO parcels(shape) VALUES (") + bad + ")"), want) << bad;
    // Without the connection's checks the table's check constraint refuses them.
    ASSERT_EQ(without_checks("parcels", "shape"), "");
    // The CHECK clause is part of the table's definition, so it holds for connections without the
    // triggers too. SQLite appends the text of the constraint to its message, which is why only
    // the beginning is compared.
    for (const auto& [bad, want] : refused)
        EXPECT_TRUE(starts_with(exec(std::string("INSERT INTO parcels(shape) VALUES (") + bad + ")"),
                                "ERROR: CHECK constraint failed"))
            << bad;
}

// Runs AddGeometryColumn through its argument forms by table. The numbers in the messages count
// from the schema: schema 1, table 2, column 3, srid 4, type 5, dimension 6.
TEST_F(NativeColumns, TypesDimensionsAndArguments)
{
    // One call and its outcome. A null row marks a call that must be refused, and the loop then
    // checks that neither a catalog row nor a table column was left.
    struct Case {
        const char* arguments;  // after the table
        std::string want;
        const char* row;  // geometry_type|coord_dimension when added
    };
    // Some outcomes are easy to misread. With 'polygon', 'null' the null option stands in the
    // dimension's place and the dimension comes from the type, giving 3|2. Type 7 is known but
    // unsupported, while 8 is not recognized at all. The value 1.5 is a wrong kind of argument,
    // not an unknown type. System -1 is accepted although 1 is not found. The long column name has
    // 33 characters.
    const Case cases[] = {
        {"'c', 4326, 1006", "1", "1006|3"},
        {"'c', 4326, 'st_GEOMETRY'", "1", "0|2"},
        {"'c', 4326, 'pointm', 'xym'", "1", "2001|3"},
        {"'c', 4326, 'pointm', 5", "1", "2001|3"},
        {"'c', 4326, 'linestringzm', 'XYZM', 'NULL'", "1", "3002|4"},
        {"'c', -1, 'polygon', 'null'", "1", "3|2"},
        {"'c', 4326, 'curvezm'", "ERROR: Unsupported geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, 7", "ERROR: Unsupported geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, 'geomcollection'", "ERROR: Unsupported geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, 3015", "ERROR: Unsupported geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, 8", "ERROR: Unrecognized geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, 1008", "ERROR: Unrecognized geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, 3016", "ERROR: Unrecognized geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, -1", "ERROR: Unrecognized geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, 'ST_'", "ERROR: Unrecognized geometry type for AddGeometryColumn", nullptr},
        {"'c', 4326, 1.5", with_form("Invalid type for argument 5 for AddGeometryColumn"), nullptr},
        {"'c', 4326, 'point', 'xyz'", "ERROR: Dimension and geometry type mismatch for AddGeometryType", nullptr},
        {"'c', 4326, 'point', 6", "ERROR: Invalid dimension for AddGeometryColumn", nullptr},
        {"'c', 4326, 'point', 'xyzzy'", "ERROR: Invalid dimension for AddGeometryColumn", nullptr},
        {"'c', 4326, 'point', 2.0", with_form("Invalid type for argument 6 for AddGeometryColumn"), nullptr},
        {"'c', 4326, 'point', 'xy', 1", "ERROR: Invalid type for not_null for AddGeometryColumn", nullptr},
        {"'c', 4326, 'point', 'xy', 'maybe'", "ERROR: Invalid not_null option for AddGeometryColumn", nullptr},
        {"'c', 1, 'point'", "ERROR: AddGeometryColumn: srid not found.", nullptr},
        {"'c', '4326', 'point'", with_form("Invalid type for argument 4 for AddGeometryColumn"), nullptr},
        {"'c', 4326", with_form("Invalid number of arguments for AddGeometryColumn"), nullptr},
        {"'c', 4326, 'point', 'xy', 'null', 'x'", with_form("Invalid number of arguments for AddGeometryColumn"),
         nullptr},
        {"NULL, 4326, 'point'", with_form("Invalid type for argument 3 for AddGeometryColumn"), nullptr},
        {"'c23456789012345678901234567890123', 4326, 'point'", "ERROR: Column name too long for AddGeometryColumn",
         nullptr},
    };
    for (const Case& c : cases) {
        // A table may have one geometry column only, so without a fresh database each case after
        // the first success would fail for that reason instead of its own.
        SetUp();
        EXPECT_EQ(add_column(std::string("NULL, 'parcels', ") + c.arguments), c.want) << c.arguments;
        // A refused call leaves the catalog empty, so this gives an empty string, which the next
        // comparison expects when the case has no row.
        const std::string row = q("SELECT geometry_type || '|' || coord_dimension FROM st_geometry_columns");
        EXPECT_EQ(row, c.row ? c.row : "") << c.arguments;
        // A refused call leaves the table as it was.
        if (!c.row) {
            // The three are fid, id and name. A fourth would mean that the column had been added
            // and not taken back.
            EXPECT_EQ(q("SELECT count(*) FROM pragma_table_info('parcels')"), "3") << c.arguments;
        }
    }
    // These run on the database of the last case above, which was refused, so parcels still has no
    // geometry column and each error is due to the arguments alone.
    const std::pair<const char*, std::string> others[] = {
        {"1, 'parcels', 'c', 4326, 'point'", with_form("Invalid type for argument 1 for AddGeometryColumn")},
        {"NULL, 2, 'c', 4326, 'point'", with_form("Invalid type for argument 2 for AddGeometryColumn")},
        {"NULL, 'nowhere', 'c', 4326, 'point'", "ERROR: AddGeometryColumn: Table main.nowhere not found."},
        // The arguments of a catalog whose functions take no schema: the error shows the form.
        {"'parcels', 'geom', 4326, 'POINT', 'XY'", with_form("Invalid type for argument 3 for AddGeometryColumn")},
    };
    // In the call without a schema everything shifts by one place: 'parcels' is taken as the
    // schema, 'geom' as the table, and 4326 lands where the column name belongs, so argument 3 is
    // reported.
    for (const auto& [arguments, want] : others) EXPECT_EQ(add_column(arguments), want) << arguments;
    // One row is enough to make the table non-empty, and that row would have no value for a
    // mandatory column.
    ASSERT_EQ(exec("INSERT INTO parcels(id) VALUES (1)"), "");
    EXPECT_EQ(add_column("NULL, 'parcels', 'c', 4326, 'point', 'NOT NULL'"),
              "ERROR: AddGeometryColumn: NOT NULL can only be specified for empty tables");
    // A mandatory native column has no default; the host adds it to an empty table only.
    ASSERT_EQ(exec("CREATE TABLE empty(id)"), "");
    EXPECT_EQ(add_column("'main', 'empty', 'c', 4326, 'point', 'xy', 'NOT NULL'"), "1");
    // The insert names id only, so c would be NULL. SQLite appends the column's name to the
    // message, hence the comparison of its start.
    EXPECT_TRUE(starts_with(exec("INSERT INTO empty(id) VALUES (1)"), "ERROR: NOT NULL constraint failed")); 
    EXPECT_EQ(add_column(std::string("NULL, '") + std::string(161, 't') + "', 'c', 4326, 'point'"),
              "ERROR: Table name too long for AddGeometryColumn");
}

// Covers how names are matched and stored, and what remains when the catalog write fails after the
// table has already been altered.
TEST_F(NativeColumns, TableNamesAndTablesThatCannotTakeAColumn)
{
    // SQLite accepts any white space between WITHOUT and ROWID; the two blanks make sure that
    // recognizing such a table does not depend on its exact spelling. In the third table the
    // doubled quote inside the quoted name stands for a single one.
    ASSERT_EQ(exec("CREATE TABLE Roads(id INTEGER); CREATE TABLE w(k INTEGER PRIMARY KEY, v) WITHOUT  ROWID;"
                   "CREATE TABLE \"odd \"\" name\"(id)"),
              "");
    // The call says 'roads' and the table is Roads. It is found without regard to ASCII case, and
    // the catalog row takes the table's own spelling, as the query below shows.
    EXPECT_EQ(add_column("NULL, 'roads', 'shape', 4326, 'point'"), "1");
    // Within the SQL string a double quote is an ordinary character. The library has to double it
    // when it builds its own statements, in both the table's and the column's name.
    EXPECT_EQ(add_column("NULL, 'odd \" name', 'sh\"ape', 4326, 'point'"), "2");
    EXPECT_EQ(q("SELECT f_table_name || '/' || f_geometry_column FROM st_geometry_columns ORDER BY gcid"),
              "Roads/shape\nodd \" name/sh\"ape");
    // Shows that the checks work on a table and a column whose names contain quotes, not merely
    // that the registration went through.
    EXPECT_EQ(exec("INSERT INTO \"odd \"\" name\"(\"sh\"\"ape\") VALUES (x'00')"),
              "ERROR: ST_Geometry: the value is no geometry blob and cannot be stored in a geometry column");
    EXPECT_EQ(add_column("NULL, 'w', 'shape', 4326, 'point'"),
              "ERROR: WITHOUT ROWID tables may not have geometry columns.");
    // A failure after the column was added takes the column back with it.
    ASSERT_EQ(exec("CREATE TRIGGER no_rows BEFORE INSERT ON st_geometry_columns BEGIN SELECT RAISE(ABORT, 'full'); "
                   "END"),
              "");
    // Error 19 is SQLite's constraint code, raised by the trigger's ABORT, and its text 'full' is
    // passed on inside the function's own message.
    EXPECT_EQ(add_column("NULL, 'parcels', 'shape', 4326, 'point'"),
              "ERROR: AddGeometryColumn failed with SQLite error 19:'full':[12]");
    // The ALTER TABLE had already succeeded when the catalog insert failed, so a count of 0 shows
    // that both are undone together.
    EXPECT_EQ(q("SELECT count(*) FROM pragma_table_info('parcels') WHERE name = 'shape'"), "0");
    // Without the catalog.
    SqliteWithQuillet bare;
    // A second, independent connection without CreateOGCTables. It leaves conn_ alone and is
    // closed at the end of the test.
    bare.query("CREATE TABLE t(x)");
    EXPECT_EQ(bare.query("SELECT AddGeometryColumn(NULL, 't', 'g', 4326, 'point')"),
              "ERROR: OGC metadata tables not found, run CreateOGCTables before AddGeometryColumn");
}

// Applies writes one after another and compares the R-tree with boxes computed from the table
// after each, so a trigger that misses one kind of change is caught at the statement that caused
// it.
TEST_F(NativeColumns, IndexIsLoadedAndTriggersKeepItEqualToTheRows)
{
    indexed_parcels();
    // An insert, a delete and two updates: one for rows that keep their row id and one for rows
    // that change it.
    EXPECT_EQ(q("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
              "st_delete_trigger_parcels_shape\nst_insert_trigger_parcels_shape\nst_update1_trigger_parcels_shape\n"
              "st_update_trigger_parcels_shape");
    EXPECT_EQ(q("SELECT spatial_index_type FROM st_geometry_columns"), "RTREEXY");
    // Loaded with the one non-empty geometry.
    EXPECT_EQ(q(kNativeIndexRows), "1:0.000,1.000,0.000,1.000");
    // The list is cumulative. Rows 21 to 23 start as NULL, which has no entry, and get the box 1
    // to 3 later. Row 21 then moves to 30, row 22 moves to 31 and becomes empty in the same
    // statement, and 23 is deleted. Row 1 loses its geometry and row 2 gains one. What remains is
    // the boxes of rows 2 and 30.
    const char* const changes[] = {
        "INSERT INTO parcels(id, shape) VALUES (4, NULL)",
        "INSERT INTO parcels(rowid, id, shape) VALUES (10, 10, x'0000'), (11, 11, x'01')",
        "DELETE FROM parcels WHERE rowid IN (10, 11)",
        "INSERT INTO parcels(rowid, id, shape) VALUES (21, 1, NULL), (22, 2, NULL), (23, 3, NULL)",
        "UPDATE parcels SET shape = ST_GeomFromText('MULTIPOLYGON (((5 5, 6 5, 6 7, 5 5)))', 4326) WHERE rowid = 2",
        "UPDATE parcels SET shape = NULL WHERE rowid = 1",
        "UPDATE parcels SET shape = ST_GeomFromText('MULTIPOLYGON (((1 1, 3 1, 3 3, 1 1)))', 4326) WHERE rowid > 20",
        "UPDATE parcels SET rowid = 30 WHERE rowid = 21",
        "UPDATE parcels SET rowid = 31, shape = ST_GeomFromText('MULTIPOLYGON EMPTY', 4326) WHERE rowid = 22",
        "UPDATE parcels SET id = 9 WHERE rowid = 30",
        "DELETE FROM parcels WHERE rowid = 23",
    };
    for (const char* sql : changes) {
        const std::string result = exec(sql);
        // A blob that is no geometry is refused by the column or by the insert trigger.
        if (std::string(sql).find("x'0000'") != std::string::npos) {
            // Only the failure is tested, not its wording. The DELETE that follows finds no rows
            // 10 and 11, since a failing INSERT stores none of its rows.
            EXPECT_TRUE(starts_with(result, "ERROR: ")) << sql;
            continue;
        }
        EXPECT_EQ(result, "") << sql;
        EXPECT_EQ(q(kNativeIndexRows), q(kNativeTableBoxes)) << sql;
    }
    // The comparison in the loop would also pass if both sides were wrong in the same way or both
    // empty, so the final state is given in full as well.
    EXPECT_EQ(q(kNativeIndexRows), "2:5.000,6.000,5.000,7.000 30:1.000,3.000,1.000,3.000");
    // The index answers the spatial filter.
    EXPECT_EQ(q("SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 'parcels' AND filter_shape = "
                "ST_GeomFromText('POINT (5.5 6)', 4326)"),
              "2");
}

// Every refusal must come before anything is created or must undo what was, so the catalog and the
// list of schema objects are examined again after each group.
TEST_F(NativeColumns, CreateSpatialIndexRefusals)
{
    ASSERT_EQ(add_column("NULL, 'parcels', 'shape', 4326, 'multipolygon'"), "1");
    // The column is registered, so each case fails for its own argument. An unregistered column
    // that does exist in the table, name, has its own message.
    const std::pair<const char*, const char*> cases[] = {
        {"NULL, 'parcels', 'shape', 'RTREE'", "ERROR: CreateSpatialIndex: Unsuppported Spatial Index type"},
        {"NULL, 'parcels', 'shape', 2", "ERROR: Invalid type for argument 4 for CreateSpatialIndex"},
        {"1, 'parcels', 'shape', 'rtreexy'", "ERROR: Invalid type for argument 1 for CreateSpatialIndex"},
        {"NULL, NULL, 'shape', 'rtreexy'", "ERROR: Invalid type for argument 2 for CreateSpatialIndex"},
        {"NULL, 'parcels', x'00', 'rtreexy'", "ERROR: Invalid type for argument 3 for CreateSpatialIndex"},
        {"NULL, 'nowhere', 'shape', 'rtreexy'", "ERROR: CreateSpatialIndex: Table main.nowhere not found."},
        {"NULL, 'parcels', 'name', 'rtreexy'",
         "ERROR: CreateSpatialIndex: Column main.parcels.name not is registered in the GEOMETRY COLUMNS table."},
        {"NULL, 'parcels', 'c23456789012345678901234567890123', 'rtreexy'",
         "ERROR: Column name too long for CreateSpatialIndex"},
    };
    for (const auto& [arguments, want] : cases)
        EXPECT_EQ(q(std::string("SELECT CreateSpatialIndex(") + arguments + ")"), want) << arguments;
    // An underscore is a wildcard in LIKE, so it is escaped to mean itself; the C++ literal
    // doubles each backslash. The pattern covers the R-tree, its shadow tables and the triggers.
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'st\\_%\\_parcels\\_%' ESCAPE '\\'"), "0");
    // The index keys its boxes on row ids: a table whose row ids VACUUM may renumber is refused.
    for (const char* table : {"plain(name TEXT)", "desc_key(id INTEGER PRIMARY KEY DESC, name TEXT)",
                              "text_key(id TEXT PRIMARY KEY)", "pair_key(a INTEGER, b INTEGER, PRIMARY KEY (a, b))"}) {
        // Cuts the definition at its parenthesis, so "plain(name TEXT)" gives plain.
        const std::string name = std::string(table).substr(0, std::string(table).find('('));
        ASSERT_EQ(exec(std::string("CREATE TABLE ") + table), "") << table;
        // Registering must still work for these tables; only the index is refused. The number
        // returned differs on each turn, so any result other than an error will do.
        ASSERT_EQ(starts_with(add_column("NULL, '" + name + "', 'g', 4326, 'point'"), "ERROR"), false) << table;
        EXPECT_EQ(q("SELECT CreateSpatialIndex(NULL, '" + name + "', 'g', 'rtreexy')"),
                  "ERROR: CreateSpatialIndex: Table main." + name + " needs an INTEGER PRIMARY KEY column: the index "
                  "keys its boxes on the row id, which VACUUM may renumber in a table without one.")
            << table;
        EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'st\\_%\\_" + name + "\\_%' ESCAPE '\\'"),
                  "0")
            << table;
    }
    // A row that holds no geometry ends the call; nothing of it stays.
    ASSERT_EQ(without_checks("parcels", "shape"), "");
    ASSERT_EQ(exec("PRAGMA ignore_check_constraints = 1; INSERT INTO parcels(shape) VALUES (x'00');"
                   "PRAGMA ignore_check_constraints = 0"),
              "");
    // The row is met while the index is being loaded, after work has begun, so the two queries
    // below show that the R-tree, the triggers and the catalog word are all undone.
    EXPECT_EQ(q("SELECT CreateSpatialIndex(NULL, 'parcels', 'shape', 'rtreexy')"),
              "ERROR: CreateSpatialIndex: Invalid geometry blob");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'st\\_%\\_parcels\\_%' ESCAPE '\\'"), "0");
    EXPECT_EQ(q("SELECT spatial_index_type FROM st_geometry_columns WHERE f_table_name = 'parcels'"), "NONE");
    // The next call has to succeed, which it could not while the bad row is there. It also leaves
    // the table empty, so the index to come must be empty too.
    ASSERT_EQ(exec("DELETE FROM parcels"), "");
    // An R-tree of that name left behind is emptied and used.
    ASSERT_EQ(exec("CREATE VIRTUAL TABLE st_spindex__parcels_shape USING rtree(pkid, minx, maxx, miny, maxy);"
                   "INSERT INTO st_spindex__parcels_shape VALUES (99, 0, 1, 0, 1)"),
              "");
    EXPECT_EQ(q("SELECT CreateSpatialIndex(NULL, 'parcels', 'shape', 'rtreexy')"), "1");
    // Entry 99 belonged to no row. The count of 0 shows that the leftover R-tree was cleared and
    // not merely adopted.
    EXPECT_EQ(q("SELECT count(*) FROM st_spindex__parcels_shape"), "0");
    // Naming main means the same as passing NULL, and the index type is read without regard to
    // case, so the call gets as far as the check for an existing index.
    EXPECT_EQ(q("SELECT CreateSpatialIndex('main', 'parcels', 'shape', 'RtreeXY')"),
              "ERROR: CreateSpatialIndex: Column main.parcels.shape already has a spatial index.");
    // Without a catalog there is nothing to index.
    SqliteWithQuillet bare;
    bare.query("CREATE TABLE t(x)");
    // Without the catalog this function returns 0, where AddGeometryColumn reports an error. The
    // single object counted afterwards is the table t itself.
    EXPECT_EQ(bare.query("SELECT CreateSpatialIndex(NULL, 't', 'x', 'rtreexy')"), "0");
    EXPECT_EQ(bare.query("SELECT count(*) FROM sqlite_master"), "1");
}

// Calls the two functions that the triggers use directly. InsertIndexEntry takes the R-tree, the
// geometry, the row id and the index type; UpdateIndexEntry takes the same and optionally an old
// row id before the new one.
TEST_F(NativeColumns, TriggerFunctions)
{
    indexed_parcels();
    // Read from parcels, which these calls do not change, so it stays the same valid geometry
    // while entries come and go in the R-tree.
    const std::string g = "(SELECT shape FROM parcels WHERE rowid = 1)";
    const std::string rtree = "'st_spindex__parcels_shape'";
    // Order matters, as each call works on the entries left by those before it. Entry 1 moves to
    // 9, and the NULL geometry then removes 9. The text '12' is accepted as a whole number and
    // creates entry 12, which the later NULL removes even though its type 3 would be refused with
    // a geometry. The last name is treated as a single identifier, so the statement inside it is
    // never run.
    const std::pair<std::string, std::string> cases[] = {
        {"UpdateIndexEntry(" + rtree + ", " + g + ", 1, 9, 2)", "9"},
        {"UpdateIndexEntry(" + rtree + ", NULL, 9, 2)", ""},
        {"InsertIndexEntry(" + rtree + ", NULL, 5, 2)", ""},
        {"InsertIndexEntry(" + rtree + ", " + g + ", '12', 2)", "12"},
        {"InsertIndexEntry(" + rtree + ", " + g + ", 1.5, 2)", "ERROR: Invalid type for argument 3 for InsertIndexEntry"},
        {"UpdateIndexEntry(" + rtree + ", " + g + ", 12, 'x', 2)", "ERROR: Invalid type for argument 4 for UpdateIndexEntry"},
        {"UpdateIndexEntry(" + rtree + ", " + g + ", 12, NULL)", "ERROR: Invalid type for argument 4 for UpdateIndexEntry"},
        {"UpdateIndexEntry(" + rtree + ", " + g + ", 12, 3)", "ERROR: Invalid index type for UpdateIndexEntry"},
        // An empty geometry in update mode deletes before the type is looked at.
        {"UpdateIndexEntry(" + rtree + ", NULL, 12, 3)", ""},
        {"InsertIndexEntry(7, " + g + ", 1, 2)", "ERROR: Invalid type for argument 1 for InsertIndexEntry"},
        {"InsertIndexEntry(" + rtree + ", 'x', 1, 2)", "ERROR: Invalid argument 2 type, InsertIndexEntry"},
        // Only index tables can be written, whatever the trigger says.
        {"InsertIndexEntry('parcels', " + g + ", 1, 2)",
         "ERROR: InsertIndexEntry: argument 1 does not name a spatial index table"},
        {"InsertIndexEntry('rtree_parcels_shape', " + g + ", 1, 2)",
         "ERROR: InsertIndexEntry: argument 1 does not name a spatial index table"},
        {"InsertIndexEntry('st_spindex__x\"; DROP TABLE parcels; --', " + g + ", 1, 2)",
         "ERROR: InsertIndexEntry failed with SQLite error 1:'no such table: main.st_spindex__x\"; DROP TABLE parcels; "
         "--':[4]"},
    };
    for (const auto& [call, want] : cases) EXPECT_EQ(q("SELECT " + call), want) << call;
    // Entry 1 moved to 9 and went with the NULL geometry; 12 came and went.
    EXPECT_EQ(q("SELECT count(*) FROM st_spindex__parcels_shape"), "0");
    // All three rows are still there, so neither the call naming parcels nor the one with a
    // statement inside the name touched the table.
    EXPECT_EQ(q("SELECT count(*) FROM parcels"), "3");
}

// Empties indexes behind the triggers' back and restores them, first one by name and then all
// through the catalog.
TEST_F(NativeColumns, RebuildRestoresTheIndex)
{
    indexed_parcels();
    // Deletes from the R-tree itself, which fires no trigger of parcels, so the table keeps its
    // geometry while the index has lost the entry.
    ASSERT_EQ(exec("DELETE FROM st_spindex__parcels_shape"), "");
    EXPECT_EQ(q("SELECT RebuildSpatialIndex(NULL, 'parcels', 'shape')"), "1");
    EXPECT_EQ(q(kNativeIndexRows), "1:0.000,1.000,0.000,1.000");
    ASSERT_EQ(exec("CREATE TABLE roads(id INTEGER PRIMARY KEY); CREATE TABLE rivers(id INTEGER);"
                   "CREATE TABLE lakes(id)"),
              "");
    ASSERT_EQ(add_column("NULL, 'roads', 'g', 4326, 'linestring'"), "2");
    ASSERT_EQ(add_column("NULL, 'rivers', 'g', 4326, 'linestring'"), "3");
    ASSERT_EQ(add_column("NULL, 'lakes', 'g', 4326, 'polygon'"), "4");
    ASSERT_EQ(q("SELECT CreateSpatialIndex(NULL, 'roads', 'g', 'rtreexy')"), "2");
    // rivers has no INTEGER PRIMARY KEY: its index is one that an earlier version made.
    legacy_index("main", "rivers", "g");
    // The insert exercises the triggers of legacy_index. Both R-trees are then emptied, so that a
    // rebuild, or its absence, can be seen in the counts.
    ASSERT_EQ(exec("INSERT INTO rivers(g) SELECT ST_GeomFromText('LINESTRING (0 0, 2 3)', 4326);"
                   "DELETE FROM st_spindex__rivers_g; DELETE FROM st_spindex__parcels_shape"),
              "");
    // roads and parcels have an INTEGER PRIMARY KEY and are left alone; lakes has no index.
    EXPECT_EQ(q("SELECT RebuildAllSpatialIndexes()"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM st_spindex__rivers_g"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM st_spindex__parcels_shape"), "0");
    const std::pair<const char*, const char*> cases[] = {
        {"RebuildSpatialIndex(NULL, 'lakes', 'g')",
         "ERROR: RebuildSpatialIndex: Column main.lakes.g doesn't have a spatial index."},
        {"RebuildSpatialIndex(NULL, 'nowhere', 'g')", "ERROR: RebuildSpatialIndex: Table main.nowhere not found."},
        {"RebuildSpatialIndex(NULL, 'parcels', 'name')",
         "ERROR: RebuildSpatialIndex: Column main.parcels.name not is registered in the GEOMETRY COLUMNS table."},
        {"RebuildSpatialIndex(2, 'parcels', 'shape')", "ERROR: Invalid type for argument 1 for RebuildSpatialIndex"},
        {"RebuildAllSpatialIndexes('main', 'x')", "ERROR: Too many arguments for RebuildAllSpatialIndexes"},
        {"RebuildAllSpatialIndexes(1)", "ERROR: Invalid argument type for RebuildAllSpatialIndexes"},
    };
    for (const auto& [call, want] : cases) EXPECT_EQ(q(std::string("SELECT ") + call), want) << call;
    // A failing rebuild stops the others and keeps its own index as it was.
    ASSERT_EQ(exec("DROP TRIGGER st_insert_trigger_rivers_g"), "");
    ASSERT_EQ(without_checks("rivers", "g"), "");
    ASSERT_EQ(exec("PRAGMA ignore_check_constraints = 1; INSERT INTO rivers(g) VALUES (x'00')"), "");
    // The message is nested. RebuildAllSpatialIndexes runs the rebuild of the single index as SQL
    // and reports the error of that statement inside its own.
    EXPECT_EQ(q("SELECT RebuildAllSpatialIndexes()"),
              "ERROR: RebuildAllSpatialIndexes failed with SQLite error 1:'RebuildSpatialIndex: Invalid geometry "
              "blob':[4]");
    // The table now has two rows and the index still has its one earlier entry, so the clearing
    // that a rebuild begins with was undone.
    EXPECT_EQ(q("SELECT count(*) FROM st_spindex__rivers_g"), "1");
    SqliteWithQuillet bare;
    bare.query("CREATE TABLE t(x)");
    EXPECT_EQ(bare.query("SELECT RebuildSpatialIndex(NULL, 't', 'x')"), "0");
}

// Main and aux both have a table parcels with a column shape, so R-tree and trigger names are
// equal in both. A name that is not tied to its schema would end up in the wrong database.
TEST_F(NativeColumns, RebuildAllReadsTheCatalogOfTheDatabaseNamed)
{
    indexed_parcels();
    ASSERT_EQ(exec("ATTACH ':memory:' AS aux; CREATE TABLE aux.parcels(id INTEGER);"
                   "CREATE TABLE aux.fields(id INTEGER PRIMARY KEY)"),
              "");
    ASSERT_EQ(q("SELECT CreateOGCTables('aux')"), "3");
    // The number is 1 again although main already has a registered column, because each database
    // counts in its own catalog.
    ASSERT_EQ(add_column("'aux', 'parcels', 'shape', 4326, 'multipolygon'"), "1");
    // Two boxes that both start at 7, while main's only box starts at 0. The smallest minx
    // therefore tells whose rows were read.
    ASSERT_EQ(exec("INSERT INTO aux.parcels(shape) SELECT " + square(7, 7, 1) + " UNION ALL SELECT " + square(7, 7, 2)),
              "");
    // aux.parcels has no INTEGER PRIMARY KEY: its index is one that an earlier version made.
    legacy_index("aux", "parcels", "shape");
    // Both are emptied, so that a rebuild of either can be seen. Main's must stay empty.
    ASSERT_EQ(exec("DELETE FROM aux.st_spindex__parcels_shape; DELETE FROM main.st_spindex__parcels_shape"), "");
    // Only aux's own index is rebuilt, from aux's rows.
    EXPECT_EQ(q("SELECT RebuildAllSpatialIndexes('aux')"), "1");
    // Two entries with the minimum 7 can only have come from the rows of aux.
    EXPECT_EQ(q("SELECT count(*), min(minx) FROM aux.st_spindex__parcels_shape"), "2|7.0");
    EXPECT_EQ(q("SELECT count(*) FROM main.st_spindex__parcels_shape"), "0");
    // The triggers of an attached table write its own index.
    ASSERT_EQ(add_column("'aux', 'fields', 'shape', 4326, 'multipolygon'"), "2");
    ASSERT_EQ(q("SELECT CreateSpatialIndex('aux', 'fields', 'shape', 'rtreexy')"), "2");
    // A row from VALUES, two rows selected from the same database, and an update that reads main
    // while it writes aux. The last would expose a trigger that follows the table being read.
    for (const char* sql : {"INSERT INTO aux.fields(shape) VALUES (ST_GeomFromText('MULTIPOLYGON (((9 9, 10 9, 9 10, 9 "
                            "9)))', 4326))",
                            "INSERT INTO aux.fields(shape) SELECT shape FROM aux.parcels",
                            "UPDATE aux.fields SET shape = (SELECT shape FROM main.parcels WHERE rowid = 1) WHERE rowid = 1"})
        ASSERT_EQ(exec(sql), "") << sql;
    // Row 1 took main's geometry, which starts at 0. Rows 2 and 3 are the two copied from
    // aux.parcels and start at 7.
    EXPECT_EQ(q("SELECT group_concat(printf('%d:%.0f', pkid, minx)) FROM (SELECT * FROM aux.st_spindex__fields_shape ORDER "
                "BY pkid)"), "1:0,2:7,3:7");
}

// Two database files that both index a table parcels: whatever the statement and whatever name
// a file is attached under, each table's triggers write that file's own R-tree.
TEST_F(CatalogTest, TriggersOfTablesSharingANameWriteTheirOwnIndex)
{
    // Local to the test, so it is removed while conn_ still has the files open; the fixture closes
    // the connection afterwards.
    ScratchDir dir;
    const std::string one = dir.file("one.db"), two = dir.file("two.db");
    // Each turn opens the next file and thereby closes the one before. The two files end up with
    // the same schema, so everything that differs later comes from the statements below.
    for (const std::string& path : {one, two}) {
        open(path.c_str());
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        ASSERT_EQ(exec("CREATE TABLE parcels(id INTEGER PRIMARY KEY)"), "");
        ASSERT_EQ(q("SELECT AddGeometryColumn(NULL, 'parcels', 'shape', 4326, 'multipolygon')"), "1");
        ASSERT_EQ(q("SELECT CreateSpatialIndex(NULL, 'parcels', 'shape', 'rtreexy')"), "1");
    }
    // Gives the entries of one database's R-tree as "row id:minx". The squares below are placed at
    // different x values, so the number shows where an entry came from.
    auto boxes = [&](const std::string& schema) {
        return q("SELECT group_concat(printf('%d:%.0f', pkid, minx)) FROM (SELECT * FROM " + schema +
                 ".st_spindex__parcels_shape ORDER BY pkid)");
    };
    // The same text computed from the table. Leaving out NULL is enough here, as no empty geometry
    // is stored in this test.
    auto table_boxes = [&](const std::string& schema) {
        return q("SELECT group_concat(printf('%d:%.0f', rowid, ST_MinX(shape))) FROM (SELECT rowid, shape FROM " +
                 schema + ".parcels WHERE shape IS NOT NULL ORDER BY rowid)");
    };
    open(one.c_str());
    ASSERT_EQ(exec("ATTACH '" + two + "' AS b"), "");
    // Followed through: main gets 1:1 and b gets 11:1 copied from it. In b row 20 starts at 20,
    // moves to 21 and is then renumbered to 22. Finally main gets row 2 with that geometry, 2:21.
    const std::string statements[] = {
        "INSERT INTO main.parcels(rowid, shape) VALUES (1, " + square(1, 0, 1) + ")",
        // An INSERT ... SELECT reads main and writes b.
        "INSERT INTO b.parcels(rowid, shape) SELECT rowid + 10, shape FROM main.parcels",
        "INSERT INTO b.parcels(rowid, shape) VALUES (20, " + square(20, 0, 1) + ")",
        "UPDATE b.parcels SET shape = " + square(21, 0, 1) + " WHERE rowid = 20",
        "UPDATE b.parcels SET rowid = 22 WHERE rowid = 20",
        "INSERT INTO main.parcels(rowid, shape) SELECT 2, shape FROM b.parcels WHERE rowid = 22",
    };
    for (const std::string& sql : statements) ASSERT_EQ(exec(sql), "") << sql;
    // A statement stepped after another one was prepared on the other database.
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* second = nullptr;
    // Both statements are prepared before either is stepped. Had the target been remembered from
    // the latest prepare, which is for main, entry 30 would land in main's R-tree instead of b's.
    ASSERT_EQ(sqlite3_prepare_v2(conn_->db(), ("INSERT INTO b.parcels(rowid, shape) VALUES (30, " + square(30, 0, 1) +
                                                  ")").c_str(), -1, &first, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(conn_->db(), ("INSERT INTO main.parcels(rowid, shape) VALUES (3, " + square(3, 0, 1) +
                                                  ")").c_str(), -1, &second, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(first), SQLITE_DONE);
    EXPECT_EQ(sqlite3_step(second), SQLITE_DONE);
    // Both are finalized before the connection is replaced, since an unfinished statement keeps
    // SQLite from closing a database at once.
    sqlite3_finalize(first);
    sqlite3_finalize(second);
    EXPECT_EQ(boxes("main"), "1:1,2:21,3:3");
    EXPECT_EQ(boxes("b"), "11:1,22:21,30:30");
    // The file is attached under another name, and the other file is the main one now.
    open(two.c_str());
    ASSERT_EQ(exec("ATTACH '" + one + "' AS other"), "");
    for (const char* sql : {"INSERT INTO other.parcels(rowid, shape) SELECT 4, shape FROM main.parcels WHERE rowid = 11",
                            "DELETE FROM other.parcels WHERE rowid = 1", "DELETE FROM main.parcels WHERE rowid = 30"})
        ASSERT_EQ(exec(sql), "") << sql;
    // Row 1 was deleted and row 4 came from row 11 of the other file, whose box starts at 1.
    EXPECT_EQ(boxes("other"), "2:21,3:3,4:1");
    EXPECT_EQ(boxes("main"), "11:1,22:21");
    for (const char* schema : {"main", "other"}) EXPECT_EQ(boxes(schema), table_boxes(schema)) << schema;
    expect_consistent();
}

// Removes indexes in different conditions: a whole one, triggers without an index, and an R-tree
// whose table is gone.
TEST_F(NativeColumns, DropSpatialIndex)
{
    indexed_parcels();
    EXPECT_EQ(q("SELECT DropSpatialIndex(NULL, 'parcels', 'shape')"), "1");
    EXPECT_EQ(q("SELECT spatial_index_type FROM st_geometry_columns"), "NONE");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'st\\_%\\_parcels\\_%' ESCAPE '\\'"), "0");
    // A trigger left behind would call an index function for an R-tree that no longer exists, and
    // this insert would fail.
    EXPECT_EQ(exec("INSERT INTO parcels(shape) SELECT " + square(0, 0, 2)), "");
    // Stray triggers of a column without an index go too.
    ASSERT_EQ(exec("CREATE TRIGGER st_insert_trigger_parcels_shape AFTER INSERT ON parcels BEGIN SELECT 1; END"), "");
    EXPECT_EQ(q("SELECT DropSpatialIndex(NULL, 'parcels', 'shape')"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "0");
    // A column that is not registered is no error here and gives 0, unlike in CreateSpatialIndex.
    EXPECT_EQ(q("SELECT DropSpatialIndex(NULL, 'parcels', 'name')"), "0");
    EXPECT_EQ(q("SELECT DropSpatialIndex(NULL, 'parcels', 1)"), "ERROR: Invalid type for argument 3 for DropSpatialIndex");
    // After the table went, the R-tree still goes and the catalog says so.
    ASSERT_EQ(q("SELECT CreateSpatialIndex(NULL, 'parcels', 'shape', 'rtreexy')"), "1");
    // SQLite drops a table's triggers along with it, but the R-tree is a table of its own and
    // stays until the function removes it by the name in the catalog.
    ASSERT_EQ(exec("DROP TABLE parcels"), "");
    EXPECT_EQ(q("SELECT DropSpatialIndex(NULL, 'parcels', 'shape')"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'st\\_spindex%' ESCAPE '\\'"), "0");
    EXPECT_EQ(q("SELECT spatial_index_type FROM st_geometry_columns"), "NONE");
    // Changes only the word in the catalog. The refusal therefore rests on that word, as the table
    // itself no longer exists.
    ASSERT_EQ(exec("UPDATE st_geometry_columns SET spatial_index_type = 'VIRTUALXY'"), "");
    EXPECT_EQ(q("SELECT DropSpatialIndex(NULL, 'parcels', 'shape')"),
              "ERROR: DropSpatialIndex: Table main.parcels is a Virtual CDF or OGR table, and may not have its index "
              "dropped.");
}

// Inside a statement that reads a table SQLite cannot drop the R-tree: the call fails and the
// catalog keeps saying RTREEXY beside the R-tree that is still there.
TEST_F(NativeColumns, DropThatCannotDropTheRtreeFails)
{
    indexed_parcels();
    // The outer SELECT is still reading when the function is called from its row. Error 6 is
    // SQLite's code for a locked table, which it gives to a DROP TABLE while another statement on
    // the connection is active.
    const std::string result = q("SELECT DropSpatialIndex(NULL, f_table_name, f_geometry_column) FROM st_geometry_columns");
    EXPECT_TRUE(starts_with(result, "ERROR: DropSpatialIndex failed with SQLite error 6:")) << result;
    EXPECT_EQ(q("SELECT spatial_index_type FROM st_geometry_columns"), "RTREEXY");
    // Eight objects: the four triggers, the R-tree and its three shadow tables. The triggers might
    // have been dropped before the R-tree failed, so the full count shows that they are back.
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'st\\_%\\_parcels\\_%' ESCAPE '\\'"), "8");
    // DropGeometryMetadata meets the same lock, since it has to drop the R-tree as well, and must
    // keep the catalog row.
    const std::string dropped = q("SELECT DropGeometryMetadata(NULL, f_table_name) FROM st_geometry_columns");
    EXPECT_TRUE(starts_with(dropped, "ERROR: DropGeometryMetadata failed with SQLite error 6:")) << dropped;
    EXPECT_EQ(q("SELECT count(*) FROM st_geometry_columns"), "1");
    expect_consistent();
}

// Takes a table out of the catalog along with its index and triggers, and keeps the table with its
// data.
TEST_F(NativeColumns, DropGeometryMetadataLeavesTheTable)
{
    indexed_parcels();
    EXPECT_EQ(q("SELECT DropGeometryMetadata(NULL, 'parcels')"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM st_geometry_columns"), "0");
    EXPECT_EQ(q("SELECT group_concat(name) FROM sqlite_master WHERE name LIKE '%parcels%'"), "parcels");
    // The square and the empty geometry; an empty geometry is a stored value, not NULL.
    EXPECT_EQ(q("SELECT count(*) FROM parcels WHERE shape IS NOT NULL"), "2");
    // With nothing registered the answer is 0 and not an error, so a repeated call does no harm.
    EXPECT_EQ(q("SELECT DropGeometryMetadata(NULL, 'parcels')"), "0");
    EXPECT_EQ(q("SELECT DropGeometryMetadata(NULL, 7)"), "ERROR: Invalid type for argument 2 for DropGeometryMetadata");
    // A table dropped before its metadata: the row and the R-tree still go.
    ASSERT_EQ(exec("CREATE TABLE roads(id INTEGER PRIMARY KEY)"), "");
    ASSERT_EQ(add_column("NULL, 'roads', 'g', 4326, 'linestring'"), "2");
    ASSERT_EQ(q("SELECT CreateSpatialIndex(NULL, 'roads', 'g', 'rtreexy')"), "2");
    ASSERT_EQ(exec("DROP TABLE roads"), "");
    // The table no longer exists to supply its spelling, so the name is matched against the
    // catalog row itself, and without regard to case.
    EXPECT_EQ(q("SELECT DropGeometryMetadata('main', 'ROADS')"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE '%roads%'"), "0");
    SqliteWithQuillet bare;
    bare.query("CREATE TABLE t(x)");
    EXPECT_EQ(bare.query("SELECT DropGeometryMetadata(NULL, 't')"), "0");
}

// Follows one table through two renames: parcels to lots by the function, then lots to fields by
// plain SQL with the catalog brought up to date afterwards.
TEST_F(NativeColumns, RenameGeometryTableMovesRowsIndexAndTriggers)
{
    indexed_parcels();
    EXPECT_EQ(q("SELECT RenameGeometryTable('main', 'parcels', 'lots')"), "1");
    EXPECT_EQ(q("SELECT f_table_name, spatial_index_type FROM st_geometry_columns"), "lots|RTREEXY");
    // The table, four triggers, the R-tree and its three shadow tables, all under the new name. A
    // name still containing parcels would appear in this list as well.
    EXPECT_EQ(q("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE name LIKE '%lots%' OR "
                "name LIKE '%parcels%' ORDER BY name)"),
              "lots st_delete_trigger_lots_shape st_insert_trigger_lots_shape st_spindex__lots_shape "
              "st_spindex__lots_shape_node st_spindex__lots_shape_parent st_spindex__lots_shape_rowid "
              "st_update1_trigger_lots_shape st_update_trigger_lots_shape");
    // Goes through the renamed insert trigger, so its body must name the new R-tree too.
    ASSERT_EQ(exec("INSERT INTO lots(rowid, shape) SELECT 8, " + square(3, 3, 1)), "");
    EXPECT_EQ(q("SELECT group_concat(pkid) FROM st_spindex__lots_shape"), "1,8");
    // Both names present: nothing happens. A table renamed by hand: the catalog follows.
    ASSERT_EQ(exec("CREATE TABLE parcels(x)"), "");
    // The rename cannot be carried out, as the target name is taken, and the 0 says that nothing
    // was done.
    EXPECT_EQ(q("SELECT RenameGeometryTable(NULL, 'lots', 'parcels')"), "0");
    // This connection refuses the rename by hand, naming the function; a program without the
    // checks (here: this connection with its statement hook replaced) renames the table.
    ASSERT_EQ(exec("DROP TABLE parcels"), "");
    // SQLite wraps the text in its own words about an error in a trigger after a rename. The
    // useful part is the ready statement in the middle, which names the function to call with both
    // table names.
    EXPECT_EQ(exec("ALTER TABLE lots RENAME TO fields"),
              "ERROR: error in trigger ST_Geometry: main.lots holds the registered geometry column shape; SELECT "
              "RenameGeometryTable(NULL, 'lots', 'fields') renames it with its catalog rows, checks and index after "
              "rename: no such column: OLD.ALTER TABLE refused");
    // A connection has a single trace callback, so registering none removes the library's. From
    // here on this connection renames tables like one without the checks, and the remaining steps
    // rely on that.
    sqlite3_trace_v2(conn_->db(), 0, nullptr, nullptr);
    ASSERT_EQ(exec("ALTER TABLE lots RENAME TO fields"), "");
    // The last argument, accepted in any case, says that the table already has its new name. Only
    // the catalog rows, the R-tree and the triggers still have to follow.
    EXPECT_EQ(q("SELECT RenameGeometryTable(NULL, 'lots', 'fields', 'NoRenameTable')"), "1");
    // Writes through the update trigger under its new name; the entry of row 8 moves from 3 to 20,
    // as the next query reads.
    ASSERT_EQ(exec("UPDATE fields SET shape = " + square(20, 20, 1) + " WHERE rowid = 8"), "");
    EXPECT_EQ(q("SELECT minx FROM st_spindex__fields_shape WHERE pkid = 8"), "20.0");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE '%lots%'"), "0");
    // A column of an OGR layer table has no index of its own: only its catalog row moves.
    ASSERT_EQ(exec("CREATE TABLE layer(g); INSERT INTO st_geometry_columns(f_table_name, f_geometry_column, "
                   "geometry_type, coord_dimension, srid, spatial_index_type) VALUES ('layer', 'g', 1, 2, 4326, "
                   "'VIRTUALXY')"),
              "");
    // The table is still called layer, as the option leaves it alone and the word VIRTUALXY says
    // that there is no R-tree to move. Only the name in the catalog row changes.
    EXPECT_EQ(q("SELECT RenameGeometryTable(NULL, 'layer', 'layer2', 'NORENAMETABLE')"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM st_geometry_columns WHERE f_table_name = 'layer2'"), "1");
    EXPECT_EQ(q("SELECT RenameGeometryTable(NULL, 'fields', 3)"), "ERROR: Invalid type for argument 3 for RenameGeometryTable");
    EXPECT_EQ(q("SELECT RenameGeometryTable(NULL, 'fields', 'x', 4)"), "ERROR: Invalid type for argument 4 for RenameGeometryTable");
    expect_consistent();
}

// ---------------------------------------------------------------------------------------------
// GeoPackage catalog.

class GeoPackageCatalog : public CatalogTest {
protected:
    // The file does not exist yet, so each test begins with an empty database on disk, which other
    // programs can open too. The catalog is left for the test to create.
    void SetUp() override { open(dir_.file("test.gpkg").c_str()); }
    std::string validate(const std::string& path)
    {
        // Error output is merged into the result, so a missing module or a crash of the validator
        // makes the string non-empty and fails the comparison. The path is put in single quotes
        // for the shell and must not contain one.
        return qtest::command_output("/usr/bin/python3 -m osgeo_utils.samples.validate_gpkg -k '" + path + "' 2>&1");
    }
    // What GDAL's validator says of a catalog made by CreateGpkgTables: nothing.
    static constexpr const char* kInstallFindings = "";
    ScratchDir dir_;
};

// Starts from an empty file and follows what CreateGpkgTables adds: the tables, the reference
// systems, the functions of the connection and the triggers on the catalog.
TEST_F(GeoPackageCatalog, InstallOnAnEmptyFile)
{
    // The GeoPackage functions are unknown until the catalog exists. The same call succeeds
    // further down on the same connection, without a reload.
    EXPECT_EQ(q("SELECT EnterGpkgContents('main', 't', 't')"), "ERROR: no such function: EnterGpkgContents");
    // The number of tables created. An existing one is not counted, so the repeated call below
    // gives 0.
    EXPECT_EQ(q("SELECT CreateGpkgTables()"), "10");
    // SQLite keeps this id in the file's header, where other programs can read it to recognize the
    // format.
    EXPECT_EQ(q("PRAGMA application_id"), "1196437808");
    EXPECT_EQ(q("SELECT srs_id, organization, organization_coordsys_id FROM gpkg_spatial_ref_sys ORDER BY 1"),
              "-1|NONE|-1\n0|NONE|0\n4326|EPSG|4326");
    EXPECT_EQ(q("SELECT srs_name, definition LIKE 'GEOGCS[%', description IS NOT NULL FROM gpkg_spatial_ref_sys WHERE "
                "srs_id = 4326"),
              "GCS_WGS_1984|1|1");
    EXPECT_EQ(q("SELECT CreateGpkgTables()"), "0");
    EXPECT_EQ(q("SELECT PondrelType()"), "GeoPackage");
    EXPECT_EQ(validate(dir_.file("test.gpkg")), kInstallFindings);
    // The GeoPackage functions answer on the same connection.
    ASSERT_EQ(exec("CREATE TABLE t(fid INTEGER PRIMARY KEY)"), "");
    EXPECT_EQ(q("SELECT EnterGpkgContents('main', 't', 't')"), "1");
    EXPECT_EQ(q("SELECT GPKG_IsAssignable('GEOMETRY', 'ST_POINT')"), "1");
    // The catalog's own triggers guard its tables.
    EXPECT_EQ(exec("INSERT INTO gpkg_tile_matrix VALUES ('t', -1, 1, 1, 256, 256, 1, 1)"),
              "ERROR: insert on table 'gpkg_tile_matrix' violates constraint: zoom_level cannot be less than 0");
    // The message goes on after this point; cutting it to 60 characters leaves the part that shows
    // which table's trigger spoke.
    EXPECT_EQ(exec("INSERT INTO gpkg_metadata(md_scope, md_standard_uri, metadata) VALUES ('x', 'u', '')").substr(0, 60),
              "ERROR: insert on table gpkg_metadata violates constraint: md");
    expect_consistent();
}

// Two kinds of refusal: calls with wrong arguments, and databases that already hold the tables of
// some other spatial type.
TEST_F(GeoPackageCatalog, ArgumentsAndRefusals)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CreateGpkgTables('main', 'none')", "ERROR: 'none' is not a legal argument value for CreateGpkgTables"},
        {"CreateGpkgTables(1)", "ERROR: Invalid argument 1 for CreateGpkgTables"},
        {"CreateGpkgTables('main', NULL)", "ERROR: Invalid argument 2 for CreateGpkgTables"},
        {"CreateGpkgTables('main', 'all', 3)", "ERROR: Too many arguments for CreateGpkgTables"},
    };
    for (const auto& [call, want] : cases) EXPECT_EQ(q(std::string("SELECT ") + call), want) << call;
    struct Refusal {
        const char* tables;
        const char* message;
    };
    // Which tables are present decides the message. All three native tables count as a full
    // install, while st_geometry_columns alone counts as a partial one. Likewise
    // spatialite_history beside the other two names SpatiaLite outright, and without it the
    // message only says probably.
    const Refusal refusals[] = {
        {"st_geometry_columns, st_spatial_reference_systems, st_vtspindex_interface",
         "Install of GeoPackage tables in a database where the Tolv Spatial Type has already been installed is not "
         "supported."},
        {"st_geometry_columns",
         "This database contains a partial Tolv Spatial Type install or something similar.  Please clean up before "
         "attempting to install GeoPackage."},
        {"geometry_columns, spatial_ref_sys, spatialite_history",
         "Install of GeoPackage tables in a database where SpatiaLite has already been installed is not supported."},
        {"geometry_columns, spatial_ref_sys", "Spatial type (probably SpatiaLite or FDO) already installed in database."},
        {"spatial_ref_sys",
         "Suspicious table that may be part of an incompatible spatial type install spatial_ref_sys found -- tables "
         "not created."},
    };
    for (const Refusal& r : refusals) {
        // Each case needs a database that holds nothing but its own tables, so it gets a separate
        // in-memory connection and the fixture's file stays unused.
        SqliteWithQuillet conn;
        ASSERT_TRUE(conn.loaded());
        std::string tables = r.tables;
        // Splits the list at ", ". After the last name end is the length of the string, so start
        // moves past it and the loop ends.
        for (size_t start = 0; start < tables.size();) {
            size_t end = tables.find(", ", start);
            if (end == std::string::npos) end = tables.size();
            // The tables have one dummy column x, so they can only be recognized by name.
            conn.query("CREATE TABLE " + tables.substr(start, end - start) + "(x)");
            start = end + 2;
        }
        EXPECT_EQ(conn.query("SELECT CreateGpkgTables()"), std::string("ERROR: ") + r.message) << r.tables;
        EXPECT_EQ(conn.query("SELECT count(*) FROM sqlite_master WHERE name LIKE 'gpkg%'"), "0");
    }
}

// Completes catalogs from which tables are missing, and shows that tables already present are not
// filled again.
TEST_F(GeoPackageCatalog, PartialCatalogsAreCompleted)
{
    // Beside an existing gpkg_contents the table spatial_ref_sys does no harm, although on its own
    // it is enough for a refusal in the test before.
    ASSERT_EQ(exec("CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, "
                   "identifier TEXT UNIQUE, description TEXT DEFAULT '', last_change DATETIME, min_x DOUBLE, min_y "
                   "DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER);"
                   "CREATE TABLE spatial_ref_sys(x)"),
              "");
    // With gpkg_contents present the test for other extensions is skipped.
    EXPECT_EQ(q("SELECT CreateGpkgTables()"), "9");
    EXPECT_EQ(q("SELECT count(*) FROM gpkg_spatial_ref_sys"), "3");
    ASSERT_EQ(exec("DROP TABLE gpkg_tile_matrix; DELETE FROM gpkg_spatial_ref_sys WHERE srs_id = 4326"), "");
    EXPECT_EQ(q("SELECT CreateGpkgTables()"), "1");
    // Only the missing gpkg_tile_matrix was created. The table of reference systems existed, so
    // the deleted row for 4326 is not put back: two rows remain of the three.
    EXPECT_EQ(q("SELECT count(*) FROM gpkg_spatial_ref_sys"), "2");
}

// A connection opened on a GeoPackage has its functions from the load: completing the catalog
// keeps them (SQLite refuses to register them again while the call's statement runs).
TEST_F(GeoPackageCatalog, PartialCatalogOfAGeoPackageAtLoadIsCompleted)
{
    EXPECT_EQ(q("SELECT CreateGpkgTables()"), "10");
    ASSERT_EQ(exec("DROP TABLE gpkg_tile_matrix"), "");
    // Loads the library into a file that already is a GeoPackage, though one table short. In the
    // test before, the functions were first registered during the call; here they are there from
    // the start.
    open(dir_.file("test.gpkg").c_str());
    EXPECT_EQ(q("SELECT CreateGpkgTables()"), "1");
    EXPECT_EQ(q("SELECT GPKG_IsAssignable('GEOMETRY', 'ST_POINT'), PondrelType()"), "1|GeoPackage");
}

// Makes the install fail after it has begun, to see that the tables, the file's mark and the state
// of the connection all go back.
TEST_F(GeoPackageCatalog, FailureMidwayLeavesNothing)
{
    // Tables and indexes share one set of names in SQLite, so this index blocks the creation of
    // the catalog table of the same name.
    ASSERT_EQ(exec("CREATE TABLE x(y); CREATE INDEX gpkg_data_column_constraints ON x(y)"), "");
    EXPECT_EQ(q("SELECT CreateGpkgTables()"),
              "ERROR: CreateGpkgTables failed with SQLite error 1:'there is already an index named "
              "gpkg_data_column_constraints':[9]");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'gpkg%' AND type = 'table'"), "0");
    EXPECT_EQ(q("PRAGMA application_id"), "0");
    // The connection did not turn into a GeoPackage connection.
    EXPECT_EQ(q("SELECT PondrelType()"), "None");
    // The native catalog can still be installed, so nothing of the failed attempt is taken for a
    // GeoPackage.
    EXPECT_EQ(q("SELECT CreateOGCTables()"), "3");
}

// The attached schema has a double quote in its name. It is written once within a string argument
// and doubled inside a quoted identifier.
TEST_F(GeoPackageCatalog, EpsgSetAndAttachedSchemas)
{
    ASSERT_EQ(exec("ATTACH '" + dir_.file("aux.gpkg") + "' AS \"a\"\"ux\""), "");
    EXPECT_EQ(q("SELECT CreateGpkgTables('a\"ux', 'EPSG')"), "10");
    // Of the more than 5000 systems exactly two are not from EPSG, namely -1 and 0, and no id
    // occurs twice.
    EXPECT_EQ(q("SELECT count(*) > 5000, sum(organization <> 'EPSG'), count(DISTINCT srs_id) = count(*) FROM "
                "\"a\"\"ux\".gpkg_spatial_ref_sys"),
              "1|2|1");
    EXPECT_EQ(q("SELECT srs_name, organization_coordsys_id FROM \"a\"\"ux\".gpkg_spatial_ref_sys WHERE srs_id = 3857"),
              "WGS_1984_Pseudo_Mercator|3857");
    // The file that received the catalog carries the mark, main keeps its own.
    EXPECT_EQ(q("SELECT count(*) FROM main.sqlite_master"), "0");
    EXPECT_EQ(q("PRAGMA main.application_id"), "0");
    EXPECT_EQ(q("PRAGMA \"a\"\"ux\".application_id"), "1196437808");
    // Stored texts do not carry the schema.
    EXPECT_EQ(q("SELECT count(*) FROM \"a\"\"ux\".sqlite_master WHERE sql LIKE '%a\"ux%'"), "0");
    // SQLite refuses to detach a database that is still in use, so the empty result also shows
    // that no statement of the library was left open on it. The validator then reads a closed
    // file.
    EXPECT_EQ(exec("DETACH \"a\"\"ux\""), "");
    EXPECT_EQ(validate(dir_.file("aux.gpkg")), kInstallFindings);
}

// Registers a table in gpkg_contents. The result is a row number that grows with every success,
// from 2 to 5 here, also when a row is replaced and their count stays the same.
TEST_F(GeoPackageCatalog, EnterGpkgContents)
{
    ASSERT_EQ(q("SELECT CreateGpkgTables()"), "10");
    // The table is called Roads but its row says roads. Another table refers to that row, so
    // replacing it must keep both the key and the reference system.
    ASSERT_EQ(exec("CREATE TABLE Roads(fid INTEGER PRIMARY KEY); INSERT INTO gpkg_contents(table_name, data_type, "
                   "srs_id) VALUES ('roads', 'features', 4326); INSERT INTO gpkg_geometry_columns VALUES ('roads', "
                   "'geom', 'LINESTRING', 4326, 0, 0)"),
              "");
    EXPECT_EQ(q("SELECT EnterGpkgContents('main', 'Roads', 'roads')"), "2");
    // The type, the key's spelling and system 4326 come from the row that was there. The time is
    // compared with a margin of 0.01 days, about 14 minutes, as no date was given.
    EXPECT_EQ(q("SELECT table_name, data_type, identifier, srs_id, description IS NULL, "
                "abs(julianday(last_change) - julianday('now')) < 0.01 FROM gpkg_contents"),
              "roads|features|roads|4326|1|1");
    // The envelope is given as min x, min y, max x, max y, so x runs from 1 to 1; an extent of
    // zero width is valid. With no earlier row to take it from, the system becomes 0.
    EXPECT_EQ(q("SELECT EnterGpkgContents(NULL, 'other', 'Other', 'd', '2020-01-02T03:04:05.678Z', 1, 2, 1, 3)"), "3");
    EXPECT_EQ(q("SELECT srs_id, last_change, min_x, max_y FROM gpkg_contents WHERE table_name = 'other'"),
              "0|2020-01-02T03:04:05.678Z|1.0|3.0");
    const std::string tall(160, 't');
    // Invalid envelopes have a minimum above its maximum: 10 over 9 in x, 1 over 0 in y. The four
    // values must come together, so a single one is an error in the number of arguments. A numeric
    // text such as '5' is accepted, 'a' is not. A table name of 160 characters passes and one of
    // 161 does not. Only the last case adds a row.
    const std::pair<std::string, std::string> cases[] = {
        {"'main', 'x', 'x', NULL, 'x'", "ERROR: EnterGpkgContents: Invalid date string 'x' for last change."},
        {"'main', 'x', 'x', NULL, NULL, 10, 0, 9, 1", "ERROR: EnterGpkgContents: Invalid envelope"},
        {"'main', 'x', 'x', NULL, NULL, 0, 1, 9, 0", "ERROR: EnterGpkgContents: Invalid envelope"},
        {"'main', 'x', 'x', NULL, NULL, 'a', 0, 9, 1", "ERROR: EnterGpkgContents: Invalid minx value"},
        {"'main', 'x', 'x', NULL, NULL, 0, 0, 9, NULL", "ERROR: EnterGpkgContents: Invalid maxy value"},
        {"'main', 'x', 'x', NULL, NULL, 1", "ERROR: Invalid number of arguments for EnterGpkgContents"},
        {"'main', 'x'", "ERROR: Invalid number of arguments for EnterGpkgContents"},
        {"1, 'x', 'x'", "ERROR: Invalid type for argument 1 for EnterGpkgContents"},
        {"NULL, 'x', 1", "ERROR: Invalid type for argument 3 for EnterGpkgContents"},
        {"NULL, 'x', 'x', 1", "ERROR: Invalid type for argument 4 for EnterGpkgContents"},
        {"NULL, 'x', 'x', NULL, 1", "ERROR: Invalid type for argument 5 for EnterGpkgContents"},
        {"NULL, 'x', 'x', NULL, '" + std::string(41, '1') + "'", "ERROR: Last Change date too long for EnterGpkgContents"},
        {"NULL, '" + tall + "t', 'x'", "ERROR: Table name too long for EnterGpkgContents"},
        // The identifier of another table is not taken over: its row would be deleted.
        {"NULL, 'third', 'Other'", "ERROR: EnterGpkgContents: identifier 'Other' is already used by table other"},
        {"NULL, '" + tall + "', 'x', NULL, NULL, '5', 0, 5, 0.5", "4"},
    };
    for (const auto& [arguments, want] : cases)
        EXPECT_EQ(q("SELECT EnterGpkgContents(" + arguments + ")"), want) << arguments;
    // roads, other and the long name: none of the refused calls left a row.
    EXPECT_EQ(q("SELECT count(*) FROM gpkg_contents"), "3");
    // The table's own row is replaced.
    EXPECT_EQ(q("SELECT EnterGpkgContents(NULL, 'OTHER', 'Other', 'again')"), "5");
    EXPECT_EQ(q("SELECT description FROM gpkg_contents WHERE table_name = 'other'"), "again");
    expect_consistent();
}

// The first argument is the type that a column expects, the second the type of a value; a value
// fits when its type is the same or a subtype.
TEST_F(GeoPackageCatalog, IsAssignable)
{
    ASSERT_EQ(q("SELECT CreateGpkgTables()"), "10");
    // The relation has a direction: a collection takes a multipoint, but a collection does not
    // take a point. Case is ignored and a NULL value type fits. An unknown expected type is an
    // error beside ST_POINT, yet gives 0 beside ST_TIN.
    const std::pair<const char*, const char*> cases[] = {
        {"'GEOMCOLLECTION', 'ST_MULTIPOINT'", "1"}, {"'POINT', 'ST_MULTIPOINT'", "0"},
        {"'POINT', NULL", "1"},                     {"'BOGUS', 'ST_TIN'", "0"},
        {"'geometry', 'st_polygon'", "1"},          {"'MultiSurface', 'ST_MULTIPOLYGON'", "1"},
        {"'CURVE', 'ST_LINESTRING'", "1"},          {"'GEOMETRYCOLLECTION', 'ST_POINT'", "0"},
        {"'BOGUS', 'ST_POINT'", "ERROR: Invalid expected type for GPKG_IsAssignable"},
        {"1, 'ST_POINT'", "ERROR: Invalid type for argument 1 for GPKG_IsAssignable"},
        {"'POINT', 1", "ERROR: Invalid type for argument 2 for GPKG_IsAssignable"},
    };
    for (const auto& [arguments, want] : cases)
        EXPECT_EQ(q(std::string("SELECT GPKG_IsAssignable(") + arguments + ")"), want) << arguments;
}

// Results written into registered columns take the column's type and dimensions: a single
// part into a multi column is stored as the multi type, another dimension is refused, and
// GDAL's validator then finds every blob of the declared type.
TEST_F(GeoPackageCatalog, ResultsTakeTheColumnsType)
{
    // System 2056, used by both columns, is not among the three default ones, so the full EPSG set
    // is needed.
    ASSERT_EQ(q("SELECT CreateGpkgTables(NULL, 'epsg')"), "10");
    ASSERT_EQ(exec("CREATE TABLE areas(id INTEGER PRIMARY KEY); CREATE TABLE sites(id INTEGER PRIMARY KEY);"
                   "CREATE TABLE free(id INTEGER PRIMARY KEY, g BLOB)"),
              "");
    ASSERT_EQ(q("SELECT AddGeometryColumn(NULL, 'areas', 'geom', 2056, 'multipolygon')"), "1");
    ASSERT_EQ(q("SELECT AddGeometryColumn(NULL, 'sites', 'geom', 2056, 'point')"), "2");
    // The two polygons overlap, so their union is a single part. That makes it another case of a
    // simple polygon headed for a multipolygon column.
    const std::string a = "ST_PolyFromText('POLYGON ((7.40 46.90, 7.50 46.90, 7.50 47.00, 7.40 47.00, 7.40 46.90))', 4326)";
    const std::string b = "ST_PolyFromText('POLYGON ((7.45 46.95, 7.55 46.95, 7.55 47.05, 7.45 47.05, 7.45 46.95))', 4326)";
    const std::string line = "ST_LineFromText('LINESTRING (2600000 1200000, 2600100 1200100)', 2056)";
    const std::string ta = "ST_Transform(" + a + ", 2056, 1676)", tb = "ST_Transform(" + b + ", 2056, 1676)";
    // The statements run in order and build on each other; free must have its polygon before the
    // SELECTs that read it. The refused ones store nothing. Counting the accepted inserts gives
    // eight rows in areas, the last two from a single statement, and three in sites.
    const std::pair<std::string, std::string> cases[] = {
        {"INSERT INTO areas(geom) VALUES (" + ta + ")", ""},
        {"INSERT INTO areas(geom) VALUES (ST_Union(" + ta + ", " + tb + "))", ""},
        {"INSERT INTO areas(geom) VALUES (ST_Buffer(" + ta + ", 10))", ""},
        {"INSERT INTO areas(geom) VALUES (ST_Polygon('POLYGON ((2600000 1200000, 2600010 1200000, 2600000 "
         "1200010, 2600000 1200000))', 2056))",
         ""},
        {"INSERT INTO areas(geom) VALUES (ST_Geometry(2600000, 1200000, NULL, NULL, 5, NULL, 2056))", ""},
        {"INSERT INTO areas(geom) VALUES (" + line + ")",
         "ERROR: ST_LineFromText: Generated geometry type doesn't match column"},
        {"INSERT INTO areas(geom) VALUES (ST_Transform(ST_Point(7.4, 46.9, 4326), 2056, 1676))",
         "ERROR: ST_Transform: Generated geometry type doesn't match column"},
        {"INSERT INTO sites(geom) VALUES (ST_Transform(ST_Point(7.4, 46.9, 4326), 2056, 1676))", ""},
        {"INSERT INTO sites(geom) VALUES (ST_Point(2600000, 1200000, 3, 4, 2056))", ""},
        {"UPDATE sites SET geom = ST_Buffer(geom, 10)", "ERROR: ST_Buffer: Generated geometry type doesn't match column"},
        // A table outside the catalog keeps what it is given.
        {"INSERT INTO free(g) VALUES (" + ta + ")", ""},
        // Rows of a SELECT, and several rows of VALUES, are shaped alike.
        {"INSERT INTO areas(geom) SELECT ST_Union(ST_Transform(g, 2056, 1676), " + tb + ") FROM free", ""},
        {"INSERT INTO areas(geom) VALUES (" + ta + "), (" + tb + ")", ""},
        {"INSERT INTO areas(geom) SELECT ST_Centroid(g) FROM free",
         "ERROR: ST_Centroid: Generated geometry type doesn't match column"},
        {"INSERT INTO sites(geom) SELECT ST_Transform(ST_Centroid(g), 2056, 1676) FROM free", ""},
    };
    // Each error names the function that produced the value, such as ST_Buffer in the UPDATE, so
    // the text also tells which call was matched to the column.
    for (const auto& [sql, want] : cases) EXPECT_EQ(exec(sql), want) << sql;
    // DISTINCT reduces the eight types to one word, so a single row stored as a plain polygon
    // would show up as a second one.
    EXPECT_EQ(q("SELECT group_concat(DISTINCT ST_GeometryType(geom)) || ' ' || count(*) FROM areas"),
              "ST_MULTIPOLYGON 8");
    EXPECT_EQ(q("SELECT group_concat(ST_GeometryType(geom), ',') FROM sites"), "ST_POINT,ST_POINT,ST_POINT");
    // A plain SELECT after an INSERT ... SELECT writes nothing: its results keep their kind.
    EXPECT_EQ(q("SELECT ST_GeometryType(" + line + ")"), "ST_LINESTRING");
    EXPECT_EQ(q("SELECT ST_GeometryType(g) FROM free"), "ST_POLYGON");
    // A column whose z is mandatory gives 2D results z 0; an optional z keeps the result's own.
    ASSERT_EQ(exec("DELETE FROM sites; UPDATE gpkg_geometry_columns SET z = 1 WHERE table_name = 'sites';"
                   "INSERT INTO sites(geom) VALUES (ST_Point(2600000, 1200000, 2056));"
                   "UPDATE gpkg_geometry_columns SET z = 2 WHERE table_name = 'sites';"
                   "INSERT INTO sites(geom) VALUES (ST_Point(2600001, 1200000, 2056));"
                   "INSERT INTO sites(geom) VALUES (ST_Point(2600002, 1200000, 7, 8, 2056))"),
              "");
    EXPECT_EQ(q("SELECT ST_AsText(geom) FROM sites ORDER BY id"),
              "POINT Z ( 2600000.0 1200000.0 0.0)\nPOINT ( 2600001.0 1200000.0)\nPOINT Z ( 2600002.0 1200000.0 7.0)");
    // The file must agree with its catalog before it is validated: the two later points go,
    // including the one without z, and the remaining point matches a mandatory z.
    ASSERT_EQ(exec("DELETE FROM sites WHERE id > 1; UPDATE gpkg_geometry_columns SET z = 1 WHERE table_name = 'sites'"), "");
    const std::string findings = validate(dir_.file("test.gpkg"));
    EXPECT_EQ(findings, kInstallFindings);
}

// The same road as in the native catalog, in a GeoPackage made by CreateGpkgTables.
TEST_F(GeoPackageCatalog, RoadWithIndexInsertsDropAndRename)
{
    // Takes one table through its whole life: column, index, writes, reading by GDAL, rename,
    // removal of the index and removal of the metadata.
    ASSERT_EQ(q("SELECT CreateGpkgTables()"), "10");
    ASSERT_EQ(exec("CREATE TABLE Roads(fid INTEGER PRIMARY KEY, name TEXT)"), "");
    EXPECT_EQ(q("SELECT AddGeometryColumn(NULL, 'Roads', 'geom', 4326, 'linestring')"), "1");
    // The key is stored in lower case, while the identifier, a label for people, keeps the
    // spelling of the call. The native catalog stores the table's own spelling instead.
    EXPECT_EQ(q("SELECT table_name, identifier, srs_id FROM gpkg_contents"), "roads|Roads|4326");
    EXPECT_EQ(q("SELECT * FROM gpkg_geometry_columns"), "roads|geom|LINESTRING|4326|0|0");
    // The column is optional and has no default, so a row inserted without a geometry holds NULL.
    EXPECT_EQ(q("SELECT dflt_value IS NULL, \"notnull\" FROM pragma_table_info('Roads') WHERE name = 'geom'"), "1|0");
    EXPECT_EQ(q("SELECT AddGeometryColumn(NULL, 'Roads', 'g2', 4326, 'point')"),
              "ERROR: AddGeometryColumn: Only 1 geometry column is currently allowed per table");
    ASSERT_EQ(exec("CREATE TABLE other(fid INTEGER PRIMARY KEY)"), "");
    // A fresh catalog has three systems and 3857 is not one of them. The next query shows that no
    // gpkg_contents row was left for the table other.
    EXPECT_EQ(q("SELECT AddGeometryColumn(NULL, 'other', 'g', 3857, 'point')"), "ERROR: AddGeometryColumn: srid not found.");
    EXPECT_EQ(q("SELECT count(*) FROM gpkg_contents"), "1");
    ASSERT_EQ(exec("INSERT INTO Roads(name, geom) SELECT 'a', ST_GeomFromText('LINESTRING (4 4, 5 5)', 4326)"), "");
    // In a GeoPackage the successful answer is 0; native tables get the number of the catalog row.
    // The upper-case names find the same table and column.
    EXPECT_EQ(q("SELECT CreateSpatialIndex(NULL, 'ROADS', 'GEOM', 'rtreexy')"), "0");
    // Six triggers where the native index has four: updates are spread over four of them.
    EXPECT_EQ(q("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'rtree%' ORDER BY name"),
              "rtree_roads_geom_delete\nrtree_roads_geom_insert\nrtree_roads_geom_update1\nrtree_roads_geom_update2\n"
              "rtree_roads_geom_update3\nrtree_roads_geom_update4");
    EXPECT_EQ(q("SELECT * FROM gpkg_extensions"), "roads|geom|gpkg_rtree_index|Rtree Spatial Index Extension|write-only");
    // A row without geometry holds NULL, which the triggers pass over.
    ASSERT_EQ(exec("INSERT INTO Roads(name) VALUES ('no geometry');"
                   "INSERT INTO Roads(name, geom) SELECT 'b', ST_GeomFromText('LINESTRING (40 40, 50 50)', 4326);"
                   "UPDATE Roads SET geom = ST_GeomFromText('LINESTRING (5 4, 6 4)', 4326) WHERE name = 'no geometry'"),
              "");
    // Row 2 was inserted without a geometry and filled by the UPDATE, so the index gets its entry
    // from an update trigger and not from the insert.
    EXPECT_EQ(q("SELECT typeof(geom) FROM Roads WHERE fid = 2"), "blob");
    EXPECT_EQ(q("SELECT group_concat(id || ':' || minx, ' ') FROM (SELECT * FROM rtree_roads_geom ORDER BY id)"),
              "1:4.0 2:5.0 3:40.0");
    expect_consistent();
    const std::string path = dir_.file("test.gpkg");
    // GDAL's own reader and our filter return the same features for a window.
    EXPECT_EQ(qtest::command_output("ogrinfo -q -spat 4 4 6 6 '" + path + "' roads | grep -c 'OGRFeature(roads)'"), "2\n");
    EXPECT_EQ(q("SELECT group_concat(rowid) FROM temp.st_gpvtspindex_interface WHERE f_geometry_column = 'geom' AND "
                "f_table_name = 'roads' AND filter_shape = ST_GeomFromText('POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))', "
                "4326)"),
              "1,2");
    ASSERT_EQ(exec("DELETE FROM rtree_roads_geom"), "");
    // The count after it is what proves success, since 0 is the expected return value here.
    EXPECT_EQ(q("SELECT RebuildSpatialIndex(NULL, 'roads', 'geom')"), "0");
    EXPECT_EQ(q("SELECT count(*) FROM rtree_roads_geom"), "3");
    // roads has an INTEGER PRIMARY KEY: RebuildAllSpatialIndexes passes it over.
    EXPECT_EQ(q("SELECT RebuildAllSpatialIndexes()"), "0");

    // The index is populated and its extension row is present, so all three catalog tables, the
    // R-tree and the triggers have to follow the new name.
    EXPECT_EQ(q("SELECT RenameGeometryTable('main', 'Roads', 'Lanes')"), "1");
    EXPECT_EQ(q("SELECT table_name, identifier, srs_id FROM gpkg_contents"), "lanes|Lanes|4326");
    EXPECT_EQ(q("SELECT table_name FROM gpkg_geometry_columns UNION ALL SELECT table_name FROM gpkg_extensions"),
              "lanes\nlanes");
    // Six triggers, the R-tree and its three shadow tables.
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'rtree\\_lanes\\_geom%' ESCAPE '\\'"), "10");
    ASSERT_EQ(exec("INSERT INTO Lanes(geom) SELECT ST_GeomFromText('LINESTRING (7 7, 8 8)', 4326)"), "");
    EXPECT_EQ(q("SELECT count(*) FROM rtree_lanes_geom"), "4");
    expect_consistent();
    EXPECT_EQ(validate(path), kInstallFindings);

    EXPECT_EQ(q("SELECT DropSpatialIndex(NULL, 'lanes', 'geom')"), "0");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'rtree%'"), "0");
    EXPECT_EQ(q("SELECT count(*) FROM gpkg_extensions"), "0");
    // The index was just dropped. It is made again so that DropGeometryMetadata has one to remove.
    ASSERT_EQ(q("SELECT CreateSpatialIndex(NULL, 'lanes', 'geom', 'rtreexy')"), "0");
    // Both constraints are used by lanes, and c1 by notes as well. That is the setting in which
    // dropping lanes may delete c2 but must keep c1.
    ASSERT_EQ(exec("INSERT INTO gpkg_data_column_constraints(constraint_name, constraint_type, value) VALUES ('c1', "
                   "'enum', 'a'), ('c2', 'enum', 'b'); CREATE TABLE notes(fid INTEGER PRIMARY KEY, name TEXT);"
                   "INSERT INTO gpkg_contents(table_name, data_type) VALUES ('notes', 'attributes');"
                   "INSERT INTO gpkg_data_columns(table_name, column_name, constraint_name) VALUES ('lanes', 'name', "
                   "'c1'), ('lanes', 'fid', 'c2'), ('notes', 'name', 'c1')"),
              "");
    EXPECT_EQ(q("SELECT DropGeometryMetadata(NULL, 'Lanes')"), "1");
    EXPECT_EQ(q("SELECT group_concat(table_name) FROM gpkg_contents"), "notes");
    EXPECT_EQ(q("SELECT count(*) FROM gpkg_geometry_columns UNION ALL SELECT count(*) FROM gpkg_extensions"), "0\n0");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE 'rtree%'"), "0");
    // The constraint that another table still uses stays.
    EXPECT_EQ(q("SELECT group_concat(constraint_name) FROM gpkg_data_column_constraints"), "c1");
    // The metadata is gone and the four rows are not: three inserted before the rename and one
    // after it.
    EXPECT_EQ(q("SELECT count(*) FROM Lanes"), "4");
    expect_consistent();
}

// Works with catalogs that lack columns or whole tables of the current layout, as files from
// elsewhere may.
TEST_F(GeoPackageCatalog, MandatoryColumnAndOlderExtensionTables)
{
    ASSERT_EQ(q("SELECT CreateGpkgTables()"), "10");
    ASSERT_EQ(exec("CREATE TABLE pts(fid INTEGER PRIMARY KEY)"), "");
    // The Z makes z mandatory and m prohibited, stored as 1 and 0.
    EXPECT_EQ(q("SELECT AddGeometryColumn(NULL, 'pts', 'geom', 4326, 'pointz', 'xyz', 'not null')"), "1");
    EXPECT_EQ(q("SELECT z, m FROM gpkg_geometry_columns"), "1|0");
    // A mandatory GeoPackage column gets an empty string as its default, unlike the native one,
    // which has none.
    EXPECT_EQ(q("SELECT dflt_value, \"notnull\" FROM pragma_table_info('pts') WHERE name = 'geom'"), "''|1");
    // Extension tables of older layouts get the row they can hold.
    const std::pair<const char*, const char*> layouts[] = {
        {"table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL, scope TEXT NOT NULL",
         "pts|geom|gpkg_rtree_index|write-only"},
        {"table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL", "pts|geom|gpkg_rtree_index"},
    };
    for (const auto& [columns, row] : layouts) {
        // Replaces the table under an open connection, so the library has to look at its columns
        // on each call and cannot keep what it saw before.
        ASSERT_EQ(exec(std::string("DROP TABLE gpkg_extensions; CREATE TABLE gpkg_extensions(") + columns + ")"), "");
        EXPECT_EQ(q("SELECT CreateSpatialIndex(NULL, 'pts', 'geom', 'rtreexy')"), "0") << columns;
        EXPECT_EQ(q("SELECT * FROM gpkg_extensions"), row);
        EXPECT_EQ(q("SELECT DropSpatialIndex(NULL, 'pts', 'geom')"), "0");
        EXPECT_EQ(q("SELECT count(*) FROM gpkg_extensions"), "0");
    }
    // Without the optional catalog tables renaming and dropping still work.
    ASSERT_EQ(exec("DROP TABLE gpkg_extensions; DROP TABLE gpkg_data_columns; DROP TABLE gpkg_metadata_reference"), "");
    EXPECT_EQ(q("SELECT RenameGeometryTable(NULL, 'pts', 'spots')"), "1");
    EXPECT_EQ(q("SELECT table_name FROM gpkg_contents UNION ALL SELECT table_name FROM gpkg_geometry_columns"),
              "spots\nspots");
    EXPECT_EQ(q("SELECT DropGeometryMetadata(NULL, 'spots')"), "1");
    EXPECT_EQ(q("SELECT count(*) FROM gpkg_contents"), "0");
    expect_consistent();
}

// A GeoPackage written by ogr2ogr, whose R-tree triggers call our geometry functions.
TEST_F(GeoPackageCatalog, FileWrittenByOgr2ogr)
{
    // SetUp opened test.gpkg, which this test does not use. There is no connection until open()
    // below, so q() and exec() must not be called in between.
    conn_.reset();
    const std::string json = dir_.file("in.geojson"), path = dir_.file("ogr.gpkg");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ogr2ogr reads the file.
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[)"
                        << R"({"type":"Feature","properties":{"n":1},"geometry":{"type":"Point","coordinates":[0,0]}},)"
                        << R"({"type":"Feature","properties":{"n":2},"geometry":{"type":"Point","coordinates":[5,5]}}]})";
    ASSERT_EQ(system(("ogr2ogr -nln pts '" + path + "' '" + json + "' >/dev/null 2>&1").c_str()), 0);
    open(path.c_str());
    // Needs all three kinds of trigger work: a new row with a geometry, a new row without one, and
    // a point moved from 0,0 to 9,9.
    ASSERT_EQ(exec("INSERT INTO pts(n, geom) SELECT 3, ST_GeomFromText('POINT (4.5 5.5)', 4326);"
                   "INSERT INTO pts(n) VALUES (4); UPDATE pts SET geom = ST_GeomFromText('POINT (9 9)', 4326) WHERE "
                   "n = 1"),
              "");
    // Row 4 is missing because it has no geometry. Row 1 has its new position and no second entry
    // for the old one.
    EXPECT_EQ(q("SELECT group_concat(id || ':' || minx || ',' || miny, ' ') FROM (SELECT * FROM rtree_pts_geom ORDER "
                "BY id)"),
              "1:9.0,9.0 2:5.0,5.0 3:4.5,5.5");
    conn_.reset();
    // The points at 5,5 and 4.5,5.5 lie in the window; row 1 has left it for 9,9. The file is
    // closed while GDAL reads it, and our own filter then gives the same two rows.
    EXPECT_EQ(qtest::command_output("ogrinfo -q -spat 4 4 6 6 '" + path + "' pts | grep -c 'OGRFeature(pts)'"), "2\n");
    open(path.c_str());
    EXPECT_EQ(q("SELECT group_concat(rowid) FROM temp.st_gpvtspindex_interface WHERE f_geometry_column = 'geom' AND "
                "f_table_name = 'pts' AND filter_shape = ST_GeomFromText('POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))', 4326)"),
              "2,3");
    EXPECT_EQ(q("SELECT CreateSpatialIndex(NULL, 'pts', 'geom', 'rtreexy')"),
              "ERROR: CreateSpatialIndex: Column main.pts.geom already has a spatial index.");
    EXPECT_EQ(q("SELECT AddGeometryColumn(NULL, 'pts', 'g2', 4326, 'point')"),
              "ERROR: AddGeometryColumn: Only 1 geometry column is currently allowed per table");
    EXPECT_EQ(q("SELECT RenameGeometryTable(NULL, 'pts', 'places')"), "1");
    conn_.reset();
    // GDAL finds the layer under its new name and the same two features, so the renamed index and
    // catalog rows agree with each other.
    EXPECT_EQ(qtest::command_output("ogrinfo -q -spat 4 4 6 6 '" + path + "' places | grep -c 'OGRFeature(places)'"), "2\n");
    open(path.c_str());
    EXPECT_EQ(q("SELECT DropGeometryMetadata(NULL, 'places')"), "1");
    expect_consistent();
}

// ---------------------------------------------------------------------------------------------
// Names with capitals outside ASCII, and catalog writes that a trigger ignores, in both catalogs.

// A connection on FILE with the catalog of the flavour installed and its registered columns.
class BothCatalogs : public CatalogTest {
protected:
    // The file may also be ":memory:". Each call replaces the connection, so a test can install
    // one catalog after the other within a loop.
    void install(bool gpkg, const std::string& file)
    {
        open(file.c_str());
        ASSERT_EQ(q(gpkg ? "SELECT CreateGpkgTables()" : "SELECT CreateOGCTables()"), gpkg ? "10" : "3");
    }
    // Both catalogs are reduced to the form "table.column", so one expectation serves for either.
    std::string registered(bool gpkg)
    {
        return q(gpkg ? "SELECT table_name || '.' || column_name FROM gpkg_geometry_columns ORDER BY 1"
                      : "SELECT f_table_name || '.' || f_geometry_column FROM st_geometry_columns ORDER BY 1");
    }
    // Every schema object with its text and every row of the catalog tables: what a call that
    // fails leaves as it found it.
    std::string state(bool gpkg)
    {
        // Everything is sorted, so two calls can be compared as plain strings. The rows of
        // ordinary tables are not included; a change to those would not be noticed here.
        std::string out = q("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
        for (const char* table : gpkg ? std::vector<const char*>{"gpkg_contents", "gpkg_geometry_columns",
                                                                 "gpkg_extensions"}
                                      : std::vector<const char*>{"st_geometry_columns"})
            out += "\n" + std::string(table) + ":\n" + q(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
        return out;
    }
    ScratchDir dir_;
};

// SQLite folds table and column names in ASCII only: 'Ärger' and 'ärger' are two tables. The
// catalog rows name the table that got the column, whose checks and index then follow it.
TEST_F(BothCatalogs, NamesWithCapitalsOutsideAsciiNameTheirOwnTable)
{
    const std::string refused =
        "ERROR: ST_Geometry: a text value is no geometry and cannot be stored in a geometry column";
    for (const bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "GeoPackage" : "native");
        install(gpkg, dir_.file(gpkg ? "names.gpkg" : "names.db"));
        // The table ärger already has an ordinary text column of the same name as the geometry
        // column that Ärger is about to get. A check attached to the wrong table would refuse its
        // texts.
        ASSERT_EQ(exec("CREATE TABLE \"Ärger\"(fid INTEGER PRIMARY KEY, n INT);"
                       "CREATE TABLE \"ärger\"(fid INTEGER PRIMARY KEY, \"ümlaut_Ä\" TEXT);"
                       "INSERT INTO \"ärger\"(\"ümlaut_Ä\") VALUES ('before')"),
                  "");
        EXPECT_EQ(q("SELECT AddGeometryColumn(NULL, 'Ärger', 'ümlaut_Ä', 4326, 'point')"), "1");
        // The GeoPackage catalog, which stored Roads as roads, must not turn this name into that
        // of the other table.
        EXPECT_EQ(registered(gpkg), "Ärger.ümlaut_Ä");
        if (gpkg) {
            EXPECT_EQ(q("SELECT table_name, identifier FROM gpkg_contents"), "Ärger|Ärger");
        }
        const std::string rtree = gpkg ? "\"rtree_Ärger_ümlaut_Ä\"" : "\"st_spindex__Ärger_ümlaut_Ä\"";
        EXPECT_EQ(q(std::string("SELECT CreateSpatialIndex(NULL, 'Ärger', 'ümlaut_Ä', 'rtreexy')")), gpkg ? "0" : "1");
        struct Write {
            std::string sql, expected;
        };
        // The same text is refused in one table and accepted in the other, which ties the checks
        // to the exact name.
        const Write writes[] = {
            {"INSERT INTO \"Ärger\"(\"ümlaut_Ä\") VALUES ('text')", refused},
            {"INSERT INTO \"Ärger\"(\"ümlaut_Ä\") VALUES (ST_Point(1, 2, 4326))", ""},
            // The other table keeps taking its own rows.
            {"INSERT INTO \"ärger\"(\"ümlaut_Ä\") VALUES ('after')", ""},
        };
        for (const Write& w : writes) EXPECT_EQ(exec(w.sql), w.expected) << w.sql;
        // One entry, for the point: the refused text left none, and the write to the other table
        // did not reach this index.
        EXPECT_EQ(q("SELECT count(*) FROM " + rtree), "1");
        if (gpkg) {
            // NULL means that the check has nothing to report. quote() makes it visible, as an
            // empty string would look the same in the result.
            EXPECT_EQ(q("SELECT quote(CheckGpkgMetadata('main', 1, 1))"), "NULL");
        }
        EXPECT_EQ(q("SELECT RenameGeometryTable(NULL, 'Ärger', 'Öde')"), "1");
        EXPECT_EQ(registered(gpkg), "Öde.ümlaut_Ä");
        // Repeated after the rename, since the checks must have moved to the new name as well.
        EXPECT_EQ(exec("INSERT INTO \"Öde\"(\"ümlaut_Ä\") VALUES ('text')"), refused);
        EXPECT_EQ(exec("INSERT INTO \"Öde\"(\"ümlaut_Ä\") VALUES (ST_Point(3, 4, 4326))"), "");
        EXPECT_EQ(q(gpkg ? "SELECT count(*) FROM \"rtree_Öde_ümlaut_Ä\"" : "SELECT count(*) FROM \"st_spindex__Öde_ümlaut_Ä\""),
                  "2");
        if (gpkg) {
            EXPECT_EQ(q("SELECT table_name FROM gpkg_contents UNION ALL SELECT table_name FROM gpkg_extensions"),
                      "Öde\nÖde");
            EXPECT_EQ(q("SELECT quote(CheckGpkgMetadata('main', 1, 1))"), "NULL");
        }
        // Neither the rename nor the earlier calls changed the other table or lost any of its
        // rows.
        EXPECT_EQ(q("SELECT group_concat(\"ümlaut_Ä\") FROM \"ärger\""), "before,after");
        EXPECT_EQ(q("SELECT DropGeometryMetadata(NULL, 'Öde')"), "1");
        EXPECT_EQ(registered(gpkg), "");
        expect_consistent();
    }
}

// A database attached under a name with a capital outside ASCII is the one its rows' systems are
// read from, and another database whose name differs from it in that letter only is not.
TEST_F(BothCatalogs, AttachedDatabaseNamedWithACapitalOutsideAscii)
{
    // Main is in memory and has no catalog, so a lookup that fell back to it would find no
    // reference systems.
    open();
    // Only the first of the two gets a catalog. Reading from the other one by mistake would
    // therefore fail instead of passing unnoticed.
    ASSERT_EQ(exec("ATTACH '" + dir_.file("r.db") + "' AS \"ÄuX\"; ATTACH '" + dir_.file("o.db") + "' AS \"äux\""), "");
    ASSERT_EQ(q("SELECT CreateOGCTables('ÄuX')"), "3");
    ASSERT_EQ(exec("CREATE TABLE \"ÄuX\".t(fid INTEGER PRIMARY KEY, n INT)"), "");
    ASSERT_EQ(q("SELECT AddGeometryColumn('ÄuX', 't', 'g', 4326, 'point')"), "1");
    ASSERT_EQ(q("SELECT CreateSpatialIndex('ÄuX', 't', 'g', 'rtreexy')"), "1");
    // An update between two inserts makes the index follow a moved point as well: row 1 ends at 5
    // instead of 1, and row 2 starts at 3.
    EXPECT_EQ(exec("INSERT INTO \"ÄuX\".t(g) VALUES (ST_Point(1, 2, 4326));"
                   "UPDATE \"ÄuX\".t SET g = ST_Point(5, 6, 4326) WHERE fid = 1;"
                   "INSERT INTO \"ÄuX\".t(g) VALUES (ST_Point(3, 4, 4326))"),
              "");
    EXPECT_EQ(q("SELECT group_concat(pkid || ':' || minx, ' ') FROM \"ÄuX\".st_spindex__t_g"), "1:5.0 2:3.0");
    EXPECT_EQ(exec("INSERT INTO \"ÄuX\".t(g) VALUES ('text')"),
              "ERROR: ST_Geometry: a text value is no geometry and cannot be stored in a geometry column");
}

// A trigger that ignores a catalog write (RAISE(IGNORE), which a file from elsewhere may carry)
// fails the call that made it, and the call leaves nothing of its work.
TEST_F(BothCatalogs, CatalogWritesThatATriggerIgnoresFailTheCall)
{
    // The steps build on each other: kIndexed includes the registration of kRegistered. Each case
    // uses the least that its call needs in order to reach the write in question.
    enum Setup { kBare, kRegistered, kIndexed };
    const std::string add = "AddGeometryColumn(NULL, 'parcels', 'shape', 4326, 'point')";
    const char* const index = "CreateSpatialIndex(NULL, 'parcels', 'shape', 'rtreexy')";
    const char* const unindex = "DropSpatialIndex(NULL, 'parcels', 'shape')";
    const char* const drop = "DropGeometryMetadata(NULL, 'parcels')";
    const char* const rename = "RenameGeometryTable(NULL, 'parcels', 'lots')";
    // The expected message names the function called and the table whose write had no effect. The
    // trigger's own name does not appear in it.
    auto ignored = [](const char* function, const char* table) {
        return std::string("ERROR: ") + function + ": the write into main." + table +
               " changed no row: a trigger on " + table + " ignored it";
    };
    // In a GeoPackage AddGeometryColumn enters the table through EnterGpkgContents as a statement
    // of its own, so that error arrives wrapped. The substr(7) removes the inner "ERROR: ", which
    // is seven characters long.
    const std::string add_error = "ERROR: AddGeometryColumn failed with SQLite error 1:'" +
                                  ignored("EnterGpkgContents", "gpkg_contents").substr(7) + "':[9]";
    struct Row {
        bool gpkg;
        Setup setup;       // what is registered before the trap is set
        const char* trap;  // "<event> ON <catalog table>"
        std::string call, error;
    };
    // A case for each write that can be ignored, which also shows what the calls do: adding a
    // column to a GeoPackage inserts and then updates gpkg_contents, and renaming inserts the new
    // row there and deletes the old one. The earlier the writes before the trapped one, the more
    // there is to undo.
    const Row rows[] = {
        {false, kBare, "INSERT ON st_geometry_columns", add, ignored("AddGeometryColumn", "st_geometry_columns")},
        {false, kRegistered, "UPDATE ON st_geometry_columns", index, ignored("CreateSpatialIndex", "st_geometry_columns")},
        {false, kIndexed, "UPDATE ON st_geometry_columns", unindex, ignored("DropSpatialIndex", "st_geometry_columns")},
        {false, kRegistered, "DELETE ON st_geometry_columns", drop, ignored("DropGeometryMetadata", "st_geometry_columns")},
        {false, kIndexed, "UPDATE ON st_geometry_columns", rename, ignored("RenameGeometryTable", "st_geometry_columns")},
        {true, kBare, "INSERT ON gpkg_geometry_columns", add, ignored("AddGeometryColumn", "gpkg_geometry_columns")},
        {true, kBare, "INSERT ON gpkg_contents", add, add_error},
        {true, kBare, "UPDATE ON gpkg_contents", add, ignored("AddGeometryColumn", "gpkg_contents")},
        {true, kBare, "INSERT ON gpkg_contents", "EnterGpkgContents(NULL, 'parcels', 'parcels')",
         ignored("EnterGpkgContents", "gpkg_contents")},
        {true, kRegistered, "INSERT ON gpkg_extensions", index, ignored("CreateSpatialIndex", "gpkg_extensions")},
        {true, kIndexed, "DELETE ON gpkg_extensions", unindex, ignored("DropSpatialIndex", "gpkg_extensions")},
        {true, kRegistered, "DELETE ON gpkg_geometry_columns", drop, ignored("DropGeometryMetadata", "gpkg_geometry_columns")},
        {true, kRegistered, "DELETE ON gpkg_contents", drop, ignored("DropGeometryMetadata", "gpkg_contents")},
        {true, kRegistered, "UPDATE ON gpkg_geometry_columns", rename, ignored("RenameGeometryTable", "gpkg_geometry_columns")},
        {true, kRegistered, "INSERT ON gpkg_contents", rename, ignored("RenameGeometryTable", "gpkg_contents")},
        {true, kRegistered, "DELETE ON gpkg_contents", rename, ignored("RenameGeometryTable", "gpkg_contents")},
        {true, kIndexed, "UPDATE ON gpkg_extensions", rename, ignored("RenameGeometryTable", "gpkg_extensions")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.trap) + ": " + r.call);
        // A new in-memory database per case, so no trap or registration carries over to the next.
        install(r.gpkg, ":memory:");
        ASSERT_EQ(exec("CREATE TABLE parcels(fid INTEGER PRIMARY KEY, n INT)"), "");
        if (r.setup != kBare) {
            ASSERT_EQ(starts_with(q("SELECT " + add), "ERROR"), false);
        }
        if (r.setup == kIndexed) {
            ASSERT_EQ(starts_with(q(std::string("SELECT ") + index), "ERROR"), false);
        }
        // The trigger fires before the write and discards it without an error. It is created only
        // after the preparation, which makes catalog writes of its own.
        ASSERT_EQ(exec(std::string("CREATE TRIGGER trap BEFORE ") + r.trap + " BEGIN SELECT RAISE(IGNORE); END"), "");
        // Taken with the trap in place, so the comparison after the call finds the trigger in both
        // texts.
        const std::string before = state(r.gpkg);
        EXPECT_EQ(q("SELECT " + r.call), r.error);
        EXPECT_EQ(state(r.gpkg), before);
        // The same call succeeds once the trigger is gone.
        ASSERT_EQ(exec("DROP TRIGGER trap"), "");
        // Without this the error could have had another cause. It also shows that the failed call
        // left nothing behind that blocks a second attempt.
        EXPECT_EQ(starts_with(q("SELECT " + r.call), "ERROR"), false);
        expect_consistent();
    }
}

// A registered column that another program dropped from its table: the index functions name it
// instead of reading the column's name as a text value.
TEST_F(BothCatalogs, IndexOfARegisteredColumnTheTableLost)
{
    for (const bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "GeoPackage" : "native");
        const std::string file = dir_.file(gpkg ? "lost.gpkg" : "lost.db");
        install(gpkg, file);
        ASSERT_EQ(exec("CREATE TABLE parcels(fid INTEGER PRIMARY KEY, n INT)"), "");
        ASSERT_EQ(q("SELECT AddGeometryColumn(NULL, 'parcels', 'shape', 4326, 'point')"), "1");
        ASSERT_EQ(exec("INSERT INTO parcels(n, shape) VALUES (1, ST_Point(1, 2, 4326))"), "");
        // Closes the library's connection, so that the other one alters the file alone.
        conn_.reset();
        {
            // Opened through sqlite3_open without the fixture's wrapper. The connection's TEMP
            // triggers do not exist here, so nothing stops the ALTER TABLE.
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
            // A failure is reported with errmsg, which belongs to the connection and must be read
            // before it is closed.
            EXPECT_EQ(sqlite3_exec(other, "ALTER TABLE parcels DROP COLUMN shape", nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(other);
            sqlite3_close(other);
        }
        open(file.c_str());
        EXPECT_EQ(q("SELECT CreateSpatialIndex(NULL, 'parcels', 'shape', 'rtreexy')"),
                  "ERROR: CreateSpatialIndex: Column main.parcels.shape is registered in the GEOMETRY COLUMNS table but "
                  "not found in the table.");
        // The call stopped before creating anything: neither an R-tree nor a trigger bears the
        // column's name.
        EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name LIKE '%parcels_shape%'"), "0");
        expect_consistent();
    }
}

}  // namespace
