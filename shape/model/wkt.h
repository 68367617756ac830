/* Well-known text of shapes: the reader builds a shape from POINT, MULTIPOINT, LINESTRING,
 * POLYGON, MULTILINESTRING and MULTIPOLYGON text (2D, M, Z, ZM, EMPTY) and reports the
 * geometry kind it found; the writer produces the text of a shape within a maximum length.
 * Kinds are the codes of sg_kinds.h, point to multipolygon with their z and m; 0 means any
 * (reader) or derived (writer). */
#pragma once

#include <stdint.h>

#include "shape/model/sg_kinds.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writer options: a multipoint as one flat point list; coordinates snapped to the rounding step. */
#define SG_TEXT_FLAT_MULTIPOINT 0x1
#define SG_TEXT_TRUNCATE_COORDS 0x2

SgStatus SgShapeFromText(int32_t expected, const char* text, int32_t* found, SgShape* shape);
/* maximum: bytes of output including the terminating NUL. */
SgStatus SgShapeToTextEx(SgShape* shape, int32_t kind, int32_t maximum, int options, char* output);
SgStatus SgShapeToText(SgShape* shape, int32_t kind, int32_t maximum, char* output);
/* An upper bound of the text length (terminator not counted). */
SgStatus SgShapeGetTextSize(SgShape* shape, int32_t* size);

#ifdef __cplusplus
}
#endif
