// Tests of the description and code-change questions over the built-in database: a described
// code answers its text in UTF-16 and UTF-8, a code without one answers -1 with an empty out, and
// a changed code is found from either end with both sides' authorities filled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crs/core/qo_string.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"

namespace {

// Each test starts from a list that holds only the built-in database, so the codes and texts
// expected below depend on no other source.
class FactoryDescribe : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database list is shared by the whole process, so whatever an earlier test left is
    // dropped before the list is set up again.
    qo_database_uninit();
    qo_database_init("-", 0, 0);
    qo_database_desc d;
    // Fields not assigned below must read as zero, not as leftover stack bytes.
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.type, "builtin");
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    // A failure here is fatal, so gtest skips the test body instead of running it without a
    // database.
    ASSERT_GT(qo_database_open(&d, nullptr), 0);
  }
  void TearDown() override { qo_database_uninit(); }
};

// Keeps the low byte of each UTF-16 unit up to the terminating zero, which is exact for ASCII text
// such as kAuthalic but would garble anything wider.
std::string narrow(const qo_uchar* s) {
  std::string r;
  for (; *s != 0; ++s) r.push_back(static_cast<char>(*s));
  return r;
}

constexpr int kGeogcs = 0x1;
// A union mask: 0x1 for geographic systems joined with 0x2 for projected ones.
constexpr int kCoordsys = 0x3;
const char* const kAuthalic = "Unknown datum based upon the Authalic Sphere";

TEST_F(FactoryDescribe, DescribedCodeAnswersItsTextInBothEncodings) {
  // Asked directly and through the coordsys union (geographic member first).
  for (int type : {kGeogcs, kCoordsys}) {
    SCOPED_TRACE(type);
    qo_database_rec rec;
    ASSERT_EQ(qo_factory_description_get(0, type, 4035, &rec), 0);
    EXPECT_EQ(rec.description.code, 4035);

    qo_uchar wide[256];
    wide[0] = u'x';
    ASSERT_EQ(qo_factory_description_u(type, 4035, wide), 0);
    EXPECT_EQ(narrow(wide), kAuthalic);

    char utf8[768];
    // No zero byte is left in the buffer, so the comparison below passes only if the call writes
    // its own terminator.
    std::memset(utf8, 'x', sizeof utf8);
    ASSERT_EQ(qo_factory_description(type, 4035, utf8), 0);
    EXPECT_STREQ(utf8, kAuthalic);
  }
}

TEST_F(FactoryDescribe, UnknownCodeOrNullOutAnswersMinusOneAndEmptiesTheOut) {
  qo_database_rec rec;
  EXPECT_EQ(qo_factory_description_get(0, kGeogcs, 999999, &rec), -1);
  // 4035 has a description, so this -1 comes from the null out alone.
  EXPECT_EQ(qo_factory_description_get(0, kGeogcs, 4035, nullptr), -1);
  qo_uchar wide[256] = {u'x', u'y', 0};
  EXPECT_EQ(qo_factory_description_u(kGeogcs, 999999, wide), -1);
  EXPECT_EQ(wide[0], 0);
  char utf8[768] = "stale";
  EXPECT_EQ(qo_factory_description(kGeogcs, 999999, utf8), -1);
  EXPECT_STREQ(utf8, "");
  EXPECT_EQ(qo_factory_description_u(kGeogcs, 4035, nullptr), -1);
  EXPECT_EQ(qo_factory_description(kGeogcs, 4035, nullptr), -1);
}

// 4035 changed to 4047: each routine and the end of the change it may find from.
struct ChangeCase {
  const char* what;
  // The three lookups share this signature, which lets one table drive them all; the old side
  // comes first, then the new.
  int (*lookup)(int, int, qo_codechange_auth*, qo_codechange_auth*);
  int code;
  int expected;
};

TEST_F(FactoryDescribe, ChangedCodeIsFoundFromTheEndsEachLookupKeys) {
  const ChangeCase cases[] = {
      {"old by old", qo_factory_codechange_lookup_old, 4035, 0},
      {"old by new", qo_factory_codechange_lookup_old, 4047, -1},
      {"new by new", qo_factory_codechange_lookup_new, 4047, 0},
      {"new by old", qo_factory_codechange_lookup_new, 4035, -1},
      {"either by old", qo_factory_codechange_lookup, 4035, 0},
      {"either by new", qo_factory_codechange_lookup, 4047, 0},
      {"either, unchanged", qo_factory_codechange_lookup, 999999, -1},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    qo_codechange_auth old_side, new_side;
    std::memset(&old_side, 0, sizeof old_side);
    std::memset(&new_side, 0, sizeof new_side);
    ASSERT_EQ(c.lookup(kGeogcs, c.code, &old_side, &new_side), c.expected);
    // A miss has no sides to compare, so only its return value is checked.
    if (c.expected != 0) continue;
    EXPECT_EQ(old_side.type, kGeogcs);
    EXPECT_EQ(old_side.code, 4035);
    EXPECT_EQ(new_side.type, kGeogcs);
    EXPECT_EQ(new_side.code, 4047);
    // The old code reports the authority of the object it now names.
    EXPECT_STREQ(old_side.authname, "EPSG");
    EXPECT_STREQ(new_side.authname, "EPSG");
    // The two versions are compared with each other, not with a literal, so the check holds
    // whichever version the database carries.
    EXPECT_STREQ(old_side.authver, new_side.authver);
  }
}

TEST_F(FactoryDescribe, CodeChangeFillsOnlyTheSidesGiven) {
  qo_codechange_auth side;
  std::memset(&side, 0, sizeof side);
  // 4035 does have a change, yet with no side to fill the answer is -1.
  EXPECT_EQ(qo_factory_codechange_lookup(kGeogcs, 4035, nullptr, nullptr), -1);
  ASSERT_EQ(qo_factory_codechange_lookup(kGeogcs, 4035, nullptr, &side), 0);
  EXPECT_EQ(side.code, 4047);
  std::memset(&side, 0, sizeof side);
  ASSERT_EQ(qo_factory_codechange_lookup(kGeogcs, 4047, &side, nullptr), 0);
  EXPECT_EQ(side.code, 4035);
}

TEST_F(FactoryDescribe, CodeChangeOfAProjectedSystemIsFoundThroughTheUnion) {
  qo_codechange_auth old_side, new_side;
  // The sides start uninitialized; the fatal assertion keeps them from being read after a miss.
  ASSERT_EQ(qo_factory_codechange_lookup(kCoordsys, 2036, &old_side, &new_side), 0);
  EXPECT_EQ(old_side.code, 2036);
  EXPECT_EQ(new_side.code, 2953);
  // The side repeats the type asked for, 0x3, not the projected member 0x2 that holds the code.
  EXPECT_EQ(new_side.type, kCoordsys);
  EXPECT_STRNE(new_side.authname, "");
}

}  // namespace
