/* Staging throughput of the shape kernel (points per second) for star-shaped polygons of 1e3
 * to 1e6 vertices and for a polygon with 1e4 square holes, and point-in-area on a staged
 * polygon of 1e5 vertices. */
#include <benchmark/benchmark.h>

#include <math.h>

#include <random>
#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace {

/* A star-shaped ring of n vertices around (5e6, 5e6) with radii between 2e6 and 4e6. */
std::vector<SgSimpleIntPoint> star_ring(int n)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> radius(2e6, 4e6);
    std::vector<SgSimpleIntPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = radius(rng);
        pts.push_back({static_cast<int64_t>(5e6 + r * cos(a)), static_cast<int64_t>(5e6 + r * sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

/* A square outer ring with holes x holes small clockwise squares inside. */
std::vector<SgSimpleIntPoint> holed_ring(int holes)
{
    std::vector<SgSimpleIntPoint> pts = {{1, 1}, {2000001, 1}, {2000001, 2000001}, {1, 2000001}, {1, 1}};
    for (int i = 0; i < holes; ++i)
        for (int j = 0; j < holes; ++j) {
            const int64_t x = 100 + 1000 * static_cast<int64_t>(i), y = 100 + 1000 * static_cast<int64_t>(j);
            const SgSimpleIntPoint h[] = {{x, y}, {x, y + 500}, {x + 500, y + 500}, {x + 500, y}, {x, y}};
            pts.insert(pts.end(), h, h + 5);
        }
    return pts;
}

SgShape* area_shape(const std::vector<SgSimpleIntPoint>& pts)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    SgsShapeAllocate(s, static_cast<int32_t>(pts.size()), 0, 0);
    for (size_t i = 0; i < pts.size(); ++i) s->points[i] = pts[i];
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = SG_ENTITY_AREA;
    return s;
}

void stage_loop(benchmark::State& state, SgShape* shape)
{
    for (auto _ : state) {
        SgStagedShape st = {};
        st.shape = shape;
        if (SgsStageShape(&st, nullptr) != SG_SUCCESS) state.SkipWithError("staging failed");
        benchmark::DoNotOptimize(st.chain_count);
        SgsFree(st.block);
    }
    state.SetItemsProcessed(state.iterations() * shape->numpts);
    SgShapeFree(shape);
}

void BM_StageStarPolygon(benchmark::State& state)
{
    stage_loop(state, area_shape(star_ring(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_StageStarPolygon)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

/* 100 x 100 = 1e4 holes in one part: closing points come from the sorted index. */
void BM_StagePolygonWithHoles(benchmark::State& state)
{
    stage_loop(state, area_shape(holed_ring(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_StagePolygonWithHoles)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_PointInStagedArea(benchmark::State& state)
{
    SgShape* shape = area_shape(star_ring(100000));
    SgStagedShape st = {};
    st.shape = shape;
    SgsStageShape(&st, nullptr);
    std::mt19937 rng(9);
    std::uniform_int_distribution<int64_t> coord(1000000, 9000000);
    std::vector<SgSimpleIntPoint> probes(1024);
    for (auto& p : probes) p = {coord(rng), coord(rng)};
    size_t i = 0;
    int inside = 0;
    for (auto _ : state) {
        inside += SgsPointInArea(&probes[i++ & 1023], &st);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations());
    SgsFree(st.block);
    SgShapeFree(shape);
}
BENCHMARK(BM_PointInStagedArea);

/* The same test on the raw ring, for comparison: every segment is visited. */
void BM_PointInsideRawRing(benchmark::State& state)
{
    SgShape* shape = area_shape(star_ring(100000));
    std::mt19937 rng(9);
    std::uniform_int_distribution<int64_t> coord(1000000, 9000000);
    std::vector<SgSimpleIntPoint> probes(1024);
    for (auto& p : probes) p = {coord(rng), coord(rng)};
    size_t i = 0;
    int inside = 0;
    for (auto _ : state) {
        inside += SgsPointInsideShell(&probes[i++ & 1023], shape->points, shape->points + shape->numpts - 1);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations());
    SgShapeFree(shape);
}
BENCHMARK(BM_PointInsideRawRing);

} // namespace
