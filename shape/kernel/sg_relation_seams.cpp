/* SEAM: the overlays belong to shape/operations, which is not wired in yet. Until it is,
 * each call answers SG_NOT_IMPLEMENTED with an empty result, and the relation paths that
 * need an overlay (two non-simple lines covering each other, a plain line along an area's
 * boundary, a line meeting an area only inside segments, the true lines of a hybrid split)
 * report that status. Point OverlayResult at SgOverlayResult and the bodies at
 * SgsLinearOverlay, SgsLineAreaOverlay, SgsFreeOverlay and SgShapeUnion once they exist. */
#include "shape/kernel/sg_relation_seams.h"

#include "shape/model/sg_memory.h"

namespace sgrelseam {

SgStatus linear_overlay(SgShape*, SgShape*, OverlayResult* result, SgShape** points)
{
    if (result) *result = {};
    if (points) *points = nullptr;
    return SG_NOT_IMPLEMENTED;
}

SgStatus line_area_overlay(SgShape*, SgShape*, OverlayResult* result)
{
    if (result) *result = {};
    return SG_NOT_IMPLEMENTED;
}

void free_overlay(void** block)
{
    if (!block) return;
    SgsFree(*block);
    *block = nullptr;
}

SgStatus shape_union(SgShape*, SgShape*, SgShape*) { return SG_NOT_IMPLEMENTED; }

} // namespace sgrelseam
