/* The marks and graph blocks of the area overlay engines are work buffers of the shape
 * engines: a fresh block per engine call in the SQLite extension, the call context's
 * reusable buffers in the external-procedure library. */
#include "shape/operations/sg_overlay_marks.h"

#include "shape/model/sg_engine_buffers.h"

namespace sgov {

void* ov_marks_acquire(size_t size) { return SgsEngineBufferAcquire(SG_ENGINE_OVERLAY, size); }

void* ov_marks_grow(void* block, size_t new_size, size_t old_size)
{
    return SgsEngineBufferGrow(SG_ENGINE_OVERLAY, block, new_size, old_size);
}

void ov_marks_release(void* block) { SgsEngineBufferRelease(SG_ENGINE_OVERLAY, block); }

void* ov_graph_acquire(size_t size) { return SgsEngineBufferAcquire(SG_ENGINE_OVERLAY_GRAPH, size); }

void ov_graph_release(void* block) { SgsEngineBufferRelease(SG_ENGINE_OVERLAY_GRAPH, block); }

} // namespace sgov
