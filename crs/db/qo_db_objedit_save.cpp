// Saving a text-file definition database: the header block of a table, one line per row through
// the kind's line writer, and the files themselves. A file is written under a temporary name in
// its directory, every write and the close are checked, and only then does it replace the old
// file; on any failure the old file stays, the kind stays marked and the save answers -1.
// The open-database record follows QUILLET_MORVANE_REVISION through qo_database.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_path.h"
#include "crs/db/qo_db_ff_file.h"
#include "crs/db/qo_db_objedit_internal.h"

namespace objedit_save {

using namespace objedit;
using fffile::ReplacementFile;
using fffile::remove_file;

// The line of one row through the kind's writer; false when the row is not written.
bool row_line(const qo_db_csv_entry* entry, const qo_db_ff_table* t, int rectype, const void* row, int options,
              char* line) {
  qo_db_ff_rec rec;
  std::memset(&rec, 0, sizeof rec);
  const qo_vector* v = t->rows[qo_db_ff_kind_index(rectype)];
  if (rectype == QO_DB_REC_DATA) {
    std::memcpy(&rec, row, v->elemsize);
    entry->save(&rec, t->type, line, options);
  } else {
    std::memcpy(&rec.body, row, v->elemsize);
    if (rectype == QO_DB_REC_SYNONYM && (options & QO_DB_CSV_OPT_NOSYNAUTHS) != 0 && rec.body.synonym.authority[0] != 0) {
      return false;
    }
    line[0] = 0;
    kind_routines(rectype)->save(&rec, t->type, line, options);
  }
  return line[0] != 0;
}

// Writes the header block, the rows and the closing line of one table into an open file.
void write_table(FILE* f, const qo_db_csv_entry* entry, const qo_db_ff_table* t, int rectype, int options) {
  qo_db_objedit_save_prolog(f, entry, rectype, options);
  const qo_vector* v = t->rows[qo_db_ff_kind_index(rectype)];
  static thread_local char line[QO_DB_CSV_LINE_SIZE];
  const int n = qo_vector_length(v);
  for (int i = 0; i < n; ++i) {
    if (row_line(entry, t, rectype, qo_vector_get_ptr(v, i), options, line)) std::fputs(line, f);
  }
  qo_db_objedit_save_epilog(f, t->type, rectype, options);
}

// One kind of one table, into the given file or (file null) into the kind's own file.
int save_kind(FILE* file, const qo_db_csv_entry* entry, qo_db_ff_table* t, int rectype, int options, qo_errext* err) {
  if (entry == nullptr || t == nullptr) return 0;
  const int k = qo_db_ff_kind_index(rectype);
  const bool single = (options & QO_DB_CSV_OPT_SINGLEFILE) != 0;
  if (t->modified[k] == 0 && !single) return 0;
  if (rectype == QO_DB_REC_DATA && entry->save == nullptr) return 0;
  if (qo_vector_length(t->rows[k]) > 0) {
    if (file != nullptr) {
      write_table(file, entry, t, rectype, options);
    } else {
      ReplacementFile out(t->fname[k]);
      if (out.file() != nullptr) write_table(out.file(), entry, t, rectype, options);
      if (!out.commit(err)) return -1;
    }
  } else if (file == nullptr && !remove_file(t->fname[k], err)) {
    return -1;
  }
  t->modified[k] = 0;
  return 0;
}

qo_db_ff_table* tables(qo_database* db) { return static_cast<qo_db_ff_table*>(db->driver_data); }

// The single file of a kind, rewritten from every table that has rows of it (removed when none has).
int save_single_kind(qo_database* db, int rectype, qo_errext* err) {
  char path[QO_DB_FF_PATH_SIZE];
  qo_strncpy(path, db->path, sizeof path);
  if (qo_path_filecat(path, qo_db_objedit_single_name(rectype)) != 0) {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 501, db->path, 's', std::strerror(ENAMETOOLONG));
    return -1;
  }
  const int k = qo_db_ff_kind_index(rectype);
  bool any = false;
  for (qo_db_ff_table* t = tables(db); t != nullptr; t = t->next) any = any || qo_vector_length(t->rows[k]) > 0;
  if (!any) return remove_file(path, err) ? 0 : -1;
  ReplacementFile out(path);
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0 && out.file() != nullptr; ++e) {
    save_kind(out.file(), e, qo_db_ff_obj_tbl_find(tables(db), e->type), rectype, db->driver_options, err);
  }
  if (!out.commit(err)) return -1;
  for (qo_db_ff_table* t = tables(db); t != nullptr; t = t->next) t->modified[k] = 0;
  return 0;
}

}  // namespace objedit_save

using namespace objedit_save;

extern "C" {

void qo_db_objedit_save_prolog(FILE* file, const qo_db_csv_entry* entry, int rectype, int options) {
  if (file == nullptr || entry == nullptr) return;
  char word[64];
  qo_strupper(word, qo_type_to_name(entry->type));
  char rule[104];
  rule[0] = '#';
  std::memset(rule + 1, '-', 102);
  rule[103] = 0;
  std::fprintf(file, "%s\n", rule);
  if (rectype == QO_DB_REC_GCSVCS) {
    std::fprintf(file, "# GCS-VCS equivalence table\n");
  } else {
    std::fprintf(file, "# %s %s table\n", word, qo_database_rectype_to_recname(rectype));
  }
  std::fprintf(file, "#\n");
  const qo_db_csv_syntax_rtn syntax =
      rectype == QO_DB_REC_DATA ? entry->syntax : (kind_routines(rectype) != nullptr ? kind_routines(rectype)->syntax : nullptr);
  if (syntax != nullptr) syntax(file, word, options);
  std::fprintf(file, "%s\n\n", rule);
}

void qo_db_objedit_save_epilog(FILE* file, int, int, int options) {
  if (file != nullptr && (options & QO_DB_CSV_OPT_SINGLEFILE) != 0) std::fputc('\n', file);
}

int qo_db_objedit_save_data(FILE* file, const qo_db_csv_entry* entry, qo_db_ff_table* table, int options,
                            qo_errext* err) {
  return save_kind(file, entry, table, QO_DB_REC_DATA, options, err);
}

#define QO_DB_OBJEDIT_SAVE_KIND(suffix, kind)                                                                    \
  int qo_db_objedit_save_##suffix(FILE* file, const qo_db_csv_entry* entry, qo_db_ff_table* table, int options, \
                                  qo_errext* err) {                                                            \
    return save_kind(file, entry, table, kind, options, err);                                                  \
  }
QO_DB_OBJEDIT_SAVE_KIND(chgs, QO_DB_REC_CODECHANGE)
QO_DB_OBJEDIT_SAVE_KIND(deps, QO_DB_REC_DEPRECATED)
QO_DB_OBJEDIT_SAVE_KIND(syns, QO_DB_REC_SYNONYM)
QO_DB_OBJEDIT_SAVE_KIND(rngs, QO_DB_REC_CODERANGE)
QO_DB_OBJEDIT_SAVE_KIND(dsps, QO_DB_REC_DISPNAME)
QO_DB_OBJEDIT_SAVE_KIND(dscs, QO_DB_REC_DESCRIPTION)
QO_DB_OBJEDIT_SAVE_KIND(defs, QO_DB_REC_DEFSTRING)
QO_DB_OBJEDIT_SAVE_KIND(infs, QO_DB_REC_AREAINFO)
QO_DB_OBJEDIT_SAVE_KIND(acos, QO_DB_REC_AREACODE)
QO_DB_OBJEDIT_SAVE_KIND(vers, QO_DB_REC_VERSION)
QO_DB_OBJEDIT_SAVE_KIND(excs, QO_DB_REC_EXCEPTION)
QO_DB_OBJEDIT_SAVE_KIND(gves, QO_DB_REC_GCSVCS)
#undef QO_DB_OBJEDIT_SAVE_KIND

// Writes the marked kinds of one type (type not 0) or of every type. In single-file mode the files
// of the given kinds (all kinds when none is given) are rewritten from the whole database, since
// each holds the rows of every type.
int qo_db_objedit_save(qo_database* db, int objtype, int rectype, qo_errext* err) {
  if (db == nullptr || (db->mode & QO_DB_MODE_WRITE) == 0 || qo_db_ff_is_temp(db) != 0) return 0;
  int rc = 0;
  if ((db->driver_options & QO_DB_CSV_OPT_SINGLEFILE) != 0) {
    const int kinds = objtype == 0 || rectype == 0 ? QO_DB_ALL_RECTYPES : rectype;
    for (int bit = 1; bit <= QO_DB_REC_GCSVCS; bit <<= 1) {
      if ((kinds & bit) != 0 && save_single_kind(db, bit, err) != 0) rc = -1;
    }
    return rc;
  }
  for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
    if (objtype != 0 && e->type != objtype) continue;
    qo_db_ff_table* t = qo_db_ff_obj_tbl_find(tables(db), e->type);
    for (int bit = 1; t != nullptr && bit <= QO_DB_REC_GCSVCS; bit <<= 1) {
      if (objtype != 0 && rectype != 0 && (rectype & bit) == 0) continue;
      if (save_kind(nullptr, e, t, bit, db->driver_options, err) != 0) rc = -1;
    }
  }
  return rc;
}

}  // extern "C"
