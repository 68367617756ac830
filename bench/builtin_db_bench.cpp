// Benchmarks of the built-in table look-ups over all projected systems: by code (binary search),
// by name (hash, index search, code search, name check), and misses by code and by name (a miss
// by name ends in the scan of all rows).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "crs/db/qo_db_builtin_lookup.h"

namespace {

const qo_db_builtin_obj_data_row* projcs_dir() { return qo_db_builtin_data_find(0x2); }

const qo_db_builtin_projcs_row* projcs_rows() {
  return static_cast<const qo_db_builtin_projcs_row*>(projcs_dir()->data->rows);
}

void BM_ProjcsByCode(benchmark::State& state) {
  const auto* dir = projcs_dir();
  const auto* rows = projcs_rows();
  const int n = dir->data->count;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(qo_db_builtin_data_lookup_code(dir, rows[i].code));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ProjcsByCode);

void BM_ProjcsByName(benchmark::State& state) {
  const auto* dir = projcs_dir();
  const auto* rows = projcs_rows();
  const int n = dir->data->count;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(qo_db_builtin_data_lookup_name(dir, rows[i].name));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ProjcsByName);

void BM_ProjcsMissByCode(benchmark::State& state) {
  const auto* dir = projcs_dir();
  const auto* rows = projcs_rows();
  const int n = dir->data->count;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(qo_db_builtin_data_lookup_code(dir, -rows[i].code));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ProjcsMissByCode);

void BM_ProjcsMissByName(benchmark::State& state) {
  const auto* dir = projcs_dir();
  const auto* rows = projcs_rows();
  const int n = dir->data->count;
  std::vector<std::string> names;
  for (int i = 0; i < n; i += 50) names.push_back(std::string(rows[i].name) + "_X");
  for (auto _ : state) {
    for (const auto& s : names) benchmark::DoNotOptimize(qo_db_builtin_data_lookup_name(dir, s.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_ProjcsMissByName);

}  // namespace
