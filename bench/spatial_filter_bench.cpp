// Spatial-filter join beside SpatiaLite's: 10,000 windows joined with 100,000 polygons through
// st_vtspindex_interface (f_table_name given) over an R-tree, and the same data through
// SpatiaLite's SpatialIndex (search_frame) with and without its exact ST_Intersects test; a
// plain SQL join over the same R-tree shows the floor. Also a full scan of
// st_spatial_reference_systems and the per-row cost of INSERT ... SELECT through a
// constructor into a registered column. Both databases live in memory and are built once.
//
// The candidate cost per window: 1,000,000 points in 32632 with an R-tree, windows of about 10,
// 1,000 and 10,000 points, counted through st_vtspindex_interface (native file),
// temp.st_gpvtspindex_interface (GeoPackage), SpatiaLite's SpatialIndex and the native R-tree
// queried directly. Each iteration counts the next of 32 windows of its size. Run them
// interleaved and compare the medians:
//
//   quillet_bench --benchmark_filter=FilterCandidates --benchmark_repetitions=5
//                 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <math.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string>
#include <vector>

#include "bench/bench_sql.h"

// Times spatial-filter queries on in-memory databases that are built on first use and kept in
// static variables. The joins go through run_count, which runs one complete statement per
// iteration against the database from quillet_db or spatialite_db. The FilterCandidates benchmarks
// go through S_count_windows instead, which prepares one statement and binds another window in
// each iteration; S_points and S_spatialite_points supply the points and windows. Databases are
// built while the arguments of these two runners are evaluated, so ahead of the timed loop. A
// build that failed is not tried again.
extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace {

// Grid of 316 x 316 squares of 80 m every 100 m, and windows of 150 m at scattered places.
const char* kGrid =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99855) "
    "SELECT i + 1 AS id, (i % 316) * 100.0 AS x, (i / 316) * 100.0 AS y FROM n";
// Starts lie between 0 and 31,449 on each axis, and 31,449 + 150 stays below the 31,600 m that the
// 316 cells span. Row i = 1 starts at x = 7,919 and y = 104,729 % 31,450 = 10,379. On each axis a
// window meets two or three squares, so four to nine in all.
const char* kWindows =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
    "SELECT i + 1 AS id, ((i * 7919) % 31450) * 1.0 AS x, ((i * 104729) % 31450) * 1.0 AS y FROM n";

using bench_sql::exec;

// Prepares, steps once and finalizes on each call, so a caller that times it also times parsing
// and planning. A result of -1 means that preparing failed or no row came; the message then goes
// to stderr.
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

// Returns SQL text, not a polygon: the arguments are pasted in as expressions, so column names
// work as well as numbers. With "x", "y" and "80", a row at (100, 0) gives the corners 100 0, 180
// 0, 180 80, 100 80 and again 100 0, which closes the ring.
std::string square(const char* x, const char* y, const char* size)
{
    return std::string("printf('POLYGON ((%f %f, %f %f, %f %f, %f %f, %f %f))', ") + x + ", " + y + ", " + x + " + " +
           size + ", " + y + ", " + x + " + " + size + ", " + y + " + " + size + ", " + x + ", " + y + " + " + size +
           ", " + x + ", " + y + ")";
}

// The lambda runs on the first call and its result is kept, null included. The join, scan, insert
// and update benchmarks share this connection, so tables they add remain for later ones.
sqlite3* quillet_db()
{
    static sqlite3* db = [] {
        auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
        // SQLite calls registered entry points whenever a connection opens. Registering just
        // before the open and cancelling just after it loads the functions into this connection
        // and keeps them out of those opened later, such as SpatiaLite's.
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
            // The lambda declares no return type, so its returns must agree; a bare nullptr would
            // have a type other than sqlite3*.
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

// For the joins, one iteration covers all 10,000 windows. The rows counter holds the result of the
// last iteration, so joins can be checked for equal work; it is -1 if that statement failed.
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
    // Two boxes meet when each starts no later than the other ends, on both axes. In x, a window
    // from 0 to 150 meets the square 100 to 180 but not 200 to 280, since 200 > 150. Touching
    // edges count.
    run_count(state, db,
              "SELECT count(*) FROM boxes w, \"st_spindex__polys_g\" r, polys p WHERE r.minx <= w.x1 AND r.maxx >= "
              "w.x0 AND r.miny <= w.y1 AND r.maxy >= w.y0 AND p.rowid = r.pkid");
}
BENCHMARK(BM_RtreeJoinReference)->Unit(benchmark::kMillisecond);

// The statement of BM_SpatiaLiteIndexJoin differs only in lacking the last condition, so the gap
// between the two timings is the price of the exact test.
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
    // count(column) skips nulls, so the sum is the number of filled values, not of rows. Naming
    // the columns makes the scan fetch them.
    run_count(state, quillet_db(), "SELECT count(srtext) + count(auth_name) FROM st_spatial_reference_systems");
}
BENCHMARK(BM_CoordinateSystemTableFullScan)->Unit(benchmark::kMillisecond);

// Registered point column of 10,000 rows for the per-row costs below.
bool S_points_table(sqlite3* db)
{
    // The insert and update benchmarks both call this, so the two guards keep the table and its
    // registration from being added twice. Old rows stay; the callers delete them.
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
    // The inserted rows have a null g, so the setter needs points put in place first, outside the
    // timing. Row 7 then holds (7, 7) and gets x = 7 again, so repeated iterations start from
    // equal data.
    if (state.range(0)) exec(db, "UPDATE pts SET g = ST_Point(id, id, 32631)");
    for (auto _ : state) exec(db, sql);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UpdateRegisteredColumn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1,000,000 points scattered over a square of 100 km: about 10,000 points per km².
constexpr int kPoints = 1000000;
constexpr int kPerSize = 32;
// Row i = 1 lies at (400791.9, 5010472.9). Both moduli are primes near 1,000,000: x does not
// repeat within the table, and y repeats only for the last 17 rows.
const char* kPoints1M =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
    "SELECT 400000.0 + ((i * 7919) % 1000003) * 0.1 AS x, 5000000.0 + ((i * 104729) % 999983) * 0.1 AS y FROM n";

// The filters bind the blob and the direct R-tree query binds the four numbers, so both forms are
// kept. The blob's corners are rounded to three decimals.
struct Window {
    double minx, miny, maxx, maxy;
    std::string blob;  // the window as a geometry of the database's kind
};

struct PointDatabase {
    sqlite3* db = nullptr;
    std::vector<Window> windows[3];  // about 10, 1,000 and 10,000 points each
};

// The windows of SIZE (0, 1, 2: about 10, 1,000, 10,000 points) at scattered places, made by
// the database's own constructor (%x, %y: corners).
bool S_make_windows(PointDatabase& d, const std::string& constructor)
{
    for (int size = 0; size < 3; ++size) {
        static const double kRows[3] = {10, 1000, 10000};
        // The side follows from the share of the area: 10,000 of 1,000,000 points is one
        // hundredth, and sqrt(0.01) * 100,000 = 10,000 m. For 1,000 and 10 points it is about
        // 3,162 m and 316 m.
        const double side = sqrt(kRows[size] / kPoints) * 100000.0;
        for (int k = 0; k < kPerSize; ++k) {
            Window w;
            // The fraction stays below 1 and scales the room left beside the window, which keeps
            // the window inside the square. For k = 1 and the largest size, 7,919 % 997 = 940, and
            // 940 / 997 * 90,000 puts minx near 484,854.6.
            w.minx = 400000.0 + ((k * 7919) % 997) / 997.0 * (100000.0 - side);
            w.miny = 5000000.0 + ((k * 104729) % 991) / 991.0 * (100000.0 - side);
            w.maxx = w.minx + side;
            w.maxy = w.miny + side;
            char* sql = sqlite3_mprintf(constructor.c_str(), w.minx, w.miny, w.maxx, w.maxy);
            sqlite3_stmt* stmt = nullptr;
            const bool ok = sqlite3_prepare_v2(d.db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
                            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_BLOB;
            if (ok) w.blob.assign(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
            else fprintf(stderr, "window: %s\n", sqlite3_errmsg(d.db));
            sqlite3_finalize(stmt);
            sqlite3_free(sql);
            if (!ok) return false;
            d.windows[size].push_back(std::move(w));
        }
    }
    return true;
}

// Formatted twice: sqlite3_mprintf fills the four %.3f of the inner SELECT with minx, miny, maxx
// and maxy and reduces each %%.3f to %.3f, which SQL's printf then fills from a, b, c and d.
const char* kQuilletWindow =
    "SELECT ST_PolyFromText(printf('POLYGON ((%%.3f %%.3f, %%.3f %%.3f, %%.3f %%.3f, %%.3f %%.3f, %%.3f %%.3f))', "
    "a, b, c, b, c, d, a, d, a, b), 32632) FROM (SELECT %.3f AS a, %.3f AS b, %.3f AS c, %.3f AS d)";

// Native file (0) or GeoPackage (1) through our library, points in an indexed point column.
const PointDatabase& S_points(bool geopackage)
{
    static PointDatabase made[2];
    PointDatabase& d = made[geopackage ? 1 : 0];
    if (d.db) return d;
    auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
    sqlite3_auto_extension(entry);
    sqlite3_open(":memory:", &d.db);
    sqlite3_cancel_auto_extension(entry);
    std::string srs;  // a GeoPackage's own definition of 32632, from the native catalog
    if (geopackage) {
        sqlite3* native = quillet_db();
        sqlite3_stmt* stmt = nullptr;
        if (native &&
            sqlite3_prepare_v2(native, "SELECT srtext FROM st_spatial_reference_systems WHERE srid = 32632", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            // %Q puts the text in single quotes and doubles those inside it, so the definition
            // forms a valid SQL literal. The result comes from SQLite's allocator, hence
            // sqlite3_free.
            char* row = sqlite3_mprintf(
                "INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, organization_coordsys_id, "
                "definition) VALUES ('WGS 84 / UTM zone 32N', 32632, 'EPSG', 32632, %Q)",
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            srs = row;
            sqlite3_free(row);
        }
        sqlite3_finalize(stmt);
    }
    // The reference system goes in before the column that refers to srid 32632. The index is
    // created on the empty table, ahead of the 1,000,000 inserts.
    const bool ok =
        exec(d.db, geopackage ? "SELECT CreateGpkgTables(NULL)" : "SELECT CreateOGCTables()") &&
        (!geopackage || (!srs.empty() && exec(d.db, srs))) &&
        exec(d.db, "CREATE TABLE pts(id INTEGER PRIMARY KEY)") &&
        exec(d.db, "SELECT AddGeometryColumn(NULL, 'pts', 'g', 32632, 'point')") &&
        exec(d.db, "SELECT CreateSpatialIndex(NULL, 'pts', 'g', 'RTREEXY')") &&
        exec(d.db, std::string("INSERT INTO pts(g) SELECT ST_Point(x, y, 32632) FROM (") + kPoints1M + ")") &&
        S_make_windows(d, kQuilletWindow);
    if (!ok) {
        fprintf(stderr, "%s points not built\n", geopackage ? "GeoPackage" : "native");
        // The handle stays set, which prevents a second attempt, so it is the missing windows that
        // make S_count_windows skip. If the chain broke before S_make_windows, the other sizes are
        // empty as well.
        d.windows[0].clear();
    }
    return d;
}

const PointDatabase& S_spatialite_points()
{
    static PointDatabase d;
    if (d.db) return d;
    sqlite3_open(":memory:", &d.db);
    sqlite3_enable_load_extension(d.db, 1);
    char* err = nullptr;
    if (sqlite3_load_extension(d.db, "mod_spatialite", nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "mod_spatialite: %s\n", err ? err : "?");
        sqlite3_free(err);
        return d;
    }
    const bool ok = exec(d.db, "SELECT InitSpatialMetadata(1)") && exec(d.db, "CREATE TABLE pts(id INTEGER PRIMARY KEY)") &&
                    exec(d.db, "SELECT AddGeometryColumn('pts', 'g', 32632, 'POINT', 'XY')") &&
                    exec(d.db, "SELECT CreateSpatialIndex('pts', 'g')") &&
                    exec(d.db, std::string("INSERT INTO pts(g) SELECT MakePoint(x, y, 32632) FROM (") + kPoints1M + ")") &&
                    S_make_windows(d, "SELECT BuildMbr(%.3f, %.3f, %.3f, %.3f, 32632)");
    if (!ok) {
        fprintf(stderr, "SpatiaLite points not built\n");
        d.windows[0].clear();
    }
    return d;
}

// Counts the candidates of one window per iteration: the blob as parameter 1, or with BOX the
// window's maxx, minx, maxy, miny as parameters 1 to 4.
void S_count_windows(benchmark::State& state, const PointDatabase& d, const char* sql, bool box = false)
{
    const std::vector<Window>& windows = d.windows[state.range(0)];
    sqlite3_stmt* stmt = nullptr;
    // Prepared once ahead of the loop, so unlike in run_count the timings leave out parsing and
    // planning.
    if (!d.db || windows.size() != kPerSize || sqlite3_prepare_v2(d.db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(d.db ? sqlite3_errmsg(d.db) : "database not built");
        return;
    }
    long long rows = 0;
    size_t next = 0;
    for (auto _ : state) {
        const Window& w = windows[next++ % kPerSize];
        if (box) {
            sqlite3_bind_double(stmt, 1, w.maxx);
            sqlite3_bind_double(stmt, 2, w.minx);
            sqlite3_bind_double(stmt, 3, w.maxy);
            sqlite3_bind_double(stmt, 4, w.miny);
        } else {
            // SQLITE_STATIC lets SQLite use the bytes in place; they belong to a static
            // PointDatabase and outlive the statement.
            sqlite3_bind_blob(stmt, 1, w.blob.data(), static_cast<int>(w.blob.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            state.SkipWithError(sqlite3_errmsg(d.db));
            break;
        }
        rows += sqlite3_column_int64(stmt, 0);
        // Without the reset, the next iteration could not bind new values to the statement.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // Averages over iterations, not over the 32 windows: after 100 iterations, windows 0 to 3 have
    // counted four times and the others three times.
    state.counters["rows/window"] = state.iterations() ? static_cast<double>(rows) / state.iterations() : 0;
}

void BM_FilterCandidates_Native(benchmark::State& state)
{
    S_count_windows(state, S_points(false),
                    "SELECT count(*) FROM st_vtspindex_interface WHERE f_table_name = 'pts' AND filter_shape = ?1");
}
BENCHMARK(BM_FilterCandidates_Native)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_FilterCandidates_GeoPackage(benchmark::State& state)
{
    S_count_windows(state, S_points(true),
                    "SELECT count(*) FROM temp.st_gpvtspindex_interface WHERE f_table_name = 'pts' AND "
                    "f_geometry_column = 'g' AND filter_shape = ?1");
}
BENCHMARK(BM_FilterCandidates_GeoPackage)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_FilterCandidates_SpatiaLite(benchmark::State& state)
{
    S_count_windows(state, S_spatialite_points(),
                    "SELECT count(*) FROM SpatialIndex WHERE f_table_name = 'pts' AND search_frame = ?1");
}
BENCHMARK(BM_FilterCandidates_SpatiaLite)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The floor: the native R-tree queried directly with the window's box.
void BM_FilterCandidates_Rtree(benchmark::State& state)
{
    // Shares the database of BM_FilterCandidates_Native. The placeholders follow the order bound
    // in box mode, so the stored minimums are compared with the window's maximums and the other
    // way round.
    S_count_windows(state, S_points(false),
                    "SELECT count(*) FROM \"st_spindex__pts_g\" WHERE minx <= ?1 AND maxx >= ?2 AND miny <= ?3 AND "
                    "maxy >= ?4",
                    true);
}
BENCHMARK(BM_FilterCandidates_Rtree)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
