// Areas that come out in more parts than they went in, through the real SQLite with the built
// libquillet loaded: a polygon whose ring crosses itself is cleaned into shells of their own
// and must then be stored, written and checked as a multipolygon, in the native blob and the
// GeoPackage blob, from text and from WKB; and a shrinking buffer at the distance where strips
// of an area collapse must give the parts that stay apart.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

struct Case {
    std::string sql;
    std::string want;
};

// The ring (100 100, 100 200, 200 100, 200 200, 100 100) crosses itself at (150 150): two
// triangles, each of area 2500.
const char* kBowtieText = "POLYGON((100 100,100 200,200 100,200 200,100 100))";
const char* kTriangles = "MULTIPOLYGON ((( 150.0 150.0, 200.0 100.0, 200.0 200.0, 150.0 150.0)),"
                         "(( 100.0 100.0, 150.0 150.0, 100.0 200.0, 100.0 100.0)))";

// The same ring as ISO WKB, little-endian, written from the OGC layout.
std::string bowtie_wkb_hex()
{
    std::string hex = "01030000000100000005000000";
    const double xy[] = {100, 100, 100, 200, 200, 100, 200, 200, 100, 100};
    for (double v : xy) {
        unsigned char b[8];
        memcpy(b, &v, 8);
        char two[3];
        for (unsigned char c : b) {
            snprintf(two, sizeof two, "%02X", c);
            hex += two;
        }
    }
    return hex;
}

class SplitAreas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        for (const auto& [table, type] : {std::pair<const char*, int>{"areas", 3}, {"mareas", 6}, {"anys", 0}}) {
            exec(std::string("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, shape BLOB)");
            exec(std::string("INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, "
                             "coord_dimension, srid, spatial_index_type) VALUES ('") +
                 table + "', 'shape', " + std::to_string(type) + ", 2, 500000, 'NONE')");
        }
        ASSERT_EQ(q("SELECT RefreshGeometryColumnChecks()"), "3");
    }
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }

    SqliteWithQuillet conn_;
};

TEST_F(SplitAreas, SelfCrossingRingBecomesAMultipolygon)
{
    const std::string text = std::string("ST_GeomFromText('") + kBowtieText + "', 500000)";
    const std::string wkb = "ST_GeomFromWKB(x'" + bowtie_wkb_hex() + "', 500000)";
    for (const std::string& g : {text, wkb, "ST_GeomFromWKB(ST_AsBinary(" + text + "), 500000)",
                                 "ST_GeomFromText(ST_AsText(" + wkb + "), 500000)", "ST_Geometry('" +
                                 std::string(kBowtieText) + "', 500000)"}) {
        SCOPED_TRACE(g);
        const Case cases[] = {
            {"SELECT ST_AsText(" + g + ")", kTriangles},
            {"SELECT ST_GeometryType(" + g + "), ST_NumGeometries(" + g + "), ST_IsValid(" + g + "), ST_Area(" + g +
                 ")",
             "ST_MULTIPOLYGON|2|1|5000.0"},
            // The native blob's kind byte: 24, multipolygon.
            {"SELECT hex(substr(" + g + ", 9, 1))", "18"},
            // The WKB written: a multipolygon of two polygons of one ring each.
            {"SELECT hex(substr(ST_AsBinary(" + g + "), 1, 9)), length(ST_AsBinary(" + g + "))",
             "010600000002000000|" + std::to_string(9 + 2 * (9 + 4 + 4 * 16))},
        };
        for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.want) << c.sql;
    }
    // A polygon that does not split stays a polygon; a multipolygon stays one whatever it
    // cleans into.
    const Case cases[] = {
        {"SELECT ST_GeometryType(ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 10,0 0))', 500000))", "ST_POLYGON"},
        {"SELECT ST_GeometryType(ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 10,0 0),(5 5,6 5,6 6,5 5))', 500000))",
         "ST_POLYGON"},
        {"SELECT ST_GeometryType(x), ST_NumGeometries(x) FROM (SELECT "
         "ST_GeomFromText('MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0)),((10 0,20 0,20 10,10 10,10 0)))', 500000) x)",
         "ST_MULTIPOLYGON|1"},
        {"SELECT ST_AsText(ST_MPolyFromText('MULTIPOLYGON(((100 100,100 200,200 100,200 200,100 100)))', 500000))",
         kTriangles},
        // The dimensions stay with the kind: 26, multipolygon Z.
        {"SELECT hex(substr(ST_GeomFromText('POLYGON Z((100 100 1,100 200 1,200 100 1,200 200 1,100 100 1))', "
         "500000), 9, 1))",
         "1A"},
        // The typed polygon constructors cannot hand back two parts.
        {std::string("SELECT ST_PolyFromText('") + kBowtieText + "', 500000)",
         "ERROR: ST_PolyFromText: Error, resulting polygon is multipart."},
        {std::string("SELECT ST_Polygon('") + kBowtieText + "', 500000)",
         "ERROR: ST_Polygon: Error, resulting polygon is multipart."},
        {"SELECT ST_PolyFromWKB(x'" + bowtie_wkb_hex() + "', 500000)",
         "ERROR: ST_PolyFromWKB: Error, resulting polygon is multipart."},
    };
    for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.want) << c.sql;
}

TEST_F(SplitAreas, RegisteredColumnsTakeTheSplitPolygonAsAMultipolygon)
{
    // A polygon column refuses it, saying why.
    const std::string kWhy = ": Generated geometry type doesn't match column: the value is a multipolygon, which a "
                             "polygon column does not take (a polygon whose ring crosses itself reads as a multipolygon)";
    const Case cases[] = {
        {std::string("INSERT INTO areas(shape) VALUES (ST_GeomFromText('") + kBowtieText + "', 500000))",
         "ERROR: ST_GeomFromText" + kWhy},
        {"INSERT INTO areas(shape) VALUES (ST_GeomFromWKB(x'" + bowtie_wkb_hex() + "', 500000))",
         "ERROR: ST_GeomFromWKB" + kWhy},
        {std::string("INSERT INTO mareas(shape) VALUES (ST_GeomFromText('") + kBowtieText + "', 500000))", ""},
        {std::string("INSERT INTO anys(shape) VALUES (ST_GeomFromText('") + kBowtieText + "', 500000))", ""},
        {"SELECT ST_GeometryType(shape), ST_IsValid(shape), ST_AsText(shape) FROM mareas",
         std::string("ST_MULTIPOLYGON|1|") + kTriangles},
        {"SELECT ST_GeometryType(shape), ST_IsValid(shape) FROM anys", "ST_MULTIPOLYGON|1"},
    };
    for (const Case& c : cases) EXPECT_EQ(q(c.sql), c.want) << c.sql;
}

// GeoPackage blobs: the constructors write the split polygon as a multipolygon, and a polygon
// blob whose ring crosses itself, as ogr2ogr stores it, reads as the same two triangles.
TEST(SplitAreasGeoPackage, BlobsCarryTheMultipolygon)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_split_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto json = dir / "in.geojson";
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"id":1},)"
                        << R"("geometry":{"type":"Polygon","coordinates":[[[100,100],[100,200],[200,100],)"
                        << R"([200,200],[100,100]]]}}]})";
    const std::string gpkg = (dir / "out.gpkg").string();
    const std::string cmd = "ogr2ogr -f GPKG -nln t '" + gpkg + "' '" + json.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    {
        SqliteWithQuillet conn(gpkg.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        const std::string text = std::string("ST_GeomFromText('") + kBowtieText + "', 4326)";
        const std::string wkb = "ST_GeomFromWKB(x'" + bowtie_wkb_hex() + "', 4326)";
        const Case cases[] = {
            // Header of 8 bytes without an envelope, then the WKB.
            {"SELECT hex(substr(" + text + ", 1, 17))", "47500001E6100000010600000002000000"},
            {"SELECT hex(substr(" + wkb + ", 9, 9))", "010600000002000000"},
            {"SELECT ST_AsText(" + text + "), ST_IsValid(" + text + ")", std::string(kTriangles) + "|1"},
            {"SELECT ST_AsText(" + wkb + ")", kTriangles},
            {"SELECT ST_AsText(geom), ST_Area(geom) FROM t", std::string(kTriangles) + "|5000.0"},
            {"SELECT hex(substr(ST_AsBinary(geom), 1, 9)) FROM t", "010600000002000000"},
        };
        for (const Case& c : cases) EXPECT_EQ(conn.query(c.sql), c.want) << c.sql;
    }
    std::filesystem::remove_all(dir);
}

// Shrinking an area whose hole comes within 20 of the shell on three sides, with a notch of
// 45 degrees in its top, by 10: the strips collapse to lines and leave the notch's region and
// four corner pieces, five parts of area 5844.8395248222 in all by GEOS 3.11 (24 segments a
// quadrant). Just short of and beyond 10 the areas agree as well.
TEST_F(SplitAreas, BufferAtTheCollapseDistanceKeepsThePartsApart)
{
    const std::string notched = "ST_GeomFromText('POLYGON ((80 300, 280 300, 280 80, 80 80, 80 300), (260 280, 180 "
                                "200, 100 280, 100 100, 260 100, 260 280))', 500000)";
    struct Expected {
        double distance;
        int parts;  // 0: a polygon
        double area;
    };
    const Expected cases[] = {{-10, 5, 5844.8395248222}, {-9.9, 0, 6001.3260754502}, {-11, 5, 5406.8855486490}};
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.distance);
        const std::string b = "ST_Buffer(" + notched + ", " + std::to_string(c.distance) + ")";
        const std::string got = q("SELECT ST_IsValid(b), ST_GeometryType(b), ST_Area(b) FROM (SELECT " + b + " b)");
        ASSERT_EQ(got.rfind(c.parts ? "1|ST_MULTIPOLYGON|" : "1|ST_POLYGON|", 0), 0u) << got;
        EXPECT_NEAR(std::stod(got.substr(got.rfind('|') + 1)), c.area, 1e-8 * c.area);
        if (c.parts) {
            EXPECT_EQ(q("SELECT ST_NumGeometries(" + b + ")"), std::to_string(c.parts));
        }
    }
}

}  // namespace
