// SQL part and point functions over 1e5 two-polygon multipolygons, the built extension beside
// SpatiaLite on the same geometries: sum(ST_NumPoints(g)) against sum(ST_NPoints(g))
// (SpatiaLite's NumPoints counts linestrings only) and ST_GeometryN against GeometryN. The
// ratio of a pair's times is the comparison.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

// Each benchmark hands run() a query, the integer it must answer and the extension to use. run()
// keeps two in-memory connections, one per extension, builds both on its first call and reuses
// them for later benchmarks. Its timed loop prepares, steps and finalizes the query anew, then
// compares the answer. The row count feeds the table filling, the expected answers and the item
// rate, so a change here keeps them in step.
constexpr int kRows = 100000;

// A connection on an in-memory table w(wkt) of kRows multipolygons, with the geometries of
// the loaded extension in table g(g).
class Fixture {
public:
    explicit Fixture(bool spatialite)
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        sqlite3_enable_load_extension(db_, 1);
        char* err = nullptr;
        const int rc = spatialite ? sqlite3_load_extension(db_, "mod_spatialite", nullptr, &err)
                                  : sqlite3_load_extension(db_, QUILLET_LIB_PATH, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) return;
        exec("CREATE TABLE w(wkt TEXT)");
        // The recursion adds 1 while i is below kRows - 1, so i runs from 0 to 99999. Taking i %
        // 100 leaves 100 distinct shapes: i = 250 gives two squares from x = 50 to 54.
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows - 1) +
             ") INSERT INTO w SELECT printf('MULTIPOLYGON (((%d 0, %d 0, %d 4, %d 4, %d 0)), ((%d 10, %d 10, %d 14, %d 14,"
             " %d 10)))', i % 100, i % 100 + 4, i % 100 + 4, i % 100, i % 100, i % 100, i % 100 + 4, i % 100 + 4,"
             " i % 100, i % 100) FROM n");
        if (spatialite) {
            exec("CREATE TABLE g AS SELECT GeomFromText(wkt, 4326) AS g FROM w");
        } else {
            exec("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL,"
                 " falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
            exec("INSERT INTO st_spatial_reference_systems VALUES"
                 "(4326, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, 'UNKNOWN')");
            exec("CREATE TABLE g AS SELECT ST_GeomFromText(wkt, 4326) AS g FROM w");
        }
        // An early return above leaves ready_ false while ok_ is still true, so ok_ alone cannot
        // tell that the tables exist.
        ready_ = ok_;
    }
    ~Fixture() { sqlite3_close(db_); }

    bool ready() const { return ready_; }
    // The single integer a query answers; -1 on failure.
    int64_t scalar(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        int64_t v = -1;
        // A failure leaves -1, which matches none of the expected answers, as those are positive.
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }

private:
    void exec(const std::string& sql)
    {
        // After the first failure the later statements are skipped and ok_ stays false.
        if (ok_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ok_ = false;
    }
    sqlite3* db_ = nullptr;
    bool ok_ = true;
    bool ready_ = false;
};

void run(benchmark::State& state, bool spatialite, const char* sql, int64_t expected)
{
    // Both are built before the timed loop, so loading and filling are not measured.
    static Fixture ours(false), theirs(true);
    Fixture& f = spatialite ? theirs : ours;
    if (!f.ready()) {
        state.SkipWithError("connection not ready (extension not loadable)");
        return;
    }
    for (auto _ : state) {
        if (f.scalar(sql) != expected) state.SkipWithError("unexpected answer");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Two closed rings of five positions give 10 points a row, 1000000 in all.
void BM_SqlNumPoints_Quillet(benchmark::State& s) { run(s, false, "SELECT sum(ST_NumPoints(g)) FROM g", 10LL * kRows); }
void BM_SqlNumPoints_SpatiaLite(benchmark::State& s) { run(s, true, "SELECT sum(ST_NPoints(g)) FROM g", 10LL * kRows); }
// count() passes over NULL, so kRows is reached only if every row yields a second polygon.
void BM_SqlGeometryN_Quillet(benchmark::State& s) { run(s, false, "SELECT count(ST_GeometryN(g, 2)) FROM g", kRows); }
void BM_SqlGeometryN_SpatiaLite(benchmark::State& s) { run(s, true, "SELECT count(GeometryN(g, 2)) FROM g", kRows); }
BENCHMARK(BM_SqlNumPoints_Quillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlNumPoints_SpatiaLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlGeometryN_Quillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlGeometryN_SpatiaLite)->Unit(benchmark::kMillisecond);

}  // namespace
