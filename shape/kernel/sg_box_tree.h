/* Static box hierarchy over a sequence of boxes, kernel-internal: boxes are taken in the order
 * given (the groups of a ring follow the ring, so neighbours in the sequence are neighbours in
 * the plane) and every 16 consecutive boxes of a level are covered by one box of the level
 * above. A query visits only the subtrees whose box meets the query box, so finding the few
 * groups near a segment or a ray costs logarithmic time instead of a scan. Items that come in
 * no useful order (rings by area) are first put in tiles (tile_order). */
#pragma once

#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "shape/model/sg_types.h"

namespace sgk {

inline bool boxes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

/* Whether box a contains box b, sides included. */
inline bool box_contains(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx <= b.minx && a.miny <= b.miny && b.maxx <= a.maxx && b.maxy <= a.maxy;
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
        return search(arena, [&q](const SgIntEnvelope& box) { return boxes_meet(box, q); }, visit);
    }

    /* Calls visit(i) for each item whose box contains q, in item order, as query does. A box
     * holds the boxes under it, so a subtree whose box does not contain q is left out whole. */
    template <typename Visit>
    int query_containing(const std::vector<SgIntEnvelope>& arena, const SgIntEnvelope& q, Visit&& visit) const
    {
        return search(arena, [&q](const SgIntEnvelope& box) { return box_contains(box, q); }, visit);
    }

    bool empty() const { return leaves_ == 0; }

    /* The parity of a count over items that lie in sequence along a path (the boxes of a
     * ring in ring order), for counts whose parity over a run of items can often be had from
     * the run's two ends alone, as a ray's crossings of a path lying wholly on one side of the
     * ray's start. decide(box) answers kSkip when the items under a box add nothing, kWhole
     * when whole(first, end) gives the parity of the items [first, end) under it, kEnter to
     * look under it (at a leaf: visit(i) gives item i's parity). */
    enum Cover { kSkip, kWhole, kEnter };
    template <typename Decide, typename Whole, typename Visit>
    int parity(const std::vector<SgIntEnvelope>& arena, Decide&& decide, Whole&& whole, Visit&& visit) const
    {
        if (leaves_ == 0) return 0;
        const SgIntEnvelope* start[kMaxLevels];
        size_t count[kMaxLevels], span[kMaxLevels];
        size_t levels = 0;
        const SgIntEnvelope* at = arena.data() + base_;
        for (size_t k = leaves_, width = 1; ; k = up_count(k), width *= kFanout) {
            start[levels] = at;
            count[levels] = k;
            span[levels++] = width;
            at += k;
            if (k <= 1) break;
        }
        return fold(start, count, span, levels - 1, 0, decide, whole, visit);
    }


private:
    static constexpr size_t kMaxLevels = 17;  // 16^16 leaves and more than any size_t count
    static size_t up_count(size_t k) { return (k + kFanout - 1) / kFanout; }

    /* Visits the items under every chain of boxes from the root down that enter(box) takes. */
    template <typename Enter, typename Visit>
    int search(const std::vector<SgIntEnvelope>& arena, Enter&& enter, Visit& visit) const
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
        return descend(start, count, levels - 1, 0, enter, visit);
    }

    template <typename Enter, typename Visit>
    static int descend(const SgIntEnvelope* const* start, const size_t* count, size_t level, size_t node,
                       Enter& enter, Visit& visit)
    {
        if (!enter(start[level][node])) return 0;
        if (level == 0) return visit(node);
        const size_t end = std::min(count[level - 1], (node + 1) * kFanout);
        for (size_t child = node * kFanout; child < end; ++child) {
            if (int r = descend(start, count, level - 1, child, enter, visit)) return r;
        }
        return 0;
    }

    template <typename Decide, typename Whole, typename Visit>
    int fold(const SgIntEnvelope* const* start, const size_t* count, const size_t* span, size_t level, size_t node,
             Decide& decide, Whole& whole, Visit& visit) const
    {
        switch (decide(start[level][node])) {
        case kSkip:
            return 0;
        case kWhole:
            return whole(node * span[level], std::min(leaves_, (node + 1) * span[level]));
        default:
            break;
        }
        if (level == 0) return visit(node);
        int p = 0;
        const size_t end = std::min(count[level - 1], (node + 1) * kFanout);
        for (size_t child = node * kFanout; child < end; ++child)
            p ^= fold(start, count, span, level - 1, child, decide, whole, visit);
        return p;
    }

    size_t base_ = 0;
    size_t leaves_ = 0;
};

/* The items 0 .. n-1 in tiles, for a tree over items in no spatial order: sorted by the x of
 * their boxes' centres into slabs of about the square root of the leaf count leaves each, and
 * each slab by y, so that the boxes under one node lie close together. box(i) answers item i's
 * box. Ties keep the items' order. */
template <typename Get> std::vector<int32_t> tile_order(size_t n, Get&& box)
{
    std::vector<int32_t> tiled(n);
    std::iota(tiled.begin(), tiled.end(), 0);
    std::vector<int64_t> cx(n), cy(n);
    for (size_t i = 0; i < n; ++i) {
        const SgIntEnvelope& e = box(i);
        cx[i] = e.minx / 2 + e.maxx / 2;
        cy[i] = e.miny / 2 + e.maxy / 2;
    }
    std::stable_sort(tiled.begin(), tiled.end(), [&](int32_t a, int32_t b) { return cx[static_cast<size_t>(a)] < cx[static_cast<size_t>(b)]; });
    const size_t leaves = (n + BoxTree::kFanout - 1) / BoxTree::kFanout;
    const auto slabs = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    const size_t slab = std::max<size_t>(1, slabs) * BoxTree::kFanout;
    for (size_t i = 0; i < n; i += slab)
        std::stable_sort(tiled.begin() + static_cast<std::ptrdiff_t>(i),
                         tiled.begin() + static_cast<std::ptrdiff_t>(std::min(n, i + slab)),
                         [&](int32_t a, int32_t b) { return cy[static_cast<size_t>(a)] < cy[static_cast<size_t>(b)]; });
    return tiled;
}

/* The items whose boxes contain a given box, for containment tests over many items (rings
 * sorted by area, each looking for the smallest larger one that holds it): a box tree over
 * the items in tiles. */
class ContainingBoxes {
public:
    template <typename Get> ContainingBoxes(size_t n, Get&& box) : tiled_(tile_order(n, box))
    {
        tree_.build(arena_, n, [&](size_t k) { return box(static_cast<size_t>(tiled_[k])); });
    }

    /* The items after item `after` whose boxes contain q, ascending, into out. */
    void after(size_t after, const SgIntEnvelope& q, std::vector<int32_t>& out) const
    {
        out.clear();
        tree_.query_containing(arena_, q, [&](size_t k) {
            if (static_cast<size_t>(tiled_[k]) > after) out.push_back(tiled_[k]);
            return 0;
        });
        std::sort(out.begin(), out.end());
    }

private:
    std::vector<int32_t> tiled_;
    std::vector<SgIntEnvelope> arena_;
    BoxTree tree_;
};

}  // namespace sgk
