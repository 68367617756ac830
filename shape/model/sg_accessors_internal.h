// Helpers shared by the accessor sources: the common argument checks, locating one part's
// points, and the ring walk of an area part that the per-part measures use.
#pragma once

#include <stdint.h>

#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"

namespace sgacc {

// -2001 inactive, -2002 a required output missing, -2005 a negative part; else 0.
inline SgStatus check_call(const SgShape* shape, bool outputs_given, int32_t part)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!outputs_given) return SG_INVALID_POINTER;
    if (part < 0) return SG_INVALID_PART_NUMBER;
    return SG_SUCCESS;
}

// First index and size of part (from 1): -2005 no such part, -2008 an empty part.
inline SgStatus locate_part(const SgShape* shape, int32_t part, int32_t* first, int32_t* size)
{
    *first = SgsShapeGetPartOffset(shape, part);
    if (*first < 0) return SG_INVALID_PART_NUMBER;
    *size = SgsShapeGetPartSize(shape, *first);
    return *size < 1 ? SG_SHAPE_INTEGRITY_ERROR : SG_SUCCESS;
}

inline bool is_area(const SgShape* shape) { return (shape->entity & 0xFF) == SG_ENTITY_AREA; }

// Calls ring(q, s) for each ring of the area part first .. last, each closing at the last
// repetition of its start point in the part; -2008 when a ring does not close.
template <typename Ring>
SgStatus walk_part_rings(const SgShape* shape, int32_t first, int32_t last, Ring ring)
{
    const SgSimpleIntPoint* p = shape->points;
    for (int32_t q = first; q <= last;) {
        int32_t s = last;
        while (s > q && !(p[s].x == p[q].x && p[s].y == p[q].y)) --s;
        if (s == q) return SG_SHAPE_INTEGRITY_ERROR;
        ring(q, s);
        q = s + 1;
    }
    return SG_SUCCESS;
}

}  // namespace sgacc
