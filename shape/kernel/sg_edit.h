/* Editing of existing shapes in place: the engine (Sgs names, system units) finds points,
 * paths between two points and rings, and inserts, moves, deletes or replaces them, adds and
 * removes holes and opens a one-ring area into a simple line; every edit verifies the whole
 * shape and puts it back as it was when verification fails. The public operations (Sg names)
 * take plane units, make a parametric shape ordinary, reserve room and call the engine. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Number of parts: 0 for a nil shape, one per point for points and multipoints, 1 for any
 * other shape without points, else one more than the number of separators. */
int32_t SgsShapeGetPartCount(const SgShape* shape);

/* Engine, system units. A point matches a shape point when x and y are equal and, when the
 * shape has z values, z as well. Operations that add points answer SG_BUFFER_TOO_SMALL,
 * the shape untouched, when its arrays have no room for them (SgsShapeExtendLine needs room
 * for one more point than it adds). */
SgStatus SgsShapeAddDonut(SgShape* shape, const SgIntPoint* points, int32_t count);
SgStatus SgsShapeDeleteDonut(SgShape* shape, const SgSimpleIntPoint* point);
SgStatus SgsShapeExtendLine(SgShape* shape, const SgIntPoint* end, const SgIntPoint* points, int32_t count);
SgStatus SgsShapeMovePoint(SgShape* shape, const SgIntPoint* old_point, const SgIntPoint* new_point);
SgStatus SgsShapeDeletePoint(SgShape* shape, const SgIntPoint* point);
SgStatus SgsShapeChangePath(SgShape* shape, const SgIntPoint* start, const SgIntPoint* via,
                            const SgIntPoint* end, const SgIntPoint* points, int32_t count);
SgStatus SgsShapeDeletePath(SgShape* shape, const SgIntPoint* start, const SgIntPoint* via,
                            const SgIntPoint* end);
/* n: steps per full circle (16 .. 400, only 8 .. 96 in multiples of 4 can be drawn), its sign
 * the sense in which the arc runs; radius: signed, its sign the side of the chord on which
 * the centre lies. */
SgStatus SgsShapeReplacePathWithArc(SgShape* shape, const SgIntPoint* start, const SgIntPoint* via,
                                    const SgIntPoint* end, int32_t n, double radius);
SgStatus SgsShapeDepolygonize(SgShape* shape, const SgIntPoint* a, const SgIntPoint* b);

/* Public operations, plane units. */
SgStatus SgShapeMovePoint(SgShape* shape, const SgPoint* old_point, const SgPoint* new_point);
SgStatus SgShapeDeletePoint(SgShape* shape, const SgPoint* point);
SgStatus SgShapeExtendLine(SgShape* shape, const SgPoint* end, const SgPoint* points, int32_t count);
SgStatus SgShapeChangePath(SgShape* shape, const SgPoint* start, const SgPoint* via, const SgPoint* end,
                           const SgPoint* points, int32_t count);
SgStatus SgShapeDeletePath(SgShape* shape, const SgPoint* start, const SgPoint* via, const SgPoint* end);
SgStatus SgShapeReplacePathWithArc(SgShape* shape, const SgPoint* start, const SgPoint* via,
                                   const SgPoint* end, int32_t n, double radius);
SgStatus SgShapeAddIsland(SgShape* shape, const SgPoint* points, int32_t count);
SgStatus SgShapeDeleteIsland(SgShape* shape, const SgSimplePoint* point);

#ifdef __cplusplus
}
#endif
