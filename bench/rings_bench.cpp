// Ring navigation in one area part of 10,000 rings of 5 points (50,000 points): the ring
// count through a sorted point-reference array built on the first call and kept in the
// shape's sort store, the same count when the store already holds the part, the point list
// with ring offsets, and the per-ring scan the sorted path replaces.
#include <benchmark/benchmark.h>

#include <vector>

#include "shape/model/sg_accessors.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"

namespace {

constexpr int32_t kRings = 10000;

// One part: an outer square and kRings - 1 square holes on a grid inside it.
struct Part {
    SgShape* shape = nullptr;
    int32_t last = 0;

    Part()
    {
        SgShapeCreate(nullptr, &shape);
        const int32_t n = kRings * 5;
        SgShapeAllocate(shape, n, 0, 0);
        auto put_square = [&](int32_t at, int64_t x, int64_t y, int64_t side, bool hole) {
            const SgSimpleIntPoint ccw[5] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
            for (int k = 0; k < 5; ++k) shape->points[at + k] = ccw[hole ? 4 - k : k];
        };
        put_square(0, 0, 0, 1000000, false);
        for (int32_t r = 1; r < kRings; ++r) put_square(r * 5, 100 + (r % 100) * 9000, 100 + (r / 100) * 9000, 50, true);
        shape->numpts = n;
        shape->entity = SG_ENTITY_AREA;
        last = n - 1;
    }
    ~Part() { SgShapeFree(shape); }
};

int32_t store_nodes(const SgShape* s)
{
    int32_t n = 0;
    for (const SgSortStoreNode* node = s->sort_store; node; node = node->next) ++n;
    return n;
}

// Every call starts from an empty store: sort, keep, walk.
void BM_RingCountFirstCall(benchmark::State& state)
{
    Part part;
    for (auto _ : state) {
        SgsShapeSortStoreFree(part.shape);
        benchmark::DoNotOptimize(SgsShapeGetSubPartCount(part.shape, 0, part.last));
    }
    state.counters["rings"] = SgsShapeGetSubPartCount(part.shape, 0, part.last);
    state.SetItemsProcessed(state.iterations() * kRings);
}
BENCHMARK(BM_RingCountFirstCall)->Unit(benchmark::kMillisecond);

// The store holds the part from the first call: later calls copy the kept array instead of
// sorting. "reused" is 1 when the node made by the first call is the one still in the store.
void BM_RingCountStoreReused(benchmark::State& state)
{
    Part part;
    SgsShapeGetSubPartCount(part.shape, 0, part.last);
    const SgSortStoreNode* first_node = part.shape->sort_store;
    for (auto _ : state) benchmark::DoNotOptimize(SgsShapeGetSubPartCount(part.shape, 0, part.last));
    state.counters["reused"] = part.shape->sort_store == first_node && store_nodes(part.shape) == 1;
    state.counters["store_nodes"] = store_nodes(part.shape);
    state.SetItemsProcessed(state.iterations() * kRings);
}
BENCHMARK(BM_RingCountStoreReused)->Unit(benchmark::kMillisecond);

// All points with part and ring offsets: one sorted walk over the part.
void BM_AllPointsWithRingOffsets(benchmark::State& state)
{
    Part part;
    std::vector<SgSimplePoint> pts(kRings * 5);
    std::vector<int32_t> rings(kRings);
    int32_t part_offset = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SgShapeGetAllPoints(part.shape, 1, &part_offset, rings.data(), pts.data(), nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * kRings * 5);
}
BENCHMARK(BM_AllPointsWithRingOffsets)->Unit(benchmark::kMillisecond);

// The scan the sorted path replaces: each ring's end searched backward from the part's end.
void BM_RingWalkByScanning(benchmark::State& state)
{
    Part part;
    for (auto _ : state) {
        int32_t rings = 0;
        for (int32_t start = 0; start <= part.last; ++rings)
            start += SgsShapeGetSubPartSize(part.shape, start, part.last, nullptr, 0);
        benchmark::DoNotOptimize(rings);
    }
    state.SetItemsProcessed(state.iterations() * kRings);
}
BENCHMARK(BM_RingWalkByScanning)->Unit(benchmark::kMillisecond);

}  // namespace
