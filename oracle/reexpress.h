/* Moving a shape between coordinate references of one coordinate system (the relation,
 * overlay and reprojection entries of morvane share it). */
#pragma once

#include "shape/model/sg_shape.h"

namespace mv_reexpress {

/* Converts the runs of points between separators from one reference's system units to
 * another's, in place. */
SgStatus regrid(SgShape* s, const SgCoordRef* from, const SgCoordRef* to);
/* Both references without a coordinate system, equal systems, or projected systems equal but
 * for their names. */
bool same_system(const SgCoordRef* a, const SgCoordRef* b);

}  // namespace mv_reexpress
