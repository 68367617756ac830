/* Part bounds and ring closing points of area parts. Small parts are searched linearly;
 * larger ones take the last point of the part when it repeats the ring's start (the usual
 * single-ring case) and otherwise a sorted point index built once per part. In morvane the
 * sorted index is not available and the linear search always serves. */
#include "shape/kernel/sg_rings.h"

#include <algorithm>
#include <new>

#include "shape/kernel/sg_staged.h"

namespace sgk {

namespace {

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

bool ref_less(const POINT_REF& a, const POINT_REF& b)
{
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.index < b.index;
}

} // namespace

bool next_part(const SgShape* shape, int32_t from, PartRange* part)
{
    if (from >= shape->numpts) return false;
    int32_t end = from;
    while (end < shape->numpts && !is_separator(shape->points[end])) ++end;
    *part = {from, end};
    return true;
}

RingCloser::RingCloser(const SgShape* shape, PartRange part, bool next_repeat)
    : points_(shape->points), part_(part), next_repeat_(next_repeat)
{
}

bool RingCloser::large() const
{
#ifdef QUILLET_MORVANE_REVISION
    return false;
#else
    return part_.end - part_.first > SG_RING_INDEX_THRESHOLD;
#endif
}

bool RingCloser::build_index() const
{
    if (!index_.empty()) return true;
    try {
        index_.reserve(static_cast<size_t>(part_.end - part_.first));
        for (int32_t i = part_.first; i < part_.end; ++i)
            index_.push_back({points_[i].x, points_[i].y, i});
        std::sort(index_.begin(), index_.end(), ref_less);
        return true;
    } catch (const std::bad_alloc&) {
        index_.clear();
        return false;
    }
}

int32_t RingCloser::close(int32_t start) const
{
    const SgSimpleIntPoint& p = points_[start];
    if (next_repeat_) {
        /* The next repetition: a forward scan, linear over the whole part. */
        for (int32_t i = start + 1; i < part_.end; ++i)
            if (same(points_[i], p)) return i;
        return -1;
    }
    const int32_t last = part_.end - 1;
    if (last > start && same(points_[last], p)) return last;
    if (large() && build_index()) {
        const POINT_REF key = {p.x, p.y, INT32_MAX};
        auto it = std::upper_bound(index_.begin(), index_.end(), key, ref_less);
        /* it - 1 is the last repetition; start itself is in the index. */
        const int32_t found = (it - 1)->index;
        return found > start ? found : -1;
    }
    for (int32_t i = last; i > start; --i)
        if (same(points_[i], p)) return i;
    return -1;
}

} // namespace sgk
