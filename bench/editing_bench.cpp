// Cost of editing (microseconds per edit) on one-ring polygons of 1e3 to 1e5 vertices: a vertex
// moved, and the path through one vertex replaced by that vertex again. Every edit stages or
// verifies the whole shape, so the time should grow linearly with the vertex count. And exact
// comparison of two lines of 1e6 points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "shape/kernel/sg_edit.h"
#include "shape/kernel/sg_part_ops.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"

namespace {

// n vertices at increasing angles round a centre, at slightly wandering radii, closed.
std::vector<SgSimpleIntPoint> star(int n)
{
    std::mt19937 rng(1);
    const double big = 1e8, step = 2 * M_PI * big / n;
    std::uniform_real_distribution<double> wiggle(-3 * step, 3 * step);
    std::vector<SgSimpleIntPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = big + wiggle(rng);
        pts.push_back({static_cast<int64_t>(2e8 + r * std::cos(a)), static_cast<int64_t>(2e8 + r * std::sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

SgShape* shape_from(const std::vector<SgSimpleIntPoint>& pts, int entity)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    SgsShapeAllocate(s, static_cast<int32_t>(pts.size()) + 8, 0, 0);
    std::copy(pts.begin(), pts.end(), s->points);
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = static_cast<int16_t>(entity);
    SgsShapeVerify(s);
    return s;
}

SgIntPoint at(const SgShape* s, int32_t i) { return {s->points[i].x, s->points[i].y, 0, -1}; }

void BM_MovePoint(benchmark::State& state)
{
    SgShape* s = shape_from(star(static_cast<int>(state.range(0))), SG_ENTITY_AREA);
    const int32_t i = s->numpts / 2;
    SgIntPoint here = at(s, i), there = here;
    there.x += 1;
    for (auto _ : state) {
        if (SgsShapeMovePoint(s, &here, &there) != 0) state.SkipWithError("move refused");
        std::swap(here, there);
    }
    state.SetComplexityN(state.range(0));
    SgShapeFree(s);
}
BENCHMARK(BM_MovePoint)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_ChangePath(benchmark::State& state)
{
    SgShape* s = shape_from(star(static_cast<int>(state.range(0))), SG_ENTITY_AREA);
    const int32_t i = s->numpts / 2;
    const SgIntPoint start = at(s, i - 1), via = at(s, i), end = at(s, i + 1);
    for (auto _ : state) {
        // The vertex is deleted with its path and put back as the new point: the shape ends
        // as it began.
        if (SgsShapeChangePath(s, &start, &via, &end, &via, 1) != 0) state.SkipWithError("change refused");
    }
    state.SetComplexityN(state.range(0));
    SgShapeFree(s);
}
BENCHMARK(BM_ChangePath)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_IsEqual(benchmark::State& state)
{
    std::vector<SgSimpleIntPoint> pts;
    for (int64_t i = 0; i < 1000000; ++i) pts.push_back({1000 + i, 1000 + (i * 7919) % 100000});
    SgShape* a = shape_from(pts, SG_ENTITY_LINE);
    SgShape* b = shape_from(pts, SG_ENTITY_LINE);
    for (auto _ : state) benchmark::DoNotOptimize(SgShapeIsEqual(a, b));
    state.SetItemsProcessed(state.iterations() * a->numpts);
    SgShapeFree(a);
    SgShapeFree(b);
}
BENCHMARK(BM_IsEqual)->Unit(benchmark::kMillisecond);

}  // namespace
