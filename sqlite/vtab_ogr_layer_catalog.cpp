// Module ST_VOGR, SRID and catalog rows: the SRID of a table's geometry column, derived from
// the layer's spatial reference (its authority code, or a system of the same definition found
// in or added to the catalog), checked against the stored entry and the srid argument, and the
// geometry-column rows written for a new table. Names and values go into the catalog
// statements bound; only catalog table names are quoted into them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <string>
#include "crs/core/qo_coordsys.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_status_map.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/srs_code_list.h"
#include "sqlite/vtab_ogr_layer_definition.h"
#include "sqlite/sql_identifiers.h"

namespace vogr_definition {

// Spatial reference that GeoJSON layers without one are taken to have.
constexpr const char* kWgs84 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9108\"]],AUTHORITY[\"EPSG\",\"4326\"]]";

// Runs one statement with its values bound as text or integers; *no_row tells whether a row
// came back. Answers a SQLite code.
int S_run(sqlite3* db, const char* sql, const char* const* texts, int text_count, int* no_row)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < text_count; ++i) rc = sqlite3_bind_text(stmt, i + 1, texts[i], -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (no_row) *no_row = rc == SQLITE_DONE;
        rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// The schema whose catalog the table reads: its own, or main for a table in temp.
const WChar* S_catalog_database(const VogrTable* t) { return t->in_temp ? u"main" : t->database; }

// "<database>"."<table>" (host allocator) for a catalog table of the table's catalog schema.
char* S_qualified(const VogrTable* t, const char* table)
{
    const WChar* catalog = S_catalog_database(t);
    char database[4 * (VOGR_DATABASE_NAME_BYTES + 1)];
    int j = 0;
    for (int i = 0; catalog[i] && j < static_cast<int>(sizeof database) - 1; ++i) database[j++] = static_cast<char>(catalog[i]);
    database[j] = 0;
    return sqlite3_mprintf("\"%w\".\"%w\"", database, table);
}

// The table's database name as UTF-8 (names are at most 32 bytes of UTF-8 on the way in).
void S_database_utf8(const VogrTable* t, char* out, size_t size)
{
    size_t j = 0;
    for (int i = 0; t->database[i] && j + 1 < size; ++i) out[j++] = static_cast<char>(t->database[i]);
    out[j] = 0;
}

// Reads the stored catalog entry of a connected table (step 11); *found false when a GeoPackage
// holds none. Tables made since GeoPackages hold no ST_VOGR tables have none there; a file whose
// entry was removed by hand must still connect, or its table could not even be dropped.
int S_read_stored_entry(VogrTable* t, int* stored_srid, bool* found, Failure& f)
{
    const bool gpkg = t->info->is_geopackage;
    char* table = S_qualified(t, gpkg ? "gpkg_geometry_columns" : "st_geometry_columns");
    if (!table) return SQLITE_NOMEM;
    char* sql = gpkg ? sqlite3_mprintf("SELECT \"%w\",z,m,column_name,srs_id FROM %s WHERE table_name = ? COLLATE nocase",
                                       t->info->geometry_type_column, table)
                     : sqlite3_mprintf("SELECT geometry_type,f_geometry_column,srid FROM %s WHERE f_table_name = ? "
                                       "COLLATE nocase",
                                       table);
    sqlite3_free(table);
    if (!sql) return SQLITE_NOMEM;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(t->db, sql, -1, &stmt, nullptr);
    sqlite3_free(sql);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 1, t->table_name, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    *found = rc == SQLITE_ROW;
    if (rc == SQLITE_DONE) {
        sqlite3_finalize(stmt);
        if (gpkg) return SQLITE_OK;
        return f.fail(SQLITE_ERROR, "No entry for %s found in st_geometry_columns.", t->table_name);
    }
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(stmt);
        return f.fail(rc, "Error %d accessing geometry columns table.", rc);
    }
    int stored = 0;
    const char* column = nullptr;
    if (gpkg) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        for (int i = 0; name && i < 7; ++i)
            if (strcasecmp(name, kTypeNames[i]) == 0) stored = i;
        if (sqlite3_column_int(stmt, 1)) stored += 1000;
        if (sqlite3_column_int(stmt, 2)) stored += 2000;
        column = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
        *stored_srid = sqlite3_column_int(stmt, 4);
    } else {
        stored = sqlite3_column_int(stmt, 0);
        column = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        *stored_srid = sqlite3_column_int(stmt, 2);
    }
    if (!column) {
        sqlite3_finalize(stmt);
        return f.fail(SQLITE_NOMEM, "Error %d accessing geometry columns table.", SQLITE_NOMEM);
    }
    snprintf(t->geometry_column, 128, "%s", column);
    sqlite3_finalize(stmt);
    if (t->layer_code == 0) {
        // A stored code outside the supported ones cannot name the column's type.
        if (stored % 1000 > 6 || stored / 1000 > 1 || stored < 0)
            return f.fail(SQLITE_ERROR, "Stored geometry type (%d) for %s does not match derived geometry type (%d).",
                          stored, t->table_name, t->layer_code);
        S_take_code(t, stored, true);
    } else if (stored != t->layer_code) {
        return f.fail(SQLITE_ERROR, "Stored geometry type (%d) for %s does not match derived geometry type (%d).",
                      stored, t->table_name, t->layer_code);
    }
    return SQLITE_OK;
}

// The authority name and code of a spatial reference for its main node.
void S_authority(const GlobalFuncInfo* info, OGRSpatialReferenceH srs, const char** name, const char** code)
{
    const char* key = nullptr;
    if (GDAL_CALL(info, OSRIsProjected)(srs)) key = "PROJCS";
    else if (GDAL_CALL(info, OSRIsGeographic)(srs)) key = "GEOGCS";
    else if (GDAL_CALL(info, OSRIsCompound)(srs))
        key = GDAL_CALL(info, OSRGetAuthorityName)(srs, "PROJCS") ? "PROJCS" : "GEOGCS";
    *name = GDAL_CALL(info, OSRGetAuthorityName)(srs, key);
    *code = GDAL_CALL(info, OSRGetAuthorityCode)(srs, key);
}

// Looks the SRID up (steps 5 and the second look of 6): 0 with *found, or a code with the
// message set.
int S_lookup(VogrTable* t, int srid, bool* found, Failure& f)
{
    int status = 0;
    SgCoordRef* cr = nullptr;
    const int rc = S_coordref_from_srid_in(t->db, t->info, S_catalog_database(t), srid, &cr, &status);
    if (rc != SQLITE_OK) return f.fail(rc, "Error %d accessing spatial reference table for srid %d.", rc, srid);
    *found = status == 0 && cr;
    if (*found) t->coordref = cr;
    return SQLITE_OK;
}

// A coordinate system of the library and its definition text, released together.
struct LayerSystem {
    const GlobalFuncInfo* info = nullptr;
    qo_coordsys* cs = nullptr;
    char* ogr_wkt = nullptr;  // exported by GDAL (OGRFree)
    char text[3072] = "";     // the definition used for the catalog
    ~LayerSystem()
    {
        if (cs) qo_coordsys_del(cs);
        if (ogr_wkt) GDAL_CALL(info, OGRFree)(ogr_wkt);
    }
};

// The layer's spatial reference read by the library: GDAL rewrites it into the form the
// library reads and exports it as WKT. 0 (sys->cs may stay null), 7, or a failure.
int S_parse_layer_system(VogrTable* t, LayerSystem* sys, Failure& f)
{
    const GlobalFuncInfo* info = t->info;
    sys->info = info;
    if (GDAL_CALL(info, OSRToLibraryForm)(t->srs) == OGRERR_NOT_ENOUGH_MEMORY) return SQLITE_NOMEM;
    const OGRErr r = GDAL_CALL(info, OSRExportToWkt)(t->srs, &sys->ogr_wkt);
    if (r == OGRERR_NOT_ENOUGH_MEMORY) return SQLITE_NOMEM;
    if (r != OGRERR_NONE) return f.fail(SQLITE_ERROR, "OGR error %d when getting the WKT for the SRS.", r);
    if (!sys->ogr_wkt) return SQLITE_OK;
    sys->cs = qo_coordsys_from_string(sys->ogr_wkt);
    snprintf(sys->text, sizeof sys->text, "%s", sys->ogr_wkt);
    return SQLITE_OK;
}

// Native catalog: the SRID of a system with the same definition and default precision, or,
// when creating, a new row of the companion table. Answers a SQLite code (1 when the
// precision cannot be derived).
int S_fetch_or_generate_native(VogrTable* t, bool create, const char* authority, int code, const LayerSystem& sys,
                               int* srid)
{
    SgCoordRef* cr = nullptr;
    if (SgCoordRefCreate(&cr) != 0) return SQLITE_NOMEM;
    struct Free {
        SgCoordRef* p;
        ~Free() { SgCoordRefFree(p); }
    } free_cr{cr};
    if (JXS_coordref_get_default_offsets_units_using_cs(sys.cs, 0x10080, cr) != 0) return SQLITE_ERROR;
    const char* text = sys.text[0] ? sys.text : "UNKNOWN";
    char* table = S_qualified(t, "st_spatial_reference_systems");
    char* sql = table ? sqlite3_mprintf("SELECT srid FROM %s WHERE ApproxEq (falseX,?) = 1 AND ApproxEq (falseY,?) = 1 AND "
                                        "ApproxEq (XYunits,?) = 1 AND srtext = ? AND srid <> 0 AND ApproxEq (falseZ,?) = 1 "
                                        "AND ApproxEq (Zunits,?) = 1 ",
                                        table)
                      : nullptr;
    sqlite3_free(table);
    if (!sql) return SQLITE_NOMEM;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(t->db, sql, -1, &stmt, nullptr);
    sqlite3_free(sql);
    if (rc == SQLITE_OK) {
        sqlite3_bind_double(stmt, 1, cr->falsex);
        sqlite3_bind_double(stmt, 2, cr->falsey);
        sqlite3_bind_double(stmt, 3, cr->xyunits);
        sqlite3_bind_text(stmt, 4, text, -1, SQLITE_STATIC);
        sqlite3_bind_double(stmt, 5, cr->falsez);
        sqlite3_bind_double(stmt, 6, cr->zunits);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) *srid = sqlite3_column_int(stmt, 0);
        rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    const bool found = rc == SQLITE_OK && sqlite3_data_count(stmt) > 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK || found) return rc;
    if (!create) {
        *srid = kNativeDefaultSrid;
        return SQLITE_OK;
    }
    table = S_qualified(t, "st_aux_spatial_reference_systems");
    sql = table ? sqlite3_mprintf("INSERT INTO %s (auth_name,auth_srid,srtext,falsex,falsey,xyunits,falsez,zunits,falsem,"
                                  "munits,xycluster_tol,zcluster_tol,mcluster_tol,object_flags) VALUES "
                                  "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                  table)
                : nullptr;
    sqlite3_free(table);
    if (!sql) return SQLITE_NOMEM;
    rc = sqlite3_prepare_v2(t->db, sql, -1, &stmt, nullptr);
    sqlite3_free(sql);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, authority && *authority ? authority : "NONE", -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, code);
        sqlite3_bind_text(stmt, 3, text, -1, SQLITE_STATIC);
        const double values[10] = {cr->falsex, cr->falsey, cr->xyunits,      cr->falsez,       cr->zunits,
                                   cr->falsem, cr->munits, cr->xycluster_tol, cr->zcluster_tol, cr->mcluster_tol};
        for (int i = 0; i < 10; ++i) sqlite3_bind_double(stmt, 4 + i, values[i]);
        // The defaults above are those of 64-bit precision: the row says so, as the column's
        // default does (left NULL, the row would read as 32-bit and refuse the layer's points).
        sqlite3_bind_int(stmt, 14, SG_PRECISION_64BIT);
        rc = sqlite3_step(stmt);
        rc = rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK) *srid = static_cast<int>(sqlite3_last_insert_rowid(t->db));
    return rc;
}

// GeoPackage: the srs_id of a row with the same organization, code and definition, or, when
// creating, a new row. Answers a SQLite code.
int S_fetch_or_generate_geopackage(VogrTable* t, bool create, const char* authority, int code, const LayerSystem& sys,
                                   int* srid)
{
    const char* organization = authority && *authority ? authority : "NONE";
    char* table = S_qualified(t, "gpkg_spatial_ref_sys");
    if (!table) return SQLITE_NOMEM;
    char* sql = sqlite3_mprintf("SELECT srs_id FROM %s WHERE organization = ? AND organization_coordsys_id = ? AND "
                                "definition = ?",
                                table);
    sqlite3_stmt* stmt = nullptr;
    int rc = sql ? sqlite3_prepare_v2(t->db, sql, -1, &stmt, nullptr) : SQLITE_NOMEM;
    sqlite3_free(sql);
    bool found = false;
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, organization, -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, code);
        sqlite3_bind_text(stmt, 3, sys.text, -1, SQLITE_STATIC);
        rc = sqlite3_step(stmt);
        if ((found = rc == SQLITE_ROW)) *srid = sqlite3_column_int(stmt, 0);
        rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (rc != SQLITE_OK || found || !create) {
        if (rc == SQLITE_OK && !found) *srid = 0;
        sqlite3_free(table);
        return rc;
    }
    // The new srs_id: the authority code when free, else past the largest, at least 300001.
    int id = code;
    sql = sqlite3_mprintf("SELECT (SELECT count(*) FROM %s WHERE srs_id = ?), (SELECT max(srs_id) FROM %s)", table, table);
    rc = sql ? sqlite3_prepare_v2(t->db, sql, -1, &stmt, nullptr) : SQLITE_NOMEM;
    sqlite3_free(sql);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int(stmt, 1, code);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW && (sqlite3_column_int(stmt, 0) > 0 || code < 1)) {
            id = sqlite3_column_int(stmt, 1) + 1;
            if (id < 300001) id = 300001;
        }
        rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    char name[256] = "";
    qo_coordsys_name(sys.cs, name);
    char description[SRS_DESCRIPTION_BYTES] = "";
    const int type = qo_geogcs_p(sys.cs) ? 1 : 2;
    const bool described = qo_factory_description(type, code, description) == 0 && description[0];
    sql = rc == SQLITE_OK ? sqlite3_mprintf("INSERT INTO %s (srs_name,srs_id,organization,organization_coordsys_id,"
                                            "definition,description) VALUES (?,?,?,?,?,?)",
                                            table)
                          : nullptr;
    sqlite3_free(table);
    if (rc == SQLITE_OK && !sql) rc = SQLITE_NOMEM;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(t->db, sql, -1, &stmt, nullptr);
    sqlite3_free(sql);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, id);
        sqlite3_bind_text(stmt, 3, organization, -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 4, code);
        sqlite3_bind_text(stmt, 5, sys.text, -1, SQLITE_STATIC);
        if (described) sqlite3_bind_text(stmt, 6, description, -1, SQLITE_STATIC);
        rc = sqlite3_step(stmt);
        rc = rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK) *srid = static_cast<int>(sqlite3_last_insert_rowid(t->db));
    return rc;
}

int S_fetch_or_generate_srs(VogrTable* t, bool create, const char* authority, int code, const LayerSystem& sys, int* srid)
{
    return t->info->is_geopackage ? S_fetch_or_generate_geopackage(t, create, authority, code, sys, srid)
                                  : S_fetch_or_generate_native(t, create, authority, code, sys, srid);
}

// Derives the SRID of the geometry column (create: may add rows; connect: checks the stored
// SRID, or, without a stored entry, finds the rows that creation added). GIVEN is
// VOGR_NO_SRID when no srid argument was given; STORED is null without a stored entry.
int S_derive_srid(VogrTable* t, OGRGeomFieldDefnH field, bool create, int given, const int* stored, Failure& f)
{
    const GlobalFuncInfo* info = t->info;
    const int fallback = t->srid;
    OGRSpatialReferenceH own = GDAL_CALL(info, OGR_GFld_GetSpatialRef)(field);
    if (own) t->srs = GDAL_CALL(info, OSRClone)(own);
    else if (strcasecmp(t->driver, "GeoJSON") == 0) t->srs = GDAL_CALL(info, OSRNewSpatialReference)(kWgs84);
    if ((own || strcasecmp(t->driver, "GeoJSON") == 0) && !t->srs) return SQLITE_NOMEM;
    t->owns_srs = t->srs != nullptr;
    bool known = false;
    int authority_code = -1;
    char authority[64] = "";
    LayerSystem sys;
    if (t->srs) {
        if (GDAL_CALL(info, OSRAutoIdentifyEPSG)(t->srs) == OGRERR_NOT_ENOUGH_MEMORY) return SQLITE_NOMEM;
        const char *name = nullptr, *code = nullptr;
        S_authority(info, t->srs, &name, &code);
        char* end = nullptr;
        const long value = code && *code ? strtol(code, &end, 10) : -1;
        const bool reads = code && *code && end != code && *end == 0 && value > 0 && value < 2147483647;
        if (name && *name) snprintf(authority, sizeof authority, "%s", name);
        if (name && code && *code && (strcasecmp(name, "EPSG") == 0 || strcasecmp(name, "TOLV") == 0)) {
            if (reads) t->srid = static_cast<int>(value);
            authority_code = reads ? static_cast<int>(value) : -1;
            known = true;
        } else if (name && *name) {
            authority_code = reads ? static_cast<int>(value) : -1;
        }
        if (t->srid == fallback) {
            if (int rc = S_parse_layer_system(t, &sys, f)) return rc;
            const int code_found = sys.cs ? qo_factory_code(sys.cs) : 0;
            if (sys.cs && (create || !stored) && code_found < 1) {
                if (int rc = S_fetch_or_generate_srs(t, create, authority, authority_code, sys, &t->srid))
                    return f.fail(rc, "SQLite error %d inserting new SRS.", rc);
            } else if (sys.cs && code_found > 0) {
                t->srid = code_found;
            }
        }
    }
    if (!create && stored) {
        if (t->srid == fallback) t->srid = *stored;
        else if (*stored != t->srid)
            return f.fail(SQLITE_ERROR, "Stored srid (%d) for %s does not match derived srid (%d).", *stored,
                          t->table_name, t->srid);
    }
    bool found = false;
    if (int rc = S_lookup(t, t->srid, &found, f)) return rc;
    if (!found) {
        if (!t->srs) {
            t->srid = given != VOGR_NO_SRID ? given : fallback;
        } else {
            LayerSystem made;
            made.info = info;
            if (known && (made.cs = static_cast<qo_coordsys*>(qo_factory_coordsys(authority_code)))) {
                if (!qo_coordsys_to_string(made.cs, made.text)) made.text[0] = 0;
            } else if (int rc = S_parse_layer_system(t, &made, f)) {
                return rc;
            }
            int rc = SQLITE_OK;
            if (made.cs) rc = S_fetch_or_generate_srs(t, create, authority, authority_code, made, &t->srid);
            if (!made.cs || (rc == SQLITE_OK && t->srid == fallback)) t->srid = given != VOGR_NO_SRID ? given : fallback;
            if (rc != SQLITE_OK) return f.fail(rc, "SQLite error %d inserting new SRS.", rc);
        }
        if (int rc = S_lookup(t, t->srid, &found, f)) return rc;
        if (!found) return f.fail(SQLITE_ERROR, "Srid %d not found in Spatial Reference Systems table.", t->srid);
    }
    if (given != VOGR_NO_SRID && given != t->srid) {
        if (t->srid != fallback)
            return f.fail(SQLITE_ERROR, "Srid %d was specified, but layer has a derived srid of %d.", given, t->srid);
        t->srid = given;
    }
    return SQLITE_OK;
}

// A UTF-8 name with its ASCII letters in lower case, as SQLite folds names (a GeoPackage
// catalog stores names so); other characters stay as they are.
std::string S_ascii_lower(const char* name)
{
    std::string out = name ? name : "";
    for (char& c : out) c = S_ascii_fold(c);
    return out;
}

// Writes the catalog rows of the geometry column (create only); a row that a trigger on the
// catalog ignored fails the creation.
int S_register_column(VogrTable* t, Failure& f)
{
    const bool gpkg = t->info->is_geopackage;
    char database[4 * (VOGR_DATABASE_NAME_BYTES + 1)];
    S_database_utf8(t, database, sizeof database);
    int rc = SQLITE_OK;
    if (gpkg) {
        const char* values[3] = {database, t->table_name, t->table_name};
        rc = S_run(t->db, "SELECT EnterGpkgContents (?,?,?)", values, 3);
    }
    char* table = rc == SQLITE_OK ? S_qualified(t, gpkg ? "gpkg_geometry_columns" : "st_geometry_columns") : nullptr;
    char* sql = nullptr;
    if (table) {
        sql = gpkg ? sqlite3_mprintf("REPLACE INTO %s (table_name,column_name,\"%w\",z,m,srs_id) values "
                                     "(?,?,?,?,?,?)",
                                     table, t->info->geometry_type_column)
                   : sqlite3_mprintf("REPLACE INTO %s (f_table_name,f_geometry_column,geometry_type,coord_dimension,"
                                     "srid,spatial_index_type) values (?,?,?,?,?,?)",
                                     table);
        sqlite3_free(table);
    }
    if (rc == SQLITE_OK && !sql) rc = SQLITE_NOMEM;
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(t->db, sql, -1, &stmt, nullptr);
    sqlite3_free(sql);
    const bool z = t->layer_code >= 1000;
    const std::string table_name = gpkg ? S_ascii_lower(t->table_name) : std::string(t->table_name);
    const std::string column_name = gpkg ? S_ascii_lower(t->geometry_column) : std::string(t->geometry_column);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 1, table_name.c_str(), -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 2, column_name.c_str(), -1, SQLITE_STATIC);
    if (gpkg) {
        if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 3, kTypeNames[t->layer_code % 1000], -1, SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 4, z ? 1 : 0);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 5, 0);
    } else {
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 3, t->layer_code);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 4, z ? 3 : 2);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 5, t->srid);
    }
    if (rc == SQLITE_OK) rc = gpkg ? sqlite3_bind_int(stmt, 6, t->srid) : sqlite3_bind_text(stmt, 6, "VIRTUALXY", -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK && sqlite3_changes(t->db) == 0)
        return f.fail(SQLITE_ERROR, "Error creating GEOMETRY COLUMNS entry for %s: the write into %s changed no row: a "
                                    "trigger on it ignored it.",
                      t->table_name, gpkg ? "gpkg_geometry_columns" : "st_geometry_columns");
    if (rc == SQLITE_OK) return SQLITE_OK;
    const int code = rc == SQLITE_NOMEM ? SQLITE_NOMEM : SQLITE_ERROR;
    return f.fail(code, "Error (%d) creating GEOMETRY COLUMNS entry for %s.", code, t->table_name);
}

}  // namespace vogr_definition
