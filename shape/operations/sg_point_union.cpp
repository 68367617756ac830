/* Union of two point shapes: every point of both, sorted by x, y, z and m, each written once;
 * z and m are kept only when both inputs carry them. */
#include <algorithm>
#include <new>
#include <vector>

#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay.h"

extern "C" {

// Gathers the points of both inputs into one list, sorts it, drops equal neighbours and writes
// what is left; both inputs are read in full before the result is touched.
SgStatus SgsPointUnion(const SgShape* first, const SgShape* second, SgShape* result)
{
    if (!first || !second || !result) return SG_INVALID_POINTER;
    if (!(first->entity & SG_ENTITY_POINT) || !(second->entity & SG_ENTITY_POINT)) return SG_INVALID_ENTITY_TYPE;
    // One empty input is accepted, so at least one point reaches the result.
    if (first->numpts <= 0 && second->numpts <= 0) return SG_SHAPE_INTEGRITY_ERROR;
    const bool z = first->zvalues && second->zvalues, m = first->mvalues && second->mvalues;
    std::vector<SgIntPoint> all;
    try {
        // With the full total reserved, the appends below never reallocate, so running out of
        // memory for the list shows up only here.
        all.reserve(static_cast<size_t>(std::max(first->numpts, 0)) + static_cast<size_t>(std::max(second->numpts, 0)));
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    // A dropped z or m gets one constant for every point, so (1, 2, z 5) and (1, 2) without z
    // become equal and merge.
    for (const SgShape* s : {first, second})
        for (int32_t i = 0; i < s->numpts; ++i)
            all.push_back({s->points[i].x, s->points[i].y, z ? s->zvalues[i] : 0, m ? s->mvalues[i] : -1});
    std::sort(all.begin(), all.end(), [](const SgIntPoint& a, const SgIntPoint& b) { return SgsPComp3M(&a, &b) < 0; });
    // Removes only adjacent duplicates, hence the sort by the same comparison first.
    all.erase(std::unique(all.begin(), all.end(), [](const SgIntPoint& a, const SgIntPoint& b) { return SgsPComp3M(&a, &b) == 0; }),
              all.end());
    const int32_t n = static_cast<int32_t>(all.size());
    if (result->capacity < n || !result->points || (z && !result->zvalues) || (m && !result->mvalues)) {
        if (SgStatus st = SgsShapeAllocate(result, n, z ? 1 : 0, m ? 1 : 0)) return st;
    }
    for (int32_t i = 0; i < n; ++i) {
        result->points[i] = {all[static_cast<size_t>(i)].x, all[static_cast<size_t>(i)].y};
        if (z) result->zvalues[i] = all[static_cast<size_t>(i)].z;
        if (m) result->mvalues[i] = all[static_cast<size_t>(i)].m;
    }
    result->numpts = n;
    // Two coincident inputs leave n = 1, a plain point rather than a multipart one.
    result->entity = static_cast<int16_t>(n == 1 ? SG_ENTITY_POINT : SG_ENTITY_POINT | SG_ENTITY_MULTIPART);
    return SG_SUCCESS;
}

} // extern "C"
