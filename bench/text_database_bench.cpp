// Text-file definition databases: opening a directory that holds every row of the built-in
// database (dumped once, per type and kind), searches by code and by name in it beside the same
// searches in the built-in database, 10000 additions to a writable database (codes ascending and
// in random order) and the flush that writes them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crs/core/qo_header.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_csv.h"
#include "crs/db/qo_factory.h"

namespace {

namespace fs = std::filesystem;

// Measures opening, searching, adding to and flushing text databases, with the built-in database
// as the yardstick for searches. The first call of dumped() copies the built-in rows into a
// temporary directory and keeps a sample of codes and names; the open and search benchmarks share
// that copy and read it without write mode. The add and flush benchmarks work in temporary
// directories of their own, filled with generated records. Directories are made, filled and
// removed outside the timed stretches.
qo_database_desc desc_of(const char* type, const std::string& path, int mode) {
  qo_database_desc d;
  std::memset(&d, 0, sizeof d);
  std::strcpy(d.type, type);
  // The zeroed struct and the bound of one less than the array keep the path terminated; a longer
  // path is cut.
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

// mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
std::string temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "qo_text_bench_XXXXXX").string();
  return mkdtemp(pattern.data());
}

// Owns the directory and removes it when the static in dumped() is destroyed at exit. The
// error_code form of remove_all reports a failed removal through ec instead of throwing from the
// destructor.
struct Dumped {
  ~Dumped() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string dir;
  std::vector<int> gcs_codes, pcs_codes;
  std::vector<std::string> pcs_names;
};

// The built-in database written once as a text database; codes and names to search for.
const Dumped& dumped() {
  // Runs once, on the first call; later callers get the same directory and keys.
  static const Dumped d = [] {
    Dumped out;
    out.dir = temp_dir();
    const int builtin = builtin_id();
    const qo_database_desc w = desc_of("objedit", out.dir, QO_DB_MODE_WRITE);
    const int id = qo_database_open(&w, nullptr);
    auto rec = std::make_unique<qo_database_rec>();
    // An entry of type 0 ends the table.
    for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
      // Record kinds are single bits, so doubling visits 1, 2, 4 and so on up to QO_DB_REC_GCSVCS.
      for (int kind = 1; kind <= QO_DB_REC_GCSVCS; kind <<= 1) {
        if (kind == QO_DB_REC_DATA && e->datalen == 0) continue;
        const int n = qo_database_count(builtin, nullptr, e->type, kind);
        for (int i = 0; i < n; ++i) {
          // A row that cannot be read is left out of the copy.
          if (qo_database_index(builtin, e->type, kind, i, rec.get()) != 0) continue;
          qo_database_addrec(id, e->type, kind, rec.get(), nullptr);
          // The row is already copied by now; this limits just the search keys to data rows 0, 7,
          // 14 and so on, so 20 rows give 3 keys.
          if (kind != QO_DB_REC_DATA || i % 7 != 0) continue;
          if (e->type == QO_TYPE_GEOGCS) out.gcs_codes.push_back(rec->obj.data.code);
          if (e->type == QO_TYPE_PROJCS) {
            out.pcs_codes.push_back(rec->obj.data.code);
            out.pcs_names.emplace_back(rec->obj.name);
          }
        }
      }
    }
    // Closing writes the files, so it must come before anyone opens the directory to read it.
    qo_database_close(id);
    return out;
  }();
  return d;
}

void BM_TextDatabaseOpen(benchmark::State& state) {
  // Fetched ahead of the loop, so that a first-time dump does not count towards the opening time.
  const Dumped& d = dumped();
  const qo_database_desc r = desc_of("objedit", d.dir, 0);
  for (auto _ : state) {
    const int id = qo_database_open(&r, nullptr);
    benchmark::DoNotOptimize(id);
    qo_database_close(id);
  }
}
BENCHMARK(BM_TextDatabaseOpen)->Unit(benchmark::kMillisecond);

// Searches through the database layer in one database: the text one (arg 1) or the built-in one.
void search_codes(benchmark::State& state, int type, const std::vector<int>& codes) {
  const Dumped& d = dumped();
  const qo_database_desc r = desc_of("objedit", d.dir, 0);
  const int id = state.range(0) != 0 ? qo_database_open(&r, nullptr) : builtin_id();
  auto rec = std::make_unique<qo_database_rec>();
  for (auto _ : state) {
    for (int code : codes) {
      benchmark::DoNotOptimize(qo_database_search(id, nullptr, type, QO_DB_REC_DATA, &code, QO_DB_KEY_CODE, rec.get()));
    }
  }
  // An item is one search, so the rate does not depend on how many codes were sampled.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
  if (state.range(0) != 0) qo_database_close(id);
}

// The codes come from built-in rows that were also copied to the text database, so both arguments
// look for the same keys.
void BM_SearchGeogcsByCode(benchmark::State& state) { search_codes(state, QO_TYPE_GEOGCS, dumped().gcs_codes); }
BENCHMARK(BM_SearchGeogcsByCode)->Arg(0)->Arg(1);
void BM_SearchProjcsByCode(benchmark::State& state) { search_codes(state, QO_TYPE_PROJCS, dumped().pcs_codes); }
BENCHMARK(BM_SearchProjcsByCode)->Arg(0)->Arg(1);

void BM_SearchProjcsByName(benchmark::State& state) {
  const Dumped& d = dumped();
  const qo_database_desc r = desc_of("objedit", d.dir, 0);
  const int id = state.range(0) != 0 ? qo_database_open(&r, nullptr) : builtin_id();
  auto rec = std::make_unique<qo_database_rec>();
  char key[80];
  for (auto _ : state) {
    for (const std::string& name : d.pcs_names) {
      // The copy into key is part of the timed work for both databases. strncpy adds no terminator
      // when the name fills its 79 characters, hence the explicit zero after it.
      std::strncpy(key, name.c_str(), sizeof key - 1);
      key[sizeof key - 1] = 0;
      benchmark::DoNotOptimize(qo_database_search(id, nullptr, QO_TYPE_PROJCS, QO_DB_REC_DATA, key, QO_DB_KEY_NAME,
                                                  rec.get()));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.pcs_names.size()));
  if (state.range(0) != 0) qo_database_close(id);
}
BENCHMARK(BM_SearchProjcsByName)->Arg(0)->Arg(1);

// 10000 geographic systems added to a new writable database; codes ascending (arg 0) or shuffled.
std::vector<qo_database_rec> new_systems(bool shuffled) {
  std::vector<qo_database_rec> recs(10000);
  for (int i = 0; i < 10000; ++i) {
    qo_database_rec& r = recs[i];
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.obj.name, sizeof r.obj.name, "System_%d", i);
    // Codes run from 300000 to 309999: i = 42 gives System_42 with code 300042.
    r.obj.data.geogcs = {300000 + i, 6326, 8901, 9102};
  }
  // The fixed seed gives the same shuffled order on each run with the same library, so timings
  // stay comparable.
  if (shuffled) std::shuffle(recs.begin(), recs.end(), std::mt19937(7));
  return recs;
}

void BM_AddRecords(benchmark::State& state) {
  std::vector<qo_database_rec> recs = new_systems(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    // A new directory per iteration makes the additions start from a newly created database
    // instead of one already holding these codes.
    const std::string dir = temp_dir();
    const qo_database_desc w = desc_of("objedit", dir, QO_DB_MODE_WRITE);
    const int id = qo_database_open(&w, nullptr);
    state.ResumeTiming();
    for (qo_database_rec& r : recs) qo_database_addrec(id, QO_TYPE_GEOGCS, QO_DB_REC_DATA, &r, nullptr);
    state.PauseTiming();
    qo_database_close(id);  // writes the file: measured apart below
    // Removal has to follow the close, which still writes into the directory.
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AddRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FlushRecords(benchmark::State& state) {
  std::vector<qo_database_rec> recs = new_systems(false);
  const std::string dir = temp_dir();
  const qo_database_desc w = desc_of("objedit", dir, QO_DB_MODE_WRITE);
  // One database serves all the iterations: the same 10000 records are handed to it again,
  // untimed, before each timed flush.
  const int id = qo_database_open(&w, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    for (qo_database_rec& r : recs) qo_database_addrec(id, QO_TYPE_GEOGCS, QO_DB_REC_DATA, &r, nullptr);
    state.ResumeTiming();
    benchmark::DoNotOptimize(qo_database_flush(id, 0, 0, nullptr));
  }
  qo_database_close(id);
  fs::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FlushRecords)->Unit(benchmark::kMillisecond);

}  // namespace
