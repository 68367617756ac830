// The allocation routines of the shape library and the table of host hooks they go through.
// Every block starts zero-filled, the bytes SgsRealloc adds included, whoever the host is. The
// defaults sit on the C heap; a host that frees its memory at the end of each call (the
// external-procedure library) installs its own table, and nothing from here may then be kept
// across calls.
#include "shape/model/sg_memory.h"
#include "shape/model/sg_host.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sg_host_defaults {

void* heap_allocate(size_t size)
{
    return std::calloc(1, size == 0 ? 1 : size);
}

void* heap_zeroed_allocate(size_t count, size_t size)
{
    if (count == 0 || size == 0) return std::calloc(1, 1);
    return std::calloc(count, size);
}

void* heap_reallocate(void* block, size_t new_size, size_t old_size)
{
    void* grown = std::realloc(block, new_size == 0 ? 1 : new_size);
    if (grown && new_size > old_size) {
        std::memset(static_cast<char*>(grown) + old_size, 0, new_size - old_size);
    }
    return grown;
}

void heap_release(void* block)
{
    std::free(block);
}

int no_engine_block(SgEngineBuffer, size_t, void**)
{
    return 0;
}

int not_lent_grow(SgEngineBuffer, void*, size_t, size_t, void**)
{
    return 0;
}

int not_lent(SgEngineBuffer, void*)
{
    return 0;
}

int not_a_work_array(void**, size_t, size_t)
{
    return 0;
}

constexpr SgHostHooks kHeap = {heap_allocate, heap_zeroed_allocate, heap_reallocate, heap_release,
                               no_engine_block, not_lent_grow,        not_lent,        not_a_work_array,
                               0};

// Set only by a host as a call is set up, before the library runs on that thread.
SgHostHooks g_hooks = kHeap;

}  // namespace sg_host_defaults

extern "C" {

void SgsSetHostHooks(const SgHostHooks* hooks)
{
    sg_host_defaults::g_hooks = hooks ? *hooks : sg_host_defaults::kHeap;
}

const SgHostHooks* SgsHostHooks(void)
{
    return &sg_host_defaults::g_hooks;
}

void* SgsMalloc(size_t size)
{
    return sg_host_defaults::g_hooks.allocate(size);
}

void* SgsCalloc(size_t count, size_t size)
{
    return sg_host_defaults::g_hooks.zeroed_allocate(count, size);
}

void* SgsRealloc(void* block, size_t new_size, size_t old_size)
{
    return sg_host_defaults::g_hooks.reallocate(block, new_size, old_size);
}

void SgsFree(void* block)
{
    sg_host_defaults::g_hooks.release(block);
}

}  // extern "C"
