// XML-file definition databases beside text-file ones: opening a directory that holds every row
// of the built-in database (dumped once into both forms), opening directories whose geographic
// code-range file holds from 1,000 to 64,000 ranges (each checked against all before it, so the
// time shows how the check grows), and searches by code in the memory cache of a plug-in database
// opened with loaddata beside the same searches in the built-in database.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_header.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_xmledit.h"
#include "crs/db/qo_factory.h"

namespace {

namespace fs = std::filesystem;

qo_database_desc desc_of(const char* type, const std::string& path, int mode) {
  qo_database_desc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.type, type, sizeof d.type - 1);
  std::strncpy(d.path, path.c_str(), sizeof d.path - 1);
  d.mode = mode;
  d.objtypes = QO_DB_ALL_OBJTYPES;
  d.rectypes = QO_DB_ALL_RECTYPES;
  return d;
}

int builtin_id() {
  qo_factory_init(nullptr, 1);
  const qo_database_desc d = desc_of("builtin", "builtin", 0);
  return qo_database_open(&d, nullptr);
}

std::string temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "qo_xml_bench_XXXXXX").string();
  return mkdtemp(pattern.data());
}

// The built-in database written once as a text database (first) and as an XML one (second).
struct Dumped {
  ~Dumped() {
    std::error_code ec;
    for (const std::string& d : dirs) fs::remove_all(d, ec);
  }
  std::string dirs[2];
};

const Dumped& dumped() {
  static const Dumped d = [] {
    Dumped out;
    const int builtin = builtin_id();
    const char* types[2] = {"objedit", "xmledit"};
    auto rec = std::make_unique<qo_database_rec>();
    for (int f = 0; f < 2; ++f) {
      out.dirs[f] = temp_dir();
      const qo_database_desc w = desc_of(types[f], out.dirs[f], QO_DB_MODE_WRITE);
      const int id = qo_database_open(&w, nullptr);
      for (const qo_db_xml_entry* e = qo_db_xml_tbl; e->type != 0; ++e) {
        for (int kind = 1; kind <= QO_DB_REC_GCSVCS; kind <<= 1) {
          if (kind == QO_DB_REC_DATA && e->datalen == 0) continue;
          const int n = qo_database_count(builtin, nullptr, e->type, kind);
          for (int i = 0; i < n; ++i) {
            if (qo_database_index(builtin, e->type, kind, i, rec.get()) == 0) {
              qo_database_addrec(id, e->type, kind, rec.get(), nullptr);
            }
          }
        }
      }
      qo_database_close(id);
    }
    return out;
  }();
  return d;
}

// Opening the dumped directory: text-file (arg 0) or XML-file (arg 1).
void BM_DefinitionDirectoryOpen(benchmark::State& state) {
  const int f = static_cast<int>(state.range(0));
  const qo_database_desc r = desc_of(f == 0 ? "objedit" : "xmledit", dumped().dirs[f], 0);
  for (auto _ : state) {
    const int id = qo_database_open(&r, nullptr);
    benchmark::DoNotOptimize(id);
    qo_database_close(id);
  }
}
BENCHMARK(BM_DefinitionDirectoryOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A directory per count of ranges, each with gcs_rng.xml of that many ranges of ten codes
// above the built-in ones, in the text-file form (first) and the XML form (second).
struct RangeDirs {
  ~RangeDirs() {
    std::error_code ec;
    for (const std::string& d : dirs) fs::remove_all(d, ec);
  }
  std::string dirs[2];
};

const RangeDirs& range_dirs(int count) {
  static std::map<int, RangeDirs> made;
  RangeDirs& r = made[count];
  if (!r.dirs[0].empty()) return r;
  for (int f = 0; f < 2; ++f) {
    r.dirs[f] = temp_dir();
    FILE* out = std::fopen((r.dirs[f] + (f == 0 ? "/gcs_rng.txt" : "/gcs_rng.xml")).c_str(), "w");
    if (out == nullptr) continue;
    if (f == 1) std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QO>\n", out);
    for (int i = 0; i < count; ++i) {
      const int lo = 300000 + 10 * i;
      if (f == 0) std::fprintf(out, "%d,%d,USER,1\n", lo, lo + 9);
      else std::fprintf(out, "<GEOGCS min_code=\"%d\" max_code=\"%d\" authority=\"USER\" version=\"1\"/>\n", lo, lo + 9);
    }
    if (f == 1) std::fputs("</QO>\n", out);
    std::fclose(out);
  }
  return r;
}

// Opening a directory of range(0) code ranges: text-file (f 0) or XML-file (f 1).
void open_code_ranges(benchmark::State& state, int f) {
  const int count = static_cast<int>(state.range(0));
  const qo_database_desc r = desc_of(f == 0 ? "objedit" : "xmledit", range_dirs(count).dirs[f], 0);
  qo_factory_init(nullptr, 1);
  for (auto _ : state) {
    const int id = qo_database_open(&r, nullptr);
    if (qo_database_count(id, nullptr, QO_TYPE_GEOGCS, QO_DB_REC_CODERANGE) != count) state.SkipWithError("ranges lost");
    qo_database_close(id);
  }
  state.SetComplexityN(count);
}
void BM_CodeRangeTextFileOpen(benchmark::State& state) { open_code_ranges(state, 0); }
void BM_CodeRangeXmlFileOpen(benchmark::State& state) { open_code_ranges(state, 1); }
BENCHMARK(BM_CodeRangeTextFileOpen)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_CodeRangeXmlFileOpen)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

#ifdef QUILLET_PLUGIN_DIR
// Searches by code for the geographic systems the test plug-in holds, and for codes it lacks:
// in the built-in database (arg 0) or in the plug-in's loaddata cache (arg 1).
void BM_LoaddataSearch(benchmark::State& state) {
  const qo_database_desc p = desc_of(QUILLET_PLUGIN_DIR "/acme", "bench", QO_DB_MODE_LOADDATA);
  const int id = state.range(0) != 0 ? qo_database_open(&p, nullptr) : builtin_id();
  const int codes[] = {4326, 4267, 4269, 4001, 4322};
  auto rec = std::make_unique<qo_database_rec>();
  for (auto _ : state) {
    for (int code : codes) {
      benchmark::DoNotOptimize(qo_database_search(id, nullptr, QO_TYPE_GEOGCS, QO_DB_REC_DATA, &code, QO_DB_KEY_CODE,
                                                  rec.get()));
    }
  }
  state.SetItemsProcessed(state.iterations() * 5);
  if (state.range(0) != 0) qo_database_close(id);
}
BENCHMARK(BM_LoaddataSearch)->Arg(0)->Arg(1);
#endif

}  // namespace
