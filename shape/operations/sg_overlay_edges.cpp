/* Overlay graph, edge generation: the split list sorted along each segment, every crossed
 * ring cut into pieces at nodes, split points and changes of its shared-segment marks, each
 * piece an edge with its twin; rings that meet nothing are copied whole into the ring list.
 * A counting walk sizes the graph block (edges, then rings) and keeps its calls, which the fill
 * repeats. */
#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "shape/model/sg_cancel.h"
#include "shape/model/sg_thread_scratch.h"
#include "shape/operations/sg_overlay_graph.h"
#include "shape/operations/sg_overlay_marks.h"
#include "shape/operations/sg_overlay_nodes.h"

namespace sgov {

namespace edges_detail {

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

bool lex_less_eq(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return a.x < b.x || (a.x == b.x && a.y <= b.y);
}

double squared(const SgSimpleIntPoint& from, int64_t x, int64_t y)
{
    const double dx = static_cast<double>(x - from.x), dy = static_cast<double>(y - from.y);
    return dx * dx + dy * dy;
}

/* Calls put(point) for the points a cut segment V -> V+1 is written as: V, its split points
 * in order (a first one equal to V left out), and V+1 unless the last split point is V+1. */
template <typename Put>
void split_points(const SgSimpleIntPoint* v, const SgOverlaySplit* b, const SgOverlaySplit* e, Put&& put)
{
    put(v[0]);
    SgSimpleIntPoint last = v[0];
    for (const SgOverlaySplit* s = b; s < e; ++s) {
        const SgSimpleIntPoint p = {s->x, s->y};
        if (s == b && same(p, v[0])) continue;
        put(p);
        last = p;
    }
    if (!same(v[1], last)) put(v[1]);
}

/* Sizes of the edge and ring blocks, and the walk's calls, so that the fill repeats them
 * without cutting the rings again. */
struct Counter {
    size_t edges = 0;
    size_t copied_points = 0;
    size_t traced_points = 0; /* points the traced faces can need, closing points included */
    size_t copied_rings = 0;

    /* One call of the walk: a cut segment (v, splits b .. e), a piece (v .. last) or a copied
     * ring (ring). */
    struct Call {
        const SgSimpleIntPoint* v;
        SgSimpleIntPoint* last;
        const SgOverlaySplit* b;
        const SgOverlaySplit* e;
        const SgStagedShell* ring;
        uint8_t left, right, flags;
    };
    std::vector<Call>& calls;

    void cut(const SgSimpleIntPoint* v, const SgOverlaySplit* b, const SgOverlaySplit* e, uint8_t label, uint8_t flags)
    {
        size_t n = 0;
        split_points(v, b, e, [&](const SgSimpleIntPoint&) { ++n; });
        copied_points += n;
        edges += 2 * (n - 1);
        traced_points += 2 * (n - 1) * 2;
        calls.push_back({v, nullptr, b, e, nullptr, label, 0, flags});
    }
    void piece(SgSimpleIntPoint* first, SgSimpleIntPoint* last, uint8_t left, uint8_t right, uint8_t flags)
    {
        edges += 2;
        traced_points += 2 * static_cast<size_t>(last - first + 1);
        calls.push_back({first, last, nullptr, nullptr, nullptr, left, right, flags});
    }
    void copy(const SgStagedShell& ring)
    {
        ++copied_rings;
        calls.push_back({nullptr, nullptr, nullptr, nullptr, &ring, 0, 0, 0});
    }
    /* The calls again, in their order, on out. */
    template <typename Out> void replay(Out& out) const
    {
        for (const Call& c : calls) {
            if (c.ring) out.copy(*c.ring);
            else if (c.last) out.piece(const_cast<SgSimpleIntPoint*>(c.v), c.last, c.left, c.right, c.flags);
            else out.cut(c.v, c.b, c.e, c.left, c.flags);
        }
    }
};

/* Writes the edges, their copied points and the copied rings. */
struct Filler {
    SgOverlayWork* w;

    void edge_pair(SgSimpleIntPoint* first, SgSimpleIntPoint* last, uint8_t left, uint8_t right, uint8_t flags)
    {
        SgSimpleIntPoint* key = lex_less_eq(*first, *last) ? first + 1 : last - 1;
        *w->edges_end++ = {first, last, key, 0, 0, left, right, flags};
        *w->edges_end++ = {last, first, key, 0, 0, right, left, flags};
    }
    void cut(const SgSimpleIntPoint* v, const SgOverlaySplit* b, const SgOverlaySplit* e, uint8_t label,
             uint8_t flags)
    {
        SgSimpleIntPoint* start = w->edge_points;
        split_points(v, b, e, [&](const SgSimpleIntPoint& p) { *w->edge_points++ = p; });
        for (SgSimpleIntPoint* p = start; p + 1 < w->edge_points; ++p) edge_pair(p, p + 1, label, 0, flags);
    }
    void piece(SgSimpleIntPoint* first, SgSimpleIntPoint* last, uint8_t left, uint8_t right, uint8_t flags)
    {
        edge_pair(first, last, left, right, flags);
    }
    void copy(const SgStagedShell& ring) { *w->rings_end++ = ring; }
};

/* The split entries of one shape's segments, walked in point order. */
class SplitCursor {
public:
    SplitCursor(const SgOverlaySplit* b, const SgOverlaySplit* e) : cur_(b), end_(e) {}
    /* Entries of the segment starting at p (p never decreases between calls, so the cursor
     * only moves forward: one walk over a ring's entries in all). */
    std::pair<const SgOverlaySplit*, const SgOverlaySplit*> at(const SgSimpleIntPoint* p)
    {
        const std::less<const SgSimpleIntPoint*> before;
        while (cur_ < end_ && before(cur_->segment, p)) ++cur_;
        const SgOverlaySplit* e = cur_;
        while (e < end_ && e->segment == p) ++e;
        return {cur_, e};
    }
    bool has(const SgSimpleIntPoint* p)
    {
        const auto r = at(p);
        return r.first != r.second;
    }

private:
    const SgOverlaySplit* cur_;
    const SgOverlaySplit* end_;
};

/* Cuts one crossed ring into pieces. */
template <typename Out>
void cut_ring(const SgStagedShell& ring, const uint8_t* marks, const SgSimpleIntPoint* base,
              SplitCursor splits, Out& out)
{
    const uint8_t flags = static_cast<uint8_t>((ring.crossed ? kEdgeCrossed : 0) | (ring.self_only ? kEdgeSelfOnly : 0));
    SgSimpleIntPoint* const closing = ring.last_point;
    const auto mark = [&](const SgSimpleIntPoint* p) { return marks[p - base]; };
    for (SgSimpleIntPoint* v = ring.first_point; v < closing;) {
        const auto cut = splits.at(v);
        if (cut.first != cut.second) {
            out.cut(v, cut.first, cut.second, ring.label, flags);
            ++v;
            continue;
        }
        if (same(v[0], v[1])) {
            ++v;
            continue;
        }
        const uint8_t e = static_cast<uint8_t>(mark(v) & ~kMarkNode);
        SgSimpleIntPoint* end = v + 1;
        if (end != closing && mark(end) == e) {
            while (!splits.has(end)) {
                ++end;
                if (end == closing || mark(end) != e) break;
            }
        }
        bool keep = true;
        uint8_t left = ring.label, right = 0;
        if (e == kMarkSame) {
            keep = ring.label == kFirst;
            left = kBoth;
        } else if (e == kMarkOpposite) {
            keep = ring.label == kFirst;
            left = kFirst;
            right = kSecond;
        }
        if (same(*end, *v)) { /* the piece would cover the whole ring */
            if (end - v + 1 < 3) keep = false;
            else --end;
        }
        if (keep) out.piece(v, end, left, right, flags);
        v = end;
    }
}

template <typename Out> void walk_rings(SgOverlayWork* w, Out& out)
{
    const bool uni = w->union_flag != 0;
    const SgOverlaySplit *sb = w->split_begin, *se = w->split_cursor;
    struct Side {
        SgStagedShape* staged;
        const uint8_t* marks;
    } sides[2] = {{&w->first, w->first_marks}, {&w->second, w->second_marks}};
    for (const Side& side : sides) {
        const SgSimpleIntPoint* base = side.staged->shape->points;
        for (SgStagedShell* r = side.staged->shells_first; r < side.staged->shells_end; ++r) {
            if (r->crossed && !(uni && r->inside_other && r->self_only)) {
                const std::less<const SgSimpleIntPoint*> before;
                const SgOverlaySplit* from = std::lower_bound(sb, se, r->first_point,
                    [&](const SgOverlaySplit& s, const SgSimpleIntPoint* q) { return before(s.segment, q); });
                cut_ring(*r, side.marks, base, SplitCursor(from, se), out);
            } else if (!r->crossed && !(uni && r->inside_other)) {
                out.copy(*r);
            }
        }
    }
}

size_t round8(size_t n) { return (n + 7) & ~size_t{7}; }

/* Takes the graph block for `edge_bytes` of edges and their points, then `records` ring
 * records and `points` traced points. One block serves both lists: it is the engine's work
 * buffer, reused between calls where the library keeps one. */
bool allocate_graph(SgOverlayWork* w, size_t edge_bytes, size_t records, size_t points)
{
    const size_t ring_bytes = round8(records * sizeof(SgStagedShell)) + points * sizeof(SgSimpleIntPoint);
    const size_t bytes = round8(edge_bytes) + ring_bytes;
    w->ring_block = ov_graph_acquire(bytes ? bytes : 8);
    if (!w->ring_block) return false;
    char* const rings = static_cast<char*>(w->ring_block) + round8(edge_bytes);
    w->rings_begin = w->rings_end = w->rings_copied_end = reinterpret_cast<SgStagedShell*>(rings);
    w->rings_capacity_end = w->rings_begin + records;
    w->ring_points = w->ring_point_cursor =
        reinterpret_cast<SgSimpleIntPoint*>(rings + round8(records * sizeof(SgStagedShell)));
    w->ring_points_end = w->ring_points + points;
    return true;
}

} // namespace edges_detail

int ov_ipsort(const SgOverlaySplit& a, const SgOverlaySplit& b)
{
    const std::less<const SgSimpleIntPoint*> before;
    if (a.segment != b.segment) return before(a.segment, b.segment) ? -1 : 1;
    const double da = edges_detail::squared(*a.segment, a.x, a.y);
    const double db = edges_detail::squared(*b.segment, b.x, b.y);
    return da < db ? -1 : (db < da ? 1 : 0);
}

/* Sorts the split list along the segments and drops repeats of the same place. Places at the
 * same distance (rounded crossings off the segment) are ordered by x and y so that repeats
 * meet. */
namespace edges_detail {

void sort_splits(SgOverlayWork* w)
{
    std::sort(w->split_begin, w->split_cursor, [](const SgOverlaySplit& a, const SgOverlaySplit& b) {
        const int c = ov_ipsort(a, b);
        if (c) return c < 0;
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    w->split_cursor = std::unique(w->split_begin, w->split_cursor, [](const SgOverlaySplit& a, const SgOverlaySplit& b) {
        return a.segment == b.segment && a.x == b.x && a.y == b.y;
    });
}

/* Entries of the sorted split list on the segment starting at p. */
std::pair<const SgOverlaySplit*, const SgOverlaySplit*> splits_of(const SgOverlayWork* w, const SgSimpleIntPoint* p)
{
    const std::less<const SgSimpleIntPoint*> before;
    const SgOverlaySplit* b = std::lower_bound(w->split_begin, w->split_cursor, p,
        [&](const SgOverlaySplit& s, const SgSimpleIntPoint* q) { return before(s.segment, q); });
    const SgOverlaySplit* e = b;
    while (e < w->split_cursor && e->segment == p) ++e;
    return {b, e};
}

/* Two identical segments are cut at the same places. A cut one and a whole one would make
 * edges of different ends along the same stretch: the whole one, when it is the second
 * shape's, is left to its twin in the first (whose edges carry both shapes), and that twin's
 * pieces carry only the first shape, so the second shape's side went missing. A vertex within
 * half a unit of a side cuts it although the side's own ring, whose neighbouring segment ends
 * there, does not. Cut alike, both make the same edges, which the ordering merges. */
bool share_cuts(SgOverlayWork* w)
{
    std::vector<SgOverlaySplit> missing;
    for (size_t i = 0; i + 1 < w->shared_count; i += 2) {
        SgSimpleIntPoint* pair[2] = {w->shared[i], w->shared[i + 1]};
        const auto ca = splits_of(w, pair[0]), cb = splits_of(w, pair[1]);
        const std::pair<const SgOverlaySplit*, const SgOverlaySplit*> cuts[2] = {ca, cb};
        for (int k = 0; k < 2; ++k)
            for (const SgOverlaySplit* s = cuts[k].first; s < cuts[k].second; ++s) {
                const auto& other = cuts[1 - k];
                const bool there = std::any_of(other.first, other.second,
                                               [&](const SgOverlaySplit& o) { return o.x == s->x && o.y == s->y; });
                if (!there) missing.push_back({pair[1 - k], s->x, s->y});
            }
    }
    if (missing.empty()) return true;
    for (const SgOverlaySplit& s : missing)
        if (!ov_add_split(w, s.segment, {s.x, s.y})) return false;
    sort_splits(w);
    return true;
}

/* The pieces of a cut side run between its split places, which rounding moved off the side:
 * a piece may then pass exactly through a node it does not end at, a vertex of a ring in the
 * graph or another split place, or run along a stretch of another piece on the same line.
 * Each such piece is cut at the node (moving nothing), and a vertex it passes becomes a node
 * of its own ring as well, so that both meet there; overlapping stretches then become the same
 * edges, which the ordering merges or cancels. The cuts are at existing nodes, so the pieces
 * they make pass through no further node. */
bool cut_pieces_at_nodes(SgOverlayWork* w)
{
    if (w->split_cursor == w->split_begin) return true;
    constexpr uint8_t kPlace = 1, kVertex = 2;
    struct Vertex {
        SgSimpleIntPoint p;
        uint8_t* mark;
    };
    /* Only a node inside the box of a cut side can lie on one of its pieces: the box of every
     * cut side with its split places bounds the vertices worth indexing. Where two shapes
     * meet in a small region (neighbouring pieces of a long line), that leaves a few vertices
     * of rings that can hold hundreds of thousands. */
    SgIntEnvelope box = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    const auto grow = [&box](int64_t x, int64_t y) {
        box.minx = std::min(box.minx, x), box.miny = std::min(box.miny, y);
        box.maxx = std::max(box.maxx, x), box.maxy = std::max(box.maxy, y);
    };
    for (const SgOverlaySplit* s = w->split_begin; s < w->split_cursor; ++s) {
        grow(s->x, s->y);
        grow(s->segment[0].x, s->segment[0].y);
        grow(s->segment[1].x, s->segment[1].y);
    }
    const auto in_box = [&box](const SgSimpleIntPoint& p) {
        return p.x >= box.minx && p.x <= box.maxx && p.y >= box.miny && p.y <= box.maxy;
    };
    std::vector<NodeIndex::Node> nodes;
    std::vector<Vertex> vertices;
    const std::pair<SgStagedShape*, uint8_t*> sides[2] = {{&w->first, w->first_marks}, {&w->second, w->second_marks}};
    for (const auto& [staged, marks] : sides) {
        const SgSimpleIntPoint* base = staged->shape->points;
        for (SgStagedShell* r = staged->shells_first; r < staged->shells_end; ++r) {
            if (!r->crossed) continue;
            for (SgSimpleIntPoint* v = r->first_point; v < r->last_point; ++v) {
                if (!in_box(*v)) continue;
                nodes.push_back({v->x, v->y, kVertex});
                vertices.push_back({*v, marks + (v - base)});
            }
        }
    }
    for (const SgOverlaySplit* s = w->split_begin; s < w->split_cursor; ++s) nodes.push_back({s->x, s->y, kPlace});
    if (SgsCancelRequested()) return true; /* the caller asks again */
    const NodeIndex index(std::move(nodes));
    if (SgsCancelRequested()) return true;
    const auto less = [](const Vertex& a, const Vertex& b) { return a.p.x < b.p.x || (a.p.x == b.p.x && a.p.y < b.p.y); };
    if (SgsSortAsking(vertices.begin(), vertices.end(), less)) return true;

    std::vector<SgOverlaySplit> extra;
    std::vector<SgSimpleIntPoint> run;
    size_t runs = 0; /* side runs cut, each scanning the nodes in its box */
    for (const SgOverlaySplit* b = w->split_begin; b < w->split_cursor;) {
        if (SgsCancelAt(++runs, 8)) return true; /* the caller asks again */
        const SgOverlaySplit* e = b;
        while (e < w->split_cursor && e->segment == b->segment) ++e;
        run.clear();
        split_points(b->segment, b, e, [&](const SgSimpleIntPoint& p) { run.push_back(p); });
        for (size_t i = 0; i + 1 < run.size(); ++i)
            index.inside(run[i], run[i + 1], [&](const NodeIndex::Node& n) {
                extra.push_back({b->segment, n.x, n.y});
                if (!(n.tag & kVertex)) return;
                const Vertex probe = {{n.x, n.y}, nullptr};
                const auto at = std::equal_range(vertices.begin(), vertices.end(), probe, less);
                for (auto v = at.first; v != at.second; ++v) *v->mark |= kMarkNode;
            });
        b = e;
    }
    if (extra.empty()) return true;
    for (const SgOverlaySplit& s : extra)
        if (!ov_add_split(w, s.segment, {s.x, s.y})) return false;
    sort_splits(w);
    return true;
}

} // namespace edges_detail

SgStatus ov_generate_ldex(SgOverlayWork* w)
{
    using namespace edges_detail;
    sort_splits(w);
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    try {
        if (!cut_pieces_at_nodes(w)) return SG_OUT_OF_MEMORY;
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        if (w->shared_count && !share_cuts(w)) return SG_OUT_OF_MEMORY;
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }

    /* The list of calls is kept on the thread, so that the overlays of small shapes do not
     * allocate it each time; one grown past a few megabytes is released after use. */
    std::vector<Counter::Call> own_calls;
    std::vector<Counter::Call>* kept = sgmodel::ThreadScratch<std::vector<Counter::Call>>::try_get();
    std::vector<Counter::Call>& calls = kept ? *kept : own_calls;
    struct Release {
        std::vector<Counter::Call>& calls;
        ~Release()
        {
            if (calls.capacity() > (1u << 16)) std::vector<Counter::Call>().swap(calls);
            calls.clear();
        }
    } release{calls};
    Counter count{0, 0, 0, 0, calls};
    try {
        walk_rings(w, count);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    const size_t edge_bytes = round8(count.edges * sizeof(SgOverlayEdge)) + count.copied_points * sizeof(SgSimpleIntPoint);
    if (!allocate_graph(w, edge_bytes, count.copied_rings + count.edges, count.traced_points))
        return SG_OUT_OF_MEMORY;
    w->edge_block = w->ring_block;
    w->edges_begin = w->edges_end = static_cast<SgOverlayEdge*>(w->edge_block);
    w->edge_points = reinterpret_cast<SgSimpleIntPoint*>(static_cast<char*>(w->edge_block) +
                                                         round8(count.edges * sizeof(SgOverlayEdge)));
    Filler fill{w};
    count.replay(fill);
    w->rings_copied_end = w->rings_end;
    return SG_SUCCESS;
}

SgStatus ov_stage_shells_only(SgOverlayWork* w)
{
    using namespace edges_detail;
    const size_t rings = static_cast<size_t>(w->first.shell_count) + static_cast<size_t>(w->second.shell_count);
    if (!allocate_graph(w, 0, rings, 0)) return SG_OUT_OF_MEMORY;
    for (SgStagedShape* s : {&w->first, &w->second})
        for (SgStagedShell* r = s->shells_first; r < s->shells_end; ++r)
            if (!(w->union_flag && r->inside_other)) *w->rings_end++ = *r;
    w->rings_copied_end = w->rings_end;
    return SG_SUCCESS;
}

void ov_reverse(SgSimpleIntPoint* points, int64_t n)
{
    std::reverse(points, points + n);
}

} // namespace sgov
