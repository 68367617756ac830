// Methods of the virtual-table modules whose tables cannot be used yet. Start-up registers
// every module on every connection; until a module's own methods are built, creating or
// querying its tables fails with a message that names the module.
#include "sqlite/vtab_modules.h"

namespace {

// Fails a create or connect. The text comes from sqlite3_mprintf because SQLite releases a
// constructor's error string with sqlite3_free; a null err just drops the message, and the error
// code still stands.
int S_module_not_ready(const char* module, char** err)
{
    if (err) *err = sqlite3_mprintf("%s tables are not available in this build", module);
    return SQLITE_ERROR;
}

// Fails planning through the table's own zErrMsg, since xBestIndex has no error-string parameter.
// The table must not be null here.
int S_query_not_ready(sqlite3_vtab* table, const char* module)
{
    // SQLite requires a method to free the earlier message before it stores a new one, or that
    // string leaks; sqlite3_free accepts null.
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("%s tables cannot be queried in this build", module);
    return SQLITE_ERROR;
}

}  // namespace

// Cursor methods are never reached while planning refuses every query.
#define QUILLET_PENDING_CURSOR_METHODS(P)                                                        \
    extern "C" int P##_Open(sqlite3_vtab*, sqlite3_vtab_cursor**) { return SQLITE_ERROR; }       \
    extern "C" int P##_Close(sqlite3_vtab_cursor*) { return SQLITE_OK; }                         \
    extern "C" int P##_Filter(sqlite3_vtab_cursor*, int, const char*, int, sqlite3_value**)      \
    {                                                                                            \
        return SQLITE_ERROR;                                                                     \
    }                                                                                            \
    extern "C" int P##_Next(sqlite3_vtab_cursor*) { return SQLITE_ERROR; }                       \
    extern "C" int P##_EOD(sqlite3_vtab_cursor*) { return 1; }                                   \
    extern "C" int P##_Column(sqlite3_vtab_cursor*, sqlite3_context*, int) { return SQLITE_ERROR; } \
    extern "C" int P##_Rowid(sqlite3_vtab_cursor*, sqlite3_int64*) { return SQLITE_ERROR; }

// An error from xBestIndex stops the statement while it is being prepared, so the index info can
// stay unfilled.
#define QUILLET_PENDING_PLANNING(P, NAME)                                                        \
    extern "C" int P##_BestIndex(sqlite3_vtab* t, sqlite3_index_info*) { return S_query_not_ready(t, NAME); }

// Disconnect releases the table object alone, so that object must come from SQLite's allocator and
// own nothing else that needs freeing. The failing Rename makes ALTER TABLE ... RENAME TO fail.
#define QUILLET_PENDING_TABLE(P, NAME)                                                           \
    extern "C" int P##_Disconnect(sqlite3_vtab* t) { sqlite3_free(t); return SQLITE_OK; }        \
    extern "C" int P##_Rename(sqlite3_vtab*, const char*) { return SQLITE_ERROR; }

// F is the complete function name, whereas P in the other macros is a prefix. Clearing *out leaves
// SQLite no table object to disconnect after the failure.
#define QUILLET_PENDING_CONSTRUCTOR(F, NAME)                                                     \
    extern "C" int F(sqlite3*, void*, int, const char* const*, sqlite3_vtab** out, char** err)   \
    {                                                                                            \
        *out = nullptr;                                                                          \
        return S_module_not_ready(NAME, err);                                                    \
    }

// With this NAME the user reads "ST_VOGR tables are not available in this build".
QUILLET_PENDING_CONSTRUCTOR(S_VOGR_Create, "ST_VOGR")
QUILLET_PENDING_CONSTRUCTOR(S_VOGR_Connect, "ST_VOGR")
QUILLET_PENDING_TABLE(S_VOGR, "ST_VOGR")
QUILLET_PENDING_PLANNING(S_VOGR, "ST_VOGR")
QUILLET_PENDING_CURSOR_METHODS(S_VOGR)
extern "C" int S_VOGR_Destroy(sqlite3_vtab* t) { sqlite3_free(t); return SQLITE_OK; }
// SQLite sends INSERT, UPDATE and DELETE all through xUpdate, so this one error refuses every
// write.
extern "C" int S_VOGR_Update(sqlite3_vtab*, int, sqlite3_value**, sqlite3_int64*) { return SQLITE_ERROR; }
// The transaction methods can succeed because Update changes nothing, which leaves nothing to
// commit or undo.
extern "C" int S_VOGR_Begin(sqlite3_vtab*) { return SQLITE_OK; }
extern "C" int S_VOGR_Commit(sqlite3_vtab*) { return SQLITE_OK; }
extern "C" int S_VOGR_Rollback(sqlite3_vtab*) { return SQLITE_OK; }
extern "C" int S_VOGR_FindFunction(sqlite3_vtab*, int, const char*,
                                   void (**)(sqlite3_context*, int, sqlite3_value**), void**)
{
    // Zero here means "no overload", not success: SQLite keeps the ordinary SQL function and does
    // not need the two output pointers.
    return 0;
}
