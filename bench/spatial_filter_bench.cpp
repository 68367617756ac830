// Spatial-filter join beside SpatiaLite's: 10,000 windows joined with 100,000 polygons through
// st_vtspindex_interface (f_table_name given) over an R-tree, and the same data through
// SpatiaLite's SpatialIndex (search_frame) with and without its exact ST_Intersects test; a
// plain SQL join over the same R-tree shows the floor. Also a full scan of
// st_spatial_reference_systems and the per-row cost of INSERT ... SELECT through a
// constructor into a registered column. Both databases live in memory and are built once.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <string>

#include "bench/bench_sql.h"

extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace {

// Grid of 316 x 316 squares of 80 m every 100 m, and windows of 150 m at scattered places.
const char* kGrid =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99855) "
    "SELECT i + 1 AS id, (i % 316) * 100.0 AS x, (i / 316) * 100.0 AS y FROM n";
const char* kWindows =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
    "SELECT i + 1 AS id, ((i * 7919) % 31450) * 1.0 AS x, ((i * 104729) % 31450) * 1.0 AS y FROM n";

using bench_sql::exec;

long long count(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    else fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return n;
}

std::string square(const char* x, const char* y, const char* size)
{
    return std::string("printf('POLYGON ((%f %f, %f %f, %f %f, %f %f, %f %f))', ") + x + ", " + y + ", " + x + " + " +
           size + ", " + y + ", " + x + " + " + size + ", " + y + " + " + size + ", " + x + ", " + y + " + " + size +
           ", " + x + ", " + y + ")";
}

sqlite3* quillet_db()
{
    static sqlite3* db = [] {
        auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
        sqlite3_auto_extension(entry);
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_cancel_auto_extension(entry);
        const bool ok =
            exec(d, "SELECT CreateOGCTables()") && exec(d, "CREATE TABLE polys(id INTEGER PRIMARY KEY, g geometryblob)") &&
            exec(d, "INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, coord_dimension, "
                    "srid, spatial_index_type) VALUES ('polys', 'g', 3, 2, 32631, NULL)") &&
            exec(d, std::string("INSERT INTO polys SELECT id, ST_PolyFromText(") + square("x", "y", "80") +
                        ", 32631) FROM (" + kGrid + ")") &&
            exec(d, "SELECT CreateSpatialIndex(NULL, 'polys', 'g', 'RTREEXY')") &&
            exec(d, "CREATE TABLE windows(id INTEGER PRIMARY KEY, g BLOB)") &&
            exec(d, std::string("INSERT INTO windows SELECT id, ST_PolyFromText(") + square("x", "y", "150") +
                        ", 32631) FROM (" + kWindows + ")");
        return ok ? d : nullptr;
    }();
    return db;
}

sqlite3* spatialite_db()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_enable_load_extension(d, 1);
        char* err = nullptr;
        if (sqlite3_load_extension(d, "mod_spatialite", nullptr, &err) != SQLITE_OK) {
            fprintf(stderr, "mod_spatialite: %s\n", err ? err : "?");
            sqlite3_free(err);
            sqlite3_close(d);
            return static_cast<sqlite3*>(nullptr);
        }
        const bool ok = exec(d, "SELECT InitSpatialMetadata(1)") &&
                        exec(d, "CREATE TABLE polys(id INTEGER PRIMARY KEY)") &&
                        exec(d, "SELECT AddGeometryColumn('polys', 'g', 32631, 'POLYGON', 'XY')") &&
                        exec(d, "SELECT CreateSpatialIndex('polys', 'g')") &&
                        exec(d, std::string("INSERT INTO polys SELECT id, BuildMbr(x, y, x + 80, y + 80, 32631) FROM (") +
                                    kGrid + ")") &&
                        exec(d, "CREATE TABLE windows(id INTEGER PRIMARY KEY, g BLOB)") &&
                        exec(d, std::string("INSERT INTO windows SELECT id, BuildMbr(x, y, x + 150, y + 150, 32631) "
                                            "FROM (") +
                                    kWindows + ")");
        return ok ? d : nullptr;
    }();
    return db;
}

void run_count(benchmark::State& state, sqlite3* db, const char* sql)
{
    if (!db) {
        state.SkipWithError("database not built");
        return;
    }
    long long n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = count(db, sql));
    state.counters["rows"] = static_cast<double>(n);
}

void BM_QuilletFilterJoin(benchmark::State& state)
{
    run_count(state, quillet_db(),
              "SELECT count(*) FROM windows w, st_vtspindex_interface s, polys p WHERE s.f_table_name = 'polys' AND "
              "s.filter_shape = w.g AND p.rowid = s.rowid");
}
BENCHMARK(BM_QuilletFilterJoin)->Unit(benchmark::kMillisecond);

// The floor: the same join written against the R-tree in plain SQL, with the windows' boxes
// precomputed.
void BM_RtreeJoinReference(benchmark::State& state)
{
    sqlite3* db = quillet_db();
    if (db && !exec(db, "CREATE TABLE IF NOT EXISTS boxes AS SELECT ST_MinX(g) AS x0, ST_MaxX(g) AS x1, ST_MinY(g) "
                        "AS y0, ST_MaxY(g) AS y1 FROM windows"))
        db = nullptr;
    run_count(state, db,
              "SELECT count(*) FROM boxes w, \"st_spindex__polys_g\" r, polys p WHERE r.minx <= w.x1 AND r.maxx >= "
              "w.x0 AND r.miny <= w.y1 AND r.maxy >= w.y0 AND p.rowid = r.pkid");
}
BENCHMARK(BM_RtreeJoinReference)->Unit(benchmark::kMillisecond);

void BM_SpatiaLiteIndexJoinWithIntersects(benchmark::State& state)
{
    run_count(state, spatialite_db(),
              "SELECT count(*) FROM windows w, polys p WHERE p.rowid IN (SELECT rowid FROM SpatialIndex WHERE "
              "f_table_name = 'polys' AND search_frame = w.g) AND ST_Intersects(p.g, w.g)");
}
BENCHMARK(BM_SpatiaLiteIndexJoinWithIntersects)->Unit(benchmark::kMillisecond);

void BM_SpatiaLiteIndexJoin(benchmark::State& state)
{
    run_count(state, spatialite_db(),
              "SELECT count(*) FROM windows w, polys p WHERE p.rowid IN (SELECT rowid FROM SpatialIndex WHERE "
              "f_table_name = 'polys' AND search_frame = w.g)");
}
BENCHMARK(BM_SpatiaLiteIndexJoin)->Unit(benchmark::kMillisecond);

void BM_CoordinateSystemTableFullScan(benchmark::State& state)
{
    run_count(state, quillet_db(), "SELECT count(srtext) + count(auth_name) FROM st_spatial_reference_systems");
}
BENCHMARK(BM_CoordinateSystemTableFullScan)->Unit(benchmark::kMillisecond);

// Registered point column of 10,000 rows for the per-row costs below.
bool S_points_table(sqlite3* db)
{
    return db && exec(db, "CREATE TABLE IF NOT EXISTS pts(id INTEGER PRIMARY KEY, g geometryblob)") &&
           exec(db, "INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, coord_dimension, "
                    "srid, spatial_index_type) SELECT 'pts', 'g', 1, 2, 32631, 'NONE' WHERE NOT EXISTS (SELECT 1 FROM "
                    "st_geometry_columns WHERE f_table_name = 'pts')");
}

// INSERT ... SELECT through a constructor: the statement reads as a SELECT, so its rows are not
// shaped to the column; the INSERT of one row is.
void BM_InsertSelectIntoRegisteredColumn(benchmark::State& state)
{
    sqlite3* db = quillet_db();
    if (!S_points_table(db)) {
        state.SkipWithError("table not built");
        return;
    }
    for (auto _ : state) {
        exec(db, "DELETE FROM pts");
        exec(db, "INSERT INTO pts(g) VALUES (ST_X(ST_Point(1, 2, 32631), 3))");
        exec(db, "INSERT INTO pts(g) SELECT ST_Point(id, id, 32631) FROM polys WHERE id <= 10000");
    }
    state.SetItemsProcessed(state.iterations() * 10001);
}
BENCHMARK(BM_InsertSelectIntoRegisteredColumn)->Unit(benchmark::kMillisecond);

// UPDATE through a constructor and through a setter: each row's result is shaped to the
// registered column.
void BM_UpdateRegisteredColumn(benchmark::State& state)
{
    sqlite3* db = quillet_db();
    if (!S_points_table(db) || !exec(db, "DELETE FROM pts") ||
        !exec(db, "INSERT INTO pts(id) SELECT id FROM polys WHERE id <= 10000")) {
        state.SkipWithError("table not built");
        return;
    }
    const char* sql = state.range(0) ? "UPDATE pts SET g = ST_X(g, id)" : "UPDATE pts SET g = ST_Point(id, id, 32631)";
    if (state.range(0)) exec(db, "UPDATE pts SET g = ST_Point(id, id, 32631)");
    for (auto _ : state) exec(db, sql);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UpdateRegisteredColumn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
