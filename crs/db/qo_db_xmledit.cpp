// The XML-file definition database ("xmledit"): the per-type table of element routines, the
// file-name rule, the backend's options, loading every file of the directory into the flat-file
// engine's tables (code ranges and macros first, so that later records can use them), and saving
// the kinds that changed. A file that could not be read to its end is reported and never
// rewritten; files are written through a temporary file and a failed write is reported (501).
// The open-database record and the file-name rule follow QUILLET_MORVANE_REVISION.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "crs/core/qo_header.h"
#include "crs/core/qo_path.h"
#include "crs/db/qo_db_ff_file.h"
#include "crs/db/qo_db_objedit_internal.h"
#include "crs/db/qo_db_xmledit.h"

namespace xmledit {

// Sums of the type bits used in qo_db_xml_tbl; 0xb is 0x1 + 0x2 + 0x8. load_obj uses the two masks
// to skip area files for types outside them, so a new type with area records needs its bit here.
constexpr int kAreainfoTypes = 0xb;      // geogcs, projcs, vertcs
constexpr int kAreacodeTypes = 0x8009f;  // geogcs, projcs, geoxyzcs, vertcs, hvcoordsys, geogtran, verttran

struct KindRoutines {
  int rectype;
  qo_db_xml_load_rtn load;
  qo_db_xml_save_rtn save;
};

// QO_DB_REC_DATA has no row, because its routines differ by object type and come from
// qo_db_xml_tbl. Code that may meet the data kind has to test for it before looking here.
constexpr KindRoutines kKinds[] = {
    {QO_DB_REC_CODECHANGE, qo_db_xml_load_codechange, qo_db_xml_save_codechange},
    {QO_DB_REC_DEPRECATED, qo_db_xml_load_deprecated, qo_db_xml_save_deprecated},
    {QO_DB_REC_SYNONYM, qo_db_xml_load_synonym, qo_db_xml_save_synonym},
    {QO_DB_REC_CODERANGE, qo_db_xml_load_coderange, qo_db_xml_save_coderange},
    {QO_DB_REC_DISPNAME, qo_db_xml_load_dispname, qo_db_xml_save_dispname},
    {QO_DB_REC_DESCRIPTION, qo_db_xml_load_description, qo_db_xml_save_description},
    {QO_DB_REC_DEFSTRING, qo_db_xml_load_defstring, qo_db_xml_save_defstring},
    {QO_DB_REC_AREAINFO, qo_db_xml_load_areainfo, qo_db_xml_save_areainfo},
    {QO_DB_REC_AREACODE, qo_db_xml_load_areacode, qo_db_xml_save_areacode},
    {QO_DB_REC_VERSION, qo_db_xml_load_version, qo_db_xml_save_version},
    {QO_DB_REC_EXCEPTION, qo_db_xml_load_exception, qo_db_xml_save_exception},
    {QO_DB_REC_GCSVCS, qo_db_xml_load_gcsvcs, qo_db_xml_save_gcsvcs},
};

const KindRoutines* kind_routines(int rectype) {
  for (const KindRoutines& k : kKinds) {
    if (k.rectype == rectype) return &k;
  }
  return nullptr;
}

// The driver data is the head of a list of tables linked through next, one table for each object
// type that was asked for.
qo_db_ff_table* tables(qo_database* db) { return static_cast<qo_db_ff_table*>(db->driver_data); }

// The state of one file being read, handed to the record callback.
struct LoadCtx {
  qo_database* db;
  qo_db_ff_table* table;
  const qo_db_xml_entry* entry;
  int rectype;
  qo_db_xml_load_rtn load;
  const char* base;  // the file's base name
  qo_errext* err;
  int options;
  int count;  // records read so far
  objedit::KnownRanges ranges;  // of a code-range file
};

int record_cb(void* data, qo_xd* element) {
  auto ctx = static_cast<LoadCtx*>(data);
  // Counted before the record is checked, so a rejected record still uses up its number. If the
  // second record fails, the next one is reported as 3, its true position in the file.
  ++ctx->count;
  // The extra 16 bytes hold the ": " and the count: 2 characters, at most 10 digits and the
  // terminator make 13.
  char where[QO_DB_FF_PATH_SIZE + 16];
  std::snprintf(where, sizeof where, "%s: %d", ctx->base, ctx->count);
  qo_db_ff_rec rec;
  std::memset(&rec, 0, sizeof rec);
  rec.line = ctx->count;  // the record's position in its file
  // Every path returns 0, so a rejected record is reported through err but not signalled to the
  // parser as a reason to stop.
  if (ctx->load(&rec, ctx->table->type, element, where, ctx->err) != 0) return 0;
  // The test against the ranges kept so far comes before the row is appended, and a range is
  // remembered only once its row is stored. A rejected range therefore cannot make a later one
  // count as overlapping.
  if (ctx->rectype == QO_DB_REC_CODERANGE &&
      ctx->ranges.overlaps(ctx->table->type, rec.body.coderange, where, ctx->err)) {
    return 0;
  }
  if (!objedit::append_row(ctx->table, ctx->rectype, rec)) {
    qo_err_set(ctx->err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 1, ctx->db->path);
  } else if (ctx->rectype == QO_DB_REC_CODERANGE) {
    ctx->ranges.kept(ctx->table->type, rec.body.coderange);
  }
  return 0;
}

// Reads the kind's file of one type into its table.
void load_obj(qo_database* db, const qo_db_xml_entry* entry, int requested, int rectype, qo_errext* err) {
  // The requested mask is passed in because db->rectypes is being rebuilt while the files are read
  // and cannot tell what was asked for.
  if ((requested & rectype) == 0) return;
  if (rectype == QO_DB_REC_AREAINFO && (entry->type & kAreainfoTypes) == 0) return;
  if (rectype == QO_DB_REC_AREACODE && (entry->type & kAreacodeTypes) == 0) return;
  // For any kind other than data the rectype must have a row in kKinds, as the result of the
  // lookup is used at once. An entry without a data loader ends at the null test below.
  const qo_db_xml_load_rtn load = rectype == QO_DB_REC_DATA ? entry->load : kind_routines(rectype)->load;
  qo_db_ff_table* t = qo_db_ff_obj_tbl_find(tables(db), entry->type);
  if (t == nullptr || load == nullptr) return;
  const int k = qo_db_ff_kind_index(rectype);
  // Even when no file is found, the call leaves a usable default name in the table, and save_obj
  // later creates the file under that name.
  if (qo_db_xmledit_pathname(t->fname[k], db->path, db->language, t->type, rectype) == 0) return;
  FILE* f = qo_path_fopen(t->fname[k], "r");
  if (f == nullptr) return;
  // Set only once a file has been opened, so after loading the two masks describe the types and
  // kinds found on disk rather than those requested.
  db->objtypes |= t->type;
  db->rectypes |= rectype;
  if (qo_db_ff_rows(t, rectype, 1) == nullptr) {
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 1, db->path);
    std::fclose(f);
    return;
  }
  // The base name is taken from the table's own fname entry, so that entry must not change while
  // the file is being read.
  LoadCtx ctx{db, t, entry, rectype, load, qo_path_basename(t->fname[k]), err, db->driver_options, 0, {}};
  char msg[QO_XD_MSG_SIZE];
  qo_xd* root = qo_vxml_load_fp_cb(f, record_cb, &ctx, msg);
  std::fclose(f);
  // A null root means that reading failed and msg says why. An empty file also ends here but
  // counts as a kind without records: it is neither reported nor marked partial.
  if (root != nullptr) {
    qo_xd_free_list(root);
  } else if (std::strcmp(msg, "Empty input stream") != 0) {
    // The records before the fault stay; the file is not rewritten, so the later ones are kept.
    t->partial[k] = 1;
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 463, ctx.base, 's', msg);
  }
  if (rectype == QO_DB_REC_DATA) {
    // Under "validate" repeated rows go once the type's code changes and deprecations are read,
    // which tell the retired definitions that may repeat a name.
    if ((db->driver_options & QO_DB_XML_OPT_VALIDATE) == 0) qo_db_ff_sort_kind(t, rectype);
  } else if (rectype != QO_DB_REC_GCSVCS || t->type == QO_TYPE_GEOGCS || t->type == QO_TYPE_VERTCS) {
    // Reached by the remaining kinds, except that gcsvcs rows are sorted only for geographic and
    // vertical systems; for other types they keep the order of the file.
    qo_db_ff_sort_kind(t, rectype);
  }
}

// The element of one row; null when the kind's writer makes none.
qo_xd* row_element(const qo_db_xml_entry* entry, const qo_db_ff_table* t, int rectype, const void* row, int options,
                   int mode) {
  qo_db_ff_rec rec;
  std::memset(&rec, 0, sizeof rec);
  const qo_vector* v = t->rows[qo_db_ff_kind_index(rectype)];
  // A data row is a copy of the record from its start, including the fields before the body, while
  // a row of another kind holds only the body. The copy has to start at the matching place, and
  // elemsize keeps it to the length of the row.
  if (rectype == QO_DB_REC_DATA) {
    std::memcpy(&rec, row, v->elemsize);
    return entry->save(&rec, t->type, options, mode);
  }
  std::memcpy(&rec.body, row, v->elemsize);
  // Under the "nosynauths" option a synonym that names an authority is left out of the written
  // file; synonyms without one are still written.
  if (rectype == QO_DB_REC_SYNONYM && (options & QO_DB_XML_OPT_NOSYNAUTHS) != 0 && rec.body.synonym.authority[0] != 0) {
    return nullptr;
  }
  return kind_routines(rectype)->save(&rec, t->type, options, mode);
}

// Writes the rows of one kind of one table into an open file.
void write_rows(FILE* f, const qo_db_xml_entry* entry, const qo_db_ff_table* t, int rectype, int options) {
  const int mode = (options & QO_DB_XML_OPT_MULTILINE) != 0 ? QO_DB_XML_MODE_ML : QO_DB_XML_MODE;
  char msg[QO_XD_MSG_SIZE];
  qo_vxml_save_beg(f, "QO", mode, msg);
  const qo_vector* v = t->rows[qo_db_ff_kind_index(rectype)];
  const int n = qo_vector_length(v);
  for (int i = 0; i < n; ++i) {
    qo_xd* e = row_element(entry, t, rectype, qo_vector_get_ptr(v, i), options, mode);
    // A null element skips just this row. Each element is freed as soon as it is written, so only
    // one row's tree is held at a time.
    if (e == nullptr) continue;
    qo_vxml_save_ent(f, e, mode, msg);
    qo_xd_free_list(e);
  }
  qo_vxml_save_end(f, "QO", mode, msg);
}

// One kind of one table: rewritten when marked; its file removed when it holds no row.
int save_obj(qo_database* db, const qo_db_xml_entry* entry, qo_db_ff_table* t, int rectype, qo_errext* err) {
  const int k = qo_db_ff_kind_index(rectype);
  // A negative index means that the bit stands for no kind. qo_db_xmledit_save relies on this,
  // since it tries every bit in turn.
  if (k < 0 || t->modified[k] == 0) return 0;
  if (rectype == QO_DB_REC_DATA && entry->save == nullptr) return 0;
  if (rectype != QO_DB_REC_DATA && kind_routines(rectype) == nullptr) return 0;
  // The name is still empty when loading never reached this kind, for example because it was not
  // requested.
  if (t->fname[k][0] == 0) qo_db_xmledit_pathname(t->fname[k], db->path, db->language, t->type, rectype);
  // Tested before the file is written or removed. The rows in memory are only those before the
  // fault, so writing them would lose the rest of the file. The modified mark stays set.
  if (t->partial[k] != 0) {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 501, t->fname[k], 's',
               "the file was not read to its end and is kept as it is");
    return -1;
  }
  if (qo_vector_length(t->rows[k]) > 0) {
    // When no file could be opened the writing is skipped, and the result of commit alone decides
    // whether the save succeeded.
    fffile::ReplacementFile out(t->fname[k]);
    if (out.file() != nullptr) write_rows(out.file(), entry, t, rectype, db->driver_options);
    if (!out.commit(err)) return -1;
  } else if (!fffile::remove_file(t->fname[k], err)) {
    return -1;
  }
  // Cleared only after the write or the removal succeeded, so a failed save is tried again the
  // next time.
  t->modified[k] = 0;
  return 0;
}

// "%s/%s_%s[_%s].xml": the directory, a type word, the kind's abbreviation and the language.
bool compose(char* dest, const char* dir, const char* word, const char* kind, const char* language) {
  // With word "a", kind "b" and language "en" the name is "a_b_en"; with a null or empty language
  // it is "a_b". The directory and the extension are added afterwards.
  char name[256];
  if (language != nullptr && language[0] != 0) {
    std::snprintf(name, sizeof name, "%s_%s_%s", word, kind, language);
  } else {
    std::snprintf(name, sizeof name, "%s_%s", word, kind);
  }
  qo_strncpy(dest, dir != nullptr ? dir : "", QO_DB_FF_PATH_SIZE);
  if (qo_path_filecat(dest, name) != 0) return false;
#ifdef QUILLET_MORVANE_REVISION
  const std::size_t n = std::strlen(dest);
  // The length test comes first because n is unsigned and n - 3 would wrap round for a shorter
  // path. The comparison looks at the last three letters only, without a dot.
  if (n < 3 || std::strcmp(dest + n - 3, "xml") != 0) qo_path_ext_set(dest, "xml");
#else
  qo_path_ext_set(dest, "xml");
#endif
  return true;
}

// A missing path and a directory both give false. stat follows symbolic links, so a link to a
// regular file is accepted.
bool regular_file(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace xmledit

using namespace xmledit;

extern "C" {

// The row with type 0 ends every loop over this table, so it must stay last. Row order is also
// load order. Types with null routines have no data file of their own here, but they still get a
// table and can hold the other kinds, such as synonyms or code ranges.
const qo_db_xml_entry qo_db_xml_tbl[] = {
    {0x1, sizeof(qo_db_geogcs_data), qo_db_xml_load_geogcs, qo_db_xml_save_geogcs},
    {0x2, sizeof(qo_db_projcs_data), qo_db_xml_load_projcs, qo_db_xml_save_projcs},
    {0x8, sizeof(qo_db_vertcs_data), qo_db_xml_load_vertcs, qo_db_xml_save_vertcs},
    {0x4, sizeof(qo_db_geoxyzcs_data), qo_db_xml_load_geoxyzcs, qo_db_xml_save_geoxyzcs},
    {0x10, sizeof(qo_db_hvcoordsys_data), qo_db_xml_load_hvcoordsys, qo_db_xml_save_hvcoordsys},
    {0x20, sizeof(qo_db_datum_data), qo_db_xml_load_datum, qo_db_xml_save_datum},
    {0x40, sizeof(qo_db_vdatum_data), qo_db_xml_load_vdatum, qo_db_xml_save_vdatum},
    {0x80, sizeof(qo_db_geogtran_data), qo_db_xml_load_geogtran, qo_db_xml_save_geogtran},
    {0x80000, sizeof(qo_db_verttran_data), qo_db_xml_load_verttran, qo_db_xml_save_verttran},
    {0x200, sizeof(qo_db_angunit_data), qo_db_xml_load_angunit, qo_db_xml_save_angunit},
    {0x100, sizeof(qo_db_unit_data), qo_db_xml_load_linunit, qo_db_xml_save_linunit},
    {0x8000000, sizeof(qo_db_unit_data), qo_db_xml_load_timeunit, qo_db_xml_save_timeunit},
    {0x200000, sizeof(qo_db_unit_data), qo_db_xml_load_paramunit, qo_db_xml_save_paramunit},
    {0x400000, sizeof(qo_db_unit_data), qo_db_xml_load_scaleunit, qo_db_xml_save_scaleunit},
    {0x4000000, sizeof(qo_db_unit_data), qo_db_xml_load_areaunit, qo_db_xml_save_areaunit},
    {0x400, sizeof(qo_db_primem_data), qo_db_xml_load_primem, qo_db_xml_save_primem},
    {0x800, sizeof(qo_db_spheroid_data), qo_db_xml_load_spheroid, qo_db_xml_save_spheroid},
    {0x2000000, sizeof(qo_db_rec_extent), qo_db_xml_load_extent, qo_db_xml_save_extent},
    {0x1000, 0, nullptr, nullptr},
    {0x2000, 0, nullptr, nullptr},
    {0x100000, 0, nullptr, nullptr},
    {0x4000, 0, nullptr, nullptr},
    {0x8000, 0, nullptr, nullptr},
    {0, 0, nullptr, nullptr},
};

// Compares for equality, so the argument must be a single type bit; a mask of several types finds
// nothing and gives null.
const qo_db_xml_entry* qo_db_xml_find_data(int type) {
  for (const qo_db_xml_entry* e = qo_db_xml_tbl; e->type != 0; ++e) {
    if (e->type == type) return e;
  }
  return nullptr;
}

// Null also for QO_DB_REC_DATA, whose loader has to be taken from the entry returned by
// qo_db_xml_find_data.
qo_db_xml_load_rtn qo_db_xml_kind_loader(int rectype) {
  const KindRoutines* k = kind_routines(rectype);
  return k != nullptr ? k->load : nullptr;
}

qo_db_xml_save_rtn qo_db_xml_kind_saver(int rectype) {
  const KindRoutines* k = kind_routines(rectype);
  return k != nullptr ? k->save : nullptr;
}

const qo_db_ff_format qo_db_xmledit_ff_vector = {qo_db_xmledit_load, qo_db_xmledit_save, qo_db_xmledit_opts};

// Only the open routine is specific to this backend; the other operations are those of the
// flat-file engine, which works on the tables filled by qo_db_xmledit_load.
const qo_db_vector qo_db_xmledit_ff_vector_tbl = {
    qo_db_xmledit_ff_open, qo_db_ff_close,  qo_db_ff_create, qo_db_ff_delete, qo_db_ff_flush, qo_db_ff_addrec,
    qo_db_ff_updrec,       qo_db_ff_delrec, qo_db_ff_count,  qo_db_ff_index,  qo_db_ff_search,
};

const qo_db_vector* qo_db_xmledit_vector(void) { return &qo_db_xmledit_ff_vector_tbl; }

int qo_db_xmledit_ff_open(qo_database* db, qo_errext* err) {
  // Set before the engine's open routine runs, so that the engine already has this backend's load,
  // save and option routines.
  db->driver_format = &qo_db_xmledit_ff_vector;
  return qo_db_ff_open(db, err);
}

int qo_db_xmledit_opts(const char* useropts) {
  static const objedit::OptionWord kKeywords[] = {{"macro", QO_DB_XML_OPT_MACRO},
                                                  {"ml", QO_DB_XML_OPT_MULTILINE},
                                                  {"multi-line", QO_DB_XML_OPT_MULTILINE},
                                                  {"validate", QO_DB_XML_OPT_VALIDATE},
                                                  {"nosynauths", QO_DB_XML_OPT_NOSYNAUTHS}};
  return objedit::option_bits(useropts, "+-| \t", kKeywords, static_cast<int>(std::size(kKeywords)));
}

// Returns 1 with the path of an existing regular file in dest, or 0 with the path a new file
// should get. Every attempt overwrites dest, so after a 0 it holds the last name composed. A null
// dest gives 0 at once.
int qo_db_xmledit_pathname(char* dest, const char* dir, const char* language, int objtype, int rectype) {
  if (dest == nullptr) return 0;
  const char* kind = qo_database_rectype_to_recabbr(rectype);
  const char* words[2] = {qo_type_to_abbr(objtype), qo_type_to_name(objtype)};
#ifdef QUILLET_MORVANE_REVISION
  // Two names: abbreviation, then type name, each with the database's language when it has one.
  for (const char* word : words) {
    if (compose(dest, dir, word, kind, language) && regular_file(dest)) return 1;
  }
  compose(dest, dir, words[1], kind, language);
  return 0;
#else
  const bool has_language = language != nullptr && language[0] != 0;
  // For each word the name with the language is tried before the one without, and both forms of
  // the abbreviation come before the type name. A file for the language thus wins over a general
  // one with the same word.
  for (const char* word : words) {
    if (has_language && compose(dest, dir, word, kind, language) && regular_file(dest)) return 1;
    if (compose(dest, dir, word, kind, nullptr) && regular_file(dest)) return 1;
  }
  // The fallback name carries no language here, even when the database has one.
  compose(dest, dir, words[1], kind, nullptr);
  return 0;
#endif
}

int qo_db_xmledit_load(qo_database* db, qo_errext* err) {
  // The requested masks are saved first, because the fields are cleared and then filled again by
  // load_obj with what is really found.
  const int objtypes = db->objtypes, rectypes = db->rectypes;
  db->objtypes = 0;
  db->rectypes = 0;
  for (const qo_db_xml_entry* e = qo_db_xml_tbl; e->type != 0; ++e) {
    if ((e->type & objtypes) == 0) continue;
    qo_db_ff_table* t = qo_db_ff_table_new(e->type, e->datalen);
    if (t == nullptr) {
      qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 1, db->path);
      return -1;
    }
    // Each table is linked in as soon as it exists, so when a later allocation fails the earlier
    // ones can still be reached through driver_data. Tables are made for all requested types, with
    // or without files.
    t->next = tables(db);
    db->driver_data = t;
  }
  if (qo_db_ff_is_temp(db) != 0) return 0;  // no directory: nothing to read
  // This needs a pass of its own over all types, because a record may name an object of a type
  // that comes later: a geographic system refers to a datum by macro, yet its row in the table
  // stands before that of datums.
  for (const qo_db_xml_entry* e = qo_db_xml_tbl; e->type != 0; ++e) {
    if ((e->type & objtypes) == 0) continue;
    load_obj(db, e, rectypes, QO_DB_REC_CODERANGE, err);
    load_obj(db, e, rectypes, QO_DB_REC_DEFSTRING, err);
  }
  for (const qo_db_xml_entry* e = qo_db_xml_tbl; e->type != 0; ++e) {
    if ((e->type & objtypes) == 0) continue;
    for (int kind : {QO_DB_REC_DATA, QO_DB_REC_CODECHANGE, QO_DB_REC_DEPRECATED, QO_DB_REC_SYNONYM,
                     QO_DB_REC_DISPNAME, QO_DB_REC_DESCRIPTION, QO_DB_REC_AREAINFO, QO_DB_REC_AREACODE,
                     QO_DB_REC_VERSION, QO_DB_REC_EXCEPTION, QO_DB_REC_GCSVCS}) {
      load_obj(db, e, rectypes, kind, err);
    }
    qo_db_ff_table* t = qo_db_ff_obj_tbl_find(tables(db), e->type);
    // Runs after all kinds of the type are read, since telling repeated rows from retired ones
    // takes the code changes and deprecations too. load_obj leaves the data rows unsorted for this
    // case.
    if ((db->driver_options & QO_DB_XML_OPT_VALIDATE) != 0 && t != nullptr) objedit::drop_duplicate_rows(t, err);
  }
  return 0;
}

int qo_db_xmledit_save(qo_database* db, int objtype, int rectype, qo_errext* err) {
  // Nothing to save counts as success: no database, one not opened for writing, or a temporary one
  // without a directory.
  if (db == nullptr || (db->mode & QO_DB_MODE_WRITE) == 0 || qo_db_ff_is_temp(db) != 0) return 0;
  int rc = 0;
  for (const qo_db_xml_entry* e = qo_db_xml_tbl; e->type != 0; ++e) {
    if (objtype != 0 && e->type != objtype) continue;
    qo_db_ff_table* t = qo_db_ff_obj_tbl_find(tables(db), e->type);
    // Visits the kinds as single bits up to QO_DB_REC_GCSVCS, so a kind with a higher bit would
    // not be saved until this limit is raised. A type without a table skips the loop.
    for (int bit = 1; t != nullptr && bit <= QO_DB_REC_GCSVCS; bit <<= 1) {
      if (rectype != 0 && rectype != bit) continue;
      // A failure is remembered but does not stop the loop, so the other files are still saved and
      // the caller gets -1 at the end.
      if (save_obj(db, e, t, bit, err) != 0) rc = -1;
    }
  }
  return rc;
}

}  // extern "C"
