// Parts, rings and points through the real SQLite with the built libquillet loaded: counts,
// closed and ring tests, ring and part extraction with their exact error texts and result
// kinds, the column-acceptance tables, and ST_NumGeometries of a GeoPackage written by
// ogr2ogr beside SpatiaLite's NumGeometries (its collections refused).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// Each test runs on its own fixture object, so conn_ and what SetUp adds to it are made anew for
// every test. SetUp supplies the spatial reference 4326 that g() names in its SQL; a test then
// builds a table of cases and hands it to run().
class GeometryParts : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no case runs on a connection
    // without the library.
    void SetUp() override
    {
        // Checked before the first statement, so that a library that did not load is reported with
        // its own message and not as a failed query later on.
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        exec("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL,"
             " falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
        // The ten values are matched to the columns by position: srid 4326, falsex and falsey
        // -400, xyunits 1000000000, falsez -100000, zunits 10000, and so on to srtext. Changing
        // the column order above means changing it here too.
        exec("INSERT INTO st_spatial_reference_systems VALUES"
             "(4326, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, 'UNKNOWN')");
    }
    // For statements that must succeed. ASSERT_EQ needs a void function and returns only from exec
    // itself, so the calling test goes on after a failure.
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // Brings a whole answer back as one string, which is what the cases compare: two columns read
    // as "2|0", a refused call as text beginning with "ERROR: ". Where NULL is due the cases wrap
    // the call in quote(), so that it arrives as the word NULL.
    std::string q(const std::string& sql) { return conn_.query(sql); }
    // One statement and the exact text it must answer; error messages are compared in full, so a
    // changed word in one fails its case.
    struct Case {
        std::string sql;
        std::string want;
    };
    // Runs the cases in order with EXPECT_EQ, so one mismatch does not hide those after it; the
    // failing statement is printed, since the cases have no names.
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.want) << c.sql;
    }

    SqliteWithQuillet conn_;
};

// A geometry from text, as SQL.
std::string g(const char* wkt) { return std::string("ST_GeomFromText('") + wkt + "', 4326)"; }

// Three closed rings of five points each, which is where the 15 of the point count comes from. The
// holes start at (1 1) and (5 5), so a test can tell by the coordinates which one it was given.
const char* kTwoHoles =
    "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 1 2, 2 2, 2 1, 1 1), (5 5, 5 6, 6 6, 6 5, 5 5))";
// The outer square of kTwoHoles with its first hole only: interior ring 1 exists, and 2 is the
// first number past the end.
const char* kOneHole = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 1 2, 2 2, 2 1, 1 1))";
// Two squares that lie apart, the first of side 4 and the second of side 10, so the members can't
// be mistaken for each other.
const char* kTwoPolygons = "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)), ((10 10, 20 10, 20 20, 10 20, 10 10)))";

// Each counting function is tried on a kind it counts, on an empty geometry and on kinds it
// refuses. Empty does not mean the same for all: the point count of an empty line and the ring
// count of an empty polygon are NULL, while an empty multipoint has 0 geometries.
TEST_F(GeometryParts, Counts)
{
    // The expected totals add up over the members: the two lines have 3 and 4 points, hence 7.
    // Text in place of a blob is an argument error, a blob of the wrong kind an operation error,
    // and the two messages differ in form.
    const std::vector<Case> cases = {
        {"SELECT ST_NumPoints(" + g("MULTILINESTRING ((0 0, 1 1, 2 2), (5 5, 6 6, 7 7, 8 8))") + ")", "7"},
        {"SELECT ST_NumPoints(" + g(kTwoHoles) + ")", "15"},
        {"SELECT ST_NumPoints(" + g("MULTIPOINT ((1 1), (2 2))") + ")", "2"},
        {"SELECT quote(ST_NumPoints(" + g("LINESTRING EMPTY") + "))", "NULL"},
        {"SELECT quote(ST_NumPoints(NULL))", "NULL"},
        {"SELECT ST_NumPoints('POINT (1 1)')", "ERROR: Invalid argument 1 type, ST_NumPoints"},
        {"SELECT ST_Numinteriorring(" + g(kTwoHoles) + ")", "2"},
        {"SELECT ST_Numinteriorring(" + g("POLYGON ((0 0, 1 0, 1 1, 0 0))") + ")", "0"},
        {"SELECT quote(ST_Numinteriorring(" + g("POLYGON EMPTY") + "))", "NULL"},
        {"SELECT ST_Numinteriorring(" + g(kTwoPolygons) + ")",
         "ERROR: ST_Numinteriorring: Operation not valid on supplied shape type"},
        {"SELECT ST_NumGeometries(" + g(kTwoPolygons) + ")", "2"},
        {"SELECT ST_NumGeometries(" + g("MULTIPOINT ((1 1), (2 2), (3 3))") + ")", "3"},
        {"SELECT ST_NumGeometries(" + g("MULTIPOINT EMPTY") + ")", "0"},
        {"SELECT ST_NumGeometries(" + g("POINT (1 1)") + ")",
         "ERROR: ST_NumGeometries: Operation not valid on supplied shape type"},
        {"SELECT ST_NumGeometries(" + g(kOneHole) + ")",
         "ERROR: ST_NumGeometries: Operation not valid on supplied shape type"},
    };
    run(cases);
}

// For a multilinestring to be closed, each of its lines must be: the case whose second line stops
// at (6 6) answers 0 although the first line returns to its start. ST_IsRing takes the single line
// and refuses the multilinestring, even one with a single closed member.
TEST_F(GeometryParts, ClosedAndRingTests)
{
    const std::vector<Case> cases = {
        {"SELECT ST_IsClosed(" + g("LINESTRING (0 0, 10 0, 10 10, 0 0)") + ")", "1"},
        {"SELECT ST_IsClosed(" + g("LINESTRING (0 0, 10 0, 10 10)") + ")", "0"},
        {"SELECT ST_IsClosed(" + g("MULTILINESTRING ((0 0, 1 0, 1 1, 0 0), (5 5, 6 5, 6 6, 5 5))") + ")", "1"},
        {"SELECT ST_IsClosed(" + g("MULTILINESTRING ((0 0, 1 0, 1 1, 0 0), (5 5, 6 5, 6 6))") + ")", "0"},
        {"SELECT ST_IsClosed(" + g("LINESTRING EMPTY") + ")", "0"},
        // Closed, but crossing itself: held as a line, not a simple line, so not closed.
        {"SELECT ST_Entity(" + g("LINESTRING (0 0, 10 10, 10 0, 0 10, 0 0)") + "), ST_IsClosed(" +
             g("LINESTRING (0 0, 10 10, 10 0, 0 10, 0 0)") + ")",
         "2|0"},
        {"SELECT ST_IsClosed(" + g(kOneHole) + ")", "ERROR: ST_IsClosed Operation not valid on supplied shape type"},
        {"SELECT quote(ST_IsClosed(NULL))", "NULL"},
        {"SELECT ST_IsRing(" + g("LINESTRING (0 0, 10 0, 10 10, 0 0)") + ")", "1"},
        {"SELECT ST_IsRing(" + g("MULTILINESTRING ((0 0, 1 0, 1 1, 0 0))") + ")",
         "ERROR: ST_IsRing Operation not valid on supplied shape type"},
    };
    run(cases);
}

TEST_F(GeometryParts, Rings)
{
    // An SQL string literal, quotes included, for a case that compares inside SQLite and so
    // expects 1 instead of the text itself.
    const std::string hole = "'LINESTRING ( 1.0 1.0, 1.0 2.0, 2.0 2.0, 2.0 1.0, 1.0 1.0)'";
    // The ring number is looked at before the geometry: NULL with 0 is an error, NULL with 1 is
    // NULL. A real such as 1.0 is not taken as a number here. Numbers start at 1, and one past the
    // last hole gives the other message, "Invalid N", as it does for a circle, which has no holes.
    const std::vector<Case> cases = {
        {"SELECT ST_InteriorRingN(NULL, 0)", "ERROR: ST_InteriorRingN: Invalid ring number"},
        {"SELECT ST_InteriorRingN(" + g(kOneHole) + ", 1.0)", "ERROR: ST_InteriorRingN: Invalid ring number"},
        {"SELECT quote(ST_InteriorRingN(NULL, 1))", "NULL"},
        {"SELECT ST_AsText(ST_InteriorRingN(" + g(kOneHole) + ", 1)) = " + hole, "1"},
        {"SELECT ST_InteriorRingN(" + g(kOneHole) + ", 2)", "ERROR: ST_InteriorRingN: Invalid N"},
        {"SELECT ST_InteriorRingN(" + g(kOneHole) + ", 3)", "ERROR: ST_InteriorRingN: Invalid N"},
        {"SELECT ST_AsText(ST_InteriorRingN(" + g(kTwoHoles) + ", 2))",
         "LINESTRING ( 5.0 5.0, 5.0 6.0, 6.0 6.0, 6.0 5.0, 5.0 5.0)"},
        {"SELECT ST_AsText(ST_ExteriorRing(" + g(kOneHole) + "))",
         "LINESTRING ( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 10.0, 0.0 0.0)"},
        {"SELECT ST_AsText(ST_ExteriorRing(" + g("POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1))") + "))",
         "LINESTRING Z ( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 4.0, 0.0 0.0 1.0)"},
        // The stored kind is the linestring with Z (14), the entity a simple line.
        {"SELECT hex(substr(ST_ExteriorRing(" + g("POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1))") +
             "), 9, 2))",
         "0E04"},
        {"SELECT ST_AsText(ST_ExteriorRing(" + g("POLYGON M ((0 0 1, 10 0 2, 10 10 3, 0 0 1))") + "))",
         "LINESTRING M ( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 0.0 1.0)"},
        {"SELECT quote(ST_ExteriorRing(" + g("POLYGON EMPTY") + "))", "NULL"},
        // A circle's ring is its generated points.
        {"SELECT ST_NumPoints(ST_ExteriorRing(ST_Geometry(10, 20, NULL, NULL, 5, NULL, 4326)))", "80"},
        {"SELECT ST_InteriorRingN(ST_Geometry(10, 20, NULL, NULL, 5, NULL, 4326), 1)", "ERROR: ST_InteriorRingN: Invalid N"},
        {"SELECT ST_ExteriorRing(" + g(kTwoPolygons) + ")",
         "ERROR: ST_ExteriorRing Operation not valid on supplied shape type"},
        {"SELECT ST_InteriorRingN(" + g("LINESTRING (0 0, 1 1)") + ", 1)",
         "ERROR: ST_InteriorRingN Operation not valid on supplied shape type"},
    };
    run(cases);
}

// Members are numbered from 1. As with the rings, the number is judged before a NULL geometry, and
// 2.0 is refused although a second member exists. Z and M of the whole carry over to the member
// taken out.
TEST_F(GeometryParts, GeometryN)
{
    const std::string mp = g(kTwoPolygons);
    // The second polygon as ST_AsText lists it in the multipolygon.
    const std::string listed = q("SELECT ST_AsText(" + mp + ")");
    // The five characters ")),((" stand between the two polygons, so their position marks where
    // the second one's coordinates begin.
    const size_t cut = listed.find(")),((");
    // Without the separator the substr below would start from npos and cut at a meaningless place.
    ASSERT_NE(cut, std::string::npos) << listed;
    // Skipping 5 characters lands just after the separator. The length size - cut - 6 leaves out
    // one character at the end, the bracket that closes the multipolygon, so "... 10.0 10.0)))"
    // becomes "... 10.0 10.0))" behind the new "POLYGON ((".
    const std::string second = "POLYGON ((" + listed.substr(cut + 5, listed.size() - cut - 6);
    // The expected kinds are in hex, read from the ninth byte of the blob: 0F is 15 and 10 is 16.
    const std::vector<Case> cases = {
        {"SELECT ST_AsText(ST_GeometryN(" + mp + ", 2))", second},
        {"SELECT ST_GeometryN(" + mp + ", 2.0)", "ERROR: ST_GeometryN: Invalid N"},
        {"SELECT ST_GeometryN(NULL, 0)", "ERROR: ST_GeometryN: Invalid N"},
        {"SELECT quote(ST_GeometryN(NULL, 1))", "NULL"},
        {"SELECT ST_GeometryN(" + mp + ", 3)", "ERROR: ST_GeometryN: Invalid N"},
        {"SELECT ST_GeometryN(" + g(kOneHole) + ", 1)", "ERROR: ST_GeometryN: operation invalid on supplied shape"},
        {"SELECT ST_AsText(ST_GeometryN(" + g("MULTIPOINT ((1 2), (3 4), (5 6))") + ", 3))", "POINT ( 5.0 6.0)"},
        {"SELECT ST_AsText(ST_GeometryN(" + g("MULTILINESTRING Z ((1 2 3, 3 4 5), (5 6 7, 7 8 9))") + ", 2))",
         "LINESTRING Z ( 5.0 6.0 7.0, 7.0 8.0 9.0)"},
        // Single kinds of the families: point 4, linestring ZM 15, polygon 16.
        {"SELECT hex(substr(ST_GeometryN(" + g("MULTIPOINT ((1 2), (3 4))") + ", 1), 9, 1))", "04"},
        {"SELECT hex(substr(ST_GeometryN(" + g("MULTILINESTRING ZM ((1 2 3 4, 3 4 5 6))") + ", 1), 9, 1))", "0F"},
        {"SELECT hex(substr(ST_GeometryN(" + mp + ", 1), 9, 1))", "10"},
    };
    run(cases);
}

// Extractions written into registered columns of a native catalog: the kinds a column takes
// and the dimensions it stores.
TEST(GeometryPartsColumns, InsertIntoRegisteredColumns)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
    // Catalog geometry types: 2 linestring, 3 polygon, 5 multilinestring, 1002 linestring Z.
    const std::pair<const char*, int> columns[] = {{"lines", 2}, {"polys", 3}, {"mlines", 5}, {"zlines", 1002}};
    // One table for each column type, named for what it takes. The geometry type alone marks
    // zlines as having Z; coord_dimension is 2 in all four rows.
    for (const auto& [table, type] : columns) {
        conn.query(std::string("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, shape BLOB)");
        conn.query(std::string("INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, "
                               "coord_dimension, srid, spatial_index_type) VALUES ('") +
                   table + "', 'shape', " + std::to_string(type) + ", 2, 4326, 'NONE')");
    }
    // The catalog rows went in by plain INSERT, so the checks are set up by this call; its answer,
    // 4, matches the four columns registered above.
    ASSERT_EQ(conn.query("SELECT RefreshGeometryColumnChecks()"), "4");
    // The argument is bound: the value written is the extraction's, named in the refusals.
    auto with_blob = [&](const std::string& sql, const std::string& blob_sql) {
        // Both handles start as null, because any path below may end before they are set, and
        // sqlite3_finalize does nothing with a null pointer.
        sqlite3_stmt* source = nullptr;
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        // The argument is computed by a statement of its own, so that the tested statement has one
        // geometry function in it, the extraction. That row must stay current until the blob has
        // been bound.
        if (sqlite3_prepare_v2(conn.db(), ("SELECT " + blob_sql).c_str(), -1, &source, nullptr) != SQLITE_OK ||
            sqlite3_step(source) != SQLITE_ROW)
            out = "ERROR: no argument";
        else if (sqlite3_prepare_v2(conn.db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            out = std::string("ERROR: ") + sqlite3_errmsg(conn.db());
        else {
            // The pointer from sqlite3_column_blob belongs to the source statement and lasts only
            // while its row is current. SQLITE_TRANSIENT makes SQLite take its own copy, so the
            // bound value does not depend on it.
            sqlite3_bind_blob(stmt, 1, sqlite3_column_blob(source, 0), sqlite3_column_bytes(source, 0),
                              SQLITE_TRANSIENT);
            // An INSERT or UPDATE yields no rows, so success is SQLITE_DONE and leaves the answer
            // empty. The message is copied at once, before finalizing can touch the connection's
            // error state.
            if (sqlite3_step(stmt) != SQLITE_DONE) out = std::string("ERROR: ") + sqlite3_errmsg(conn.db());
        }
        sqlite3_finalize(stmt);
        sqlite3_finalize(source);
        return out;
    };
    // Sources for the extractions: a multipolygon, two lines of which the second is (2 2, 3 5),
    // and a polygon with one hole.
    const std::string mp = g(kTwoPolygons), ml = g("MULTILINESTRING ((0 0, 1 1), (2 2, 3 5))"), poly = g(kOneHole);
    // The order counts. The second case puts the only row into lines, and the UPDATE after it
    // needs that row: on an empty table the expression would not be evaluated and nothing would be
    // refused. Refused statements leave nothing behind, so each table that is read back below
    // holds one row.
    const std::string cases[][3] = {
        {"INSERT INTO lines(shape) VALUES (ST_GeometryN(?, 1))", mp,
         "ERROR: ST_GeometryN: Generated geometry type doesn't match column"},
        {"INSERT INTO lines(id, shape) VALUES (1, ST_GeometryN(?, 2))", ml, ""},
        {"UPDATE lines SET shape = ST_GeometryN(?, 2)", mp,
         "ERROR: ST_GeometryN: Generated geometry type doesn't match column"},
        {"INSERT INTO polys(shape) VALUES (ST_ExteriorRing(?))", poly,
         "ERROR: ST_ExteriorRing: Generated geometry type doesn't match column"},
        {"INSERT INTO mlines(id, shape) VALUES (1, ST_InteriorRingN(?, 1))", poly, ""},
        {"INSERT INTO zlines(id, shape) VALUES (1, ST_GeometryN(?, 1))", ml, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(with_blob(c[0], c[1]), c[2]) << c[0];
    // What the columns hold afterwards, read without a WHERE since there is one row each. The ring
    // written into mlines has become a multilinestring, and the line written into zlines has Z and
    // kind 0E (14) although its source had only x and y.
    const std::pair<std::string, std::string> stored[] = {
        {"SELECT ST_GeometryType(shape) FROM lines", "ST_LINESTRING"},
        {"SELECT ST_GeometryType(shape) FROM mlines", "ST_MULTILINESTRING"},
        {"SELECT ST_Is3D(shape), hex(substr(shape, 9, 1)) FROM zlines", "1|0E"},
        // Outside an INSERT or UPDATE nothing is checked.
        {"SELECT ST_GeometryN(" + mp + ", 1) IS NOT NULL", "1"},
    };
    for (const auto& [sql, want] : stored) EXPECT_EQ(conn.query(sql), want) << sql;
}

// The coordinates of a one-ring polygon's little-endian WKB given in hex; empty when the
// header is not that of such a polygon.
std::vector<double> wkb_polygon(const std::string& hex)
{
    std::vector<unsigned char> b;
    // Two hex digits make a byte, so "0A" gives 10; a single digit left over at the end is ignored
    // by the loop condition.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // Byte order 1 for little-endian, then the type 3 (polygon) and the ring count 1, each as four
    // bytes with the lowest first.
    const unsigned char header[] = {1, 3, 0, 0, 0, 1, 0, 0, 0};
    // The length is tested first, since std::equal reads nine bytes of b. Thirteen are needed:
    // these nine and the four of the point count, which is itself not read.
    if (b.size() < 13 || !std::equal(header, header + 9, b.begin())) return {};
    // The number of coordinates follows from the length: a square's ring of 5 points gives 13 + 5
    // * 16 = 93 bytes, and (93 - 13) / 8 = 10 doubles.
    std::vector<double> out((b.size() - 13) / 8);
    // Copied with memcpy because offset 13 is not aligned for a double. The bytes are taken as
    // they are, so the host must be little-endian like the WKB.
    memcpy(out.data(), b.data() + 13, out.size() * 8);
    return out;
}

// A GeoPackage written by ogr2ogr: member counts read from the blobs beside SpatiaLite's.
class GeoPackageParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() / ("quillet_parts_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const auto json = dir_ / "in.geojson";
        // The geometry comes as finished JSON text and is pasted in unquoted; only the id is
        // formatted here.
        auto feature = [](int id, const char* geometry) {
            return std::string(R"({"type":"Feature","properties":{"id":)") + std::to_string(id) +
                   R"(},"geometry":)" + geometry + "}";
        };
        // The stream is a temporary: it is flushed and closed at the end of this whole expression,
        // so the file is complete before ogr2ogr opens it. The five features have 3, 2, 3, 4 and 2
        // members; features 1 and 5 are collections, the first of mixed kinds and the last of
        // points only.
        std::ofstream(json)
            << R"({"type":"FeatureCollection","features":[)"
            << feature(1, R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]},)"
                          R"({"type":"LineString","coordinates":[[0,0],[3,3]]},)"
                          R"({"type":"Polygon","coordinates":[[[5,5],[9,5],[9,9],[5,5]]]}]})")
            << "," << feature(2, R"({"type":"MultiPolygon","coordinates":[[[[0,0],[4,0],[4,4],[0,4],[0,0]]],)"
                                 R"([[[10,10],[20,10],[20,20],[10,20],[10,10]]]]})")
            << "," << feature(3, R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1]],[[2,2],[3,3]],[[4,4],[5,6]]]})")
            << "," << feature(4, R"({"type":"MultiPoint","coordinates":[[1,1],[2,2],[3,3],[4,4]]})")
            << "," << feature(5, R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]},)"
                                 R"({"type":"Point","coordinates":[3,4]}]})")
            << "]}";
        gpkg_ = (dir_ / "parts.gpkg").string();
        // The layer is named t, the name used by the queries below. The paths are in single quotes
        // for the shell, and the tool's output is dropped, so a failure shows only by its exit
        // status.
        const std::string cmd = "ogr2ogr -nln t '" + gpkg_ + "' '" + json.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Rows of a query on a plain connection with SpatiaLite loaded.
    std::string spatialite(const std::string& sql)
    {
        // A connection of its own keeps SpatiaLite's functions apart from those of quillet, while
        // both read the same file.
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open(gpkg_.c_str(), &db) == SQLITE_OK) {
            // SQLite refuses to load extensions on a connection until this is switched on.
            sqlite3_enable_load_extension(db, 1);
            char* err = nullptr;
            if (sqlite3_load_extension(db, "mod_spatialite", nullptr, &err) != SQLITE_OK) {
                out = std::string("ERROR: ") + (err ? err : "");
                // The message was allocated by SQLite and has to go back through sqlite3_free.
                sqlite3_free(err);
            } else {
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
                // A statement that did not compile leaves st null, and the answer is then empty.
                while (st && sqlite3_step(st) == SQLITE_ROW) {
                    // Rows are parted by line breaks and columns by "|", the form in which the
                    // answers of the other connection come, so the two can be compared as strings.
                    if (!out.empty()) out += "\n";
                    for (int i = 0; i < sqlite3_column_count(st); ++i) {
                        if (i) out += "|";
                        const unsigned char* text = sqlite3_column_text(st, i);
                        out += text ? reinterpret_cast<const char*>(text) : "";
                    }
                }
                sqlite3_finalize(st);
            }
        }
        // Reached after a failed open too, since SQLite may hand out a handle even then. The
        // statement is finalized before this, as sqlite3_close refuses a connection with
        // statements still open.
        sqlite3_close(db);
        return out;
    }

    std::filesystem::path dir_;
    std::string gpkg_;
};

TEST_F(GeoPackageParts, MemberCountsMatchSpatiaLite)
{
    SqliteWithQuillet conn(gpkg_.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    // The multi kinds and the collections (rows 1 and 5) alike.
    const std::string ours = conn.query("SELECT id, ST_NumGeometries(geom) FROM t ORDER BY id");
    // Both queries sort by id, because the comparison is of the whole text and would otherwise
    // hang on the row order.
    EXPECT_EQ(ours, spatialite("SELECT id, NumGeometries(GeomFromGPB(geom)) FROM t ORDER BY id"));
    // Two empty answers would be equal as well; the row count shows that there was something to
    // compare.
    EXPECT_EQ(conn.query("SELECT count(*) FROM t"), "5");
    // Member n read straight from the blob: the second polygon's WKB is SpatiaLite's, with
    // coordinates to the resolution of the stored integers.
    const std::vector<double> want = wkb_polygon(spatialite("SELECT hex(AsBinary(GeometryN(GeomFromGPB(geom), 2)))"
                                                            " FROM t WHERE id = 2"));
    const std::vector<double> got = wkb_polygon(conn.query("SELECT hex(ST_AsBinary(ST_GeometryN(geom, 2))) FROM t"
                                                           " WHERE id = 2"));
    // Fatal, because the loop below indexes both vectors by the size of want.
    ASSERT_EQ(got.size(), want.size());
    // Five points of two coordinates. This also rules out the empty vector that wkb_polygon
    // returns for anything but a one-ring polygon.
    ASSERT_EQ(want.size(), 10u);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-8) << i;
    EXPECT_EQ(conn.query("SELECT ST_GeometryN(geom, 3) FROM t WHERE id = 2"), "ERROR: ST_GeometryN: Invalid N");
    // A blob that is no geometry, even an empty one, is told apart from a value that is no blob:
    // the integer below gets the argument message instead.
    EXPECT_EQ(conn.query("SELECT ST_NumGeometries(x'00')"), "ERROR: Invalid geometry type ST_NumGeometries");
    EXPECT_EQ(conn.query("SELECT ST_NumGeometries(x'')"), "ERROR: Invalid geometry type ST_NumGeometries");
    EXPECT_EQ(conn.query("SELECT ST_NumGeometries(1)"), "ERROR: Invalid argument 1 for ST_NumGeometries");
}

}  // namespace
