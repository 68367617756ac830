// Cost of building the parameter array of a projected system, which every conversion
// call does: a projection near the end of the list without adjuster, and the Lambert
// conformal conic with its adjuster; plus the record look-up by code on its own.
#include <benchmark/benchmark.h>

#include <array>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_projection.h"

namespace {

qo_projcs* make_pcs(const char* projection)
{
    std::array<qo_parameter*, QO_PARM_COUNT> slots{};
    for (auto [name, value] : {std::pair{"False_Easting", 500000.0}, std::pair{"False_Northing", 0.0},
                               std::pair{"Central_Meridian", -96.0},
                               std::pair{"Latitude_Of_Origin", 23.0},
                               std::pair{"Standard_Parallel_1", 29.5},
                               std::pair{"Standard_Parallel_2", 45.5}}) {
        qo_parameter* p = qo_parameter_new(name, value);
        slots[qo_parameter_index(p)] = p;
    }
    qo_datum* datum = qo_datum_new("D_WGS_1984", qo_spheroid_new("WGS_1984", 6378137.0, 1 / 298.257223563));
    qo_geogcs* gcs = qo_geogcs_new("GCS_WGS_1984", datum, qo_primem_new("Greenwich", 0.0),
                                   qo_angunit_new("Degree", 0.017453292519943295));
    return qo_projcs_new("Bench", gcs, qo_projection_new(projection), slots.data(),
                         qo_linunit_new("Foot", 0.3048));
}

void run_parm_array(benchmark::State& state, const char* projection)
{
    qo_projcs* pcs = make_pcs(projection);
    double values[QO_PARM_COUNT];
    for (auto _ : state) {
        qo_projcs_parm_array(pcs, values);
        benchmark::DoNotOptimize(values);
    }
    qo_projcs_del(pcs);
}

}  // namespace

static void BM_ProjcsParmArrayWinkelTripel(benchmark::State& state)
{
    run_parm_array(state, "Winkel_Tripel");  // last row of the list
}
BENCHMARK(BM_ProjcsParmArrayWinkelTripel);

static void BM_ProjcsParmArrayLambert(benchmark::State& state)
{
    run_parm_array(state, "Lambert_Conformal_Conic");
}
BENCHMARK(BM_ProjcsParmArrayLambert);

static void BM_ProjlistFromCodeLastRow(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qo_projlist_from_code(43042));
}
BENCHMARK(BM_ProjlistFromCodeLastRow);
