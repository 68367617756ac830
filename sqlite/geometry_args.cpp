// Decoding of geometry arguments and writing of geometry results. Every decoder either
// answers 1 with an active, uncompressed shape or has set the function's result (NULL for a
// NULL argument, else an error naming the function) and answers 0 holding nothing.
#include "sqlite/geometry_args.h"

#include <stdlib.h>
#include <string.h>
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"

namespace {

GlobalFuncInfo* S_info(sqlite3_context* context) { return static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)); }

void* S_grow(void* p, int n) { return sqlite3_realloc(p, n); }

// Undefined systems of a GeoPackage: srs_id 0 and -1 match each other.
bool S_undefined(int srid) { return srid == 0 || srid == -1; }

// Coordinate reference of an SRID through the cache; reports and answers null on failure.
SgCoordRef* S_lookup(sqlite3_context* context, const GlobalFuncInfo* name_source, int srid, const char* function)
{
    SgCoordRef* cr = nullptr;
    int status = 0;
    const int rc = S_coordref_from_srid(sqlite3_context_db_handle(context), S_info(context), name_source, srid, &cr,
                                        &status);
    if (rc != SQLITE_OK) {
        db_report_sqlite_error(context, function, rc, 1);
        return nullptr;
    }
    if (status != 0) {
        db_report_kiv_error(context, function, status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status),
                            1);
        return nullptr;
    }
    return cr;
}

void S_mismatch(sqlite3_context* context, const char* function, int given, int found)
{
    db_report_message(context, "%s: mismatch in coordinate reference systems (%d != %d)", function, given, found);
}

}  // namespace

extern "C" const unsigned char* S_ValueBlob(sqlite3_value* value, int64_t* length)
{
    static const unsigned char kNoBytes[1] = {0};
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    *length = sqlite3_value_bytes(value);
    if (*length == 0) return kNoBytes;
    return bytes;
}

extern "C" int S_ShapeInit(SgCoordRef* coordref, SgShape* shape)
{
    shape->coordref = coordref;
    shape->entity = 0;
    shape->numpts = 0;
    SgsShapeSetActive(shape);
    return SgsShapeAllocate(shape, 0, 0, 0);
}

extern "C" void S_ShapeFree(SgShape* shape)
{
    if (!shape) return;
    SgsShapeFree(shape);
    SgsFree(shape->parametric);
    shape->parametric = nullptr;
    memset(shape->magic, 0, sizeof shape->magic);
    free(shape);
}

extern "C" void S_FeatureFree(comp_feature* f)
{
    SgsFree(f->feature_shape.parametric);
    f->feature_shape.parametric = nullptr;
    f->feature_shape.coordref = nullptr;
    JXS_comp_feature_free(f);
}

extern "C" void S_free_GeometryInfo(void* info) { sqlite3_free(info); }

extern "C" void S_free_GeometryBlobInfo(void* p)
{
    auto* info = static_cast<GeometryBlobInfo*>(p);
    if (!info) return;
    sqlite3_free(info->blob);
    sqlite3_free(info);
}

extern "C" int S_GeometryArg2FeatureEx(sqlite3_context* context, sqlite3_value** argv, int index, int part,
                                       int wanted, SgCoordRef* given, const char* function, comp_feature* f,
                                       int* sql_type)
{
    if (sql_type) *sql_type = 0;
    sqlite3_value* arg = argv[index];
    if (sqlite3_value_type(arg) == SQLITE_NULL) {
        if (sql_type) *sql_type = -1;
        sqlite3_result_null(context);
        return 0;
    }
    if (sqlite3_value_type(arg) != SQLITE_BLOB) {
        db_report_message(context, "Invalid argument %d type, %s", index + 1, function);
        return 0;
    }
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    GlobalFuncInfo* info = S_info(context);
    const bool gpkg = info->is_geopackage;
    if ((!gpkg && length < NATIVE_BLOB_MIN) || (gpkg && length <= 16)) {
        db_report_message(context, "Invalid geometry blob %s", function);
        return 0;
    }
    memset(f, 0, sizeof *f);
    SgCoordRef local{};
    f->feature_shape.coordref = &local;
    int st = 0;
    if (gpkg) {
        GeoPackageBlobHeader h;
        if (db_geopackage_blob_get_geometry_header(blob, length, &h)) {
            db_report_message(context, "Invalid geometry type %s", function);
            return 0;
        }
        SgCoordRef* cr = given;
        if (given && h.srs_id != given->srid && !(S_undefined(h.srs_id) && S_undefined(given->srid))) {
            S_mismatch(context, function, given->srid, h.srs_id);
            return 0;
        }
        if (!given && !(cr = S_lookup(context, info, h.srs_id, function))) return 0;
        f->feature_shape.coordref = cr;
        int wkb_type = 0;
        // The decoder stores the blob's srs_id into the coordinate reference; the cached or
        // given record keeps its own (srs_id 0 and -1 share one).
        const int32_t kept_srid = cr->srid;
        st = db_geopackage_blob_part_to_compressed_feature(blob, length, part, wanted, info->is_little_endian, f,
                                                          &wkb_type);
        cr->srid = kept_srid;
        if (!st && sql_type) *sql_type = S_WkbTypeToShapeSqlType(wkb_type);
    } else {
        st = db_blob_to_compressed_feature(blob, length, f, sql_type);
    }
    if (st) {
        S_FeatureFree(f);
        if (st == -135) db_report_message(context, "%s: Invalid N", function);
        else db_report_kiv_error(context, function, st, 1);
        return 0;
    }
    if (!gpkg) {
        const int srid = local.srid;
        if (given && given->srid != srid) {
            S_FeatureFree(f);
            S_mismatch(context, function, given->srid, srid);
            return 0;
        }
        SgCoordRef* cr = given;
        if (!cr) {
            GlobalFuncInfo snapshot = *info;
            cr = S_lookup(context, &snapshot, srid, function);
            S_restore_execution_context(context, &snapshot);
        }
        if (!cr) {
            S_FeatureFree(f);
            return 0;
        }
        f->feature_shape.coordref = cr;
    }
    SgsShapeSetActive(&f->feature_shape);
    st = JXS_feature_uncompress(1, f, nullptr);
    if (st) {
        S_FeatureFree(f);
        db_report_kiv_error(context, function, st, 2);
        return 0;
    }
    SgsShapeSetActive(&f->feature_shape);
    return 1;
}

extern "C" int S_GeometryArg2Feature(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* given,
                                     const char* function, comp_feature* f, int* sql_type)
{
    return S_GeometryArg2FeatureEx(context, argv, index, -1, -1, given, function, f, sql_type);
}

extern "C" int S_GeometryArg2Shape(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* given,
                                   const char* function, SgShape** out, int* sql_type)
{
    *out = nullptr;
    comp_feature f;
    sqlite3_value* arg = argv[index];
    int ok = 0;
    GeoPackageBlobHeader h;
    if (S_info(context)->is_geopackage && sqlite3_value_type(arg) == SQLITE_BLOB &&
        sqlite3_value_bytes(arg) >= GEOPACKAGE_BLOB_MIN) {
        int64_t length = 0;
        const unsigned char* blob = S_ValueBlob(arg, &length);
        if (!blob) {
            sqlite3_result_error_nomem(context);
            return 0;
        }
        if (db_geopackage_blob_get_geometry_header(blob, length, &h)) {
            db_report_message(context, "Invalid geometry type %s", function);
            return 0;
        }
        if (h.wkb_type % 1000 == 7 && h.wkb_type >= 7 && h.wkb_type <= 3007) {
            // A collection answers by kind: its polygons, else its lines, else its points.
            const int polygons = h.wkb_type - 1;
            for (int wanted = polygons; wanted >= polygons - 2; --wanted) {
                if (!S_GeometryArg2FeatureEx(context, argv, index, -1, wanted, given, function, &f, sql_type)) return 0;
                ok = 1;
                if (f.feature_shape.entity != 0 || wanted == polygons - 2) break;
                S_FeatureFree(&f);
            }
        }
    }
    if (!ok && !S_GeometryArg2Feature(context, argv, index, given, function, &f, sql_type)) return 0;
    if (f.feature_shape.entity == 0) {
        S_FeatureFree(&f);
        sqlite3_result_null(context);
        return 0;
    }
    auto* shape = static_cast<SgShape*>(malloc(sizeof(SgShape)));
    if (!shape) {
        S_FeatureFree(&f);
        sqlite3_result_error_nomem(context);
        return 0;
    }
    *shape = f.feature_shape;
    memset(&f.feature_shape, 0, sizeof f.feature_shape);
    S_FeatureFree(&f);
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) {
        S_ShapeFree(shape);
        db_report_shape_error(context, function, st, 3);
        return 0;
    }
    *out = shape;
    return 1;
}

extern "C" int S_GeometryArg2EnvExtent(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* given,
                                       const char* function, int null_ends, EnvRelateInfo* out)
{
    out->envelope = {SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MAX, SG_EMPTY_ENVELOPE_MAX};
    out->coordref = given;
    sqlite3_value* arg = argv[index];
    if (sqlite3_value_type(arg) == SQLITE_NULL) {
        if (!null_ends) return 1;
        sqlite3_result_null(context);
        return 0;
    }
    if (sqlite3_value_type(arg) != SQLITE_BLOB) {
        db_report_message(context, "Invalid argument %d type, %s", index + 1, function);
        return 0;
    }
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    GlobalFuncInfo* info = S_info(context);
    const bool gpkg = info->is_geopackage;
    int srid = 0;
    bool bad = (!gpkg && length < NATIVE_BLOB_MIN) || (gpkg && length < GEOPACKAGE_BLOB_MIN);
    if (!bad && gpkg) {
        GeoPackageBlobHeader h;
        bad = db_geopackage_blob_get_geometry_header(blob, length, &h) != 0;
        srid = h.srs_id;
    } else if (!bad) {
        GeometryBlobHeader h;
        bad = db_blob_get_compressed_feature_header(blob, length, &h) != 0;
        srid = h.srid;
    }
    if (bad) {
        db_report_message(context, "%s: Invalid geometry type ", function);
        return 0;
    }
    SgCoordRef* cr = given;
    if (given && given->srid != srid && !(gpkg && S_undefined(srid) && S_undefined(given->srid))) {
        S_mismatch(context, function, given->srid, srid);
        return 0;
    }
    if (!cr && !(cr = S_lookup(context, info, srid, function))) return 0;
    const int st = gpkg ? db_geopackage_blob_get_extent(blob, length, cr, &out->envelope)
                        : db_geometry_blob_get_extent(blob, length, cr, &out->envelope);
    if (st) {
        db_report_message(context, "%s: Invalid geometry type ", function);
        return 0;
    }
    out->coordref = cr;
    return 1;
}

extern "C" int S_FeatureToResultBlob(sqlite3_context* context, const char* function, comp_feature* f, int sql_type,
                                     int flags, int alloc_site, int compress_site, int blob_site,
                                     unsigned char** blob, int64_t* length)
{
    GlobalFuncInfo* info = S_info(context);
    *blob = nullptr;
    int64_t capacity = 0;
    int st;
    if (info->is_geopackage) {
        st = db_compressed_feature_to_geopackage_blob(f, S_ShapeSqlTypeToWkbType(sql_type), S_grow,
                                                      info->is_little_endian, 0, blob, &capacity, length);
        if (st) {
            sqlite3_free(*blob);
            *blob = nullptr;
            db_report_kiv_error(context, function, st, blob_site);
            return 0;
        }
        return 1;
    }
    if ((st = JXS_comp_feature_alloc(f, f->feature_shape.numpts, flags, 0))) {
        db_report_kiv_error(context, function, st, alloc_site);
        return 0;
    }
    if ((st = JXS_feature_compress(f, flags))) {
        db_report_kiv_error(context, function, st, compress_site);
        return 0;
    }
    st = db_compressed_feature_to_blob(f, sql_type, S_grow, blob, &capacity, length);
    if (st) {
        sqlite3_free(*blob);
        *blob = nullptr;
        db_report_kiv_error(context, function, st, blob_site);
        return 0;
    }
    return 1;
}
