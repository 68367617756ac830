// The per-connection context of the SQL layer: connection-wide settings (catalog kind,
// byte order, GeoPackage type column, SRID cache, GDAL binding) and what the authorizer
// learned while the most recent statement was prepared on the connection.
#pragma once
#include <stdint.h>
#include "shape/model/support/jxs_wchar.h"
#include "sqlite/sqlite_host.h"

struct SgCoordRef;
struct CatalogWatch;

// Lengths of the name fields, terminator included.
#define GFI_NAME_UNITS 256
#define GFI_TYPE_COLUMN_BYTES 64
#define GFI_GDAL_FUNCTION_COUNT 100
#define GFI_GDAL_OGRCLEANUPALL 4  // index of OGRCleanupAll among the bound GDAL entry points
#define GFI_GDAL_OSRRELEASE 81    // index of OSRRelease

// One SRID cache entry: the coordinate reference and the database it was read from, with what
// it was last found current under. An entry whose row changed is retired, not freed: a caller
// may still hold its coordinate reference; it is freed with the context.
struct SridCacheEntry {
    SgCoordRef* coordref;
    WChar* database_name;  // C heap
    int32_t geopackage;    // read from a GeoPackage catalog (else a native one)
    int32_t retired;       // its row changed or went: never answered again
    char* row;             // the catalog row it was made from, as text (C heap)
    char* file;            // the database's name in UTF-8, as SQLite's file controls take it (C heap)
    uint32_t file_version;  // the version SQLite kept of the database's content when last found current
    uint64_t epoch;         // the connection's catalog epoch then
    uint64_t statement;     // the connection's statement serial then
    int32_t validating;     // its row is being read again: nested lookups take it as it stands
    // Whether its table was watched when it was last found current (catalog_watch.h): then every
    // change of the row by this connection moves the catalog epoch. An entry of a table not
    // watched holds only while the connection's change counter (sqlite3_total_changes, which
    // counts the rows of every statement and trigger program as each ends) stands still.
    int32_t watched;
    int64_t total_changes;
    int32_t in_transaction;  // found current inside a transaction (an unwatched entry holds until it ends)
    // The statements running when it was last found current, as a digest of each one and its run
    // (what tells a statement where the statement hook does not).
    uint64_t running;
    // The statement start (GlobalFuncInfo::statement_serial) in which it was last found current
    // by its file's version, and the lookups answered since without asking the version again.
    uint64_t confirmed_start;
    uint32_t confirmed_uses;
};

// What a coordinate reference kept beyond one call (with a statement's auxiliary data) was found
// current under: it stays current while the connection's catalog epoch stands and, where its
// table was not watched, the connection's change counter.
struct CoordRefStamp {
    uint64_t epoch;
    int64_t total_changes;
    int32_t watched;
};

struct GlobalFuncInfo {
    WChar database_name[GFI_NAME_UNITS];  // database of the last INSERT, SELECT or UPDATE, lower case
    WChar target_table[GFI_NAME_UNITS];   // table of the last INSERT or UPDATE, lower case
    WChar read_table[GFI_NAME_UNITS];     // last table read by a SELECT (not a catalog table)
    int32_t last_action;                  // last recorded authorizer action code, -1 at start
    int32_t statement_action;             // code of the last INSERT (18), SELECT (21) or UPDATE (23)
    SridCacheEntry* srid_cache;
    int32_t srid_cache_count;
    int32_t srid_cache_hit;  // the entry the last lookup found (looked at first)
    int32_t write_pending;      // a write action was seen and not yet denied
    int32_t main_is_read_only;  // writes to database "main" are denied
    int32_t is_geopackage;      // main had a gpkg_contents table at start-up
    int32_t is_little_endian;
    char geometry_type_column[GFI_TYPE_COLUMN_BYTES];
    // The last geometry blob a SQL function returned: the function's name, the blob's length
    // and a hash of its bytes (geometry_args.h, S_note_result).
    char result_function[40];
    int64_t result_length;
    uint64_t result_hash;
    int32_t gdal_loaded;
    void (*gdal_functions[GFI_GDAL_FUNCTION_COUNT])(void);
    // What the GML functions learned, kept from call to call: the SRID that GDAL reads for
    // the EPSG code of an srsName (code 0: none yet), the EPSG code (0: not EPSG's) of the
    // system that an SRID names in the definition database (SRID 0: none yet), and the spatial
    // reference made for one EPSG code (released with the context).
    int32_t gml_epsg_code, gml_epsg_srid;
    int32_t gml_epsg_swapped;  // whether EPSG orders gml_epsg_code's axes latitude (northing) first
    int32_t gml_factory_srid, gml_factory_code;
    int32_t gml_srs_code;
    void* gml_srs;
    // ST_GeomFromGML without an SRID argument: the call site (function context) that last
    // offered SQLite a copy of its blob to keep with a constant GML, the call site whose GML
    // was seen to vary (the copy was gone at its next call), and the calls from that site made
    // since without an offer.
    const void* gml_offer_site;
    const void* gml_varying_site;
    uint32_t gml_unoffered;
    // Number of holders: start-up while it runs, each function registration and each module
    // registration. The record is freed when the last holder lets go, so no registration is
    // left pointing at freed memory when the application replaces another one.
    int32_t holders;
    // Storage the geometry functions reuse from row to row (geometry_args.h); created on first
    // use, freed with the context.
    struct RowWork* row_work;
    // The registrations the checks of geometry columns looked up (column_checks.h); created on
    // first use, freed with the context.
    struct ColumnCheckCache* column_checks;
    // The connection itself, and what it keeps of its databases follows them: the catalog epoch
    // counts this connection's statements that may change a spatial reference row or a catalog
    // (a write into a spatial reference table, a schema statement, a transaction's end or a
    // savepoint's); SQLite's version of each file's content counts the commits of every
    // connection and the copies into the file. The catalog kind of main and its type column were
    // found under MAIN_FILE_VERSION and MAIN_EPOCH.
    sqlite3* connection;
    uint64_t catalog_epoch;
    uint64_t statement_serial;  // counts the top-level statements the statement hook saw start
    uint32_t main_file_version;
    uint64_t main_epoch;
    // Counts the schema statements and the files attached or detached that the authorizer saw
    // prepared: the watches of the spatial reference tables are known only under the count they
    // were made under (catalog_watch.h).
    uint64_t schema_epoch;
    struct CatalogWatch* catalog_watch;
    // The statements the statement hook follows as running now (0 when it follows none, which is
    // also so when the application replaced the hook), and the innermost of them.
    int32_t statements_followed;
    const void* followed_statement;
    // Counts the authorizer's calls, those of the SRID lookups' own statements (LOOKUP_PREPARING)
    // aside: a statement prepared since an SRID cache entry was found current.
    uint64_t prepares;
    int32_t lookup_preparing;
    // A virtual table's constructor found the parsed schema of the database it reads stale and
    // failed its statement (SQLite may not parse schemas again inside the call): the statement
    // hook has the schemas read before SQLite runs the statement once more.
    int32_t schema_reread_owed;
};

#ifdef __cplusplus
extern "C" {
#endif

// Allocates (host allocator) and initialises a context with one holder, or null.
GlobalFuncInfo* S_new_GlobalFuncInfo(void);
// Adds a holder; pair with S_free_GlobalFuncInfo.
void S_hold_GlobalFuncInfo(GlobalFuncInfo* info);
// Lets one holder go (the destructor given with every registration); frees the record, its
// SRID cache and, when KIVSHUTDOWNONCLOSE is set and GDAL was loaded, runs GDAL's cleanup.
void S_free_GlobalFuncInfo(void* info);

// Copies a snapshot back into the live context of the SQL function, keeping the live SRID
// cache, GDAL binding and catalog kind (nested work may have changed them).
void S_restore_execution_context(sqlite3_context* context, const GlobalFuncInfo* snapshot);
// The same for a live context at hand (virtual-table methods have no function context).
void S_restore_execution_info(GlobalFuncInfo* live, const GlobalFuncInfo* snapshot);

// Brings the catalog kind of main (GeoPackage or native) and the GeoPackage type column up to
// date with main's content when it changed since they were found (a restore, another connection's
// change, a catalog made or dropped): reads only SQLite's copy of the schema, never the file.
void S_follow_main_catalog(sqlite3* db, GlobalFuncInfo* info);

// 1 when the table name begins (any case) with the R-tree table prefix of the catalog kind.
int S_is_rtree_subtable(const char* table, const GlobalFuncInfo* info);

// The authorizer installed by start-up; user data is the connection's context.
int S_KIV_authorizer_function(void* info, int action, const char* arg1, const char* arg2,
                              const char* database, const char* trigger_or_view);

// SQL functions GetAuthorizerInfo(n) and ActualMainIsReadOnly().
void S_GetAuthorizerInfo_function(sqlite3_context* context, int argc, sqlite3_value** argv);
void S_ActualMainIsReadOnly_function(sqlite3_context* context, int argc, sqlite3_value** argv);

#ifdef __cplusplus
}
#endif
