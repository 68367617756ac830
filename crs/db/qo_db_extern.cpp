// The plug-in definition-database driver: loads the library named by the database type (or, for a
// bare name, "qo_db_" and the type), binds "qo_database_vector", opens the plug-in on its own
// copy of the database record and forwards to it. Read-only databases may keep the plug-in's
// tables in memory: "loaddata" copies the fourteen cached types whole at open and closes the
// plug-in; "loadlazy" keeps it open, caches what searches find and fills a kind whole at its first
// index. Primary keys are searched in sorted rows, secondary keys by a scan, and a complete kind
// answers "not found" without asking the plug-in. Writes reach the plug-in of a writable database.
// The open-database record follows QUILLET_MORVANE_REVISION through qo_database.h.
#include "crs/db/qo_db_extern.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/db/qo_db_ff.h"

namespace dbextern {

constexpr int kGeogcs = 0x1, kVertcs = 0x8;
// These are the types that get a table when a database is opened with caching. Calls for a type
// without a table go straight to the plug-in while it is open.
constexpr int kCacheTypes[] = {0x1, 0x2, 0x8, 0x4, 0x10, 0x20, 0x40, 0x80, 0x80000, 0x200, 0x100, 0x400, 0x800,
                               QO_DB_FF_TYPE_EXTENT};
constexpr int kRowGrowth = 16;
// A cached data row is this header followed directly by the type's own data, so the header size is
// also the offset of the data's first member, the object code.
constexpr int kDataHeader = static_cast<int>(sizeof(qo_db_extern_data_row));

qo_db_extern_data* data_of(const qo_database* db) { return static_cast<qo_db_extern_data*>(db->driver_data); }

// Copying through memcpy lets the integer be read from raw row bytes or an untyped key without
// relying on alignment or on the declared type of the memory.
inline int int_at(const void* p, int offset = 0) {
  int v;
  std::memcpy(&v, static_cast<const char*>(p) + offset, sizeof v);
  return v;
}

// Comparing instead of subtracting keeps the result right for codes far apart, where a difference
// could overflow an int.
inline int cmp_int(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

inline char* row_at(qo_vector* v, int i) {
  return static_cast<char*>(v->data) + static_cast<std::size_t>(i) * v->elemsize;
}

int kind_of(int rectype) { return qo_db_ff_kind_index(rectype); }

// ---- Comparators ----------------------------------------------------------------------------

int sort_data_code(const void* a, const void* b) { return cmp_int(int_at(a, kDataHeader), int_at(b, kDataHeader)); }
int sort_exts(const void* a, const void* b) { return cmp_int(int_at(a), int_at(b)); }
int find_data_name(const void* key, const void* row) {
  return qo_strcmp_ci(static_cast<const char*>(key), static_cast<const qo_db_extern_data_row*>(row)->name);
}
// Serves record kinds whose rows begin with the code searched for. The key is a bare int, so only
// the row's first member is compared.
int find_leading_int(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }
// Synonyms: the key's authority compares with the row's exactly (no wildcard).
int find_syns(const void* key, const void* row) {
  // The key is a fixed block with the name in its first 80 bytes and the authority in the 24 after
  // them. Both parts are copied out with a bound, so the comparison works on local strings. The
  // authority decides only between equal names.
  auto r = static_cast<const qo_db_rec_synonym*>(row);
  char name[80], auth[24];
  qo_strncpy(name, static_cast<const char*>(key), sizeof name);
  qo_strncpy(auth, static_cast<const char*>(key) + 80, sizeof auth);
  const int c = qo_strcmp_ci(name, r->synonym);
  return c != 0 ? c : qo_strcmp_ci(auth, r->authority);
}
int find_syns_actual(const void* key, const void* row) {
  auto r = static_cast<const qo_db_rec_synonym*>(row);
  char name[80], auth[24];
  qo_strncpy(name, static_cast<const char*>(key), sizeof name);
  qo_strncpy(auth, static_cast<const char*>(key) + 80, sizeof auth);
  const int c = qo_strcmp_ci(name, r->actual);
  return c != 0 ? c : qo_strcmp_ci(auth, r->authority);
}

// The order of a kind's cached rows; null for rows kept as delivered.
qo_compare_fn sort_order(int type, int rectype) {
  // The order chosen here must agree with the comparator that find_cached uses for a binary search
  // on the same kind. If the two differ, rows that are present will be missed.
  switch (rectype) {
    case QO_DB_REC_DATA: return type == QO_DB_FF_TYPE_EXTENT ? sort_exts : sort_data_code;
    case QO_DB_REC_CODECHANGE: return qo_db_ff_sort_compare_chgs;
    case QO_DB_REC_DEPRECATED: return qo_db_ff_sort_compare_deps;
    case QO_DB_REC_SYNONYM: return qo_db_ff_sort_compare_syns;
    case QO_DB_REC_CODERANGE: return qo_db_ff_sort_compare_rngs;
    case QO_DB_REC_DISPNAME: return qo_db_ff_sort_compare_dsps;
    case QO_DB_REC_DESCRIPTION: return qo_db_ff_sort_compare_dscs;
    case QO_DB_REC_DEFSTRING: return qo_db_ff_sort_compare_defs;
    case QO_DB_REC_AREACODE: return qo_db_ff_sort_compare_acos;
    case QO_DB_REC_VERSION: return qo_db_ff_sort_compare_vers;
    case QO_DB_REC_EXCEPTION: return qo_db_ff_sort_compare_excs;
    case QO_DB_REC_GCSVCS:
      return type == kGeogcs ? qo_db_ff_sort_compare_gves_by_gcs
             : type == kVertcs ? qo_db_ff_sort_compare_gves_by_vcs
                               : nullptr;
    default: return nullptr;  // area information
  }
}

// The first row that does not sort before the key.
int lower_bound(qo_vector* v, const void* key, qo_compare_fn cmp) {
  // Everything before lo sorts below the key and nothing from hi on does. For rows 3, 5, 5, 9 and
  // key 5, hi goes from 4 to 2 to 1, then lo becomes 1, the first of the equal rows. A key above
  // all rows gives the length.
  int lo = 0, hi = qo_vector_length(v);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (cmp(key, row_at(v, mid)) > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int find_binary(qo_vector* v, const void* key, qo_compare_fn cmp) {
  // The bound can be the length of the vector, so the range is tested before the row is touched.
  // The second comparison tells a real match from the place where the key would be inserted.
  const int i = lower_bound(v, key, cmp);
  return i < qo_vector_length(v) && cmp(key, row_at(v, i)) == 0 ? i : -1;
}

int find_scan(qo_vector* v, const void* key, qo_compare_fn cmp) {
  // Used for keys the rows are not sorted by, so each row may have to be compared. With several
  // matches the one that comes first in the cached order is returned.
  const int n = qo_vector_length(v);
  for (int i = 0; i < n; ++i) {
    if (cmp(key, row_at(v, i)) == 0) return i;
  }
  return -1;
}

// The row whose int at the offset is the code, in rows kept in order of that int.
int find_code(const qo_vector* v, int offset, int code) {
  // Does the work of find_binary without a comparator call per step. The offset is added once to
  // the base, and elemsize then steps from one code to the next.
  const char* base = static_cast<const char*>(v->data) + offset;
  int lo = 0, hi = qo_vector_length(v);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (int_at(base + static_cast<std::size_t>(mid) * v->elemsize) < code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < qo_vector_length(v) && int_at(base + static_cast<std::size_t>(lo) * v->elemsize) == code ? lo : -1;
}

// The cached row of a key of a kind; -1 when none (or the key kind is not answered from memory).
int find_cached(int type, int rectype, qo_vector* v, const void* key, int keykind) {
  const bool extent = type == QO_DB_FF_TYPE_EXTENT;
  // Record type and key kind are folded into one number so that a single switch can choose the
  // search. This stays unambiguous as long as key kinds are below 16.
  switch (rectype * 16 + keykind) {
    case QO_DB_REC_DATA * 16 + QO_DB_KEY_CODE: return find_code(v, extent ? 0 : kDataHeader, int_at(key));
    case QO_DB_REC_DATA * 16 + QO_DB_KEY_NAME: return extent ? -1 : find_scan(v, key, find_data_name);
    case QO_DB_REC_CODECHANGE * 16 + QO_DB_KEY_OLDCODE: return find_binary(v, key, find_leading_int);
    case QO_DB_REC_CODECHANGE * 16 + QO_DB_KEY_NEWCODE: return find_scan(v, key, qo_db_ff_find_compare_chgs_new);
    case QO_DB_REC_DEPRECATED * 16 + QO_DB_KEY_CODE:
    case QO_DB_REC_DISPNAME * 16 + QO_DB_KEY_CODE:
    case QO_DB_REC_DESCRIPTION * 16 + QO_DB_KEY_CODE:
    case QO_DB_REC_AREACODE * 16 + QO_DB_KEY_CODE:
    case QO_DB_REC_VERSION * 16 + QO_DB_KEY_CODE: return find_binary(v, key, find_leading_int);
    case QO_DB_REC_SYNONYM * 16 + QO_DB_KEY_SYNONYM: return find_binary(v, key, find_syns);
    case QO_DB_REC_SYNONYM * 16 + QO_DB_KEY_ACTUAL: return find_scan(v, key, find_syns_actual);
    case QO_DB_REC_DEFSTRING * 16 + QO_DB_KEY_CODE: return find_scan(v, key, find_leading_int);
    // Definition strings are kept in name order, so the name is their fast key and the code above
    // needs a scan.
    case QO_DB_REC_DEFSTRING * 16 + QO_DB_KEY_NAME: return find_binary(v, key, qo_db_ff_find_compare_defs_name);
    case QO_DB_REC_EXCEPTION * 16 + QO_DB_KEY_CODEPAIR: return find_binary(v, key, qo_db_ff_find_compare_excs);
    case QO_DB_REC_GCSVCS * 16 + QO_DB_KEY_CODEPAIR:
      if (type == kGeogcs) return find_binary(v, key, qo_db_ff_find_compare_gves_by_gcs);
      if (type == kVertcs) return find_binary(v, key, qo_db_ff_find_compare_gves_by_vcs);
      return -1;
    default: return -1;
  }
}

// Frees the definition-string copies of cached data rows from position from on.
void free_defstrings(qo_vector* v, int from) {
  const int n = qo_vector_length(v);
  for (int i = from; i < n; ++i) {
    auto r = reinterpret_cast<qo_db_extern_data_row*>(row_at(v, i));
    std::free(r->defstring);
    // Clearing the pointer makes a second call on the same rows harmless and keeps them from
    // pointing at freed memory.
    r->defstring = nullptr;
  }
}

// The one rule for which rows own heap memory. Wherever such a row is dropped, overwritten or
// emptied, its definition string has to be freed first, because the vector handles rows as plain
// bytes.
bool owns_defstrings(int type, int rectype) { return rectype == QO_DB_REC_DATA && type != QO_DB_FF_TYPE_EXTENT; }

// Puts a row found by the plug-in into its place in a lazily filled kind: a row of the same key is
// replaced, an unordered kind appends. A row that cannot be cached is dropped.
void cache_found(qo_db_extern_obj_tbl* t, int rectype, const qo_database_rec* rec) {
  const int k = kind_of(rectype);
  qo_vector* v = t->rows[k];
  if (v == nullptr) return;
  auto row = static_cast<char*>(std::calloc(1, static_cast<std::size_t>(v->elemsize)));
  if (row == nullptr) return;
  qo_db_extern_obj_to_cache(t->type, rectype, rec, row);
  // From here on the temporary row may own a definition string. The paths below either pass that
  // pointer to the vector with the row's bytes or free it.
  const bool owned = owns_defstrings(t->type, rectype);
  const qo_compare_fn cmp = sort_order(t->type, rectype);
  int i = qo_vector_length(v);
  if (cmp != nullptr) {
    int lo = 0, hi = qo_vector_length(v);
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (cmp(row, row_at(v, mid)) > 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    i = lo;
    // A row can already be present when the key kind is not answered from memory. An extent
    // searched by name, for instance, goes to the plug-in each time while its cache is incomplete.
    // The old string is freed before the new bytes replace its pointer.
    if (i < qo_vector_length(v) && cmp(row, row_at(v, i)) == 0) {
      if (owned) std::free(reinterpret_cast<qo_db_extern_data_row*>(row_at(v, i))->defstring);
      std::memcpy(row_at(v, i), row, v->elemsize);
      std::free(row);
      return;
    }
  }
  if (qo_vector_add(v, row) != 0) {
    if (owned) std::free(reinterpret_cast<qo_db_extern_data_row*>(row)->defstring);
    std::free(row);
    return;
  }
  // The new row was appended and is now moved into place. With codes 10 and 30 and a new 20, i is
  // 1: the rows go from 10, 30, 20 to 10, 30, 30 and then to 10, 20, 30. The blocks overlap, hence
  // memmove; the temporary row still holds the new bytes.
  const int n = qo_vector_length(v);
  if (i < n - 1) {
    std::memmove(row_at(v, i + 1), row_at(v, i), static_cast<std::size_t>(n - 1 - i) * v->elemsize);
    std::memcpy(row_at(v, i), row, v->elemsize);
  }
  // Only the buffer is freed. The definition string now belongs to the copy in the vector.
  std::free(row);
}

int free_plugin_and_fail(qo_db_extern_data* data, qo_database* plugin, int mode) {
  // Shared exit for failures after the library step of qo_db_extern_open. The plug-in is not
  // closed here, since it never opened successfully. The library may still be null when loading it
  // was what failed.
  if (data->lib != nullptr) qo_loadlib_close(data->lib, (mode & QO_DB_MODE_NOUNLOAD) == 0 ? 1 : 0);
  std::free(plugin);
  std::free(data);
  return -1;
}

bool has_directory(const char* name) { return std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr; }

// The write operations: forwarded to the plug-in of a writable database, refused (502) otherwise.
template <class Call>
int forward_write(qo_database* db, qo_errext* err, bool copy_mask, Call call) {
  qo_err_clear(err);
  qo_db_extern_data* d = data_of(db);
  // A null plug-in pointer is tested along with the mode because the "loaddata" mode closes the
  // plug-in after copying its tables.
  if ((db->mode & QO_DB_MODE_WRITE) == 0 || d == nullptr || d->db == nullptr) {
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 502, db->path);
    return -1;
  }
  const int rc = call(d->db);
  // Creating or deleting tables can change which object types the plug-in has, and count, index
  // and search test db->objtypes before anything else. Without this copy they would go by the old
  // set.
  if (rc == 0 && copy_mask) db->objtypes = d->db->objtypes;
  return rc;
}

}  // namespace dbextern

using namespace dbextern;

extern "C" {

// The entries are positional, so their order must be that of the members of qo_db_vector.
const qo_db_vector qo_db_extern_vector_tbl = {
    qo_db_extern_open,   qo_db_extern_close,  qo_db_extern_create, qo_db_extern_delete,
    qo_db_extern_flush,  qo_db_extern_addrec, qo_db_extern_updrec, qo_db_extern_delrec,
    qo_db_extern_count,  qo_db_extern_index,  qo_db_extern_search,
};

const qo_db_vector* qo_db_extern_vector(void) { return &qo_db_extern_vector_tbl; }

int qo_db_extern_cache_size(int type, int rectype) {
  switch (rectype) {
    case QO_DB_REC_DATA:
      // Extents are cached as bare records. Other objects get the header plus only the data size
      // of their type, so the rows of a small type do not take the space of the largest one.
      return type == QO_DB_FF_TYPE_EXTENT ? static_cast<int>(sizeof(qo_db_rec_extent))
                                          : kDataHeader + qo_database_data_size(type);
    default: return qo_db_ff_aux_record_size(rectype);
  }
}

void qo_db_extern_obj_to_cache(int type, int rectype, const qo_database_rec* rec, void* row) {
  const int size = qo_db_extern_cache_size(type, rectype);
  if (!owns_defstrings(type, rectype)) {
    std::memcpy(row, rec->bytes, static_cast<std::size_t>(size));
    return;
  }
  auto r = static_cast<qo_db_extern_data_row*>(row);
  // The row is cleared first, so the definition string pointer is null unless a copy is made
  // below. A null pointer reads back as an empty string in qo_db_extern_cache_to_obj.
  std::memset(r, 0, static_cast<std::size_t>(size));
  qo_strncpy(r->name, rec->obj.name, sizeof r->name);
  qo_strncpy_u(r->uname, rec->obj.dispname, 80);
  qo_strncpy(r->authname, rec->obj.authname, sizeof r->authname);
  qo_strncpy(r->authver, rec->obj.authver, sizeof r->authver);
  // The text has a large fixed buffer in the record but is often short or empty, so the row holds
  // just a pointer to a copy of the needed length. The bound leaves room for a terminator even
  // when the buffer is full.
  const std::size_t len = strnlen(rec->obj.defstring, sizeof rec->obj.defstring - 1);
  if (len > 0) {
    r->defstring = static_cast<char*>(std::malloc(len + 1));
    if (r->defstring != nullptr) {
      std::memcpy(r->defstring, rec->obj.defstring, len);
      r->defstring[len] = 0;
    }
  }
  r->type = type;
  r->status = rec->obj.status;
  std::memcpy(static_cast<char*>(row) + kDataHeader, &rec->obj.data, static_cast<std::size_t>(size - kDataHeader));
}

void qo_db_extern_cache_to_obj(int type, int rectype, const void* row, qo_database_rec* rec) {
  const int size = qo_db_extern_cache_size(type, rectype);
  if (!owns_defstrings(type, rectype)) {
    std::memcpy(rec->bytes, row, static_cast<std::size_t>(size));
    return;
  }
  // The cached fields are whole, terminated copies of the record's: they copy back as blocks.
  auto r = static_cast<const qo_db_extern_data_row*>(row);
  std::memcpy(rec->obj.name, r->name, sizeof rec->obj.name);
  std::memcpy(rec->obj.dispname, r->uname, sizeof rec->obj.dispname);
  std::memcpy(rec->obj.authname, r->authname, sizeof rec->obj.authname);
  std::memcpy(rec->obj.authver, r->authver, sizeof rec->obj.authver);
  if (r->defstring != nullptr) {
    qo_strncpy(rec->obj.defstring, r->defstring, sizeof rec->obj.defstring);
  } else {
    rec->obj.defstring[0] = 0;
  }
  rec->obj.status = r->status;
  // The header has no database id, so the field is set to 0 to keep a value left in the caller's
  // record from passing as this row's.
  rec->obj.dbid = 0;
  std::memcpy(&rec->obj.data, static_cast<const char*>(row) + kDataHeader, static_cast<std::size_t>(size - kDataHeader));
}

void qo_db_extern_delvec(qo_vector* rows, int rectype) {
  if (rows == nullptr) return;
  // Only data rows of types other than extents carry the header with a definition string; they
  // are at least a header long.
  if (rectype == QO_DB_REC_DATA && rows->elemsize > kDataHeader) free_defstrings(rows, 0);
  qo_vector_destroy(rows);
}

// The list has one entry per cached type, so a linear walk is enough. A null answer tells count,
// index and search to use the plug-in directly.
qo_db_extern_obj_tbl* qo_db_extern_obj_tbl_find(qo_db_extern_obj_tbl* first, int type) {
  for (qo_db_extern_obj_tbl* t = first; t != nullptr; t = t->next) {
    if (t->type == type) return t;
  }
  return nullptr;
}

int qo_db_extern_obj_tbl_load_all(qo_database* plugin, qo_db_extern_obj_tbl* t, int type, int rectype, int count) {
  const int k = kind_of(rectype);
  if (k < 0 || plugin == nullptr) return -1;
  // In lazy mode earlier searches may have put rows here already. They are removed before the full
  // load, which would otherwise hold them twice. Their strings go first, as emptying the vector
  // does not free them.
  if (t->rows[k] != nullptr) {
    if (owns_defstrings(type, rectype)) free_defstrings(t->rows[k], 0);
    qo_vector_empty(t->rows[k]);
  } else {
    t->rows[k] = qo_vector_create(qo_db_extern_cache_size(type, rectype), count, kRowGrowth);
    if (t->rows[k] == nullptr) return -1;
  }
  qo_vector* v = t->rows[k];
  auto rec = static_cast<qo_database_rec*>(std::malloc(sizeof(qo_database_rec)));
  auto row = static_cast<char*>(std::malloc(static_cast<std::size_t>(v->elemsize)));
  if (rec != nullptr && row != nullptr) {
    for (int i = 0; i < count; ++i) {
      std::memset(rec, 0, sizeof *rec);
      // A record the plug-in fails to deliver is passed over and the others are still loaded, so
      // the vector may end up shorter than count.
      if (plugin->driver->index == nullptr || plugin->driver->index(plugin, type, rectype, i, rec) != 0) continue;
      qo_db_extern_obj_to_cache(type, rectype, rec, row);
      if (qo_vector_add(v, row) != 0 && owns_defstrings(type, rectype)) {
        std::free(reinterpret_cast<qo_db_extern_data_row*>(row)->defstring);
      }
    }
  }
  std::free(rec);
  std::free(row);
  const qo_compare_fn cmp = sort_order(type, rectype);
  // Sorting once after the loop is cheaper than inserting in order, and the binary searches depend
  // on it. Index positions therefore follow the cached order, not the plug-in's.
  if (cmp != nullptr) qo_vector_sort(v, cmp);
  // What the plug-in could not deliver now it will not deliver on the next index either.
  t->whole[k] = 1;
  return 0;
}

int qo_db_extern_obj_tbl_load(qo_db_extern_data* data, int type, int whole) {
  qo_database* p = data->db;
  if (p == nullptr || (p->objtypes & type) == 0) return 0;
  auto t = static_cast<qo_db_extern_obj_tbl*>(std::calloc(1, sizeof(qo_db_extern_obj_tbl)));
  if (t == nullptr) return -1;
  t->type = type;
  // The table is linked in before its kinds are filled, so qo_db_extern_close finds and frees
  // whatever was loaded.
  t->next = data->tables;
  data->tables = t;
  for (int k = 0; k < QO_DB_EXTERN_KINDS; ++k) {
    const int rectype = 1 << k;
    // The count is kept even if no row is loaded yet. Lazy mode reports it from qo_db_extern_count
    // and compares it with the number of rows held to see whether a kind is complete.
    t->count[k] = p->driver->count != nullptr ? p->driver->count(p, type, rectype) : 0;
    if (t->count[k] < 0) t->count[k] = 0;
    if (whole != 0) {
      qo_db_extern_obj_tbl_load_all(p, t, type, rectype, t->count[k]);
    } else {
      t->rows[k] = qo_vector_create(qo_db_extern_cache_size(type, rectype), 0, kRowGrowth);
    }
  }
  return 0;
}

void qo_db_extern_close_dll(qo_db_extern_data* data) {
  if (data == nullptr || data->db == nullptr) return;
  qo_database* p = data->db;
  // The order matters: the driver's close function is code inside the library, so it must run
  // before the library is released, and p->mode must be read before p is freed.
  if (p->driver != nullptr && p->driver->close != nullptr) p->driver->close(p);
  qo_loadlib_close(data->lib, (p->mode & QO_DB_MODE_NOUNLOAD) == 0 ? 1 : 0);
  data->lib = nullptr;
  std::free(p);
  data->db = nullptr;
}

int qo_db_extern_open(qo_database* db, qo_errext* err) {
  // The mode is noted at entry for the failure exits, which need the caller's "no unload" flag
  // whatever the plug-in does to its own copy.
  const int mode = db->mode;
  qo_err_clear(err);
  if (db->type[0] == 0) {
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 503, db->path);
    return -1;
  }
  auto data = static_cast<qo_db_extern_data*>(std::calloc(1, sizeof(qo_db_extern_data)));
  auto p = static_cast<qo_database*>(std::calloc(1, sizeof(qo_database)));
  if (data == nullptr || p == nullptr) {
    std::free(data);
    std::free(p);
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_MEMORY, 1, db->path);
    return -1;
  }
  qo_strncpy(p->type, db->type, sizeof p->type);
  qo_strncpy(p->path, db->path, sizeof p->path);
  qo_strncpy(p->language, db->language, sizeof p->language);
  qo_strncpy(p->useropts, db->useropts, sizeof p->useropts);
  qo_strncpy(p->authname, db->authname, sizeof p->authname);
  qo_strncpy(p->authver, db->authver, sizeof p->authver);
  p->id = db->id;
  p->report = qo_err_fmt;
  p->objtypes = db->objtypes;
  p->rectypes = db->rectypes;
  p->mode = db->mode;
  p->status = db->status;
  p->version_major = db->version_major;
  p->version_minor = db->version_minor;
  p->version_release = db->version_release;
  p->driver_options = db->driver_options;
  p->driver_format = db->driver_format;

  data->lib = qo_loadlib_open(db->type);
  // The type is tried as given first, and the prefix is added only when it has no directory part.
  // A type "abc" is tried as "abc" and then as "qo_db_abc". The 8 extra bytes hold the 6 letters
  // of the prefix.
  if (data->lib == nullptr && !has_directory(db->type)) {
    char name[sizeof db->type + 8];
    std::snprintf(name, sizeof name, "qo_db_%s", db->type);
    data->lib = qo_loadlib_open(name);
  }
  if (data->lib == nullptr) {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 510, db->path, 's', db->type);
    return free_plugin_and_fail(data, p, mode);
  }
  auto entry = reinterpret_cast<qo_database_vector_rtn>(qo_loadlib_address(data->lib, "qo_database_vector"));
  if (entry == nullptr) {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 508, db->path, 's', "qo_database_vector");
    return free_plugin_and_fail(data, p, mode);
  }
  p->driver = entry();
  if (p->driver == nullptr) {
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 511, db->path);
    return free_plugin_and_fail(data, p, mode);
  }
  if (p->driver->open == nullptr || p->driver->open(p, err) != 0) return free_plugin_and_fail(data, p, mode);

  // Opening may have changed the plug-in's record, so its mode, types, versions and authority are
  // taken over. The tests below rely on this mode and not on the one the caller asked for.
  db->mode = p->mode;
  db->objtypes = p->objtypes;
  db->rectypes = p->rectypes;
  db->version_major = p->version_major;
  db->version_minor = p->version_minor;
  db->version_release = p->version_release;
  db->status = p->status;
  qo_strncpy(db->authname, p->authname, sizeof db->authname);
  qo_strncpy(db->authver, p->authver, sizeof db->authver);
  data->db = p;
  db->driver_data = data;
  // A writable database is never cached. Writes go to the plug-in without touching any table here,
  // so cached rows would grow stale.
  if ((db->mode & QO_DB_MODE_WRITE) != 0) db->mode &= ~(QO_DB_MODE_LOADDATA | QO_DB_MODE_LOADLAZY);
  if ((db->mode & (QO_DB_MODE_LOADDATA | QO_DB_MODE_LOADLAZY)) != 0) {
    const int whole = (db->mode & QO_DB_MODE_LOADDATA) != 0 ? 1 : 0;
    for (int type : kCacheTypes) {
      if ((db->objtypes & type) != 0) qo_db_extern_obj_tbl_load(data, type, whole);
    }
    // Every table has to be filled before this call, because data->db is null afterwards and
    // nothing more can be fetched.
    if (whole != 0) qo_db_extern_close_dll(data);
    db->mode |= QO_DB_MODE_INMEMORY;
  }
  data->mode = db->mode;
  return 0;
}

void qo_db_extern_close(qo_database* db) {
  qo_db_extern_data* d = data_of(db);
  if (d == nullptr) return;
  // Does nothing if the plug-in was already closed after a full load. The tables are separate
  // memory and are freed below in both cases.
  qo_db_extern_close_dll(d);
  for (qo_db_extern_obj_tbl* t = d->tables; t != nullptr;) {
    qo_db_extern_obj_tbl* next = t->next;
    for (int k = 0; k < QO_DB_EXTERN_KINDS; ++k) {
      // The table knows its type, so the choice between freeing strings and destroying plain rows
      // is made from the type and not from the row size.
      if (owns_defstrings(t->type, 1 << k)) {
        qo_db_extern_delvec(t->rows[k], 1 << k);
      } else {
        qo_vector_destroy(t->rows[k]);
      }
    }
    std::free(t);
    t = next;
  }
  std::free(d);
  db->driver_data = nullptr;
}

int qo_db_extern_create(qo_database* db, int objtype, int rectype, qo_errext* err) {
  // Each write entry passes a small lambda to forward_write, which has already made sure that the
  // plug-in is open and writable. An entry the plug-in does not provide answers -1.
  return forward_write(db, err, true, [&](qo_database* p) {
    return p->driver->create != nullptr ? p->driver->create(p, objtype, rectype, err) : -1;
  });
}

int qo_db_extern_delete(qo_database* db, int objtype, int rectype, qo_errext* err) {
  return forward_write(db, err, true, [&](qo_database* p) {
    return p->driver->del != nullptr ? p->driver->del(p, objtype, rectype, err) : -1;
  });
}

int qo_db_extern_flush(qo_database* db, int objtype, int rectype, qo_errext* err) {
  return forward_write(db, err, true, [&](qo_database* p) {
    return p->driver->flush != nullptr ? p->driver->flush(p, objtype, rectype, err) : -1;
  });
}

int qo_db_extern_addrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err) {
  return forward_write(db, err, true, [&](qo_database* p) {
    return p->driver->addrec != nullptr ? p->driver->addrec(p, objtype, rectype, rec, err) : -1;
  });
}

int qo_db_extern_updrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err) {
  return forward_write(db, err, true, [&](qo_database* p) {
    return p->driver->updrec != nullptr ? p->driver->updrec(p, objtype, rectype, rec, err) : -1;
  });
}

int qo_db_extern_delrec(qo_database* db, int objtype, int rectype, const void* key, qo_errext* err) {
  // Deleting a record is the one write that does not copy the object types back, hence the false.
  return forward_write(db, err, false, [&](qo_database* p) {
    return p->driver->delrec != nullptr ? p->driver->delrec(p, objtype, rectype, key, err) : -1;
  });
}

int qo_db_extern_count(qo_database* db, int objtype, int rectype) {
  qo_db_extern_data* d = data_of(db);
  if (d == nullptr || (db->objtypes & objtype) == 0) return 0;
  qo_db_extern_obj_tbl* t = qo_db_extern_obj_tbl_find(d->tables, objtype);
  if (t != nullptr) {
    const int k = kind_of(rectype);
    // For a cached type this is the plug-in's count taken at open, not the number of rows held so
    // far, so lazy mode gives the full number before anything is loaded.
    return k >= 0 ? t->count[k] : 0;
  }
  qo_database* p = d->db;
  return p != nullptr && p->driver->count != nullptr ? p->driver->count(p, objtype, rectype) : 0;
}

int qo_db_extern_index(qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec) {
  qo_db_extern_data* d = data_of(db);
  if (d == nullptr || rec == nullptr || (db->objtypes & objtype) == 0) return -1;
  qo_db_extern_obj_tbl* t = qo_db_extern_obj_tbl_find(d->tables, objtype);
  qo_database* p = d->db;
  if (t == nullptr) {
    return p != nullptr && p->driver->index != nullptr ? p->driver->index(p, objtype, rectype, i, rec) : -1;
  }
  const int k = kind_of(rectype);
  if (k < 0) return -1;
  // The first index of a lazily cached kind loads it whole, since positions mean nothing in a
  // partly filled, sorted vector. The whole flag stops a kind with undeliverable records from
  // being loaded again on each call.
  if (p != nullptr && t->whole[k] == 0 && qo_vector_length(t->rows[k]) < t->count[k]) {
    qo_db_extern_obj_tbl_load_all(p, t, objtype, rectype, t->count[k]);
  }
  const void* row = qo_vector_get_ptr(t->rows[k], i);
  if (row == nullptr) return -1;
  qo_db_extern_cache_to_obj(objtype, rectype, row, rec);
  return 0;
}

int qo_db_extern_search(qo_database* db, int objtype, int rectype, const void* key, int keykind,
                        qo_database_rec* rec) {
  qo_db_extern_data* d = data_of(db);
  if (d == nullptr || key == nullptr || rec == nullptr || (db->objtypes & objtype) == 0) return -1;
  qo_db_extern_obj_tbl* t = qo_db_extern_obj_tbl_find(d->tables, objtype);
  const int k = kind_of(rectype);
  if (t != nullptr) {
    // Code ranges and area information of a cached type cannot be searched by key, so they are
    // refused without asking the plug-in.
    if (k < 0 || rectype == QO_DB_REC_CODERANGE || rectype == QO_DB_REC_AREAINFO) return -1;
    qo_vector* v = t->rows[k];
    const int i = v != nullptr ? find_cached(objtype, rectype, v, key, keykind) : -1;
    if (i >= 0) {
      qo_db_extern_cache_to_obj(objtype, rectype, row_at(v, i), rec);
      return 0;
    }
    if (qo_vector_length(v) >= t->count[k]) return -1;  // the cache is complete
  }
  qo_database* p = d->db;
  if (p == nullptr || p->driver->search == nullptr) return -1;
  const int rc = p->driver->search(p, objtype, rectype, key, keykind, rec);
  // Only successful searches are remembered. A key that was not found is asked of the plug-in
  // again next time, until the kind is complete.
  if (rc == 0 && t != nullptr && (d->mode & QO_DB_MODE_LOADLAZY) != 0) cache_found(t, rectype, rec);
  return rc;
}

}  // extern "C"
