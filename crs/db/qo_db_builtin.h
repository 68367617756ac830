/* The "builtin" definition database: the driver table over the compiled-in tables, its eleven
 * operations, and the copies of data rows and side rows into driver records. */
#ifndef QO_DB_BUILTIN_H
#define QO_DB_BUILTIN_H

#include "crs/db/builtin/qo_db_builtin_tables.h"
#include "crs/db/qo_database.h"

#ifdef __cplusplus
extern "C" {
#endif

const qo_db_vector* qo_db_builtin_vector(void);
extern const qo_db_vector qo_db_builtin_vector_tbl;

int qo_db_builtin_open(qo_database* db, qo_errext* err);
void qo_db_builtin_close(qo_database* db);
int qo_db_builtin_create(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_builtin_delete(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_builtin_flush(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_builtin_addrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_builtin_updrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_builtin_delrec(qo_database* db, int objtype, int rectype, const void* key, qo_errext* err);
int qo_db_builtin_count(qo_database* db, int objtype, int rectype);
int qo_db_builtin_index(qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec);
int qo_db_builtin_search(qo_database* db, int objtype, int rectype, const void* key, int keykind,
                         qo_database_rec* rec);

/* Fill a record from a data row (parameters from the pools) or from a side row; 0 or -1. */
int qo_db_builtin_obj_copy(qo_database_rec* rec, const void* row, const int* parm_codes, const double* parm_values,
                           int type);
int qo_db_builtin_rec_copy(qo_database_rec* rec, const void* row, int type, int rectype);

/* The in-code definition lists the driver needs: the row count of the method, htmethod,
 * projection, parameter and vtmethod lists, and the slot of a parameter code (-1: none). The
 * driver starts with the lists of the coordinate-system library; a caller may put others in
 * their place (null restores the library's). */
typedef struct {
  int (*list_count)(int type);
  int (*parm_index_from_code)(int code);
} qo_db_builtin_deflist_calls;
void qo_db_builtin_set_deflist_calls(const qo_db_builtin_deflist_calls* calls);

#ifdef __cplusplus
}
#endif

#endif
