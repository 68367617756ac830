/* The host of the shape library: the table of hooks through which a host deliverable gives the
 * shape library its memory, lends it reusable engine blocks and work arrays, and says whether
 * it frees the memory of each call when the call ends. The SQLite extension installs nothing and
 * the defaults (the C heap, a fresh block per use) hold; the external-procedure library installs
 * its call-memory table when a call is set up. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "shape/model/sg_engine_buffers.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SgHostHooks {
    /* Memory of the shape model; the contracts of SgsMalloc, SgsCalloc, SgsRealloc, SgsFree. */
    void* (*allocate)(size_t size);
    void* (*zeroed_allocate)(size_t count, size_t size);
    void* (*reallocate)(void* block, size_t new_size, size_t old_size);
    void (*release)(void* block);
    /* Engine blocks the host keeps between calls. acquire answers 1 when the host lends its
     * block of the engine (*block then set: zero-filled, or null after the host reported the
     * failure), 0 to let the library allocate one itself; grow and release answer 1 when the
     * block is the host's (grow then sets *grown, null on failure), 0 for one the library
     * allocated. */
    int (*engine_acquire)(SgEngineBuffer kind, size_t bytes, void** block);
    int (*engine_grow)(SgEngineBuffer kind, void* block, size_t new_size, size_t old_size, void** grown);
    int (*engine_release)(SgEngineBuffer kind, void* block);
    /* Work arrays the host keeps between calls (a shape's point, z or m array that the host
     * lent): answers 1 when array is one of them, and has then replaced *array by a block of
     * new_bytes keeping the first old_bytes (null after the host reported the failure); 0 for
     * an array the library allocated. */
    int (*work_array_regrow)(void** array, size_t old_bytes, size_t new_bytes);
    /* 1 when the host frees every block of a call when the call ends: nothing allocated may
     * then be kept for a later call, and the engines take the host's blocks up front. */
    int frees_at_call_end;
} SgHostHooks;

/* Installs a host's table (copied); null restores the defaults. */
void SgsSetHostHooks(const SgHostHooks* hooks);
/* The table in force. */
const SgHostHooks* SgsHostHooks(void);

#ifdef __cplusplus
}
#endif
