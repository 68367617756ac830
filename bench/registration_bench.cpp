// Registering a geometry column in a database that already registers many: AddGeometryColumn on
// a new empty table when 0 or 299 columns (one per table) are registered, that is the 1st and the
// 300th registration, in a native database and a GeoPackage through our library, beside
// SpatiaLite's AddGeometryColumn (mod_spatialite, InitSpatialMetadata(1)). Each iteration
// creates the table, times the registration alone, then drops the table and its catalog rows
// again (not timed), so every iteration registers at the same count. Beside it, the cost of one
// statement in such a database: a one-row INSERT of a point into a registered column. All the
// databases live in memory. Run side by side and compare:
//
//   quillet_bench --benchmark_filter='Registration|RowInsert' --benchmark_repetitions=3
//                 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// The library loaded is QUILLET_BENCH_LIBRARY when set (to time another build of it the same way),
// else the one built with this tree.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <map>
#include <string>
#include <utility>

#include "bench/bench_sql.h"

namespace {

using bench_sql::exec;

enum Engine { kNative = 0, kGeoPackage = 1, kSpatiaLite = 2 };

sqlite3* S_open(Engine engine)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_enable_load_extension(db, 1);
    const char* library = getenv("QUILLET_BENCH_LIBRARY");
    char* err = nullptr;
    const int rc = engine == kSpatiaLite
                       ? sqlite3_load_extension(db, "mod_spatialite", nullptr, &err)
                       : sqlite3_load_extension(db, library ? library : QUILLET_LIB_PATH, "sqlite3_quillet_init", &err);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "load: %s\n", err ? err : "?");
        sqlite3_free(err);
        sqlite3_close(db);
        return nullptr;
    }
    const char* install = engine == kNative       ? "SELECT CreateOGCTables()"
                          : engine == kGeoPackage ? "SELECT CreateGpkgTables(NULL)"
                                                  : "SELECT InitSpatialMetadata(1)";
    if (!exec(db, install)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

std::string S_register_sql(Engine engine, const std::string& table)
{
    if (engine == kSpatiaLite) return "SELECT AddGeometryColumn('" + table + "', 'g', 4326, 'POINT', 'XY')";
    return "SELECT AddGeometryColumn(NULL, '" + table + "', 'g', 4326, 'point')";
}

// Takes the registration of TABLE back: the catalog rows and the table.
bool S_unregister(sqlite3* db, Engine engine, const std::string& table)
{
    switch (engine) {
    case kNative:
        return exec(db, "DELETE FROM st_geometry_columns WHERE f_table_name = '" + table + "'") &&
               exec(db, "DROP TABLE " + table);
    case kGeoPackage:
        return exec(db, "DELETE FROM gpkg_geometry_columns WHERE table_name = '" + table + "'") &&
               exec(db, "DELETE FROM gpkg_contents WHERE table_name = '" + table + "'") &&
               exec(db, "DROP TABLE " + table);
    case kSpatiaLite:
        return exec(db, "SELECT DiscardGeometryColumn('" + table + "', 'g')") && exec(db, "DROP TABLE " + table);
    }
    return false;
}

// The connection of ENGINE with EXISTING registered columns, tables t0 .. t<EXISTING - 1>, made
// once per engine and count.
sqlite3* S_database(Engine engine, int existing)
{
    static std::map<std::pair<int, int>, sqlite3*> made;
    sqlite3*& db = made[{engine, existing}];
    if (db) return db;
    db = S_open(engine);
    for (int i = 0; db && i < existing; ++i) {
        const std::string table = "t" + std::to_string(i);
        if (!exec(db, "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY)") ||
            !exec(db, S_register_sql(engine, table))) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    return db;
}

const char* kEngineNames[3] = {"native", "GeoPackage", "SpatiaLite"};

// Arguments: engine, columns registered before.
void BM_Registration(benchmark::State& state)
{
    const auto engine = static_cast<Engine>(state.range(0));
    sqlite3* db = S_database(engine, static_cast<int>(state.range(1)));
    if (!db) return state.SkipWithError("database not built");
    state.SetLabel(std::string(kEngineNames[engine]) + ", registration " + std::to_string(state.range(1) + 1));
    const std::string table = "newcomer";
    const std::string sql = S_register_sql(engine, table);
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = exec(db, "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY)");
        state.ResumeTiming();
        if (!made || !exec(db, sql)) return state.SkipWithError("registration failed");
        state.PauseTiming();
        const bool undone = S_unregister(db, engine, table);
        state.ResumeTiming();
        if (!undone) return state.SkipWithError("unregistration failed");
    }
}
BENCHMARK(BM_Registration)
    ->ArgNames({"engine", "before"})
    ->ArgsProduct({{kNative, kGeoPackage, kSpatiaLite}, {0, 299}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// Arguments: engine, columns registered besides the one written (0 or 299). One point per
// iteration into the column of table t0 (registered first), through a prepared statement.
void BM_RowInsert(benchmark::State& state)
{
    const auto engine = static_cast<Engine>(state.range(0));
    sqlite3* db = S_database(engine, static_cast<int>(state.range(1)) + 1);
    if (!db) return state.SkipWithError("database not built");
    state.SetLabel(std::string(kEngineNames[engine]) + ", " + std::to_string(state.range(1) + 1) + " registered");
    const char* sql = engine == kSpatiaLite ? "INSERT INTO t0 (g) VALUES (MakePoint(7.5, 46.9, 4326))"
                                            : "INSERT INTO t0 (g) VALUES (ST_Point(7.5, 46.9, 4326))";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return state.SkipWithError(sqlite3_errmsg(db));
    for (auto _ : state) {
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    exec(db, "DELETE FROM t0");
}
BENCHMARK(BM_RowInsert)
    ->ArgNames({"engine", "besides"})
    ->ArgsProduct({{kNative, kGeoPackage, kSpatiaLite}, {0, 299}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
