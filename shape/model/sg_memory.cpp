// Allocation routines of the shape library. Blocks come back zero-filled, growth by
// SgsRealloc included, so records and arrays start cleared in every build. The SQLite
// extension takes them from the C heap; the external-procedure library (built with
// QUILLET_MORVANE_REVISION) takes them from the call memory of the call interface, which
// the server frees when the call ends, so nothing from here may be kept across calls.
#include "shape/model/sg_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef QUILLET_MORVANE_REVISION
#include "oracle/extproc_context.h"
#endif

#ifndef QUILLET_MORVANE_REVISION

extern "C" {

void* SgsMalloc(size_t size)
{
    return std::calloc(1, size == 0 ? 1 : size);
}

void* SgsCalloc(size_t count, size_t size)
{
    if (count == 0 || size == 0) return std::calloc(1, 1);
    return std::calloc(count, size);
}

void* SgsRealloc(void* block, size_t new_size, size_t old_size)
{
    void* grown = std::realloc(block, new_size == 0 ? 1 : new_size);
    if (grown && new_size > old_size) {
        std::memset(static_cast<char*>(grown) + old_size, 0, new_size - old_size);
    }
    return grown;
}

void SgsFree(void* block)
{
    std::free(block);
}

}  // extern "C"

#else  // call memory

extern "C" {

// Every request goes to the session's call-out duration with the call's error handle; the
// interface counts sizes in 32 bits, so larger requests are refused rather than cut short.
void* SgsMalloc(size_t size)
{
    if (size == 0) size = 1;
    if (size > UINT32_MAX) return nullptr;
    void* p = nullptr;
    if (OCIMemoryAlloc(st_seshp, st_errhp, &p, OCI_DURATION_CALLOUT, static_cast<ub4>(size),
                       OCI_MEMORY_CLEARED) != OCI_SUCCESS)
        return nullptr;
    return p;
}

void* SgsCalloc(size_t count, size_t size)
{
    if (count == 0 || size == 0) return SgsMalloc(1);
    if (count > SIZE_MAX / size) return nullptr;
    return SgsMalloc(count * size);
}

void* SgsRealloc(void* block, size_t new_size, size_t old_size)
{
    if (!block) return SgsMalloc(new_size);
    if (new_size == 0) new_size = 1;
    if (new_size > UINT32_MAX) return nullptr;
    void* p = block;
    if (OCIMemoryResize(st_seshp, st_errhp, &p, static_cast<ub4>(new_size), OCI_MEMORY_CLEARED) != OCI_SUCCESS)
        return nullptr;
    // The cleared flag covers the added bytes; clearing them here as well keeps the promise
    // of this routine whatever the interface does with a block that shrank and grew again.
    if (new_size > old_size) std::memset(static_cast<char*>(p) + old_size, 0, new_size - old_size);
    return p;
}

void SgsFree(void* block)
{
    if (block) OCIMemoryFree(st_seshp, st_errhp, block);
}

}  // extern "C"

#endif
