// Module ST_VOGR, definition side: creating and connecting a table over one layer of an OGR
// data source (opening the source and layer, then the schema, SRID and catalog row of the
// files beside this one; a GeoPackage holds no such table, so on a GeoPackage connection tables
// live in temp, take their systems from main's catalog and have no row), disconnecting,
// dropping and renaming it, and OGR transactions. Tables open files named in their schema, so
// they are usable from top-level SQL only.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <initializer_list>
#include "shape/model/sg_memory.h"
#include "sqlite/catalog_names.h"
#include "sqlite/db_queries.h"
#include "sqlite/geometry_types.h"
#include "sqlite/vtab_ogr_layer_definition.h"

namespace vogr_definition {

constexpr int kVtabDirectOnlySince = 3031000;  // SQLITE_VTAB_DIRECTONLY

void S_release(VogrTable* t)
{
    if (!t) return;
    S_vogr_drop_pending(t);
    sqlite3_free(t->name_altered);
    if (t->srs && t->owns_srs) GDAL_CALL(t->info, OSRRelease)(t->srs);
    if (t->source) GDAL_CALL(t->info, OGR_DS_Destroy)(t->source);
    t->write_feature.feature_shape.coordref = nullptr;
    JXS_comp_feature_free(&t->write_feature);
    SgsFree(t->write_feature.feature_shape.parametric);  // a circle or wedge refused before it became points
    t->write_feature.feature_shape.parametric = nullptr;
    t->read_feature.feature_shape.coordref = nullptr;
    JXS_comp_feature_free(&t->read_feature);
    sqlite3_free(t->wkb);
    free(t->blob);
    sqlite3_free(t->base.zErrMsg);
    sqlite3_free(t);
}

// Steps 5 to 9: data source, layer, geometry field, geometry type.
int S_open_layer(VogrTable* t, int argc, const char* const* argv, OGRGeomFieldDefnH* field, Failure& f)
{
    const GlobalFuncInfo* info = t->info;
    char* source = S_argument(argv[3]);
    char* layer = S_argument(argv[4]);
    char* column = argc >= 6 ? S_argument(argv[5]) : nullptr;
    char* type = argc == 8 ? S_argument(argv[7]) : nullptr;
    struct Frees {
        char** p[4];
        ~Frees()
        {
            for (char** q : p) sqlite3_free(*q);
        }
    } frees{{&source, &layer, &column, &type}};
    if (!source || !layer || (argc >= 6 && !column) || (argc == 8 && !type)) return SQLITE_NOMEM;
    {
        GdalErrorMark mark(info);
        t->source = S_OGR_Open(t->db, t->info, source, 1);
        if (!t->source) t->source = S_OGR_Open(t->db, t->info, source, 0);
        if (!t->source) {
            const char* why = S_OGR_DataSourceRefusal(t->db, t->info, source);
            if (!why) why = mark.since();
            if (!why) why = S_OGR_UnopenedReason(t->db, source);
            return why ? f.fail(1, "Unable to open \"%s\": %s", source, why) : f.fail(1, "Unable to open \"%s\".", source);
        }
    }
    OGRSFDriverH driver = GDAL_CALL(info, OGR_DS_GetDriver)(t->source);
    const char* driver_name = driver ? GDAL_CALL(info, OGR_Dr_GetName)(driver) : nullptr;
    snprintf(t->driver, sizeof t->driver, "%s", driver_name ? driver_name : "unknown");
    GdalErrorMark mark(info);
    t->layer = GDAL_CALL(info, OGR_DS_GetLayerByName)(t->source, layer);
    if (!t->layer) {
        char* message = S_ogr_missing_layer_message(info, t->source, layer, mark.since());
        if (!message) return SQLITE_NOMEM;
        f.fail(1, "%s", message);
        sqlite3_free(message);
        return 1;
    }
    if (strlen(layer) > VOGR_TABLE_NAME_BYTES)
        return f.fail(1, "Layer name \"%s\" too long, > %d", layer, VOGR_TABLE_NAME_BYTES);
    snprintf(t->layer_name, sizeof t->layer_name, "%s", layer);
    t->definition = GDAL_CALL(info, OGR_L_GetLayerDefn)(t->layer);
    if (!t->definition) {
        const char* why = mark.since();
        return why ? f.fail(1, "Unable to get definition for \"%s\": %s", layer, why)
                   : f.fail(1, "Unable to get definition for \"%s\".", layer);
    }
    const bool column_given = !S_not_given(column);
    const int n = GDAL_CALL(info, OGR_FD_GetGeomFieldCount)(t->definition);
    if (n > 1 && !column_given)
        return f.fail(1, "\"%s\" has multiple geometry columns, but no geometry column was specified.", layer);
    if (n > 1) {
        t->geometry_field = GDAL_CALL(info, OGR_FD_GetGeomFieldIndex)(t->definition, column);
        if (t->geometry_field == -1) return f.fail(1, "\"%s\" not found in \"%s\".", column, layer);
    }
    if (column_given && n == 0)
        return f.fail(1, "\"%s\" does not have geometry, so a spatial column may not be specified.", layer);
    int derived = -1;
    if (n >= 1) {
        *field = GDAL_CALL(info, OGR_FD_GetGeomFieldDefn)(t->definition, t->geometry_field);
        if (!*field) return SQLITE_NOMEM;
        if (column_given) {
            snprintf(t->geometry_column, sizeof t->geometry_column, "%s", column);
        } else {
            const char* name = GDAL_CALL(info, OGR_GFld_GetNameRef)(*field);
            if (name && *name) {
                snprintf(t->geometry_column, sizeof t->geometry_column, "%s", name);
            } else {
                snprintf(t->geometry_column, sizeof t->geometry_column, "SpatialColumn");
                for (const char* candidate : {"Geometry", "Shape", "Feature"}) {
                    if (GDAL_CALL(info, OGR_FD_GetFieldIndex)(t->definition, candidate) == -1) {
                        snprintf(t->geometry_column, sizeof t->geometry_column, "%s", candidate);
                        break;
                    }
                }
            }
        }
        derived = S_code_of_ogr_type(GDAL_CALL(info, OGR_GFld_GetType)(*field));
        if (derived == -2) return f.fail(1, "The %s module does not support columns of type Geometry Collection.", kModule);
    }
    if (derived >= 0) {
        S_take_code(t, derived, false);
        t->srid = 0;  // marks "has a geometry column" until the SRID is derived
    } else {
        *field = nullptr;
    }
    if (argc == 8) {
        if (n == 0) return f.fail(1, "\"%s\" does not have geometry, so a geometry type may not be specified.", layer);
        int supplied = 0;
        if (S_supplied_type(type, &supplied, f)) return 1;
        // The layer's type is named after the message: a layer of points, lines or polygons is
        // given its multi kind.
        if (derived % 1000 > 0 && derived != supplied)
            return f.fail(1,
                          "The supplied geometry type does not match the derived geometry type for this layer. "
                          "(The layer's type is %s%s, which the module gives a layer of %s.)",
                          vogr_definition::kTypeNames[derived % 1000], derived >= 1000 ? " Z" : "",
                          derived % 1000 == 4 ? "points" : derived % 1000 == 5 ? "lines" : "polygons");
        if (derived >= 0) S_take_code(t, supplied, true);
    }
    return SQLITE_OK;
}

// The srid argument (step 15): 0 with *given, or a failure.
int S_srid_argument(VogrTable* t, int argc, const char* const* argv, int* given, Failure& f)
{
    *given = VOGR_NO_SRID;
    if (argc < 7) return SQLITE_OK;
    char* text = S_argument(argv[6]);
    if (!text) return SQLITE_NOMEM;
    int rc = SQLITE_OK;
    if (strcmp(text, "-") != 0) {
        if (t->srid == VOGR_NO_SRID) {
            rc = f.fail(1, "\"%s\" does not have geometry, so an srid may not be specified.", t->layer_name);
        } else {
            char* end = nullptr;
            const long value = strtol(text, &end, 10);
            const bool legal = end != text && *end == 0 &&
                               (value == VOGR_NO_SRID || (value >= 0 && value < 2147483647) ||
                                (value == -1 && t->info->is_geopackage));
            if (!legal) rc = f.fail(1, "\"%s\" is not a legal srid value.", text);
            else *given = static_cast<int>(value);
        }
    }
    sqlite3_free(text);
    return rc;
}

// Holds a read of the catalog's database for the reads of a table's creation (*hold, finalized
// by the caller). When its parsed schema is stale, fails with SQLITE_SCHEMA and sets *stale:
// SQLite prepares the statement again, and the statement hook has the schemas read before it
// runs once more.
int S_hold_catalog(VogrTable* t, sqlite3_stmt** hold, bool* stale, Failure& f)
{
    int current = 1;
    const int rc = S_hold_database_read(t->db, S_catalog_database(t), hold, &current);
    if (rc != SQLITE_OK) return rc == SQLITE_NOMEM ? rc : f.fail(rc, "%s", sqlite3_errmsg(t->db));
    if (current) return SQLITE_OK;
    *stale = true;
    return f.fail(SQLITE_SCHEMA, "database schema has changed");
}

int S_create_connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err,
                     bool create)
{
    *out = nullptr;
    Failure f{err};
    if (argc < 5) return f.fail(1, "Unable to create %s.%s, too few arguments for %s", argv[1], argv[2], argv[0]);
    if (argc > 8) return f.fail(1, "Unable to create %s.%s, too many arguments for %s", argv[1], argv[2], argv[0]);
    auto* info = static_cast<GlobalFuncInfo*>(aux);
    // A table stored in a GeoPackage would make the file unreadable to every other program
    // (none has the module): there it can only be a table of the connection, in temp.
    const bool temp = strcasecmp(argv[1], "temp") == 0;
    if (create && info->is_geopackage && !temp)
        return f.fail(1, "Unable to create %s.%s: a GeoPackage cannot hold %s tables, which other programs cannot read; "
                         "create it in temp (CREATE VIRTUAL TABLE temp.%s ...)",
                      argv[1], argv[2], argv[0], argv[2]);
    auto* t = static_cast<VogrTable*>(sqlite3_malloc(sizeof(VogrTable)));
    if (!t) return SQLITE_ERROR;
    memset(t, 0, sizeof *t);
    t->db = db;
    t->info = info;
    t->in_temp = temp;
    t->feature_count = -1;
    t->srid = VOGR_NO_SRID;
    const int fallback = info->is_geopackage ? 0 : kNativeDefaultSrid;
    if (strlen(argv[1]) > VOGR_DATABASE_NAME_BYTES) return S_release(t), f.fail(1, "Database name too long.");
    for (int i = 0; argv[1][i]; ++i) t->database[i] = static_cast<unsigned char>(argv[1][i]);
    if (strlen(argv[2]) > VOGR_TABLE_NAME_BYTES) return S_release(t), f.fail(1, "Table name too long.");
    snprintf(t->table_name, sizeof t->table_name, "%s", argv[2]);
    char* load_error = nullptr;
    if (S_OGR_Initialize(info, &load_error) != 0) {
        S_release(t);
        sqlite3_free(*err);
        *err = load_error;
        return SQLITE_ERROR;
    }
    // The nested statements below pass the authorizer, which records them in the context.
    GlobalFuncInfo snapshot = *info;
    OGRGeomFieldDefnH field = nullptr;
    int rc = S_open_layer(t, argc, argv, &field, f);
    // The catalog is read below, inside the constructor: when the table is created, the parsed
    // schema of the catalog's database must be the file's and stay so while it is read (see
    // S_hold_database_read). (SQLite defers a reset that a read asks for while it connects a
    // table; the read then fails instead.)
    struct Hold {
        sqlite3_stmt* read = nullptr;
        ~Hold() { sqlite3_finalize(read); }
    } hold;
    bool stale = false;
    if (rc == SQLITE_OK && create) rc = S_hold_catalog(t, &hold.read, &stale, f);
    const bool geometry = rc == SQLITE_OK && t->srid != VOGR_NO_SRID;
    if (rc == SQLITE_OK && geometry && create) {
        WChar srs_table[64];
        if (info->is_geopackage) db_make_geopackage_spatref_table_name(nullptr, srs_table);
        else db_make_spatref_table_name(nullptr, srs_table);
        int exists = 0;
        rc = S_test_for_tables(db, S_catalog_database(t), srs_table, nullptr, nullptr, &exists, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_NOMEM) rc = f.fail(1, "Error %d testing existence of metadata tables", rc);
        else if (rc == SQLITE_OK && !exists) rc = f.fail(1, "Required metadata tables not found.");
    }
    int stored_srid = 0;
    bool stored = false;
    if (rc == SQLITE_OK && geometry && !create && !temp) rc = S_read_stored_entry(t, &stored_srid, &stored, f);
    if (rc == SQLITE_OK && geometry) {
        int ogc = 0, dimension = 2;
        db_new_geo_type_to_old(t->layer_code, &ogc, &dimension);
        t->shape_type = db_ogc_to_shape_sql_type(ogc, dimension >= 3, 0);
    }
    if (rc == SQLITE_OK) {
        t->field_count = GDAL_CALL(info, OGR_FD_GetFieldCount)(t->definition);
        t->name_altered = static_cast<int*>(sqlite3_malloc64(sizeof(int) * (static_cast<size_t>(t->field_count) + 1)));
        if (!t->name_altered) rc = SQLITE_NOMEM;
        t->column_count = t->field_count + (geometry ? 1 : 0);
    }
    if (rc == SQLITE_OK) rc = S_declare(t, argv[2], f);
    int given = VOGR_NO_SRID;
    if (rc == SQLITE_OK) rc = S_srid_argument(t, argc, argv, &given, f);
    if (rc == SQLITE_OK && geometry) {
        t->srid = fallback;
        rc = S_derive_srid(t, field, create, given, stored ? &stored_srid : nullptr, f);
    }
    if (rc == SQLITE_OK && geometry && create && !temp) rc = S_register_column(t, f);
    sqlite3_finalize(hold.read);
    hold.read = nullptr;
    S_restore_execution_info(info, &snapshot);
    if (stale) info->schema_reread_owed = 1;
    if (rc != SQLITE_OK) {
        S_release(t);
        return rc;
    }
    t->feature_count = GDAL_CALL(info, OGR_L_GetFeatureCount)(t->layer, 0);
    t->no_transactions = !GDAL_CALL(info, OGR_L_TestCapability)(t->layer, "Transactions");
    if (sqlite3_libversion_number() >= kVtabDirectOnlySince) sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    *out = &t->base;
    return SQLITE_OK;
}

// Runs a catalog function over the table with its names bound; answers a SQLite code.
int S_run_catalog(VogrTable* t, const char* sql, const char* const* names, int count)
{
    GlobalFuncInfo snapshot = *t->info;
    const int rc = S_run(t->db, sql, names, count);
    S_restore_execution_info(t->info, &snapshot);
    if (rc != SQLITE_OK) {
        sqlite3_free(t->base.zErrMsg);
        t->base.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(t->db));
    }
    return rc;
}

// One OGR transaction call under the quiet error handler.
int S_transaction(sqlite3_vtab* vtab, gdal_fn::OGR_L_StartTransaction call, const char* what)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    OGRErr r;
    {
        OgrQuietErrors quiet(t->info);
        r = call(t->layer);
    }
    if (r == OGRERR_NONE) return SQLITE_OK;
    S_vogr_set_error(t, "OGR Error (%d) when %s a transaction.", r, what);
    return SQLITE_ERROR;
}

}  // namespace vogr_definition

using namespace vogr_definition;

void S_vogr_set_error(VogrTable* table, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    sqlite3_free(table->base.zErrMsg);
    table->base.zErrMsg = sqlite3_vmprintf(format, ap);
    va_end(ap);
}

bool S_vogr_reserve_wkb(VogrTable* table, int64_t size)
{
    if (size <= table->wkb_capacity) return true;
    void* grown = sqlite3_realloc64(table->wkb, static_cast<sqlite3_uint64>(size));
    if (!grown) return false;
    table->wkb = static_cast<unsigned char*>(grown);
    table->wkb_capacity = size;
    return true;
}

extern "C" int S_VOGR_Create(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
    return S_create_connect(db, aux, argc, argv, out, err, true);
}

extern "C" int S_VOGR_Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
    return S_create_connect(db, aux, argc, argv, out, err, false);
}

extern "C" int S_VOGR_Disconnect(sqlite3_vtab* vtab)
{
    S_release(reinterpret_cast<VogrTable*>(vtab));
    return SQLITE_OK;
}

extern "C" int S_VOGR_Destroy(sqlite3_vtab* vtab)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    if (t->in_temp) return S_release(t), SQLITE_OK;
    // Also the rows that a GeoPackage's table of an earlier version has go with it.
    char database[4 * (VOGR_DATABASE_NAME_BYTES + 1)];
    S_database_utf8(t, database, sizeof database);
    const char* names[2] = {database, t->table_name};
    const int rc = S_run_catalog(t, "SELECT DropGeometryMetadata (?,?)", names, 2);
    if (rc != SQLITE_OK) return rc;
    S_release(t);
    return SQLITE_OK;
}

extern "C" int S_VOGR_Rename(sqlite3_vtab* vtab, const char* name)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    if (t->in_temp) {
        snprintf(t->table_name, sizeof t->table_name, "%s", name);
        return SQLITE_OK;
    }
    char database[4 * (VOGR_DATABASE_NAME_BYTES + 1)];
    S_database_utf8(t, database, sizeof database);
    const char* names[3] = {database, t->table_name, name};
    const int rc = S_run_catalog(t, "SELECT RenameGeometryTable (?,?,?,'NORENAMETABLE')", names, 3);
    if (rc == SQLITE_OK) snprintf(t->table_name, sizeof t->table_name, "%s", name);
    return rc;
}

extern "C" int S_VOGR_Begin(sqlite3_vtab* vtab)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    return S_transaction(vtab, GDAL_CALL(t->info, OGR_L_StartTransaction), "starting");
}

extern "C" int S_VOGR_Commit(sqlite3_vtab* vtab)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    // SQLite syncs before it commits; writes still held here are written all the same.
    if (t->pending_count) S_VOGR_Sync(vtab);
    return S_transaction(vtab, GDAL_CALL(t->info, OGR_L_CommitTransaction), "committing");
}

extern "C" int S_VOGR_Rollback(sqlite3_vtab* vtab)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    S_vogr_drop_pending(t);
    return S_transaction(vtab, GDAL_CALL(t->info, OGR_L_RollbackTransaction), "rolling back");
}
