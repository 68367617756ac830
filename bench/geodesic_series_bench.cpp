// Cost of building the geodesic longitude-series matrix (once per spheroid) at the smallest
// order (WGS 84, N = 6) and the largest (e2 = 0.5, N = 22), and of evaluating it for one y.
#include <benchmark/benchmark.h>

#include "crs/geodesic/qo_math_linetype_geodesic_internal.h"

namespace {

void BM_GeodesicConstantsArrayNew(benchmark::State& state, double e2) {
  int count = 0;
  for (auto _ : state) {
    qo_geodesic_constants_array* m = qo_geodesic_constants_array_new(&count, e2);
    benchmark::DoNotOptimize(m);
    qo_geodesic_constants_array_del(m);
  }
  state.counters["elements"] = count;
}
BENCHMARK_CAPTURE(BM_GeodesicConstantsArrayNew, wgs84_N6, 0.0066943799901413165);
BENCHMARK_CAPTURE(BM_GeodesicConstantsArrayNew, e2_0_5_N22, 0.5);

void BM_GetDlamCoefficients(benchmark::State& state, double e2) {
  int count = 0;
  qo_geodesic_constants_array* m = qo_geodesic_constants_array_new(&count, e2);
  int N = 0;
  while ((N + 1) * (N + 1) < count) ++N;
  double out[QO_GEODESIC_SERIES_TERMS];
  double y = 0.3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(y);
    qo_get_dlam_coefficients(N, m, out, y);
    benchmark::DoNotOptimize(out);
  }
  qo_geodesic_constants_array_del(m);
}
BENCHMARK_CAPTURE(BM_GetDlamCoefficients, wgs84_N6, 0.0066943799901413165);
BENCHMARK_CAPTURE(BM_GetDlamCoefficients, e2_0_5_N22, 0.5);

}  // namespace
