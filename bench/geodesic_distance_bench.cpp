// Geodesic distance between two long lines in WGS 84 (4326), as ST_Distance with a unit asks
// for it (SgShapeCalculateDistanceLU): two nearly parallel lines of n vertices each, about 100 m
// apart along the way, 3 km apart at one end and 1.5 km at the other: smooth (each line one
// monotone chain, so the box search alone leaves every pair of segments to compare) or wandering
// by up to 20 m across the way (short chains); and lines where the second bends toward the first,
// 40 m from it half way.
// Items are vertex pairs (n squared). Shapes are built outside the timed loops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "shape/kernel/sg_named_units.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"

namespace {

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

// A line in 4326 at the SQL layer's default resolution (10^-9 degree from -400).
ShapePtr geographic_line(const std::vector<SgSimplePoint>& pts)
{
    ShapePtr s(bench_support::new_geographic_shape());
    SgShapeGenerateLine(static_cast<int32_t>(pts.size()), 1, nullptr, pts.data(), nullptr, nullptr, s.get());
    return s;
}

enum class Case { kSmooth, kWandering, kBent };

// Two lines eastward from (10 E, 50 N), n vertices 100 m apart, rising by 2 km over the way;
// the second lies 3 km north of the first at the start and 1.5 km at the end, or (bent) 3 km at
// both ends and 40 m half way. Wandering: each vertex moved by up to 20 m north or south.
std::pair<ShapePtr, ShapePtr> lines(int n, Case c)
{
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double deg_n = 1.0 / 111200.0, deg_e = deg_n / std::cos(50.0 * M_PI / 180.0);
    std::vector<SgSimplePoint> a, b;
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? double(i) / (n - 1) : 0.0;
        const double east = 100.0 * i;
        const double rise = 2000.0 * t, wander = c == Case::kWandering ? 20.0 : 0.0;
        a.push_back({10.0 + east * deg_e, 50.0 + (rise + wander * u(rng)) * deg_n});
        const double north = c == Case::kBent ? 40.0 + 2960.0 * std::fabs(2.0 * t - 1.0) : 3000.0 - 1500.0 * t;
        b.push_back({10.0 + (east + 30.0) * deg_e, 50.0 + (rise + north + wander * u(rng)) * deg_n});
    }
    return {geographic_line(a), geographic_line(b)};
}

void BM_GeodesicLineDistance(benchmark::State& state, Case c)
{
    const int n = static_cast<int>(state.range(0));
    auto [a, b] = lines(n, c);
    double d = 0;
    for (auto _ : state) {
        if (SgShapeCalculateDistanceLU(a.get(), b.get(), nullptr, &d, 0) != SG_SUCCESS) {
            state.SkipWithError("distance failed");
            return;
        }
        benchmark::DoNotOptimize(d);
    }
    state.counters["metres"] = d;
    state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}

BENCHMARK_CAPTURE(BM_GeodesicLineDistance, smooth, Case::kSmooth)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_GeodesicLineDistance, wandering, Case::kWandering)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_GeodesicLineDistance, bent, Case::kBent)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
