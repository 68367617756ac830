// Driver operations of the flat-file engine: open (directory checks, then the backend's load),
// close and flush (the backend's save), the write operations that change the in-memory tables
// and mark the kinds they touch, and count, index and search over the sorted row arrays. The
// engine opens no file itself; everything format-bound goes through the database's
// qo_db_ff_format.
// The open-database record follows QUILLET_MORVANE_REVISION through qo_database.h.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_version.h"
#include "crs/db/qo_db_ff.h"

namespace ffengine {

constexpr int kGeogcs = 0x1, kVertcs = 0x8;
constexpr int kAreainfoTypes = 0xb;       // geogcs, projcs, vertcs
constexpr int kAreacodeTypes = 0x8009f;   // geogcs, projcs, geoxyzcs, vertcs, hvcoordsys, geogtran, verttran

const qo_db_ff_format* format_of(const qo_database* db) {
  return static_cast<const qo_db_ff_format*>(db->driver_format);
}
qo_db_ff_table* first_table(const qo_database* db) { return static_cast<qo_db_ff_table*>(db->driver_data); }
qo_db_ff_table* table_of(const qo_database* db, int objtype) {
  return qo_db_ff_obj_tbl_find(first_table(db), objtype);
}

bool writable(qo_database* db, qo_errext* err) {
  if ((db->mode & QO_DB_MODE_WRITE) != 0) return true;
  qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 502, db->path);
  return false;
}

int db_error(qo_database* db, qo_errext* err, int status = -1) {
  qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 501, db->path);
  return status;
}

void mark(qo_database* db, qo_db_ff_table* t, int rectype) {
  if (rectype == QO_DB_REC_DATA) qo_db_ff_names_changed(t);
  t->modified[qo_db_ff_kind_index(rectype)] = 1;
  db->objtypes |= t->type;
  db->rectypes |= rectype;
}

// Whether a table of the type may hold rows of the kind at all.
bool kind_allowed(const qo_db_ff_table* t, int rectype) {
  switch (rectype) {
    case QO_DB_REC_DATA: return t->datalen > 0;
    case QO_DB_REC_AREAINFO: return (t->type & kAreainfoTypes) != 0;
    case QO_DB_REC_AREACODE: return (t->type & kAreacodeTypes) != 0;
    case QO_DB_REC_GCSVCS: return t->type == kGeogcs || t->type == kVertcs;
    default: return qo_db_ff_kind_index(rectype) >= 0;
  }
}

inline int int_at(const void* p, int i = 0) {
  int v;
  std::memcpy(&v, static_cast<const char*>(p) + i * sizeof(int), sizeof v);
  return v;
}

// A search key in its comparator's shape, and the comparator that orders the kind's rows.
struct Key {
  alignas(8) unsigned char bytes[sizeof(qo_uchar) * (80 + 256)];
  qo_compare_fn cmp = nullptr;
};

void name_key(Key* k, const char* name, const char* authority) {
  std::memset(k->bytes, 0, sizeof k->bytes);
  qo_strncpy(reinterpret_cast<char*>(k->bytes), name, 80);
  qo_strncpy(reinterpret_cast<char*>(k->bytes) + 80, authority, 24);
}

// The key of a row (of the record-kind row layout) under the kind's primary order.
bool row_key(const qo_db_ff_table* t, int rectype, const void* row, Key* k) {
  std::memset(k->bytes, 0, sizeof k->bytes);
  switch (rectype) {
    case QO_DB_REC_DATA:
      std::memcpy(k->bytes, static_cast<const char*>(row) + QO_DB_FF_HEADER_SIZE, sizeof(int));
      k->cmp = t->type == QO_DB_FF_TYPE_EXTENT ? qo_db_ff_find_compare_exts : qo_db_ff_find_compare_data_code;
      return true;
    case QO_DB_REC_SYNONYM: {
      auto s = static_cast<const qo_db_rec_synonym*>(row);
      name_key(k, s->synonym, s->authority);
      k->cmp = qo_db_ff_find_compare_syns_s;
      return true;
    }
    case QO_DB_REC_DEFSTRING:
      qo_strncpy(reinterpret_cast<char*>(k->bytes), static_cast<const qo_db_rec_defstring*>(row)->macro, 80);
      k->cmp = qo_db_ff_find_compare_defs_name;
      return true;
    case QO_DB_REC_AREAINFO: {
      auto a = static_cast<const qo_db_rec_areainfo*>(row);
      auto u = reinterpret_cast<qo_uchar*>(k->bytes);
      std::memcpy(u, a->area, sizeof a->area);
      std::memcpy(u + 80, a->folder, sizeof a->folder);
      k->cmp = qo_db_ff_find_compare_infs;
      return true;
    }
    case QO_DB_REC_CODERANGE:
    case QO_DB_REC_EXCEPTION:
    case QO_DB_REC_GCSVCS:
      std::memcpy(k->bytes, row, 2 * sizeof(int));
      break;
    default:
      std::memcpy(k->bytes, row, sizeof(int));
      break;
  }
  switch (rectype) {
    case QO_DB_REC_CODECHANGE: k->cmp = qo_db_ff_find_compare_chgs_old; break;
    case QO_DB_REC_DEPRECATED: k->cmp = qo_db_ff_find_compare_deps; break;
    case QO_DB_REC_CODERANGE: k->cmp = qo_db_ff_find_compare_rngs; break;
    case QO_DB_REC_DISPNAME: k->cmp = qo_db_ff_find_compare_dsps; break;
    case QO_DB_REC_DESCRIPTION: k->cmp = qo_db_ff_find_compare_dscs; break;
    case QO_DB_REC_AREACODE: k->cmp = qo_db_ff_find_compare_acos; break;
    case QO_DB_REC_VERSION: k->cmp = qo_db_ff_find_compare_vers; break;
    case QO_DB_REC_EXCEPTION: k->cmp = qo_db_ff_find_compare_excs; break;
    case QO_DB_REC_GCSVCS:
      k->cmp = t->type == kVertcs ? qo_db_ff_find_compare_gves_by_vcs : qo_db_ff_find_compare_gves_by_gcs;
      break;
    default: return false;
  }
  return true;
}

inline char* row_ptr(qo_vector* v, int i) { return static_cast<char*>(v->data) + static_cast<std::size_t>(i) * v->elemsize; }

// The first row that does not sort before the key (binary search over the sorted rows).
inline int lower_bound(qo_vector* v, const Key& k) {
  int lo = 0, hi = qo_vector_length(v);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (k.cmp(k.bytes, row_ptr(v, mid)) > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The row equal to the key under its comparator, or -1.
inline int find_sorted(qo_vector* v, const Key& k) {
  if (v == nullptr) return -1;
  const int i = lower_bound(v, k);
  return i < qo_vector_length(v) && k.cmp(k.bytes, row_ptr(v, i)) == 0 ? i : -1;
}

// The first row whose int at the offset equals the code, by a binary search over rows kept in
// order of that int (the code searches of data rows and of the tables keyed by one code).
int find_int(const qo_vector* v, int offset, int code) {
  const char* base = static_cast<const char*>(v->data) + offset;
  int lo = 0, hi = qo_vector_length(v);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    int c;
    std::memcpy(&c, base + static_cast<std::size_t>(mid) * v->elemsize, sizeof c);
    if (c < code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo >= qo_vector_length(v)) return -1;
  int c;
  std::memcpy(&c, base + static_cast<std::size_t>(lo) * v->elemsize, sizeof c);
  return c == code ? lo : -1;
}

int find_linear(qo_vector* v, const void* key, qo_compare_fn cmp) {
  const int n = qo_vector_length(v);
  for (int i = 0; i < n; ++i) {
    if (cmp(key, row_ptr(v, i)) == 0) return i;
  }
  return -1;
}

// The first row whose leading int is the code, by a scan (macros are kept in name order).
int find_leading_code(const qo_vector* v, int code) {
  const int n = qo_vector_length(v);
  const char* p = n > 0 ? static_cast<const char*>(v->data) : nullptr;
  for (int i = 0; i < n; ++i, p += v->elemsize) {
    int c;
    std::memcpy(&c, p, sizeof c);
    if (c == code) return i;
  }
  return -1;
}

// The data rows in order of the name hash (qo_str_hashcode, which equal names share), then code
// order: pairs {hash, row}. Null when it cannot be built (no memory).
const int* name_order(qo_db_ff_table* t, qo_vector* v) {
  const int n = qo_vector_length(v);
  if (t->name_order_count == n && (n == 0 || t->name_order != nullptr)) return t->name_order;
  std::free(t->name_order);
  t->name_order = static_cast<int*>(std::malloc(static_cast<std::size_t>(n > 0 ? n : 1) * 2 * sizeof(int)));
  t->name_order_count = -1;
  if (t->name_order == nullptr) return nullptr;
  auto pairs = reinterpret_cast<std::pair<int, int>*>(t->name_order);
  for (int i = 0; i < n; ++i) pairs[i] = {qo_str_hashcode(reinterpret_cast<const qo_db_ff_rec*>(row_ptr(v, i))->name), i};
  std::sort(pairs, pairs + n);  // rows are in code order: equal hashes keep it
  t->name_order_count = n;
  return t->name_order;
}

// The first row in code order whose name equals the key, through the name order (a scan when it
// cannot be built).
int find_by_name(qo_db_ff_table* t, qo_vector* v, const char* name) {
  const int* order = name_order(t, v);
  if (order == nullptr) return find_linear(v, name, qo_db_ff_find_compare_data_name);
  auto pairs = reinterpret_cast<const std::pair<int, int>*>(order);
  const int n = qo_vector_length(v);
  const int hash = qo_str_hashcode(name);
  for (auto p = std::lower_bound(pairs, pairs + n, std::pair<int, int>{hash, -1}); p != pairs + n && p->first == hash;
       ++p) {
    if (qo_db_ff_find_compare_data_name(name, row_ptr(v, p->second)) == 0) return p->second;
  }
  return -1;
}

// Inserts the row at position i, moving the later rows up; 0, or -1 when the array cannot grow
// (it is then left as it was).
int insert_at(qo_vector* v, int i, const void* row) {
  if (qo_vector_add(v, row) != 0) return -1;
  const int n = qo_vector_length(v);
  if (i < n - 1) {
    std::memmove(row_ptr(v, i + 1), row_ptr(v, i), static_cast<std::size_t>(n - 1 - i) * v->elemsize);
    std::memcpy(row_ptr(v, i), row, v->elemsize);
  }
  return 0;
}

// Puts the row in its place: a row with an equal key is overwritten, else the row goes before the
// first row that sorts after it. This is the place a scan from the first row finds.
int insert_sorted(qo_vector* v, const Key& k, const void* row) {
  const int i = lower_bound(v, k);
  if (i < qo_vector_length(v) && k.cmp(k.bytes, row_ptr(v, i)) == 0) {
    std::memcpy(row_ptr(v, i), row, v->elemsize);
    return 0;
  }
  return insert_at(v, i, row);
}

// Area information may hold several systems under one category and area name: a new row goes
// after those of its key.
int insert_after_equals(qo_vector* v, const Key& k, const void* row) {
  int i = lower_bound(v, k);
  while (i < qo_vector_length(v) && k.cmp(k.bytes, row_ptr(v, i)) == 0) ++i;
  return insert_at(v, i, row);
}

// Code changes and GCS-VCS pairs relate one code to several (a code replaced by two, a geographic
// system paired with several vertical ones): a row replaces only the row of the same two codes,
// and otherwise goes after the rows of its key.
int insert_pair(qo_vector* v, const Key& k, const void* row) {
  int i = lower_bound(v, k);
  for (; i < qo_vector_length(v) && k.cmp(k.bytes, row_ptr(v, i)) == 0; ++i) {
    if (std::memcmp(row_ptr(v, i), row, 2 * sizeof(int)) == 0) {
      std::memcpy(row_ptr(v, i), row, v->elemsize);
      return 0;
    }
  }
  return insert_at(v, i, row);
}

// The area-information row of the same key and code, or -1.
int find_areainfo(qo_vector* v, const Key& k, int code) {
  for (int i = v != nullptr ? lower_bound(v, k) : 0; v != nullptr && i < qo_vector_length(v); ++i) {
    if (k.cmp(k.bytes, row_ptr(v, i)) != 0) break;
    if (int_at(row_ptr(v, i)) == code) return i;
  }
  return -1;
}

// A definition macro: the row of the same code goes, and the new row takes its place in macro-name
// order (replacing a row of the same name), so that searches by name and code both hold at once.
int insert_macro(qo_vector* v, const qo_db_rec_defstring* row) {
  const int old = find_leading_code(v, row->code);
  if (old >= 0) qo_vector_del(v, old);
  Key k;
  qo_strncpy(reinterpret_cast<char*>(k.bytes), row->macro, 80);
  k.cmp = qo_db_ff_find_compare_defs_name;
  return insert_sorted(v, k, row);
}

// Builds the row of the kind from a driver record into out (a full record buffer).
void row_from_record(const qo_db_ff_table* t, int rectype, const qo_database_rec* rec, qo_db_ff_rec* out) {
  std::memset(out, 0, sizeof *out);
  if (rectype != QO_DB_REC_DATA) {
    std::memcpy(out, rec->bytes, qo_db_ff_row_size(t, rectype));
    return;
  }
  auto body = reinterpret_cast<char*>(out) + QO_DB_FF_HEADER_SIZE;
  if (t->type == QO_DB_FF_TYPE_EXTENT) {
    std::memcpy(body, rec->bytes, t->datalen);
    return;
  }
  qo_strncpy(out->name, rec->obj.name, sizeof out->name);
  qo_strncpy_u(out->uname, rec->obj.dispname, 80);
  std::memcpy(body, &rec->obj.data, t->datalen);
}

void row_to_record(const qo_db_ff_table* t, int rectype, const void* row, qo_database_rec* rec) {
  if (rectype != QO_DB_REC_DATA) {
    std::memcpy(rec->bytes, row, qo_db_ff_row_size(t, rectype));
    return;
  }
  auto r = static_cast<const qo_db_ff_rec*>(row);
  auto body = static_cast<const char*>(row) + QO_DB_FF_HEADER_SIZE;
  if (t->type == QO_DB_FF_TYPE_EXTENT) {
    std::memcpy(rec->bytes, body, t->datalen);
    return;
  }
  std::memcpy(rec->obj.name, r->name, sizeof rec->obj.name);
  std::memcpy(rec->obj.dispname, r->uname, sizeof rec->obj.dispname);
  std::memcpy(&rec->obj.data, body, t->datalen);
}

// Adds a row; 0 or -1 (not allowed for the type, or no memory).
int add_row(qo_database* db, qo_db_ff_table* t, int rectype, const qo_database_rec* rec) {
  if (!kind_allowed(t, rectype)) return -1;
  qo_vector* v = qo_db_ff_rows(t, rectype, 1);
  if (v == nullptr) return -1;
  qo_db_ff_rec row;
  row_from_record(t, rectype, rec, &row);
  int rc;
  if (rectype == QO_DB_REC_DEFSTRING) {
    rc = insert_macro(v, reinterpret_cast<const qo_db_rec_defstring*>(&row));
  } else if (rectype == QO_DB_REC_AREAINFO || rectype == QO_DB_REC_CODECHANGE || rectype == QO_DB_REC_GCSVCS) {
    Key k;
    row_key(t, rectype, &row, &k);
    rc = rectype == QO_DB_REC_AREAINFO ? insert_after_equals(v, k, &row) : insert_pair(v, k, &row);
  } else {
    Key k;
    if (!row_key(t, rectype, &row, &k)) return -1;
    rc = insert_sorted(v, k, &row);
  }
  if (rc == 0) mark(db, t, rectype);
  return rc;
}

// The row of a delete key (same shapes as a search key, except synonyms: a synonym row).
int find_for_delete(qo_db_ff_table* t, int rectype, const void* key) {
  qo_vector* v = qo_db_ff_rows(t, rectype, 0);
  if (v == nullptr || !kind_allowed(t, rectype)) return -1;
  Key k;
  std::memset(k.bytes, 0, sizeof k.bytes);
  switch (rectype) {
    case QO_DB_REC_DEFSTRING:
      return find_leading_code(v, int_at(key));
    case QO_DB_REC_SYNONYM: {
      auto s = static_cast<const qo_db_rec_synonym*>(key);
      name_key(&k, s->synonym, s->authority);
      k.cmp = qo_db_ff_find_compare_syns_s;
      return find_sorted(v, k);
    }
    case QO_DB_REC_AREAINFO:
      std::memcpy(k.bytes, key, sizeof(qo_uchar) * (80 + 256));
      k.cmp = qo_db_ff_find_compare_infs;
      return find_sorted(v, k);
    case QO_DB_REC_GCSVCS: {
      // Both codes of the pair name the row when both are given.
      if (!row_key(t, rectype, key, &k)) return -1;
      const int other = int_at(key, t->type == kVertcs ? 0 : 1);
      for (int i = lower_bound(v, k); i < qo_vector_length(v) && k.cmp(k.bytes, row_ptr(v, i)) == 0; ++i) {
        if (other == 0 || int_at(row_ptr(v, i), t->type == kVertcs ? 0 : 1) == other) return i;
      }
      return -1;
    }
    case QO_DB_REC_DATA: {
      qo_db_ff_rec probe;
      std::memset(&probe, 0, sizeof probe);
      std::memcpy(&probe.body, key, sizeof(int));
      if (!row_key(t, rectype, &probe, &k)) return -1;
      return find_sorted(v, k);
    }
    default:
      if (!row_key(t, rectype, key, &k)) return -1;
      return find_sorted(v, k);
  }
}

}  // namespace ffengine

using namespace ffengine;

extern "C" {

FILE* qo_db_ff_open_data(const qo_database* db, const char* path, qo_errext* err) {
  FILE* f = qo_path_fopen(path, "r");
  if (f == nullptr && qo_path_type(path) == 3) {
    qo_err_fmt(err, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_DATABASE, 501, db->path, "%s is not a regular file", path);
  }
  return f;
}

int qo_db_ff_open(qo_database* db, qo_errext* err) {
  qo_err_clear(err);
  const qo_db_ff_format* fmt = format_of(db);
  if (fmt == nullptr) return -1;
  if (db->driver_data != nullptr) return 0;
  if (qo_db_ff_is_temp(db) == 0) {
    if (db->path[0] == 0) {
      qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 125, db->path);
      return -1;
    }
    // The language becomes part of file names that are read and written: it may name no other
    // directory.
    for (const char* p = db->language; *p != 0; ++p) {
      if (qo_isalnum(static_cast<unsigned char>(*p)) == 0 && *p != '-' && *p != '_') {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 503, db->path, 's', db->language);
        return -1;
      }
    }
    if (qo_path_dir_exists(db->path) == 0 && (db->mode & QO_DB_MODE_WRITE) != 0 &&
        qo_path_make_dir(db->path, 1) != 0) {
      qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 522, db->path);
      return -1;
    }
    if (qo_path_dir_exists(db->path) == 0) {
      qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 127, db->path);
      return -1;
    }
  }
  db->driver_options = db->useropts[0] != 0 && fmt->opts != nullptr ? fmt->opts(db->useropts) : 0;
  db->driver_data = nullptr;
  db->mode &= ~(QO_DB_MODE_LOADDATA | QO_DB_MODE_LOADLAZY);
  db->version_major = qo_version_major();
  db->version_minor = qo_version_minor();
  db->version_release = qo_version_release();
  if (fmt->load != nullptr) fmt->load(db, err);
  return 0;
}

void qo_db_ff_close(qo_database* db) {
  const qo_db_ff_format* fmt = format_of(db);
  if (fmt != nullptr && fmt->save != nullptr) fmt->save(db, 0, 0, nullptr);
  for (qo_db_ff_table* t = first_table(db); t != nullptr;) {
    qo_db_ff_table* next = t->next;
    qo_db_ff_table_free(t);
    t = next;
  }
  db->driver_data = nullptr;
}

int qo_db_ff_create(qo_database* db, int objtype, int rectype, qo_errext* err) {
  qo_err_clear(err);
  if (!writable(db, err)) return -1;
  qo_db_ff_table* t = table_of(db, objtype);
  if (t == nullptr) return 0;
  for (int bit = 1; bit <= QO_DB_REC_GCSVCS; bit <<= 1) {
    if ((rectype & bit) == 0) continue;
    if ((bit == QO_DB_REC_AREAINFO || bit == QO_DB_REC_AREACODE) && !kind_allowed(t, bit)) continue;
    if (qo_db_ff_rows(t, bit, 0) == nullptr) {
      if (qo_db_ff_rows(t, bit, 1) == nullptr) return db_error(db, err);
      t->modified[qo_db_ff_kind_index(bit)] = 1;
    }
    db->rectypes |= bit;
  }
  db->objtypes |= objtype;
  return 0;
}

int qo_db_ff_delete(qo_database* db, int objtype, int rectype, qo_errext* err) {
  qo_err_clear(err);
  if (!writable(db, err)) return -1;
  qo_db_ff_table* t = table_of(db, objtype);
  if (t == nullptr) return 0;
  for (int bit = 1; bit <= QO_DB_REC_GCSVCS; bit <<= 1) {
    qo_vector* v = (rectype & bit) != 0 ? qo_db_ff_rows(t, bit, 0) : nullptr;
    if (v == nullptr) continue;
    qo_vector_empty(v);
    if (bit == QO_DB_REC_DATA) qo_db_ff_names_changed(t);
    t->modified[qo_db_ff_kind_index(bit)] = 1;
  }
  return 0;
}

int qo_db_ff_flush(qo_database* db, int objtype, int rectype, qo_errext* err) {
  qo_err_clear(err);
  if (!writable(db, err)) return -1;
  const qo_db_ff_format* fmt = format_of(db);
  if (fmt == nullptr || fmt->save == nullptr) return 0;
  return fmt->save(db, objtype, rectype, err) == 0 ? 0 : -1;
}

int qo_db_ff_addrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err) {
  qo_err_clear(err);
  if (!writable(db, err)) return -1;
  qo_db_ff_table* t = table_of(db, objtype);
  if (t == nullptr) return 0;
  const int rc = add_row(db, t, rectype, rec);
  return rc == 0 ? 0 : db_error(db, err, rc);
}

int qo_db_ff_updrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err) {
  qo_err_clear(err);
  if (!writable(db, err)) return -1;
  qo_db_ff_table* t = table_of(db, objtype);
  if (t == nullptr) return 0;
  rectype &= db->rectypes;
  if (qo_db_ff_kind_index(rectype) < 0 || !kind_allowed(t, rectype)) return db_error(db, err);
  qo_vector* v = qo_db_ff_rows(t, rectype, 0);
  qo_db_ff_rec row;
  row_from_record(t, rectype, rec, &row);
  int found = -1;
  if (rectype == QO_DB_REC_DEFSTRING) {
    // Found by its code; it is added again below so that it moves to the place of its new name.
    found = v != nullptr ? find_leading_code(v, int_at(&row)) : -1;
    if (found >= 0) qo_vector_del(v, found);
    found = -1;
  } else if (v != nullptr) {
    Key k;
    if (!row_key(t, rectype, &row, &k)) return db_error(db, err);
    found = rectype == QO_DB_REC_AREAINFO ? find_areainfo(v, k, int_at(&row)) : find_sorted(v, k);
  }
  if (found >= 0) {
    char* dst = row_ptr(v, found);
    if (rectype == QO_DB_REC_DATA) {
      // The row keeps its source line.
      std::memcpy(dst + sizeof(int), reinterpret_cast<const char*>(&row) + sizeof(int), v->elemsize - sizeof(int));
    } else {
      std::memcpy(dst, &row, v->elemsize);
    }
    mark(db, t, rectype);
    return 0;
  }
  const int rc = add_row(db, t, rectype, rec);
  return rc == 0 ? 0 : db_error(db, err, rc);
}

int qo_db_ff_delrec(qo_database* db, int objtype, int rectype, const void* key, qo_errext* err) {
  qo_err_clear(err);
  if (!writable(db, err)) return -1;
  qo_db_ff_table* t = table_of(db, objtype);
  if (t == nullptr) return 0;
  rectype &= db->rectypes;
  const int i = key != nullptr && qo_db_ff_kind_index(rectype) >= 0 ? find_for_delete(t, rectype, key) : -1;
  if (i < 0) return db_error(db, err);
  qo_vector_del(qo_db_ff_rows(t, rectype, 0), i);
  mark(db, t, rectype);
  return 0;
}

int qo_db_ff_count(qo_database* db, int objtype, int rectype) {
  return qo_vector_length(qo_db_ff_rows(table_of(db, objtype), rectype & db->rectypes, 0));
}

int qo_db_ff_index(qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec) {
  rectype &= db->rectypes;
  qo_db_ff_table* t = table_of(db, objtype);
  const void* row = qo_vector_get_ptr(qo_db_ff_rows(t, rectype, 0), i);
  if (row == nullptr || rec == nullptr) return -1;
  row_to_record(t, rectype, row, rec);
  return 0;
}

int qo_db_ff_search(qo_database* db, int objtype, int rectype, const void* key, int keykind, qo_database_rec* rec) {
  rectype &= db->rectypes;
  qo_db_ff_table* t = table_of(db, objtype);
  qo_vector* v = qo_db_ff_rows(t, rectype, 0);
  if (qo_vector_length(v) == 0 || key == nullptr || rec == nullptr) return -1;
  const bool extent = t->type == QO_DB_FF_TYPE_EXTENT;
  Key k;
  std::memset(k.bytes, 0, sizeof k.bytes);
  int i = -1;
  auto binary = [&](qo_compare_fn cmp, std::size_t key_size) {
    std::memcpy(k.bytes, key, key_size);
    k.cmp = cmp;
    return find_sorted(v, k);
  };
  switch (rectype * 16 + keykind) {
    case QO_DB_REC_DATA * 16 + QO_DB_KEY_CODE: i = find_int(v, QO_DB_FF_HEADER_SIZE, int_at(key)); break;
    case QO_DB_REC_DATA * 16 + QO_DB_KEY_NAME:
      if (!extent) {
        char name[80];
        qo_strncpy(name, static_cast<const char*>(key), sizeof name);
        i = find_by_name(t, v, name);
      }
      break;
    case QO_DB_REC_CODECHANGE * 16 + QO_DB_KEY_OLDCODE: i = find_int(v, 0, int_at(key)); break;
    case QO_DB_REC_CODECHANGE * 16 + QO_DB_KEY_NEWCODE: i = find_linear(v, key, qo_db_ff_find_compare_chgs_new); break;
    case QO_DB_REC_DEPRECATED * 16 + QO_DB_KEY_CODE: i = find_int(v, 0, int_at(key)); break;
    case QO_DB_REC_SYNONYM * 16 + QO_DB_KEY_SYNONYM:
      name_key(&k, static_cast<const char*>(key), static_cast<const char*>(key) + 80);
      k.cmp = qo_db_ff_find_compare_syns_s;
      i = find_sorted(v, k);
      break;
    case QO_DB_REC_SYNONYM * 16 + QO_DB_KEY_ACTUAL:
      name_key(&k, static_cast<const char*>(key), static_cast<const char*>(key) + 80);
      i = find_linear(v, k.bytes, qo_db_ff_find_compare_syns_a);
      break;
    case QO_DB_REC_DISPNAME * 16 + QO_DB_KEY_CODE: i = find_int(v, 0, int_at(key)); break;
    case QO_DB_REC_DESCRIPTION * 16 + QO_DB_KEY_CODE: i = find_int(v, 0, int_at(key)); break;
    case QO_DB_REC_AREACODE * 16 + QO_DB_KEY_CODE: i = find_int(v, 0, int_at(key)); break;
    case QO_DB_REC_VERSION * 16 + QO_DB_KEY_CODE: i = find_int(v, 0, int_at(key)); break;
    case QO_DB_REC_DEFSTRING * 16 + QO_DB_KEY_CODE: i = find_leading_code(v, int_at(key)); break;
    case QO_DB_REC_DEFSTRING * 16 + QO_DB_KEY_NAME:
      qo_strncpy(reinterpret_cast<char*>(k.bytes), static_cast<const char*>(key), 80);
      k.cmp = qo_db_ff_find_compare_defs_name;
      i = find_sorted(v, k);
      break;
    case QO_DB_REC_AREAINFO * 16 + QO_DB_KEY_AREAINFO:
      i = binary(qo_db_ff_find_compare_infs, sizeof(qo_uchar) * (80 + 256));
      break;
    case QO_DB_REC_EXCEPTION * 16 + QO_DB_KEY_CODEPAIR: i = binary(qo_db_ff_find_compare_excs, 2 * sizeof(int)); break;
    case QO_DB_REC_GCSVCS * 16 + QO_DB_KEY_CODEPAIR:
      if (t->type == kGeogcs) i = find_linear(v, key, qo_db_ff_find_compare_gves_by_gcs);
      if (t->type == kVertcs) i = find_linear(v, key, qo_db_ff_find_compare_gves_by_vcs);
      break;
    default:
      break;  // code ranges are read through count and index
  }
  if (i < 0) return -1;
  row_to_record(t, rectype, row_ptr(v, i), rec);
  return 0;
}

}  // extern "C"
