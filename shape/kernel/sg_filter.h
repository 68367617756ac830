/* Coordinate filter: weeds the vertices of lines and rings that the shape does not need to stay
 * within a tolerance of itself (Douglas-Peucker with an explicit stack), with one rule of its
 * own for the start of a closed ring. Used on whole shapes, in place by the planar buffer and
 * on single runs of points by the true-arc buffer. Tolerances are in system units. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filters one run of n points (n >= 2) into work, which has room for n entries. The kept points
 * end up at the front of work, in run order; their z and m values go to z_out and m_out (n
 * entries each) when those and z (m) are given. closed: the run is a ring whose first and last
 * points coincide. Answers the number kept; 0 when a closed ring collapses below 4 points. */
int32_t filter3d(const SgSimpleIntPoint* points, const int64_t* z, const int64_t* m, int32_t n,
                 SgSimpleIntPoint* work, int64_t* z_out, double tolerance, int64_t* m_out, int closed);
/* filter3d of an open run without z and m. */
int32_t SgsFilter(const SgSimpleIntPoint* points, int32_t n, SgSimpleIntPoint* work, double tolerance);
/* Filters every part of a line or every ring of an area in place, writing from the front of the
 * shape's own arrays. Answers the new point count (separators included), which the caller sets,
 * or -2002 (no points), -2006 (not a line or area), -2030 (a ring that does not close), -2008 (a
 * ring that collapses), -2018. A negative tolerance filters as 0. */
int32_t SgsFilterFeat(SgShape* shape, double tolerance);
/* Copies source into result and filters the copy; the result is verified. 0, -2001, -2036, or the
 * status of the copy, the filter or the verification (-2000 and -2008 of the latter as -2004);
 * every failure after the copy leaves the result empty. */
SgStatus SgShapeFilterCoordinates(const SgShape* source, SgShape* result, double tolerance);

#ifdef __cplusplus
}
#endif
