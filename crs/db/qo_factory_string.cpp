// Objects from definition strings and the code <-> definition-macro conversions. A text is
// classified once (name, number, macro, WKT, XML, PROJ.4); names, numbers and macros are looked up
// through the factory, the other kinds go to the formatter table's readers. Objects made here
// receive their database code before they are handed back.
#include "crs/db/qo_factory_string.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_object.h"
#include "crs/core/qo_string.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"
#include "crs/xmlproj4/qo_proj4.h"

namespace {

constexpr char kEntryName[] = "qo_factory_object_from_string_by_type_errext";

enum : int {
  kGeogcs = 0x1, kProjcs = 0x2, kCoordsys = 0x3, kGeoxyzcs = 0x4, kVertcs = 0x8, kHvcoordsys = 0x10,
  kDatum = 0x20, kVdatum = 0x40, kHvdatum = 0x60, kGeogtran = 0x80, kLinunit = 0x100, kAngunit = 0x200,
  kPrimem = 0x400, kSpheroid = 0x800, kVerttran = 0x80000, kTransform = 0x80080, kParamunit = 0x200000,
  kScaleunit = 0x400000, kAreaunit = 0x4000000, kTimeunit = 0x8000000, kUnit = 0x8600300
};

// Kinds answered by qo_string_type.
enum : int { kKindName = 1, kKindNumber = 2, kKindMacro = 3, kKindWkt = 4, kKindXml = 5, kKindProj4 = 6 };

// Every single type that has a table of definition macros.
constexpr int kMacroTypes[] = {kGeogcs, kProjcs,   kGeoxyzcs,  kVertcs,    kHvcoordsys, kDatum,
                               kVdatum, kGeogtran, kVerttran,  kAngunit,   kLinunit,    kTimeunit,
                               kParamunit, kScaleunit, kAreaunit, kPrimem, kSpheroid};

struct Members {
  int count;
  int types[5];
};

// The types a macro search asks, in order: the members of a union, else the type itself.
Members macro_members(int type) {
  switch (type) {
    case kCoordsys: return {2, {kGeogcs, kProjcs}};
    case kHvdatum: return {2, {kDatum, kVdatum}};
    case kTransform: return {2, {kGeogtran, kVerttran}};
    case kUnit: return {5, {kAngunit, kLinunit, kTimeunit, kParamunit, kScaleunit}};
    default: return {1, {type}};
  }
}

const char* skip_space(const char* s) {
  while (s != nullptr && *s != 0 && std::isspace(static_cast<unsigned char>(*s)) != 0) ++s;
  return s;
}

// The decimal value at the start of s, saturated to the int range.
int decimal_value(const char* s) {
  const long long v = std::strtoll(s, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void report(qo_errext* err, int code, const char* value) {
  qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, code, kEntryName, 's', value);
}

// Whether the macro names a definition of a type outside the asked one.
bool macro_of_other_type(int type, const char* text) {
  for (int t : kMacroTypes) {
    int mask = 0;
    if ((t & type) == 0 && qo_factory_defstring_to_int(t, &mask, text) > 0) return true;
  }
  return false;
}

// A definition macro: the object of its code, when the macro belongs to the asked type. A macro
// of another type gives no object, so that a caller never receives a type it did not ask for.
void* object_from_macro(int type, const char* text, qo_errext* err) {
  int mask = 0;
  const int code = qo_factory_defstring_to_int(type, &mask, text);
  if (code < 1) {
    report(err, type != 0 && macro_of_other_type(type, text) ? 228 : 227, text);
    return nullptr;
  }
  if (type != 0 && (mask & type) == 0) {
    report(err, 228, text);
    return nullptr;
  }
  return qo_factory_by_type_errext(mask, code, err);
}

void* object_from_name(int type, const char* text, qo_errext* err) {
  if (type == 0) return nullptr;
  qo_database_rec rec;
  const int found = qo_factory_find_by_name(0, type, text, "*", &rec);
  return found != 0 ? qo_factory_create_obj_by_type(0, found, nullptr, &rec, err) : nullptr;
}

// A PROJ.4 string naming an EPSG code (+init=epsg:n) is made from the databases; any other one, or
// one whose coordinate system lies outside the asked type, goes to the PROJ.4 reader.
void* object_from_proj4(int type, const char* text, qo_errext* err) {
  const int code = qo_proj4_init_code(text);
  if (code > 0) {
    void* obj = qo_factory_coordsys_errext(code, err);
    if (obj != nullptr && (type == 0 || (qo_object_type(obj) & type) != 0)) return obj;
    qo_object_del(obj);
  }
  return qo_object_from_string_by_type_errext(type, text, err);
}

// One search of the macro tables of the type (or of a union's members, in order); the member
// in which the key was found goes to out_type.
int search_macro(int type, const void* key, int keykind, qo_database_rec* rec, int* out_type) {
  if (type == 0) return 0;
  const Members m = macro_members(type);
  for (int i = 0; i < m.count; ++i) {
    if (qo_database_search(0, nullptr, m.types[i], QO_DB_REC_DEFSTRING, key, keykind, rec) == 0 &&
        rec->defstring.code != 0) {
      *out_type = m.types[i];
      return 1;
    }
  }
  return 0;
}

}  // namespace

extern "C" void* qo_factory_object_from_string_by_type_errext(int type, const char* text, qo_errext* err) {
  qo_err_clear(err);
  text = skip_space(text);
  if (text == nullptr || *text == 0) {
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 456, kEntryName);
    return nullptr;
  }
  void* obj = nullptr;
  switch (qo_string_type(text)) {
    case kKindName: obj = object_from_name(type, text, err); break;
    case kKindNumber: obj = qo_factory_by_type_errext(type, decimal_value(text), err); break;
    case kKindMacro: obj = object_from_macro(type, text, err); break;
    case kKindWkt:
    case kKindXml: obj = qo_object_from_string_by_type_errext(type, text, err); break;
    case kKindProj4: return object_from_proj4(type, text, err);
    default: break;
  }
  if (obj != nullptr) {
    qo_factory_code(obj);
    return obj;
  }
  report(err, 463, text);
  return nullptr;
}

extern "C" void* qo_factory_object_from_string_by_type(int type, const char* text) {
  return qo_factory_object_from_string_by_type_errext(type, text, nullptr);
}

extern "C" void* qo_factory_object_from_string_errext(const char* text, qo_errext* err) {
  return qo_factory_object_from_string_by_type_errext(0, text, err);
}

extern "C" void* qo_factory_object_from_string(const char* text) {
  return qo_factory_object_from_string_by_type_errext(0, text, nullptr);
}

extern "C" int qo_factory_defstring_to_int(int type, int* out_mask, const char* text) {
  qo_factory_init(nullptr, 1);
  if (out_mask != nullptr) *out_mask = 0;
  text = skip_space(text);
  if (text == nullptr || *text == 0) return 0;
  if (std::isdigit(static_cast<unsigned char>(*text)) != 0) {
    const int code = decimal_value(text);
    const int mask = qo_factory_coderanges_mask(type, code);
    if ((mask & type) == 0) return 0;
    if (code > 0 && out_mask != nullptr) *out_mask = mask;
    return code;
  }
  char name[80];
  std::memset(name, 0, sizeof name);
  qo_strncpy(name, text, sizeof name);
  qo_database_rec rec;
  int found_type = 0;
  if (search_macro(type, name, QO_DB_KEY_NAME, &rec, &found_type) == 0) return 0;
  if (out_mask != nullptr) *out_mask = type == kUnit ? kUnit : found_type;
  return rec.defstring.code;
}

extern "C" int qo_factory_int_to_defstring(int type, int code, char* out) {
  if (out == nullptr) return -1;
  qo_factory_init(nullptr, 1);
  qo_database_rec rec;
  int found_type = 0;
  if (search_macro(type, &code, QO_DB_KEY_CODE, &rec, &found_type) != 0) {
    qo_strncpy(out, rec.defstring.macro, 80);
    return 0;
  }
  std::snprintf(out, 80, "%d", code);
  return -1;
}
