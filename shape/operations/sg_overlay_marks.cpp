/* The marks block comes from the shape library's allocation routines for every call. The
 * external-procedure deliverable is meant to reuse one process-wide buffer here; it has no
 * process context to keep one in yet, so it allocates per call as well. */
#include "shape/operations/sg_overlay_marks.h"

#include "shape/model/sg_memory.h"

namespace sgov {

void* ov_marks_acquire(size_t size) { return SgsMalloc(size); }

void* ov_marks_grow(void* block, size_t new_size, size_t old_size)
{
    return SgsRealloc(block, new_size, old_size);
}

void ov_marks_release(void* block) { SgsFree(block); }

} // namespace sgov
