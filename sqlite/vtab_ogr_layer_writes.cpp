// Module ST_VOGR, writes: the OGR feature of an insert or update, its fields set from the SQL
// values (dates from Julian days or ISO 8601 text, integers beyond 32 bits kept whole where the
// field can hold them) and its geometry converted from the table's blob through WKB, held to the
// layer as a registered column holds its values: the same SRID, a kind the layer takes (a single
// part written as the multi kind of a multi layer) and the layer's z.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <limits>
#include <time.h>
#include <string>
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/wkb.h"
#include "shape/model/sg_memory.h"
#include "sqlite/date_conversions.h"
#include "sqlite/geometry_columns.h"
#include "sqlite/geometry_measures.h"
#include "sqlite/db_messages.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"
#include "sqlite/vtab_ogr_layer_definition.h"
#include "sqlite/vtab_ogr_layer_rows.h"

namespace vogr_rows {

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

// The name of a catalog or WKB type code: its kind, then Z, M or ZM.
std::string S_type_name(int code)
{
    static const char* const kDimensions[] = {"", " Z", " M", " ZM"};
    const int base = code % 1000, dimensions = code / 1000;
    std::string name = base >= 0 && base <= 6 ? vogr_definition::kTypeNames[base] : "type " + std::to_string(code);
    if (dimensions >= 1 && dimensions <= 3) name += kDimensions[dimensions];
    return name;
}

// The SRID a blob of the connection's form names in its header; false when it has none.
bool S_blob_srid(const GlobalFuncInfo* info, const unsigned char* blob, int64_t length, int* srid)
{
    if (info->is_geopackage) {
        GeoPackageBlobHeader h;
        if (db_geopackage_blob_get_geometry_header(blob, length, &h)) return false;
        *srid = h.srs_id;
        return true;
    }
    GeometryBlobHeader h;
    if (db_blob_get_compressed_feature_header(blob, length, &h)) return false;
    *srid = h.srid;
    return true;
}

bool S_srid_undefined(int srid) { return srid == 0 || srid == -1; }

// The kind of the layer's own geometry field (0 geometry, 1 .. 6) and whether it has z.
int S_layer_type(VogrTable* t, bool* z)
{
    const GlobalFuncInfo* info = t->info;
    OGRGeomFieldDefnH field = GDAL_CALL(info, OGR_FD_GetGeomFieldDefn)(t->definition, t->geometry_field);
    const uint32_t type = field ? GDAL_CALL(info, OGR_GFld_GetType)(field) : 0;
    const uint32_t flat = type & ~OGR_WKB_25D_BIT;
    const int base = static_cast<int>(flat % 1000);
    *z = (type & OGR_WKB_25D_BIT) != 0 || flat / 1000 == 1 || flat / 1000 == 3;
    return base <= 6 ? base : 0;
}

// Step 3 of building a feature: attaches the geometry of a blob. false with the message set.
bool S_attach_geometry(VogrTable* t, OGRFeatureH feature, sqlite3_value* value)
{
    const GlobalFuncInfo* info = t->info;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    const int64_t length = sqlite3_value_bytes(value);
    if (!blob) return false;
    // The layer's coordinates are in its own system: a value of another SRID is refused as a
    // registered column refuses it, not written with its numbers read in the layer's system.
    int srid = 0;
    if (S_blob_srid(info, blob, length, &srid) && srid != t->srid &&
        !(info->is_geopackage && S_srid_undefined(srid) && S_srid_undefined(t->srid))) {
        S_vogr_set_error(t, "ST_VOGR: mismatch in coordinate reference systems (%d != %d)", t->srid, srid);
        return false;
    }
    comp_feature* f = &t->write_feature;
    f->feature_shape.coordref = nullptr;
    // The parametric record a decoder made is not freed with the feature: a blob refused after
    // decoding left it there.
    SgsFree(f->feature_shape.parametric);
    f->feature_shape.parametric = nullptr;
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
    // A native blob is taken only when it reads whole, as the SQL functions read it.
    if (!st && !info->is_geopackage) st = db_blob_check_decoded(blob, length, f, blob[8]);
    // A native area is taken only when it verifies as stored, as a geometry column takes it: one
    // whose rings cross or whose hole lies outside its shell would read back as another area.
    if (!st && !info->is_geopackage && (f->feature_shape.entity & 0xFF) == SG_ENTITY_AREA &&
        !JXS_comp_feature_is_parametric(f)) {
        int why = 0;
        const int verified = S_native_geometry_verifies(blob, length, &why, true);
        if (verified < 0) st = JXS_map_shape_error_to_kiv(SG_OUT_OF_MEMORY);
        else if (verified == 0) st = why ? why : -82;
    }
    char message[512];
    if (st) {
        if (db_jx_error_get_string(st, message)) snprintf(message, sizeof message, "unknown error");
        S_vogr_set_error(t, "Error %s (%d) when converting a geometry blob.", message, st);
        return false;
    }
    if (!S_geometry_agrees(t->layer_code, wkb_type)) {
        S_vogr_set_error(t, "Geometry of type %s does not match the geometry type %s of column %s of %s.",
                         S_type_name(wkb_type).c_str(), S_type_name(t->layer_code).c_str(), t->geometry_column,
                         t->table_name);
        return false;
    }
    // Written in the layer's own type, which a table shows as its multi kind: a single part as the
    // one part of the multi kind in a multi layer, a multi value of one part as that part in a
    // single layer; z as the layer has it (added at 0 or dropped), no measures.
    bool z = false;
    const int layer_base = S_layer_type(t, &z);
    const int value_base = static_cast<int>((static_cast<uint32_t>(wkb_type) & ~OGR_WKB_25D_BIT) % 1000);
    // In a layer of no particular type an empty value keeps its own z.
    if (layer_base == 0 && !z && f->feature_shape.entity == 0)
        z = (static_cast<uint32_t>(wkb_type) & OGR_WKB_25D_BIT) != 0 || (static_cast<uint32_t>(wkb_type) % 10000) / 1000 % 2 == 1;
    SgShape* shape = &f->feature_shape;
    SgStatus s = SgsShapeMakeNonParametric(shape);
    if (!s) s = S_shape_to_column_dimensions(shape, z ? GEO_EFLAG_Z : 0);
    if (!s && shape->entity != 0 && layer_base >= 1 && layer_base <= 3) {
        int32_t parts = 0, rings = 0;
        s = SgShapeGetNumParts(shape, &parts, &rings);
        if (!s && parts > 1) {
            // Reading cleans a polygon whose ring crosses itself into parts: say so.
            S_vogr_set_error(t, "Geometry of %d parts does not fit the %s layer of column %s of %s.%s", parts,
                             S_type_name(layer_base).c_str(), t->geometry_column, t->table_name,
                             layer_base == 3 ? " (A polygon whose ring crosses itself reads as a multipolygon.)" : "");
            return false;
        }
        shape->entity &= ~SG_ENTITY_MULTIPART;
    } else if (!s && shape->entity != 0 && layer_base >= 4) {
        shape->entity |= SG_ENTITY_MULTIPART;
    } else if (!s && shape->entity != 0 && layer_base == 0 && value_base >= 4 && value_base <= 6) {
        // A layer of no particular type takes the value's own kind: a multi value of one part
        // stays a multi one.
        shape->entity |= SG_ENTITY_MULTIPART;
    }
    int32_t size = 0, written = 0;
    if (!s && shape->entity == 0) {
        // An empty value has no well-known binary of the shape library's: it is written as the
        // empty geometry of its kind (the layer's, or its own in a layer of no particular type).
        const int base = layer_base != 0 ? layer_base : value_base >= 1 && value_base <= 6 ? value_base : 7;
        size = base == 1 ? 5 + 8 * (z ? 3 : 2) : 9;
        if (!S_vogr_reserve_wkb(t, size)) s = SG_OUT_OF_MEMORY;
        if (!s) {
            unsigned char* w = t->wkb;
            const uint32_t type = static_cast<uint32_t>(base) + (z ? 1000u : 0u);
            w[0] = 1;  // little-endian
            for (int i = 0; i < 4; ++i) w[1 + i] = static_cast<unsigned char>(type >> (8 * i));
            if (base == 1) {
                const double nan = std::numeric_limits<double>::quiet_NaN();
                for (int k = 0; k < (z ? 3 : 2); ++k) memcpy(w + 5 + 8 * k, &nan, 8);
            } else {
                memset(w + 5, 0, 4);
            }
            written = size;
        }
    }
    if (!s && shape->entity != 0) s = SgShapeGetWkbSize(shape, &size);
    if (!s && shape->entity != 0 && !S_vogr_reserve_wkb(t, size)) s = SG_OUT_OF_MEMORY;
    if (!s && shape->entity != 0) s = SgShapeToWkb(shape, size, &written, t->wkb);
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
        if (type == 0 || type == 12) {
            // GDAL would clamp or truncate a real number in an integer field (1e300 became
            // 2147483647): a whole number is written as one, any other value is refused.
            const double d = sqlite3_value_double(v);
            if (isfinite(d) && d == trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return S_set_integer(t, feature, i, static_cast<sqlite3_int64>(d));
            OGRFieldDefnH field = GDAL_CALL(info, OGR_FD_GetFieldDefn)(t->definition, i);
            const char* name = field ? GDAL_CALL(info, OGR_Fld_GetNameRef)(field) : nullptr;
            S_vogr_set_error(t, "Value %.17g does not fit the integer field \"%s\".", d, name ? name : "");
            return false;
        }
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
}  // namespace vogr_rows
