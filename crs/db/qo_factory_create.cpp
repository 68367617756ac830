// Objects from database records: a record with a definition string is parsed, any other is built
// from its type data, each sub-object made by its code through the same factory path, so that a
// projected system pulls in its geographic system, projection, unit and parameters. Every object
// leaves with its code, code before change, database id, authority, status and display name.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_geoxyzcs.h"
#include "crs/core/qo_htmethod.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/core/qo_vdatum.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_verttran.h"
#include "crs/core/qo_vtmethod.h"
#include "crs/db/qo_factory.h"

namespace {

constexpr char kCreateByType[] = "qo_factory_create_by_type";

// A definition a database holds that cannot be made into an object (a value that is not a
// finite number, a part that cannot be made): one report names the definition and carries the
// reason the object's constructor gave, so that a caller can tell it from a code that no
// database holds ("geogtran 108001 (My_Shift) refused: ...").
void report_refused(qo_errext* why, int type, int code, const char* name) {
  char text[2 * QO_ERR_TEXT_SIZE];  // cut to the record's size when filed
  const bool reason = why->level == QO_ERR_LEVEL_ERROR && why->message[0] != 0;
  std::snprintf(text, sizeof text, "%s %d (%s) refused: %s", qo_type_to_name(type), code, name,
                reason ? why->message : "a part of it cannot be made");
  const int category = reason ? why->category : QO_ERR_CAT_FACTORY;
  const int number = reason ? why->code : 505;
  qo_err_clear(why);
  qo_err_str(why, QO_ERR_LEVEL_ERROR, category, number, kCreateByType, text);
}

enum : int {
  kGeogcs = 0x1, kProjcs = 0x2, kCoordsys = 0x3, kGeoxyzcs = 0x4, kVertcs = 0x8, kHvcoordsys = 0x10, kDatum = 0x20,
  kVdatum = 0x40, kHvdatum = 0x60, kGeogtran = 0x80, kMethod = 0x1000, kHtmethod = 0x2000, kVerttran = 0x80000,
  kVtmethod = 0x100000, kLinunit = 0x100, kAngunit = 0x200, kPrimem = 0x400,
  kSpheroid = 0x800, kProjection = 0x4000, kParameter = 0x8000, kParamunit = 0x200000, kScaleunit = 0x400000,
  kMetadata = 0x1000000, kAreaunit = 0x4000000, kTimeunit = 0x8000000
};

// An object owned until handed to a constructor that takes it.
struct ObjDel {
  void operator()(void* p) const { qo_object_del(p); }
};
using Owned = std::unique_ptr<void, ObjDel>;

// The 24 parameter slots of a definition; unreleased parameters are deleted.
struct ParmSet {
  qo_parameter* p[QO_PARM_COUNT] = {};
  ~ParmSet() {
    for (qo_parameter*& q : p) {
      if (q != nullptr) qo_object_del(q);
    }
  }
  void release() { std::memset(p, 0, sizeof p); }
};

// Makes the parameters of the record's slots; false when one cannot be made.
bool make_parms(const qo_db_parm_slot* slots, ParmSet& out, qo_errext* err) {
  for (int i = 0; i < QO_PARM_COUNT; ++i) {
    if (slots[i].code == 0) continue;
    out.p[i] = qo_parmlist_parameter_from_code_value(slots[i].code, err, slots[i].value);
    if (out.p[i] == nullptr) return false;
    qo_factory_find_obj_update(kParameter, 0, out.p[i]);
  }
  return true;
}

// The dataset of a transformation lives in parameter slot 15 (the only slot of the dataset
// parameter) and carries the dataset's name: a record naming a dataset gains that parameter when
// the slot is empty, and a parameter already there takes the name too, so the grid is not lost.
constexpr int kDatasetSlot = 15;
constexpr int kDatasetParm = 100047;

// The parameter's name is "Dataset_" and the grid's name, as the parameter list names every
// data-file parameter (a record may give the grid's name alone, or with the prefix), so that
// the name is read back as the dataset parameter from every definition string.
constexpr char kDatasetPrefix[] = "Dataset_";
constexpr size_t kDatasetPrefixLen = sizeof kDatasetPrefix - 1;

bool add_dataset(const char* dataset, ParmSet& parms, qo_errext* err) {
  if (dataset[0] == 0) return true;
  char name[81] = {0};
  if (qo_strncmp_i2(dataset, "dataset_") == 0) {
    std::memcpy(name, dataset, 80);
  } else {
    std::memcpy(name, kDatasetPrefix, kDatasetPrefixLen);
    std::memcpy(name + kDatasetPrefixLen, dataset, 80 - kDatasetPrefixLen);
  }
  name[79] = 0;
  qo_parameter*& p = parms.p[kDatasetSlot];
  if (p != nullptr) {
    qo_parameter_name_set(p, name);
    return true;
  }
  p = qo_parmlist_parameter_from_code(kDatasetParm, err);
  if (p == nullptr) return false;
  qo_parameter_name_set(p, name);
  qo_factory_find_obj_update(kParameter, 0, p);
  return true;
}

struct Ctx {
  int id;
  const char* authority;
  qo_errext* err;
  Owned sub(int type, int code) const {
    return Owned(qo_factory_create_by_type(id, type, authority, code, err));
  }
};

void* make_geogcs(const Ctx& c, const char* name, const qo_db_geogcs_data& d) {
  Owned datum = c.sub(kDatum, d.datum);
  if (!datum) return nullptr;
  Owned primem = c.sub(kPrimem, d.primem);
  if (!primem) return nullptr;
  Owned unit = c.sub(kAngunit, d.angunit);
  if (!unit) return nullptr;
  void* gcs = qo_geogcs_new_errext(name, static_cast<qo_datum*>(datum.get()), static_cast<qo_primem*>(primem.get()),
                                   static_cast<qo_angunit*>(unit.get()), c.err);
  if (gcs != nullptr) {
    datum.release();
    primem.release();
    unit.release();
  }
  return gcs;
}

// Parameter values with which a projected system defines no projection, as every method reads
// them: a scale factor that is not above 0 (the false origin for every point at 0, a mirrored
// plane below it) and a latitude (of origin, of centre, of a defining point, a standard
// parallel) beyond a pole. Angles are in the unit of the system's geographic system. False with
// a report naming the parameter and its value.
constexpr int kScaleFactorParm = 100003;
constexpr int kLatitudeParms[] = {100020, 100021, 100022, 100023, 100024, 100025, 100026, 100027};

bool parameter_in_range(int code, const char* name, double value, double radians_per_unit, qo_errext* err) {
  const char* fault = nullptr;
  if (code == kScaleFactorParm && !(value > 0)) fault = "is not above 0";
  for (int latitude : kLatitudeParms) {
    // A pole itself is a valid origin or parallel; the margin lets a pole given in another
    // angular unit (100 grads) round either way.
    if (code == latitude && !(std::fabs(value * radians_per_unit) <= M_PI / 2 * (1 + 1e-12))) {
      fault = "lies beyond a pole";
    }
  }
  if (fault == nullptr) return true;
  qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 604, kCreateByType, "%s = %.16g %s", name, value, fault);
  return false;
}

double radians_per_unit(const qo_geogcs* gcs) { return qo_angunit_factor(qo_geogcs_unit(gcs)); }

// The parameters of a record, named as the parameter list names their codes.
bool record_parameters_in_range(const qo_db_parm_slot* slots, const qo_geogcs* gcs, qo_errext* err) {
  for (int i = 0; i < QO_PARM_COUNT; ++i) {
    const qo_parmlist_entry* row = slots[i].code != 0 ? qo_parmlist_from_code(slots[i].code) : nullptr;
    if (row != nullptr && !parameter_in_range(row->code, row->name, slots[i].value, radians_per_unit(gcs), err)) {
      return false;
    }
  }
  return true;
}

// The parameters of a system read from a definition string, named as the string names them.
bool object_parameters_in_range(const qo_projcs* pcs, qo_errext* err) {
  qo_parameter* parms[QO_PARM_COUNT];
  qo_projcs_parameters(pcs, parms);
  for (const qo_parameter* p : parms) {
    if (p == nullptr) continue;
    char name[256];
    qo_object_name(p, name);
    if (!parameter_in_range(qo_object_code(p), name, qo_parameter_value(p), radians_per_unit(qo_projcs_geogcs(pcs)),
                            err)) {
      return false;
    }
  }
  return true;
}

void* make_projcs(const Ctx& c, const char* name, const qo_db_projcs_data& d) {
  Owned gcs = c.sub(kGeogcs, d.geogcs);
  if (!gcs) return nullptr;
  Owned prj = c.sub(kProjection, d.projection);
  if (!prj) return nullptr;
  Owned unit = c.sub(kLinunit, d.linunit);
  if (!unit) return nullptr;
  if (!record_parameters_in_range(d.parms, static_cast<const qo_geogcs*>(gcs.get()), c.err)) return nullptr;
  ParmSet parms;
  if (!make_parms(d.parms, parms, c.err)) return nullptr;
  void* pcs = qo_projcs_new_errext(name, static_cast<qo_geogcs*>(gcs.get()), static_cast<qo_projection*>(prj.get()),
                                   parms.p, static_cast<qo_linunit*>(unit.get()), c.err);
  if (pcs != nullptr) {
    gcs.release();
    prj.release();
    unit.release();
    parms.release();
  }
  return pcs;
}

void* make_geoxyzcs(const Ctx& c, const char* name, const qo_db_geoxyzcs_data& d) {
  Owned gcs = c.sub(kGeogcs, d.geogcs);
  if (!gcs) return nullptr;
  Owned unit = c.sub(kLinunit, d.linunit);
  if (!unit) return nullptr;
  void* xyz = qo_geoxyzcs_new_errext(name, static_cast<qo_geogcs*>(gcs.get()), static_cast<qo_linunit*>(unit.get()),
                                     c.err);
  if (xyz != nullptr) {
    gcs.release();
    unit.release();
  }
  return xyz;
}

void* make_vertcs(const Ctx& c, const char* name, const qo_db_vertcs_data& d) {
  Owned datum = c.sub(kHvdatum, d.datum);
  if (!datum) return nullptr;
  Owned unit = c.sub(kLinunit, d.linunit);
  if (!unit) return nullptr;
  ParmSet parms;
  if (!make_parms(d.parms, parms, c.err)) return nullptr;
  void* vcs = qo_vertcs_new_errext(name, static_cast<qo_hvdatum*>(datum.get()), parms.p,
                                   static_cast<qo_linunit*>(unit.get()), c.err);
  if (vcs != nullptr) {
    datum.release();
    unit.release();
    parms.release();
  }
  return vcs;
}

// A compound system needs at least one of its two parts; a code of 0 leaves that part out.
void* make_hvcoordsys(const Ctx& c, const char* name, const qo_db_hvcoordsys_data& d) {
  if (d.coordsys == 0 && d.vertcs == 0) return nullptr;
  Owned cs;
  if (d.coordsys != 0) {
    cs = c.sub(kCoordsys, d.coordsys);
    if (!cs) return nullptr;
  }
  Owned vcs;
  if (d.vertcs != 0) {
    vcs = c.sub(kVertcs, d.vertcs);
    if (!vcs) return nullptr;
  }
  void* hv = qo_hvcoordsys_new_extended_errext(name, static_cast<qo_coordsys*>(cs.get()),
                                               static_cast<qo_vertcs*>(vcs.get()), c.err);
  if (hv != nullptr) {
    cs.release();
    vcs.release();
  }
  return hv;
}

void* make_geogtran(const Ctx& c, const char* name, const qo_db_geogtran_data& d) {
  Owned gcs1 = c.sub(kGeogcs, d.geogcs1);
  if (!gcs1) return nullptr;
  Owned gcs2 = c.sub(kGeogcs, d.geogcs2);
  if (!gcs2) return nullptr;
  Owned method = c.sub(kMethod, d.method);
  if (!method) return nullptr;
  ParmSet parms;
  if (!make_parms(d.parms, parms, c.err)) return nullptr;
  if (!add_dataset(d.dataset, parms, c.err)) return nullptr;
  void* gt = qo_geogtran_new_errext(name, static_cast<qo_geogcs*>(gcs1.get()), static_cast<qo_geogcs*>(gcs2.get()),
                                    static_cast<qo_method*>(method.get()), parms.p, c.err);
  if (gt != nullptr) {
    gcs1.release();
    gcs2.release();
    method.release();
    parms.release();
  }
  return gt;
}

// The horizontal system of a vertical transformation is optional and always geographic.
void* make_verttran(const Ctx& c, const char* name, const qo_db_verttran_data& d) {
  Owned cs;
  if (d.coordsys != 0) {
    cs = c.sub(kGeogcs, d.coordsys);
    if (!cs) return nullptr;
  }
  Owned vcs1 = c.sub(kVertcs, d.vertcs1);
  if (!vcs1) return nullptr;
  Owned vcs2 = c.sub(kVertcs, d.vertcs2);
  if (!vcs2) return nullptr;
  Owned method = c.sub(kVtmethod, d.vtmethod);
  if (!method) return nullptr;
  ParmSet parms;
  if (!make_parms(d.parms, parms, c.err)) return nullptr;
  if (!add_dataset(d.dataset, parms, c.err)) return nullptr;
  void* vt = qo_verttran_new_errext(name, static_cast<qo_coordsys*>(cs.get()), static_cast<qo_vertcs*>(vcs1.get()),
                                    static_cast<qo_vertcs*>(vcs2.get()), static_cast<qo_vtmethod*>(method.get()),
                                    parms.p, c.err);
  if (vt != nullptr) {
    cs.release();
    vcs1.release();
    vcs2.release();
    method.release();
    parms.release();
  }
  return vt;
}

void* make_datum(const Ctx& c, const char* name, const qo_db_datum_data& d) {
  Owned sph = c.sub(kSpheroid, d.spheroid);
  if (!sph) return nullptr;
  void* datum = qo_datum_new_errext(name, static_cast<qo_spheroid*>(sph.get()), c.err);
  if (datum != nullptr) sph.release();
  return datum;
}

void* make_unit(int type, const char* name, const qo_db_type_data& d, qo_errext* err) {
  const qo_db_unit_data& u = d.unit;
  switch (type) {
    case kLinunit: {
      qo_unit* unit = qo_linunit_ext_new_errext(name, u.display, u.plural, u.abbreviation, u.factor, err);
      if (unit != nullptr) qo_linunit_set_refcode(unit, u.refcode, u.display, u.plural, u.abbreviation);
      return unit;
    }
    case kAreaunit: {
      qo_unit* unit = qo_areaunit_ext_new_errext(name, u.display, u.plural, u.abbreviation, u.factor, err);
      if (unit != nullptr) qo_areaunit_set_refcode(unit, u.refcode, u.display, u.plural, u.abbreviation);
      return unit;
    }
    case kAngunit: {
      const qo_db_angunit_data& a = d.angunit;
      return qo_angunit_ext_new_errext(name, a.display, a.plural, a.abbreviation, a.factor, err);
    }
    case kParamunit: return qo_paramunit_ext_new_errext(name, u.display, u.plural, u.abbreviation, u.factor, err);
    case kScaleunit: return qo_scaleunit_ext_new_errext(name, u.display, u.plural, u.abbreviation, u.factor, err);
    case kTimeunit: return qo_timeunit_ext_new_errext(name, u.display, u.plural, u.abbreviation, u.factor, err);
    default: return nullptr;
  }
}

// Builds the object of a record without a definition string; null for a type not made here.
void* build(const Ctx& c, int type, const char* name, const qo_database_rec& rec) {
  const qo_db_type_data& d = rec.obj.data;
  switch (type) {
    case kGeogcs: return make_geogcs(c, name, d.geogcs);
    case kProjcs: return make_projcs(c, name, d.projcs);
    case kGeoxyzcs: return make_geoxyzcs(c, name, d.geoxyzcs);
    case kVertcs: return make_vertcs(c, name, d.vertcs);
    case kHvcoordsys: return make_hvcoordsys(c, name, d.hvcoordsys);
    case kDatum: return make_datum(c, name, d.datum);
    case kVdatum: return qo_vdatum_new_errext(name, c.err);
    case kGeogtran: return make_geogtran(c, name, d.geogtran);
    case kVerttran: return make_verttran(c, name, d.verttran);
    case kPrimem: return qo_primem_new_errext(name, d.primem.longitude, c.err);
    case kSpheroid: return qo_spheroid_new_errext(name, d.spheroid.semi_major_axis, d.spheroid.flattening, c.err);
    case kLinunit:
    case kAngunit:
    case kAreaunit:
    case kParamunit:
    case kScaleunit:
    case kTimeunit: return make_unit(type, name, d, c.err);
    case kProjection: return qo_projlist_projection_from_code(d.code, c.err);
    case kParameter: return qo_parmlist_parameter_from_code(d.code, c.err);
    case kMethod: return qo_methlist_method_from_code(d.code, c.err);
    case kHtmethod: return qo_htmethlist_htmethod_from_code(d.code, c.err);
    case kVtmethod: return qo_vtmethlist_vtmethod_from_code(d.code, c.err);
    default: return nullptr;
  }
}

// Metadata records hold an extent row; the object carries no header from the record.
void* make_metadata(const qo_database_rec& rec, qo_errext* err) {
  const qo_db_rec_extent& e = rec.extent;
  const qo_gcs_extent ext = {e.west, e.south, e.east, e.north, 0, 0.017453292519943295};
  double accuracy = 0;
  std::memcpy(&accuracy, reinterpret_cast<const unsigned char*>(&rec.extent) + sizeof rec.extent, sizeof accuracy);
  return qo_metadata_new_errext(e.name, &ext, e.code, accuracy, err);
}



// A C++ exception from building (out of memory in a container, or anything thrown beneath) stops
// at the exported entry: the entry answers null with error 1 (no memory) or 501 (database error).
template <typename Body>
void* guarded(qo_errext* err, const char* fn, Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    qo_mem_note_refusal();
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_MEMORY, 1, fn);
  } catch (...) {
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 501, fn);
  }
  return nullptr;
}

void* create_obj_by_type(int id, int type, const char* authority, const qo_database_rec* record, qo_errext* err) {
  if (record == nullptr) return nullptr;
  if (type == kMetadata) return make_metadata(*record, err);
  const qo_db_rec_object& r = record->obj;
  void* obj;
  if (r.defstring[0] != 0) {
    obj = qo_object_from_string_by_type_errext(type, r.defstring, err);
    if (obj != nullptr && qo_projcs_p(obj) && !object_parameters_in_range(static_cast<const qo_projcs*>(obj), err)) {
      qo_object_del(obj);
      return nullptr;
    }
  } else {
    char actual[80] = {0};
    const char* name = qo_factory_synonym_lookup_by_synonym(type, r.name, authority, actual, nullptr);
    obj = build(Ctx{id, authority, err}, type, name, *record);
  }
  if (obj == nullptr) return nullptr;
  qo_object_code_set(obj, r.data.code, r.oldcode, r.dbid, r.authname, r.authver);
  qo_object_status_set(obj, r.status);
  if (r.dispname[0] != 0) {
    qo_dispname* dn = qo_dispname_new_errext_u(r.dispname, err);
    if (dn != nullptr && qo_object_dispname_set(obj, dn) != 1) qo_object_del(dn);
  }
  return obj;
}

void* create_by_type(int id, int type, const char* authority, int code, qo_errext* err) {
  qo_err_clear(err);
  auto rec = std::make_unique<qo_database_rec>();
  const int found = qo_factory_find_by_code(id, type, code, rec.get());
  if (found == 0) return nullptr;
  if ((rec->obj.status & 128) != 0) {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 509, kCreateByType, 'd', code);
    return nullptr;
  }
  // The reason a held definition cannot be made is kept, also for a caller without a record.
  qo_errext own;
  qo_errext* why = err != nullptr ? err : &own;
  void* obj = qo_factory_create_obj_by_type(id, found, authority, rec.get(), why);
  if (obj == nullptr) {
    report_refused(why, found, code, rec->obj.name);
    return nullptr;
  }
  if (rec->obj.dispname[0] != 0) qo_object_uname_set(obj, rec->obj.dispname);
  return obj;
}

}  // namespace

extern "C" void* qo_factory_create_obj_by_type(int id, int type, const char* authority, const qo_database_rec* record,
                                               qo_errext* err) {
  return guarded(err, "qo_factory_create_obj_by_type",
                 [&] { return create_obj_by_type(id, type, authority, record, err); });
}

extern "C" void* qo_factory_create_by_type(int id, int type, const char* authority, int code, qo_errext* err) {
  return guarded(err, kCreateByType, [&] { return create_by_type(id, type, authority, code, err); });
}
