/* The relation engine's overlay calls: the line overlay, the line-area overlay and the release
 * of their results go to the overlay engines, the union of a line with itself to the shape
 * union of the overlay operations. */
#include "shape/kernel/sg_relation_seams.h"

#include "shape/operations/sg_overlay_ops.h"

namespace sgrelseam {

SgStatus linear_overlay(SgShape* line1, SgShape* line2, OverlayResult* result, SgShape** points)
{
    return SgsLinearOverlay(line1, line2, result, points);
}

SgStatus line_area_overlay(SgShape* area, SgShape* line, OverlayResult* result)
{
    return SgsLineAreaOverlay(area, line, result);
}

void free_overlay(void** block) { SgsFreeOverlay(block); }

SgStatus shape_union(SgShape* first, SgShape* second, SgShape* result) { return SgShapeUnion(first, second, result); }

} // namespace sgrelseam
