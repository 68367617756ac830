// Rows of the flat-file engine: the tables of one object type, the row size and sort order of
// each record kind, the sort and find comparators that keep and search those orders, and the
// conversions between codes and definition-macro names used by the definition files.
// The open-database record follows QUILLET_MORVANE_REVISION through qo_database.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "crs/core/qo_string.h"
#include "crs/db/qo_db_ff.h"
#include "crs/db/qo_factory_string.h"

namespace ffrows {

// Object types are single-bit values. A table of type kVertcs has its QO_DB_REC_GCSVCS rows
// ordered by their second int instead of their first, see qo_db_ff_sort_kind.
constexpr int kGeogcs = 0x1, kVertcs = 0x8;

// Compares instead of subtracting, because a difference such as INT_MIN - 1 overflows int and
// could give the wrong sign.
inline int cmp_int(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
// The offset counts bytes, so int_at(p, 4) reads the second int of a row or key. Copying with
// memcpy keeps the read valid for a key of any type or alignment.
inline int int_at(const void* p, int offset = 0) {
  int v;
  std::memcpy(&v, static_cast<const char*>(p) + offset, sizeof v);
  return v;
}
// Valid for data rows only, which begin with the qo_db_ff_rec header; the rows of the other kinds
// are plain records without it.
inline const qo_db_ff_rec* as_rec(const void* row) { return static_cast<const qo_db_ff_rec*>(row); }
// The code at the start of a data row's type data (the areacode of an extent).
inline int data_code(const void* row) { return int_at(row, QO_DB_FF_HEADER_SIZE); }

// Synonym and actual-name keys: {char name[80]; char authority[24]}.
struct NameKey {
  // The size is tied to the + 80 in synonym_key_compare, which finds the authority at that fixed
  // byte; change both together.
  char name[80];
  char authority[24];
};

// A key authority of "*" matches every row, "!" only a row without authority.
int authority_compare(const char* key, const char* row) {
  if (std::strcmp(key, "*") == 0) return 0;
  // A row that has an authority gives -1, key before row, because rows without authority sort
  // ahead of the others of the same name, and a search of ordered rows must then move towards the
  // front.
  if (std::strcmp(key, "!") == 0) return row[0] == 0 ? 0 : -1;
  return qo_strcmp_ci(key, row);
}

// The key is one block of 104 bytes with the authority always at byte 80, however short the name
// is. The authority decides only when the names are equal, so "*" still needs a matching name.
int synonym_key_compare(const void* key, const char* row_name, const char* row_authority) {
  NameKey k;  // longer texts are cut to the field sizes before comparing
  qo_strncpy(k.name, static_cast<const char*>(key), sizeof k.name);
  qo_strncpy(k.authority, static_cast<const char*>(key) + 80, sizeof k.authority);
  const int c = qo_strcmp_ci(k.name, row_name);
  return c != 0 ? c : authority_compare(k.authority, row_authority);
}

}  // namespace ffrows

using namespace ffrows;

extern "C" {

// ---- Sort comparators ------------------------------------------------------------------------

int qo_db_ff_sort_compare_data_code(const void* a, const void* b) {
  const int c = cmp_int(data_code(a), data_code(b));
  return c != 0 ? c : cmp_int(as_rec(a)->line, as_rec(b)->line);
}

// Names compare as 8-bit text, and a name held only in UTF-16 by its UTF-16 text, so that two
// different non-ASCII names never count as the same name.
int qo_db_ff_sort_compare_data_name(const void* a, const void* b) {
  // qo_db_ff_sort_kind does not use this order; it keeps the data rows themselves by code.
  int c = qo_strcmp_ci(as_rec(a)->name, as_rec(b)->name);
  if (c == 0) c = qo_strcmp_ci_u(as_rec(a)->uname, as_rec(b)->uname);
  return c != 0 ? c : cmp_int(as_rec(a)->line, as_rec(b)->line);
}

// Unlike other data rows, extents with the same areacode compare as equal here; line is not used
// to separate them.
int qo_db_ff_sort_compare_exts(const void* a, const void* b) { return cmp_int(data_code(a), data_code(b)); }
int qo_db_ff_sort_compare_chgs(const void* a, const void* b) { return cmp_int(int_at(a), int_at(b)); }
int qo_db_ff_sort_compare_deps(const void* a, const void* b) { return cmp_int(int_at(a), int_at(b)); }

// Rows of one synonym end up next to each other, ordered by authority with the empty one first,
// which the "!" rule of authority_compare relies on.
int qo_db_ff_sort_compare_syns(const void* a, const void* b) {
  auto x = static_cast<const qo_db_rec_synonym*>(a);
  auto y = static_cast<const qo_db_rec_synonym*>(b);
  const int c = qo_strcmp_ci(x->synonym, y->synonym);
  return c != 0 ? c : qo_strcmp_ci(x->authority, y->authority);
}

// Orders by minimum, then maximum: (1, 5), (1, 9), (2, 3).
int qo_db_ff_sort_compare_rngs(const void* a, const void* b) {
  const int c = cmp_int(int_at(a), int_at(b));
  return c != 0 ? c : cmp_int(int_at(a, 4), int_at(b, 4));
}

int qo_db_ff_sort_compare_dsps(const void* a, const void* b) { return cmp_int(int_at(a), int_at(b)); }
int qo_db_ff_sort_compare_dscs(const void* a, const void* b) { return cmp_int(int_at(a), int_at(b)); }

// Must use the same text comparison as qo_db_ff_find_compare_defs_name, or a search by macro would
// not follow the stored order.
int qo_db_ff_sort_compare_defs(const void* a, const void* b) {
  return qo_strcmp_ci(static_cast<const qo_db_rec_defstring*>(a)->macro,
                      static_cast<const qo_db_rec_defstring*>(b)->macro);
}

// Folder first, then area, the order that qo_db_ff_find_compare_infs expects.
int qo_db_ff_sort_compare_infs(const void* a, const void* b) {
  auto x = static_cast<const qo_db_rec_areainfo*>(a);
  auto y = static_cast<const qo_db_rec_areainfo*>(b);
  const int c = qo_strcmp_i_u(x->folder, y->folder);
  return c != 0 ? c : qo_strcmp_i_u(x->area, y->area);
}

int qo_db_ff_sort_compare_acos(const void* a, const void* b) { return cmp_int(int_at(a), int_at(b)); }
int qo_db_ff_sort_compare_vers(const void* a, const void* b) { return cmp_int(int_at(a), int_at(b)); }

int qo_db_ff_sort_compare_excs(const void* a, const void* b) {
  const int c = cmp_int(int_at(a), int_at(b));
  return c != 0 ? c : cmp_int(int_at(a, 4), int_at(b, 4));
}

// The same record has two possible orders, by its first int here and by its second in the next
// comparator. The table's type decides which one applies, and searches need the matching find
// comparator.
int qo_db_ff_sort_compare_gves_by_gcs(const void* a, const void* b) { return cmp_int(int_at(a), int_at(b)); }
int qo_db_ff_sort_compare_gves_by_vcs(const void* a, const void* b) { return cmp_int(int_at(a, 4), int_at(b, 4)); }

// ---- Find comparators: a key against a row ---------------------------------------------------

int qo_db_ff_find_compare_data_code(const void* key, const void* row) { return cmp_int(int_at(key), data_code(row)); }

int qo_db_ff_find_compare_data_name(const void* key, const void* row) {
  // Only the 8-bit name is compared, so rows that the sort tells apart by uname alone all match
  // the same key.
  return qo_strcmp_ci(static_cast<const char*>(key), as_rec(row)->name);
}

int qo_db_ff_find_compare_exts(const void* key, const void* row) { return cmp_int(int_at(key), data_code(row)); }
int qo_db_ff_find_compare_chgs_old(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }
// Looks at the second int, while qo_db_ff_sort_kind orders these rows by the first. A binary
// search with this comparator is valid only over rows ordered by the second int.
int qo_db_ff_find_compare_chgs_new(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row, 4)); }
int qo_db_ff_find_compare_deps(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }

int qo_db_ff_find_compare_syns_s(const void* key, const void* row) {
  auto r = static_cast<const qo_db_rec_synonym*>(row);
  return synonym_key_compare(key, r->synonym, r->authority);
}

// Matches on the actual name, but the rows are kept in synonym order, so the stored order does not
// support a binary search with this comparator.
int qo_db_ff_find_compare_syns_a(const void* key, const void* row) {
  auto r = static_cast<const qo_db_rec_synonym*>(row);
  return synonym_key_compare(key, r->actual, r->authority);
}

// Equal when the minimum codes are equal, else ordered by the maximum: the (min, max) order as
// long as the ranges of a type do not overlap.
int qo_db_ff_find_compare_rngs(const void* key, const void* row) {
  // Key (10, 20) matches row (10, 99) although the maximums differ. With overlapping rows (10,
  // 100) and (20, 30), key (20, 30) compares below the first, which turns a binary search away
  // from the row it wants.
  if (int_at(key) == int_at(row)) return 0;
  return cmp_int(int_at(key, 4), int_at(row, 4));
}

int qo_db_ff_find_compare_dsps(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }
int qo_db_ff_find_compare_dscs(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }
// Searches by code in rows that qo_db_ff_sort_kind orders by macro, so it does not follow the
// stored order.
int qo_db_ff_find_compare_defs_code(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }

int qo_db_ff_find_compare_defs_name(const void* key, const void* row) {
  return qo_strcmp_ci(static_cast<const char*>(key), static_cast<const qo_db_rec_defstring*>(row)->macro);
}

// Key {UTF-16 area name[80]; UTF-16 category[256]}: category first, then area name.
int qo_db_ff_find_compare_infs(const void* key, const void* row) {
  // The pointer steps in UTF-16 units, so k + 80 skips 80 characters, not 80 bytes.
  auto k = static_cast<const qo_uchar*>(key);
  auto r = static_cast<const qo_db_rec_areainfo*>(row);
  const int c = qo_strcmp_i_u(k + 80, r->folder);
  return c != 0 ? c : qo_strcmp_i_u(k, r->area);
}

int qo_db_ff_find_compare_acos(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }
int qo_db_ff_find_compare_vers(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }

int qo_db_ff_find_compare_excs(const void* key, const void* row) {
  const int c = cmp_int(int_at(key), int_at(row));
  return c != 0 ? c : cmp_int(int_at(key, 4), int_at(row, 4));
}

int qo_db_ff_find_compare_gves_by_gcs(const void* key, const void* row) { return cmp_int(int_at(key), int_at(row)); }
int qo_db_ff_find_compare_gves_by_vcs(const void* key, const void* row) {
  // The key is laid out like the row, so the value sought must stand in its second int; the first
  // is ignored.
  return cmp_int(int_at(key, 4), int_at(row, 4));
}

// ---- Tables ----------------------------------------------------------------------------------

qo_db_ff_table* qo_db_ff_obj_tbl_find(qo_db_ff_table* first, int objtype) {
  // An empty list (null first) gives null, as does a type that is not in the list.
  for (qo_db_ff_table* t = first; t != nullptr; t = t->next) {
    if (t->type == objtype) return t;
  }
  return nullptr;
}

qo_db_ff_table* qo_db_ff_table_new(int objtype, int datalen) {
  // The zeroed memory matters: null entries in rows tell qo_db_ff_rows that a kind has no vector
  // yet.
  auto t = static_cast<qo_db_ff_table*>(std::calloc(1, sizeof(qo_db_ff_table)));
  if (t == nullptr) return nullptr;
  t->type = objtype;
  t->datalen = datalen;
  // -1 marks the name order as not built, which a count of 0 could not tell from an empty one.
  t->name_order_count = -1;
  return t;
}

void qo_db_ff_names_changed(qo_db_ff_table* table) {
  // Only the count is reset; the name_order buffer stays allocated until qo_db_ff_table_free.
  if (table != nullptr) table->name_order_count = -1;
}

// Frees the one table with its vectors and name order. It does not follow next, so a caller
// freeing a list must read next beforehand.
void qo_db_ff_table_free(qo_db_ff_table* table) {
  if (table == nullptr) return;
  std::free(table->name_order);
  for (qo_vector*& v : table->rows) {
    qo_vector_destroy(v);
    v = nullptr;
  }
  std::free(table);
}

// Turns a one-bit record type into its slot in rows: 0x8 gives 3. Zero or a combination such as
// 0x6 gives -1.
int qo_db_ff_kind_index(int rectype) {
  for (int i = 0; i < QO_DB_FF_KINDS; ++i) {
    if (rectype == (1 << i)) return i;
  }
  return -1;
}

// Returns 0 for an unknown kind and also for QO_DB_REC_DATA, whose size depends on the table and
// comes from qo_db_ff_row_size.
int qo_db_ff_aux_record_size(int rectype) {
  switch (rectype) {
    case QO_DB_REC_CODECHANGE: return sizeof(qo_db_rec_codechange);
    case QO_DB_REC_DEPRECATED: return sizeof(qo_db_rec_deprecated);
    case QO_DB_REC_SYNONYM: return sizeof(qo_db_rec_synonym);
    case QO_DB_REC_CODERANGE: return sizeof(qo_db_rec_coderange);
    case QO_DB_REC_DISPNAME: return sizeof(qo_db_rec_dispname);
    case QO_DB_REC_DESCRIPTION: return sizeof(qo_db_rec_description);
    case QO_DB_REC_DEFSTRING: return sizeof(qo_db_rec_defstring);
    case QO_DB_REC_AREAINFO: return sizeof(qo_db_rec_areainfo);
    case QO_DB_REC_AREACODE: return sizeof(qo_db_rec_areacode);
    case QO_DB_REC_VERSION: return sizeof(qo_db_rec_version);
    case QO_DB_REC_EXCEPTION: return sizeof(qo_db_rec_exception);
    case QO_DB_REC_GCSVCS: return sizeof(qo_db_rec_gcsvcs);
    default: return 0;
  }
}

int qo_db_ff_row_size(const qo_db_ff_table* table, int rectype) {
  switch (rectype) {
    case QO_DB_REC_DATA: {
      // Rounded up to keep every row of the array aligned for its record buffer.
      const int datalen = table != nullptr ? table->datalen : 0;
      // A datalen of 13 takes 16 bytes after the header, and 16 stays 16. Without a table only the
      // header size is returned.
      return QO_DB_FF_HEADER_SIZE + (datalen + 7) / 8 * 8;
    }
    default: return qo_db_ff_aux_record_size(rectype);
  }
}

// Null means a null table, an invalid kind, or, with create 0, a kind that has no vector yet. The
// vector belongs to the table. Its row size is fixed at creation, so datalen must be final by
// then.
qo_vector* qo_db_ff_rows(qo_db_ff_table* table, int rectype, int create) {
  const int k = qo_db_ff_kind_index(rectype);
  if (table == nullptr || k < 0) return nullptr;
  if (table->rows[k] == nullptr && create != 0) {
    // Grown by half its size each time, so that loading or adding n rows copies O(n) rows.
    table->rows[k] = qo_vector_create_pct(qo_db_ff_row_size(table, rectype), 0, QO_DB_FF_GROWTH_PERCENT);
  }
  return table->rows[k];
}

void qo_db_ff_sort_kind(qo_db_ff_table* table, int rectype) {
  // Passing create 0 keeps sorting from making an empty vector for a kind that has no rows.
  qo_vector* v = qo_db_ff_rows(table, rectype, 0);
  if (v == nullptr) return;
  // Sorting moves the data rows, so a name order built earlier no longer fits them.
  if (rectype == QO_DB_REC_DATA) qo_db_ff_names_changed(table);
  qo_compare_fn cmp = nullptr;
  // Each order chosen here must agree with the find comparators used on that kind; change them
  // together.
  switch (rectype) {
    case QO_DB_REC_DATA:
      cmp = table->type == QO_DB_FF_TYPE_EXTENT ? qo_db_ff_sort_compare_exts : qo_db_ff_sort_compare_data_code;
      break;
    case QO_DB_REC_CODECHANGE: cmp = qo_db_ff_sort_compare_chgs; break;
    case QO_DB_REC_DEPRECATED: cmp = qo_db_ff_sort_compare_deps; break;
    case QO_DB_REC_SYNONYM: cmp = qo_db_ff_sort_compare_syns; break;
    case QO_DB_REC_CODERANGE: cmp = qo_db_ff_sort_compare_rngs; break;
    case QO_DB_REC_DISPNAME: cmp = qo_db_ff_sort_compare_dsps; break;
    case QO_DB_REC_DESCRIPTION: cmp = qo_db_ff_sort_compare_dscs; break;
    case QO_DB_REC_DEFSTRING: cmp = qo_db_ff_sort_compare_defs; break;
    case QO_DB_REC_AREAINFO: cmp = qo_db_ff_sort_compare_infs; break;
    case QO_DB_REC_AREACODE: cmp = qo_db_ff_sort_compare_acos; break;
    case QO_DB_REC_VERSION: cmp = qo_db_ff_sort_compare_vers; break;
    case QO_DB_REC_EXCEPTION: cmp = qo_db_ff_sort_compare_excs; break;
    case QO_DB_REC_GCSVCS:
      cmp = table->type == kVertcs ? qo_db_ff_sort_compare_gves_by_vcs : qo_db_ff_sort_compare_gves_by_gcs;
      break;
    default: return;
  }
  qo_vector_sort(v, cmp);
}

// Returns 1 only when the path equals "temp"; a null database gives 0.
int qo_db_ff_is_temp(const qo_database* db) { return db != nullptr && qo_strcmp_ci(db->path, "temp") == 0 ? 1 : 0; }

// ---- Definition-macro names --------------------------------------------------------------------

int qo_db_ff_mname_to_macro(int objtype, int quiet, const char* text, qo_errext* err) {
  int mask = 0;
  const int code = qo_factory_defstring_to_int(objtype, &mask, text);
  if (code > 0) return code;
  // Not of the type: a code of any other type is a misplaced one.
  for (int bit = 1; bit <= 0x8000000; bit <<= 1) {
    if (bit == objtype || qo_factory_defstring_to_int(bit, &mask, text) <= 0) continue;
    // Reported even when quiet is set; quiet silences only the unknown-name error below.
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 101, "qo_db_ff_mname_to_macro", 'd',
               qo_factory_defstring_to_int(bit, &mask, text));
    return -1;
  }
  if (quiet == 0) {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 131, "qo_db_ff_mname_to_macro", 's',
               text != nullptr ? text : "");
  }
  return 0;
}

// The buffer needs room for at least 80 chars, the limit given to snprintf. It is returned as
// passed in, so the result is null only for a null buffer.
char* qo_db_ff_macro_to_mname(int objtype, int code, char* buffer, int as_macro) {
  if (buffer == nullptr) return nullptr;
  if (as_macro != 0) {
    qo_factory_int_to_defstring(objtype, code, buffer);
  } else {
    std::snprintf(buffer, 80, "%d", code);
  }
  return buffer;
}

}  // extern "C"
