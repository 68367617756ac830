// Tests of objects made from built-in records for the vertical, compound and transformation
// types: their sub-objects and parameters, the dataset parameter a transformation gains, the
// optional parts of compound systems and transformations, failures as a whole, and coordinate
// references made by identifier.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_geoxyzcs.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_verttran.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_builtin.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_coordref.h"

namespace {

// A fresh list holding only the built-in database.
class FactoryTypes : public ::testing::Test {
 protected:
  // Anything an earlier test left in the process-wide list is dropped before the new one is set
  // up. The descriptor is zeroed first, so each field not named here, such as the path and mode,
  // reaches the open call as zero. The open must answer a positive id; otherwise the assertion
  // ends the setup and the test body does not run.
  void SetUp() override {
    qo_database_uninit();
    qo_database_init("-", 0, 0);
    qo_database_desc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.type, "builtin");
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    ASSERT_GT(qo_database_open(&d, nullptr), 0);
    // Zeroing the whole record lets a test fill in just the fields it cares about. A code left at
    // 0 then stands for a part or parameter that is not given.
    rec_ = std::make_unique<qo_database_rec>();
    std::memset(rec_.get(), 0, sizeof *rec_);
  }
  void TearDown() override { qo_database_uninit(); }

  // The name becomes a std::string before buf goes out of scope, so the result may outlive both
  // the buffer and the object.
  static std::string name_of(const void* obj) {
    char buf[80];
    return qo_object_name(obj, buf);
  }

  std::unique_ptr<qo_database_rec> rec_;  // a hand-made record
};

// A unique_ptr to void has no usable default deleter. qo_object_del takes an untyped pointer, so
// one holder serves objects of all the types made here. Only whole objects go into it; the parts
// that the getters answer are read and never deleted separately.
struct ObjDel {
  void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, ObjDel>;

// The array must have QO_PARM_COUNT entries. An unused slot is null, and the filled ones need not
// be adjacent.
int filled_slots(qo_parameter* const* parms) {
  int n = 0;
  for (int i = 0; i < QO_PARM_COUNT; ++i) n += parms[i] != nullptr ? 1 : 0;
  return n;
}

TEST_F(FactoryTypes, GeographicTransformationPullsInItsParts) {
  qo_errext err;
  Obj gt(qo_factory_geogtran_errext(1173, &err));
  ASSERT_NE(gt, nullptr) << err.message;
  auto t = static_cast<const qo_geogtran*>(gt.get());
  EXPECT_EQ(name_of(t), "NAD27_to_WGS_1984_4");
  EXPECT_EQ(qo_object_code(t), 1173);
  EXPECT_EQ(qo_object_code(qo_geogtran_geogcs1(t)), 4267);
  EXPECT_EQ(qo_object_code(qo_geogtran_geogcs2(t)), 4326);
  EXPECT_EQ(qo_object_code(qo_geogtran_method(t)), 9603);
  qo_parameter* parms[QO_PARM_COUNT];
  qo_geogtran_parameters(t, parms);
  // Method 9603 is a geocentric translation, which takes one shift for each of the three axes.
  EXPECT_EQ(filled_slots(parms), 3);
  for (qo_parameter* p : parms) {
    if (p != nullptr) {
      EXPECT_GT(qo_object_code(p), 0) << "parameter without its header";
    }
  }
  // The union entry answers the same object type.
  Obj any(qo_factory_transform(1173));
  ASSERT_NE(any, nullptr);
  // The type is read from the object itself, because this entry does not say in its name which
  // kind of transformation it made. 0x80 is the same type number that the tests below pass to
  // build a geographic transformation from a record.
  EXPECT_EQ(qo_object_type(any.get()), 0x80);
}

TEST_F(FactoryTypes, DatasetNameBecomesTheDatasetParameter) {
  // From the built-in table: a grid-based transformation.
  Obj gt(qo_factory_geogtran(1241));
  ASSERT_NE(gt, nullptr);
  qo_parameter* parms[QO_PARM_COUNT];
  qo_geogtran_parameters(static_cast<const qo_geogtran*>(gt.get()), parms);
  ASSERT_NE(parms[15], nullptr);
  // Named as the parameter list names data-file parameters, so WKT reads it back as one.
  EXPECT_EQ(name_of(parms[15]), "Dataset_conus");
  // The code tells which parameter this is, while the data file is carried by the name: the prefix
  // "Dataset_" followed by "conus".
  EXPECT_EQ(qo_parameter_code(parms[15]), 100047);

  // A record naming a dataset but holding no parameter gains one in slot 15.
  std::strcpy(rec_->obj.name, "My_Grid_Tran");
  // This is a reference into rec_, so the later change to d.dataset edits the same record and the
  // second object differs from the first in that field alone.
  qo_db_geogtran_data& d = rec_->obj.data.geogtran;
  d.geogcs1 = 4267;
  d.geogcs2 = 4269;
  d.method = 9613;
  std::strcpy(d.dataset, "my_grid");
  qo_errext err;
  // The object is built from the hand-made record instead of being looked up by its own code. The
  // type 0x80 has to match the part of obj.data that was filled, here geogtran.
  Obj made(qo_factory_create_obj_by_type(0, 0x80, nullptr, rec_.get(), &err));
  ASSERT_NE(made, nullptr) << err.message;
  qo_geogtran_parameters(static_cast<const qo_geogtran*>(made.get()), parms);
  ASSERT_NE(parms[15], nullptr);
  EXPECT_EQ(name_of(parms[15]), "Dataset_my_grid");
  // The record listed no parameters, so the one added for the dataset must be the only slot
  // filled.
  EXPECT_EQ(filled_slots(parms), 1);

  // A record that already gives the prefix (in any case) keeps its name as it is.
  std::strcpy(d.dataset, "DATASET_my_grid");
  // A check that minded case would miss the prefix and produce "Dataset_DATASET_my_grid".
  Obj prefixed(qo_factory_create_obj_by_type(0, 0x80, nullptr, rec_.get(), &err));
  ASSERT_NE(prefixed, nullptr) << err.message;
  qo_geogtran_parameters(static_cast<const qo_geogtran*>(prefixed.get()), parms);
  EXPECT_EQ(name_of(parms[15]), "DATASET_my_grid");
}

TEST_F(FactoryTypes, UnknownParameterFailsTheWholeTransformation) {
  std::strcpy(rec_->obj.name, "Bad_Tran");
  qo_db_geogtran_data& d = rec_->obj.data.geogtran;
  d.geogcs1 = 4267;
  d.geogcs2 = 4326;
  d.method = 9603;
  d.parms[0] = {8605, 1.0};
  // The valid parameter comes first, so the failure arises after part of the list was acceptable.
  // The caller must still get null and not a transformation with one parameter missing.
  d.parms[1] = {999999, 1.0};
  qo_errext err;
  EXPECT_EQ(qo_factory_create_obj_by_type(0, 0x80, nullptr, rec_.get(), &err), nullptr);
  EXPECT_NE(err.code, 0);
  // A missing geographic system fails it too, without a report of its own.
  d.parms[1] = {};
  // With the bad parameter cleared, code 1 is the only thing wrong in the record, so a null result
  // can come from nothing else.
  d.geogcs2 = 1;
  EXPECT_EQ(qo_factory_create_obj_by_type(0, 0x80, nullptr, rec_.get(), &err), nullptr);
}

TEST_F(FactoryTypes, VerticalSystemOnVerticalDatum) {
  qo_errext err;
  Obj vcs(qo_factory_vertcs_errext(5703, &err));
  ASSERT_NE(vcs, nullptr) << err.message;
  auto v = static_cast<const qo_vertcs*>(vcs.get());
  EXPECT_EQ(name_of(v), "NAVD88_height");
  EXPECT_EQ(qo_object_code(v), 5703);
  ASSERT_NE(qo_vertcs_hvdatum(v), nullptr);
  // The getter can answer either kind of datum, so the type is checked before the code: 0x40 is a
  // vertical datum and 0x20 a horizontal one.
  EXPECT_EQ(qo_object_type(qo_vertcs_hvdatum(v)), 0x40);
  EXPECT_EQ(qo_object_code(qo_vertcs_hvdatum(v)), 5103);
  EXPECT_EQ(qo_object_code(qo_vertcs_unit(v)), 9001);
  // A depth system keeps its sign in the Direction parameter (slot 1).
  Obj depth(qo_factory_vertcs(6358));
  ASSERT_NE(depth, nullptr);
  auto dv = static_cast<const qo_vertcs*>(depth.get());
  EXPECT_EQ(qo_object_code(qo_vertcs_unit(dv)), 9003);
  qo_parameter* parms[QO_PARM_COUNT];
  qo_vertcs_parameters(dv, parms);
  ASSERT_NE(parms[1], nullptr);
  // The value -1.0 is held exactly in a double, so a plain comparison is enough.
  EXPECT_EQ(qo_parameter_value(parms[1]), -1.0);
  // The two systems differ in unit (9001 against 9003) as well as in code, so equality must not
  // hold.
  EXPECT_FALSE(qo_object_eq(vcs.get(), depth.get()));
}

TEST_F(FactoryTypes, UnknownParameterFailsTheWholeVerticalSystem) {
  std::strcpy(rec_->obj.name, "Bad_Height");
  qo_db_vertcs_data& d = rec_->obj.data.vertcs;
  d.datum = 5103;
  d.linunit = 9001;
  d.parms[1] = {100007, 1.0};
  // The record is first shown to be good with a known parameter. Slot 2 is then the only change,
  // which ties the later failure to code 999999.
  Obj ok(qo_factory_create_obj_by_type(0, 0x8, nullptr, rec_.get(), nullptr));
  ASSERT_NE(ok, nullptr);
  d.parms[2] = {999999, 1.0};
  qo_errext err;
  EXPECT_EQ(qo_factory_create_obj_by_type(0, 0x8, nullptr, rec_.get(), &err), nullptr);
  EXPECT_NE(err.code, 0);
}

TEST_F(FactoryTypes, CompoundSystemPartsAreOptionalButNotBoth) {
  Obj hv(qo_factory_hvcoordsys(5498));
  ASSERT_NE(hv, nullptr);
  auto h = static_cast<const qo_hvcoordsys*>(hv.get());
  // The compound code 5498 resolves to two codes of its own: 4269 for the horizontal part and 5703
  // for the vertical part.
  EXPECT_EQ(qo_object_code(qo_hvcoordsys_coordsys(h)), 4269);
  EXPECT_EQ(qo_object_code(qo_hvcoordsys_vertcs(h)), 5703);

  std::strcpy(rec_->obj.name, "Heights_Only");
  // The horizontal code stays 0 from SetUp, which means no such part. The object is still made and
  // its getter answers null.
  rec_->obj.data.hvcoordsys.vertcs = 5703;
  Obj vert_only(qo_factory_create_obj_by_type(0, 0x10, nullptr, rec_.get(), nullptr));
  ASSERT_NE(vert_only, nullptr);
  EXPECT_EQ(qo_hvcoordsys_coordsys(static_cast<const qo_hvcoordsys*>(vert_only.get())), nullptr);

  // Now both codes are 0, and a compound system with neither part is refused.
  rec_->obj.data.hvcoordsys.vertcs = 0;
  EXPECT_EQ(qo_factory_create_obj_by_type(0, 0x10, nullptr, rec_.get(), nullptr), nullptr);
}

TEST_F(FactoryTypes, VerticalTransformationWithoutHorizontalSystem) {
  Obj vt(qo_factory_verttran(4441));
  ASSERT_NE(vt, nullptr);
  auto t = static_cast<const qo_verttran*>(vt.get());
  // Null is a valid answer here, not a failure, so code that reads a vertical transformation must
  // allow for it.
  EXPECT_EQ(qo_verttran_coordsys(t), nullptr);
  EXPECT_EQ(qo_object_code(qo_verttran_vertcs1(t)), 4440);
  EXPECT_EQ(qo_object_code(qo_verttran_vertcs2(t)), 5767);
  EXPECT_EQ(qo_object_code(qo_verttran_vtmethod(t)), 129616);
}

TEST_F(FactoryTypes, MethodsAndVerticalDatumsByCode) {
  // The entries share one signature, so a table of function pointers can drive them all. Code 5103
  // is asked for through both datum entries, and qo_factory_hvdatum picks the type by code: 0x40
  // for 5103, 0x20 for 6326.
  struct Case {
    void* (*entry)(int);
    int code;
    int type;
    const char* name;  // null: not checked
  } cases[] = {
      {qo_factory_method, 9603, 0x1000, "Geocentric_Translation"},
      {qo_factory_vtmethod, 129616, 0x100000, nullptr},
      {qo_factory_htmethod, 119624, 0x2000, "Affine_Parametric"},
      {qo_factory_vdatum, 5103, 0x40, nullptr},
      {qo_factory_hvdatum, 5103, 0x40, nullptr},
      {qo_factory_hvdatum, 6326, 0x20, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Obj obj(c.entry(c.code));
    // A failed assertion leaves the whole test, so the remaining rows are not run; the trace above
    // names the code that stopped it.
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(qo_object_type(obj.get()), c.type);
    EXPECT_EQ(qo_object_code(obj.get()), c.code);
    if (c.name != nullptr) {
      EXPECT_EQ(name_of(obj.get()), c.name);
    }
  }
}

TEST_F(FactoryTypes, GeocentricSystemFromRecord) {
  std::strcpy(rec_->obj.name, "My_Geocentric");
  rec_->obj.data.geoxyzcs.geogcs = 4326;
  rec_->obj.data.geoxyzcs.linunit = 9001;
  Obj xyz(qo_factory_create_obj_by_type(0, 0x4, nullptr, rec_.get(), nullptr));
  ASSERT_NE(xyz, nullptr);
  auto x = static_cast<const qo_geoxyzcs*>(xyz.get());
  EXPECT_EQ(name_of(x), "My_Geocentric");
  EXPECT_EQ(qo_object_code(qo_geoxyzcs_geogcs(x)), 4326);
  // A unit that is not held fails the system.
  rec_->obj.data.geoxyzcs.linunit = 1;
  // The geographic system is still 4326, so the unit alone causes the failure.
  EXPECT_EQ(qo_factory_create_obj_by_type(0, 0x4, nullptr, rec_.get(), nullptr), nullptr);
}

TEST_F(FactoryTypes, CoordinateReferenceByIdCarriesTheSystem) {
  // For a geographic row the geogcs field is not compared. For 3857 it names the base system,
  // 4326, under projection 43104 with unit 9001.
  struct Case {
    int srid;
    int type;
    int geogcs;
    int projection;  // 0: geographic
    int unit;
  } cases[] = {
      {4326, 0x1, 4326, 0, 9102},
      {3857, 0x2, 4326, 43104, 9001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.srid);
    SgCoordRef* cr = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&cr), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefSetById(cr, c.srid), SG_SUCCESS);
    qo_coordsys* raw = nullptr;
    ASSERT_EQ(SgCoordRefGetCoordSys(cr, &raw), SG_SUCCESS);
    // The caller owns the system it gets back. It goes into a holder at once and the coordinate
    // reference is freed before any check, so the system must stay usable without it.
    Obj cs(raw);
    SgCoordRefFree(cr);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(qo_object_type(cs.get()), c.type);
    EXPECT_EQ(qo_object_code(cs.get()), c.srid);
    // The zero projection code selects the cast, which must agree with the type number in the same
    // row: 0x1 for geographic, 0x2 for projected.
    if (c.projection == 0) {
      auto g = static_cast<const qo_geogcs*>(cs.get());
      EXPECT_EQ(qo_object_code(qo_geogcs_datum(g)), 6326);
      EXPECT_EQ(qo_object_code(qo_geogcs_unit(g)), c.unit);
    } else {
      auto p = static_cast<const qo_projcs*>(cs.get());
      EXPECT_EQ(qo_object_code(qo_projcs_geogcs(p)), c.geogcs);
      EXPECT_EQ(qo_object_code(qo_projcs_projection(p)), c.projection);
      EXPECT_EQ(name_of(qo_projcs_projection(p)), "Mercator_Auxiliary_Sphere");
      EXPECT_EQ(qo_object_code(qo_projcs_unit(p)), c.unit);
    }
  }
}

}  // namespace
