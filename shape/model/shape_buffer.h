/* Shape buffer: the record content of the .shp file format (shape type and body, no record
 * header), with extra type codes for z without measures (9 point, 10 line, 19 area, 20
 * multipoint). Size, writer (little-endian or host order) and the reader, which takes the
 * buffer's byte length, refuses counts the bytes cannot hold and builds a verified shape. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

SgStatus SgShapeGetBinarySize(SgShape* shape, int32_t* size);
SgStatus SgShapeToBinary(SgShape* shape, int32_t buffer_size, int32_t* written,
                         unsigned char* buffer);
SgStatus SgShapeToBinaryByteOrder(SgShape* shape, int32_t buffer_size, int32_t* written,
                                  unsigned char* buffer);

/* size: bytes available at buffer; a buffer that ends before its counts say is
 * SG_BUFFER_TOO_SMALL. keep: on failure leave the partial result with the entity of the type
 * read; report: a cleaned area that came out nil fails with the verification status; clean:
 * areas failing verification with a repairable status are cleaned. */
SgStatus SgShapeFromBinary(const unsigned char* buffer, int32_t size, int32_t* shape_type,
                           SgShape* shape);
SgStatus SgShapeFromBinaryByteOrder(const unsigned char* buffer, int32_t size,
                                    int32_t* shape_type, SgShape* shape, int keep);
SgStatus SgShapeFromBinaryEx(const unsigned char* buffer, int32_t size, int32_t* shape_type,
                             SgShape* shape, int keep, int report, int clean);

#ifdef __cplusplus
}
#endif
