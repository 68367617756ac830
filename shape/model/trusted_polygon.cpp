// Trusted areas from plane coordinates: the parts are converted into the shape with separators
// between them and lightly normalised; unless the caller skips it, rings that touch at a shared
// vertex are verified as well, and cleaned when verification finds a repairable fault.
#include "shape/model/trusted_polygon.h"

#include <cstdint>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_joined_rings.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/model/trusted_polygon_internal.h"

namespace {

// Offsets start at 0 and rise strictly below n, so every part holds points and stays inside
// the room reserved for it.
bool offsets_ok(int32_t n, int32_t k, const int32_t* offsets)
{
    if (k < 2) return true;
    if (offsets[0] != 0) return false;
    for (int32_t i = 1; i < k; ++i)
        if (offsets[i] <= offsets[i - 1] || offsets[i] >= n) return false;
    return true;
}

void drop_unused_arrays(SgShape* s, bool z, bool m)
{
    if (!z) {
        SgsFree(s->zvalues);
        s->zvalues = nullptr;
    }
    if (!m) {
        SgsFree(s->mvalues);
        s->mvalues = nullptr;
    }
}

SgStatus convert_parts(int32_t n, int32_t k, const int32_t* offsets, const SgSimplePoint* xy,
                       const double* z, const double* m, SgShape* s)
{
    int32_t at = 0;
    for (int32_t i = 0; i < k; ++i) {
        if (i > 0) {
            s->points[at] = SgSimpleIntPoint{-1, 0};
            if (s->zvalues) s->zvalues[at] = 0;
            if (s->mvalues) s->mvalues[at] = -1;
            ++at;
        }
        const int32_t first = k == 1 ? 0 : offsets[i];
        const int32_t count = (i + 1 < k ? offsets[i + 1] : n) - first;
        if (SgStatus st = SgsSimplePointsToSystemNoNaNTest(
                s->coordref, count, xy + first, z ? z + first : nullptr, m ? m + first : nullptr,
                s->points + at, s->zvalues ? s->zvalues + at : nullptr,
                s->mvalues ? s->mvalues + at : nullptr))
            return st;
        at += count;
    }
    s->numpts = at;
    return SG_SUCCESS;
}

// Rings that touch need the full verification; rings that do not are taken as they are.
SgStatus check_touching_rings(SgShape* s)
{
    if (SgStatus st = SgShapeSetInclusionsAreRings(s, 1)) return st;
    bool joined = false;
    if (SgStatus st = sgk::has_joined_rings(s, &joined)) return st;
    if (!joined) return SgShapeSetInclusionsAreRings(s, 0);
    const SgStatus st = SgsShapeVerify(s);
    return SgsIsCleanableStatus(st) ? sgmodel::cleaning_cause(sgmodel::clean_area_in_place(s), st) : st;
}

}  // namespace

extern "C" {

SgStatus SgShapeGeneratePolygonFromTrusted(int32_t n, int32_t k, const int32_t* offsets,
                                           const SgSimplePoint* points, const double* z,
                                           const double* m, int skip, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (n < 1 || k < 1) return SG_INVALID_PARAM_VALUE;
    if (!points || (k > 1 && !offsets)) return SG_INVALID_POINTER;
    if (!offsets_ok(n, k, offsets)) return SG_INVALID_PART_OFFSET;
    SgsShapeMakeEmpty(shape);
    drop_unused_arrays(shape, z != nullptr, m != nullptr);
    // Room as the ring re-parsing of a later verification may need it, sized in 64 bits.
    const int64_t room = static_cast<int64_t>(k) + n / 3 * static_cast<int64_t>(5) + 5;
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(shape, static_cast<int32_t>(room), z != nullptr, m != nullptr))
        return st;
    if (SgStatus st = convert_parts(n, k, offsets, points, z, m, shape)) {
        SgsShapeMakeEmpty(shape);
        return st;
    }
    shape->entity = static_cast<int16_t>(k > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    if (SgStatus st = sgtrusted::light_normalise(shape)) return st;
    if (skip) return SG_SUCCESS;
    return check_touching_rings(shape);
}

}  // extern "C"
