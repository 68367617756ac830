// SQL functions of the native spatial catalog (CreateOGCTables, PondrelType) and the small
// utilities of databases that carry the Pondrel table registry (Next_RowID, Next_GlobalID,
// pdl_transaction_time), with two routines other catalog functions share.
#pragma once
#include <stdint.h>
#include "shape/model/support/jxs_wchar.h"
#include "sqlite/sqlite_host.h"

// The application id that marks a database carrying the native catalog.
#define NATIVE_CATALOG_APPLICATION_ID 1416588406
// Code units of the name buffer of S_table_has_rowid_alias, terminator included.
#define ROWID_ALIAS_NAME_UNITS 32

#ifdef __cplusplus
extern "C" {
#endif

void S_CreateOGCTables_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// The body run inside the savepoint "CreateOGCTables": 0, 1 after a reported error, or 7.
int S_CreateOGCTables_Main(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_PondrelType_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_Next_RowID_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_Next_GlobalID_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_pdl_transaction_time_function(sqlite3_context* context, int argc, sqlite3_value** argv);

// Runs one statement and reads column 0 of its first row as a 64-bit integer (0 without a
// row). Answers 0, or the code of the failing prepare or step.
int S_fetch_int64(sqlite3* db, const char* sql, int64_t* value);
// *flag 1 when the table's primary key is exactly one column declared "INTEGER" (any case);
// NAME (null, or ROWID_ALIAS_NAME_UNITS units) receives that column, else keeps "_ROWID_".
// Answers a SQLite code.
int S_table_has_rowid_alias(sqlite3* db, const WChar* schema, const WChar* table, int* flag, WChar* name);

#ifdef __cplusplus
}
#endif
