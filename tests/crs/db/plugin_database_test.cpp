// Tests of plug-in definition databases: the library loader (names, the search path, which paths
// it refuses), the driver's failures (no library, no entry point, a null table, a plug-in that
// refuses to open), what the plug-in is given and what comes back from it, the loaddata and
// loadlazy caches counted by the plug-in's own call counters, and writes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "crs/core/qo_error.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_extern.h"
#include "crs/db/qo_loadlib.h"

namespace {

namespace fs = std::filesystem;

enum Op { kOpen, kClose, kCreate, kDelete, kFlush, kAdd, kUpd, kDel, kCount, kIndex, kSearch };

const std::string kDir = QUILLET_PLUGIN_DIR;

// Whether the library is mapped in the process now.
bool mapped(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h != nullptr) dlclose(h);
  return h != nullptr;
}

// The call counters of a mapped plug-in; all -1 when it is not mapped.
struct Calls {
  int n[11];
  int operator[](int op) const { return n[op]; }
};
Calls calls(const std::string& lib = kDir + "/libacme.so") {
  Calls c;
  std::fill(std::begin(c.n), std::end(c.n), -1);
  void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return c;
  std::memcpy(c.n, dlsym(h, "plugin_calls"), sizeof c.n);
  dlclose(h);
  return c;
}

class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    qo_database_uninit();
    qo_database_init("-", 0, 0);
  }
  void TearDown() override {
    qo_database_uninit();
    ASSERT_FALSE(mapped(kDir + "/libacme.so"));  // every test leaves the plug-in unloaded
  }
  int open(const std::string& type, int mode = 0, const char* useropts = "") {
    qo_database_desc d;
    std::memset(&d, 0, sizeof d);
    qo_strncpy(d.type, type.c_str(), sizeof d.type);
    qo_strncpy(d.path, "defs@acme", sizeof d.path);
    qo_strncpy(d.language, "de", sizeof d.language);
    qo_strncpy(d.useropts, useropts, sizeof d.useropts);
    qo_strncpy(d.authname, "Mine", sizeof d.authname);
    d.mode = mode;
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    d.status = 8;
    return qo_database_open(&d, &err_);
  }
  int search_code(int id, int type, int code) {
    return qo_database_search(id, nullptr, type, QO_DB_REC_DATA, &code, QO_DB_KEY_CODE, &rec_);
  }
  qo_errext err_;
  qo_database_rec rec_;
};

TEST(LibraryLoader, NamesAndPaths) {
  struct Case {
    std::string name;
    std::string loaded;  // the path kept, "" when refused
  };
  const std::string tmp = fs::temp_directory_path() / ("qo_plugin_" + std::to_string(getpid()));
  fs::create_directories(tmp);
  fs::copy_file(kDir + "/libacme.so", tmp + "/libopen.so", fs::copy_options::overwrite_existing);
  fs::permissions(tmp + "/libopen.so", fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
  fs::create_symlink(kDir + "/libacme.so", tmp + "/liblinked.so");
  const std::string acme = kDir + "/libacme.so";
  const Case cases[] = {
      {"acme", "libacme.so"},                         // through the search path
      {"libacme", "libacme.so"},                      // "lib" only once
      {kDir + "/acme", acme},                         // an absolute path
      {tmp + "/linked", tmp + "/liblinked.so"},       // a link to a trusted file
      {tmp + "/open", ""},                            // a file others may write
      {"plugins/acme", ""},                           // a relative directory
      {"..\\acme", ""},                               // a directory part of another system
      {"missing", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    qo_loadlib* lib = qo_loadlib_open(c.name.c_str());
    if (c.loaded.empty()) {
      EXPECT_EQ(lib, nullptr) << c.name;
    } else if (lib == nullptr) {
      ADD_FAILURE() << c.name << ": " << dlerror();
    } else {
      EXPECT_EQ(lib->path, c.loaded) << c.name;
      EXPECT_NE(qo_loadlib_address(lib, "qo_database_vector"), nullptr);
      EXPECT_EQ(qo_loadlib_address(lib, "no_such_symbol"), nullptr);
      qo_loadlib_close(lib, 1);
    }
  }
  EXPECT_FALSE(mapped(acme));
  qo_loadlib_close(nullptr, 1);
  fs::remove_all(tmp);
}

TEST_F(Plugin, FailuresToLoad) {
  struct Case {
    std::string type;
    int mode;
    const char* useropts;
    int code;
    std::string arg;
    std::string lib;  // mapped afterwards only with nounload
  };
  const Case cases[] = {
      {kDir + "/beta", 0, "", 510, kDir + "/beta", ""},  // no "qo_db_" retry for a path
      {"/opt/x/acme", 0, "", 510, "/opt/x/acme", ""},
      {"nothing", 0, "", 510, "nothing", ""},
      {"noentry", 0, "", 508, "qo_database_vector", kDir + "/libnoentry.so"},
      {"noentry", QO_DB_MODE_NOUNLOAD, "", 508, "qo_database_vector", kDir + "/libnoentry.so"},
      {"nulltable", 0, "", 511, "", kDir + "/libnulltable.so"},
      {"acme", 0, "fail", 520, "refused by the plug-in", kDir + "/libacme.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.mode));
    EXPECT_EQ(open(c.type, c.mode, c.useropts), -1);
    EXPECT_EQ(err_.code, c.code);
    EXPECT_STREQ(err_.name, "defs@acme");
    if (!c.arg.empty()) {
      EXPECT_NE(std::string(err_.message).find(c.arg), std::string::npos) << err_.message;
    }
    if (!c.lib.empty()) {
      EXPECT_EQ(mapped(c.lib), (c.mode & QO_DB_MODE_NOUNLOAD) != 0);
    }
  }
  EXPECT_EQ(qo_database_num_loaded(), 0);
}

TEST_F(Plugin, BareNameFallsBackToTheQoDbLibrary) {
  const int id = open("beta");
  ASSERT_GT(id, 0) << err_.message;
  EXPECT_TRUE(mapped(kDir + "/libqo_db_beta.so"));
  EXPECT_EQ(search_code(id, 0x1, 4326), 0);
  EXPECT_STREQ(rec_.obj.name, "GCS_WGS_1984");
  qo_database_close(id);
  EXPECT_FALSE(mapped(kDir + "/libqo_db_beta.so"));
}

TEST_F(Plugin, ThePluginGetsItsRecordAndDecidesWhatItHolds) {
  const int id = open("acme", 0, "opts");
  ASSERT_GT(id, 0) << err_.message;
  void* h = dlopen((kDir + "/libacme.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(*static_cast<int*>(dlsym(h, "plugin_record_size")), 3920);
  const auto seen = static_cast<const qo_database*>(dlsym(h, "plugin_seen"));
  EXPECT_STREQ(seen->type, "acme");
  EXPECT_STREQ(seen->path, "defs@acme");
  EXPECT_STREQ(seen->language, "de");
  EXPECT_STREQ(seen->useropts, "opts");
  EXPECT_STREQ(seen->authname, "Mine");
  EXPECT_EQ(seen->id, id);
  EXPECT_EQ(seen->report, &qo_err_fmt);
  EXPECT_EQ(seen->objtypes, QO_DB_ALL_OBJTYPES);
  EXPECT_EQ(seen->rectypes, QO_DB_ALL_RECTYPES);
  EXPECT_EQ(seen->status, 8);
  EXPECT_NE(seen->driver, nullptr);  // the plug-in's own table
  EXPECT_EQ(seen->driver_data, nullptr);
  EXPECT_EQ(seen->mutex, nullptr);
  dlclose(h);
  const qo_database* db = qo_factory_database_find(id);
  EXPECT_EQ(db->objtypes, 0x1 | 0x100 | 0x8000000);
  EXPECT_EQ(db->rectypes, QO_DB_REC_DATA | QO_DB_REC_SYNONYM);
  EXPECT_EQ(db->version_major * 100 + db->version_minor * 10 + db->version_release, 789);
  EXPECT_EQ(db->status, 2);
  EXPECT_STREQ(db->authname, "ACME");
  EXPECT_STREQ(db->authver, "1.0");
  // Without a cache every call reaches the plug-in.
  EXPECT_EQ(search_code(id, 0x1, 4326), 0);
  EXPECT_STREQ(rec_.obj.defstring, "GEOGCS[\"GCS_WGS_1984\"]");
  EXPECT_EQ(rec_.obj.dbid, id);
  EXPECT_EQ(qo_database_count(id, nullptr, 0x1, QO_DB_REC_DATA), 3);
  EXPECT_EQ(calls()[kSearch], 1);
  EXPECT_EQ(calls()[kCount], 1);
  qo_database_close(id);
}

TEST_F(Plugin, LoadDataAnswersFromMemory) {
  // With nounload the closed plug-in stays mapped, so that its counters can still be read.
  for (const int nounload : {0, QO_DB_MODE_NOUNLOAD}) {
    SCOPED_TRACE(nounload);
    const int id = open("acme", QO_DB_MODE_LOADDATA | nounload);
    ASSERT_GT(id, 0) << err_.message;
    EXPECT_EQ(mapped(kDir + "/libacme.so"), nounload != 0);
    const Calls at_open = calls();
    if (nounload != 0) {
      EXPECT_EQ(at_open[kClose], 1);
      EXPECT_EQ(at_open[kIndex], 3 + 3 + 1);  // every counted row, delivered or not
    }
    EXPECT_NE(qo_database_mode(id) & QO_DB_MODE_INMEMORY, 0);
    EXPECT_EQ(qo_database_count(id, nullptr, 0x1, QO_DB_REC_DATA), 3);
    EXPECT_EQ(qo_database_count(id, nullptr, 0x100, QO_DB_REC_DATA), 3);  // as the plug-in counted
    EXPECT_EQ(qo_database_count(id, nullptr, 0x1, QO_DB_REC_SYNONYM), 1);
    EXPECT_EQ(qo_database_count(id, nullptr, 0x8000000, QO_DB_REC_DATA), 0);  // time units are not cached
    EXPECT_EQ(search_code(id, 0x8000000, 1040), -1);
    EXPECT_EQ(search_code(id, 0x1, 4326), 0);
    EXPECT_STREQ(rec_.obj.name, "GCS_WGS_1984");
    EXPECT_STREQ(rec_.obj.defstring, "GEOGCS[\"GCS_WGS_1984\"]");
    EXPECT_EQ(rec_.obj.data.geogcs.datum, 6326);
    EXPECT_EQ(search_code(id, 0x1, 4001), -1);
    char name[80] = "GCS_North_American_1983";
    EXPECT_EQ(qo_database_search(id, nullptr, 0x1, QO_DB_REC_DATA, name, QO_DB_KEY_NAME, &rec_), 0);
    EXPECT_EQ(rec_.obj.data.geogcs.code, 4269);
    char syn[104] = "WGS84";
    EXPECT_EQ(qo_database_search(id, nullptr, 0x1, QO_DB_REC_SYNONYM, syn, QO_DB_KEY_SYNONYM, &rec_), 0);
    EXPECT_STREQ(rec_.synonym.actual, "GCS_WGS_1984");
    EXPECT_EQ(qo_database_index(id, 0x100, QO_DB_REC_DATA, 1, &rec_), 0);
    EXPECT_EQ(rec_.obj.data.unit.code, 9002);
    EXPECT_EQ(qo_database_index(id, 0x100, QO_DB_REC_DATA, 2, &rec_), -1);  // missing for good
    if (nounload != 0) {
      const Calls after = calls();
      EXPECT_EQ(std::memcmp(at_open.n, after.n, sizeof after.n), 0);  // not one call more
    }
    qo_database_close(id);
    if (nounload != 0) {
      EXPECT_EQ(calls()[kClose], 1);  // closed once, at open
      // Unmap what nounload left, so that the next open starts afresh.
      void* h = dlopen((kDir + "/libacme.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
      dlclose(h);
      dlclose(h);
    }
  }
}

TEST_F(Plugin, LoadLazyCachesWhatItFinds) {
  const int id = open("acme", QO_DB_MODE_LOADLAZY);
  ASSERT_GT(id, 0) << err_.message;
  Calls c = calls();
  EXPECT_EQ(c[kIndex], 0);
  EXPECT_EQ(search_code(id, 0x1, 4326), 0);
  EXPECT_EQ(calls()[kSearch], c[kSearch] + 1);
  EXPECT_EQ(search_code(id, 0x1, 4326), 0);
  EXPECT_STREQ(rec_.obj.defstring, "GEOGCS[\"GCS_WGS_1984\"]");
  EXPECT_EQ(calls()[kSearch], c[kSearch] + 1);  // from the cache
  EXPECT_EQ(search_code(id, 0x1, 4001), -1);     // the cache is not complete: the plug-in is asked
  EXPECT_EQ(calls()[kSearch], c[kSearch] + 2);
  // An index fills the kind once, in code order.
  c = calls();
  EXPECT_EQ(qo_database_index(id, 0x1, QO_DB_REC_DATA, 0, &rec_), 0);
  EXPECT_EQ(rec_.obj.data.geogcs.code, 4267);
  EXPECT_EQ(qo_database_index(id, 0x1, QO_DB_REC_DATA, 2, &rec_), 0);
  EXPECT_EQ(rec_.obj.data.geogcs.code, 4326);
  EXPECT_EQ(calls()[kIndex], c[kIndex] + 3);
  EXPECT_EQ(search_code(id, 0x1, 4001), -1);  // complete now
  EXPECT_EQ(calls()[kSearch], c[kSearch]);
  // A kind holding a row the plug-in cannot deliver is fetched once, not at every index.
  c = calls();
  EXPECT_EQ(qo_database_index(id, 0x100, QO_DB_REC_DATA, 0, &rec_), 0);
  EXPECT_EQ(qo_database_index(id, 0x100, QO_DB_REC_DATA, 1, &rec_), 0);
  EXPECT_EQ(qo_database_index(id, 0x100, QO_DB_REC_DATA, 2, &rec_), -1);
  EXPECT_EQ(calls()[kIndex], c[kIndex] + 3);
  qo_database_close(id);
}

TEST_F(Plugin, WritesReachOnlyAWritablePlugin) {
  int id = open("acme", QO_DB_MODE_LOADDATA);
  ASSERT_GT(id, 0);
  qo_database_rec rec;
  std::memset(&rec, 0, sizeof rec);
  rec.obj.data.geogcs = {4326, 6326, 8901, 9122};
  EXPECT_EQ(qo_database_addrec(id, 0x1, QO_DB_REC_DATA, &rec, &err_), -1);
  EXPECT_EQ(err_.code, 502);
  EXPECT_EQ(err_.category, QO_ERR_CAT_DATABASE);
  qo_database_close(id);

  id = open("acme", QO_DB_MODE_LOADLAZY);
  const Calls before = calls();
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), -1);
  EXPECT_EQ(err_.code, 502);
  EXPECT_EQ(std::memcmp(before.n, calls().n, sizeof before.n), 0);
  qo_database_close(id);

  // Written to, with loaddata: no cache, every call reaches the plug-in.
  id = open("acme", QO_DB_MODE_WRITE | QO_DB_MODE_LOADDATA);
  ASSERT_GT(id, 0);
  EXPECT_EQ(qo_database_mode(id) & (QO_DB_MODE_LOADDATA | QO_DB_MODE_LOADLAZY | QO_DB_MODE_INMEMORY), 0);
  EXPECT_EQ(calls()[kIndex], 0);
  EXPECT_EQ(search_code(id, 0x1, 4326), 0);
  EXPECT_EQ(search_code(id, 0x1, 4326), 0);
  EXPECT_EQ(calls()[kSearch], 2);
  EXPECT_EQ(qo_database_addrec(id, 0x1, QO_DB_REC_DATA, &rec, &err_), 0);
  EXPECT_EQ(qo_database_updrec(id, 0x1, QO_DB_REC_DATA, &rec, &err_), 0);
  int code = 4326;
  EXPECT_EQ(qo_database_delrec(id, 0x1, QO_DB_REC_DATA, &code, &err_), 0);
  EXPECT_EQ(qo_database_flush(id, 0, 0, &err_), 0);
  EXPECT_EQ(qo_database_create(id, 0x2, QO_DB_REC_DATA, &err_), 0);
  EXPECT_NE(qo_database_objtypes(id) & 0x2, 0);  // the plug-in's mask comes back
  const Calls c = calls();
  EXPECT_EQ(c[kAdd] * 10000 + c[kUpd] * 1000 + c[kDel] * 100 + c[kFlush] * 10 + c[kCreate], 11111);
  qo_database_close(id);
}

}  // namespace
