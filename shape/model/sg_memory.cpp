// Allocation routines of the shape library over the C heap. Blocks come back zero-filled,
// growth by SgsRealloc included, so records and arrays start cleared in every build.
#include "shape/model/sg_memory.h"

#include <cstdlib>
#include <cstring>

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
