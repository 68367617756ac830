// Tests of the code ranges: static look-ups, the unions, the type mask, overlaps and min/max, and
// the code-range records of open databases appended after the static entries (through a stand-in
// for the database layer).
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crs/db/qo_coderange_index.h"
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

// A stand-in database whose geographic code ranges grow as a loader keeps them.
std::vector<qo_coderange_entry> g_rows;
struct GrowingDatabase {
  static int id(int n) { return n == 0 ? 7 : -1; }
  static int count(int, const char*, int type, int rectype) {
    return (type == 0x1 && rectype == 16) ? static_cast<int>(g_rows.size()) : 0;
  }
  static int index(int, int, int, int i, void* record) {
    if (i < 0 || i >= static_cast<int>(g_rows.size())) return -1;
    std::memcpy(record, &g_rows[static_cast<size_t>(i)], sizeof(qo_coderange_entry));
    return 0;
  }
};

class CodeRangesGrowing : public CodeRangesWithDatabases {
 protected:
  void SetUp() override {
    g_rows.clear();
    qo_factory_coderanges_set_db_calls(&growing_);
  }
  qo_coderanges_db_calls growing_{GrowingDatabase::id, GrowingDatabase::count, GrowingDatabase::index};
};

// The loaders' index answers every range as the factory's walk over all entries does: the same
// first entry (each entry is told apart by its authority). Round 0 spreads ranges inside, across
// and beside the static ones and to the ends of the int range, and keeps what does not overlap
// (as a loader does) and some that do (as an unchecked database holds); rounds 1 and 2 pack
// ranges into 60 codes, so that ends meet and maxima repeat all the time: round 1 keeps every
// other range, single codes and ranges with min above max among them, and round 2 keeps only
// ranges with min above max, which only a min within the range or the same max overlaps.
TEST_F(CodeRangesGrowing, IndexAnswersAsTheWalk) {
  std::mt19937 rng(67);
  for (int round = 0; round < 3; ++round) {
    g_rows.clear();
    auto spread = [&] {
      switch (rng() % 6) {
        case 0: return static_cast<int>(rng() % 12000) + 200000;  // about the CUSTOM range 204000..204999
        case 1: return static_cast<int>(rng() % 10000);            // the EPSG block and the later codes
        case 2: return rng() % 2 ? INT_MAX - static_cast<int>(rng() % 3) : INT_MIN + static_cast<int>(rng() % 3);
        default: return static_cast<int>(rng() % 100000) + 300000;
      }
    };
    auto code = [&] {
      if (round > 0) return 500000 + static_cast<int>(rng() % 60);
      if (!g_rows.empty() && rng() % 3 == 0) {  // at or beside an end of a range held
        const qo_coderange_entry& e = g_rows[rng() % g_rows.size()];
        const int end = rng() % 2 ? e.min_code : e.max_code;
        const int step = static_cast<int>(rng() % 3) - 1;
        return (end == INT_MAX && step > 0) || (end == INT_MIN && step < 0) ? end : end + step;
      }
      return spread();
    };
    auto range = [&](int n) {
      qo_coderange_entry r{};
      r.min_code = code();
      const int kind = static_cast<int>(rng() % 10);
      if (round == 0 && kind < 6 && r.min_code <= INT_MAX - 40) r.max_code = r.min_code + static_cast<int>(rng() % 40);
      else if (round > 0 && kind < 2) r.max_code = r.min_code;
      else if (kind < 8 || g_rows.empty()) r.max_code = code();  // wide, or min above max
      else r.max_code = g_rows[rng() % g_rows.size()].max_code;
      std::snprintf(r.authname, sizeof r.authname, "R%d", n);
      return r;
    };
    for (int i = 0; i < 40; ++i) {  // held before the loader starts
      const qo_coderange_entry r = range(i);
      if (round < 2 || r.min_code > r.max_code) g_rows.push_back(r);
    }
    coderange_index::OverlapIndex index(0x1);
    int overlapping = 0;
    for (int i = 40; i < 3000; ++i) {
      const qo_coderange_entry r = range(i);
      qo_coderange_entry walked{};
      const bool expected = qo_factory_coderanges_overlap(0x1, &r, &walked) == 1;
      const qo_coderange_entry* found = index.first_overlap(r.min_code, r.max_code);
      ASSERT_EQ(found != nullptr, expected) << round << "/" << i << ": " << r.min_code << ".." << r.max_code;
      if (found) {
        ++overlapping;
        ASSERT_EQ(std::string(found->authname), walked.authname) << round << "/" << i << ": " << r.min_code << ".."
                                                                 << r.max_code;
        ASSERT_EQ(found->min_code, walked.min_code);
        ASSERT_EQ(found->max_code, walked.max_code);
      }
      const bool keep = round == 2 ? r.min_code > r.max_code : !found || rng() % (round == 0 ? 8 : 2) == 0;
      if (keep) {
        g_rows.push_back(r);
        index.add(r);
      }
    }
    EXPECT_GT(overlapping, 1000) << round;
    EXPECT_GT(g_rows.size(), 300u) << round;
  }
  // A type without a table of ranges overlaps nothing, whatever is added.
  coderange_index::OverlapIndex none(0x3);
  none.add(g_rows.front());
  EXPECT_EQ(none.first_overlap(g_rows.front().min_code, g_rows.front().max_code), nullptr);
}

}  // namespace
