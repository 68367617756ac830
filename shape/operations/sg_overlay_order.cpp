/* Overlay graph, ordering: duplicate edges (one stretch of boundary from several rings)
 * merged with their side labels settled by majority, the edges arriving at every node sorted
 * clockwise by direction so that each edge's successor is the sharpest left turn, and the
 * faces labelled by a sweep around each node. Edges and twins move together, so after the
 * final sort by (from, to, key) the edge at a position is the twin of the one that stood
 * there in the order by (to, from, key), which is what the successor positions refer to. */
#include <math.h>

#include <algorithm>
#include <new>
#include <vector>

#include "shape/operations/sg_overlay_graph.h"

namespace sgov {

namespace order_detail {

bool same(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b) { return a->x == b->x && a->y == b->y; }

/* An edge arriving at a node and the direction from the node along it. */
struct NodeEntry {
    int32_t position;
    double angle;
};

/* The edge list sorted by one of the edge orders, passed as a type so that it compiles inline. */
struct ByFrom {
    bool operator()(const SgOverlayEdge& a, const SgOverlayEdge& b) const { return ov_lfcomp(a, b) < 0; }
};
struct ByTo {
    bool operator()(const SgOverlayEdge& a, const SgOverlayEdge& b) const { return ov_lbcomp(a, b) < 0; }
};

template <typename Less> void sort_by(SgOverlayWork* w, Less less)
{
    std::sort(w->edges_begin, w->edges_end, less);
}

/* Merges runs of edges with the same directed geometry; answers the edges left. */
int64_t merge_runs(SgOverlayWork* w)
{
    SgOverlayEdge* out = w->edges_begin;
    for (SgOverlayEdge* run = w->edges_begin; run < w->edges_end;) {
        SgOverlayEdge* end = run + 1;
        while (end < w->edges_end && ov_lbcomp(*run, *end) == 0) ++end;
        SgOverlayEdge merged = *run;
        if (end - run > 1) {
            int left[3] = {0, 0, 0}, right[3] = {0, 0, 0};
            for (const SgOverlayEdge* e = run; e < end; ++e)
                for (int bit = 1; bit <= 2; ++bit) {
                    if (e->left & bit) ++left[bit];
                    if (e->right & bit) ++right[bit];
                }
            merged.left = merged.right = 0;
            for (int bit = 1; bit <= 2; ++bit) {
                if (left[bit] > right[bit]) merged.left = static_cast<uint8_t>(merged.left | bit);
                else if (right[bit] > left[bit]) merged.right = static_cast<uint8_t>(merged.right | bit);
            }
        }
        if (merged.left || merged.right) *out++ = merged;
        run = end;
    }
    w->edges_end = out;
    return out - w->edges_begin;
}

/* Face labels around a node of three or more edges, in clockwise order. */
void sweep_labels(SgOverlayEdge* edges, const std::vector<NodeEntry>& order)
{
    int t = 0, o = 0;
    uint8_t sides = 0;
    for (const NodeEntry& n : order) sides = static_cast<uint8_t>(sides | edges[n.position].left | edges[n.position].right);
    for (const NodeEntry& n : order) {
        const SgOverlayEdge& e = edges[n.position];
        if (e.left & kFirst) t = 1;
        else if (e.right & kFirst) t = 0;
        if (e.left & kSecond) o = 1;
        else if (e.right & kSecond) o = 0;
    }
    for (const NodeEntry& n : order) {
        SgOverlayEdge& e = edges[n.position];
        if (e.right & kFirst) t = 0;
        if (e.right & kSecond) o = 0;
        uint8_t label = e.left;
        if (e.left == kFirst && o) label = kBoth;
        else if (e.left == kSecond && t) label = kBoth;
        else if (e.left == 0 && e.right == kFirst && o) label = kSecond;
        else if (e.left == 0 && e.right == kSecond && t) label = kFirst;
        e.label = label;
        /* With both boundaries at the node the sweep knows the full membership. */
        if (sides == kBoth) e.flags = static_cast<uint8_t>(e.flags | kEdgeFullLabel);
        if (e.left & kFirst) t = 1;
        if (e.left & kSecond) o = 1;
    }
}

/* The node pass over edges sorted by (to, from, key) whose next values are their positions:
 * links every arriving edge to the clockwise-following one, labelling faces when asked. */
SgStatus link_nodes(SgOverlayWork* w, bool relabel)
{
    SgOverlayEdge* edges = w->edges_begin;
    const int32_t n = static_cast<int32_t>(w->edges_end - w->edges_begin);
    std::vector<NodeEntry> node;
    for (int32_t i = 0; i < n;) {
        int32_t j = i + 1;
        while (j < n && same(edges[j].to, edges[i].to)) ++j;
        const int32_t k = j - i;
        if (k == 1) return SG_OVERLAY_UNMATCHED_EDGE;
        if (k == 2) {
            std::swap(edges[i].next, edges[i + 1].next);
            if (relabel) edges[i].label = edges[i].left, edges[i + 1].label = edges[i + 1].left;
            i = j;
            continue;
        }
        node.clear();
        for (int32_t p = i; p < j; ++p) {
            const SgOverlayEdge& e = edges[p];
            const SgSimpleIntPoint* near = edge_forward(e) ? e.to - 1 : e.to + 1;
            const double dx = static_cast<double>(near->x - e.to->x), dy = static_cast<double>(near->y - e.to->y);
            node.push_back({p, atan2(dy, dx)});
        }
        std::stable_sort(node.begin(), node.end(),
                         [](const NodeEntry& a, const NodeEntry& b) { return a.angle > b.angle; });
        for (int32_t q = 1; q < k; ++q)
            if (node[q].angle == node[q - 1].angle) return SG_OVERLAY_COINCIDENT_EDGES;
        const int32_t first_next = edges[node[0].position].next;
        for (int32_t q = 0; q + 1 < k; ++q) edges[node[q].position].next = edges[node[q + 1].position].next;
        edges[node[k - 1].position].next = first_next;
        if (relabel) sweep_labels(edges, node);
        i = j;
    }
    return SG_SUCCESS;
}

void reset_links(SgOverlayWork* w)
{
    int32_t p = 0;
    for (SgOverlayEdge* e = w->edges_begin; e < w->edges_end; ++e, ++p) {
        e->next = p;
        e->flags = static_cast<uint8_t>(e->flags & ~(kEdgeVisited | kEdgeDeleted | kEdgeFullLabel));
    }
}

} // namespace order_detail

SgStatus ov_order(SgOverlayWork* w)
{
    using namespace order_detail;
    if (w->edges_end - w->edges_begin < 4) return SG_NO_RESULT;
    sort_by(w, ByTo{});
    if (merge_runs(w) < 4) return SG_NO_RESULT;
    reset_links(w);
    SgStatus st;
    try {
        st = link_nodes(w, true);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    if (st != SG_SUCCESS) return st;
    sort_by(w, ByFrom{});
    return SG_SUCCESS;
}

SgStatus ov_relink(SgOverlayWork* w)
{
    using namespace order_detail;
    sort_by(w, ByTo{});
    reset_links(w);
    SgStatus st;
    try {
        st = link_nodes(w, false);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
    if (st != SG_SUCCESS) return st;
    sort_by(w, ByFrom{});
    return SG_SUCCESS;
}

SgStatus ov_concat(SgOverlayWork* w)
{
    SgOverlayEdge* out = w->edges_begin;
    for (SgOverlayEdge* e = w->edges_begin; e < w->edges_end; ++e)
        if (!(e->flags & kEdgeDeleted)) *out++ = *e;
    if (out == w->edges_end) return SG_NO_RESULT;
    w->edges_end = out;
    return SG_SUCCESS;
}

int32_t ov_lbinsearch(const SgOverlayEdge* edge, const SgOverlayWork* w)
{
    const SgOverlayEdge* e = std::lower_bound(w->edges_begin, w->edges_end, *edge,
        [](const SgOverlayEdge& a, const SgOverlayEdge& b) { return ov_lfcomp(a, b) < 0; });
    if (e == w->edges_end || ov_lfcomp(*e, *edge) != 0) return SG_NO_RESULT;
    return static_cast<int32_t>(e - w->edges_begin);
}

} // namespace sgov
