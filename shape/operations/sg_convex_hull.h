/* Convex hull of a shape in integer system coordinates: an area, or a point or a two-point
 * simple line when the hull is degenerate. The hull starts at the highest point of the
 * envelope's left side and runs counterclockwise; points on the envelope's sides, and points
 * collinear with a hull edge between two extremes, stay in the ring. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The hull of any shape into a caller-created result whose contents are replaced; the result
 * carries no z or m and the input's coordinate reference. */
SgStatus SgShapeGenerateConvexHull(SgShape* input, SgShape* result);
/* The same hull (points, type, envelope, status) for a caller that stores it without measuring
 * it: a plain convex ring's area and length are left uncomputed and not marked valid. */
SgStatus SgsGenerateConvexHullUnmeasured(SgShape* input, SgShape* result);
/* The hull ring of an input of at least 3 points with a valid envelope into a result sized to
 * twice the input's point count: 0, SG_NO_RESULT when there is no hull to build, or
 * SG_OUT_OF_MEMORY. */
SgStatus SgsCvexHull(SgShape* input, SgShape* result);

/* Orders of points along the envelope's sides (qsort form over pointers to points):
 * left x ascending then y descending, bottom x and y ascending, right x descending then
 * y ascending, top x and y descending. */
int S_leftcomp(const void* a, const void* b);
int S_bottomcomp(const void* a, const void* b);
int S_rightcomp(const void* a, const void* b);
int S_topcomp(const void* a, const void* b);

#ifdef __cplusplus
}
#endif
