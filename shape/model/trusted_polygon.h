/* Areas from rings whose caller vouches for them (closed, oriented and nested correctly): from
 * plane coordinates with part offsets, and from an area record of the shape buffer, which finds
 * its holes by orientation. Both skip the full verification and finish with a light
 * normalisation that sets the envelope and checks only what the record layout needs. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* n points in k parts; offsets: index of each part's first point (first 0, ascending, below n;
 * may be null when k is 1). skip non-zero: build and normalise only, no ring tests. */
SgStatus SgShapeGeneratePolygonFromTrusted(int32_t n, int32_t k, const int32_t* offsets,
                                           const SgSimplePoint* points, const double* z,
                                           const double* m, int skip, SgShape* shape);

/* An area record of the shape buffer (little-endian: type 5 or 0x20000033, 19 with z, 25 with
 * measures, 15 with both; box, part and point counts, part starts, points, z and measures) of
 * size bytes. Rings run clockwise in the record; a counterclockwise ring is a hole of the ring
 * before it. A record that ends before its counts say is SG_BUFFER_TOO_SMALL. */
SgStatus SgShapePolygonFromTrustedBinary(const unsigned char* record, int32_t size,
                                         SgShape* shape);

/* Reads count int32 values in the given order (1 little-endian, 0 big-endian) and advances
 * the cursor: 4 x count. The caller vouches for the room. */
int32_t S_GetInteger(const unsigned char** cursor, int order, int32_t count, int32_t* values);

#ifdef __cplusplus
}
#endif
