// The spatial predicates and envelope tests through the real SQLite with the built libquillet
// loaded: answers, NULL and empty arguments, the exact error texts, the per-statement records
// of constant arguments (a pattern that changes from row to row included), a GeoPackage
// connection, and agreement with SpatiaLite (GEOS) on random octilinear pairs.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "shape/kernel/relation_fixtures.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// The ring is closed by repeating (0 0), and its right edge lies on x = 10. Many expected answers
// below rest on that edge and on the corner (10 10).
const char* const kSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";

// Builds a piece of SQL, not a geometry: the text is pasted between single quotes without
// escaping, so wkt must hold no quote of its own. The default SRID 1 must have a row in the
// reference table, which SetUp of the fixture inserts.
std::string geom(const std::string& wkt, int srid = 1)
{
    return "ST_GeomFromText('" + wkt + "', " + std::to_string(srid) + ")";
}

// GoogleTest builds a new fixture object for each test, so SetUp meets a fresh conn_ and creates
// the reference table before the test body runs. Later statements rely on that table for SRIDs 1
// and 2.
class Relations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so a library that does not
        // load is reported once with its load error instead of as a long list of wrong answers.
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        // The reference row: no coordinate system, a nanometre grid from -400.
        exec("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL,"
             " falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
        // Both rows carry the same grid and differ in the id alone, so a mismatch error between
        // SRID 1 and SRID 2 can come from nothing but the id.
        for (int srid : {1, 2})
            exec("INSERT INTO st_spatial_reference_systems VALUES(" + std::to_string(srid) +
                 ", -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, 'UNKNOWN')");
    }
    // ASSERT_EQ returns from this helper, not from the test that called it. After a failed
    // statement the caller goes on, and its later expectations may fail as a consequence.
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // The answer comes back as text: columns are joined by '|', and a failed statement yields a
    // string that starts with "ERROR: ". Results and error texts can therefore share one table of
    // cases.
    std::string q(const std::string& sql) { return conn_.query(sql); }

    SqliteWithQuillet conn_;
};

TEST_F(Relations, AnswersOfThePredicates)
{
    // The first L fills the strips x 0 .. 2 and y 0 .. 2, the second starts at x = 4 and y = 4.
    // Their envelopes share the square 4 .. 10, so the envelopes cannot settle the answer and the
    // shapes themselves must be related.
    const std::string sq = geom(kSquare);
    // Two L shapes whose envelopes overlap while they stay apart.
    const std::string l1 = geom("POLYGON ((0 0, 10 0, 10 2, 2 2, 2 10, 0 10, 0 0))");
    const std::string l2 = geom("POLYGON ((4 4, 12 4, 12 12, 10 12, 10 6, 4 6, 4 4))");
    // (10 5) lies on the right edge of the square: it intersects and touches but is not contained,
    // since containment needs a shared interior point. The neighbour square shares the whole edge
    // x = 10, which gives the matrix FF2F11212. The lower-case pattern must match too, while
    // 'FF2F01212' fails because its fifth cell asks for boundaries that meet in points, not along
    // a line.
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_Intersects(" + sq + ", " + geom("POINT (10 5)") + "), ST_Touches(" + sq + ", " +
             geom("POINT (10 5)") + ")",
         "1|1"},
        {"SELECT ST_Contains(" + sq + ", " + geom("POINT (10 5)") + ")", "0"},
        {"SELECT ST_Contains(" + sq + ", " + geom("POINT (5 5)") + ")", "1"},
        {"SELECT ST_Within(" + geom("POINT (5 5)") + ", " + sq + ")", "1"},
        {"SELECT ST_Within(" + sq + ", " + geom("POINT (5 5)") + ")", "0"},
        {"SELECT ST_Disjoint(" + l1 + ", " + l2 + "), ST_Intersects(" + l1 + ", " + l2 + ")", "1|0"},
        {"SELECT ST_Disjoint(" + l1 + ", " + sq + "), ST_Intersects(" + l1 + ", " + sq + ")", "0|1"},
        {"SELECT ST_Relate(" + sq + ", " + geom("POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))") + ", 'FF2F11212')", "1"},
        {"SELECT ST_Relate(" + sq + ", " + geom("POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))") + ", 'ff2f11212')", "1"},
        {"SELECT ST_Relate(" + sq + ", " + geom("POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))") + ", 'FF2F01212')", "0"},
        {"SELECT ST_Touches(" + sq + ", " + geom("POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))") + ")", "1"},
        {"SELECT ST_Overlaps(" + sq + ", " + geom("POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))") + ")", "1"},
        {"SELECT ST_Overlaps(" + sq + ", " + geom("POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))") + ")", "0"},
        {"SELECT ST_Crosses(" + geom("LINESTRING (0 0, 10 10)") + ", " + geom("LINESTRING (0 10, 10 0)") + ")", "1"},
        {"SELECT ST_Equals(" + sq + ", " + geom("POLYGON ((10 10, 0 10, 0 0, 10 0, 10 10))") + ")", "1"},
        {"SELECT ST_Equals(" + sq + ", " + geom("POLYGON ((0 0, 10 0, 10 9, 0 10, 0 0))") + ")", "0"},
        {"SELECT ST_Equals(" + geom("MULTIPOINT ((1 1), (2 2))") + ", " + geom("MULTIPOINT ((2 2), (1 1))") + ")", "1"},
        // Envelopes apart, or one sticking out of the other, answer at once.
        {"SELECT ST_Intersects(" + sq + ", " + geom("POINT (50 50)") + ")", "0"},
        {"SELECT ST_Contains(" + geom("POINT (5 5)") + ", " + sq + ")", "0"},
        {"SELECT ST_Disjoint(" + sq + ", " + geom("POINT (50 50)") + ")", "1"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

/* Envelopes that rule the relation out answer 0 before any relation is computed. */
TEST_F(Relations, PretestSparesTheRelation)
{
    const std::string sq = geom(kSquare);
    // The line spans x 5 .. 15 and so leaves the square at x = 10. Its envelope is neither inside
    // nor equal to the square's, which is enough for 0 from ST_Contains, ST_Within and ST_Equals.
    const std::string line = geom("LINESTRING (5 5, 15 7, 5 9)");
    EXPECT_EQ(q("SELECT ST_Contains(" + sq + ", " + line + ")"), "0");
    EXPECT_EQ(q("SELECT ST_Within(" + line + ", " + sq + ")"), "0");
    EXPECT_EQ(q("SELECT ST_Equals(" + line + ", " + sq + ")"), "0");
    // This line begins at x = 20, beyond the square's right side at x = 10, so the two envelopes
    // have nothing in common.
    EXPECT_EQ(q("SELECT ST_Intersects(" + geom("LINESTRING (20 5, 30 7)") + ", " + sq + ")"), "0");
}

TEST_F(Relations, NullAndEmptyGeometriesAnswerNull)
{
    // ST_Relate is left out because it needs a third argument; it gets its own two checks after
    // the loop. ST_Disjoint belongs here as well: an empty geometry gives NULL, not 1.
    const char* functions[] = {"ST_Intersects", "ST_Touches", "ST_Overlaps", "ST_Crosses",
                               "ST_Contains",   "ST_Within",  "ST_Equals",   "ST_Disjoint"};
    const std::string sq = geom(kSquare), empty = geom("POLYGON EMPTY"), nil = "NULL";
    const std::pair<std::string, std::string> pairs[] = {{nil, sq}, {sq, nil}, {empty, sq}, {sq, empty}, {nil, nil}};
    for (const char* f : functions) {
        for (const auto& [a, b] : pairs) {
            // quote() turns an SQL NULL into the text NULL, so the check does not depend on how
            // the query helper prints a missing value.
            const std::string sql = std::string("SELECT quote(") + f + "(" + a + ", " + b + "))";
            EXPECT_EQ(q(sql), "NULL") << sql;
        }
    }
    EXPECT_EQ(q("SELECT quote(ST_Relate(" + empty + ", " + sq + ", 'FF*FF****'))"), "NULL");
    EXPECT_EQ(q("SELECT quote(ST_Relate(" + sq + ", NULL, 'FF*FF****'))"), "NULL");
}

TEST_F(Relations, ErrorTexts)
{
    const std::string sq = geom(kSquare), pt = geom("POINT (5 5)");
    // The patterns of 8 and 10 characters fail on length. 'XXXXXXXXX' has the right nine
    // characters and fails later, on its content, with a different message; so does 'T*F'')*F**',
    // where the doubled quote is one character in SQL and the length is again nine. In the
    // mismatch texts the SRIDs stand in argument order. A NULL pattern is an error even beside a
    // NULL geometry, so the pattern's type is checked before NULL is answered.
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_Intersects(" + sq + ", " + geom("POINT (5 5)", 2) + ")",
         "ERROR: ST_Intersects: mismatch in coordinate reference systems (1 != 2)"},
        {"SELECT ST_Within(" + geom("POINT (5 5)", 2) + ", " + sq + ")",
         "ERROR: ST_Within: mismatch in coordinate reference systems (2 != 1)"},
        {"SELECT ST_Relate(" + pt + ", " + sq + ", 'T*F**F**')", "ERROR: Invalid pattern matrix, ST_Relate"},
        {"SELECT ST_Relate(" + pt + ", " + sq + ", 'T*F**F****')", "ERROR: Invalid pattern matrix, ST_Relate"},
        {"SELECT ST_Relate(" + pt + ", " + sq + ", 5)", "ERROR: Invalid type for argument 3 for ST_Relate"},
        {"SELECT ST_Relate(NULL, " + sq + ", NULL)", "ERROR: Invalid type for argument 3 for ST_Relate"},
        {"SELECT ST_Relate(" + pt + ", " + sq + ", 'XXXXXXXXX')",
         "ERROR: ST_Relate failed with KIV error -1:'Operation Failed':[4]"},
        {"SELECT ST_Relate(" + pt + ", " + sq + ", 'T*F'')*F**')",
         "ERROR: ST_Relate failed with KIV error -1:'Operation Failed':[4]"},
        {"SELECT ST_Contains(5, " + sq + ")", "ERROR: Invalid argument 1 type, ST_Contains"},
        {"SELECT ST_Contains(" + sq + ", x'00')", "ERROR: Invalid geometry blob ST_Contains"},
        {"SELECT ST_Relate(" + pt + ", " + sq + ")",
         "ERROR: wrong number of arguments to function ST_Relate()"},
        {"SELECT ST_EnvIntersects(" + pt + ")", "ERROR: wrong number of arguments to function ST_EnvIntersects()"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

TEST_F(Relations, EnvelopeTests)
{
    // The envelope of this line is 10 .. 20 both ways, so it meets the window 0 .. 10 in the
    // single corner (10 10).
    const std::string touching = geom("LINESTRING (10 10, 20 20)");
    // Bounds are inclusive: a maxx of 10 gives 1, a maxx of 9.5 gives 0. Numbers written as text
    // are accepted, while NULL, 'y' and a blob are refused by the name of the bound. The bounds
    // are checked before the geometry, hence the errors beside a NULL geometry. An empty geometry
    // answers 0 here, unlike the predicates, which answer NULL.
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_EnvIntersects(" + touching + ", 0, 0, 10, 10)", "1"},
        {"SELECT ST_EnvIntersects(" + touching + ", 0, 0, 9.5, 10)", "0"},
        {"SELECT ST_EnvIntersects(" + touching + ", -5, 12, 30, 13.5)", "1"},
        {"SELECT ST_EnvIntersects(" + touching + ", '0', '0', '10', '10')", "1"},
        {"SELECT quote(ST_EnvIntersects(NULL, 0, 0, 10, 10))", "NULL"},
        {"SELECT ST_EnvIntersects(NULL, 10, 0, 0, 10)", "ERROR: ST_EnvIntersects: Invalid envelope"},
        {"SELECT ST_EnvIntersects(NULL, 0, 10, 10, 0)", "ERROR: ST_EnvIntersects: Invalid envelope"},
        {"SELECT ST_EnvIntersects(" + touching + ", NULL, 0, 10, 10)", "ERROR: ST_EnvIntersects: Invalid minx value"},
        {"SELECT ST_EnvIntersects(" + touching + ", 0, 'y', 10, 10)", "ERROR: ST_EnvIntersects: Invalid miny value"},
        {"SELECT ST_EnvIntersects(" + touching + ", 0, 0, x'01', 10)", "ERROR: ST_EnvIntersects: Invalid maxx value"},
        {"SELECT ST_EnvIntersects(NULL, 0, 0, 10, NULL)", "ERROR: ST_EnvIntersects: Invalid maxy value"},
        {"SELECT ST_EnvIntersects(" + geom("POINT EMPTY") + ", 0, 0, 10, 10)", "0"},
        {"SELECT ST_EnvIntersects(" + geom("POINT EMPTY") + ", " + touching + ")", "0"},
        {"SELECT ST_EnvIntersects(" + touching + ", " + geom(kSquare) + ")", "1"},
        {"SELECT ST_EnvIntersects(" + touching + ", " + geom("POINT (9 10.5)") + ")", "0"},
        {"SELECT quote(ST_EnvIntersects(" + touching + ", NULL))", "NULL"},
        {"SELECT ST_EnvIntersects(" + touching + ", " + geom("POINT (9 10.5)", 2) + ")",
         "ERROR: ST_EnvIntersects: mismatch in coordinate reference systems (1 != 2)"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

// A constant argument keeps its decoded, staged record (and its program) for the rows of the
// statement; the column argument is decoded again on every row.
TEST_F(Relations, ConstantArgumentsAcrossRows)
{
    // Built by a SELECT: an INSERT would check the geometry against a catalog this database lacks.
    const std::vector<std::string> rows = {geom("POINT (5 5)"), geom("POINT (50 5)"), geom("LINESTRING (2 5, 8 2)"),
                                           geom("POLYGON ((2 2, 4 2, 4 4, 2 2))"), geom("POINT (10 10)"),
                                           geom("MULTIPOINT ((1 1), (30 30))"), "NULL", geom("POINT (5 5)", 2)};
    // The rows are joined with UNION ALL, and the ids 1 to 8 fix their order. Row 7 is NULL and
    // row 8 has SRID 2, so a test can stop before either by its limit on id.
    std::string select;
    for (size_t k = 0; k < rows.size(); ++k)
        select += (k ? " UNION ALL SELECT " : "SELECT ") + std::to_string(k + 1) + " AS id, " + rows[k] + " AS g";
    exec("CREATE TABLE t AS " + select);
    const std::string sq = geom(kSquare);
    // Glues the answers of rows 1 to last into one string, a character per row. The ordered
    // subquery sets the sequence, and quote() is needed because group_concat leaves out NULL
    // values, which would hide row 7.
    const auto over = [&](const std::string& expr, int last) {
        return q("SELECT group_concat(quote(" + expr + "), '') FROM (SELECT g FROM t WHERE id <= " +
                 std::to_string(last) + " ORDER BY id)");
    };
    // Row by row: (5 5) is inside, (50 5) outside, the line and the triangle inside, (10 10) on
    // the corner, and one of the two points of the multipoint inside. The NULL row ends the
    // string.
    EXPECT_EQ(over("ST_Intersects(" + sq + ", g)", 7), "101111NULL");
    // The corner point and the multipoint drop to 0 here: the first has no interior point in
    // common with the square, the second has a member at (30 30) outside it.
    EXPECT_EQ(over("ST_Within(g, " + sq + ")", 7), "101100NULL");
    EXPECT_EQ(over("ST_Touches(g, " + sq + ")", 7), "000010NULL");
    // The line (2 5, 8 2) counts although it never enters the window 0 .. 3, because its envelope
    // x 2 .. 8, y 2 .. 5 does. The multipoint counts for the same reason, with an envelope of 1 ..
    // 30.
    EXPECT_EQ(over("ST_EnvIntersects(g, 0, 0, 3, 3)", 7), "001101NULL");
    EXPECT_EQ(over("ST_EnvIntersects(" + geom("POINT (3 3)") + ", g)", 7), "001101NULL");
    // A row of another SRID against the constant: the mismatch of that row.
    EXPECT_EQ(over("ST_Intersects(" + sq + ", g)", 8),
              "ERROR: ST_Intersects: mismatch in coordinate reference systems (1 != 2)");
}

// A pattern that changes from row to row is compiled for each row, while the geometries stay
// cached.
TEST_F(Relations, PatternChangingFromRowToRow)
{
    // The ids are handed out in insertion order, so ORDER BY id replays the patterns in the order
    // of the list below.
    exec("CREATE TABLE p(id INTEGER PRIMARY KEY, pattern TEXT)");
    // The first pattern comes back in third place with another one between, so an answer left over
    // from the row before would show. The invalid pattern is last, which lets the limit on id
    // leave it out.
    for (const char* pattern : {"T*F**F***", "FF*FF****", "T*F**F***", "0FFFFF212", "XXXXXXXXX"})
        exec(std::string("INSERT INTO p(pattern) VALUES ('") + pattern + "')");
    const std::string pt = geom("POINT (5 5)"), sq = geom(kSquare);
    const auto over = [&](const std::string& a, const std::string& b, int last) {
        return q("SELECT group_concat(ST_Relate(" + a + ", " + b + ", pattern), '') FROM (SELECT pattern FROM p WHERE"
                 " id <= " + std::to_string(last) + " ORDER BY id)");
    };
    // The matrix of the point in the square is 0FFFFF212. 'T*F**F***' accepts it in rows 1 and 3,
    // 'FF*FF****' rejects it because the interiors meet, and row 4 is the matrix itself.
    EXPECT_EQ(over(pt, sq, 4), "1011");
    // The same patterns with the point as the second geometry.
    EXPECT_EQ(over(sq, pt, 4), "0000");
    // One bad pattern fails the whole statement: the four answers before it are not returned.
    EXPECT_EQ(over(pt, sq, 5), "ERROR: ST_Relate failed with KIV error -1:'Operation Failed':[4]");
}

// Touching and self-touching shapes on the plane reference of the OGC tables: a line through
// the point where two parts meet stays inside, a line's end on its own interior is boundary
// only, a closed path has no ends to touch. Matrices and answers are those of GEOS.
TEST(RelationsTouching, AnswersOnThePlaneReference)
{
    // A plain TEST with a connection of its own, since the reference table comes from
    // CreateOGCTables here and not from the hand-made one of the Relations fixture.
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
    const auto g = [](const std::string& wkt) { return geom(wkt, 500000); };
    // The triangle's tip (1 2) lies in the middle of the square's top edge, where the square has
    // no vertex, so the contact must be found on a segment.
    const std::string parts = g("MULTIPOLYGON (((0 0, 2 0, 2 2, 0 2, 0 0)), ((1 2, 2 4, 0 4, 1 2)))");
    // Runs up x = 1 from the square into the triangle and passes the tip (1 2). It meets the
    // boundary in that one point, the 0 in the second cell of '10F0FF212'.
    const std::string through = g("LINESTRING (1 0.5, 1 3.5)");
    const std::string along = g("LINESTRING (0 2, 2 2)");
    // Two triangles that meet at (1 2) as the parts do, one inside each part. The boundaries share
    // that single point, which leaves ST_Within at 1.
    const std::string wedge = g("MULTIPOLYGON (((0.5 0.5, 1.5 0.5, 1 2, 0.5 0.5)), ((1 2, 1.2 3, 0.8 3, 1 2)))");
    // The hole starts at the shell's own corner (4 8). The triangle in fan starts there too and
    // covers the hole, so part of its interior lies outside this polygon while its boundary does
    // not: the '2F2' that ends the matrix.
    const std::string holed = g("POLYGON ((4 8, 12 8, 12 16, 4 16, 4 8), (4 8, 6 14, 10 10, 4 8))");
    const std::string fan = g("POLYGON ((4 8, 11 10, 5 16, 4 8))");
    // The last point (2 2) lies on the line's own first segment. The line in cross passes through
    // (2 2), and since that point counts as boundary, the two touch and do not cross.
    const std::string hook = g("LINESTRING (0 0, 4 4, 4 2, 2 2)");
    const std::string cross = g("LINESTRING (4 0, 0 4)");
    // At (0 0) a closed path meets the end of a spur. Three line ends fall on that point, an odd
    // number, so it is boundary and the point (0 0) touches it.
    const std::string loop = g("MULTILINESTRING ((0 0, 2 0, 1 1, 0 0), (0 0, -2 0))");
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_Within(" + through + ", " + parts + "), ST_Relate(" + through + ", " + parts + ", '10F0FF212')",
         "1|1"},
        {"SELECT ST_Contains(" + parts + ", " + through + "), ST_Relate(" + parts + ", " + through + ", '1020F1FF2')",
         "1|1"},
        {"SELECT ST_Touches(" + along + ", " + parts + "), ST_Relate(" + along + ", " + parts + ", 'F1FF0F212')", "1|1"},
        {"SELECT ST_Within(" + wedge + ", " + parts + "), ST_Relate(" + wedge + ", " + parts + ", '2FF10F212')", "1|1"},
        {"SELECT ST_Overlaps(" + holed + ", " + fan + "), ST_Relate(" + holed + ", " + fan + ", '2121012F2')", "1|1"},
        {"SELECT ST_Touches(" + hook + ", " + cross + "), ST_Crosses(" + hook + ", " + cross + "), ST_Relate(" + hook +
             ", " + cross + ", 'FF10F0102')",
         "1|0|1"},
        {"SELECT ST_Equals(" + hook + ", " + hook + "), ST_Relate(" + hook + ", " + hook + ", '1FFF0FFF2')", "1|1"},
        {"SELECT ST_Touches(" + loop + ", " + g("POINT (0 0)") + "), ST_Relate(" + loop + ", " + g("POINT (0 0)") +
             ", 'FF10F0FF2')",
         "1|1"},
        {"SELECT ST_IsSimple(" + loop + ")", "0"},
        {"SELECT ST_IsSimple(" + g("MULTILINESTRING ((0 0, 1 0, 1 1, 0 0), (0 0, -1 0, -1 -1, 0 0))") + ")", "0"},
        {"SELECT ST_IsSimple(" + g("MULTILINESTRING ((0 0, 2 0, 1 1, 0 0), (3 3, 4 4))") + ")", "1"},
        {"SELECT ST_IsSimple(" + g("MULTILINESTRING ((0 0, 2 0), (2 0, 2 2), (2 0, 4 -1))") + ")", "1"},
        {"SELECT ST_IsSimple(" + g("LINESTRING (0 0, 2 0, 1 1, 0 0)") + ")", "1"},
        // The rings of touching parts are no simple line together; their boundary still is.
        {"SELECT ST_AsText(ST_Boundary(" + g("MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((1 1, 2 1, 2 2, 1 2, 1 1)))") +
             "))",
         "MULTILINESTRING (( 1.0 1.0, 2.0 1.0, 2.0 2.0, 1.0 2.0, 1.0 1.0),( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 1.0, 0.0 0.0))"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(conn.query(sql), want) << sql;
}

// On a grid of one unit, where a polygon's vertex (10 23) lies 0.36 from its own edge: the
// polygon is equal to, within and containing itself (GEOS: 2FFF1FFF2), also inside a larger copy
// (GEOS: 2FF11F212). Polygons whose boundaries come within half a cell of each other touch.
TEST(RelationsTouching, NearTouchesOnAGridOfOneUnit)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
    // With xyunits at 1 the grid has whole-number coordinates, coarse enough that a gap below half
    // a unit matters.
    ASSERT_EQ(conn.query("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                         "xyunits) VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1)"),
              "");
    // The id is assigned by the table, and the lambda below has 300001 written into it. This check
    // stops the test if the two part ways.
    ASSERT_EQ(conn.query("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'grid'"), "300001");
    const auto g = [](const std::string& wkt) { return geom(wkt, 300001); };
    // At y = 23 the edge from (10 25) to (8 14) passes x = 9.64, so the vertex (10 23) lies very
    // near it without being one of its ends.
    const std::string p = g("POLYGON ((31 21, 10 23, 10 25, 8 14, 31 21))");
    // Only the far corner moves, from (31 21) to (40 21). The narrow end stays the same, so the
    // two boundaries share whole edges there.
    const std::string larger = g("POLYGON ((40 21, 10 23, 10 25, 8 14, 40 21))");
    // The tip of a is (-4 0). At y = 0 the nearest edge of b passes x = -3.5, a distance of about
    // 0.45, just under half a cell, so the two meet in the point (-4 0).
    const std::string a = g("POLYGON ((-4 0, -8 -1, -8 1, -4 0))"), b = g("POLYGON ((-3 -1, 2 1, -5 3, -3 -1))");
    const std::pair<std::string, const char*> cases[] = {
        {"SELECT ST_Relate(" + p + ", " + p + ", 'T*F**F***'), ST_Within(" + p + ", " + p + "), ST_Contains(" + p +
             ", " + p + "), ST_Overlaps(" + p + ", " + p + "), ST_Equals(" + p + ", " + p + "), ST_Relate(" + p +
             ", " + p + ", '2FFF1FFF2')",
         "1|1|1|0|1|1"},
        {"SELECT ST_Within(" + p + ", " + larger + "), ST_Contains(" + larger + ", " + p + "), ST_Overlaps(" + p +
             ", " + larger + "), ST_Relate(" + p + ", " + larger + ", '2FF11F212')",
         "1|1|0|1"},
        {"SELECT ST_Intersects(" + a + ", " + b + "), ST_Touches(" + a + ", " + b + "), ST_AsText(ST_Intersection(" +
             a + ", " + b + "))",
         "1|1|POINT ( -4.0 0.0)"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(conn.query(sql), want) << sql;
}

// In a GeoPackage the undefined systems 0 and -1 relate to each other, and a collection of a
// point and a polygon is no shape to relate: the relations refuse it (relating its polygon alone
// would call the point outside), the envelope test takes every member's box, and its members
// relate one by one.
TEST(RelationsGeoPackage, UndefinedSystemsAndCollections)
{
    // The process id in the name keeps test runs side by side from using the same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillet_rel_" + std::to_string(getpid()) + ".gpkg")).string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The tables are written through a plain connection that is closed again, so they are
        // already in the file when the connection with the library opens it.
        const char* ddl = "CREATE TABLE gpkg_contents(table_name TEXT);"
                          "CREATE TABLE gpkg_spatial_ref_sys(srs_name TEXT, srs_id INTEGER, organization TEXT,"
                          " organization_coordsys_id INTEGER, definition TEXT, description TEXT);"
                          "INSERT INTO gpkg_spatial_ref_sys VALUES ('u', -1, 'NONE', -1, 'undefined', NULL);"
                          "INSERT INTO gpkg_spatial_ref_sys VALUES ('u', 0, 'NONE', 0, 'undefined', NULL);";
        // An EXPECT, not an ASSERT, so that the close below still runs when the statements fail.
        EXPECT_EQ(sqlite3_exec(db, ddl, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    {
        SqliteWithQuillet conn(path.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        // GeoPackage header (srs_id 0, no envelope), then a collection of POINT (50 50) and the
        // square 0 .. 10, little-endian WKB.
        auto f64 = [](double d) {
            unsigned char b[8];
            memcpy(b, &d, 8);
            // Sixteen digits and a terminator. Each snprintf writes two digits and a zero byte,
            // which the next pair overwrites.
            char s[17];
            for (int i = 0; i < 8; ++i) snprintf(s + 2 * i, 3, "%02X", b[i]);
            return std::string(s);
        };
        std::string hex = "47500001" "00000000" "01" "07000000" "02000000" "01" "01000000" + f64(50) + f64(50) +
                          "01" "03000000" "01000000" "05000000";
        // Ten values make the five x y pairs of the closed ring, the number of points announced
        // just before.
        for (double v : {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}) hex += f64(v);
        // The window 40 .. 60 can be met only through the point (50 50), since the square ends at
        // 10; 60 .. 70 lies beyond both members. ST_GeometryN counts from 1: the point is member
        // 1, the square member 2.
        const std::pair<std::string, const char*> cases[] = {
            {"SELECT ST_Intersects(ST_GeomFromText('POINT (5 5)', 0), ST_GeomFromText('" + std::string(kSquare) +
                 "', -1))",
             "1"},
            {"SELECT ST_Contains(x'" + hex + "', ST_GeomFromText('POINT (5 5)', 0))",
             "ERROR: ST_Contains failed with KIV error -31:'Geometry collection of mixed kinds: take its members "
             "with ST_GeometryN':[1]"},
            {"SELECT ST_Within(ST_GeomFromText('POINT (50 50)', 0), x'" + hex + "')",
             "ERROR: ST_Within failed with KIV error -31:'Geometry collection of mixed kinds: take its members with "
             "ST_GeometryN':[1]"},
            // The envelope is that of every member, the point's included.
            {"SELECT ST_EnvIntersects(x'" + hex + "', 40, 40, 60, 60)", "1"},
            {"SELECT ST_EnvIntersects(x'" + hex + "', 60, 60, 70, 70)", "0"},
            {"SELECT ST_Within(ST_GeomFromText('POINT (50 50)', 0), ST_GeometryN(x'" + hex + "', 1))", "1"},
            {"SELECT ST_Contains(ST_GeometryN(x'" + hex + "', 2), ST_GeomFromText('POINT (5 5)', 0))", "1"},
        };
        for (const auto& [sql, want] : cases) EXPECT_EQ(conn.query(sql), want) << sql;
    }
    // Runs after the inner block has ended and its connection is closed, so the file is no longer
    // open here.
    std::filesystem::remove(path);
}

/* --- Agreement with SpatiaLite -------------------------------------------------------------- */

// SpatiaLite in a connection of its own. Its text reader takes a large work buffer on every
// call, so each text is read once into a blob that the queries then bind.
class SpatiaLite {
public:
    SpatiaLite()
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        // SQLite refuses to load extensions until a connection allows it, so this must come before
        // the load.
        sqlite3_enable_load_extension(db_, 1);
        char* err = nullptr;
        loaded_ = sqlite3_load_extension(db_, "mod_spatialite", nullptr, &err) == SQLITE_OK;
        if (err) error_ = err;
        sqlite3_free(err);
    }
    // sqlite3_close refuses while statements are still open; run() finalizes its statement before
    // it returns a row or a step error.
    ~SpatiaLite() { sqlite3_close(db_); }
    bool loaded() const { return loaded_; }
    const std::string& error() const { return error_; }

    // The text goes in as ?3, which also gives the statement the slots 1 and 2 that run() binds,
    // here with empty strings. Raw mode is needed because the result is binary and may hold zero
    // bytes.
    std::string blob(const std::string& wkt) { return run("SELECT GeomFromText(?3)", "", "", wkt.c_str(), true); }
    // One row of a query on the blobs ?1 and ?2 (and the text ?3), columns joined by '|'.
    std::string run(const std::string& sql, const std::string& a, const std::string& b, const char* text = nullptr,
                    bool raw = false)
    {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return "ERROR";
        // SQLITE_STATIC means SQLite keeps the pointers without copying. The strings belong to the
        // caller and outlive the finalize below, so no copy is needed.
        sqlite3_bind_blob(st, 1, a.data(), static_cast<int>(a.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 2, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
        if (text) sqlite3_bind_text(st, 3, text, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (raw) {
                    out.assign(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
                    continue;
                }
                // The text conversion turns integer answers into "1" or "0", the form in which our
                // own answers arrive, so both sides compare as plain strings.
                const unsigned char* t = sqlite3_column_text(st, i);
                out += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
        } else {
            out = std::string("ERROR: ") + sqlite3_errmsg(db_);
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
    bool loaded_ = false;
    std::string error_;
};

std::string predicates(const std::string& a, const std::string& b)
{
    std::string s = "SELECT ";
    const char* names[] = {"ST_Intersects", "ST_Touches", "ST_Overlaps", "ST_Crosses",
                           "ST_Contains",   "ST_Within",  "ST_Equals",   "ST_Disjoint"};
    // "SELECT " is seven characters long, so a longer string means that a call has been added
    // already and a comma is due.
    for (const char* n : names) s += std::string(s.size() > 7 ? ", " : "") + n + "(" + a + ", " + b + ")";
    return s;
}

/* A pattern that the true matrix m may or may not satisfy: some cells loosened to * or T,
 * some changed to another dimension or F. */
std::string vary(const std::string& m, std::mt19937& rng)
{
    std::string p = m;
    const char cells[] = "*TF012";
    for (char& c : p) {
        // Draws 0 to 2 loosen the cell to *, 3 turns a dimension into T and leaves F alone, and 5
        // to 9 keep the cell. A matrix still satisfies all of these; only draw 4, which picks a
        // random cell, can make the pattern fail.
        const int r = std::uniform_int_distribution<int>(0, 9)(rng);
        if (r < 3) c = '*';
        else if (r == 3) c = c == 'F' ? 'F' : 'T';
        else if (r == 4) c = cells[std::uniform_int_distribution<int>(0, 5)(rng)];
    }
    return p;
}

TEST_F(Relations, AgreeWithSpatiaLiteOnOctilinearPairs)
{
    SpatiaLite peer;
    ASSERT_TRUE(peer.loaded()) << peer.error();
    const int pairs = qtest_sanitized() ? 40 : 300; /* the peer's reader is slow under the address checker */
    // Fixed seeds repeat the same pairs on every run with the same standard library. The
    // distributions in vary() may draw differently under another one.
    reltest::Octilinear gen(20240917);
    std::mt19937 rng(5);
    int compared = 0, overlay = 0, patterns_true = 0;
    for (int n = 0; n < pairs; ++n) {
        const std::string a = gen.any(), b = gen.any();
        const std::string ours = q(predicates(geom(a), geom(b)));
        // While the overlay is not wired, a pair that answers with error -83 is counted and
        // skipped. Once it is wired, the same error goes on to the comparison and fails it.
        if (!reltest::kOverlayWired && ours.find("KIV error -83:") != std::string::npos) {
            ++overlay;
            continue;
        }
        ++compared;
        const std::string pa = peer.blob(a), pb = peer.blob(b);
        EXPECT_EQ(ours, peer.run(predicates("?1", "?2"), pa, pb)) << a << " | " << b;
        // The peer's form with two arguments returns the matrix itself. Ours takes a pattern and
        // answers 1 or 0, so our matrix is checked by asking whether it matches this one.
        const std::string matrix = peer.run("SELECT ST_Relate(?1, ?2)", pa, pb);
        // The text is pasted into our SQL and varied cell by cell, so an error message or a NULL
        // in its place must stop the test here.
        ASSERT_EQ(matrix.size(), 9u) << matrix;
        // A true matrix has no wildcards, so an answer of 1 means that all nine cells agree.
        EXPECT_EQ(q("SELECT ST_Relate(" + geom(a) + ", " + geom(b) + ", '" + matrix + "')"), "1")
            << a << " | " << b << " " << matrix;
        const std::string pattern = vary(matrix, rng);
        const std::string want = peer.run("SELECT ST_Relate(?1, ?2, ?3)", pa, pb, pattern.c_str());
        EXPECT_EQ(q("SELECT ST_Relate(" + geom(a) + ", " + geom(b) + ", '" + pattern + "')"), want)
            << a << " | " << b << " " << matrix << " ~ " << pattern;
        patterns_true += want == "1";
    }
    // These floors keep the test from passing on too little: of 300 pairs at least 200 must be
    // compared, and more than 20 varied patterns must hold, so that agreement is not just 0
    // against 0.
    EXPECT_GE(compared, pairs * 2 / 3);
    EXPECT_GT(patterns_true, pairs / 15);
    std::cout << compared << " pairs agree with SpatiaLite; " << overlay << " need the overlay\n";
}

}  // namespace
