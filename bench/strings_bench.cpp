// Throughput of the number formatter and the name comparison and hash: qo_dtoa writes
// every number of every definition string; qo_strcmp_ci and qo_str_hashcode run on every
// lookup by name. Reported as numbers or names per second.
#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

const std::array<double, 8> kNumbers = {6378137.0, 298.257223563, 0.017453292519943295, 1e15,
                                        1.2345678901234567e-9, 2.5e-7, -0.0, 500000.0};

void BM_Dtoa(benchmark::State& state) {
  char buf[QO_DTOA_BUF_SIZE];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qo_dtoa(buf, 16, kNumbers[i++ % kNumbers.size()]));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Dtoa);

void BM_Atod(benchmark::State& state) {
  const char* texts[] = {"6378137.0", "298.257223563", "0.0174532925199433", "1.234567890123457e-09"};
  std::size_t i = 0;
  int ok = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qo_atod_chk(texts[i++ % 4], &ok));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Atod);

// Pairs as a name index meets them: equal under the name rules, or differing late.
const char* const kNamePairs[][2] = {
    {"GCS_North_American_1983_HARN", "gcs north american 1983 harn"},
    {"NAD_1983_StatePlane_California_VI_FIPS_0406_Feet", "NAD_1983_StatePlane_California_V_FIPS_0405_Feet"},
    {"WGS_1984_Web_Mercator_Auxiliary_Sphere", "WGS 1984 Web Mercator (Auxiliary Sphere)"},
    {"D_WGS_1984", "D_ETRS_1989"},
};

void BM_StrcmpCi(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& pair = kNamePairs[i++ % 4];
    benchmark::DoNotOptimize(qo_strcmp_ci(pair[0], pair[1]));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StrcmpCi);

void BM_StrHashcode(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qo_str_hashcode(kNamePairs[i++ % 4][0]));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StrHashcode);

}  // namespace
