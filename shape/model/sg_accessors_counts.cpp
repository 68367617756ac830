// Counts of a shape: points of the shape, a part or a ring (separators left out), rings of
// the shape or of a part, and parts with rings. Parametric shapes count their one ring.
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_accessors_internal.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_part_count.h"

namespace {

using namespace sgacc;

// Finds the part by its offset and size, then narrows to one ring when the shape is an area and
// ring is above 0. For points and lines the ring number is ignored; for an area a ring of 0 or
// below counts the whole part.
SgStatus points_of_part(SgShape* shape, int32_t part, int32_t ring, int32_t* count)
{
    if (shape->entity == SG_ENTITY_NIL) return SG_INVALID_PART_NUMBER;
    // Each point of a point shape is a part of its own, so the part number is checked against
    // numpts and the count is 1.
    if (shape->entity & SG_ENTITY_POINT) {
        if (part > shape->numpts) return SG_INVALID_PART_NUMBER;
        *count = 1;
        return SG_SUCCESS;
    }
    const int32_t first = SgsShapeGetPartOffset(shape, part);
    if (first < 0) return SG_INVALID_PART_NUMBER;
    const int32_t size = SgsShapeGetPartSize(shape, first);
    if (!is_area(shape) || ring <= 0) {
        *count = size;
        return SG_SUCCESS;
    }
    // The ring lookups take an inclusive last index: a part that starts at 10 with 5 points ends
    // at 14.
    const int32_t last = first + size - 1;
    const int32_t start = SgsShapeGetSubPartOffset(shape, first, last, ring);
    if (start < 0) return SG_INVALID_PART_NUMBER;
    const int32_t ring_size = SgsShapeGetSubPartSize(shape, start, last, nullptr, 0);
    if (ring_size < 1) return SG_INVALID_PART_NUMBER;
    *count = ring_size;
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgShapeGetNumPoints(SgShape* shape, int32_t part, int32_t ring, int32_t* count)
{
    if (SgStatus st = check_call(shape, count != nullptr, part)) return st;
    if (SgShapeIsParametric(shape)) {
        int32_t n = 0;
        const SgStatus st = SgsShapeGetNumParametricPts(shape, part, ring, &n);
        if (st != SG_SUCCESS) return st;
        // A count of 0 is not answered as such but falls through to the stored points below.
        if (n > 0) {
            *count = n;
            return SG_SUCCESS;
        }
    }
    if (part > 0) return points_of_part(shape, part, ring, count);
    // One separator entry stands between neighbouring parts, so 12 entries in 3 parts hold 12 - 3
    // + 1 = 10 points.
    if (shape->entity == SG_ENTITY_NIL) *count = 0;
    else if ((shape->entity & 0x101) == SG_ENTITY_MULTIPART)
        *count = shape->numpts - sgmodel::part_count(shape) + 1;
    else *count = shape->numpts;
    return SG_SUCCESS;
}

SgStatus SgShapeGetNumSubParts(SgShape* shape, int32_t part, int32_t* count)
{
    if (SgStatus st = check_call(shape, count != nullptr, part)) return st;
    if (SgShapeIsParametric(shape)) return SgsShapeGetNumParametricSubParts(shape, part, count);
    // A nil shape answers 0 rings even for a part above 0, whereas SgShapeGetNumPoints refuses
    // such a part.
    if (shape->entity == SG_ENTITY_NIL) {
        *count = 0;
        return SG_SUCCESS;
    }
    if (part > 0) {
        const int32_t first = SgsShapeGetPartOffset(shape, part);
        if (first < 0) return SG_INVALID_PART_NUMBER;
        if (!is_area(shape)) {
            *count = 1;
            return SG_SUCCESS;
        }
        const int32_t size = SgsShapeGetPartSize(shape, first);
        // A ring closes on a repetition of its start point, so a part of fewer than two points
        // cannot hold one.
        if (size < 2) return SG_SHAPE_INTEGRITY_ERROR;
        const int32_t rings = SgsShapeGetSubPartCount(shape, first, first + size - 1);
        if (rings <= 0) return SG_SHAPE_INTEGRITY_ERROR;
        *count = rings;
        return SG_SUCCESS;
    }
    int32_t parts = 0, rings = 0;
    SgsShapeGetPartCounts(shape, &parts, &rings);
    if (rings <= 0) return SG_SHAPE_INTEGRITY_ERROR;
    *count = rings;
    return SG_SUCCESS;
}

SgStatus SgShapeGetNumParts(SgShape* shape, int32_t* parts, int32_t* rings)
{
    if (SgStatus st = check_call(shape, parts != nullptr, 0)) return st;
    if (SgShapeIsParametric(shape)) return SgsShapeGetNumParametricParts(shape, parts, rings);
    // Ring counts need the area's own walk only when the caller asked for them; rings may be null.
    // Outside areas each part counts as one ring.
    if (is_area(shape) && rings) return SgsShapeGetPartCounts(shape, parts, rings);
    const int32_t count = sgmodel::part_count(shape);
    *parts = count;
    if (rings) *rings = count;
    return SG_SUCCESS;
}

}  // extern "C"
