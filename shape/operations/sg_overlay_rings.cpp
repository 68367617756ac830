/* Overlay graph, rings: tracing the face on the left of an edge into a ring record, staging
 * the ring list again (chains and boxes for the point-in-ring tests), and the containment
 * tree: rings sorted by absolute area, each given as parent the smallest later ring that
 * holds a test point of it. Test points lie on the ring's own left or bottom boundary, which
 * the crossing count claims for the ring, so a neighbour sharing that boundary never does. */
#include <math.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shape/kernel/sg_shell_tree.h"
#include "shape/kernel/sg_label.h"
#include "shape/kernel/sg_measures.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_memory.h"
#include "shape/operations/sg_overlay_graph.h"

namespace sgov {

namespace rings_detail {

size_t round8(size_t n) { return (n + 7) & ~size_t{7}; }

SgSimpleIntPoint midpoint(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return {a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
}

/* A point that the crossing count puts inside ring p; false when no candidate is. */
bool test_point(const SgStagedShell& p, const SgShape* first_input, SgSimpleIntPoint* out)
{
    for (const SgSimpleIntPoint* s = p.first_point; s < p.last_point; ++s) {
        const SgSimpleIntPoint m = midpoint(s[0], s[1]);
        if (SgsPointInShell(&m, &p)) return *out = m, true;
    }
    const SgSimpleIntPoint em = midpoint({p.envelope.minx, p.envelope.miny}, {p.envelope.maxx, p.envelope.maxy});
    if (SgsPointInShell(&em, &p)) return *out = em, true;
    const int64_t n = p.last_point - p.first_point + 1;
    SgSimpleIntPoint* copy = static_cast<SgSimpleIntPoint*>(SgsCalloc(static_cast<size_t>(n), sizeof(SgSimpleIntPoint)));
    if (!copy) return false;
    std::copy(p.first_point, p.last_point + 1, copy);
    if (p.area < 0.0) ov_reverse(copy, n);
    SgShape ring = {};
    ring.points = copy;
    ring.numpts = static_cast<int32_t>(n);
    ring.capacity = ring.numpts;
    ring.entity = SG_ENTITY_AREA;
    ring.envelope = p.envelope;
    ring.coordref = first_input ? first_input->coordref : nullptr;
    SgSimpleIntPoint c;
    bool found = false;
    if (SgsCalcOuterCenterOfGravity(&ring, &c) == SG_SUCCESS && SgsPointInShell(&c, &p)) found = true;
    else if (SgsCalcAreaLabelPoint(&ring, &c) == SG_SUCCESS && SgsPointInShell(&c, &p)) found = true;
    SgsFree(copy);
    if (found) *out = c;
    return found;
}

/* A ring without any grid point inside it (a narrow face: its only grid points lie on its
 * right or top boundary) is tested by a point strictly inside it: half a unit above its
 * lowest vertex, where no vertex of any ring lies, midway between its first two crossings.
 * The point is held relative to the ring's lowest-left envelope corner: far from the grid's
 * origin (a geographic grid of 1e-9 degree puts points near 4e11 units out) a double has no
 * room for the fraction of a unit between the crossings of a face one unit wide, so the
 * point would fall on the face's sides and a neighbour across a side would hold it. */
struct OffGridPoint {
    int64_t ox = 0, oy = 0; /* origin: the crossing line is y = oy + 0.5 */
    double x = 0;           /* relative to ox */
    bool valid = false;

    OffGridPoint() = default;
    explicit OffGridPoint(const SgStagedShell& p) : ox(p.envelope.minx), oy(p.envelope.miny)
    {
        double a = HUGE_VAL, b = HUGE_VAL; /* the two smallest crossings */
        for (const SgSimpleIntPoint* s = p.first_point; s < p.last_point; ++s) {
            if (!spans(s[0], s[1])) continue;
            const double c = crossing_x(s);
            if (c < a) b = a, a = c;
            else if (c < b) b = c;
        }
        valid = b != HUGE_VAL;
        x = a + (b - a) / 2;
    }
    /* Whether the line between two points crosses y = oy + 0.5. */
    bool spans(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) const { return (a.y <= oy) != (b.y <= oy); }
    /* x, relative to ox, of the crossing of segment s with the line; the differences are exact. */
    double crossing_x(const SgSimpleIntPoint* s) const
    {
        const double y0 = static_cast<double>(s[0].y - oy), y1 = static_cast<double>(s[1].y - oy);
        const double x0 = static_cast<double>(s[0].x - ox), x1 = static_cast<double>(s[1].x - ox);
        return x0 + (0.5 - y0) * (x1 - x0) / (y1 - y0);
    }
    bool reaches(int64_t lo, int64_t hi, int64_t left) const
    {
        return lo <= oy && oy < hi && static_cast<double>(left - ox) < x;
    }
    /* Crossings left of the point over the chains of one path box, only those whose boxes
     * span y: 1 when odd. */
    int box_flips(const SgPathBox& b) const
    {
        if (!reaches(b.miny, b.maxy, b.minx)) return 0;
        int in = 0;
        for (const SgStagedPath* c = b.first_chain; c < b.end_chain; ++c) {
            const SgSimpleIntPoint &f = *c->first_point, &l = *c->last_point;
            if (!reaches(std::min(f.y, l.y), std::max(f.y, l.y), std::min(f.x, l.x))) continue;
            for (const SgSimpleIntPoint* s = c->first_point; s < c->last_point; ++s)
                if (spans(s[0], s[1]) && crossing_x(s) < x) in ^= 1;
        }
        return in;
    }
    /* As a probe of sgk::ShellTrees. A run wholly left of the point is taken by its ends
     * only with a margin, for the rounding of crossing_x. */
    sgk::BoxTree::Cover cover(const SgIntEnvelope& e) const
    {
        if (!reaches(e.miny, e.maxy, e.minx)) return sgk::BoxTree::kSkip;
        const double right = static_cast<double>(e.maxx - ox);
        return right + 4.0 + std::fabs(right) * 1e-12 < x ? sgk::BoxTree::kWhole : sgk::BoxTree::kEnter;
    }
    int ends(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) const { return spans(a, b); }
    int box(const SgPathBox& b) const { return box_flips(b); }
};

} // namespace rings_detail

int ov_arabscomp(const SgStagedShell& a, const SgStagedShell& b)
{
    const double fa = fabs(a.area), fb = fabs(b.area);
    if (fa != fb) return fa < fb ? -1 : 1;
    return a.area > b.area ? -1 : (a.area < b.area ? 1 : 0);
}

SgStagedShell* ov_trace_face(SgOverlayWork* w, int32_t start)
{
    if (w->rings_end == w->rings_capacity_end) return nullptr;
    SgOverlayEdge* edges = w->edges_begin;
    const int64_t edge_count = w->edges_end - w->edges_begin;
    SgStagedShell* ring = w->rings_end;
    *ring = {};
    ring->first_point = w->ring_point_cursor;
    SgSimpleIntPoint* out = w->ring_point_cursor;
    int32_t e = start;
    int64_t steps = 0;
    int full = -1;
    do {
        SgOverlayEdge& edge = edges[e];
        ring->label = static_cast<uint8_t>(ring->label | edge.label);
        if (edge.flags & kEdgeFullLabel) {
            if (full >= 0 && full != edge.label) w->label_conflict = 1;
            full = edge.label;
        }
        edge.flags = static_cast<uint8_t>(edge.flags | kEdgeVisited);
        const int step = edge_forward(edge) ? 1 : -1;
        const int64_t count = (edge.to - edge.from) * step;
        if (out + count + 1 > w->ring_points_end) return nullptr;
        for (SgSimpleIntPoint* p = edge.from; p != edge.to; p += step) *out++ = *p;
        e = edge.next;
        if (e < 0 || e >= edge_count || ++steps > edge_count) return nullptr;
    } while (e != start);
    *out = *edges[start].from;
    ring->last_point = out++;
    w->ring_point_cursor = out;
    ring->crossed = (edges[start].flags & kEdgeCrossed) ? 1 : 0;
    ring->self_only = (edges[start].flags & kEdgeSelfOnly) ? 1 : 0;
    ring->area = SgsShellArea(ring->first_point, ring->last_point);
    SgIntEnvelope env = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const SgSimpleIntPoint* p = ring->first_point; p <= ring->last_point; ++p) {
        env.minx = std::min(env.minx, p->x), env.miny = std::min(env.miny, p->y);
        env.maxx = std::max(env.maxx, p->x), env.maxy = std::max(env.maxy, p->y);
    }
    ring->envelope = env;
    return ring;
}

SgStatus ov_restage(SgOverlayWork* w)
{
    using namespace rings_detail;
    const size_t rings = static_cast<size_t>(w->rings_end - w->rings_begin);
    SgStagedShape& s = w->ring_staging;
    s = {};
    w->ring_shape = {};
    w->ring_shape.points = w->ring_points;
    w->ring_shape.entity = SG_ENTITY_AREA;
    s.shape = &w->ring_shape;
    s.shells_first = w->rings_begin;
    s.shells_end = w->rings_end;
    s.shell_count = static_cast<int32_t>(rings);
    /* Chains, then their boxes: a box per ring and one per SG_PATH_BOX_CHAINS chains. */
    const auto take = [](size_t chains, void* user) {
        const size_t n = *static_cast<const size_t*>(user);
        return SgsMalloc(round8(chains * sizeof(SgStagedPath)) + (n + chains / SG_PATH_BOX_CHAINS + 1) * sizeof(SgPathBox) + 16);
    };
    size_t ring_count = rings;
    s.block = sgk::parse_paths_once(&s, take, &ring_count);
    if (!s.block) {
        ov_free_ring_staging(w);
        return SG_OUT_OF_MEMORY;
    }
    return SG_SUCCESS;
}

namespace rings_detail {

/* The point-in-ring tests of the containment tree. A large ring may be tried for many small
 * rings (the slivers along a spiky boundary, each inside a large face): its boxes are looked
 * up in a tree built at its first test, which reads only the runs of the ring around the
 * test point. */
class RingTests {
public:
    explicit RingTests(SgStagedShell* rings, size_t n) { trees_.reset(rings, n); }

    bool holds(int32_t j, const SgSimpleIntPoint& point) { return trees_.point_in_shell(static_cast<size_t>(j), point) != 0; }

    bool holds(int32_t j, const OffGridPoint& off)
    {
        return off.valid && trees_.parity(static_cast<size_t>(j), off) != 0;
    }

private:
    sgk::ShellTrees trees_;
};

} // namespace rings_detail

void ov_shell_inside_tests(SgOverlayWork* w, const SgShape* first_input)
{
    using namespace rings_detail;
    SgStagedShell* rings = w->rings_begin;
    const int64_t n = w->rings_end - w->rings_begin;
    if (n > 1)
        std::stable_sort(rings, rings + n,
                         [](const SgStagedShell& a, const SgStagedShell& b) { return ov_arabscomp(a, b) < 0; });
    if (n < 1) return;
    /* The rings that may hold a ring are those after it whose envelopes contain its envelope:
     * found in a box tree over the rings in tiles, so that a ring does not look at the many
     * long rings (slivers of spiky shapes) that lie elsewhere. The candidates are tried from
     * the smallest up, the first that holds the test point being the parent. */
    const sgk::ContainingBoxes containing(static_cast<size_t>(n),
                                          [rings](size_t k) -> const SgIntEnvelope& { return rings[k].envelope; });
    std::vector<int32_t> candidates;
    RingTests tests(rings, static_cast<size_t>(n));
    for (int64_t i = n - 1; i >= 0; --i) {
        if (SgsCancelAt(static_cast<size_t>(i), 256)) return; /* the caller asks again */
        SgStagedShell& p = rings[i];
        p.shell_index = 0;
        if (p.envelope.minx > p.envelope.maxx) continue; /* a ring without extent lies in nothing */
        containing.after(static_cast<size_t>(i), p.envelope, candidates);
        if (candidates.empty()) continue;
        SgSimpleIntPoint point = {0, 0};
        const bool on_grid = test_point(p, first_input, &point);
        const OffGridPoint off = on_grid ? OffGridPoint() : OffGridPoint(p);
        for (const int32_t j : candidates) {
            if (on_grid ? tests.holds(j, point) : tests.holds(j, off)) {
                p.shell_index = j;
                break;
            }
        }
    }
}

} // namespace sgov
