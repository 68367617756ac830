// The watch over a connection's spatial reference tables: TEMP triggers on each database's
// st_aux_spatial_reference_systems and gpkg_spatial_ref_sys write into the connection's own
// virtual table temp.st_catalog_watch, whose methods move the catalog epoch when a row changes
// (whichever statement, trigger or function of the connection changed it) and when a
// transaction or savepoint that may hold such a change is rolled back. No hook of SQLite's
// is needed, so an application's own trace, update or commit hook changes nothing.
#pragma once
#include "sqlite/global_func_info.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registers the module, makes temp.st_catalog_watch and the triggers of the databases open now.
// SQLITE_NOMEM when memory ran out (the load fails); any other failure leaves the databases
// unwatched (their cache entries then follow the connection's change counter).
int S_start_catalog_watch(sqlite3* db, GlobalFuncInfo* info);
// Makes the triggers of the databases that lack them, where that changes nothing of a running
// statement or transaction: outside any transaction, with no statement running or being
// prepared. Cheap when nothing changed since the last time (no SQL).
void S_follow_catalog_watch(sqlite3* db, GlobalFuncInfo* info);
// Whether the spatial reference table of the form GEOPACKAGE in database FILE (UTF-8 name) is
// watched now: every change of its rows by this connection moves the catalog epoch.
int S_catalog_watched(const GlobalFuncInfo* info, const char* file, int geopackage);
// 1 for the watch table's name (the authorizer does not take it for a statement's target).
int S_is_catalog_watch_table(const char* table);
// Frees the record (with the context).
void S_free_catalog_watch(struct CatalogWatch* watch);
// Drops the table and the triggers (a load that failed).
void S_drop_catalog_watch(sqlite3* db);

#ifdef __cplusplus
}
#endif
