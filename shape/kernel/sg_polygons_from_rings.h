/* Areas from plane coordinates given as parts of rings (a point count, a part count with the
 * offset of each part's first point, x/y pairs and optional z and m). SgShapeGeneratePolygon
 * takes the parts as given and verifies them; when that fails it rebuilds the area with
 * SgSubShapeGeneratePolygon, which takes the rings as one heap, separates each part's rings
 * and orders all of them into outer shells followed by their holes. Rings smaller than a cell of
 * the grid are left out, and so are holes that fold flat onto their shell on the grid (see
 * sgk::fill_parts_in_system). */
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

/* Whether the ring hole (nh points, closing point included) runs along its shell (ns points,
 * envelope shell_box) on the grid: each of its sides lies on a side of the shell, exactly. Rounding can put every
 * vertex of a small hole onto its shell's vertices; such a hole cancels all its shell's area,
 * which no hole of a valid polygon has. */
bool hole_along_shell(const SgSimpleIntPoint* shell, int32_t ns, const SgIntEnvelope& shell_box,
                      const SgSimpleIntPoint* hole, int32_t nh);
/* The envelope of the n points. */
SgIntEnvelope ring_box(const SgSimpleIntPoint* p, int32_t n);
/* Whether such a hole folds flat under snap rounding: each of its sides, from its points before
 * rounding (raw: x, y pairs in system units, unrounded), is routed through the pixels of the
 * shell's and the hole's vertices it passes, in order; the ring so routed runs out and straight
 * back everywhere (a band between shell and hole narrower than a pixel, across which a side of
 * the hole passes a shell vertex's pixel). The readers then leave the hole out, as a ring that
 * falls on one point of the grid; a hole that keeps area cancels its shell as rounded. */
bool hole_folds_flat(const SgSimpleIntPoint* shell, int32_t ns, const SgSimpleIntPoint* hole, const double* raw,
                     int32_t nh);
/* The coordinates of n plane points in system units of cr, unrounded: x, y pairs into raw. */
void plane_to_raw_system(const SgCoordRef* cr, const SgSimplePoint* points, int32_t n, double* raw);

/* Converts the parts into the shape's arrays from index 0 (room for them reserved), with a
 * separator (z 0, m -1) between parts, and sets the point count; answers in *kept the number
 * of parts written. A ring all of whose points fall on one point of the grid (smaller than a
 * cell) is left out, like one that falls on a line; so is a part of such rings, and a hole
 * that folds flat onto its part's first ring (hole_folds_flat). When every ring falls on a
 * point, the parts are written as given. */
SgStatus fill_parts_in_system(int32_t count, int32_t parts, const int32_t* offsets, const SgSimplePoint* points,
                              const double* z, const double* m, SgShape* shape, int32_t* kept);

}  // namespace sgk
#endif
