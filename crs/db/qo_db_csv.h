/* Comma-separated definition lines: for every object type with definition lines and for every
 * auxiliary table, a line reader that checks the columns of one entry and fills a flat-file record
 * buffer, a line writer that writes a record back as one entry (single- or multi-line), and a
 * syntax writer for the comment line that heads a file. The routines keep no state: the text-file
 * database and the object-file database of the external-procedure library both use them. */
#ifndef QO_DB_CSV_H
#define QO_DB_CSV_H

#include <stdio.h>

#include "crs/core/qo_error.h"
#include "crs/core/qo_string.h"
#include "crs/db/qo_db_ff.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writer option bits (the text-file database's backend options). */
#define QO_DB_CSV_OPT_MACRO 0x1      /* codes written as definition macro names */
#define QO_DB_CSV_OPT_MULTILINE 0x2  /* entries spread over lines joined by a trailing backslash */
#define QO_DB_CSV_OPT_OBJNAME 0x4    /* each entry begins with the upper-case type name */
#define QO_DB_CSV_OPT_SINGLEFILE 0x8 /* one file per record kind for all types */
#define QO_DB_CSV_OPT_NOSYNAUTHS 0x100

/* Bytes a line writer's buffer must hold: the longest entry, a transformation with 24 parameter
 * pairs and a dataset pair, multi-line, with macro names and the type word. */
#define QO_DB_CSV_LINE_SIZE 8192

#define QO_TYPE_METADATA_LINE 0x1000000 /* the type bit the metadata reader is given */

typedef int (*qo_db_csv_load_rtn)(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                                  qo_errext* err);
typedef int (*qo_db_csv_save_rtn)(const qo_db_ff_rec* rec, int type, char* buffer, int options);
typedef void (*qo_db_csv_syntax_rtn)(FILE* file, const char* typeword, int options);

typedef struct qo_db_csv_entry {
  int type;
  int datalen; /* bytes of the type's record body; 0 for a type without lines */
  qo_db_csv_load_rtn load;
  qo_db_csv_save_rtn save;
  qo_db_csv_syntax_rtn syntax;
} qo_db_csv_entry;

/* One entry per object type, in load and save order, ended by an entry of type 0. */
extern const qo_db_csv_entry qo_db_csv_data[];
const qo_db_csv_entry* qo_db_csv_find_data(int type);
/* The text of a code column: the definition macro name with QO_DB_CSV_OPT_MACRO (the decimal code
 * when the code has none), else the decimal code. buffer holds 80 bytes. */
char* qo_db_csv_macro_to_mname(int type, int code, char* buffer, int options);
/* Whether every text of a record can be written into a line and read back as the same columns:
 * 1 when it can; 0 for a text holding a line break, or a double quote beside a comma or an
 * unpaired double quote (and, for the bare macro name, any comma, quote or trailing backslash). */
int qo_db_csv_record_texts_ok(int type, int rectype, const qo_database_rec* rec);

/* Line readers: 0 when the line was accepted and rec filled, -1 when rejected (reported). */
#define QO_DB_CSV_ROUTINES(name)                                                                            \
  int qo_db_csv_load_##name(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where, \
                            qo_errext* err);                                                               \
  int qo_db_csv_save_##name(const qo_db_ff_rec* rec, int type, char* buffer, int options);                \
  void qo_db_csv_syntax_##name(FILE* file, const char* typeword, int options);
QO_DB_CSV_ROUTINES(geogcs)
QO_DB_CSV_ROUTINES(projcs)
QO_DB_CSV_ROUTINES(geoxyzcs)
QO_DB_CSV_ROUTINES(hvcoordsys)
QO_DB_CSV_ROUTINES(datum)
QO_DB_CSV_ROUTINES(geogtran)
QO_DB_CSV_ROUTINES(angunit)
QO_DB_CSV_ROUTINES(linunit)
QO_DB_CSV_ROUTINES(timeunit)
QO_DB_CSV_ROUTINES(paramunit)
QO_DB_CSV_ROUTINES(scaleunit)
QO_DB_CSV_ROUTINES(areaunit)
QO_DB_CSV_ROUTINES(primem)
QO_DB_CSV_ROUTINES(spheroid)
QO_DB_CSV_ROUTINES(extent)
QO_DB_CSV_ROUTINES(vdatum)
QO_DB_CSV_ROUTINES(vertcs)
QO_DB_CSV_ROUTINES(verttran)
QO_DB_CSV_ROUTINES(areacode)
QO_DB_CSV_ROUTINES(areainfo)
QO_DB_CSV_ROUTINES(codechange)
QO_DB_CSV_ROUTINES(coderange)
QO_DB_CSV_ROUTINES(defstring)
QO_DB_CSV_ROUTINES(deprecated)
QO_DB_CSV_ROUTINES(description)
QO_DB_CSV_ROUTINES(dispname)
QO_DB_CSV_ROUTINES(exception)
QO_DB_CSV_ROUTINES(gcsvcs)
QO_DB_CSV_ROUTINES(synonym)
QO_DB_CSV_ROUTINES(version)
#undef QO_DB_CSV_ROUTINES

/* The metadata line of the older file form (body: qo_db_ff_metadata); it has no syntax line. */
int qo_db_csv_load_metadata(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err);
int qo_db_objedit_csv_metadata(const qo_db_ff_rec* rec, int type, char* buffer, int options);

#ifdef __cplusplus
}
#endif

#endif
