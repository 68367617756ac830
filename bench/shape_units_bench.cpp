// Per-point cost of the plane <-> system unit conversions of the shape model, the inner loop
// of every shape constructor and accessor: 10,000 points with z and measures each way.
#include <benchmark/benchmark.h>

#include <vector>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_units.h"

namespace {

constexpr int32_t kPoints = 10000;

// Holds the coordinate reference and both the plane and system arrays, sized up front so that no
// allocation of theirs falls in a timed loop.
struct Fixture {
    SgCoordRef* cr = nullptr;
    std::vector<SgSimplePoint> plane;
    std::vector<double> z, m;
    std::vector<SgSimpleIntPoint> system;
    std::vector<int64_t> zs, ms;

    Fixture() : plane(kPoints), z(kPoints), m(kPoints), system(kPoints), zs(kPoints), ms(kPoints)
    {
        SgCoordRefCreate(&cr);
        const SgEnvelope env{-180, -90, 180, 90};
        SgCoordRefSetXYByEnvelope(cr, &env);
        SgCoordRefSetZ(cr, -10000, 1000);
        SgCoordRefSetM(cr, 0, 1000);
        for (int32_t i = 0; i < kPoints; ++i) {
            // The last point, i = 9999, is at 179.4641, 89.4821, so all points stay inside the
            // envelope given to the reference above.
            plane[i] = {-179.5 + i * 0.0359, -89.5 + i * 0.0179};
            z[i] = i * 0.25;
            m[i] = i * 0.5;
        }
    }
    ~Fixture() { SgCoordRefFree(cr); }
};

void BM_SimplePointsToSystem(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        // Passing the return value to DoNotOptimize keeps the compiler from dropping the call.
        benchmark::DoNotOptimize(SgsSimplePointsToSystem(f.cr, kPoints, f.plane.data(), f.z.data(),
                                                         f.m.data(), f.system.data(), f.zs.data(),
                                                         f.ms.data()));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SimplePointsToSystem);

void BM_SimplePointsToPlane(benchmark::State& state)
{
    Fixture f;
    // Fills the system arrays once, untimed, so the loop converts real coordinates back and not
    // the zeros the vectors start with.
    SgsSimplePointsToSystem(f.cr, kPoints, f.plane.data(), f.z.data(), f.m.data(), f.system.data(),
                            f.zs.data(), f.ms.data());
    for (auto _ : state) {
        // Writes over the plane arrays but reads from the system ones, so every pass starts from
        // the same input.
        SgsSimplePointsToPlane(f.cr, kPoints, 0, f.system.data(), f.zs.data(), f.ms.data(),
                               f.plane.data(), f.z.data(), f.m.data());
        // Makes the compiler treat the written arrays as observed, since no result of the call is
        // used.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SimplePointsToPlane);

}  // namespace
