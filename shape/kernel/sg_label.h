/* Label points: a point inside a shape and away from its boundary, for placing a label or
 * standing for the shape. An area's label point is chosen among its centre of gravity and
 * points midway between the lowest crossings of vertical lines, by how deep inside the area
 * each lies (measured with the distance search) and how near the centre of gravity it is. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Label point of an area in system units: 0, or the status of a failing centroid or distance. */
SgStatus SgsCalcAreaLabelPoint(SgShape* area, SgSimpleIntPoint* out);
/* Label point of any shape in plane units: 0, -2001, -2002, -2004 (too few points), -2006
 * (entity type without a label point), or a passed-on status. */
SgStatus SgShapeGenerateLabelPoint(SgShape* shape, SgSimplePoint* out);

#ifdef __cplusplus
}
#endif
