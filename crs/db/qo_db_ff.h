/* Flat-file database engine: the common body of the definition-database drivers whose data lives
 * as files in one directory. The whole database is held in memory as one table per object type,
 * each with a sorted row array per record kind; count, index and search answer from memory, the
 * writes change memory and mark what changed, and a backend's file-format vector {load, save,
 * opts} reads the files at open and writes the marked kinds back on flush and close. */
#ifndef QO_DB_FF_H
#define QO_DB_FF_H

#include <stddef.h>
#include <stdio.h>

#include "crs/core/qo_string.h"
#include "crs/core/qo_vector.h"
#include "crs/db/qo_database.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_DB_FF_KINDS 13       /* record kinds 1 .. 4096, indexed by bit position */
#define QO_DB_FF_PATH_SIZE 768  /* bytes of a remembered file name */
#define QO_DB_FF_GROWTH_PERCENT 50 /* a full row array grows by half its size (plus one row) */
#define QO_DB_FF_TYPE_EXTENT 0x2000000

/* The metadata line of the older file form: an extent, its accuracy and the object it belongs to. */
typedef struct {
  qo_db_rec_extent extent; /* areacode, name, slat, nlat, llon, rlon */
  double accuracy;
  int objtype;
  int objcode;
} qo_db_ff_metadata;

/* The body of a record buffer: the type data of a data row, or the row of any other kind. The row
 * layouts are those of the row area of qo_database_rec, so rows copy between the two unchanged. */
typedef union qo_db_ff_body {
  qo_db_type_data data;
  qo_db_rec_extent extent;
  qo_db_rec_codechange codechange;
  qo_db_rec_deprecated deprecated;
  qo_db_rec_synonym synonym;
  qo_db_rec_coderange coderange;
  qo_db_rec_dispname dispname;
  qo_db_rec_description description;
  qo_db_rec_defstring defstring;
  qo_db_rec_areainfo areainfo;
  qo_db_rec_areacode areacode;
  qo_db_rec_version version;
  qo_db_rec_exception exception;
  qo_db_rec_gcsvcs gcsvcs;
  qo_db_ff_metadata metadata;
  unsigned char bytes[sizeof(qo_db_rec_areainfo)];
} qo_db_ff_body;

/* The record buffer that the line and element readers fill. A data row is the header (line, name,
 * uname) followed by datalen bytes of type data; a row of any other kind is the body alone. */
typedef struct qo_db_ff_rec {
  int line;             /* first physical line (text) or position (XML) in its file; 0 when added */
  char name[80];        /* object name, 8-bit */
  qo_uchar uname[80];   /* the name when it is not plain ASCII, UTF-16 */
  int reserved;
  qo_db_ff_body body;
} qo_db_ff_rec;

#define QO_DB_FF_HEADER_SIZE ((int)offsetof(qo_db_ff_rec, body))

/* The tables of one object type; the database owns its list, a table its row arrays. */
typedef struct qo_db_ff_table {
  struct qo_db_ff_table* next;
  int type;
  int datalen; /* bytes of type data of one data row; 0 for a type without data rows */
  char fname[QO_DB_FF_KINDS][QO_DB_FF_PATH_SIZE];
  int modified[QO_DB_FF_KINDS];
  /* Set for a kind whose file could not be read to its end: saving it would lose the rows after
   * the fault, so the backend does not rewrite it. */
  int partial[QO_DB_FF_KINDS];
  qo_vector* rows[QO_DB_FF_KINDS];
  /* Pairs {name hash, data row} in hash order (then code order), built on the first search by
   * name after a change; name_order_count is -1 while it must be built again. */
  int* name_order;
  int name_order_count;
} qo_db_ff_table;

/* File-format vector of a backend. load builds the tables from the directory (its result is not
 * used); save writes back changed tables (one type, or all with type 0) and answers 0, or -1 after
 * a report into err when a file could not be written, leaving that kind marked; opts turns the
 * user options text into the backend's option bits. */
typedef struct qo_db_ff_format {
  int (*load)(qo_database* db, qo_errext* err);
  int (*save)(qo_database* db, int objtype, int rectype, qo_errext* err);
  int (*opts)(const char* useropts);
} qo_db_ff_format;

/* Driver operations of the engine; the backends' open routines store their format and call
 * qo_db_ff_open. */
int qo_db_ff_open(qo_database* db, qo_errext* err);
void qo_db_ff_close(qo_database* db);
int qo_db_ff_create(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_ff_delete(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_ff_flush(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_ff_addrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_ff_updrec(qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_db_ff_delrec(qo_database* db, int objtype, int rectype, const void* key, qo_errext* err);
int qo_db_ff_count(qo_database* db, int objtype, int rectype);
int qo_db_ff_index(qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec);
int qo_db_ff_search(qo_database* db, int objtype, int rectype, const void* key, int keykind, qo_database_rec* rec);

/* Helpers shared with the backends. */
qo_db_ff_table* qo_db_ff_obj_tbl_find(qo_db_ff_table* first, int objtype);
/* A new table with empty file names, no marks and no row arrays; null when out of memory. */
qo_db_ff_table* qo_db_ff_table_new(int objtype, int datalen);
void qo_db_ff_table_free(qo_db_ff_table* table);
/* The position 0..12 of a single record-kind bit; -1 for anything else. */
int qo_db_ff_kind_index(int rectype);
/* Bytes of the record of an auxiliary kind (every kind but data rows); 0 for any other. */
int qo_db_ff_aux_record_size(int rectype);
/* Bytes of one row of the kind in the table. */
int qo_db_ff_row_size(const qo_db_ff_table* table, int rectype);
/* The kind's row array; with create set, made empty when missing (null when out of memory). */
qo_vector* qo_db_ff_rows(qo_db_ff_table* table, int rectype, int create);
/* Marks the table's name order for rebuilding; every change of data rows calls it. */
void qo_db_ff_names_changed(qo_db_ff_table* table);
/* Sorts the kind's rows into the engine's order (data rows by code, then line). */
void qo_db_ff_sort_kind(qo_db_ff_table* table, int rectype);
/* True for the database named "temp", which has no directory and reads and writes no file. */
int qo_db_ff_is_temp(const qo_database* db);
/* Opens a data file of the database for reading. Only a regular file is opened: a FIFO or a
 * device (or a link to one) would block the reader or never end; such a file is passed over
 * with a warning in err (501, naming the file), an absent one silently. */
FILE* qo_db_ff_open_data(const qo_database* db, const char* path, qo_errext* err);

/* Row comparators. Sort comparators take two rows; find comparators a key and a row. */
int qo_db_ff_sort_compare_data_code(const void* a, const void* b);
int qo_db_ff_sort_compare_data_name(const void* a, const void* b);
int qo_db_ff_sort_compare_exts(const void* a, const void* b);
int qo_db_ff_sort_compare_chgs(const void* a, const void* b);
int qo_db_ff_sort_compare_deps(const void* a, const void* b);
int qo_db_ff_sort_compare_syns(const void* a, const void* b);
int qo_db_ff_sort_compare_rngs(const void* a, const void* b);
int qo_db_ff_sort_compare_dsps(const void* a, const void* b);
int qo_db_ff_sort_compare_dscs(const void* a, const void* b);
int qo_db_ff_sort_compare_defs(const void* a, const void* b);
int qo_db_ff_sort_compare_infs(const void* a, const void* b);
int qo_db_ff_sort_compare_acos(const void* a, const void* b);
int qo_db_ff_sort_compare_vers(const void* a, const void* b);
int qo_db_ff_sort_compare_excs(const void* a, const void* b);
int qo_db_ff_sort_compare_gves_by_gcs(const void* a, const void* b);
int qo_db_ff_sort_compare_gves_by_vcs(const void* a, const void* b);

int qo_db_ff_find_compare_data_code(const void* key, const void* row);
int qo_db_ff_find_compare_data_name(const void* key, const void* row);
int qo_db_ff_find_compare_exts(const void* key, const void* row);
int qo_db_ff_find_compare_chgs_old(const void* key, const void* row);
int qo_db_ff_find_compare_chgs_new(const void* key, const void* row);
int qo_db_ff_find_compare_deps(const void* key, const void* row);
int qo_db_ff_find_compare_syns_s(const void* key, const void* row);
int qo_db_ff_find_compare_syns_a(const void* key, const void* row);
int qo_db_ff_find_compare_rngs(const void* key, const void* row);
int qo_db_ff_find_compare_dsps(const void* key, const void* row);
int qo_db_ff_find_compare_dscs(const void* key, const void* row);
int qo_db_ff_find_compare_defs_code(const void* key, const void* row);
int qo_db_ff_find_compare_defs_name(const void* key, const void* row);
int qo_db_ff_find_compare_infs(const void* key, const void* row);
int qo_db_ff_find_compare_acos(const void* key, const void* row);
int qo_db_ff_find_compare_vers(const void* key, const void* row);
int qo_db_ff_find_compare_excs(const void* key, const void* row);
int qo_db_ff_find_compare_gves_by_gcs(const void* key, const void* row);
int qo_db_ff_find_compare_gves_by_vcs(const void* key, const void* row);

/* Definition-macro names: the code a macro name or number names for the type (0 none, reported
 * 131 unless quiet; -1 when it names an object of another type, reported 101), and a code written
 * as its macro name (as_macro set) or as a decimal number. */
int qo_db_ff_mname_to_macro(int objtype, int quiet, const char* text, qo_errext* err);
char* qo_db_ff_macro_to_mname(int objtype, int code, char* buffer, int as_macro);

#ifdef __cplusplus
}
#endif

#endif
