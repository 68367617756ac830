/* Length, area and distance of shapes in a linear unit given by name, code or definition macro
 * (or in metres when none is given): plane measures of shapes on a projected system scaled by the
 * system's unit, then by the named unit. The unit text is resolved only as a unit name, number or
 * macro; any other definition string is refused as not a linear unit. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Metres per unit of a linear unit given by name, code or definition macro: 0, or
 * SG_INVALID_LINEAR_UNIT for any other text (definition strings are never read). */
SgStatus SgsNamedLinearUnitFactor(const char* unit, double* factor);
/* Length of the whole shape in the named unit (metres when unit is null). */
SgStatus SgShapeGetLengthLU(SgShape* shape, const char* unit, double* out);
/* Area of the whole shape in the named unit squared (square metres when unit is null). */
SgStatus SgShapeGetAreaLU(SgShape* shape, const char* unit, double* out);
/* Distance between two shapes in the named unit; mode nonzero counts the inside of an area as
 * distance 0. */
SgStatus SgShapeCalculateDistanceLU(SgShape* shape1, SgShape* shape2, const char* unit, double* out, int mode);

#ifdef __cplusplus
}
#endif
