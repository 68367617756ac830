/* Nodes of the overlay graph looked up by the sides that pass exactly through them. Rounding a
 * crossing to the grid moves the two pieces of each side it cuts; a moved piece can then run
 * exactly through another node (a vertex or another rounded crossing), or along a stretch of
 * another piece on the same line, without ending there. Cut at every node it passes through,
 * such pieces meet at common nodes and overlapping stretches become the same edges. Cutting
 * at a point exactly on a side moves nothing. The nodes are kept sorted on both axes; a side
 * looks only at the nodes inside its box, on the axis with fewer. */
#pragma once

#include <stdint.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_types.h"

namespace sgov {

class NodeIndex {
public:
    /* One node; tag is the caller's (OR-ed over repeats of the node). */
    struct Node {
        int64_t x, y;
        uint8_t tag;
    };

    explicit NodeIndex(std::vector<Node> nodes) : by_x_(std::move(nodes))
    {
        /* Asked to stop, the index is left unsorted: its maker asks again before using it. */
        if (SgsSortAsking(by_x_.begin(), by_x_.end(), x_first)) return;
        size_t n = 0;
        for (size_t i = 0; i < by_x_.size(); ++i) {
            if (n > 0 && by_x_[n - 1].x == by_x_[i].x && by_x_[n - 1].y == by_x_[i].y) by_x_[n - 1].tag |= by_x_[i].tag;
            else by_x_[n++] = by_x_[i];
        }
        by_x_.resize(n);
        by_y_ = by_x_;
        SgsSortAsking(by_y_.begin(), by_y_.end(), y_first);
    }

    /* Calls f(node) for each node strictly between the ends of the side a -> b that lies
     * exactly on it, or with near, also for each node the side passes within half a unit of
     * (SgsPointOnLine): cut there, the side is drawn through the node. */
    template <typename F> void inside(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, F&& f, bool near = false) const
    {
        if (a.x == b.x && a.y == b.y) return;
        const int64_t minx = std::min(a.x, b.x), maxx = std::max(a.x, b.x);
        const int64_t miny = std::min(a.y, b.y), maxy = std::max(a.y, b.y);
        auto in = range(by_x_, {minx, INT64_MIN, 0}, {maxx, INT64_MAX, 0}, x_first);
        const auto in_y = range(by_y_, {INT64_MIN, miny, 0}, {INT64_MAX, maxy, 0}, y_first);
        if (in_y.second - in_y.first < in.second - in.first) in = in_y;
        using wide = __int128;
        for (const Node* h = in.first; h < in.second; ++h) {
            if (h->x < minx || h->x > maxx || h->y < miny || h->y > maxy) continue;
            if ((h->x == a.x && h->y == a.y) || (h->x == b.x && h->y == b.y)) continue;
            const wide cross = static_cast<wide>(b.x - a.x) * (h->y - a.y) - static_cast<wide>(b.y - a.y) * (h->x - a.x);
            if (cross == 0) {
                f(*h);
            } else if (near && !beyond_reach(a, b, *h, cross)) {
                const SgSimpleIntPoint side[2] = {a, b}, at = {h->x, h->y};
                if (SgsPointOnLine(side, &at)) f(*h);
            }
        }
    }

private:
    /* Whether node h, whose cross product with the side a -> b is cross, lies more than two
     * units from the side's line: SgsPointOnLine only takes a point within about 0.72 of the
     * line for one on the side (its perpendicular foot, rounded to the grid, is the point),
     * and its double arithmetic stays within a hundredth of a unit while coordinates are below
     * 2^40 and the side below 2^30; beyond that the test is made. |cross| / |a b| is the
     * distance, and |a b| <= |dx| + |dy|. */
    static bool beyond_reach(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const Node& h, __int128 cross)
    {
        constexpr int64_t kCoordinates = int64_t{1} << 40, kSide = int64_t{1} << 30;
        for (int64_t v : {a.x, a.y, b.x, b.y, h.x, h.y})
            if (v <= -kCoordinates || v >= kCoordinates) return false;
        const int64_t dx = b.x - a.x, dy = b.y - a.y;
        const int64_t span = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
        if (span >= kSide) return false;
        const __int128 margin = 2 * static_cast<__int128>(span);
        return cross > margin || cross < -margin;
    }

    static bool x_first(const Node& a, const Node& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }
    static bool y_first(const Node& a, const Node& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

    template <typename Less>
    static std::pair<const Node*, const Node*> range(const std::vector<Node>& list, Node lo, Node hi, Less less)
    {
        const Node* b = list.data();
        const Node* e = b + list.size();
        return {std::lower_bound(b, e, lo, less), std::upper_bound(b, e, hi, less)};
    }

    std::vector<Node> by_x_;
    std::vector<Node> by_y_;
};

} // namespace sgov
