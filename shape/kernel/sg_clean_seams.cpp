/* The overlay services the cleaning operations call back: a simple line united with a copy of
 * itself is cut at its crossings by the shape union; two areas are overlaid into what only
 * one of them covers, whose two sides, which may share edges, are joined by verify-or-clean. */
#include "shape/kernel/sg_clean_seams.h"

#include "shape/kernel/sg_clean.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgclean {

SgStatus self_union(SgShape* a, SgShape* b, SgShape* result) { return SgShapeUnion(a, b, result); }

SgStatus symmetric_difference(SgShape* a, SgShape* b, SgShape* result)
{
    SgShape* second = nullptr;
    if (SgStatus st = SgShapeCreate(a->coordref, &second)) return st;
    int32_t count = 0;
    SgShape** common = nullptr;
    SgStatus st = S_ShapeOverlay(a, b, &count, result, &common, second,
                                 SG_OVERLAY_FIRST_ONLY | SG_OVERLAY_SECOND_ONLY, 0);
    SgShapeFreeArray(count, common);
    if (st == SG_SUCCESS && second->numpts > 0) {
        st = result->numpts > 0 ? SgsShapeAddPart(second, result) : SgsShapeDuplicate(second, result);
        if (st == SG_SUCCESS) st = SgsShapeVerifyOrClean(result);
    }
    SgShapeFree(second);
    return st;
}

} // namespace sgclean
