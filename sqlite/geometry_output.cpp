// ST_AsText and ST_AsBinary: the geometry argument written as well-known text or binary.
// The kind the blob declares chooses the keyword (and the type of an empty geometry), so an
// empty geometry keeps its type.
#include <string.h>
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/model/wkb.h"
#include "shape/model/wkt.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"
#include "sqlite/native_blob.h"

namespace {

// WKB type of an empty geometry of the kind. The writer gives an empty point the point form
// with NaN coordinates, as other WKB writers and readers take it.
int S_empty_wkb_type(int kind)
{
    switch (kind) {
    // A generic or collection kind has no WKB type of its own: an empty collection of the
    // same dimension is the valid WKB for "nothing of any kind".
    case 0: case 28: return 7;
    case 1: case 30: return 2007;
    case 2: case 29: return 1007;
    case 3: case 31: return 3007;
    default: return S_ShapeSqlTypeToWkbType(kind);
    }
}

// The well-known binary of a plain two-dimensional native point whose SRID is cached, written
// straight from the blob; false for anything else, which the general writer handles.
bool S_plain_point_wkb(sqlite3_context* context, sqlite3_value* arg)
{
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    if (info->is_geopackage || sqlite3_value_type(arg) != SQLITE_BLOB) return false;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(arg));
    int srid = 0, kind = 0, content = 0;
    SgSimpleIntPoint stored;
    if (!blob || !db_blob_plain_point(blob, sqlite3_value_bytes(arg), &srid, &kind, &content, &stored.x, &stored.y) ||
        kind != GEO_KIND_POINT || content != 0 || SgIsPartSeparator(stored))
        return false;
    SgCoordRef* cr = S_coordref_cached(info, info->database_name, srid);
    if (!cr) return false;
    SgSimplePoint plane;
    SgsSimplePointsToPlane(cr, 1, 0, &stored, nullptr, nullptr, &plane, nullptr, nullptr);
    // Little-endian: byte order 1, type 1, x, y.
    unsigned char wkb[21] = {1, 1, 0, 0, 0};
    const double xy[2] = {plane.x, plane.y};
    for (int k = 0; k < 2; ++k) {
        uint64_t bits;
        memcpy(&bits, &xy[k], 8);
        for (int i = 0; i < 8; ++i) wkb[5 + 8 * k + i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    sqlite3_result_blob(context, wkb, sizeof wkb, SQLITE_TRANSIENT);
    return true;
}

}  // namespace

extern "C" void S_ST_AsText_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* name = "ST_AsText";
    RowFeature f(context);
    int kind = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, f.get(), &kind)) return;
    SgShape* shape = &f.get()->feature_shape;
    if (shape->entity == 0 && kind >= GEO_KIND_COLLECTION && kind <= GEO_KIND_COLLECTION + 3) {
        // An empty geometry collection (as GDAL writes one): the only collection that reads whole
        // as such. Its Z and M follow the collection row of the kinds (Z, then M).
        static const char* const kEmpty[] = {"GEOMETRYCOLLECTION EMPTY", "GEOMETRYCOLLECTION Z EMPTY",
                                             "GEOMETRYCOLLECTION M EMPTY", "GEOMETRYCOLLECTION ZM EMPTY"};
        return sqlite3_result_text(context, kEmpty[kind - GEO_KIND_COLLECTION], -1, SQLITE_STATIC);
    }
    int32_t size = 0;
    if (SgStatus st = SgShapeGetTextSize(shape, &size)) return db_report_shape_error(context, name, st, 3);
    RowOutput out(context);
    auto* text = reinterpret_cast<char*>(out.reserve(static_cast<int64_t>(size) + 1));
    if (!text) return sqlite3_result_error_nomem(context);
    if (SgStatus st = SgShapeToText(shape, kind, size + 1, text)) return db_report_shape_error(context, name, st, 4);
    sqlite3_result_text64(context, text, strlen(text), SQLITE_TRANSIENT, SQLITE_UTF8);
}

extern "C" void S_ST_AsBinary_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* name = "ST_AsBinary";
    if (S_plain_point_wkb(context, argv[0])) return;
    RowFeature f(context);
    int kind = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, f.get(), &kind)) return;
    SgShape* shape = &f.get()->feature_shape;
    if (S_kind_is_multi(kind) && shape->entity != 0 && !(shape->entity & SG_ENTITY_MULTIPART))
        shape->entity |= SG_ENTITY_MULTIPART;
    const bool empty = shape->entity == 0;
    // An empty geometry takes 9 bytes (a count of 0) and an empty or single point at most 37
    // (byte order, type and four doubles); anything else is measured.
    int32_t size = 37;
    if (!empty && !(shape->entity == 1 && shape->numpts == 1 && !shape->parametric)) {
        if (SgStatus st = SgShapeGetWkbSize(shape, &size)) return db_report_shape_error(context, name, st, 3);
    }
    RowOutput out(context);
    unsigned char* wkb = out.reserve(static_cast<int64_t>(size) + 1);
    if (!wkb) return sqlite3_result_error_nomem(context);
    int32_t written = 0;
    if (SgStatus st = SgShapeToWkbEx(shape, size + 1, empty ? S_empty_wkb_type(kind) : -1, 1, 0, &written, wkb))
        return db_report_shape_error(context, name, st, 4);
    sqlite3_result_blob64(context, wkb, static_cast<sqlite3_uint64>(written), SQLITE_TRANSIENT);
}
