// Module ST_VOGR, query side: planning (a rowid fetch, attribute constraints handed to OGR as
// an OGR SQL statement, MATCH as OGR's spatial filter), the cursor over OGR features, column
// values converted from OGR fields and geometries, writes through OGR features, and the
// envelope predicate match that the table overloads.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/wkb.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/date_conversions.h"
#include "sqlite/db_messages.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"
#include "sqlite/sql_identifiers.h"
#include "sqlite/vtab_ogr_layer.h"

namespace vogr_rows {

constexpr int kPlanRowid = 1, kPlanStatement = 2, kPlanScan = 3;
constexpr int kKindInteger = 0, kKindString = 4, kKindGeometry = 8;
constexpr double kEmptyMin = 9.999e35;
constexpr int kEnvelopeBlobBytes = 36;
constexpr int kNativeBlobMin = 18, kGeoPackageBlobMin = 17;

struct VogrCursor {
    sqlite3_vtab_cursor base;
    int filtered;
    int at_end;
    int plan;
    OGRFeatureH feature;
    OGRLayerH result;
};

// One pushed constraint of plan 2; names follow the records in the same block.
struct VogrConstraint {
    int constraint_index;
    int name_offset;  // from the start of the block
    int kind;
    unsigned char op;
};

struct VogrPlan {
    int count;
    VogrConstraint records[1];
};

VogrTable* S_table(sqlite3_vtab_cursor* cursor) { return reinterpret_cast<VogrTable*>(cursor->pVtab); }

bool S_has_geometry(const VogrTable* t) { return t->srid != VOGR_NO_SRID; }

int S_field_type(const VogrTable* t, int i)
{
    OGRFieldDefnH field = GDAL_CALL(t->info, OGR_FD_GetFieldDefn)(t->definition, i);
    return field ? GDAL_CALL(t->info, OGR_Fld_GetType)(field) : -1;
}

const char* S_operator_text(int op)
{
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return " = ";
    case SQLITE_INDEX_CONSTRAINT_GT: return " > ";
    case SQLITE_INDEX_CONSTRAINT_LE: return " <= ";
    case SQLITE_INDEX_CONSTRAINT_LT: return " < ";
    case SQLITE_INDEX_CONSTRAINT_GE: return " >= ";
    default: return nullptr;
    }
}

// An identifier of OGR SQL, between double quotes (inner ones doubled) when it needs them.
void S_append_ogr_identifier(sqlite3_str* out, const char* name)
{
    if (S_layername_needs_quotes(name)) sqlite3_str_appendf(out, "\"%w\"", name);
    else sqlite3_str_appendall(out, name);
}

void S_empty_cursor(VogrCursor* c)
{
    VogrTable* t = S_table(&c->base);
    if (c->feature) GDAL_CALL(t->info, OGR_F_Destroy)(c->feature);
    c->feature = nullptr;
    if (c->result) GDAL_CALL(t->info, OGR_DS_ReleaseResultSet)(t->source, c->result);
    c->result = nullptr;
    c->at_end = 1;
}

// The OGR SQL of plans 2 and 3 (host allocator), or null when out of memory. *no_rows is set
// when a value makes every row fail (a NULL compared). *dialect_native is 1 without a type
// filter.
char* S_generate_select_statement(VogrTable* t, const VogrPlan* plan, int argc, sqlite3_value** argv,
                                  int* dialect_native, bool* no_rows)
{
    static const char* const kFilters[12] = {
        nullptr, "OGR_GEOMETRY = 'POINT' ", nullptr, "OGR_GEOMETRY = 'LINESTRING' ", nullptr,
        "OGR_GEOMETRY = 'POLYGON' ", nullptr, "(OGR_GEOMETRY = 'POINT' OR OGR_GEOMETRY = 'MULTIPOINT') ", nullptr,
        "(OGR_GEOMETRY = 'LINESTRING' OR OGR_GEOMETRY = 'MULTILINESTRING') ", nullptr,
        "(OGR_GEOMETRY = 'POLYGON' OR OGR_GEOMETRY = 'MULTIPOLYGON') "};
    *no_rows = false;
    sqlite3_str* out = sqlite3_str_new(t->db);
    sqlite3_str_appendall(out, "SELECT * ");
    sqlite3_str_appendall(out, " FROM ");
    S_append_ogr_identifier(out, t->layer_name);
    const char* filter = t->type_filter > 0 && t->type_filter < 12 ? kFilters[t->type_filter] : nullptr;
    bool first = true;
    if (filter) {
        sqlite3_str_appendall(out, " WHERE ");
        sqlite3_str_appendall(out, filter);
        first = false;
    }
    for (int k = 0; plan && k < plan->count && k < argc; ++k) {
        const VogrConstraint& r = plan->records[k];
        if (r.kind == kKindGeometry) continue;
        sqlite3_value* v = argv[k];
        if (sqlite3_value_type(v) == SQLITE_NULL) {
            // A comparison with NULL holds for no row.
            *no_rows = true;
            continue;
        }
        // Each item ends with a blank, so "AND " reads as a word after it.
        sqlite3_str_appendall(out, first ? " WHERE " : "AND ");
        first = false;
        S_append_ogr_identifier(out, reinterpret_cast<const char*>(plan) + r.name_offset);
        sqlite3_str_appendall(out, S_operator_text(r.op));
        if (r.kind == kKindInteger) {
            // Whole values: a number beyond 32 bits compares as itself, not as its low bits.
            if (sqlite3_value_numeric_type(v) == SQLITE_INTEGER) sqlite3_str_appendf(out, "%lld", sqlite3_value_int64(v));
            else sqlite3_str_appendf(out, "%!.17g", sqlite3_value_double(v));
        } else {
            sqlite3_str_appendf(out, "%Q", reinterpret_cast<const char*>(sqlite3_value_text(v)));
        }
        sqlite3_str_appendchar(out, 1, ' ');
    }
    *dialect_native = filter ? 0 : 1;
    if (sqlite3_str_errcode(out) != SQLITE_OK) {
        sqlite3_free(sqlite3_str_finish(out));
        return nullptr;
    }
    return sqlite3_str_finish(out);
}

// Whether an argument fits the record of its kind (plan 2).
bool S_argument_fits(const VogrConstraint& r, sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    switch (r.kind) {
    case kKindString: return type != SQLITE_BLOB;
    case kKindGeometry: return type == SQLITE_BLOB;
    default: {
        if (type == SQLITE_NULL) return true;
        const int numeric = sqlite3_value_numeric_type(v);
        return numeric == SQLITE_INTEGER || numeric == SQLITE_FLOAT;
    }
    }
}

// Advances plans 2 and 3 to the next feature that has an id.
void S_next_feature(VogrCursor* c)
{
    VogrTable* t = S_table(&c->base);
    for (;;) {
        if (c->feature) GDAL_CALL(t->info, OGR_F_Destroy)(c->feature);
        c->feature = c->result ? GDAL_CALL(t->info, OGR_L_GetNextFeature)(c->result) : nullptr;
        if (!c->feature) {
            c->at_end = 1;
            return;
        }
        if (GDAL_CALL(t->info, OGR_F_GetFID)(c->feature) != -1) return;
    }
}

// The geometry column of the current feature.
int S_geometry_value(VogrTable* t, OGRFeatureH feature, sqlite3_context* context)
{
    const GlobalFuncInfo* info = t->info;
    OGRGeometryH g = GDAL_CALL(info, OGR_F_GetGeomFieldRef)(feature, t->geometry_field);
    const int size = g ? GDAL_CALL(info, OGR_G_WkbSize)(g) : 0;
    if (size <= 0) return sqlite3_result_null(context), SQLITE_OK;
    if (!S_vogr_reserve_wkb(t, size)) return sqlite3_result_error_nomem(context), SQLITE_NOMEM;
    if (GDAL_CALL(info, OGR_G_ExportToWkb)(g, OGR_WKB_NDR, t->wkb) != OGRERR_NONE) return sqlite3_result_null(context), SQLITE_OK;
    comp_feature* f = &t->read_feature;
    SgShape* shape = &f->feature_shape;
    if (!t->read_ready) {
        if (S_ShapeInit(t->coordref, shape) != 0) return sqlite3_result_error_nomem(context), SQLITE_NOMEM;
        t->read_ready = 1;
    }
    int32_t wkb_type = 0;
    if (size < 5) return sqlite3_result_null(context), SQLITE_OK;
    if (GDAL_CALL(info, OGR_G_IsEmpty)(g)) {
        // An empty point has no form of its own in OGR's WKB (it writes 0 0, or NaN NaN): an
        // empty geometry is taken by its type word alone and stays empty.
        wkb_type = static_cast<int32_t>(S_import_GP32i(t->wkb + 1, 1));
        if (SgShapeMakeNil(shape) != SG_SUCCESS) return sqlite3_result_null(context), SQLITE_OK;
    } else if (SgStatus st = SgShapeFromWkb(t->wkb, size, &wkb_type, shape)) {
        if (JXS_map_shape_error_to_kiv(st) == -999) return sqlite3_result_error_nomem(context), SQLITE_NOMEM;
        return sqlite3_result_null(context), SQLITE_OK;
    }
    uint32_t type = static_cast<uint32_t>(wkb_type);
    if (type & OGR_WKB_25D_BIT) type = (type & ~OGR_WKB_25D_BIT) + 1000;
    if (t->type_filter) {
        const int base = static_cast<int>(type % 1000), dims = static_cast<int>(type / 1000);
        const int single = (t->type_filter + 1) / 2 > 3 ? (t->type_filter + 1) / 2 - 3 : (t->type_filter + 1) / 2;
        const bool multi_filter = t->type_filter >= 7;
        const bool ok = dims <= 1 && (base == single || (multi_filter && base == single + 3));
        if (!ok) return sqlite3_result_null(context), SQLITE_OK;
    }
    const int flags = S_EflagsFromShapeSqlType(t->shape_type) & GEO_EFLAG_Z;
    // A column of no particular type keeps each geometry's own: the type read for an empty one,
    // else the one its shape has (a polygon that cleaning split is a multipolygon).
    const bool any_type = t->layer_code % 1000 == 0;
    const bool empty = shape->entity == 0;
    int64_t length = 0;
    auto grow = [](void* p, int n) -> void* { return realloc(p, static_cast<size_t>(n)); };
    int rc;
    if (t->info->is_geopackage) {
        const int wanted = !any_type ? S_ShapeSqlTypeToWkbType(t->shape_type) : empty ? static_cast<int>(type) : -1;
        rc = db_compressed_feature_to_geopackage_blob(f, wanted, grow, info->is_little_endian, 0, &t->blob,
                                                      &t->blob_capacity, &length);
    } else {
        const int sql_type = any_type && empty ? S_WkbTypeToShapeSqlType(static_cast<int>(type)) : t->shape_type;
        rc = JXS_comp_feature_alloc(f, shape->numpts, flags, 0);
        if (!rc) rc = JXS_feature_compress(f, flags);
        if (!rc) rc = db_compressed_feature_to_blob(f, sql_type, grow, &t->blob, &t->blob_capacity, &length);
    }
    if (rc == -999) return sqlite3_result_error_nomem(context), SQLITE_NOMEM;
    if (rc) return sqlite3_result_null(context), SQLITE_OK;
    sqlite3_result_blob64(context, t->blob, static_cast<sqlite3_uint64>(length), SQLITE_TRANSIENT);
    return SQLITE_OK;
}

// Broken-down UTC of a broken-down local time.
void S_local_to_utc(struct tm* date)
{
    struct tm local = *date;
    local.tm_isdst = -1;
    const time_t when = mktime(&local);
    if (when != static_cast<time_t>(-1)) gmtime_r(&when, date);
}

// Broken-down UTC of a time with a zone offset of MINUTES east of UTC.
void S_offset_to_utc(struct tm* date, int minutes)
{
    struct tm copy = *date;
    const time_t when = timegm(&copy) - static_cast<time_t>(minutes) * 60;
    gmtime_r(&when, date);
}

int S_date_value(VogrTable* t, OGRFeatureH feature, int i, int type, sqlite3_context* context)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, zone = 0;
    if (!GDAL_CALL(t->info, OGR_F_GetFieldAsDateTime)(feature, i, &year, &month, &day, &hour, &minute, &second, &zone))
        return sqlite3_result_null(context), SQLITE_OK;
    struct tm date {};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    if (t->info->is_geopackage) {
        // The text is written with Z: local times and times with an offset become UTC first.
        if (zone == 1) S_local_to_utc(&date);
        else if (zone > 1 && zone != 100) S_offset_to_utc(&date, (zone - 100) * 15);
        WChar text[DB_ISO8601_UNITS];
        db_kiv_date_to_ISO8601_date(&date, type == 9, text);
        sqlite3_result_text16(context, text, -1, SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    double julian = 0;
    db_kiv_date_to_julian_day(&date, &julian);
    sqlite3_result_double(context, julian);
    return SQLITE_OK;
}

// Hands a joined list text to SQLite: NULL when empty.
int S_result_list(sqlite3_str* out, sqlite3_context* context)
{
    const int code = sqlite3_str_errcode(out);
    const int length = sqlite3_str_length(out);
    char* text = sqlite3_str_finish(out);
    if (code != SQLITE_OK) {
        sqlite3_free(text);
        sqlite3_result_error_nomem(context);
        return SQLITE_NOMEM;
    }
    if (length == 0) {
        sqlite3_free(text);
        sqlite3_result_null(context);
    } else {
        sqlite3_result_text(context, text, length, sqlite3_free);
    }
    return SQLITE_OK;
}

int S_attribute_value(VogrTable* t, OGRFeatureH feature, int i, sqlite3_context* context)
{
    const GlobalFuncInfo* info = t->info;
    if (!GDAL_CALL(info, OGR_F_IsFieldSet)(feature, i)) return sqlite3_result_null(context), SQLITE_OK;
    const int type = S_field_type(t, i);
    switch (type) {
    case 0: sqlite3_result_int(context, GDAL_CALL(info, OGR_F_GetFieldAsInteger)(feature, i)); return SQLITE_OK;
    case 2: sqlite3_result_double(context, GDAL_CALL(info, OGR_F_GetFieldAsDouble)(feature, i)); return SQLITE_OK;
    case 1:
    case 3: {
        int count = 0;
        sqlite3_str* out = sqlite3_str_new(t->db);
        if (type == 1) {
            const int* values = GDAL_CALL(info, OGR_F_GetFieldAsIntegerList)(feature, i, &count);
            for (int k = 0; values && k < count; ++k) sqlite3_str_appendf(out, k ? ",%d" : "%d", values[k]);
        } else {
            const double* values = GDAL_CALL(info, OGR_F_GetFieldAsDoubleList)(feature, i, &count);
            for (int k = 0; values && k < count; ++k) sqlite3_str_appendf(out, k ? ",%f" : "%f", values[k]);
        }
        return S_result_list(out, context);
    }
    case 5: {
        char** values = GDAL_CALL(info, OGR_F_GetFieldAsStringList)(feature, i);
        sqlite3_str* out = sqlite3_str_new(t->db);
        for (int k = 0; values && values[k]; ++k) {
            if (k) sqlite3_str_appendchar(out, 1, '|');
            sqlite3_str_appendall(out, values[k]);
        }
        return S_result_list(out, context);
    }
    case 8: {
        int size = 0;
        const unsigned char* bytes = GDAL_CALL(info, OGR_F_GetFieldAsBinary)(feature, i, &size);
        if (!bytes) return sqlite3_result_null(context), SQLITE_OK;
        sqlite3_result_blob(context, bytes, size, SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    case 9:
    case 10:
    case 11: return S_date_value(t, feature, i, type, context);
    default: {
        const char* text = GDAL_CALL(info, OGR_F_GetFieldAsString)(feature, i);
        if (text) sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
        else sqlite3_result_null(context);
        return SQLITE_OK;
    }
    }
}

// Whether a value of WKB type VALUE may be stored in a column of catalog code COLUMN: the same
// kind, a single kind counting as its multi kind in a multi column, anything in a column of
// type geometry.
bool S_geometry_agrees(int column, int value)
{
    const int column_base = column % 1000;
    const int value_base = value % 1000;
    if (value_base < 1 || value_base > 6) return false;
    if (column_base == 0) return true;
    if (column_base <= 3) return value_base == column_base;
    return value_base == column_base || value_base + 3 == column_base;
}

// Step 3 of building a feature: attaches the geometry of a blob. false with the message set.
bool S_attach_geometry(VogrTable* t, OGRFeatureH feature, sqlite3_value* value)
{
    const GlobalFuncInfo* info = t->info;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    const int64_t length = sqlite3_value_bytes(value);
    if (!blob) return false;
    comp_feature* f = &t->write_feature;
    f->feature_shape.coordref = nullptr;
    JXS_comp_feature_free(f);
    memset(f, 0, sizeof *f);
    int wkb_type = 0, st = 0;
    // The decoders store the blob's SRID into the coordinate reference they find; the table's
    // record keeps its own.
    const int32_t kept_srid = t->coordref->srid;
    f->feature_shape.coordref = t->coordref;
    if (info->is_geopackage) {
        st = db_geopackage_blob_to_compressed_feature(blob, length, info->is_little_endian, f, &wkb_type);
    } else {
        int sql_type = 0;
        st = db_blob_to_compressed_feature(blob, length, f, &sql_type);
        if (!st) wkb_type = S_ShapeSqlTypeToWkbType(sql_type);
    }
    t->coordref->srid = kept_srid;
    if (!st) {
        SgsShapeSetActive(&f->feature_shape);
        st = JXS_feature_uncompress(1, f, nullptr);
    }
    char message[512];
    if (st) {
        if (db_jx_error_get_string(st, message)) snprintf(message, sizeof message, "unknown error");
        S_vogr_set_error(t, "Error %s (%d) when converting a geometry blob.", message, st);
        return false;
    }
    if (!S_geometry_agrees(t->layer_code, wkb_type)) {
        S_vogr_set_error(t, "Geometry of WKB type %d does not match the geometry type (%d) of column %s of %s.", wkb_type,
                         t->layer_code, t->geometry_column, t->table_name);
        return false;
    }
    int32_t size = 0, written = 0;
    SgStatus s = SgShapeGetWkbSize(&f->feature_shape, &size);
    if (!s && !S_vogr_reserve_wkb(t, size)) s = SG_OUT_OF_MEMORY;
    if (!s) s = SgShapeToWkb(&f->feature_shape, size, &written, t->wkb);
    if (s) {
        const int number = JXS_map_shape_error_to_kiv(s);
        if (db_jx_error_get_string(number, message)) snprintf(message, sizeof message, "unknown error");
        S_vogr_set_error(t, "Error %s (%d) when converting a geometry blob.", message, number);
        return false;
    }
    OGRGeometryH g = nullptr;
    OGRErr r = GDAL_CALL(info, OGR_G_CreateFromWkb)(t->wkb, t->srs, &g, written);
    if (r == OGRERR_NONE) r = GDAL_CALL(info, OGR_F_SetGeomFieldDirectly)(feature, t->geometry_field, g);
    else if (g) GDAL_CALL(info, OGR_G_DestroyGeometry)(g);
    if (r != OGRERR_NONE) {
        S_vogr_set_error(t, "OGR Error (%d) when converting a geometry blob.", r);
        return false;
    }
    return true;
}

// Sets an integer value on field I; false with the message set when the field cannot hold it.
bool S_set_integer(VogrTable* t, OGRFeatureH feature, int i, sqlite3_int64 value)
{
    const GlobalFuncInfo* info = t->info;
    if (value >= INT_MIN && value <= INT_MAX) {
        GDAL_CALL(info, OGR_F_SetFieldInteger)(feature, i, static_cast<int>(value));
        return true;
    }
    const int type = S_field_type(t, i);
    if (type == 2) {
        GDAL_CALL(info, OGR_F_SetFieldDouble)(feature, i, static_cast<double>(value));
        return true;
    }
    if (type == 4 || type == 12) {  // text and 64-bit integer fields take the decimal text whole
        char text[32];
        snprintf(text, sizeof text, "%lld", value);
        GDAL_CALL(info, OGR_F_SetFieldString)(feature, i, text);
        return true;
    }
    OGRFieldDefnH field = GDAL_CALL(info, OGR_FD_GetFieldDefn)(t->definition, i);
    const char* name = field ? GDAL_CALL(info, OGR_Fld_GetNameRef)(field) : nullptr;
    S_vogr_set_error(t, "Value %lld does not fit the 32-bit integer field \"%s\".", value, name ? name : "");
    return false;
}

bool S_set_attribute(VogrTable* t, OGRFeatureH feature, int i, sqlite3_value* v)
{
    const GlobalFuncInfo* info = t->info;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return S_set_integer(t, feature, i, sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
        const int type = S_field_type(t, i);
        if (!info->is_geopackage && type >= 9 && type <= 11) {
            struct tm date {};
            if (db_julian_day_to_kiv_date(&date, sqlite3_value_double(v)) == 0)
                GDAL_CALL(info, OGR_F_SetFieldDateTime)(feature, i, date.tm_year + 1900, date.tm_mon + 1, date.tm_mday,
                                                        date.tm_hour, date.tm_min, date.tm_sec, 1);
        } else {
            GDAL_CALL(info, OGR_F_SetFieldDouble)(feature, i, sqlite3_value_double(v));
        }
        return true;
    }
    case SQLITE_TEXT: {
        const int type = S_field_type(t, i);
        if (info->is_geopackage && type >= 9 && type <= 11) {
            const auto* text = static_cast<const WChar*>(sqlite3_value_text16(v));
            struct tm date {};
            if (text && db_ISO8601_date_to_kiv_date(text, &date) == 0)
                GDAL_CALL(info, OGR_F_SetFieldDateTime)(feature, i, date.tm_year + 1900, date.tm_mon + 1, date.tm_mday,
                                                        date.tm_hour, date.tm_min, date.tm_sec, 100);
        } else if (const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v))) {
            GDAL_CALL(info, OGR_F_SetFieldString)(feature, i, text);
        }
        return true;
    }
    case SQLITE_BLOB:
        GDAL_CALL(info, OGR_F_SetFieldBinary)(feature, i, sqlite3_value_bytes(v), sqlite3_value_blob(v));
        return true;
    default: return true;
    }
}

// A new feature from the values of an insert or update, or null (message set when known).
OGRFeatureH S_OGR_feature_from_values(VogrTable* t, int argc, sqlite3_value** argv)
{
    const GlobalFuncInfo* info = t->info;
    OGRFeatureH feature = GDAL_CALL(info, OGR_F_Create)(t->definition);
    if (!feature) return nullptr;
    bool ok = true;
    for (int i = 0; ok && i < t->field_count && i + 2 < argc; ++i) ok = S_set_attribute(t, feature, i, argv[i + 2]);
    const int geometry_arg = t->field_count + 2;
    if (ok && S_has_geometry(t) && geometry_arg < argc && sqlite3_value_type(argv[geometry_arg]) == SQLITE_BLOB)
        ok = S_attach_geometry(t, feature, argv[geometry_arg]);
    if (ok && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const OGRErr r = GDAL_CALL(info, OGR_F_SetFID)(feature, sqlite3_value_int64(argv[1]));
        if (r != OGRERR_NONE) {
            S_vogr_set_error(t, "OGR Error (%d) when setting FID.", r);
            ok = false;
        }
    }
    if (ok) return feature;
    GDAL_CALL(info, OGR_F_Destroy)(feature);
    return nullptr;
}

// An argument's envelope for MATCH: 0, 7, a SQLite code, or 1 with the table's message set.
int S_GeometryArgGetExtent(VogrTable* t, sqlite3_value** argv, int index, SgEnvelope* env)
{
    env->minx = env->miny = kEmptyMin;
    env->maxx = env->maxy = -kEmptyMin;
    sqlite3_value* v = argv[index];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return SQLITE_OK;
    if (type != SQLITE_BLOB) {
        S_vogr_set_error(t, "Invalid (non-geometry) argument for MATCH");
        return SQLITE_ERROR;
    }
    const int64_t length = sqlite3_value_bytes(v);
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(v));
    if (!blob && length > 0) return SQLITE_NOMEM;
    const bool gpkg = t->info->is_geopackage;
    if (!blob || length < (gpkg ? kGeoPackageBlobMin : kNativeBlobMin)) {
        S_vogr_set_error(t, "MATCH: Invalid geometry type ");
        return SQLITE_ERROR;
    }
    if (length == kEnvelopeBlobBytes && blob[0] == 1 && blob[1] == 0 && blob[2] == 0 && blob[3] == 0) {
        double d[4];
        memcpy(d, blob + 4, sizeof d);
        env->minx = d[0], env->miny = d[1], env->maxx = d[2], env->maxy = d[3];
        return SQLITE_OK;
    }
    int srid = 0, st = 0;
    if (gpkg) {
        GeoPackageBlobHeader h{};
        st = db_geopackage_blob_get_geometry_header(blob, length, &h);
        srid = h.srs_id;
    } else {
        GeometryBlobHeader h{};
        st = db_blob_get_compressed_feature_header(blob, length, &h);
        srid = h.srid;
    }
    if (st) {
        S_vogr_set_error(t, "MATCH: Invalid geometry type (status %d)", st);
        return SQLITE_ERROR;
    }
    SgCoordRef* cr = t->coordref;
    if (cr) {
        const bool undefined_pair = gpkg && (srid == 0 || srid == -1) && (t->srid == 0 || t->srid == -1);
        if (srid != t->srid && !undefined_pair) {
            S_vogr_set_error(t, "MATCH: mismatch in coordinate reference systems (%d != %d)", t->srid, srid);
            return SQLITE_ERROR;
        }
    } else {
        // A table without a geometry column: the blob's own coordinate reference.
        const int rc = S_coordref_from_srid_in(t->db, t->info, t->info->database_name, srid, &cr, &st);
        if (rc == SQLITE_NOMEM) return rc;
        if (rc != SQLITE_OK) {
            S_vogr_set_error(t, "Filter Step failed with SQLite error %d:'%s'", rc, sqlite3_errmsg(t->db));
            return rc;
        }
        if (st != 0 || !cr) {
            const int number = st == DB_SRID_NOT_FOUND ? st : JXS_map_shape_error_to_kiv(st);
            char message[512];
            if (db_jx_error_get_string(number, message)) snprintf(message, sizeof message, "unknown error");
            S_vogr_set_error(t, "Filter step failed with KIV error %d:'%s'", number, message);
            return SQLITE_ERROR;
        }
    }
    st = gpkg ? db_geopackage_blob_get_extent(blob, length, cr, env) : db_geometry_blob_get_extent(blob, length, cr, env);
    if (st) {
        S_vogr_set_error(t, "MATCH Invalid geometry type");
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

// The spatial filter of a MATCH value: 0 with *filter (may stay null for no value), or a code.
int S_spatial_filter(VogrTable* t, sqlite3_value** argv, int index, OGRGeometryH* filter)
{
    SgEnvelope e;
    const int rc = S_GeometryArgGetExtent(t, argv, index, &e);
    if (rc != SQLITE_OK) return rc;
    char* text = sqlite3_mprintf("POLYGON((%f %f, %f %f, %f %f, %f %f, %f %f))", e.minx, e.miny, e.maxx, e.miny, e.maxx,
                                 e.maxy, e.minx, e.maxy, e.minx, e.miny);
    if (!text) {
        S_vogr_set_error(t, "Unable to generate OGR filter shape (%d)", 2);
        return SQLITE_ERROR;
    }
    char* cursor = text;
    const OGRErr r = GDAL_CALL(t->info, OGR_G_CreateFromWkt)(&cursor, t->srs, filter);
    sqlite3_free(text);
    if (r != OGRERR_NONE) {
        if (*filter) GDAL_CALL(t->info, OGR_G_DestroyGeometry)(*filter);
        *filter = nullptr;
        S_vogr_set_error(t, "Unable to generate OGR filter shape (%d)", r);
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

}  // namespace vogr_rows

using namespace vogr_rows;

int S_layername_needs_quotes(const char* name)
{
    if (!name || !*name) return 0;
    if (strpbrk(name, " !\"%&'()*+,-./:;<=>?@[\\]^`{|}~")) return 1;
    if (strchr("0123456789#_$", name[0])) return 1;
    return db_check_is_sqlite_keyword(name);
}

extern "C" int S_VOGR_BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* index)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    const int geometry_column = S_has_geometry(t) ? t->field_count : -100;
    int match = -1, rowid = -1, pushable = 0;
    bool* pushed = static_cast<bool*>(sqlite3_malloc64(sizeof(bool) * (static_cast<size_t>(index->nConstraint) + 1)));
    if (!pushed) return SQLITE_NOMEM;
    for (int i = 0; i < index->nConstraint; ++i) {
        const auto& c = index->aConstraint[i];
        pushed[i] = false;
        if (!c.usable) continue;
        if (c.op == SQLITE_INDEX_CONSTRAINT_MATCH && c.iColumn == geometry_column) match = i;
        if (c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.iColumn == -1 && rowid < 0) rowid = i;
        if (!S_operator_text(c.op) || c.iColumn < 0 || c.iColumn >= t->field_count || t->name_altered[c.iColumn]) continue;
        const int type = S_field_type(t, c.iColumn);
        if (type < 0) {
            sqlite3_free(pushed);
            return SQLITE_NOMEM;
        }
        if (type == kKindInteger || type == kKindString) {
            pushed[i] = true;
            ++pushable;
        }
    }
    const double base = t->feature_count == -1 ? 1000.0 : t->feature_count == 0 ? 1.0 : static_cast<double>(t->feature_count);
    int plan = rowid >= 0 ? kPlanRowid : pushable > 0 ? kPlanStatement : kPlanScan;
    if (plan == kPlanRowid) {
        index->estimatedCost = 1.0;
        index->aConstraintUsage[rowid].argvIndex = 1;
        index->aConstraintUsage[rowid].omit = 1;
        if (match >= 0) index->aConstraintUsage[match].argvIndex = 2;
    } else if (plan == kPlanStatement) {
        size_t bytes = sizeof(VogrPlan) + sizeof(VogrConstraint) * static_cast<size_t>(pushable + 1);
        for (int i = 0; i < index->nConstraint; ++i) {
            if (!pushed[i]) continue;
            OGRFieldDefnH field = GDAL_CALL(t->info, OGR_FD_GetFieldDefn)(t->definition, index->aConstraint[i].iColumn);
            const char* name = field ? GDAL_CALL(t->info, OGR_Fld_GetNameRef)(field) : nullptr;
            bytes += (name ? strlen(name) : 0) + 1;
        }
        bytes += strlen(t->geometry_column) + 1;
        auto* p = static_cast<VogrPlan*>(sqlite3_malloc64(bytes));
        if (p) {
            memset(p, 0, bytes);
            size_t offset = sizeof(VogrPlan) + sizeof(VogrConstraint) * static_cast<size_t>(pushable + 1);
            auto* block = reinterpret_cast<char*>(p);
            for (int i = 0; i < index->nConstraint; ++i) {
                if (!pushed[i] && i != match) continue;
                VogrConstraint& r = p->records[p->count];
                r.constraint_index = i;
                r.op = index->aConstraint[i].op;
                const char* name = t->geometry_column;
                r.kind = kKindGeometry;
                if (i != match) {
                    OGRFieldDefnH field = GDAL_CALL(t->info, OGR_FD_GetFieldDefn)(t->definition, index->aConstraint[i].iColumn);
                    name = field ? GDAL_CALL(t->info, OGR_Fld_GetNameRef)(field) : "";
                    r.kind = S_field_type(t, index->aConstraint[i].iColumn);
                }
                r.name_offset = static_cast<int>(offset);
                memcpy(block + offset, name ? name : "", strlen(name ? name : "") + 1);
                offset += strlen(name ? name : "") + 1;
                ++p->count;
                index->aConstraintUsage[i].argvIndex = p->count;
                index->aConstraintUsage[i].omit = 1;
            }
            index->idxStr = reinterpret_cast<char*>(p);
            index->needToFreeIdxStr = 1;
            double share = 1.0 - 0.05 * pushable;
            if (share < 0.1) share = 0.1;
            index->estimatedCost = base * share * (match >= 0 ? 0.5 : 1.0);
        } else {
            plan = kPlanScan;
        }
    }
    if (plan == kPlanScan) {
        index->estimatedCost = base * (match >= 0 ? 0.5 : 1.0);
        if (match >= 0) {
            index->aConstraintUsage[match].argvIndex = 1;
            index->aConstraintUsage[match].omit = 1;
        }
    }
    index->idxNum = plan;
    sqlite3_free(pushed);
    return SQLITE_OK;
}

extern "C" int S_VOGR_Open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* c = static_cast<VogrCursor*>(sqlite3_malloc(sizeof(VogrCursor)));
    if (!c) return SQLITE_NOMEM;
    memset(c, 0, sizeof *c);
    c->at_end = 1;
    *out = &c->base;
    return SQLITE_OK;
}

extern "C" int S_VOGR_Close(sqlite3_vtab_cursor* base)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    S_empty_cursor(c);
    sqlite3_free(c);
    return SQLITE_OK;
}

extern "C" int S_VOGR_Filter(sqlite3_vtab_cursor* base, int plan_number, const char* idx, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    VogrTable* t = S_table(base);
    const GlobalFuncInfo* info = t->info;
    const auto* plan = reinterpret_cast<const VogrPlan*>(idx);
    S_empty_cursor(c);
    c->plan = plan_number;
    c->filtered = 1;
    int match_index = -1;
    bool fits = true;
    if (plan_number == kPlanRowid) {
        fits = argc >= 1 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc < 2 || sqlite3_value_type(argv[1]) == SQLITE_BLOB);
    } else if (plan_number == kPlanStatement) {
        for (int k = 0; plan && k < plan->count && fits; ++k) {
            fits = k < argc && S_argument_fits(plan->records[k], argv[k]);
            if (plan->records[k].kind == kKindGeometry) match_index = k;
        }
    } else if (argc >= 1) {
        fits = sqlite3_value_type(argv[0]) == SQLITE_BLOB;
        match_index = 0;
    }
    if (!fits) return SQLITE_OK;
    OGRGeometryH filter = nullptr;
    if (match_index >= 0) {
        const int rc = S_spatial_filter(t, argv, match_index, &filter);
        if (rc != SQLITE_OK) return rc;
    }
    if (plan_number == kPlanRowid) {
        OgrQuietErrors quiet(info);
        c->feature = GDAL_CALL(info, OGR_L_GetFeature)(t->layer, sqlite3_value_int64(argv[0]));
        c->at_end = c->feature ? 0 : 1;
    } else {
        int native = 1;
        bool no_rows = false;
        char* sql = S_generate_select_statement(t, plan_number == kPlanStatement ? plan : nullptr, argc, argv, &native, &no_rows);
        if (!sql) {
            if (filter) GDAL_CALL(info, OGR_G_DestroyGeometry)(filter);
            return SQLITE_NOMEM;
        }
        if (!no_rows) {
            OgrQuietErrors quiet(info);
            c->result = GDAL_CALL(info, OGR_DS_ExecuteSQL)(t->source, sql, filter, native ? nullptr : "OGRSQL");
        }
        sqlite3_free(sql);
        if (c->result) {
            c->at_end = 0;
            S_next_feature(c);
        }
    }
    if (filter) GDAL_CALL(info, OGR_G_DestroyGeometry)(filter);
    return SQLITE_OK;
}

extern "C" int S_VOGR_Next(sqlite3_vtab_cursor* base)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    if (c->plan == kPlanRowid) {
        c->at_end = 1;
        return SQLITE_OK;
    }
    S_next_feature(c);
    return SQLITE_OK;
}

extern "C" int S_VOGR_EOD(sqlite3_vtab_cursor* base) { return reinterpret_cast<VogrCursor*>(base)->at_end; }

extern "C" int S_VOGR_Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    *rowid = c->feature ? GDAL_CALL(S_table(base)->info, OGR_F_GetFID)(c->feature) : 0;
    return SQLITE_OK;
}

extern "C" int S_VOGR_Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    VogrTable* t = S_table(base);
    if (!c->feature) return sqlite3_result_null(context), SQLITE_OK;
    if (column >= 0 && column < t->field_count) return S_attribute_value(t, c->feature, column, context);
    if (column == t->field_count && S_has_geometry(t)) return S_geometry_value(t, c->feature, context);
    sqlite3_result_null(context);
    return SQLITE_OK;
}

extern "C" int S_VOGR_Update(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    const GlobalFuncInfo* info = t->info;
    if (argc == 1) {
        OGRErr r;
        {
            OgrQuietErrors quiet(info);
            r = GDAL_CALL(info, OGR_L_DeleteFeature)(t->layer, sqlite3_value_int64(argv[0]));
        }
        if (r == OGRERR_NONE) return SQLITE_OK;
        if (r == 4) S_vogr_set_error(t, "\"%s\" Driver does not support deletion of rows", t->driver);
        else S_vogr_set_error(t, "\"%s\" Driver returned error %d", t->driver, r);
        return SQLITE_ERROR;
    }
    const bool insert = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    if (!insert && !(sqlite3_value_type(argv[1]) == SQLITE_INTEGER && sqlite3_value_int64(argv[1]) == sqlite3_value_int64(argv[0]))) {
        S_vogr_set_error(t, "OGR does not support update of rowids to specific values.");
        return SQLITE_ERROR;
    }
    OGRFeatureH feature = S_OGR_feature_from_values(t, argc, argv);
    if (!feature) return SQLITE_ERROR;
    OGRErr r;
    {
        OgrQuietErrors quiet(info);
        r = insert ? GDAL_CALL(info, OGR_L_CreateFeature)(t->layer, feature) : GDAL_CALL(info, OGR_L_SetFeature)(t->layer, feature);
    }
    if (r == OGRERR_NONE && insert) *rowid = GDAL_CALL(info, OGR_F_GetFID)(feature);
    GDAL_CALL(info, OGR_F_Destroy)(feature);
    if (r == OGRERR_NONE) return SQLITE_OK;
    if (r == 4) S_vogr_set_error(t, "\"%s\" Driver does not support %s of rows", t->driver, insert ? "insertion" : "update");
    else S_vogr_set_error(t, "\"%s\" Driver returned error %d", t->driver, r);
    return SQLITE_ERROR;
}

extern "C" void S_VOGR_Match_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* t = static_cast<VogrTable*>(sqlite3_user_data(context));
    SgEnvelope a, b;
    int rc = S_GeometryArgGetExtent(t, argv, 0, &a);
    if (rc == SQLITE_OK) rc = S_GeometryArgGetExtent(t, argv, 1, &b);
    if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
    if (rc != SQLITE_OK) {
        sqlite3_result_error(context, t->base.zErrMsg ? t->base.zErrMsg : "match failed", -1);
        return;
    }
    const bool apart = a.minx > b.maxx || a.miny > b.maxy || b.minx > a.maxx || b.miny > a.maxy;
    sqlite3_result_int(context, apart ? 0 : 1);
}

extern "C" int S_VOGR_FindFunction(sqlite3_vtab* vtab, int argc, const char* name,
                                   void (**function)(sqlite3_context*, int, sqlite3_value**), void** user_data)
{
    if (argc != 2 || strcasecmp(name, "match") != 0) return 0;
    *function = S_VOGR_Match_function;
    *user_data = vtab;
    return 1;
}
