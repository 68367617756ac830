/* The overlay services the relation engine calls back: two lines into shared and one-sided
 * pieces, a line cut by an area, and the union of a line with itself, all from the overlay of
 * shape/operations, a later layer reached only through these seams. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"
#include "shape/operations/sg_overlay.h"

namespace sgrelseam {

/* What an overlay hands back: every shape lives in block; a null shape is an empty piece. */
using OverlayResult = SgOverlayResult;

/* Pieces of line1 and line2 in common, only in line1, only in line2; points receives the
 * shape of their crossing points, inside the same block. */
SgStatus linear_overlay(SgShape* line1, SgShape* line2, OverlayResult* result, SgShape** points);
/* common: the pieces of line inside area; first_only: the pieces outside it. */
SgStatus line_area_overlay(SgShape* area, SgShape* line, OverlayResult* result);
/* Frees *block and clears it. */
void free_overlay(void** block);
/* Union of two shapes of one dimension into result. */
SgStatus shape_union(SgShape* first, SgShape* second, SgShape* result);

} // namespace sgrelseam
