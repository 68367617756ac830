// The shape library's host hooks in the external-procedure library: shapes allocate from the
// call memory of the call interface (freed by the server when the call ends), the engines
// borrow the context's reusable process-memory blocks, and the arrays of the context's work
// records grow in process memory. Installed by the set-up of every call.
#include "oracle/extproc_context.h"

#include "shape/model/sg_host.h"

#include <cstdint>
#include <cstring>

namespace shape_host {

// Every request goes to the session's call-out duration with the call's error handle; the
// interface counts sizes in 32 bits, so larger requests are refused rather than cut short.
void* call_allocate(size_t size)
{
    if (size == 0) size = 1;
    if (size > UINT32_MAX) return nullptr;
    void* p = nullptr;
    if (JXS_MemoryAlloc(st_seshp, st_errhp, &p, OCI_DURATION_CALLOUT, static_cast<ub4>(size), OCI_MEMORY_CLEARED) !=
        OCI_SUCCESS)
        return nullptr;
    return p;
}

void* call_zeroed_allocate(size_t count, size_t size)
{
    if (count == 0 || size == 0) return call_allocate(1);
    if (count > SIZE_MAX / size) return nullptr;
    return call_allocate(count * size);
}

void* call_reallocate(void* block, size_t new_size, size_t old_size)
{
    if (!block) return call_allocate(new_size);
    if (new_size == 0) new_size = 1;
    if (new_size > UINT32_MAX) return nullptr;
    void* p = block;
    if (JXS_MemoryResize(st_seshp, st_errhp, &p, static_cast<ub4>(new_size), OCI_MEMORY_CLEARED) != OCI_SUCCESS)
        return nullptr;
    // The cleared flag covers the added bytes; clearing them here as well keeps the promise
    // of the routine whatever the interface does with a block that shrank and grew again.
    if (new_size > old_size) std::memset(static_cast<char*>(p) + old_size, 0, new_size - old_size);
    return p;
}

void call_release(void* block)
{
    if (block) OCIMemoryFree(st_seshp, st_errhp, block);
}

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

// A use that starts while the engine's buffer is already lent (an engine run nested in
// another) takes call memory instead, so no two users ever share a block.
int engine_acquire(SgEngineBuffer kind, size_t bytes, void** block)
{
    JxsBuffer* b = context_buffer(kind);
    if (!b || g_lent[kind]) return 0;
    *block = JXS_engine_buffer(pHandle, b, bytes);
    if (!*block) return 1;
    std::memset(*block, 0, bytes);
    g_lent[kind] = true;
    return 1;
}

int engine_grow(SgEngineBuffer kind, void* block, size_t new_size, size_t old_size, void** grown)
{
    JxsBuffer* b = lent_buffer(kind, block);
    if (!b) return 0;
    *grown = JXS_engine_buffer_grow(pHandle, b, new_size, old_size);
    if (*grown && new_size > old_size) std::memset(static_cast<char*>(*grown) + old_size, 0, new_size - old_size);
    return 1;
}

int engine_release(SgEngineBuffer kind, void* block)
{
    if (!lent_buffer(kind, block)) return 0;
    g_lent[kind] = false;  // the context keeps the buffer for the next use
    return 1;
}

// The arrays of the first three work records of the call's context are process memory that
// outlives the call: growing one through call memory would leave the context pointing at a
// freed block. Such an array is replaced by a larger process block, its entries in use
// carried over, and the context keeps the new block.
template <typename T>
bool regrow_if_slot(T*& current, T*& block, void** array, size_t old_bytes, size_t new_bytes)
{
    if (!current || current != *array) return false;
    void* grown = JXS_process_regrow(pHandle, *array, old_bytes, new_bytes);
    current = block = static_cast<T*>(grown);
    *array = grown;  // null after a failure: the old block is gone
    return true;
}

int work_array_regrow(void** array, size_t old_bytes, size_t new_bytes)
{
    ExtProcInfo* ctx = pHandle;
    if (!ctx || !*array) return 0;
    for (int r = 0; r < 3; ++r) {
        JxsWorkArrays& a = ctx->work_arrays[r];
        if (regrow_if_slot(a.points_current, a.points_block, array, old_bytes, new_bytes) ||
            regrow_if_slot(a.z_current, a.z_block, array, old_bytes, new_bytes) ||
            regrow_if_slot(a.m_current, a.m_block, array, old_bytes, new_bytes))
            return 1;
    }
    return 0;
}

constexpr SgHostHooks kCallMemory = {call_allocate, call_zeroed_allocate, call_reallocate,  call_release,
                                     engine_acquire, engine_grow,        engine_release,   work_array_regrow,
                                     1};

}  // namespace shape_host

extern "C" void JXS_install_shape_hooks(void)
{
    SgsSetHostHooks(&shape_host::kCallMemory);
    // Nothing is lent when a call begins: an engine that an earlier call left without giving
    // its buffer back (a refused allocation unwinding through it) does not keep it lent.
    for (bool& lent : shape_host::g_lent) lent = false;
}
