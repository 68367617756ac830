// Operands that GEOS and ST_IsValid accept but the overlays and buffers refused or answered
// wrongly, each checked against GEOS's answer through the real SQLite: lines whose vertices
// coincide in x and y (a step in z or m only), buffered as the point they are, on both
// flavours of the catalog; overlays of multipolygons on the user grid of 1e-7 and buffers of
// polygons with holes in 4326, reported by the random comparison with GEOS: near copies a cell
// apart whose differences were refused, and a polygon whose holes touch at a vertex whose
// buffers were refused.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sqlite/geos_differential.h"
#include "support/sqlite_fixture.h"

namespace refused_operands {

using qtest::SqliteWithQuillet;

double number(const std::string& text) { return text.empty() || text.rfind("ERROR", 0) == 0 ? NAN : std::stod(text); }

// GEOS's buffer of a point at 24 segments a quadrant, as the buffer's 96 points a circle.
double geos_disk_area(double distance)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* p = GEOSGeomFromWKT_r(h, "POINT (1 2)");
    GEOSGeometry* b = GEOSBufferWithStyle_r(h, p, distance, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
    double area = 0;
    GEOSArea_r(h, b, &area);
    GEOSGeom_destroy_r(h, b);
    GEOSGeom_destroy_r(h, p);
    GEOS_finish_r(h);
    return area;
}

struct PointLikeLine {
    const char* wkt;
    double distance;
};

const PointLikeLine kPointLikeLines[] = {
    {"LINESTRING M (1 2 3, 1 2 4)", 1},
    {"LINESTRING Z (1 2 3, 1 2 4)", 1},
    {"LINESTRING ZM (1 2 3 5, 1 2 4 6)", 1},
    {"LINESTRING M (1 2 3, 1 2 4, 1 2 5)", 0.25},
};

// A line of one point in x and y is buffered as that point: the disk, valid, on a GeoPackage
// connection and on a native one. A native value the readers cannot read (a reader's matter)
// must then be refused by the buffer too, never answered as an empty or a wrong shape.
TEST(RefusedOperands, LineOfOnePointBuffersAsItsDisk)
{
    for (const char* install : {"SELECT CreateGpkgTables()", "SELECT CreateOGCTables()"}) {
        SqliteWithQuillet conn;
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        ASSERT_EQ(conn.query(install).rfind("ERROR", 0), std::string::npos);
        const bool geopackage = std::string(install).find("Gpkg") != std::string::npos;
        for (const PointLikeLine& c : kPointLikeLines) {
            SCOPED_TRACE(std::string(geopackage ? "GeoPackage: " : "native: ") + c.wkt);
            const std::string g = "ST_GeomFromText('" + std::string(c.wkt) + "', 4326)";
            const std::string d = std::to_string(c.distance);
            const std::string area = conn.query("SELECT ST_Area(ST_Buffer(" + g + ", " + d + "))");
            // The SQL layer refuses a line on one place of the grid where it reads it (the stored
            // forms could not be read back); where it is taken, its buffer is the point's disk.
            if (conn.query("SELECT ST_AsText(" + g + ")").rfind("ERROR", 0) == 0) {
                EXPECT_EQ(area.rfind("ERROR", 0), 0u) << area;
                continue;
            }
            EXPECT_NEAR(number(area), geos_disk_area(c.distance), 1e-4 * c.distance * c.distance) << area;
            EXPECT_EQ(area, conn.query("SELECT ST_Area(ST_Buffer(ST_Point(1, 2, 4326), " + d + "))"));
            EXPECT_EQ(conn.query("SELECT ST_IsValid(ST_Buffer(" + g + ", " + d + "))"), "1");
            EXPECT_EQ(conn.query("SELECT ST_GeometryType(ST_Buffer(" + g + ", " + d + "))"), "ST_POLYGON");
        }
    }
}

/* Two valid multipolygons on the user grid of 1e-7 (SRID 300003), one a copy of the other
 * moved by a cell here and there, with holes and parts meeting at points: their boundaries run
 * within a cell of each other all round, and what lies between them is slivers. */
const char* const kNearCopyA =
    "MULTIPOLYGON ((( -0.0000716 0.0000028, -0.0000238 -0.0000027, -0.0000397 -0.0000109, "
    "-0.0000256 -0.0000121, -0.0000392 -0.0000197, -0.0000179 -0.0000507, -0.0000051 -0.0000221, "
    "0.0000027 -0.0000448, 0.0000124 -0.0000656, 0.0000319 -0.0000299, 0.0000564 -0.0000116, "
    "0.0000271 -0.0000225, 0.000038 -0.0000058, 0.0000438 0.0000145, 0.0000271 0.0000067, 0.0000341 0.0000179, "
    "0.0000322 0.0000237, 0.0000151 0.0000514, 0.0000292 0.0000326, 0.0000265 0.0000405, 0.00003 0.0000314, "
    "0.0000364 0.0000229, 0.0000178 0.0000629, 0.0000033 0.0000533, -0.0000059 0.0000695, "
    "-0.0000063 0.0000612, -0.0000137 0.000023, -0.0000262 0.0000346, -0.0000295 0.0000146, "
    "-0.0000543 0.0000244, -0.0000519 0.0000094, -0.0000501 0.0000051, "
    "-0.0000716 0.0000028),( -0.0000543 0.0000244, 0.0000326 -0.0000274, 0.0000318 -0.0000288, "
    "0.0000311 -0.0000301, 0.0000253 -0.0000317, 0.0000242 -0.0000304, "
    "-0.0000543 0.0000244)),(( 0.0000292 0.0000326, 0.0000322 0.0000237, 0.0000346 0.0000197, "
    "0.00003 0.0000314, 0.0000292 0.0000326)),(( -0.00003 0.0000381, -0.0000262 0.0000346, "
    "-0.0000262 0.0000349, -0.00003 0.0000381)))";
const char* const kNearCopyB =
    "MULTIPOLYGON ((( -0.0000715 0.0000027, -0.0000239 -0.0000027, -0.0000396 -0.0000109, "
    "-0.0000256 -0.0000122, -0.0000393 -0.0000197, -0.0000179 -0.0000507, -0.000005 -0.0000221, "
    "0.0000027 -0.0000447, 0.0000124 -0.0000655, 0.0000319 -0.0000299, 0.0000563 -0.0000117, "
    "0.0000272 -0.0000226, 0.0000379 -0.0000059, 0.0000439 0.0000146, 0.0000272 0.0000068, "
    "0.0000342 0.0000179, 0.0000322 0.0000236, 0.0000152 0.0000515, 0.0000291 0.0000327, 0.0000264 0.0000404, "
    "0.0000299 0.0000316, 0.0000363 0.0000229, 0.0000179 0.0000629, 0.0000033 0.0000533, -0.000006 0.0000696, "
    "-0.0000063 0.0000612, -0.0000138 0.0000229, -0.0000263 0.0000345, -0.0000294 0.0000146, "
    "-0.0000536 0.0000241, -0.0000538 0.0000242, -0.0000544 0.0000244, -0.000052 0.0000093, "
    "-0.0000502 0.000005, -0.0000715 0.0000027),( -0.0000536 0.0000241, 0.0000324 -0.0000274, "
    "0.0000318 -0.0000287, 0.0000311 -0.00003, 0.0000253 -0.0000318, 0.0000243 -0.0000303, "
    "-0.0000536 0.0000241),( 0.0000324 -0.0000274, 0.0000325 -0.0000273, 0.0000326 -0.0000275, "
    "0.0000324 -0.0000274),( 0.0000311 -0.00003, 0.0000319 -0.0000288, 0.0000312 -0.00003, "
    "0.0000311 -0.00003)),(( 0.0000291 0.0000327, 0.0000322 0.0000236, 0.0000346 0.0000197, "
    "0.0000299 0.0000316, 0.0000291 0.0000327)),(( -0.0000301 0.0000381, -0.0000263 0.0000345, "
    "-0.0000262 0.0000349, -0.0000301 0.0000381)))";

/* A valid polygon in 4326 whose two small holes touch at a vertex, with spikes a few grid
 * cells wide in its shell. */
const char* const kTouchingHoles =
    "POLYGON ((7.3968495 46.9003927, 7.3985985 46.9002942, 7.398624074 46.900294067, 7.398633883 46.90020453, "
    "7.3983669 46.9002101, 7.3986765 46.9001132, 7.398907 46.8993385, 7.3993363 46.8997968, "
    "7.399361107 46.899916292, 7.399096088 46.900291606, 7.399096149 46.900291606, 7.399361108 46.899916295, "
    "7.3993756 46.8999861, 7.399174 46.9002912, 7.3993802 46.9000638, 7.39959861 46.898980261, "
    "7.3994276 46.8990922, 7.3990311 46.8980422, 7.398839 46.8980392, 7.3996255 46.8971051, "
    "7.399663286 46.896901636, 7.3999992 46.896774, 7.4007704 46.8964413, 7.400969 46.8953188, "
    "7.4010116 46.8967441, 7.4011567 46.8962821, 7.4018794 46.8970094, 7.4017922 46.896818, "
    "7.4025994 46.8963702, 7.4023478 46.8969303, 7.4023586 46.8972823, 7.4030466 46.8971805, "
    "7.4029832 46.8973757, 7.402642798 46.898075129, 7.4027714 46.8980954, 7.402684593 46.898332577, "
    "7.4028296 46.898619, 7.402648883 46.898430147, 7.4024024 46.8991036, 7.4017702 46.8987606, "
    "7.4014241 46.8997204, 7.401466 46.8986376, 7.401226989 46.898719418, 7.4009832 46.8991546, "
    "7.4006615 46.8987289, 7.4006351 46.8992951, 7.4001211 46.8986948, 7.4001331 46.8986304, "
    "7.400009664 46.898711198, 7.40037414 46.899540065, 7.4004627 46.8992202, 7.4011526 46.900101783, "
    "7.4010926 46.9001618, 7.401250934 46.900227439, 7.4013355 46.9003355, 7.401367089 46.900275591, "
    "7.4015982 46.9003714, 7.4014887 46.9013491, 7.4018541 46.9021572, 7.4014426 46.9017857, "
    "7.4014095 46.9022704, 7.4010111 46.9022953, 7.400940721 46.902338112, 7.4005521 46.9029366, "
    "7.400546263 46.902996586, 7.400479419 46.903086941, 7.4004679 46.9031854, 7.400460743 46.903112184, "
    "7.3997995 46.904006, 7.3999689 46.9036761, 7.3985863 46.9044276, 7.3979883 46.9018584, "
    "7.3982419 46.9008393, 7.3968495 46.9003927), (7.398922633 46.90029251, 7.398940281 46.900292418, "
    "7.398943788 46.90025832, 7.398922633 46.90029251), (7.398943788 46.90025832, 7.3989438 46.9002583, "
    "7.3989438 46.9002582, 7.398943788 46.90025832))";

struct NearCopyOverlay {
    const char* sql;
    GEOSGeometry* (*geos)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
    bool swap;
};

const NearCopyOverlay kNearCopyOverlays[] = {
    {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, false},
    {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, true},
    {"SELECT ST_AsBinary(ST_SymDifference(?1, ?2))", GEOSSymDifference_r, false},
    {"SELECT ST_AsBinary(ST_Intersection(?1, ?2))", GEOSIntersection_r, false},
    {"SELECT ST_AsBinary(ST_Union(?1, ?2))", GEOSUnion_r, false},
};

/* Every overlay of the near copies answers an area, valid, whose area agrees with GEOS's on the
 * same stored points within what rounding the crossings to the grid moves (a cell along each
 * cell of the operands' boundaries), and whose symmetric difference with GEOS's answer is
 * within twice that. The finest resolution's answer, brought back to the grid, crosses itself
 * in many places, and cleaning it must settle it, not refuse it. */
TEST(RefusedOperands, OverlaysOfNearCopiesOnTheFineGrid)
{
    gdiff::Sql sql(QUILLET_LIB_PATH);
    ASSERT_TRUE(sql.ready()) << sql.error();
    gdiff::Geos geos;
    geos.frame(gdiff::kSystems[2]);
    const gdiff::Answer a = sql.run("SELECT ST_GeomFromText(?1, 300003)", {gdiff::Sql::text(kNearCopyA)});
    const gdiff::Answer b = sql.run("SELECT ST_GeomFromText(?1, 300003)", {gdiff::Sql::text(kNearCopyB)});
    ASSERT_FALSE(a.error || a.null || b.error || b.null) << a.bytes << b.bytes;
    const auto read = [&](const std::string& blob) {
        return geos.grid_wkb(sql.run("SELECT ST_AsBinary(?1)", {gdiff::Sql::blob(blob)}).bytes);
    };
    const gdiff::Geos::G ga = read(a.bytes), gb = read(b.bytes);
    ASSERT_TRUE(geos.valid(ga.get()) && geos.valid(gb.get()));
    EXPECT_EQ(sql.run("SELECT ST_IsValid(?1) + ST_IsValid(?2)", {gdiff::Sql::blob(a.bytes), gdiff::Sql::blob(b.bytes)}).integer, 2);
    const double tol = gdiff::Tolerance::area(geos.length(ga.get()) + geos.length(gb.get()), 0);
    double areas[std::size(kNearCopyOverlays)] = {};
    for (const NearCopyOverlay& op : kNearCopyOverlays) {
        SCOPED_TRACE(std::string(op.sql) + (op.swap ? " (b, a)" : " (a, b)"));
        const std::string& first = op.swap ? b.bytes : a.bytes;
        const std::string& second = op.swap ? a.bytes : b.bytes;
        const gdiff::Answer r = sql.run(op.sql, {gdiff::Sql::blob(first), gdiff::Sql::blob(second)});
        ASSERT_FALSE(r.error || r.null) << r.bytes;
        const gdiff::Geos::G mine = geos.grid_wkb(r.bytes);
        const gdiff::Geos::G theirs = geos.own(op.geos(geos.h(), op.swap ? gb.get() : ga.get(), op.swap ? ga.get() : gb.get()));
        ASSERT_TRUE(mine && theirs);
        areas[&op - kNearCopyOverlays] = geos.area(mine.get());
        EXPECT_EQ(geos.dimension(mine.get()), 2) << geos.wkt(mine.get());
        EXPECT_TRUE(geos.valid(mine.get())) << geos.reason(mine.get());
        const gdiff::Geos::G apart = geos.own(GEOSSymDifference_r(geos.h(), mine.get(), theirs.get()));
        EXPECT_TRUE(gdiff::Tolerance::areas_agree(geos.area(mine.get()), geos.area(theirs.get()), geos.area(apart.get()), tol))
            << "area " << geos.area(mine.get()) << ", GEOS " << geos.area(theirs.get()) << ", apart " << geos.area(apart.get())
            << ", tolerance " << tol;
    }
    /* The answers with our intersection make up the operands: a - b and b - a with a n b,
     * the symmetric difference with both differences, the union with a, b and a n b. */
    const double id_tol = gdiff::identity_tolerance(geos.h(), ga.get(), gb.get());
    const double area_a = geos.area(ga.get()), area_b = geos.area(gb.get());
    EXPECT_NEAR(areas[0], area_a - areas[3], id_tol) << "a - b";
    EXPECT_NEAR(areas[1], area_b - areas[3], id_tol) << "b - a";
    EXPECT_NEAR(areas[2], areas[0] + areas[1], id_tol) << "symmetric difference";
    EXPECT_NEAR(areas[4], area_a + area_b - areas[3], id_tol) << "union";
}

/* The polygon with touching holes buffered by distances at which the corridor walk of the two
 * holes, staged as one ring through their shared vertex, cut its whole outline away: each
 * buffer answers a valid polygon whose area agrees with GEOS's buffer (24 segments a quadrant,
 * in grid cells) within the arcs' chords and a cell along its boundary, and covers the polygon. */
TEST(RefusedOperands, BuffersOfAPolygonWithTouchingHoles)
{
    gdiff::Sql sql(QUILLET_LIB_PATH);
    ASSERT_TRUE(sql.ready()) << sql.error();
    gdiff::Geos geos;
    const gdiff::System& system = gdiff::kSystems[3];
    geos.frame(system);
    const gdiff::Answer c = sql.run("SELECT ST_GeomFromText(?1, 4326)", {gdiff::Sql::text(kTouchingHoles)});
    ASSERT_FALSE(c.error || c.null) << c.bytes;
    const gdiff::Geos::G gc = geos.grid_wkb(sql.run("SELECT ST_AsBinary(?1)", {gdiff::Sql::blob(c.bytes)}).bytes);
    ASSERT_TRUE(geos.valid(gc.get()));
    const int vertices = GEOSGetNumCoordinates_r(geos.h(), gc.get());
    for (const double d : {0.001, 0.0012, 0.0015, 0.002}) {
        SCOPED_TRACE("distance " + std::to_string(d));
        const gdiff::Answer r = sql.run("SELECT ST_AsBinary(ST_Buffer(?1, ?2))", {gdiff::Sql::blob(c.bytes), gdiff::Sql::real(d)});
        ASSERT_FALSE(r.error || r.null) << r.bytes;
        EXPECT_EQ(sql.run("SELECT ST_IsValid(ST_Buffer(?1, ?2))", {gdiff::Sql::blob(c.bytes), gdiff::Sql::real(d)}).integer, 1);
        const gdiff::Geos::G mine = geos.grid_wkb(r.bytes);
        const double dg = std::round(d / system.cell);
        const gdiff::Geos::G theirs = geos.own(GEOSBuffer_r(geos.h(), gc.get(), dg, 24));
        ASSERT_TRUE(mine && theirs);
        EXPECT_EQ(geos.dimension(mine.get()), 2);
        EXPECT_TRUE(geos.valid(mine.get())) << geos.reason(mine.get());
        const double tol = gdiff::Tolerance::buffer(geos.length(theirs.get()) + geos.length(gc.get()), vertices, dg);
        const gdiff::Geos::G apart = geos.own(GEOSSymDifference_r(geos.h(), mine.get(), theirs.get()));
        EXPECT_TRUE(gdiff::Tolerance::areas_agree(geos.area(mine.get()), geos.area(theirs.get()), geos.area(apart.get()), tol))
            << "area " << geos.area(mine.get()) << ", GEOS " << geos.area(theirs.get()) << ", apart " << geos.area(apart.get())
            << ", tolerance " << tol;
        const gdiff::Geos::G outside = geos.own(GEOSDifference_r(geos.h(), gc.get(), mine.get()));
        EXPECT_LE(geos.area(outside.get()), gdiff::Tolerance::area(geos.length(gc.get()), vertices));
    }
}

}  // namespace refused_operands
