/* The area union engine: two areas merged into one, the outer boundary of everything either
 * covers with the holes neither covers. It builds the overlay graph in union mode (rings that
 * lie inside the other shape and meet none of its rings are left out), deletes the edges that
 * lie inside the union, traces the remaining boundary and writes its rings, outer rings with
 * their holes, into the caller's result shape. */
#include <algorithm>
#include <new>
#include <vector>

#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_graph.h"

namespace sgov {

namespace union_detail {

bool envelopes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return !(b.maxx < a.minx || a.maxx < b.minx || b.maxy < a.miny || a.maxy < b.miny);
}

double cached_area(SgShape* s) { return (s->flags & SG_FLAG_AREA_VALID) ? s->area : SgsShapeArea(s); }
double cached_length(SgShape* s) { return (s->flags & SG_FLAG_LENGTH_VALID) ? s->length : SgsShapeLength(s); }

/* Makes room for n points in the result's arrays (z and m grown with them when present); a
 * fixed result only answers whether they fit. */
SgStatus reserve(SgShape* result, int64_t n, bool fixed)
{
    if (n > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (result->capacity >= n) return SG_SUCCESS;
    if (fixed) return SG_TOO_MANY_POINTS;
    return SgsShapeAllocate(result, static_cast<int32_t>(n), 0, 0);
}

void no_heights(SgShape* result)
{
    for (int32_t i = 0; i < result->numpts; ++i) {
        if (result->zvalues) result->zvalues[i] = 0;
        if (result->mvalues) result->mvalues[i] = -1;
    }
}

/* Disjoint envelopes: both inputs' parts, the first's first. */
SgStatus concatenate(SgShape* first, SgShape* second, SgShape* result, bool fixed)
{
    const int64_t n = static_cast<int64_t>(first->numpts) + 1 + second->numpts;
    if (SgStatus st = reserve(result, n, fixed)) return st;
    const double area = cached_area(first) + cached_area(second);
    const double length = cached_length(first) + cached_length(second);
    SgSimpleIntPoint* out = std::copy(first->points, first->points + first->numpts, result->points);
    *out++ = {-1, 0};
    std::copy(second->points, second->points + second->numpts, out);
    result->numpts = static_cast<int32_t>(n);
    result->area = area;
    result->length = length;
    const SgIntEnvelope &a = first->envelope, &b = second->envelope;
    result->envelope = {std::min(a.minx, b.minx), std::min(a.miny, b.miny), std::max(a.maxx, b.maxx),
                        std::max(a.maxy, b.maxy)};
    result->entity = SG_ENTITY_AREA | SG_ENTITY_MULTIPART;
    no_heights(result);
    return SG_SUCCESS;
}

/* The shapes (kFirst, kSecond) that hold the face left of the edge at `start`, among those
 * whose boundary none of its edges lies on. Such a face meets no node where both boundaries
 * pass, so it lies wholly inside or wholly outside each of them: a loop of one shape's ring
 * (a hole touching its shell or another hole, which the rounding of a vertex within half a
 * unit of a side can pinch off) inside the other shape. The exact middles of its sides tell
 * which; it lies inside when every middle tested does, since a middle on that shape's
 * boundary (a vertex of the face moved onto it by rounding) may count either way. */
uint8_t located_in(SgOverlayWork* w, int32_t start, int32_t sides_count, uint8_t sides)
{
    constexpr int32_t kProbes = 8;
    const SgOverlayEdge* edges = w->edges_begin;
    const SgStagedShape* shapes[2] = {&w->first, &w->second};
    const int32_t step = std::max<int32_t>(1, sides_count / kProbes);
    uint8_t inside = 0;
    for (uint8_t bit : {kFirst, kSecond}) {
        if ((sides & bit) || !shapes[bit - 1]->block) continue;
        bool all = true;
        int32_t e = start;
        for (int32_t i = 0; i < sides_count && all; ++i, e = edges[e].next) {
            if (i % step) continue;
            const SgOverlayEdge& x = edges[e];
            const SgSimpleIntPoint* second = edge_forward(x) ? x.from + 1 : x.from - 1;
            all = sgk::midpoint_in_area(*x.from, *second, shapes[bit - 1]) != 0;
        }
        if (all) inside = static_cast<uint8_t>(inside | bit);
    }
    return inside;
}

/* Marks the edges inside the union deleted (with their twins): in a face covered by both,
 * every edge but the shared boundary of both; in a face of one shape, every edge with the
 * other shape on its far side. A face that no node labelled in full is first located in the
 * shapes whose boundary it does not follow, and its edges take the completed label. Answers
 * whether any edge was deleted, or a status. */
int delete_interior_edges(SgOverlayWork* w)
{
    SgOverlayEdge* edges = w->edges_begin;
    const int32_t n = static_cast<int32_t>(w->edges_end - w->edges_begin);
    int deleted = 0;
    for (int32_t p = 0; p < n; ++p) {
        if (edges[p].flags & kEdgeVisited) continue;
        uint8_t face = 0, sides = 0;
        int full = -1;
        int32_t e = p, steps = 0;
        do {
            edges[e].flags = static_cast<uint8_t>(edges[e].flags | kEdgeVisited);
            face = static_cast<uint8_t>(face | edges[e].label);
            sides = static_cast<uint8_t>(sides | edges[e].left | edges[e].right);
            if (edges[e].flags & kEdgeFullLabel) {
                if (full >= 0 && full != edges[e].label) return SG_NO_RESULT; /* folded by rounding */
                full = edges[e].label;
            }
            e = edges[e].next;
            if (e < 0 || e >= n || ++steps > n) return SG_NO_RESULT;
        } while (e != p);
        if (full < 0) {
            const uint8_t located = located_in(w, p, steps, sides);
            if (located & ~face) {
                face = static_cast<uint8_t>(face | located);
                do {
                    edges[e].label = face;
                    e = edges[e].next;
                } while (e != p);
            }
        }
        if (face == 0) continue;
        do {
            SgOverlayEdge& x = edges[e];
            const bool interior = face == kBoth ? x.left != kBoth : x.right != 0;
            if (interior && !(x.flags & kEdgeDeleted)) {
                const int32_t t = ov_twin(w, e);
                x.flags = static_cast<uint8_t>(x.flags | kEdgeDeleted);
                if (t >= 0) edges[t].flags = static_cast<uint8_t>(edges[t].flags | kEdgeDeleted);
                deleted = 1;
            }
            e = x.next;
        } while (e != p);
    }
    return deleted;
}

/* Whether the ring traced from edge start passes through one of its nodes twice: the boundary
 * of a face whose holes touch its outer side, or each other, at single vertices. Such a vertex
 * is a node of the graph that two edges of the face leave; the edges are in the order of the
 * points they leave from, so only the nodes that more than one edge leaves are compared. */
bool passes_a_node_twice(const SgOverlayWork* w, int32_t start, std::vector<SgSimpleIntPoint>& nodes)
{
    const SgOverlayEdge* edges = w->edges_begin;
    const int32_t n = static_cast<int32_t>(w->edges_end - w->edges_begin);
    const auto same = [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; };
    nodes.clear();
    int32_t e = start;
    do {
        const SgSimpleIntPoint& from = *edges[e].from;
        if ((e > 0 && same(*edges[e - 1].from, from)) || (e + 1 < n && same(*edges[e + 1].from, from)))
            nodes.push_back(from);
        e = edges[e].next;
    } while (e != start);
    if (nodes.size() < 2) return false;
    std::sort(nodes.begin(), nodes.end(),
              [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return std::adjacent_find(nodes.begin(), nodes.end(), same) != nodes.end();
}

/* Traces the union's boundary rings into the ring list; pinched gets the first points of the
 * rings that pass through a node twice. */
SgStatus trace_boundary(SgOverlayWork* w, std::vector<const SgSimpleIntPoint*>& pinched)
{
    const int32_t n = static_cast<int32_t>(w->edges_end - w->edges_begin);
    std::vector<SgSimpleIntPoint> nodes;
    for (int32_t p = 0; p < n; ++p) {
        const SgOverlayEdge& e = w->edges_begin[p];
        if ((e.flags & kEdgeVisited) || e.label == 0) continue;
        SgStagedShell* ring = ov_trace_face(w, p);
        if (!ring || w->label_conflict) return SG_NO_RESULT;
        ring->inside_other = 0;
        if (passes_a_node_twice(w, p, nodes)) pinched.push_back(ring->first_point);
        ++w->rings_end;
    }
    return SG_SUCCESS;
}

/* Steps 6 and 7: ordering, interior edges, the boundary rings. */
SgStatus build_boundary(SgOverlayWork* w, std::vector<const SgSimpleIntPoint*>& pinched)
{
    SgStatus st = ov_order(w);
    if (st != SG_SUCCESS) return st;
    const int deleted = delete_interior_edges(w);
    if (deleted < 0) return deleted;
    if (deleted) {
        if (ov_concat(w) != SG_SUCCESS || w->edges_end - w->edges_begin < 4)
            return w->rings_end == w->rings_begin ? SG_NO_RESULT : SG_SUCCESS;
        if ((st = ov_relink(w)) != SG_SUCCESS) return st;
    } else {
        for (SgOverlayEdge* e = w->edges_begin; e < w->edges_end; ++e)
            e->flags = static_cast<uint8_t>(e->flags & ~kEdgeVisited);
    }
    return trace_boundary(w, pinched);
}

/* Calls part(i) for each outer ring i the union writes, in writing order: the rings with
 * positive area that lie in no other such ring, and the first of them in any case. */
template <typename Part> void for_each_part(const SgStagedShell* rings, int32_t n, Part&& part)
{
    bool first_part = true;
    for (int32_t i = n - 1; i >= 0; --i) {
        const SgStagedShell& r = rings[i];
        if (!(r.area > 0.0)) continue;
        if (!first_part && r.shell_index && rings[r.shell_index].area > 0.0) continue;
        first_part = false;
        part(i);
    }
}

/* The order in which a traced ring visits the loops that hang at a vertex it passes more than
 * once. The boundary of a face whose holes touch its outer side, or each other, at single
 * vertices is traced as one ring through those vertices: a loop goes out from such a vertex and
 * comes back to it, and several may leave one vertex in turn. Reading the ring back, the ring
 * separation takes a vertex that closes one loop and opens the next, with a repeated vertex right
 * before it, for the seam between two rings laid one after another (a hole whose corner carries
 * further holes then loses its own sides). The same loops in another order at that vertex are
 * the same boundary: the loops whose last vertex before the return occurs once in the result go
 * first, so that at most one loop returning from a repeated vertex is left, the last one, which
 * opens no further loop there. The ring keeps its first point, so it closes where it did.
 *
 * Where two or more loops leaving one vertex return from repeated vertices, no order at that
 * vertex reads back whole: all but the last of those that are holes are taken out, each with the
 * loops hanging at its vertices, and written as rings of their own after the part's other rings.
 * Such a ring starts at a vertex of it that occurs once in the result (one of its own sides'
 * first, else one of a hanging loop), so that staging, which closes a ring at the last repetition
 * of its first point in the part, reads it and the rings before it whole. A loop taken from the
 * vertex the ring starts at holds that first point; the ring is then turned to start at a vertex
 * occurring once on a loop there that returns from such a vertex, that loop put first so that
 * the vertex is left the way the other loops are. A loop without such a vertex stays in place. */
class LoopOrder {
public:
    /* repeated(q): whether q occurs more than once among the result's vertices. */
    template <typename Repeated>
    LoopOrder(const SgSimpleIntPoint* p, int32_t n, Repeated&& repeated) : p_(p), n_(n), next_(static_cast<size_t>(n), -1)
    {
        link_occurrences();
        if (!parse_top()) return;
        out_.assign(static_cast<size_t>(n_), 0);
        for (Group& g : groups_) changed_ |= settle(g, repeated);
        for (size_t g = 0; g < groups_.size(); ++g) changed_ |= take_out(groups_[g], static_cast<int32_t>(g) == top_, repeated);
    }
    /* Whether the ring is written in another order than traced, or loops were taken out. */
    bool changed() const { return changed_; }
    /* The ring in the new order, its closing point included, the loops taken out left out. */
    std::vector<SgSimpleIntPoint> ring() const
    {
        std::vector<SgSimpleIntPoint> r(static_cast<size_t>(n_));
        SgSimpleIntPoint* out = r.data();
        *out++ = p_[0];
        for (int32_t c : groups_[static_cast<size_t>(top_)].loops) out = emit(c, out);
        r.resize(static_cast<size_t>(out - r.data()));
        if (main_start_ >= 0) turn(r, p_[main_start_]);
        return r;
    }
    /* The loops taken out, each a ring of its own. */
    size_t taken() const { return taken_.size(); }
    /* Taken ring k, its closing point included, starting at the vertex chosen for it. */
    std::vector<SgSimpleIntPoint> taken_ring(size_t k) const
    {
        std::vector<SgSimpleIntPoint> r(static_cast<size_t>(n_));
        SgSimpleIntPoint* out = emit(taken_[k].loop, r.data());
        *out++ = r[0];
        r.resize(static_cast<size_t>(out - r.data()));
        turn(r, p_[taken_[k].start]);
        return r;
    }

private:
    struct Loop {
        int32_t first, last; /* the positions of the vertex it leaves from and returns to */
    };
    /* The loops leaving one vertex, in writing order, and the position the ring goes on from. */
    struct Group {
        std::vector<int32_t> loops;
        int32_t resume = 0;
    };
    /* A loop written as a ring of its own, and the position of the vertex it starts at. */
    struct Taken {
        int32_t loop, start;
    };
    static constexpr int kMaxDepth = 1024;

    void link_occurrences()
    {
        std::vector<int32_t> order(static_cast<size_t>(n_));
        for (int32_t i = 0; i < n_; ++i) order[static_cast<size_t>(i)] = i;
        std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
            const SgSimpleIntPoint &u = p_[a], &v = p_[b];
            return u.x != v.x ? u.x < v.x : u.y != v.y ? u.y < v.y : a < b;
        });
        for (size_t k = 1; k < order.size(); ++k) {
            const SgSimpleIntPoint &u = p_[order[k - 1]], &v = p_[order[k]];
            if (u.x == v.x && u.y == v.y) next_[static_cast<size_t>(order[k - 1])] = order[k];
        }
    }
    /* The loops leaving the first point; false when the ring is left as traced. */
    bool parse_top()
    {
        Group top;
        int32_t f = 0;
        while (next_[static_cast<size_t>(f)] >= 0) {
            const int32_t c = parse(f, next_[static_cast<size_t>(f)], 0);
            if (c < 0) return false;
            top.loops.push_back(c);
            f = next_[static_cast<size_t>(f)];
        }
        if (f != n_ - 1) return false;
        top_ = static_cast<int32_t>(groups_.size());
        groups_.push_back(std::move(top));
        std::sort(at_.begin(), at_.end());
        return true;
    }
    /* The loop from position s back to the same vertex at e, with the loops hanging at its
     * vertices; -1 when the returns interleave (not a nesting of loops) or nest too deep. */
    int32_t parse(int32_t s, int32_t e, int depth)
    {
        if (depth > kMaxDepth) return -1;
        const auto id = static_cast<int32_t>(loops_.size());
        loops_.push_back({s, e});
        for (int32_t j = s + 1; j < e; ++j) {
            Group g;
            int32_t k = j;
            while (next_[static_cast<size_t>(k)] >= 0 && next_[static_cast<size_t>(k)] < e) {
                const int32_t c = parse(k, next_[static_cast<size_t>(k)], depth + 1);
                if (c < 0) return -1;
                g.loops.push_back(c);
                k = next_[static_cast<size_t>(k)];
            }
            if (next_[static_cast<size_t>(k)] >= 0) return -1; /* comes back past this loop's end */
            if (!g.loops.empty()) {
                g.resume = k;
                at_.emplace_back(j, static_cast<int32_t>(groups_.size()));
                groups_.push_back(std::move(g));
            }
            j = k;
        }
        return id;
    }
    /* Puts the loops that return from a vertex occurring once first; whether the order changed. */
    template <typename Repeated> bool settle(Group& g, Repeated& repeated)
    {
        const auto ends_once = [&](int32_t c) { return !repeated(p_[loops_[static_cast<size_t>(c)].last - 1]); };
        if (g.loops.size() < 2) return false;
        const std::vector<int32_t> traced = g.loops;
        std::stable_partition(g.loops.begin(), g.loops.end(), ends_once);
        return g.loops != traced;
    }
    /* Loops leaving one vertex that return from repeated vertices, all but the last of the holes
     * among them with a vertex to start at, are taken out of g; top: g leaves the first point,
     * which the ring then leaves at another vertex. Whether any was taken. */
    template <typename Repeated> bool take_out(Group& g, bool top, Repeated& repeated)
    {
        const auto ends_once = [&](int32_t c) { return !repeated(p_[loops_[static_cast<size_t>(c)].last - 1]); };
        std::vector<int32_t> back;
        for (int32_t c : g.loops)
            if (!ends_once(c)) back.push_back(c);
        if (back.size() < 2) return false;
        int32_t front = -1, front_start = -1;
        if (top) {
            for (int32_t c : g.loops) {
                if (!ends_once(c)) continue;
                if ((front_start = once_vertex(c, false, repeated)) >= 0) {
                    front = c;
                    break;
                }
            }
            if (front < 0) return false;
        }
        const size_t before = taken_.size();
        for (size_t k = 0; k + 1 < back.size(); ++k) {
            const int32_t c = back[k];
            if (!(own_area(c) < 0.0)) continue;
            const int32_t start = once_vertex(c, true, repeated);
            if (start < 0) continue;
            taken_.push_back({c, start});
            const Loop& l = loops_[static_cast<size_t>(c)];
            std::fill(out_.begin() + l.first + 1, out_.begin() + l.last + 1, 1);
            g.loops.erase(std::find(g.loops.begin(), g.loops.end(), c));
        }
        if (taken_.size() == before) return false;
        if (top) {
            g.loops.erase(std::find(g.loops.begin(), g.loops.end(), front));
            g.loops.insert(g.loops.begin(), front);
            main_start_ = front_start;
        }
        return true;
    }
    /* The position of a vertex of loop c that occurs once in the result: on its own sides
     * first, else (hanging: true) on a loop hanging at them, at any depth; -1 when none. */
    template <typename Repeated> int32_t once_vertex(int32_t c, bool hanging, Repeated& repeated) const
    {
        const Loop& l = loops_[static_cast<size_t>(c)];
        for (int32_t j = l.first + 1; j < l.last; ++j) {
            if (!repeated(p_[j])) return j;
            if (has_group(j)) j = group_at(j).resume;
        }
        if (!hanging) return -1;
        for (int32_t j = l.first + 1; j < l.last; ++j)
            if (!out_[static_cast<size_t>(j)] && !repeated(p_[j])) return j;
        return -1;
    }
    /* The signed area of loop c's own sides, loops hanging at them left out (twice the area). */
    double own_area(int32_t c) const
    {
        const Loop& l = loops_[static_cast<size_t>(c)];
        double sum = 0.0;
        const SgSimpleIntPoint& o = p_[l.first];
        const SgSimpleIntPoint* prev = &o;
        const auto side = [&](const SgSimpleIntPoint& q) {
            sum += static_cast<double>(prev->x - o.x) * static_cast<double>(q.y - o.y) -
                   static_cast<double>(q.x - o.x) * static_cast<double>(prev->y - o.y);
            prev = &q;
        };
        for (int32_t j = l.first + 1; j < l.last; ++j) {
            side(p_[j]);
            if (has_group(j)) j = group_at(j).resume;
        }
        side(p_[l.last]);
        return sum;
    }
    /* Turns the ring r (closing point included) to start at its vertex q, which occurs once in it. */
    static void turn(std::vector<SgSimpleIntPoint>& r, const SgSimpleIntPoint& q)
    {
        const auto at = std::find_if(r.begin(), r.end() - 1, [&q](const SgSimpleIntPoint& v) { return v.x == q.x && v.y == q.y; });
        std::rotate(r.begin(), at, r.end() - 1);
        r.back() = r.front();
    }
    const Group& group_at(int32_t j) const
    {
        const auto it = std::lower_bound(at_.begin(), at_.end(), std::pair<int32_t, int32_t>(j, -1));
        return groups_[static_cast<size_t>(it->second)];
    }
    bool has_group(int32_t j) const
    {
        const auto it = std::lower_bound(at_.begin(), at_.end(), std::pair<int32_t, int32_t>(j, -1));
        return it != at_.end() && it->first == j;
    }
    /* Writes loop c after its first vertex: its vertices with the loops hanging at them, then
     * the return to its first vertex. */
    SgSimpleIntPoint* emit(int32_t c, SgSimpleIntPoint* out) const
    {
        const Loop& l = loops_[static_cast<size_t>(c)];
        for (int32_t j = l.first + 1; j < l.last; ++j) {
            *out++ = p_[j];
            if (!has_group(j)) continue;
            const Group& g = group_at(j);
            for (int32_t h : g.loops) out = emit(h, out);
            j = g.resume;
        }
        *out++ = p_[l.last];
        return out;
    }

    const SgSimpleIntPoint* p_;
    int32_t n_;
    std::vector<int32_t> next_;           /* position of the next occurrence of each vertex */
    std::vector<Loop> loops_;
    std::vector<Group> groups_;
    std::vector<std::pair<int32_t, int32_t>> at_; /* (position, group) in position order */
    int32_t top_ = -1;                    /* the group of the loops leaving the first point */
    bool changed_ = false;
    std::vector<Taken> taken_;            /* loops written as rings of their own, in order */
    std::vector<char> out_;               /* per position: inside a loop taken out */
    int32_t main_start_ = -1;             /* position the ring is turned to start at, or -1 */
};

/* The rings as written: each ring that the tracing found passing through a node twice with its
 * loops in the order of LoopOrder, the loops it takes out after the rings of the part, every
 * other ring as traced. */
class WrittenRings {
public:
    WrittenRings(const SgStagedShell* rings, int32_t n, const std::vector<const SgSimpleIntPoint*>& pinched)
        : rings_(rings)
    {
        if (pinched.empty()) return;
        reordered_.resize(static_cast<size_t>(n));
        /* The result's vertices, closing points left out, for which of them occur more than once. */
        std::vector<SgSimpleIntPoint> all;
        for (int32_t i = 0; i < n; ++i) all.insert(all.end(), rings[i].first_point, rings[i].last_point);
        std::sort(all.begin(), all.end(), less);
        const auto repeated = [&all](const SgSimpleIntPoint& q) {
            const auto range = std::equal_range(all.begin(), all.end(), q, less);
            return range.second - range.first > 1;
        };
        for (int32_t i = 0; i < n; ++i) {
            if (std::find(pinched.begin(), pinched.end(), rings[i].first_point) == pinched.end()) continue;
            const auto count = static_cast<int32_t>(rings[i].last_point - rings[i].first_point) + 1;
            const LoopOrder order(rings[i].first_point, count, repeated);
            if (!order.changed()) continue;
            reordered_[static_cast<size_t>(i)] = order.ring();
            if (!order.taken()) continue;
            taken_.resize(static_cast<size_t>(n));
            for (size_t k = 0; k < order.taken(); ++k) taken_[static_cast<size_t>(i)].push_back(order.taken_ring(k));
        }
    }
    /* Points written for ring i, the rings taken out of it included, with the separators
     * between those rings that count points (closing: one more for each ring). */
    int64_t size(int32_t i, bool closing) const
    {
        const std::vector<SgSimpleIntPoint>* r = reordered(i);
        int64_t count = (r ? static_cast<int64_t>(r->size()) : (rings_[i].last_point - rings_[i].first_point) + 1) + closing;
        if (!taken_.empty())
            for (const auto& t : taken_[static_cast<size_t>(i)]) count += static_cast<int64_t>(t.size()) + closing;
        return count;
    }
    /* Appends ring i at out; answers the end. */
    SgSimpleIntPoint* copy(int32_t i, SgSimpleIntPoint* out) const
    {
        const std::vector<SgSimpleIntPoint>* r = reordered(i);
        if (!r) return std::copy(rings_[i].first_point, rings_[i].last_point + 1, out);
        return std::copy(r->begin(), r->end(), out);
    }
    /* Appends the rings taken out of ring i at out; answers the end. */
    SgSimpleIntPoint* copy_taken(int32_t i, SgSimpleIntPoint* out) const
    {
        if (taken_.empty()) return out;
        for (const auto& t : taken_[static_cast<size_t>(i)]) out = std::copy(t.begin(), t.end(), out);
        return out;
    }

private:
    const std::vector<SgSimpleIntPoint>* reordered(int32_t i) const
    {
        if (reordered_.empty() || reordered_[static_cast<size_t>(i)].empty()) return nullptr;
        return &reordered_[static_cast<size_t>(i)];
    }
    static bool less(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

    const SgStagedShell* rings_;
    std::vector<std::vector<SgSimpleIntPoint>> reordered_; /* empty for a ring written as traced */
    std::vector<std::vector<std::vector<SgSimpleIntPoint>>> taken_; /* per ring, the rings taken out of it */
};

/* Writes the outer rings that lie in no other outer ring, each with its holes. A fixed result
 * gets SG_TOO_MANY_POINTS, nothing written, when they do not fit its arrays. */
SgStatus write_union(SgOverlayWork* w, SgShape* result, const std::vector<const SgSimpleIntPoint*>& pinched)
{
    SgStagedShell* rings = w->rings_begin;
    const int32_t n = static_cast<int32_t>(w->rings_end - w->rings_begin);
    const WrittenRings written(rings, n, pinched);
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) total += written.size(i, true);
    if (!w->fixed_result)
        if (SgStatus st = reserve(result, total, false)) return st;
    /* Holes of each ring, nearest first. */
    std::vector<std::vector<int32_t>> holes(static_cast<size_t>(n));
    for (int32_t j = n - 1; j >= 0; --j)
        if (rings[j].shell_index && rings[j].area < 0.0) holes[static_cast<size_t>(rings[j].shell_index)].push_back(j);
    if (w->fixed_result) {
        int64_t count = -1; /* no separator before the first part */
        for_each_part(rings, n, [&](int32_t i) {
            count += written.size(i, false) + 1;
            for (int32_t h : holes[static_cast<size_t>(i)]) count += written.size(h, false);
        });
        if (SgStatus st = reserve(result, std::max<int64_t>(count, 0), true)) return st;
    }
    result->numpts = 0;
    result->area = 0;
    result->envelope = {SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MAX,
                        SG_EMPTY_INT_ENVELOPE_MAX};
    const auto copy = [result, rings, &written](const SgStagedShell& r) {
        SgSimpleIntPoint* out = written.copy(static_cast<int32_t>(&r - rings), result->points + result->numpts);
        result->numpts = static_cast<int32_t>(out - result->points);
        result->area += r.area;
    };
    for_each_part(rings, n, [&](int32_t i) {
        const SgStagedShell& r = rings[i];
        if (result->numpts) {
            result->points[result->numpts++] = {-1, 0};
            result->entity = SG_ENTITY_AREA | SG_ENTITY_MULTIPART;
        } else {
            result->entity = SG_ENTITY_AREA;
        }
        SgIntEnvelope& e = result->envelope;
        e.minx = std::min(e.minx, r.envelope.minx), e.miny = std::min(e.miny, r.envelope.miny);
        e.maxx = std::max(e.maxx, r.envelope.maxx), e.maxy = std::max(e.maxy, r.envelope.maxy);
        copy(r);
        for (int32_t h : holes[static_cast<size_t>(i)]) copy(rings[h]);
        /* The loops taken out of the part's rings, after all of them. */
        const auto taken = [&](int32_t k) {
            result->numpts = static_cast<int32_t>(written.copy_taken(k, result->points + result->numpts) - result->points);
        };
        taken(i);
        for (int32_t h : holes[static_cast<size_t>(i)]) taken(h);
    });
    no_heights(result);
    return SG_SUCCESS;
}

SgStatus unite(SgShape* first, SgShape* second, SgShape* result, SgOverlayWork* w)
{
    if (!envelopes_meet(first->envelope, second->envelope))
        return concatenate(first, second, result, w->fixed_result != 0);
    SgStatus st = ov_stage_and_compare(first, second, w);
    if (st != SG_SUCCESS) return st;
    std::vector<const SgSimpleIntPoint*> pinched; /* first points of rings through a node twice */
    if (!w->needs_graph) {
        ov_free_marks(w);
        if ((st = ov_stage_shells_only(w)) != SG_SUCCESS) return st;
        ov_shell_inside_tests(w, first);
        ov_free_staging(w);
    } else {
        st = ov_generate_ldex(w);
        ov_free_marks(w);
        if (st != SG_SUCCESS) return st;
        /* The staged inputs stay until the interior edges are known: faces that no node
         * labels in full are located in them. */
        st = build_boundary(w, pinched);
        ov_free_staging(w);
        ov_free_edges(w);
        if (st != SG_SUCCESS) return st;
        if (w->rings_end == w->rings_begin) return SG_NO_RESULT;
        if ((st = ov_restage(w)) != SG_SUCCESS) return st;
        ov_shell_inside_tests(w, first);
        ov_free_ring_staging(w);
    }
    if (w->rings_end == w->rings_begin) return SG_NO_RESULT;
    return write_union(w, result, pinched);
}

} // namespace union_detail

} // namespace sgov

namespace {

SgStatus union_areas(SgShape* first, SgShape* second, SgShape* result, bool fixed)
{
    using namespace sgov;
    if (!first || !second || !result || !first->points || !second->points || !result->points) return SG_INVALID_POINTER;
    if (!(first->entity & SG_ENTITY_AREA) || !(second->entity & SG_ENTITY_AREA)) return SG_INVALID_ENTITY_TYPE;
    SgOverlayWork w = {};
    w.union_flag = 1;
    w.fixed_result = fixed ? 1 : 0;
    SgStatus st;
    try {
        st = union_detail::unite(first, second, result, &w);
    } catch (const std::bad_alloc&) {
        st = SG_OUT_OF_MEMORY;
    }
    ov_free_all(&w);
    return st;
}

} // namespace

extern "C" SgStatus SgsUnionAreas(SgShape* first, SgShape* second, SgShape* result)
{
    return union_areas(first, second, result, false);
}

extern "C" SgStatus SgsUnionAreasFixed(SgShape* first, SgShape* second, SgShape* result)
{
    return union_areas(first, second, result, true);
}
