/* Work blocks of the shape engines that the external-procedure library keeps between calls:
 * the area overlay engines' marks block and graph block, the planar buffer engine's work
 * block and the ring engine's rotation block. In the SQLite extension each use takes a fresh
 * block from the shape library's allocation routines; in the external-procedure library a use
 * borrows the call context's reusable buffer of that engine, grown when too small and never
 * freed. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum SgEngineBuffer {
    SG_ENGINE_OVERLAY = 0,        /* marks and split list of the area overlay engines */
    SG_ENGINE_PLANAR_BUFFER = 1,  /* accumulators and input copy of the planar buffer */
    SG_ENGINE_RING_ROTATION = 2,  /* work rings of the ring parser and orienter */
    SG_ENGINE_OVERLAY_GRAPH = 3   /* edges and traced rings of the area overlay engines */
} SgEngineBuffer;

/* A zero-filled block of at least bytes for one use of the engine; null on failure (the
 * external-procedure library has then raised its out-of-memory application error). */
void* SgsEngineBufferAcquire(SgEngineBuffer kind, size_t bytes);
/* The block of that use grown to new_size bytes, the first old_size kept and the rest
 * zero-filled; null on failure, the old block then still valid and still to be released. */
void* SgsEngineBufferGrow(SgEngineBuffer kind, void* block, size_t new_size, size_t old_size);
/* Ends the use of a block from the two above; null is ignored. */
void SgsEngineBufferRelease(SgEngineBuffer kind, void* block);

#ifdef __cplusplus
}
#endif
