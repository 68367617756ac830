// Catalog rows whose nullable columns hold NULL, as a database edited by hand or by another
// program may have them: the functions that read them answer as for the value the catalog
// means (no index, no system described) and never report "out of memory".
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

TEST(CatalogContent, NullIndexTypeReadsAsNoIndex)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    for (const char* sql : {"SELECT CreateOGCTables()", "CREATE TABLE t(id INTEGER PRIMARY KEY)",
                            "SELECT AddGeometryColumn(NULL,'t','geom',4326,'point')",
                            "INSERT INTO t(geom) VALUES (ST_Point(1,2,4326))"})
        ASSERT_EQ(conn.query(sql).rfind("ERROR", 0), std::string::npos) << sql;
    const std::string nulled = "UPDATE st_geometry_columns SET spatial_index_type = NULL";
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 't' AND filter_shape = ST_Point(1,2,4326)", "1"},
        {"SELECT DropSpatialIndex(NULL,'t','geom')", "1"},
        {"SELECT RebuildSpatialIndex(NULL,'t','geom')",
         "ERROR: RebuildSpatialIndex: Column main.t.geom doesn't have a spatial index."},
        {"SELECT CreateSpatialIndex(NULL,'t','geom','RTREEXY')", "1"},
        {"SELECT spatial_index_type FROM st_geometry_columns", "RTREEXY"},
        {"SELECT RenameGeometryTable(NULL,'t','t2')", "1"},
        {"SELECT DropGeometryMetadata(NULL,'t2')", "1"},
    };
    for (const auto& [sql, expected] : cases) {
        if (std::string(sql).rfind("SELECT spatial_index_type", 0) != 0) ASSERT_EQ(conn.query(nulled), "");
        EXPECT_EQ(conn.query(sql), expected) << sql;
    }
}

TEST(CatalogContent, GeoPackageSystemWithoutDefinitionOrOrganization)
{
    // A GeoPackage whose system table was made without the NOT NULL constraints, written before
    // the extension opens it (the flavour is read at load).
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quillet_catalog_content_" + std::to_string(getpid()) + ".gpkg")).string();
    std::filesystem::remove(path);
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &plain), SQLITE_OK);
    for (const char* sql :
         {"PRAGMA application_id = 1196437808",
          "CREATE TABLE gpkg_spatial_ref_sys(srs_name TEXT, srs_id INTEGER PRIMARY KEY, organization TEXT,"
          " organization_coordsys_id INTEGER, definition TEXT, description TEXT)",
          "CREATE TABLE gpkg_contents(table_name TEXT, data_type TEXT, identifier TEXT, srs_id INTEGER)",
          "CREATE TABLE gpkg_geometry_columns(table_name TEXT, column_name TEXT, geometry_type_name TEXT,"
          " srs_id INTEGER, z TINYINT, m TINYINT)",
          "INSERT INTO gpkg_spatial_ref_sys VALUES ('a', 7, NULL, 7, NULL, NULL), ('b', 9, 'EPSG', 4326, NULL, NULL)"})
        ASSERT_EQ(sqlite3_exec(plain, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(plain);
    SqliteWithQuillet conn(path.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ST_AsText(ST_Point(1,2,7))",
         "ERROR: ST_Geometry failed with KIV error -143:'The coordinate system description is invalid':[1]"},
        {"SELECT ST_AsText(ST_Point(1,2,9))", "POINT ( 1.0 2.0)"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(conn.query(sql), expected) << sql;
    std::filesystem::remove(path);
}

}  // namespace
