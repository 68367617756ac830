// Tests of databases written from the built-in one: every record of the built-in database added to
// a new text-file and XML-file database, flushed, and the database reopened alone rebuilds every
// definition the built-in database builds (projected and geographic systems, datums,
// transformations, units ...), equal under qo_object_eq; and every built-in code lies in a code
// range of its type, so the line and element readers take it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db_test_files.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_csv.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"

namespace {

namespace fs = std::filesystem;
using dbtest::TempDir;

constexpr int kProjcs = 0x2, kVerttran = 0x80000, kExtent = 0x2000000;

// Under the sanitizers, which run about ten times slower, the definitions of every 16th code stand
// for the others (the dump itself stays whole: definitions need their parts). The whole set takes
// about half a second per form in an optimised build.
const int kSample = qtest_sanitized() ? 16 : 1;

// Collects the codes of the reports filed while it lives.
class Reports {
 public:
  Reports() { qo_msg_setrtn(this, 0xff, 0xff, collect); }
  ~Reports() { qo_msg_setrtn(nullptr, 0, 0, nullptr); }
  int count(int code) const { return static_cast<int>(std::count(codes_.begin(), codes_.end(), code)); }
  std::size_t size() const { return codes_.size(); }

 private:
  static int collect(void* self, qo_errext* e) {
    static_cast<Reports*>(self)->codes_.push_back(e->code);
    return 0;
  }
  std::vector<int> codes_;
};

qo_database_desc desc_of(const char* type, const std::string& path, int mode, const char* useropts) {
  qo_database_desc d;
  std::memset(&d, 0, sizeof d);
  qo_strncpy(d.type, type, sizeof d.type);
  qo_strncpy(d.path, path.c_str(), sizeof d.path);
  qo_strncpy(d.useropts, useropts, sizeof d.useropts);
  d.mode = mode;
  d.objtypes = QO_DB_ALL_OBJTYPES;
  d.rectypes = QO_DB_ALL_RECTYPES;
  return d;
}

// A list holding only the database just opened.
int open_alone(const qo_database_desc& d, qo_errext* err) {
  qo_database_uninit();
  qo_database_init("-", 0, 0);
  return qo_database_open(&d, err);
}

// A vertical transformation whose method needs a coordinate system it lacks: text lines and XML
// elements refuse it (123), although the built-in tables hold a few.
bool lacks_coordsys(int type, const qo_database_rec& rec) {
  if (type != kVerttran || rec.obj.data.verttran.coordsys != 0) return false;
  const qo_vtm_vector* m = qo_vtmethlist_from_code(rec.obj.data.verttran.vtmethod);
  return m != nullptr && m->needs_coords != 0;
}

// An extent whose name holds a double quote: a text line cannot carry it beside later columns.
bool quoted_extent(int type, int kind, const qo_database_rec& rec) {
  return type == kExtent && kind == QO_DB_REC_DATA && std::strchr(rec.extent.name, '"') != nullptr;
}

struct Definition {
  int type;
  int code;
  bool refused;  // refused by the readers (a vertical transformation without its coordinate system)
  void* object;  // made from the built-in database
};

struct Form {
  const char* driver;
  const char* useropts;
  const char* label;
};

class BuiltinDump : public ::testing::TestWithParam<Form> {
 protected:
  void TearDown() override {
    for (Definition& d : defs_) qo_object_del(d.object);
    qo_database_uninit();
  }
  std::vector<Definition> defs_;
};

TEST_P(BuiltinDump, RebuildsEveryDefinitionAlone) {
  const Form& form = GetParam();
  if (qtest_sanitized() && std::strcmp(form.useropts, "sf") == 0)
    GTEST_SKIP() << "the single-file form reads the same lines: left out under the sanitizers";
  const bool text = std::strcmp(form.driver, "objedit") == 0;
  const int builtin = open_alone(desc_of("builtin", "", 0, ""), nullptr);
  ASSERT_GT(builtin, 0);

  // Every record of every kind of every type into the new database.
  TempDir dir;
  qo_errext err;
  const qo_database_desc target = desc_of(form.driver, dir.path(), QO_DB_MODE_WRITE, form.useropts);
  const int out = qo_database_open(&target, &err);
  ASSERT_GT(out, 0) << err.message;
  auto rec = std::make_unique<qo_database_rec>();
  int added = 0, quoted = 0;
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
    for (int kind = QO_DB_REC_DATA; kind <= QO_DB_REC_GCSVCS; kind <<= 1) {
      const int n = qo_database_count(builtin, nullptr, e->type, kind);
      for (int i = 0; i < n; ++i) {
        if (qo_database_index(builtin, e->type, kind, i, rec.get()) != 0) continue;
        const bool refusable = text && quoted_extent(e->type, kind, *rec);
        quoted += refusable ? 1 : 0;
        if (qo_database_addrec(out, e->type, kind, rec.get(), &err) == 0) {
          ++added;
          continue;
        }
        EXPECT_TRUE(refusable) << qo_type_to_name(e->type) << " " << qo_database_rectype_to_recname(kind) << " row "
                               << i << ": " << err.code << " " << err.message;
        EXPECT_EQ(err.code, 501);
      }
    }
  }
  EXPECT_GT(added, 50000);
  EXPECT_EQ(quoted, text ? 4 : 0);  // extents 2120, 2121, 3848 and 3850 name seconds of arc
  ASSERT_EQ(qo_database_flush(out, 0, 0, &err), 0) << err.message;
  qo_database_close(out);

  // The definitions as the built-in database makes them.
  int refused = 0, projected = 0, without_coordsys = 0;
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
    if (e->type == kExtent || e->datalen == 0) continue;
    const int n = qo_database_count(builtin, nullptr, e->type, QO_DB_REC_DATA);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(qo_database_index(builtin, e->type, QO_DB_REC_DATA, i, rec.get()), 0);
      const int code = rec->obj.data.code;
      without_coordsys += lacks_coordsys(e->type, *rec) ? 1 : 0;
      if (code % kSample != 0) continue;
      Definition d{e->type, code, lacks_coordsys(e->type, *rec), nullptr};
      d.object = qo_factory_create_by_type(builtin, e->type, nullptr, code, &err);
      ASSERT_NE(d.object, nullptr) << qo_type_to_name(e->type) << " " << code << ": " << err.message;
      refused += d.refused ? 1 : 0;
      projected += e->type == kProjcs ? 1 : 0;
      defs_.push_back(d);
    }
  }
  EXPECT_GT(projected, 5000 / kSample);

  // The written database alone: only the refused vertical transformations are reported.
  Reports reports;
  const int id = open_alone(desc_of(form.driver, dir.path(), 0, form.useropts), &err);
  ASSERT_GT(id, 0) << err.message;
  EXPECT_EQ(without_coordsys, 6);  // 5409-5411 and 7969-7971: a grid method, no coordinate system
  EXPECT_EQ(reports.count(123), without_coordsys);
  EXPECT_EQ(reports.size(), static_cast<std::size_t>(without_coordsys));
  int rebuilt = 0;
  for (const Definition& d : defs_) {
    void* made = qo_factory_create_by_type(id, d.type, nullptr, d.code, &err);
    if (d.refused) {
      EXPECT_EQ(made, nullptr) << d.code;
    } else if (made == nullptr) {
      ADD_FAILURE() << qo_type_to_name(d.type) << " " << d.code << " is not rebuilt: " << err.message;
    } else {
      EXPECT_NE(qo_object_eq(made, d.object), 0) << qo_type_to_name(d.type) << " " << d.code;
      ++rebuilt;
    }
    qo_object_del(made);
  }
  EXPECT_EQ(rebuilt + refused, static_cast<int>(defs_.size()));
}

// The single-file form reads the same lines from other files; the sanitizer pass leaves it out.
const Form kForms[] = {
    {"objedit", "", "Text"},
    {"xmledit", "", "Xml"},
    {"objedit", "sf", "TextSingleFile"},
};

INSTANTIATE_TEST_SUITE_P(Forms, BuiltinDump, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& p) { return std::string(p.param.label); });

// Every definition of the built-in tables lies in a code range of its type, and its type's
// factory entry makes it.
TEST(BuiltinCodes, EveryDefinitionLiesInARangeOfItsType) {
  const int builtin = open_alone(desc_of("builtin", "", 0, ""), nullptr);
  ASSERT_GT(builtin, 0);
  auto rec = std::make_unique<qo_database_rec>();
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
    if (e->type == kExtent || e->datalen == 0) continue;
    const int n = qo_database_count(builtin, nullptr, e->type, QO_DB_REC_DATA);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(qo_database_index(builtin, e->type, QO_DB_REC_DATA, i, rec.get()), 0);
      EXPECT_EQ(qo_factory_coderanges_check_type(e->type, rec->obj.data.code), 1)
          << qo_type_to_name(e->type) << " " << rec->obj.data.code;
    }
  }
  // Poland CS2000 zones 5 to 8 and CS92 stand on ETRF2000-PL (9702), a code the registry gave
  // between its standard blocks.
  const std::pair<void* (*)(int, qo_errext*), int> entries[] = {
      {qo_factory_geogcs_errext, 9702}, {qo_factory_projcs_errext, 2176}, {qo_factory_projcs_errext, 2180},
      {qo_factory_coordsys_errext, 9702}, {qo_factory_datum_errext, 1305}};
  for (const auto& [entry, code] : entries) {
    qo_errext err;
    void* obj = entry(code, &err);
    EXPECT_NE(obj, nullptr) << code << ": " << err.code << " " << err.message;
    EXPECT_EQ(err.code, 0) << code;
    qo_object_del(obj);
  }
  qo_database_uninit();
}

}  // namespace
