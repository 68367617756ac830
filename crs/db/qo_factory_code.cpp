// Database codes of objects built from definition strings or by hand: the object's name is looked up
// in the open databases, newest first, and a candidate is taken only when it equals the object and
// no newer database redefines its code. The found identity (code, authority, database, display name,
// unit reference codes) is copied onto the object and its sub-objects; parts that match nothing are
// looked up one by one. Also the linear-unit / area-unit converters that go through those codes.
#include <cstring>
#include <memory>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_geoxyzcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_verttran.h"
#include "crs/db/qo_factory.h"

namespace {

constexpr int kDatabaseTypes = 0xE78FFFF;
constexpr int kListTypes = QO_TYPE_METHOD | QO_TYPE_HTMETHOD | QO_TYPE_PROJECTION | QO_TYPE_PARAMETER |
                           QO_TYPE_VTMETHOD;
constexpr int kDatasetParameter = 100047;
constexpr int kMaxSubs = 4 + QO_PARM_COUNT;

struct ObjDel {
  void operator()(void* p) const { qo_object_del(p); }
};
using Owned = std::unique_ptr<void, ObjDel>;

// Sub-objects at fixed positions (nulls kept), so that two objects of one type pair up slot by slot.
struct Subs {
  void* p[kMaxSubs] = {};
  int n = 0;
  void add(void* o) { p[n++] = o; }
  void add_parms(qo_parameter** parms) {
    for (int i = 0; i < QO_PARM_COUNT; ++i) add(parms != nullptr ? parms[i] : nullptr);
  }
};

// The sub-objects whose identity travels with their owner's.
Subs identity_subs(const void* obj) {
  Subs s;
  switch (qo_object_type(obj)) {
    case QO_TYPE_GEOGCS: {
      auto g = static_cast<const qo_geogcs*>(obj);
      s.add(qo_geogcs_datum(g)); s.add(qo_geogcs_primem(g)); s.add(qo_geogcs_unit(g));
      break;
    }
    case QO_TYPE_PROJCS: {
      auto p = static_cast<const qo_projcs*>(obj);
      s.add(qo_projcs_geogcs(p)); s.add(qo_projcs_projection(p)); s.add(qo_projcs_unit(p));
      s.add_parms(qo_projcs_parameters_ptr(p));
      break;
    }
    case QO_TYPE_GEOXYZCS: {
      auto x = static_cast<const qo_geoxyzcs*>(obj);
      s.add(qo_geoxyzcs_geogcs(x)); s.add(qo_geoxyzcs_unit(x));
      break;
    }
    case QO_TYPE_VERTCS: {
      auto v = static_cast<const qo_vertcs*>(obj);
      s.add(qo_vertcs_hvdatum(v)); s.add(qo_vertcs_unit(v));
      s.add_parms(qo_vertcs_parameters_ptr(v));
      break;
    }
    case QO_TYPE_HVCOORDSYS: {
      auto h = static_cast<const qo_hvcoordsys*>(obj);
      s.add(qo_hvcoordsys_coordsys(h)); s.add(qo_hvcoordsys_vertcs(h));
      break;
    }
    case QO_TYPE_DATUM: s.add(qo_datum_spheroid(static_cast<const qo_datum*>(obj))); break;
    case QO_TYPE_GEOGTRAN: {
      auto t = static_cast<const qo_geogtran*>(obj);
      s.add(qo_geogtran_geogcs1(t)); s.add(qo_geogtran_geogcs2(t)); s.add(qo_geogtran_method(t));
      s.add_parms(qo_geogtran_parameters_ptr(t));
      break;
    }
    case QO_TYPE_VERTTRAN: {
      auto t = static_cast<const qo_verttran*>(obj);
      s.add(qo_verttran_coordsys(t)); s.add(qo_verttran_vertcs1(t)); s.add(qo_verttran_vertcs2(t));
      s.add(qo_verttran_vtmethod(t));
      s.add_parms(qo_verttran_parameters_ptr(t));
      break;
    }
    default: break;
  }
  return s;
}

// The sub-objects that a stored spatial reference needs coded (no projections, methods or parameters).
Subs validated_subs(const void* obj) {
  Subs s;
  switch (qo_object_type(obj)) {
    case QO_TYPE_PROJCS: {
      auto p = static_cast<const qo_projcs*>(obj);
      s.add(qo_projcs_geogcs(p)); s.add(qo_projcs_unit(p));
      break;
    }
    case QO_TYPE_GEOGTRAN: {
      auto t = static_cast<const qo_geogtran*>(obj);
      s.add(qo_geogtran_geogcs1(t)); s.add(qo_geogtran_geogcs2(t));
      break;
    }
    case QO_TYPE_VERTTRAN: {
      auto t = static_cast<const qo_verttran*>(obj);
      s.add(qo_verttran_coordsys(t)); s.add(qo_verttran_vertcs1(t)); s.add(qo_verttran_vertcs2(t));
      break;
    }
    case QO_TYPE_VERTCS: {
      auto v = static_cast<const qo_vertcs*>(obj);
      s.add(qo_vertcs_hvdatum(v)); s.add(qo_vertcs_unit(v));
      break;
    }
    default: s = identity_subs(obj); break;  // geogcs, geoxyzcs, hvcoordsys, datum: all of them
  }
  return s;
}

bool is_list_type(int type) { return (type & kListTypes) != 0 && (type & (type - 1)) == 0; }

bool empty_text(const char* s) { return s == nullptr || s[0] == 0; }

// Linear, angular and area units carry the code of their related unit and its texts.
void copy_unit_refcode(const void* from, void* to) {
  const int type = qo_object_type(from);
  qo_uchar display[QO_UNIT_TEXT_SIZE] = {0};
  qo_uchar plural[QO_UNIT_TEXT_SIZE] = {0};
  qo_uchar abbr[QO_UNIT_ABBR_SIZE] = {0};
  auto f = static_cast<const qo_unit*>(from);
  auto t = static_cast<qo_unit*>(to);
  if (type == QO_TYPE_LINUNIT) {
    const int ref = qo_linunit_get_refcode(f, display, plural, abbr);
    qo_linunit_set_refcode(t, ref, display, plural, abbr);
  } else if (type == QO_TYPE_ANGUNIT) {
    const int ref = qo_angunit_get_refcode(f, display, plural, abbr);
    qo_angunit_set_refcode(t, ref, display, plural, abbr);
  } else if (type == QO_TYPE_AREAUNIT) {
    const int ref = qo_areaunit_get_refcode(f, display, plural, abbr);
    qo_areaunit_set_refcode(t, ref, display, plural, abbr);
  }
}

#ifndef QUILLET_MORVANE_REVISION
// Moves the display name of from to to when to has none.
void move_dispname(void* from, void* to) {
  qo_header* hf = qo_header_get(from);
  if (hf == nullptr || hf->dispname == nullptr || qo_object_dispname(to) != nullptr) return;
  qo_dispname* dn = hf->dispname;
  hf->dispname = nullptr;
  if (qo_object_dispname_set(to, dn) != 1) hf->dispname = dn;
}
#endif

// The list object of the given one's code; a parameter takes the given value (and, for the
// dataset parameter, the given name).
void* lookup_list_object(int type, const void* obj) {
  const int code = qo_object_code(obj);
  void* found = qo_factory_by_type(type, code);
  if (found == nullptr || type != QO_TYPE_PARAMETER) return found;
  auto given = static_cast<const qo_parameter*>(obj);
  auto p = static_cast<qo_parameter*>(found);
  qo_parameter_value_set(p, qo_parameter_value(given));
  if (code == kDatasetParameter) qo_header_set_name(p, qo_header_get_name(given));
  return found;
}

// The candidate made from the record of the name in one database, when it equals the object.
void* equal_candidate_in(int id, int type, const char* name, const void* compare_to, qo_database_rec* rec) {
  const int found_type = qo_factory_find_by_name(id, type, name, "!", rec);
  if (found_type == 0 || rec->obj.dbid != id) return nullptr;
  Owned cand(qo_factory_create_obj_by_type(0, found_type, nullptr, rec, nullptr));
  if (cand == nullptr || qo_object_eq(cand.get(), compare_to) == 0) return nullptr;
  return cand.release();
}

// True when the newest database that holds the candidate's code is the one it was found in.
bool not_shadowed(const void* cand, int id, qo_database_rec* rec) {
  const int found = qo_factory_find_by_code(0, qo_object_type(cand), qo_object_code(cand), rec);
  return found != 0 && rec->obj.dbid == id;
}

}  // namespace

extern "C" void* qo_factory_code_lookup_obj(const void* obj) {
  if (qo_object_p(obj) == 0) return nullptr;
  const int type = qo_object_type(obj);
  if (is_list_type(type)) return lookup_list_object(type, obj);

  // The canonical name: a synonym given to a constructor has already been replaced in it.
  char name[QO_HEADER_NAME_SIZE];
  qo_object_name_canon_or_custom(obj, name);
  auto rec = std::make_unique<qo_database_rec>();
  const void* compare_to = obj;
  Owned renamed;
#ifndef QUILLET_MORVANE_REVISION
  // A synonym is compared under the actual name it stands for. Synonyms of any authority count:
  // the definition tables file nearly all of them under an authority.
  if (qo_factory_find_syn(0, nullptr, type, name, "*", rec.get()) != 0 && rec->synonym.actual[0] != 0) {
    renamed.reset(qo_object_clone(obj));
    if (renamed != nullptr) {
      qo_strncpy(name, rec->synonym.actual, sizeof name);
      qo_header_set_name(renamed.get(), name);
      compare_to = renamed.get();
    }
  }
#endif
  for (int n = qo_database_num_loaded() - 1; n >= 0; --n) {
    const int id = qo_database_id(n);
    if (id < 0) continue;
    Owned cand(equal_candidate_in(id, type, name, compare_to, rec.get()));
    if (cand == nullptr) continue;
    if (!not_shadowed(cand.get(), id, rec.get())) return nullptr;
    return cand.release();
  }
  return nullptr;
}

extern "C" void qo_factory_code_copy(void* from, void* to) {
  if (qo_object_p(from) == 0 || qo_object_p(to) == 0) return;
  const qo_header* hf = qo_header_get(from);
  qo_object_code_set(to, hf->code, hf->orig_code, hf->dbid, hf->auth_name, hf->auth_ver);
#ifndef QUILLET_MORVANE_REVISION
  move_dispname(from, to);
#endif
  copy_unit_refcode(from, to);
  if (qo_object_type(from) != qo_object_type(to)) return;
  const Subs a = identity_subs(from);
  const Subs b = identity_subs(to);
  for (int i = 0; i < a.n && i < b.n; ++i) {
    if (a.p[i] != nullptr && b.p[i] != nullptr) qo_factory_code_copy(a.p[i], b.p[i]);
  }
}

extern "C" void qo_factory_code_sub_objs(void* obj, int look_up) {
  if (qo_object_p(obj) == 0) return;
  if (look_up != 0) {
    Owned found(qo_factory_code_lookup_obj(obj));
    if (found != nullptr) {
      qo_factory_code_copy(found.get(), obj);
      return;
    }
  }
  qo_object_code_set(obj, 0, 0, 0, "", "");
  const Subs s = identity_subs(obj);
  for (int i = 0; i < s.n; ++i) {
    if (s.p[i] != nullptr) qo_factory_code_sub_objs(s.p[i], 1);
  }
}

namespace {

int code_impl(void* obj, bool is_const, bool update) {
#ifndef QUILLET_MORVANE_REVISION
  qo_factory_init(nullptr, 1);
#endif
  if (qo_object_p(obj) == 0) return 0;
  const int type = qo_object_type(obj);
  if (type == 0 || (type & ~kDatabaseTypes) != 0) return 0;
  const int code = qo_object_code(obj);
  if (code > 0 || (code == 0 && !is_const)) {
    const bool list_without_authority = is_list_type(type) && empty_text(qo_header_get_auth_name(obj));
    if (!(update && list_without_authority)) return code;
  }
  Owned found(qo_factory_code_lookup_obj(obj));
  if (found == nullptr) {
    if (update) qo_factory_code_sub_objs(obj, 0);
    return 0;
  }
  if (update) qo_factory_code_copy(found.get(), obj);
  return qo_object_code(found.get());
}

}  // namespace

extern "C" int qo_factory_code(void* obj) { return code_impl(obj, false, true); }

extern "C" int qo_factory_code_const(const void* obj) { return code_impl(const_cast<void*>(obj), true, false); }

extern "C" int qo_factory_code_validate(void* obj) {
  if (qo_object_p(obj) == 0) return 0;
  int uncoded = qo_factory_code(obj) == 0 ? 1 : 0;
  const Subs s = validated_subs(obj);
  for (int i = 0; i < s.n; ++i) {
    if (s.p[i] != nullptr) uncoded += qo_factory_code_validate(s.p[i]);
  }
  return uncoded;
}

extern "C" qo_unit* qo_factory_linunit_to_areaunit(const qo_unit* linunit) {
  if (qo_linunit_p(linunit) == 0 || qo_factory_code_const(linunit) < 1) return nullptr;
  return static_cast<qo_unit*>(qo_factory_areaunit(qo_linunit_get_refcode(linunit, nullptr, nullptr, nullptr)));
}

extern "C" qo_unit* qo_factory_areaunit_to_linunit(const qo_unit* areaunit) {
  if (qo_areaunit_p(areaunit) == 0 || qo_factory_code_const(areaunit) < 1) return nullptr;
  return static_cast<qo_unit*>(qo_factory_linunit(qo_areaunit_get_refcode(areaunit, nullptr, nullptr, nullptr)));
}
