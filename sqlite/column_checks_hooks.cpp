// Keeping the column checks of a connection current without changing how SQLite locks. A
// statement hook (SQLite's trace callback) sees each top-level statement start and end; it
// reads a database only where the read opens no transaction that outlives the statements
// running: a database this connection already reads or writes in its transaction, or any
// database outside a transaction once no statement runs. A read ahead of a statement's write
// would hold a snapshot (or a shared lock) that SQLite cannot retry when it asks for the write
// lock, and the statement would fail with "database is locked" at once.
// - Before a statement that writes, the hook compares, reading nothing, the version SQLite keeps
//   of each file's content (SQLITE_FCNTL_DATA_VERSION) with the one the checks were compared
//   under. When a file changed and may not be read now, the hook has SQLite reload the schema:
//   the statement fails with SQLITE_SCHEMA at its start, ends, and is prepared again by SQLite;
//   at that end nothing runs, the hook compares the checks with the catalogs and makes them
//   again, and sends the statement back once more when they changed, so that it runs with them.
// - After a statement, when a file changed or this connection changed a catalog, a schema or the
//   attached files, the hook compares the checks with what can be read then and makes them again.
// - A check itself, which runs while its statement holds the write lock, compares the version of
//   its database once more and reads its column's declaration from the catalog when the file
//   changed since (S_current_declaration): a statement another connection's change made SQLite
//   prepare again is judged by the catalog it runs under, also when the hook was replaced.
// What the checks were made from is recorded: per database the file, the versions and a digest
// of the catalogs, and a generation number written into temp.user_version with the triggers,
// which a rollback of the triggers takes back with them.
#include <string.h>
#include <strings.h>
#include <new>
#include <string>
#include <vector>
#include "sqlite/catalog_watch.h"
#include "sqlite/column_checks.h"
#include "sqlite/column_checks_work.h"
#include "sqlite/c_firewall.h"
#include "sqlite/error_reporting.h"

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

// ---- What may be read when ----

// The version SQLite keeps of a database file's content: it changes with every commit of this
// connection and with every commit of another one that this connection has since seen. Reads
// nothing from the file.
uint32_t S_file_version(sqlite3* db, const char* name)
{
    unsigned version = 0;
    if (sqlite3_file_control(db, name, SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return 0;
    return version;
}

// Whether a read of a database that has no transaction open now ends with its own statement:
// outside a transaction, while no database is being written and no statement runs but SELF,
// when it only reads (a function's
// read then ends with the statement it runs in). Without SELF (a function of a statement the
// hook did not see start), the one statement running, when it only reads, is taken as it.
bool S_quiet(sqlite3* db, sqlite3_stmt* self)
{
    // (A function that wrote holds a write transaction until its statement ends: a read of the
    // same file under another name would then hold a lock its commit waits for.)
    if (!sqlite3_get_autocommit(db) || sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE) return false;
    bool outer_seen = false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        if (!sqlite3_stmt_busy(s)) continue;
        if (sqlite3_stmt_readonly(s) && (s == self || (!self && !outer_seen))) {
            outer_seen = true;
            continue;
        }
        return false;
    }
    return true;
}

// Whether no statement of the connection but STMT runs.
bool S_running_alone(sqlite3* db, sqlite3_stmt* stmt)
{
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (s != stmt && sqlite3_stmt_busy(s)) return false;
    return true;
}

// Whether the database may be read now: QUIET, or a transaction of this connection already
// holds the database.
bool S_readable(sqlite3* db, const char* name, bool quiet)
{
    return quiet || sqlite3_txn_state(db, name) != SQLITE_TXN_NONE;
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

// The generation in temp.user_version (temp is the connection's own: reading it is always safe).
uint32_t S_generation(sqlite3* db)
{
    int64_t value = 0;
    if (S_pragma_value(db, u"temp", "user_version", &value) != SQLITE_OK) return 0;
    return static_cast<uint32_t>(value);
}

const DatabaseStamp* S_find_stamp(const ColumnCheckCache* state, const char* name, const char* file)
{
    for (const DatabaseStamp& s : state->stamps)
        if (s.name8 == name && s.file == (file ? file : "")) return &s;
    return nullptr;
}

const DatabaseStamp* S_find_stamp(const ColumnCheckCache* state, const DatabaseStamp& d)
{
    return S_find_stamp(state, d.name8.c_str(), d.file.c_str());
}

// ---- Making ----

sqlite3_stmt* S_current_statement(const ColumnCheckCache* state);

// A generation that differs from the last one and from 0 (temp.user_version of a new
// connection).
uint32_t S_next_generation(uint32_t last)
{
    uint32_t next = last;
    while (next == last || next == 0) sqlite3_randomness(sizeof next, &next);
    return next;
}

// Makes the checks WANTED and records them. INCREMENTAL: the checks in temp are those recorded as
// made, and only those that differ are made again (a registration then costs the same however
// many columns are checked); else all are.
int S_make_and_record(sqlite3* db, ColumnCheckCache* state, const CheckSet& wanted, bool incremental)
{
    S_drop_row_writes(state);
    const uint32_t last = state->generation;
    incremental = incremental && last != 0;
    // Until the generation is written, the checks in temp are no record's.
    state->generation = 0;
    const CheckSet before = std::move(state->made);
    state->made = CheckSet();
    // Checks that could not all be made are recorded as made all the same, so that they are not
    // made again before every statement (only at the next making); the failure is answered to the
    // caller that reports it.
    const int made =
        S_make_checks(db, incremental ? &before : nullptr, wanted, &state->unmade, &state->failure, &state->numbers);
    // The checks in temp are then some or none of those wanted: they are made again before the
    // next statement that writes, and until then every check that runs fails for want of memory.
    state->make_failed = made == SQLITE_NOMEM;
    if (made == SQLITE_NOMEM) return made;
    const uint32_t generation = S_next_generation(last);
    const int rc =
        S_run(db, u"PRAGMA temp.user_version = " + S_ascii(std::to_string(static_cast<int32_t>(generation)).c_str()));
    if (rc == SQLITE_NOMEM) state->make_failed = true;
    if (rc != SQLITE_OK) return rc;
    state->generation = generation;
    state->made = wanted;
    // Made inside a transaction, or inside a statement (a catalog function's), a rollback may
    // take them back with temp.user_version.
    if (!sqlite3_get_autocommit(db) || S_current_statement(state)) state->made_inside = true;
    // Made outside any transaction and statement, the triggers in temp are those made, for good:
    // the numbers of declarations they no longer name are forgotten (now and then: it walks them).
    if (state->numbers.columns.size() > 2 * state->made.columns.size() + 32 && sqlite3_get_autocommit(db) &&
        S_running_alone(db, nullptr))
        S_forget_check_numbers(&state->numbers, state->made);
    return made;
}

// The checks made for one database.
void S_made_for(const CheckSet& made, const Text& schema, CheckSet* out)
{
    for (const auto& w : made.watched)
        if (w.first == schema) out->watched.push_back(w);
    for (const Column& c : made.columns)
        if (c.schema == schema) out->columns.push_back(c);
}

// Compares the checks of one database that may be read now. FULL reads what the checks are made
// from whatever the versions say (a change of this connection, checks rolled back). Records what
// they were compared under in D; when what they are made from may have changed, *read says so and
// READ receives the checks the database should have (else the checks made for it stand).
int S_compare_database(sqlite3* db, ColumnCheckCache* state, bool full, DatabaseStamp* d, bool* read,
                       CheckSet* checks)
{
    *read = false;
    const DatabaseStamp* last = S_find_stamp(state, *d);
    int rc = S_pragma_value(db, d->name, "data_version", &d->data_version);
    if (rc == SQLITE_OK) rc = S_pragma_value(db, d->name, "schema_version", &d->schema_version);
    // Read after the pragmas, the file version belongs to the snapshot they read.
    d->file_version = S_file_version(db, d->name8.c_str());
    if (rc != SQLITE_OK) return rc;
    if (!full && last && last->verified && last->data_version == d->data_version &&
        last->schema_version == d->schema_version) {
        // Only this connection committed since, in statements: its own changes were compared
        // after them. (A backup into the connection's database is its own write too, made by no
        // statement; it gives the file another schema cookie.)
        d->digest = last->digest;
        d->verified = true;
        return SQLITE_OK;
    }
    auto digest = std::make_shared<std::string>();
    if ((rc = S_catalog_digest(db, d->name, digest.get())) != SQLITE_OK) return rc;
    d->digest = std::move(digest);
    d->verified = true;
    if (!full && last && last->verified && last->digest && *last->digest == *d->digest) return SQLITE_OK;
    *read = true;
    return S_wanted_checks(db, {*d}, &state->tables, checks);
}

// Whether the checks made name a database that is not among STAMPS (one detached since). (A
// database with checked columns is watched: its catalogs suffice.)
bool S_made_beyond(const CheckSet& made, const std::vector<DatabaseStamp>& stamps)
{
    for (const auto& w : made.watched) {
        bool known = false;
        for (const DatabaseStamp& d : stamps) known = known || d.name == w.first;
        if (!known) return true;
    }
    return false;
}

// Compares the checks with every database that may be read now (SELF: the statement whose end
// or failed start this is, or the one a function runs in) and remakes them when they differ or
// when FORCE. A database that may not be read keeps its checks and its stamp, unverified when
// its file changed. *remade says whether the checks were made again. Where no database's catalog
// was read anew, nothing of the checks is copied or compared: a statement that writes costs the
// same however many columns are checked.
int S_update_checks(sqlite3* db, ColumnCheckCache* state, sqlite3_stmt* self, bool full, bool force, bool* remade)
{
    if (remade) *remade = false;
    std::vector<DatabaseStamp> stamps;
    S_database_files(db, &stamps);
    const bool quiet = S_quiet(db, self);
    // Checks taken back by a rollback: everything is compared again. (Checks made outside a
    // transaction and statement are committed in temp at once.)
    const bool rolled_back = state->made_inside && S_generation(db) != state->generation;
    full = full || rolled_back || state->catalog_touched || state->make_failed;
    force = force || state->make_failed;
    // Per database, the checks read anew (those of the others are the checks made for them).
    std::vector<bool> read(stamps.size(), false);
    std::vector<CheckSet> checks(stamps.size());
    bool any_read = false;
    int first = SQLITE_OK;
    for (size_t i = 0; i < stamps.size(); ++i) {
        DatabaseStamp& d = stamps[i];
        const char* name = d.name8.c_str();
        const DatabaseStamp* last = S_find_stamp(state, d);
        if (!S_readable(db, name, quiet)) {
            if (last) d = *last;
            const uint32_t now = S_file_version(db, name);
            if (!last || now != last->file_version) d.verified = false;
            d.file_version = now;
            continue;
        }
        if (!full && last && last->verified && last->file_version == S_file_version(db, name)) {
            d = *last;
            continue;
        }
        bool fresh = false;
        const int rc = S_compare_database(db, state, full, &d, &fresh, &checks[i]);
        if (rc == SQLITE_NOMEM) return rc;
        if (rc != SQLITE_OK) {
            // A database whose catalog cannot be read now keeps its checks; it is compared again.
            if (first == SQLITE_OK) first = rc;
            d.verified = false;
            continue;
        }
        read[i] = fresh;
        any_read = any_read || fresh;
    }
    int rc = SQLITE_OK;
    if (force || rolled_back || any_read || S_made_beyond(state->made, stamps)) {
        CheckSet wanted;
        for (size_t i = 0; i < stamps.size(); ++i) {
            if (!read[i]) {
                S_made_for(state->made, stamps[i].name, &wanted);
                continue;
            }
            for (auto& w : checks[i].watched) wanted.watched.push_back(std::move(w));
            for (Column& c : checks[i].columns) wanted.columns.push_back(std::move(c));
        }
        if (force || rolled_back || !(wanted == state->made)) {
            rc = S_make_and_record(db, state, wanted, !force && !rolled_back);
            if (remade) *remade = true;
            if (rc == SQLITE_NOMEM || state->generation == 0) return rc;
        }
    }
    state->stamps = stamps;
    // Compared inside a write transaction, the stamps take the file versions before its commit,
    // which the end of the statement or transaction then moves on.
    state->stamped_in_transaction = !sqlite3_get_autocommit(db) || sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE;
    state->catalog_touched = false;
    state->compare_owed = false;
    state->declarations.clear();
    return rc != SQLITE_OK ? rc : first;
}

// SQLite reloads every schema of the connection: statements prepared before fail with
// SQLITE_SCHEMA at their start and are prepared again. (PRAGMA writable_schema = RESET does it
// without reading a file; a connection that had writable_schema on keeps it on.) Answers
// whether SQLite did.
bool S_reset_schemas(sqlite3* db)
{
    int writable = 0;
    {
        Statement q;
        if (q.prepare(db, u"PRAGMA writable_schema") == SQLITE_OK && q.step() == SQLITE_ROW)
            writable = sqlite3_column_int(q.get(), 0);
    }
    if (S_run(db, u"PRAGMA writable_schema = RESET") != SQLITE_OK) return false;
    if (writable) S_run(db, u"PRAGMA writable_schema = ON");
    return true;
}

// Sends STMT back: it fails with SQLITE_SCHEMA at its start and is prepared again; its end,
// before it is prepared again, makes the checks, which the new program then holds. When SQLite
// cannot reload (out of memory), STMT runs on: it is not marked, as it will not start again.
void S_send_back(sqlite3* db, ColumnCheckCache* state, sqlite3_stmt* stmt)
{
    state->sent_back = stmt;
    if (!S_reset_schemas(db)) state->sent_back = nullptr;
}

// Runs BODY as the hook's own work: the nested statements pass the hook and the authorizer,
// whose statement record is put back afterwards. Work that memory cut short (an exception) leaves
// the checks owed to the next statement that writes; answers false then.
template <typename Body>
bool S_as_hook(GlobalFuncInfo* info, ColumnCheckCache* state, Body body)
{
    GlobalFuncInfo snapshot = *info;
    state->in_hook = true;
    bool whole = true;
    try {
        body();
    } catch (...) {
        state->compare_owed = true;
        whole = false;
    }
    state->in_hook = false;
    S_restore_execution_info(info, &snapshot);
    return whole;
}

// Whether the checks may be out of date, judged without reading a file: a file whose content
// changed since its checks were compared, a database that could not be compared at its last
// change and is now held by this connection's transaction, or (when checks were made where a
// rollback may take them back) a generation in temp that is not the last one made. (A change
// of this connection is compared at the end of the statement that made it, or, when memory ran
// out there, before the next statement that writes.) *readable says
// whether every database concerned may be read now without opening a transaction.
bool S_may_be_stale(sqlite3* db, ColumnCheckCache* state, bool* readable)
{
    *readable = true;
    bool stale = false;
    const bool rolled_back = state->made_inside && S_generation(db) != state->generation;
    for (int i = 0;; ++i) {
        const char* name = sqlite3_db_name(db, i);
        if (!name) break;
        if (i == 1) continue;  // temp
        const DatabaseStamp* last = S_find_stamp(state, name, sqlite3_db_filename(db, name));
        const bool held = sqlite3_txn_state(db, name) != SQLITE_TXN_NONE;
        const bool changed = !last || last->file_version != S_file_version(db, name);
        if (!rolled_back && !changed && !state->make_failed && !state->compare_owed &&
            !(last && !last->verified && held))
            continue;
        stale = true;
        if (!held) *readable = false;
    }
    return stale || rolled_back || state->make_failed || state->compare_owed;
}

bool S_preparing(sqlite3* db);

// Reads the schema table of every database but temp, so that SQLite parses again each schema
// that another connection changed (and temp with it), here between statements.
void S_read_schemas(sqlite3* db)
{
    for (int i = 0;; ++i) {
        const char* name = sqlite3_db_name(db, i);
        if (!name) break;
        if (i == 1) continue;  // temp
        char* sql = sqlite3_mprintf("SELECT 1 FROM \"%w\".sqlite_master LIMIT 1", name);
        if (!sql) return;
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_free(sql);
    }
}

// Before a statement, while a catalog call's transaction that memory kept its statement's end
// from rolling back is open: no statement may run inside it (one would report success for work
// that the close takes back, and a COMMIT would keep the call's half-made catalog). It is
// rolled back now (SQLite prepares the statement again where the rollback took back schema);
// when memory refuses that too, the statement is stopped by an interrupt, and its end tries
// again. The application's own ROLLBACK runs. (Not inside the preparing of another statement,
// whose schema the rollback would take away under it.)
void S_roll_back_owed(sqlite3* db, ColumnCheckCache* state, sqlite3_stmt* stmt)
{
    if (!sqlite3_get_autocommit(db) && S_first_keyword(sqlite3_sql(stmt)) != "ROLLBACK")
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(db)) {
        state->rollback_pending = false;
    } else if (S_first_keyword(sqlite3_sql(stmt)) != "ROLLBACK") {
        sqlite3_interrupt(db);
    }
}

// Before a top-level statement that writes.
void S_statement_starts(sqlite3* db, GlobalFuncInfo* info, ColumnCheckCache* state, sqlite3_stmt* stmt)
{
    // (A write run inside the preparing of another statement is a virtual table's own, into
    // tables without checks; a schema reset there would free what the statement is built from.)
    if (sqlite3_stmt_readonly(stmt) || S_preparing(db)) return;
    // Cut short, it cannot tell whether the statement would write without its checks: while no
    // other statement runs, an interrupt stops it.
    const bool whole = S_as_hook(info, state, [&] {
        bool readable = false;
        const bool stale = S_may_be_stale(db, state, &readable);
        if (!stale) return;
        if (readable) {
            // Every database concerned is held by this connection's transaction already.
            bool remade = false;
            if (S_update_checks(db, state, stmt, false, false, &remade) != SQLITE_NOMEM && !remade) return;
        }
        S_send_back(db, state, stmt);
        // SQLite could not be made to prepare it again (out of memory): it would write without
        // the checks; while no other statement runs, an interrupt makes it fail instead.
        if (!state->sent_back && S_running_alone(db, stmt)) sqlite3_interrupt(db);
    });
    if (!whole && S_running_alone(db, stmt)) sqlite3_interrupt(db);
}

// After a top-level statement, or the failed start of one sent back (SQLite then prepares it
// again, after this end, and runs it without reporting its start again).
void S_statement_ends(sqlite3* db, GlobalFuncInfo* info, ColumnCheckCache* state, sqlite3_stmt* stmt)
{
    bool again = state->sent_back == stmt;
    state->sent_back = nullptr;
    S_as_hook(info, state, [&] {
        // A file another connection changed is compared at the end of a statement that wrote (or at
        // the start of the next one that writes), not at the end of one that only read: such a one
        // may run inside the preparing of another (an R-tree's own while a statement that writes
        // it is prepared), where checks made would miss the statement being prepared.
        // A schema statement is compared in full: a TEMP table of a checked table's name changes
        // the checks without changing the file.
        bool readable = false;
        const bool schema = S_may_change_checks(sqlite3_sql(stmt));
        // Checks that could not be made for want of memory are made again here, and (failing
        // again) at the start of the next statement that writes, which is then sent back to be
        // prepared with them. SQLite's copy of the schemas is not reset here: a trigger half made
        // or half dropped is taken back by SQLite itself, and a reset made while the statement
        // ends left SQLite to prepare the next one with triggers it had freed.
        // Checks compared inside a write transaction that this statement ended (a catalog
        // function's savepoint in a SELECT, a COMMIT) are compared again now, which finds the
        // schema and the other connections' commits as they were and costs two pragmas:
        // else the next statement that writes would find the file changed and be sent back.
        const bool committed = state->stamped_in_transaction && sqlite3_get_autocommit(db) &&
                               sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE && !S_preparing(db);
        // Nothing is compared at the end of a statement run inside the preparing of another (an
        // R-tree's own read): checks made there would free the triggers the statement being
        // prepared is being built from. What is owed (checks memory refused, a catalog changed) is
        // compared at the next end, or at the start of the next statement that writes.
        const bool compare =
            again || (!S_preparing(db) && (state->catalog_touched || schema || state->make_failed ||
                                           ((!sqlite3_stmt_readonly(stmt) || committed) &&
                                            S_may_be_stale(db, state, &readable))));
        // A statement sent back to be prepared with the checks would run again without them:
        // while no other statement runs, an interrupt makes it fail as SQLite prepares it again.
        if (compare && S_update_checks(db, state, stmt, schema, false, nullptr) == SQLITE_NOMEM) {
            // Not compared (a catalog row this connection wrote may have no checks yet): the next
            // statement that writes compares them first, or is sent back until they are.
            state->compare_owed = true;
            if (again && S_running_alone(db, stmt)) {
                sqlite3_interrupt(db);
                again = false;  // it will not run again
            }
        }
    });
    if (sqlite3_get_autocommit(db)) state->made_inside = false;
    if (state->running.empty()) {
        S_drop_row_writes(state);
        // A mark a failed rewrite left would otherwise hide a later write of the same bytes.
        state->marks.clear();
    }
}

constexpr unsigned kHookEvents = SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE;

int S_statement_hook(unsigned type, void* context, void* p, void* x);

// What the SRID cache learns of the statements followed (global_func_info.h).
void S_note_followed(GlobalFuncInfo* info, const ColumnCheckCache* state)
{
    info->statements_followed = static_cast<int32_t>(state->running.size());
    info->followed_statement = state->running.empty() ? nullptr : state->running.back();
}

// Whether a statement of the connection is being prepared now: one under construction has no
// text yet, and does not run. (An open blob handle's statement, an R-tree's node blob kept open
// until its transaction ends among them, has no text either, but runs.)
bool S_preparing(sqlite3* db)
{
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (!sqlite3_sql(s) && !sqlite3_stmt_busy(s)) return true;
    return false;
}

// Whether STMT is one of the connection's statements and runs now.
bool S_runs(sqlite3* db, sqlite3_stmt* stmt)
{
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (s == stmt) return sqlite3_stmt_busy(s) != 0;
    return false;
}

void S_follow_ends_only(sqlite3* db, GlobalFuncInfo* info, ColumnCheckCache* state)
{
    if (state->starts_off) return;
    state->starts_off = true;
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, S_FIREWALL(S_statement_hook), info);
}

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
        // A statement that ended as SQLite may run it again: SQLite does not report the start of
        // that run (it reported it once), but the start of a statement run inside it shows that
        // it runs; from then on its end is followed as a top-level one. Another statement that
        // starts while none is being prepared (SQLite prepares it again before it runs), or its
        // own start reported (a new statement where it was), shows that it did not run again.
        // An ALTER TABLE guard it left (SQLite gave up preparing it again) is dropped at the end
        // of this statement, where that holds no file.
        if (state->awaiting) {
            if (state->awaiting != stmt && S_runs(db, state->awaiting)) {
                state->running.push_back(state->awaiting);
                state->awaiting = nullptr;
                S_follow_ends_only(db, info, state);
                S_note_followed(info, state);
                return 0;
            }
            if (state->awaiting == stmt || !S_preparing(db)) {
                state->awaiting = nullptr;
                if (!state->alter_guard.empty() && state->alter_guard_sql.empty()) state->alter_guard_left = true;
            }
        }
        for (sqlite3_stmt* s : state->running)
            if (s == stmt) return 0;
        state->running.push_back(stmt);
        if (state->sent_back == stmt) state->sent_back = nullptr;
        if (state->rollback_pending && !S_preparing(db))
            S_as_hook(info, state, [&] { S_roll_back_owed(db, state, stmt); });
        // An ALTER TABLE that would leave a registered column behind its catalog is refused;
        // one that a function of ours runs inside its own statement is not.
        if (state->running.size() == 1 && S_first_keyword(sqlite3_sql(stmt)) == "ALTER")
            S_as_hook(info, state, [&] {
                if (S_plan_alter_guard(db, state, stmt)) S_send_back(db, state, stmt);
            });
        // The catalog kind of main follows the file before a statement of its own runs.
        ++info->statement_serial;
        if (state->running.size() == 1 && !S_preparing(db)) S_follow_main_catalog(db, info);
        S_statement_starts(db, info, state, stmt);
        // While a statement that writes runs, the starts of the statements it runs inside (an
        // R-tree's own, for one) are not followed, which SQLite would otherwise format for the
        // hook one by one.
        if (!sqlite3_stmt_readonly(stmt)) S_follow_ends_only(db, info, state);
    } else if (type == SQLITE_TRACE_PROFILE) {
        // A statement that ends expired (sent back by the hook, or by another connection's change
        // of the schema) may be prepared again by SQLite and run once more without its start
        // reported: SQLite does so when its run failed on the schema, not when it ran whole
        // (VACUUM checks no schema). Read before the hook's own work expires every statement.
        const bool may_run_again = sqlite3_expired(stmt) != 0;
        bool top = stmt == state->awaiting;
        if (top) state->awaiting = nullptr;
        for (size_t i = 0; i < state->running.size(); ++i) {
            if (state->running[i] == stmt) {
                state->running.erase(state->running.begin() + static_cast<std::ptrdiff_t>(i));
                top = true;
                break;
            }
        }
        // One that started unseen while a write ran (or ran inside another): a schema statement
        // among them has the checks compared at the next occasion.
        if (!top && state->starts_off && S_may_change_checks(sqlite3_sql(stmt))) {
            state->catalog_touched = true;
            ++state->touches;
        }
        const bool rerun = state->sent_back == stmt;
        // The first call fails on the no-memory state SQLite keeps until the statement is done
        // (and clears it); the second rolls back. When memory refuses that one too, the rollback
        // stays owed to the start of the next statement.
        if (top && state->running.empty() && state->rollback_pending && !S_preparing(db)) {
            S_as_hook(info, state, [&] {
                if (!sqlite3_get_autocommit(db) && sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            });
            if (sqlite3_get_autocommit(db)) state->rollback_pending = false;
        }
        if (top) S_statement_ends(db, info, state, stmt);
        if (top && state->running.empty() && info->schema_reread_owed && !S_preparing(db)) {
            S_as_hook(info, state, [&] { S_read_schemas(db); });
            info->schema_reread_owed = 0;
        }
        if (top && (rerun || may_run_again)) state->awaiting = stmt;
        // The refusal of an ALTER TABLE: its guard made before it starts again, dropped only after
        // a run that SQLite does not repeat (another connection's schema change or VACUUM between
        // its preparing and its run has SQLite prepare and run it again).
        // One sent back with no guard planned is judged again by the checks just compared: a
        // column another connection registered since is guarded as well.
        if (top && (rerun || may_run_again) && state->alter_guard.empty() && state->running.empty() &&
            S_first_keyword(sqlite3_sql(stmt)) == "ALTER")
            S_as_hook(info, state, [&] { S_plan_alter_guard(db, state, stmt); });
        if (top && !state->alter_guard.empty())
            S_as_hook(info, state, [&] {
                if (!S_make_alter_guard(db, state) && !rerun && !may_run_again) S_unguard_alter(db, state);
            });
        if (top && state->alter_guard_left && state->running.empty() && !may_run_again)
            S_as_hook(info, state, [&] { S_unguard_alter(db, state); });
        if (top && state->running.empty() && state->starts_off) {
            state->starts_off = false;
            sqlite3_trace_v2(db, kHookEvents, S_FIREWALL(S_statement_hook), info);
        }
        // The watches of the spatial reference tables follow the databases and their catalogs
        // (made only where no statement runs or is being prepared, outside any transaction).
        if (top && state->running.empty() && !S_preparing(db))
            S_as_hook(info, state, [&] { S_follow_catalog_watch(db, info); });
    }
    S_note_followed(info, state);
    return 0;
}

}  // namespace column_checks

// ---- Used by the other files ----

namespace column_checks {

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

// The statement a catalog function runs in: the last top-level one the hook saw start.
sqlite3_stmt* S_current_statement(const ColumnCheckCache* state)
{
    return state->running.empty() ? nullptr : state->running.back();
}

int S_bring_checks_up_to_date(sqlite3* db, GlobalFuncInfo* info, bool force, CheckSet* set)
{
    ColumnCheckCache* state = S_check_state(info);
    // The statements made here change no catalog of the connection's own.
    const bool nested = state->in_hook;
    state->in_hook = true;
    int rc = SQLITE_NOMEM;
    try {
        rc = S_update_checks(db, state, S_current_statement(state), true, force, nullptr);
    } catch (...) {
        state->in_hook = nested;
        throw;
    }
    state->in_hook = nested;
    if (set) *set = state->made;
    return rc;
}

int S_current_declaration(sqlite3_context* context, const Column& c, ColumnFacts* facts)
{
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    ColumnCheckCache* state = info ? info->column_checks : nullptr;
    if (!state) return 1;
    if (state->make_failed) {
        // The checks of the connection are not all there: no write may pass as checked.
        sqlite3_result_error_nomem(context);
        return -1;
    }
    sqlite3* db = sqlite3_context_db_handle(context);
    // (The column's schema is the name of the stamp its checks were made under, letter for letter.)
    const DatabaseStamp* stamp = nullptr;
    for (const DatabaseStamp& s : state->stamps)
        if (!stamp && s.name == c.schema) stamp = &s;
    const uint32_t version = S_file_version(db, stamp ? stamp->name8.c_str() : S_utf8(c.schema).c_str());
    // The trigger's declaration was compared with the catalog under this very file version, and
    // this connection changed no catalog since.
    if (stamp && stamp->verified && stamp->file_version == version && !state->catalog_touched) return 1;
    for (const Declaration& d : state->declarations) {
        if (d.file_version != version || d.touches != state->touches || d.schema != c.schema || d.table != c.table ||
            d.column != c.column)
            continue;
        if (d.registered) *facts = d.facts;
        return d.registered ? 1 : 0;
    }
    Declaration d{c.schema, c.table, c.column, version, state->touches, false, ColumnFacts()};
    // The statement holds the write lock of the column's database: the catalog read is current.
    GlobalFuncInfo snapshot = *info;
    const int rc = S_read_declaration(db, d.schema, d.table, d.column, &d.registered, &d.facts);
    S_restore_execution_context(context, &snapshot);
    if (rc == SQLITE_NOMEM) {
        sqlite3_result_error_nomem(context);
        return -1;
    }
    if (rc != SQLITE_OK) {
        db_report_sqlite_error(context, "GeometryColumnCheck", rc, 5);
        return -1;
    }
    // Without the hook nothing clears them: only the latest are kept.
    if (state->declarations.size() >= 64) state->declarations.clear();
    state->declarations.push_back(d);
    if (d.registered) *facts = d.facts;
    return d.registered ? 1 : 0;
}

}  // namespace column_checks

using namespace column_checks;

extern "C" int S_start_column_checks(sqlite3* db, GlobalFuncInfo* info)
{
    int rc = SQLITE_OK;
    try {
        ColumnCheckCache* state = S_check_state(info);
        GlobalFuncInfo snapshot = *info;
        rc = S_update_checks(db, state, nullptr, true, true, nullptr);
        S_restore_execution_info(info, &snapshot);
    } catch (const std::bad_alloc&) {
        rc = SQLITE_NOMEM;
    }
    if (rc == SQLITE_NOMEM) {
        // The load fails: no trigger may be left calling functions it takes back.
        S_drop_all_checks(db);
        return rc;
    }
    sqlite3_trace_v2(db, kHookEvents, S_FIREWALL(S_statement_hook), info);
    return rc;
}

extern "C" void S_roll_back_at_statement_end(GlobalFuncInfo* info)
{
    if (ColumnCheckCache* state = info ? info->column_checks : nullptr) state->rollback_pending = true;
}

extern "C" void S_note_schema_change(GlobalFuncInfo* info)
{
    ColumnCheckCache* state = info ? info->column_checks : nullptr;
    if (!state || state->in_hook) return;
    state->catalog_touched = true;
    ++state->touches;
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
