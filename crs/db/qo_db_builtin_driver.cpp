// The "builtin" driver: the eleven database operations over the compiled-in tables. It is
// read-only (every write and an open for writing report 502), keeps no state of its own, and
// answers searches with binary searches over the constant sorted tables. Record layouts follow
// QUILLET_MORVANE_REVISION through qo_database.h.
#include <cstring>

#include "crs/core/qo_string.h"
#include "crs/db/qo_db_builtin.h"
#include "crs/db/qo_db_builtin_lookup.h"

// Serves requests for a record by finding the object type's directory row, choosing the table for
// the record type, locating a row by position or key, and handing it to the copy routines. Opening
// narrows the handle's type masks to what the tables hold, and the count, index and search
// operations filter by that record mask, so they depend on the open having run. A missing table,
// an unmatched key and an unsuitable key kind all end as -1, or as 0 for a count. The tables are
// constant, so closing has nothing to release.
int qo_db_builtin_list_count(int type);  // qo_db_builtin_copy.cpp

namespace {

constexpr int kGeogcs = 0x1, kVertcs = 0x8, kExtent = 0x2000000;
// The rows of these types are counted by the in-code lists and not by a data table, so the count
// operation has to test for them first.
constexpr int kListTypes = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x100000;  // method ... vtmethod
// ANDed into the handle at open. A record type outside it becomes 0 in the later operations and
// then matches no table.
constexpr int kRectypesHeld = 0x1FCF;  // no code ranges, no display names
constexpr int kObjtypesHeld = 0xE78FFFF;

// The path is part of the report, so it must be filled in before this is called; the open sets its
// default path first for that reason.
int read_only(qo_database* db, qo_errext* err) {
  qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 502, db->path);
  return -1;
}

// The side table of a directory row for a record type; null when the type has none.
const qo_db_builtin_tbl* side_table(const qo_db_builtin_obj_data_row* dir, int rectype) {
  // Data rows and synonyms are not found here, because they are kept in tables of other types and
  // the callers deal with them beforehand. A table may also be null for an object type that has no
  // such records.
  switch (rectype) {
    case QO_DB_REC_CODECHANGE: return dir->codechange;
    case QO_DB_REC_DEPRECATED: return dir->deprecated;
    case QO_DB_REC_DESCRIPTION: return dir->description;
    case QO_DB_REC_DEFSTRING: return dir->defstring;
    case QO_DB_REC_AREAINFO: return dir->areainfo;
    case QO_DB_REC_AREACODE: return dir->areacode;
    case QO_DB_REC_VERSION: return dir->version;
    case QO_DB_REC_EXCEPTION: return dir->exception;
    case QO_DB_REC_GCSVCS: return dir->gcsvcs;
    default: return nullptr;
  }
}

// The directory holds a routine instead of a table pointer, so the table is fetched anew at each
// use and either of the two may be absent.
const qo_synonym_table* synonyms_of(const qo_db_builtin_obj_data_row* dir) {
  return dir->synonyms != nullptr ? dir->synonyms() : nullptr;
}

int copy_data_row(qo_database_rec* rec, const qo_db_builtin_obj_data_row* dir, const void* row) {
  // A look-up that finds nothing passes null, which becomes the not-found result here. The data
  // table itself is not tested, so callers must have checked it.
  if (row == nullptr) return -1;
  return qo_db_builtin_obj_copy(rec, row, dir->data->parm_codes, dir->data->parm_values, dir->type);
}

int copy_side_row(qo_database_rec* rec, const qo_db_builtin_obj_data_row* dir, const void* row, int rectype) {
  return row != nullptr ? qo_db_builtin_rec_copy(rec, row, dir->type, rectype) : -1;
}

int int_key(const void* key, int i = 0) {
  int v;
  // Copied byte by byte because the key arrives untyped and may not be aligned for an int. Index 1
  // reads the second code of a pair, 4 bytes in where an int takes 4.
  std::memcpy(&v, static_cast<const char*>(key) + i * sizeof(int), sizeof v);
  return v;
}

// Synonym and actual-name keys: {char name[80]; char authority[24]}.
const char* key_name(const void* key) { return static_cast<const char*>(key); }
// The authority begins right after the 80-byte name field, however short the name in it is, so
// callers must pass the full fixed layout.
const char* key_authority(const void* key) { return static_cast<const char*>(key) + 80; }

int search_data(const qo_db_builtin_obj_data_row* dir, const void* key, int keykind, qo_database_rec* rec) {
  if (dir->data == nullptr) return -1;
  if (keykind == QO_DB_KEY_CODE) return copy_data_row(rec, dir, qo_db_builtin_data_lookup_code(dir, int_key(key)));
  // Extents can be found by code only; a name search on them falls through to not found.
  if (keykind == QO_DB_KEY_NAME && dir->type != kExtent) {
    char name[80];
    // The key is copied into a bounded buffer, so a name that fills all 80 bytes is cut to 79 and
    // terminated before the look-up reads it.
    qo_strncpy(name, key_name(key), sizeof name);
    return copy_data_row(rec, dir, qo_db_builtin_data_lookup_name(dir, name));
  }
  return -1;
}

int search_side(const qo_db_builtin_obj_data_row* dir, int rectype, const void* key, int keykind,
                qo_database_rec* rec) {
  const qo_db_builtin_tbl* t = side_table(dir, rectype);
  // Stays null when the key kind does not suit the record type, and the final copy then reports
  // not found. That is why the cases need no error path of their own.
  const void* row = nullptr;
  switch (rectype) {
    case QO_DB_REC_CODECHANGE:
      if (keykind == QO_DB_KEY_OLDCODE) row = qo_db_builtin_codechange_lookup_old(t, int_key(key));
      if (keykind == QO_DB_KEY_NEWCODE) row = qo_db_builtin_codechange_lookup_new(t, int_key(key));
      break;
    case QO_DB_REC_DEPRECATED:
      if (keykind == QO_DB_KEY_CODE) row = qo_db_builtin_deprecated_lookup(t, int_key(key));
      break;
    case QO_DB_REC_DESCRIPTION:
      if (keykind == QO_DB_KEY_CODE) row = qo_db_builtin_description_lookup(t, int_key(key));
      break;
    case QO_DB_REC_DEFSTRING:
      if (keykind == QO_DB_KEY_CODE) row = qo_db_builtin_defstring_lookup_code(t, int_key(key));
      if (keykind == QO_DB_KEY_NAME) {
        char macro[80];
        qo_strncpy(macro, key_name(key), sizeof macro);
        row = qo_db_builtin_defstring_lookup_name(t, macro);
      }
      break;
    case QO_DB_REC_AREACODE:
      if (keykind == QO_DB_KEY_CODE) row = qo_db_builtin_areacode_lookup(t, int_key(key));
      break;
    case QO_DB_REC_VERSION:
      if (keykind == QO_DB_KEY_CODE) row = qo_db_builtin_version_lookup(t, int_key(key));
      break;
    case QO_DB_REC_EXCEPTION:
      // The exception rows need both codes of the pair, in the order given by the key.
      if (keykind == QO_DB_KEY_CODEPAIR) row = qo_db_builtin_exception_lookup(t, int_key(key), int_key(key, 1));
      break;
    case QO_DB_REC_GCSVCS:
      if (keykind != QO_DB_KEY_CODEPAIR) break;
      // The key holds a geographic and a vertical code, but only the one belonging to the object
      // type searched is used: the first for geographic systems, the second for vertical ones.
      // Other object types leave the row null.
      if (dir->type == kGeogcs) row = qo_db_builtin_gcsvcs_lookup_by_gcs(t, int_key(key));
      if (dir->type == kVertcs) row = qo_db_builtin_gcsvcs_lookup_by_vcs(t, int_key(key, 1));
      break;
    default:
      break;
  }
  return copy_side_row(rec, dir, row, rectype);
}

int search_synonym(const qo_db_builtin_obj_data_row* dir, const void* key, int keykind, qo_database_rec* rec) {
  const qo_synonym_table* t = synonyms_of(dir);
  if (t == nullptr) return -1;
  // Name and authority are copied apart, so each is terminated within its own field before the
  // comparison.
  char name[80], authority[24];
  qo_strncpy(name, key_name(key), sizeof name);
  qo_strncpy(authority, key_authority(key), sizeof authority);
  const qo_synonym_entry* row = nullptr;
  if (keykind == QO_DB_KEY_SYNONYM) row = qo_db_builtin_synonym_s_lookup(t, name, authority);
  if (keykind == QO_DB_KEY_ACTUAL) row = qo_db_builtin_synonym_a_lookup(t, name, authority);
  return copy_side_row(rec, dir, row, QO_DB_REC_SYNONYM);
}

const void* row_at(const void* rows, int row_size, int i) {
  // The index is widened before it is multiplied, so the byte offset of a late row is not limited
  // to the range of int. The row size comes from the table, which lets one routine step through
  // rows of any layout.
  return static_cast<const char*>(rows) + static_cast<std::ptrdiff_t>(i) * row_size;
}

}  // namespace

// Positional: the entries must stay in the order of the members of qo_db_vector, or the layer
// would call one operation in place of another.
extern "C" const qo_db_vector qo_db_builtin_vector_tbl = {
    qo_db_builtin_open,   qo_db_builtin_close,  qo_db_builtin_create, qo_db_builtin_delete,
    qo_db_builtin_flush,  qo_db_builtin_addrec, qo_db_builtin_updrec, qo_db_builtin_delrec,
    qo_db_builtin_count,  qo_db_builtin_index,  qo_db_builtin_search,
};

extern "C" const qo_db_vector* qo_db_builtin_vector(void) { return &qo_db_builtin_vector_tbl; }

extern "C" int qo_db_builtin_open(qo_database* db, qo_errext* err) {
  qo_err_clear(err);
  if (db->path[0] == 0) qo_strncpy(db->path, "builtin", sizeof db->path);
  if ((db->mode & QO_DB_MODE_WRITE) != 0) return read_only(db, err);
  // Any-path and in-memory are forced on whatever the caller asked for, and the request to load
  // data is dropped because the rows are already in memory.
  db->mode = (db->mode & ~(QO_DB_MODE_ANYPATH | QO_DB_MODE_INMEMORY | QO_DB_MODE_LOADDATA)) | QO_DB_MODE_ANYPATH |
             QO_DB_MODE_INMEMORY;
  // Narrows what the caller asked for and never widens it, so an open limited to a few types keeps
  // that limit.
  db->objtypes &= kObjtypesHeld;
  db->rectypes &= kRectypesHeld;
  db->driver_options = 0;
  db->driver_format = nullptr;
  db->status = 4;  // code
  return 0;
}

extern "C" void qo_db_builtin_close(qo_database*) {}

extern "C" int qo_db_builtin_create(qo_database* db, int, int, qo_errext* err) { return read_only(db, err); }
extern "C" int qo_db_builtin_delete(qo_database* db, int, int, qo_errext* err) { return read_only(db, err); }
extern "C" int qo_db_builtin_flush(qo_database* db, int, int, qo_errext* err) { return read_only(db, err); }
extern "C" int qo_db_builtin_addrec(qo_database* db, int, int, qo_database_rec*, qo_errext* err) {
  return read_only(db, err);
}
extern "C" int qo_db_builtin_updrec(qo_database* db, int, int, qo_database_rec*, qo_errext* err) {
  return read_only(db, err);
}
extern "C" int qo_db_builtin_delrec(qo_database* db, int, int, const void*, qo_errext* err) {
  return read_only(db, err);
}

extern "C" int qo_db_builtin_count(qo_database* db, int objtype, int rectype) {
  const qo_db_builtin_obj_data_row* dir = qo_db_builtin_data_find(objtype);
  if (dir == nullptr) return 0;
  // After the filter one record type must be left: the comparisons below are for equality, so a
  // mask of several matches none of them and counts as 0.
  rectype &= db->rectypes;
  if (rectype == QO_DB_REC_DATA) {
    if ((objtype & kListTypes) != 0) return qo_db_builtin_list_count(objtype);
    return dir->data != nullptr ? dir->data->count : 0;
  }
  if (rectype == QO_DB_REC_SYNONYM) {
    const qo_synonym_table* t = synonyms_of(dir);
    return t != nullptr ? t->count : 0;
  }
  const qo_db_builtin_tbl* t = side_table(dir, rectype);
  return t != nullptr ? t->count : 0;
}

extern "C" int qo_db_builtin_index(qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec) {
  const qo_db_builtin_obj_data_row* dir = qo_db_builtin_data_find(objtype);
  // A negative position is refused here and the upper bound is tested against each table's own
  // count below, since the tables differ in length.
  if (dir == nullptr || i < 0) return -1;
  rectype &= db->rectypes;
  if (rectype == QO_DB_REC_DATA) {
    const qo_db_builtin_data_tbl* t = dir->data;
    if (t == nullptr || i >= t->count) return -1;
    return copy_data_row(rec, dir, row_at(t->rows, t->row_size, i));
  }
  if (rectype == QO_DB_REC_SYNONYM) {
    const qo_synonym_table* t = synonyms_of(dir);
    if (t == nullptr || i >= t->count) return -1;
    // Synonym rows have a known type, so plain indexing does; the other tables are untyped and go
    // through row_at.
    return copy_side_row(rec, dir, &t->rows[i], rectype);
  }
  const qo_db_builtin_tbl* t = side_table(dir, rectype);
  if (t == nullptr || i >= t->count) return -1;
  return copy_side_row(rec, dir, row_at(t->rows, t->row_size, i), rectype);
}

extern "C" int qo_db_builtin_search(qo_database* db, int objtype, int rectype, const void* key, int keykind,
                                    qo_database_rec* rec) {
  const qo_db_builtin_obj_data_row* dir = qo_db_builtin_data_find(objtype);
  // All pointers are tested before the switch, so the search helpers can read the key without
  // testing it again.
  if (dir == nullptr || key == nullptr || rec == nullptr) return -1;
  rectype &= db->rectypes;
  switch (rectype) {
    case QO_DB_REC_DATA:
      return search_data(dir, key, keykind, rec);
    case QO_DB_REC_SYNONYM:
      return search_synonym(dir, key, keykind, rec);
    // Has its own case although the side tables hold such rows, because no key kind is defined for
    // them in search_side.
    case QO_DB_REC_AREAINFO:  // reachable by index only
      return -1;
    default:
      return search_side(dir, rectype, key, keykind, rec);
  }
}
