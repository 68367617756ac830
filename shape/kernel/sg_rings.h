/* Kernel-internal walking of a shape's parts and of the rings of an area part: part bounds
 * between separators, and the closing point of a ring (the next repetition of its first point
 * under the inclusions-are-rings flag, else the last one in the part). Parts above
 * SG_RING_INDEX_THRESHOLD points look closing points up in a point index, so a part of many
 * rings is walked in linear time; the answers are those of the linear search. */
#pragma once

#include <stdint.h>

#include <stddef.h>

#include <vector>

#include "shape/model/sg_types.h"

namespace sgk {

/* Index range [first, end) of a part. */
struct PartRange {
    int32_t first;
    int32_t end;
};

/* The part that starts at or after index from (skipping one separator); false at the end. */
bool next_part(const SgShape* shape, int32_t from, PartRange* part);

/* Finds closing points of rings in one part of an area. */
class RingCloser {
public:
    /* next_repeat: take the next repetition of the first point (inclusions-are-rings rule)
     * instead of the last one in the part. The index is built only for parts above the
     * threshold; when it cannot be built the linear search serves. */
    RingCloser(const SgShape* shape, PartRange part, bool next_repeat);
    /* Index of the closing point of the ring starting at start, or -1 when no later point of
     * the part repeats it. */
    int32_t close(int32_t start) const;
    /* True for a part large enough for the point index (never with a host that frees its memory at the end of each call). */
    bool large() const;

private:
    bool build_index() const;
    size_t slot(const SgSimpleIntPoint& p) const;

    const SgSimpleIntPoint* points_;
    PartRange part_;
    bool next_repeat_;
    mutable std::vector<int32_t> index_; /* built on the first look-up that needs it */
};

/* Whether a shape's inclusions-are-rings flag is set. */
inline bool inclusions_are_rings(const SgShape* shape)
{
    return (shape->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) != 0;
}

} // namespace sgk
