// The nodes of an area part for the ring separation: its vertices that occur more than once,
// found in one pass over a hash table of the part's points (by a sort when the points collide
// in the table, by comparing all pairs in a short part; a part of one simple ring is recognised
// by its table alone), and their pairing into nested rings like brackets (S_parsit), with the
// shortcut for parts of simple rings laid one after another.
#include <algorithm>
#include <vector>

#include "shape/kernel/sg_ring_parse_internal.h"

namespace sgring {

namespace {

// A short part: each point compared with the points before it, which costs less than hashing.
constexpr size_t kShortPart = 24;

SgStatus find_short_nodes(const SgSimpleIntPoint* pts, int32_t first, size_t n, std::vector<Node>& nodes)
{
    // The common case first, without branches in the loop: the closing point repeats the
    // first and all the others differ.
    if (n >= 2 && same_xy(pts[0], pts[n - 1])) {
        unsigned equal = 0;
        for (size_t i = 1; i + 1 < n; ++i) {
            for (size_t j = 0; j < i; ++j) equal += (pts[i].x == pts[j].x) & (pts[i].y == pts[j].y);
        }
        if (equal == 0) {
            nodes.clear();
            nodes.push_back(Node{first, -1, 0, 0, 0});
            nodes.push_back(Node{first + static_cast<int32_t>(n) - 1, 0, 0, 0, 0});
            return SG_SUCCESS;
        }
    }
    int32_t prev[kShortPart];
    bool repeated[kShortPart] = {};
    for (size_t i = 0; i < n; ++i) {
        prev[i] = -1;
        for (size_t j = i; j-- > 0;) {
            if (same_xy(pts[j], pts[i])) {
                prev[i] = static_cast<int32_t>(j);
                repeated[i] = repeated[j] = true;
                break;
            }
        }
    }
    int32_t node_of[kShortPart];
    nodes.clear();
    for (size_t i = 0; i < n; ++i) {
        if (!repeated[i]) continue;
        node_of[i] = static_cast<int32_t>(nodes.size());
        nodes.push_back(Node{first + static_cast<int32_t>(i), prev[i] >= 0 ? node_of[prev[i]] : -1, 0, 0, 0});
    }
    if (nodes.size() < 2 || nodes.front().index != first || nodes.back().index != first + static_cast<int32_t>(n) - 1) {
        return SG_POLYGON_NOT_CLOSED;
    }
    return SG_SUCCESS;
}

// Where a point falls in the node finder's hash tables.
size_t point_hash(const SgSimpleIntPoint& p)
{
    uint64_t h = static_cast<uint64_t>(p.x) * 0x9E3779B97F4A7C15ull;
    h = (h ^ static_cast<uint64_t>(p.y)) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 32));
}

// Per point of a part (first, n points): link[i] = -2 when its x, y occurs once, -1 for the
// first of several occurrences, else the array index of the previous occurrence.

// By a hash table of the points seen so far, in one pass. Answers false, with link unfinished,
// when the probes pass a budget linear in n (points made to collide): sorting then does it.
bool link_by_hash(const SgSimpleIntPoint* pts, int32_t first, size_t n, Scratch& s)
{
    size_t cap = 64;
    while (cap < 2 * n) cap <<= 1;
    const size_t mask = cap - 1;
    std::vector<int32_t>& table = s.table;
    std::vector<int32_t>& link = s.link;
    table.assign(cap, -1);
    link.assign(n, -2);
    size_t budget = 8 * n + 64;
    for (size_t i = 0; i < n; ++i) {
        const SgSimpleIntPoint& p = pts[i];
        size_t slot = point_hash(p) & mask;
        for (;;) {
            const int32_t j = table[slot];
            if (j < 0) {
                table[slot] = static_cast<int32_t>(i);
                break;
            }
            if (same_xy(pts[j], p)) {
                if (link[static_cast<size_t>(j)] == -2) link[static_cast<size_t>(j)] = -1;
                link[i] = first + j;
                table[slot] = static_cast<int32_t>(i);
                break;
            }
            slot = (slot + 1) & mask;
            if (budget-- == 0) return false;
        }
    }
    return true;
}

// By one sort of the points by x, y and position.
void link_by_sort(const SgSimpleIntPoint* pts, int32_t first, size_t n, Scratch& s)
{
    std::vector<Key>& keys = s.keys;
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) keys[i] = Key{pts[i].x, pts[i].y, first + static_cast<int32_t>(i)};
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.index < b.index;
    });
    std::vector<int32_t>& link = s.link;
    link.assign(n, -2);
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && keys[j].x == keys[i].x && keys[j].y == keys[i].y) ++j;
        if (j - i >= 2) {
            link[static_cast<size_t>(keys[i].index - first)] = -1;
            for (size_t k = i + 1; k < j; ++k) link[static_cast<size_t>(keys[k].index - first)] = keys[k - 1].index;
        }
        i = j;
    }
}

// Whether the part of n points is one simple ring: its last point repeats its first and no
// other x, y occurs twice. The points but the last go into a hash table (slots hold position
// + 1, 0 empty, cleared by the caller). False when the part is not one simple ring, and also
// when the probes pass a budget linear in n (points made to collide): the caller then finds
// the nodes in full, which answers alike in every case.
template <typename Slot>
bool one_simple_ring(const SgSimpleIntPoint* pts, size_t n, Slot* table, size_t mask)
{
    if (n < 2 || !same_xy(pts[0], pts[n - 1])) return false;
    size_t budget = 8 * n + 64;
    for (size_t i = 0; i + 1 < n; ++i) {
        size_t slot = point_hash(pts[i]) & mask;
        for (;;) {
            const size_t j = table[slot];
            if (j == 0) {
                table[slot] = static_cast<Slot>(i + 1);
                break;
            }
            if (same_xy(pts[j - 1], pts[i])) return false;
            slot = (slot + 1) & mask;
            if (budget-- == 0) return false;
        }
    }
    return true;
}

// The two nodes of a part that is one simple ring: its first point and its closing one.
void two_nodes(int32_t first, int32_t last, std::vector<Node>& nodes)
{
    nodes.clear();
    nodes.push_back(Node{first, -1, 0, 0, 0});
    nodes.push_back(Node{last, 0, 0, 0, 0});
}

}  // namespace

// The repeated vertices of the part first..last in array order, each linked to the previous
// occurrence of its x, y. -2030 when the part does not close (fewer than two nodes, or the
// first or last node is not the part's first or last point). Unless full, a part that is one
// simple ring is recognised first by a table of its points alone.
SgStatus find_nodes(const SgShape* shape, int32_t first, int32_t last, Scratch& s, bool full)
{
    const SgSimpleIntPoint* pts = shape->points + first;
    const auto n = static_cast<size_t>(last - first + 1);
    if (n <= kShortPart) {
        uint8_t table[64] = {};
        if (!full && one_simple_ring(pts, n, table, 63)) {
            two_nodes(first, last, s.nodes);
            return SG_SUCCESS;
        }
        return find_short_nodes(pts, first, n, s.nodes);
    }
    if (!full) {
        size_t cap = 64;
        while (cap < 2 * n) cap <<= 1;
        s.table.assign(cap, 0);
        if (one_simple_ring(pts, n, s.table.data(), cap - 1)) {
            two_nodes(first, last, s.nodes);
            return SG_SUCCESS;
        }
    }
    if (!link_by_hash(pts, first, n, s)) link_by_sort(pts, first, n, s);
    // Nodes in array order; link then holds each node's position, for the later occurrences.
    std::vector<int32_t>& link = s.link;
    std::vector<Node>& nodes = s.nodes;
    nodes.clear();
    for (size_t i = 0; i < n; ++i) {
        const int32_t prev = link[i];
        if (prev == -2) continue;
        const int32_t prev_node = prev >= 0 ? link[static_cast<size_t>(prev - first)] : -1;
        link[i] = static_cast<int32_t>(nodes.size());
        nodes.push_back(Node{first + static_cast<int32_t>(i), prev_node, 0, 0, 0});
    }
    if (nodes.size() < 2 || nodes.front().index != first || nodes.back().index != last) return SG_POLYGON_NOT_CLOSED;
    return SG_SUCCESS;
}

// Whether the nodes are those of simple rings laid one after another: each vertex repeated
// only as its ring's closing vertex, each ring of at least one segment besides the closing
// point, and each ring starting right after the previous one ends. The pairing then makes
// every even node a ring start and every odd node its end, all at level 0; this sets them so.
bool mark_simple_rings(std::vector<Node>& nodes)
{
    const size_t count = nodes.size();
    if (count % 2 != 0) return false;
    for (size_t k = 0; k < count; k += 2) {
        const Node& s = nodes[k];
        const Node& e = nodes[k + 1];
        if (s.prev_same != -1 || e.prev_same != static_cast<int32_t>(k) || e.index - s.index < 2) return false;
        if (k > 0 && s.index != nodes[k - 1].index + 1) return false;
    }
    for (size_t k = 0; k < count; ++k) {
        nodes[k].flag = k % 2 == 0 ? kRingStart : kRingEnd;
        nodes[k].done = nodes[k].level = 0;
    }
    return true;
}

// Pairs the nodes of a part into nested rings, scanning from the last node toward the first:
// each node closes the ring that starts at the nearest earlier occurrence of its vertex within
// the current level; a pair with nodes between opens a deeper level over them. Sets the ring
// start and end flags and the levels; -2030 when a pairing cannot be completed.
SgStatus S_parsit(std::vector<Node>& nodes, std::vector<int32_t>& stack)
{
    const auto count = static_cast<int32_t>(nodes.size());
    for (auto& n : nodes) n.flag = n.done = n.level = 0;
    auto adjacent_before = [&](int32_t k) {
        return k > 0 && nodes[k - 1].index == nodes[k].index - 1;
    };
    // A ring start right after a repeated occurrence of its point hands over to that occurrence.
    auto settle = [&](int32_t k) {
        return (k > 0 && (nodes[k].flag & kRingStart) && adjacent_before(k)) ? k - 1 : k;
    };
    stack.clear();
    int32_t cur = count - 1, lower = 0, depth = 0, forward_stop = -1;
    // Forward moves can revisit nodes; bound the passes so a malformed run cannot loop.
    int64_t passes = 16 * static_cast<int64_t>(count) +
                     static_cast<int64_t>(count) * std::min<int64_t>(count, 4096);
    while (cur >= 0 && !(cur == 0 && (nodes[0].flag & kRingStart))) {
        if (--passes < 0) return SG_POLYGON_NOT_CLOSED;
        int32_t c = cur;
        if (c <= lower && depth > 0) {
            int32_t cand;
            do {
                cand = lower - 1;
                if (stack.empty()) return SG_POLYGON_NOT_CLOSED;
                lower = stack.back();
                stack.pop_back();
                --depth;
            } while (cand <= lower && depth > 0);
            if ((nodes[cand].flag & kRingStart) && cand != 0 && adjacent_before(cand)) {
                cur = cand - 1;
                continue;
            }
            c = cand;
        }
        const int32_t n = nodes[c].prev_same;
        if (n >= 0 && n >= lower) {
            if (nodes[n].index == nodes[c].index - 1) {  // a repeated point, not a ring
                cur = settle(c - 1);
                continue;
            }
            nodes[n].flag |= kRingStart;
            nodes[c].flag |= kRingEnd;
            nodes[n].level = nodes[c].level = static_cast<uint8_t>(depth);
            if (c - n - 1 >= 2) {
                stack.push_back(lower);
                lower = n + 1;
                ++depth;
                cur = settle(c - 1);
            } else {
                cur = settle(n);
            }
            continue;
        }
        if (!(nodes[lower].flag & kRingStart) && depth == 0) {
            int32_t k = c + 1;
            while (k < count && ((nodes[k].flag & kRingEnd) || nodes[k].level > 0)) ++k;
            if (k >= count - 1 || k == forward_stop) return SG_POLYGON_NOT_CLOSED;
            forward_stop = cur = k;
        } else {
            cur = c - 1;
        }
    }
    return SG_SUCCESS;
}

}  // namespace sgring
