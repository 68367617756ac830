// Type and flag queries of the shape record, the flag setters, the pair classification of
// the relation and overlay engines, and the point-copy helpers of the editing operations.
#include <algorithm>
#include <cstring>

#include "shape/model/sg_shape.h"

namespace {

// Answers yes-or-no questions about a shape record, switches its flag bits, and moves or copies
// single points for code that edits the arrays. The type queries go through active_and and so need
// an active shape, while the flag queries use flag_set and need only a non-null pointer. The point
// helpers at the end test neither indexes nor capacity, so callers must size the arrays first.
int active_and(const SgShape* shape, bool test)
{
    return SgsShapeIsActive(shape) && test ? 1 : 0;
}

int flag_set(const SgShape* shape, int bit)
{
    return shape && (shape->flags & bit) ? 1 : 0;
}

// Takes a mask, so several bits can switch in one call, and leaves the other flags as they were.
// The shape must not be null.
void set_flag(SgShape* shape, int bits, int on)
{
    if (on) shape->flags = static_cast<int16_t>(shape->flags | bits);
    else shape->flags = static_cast<int16_t>(shape->flags & ~bits);
}

// Row or column of the pair table: 0 point, 1 line (line and simple line alike), 2 area.
int base_class(int32_t entity)
{
    // Only the low byte counts, so bits above it do not change the class. Any other code gives -1,
    // which SgsFindComparisonType must reject before indexing the table.
    switch (entity & 0xFF) {
    case SG_ENTITY_POINT: return 0;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: return 1;
    case SG_ENTITY_AREA: return 2;
    default: return -1;
    }
}

// Row is the first shape, column the second, so order matters: line with area is [1][2] = 6, area
// with line is [2][1] = 7.
constexpr int32_t kComparisonTypes[3][3] = {{0, 1, 3}, {2, 5, 6}, {4, 7, 8}};

}  // namespace

extern "C" {

// The test argument is evaluated before active_and runs, so the s && guard is what keeps a null
// shape from being dereferenced.
int SgShapeIsNil(const SgShape* s) { return active_and(s, s && s->entity == SG_ENTITY_NIL); }
int SgShapeIsPoint(const SgShape* s) { return active_and(s, s && (s->entity & 0xFF & SG_ENTITY_POINT)); }
int SgShapeIsLine(const SgShape* s) { return active_and(s, s && (s->entity & SG_ENTITY_LINE)); }
int SgShapeIsSimpleLine(const SgShape* s) { return active_and(s, s && (s->entity & SG_ENTITY_SIMPLE_LINE)); }
int SgShapeIsPolygon(const SgShape* s) { return active_and(s, s && (s->entity & SG_ENTITY_AREA)); }
int SgShapeIsMultipart(const SgShape* s) { return active_and(s, s && (s->entity & SG_ENTITY_MULTIPART)); }
int SgShapeIs3D(const SgShape* s) { return active_and(s, s && s->zvalues); }
int SgShapeIsMeasured(const SgShape* s) { return active_and(s, s && s->mvalues); }
int SgShapeIsReadOnly(const SgShape* s) { return active_and(s, s && (s->flags & SG_FLAG_READ_ONLY)); }

// Both record and flag are required: SgsShapeMemcpy keeps the destination's own record even when
// the copied flags lack the bit.
int SgShapeIsParametric(const SgShape* s)
{
    return s && s->parametric && (s->flags & SG_FLAG_PARAMETRIC) ? 1 : 0;
}

int SgShapeIs32bitSafe(const SgShape* s)
{
    if (!SgsShapeIsActive(s)) return 0;
    // An empty shape passes before its points are touched.
    if (s->numpts <= 0) return 1;
    const SgSimpleIntPoint* begin = s->points;
    const SgSimpleIntPoint* end = begin + s->numpts;
    return std::all_of(begin, end, [](const SgSimpleIntPoint& p) {
               // Only the upper limit is tested: 2147483647 passes, 2147483648 fails, and a {-1,
               // 0} part separator passes.
               return p.x <= 2147483647 && p.y <= 2147483647;
           })
               ? 1
               : 0;
}

int SgsShapeIsExtentFlagSet(const SgShape* s) { return flag_set(s, SG_FLAG_EXTENT_VALID); }
int SgsShapeIsAreaFlagSet(const SgShape* s) { return flag_set(s, SG_FLAG_AREA_VALID); }
int SgsShapeIsLengthFlagSet(const SgShape* s) { return flag_set(s, SG_FLAG_LENGTH_VALID); }

int SgsShapeArePointsGenerated(const SgShape* s)
{
    return s && s->points && s->numpts != 0 && (s->flags & SG_FLAG_POINTS_GENERATED) ? 1 : 0;
}

SgStatus SgShapeGetType(const SgShape* s, int32_t* type)
{
    if (!SgsShapeIsActive(s)) return SG_INVALID_SHAPE_OBJECT;
    if (!type) return SG_INVALID_POINTER;
    *type = s->entity;
    return SG_SUCCESS;
}

void SgsShapeSetPointsGenerated(SgShape* s, int on) { set_flag(s, SG_FLAG_POINTS_GENERATED, on); }
void SgsShapeSetExtentFlag(SgShape* s, int on) { set_flag(s, SG_FLAG_EXTENT_VALID, on); }
void SgsShapeSetAreaFlag(SgShape* s, int on) { set_flag(s, SG_FLAG_AREA_VALID, on); }
void SgsShapeSetLengthFlag(SgShape* s, int on) { set_flag(s, SG_FLAG_LENGTH_VALID, on); }
void SgsShapeSetCalcFlags(SgShape* s, int on) { set_flag(s, SG_FLAG_CALC_MASK, on); }
void SgsShapeSetParametricShape(SgShape* s, int on) { set_flag(s, SG_FLAG_PARAMETRIC, on); }

SgStatus SgsFindComparisonType(int32_t entity_a, int32_t entity_b, int32_t* type)
{
    // Classes are checked before the pointer, so an unclassifiable code answers SG_NO_RESULT even
    // when type is null.
    const int a = base_class(entity_a);
    const int b = base_class(entity_b);
    if (a < 0 || b < 0) return SG_NO_RESULT;
    if (!type) return SG_INVALID_POINTER;
    *type = kComparisonTypes[a][b];
    return SG_SUCCESS;
}

// Opens a gap for positive delta or closes one for negative. With numpts 10, from 4 and delta 2,
// entries 4 to 9 move to 6 to 11. numpts stays unchanged, so the caller adjusts it.
void S_ShiftShapePoints(SgShape* shape, int32_t from, int32_t delta)
{
    if (delta == 0 || shape->numpts <= from) return;
    // memmove keeps overlapping ranges intact in either direction.
    const size_t n = static_cast<size_t>(shape->numpts - from);
    std::memmove(shape->points + from + delta, shape->points + from, n * sizeof(SgSimpleIntPoint));
    if (shape->zvalues) std::memmove(shape->zvalues + from + delta, shape->zvalues + from, n * sizeof(int64_t));
    if (shape->mvalues) std::memmove(shape->mvalues + from + delta, shape->mvalues + from, n * sizeof(int64_t));
}

// Needs a measure array, since mvalues is read untested; a missing z reads as 0.
void S_CopyShapePoint(const SgShape* shape, int32_t index, SgIntPoint* out)
{
    out->x = shape->points[index].x;
    out->y = shape->points[index].y;
    out->m = shape->mvalues[index];
    out->z = shape->zvalues ? shape->zvalues[index] : 0;
}

void S_CopyShapePointToShape(const SgShape* src, int32_t index, SgShape* dst, int32_t dst_index)
{
    dst->points[dst_index] = src->points[index];
    dst->mvalues[dst_index] = src->mvalues[index];
    if (dst->zvalues) dst->zvalues[dst_index] = src->zvalues ? src->zvalues[index] : 0;
}

void S_CopyPointToShape(SgIntPoint point, SgShape* dst, int32_t index)
{
    dst->points[index] = SgSimpleIntPoint{point.x, point.y};
    dst->mvalues[index] = point.m;
    if (dst->zvalues) dst->zvalues[index] = point.z;
}

}  // extern "C"
