// Bulk writes into registered geometry columns, which the connection checks at every write:
// 100,000 rows per statement (one transaction) into a native or GeoPackage table, with and
// without a spatial index, written by a constructor (points into a point column; polygons into a
// multipolygon column, each stored as a multipolygon of one part) or copied bare from another
// table. Beside them, the same loads into SpatiaLite (mod_spatialite, in memory): AddGeometryColumn
// and CreateSpatialIndex, MakePoint for points and CastToMultiPolygon(PolyFromText(...)) for the
// polygons, which SpatiaLite's checks would refuse as single polygons. The RowByRow rows write the
// same polygons as an application's loop does (Python's executemany): one prepared INSERT bound
// and stepped per row inside one transaction, each row a statement of its own, into an indexed
// multipolygon column (a GeoPackage's here, promoting each polygon; SpatiaLite's with
// CastToMultiPolygon and its spatial index). Run side by side, in random interleaved order, and
// compare the medians:
//
//   quillet_bench --benchmark_filter=ColumnWrite --benchmark_repetitions=5
//                 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// The library loaded is QUILLET_BENCH_LIBRARY when set (to time another build of it the same way),
// else the one built with this tree.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "bench/bench_sql.h"

namespace {

constexpr int kRows = 100000;

using bench_sql::exec;

sqlite3* open_quillet()
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_enable_load_extension(db, 1);
    const char* library = getenv("QUILLET_BENCH_LIBRARY");
    char* err = nullptr;
    if (sqlite3_load_extension(db, library ? library : QUILLET_LIB_PATH, "sqlite3_quillet_init", &err) != SQLITE_OK) {
        fprintf(stderr, "load: %s\n", err ? err : "?");
        sqlite3_free(err);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Coordinates of row i, scattered over the Swiss plateau in degrees.
std::string S_rows_sql()
{
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows - 1) +
           ") SELECT 6.0 + ((i * 7919) % 30000) / 10000.0 AS x, 46.0 + ((i * 104729) % 10000) / 10000.0 AS y FROM n";
}

std::string S_square_sql()
{
    return "printf('POLYGON ((%.5f %.5f, %.5f %.5f, %.5f %.5f, %.5f %.5f, %.5f %.5f))', x, y, x + 0.001, y, "
           "x + 0.001, y + 0.001, x, y + 0.001, x, y)";
}

// A connection of the catalog form with the source rows (points and squares, as blobs of that
// form) in table src; made once per form.
sqlite3* S_connection(bool geopackage)
{
    static sqlite3* made[2] = {nullptr, nullptr};
    sqlite3*& db = made[geopackage ? 1 : 0];
    if (db) return db;
    db = open_quillet();
    const bool ok = db && exec(db, geopackage ? "SELECT CreateGpkgTables(NULL)" : "SELECT CreateOGCTables()") &&
                    exec(db, "CREATE TABLE src AS SELECT ST_Point(x, y, 4326) AS p, ST_PolyFromText(" + S_square_sql() +
                                 ", 4326) AS a FROM (" + S_rows_sql() + ")");
    if (!ok) db = nullptr;
    return db;
}

enum Write { kPointsThroughConstructor, kPolygonsIntoMulti, kPointsCopied };

// Arguments: the write, GeoPackage (0/1), spatial index (0/1).
void BM_ColumnWrite(benchmark::State& state)
{
    const auto write = static_cast<Write>(state.range(0));
    const bool geopackage = state.range(1) != 0, indexed = state.range(2) != 0;
    sqlite3* db = S_connection(geopackage);
    if (!db) return state.SkipWithError("connection not made");
    const char* type = write == kPolygonsIntoMulti ? "multipolygon" : "point";
    const std::string fill =
        write == kPointsThroughConstructor ? "INSERT INTO t(g) SELECT ST_Point(x, y, 4326) FROM (" + S_rows_sql() + ")"
        : write == kPolygonsIntoMulti      ? "INSERT INTO t(g) SELECT ST_PolyFromText(" + S_square_sql() +
                                            ", 4326) FROM (" + S_rows_sql() + ")"
                                           : std::string("INSERT INTO t(g) SELECT p FROM src");
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY)") &&
                          exec(db, std::string("SELECT AddGeometryColumn(NULL, 't', 'g', 4326, '") + type + "')") &&
                          (!indexed || exec(db, "SELECT CreateSpatialIndex(NULL, 't', 'g', 'RTREEXY')"));
        if (!made) return state.SkipWithError("table not made");
        state.ResumeTiming();
        if (!exec(db, fill)) state.SkipWithError("fill failed");
        state.PauseTiming();
        exec(db, "SELECT DropGeometryMetadata(NULL, 't')");
        exec(db, "DROP TABLE t");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ColumnWrite)
    ->ArgNames({"write", "gpkg", "index"})
    ->ArgsProduct({{kPointsThroughConstructor, kPolygonsIntoMulti, kPointsCopied}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// SpatiaLite's connection with the source rows (its point blobs) in table src; made once.
sqlite3* S_peer_connection()
{
    static sqlite3* db = [] {
        sqlite3* made = nullptr;
        sqlite3_open(":memory:", &made);
        sqlite3_enable_load_extension(made, 1);
        char* err = nullptr;
        if (sqlite3_load_extension(made, "mod_spatialite", nullptr, &err) != SQLITE_OK) {
            fprintf(stderr, "load mod_spatialite: %s\n", err ? err : "?");
            sqlite3_free(err);
            sqlite3_close(made);
            return static_cast<sqlite3*>(nullptr);
        }
        const bool ok = exec(made, "SELECT InitSpatialMetadata(1)") &&
                        exec(made, "CREATE TABLE src AS SELECT MakePoint(x, y, 4326) AS p FROM (" + S_rows_sql() + ")");
        if (!ok) {
            sqlite3_close(made);
            made = nullptr;
        }
        return made;
    }();
    return db;
}

// Arguments: the write, spatial index (0/1).
void BM_ColumnWritePeer(benchmark::State& state)
{
    const auto write = static_cast<Write>(state.range(0));
    const bool indexed = state.range(1) != 0;
    sqlite3* db = S_peer_connection();
    if (!db) return state.SkipWithError("SpatiaLite not loaded");
    const char* type = write == kPolygonsIntoMulti ? "MULTIPOLYGON" : "POINT";
    const std::string fill =
        write == kPointsThroughConstructor ? "INSERT INTO t(g) SELECT MakePoint(x, y, 4326) FROM (" + S_rows_sql() + ")"
        : write == kPolygonsIntoMulti      ? "INSERT INTO t(g) SELECT CastToMultiPolygon(PolyFromText(" + S_square_sql() +
                                            ", 4326)) FROM (" + S_rows_sql() + ")"
                                           : std::string("INSERT INTO t(g) SELECT p FROM src");
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY)") &&
                          exec(db, std::string("SELECT AddGeometryColumn('t', 'g', 4326, '") + type + "', 'XY')") &&
                          (!indexed || exec(db, "SELECT CreateSpatialIndex('t', 'g')"));
        if (!made) return state.SkipWithError("table not made");
        state.ResumeTiming();
        if (!exec(db, fill)) state.SkipWithError("fill failed");
        state.PauseTiming();
        if (indexed) exec(db, "SELECT DisableSpatialIndex('t', 'g'); DROP TABLE idx_t_g");
        exec(db, "SELECT DiscardGeometryColumn('t', 'g'); DROP TABLE t");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ColumnWritePeer)
    ->ArgNames({"write", "index"})
    ->ArgsProduct({{kPointsThroughConstructor, kPolygonsIntoMulti, kPointsCopied}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The polygon blobs of the source rows of a connection, read once per connection.
std::vector<std::string> S_polygon_blobs(sqlite3* db, const char* sql)
{
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out.emplace_back(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                         static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

// Steps INSERT once per blob, each bound as the one parameter, inside one transaction.
bool S_insert_row_by_row(sqlite3* db, const char* insert, const std::vector<std::string>& blobs)
{
    sqlite3_stmt* stmt = nullptr;
    if (!exec(db, "BEGIN") || sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    for (const std::string& b : blobs) {
        sqlite3_bind_blob(stmt, 1, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
        ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    if (!ok) fprintf(stderr, "row by row: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return exec(db, "COMMIT") && ok;
}

// Polygons promoted row by row into the indexed multipolygon column of a GeoPackage.
void BM_ColumnWriteRowByRow(benchmark::State& state)
{
    sqlite3* db = S_connection(true);
    if (!db) return state.SkipWithError("connection not made");
    static const std::vector<std::string> blobs = S_polygon_blobs(db, "SELECT a FROM src");
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY)") &&
                          exec(db, "SELECT AddGeometryColumn(NULL, 't', 'g', 4326, 'multipolygon')") &&
                          exec(db, "SELECT CreateSpatialIndex(NULL, 't', 'g', 'RTREEXY')");
        if (!made) return state.SkipWithError("table not made");
        state.ResumeTiming();
        if (!S_insert_row_by_row(db, "INSERT INTO t(g) VALUES (?)", blobs)) state.SkipWithError("fill failed");
        state.PauseTiming();
        exec(db, "SELECT DropGeometryMetadata(NULL, 't')");
        exec(db, "DROP TABLE t");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ColumnWriteRowByRow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same polygons into SpatiaLite's indexed multipolygon column, cast row by row.
void BM_ColumnWriteRowByRowPeer(benchmark::State& state)
{
    sqlite3* db = S_peer_connection();
    if (!db) return state.SkipWithError("SpatiaLite not loaded");
    static const std::vector<std::string> blobs =
        S_polygon_blobs(db, ("SELECT PolyFromText(" + S_square_sql() + ", 4326) FROM (" + S_rows_sql() + ")").c_str());
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY)") &&
                          exec(db, "SELECT AddGeometryColumn('t', 'g', 4326, 'MULTIPOLYGON', 'XY')") &&
                          exec(db, "SELECT CreateSpatialIndex('t', 'g')");
        if (!made) return state.SkipWithError("table not made");
        state.ResumeTiming();
        if (!S_insert_row_by_row(db, "INSERT INTO t(g) VALUES (CastToMultiPolygon(?))", blobs))
            state.SkipWithError("fill failed");
        state.PauseTiming();
        exec(db, "SELECT DisableSpatialIndex('t', 'g'); DROP TABLE idx_t_g");
        exec(db, "SELECT DiscardGeometryColumn('t', 'g'); DROP TABLE t");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ColumnWriteRowByRowPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
