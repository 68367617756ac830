// Tests of database codes for objects built by hand: a projected system assembled from the values
// of a built-in one finds its code and codes its parts; a changed parameter leaves the system
// uncoded but its parts coded; a newer database redefining the code shadows the twin; synonyms are
// compared under the actual name and display names move (not in morvane, which compares by the name
// alone and moves none); the unit converters go through the codes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"

namespace {

struct ObjDel {
  void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, ObjDel>;

const char* name_of(const void* obj) { return qo_header_get_name(obj); }
const char* auth_of(const void* obj) { return qo_header_get_auth_name(obj); }

class FactoryCode : public ::testing::Test {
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
    ref_.reset(qo_factory_projcs(2000));
    ASSERT_NE(ref_, nullptr);
  }
  void TearDown() override { qo_database_uninit(); }

  const qo_projcs* ref() const { return static_cast<const qo_projcs*>(ref_.get()); }

  // A projected system made by the constructors from the names and values of the built-in one,
  // so that nothing in it carries a database identity.
  qo_projcs* by_hand() const {
    const qo_geogcs* g = qo_projcs_geogcs(ref());
    const qo_datum* dt = qo_geogcs_datum(g);
    const qo_spheroid* sp = qo_datum_spheroid(dt);
    const qo_primem* pm = qo_geogcs_primem(g);
    const qo_unit* au = qo_geogcs_unit(g);
    qo_spheroid* sph = qo_spheroid_new(name_of(sp), qo_spheroid_axis(sp), qo_spheroid_flattening(sp));
    qo_datum* datum = qo_datum_new(name_of(dt), sph);
    qo_primem* primem = qo_primem_new(name_of(pm), qo_primem_longitude(pm));
    qo_unit* angunit = qo_angunit_new(name_of(au), qo_angunit_factor(au));
    qo_geogcs* gcs = qo_geogcs_new(name_of(g), datum, primem, angunit);
    qo_projection* prj = qo_projection_new(name_of(qo_projcs_projection(ref())));
    qo_parameter* parms[QO_PARM_COUNT] = {};
    qo_parameter** src = qo_projcs_parameters_ptr(ref());
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
      if (src[i] != nullptr) parms[i] = qo_parameter_new(name_of(src[i]), qo_parameter_value(src[i]));
    }
    const qo_unit* lu = qo_projcs_unit(ref());
    qo_unit* linunit = qo_linunit_new(name_of(lu), qo_linunit_factor(lu));
    return qo_projcs_new(name_of(ref()), gcs, prj, parms, linunit);
  }

  Obj ref_;
};

TEST_F(FactoryCode, HandBuiltProjectedSystemFindsTheBuiltinCodeAndCodesItsParts) {
  Obj pcs(by_hand());
  ASSERT_NE(pcs, nullptr);
  auto p = static_cast<qo_projcs*>(pcs.get());
  ASSERT_EQ(qo_object_code(p), -1);
  ASSERT_NE(qo_object_eq(p, ref()), 0);

  EXPECT_EQ(qo_factory_code_const(p), 2000);
  EXPECT_EQ(qo_object_code(p), -1);  // the const form leaves the object alone

  EXPECT_EQ(qo_factory_code(p), 2000);
  EXPECT_EQ(qo_object_code(p), 2000);
  EXPECT_STREQ(auth_of(p), auth_of(ref()));
  EXPECT_EQ(qo_object_dbid(p), qo_object_dbid(ref()));
  const qo_geogcs* g = qo_projcs_geogcs(p);
  EXPECT_EQ(qo_object_code(g), 4600);
  EXPECT_EQ(qo_object_code(qo_geogcs_datum(g)), qo_object_code(qo_geogcs_datum(qo_projcs_geogcs(ref()))));
  EXPECT_EQ(qo_object_code(qo_datum_spheroid(qo_geogcs_datum(g))),
            qo_object_code(qo_datum_spheroid(qo_geogcs_datum(qo_projcs_geogcs(ref())))));
  EXPECT_EQ(qo_object_code(qo_projcs_unit(p)), 9001);
  EXPECT_EQ(qo_linunit_refcode(qo_projcs_unit(p)), qo_linunit_refcode(qo_projcs_unit(ref())));
  EXPECT_EQ(qo_object_code(qo_projcs_projection(p)), 43006);
  EXPECT_EQ(qo_factory_code_validate(p), 0);
}

TEST_F(FactoryCode, ChangedParameterLeavesTheSystemUncodedButCodesItsParts) {
  Obj pcs(by_hand());
  ASSERT_NE(pcs, nullptr);
  auto p = static_cast<qo_projcs*>(pcs.get());
  qo_parameter** parms = qo_projcs_parameters_ptr(p);
  qo_parameter* fe = nullptr;
  for (int i = 0; i < QO_PARM_COUNT && fe == nullptr; ++i) {
    if (parms[i] != nullptr && qo_object_code(parms[i]) == 100001) fe = parms[i];  // false easting
  }
  ASSERT_NE(fe, nullptr);
  qo_parameter_value_set(fe, qo_parameter_value(fe) + 1000.0);

  EXPECT_EQ(qo_factory_code(p), 0);
  EXPECT_EQ(qo_object_code(p), 0);
  EXPECT_STREQ(auth_of(p), "");
  EXPECT_EQ(qo_object_code(qo_projcs_geogcs(p)), 4600);
  EXPECT_STREQ(auth_of(qo_projcs_geogcs(p)), "EPSG");
  EXPECT_EQ(qo_object_code(qo_projcs_unit(p)), 9001);
  EXPECT_EQ(qo_object_code(qo_projcs_projection(p)), 43006);
  EXPECT_EQ(qo_object_code(fe), 100001);  // the list parameter keeps its code with any value
  EXPECT_STRNE(auth_of(fe), "");
  // Code 0 is an answer already given: the plain form returns it at once, the const form looks again.
  EXPECT_EQ(qo_factory_code(p), 0);
  EXPECT_EQ(qo_factory_code_const(p), 0);
  EXPECT_EQ(qo_factory_code_validate(p), 1);  // only the system itself
}

TEST_F(FactoryCode, ConstLookupOfCodeZeroFindsTheTwin) {
  Obj pcs(by_hand());
  ASSERT_NE(pcs, nullptr);
  qo_object_code_set(pcs.get(), 0, 0, 0, "", "");
  EXPECT_EQ(qo_factory_code(pcs.get()), 0);
  EXPECT_EQ(qo_factory_code_const(pcs.get()), 2000);
}

TEST_F(FactoryCode, SystemBuiltUnderASynonymFindsTheActualDefinition) {
  Obj ref(qo_factory_geogcs(4326));
  ASSERT_NE(ref, nullptr);
  auto g = static_cast<const qo_geogcs*>(ref.get());
  Obj gcs(qo_geogcs_new("WGS 84", static_cast<qo_datum*>(qo_object_clone(qo_geogcs_datum(g))),
                        static_cast<qo_primem*>(qo_object_clone(qo_geogcs_primem(g))),
                        static_cast<qo_unit*>(qo_object_clone(qo_geogcs_unit(g)))));
  ASSERT_NE(gcs, nullptr);
  qo_object_code_set(gcs.get(), -1, 0, 0, "", "");
#ifdef QUILLET_MORVANE_REVISION
  // This deliverable compares by the name alone: a synonym finds nothing, the parts keep theirs.
  EXPECT_EQ(qo_factory_code(gcs.get()), 0);
  EXPECT_EQ(qo_object_code(qo_geogcs_datum(static_cast<qo_geogcs*>(gcs.get()))), 6326);
  return;
#endif
  EXPECT_EQ(qo_factory_code(gcs.get()), 4326);
  char buf[80];
  EXPECT_STREQ(qo_object_name(gcs.get(), buf), "WGS 84");  // the object keeps the name it was given
  EXPECT_EQ(qo_object_code(qo_geogcs_datum(static_cast<qo_geogcs*>(gcs.get()))), 6326);
}

// A newer built-in database whose search results for projected system 2000 pass through an edit.
const qo_db_vector* g_builtin_driver = nullptr;
void (*g_edit)(qo_database_rec*) = nullptr;
int editing_search(qo_database* db, int objtype, int rectype, const void* key, int keykind, qo_database_rec* rec) {
  const int rc = g_builtin_driver->search(db, objtype, rectype, key, keykind, rec);
  if (rc == 0 && objtype == QO_TYPE_PROJCS && rectype == QO_DB_REC_DATA && rec->obj.data.code == 2000) g_edit(rec);
  return rc;
}

class EditedNewerDatabase : public FactoryCode {
 protected:
  void SetUp() override {
    FactoryCode::SetUp();
    qo_database_desc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.type, "builtin");
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    newer_ = qo_database_open(&d, nullptr);
    ASSERT_GT(newer_, 0);
    db_ = qo_factory_database_find(newer_);
    ASSERT_NE(db_, nullptr);
    g_builtin_driver = db_->driver;
    editing_ = *db_->driver;
    editing_.search = editing_search;
  }
  void TearDown() override {
    if (db_ != nullptr) db_->driver = g_builtin_driver;
    FactoryCode::TearDown();
  }
  void edit_with(void (*edit)(qo_database_rec*)) {
    g_edit = edit;
    db_->driver = &editing_;
  }
  int newer_ = 0;
  qo_database* db_ = nullptr;
  qo_db_vector editing_{};
};

TEST_F(EditedNewerDatabase, RedefiningTheCodeShadowsTheOlderTwin) {
  Obj pcs(by_hand());
  ASSERT_NE(pcs, nullptr);
  // A newer database that repeats the definition: the twin is found there.
  EXPECT_EQ(qo_factory_code_const(pcs.get()), 2000);
  edit_with([](qo_database_rec* rec) {
    for (qo_db_parm_slot& p : rec->obj.data.projcs.parms) {
      if (p.code == 100001) p.value += 1000.0;  // another false easting
    }
  });
  EXPECT_EQ(qo_factory_code_const(pcs.get()), 0);
  // The parts are not redefined: the plain form still codes them.
  EXPECT_EQ(qo_factory_code(pcs.get()), 0);
  EXPECT_EQ(qo_object_code(qo_projcs_geogcs(static_cast<qo_projcs*>(pcs.get()))), 4600);
}

TEST_F(EditedNewerDatabase, FoundDisplayNameMovesOntoAnObjectWithoutOne) {
  edit_with([](qo_database_rec* rec) {
    const char16_t shown[] = u"Anguilla grid";
    std::memcpy(rec->obj.dispname, shown, sizeof shown);
  });
  Obj pcs(by_hand());
  ASSERT_NE(pcs, nullptr);
  ASSERT_EQ(qo_object_dispname(pcs.get()), nullptr);
  ASSERT_EQ(qo_factory_code(pcs.get()), 2000);
  EXPECT_EQ(qo_object_dbid(pcs.get()), newer_);
#ifdef QUILLET_MORVANE_REVISION
  EXPECT_EQ(qo_object_dispname(pcs.get()), nullptr);
#else
  qo_uchar shown[80];
  ASSERT_NE(qo_object_dispname(pcs.get()), nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(qo_object_uname(pcs.get(), shown))),
            u"Anguilla grid");
#endif
}

TEST_F(FactoryCode, ObjectsOutsideTheDatabaseTypesHaveNoCode) {
  EXPECT_EQ(qo_factory_code(nullptr), 0);
  EXPECT_EQ(qo_factory_code_const(nullptr), 0);
  EXPECT_EQ(qo_factory_code_validate(nullptr), 0);
  EXPECT_EQ(qo_factory_code_lookup_obj(nullptr), nullptr);
  // A unit nobody defined finds nothing.
  Obj odd(qo_linunit_new("Not_A_Unit", 0.123));
  EXPECT_EQ(qo_factory_code(odd.get()), 0);
}

TEST_F(FactoryCode, UnitConvertersFollowTheReferenceCodes) {
  // An area unit that carries a code reaches the linear unit of its reference code.
  Obj sqft(qo_areaunit_new("Square_Foot", 0.09290304));
  ASSERT_NE(sqft, nullptr);
  auto area = static_cast<qo_unit*>(sqft.get());
  qo_areaunit_set_refcode(area, 9002, nullptr, nullptr, nullptr);
  EXPECT_EQ(qo_factory_areaunit_to_linunit(area), nullptr);  // no code: no look-up of the reference
  qo_object_code_set(area, 109405, 0, 0, "EPSG", "");
  Obj lin(qo_factory_areaunit_to_linunit(area));
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(qo_object_type(lin.get()), QO_TYPE_LINUNIT);
  EXPECT_EQ(qo_object_code(lin.get()), 9002);
  // Metres refer to an area unit code; a unit that matches no definition refers to nothing.
  Obj m(qo_factory_linunit(9001));
  ASSERT_NE(m, nullptr);
  EXPECT_GT(qo_linunit_refcode(static_cast<qo_unit*>(m.get())), 0);
  Obj odd(qo_linunit_new("Not_A_Unit", 0.123));
  qo_linunit_set_refcode(static_cast<qo_unit*>(odd.get()), 109404, nullptr, nullptr, nullptr);
  EXPECT_EQ(qo_factory_linunit_to_areaunit(static_cast<qo_unit*>(odd.get())), nullptr);
  EXPECT_EQ(qo_factory_linunit_to_areaunit(nullptr), nullptr);
  EXPECT_EQ(qo_factory_areaunit_to_linunit(nullptr), nullptr);
}

}  // namespace

// Objects without an authority of their own take the one of their code's built-in range: the
// parameters of a projected system from the built-in database get that range's name and an
// empty version (they once read a stack buffer the range lookup never filled).
TEST(FactoryCodeAuthority, ParametersTakeTheirCodeRangesAuthority)
{
    void* obj = qo_factory_create_by_type(0, QO_TYPE_PROJCS, nullptr, 2031, nullptr);
    ASSERT_NE(obj, nullptr);
    qo_parameter* parms[QO_PARM_COUNT];
    qo_projcs_parameters(static_cast<qo_projcs*>(obj), parms);
    int seen = 0;
    for (qo_parameter* p : parms) {
        if (!p) continue;
        ++seen;
        EXPECT_STREQ(qo_header_get_auth_name(p), "Tolv") << qo_header_get_code(p);
        EXPECT_STREQ(qo_header_get_auth_ver(p), "") << qo_header_get_code(p);
    }
    EXPECT_GE(seen, 5);
    qo_object_del(obj);
}
