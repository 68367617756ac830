// Tests of objects made from definition strings over the built-in database: codes, names and
// definition macros through the factory, WKT and XML handed to the formatter table, PROJ.4 init
// codes, the reports of each failure, and the conversions between codes and macro names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_string.h"

namespace {

constexpr int kGeogcs = 0x1, kProjcs = 0x2, kCoordsys = 0x3, kLinunit = 0x100, kUnit = 0x8600300;

// A fresh list holding only the built-in database.
class FactoryString : public ::testing::Test {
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
    // The record must be cleared by the entry, so start it dirty.
    qo_err_set(&err_, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 201, "earlier");
  }
  void TearDown() override { qo_database_uninit(); }

  qo_errext err_{};
};

struct ObjDel {
  void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, ObjDel>;

struct Made {
  const char* text;
  int type;
  int obj_type;  // type of the object made
  int code;      // its database code
};

TEST_F(FactoryString, CodesNamesAndMacrosMakeTheirObjects) {
  const Made cases[] = {
      {"4326", kGeogcs, kGeogcs, 4326},
      {"  \t4326", kGeogcs, kGeogcs, 4326},
      {"4326", kCoordsys, kGeogcs, 4326},  // the geographic system is asked first
      {"2000", kCoordsys, kProjcs, 2000},
      {"9001", kLinunit, kLinunit, 9001},
      {"GCS_WGS_1984", kGeogcs, kGeogcs, 4326},
      {"GCS_WGS_1984", kCoordsys, kGeogcs, 4326},
      {"WGS_1984", kGeogcs, kGeogcs, 4326},  // found through the GCS_ prefix
      {"QO_GCS_WGS_1984", kGeogcs, kGeogcs, 4326},
      {"qo-gcs-wgs-1984", kCoordsys, kGeogcs, 4326},
      {"QO_PCS_ANGUILLA_1957_BRITISH_WEST_INDIES_GRID", kCoordsys, kProjcs, 2000},
      {"QO_LIN_METER", kLinunit, kLinunit, 9001},
      {"QO_LIN_METER", kUnit, kLinunit, 9001},
      {"QO_ANG_DEGREE", kUnit, 0x200, 9102},
  };
  for (const Made& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.type));
    Obj obj(qo_factory_object_from_string_by_type_errext(c.type, c.text, &err_));
    ASSERT_NE(obj, nullptr) << err_.code << " " << err_.message;
    EXPECT_EQ(qo_object_type(obj.get()), c.obj_type);
    EXPECT_EQ(qo_object_code(obj.get()), c.code);
    EXPECT_EQ(err_.level, 0);
    Obj plain(qo_factory_object_from_string_by_type(c.type, c.text));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(qo_object_eq(obj.get(), plain.get()), 1);
  }
}

struct Refused {
  const char* text;
  int type;
  int report;        // the code the caller sees: the first failure's
  const char* name;  // the operation that filed it
};

TEST_F(FactoryString, FailuresLeaveTheFirstReport) {
  const char* const self = "qo_factory_object_from_string_by_type_errext";
  const Refused cases[] = {
      {"", kGeogcs, 456, self},
      {" \t\n ", 0, 456, self},
      {nullptr, kGeogcs, 456, self},
      {"GCS_WGS_1984", 0, 463, self},  // a name needs a type
      {"No_Such_System", kGeogcs, 463, self},
      {"4326", 0, 226, "qo_factory_by_type_errext"},  // several types' ranges hold it
      {"300000", 0, 225, "qo_factory_by_type_errext"},
      {"QO_GCS_WGS_1984", 0, 227, self},  // no macro table has type 0
      {"QO_NO_SUCH_MACRO", kGeogcs, 227, self},
      {"QO_GCS_WGS_1984", kProjcs, 228, self},
      {"QO_LIN_METER", kCoordsys, 228, self},
      {"QO_GCS_WGS_1984", kLinunit, 228, self},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "(null)") + " as type " + std::to_string(c.type));
    EXPECT_EQ(qo_factory_object_from_string_by_type_errext(c.type, c.text, &err_), nullptr);
    EXPECT_EQ(err_.level, QO_ERR_LEVEL_ERROR);
    EXPECT_EQ(err_.code, c.report);
    EXPECT_STREQ(err_.name, c.name);
  }
}

// A macro of another type gives no object at all: the caller would otherwise receive a
// geographic system where it asked for a projected one (or a unit).
TEST_F(FactoryString, MacroOfAnotherTypeGivesNoObject) {
  EXPECT_EQ(qo_factory_object_from_string_by_type(kProjcs, "QO_GCS_WGS_1984"), nullptr);
  EXPECT_EQ(qo_factory_object_from_string_by_type_errext(kProjcs, "QO_GCS_WGS_1984", &err_), nullptr);
  EXPECT_EQ(err_.code, 228);
  EXPECT_STREQ(err_.message, "QO_GCS_WGS_1984");
  // The same macro asked for as its own type still works.
  Obj obj(qo_factory_object_from_string_by_type(kGeogcs, "QO_GCS_WGS_1984"));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(qo_object_code(obj.get()), 4326);
}

TEST_F(FactoryString, WktAndXmlGoToTheFormatterTable) {
  // WKT1 has its reader; the XML form has none yet, so the formatter's own report is
  // what the caller sees.
  Obj wkt(qo_factory_object_from_string_errext(
      "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
      &err_));
  ASSERT_NE(wkt, nullptr) << err_.message;
  EXPECT_EQ(qo_object_type(wkt.get()), kGeogcs);
  const char* const texts[] = {
      "<GeographicCoordinateSystem/>",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(qo_factory_object_from_string_errext(text, &err_), nullptr);
    EXPECT_EQ(err_.code, 463);
    EXPECT_STREQ(err_.name, "qo_formatter_str_to_object");
    EXPECT_EQ(qo_factory_object_from_string(text), nullptr);
  }
}

TEST_F(FactoryString, Proj4InitCodeComesFromTheDatabases) {
  Obj obj(qo_factory_object_from_string_errext("+proj=longlat +init=epsg:4326 +no_defs", &err_));
  ASSERT_NE(obj, nullptr) << err_.message;
  EXPECT_EQ(qo_object_type(obj.get()), kGeogcs);
  EXPECT_EQ(qo_object_code(obj.get()), 4326);
  Obj asked(qo_factory_object_from_string_by_type(kCoordsys, "+init=epsg:4326"));
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(qo_object_code(asked.get()), 4326);

  // Without an init code, with one the databases lack, or asked as another type, the text goes
  // to the PROJ.4 reader, never to a database object of the wrong type; the reader has no init
  // file "epsg" to read.
  Obj read(qo_factory_object_from_string_by_type_errext(0, "+proj=longlat +datum=WGS84", &err_));
  ASSERT_NE(read, nullptr) << err_.message;
  EXPECT_EQ(qo_object_type(read.get()), kGeogcs);
  EXPECT_EQ(qo_object_string_type(read.get()), 0x40000);
  const struct {
    const char* text;
    int type;
  } readers[] = {
      {"+init=epsg:300000", 0},
      {"+init=epsg", 0},
      {"+init=epsg:4326", kLinunit},
      {"+init=epsg:4326", kProjcs},
  };
  for (const auto& c : readers) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qo_factory_object_from_string_by_type_errext(c.type, c.text, &err_), nullptr);
    EXPECT_EQ(err_.level, QO_ERR_LEVEL_ERROR);
  }
  EXPECT_EQ(qo_factory_object_from_string_by_type_errext(kLinunit, "+init=epsg:4326", &err_), nullptr);
  EXPECT_EQ(err_.code, 720);
  EXPECT_STREQ(err_.name, "qo_proj4_init");
}

TEST_F(FactoryString, DefinitionMacrosToCodes) {
  const struct {
    int type;
    const char* text;
    int code;
    int mask;
  } cases[] = {
      {kLinunit, "QO_LIN_METER", 9001, kLinunit},
      {kUnit, "QO_LIN_METER", 9001, kUnit},  // a unit union answers the whole union
      {kUnit, "qo_ang_degree", 9102, kUnit},
      {kCoordsys, "QO_PCS_ANGUILLA_1957_BRITISH_WEST_INDIES_GRID", 2000, kProjcs},
      {kCoordsys, "QO_GCS_WGS_1984", 4326, kGeogcs},
      {kProjcs, "QO_GCS_WGS_1984", 0, 0},
      {0, "QO_GCS_WGS_1984", 0, 0},
      {kGeogcs, "  4326", 4326, kGeogcs},
      {kProjcs, "2000", 2000, kProjcs},
      {kLinunit, "4326", 0, 0},  // outside the type's ranges
      {0, "4326", 0, 0},
      {kGeogcs, "", 0, 0},
      {kGeogcs, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "(null)") + " as type " + std::to_string(c.type));
    int mask = -1;
    EXPECT_EQ(qo_factory_defstring_to_int(c.type, &mask, c.text), c.code);
    EXPECT_EQ(mask, c.mask);
  }
  EXPECT_EQ(qo_factory_defstring_to_int(kLinunit, nullptr, "QO_LIN_METER"), 9001);
}

TEST_F(FactoryString, CodesToDefinitionMacros) {
  char out[80];
  EXPECT_EQ(qo_factory_int_to_defstring(kGeogcs, 4326, out), 0);
  EXPECT_STREQ(out, "QO_GCS_WGS_1984");
  EXPECT_EQ(qo_factory_int_to_defstring(kCoordsys, 2000, out), 0);
  EXPECT_STREQ(out, "QO_PCS_ANGUILLA_1957_BRITISH_WEST_INDIES_GRID");
  EXPECT_EQ(qo_factory_int_to_defstring(kUnit, 9001, out), 0);
  EXPECT_STREQ(out, "QO_LIN_METER");
  EXPECT_EQ(qo_factory_int_to_defstring(kProjcs, 4326, out), -1);
  EXPECT_STREQ(out, "4326");
  EXPECT_EQ(qo_factory_int_to_defstring(kGeogcs, -17, out), -1);
  EXPECT_STREQ(out, "-17");
  EXPECT_EQ(qo_factory_int_to_defstring(kGeogcs, 4326, nullptr), -1);

  // Every macro name of the geographic table leads back to its own code.
  const int n = qo_database_count(0, nullptr, kGeogcs, QO_DB_REC_DEFSTRING);
  ASSERT_GT(n, 100);
  qo_database_rec rec;
  const int id = qo_database_id(0);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(qo_database_index(id, kGeogcs, QO_DB_REC_DEFSTRING, i, &rec), 0);
    int mask = 0;
    ASSERT_EQ(qo_factory_defstring_to_int(kGeogcs, &mask, rec.defstring.macro), rec.defstring.code)
        << rec.defstring.macro;
    ASSERT_EQ(qo_factory_int_to_defstring(kGeogcs, rec.defstring.code, out), 0);
  }
}

}  // namespace
