/* Well-known binary (WKB) form of shapes: its size, the writer (ISO or flag-form dimension
 * codes, part separators dropped) and the reader (both byte orders, both dimension forms,
 * polygons verified or taken as trusted). The reader takes the byte string's length and
 * refuses counts the bytes cannot hold, so a value from any SQL argument is safe to pass. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Option bit of the reader: polygons are trusted (oriented, not verified). */
#define SG_WKB_TRUSTED 0x1

SgStatus SgShapeGetWkbSize(SgShape* shape, int32_t* size);
SgStatus SgShapeToWkbEx(SgShape* shape, int32_t buffer_size, int32_t type_code, int ring_option,
                        int swap_xy, int32_t* written, unsigned char* buffer);
SgStatus SgShapeToWkb(SgShape* shape, int32_t buffer_size, int32_t* written,
                      unsigned char* buffer);
/* size: bytes available at wkb; a byte string that ends before its counts say is
 * SG_BUFFER_TOO_SMALL. */
SgStatus SgShapeFromWkbEx(const unsigned char* wkb, int32_t size, int32_t* type_code,
                          int options, SgShape* shape);
SgStatus SgShapeFromWkb(const unsigned char* wkb, int32_t size, int32_t* type_code,
                        SgShape* shape);

#ifdef __cplusplus
}
#endif
