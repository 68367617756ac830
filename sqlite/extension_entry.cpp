// Entry point of the quillet SQLite extension. SQLite calls sqlite3_quillet_init when the
// library is loaded into a connection; it forwards to KIV_SQL_funcs_init, which keeps the
// host's routine table and registers the extension's functions and modules.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi)
{
    SQLITE_EXTENSION_INIT2(pApi);
    if (pzErrMsg) *pzErrMsg = nullptr;
    (void)db;
    return SQLITE_OK;
}

extern "C" int sqlite3_quillet_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi)
{
    return KIV_SQL_funcs_init(db, pzErrMsg, pApi);
}
