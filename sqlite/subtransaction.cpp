// Savepoint wrapper of the catalog SQL functions: SAVEPOINT, the body, then RELEASE on
// success or a rollback on any failure (out of memory included), unless the journal is off.
#include "sqlite/subtransaction.h"

#include <strings.h>

namespace {

bool S_journal_is_off(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "pragma journal_mode", -1, &stmt, nullptr) != SQLITE_OK) return false;
    bool off = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(stmt, 0);
        off = mode && strcasecmp(reinterpret_cast<const char*>(mode), "off") == 0;
    }
    sqlite3_finalize(stmt);
    return off;
}

// Runs "<verb> "<savepoint>"" (the name quoted as an identifier); answers the SQLite code.
int S_exec_savepoint_verb(sqlite3* db, const char* verb, const char* savepoint)
{
    char* sql = savepoint ? sqlite3_mprintf("%s \"%w\"", verb, savepoint) : sqlite3_mprintf("%s", verb);
    if (!sql) return SQLITE_NOMEM;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_free(sql);
    return rc;
}

int S_rollback(sqlite3* db, bool began_transaction, const char* savepoint)
{
    return began_transaction ? S_exec_savepoint_verb(db, "ROLLBACK", nullptr)
                             : S_exec_savepoint_verb(db, "ROLLBACK TO", savepoint);
}

}  // namespace

extern "C" void S_execute_DDL_in_subtransaction(sqlite3_context* context, int argc, sqlite3_value** argv,
                                                S_ddl_body body, const char* savepoint)
{
    sqlite3* db = sqlite3_context_db_handle(context);
    if (S_journal_is_off(db)) {
        body(context, argc, argv);
        return;
    }
    const bool began_transaction = sqlite3_get_autocommit(db) != 0;
    int rc = S_exec_savepoint_verb(db, "SAVEPOINT", savepoint);
    if (rc == SQLITE_BUSY) {  // a writing statement is in progress: it carries the changes
        body(context, argc, argv);
        return;
    }
    if (rc == SQLITE_NOMEM) { sqlite3_result_error_nomem(context); return; }
    if (rc != SQLITE_OK) { sqlite3_result_error(context, "Unable to start subtransaction", -1); return; }

    rc = body(context, argc, argv);
    if (rc == SQLITE_OK) {
        rc = S_exec_savepoint_verb(db, "RELEASE", savepoint);
        if (rc == SQLITE_NOMEM) sqlite3_result_error_nomem(context);
        else if (rc != SQLITE_OK) sqlite3_result_error(context, "Unable to release subtransaction", -1);
        return;
    }
    // Any failure, out of memory included, undoes the body's changes; a savepoint that
    // began the transaction ends it, so the connection is not left inside one.
    const bool body_out_of_memory = rc == SQLITE_NOMEM;
    rc = S_rollback(db, began_transaction, savepoint);
    if (rc == SQLITE_NOMEM || body_out_of_memory) sqlite3_result_error_nomem(context);
}
