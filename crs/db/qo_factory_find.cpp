// Finding definitions for the factory: data records by code (following one code change), by name
// (synonym first, then the usual prefixes) and by key, unions of types searched member by member,
// the in-code lists for method-like types, header completion from the side tables, the side-table
// finders and the two synonym callbacks. Nothing here reports; a miss answers 0.
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_string.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"

namespace {

// Each single type is one bit and each union is the OR of its members, so masks can test them:
// kCoordsys 0x3 is 0x1 | 0x2, and kUnit 0x8600300 is 0x100 | 0x200 | 0x200000 | 0x400000 |
// 0x8000000. Area units (0x4000000) are not part of kUnit and must be asked for by their own type.
enum : int {
  kGeogcs = 0x1, kProjcs = 0x2, kCoordsys = 0x3, kGeoxyzcs = 0x4, kVertcs = 0x8, kHvcoordsys = 0x10,
  kDatum = 0x20, kVdatum = 0x40, kHvdatum = 0x60, kGeogtran = 0x80, kLinunit = 0x100, kAngunit = 0x200,
  kPrimem = 0x400, kSpheroid = 0x800, kMethod = 0x1000, kHtmethod = 0x2000, kProjection = 0x4000,
  kParameter = 0x8000, kVerttran = 0x80000, kTransform = 0x80080, kVtmethod = 0x100000,
  kParamunit = 0x200000, kScaleunit = 0x400000, kAreaunit = 0x4000000, kTimeunit = 0x8000000,
  kUnit = 0x8600300
};

constexpr int kDataTypes = kGeogcs | kProjcs | kGeoxyzcs | kVertcs | kHvcoordsys | kDatum | kVdatum | kGeogtran |
                           kLinunit | kAngunit | kPrimem | kSpheroid | kVerttran | kParamunit | kScaleunit |
                           kAreaunit | kTimeunit;
// These types are answered from the in-code lists, so the id and language of a request play no
// part for them.
constexpr int kListTypes = kMethod | kHtmethod | kProjection | kParameter | kVtmethod;

// The array is sized for kUnit, the largest union; only the first count entries are meaningful.
struct Members {
  int count;
  int types[5];
};

// Members of a union in the order of the data searches.
Members key_members(int type) {
  // The order matters because the first member with a hit wins. A type that is not a listed union
  // comes back as its own single member, even when it is 0, so checking the type is left to the
  // caller.
  switch (type) {
    case kCoordsys: return {2, {kGeogcs, kProjcs}};
    case kHvdatum: return {2, {kDatum, kVdatum}};
    case kTransform: return {2, {kGeogtran, kVerttran}};
    case kUnit: return {5, {kLinunit, kAngunit, kTimeunit, kParamunit, kScaleunit}};
    default: return {1, {type}};
  }
}

// Members of a union in the order of the side-table searches (angular units before linear ones).
Members side_members(int type) {
  if (type == kUnit) return {5, {kAngunit, kLinunit, kTimeunit, kParamunit, kScaleunit}};
  return key_members(type);
}

// Clearing the lowest set bit leaves 0 only for a single bit: 0x20 & 0x1f is 0, while kCoordsys
// gives 0x3 & 0x2 = 2 and is refused.
bool is_single(int type, int mask) { return type != 0 && (type & (type - 1)) == 0 && (type & mask) != 0; }

// Name of a code (keykind 1) or a name (keykind 2) in the in-code list of a method-like type.
const char* list_name(int type, const void* key, int keykind) {
  // Only code keys are answered here; find_in_list turns a name into its code first and comes back
  // with that.
  if (keykind == QO_DB_KEY_CODE) {
    const int code = *static_cast<const int*>(key);
    switch (type) {
      case kMethod: { auto v = qo_methlist_from_code(code); return v ? v->name : nullptr; }
      case kHtmethod: { auto v = qo_htmethlist_from_code(code); return v ? v->name : nullptr; }
      case kProjection: { auto v = qo_projlist_from_code(code); return v ? v->name : nullptr; }
      case kParameter: { auto v = qo_parmlist_from_code(code); return v ? v->name : nullptr; }
      case kVtmethod: { auto v = qo_vtmethlist_from_code(code); return v ? v->name : nullptr; }
      default: return nullptr;
    }
  }
  return nullptr;
}

// 0 stands for "not in the list", so a code of 0 can't be told from a miss.
int list_code_by_name(int type, const char* name) {
  switch (type) {
    case kMethod: { auto v = qo_methlist_from_name(name); return v ? v->code : 0; }
    case kHtmethod: { auto v = qo_htmethlist_from_name(name); return v ? v->code : 0; }
    case kProjection: { auto v = qo_projlist_from_name(name); return v ? v->code : 0; }
    case kParameter: { auto v = qo_parmlist_from_name(name); return v ? v->code : 0; }
    case kVtmethod: { auto v = qo_vtmethlist_from_name(name); return v ? v->code : 0; }
    default: return 0;
  }
}

// A look-up in the in-code list of a method-like type; fills name, code and status 4.
int find_in_list(int type, const void* key, int keykind, qo_database_rec* rec) {
  int code = 0;
  const char* name = nullptr;
  if (keykind == QO_DB_KEY_CODE) {
    code = *static_cast<const int*>(key);
    name = list_name(type, key, keykind);
  } else if (keykind == QO_DB_KEY_NAME) {
    code = list_code_by_name(type, static_cast<const char*>(key));
    // Going back through the code puts the list's own name in the record rather than the caller's
    // text.
    if (code != 0) name = list_name(type, &code, QO_DB_KEY_CODE);
  }
  // The record is cleared only after a hit, so a miss leaves it as it was.
  if (name == nullptr) return 0;
  std::memset(rec, 0, sizeof *rec);
  qo_strncpy(rec->obj.name, name, sizeof rec->obj.name);
  rec->obj.data.code = code;
  rec->obj.status = 4;
  return type;
}

// One search of a side table by code; 1 when found.
int side_search(int type, int rectype, int code, qo_database_rec* out) {
  // The database search answers 0 for success, which is turned round here. The type is passed as
  // it is, so callers give a single type rather than a union.
  return qo_database_search(0, nullptr, type, rectype, &code, QO_DB_KEY_CODE, out) == 0 ? 1 : 0;
}

// The authority of a code from its version record, or the old code's when the database uses old
// versions; 1 when one was found.
int version_authority(qo_database* db, int type, int code, int old_code, char* name, char* ver) {
  // The old code is tried only when the database is known and has the mode bit set; if that finds
  // nothing, the current code is still tried. The buffers must hold 80 and 24 bytes, and they stay
  // untouched when the answer is 0.
  qo_database_rec v;
  bool found = false;
  if (old_code != 0 && db != nullptr && (db->mode & QO_DB_MODE_USEOLDVER) != 0) {
    found = side_search(type, QO_DB_REC_VERSION, old_code, &v) != 0;
  }
  if (!found) found = side_search(type, QO_DB_REC_VERSION, code, &v) != 0;
  if (!found) return 0;
  qo_strncpy(name, v.version.authname, 80);
  qo_strncpy(ver, v.version.authver, 24);
  return 1;
}

// Without a matching range neither buffer is written, so callers start with empty strings and test
// the name afterwards.
void range_authority(int type, int code, char* name, char* ver) {
  // The answer is the matching row, which may be a built-in row rather than the buffer.
  qo_coderange_entry buffer;
  if (const qo_coderange_entry* e = qo_factory_coderanges_entry(type, &buffer, code)) {
    qo_strncpy(name, e->authname, 80);
    qo_strncpy(ver, e->authver, 24);
  }
}

// Status from the code change or the deprecation table; 0 leaves the caller's rule to decide.
int side_status(int type, int code, int old_code) {
  // A followed code change settles the status before the deprecation table is read. A deprecation
  // row whose status is 0 has the same effect as no row.
  if (old_code >= 1) return 16;
  qo_database_rec d;
  if (side_search(type, QO_DB_REC_DEPRECATED, code, &d) != 0) return d.deprecated.status;
  return 0;
}

// The key {name[80], authority[24]} of synonym searches.
struct NameKey {
  char name[80];
  char authority[24];
};

NameKey name_key(const char* name, const char* authority) {
  NameKey k;
  // Zeroing the whole struct keeps stray stack bytes out of the key; a null name or authority
  // becomes an empty string.
  std::memset(&k, 0, sizeof k);
  qo_strncpy(k.name, name != nullptr ? name : "", sizeof k.name);
  qo_strncpy(k.authority, authority != nullptr ? authority : "", sizeof k.authority);
  return k;
}

int search_members(int id, const char* language, int type, int rectype, const void* key, int keykind,
                   qo_database_rec* rec, int* out_type) {
  const Members m = side_members(type);
  for (int i = 0; i < m.count; ++i) {
    // The type is stored before each try, so after a miss it holds the last member asked and means
    // something only when the answer is 1.
    if (out_type != nullptr) *out_type = m.types[i];
    if (qo_database_search(id, language, m.types[i], rectype, key, keykind, rec) == 0) return 1;
  }
  return 0;
}

// Retry prefix of a type for names not found as given, and the longest name it may carry.
const char* retry_prefix(int type, int* retry_type, size_t* max_len) {
  // Each limit leaves room for prefix and terminator in an 80-byte name: 75 + 4 for "GCS_" and
  // "HVC_", 77 + 2 for "D_", both 79. For kCoordsys the retry keeps the union, so projected
  // systems are searched with the prefix too.
  switch (type) {
    case kGeogcs:
    case kCoordsys: *retry_type = type; *max_len = 75; return "GCS_";
    case kHvcoordsys: *retry_type = kHvcoordsys; *max_len = 75; return "HVC_";
    case kDatum: *retry_type = kDatum; *max_len = 77; return "D_";
    default: return nullptr;
  }
}

}  // namespace

extern "C" int qo_factory_find_by_key(int id, const char* language, int type, const void* key, int keykind,
                                      int old_code, qo_database_rec* record) {
  if (key == nullptr || record == nullptr) return 0;
  int found = 0;
  // Requests are split by mask. A combination that is neither a single known type nor one of the
  // four unions, such as 0x5, falls through both branches and finds nothing.
  if (is_single(type, kListTypes)) {
    found = find_in_list(type, key, keykind, record);
  } else if (is_single(type, kDataTypes) || type == kCoordsys || type == kHvdatum || type == kTransform ||
             type == kUnit) {
    const Members m = key_members(type);
    for (int i = 0; i < m.count && found == 0; ++i) {
      if (qo_database_search(id, language, m.types[i], QO_DB_REC_DATA, key, keykind, record) == 0) {
        // The answer is the member that matched, not the union asked for; a kCoordsys request
        // returns 0x1 or 0x2.
        found = m.types[i];
      }
    }
  }
  // The completion gets the matched single type, which its side-table searches need. A record with
  // status 128 is handed back without completion.
  if (found != 0 && record->obj.status != 128) qo_factory_find_hdr_update(found, old_code, record);
  return found;
}

extern "C" int qo_factory_find_by_code(int id, int type, int code, qo_database_rec* record) {
  if (record == nullptr) return 0;
  qo_factory_init(nullptr, 1);
  int old_code = 0;
  qo_database_rec chg;
  // The change is looked up with id 0 whatever id the caller gave, and it is followed once: with
  // changes 100 to 200 and 200 to 300, asking for 100 searches for 200 and passes 100 on as the
  // old code.
  if (qo_factory_find_chg(0, nullptr, type, code, QO_DB_KEY_OLDCODE, &chg, nullptr) != 0) {
    old_code = code;
    code = chg.codechange.new_code;
  }
  // The record starts from zeros because the header completion fills a display name, authority or
  // status only where it finds none.
  std::memset(record, 0, sizeof *record);
  return qo_factory_find_by_key(id, nullptr, type, &code, QO_DB_KEY_CODE, old_code, record);
}

extern "C" int qo_factory_find_by_name(int id, int type, const char* name, const char* authority,
                                       qo_database_rec* record) {
  if (record == nullptr || name == nullptr) return 0;
  qo_factory_init(nullptr, 1);
  std::memset(record, 0, sizeof *record);
  char actual[80];
  qo_strncpy(actual, name, sizeof actual);
  // The caller's record serves as scratch space for the synonym row, so the actual name must be
  // copied out before the record is cleared for the data search.
  if (qo_factory_find_syn(0, nullptr, type, name, authority, record) != 0) {
    qo_strncpy(actual, record->synonym.actual, sizeof actual);
    std::memset(record, 0, sizeof *record);
  }
  // The old code is 0 here: a search by name doesn't follow code changes.
  int found = qo_factory_find_by_key(id, nullptr, type, actual, QO_DB_KEY_NAME, 0, record);
  if (found != 0) return found;
  int retry_type = 0;
  size_t max_len = 0;
  const char* prefix = retry_prefix(type, &retry_type, &max_len);
  const size_t plen = prefix != nullptr ? std::strlen(prefix) : 0;
  // The retry is pointless without a prefix, with an empty name or with the prefix already there,
  // and a longer name wouldn't fit. As a datum, "WGS_1984" is retried as "D_WGS_1984". The name
  // tested is the one the synonym gave, if there was one.
  if (prefix == nullptr || actual[0] == 0 || std::strncmp(actual, prefix, plen) == 0 ||
      std::strlen(actual) > max_len) {
    return 0;
  }
  char prefixed[80];
  std::memset(prefixed, 0, sizeof prefixed);
  std::memcpy(prefixed, prefix, plen);
  qo_strncpy(prefixed + plen, actual, sizeof prefixed - plen);
  return qo_factory_find_by_key(id, nullptr, retry_type, prefixed, QO_DB_KEY_NAME, 0, record);
}

// Completes a record in place after a data or list hit. The old code is overwritten every time,
// the display name and authority are filled only when empty, and the status may be replaced.
extern "C" void qo_factory_find_hdr_update(int type, int old_code, qo_database_rec* record) {
  if (record == nullptr) return;
  qo_db_rec_object& obj = record->obj;
  const int code = obj.data.code;
  qo_database* db = obj.dbid != 0 ? qo_factory_database_find(obj.dbid) : nullptr;
  obj.oldcode = old_code;

  if (obj.dispname[0] == 0) {
    qo_database_rec d;
    if (side_search(type, QO_DB_REC_DISPNAME, code, &d) != 0) {
      std::memcpy(obj.dispname, d.dispname.name, sizeof obj.dispname);
      // The raw copy doesn't guarantee a terminator, so the last byte is forced to 0.
      obj.dispname[79] = 0;
    }
  }

  // Both fields must be empty, so a record carrying only a version is left alone. Sources are
  // asked in falling order: version record, the database's own authority, code range, then
  // "CUSTOM". A version record with an empty name skips the database's authority but still reaches
  // the range.
  if (obj.authname[0] == 0 && obj.authver[0] == 0) {
    if (version_authority(db, type, code, old_code, obj.authname, obj.authver) == 0 && db != nullptr) {
      qo_strncpy(obj.authname, db->authname, sizeof obj.authname);
      qo_strncpy(obj.authver, db->authver, sizeof obj.authver);
    }
    if (obj.authname[0] == 0) range_authority(type, code, obj.authname, obj.authver);
    if (obj.authname[0] == 0) qo_strncpy(obj.authname, "CUSTOM", sizeof obj.authname);
  }

  // A code change or deprecation overrides even a status already set: a list record with status 4
  // reached through an old code ends with 16. Otherwise the record's own status stands, then the
  // database's, then 8.
  const int status = side_status(type, code, old_code);
  if (status != 0) {
    obj.status = status;
  } else if (obj.status == 0) {
    obj.status = db != nullptr ? db->status : 0;
    if (obj.status == 0) obj.status = 8;
  }
}

// Does for a finished object what qo_factory_find_hdr_update does for a record, through the
// header's accessors. The database is consulted only for its old-version mode; its own authority
// and status are not used as fallbacks here.
extern "C" void qo_factory_find_obj_update(int type, int old_code, void* object) {
  qo_header* h = qo_header_get(object);
  if (h == nullptr) return;
  const int code = qo_header_get_code(h);
  qo_header_set_orig_code(h, old_code);
#ifndef QUILLET_MORVANE_REVISION
  if (qo_object_dispname(object) == nullptr) {
    qo_database_rec d;
    if (side_search(type, QO_DB_REC_DISPNAME, code, &d) != 0 && d.dispname.name[0] != 0) {
      qo_dispname* dn = qo_dispname_new_u(d.dispname.name);
      // An answer other than 1 means the object did not take the display name, so it is deleted
      // here to avoid a leak.
      if (dn != nullptr && qo_object_dispname_set(object, dn) != 1) qo_object_del(dn);
    }
  }
#endif
  const char* an = qo_header_get_auth_name(h);
  const char* av = qo_header_get_auth_ver(h);
  if ((an == nullptr || an[0] == 0) && (av == nullptr || av[0] == 0)) {
    // The sizes must match the 80 and 24 bytes that the authority helpers write, and the zeros let
    // the name tests below detect that nothing was found.
    char name[80] = {0};
    char ver[24] = {0};
    qo_database* db = qo_header_get_dbid(h) != 0 ? qo_factory_database_find(qo_header_get_dbid(h)) : nullptr;
    version_authority(db, type, code, old_code, name, ver);
    if (name[0] == 0) range_authority(type, code, name, ver);
    if (name[0] == 0) qo_strncpy(name, "CUSTOM", sizeof name);
    qo_header_set_auth_name(h, name);
    qo_header_set_auth_ver(h, ver);
  }
  const int status = side_status(type, code, old_code);
  if (status != 0) {
    qo_header_set_status(h, status);
  } else if (qo_header_get_status(h) == 0) {
    qo_header_set_status(h, 8);
  }
}

// Looks for the synonym under the given authority first, then under none. Unions are searched
// member by member, so each authority is tried on every member before the next one.
extern "C" int qo_factory_find_syn(int id, const char* language, int type, const char* name, const char* authority,
                                   qo_database_rec* record) {
  if (name == nullptr || record == nullptr) return 0;
  NameKey key = name_key(name, authority);
  if (search_members(id, language, type, QO_DB_REC_SYNONYM, &key, QO_DB_KEY_SYNONYM, record, nullptr) != 0) {
    return 1;
  }
  // With no authority given, a second pass would only repeat the first.
  if (key.authority[0] == 0) return 0;
  key.authority[0] = 0;
  return search_members(id, language, type, QO_DB_REC_SYNONYM, &key, QO_DB_KEY_SYNONYM, record, nullptr);
}

extern "C" int qo_factory_find_chg(int id, const char* language, int type, int code, int keykind,
                                   qo_database_rec* record, int* out_type) {
  if (record == nullptr) return 0;
  // A plain code key means either side of a change. The old side is asked first through one nested
  // call, then the new side, so a code that is old in one change and new in another answers with
  // the change it was replaced by.
  if (keykind == QO_DB_KEY_CODE) {
    if (qo_factory_find_chg(id, language, type, code, QO_DB_KEY_OLDCODE, record, out_type) != 0) return 1;
    keykind = QO_DB_KEY_NEWCODE;
  }
  if (keykind != QO_DB_KEY_OLDCODE && keykind != QO_DB_KEY_NEWCODE) return 0;
  return search_members(id, language, type, QO_DB_REC_CODECHANGE, &code, keykind, record, out_type);
}

// For a union, the first member with a description for this code wins, in side-table order; the
// caller isn't told which member it was.
extern "C" int qo_factory_find_dsc(int id, const char* language, int type, int code, qo_database_rec* record) {
  if (record == nullptr) return 0;
  return search_members(id, language, type, QO_DB_REC_DESCRIPTION, &code, QO_DB_KEY_CODE, record, nullptr);
}

extern "C" int qo_factory_find_exc(int id, const char* language, int type, int code1, int code2,
                                   qo_database_rec* record) {
  // Only the two single transformation types are accepted; the union kTransform answers 0.
  if (record == nullptr || (type != kGeogtran && type != kVerttran)) return 0;
  // The pair is searched in the order given, with no second try the other way round.
  const int key[2] = {code1, code2};
  return qo_database_search(id, language, type, QO_DB_REC_EXCEPTION, key, QO_DB_KEY_CODEPAIR, record) == 0 ? 1 : 0;
}

extern "C" int qo_factory_find_gve(int id, const char* language, int type, int code1, int code2,
                                   qo_database_rec* record) {
  // Either type of the pair may be asked, but the two codes go into the key in the caller's order
  // in both cases.
  if (record == nullptr || (type != kGeogcs && type != kVertcs)) return 0;
  const int key[2] = {code1, code2};
  return qo_database_search(id, language, type, QO_DB_REC_GCSVCS, key, QO_DB_KEY_CODEPAIR, record) == 0 ? 1 : 0;
}

// The returned pointer tells the outcome: actual_out on a hit or an empty name, the caller's own
// name on a miss. On a miss actual_out is not written, so callers should use the return value. The
// type is not split into members here, unlike in qo_factory_find_syn.
extern "C" const char* qo_factory_synonym_lookup_by_synonym(int type, const char* name, const char* authority,
                                                            char* actual_out, char* first_name_out) {
  if (first_name_out != nullptr) first_name_out[0] = 0;
  if (actual_out == nullptr) return name;
  if (name == nullptr || name[0] == 0) {
    actual_out[0] = 0;
    return actual_out;
  }
  NameKey key = name_key(name, authority);
  qo_database_rec rec;
  bool found = qo_database_search(0, nullptr, type, QO_DB_REC_SYNONYM, &key, QO_DB_KEY_SYNONYM, &rec) == 0;
#ifndef QUILLET_MORVANE_REVISION
  // A caller who names no authority gets a second try under EPSG; one who names an authority gets
  // that authority alone.
  if (!found && key.authority[0] == 0) {
    qo_strncpy(key.authority, "EPSG", sizeof key.authority);
    found = qo_database_search(0, nullptr, type, QO_DB_REC_SYNONYM, &key, QO_DB_KEY_SYNONYM, &rec) == 0;
  }
#endif
  if (!found) return name;
  qo_strncpy(actual_out, rec.synonym.actual, 80);
  // A row marked as a mistake still yields the actual name, but first_name_out stays empty.
  if (rec.synonym.mistake == 0 && first_name_out != nullptr) {
#ifdef QUILLET_MORVANE_REVISION
    qo_strncpy(first_name_out, rec.synonym.synonym, 80);
#else
    // This build returns the caller's spelling, the other one the spelling stored in the row.
    qo_strncpy(first_name_out, name, 80);
#endif
  }
  return actual_out;
}

// The reverse direction: the key holds the actual name and the answer is a synonym for it. The
// return value follows the same rule, synonym_out on a hit and the caller's name on a miss, but
// there is no second try under another authority.
extern "C" const char* qo_factory_synonym_lookup_by_name(int type, const char* name, const char* authority,
                                                         char* synonym_out, char* actual_out) {
  if (actual_out != nullptr) actual_out[0] = 0;
  if (synonym_out == nullptr) return name;
  if (name == nullptr || name[0] == 0) {
    synonym_out[0] = 0;
    return synonym_out;
  }
  const NameKey key = name_key(name, authority);
  qo_database_rec rec;
  if (qo_database_search(0, nullptr, type, QO_DB_REC_SYNONYM, &key, QO_DB_KEY_ACTUAL, &rec) != 0) return name;
  qo_strncpy(synonym_out, rec.synonym.synonym, 80);
  // For a row marked as a mistake the synonym is still returned, while actual_out keeps the empty
  // string set at the start.
  if (rec.synonym.mistake == 0 && actual_out != nullptr) qo_strncpy(actual_out, rec.synonym.actual, 80);
  return synonym_out;
}
