// Area cleaning time on inputs with about 1e2, 1e3 and 1e4 crossings: two combs of k teeth
// crossing each other (4 k^2 crossings), cleaned into one shell with (k - 1) k holes. The output
// starts with the room callers give it (twice the input's points) and grows as cleaning needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/model/sg_shape.h"

namespace {

using Ring = std::vector<SgSimpleIntPoint>;

// Comb A's teeth run up from its base, comb B's run right from its base; every pair crosses.
std::vector<SgSimpleIntPoint> combs(int64_t k)
{
    const int64_t top = 40 * k + 30, o = 100;
    Ring a = {{0, 0}, {40 * k, 0}, {40 * k, 10}};
    for (int64_t i = k - 1; i >= 0; --i)
        for (SgSimpleIntPoint p : {SgSimpleIntPoint{40 * i + 30, 10}, {40 * i + 30, top}, {40 * i + 10, top}, {40 * i + 10, 10}})
            a.push_back(p);
    a.insert(a.end(), {{0, 10}, {0, 0}});
    Ring b = {{-20, 20}, {-10, 20}};
    for (int64_t j = 0; j < k; ++j)
        for (SgSimpleIntPoint p : {SgSimpleIntPoint{-10, 40 * j + 25}, {40 * k + 5, 40 * j + 25}, {40 * k + 5, 40 * j + 45}, {-10, 40 * j + 45}})
            b.push_back(p);
    b.insert(b.end(), {{-10, 40 * k + 20}, {-20, 40 * k + 20}, {-20, 20}});
    std::vector<SgSimpleIntPoint> pts = a;
    pts.push_back({-1, 0});
    pts.insert(pts.end(), b.begin(), b.end());
    for (SgSimpleIntPoint& p : pts)
        if (!(p.x == -1 && p.y == 0)) p.x += o, p.y += o;
    return pts;
}

SgShape* shape_with(const std::vector<SgSimpleIntPoint>& pts, int32_t room)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    SgsShapeAllocate(s, room, 0, 0);
    std::copy(pts.begin(), pts.end(), s->points);
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = SG_ENTITY_AREA | SG_ENTITY_MULTIPART;
    return s;
}

void BM_CleanCrossingCombs(benchmark::State& state)
{
    const int64_t k = state.range(0);
    const std::vector<SgSimpleIntPoint> pts = combs(k);
    const int32_t n = static_cast<int32_t>(pts.size());
    int32_t out_points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SgShape* in = shape_with(pts, n + 8);
        SgShape* out = shape_with({}, 2 * n);
        state.ResumeTiming();
        const SgStatus st = SgsCleanArea(in, out);
        state.PauseTiming();
        if (st != SG_SUCCESS) state.SkipWithError("cleaning failed");
        out_points = out->numpts;
        SgShapeFree(in);
        SgShapeFree(out);
        state.ResumeTiming();
    }
    state.counters["crossings"] = static_cast<double>(4 * k * k);
    state.counters["out_points"] = out_points;
    state.counters["crossings/s"] = benchmark::Counter(static_cast<double>(4 * k * k), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CleanCrossingCombs)->Arg(5)->Arg(16)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
