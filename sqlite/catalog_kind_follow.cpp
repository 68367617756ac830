// The catalog kind of a connection's main database follows the database: a restore (the backup
// API, the shell's .restore), another connection's change or a catalog made or dropped may turn a
// native database into a GeoPackage or back. The kind is looked at again, from SQLite's copy of
// the schema only, when main's content or this connection's catalogs changed since it was found.
#include <string.h>
#include "sqlite/function_registry.h"
#include "sqlite/global_func_info.h"
#include "sqlite/vtab_modules.h"

namespace {

bool S_main_has(sqlite3* db, const char* table, const char* column)
{
    return sqlite3_table_column_metadata(db, "main", table, column, nullptr, nullptr, nullptr, nullptr, nullptr) ==
           SQLITE_OK;
}

}  // namespace

extern "C" void S_follow_main_catalog(sqlite3* db, GlobalFuncInfo* info)
{
    if (!db || !info) return;
    unsigned version = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return;
    if (version == info->main_file_version && info->catalog_epoch == info->main_epoch) return;
    const bool geopackage = S_main_has(db, "gpkg_contents", nullptr);
    if (geopackage) {
        const char* type_column = "geometry_type_name";
        if (!S_main_has(db, "gpkg_geometry_columns", type_column) && S_main_has(db, "gpkg_geometry_columns", "geometry_type"))
            type_column = "geometry_type";
        strcpy(info->geometry_type_column, type_column);
    }
    if (geopackage != (info->is_geopackage != 0)) {
        // The modules and functions of the new kind; a registration refused (memory) leaves the
        // kind as it was, and it is looked at again at the next statement.
        const int rc = geopackage ? S_register_gpvtspindex_module(db, info) : S_register_vtspindex_module(db, info);
        if (rc != SQLITE_OK || (geopackage && S_register_geopackage_functions(db, info) != SQLITE_OK)) return;
        info->is_geopackage = geopackage ? 1 : 0;
    }
    info->main_file_version = version;
    info->main_epoch = info->catalog_epoch;
}
