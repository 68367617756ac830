// Coordinates of geometries: the extrema of x, y, z and m of any geometry, the ordinates of a
// point, and a copy of a point with one ordinate replaced (z and m also removed). Values cross
// SQL in plane units and are stored in the system units of the geometry's coordinate reference.
#include <math.h>
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"
#include "sqlite/native_blob.h"

namespace {

// Answers SQL calls on the ordinates of geometries in three ways. Extrema come from the envelope
// for x and y and from the decoded shape for z and m. The ordinate of a point comes straight from
// its blob when the coordinate reference is cached, else from the decoded shape. The setter
// decodes the point, changes one ordinate and encodes a new result. The order of the kinds
// matters, as the workers compare them with kMaxY, kMaxZ and kZ and use kind - kMinX as an index.
enum Kind { kX = 20, kY = 21, kZ = 22, kM = 23, kMinX = 28, kMaxX, kMinY, kMaxY, kMinZ, kMaxZ, kMinM, kMaxM };

bool S_is_point_kind(int t) { return S_kind_base(t) == GEO_KIND_POINT; }

// Origin, units and rounding of an ordinate.
struct Axis {
    double origin, units, step, half;
};
// Every kind but kX, kY and kZ gets the m axis, so only the four ordinate kinds belong here, not
// the extrema. The reference is read without a null test.
Axis S_axis(const SgCoordRef* cr, int kind)
{
    switch (kind) {
    case kX: return {cr->falsex, cr->xyunits, cr->xycround, cr->xyhalfsu};
    case kY: return {cr->falsey, cr->xyunits, cr->xycround, cr->xyhalfsu};
    case kZ: return {cr->falsez, cr->zunits, cr->zcround, cr->zhalfsu};
    default: return {cr->falsem, cr->munits, cr->mcround, cr->mhalfsu};
    }
}

void S_GetShapeExtrema_Main(sqlite3_context* context, sqlite3_value** argv, int kind, const char* name)
{
    // Kinds 28 to 31 need only the envelope, so x and y return before a RowFeature is filled.
    if (kind <= kMaxY) {
        EnvRelateInfo env;
        if (!S_GeometryArg2EnvExtent(context, argv, 0, nullptr, name, 1, &env)) return;
        const SgEnvelope& e = env.envelope;
        // A minimum above its maximum marks an extent without points, which gives NULL.
        if (e.minx > e.maxx || e.miny > e.maxy) return sqlite3_result_null(context);
        // The values stand in the order of the kinds: for kMaxY, 31 - 28 = 3 picks maxy.
        const double values[] = {e.minx, e.maxx, e.miny, e.maxy};
        return sqlite3_result_double(context, values[kind - kMinX]);
    }
    RowFeature f(context);
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, f.get(), nullptr)) return;
    SgShape* s = &f.get()->feature_shape;
    const bool z = kind <= kMaxZ;
    // No shape, or a shape without the wanted array, gives NULL and not an error.
    if (s->entity == 0 || !(z ? s->zvalues : s->mvalues)) return sqlite3_result_null(context);
    double lo = 0, hi = 0;
    const SgStatus st = z ? SgShapeGetZRange(s, 0, &lo, &hi) : SgShapeGetMRange(s, 0, &lo, &hi);
    if (st) return db_report_shape_error(context, name, st, 3);
    const double v = (kind == kMinZ || kind == kMinM) ? lo : hi;
    if (isnan(v)) return sqlite3_result_null(context);
    sqlite3_result_double(context, v);
}

// x or y of a plain native point whose SRID is cached, read straight from the blob; false for
// anything else, which the general decoder handles.
bool S_plain_point_coordinate(sqlite3_context* context, sqlite3_value* arg, int kind)
{
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    if (info->is_geopackage || sqlite3_value_type(arg) != SQLITE_BLOB) return false;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(arg));
    int srid = 0, type = 0, content = 0;
    int64_t x = 0, y = 0;
    if (!blob || !db_blob_plain_point(blob, sqlite3_value_bytes(arg), &srid, &type, &content, &x, &y) ||
        !S_is_point_kind(type))
        return false;
    // Only a reference already in the cache will do. On a miss no result has been set, so the
    // caller can still take the general path.
    const SgCoordRef* cr = S_coordref_cached(info, info->database_name, srid);
    if (!cr) return false;
    const Axis a = S_axis(cr, kind);
    double v;
    SgsValueToPlane(kind == kX ? x : y, &v, a.origin, a.units, a.step, a.half);
    if (isnan(v)) sqlite3_result_null(context);
    else sqlite3_result_double(context, v);
    // True means that a result is set, NULL included, and the caller must stop.
    return true;
}

void S_GetPointCoordinate_Main(sqlite3_context* context, sqlite3_value** argv, int kind, const char* name)
{
    if ((kind == kX || kind == kY) && S_plain_point_coordinate(context, argv[0], kind)) return;
    RowFeature f(context);
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, f.get(), &type)) return;
    SgShape* s = &f.get()->feature_shape;
    // The type is tested before emptiness: an empty line is an error, while an empty point gives
    // NULL.
    if (!S_is_point_kind(type)) return db_report_message(context, "%s: Operation not valid on supplied shape type", name);
    const int64_t* values = kind == kZ ? s->zvalues : kind == kM ? s->mvalues : nullptr;
    // The test of values keeps the next line from reading values[0] through a null pointer; for x
    // and y the pointer is null and is not read.
    if (s->entity == 0 || s->numpts < 1 || (kind >= kZ && !values)) return sqlite3_result_null(context);
    const int64_t stored = kind == kX ? s->points[0].x : kind == kY ? s->points[0].y : values[0];
    const Axis a = S_axis(s->coordref, kind);
    double v;
    SgsValueToPlane(stored, &v, a.origin, a.units, a.step, a.half);
    if (isnan(v)) return sqlite3_result_null(context);
    sqlite3_result_double(context, v);
}

// Adds (or drops) the z or m array of a one-point shape; a new array is as long as the point
// array, as the shape library keeps them.
SgStatus S_ensure_array(const SgShape* s, int64_t** array, bool want)
{
    if (!want) {
        // The pointer is cleared because the setter later takes a non-null array as the sign that
        // the point has z or m.
        SgsFree(*array);
        *array = nullptr;
        return 0;
    }
    // An existing array is kept, as the caller overwrites its first element.
    if (*array) return 0;
    *array = static_cast<int64_t*>(SgsCalloc(static_cast<size_t>(s->capacity > 1 ? s->capacity : 1), sizeof(int64_t)));
    return *array ? 0 : -2018;
}

void S_SetPointCoordinate_Main(sqlite3_context* context, sqlite3_value** argv, int kind, const char* name)
{
    RowFeature f(context);
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, f.get(), &type)) return;
    SgShape* s = &f.get()->feature_shape;
    auto fail = [&](const char* format) { db_report_message(context, format, name); };
    if (!S_is_point_kind(type)) return fail("%s: Operation not valid on supplied shape type");
    if (s->entity == 0 || s->numpts < 1) return fail("%s: Operation not valid on empty geometry");
    // Text that reads as a number counts as one: '12.5' arrives as SQLITE_FLOAT, while 'abc' stays
    // text and is refused.
    const int numeric = sqlite3_value_numeric_type(argv[1]);
    // NULL removes z or m; for x and y it falls through to the message on an invalid value.
    const bool remove = numeric == SQLITE_NULL && kind >= kZ;
    int64_t value = 0;
    if (numeric == SQLITE_INTEGER || numeric == SQLITE_FLOAT) {
        const Axis a = S_axis(s->coordref, kind);
        // The conversion comes before any array or ordinate changes, so a value that cannot be
        // converted ends the call with the shape as it was read.
        if (SgStatus st = SgsValueToSystem(&value, a.origin, a.units, sqlite3_value_double(argv[1])))
            return db_report_shape_error(context, name, st, 3);
    } else if (!remove) {
        return fail("%s: Invalid coordinate value");
    }
    // The stored type follows the coordinates the point keeps.
    SgStatus st = 0;
    if (kind == kZ) st = S_ensure_array(s, &s->zvalues, !remove);
    if (kind == kM) st = S_ensure_array(s, &s->mvalues, !remove);
    if (st) return db_report_shape_error(context, name, st, 6);
    switch (kind) {
    case kX: s->points[0].x = value; break;
    case kY: s->points[0].y = value; break;
    case kZ: if (!remove) s->zvalues[0] = value; break;
    case kM: if (!remove) s->mvalues[0] = value; break;
    }
    s->flags &= ~0x38;  // cached envelope, area and length no longer hold
    const int flags = (s->zvalues ? GEO_EFLAG_Z : 0) | (s->mvalues ? GEO_EFLAG_M : 0);
    // The type runs from 4 to 7: a point with m that gains z gets 4 + 2 + 1 = 7, and one left with
    // neither gets 4.
    const int sql_type = 4 + (s->zvalues ? 2 : 0) + (s->mvalues ? 1 : 0);
    S_ResultFeature(context, name, f.get(), sql_type, flags, 6, 7, 8, nullptr);
}

}  // namespace

// The wrappers ignore the argument count, so the registration has to ensure argv[0], and argv[1]
// for the setters.
#define EXTREMA(handler, kind, name) \
    extern "C" void handler(sqlite3_context* c, int, sqlite3_value** v) { S_GetShapeExtrema_Main(c, v, kind, name); }
#define READER(handler, kind, name) \
    extern "C" void handler(sqlite3_context* c, int, sqlite3_value** v) { S_GetPointCoordinate_Main(c, v, kind, name); }
#define SETTER(handler, kind, name) \
    extern "C" void handler(sqlite3_context* c, int, sqlite3_value** v) { S_SetPointCoordinate_Main(c, v, kind, name); }

EXTREMA(S_ST_MinX_function, kMinX, "ST_MinX")
EXTREMA(S_ST_MaxX_function, kMaxX, "ST_MaxX")
EXTREMA(S_ST_MinY_function, kMinY, "ST_MinY")
EXTREMA(S_ST_MaxY_function, kMaxY, "ST_MaxY")
EXTREMA(S_ST_MinZ_function, kMinZ, "ST_MinZ")
EXTREMA(S_ST_MaxZ_function, kMaxZ, "ST_MaxZ")
EXTREMA(S_ST_MinM_function, kMinM, "ST_MinM")
EXTREMA(S_ST_MaxM_function, kMaxM, "ST_MaxM")
READER(S_ST_X_function, kX, "ST_X")
READER(S_ST_Y_function, kY, "ST_Y")
READER(S_ST_Z_function, kZ, "ST_Z")
READER(S_ST_M_function, kM, "ST_M")
SETTER(S_ST_XSet_function, kX, "ST_X")
SETTER(S_ST_YSet_function, kY, "ST_Y")
SETTER(S_ST_ZSet_function, kZ, "ST_Z")
SETTER(S_ST_MSet_function, kM, "ST_M")
