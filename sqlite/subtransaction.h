// Runs the body of a catalog SQL function inside a savepoint, so that a failure half-way
// leaves the database as it was.
#pragma once
#include "sqlite/sqlite_host.h"

#ifdef __cplusplus
extern "C" {
#endif

// The body reports its own result or error on the context and answers a SQLite code:
// 0 success (savepoint released), anything else failure (changes rolled back). A body that
// runs out of memory answers SQLITE_NOMEM without reporting it: once the no-memory error is
// set on the context, SQLite runs no further SQL in the statement, so the wrapper rolls back
// first and then reports it.
typedef int (*S_ddl_body)(sqlite3_context* context, int argc, sqlite3_value** argv);

void S_execute_DDL_in_subtransaction(sqlite3_context* context, int argc, sqlite3_value** argv,
                                     S_ddl_body body, const char* savepoint);

#ifdef __cplusplus
}
#endif
