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

class BoxTree {
public:
    static constexpr size_t kFanout = 16;

    /* get(i) answers the box of item i, for i in [0, n). */
    template <typename Get>
    void build(size_t n, Get&& get)
    {
        levels_.clear();
        if (n == 0) return;
        std::vector<SgIntEnvelope> leaves(n);
        for (size_t i = 0; i < n; ++i) leaves[i] = get(i);
        levels_.push_back(std::move(leaves));
        while (levels_.back().size() > 1) {
            const std::vector<SgIntEnvelope>& below = levels_.back();
            std::vector<SgIntEnvelope> up((below.size() + kFanout - 1) / kFanout);
            for (size_t i = 0; i < up.size(); ++i) {
                SgIntEnvelope e = below[i * kFanout];
                for (size_t j = i * kFanout + 1; j < std::min(below.size(), (i + 1) * kFanout); ++j) {
                    e.minx = std::min(e.minx, below[j].minx);
                    e.miny = std::min(e.miny, below[j].miny);
                    e.maxx = std::max(e.maxx, below[j].maxx);
                    e.maxy = std::max(e.maxy, below[j].maxy);
                }
                up[i] = e;
            }
            levels_.push_back(std::move(up));
        }
    }

    /* Calls visit(i) for each item whose box meets q, in item order; a nonzero answer of visit
     * ends the query and is answered. */
    template <typename Visit>
    int query(const SgIntEnvelope& q, Visit&& visit) const
    {
        if (levels_.empty()) return 0;
        return descend(levels_.size() - 1, 0, q, visit);
    }

    bool empty() const { return levels_.empty(); }

private:
    template <typename Visit>
    int descend(size_t level, size_t node, const SgIntEnvelope& q, Visit& visit) const
    {
        const std::vector<SgIntEnvelope>& boxes = levels_[level];
        if (!boxes_meet(boxes[node], q)) return 0;
        if (level == 0) return visit(node);
        const std::vector<SgIntEnvelope>& below = levels_[level - 1];
        const size_t end = std::min(below.size(), (node + 1) * kFanout);
        for (size_t child = node * kFanout; child < end; ++child) {
            if (int r = descend(level - 1, child, q, visit)) return r;
        }
        return 0;
    }

    std::vector<std::vector<SgIntEnvelope>> levels_;
};

}  // namespace sgk
