/* Separation of an area's parts into simple rings. A part may be one closed run that returns
 * to itself at repeated vertices (holes or islands written into the same run); these entries
 * cut such runs into rings. SgsVerrot also orients them for verification (outer shell
 * counter-clockwise, holes clockwise, enclosed islands moved into parts of their own);
 * SgsParsePolys only separates them, in their given direction. Both rewrite the shape. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Orientation mode: 0, -2018, -2030 (a part that does not close), -2031 (no ring spans its
 * part's envelope), -2032 (a one-ring part of area 0), or a label-point status. */
SgStatus SgsVerrot(SgShape* shape);
/* Parsing mode: 0, -2018 or -2030; rings keep their direction, no parts are added. */
SgStatus SgsParsePolys(SgShape* shape);

#ifdef __cplusplus
}
#endif
