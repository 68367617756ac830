/* Writing traced rings that pass through a node more than once: see sg_overlay_written.h. */
#include "shape/operations/sg_overlay_written.h"

#include <algorithm>
#include <vector>

namespace sgov {

bool passes_a_node_twice(const SgOverlayWork* w, int32_t start, std::vector<SgSimpleIntPoint>& nodes)
{
    /* Such a vertex is a node of the graph that two edges of the face leave; the edges are in the
     * order of the points they leave from, so only the nodes that more than one edge leaves are
     * compared. */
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

namespace written_detail {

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

bool less(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

} // namespace written_detail

WrittenRings::WrittenRings(const SgStagedShell* rings, int32_t n, const std::vector<Member>& members,
                           const std::vector<const SgSimpleIntPoint*>& pinched)
    : rings_(rings)
{
    build(n, members, pinched);
}

WrittenRings::WrittenRings(const SgStagedShell* rings, int32_t n, const std::vector<const SgSimpleIntPoint*>& pinched)
    : rings_(rings)
{
    if (pinched.empty()) return;
    std::vector<Member> all;
    all.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) all.push_back({i, false});
    build(n, all, pinched);
}

void WrittenRings::build(int32_t n, const std::vector<Member>& members, const std::vector<const SgSimpleIntPoint*>& pinched)
{
    using namespace written_detail;
    if (pinched.empty()) return;
    const auto is_pinched = [&pinched](const SgStagedShell& r) {
        return std::find(pinched.begin(), pinched.end(), r.first_point) != pinched.end();
    };
    if (std::none_of(members.begin(), members.end(), [&](const Member& m) { return is_pinched(rings_[m.ring]); })) return;
    reordered_.resize(static_cast<size_t>(n));
    /* The result's vertices, closing points left out, for which of them occur more than once. */
    std::vector<SgSimpleIntPoint> all;
    for (const Member& m : members) all.insert(all.end(), rings_[m.ring].first_point, rings_[m.ring].last_point);
    std::sort(all.begin(), all.end(), less);
    const auto repeated = [&all](const SgSimpleIntPoint& q) {
        const auto range = std::equal_range(all.begin(), all.end(), q, less);
        return range.second - range.first > 1;
    };
    std::vector<SgSimpleIntPoint> turned;
    for (const Member& m : members) {
        const SgStagedShell& r = rings_[m.ring];
        if (!is_pinched(r)) continue;
        const auto count = static_cast<int32_t>(r.last_point - r.first_point) + 1;
        const SgSimpleIntPoint* p = r.first_point;
        if (m.reversed) {
            /* The loops are ordered as the ring is written: reversed, what follows a vertex
             * precedes it. */
            turned.assign(r.first_point, r.last_point + 1);
            std::reverse(turned.begin(), turned.end());
            p = turned.data();
        }
        const LoopOrder order(p, count, repeated);
        if (!order.changed()) continue;
        reordered_[static_cast<size_t>(m.ring)] = order.ring();
        if (!order.taken()) continue;
        taken_.resize(static_cast<size_t>(n));
        for (size_t k = 0; k < order.taken(); ++k) taken_[static_cast<size_t>(m.ring)].push_back(order.taken_ring(k));
    }
}

int64_t WrittenRings::size(int32_t i, bool closing) const
{
    const std::vector<SgSimpleIntPoint>* r = reordered(i);
    int64_t count = (r ? static_cast<int64_t>(r->size()) : (rings_[i].last_point - rings_[i].first_point) + 1) + closing;
    if (!taken_.empty())
        for (const auto& t : taken_[static_cast<size_t>(i)]) count += static_cast<int64_t>(t.size()) + closing;
    return count;
}

SgSimpleIntPoint* WrittenRings::copy(int32_t i, SgSimpleIntPoint* out) const
{
    const std::vector<SgSimpleIntPoint>* r = reordered(i);
    if (!r) return std::copy(rings_[i].first_point, rings_[i].last_point + 1, out);
    return std::copy(r->begin(), r->end(), out);
}

SgSimpleIntPoint* WrittenRings::copy_taken(int32_t i, SgSimpleIntPoint* out) const
{
    if (taken_.empty()) return out;
    for (const auto& t : taken_[static_cast<size_t>(i)]) out = std::copy(t.begin(), t.end(), out);
    return out;
}

} // namespace sgov
