/* The overlay services the cleaning operations call back: a simple line united with a copy of
 * itself is cut at its crossings by the shape union; the lobes of rings are united and
 * overlaid by the area engines directly, whose results (rings that may touch themselves) are
 * rebuilt into shells and holes and verified here, never cleaned again. */
#include "shape/kernel/sg_clean_seams.h"

#include <algorithm>

#include "shape/kernel/sg_clean_work.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgclean {

namespace {

SgStatus settle(SgShape* area)
{
    if (area->numpts == 0) {
        area->entity = SG_ENTITY_NIL;
        return SG_SUCCESS;
    }
    if (SgStatus st = split_touching_rings(area)) return st;
    return SgsShapeVerify(area);
}

/* Appends the points of a bare engine shape to the result as further parts. */
SgStatus append(const SgShape* piece, SgShape* result)
{
    const int64_t n = static_cast<int64_t>(result->numpts) + 1 + piece->numpts;
    if (n > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (n > result->capacity)
        if (SgStatus st = SgsShapeAllocate(result, static_cast<int32_t>(n), 0, 0)) return st;
    if (result->numpts > 0) result->points[result->numpts++] = {-1, 0};
    std::copy(piece->points, piece->points + piece->numpts, result->points + result->numpts);
    result->numpts += piece->numpts;
    result->entity = SG_ENTITY_AREA;
    return SG_SUCCESS;
}

} // namespace

SgStatus self_union(SgShape* a, SgShape* b, SgShape* result) { return SgShapeUnion(a, b, result); }

SgStatus area_union(SgShape* a, SgShape* b, SgShape* result)
{
    if (SgStatus st = SgsUnionAreas(a, b, result)) return st;
    return settle(result);
}

SgStatus symmetric_difference(SgShape* a, SgShape* b, SgShape* result)
{
    SgOverlayResult r = {};
    if (SgStatus st = SgsOverlay(a, b, &r, 0.5, 1e12)) return st;
    result->numpts = 0;
    SgStatus st = SG_SUCCESS;
    for (const SgShape* piece : {r.first_only, r.second_only})
        if (st == SG_SUCCESS && piece) st = append(piece, result);
    SgsFreeOverlay(&r.block);
    if (st != SG_SUCCESS) return st;
    return settle(result);
}

} // namespace sgclean
