// Union of two random-radius stars in UTM metres on the system's 1 mm grid, beside GEOS: every
// vertex at a random 0 to 100 % of a 10 km radius, both stars on the same angles (no turn),
// around (500000, 5000000) in 32632, with 3 decimals as text (0.48 MB of text at 2e4 vertices).
// Two families: the same centre (boundaries cross in every spoke, O(n) crossings) and the second
// centre 3 km east (the spikes of one cross those of the other: O(n^2) crossings and a union
// boundary of 30 n^2 / 1e3 vertices). Each runs through SQL (ST_Union of two ST_GeomFromText,
// reading, verifying and writing included), through the kernel (SgShapeUnion on the stored
// integers) and through GEOS (GEOSUnion_r on the same coordinates). Each reports the growth of
// the process's peak resident set over its timed loop (the peak is reset before it) and the
// union's area. The target is GEOS's time and memory or better.
// Also the intersection and union through SQL of two wavy stars in 32631 (radius 10 km times
// 1 + 0.02 sin 37a + 0.01 U(-1, 1), centres (0 0) and (3000 2000), coordinates to 1e-4) at 5e4,
// 1e5 and 2e5 vertices beside GEOS on the same text: their sides a vertex apart run across each
// other's at small angles in a 600 m band, so rounded crossings crowd, and on some seeds the
// graph folds on the operands' grid. Both should grow as GEOS's do (about n^2 here).
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "shape/kernel/sg_measures.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_ops.h"

namespace {

using bench_support::reset_peak;
using bench_support::resident_kb;

struct Star {
    std::string wkt;
    std::vector<SgSimpleIntPoint> mm; // the vertices in millimetres, closed
};

// n vertices at angles 2 pi i / n around (cx, cy) at a random 0 to 100 % of radius metres,
// rounded to the millimetre.
Star random_radius_star(int n, double cx, double cy, double radius, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    Star s;
    s.wkt = "POLYGON ((";
    for (int i = 0; i <= n; ++i) {
        if (i < n) {
            const double a = 2 * M_PI * i / n, r = radius * fraction(rng);
            s.mm.push_back({std::llround((cx + r * std::cos(a)) * 1000), std::llround((cy + r * std::sin(a)) * 1000)});
        } else {
            s.mm.push_back(s.mm.front());
        }
        char buf[64];
        snprintf(buf, sizeof buf, "%s%.3f %.3f", i ? ", " : "", s.mm.back().x / 1000.0, s.mm.back().y / 1000.0);
        s.wkt += buf;
    }
    s.wkt += "))";
    return s;
}

struct StarPair {
    Star a, b;
};

StarPair star_pair(int n, bool shifted)
{
    return {random_radius_star(n, 500000, 5000000, 10000, 1),
            random_radius_star(n, shifted ? 503000 : 500000, 5000000, 10000, 2)};
}

void BM_SqlUnion(benchmark::State& state, bool shifted)
{
    const StarPair p = star_pair(static_cast<int>(state.range(0)), shifted);
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_enable_load_extension(db, 1);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_load_extension(db, QUILLET_LIB_PATH, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "SELECT CreateOGCTables()", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT ST_Area(ST_Union(ST_GeomFromText(?1, 32632), ST_GeomFromText(?2, 32632)))", -1,
                           &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_bind_text(st, 1, p.a.wkt.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, p.b.wkt.c_str(), -1, SQLITE_STATIC);
    reset_peak();
    const double rss_before = resident_kb("VmRSS:");
    double area = 0;
    for (auto _ : state) {
        if (sqlite3_step(st) != SQLITE_ROW) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        area = sqlite3_column_double(st, 0);
        sqlite3_reset(st);
    }
    state.counters["peak_growth_kB"] = resident_kb("VmHWM:") - rss_before;
    state.counters["area"] = area;
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_KernelUnion(benchmark::State& state, bool shifted)
{
    const StarPair p = star_pair(static_cast<int>(state.range(0)), shifted);
    SgShape *a = bench_support::area_from_ring(p.a.mm), *b = bench_support::area_from_ring(p.b.mm), *u = nullptr;
    SgShapeCreate(nullptr, &u);
    reset_peak();
    const double rss_before = resident_kb("VmRSS:");
    for (auto _ : state)
        if (SgShapeUnion(a, b, u) != SG_SUCCESS) {
            state.SkipWithError("union failed");
            break;
        }
    state.counters["peak_growth_kB"] = resident_kb("VmHWM:") - rss_before;
    state.counters["area"] = SgsShapeArea(u) * 1e-6;
    state.counters["points"] = u->numpts;
    SgShapeFree(a), SgShapeFree(b), SgShapeFree(u);
}

void BM_GeosUnion(benchmark::State& state, bool shifted)
{
    const StarPair p = star_pair(static_cast<int>(state.range(0)), shifted);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry *a = GEOSWKTReader_read_r(h, reader, p.a.wkt.c_str()), *b = GEOSWKTReader_read_r(h, reader, p.b.wkt.c_str());
    reset_peak();
    const double rss_before = resident_kb("VmRSS:");
    double area = 0;
    int points = 0;
    for (auto _ : state) {
        GEOSGeometry* u = GEOSUnion_r(h, a, b);
        if (!u) {
            state.SkipWithError("GEOS refused the union");
            break;
        }
        GEOSArea_r(h, u, &area);
        points = GEOSGetNumCoordinates_r(h, u);
        GEOSGeom_destroy_r(h, u);
    }
    state.counters["peak_growth_kB"] = resident_kb("VmHWM:") - rss_before;
    state.counters["area"] = area;
    state.counters["points"] = points;
    GEOSGeom_destroy_r(h, a), GEOSGeom_destroy_r(h, b);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

// The same centre: 2e3 to 2e4 vertices (the last one once).
#define SAME_CENTRE(fn, name)                                                                                   \
    BENCHMARK_CAPTURE(fn, name, false)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);      \
    BENCHMARK_CAPTURE(fn, name, false)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond)
SAME_CENTRE(BM_SqlUnion, random_radius_same_centre);
SAME_CENTRE(BM_KernelUnion, random_radius_same_centre);
SAME_CENTRE(BM_GeosUnion, random_radius_same_centre);

// Centres 3 km apart: 1e3 to 5e3 vertices, each once (5e3: 7e5 union vertices).
#define SHIFTED(fn, name)                                                                                       \
    BENCHMARK_CAPTURE(fn, name, true)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)
SHIFTED(BM_SqlUnion, random_radius_shifted_centre);
SHIFTED(BM_KernelUnion, random_radius_shifted_centre);
SHIFTED(BM_GeosUnion, random_radius_shifted_centre);

// n vertices at angles 2 pi i / n around (cx, cy), radius 1e4 (1 + 0.02 sin 37a + 0.01 u) with
// u uniform in -1 to 1, as text to 1e-4.
std::string wavy_star(int n, double cx, double cy, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::string wkt = "POLYGON ((", first;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = 1e4 * (1 + 0.02 * std::sin(37 * a) + 0.01 * u(rng));
        char buf[64];
        snprintf(buf, sizeof buf, "%.4f %.4f", cx + r * std::cos(a), cy + r * std::sin(a));
        if (i == 0) first = buf;
        wkt += (i ? ", " : "") + std::string(buf);
    }
    return wkt + ", " + first + "))";
}

std::pair<std::string, std::string> wavy_pair(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string a = wavy_star(n, 0, 0, rng);
    return {a, wavy_star(n, 3000, 2000, rng)};
}

// ST_Intersection (intersection) or ST_Union of a wavy pair through SQL; reports the area.
void BM_SqlWavy(benchmark::State& state, bool intersection)
{
    const auto [a, b] = wavy_pair(static_cast<int>(state.range(0)), static_cast<unsigned>(state.range(1)));
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_enable_load_extension(db, 1);
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("SELECT ST_Area(g), ST_IsValid(g) FROM (SELECT ") +
                            (intersection ? "ST_Intersection" : "ST_Union") +
                            "(ST_GeomFromText(?1, 32631), ST_GeomFromText(?2, 32631)) AS g)";
    if (sqlite3_load_extension(db, QUILLET_LIB_PATH, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "SELECT CreateOGCTables()", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_bind_text(st, 1, a.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, b.c_str(), -1, SQLITE_STATIC);
    double area = 0;
    int valid = 0;
    for (auto _ : state) {
        if (sqlite3_step(st) != SQLITE_ROW) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        area = sqlite3_column_double(st, 0);
        valid = sqlite3_column_int(st, 1);
        sqlite3_reset(st);
    }
    state.counters["area"] = area;
    state.counters["valid"] = valid;
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_GeosWavy(benchmark::State& state, bool intersection)
{
    const auto [wa, wb] = wavy_pair(static_cast<int>(state.range(0)), static_cast<unsigned>(state.range(1)));
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry *a = GEOSWKTReader_read_r(h, reader, wa.c_str()), *b = GEOSWKTReader_read_r(h, reader, wb.c_str());
    double area = 0;
    for (auto _ : state) {
        GEOSGeometry* g = intersection ? GEOSIntersection_r(h, a, b) : GEOSUnion_r(h, a, b);
        if (!g) {
            state.SkipWithError("GEOS refused the operation");
            break;
        }
        GEOSArea_r(h, g, &area);
        GEOSGeom_destroy_r(h, g);
    }
    state.counters["area"] = area;
    GEOSGeom_destroy_r(h, a), GEOSGeom_destroy_r(h, b);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

// Each size once per seed; the graph folds on the operands' grid for seed 1 at 2e5 vertices and for
// seed 2 at 1e5.
#define WAVY(fn, name, intersection)                                                                            \
    BENCHMARK_CAPTURE(fn, name, intersection)                                                                   \
        ->ArgsProduct({{50000, 100000, 200000}, {1, 2}})                                                        \
        ->Iterations(1)                                                                                         \
        ->Unit(benchmark::kMillisecond)
WAVY(BM_SqlWavy, wavy_stars_intersection, true);
WAVY(BM_GeosWavy, wavy_stars_intersection, true);
WAVY(BM_SqlWavy, wavy_stars_union, false);
WAVY(BM_GeosWavy, wavy_stars_union, false);

} // namespace
