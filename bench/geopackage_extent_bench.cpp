// The extent of a GeoPackage GEOMETRYCOLLECTION of 1,000 to 64,000 points, as the R-tree
// triggers GDAL writes ask it on every insert: ST_MinX of the built extension on a GeoPackage
// connection beside SpatiaLite's ST_MinX on the same blob (its GeoPackage-reading mode). Each
// member is decoded once, so the time grows with the point count, not with its square.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put64(Bytes& b, double d)
{
    uint64_t v;
    memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// "GP", version 0, little-endian header without envelope, srs_id 4326, then the collection.
Bytes collection_of_points(int n)
{
    Bytes b = {'G', 'P', 0, 0x01};
    put32(b, 4326);
    b.push_back(1);
    put32(b, 7);
    put32(b, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        b.push_back(1);
        put32(b, 1);
        put64(b, -170.0 + (i % 3400) * 0.1);
        put64(b, -80.0 + (i % 1600) * 0.1);
    }
    return b;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool load(sqlite3* db, const char* library)
{
    sqlite3_enable_load_extension(db, 1);
    char* err = nullptr;
    const int rc = sqlite3_load_extension(db, library, nullptr, &err);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

// A GeoPackage with the built extension loaded (the connection decides at load time that its
// main database is a GeoPackage), or SpatiaLite in its GeoPackage-reading mode.
struct Connection {
    explicit Connection(bool spatialite)
    {
        if (spatialite) {
            ready = sqlite3_open(":memory:", &db) == SQLITE_OK && load(db, "mod_spatialite") &&
                    exec(db, "SELECT EnableGpkgAmphibiousMode()");
            return;
        }
        path = std::filesystem::temp_directory_path() / ("quillet_extent_bench_" + std::to_string(getpid()) + ".gpkg");
        std::filesystem::remove(path);
        sqlite3* make = nullptr;
        const bool made = sqlite3_open(path.c_str(), &make) == SQLITE_OK && load(make, QUILLET_LIB_PATH) &&
                          exec(make, "SELECT CreateGpkgTables()");
        sqlite3_close(make);
        ready = made && sqlite3_open(path.c_str(), &db) == SQLITE_OK && load(db, QUILLET_LIB_PATH);
    }
    ~Connection()
    {
        sqlite3_close(db);
        if (!path.empty()) std::filesystem::remove(path);
    }
    sqlite3* db = nullptr;
    std::filesystem::path path;
    bool ready = false;
};

void min_x(benchmark::State& state, bool spatialite)
{
    static Connection ours(false), theirs(true);
    Connection& c = spatialite ? theirs : ours;
    if (!c.ready) return state.SkipWithError("connection not ready");
    const int n = static_cast<int>(state.range(0));
    const Bytes blob = collection_of_points(n);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, "SELECT ST_MinX(?)", -1, &st, nullptr) != SQLITE_OK)
        return state.SkipWithError("prepare failed");
    for (auto _ : state) {
        sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_double(st, 0) != -170.0) {
            state.SkipWithError(sqlite3_errmsg(c.db));
            break;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.SetComplexityN(n);
}

void BM_GeoPackageCollectionMinX_Quillet(benchmark::State& state) { min_x(state, false); }
void BM_GeoPackageCollectionMinX_SpatiaLite(benchmark::State& state) { min_x(state, true); }
BENCHMARK(BM_GeoPackageCollectionMinX_Quillet)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_GeoPackageCollectionMinX_SpatiaLite)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
