// ST_LocateAlong and ST_LocateBetween through the real SQLite with the built libquillet: the
// kinds and dimensions written, the argument and column checks with their exact texts, a
// GeoPackage connection, and SpatiaLite's locate functions as an oracle where answers fall on
// vertices (it does not interpolate).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// gtest builds a new fixture object for each test, so the connection is opened and the tables are
// made again every time. Tests share no state through this class and can run in any order.
class Locate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a library that did not
        // load is reported once with its own message, not as a wrong answer from every query.
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        // TargetColumnRule inserts into st_geometry_columns without creating it, so this call has
        // to come before any test body.
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    // Runs SQL with the measured line of kLine bound to every parameter; "" or "ERROR: <message>".
    std::string with_line(const std::string& sql);
    // "1" when the function's result has the text of the expected geometry, else both texts.
    std::string same(const std::string& call, const std::string& want)
    {
        // Both sides are written by the same ST_AsText, so the comparison does not depend on how
        // it spaces or rounds numbers. The text carries no SRID, so the SRID takes no part in it.
        const std::string got = q("SELECT ST_AsText(" + call + ")");
        const std::string expected = q("SELECT ST_AsText(ST_GeomFromText('" + want + "', 4326))");
        return got == expected ? "1" : got + " != " + expected;
    }
    SqliteWithQuillet conn_;
};

// Gives an SQL expression, not a geometry, to be pasted into a larger statement. The text goes
// between single quotes unescaped, so it must hold none itself.
std::string line(const char* wkt) { return std::string("ST_GeomFromText('") + wkt + "', 4326)"; }

// The measure equals x along this line: measure 5 lies at (5 0), the range 2 to 8 runs from x = 2
// to x = 8, and 50 is never reached.
const char* kLine = "LINESTRING M (0 0 0, 10 0 10)";
const std::string line_along = "ST_LocateAlong(" + line(kLine) + ", 5)";

// Works in two statements: the first has the library build the blob, and the second is the SQL
// under test. The bytes are copied out between them, so the second statement sees a bound value
// where other tests nest a function call.
std::string Locate::with_line(const std::string& sql)
{
    sqlite3_stmt* made = nullptr;
    std::string bytes;
    // The column's pointer is valid only until the statement is stepped again or finalized, so the
    // bytes are copied into the string here, before the finalize below.
    if (sqlite3_prepare_v2(conn_.db(), ("SELECT " + line(kLine)).c_str(), -1, &made, nullptr) == SQLITE_OK &&
        sqlite3_step(made) == SQLITE_ROW)
        bytes.assign(static_cast<const char*>(sqlite3_column_blob(made, 0)), sqlite3_column_bytes(made, 0));
    // Finalizing a null statement does nothing, so this also covers a failed prepare.
    sqlite3_finalize(made);
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves stmt null, so this return has nothing to finalize.
    if (sqlite3_prepare_v2(conn_.db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return std::string("ERROR: ") + sqlite3_errmsg(conn_.db());
    // SQLite numbers parameters from 1. SQL without a parameter binds nothing and runs as it
    // stands.
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i)
        sqlite3_bind_blob(stmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    // One step carries an INSERT or UPDATE to its end and answers SQLITE_DONE. A statement that
    // returns a row would answer SQLITE_ROW and be reported as an error, so pass only statements
    // without result rows.
    const int rc = sqlite3_step(stmt);
    // The message is read before the finalize, since a later call on the connection may replace
    // it.
    std::string out = rc == SQLITE_DONE ? "" : std::string("ERROR: ") + sqlite3_errmsg(conn_.db());
    sqlite3_finalize(stmt);
    return out;
}

TEST_F(Locate, PointsAndPieces)
{
    // Each entry is a call and the geometry expected from it. Positions are interpolated along
    // each segment: with measures 0, 10, 0 at x = 0, 10, 20, measure 2.5 is met at x = 2.5 going
    // up and at 10 + 7.5 = 17.5 coming down. z is interpolated too, so halfway from 0 to 100 it is
    // 50. In the polygon only the edge from measure 10 to 20 reaches 15, at its middle (10 5). A
    // range that merely touches the peak, 10 to 20, yields a point.
    const std::pair<std::string, const char*> cases[] = {
        {"ST_LocateAlong(" + line(kLine) + ", 5)", "MULTIPOINT M (5 0 5)"},
        {"ST_LocateAlong(" + line(kLine) + ", '5')", "MULTIPOINT M (5 0 5)"},
        {"ST_LocateAlong(" + line(kLine) + ", 0)", "MULTIPOINT M (0 0 0)"},
        {"ST_LocateAlong(" + line("LINESTRING M (0 0 0, 10 0 10, 20 0 0)") + ", 2.5)", "MULTIPOINT M (2.5 0 2.5, 17.5 0 2.5)"},
        {"ST_LocateBetween(" + line(kLine) + ", 2, 8)", "MULTILINESTRING M ((2 0 2, 8 0 8))"},
        {"ST_LocateBetween(" + line(kLine) + ", 8, 2)", "MULTILINESTRING M ((2 0 2, 8 0 8))"},
        {"ST_LocateBetween(" + line("LINESTRING M (0 0 10, 10 0 0)") + ", 2, 8)", "MULTILINESTRING M ((2 0 8, 8 0 2))"},
        // Points and a piece found: the piece wins.
        {"ST_LocateAlong(" + line("LINESTRING M (0 0 0, 10 0 10, 20 0 5, 30 0 5)") + ", 5)",
         "MULTILINESTRING M ((20 0 5, 30 0 5))"},
        {"ST_LocateBetween(" + line("LINESTRING M (0 0 0, 10 0 10, 20 0 0)") + ", 10, 20)", "MULTIPOINT M (10 0 10)"},
        {"ST_LocateAlong(" + line("LINESTRING ZM (0 0 0 0, 10 0 100 10)") + ", 5)", "MULTIPOINT ZM (5 0 50 5)"},
        {"ST_LocateAlong(" + line("POLYGON M ((0 0 0, 10 0 10, 10 10 20, 0 10 30, 0 0 40))") + ", 15)",
         "MULTIPOINT M (10 5 15)"},
        // Never reached: an empty point with the input's dimensions. No measures: an empty point.
        {"ST_LocateAlong(" + line(kLine) + ", 50)", "POINT M EMPTY"},
        {"ST_LocateBetween(" + line("LINESTRING ZM (0 0 0 0, 10 0 100 10)") + ", 20, 30)", "POINT ZM EMPTY"},
        {"ST_LocateAlong(" + line("LINESTRING (0 0, 10 0)") + ", 5)", "POINT EMPTY"},
        // Below every storable measure: not reached either.
        {"ST_LocateAlong(" + line(kLine) + ", -1e300)", "POINT M EMPTY"},
    };
    for (const auto& [call, want] : cases) EXPECT_EQ(same(call, want), "1") << call;
    // Asks the type functions about the result itself, which the text comparisons above do not
    // call.
    EXPECT_EQ(q("SELECT ST_GeometryType(ST_LocateAlong(" + line(kLine) + ", 5)), ST_IsMeasured(ST_LocateAlong(" +
                line(kLine) + ", 5))"),
              "ST_MULTIPOINT|1");
}

TEST_F(Locate, ArgumentsAndEmptyInput)
{
    // A bad measure is an error even beside a null geometry, while a null geometry with good
    // measures gives NULL. Text that is no number is refused, though '5' is accepted in
    // PointsAndPieces. An input without points gives NULL, unlike a measure that is never reached,
    // which gives an empty point. quote() turns SQL NULL into the visible word NULL.
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_LocateAlong(NULL, NULL)", "ERROR: Invalid argument type for ST_LocateAlong"},
        {"SELECT ST_LocateAlong(" + line(kLine) + ", 'five')", "ERROR: Invalid argument type for ST_LocateAlong"},
        {"SELECT ST_LocateAlong(" + line(kLine) + ", x'05')", "ERROR: Invalid argument type for ST_LocateAlong"},
        {"SELECT ST_LocateBetween(NULL, 1, NULL)", "ERROR: Invalid argument type for ST_LocateBetween"},
        {"SELECT ST_LocateBetween(" + line(kLine) + ", NULL, 5)", "ERROR: Invalid argument type for ST_LocateBetween"},
        {"SELECT quote(ST_LocateAlong(NULL, 5))", "NULL"},
        {"SELECT quote(ST_LocateBetween(NULL, 1, 5))", "NULL"},
        {"SELECT quote(ST_LocateAlong(" + line("LINESTRING M EMPTY") + ", 5))", "NULL"},
        {"SELECT quote(ST_LocateBetween(" + line("LINESTRING M EMPTY") + ", 1, 5))", "NULL"},
        {"SELECT ST_LocateAlong('text', 5)", "ERROR: Invalid argument 1 type, ST_LocateAlong"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

TEST_F(Locate, TargetColumnRule)
{
    // Each pair is a table and the geometry type code registered for its column. The stored values
    // read back below show what the codes lead to: 1 a point, 3 a polygon, 4 a multipoint, 2005 a
    // measured multilinestring, and 0 takes more than one kind.
    const std::pair<const char*, int> columns[] = {{"pts", 1}, {"lines", 2}, {"mpts", 4}, {"mlines", 2005},
                                                   {"areas", 3}, {"mareas", 6}, {"anything", 0}};
    for (const auto& [table, type] : columns) {
        q(std::string("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, shape BLOB)");
        // coord_dimension is 2 for every table, mlines included, so the measure kept in mlines
        // comes from its type code.
        q(std::string("INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, "
                      "coord_dimension, srid, spatial_index_type) VALUES ('") +
          table + "', 'shape', " + std::to_string(type) + ", 2, 4326, 'NONE')");
    }
    // The columns were registered by plain inserts, so the checks are refreshed before the first
    // write that counts on them. The results of those inserts were not looked at, and the expected
    // 7 matches the seven tables.
    ASSERT_EQ(q("SELECT RefreshGeometryColumnChecks()"), "7");
    // The measured line is bound as a blob. ST_LocateAlong answers a multipoint, ST_LocateBetween
    // a multilinestring: a column of the single kind refuses them, as it refuses any other kind;
    // a search that finds nothing answers an empty geometry, which every column takes.
    const std::string along = "ST_LocateAlong(?, 5)";
    const std::string piece = "ST_LocateBetween(?, 2, 8)";
    const std::string nothing = "ST_LocateAlong(?, 50)";
    // The order matters: the UPDATE at the end needs the mpts row inserted earlier, because on an
    // empty table it would evaluate nothing and report no error.
    const std::pair<std::string, const char*> cases[] = {
        {"INSERT INTO areas(shape) VALUES (" + nothing + ")", ""},
        {"INSERT INTO mareas(shape) VALUES (" + piece + ")", "ERROR: ST_LocateBetween: Generated geometry type doesn't match column"},
        {"INSERT INTO mpts(shape) VALUES (" + piece + ")", "ERROR: ST_LocateBetween: Generated geometry type doesn't match column"},
        {"INSERT INTO pts(shape) VALUES (" + nothing + ")", ""},
        {"INSERT INTO lines(shape) VALUES (" + along + ")", "ERROR: ST_LocateAlong: Generated geometry type doesn't match column"},
        {"INSERT INTO pts(shape) VALUES (" + along + ")", "ERROR: ST_LocateAlong: Generated geometry type doesn't match column"},
        {"INSERT INTO mpts(id, shape) VALUES (1, " + along + ")", ""},
        {"INSERT INTO lines(shape) VALUES (" + piece + ")", "ERROR: ST_LocateBetween: Generated geometry type doesn't match column"},
        {"INSERT INTO mlines(id, shape) VALUES (1, " + piece + ")", ""},
        {"INSERT INTO anything(id, shape) VALUES (1, " + piece + ")", ""},
        {"INSERT INTO anything(id, shape) VALUES (2, " + along + ")", ""},
        {"UPDATE mpts SET shape = " + piece, "ERROR: ST_LocateBetween: Generated geometry type doesn't match column"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(with_line(sql), want) << sql;
    // The column's kind is stored (an empty geometry as the column's kind); its dimensions decide
    // z and m (2: neither; 2005: M).
    const std::pair<const char*, const char*> stored[] = {
        {"SELECT ST_GeometryType(shape), ST_IsMeasured(shape), ST_IsEmpty(shape) FROM pts", "ST_POINT|0|1"},
        {"SELECT ST_GeometryType(shape), ST_IsMeasured(shape), ST_IsEmpty(shape) FROM areas", "ST_POLYGON|0|1"},
        {"SELECT ST_GeometryType(shape), ST_IsMeasured(shape) FROM mpts", "ST_MULTIPOINT|0"},
        {"SELECT count(*) FROM lines", "0"},
        {"SELECT ST_GeometryType(shape), ST_IsMeasured(shape) FROM mlines", "ST_MULTILINESTRING|1"},
        {"SELECT group_concat(ST_GeometryType(shape)) FROM anything", "ST_MULTILINESTRING,ST_MULTIPOINT"},
    };
    // Read after all the writes, so this also shows what refusals leave behind: lines is still
    // empty, and mpts keeps its multipoint after the refused UPDATE.
    for (const auto& [sql, want] : stored) EXPECT_EQ(q(sql), want) << sql;
    // The next statement, outside an INSERT or UPDATE, consults no column.
    EXPECT_EQ(with_line("INSERT INTO mlines(id, shape) VALUES (2, " + piece + ")"), "");
    // The insert just before targeted a multilinestring column. A multipoint with its measure here
    // shows that neither that column's kind nor its dimensions carry over into a plain SELECT.
    EXPECT_EQ(q("SELECT ST_GeometryType(" + line_along + "), ST_IsMeasured(" + line_along + ")"), "ST_MULTIPOINT|1");
}

// A GeoPackage connection reads GeoPackage blobs and writes the kinds as WKB types.
TEST(LocateGeoPackage, KindsAsWkbTypes)
{
    // The process id keeps test processes running at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillet_locate_" + std::to_string(getpid()) + ".gpkg")).string();
    {
        // A plain connection makes the GeoPackage tables and is closed first, so they are already
        // in the file when the connection with the library opens it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The one reference system row is 4326, the SRID that line() writes into its expressions.
        // The other two tables stay empty, as no column is registered here.
        const char* ddl =
            "CREATE TABLE gpkg_spatial_ref_sys(srs_name TEXT, srs_id INTEGER PRIMARY KEY, organization TEXT,"
            " organization_coordsys_id INTEGER, definition TEXT, description TEXT);"
            "CREATE TABLE gpkg_contents(table_name TEXT PRIMARY KEY, data_type TEXT, identifier TEXT, srs_id INTEGER);"
            "CREATE TABLE gpkg_geometry_columns(table_name TEXT, column_name TEXT, geometry_type_name TEXT,"
            " srs_id INTEGER, z TINYINT, m TINYINT);"
            "INSERT INTO gpkg_spatial_ref_sys VALUES ('WGS 84', 4326, 'EPSG', 4326, 'GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\","
            "SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]',"
            " NULL);";
        EXPECT_EQ(sqlite3_exec(db, ddl, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    {
        SqliteWithQuillet conn(path.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        // Bytes 9 to 12 of a blob without envelope: the little-endian WKB type.
        EXPECT_EQ(conn.query("SELECT hex(substr(ST_LocateAlong(" + line(kLine) + ", 5), 10, 4))"), "D4070000");
        // substr counts from 1, so position 10 is byte 9. D5070000 read little-endian is 0x07D5 =
        // 2005: 2000 for M plus 5 for a multilinestring. The D4070000 above is 2004, a multipoint
        // with M.
        EXPECT_EQ(conn.query("SELECT hex(substr(ST_LocateBetween(" + line(kLine) + ", 2, 8), 10, 4))"), "D5070000");
        EXPECT_EQ(conn.query("SELECT ST_GeometryType(ST_LocateBetween(" + line(kLine) + ", 2, 8))"),
                  "ST_MULTILINESTRING");
        EXPECT_EQ(conn.query("SELECT ST_AsText(ST_LocateAlong(" + line(kLine) + ", 50))"), "POINT M EMPTY");
    }
    // The inner block has ended by now, so the connection is closed before its file is removed.
    std::filesystem::remove(path);
}

// The numbers of a geometry text, in order.
std::vector<double> numbers(const std::string& text)
{
    // Letters, brackets and commas match nothing, so the kind name and dimension letters drop out
    // and only coordinates and measures remain.
    static const std::regex number(R"([-+]?[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?)");
    std::vector<double> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

// SpatiaLite's locate functions on lines whose answers fall on vertices.
TEST_F(Locate, SpatiaLiteOnVertices)
{
    qtest::SpatiaLitePeer peer;
    // GTEST_FAIL returns from the test, so a missing module counts as a failure, not a skip, and
    // nothing below runs without the peer.
    if (!peer.loaded()) GTEST_FAIL() << "mod_spatialite does not load (tools/deps.sh installs it)";
    auto peer_text = [&peer](const std::string& sql) { return peer.text(sql); };
    struct Case {
        const char* wkt;
        double from, to;  // to NaN: along
    };
    // Every measure asked for is the measure of some vertex, so no answer needs interpolation. In
    // the third line two neighbouring vertices both have measure 5, so the segment between them is
    // the answer. A new case must keep to this rule, or the two libraries will differ.
    const Case cases[] = {
        {"LINESTRING M (0 0 0, 5 5 5, 10 0 10)", 5, NAN},
        {"LINESTRING M (0 0 0, 5 5 5, 10 0 10, 15 5 5)", 5, NAN},
        {"LINESTRING M (0 0 0, 5 5 5, 10 0 5, 15 5 7)", 5, NAN},
        {"LINESTRING M (0 0 0, 2 1 2, 5 5 5, 8 1 8, 10 0 10)", 2, 8},
        {"LINESTRING M (0 0 0, 5 5 5, 10 0 10, 15 5 15)", 5, 10},
        {"MULTILINESTRING M ((0 0 0, 5 5 5, 10 0 10), (20 0 5, 25 5 6))", 5, NAN},
        // A calibrated route with a jump: the repeated position keeps both its measures.
        {"LINESTRING M (0 0 0, 10 0 10, 10 0 20, 20 0 30)", 20, NAN},
        {"LINESTRING M (0 0 0, 10 0 10, 10 0 20, 20 0 30)", 10, NAN},
        {"MULTILINESTRING M ((0 0 5, 4 0 6, 4 0 8, 4 4 12), (9 9 1, 9 9 2, 9 10 3))", 2, NAN},
    };
    for (const Case& c : cases) {
        const bool along = std::isnan(c.to);
        // std::to_string writes six decimals, so 5 becomes 5.000000. That is exact for the whole
        // numbers used here, but a bound with more decimals would be rounded.
        const std::string bounds = along ? std::to_string(c.from) : std::to_string(c.from) + ", " + std::to_string(c.to);
        const std::string ours = q(std::string("SELECT ST_AsText(") + (along ? "ST_LocateAlong(" : "ST_LocateBetween(") +
                                   line(c.wkt) + ", " + bounds + "))");
        // The peer's geometry is made without an SRID, which has no effect because only the
        // numbers in the two texts are compared.
        const std::string theirs = peer_text(std::string("SELECT AsText(") +
                                             (along ? "ST_Locate_Along_Measure(" : "ST_Locate_Between_Measures(") +
                                             "GeomFromText('" + c.wkt + "'), " + bounds + "))");
        EXPECT_FALSE(theirs.empty()) << c.wkt;
        // True only for text that starts with LINESTRING, so the multilinestrings skip this check.
        // Equal point counts show that both readers kept every vertex, including the repeated
        // position in the lines with a jump.
        if (std::string(c.wkt).rfind("LINESTRING", 0) == 0) {
            EXPECT_EQ(q(std::string("SELECT ST_NumPoints(") + line(c.wkt) + ")"),
                      peer_text(std::string("SELECT ST_NumPoints(GeomFromText('") + c.wkt + "'))"))
                << c.wkt;
        }
        // Comparing numbers alone leaves aside differences in the kind and in the way each library
        // formats its text.
        const std::vector<double> a = numbers(ours), b = numbers(theirs);
        // Must be fatal: the loop below indexes b by the size of a, and would read past its end if
        // b were shorter.
        ASSERT_EQ(a.size(), b.size()) << c.wkt << ": " << ours << " / " << theirs;
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << c.wkt << ": " << ours << " / " << theirs;
    }
}

}  // namespace
