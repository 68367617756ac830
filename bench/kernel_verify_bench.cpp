// Throughput of shape verification (points per second): valid star-shaped polygons of 1e3 to
// 1e6 vertices, and a square with 1e2 to 1e4 square holes in one part. Both should grow close
// to linearly; a quadratic step shows as a falling rate at the larger sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "shape/kernel/sg_verify.h"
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
