/* Area cleaning and the operations built on it. SgsCleanArea rebuilds an area whose rings
 * cross, touch or repeat segments into shells and holes that verify; SgsShapeVerifyOrClean
 * verifies a produced shape and cleans it when verification finds a repairable fault; the
 * clean constructors build an area (or a simple line) from plane coordinates and always
 * clean it. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Internal statuses of cleaning, never mapped to database errors: a node met by a single
 * edge, and two edges leaving a node in the same direction. The overlay retries at another
 * resolution on either. */
#define SG_CLEAN_DANGLING_EDGE (-666)
#define SG_CLEAN_SAME_DIRECTION (-777)

/* 1 when a verification status names a fault that SgsCleanArea repairs in an area read from
 * outside (crossing or overlapping rings, a zero-area or non-enclosing shell, an unclosed
 * ring, overlapping shells, a broken run), else 0. The readers of the encodings clean an area
 * failing with one of these instead of refusing it. */
static inline int SgsIsCleanableStatus(SgStatus st)
{
    return st == SG_SELF_INTERSECTING || st == SG_OVERLAPPING_PARTS || st == SG_SHELL_ZERO_AREA ||
           st == SG_SHELL_NOT_ENCLOSING || st == SG_POLYGON_NOT_CLOSED || st == SG_SHELLS_OVERLAP ||
           st == SG_SHAPE_INTEGRITY_ERROR;
}

/* Cleans the area in into out (system units): 0, -2000 (no shell left), -2002, -2006 (not an
 * area), -2008 (too many splits), -2018, -666, -777 or a staging status. in is oriented in
 * place first; out is written only on success, its point array grown when the result needs
 * more room than it has; its vertices keep the z values and measures of the input where
 * they lie on its boundary (interpolated along a segment for a vertex cleaning adds). */
SgStatus SgsCleanArea(SgShape* in, SgShape* out);

/* Verifies the shape; an area or simple line failing with -2035, -2034, -2031, -2027 or
 * -2008 is replaced by its cleaned form, an area by the verified form of it. A cleaned area
 * that verification refuses (crossings rounded to the grid can cross again) is cleaned again,
 * up to four cleanings; when it is still refused, that status is answered and the shape stays
 * as verification left it. 0 or a status. */
SgStatus SgsShapeVerifyOrClean(SgShape* shape);

/* An area from plane points (parts start at the offsets, which ascend from 0 below count;
 * offsets may be null for one part), cleaned. The shape is left empty on failure. */
SgStatus SgShapeGenerateCleanPolygon(int32_t count, int32_t parts, const int32_t* offsets,
                                     const SgSimplePoint* points, const double* z,
                                     const double* m, SgShape* shape);
/* A simple line from plane points, split at its crossings by a union with itself. */
SgStatus SgShapeGenerateCleanSimpleLine(int32_t count, int32_t parts, const int32_t* offsets,
                                        const SgSimplePoint* points, const double* z,
                                        const double* m, SgShape* shape);

#ifdef __cplusplus
}
#endif
