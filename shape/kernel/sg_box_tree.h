/* Static box hierarchy over a sequence of boxes, kernel-internal: boxes are taken in the order
 * given (the groups of a ring follow the ring, so neighbours in the sequence are neighbours in
 * the plane) and every 16 consecutive boxes of a level are covered by one box of the level
 * above. A query visits only the subtrees whose box meets the query box, so finding the few
 * groups near a segment or a ray costs logarithmic time instead of a scan. */
#pragma once

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "shape/model/sg_types.h"

namespace sgk {

inline bool boxes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

/* The levels of a tree lie one after another in a box array that the caller owns and may
 * share among many trees (the rings of one shape), so trees built over and over reuse one
 * block; the tree itself is only where its boxes start and how many leaves it has. */
class BoxTree {
public:
    static constexpr size_t kFanout = 16;

    /* Appends the tree's levels to arena; get(i) answers the box of item i, for i in [0, n). */
    template <typename Get>
    void build(std::vector<SgIntEnvelope>& arena, size_t n, Get&& get)
    {
        base_ = arena.size();
        leaves_ = n;
        if (n == 0) return;
        size_t total = 0;
        for (size_t k = n; ; k = up_count(k)) {
            total += k;
            if (k <= 1) break;
        }
        if (arena.capacity() < base_ + total) arena.reserve(std::max(base_ + total, 2 * arena.capacity()));
        for (size_t i = 0; i < n; ++i) arena.push_back(get(i));
        for (size_t below = base_, count = n; count > 1;) {
            const size_t up_n = up_count(count);
            for (size_t i = 0; i < up_n; ++i) {
                SgIntEnvelope e = arena[below + i * kFanout];
                for (size_t j = i * kFanout + 1; j < std::min(count, (i + 1) * kFanout); ++j) {
                    const SgIntEnvelope& b = arena[below + j];
                    e.minx = std::min(e.minx, b.minx);
                    e.miny = std::min(e.miny, b.miny);
                    e.maxx = std::max(e.maxx, b.maxx);
                    e.maxy = std::max(e.maxy, b.maxy);
                }
                arena.push_back(e);
            }
            below += count;
            count = up_n;
        }
    }

    /* Calls visit(i) for each item whose box meets q, in item order; a nonzero answer of visit
     * ends the query and is answered. arena is the array the tree was built into. */
    template <typename Visit>
    int query(const std::vector<SgIntEnvelope>& arena, const SgIntEnvelope& q, Visit&& visit) const
    {
        if (leaves_ == 0) return 0;
        // Where each level starts and how many boxes it has, leaves first.
        const SgIntEnvelope* start[kMaxLevels];
        size_t count[kMaxLevels];
        size_t levels = 0;
        const SgIntEnvelope* at = arena.data() + base_;
        for (size_t k = leaves_; ; k = up_count(k)) {
            start[levels] = at;
            count[levels++] = k;
            at += k;
            if (k <= 1) break;
        }
        return descend(start, count, levels - 1, 0, q, visit);
    }

    bool empty() const { return leaves_ == 0; }

private:
    static constexpr size_t kMaxLevels = 17;  // 16^16 leaves and more than any size_t count
    static size_t up_count(size_t k) { return (k + kFanout - 1) / kFanout; }

    template <typename Visit>
    static int descend(const SgIntEnvelope* const* start, const size_t* count, size_t level, size_t node,
                       const SgIntEnvelope& q, Visit& visit)
    {
        if (!boxes_meet(start[level][node], q)) return 0;
        if (level == 0) return visit(node);
        const size_t end = std::min(count[level - 1], (node + 1) * kFanout);
        for (size_t child = node * kFanout; child < end; ++child) {
            if (int r = descend(start, count, level - 1, child, q, visit)) return r;
        }
        return 0;
    }

    size_t base_ = 0;
    size_t leaves_ = 0;
};

}  // namespace sgk
