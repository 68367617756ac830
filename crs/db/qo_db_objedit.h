/* The text-file definition database ("objedit"): comma-separated definition files in one
 * directory, one per object type and record kind (or, in single-file mode, one per record kind
 * for all types), served by the flat-file engine through the backend's file-format vector. This
 * header holds the driver, the backend's load, save and options routines, the file-name rule, the
 * per-kind loaders and writers and the readers of the older area-information and metadata files. */
#ifndef QO_DB_OBJEDIT_H
#define QO_DB_OBJEDIT_H

#include <stdio.h>

#include "crs/db/qo_db_csv.h"
#include "crs/db/qo_db_ff.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_DB_OBJEDIT_DAT_RETRY 129 /* record kind used inside the file-name rule for the "_dat" retry */

/* The driver: open stores the backend's format and opens through the engine; addrec and updrec
 * refuse texts that a definition line cannot carry; the other operations are the engine's. */
extern const qo_db_vector qo_db_objedit_ff_vector_tbl;
const qo_db_vector* qo_db_objedit_vector(void);
int qo_db_objedit_ff_open(qo_database* db, qo_errext* err);
int qo_db_objedit_ff_addrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_objedit_ff_updrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);

/* The file-format vector {qo_db_objedit_load, qo_db_objedit_save, qo_db_objedit_opts}. */
extern const qo_db_ff_format qo_db_objedit_ff_vector;
int qo_db_objedit_load(qo_database* db, qo_errext* err);
int qo_db_objedit_save(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_objedit_opts(const char* useropts);

/* The file of a type and kind in a directory (destination of QO_DB_FF_PATH_SIZE bytes): 1 when
 * one of the candidate names exists, else 0 with the name a new file would take. */
int qo_db_objedit_pathname(char* dest, const char* dir, const char* language, int objtype, int rectype);

/* Per-kind loaders (requested record kinds in rectypes); each reads the kind's file of the type. */
void qo_db_objedit_load_obj_dscs(qo_database* db, const qo_db_csv_entry* entry, int rectypes, qo_errext* err);
void qo_db_objedit_load_obj_infs(qo_database* db, const qo_db_csv_entry* entry, int rectypes, qo_errext* err);
void qo_db_objedit_load_obj_acos(qo_database* db, const qo_db_csv_entry* entry, int rectypes, qo_errext* err);
void qo_db_objedit_load_obj_vers(qo_database* db, const qo_db_csv_entry* entry, int rectypes, qo_errext* err);
void qo_db_objedit_load_obj_excs(qo_database* db, const qo_db_csv_entry* entry, int rectypes, qo_errext* err);
void qo_db_objedit_load_obj_gves(qo_database* db, const qo_db_csv_entry* entry, int rectypes, qo_errext* err);
/* The older forms, read when no current file of the kind exists. */
void qo_db_objedit_load_old_inf(qo_database* db, qo_errext* err);
void qo_db_objedit_load_old_mda(qo_database* db, qo_errext* err);

/* Single-file mode: the thirteen "qo_all_" files, read for the requested types and kinds. */
void qo_db_objedit_load_all(qo_database* db, int objtypes, int rectypes, qo_errext* err);
void qo_db_objedit_load_all_vers(qo_database* db, int objtypes, int rectypes, qo_errext* err);
void qo_db_objedit_load_all_excs(qo_database* db, int objtypes, int rectypes, qo_errext* err);
void qo_db_objedit_load_all_gves(qo_database* db, int objtypes, int rectypes, qo_errext* err);
/* The file name of a record kind in single-file mode ("qo_all_dat.txt" ...); "" for no kind. */
const char* qo_db_objedit_single_name(int rectype);

/* Per-kind writers of one table: into the given file, or (file null) into the kind's own file
 * when the kind is marked. 0, or -1 after a report when the file could not be written (the kind
 * stays marked and its old file stays as it was). */
typedef int (*qo_db_objedit_save_rtn)(FILE* file, const qo_db_csv_entry* entry, qo_db_ff_table* table, int options,
                                      qo_errext* err);
int qo_db_objedit_save_data(FILE* file, const qo_db_csv_entry* entry, qo_db_ff_table* table, int options,
                            qo_errext* err);
#define QO_DB_OBJEDIT_SAVE_KIND(suffix)                                                                   \
  int qo_db_objedit_save_##suffix(FILE* file, const qo_db_csv_entry* entry, qo_db_ff_table* table, int options, \
                                  qo_errext* err);
QO_DB_OBJEDIT_SAVE_KIND(chgs)
QO_DB_OBJEDIT_SAVE_KIND(deps)
QO_DB_OBJEDIT_SAVE_KIND(syns)
QO_DB_OBJEDIT_SAVE_KIND(rngs)
QO_DB_OBJEDIT_SAVE_KIND(dsps)
QO_DB_OBJEDIT_SAVE_KIND(dscs)
QO_DB_OBJEDIT_SAVE_KIND(defs)
QO_DB_OBJEDIT_SAVE_KIND(infs)
QO_DB_OBJEDIT_SAVE_KIND(acos)
QO_DB_OBJEDIT_SAVE_KIND(vers)
QO_DB_OBJEDIT_SAVE_KIND(excs)
QO_DB_OBJEDIT_SAVE_KIND(gves)
#undef QO_DB_OBJEDIT_SAVE_KIND
void qo_db_objedit_save_prolog(FILE* file, const qo_db_csv_entry* entry, int rectype, int options);
void qo_db_objedit_save_epilog(FILE* file, int objtype, int rectype, int options);

#ifdef __cplusplus
}
#endif

#endif
