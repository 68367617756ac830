// GDAL through the SQL layer beside GDAL called directly. ST_AsGML and ST_GeomFromGML over
// 10,000 polygons of 12 vertices (per row, from a SELECT over a table) beside GDAL's own
// WKB-to-GML and GML-to-WKB conversion of the same geometries; the first GDAL use on a
// connection (open, load the extension, bind GDAL, list the drivers) beside opening and
// loading alone; and ST_VogrLayerExtent (one open per call) beside GDAL's open, extent and
// close of the same GeoPackage. ST_GeomFromWKB over the same geometries shows what building a
// verified blob from WKB costs beyond GDAL's conversion. GDAL is the library named by KIVGDALLIB, else the one the
// build found.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <math.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_sql.h"

// The extension's entry point, linked into this program instead of loaded from a file; open_linked
// hands it to SQLite.
extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace {

constexpr int kPolygons = 10000;

using bench_sql::exec;

// Must run before anything binds GDAL, and leaves a value already in the environment alone.
// Afterwards getenv("KIVGDALLIB") is not null, which gdal() relies on for its dlopen.
void use_gdal()
{
    if (!getenv("KIVGDALLIB")) setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
}

sqlite3* open_linked(const char* path)
{
    // SQLite declares the callback as taking no arguments but calls it with the three of an
    // extension entry point, hence the cast.
    auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
    sqlite3_auto_extension(entry);
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    // The registration is process-wide, so it is withdrawn once this connection has it; later
    // plain opens are not affected. The caller owns the returned connection.
    sqlite3_cancel_auto_extension(entry);
    return db;
}

// Twelve-vertex polygons around scattered centres, in EPSG:3857, and their GML.
sqlite3* gml_db()
{
    // Built on the first call and shared by the later ones, so the setup cost falls outside the
    // timed loops. A failed setup is remembered as null and not tried again.
    static sqlite3* db = [] {
        use_gdal();
        sqlite3* d = open_linked(":memory:");
        // i runs from 0 to 9999, and the products modulo 100000 scatter the centres without a
        // random source: i = 1 gives x = 7919, y = 4729. As 7919 shares no factor with 100000, no
        // two rows have the same x.
        const std::string rows = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                 std::to_string(kPolygons - 1) + ") SELECT i, (i * 7919) % 100000 AS x, "
                                 "(i * 104729) % 100000 AS y FROM n";
        std::string ring = "'POLYGON ((' || ";
        // Builds an SQL expression, not a finished WKT: x and y stay column names that SQLite
        // fills in for each row. Thirteen points are written for twelve vertices, since k = 12
        // wraps to angle 0 and repeats the first offset (50, 0) digit for digit, which closes the
        // ring.
        for (int k = 0; k <= 12; ++k) {
            const double a = 2 * 3.14159265358979 * (k % 12) / 12;
            ring += "(x + " + std::to_string(50 * cos(a)) + ") || ' ' || (y + " + std::to_string(50 * sin(a)) + ")" +
                    (k < 12 ? " || ', ' || " : " || '))'");
        }
        // The order matters: the tables come first, then g, and wkb and gml are derived from the
        // stored g, so both sides of each comparison convert the same geometries. The chain stops
        // at the first failure.
        const bool ok = exec(d, "SELECT CreateOGCTables()") &&
                        exec(d, "CREATE TABLE polys (id INTEGER PRIMARY KEY, g BLOB, wkb BLOB, gml TEXT)") &&
                        exec(d, "INSERT INTO polys (id, g) SELECT i, ST_PolyFromText(" + ring + ", 3857) FROM (" + rows +
                                    ")") &&
                        exec(d, "UPDATE polys SET wkb = ST_AsBinary(g), gml = ST_AsGML(g)");
        return ok ? d : nullptr;
    }();
    return db;
}

// GDAL called directly: the entry points the comparisons use, bound from the same library.
struct Gdal {
    // Field names must match the exported symbols exactly, because BIND turns each name into the
    // string given to dlsym. GDAL's handles are plain void pointers here, so its headers are not
    // needed.
    void* (*OSRNewSpatialReference)(const char*);
    int (*OSRSetFromUserInput)(void*, const char*);
    void (*OSRRelease)(void*);
    int (*OGR_G_CreateFromWkb)(const void*, void*, void**, int);
    char* (*OGR_G_ExportToGMLEx)(void*, char**);
    void (*VSIFree)(void*);
    void (*OGR_G_DestroyGeometry)(void*);
    void* (*OGR_G_CreateFromGML)(const char*);
    int (*OGR_G_WkbSize)(void*);
    int (*OGR_G_ExportToWkb)(void*, int, unsigned char*);
    void* (*OGROpen)(const char*, int, void*);
    void* (*OGR_DS_GetLayerByName)(void*, const char*);
    int (*OGR_L_GetExtentEx)(void*, int, double*, int);
    void (*OGR_DS_Destroy)(void*);
};

const Gdal* gdal()
{
    // Bound once and kept for the life of the process, with the library left open because the
    // pointers lead into it. Null means that dlopen failed.
    static Gdal* bound = [] {
        use_gdal();
        void* library = dlopen(getenv("KIVGDALLIB"), RTLD_LAZY);
        if (!library) return static_cast<Gdal*>(nullptr);
        void (*registerAll)(void) = reinterpret_cast<void (*)(void)>(dlsym(library, "OGRRegisterAll"));
        // Drivers have to be registered before OGROpen can recognise a file.
        if (registerAll) registerAll();
        auto* g = new Gdal{};
// decltype takes the function type from the field, so a signature is written only once, in the
// struct.
#define BIND(name) g->name = reinterpret_cast<decltype(g->name)>(dlsym(library, #name))
        BIND(OSRNewSpatialReference);
        BIND(OSRSetFromUserInput);
        BIND(OSRRelease);
        BIND(OGR_G_CreateFromWkb);
        BIND(OGR_G_ExportToGMLEx);
        BIND(VSIFree);
        BIND(OGR_G_DestroyGeometry);
        BIND(OGR_G_CreateFromGML);
        BIND(OGR_G_WkbSize);
        BIND(OGR_G_ExportToWkb);
        BIND(OGROpen);
        BIND(OGR_DS_GetLayerByName);
        BIND(OGR_L_GetExtentEx);
        BIND(OGR_DS_Destroy);
#undef BIND
        return g;
    }();
    return bound;
}

std::vector<std::string> column(sqlite3* db, const char* sql)
{
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Copies the bytes, since SQLite's pointer is valid only until the next step or finalize.
        // Text columns come through as their encoded bytes too, which is how the GML is read.
        out.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
}

// Times a query that returns a single count over polys. Preparing happens outside the loop, so
// each pass is one full scan with one conversion per row.
void run_count(benchmark::State& state, const char* sql)
{
    sqlite3* db = gml_db();
    if (!db) return state.SkipWithError("database setup failed");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return state.SkipWithError(sqlite3_errmsg(db));
    for (auto _ : state) {
        // count() skips NULL, so a conversion that yields NULL for even one row gives 9,999 and
        // fails the benchmark instead of flattering its time.
        if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) != kPolygons) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        // Rewinds the statement so that the next step runs the whole query again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * kPolygons);
}

void BM_ST_AsGML(benchmark::State& state) { run_count(state, "SELECT count(ST_AsGML(g)) FROM polys"); }
BENCHMARK(BM_ST_AsGML)->Unit(benchmark::kMillisecond);

void BM_Gdal_WkbToGml(benchmark::State& state)
{
    const Gdal* info = gdal();
    if (!info) return state.SkipWithError("GDAL not loaded");
    const std::vector<std::string> wkbs = column(gml_db(), "SELECT wkb FROM polys");
    // One reference system serves all the geometries, so parsing its definition is not timed; it
    // is released only after the last geometry is gone.
    void* srs = info->OSRNewSpatialReference(nullptr);
    info->OSRSetFromUserInput(srs, "EPSG:3857");
    // GDAL reads option lists up to a null pointer, so the last entry is required.
    char* options[] = {const_cast<char*>("FORMAT=GML3"), nullptr};
    for (auto _ : state) {
        for (const std::string& wkb : wkbs) {
            void* g = nullptr;
            info->OGR_G_CreateFromWkb(wkb.data(), srs, &g, static_cast<int>(wkb.size()));
            char* text = info->OGR_G_ExportToGMLEx(g, options);
            benchmark::DoNotOptimize(text);
            // The text belongs to the caller and was allocated by GDAL, so it goes back through
            // GDAL's own free function.
            info->VSIFree(text);
            info->OGR_G_DestroyGeometry(g);
        }
    }
    info->OSRRelease(srs);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(wkbs.size()));
}
BENCHMARK(BM_Gdal_WkbToGml)->Unit(benchmark::kMillisecond);

void BM_ST_GeomFromGML(benchmark::State& state) { run_count(state, "SELECT count(ST_GeomFromGML(gml)) FROM polys"); }
BENCHMARK(BM_ST_GeomFromGML)->Unit(benchmark::kMillisecond);

void BM_ST_GeomFromGML_Srid(benchmark::State& state)
{
    run_count(state, "SELECT count(ST_GeomFromGML(gml, 3857)) FROM polys");
}
BENCHMARK(BM_ST_GeomFromGML_Srid)->Unit(benchmark::kMillisecond);

// The floor of ST_GeomFromGML: building the same blobs from their WKB (parse, verify, encode).
void BM_ST_GeomFromWKB_Floor(benchmark::State& state)
{
    run_count(state, "SELECT count(ST_GeomFromWKB(wkb, 3857)) FROM polys");
}
BENCHMARK(BM_ST_GeomFromWKB_Floor)->Unit(benchmark::kMillisecond);

void BM_Gdal_GmlToWkb(benchmark::State& state)
{
    const Gdal* info = gdal();
    if (!info) return state.SkipWithError("GDAL not loaded");
    const std::vector<std::string> gmls = column(gml_db(), "SELECT gml FROM polys");
    std::vector<unsigned char> wkb;
    for (auto _ : state) {
        for (const std::string& gml : gmls) {
            void* g = info->OGR_G_CreateFromGML(gml.c_str());
            // The size is asked first because the export writes into the caller's buffer without
            // being told its length. The vector is reused, so it stops allocating once it has held
            // the largest geometry.
            wkb.resize(static_cast<size_t>(info->OGR_G_WkbSize(g)));
            // The 1 asks for little-endian output.
            info->OGR_G_ExportToWkb(g, 1, wkb.data());
            benchmark::DoNotOptimize(wkb.data());
            info->OGR_G_DestroyGeometry(g);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(gmls.size()));
}
BENCHMARK(BM_Gdal_GmlToWkb)->Unit(benchmark::kMillisecond);

void BM_Connection_Open(benchmark::State& state)
{
    use_gdal();
    for (auto _ : state) {
        sqlite3* db = open_linked(":memory:");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_Connection_Open)->Unit(benchmark::kMicrosecond);

void BM_Connection_FirstGdalUse(benchmark::State& state)
{
    use_gdal();
    for (auto _ : state) {
        // A new connection for each pass, because a second call on the same one would no longer be
        // a first use. Subtract BM_Connection_Open to get the share of GDAL.
        sqlite3* db = open_linked(":memory:");
        if (!exec(db, "SELECT ST_VogrListDrivers()")) state.SkipWithError("ST_VogrListDrivers failed");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_Connection_FirstGdalUse)->Unit(benchmark::kMicrosecond);

// A GeoPackage of 1,000 points made with ogr2ogr, in a fresh directory.
const std::string& points_gpkg()
{
    static const std::string path = [] {
        // The process id keeps concurrent runs out of each other's files.
        const auto dir = std::filesystem::temp_directory_path() / ("quillet_gdal_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream json(dir / "pts.geojson");
        json << R"({"type":"FeatureCollection","features":[)";
        for (int i = 0; i < 1000; ++i) {
            // Points fill a grid 37 wide, row by row: point 999 lands at (0, 27), so the extent is
            // 0 to 36 by 0 to 27. The comma precedes every feature but the first.
            json << (i ? "," : "") << R"({"type":"Feature","properties":{"n":)" << i
                 << R"(},"geometry":{"type":"Point","coordinates":[)" << (i % 37) << "," << (i / 37) << "]}}";
        }
        json << "]}";
        // Flushes the file before ogr2ogr, a separate process, reads it.
        json.close();
        const std::string gpkg = (dir / "pts.gpkg").string();
        // The quotes keep a path with spaces in one argument. The base name pts becomes the
        // layer's name, which both extent benchmarks look up.
        const std::string command = "ogr2ogr '" + gpkg + "' '" + (dir / "pts.geojson").string() + "'";
        // An empty path stands for failure, and callers test for it.
        return std::system(command.c_str()) == 0 ? gpkg : std::string();
    }();
    return path;
}

void BM_ST_VogrLayerExtent(benchmark::State& state)
{
    const std::string& gpkg = points_gpkg();
    // Used here only as a connection with the extension loaded; the polygons are not read.
    sqlite3* db = gml_db();
    if (gpkg.empty() || !db) return state.SkipWithError("setup failed");
    const std::string sql = "SELECT ST_VogrLayerExtent('" + gpkg + "', 'pts')";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    for (auto _ : state) {
        if (sqlite3_step(st) != SQLITE_ROW) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_ST_VogrLayerExtent)->Unit(benchmark::kMicrosecond);

void BM_Gdal_OpenExtentClose(benchmark::State& state)
{
    const std::string& gpkg = points_gpkg();
    const Gdal* info = gdal();
    if (gpkg.empty() || !info) return state.SkipWithError("setup failed");
    for (auto _ : state) {
        // The 0 opens the file read-only, and the null says that the driver used is not wanted
        // back.
        void* source = info->OGROpen(gpkg.c_str(), 0, nullptr);
        void* layer = info->OGR_DS_GetLayerByName(source, "pts");
        // Stands in for OGR's envelope structure, four doubles in the order min x, max x, min y,
        // max y. The call takes the first geometry field, and its last argument lets GDAL compute
        // the extent if it is not stored.
        double envelope[4] = {};
        info->OGR_L_GetExtentEx(layer, 0, envelope, 1);
        benchmark::DoNotOptimize(envelope);
        // The layer belongs to the source and goes with it, so it is not freed separately.
        info->OGR_DS_Destroy(source);
    }
}
BENCHMARK(BM_Gdal_OpenExtentClose)->Unit(benchmark::kMicrosecond);

}  // namespace
