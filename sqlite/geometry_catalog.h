// SQL functions that maintain the spatial catalogs: geometry columns (AddGeometryColumn),
// dropping and renaming geometry tables, creating, dropping, maintaining and rebuilding
// spatial indexes, and the GeoPackage catalog (CreateGpkgTables, EnterGpkgContents,
// GPKG_IsAssignable). Each catalog-changing function runs its body (the _Main routine) in a
// savepoint named after it; a body answers 0, or a SQLite code after a reported failure.
#pragma once
#include "sqlite/sqlite_host.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CATALOG_SQL_FUNCTION(name)                                                     \
    void S_##name##_function(sqlite3_context* context, int argc, sqlite3_value** argv); \
    int S_##name##_Main(sqlite3_context* context, int argc, sqlite3_value** argv);

CATALOG_SQL_FUNCTION(AddGeometryColumn)
CATALOG_SQL_FUNCTION(DropGeometryMetadata)
CATALOG_SQL_FUNCTION(RenameGeometryTable)
CATALOG_SQL_FUNCTION(CreateSpatialIndex)
CATALOG_SQL_FUNCTION(DropSpatialIndex)
CATALOG_SQL_FUNCTION(RebuildSpatialIndex)
CATALOG_SQL_FUNCTION(CreateGpkgTables)
CATALOG_SQL_FUNCTION(EnterGpkgContents)
#undef CATALOG_SQL_FUNCTION

// Runs without a savepoint of its own: each rebuild it calls has one.
void S_RebuildAllSpatialIndexes_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_GPKG_IsAssignable_function(sqlite3_context* context, int argc, sqlite3_value** argv);

// The index-trigger functions: write the box of a row's geometry into an R-tree.
void S_InsertIndexEntry_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_UpdateIndexEntry_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// Shared body: MODE 0 insert, 2 update; TWO_ROWIDS when the old and the new row id are given.
void S_RTreeTrigger_Main(sqlite3_context* context, sqlite3_value** argv, int mode, int two_rowids,
                         const char* function);

// The auxiliary data of a trigger call site: the prepared statement that writes a box.
struct RtreeTriggerInfo {
    sqlite3_stmt* write;
};
void S_free_RtreeTriggerInfo(void* info);

#ifdef __cplusplus
}
#endif
