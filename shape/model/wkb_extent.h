/* Extent of a WKB byte string without building a shape: the plane envelope and, when asked
 * for, the z and measure ranges. The walk makes the reader's structural checks and takes the
 * byte string's length, so a value from any SQL argument is safe to pass. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Envelope and ranges start empty (minimum 9.999e35, maximum -9.999e35) and stay so for an
 * empty geometry; zmin .. mmax may be null. NaN values never enter them, and a point whose x
 * and y are both NaN is left out whole. A byte string that ends before its counts say is
 * SG_BUFFER_TOO_SMALL. */
SgStatus SgShapeGetWkbExtent(const unsigned char* wkb, int32_t size, SgEnvelope* envelope,
                             double* zmin, double* zmax, double* mmin, double* mmax);

/* The same walk for what a reader's caller reports: the length of the one geometry at the
 * start of the bytes (what follows it is not part of it) and the number of points with an x,
 * y or z that is NaN or infinite or an infinite measure (a point whose x and y are both NaN,
 * the empty point, left out). The walk's status; the facts as far as it went. */
SgStatus SgWkbGeometryFacts(const unsigned char* wkb, int32_t size, int32_t* length, int32_t* non_finite);

#ifdef __cplusplus
}
#endif
