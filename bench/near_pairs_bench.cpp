// The segment-pair search of the kernel on two stars whose spikes reach deep into one centre
// (every other vertex at a random 5 to 100% of the radius, the second star turned by half a
// spacing), at 1e3 to 4e4 vertices: the sweep line (pairs that meet or come near each other)
// beside the box sweep (every pair of segments whose boxes meet, handed to a callback that
// counts them). The sweep line should grow as n log n; the box sweep grows as the square.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "shape/kernel/sg_near_pairs.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace {

std::vector<SgSimpleIntPoint> deep_star(int n, double phase, std::mt19937& rng)
{
    const double radius = 2e5, c = 3e5;
    std::uniform_real_distribution<double> depth(0.05, 1.0);
    std::vector<SgSimpleIntPoint> ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i + phase) / n, r = radius * (i % 2 ? depth(rng) : 1.0);
        ring.push_back({std::llround(c + r * std::cos(a)), std::llround(c + r * std::sin(a))});
    }
    ring.push_back(ring.front());
    return ring;
}

// The near pairs between the segments of two rings, side 0 and side 1, timed.
void time_two_sided_pairs(benchmark::State& state, const std::vector<SgSimpleIntPoint>& a,
                          const std::vector<SgSimpleIntPoint>& b)
{
    std::vector<sgk::NearSegment> segments;
    for (size_t i = 0; i + 1 < a.size(); ++i) segments.push_back({&a[i], static_cast<uint32_t>(i), 0});
    for (size_t i = 0; i + 1 < b.size(); ++i) segments.push_back({&b[i], static_cast<uint32_t>(a.size() + i), 1});
    size_t pairs = 0;
    for (auto _ : state) pairs = sgk::near_segment_pairs(segments.data(), segments.size(), true).size();
    state.counters["pairs"] = static_cast<double>(pairs);
}

void BM_SweepLinePairs(benchmark::State& state)
{
    std::mt19937 rng(11);
    const int n = static_cast<int>(state.range(0));
    const std::vector<SgSimpleIntPoint> a = deep_star(n, 0, rng), b = deep_star(n, 0.5, rng);
    time_two_sided_pairs(state, a, b);
}
BENCHMARK(BM_SweepLinePairs)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The outline of a band 20 m wide along an Archimedean spiral (2 m steps, 40 m between turns,
// at 1e4 units per metre), cut in two at the middle of the line, as the pieces of a buffer of
// a long spiral line are before they are joined: nested turns whose boxes all overlap, though
// each segment comes near only its neighbours.
std::vector<SgSimpleIntPoint> spiral_band(int n, int from, int to)
{
    std::vector<SgSimpleIntPoint> inner, outer;
    double theta = 0;
    for (int i = 0; i < n; ++i) {
        const double r = 50 + 40 * theta / (2 * M_PI);
        if (i >= from && i <= to) {
            inner.push_back({std::llround(1e4 * (r - 10) * std::cos(theta)), std::llround(1e4 * (r - 10) * std::sin(theta))});
            outer.push_back({std::llround(1e4 * (r + 10) * std::cos(theta)), std::llround(1e4 * (r + 10) * std::sin(theta))});
        }
        theta += 2 / r;
    }
    std::vector<SgSimpleIntPoint> ring(inner);
    ring.insert(ring.end(), outer.rbegin(), outer.rend());
    ring.push_back(ring.front());
    return ring;
}

void BM_SweepLineSpiralPairs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<SgSimpleIntPoint> a = spiral_band(n, 0, n / 2), b = spiral_band(n, n / 2, n - 1);
    time_two_sided_pairs(state, a, b);
}
BENCHMARK(BM_SweepLineSpiralPairs)->Arg(25000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

int count_pair(SgShellCompareContext* ctx)
{
    ++*static_cast<size_t*>(ctx->data);
    return 0;
}

void BM_BoxSweepPairs(benchmark::State& state)
{
    std::mt19937 rng(11);
    const int n = static_cast<int>(state.range(0));
    std::vector<SgSimpleIntPoint> a = deep_star(n, 0, rng), b = deep_star(n, 0.5, rng);
    const auto line = [](std::vector<SgSimpleIntPoint>& pts) {
        SgShape s = {};
        s.points = pts.data();
        s.numpts = static_cast<int32_t>(pts.size());
        s.capacity = s.numpts;
        s.entity = SG_ENTITY_LINE;
        return s;
    };
    SgShape sa = line(a), sb = line(b);
    SgStagedShape ta = {}, tb = {};
    ta.shape = &sa;
    tb.shape = &sb;
    if (SgsStageShape(&ta, nullptr) != SG_SUCCESS || SgsStageShape(&tb, nullptr) != SG_SUCCESS) {
        state.SkipWithError("staging failed");
        return;
    }
    size_t pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        SgsCompareShapes(&ta, &tb, count_pair, 0, &pairs);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    SgsFree(ta.block);
    SgsFree(tb.block);
}
BENCHMARK(BM_BoxSweepPairs)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
