// Tests of the object factory over the built-in database: the in-code lists reaching the driver,
// finding definitions by code (with code changes), by name (synonyms and prefixes) and by key,
// header completion, objects made from records and the entries' code-range checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_builtin.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_string.h"

namespace {

// A fresh list holding only the built-in database.
class Factory : public ::testing::Test {
 protected:
  void SetUp() override {
    qo_database_uninit();
    qo_database_init("-", 0, 0);
    qo_database_desc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.type, "builtin");
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    ASSERT_GT(qo_database_open(&d, nullptr), 0);
  }
  void TearDown() override { qo_database_uninit(); }

  static std::string name_of(const void* obj) {
    char buf[80];
    return qo_object_name(obj, buf);
  }

  qo_database_rec rec_;
};

struct ObjDel {
  void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, ObjDel>;

TEST_F(Factory, DriverSeesTheInCodeListsAndPlacesProjectedParameters) {
  EXPECT_EQ(qo_database_count(0, nullptr, 0x4000, QO_DB_REC_DATA), 98);
  EXPECT_GT(qo_database_count(0, nullptr, 0x8000, QO_DB_REC_DATA), 40);
  int code = 2000;
  ASSERT_EQ(qo_database_search(0, nullptr, 0x2, QO_DB_REC_DATA, &code, QO_DB_KEY_CODE, &rec_), 0);
  int filled = 0;
  for (const qo_db_parm_slot& s : rec_.obj.data.projcs.parms) filled += s.code != 0 ? 1 : 0;
  EXPECT_EQ(filled, 5);
}

TEST_F(Factory, FindByCodeCompletesTheHeader) {
  ASSERT_EQ(qo_factory_find_by_code(0, 0x1, 4326, &rec_), 0x1);
  EXPECT_STREQ(rec_.obj.name, "GCS_WGS_1984");
  EXPECT_STREQ(rec_.obj.authname, "EPSG");
  EXPECT_EQ(rec_.obj.oldcode, 0);
  EXPECT_NE(rec_.obj.status, 0);
  EXPECT_NE(rec_.obj.status, 16);
  // A union finds the member that holds the code; a miss answers 0.
  EXPECT_EQ(qo_factory_find_by_code(0, 0x3, 2000, &rec_), 0x2);
  EXPECT_EQ(qo_factory_find_by_code(0, 0x2, 4326, &rec_), 0);
  // In-code lists: name, code and status 4, no database.
  ASSERT_EQ(qo_factory_find_by_code(0, 0x4000, 43006, &rec_), 0x4000);
  EXPECT_STREQ(rec_.obj.name, "Transverse_Mercator");
  EXPECT_EQ(rec_.obj.status, 4);
  EXPECT_EQ(qo_factory_find_by_code(0, 0x4000, 99, &rec_), 0);
}

TEST_F(Factory, FindByCodeFollowsOneCodeChange) {
  qo_database_rec chg;
  ASSERT_EQ(qo_factory_find_chg(0, nullptr, 0x1, 4035, QO_DB_KEY_OLDCODE, &chg, nullptr), 1);
  const int new_code = chg.codechange.new_code;
  ASSERT_EQ(qo_factory_find_by_code(0, 0x1, 4035, &rec_), 0x1);
  EXPECT_EQ(rec_.obj.data.code, new_code);
  EXPECT_EQ(rec_.obj.oldcode, 4035);
  EXPECT_EQ(rec_.obj.status, 16);
  // Keykind 1 tries the old code, then the new code.
  EXPECT_EQ(qo_factory_find_chg(0, nullptr, 0x1, new_code, QO_DB_KEY_CODE, &chg, nullptr), 1);
  EXPECT_EQ(qo_factory_find_chg(0, nullptr, 0x1, 4035, 2, &chg, nullptr), 0);
}

TEST_F(Factory, FindByNameUsesSynonymsThenThePrefix) {
  struct Case {
    int type;
    const char* name;
    const char* authority;
    int found;
    int code;
  } cases[] = {
      {0x1, "GCS_WGS_1984", nullptr, 0x1, 4326},
      {0x1, "WGS_1984", nullptr, 0x1, 4326},   // retried as GCS_WGS_1984
      {0x3, "WGS_1984", nullptr, 0x1, 4326},   // the union retries too
      {0x1, "WGS 84", "EPSG", 0x1, 4326},      // synonym
      {0x1, "GCS_No_Such", nullptr, 0, 0},     // not retried as GCS_GCS_...
      {0x20, "Taiwan_Datum_1967", nullptr, 0x20, 1025},  // retried with D_
      {0x4000, "Transverse_Mercator", nullptr, 0x4000, 43006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qo_factory_find_by_name(0, c.type, c.name, c.authority, &rec_), c.found);
    if (c.found != 0) {
      EXPECT_EQ(rec_.obj.data.code, c.code);
    }
  }
}

TEST_F(Factory, SideTableFindersRefuseOtherTypes) {
  EXPECT_EQ(qo_factory_find_gve(0, nullptr, 0x2, 2000, 0, &rec_), 0);
  EXPECT_EQ(qo_factory_find_exc(0, nullptr, 0x1, 4326, 4326, &rec_), 0);
}

TEST_F(Factory, SynonymCallbacks) {
  char actual[80] = "x";
  char first[80] = "x";
  const char* r = qo_factory_synonym_lookup_by_synonym(0x1, "WGS 84", "EPSG", actual, first);
  EXPECT_STREQ(r, "GCS_WGS_1984");
  EXPECT_STREQ(first, "WGS 84");
  // Not a synonym: the name comes back; an empty name empties the out.
  EXPECT_STREQ(qo_factory_synonym_lookup_by_synonym(0x1, "GCS_WGS_1984", nullptr, actual, first), "GCS_WGS_1984");
  EXPECT_STREQ(first, "");
  EXPECT_STREQ(qo_factory_synonym_lookup_by_synonym(0x1, "", nullptr, actual, first), "");
  char syn[80];
  EXPECT_STREQ(qo_factory_synonym_lookup_by_name(0x1, "GCS_WGS_1984", "EPSG", syn, actual), "WGS 84");
}

TEST_F(Factory, EntriesCheckCodeRangesFirst) {
  struct Case {
    void* (*entry)(int, qo_errext*);
    int code;
    int report;
  } cases[] = {
      {qo_factory_errext, 4326, 226},
      {qo_factory_errext, 300000, 225},
      {qo_factory_projcs_errext, 4326, 0},  // in range, not held: no report
      {qo_factory_unit_errext, 9501, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    qo_errext err;
    std::memset(&err, 0x55, sizeof err);
    EXPECT_EQ(c.entry(c.code, &err), nullptr);
    EXPECT_EQ(err.code, c.report);
    EXPECT_EQ(err.level, c.report != 0 ? QO_ERR_LEVEL_ERROR : 0);
  }
  // The time-unit entry passes the range check; the built-in database holds no 9501.
  qo_errext err;
  EXPECT_EQ(qo_factory_timeunit_errext(9501, &err), nullptr);
  EXPECT_EQ(err.code, 0);
  // A code of a single type is made through the any-type entry.
  Obj any(qo_factory(27700));
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(qo_object_type(any.get()), 0x2);
}

// EPSG hands out codes beyond the fixed ranges: an entry finds what the databases hold as its
// type (a union as the types its range check consults), and still refuses the rest with 201.
TEST_F(Factory, EntriesFindHeldCodesBeyondTheRanges) {
  struct Case {
    void* (*entry)(int, qo_errext*);
    int code;
    int type;  // 0: refused with 201
    const char* name;
  } cases[] = {
      {qo_factory_projcs_errext, 9149, 0x2, "SIRGAS_Chile_2013_UTM_zone_18S"},
      {qo_factory_projcs_errext, 9793, 0x2, "RGF93_v2_Lambert_93"},
      {qo_factory_coordsys_errext, 9191, 0x2, "WGS_1984_NIWA_Albers"},
      {qo_factory_geogcs_errext, 9148, 0x1, "GCS_SIRGAS_Chile_2013"},
      {qo_factory_coordsys_errext, 9000, 0x1, "GCS_ITRF2014"},
      {qo_factory_geogcs_errext, 9149, 0, nullptr},   // held, but as a projected system
      {qo_factory_projcs_errext, 9000, 0, nullptr},   // held, but as a geographic system
      {qo_factory_projcs_errext, 99999, 0, nullptr},  // held by no database
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    qo_errext err;
    Obj obj(c.entry(c.code, &err));
    if (c.type == 0) {
      EXPECT_EQ(obj, nullptr);
      EXPECT_EQ(err.code, 201);
      continue;
    }
    ASSERT_NE(obj, nullptr) << err.message;
    EXPECT_EQ(err.code, 0);
    EXPECT_EQ(qo_object_type(obj.get()), c.type);
    EXPECT_EQ(qo_object_code(obj.get()), c.code);
    EXPECT_EQ(name_of(obj.get()), c.name);
    EXPECT_STREQ(qo_header_get_auth_name(qo_header_get(obj.get())), "EPSG");
  }
}

TEST_F(Factory, ProjectedSystemPullsInItsParts) {
  qo_errext err;
  Obj pcs(qo_factory_projcs_errext(2000, &err));
  ASSERT_NE(pcs, nullptr) << err.message;
  auto p = static_cast<const qo_projcs*>(pcs.get());
  EXPECT_EQ(name_of(p), "Anguilla_1957_British_West_Indies_Grid");
  EXPECT_EQ(qo_object_code(p), 2000);
  EXPECT_STREQ(qo_header_get_auth_name(qo_header_get(p)), "EPSG");
  EXPECT_EQ(qo_object_code(qo_projcs_projection(p)), 43006);
  EXPECT_EQ(name_of(qo_projcs_projection(p)), "Transverse_Mercator");
  EXPECT_EQ(qo_object_code(qo_projcs_geogcs(p)), 4600);
  EXPECT_EQ(qo_object_code(qo_projcs_unit(p)), 9001);
  qo_parameter* parms[24];
  qo_projcs_parameters(p, parms);
  int n = 0;
  for (qo_parameter* q : parms) {
    if (q == nullptr) continue;
    ++n;
    EXPECT_GT(qo_object_code(q), 0);
    EXPECT_STRNE(qo_header_get_auth_name(qo_header_get(q)), "");
  }
  EXPECT_EQ(n, 5);
}

TEST_F(Factory, ProjectedRecordWithAnUnknownParameterFailsAsAWhole) {
  int code = 2000;
  ASSERT_EQ(qo_factory_find_by_code(0, 0x2, code, &rec_), 0x2);
  Obj good(qo_factory_create_obj_by_type(0, 0x2, nullptr, &rec_, nullptr));
  ASSERT_NE(good, nullptr);
  rec_.obj.data.projcs.parms[23] = {999999, 1.0};
  qo_errext err;
  EXPECT_EQ(qo_factory_create_obj_by_type(0, 0x2, nullptr, &rec_, &err), nullptr);
  EXPECT_EQ(err.level, QO_ERR_LEVEL_ERROR);
}

// A record whose definition string gives a scale factor of 0 is refused as one whose slots do,
// with the parameter named as the string names it.
TEST_F(Factory, ProjectedDefinitionStringOutOfItsRangesIsRefused) {
  ASSERT_EQ(qo_factory_find_by_code(0, 0x2, 2193, &rec_), 0x2);
  Obj good(qo_factory_create_obj_by_type(0, 0x2, nullptr, &rec_, nullptr));
  ASSERT_NE(good, nullptr);
  char text[4096] = "";
  qo_object_to_string_len(good.get(), 0, sizeof text, text);
  std::string wkt = text;
  const std::string scale = "PARAMETER[\"Scale_Factor\",0.9996]";
  ASSERT_NE(wkt.find(scale), std::string::npos) << wkt;
  wkt.replace(wkt.find(scale), scale.size(), "PARAMETER[\"Scale_Factor\",0.0]");
  ASSERT_LT(wkt.size(), sizeof rec_.obj.defstring);
  std::strcpy(rec_.obj.defstring, wkt.c_str());
  qo_errext err;
  EXPECT_EQ(qo_factory_create_obj_by_type(0, 0x2, nullptr, &rec_, &err), nullptr);
  EXPECT_STREQ(err.message, "Invalid parameter: Scale_Factor = 0 is not above 0");
}

TEST_F(Factory, RecordWithADefinitionStringIgnoresItsTypeData) {
  ASSERT_EQ(qo_factory_find_by_code(0, 0x100, 9001, &rec_), 0x100);
  std::strcpy(rec_.obj.defstring, "not a definition");
  EXPECT_EQ(qo_factory_create_obj_by_type(0, 0x100, nullptr, &rec_, nullptr), nullptr);
}

// Every built-in definition of the types made here becomes an object with its own code, or with
// the code it changed to.
TEST_F(Factory, EveryBuiltinRecordMakesAnObject) {
  const int id = qo_database_id(0);
  for (int type : {0x1, 0x2, 0x20, 0x100, 0x200, 0x400, 0x800, 0x4000000}) {
    SCOPED_TRACE(type);
    const int n = qo_database_count(id, nullptr, type, QO_DB_REC_DATA);
    int failed = 0;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(qo_database_index(id, type, QO_DB_REC_DATA, i, &rec_), 0);
      const int code = rec_.obj.data.code;
      Obj obj(qo_factory_create_by_type(0, type, nullptr, code, nullptr));
      const bool own = obj != nullptr && (qo_object_code(obj.get()) == code ||
                                          (qo_object_get_orig_code(obj.get()) == code &&
                                           qo_object_status(obj.get()) == 16));
      if (!own) {
        ADD_FAILURE() << "code " << code;
        if (++failed > 5) break;
      }
    }
  }
}

TEST_F(Factory, GeographicSystemFromCodeEqualsOneBuiltFromItsParts) {
  Obj made(qo_factory_geogcs(4326));
  ASSERT_NE(made, nullptr);
  auto datum = static_cast<qo_datum*>(qo_factory_datum(6326));
  auto primem = static_cast<qo_primem*>(qo_factory_primem(8901));
  auto unit = static_cast<qo_angunit*>(qo_factory_angunit(9102));
  ASSERT_TRUE(datum != nullptr && primem != nullptr && unit != nullptr);
  Obj by_hand(qo_geogcs_new("GCS_WGS_1984", datum, primem, unit));
  ASSERT_NE(by_hand, nullptr);
  EXPECT_NE(qo_object_eq(made.get(), by_hand.get()), 0);
  EXPECT_EQ(qo_object_code(made.get()), 4326);
  EXPECT_EQ(qo_object_code(by_hand.get()), -1);
}

// CH1903 and CH1903+ are two systems on two datums: each is written with its own names and
// reads back as itself, not as the other.
TEST_F(Factory, SystemsApartOnlyByAPlusSignStayApart) {
  struct Case {
    int code, datum;
    const char *name, *datum_name;
  } cases[] = {{4149, 6149, "GCS_CH1903", "D_CH1903"}, {4150, 6150, "GCS_CH1903+", "D_CH1903+"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Obj made(qo_factory_geogcs(c.code));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(name_of(made.get()), c.name);
    const qo_datum* datum = qo_geogcs_datum(static_cast<qo_geogcs*>(made.get()));
    EXPECT_EQ(name_of(datum), c.datum_name);
    EXPECT_EQ(qo_object_code(datum), c.datum);
    static char text[QO_OBJECT_STRING_SIZE];
    qo_object_to_string(made.get(), text);
    Obj back(qo_factory_object_from_string(text));
    ASSERT_NE(back, nullptr) << text;
    EXPECT_EQ(qo_object_code(back.get()), c.code) << text;
    EXPECT_EQ(qo_object_code(qo_geogcs_datum(static_cast<qo_geogcs*>(back.get()))), c.datum) << text;
    // The name alone finds the system.
    EXPECT_EQ(qo_factory_find_by_name(0, 0x1, c.name, nullptr, &rec_), 0x1);
    EXPECT_EQ(rec_.obj.data.code, c.code);
  }
}

TEST_F(Factory, ChangedCodeGivesTheNewObjectWithStatus16) {
  Obj gcs(qo_factory_geogcs(4035));
  ASSERT_NE(gcs, nullptr);
  EXPECT_NE(qo_object_code(gcs.get()), 4035);
  EXPECT_EQ(qo_object_get_orig_code(gcs.get()), 4035);
  EXPECT_EQ(qo_object_status(gcs.get()), 16);
}

TEST_F(Factory, UnitsCarryTheirRecordTexts) {
  Obj ft(qo_factory_linunit(9002));
  ASSERT_NE(ft, nullptr);
  EXPECT_DOUBLE_EQ(qo_linunit_factor(static_cast<qo_unit*>(ft.get())), 0.3048);
  // A union entry answers the member that holds the code.
  Obj deg(qo_factory_unit(9102));
  ASSERT_NE(deg, nullptr);
  EXPECT_EQ(qo_object_type(deg.get()), 0x200);
}

}  // namespace
