// Dissolving a layer: SELECT ST_Area(ST_Aggr_Union(g)) over disjoint multipolygon parcels in UTM
// zone 32N (32632), beside SpatiaLite's aggregate ST_Union on the same text. Each parcel holds a
// 24-vertex lot of random radius in its own 100 m cell and a 6-vertex islet in the cell's corner,
// the cells laid out row by row on a square grid as a cadastral layer is stored; 5,000, 12,500 and
// 25,000 rows. Both engines' results are checked against the sum of the parcels' own areas (they
// are disjoint) to 1e-8 relative, and the area is reported. The target is SpatiaLite's time or
// better at 25,000 rows, with n log n growth (the time per row grows with log n, no faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int kSrid = 32632;

class Connection {
public:
    explicit Connection(bool spatialite)
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        sqlite3_enable_load_extension(db_, 1);
        char* err = nullptr;
        const int rc = spatialite ? sqlite3_load_extension(db_, "mod_spatialite", nullptr, &err)
                                  : sqlite3_load_extension(db_, QUILLET_LIB_PATH, nullptr, &err);
        if (rc != SQLITE_OK) fprintf(stderr, "%s\n", err ? err : "load failed");
        sqlite3_free(err);
        ok_ = rc == SQLITE_OK;
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const std::string& sql)
    {
        char* err = nullptr;
        if (ok_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            fprintf(stderr, "%s\n  in: %.200s\n", err ? err : "?", sql.c_str());
            ok_ = false;
        }
        sqlite3_free(err);
    }
    bool ok() const { return ok_; }
    sqlite3* db() { return db_; }
    // The first column of the first row as a double; NaN on failure or NULL.
    double scalar(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        double v = NAN;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_type(st, 0) != SQLITE_NULL)
            v = sqlite3_column_double(st, 0);
        else
            fprintf(stderr, "%s\n", sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

// The parcel of cell i of a grid `side` cells wide, as text with millimetres: a lot of 24
// vertices at random 30 to 44 m from the cell's centre (a star-shaped ring, so simple) and a
// 6-vertex islet in the cell's south-west corner, clear of the lot and of the neighbours.
std::string parcel(int i, int side, std::mt19937& rng)
{
    std::uniform_real_distribution<double> radius(30.0, 44.0), wobble(0.0, 1.5);
    const double x0 = 500000.0 + 100.0 * (i % side), y0 = 5000000.0 + 100.0 * (i / side);
    const double cx = x0 + 50.0, cy = y0 + 50.0;
    std::string wkt = "MULTIPOLYGON (((";
    char buf[64];
    double fx = 0, fy = 0;
    for (int k = 0; k < 24; ++k) {
        const double a = 2 * M_PI * k / 24, r = radius(rng);
        const double x = std::round((cx + r * std::cos(a)) * 1000) / 1000, y = std::round((cy + r * std::sin(a)) * 1000) / 1000;
        if (k == 0) fx = x, fy = y;
        snprintf(buf, sizeof buf, "%.3f %.3f, ", x, y);
        wkt += buf;
    }
    snprintf(buf, sizeof buf, "%.3f %.3f)), ((", fx, fy);
    wkt += buf;
    const double ix[6] = {1, 4, 5, 3, 1, 1}, iy[6] = {1, 1, 3, 5, 4, 1};
    const double w = wobble(rng);
    for (int k = 0; k < 6; ++k) {
        snprintf(buf, sizeof buf, "%s%.3f %.3f", k ? ", " : "", x0 + ix[k] + (k % 5 ? w : 0), y0 + iy[k] + (k % 5 ? w / 2 : 0));
        wkt += buf;
    }
    return wkt + ")))";
}

// The connection with tables parcels<n> for each row count, filled with the same text in both.
Connection& fixture(bool spatialite)
{
    static Connection* made[2] = {nullptr, nullptr};
    Connection*& c = made[spatialite];
    if (c) return *c;
    c = new Connection(spatialite);
    if (!spatialite) c->exec("SELECT CreateOGCTables()");
    for (int n : {5000, 12500, 25000}) {
        const std::string table = "parcels" + std::to_string(n);
        c->exec("CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, g BLOB)");
        if (!c->ok()) return *c;
        c->exec("BEGIN");
        sqlite3_stmt* st = nullptr;
        const std::string sql = "INSERT INTO " + table + "(g) VALUES (" +
                                (spatialite ? "GeomFromText" : "ST_GeomFromText") + "(?, " + std::to_string(kSrid) + "))";
        if (sqlite3_prepare_v2(c->db(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            fprintf(stderr, "%s\n", sqlite3_errmsg(c->db()));
            c->exec("ROLLBACK");
            return *c;
        }
        const int side = static_cast<int>(std::ceil(std::sqrt(n)));
        std::mt19937 rng(88);
        for (int i = 0; i < n; ++i) {
            const std::string wkt = parcel(i, side, rng);
            sqlite3_bind_text(st, 1, wkt.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE) fprintf(stderr, "%s\n", sqlite3_errmsg(c->db()));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        c->exec("COMMIT");
    }
    return *c;
}

void BM_Dissolve(benchmark::State& state, bool spatialite)
{
    Connection& c = fixture(spatialite);
    if (!c.ok()) return state.SkipWithError("extension not loadable or fixture failed");
    const int n = static_cast<int>(state.range(0));
    const std::string table = "parcels" + std::to_string(n);
    const double parts = c.scalar("SELECT sum(ST_Area(g)) FROM " + table);
    const std::string sql =
        std::string("SELECT ST_Area(") + (spatialite ? "ST_Union" : "ST_Aggr_Union") + "(g)) FROM " + table;
    double area = 0;
    for (auto _ : state) area = c.scalar(sql);
    if (!(std::fabs(area - parts) <= 1e-8 * parts)) state.SkipWithError("union area differs from the parcels' sum");
    state.counters["area"] = area;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(BM_Dissolve, quillet, false)->Arg(5000)->Arg(12500)->Arg(25000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Dissolve, spatialite, true)->Arg(5000)->Arg(12500)->Arg(25000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
