/* The kernel conversion the overlay operations need: the boundary of an area as lines, one
 * part per ring, for the intersection of areas that only touch. */
#include "shape/kernel/sg_part_ops.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgops {

SgStatus boundary_lines(SgShape* area, SgShape* result) { return SgShapeAsLine(area, result); }

} // namespace sgops
