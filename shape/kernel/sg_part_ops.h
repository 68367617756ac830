/* Whole parts of shapes and conversions between shape kinds: exact comparison; appending,
 * inserting, replacing, deleting and copying out a part (parts numbered from 1); point, line,
 * simple-line and area forms of a shape; and the boundary of a shape. Part operations work
 * on a private copy and touch their target only when the verified result stands. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when equal, else 0; never a status. Two records that are not shapes count as equal. On
 * the way it sets the z and m of every part separator to 0 and -1 in both shapes. */
int SgShapeIsEqual(SgShape* a, SgShape* b);

/* The part's parts go after the target's; verify 0 keeps the result unverified. */
SgStatus SgShapeAddPart(SgShape* part, SgShape* target, int verify);
/* Before part n; n one above the part count appends. */
SgStatus SgShapeInsertPart(SgShape* part, int32_t n, SgShape* target);
SgStatus SgShapeReplacePart(SgShape* part, int32_t n, SgShape* target);
SgStatus SgShapeDeletePart(SgShape* shape, int32_t n);
/* The result holds part n of the source alone, with the source's coordinate reference. */
SgStatus SgShapeGenerateFromPart(SgShape* source, int32_t n, SgShape* result);

/* Conversions; source and result may be one shape. A nil source answers SG_INVALID_SHAPE;
 * a result that fails verification is left empty. */
SgStatus SgShapeAsPoint(SgShape* source, SgShape* result);
SgStatus SgShapeAsLine(SgShape* source, SgShape* result);
SgStatus SgShapeAsSimpleLine(SgShape* source, SgShape* result);
/* An area from the source as it stands, or, for a line whose parts do not verify as an area,
 * from all its points joined and cut into rings, sorted into shells and holes. */
SgStatus SgShapeAsPolygon(SgShape* source, SgShape* result);

/* The boundary into an existing result: an area's rings as a simple line; a line's part ends
 * that occur an odd number of times as a multipoint (of the greatest z and m among equal x
 * and y); nil for points and for lines whose parts all close. */
SgStatus SgShapeGenerateBoundary(SgShape* source, SgShape* result);

#ifdef __cplusplus
}
#endif
