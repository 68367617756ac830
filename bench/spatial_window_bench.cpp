// Window queries beside SpatiaLite's over 100,000 small polygons in 4326 (squares of 0.004
// degrees every 0.01 degrees; with Arg 1 polygons of 24 vertices, whose blobs store their
// envelope): a 0.01-degree window through the spatial index (st_vtspindex_interface, against
// SpatiaLite's SpatialIndex) with and without the exact ST_Intersects test, and the full scan
// WHERE ST_Intersects(geom, :window) on both. Each iteration queries the next of 256 windows
// at scattered places, bound as a parameter, so the time per iteration is that of one window.
// Both databases live in memory and are built once per shape.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <string>
#include <vector>

#include "bench/bench_sql.h"

// Times window queries on indexed polygon tables, for two polygon shapes and two libraries.
// S_quillet and S_spatialite each keep one in-memory database per shape, built on first use from
// the same cell, polygon and window expressions. S_read_windows then copies the window geometries
// out as blobs, and S_run binds them one after another to a statement prepared once. Since reading
// the windows is the last build step, a full set of them shows that the whole build worked, and
// S_run checks for it.
extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace {

using bench_sql::exec;

constexpr int kWindows = 256;

// 400 x 250 cells of 0.01 degrees from (5, 45); in each, a polygon of 0.004 degrees.
const char* kCells =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
    "SELECT i + 1 AS id, 5.0 + (i % 400) * 0.01 + 0.003 AS x, 45.0 + (i / 400) * 0.01 + 0.003 AS y FROM n";

// The polygon's well-known text: a square, or a ring of 24 vertices around the cell's centre.
std::string S_polygon_wkt(int shape)
{
    if (shape == 0)
        return "printf('POLYGON ((%.6f %.6f, %.6f %.6f, %.6f %.6f, %.6f %.6f, %.6f %.6f))', x, y, x + 0.004, y, "
               "x + 0.004, y + 0.004, x, y + 0.004, x, y)";
    std::string text = "'POLYGON ((' ";
    for (int k = 0; k <= 24; ++k) {
        // The last step, k = 24, wraps to vertex 0, so the ring closes on exactly the same text.
        // With radius 0.002 around (x + 0.002, y + 0.002), vertex 6 lands at (x + 0.002, y +
        // 0.004), and the ring's box equals that of the square.
        const int v = k % 24;
        text += "|| printf('%.6f %.6f', x + 0.002 + 0.002 * cos(" + std::to_string(v) + " * pi() / 12), y + 0.002 + " +
                "0.002 * sin(" + std::to_string(v) + " * pi() / 12))" + (k < 24 ? " || ', ' " : " ");
    }
    return text + "|| '))'";
}

// Windows of 0.01 degrees at scattered places over the cells.
std::string S_windows_sql()
{
    // Row i = 1 starts at x = 5 + 3.929 = 8.929 and y = 45 + 0.149 = 45.149. The largest start in
    // x is 8.989, so windows end by 8.999, inside the cells' limit of 9; in y they end by 47.499,
    // below 47.5. A window meets the boxes of one to four polygons.
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kWindows - 1) +
           ") SELECT i + 1 AS id, 5.0 + ((i * 7919) % 3990) * 0.001 AS x, 45.0 + ((i * 104729) % 2490) * 0.001 AS y "
           "FROM n";
}

const char* kWindowWkt =
    "printf('POLYGON ((%.6f %.6f, %.6f %.6f, %.6f %.6f, %.6f %.6f, %.6f %.6f))', x, y, x + 0.01, y, x + 0.01, "
    "y + 0.01, x, y + 0.01, x, y)";

// A set db means that a build was tried, not that it worked; the number of windows tells that.
struct Database {
    sqlite3* db = nullptr;
    std::vector<std::string> windows;  // the window geometries as blobs of the database's kind
};

bool S_read_windows(Database& d)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(d.db, "SELECT w FROM windows ORDER BY id", -1, &stmt, nullptr) != SQLITE_OK) return false;
    // The column's bytes last only until the next step, so each blob is copied into a string.
    // Ordering by id gives both databases the same sequence of windows.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        d.windows.emplace_back(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    return d.windows.size() == kWindows;
}

const Database& S_quillet(int shape)
{
    // Indexed by shape, which must be 0 or 1, as the registered arguments are. The handle is set
    // by the first call, so later calls return at once.
    static Database made[2];
    Database& d = made[shape];
    if (d.db) return d;
    auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
    sqlite3_auto_extension(entry);
    sqlite3_open(":memory:", &d.db);
    sqlite3_cancel_auto_extension(entry);
    // The chain stops at the first failure. The index exists before the polygons are inserted, and
    // the windows are read back only after their table is filled.
    const bool ok =
        exec(d.db, "SELECT CreateOGCTables()") && exec(d.db, "CREATE TABLE polys(id INTEGER PRIMARY KEY)") &&
        exec(d.db, "SELECT AddGeometryColumn(NULL, 'polys', 'g', 4326, 'polygon')") &&
        exec(d.db, "SELECT CreateSpatialIndex(NULL, 'polys', 'g', 'RTREEXY')") &&
        exec(d.db, "INSERT INTO polys SELECT id, ST_PolyFromText(" + S_polygon_wkt(shape) + ", 4326) FROM (" +
                       kCells + ")") &&
        exec(d.db, "CREATE TABLE windows AS SELECT id, ST_PolyFromText(" + std::string(kWindowWkt) +
                       ", 4326) AS w FROM (" + S_windows_sql() + ")") &&
        S_read_windows(d);
    if (!ok) fprintf(stderr, "quillet database not built\n");
    return d;
}

const Database& S_spatialite(int shape)
{
    static Database made[2];
    Database& d = made[shape];
    if (d.db) return d;
    sqlite3_open(":memory:", &d.db);
    sqlite3_enable_load_extension(d.db, 1);
    char* err = nullptr;
    if (sqlite3_load_extension(d.db, "mod_spatialite", nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "mod_spatialite: %s\n", err ? err : "?");
        sqlite3_free(err);
        // The handle stays open without windows, so S_run skips and the next call does not try to
        // load the extension again.
        return d;
    }
    const bool ok =
        exec(d.db, "SELECT InitSpatialMetadata(1)") && exec(d.db, "CREATE TABLE polys(id INTEGER PRIMARY KEY)") &&
        exec(d.db, "SELECT AddGeometryColumn('polys', 'g', 4326, 'POLYGON', 'XY')") &&
        exec(d.db, "SELECT CreateSpatialIndex('polys', 'g')") &&
        exec(d.db, "INSERT INTO polys SELECT id, PolyFromText(" + S_polygon_wkt(shape) + ", 4326) FROM (" + kCells +
                       ")") &&
        exec(d.db, "CREATE TABLE windows AS SELECT id, PolyFromText(" + std::string(kWindowWkt) + ", 4326) AS w FROM (" +
                       S_windows_sql() + ")") &&
        S_read_windows(d);
    if (!ok) fprintf(stderr, "SpatiaLite database not built\n");
    return d;
}

// One window per iteration, bound as parameter 1, cycling through the windows.
void S_run(benchmark::State& state, const Database& d, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (!d.db || d.windows.size() != kWindows || sqlite3_prepare_v2(d.db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(d.db ? sqlite3_errmsg(d.db) : "database not built");
        return;
    }
    long long rows = 0;
    size_t next = 0;
    for (auto _ : state) {
        const std::string& w = d.windows[next++ % kWindows];
        // The bytes are used in place, not copied; they live in a static Database and outlast the
        // statement.
        sqlite3_bind_blob(stmt, 1, w.data(), static_cast<int>(w.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            state.SkipWithError(sqlite3_errmsg(d.db));
            break;
        }
        rows += sqlite3_column_int64(stmt, 0);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.counters["rows/window"] = state.iterations() ? static_cast<double>(rows) / state.iterations() : 0;
}

void BM_WindowIndexExact_Quillet(benchmark::State& state)
{
    // ?1 appears twice but is bound once. The index names the candidates, and ST_Intersects then
    // drops those whose box meets the window while the shape does not, which can happen near the
    // rounded corners of shape 1.
    S_run(state, S_quillet(state.range(0)),
          "SELECT count(*) FROM polys p WHERE p.id IN (SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = "
          "'polys' AND filter_shape = ?1) AND ST_Intersects(p.g, ?1)");
}
BENCHMARK(BM_WindowIndexExact_Quillet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WindowIndexExact_SpatiaLite(benchmark::State& state)
{
    S_run(state, S_spatialite(state.range(0)),
          "SELECT count(*) FROM polys p WHERE p.id IN (SELECT rowid FROM SpatialIndex WHERE f_table_name = 'polys' "
          "AND search_frame = ?1) AND ST_Intersects(p.g, ?1)");
}
BENCHMARK(BM_WindowIndexExact_SpatiaLite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WindowIndexCandidates_Quillet(benchmark::State& state)
{
    S_run(state, S_quillet(state.range(0)),
          "SELECT count(*) FROM st_vtspindex_interface WHERE f_table_name = 'polys' AND filter_shape = ?1");
}
BENCHMARK(BM_WindowIndexCandidates_Quillet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WindowIndexCandidates_SpatiaLite(benchmark::State& state)
{
    S_run(state, S_spatialite(state.range(0)),
          "SELECT count(*) FROM SpatialIndex WHERE f_table_name = 'polys' AND search_frame = ?1");
}
BENCHMARK(BM_WindowIndexCandidates_SpatiaLite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WindowFullScan_Quillet(benchmark::State& state)
{
    // Without the index subquery, the condition is put to the 100,000 polygons for each window,
    // hence milliseconds as the unit here.
    S_run(state, S_quillet(state.range(0)), "SELECT count(*) FROM polys WHERE ST_Intersects(g, ?1)");
}
BENCHMARK(BM_WindowFullScan_Quillet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WindowFullScan_SpatiaLite(benchmark::State& state)
{
    S_run(state, S_spatialite(state.range(0)), "SELECT count(*) FROM polys WHERE ST_Intersects(g, ?1)");
}
BENCHMARK(BM_WindowFullScan_SpatiaLite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
