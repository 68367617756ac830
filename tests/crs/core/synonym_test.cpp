// Tests of the synonym look-ups over the built-in tables, the callbacks that replace them, and
// the version numbers. Both forms of the by-synonym look-up (quillet retries without the
// authority; morvane searches once) are checked: QUILLET_MORVANE_REVISION.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crs/core/qo_synonym.h"
#include "crs/core/qo_version.h"

namespace {

constexpr int kGeogcs = 0x1, kProjcs = 0x2, kProjection = 0x4000;

struct Lookup {
  char empty[8] = "junk";
  char given[80] = "junk";
  const char* by_syn(int type, const char* name, const char* auth) {
    return qo_synonym_lookup_by_syn(type, name, auth, empty, given);
  }
  const char* by_act(int type, const char* name, const char* auth) {
    return qo_synonym_lookup_by_act(type, name, auth, empty, given);
  }
};

TEST(Synonym, ProjectionSynonymGivesCanonicalNameAndKeepsTheGivenSpelling) {
  Lookup l;
  EXPECT_STREQ(l.by_syn(kProjection, "Albers_Conical_Equal_Area", nullptr), "Albers");
  EXPECT_STREQ(l.given, "Albers_Conical_Equal_Area");
  // Case, blanks and hyphens do not matter.
  EXPECT_STREQ(l.by_syn(kProjection, "albers conical-equal area", nullptr), "Albers");
#ifdef QUILLET_MORVANE_REVISION
  EXPECT_STREQ(l.given, "Albers_Conical_Equal_Area");  // the table's spelling
#else
  EXPECT_STREQ(l.given, "albers conical-equal area");
#endif
}

TEST(Synonym, UnknownNameAndTypesWithoutTableAnswerTheSamePointer) {
  Lookup l;
  const char* name = "No_Such_Projection_Name";
  EXPECT_EQ(l.by_syn(kProjection, name, nullptr), name);
  EXPECT_STREQ(l.given, "");
  const char* albers = "Albers_Conical_Equal_Area";
  for (int type : {0x3, 0x10000, 0}) {
    EXPECT_EQ(l.by_syn(type, albers, nullptr), albers) << type;
    EXPECT_EQ(l.by_act(type, "Albers", nullptr), std::string("Albers")) << type;
  }
  EXPECT_EQ(qo_synonym_tbl(0x3), nullptr);
  ASSERT_NE(qo_synonym_tbl(0x4), nullptr);
  EXPECT_EQ(qo_synonym_tbl(0x4)->count, 0);  // geoxyzcs: a table without rows
}

TEST(Synonym, EmptyNameAnswersTheEmptiedBuffer) {
  Lookup l;
  EXPECT_EQ(l.by_syn(kGeogcs, "", "EPSG"), l.empty);
  EXPECT_STREQ(l.empty, "");
  std::strcpy(l.empty, "junk");
  EXPECT_EQ(l.by_act(kGeogcs, nullptr, nullptr), l.empty);
  EXPECT_STREQ(l.empty, "");
}

TEST(Synonym, AuthorityDecidesBetweenRowsOfTheSameSynonym) {
  Lookup l;
  // "AGD66" has an EPSG row and a SpatiaLite row with different canonical names.
  EXPECT_STREQ(l.by_syn(kGeogcs, "agd-66", "EPSG"), "Australian_1966");
  EXPECT_STREQ(l.by_syn(kGeogcs, "AGD66", "SpatiaLite"), "GCS_Australian_1966");
}

TEST(Synonym, AuthorityRetries) {
  Lookup l;
  // A projected-system synonym that the table holds for EPSG only.
  const char* syn = "Abidjan 87 / UTM 29N";
#ifdef QUILLET_MORVANE_REVISION
  EXPECT_EQ(l.by_syn(kProjcs, syn, nullptr), syn);
  EXPECT_EQ(l.by_syn(kProjcs, syn, "Oracle"), syn);
  EXPECT_STREQ(l.by_syn(kProjcs, "abidjan-87 / utm 29n", "EPSG"), "Abidjan_1987_UTM_zone_29N");
  EXPECT_STREQ(l.given, syn);  // the table's spelling
#else
  EXPECT_STREQ(l.by_syn(kProjcs, syn, nullptr), "Abidjan_1987_UTM_zone_29N");  // retried with EPSG
  // The retry for a named authority uses the empty authority, which this row lacks.
  EXPECT_EQ(l.by_syn(kProjcs, syn, "Oracle"), syn);
  EXPECT_STREQ(l.by_syn(kProjcs, "abidjan-87 / utm 29n", "EPSG"), "Abidjan_1987_UTM_zone_29N");
  EXPECT_STREQ(l.given, "abidjan-87 / utm 29n");
#endif
}

TEST(Synonym, ByActualNameGivesTheAuthoritysSpelling) {
  Lookup l;
  EXPECT_STREQ(l.by_act(kGeogcs, "australian 1966", "EPSG"), "Australian_1966");
  EXPECT_STREQ(l.given, "AGD66");
  // No wildcard in the by-name search, and a row without authority answers only an empty one.
  const char* name = "Australian_1966";
  EXPECT_EQ(l.by_act(kGeogcs, name, "*"), name);
  EXPECT_STREQ(l.given, "");
  EXPECT_STREQ(l.by_act(kProjection, "Albers", ""), "Albers");
  EXPECT_STREQ(l.given, "Albers_Conical_Equal_Area");
  const char* albers = "Albers";
  EXPECT_EQ(l.by_act(kProjection, albers, "PostGIS"), albers);
  EXPECT_STREQ(l.given, "");
}

const char* fixed_answer(int, const char*, const char*, char*, char* buf) {
  if (buf != nullptr) std::strcpy(buf, "from callback");
  return "Callback_Name";
}

TEST(Synonym, CallbacksReplaceTheTablesUntilRemoved) {
  Lookup l;
  qo_synonym_set_cb(fixed_answer, nullptr);
  EXPECT_STREQ(l.by_syn(kProjection, "Albers_Conical_Equal_Area", nullptr), "Callback_Name");
  EXPECT_STREQ(l.given, "from callback");
  EXPECT_STREQ(l.by_act(kProjection, "Albers", ""), "Albers");  // by-name still from the table
  qo_synonym_set_cb(nullptr, fixed_answer);
  EXPECT_STREQ(l.by_act(kProjection, "Albers", ""), "Callback_Name");
  qo_synonym_set_cb(nullptr, nullptr);
  EXPECT_STREQ(l.by_syn(kProjection, "Albers_Conical_Equal_Area", nullptr), "Albers");
}

TEST(Version, TextAndNumbers) {
  EXPECT_STREQ(qo_version(), "Tolv Quorvane version 11.1.0.1238");
  EXPECT_STREQ(qo_version_string(), "11.1.0.1238");
  EXPECT_EQ(qo_version_major(), 11);
  EXPECT_EQ(qo_version_minor(), 1);
  EXPECT_EQ(qo_version_release(), 0);
  EXPECT_EQ(qo_version_buildno(), 1238);
}

}  // namespace
