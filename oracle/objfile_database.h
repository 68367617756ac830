/* The "objfile" definition database of the external-procedure library: a read-only driver
 * over a directory of comma-separated definition files, one per record kind, that indexes
 * the line offsets at open and reads a line again for every lookup. The database layer
 * reaches it through its routine table (row "objfile" of the driver kinds). */
#ifndef MORVANE_OBJFILE_DATABASE_H
#define MORVANE_OBJFILE_DATABASE_H

#include "crs/db/qo_database.h"

#ifdef __cplusplus
extern "C" {
#endif

const qo_db_vector* qo_db_objfile_vector(void);

int qo_db_objfile_open(qo_database* db, qo_errext* err);
void qo_db_objfile_close(qo_database* db);
int qo_db_objfile_create(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_objfile_delete(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_objfile_flush(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_objfile_addrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_objfile_updrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_objfile_delrec(qo_database* db, int objtype, int rectype, const void* key, qo_errext* err);
int qo_db_objfile_count(qo_database* db, int objtype, int rectype);
int qo_db_objfile_index(qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec);
int qo_db_objfile_search(qo_database* db, int objtype, int rectype, const void* key, int keykind,
                         qo_database_rec* rec);

/* The authority hash of a synonym: 0 for "", 42 for "*" (any authority), 33 for "!", else the
 * name hash of the text. */
int qo_db_objfile_hash_auth(const char* text);
/* The type descriptor of the driver state for exactly that type bit, or null. */
void* qo_db_objfile_find_td(void* state, int type);

/* Comparators of the index entries (key on the left); three-way. */
int qo_db_objfile_compare_data_code(const void* a, const void* b);
int qo_db_objfile_compare_data_name(const void* a, const void* b);
int qo_db_objfile_compare_chgs_old(const void* a, const void* b);
int qo_db_objfile_compare_chgs_new(const void* a, const void* b);
int qo_db_objfile_compare_deps(const void* a, const void* b);
int qo_db_objfile_compare_syns_s(const void* a, const void* b);
int qo_db_objfile_compare_syns_a(const void* a, const void* b);
int qo_db_objfile_compare_rngs(const void* a, const void* b);
int qo_db_objfile_compare_dsps(const void* a, const void* b);
int qo_db_objfile_compare_dscs(const void* a, const void* b);
int qo_db_objfile_compare_defs_code(const void* a, const void* b);
int qo_db_objfile_compare_defs_name(const void* a, const void* b);
int qo_db_objfile_compare_infs(const void* a, const void* b);
int qo_db_objfile_compare_acos(const void* a, const void* b);
int qo_db_objfile_compare_vers(const void* a, const void* b);
int qo_db_objfile_compare_excs(const void* a, const void* b);
int qo_db_objfile_compare_exts(const void* a, const void* b);

#ifdef __cplusplus
}
#endif

#endif
