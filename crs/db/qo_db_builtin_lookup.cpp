// Look-ups over the built-in definition tables. Data rows share a leading {name, code} (extents a
// leading code), so one strided binary search serves every type. Names compare case-insensitively,
// ignoring white space and ( ) - / \ _, which is also the order the generator sorted them in.
#include "crs/db/qo_db_builtin_lookup.h"

#include "crs/core/qo_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kTypeExtent = 0x2000000;

// Names compare and hash under the library's name rules (case, white space and ( ) - / \ _
// ignored); the generator sorts and hashes with the same rules, byte by byte.
int name_cmp(const char* a, const char* b) { return qo_strcmp_ci(a, b); }
int32_t name_hash(const char* s) { return qo_str_hashcode(s); }

const unsigned char* row_at(const void* rows, int row_size, int i) {
  return static_cast<const unsigned char*>(rows) + static_cast<std::ptrdiff_t>(i) * row_size;
}

int int_at(const unsigned char* row, std::size_t offset) {
  int v;
  std::memcpy(&v, row + offset, sizeof v);
  return v;
}

const char* name_of(const unsigned char* row) {
  const char* s;
  std::memcpy(&s, row, sizeof s);
  return s;
}

// First row whose int at offset equals key, in rows sorted by that int; null when none.
const void* bsearch_int(const void* rows, int count, int row_size, std::size_t offset, int key) {
  if (!rows || count <= 0) return nullptr;
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (int_at(row_at(rows, row_size, mid), offset) < key) lo = mid + 1; else hi = mid;
  }
  if (lo < count && int_at(row_at(rows, row_size, lo), offset) == key) return row_at(rows, row_size, lo);
  return nullptr;
}

const void* bsearch_code(const qo_db_builtin_tbl* tbl, int code) {
  return tbl ? bsearch_int(tbl->rows, tbl->count, tbl->row_size, 0, code) : nullptr;
}

const void* scan_int(const qo_db_builtin_tbl* tbl, std::size_t offset, int key) {
  if (!tbl || !tbl->rows) return nullptr;
  for (int i = 0; i < tbl->count; ++i) {
    auto row = row_at(tbl->rows, tbl->row_size, i);
    if (int_at(row, offset) == key) return row;
  }
  return nullptr;
}

constexpr std::size_t kNamedCodeOffset = sizeof(const char*);

const void* data_by_code(const qo_db_builtin_data_tbl* d, int code, bool extent) {
  if (!d) return nullptr;
  return bsearch_int(d->rows, d->count, d->row_size, extent ? 0 : kNamedCodeOffset, code);
}

// Authority rules of the synonym look-ups: "*" any, "!" rows without one; loose: a row without
// authority answers any asked authority (look-up by synonym), strict: only an empty one.
bool authority_matches(const char* row_auth, const char* key_auth, bool loose) {
  const char* ra = row_auth ? row_auth : "";
  const char* ka = key_auth ? key_auth : "";
  if (std::strcmp(ka, "*") == 0) return true;
  if (std::strcmp(ka, "!") == 0) return *ra == '\0';
  if (loose && *ra == '\0') return true;
  return name_cmp(ra, ka) == 0;
}

}  // namespace

extern "C" {

const qo_db_builtin_obj_data_row* qo_db_builtin_data_find(int type) {
  for (const qo_db_builtin_obj_data_row* r = qo_db_builtin_obj_data; r->type != 0; ++r) {
    if (r->type == type) return r;
  }
  return nullptr;
}

const void* qo_db_builtin_data_lookup_code(const qo_db_builtin_obj_data_row* dir, int code) {
  if (!dir) return nullptr;
  return data_by_code(dir->data, code, dir->type == kTypeExtent);
}

// The hash index gives candidate codes only: each row of the run of equal hashes is checked
// against the key's name, so a name whose hash collides with another's never answers the other
// object. A name missing from the index is looked for by a scan.
const void* qo_db_builtin_data_lookup_name(const qo_db_builtin_obj_data_row* dir, const char* name) {
  if (!dir || !name || !dir->data || dir->type == kTypeExtent) return nullptr;
  const qo_db_builtin_data_tbl* d = dir->data;
  const qo_db_builtin_name_tbl* idx = dir->names;
  if (idx && idx->rows && idx->count > 0) {
    const int32_t h = name_hash(name);
    int lo = 0, hi = idx->count;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (idx->rows[mid].hash < h) lo = mid + 1; else hi = mid;
    }
    for (int i = lo; i < idx->count && idx->rows[i].hash == h; ++i) {
      auto row = static_cast<const unsigned char*>(data_by_code(d, idx->rows[i].code, false));
      if (row && name_cmp(name_of(row), name) == 0) return row;
    }
  }
  for (int i = 0; i < d->count; ++i) {
    auto row = row_at(d->rows, d->row_size, i);
    if (name_cmp(name_of(row), name) == 0) return row;
  }
  return nullptr;
}

const qo_db_builtin_extent_row* qo_db_builtin_extent_lookup_code(const qo_db_builtin_data_tbl* tbl, int code) {
  return static_cast<const qo_db_builtin_extent_row*>(data_by_code(tbl, code, true));
}

const qo_synonym_entry* qo_db_builtin_synonym_s_lookup(const qo_synonym_table* tbl, const char* name,
                                                       const char* authority) {
  if (!tbl || !tbl->rows || tbl->count <= 0 || !name) return nullptr;
  int lo = 0, hi = tbl->count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (name_cmp(tbl->rows[mid].synonym, name) < 0) lo = mid + 1; else hi = mid;
  }
  for (int i = lo; i < tbl->count && name_cmp(tbl->rows[i].synonym, name) == 0; ++i) {
    if (authority_matches(tbl->rows[i].authority, authority, true)) return &tbl->rows[i];
  }
  return nullptr;
}

const qo_synonym_entry* qo_db_builtin_synonym_a_lookup(const qo_synonym_table* tbl, const char* name,
                                                       const char* authority) {
  if (!tbl || !tbl->rows || !name) return nullptr;
  for (int i = 0; i < tbl->count; ++i) {
    const qo_synonym_entry& r = tbl->rows[i];
    if (name_cmp(r.actual, name) == 0 && authority_matches(r.authority, authority, false)) return &r;
  }
  return nullptr;
}

const qo_db_builtin_codechange_row* qo_db_builtin_codechange_lookup_old(const qo_db_builtin_tbl* tbl, int code) {
  return static_cast<const qo_db_builtin_codechange_row*>(bsearch_code(tbl, code));
}

const qo_db_builtin_codechange_row* qo_db_builtin_codechange_lookup_new(const qo_db_builtin_tbl* tbl, int code) {
  return static_cast<const qo_db_builtin_codechange_row*>(
      scan_int(tbl, offsetof(qo_db_builtin_codechange_row, new_code), code));
}

const qo_db_builtin_deprecated_row* qo_db_builtin_deprecated_lookup(const qo_db_builtin_tbl* tbl, int code) {
  return static_cast<const qo_db_builtin_deprecated_row*>(bsearch_code(tbl, code));
}

const qo_db_builtin_description_row* qo_db_builtin_description_lookup(const qo_db_builtin_tbl* tbl, int code) {
  return static_cast<const qo_db_builtin_description_row*>(bsearch_code(tbl, code));
}

const qo_db_builtin_defstring_row* qo_db_builtin_defstring_lookup_code(const qo_db_builtin_tbl* tbl, int code) {
  return static_cast<const qo_db_builtin_defstring_row*>(scan_int(tbl, 0, code));
}

const qo_db_builtin_defstring_row* qo_db_builtin_defstring_lookup_name(const qo_db_builtin_tbl* tbl,
                                                                       const char* macro) {
  if (!tbl || !tbl->rows || tbl->count <= 0 || !macro) return nullptr;
  auto rows = static_cast<const qo_db_builtin_defstring_row*>(tbl->rows);
  int lo = 0, hi = tbl->count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (name_cmp(rows[mid].macro, macro) < 0) lo = mid + 1; else hi = mid;
  }
  return (lo < tbl->count && name_cmp(rows[lo].macro, macro) == 0) ? &rows[lo] : nullptr;
}

const qo_db_builtin_areacode_row* qo_db_builtin_areacode_lookup(const qo_db_builtin_tbl* tbl, int code) {
  return static_cast<const qo_db_builtin_areacode_row*>(bsearch_code(tbl, code));
}

const qo_db_builtin_version_row* qo_db_builtin_version_lookup(const qo_db_builtin_tbl* tbl, int code) {
  return static_cast<const qo_db_builtin_version_row*>(bsearch_code(tbl, code));
}

const qo_db_builtin_exception_row* qo_db_builtin_exception_lookup(const qo_db_builtin_tbl* tbl, int code1,
                                                                  int code2) {
  if (!tbl || !tbl->rows || tbl->count <= 0) return nullptr;
  auto rows = static_cast<const qo_db_builtin_exception_row*>(tbl->rows);
  auto less = [&](const qo_db_builtin_exception_row& r) {
    return r.crs_code1 < code1 || (r.crs_code1 == code1 && r.crs_code2 < code2);
  };
  int lo = 0, hi = tbl->count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (less(rows[mid])) lo = mid + 1; else hi = mid;
  }
  return (lo < tbl->count && rows[lo].crs_code1 == code1 && rows[lo].crs_code2 == code2) ? &rows[lo] : nullptr;
}

const qo_db_builtin_gcsvcs_row* qo_db_builtin_gcsvcs_lookup_by_gcs(const qo_db_builtin_tbl* tbl, int geogcs) {
  return static_cast<const qo_db_builtin_gcsvcs_row*>(bsearch_code(tbl, geogcs));
}

const qo_db_builtin_gcsvcs_row* qo_db_builtin_gcsvcs_lookup_by_vcs(const qo_db_builtin_tbl* tbl, int vertcs) {
  if (!tbl) return nullptr;
  return static_cast<const qo_db_builtin_gcsvcs_row*>(
      bsearch_int(tbl->rows, tbl->count, tbl->row_size, offsetof(qo_db_builtin_gcsvcs_row, vertcs), vertcs));
}

}  // extern "C"
