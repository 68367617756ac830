// Module ST_VOGR, definition side: creating and connecting a table over one layer of an OGR
// data source (declared schema, geometry type and SRID of the geometry column, its catalog
// row; a GeoPackage holds no such table, so on a GeoPackage connection tables live in temp,
// take their systems from main's catalog and have no row), disconnecting, dropping and
// renaming it, OGR transactions, and the SQL functions ST_VogrTableDataSource and
// ST_VogrTableLayer that read a table's arguments back from its stored definition. Tables open
// files named in their schema, so they are usable from top-level SQL only; names go into the
// catalog statements as bound values.
#include "sqlite/vtab_ogr_layer.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <initializer_list>
#include "crs/core/qo_coordsys.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_status_map.h"
#include "sqlite/catalog_names.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_types.h"
#include "sqlite/sql_identifiers.h"
#include "sqlite/sql_text.h"
#include "sqlite/srs_code_list.h"

namespace vogr_definition {

constexpr int kVtabDirectOnlySince = 3031000;  // SQLITE_VTAB_DIRECTONLY
constexpr int kNativeDefaultSrid = 500000;
constexpr const char* kModule = "ST_VOGR";

// Spatial reference that GeoJSON layers without one are taken to have.
constexpr const char* kWgs84 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9108\"]],AUTHORITY[\"EPSG\",\"4326\"]]";

constexpr const char* kTypeNames[7] = {"GEOMETRY",   "POINT",           "LINESTRING",  "POLYGON",
                                       "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON"};
// OgcGeometryType of the catalog codes 0..6.
constexpr int kOgcTypes[7] = {0, 1, 3, 5, 7, 9, 11};

// A failure of creation: the message (host-allocated) and the code to answer.
struct Failure {
    char** err;
    int fail(int rc, const char* format, ...)
    {
        va_list ap;
        va_start(ap, format);
        sqlite3_free(*err);
        *err = sqlite3_vmprintf(format, ap);
        va_end(ap);
        return rc;
    }
};

// A dequoted copy of a module argument (host allocator), or null when out of memory.
char* S_argument(const char* text)
{
    char* out = static_cast<char*>(sqlite3_malloc64(strlen(text) + 1));
    if (out) S_dequote_and_copy(text, out);
    return out;
}

bool S_not_given(const char* text) { return !text || !*text || strcmp(text, "-") == 0; }

// The catalog code of an OGR geometry type: 0, 4..6 or 1004..1006; -1 for no geometry column
// and -2 for a collection.
int S_code_of_ogr_type(uint32_t type)
{
    const bool z = (type & OGR_WKB_25D_BIT) != 0;
    switch (type & ~OGR_WKB_25D_BIT) {
    case 0: return type == 0 ? 0 : -1;
    case 1:
    case 4: return z ? 1004 : 4;
    case 2:
    case 5: return z ? 1005 : 5;
    case 3:
    case 6: return z ? 1006 : 6;
    case 7: return -2;
    default: return -1;
    }
}

// Reads a supplied geometry type: 0 with *code, or 1 with the message set.
int S_supplied_type(const char* text, int* code, Failure& f)
{
    char* end = nullptr;
    const long number = strtol(text, &end, 10);
    if (end != text && *end == 0) {
        const long base = number % 1000, dims = number / 1000;
        const bool recognised = number >= 0 && dims <= 3 && (base <= 7 || (base >= 13 && base <= 15));
        if (!recognised) return f.fail(1, "Unrecognized geometry code %d for %s ", static_cast<int>(number), kModule);
        if (dims > 1 || base > 6) return f.fail(1, "Unsupported geometry type for %s.", kModule);
        *code = static_cast<int>(number);
        return 0;
    }
    const char* word = strncasecmp(text, "ST_", 3) == 0 ? text + 3 : text;
    static const char* const kSupported[] = {"geometry", "point", "linestring", "polygon",
                                             "multipoint", "multilinestring", "multipolygon"};
    char z_form[32];
    for (int i = 0; i < 7; ++i) {
        if (strcasecmp(word, kSupported[i]) == 0) return *code = i, 0;
        snprintf(z_form, sizeof z_form, "%sz", kSupported[i]);
        if (strcasecmp(word, z_form) == 0) return *code = 1000 + i, 0;
    }
    static const char* const kUnsupportedBases[] = {"geomcollection", "curve", "surface", "polyhedralsurface"};
    for (const char* base : kUnsupportedBases) {
        for (const char* suffix : {"", "z", "m", "zm"}) {
            snprintf(z_form, sizeof z_form, "%s%s", base, suffix);
            if (strcasecmp(word, z_form) == 0) return f.fail(1, "Unsupported geometry type for %s.", kModule);
        }
    }
    for (const char* base : kSupported) {
        for (const char* suffix : {"m", "zm"}) {
            snprintf(z_form, sizeof z_form, "%s%s", base, suffix);
            if (strcasecmp(word, z_form) == 0) return f.fail(1, "Unsupported geometry type for %s.", kModule);
        }
    }
    return f.fail(1, "Unrecognized geometry type \"%s\"for %s ", text, kModule);
}

// Sets the layer code and what follows from it (type filter on request).
void S_take_code(VogrTable* t, int code, bool filter)
{
    t->layer_code = code;
    if (filter) t->type_filter = kOgcTypes[code % 1000];
}

bool S_is_quote(char c) { return c == '"' || c == '\'' || c == '`' || c == '['; }

// Whether NAME is one quoted identifier and nothing more: it opens with a quote character,
// closes with the matching one at its very end, and every closing character inside is doubled
// (none at all inside square brackets).
bool S_single_quoted_identifier(const char* name, size_t length)
{
    if (length < 2 || !S_is_quote(name[0])) return false;
    const char closing = name[0] == '[' ? ']' : name[0];
    for (size_t i = 1; i < length - 1; ++i) {
        if (name[i] != closing) continue;
        if (closing == ']' || i + 1 >= length - 1 || name[i + 1] != closing) return false;
        ++i;
    }
    return name[length - 1] == closing;
}

bool S_replaced_character(unsigned char c)
{
    if (c == ' ') return true;
    return c > 32 && c < 127 && strchr("!\"#%&'()*+,-./:;<=>?@[\\]^`{|}~", c) != nullptr;
}

// Appends the column of a field to the declared schema and answers its name-altered flag.
int S_append_column_name(sqlite3_str* out, const char* field)
{
    char name[40];
    int altered = 0;
    if (db_check_is_sqlite_keyword(field)) {
        snprintf(name, sizeof name, "K_%.29s", field);
        altered = 1;
    } else {
        snprintf(name, sizeof name, "%.31s", field);
        altered = strlen(field) > 31;
    }
    const size_t length = strlen(name);
    if (!altered && S_single_quoted_identifier(name, length)) {
        sqlite3_str_appendall(out, name);
        return 0;
    }
    for (size_t i = 0; i < length; ++i) {
        if (S_replaced_character(static_cast<unsigned char>(name[i]))) {
            name[i] = '_';
            altered = 1;
        }
    }
    // Between double quotes the name stays exactly as made above, whatever bytes it holds.
    sqlite3_str_appendf(out, "\"%w\"", name);
    return altered;
}

const char* S_field_type_word(int type, int width, bool gpkg, char* buffer, size_t size)
{
    switch (type) {
    case 0: return gpkg ? " MEDIUMINT" : " int32";
    case 2: return gpkg ? " DOUBLE" : " float64";
    case 8: return gpkg ? " BLOB" : " blob";
    case 9:
    case 10:
    case 11: return gpkg ? " DATETIME" : " realdate";
    default:
        if (width <= 0) return gpkg ? " TEXT" : " clob";
        snprintf(buffer, size, "%s(%d)", gpkg ? " TEXT" : " text", width);
        return buffer;
    }
}

// Builds and declares the schema; answers a SQLite code with the message set.
int S_declare(VogrTable* t, const char* table_as_written, Failure& f)
{
    const bool gpkg = t->info->is_geopackage;
    sqlite3_str* out = sqlite3_str_new(t->db);
    sqlite3_str_appendf(out, "CREATE TABLE \"%w\" (", table_as_written);
    char word[32];
    for (int i = 0; i < t->field_count; ++i) {
        OGRFieldDefnH field = GDAL_CALL(t->info, OGR_FD_GetFieldDefn)(t->definition, i);
        if (!field) {
            sqlite3_free(sqlite3_str_finish(out));
            return SQLITE_NOMEM;
        }
        const char* name = GDAL_CALL(t->info, OGR_Fld_GetNameRef)(field);
        if (i > 0) sqlite3_str_appendchar(out, 1, ',');
        t->name_altered[i] = S_append_column_name(out, name ? name : "");
        sqlite3_str_appendall(out, S_field_type_word(GDAL_CALL(t->info, OGR_Fld_GetType)(field),
                                                     GDAL_CALL(t->info, OGR_Fld_GetWidth)(field), gpkg, word,
                                                     sizeof word));
    }
    if (t->srid != VOGR_NO_SRID) {
        if (t->field_count > 0) sqlite3_str_appendchar(out, 1, ',');
        sqlite3_str_appendf(out, "\"%w\" %s", t->geometry_column, gpkg ? kTypeNames[t->layer_code % 1000] : "geometryblob");
    }
    sqlite3_str_appendchar(out, 1, ')');
    if (sqlite3_str_errcode(out) != SQLITE_OK) {
        sqlite3_free(sqlite3_str_finish(out));
        return SQLITE_NOMEM;
    }
    char* schema = sqlite3_str_finish(out);
    const int rc = sqlite3_declare_vtab(t->db, schema);
    if (rc != SQLITE_OK) f.fail(rc, "Error %d declaring vtab: %s", rc, schema);
    sqlite3_free(schema);
    return rc;
}

// Runs one statement with its values bound as text or integers; *no_row tells whether a row
// came back. Answers a SQLite code.
int S_run(sqlite3* db, const char* sql, const char* const* texts, int text_count, int* no_row = nullptr)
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

// Writes the catalog rows of the geometry column (create only).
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
                                     "(lower(?),lower(?),?,?,?,?)",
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
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 1, t->table_name, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 2, t->geometry_column, -1, SQLITE_STATIC);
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
    if (rc == SQLITE_OK) return SQLITE_OK;
    const int code = rc == SQLITE_NOMEM ? SQLITE_NOMEM : SQLITE_ERROR;
    return f.fail(code, "Error (%d) creating GEOMETRY COLUMNS entry for %s.", code, t->table_name);
}

void S_release(VogrTable* t)
{
    if (!t) return;
    sqlite3_free(t->name_altered);
    if (t->srs && t->owns_srs) GDAL_CALL(t->info, OSRRelease)(t->srs);
    if (t->source) GDAL_CALL(t->info, OGR_DS_Destroy)(t->source);
    t->write_feature.feature_shape.coordref = nullptr;
    JXS_comp_feature_free(&t->write_feature);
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
            const char* why = S_OGR_DataSourceRefusal(t->db, source);
            if (!why) why = mark.since();
            return why ? f.fail(1, "Unable to open \"%s\": %s", source, why) : f.fail(1, "Unable to open \"%s\".", source);
        }
    }
    OGRSFDriverH driver = GDAL_CALL(info, OGR_DS_GetDriver)(t->source);
    const char* driver_name = driver ? GDAL_CALL(info, OGR_Dr_GetName)(driver) : nullptr;
    snprintf(t->driver, sizeof t->driver, "%s", driver_name ? driver_name : "unknown");
    GdalErrorMark mark(info);
    t->layer = GDAL_CALL(info, OGR_DS_GetLayerByName)(t->source, layer);
    if (!t->layer) {
        const char* why = mark.since();
        return why ? f.fail(1, "Unable to find layer \"%s\": %s", layer, why) : f.fail(1, "Unable to find layer \"%s\".", layer);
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
        if (derived > 0 && derived != supplied)
            return f.fail(1, "The supplied geometry type does not match the derived geometry type for this layer.");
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
    S_restore_execution_info(info, &snapshot);
    if (rc != SQLITE_OK) {
        S_release(t);
        return rc;
    }
    t->feature_count = GDAL_CALL(info, OGR_L_GetFeatureCount)(t->layer, 0);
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

// Reading a table's arguments back from its stored definition.
const char* S_skip_blanks(const char* p)
{
    while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

void S_table_parse(sqlite3_context* context, int argc, sqlite3_value** argv, const char* function, int position)
{
    const char* database = nullptr;
    if (argc == 2) {
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_TEXT) {
            if (!(database = reinterpret_cast<const char*>(sqlite3_value_text(argv[0])))) return sqlite3_result_error_nomem(context);
        } else if (type != SQLITE_NULL) {
            return db_report_message(context, "Invalid type for argument 1 for %s", function);
        }
    }
    sqlite3_value* table_value = argv[argc - 1];
    if (sqlite3_value_type(table_value) != SQLITE_TEXT)
        return db_report_message(context, "Invalid type for table argument for %s", function);
    const char* table = reinterpret_cast<const char*>(sqlite3_value_text(table_value));
    if (!table) return sqlite3_result_error_nomem(context);
    char* sql = database ? sqlite3_mprintf("SELECT sql FROM \"%w\".sqlite_master WHERE tbl_name = ? COLLATE NOCASE", database)
                         : sqlite3_mprintf("SELECT sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE");
    if (!sql) return sqlite3_result_error_nomem(context);
    sqlite3* db = sqlite3_context_db_handle(context);
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    GlobalFuncInfo snapshot = *info;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_free(sql);
    struct Finish {
        sqlite3_stmt* s;
        GlobalFuncInfo* live;
        GlobalFuncInfo* kept;
        ~Finish()
        {
            sqlite3_finalize(s);
            S_restore_execution_info(live, kept);
        }
    } finish{nullptr, info, &snapshot};
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
        return db_report_message(context, "%s failed with SQLite error %d:'%s'", function, rc, sqlite3_errmsg(db));
    }
    finish.s = stmt;
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    rc = sqlite3_step(stmt);
    const char* db_part = database ? database : "";
    const char* dot = database ? "." : "";
    if (rc == SQLITE_DONE) return db_report_message(context, "%s: table %s%s%s not found", function, db_part, dot, table);
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
        return db_report_message(context, "%s failed with SQLite error %d:'%s'", function, rc, sqlite3_errmsg(db));
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!text) {
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL)
            return db_report_message(context, "%s: table %s%s%s is not a virtual table", function, db_part, dot, table);
        return sqlite3_result_error_nomem(context);
    }
    char* head = sqlite3_mprintf("CREATE VIRTUAL TABLE %s ", table);
    if (!head) return sqlite3_result_error_nomem(context);
    const size_t head_length = strlen(head);
    const bool is_virtual = strncasecmp(text, head, head_length) == 0;
    sqlite3_free(head);
    if (!is_virtual) return db_report_message(context, "%s: table %s%s%s is not a virtual table", function, db_part, dot, table);
    const char* p = S_skip_blanks(text + head_length);
    auto truncated = [&] {
        if (database)
            db_report_message(context, "%s: table %s.%s appears to have a truncated virtual table definition", function,
                              database, table);
        else db_report_message(context, "%s: table %s appears to be have truncated virtual table definition", function, table);
    };
    if (strncasecmp(p, "using ", 6) != 0)
        return db_report_message(context, "%s: table %s%s%s appears to be a malformed virtual table", function, db_part, dot, table);
    p = S_skip_blanks(p + 6);
    if (strncasecmp(p, "ST_Vogr", 7) != 0)
        return db_report_message(context, "%s: table %s%s%s is not an ST_Vogr virtual table", function, db_part, dot, table);
    p = S_skip_blanks(p + 7);
    if (*p != '(') return truncated();
    p = S_skip_blanks(p + 1);
    char* value = static_cast<char*>(sqlite3_malloc64(strlen(p) + 1));
    if (!value) return sqlite3_result_error_nomem(context);
    struct FreeValue {
        char* v;
        ~FreeValue() { sqlite3_free(v); }
    } free_value{value};
    // One argument at p: quoted (dequoted up to its closing quote) or up to the next comma
    // (or closing parenthesis when LAST). Answers the position after it, or null.
    auto take = [&](const char* at, bool last) -> const char* {
        if (*at == '\'' || *at == '"' || *at == '[') {
            const int end = S_dequote_and_copy(at, value);
            if (!at[end]) return nullptr;
            return at + end + 1;
        }
        const char* stop = strchr(at, ',');
        if (!stop && last) stop = strchr(at, ')');
        if (!stop) return nullptr;
        memcpy(value, at, static_cast<size_t>(stop - at));
        value[stop - at] = 0;
        return stop;
    };
    const bool first_quoted = *p == '\'' || *p == '"' || *p == '[';
    const char* after = take(p, false);
    if (!after) return truncated();
    if (!first_quoted && !*value)
        return db_report_message(context, "%s: table %s%s%s appears to be a malformed virtual table", function, db_part, dot, table);
    if (position == 2) {
        p = after;
        if (first_quoted) p = S_skip_blanks(p);
        if (*p != ',') return truncated();
        p = S_skip_blanks(p + 1);
        if (!take(p, true)) return truncated();
    }
    const size_t length = strlen(value);
    if (length > 0 && isspace(static_cast<unsigned char>(value[length - 1]))) value[length - 1] = 0;
    sqlite3_result_text(context, value, -1, SQLITE_TRANSIENT);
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
    return S_transaction(vtab, GDAL_CALL(t->info, OGR_L_CommitTransaction), "committing");
}

extern "C" int S_VOGR_Rollback(sqlite3_vtab* vtab)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    return S_transaction(vtab, GDAL_CALL(t->info, OGR_L_RollbackTransaction), "rolling back");
}

extern "C" void S_ST_VogrTableDataSource_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_table_parse(context, argc, argv, "ST_VogrTableDataSource", 1);
}

extern "C" void S_ST_VogrTableLayer_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_table_parse(context, argc, argv, "ST_VogrTableLayer", 2);
}
