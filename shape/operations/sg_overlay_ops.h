/* The overlay operations of the shape library: intersection, difference, symmetric difference
 * and the three-way overlay of any two shapes of one coordinate reference, the union of two
 * shapes of one dimension, and the clip of a shape to an envelope. They dispatch to the pair
 * overlays and to the engines of sg_overlay.h, and rescale coordinates when the engines cannot
 * settle a topology at the shapes' own resolution. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Outputs the overlay driver fills (bits may be combined; only two areas honour them). */
#define SG_OVERLAY_FIRST_ONLY 1
#define SG_OVERLAY_COMMON 2
#define SG_OVERLAY_SECOND_ONLY 4

/* Environment variables read on every call: any value counts as set. */
#define SG_ENV_MAX_RESOLUTION "SGMAXRESOVERLAY" /* overlay and union start at the finest resolution */
#define SG_ENV_SKIP_UNION_VERIFY "SGEXTRAVERIFY" /* union does not verify its result */

/* Three-way overlay: first_only and second_only are caller-created shapes whose contents are
 * replaced; *common receives a heap array of *count owned shapes (null when 0), freed with
 * SgShapeFreeArray. */
SgStatus SgShapeOverlay(SgShape* first, SgShape* second, int32_t* count, SgShape* first_only, SgShape*** common,
                        SgShape* second_only);
/* The common list alone; two areas that only touch give their shared boundary. */
SgStatus SgShapeIntersect(SgShape* first, SgShape* second, int32_t* count, SgShape*** common);
/* first minus second into result. */
SgStatus SgShapeDifference(SgShape* first, SgShape* second, SgShape* result);
/* What exactly one of the two covers, as one shape. */
SgStatus SgShapeSymmetricalDifference(SgShape* first, SgShape* second, SgShape* result);

/* A line answer of an overlay as a set of points: the second and later passes over a segment
 * (either way) are dropped and the part is cut there, so that a stretch the overlay walks
 * twice (a line out and back over it, which the grid makes of a wedge narrower than a cell)
 * is written once. Other shapes are left alone. The engines keep such walks, which cleaning
 * reads ring by ring; the SQL functions and entry points apply this to what they answer. */
SgStatus SgsShapeDropRepeatedSegments(SgShape* shape);

/* Union of two shapes of one dimension (a line and a simple line count as one). */
SgStatus SgShapeUnion(SgShape* first, SgShape* second, SgShape* result);
/* Union of two areas into a result whose arrays the caller has sized: the arrays are never
 * reallocated, and a union that needs more room answers SG_TOO_MANY_POINTS. May answer the
 * engine's -666 and -777. */
SgStatus SgsUnionBufferAreas(SgShape* first, SgShape* second, SgShape* result);

/* The shape cut to an envelope in plane units. */
SgStatus SgShapeClip(SgShape* shape, const SgEnvelope* envelope, SgShape* result);

/* The overlay driver: flags select the outputs, force_scaling 1 rescales even without the
 * environment variable. */
SgStatus S_ShapeOverlay(SgShape* first, SgShape* second, int32_t* count, SgShape* first_only, SgShape*** common,
                        SgShape* second_only, int flags, int force_scaling);
/* Maps points and envelope in place to ((x - ox) * f, (y - oy) * f) (direction 1) or back
 * (direction 0, integer division); part separators stay. */
void S_AdjustShapeResolution(SgShape* shape, int64_t factor, int64_t origin_x, int64_t origin_y, int direction);
/* The cached area when valid, else the computed area of a non-nil shape, else 0. */
double S_ShapeSafeGetArea(SgShape* shape);

#ifdef __cplusplus
}
#endif
