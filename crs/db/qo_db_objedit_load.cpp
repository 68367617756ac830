// Loading a text-file definition database: the tables of the requested types, the file-name rule,
// the per-type files read kind by kind (code ranges and macros first, so that later lines can use
// them), removal of repeated names and codes among the definitions, and the older area-information
// and metadata files read when no current file of their kind exists.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <unordered_set>

#include "crs/core/qo_header.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_db_objedit_internal.h"
#include "crs/db/qo_factory_coderanges.h"

namespace objedit {

// Each row ties a record-kind bit to its line reader, line writer, syntax routine and whole-file
// writer. Data rows have no entry here because their reader differs by object type and comes from
// the type's own qo_db_csv_entry, as read_table_file shows.
const KindRoutines kKinds[] = {
    {QO_DB_REC_CODECHANGE, qo_db_csv_load_codechange, qo_db_csv_save_codechange, qo_db_csv_syntax_codechange,
     qo_db_objedit_save_chgs},
    {QO_DB_REC_DEPRECATED, qo_db_csv_load_deprecated, qo_db_csv_save_deprecated, qo_db_csv_syntax_deprecated,
     qo_db_objedit_save_deps},
    {QO_DB_REC_SYNONYM, qo_db_csv_load_synonym, qo_db_csv_save_synonym, qo_db_csv_syntax_synonym,
     qo_db_objedit_save_syns},
    {QO_DB_REC_CODERANGE, qo_db_csv_load_coderange, qo_db_csv_save_coderange, qo_db_csv_syntax_coderange,
     qo_db_objedit_save_rngs},
    {QO_DB_REC_DISPNAME, qo_db_csv_load_dispname, qo_db_csv_save_dispname, qo_db_csv_syntax_dispname,
     qo_db_objedit_save_dsps},
    {QO_DB_REC_DESCRIPTION, qo_db_csv_load_description, qo_db_csv_save_description, qo_db_csv_syntax_description,
     qo_db_objedit_save_dscs},
    {QO_DB_REC_DEFSTRING, qo_db_csv_load_defstring, qo_db_csv_save_defstring, qo_db_csv_syntax_defstring,
     qo_db_objedit_save_defs},
    {QO_DB_REC_AREAINFO, qo_db_csv_load_areainfo, qo_db_csv_save_areainfo, qo_db_csv_syntax_areainfo,
     qo_db_objedit_save_infs},
    {QO_DB_REC_AREACODE, qo_db_csv_load_areacode, qo_db_csv_save_areacode, qo_db_csv_syntax_areacode,
     qo_db_objedit_save_acos},
    {QO_DB_REC_VERSION, qo_db_csv_load_version, qo_db_csv_save_version, qo_db_csv_syntax_version,
     qo_db_objedit_save_vers},
    {QO_DB_REC_EXCEPTION, qo_db_csv_load_exception, qo_db_csv_save_exception, qo_db_csv_syntax_exception,
     qo_db_objedit_save_excs},
    {QO_DB_REC_GCSVCS, qo_db_csv_load_gcsvcs, qo_db_csv_save_gcsvcs, qo_db_csv_syntax_gcsvcs,
     qo_db_objedit_save_gves},
};

// read_table_file uses the result unchecked for every kind but data, so a kind handed to load_kind
// must have a row in kKinds.
const KindRoutines* kind_routines(int rectype) {
  for (const KindRoutines& k : kKinds) {
    if (k.rectype == rectype) return &k;
  }
  return nullptr;
}

void where_text(char* out, int size, const char* path, int line) {
  std::snprintf(out, size, "%s: %d", qo_path_basename(path), line);
}

// Builds the type's index on first use, which may throw std::bad_alloc; both callers catch it and
// change over to the factory's walk. The reference stays good while other types are added, since
// map nodes do not move.
coderange_index::OverlapIndex& KnownRanges::of(int objtype) {
  auto it = by_type_.find(objtype);
  if (it == by_type_.end()) it = by_type_.emplace(objtype, coderange_index::OverlapIndex(objtype)).first;
  return it->second;
}

// The range is only checked here, not recorded: the loader calls kept() once the row is in its
// table. The variable found lives at function level because known may point to it when the message
// is built.
bool KnownRanges::overlaps(int objtype, const qo_db_rec_coderange& range, const char* where, qo_errext* err) {
  qo_coderange_entry found;
  const qo_coderange_entry* known = nullptr;
  if (!walk_) {
    try {
      known = of(objtype).first_overlap(range.min_code, range.max_code);
    } catch (const std::bad_alloc&) {
      walk_ = true;
    }
  }
  // This is a second test of walk_, not an else, so that a range whose index lookup has just
  // failed for memory is still answered by the walk in the same call.
  if (walk_) {
    // Without memory for the index the factory's own walk answers, slower but alike.
    qo_coderange_entry r;
    std::memset(&r, 0, sizeof r);
    r.min_code = range.min_code;
    r.max_code = range.max_code;
    if (qo_factory_coderanges_overlap(objtype, &r, &found) != 0) known = &found;
  }
  if (known == nullptr) return false;
  char text[256];
  std::snprintf(text, sizeof text, "%d, %d, %s, %s", known->min_code, known->max_code, known->authname,
                known->authver);
  qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 135, where, 's', text);
  return true;
}

// Call this only after append_row succeeded; otherwise later rows would be refused for overlapping
// a range that the table does not hold.
void KnownRanges::kept(int objtype, const qo_db_rec_coderange& range) {
  if (walk_) return;
  // The entry as the database layer hands the row back: its texts cut at their last byte.
  static_assert(sizeof(qo_coderange_entry) == sizeof(qo_db_rec_coderange), "a code-range row is an entry");
  qo_coderange_entry e;
  std::memcpy(&e, &range, sizeof e);
  e.authname[sizeof e.authname - 1] = '\0';
  e.authver[sizeof e.authver - 1] = '\0';
  try {
    of(objtype).add(e);
  } catch (const std::bad_alloc&) {
    // The index now lacks this row, so it must not answer again; from here on every check goes
    // through the factory's walk.
    walk_ = true;
  }
}

// Data vectors hold whole qo_db_ff_rec rows, header included, while the vectors of other kinds
// hold the bare body. Handing over the wrong start would shift every field, and it also means that
// the line number survives only in data rows. False means that there was no vector or that the add
// failed.
bool append_row(qo_db_ff_table* table, int rectype, const qo_db_ff_rec& rec) {
  qo_vector* v = qo_db_ff_rows(table, rectype, 1);
  if (v == nullptr) return false;
  return qo_vector_add(v, rectype == QO_DB_REC_DATA ? static_cast<const void*>(&rec) : &rec.body) == 0;
}

namespace {

// Works on data rows only: it skips the header and reads the int that opens the body. The code
// must therefore stay the first field of every data record type.
int row_code(const void* row) {
  int code;
  std::memcpy(&code, static_cast<const char*>(row) + QO_DB_FF_HEADER_SIZE, sizeof code);
  return code;
}

// Keeps the first of each run of rows that same() finds equal to their predecessor, reporting every
// later one through report(); the kept rows close up in order.
template <class Same, class Report>
void drop_repeats(qo_vector* v, Same same, Report report) {
  // Rows must already be sorted so that equal ones are neighbours. Each row is compared with the
  // last one kept: codes 4001, 4001, 4002 report the second row, copy the third to place 1 and
  // leave a length of 2. As kept never passes i, a row is still intact when it is compared and
  // reported.
  const int n = qo_vector_length(v);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const char* row = static_cast<const char*>(qo_vector_get_ptr(v, i));
    if (kept > 0 && same(qo_vector_get_ptr(v, kept - 1), row)) {
      report(row);
      continue;
    }
    if (kept != i) std::memcpy(qo_vector_get_ptr(v, kept), row, v->elemsize);
    ++kept;
  }
  v->length = kept;
}

// The codes of the table that are retired: deprecated, or changed to another code. A registry
// keeps the name of a retired definition for the one that replaces it.
std::unordered_set<int> retired_codes(qo_db_ff_table* table) {
  // Both kinds begin their row with the code concerned, so one copy of the first int serves for
  // either.
  std::unordered_set<int> codes;
  for (int kind : {QO_DB_REC_DEPRECATED, QO_DB_REC_CODECHANGE}) {
    qo_vector* v = qo_db_ff_rows(table, kind, 0);
    const int n = qo_vector_length(v);
    for (int i = 0; i < n; ++i) {
      int code;  // the deprecated code, or the old code of a change
      std::memcpy(&code, qo_vector_get_ptr(v, i), sizeof code);
      codes.insert(code);
    }
  }
  return codes;
}

}  // namespace

// Works in two passes: sorted by name to drop repeated names, then sorted by code to drop repeated
// codes. The code pass comes last because the rows have to end in code order, and it spares no
// one: a retired row with a repeated code goes too.
void drop_duplicate_rows(qo_db_ff_table* table, qo_errext* err) {
  qo_vector* v = qo_db_ff_rows(table, QO_DB_REC_DATA, 0);
  if (qo_vector_length(v) == 0) return;
  qo_db_ff_names_changed(table);
  const char* fname = table->fname[0];
  // An empty name means that no per-type data file was looked up for this table, so its rows are
  // reported under the single-file name.
  const char* label = fname[0] != 0 ? qo_path_basename(fname) : "qo_all_dat.txt";
  auto where = [&](const void* row, char* out) {
    std::snprintf(out, 128, "%s: %d", label, static_cast<const qo_db_ff_rec*>(row)->line);
    return out;
  };
  auto same_code = [](const void* a, const void* b) { return row_code(a) == row_code(b); };
  auto report_code = [&](const void* row) {
    char w[128];
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 102, where(row, w), 'd', row_code(row));
  };
  // Extents are compared by code alone, so two areas may carry the same name.
  if (table->type == QO_DB_FF_TYPE_EXTENT) {
    qo_vector_sort(v, qo_db_ff_sort_compare_data_code);
    drop_repeats(v, same_code, report_code);
    return;
  }
  qo_vector_sort(v, qo_db_ff_sort_compare_data_name);
  // A retired definition may share its name with the current one (or with other retired ones):
  // it neither goes for its name nor makes another row go, so a database written from another
  // keeps both. Among the rows of one name, a current row compares with the current row kept.
  const std::unordered_set<int> retired = retired_codes(table);
  const int n = qo_vector_length(v);
  // Say one name has codes 10 (current), 20 (retired) and 30 (current), in that order. Row 10 is
  // kept at place 0 and becomes current; row 20 is kept at place 1 without touching current; row
  // 30 is compared with place 0, not with its neighbour, and is dropped. The place stays valid
  // because a kept row does not move again during this pass.
  int kept = 0, current = -1;  // current: the kept place of the last current row
  for (int i = 0; i < n; ++i) {
    const char* row = static_cast<const char*>(qo_vector_get_ptr(v, i));
    auto r = reinterpret_cast<const qo_db_ff_rec*>(row);
    const bool is_current = retired.count(row_code(row)) == 0;
    if (is_current && current >= 0) {
      auto c = static_cast<const qo_db_ff_rec*>(qo_vector_get_ptr(v, current));
      // Both the narrow and the wide name must match, ignoring case; rows that differ in either
      // one stay.
      if (qo_strcmp_ci(c->name, r->name) == 0 && qo_strcmp_ci_u(c->uname, r->uname) == 0) {
        char w[128], name[240];
        // The message shows the wide name, as UTF-8, when the row has one.
        if (r->uname[0] != 0) {
          qo_str_uni_to_utf8(name, r->uname, sizeof name);
        } else {
          qo_strncpy(name, r->name, sizeof name);
        }
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 129, where(row, w), 's', name);
        continue;
      }
    }
    if (kept != i) std::memcpy(qo_vector_get_ptr(v, kept), row, v->elemsize);
    if (is_current) current = kept;
    ++kept;
  }
  v->length = kept;
  // The name pass left the rows in name order, and drop_repeats only sees repeats that are
  // neighbours.
  qo_vector_sort(v, qo_db_ff_sort_compare_data_code);
  drop_repeats(v, same_code, report_code);
}

}  // namespace objedit

namespace objedit_load {

using namespace objedit;

qo_db_ff_table* tables(qo_database* db) { return static_cast<qo_db_ff_table*>(db->driver_data); }

// Reads the kind's file of one type into its table; the rows are sorted afterwards (data rows
// later, when duplicates are dropped).
void read_table_file(qo_database* db, qo_db_ff_table* t, const qo_db_csv_entry* entry, int rectype,
                     qo_errext* err) {
  const int k = qo_db_ff_kind_index(rectype);
  const KindRoutines* routines = kind_routines(rectype);
  const qo_db_csv_load_rtn load = rectype == QO_DB_REC_DATA ? entry->load : routines->load;
  if (load == nullptr) return;
  // The name is written into the table even when no file exists, so the table then holds the name
  // that a new file would take.
  if (qo_db_objedit_pathname(t->fname[k], db->path, db->language, t->type, rectype) == 0) return;
  FILE* f = qo_path_fopen(t->fname[k], "r");
  if (f == nullptr) return;
  // Type and kind are marked as soon as the file opens, even if it yields no row.
  // qo_db_objedit_load reads these marks to choose the tables to check for duplicates and to
  // decide whether the older files are needed.
  db->objtypes |= t->type;
  db->rectypes |= rectype;
  // One set of known ranges serves the whole file, so a row is checked against the rows kept
  // before it as well as the factory's entries.
  KnownRanges ranges;
  read_lines(f, [&](const char* text, int line) {
    char where[QO_DB_FF_PATH_SIZE + 16];
    where_text(where, sizeof where, t->fname[k], line);
    qo_db_ff_rec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.line = line;
    qo_token_list toks;
    qo_str_tokenize(&toks, text, ",", QO_TOKEN_MAX);
    // A refused line drops only itself: the return leaves the lambda, and read_lines goes on with
    // the next line.
    if (load(&rec, t->type, &toks, where, err) != 0) return;
    // The check has to precede the append, and kept() follows only a successful one, so the known
    // ranges and the table stay in step.
    if (rectype == QO_DB_REC_CODERANGE && ranges.overlaps(t->type, rec.body.coderange, where, err)) return;
    if (append_row(t, rectype, rec) && rectype == QO_DB_REC_CODERANGE) ranges.kept(t->type, rec.body.coderange);
  });
  std::fclose(f);
  if (rectype != QO_DB_REC_DATA) qo_db_ff_sort_kind(t, rectype);
}

// Passes over kinds that were not requested and types that cannot have the kind. kAreainfoTypes is
// 0xb, that is 8 + 2 + 1, so a type of 4 has no area-information file looked up, though it passes
// the area-code mask 0x8009f. A type without a table was not requested and is passed over too.
void load_kind(qo_database* db, const qo_db_csv_entry* entry, int requested, int rectype, qo_errext* err) {
  if ((requested & rectype) == 0) return;
  if (rectype == QO_DB_REC_AREAINFO && (entry->type & kAreainfoTypes) == 0) return;
  if (rectype == QO_DB_REC_AREACODE && (entry->type & kAreacodeTypes) == 0) return;
  qo_db_ff_table* t = qo_db_ff_obj_tbl_find(tables(db), entry->type);
  if (t != nullptr) read_table_file(db, t, entry, rectype, err);
}

// The first of the older file names that opens in the database's directory.
FILE* open_old(const qo_database* db, const char* const (&names)[4], char* path, qo_errext* err) {
  // The order of names is the order of preference, and the first that opens wins. On success path
  // holds the name of the opened file, which the callers use in their messages; it needs room for
  // QO_DB_FF_PATH_SIZE bytes.
  for (const char* name : names) {
    qo_strncpy(path, db->path, QO_DB_FF_PATH_SIZE);
    if (qo_path_filecat(path, name) != 0) continue;
    FILE* f = qo_db_ff_open_data(db, path, err);
    if (f != nullptr) return f;
  }
  return nullptr;
}

bool near(double a, double b) {
  // The divisor is 2 to the power 48, and the tolerance grows with the values: for two bounds near
  // 90 it is about 91 / 2^48, or 3.2e-13. The test for equality first also lets equal infinities
  // match, whose difference would be NaN.
  return a == b || std::fabs(a - b) <= (1.0 + (std::fabs(a) + std::fabs(b)) / 2.0) / 281474976710656.0;
}

// An extent of the table with the area code, or with the name and bounds when code is 0.
const qo_db_rec_extent* find_extent(qo_vector* v, const qo_db_rec_extent& e, bool by_code) {
  // A plain scan that needs no sorted rows, which matters because qo_db_objedit_load_old_mda
  // searches the table while appending to it. The result points into the vector, so read it before
  // adding another row.
  const int n = qo_vector_length(v);
  for (int i = 0; i < n; ++i) {
    auto r = reinterpret_cast<const qo_db_rec_extent*>(static_cast<const char*>(qo_vector_get_ptr(v, i)) +
                                                       QO_DB_FF_HEADER_SIZE);
    if (by_code ? r->code == e.code
                : qo_strcmp_ci(r->name, e.name) == 0 && near(r->south, e.south) && near(r->north, e.north) &&
                      near(r->west, e.west) && near(r->east, e.east)) {
      return r;
    }
  }
  return nullptr;
}

}  // namespace objedit_load

using namespace objedit_load;

extern "C" {

// Tries four names in turn: abbreviation, abbreviation with "txt", full type name, full type name
// with "txt", each with the kind suffix and then the language. Data has no suffix at first; if all
// four are absent, one more round runs with "_dat". With language "fr" and no file found, a new
// data file would thus be the full type name followed by "_dat_fr.txt".
int qo_db_objedit_pathname(char* dest, const char* dir, const char* language, int objtype, int rectype) {
  char suffix[16] = "";
  if (rectype == QO_DB_OBJEDIT_DAT_RETRY) {
    qo_strncpy(suffix, "_dat", sizeof suffix);
  } else if (rectype != QO_DB_REC_DATA) {
    std::snprintf(suffix, sizeof suffix, "_%s", qo_database_rectype_to_recabbr(rectype));
  }
  char lang[QO_DB_LANGUAGE_SIZE + 2] = "";
  if (language != nullptr && language[0] != 0) std::snprintf(lang, sizeof lang, "_%s", language);
  for (const char* base : {qo_type_to_abbr(objtype), qo_type_to_name(objtype)}) {
    for (int with_ext = 0; with_ext < 2; ++with_ext) {
      char name[256];
      std::snprintf(name, sizeof name, "%s%s%s", base, suffix, lang);
      qo_strncpy(dest, dir != nullptr ? dir : "", QO_DB_FF_PATH_SIZE);
      // A name that does not fit the path is passed over, and the next candidate starts again from
      // the directory.
      if (qo_path_filecat(dest, name) != 0) continue;
      if (with_ext != 0) qo_path_ext_set(dest, "txt");
      if (qo_path_file_exists(dest) != 0) return 1;
    }
  }
  // This recurses only once, since the retry kind is not QO_DB_REC_DATA and ends at the return
  // below.
  if (rectype == QO_DB_REC_DATA) return qo_db_objedit_pathname(dest, dir, language, objtype, QO_DB_OBJEDIT_DAT_RETRY);
  return 0;
}

int qo_db_objedit_load(qo_database* db, qo_errext* err) {
  // The requested masks are saved and then cleared because the loaders set the bits again for what
  // they find. Afterwards the two fields tell what was loaded, not what was asked for. Only a
  // failure to make the tables returns -1; refused lines are reported through err and the load
  // still returns 0.
  const int objtypes = db->objtypes, rectypes = db->rectypes;
  db->objtypes = 0;
  db->rectypes = 0;
  // Tables are pushed from the last entry, so that the list follows the entries (the most used
  // types first).
  const qo_db_csv_entry* last = qo_db_csv_data;
  while (last[1].type != 0) ++last;
  for (const qo_db_csv_entry* e = last; e >= qo_db_csv_data; --e) {
    if ((e->type & objtypes) == 0) continue;
    qo_db_ff_table* t = qo_db_ff_table_new(e->type, e->datalen);
    bool ok = t != nullptr;
    // Makes the row vector of every requested kind up front, one bit at a time, so that a
    // requested kind without a file still has an empty table.
    for (int bit = 1; ok && bit <= QO_DB_REC_GCSVCS; bit <<= 1) {
      if ((rectypes & bit) != 0) ok = qo_db_ff_rows(t, bit, 1) != nullptr;
    }
    if (!ok) {
      qo_db_ff_table_free(t);
      qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 1, db->path);
      return -1;
    }
    t->next = tables(db);
    db->driver_data = t;
  }
  if (qo_db_ff_is_temp(db) != 0) return 0;  // no directory: nothing to read
  if ((db->driver_options & QO_DB_CSV_OPT_SINGLEFILE) != 0) {
    qo_db_objedit_load_all(db, objtypes, rectypes, err);
  } else {
    // Code ranges and macros are read for all types before any other kind of any type. Merging the
    // two loops would let the lines of an early type be read while the macros and ranges of later
    // types are still unknown.
    for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
      if ((e->type & objtypes) == 0) continue;
      load_kind(db, e, rectypes, QO_DB_REC_CODERANGE, err);
      load_kind(db, e, rectypes, QO_DB_REC_DEFSTRING, err);
    }
    for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
      if ((e->type & objtypes) == 0) continue;
      for (int kind : {QO_DB_REC_DATA, QO_DB_REC_CODECHANGE, QO_DB_REC_DEPRECATED, QO_DB_REC_SYNONYM,
                       QO_DB_REC_DISPNAME, QO_DB_REC_DESCRIPTION, QO_DB_REC_AREAINFO, QO_DB_REC_AREACODE,
                       QO_DB_REC_VERSION, QO_DB_REC_EXCEPTION, QO_DB_REC_GCSVCS}) {
        load_kind(db, e, rectypes, kind, err);
      }
    }
  }
  // This must wait until every kind is read: the name check needs the deprecation and code-change
  // rows to tell retired codes from current ones.
  for (qo_db_ff_table* t = tables(db); t != nullptr; t = t->next) {
    if ((t->type & db->objtypes) != 0) drop_duplicate_rows(t, err);
  }
  // The older file is a fallback for the kind as a whole: a single current file, of whichever
  // type, keeps it from being read for all types. The metadata reader also has to come after the
  // data rows, because it matches its areas against the extents already loaded.
  if ((rectypes & QO_DB_REC_AREAINFO) != 0 && (db->rectypes & QO_DB_REC_AREAINFO) == 0) {
    qo_db_objedit_load_old_inf(db, err);
  }
  if ((rectypes & QO_DB_REC_AREACODE) != 0 && (db->rectypes & QO_DB_REC_AREACODE) == 0) {
    qo_db_objedit_load_old_mda(db, err);
  }
  return 0;
}

#define QO_DB_OBJEDIT_LOAD_KIND(suffix, kind)                                                                   \
  void qo_db_objedit_load_obj_##suffix(qo_database* db, const qo_db_csv_entry* entry, int rectypes, qo_errext* err) { \
    if (db != nullptr && entry != nullptr) load_kind(db, entry, rectypes, kind, err);                             \
  }
// Each of these does nothing for a null database or entry, and rectypes must include the kind's
// own bit or load_kind returns at once.
QO_DB_OBJEDIT_LOAD_KIND(dscs, QO_DB_REC_DESCRIPTION)
QO_DB_OBJEDIT_LOAD_KIND(infs, QO_DB_REC_AREAINFO)
QO_DB_OBJEDIT_LOAD_KIND(acos, QO_DB_REC_AREACODE)
QO_DB_OBJEDIT_LOAD_KIND(vers, QO_DB_REC_VERSION)
QO_DB_OBJEDIT_LOAD_KIND(excs, QO_DB_REC_EXCEPTION)
QO_DB_OBJEDIT_LOAD_KIND(gves, QO_DB_REC_GCSVCS)
#undef QO_DB_OBJEDIT_LOAD_KIND

void qo_db_objedit_load_old_inf(qo_database* db, qo_errext* err) {
  static const char* const kNames[4] = {"areainfo_dat.txt", "areainfo_dat", "areainfo.txt", "areainfo"};
  char path[QO_DB_FF_PATH_SIZE];
  FILE* f = open_old(db, kNames, path, err);
  if (f == nullptr) return;
  // Marked once the file is open, whether or not a line is accepted.
  db->rectypes |= QO_DB_REC_AREAINFO;
  read_lines(f, [&](const char* text, int line) {
    char where[QO_DB_FF_PATH_SIZE + 16];
    where_text(where, sizeof where, path, line);
    qo_db_ff_rec rec;
    std::memset(&rec, 0, sizeof rec);
    qo_token_list toks;
    qo_str_tokenize(&toks, text, ",", QO_TOKEN_MAX);
    if (qo_db_csv_load_areainfo(&rec, 0, &toks, where, err) != 0) return;
    // One older file covers several types, so the type comes from the line itself. Lines whose
    // type cannot have area information, or has no table because it was not requested, are dropped
    // without a report.
    const int type = rec.body.areainfo.objtype;
    qo_db_ff_table* t = (type & kAreainfoTypes) != 0 ? qo_db_ff_obj_tbl_find(tables(db), type) : nullptr;
    if (t != nullptr && append_row(t, QO_DB_REC_AREAINFO, rec)) db->objtypes |= type;
  });
  std::fclose(f);
  // Lines go to whichever table their type names, so all tables are sorted once at the end.
  for (qo_db_ff_table* t = tables(db); t != nullptr; t = t->next) qo_db_ff_sort_kind(t, QO_DB_REC_AREAINFO);
}

void qo_db_objedit_load_old_mda(qo_database* db, qo_errext* err) {
  static const char* const kNames[4] = {"metadata_dat.txt", "metadata_dat", "metadata.txt", "metadata"};
  // Each line gives both an area and a reference to it, so without a table for extents nothing is
  // read.
  qo_db_ff_table* extents = qo_db_ff_obj_tbl_find(tables(db), QO_DB_FF_TYPE_EXTENT);
  if (extents == nullptr) return;
  char path[QO_DB_FF_PATH_SIZE];
  FILE* f = open_old(db, kNames, path, err);
  if (f == nullptr) return;
  // The extents made here are data rows: the data kind must answer for them.
  db->rectypes |= QO_DB_REC_AREACODE | QO_DB_REC_DATA;
  db->objtypes |= QO_DB_FF_TYPE_EXTENT;
  qo_vector* ext_rows = qo_db_ff_rows(extents, QO_DB_REC_DATA, 1);
  // Numbering for areas that come without a code starts here, and the counter runs on across
  // lines.
  int next_code = 280000;
  read_lines(f, [&](const char* text, int line) {
    char where[QO_DB_FF_PATH_SIZE + 16];
    where_text(where, sizeof where, path, line);
    qo_db_ff_rec rec;
    std::memset(&rec, 0, sizeof rec);
    qo_token_list toks;
    qo_str_tokenize(&toks, text, ",", QO_TOKEN_MAX);
    if (qo_db_csv_load_metadata(&rec, QO_TYPE_METADATA_LINE, &toks, where, err) != 0) return;
    const qo_db_ff_metadata m = rec.body.metadata;
    qo_db_ff_table* t = (m.objtype & kAreacodeTypes) != 0 ? qo_db_ff_obj_tbl_find(tables(db), m.objtype) : nullptr;
    if (t == nullptr || ext_rows == nullptr) return;
    // A line with an area code is matched by that code alone; a line without one by name and all
    // four bounds. Lines that describe the same area therefore share one extent row.
    const qo_db_rec_extent* known = find_extent(ext_rows, m.extent, m.extent.code != 0);
    qo_db_ff_rec aco;
    std::memset(&aco, 0, sizeof aco);
    // For a new area without a code this stores 0 for now; the block below replaces it with the
    // code it assigns. The known pointer is read here, before a row is appended.
    aco.body.areacode = {m.objcode, known != nullptr ? known->code : m.extent.code, m.accuracy};
    if (known == nullptr) {
      qo_db_ff_rec ext;
      std::memset(&ext, 0, sizeof ext);
      ext.line = line;
      ext.body.extent = m.extent;
      if (m.extent.code == 0) {
        // A new area code, passing over codes that extents already use.
        qo_db_rec_extent probe{};
        // If an extent already has 280000, the first area without a code gets 280001 and the
        // counter stands at 280002. A later line with the same name and bounds finds that row and
        // reuses 280001.
        do {
          probe.code = next_code++;
        } while (find_extent(ext_rows, probe, true) != nullptr);
        ext.body.extent.code = probe.code;
        aco.body.areacode.areacode = probe.code;
      }
      // Without its extent the area-code row would refer to an area that does not exist, so the
      // line is given up.
      if (!append_row(extents, QO_DB_REC_DATA, ext)) return;
    }
    if (append_row(t, QO_DB_REC_AREACODE, aco)) db->objtypes |= m.objtype;
  });
  std::fclose(f);
  for (qo_db_ff_table* t = tables(db); t != nullptr; t = t->next) qo_db_ff_sort_kind(t, QO_DB_REC_AREACODE);
  // The new extents were appended at the end and drop_duplicate_rows has already run, so they are
  // put in order here; find_extent has kept them from repeating a code.
  qo_db_ff_sort_kind(extents, QO_DB_REC_DATA);
}

}  // extern "C"
