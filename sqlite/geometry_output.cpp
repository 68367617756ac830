// ST_AsText and ST_AsBinary: the geometry argument written as well-known text or binary.
// The kind the blob declares chooses the keyword (and the type of an empty geometry), so an
// empty geometry keeps its type.
#include <string.h>
#include "shape/model/sg_shape.h"
#include "shape/model/wkb.h"
#include "shape/model/wkt.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"

namespace {

bool S_is_multi_kind(int kind) { return (kind >= 8 && kind <= 11) || (kind >= 20 && kind <= 27); }

// WKB type of an empty geometry of the kind: an empty point has no WKB form of its own and is
// written as an empty multipoint of the same dimension.
int S_empty_wkb_type(int kind)
{
    switch (kind) {
    case 4: return 4;
    case 5: return 2004;
    case 6: return 1004;
    case 7: return 3004;
    // A generic or collection kind has no WKB type of its own: an empty collection of the
    // same dimension is the valid WKB for "nothing of any kind".
    case 0: case 28: return 7;
    case 1: case 30: return 2007;
    case 2: case 29: return 1007;
    case 3: case 31: return 3007;
    default: return S_ShapeSqlTypeToWkbType(kind);
    }
}

}  // namespace

extern "C" void S_ST_AsText_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* name = "ST_AsText";
    comp_feature f;
    int kind = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &kind)) return;
    int32_t size = 0;
    if (SgStatus st = SgShapeGetTextSize(&f.feature_shape, &size)) {
        S_FeatureFree(&f);
        db_report_shape_error(context, name, st, 3);
        return;
    }
    auto* text = static_cast<char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size) + 1));
    if (!text) {
        S_FeatureFree(&f);
        sqlite3_result_error_nomem(context);
        return;
    }
    const SgStatus st = SgShapeToText(&f.feature_shape, kind, size + 1, text);
    S_FeatureFree(&f);
    if (st) {
        sqlite3_free(text);
        db_report_shape_error(context, name, st, 4);
        return;
    }
    sqlite3_result_text(context, text, -1, sqlite3_free);
}

extern "C" void S_ST_AsBinary_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* name = "ST_AsBinary";
    comp_feature f;
    int kind = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &kind)) return;
    SgShape* shape = &f.feature_shape;
    if (S_is_multi_kind(kind) && shape->entity != 0 && !(shape->entity & 0x100)) shape->entity |= 0x100;
    const bool empty = shape->entity == 0;
    int32_t size = 9;
    if (!empty) {
        if (SgStatus st = SgShapeGetWkbSize(shape, &size)) {
            S_FeatureFree(&f);
            db_report_shape_error(context, name, st, 3);
            return;
        }
    }
    auto* wkb = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size) + 1));
    if (!wkb) {
        S_FeatureFree(&f);
        sqlite3_result_error_nomem(context);
        return;
    }
    int32_t written = 0;
    const SgStatus st = SgShapeToWkbEx(shape, size + 1, empty ? S_empty_wkb_type(kind) : -1, 1, 0, &written, wkb);
    S_FeatureFree(&f);
    if (st) {
        sqlite3_free(wkb);
        db_report_shape_error(context, name, st, 4);
        return;
    }
    sqlite3_result_blob(context, wkb, written, sqlite3_free);
}
