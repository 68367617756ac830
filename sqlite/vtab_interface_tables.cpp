// Creation of the spatial-filter interface table that start-up makes in a GeoPackage,
// temp.st_gpvtspindex_interface (module GPVTSpIndex, whose methods are in
// vtab_spatial_filter.cpp). The OGR information table's module is in vtab_ogr_info.cpp.
#include "sqlite/vtab_modules.h"

#include "sqlite/catalog_names.h"
#include "sqlite/db_queries.h"
#include "sqlite/sql_text.h"

extern "C" int S_geopackage_virtual_index_create(sqlite3* db, GlobalFuncInfo* info)
{
    int rc = S_register_gpvtspindex_module(db, info);
    if (rc != SQLITE_OK) return rc;
    WChar name[64];
    db_make_geopackage_vtspindex_table_name(1, name);
    SQLstring sql{};
    if (S_SQLstring_concat(&sql, "CREATE VIRTUAL TABLE IF NOT EXISTS ") != 0 ||
        S_SQLstring_concatW(&sql, name) != 0 || S_SQLstring_concat(&sql, " USING GPVTSpIndex ()") != 0) {
        sqlite3_free(sql.buffer);
        return SQLITE_NOMEM;
    }
    rc = S_exec16(db, sql.buffer, nullptr);
    sqlite3_free(sql.buffer);
    return rc;
}
