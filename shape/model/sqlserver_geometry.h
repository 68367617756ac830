/* SQL Server geometry serialisation (version 1) of shapes: a point array with optional z and
 * measure arrays, then a figure table (one figure per point of a multipoint, path or ring)
 * and a shape table (one record per part, plus a collection record). Size, writer and the
 * reader, which takes the byte length and refuses counts and offsets the bytes cannot hold.
 * Values are plane units, little-endian; the coordinate reference is not carried. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Swap option: x and y exchanged (y written and read first). Other values keep x first. */
#define SG_SQLSERVER_SWAP_XY 3
/* Option bit of the reader: areas are trusted (built and normalised, not verified). */
#define SG_SQLSERVER_TRUSTED 0x1

SgStatus SgShapeGetSqlServerSize(SgShape* shape, int32_t* size);
SgStatus SgShapeToSqlServer(SgShape* shape, int32_t srid, int32_t swap_option,
                            int32_t buffer_size, int32_t* written, unsigned char* buffer);
/* size: bytes available at bytes; a serialisation that ends before its counts say is
 * SG_BUFFER_TOO_SMALL, figure offsets that do not rise from 0 below the point count
 * SG_INVALID_PART_OFFSET, a missing shape record SG_INVALID_PART_COUNT. */
SgStatus SgShapeFromSqlServerEx(const unsigned char* bytes, int32_t size, int32_t swap_option,
                                int options, SgShape* shape);
SgStatus SgShapeFromSqlServer(const unsigned char* bytes, int32_t size, int32_t swap_option,
                              SgShape* shape);

#ifdef __cplusplus
}
#endif
