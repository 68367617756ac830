// Ring separation and orientation of area parts. The repeated vertices (nodes) of a part are
// found in one pass over a hash table of its points (by a sort when the points collide in the
// table, by comparing all pairs in a short part), paired into nested rings like brackets
// (S_parsit), and each ring is cut out of the run with its nested rings skipped
// (extract_ring). In orientation mode the ring that
// spans the part's envelope becomes the counter-clockwise outer shell, the others clockwise holes,
// and a nested ring whose inside belongs to the polygon becomes an island in a part of its own.
// The node lists and tables live in a per-thread scratch that is reused from call to call,
// and parts made of simple rings (each vertex once, but for the closing one) skip the pairing
// and, where the output would equal the input, the work block as well.
#include "shape/kernel/sg_ring_parse.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_engine_buffers.h"
#include "shape/model/sg_host.h"
#include "shape/model/sg_shape.h"

namespace {

constexpr uint8_t kRingStart = 1;
constexpr uint8_t kRingEnd = 2;

bool same_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

// An occurrence of a vertex that occurs at least twice in its part.
struct Node {
    int32_t index;       // position in the shape's point array
    int32_t prev_same;   // node position of the previous occurrence of the same x, y; -1 none
    uint8_t flag;        // kRingStart, kRingEnd
    uint8_t done;
    uint8_t level;       // nesting depth of the ring it starts or ends
};

// Output of the engine: the rewritten points, z and m, bounded by the capacity fixed at the
// start, and the accumulated signed area of the rings kept.
// A run of values laid in the engine's work block; it grows only up to the room the block
// was cut for, which push checks.
template <typename T>
struct Run {
    T* first = nullptr;
    size_t n = 0;
    T* data() const { return first; }
    size_t size() const { return n; }
    T* begin() const { return first; }
    T* end() const { return first + n; }
    void push_back(const T& v) { first[n++] = v; }
    void resize(size_t k) { n = k; }  // only ever shrinks
};

struct Work {
    Run<SgSimpleIntPoint> points;
    Run<int64_t> z, m;
    bool has_z = false, has_m = false;
    size_t capacity = 0;
    double area = 0;

    size_t count() const { return points.size(); }
    void truncate(size_t n)
    {
        points.resize(n);
        if (has_z) z.resize(n);
        if (has_m) m.resize(n);
    }
    bool push(const SgSimpleIntPoint& p, int64_t zv, int64_t mv)
    {
        if (points.size() >= capacity) return false;
        points.push_back(p);
        if (has_z) z.push_back(zv);
        if (has_m) m.push_back(mv);
        return true;
    }
    bool push_separator() { return push(SgSimpleIntPoint{-1, 0}, 0, -1); }
};

// Reverses a range of int64 values in place.
void S_revcoord(int64_t* first, int64_t* last) { std::reverse(first, last + 1); }

}  // namespace

namespace sgk {

// Makes the ring points[first..closing] turn the wanted way (reversing points, z and m over the
// same positions) and adds its signed area to area. A ring of area 0 answers -2032 unchanged.
SgStatus fix_ring_rotation(SgSimpleIntPoint* points, int64_t* z, int64_t* m, size_t first,
                           size_t closing, bool want_positive, double& area)
{
    double a = SgsShellArea(points + first, points + closing);
    if (a == 0) return SG_SHELL_ZERO_AREA;
    if ((want_positive && a < 0) || (!want_positive && a > 0)) {
        std::reverse(points + first, points + closing + 1);
        if (z) S_revcoord(z + first, z + closing);
        if (m) S_revcoord(m + first, m + closing);
        a = -a;
    }
    area += a;
    return SG_SUCCESS;
}

}  // namespace sgk

namespace {

SgStatus S_fixrotation(SgSimpleIntPoint* points, int64_t* z, int64_t* m, size_t first,
                       size_t closing, bool want_positive, double& area)
{
    return sgk::fix_ring_rotation(points, z, m, first, closing, want_positive, area);
}

SgStatus fix_work_ring(Work& w, size_t first, bool want_positive)
{
    return S_fixrotation(w.points.data(), w.has_z ? w.z.data() : nullptr,
                         w.has_m ? w.m.data() : nullptr, first, w.count() - 1, want_positive,
                         w.area);
}

// Appends the shape's points first..last (inclusive) with their z and m; -2030 when full.
SgStatus S_movechunk(const SgShape* src, int32_t first, int32_t last, Work& w)
{
    if (w.count() + static_cast<size_t>(last - first + 1) > w.capacity) return SG_POLYGON_NOT_CLOSED;
    for (int32_t i = first; i <= last; ++i) {
        w.push(src->points[i], src->zvalues ? src->zvalues[i] : 0,
               src->mvalues ? src->mvalues[i] : -1);
    }
    return SG_SUCCESS;
}

// Per-thread working lists of the engine, kept between calls so that a call allocates only
// when a shape is larger than any before it on the thread. A call made while the thread's
// scratch is in use (a nested run) gets a scratch of its own.
struct Key {
    int64_t x, y;
    int32_t index;
};

struct Scratch {
    std::vector<Key> keys;        // the part's points, sorted by x, y, position (when hashing fails)
    std::vector<int32_t> link;    // per point of the part: previous occurrence, then node position
    std::vector<int32_t> table;   // hash table of the part's points
    std::vector<Node> nodes;
    std::vector<int32_t> stack;   // lower bounds of the pairing
    std::vector<double> areas;    // signed areas of single-ring parts

    // Larger lists than this are given back after the call; smaller ones are kept, since taking
    // fresh pages on every call would cost more than the work on them.
    static constexpr size_t kKeepBytes = size_t{128} << 20;
    size_t bytes() const
    {
        return keys.capacity() * sizeof(Key) + (link.capacity() + table.capacity()) * sizeof(int32_t) +
               nodes.capacity() * sizeof(Node) +
               stack.capacity() * sizeof(int32_t) + areas.capacity() * sizeof(double);
    }
};

class ScratchLease {
public:
    ScratchLease() : shared_(!in_use())
    {
        if (shared_) in_use() = true;
    }
    ~ScratchLease()
    {
        if (!shared_) return;
        if (cache().bytes() > Scratch::kKeepBytes) cache() = Scratch{};
        in_use() = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& get() { return shared_ ? cache() : own_; }

private:
    static Scratch& cache()
    {
        thread_local Scratch s;
        return s;
    }
    static bool& in_use()
    {
        thread_local bool busy = false;
        return busy;
    }
    bool shared_;
    Scratch own_;
};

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

// The repeated vertices of the part first..last in array order, each linked to the previous
// occurrence of its x, y. -2030 when the part does not close (fewer than two nodes, or the
// first or last node is not the part's first or last point). Unless full, a part that is one
// simple ring is recognised first by a table of its points alone.
SgStatus find_nodes(const SgShape* shape, int32_t first, int32_t last, Scratch& s, bool full = false)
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

// The node that ends the ring started at node s: the next ring end of s's level and vertex.
int32_t ring_end(const SgShape* shape, const std::vector<Node>& nodes, int32_t s)
{
    const SgSimpleIntPoint& p = shape->points[nodes[s].index];
    for (auto k = static_cast<size_t>(s) + 1; k < nodes.size(); ++k) {
        if ((nodes[k].flag & kRingEnd) && nodes[k].level == nodes[s].level &&
            same_xy(shape->points[nodes[k].index], p)) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

// Appends the ring that starts at node s to the work record, cutting out nested rings (their
// shared vertex stays once). Answers the end node in end_node; -2030 when a ring has no end.
SgStatus extract_ring(const SgShape* shape, const std::vector<Node>& nodes, int32_t s, Work& w,
                      int32_t& end_node)
{
    const int32_t e = ring_end(shape, nodes, s);
    if (e < 0) return SG_POLYGON_NOT_CLOSED;
    end_node = e;
    if (SgStatus st = S_movechunk(shape, nodes[s].index, nodes[s].index, w)) return st;
    int32_t cur = s;
    while (cur != e) {
        if (cur > e) return SG_POLYGON_NOT_CLOSED;
        const int32_t next = cur + 1;
        if (SgStatus st = S_movechunk(shape, nodes[cur].index + 1, nodes[next].index, w)) return st;
        if (next != e && (nodes[next].flag & kRingStart)) {
            cur = ring_end(shape, nodes, next);
            if (cur < 0) return SG_POLYGON_NOT_CLOSED;
        } else {
            cur = next;
        }
    }
    return SG_SUCCESS;
}

SgIntEnvelope envelope_of(const SgSimpleIntPoint* pts, size_t first, size_t last)
{
    SgIntEnvelope e{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t i = first; i <= last; ++i) {
        e.minx = std::min(e.minx, pts[i].x);
        e.miny = std::min(e.miny, pts[i].y);
        e.maxx = std::max(e.maxx, pts[i].x);
        e.maxy = std::max(e.maxy, pts[i].y);
    }
    return e;
}

bool envelope_equal(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

bool envelope_holds(const SgIntEnvelope& outer, const SgIntEnvelope& inner)
{
    return outer.minx <= inner.minx && outer.miny <= inner.miny && inner.maxx <= outer.maxx &&
           inner.maxy <= outer.maxy;
}

struct Part {
    int32_t first, last;
    SgIntEnvelope envelope;
};

// Whole-part runs of the input, each a ring from its first to its last point; the point-in-area
// test of nested rings counts crossings over them.
struct InputArea {
    std::vector<Part> parts;
};

// Whether the input area lies just beside the edge a-b on its -x side: the crossing parity of
// a ray from the edge's midpoint toward smaller x, over the parts whose envelope holds the
// window and the midpoint. Every copy of the edge itself (either way) is left out, so the
// parity is that of a point an infinitely small step off the edge. Coordinates are doubled to
// keep the midpoint on the integer grid; the products stay within 128 bits.
int area_left_of_edge(const SgShape* shape, const InputArea& in, const SgSimpleIntPoint& a,
                      const SgSimpleIntPoint& b, const SgIntEnvelope& window)
{
    using wide = __int128;
    const wide mx = static_cast<wide>(a.x) + b.x, my = static_cast<wide>(a.y) + b.y;
    // The midpoint's grid box from the wide sums: the sums of coordinates above 2^62 pass int64.
    const SgIntEnvelope pe{static_cast<int64_t>(mx / 2), static_cast<int64_t>(my / 2), static_cast<int64_t>((mx + 1) / 2),
                           static_cast<int64_t>((my + 1) / 2)};
    int parity = 0;
    for (const Part& part : in.parts) {
        if (!envelope_holds(part.envelope, window) || !envelope_holds(part.envelope, pe)) continue;
        for (int32_t i = part.first; i < part.last; ++i) {
            const SgSimpleIntPoint& p = shape->points[i];
            const SgSimpleIntPoint& q = shape->points[i + 1];
            if ((same_xy(p, a) && same_xy(q, b)) || (same_xy(p, b) && same_xy(q, a))) continue;
            const SgSimpleIntPoint& lo = p.y < q.y ? p : q;
            const SgSimpleIntPoint& hi = p.y < q.y ? q : p;
            const wide loy = 2 * static_cast<wide>(lo.y), hiy = 2 * static_cast<wide>(hi.y);
            if (!(loy <= my && my < hiy)) continue;  // closed below, open above; no flat edges
            const wide lox = 2 * static_cast<wide>(lo.x), hix = 2 * static_cast<wide>(hi.x);
            // The edge meets the ray's line left of the midpoint.
            if ((hix - lox) * (my - loy) < (mx - lox) * (hiy - loy)) parity ^= 1;
        }
    }
    return parity;
}

// Decides whether the nested ring w[first..end] is an island: its inside belongs to the input
// area. Beside an edge that is not horizontal, the ring's inside lies on the -x side when the
// ring runs counter-clockwise and the edge goes up, or clockwise and down; the ring is an island
// when the input area lies on that side just as the ring's inside does. A ring without area is
// no island (it is dropped).
bool is_island(const SgShape* shape, const InputArea& in, const Work& w, size_t first)
{
    const SgSimpleIntPoint* ring = w.points.data() + first;
    const size_t closing = w.count() - 1 - first;
    const double area = SgsShellArea(ring, ring + closing);
    if (area == 0) return false;
    const SgIntEnvelope window = envelope_of(ring, 0, closing);
    for (size_t i = 0; i < closing; ++i) {
        const SgSimpleIntPoint& a = ring[i];
        const SgSimpleIntPoint& b = ring[i + 1];
        if (a.y == b.y) continue;
        const bool own_left = (area > 0) == (b.y > a.y);
        return own_left == (area_left_of_edge(shape, in, a, b, window) == 1);
    }
    return false;
}

// Whether every lobe of the ring points[0..closing] has no area: all its points lie on one
// line. A ring whose signed area is zero but whose points do not (a bow tie, two lobes of
// equal area run opposite ways) crosses or touches itself and is kept for the sweep to find.
bool all_on_one_line(const SgSimpleIntPoint* ring, size_t closing)
{
    using wide = __int128;
    size_t k = 1;
    while (k <= closing && same_xy(ring[k], ring[0])) ++k;
    if (k > closing) return true;
    const wide dx = static_cast<wide>(ring[k].x) - ring[0].x, dy = static_cast<wide>(ring[k].y) - ring[0].y;
    for (size_t i = k + 1; i <= closing; ++i) {
        if (dx * (static_cast<wide>(ring[i].y) - ring[0].y) != dy * (static_cast<wide>(ring[i].x) - ring[0].x))
            return false;
    }
    return true;
}

std::vector<Part> split_parts(const SgShape* shape);

struct Engine {
    SgShape* shape;
    int mode;  // 0 orientation, 1 parsing
    const sgk::RingParseVariant* variant;
    Scratch& scratch;
    std::vector<Node>& nodes;
    Work work;
    InputArea input;  // made when a nested ring is first classified
    bool input_ready = false;
    bool island_added = false;

    const InputArea& input_area()
    {
        if (!input_ready) {
            input.parts = split_parts(shape);
            input_ready = true;
        }
        return input;
    }
};

// Orientation of a part of more than two nodes: the outer shell first, then holes and islands.
SgStatus orient_part(Engine& g, int32_t first, int32_t last)
{
    Work& w = g.work;
    const SgIntEnvelope part_env = envelope_of(g.shape->points, static_cast<size_t>(first),
                                               static_cast<size_t>(last));
    bool have_shell = false;
    for (size_t k = 0; k < g.nodes.size();) {
        Node& s = g.nodes[k];
        if (!(s.flag & kRingStart) || s.done) {
            ++k;
            continue;
        }
        const size_t ring_first = w.count();
        int32_t e = -1;
        if (SgStatus st = extract_ring(g.shape, g.nodes, static_cast<int32_t>(k), w, e)) return st;
        if (!have_shell) {
            if (envelope_equal(envelope_of(w.points.data(), ring_first, w.count() - 1), part_env)) {
                s.done = 1;
                if (fix_work_ring(w, ring_first, true) == SG_SUCCESS) {
                    have_shell = true;
                    if (k != 0) {
                        k = 0;
                        continue;
                    }
                } else {
                    w.truncate(ring_first);
                }
            } else {
                w.truncate(ring_first);
            }
            ++k;
            continue;
        }
        bool want_positive = false;
        size_t fix_first = ring_first;
        if (g.nodes[e].level > 0 && g.variant->island_test) {
            if (is_island(g.shape, g.input_area(), w, ring_first)) {
                if (w.count() + 1 > w.capacity) return SG_POLYGON_NOT_CLOSED;
                w.push_separator();
                std::rotate(w.points.begin() + static_cast<std::ptrdiff_t>(ring_first), w.points.end() - 1,
                            w.points.end());
                if (w.has_z) std::rotate(w.z.begin() + static_cast<std::ptrdiff_t>(ring_first), w.z.end() - 1, w.z.end());
                if (w.has_m) std::rotate(w.m.begin() + static_cast<std::ptrdiff_t>(ring_first), w.m.end() - 1, w.m.end());
                g.island_added = true;
                want_positive = true;
                fix_first = ring_first + 1;
            }
        }
        s.done = 1;
        // A ring of no signed area goes only when it has no area at all; a ring whose lobes
        // cancel stays as given, to be refused by the sweep and rebuilt by cleaning.
        if (fix_work_ring(w, fix_first, want_positive) != SG_SUCCESS &&
            all_on_one_line(w.points.data() + fix_first, w.count() - 1 - fix_first))
            w.truncate(ring_first);
        ++k;
    }
    return have_shell ? SG_SUCCESS : SG_SHELL_NOT_ENCLOSING;
}

SgStatus parse_part(Engine& g)
{
    for (size_t k = 0; k < g.nodes.size(); ++k) {
        Node& s = g.nodes[k];
        if (!(s.flag & kRingStart) || s.done) continue;
        int32_t e = -1;
        if (SgStatus st = extract_ring(g.shape, g.nodes, static_cast<int32_t>(k), g.work, e)) return st;
        s.done = 1;
    }
    return SG_SUCCESS;
}

// Copies the work record back into the shape, growing its arrays when needed.
SgStatus write_back(Engine& g)
{
    SgShape* shape = g.shape;
    const Work& w = g.work;
    const auto count = static_cast<int32_t>(w.count());
    if (count > shape->capacity) {
        if (g.variant->grow) {
            if (SgStatus st = g.variant->grow(g.variant->user, shape, count + 12)) return st;
        } else if (SgsShapeAllocate(shape, count + 12, 0, 0) != SG_SUCCESS) {
            return SG_OUT_OF_MEMORY;
        }
        if (count > shape->capacity) return SG_OUT_OF_MEMORY;
    }
    std::copy(w.points.begin(), w.points.end(), shape->points);
    if (w.has_z) std::copy(w.z.begin(), w.z.end(), shape->zvalues);
    if (w.has_m) std::copy(w.m.begin(), w.m.end(), shape->mvalues);
    shape->numpts = count;
    shape->area = g.mode == 0 ? w.area : 0;
    if (g.island_added) shape->entity = static_cast<int16_t>(shape->entity | SG_ENTITY_MULTIPART);
    return SG_SUCCESS;
}

std::vector<Part> split_parts(const SgShape* shape)
{
    std::vector<Part> parts;
    int32_t first = 0;
    for (int32_t i = 0; i <= shape->numpts; ++i) {
        if (i == shape->numpts || SgIsPartSeparator(shape->points[i])) {
            if (i > first) {
                parts.push_back(Part{first, i - 1,
                                     envelope_of(shape->points, static_cast<size_t>(first),
                                                 static_cast<size_t>(i - 1))});
            }
            first = i + 1;
        }
    }
    return parts;
}

// The next non-empty part at or after position from: its first and last point; false at the
// end. gap is set when separators other than single ones between parts were passed over
// (a leading, trailing or doubled separator), which the rewrite drops.
bool next_part(const SgShape* shape, int32_t& from, int32_t& first, int32_t& last, bool& gap)
{
    const int32_t n = shape->numpts;
    int32_t i = from;
    // from is 0 or just past the separator that ended the previous part: any separator here
    // is a leading or doubled one.
    while (i < n && SgIsPartSeparator(shape->points[i])) {
        gap = true;
        ++i;
    }
    if (i >= n) return false;
    first = i;
    while (i < n && !SgIsPartSeparator(shape->points[i])) ++i;
    last = i - 1;
    from = i < n ? i + 1 : n;
    if (i < n && i + 1 == n) gap = true;  // a separator ending the array
    return true;
}

// Gives part separators the z 0 and m -1 that the rewrite writes.
void settle_separators(SgShape* shape)
{
    if (!shape->zvalues && !shape->mvalues) return;
    for (int32_t i = 0; i < shape->numpts; ++i) {
        if (!SgIsPartSeparator(shape->points[i])) continue;
        if (shape->zvalues) shape->zvalues[i] = 0;
        if (shape->mvalues) shape->mvalues[i] = -1;
    }
}

enum class Fast { kDone, kGeneral };

// The shapes whose rewrite keeps every point where it is, done in place without the work
// block: in parsing mode, parts of simple rings laid one after another (the rewrite copies
// them as they are); in orientation mode, parts of one simple ring each (turned
// counter-clockwise). Every part is checked before the shape is touched, so a failing part
// leaves it unchanged as the general path does. A part outside these forms, or separators
// that the rewrite would drop (leading, trailing or doubled ones, around more than one ring),
// hand the whole shape to the general path.
Fast rewrite_in_place(SgShape* shape, int mode, Scratch& s, SgStatus& status)
{
    int32_t from = 0, first = 0, last = 0;
    bool gap = false, simple_rings = true;
    size_t parts = 0;
    s.areas.clear();
    while (next_part(shape, from, first, last, gap)) {
        ++parts;
        if ((status = find_nodes(shape, first, last, s))) return Fast::kDone;
        if (s.nodes.size() != 2) {
            if (mode == 0 || !mark_simple_rings(s.nodes)) return Fast::kGeneral;
            simple_rings = false;
            continue;
        }
        if (mode == 1) continue;
        const double a = SgsShellArea(shape->points + first, shape->points + last);
        if (a == 0) {
            // A shape of this one ring has its area field cleared, as the general path does.
            int32_t probe = from, f = 0, l = 0;
            bool more_gap = false;
            if (parts == 1 && !next_part(shape, probe, f, l, more_gap)) shape->area = 0;
            status = SG_SHELL_ZERO_AREA;
            return Fast::kDone;
        }
        s.areas.push_back(a);
    }
    // One part of one ring keeps its separators, whatever they are; otherwise the rewrite
    // writes a separator between parts only.
    const bool one_ring = parts == 1 && simple_rings;
    if (parts == 0 || (gap && !one_ring)) return Fast::kGeneral;
    status = SG_SUCCESS;
    if (mode == 1) {
        shape->area = 0;
        if (!one_ring) settle_separators(shape);
        return Fast::kDone;
    }
    double area = 0;
    auto orient = [&](double a) {
        if (a < 0) {  // as fix_ring_rotation turns it
            std::reverse(shape->points + first, shape->points + last + 1);
            if (shape->zvalues) S_revcoord(shape->zvalues + first, shape->zvalues + last);
            if (shape->mvalues) S_revcoord(shape->mvalues + first, shape->mvalues + last);
            a = -a;
        }
        area += a;
    };
    if (parts == 1) {
        orient(s.areas[0]);  // first and last still bound the one part
    } else {
        size_t k = 0;
        from = 0;
        while (next_part(shape, from, first, last, gap)) orient(s.areas[k++]);
    }
    if (!one_ring) settle_separators(shape);
    shape->area = area;
    return Fast::kDone;
}

struct WorkBlock {
    char* p = nullptr;
    ~WorkBlock() { SgsEngineBufferRelease(SG_ENGINE_RING_ROTATION, p); }
};

SgStatus S_verrot(SgShape* shape, int mode, const sgk::RingParseVariant& variant)
{
    if (!shape || !shape->points) return SG_INVALID_POINTER;
    const size_t n = static_cast<size_t>(shape->numpts);
    if (variant.take_store) {
        // Output points with their z and m, and a vertex list of two entries a point.
        const size_t per_point = sizeof(SgSimpleIntPoint) + (shape->zvalues ? 8 : 0) + (shape->mvalues ? 8 : 0);
        if (SgStatus st = variant.take_store(variant.user, ((n / 3) * 4 + 4) * per_point + 2 * n * sizeof(Node))) {
            return st;
        }
    }
    ScratchLease lease;
    Scratch& scratch = lease.get();
    Engine g{shape, mode, &variant, scratch, scratch.nodes, {}, {}};
    g.work.capacity = (n / 3) * 4 + 4;
    g.work.has_z = shape->zvalues != nullptr;
    g.work.has_m = shape->mvalues != nullptr;
    // One work block: the points, then the z and the m values when the shape has them.
    const size_t cap = g.work.capacity;
    const size_t per_point = sizeof(SgSimpleIntPoint) + (g.work.has_z ? 8 : 0) + (g.work.has_m ? 8 : 0);
    WorkBlock block;
    auto take_block = [&]() {
        block.p = static_cast<char*>(SgsEngineBufferAcquire(SG_ENGINE_RING_ROTATION, cap * per_point));
        if (!block.p) return false;
        g.work.points.first = reinterpret_cast<SgSimpleIntPoint*>(block.p);
        char* next = block.p + cap * sizeof(SgSimpleIntPoint);
        if (g.work.has_z) {
            g.work.z.first = reinterpret_cast<int64_t*>(next);
            next += cap * 8;
        }
        if (g.work.has_m) g.work.m.first = reinterpret_cast<int64_t*>(next);
        return true;
    };
    // A host that frees its memory at the end of each call lends a kept buffer, cheap to take:
    // it is taken first on every call, so the host sizes it (or reports its memory error)
    // whatever the shape.
    if (SgsHostHooks()->frees_at_call_end && !take_block()) return SG_OUT_OF_MEMORY;
    // Elsewhere the block is a fresh allocation, taken only when the first part that needs it
    // comes: shapes rewritten in place never need it.
    if (!variant.full_path) {
        SgStatus st = SG_SUCCESS;
        if (rewrite_in_place(shape, mode, scratch, st) == Fast::kDone) return st;
    }
    int32_t from = 0, first = 0, last = 0;
    bool gap = false;
    size_t parts = 0;
    for (int32_t probe = 0, f = 0, l = 0; next_part(shape, probe, f, l, gap);) ++parts;
    for (size_t p = 0; next_part(shape, from, first, last, gap); ++p) {
        if (SgStatus st = find_nodes(shape, first, last, scratch, variant.full_path)) return st;
        if (g.nodes.size() == 2 && parts == 1) {  // one simple ring: oriented in place
            shape->area = 0;
            if (mode == 1) return SG_SUCCESS;
            return S_fixrotation(shape->points, shape->zvalues, shape->mvalues, static_cast<size_t>(first),
                                 static_cast<size_t>(last), true, shape->area);
        }
        if (!block.p && !take_block()) return SG_OUT_OF_MEMORY;
        if (g.nodes.size() == 2) {
            const size_t ring_first = g.work.count();
            if (SgStatus st = S_movechunk(shape, first, last, g.work)) return st;
            if (mode == 0) {
                if (SgStatus st = fix_work_ring(g.work, ring_first, true)) return st;
            }
        } else {
            if (variant.full_path || !mark_simple_rings(g.nodes)) {
                if (SgStatus st = S_parsit(g.nodes, scratch.stack)) return st;
            }
            if (SgStatus st = mode == 0 ? orient_part(g, first, last) : parse_part(g)) return st;
        }
        if (p + 1 < parts && !g.work.push_separator()) return SG_POLYGON_NOT_CLOSED;
    }
    if (!block.p && !take_block()) return SG_OUT_OF_MEMORY;
    return write_back(g);
}

SgStatus run_guarded(SgShape* shape, int mode)
{
    static const sgk::RingParseVariant kernel;
    try {
        return S_verrot(shape, mode, kernel);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // namespace

extern "C" {

SgStatus SgsVerrot(SgShape* shape) { return run_guarded(shape, 0); }

SgStatus SgsParsePolys(SgShape* shape) { return run_guarded(shape, 1); }

}  // extern "C"

namespace sgk {

SgStatus ring_parse_with(SgShape* shape, int mode, const RingParseVariant& variant)
{
    try {
        return S_verrot(shape, mode, variant);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // namespace sgk
