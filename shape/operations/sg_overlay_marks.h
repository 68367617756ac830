/* The work blocks of the area overlay engines. The marks block: the point marks of both
 * inputs and the split list, one zeroed allocation per engine call, grown in place when the
 * split list fills. The graph block: the edges and the ring list. */
#pragma once

#include <stddef.h>

namespace sgov {

/* A zeroed block of size bytes, or null. */
void* ov_marks_acquire(size_t size);
/* The block resized to new_size bytes, contents kept and the new bytes zeroed; null (the old
 * block still valid) when that fails. */
void* ov_marks_grow(void* block, size_t new_size, size_t old_size);
/* Releases a block from ov_marks_acquire or ov_marks_grow; null is ignored. */
void ov_marks_release(void* block);

/* The graph block of the area overlay engines (edges, then the ring list): a zeroed block of
 * size bytes or null, and its release (null ignored). */
void* ov_graph_acquire(size_t size);
void ov_graph_release(void* block);

} // namespace sgov
