/* SEAM: the boundary of an area as lines (one part per ring) comes from the part conversions
 * of the shape kernel, which are not built yet. Until SgShapeAsLine exists, boundary_lines
 * answers SG_NOT_IMPLEMENTED, and an intersection of areas that only touch reports that
 * status instead of their shared boundary. Replace the body with SgShapeAsLine (area, result)
 * once the kernel provides it. */
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgops {

SgStatus boundary_lines(SgShape*, SgShape*) { return SG_NOT_IMPLEMENTED; }

} // namespace sgops
