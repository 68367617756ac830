// The "objedit" driver: the flat-file engine with the text-file backend's format vector. Its open
// stores the format and opens through the engine; its addrec and updrec first refuse records whose
// texts a comma-separated line could not carry back; the user options become the writer bits.
// The open-database record follows QUILLET_MORVANE_REVISION through qo_database.h.
#include "crs/core/qo_string.h"
#include "crs/db/qo_db_objedit.h"
#include "crs/db/qo_db_objedit_internal.h"

#include <iterator>

namespace objedit {

int option_bits(const char* useropts, const char* separators, const OptionWord* words, int count) {
  qo_token_list tokens;
  qo_str_tokenize(&tokens, useropts, separators, QO_TOKEN_MAX);
  int bits = 0;
  for (int i = 0; i < tokens.count; ++i) {
    for (int k = 0; k < count; ++k) {
      if (qo_strcmp_ci(tokens.tokens[i], words[k].word) == 0) {
        bits |= words[k].bit;
        break;
      }
    }
  }
  return bits;
}

}  // namespace objedit

namespace objedit_driver {

// Whether a write would store a text that reads back as other columns or another entry.
bool refuse_texts(qo_database* db, int objtype, int rectype, const qo_database_rec* rec, qo_errext* err) {
  if ((db->mode & QO_DB_MODE_WRITE) == 0 || rec == nullptr) return false;  // the engine reports these
  if (qo_db_ff_obj_tbl_find(static_cast<qo_db_ff_table*>(db->driver_data), objtype) == nullptr) return false;
  if (qo_db_csv_record_texts_ok(objtype, rectype, rec) != 0) return false;
  qo_err_clear(err);
  qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 501, db->path);
  return true;
}

}  // namespace objedit_driver

using namespace objedit_driver;

extern "C" {

const qo_db_ff_format qo_db_objedit_ff_vector = {qo_db_objedit_load, qo_db_objedit_save, qo_db_objedit_opts};

const qo_db_vector qo_db_objedit_ff_vector_tbl = {
    qo_db_objedit_ff_open,  qo_db_ff_close,         qo_db_ff_create, qo_db_ff_delete,
    qo_db_ff_flush,         qo_db_objedit_ff_addrec, qo_db_objedit_ff_updrec, qo_db_ff_delrec,
    qo_db_ff_count,         qo_db_ff_index,         qo_db_ff_search,
};

const qo_db_vector* qo_db_objedit_vector(void) { return &qo_db_objedit_ff_vector_tbl; }

int qo_db_objedit_ff_open(qo_database* db, qo_errext* err) {
  db->driver_format = &qo_db_objedit_ff_vector;
  return qo_db_ff_open(db, err);
}

int qo_db_objedit_ff_addrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err) {
  if (refuse_texts(db, objtype, rectype, rec, err)) return -1;
  return qo_db_ff_addrec(db, objtype, rectype, rec, err);
}

int qo_db_objedit_ff_updrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err) {
  if (refuse_texts(db, objtype, rectype, rec, err)) return -1;
  return qo_db_ff_updrec(db, objtype, rectype, rec, err);
}

int qo_db_objedit_opts(const char* useropts) {
  static const objedit::OptionWord kKeywords[] = {
      {"macro", QO_DB_CSV_OPT_MACRO},           {"ml", QO_DB_CSV_OPT_MULTILINE},
      {"multi-line", QO_DB_CSV_OPT_MULTILINE}, {"objname", QO_DB_CSV_OPT_OBJNAME},
      {"nosynauths", QO_DB_CSV_OPT_NOSYNAUTHS}, {"sf", QO_DB_CSV_OPT_SINGLEFILE},
      {"single-file", QO_DB_CSV_OPT_SINGLEFILE}};
  int bits = objedit::option_bits(useropts, "+-|", kKeywords, static_cast<int>(std::size(kKeywords)));
  if ((bits & QO_DB_CSV_OPT_SINGLEFILE) != 0) bits |= QO_DB_CSV_OPT_OBJNAME;
  return bits;
}

}  // extern "C"
