// Derived geometries and overlays through the real SQLite with the built libquillet loaded:
// buffers, hull, envelope, boundary, centroid and point extractions, the four overlays and the
// hull aggregate, with their exact texts and errors, and what each writes into registered
// geometry columns of the native catalog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

#include <geos_c.h>

namespace {

using qtest::SqliteWithQuillet;

struct Case {
    std::string sql;
    std::string want;
};

// A geometry from text, as SQL.
std::string g(const std::string& wkt, int srid = 4326)
{
    return "ST_GeomFromText('" + wkt + "', " + std::to_string(srid) + ")";
}

const std::string kS1 = g("POLYGON ((1 1, 11 1, 11 11, 1 11, 1 1))");
const std::string kS2 = g("POLYGON ((11 1, 21 1, 21 11, 11 11, 11 1))");
const std::string kLShape = g("POLYGON ((1 1, 11 1, 11 3, 3 3, 3 11, 1 11, 1 1))");

// The coordinate systems of a bare native catalog: origins -400 and 1e9 units per degree.
class Derived : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        exec("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL,"
             " falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
        exec("INSERT INTO st_spatial_reference_systems VALUES"
             "(4326, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, 'UNKNOWN'),"
             "(4269, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, 'UNKNOWN')");
    }
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.want) << c.sql;
    }

    SqliteWithQuillet conn_;
};

TEST_F(Derived, Buffer)
{
    const std::string point = g("POINT (10 10)");
    run({
        {"SELECT ST_MinX(b), ST_MaxX(b), ST_MinY(b), ST_MaxY(b) FROM (SELECT ST_Buffer(" + point + ", 5) b)",
         "5.0|15.0|5.0|15.0"},
        {"SELECT ST_MinX(b), ST_MaxX(b) FROM (SELECT ST_Buffer(" + point + ", '5') b)", "5.0|15.0"},
        {"SELECT ST_GeometryType(ST_Buffer(" + point + ", 5))", "ST_POLYGON"},
        {"SELECT ST_Buffer(" + point + ", NULL)", "ERROR: Invalid distance argument type for ST_Buffer"},
        {"SELECT ST_Buffer(" + point + ", x'05')", "ERROR: Invalid distance argument type for ST_Buffer"},
        {"SELECT quote(ST_Buffer(NULL, NULL))", "NULL"},
        {"SELECT quote(ST_Buffer(" + g("POINT EMPTY") + ", 1))", "NULL"},
        {"SELECT ST_Buffer(NULL, 1, 2)", "ERROR: Invalid type for argument 3 for ST_Buffer"},
        {"SELECT ST_Buffer(" + point + ", 1, 'Degree')",
         "ERROR: ST_Buffer failed with KIV error -124:'Invalid linear unit name':[5]; 'Degree' names no linear unit; "
         "accepted: Meter, Kilometer, Centimeter, Millimeter, Foot, Foot_US, Yard, Statute_Mile, US_Survey_Mile, "
         "Nautical_Mile, Fathom, Chain, Link (in any case, '_' or a blank between words), or a unit code such as 9036 "
         "for Kilometer"},
        {"SELECT ST_Buffer('POINT (1 1)', 1)", "ERROR: Invalid argument 1 type, ST_Buffer"},
        // A zero distance copies the geometry.
        {"SELECT ST_AsText(ST_Buffer(" + point + ", 0))", "POINT ( 10.0 10.0)"},
    });
    // Three far-apart circles need more points than the first capacity (10 per input point
    // plus 100): the buffer is computed again with twice and four times as much.
    EXPECT_EQ(q("SELECT ST_NumGeometries(b), printf('%.2f', ST_Area(b)) FROM (SELECT ST_Buffer(" +
                g("MULTIPOINT ((10 10), (30 10), (50 10))") + ", 2) b)"),
              "3|37.67");
}

TEST_F(Derived, ConvexHull)
{
    run({
        {"SELECT ST_AsText(ST_ConvexHull(" + g("MULTIPOINT ((1 5), (5 5), (9 5))") + "))",
         "LINESTRING ( 1.0 5.0, 9.0 5.0)"},
        {"SELECT ST_AsText(ST_ConvexHull(" + g("MULTIPOINT ((1 1), (5 5), (9 9))") + "))",
         "LINESTRING ( 1.0 1.0, 9.0 9.0)"},
        {"SELECT ST_AsText(ST_ConvexHull(" + g("POLYGON ((1 1, 6 1, 11 1, 11 11, 1 11, 1 6, 1 1))") + "))",
         "POLYGON (( 1.0 11.0, 1.0 6.0, 1.0 1.0, 6.0 1.0, 11.0 1.0, 11.0 11.0, 1.0 11.0))"},
        {"SELECT ST_AsText(ST_ConvexHull(" + kLShape + "))",
         "POLYGON (( 1.0 11.0, 1.0 1.0, 11.0 1.0, 11.0 3.0, 3.0 11.0, 1.0 11.0))"},
        {"SELECT ST_AsText(ST_ConvexHull(" + g("POINT ZM (1 2 3 4)") + "))", "POINT ( 1.0 2.0)"},
        {"SELECT quote(ST_ConvexHull(NULL)), quote(ST_ConvexHull(" + g("MULTIPOINT EMPTY") + "))", "NULL|NULL"},
    });
}

TEST_F(Derived, Envelope)
{
    run({
        // Points and axis-parallel lines widen to 4 system units.
        {"SELECT round((ST_MaxX(e) - ST_MinX(e)) * 1e9), round((ST_MaxY(e) - ST_MinY(e)) * 1e9) FROM "
         "(SELECT ST_Envelope(" + g("POINT (1 2)") + ") e)",
         "4.0|4.0"},
        {"SELECT ST_MinX(e), ST_MaxX(e), round((ST_MaxY(e) - ST_MinY(e)) * 1e9) FROM (SELECT ST_Envelope(" +
             g("LINESTRING (1 2, 5 2)") + ") e)",
         "1.0|5.0|4.0"},
        {"SELECT ST_AsText(ST_Envelope(" + kLShape + "))",
         "POLYGON (( 1.0 1.0, 11.0 1.0, 11.0 11.0, 1.0 11.0, 1.0 1.0))"},
        {"SELECT quote(ST_Envelope(" + g("POLYGON EMPTY") + ")), quote(ST_Envelope(NULL))", "NULL|NULL"},
        // Two units above the range's lower end the widened minimum is the end itself.
        {"SELECT round((ST_MinX(e) + 400) * 1e9), round((ST_MaxX(e) + 400) * 1e9) FROM (SELECT ST_Envelope(" +
             g("POINT (-399.999999998 0)") + ") e)",
         "1.0|4.0"},
        {"SELECT ST_Envelope(x'00')", "ERROR: ST_Envelope: Invalid geometry type "},
    });
}

TEST_F(Derived, Boundary)
{
    run({
        {"SELECT ST_AsText(ST_Boundary(" + g("POINT (1 2)") + "))", "POINT EMPTY"},
        {"SELECT ST_AsText(ST_Boundary(" + g("LINESTRING (1 1, 11 1, 11 3)") + "))",
         "MULTIPOINT ( 1.0 1.0, 11.0 3.0)"},
        {"SELECT ST_AsText(ST_Boundary(" + kLShape + "))",
         "LINESTRING ( 1.0 1.0, 11.0 1.0, 11.0 3.0, 3.0 3.0, 3.0 11.0, 1.0 11.0, 1.0 1.0)"},
        // An empty geometry gives an empty geometry, not NULL.
        {"SELECT quote(ST_Boundary(" + g("POLYGON EMPTY") + ")) <> 'NULL', quote(ST_Boundary(NULL))", "1|NULL"},
        // The empty boundary of an empty area is typed as lines, so it reads back as text.
        {"SELECT ST_AsText(ST_Boundary(" + g("POLYGON EMPTY") + ")), ST_AsText(ST_Boundary(" + g("MULTIPOLYGON EMPTY") + "))",
         "MULTILINESTRING EMPTY|MULTILINESTRING EMPTY"},
        // A point stored under the geometry kind (byte 8 of the blob 0): its empty boundary is
        // typed by the point, not left untyped.
        {"SELECT ST_AsText(ST_Boundary(x'64E610000100000000010C0000000000000080A8B3D7AB1780D08991B317'))", "POINT EMPTY"},
    });
}

TEST_F(Derived, PointProducers)
{
    const std::string line = g("LINESTRING ZM (1 1 5 6, 2 2 7 8, 3 3 9 10)");
    run({
        // The centre of the envelope lies outside the L; the label point inside.
        {"SELECT ST_AsText(ST_Centroid(" + kLShape + "))", "POINT ( 6.0 6.0)"},
        {"SELECT ST_Within(ST_PointOnSurface(" + kLShape + "), " + kLShape + "), ST_Within(ST_Centroid(" +
             kLShape + "), " + kLShape + ")",
         "1|0"},
        {"SELECT ST_AsText(ST_StartPoint(" + line + ")), ST_AsText(ST_EndPoint(" + line + "))",
         "POINT ZM ( 1.0 1.0 5.0 6.0)|POINT ZM ( 3.0 3.0 9.0 10.0)"},
        {"SELECT ST_AsText(ST_PointN(" + line + ", 2)), ST_AsText(ST_PointN(" + line + ", 3))",
         "POINT ZM ( 2.0 2.0 7.0 8.0)|POINT ZM ( 3.0 3.0 9.0 10.0)"},
        {"SELECT ST_PointN(" + line + ", 0)", "ERROR: ST_PointN: Invalid N"},
        {"SELECT ST_PointN(" + line + ", 4)", "ERROR: ST_PointN: Invalid N"},
        {"SELECT ST_PointN(" + line + ", 2.0)", "ERROR: ST_PointN: Invalid N"},
        {"SELECT ST_StartPoint(" + g("MULTILINESTRING ((1 1, 2 2), (3 3, 4 4))") + ")",
         "ERROR: ST_StartPoint Operation not valid on supplied shape type"},
        {"SELECT ST_Centroid(" + g("LINESTRING (1 1, 2 2)") + ")",
         "ERROR: ST_Centroid Operation not valid on supplied shape type"},
        {"SELECT quote(ST_StartPoint(" + g("LINESTRING EMPTY") + ")), quote(ST_PointN(NULL, 1))", "NULL|NULL"},
    });
}

TEST_F(Derived, Overlays)
{
    // Overlapping in [5, 11] x [5, 8] and touching along x = 11 between y = 9 and 10.
    const std::string overlap_and_touch =
        g("MULTIPOLYGON (((5 5, 15 5, 15 8, 5 8, 5 5)), ((11 9, 20 9, 20 10, 11 10, 11 9)))");
    const std::string cover = g("POLYGON ((0 0, 12 0, 12 12, 0 12, 0 0))");
    const std::string shifted = g("POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))");
    run({
        {"SELECT ST_AsText(ST_Intersection(" + kS1 + ", " + kS2 + "))", "LINESTRING ( 11.0 1.0, 11.0 11.0)"},
        {"SELECT ST_GeometryType(i), ST_Area(i) FROM (SELECT ST_Intersection(" + kS1 + ", " + overlap_and_touch +
             ") i)",
         "ST_POLYGON|18.0"},
        {"SELECT ST_AsText(ST_Intersection(" + kS1 + ", " + g("POLYGON ((31 1, 41 1, 41 11, 31 11, 31 1))") + "))",
         "POLYGON EMPTY"},
        {"SELECT ST_AsText(ST_Intersection(" + kS1 + ", " + g("LINESTRING (0 5, 20 5)") + "))",
         "LINESTRING ( 1.0 5.0, 11.0 5.0)"},
        {"SELECT ST_GeometryType(u), ST_Area(u) FROM (SELECT ST_Union(" + kS1 + ", " + shifted + ") u)",
         "ST_POLYGON|164.0"},
        {"SELECT quote(ST_Union(" + kS1 + ", " + g("POINT (5 5)") + "))", "NULL"},
        {"SELECT ST_AsText(ST_Union(" + g("POLYGON EMPTY") + ", " + kS1 + "))",
         "POLYGON (( 1.0 1.0, 11.0 1.0, 11.0 11.0, 1.0 11.0, 1.0 1.0))"},
        {"SELECT ST_AsText(ST_Difference(" + kS1 + ", " + cover + "))", "POLYGON EMPTY"},
        {"SELECT ST_Area(ST_Difference(" + kS1 + ", " + shifted + "))", "64.0"},
        {"SELECT ST_SymmetricDiff(" + kS1 + ", " + shifted + ") = ST_SymDifference(" + kS1 + ", " + shifted +
             "), ST_Area(ST_SymDifference(" + kS1 + ", " + shifted + "))",
         "1|128.0"},
        {"SELECT ST_SymmetricDiff('x', " + kS1 + ")", "ERROR: Invalid argument 1 type, ST_SymDifference"},
        {"SELECT ST_Union(" + kS1 + ", " + g("POINT (5 5)", 4269) + ")",
         "ERROR: ST_Union: mismatch in coordinate reference systems (4326 != 4269)"},
        {"SELECT quote(ST_Intersection(NULL, " + kS1 + ")), quote(ST_Difference(" + kS1 + ", NULL))", "NULL|NULL"},
    });
}

// The union of areas gives each vertex the z and measure of the operand whose boundary it lies
// on (interpolated along that operand's edge at a crossing; the first operand's where both pass
// one place); an array only one operand has is dropped. The other area overlays answer 2D. No
// result holds a placeholder (z at the system's origin, measure NaN), and every text reads back.
TEST_F(Derived, AreaUnionKeepsTheOperandsZAndMeasures)
{
    const std::string a = g("POLYGON ZM ((0 0 1 7, 4 0 1 7, 4 4 1 7, 0 4 1 7, 0 0 1 7))");
    const std::string b = g("POLYGON ZM ((2 2 5 9, 6 2 5 9, 6 6 5 9, 2 6 5 9, 2 2 5 9))");
    const std::string sloped = g("POLYGON Z ((0 0 1, 4 0 3, 4 4 1, 0 4 1, 0 0 1))");
    const std::string below = g("POLYGON Z ((2 -2 5, 6 -2 5, 6 2 5, 2 2 5, 2 -2 5))");
    const std::string flat = g("POLYGON ((2 2, 6 2, 6 6, 2 6, 2 2))");
    const std::string far = g("POLYGON ZM ((10 10 2 3, 12 10 2 3, 12 12 4 3, 10 12 4 3, 10 10 2 3))");
    const std::string only_z = g("POLYGON Z ((2 2 5, 6 2 5, 6 6 5, 2 6 5, 2 2 5))");
    const std::string only_m = g("POLYGON M ((2 2 9, 6 2 9, 6 6 9, 2 6 9, 2 2 9))");
    // The new vertices (4 2) and (2 4) take the values of the operand whose edge leaves them.
    const std::string kUnionAB = "POLYGON ZM (( 0.0 0.0 1.0 7.0, 4.0 0.0 1.0 7.0, 4.0 2.0 5.0 9.0, 6.0 2.0 5.0 9.0, 6.0 6.0 5.0 9.0, 2.0 6.0 5.0 9.0, "
         "2.0 4.0 1.0 7.0, 0.0 4.0 1.0 7.0, 0.0 0.0 1.0 7.0))";
    const auto text = [](const std::string& geometry) { return "SELECT ST_AsText(" + geometry + ")"; };
    run({
        {text("ST_Union(" + a + ", " + b + ")"), kUnionAB},
        {text("ST_Union(" + b + ", " + a + ")"), kUnionAB},
        {text("ST_Union(" + sloped + ", " + below + ")"), "POLYGON Z (( 0.0 0.0 1.0, 2.0 0.0 5.0, 2.0 -2.0 5.0, 6.0 -2.0 5.0, 6.0 2.0 5.0, 4.0 2.0 2.0, "
         "4.0 4.0 1.0, 0.0 4.0 1.0, 0.0 0.0 1.0))"},
        {text("ST_Union(" + a + ", " + far + ")"), "MULTIPOLYGON ZM ((( 0.0 0.0 1.0 7.0, 4.0 0.0 1.0 7.0, 4.0 4.0 1.0 7.0, 0.0 4.0 1.0 7.0, 0.0 0.0 1.0 7.0)),"
         "(( 10.0 10.0 2.0 3.0, 12.0 10.0 2.0 3.0, 12.0 12.0 4.0 3.0, 10.0 12.0 4.0 3.0, 10.0 10.0 2.0 3.0)))"},
        {text("ST_Union(" + a + ", " + a + ")"), "POLYGON ZM (( 0.0 0.0 1.0 7.0, 4.0 0.0 1.0 7.0, 4.0 4.0 1.0 7.0, 0.0 4.0 1.0 7.0, 0.0 0.0 1.0 7.0))"},
        {text("ST_Union(" + a + ", " + flat + ")"), "POLYGON (( 0.0 0.0, 4.0 0.0, 4.0 2.0, 6.0 2.0, 6.0 6.0, 2.0 6.0, 2.0 4.0, 0.0 4.0, 0.0 0.0))"},
        {text("ST_Union(" + a + ", " + only_z + ")"), "POLYGON Z (( 0.0 0.0 1.0, 4.0 0.0 1.0, 4.0 2.0 5.0, 6.0 2.0 5.0, 6.0 6.0 5.0, 2.0 6.0 5.0, 2.0 4.0 1.0, "
         "0.0 4.0 1.0, 0.0 0.0 1.0))"},
        {text("ST_Union(" + a + ", " + only_m + ")"), "POLYGON M (( 0.0 0.0 7.0, 4.0 0.0 7.0, 4.0 2.0 9.0, 6.0 2.0 9.0, 6.0 6.0 9.0, 2.0 6.0 9.0, 2.0 4.0 7.0, "
         "0.0 4.0 7.0, 0.0 0.0 7.0))"},
        {text("ST_Intersection(" + a + ", " + b + ")"), "POLYGON (( 2.0 2.0, 4.0 2.0, 4.0 4.0, 2.0 4.0, 2.0 2.0))"},
        {text("ST_Difference(" + a + ", " + b + ")"), "POLYGON (( 0.0 0.0, 4.0 0.0, 4.0 2.0, 2.0 2.0, 2.0 4.0, 0.0 4.0, 0.0 0.0))"},
        {"SELECT ST_AsText(ST_SymDifference(" + a + ", " + b + "))",
         "MULTIPOLYGON ((( 2.0 4.0, 4.0 4.0, 4.0 2.0, 6.0 2.0, 6.0 6.0, 2.0 6.0, 2.0 4.0)),"
         "(( 0.0 0.0, 4.0 0.0, 4.0 2.0, 2.0 2.0, 2.0 4.0, 0.0 4.0, 0.0 0.0)))"},
        // Every union's text reads back.
        {"SELECT ST_AsText(ST_GeomFromText(ST_AsText(ST_Union(" + a + ", " + b + ")), 4326)) = ST_AsText(ST_Union(" +
             a + ", " + b + "))",
         "1"},
    });
    exec("CREATE TABLE parcels(g BLOB)");
    exec("INSERT INTO parcels VALUES (" + a + "), (" + b + "), (" + far + ")");
    EXPECT_EQ(q("SELECT ST_AsText(ST_Aggr_Union(g)) FROM parcels"), "MULTIPOLYGON ZM ((" + kUnionAB.substr(12) + ","
                                                                  "(( 10.0 10.0 2.0 3.0, 12.0 10.0 2.0 3.0, 12.0 12.0 4.0 3.0, 10.0 12.0 4.0 3.0, 10.0 10.0 2.0 3.0)))");
}

// Rows of one statement share the connection's per-row storage (both arguments and the
// result): each row answers as the same call alone does, whatever the rows before it held
// (an empty answer after a full one, a z-carrying argument before plain ones, NULL between).
TEST_F(Derived, RowsOfOneStatementAnswerAsAlone)
{
    exec("CREATE TABLE pairs(id INTEGER PRIMARY KEY, a BLOB, b BLOB)");
    const std::pair<std::string, std::string> pairs[] = {
        {kS1, g("POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))")},
        {kS1, g("POLYGON ((31 1, 41 1, 41 11, 31 11, 31 1))")},
        {g("POINT Z (1 2 3)"), g("POINT Z (1 2 3)")},
        {kS1, kS2},
        {"NULL", kS1},
        {g("MULTIPOINT ((10 10), (30 10))"), g("POLYGON EMPTY")},
        {kLShape, g("LINESTRING (0 5, 20 5)")},
    };
    // Blobs built beforehand: no constructor runs inside the INSERT (this catalog has no
    // geometry-column table for its target-column check).
    auto blob = [&](const std::string& geometry) {
        const std::string hex = q("SELECT hex(" + geometry + ")");
        return hex.empty() ? std::string("NULL") : "x'" + hex + "'";
    };
    for (const auto& [a, b] : pairs) exec("INSERT INTO pairs(a, b) VALUES (" + blob(a) + ", " + blob(b) + ")");
    const std::string functions[] = {"ST_Intersection(a, b)", "ST_Union(a, b)", "ST_Difference(a, b)",
                                     "ST_SymDifference(a, b)", "ST_ConvexHull(a)", "ST_Envelope(b)",
                                     "ST_Buffer(a, 1)", "ST_Boundary(a)"};
    for (const std::string& fn : functions) {
        std::string alone;
        for (size_t id = 1; id <= std::size(pairs); ++id) {
            if (id > 1) alone += ",";
            alone += q("SELECT quote(hex(" + fn + ")) FROM pairs WHERE id = " + std::to_string(id));
        }
        EXPECT_EQ(q("SELECT group_concat(quote(hex(" + fn + ")), ',') FROM (SELECT * FROM pairs ORDER BY id)"),
                  alone)
            << fn;
    }
}

TEST_F(Derived, ConvexHullAggregate)
{
    exec("CREATE TABLE h(grp INT, g BLOB)");
    exec("INSERT INTO h VALUES (1, " + g("POINT (1 1)") + "), (1, " + g("POINT (5 1)") + "), (1, NULL), (1, " +
         g("POINT (3 4)") + "), (1, " + g("POINT (3 2)") + ")");
    exec("INSERT INTO h VALUES (2, " + g("POINT (100 100)") + "), (2, " + g("LINESTRING (5 1, 6 6)") + "), (2, " +
         g("LINESTRING (3 4, 2 9)") + ")");
    exec("INSERT INTO h VALUES (3, " + g("POINT (1 1)") + "), (3, " + g("POINT (1 1)", 4269) + ")");
    run({
        {"SELECT ST_AsText(ST_Aggr_ConvexHull(g)) FROM h WHERE grp = 1",
         "POLYGON (( 1.0 1.0, 5.0 1.0, 3.0 4.0, 1.0 1.0))"},
        // Every row spans the hull, the point as much as the lines.
        {"SELECT ST_AsText(ST_Aggr_ConvexHull(g)) FROM h WHERE grp = 2",
         "POLYGON (( 2.0 9.0, 3.0 4.0, 5.0 1.0, 100.0 100.0, 2.0 9.0))"},
        {"SELECT hex(substr(ST_Aggr_ConvexHull(g), 9, 2)) FROM h WHERE 0", "0400"},
        {"SELECT ST_Aggr_ConvexHull(g) FROM h WHERE grp = 3",
         "ERROR: ST_Aggr_ConvexHull: mismatch in coordinate reference systems (4326 != 4269)"},
        {"SELECT ST_Aggr_ConvexHull('x')", "ERROR: Invalid argument 1 type, ST_Aggr_ConvexHull"},
    });
}

// The hull aggregate holds every row whatever the rows' dimensions, as SpatiaLite's hull of the
// collected rows does: rows of lower dimension than the others are not left out, repeated
// points make a point, two points a line.
TEST_F(Derived, ConvexHullAggregateBesideSpatiaLite)
{
    qtest::SpatiaLitePeer peer;
    if (!peer.loaded()) GTEST_FAIL() << "mod_spatialite does not load (tools/deps.sh installs it)";
    auto peer_text = [&peer](const std::string& sql) { return peer.text(sql); };
    const std::vector<std::vector<std::string>> groups = {
        {"POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))", "POINT (100 100)", "LINESTRING (50 50, 60 60)"},
        {"LINESTRING (0 0, 10 0)", "POINT (5 7)", "POINT (5 -3)"},
        {"MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0)), ((10 10, 12 10, 12 12, 10 10)))", "MULTIPOINT ((-5 2), (20 2))"},
        {"POINT (1 1)", "POINT (1 1)"},
        {"POINT (1 1)", "LINESTRING (1 1, 3 3)", "POINT (2 2)"},
    };
    exec("CREATE TABLE rows(grp INT, g BLOB)");
    for (size_t i = 0; i < groups.size(); ++i)
        for (const std::string& wkt : groups[i])
            exec("INSERT INTO rows VALUES (" + std::to_string(i) + ", " + g(wkt, 4326) + ")");
    for (size_t i = 0; i < groups.size(); ++i) {
        std::string collected;
        for (const std::string& wkt : groups[i]) collected += std::string(collected.empty() ? "" : ", ") + wkt;
        const std::string theirs = "ConvexHull(GeomFromText('GEOMETRYCOLLECTION (" + collected + ")'))";
        const std::string ours_hull = "(SELECT ST_Aggr_ConvexHull(g) FROM rows WHERE grp = " + std::to_string(i) + ")";
        const std::string ours = "GeomFromWKB(x'" + q("SELECT hex(ST_AsBinary(" + ours_hull + "))") + "')";
        EXPECT_EQ(peer_text("SELECT GeometryType(" + ours + ") || ' ' || ST_Equals(" + ours + ", " + theirs + ")"),
                  peer_text("SELECT GeometryType(" + theirs + ") || ' 1'"))
            << "group " << i << ": " << q("SELECT ST_AsText(" + ours_hull + ")");
        EXPECT_EQ(q("SELECT count(*) FROM rows WHERE grp = " + std::to_string(i) + " AND ST_Intersects(g, " +
                    ours_hull + ") = 1"),
                  std::to_string(groups[i].size()))
            << "group " << i;
    }
}

// Overlays where parts or rings touch, on the plane reference of the catalog's own tables, with
// GEOS's answers: two areas sharing only edges meet in a line of two parts (its type, text and
// WKB say so); a hole touching its shell keeps its triangle in the difference and the symmetric
// difference; parts touching each other at a point, one of them also touching the other
// operand's boundary, are their own intersection.
class TouchingOverlays : public Derived {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
    }
};

TEST_F(TouchingOverlays, PartsAndHolesThatTouch)
{
    const auto p = [](const std::string& wkt) { return g(wkt, 500000); };
    const std::string two_squares = p("MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0)),((20 0,30 0,30 10,20 10,20 0)))");
    const std::string middle = p("POLYGON((10 0,20 0,20 10,10 10,10 0))");
    const std::string shared = "ST_Intersection(" + two_squares + ", " + middle + ")";
    const std::string square = p("POLYGON((0 0,10 0,10 10,0 10,0 0))");
    const std::string notched = p("POLYGON((-1 5,11 5,11 11,-1 11,-1 5),(5 5,6 7,4 7,5 5))");
    const std::string difference = "ST_Difference(" + square + ", " + notched + ")";
    const std::string sym = "ST_SymDifference(" + square + ", " + notched + ")";
    const std::string touching = p("MULTIPOLYGON(((0 2,3 1,3 3,1 3,0 2)),((3 3,5 3,5 5,3 5,3 3)))");
    const std::string common = "ST_Intersection(" + square + ", " + touching + ")";
    run({
        {"SELECT ST_AsText(" + shared + ")", "MULTILINESTRING (( 10.0 0.0, 10.0 10.0),( 20.0 10.0, 20.0 0.0))"},
        {"SELECT ST_GeometryType(i), ST_Length(i), ST_NumGeometries(i) FROM (SELECT " + shared + " i)",
         "ST_MULTILINESTRING|20.0|2"},
        {"SELECT hex(ST_AsBinary(" + shared + ")) = hex(ST_AsBinary(" + p("MULTILINESTRING((10 0,10 10),(20 10,20 0))") + "))",
         "1"},
        {"SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + shared + "), 500000))",
         "MULTILINESTRING (( 10.0 0.0, 10.0 10.0),( 20.0 10.0, 20.0 0.0))"},
        {"SELECT ST_GeometryType(d), ST_Area(d), ST_NumGeometries(d), ST_Equals(d, " +
             p("MULTIPOLYGON(((0 0,10 0,10 5,5 5,0 5,0 0)),((5 5,6 7,4 7,5 5)))") + ") FROM (SELECT " + difference + " d)",
         "ST_MULTIPOLYGON|52.0|2|1"},
        {"SELECT ST_Area(d), ST_NumGeometries(d), ST_Equals(d, " +
             p("MULTIPOLYGON(((0 0,10 0,10 5,5 5,0 5,0 0)),((5 5,6 7,4 7,5 5)),"
               "((-1 5,0 5,0 10,10 10,10 5,11 5,11 11,-1 11,-1 5)))") + ") FROM (SELECT " + sym + " d)",
         "74.0|3|1"},
        {"SELECT ST_GeometryType(c), ST_Area(c), ST_Equals(c, " + touching + ") FROM (SELECT " + common + " c)",
         "ST_MULTIPOLYGON|8.0|1"},
    });
}

// Lines that run back over themselves or end on their own interior, with GEOS's answers: a line
// going out and back over the end of a stretch covers it twice, and both coverings end at the
// same place, so the rest of the other line is its own; a line ending on its own interior, lying
// wholly in another, leaves nothing of itself in the difference.
TEST_F(TouchingOverlays, LinesRunningBackOverThemselves)
{
    const auto p = [](const std::string& wkt) { return g(wkt, 500000); };
    const std::string bent = p("MULTILINESTRING((4 4,4 0),(4 0,0 0))");
    const std::string back = p("LINESTRING(4 4,4 0,2 0,4 0)");
    const std::string hooked = p("LINESTRING(-1 -1,-6 -6,-2 -6)");
    const std::string around = p("LINESTRING(2 2,-6 -6,-2 -6,-2 -2)");
    const auto op = [](const char* fn, const std::string& a, const std::string& b) {
        return std::string(fn) + "(" + a + ", " + b + ")";
    };
    run({
        {"SELECT ST_AsText(" + op("ST_Difference", bent, back) + ")", "LINESTRING ( 2.0 0.0, 0.0 0.0)"},
        {"SELECT ST_AsText(" + op("ST_SymDifference", bent, back) + "), ST_AsText(" + op("ST_SymDifference", back, bent) + ")",
         "LINESTRING ( 2.0 0.0, 0.0 0.0)|LINESTRING ( 2.0 0.0, 0.0 0.0)"},
        {"SELECT ST_IsEmpty(" + op("ST_Difference", back, bent) + ")", "1"},
        {"SELECT ST_Length(i), ST_Equals(i, " + p("MULTILINESTRING((4 4,4 0),(4 0,2 0))") + ") FROM (SELECT " +
             op("ST_Intersection", bent, back) + " i)",
         "6.0|1"},
        {"SELECT ST_Length(u), ST_Equals(u, " + bent + ") FROM (SELECT " + op("ST_Union", bent, back) + " u)", "8.0|1"},
        {"SELECT ST_AsText(" + op("ST_Difference", hooked, around) + ")", "LINESTRING EMPTY"},
        {"SELECT ST_Equals(" + op("ST_SymDifference", hooked, around) + ", " + p("MULTILINESTRING((2 2,-1 -1),(-2 -6,-2 -2))") + ")",
         "1"},
        {"SELECT ST_Equals(" + op("ST_Intersection", hooked, around) + ", " + hooked + "), ST_Equals(" +
             op("ST_Union", hooked, around) + ", " + around + ")",
         "1|1"},
    });
}

// Overlays that collapse on the storage grid, with GEOS's answers on that grid: a thin triangle
// cut across near its tip has in common with a box the stretch its two sides collapse onto (not
// the crossing point twice); what a box that stops short of the tip leaves of it is nothing (what
// is left of an area is an area or nothing, and a sliver under a cell wide has no area); a band
// under a unit wide between a hole and its shell, cut by a box, is the line it collapses to;
// a simple line running out and nearly back, cut across its turn, is the stretch its two passes
// collapse onto near the turn, once (not refused as self-intersecting, nor written out and
// back), and its two passes apart where they are apart. On the plane reference of the catalog
// and on a grid of one unit.
TEST_F(TouchingOverlays, SliversCollapseToTheirLine)
{
    exec("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits)"
         " VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1)");
    ASSERT_EQ(q("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'grid'"), "300001");
    const auto p = [](const std::string& wkt) { return g(wkt, 500000); };
    const auto u = [](const std::string& wkt) { return g(wkt, 300001); };
    const std::string thin = p("POLYGON((10 10, 100 10, 10 10.0000003, 10 10))");
    const std::string tip_box = p("POLYGON((90 0, 200 0, 200 200, 90 200, 90 0))");
    const std::string base_box = p("POLYGON((0 0, 90 0, 90 200, 0 200, 0 0))");
    const std::string back = p("LINESTRING(10 10, 100 10, 10 10.0000003)");
    const std::string banded = u("POLYGON((0 0, 200 2, 200 100, 0 100, 0 0), (20 1, 70 50, 120 2, 20 1))");
    const auto op = [](const char* fn, const std::string& a, const std::string& b) {
        return std::string("ST_AsText(") + fn + "(" + a + ", " + b + "))";
    };
    run({
        {"SELECT " + op("ST_Intersection", thin, tip_box) + ", " + op("ST_Intersection", tip_box, thin),
         "LINESTRING ( 90.0 10.0, 100.0 10.0)|LINESTRING ( 90.0 10.0, 100.0 10.0)"},
        {"SELECT ST_GeometryType(i), ST_Length(i) FROM (SELECT ST_Intersection(" + thin + ", " + tip_box + ") i)",
         "ST_LINESTRING|10.0"},
        {"SELECT " + op("ST_Difference", thin, base_box), "POLYGON EMPTY"},
        {"SELECT " + op("ST_Intersection", back, tip_box), "LINESTRING ( 90.0 10.0, 100.0 10.0)"},
        {"SELECT ST_GeometryType(d), ST_Length(d) FROM (SELECT ST_Difference(" + back + ", " + tip_box + ") d)",
         "ST_MULTILINESTRING|160.0"},
        {"SELECT " + op("ST_Intersection", u("POLYGON((0 0, 10 0, 0 1, 0 0))"), u("POLYGON((9 -1, 20 -1, 20 1, 9 1, 9 -1))")),
         "LINESTRING ( 9.0 0.0, 10.0 0.0)"},
        {"SELECT " + op("ST_Intersection", banded, u("POLYGON((50 -5, 69 -5, 69 5, 50 5, 50 -5))")),
         "LINESTRING ( 50.0 1.0, 69.0 1.0)"},
    });
}

// Lines that share a stretch, or that walk one twice (a line going back over itself, all or
// part of the way along a segment; a wedge narrower than a cell that the grid closes to a
// stretch out and back), on a grid of one unit: the scalar union and intersection and the
// aggregates over a table of the two rows all hold each stretch once, with the length of
// GEOS's overlay snapped to the same grid.
TEST_F(TouchingOverlays, LinesWalkingAStretchTwiceHoldItOnce)
{
    exec("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits)"
         " VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1)");
    ASSERT_EQ(q("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'grid'"), "300001");
    exec("CREATE TABLE pair(id INTEGER PRIMARY KEY, wkt TEXT)");
    struct Pair {
        const char *a, *b;
    } const pairs[] = {
        {"LINESTRING (0 0, 10 0, 5 0)", "LINESTRING (2 -1, 2 1)"},
        {"LINESTRING (0 0, 10 0, 5 0)", "LINESTRING (0 0, 10 0, 5 0)"},
        {"LINESTRING (0 0, 10 0, 5 0)", "LINESTRING (3 0, 12 0, 7 0)"},
        {"LINESTRING (0 0, 10 0, 0 0)", "LINESTRING (4 -3, 4 3)"},
        {"LINESTRING (0 0, 10 0)", "LINESTRING (15 0, 5 0)"},
        {"LINESTRING (-3 -7, 2 5, -4 -5)", "LINESTRING (-4 -5, 1 3)"},
    };
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    const auto length = [&](const std::string& sql) {
        const std::string text = q(sql);
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << sql << ": " << text;
        return std::stod(text.empty() ? "-1" : text);
    };
    for (const Pair& c : pairs) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        GEOSGeometry* ga = GEOSWKTReader_read_r(h, reader, c.a);
        GEOSGeometry* gb = GEOSWKTReader_read_r(h, reader, c.b);
        ASSERT_TRUE(ga && gb);
        GEOSGeometry* gu = GEOSUnionPrec_r(h, ga, gb, 1);
        GEOSGeometry* gi = GEOSIntersectionPrec_r(h, ga, gb, 1);
        double union_length = -1, common_length = -1;
        if (gu) GEOSLength_r(h, gu, &union_length);
        if (gi) GEOSLength_r(h, gi, &common_length);
        for (GEOSGeometry* geom : {ga, gb, gu, gi}) GEOSGeom_destroy_r(h, geom);
        exec("DELETE FROM pair");
        exec(std::string("INSERT INTO pair(wkt) VALUES ('") + c.a + "'), ('" + c.b + "')");
        const std::string a = g(c.a, 300001), b = g(c.b, 300001);
        const std::string rows = " FROM (SELECT ST_GeomFromText(wkt, 300001) g FROM pair)";
        EXPECT_NEAR(length("SELECT ST_Length(ST_Union(" + a + ", " + b + "))"), union_length, 1e-9);
        EXPECT_NEAR(length("SELECT ST_Length(ST_Aggr_Union(g))" + rows), union_length, 1e-9);
        // A crossing is a point: no length.
        const std::string line_length = "SELECT CASE WHEN ST_Dimension(i) = 1 THEN ST_Length(i) ELSE 0 END FROM (SELECT ";
        EXPECT_NEAR(length(line_length + "ST_Intersection(" + a + ", " + b + ") i)"), common_length, 1e-9);
        EXPECT_NEAR(length(line_length + "ST_Aggr_Intersection(g) i" + rows + ")"), common_length, 1e-9);
    }
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

// Registered columns of a native catalog decide what the derived geometries may write.
class DerivedColumns : public Derived {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        const std::pair<const char*, int> columns[] = {{"pts", 1},   {"lines", 2},   {"areas", 3},
                                                       {"mpts", 4}, {"mlines", 5}, {"mareas", 6}};
        for (const auto& [table, type] : columns) {
            exec(std::string("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, shape BLOB)");
            exec(std::string("INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, "
                             "coord_dimension, srid, spatial_index_type) VALUES ('") +
                 table + "', 'shape', " + std::to_string(type) + ", 2, 4326, 'NONE')");
        }
        ASSERT_EQ(q("SELECT RefreshGeometryColumnChecks()"), "6");
    }
    // Runs SQL whose parameters ?1, ?2 are the blobs of the given geometry expressions, built
    // beforehand. "" or "ERROR: <message>".
    std::string with_blobs(const std::string& sql, const std::vector<std::string>& geometries)
    {
        // Built first: the statement under test must be the one prepared last.
        std::vector<std::string> blobs;
        for (const std::string& geometry : geometries) {
            const std::string hex = q("SELECT hex(" + geometry + ")");
            std::string& bytes = blobs.emplace_back();
            for (size_t k = 0; k + 1 < hex.size(); k += 2)
                bytes += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn_.db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return std::string("ERROR: ") + sqlite3_errmsg(conn_.db());
        for (size_t i = 0; i < blobs.size(); ++i)
            sqlite3_bind_blob(stmt, static_cast<int>(i + 1), blobs[i].data(), static_cast<int>(blobs[i].size()),
                              SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        std::string out = rc == SQLITE_DONE ? "" : std::string("ERROR: ") + sqlite3_errmsg(conn_.db());
        sqlite3_finalize(stmt);
        return out;
    }
    struct Insert {
        std::string sql;
        std::vector<std::string> geometries;
        std::string want;
    };
};

TEST_F(DerivedColumns, ResultsAgainstColumns)
{
    const std::string two_points = g("MULTIPOINT ((10 10), (30 10))");
    const std::string holed = g("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))");
    const std::string apart = g("POLYGON ((20 20, 30 20, 30 30, 20 30, 20 20))");
    const std::string point = g("POINT (10 10)");
    const Insert inserts[] = {
        {"INSERT INTO areas(shape) VALUES (ST_Buffer(?1, 1))", {point}, ""},
        {"INSERT INTO areas(shape) VALUES (ST_Buffer(?1, 1))", {two_points},
         "ERROR: ST_Buffer: Generated geometry type doesn't match column"},
        {"INSERT INTO mareas(shape) VALUES (ST_Buffer(?1, 1))", {two_points}, ""},
        {"INSERT INTO pts(shape) VALUES (ST_Buffer(?1, 1))", {point},
         "ERROR: ST_Buffer: Generated geometry type doesn't match column"},
        {"INSERT INTO lines(shape) VALUES (ST_Envelope(?1))", {kS1},
         "ERROR: ST_Envelope: Generated geometry type doesn't match column"},
        // The hull of two points is a line: no polygon for a polygon column.
        {"INSERT INTO areas(shape) VALUES (ST_ConvexHull(?1))", {two_points},
         "ERROR: ST_ConvexHull: Generated geometry type doesn't match column"},
        {"INSERT INTO areas(shape) VALUES (ST_Boundary(?1))", {kS1},
         "ERROR: ST_Boundary: Generated geometry type doesn't match column"},
        {"INSERT INTO lines(shape) VALUES (ST_Boundary(?1))", {kS1}, ""},
        // Two rings are two lines: not one linestring.
        {"INSERT INTO lines(shape) VALUES (ST_Boundary(?1))", {holed},
         "ERROR: ST_Boundary: Generated geometry type doesn't match column"},
        {"INSERT INTO mlines(shape) VALUES (ST_Boundary(?1))", {holed}, ""},
        {"INSERT INTO mpts(shape) VALUES (ST_StartPoint(?1))", {g("LINESTRING (1 1, 2 2)")}, ""},
        {"INSERT INTO lines(shape) VALUES (ST_Centroid(?1))", {kS1},
         "ERROR: ST_Centroid: Generated geometry type doesn't match column"},
        // Nothing is left: an empty geometry, which any column takes (as an empty polygon here).
        {"INSERT INTO areas(shape) VALUES (ST_Difference(?1, ?2))", {kS1, kS1}, ""},
        {"INSERT INTO areas(shape) VALUES (ST_Union(?1, ?2))", {kS1, apart},
         "ERROR: ST_Union: Generated geometry type doesn't match column"},
        {"INSERT INTO mareas(shape) VALUES (ST_Union(?1, ?2))", {kS1, apart}, ""},
        {"INSERT INTO lines(shape) VALUES (ST_Intersection(?1, ?2))", {kS1, kS2}, ""},
    };
    for (const Insert& c : inserts) EXPECT_EQ(with_blobs(c.sql, c.geometries), c.want) << c.sql;
    // A SELECT writes nothing: no column to check.
    EXPECT_EQ(q("SELECT ST_GeometryType(ST_Buffer(" + two_points + ", 1))"), "ST_MULTIPOLYGON");
    // Results take the column's kind: a single polygon in a multipolygon column, a point in a
    // multipoint column.
    run({
        {"SELECT group_concat(ST_GeometryType(shape) || ST_IsEmpty(shape)) FROM areas", "ST_POLYGON0,ST_POLYGON1"},
        {"SELECT group_concat(ST_GeometryType(shape)) FROM mareas", "ST_MULTIPOLYGON,ST_MULTIPOLYGON"},
        {"SELECT ST_GeometryType(shape), ST_NumGeometries(shape) FROM mpts", "ST_MULTIPOINT|1"},
        {"SELECT group_concat(ST_GeometryType(shape)) FROM lines", "ST_LINESTRING,ST_LINESTRING"},
        {"SELECT ST_GeometryType(shape) FROM mlines", "ST_MULTILINESTRING"},
    });
}

// ST_Envelope writes its rectangle itself where no column is checked and through the general
// writer where a registered column takes it: both must store the same bytes. Envelopes are the
// stored extents exactly, also far up the range where a trip through plane units moves a value.
TEST_F(DerivedColumns, EnvelopeBlobsAgreeWithTheGeneralWriter)
{
    exec("CREATE TABLE src(id INTEGER PRIMARY KEY, g BLOB)");
    exec("CREATE TABLE anys(id INTEGER PRIMARY KEY, shape BLOB)");
    exec("INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, coord_dimension, srid, "
         "spatial_index_type) VALUES ('anys', 'shape', 0, 2, 4326, 'NONE')");
    ASSERT_EQ(q("SELECT RefreshGeometryColumnChecks()"), "7");
    const char* const shapes[] = {
        "POINT (1 2)",
        "POINT ZM (1 2 3 4)",
        "LINESTRING (1 2, 5 2)",
        "LINESTRING (3 -7, 3 9)",
        "POLYGON ((1 1, 11 1, 11 3, 3 3, 3 11, 1 11, 1 1))",
        "POLYGON ((0 0, 1 0, 2 0, 3 0, 4 0, 5 0, 6 0, 6 1, 6 2, 6 3, 6 4, 6 5, 0 5, 0 0))",
        "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))",
        "MULTIPOINT ((1 1), (-3 4), (9 -2))",
        "POINT (-399.999999998 -399.999999999)",
        "POINT (8006799.254740990 8006799.254740990)",
        "POLYGON ((8449491.064789 1, 8449500 1, 8449500 5, 8449491.064789 5, 8449491.064789 1))",
        "POLYGON EMPTY",
    };
    for (const char* wkt : shapes) exec("INSERT INTO src(g) VALUES (" + g(wkt) + ")");
    exec("INSERT INTO anys(id, shape) SELECT id, ST_Envelope(g) FROM src");
    const int count = static_cast<int>(std::size(shapes));
    run({
        {"SELECT count(*), count(shape) FROM anys", std::to_string(count) + "|" + std::to_string(count - 1)},
        {"SELECT group_concat(s.id) FROM src s JOIN anys a ON a.id = s.id "
         "WHERE a.shape IS NOT ST_Envelope(s.g)",
         ""},
        {"SELECT ST_AsText(ST_Envelope(g)) FROM src WHERE id = 11",
         "POLYGON (( 8449491.064789 1.0, 8449500.0 1.0, 8449500.0 5.0, 8449491.064789 5.0, 8449491.064789 1.0))"},
        // Rectangles with extent on both axes are the stored extents to the unit.
        {"SELECT group_concat(id) FROM (SELECT id, g, ST_Envelope(g) e FROM src "
         "WHERE ST_MinX(g) < ST_MaxX(g) AND ST_MinY(g) < ST_MaxY(g)) WHERE ST_MinX(g) <> ST_MinX(e) "
         "OR ST_MinY(g) <> ST_MinY(e) OR ST_MaxX(g) <> ST_MaxX(e) OR ST_MaxY(g) <> ST_MaxY(e)",
         ""},
    });
}

// A distance in a named unit: converted on a projected system, geodesic on a geographic one.
TEST_F(DerivedColumns, BufferInNamedUnits)
{
    run({
        {"SELECT round(ST_MaxX(b)), round(ST_MinY(b)) FROM (SELECT ST_Buffer(ST_Point(0, 0, 3857), 1, 'Kilometer') b)",
         "1000.0|-1000.0"},
        // One degree of longitude at the equator.
        {"SELECT round(ST_MaxX(b) * 1000) / 1000 FROM (SELECT ST_Buffer(ST_Point(0, 0, 4326), 111319.49, 'Meter') b)",
         "1.0"},
    });
}

// A GeoPackage written by ogr2ogr: the results are GeoPackage blobs of the same reference.
TEST(DerivedGeoPackage, ResultsAreGeoPackageBlobs)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_derived_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.geojson")
        << R"({"type":"FeatureCollection","features":[)"
        << R"({"type":"Feature","properties":{"id":1},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},)"
        << R"({"type":"Feature","properties":{"id":2},"geometry":{"type":"Polygon","coordinates":[[[5,5],[15,5],[15,15],[5,15],[5,5]]]}},)"
        << R"({"type":"Feature","properties":{"id":3},"geometry":{"type":"MultiPoint","coordinates":[[1,1],[5,1],[3,4]]}},)"
        << R"({"type":"Feature","properties":{"id":4},"geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[10,0],[10,10],[0,10],[0,0]]],[[[20,0],[30,0],[30,10],[20,10],[20,0]]]]}},)"
        << R"({"type":"Feature","properties":{"id":5},"geometry":{"type":"Polygon","coordinates":[[[10,0],[20,0],[20,10],[10,10],[10,0]]]}}]})";
    const std::string gpkg = (dir / "derived.gpkg").string();
    const std::string cmd = "ogr2ogr -nln t '" + gpkg + "' '" + (dir / "in.geojson").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    {
        SqliteWithQuillet conn(gpkg.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        const std::string pair = " FROM t a, t b WHERE a.id = 1 AND b.id = 2";
        const std::vector<Case> cases = {
            {"SELECT hex(substr(ST_Union(a.geom, b.geom), 1, 2)), ST_Area(ST_Union(a.geom, b.geom)), "
             "ST_Area(ST_Intersection(a.geom, b.geom)), ST_SRID(ST_Difference(a.geom, b.geom))" + pair,
             "4750|175.0|25.0|4326"},
            {"SELECT round(ST_Area(ST_Envelope(geom))), round(ST_Area(ST_ConvexHull(geom))), "
             "printf('%.6f', ST_X(ST_Centroid(geom))), printf('%.3f', ST_Area(ST_Buffer(geom, 1))) FROM t WHERE id = 1",
             "100.0|100.0|5.000000|143.139"},
            {"SELECT ST_GeometryType(ST_ConvexHull(geom)), ST_AsText(ST_Boundary(geom)) FROM t WHERE id = 3",
             "ST_POLYGON|POINT EMPTY"},
            // Areas sharing only edges: a line of two parts, written as such in the GeoPackage blob.
            {"SELECT hex(substr(i, 1, 2)), ST_GeometryType(i), ST_NumGeometries(i), ST_Length(i), ST_AsText(i) FROM "
             "(SELECT ST_Intersection(a.geom, b.geom) i FROM t a, t b WHERE a.id = 4 AND b.id = 5)",
             "4750|ST_MULTILINESTRING|2|20.0|MULTILINESTRING (( 10.0 0.0, 10.0 10.0),( 20.0 10.0, 20.0 0.0))"},
        };
        for (const Case& c : cases) EXPECT_EQ(conn.query(c.sql), c.want) << c.sql;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
