// Keeping the column checks of a connection current. A statement hook (SQLite's trace callback)
// sees each top-level statement start and end:
// - before a statement that writes, when another connection may have changed a catalog or a
//   schema since (outside a transaction, or at the first write of one), the hook compares the
//   checks with the catalogs; when they differ it has SQLite reload the schema, so that the
//   statement fails with SQLITE_SCHEMA, is ended, and is prepared again by SQLite after the
//   hook made the checks at its end;
// - after a statement of this connection that may have changed what the checks follow (a
//   schema statement, ATTACH, DETACH, a rollback, a write into a catalog table), it compares
//   them and makes them again at once, so the next statement is prepared with them.
// What the checks were made from is recorded: the files of the databases, their schema and data
// versions, and a generation number written into temp.user_version with the triggers, which a
// rollback of the triggers takes back with them.
#include <string.h>
#include <strings.h>
#include <new>
#include <string>
#include <vector>
#include "sqlite/column_checks.h"
#include "sqlite/column_checks_work.h"

namespace column_checks {

// The first keyword of a statement's text, upper-cased, after blanks and comments.
std::string S_first_keyword(const char* sql)
{
    const char* p = sql ? sql : "";
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = strstr(p + 2, "*/");
            p = end ? end + 2 : p + strlen(p);
        } else {
            break;
        }
    }
    std::string word;
    for (; (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'); ++p)
        word += static_cast<char>(*p >= 'a' ? *p - 32 : *p);
    return word;
}

// Statements that may change what the checks follow without writing a catalog row: schema
// statements, the files attached, and rollbacks (which take back checks made inside them).
bool S_may_change_checks(const char* sql)
{
    const std::string word = S_first_keyword(sql);
    for (const char* w : {"CREATE", "DROP", "ALTER", "ATTACH", "DETACH", "ROLLBACK"})
        if (word == w) return true;
    return false;
}

// One integer PRAGMA of a database.
int S_pragma_value(sqlite3* db, const Text& schema, const char* pragma, int64_t* value)
{
    Statement q;
    int rc = q.prepare(db, u"PRAGMA " + S_ident(schema) + u"." + S_ascii(pragma));
    if (rc == SQLITE_OK && (rc = q.step()) == SQLITE_ROW) {
        *value = sqlite3_column_int64(q.get(), 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

// The databases (temp excluded) with their files, schema and data versions, and the generation
// in temp.user_version.
int S_read_stamps(sqlite3* db, std::vector<DatabaseStamp>* stamps, uint32_t* generation)
{
    int64_t user_version = 0;
    int rc = S_database_files(db, stamps);
    if (rc == SQLITE_OK) rc = S_pragma_value(db, u"temp", "user_version", &user_version);
    for (DatabaseStamp& d : *stamps) {
        if (rc == SQLITE_OK) rc = S_pragma_value(db, d.name, "schema_version", &d.schema_version);
        if (rc == SQLITE_OK) rc = S_pragma_value(db, d.name, "data_version", &d.data_version);
    }
    *generation = static_cast<uint32_t>(user_version);
    return rc;
}

// A generation that differs from the last one and from 0 (temp.user_version of a new
// connection).
uint32_t S_next_generation(uint32_t last)
{
    uint32_t next = last;
    while (next == last || next == 0) sqlite3_randomness(sizeof next, &next);
    return next;
}

int S_make_and_record(sqlite3* db, ColumnCheckCache* state, const CheckSet& wanted)
{
    S_drop_row_writes(state);
    const uint32_t last = state->generation;
    // Until the generation is written, the checks in temp are no record's.
    state->generation = 0;
    state->made = CheckSet();
    // Checks that could not all be made are recorded as made all the same, so that they are not
    // made again before every statement; the failure is answered to the caller that reports it.
    const int made = S_make_checks(db, wanted);
    if (made == SQLITE_NOMEM) return made;
    const uint32_t generation = S_next_generation(last);
    const int rc =
        S_run(db, u"PRAGMA temp.user_version = " + S_ascii(std::to_string(static_cast<int32_t>(generation)).c_str()));
    if (rc != SQLITE_OK) return rc;
    state->generation = generation;
    state->made = wanted;
    if (!sqlite3_get_autocommit(db)) state->refreshed_in_transaction = true;
    return made;
}

// SQLite reloads every schema of the connection, so that a statement prepared before fails
// with SQLITE_SCHEMA at its start and is prepared again. (PRAGMA writable_schema = RESET does
// it; a connection that had writable_schema on keeps it on.)
void S_send_back(sqlite3* db)
{
    int writable = 0;
    {
        Statement q;
        if (q.prepare(db, u"PRAGMA writable_schema") == SQLITE_OK && q.step() == SQLITE_ROW)
            writable = sqlite3_column_int(q.get(), 0);
    }
    S_run(db, u"PRAGMA writable_schema = RESET");
    if (writable) S_run(db, u"PRAGMA writable_schema = ON");
}

// Runs BODY as the hook's own work: the nested statements pass the hook and the authorizer,
// whose statement record is put back afterwards.
template <typename Body>
void S_as_hook(GlobalFuncInfo* info, ColumnCheckCache* state, Body body)
{
    GlobalFuncInfo snapshot = *info;
    state->in_hook = true;
    try {
        body();
    } catch (...) {
    }
    state->in_hook = false;
    S_restore_execution_info(info, &snapshot);
}

bool S_all_in_memory(const std::vector<DatabaseStamp>& stamps)
{
    for (const DatabaseStamp& d : stamps)
        if (!d.file.empty()) return false;
    return true;
}

// Before a top-level statement that writes.
void S_statement_starts(sqlite3* db, GlobalFuncInfo* info, ColumnCheckCache* state, sqlite3_stmt* stmt)
{
    const bool autocommit = sqlite3_get_autocommit(db) != 0;
    if (autocommit) state->transaction_verified = false;
    if (sqlite3_stmt_readonly(stmt)) return;
    // Inside a transaction no other connection changes what this one reads; changes of this
    // connection were compared after the statement that made them.
    if (!state->catalog_touched && (state->transaction_verified || S_all_in_memory(state->stamps))) return;
    S_as_hook(info, state, [&] {
        std::vector<DatabaseStamp> stamps;
        uint32_t generation = 0;
        if (S_read_stamps(db, &stamps, &generation) != SQLITE_OK) return;
        bool current = generation == state->generation && stamps == state->stamps && !state->catalog_touched;
        if (!current) {
            CheckSet wanted;
            if (S_wanted_checks(db, stamps, &wanted) != SQLITE_OK) return;
            current = generation == state->generation && wanted == state->made;
        }
        if (current) {
            state->stamps = stamps;
            state->catalog_touched = false;
            if (!autocommit) state->transaction_verified = true;
            return;
        }
        state->refresh_pending = true;
        S_send_back(db);
    });
}

// After a top-level statement (or the failed start of one that SQLite prepares again).
void S_statement_ends(sqlite3* db, GlobalFuncInfo* info, ColumnCheckCache* state, sqlite3_stmt* stmt)
{
    const bool pending = state->refresh_pending;
    const bool autocommit = sqlite3_get_autocommit(db) != 0;
    const bool compare = pending || state->catalog_touched || S_may_change_checks(sqlite3_sql(stmt)) ||
                         (autocommit && state->refreshed_in_transaction);
    if (compare) {
        state->refresh_pending = false;
        S_as_hook(info, state, [&] { S_bring_checks_up_to_date(db, info, false, nullptr); });
        // SQLite runs the statement again; its start is not reported a second time.
        if (pending) state->running.push_back(stmt);
    }
    if (state->running.empty()) S_drop_row_writes(state);
    if (autocommit) {
        state->transaction_verified = false;
        state->refreshed_in_transaction = false;
    }
}

constexpr unsigned kHookEvents = SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE;

int S_statement_hook(unsigned type, void* context, void* p, void* x)
{
    auto* info = static_cast<GlobalFuncInfo*>(context);
    ColumnCheckCache* state = info ? info->column_checks : nullptr;
    if (!state || state->in_hook) return 0;
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    sqlite3* db = sqlite3_db_handle(stmt);
    if (type == SQLITE_TRACE_STMT) {
        // A top-level statement is reported with its own text; a trigger program or a
        // statement run inside another one with a text of its own.
        if (static_cast<const char*>(x) != sqlite3_sql(stmt)) return 0;
        for (sqlite3_stmt* s : state->running)
            if (s == stmt) return 0;
        state->running.push_back(stmt);
        // An ALTER TABLE that would leave a registered column behind its catalog is refused;
        // one that a function of ours runs inside its own statement is not.
        if (state->running.size() == 1 && S_first_keyword(sqlite3_sql(stmt)) == "ALTER")
            S_as_hook(info, state, [&] {
                if (!S_plan_alter_guard(db, state, stmt)) return;
                state->refresh_pending = true;
                S_send_back(db);
            });
        S_statement_starts(db, info, state, stmt);
        // While a statement that writes runs, this connection holds the write transaction: no other
        // connection changes what the checks follow, and any statement started meanwhile needs no
        // comparison before it. The starts of the statements it runs inside (an R-tree's own, for
        // one) are not followed then, which SQLite would otherwise format for the hook one by one.
        if (!sqlite3_stmt_readonly(stmt) && !state->starts_off) {
            state->starts_off = true;
            sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, S_statement_hook, info);
        }
    } else if (type == SQLITE_TRACE_PROFILE) {
        bool top = false;
        for (size_t i = 0; i < state->running.size(); ++i) {
            if (state->running[i] == stmt) {
                state->running.erase(state->running.begin() + static_cast<std::ptrdiff_t>(i));
                top = true;
                break;
            }
        }
        const bool rerun = state->refresh_pending;
        if (top) S_statement_ends(db, info, state, stmt);
        // The refusal of an ALTER TABLE: its guard made before it starts again, dropped after.
        if (top && !state->alter_guard.empty())
            S_as_hook(info, state, [&] {
                if (!S_make_alter_guard(db, state) && !rerun) S_unguard_alter(db, state);
            });
        // One that started unseen while a write ran (or ran inside another): a schema statement
        // among them has the checks compared at the next occasion.
        if (!top && state->starts_off && S_may_change_checks(sqlite3_sql(stmt))) state->catalog_touched = true;
        if (top && state->running.empty() && state->starts_off) {
            state->starts_off = false;
            sqlite3_trace_v2(db, kHookEvents, S_statement_hook, info);
        }
    }
    return 0;
}

void S_drop_row_writes(ColumnCheckCache* state)
{
    for (RowWrite& w : state->writes) sqlite3_finalize(w.stmt);
    state->writes.clear();
}

ColumnCheckCache* S_check_state(GlobalFuncInfo* info)
{
    if (!info->column_checks) info->column_checks = new ColumnCheckCache;
    return info->column_checks;
}

int S_bring_checks_up_to_date(sqlite3* db, GlobalFuncInfo* info, bool force, CheckSet* set)
{
    ColumnCheckCache* state = S_check_state(info);
    std::vector<DatabaseStamp> stamps;
    uint32_t generation = 0;
    int rc = S_read_stamps(db, &stamps, &generation);
    CheckSet wanted;
    if (rc == SQLITE_OK) rc = S_wanted_checks(db, stamps, &wanted);
    if (rc != SQLITE_OK) return rc;
    if (force || generation != state->generation || !(wanted == state->made))
        rc = S_make_and_record(db, state, wanted);
    if (rc == SQLITE_NOMEM || state->generation == 0) return rc;
    state->stamps = stamps;
    state->catalog_touched = false;
    if (!sqlite3_get_autocommit(db)) state->transaction_verified = true;
    if (set) *set = state->made;
    return rc;
}

}  // namespace column_checks

using namespace column_checks;

extern "C" int S_start_column_checks(sqlite3* db, GlobalFuncInfo* info)
{
    int rc = SQLITE_OK;
    try {
        S_check_state(info);
        GlobalFuncInfo snapshot = *info;
        rc = S_bring_checks_up_to_date(db, info, true, nullptr);
        S_restore_execution_info(info, &snapshot);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    sqlite3_trace_v2(db, kHookEvents, S_statement_hook, info);
    return rc;
}

extern "C" int S_value_being_rewritten(const GlobalFuncInfo* info, sqlite3_value* value)
{
    const ColumnCheckCache* state = info ? info->column_checks : nullptr;
    if (!state || !state->rewriting || sqlite3_value_type(value) != SQLITE_BLOB) return 0;
    const int64_t length = sqlite3_value_bytes(value);
    const void* bytes = sqlite3_value_blob(value);
    return length == state->rewriting_length && bytes && memcmp(bytes, state->rewriting, length) == 0 ? 1 : 0;
}

extern "C" void S_free_column_checks(ColumnCheckCache* cache)
{
    if (!cache) return;
    S_drop_row_writes(cache);
    delete cache;
}
