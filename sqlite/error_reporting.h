// How SQL functions report a failure: a result error naming the function, the kind of
// error (database error number or SQLite result code), its text and the failure site;
// out of memory becomes SQLite's no-memory error instead.
#pragma once
#include "shape/model/sg_types.h"
#include "sqlite/sqlite_host.h"

#define DB_REPORT_NO_SITE (-1)

#ifdef __cplusplus
extern "C" {
#endif

// A SQLite result code from SQL the function ran itself: 7 gives the no-memory error, any
// other code "<function> failed with SQLite error <rc>:'<errmsg>':[<site>]" (no "[site]"
// for DB_REPORT_NO_SITE). The message is that of the function's connection. When it says that
// the coordinate-system table is missing, the report goes on to say how to install the catalog.
void db_report_sqlite_error(sqlite3_context* context, const char* function, int rc, int site);
// A database error number: -999 gives the no-memory error, any other number
// "<function> failed with KIV error <number>:'<text>':[<site>]".
void db_report_kiv_error(sqlite3_context* context, const char* function, int number, int site);
// The same with HINT appended to the message (a text that says what to do).
void db_report_kiv_error_hint(sqlite3_context* context, const char* function, int number, int site,
                              const char* hint);
// The same with what the number's text cannot tell (which grid file was refused, which ring
// failed) after it: "<function> failed with KIV error <number>:'<text>: <detail>':[<site>]";
// a null or empty detail reports as db_report_kiv_error does.
void db_report_kiv_error_detail(sqlite3_context* context, const char* function, int number, const char* detail,
                                int site);
// A shape-library status: -2018 gives the no-memory error, any other status is mapped to its
// database error number and reported as db_report_kiv_error does.
void db_report_shape_error(sqlite3_context* context, const char* function, int status, int site);
void db_report_shape_error_detail(sqlite3_context* context, const char* function, int status, const char* detail,
                                  int site);
// Writes "latitude <value> is past a pole" into OUT (SIZE bytes) and answers 1 when shape A or
// B (B may be null) lies on a geographic system with a latitude past a pole; else answers 0.
int db_latitude_past_pole_detail(const SgShape* a, const SgShape* b, char* out, int size);
// A shape-library status of a function of shapes A and B (B may be null): as
// db_report_shape_error, with that latitude after the text when the status is
// SG_COORD_OUT_OF_RANGE and a shape has one.
void db_report_shape_error_of(sqlite3_context* context, const char* function, int status, int site,
                              const SgShape* a, const SgShape* b);
// A unit text that names no linear unit (status SG_INVALID_LINEAR_UNIT): the report of
// db_report_kiv_error for -124 at SITE, followed by the text and the names a user can give.
void db_report_linear_unit_error(sqlite3_context* context, const char* function, int site, const char* unit);
// A fixed message formatted with the function's name (and more), as the statement's error.
void db_report_message(sqlite3_context* context, const char* format, ...);

#ifdef __cplusplus
}
#endif
