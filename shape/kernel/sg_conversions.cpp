// Conversions between shape kinds, in place or into another shape: any shape to its points;
// any shape to a line or simple line, an area giving one line part per ring; any shape to an
// area, a line whose parts do not verify as rings being joined into one run of points that
// is cut into rings and sorted into shells and holes. A result that fails verification is
// left empty.
#include "shape/kernel/sg_part_ops.h"

#include "shape/kernel/sg_edit.h"
#include "shape/kernel/sg_part_work.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parts.h"

namespace sgconvert {

using sgparts::WorkCopy;

bool same_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

// Calls ring(first, last) for every ring of every part of an area, in order. A part whose
// first and last points meet is one ring; otherwise a ring closes at the last point of the
// part that repeats its start. SG_SHAPE_INTEGRITY_ERROR for an empty part or an open ring.
template <typename F>
SgStatus for_each_ring(const SgShape* s, F&& ring)
{
    const int32_t parts = SgsShapeGetPartCount(s);
    if (parts < 1) return SG_SHAPE_INTEGRITY_ERROR;
    for (int32_t p = 1; p <= parts; ++p) {
        const int32_t first = SgsShapeGetPartOffset(s, p);
        const int32_t size = first < 0 ? 0 : SgsShapeGetPartSize(s, first);
        if (size < 1) return SG_SHAPE_INTEGRITY_ERROR;
        const int32_t last = first + size - 1;
        if (same_xy(s->points[first], s->points[last])) {
            ring(first, last);
            continue;
        }
        for (int32_t t = first; t <= last;) {
            int32_t end = last;
            while (end > t && !same_xy(s->points[end], s->points[t])) --end;
            if (end == t) return SG_SHAPE_INTEGRITY_ERROR;
            ring(t, end);
            t = end + 1;
        }
    }
    return SG_SUCCESS;
}

// Writes every ring of the area source as a part of its own into the result.
SgStatus S_AddPolygonPointsToLine(const SgShape* source, SgShape* result)
{
    int64_t room = source->numpts;
    if (SgStatus st = for_each_ring(source, [&](int32_t, int32_t) { ++room; })) return st;
    if (room > INT32_MAX) return SG_OUT_OF_MEMORY;
    if (SgStatus st = SgsShapeAllocate(result, static_cast<int32_t>(room), result->zvalues ? 1 : 0,
                                       result->mvalues ? 1 : 0))
        return st;
    result->numpts = 0;
    return for_each_ring(source, [&](int32_t first, int32_t last) {
        int32_t k = result->numpts;
        if (k > 0) {
            result->points[k] = SgSimpleIntPoint{-1, 0};
            if (result->zvalues) result->zvalues[k] = 0;
            if (result->mvalues) result->mvalues[k] = -1;
            ++k;
        }
        for (int32_t i = first; i <= last; ++i, ++k) {
            result->points[k] = source->points[i];
            if (result->zvalues) result->zvalues[k] = source->zvalues ? source->zvalues[i] : 0;
            if (result->mvalues) result->mvalues[k] = source->mvalues ? source->mvalues[i] : -1;
        }
        result->numpts = k;
    });
}

// The tests every conversion makes, then the source copied into the result and made ordinary.
SgStatus start_conversion(SgShape* source, SgShape* result)
{
    if (!SgsShapeIsActive(source) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (source->entity == SG_ENTITY_NIL) return SG_INVALID_SHAPE;
    if (source != result) {
        if (SgStatus st = SgsShapeDuplicate(source, result)) return st;
    }
    return SgsShapeMakeNonParametric(result);
}

SgStatus verify_or_empty(SgShape* result)
{
    SgsShapeSetCalcFlags(result, 0);
    const SgStatus st = sgparts::verify_result(result);
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(result);
    return st;
}

SgStatus as_linear(SgShape* source, SgShape* result, int16_t kind)
{
    const bool was_area = source->entity == SG_ENTITY_AREA || source->entity == (SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    if (SgStatus st = start_conversion(source, result)) return st;
    if (was_area) {
        // The rings are read from a copy, since the result may be the source.
        WorkCopy rings;
        SgStatus st = rings.make(result);
        if (st == SG_SUCCESS) st = S_AddPolygonPointsToLine(rings.get(), result);
        if (st != SG_SUCCESS) {
            SgsShapeMakeEmpty(result);
            return st;
        }
    }
    result->entity = kind;
    return verify_or_empty(result);
}

}  // namespace sgconvert

extern "C" {

SgStatus SgShapeAsPoint(SgShape* source, SgShape* result)
{
    if (SgStatus st = sgconvert::start_conversion(source, result)) return st;
    result->entity = SG_ENTITY_POINT;
    sgparts::remove_separators(result);
    return sgconvert::verify_or_empty(result);
}

SgStatus SgShapeAsLine(SgShape* source, SgShape* result)
{
    return sgconvert::as_linear(source, result, SG_ENTITY_LINE);
}

SgStatus SgShapeAsSimpleLine(SgShape* source, SgShape* result)
{
    return sgconvert::as_linear(source, result, SG_ENTITY_SIMPLE_LINE);
}

SgStatus SgShapeAsPolygon(SgShape* source, SgShape* result)
{
    const int base = SgsShapeIsActive(source) ? source->entity & 0xFF : 0;
    const bool was_line = base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE;
    if (SgStatus st = sgconvert::start_conversion(source, result)) return st;
    result->entity = SG_ENTITY_AREA;
    if (!was_line) return sgconvert::verify_or_empty(result);
    // The parts as they stand, when they verify as an area.
    sgparts::WorkCopy line;
    if (SgStatus st = line.make(result)) return st;
    SgsShapeSetCalcFlags(result, 0);
    if (SgsNvelop(result) == SG_SUCCESS) {
        const SgStatus verified = SgsShapeVerify(result);
        // Memory refused is no sign that the parts do not make an area as they stand.
        if (verified == SG_SUCCESS || verified == SG_OUT_OF_MEMORY) return verified;
    }
    // Otherwise all points joined, cut into rings where they close and sorted by orientation
    // and containment, starting again from the points as they were given.
    if (SgStatus st = SgsShapeDuplicate(line.get(), result)) return st;
    sgparts::remove_separators(result);
    if (SgStatus st = SgsParsePolys(result)) return st;
    if (SgStatus st = SgsOrderShells(result)) return st;
    return sgconvert::verify_or_empty(result);
}

}  // extern "C"
