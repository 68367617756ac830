// Work blocks of the shape engines. The SQLite extension allocates one per use. The
// external-procedure library (QUILLET_MORVANE_REVISION) lends the call context's buffer of
// the engine, in process memory, so large overlays and buffers do not allocate on every
// call; a use that starts while the buffer is already lent (an engine run nested in another)
// takes call memory instead, so no two users ever share a block.
#include "shape/model/sg_engine_buffers.h"

#include "shape/model/sg_memory.h"

#include <cstring>

#ifdef QUILLET_MORVANE_REVISION
#include "oracle/extproc_context.h"
#endif

#ifdef QUILLET_MORVANE_REVISION
namespace {

bool g_lent[4] = {false, false, false, false};  // one call at a time per agent process

JxsBuffer* context_buffer(SgEngineBuffer kind)
{
    ExtProcInfo* ctx = pHandle;
    if (!ctx) return nullptr;
    switch (kind) {
    case SG_ENGINE_OVERLAY: return &ctx->overlay_staging;
    case SG_ENGINE_PLANAR_BUFFER: return &ctx->buffer_engine;
    case SG_ENGINE_RING_ROTATION: return &ctx->ring_rotation;
    case SG_ENGINE_OVERLAY_GRAPH: return &ctx->overlay_graph;
    }
    return nullptr;
}

// The context buffer that holds block while lent, or null for a block of call memory.
JxsBuffer* lent_buffer(SgEngineBuffer kind, const void* block)
{
    JxsBuffer* b = context_buffer(kind);
    return b && g_lent[kind] && block && b->block == block ? b : nullptr;
}

}  // namespace
#endif

extern "C" {

void* SgsEngineBufferAcquire(SgEngineBuffer kind, size_t bytes)
{
#ifdef QUILLET_MORVANE_REVISION
    JxsBuffer* b = context_buffer(kind);
    if (b && !g_lent[kind]) {
        void* block = JXS_engine_buffer(pHandle, b, bytes);
        if (!block) return nullptr;
        std::memset(block, 0, bytes);
        g_lent[kind] = true;
        return block;
    }
#else
    (void)kind;
#endif
    return SgsMalloc(bytes);
}

void* SgsEngineBufferGrow(SgEngineBuffer kind, void* block, size_t new_size, size_t old_size)
{
#ifdef QUILLET_MORVANE_REVISION
    if (JxsBuffer* b = lent_buffer(kind, block)) {
        void* grown = JXS_engine_buffer_grow(pHandle, b, new_size, old_size);
        if (grown && new_size > old_size) std::memset(static_cast<char*>(grown) + old_size, 0, new_size - old_size);
        return grown;
    }
#else
    (void)kind;
#endif
    return SgsRealloc(block, new_size, old_size);
}

void SgsEngineBufferRelease(SgEngineBuffer kind, void* block)
{
#ifdef QUILLET_MORVANE_REVISION
    if (lent_buffer(kind, block)) {
        g_lent[kind] = false;  // the context keeps the buffer for the next use
        return;
    }
#else
    (void)kind;
#endif
    SgsFree(block);
}

}  // extern "C"
