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

#ifdef __cplusplus
}
#endif
