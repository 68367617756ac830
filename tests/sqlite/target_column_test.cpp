// What a column registered in the native catalog holds, whatever function wrote the value:
// constructors and point setters in an INSERT or UPDATE, through the built libquillet. The
// columns are registered by hand, so the connection's checks are refreshed after them.
#include <gtest/gtest.h>
#include <string>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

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
        ASSERT_EQ(q("SELECT RefreshGeometryColumnChecks()"), "6");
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
              "ERROR: ST_X: Generated geometry type doesn't match column");
    EXPECT_EQ(with_blob("INSERT INTO mpts(shape) VALUES (ST_Y(?, 5))", point), "");
    EXPECT_EQ(q("SELECT ST_GeometryType(shape), round(ST_MaxY(shape) * 1e6) / 1e6 FROM mpts"), "ST_MULTIPOINT|5.0");
    EXPECT_EQ(with_blob("INSERT INTO pts(shape) VALUES (ST_Z(?, 5))", point), "");
    EXPECT_EQ(q("SELECT ST_Is3D(shape) FROM pts"), "0");
    EXPECT_EQ(q("SELECT ST_AsText(ST_X(ST_Point(1, 2, 4326), 5)) LIKE 'POINT (%'"), "1");
    // Every row of an UPDATE is shaped to the column; a later statement sees a changed catalog.
    EXPECT_EQ(q("UPDATE pts SET shape = ST_M(shape, id)"), "");
    EXPECT_EQ(q("SELECT count(*), sum(ST_IsMeasured(shape)) FROM pts"), "1|0");
    EXPECT_EQ(q("UPDATE st_geometry_columns SET geometry_type = 2 WHERE f_table_name = 'pts'"), "");
    EXPECT_EQ(q("UPDATE pts SET shape = ST_Y(shape, 7)"), "ERROR: ST_Y: Generated geometry type doesn't match column");
}

// A database without st_geometry_columns registers no column: its tables take what they are
// given, and a write is no reason to look for the catalog.
TEST(TargetColumnCatalog, InsertWithoutGeometryColumnsTableChecksNothing)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded());
    // A coordinate-system table made by hand, without the rest of the catalog.
    conn.query("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL, "
               "falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
    conn.query("INSERT INTO st_spatial_reference_systems VALUES (4326, -400, -400, 1e9, -1e5, 1e4, -1e5, 1e4, 1, "
               "'UNKNOWN')");
    conn.query("CREATE TABLE t(shape)");
    EXPECT_EQ(conn.query("INSERT INTO t VALUES (ST_GeomFromText('POINT (1 2)', 4326))"), "");
    EXPECT_EQ(conn.query("INSERT INTO t VALUES (ST_Point(1, 2, 4326))"), "");
    EXPECT_EQ(conn.query("SELECT group_concat(ST_AsText(shape), ', ') FROM t"), "POINT ( 1.0 2.0), POINT ( 1.0 2.0)");
}

}  // namespace
