// ST_LocateAlong and ST_LocateBetween: the places on a measured geometry where the measure
// equals a value or lies within a range, found by the shape library's measure searches and
// written as a multipoint or multilinestring blob (the line pieces win over single points).
#include <string.h>
#include "shape/kernel/sg_linear_ref.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/native_blob.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"

namespace {

constexpr int kLocateAlong = 26;
constexpr int kLocateBetween = 27;

bool S_is_measure(sqlite3_value* value)
{
    const int type = sqlite3_value_numeric_type(value);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// Moves a shape made by the shape library into the feature, which then borrows the
// connection's coordinate reference instead of the shape's own copy.
void S_adopt_shape(comp_feature* f, SgShape* shape, SgCoordRef* coordref)
{
    f->feature_shape = *shape;
    f->feature_shape.coordref = coordref;
    SgCoordRefFree(shape->coordref);
    memset(shape, 0, sizeof *shape);
    SgsFree(shape);
}

// The kind of a result by its entity: empty as a point, points as a multipoint, lines as a
// multilinestring, with the given dimensions.
int S_kind_of(const SgShape* s, int flags)
{
    const int entity = s->entity & 0xFF;
    int base = 0;
    if (s->numpts == 0) base = GEO_KIND_POINT;
    else if (entity == SG_ENTITY_POINT) base = GEO_KIND_MULTIPOINT;
    else if (entity == SG_ENTITY_LINE || entity == SG_ENTITY_SIMPLE_LINE) base = GEO_KIND_MULTILINESTRING;
    if (!base) return 0;
    return S_kind_with_zm(base, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M);
}

// Keeps the line result when there is one, else the point result; frees the others and the array.
SgShape* S_pick_result(int32_t count, SgShape** found)
{
    SgShape* kept = nullptr;
    if (count == 1) {
        kept = found[0];
    } else if (count == 2) {
        const bool first_is_line = (found[0]->entity & 2) != 0;
        kept = found[first_is_line ? 0 : 1];
        SgShapeFree(found[first_is_line ? 1 : 0]);
    }
    SgsFree(found);
    return kept;
}

void S_Locate_Main(sqlite3_context* context, sqlite3_value** argv, int code, const char* name, double from, double to)
{
    SgShape* shape = nullptr;
    int input_type = 0;
    if (!S_GeometryArg2Shape(context, argv, 0, nullptr, name, &shape, &input_type)) return;
    // The search reads only the measure origin and units of the reference, and its results are
    // moved onto the connection's record below: it gets a copy without the coordinate systems,
    // which it would otherwise clone into every result.
    SgCoordRef* coordref = shape->coordref;  // the connection's cached record, borrowed
    SgCoordRef bare = S_bare_coordref(*coordref);
    shape->coordref = &bare;
    int32_t count = 0;
    SgShape** found = nullptr;
    SgStatus st = code == kLocateAlong ? SgShapeFindAlong(shape, from, &count, &found)
                                       : SgShapeFindBetween(shape, from, to, &count, &found);
    shape->coordref = coordref;
    S_ShapeFree(shape);
    if (st) return db_report_shape_error(context, name, st, 4);
    SgShape* result = S_pick_result(count, found);
    comp_feature f{};
    if (result) {
        S_adopt_shape(&f, result, coordref);
    } else if ((st = S_ShapeInit(coordref, &f.feature_shape))) {
        S_FeatureFree(&f);
        return db_report_shape_error(context, name, st, 5);
    }
    const SgShape* s = &f.feature_shape;
    const int flags = s->numpts == 0 ? S_EflagsFromShapeSqlType(input_type)
                                     : (s->zvalues ? GEO_EFLAG_Z : 0) | (s->mvalues ? GEO_EFLAG_M : 0);
    const int kind = S_kind_of(s, flags);
    unsigned char* blob = nullptr;
    int64_t length = 0;
    const int ok = S_FeatureToResultBlob(context, name, &f, kind, flags, 6, 7, 8, &blob, &length);
    S_FeatureFree(&f);
    if (ok) sqlite3_result_blob64(context, blob, static_cast<sqlite3_uint64>(length), sqlite3_free);
}

}  // namespace

extern "C" void S_ST_LocateAlong_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!S_is_measure(argv[1])) return db_report_message(context, "Invalid argument type for ST_LocateAlong");
    S_Locate_Main(context, argv, kLocateAlong, "ST_LocateAlong", sqlite3_value_double(argv[1]), 0);
}

extern "C" void S_ST_LocateBetween_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (!S_is_measure(argv[1]) || !S_is_measure(argv[2]))
        return db_report_message(context, "Invalid argument type for ST_LocateBetween");
    S_Locate_Main(context, argv, kLocateBetween, "ST_LocateBetween", sqlite3_value_double(argv[1]),
                  sqlite3_value_double(argv[2]));
}
