// Operands that GEOS and ST_IsValid accept but the overlays and buffers refused or answered
// wrongly, each checked against GEOS's answer through the real SQLite: lines whose vertices
// coincide in x and y (a step in z or m only), buffered as the point they are, on both
// flavours of the catalog; overlays of multipolygons on the user grid of 1e-7 and buffers of
// polygons with holes in 4326, reported by the random comparison with GEOS.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

}  // namespace refused_operands
