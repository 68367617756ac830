// Costs of the object core on paths that run per definition read: filing a report into
// an error record (no log configured), creating and deleting a unit object, and
// validating a spheroid and a unit factor against the known tables.
#include <benchmark/benchmark.h>

#include "crs/core/qo_error.h"
#include "crs/core/qo_known.h"
#include "crs/core/qo_unit.h"

static void BM_ErrArgIntoRecord(benchmark::State& state)
{
    qo_errext e;
    for (auto _ : state) {
        qo_err_clear(&e);
        qo_err_arg(&e, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, 310, "qo_array_new_errext", 'd', 17);
        benchmark::DoNotOptimize(e.level);
    }
}
BENCHMARK(BM_ErrArgIntoRecord);

static void BM_LinunitNewDelete(benchmark::State& state)
{
    for (auto _ : state) {
        qo_unit* u = qo_linunit_new("Foot_US", 0.30480060960121924);
        benchmark::DoNotOptimize(u);
        qo_linunit_del(u);
    }
}
BENCHMARK(BM_LinunitNewDelete);

static void BM_SpheroidValidate(benchmark::State& state)
{
    for (auto _ : state) {
        double a = 6378137.0, f = 1 / 298.2572236;
        qo_spheroid_validate("WGS 1984", &a, &f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_SpheroidValidate);

static void BM_LinunitValidate(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qo_linunit_validate("Foot_US", 0.304800609601219));
}
BENCHMARK(BM_LinunitValidate);
