// OGR layer tables (module ST_VOGR) through the real SQLite with the built libquillet and the
// real GDAL: creation with its catalog rows in both catalog kinds, the declared columns, reads
// beside ogrinfo, constraints and MATCH handed to OGR, writes seen by ogrinfo, drop and
// rename, and the two functions that read a table's arguments back. Data sources are made
// once per suite with ogr2ogr from GeoJSON and CSV written here.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "support/sqlite_fixture.h"
#include "support/command_output.h"

namespace {

using qtest::SqliteWithQuillet;

constexpr const char* kPoints =
    R"({"type":"FeatureCollection","features":[)"
    R"({"type":"Feature","properties":{"name":"a","num":1},"geometry":{"type":"Point","coordinates":[0,0]}},)"
    R"({"type":"Feature","properties":{"name":"b","num":2},"geometry":{"type":"Point","coordinates":[5,5]}},)"
    R"({"type":"Feature","properties":{"name":"c","num":3},"geometry":{"type":"Point","coordinates":[10,10]}}]})";

class OgrLayerTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
        dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("quillet_vogr_" + std::to_string(getpid())));
        std::filesystem::remove_all(*dir_);
        std::filesystem::create_directories(*dir_);
        write("pts.geojson", kPoints);
        write("values.geojson",
              R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)"
              R"({"il":[1,2,3],"sl":["a","b"],"t":"2000-01-01T12:00:00Z"},)"
              R"("geometry":{"type":"Point","coordinates":[1,2]}}]})");
        write("attrs.csv", "select,my field,w20,Geometry\n1,a,b,c\n");
        write("attrs.csvt", "\"Integer\",\"String\",\"String(20)\",\"String\"\n");
        write("mixed.geojson",
              R"({"type":"FeatureCollection","features":[)"
              R"({"type":"Feature","properties":{"k":1},"geometry":{"type":"Point","coordinates":[1,1]}},)"
              R"({"type":"Feature","properties":{"k":2},"geometry":{"type":"LineString","coordinates":[[0,0],[2,2]]}}]})");
        write("tm.geojson",
              R"({"type":"FeatureCollection","features":[)"
              R"({"type":"Feature","properties":{"k":1},"geometry":{"type":"Point","coordinates":[400000,5000000]}}]})");
        convert("tm.gpkg", "tm.geojson",
                "-a_srs '+proj=tmerc +lat_0=0 +lon_0=15.5 +k=0.9996 +x_0=400000 +y_0=0 +ellps=GRS80 +units=m +no_defs'");
        convert("pts.gpkg", "pts.geojson", "");
        convert("2roads.gpkg", "pts.geojson", "-nln 2roads");
        convert("curve.gpkg", "pts.geojson", "-nlt CURVEPOLYGON -nln curve");
        write("far.geojson",
              R"({"type":"FeatureCollection","features":[)"
              R"({"type":"Feature","properties":{"k":1},"geometry":{"type":"LineString","coordinates":[[0,0],[1e7,1]]}},)"
              R"({"type":"Feature","properties":{"k":2},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}},)"
              R"({"type":"Feature","properties":{"k":3},"geometry":{"type":"LineString","coordinates":[[0,0],[1e308,1]]}},)"
              R"({"type":"Feature","properties":{"k":4},"geometry":{"type":"LineString","coordinates":[[0,0],[NaN,1]]}},)"
              R"({"type":"Feature","properties":{"k":5},"geometry":null}]})");
        write("empty.csv", "WKT,k\n\"POINT EMPTY\",1\n\"POINT (1 2)\",2\n");
        // A measured layer with no field, a "3D Unknown" one and one of no particular type.
        write("line.geojson",
              R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
              R"("geometry":{"type":"LineString","coordinates":[[1,2],[4,5]]}}]})");
        convert("lm.gpkg", "line.geojson", "-nlt LINESTRINGM -dim XYM -nln v_lm");
        write("z.csv", "WKT,k\n\"POINT Z (1 2 3)\",1\n");
        convert("u3.gpkg", "z.csv", "-oo KEEP_GEOM_COLUMNS=NO -nlt GEOMETRY -dim XYZ -nln u3 -a_srs EPSG:4326");
        write("any.csv", "WKT,k\n\"POINT (1 2)\",1\n");
        convert("any.gpkg", "any.csv", "-oo KEEP_GEOM_COLUMNS=NO -nlt GEOMETRY -nln g -a_srs EPSG:4326");
        convert("empty.gpkg", "empty.csv", "-nlt POINT -a_srs EPSG:4326");
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*dir_);
        delete dir_;
        dir_ = nullptr;
    }
    static void write(const char* name, const std::string& text) { std::ofstream(*dir_ / name) << text; }
    static void convert(const char* to, const char* from, const std::string& options)
    {
        std::filesystem::remove(path(to));
        const std::string command = "ogr2ogr " + options + " '" + path(to) + "' '" + path(from) + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    }
    static std::string path(const char* name) { return (*dir_ / name).string(); }

    // A fresh native catalog in the fixture directory (relative names resolve there).
    std::unique_ptr<SqliteWithQuillet> native(const char* name = "native.db")
    {
        std::filesystem::remove(path(name));
        auto conn = std::make_unique<SqliteWithQuillet>(path(name).c_str());
        EXPECT_TRUE(conn->loaded()) << conn->load_error();
        EXPECT_EQ(conn->query("SELECT CreateOGCTables()"), "3");
        return conn;
    }
    // A connection whose main database is a GeoPackage.
    std::unique_ptr<SqliteWithQuillet> geopackage(const char* name = "main.gpkg")
    {
        std::filesystem::remove(path(name));
        {
            SqliteWithQuillet setup(path(name).c_str());
            EXPECT_EQ(setup.query("SELECT CreateGpkgTables()").rfind("ERROR", 0), std::string::npos);
        }
        auto conn = std::make_unique<SqliteWithQuillet>(path(name).c_str());
        EXPECT_TRUE(conn->loaded()) << conn->load_error();
        return conn;
    }
    // Table t over TABLE (the module and its arguments) made anew on CONN: on a GeoPackage
    // connection the tables are the connection's own, in temp. Answers the creation's result.
    static std::string remake_t(SqliteWithQuillet& conn, bool gpkg, const char* table)
    {
        conn.query("DROP TABLE IF EXISTS t");
        return conn.query(std::string("CREATE VIRTUAL TABLE ") + (gpkg ? "temp.t" : "t") + " USING " + table);
    }
    // A writable copy of a fixture file.
    static std::string copy(const char* from, const char* to)
    {
        std::filesystem::copy_file(path(from), path(to), std::filesystem::copy_options::overwrite_existing);
        return to;
    }

    static std::filesystem::path* dir_;
};

std::filesystem::path* OgrLayerTable::dir_ = nullptr;

TEST_F(OgrLayerTable, CreationRegistersTheColumnAndReadsTheLayer)
{
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE roads USING ST_VOGR('pts.gpkg','pts')"), "");
    EXPECT_EQ(conn->query("SELECT f_table_name, f_geometry_column, geometry_type, coord_dimension, srid, "
                          "spatial_index_type FROM st_geometry_columns"),
              "roads|geom|4|2|4326|VIRTUALXY");
    const std::string summary = qtest::command_output("ogrinfo -so -ro '" + path("pts.gpkg") + "' pts");
    EXPECT_NE(summary.find("Feature Count: 3"), std::string::npos) << summary;
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT count(*) FROM roads", "3"},
        {"SELECT name FROM roads WHERE rowid = 2", "b"},
        {"SELECT rowid, num FROM roads WHERE name = 'b'", "2|2"},
        {"SELECT rowid FROM roads WHERE num >= 2 AND num < 3", "2"},
        {"SELECT rowid FROM roads WHERE name > 'a' ORDER BY 1", "2\n3"},
        // A value beyond 32 bits is not cut to its low bits (4294967298 = 2^32 + 2).
        {"SELECT count(*) FROM roads WHERE num = 4294967298", "0"},
        {"SELECT count(*) FROM roads WHERE num < 4294967298", "3"},
        {"SELECT rowid FROM roads WHERE num < 2.5 ORDER BY 1", "1\n2"},
        {"SELECT count(*) FROM roads WHERE name = NULL", "0"},
        {"SELECT count(*) FROM roads WHERE rowid = 99", "0"},
        {"SELECT DISTINCT ST_GeometryType(geom) FROM roads", "ST_MULTIPOINT"},
        {"SELECT DISTINCT ST_SRID(geom) FROM roads", "4326"},
        {"SELECT rowid FROM roads WHERE geom MATCH ST_GeomFromText('POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))',4326)", "2"},
        {"SELECT rowid FROM roads WHERE rowid = 2 AND geom MATCH ST_GeomFromText('POLYGON ((6 6, 7 6, 7 7, 6 7, 6 6))',4326)",
         ""},
        {"SELECT rowid FROM roads WHERE name = 'b' AND geom MATCH ST_GeomFromText('POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))',4326)",
         "2"},
        // Touching envelopes intersect; a NULL filter matches nothing.
        {"SELECT rowid FROM roads WHERE geom MATCH ST_GeomFromText('POINT (10 10)',4326)", "3"},
        {"SELECT count(*) FROM roads WHERE geom MATCH NULL", "0"},
        // An envelope blob (4 to 6 on both axes) is taken as it is; one byte more and it is
        // read as a geometry blob.
        {"SELECT rowid FROM roads WHERE geom MATCH "
         "X'01000000000000000000104000000000000010400000000000001840000000000000184000'",
         "ERROR: MATCH: Invalid geometry type (status -27)"},
        {"SELECT rowid FROM roads WHERE geom MATCH "
         "X'010000000000000000001040000000000000104000000000000018400000000000001840'",
         "2"},
        {"SELECT count(*) FROM roads WHERE geom MATCH ST_GeomFromText('POINT (1 1)',0)",
         "ERROR: MATCH: mismatch in coordinate reference systems (4326 != 0)"},
        // A value of another type filters nothing in; match itself refuses it.
        {"SELECT count(*) FROM roads WHERE geom MATCH 'x'", "0"},
        {"SELECT count(*) FROM roads WHERE rowid = 1 AND match(geom, 'x')", "ERROR: Invalid (non-geometry) argument for MATCH"},
        // The spatial-filter table answers through the table's MATCH.
        {"SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 'roads' AND "
         "filter_shape = ST_GeomFromText('POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))',4326)",
         "2"},
        {"SELECT ST_VogrTableLayer('roads'), ST_VogrTableDataSource('roads')", "pts|pts.gpkg"},
        {"SELECT ST_VogrTableLayer('main','roads')", "pts"},
    };
    for (const auto& c : cases) EXPECT_EQ(conn->query(c.sql), c.expected) << c.sql;
    // Coordinates come through to the storage precision of the system.
    EXPECT_EQ(conn->query("SELECT abs(ST_MinX(geom) - 5) < 1e-9, abs(ST_MaxY(geom) - 5) < 1e-9 FROM roads WHERE rowid = 2"),
              "1|1");
}

// An empty geometry read from a data source stays empty, as GDAL reads it (OGR's WKB gives an
// empty point the coordinates 0 0 or NaN NaN), in a point column and in one of any type; a
// column of any type keeps each geometry's own type on both kinds of connection.
TEST_F(OgrLayerTable, EmptyAndMixedGeometriesReadAsGdalHasThem)
{
    for (const char* source : {"empty.csv", "empty.gpkg"}) {
        const std::string listing = qtest::command_output("ogrinfo -ro -al '" + path(source) + "'");
        EXPECT_NE(listing.find("POINT EMPTY"), std::string::npos) << listing;
    }
    const struct {
        const char* table;
        const char* sql;
        const char* expected;
    } cases[] = {
        {"ST_VOGR('empty.csv','empty')", "SELECT k, ST_AsText(Geometry), ST_IsEmpty(Geometry) FROM t ORDER BY k",
         "1|POINT EMPTY|1\n2|POINT ( 1.0 2.0)|0"},
        // A point layer's column holds multipoints: the empty one is the blob the constructor
        // makes of one.
        {"ST_VOGR('empty.gpkg','empty')",
         "SELECT k, ST_AsText(geom), ST_IsEmpty(geom), geom = ST_GeomFromText('MULTIPOINT EMPTY', 4326) FROM t "
         "ORDER BY k",
         "1|MULTIPOINT EMPTY|1|1\n2|MULTIPOINT ( 1.0 2.0)|0|0"},
        {"ST_VOGR('mixed.geojson','mixed')", "SELECT k, ST_AsText(Geometry) FROM t ORDER BY k",
         "1|POINT ( 1.0 1.0)\n2|LINESTRING ( 0.0 0.0, 2.0 2.0)"},
    };
    for (const bool gpkg : {false, true}) {
        auto conn = gpkg ? geopackage() : native();
        for (const auto& c : cases) {
            ASSERT_EQ(remake_t(*conn, gpkg, c.table), "") << c.table;
            EXPECT_EQ(conn->query(c.sql), c.expected) << c.table << (gpkg ? " on a GeoPackage" : "");
        }
    }
}

// A geometry that the layer's system cannot hold (coordinates past its range, not finite) reads
// as NULL, as a column value fails only for lack of memory, and SQLite's error log names the
// table, the layer and the feature; ST_GeomFromText refuses the same values. A feature without
// geometry is NULL without a word.
TEST_F(OgrLayerTable, GeometriesOutsideTheSystemReadAsNullAndAreLogged)
{
    EXPECT_EQ(native()->query("SELECT ST_GeomFromText('LINESTRING (0 0, 1e7 1)', 4326)"),
              "ERROR: ST_GeomFromText failed with KIV error -139:"
              "'The specified coordinate exceeds the valid coordinate range':[4]");
    for (const bool gpkg : {false, true}) {
        auto conn = gpkg ? geopackage() : native();
        ASSERT_EQ(remake_t(*conn, gpkg, "ST_VOGR('far.geojson','far')"), "");
        qtest::SqliteLog log;
        EXPECT_EQ(conn->query("SELECT k, quote(ST_AsText(Geometry)) FROM t ORDER BY k"),
                  "1|NULL\n2|'MULTILINESTRING (( 0.0 0.0, 1.0 1.0))'\n3|NULL\n4|NULL\n5|NULL");
        const char* const reason = ": geometry read as NULL: The specified coordinate exceeds the valid coordinate range";
        const std::vector<std::string> expected = {
            std::string("ST_VOGR table t, layer \"far\", feature 0") + reason,
            std::string("ST_VOGR table t, layer \"far\", feature 2") + reason,
            std::string("ST_VOGR table t, layer \"far\", feature 3") + reason,
        };
        EXPECT_EQ(log.messages(SQLITE_WARNING), expected) << (gpkg ? "on a GeoPackage" : "native");
    }
}

TEST_F(OgrLayerTable, ConstraintsReachOgrOnlyForUnalteredColumns)
{
    // EXPLAIN shows no comparison of SQLite's own where OGR answers a constraint.
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE roads USING ST_VOGR('pts.gpkg','pts')"), "");
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE a USING ST_VOGR('attrs.csv','attrs')"), "");
    auto compares = [&](const std::string& sql) {
        const std::string plan = conn->query("EXPLAIN " + sql);
        return plan.find("|Eq|") != std::string::npos || plan.find("|Ne|") != std::string::npos;
    };
    EXPECT_FALSE(compares("SELECT * FROM roads WHERE name = 'b'"));
    EXPECT_TRUE(compares("SELECT * FROM a WHERE K_select = 1"));
    EXPECT_TRUE(compares("SELECT * FROM a WHERE my_field = 'a'"));
    EXPECT_EQ(conn->query("SELECT K_select, my_field, w20 FROM a WHERE K_select = 1 AND my_field = 'a'"), "1|a|b");
}

TEST_F(OgrLayerTable, DeclaredColumns)
{
    const struct {
        const char* table;
        const char* native;
        const char* geopackage;
    } cases[] = {
        // Keyword and blank altered; the width kept; an attribute called Geometry leaves none.
        {"ST_VOGR('attrs.csv','attrs')", "K_select|int32,my_field|clob,w20|text(20),Geometry|clob",
         "K_select|MEDIUMINT,my_field|TEXT,w20|TEXT(20),Geometry|TEXT"},
        // A GeoJSON geometry field has no name: the column is Geometry.
        {"ST_VOGR('values.geojson','values')", "il|clob,sl|clob,t|realdate,Geometry|geometryblob",
         "il|TEXT,sl|TEXT,t|DATETIME,Geometry|MULTIPOINT"},
        // A curve layer gets no geometry column.
        {"ST_VOGR('curve.gpkg','curve')", "name|clob,num|int32", "name|TEXT,num|MEDIUMINT"},
        // A layer of any geometry given the type point.
        {"ST_VOGR('mixed.geojson','mixed','-','-','point')", "k|int32,Geometry|geometryblob",
         "k|MEDIUMINT,Geometry|POINT"},
    };
    for (const bool gpkg : {false, true}) {
        auto conn = gpkg ? geopackage() : native();
        for (const auto& c : cases) {
            ASSERT_EQ(remake_t(*conn, gpkg, c.table), "") << c.table;
            EXPECT_EQ(conn->query("SELECT group_concat(name || '|' || type, ',') FROM pragma_table_info('t')"),
                      gpkg ? c.geopackage : c.native)
                << c.table;
        }
    }
}

TEST_F(OgrLayerTable, FieldNamesFromTheDataFileCannotChangeTheDeclaredTable)
{
    // A name that opens and closes with a quote but holds more than one identifier would add a
    // column and a constraint; it is made a plain name instead. A single quoted name stays.
    write("evil.geojson", R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)"
                          R"({"\"a\" int, b int check(0), \"c\"":1,"\"q\"":2},"geometry":null}]})");
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE e USING ST_VOGR('evil.geojson','evil')"), "");
    EXPECT_EQ(conn->query("SELECT group_concat(name, ',') FROM pragma_table_info('e')"),
              "_a__int__b_int_check_0____c_,q,Geometry");
    EXPECT_EQ(conn->query("SELECT \"_a__int__b_int_check_0____c_\", q FROM e"), "1|2");
}

TEST_F(OgrLayerTable, CreationErrors)
{
    auto conn = native();
    const struct {
        const char* args;
        const char* expected;
    } cases[] = {
        {"('pts.gpkg')", "Unable to create main.t, too few arguments for ST_VOGR"},
        {"(a,b,c,d,e,f)", "Unable to create main.t, too many arguments for ST_VOGR"},
        {"('missing.gpkg','pts')", "Unable to open \"missing.gpkg\"."},
        {"('http://example.invalid/x.gpkg','pts')", "Unable to open \"http://example.invalid/x.gpkg\": URLs are not accepted as data sources"},
        {"('pts.gpkg','nope')", "Unable to find layer \"nope\". Its layer: \"pts\"."},
        {"('attrs.csv','attrs','g')", "\"attrs\" does not have geometry, so a spatial column may not be specified."},
        {"('attrs.csv','attrs','-','-','point')", "\"attrs\" does not have geometry, so a geometry type may not be specified."},
        {"('attrs.csv','attrs','-','4326')", "\"attrs\" does not have geometry, so an srid may not be specified."},
        // The layer's type is named: a layer of points is given its multi kind.
        {"('pts.gpkg','pts','-','-','linestring')",
         "The supplied geometry type does not match the derived geometry type for this layer. (The layer's type is "
         "MULTIPOINT, which the module gives a layer of points.)"},
        {"('pts.gpkg','pts','-','-','point')",
         "The supplied geometry type does not match the derived geometry type for this layer. (The layer's type is "
         "MULTIPOINT, which the module gives a layer of points.)"},
        {"('pts.gpkg','pts','-','-','pointm')", "Unsupported geometry type for ST_VOGR."},
        {"('pts.gpkg','pts','-','-','blob')", "Unrecognized geometry type \"blob\"for ST_VOGR "},
        {"('pts.gpkg','pts','-','-','8')", "Unrecognized geometry code 8 for ST_VOGR "},
        {"('pts.gpkg','pts','-','-','2001')", "Unsupported geometry type for ST_VOGR."},
        {"('pts.gpkg','pts','-','-1')", "\"-1\" is not a legal srid value."},
        {"('pts.gpkg','pts','-','x')", "\"x\" is not a legal srid value."},
        {"('pts.gpkg','pts','-','3857')", "Srid 3857 was specified, but layer has a derived srid of 4326."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conn->query(std::string("CREATE VIRTUAL TABLE t USING ST_VOGR") + c.args), std::string("ERROR: ") + c.expected)
            << c.args;
    EXPECT_EQ(conn->query("SELECT count(*) FROM st_geometry_columns"), "0");
    // Accepted forms: -9999 is no srid, the srid derived may be given, a type by number.
    for (const char* args : {"('pts.gpkg','pts','-','-9999')", "('pts.gpkg','pts','geom','4326','4')",
                             "('pts.gpkg','pts','-','-','ST_MultiPoint')"}) {
        conn->query("DROP TABLE IF EXISTS t");
        EXPECT_EQ(conn->query(std::string("CREATE VIRTUAL TABLE t USING ST_VOGR") + args), "") << args;
    }
    // A trigger that ignores the catalog row (RAISE(IGNORE)) fails the creation: no table stays
    // whose column nothing checks.
    ASSERT_EQ(conn->query("DROP TABLE t; CREATE TRIGGER trap BEFORE INSERT ON st_geometry_columns BEGIN SELECT "
                          "RAISE(IGNORE); END"),
              "");
    EXPECT_EQ(conn->query("CREATE VIRTUAL TABLE t USING ST_VOGR('pts.gpkg','pts')"),
              "ERROR: Error creating GEOMETRY COLUMNS entry for t: the write into st_geometry_columns changed no row: a "
              "trigger on it ignored it.");
    EXPECT_EQ(conn->query("SELECT count(*) FROM sqlite_master WHERE name = 't' UNION ALL SELECT count(*) FROM "
                          "st_geometry_columns"),
              "0\n0");
    // Without the catalog the table cannot register its column.
    SqliteWithQuillet bare(path("bare.db").c_str());
    EXPECT_EQ(bare.query("CREATE VIRTUAL TABLE t USING ST_VOGR('pts.gpkg','pts')"),
              "ERROR: Required metadata tables not found.");
}

// A layer name the data source does not have: the error names the layers it has, in the order
// ST_VogrListLayers gives them (the first 20 of more, with their number), or says it has none;
// the functions that take a layer name say the same.
TEST_F(OgrLayerTable, MissingLayerErrorNamesTheLayers)
{
    // GeoPackages of 0, 3 and 25 point layers.
    const std::pair<const char*, int> sources[] = {{"nolayers.gpkg", 0}, {"few.gpkg", 3}, {"many.gpkg", 25}};
    for (const auto& [name, count] : sources) {
        std::filesystem::remove(path(name));
        SqliteWithQuillet setup(path(name).c_str());
        ASSERT_EQ(setup.query("SELECT CreateGpkgTables()").rfind("ERROR", 0), std::string::npos);
        ASSERT_EQ(setup.query("BEGIN"), "");
        for (int i = 1; i <= count; ++i) {
            const std::string table = "l" + std::to_string(i);
            ASSERT_EQ(setup.query("CREATE TABLE " + table + " (fid INTEGER PRIMARY KEY)"), "");
            ASSERT_EQ(setup.query("SELECT AddGeometryColumn(NULL, '" + table + "', 'geom', 4326, 'POINT') > 0"), "1");
        }
        ASSERT_EQ(setup.query("COMMIT"), "");
    }
    auto conn = native();
    // The listed names quoted, from ST_VogrListLayers.
    auto quoted = [&](const char* source, size_t most) {
        std::string list = conn->query(std::string("SELECT ST_VogrListLayers('") + source + "')"), out;
        size_t n = 0;
        for (size_t start = 0; start <= list.size() && n < most; ++n) {
            const size_t comma = std::min(list.find(',', start), list.size());
            out += (n ? ", \"" : " \"") + list.substr(start, comma - start) + "\"";
            start = comma + 1;
        }
        return out;
    };
    const std::string few = "Unable to find layer \"vt\". Its layers:" + quoted("few.gpkg", 20) + ".";
    const std::string many =
        "Unable to find layer \"vt\". Its layers:" + quoted("many.gpkg", 20) + ", ... (25 in all).";
    ASSERT_EQ(std::count(few.begin(), few.end(), ','), 2) << few;
    ASSERT_EQ(std::count(many.begin(), many.end(), '"'), 2 + 40) << many;
    const struct {
        const char* source;
        std::string expected;
    } cases[] = {
        {"pts.gpkg", "Unable to find layer \"vt\". Its layer: \"pts\"."},
        {"few.gpkg", few},
        {"many.gpkg", many},
        {"nolayers.gpkg", "Unable to find layer \"vt\". The data source has no layers."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(conn->query(std::string("CREATE VIRTUAL TABLE t USING ST_VOGR('") + c.source + "', 'vt')"),
                  "ERROR: " + c.expected)
            << c.source;
        // GDAL opens a GeoPackage without layers for update only, as the table does.
        if (!strcmp(c.source, "nolayers.gpkg")) continue;
        EXPECT_EQ(conn->query(std::string("SELECT ST_VogrLayerInfo('") + c.source + "', 'vt')"),
                  "ERROR: " + c.expected)
            << c.source;
        EXPECT_EQ(conn->query(std::string("SELECT ST_VogrLayerExtent('") + c.source + "', 'vt')"),
                  "ERROR: " + c.expected)
            << c.source;
    }
}

TEST_F(OgrLayerTable, WritesReachTheDataSource)
{
    auto conn = native();
    copy("pts.gpkg", "write.gpkg");
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE roads USING ST_VOGR('write.gpkg','pts')"), "");
    EXPECT_EQ(conn->query("INSERT INTO roads (name, num, geom) VALUES ('d', 4, ST_GeomFromText('MULTIPOINT ((7 8))', 4326))"),
              "");
    EXPECT_EQ(conn->query("UPDATE roads SET name = 'bb' WHERE rowid = 2"), "");
    EXPECT_EQ(conn->query("DELETE FROM roads WHERE rowid = 1"), "");
    const std::string listing = qtest::command_output("ogrinfo -ro -al '" + path("write.gpkg") + "'");
    EXPECT_NE(listing.find("name (String) = d"), std::string::npos) << listing;
    EXPECT_NE(listing.find("POINT (7 8)"), std::string::npos) << listing;
    EXPECT_NE(listing.find("name (String) = bb"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("name (String) = a"), std::string::npos) << listing;
    EXPECT_EQ(conn->query("SELECT rowid, name, num FROM roads ORDER BY rowid"), "2|bb|2\n3|c|3\n4|d|4");
    const struct {
        const char* sql;
        const char* expected;
    } errors[] = {
        {"UPDATE roads SET rowid = rowid + 1", "ERROR: OGR does not support update of rowids to specific values."},
        // A value the 32-bit field cannot hold, and a geometry the column cannot hold, are refused.
        {"INSERT INTO roads (name, num) VALUES ('e', 4294967297)",
         "ERROR: Value 4294967297 does not fit the 32-bit integer field \"num\"."},
        // A real number is written as the whole number it is; OGR would clamp or cut any other.
        {"INSERT INTO roads (name, num) VALUES ('e', 1e300)", "ERROR: Value 1e+300 does not fit the integer field \"num\"."},
        {"INSERT INTO roads (name, num) VALUES ('e', 2.5)", "ERROR: Value 2.5 does not fit the integer field \"num\"."},
        {"INSERT INTO roads (name, num) VALUES ('e', 4294967297.0)",
         "ERROR: Value 4294967297 does not fit the 32-bit integer field \"num\"."},
        {"INSERT INTO roads (name, geom) SELECT 'e', ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326)",
         "ERROR: Geometry of type LINESTRING does not match the geometry type MULTIPOINT of column geom of roads."},
    };
    for (const auto& c : errors) EXPECT_EQ(conn->query(c.sql), c.expected) << c.sql;
    EXPECT_EQ(conn->query("SELECT count(*) FROM roads"), "3");
    EXPECT_EQ(conn->query("INSERT INTO roads (name, num) VALUES ('w', 7.0); SELECT num FROM roads WHERE name = 'w'"), "7");
    // A point counts as a multipoint of one.
    EXPECT_EQ(conn->query("INSERT INTO roads (name, geom) VALUES ('p', ST_GeomFromText('POINT (1 1)', 4326))"), "");
    EXPECT_EQ(conn->query("SELECT ST_AsText(geom) IS NOT NULL FROM roads WHERE name = 'p'"), "1");
}

// A statement that writes a format without transactions (shapefile, GeoJSON) checks and builds
// every row before it writes any: a row refused after others leaves the layer as it was, as a
// GeoPackage's transaction does, and the last rowid is the one OGR gave. Inside an explicit
// transaction each row is written at once, so the statements after it see it.
// Layers of every dimension keep their geometry column (measures are not kept: the module's
// tables hold none), and what is written reads back through GDAL as the value written: an empty
// value as the empty geometry of its kind, a multi value of one part as a multi one.
TEST_F(OgrLayerTable, LayersOfEveryDimensionAndValuesOfEveryKind)
{
    for (bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "GeoPackage connection" : "native connection");
        auto conn = gpkg ? geopackage() : native();
        const char* prefix = gpkg ? "temp." : "";
        const struct {
            const char* table;
            const char* read;
        } layers[] = {
            {"lm USING ST_VOGR('lm.gpkg','v_lm')", "SELECT ST_AsText(geom) FROM lm"},
            {"u3 USING ST_VOGR('u3.gpkg','u3')", "SELECT k, ST_AsText(geom) FROM u3"},
        };
        ASSERT_EQ(conn->query(std::string("CREATE VIRTUAL TABLE ") + prefix + layers[0].table), "");
        EXPECT_EQ(conn->query(layers[0].read), "MULTILINESTRING (( 1.0 2.0, 4.0 5.0))");
        ASSERT_EQ(conn->query(std::string("CREATE VIRTUAL TABLE ") + prefix + layers[1].table), "");
        EXPECT_EQ(conn->query(layers[1].read), "1|POINT Z ( 1.0 2.0 3.0)");
        copy("any.gpkg", "any_write.gpkg");
        ASSERT_EQ(conn->query(std::string("CREATE VIRTUAL TABLE ") + prefix + "g USING ST_VOGR('any_write.gpkg','g')"), "");
        const char* values[][2] = {
            {"POINT EMPTY", "POINT EMPTY"},
            {"LINESTRING EMPTY", "LINESTRING EMPTY"},
            {"MULTIPOLYGON EMPTY", "MULTIPOLYGON EMPTY"},
            {"MULTIPOINT ((7 8))", "MULTIPOINT ((7 8))"},
            {"MULTILINESTRING ((0 0, 1 1))", "MULTILINESTRING ((0 0,1 1))"},
        };
        int k = 2;
        for (const auto& v : values) {
            EXPECT_EQ(conn->query("INSERT INTO g(k, geom) VALUES (" + std::to_string(k++) + ", ST_GeomFromText('" +
                                  v[0] + "', 4326))"),
                      "")
                << v[0];
        }
        EXPECT_EQ(conn->query("SELECT ST_AsText(geom) FROM g WHERE k = 5"), "MULTIPOINT ( 7.0 8.0)");
        const std::string listing = qtest::command_output("ogrinfo -ro -al '" + path("any_write.gpkg") + "'");
        for (const auto& v : values) EXPECT_NE(listing.find(std::string("  ") + v[1] + "\n"), std::string::npos) << v[1] << listing;
    }
    // A layer SQLite could not declare a table of (no field, no geometry the module reads).
    auto conn = native();
    convert("bare.gpkg", "line.geojson", "-nlt COMPOUNDCURVE -nln bare");
    EXPECT_EQ(conn->query("CREATE VIRTUAL TABLE b USING ST_VOGR('bare.gpkg','bare')"),
              "ERROR: \"bare\" has no field and no geometry of a type the ST_VOGR module reads.");
}

TEST_F(OgrLayerTable, RefusedRowsLeaveTheLayerAsItWas)
{
    for (const char* format : {"shp", "geojson", "gpkg"}) {
        SCOPED_TRACE(format);
        const std::string file = std::string("atomic.") + format;
        for (const char* extension : {".shx", ".dbf", ".prj", ".cpg"})
            std::filesystem::remove(path(("atomic" + std::string(extension)).c_str()));
        convert(file.c_str(), "pts.geojson", "-nln atomic");
        auto conn = native();
        ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE w USING ST_VOGR('" + file + "','atomic')"), "");
        const std::string g = conn->query("SELECT name FROM pragma_table_info('w') ORDER BY cid DESC LIMIT 1");
        const std::string rows = "SELECT group_concat(name || ':' || num, ',') FROM (SELECT * FROM w ORDER BY rowid)";
        const struct {
            std::string sql;
            const char* error;
        } refused[] = {
            {"INSERT INTO w (name, num, " + g + ") VALUES ('d', 4, ST_Point(1, 1, 4326)), "
             "('e', 5, ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326))",
             "ERROR: Geometry of type LINESTRING does not match"},
            {"INSERT INTO w (name, num) VALUES ('d', 4), ('e', 4294967297)",
             "ERROR: Value 4294967297 does not fit the 32-bit integer field \"num\"."},
            {"UPDATE w SET num = CASE WHEN name = 'c' THEN 4294967297 ELSE 9 END",
             "ERROR: Value 4294967297 does not fit the 32-bit integer field \"num\"."},
        };
        for (const auto& c : refused) {
            EXPECT_EQ(conn->query(c.sql).rfind(c.error, 0), 0u) << c.sql;
            EXPECT_EQ(conn->query(rows), "a:1,b:2,c:3") << c.sql;
        }
        EXPECT_EQ(conn->query("INSERT INTO w (name, num) VALUES ('d', 4), ('e', 5); "
                              "SELECT last_insert_rowid() = (SELECT rowid FROM w WHERE name = 'e')"),
                  "1");
        EXPECT_EQ(conn->query("BEGIN; INSERT INTO w (name, num) VALUES ('f', 6); SELECT count(*) FROM w; COMMIT"), "6");
        conn.reset();
        const std::string listing = qtest::command_output("ogrinfo -ro -al -q '" + path(file.c_str()) + "'");
        for (const char* kept : {"= a", "= b", "= c", "= d", "= e", "= f"})
            EXPECT_NE(listing.find(std::string("name (String) ") + kept), std::string::npos) << listing;
        EXPECT_EQ(listing.find("= 9\n"), std::string::npos) << listing;
    }
}

TEST_F(OgrLayerTable, DropAndRenameKeepTheCatalogInStep)
{
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE roads USING ST_VOGR('pts.gpkg','pts')"), "");
    EXPECT_EQ(conn->query("ALTER TABLE roads RENAME TO r2"), "");
    EXPECT_EQ(conn->query("SELECT f_table_name FROM st_geometry_columns"), "r2");
    EXPECT_EQ(conn->query("SELECT count(*) FROM r2"), "3");
    EXPECT_EQ(conn->query("DROP TABLE r2"), "");
    EXPECT_EQ(conn->query("SELECT count(*) FROM st_geometry_columns"), "0");
    // Names with quotes of either kind reach the catalog functions whole.
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE \"we\"\"ird\" USING ST_VOGR('pts.gpkg','pts')"), "");
    EXPECT_EQ(conn->query("SELECT f_table_name FROM st_geometry_columns"), "we\"ird");
    EXPECT_EQ(conn->query("ALTER TABLE \"we\"\"ird\" RENAME TO \"o'k\""), "");
    EXPECT_EQ(conn->query("SELECT f_table_name FROM st_geometry_columns"), "o'k");
    EXPECT_EQ(conn->query("DROP TABLE \"o'k\""), "");
    EXPECT_EQ(conn->query("SELECT count(*) FROM st_geometry_columns"), "0");
    // A table without a geometry column drops too.
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE c USING ST_VOGR('curve.gpkg','curve')"), "");
    EXPECT_EQ(conn->query("DROP TABLE c"), "");
}

TEST_F(OgrLayerTable, ReconnectionReadsTheStoredEntry)
{
    {
        auto conn = native("reopen.db");
        ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE roads USING ST_VOGR('pts.gpkg','pts')"), "");
    }
    SqliteWithQuillet again(path("reopen.db").c_str());
    ASSERT_TRUE(again.loaded());
    EXPECT_EQ(again.query("SELECT count(*), min(ST_SRID(geom)) FROM roads"), "3|4326");
    ASSERT_EQ(again.query("UPDATE st_geometry_columns SET geometry_type = 6"), "");
    SqliteWithQuillet third(path("reopen.db").c_str());
    EXPECT_EQ(third.query("SELECT count(*) FROM roads"),
              "ERROR: Stored geometry type (6) for roads does not match derived geometry type (4).");
}

TEST_F(OgrLayerTable, ValuesOfListAndDateFields)
{
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE v USING ST_VOGR('values.geojson','values')"), "");
    EXPECT_EQ(conn->query("SELECT il, sl, t FROM v"), "1,2,3|a|b|2451545.0");
    auto gpkg = geopackage();
    ASSERT_EQ(gpkg->query("CREATE VIRTUAL TABLE temp.v USING ST_VOGR('values.geojson','values')"), "");
    EXPECT_EQ(gpkg->query("SELECT il, sl, t FROM v"), "1,2,3|a|b|2000-01-01T12:00:00.0Z");
}

// A GeoPackage holds no such table, which every other reader of the file would fail on: on a
// GeoPackage connection the tables live in temp, take their systems from main's catalog and
// enter nothing in it.
TEST_F(OgrLayerTable, GeoPackageConnectionKeepsItsTablesInTemp)
{
    auto conn = geopackage();
    const char* catalog = "SELECT (SELECT count(*) FROM gpkg_contents), (SELECT count(*) FROM gpkg_geometry_columns), "
                          "(SELECT count(*) FROM gpkg_spatial_ref_sys), (SELECT count(*) FROM sqlite_master)";
    const std::string before = conn->query(catalog);
    for (const char* name : {"roads", "main.roads"})
        EXPECT_EQ(conn->query(std::string("CREATE VIRTUAL TABLE ") + name + " USING ST_VOGR('pts.gpkg','pts')"),
                  "ERROR: Unable to create main.roads: a GeoPackage cannot hold ST_VOGR tables, which other programs "
                  "cannot read; create it in temp (CREATE VIRTUAL TABLE temp.roads ...)")
            << name;
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE temp.roads USING ST_VOGR('pts.gpkg','pts')"), "");
    EXPECT_EQ(conn->query("SELECT count(*), min(ST_SRID(geom)), min(ST_GeometryType(geom)) FROM roads"),
              "3|4326|ST_MULTIPOINT");
    EXPECT_EQ(conn->query("SELECT rowid FROM roads WHERE geom MATCH ST_GeomFromText('POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))',4326)"),
              "2");
    EXPECT_EQ(conn->query("ALTER TABLE temp.roads RENAME TO lanes"), "");
    EXPECT_EQ(conn->query("SELECT count(*) FROM lanes"), "3");
    // Writes go to the data source, geometries made in the statement included.
    const std::string copy_name = copy("pts.gpkg", "pts_copy.gpkg");
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE temp.w USING ST_VOGR('" + copy_name + "','pts')"), "");
    EXPECT_EQ(conn->query("INSERT INTO w(name, num, geom) VALUES ('d', 4, ST_Point(7, 7, 4326))"), "");
    EXPECT_EQ(conn->query("SELECT name FROM w WHERE geom MATCH ST_Point(7, 7, 4326)"), "d");
    EXPECT_EQ(conn->query(catalog), before);
    EXPECT_EQ(conn->query("DROP TABLE lanes"), "");
    EXPECT_EQ(conn->query("DROP TABLE w"), "");
    EXPECT_EQ(conn->query(catalog), before);
}

// A table made in temp reads main's catalog while it is made. When another connection changed
// main's schema since this one last read it, that read would have SQLite parse main and temp
// again under the table being made (which it then went on using, freed): the statement is
// prepared and run again instead, on the schema as it now is.
TEST_F(OgrLayerTable, TempTableMadeAfterAnotherConnectionChangedTheSchema)
{
    for (const bool gpkg : {false, true}) {
        const char* name = gpkg ? "changing.gpkg" : "changing.db";
        auto conn = gpkg ? geopackage(name) : native(name);
        SqliteWithQuillet other(path(name).c_str());
        ASSERT_TRUE(other.loaded()) << other.load_error();
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(conn->query("SELECT count(*) > 0 FROM sqlite_master"), "1");
            ASSERT_EQ(other.query("CREATE TABLE changed" + std::to_string(round) + "(a)"), "");
            EXPECT_EQ(conn->query("CREATE VIRTUAL TABLE temp.t USING ST_VOGR('pts.gpkg','pts')"), "") << name;
            EXPECT_EQ(conn->query("SELECT count(*), min(ST_SRID(geom)) FROM temp.t"), "3|4326") << name;
            EXPECT_EQ(conn->query("SELECT count(*) FROM sqlite_master WHERE name = 'changed" + std::to_string(round) + "'"),
                      "1")
                << name;
            EXPECT_EQ(conn->query("DROP TABLE temp.t"), "") << name;
        }
    }
}

// A GeoPackage that an earlier version gave such a table still opens, with or without the
// table's catalog rows, and dropping the table takes its rows away.
TEST_F(OgrLayerTable, TablesStoredInEarlierGeoPackagesOpenAndDrop)
{
    for (const bool rows : {true, false}) {
        {
            auto conn = geopackage("earlier.gpkg");
            ASSERT_EQ(conn->query("PRAGMA writable_schema = ON"), "");
            ASSERT_EQ(conn->query("INSERT INTO sqlite_master VALUES ('table', 'roads', 'roads', 0, 'CREATE VIRTUAL "
                                  "TABLE roads USING ST_VOGR(''pts.gpkg'',''pts'')')"),
                      "");
            ASSERT_EQ(conn->query("PRAGMA writable_schema = OFF"), "");
            if (rows) {
                ASSERT_EQ(conn->query("INSERT INTO gpkg_contents(table_name, data_type, identifier, srs_id) VALUES "
                                      "('roads', 'features', 'roads', 0)"),
                          "");
                ASSERT_EQ(conn->query("INSERT INTO gpkg_geometry_columns VALUES ('roads', 'geom', 'MULTIPOINT', 4326, "
                                      "0, 0)"),
                          "");
            }
        }
        SqliteWithQuillet conn(path("earlier.gpkg").c_str());
        ASSERT_TRUE(conn.loaded());
        EXPECT_EQ(conn.query("SELECT count(*), min(ST_SRID(geom)) FROM roads"), "3|4326") << rows;
        EXPECT_EQ(conn.query("DROP TABLE roads"), "") << rows;
        EXPECT_EQ(conn.query("SELECT (SELECT count(*) FROM gpkg_contents) + (SELECT count(*) FROM "
                             "gpkg_geometry_columns) + (SELECT count(*) FROM sqlite_master WHERE name = 'roads')"),
                  "0")
            << rows;
    }
}

TEST_F(OgrLayerTable, LayerNamesThatNeedQuotesInOgrSql)
{
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE r USING ST_VOGR('2roads.gpkg','2roads')"), "");
    EXPECT_EQ(conn->query("SELECT rowid FROM r WHERE name = 'b'"), "2");
    EXPECT_EQ(conn->query("SELECT count(*) FROM r"), "3");
}

TEST_F(OgrLayerTable, ArgumentsReadBackFromTheStoredDefinition)
{
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE s USING ST_VOGR( 'roads.shp' , roads )"), "ERROR: Unable to open \"roads.shp\".");
    conn->query("PRAGMA writable_schema = ON");
    conn->query("INSERT INTO sqlite_master VALUES ('table','s','s',0,"
                "'CREATE VIRTUAL TABLE s USING ST_VOGR(''roads.shp'' , roads )')");
    conn->query("PRAGMA writable_schema = OFF");
    SqliteWithQuillet reader(path("native.db").c_str());
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT ST_VogrTableLayer('s')", "roads"},
        {"SELECT ST_VogrTableDataSource('s')", "roads.shp"},
        {"SELECT ST_VogrTableLayer('main','s')", "roads"},
        {"SELECT ST_VogrTableLayer('st_geometry_columns')", "ERROR: ST_VogrTableLayer: table st_geometry_columns is not a virtual table"},
        {"SELECT ST_VogrTableLayer('nope')", "ERROR: ST_VogrTableLayer: table nope not found"},
        {"SELECT ST_VogrTableLayer('main','nope')", "ERROR: ST_VogrTableLayer: table main.nope not found"},
        {"SELECT ST_VogrTableLayer(5)", "ERROR: Invalid type for table argument for ST_VogrTableLayer"},
        {"SELECT ST_VogrTableDataSource(5,'s')", "ERROR: Invalid type for argument 1 for ST_VogrTableDataSource"},
        // Names are bound and quoted, never pasted into the statement.
        {"SELECT ST_VogrTableLayer('x'' OR 1=1 --')", "ERROR: ST_VogrTableLayer: table x' OR 1=1 -- not found"},
        {"SELECT ST_VogrTableLayer('nosuch\"db','s')",
         "ERROR: ST_VogrTableLayer failed with SQLite error 1:'no such table: nosuch\"db.sqlite_master'"},
    };
    for (const auto& c : cases) EXPECT_EQ(reader.query(c.sql), c.expected) << c.sql;
}

TEST_F(OgrLayerTable, SuppliedTypeRestrictsTheRows)
{
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE p USING ST_VOGR('mixed.geojson','mixed','-','-','point')"), "");
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE g USING ST_VOGR('mixed.geojson','mixed')"), "");
    EXPECT_EQ(conn->query("SELECT k, ST_GeometryType(Geometry) FROM p"), "1|ST_POINT");
    EXPECT_EQ(conn->query("SELECT k FROM p WHERE k >= 1"), "1");
    EXPECT_EQ(conn->query("SELECT f_table_name, geometry_type FROM st_geometry_columns ORDER BY 1"), "g|0\np|1");
    EXPECT_EQ(conn->query("SELECT count(*) FROM g"), "2");
}

// A spatial reference without an authority code is added to the catalog once and found again.
TEST_F(OgrLayerTable, UnknownSpatialReferencesAreAddedOnce)
{
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE a USING ST_VOGR('tm.gpkg','tm')"), "");
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE b USING ST_VOGR('tm.gpkg','tm')"), "");
    EXPECT_EQ(conn->query("SELECT f_table_name, srid FROM st_geometry_columns ORDER BY 1"), "a|300001\nb|300001");
    EXPECT_EQ(conn->query("SELECT auth_name, auth_srid, srtext LIKE 'PROJCS[%' FROM st_aux_spatial_reference_systems "
                          "WHERE srid = 300001"),
              "NONE|-1|1");
    EXPECT_EQ(conn->query("SELECT ST_SRID(geom), abs(ST_MinX(geom) - 400000) < 1e-6 FROM a"), "300001|1");
    // In a GeoPackage the tables are in temp; the system goes into main's catalog, where the
    // tables of later connections find it.
    auto gpkg = geopackage();
    ASSERT_EQ(gpkg->query("CREATE VIRTUAL TABLE temp.a USING ST_VOGR('tm.gpkg','tm')"), "");
    ASSERT_EQ(gpkg->query("CREATE VIRTUAL TABLE temp.b USING ST_VOGR('tm.gpkg','tm')"), "");
    EXPECT_EQ(gpkg->query("SELECT organization, organization_coordsys_id FROM gpkg_spatial_ref_sys WHERE srs_id > 4326"),
              "NONE|-1");
    EXPECT_EQ(gpkg->query("SELECT ST_SRID(geom) FROM a UNION ALL SELECT ST_SRID(geom) FROM b"), "300001\n300001");
    gpkg.reset();
    SqliteWithQuillet later(path("main.gpkg").c_str());
    ASSERT_EQ(later.query("CREATE VIRTUAL TABLE temp.c USING ST_VOGR('tm.gpkg','tm')"), "");
    EXPECT_EQ(later.query("SELECT ST_SRID(geom), abs(ST_MinX(geom) - 400000) < 1e-6 FROM c"), "300001|1");
    EXPECT_EQ(later.query("SELECT count(*) FROM gpkg_spatial_ref_sys WHERE srs_id > 4326"), "1");
}

TEST_F(OgrLayerTable, TablesOpenFilesFromTopLevelSqlOnly)
{
    auto conn = native();
    ASSERT_EQ(conn->query("CREATE VIRTUAL TABLE roads USING ST_VOGR('pts.gpkg','pts')"), "");
    ASSERT_EQ(conn->query("CREATE VIEW v AS SELECT name FROM roads"), "");
    EXPECT_EQ(conn->query("SELECT * FROM v"), "ERROR: unsafe use of virtual table \"roads\"");
}

}  // namespace
