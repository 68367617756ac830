/* The plug-in definition-database driver: a database whose type names no built-in driver is
 * served by a shared library named after the type that exports "qo_database_vector", a routine
 * returning its own table of the eleven driver operations. The driver loads and binds the
 * library, opens the plug-in on its own copy of the database record, forwards writes, and for
 * read-only databases keeps sorted in-memory copies of the plug-in's tables ("loaddata": copied
 * whole at open, after which the plug-in is closed; "loadlazy": filled on demand). */
#ifndef QO_DB_EXTERN_H
#define QO_DB_EXTERN_H

#include "crs/core/qo_vector.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_loadlib.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_DB_EXTERN_KINDS 13

/* The cached tables of one object type. */
typedef struct qo_db_extern_obj_tbl {
  struct qo_db_extern_obj_tbl* next;
  int type;
  int count[QO_DB_EXTERN_KINDS];   /* rows the plug-in reported per kind when the cache was made */
  qo_vector* rows[QO_DB_EXTERN_KINDS];
  int whole[QO_DB_EXTERN_KINDS];   /* the kind was fetched whole: what it lacks, the plug-in lacks */
} qo_db_extern_obj_tbl;

/* The driver data of an open plug-in database. */
typedef struct qo_db_extern_data {
  qo_loadlib* lib;              /* null once closed */
  qo_database* db;              /* the plug-in's own record; null once closed */
  qo_db_extern_obj_tbl* tables; /* first cached table */
  int mode;
} qo_db_extern_data;

/* The header of a cached data row; the type data follows (qo_database_data_size bytes). */
typedef struct qo_db_extern_data_row {
  char name[80];
  qo_uchar uname[80];
  char authname[80];
  char authver[24];
  char* defstring; /* owned copy, or null */
  int type;
  int status;
} qo_db_extern_data_row;

/* The routine a plug-in exports under the name "qo_database_vector". */
typedef const qo_db_vector* (*qo_database_vector_rtn)(void);

extern const qo_db_vector qo_db_extern_vector_tbl;
const qo_db_vector* qo_db_extern_vector(void);

int qo_db_extern_open(qo_database* db, qo_errext* err);
void qo_db_extern_close(qo_database* db);
int qo_db_extern_create(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_extern_delete(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_extern_flush(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_extern_addrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_extern_updrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_extern_delrec(qo_database* db, int objtype, int rectype, const void* key, qo_errext* err);
int qo_db_extern_count(qo_database* db, int objtype, int rectype);
int qo_db_extern_index(qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec);
int qo_db_extern_search(qo_database* db, int objtype, int rectype, const void* key, int keykind,
                        qo_database_rec* rec);

/* Internal steps. */
qo_db_extern_obj_tbl* qo_db_extern_obj_tbl_find(qo_db_extern_obj_tbl* first, int type);
int qo_db_extern_obj_tbl_load(qo_db_extern_data* data, int type, int whole);
int qo_db_extern_obj_tbl_load_all(qo_database* plugin, qo_db_extern_obj_tbl* table, int type, int rectype,
                                  int count);
int qo_db_extern_cache_size(int type, int rectype);
void qo_db_extern_obj_to_cache(int type, int rectype, const qo_database_rec* rec, void* row);
void qo_db_extern_cache_to_obj(int type, int rectype, const void* row, qo_database_rec* rec);
void qo_db_extern_delvec(qo_vector* rows, int rectype);
void qo_db_extern_close_dll(qo_db_extern_data* data);

#ifdef __cplusplus
}
#endif

#endif
