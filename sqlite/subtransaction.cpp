// Transaction wrapper of the catalog SQL functions: the body runs in a transaction of its own,
// rolled back on any failure (out of memory included), unless the journal is off. Called in
// autocommit it is BEGIN IMMEDIATE ... COMMIT, so the call waits on the busy timeout for the
// write lock as DDL does; inside the caller's transaction it is SAVEPOINT ... RELEASE.
#include "sqlite/subtransaction.h"

#include "sqlite/column_checks.h"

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

// Whether a statement of the connection that writes is running: the statement that called the
// function (INSERT ... SELECT Fn(...)) then carries the body's changes in its own transaction.
bool S_writing_statement_runs(sqlite3* db)
{
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s) && !sqlite3_stmt_readonly(s)) return true;
    return false;
}

// Whether one file is attached under two names: BEGIN IMMEDIATE, which takes the write lock of
// every attached database, would then wait for itself.
bool S_file_attached_twice(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) > count(DISTINCT file) FROM pragma_database_list WHERE file <> ''",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return true;  // unknown: the savepoint form, which never waits for itself
    const bool twice = sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int(stmt, 0) != 0;
    sqlite3_finalize(stmt);
    return twice;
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
    if (sqlite3_get_autocommit(db) && S_writing_statement_runs(db)) {
        body(context, argc, argv);
        return;
    }
    // A transaction begun by a savepoint reads first, and cannot wait when it then finds that
    // another connection wrote in between: in autocommit the write lock is taken first. (A
    // caller's statement that holds a read of an older state of a WAL file still cannot wait:
    // its read came first.)
    const bool began_transaction = sqlite3_get_autocommit(db) != 0;
    const bool immediate = began_transaction && !S_file_attached_twice(db);
    int rc = immediate ? S_exec_savepoint_verb(db, "BEGIN IMMEDIATE", nullptr)
                       : S_exec_savepoint_verb(db, "SAVEPOINT", savepoint);
    if (immediate && (rc & 0xff) == SQLITE_BUSY) {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        sqlite3_result_error_code(context, rc);
        return;
    }
    if (rc == SQLITE_BUSY) {  // a writing statement is in progress: it carries the changes
        body(context, argc, argv);
        return;
    }
    if (rc == SQLITE_NOMEM) { sqlite3_result_error_nomem(context); return; }
    if (rc != SQLITE_OK) { sqlite3_result_error(context, "Unable to start subtransaction", -1); return; }

    rc = body(context, argc, argv);
    if (rc == SQLITE_OK) {
        rc = immediate ? S_exec_savepoint_verb(db, "COMMIT", nullptr) : S_exec_savepoint_verb(db, "RELEASE", savepoint);
        // A commit that failed leaves no transaction open.
        if (rc != SQLITE_OK && began_transaction && !sqlite3_get_autocommit(db) &&
            S_rollback(db, true, savepoint) != SQLITE_OK && !sqlite3_get_autocommit(db))
            S_roll_back_at_statement_end(static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)));
        if (rc == SQLITE_NOMEM) sqlite3_result_error_nomem(context);
        else if (rc != SQLITE_OK) sqlite3_result_error(context, "Unable to release subtransaction", -1);
        return;
    }
    // Any failure, out of memory included, undoes the body's changes; a savepoint that
    // began the transaction ends it, so the connection is not left inside one.
    const bool body_out_of_memory = rc == SQLITE_NOMEM;
    rc = S_rollback(db, began_transaction, savepoint);
    // Memory that ran out inside SQLite refuses every statement until the caller's statement ends.
    if (rc != SQLITE_OK && began_transaction && !sqlite3_get_autocommit(db))
        S_roll_back_at_statement_end(static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)));
    if (rc == SQLITE_NOMEM || body_out_of_memory) sqlite3_result_error_nomem(context);
}
