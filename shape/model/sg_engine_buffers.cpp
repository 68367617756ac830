// Work blocks of the shape engines. By default each use takes a fresh block from the shape
// library's allocation routines. A host may lend its own reusable block of an engine (the
// external-procedure library keeps one per engine in process memory, so large overlays and
// buffers do not allocate on every call); the host's hooks then grow and take back that block.
#include "shape/model/sg_engine_buffers.h"

#include "shape/model/sg_host.h"
#include "shape/model/sg_memory.h"

extern "C" {

void* SgsEngineBufferAcquire(SgEngineBuffer kind, size_t bytes)
{
    void* lent = nullptr;
    if (SgsHostHooks()->engine_acquire(kind, bytes, &lent)) return lent;
    return SgsMalloc(bytes);
}

void* SgsEngineBufferGrow(SgEngineBuffer kind, void* block, size_t new_size, size_t old_size)
{
    void* grown = nullptr;
    if (SgsHostHooks()->engine_grow(kind, block, new_size, old_size, &grown)) return grown;
    return SgsRealloc(block, new_size, old_size);
}

void SgsEngineBufferRelease(SgEngineBuffer kind, void* block)
{
    if (SgsHostHooks()->engine_release(kind, block)) return;
    SgsFree(block);
}

}  // extern "C"
