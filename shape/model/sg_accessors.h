/* The read side of a shape in plane units: coordinate reference and parametric kind,
 * envelope, z and measure ranges, area, length and 3D length of the whole shape (cached in
 * the record) or of one part (computed each time), point lists with part and ring offsets,
 * and the counts of points, parts and rings. Parts are numbered from 1 (0: the whole
 * shape), rings within an area part from 1. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Ring option of the point lists: write the rings of areas from last point to first. */
#define SG_RING_OPTION_REVERSE 2

SgStatus SgShapeGetCoordRef(const SgShape* shape, SgCoordRef* coordref);
SgStatus SgShapeGetParametricType(const SgShape* shape, int32_t* kind);

SgStatus SgShapeGetExtent(SgShape* shape, int32_t part, SgEnvelope* envelope);
SgStatus SgShapeGetZRange(SgShape* shape, int32_t part, double* zmin, double* zmax);
SgStatus SgShapeGetMRange(SgShape* shape, int32_t part, double* mmin, double* mmax);
SgStatus SgShapeGetLength(SgShape* shape, int32_t part, double* length);
SgStatus SgShapeGet3DLength(SgShape* shape, int32_t part, double* length);
SgStatus SgShapeGetArea(SgShape* shape, int32_t part, double* area);

/* Points without separators; offsets are indices into points. Size points (and z, m) by
 * SgShapeGetNumPoints, part offsets by the part count and ring offsets by the ring count. */
SgStatus SgShapeGetAllPoints(SgShape* shape, int ring_option, int32_t* part_offsets,
                             int32_t* ring_offsets, SgSimplePoint* points, double* z, double* m);
SgStatus SgsShapeGetAllPoints(SgShape* shape, int ring_option, int truncate,
                              int32_t* part_offsets, int32_t* ring_offsets, SgSimplePoint* points,
                              double* z, double* m);
SgStatus SgShapeGetPoints(SgShape* shape, int32_t part, int ring_option, int32_t* ring_offsets,
                          SgSimplePoint* points, double* z, double* m);

SgStatus SgShapeGetNumPoints(SgShape* shape, int32_t part, int32_t ring, int32_t* count);
SgStatus SgShapeGetNumSubParts(SgShape* shape, int32_t part, int32_t* count);
SgStatus SgShapeGetNumParts(SgShape* shape, int32_t* parts, int32_t* rings);

/* The accessors above for a parametric shape (kinds 1-3; SG_INVALID_SHAPE otherwise), which
 * has one part: part above 1 answers SG_INVALID_PART_NUMBER. */
SgStatus SgsShapeGetParametricExtent(SgShape* shape, int32_t part, SgEnvelope* envelope);
SgStatus SgsShapeGetParametricArea(SgShape* shape, int32_t part, double* area);
SgStatus SgsShapeGetParametricLength(SgShape* shape, int32_t part, double* length);
SgStatus SgsShapeGetParametricZRange(SgShape* shape, int32_t part, double* zmin, double* zmax);
SgStatus SgsShapeGetParametricMRange(SgShape* shape, int32_t part, double* mmin, double* mmax);

#ifdef __cplusplus
}
#endif
