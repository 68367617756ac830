// Cost of the object factory, which keeps no cache: a projected system made by code over every
// built-in projected code (each call searches once per sub-object and parameter header), and a
// geographic system by code; and the database code of a built-in system's twin that carries no
// code (one name search, one candidate made and compared, one shadowing check per database).
#include <benchmark/benchmark.h>

#include <vector>

#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"

namespace {

std::vector<int> builtin_projcs_codes() {
  qo_factory_init(nullptr, 0);
  std::vector<int> codes;
  qo_database_rec rec;
  const int id = qo_database_id(0);
  const int n = qo_database_count(id, nullptr, 0x2, QO_DB_REC_DATA);
  for (int i = 0; i < n; ++i) {
    if (qo_database_index(id, 0x2, QO_DB_REC_DATA, i, &rec) == 0) codes.push_back(rec.obj.data.code);
  }
  return codes;
}

void BM_FactoryProjcsAllBuiltinCodes(benchmark::State& state) {
  static const std::vector<int> codes = builtin_projcs_codes();
  size_t i = 0;
  for (auto _ : state) {
    void* obj = qo_factory_projcs(codes[i++ % codes.size()]);
    benchmark::DoNotOptimize(obj);
    qo_object_del(obj);
  }
  state.counters["codes"] = static_cast<double>(codes.size());
}
BENCHMARK(BM_FactoryProjcsAllBuiltinCodes)->Unit(benchmark::kMicrosecond);

void BM_FactoryGeogcs4326(benchmark::State& state) {
  qo_factory_init(nullptr, 0);
  for (auto _ : state) {
    void* obj = qo_factory_geogcs(4326);
    benchmark::DoNotOptimize(obj);
    qo_object_del(obj);
  }
}
BENCHMARK(BM_FactoryGeogcs4326)->Unit(benchmark::kMicrosecond);

// The twin of a built-in system with its identity cleared; the const lookup leaves it so.
void BM_FactoryCodeOfBuiltinTwin(benchmark::State& state) {
  qo_factory_init(nullptr, 0);
  void* twin = qo_factory_coordsys(static_cast<int>(state.range(0)));
  qo_object_code_set(twin, -1, 0, 0, "", "");
  int code = 0;
  for (auto _ : state) {
    code = qo_factory_code_const(twin);
    benchmark::DoNotOptimize(code);
  }
  state.counters["found"] = code;
  qo_object_del(twin);
}
BENCHMARK(BM_FactoryCodeOfBuiltinTwin)->Arg(2000)->Arg(4326)->Unit(benchmark::kMicrosecond);

}  // namespace
