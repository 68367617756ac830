// Life of the per-connection context: creation with its start values, holders counted
// across the registrations that point at it, the destructor, the snapshot restore used by
// functions that run SQL of their own, and the R-tree table-name test.
#include "sqlite/global_func_info.h"

#include <string.h>
#include <strings.h>
#include "shape/model/support/jxs_mutex.h"
#include "shape/model/support/jxs_wstring.h"
#include "shape/model/sg_coordref.h"
#include "sqlite/catalog_watch.h"
#include "sqlite/column_checks.h"
#include "sqlite/geometry_args.h"

// Allocates, shares, rewinds and frees the record that SQL functions reach through their user
// data. A new record starts with one holder; each hold must be matched by one free call, and the
// last of these releases what the record owns before the record itself. Code about to run nested
// SQL copies the record by value, does the work, then hands the copy to a restore function, which
// rolls back the statement's details but keeps caches, counters and owned pointers as they now
// stand.
extern "C" GlobalFuncInfo* S_new_GlobalFuncInfo(void)
{
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_malloc(sizeof(GlobalFuncInfo)));
    if (!info) return nullptr;
    // Zeroed pointers and counts mean "not created yet", so the record can be freed before any
    // cache exists.
    memset(info, 0, sizeof *info);
    JXS_wstrcpy(info->database_name, u"main");
    info->last_action = -1;
    info->statement_action = -1;
    strcpy(info->geometry_type_column, "geometry_type_name");
    info->holders = 1;
    return info;
}

extern "C" void S_hold_GlobalFuncInfo(GlobalFuncInfo* info)
{
    if (info) ++info->holders;
}

static void S_free_srid_cache(GlobalFuncInfo* info)
{
    for (int32_t i = 0; i < info->srid_cache_count; ++i) {
        SridCacheEntry& entry = info->srid_cache[i];
        if (entry.coordref) SgCoordRefFree(entry.coordref);
        // The strings are on the C heap but the array is SQLite's, so the two release calls must
        // not be swapped.
        free(entry.database_name);
        free(entry.row);
        free(entry.file);
        entry.database_name = nullptr;
        entry.row = entry.file = nullptr;
    }
    sqlite3_free(info->srid_cache);
    info->srid_cache = nullptr;
    info->srid_cache_count = 0;
}

extern "C" void S_free_GlobalFuncInfo(void* p)
{
    auto* info = static_cast<GlobalFuncInfo*>(p);
    // With two holders the first call leaves 1 and returns; the second reaches 0 and frees.
    if (!info || --info->holders > 0) return;
    // The reference must go before GDAL's cleanup below, while its library state still stands.
    if (info->gdal_loaded && info->gml_srs) {
        reinterpret_cast<void (*)(void*)>(info->gdal_functions[GFI_GDAL_OSRRELEASE])(info->gml_srs);
        info->gml_srs = nullptr;
    }
    if (info->gdal_loaded && info->gdal_functions[GFI_GDAL_OGRCLEANUPALL] && JXS_getenv("KIVSHUTDOWNONCLOSE")) {
        info->gdal_functions[GFI_GDAL_OGRCLEANUPALL]();
    }
    S_free_srid_cache(info);
    S_free_row_work(info->row_work);
    S_free_column_checks(info->column_checks);
    S_free_catalog_watch(info->catalog_watch);
    sqlite3_free(info);
}

extern "C" void S_restore_execution_context(sqlite3_context* context, const GlobalFuncInfo* snapshot)
{
    S_restore_execution_info(static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)), snapshot);
}

extern "C" void S_restore_execution_info(GlobalFuncInfo* live, const GlobalFuncInfo* snapshot)
{
    if (!live || !snapshot || live == snapshot) return;
    // The assignment below overwrites every field, so a field added to the struct reverts to the
    // snapshot unless it is copied back here.
    GlobalFuncInfo kept = *live;
    *live = *snapshot;
    live->srid_cache = kept.srid_cache;
    live->srid_cache_count = kept.srid_cache_count;
    live->srid_cache_hit = kept.srid_cache_hit;
    live->gdal_loaded = kept.gdal_loaded;
    memcpy(live->gdal_functions, kept.gdal_functions, sizeof kept.gdal_functions);
    live->gml_epsg_code = kept.gml_epsg_code;
    live->gml_epsg_srid = kept.gml_epsg_srid;
    live->gml_epsg_swapped = kept.gml_epsg_swapped;
    live->gml_factory_srid = kept.gml_factory_srid;
    live->gml_factory_code = kept.gml_factory_code;
    live->gml_srs_code = kept.gml_srs_code;
    // S_spatial_reference releases the old reference when it makes another, so the snapshot's
    // pointer may be dangling.
    live->gml_srs = kept.gml_srs;
    live->gml_offer_site = kept.gml_offer_site;
    memcpy(live->result_function, kept.result_function, sizeof kept.result_function);
    live->result_length = kept.result_length;
    live->result_hash = kept.result_hash;
    live->gml_varying_site = kept.gml_varying_site;
    live->gml_unoffered = kept.gml_unoffered;
    live->main_is_read_only = kept.main_is_read_only;
    // The catalog kind is the connection's: an install run by the nested work keeps it.
    live->is_geopackage = kept.is_geopackage;
    memcpy(live->geometry_type_column, kept.geometry_type_column, sizeof kept.geometry_type_column);
    // Rewinding the count from 4 to 3 would free the record while one registration still points at
    // it.
    live->holders = kept.holders;
    live->row_work = kept.row_work;
    live->column_checks = kept.column_checks;
    live->connection = kept.connection;
    // Counters must not run backwards: a stamp taken at epoch 7 would look current again if 8 were
    // reset to 7.
    live->catalog_epoch = kept.catalog_epoch;
    live->statement_serial = kept.statement_serial;
    live->main_file_version = kept.main_file_version;
    live->main_epoch = kept.main_epoch;
    live->schema_epoch = kept.schema_epoch;
    live->catalog_watch = kept.catalog_watch;
    live->statements_followed = kept.statements_followed;
    live->followed_statement = kept.followed_statement;
    live->prepares = kept.prepares;
    live->lookup_preparing = kept.lookup_preparing;
}

extern "C" int S_is_rtree_subtable(const char* table, const GlobalFuncInfo* info)
{
    if (!table || !*table || !info) return 0;
    const char* prefix = info->is_geopackage ? "rtree_" : "st_spindex__";
    // Only the prefix is compared: in a GeoPackage "RTREE_roads" gives 1, "roads_rtree_" gives 0.
    return strncasecmp(table, prefix, strlen(prefix)) == 0 ? 1 : 0;
}
