/* The XDR form of the parametric record (big-endian, every item a multiple of four bytes),
 * in which the compressed feature stores a parametric shape. A small memory stream stands in
 * for the C library's XDR streams, which this platform does not ship. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_parametric.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum SgXdrOp { SG_XDR_ENCODE = 0, SG_XDR_DECODE = 1 } SgXdrOp;

/* A memory stream: size bytes at base, read or written from pos on. */
typedef struct SgXdrStream {
    SgXdrOp op;
    unsigned char* base;
    uint32_t size;
    uint32_t pos;
} SgXdrStream;

void SgsXdrMemCreate(SgXdrStream* xdrs, unsigned char* base, uint32_t size, SgXdrOp op);

/* Byte size of the XDR form of the record: 76 (the largest) for null, -1 for an unknown kind. */
int32_t SgsParametricShapeXDRBufferSize(const PARAMETRIC_SHAPE* record);
/* Codes or decodes the record in the stream's direction: 1 on success, 0 on a short stream,
 * an unknown kind or a value that does not fit its item. */
int xdr_PARAMETRIC_SHAPE(SgXdrStream* xdrs, PARAMETRIC_SHAPE* record);

#ifdef __cplusplus
}
#endif
