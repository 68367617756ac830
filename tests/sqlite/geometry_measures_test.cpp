// Measures, validity and aggregates through the real SQLite with the built libquillet loaded:
// lengths, areas and distances beside PROJ's geod and plane arithmetic, the exact error texts,
// the per-statement records of ST_Distance, simplicity, the structural blob test against cut
// and mutated blobs and against every blob of a GeoPackage written by ogr2ogr, stored areas
// that verification refuses beside GEOS's validity, AggrEnvp, and the overlay aggregates (the
// union's tree beside the running union of the same rows).
#include <geos_c.h>
#include <gtest/gtest.h>
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_kinds.h"
#include "shape/model/sg_shape.h"
#include "sqlite/native_blob.h"
#include "support/sqlite_fixture.h"

// The structural test of the SQL layer, called directly (it reaches no SQLite routine).
extern "C" int S_native_blob_is_valid(const unsigned char* blob, int64_t length);

namespace {

using qtest::SqliteWithQuillet;
using Bytes = std::vector<unsigned char>;

std::string g(const char* wkt, int srid = 4326)
{
    return std::string("ST_GeomFromText('") + wkt + "', " + std::to_string(srid) + ")";
}

// What follows the fixed text of error -124: the unit text, then the names a user can give.
constexpr const char* kAcceptedUnits =
    "Meter, Kilometer, Centimeter, Millimeter, Foot, Foot_US, Yard, Statute_Mile, US_Survey_Mile, Nautical_Mile, "
    "Fathom, Chain, Link";
std::string unit_refused(const std::string& function, int site, const std::string& unit)
{
    return "ERROR: " + function + " failed with KIV error -124:'Invalid linear unit name':[" + std::to_string(site) +
           "]; '" + unit + "' names no linear unit; accepted: " + kAcceptedUnits +
           " (in any case, '_' or a blank between words), or a unit code such as 9036 for Kilometer";
}

Bytes blob_of(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    Bytes out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
        out.assign(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
}

// A native catalog in memory: the coordinate-system table holds the library's systems.
class Measures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()").rfind("ERROR", 0), std::string::npos);
    }
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    double number(const std::string& sql) { return atof(q(sql).c_str()); }
    struct Case {
        std::string sql;
        std::string want;
    };
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.want) << c.sql;
    }

    SqliteWithQuillet conn_;
};

TEST_F(Measures, KindsEmptiesAndArgumentErrors)
{
    const char* square = "POLYGON ((0 0, 3 0, 3 4, 0 4, 0 0), (1 1, 1 2, 2 2, 2 1, 1 1))";
    run({
        {"SELECT ST_Length(" + g("POLYGON ((0 0, 1 0, 1 1, 0 0))") + ")",
         "ERROR: ST_Length: Operation not valid on supplied shape type"},
        {"SELECT ST_Perimeter(" + g("LINESTRING (0 0, 1 1)") + ")",
         "ERROR: ST_Perimeter: Operation not valid on supplied shape type"},
        {"SELECT ST_Area(ST_Point(1, 1, 4326))", "ERROR: ST_Area: Operation not valid on supplied shape type"},
        {"SELECT ST_Area(" + g("MULTILINESTRING ((0 0, 1 1), (2 2, 3 3))") + ", 'Meter')",
         "ERROR: ST_Area: Operation not valid on supplied shape type"},
        {"SELECT quote(ST_Length(" + g("LINESTRING EMPTY") + "))", "NULL"},
        {"SELECT quote(ST_Area(" + g("POLYGON EMPTY") + ")), quote(ST_Perimeter(" + g("MULTIPOLYGON EMPTY") + "))",
         "NULL|NULL"},
        {"SELECT quote(ST_Length(NULL)), quote(ST_Length(NULL, 'Meter'))", "NULL|NULL"},
        // The unit's type is tested before the geometry is read.
        {"SELECT ST_Area(NULL, NULL)", "ERROR: Invalid type for argument 2 for ST_Area"},
        {"SELECT ST_Length(NULL, 5)", "ERROR: Invalid type for argument 2 for ST_Length"},
        {"SELECT ST_Perimeter(" + g(square) + ", x'00')", "ERROR: Invalid type for argument 2 for ST_Perimeter"},
        {"SELECT ST_Length(" + g("LINESTRING (0 0, 1 1)") + ", 'Furlongs of nothing')",
         unit_refused("ST_Length", 3, "Furlongs of nothing")},
        {"SELECT ST_Perimeter(" + g(square) + ", 'GEOGCS[\"x\"]')",
         unit_refused("ST_Perimeter", 3, "GEOGCS[\"x\"]")},
        {"SELECT ST_Length('LINESTRING (0 0, 1 1)')", "ERROR: Invalid argument 1 type, ST_Length"},
        // Plane measures: holes count for the perimeter and are taken off the area.
        {"SELECT ST_Area(" + g(square) + "), ST_Perimeter(" + g(square) + ")", "11.0|18.0"},
        {"SELECT ST_Length(" + g("MULTILINESTRING ((0 0, 3 4), (10 10, 10 12))") + ")", "7.0"},
    });
}

TEST_F(Measures, NamedUnitsBesideGeodAndPlaneArithmetic)
{
    // geod -I +ellps=WGS84 (PROJ): 0 0 -> 1 1 is 156899.568 m; 50N 10E -> 51.5N 11E and on to
    // 50N 12E are 181171.410 m each.
    EXPECT_NEAR(number("SELECT ST_Length(" + g("LINESTRING (0 0, 1 1)") + ", 'Meter')"), 156899.568, 1e-3);
    EXPECT_NEAR(number("SELECT ST_Length(" + g("LINESTRING (10 50, 11 51.5, 12 50)") + ", '9001')"),
                2 * 181171.410, 2e-3);
    EXPECT_NEAR(number("SELECT ST_Distance(ST_Point(0, 0, 4326), ST_Point(1, 1, 4326), 'Meter')"), 156899.568, 1e-3);
    EXPECT_NEAR(number("SELECT ST_Length(" + g("LINESTRING (0 0, 1 1)") + ", 'Kilometer')"), 156.899568, 1e-6);
    // A metre projected system: a foot unit divides by 0.3048 m.
    const std::string line = g("LINESTRING (0 0, 300 400, 300 1400)", 3857);
    EXPECT_DOUBLE_EQ(number("SELECT ST_Length(" + line + ")"), 1500.0);
    EXPECT_NEAR(number("SELECT ST_Length(" + line + ", 'Foot')"), 1500.0 / 0.3048, 1e-6);
    const std::string square = g("POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))", 3857);
    EXPECT_NEAR(number("SELECT ST_Area(" + square + ", 'Foot')"), 10000.0 / (0.3048 * 0.3048), 1e-6);
    EXPECT_NEAR(number("SELECT ST_Perimeter(" + square + ", 'Kilometer')"), 0.4, 1e-12);
    EXPECT_NEAR(number("SELECT ST_Distance(ST_Point(0, 0, 3857), ST_Point(300, 400, 3857), 'Foot')"), 500 / 0.3048,
                1e-6);
}

// Multipart shapes in 4326 add their parts and take off each part's holes. Expected values:
// GeographicLib's PolygonAreaRhumb for the areas (the edges are meridians and parallels), its
// geodesic PolygonArea and Inverse for perimeters and lengths.
TEST_F(Measures, GeodeticMeasuresOfMultipartShapes)
{
    const double square = 12308463893.975349, square_around = 443770.917248;  // (0 0, 1 1), (10 0, 11 1)
    const double hole = 3077144481.585938, hole_around = 221888.595301;        // (0.25 0.25, 0.75 0.75)
    const double north = 15784437715.973999, north_around = 506255.647026;     // (20 50, 22 51)
    const std::string two = g("MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((10 0, 11 0, 11 1, 10 1, 10 0)))");
    const std::string holed = g("MULTIPOLYGON (((20 50, 22 50, 22 51, 20 51, 20 50)), ((0 0, 1 0, 1 1, 0 1, 0 0), "
                                "(0.25 0.25, 0.25 0.75, 0.75 0.75, 0.75 0.25, 0.25 0.25)))");
    const struct {
        std::string sql;
        double want, tolerance;
    } cases[] = {
        {"SELECT ST_Area(" + two + ", 'meter')", 2 * square, 1e-2},
        {"SELECT ST_Perimeter(" + two + ", 'meter')", 2 * square_around, 1e-5},
        {"SELECT ST_Area(" + holed + ", 'meter')", north + square - hole, 1e-2},
        {"SELECT ST_Perimeter(" + holed + ", 'meter')", north_around + square_around + hole_around, 1e-5},
        {"SELECT ST_Area(" + holed + ", 'Kilometer')", (north + square - hole) / 1e6, 1e-8},
        {"SELECT ST_Length(" + g("MULTILINESTRING ((0 0, 1 0), (10 0, 11 0), (10 50, 10 51))") + ", 'meter')",
         2 * 111319.490793 + 111238.680860, 1e-5},
    };
    for (const auto& c : cases) EXPECT_NEAR(number(c.sql), c.want, c.tolerance) << c.sql;
}

// Areas in metres on 4326 are those of the regions the geodesic edges bound, to the square
// centimetre. Expected values: GeographicLib's PolygonArea (edges along parallels as rhumb lines)
// for a thin triangle whose geodesic edge passes north of its middle vertex and for polygons
// written across the antimeridian, and the area in GeographicLib's local tangent plane of the
// vertices of the one-metre buffers (the sum of edge areas is rounded to 1e-4 m2 at that size).
TEST_F(Measures, GeodeticAreasOfThinAntimeridianAndSmallPolygons)
{
    const struct {
        std::string sql;
        double want, tolerance;
    } cases[] = {
        {"SELECT ST_Area(" + g("POLYGON ((0 0, 10 10.01, 20 20, 0 0))") + ", 'meter')", 55700923907.006, 10.0},
        {"SELECT ST_Area(" + g("POLYGON ((0 0, 20 20, 10 10.01, 0 0))") + ", 'meter')", 55700923907.006, 10.0},
        {"SELECT ST_Area(" + g("POLYGON ((179 0, -179 0, -179 1, 179 1, 179 0))") + ", 'meter')", 24616927787.951,
         1.0},
        {"SELECT ST_Area(" + g("POLYGON ((179 0, -179 0.5, 179 1, 179 0))") + ", 'meter')", 12309954745.963, 1.0},
        {"SELECT ST_Area(ST_Buffer(ST_Point(0, 0, 4326), 1, 'meter'), 'meter')", 3.1393708335, 1e-4},
        {"SELECT ST_Area(ST_Buffer(ST_Point(118, 45, 4326), 1, 'meter'), 'meter')", 3.1393186764, 1e-4},
    };
    for (const auto& c : cases) EXPECT_NEAR(number(c.sql), c.want, c.tolerance) << c.sql;
    // The perimeter measures the same small triangle: GeographicLib gives 6213057.1411 m.
    EXPECT_NEAR(number("SELECT ST_Perimeter(" + g("POLYGON ((0 0, 10 10.01, 20 20, 0 0))") + ", 'meter')"),
                6213057.1411, 1e-3);
}

// The error for a unit text that names no unit lists names: each is accepted as listed, in
// lower case and with blanks for '_', and gives the measure in that unit; so is the code shown.
TEST_F(Measures, UnitErrorNamesAcceptedUnits)
{
    const std::string line = g("LINESTRING (7 47, 8 47.5)");
    const double metres = number("SELECT ST_Length(" + line + ", 'Meter')");
    ASSERT_GT(metres, 50000);
    std::vector<std::string> names;
    for (std::string rest = kAcceptedUnits; !rest.empty();) {
        const size_t comma = rest.find(", ");
        names.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? "" : rest.substr(comma + 2);
    }
    ASSERT_EQ(names.size(), 13u);
    for (const std::string& name : names) {
        std::string lower = name, blanks = name;
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        for (char& c : blanks) c = c == '_' ? ' ' : c;
        const double in_unit = number("SELECT ST_Length(" + line + ", '" + name + "')");
        ASSERT_GT(in_unit, 0) << name;
        for (const std::string& form : {lower, blanks}) {
            EXPECT_EQ(q("SELECT ST_Length(" + line + ", '" + form + "')"),
                      q("SELECT ST_Length(" + line + ", '" + name + "')"))
                << form;
        }
    }
    EXPECT_DOUBLE_EQ(number("SELECT ST_Length(" + line + ", '9036')"), metres / 1000);
    // The everyday abbreviations are not unit names: each call says so and what to write.
    for (const std::string unit : {"km", "m", "ft", "mi"}) {
        EXPECT_EQ(q("SELECT ST_Length(" + line + ", '" + unit + "')"), unit_refused("ST_Length", 3, unit));
        EXPECT_EQ(q("SELECT ST_Area(" + g("POLYGON ((7 47, 8 47, 8 48, 7 47))") + ", '" + unit + "')"),
                  unit_refused("ST_Area", 3, unit));
        EXPECT_EQ(q("SELECT ST_Distance(ST_Point(7, 47, 4326), ST_Point(8, 47, 4326), '" + unit + "')"),
                  unit_refused("ST_Distance", 5, unit));
        EXPECT_EQ(q("SELECT ST_Buffer(ST_Point(7, 47, 4326), 1, '" + unit + "')"), unit_refused("ST_Buffer", 5, unit));
    }
}

TEST_F(Measures, Distance)
{
    const std::string polygon = g("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    run({
        {"SELECT ST_Distance(ST_Point(5, 5, 4326), " + polygon + ")", "0.0"},
        {"SELECT ST_Distance(" + polygon + ", ST_Point(5, 5, 4326))", "0.0"},
        {"SELECT ST_Distance(ST_Point(13, 14, 4326), " + polygon + ")", "5.0"},
        {"SELECT ST_Distance(" + g("LINESTRING (20 0, 20 10)") + ", " + polygon + ")", "10.0"},
        {"SELECT ST_Distance(ST_Point(1, 1, 4326), ST_Point(1, 1, 3857))",
         "ERROR: ST_Distance: mismatch in coordinate reference systems (4326 != 3857)"},
        {"SELECT ST_Distance(ST_Point(1, 1, 4326), ST_Point(1, 1, 3857), 'Meter')",
         "ERROR: ST_Distance: mismatch in coordinate reference systems (4326 != 3857)"},
        {"SELECT quote(ST_Distance(ST_Point(1, 1, 4326), " + g("POINT EMPTY") + "))", "NULL"},
        {"SELECT quote(ST_Distance(" + g("POLYGON EMPTY") + ", ST_Point(1, 1, 4326), 'Meter'))", "NULL"},
        {"SELECT quote(ST_Distance(NULL, ST_Point(1, 1, 4326)))", "NULL"},
        {"SELECT ST_Distance(ST_Point(1, 1, 4326), ST_Point(2, 2, 4326), 7)",
         "ERROR: Invalid type for argument 3 for ST_Distance"},
        {"SELECT ST_Distance(ST_Point(1, 1, 4326), ST_Point(2, 2, 4326), 'Furlongs of nothing')",
         unit_refused("ST_Distance", 5, "Furlongs of nothing")},
        {"SELECT ST_Distance(ST_Point(1, 1, 4326), 'x')", "ERROR: Invalid argument 2 type, ST_Distance"},
    });
}

// A segment whose ends share a latitude runs along that parallel the shorter way round: the
// nearest point of the arc from -83.5 west across the antimeridian to 167.5 lies on the point's
// meridian, and (0, 31.5), between the ends on the map, lies outside it, nearest to its end at
// -83.5. Expected values: GeographicLib's Inverse to those points.
TEST_F(Measures, DistanceToAnArcOfAParallel)
{
    const std::string arc = g("LINESTRING (-83.512138284 31.502259689, 167.473624277 31.502259689)");
    EXPECT_NEAR(number("SELECT ST_Distance(ST_Point(-120.199591166, 30.607250254, 4326), " + arc + ", 'meter')"),
                99230.068889, 1e-3);
    EXPECT_NEAR(number("SELECT ST_Distance(ST_Point(0, 31.5, 4326), " +
                       g("LINESTRING (-83.5 31.5, 167.5 31.5)") + ", 'meter')"),
                7708846.264379, 1e-3);
}

// A latitude past a pole (beyond the grid's cell of the pole) names no point of the spheroid:
// every measure in a unit, the geodesic buffer and a transformation refuse the shape and say which
// latitude; the value is stored as given, a pole itself is measured and transformed, and plane
// measures in degrees stay as they are.
TEST_F(Measures, LatitudesPastThePolesAreRefused)
{
    const std::string past = "The specified coordinate exceeds the valid coordinate range: latitude ";
    run({
        {"SELECT ST_Area(" + g("POLYGON ((0 0, 10 0, 10 90.0000001, 0 0))") + ", 'meter')",
         "ERROR: ST_Area failed with KIV error -139:'" + past + "90.0000001 is past a pole':[3]"},
        {"SELECT ST_Area(" + g("POLYGON ((0 80, 10 80, 10 100, 0 100, 0 80))") + ", 'meter')",
         "ERROR: ST_Area failed with KIV error -139:'" + past + "100.0 is past a pole':[3]"},
        {"SELECT ST_Perimeter(" + g("POLYGON ((0 80, 10 80, 10 100, 0 100, 0 80))") + ", 'Kilometer')",
         "ERROR: ST_Perimeter failed with KIV error -139:'" + past + "100.0 is past a pole':[3]"},
        {"SELECT ST_Length(" + g("LINESTRING (0 0, 0 -95)") + ", 'meter')",
         "ERROR: ST_Length failed with KIV error -139:'" + past + "-95.0 is past a pole':[3]"},
        {"SELECT ST_Distance(ST_Point(10, 91, 4326), ST_Point(0, 0, 4326), 'meter')",
         "ERROR: ST_Distance failed with KIV error -139:'" + past + "91.0 is past a pole':[5]"},
        {"SELECT ST_Distance(ST_Point(0, 0, 4326), " + g("MULTIPOINT ((1 1), (10 -90.000000002))") + ", 'meter')",
         "ERROR: ST_Distance failed with KIV error -139:'" + past + "-90.000000002 is past a pole':[5]"},
        {"SELECT ST_Buffer(ST_Point(10, 91, 4326), 10, 'meter')",
         "ERROR: ST_Buffer failed with KIV error -139:'" + past + "91.0 is past a pole':[5]"},
        {"SELECT ST_Transform(ST_Point(10, 91, 4326), 3413)",
         "ERROR: ST_Transform failed with KIV error -139:'" + past + "91.0 is past a pole':[6]"},
        {"SELECT ST_Transform(" + g("LINESTRING (0 0, 0 -90.000000002)") + ", 3857)",
         "ERROR: ST_Transform failed with KIV error -139:'" + past + "-90.000000002 is past a pole':[6]"},
        // Stored as given, and measured in the plane.
        {"SELECT ST_AsText(ST_Point(10, 91, 4326)), ST_Distance(ST_Point(0, 91, 4326), ST_Point(0, 0, 4326))",
         "POINT ( 10.0 91.0)|91.0"},
        // The poles and what rounds to their cells.
        {"SELECT ST_AsText(ST_Transform(ST_Point(10, 90.0000000004, 4326), 3413)), "
         "round(ST_Distance(ST_Point(10, 90, 4326), ST_Point(0, -90, 4326), 'meter'), -3)",
         "POINT ( 0.0 0.0)|20003931.459"},
    });
    // GeographicLib: the ring with its vertex on the pole.
    EXPECT_NEAR(number("SELECT ST_Area(" + g("POLYGON ((0 0, 10 0, 10 90, 0 0))") + ", 'meter')"), 7084244746167.9,
                1.0);
}

TEST_F(Measures, DistanceKeepsEachArgumentForTheStatement)
{
    // A constant beside a column: the kept constant serves every row, and a row of another
    // SRID is still refused although the constant was checked against the first row only.
    exec("CREATE TABLE pts(id INTEGER PRIMARY KEY, g BLOB)");
    for (int i = 0; i < 50; ++i)
        exec("INSERT INTO pts(g) VALUES (ST_Point(" + std::to_string(20 + i) + ", 5, 4326))");
    const std::string polygon = g("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    EXPECT_EQ(q("SELECT sum(ST_Distance(" + polygon + ", g)) FROM pts"), std::to_string(50 * 10 + 49 * 50 / 2) + ".0");
    EXPECT_EQ(q("SELECT sum(ST_Distance(g, " + polygon + ")) FROM pts"), std::to_string(50 * 10 + 49 * 50 / 2) + ".0");
    exec("INSERT INTO pts(g) VALUES (ST_Point(1, 1, 3857))");
    EXPECT_EQ(q("SELECT sum(ST_Distance(g, " + polygon + ")) FROM pts"),
              "ERROR: ST_Distance: mismatch in coordinate reference systems (3857 != 4326)");
    EXPECT_EQ(q("SELECT sum(ST_Distance(" + polygon + ", g)) FROM pts"),
              "ERROR: ST_Distance: mismatch in coordinate reference systems (4326 != 3857)");
}

TEST_F(Measures, IsSimple)
{
    run({
        {"SELECT ST_IsSimple(" + g("MULTIPOINT ((1 1), (2 2), (1 1))") + ")", "0"},
        {"SELECT ST_IsSimple(" + g("MULTIPOINT ((1 1), (2 2), (1 2))") + ")", "1"},
        {"SELECT ST_IsSimple(" + g("LINESTRING (0 0, 2 2, 2 0, 0 2)") + ")", "0"},
        {"SELECT ST_IsSimple(" + g("LINESTRING (0 0, 2 2, 2 0)") + ")", "1"},
        {"SELECT ST_IsSimple(" + g("MULTILINESTRING ((0 0, 2 2), (0 2, 2 0))") + ")", "0"},
        {"SELECT ST_IsSimple(" + g("POLYGON ((0 0, 1 0, 1 1, 0 0))") + ")", "1"},
        {"SELECT ST_IsSimple(" + g("LINESTRING EMPTY") + "), ST_IsSimple(ST_Point(1, 2, 4326))", "1|1"},
        {"SELECT quote(ST_IsSimple(NULL))", "NULL"},
        {"SELECT ST_IsSimple(1)", "ERROR: Invalid argument 1 type, ST_Simple"},
    });
}

TEST_F(Measures, IsValidReadsTheStructure)
{
    const std::string multi = g("MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))");
    const std::string big = g("LINESTRING (0 0, 1 1, 2 2, 3 3, 4 4, 5 5, 6 6, 7 7, 8 8, 9 9, 10 10, 11 11)");
    run({
        {"SELECT ST_IsValid(NULL), ST_IsValid('POINT (1 2)'), ST_IsValid(x''), ST_IsValid(zeroblob(17)), "
         "ST_IsValid(7)",
         "1|0|0|0|0"},
        {"SELECT ST_IsValid(" + multi + "), ST_IsValid(" + multi + " || x'00'), ST_IsValid(" + big + ")", "1|0|1"},
        {"SELECT ST_IsValid(" + g("POINT EMPTY") + "), ST_IsValid(" + g("MULTILINESTRING ((0 0, 1 1), (2 2, 3 3))") +
             "), ST_IsValid(ST_Geometry(10, 20, NULL, NULL, 5, 16, 4326))",
         "1|1|1"},
        // A GeoPackage blob is read as one on a native connection too: valid when its structure
        // is, whatever its SRID; "GP" before a header of another version is not.
        {"SELECT ST_IsValid(x'47500001E6100000010100000000000000000000000000000000000000'), "
         "ST_IsValid(x'47500101E6100000010100000000000000000000000000000000000000')",
         "1|0"},
    });
    // Kind byte and entity byte that disagree with the points.
    Bytes b = blob_of(conn_.db(), "SELECT " + multi);
    ASSERT_GT(b.size(), 18u);
    EXPECT_EQ(S_native_blob_is_valid(b.data(), static_cast<int64_t>(b.size())), 1);
    for (auto [offset, value] : {std::pair{8, 12}, {9, 1}, {9, 66}, {0, 101}}) {
        Bytes m = b;
        m[offset] = static_cast<unsigned char>(value);
        EXPECT_EQ(S_native_blob_is_valid(m.data(), static_cast<int64_t>(m.size())), 0) << offset << " " << value;
    }
}

// A native blob of an area of SRID 300001 (a grid of one unit from -45035997) with the rings as
// given, one part, written without the verification that every constructor runs: what a faulty
// writer could store. As hexadecimal for a blob literal.
std::string unverified_area(const std::vector<std::vector<std::pair<int64_t, int64_t>>>& rings)
{
    comp_feature f{};
    SgShape& s = f.feature_shape;
    SgsShapeInit(nullptr, &s);
    SgCoordRef* cr = s.coordref;
    cr->srid = 300001;
    int32_t n = 0;
    for (const auto& r : rings) n += static_cast<int32_t>(r.size());
    std::string hex;
    if (SgsShapeAllocate(&s, n, 0, 0) == SG_SUCCESS) {
        int32_t i = 0;
        for (const auto& r : rings)
            for (const auto& [x, y] : r) s.points[i++] = SgSimpleIntPoint{x + 45035997, y + 45035997};
        s.numpts = n;
        s.entity = SG_ENTITY_AREA;
        unsigned char* buffer = nullptr;
        int64_t capacity = 0, length = 0;
        if (JXS_comp_feature_alloc(&f, n, 0, 0) == 0 && JXS_feature_compress(&f, 0) == 0 &&
            db_compressed_feature_to_blob(&f, GEO_KIND_POLYGON, [](void* p, int size) { return realloc(p, static_cast<size_t>(size)); },
                                          &buffer, &capacity, &length) == 0) {
            static const char digits[] = "0123456789ABCDEF";
            for (int64_t k = 0; k < length; ++k) {
                hex += digits[buffer[k] >> 4];
                hex += digits[buffer[k] & 15];
            }
        }
        free(buffer);
    }
    JXS_comp_feature_free(&f);
    SgCoordRefFree(cr);
    return hex;
}

// Stored areas that verification refuses are not valid, and those whose rings cross or overlap
// themselves not simple, as GEOS answers on the same coordinates: the zero-width spike that an
// overlay once stored, a bow tie, a hole crossing its shell or lying outside it. Areas that
// verify are valid and simple, a hole touching its shell at a vertex too. Rings that do not
// stage (a bow tie of no area, a ring or a hole running the wrong way) are written by no text or
// WKB writer: such a value is not valid, and ST_IsSimple refuses it as every reader does.
TEST_F(Measures, IsValidAndIsSimpleVerifyTheStoredArea)
{
    ASSERT_EQ(q("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits) "
                "VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1)"),
              "");
    using Ring = std::vector<std::pair<int64_t, int64_t>>;
    const std::vector<std::vector<Ring>> cases = {
        {{{-1, -7}, {0, -11}, {0, -14}, {0, -10}, {1, -6}, {0, -6}, {-1, -7}}},
        {{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}},
        {{{2, 0}, {-1, -3}, {1, -1}, {2, 0}}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{5, 5}, {15, 5}, {15, 6}, {5, 6}, {5, 5}}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{20, 20}, {21, 20}, {21, 21}, {20, 20}}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}}},
        {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}}, {{1, 1}, {6, 11}, {11, 6}, {1, 1}}},
    };
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
    for (const auto& rings : cases) {
        std::string wkt = "POLYGON (";
        for (size_t r = 0; r < rings.size(); ++r) {
            wkt += r ? ", (" : "(";
            for (size_t k = 0; k < rings[r].size(); ++k)
                wkt += (k ? ", " : "") + std::to_string(rings[r][k].first) + " " + std::to_string(rings[r][k].second);
            wkt += ")";
        }
        wkt += ")";
        GEOSGeometry* g = GEOSWKTReader_read_r(geos, reader, wkt.c_str());
        ASSERT_NE(g, nullptr) << wkt;
        const std::string want = std::to_string(GEOSisValid_r(geos, g)) + "|" + std::to_string(GEOSisSimple_r(geos, g));
        GEOSGeom_destroy_r(geos, g);
        const std::string blob = "x'" + unverified_area(rings) + "'";
        ASSERT_GT(blob.size(), 3u) << wkt;
        if (q("SELECT ST_AsText(" + blob + ")").rfind("ERROR", 0) == 0) {
            EXPECT_EQ(want[0], '0') << wkt;
            EXPECT_EQ(q("SELECT ST_IsValid(" + blob + ")"), "0") << wkt;
            EXPECT_EQ(q("SELECT ST_IsSimple(" + blob + ")"),
                      "ERROR: ST_Simple failed with KIV error -82:'Shape integrity error':[2]")
                << wkt;
            continue;
        }
        EXPECT_EQ(q("SELECT ST_IsValid(" + blob + "), ST_IsSimple(" + blob + ")"), want) << wkt;
    }
    GEOSWKTReader_destroy_r(geos, reader);
    GEOS_finish_r(geos);
}

// Short fuzz run: every cut of valid blobs and random byte changes are answered without
// reading past the blob (the sanitizer build watches), and no cut blob is valid.
TEST_F(Measures, IsValidOnCutAndMutatedBlobs)
{
    const char* shapes[] = {
        "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)), ((8 8, 9 8, 9 9, 8 8)))",
        "MULTILINESTRING ((0 0, 1 1, 2 2, 3 3, 4 4, 5 5), (6 6, 7 7, 8 8, 9 9, 10 10, 11 11))",
        "POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1))",
        "POINT (1 2)",
    };
    std::mt19937 rng(34);
    for (const char* wkt : shapes) {
        const Bytes b = blob_of(conn_.db(), "SELECT " + g(wkt));
        ASSERT_FALSE(b.empty()) << wkt;
        EXPECT_EQ(S_native_blob_is_valid(b.data(), static_cast<int64_t>(b.size())), 1) << wkt;
        for (size_t cut = 0; cut < b.size(); ++cut) {
            Bytes c(b.begin(), b.begin() + static_cast<long>(cut));  // an exact-size heap block
            EXPECT_EQ(S_native_blob_is_valid(c.data(), static_cast<int64_t>(c.size())), 0) << wkt << " " << cut;
        }
        for (int i = 0; i < 2000; ++i) {
            Bytes m = b;
            for (int k = 0; k < 3; ++k) m[rng() % m.size()] = static_cast<unsigned char>(rng());
            m.resize(10 + rng() % (m.size() - 9));
            S_native_blob_is_valid(m.data(), static_cast<int64_t>(m.size()));
        }
    }
}

TEST_F(Measures, EnvelopeAggregate)
{
    const std::string start = "B778CB095C126847B778CB095C126847B778CB095C1268C7B778CB095C1268C7";
    exec("CREATE TABLE a(id INTEGER PRIMARY KEY, g BLOB)");
    EXPECT_EQ(q("SELECT hex(AggrEnvp(g)) FROM a"), start + start);
    exec("INSERT INTO a(g) VALUES (NULL)");
    EXPECT_EQ(q("SELECT hex(AggrEnvp(g)) FROM a"), start + start);
    auto envelope = [&](const std::string& where) {
        const Bytes b = blob_of(conn_.db(), "SELECT AggrEnvp(g) FROM a " + where);
        std::vector<double> v(8);
        if (b.size() == 64) memcpy(v.data(), b.data(), 64);
        return v;
    };
    // Two-dimensional polygons leave the Z and M slots at their start values.
    exec("INSERT INTO a(g) VALUES (" + g("POLYGON ((0 0, 3 0, 3 4, 0 0))") + "), (" +
         g("POLYGON ((-1 2, 3 0, 3 5, -1 2))") + "), (" + g("POLYGON EMPTY") + ")");
    std::vector<double> v = envelope("");
    const double flat[4] = {-1, 0, 3, 5};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], flat[i], 1e-9) << i;
    EXPECT_EQ(q("SELECT substr(hex(AggrEnvp(g)), 65) FROM a"), start);
    // Z and M ranges come from decoded geometries; each slot keeps its own extremes.
    exec("INSERT INTO a(g) VALUES (" + g("POINT ZM (10 11 12 13)") + "), (" + g("LINESTRING M (0 0 -5, 1 1 7)") +
         "), (" + g("MULTIPOINT Z ((2 2 -3), (4 4 1))") + ")");
    v = envelope("");
    const double all[8] = {-1, 0, 10, 11, -3, -5, 12, 13};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], all[i], 1e-9) << i;
    // Groups are folded apart.
    EXPECT_EQ(q("SELECT count(*) FROM (SELECT AggrEnvp(g) FROM a GROUP BY id % 2)"), "2");
    EXPECT_EQ(q("SELECT AggrEnvp('x')"), "ERROR: Invalid argument 1 type, AggrEnvp1");
    EXPECT_EQ(q("SELECT AggrEnvp(x'64000000')"), "ERROR: Invalid geometry blob AggrEnvp1");
    // The first geometry's reference holds for the rest of the group.
    exec("INSERT INTO a(g) VALUES (ST_Point(1, 1, 3857))");
    EXPECT_EQ(q("SELECT AggrEnvp(g) FROM a"), "ERROR: AggrEnvp2: mismatch in coordinate reference systems (4326 != 3857)");
}

TEST_F(Measures, OverlayAggregates)
{
    exec("CREATE TABLE u(id INTEGER PRIMARY KEY, grp INT, g BLOB)");
    const std::string square = g("POLYGON ((0 0, 2 0, 2 2, 0 2, 0 0))");
    exec("INSERT INTO u(grp, g) VALUES (1, ST_Point(1, 1, 4326)), (1, " + g("LINESTRING (0 0, 5 5)") + "), (1, " +
         square + "), (1, NULL), (1, ST_Point(7, 7, 4326))");
    exec("INSERT INTO u(grp, g) VALUES (2, " + square + "), (2, " + g("POLYGON ((1 1, 3 1, 3 3, 1 3, 1 1))") + ")");
    exec("INSERT INTO u(grp, g) VALUES (3, " + square + "), (3, " + g("POLYGON ((10 10, 12 10, 12 12, 10 10))") +
         "), (3, " + square + ")");
    run({
        // Only the rows of the highest dimension seen contribute to the union.
        {"SELECT ST_Equals(ST_Aggr_Union(g), " + square + ") FROM u WHERE grp = 1", "1"},
        {"SELECT printf('%.9f|%.9f', ST_Area(ST_Aggr_Union(g)), ST_Area(ST_Aggr_Intersection(g))) FROM u "
         "WHERE grp = 2",
         "7.000000000|1.000000000"},
        {"SELECT grp, ST_GeometryType(ST_Aggr_Union(g)) FROM u GROUP BY grp ORDER BY grp",
         "1|ST_POLYGON\n2|ST_POLYGON\n3|ST_MULTIPOLYGON"},
        // Disjoint polygons leave an empty polygon, which stays empty.
        {"SELECT ST_IsEmpty(ST_Aggr_Intersection(g)), hex(substr(ST_Aggr_Intersection(g), 9, 1)) FROM u "
         "WHERE grp = 3",
         "1|10"},
        {"SELECT ST_IsEmpty(ST_Aggr_Intersection(g)) FROM u WHERE grp IN (2, 3)", "1"},
        // Over no row: an empty point.
        {"SELECT hex(substr(ST_Aggr_Union(g), 9, 2)), hex(substr(ST_Aggr_Intersection(g), 9, 2)) FROM u WHERE 0",
         "0400|0400"},
        {"SELECT ST_Aggr_Union('x')", "ERROR: Invalid argument 1 type, ST_Aggr_Union"},
    });
    // Nine overlapping strips, united pairwise level by level (an odd one waits a level).
    for (int i = 0; i < 9; ++i)
        exec("INSERT INTO u(grp, g) VALUES (4, " +
             g(("POLYGON ((" + std::to_string(i) + " 0, " + std::to_string(i + 2) + " 0, " + std::to_string(i + 2) +
                " 1, " + std::to_string(i) + " 1, " + std::to_string(i) + " 0))")
                   .c_str()) +
             ")");
    EXPECT_EQ(q("SELECT printf('%.9f', ST_Area(ST_Aggr_Union(g))), ST_Equals(ST_Aggr_Union(g), " +
                g("POLYGON ((0 0, 10 0, 10 1, 0 1, 0 0))") + ") FROM u WHERE grp = 4"),
              "10.000000000|1");
    // Later rows are read on the first row's coordinate reference.
    exec("INSERT INTO u(grp, g) VALUES (2, ST_Point(1, 1, 3857))");
    EXPECT_EQ(q("SELECT ST_Aggr_Union(g) FROM u WHERE grp = 2"),
              "ERROR: ST_Aggr_Union: mismatch in coordinate reference systems (4326 != 3857)");
    EXPECT_EQ(q("SELECT ST_Aggr_Intersection(g) FROM u WHERE grp = 2"),
              "ERROR: ST_Aggr_Intersection: mismatch in coordinate reference systems (4326 != 3857)");
}

// The union aggregate unites its rows as a balanced tree while they arrive; the answer is the
// union of the rows whatever the order of the work. Random layers of overlapping stars beside the
// running union of the same rows (the scalar ST_Union, row after row), and layers of disjoint
// two-part parcels beside the sum of their areas, on the user grids of 1, 1e-3 and 1e-7 units.
// The row counts sit around powers of two, so that the final meets partials of several levels.
TEST_F(Measures, UnionAggregateAnswersTheRunningUnion)
{
    const struct {
        int srid;
        double cell;
    } grids[] = {{300001, 1}, {300002, 1e-3}, {300003, 1e-7}};
    exec("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits)"
         " VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1), ('grid', 2, 'UNKNOWN', -1000000, -1000000, 1000),"
         " ('grid', 3, 'UNKNOWN', -1000, -1000, 10000000)");
    exec("CREATE TABLE r(id INTEGER PRIMARY KEY, g BLOB)");
    // A star-shaped ring of k vertices at random 5 to 40 units from (cx, cy), on whole units.
    const auto star = [](std::mt19937& rng, double cx, double cy, int k) {
        std::uniform_real_distribution<double> radius(5, 40);
        std::string ring;
        std::string first;
        for (int i = 0; i < k; ++i) {
            const double a = 2 * M_PI * i / k, d = radius(rng);
            const std::string p = std::to_string(std::lround(cx + d * cos(a))) + " " + std::to_string(std::lround(cy + d * sin(a)));
            ring += p + ", ";
            if (i == 0) first = p;
        }
        return "POLYGON ((" + ring + first + "))";
    };
    const auto value = [&](const std::string& sql) {
        const std::string text = q(sql);
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << sql << ": " << text;
        return atof(text.c_str());
    };
    const std::string running =
        "WITH RECURSIVE f(i, u) AS (SELECT 1, (SELECT g FROM r WHERE id = 1) UNION ALL SELECT i + 1, "
        "ST_Union(u, (SELECT g FROM r WHERE id = i + 1)) FROM f WHERE i < (SELECT count(*) FROM r)) "
        "SELECT ST_Area(u) FROM f ORDER BY i DESC LIMIT 1";
    for (const auto& grid : grids) {
        for (const int n : {2, 3, 15, 16, 17, 33}) {
            SCOPED_TRACE("srid " + std::to_string(grid.srid) + ", " + std::to_string(n) + " rows");
            std::mt19937 rng(88 * n + grid.srid);
            std::uniform_real_distribution<double> centre(0, 150);
            std::uniform_int_distribution<int> vertices(3, 9);
            exec("DELETE FROM r");
            for (int i = 0; i < n; ++i)
                exec("INSERT INTO r(g) VALUES (" + g(star(rng, centre(rng), centre(rng), vertices(rng)).c_str(), grid.srid) +
                     ")");
            const double tree = value("SELECT ST_Area(ST_Aggr_Union(g)) FROM r"), fold = value(running);
            // The grid's tolerance: a cell along the rows' boundaries and one at each vertex. On the
            // finest grid that stays within 1e-8 of the area.
            const double cells = value("SELECT sum(ST_Perimeter(g)) FROM r") / grid.cell +
                                 value("SELECT sum(ST_NumPoints(g)) FROM r");
            const double tolerance = grid.cell < 1e-6 ? 1e-8 * fold : cells * grid.cell * grid.cell;
            EXPECT_NEAR(tree, fold, tolerance);
            EXPECT_EQ(q("SELECT ST_IsValid(ST_Aggr_Union(g)) FROM r"), "1");
        }
        // Disjoint parcels, each a lot and an islet in its own 100-unit cell: every part is kept.
        for (const int n : {1, 2, 31, 64, 65}) {
            SCOPED_TRACE("parcels, srid " + std::to_string(grid.srid) + ", " + std::to_string(n) + " rows");
            std::mt19937 rng(n);
            exec("DELETE FROM r");
            for (int i = 0; i < n; ++i) {
                const int x = 100 * (i % 8), y = 100 * (i / 8);
                const std::string lot = star(rng, x + 50, y + 50, 12);
                const std::string islet = "((" + std::to_string(x + 1) + " " + std::to_string(y + 1) + ", " +
                                          std::to_string(x + 5) + " " + std::to_string(y + 2) + ", " +
                                          std::to_string(x + 2) + " " + std::to_string(y + 5) + ", " +
                                          std::to_string(x + 1) + " " + std::to_string(y + 1) + "))";
                exec("INSERT INTO r(g) VALUES (" +
                     g(("MULTIPOLYGON (" + lot.substr(8) + ", " + islet + ")").c_str(), grid.srid) + ")");
            }
            const double sum = value("SELECT sum(ST_Area(g)) FROM r");
            EXPECT_NEAR(value("SELECT ST_Area(ST_Aggr_Union(g)) FROM r"), sum, 1e-9 * sum);
            EXPECT_EQ(q("SELECT ST_NumGeometries(ST_Aggr_Union(g)) FROM r"), std::to_string(2 * n));
        }
    }
}

// What the union aggregate skips and refuses once partials of several levels are kept: rows of
// a lower dimension, NULLs and empty geometries are left out wherever they come, a row of a
// higher dimension drops what was kept, and a row on another reference fails the group.
TEST_F(Measures, UnionAggregateKindsAmongKeptPartials)
{
    exec("CREATE TABLE k(id INTEGER PRIMARY KEY, grp INT, g BLOB)");
    std::vector<std::string> polygons;
    for (int i = 0; i < 7; ++i)
        polygons.push_back("POLYGON ((" + std::to_string(i) + " 0, " + std::to_string(i + 2) + " 0, " +
                           std::to_string(i + 2) + " 1, " + std::to_string(i) + " 1, " + std::to_string(i) + " 0))");
    const auto line = [](int i) { return "LINESTRING (" + std::to_string(i) + " 5, " + std::to_string(i + 3) + " 9)"; };
    // Group 1: lines (partials of three levels), then polygons among lines, points, NULLs and empties.
    for (int i = 0; i < 7; ++i) exec("INSERT INTO k(grp, g) VALUES (1, " + g(line(i).c_str()) + ")");
    for (int i = 0; i < 7; ++i) {
        exec("INSERT INTO k(grp, g) VALUES (1, " + g(polygons[i].c_str()) + "), (1, NULL), (1, " +
             g(line(i).c_str()) + "), (1, " + g("POLYGON EMPTY") + "), (1, ST_Point(" + std::to_string(i) + ", 3, 4326))");
    }
    // Group 2: seven lines, then a row on another reference.
    for (int i = 0; i < 7; ++i) exec("INSERT INTO k(grp, g) VALUES (2, " + g(line(i).c_str()) + ")");
    exec("INSERT INTO k(grp, g) VALUES (2, ST_Point(1, 1, 3857))");
    // Group 3: one row, its own union as it is; group 4: lines only.
    exec("INSERT INTO k(grp, g) VALUES (3, " + g("POLYGON ((0 0, 4 0, 4 3, 0 0))") + ")");
    for (int i = 0; i < 5; ++i) exec("INSERT INTO k(grp, g) VALUES (4, " + g(line(3 * i).c_str()) + ")");
    run({
        {"SELECT ST_Equals(ST_Aggr_Union(g), " + g("POLYGON ((0 0, 8 0, 8 1, 0 1, 0 0))") +
             "), printf('%.9f', ST_Area(ST_Aggr_Union(g))) FROM k WHERE grp = 1",
         "1|8.000000000"},
        {"SELECT ST_Aggr_Union(g) FROM k WHERE grp = 2",
         "ERROR: ST_Aggr_Union: mismatch in coordinate reference systems (4326 != 3857)"},
        {"SELECT ST_AsText(ST_Aggr_Union(g)) = (SELECT ST_AsText(g) FROM k WHERE grp = 3) FROM k WHERE grp = 3", "1"},
        {"SELECT ST_GeometryType(ST_Aggr_Union(g)), printf('%.6f', ST_Length(ST_Aggr_Union(g))) FROM k WHERE grp = 4",
         "ST_MULTILINESTRING|25.000000"},
        {"SELECT count(*) FROM (SELECT ST_Aggr_Union(g) FROM k WHERE grp IN (1, 3, 4) GROUP BY grp)", "3"},
    });
}

// Every blob of a GeoPackage written by ogr2ogr is valid on a connection to that file.
TEST(GeoPackageValidity, OgrBlobsAreValid)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_valid_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto json = dir / "in.geojson";
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[)"
                        << R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1,2]}},)"
                        << R"({"type":"Feature","properties":{},"geometry":{"type":"MultiPolygon","coordinates":)"
                        << R"([[[[0,0],[4,0],[4,4],[0,0]]],[[[10,10],[20,10],[20,20],[10,10]]]]}},)"
                        << R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":)"
                        << R"([[0,0,1],[3,3,2]]}},)"
                        << R"({"type":"Feature","properties":{},"geometry":null})"
                        << "]}";
    const std::string gpkg = (dir / "valid.gpkg").string();
    const std::string cmd = "ogr2ogr -nln t '" + gpkg + "' '" + json.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    {
        SqliteWithQuillet conn(gpkg.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        EXPECT_EQ(conn.query("SELECT count(*), sum(ST_IsValid(geom)) FROM t"), "4|4");
        EXPECT_EQ(conn.query("SELECT ST_IsValid(x'4750'), ST_IsValid(x'4750000100000000')"), "0|0");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
