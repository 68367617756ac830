// The factory's entries by code: one routine checks the code against the code ranges of the asked
// type (or, for any type, finds the single type whose ranges hold it) and then creates the object
// from the databases; one plain and one error-record entry per object type funnel into it.
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"

namespace {

constexpr int kDatabaseTypes = 0xE78FFFF;
constexpr char kEntryName[] = "qo_factory_by_type_errext";

void report(qo_errext* err, int code, int value) {
  qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, code, kEntryName, 'd', value);
}

// The types whose ranges the range check of a type consults: the type itself, or the members
// a union is checked by.
int checked_types(int type) {
  switch (type) {
    case 0x3: return 0x1 | 0x2;              // coordsys: geogcs, projcs
    case 0x60: return 0x20 | 0x40;           // hvdatum: datum, vdatum
    case 0x80080: return 0x80 | 0x80000;     // transform: geogtran, verttran
    case 0x8600300: return 0x100 | 0x200;    // unit: linear and angular units
    default: return type;
  }
}

// A code outside the ranges of the type that a database still holds as that type (EPSG
// hands out new codes beyond the fixed ranges): the ranges decide where a code may belong,
// not whether a definition the database holds can be found.
bool held_by_database(int type, int code) {
  qo_database_rec record;
  return qo_factory_find_by_code(0, checked_types(type), code, &record) != 0;
}

}  // namespace

extern "C" void* qo_factory_by_type_auth_errext(int type, const char* authority, int code, qo_errext* err) {
  qo_err_clear(err);
  if (type != 0) {
    if (qo_factory_coderanges_check_type(type, code) != 0) {
      return qo_factory_create_by_type(0, type, authority, code, err);
    }
    if (held_by_database(type, code)) {
      return qo_factory_create_by_type(0, checked_types(type), authority, code, err);
    }
    report(err, 201, code);
    return nullptr;
  }
  const int mask = qo_factory_coderanges_mask(kDatabaseTypes, code);
  if (mask == 0) {
    report(err, 225, code);
  } else if ((mask & (mask - 1)) == 0) {
    return qo_factory_create_by_type(0, mask, authority, code, err);
  } else {
    report(err, 226, code);
  }
  return nullptr;
}

extern "C" void* qo_factory_by_type_auth(int type, const char* authority, int code) {
  return qo_factory_by_type_auth_errext(type, authority, code, nullptr);
}
extern "C" void* qo_factory_by_type_errext(int type, int code, qo_errext* err) {
  return qo_factory_by_type_auth_errext(type, nullptr, code, err);
}
extern "C" void* qo_factory_by_type(int type, int code) { return qo_factory_by_type_auth_errext(type, nullptr, code, nullptr); }
extern "C" void* qo_factory_errext(int code, qo_errext* err) { return qo_factory_by_type_auth_errext(0, nullptr, code, err); }
extern "C" void* qo_factory(int code) { return qo_factory_by_type_auth_errext(0, nullptr, code, nullptr); }

#define QO_FACTORY_ENTRY(NAME, MASK)                                                                       \
  extern "C" void* qo_factory_##NAME##_errext(int code, qo_errext* err) {                                   \
    return qo_factory_by_type_errext(MASK, code, err);                                                       \
  }                                                                                                          \
  extern "C" void* qo_factory_##NAME(int code) { return qo_factory_by_type_errext(MASK, code, nullptr); }

QO_FACTORY_ENTRY(geogcs, 0x1)
QO_FACTORY_ENTRY(projcs, 0x2)
QO_FACTORY_ENTRY(coordsys, 0x3)
QO_FACTORY_ENTRY(geoxyzcs, 0x4)
QO_FACTORY_ENTRY(vertcs, 0x8)
QO_FACTORY_ENTRY(hvcoordsys, 0x10)
QO_FACTORY_ENTRY(datum, 0x20)
QO_FACTORY_ENTRY(vdatum, 0x40)
QO_FACTORY_ENTRY(hvdatum, 0x60)
QO_FACTORY_ENTRY(geogtran, 0x80)
QO_FACTORY_ENTRY(verttran, 0x80000)
QO_FACTORY_ENTRY(transform, 0x80080)
QO_FACTORY_ENTRY(linunit, 0x100)
QO_FACTORY_ENTRY(angunit, 0x200)
QO_FACTORY_ENTRY(timeunit, 0x8000000)
QO_FACTORY_ENTRY(paramunit, 0x200000)
QO_FACTORY_ENTRY(scaleunit, 0x400000)
QO_FACTORY_ENTRY(areaunit, 0x4000000)
QO_FACTORY_ENTRY(unit, 0x8600300)
QO_FACTORY_ENTRY(primem, 0x400)
QO_FACTORY_ENTRY(spheroid, 0x800)
QO_FACTORY_ENTRY(method, 0x1000)
QO_FACTORY_ENTRY(htmethod, 0x2000)
QO_FACTORY_ENTRY(vtmethod, 0x100000)
QO_FACTORY_ENTRY(projection, 0x4000)
QO_FACTORY_ENTRY(parameter, 0x8000)
