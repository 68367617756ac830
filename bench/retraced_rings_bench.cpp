// Growth of reading a polygon whose ring retraces one loop k times (k = 100, 400, 1,600),
// through SQL, the built extension beside SpatiaLite: ST_Area(ST_GeomFromText(text, 0)) of
// 'POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, ' + '4 2, 4 4, 2 4, ' x k + '2 2))' (the
// hole retraced) and of 'POLYGON ((0 0, ' + '10 0, 10 10, 0 10, ' x k + '0 0))' (the shell
// retraced). Reading cleans the rings; time should grow about linearly in k (it grew as
// k^2.6 when every copy of a segment was compared with every other).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

std::string retraced(bool hole, int64_t k)
{
    std::string wkt = hole ? "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, " : "POLYGON ((0 0, ";
    for (int64_t i = 0; i < k; ++i) wkt += hole ? "4 2, 4 4, 2 4, " : "10 0, 10 10, 0 10, ";
    wkt += hole ? "2 2))" : "0 0))";
    return wkt;
}

// A connection with the extension loaded (ours with its catalogs for SRID 0).
class Connection {
public:
    explicit Connection(bool spatialite)
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        sqlite3_enable_load_extension(db_, 1);
        const int rc = spatialite ? sqlite3_load_extension(db_, "mod_spatialite", nullptr, nullptr)
                                  : sqlite3_load_extension(db_, QUILLET_LIB_PATH, nullptr, nullptr);
        if (rc != SQLITE_OK) return;
        if (!spatialite && sqlite3_exec(db_, "SELECT CreateOGCTables()", nullptr, nullptr, nullptr) != SQLITE_OK) return;
        const char* sql = spatialite ? "SELECT ST_Area(GeomFromText(?1, 0))" : "SELECT ST_Area(ST_GeomFromText(?1, 0))";
        ready_ = sqlite3_prepare_v2(db_, sql, -1, &area_, nullptr) == SQLITE_OK;
    }
    ~Connection()
    {
        sqlite3_finalize(area_);
        sqlite3_close(db_);
    }

    bool ready() const { return ready_; }
    // The area the statement answers for the text; -1 on failure or NULL.
    double area(const std::string& wkt)
    {
        sqlite3_reset(area_);
        sqlite3_bind_text(area_, 1, wkt.c_str(), static_cast<int>(wkt.size()), SQLITE_STATIC);
        if (sqlite3_step(area_) != SQLITE_ROW || sqlite3_column_type(area_, 0) == SQLITE_NULL) return -1;
        return sqlite3_column_double(area_, 0);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* area_ = nullptr;
    bool ready_ = false;
};

void run(benchmark::State& state, bool spatialite, bool hole)
{
    static Connection ours(false), theirs(true);
    Connection& c = spatialite ? theirs : ours;
    if (!c.ready()) {
        state.SkipWithError("connection not ready (extension not loadable)");
        return;
    }
    const std::string wkt = retraced(hole, state.range(0));
    /* Ours keeps the hole's lower triangle (the loop the hole runs k times counts once, with
     * the square it closes on) and the whole shell; SpatiaLite's answer is its own. */
    const double expected = hole ? 98 : 100;
    for (auto _ : state) {
        const double a = c.area(wkt);
        if (!spatialite && (a < expected - 1e-6 || a > expected + 1e-6)) state.SkipWithError("unexpected area");
    }
    state.counters["segments"] = static_cast<double>(3 * state.range(0));
    state.counters["text_bytes"] = static_cast<double>(wkt.size());
}

void BM_ReadRetracedHole_Quillet(benchmark::State& s) { run(s, false, true); }
void BM_ReadRetracedHole_SpatiaLite(benchmark::State& s) { run(s, true, true); }
void BM_ReadRetracedShell_Quillet(benchmark::State& s) { run(s, false, false); }
void BM_ReadRetracedShell_SpatiaLite(benchmark::State& s) { run(s, true, false); }
BENCHMARK(BM_ReadRetracedHole_Quillet)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRetracedHole_SpatiaLite)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRetracedShell_Quillet)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRetracedShell_SpatiaLite)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

} // namespace
