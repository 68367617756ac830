/* The overlay services the cleaning operations call back: the union of a simple line with
 * itself, which cuts it at its crossings, and the union and symmetric difference of two areas,
 * with which area cleaning joins the lobes of rings that cross themselves. The overlay lives in a
 * later layer (shape/operations), reached only through this seam. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgclean {

/* Union of a and b (the same line twice) into result: 0 or a status. */
SgStatus self_union(SgShape* a, SgShape* b, SgShape* result);

/* Union of the areas a and b into result, rebuilt and verified: 0 or a status. */
SgStatus area_union(SgShape* a, SgShape* b, SgShape* result);

/* What exactly one of the areas a and b covers into result, rebuilt and verified: 0 or a
 * status. */
SgStatus symmetric_difference(SgShape* a, SgShape* b, SgShape* result);

} // namespace sgclean
