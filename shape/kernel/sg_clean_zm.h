/* Kernel-internal: z values and measures of a rebuilt area taken from the area it was rebuilt
 * from. Cleaning cuts and re-links the rings in the plane only; this pass gives every vertex of
 * the result the z and measure of the input where that vertex lies on the input's boundary. */
#pragma once

#include "shape/model/sg_types.h"

namespace sgclean {

/* For each ring of out (ring form, parts parted by separators), every vertex p with the vertex
 * q that follows it takes its z and measure from the input segment a -> b of source that holds
 * the edge p -> q: a's or b's own values where p is one of them, else the values interpolated
 * along the segment by the distance from a (a measure only between two measured ends, else -1).
 * An edge that no segment holds exactly (a crossing rounded to the grid) takes the nearest
 * segment. The closing vertex of a ring takes its first vertex's values; separators z 0 and
 * measure -1. Does nothing when out has neither array or source lacks the array out has (out
 * then keeps z 0, measure -1 there). */
void carry_zm(const SgShape* source, SgShape* out);

} // namespace sgclean
