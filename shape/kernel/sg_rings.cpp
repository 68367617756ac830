/* Part bounds and ring closing points of area parts. Small parts are searched linearly;
 * larger ones take the last point of the part when it repeats the ring's start (the usual
 * single-ring case) and otherwise look the start up in a table of the part's points, built
 * once per part, that holds the last index of each point. With a host that frees its memory at
 * the end of each call the linear search always serves. */
#include "shape/kernel/sg_rings.h"

#include <new>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_host.h"

namespace sgk {

namespace {

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

} // namespace

bool next_part(const SgShape* shape, int32_t from, PartRange* part)
{
    if (from >= shape->numpts) return false;
    int32_t end = from;
    while (end < shape->numpts && !SgIsPartSeparator(shape->points[end])) ++end;
    *part = {from, end};
    return true;
}

RingCloser::RingCloser(const SgShape* shape, PartRange part, bool next_repeat)
    : points_(shape->points), part_(part), next_repeat_(next_repeat)
{
}

bool RingCloser::large() const
{
    // The index lives on the C++ heap, outside the memory of a host that frees its memory at
    // the end of each call: such a host closes rings by the plain search.
    if (SgsHostHooks()->frees_at_call_end) return false;
    return part_.end - part_.first > SG_RING_INDEX_THRESHOLD;
}

/* Open-addressing table of the part's points keyed by coordinates; each slot keeps the last
 * index of its point, filled in one pass in point order. */
bool RingCloser::build_index() const
{
    if (!index_.empty()) return true;
    try {
        size_t size = 16;
        while (size < 2 * static_cast<size_t>(part_.end - part_.first)) size <<= 1;
        index_.assign(size, -1);
    } catch (const std::bad_alloc&) {
        index_.clear();
        return false;
    }
    for (int32_t i = part_.first; i < part_.end; ++i) index_[slot(points_[i])] = i;
    return true;
}

size_t RingCloser::slot(const SgSimpleIntPoint& p) const
{
    const size_t mask = index_.size() - 1;
    uint64_t h = static_cast<uint64_t>(p.x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(p.y) * 0xC2B2AE3D27D4EB4Full;
    size_t k = static_cast<size_t>(h ^ (h >> 29)) & mask;
    while (index_[k] >= 0 && !same(points_[index_[k]], p)) k = (k + 1) & mask;
    return k;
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
        /* The slot holds the last repetition; start itself is in the table. */
        const int32_t found = index_[slot(p)];
        return found > start ? found : -1;
    }
    for (int32_t i = last; i > start; --i)
        if (same(points_[i], p)) return i;
    return -1;
}

} // namespace sgk
