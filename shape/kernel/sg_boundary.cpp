// Boundary of a shape: the rings of an area as a simple line; for a line the ends of its
// open parts that occur an odd number of times (the rule the relation engine applies to a
// multipart line: an end shared by an even number of part ends is interior), as a multipoint;
// nothing for points.
#include <algorithm>

#include "shape/kernel/sg_edit_work.h"
#include "shape/kernel/sg_part_ops.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"

namespace sgboundary {

struct EndPoint {
    int64_t x, y, z, m;
};

// Orders end points by x, y, z, then m.
int S_PointComp(const EndPoint& a, const EndPoint& b)
{
    const int64_t av[] = {a.x, a.y, a.z, a.m}, bv[] = {b.x, b.y, b.z, b.m};
    for (int i = 0; i < 4; ++i) {
        if (av[i] != bv[i]) return av[i] < bv[i] ? -1 : 1;
    }
    return 0;
}

EndPoint end_point(const SgShape* s, int32_t i)
{
    return {s->points[i].x, s->points[i].y, s->zvalues ? s->zvalues[i] : 0, s->mvalues ? s->mvalues[i] : 0};
}

// The first and last point of every open part into ends (room for two per part); answers
// their number.
size_t part_ends(const SgShape* s, int32_t parts, EndPoint* ends)
{
    size_t n = 0;
    for (int32_t p = 1; p <= parts; ++p) {
        const int32_t first = SgsShapeGetPartOffset(s, p);
        const int32_t size = first < 0 ? 0 : SgsShapeGetPartSize(s, first);
        if (size < 1) continue;
        const int32_t last = first + size - 1;
        if (s->points[first].x == s->points[last].x && s->points[first].y == s->points[last].y) continue;
        ends[n++] = end_point(s, first);
        ends[n++] = end_point(s, last);
    }
    return n;
}

SgStatus line_boundary(SgShape* source, SgShape* result)
{
    int32_t parts = 0;
    if (SgStatus st = SgShapeGetNumParts(source, &parts, nullptr)) return st;
    sged::Block<EndPoint> list(static_cast<size_t>(parts) * 2);
    if (!list.ok()) return SG_OUT_OF_MEMORY;
    EndPoint* ends = list.get();
    const size_t count_ends = part_ends(source, parts, ends);
    if (count_ends == 0) return SgShapeMakeNil(result);
    std::sort(ends, ends + count_ends, [](const EndPoint& a, const EndPoint& b) { return S_PointComp(a, b) < 0; });
    // The result has z and m exactly when the source has them.
    if (!source->zvalues) {
        SgsFree(result->zvalues);
        result->zvalues = nullptr;
    }
    if (!source->mvalues) {
        SgsFree(result->mvalues);
        result->mvalues = nullptr;
    }
    if (SgStatus st = SgShapeAllocate(result, static_cast<int32_t>(count_ends), source->zvalues ? 1 : 0,
                                      source->mvalues ? 1 : 0))
        return st;
    // Each group of equal x and y that occurs an odd number of times gives its last end
    // point: the greatest z, then m.
    int32_t count = 0;
    for (size_t i = 0; i < count_ends;) {
        size_t j = i + 1;
        while (j < count_ends && ends[j].x == ends[i].x && ends[j].y == ends[i].y) ++j;
        if ((j - i) % 2 == 1) {
            const EndPoint& e = ends[j - 1];
            result->points[count] = SgSimpleIntPoint{e.x, e.y};
            if (result->zvalues) result->zvalues[count] = e.z;
            if (result->mvalues) result->mvalues[count] = e.m;
            ++count;
        }
        i = j;
    }
    if (count == 0) return SgShapeMakeNil(result);
    result->numpts = count;
    result->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    result->flags = 0;
    SgsCoordRefMemcpy(result->coordref, source->coordref);
    return SG_SUCCESS;
}

}  // namespace sgboundary

extern "C" {

SgStatus SgShapeGenerateBoundary(SgShape* source, SgShape* result)
{
    if (!SgsShapeIsActive(source) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    // The result is rewritten, so a read-only result is refused as the source is.
    if ((source->flags & SG_FLAG_READ_ONLY) || (result->flags & SG_FLAG_READ_ONLY)) return SG_READ_ONLY_SHAPE;
    SgsShapeMakeEmpty(result);
    int32_t type = 0;
    if (SgStatus st = SgShapeGetType(source, &type)) return st;
    switch (type) {
    case SG_ENTITY_AREA:
    case SG_ENTITY_AREA | SG_ENTITY_MULTIPART: {
        // Rings that touch (parts meeting at a point, a hole on its shell) are no simple
        // line together; their boundary is then a plain line.
        const SgStatus st = SgShapeAsSimpleLine(source, result);
        return st == SG_SELF_INTERSECTING ? SgShapeAsLine(source, result) : st;
    }
    case SG_ENTITY_NIL:
    case SG_ENTITY_POINT:
    case SG_ENTITY_POINT | SG_ENTITY_MULTIPART:
        if (SgStatus st = SgShapeMakeNil(result)) return st;
        SgsCoordRefMemcpy(result->coordref, source->coordref);
        return SG_SUCCESS;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE:
    case SG_ENTITY_LINE | SG_ENTITY_MULTIPART:
    case SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART:
        return sgboundary::line_boundary(source, result);
    default:
        return SG_NO_RESULT;
    }
}

}  // extern "C"
