// Geometries derived from one geometry: the polygon producers ST_Buffer, ST_ConvexHull and
// ST_Envelope, ST_Boundary, and the point producers ST_Centroid, ST_PointOnSurface,
// ST_StartPoint, ST_EndPoint and ST_PointN. Thin handlers pass a kind code to one body per
// family; the body decodes the argument, runs the shape library's operation into a result on
// the argument's coordinate reference and stores that as the connection's blob.
#include <limits.h>
#include <stdint.h>

#include "shape/kernel/sg_label.h"
#include "shape/kernel/sg_part_ops.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_convex_hull.h"
#include "sqlite/derived_functions.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_types.h"
#include "sqlite/interrupts.h"
#include "sqlite/native_blob.h"

namespace derived_geometries {

// Kind codes of the polygon body.
constexpr int kBuffer = 1;
constexpr int kBufferInUnit = 2;
constexpr int kConvexHull = 3;
constexpr int kEnvelope = 4;
// Kind codes of the point body.
constexpr int kCentroid = 15;
constexpr int kPointOnSurface = 16;
constexpr int kStartPoint = 17;
constexpr int kEndPoint = 18;
constexpr int kPointN = 19;

// Points of a full circle in a buffer in a named unit.
constexpr int32_t kCirclePoints = 96;
// The largest system value: the widened envelope of ST_Envelope stays within the range.
constexpr int64_t kSystemMax = int64_t{1} << 53;

// Compress flags of a result: its own z and m arrays, or the argument's kind when the result
// is nil.
int S_result_flags(const SgShape* result, int argument_type)
{
    return result->entity == SG_ENTITY_NIL && argument_type > 0
               ? S_EflagsFromShapeSqlType(argument_type)
               : (result->zvalues ? GEO_EFLAG_Z : 0) | (result->mvalues ? GEO_EFLAG_M : 0);
}

// Result steps shared by every body: sizing, compression and the blob. The result stays with
// its holder.
void S_store_result(sqlite3_context* context, const char* name, comp_feature* result, int sql_type, int flags)
{
    S_ResultFeature(context, name, result, sql_type, flags, 6, 7, 8, nullptr);
}

// Readies the held result record on the argument's coordinate reference (borrowed from the
// SRID cache). 1, or 0 with the error set.
int S_init_result(sqlite3_context* context, const char* name, SgCoordRef* coordref, comp_feature* result)
{
    if (SgStatus st = S_ShapeInit(coordref, &result->feature_shape)) {
        db_report_shape_error(context, name, st, 4);
        return 0;
    }
    return 1;
}

// Runs a buffer operation with a capacity of ten result points per input point plus 100,
// doubling it while the operation answers that it needs more room. A capacity that would pass
// the int32 range ends with the status of a capacity below 1. Each call after the first
// resumes the planar buffer from the partial unions the call before finished.
template <typename Operation>
SgStatus S_buffer_growing(const SgShape* input, Operation run)
{
    struct Resumption {
        SgBufferResume* r = SgsBufferResumeOpen();
        ~Resumption() { SgsBufferResumeClose(r); }
    } resumption;
    int64_t capacity = static_cast<int64_t>(input->numpts) * 10 + 100;
    if (capacity > INT32_MAX) return SG_INVALID_PARAM_VALUE;
    for (;;) {
        const SgStatus st = run(static_cast<int32_t>(capacity));
        if (st != SG_TOO_MANY_POINTS) return st;
        capacity *= 2;
        if (capacity > INT32_MAX) return SG_INVALID_PARAM_VALUE;
    }
}

// The envelope widened to at least 4 system units on each axis, within the system range.
void S_widen(int64_t* low, int64_t* high)
{
    if (*low != *high) return;
    *low = *low <= 3 ? 1 : *low - 2;
    *high = *high > kSystemMax - 3 ? kSystemMax : *high + 2;
}

// The counterclockwise rectangle of an envelope with extent on both axes, which is a valid
// area as it stands: no verification needed.
SgStatus S_rectangle(const SgIntEnvelope& e, SgShape* r)
{
    if (SgStatus st = SgsShapeAllocate(r, 5, 0, 0)) return st;
    const SgSimpleIntPoint ring[5] = {{e.minx, e.miny}, {e.maxx, e.miny}, {e.maxx, e.maxy}, {e.minx, e.maxy},
                                      {e.minx, e.miny}};
    for (int i = 0; i < 5; ++i) r->points[i] = ring[i];
    r->numpts = 5;
    r->entity = SG_ENTITY_AREA;
    r->envelope = e;
    SgsShapeSetExtentFlag(r, 1);
    return SG_SUCCESS;
}

// ST_Envelope: the rectangle of the argument's envelope, read from the blob without decoding
// the geometry. A native blob's envelope is taken in system units as stored, with no
// conversion to plane units and back; a GeoPackage blob's envelope is converted to system
// units. On a native connection the rectangle is written straight as a blob, byte for byte
// what the general writer makes of it.
void S_Envelope_Main(sqlite3_context* context, sqlite3_value** argv, const char* name)
{
    const bool native = !static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context))->is_geopackage;
    SgIntEnvelope system;
    EnvRelateInfo extent;
    if (native) {
        if (!S_GeometryArg2SystemExtent(context, argv, 0, name, &system, &extent.coordref)) return;
        if (system.minx > system.maxx || system.miny > system.maxy) return sqlite3_result_null(context);
    } else {
        if (!S_GeometryArg2EnvExtent(context, argv, 0, nullptr, name, 1, &extent)) return;
        const SgEnvelope& e = extent.envelope;
        if (e.minx > e.maxx || e.miny > e.maxy) return sqlite3_result_null(context);
    }
    SgStatus st = native ? SG_SUCCESS : SgsEnvelopeToSystem(extent.coordref, &extent.envelope, &system);
    if (st == SG_SUCCESS) {
        S_widen(&system.minx, &system.maxx);
        S_widen(&system.miny, &system.maxy);
    }
    if (native && st == SG_SUCCESS) {
        unsigned char blob[NATIVE_RECTANGLE_MAX];
        const int sql_type = S_EntityTypeToShapeSqlType(SG_ENTITY_AREA, 0, 0);
        const int length = db_rectangle_to_blob(extent.coordref->srid, sql_type, &system, blob);
        sqlite3_result_blob(context, blob, length, SQLITE_TRANSIENT);
        return S_note_result(context, name, blob, length);
    }
    RowFeature held(context, RowUse::result);
    comp_feature& result = *held.get();
    if (!S_init_result(context, name, extent.coordref, &result)) return;
    SgShape* r = &result.feature_shape;
    if (st == SG_SUCCESS) st = S_rectangle(system, r);
    if (st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR) st = SG_INVALID_SHAPE;
    if (st != SG_SUCCESS) return db_report_shape_error(context, name, st, 5);
    const int flags = S_result_flags(r, 0);
    const int sql_type = S_EntityTypeToShapeSqlType(r->entity, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M);
    S_store_result(context, name, &result, sql_type, flags);
}

// A buffer distance that rounds to zero system units: the message says so, with the distance
// (in the named unit when one was given) and the grid's resolution in plane units.
void S_report_distance_below_grid(sqlite3_context* context, const SgShape* s, const char* unit, double distance)
{
    const double resolution = 1.0 / s->coordref->xyunits;
    if (unit)
        return db_report_message(context,
                                 "ST_Buffer: the distance %.15g %s rounds to zero on the grid of this spatial "
                                 "reference system (resolution %.15g in its own unit)",
                                 distance, unit, resolution);
    db_report_message(context,
                      "ST_Buffer: the distance %.15g rounds to zero on the grid of this spatial reference system "
                      "(resolution %.15g)",
                      distance, resolution);
}

// The polygon body: buffers (kinds 1 and 2) and the convex hull (kind 3); ST_Envelope has its
// own body since it never decodes its argument.
void S_GeneratePolygon_Main(sqlite3_context* context, sqlite3_value** argv, int kind, const char* unit,
                            const char* name)
{
    if (kind == kEnvelope) return S_Envelope_Main(context, argv, name);
    const InterruptScope interrupts(context);
    RowFeature argument(context);
    comp_feature& f = *argument.get();
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &type)) return;
    if (SgsCancelRequested()) return; // the scope answers the interrupt
    SgShape* s = &f.feature_shape;
    double distance = 0;
    if (kind == kBuffer || kind == kBufferInUnit) {
        const int numeric = sqlite3_value_numeric_type(argv[1]);
        if (numeric != SQLITE_INTEGER && numeric != SQLITE_FLOAT)
            return db_report_message(context, "Invalid distance argument type for ST_Buffer");
        distance = sqlite3_value_double(argv[1]);
    }
    if (s->entity == SG_ENTITY_NIL) return sqlite3_result_null(context);
    RowFeature held(context, RowUse::result);
    comp_feature& result = *held.get();
    if (!S_init_result(context, name, s->coordref, &result)) return;
    SgShape* r = &result.feature_shape;
    SgStatus st;
    if (kind == kBuffer) {
        st = S_buffer_growing(s, [&](int32_t capacity) { return SgShapeGenerateBuffer(s, capacity, r, distance); });
    } else if (kind == kBufferInUnit) {
        st = S_buffer_growing(s, [&](int32_t capacity) {
            return SgShapeGenerateBufferLU(s, unit, kCirclePoints, capacity, r, distance);
        });
    } else {
        // The hull is only stored: its area and length are never read.
        st = SgsGenerateConvexHullUnmeasured(s, r);
    }
    if (st == SG_CORRIDOR_OUT_OF_RANGE && kind != kConvexHull &&
        SgsBufferDistanceRoundsToZero(s, kind == kBufferInUnit, unit, distance))
        return S_report_distance_below_grid(context, s, kind == kBufferInUnit ? unit : nullptr, distance);
    if (st == SG_INVALID_LINEAR_UNIT && kind == kBufferInUnit)
        return db_report_linear_unit_error(context, name, 5, unit);
    if (st != SG_SUCCESS) return db_report_shape_error_of(context, name, st, 5, s, nullptr);
    const int flags = S_result_flags(r, 0);
    int sql_type = GEO_KIND_POLYGON;
    if (r->entity != SG_ENTITY_NIL)
        sql_type = S_EntityTypeToShapeSqlType(r->entity, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M);
    S_store_result(context, name, &result, sql_type, flags);
}

// The SQL type of a boundary by the argument's type. An empty boundary of an argument typed
// only as geometry (or a collection) is typed by the argument's entity: a point's boundary is an
// empty point, a line's points, an area's lines, so that it reads back as text (an untyped empty
// geometry has no text).
int S_boundary_sql_type(int argument_type, int argument_entity, const SgShape* result, int flags)
{
    const int z = flags & GEO_EFLAG_Z, m = flags & GEO_EFLAG_M;
    if (result->entity == 0 && !S_kind_is_typed(argument_type)) {
        const int entity = argument_entity & ~SG_ENTITY_MULTIPART;
        if (entity == SG_ENTITY_POINT) argument_type = GEO_KIND_POINT;
        else if (entity == SG_ENTITY_LINE || entity == SG_ENTITY_SIMPLE_LINE) argument_type = GEO_KIND_LINESTRING;
        else if (entity == SG_ENTITY_AREA) argument_type = GEO_KIND_POLYGON;
    }
    const bool linear = S_kind_is_linear(argument_type);
    const bool areal = S_kind_is_areal(argument_type);
    if (linear) return S_EntityTypeToShapeSqlType(SG_ENTITY_POINT | SG_ENTITY_MULTIPART, z, m);
    // The boundary of an empty area is an empty set of lines: typed by the result's entity, a
    // nil result would get the untyped code, which no text writer can name.
    if (areal) return S_EntityTypeToShapeSqlType(result->entity ? result->entity : SG_ENTITY_LINE | SG_ENTITY_MULTIPART, z, m);
    const int base = S_kind_base(argument_type);
    if (base == GEO_KIND_POINT || base == GEO_KIND_MULTIPOINT) return S_EntityTypeToShapeSqlType(SG_ENTITY_POINT, z, m);
    return 0;
}

void S_Boundary_Main(sqlite3_context* context, sqlite3_value** argv)
{
    const char* name = "ST_Boundary";
    RowFeature argument(context);
    comp_feature& f = *argument.get();
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &type)) return;
    SgShape* s = &f.feature_shape;
    RowFeature held(context, RowUse::result);
    comp_feature& result = *held.get();
    if (!S_init_result(context, name, s->coordref, &result)) return;
    SgShape* r = &result.feature_shape;
    // An area whose rings touch gives its rings as the text shows them: a hole through one of
    // its own vertices again is two rings there, not one line through that vertex twice.
    sgmodel::OwnedShape copy;
    SgShape* rings = s;
    SgStatus st = sgmodel::area_in_ring_form(s, copy, rings);
    if (st == SG_SUCCESS) st = SgShapeGenerateBoundary(rings, r);
    if (st != SG_SUCCESS) return db_report_shape_error(context, name, st, 5);
    const int flags = S_result_flags(r, -1);
    S_store_result(context, name, &result, S_boundary_sql_type(type, s->entity, r, flags), flags);
}

// The index of the point that ST_StartPoint, ST_EndPoint or ST_PointN takes; -1 when n names
// no point.
int32_t S_point_index(int kind, sqlite3_value** argv, int32_t count)
{
    if (kind == kStartPoint) return 0;
    if (kind == kEndPoint) return count - 1;
    if (sqlite3_value_numeric_type(argv[1]) != SQLITE_INTEGER) return -1;
    const int64_t n = sqlite3_value_int64(argv[1]);
    return n >= 1 && n <= count ? static_cast<int32_t>(n - 1) : -1;
}

// The point a point body makes, in plane units with its z and m (NaN when absent).
SgStatus S_make_point(int kind, SgShape* s, int32_t index, SgShape* result)
{
    SgSimplePoint p{};
    if (kind == kCentroid) {
        SgStatus st;
        if (s->numpts > 0 || !SgShapeIsParametric(s)) {
            SgEnvelope e;
            if ((st = SgShapeGetExtent(s, 0, &e))) return st;
            p = {(e.minx + e.maxx) * 0.5, (e.miny + e.maxy) * 0.5};
        } else if ((st = SgShapeGenerateLabelPoint(s, &p))) {
            return st;
        }
        return SgShapeGeneratePoint(1, &p, nullptr, nullptr, result);
    }
    if (kind == kPointOnSurface) {
        if (SgStatus st = SgShapeGenerateLabelPoint(s, &p)) return st;
        return SgShapeGeneratePoint(1, &p, nullptr, nullptr, result);
    }
    double z = 0, m = 0;
    const int64_t* zin = s->zvalues ? &s->zvalues[index] : nullptr;
    const int64_t* min = s->mvalues ? &s->mvalues[index] : nullptr;
    const SgStatus st = SgsSimplePointsToPlane(s->coordref, 1, 0, &s->points[index], zin, min, &p, &z, &m);
    if (st) return st;
    return SgShapeGeneratePoint(1, &p, s->zvalues ? &z : nullptr, s->mvalues ? &m : nullptr, result);
}

void S_GeneratePoint_Main(sqlite3_context* context, sqlite3_value** argv, int kind, const char* name)
{
    RowFeature argument(context);
    comp_feature& f = *argument.get();
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &type)) return;
    SgShape* s = &f.feature_shape;
    auto fail_message = [&](const char* format) { db_report_message(context, format, name); };
    const bool areal = kind == kCentroid || kind == kPointOnSurface;
    const bool accepted = areal ? S_kind_is_areal(type) : S_kind_base(type) == GEO_KIND_LINESTRING;
    if (!accepted) return fail_message("%s Operation not valid on supplied shape type");
    if (s->entity == SG_ENTITY_NIL) return sqlite3_result_null(context);
    int32_t index = 0;
    if (kind == kStartPoint || kind == kEndPoint || kind == kPointN) {
        index = S_point_index(kind, argv, s->numpts);
        if (index < 0) return fail_message("ST_PointN: Invalid N");
    }
    RowFeature held(context, RowUse::result);
    comp_feature& result = *held.get();
    if (!S_init_result(context, name, s->coordref, &result)) return;
    SgShape* r = &result.feature_shape;
    const SgStatus st = S_make_point(kind, s, index, r);
    if (st != SG_SUCCESS) return db_report_shape_error(context, name, st, 5);
    const int flags = S_result_flags(r, type);
    S_store_result(context, name, &result,
                   S_EntityTypeToShapeSqlType(SG_ENTITY_POINT, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M), flags);
}

}  // namespace derived_geometries

extern "C" void S_ST_Buffer_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    derived_geometries::S_GeneratePolygon_Main(context, argv, derived_geometries::kBuffer, nullptr, "ST_Buffer");
}

extern "C" void S_ST_BufferLU_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[2]) != SQLITE_TEXT)
        return db_report_message(context, "Invalid type for argument 3 for ST_Buffer");
    const auto* unit = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    if (!unit) return sqlite3_result_error_nomem(context);
    derived_geometries::S_GeneratePolygon_Main(context, argv, derived_geometries::kBufferInUnit, unit, "ST_Buffer");
}

extern "C" void S_ST_ConvexHull_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    using derived_geometries::kConvexHull;
    derived_geometries::S_GeneratePolygon_Main(context, argv, kConvexHull, nullptr, "ST_ConvexHull");
}

extern "C" void S_ST_Envelope_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    derived_geometries::S_GeneratePolygon_Main(context, argv, derived_geometries::kEnvelope, nullptr, "ST_Envelope");
}

extern "C" void S_ST_Boundary_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    derived_geometries::S_Boundary_Main(context, argv);
}

extern "C" void S_ST_Centroid_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    derived_geometries::S_GeneratePoint_Main(context, argv, derived_geometries::kCentroid, "ST_Centroid");
}

extern "C" void S_ST_PointOnSurface_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    derived_geometries::S_GeneratePoint_Main(context, argv, derived_geometries::kPointOnSurface, "ST_PointOnSurface");
}

extern "C" void S_ST_StartPoint_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    derived_geometries::S_GeneratePoint_Main(context, argv, derived_geometries::kStartPoint, "ST_StartPoint");
}

extern "C" void S_ST_EndPoint_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    derived_geometries::S_GeneratePoint_Main(context, argv, derived_geometries::kEndPoint, "ST_EndPoint");
}

extern "C" void S_ST_PointN_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    derived_geometries::S_GeneratePoint_Main(context, argv, derived_geometries::kPointN, "ST_PointN");
}
