// Creation of the tables that start-up makes on every connection: the OGR information
// table temp.st_vogrinfo (module ST_VOGRINFO) and, in a GeoPackage, the spatial-filter
// interface table temp.st_gpvtspindex_interface (module GPVTSpIndex, whose methods are in
// vtab_spatial_filter.cpp).
#include "sqlite/vtab_modules.h"

#include "sqlite/catalog_names.h"
#include "sqlite/db_queries.h"
#include "sqlite/sql_text.h"

namespace {

// Table record of both modules: the host's header, the connection and its context.
struct DeclaredTable {
    sqlite3_vtab base;
    sqlite3* db;
    GlobalFuncInfo* info;
};

int S_declare_table(sqlite3* db, void* aux, const char* schema, sqlite3_vtab** out)
{
    *out = nullptr;
    auto* table = static_cast<DeclaredTable*>(sqlite3_malloc(sizeof(DeclaredTable)));
    if (!table) return SQLITE_ERROR;
    table->base = sqlite3_vtab{};
    table->db = db;
    table->info = static_cast<GlobalFuncInfo*>(aux);
    int rc = sqlite3_declare_vtab(db, schema);
    if (rc != SQLITE_OK) {
        sqlite3_free(table);
        return rc;
    }
    *out = &table->base;
    return SQLITE_OK;
}

int S_free_declared_table(sqlite3_vtab* table)
{
    sqlite3_free(table);
    return SQLITE_OK;
}

}  // namespace

extern "C" int S_VOGRINFO_Create(sqlite3* db, void* aux, int argc, const char* const* argv,
                                 sqlite3_vtab** out, char** err)
{
    if (argc >= 4) {
        *err = sqlite3_mprintf("Unable to create %s.%s, too many arguments for %s", argv[1], argv[2], argv[0]);
        return SQLITE_ERROR;
    }
    return S_declare_table(db, aux,
                           "CREATE TABLE st_vogrinfo (data_source     HIDDEN text,layer           HIDDEN text,"
                           "driver_name     clob,layer_name      clob,spatial_column  text(32),"
                           "srid            int32,geometry_type   text(24))",
                           out);
}

extern "C" int S_VOGRINFO_Disconnect(sqlite3_vtab* table) { return S_free_declared_table(table); }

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
