// Module ST_VOGR, column values: an OGR feature's geometry as the table's geometry blob (native
// or GeoPackage, restricted to the table's type filter) and its fields as SQL values (lists
// joined as text, dates as Julian days or, in a GeoPackage, as ISO 8601 text in UTC).
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/wkb.h"
#include "sqlite/date_conversions.h"
#include "sqlite/db_messages.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_columns.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"
#include "sqlite/vtab_ogr_layer_rows.h"
#include "sqlite/readable_lines.h"

namespace vogr_rows {

// A feature whose geometry exists but cannot be given in the table's system and type (its
// coordinates outside the system's range, not finite, or of another kind than the table's)
// reads as NULL, as a column value fails only for lack of memory; the reason goes to SQLite's
// error log (SQLITE_WARNING) with the table, the layer and the feature, so that it is not lost
// without a word. NUMBER is the database error number of the failure, or 0 with REASON.
int S_unreadable_geometry(VogrTable* t, OGRFeatureH feature, sqlite3_context* context, int number,
                          const char* reason)
{
    char message[512];
    if (number) {
        if (db_jx_error_get_string(number, message)) snprintf(message, sizeof message, "error %d", number);
        reason = message;
    }
    const long long id = GDAL_CALL(t->info, OGR_F_GetFID)(feature);
    sqlite3_log(SQLITE_WARNING, "ST_VOGR table %s, layer \"%s\", feature %lld: geometry read as NULL: %s",
                t->table_name, t->layer_name, id, reason);
    sqlite3_result_null(context);
    return SQLITE_OK;
}

// The geometry column of the current feature.
int S_geometry_value(VogrTable* t, OGRFeatureH feature, sqlite3_context* context)
{
    const GlobalFuncInfo* info = t->info;
    OGRGeometryH g = GDAL_CALL(info, OGR_F_GetGeomFieldRef)(feature, t->geometry_field);
    const int size = g ? GDAL_CALL(info, OGR_G_WkbSize)(g) : 0;
    if (size <= 0) return sqlite3_result_null(context), SQLITE_OK;
    if (!S_vogr_reserve_wkb(t, size)) return sqlite3_result_error_nomem(context), SQLITE_NOMEM;
    if (GDAL_CALL(info, OGR_G_ExportToWkb)(g, OGR_WKB_NDR, t->wkb) != OGRERR_NONE)
        return S_unreadable_geometry(t, feature, context, 0, "GDAL could not write it as WKB");
    comp_feature* f = &t->read_feature;
    SgShape* shape = &f->feature_shape;
    if (!t->read_ready) {
        if (S_ShapeInit(t->coordref, shape) != 0) return sqlite3_result_error_nomem(context), SQLITE_NOMEM;
        t->read_ready = 1;
    }
    int32_t wkb_type = 0;
    if (size < 5) return S_unreadable_geometry(t, feature, context, 0, "its WKB is shorter than a type word");
    if (GDAL_CALL(info, OGR_G_IsEmpty)(g)) {
        // An empty point has no form of its own in OGR's WKB (it writes 0 0, or NaN NaN): an
        // empty geometry is taken by its type word alone and stays empty.
        wkb_type = static_cast<int32_t>(S_import_GP32i(t->wkb + 1, 1));
        if (SgStatus st = SgShapeMakeNil(shape))
            return S_unreadable_geometry(t, feature, context, JXS_map_shape_error_to_kiv(st), nullptr);
    } else if (SgStatus st = S_refuse_line_on_one_place(shape, SgShapeFromWkb(t->wkb, size, &wkb_type, shape))) {
        const int number = JXS_map_shape_error_to_kiv(st);
        if (number == -999) return sqlite3_result_error_nomem(context), SQLITE_NOMEM;
        return S_unreadable_geometry(t, feature, context, number, nullptr);
    }
    uint32_t type = static_cast<uint32_t>(wkb_type);
    if (type & OGR_WKB_25D_BIT) type = (type & ~OGR_WKB_25D_BIT) + 1000;
    // Measures are not kept (no table of the module holds them): an M value reads as its 2D
    // kind, a ZM one as its Z kind, with the shape's own z as the column has it.
    if (type / 1000 == 2 || type / 1000 == 3) type -= 2000;
    if (t->type_filter) {
        const int base = static_cast<int>(type % 1000), dims = static_cast<int>(type / 1000);
        const int single = (t->type_filter + 1) / 2 > 3 ? (t->type_filter + 1) / 2 - 3 : (t->type_filter + 1) / 2;
        const bool multi_filter = t->type_filter >= 7;
        const bool ok = dims <= 1 && (base == single || (multi_filter && base == single + 3));
        if (!ok) return S_unreadable_geometry(t, feature, context, 0, "not of the table's geometry type");
    }
    // (A layer of no particular type with z, "3D Unknown", has z whatever the type's own flags.)
    const int flags = (S_EflagsFromShapeSqlType(t->shape_type) & GEO_EFLAG_Z) | (t->layer_code >= 1000 ? GEO_EFLAG_Z : 0);
    if (shape->entity != 0 && (shape->mvalues || (!flags && shape->zvalues))) {
        if (SgStatus st = static_cast<SgStatus>(S_shape_to_column_dimensions(shape, flags))) {
            const int number = JXS_map_shape_error_to_kiv(st);
            if (number == -999) return sqlite3_result_error_nomem(context), SQLITE_NOMEM;
            return S_unreadable_geometry(t, feature, context, number, nullptr);
        }
    }
    // A column of no particular type keeps each geometry's own: the type read for an empty one,
    // else the one its shape has (a polygon that cleaning split is a multipolygon).
    const bool any_type = t->layer_code % 1000 == 0;
    const bool empty = shape->entity == 0;
    // A multi value of one part read in a column of no particular type stays a multi one.
    if (any_type && !empty && type % 1000 >= 4 && type % 1000 <= 6) shape->entity |= SG_ENTITY_MULTIPART;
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
    if (rc) return S_unreadable_geometry(t, feature, context, rc, nullptr);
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
}  // namespace vogr_rows
