/* Allocation routines of the shape library. Every record and array of the shape model is
 * allocated and released through these four; they go through the host's hooks (sg_host.h),
 * by default the C heap. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A zero-filled block of size bytes; null on failure. */
void* SgsMalloc(size_t size);
/* A zero-filled block of count * size bytes; null on failure or overflow. */
void* SgsCalloc(size_t count, size_t size);
/* Resizes block to new_size bytes keeping its contents; the bytes beyond old_size are
 * zero-filled. Null on failure, the block then unchanged. */
void* SgsRealloc(void* block, size_t new_size, size_t old_size);
/* Releases a block; null is ignored. */
void SgsFree(void* block);

#ifdef __cplusplus
}
#endif
