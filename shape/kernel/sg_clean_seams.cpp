/* The union the cleaning operations call back: a simple line united with a copy of itself is
 * cut at its crossings by the overlay's shape union. */
#include "shape/kernel/sg_clean_seams.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgclean {

SgStatus self_union(SgShape* a, SgShape* b, SgShape* result) { return SgShapeUnion(a, b, result); }

} // namespace sgclean
