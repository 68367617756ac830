// Measures, validity, aggregates and the GeoPackage check through the built extension, beside
// SpatiaLite where it has the same function: ST_IsValid over 1e6 stored blobs (headers only;
// no peer), ST_Distance of a constant polygon to 1e5 points against SpatiaLite's ST_Distance,
// ST_Aggr_Union of 1e3 and 1e4 overlapping squares against SpatiaLite's aggregate ST_Union,
// and CheckGpkgMetadata('main', 1, 1) over a GeoPackage table of 1e5 points.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

// Runs one SQL query per iteration on in-memory SQLite connections that have either the built
// extension or SpatiaLite loaded. Tables are filled on first use and kept in static connections,
// because the benchmark library may call a function several times while it settles the iteration
// count. A connection remembers the first failure of its setup, so a benchmark checks it once
// before timing. Each query's answer is tested in the loop, so that a failing query is reported
// and not timed as a fast one.
constexpr int kPoints = 100000;

// Owns the database handle, hence no copying: two copies would close it twice.
class Connection {
public:
    explicit Connection(bool spatialite)
    {
        // On this return ok_ stays false, and the destructor still closes whatever handle the open
        // produced.
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        sqlite3_enable_load_extension(db_, 1);
        char* err = nullptr;
        const int rc = spatialite ? sqlite3_load_extension(db_, "mod_spatialite", nullptr, &err)
                                  : sqlite3_load_extension(db_, QUILLET_LIB_PATH, nullptr, &err);
        sqlite3_free(err);
        ok_ = rc == SQLITE_OK;
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const std::string& sql)
    {
        // Once a statement fails, later ones are skipped and ok_ stays false, so a chain of setup
        // calls needs a single check at its end.
        if (ok_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ok_ = false;
    }
    bool ok() const { return ok_; }
    // The first column of the first row as a double; NaN on failure or NULL.
    double scalar(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        // NaN fails every comparison the callers make: "!= 1e6" is true and "> 0" is false, so an
        // error or a NULL ends in SkipWithError.
        double v = __builtin_nan("");
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_type(st, 0) != SQLITE_NULL)
            v = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    // Whether the query answers one row without error.
    bool runs(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        // Reports through its own result and leaves ok_ alone.
        const bool ok = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

std::string numbers(int n)
{
    // Yields 0 to n - 1, and still one row when n is below 1. The trailing space lets the caller
    // append its INSERT directly.
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) + ") ";
}

// Tables p(g) of kPoints points and sq<n>(g) of 1e3 and 1e4 overlapping unit squares on a
// diagonal staircase, in the extension's native catalog or as SpatiaLite geometries.
Connection& fixture(bool spatialite)
{
    static Connection* made[2] = {nullptr, nullptr};
    // A reference into the array, so the assignment below fills the slot that later calls find. A
    // connection whose setup failed is kept too, and callers learn of it from ok().
    Connection*& c = made[spatialite];
    if (c) return *c;
    c = new Connection(spatialite);
    const char* from_text = spatialite ? "GeomFromText" : "ST_GeomFromText";
    if (!spatialite) c->exec("SELECT CreateOGCTables()");
    c->exec("CREATE TABLE p(g BLOB)");
    // Fills a grid of 1000 by 100 points: i = 12345 becomes (345, 12).
    c->exec(numbers(kPoints) + "INSERT INTO p SELECT " + from_text +
            "(printf('POINT (%d %d)', i % 1000, i / 1000), 3857) FROM n");
    for (int n : {1000, 10000}) {
        const std::string table = "sq" + std::to_string(n);
        c->exec("CREATE TABLE " + table + "(g BLOB)");
        // Each square is shifted by (0.5, 0.25) and overlaps the next by 0.5 * 0.75 = 0.375;
        // squares two apart only share part of an edge. The union is one polygon, for 1000 squares
        // of area 1000 - 999 * 0.375 = 625.375.
        c->exec(numbers(n) + "INSERT INTO " + table + " SELECT " + from_text +
                "(printf('POLYGON ((%f %f, %f %f, %f %f, %f %f, %f %f))', i * 0.5, i * 0.25, i * 0.5 + 1, i * 0.25,"
                " i * 0.5 + 1, i * 0.25 + 1, i * 0.5, i * 0.25 + 1, i * 0.5, i * 0.25), 3857) FROM n");
    }
    return *c;
}

void BM_IsValid(benchmark::State& state)
{
    static Connection c(false);
    static bool made = false;
    if (!made) {
        c.exec("SELECT CreateOGCTables()");
        c.exec("CREATE TABLE v(g BLOB)");
        c.exec(numbers(100000) + "INSERT INTO v SELECT ST_GeomFromText(printf('LINESTRING (%d 0, %d 5, %d 9, 0 0, 1 1, "
               "2 2, 3 3, 4 4, 5 5, 6 6, 7 7, 8 8)', i % 50, i % 70, i % 90), 3857) FROM n");
        // Each round appends 100000 rows to the first 100000, making the 1e6 that the check and
        // the item count below rely on.
        for (int i = 0; i < 9; ++i) c.exec("INSERT INTO v SELECT g FROM v LIMIT 100000");
        made = true;
    }
    if (!c.ok()) return state.SkipWithError("extension not loadable");
    for (auto _ : state)
        if (c.scalar("SELECT sum(ST_IsValid(g)) FROM v") != 1e6) state.SkipWithError("unexpected answer");
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_IsValid)->Unit(benchmark::kMillisecond);

void BM_Distance(benchmark::State& state, bool spatialite)
{
    Connection& c = fixture(spatialite);
    if (!c.ok()) return state.SkipWithError("extension not loadable");
    // The polygon lies within the grid of points, so some distances are zero, and the loop tests
    // only that the sum is positive.
    const std::string polygon = std::string(spatialite ? "GeomFromText" : "ST_GeomFromText") +
                                "('POLYGON ((100 10, 200 10, 200 60, 150 90, 100 60, 100 10))', 3857)";
    for (auto _ : state)
        if (!(c.scalar("SELECT sum(ST_Distance(" + polygon + ", g)) FROM p") > 0)) state.SkipWithError("unexpected answer");
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK_CAPTURE(BM_Distance, quillet, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Distance, spatialite, true)->Unit(benchmark::kMillisecond);

void BM_AggregateUnion(benchmark::State& state, bool spatialite)
{
    Connection& c = fixture(spatialite);
    if (!c.ok()) return state.SkipWithError("extension not loadable");
    const int n = static_cast<int>(state.range(0));
    // The table name comes from the argument, so only the sizes that fixture() creates, 1000 and
    // 10000, can be used.
    const std::string sql = std::string("SELECT ST_Area(") + (spatialite ? "ST_Union" : "ST_Aggr_Union") +
                            "(g)) FROM sq" + std::to_string(n);
    for (auto _ : state)
        if (!(c.scalar(sql) > 0)) state.SkipWithError("unexpected answer");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(BM_AggregateUnion, quillet, false)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AggregateUnion, spatialite, true)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CheckGpkgMetadata(benchmark::State& state)
{
    static Connection c(false);
    static bool made = false;
    if (!made) {
        c.exec("SELECT CreateGpkgTables()");
        c.exec("CREATE TABLE pts(fid INTEGER PRIMARY KEY, n INT)");
        // The geometry column has to be added before the insert below can fill it.
        c.exec("SELECT AddGeometryColumn(NULL, 'pts', 'geom', 4326, 'point')");
        // Longitudes run from -180 to 179 and latitudes from -85 to 84, within the range of
        // degrees.
        c.exec(numbers(kPoints) + "INSERT INTO pts(n, geom) SELECT i, ST_Point(i % 360 - 180, i % 170 - 85, 4326) FROM n");
        made = true;
    }
    if (!c.ok()) return state.SkipWithError("extension not loadable");
    for (auto _ : state)
        if (!c.runs("SELECT CheckGpkgMetadata('main', 1, 1)")) state.SkipWithError("check failed");
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CheckGpkgMetadata)->Unit(benchmark::kMillisecond);

}  // namespace
