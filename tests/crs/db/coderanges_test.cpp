// Tests of the code ranges: static look-ups, the unions, the type mask, overlaps and min/max, and
// the code-range records of open databases appended after the static entries (through a stand-in
// for the database layer).
#include <gtest/gtest.h>

#include <cstring>

#include "crs/db/qo_database.h"
#include "crs/db/qo_factory_coderanges.h"

namespace {

TEST(CodeRanges, StaticLookups) {
  EXPECT_EQ(qo_factory_coderanges_tbl(0x3), nullptr);  // unions have no table
  EXPECT_EQ(qo_factory_coderanges_cnt(nullptr), 0);
  const qo_coderanges_type_tbl* pcs = qo_factory_coderanges_tbl(0x2);
  ASSERT_NE(pcs, nullptr);
  const int pcs_count = qo_factory_coderanges_cnt(pcs);
  EXPECT_GE(pcs_count, 6);
  qo_coderange_entry out{};
  const qo_coderange_entry* e = qo_factory_coderanges_entry_by_code(pcs, &out, 25000);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->min_code, 20000);
  EXPECT_EQ(e->max_code, 32799);
  EXPECT_STREQ(e->authname, "EPSG");
  EXPECT_STREQ(e->authver, "");
  e = qo_factory_coderanges_entry(0x1, &out, 204500);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->authname, "CUSTOM");
  EXPECT_EQ(qo_factory_coderanges_entry(0x1, &out, 9001), nullptr);
  EXPECT_EQ(qo_factory_coderanges_entry_by_index(pcs, &out, -1), nullptr);
  EXPECT_EQ(qo_factory_coderanges_entry_by_index(pcs, &out, pcs_count), nullptr);
  EXPECT_EQ(qo_factory_coderanges_entry_by_index(nullptr, &out, 0), nullptr);
  EXPECT_EQ(qo_factory_coderanges_entry_by_index(pcs, nullptr, 0), nullptr);
  EXPECT_EQ(qo_factory_coderanges_cnt(qo_factory_coderanges_tbl(0x4)), 0);
}

TEST(CodeRanges, TypeChecksAndMasks) {
  struct Case {
    int type, code, expected;
  } cases[] = {
      {0x1, 4326, 1},      {0x2, 4326, 1},       {0x2, 32633, 1},      {0x1, 32633, 0},
      {0x3, 32633, 1},     {0x60, 5100, 1},      {0x60, 9999, 0},      {0x80080, 15781, 1},
      {0x80080, 15782, 1}, {0x8600300, 9001, 1}, {0x8600300, 9102, 1}, {0x8600300, 9201, 0},  // unit: lin, ang only
      {0x200000, 9201, 1}, {0x4000, 43006, 1},   {0x8000, 100001, 1},  {0x4, 1024, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qo_factory_coderanges_check_type(c.type, c.code), c.expected) << std::hex << c.type << " " << std::dec
                                                                            << c.code;
  }
  EXPECT_EQ(qo_factory_coderanges_mask(0x3, 4326), 0x3);
  EXPECT_EQ(qo_factory_coderanges_mask(0x3, 32633), 0x2);
  EXPECT_EQ(qo_factory_coderanges_mask(0x1, 4326), 0x1);  // the walk stops at geogcs
  EXPECT_EQ(qo_factory_coderanges_mask(0x8600300, 9001), 0x100);
  EXPECT_EQ(qo_factory_coderanges_mask(0x1FFFFFFF, 5105), 0x1 | 0x2 | 0x8 | 0x10 | 0x40 | 0x80 | 0x80000);
  EXPECT_EQ(qo_factory_coderanges_mask(0x0, 4326), 0);
}

TEST(CodeRanges, MinMaxAndOverlap) {
  int lo = -1, hi = -1;
  EXPECT_EQ(qo_factory_coderanges_min_max(0x1000000, &lo, &hi), 0);
  EXPECT_EQ(lo, 1024);
  EXPECT_EQ(hi, 210099);
  EXPECT_EQ(qo_factory_coderanges_min_max(0x4000, &lo, nullptr), 0);
  EXPECT_EQ(lo, 43000);
  EXPECT_EQ(qo_factory_coderanges_min_max(0x4, &lo, &hi), 0);  // no ranges: 0 stands for none
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);

  qo_coderange_entry range{}, out{};
  range.min_code = 8000;
  range.max_code = 9500;
  EXPECT_EQ(qo_factory_coderanges_overlap(0x1, &range, &out), 1);
  EXPECT_EQ(out.min_code, 1024);
  range.min_code = 300050;
  range.max_code = 300200;
  EXPECT_EQ(qo_factory_coderanges_overlap(0x1, &range, &out), 0);
  EXPECT_EQ(qo_factory_coderanges_overlap(0x3, &range, &out), 0);
}

// A stand-in for the database layer: database 1 holds a geographic range whose index call
// fails, database 2 holds 300000..300099 for geographic systems.
struct FakeDatabases {
  static int id(int n) { return n == 0 ? 1 : n == 1 ? 2 : -1; }
  static int count(int, const char*, int type, int rectype) { return (type == 0x1 && rectype == 16) ? 1 : 0; }
  static int index(int id, int, int, int i, void* record) {
    if (id == 1 || i != 0) return -1;
    qo_coderange_entry e{300000, 300099, "USER", "1"};
    std::memcpy(record, &e, sizeof e);
    return 0;
  }
};

// The database layer's own calls, put back afterwards for the tests that follow in this program.
int layer_index(int id, int objtype, int rectype, int i, void* record) {
  return qo_database_index(id, objtype, rectype, i, static_cast<qo_database_rec*>(record));
}
const qo_coderanges_db_calls kLayerCalls = {qo_database_id, qo_database_count, layer_index};

class CodeRangesWithDatabases : public ::testing::Test {
 protected:
  void SetUp() override { qo_factory_coderanges_set_db_calls(&calls_); }
  void TearDown() override { qo_factory_coderanges_set_db_calls(&kLayerCalls); }
  qo_coderanges_db_calls calls_{FakeDatabases::id, FakeDatabases::count, FakeDatabases::index};
};

TEST_F(CodeRangesWithDatabases, DatabaseRecordsFollowTheStaticEntries) {
  const qo_coderanges_type_tbl* gcs = qo_factory_coderanges_tbl(0x1);
  const int static_count = gcs->count;
  EXPECT_EQ(qo_factory_coderanges_cnt(gcs), static_count + 2);
  qo_coderange_entry out{};
  // The first database record follows the static entries; the failing database hands it on to
  // the next one.
  const qo_coderange_entry* e = qo_factory_coderanges_entry_by_index(gcs, &out, static_count);
  ASSERT_EQ(e, &out);
  EXPECT_EQ(out.min_code, 300000);
  EXPECT_STREQ(out.authname, "USER");
  EXPECT_EQ(qo_factory_coderanges_check_type(0x1, 300010), 1);
  EXPECT_EQ(qo_factory_coderanges_check_type(0x2, 300010), 0);

  qo_coderange_entry range{300050, 300200, "", ""};
  EXPECT_EQ(qo_factory_coderanges_overlap(0x1, &range, &out), 1);
  EXPECT_EQ(out.min_code, 300000);
  EXPECT_EQ(out.max_code, 300099);

  int lo = 0, hi = 0;
  qo_factory_coderanges_min_max(0x1, &lo, &hi);
  EXPECT_EQ(lo, 1024);
  EXPECT_EQ(hi, 300099);
}

}  // namespace
