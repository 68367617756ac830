// OGR layer tables beside GDAL's own ogrinfo on one GeoPackage of points (1e6 by default;
// QUILLET_BENCH_OGR_POINTS sets another count): count(*), reading every geometry, an attribute
// constraint that OGR answers and a MATCH window, against "ogrinfo -ro -al -q" (every feature
// read and printed to /dev/null) and the same with -spat. The file is made once with ogr2ogr
// in the temporary directory and kept for later runs.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

long point_count()
{
    const char* set = getenv("QUILLET_BENCH_OGR_POINTS");
    const long n = set ? atol(set) : 1000000;
    return n > 0 ? n : 1000000;
}

std::filesystem::path directory() { return std::filesystem::temp_directory_path() / "quillet_ogr_bench"; }

// The GeoPackage of points on a 1000-column grid, 0.01 degree apart, num = i % 1000.
std::string layer_file()
{
    static const std::string file = [] {
        const long n = point_count();
        const auto dir = directory();
        std::filesystem::create_directories(dir);
        const std::string gpkg = (dir / ("pts_" + std::to_string(n) + ".gpkg")).string();
        if (!std::filesystem::exists(gpkg)) {
            const std::string csv = (dir / "pts.csv").string();
            {
                std::ofstream out(csv);
                out << "x,y,name,num\n";
                for (long i = 0; i < n; ++i)
                    out << (i % 1000) * 0.01 << ',' << (i / 1000) * 0.01 << ",p" << i << ',' << i % 1000 << '\n';
            }
            const std::string command = "ogr2ogr -a_srs EPSG:4326 -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y "
                                        "-oo AUTODETECT_TYPE=YES -nln pts '" + gpkg + "' '" + csv + "' 2>/dev/null";
            if (std::system(command.c_str()) != 0) fprintf(stderr, "ogr2ogr failed: %s\n", command.c_str());
            std::filesystem::remove(csv);
        }
        return gpkg;
    }();
    return file;
}

// A native catalog with the table t over the layer.
sqlite3* database()
{
    static sqlite3* db = [] {
        if (!getenv("KIVGDALLIB")) setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
        const std::string file = (directory() / "bench.db").string();
        std::filesystem::create_directories(directory());
        std::filesystem::remove(file);
        sqlite3* d = nullptr;
        sqlite3_open(file.c_str(), &d);
        sqlite3_enable_load_extension(d, 1);
        char* err = nullptr;
        if (sqlite3_load_extension(d, QUILLET_LIB_PATH, "sqlite3_quillet_init", &err) != SQLITE_OK)
            fprintf(stderr, "load: %s\n", err ? err : "?");
        sqlite3_free(err);
        const std::string create = "SELECT CreateOGCTables(); CREATE VIRTUAL TABLE t USING ST_VOGR('" + layer_file() + "','pts')";
        if (sqlite3_exec(d, create.c_str(), nullptr, nullptr, &err) != SQLITE_OK) fprintf(stderr, "%s\n", err ? err : "?");
        sqlite3_free(err);
        return d;
    }();
    return db;
}

// Steps a statement to its end; answers the rows read.
long drain(const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(database(), sql, -1, &st, nullptr);
    long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_blob(st, 0));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// The window: a tenth of the grid's rows.
std::string window_polygon()
{
    const double top = (point_count() / 1000) * 0.01 / 10;
    return "POLYGON ((0 0, 10 0, 10 " + std::to_string(top) + ", 0 " + std::to_string(top) + ", 0 0))";
}

void BM_Vogr_Count(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(drain("SELECT count(*) FROM t"));
}
BENCHMARK(BM_Vogr_Count)->Unit(benchmark::kMillisecond);

void BM_Vogr_SelectGeometry(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(drain("SELECT geom FROM t"));
}
BENCHMARK(BM_Vogr_SelectGeometry)->Unit(benchmark::kMillisecond);

void BM_Vogr_PushedConstraint(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(drain("SELECT geom FROM t WHERE num = 500"));
}
BENCHMARK(BM_Vogr_PushedConstraint)->Unit(benchmark::kMillisecond);

void BM_Vogr_MatchWindow(benchmark::State& state)
{
    const std::string sql = "SELECT geom FROM t WHERE geom MATCH ST_GeomFromText('" + window_polygon() + "', 4326)";
    for (auto _ : state) benchmark::DoNotOptimize(drain(sql.c_str()));
}
BENCHMARK(BM_Vogr_MatchWindow)->Unit(benchmark::kMillisecond);

void BM_Ogrinfo_AllFeatures(benchmark::State& state)
{
    const std::string command = "ogrinfo -ro -al -q '" + layer_file() + "' > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_Ogrinfo_AllFeatures)->Unit(benchmark::kMillisecond);

void BM_Ogrinfo_Window(benchmark::State& state)
{
    const double top = (point_count() / 1000) * 0.01 / 10;
    const std::string command = "ogrinfo -ro -al -q -spat 0 0 10 " + std::to_string(top) + " '" + layer_file() +
                                "' > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_Ogrinfo_Window)->Unit(benchmark::kMillisecond);

}  // namespace
