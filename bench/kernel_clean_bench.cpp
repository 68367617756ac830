// Area cleaning time on inputs with about 1e2, 1e3 and 1e4 crossings: two combs of k teeth
// crossing each other (4 k^2 crossings), cleaned into one shell with (k - 1) k holes. The output
// starts with the room callers give it (twice the input's points) and grows as cleaning needs.
// Also a row of 150 to 2,400 bow ties, each overlapping the next: the parts fall apart into
// lobes whose areas are united in rounds, so four times the bow ties should take about four
// times as long (one at a time into the growing result made it sixteen).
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

// Times cleaning pts (its envelope given) into an output with twice its points' room; returns the
// output's point count.
int32_t time_cleaning(benchmark::State& state, const std::vector<SgSimpleIntPoint>& pts, const SgIntEnvelope* envelope)
{
    const int32_t n = static_cast<int32_t>(pts.size());
    int32_t out_points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SgShape* in = shape_with(pts, n + 8);
        if (envelope) in->envelope = *envelope;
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
    return out_points;
}

void BM_CleanCrossingCombs(benchmark::State& state)
{
    const int64_t k = state.range(0);
    const int32_t out_points = time_cleaning(state, combs(k), nullptr);
    state.counters["crossings"] = static_cast<double>(4 * k * k);
    state.counters["out_points"] = out_points;
    state.counters["crossings/s"] = benchmark::Counter(static_cast<double>(4 * k * k), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CleanCrossingCombs)->Arg(5)->Arg(16)->Arg(50)->Unit(benchmark::kMillisecond);

// count bow ties 20 apart, each 30 wide, rising and falling by 5 over seven; parts after the
// first follow a separator point, as the readers store them.
std::vector<SgSimpleIntPoint> bow_ties(int64_t count)
{
    std::vector<SgSimpleIntPoint> pts;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t x = 20 * i + 100, y = 5 * (i % 7) + 100;
        if (i > 0) pts.push_back({-1, 0});
        for (SgSimpleIntPoint p : {SgSimpleIntPoint{x, y}, {x + 30, y + 30}, {x + 30, y}, {x, y + 30}, {x, y}})
            pts.push_back(p);
    }
    return pts;
}

void BM_CleanRowOfBowTies(benchmark::State& state)
{
    const SgIntEnvelope envelope = {100, 100, 20 * state.range(0) + 130, 160};
    const int32_t out_points = time_cleaning(state, bow_ties(state.range(0)), &envelope);
    state.counters["out_points"] = out_points;
}
BENCHMARK(BM_CleanRowOfBowTies)->Arg(150)->Arg(600)->Arg(2400)->Unit(benchmark::kMillisecond);

} // namespace
