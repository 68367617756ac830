// How a connection makes its column checks again when its catalogs change: only the checks of the
// tables whose columns changed are made again (a registration costs the same however many columns
// are checked already), a check that could not be made is made at the next making, and the
// statement after a catalog function is not sent back to be prepared again.
#include <gtest/gtest.h>
#include <string>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

constexpr const char* kInstall[2] = {"SELECT CreateOGCTables()", "SELECT CreateGpkgTables()"};
constexpr const char* kSquare = "ST_PolyFromText('POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))', 4326)";

bool failed(const std::string& answer) { return answer.rfind("ERROR", 0) == 0; }

std::string register_sql(const std::string& table)
{
    return "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY); SELECT AddGeometryColumn(NULL, '" + table +
           "', 'geom', 4326, 'multipolygon')";
}

// The triggers of TABLE in temp, each as "rowid name", one a line.
std::string check_rows(SqliteWithQuillet& c, const std::string& table)
{
    return c.query("SELECT rowid || ' ' || name FROM temp.sqlite_master WHERE type = 'trigger' AND tbl_name = '" +
                   table + "' ORDER BY rowid");
}

TEST(ColumnCheckMaking, OnlyTheChangedTablesChecksAreMadeAgain)
{
    for (const int gpkg : {0, 1}) {
        SCOPED_TRACE(gpkg ? "GeoPackage" : "native");
        SqliteWithQuillet c;
        ASSERT_TRUE(c.loaded());
        ASSERT_FALSE(failed(c.query(kInstall[gpkg])));
        ASSERT_FALSE(failed(c.query(register_sql("first"))));
        ASSERT_FALSE(failed(c.query(register_sql("second"))));
        // A row of temp after the checks: a trigger made again now takes a row after it.
        ASSERT_EQ(c.query("CREATE TEMP TABLE marker(x)"), "");
        const std::string first = check_rows(c, "first"), watches = check_rows(c, gpkg ? "gpkg_geometry_columns"
                                                                                        : "st_geometry_columns");
        ASSERT_NE(first, "");
        ASSERT_NE(watches, "");
        // Registering, changing and dropping other columns leaves the first table's checks and
        // the catalog's watches as they were made.
        EXPECT_FALSE(failed(c.query(register_sql("third"))));
        EXPECT_EQ(c.query(gpkg ? "UPDATE gpkg_geometry_columns SET srs_id = 3857 WHERE table_name = 'second'"
                               : "UPDATE st_geometry_columns SET srid = 3857 WHERE f_table_name = 'second'"),
                  "");
        EXPECT_EQ(c.query("DROP TABLE third"), "");
        EXPECT_EQ(check_rows(c, "first"), first);
        EXPECT_EQ(check_rows(c, gpkg ? "gpkg_geometry_columns" : "st_geometry_columns"), watches);
        // ... and every column is checked by what its catalog row says now.
        EXPECT_EQ(c.query("INSERT INTO first(geom) VALUES (" + std::string(kSquare) +
                          "); SELECT ST_GeometryType(geom) FROM first"),
                  "ST_MULTIPOLYGON");
        EXPECT_EQ(c.query("INSERT INTO second(geom) VALUES (" + std::string(kSquare) + ")"),
                  "ERROR: ST_PolyFromText: mismatch in coordinate reference systems (3857 != 4326)");
        EXPECT_EQ(c.query("SELECT count(*) FROM temp.sqlite_master WHERE tbl_name = 'third'"), "0");
    }
}

// A column whose checks could not be made (a TEMP trigger of the name was there) is checked once
// the next making, for any other column, finds it can be.
TEST(ColumnCheckMaking, ChecksThatCouldNotBeMadeAreMadeAtTheNextMaking)
{
    for (const int gpkg : {0, 1}) {
        SCOPED_TRACE(gpkg ? "GeoPackage" : "native");
        SqliteWithQuillet c;
        ASSERT_TRUE(c.loaded());
        ASSERT_FALSE(failed(c.query(kInstall[gpkg])));
        const std::string squatter = "\"st_colcheck insert 4:main.early.geom\"";
        ASSERT_EQ(c.query("CREATE TABLE early(id INTEGER PRIMARY KEY, geom BLOB); CREATE TEMP TRIGGER " + squatter +
                          " AFTER INSERT ON early BEGIN SELECT 1; END"),
                  "");
        ASSERT_EQ(c.query(gpkg ? "INSERT INTO gpkg_contents(table_name, data_type, identifier, srs_id) VALUES "
                                 "('early', 'features', 'early', 4326); INSERT INTO gpkg_geometry_columns VALUES "
                                 "('early', 'geom', 'MULTIPOLYGON', 4326, 0, 0)"
                               : "INSERT INTO st_geometry_columns(f_table_name, f_geometry_column, geometry_type, "
                                 "coord_dimension, srid, spatial_index_type) VALUES ('early', 'geom', 6, 2, 4326, "
                                 "'NONE')"),
                  "");
        ASSERT_EQ(c.query("DROP TRIGGER temp." + squatter), "");
        EXPECT_FALSE(failed(c.query(register_sql("later"))));
        EXPECT_EQ(c.query("INSERT INTO early(geom) VALUES (" + std::string(kSquare) +
                          "); SELECT ST_GeometryType(geom) FROM early"),
                  "ST_MULTIPOLYGON");
        EXPECT_TRUE(failed(c.query("INSERT INTO early(geom) VALUES (ST_Point(1, 2, 4326))")));
    }
}

// The checks a catalog function compares inside its savepoint (or a transaction) are compared
// again once it commits: the next statement that writes finds them current and is not sent back
// to be prepared again (which reloads every schema of the connection).
TEST(ColumnCheckMaking, StatementAfterACatalogFunctionIsNotPreparedAgain)
{
    for (const int gpkg : {0, 1}) {
        for (const bool transaction : {false, true}) {
            SCOPED_TRACE(std::string(gpkg ? "GeoPackage" : "native") + (transaction ? ", in a transaction" : ""));
            SqliteWithQuillet c;
            ASSERT_TRUE(c.loaded());
            ASSERT_FALSE(failed(c.query(kInstall[gpkg])));
            ASSERT_FALSE(failed(c.query(std::string(transaction ? "BEGIN; " : "") + register_sql("parcels") +
                                        (transaction ? "; COMMIT" : ""))));
            const std::string insert = "INSERT INTO parcels(geom) VALUES (" + std::string(kSquare) + ")";
            sqlite3_stmt* stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(c.db(), insert.c_str(), -1, &stmt, nullptr), SQLITE_OK);
            EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(c.db());
            EXPECT_EQ(sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0), 0);
            sqlite3_finalize(stmt);
            EXPECT_EQ(c.query("SELECT ST_GeometryType(geom) FROM parcels"), "ST_MULTIPOLYGON");
        }
    }
}

// The number by which the insert check of TABLE.geom names its column's declaration.
std::string check_number(SqliteWithQuillet& c, const std::string& table)
{
    return c.query("SELECT CAST(substr(sql, instr(sql, 'GeometryColumnShape(NEW.\"geom\",') + 31) AS INTEGER) FROM "
                   "temp.sqlite_master WHERE name = 'st_colcheck insert 4:main." + table + ".geom'");
}

std::string set_srid(int gpkg, const std::string& table, int srid)
{
    const std::string value = std::to_string(srid);
    return gpkg ? "UPDATE gpkg_geometry_columns SET srs_id = " + value + " WHERE table_name = '" + table + "'"
                : "UPDATE st_geometry_columns SET srid = " + value + " WHERE f_table_name = '" + table + "'";
}

// The triggers name a column's declaration by a number. A column whose declaration changes again
// and again gets a number for each; the numbers no trigger can name any more are forgotten once
// the checks are made outside a transaction (so the connection's record does not grow with every
// change), never those of the columns checked, and never inside a transaction, whose rollback
// brings back triggers that name the numbers of before. A number the connection does not know
// checks nothing: it is an error.
TEST(ColumnCheckMaking, NumbersOfDeclarationsStayWhileATriggerMayNameThem)
{
    for (const int gpkg : {0, 1}) {
        for (const bool transaction : {false, true}) {
            SCOPED_TRACE(std::string(gpkg ? "GeoPackage" : "native") + (transaction ? ", in a transaction" : ""));
            SqliteWithQuillet c;
            ASSERT_TRUE(c.loaded());
            ASSERT_FALSE(failed(c.query(kInstall[gpkg])));
            ASSERT_FALSE(failed(c.query(register_sql("kept"))));
            ASSERT_FALSE(failed(c.query(register_sql("churn"))));
            const std::string kept = check_number(c, "kept"), first = check_number(c, "churn");
            ASSERT_GT(std::stoi(kept), 0);
            ASSERT_GT(std::stoi(first), 0);
            ASSERT_NE(kept, first);
            if (transaction) { ASSERT_EQ(c.query("BEGIN"), ""); }
            for (int i = 0; i < 40; ++i) ASSERT_EQ(c.query(set_srid(gpkg, "churn", i == 39 ? 3857 : 5000 + i)), "");
            // The last change gave 3857.
            EXPECT_EQ(check_number(c, "kept"), kept);
            EXPECT_NE(check_number(c, "churn"), first);
            EXPECT_EQ(c.query("INSERT INTO churn(geom) VALUES (" + std::string(kSquare) + ")"),
                      "ERROR: ST_PolyFromText: mismatch in coordinate reference systems (3857 != 4326)");
            EXPECT_EQ(c.query("INSERT INTO kept(geom) VALUES (" + std::string(kSquare) + ")"), "");
            const std::string probe = "SELECT GeometryColumnCheck(ST_MPolyFromText('MULTIPOLYGON (((0 0, 1 0, 1 1, "
                                      "0 1, 0 0)))', 4326), " + first + ")";
            if (transaction) {
                // Inside the transaction the first number stays: the rollback brings back the
                // triggers that name it, which check by the declaration they were made with.
                EXPECT_EQ(c.query(probe), "0");
                ASSERT_EQ(c.query("ROLLBACK"), "");
                EXPECT_EQ(check_number(c, "churn"), first);
                EXPECT_EQ(c.query("INSERT INTO churn(geom) VALUES (" + std::string(kSquare) +
                                  "); SELECT count(*) FROM churn"),
                          "1");
            } else {
                EXPECT_EQ(c.query(probe), "ERROR: GeometryColumnCheck: no column check " + first +
                                              " in this connection; run SELECT RefreshGeometryColumnChecks() to make "
                                              "the checks again");
            }
            EXPECT_EQ(
                c.query("INSERT INTO kept(geom) VALUES (" + std::string(kSquare) + "); SELECT count(*) FROM kept"),
                transaction ? "1" : "2");
            EXPECT_EQ(c.query("SELECT GeometryColumnShape(x'00', 2147483647, NULL)"),
                      "ERROR: GeometryColumnShape: no column check 2147483647 in this connection; run SELECT "
                      "RefreshGeometryColumnChecks() to make the checks again");
        }
    }
}

}  // namespace
