/* Byte-order cursor helpers shared by the WKB, shape-buffer and SQL Server encodings: each
 * writes or reads values at *cursor in the given order (1 little-endian, 0 big-endian, any
 * other value host order) and advances the cursor. The readers trust their caller for room;
 * the encoders check lengths before calling them. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t SgPutInteger(unsigned char** cursor, int order, int32_t count, const int32_t* values);
int32_t SgPutDouble(unsigned char** cursor, int order, int32_t count, const double* values);
SgStatus SgGetInteger(const unsigned char** cursor, int order, int32_t count, int32_t* values);
SgStatus SgGetDouble(const unsigned char** cursor, int order, int32_t count, double* values);

/* x and y of count pairs. */
void S_put_xy(unsigned char** cursor, int order, int32_t count, const SgSimplePoint* points);
/* count x/y pairs converted to system units one by one; the first failing status. */
SgStatus S_get_xy(const unsigned char** cursor, int order, const SgCoordRef* cr, int32_t count,
                  SgSimpleIntPoint* out);
/* count doubles converted with origin and units; NaN is -1 when allowed, else
 * SG_COORD_OUT_OF_RANGE. */
SgStatus S_get_double_as_coord(double origin, double units, const unsigned char** cursor,
                               int order, int32_t count, int nan_allowed, int64_t* out);

#ifdef __cplusplus
}
#endif
