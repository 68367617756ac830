// Dissolving a layer: SELECT ST_Area(ST_Aggr_Union(g)) beside SpatiaLite's aggregate ST_Union on
// the same text, in UTM zone 32N (32632).
// - Disjoint multipolygon parcels: each holds a 24-vertex lot of random radius in its own 100 m
//   cell and a 6-vertex islet in the cell's corner, the cells laid out row by row on a square
//   grid as a cadastral layer is stored; 5,000, 12,500 and 25,000 rows.
// - The cells of a jittered lattice (about 10 vertices each; neighbours share their corners and
//   the wiggled edge between them to the last digit, one cell in twenty left out as a hole),
//   25,000 and 100,000 rows, stored row by row (spatial order) and in a shuffled order; the two
//   engines interleaved, each row count and order in turn. The dissolve removes every shared
//   edge, so the work depends on which rows meet whose: a union that pairs rows by their order
//   in the table does most of its work on parts that do not meet.
// Both engines' results are checked against the sum of the rows' own areas (they do not
// overlap) to 1e-8 relative, and the area is reported.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
                                  : sqlite3_load_extension(db_, getenv("QUILLET_BENCH_LIB") ? getenv("QUILLET_BENCH_LIB") : QUILLET_LIB_PATH, nullptr, &err);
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

// ---- the cells of a jittered lattice ----

// A fixed pseudo-random value in [0, 1) for integers a, b, c: the same for every cell that asks,
// so neighbours build their shared corner and edge from the same numbers.
double hashed(uint64_t a, uint64_t b, uint64_t c)
{
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full ^ c * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

constexpr double kCell = 100.0;

// Lattice point (i, j), moved by up to 20 m on each axis, in millimetres.
std::pair<double, double> corner(int i, int j)
{
    const double x = 500000.0 + kCell * i + 40.0 * (hashed(i, j, 1) - 0.5);
    const double y = 5000000.0 + kCell * j + 40.0 * (hashed(i, j, 2) - 0.5);
    return {std::round(x * 1000) / 1000, std::round(y * 1000) / 1000};
}

// The points of the edge from lattice point a to lattice point b (a before b in the lattice's
// order), corners included: one or two points between them, moved sideways by up to 6 m.
std::vector<std::pair<double, double>> edge(int ai, int aj, int bi, int bj)
{
    const auto [x0, y0] = corner(ai, aj);
    const auto [x1, y1] = corner(bi, bj);
    const uint64_t key = static_cast<uint64_t>(ai) << 32 | static_cast<uint32_t>(aj);
    const uint64_t dir = bi > ai ? 3 : 4;
    const int inner = hashed(key, dir, 5) < 0.5 ? 1 : 2;
    std::vector<std::pair<double, double>> p{{x0, y0}};
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    for (int k = 1; k <= inner; ++k) {
        const double t = static_cast<double>(k) / (inner + 1), side = 12.0 * (hashed(key, dir, 6 + k) - 0.5);
        const double x = x0 + t * dx - side * dy / len, y = y0 + t * dy + side * dx / len;
        p.push_back({std::round(x * 1000) / 1000, std::round(y * 1000) / 1000});
    }
    p.push_back({x1, y1});
    return p;
}

// Whether cell (i, j) is left out of the layer, a hole in the dissolve: one in twenty, or the
// share given in LEFT_OUT.
bool left_out(int i, int j)
{
    static const double share = getenv("LEFT_OUT") ? atof(getenv("LEFT_OUT")) : 0.05;
    return hashed(i, j, 9) < share;
}

// Cell (i, j) as polygon text, counterclockwise from its south-west corner: its south and east
// edges forward, its north and west edges (built from the lower lattice point) backward.
std::string cell(int i, int j)
{
    std::vector<std::pair<double, double>> ring;
    const auto forward = [&](std::vector<std::pair<double, double>> e) { ring.insert(ring.end(), e.begin(), e.end() - 1); };
    const auto backward = [&](std::vector<std::pair<double, double>> e) { ring.insert(ring.end(), e.rbegin(), e.rend() - 1); };
    forward(edge(i, j, i + 1, j));
    forward(edge(i + 1, j, i + 1, j + 1));
    backward(edge(i, j + 1, i + 1, j + 1));
    backward(edge(i, j, i, j + 1));
    ring.push_back(ring.front());
    std::string wkt = "POLYGON ((";
    char buf[64];
    for (size_t k = 0; k < ring.size(); ++k) {
        snprintf(buf, sizeof buf, "%s%.3f %.3f", k ? ", " : "", ring[k].first, ring[k].second);
        wkt += buf;
    }
    return wkt + "))";
}

// The texts of the cells of a lattice of about n cells (those left out not counted), in row
// order, or shuffled with a fixed seed.
std::vector<std::string> cells(int n, bool shuffled)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(n / 0.95)));
    std::vector<std::string> out;
    for (int j = 0; j < side && static_cast<int>(out.size()) < n; ++j)
        for (int i = 0; i < side && static_cast<int>(out.size()) < n; ++i)
            if (!left_out(i, j)) out.push_back(cell(i, j));
    if (shuffled) std::shuffle(out.begin(), out.end(), std::mt19937(4242));
    return out;
}

// One connection per engine, holding the tables cells<n>_<order> as they are first asked for.
Connection& lattice_fixture(bool spatialite, int n, bool shuffled)
{
    static std::map<bool, std::unique_ptr<Connection>> made;
    std::unique_ptr<Connection>& c = made[spatialite];
    if (!c) {
        c = std::make_unique<Connection>(spatialite);
        if (!spatialite) c->exec("SELECT CreateOGCTables()");
    }
    const std::string table = "cells" + std::to_string(n) + (shuffled ? "_shuffled" : "_rows");
    if (c->scalar("SELECT count(*) FROM sqlite_master WHERE name = '" + table + "'") == 1) return *c;
    c->exec("CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, g BLOB)");
    c->exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    const std::string sql = "INSERT INTO " + table + "(g) VALUES (" + (spatialite ? "GeomFromText" : "ST_GeomFromText") +
                            "(?, " + std::to_string(kSrid) + "))";
    if (c->ok() && sqlite3_prepare_v2(c->db(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        for (const std::string& wkt : cells(n, shuffled)) {
            sqlite3_bind_text(st, 1, wkt.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE) fprintf(stderr, "%s\n", sqlite3_errmsg(c->db()));
            sqlite3_reset(st);
        }
    } else {
        fprintf(stderr, "%s\n", sqlite3_errmsg(c->db()));
    }
    sqlite3_finalize(st);
    c->exec("COMMIT");
    return *c;
}

void BM_DissolveLattice(benchmark::State& state, bool spatialite, int n, bool shuffled)
{
    Connection& c = lattice_fixture(spatialite, n, shuffled);
    if (!c.ok()) return state.SkipWithError("extension not loadable or fixture failed");
    const std::string table = "cells" + std::to_string(n) + (shuffled ? "_shuffled" : "_rows");
    const double parts = c.scalar("SELECT sum(ST_Area(g)) FROM " + table);
    const std::string sql =
        std::string("SELECT ST_Area(") + (spatialite ? "ST_Union" : "ST_Aggr_Union") + "(g)) FROM " + table;
    double area = 0;
    for (auto _ : state) area = c.scalar(sql);
    if (!(std::fabs(area - parts) <= 1e-8 * parts)) state.SkipWithError("union area differs from the cells' sum");
    state.counters["area"] = area;
    state.SetItemsProcessed(state.iterations() * n);
}

// Registered interleaved: for each row count and order, ours and then SpatiaLite's. The row
// counts are 25,000 and 100,000, or those listed in DISSOLVE_LATTICE_ROWS (e.g. "150000").
const bool lattice_registered = [] {
    std::vector<int> counts{25000, 100000};
    if (const char* listed = getenv("DISSOLVE_LATTICE_ROWS")) {
        counts.clear();
        for (const char* p = listed; *p;) {
            char* end = nullptr;
            const long v = strtol(p, &end, 10);
            if (end == p) break;
            if (v > 0) counts.push_back(static_cast<int>(v));
            p = *end ? end + 1 : end;
        }
    }
    for (int n : counts)
        for (bool shuffled : {false, true})
            for (bool spatialite : {false, true}) {
                const std::string name = std::string("BM_DissolveLattice/") + (spatialite ? "spatialite" : "quillet") +
                                         (shuffled ? "/shuffled/" : "/rows/") + std::to_string(n);
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { BM_DissolveLattice(s, spatialite, n, shuffled); })
                    ->Iterations(1)
                    ->Unit(benchmark::kSecond);
            }
    return true;
}();

}  // namespace
