/* Measures of shapes in system units (planar and 3D lengths, signed area) and representative
 * points: the centre of gravity of an area's outer ring, the point midway between the two
 * lowest crossings of a vertical line with an area's first part, and the longest segment.
 * The shape model caches area and length and converts them to plane units; label points
 * choose among the centroid candidates. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lengths of the run first .. last (inclusive); z is the z value of first, read in step. */
double SgsPathLength(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last);
double SgsPathLength3D(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last,
                       const int64_t* z);

/* Whole-shape measures; 0 when a ring does not close (lengths) or for shapes without them. */
double SgsShapeLength(SgShape* shape);
double SgsShapeLength3D(const SgShape* shape);
/* Net area: outer rings count positive, holes negative. */
double SgsShapeArea(const SgShape* shape);

/* A point inside the first part of an area on the vertical line at the fraction of its x
 * range, midway between the two lowest crossings: 0, -2000 (not an area), -2004. */
SgStatus S_CalcPCentroid(double fraction, const SgShape* shape, SgSimpleIntPoint* out);
SgStatus SgsCalcPCentroid(const SgShape* shape, SgSimpleIntPoint* out);
/* Centre of gravity of the first ring: 0, -2000 (clockwise or no area), -2004. */
SgStatus SgsCalcOuterCenterOfGravity(const SgShape* shape, SgSimpleIntPoint* out);
/* First point of the longest segment of a line or area (the first of equals); null when
 * there is no segment of positive length. */
SgSimpleIntPoint* SgsLongestSegment(const SgShape* shape);

#ifdef __cplusplus
}
#endif
