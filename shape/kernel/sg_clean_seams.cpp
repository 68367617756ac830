/* SEAM: the union of a line with itself belongs to the overlay (shape/operations), which is
 * not built yet. Until SgShapeUnion exists, the simple-line repair of verify-or-clean and the
 * clean simple-line constructor answer SG_NOT_IMPLEMENTED instead of a union. Replace the
 * body with a call to SgShapeUnion (a, b, result) once the overlay provides it. */
#include "shape/kernel/sg_clean_seams.h"

namespace sgclean {

SgStatus self_union(SgShape*, SgShape*, SgShape*) { return SG_NOT_IMPLEMENTED; }

} // namespace sgclean
