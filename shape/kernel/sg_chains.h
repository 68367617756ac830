/* Kernel-internal split of a run of points into monotone chains by the direction class of
 * their segments. Counting (which sizes the staging block) and staging share this one walk,
 * so both always see the same chains. */
#pragma once

#include <stdint.h>

#include "shape/kernel/sg_staged.h"

namespace sgk {

/* Class of the segment a[0] -> a[1]; za points to the z value of a[0], or is null. */
inline int segment_class(const SgSimpleIntPoint* a, const int64_t* za)
{
    const int64_t dx = a[1].x - a[0].x, dy = a[1].y - a[0].y;
    if (dx > 0 && dy >= 0) return 0;
    if (dx <= 0 && dy > 0) return 1;
    if (dx < 0 && dy <= 0) return 2;
    if (dx >= 0 && dy < 0) return 3;
    return za && za[1] < za[0] ? SG_CHAIN_Z_FALLING : SG_CHAIN_Z_FLAT;
}

/* Calls emit(first, last, class) for each chain of the run first .. last (inclusive); z is the
 * z value of first or null. Consecutive chains share their joint point. */
template <typename Emit>
inline void split_chains(SgSimpleIntPoint* first, SgSimpleIntPoint* last, const int64_t* z, Emit&& emit)
{
    SgSimpleIntPoint* cur = first;
    while (cur < last) {
        const int64_t* zc = z ? z + (cur - first) : nullptr;
        const int cls = segment_class(cur, zc);
        const bool extends = cls < SG_CHAIN_Z_FALLING || z;
        SgSimpleIntPoint* end = cur + 1;
        while (extends && end < last && segment_class(end, z ? z + (end - first) : nullptr) == cls) ++end;
        emit(cur, end, cls);
        cur = end;
    }
}

} // namespace sgk
