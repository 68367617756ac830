/* Areas from plane coordinates given as parts of rings (a point count, a part count with the
 * offset of each part's first point, x/y pairs and optional z and m). SgShapeGeneratePolygon
 * takes the parts as given and verifies them; when that fails it rebuilds the area with
 * SgSubShapeGeneratePolygon, which takes the rings as one heap, separates each part's rings
 * and orders all of them into outer shells followed by their holes. Rings smaller than a cell of
 * the grid are left out (see sgk::fill_parts_in_system). */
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

namespace sgk {

/* Whether the n points (a ring) all fall on one point of the grid, in x and y. */
inline bool ring_on_one_point(const SgSimpleIntPoint* p, int32_t n)
{
    for (int32_t k = 1; k < n; ++k)
        if (p[k].x != p[0].x || p[k].y != p[0].y) return false;
    return n > 0;
}

/* Converts the parts into the shape's arrays from index 0 (room for them reserved), with a
 * separator (z 0, m -1) between parts, and sets the point count; answers in *kept the number
 * of parts written. A ring all of whose points fall on one point of the grid (smaller than a
 * cell) is left out, like one that falls on a line; so is a part of such rings. When every
 * ring falls on a point, the parts are written as given. */
SgStatus fill_parts_in_system(int32_t count, int32_t parts, const int32_t* offsets, const SgSimplePoint* points,
                              const double* z, const double* m, SgShape* shape, int32_t* kept);

}  // namespace sgk
#endif
