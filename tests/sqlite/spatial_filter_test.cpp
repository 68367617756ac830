// Spatial-filter tables through the built libquillet: st_vtspindex_interface over catalog
// rows and R-trees made by hand (index, no index, views, joins, filters that yield nothing),
// and temp.st_gpvtspindex_interface over a GeoPackage written by ogr2ogr.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

const char* kWindow = "ST_GeomFromText('POLYGON ((1 1, 2 1, 2 2, 1 2, 1 1))', 4326)";

class NativeFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        // Boxes 1 (0..1) and 2 (5..6) in an R-tree kept by hand.
        for (const char* sql :
             {"CREATE TABLE parcels(id INTEGER, name TEXT, shape geometryblob)",
              "INSERT INTO parcels(rowid, id, name) VALUES (1, 10, 'a'), (2, 20, 'b'), (7, 70, 'c')",
              "INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, coord_dimension, srid, "
              "spatial_index_type) VALUES ('parcels', 'shape', 3, 2, 4326, 'RTREEXY')",
              "CREATE VIRTUAL TABLE \"st_spindex__parcels_shape\" USING rtree(pkid, minx, maxx, miny, maxy)",
              "INSERT INTO \"st_spindex__parcels_shape\" VALUES (1, 0, 1, 0, 1), (2, 5, 6, 5, 6)"})
            ASSERT_EQ(q(sql), "") << sql;
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    std::string filter(const std::string& shape, const std::string& table = "parcels")
    {
        return q("SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = '" + table + "' AND filter_shape = " +
                 shape);
    }
    SqliteWithQuillet conn_;
};

TEST_F(NativeFilter, RtreeCandidatesAndFiltersThatYieldNothing)
{
    // The window touches box 1 at its corner only.
    EXPECT_EQ(filter(kWindow), "1");
    EXPECT_EQ(filter("ST_GeomFromText('POINT (5.5 5.5)', 4326)"), "2");
    EXPECT_EQ(filter("ST_GeomFromText('LINESTRING (0.5 0.5, 5.5 5.5)', 4326)"), "1\n2");
    EXPECT_EQ(q(std::string("SELECT rowid FROM st_vtspindex_interface WHERE f_database = 'main' AND f_table_name = "
                            "'PARCELS' AND filter_shape = ") + kWindow),
              "1");
    const std::string nothing[] = {
        filter("NULL"),
        filter("x''"),
        filter("'POLYGON ((1 1, 2 1, 2 2, 1 1))'"),
        filter("ST_GeomFromText('POLYGON EMPTY', 4326)"),
        filter("ST_GeomFromText('POINT (3 3)', 4326)"),
        // No filter shape: no plan, no rows.
        q("SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 'parcels'"),
        q("SELECT rowid FROM st_vtspindex_interface"),
    };
    for (const std::string& r : nothing) EXPECT_EQ(r, "");
    // A filter geometry whose SRID the catalog does not know: its bytes name SRID 12.
    const std::string hex = q("SELECT hex(ST_Point(1, 1, 4326))");
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn_.db(),
                                 "SELECT count(*) FROM st_vtspindex_interface WHERE f_table_name = 'parcels' AND "
                                 "filter_shape = ?",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    bytes[1] = 12, bytes[2] = bytes[3] = 0;
    sqlite3_bind_blob(stmt, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
    sqlite3_finalize(stmt);
}

TEST_F(NativeFilter, ColumnWithoutIndexGivesEveryRow)
{
    q("UPDATE st_geometry_columns SET spatial_index_type = 'NONE'");
    EXPECT_EQ(filter(kWindow), "1\n2\n7");
    // The rows are those of the table, whatever the R-tree holds.
    q("DROP TABLE \"st_spindex__parcels_shape\"");
    EXPECT_EQ(filter("ST_GeomFromText('POINT (100 100)', 4326)"), "1\n2\n7");
}

TEST_F(NativeFilter, ViewsResolveToTheirIndexedTable)
{
    ASSERT_EQ(q("CREATE VIEW big AS SELECT id AS key, shape AS outline FROM parcels WHERE id > 5"), "");
    EXPECT_EQ(filter(kWindow, "big"), "1");
    // Neither registered nor a view, or a view without a geometry column of a registered table:
    // the statement fails, naming the table.
    ASSERT_EQ(q("CREATE TABLE plain(x); CREATE VIEW names AS SELECT name FROM parcels"), "");
    for (const char* table : {"nowhere", "plain", "names", "Ärger"})
        EXPECT_EQ(filter(kWindow, table), std::string("ERROR: st_vtspindex_interface: table main.") + table +
                                              " has no geometry column registered in st_geometry_columns");
}

TEST_F(NativeFilter, JoinsFilterOncePerOuterRow)
{
    // Without f_table_name the filter takes the table that the statement reads.
    EXPECT_EQ(q(std::string("SELECT p.id FROM parcels p, st_vtspindex_interface s WHERE s.filter_shape = ") + kWindow +
                " AND p.rowid = s.rowid"),
              "10");
    // A database without a table is planned too; the table still comes from the statement.
    EXPECT_EQ(q(std::string("SELECT p.id FROM parcels p, st_vtspindex_interface s WHERE s.f_database = 'main' AND "
                            "s.filter_shape = ") + kWindow + " AND p.rowid = s.rowid"),
              "10");
    // Windows as the outer table: the interface table filters again for each, over two tables
    // in turn, and never returns the rows of an earlier filtering.
    for (const char* sql :
         {"CREATE TABLE roads(shape BLOB)", "INSERT INTO roads(rowid) VALUES (3), (4)",
          "INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, coord_dimension, srid, "
          "spatial_index_type) VALUES ('roads', 'shape', 2, 2, 4326, 'NONE')",
          "CREATE TABLE windows(n INTEGER, t TEXT, w BLOB)"})
        ASSERT_EQ(q(sql), "") << sql;
    ASSERT_EQ(q("INSERT INTO windows SELECT 1, 'parcels', ST_GeomFromText('POINT (0.5 0.5)', 4326)"), "");
    ASSERT_EQ(q("INSERT INTO windows SELECT 2, 'parcels', ST_GeomFromText('POINT (9 9)', 4326)"), "");
    ASSERT_EQ(q("INSERT INTO windows SELECT 3, 'roads', ST_GeomFromText('POINT (9 9)', 4326)"), "");
    ASSERT_EQ(q("INSERT INTO windows SELECT 4, 'parcels', ST_GeomFromText('POLYGON ((0 0, 6 0, 6 6, 0 0))', 4326)"), "");
    EXPECT_EQ(q("SELECT w.n, s.rowid FROM windows w CROSS JOIN st_vtspindex_interface s WHERE s.f_table_name = w.t "
                "AND s.filter_shape = w.w ORDER BY w.n, s.rowid"),
              "1|1\n3|3\n3|4\n4|1\n4|2");
}

// A GeoPackage of three points written by ogr2ogr, with its R-tree and triggers.
class GeoPackageFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("quillet_filter_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const auto json = dir_ / "in.geojson";
        std::ofstream(json) << R"({"type":"FeatureCollection","features":[)"
                            << R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[0,0]}},)"
                            << R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[5,5]}},)"
                            << R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[10,10]}}]})";
        gpkg_ = (dir_ / "points.gpkg").string();
        const std::string cmd = "ogr2ogr -nln pts '" + gpkg_ + "' '" + json.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
    std::string gpkg_;
};

TEST_F(GeoPackageFilter, WindowFindsThePointsOfItsBox)
{
    SqliteWithQuillet conn(gpkg_.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    const std::string window = "ST_GeomFromText('POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))', 4326)";
    EXPECT_EQ(conn.query("SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_geometry_column = 'geom' AND "
                         "f_table_name = 'pts' AND filter_shape = " + window),
              "2");
    EXPECT_EQ(conn.query("SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_geometry_column = 'GEOM' AND "
                         "f_database = 'main' AND f_table_name = 'PTS' AND filter_shape = " +
                         std::string("ST_GeomFromText('POLYGON ((-1 -1, 5 -1, 5 5, -1 -1))', 4326)")),
              "1\n2");
    // The table read by the statement stands in for f_table_name, the table's only geometry
    // column for f_geometry_column.
    EXPECT_EQ(conn.query("SELECT p.fid FROM pts p, temp.st_gpvtspindex_interface s WHERE s.f_geometry_column = 'geom' "
                         "AND s.filter_shape = " + window + " AND p.fid = s.rowid"),
              "2");
    EXPECT_EQ(conn.query("SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_table_name = 'pts' AND "
                         "filter_shape = " + window),
              "2");
    EXPECT_EQ(conn.query("SELECT p.fid FROM pts p, temp.st_gpvtspindex_interface s WHERE s.filter_shape = " + window +
                         " AND p.fid = s.rowid"),
              "2");
    // A view over the table resolves to its R-tree through the view column's base column.
    ASSERT_EQ(conn.query("CREATE VIEW v AS SELECT fid AS k, geom AS shape FROM pts WHERE fid > 1"), "");
    EXPECT_EQ(conn.query("SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_geometry_column = 'shape' AND "
                         "f_table_name = 'v' AND filter_shape = " + window),
              "2");
    // A table or column that the catalog does not register is named in the failure.
    EXPECT_EQ(conn.query("SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_table_name = 'rtree_pts_geom' AND "
                         "filter_shape = " + window),
              "ERROR: st_gpvtspindex_interface: table main.rtree_pts_geom has no geometry column registered in "
              "gpkg_geometry_columns");
    EXPECT_EQ(conn.query("SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_geometry_column = 'fid' AND "
                         "f_table_name = 'pts' AND filter_shape = " + window),
              "ERROR: st_gpvtspindex_interface: column fid of table main.pts is not registered in "
              "gpkg_geometry_columns");
    // A GeoPackage refuses the native catalog, even in another schema.
    EXPECT_EQ(conn.query("SELECT PondrelType()"), "GeoPackage");
    EXPECT_EQ(conn.query("SELECT CreateOGCTables()"),
              "ERROR: Install of TOLV spatial type tables in a GeoPackage database is not allowed.");
}

}  // namespace

// A point table indexed through the catalog calls, so that its triggers keep the R-tree.
std::string S_indexed_points(SqliteWithQuillet& conn)
{
    return conn.query("SELECT CreateOGCTables(); CREATE TABLE pts(id INTEGER PRIMARY KEY, name TEXT); "
                      "SELECT AddGeometryColumn(NULL, 'pts', 'g', 4326, 'point'); "
                      "SELECT CreateSpatialIndex(NULL, 'pts', 'g', 'RTREEXY')");
}

TEST(IndexedFilter, WindowsOverManyRowsGiveTheRowsOfTheirBox)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    S_indexed_points(conn);
    // 60 x 60 points every 0.1 degrees, less every seventh row: their boxes leave with them.
    ASSERT_EQ(conn.query("INSERT INTO pts(g) SELECT ST_Point((value % 60) * 0.1, (value / 60) * 0.1, 4326) FROM "
                         "(WITH RECURSIVE n(value) AS (SELECT 0 UNION ALL SELECT value + 1 FROM n WHERE value < 3599) "
                         "SELECT value FROM n); DELETE FROM pts WHERE id % 7 = 0"),
              "");
    // Window corners between the points: from one point to most of the table.
    const struct {
        double x0, y0, x1, y1;
    } windows[] = {{1.05, 1.05, 1.25, 1.15}, {0.95, 2.05, 2.05, 3.15}, {-1, -1, 4.55, 5.25}, {-1, -1, 7, 7}};
    for (const auto& w : windows) {
        char polygon[256];
        snprintf(polygon, sizeof polygon, "ST_GeomFromText('POLYGON ((%g %g, %g %g, %g %g, %g %g, %g %g))', 4326)",
                 w.x0, w.y0, w.x1, w.y0, w.x1, w.y1, w.x0, w.y1, w.x0, w.y0);
        const std::string want = conn.query(std::string("SELECT id FROM pts WHERE ST_EnvIntersects(g, ") + polygon +
                                            ") = 1 ORDER BY id");
        EXPECT_EQ(conn.query(std::string("SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 'pts' AND "
                                         "filter_shape = ") + polygon + " ORDER BY rowid"),
                  want)
            << polygon;
        EXPECT_FALSE(want.empty()) << polygon;
    }
}

// A UNIQUE index that another connection adds lets REPLACE leave a box behind: the next
// filtering passes it over though this connection wrote nothing in between.
TEST(IndexedFilter, BoxesLeftByAnotherConnectionsReplaceArePassedOver)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_filter_unique_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "pts.db").string();
    {
        SqliteWithQuillet reader(path.c_str()), writer(path.c_str());
        ASSERT_TRUE(reader.loaded()) << reader.load_error();
        S_indexed_points(reader);
        ASSERT_EQ(reader.query("INSERT INTO pts(name, g) VALUES ('a', ST_Point(1, 1, 4326)), ('b', ST_Point(1.5, 1, "
                               "4326))"),
                  "");
        const std::string filter = std::string("SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 'pts' "
                                               "AND filter_shape = ") + kWindow + " ORDER BY rowid";
        EXPECT_EQ(reader.query(filter), "1\n2");
        ASSERT_EQ(writer.query("CREATE UNIQUE INDEX pts_name ON pts(name); PRAGMA recursive_triggers = 0; "
                               "INSERT OR REPLACE INTO pts(name, g) VALUES ('a', ST_Point(5, 5, 4326))"),
                  "");
        EXPECT_EQ(reader.query("SELECT group_concat(pkid) FROM \"st_spindex__pts_g\""), "1,2,3");
        EXPECT_EQ(reader.query(filter), "2");
    }
    std::filesystem::remove_all(dir);
}
