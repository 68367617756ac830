// Spatial-index maintenance beside its peers, over 1,000,000 points: inserts into an indexed
// native table (its triggers write each box with ST_MinX .. ST_MaxY) beside SpatiaLite's indexed
// insert of the same points; inserts through our geometry functions into a GeoPackage whose
// R-tree triggers ogr2ogr wrote, beside `ogr2ogr -append` of the same points; and
// CreateSpatialIndex over a loaded table beside SpatiaLite's CreateSpatialIndex. Point sets are
// built once per process.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench/bench_sql.h"

// Times the filling and the building of spatial indexes, with 1,000,000 points per iteration. The
// in-memory benchmarks take their points from a src table made once per database, and run_tables
// drives them with two callbacks: make prepares a table untimed, fill is the measured step. The
// GeoPackage benchmarks work on files instead: geopackage_files prepares a source and an empty
// layer once, and each iteration starts from a fresh copy of the empty one. Inserting and
// appending read the same source file.
extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace {

constexpr int kPoints = 1000000;

// Scattered points over the globe, the same in every database.
std::string S_points_sql()
{
    // x runs from -180 to 179.999 and y from -90 to 89.999, in steps of 0.001. Row i = 1 gives
    // 7.919 - 180 = -172.081 and 104.729 - 90 = 14.729. The pair repeats after 360,000 rows, so
    // each place occurs two or three times among the 1,000,000 points.
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPoints - 1) +
           ") SELECT ((i * 7919) % 360000) / 1000.0 - 180 AS x, ((i * 104729) % 180000) / 1000.0 - 90 AS y FROM n";
}

using bench_sql::exec;

// The entry point is registered only around the open, so it runs for this connection and not for
// SpatiaLite's. The caller owns the handle; geopackage_files, for one, closes it when done.
sqlite3* open_quillet(const char* path)
{
    auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
    sqlite3_auto_extension(entry);
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    sqlite3_cancel_auto_extension(entry);
    return db;
}

sqlite3* open_spatialite()
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_enable_load_extension(db, 1);
    char* err = nullptr;
    if (sqlite3_load_extension(db, "mod_spatialite", nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "mod_spatialite: %s\n", err ? err : "?");
        sqlite3_free(err);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// A native catalog with the points as blobs in table src.
sqlite3* quillet_points()
{
    // The points are turned into blobs here, once, so the timed inserts copy finished geometries
    // and do not pay for the constructor.
    static sqlite3* db = [] {
        sqlite3* d = open_quillet(":memory:");
        const bool ok = exec(d, "SELECT CreateOGCTables()") &&
                        exec(d, "CREATE TABLE src AS SELECT ST_Point(x, y, 4326) AS g FROM (" + S_points_sql() + ")");
        return ok ? d : nullptr;
    }();
    return db;
}

sqlite3* spatialite_points()
{
    static sqlite3* db = [] {
        sqlite3* d = open_spatialite();
        const bool ok = d && exec(d, "SELECT InitSpatialMetadata(1)") &&
                        exec(d, "CREATE TABLE src AS SELECT MakePoint(x, y, 4326) AS g FROM (" + S_points_sql() + ")");
        return ok ? d : nullptr;
    }();
    return db;
}

// Each iteration fills a new table, made and indexed while the timer is paused.
template <typename Make, typename Fill>
void run_tables(benchmark::State& state, sqlite3* db, const char* prefix, Make make, Fill fill)
{
    if (!db) {
        state.SkipWithError("database not built");
        return;
    }
    // Gives each iteration a table of its own, such as insert0 and insert1 for two iterations. The
    // prefix keeps the insert and index benchmarks apart, as they share one database per library.
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string table = prefix + std::to_string(n++);
        if (!make(db, table)) {
            state.SkipWithError("table not made");
            break;
        }
        state.ResumeTiming();
        // A failed fill does not leave the body, so the table is still dropped below.
        if (!fill(db, table)) state.SkipWithError("fill failed");
        state.PauseTiming();
        exec(db, "DROP TABLE " + table);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_QuilletIndexedInsert(benchmark::State& state)
{
    // The index is created while the table is empty, so the timed INSERT pays for storing each row
    // and for keeping the index up to date.
    run_tables(
        state, quillet_points(), "insert",
        [](sqlite3* db, const std::string& t) {
            return exec(db, "CREATE TABLE " + t + "(id INTEGER PRIMARY KEY)") &&
                   exec(db, "SELECT AddGeometryColumn(NULL, '" + t + "', 'g', 4326, 'point')") &&
                   exec(db, "SELECT CreateSpatialIndex(NULL, '" + t + "', 'g', 'rtreexy')");
        },
        [](sqlite3* db, const std::string& t) { return exec(db, "INSERT INTO " + t + "(g) SELECT g FROM src"); });
}
BENCHMARK(BM_QuilletIndexedInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SpatiaLiteIndexedInsert(benchmark::State& state)
{
    run_tables(
        state, spatialite_points(), "insert",
        [](sqlite3* db, const std::string& t) {
            return exec(db, "CREATE TABLE " + t + "(id INTEGER PRIMARY KEY)") &&
                   exec(db, "SELECT AddGeometryColumn('" + t + "', 'g', 4326, 'POINT', 'XY')") &&
                   exec(db, "SELECT CreateSpatialIndex('" + t + "', 'g')");
        },
        [](sqlite3* db, const std::string& t) { return exec(db, "INSERT INTO " + t + "(g) SELECT g FROM src"); });
}
BENCHMARK(BM_SpatiaLiteIndexedInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QuilletCreateSpatialIndex(benchmark::State& state)
{
    // The reverse split of BM_QuilletIndexedInsert: the rows are loaded untimed, and only building
    // the index over the full table is measured.
    run_tables(
        state, quillet_points(), "index",
        [](sqlite3* db, const std::string& t) {
            return exec(db, "CREATE TABLE " + t + "(id INTEGER PRIMARY KEY)") &&
                   exec(db, "SELECT AddGeometryColumn(NULL, '" + t + "', 'g', 4326, 'point')") &&
                   exec(db, "INSERT INTO " + t + "(g) SELECT g FROM src");
        },
        [](sqlite3* db, const std::string& t) {
            return exec(db, "SELECT CreateSpatialIndex(NULL, '" + t + "', 'g', 'rtreexy')");
        });
}
BENCHMARK(BM_QuilletCreateSpatialIndex)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SpatiaLiteCreateSpatialIndex(benchmark::State& state)
{
    run_tables(
        state, spatialite_points(), "index",
        [](sqlite3* db, const std::string& t) {
            return exec(db, "CREATE TABLE " + t + "(id INTEGER PRIMARY KEY)") &&
                   exec(db, "SELECT AddGeometryColumn('" + t + "', 'g', 4326, 'POINT', 'XY')") &&
                   exec(db, "INSERT INTO " + t + "(g) SELECT g FROM src");
        },
        [](sqlite3* db, const std::string& t) {
            return exec(db, "SELECT CreateSpatialIndex('" + t + "', 'g')");
        });
}
BENCHMARK(BM_SpatiaLiteCreateSpatialIndex)->Unit(benchmark::kMillisecond)->Iterations(2);

// GeoPackage files: src.gpkg holds the points without an index; each iteration copies an
// empty indexed layer that ogr2ogr wrote and appends the points to it, once through our
// functions (INSERT ... SELECT, the triggers call ST_IsEmpty and ST_MinX .. ST_MaxY) and once
// with ogr2ogr -append.
struct GeoPackageFiles {
    // source and empty start as copies of the same layer, so their columns match. ok turns true
    // only after the last step; an early return leaves it false and the benchmarks skip.
    std::filesystem::path dir, source, empty;
    bool ok = false;
};

const GeoPackageFiles& geopackage_files()
{
    static GeoPackageFiles files = [] {
        GeoPackageFiles f;
        f.dir = std::filesystem::temp_directory_path() / ("quillet_index_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(f.dir);
        f.source = f.dir / "src.gpkg";
        f.empty = f.dir / "empty.gpkg";
        const std::string json = (f.dir / "one.geojson").string();
        // ogr2ogr needs some input to derive a layer from. This file holds one point, and the
        // condition 1=0 below filters it out, so the layer is created without rows.
        FILE* out = fopen(json.c_str(), "w");
        if (!out) return f;
        fputs("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
              "\"geometry\":{\"type\":\"Point\",\"coordinates\":[0,0]}}]}",
              out);
        fclose(out);
        // An empty point layer with its R-tree, as ogr2ogr writes it.
        const std::string make = "ogr2ogr -nln pts -nlt POINT -where \"1=0\" '" + f.empty.string() + "' '" + json +
                                 "' >/dev/null 2>&1";
        if (system(make.c_str()) != 0) return f;
        // Copied before any points go in, so empty stays empty while the source is filled.
        std::filesystem::copy_file(f.empty, f.source);
        sqlite3* db = open_quillet(f.source.c_str());
        // The index goes first, so the 1,000,000 inserts that follow do not have to maintain it.
        f.ok = exec(db, "SELECT DropSpatialIndex(NULL, 'pts', 'geom')") &&
               exec(db, "INSERT INTO pts(geom) SELECT ST_Point(x, y, 4326) FROM (" + S_points_sql() + ")");
        sqlite3_close(db);
        return f;
    }();
    return files;
}

void BM_GeoPackageInsertThroughOurFunctions(benchmark::State& state)
{
    const GeoPackageFiles& f = geopackage_files();
    if (!f.ok) return state.SkipWithError("files not built");
    const auto target = f.dir / "target.gpkg";
    for (auto _ : state) {
        state.PauseTiming();
        // copy_file reports an error if the target exists, so the previous copy has to go. On the
        // first iteration there is none, which remove accepts.
        std::filesystem::remove(target);
        std::filesystem::copy_file(f.empty, target);
        sqlite3* db = open_quillet(target.c_str());
        exec(db, "ATTACH '" + f.source.string() + "' AS src");
        state.ResumeTiming();
        if (!exec(db, "INSERT INTO pts(geom) SELECT geom FROM src.pts")) state.SkipWithError("insert failed");
        // Closing falls within the timed part, as it does for ogr2ogr, whose whole process is
        // timed.
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_GeoPackageInsertThroughOurFunctions)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GeoPackageOgr2ogrAppend(benchmark::State& state)
{
    const GeoPackageFiles& f = geopackage_files();
    if (!f.ok) return state.SkipWithError("files not built");
    const auto target = f.dir / "target.gpkg";
    // The output is discarded, so the exit status tested in the loop is the only sign of failure.
    // The time includes starting the shell and the program.
    const std::string command =
        "ogr2ogr -append -nln pts '" + target.string() + "' '" + f.source.string() + "' pts >/dev/null 2>&1";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(target);
        std::filesystem::copy_file(f.empty, target);
        state.ResumeTiming();
        if (system(command.c_str()) != 0) state.SkipWithError("ogr2ogr failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_GeoPackageOgr2ogrAppend)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
