// Compressed feature codec throughput: encode and decode of a 1e6-point line in system units,
// with and without z and measures; reports points per second and bytes per point.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"

namespace {

constexpr int32_t kPoints = 1000000;

// Overwrites the feature's shape with the same kPoints-point line on each call; z and m must match
// the options the feature is compressed with.
void fill(comp_feature& f, bool z, bool m)
{
    SgShape& s = f.feature_shape;
    s.numpts = 0;
    SgsShapeAllocate(&s, kPoints, z, m);
    // x usually grows by 1037 a point but drops by 95963 whenever i % 97 wraps, as from i = 96
    // (1099552) to 97 (1003589); y gains 53 a point and falls back every 1013 points.
    for (int32_t i = 0; i < kPoints; ++i) {
        // A wandering line: small steps as in real data, some larger jumps.
        s.points[i] = {1000000 + i * 37 + (i % 97) * 1000, 2000000 + (i % 1013) * 53};
        if (z) s.zvalues[i] = 500 + i % 300;
        if (m) s.mvalues[i] = i;
    }
    s.numpts = kPoints;
    s.entity = SG_ENTITY_LINE;
}

int32_t options_of(bool z, bool m) { return (z ? JXS_FEATURE_Z : 0) | (m ? JXS_FEATURE_M : 0); }

void BM_CodecEncode(benchmark::State& state)
{
    const bool z = state.range(0), m = state.range(1);
    comp_feature f{};
    SgsShapeInit(nullptr, &f.feature_shape);
    JXS_comp_feature_alloc(&f, kPoints, options_of(z, m), 0);
    int32_t size = 0;
    for (auto _ : state) {
        // The refill stays outside the timer and gives each pass the same input, whatever the
        // previous compress left in the arrays.
        state.PauseTiming();
        fill(f, z, m);
        state.ResumeTiming();
        JXS_feature_compress(&f, options_of(z, m));
        size = JXS_get_compressed_buffer_size(&f);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    // The cast comes first because an integer division would drop the fraction: 5500000 bytes give
    // 5.5.
    state.counters["bytes_per_point"] = static_cast<double>(size) / kPoints;
    JXS_comp_feature_free(&f);
    SgCoordRefFree(f.feature_shape.coordref);
}

void BM_CodecDecode(benchmark::State& state)
{
    const bool z = state.range(0), m = state.range(1);
    comp_feature f{};
    SgsShapeInit(nullptr, &f.feature_shape);
    fill(f, z, m);
    JXS_comp_feature_alloc(&f, kPoints, options_of(z, m), 0);
    JXS_feature_compress(&f, options_of(z, m));
    for (auto _ : state) {
        // Each decode starts from the full point count and reads the one buffer compressed before
        // the loop.
        f.feature_shape.numpts = kPoints;
        benchmark::DoNotOptimize(JXS_feature_uncompress2(1, &f, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["bytes_per_point"] =
        static_cast<double>(JXS_get_compressed_buffer_size(&f)) / kPoints;
    JXS_comp_feature_free(&f);
    SgCoordRefFree(f.feature_shape.coordref);
}

}  // namespace

// The arguments are z, then m: plain x and y, then both extras together.
BENCHMARK(BM_CodecEncode)->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecDecode)->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
