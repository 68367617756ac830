// Geometry-column lookups in the native and GeoPackage catalogs, called directly on a
// connection where the linked-in start-up ran, and the target-column rules that constructors
// and point setters follow in an INSERT or UPDATE, through the built libquillet.
#include <gtest/gtest.h>
#include <string>
#include "sqlite/geometry_columns.h"
#include "static_extension.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

std::string narrow(const WChar* s)
{
    std::string out;
    while (*s) out += static_cast<char>(*s++);
    return out;
}

class ColumnLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = qtest::open_with_linked_extension();
        ASSERT_NE(db_, nullptr);
    }
    void TearDown() override { sqlite3_close(db_); }
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    sqlite3* db_ = nullptr;
};

TEST_F(ColumnLookup, NativeRowGivesTypeDimensionAndIndex)
{
    exec("CREATE TABLE st_geometry_columns (gcid INTEGER PRIMARY KEY AUTOINCREMENT, f_table_name CLOB, "
         "f_geometry_column CLOB, geometry_type INT32, coord_dimension INT32, srid INTEGER, spatial_index_type CLOB)");
    exec("INSERT INTO st_geometry_columns VALUES (7, 'Parcels', 'shape', 2003, 3, 4326, 'rtreexy'),"
         " (8, 'parcels', 'other', 1, 2, 4326, 'NONE'), (9, 'ogr', 'g', 0, 2, 4326, 'VIRTUALXY')");
    struct Case {
        const WChar* database;
        const WChar* table;
        int gcid, type, dimension, index_type;
        const char* index_table;
        const char* column;
    };
    const Case cases[] = {
        // The first row of the table, whatever the case of its name; 2003 is polygon with M.
        {u"main", u"PARCELS", 7, 5, 5, 2, "main.\"st_spindex__PARCELS_shape\"", "shape"},
        {nullptr, u"parcels", 7, 5, 5, 2, "\"st_spindex__parcels_shape\"", "shape"},
        {u"main", u"ogr", 9, 0, 2, 6, "", "g"},
    };
    for (const Case& c : cases) {
        int gcid = 0, type = -1, dimension = 0, status = 1;
        SpatialIndexInfo index{};
        ASSERT_EQ(S_gcid_from_geocols(db_, c.database, c.table, &gcid, &type, &dimension, &index, &status), SQLITE_OK);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(gcid, c.gcid);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(dimension, c.dimension);
        EXPECT_EQ(index.index_type, c.index_type);
        EXPECT_EQ(narrow(index.index_table), c.index_table);
        EXPECT_EQ(narrow(index.column), c.column);
    }
    int gcid = 0, type = 0, dimension = 0, status = 0;
    ASSERT_EQ(S_gcid_from_geocols(db_, u"main", u"roads", &gcid, &type, &dimension, nullptr, &status), SQLITE_OK);
    EXPECT_EQ(status, DB_GEOMETRY_ENTRY_NOT_FOUND);
}

TEST_F(ColumnLookup, MissingNativeCatalogIsAnSqliteError)
{
    int gcid = 0, type = 0, dimension = 0, status = 0;
    EXPECT_EQ(S_gcid_from_geocols(db_, u"main", u"t", &gcid, &type, &dimension, nullptr, &status), SQLITE_ERROR);
    // A database name is an identifier of the statement, never part of its text.
    EXPECT_EQ(S_gcid_from_geocols(db_, u"main\".x --", u"t", &gcid, &type, &dimension, nullptr, &status),
              SQLITE_ERROR);
    EXPECT_STREQ(sqlite3_errmsg(db_), "no such table: main\".x --.st_geometry_columns");
}

TEST_F(ColumnLookup, GeoPackageRowsAndRtreeRegistrations)
{
    exec("CREATE TABLE gpkg_geometry_columns (table_name TEXT, column_name TEXT, geometry_type_name TEXT, srs_id "
         "INTEGER, z TINYINT, m TINYINT)");
    exec("INSERT INTO gpkg_geometry_columns VALUES ('Roads', 'Geom', 'multilinestring', 4326, 1, 0),"
         " ('o''brien', 'g', 'POINT', 4326, 0, 2)");
    GlobalFuncInfo info{};
    strcpy(info.geometry_type_column, "geometry_type_name");
    int gcid = 5, type = 0, dimension = 0, status = 0, exists = 1;
    SpatialIndexInfo index{};
    // Without gpkg_extensions no column has an R-tree.
    ASSERT_EQ(S_geopackage_spindex_exists(db_, nullptr, u"roads", u"geom", &exists), SQLITE_OK);
    EXPECT_EQ(exists, 0);
    ASSERT_EQ(S_geocol_from_geopackage(db_, nullptr, u"ROADS", u"geom", &info, &gcid, &type, &dimension, &index,
                                       &status),
              SQLITE_OK);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gcid, 0);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(dimension, 3);
    EXPECT_EQ(index.index_type, 0);
    EXPECT_EQ(narrow(index.column), "geom");

    exec("CREATE TABLE gpkg_extensions (table_name TEXT, column_name TEXT, extension_name TEXT, definition TEXT, "
         "scope TEXT)");
    exec("INSERT INTO gpkg_extensions VALUES ('o''brien', 'g', 'gpkg_rtree_index', '', 'write-only')");
    // A quote in a name is a value like any other.
    ASSERT_EQ(S_geopackage_spindex_exists(db_, u"main", u"O'Brien", u"G", &exists), SQLITE_OK);
    EXPECT_EQ(exists, 1);
    ASSERT_EQ(S_geocol_from_geopackage(db_, u"main", u"o'brien", u"g", &info, &gcid, &type, &dimension, &index,
                                       &status),
              SQLITE_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(dimension, 3);
    EXPECT_EQ(index.index_type, 2);
    EXPECT_EQ(narrow(index.index_table), "rtree_o'brien_g");

    SpatialIndexInfo* list = nullptr;
    int count = 0;
    ASSERT_EQ(S_geopackage_geocols(db_, u"main", u"O'BRIEN", &info, &list, &count), SQLITE_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].index_type, 2);
    EXPECT_EQ(narrow(list[0].index_table), "main.rtree_O'BRIEN_g");
    sqlite3_free(list);
    ASSERT_EQ(S_geopackage_geocols(db_, u"main", u"nothing", &info, &list, &count), SQLITE_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(S_geocol_from_geopackage(db_, nullptr, u"roads", u"other", &info, &gcid, &type, &dimension, nullptr,
                                       &status),
              SQLITE_OK);
    EXPECT_EQ(status, DB_GEOMETRY_ENTRY_NOT_FOUND);
}

// Registered columns of a native catalog shape what constructors and setters write.
class TargetColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        const std::pair<const char*, int> columns[] = {{"pts", 1},   {"lines", 2},  {"mpts", 4},
                                                       {"zpts", 1001}, {"zmareas", 3003}, {"anything", 0}};
        for (const auto& [table, type] : columns) {
            q(std::string("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, shape BLOB)");
            q(std::string("INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, "
                          "coord_dimension, srid, spatial_index_type) VALUES ('") +
              table + "', 'shape', " + std::to_string(type) + ", 2, 4326, 'NONE')");
        }
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    // Runs SQL with one blob bound to parameter 1; "" or "ERROR: <message>".
    std::string with_blob(const std::string& sql, const std::string& blob_sql)
    {
        const std::string hex = q("SELECT hex(" + blob_sql + ")");
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn_.db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return std::string("ERROR: ") + sqlite3_errmsg(conn_.db());
        sqlite3_bind_blob(stmt, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        std::string out = rc == SQLITE_DONE ? "" : std::string("ERROR: ") + sqlite3_errmsg(conn_.db());
        sqlite3_finalize(stmt);
        return out;
    }
    SqliteWithQuillet conn_;
};

TEST_F(TargetColumn, InsertAndUpdateCheckTheKind)
{
    const std::pair<const char*, const char*> cases[] = {
        {"INSERT INTO pts(shape) VALUES (ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326))",
         "ERROR: ST_GeomFromText: Generated geometry type doesn't match column"},
        {"INSERT INTO lines(shape) VALUES (ST_Point(1, 2, 4326))",
         "ERROR: ST_Geometry: Generated geometry type doesn't match column"},
        {"INSERT INTO lines(shape) VALUES (ST_Geometry(0, 0, NULL, NULL, 5, NULL, 4326))",
         "ERROR: ST_Geometry: Generated geometry type doesn't match column"},
        {"INSERT INTO mpts(shape) VALUES (ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326))",
         "ERROR: ST_GeomFromText: Generated geometry type doesn't match column"},
        {"INSERT INTO pts(shape) VALUES (ST_GeomFromText('POINT (1 2)', 4326))", ""},
        {"UPDATE pts SET shape = ST_LineFromText('LINESTRING (0 0, 1 1)', 4326)",
         "ERROR: ST_LineFromText: Generated geometry type doesn't match column"},
        {"INSERT INTO mpts(shape) VALUES (ST_GeomFromText('POINT (1 2)', 4326))", ""},
        {"INSERT INTO anything(shape) VALUES (ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326))", ""},
        // Not registered, or no INSERT or UPDATE: no check.
        {"CREATE TABLE free(shape)", ""},
        {"INSERT INTO free VALUES (ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326))", ""},
        {"SELECT ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326) IS NOT NULL", "1"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
    EXPECT_EQ(with_blob("INSERT INTO pts(shape) VALUES (ST_PolyFromWKB(?, 4326))",
                        "ST_AsBinary(ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1, 0 0))', 4326))"),
              "ERROR: ST_PolyFromWKB: Generated geometry type doesn't match column");
    // A single point in a multipoint column takes the multipoint kind.
    EXPECT_EQ(q("SELECT ST_GeometryType(shape) FROM mpts"), "ST_MULTIPOINT");
}

TEST_F(TargetColumn, ColumnDecidesTheStoredDimensions)
{
    EXPECT_EQ(q("INSERT INTO pts(id, shape) VALUES (1, ST_GeomFromText('POINT Z (1 2 3)', 4326))"), "");
    EXPECT_EQ(q("SELECT ST_Is3D(shape), round(ST_X(shape) * 1e6) / 1e6 FROM pts"), "0|1.0");
    // The catalog's geometry_type decides: 3001 is a point with z and m.
    q("UPDATE st_geometry_columns SET geometry_type = 3001 WHERE f_table_name = 'zpts'");
    // Missing z and m are added: z 0 and no measure.
    EXPECT_EQ(q("INSERT INTO zpts(id, shape) VALUES (1, ST_Point(1, 2, 4326))"), "");
    EXPECT_EQ(q("INSERT INTO zpts(id, shape) VALUES (2, ST_GeomFromText('POINT M (1 2 3)', 4326))"), "");
    EXPECT_EQ(q("INSERT INTO zmareas(id, shape) VALUES (1, ST_Geometry(0, 0, NULL, NULL, 5, 10, 4326))"), "");
    EXPECT_EQ(q("SELECT id, ST_Is3D(shape), ST_IsMeasured(shape), ST_Z(shape), quote(ST_M(shape)) FROM zpts"),
              "1|1|1|0.0|NULL\n2|1|1|0.0|3.0");
    EXPECT_EQ(q("SELECT ST_Is3D(shape), ST_IsMeasured(shape), ST_AsText(shape) LIKE 'POLYGON ZM ((% 0.0 NaN,%' "
                "FROM zmareas"),
              "1|1|1");
}

TEST_F(TargetColumn, PointSetterChecksTheColumn)
{
    const char* point = "ST_Point(1, 2, 4326)";
    EXPECT_EQ(with_blob("INSERT INTO lines(shape) VALUES (ST_X(?, 5))", point),
              "ERROR: ST_X Generated point geometry type doesn't match column");
    EXPECT_EQ(with_blob("INSERT INTO mpts(shape) VALUES (ST_Y(?, 5))", point), "");
    EXPECT_EQ(q("SELECT ST_GeometryType(shape), round(ST_MaxY(shape) * 1e6) / 1e6 FROM mpts"), "ST_MULTIPOINT|5.0");
    EXPECT_EQ(with_blob("INSERT INTO pts(shape) VALUES (ST_Z(?, 5))", point), "");
    EXPECT_EQ(q("SELECT ST_Is3D(shape) FROM pts"), "0");
    EXPECT_EQ(q("SELECT ST_AsText(ST_X(ST_Point(1, 2, 4326), 5)) LIKE 'POINT (%'"), "1");
}

TEST(TargetColumnCatalog, InsertWithoutGeometryColumnsTableFails)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded());
    // A coordinate-system table made by hand, without the rest of the catalog.
    conn.query("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL, "
               "falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
    conn.query("INSERT INTO st_spatial_reference_systems VALUES (4326, -400, -400, 1e9, -1e5, 1e4, -1e5, 1e4, 1, "
               "'UNKNOWN')");
    conn.query("CREATE TABLE t(shape)");
    EXPECT_EQ(conn.query("INSERT INTO t VALUES (ST_GeomFromText('POINT (1 2)', 4326))"),
              "ERROR: ST_GeomFromText failed with SQLite error 1:'no such table: main.st_geometry_columns':[2]");
    EXPECT_EQ(conn.query("INSERT INTO t VALUES (ST_Point(1, 2, 4326))"),
              "ERROR: ST_Geometry failed with SQLite error 1:'no such table: main.st_geometry_columns':[2]");
    EXPECT_EQ(conn.query("SELECT ST_GeomFromText('POINT (1 2)', 4326) IS NOT NULL"), "1");
}

}  // namespace
