// The overlay functions of two geometries: ST_Union, ST_Intersection, ST_Difference and
// ST_SymDifference (also named ST_SymmetricDiff). One body decodes both arguments on the first
// one's coordinate reference, runs the shape library's overlay into a result on that
// reference and stores it.
#include <stdint.h>

#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay_ops.h"
#include "sqlite/derived_functions.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_types.h"
#include "sqlite/interrupts.h"
#include "sqlite/spatial_relations.h"

namespace overlay_functions {

// Kind codes of the overlay body.
constexpr int kDifference = 5;
constexpr int kIntersection = 6;
constexpr int kSymDifference = 7;
constexpr int kUnion = 8;

// Copies SRC over the result. The copy writes the source's coordinate reference into the
// result's when the two differ, so the result borrows the source's for the copy and keeps its
// own (the connection's cached record, never written) afterwards.
SgStatus S_copy_into(SgShape* result, const SgShape* src)
{
    SgCoordRef* kept = result->coordref;
    result->coordref = src->coordref;
    const SgStatus st = SgShapeDuplicate(src, result);
    result->coordref = kept;
    return st;
}

// The common part of the two shapes of the highest dimension up to the lower of theirs: a
// polygon and a line meet in a line, two polygons that overlap and touch elsewhere in their
// area. An empty common part leaves the result empty.
SgStatus S_intersect(SgShape* a, SgShape* b, SgShape* result)
{
    int32_t count = 0;
    SgShape** common = nullptr;
    SgStatus st = SgShapeIntersect(a, b, &count, &common);
    if (st == SG_SUCCESS) {
        const int da = S_GetShapeDimension(a), db = S_GetShapeDimension(b);
        int status = 0;
        const int chosen = S_FindHighestShapeDimension(da < db ? da : db, count, common, &status);
        if (chosen == -2) st = status;
        else if (chosen >= 0) st = S_copy_into(result, common[chosen]);
    }
    SgShapeFreeArray(count, common);
    return st;
}

SgStatus S_run(int kind, SgShape* a, SgShape* b, SgShape* result)
{
    switch (kind) {
    case kUnion: return SgShapeUnion(a, b, result);
    case kDifference: return SgShapeDifference(a, b, result);
    case kSymDifference: return SgShapeSymmetricalDifference(a, b, result);
    default: return S_intersect(a, b, result);
    }
}

void S_Overlay_Main(sqlite3_context* context, sqlite3_value** argv, int kind, const char* name)
{
    const InterruptScope interrupts(context);
    // Both arguments decode into the connection's per-row storage, the result is built in it.
    RowFeature first(context), second(context);
    comp_feature &a = *first.get(), &b = *second.get();
    int type_a = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &a, &type_a)) return;
    if (SgsCancelRequested()) return; // the scope answers the interrupt
    if (!S_GeometryArg2Feature(context, argv, 1, a.feature_shape.coordref, name, &b, nullptr)) return;
    if (SgsCancelRequested()) return;
    RowFeature held(context, RowUse::result);
    comp_feature& result = *held.get();
    SgShape* r = &result.feature_shape;
    if (SgStatus st = S_ShapeInit(a.feature_shape.coordref, r)) return db_report_shape_error(context, name, st, 4);
    SgStatus st = S_run(kind, &a.feature_shape, &b.feature_shape, r);
    if (st == SG_SUCCESS) st = SgsShapeDropRepeatedSegments(r);
    if (st != SG_SUCCESS) {
        // Shapes of incompatible kinds (a polygon and a point for a union) have no answer.
        if (st == SG_INCOMPATIBLE_SHAPES) return sqlite3_result_null(context);
        return db_report_shape_error(context, name, st, 5);
    }
    const bool empty = r->entity == SG_ENTITY_NIL;
    const int flags =
        empty ? S_EflagsFromShapeSqlType(type_a) : (r->zvalues ? GEO_EFLAG_Z : 0) | (r->mvalues ? GEO_EFLAG_M : 0);
    const int sql_type =
        empty ? type_a : S_EntityTypeToShapeSqlType(r->entity, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M);
    S_ResultFeature(context, name, &result, sql_type, flags, 5, 5, 6, nullptr);
}

}  // namespace overlay_functions

extern "C" void S_ST_Union_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    overlay_functions::S_Overlay_Main(context, argv, overlay_functions::kUnion, "ST_Union");
}

extern "C" void S_ST_Intersection_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    overlay_functions::S_Overlay_Main(context, argv, overlay_functions::kIntersection, "ST_Intersection");
}

extern "C" void S_ST_Difference_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    overlay_functions::S_Overlay_Main(context, argv, overlay_functions::kDifference, "ST_Difference");
}

// Registered under both ST_SymDifference and ST_SymmetricDiff; reports as ST_SymDifference.
extern "C" void S_ST_SymDifference_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    overlay_functions::S_Overlay_Main(context, argv, overlay_functions::kSymDifference, "ST_SymDifference");
}
