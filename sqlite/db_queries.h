// Small routines that ask a connection questions: which of up to three tables exist in one
// attached database, a one-shot UTF-16 statement runner, a held read that tells whether a
// database's parsed schema is current, and the GeoPackage geometry-type column.
#pragma once
#include <stddef.h>
#include "shape/model/support/jxs_wchar.h"
#include "sqlite/sqlite_host.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sets each found flag to 1 when that table exists (any case) in DATABASE, else 0. name2 and
// name3 may be null or empty (found2/found3 may then be null). Answers a SQLite code.
int S_test_for_tables(sqlite3* db, const WChar* database, const WChar* name1, const WChar* name2,
                      const WChar* name3, int* found1, int* found2, int* found3);
// Prepares one statement, steps it once and finalizes it. The optional flag is set to 1 when
// the statement produced no row, 0 when it produced one. Answers a SQLite code.
int S_exec16(sqlite3* db, const WChar* sql, int* no_row);

// Opens a read of DATABASE that lasts until *hold is finalized (the statement, stopped at its
// row, keeps it: every statement run meanwhile sees the same file) and sets *current to 1 when
// the schema the connection has parsed for DATABASE is that file's, else 0. A statement run
// while the parsed schema is stale has SQLite parse the schemas of DATABASE and temp again and
// free their tables; inside a virtual table's constructor, which SQLite (3.40) goes on using
// the table it constructs after the call, nothing may do that. *current is 1 when it cannot be
// told. Answers a SQLite code (*hold is null unless SQLITE_OK).
int S_hold_database_read(sqlite3* db, const WChar* database, sqlite3_stmt** hold, int* current);

// Names the geometry-type column of the main database's gpkg_geometry_columns in OUT: the
// last column whose name begins (any case) with "geometry_type" and fits OUT, else
// "geometry_type_name". Answers a SQLite code.
int S_find_geometry_type_column(sqlite3* db, char* out, size_t capacity);

#ifdef __cplusplus
}
#endif
