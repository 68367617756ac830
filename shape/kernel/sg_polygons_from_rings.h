/* Areas from plane coordinates given as parts of rings (a point count, a part count with the
 * offset of each part's first point, x/y pairs and optional z and m). SgShapeGeneratePolygon
 * takes the parts as given and verifies them; when that fails it rebuilds the area with
 * SgSubShapeGeneratePolygon, which takes the rings as one heap, separates each part's rings
 * and orders all of them into outer shells followed by their holes. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Checks, in order: -2001 (result not a shape), -2003 (point or part count below 1), -2002 (no
 * x/y, or several parts without offsets), -2036 (read-only result), -2019 (with several parts,
 * an offset that is negative, not below the point count or below the one before it). Offsets
 * are ignored for one part. Every later failure leaves the result empty. */

/* Verified area: 0; -2035 when the parts as given cross and the rebuild fails too; -2004 when
 * the rebuilt area is degenerate or out of order (-2000, -2008); another status otherwise. */
SgStatus SgShapeGeneratePolygon(int32_t count, int32_t parts, const int32_t* offsets,
                                const SgSimplePoint* points, const double* z, const double* m,
                                SgShape* shape);
/* Rings ordered into shells and holes, not verified: 0, -2018, -2004 (for -2000 and -2008 of
 * the ordering) or the status of conversion, normalisation, ring separation or ordering. */
SgStatus SgSubShapeGeneratePolygon(int32_t count, int32_t parts, const int32_t* offsets,
                                   const SgSimplePoint* points, const double* z, const double* m,
                                   SgShape* shape);

#ifdef __cplusplus
}
#endif
