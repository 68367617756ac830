// Throughput of shape verification (points per second): valid star-shaped polygons of 1e3 to
// 1e6 vertices, and a square with 1e2 to 1e4 square holes in one part. Both should grow close
// to linearly; a quadratic step shows as a falling rate at the larger sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"

namespace {

SgShape* area_from(const std::vector<SgSimpleIntPoint>& pts)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    SgsShapeAllocate(s, static_cast<int32_t>(pts.size()) + 8, 0, 0);
    std::copy(pts.begin(), pts.end(), s->points);
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = SG_ENTITY_AREA;
    return s;
}

// n vertices at increasing angles around a centre, at radii that wander by a few times the
// spacing of the vertices: a simple, wiggly ring whose direction changes at most vertices.
std::vector<SgSimpleIntPoint> star(int n)
{
    std::mt19937 rng(1);
    const double big = 1e8, step = 2 * M_PI * big / n;
    std::uniform_real_distribution<double> wiggle(-3 * step, 3 * step);
    std::vector<SgSimpleIntPoint> pts;
    const double c = 2e8;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = big + wiggle(rng);
        pts.push_back({static_cast<int64_t>(c + r * std::cos(a)), static_cast<int64_t>(c + r * std::sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

// A square shell with a k x k grid of square holes, all in one part.
std::vector<SgSimpleIntPoint> holed(int k)
{
    const int64_t cell = 100, o = 10;
    const int64_t side = cell * k + 2 * o;
    std::vector<SgSimpleIntPoint> pts = {{o, o}, {o + side, o}, {o + side, o + side}, {o, o + side}, {o, o}};
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const int64_t x = 2 * o + cell * i, y = 2 * o + cell * j, w = cell / 2;
            const std::vector<SgSimpleIntPoint> hole = {{x, y}, {x, y + w}, {x + w, y + w}, {x + w, y}, {x, y}};
            pts.insert(pts.end(), hole.begin(), hole.end());
        }
    }
    return pts;
}

void run(benchmark::State& state, const std::vector<SgSimpleIntPoint>& pts)
{
    SgShape* s = area_from(pts);
    if (SgsShapeVerify(s) != 0) state.SkipWithError("polygon not valid");
    for (auto _ : state) {
        benchmark::DoNotOptimize(SgsShapeVerify(s));
    }
    state.SetItemsProcessed(state.iterations() * s->numpts);
    SgShapeFree(s);
}

void BM_VerifyPolygon(benchmark::State& state) { run(state, star(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_VerifyPolygon)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void BM_VerifyHoles(benchmark::State& state) { run(state, holed(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_VerifyHoles)->Arg(10)->Arg(32)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

// Per-call cost of verification on the shapes the row functions hand it: a 12-point ring (a
// decoded GML polygon), a ~100-point corridor around a bent line (a buffer's piece), a
// 1000-point ring (a reprojected polygon) and a 100000-point simple line. Each iteration
// verifies a fresh copy, since a second verification of a shape finds it already normalised.
namespace {

SgShape* shape_of(const std::vector<SgSimpleIntPoint>& pts, int16_t entity)
{
    SgShape* s = area_from(pts);
    s->entity = entity;
    return s;
}

// A ring of n vertices around a circle, at most one vertex slightly off the circle, as a
// projected polygon's ring reads.
std::vector<SgSimpleIntPoint> circle(int n, double radius)
{
    std::vector<SgSimpleIntPoint> pts;
    const double c = 2 * radius + 1000;
    for (int i = 0; i < n - 1; ++i) {
        const double a = 2 * M_PI * i / (n - 1);
        pts.push_back({static_cast<int64_t>(c + radius * std::cos(a)), static_cast<int64_t>(c + radius * std::sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

// The outline of a band of half-width d around a zigzag line of k legs: up one side, a round
// cap, back along the other side and a round cap, about 6 points a leg and 16 a cap.
std::vector<SgSimpleIntPoint> corridor(int k, double d)
{
    std::vector<std::pair<double, double>> axis;
    for (int i = 0; i <= k; ++i) axis.push_back({1e6 + 1e4 * i, 1e6 + (i % 2 ? 3e3 : 0.0)});
    std::vector<SgSimpleIntPoint> pts;
    auto put = [&](double x, double y) { pts.push_back({static_cast<int64_t>(x), static_cast<int64_t>(y)}); };
    auto side = [&](int sign) {
        for (int i = 0; i < k; ++i) {
            const int a = sign > 0 ? i : k - i, b = sign > 0 ? i + 1 : k - i - 1;
            const double dx = axis[b].first - axis[a].first, dy = axis[b].second - axis[a].second;
            const double len = std::hypot(dx, dy), nx = dy / len * d, ny = -dx / len * d;
            for (int j = 0; j < 5; ++j) {
                const double t = j / 5.0;
                put(axis[a].first + t * dx + nx, axis[a].second + t * dy + ny);
            }
        }
    };
    auto cap = [&](int at, double from) {
        for (int j = 0; j < 16; ++j) {
            const double a = from + M_PI * j / 16;
            put(axis[at].first + d * std::cos(a), axis[at].second + d * std::sin(a));
        }
    };
    const double first = std::atan2(axis[1].second - axis[0].second, axis[1].first - axis[0].first);
    const double last = std::atan2(axis[k].second - axis[k - 1].second, axis[k].first - axis[k - 1].first);
    side(1);
    cap(k, last - M_PI / 2);
    side(-1);
    cap(0, first + M_PI / 2);
    pts.push_back(pts.front());
    return pts;
}

// A path of n points that winds forward along x with a small sideways wobble.
std::vector<SgSimpleIntPoint> path(int n)
{
    std::vector<SgSimpleIntPoint> pts;
    for (int i = 0; i < n; ++i) pts.push_back({1000 + 37 * int64_t{i}, 500000 + (i % 7) * 211 - (i % 3) * 97});
    return pts;
}

void run_fresh(benchmark::State& state, const std::vector<SgSimpleIntPoint>& pts, int16_t entity)
{
    SgShape* model = shape_of(pts, entity);
    if (SgsShapeVerify(model) != 0) state.SkipWithError("shape not valid");
    SgShape* s = shape_of(pts, entity);
    for (auto _ : state) {
        std::copy(pts.begin(), pts.end(), s->points);
        s->numpts = static_cast<int32_t>(pts.size());
        s->entity = entity;
        benchmark::DoNotOptimize(SgsShapeVerify(s));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
    SgShapeFree(s);
    SgShapeFree(model);
}

void BM_VerifyShape_Ring12(benchmark::State& state) { run_fresh(state, circle(12, 1e5), SG_ENTITY_AREA); }
BENCHMARK(BM_VerifyShape_Ring12);
void BM_VerifyShape_Corridor(benchmark::State& state) { run_fresh(state, corridor(6, 800), SG_ENTITY_AREA); }
BENCHMARK(BM_VerifyShape_Corridor);
void BM_VerifyShape_Ring1000(benchmark::State& state) { run_fresh(state, circle(1000, 1e7), SG_ENTITY_AREA); }
BENCHMARK(BM_VerifyShape_Ring1000);
void BM_VerifyShape_SimpleLine100k(benchmark::State& state)
{
    run_fresh(state, path(100000), SG_ENTITY_SIMPLE_LINE);
}
BENCHMARK(BM_VerifyShape_SimpleLine100k)->Unit(benchmark::kMicrosecond);
void BM_VerifyShape_Line100k(benchmark::State& state) { run_fresh(state, path(100000), SG_ENTITY_LINE); }
BENCHMARK(BM_VerifyShape_Line100k)->Unit(benchmark::kMicrosecond);

}  // namespace

// Cleaning of a zigzag ring whose closing edge crosses every tooth: the ring falls into n/2
// loops, which cleaning unites. Should grow near n log n (the rate per point falling slowly).
namespace {

void BM_CleanZigzagRing(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<SgSimplePoint> pts;
    for (int i = 0; i < n; ++i) pts.push_back({static_cast<double>(i), static_cast<double>(i % 2)});
    pts.push_back(pts.front());
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, -1, -1, 1000);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    for (auto _ : state) {
        if (SgShapeGenerateCleanPolygon(static_cast<int32_t>(pts.size()), 1, nullptr, pts.data(), nullptr, nullptr, s))
            state.SkipWithError("zigzag not cleaned");
    }
    state.SetItemsProcessed(state.iterations() * n);
    SgShapeFree(s);
}
BENCHMARK(BM_CleanZigzagRing)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
