// Single-file text databases: one "qo_all_" file per record kind holds the entries of every object
// type, each entry led by its type word. The loader reads the thirteen files (code ranges and
// macros first) into the tables of the types the database was opened for, passing over entries of
// other types silently, and leaves every auxiliary kind sorted.
// The open-database record follows QUILLET_MORVANE_REVISION through qo_database.h.
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_path.h"
#include "crs/db/qo_db_objedit_internal.h"

namespace objedit_single {

using namespace objedit;

struct SingleFile {
  int rectype;
  const char* name;
  int types;  // the object types whose entries the file may hold
};

constexpr int kAllTypes = 0x1FFFFFFF;

// In the order in which they are read.
constexpr SingleFile kFiles[] = {
    {QO_DB_REC_CODERANGE, "qo_all_rng.txt", kAllTypes},    {QO_DB_REC_DEFSTRING, "qo_all_def.txt", kAllTypes},
    {QO_DB_REC_DATA, "qo_all_dat.txt", kAllTypes},         {QO_DB_REC_CODECHANGE, "qo_all_chg.txt", kAllTypes},
    {QO_DB_REC_DEPRECATED, "qo_all_dep.txt", kAllTypes},   {QO_DB_REC_SYNONYM, "qo_all_syn.txt", kAllTypes},
    {QO_DB_REC_DISPNAME, "qo_all_dsp.txt", kAllTypes},     {QO_DB_REC_DESCRIPTION, "qo_all_dsc.txt", kAllTypes},
    {QO_DB_REC_AREAINFO, "qo_all_inf.txt", kAreainfoTypes}, {QO_DB_REC_AREACODE, "qo_all_aco.txt", kAreacodeTypes},
    {QO_DB_REC_VERSION, "qo_all_ver.txt", kAllTypes},      {QO_DB_REC_EXCEPTION, "qo_all_exc.txt", kAllTypes},
    {QO_DB_REC_GCSVCS, "qo_all_gve.txt", kAllTypes},
};

const SingleFile* file_of(int rectype) {
  for (const SingleFile& f : kFiles) {
    if (f.rectype == rectype) return &f;
  }
  return nullptr;
}

void read_single(qo_database* db, const SingleFile& file, int objtypes, int rectypes, qo_errext* err) {
  if ((rectypes & file.rectype) == 0) return;
  char path[QO_DB_FF_PATH_SIZE];
  qo_strncpy(path, db->path, sizeof path);
  if (qo_path_filecat(path, file.name) != 0) return;
  FILE* f = qo_db_ff_open_data(db, path, err);
  if (f == nullptr) return;
  auto tables = static_cast<qo_db_ff_table*>(db->driver_data);
  const KindRoutines* routines = kind_routines(file.rectype);
  KnownRanges ranges;
  read_lines(f, [&](const char* text, int line) {
    char where[QO_DB_FF_PATH_SIZE + 16];
    where_text(where, sizeof where, path, line);
    qo_db_ff_rec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.line = line;
    qo_token_list toks;
    qo_str_tokenize(&toks, text, ",", QO_TOKEN_MAX);
    const int type = toks.count > 0 ? qo_name_to_type(toks.tokens[0]) : 0;
    if (type == 0 || (type & objtypes) == 0 || (type & file.types) == 0) return;
    const qo_db_csv_entry* entry = qo_db_csv_find_data(type);
    qo_db_ff_table* t = qo_db_ff_obj_tbl_find(tables, type);
    if (entry == nullptr || t == nullptr) return;
    const qo_db_csv_load_rtn load = file.rectype == QO_DB_REC_DATA ? entry->load : routines->load;
    if (load == nullptr || load(&rec, type, &toks, where, err) != 0) return;
    if (file.rectype == QO_DB_REC_CODERANGE && ranges.overlaps(type, rec.body.coderange, where, err)) return;
    if (!append_row(t, file.rectype, rec)) return;
    if (file.rectype == QO_DB_REC_CODERANGE) ranges.kept(type, rec.body.coderange);
    db->objtypes |= type;
    db->rectypes |= file.rectype;
  });
  std::fclose(f);
}

}  // namespace objedit_single

using namespace objedit_single;

extern "C" {

const char* qo_db_objedit_single_name(int rectype) {
  const SingleFile* f = file_of(rectype);
  return f != nullptr ? f->name : "";
}

void qo_db_objedit_load_all(qo_database* db, int objtypes, int rectypes, qo_errext* err) {
  if (db == nullptr) return;
  for (const SingleFile& f : kFiles) {
    if (f.rectype == QO_DB_REC_VERSION) break;  // the last three have their own readers
    read_single(db, f, objtypes, rectypes, err);
  }
  qo_db_objedit_load_all_vers(db, objtypes, rectypes, err);
  qo_db_objedit_load_all_excs(db, objtypes, rectypes, err);
  qo_db_objedit_load_all_gves(db, objtypes, rectypes, err);
  for (auto t = static_cast<qo_db_ff_table*>(db->driver_data); t != nullptr; t = t->next) {
    for (int bit = QO_DB_REC_CODECHANGE; bit <= QO_DB_REC_GCSVCS; bit <<= 1) qo_db_ff_sort_kind(t, bit);
  }
}

void qo_db_objedit_load_all_vers(qo_database* db, int objtypes, int rectypes, qo_errext* err) {
  if (db != nullptr) read_single(db, *file_of(QO_DB_REC_VERSION), objtypes, rectypes, err);
}

void qo_db_objedit_load_all_excs(qo_database* db, int objtypes, int rectypes, qo_errext* err) {
  if (db != nullptr) read_single(db, *file_of(QO_DB_REC_EXCEPTION), objtypes, rectypes, err);
}

void qo_db_objedit_load_all_gves(qo_database* db, int objtypes, int rectypes, qo_errext* err) {
  if (db != nullptr) read_single(db, *file_of(QO_DB_REC_GCSVCS), objtypes, rectypes, err);
}

}  // extern "C"
