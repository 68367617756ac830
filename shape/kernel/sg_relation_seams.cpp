/* The relation engine's overlay calls: the line overlay, the line-area overlay and the release
 * of their results go to the overlay engines. SEAM: the shape union belongs to a later
 * operation; until SgShapeUnion exists, shape_union answers SG_NOT_IMPLEMENTED and the true
 * lines of a hybrid split report that status. Point its body at SgShapeUnion once it exists. */
#include "shape/kernel/sg_relation_seams.h"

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

SgStatus shape_union(SgShape*, SgShape*, SgShape*) { return SG_NOT_IMPLEMENTED; }

} // namespace sgrelseam
