// Side-by-side benchmarks of the per-row SQL functions and the per-call coordinate conversions
// against their peers, in one process: SpatiaLite (mod_spatialite) on a second connection to
// the same database for the SQL functions, PROJ for the projections, GeographicLib for the
// geodesic problems; the geodesic area, perimeter and length of polygons and lines in metres
// beside SpatiaLite's geodesic measures (ST_Area(g, 1) and its kin). Each pair runs as two benchmarks "<row>/ours" and "<row>/peer" with
// repetitions in random interleaved order, so both sides see the same machine load; at the end
// the ratios ours / peer of the median times are printed. SQL rows also report the ratio of
// the functions' own cost: each side's time minus the bare scan of its own column.
//
//   peer_ratios [--rows=N] [--lib=PATH] [google benchmark flags]   (default 1,000,000 rows)
//
// --lib loads another build of the library (an older commit built beside) for our side, so that
// its ratios to the peer can be set beside those of this build; bench/reader_ratios.sh runs both
// on one pinned CPU.
#include <benchmark/benchmark.h>
#include <proj.h>
#include <sqlite3.h>

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_projcs.h"
#include "crs/db/qo_factory.h"
#include "crs/geodesic/qo_math_linetype.h"

namespace {

// Equals pi / 180. GeographicLib takes degrees and the qo_ geodesic calls are handed radians, so
// angles are multiplied by this on our side only.
constexpr double kDeg = 0.017453292519943295;
constexpr int kChunk = 10000;  // rows per SQL iteration, points per conversion iteration
// Must be at least kChunk, or a chunk would reach past the last row; main raises smaller values of
// --rows to kChunk.
int g_rows = 1000000;
// Read when sides() first opens the connections, so --lib has to be parsed before any SQL
// benchmark runs.
const char* g_library = QUILLET_LIB_PATH;

// ---- SQL --------------------------------------------------------------------------------

// bare(v): 1 after reading the value's bytes, so that a query's bare scan loads the column as
// the function under test would.
void bare_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    // The type is asked first because sqlite3_value_text may convert the value. Numbers fall
    // through both branches, since they have no separate bytes to fetch.
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_BLOB) benchmark::DoNotOptimize(sqlite3_value_blob(argv[0]));
    else if (type == SQLITE_TEXT) benchmark::DoNotOptimize(sqlite3_value_text(argv[0]));
    // A constant 1 makes sum(bare(...)) an ordinary row count, 10000 for a full chunk, whatever
    // type the inner function returned.
    sqlite3_result_int(context, 1);
}

// Returns a connection with the extension and bare() in place, or null after a failure. The caller
// owns the handle and closes it with sqlite3_close.
sqlite3* open_connection(const std::string& path, const char* extension)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return nullptr;
    sqlite3_enable_load_extension(db, 1);
    char* error = nullptr;
    if (sqlite3_load_extension(db, extension, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "cannot load %s: %s\n", extension, error ? error : "?");
        sqlite3_free(error);
        sqlite3_close(db);
        return nullptr;
    }
    // Functions belong to one connection, and the statements of both sides call bare(), so it is
    // registered at every open.
    sqlite3_create_function(db, "bare", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, bare_function, nullptr,
                            nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size=4000000000; PRAGMA cache_size=-500000", nullptr, nullptr, nullptr);
    return db;
}

// Reports a failure together with its statement and returns false, so set-up steps can be chained
// with && and stop at the first one that fails.
bool exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
    sqlite3_free(error);
    return false;
}

// Lets main see whether sides() ever ran. Calling sides() just to clean up would build the whole
// database in a run whose filter chose no SQL row.
bool g_sql_opened = false;

// Two connections to one file, because both extensions define functions of the same name, such as
// ST_Area, and each must resolve to its own library. ready stays false unless the whole set-up
// succeeded.
struct SqlSides {
    std::string path;
    sqlite3* ours = nullptr;
    sqlite3* peer = nullptr;
    bool ready = false;
};

// The database: points as numbers and as well-known text, our point blobs in gq and the peer's
// in gs, all of SRID 4326 at the resolution of its default (10^-9 degree).
SqlSides& sides()
{
    // Built on the first call and kept for all later benchmarks and repetitions. That first call
    // comes before the timing loop, so the set-up is not measured.
    static SqlSides s = [] {
        g_sql_opened = true;
        SqlSides made;
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps two runs at the same time apart, for example when two builds are
        // compared.
        made.path = std::string(tmp ? tmp : "/tmp") + "/peer_ratios_" + std::to_string(getpid()) + ".db";
        // A file left under the same name would make the CREATE TABLE statements below fail.
        std::remove(made.path.c_str());
        made.ours = open_connection(made.path, g_library);
        made.peer = open_connection(made.path, "mod_spatialite");
        if (!made.ours || !made.peer) return made;
        const std::string wkt =
            "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
            "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
        const std::string n = std::to_string(g_rows);
        // The order matters: the row for SRID 4326 comes before the first ST_Point that names it,
        // and pts is filled before gq and gs are derived from it. Each statement commits by
        // itself, which is what lets the peer's connection read pts. Coordinates are scaled
        // remainders: 190500000000 / 1e9 - 180 gives x = 10.5, so x lies in [-180, 180) and y in
        // [-85, 85).
        made.ready =
            exec(made.ours, "CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL,"
                            " xyunits REAL, falsez REAL, zunits REAL, falsem REAL, munits REAL,"
                            " object_flags INTEGER, srtext TEXT)") &&
            exec(made.ours, "INSERT INTO st_spatial_reference_systems VALUES(4326, -400, -400, 1000000000,"
                            " -100000, 10000, -100000, 10000, 1, '" + wkt + "')") &&
            exec(made.ours, "CREATE TABLE pts(id INTEGER PRIMARY KEY, x REAL, y REAL, t TEXT)") &&
            exec(made.ours, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
                                ") INSERT INTO pts SELECT i, x, y, printf('POINT (%!.15g %!.15g)', x, y) FROM"
                                " (SELECT i, (abs(random()) % 360000000000) / 1e9 - 180 AS x,"
                                " (abs(random()) % 170000000000) / 1e9 - 85 AS y FROM n)") &&
            exec(made.ours, "CREATE TABLE gq(id INTEGER PRIMARY KEY, q BLOB)") &&
            exec(made.ours, "INSERT INTO gq SELECT id, ST_Point(x, y, 4326) FROM pts") &&
            exec(made.peer, "SELECT SetDecimalPrecision(15)") &&
            exec(made.peer, "CREATE TABLE gs(id INTEGER PRIMARY KEY, s BLOB)") &&
            exec(made.peer, "INSERT INTO gs SELECT id, MakePoint(x, y, 4326) FROM pts");
        return made;
    }();
    return s;
}

// Runs the statement over the table in chunks of kChunk rows, one chunk per iteration.
void run_sql(benchmark::State& state, bool ours, const char* sql)
{
    // The statement must take the first and last id as ?1 and ?2 and return a single row. Opening
    // the database and preparing the statement stay outside the timed loop.
    SqlSides& s = sides();
    if (!s.ready) {
        state.SkipWithError("database not ready");
        return;
    }
    sqlite3* db = ours ? s.ours : s.peer;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    int64_t first = 1;
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, first);
        sqlite3_bind_int64(stmt, 2, first + kChunk - 1);
        // An aggregate without GROUP BY yields one row even for an empty range, so any other
        // result is an error raised while the statement ran.
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        benchmark::DoNotOptimize(sqlite3_column_double(stmt, 0));
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // has to come before the next iteration.
        sqlite3_reset(stmt);
        first += kChunk;
        // Goes back to the start when the next chunk would not be full, so every iteration does
        // equal work. With 25000 rows the chunks start at 1 and 10001; 20001 + 9999 exceeds 25000,
        // so the last 5000 rows are not read.
        if (first + kChunk - 1 > g_rows) first = 1;
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations() * kChunk);
}

// Joined to the preceding string literal by the compiler. BETWEEN includes both ends, hence the "-
// 1" where ?2 is bound; id is the integer primary key, so the range is found by a key search and
// not a table scan.
#define RANGE " WHERE id BETWEEN ?1 AND ?2"

// One row of the report as four statements. Each scan reads the columns its function reads and
// does nothing else with them, so its time can be subtracted from the function's.
struct SqlPair {
    const char* row;
    const char* ours;
    const char* peer;
    const char* ours_scan;
    const char* peer_scan;
};

// bare() wraps functions that return text or blobs, so the result is fetched but never parsed as a
// number by sum(). ST_X and X already return numbers and are summed directly. ST_Point takes two
// numbers, so its scan is sum(x + y).
const SqlPair kSqlPairs[] = {
    {"ST_Geometry(text) vs GeomFromText", "SELECT sum(bare(ST_Geometry(t, 4326))) FROM pts" RANGE,
     "SELECT sum(bare(GeomFromText(t, 4326))) FROM pts" RANGE, "SELECT sum(bare(t)) FROM pts" RANGE,
     "SELECT sum(bare(t)) FROM pts" RANGE},
    {"ST_AsText vs AsText (15 decimals)", "SELECT sum(bare(ST_AsText(q))) FROM gq" RANGE,
     "SELECT sum(bare(AsText(s))) FROM gs" RANGE, "SELECT sum(bare(q)) FROM gq" RANGE,
     "SELECT sum(bare(s)) FROM gs" RANGE},
    {"ST_Point vs MakePoint", "SELECT sum(bare(ST_Point(x, y, 4326))) FROM pts" RANGE,
     "SELECT sum(bare(MakePoint(x, y, 4326))) FROM pts" RANGE, "SELECT sum(x + y) FROM pts" RANGE,
     "SELECT sum(x + y) FROM pts" RANGE},
    {"ST_AsBinary vs AsBinary", "SELECT sum(bare(ST_AsBinary(q))) FROM gq" RANGE,
     "SELECT sum(bare(AsBinary(s))) FROM gs" RANGE, "SELECT sum(bare(q)) FROM gq" RANGE,
     "SELECT sum(bare(s)) FROM gs" RANGE},
    {"sum(ST_X) vs sum(X)", "SELECT sum(ST_X(q)) FROM gq" RANGE, "SELECT sum(X(s)) FROM gs" RANGE,
     "SELECT sum(bare(q)) FROM gq" RANGE, "SELECT sum(bare(s)) FROM gs" RANGE},
};

// ---- Geodesic measures of polygons and lines -----------------------------------------------

// 10,000 polygons of 100 vertices (edges of 0.3 to 3 km) in 4326 and open lines through the same
// vertices, as well-known text, our blobs (pq, lq in gmq) and the peer's (ps, ls in gms, with its
// spatial metadata for the ellipsoid of 4326). Each iteration measures kPolygonChunk rows.
constexpr int kPolygons = 10000;
// Divides kPolygons evenly, so ten chunks cover every row before the range wraps.
constexpr int kPolygonChunk = 1000;
// Distinct vertices. The polygon text holds 101 points because the first is repeated to close the
// ring; the line holds 100.
constexpr int kPolygonVertices = 100;

bool polygons_ready()
{
    // The outcome is cached, failure included, so a failed set-up is not tried again by later
    // benchmarks.
    static const bool ready = [] {
        SqlSides& s = sides();
        if (!s.ready) return false;
        if (!exec(s.ours, "CREATE TABLE polys(id INTEGER PRIMARY KEY, p TEXT, l TEXT)")) return false;
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(s.ours, "INSERT INTO polys VALUES(?1, ?2, ?3)", -1, &insert, nullptr) != SQLITE_OK)
            return false;
        // The fixed seed gives the same shapes in every run, so two builds of the library measure
        // equal polygons. The points in pts come from SQLite's random() and differ between runs.
        std::mt19937_64 rng(61);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // One transaction around all 10,000 inserts avoids a commit per row. It must be committed
        // before the peer's connection can read polys.
        exec(s.ours, "BEGIN");
        for (int k = 1; k <= kPolygons; ++k) {
            // The limits keep every shape off the poles and the 180 degree meridian. At latitude
            // 70 the stretch is about 2.92, so the half width is 0.236 * 2.92 = 0.69 degree and
            // the largest longitude about 179.69.
            const double cx = -179.0 + 358.0 * u(rng), cy = -70.0 + 140.0 * u(rng);
            // The radius is in degrees of latitude, about 26 km, which gives a ring of roughly 165
            // km and a mean edge near 1.65 km. stretch widens the longitudes by 1 / cos(latitude)
            // so the shape stays nearly round on the ground.
            const double r = 0.236, stretch = 1.0 / std::cos(cy * kDeg);
            std::vector<double> steps(kPolygonVertices);
            double total = 0;
            // Random weights for the angles between vertices, from 0.2 to 1.8. They are divided by
            // their total below, so the angles add up to one full turn.
            for (double& t : steps) total += (t = 0.2 + 1.6 * u(rng));
            std::string pts, first;
            double t = 0;
            char buf[64];
            for (int i = 0; i < kPolygonVertices; ++i) {
                // The angle only grows and the radius stays between 95 and 100 percent of r, so
                // the ring runs counter-clockwise around its centre without crossing itself.
                const double rad = r * (0.95 + 0.05 * u(rng));
                // Nine decimals match the 10^-9 degree resolution of the spatial reference.
                std::snprintf(buf, sizeof buf, "%.9f %.9f", cx + rad * std::cos(t) * stretch, cy + rad * std::sin(t));
                pts += (i ? "," : "") + std::string(buf);
                // Kept as text, so the closing point is identical to the first one digit for
                // digit.
                if (i == 0) first = buf;
                // With a total of 100, a weight of 0.5 turns by 0.5 / 100 * 2 pi = 0.0314 radian,
                // an edge of about 0.8 km.
                t += steps[i] / total * 2 * M_PI;
            }
            const std::string polygon = "POLYGON ((" + pts + "," + first + "))", line = "LINESTRING (" + pts + ")";
            sqlite3_bind_int(insert, 1, k);
            // SQLite takes its own copy, since a binding outlives the strings, which end with this
            // pass of the loop.
            sqlite3_bind_text(insert, 2, polygon.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, line.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(s.ours, "COMMIT");
        // Both sides parse the same text from polys, so they measure the same shapes. The metadata
        // is created before the peer's geodesic functions are used, because they look up the
        // ellipsoid there.
        return exec(s.ours, "CREATE TABLE gmq(id INTEGER PRIMARY KEY, pq BLOB, lq BLOB)") &&
               exec(s.ours, "INSERT INTO gmq SELECT id, ST_Geometry(p, 4326), ST_Geometry(l, 4326) FROM polys") &&
               exec(s.peer, "SELECT InitSpatialMetadata(1)") &&
               exec(s.peer, "CREATE TABLE gms(id INTEGER PRIMARY KEY, ps BLOB, ls BLOB)") &&
               exec(s.peer, "INSERT INTO gms SELECT id, GeomFromText(p, 4326), GeomFromText(l, 4326) FROM polys");
    }();
    return ready;
}

// Runs the statement over kPolygonChunk rows per iteration; items are vertices.
void run_polygon_sql(benchmark::State& state, bool ours, const char* sql)
{
    if (!polygons_ready()) {
        state.SkipWithError("polygon tables not ready");
        return;
    }
    SqlSides& s = sides();
    sqlite3* db = ours ? s.ours : s.peer;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    int64_t first = 1;
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, first);
        sqlite3_bind_int64(stmt, 2, first + kPolygonChunk - 1);
        // sum() skips NULLs and returns NULL only when no row gave a value. Without this test a
        // function that fails on every row would be timed as if it had measured something.
        if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
            state.SkipWithError("no result");
            break;
        }
        benchmark::DoNotOptimize(sqlite3_column_double(stmt, 0));
        sqlite3_reset(stmt);
        first += kPolygonChunk;
        if (first + kPolygonChunk - 1 > kPolygons) first = 1;
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations() * kPolygonChunk * kPolygonVertices);
}

const SqlPair kPolygonPairs[] = {
    {"ST_Area(g,'meter') vs ST_Area(g,1)", "SELECT sum(ST_Area(pq, 'meter')) FROM gmq" RANGE,
     "SELECT sum(ST_Area(ps, 1)) FROM gms" RANGE, "SELECT sum(bare(pq)) FROM gmq" RANGE,
     "SELECT sum(bare(ps)) FROM gms" RANGE},
    {"ST_Perimeter(g,'meter') vs ST_Perimeter(g,1)", "SELECT sum(ST_Perimeter(pq, 'meter')) FROM gmq" RANGE,
     "SELECT sum(ST_Perimeter(ps, 1)) FROM gms" RANGE, "SELECT sum(bare(pq)) FROM gmq" RANGE,
     "SELECT sum(bare(ps)) FROM gms" RANGE},
    {"ST_Length(g,'meter') vs ST_Length(g,1)", "SELECT sum(ST_Length(lq, 'meter')) FROM gmq" RANGE,
     "SELECT sum(ST_Length(ls, 1)) FROM gms" RANGE, "SELECT sum(bare(lq)) FROM gmq" RANGE,
     "SELECT sum(bare(ls)) FROM gms" RANGE},
};

// ---- Conversions --------------------------------------------------------------------------

struct Projection {
    const char* row;
    // Our side builds its system from the projected code alone; the geographic code is used only
    // to name the source system for PROJ.
    int geographic, projected;  // EPSG codes
    // Lower corner and size of the sampled box. UTM 31N, for example, is sampled from 0 to 6
    // degrees east and 0 to 80 degrees north.
    double lon0, lat0, lon_span, lat_span;  // degrees
};

// register_all uses element 0 for the array benchmarks under the name UTM 31N, so that entry has
// to stay first.
const Projection kProjections[] = {
    {"UTM 31N", 4326, 32631, 0.0, 0.0, 6.0, 80.0},
    {"Web Mercator", 4326, 3857, -180.0, -80.0, 360.0, 160.0},
    {"LCC (Lambert-93)", 4171, 2154, -5.0, 41.0, 15.0, 10.0},
    {"Krovak", 4156, 5514, 12.0, 47.5, 11.0, 4.0},
};

// Returns longitude, latitude pairs in one flat array: point i is at 2 * i and 2 * i + 1. The
// fixed seed gives both sides and all repetitions the same points.
std::vector<double> lonlat_points(const Projection& p, int count)
{
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> xy(2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        xy[2 * i] = p.lon0 + p.lon_span * u(rng);
        xy[2 * i + 1] = p.lat0 + p.lat_span * u(rng);
    }
    return xy;
}

// The caller owns the result and frees it with proj_destroy; null means PROJ found no operation.
PJ* peer_operation(const Projection& p)
{
    const std::string from = "EPSG:" + std::to_string(p.geographic), to = "EPSG:" + std::to_string(p.projected);
    PJ* op = proj_create_crs_to_crs(PJ_DEFAULT_CTX, from.c_str(), to.c_str(), nullptr);
    if (!op) return nullptr;
    // EPSG defines 4326 with latitude first. Normalizing makes the operation take longitude,
    // latitude and return easting, northing, the order of the arrays here. It returns a new
    // object, so op is destroyed separately.
    PJ* norm = proj_normalize_for_visualization(PJ_DEFAULT_CTX, op);
    proj_destroy(op);
    return norm;
}

// One point per call, forward.
void run_forward_single(benchmark::State& state, const Projection& p, bool ours)
{
    const std::vector<double> input = lonlat_points(p, kChunk);
    std::vector<double> xy(input);
    if (ours) {
        auto* pcs = static_cast<qo_projcs*>(qo_factory_by_type(QO_TYPE_PROJCS, p.projected));
        if (!pcs) return state.SkipWithError("no projected system");
        for (auto _ : state) {
            // qo_geog_to_proj converts in place, so the input is restored each time; otherwise the
            // second iteration would treat metres as degrees.
            std::copy(input.begin(), input.end(), xy.begin());
            for (int i = 0; i < kChunk; ++i) qo_geog_to_proj(pcs, 1, &xy[2 * i]);
            benchmark::DoNotOptimize(xy.data());
        }
        qo_projcs_del(pcs);
    } else {
        PJ* op = peer_operation(p);
        if (!op) return state.SkipWithError("no PROJ operation");
        for (auto _ : state) {
            for (int i = 0; i < kChunk; ++i) {
                // proj_trans returns its result by value, so the input stays intact and needs no
                // restoring on this side.
                const PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(input[2 * i], input[2 * i + 1], 0, 0));
                xy[2 * i] = c.xy.x;
                xy[2 * i + 1] = c.xy.y;
            }
            benchmark::DoNotOptimize(xy.data());
        }
        proj_destroy(op);
    }
    state.SetItemsProcessed(state.iterations() * kChunk);
}

// A whole array per call, in the given direction (1e6 points).
void run_array(benchmark::State& state, const Projection& p, bool ours, bool forward)
{
    constexpr int kArray = 1000000;
    std::vector<double> input = lonlat_points(p, kArray);
    // Both objects are created whichever side is measured, because PROJ also prepares the input of
    // the inverse for our side.
    PJ* op = peer_operation(p);
    auto* pcs = static_cast<qo_projcs*>(qo_factory_by_type(QO_TYPE_PROJCS, p.projected));
    if (!op || !pcs) {
        proj_destroy(op);
        qo_projcs_del(pcs);
        return state.SkipWithError("no projected system");
    }
    if (!forward) {  // the inverse starts from projected points
        // The stride of 16 bytes is two doubles: x starts at element 0, y at element 1, and z and
        // t are absent. The results overwrite the input, so both sides invert the same projected
        // points.
        proj_trans_generic(op, PJ_FWD, input.data(), 16, kArray, input.data() + 1, 16, kArray, nullptr, 0, 0,
                           nullptr, 0, 0);
    }
    std::vector<double> xy(input.size());
    for (auto _ : state) {
        // Both sides convert in place, so both pay for this copy inside the timed loop.
        std::copy(input.begin(), input.end(), xy.begin());
        if (ours) {
            if (forward) qo_geog_to_proj(pcs, kArray, xy.data());
            else qo_proj_to_geog(pcs, kArray, xy.data());
        } else {
            proj_trans_generic(op, forward ? PJ_FWD : PJ_INV, xy.data(), 16, kArray, xy.data() + 1, 16, kArray,
                               nullptr, 0, 0, nullptr, 0, 0);
        }
        benchmark::DoNotOptimize(xy.data());
    }
    proj_destroy(op);
    qo_projcs_del(pcs);
    state.SetItemsProcessed(state.iterations() * kArray);
}

// Angles are in degrees and s12 is in metres. The last two fields are the end point reached from
// the first four, so one case serves both the direct and the inverse problem.
struct GeodesicCase {
    double lat1, lon1, azi1, s12, lat2, lon2;
};

std::vector<GeodesicCase> geodesic_cases()
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    std::mt19937_64 rng(777);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<GeodesicCase> cases(kChunk);
    for (GeodesicCase& c : cases) {
        c.lat1 = -89.0 + 178.0 * u(rng);
        c.lon1 = -180.0 + 360.0 * u(rng);
        c.azi1 = -180.0 + 360.0 * u(rng);
        // Up to 20,000 km, just short of half a meridian around the Earth (about 20,004 km).
        c.s12 = 2e7 * u(rng);
        // The end points come from GeographicLib for both sides, so the inverse runs solve
        // identical pairs.
        g.Direct(c.lat1, c.lon1, c.azi1, c.s12, c.lat2, c.lon2);
    }
    return cases;
}

constexpr double kA = 6378137.0;
// Eccentricity squared from the flattening f = 1 / 298.257223563 as (2 - f) * f, about 0.00669438.
constexpr double kE2 = (2.0 - 1.0 / 298.257223563) / 298.257223563;

void run_geodesic(benchmark::State& state, bool ours, bool direct)
{
    const std::vector<GeodesicCase> cases = geodesic_cases();
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    double sum = 0;
    for (auto _ : state) {
        for (const GeodesicCase& c : cases) {
            // a and b hold longitude and latitude in the direct problem and the two azimuths in
            // the inverse one; d is the distance and stays 0 in the direct problem.
            double a = 0, b = 0, d = 0;
            if (ours && direct) {
                qo_geodetic_coordinate(&a, &b, QO_LINETYPE_GEODESIC, kA, kE2, c.lon1 * kDeg, c.lat1 * kDeg, c.s12,
                                       c.azi1 * kDeg);
            } else if (ours) {
                qo_geodetic_distance(&d, &a, &b, QO_LINETYPE_GEODESIC, kA, kE2, c.lon1 * kDeg, c.lat1 * kDeg,
                                     c.lon2 * kDeg, c.lat2 * kDeg);
            } else if (direct) {
                // GeographicLib returns latitude before longitude, hence b before a.
                g.Direct(c.lat1, c.lon1, c.azi1, c.s12, b, a);
            } else {
                // This overload also computes both azimuths, as our call does, so the two sides
                // deliver the same set of results.
                g.Inverse(c.lat1, c.lon1, c.lat2, c.lon2, d, a, b);
            }
            // Adding every output into sum keeps the compiler from dropping the calls; the value
            // itself has no meaning, since it mixes units.
            sum += a + b + d;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kChunk);
}

// ---- Registration and the ratio report ----------------------------------------------------

struct Pair {
    std::string row;
    std::string ours, peer, ours_scan, peer_scan;  // benchmark names; scans empty outside SQL
    // Only printed beside the measured ratio; nothing tests against it.
    double goal;
};
// Filled during registration and read by print_ratios, so the report follows the order of
// registration.
std::vector<Pair> g_pairs;

// Registers one body twice, with true for our side and false for the peer. Each lambda holds its
// own copy of body, because the benchmarks run after this function has returned.
void register_pair(const std::string& row, double goal, const std::function<void(benchmark::State&, bool)>& body)
{
    Pair p{row, row + "/ours", row + "/peer", "", "", goal};
    benchmark::RegisterBenchmark(p.ours.c_str(), [body](benchmark::State& s) { body(s, true); });
    benchmark::RegisterBenchmark(p.peer.c_str(), [body](benchmark::State& s) { body(s, false); });
    g_pairs.push_back(p);
}

void register_all()
{
    for (const SqlPair& q : kSqlPairs) {
        Pair p{q.row, std::string(q.row) + "/ours", std::string(q.row) + "/peer",
               std::string(q.row) + "/ours scan", std::string(q.row) + "/peer scan", 0.5};
        // Points into the static array, so it is still valid when the lambdas run, long after this
        // loop has ended.
        const SqlPair* qp = &q;
        benchmark::RegisterBenchmark(p.ours.c_str(), [qp](benchmark::State& s) { run_sql(s, true, qp->ours); })
            ;
        benchmark::RegisterBenchmark(p.peer.c_str(), [qp](benchmark::State& s) { run_sql(s, false, qp->peer); })
            ;
        benchmark::RegisterBenchmark(p.ours_scan.c_str(),
                                     [qp](benchmark::State& s) { run_sql(s, true, qp->ours_scan); })
            ;
        benchmark::RegisterBenchmark(p.peer_scan.c_str(),
                                     [qp](benchmark::State& s) { run_sql(s, false, qp->peer_scan); })
            ;
        g_pairs.push_back(p);
    }
    for (const SqlPair& q : kPolygonPairs) {
        Pair p{q.row, std::string(q.row) + "/ours", std::string(q.row) + "/peer",
               std::string(q.row) + "/ours scan", std::string(q.row) + "/peer scan", &q == kPolygonPairs ? 1.0 : 0.5};
        const SqlPair* qp = &q;
        benchmark::RegisterBenchmark(p.ours.c_str(), [qp](benchmark::State& s) { run_polygon_sql(s, true, qp->ours); });
        benchmark::RegisterBenchmark(p.peer.c_str(), [qp](benchmark::State& s) { run_polygon_sql(s, false, qp->peer); });
        benchmark::RegisterBenchmark(p.ours_scan.c_str(),
                                     [qp](benchmark::State& s) { run_polygon_sql(s, true, qp->ours_scan); });
        benchmark::RegisterBenchmark(p.peer_scan.c_str(),
                                     [qp](benchmark::State& s) { run_polygon_sql(s, false, qp->peer_scan); });
        g_pairs.push_back(p);
    }
    for (const Projection& pr : kProjections) {
        const Projection* pp = &pr;
        register_pair(std::string("qo_geog_to_proj 1 point/call ") + pr.row, 0.5,
                      [pp](benchmark::State& s, bool ours) { run_forward_single(s, *pp, ours); });
    }
    register_pair("qo_proj_to_geog UTM 31N 1e6 array", 0.5,
                  [](benchmark::State& s, bool ours) { run_array(s, kProjections[0], ours, false); });
    register_pair("qo_geog_to_proj UTM 31N 1e6 array", 1.0,
                  [](benchmark::State& s, bool ours) { run_array(s, kProjections[0], ours, true); });
    register_pair("qo_geodetic_coordinate vs Direct", 1.0,
                  [](benchmark::State& s, bool ours) { run_geodesic(s, ours, true); });
    register_pair("qo_geodetic_distance vs Inverse", 1.0,
                  [](benchmark::State& s, bool ours) { run_geodesic(s, ours, false); });
}

// Keeps the median over the repetitions of every benchmark, by registered name.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // Medians exist only with at least two repetitions; with --benchmark_repetitions=1 the
            // map stays empty and the report shows nan. The stored value is CPU time per
            // iteration, not wall time.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                medians[r.run_name.function_name] = r.GetAdjustedCPUTime();
        }
        // The base class prints the usual console table, which would be lost without this call.
        ConsoleReporter::ReportRuns(runs);
    }
    double median(const std::string& name) const
    {
        auto it = medians.find(name);
        // Benchmarks that were filtered out or skipped have no entry. NAN carries through the
        // divisions, so their ratios print as nan instead of a misleading number.
        return it == medians.end() ? NAN : it->second;
    }
};

void print_ratios(const Collector& c)
{
    std::printf("\n%-48s %10s %10s %8s %8s %8s %6s\n", "row (medians, per iteration)", "ours", "peer", "ratio",
                "own cost", "scan", "goal");
    for (const Pair& p : g_pairs) {
        const double ours = c.median(p.ours), peer = c.median(p.peer);
        double own = NAN, scan = NAN;
        if (!p.ours_scan.empty()) {
            // With 12 and 22 for the functions and 2 for each scan, own cost is 10 / 20 = 0.5,
            // while the plain ratio is 12 / 22 = 0.545.
            own = (ours - c.median(p.ours_scan)) / (peer - c.median(p.peer_scan));
            scan = c.median(p.ours_scan) / c.median(p.peer_scan);
        }
        std::printf("%-48s %10.4g %10.4g %8.3f %8.3f %8.3f %6.2f\n", p.row.c_str(), ours, peer, ours / peer, own, scan,
                    p.goal);
    }
    std::printf("\nratio: ours / peer; own cost: the same with each side's bare scan of its column subtracted;"
                " scan: the ratio of the bare scans themselves (SQL rows).\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Our arguments first; the defaults interleave repetitions, which Google Benchmark's own
    // flags may override.
    std::vector<char*> args{argv[0]};
    // Writable arrays, because the argument list handed to Initialize consists of char* and not
    // const char*.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=7";
    static char min_time[] = "--benchmark_min_time=0.05";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    // The defaults go in ahead of the user's flags: they are parsed in order and the last value
    // wins.
    args.push_back(aggregates);
    args.push_back(interleave);
    args.push_back(repetitions);
    args.push_back(min_time);
    for (int i = 1; i < argc; ++i) {
        // A value below 10000, or text that atoi reads as 0, becomes 10000, so at least one full
        // chunk exists.
        if (std::strncmp(argv[i], "--rows=", 7) == 0) g_rows = std::max(kChunk, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--lib=", 6) == 0) g_library = argv[i] + 6;
        else args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    // Comes after the parsing above, so g_rows and g_library are final before a benchmark can
    // build the database.
    register_all();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    print_ratios(collector);
    if (g_sql_opened) {
        SqlSides& s = sides();
        // Both connections are closed before their file is removed.
        sqlite3_close(s.ours);
        sqlite3_close(s.peer);
        std::remove(s.path.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
