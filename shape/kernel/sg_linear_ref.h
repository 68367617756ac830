/* Linear referencing on the measures (m values) of a shape: where along a measured line or area
 * boundary a measure occurs, the pieces whose measures lie in a range, and densifying a shape so
 * that a vertex falls at every step of measure. Measures cross these functions in plane units;
 * a point whose measure is -1 (no measure) takes no part in them. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The places where the measure occurs, as up to two new shapes in a new array: first the points
 * (a point or multipoint shape), then the line pieces along which the measure holds (a line).
 * The caller frees each shape with SgShapeFree and then the array with SgsFree. A nil source, one
 * without measures and a measure that no stored measure can equal find nothing: count 0, array
 * null, status 0. -2001, -2002 (null out-pointer), -2008 (a part without points or a ring that
 * does not close), -2018, or -2004 when a result fails verification. */
SgStatus SgShapeFindAlong(SgShape* source, double measure, int32_t* count, SgShape*** shapes);
/* The same for the points and pieces whose measures lie between the two measures, given in
 * either order. Pieces run along the shape; a piece that starts or ends inside a segment starts
 * or ends at the interpolated point. Measures that come out equal answer as SgShapeFindAlong. */
SgStatus SgShapeFindBetween(SgShape* source, double measure1, double measure2, int32_t* count,
                            SgShape*** shapes);
/* Copies source into result with a vertex added at every multiple of the interval past the
 * measure of each segment's start, up to its end. Points and shapes without measures are copied
 * unchanged. 0, -2001, -2036, -2003 (interval 0, NaN or below one system unit), -2012 (more points
 * than a shape can hold), -2018, or a verification status (-2000 and -2008 as -2004); every
 * failure after the copy leaves the result empty. */
SgStatus SgShapeInterpolateByMeasures(SgShape* source, SgShape* result, double interval);

#ifdef __cplusplus
}
#endif
