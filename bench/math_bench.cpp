// Cost per call of the auxiliary-latitude conversions (per call and through a constants
// block) and of the meridian arc, in the series regime (WGS 84) and the exact regime (e2
// just above the series limit, and 0.5). Latitudes sweep the whole range.
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

const double kWgs84E2 = 0.0066943799901413165;
const double kA = 6378137.0;

std::vector<double> latitudes() {
  std::vector<double> v;
  for (int i = 1; i < 256; ++i) v.push_back(-1.55 + 3.1 * i / 256.0);
  return v;
}

double e2_of(int regime) { return regime == 0 ? kWgs84E2 : regime == 1 ? 0.0069 : 0.5; }

template <double (*Fn)(double, double)>
void BM_Latitude(benchmark::State &state) {
  const double e2 = e2_of(static_cast<int>(state.range(0)));
  const auto lats = latitudes();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Fn(e2, lats[i]));
    if (++i == lats.size()) i = 0;
  }
}

template <void (*Fill)(double *, int, double), double (*Fn)(const double *, double, double)>
void BM_LatitudeBlock(benchmark::State &state) {
  const double e2 = e2_of(static_cast<int>(state.range(0)));
  qo_auxsphere_constants block;
  Fill(block, 0, e2);
  const auto lats = latitudes();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Fn(block, e2, lats[i]));
    if (++i == lats.size()) i = 0;
  }
}

void BM_MeridianArc(benchmark::State &state) {
  const double e2 = e2_of(static_cast<int>(state.range(0)));
  const auto lats = latitudes();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qo_q(kA, e2, lats[i]));
    if (++i == lats.size()) i = 0;
  }
}

// Argument: 0 series (WGS 84), 1 exact (e2 = 0.0069), 2 exact (e2 = 0.5).
#define LATITUDE_BENCH(fn) BENCHMARK_TEMPLATE(BM_Latitude, fn)->Arg(0)->Arg(1)->Arg(2)
LATITUDE_BENCH(qo_phi_to_chi);
LATITUDE_BENCH(qo_chi_to_phi);
LATITUDE_BENCH(qo_phi_to_beta);
LATITUDE_BENCH(qo_beta_to_phi);
LATITUDE_BENCH(qo_phi_to_mu);
LATITUDE_BENCH(qo_mu_to_phi);

#define BLOCK_BENCH(fill, fn) BENCHMARK_TEMPLATE(BM_LatitudeBlock, fill, fn)->Arg(0)->Arg(1)->Arg(2)
BLOCK_BENCH(qo_chi_conformal_constants, qo_phi_to_chi_wconst);
BLOCK_BENCH(qo_chi_conformal_constants, qo_chi_to_phi_wconst);
BLOCK_BENCH(qo_beta_authalic_constants, qo_phi_to_beta_wconst);
BLOCK_BENCH(qo_beta_authalic_constants, qo_beta_to_phi_wconst);
BLOCK_BENCH(qo_mu_rectifying_constants, qo_phi_to_mu_wconst);
BLOCK_BENCH(qo_mu_rectifying_constants, qo_mu_to_phi_wconst);

BENCHMARK(BM_MeridianArc)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
