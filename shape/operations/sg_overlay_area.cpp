/* The area overlay engine: two areas into the parts only the first covers, only the second
 * covers and both cover. It builds the overlay graph, traces the face left of every labelled
 * edge, merges sliver faces into their neighbours by deleting their first-shape edges and
 * tracing again, then sorts the faces into the containment tree and writes the three results
 * as polygons with their holes into one block. Also frees any engine's result. */
#include <math.h>

#include <algorithm>
#include <new>
#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_memory.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_graph.h"
#include "shape/operations/sg_overlay_written.h"

namespace sgov {

namespace area_detail {

bool envelopes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return !(a.minx > b.maxx || a.maxx < b.minx || a.miny > b.maxy || a.maxy < b.miny);
}

/* Disjoint inputs: copies of both records with their own points, in one block. */
SgStatus copy_disjoint(SgShape* first, SgShape* second, SgOverlayResult* result)
{
    const size_t n1 = static_cast<size_t>(first->numpts), n2 = static_cast<size_t>(second->numpts);
    const size_t bytes = 2 * sizeof(SgShape) + (n1 + n2) * sizeof(SgSimpleIntPoint);
    void* block = SgsMalloc(bytes);
    if (!block) return SG_OUT_OF_MEMORY;
    SgShape* copies = static_cast<SgShape*>(block);
    SgSimpleIntPoint* points = reinterpret_cast<SgSimpleIntPoint*>(copies + 2);
    const SgShape* inputs[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        copies[i] = *inputs[i];
        copies[i].points = points;
        copies[i].capacity = inputs[i]->numpts;
        copies[i].sort_store = nullptr; /* the input's cache stays the input's */
        std::copy(inputs[i]->points, inputs[i]->points + inputs[i]->numpts, points);
        points += inputs[i]->numpts;
    }
    result->block = block;
    result->first_only = &copies[0];
    result->second_only = &copies[1];
    return SG_SUCCESS;
}

/* Whether a traced ring is kept under the sliver rule (a NaN in either test makes a sliver). */
bool survives(const SgStagedShell& r, double min_area, double max_elongation)
{
    const double area = fabs(r.area);
    const double side = static_cast<double>(std::max(r.envelope.maxx - r.envelope.minx, r.envelope.maxy - r.envelope.miny));
    return area >= min_area && side * side / area <= max_elongation;
}

/* Deletes the first-shape edges of a sliver face and gives its remaining edges the first
 * shape's membership where the face now opens; false when no edge could be deleted. */
bool merge_sliver(SgOverlayWork* w, int32_t start, uint8_t label)
{
    SgOverlayEdge* edges = w->edges_begin;
    bool marked = false;
    int32_t e = start;
    do {
        const int32_t t = ov_twin(w, e);
        if (t >= 0 && !(edges[e].left & kSecond) && !(edges[t].left & kSecond)) {
            edges[e].flags = static_cast<uint8_t>(edges[e].flags | kEdgeDeleted);
            edges[t].flags = static_cast<uint8_t>(edges[t].flags | kEdgeDeleted);
            marked = true;
        }
        e = edges[e].next;
    } while (e != start);
    if (!marked) return false;
    /* The face now lies on the far side of its deleted edges: its first-shape membership
     * flips. A remaining edge of the second shape's boundary therefore becomes a boundary of
     * the first as well; one that was a boundary of both (shared segments) no longer bounds
     * the first. */
    constexpr uint8_t kSeen = 16; /* an edge and its twin are settled once */
    e = start;
    do {
        const int32_t t = ov_twin(w, e);
        SgOverlayEdge& x = edges[e];
        if (t >= 0 && !(x.flags & (kEdgeDeleted | kSeen))) {
            SgOverlayEdge& y = edges[t];
            if ((x.left | x.right) & kFirst) {
                x.left = static_cast<uint8_t>(x.left & ~kFirst), x.right = static_cast<uint8_t>(x.right & ~kFirst);
                y.left = static_cast<uint8_t>(y.left & ~kFirst), y.right = static_cast<uint8_t>(y.right & ~kFirst);
            } else if (label == kSecond) {
                x.left = static_cast<uint8_t>(x.left | kFirst), y.right = static_cast<uint8_t>(y.right | kFirst);
            } else {
                x.right = static_cast<uint8_t>(x.right | kFirst), y.left = static_cast<uint8_t>(y.left | kFirst);
            }
            x.flags = static_cast<uint8_t>(x.flags | kSeen), y.flags = static_cast<uint8_t>(y.flags | kSeen);
        }
        e = x.next;
    } while (e != start);
    e = start;
    do {
        const int32_t t = ov_twin(w, e);
        edges[e].flags = static_cast<uint8_t>(edges[e].flags & ~kSeen);
        if (t >= 0) edges[t].flags = static_cast<uint8_t>(edges[t].flags & ~kSeen);
        e = edges[e].next;
    } while (e != start);
    return true;
}

/* Completes the membership of a traced face that no node labelled in full. Its edges then
 * meet no edge of the other shape's boundary anywhere (a vertex both boundaries pass is a node
 * of both), so for a shape none of its edges bounds, the face lies wholly inside or wholly
 * outside that shape (rings of one shape touching at a point, a hole touching its shell, away
 * from the other shape). The exact middles of its sides tell which: it lies inside when every
 * middle tested does, since a middle on that shape's boundary may count either way. On a
 * coarse grid the other shape's rings can collapse onto themselves where a vertex lies within
 * half a unit of a side, leaving no edge, while the face's vertices, and even whole sides, lie
 * on that shape's boundary as it was given; a vertex tested alone put whole faces inside. */
bool face_inside(const SgStagedShell& ring, const SgStagedShape* shape)
{
    constexpr int64_t kProbes = 8;
    const int64_t sides = ring.last_point - ring.first_point;
    const int64_t step = std::max<int64_t>(1, sides / kProbes);
    for (int64_t i = 0; i < sides; i += step) {
        const SgSimpleIntPoint* p = ring.first_point + i;
        if (!sgk::midpoint_in_area(p[0], p[1], shape)) return false;
    }
    return true;
}

void complete_face(SgOverlayWork* w, int32_t start, SgStagedShell* ring)
{
    const SgOverlayEdge* edges = w->edges_begin;
    uint8_t sides = 0;
    int32_t e = start;
    do {
        if (edges[e].flags & kEdgeFullLabel) return;
        sides = static_cast<uint8_t>(sides | edges[e].left | edges[e].right);
        e = edges[e].next;
    } while (e != start);
    const SgStagedShape* shapes[2] = {&w->first, &w->second};
    for (uint8_t bit : {kFirst, kSecond}) {
        if ((sides & bit) || !shapes[bit - 1]->block) continue;
        if (face_inside(*ring, shapes[bit - 1])) ring->label = static_cast<uint8_t>(ring->label | bit);
    }
}

/* One tracing pass: 1 when some sliver had edges deleted, 0 when none, or a status. Faces
 * outside both shapes are traced too when no node settled that, and then left out. pinched
 * gets the first points of the rings kept that pass through a node twice. */
int trace_faces(SgOverlayWork* w, double min_area, double max_elongation, std::vector<const SgSimpleIntPoint*>& pinched)
{
    int deleted = 0;
    const int32_t n = static_cast<int32_t>(w->edges_end - w->edges_begin);
    std::vector<SgSimpleIntPoint> nodes;
    for (int32_t p = 0; p < n; ++p) {
        const SgOverlayEdge& e = w->edges_begin[p];
        if ((e.flags & kEdgeVisited) || (e.label == 0 && (e.flags & kEdgeFullLabel))) continue;
        SgStagedShell* ring = ov_trace_face(w, p);
        if (!ring || w->label_conflict) return SG_NO_RESULT;
        complete_face(w, p, ring);
        if (ring->label == 0) {
            w->ring_point_cursor = ring->first_point;
            continue;
        }
        if (survives(*ring, min_area, max_elongation) || !merge_sliver(w, p, ring->label)) {
            if (passes_a_node_twice(w, p, nodes)) pinched.push_back(ring->first_point);
            ++w->rings_end;
            continue;
        }
        deleted = 1;
    }
    return deleted;
}

struct Item {
    uint16_t kind;
    int32_t ring;
};

/* Gives each ring its kind (1 first only, 2 second only, 3 common, 0 none), largest first. */
std::vector<Item> collect_items(SgStagedShell* rings, int32_t n)
{
    std::vector<Item> items;
    for (int32_t i = n - 1; i >= 0; --i) {
        SgStagedShell& r = rings[i];
        uint16_t kind = 0;
        if (r.area > 0.0) {
            if (r.shell_index) {
                const SgStagedShell& p = rings[r.shell_index];
                if (p.area > 0.0) {
                    r.label = static_cast<uint8_t>(r.label | p.label);
                } else if (p.label == r.label && p.shell_index && rings[p.shell_index].area > 0.0) {
                    if (!r.crossed || r.self_only) r.label = static_cast<uint8_t>(r.label | rings[p.shell_index].label);
                    else r.shell_index = 0;
                }
            }
            kind = r.label;
        } else if (r.shell_index && rings[r.shell_index].area > 0.0 && rings[r.shell_index].label == kBoth) {
            kind = static_cast<uint16_t>(kBoth - r.label);
        }
        if (kind) items.push_back({kind, i});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.kind < b.kind; });
    return items;
}

/* Children of every ring (rings whose parent it is), nearest first. */
struct Children {
    std::vector<int32_t> start, list;
    Children(const SgStagedShell* rings, int32_t n) : start(static_cast<size_t>(n) + 1, 0), list()
    {
        for (int32_t j = 0; j < n; ++j)
            if (rings[j].shell_index) ++start[static_cast<size_t>(rings[j].shell_index) + 1];
        for (int32_t i = 0; i < n; ++i) start[static_cast<size_t>(i) + 1] += start[static_cast<size_t>(i)];
        list.resize(static_cast<size_t>(start[static_cast<size_t>(n)]));
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        for (int32_t j = n - 1; j >= 0; --j)
            if (rings[j].shell_index) list[static_cast<size_t>(fill[static_cast<size_t>(rings[j].shell_index)]++)] = j;
    }
};

void widen(SgIntEnvelope& e, const SgIntEnvelope& r)
{
    e.minx = std::min(e.minx, r.minx), e.miny = std::min(e.miny, r.miny);
    e.maxx = std::max(e.maxx, r.maxx), e.maxy = std::max(e.maxy, r.maxy);
}

/* Whether a ring (n points, the last repeating the first) passes two of its repeated
 * vertices in the order a, b, a, b. A ring may touch itself where its loops nest (a hole
 * touching its shell, written into the same run); interleaved, its loops touch each other at
 * two points: two polygons with the ground between them outside both, which a crossing that
 * rounds onto another ring's vertex can make of a face and a hole. Verification writes such a
 * ring as the parts it is. order: scratch. */
bool repeats_interleave(const SgSimpleIntPoint* pts, int64_t n, std::vector<int64_t>& order)
{
    if (n < 5) return false;
    order.resize(static_cast<size_t>(n - 1));
    for (int64_t i = 0; i + 1 < n; ++i) order[static_cast<size_t>(i)] = i;
    const auto by_point = [pts](int64_t a, int64_t b) {
        return pts[a].x < pts[b].x || (pts[a].x == pts[b].x && (pts[a].y < pts[b].y || (pts[a].y == pts[b].y && a < b)));
    };
    std::sort(order.begin(), order.end(), by_point);
    /* Chords between successive passes of each repeated vertex, then the nesting test. */
    std::vector<std::pair<int64_t, int64_t>> chords;
    for (size_t g = 0; g < order.size();) {
        size_t h = g + 1;
        while (h < order.size() && pts[order[h]].x == pts[order[g]].x && pts[order[h]].y == pts[order[g]].y) ++h;
        for (size_t k = g; k + 1 < h; ++k) chords.emplace_back(order[k], order[k + 1]);
        if (h - g > 2) chords.emplace_back(order[g], order[h - 1]);
        g = h;
    }
    if (chords.size() < 2) return false;
    std::sort(chords.begin(), chords.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second > b.second);
    });
    std::vector<int64_t> open; /* ends of the chords around the current one, innermost last */
    for (const auto& [from, to] : chords) {
        while (!open.empty() && open.back() <= from) open.pop_back();
        if (!open.empty() && open.back() < to) return true;
        open.push_back(to);
    }
    return false;
}

/* Whether a ring is written reversed: turned to the orientation of an outer ring (outer) or
 * a hole. */
bool written_reversed(const SgStagedShell& r, bool outer) { return outer ? r.area < 0.0 : r.area > 0.0; }

/* Appends ring i's points to the shape as written, oriented as an outer ring (outer) or a
 * hole; answers the signed area added (the rings taken out of it, which follow the part's
 * rings, included). */
double append_ring(SgShape* shape, const SgStagedShell* rings, int32_t i, const WrittenRings& written, bool outer,
                   bool* repair, std::vector<int64_t>& scratch)
{
    const SgStagedShell& r = rings[i];
    SgSimpleIntPoint* dst = shape->points + shape->numpts;
    const int64_t n = written.copy(i, dst) - dst;
    shape->numpts += static_cast<int32_t>(n);
    const bool reverse = written_reversed(r, outer);
    if (reverse) {
        if (!written.reordered_ring(i)) ov_reverse(dst, n);
        if (r.crossed) *repair = true;
    }
    if (!*repair && repeats_interleave(dst, n, scratch)) *repair = true;
    return outer ? fabs(r.area) : -fabs(r.area);
}

/* The rings each result writes (indexed by kind), with their orientation as written. */
std::vector<std::vector<WrittenRings::Member>> members_by_kind(const SgStagedShell* rings, const std::vector<Item>& items,
                                                               const Children& children)
{
    std::vector<std::vector<WrittenRings::Member>> members(4);
    for (const Item& item : items) {
        auto& m = members[item.kind];
        const size_t ci = static_cast<size_t>(item.ring);
        m.push_back({item.ring, written_reversed(rings[ci], true)});
        for (int32_t c = children.start[ci]; c < children.start[ci + 1]; ++c) {
            const int32_t h = children.list[static_cast<size_t>(c)];
            m.push_back({h, written_reversed(rings[h], false)});
        }
    }
    return members;
}

/* Points the three results take: each item's ring and its children with the rings taken out
 * of them, and a separator before every item after the first of its kind. */
size_t output_points(const std::vector<Item>& items, const Children& children, const std::vector<WrittenRings>& written)
{
    size_t points = 0;
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0 && items[k].kind == items[k - 1].kind) ++points;
        const WrittenRings& wr = written[items[k].kind];
        const size_t ci = static_cast<size_t>(items[k].ring);
        points += static_cast<size_t>(wr.size(items[k].ring, false));
        for (int32_t c = children.start[ci]; c < children.start[ci + 1]; ++c)
            points += static_cast<size_t>(wr.size(children.list[static_cast<size_t>(c)], false));
    }
    return points;
}

SgStatus assemble(SgOverlayWork* w, SgOverlayResult* result, const std::vector<const SgSimpleIntPoint*>& pinched)
{
    SgStagedShell* rings = w->rings_begin;
    const int32_t n = static_cast<int32_t>(w->rings_end - w->rings_begin);
    const std::vector<Item> items = collect_items(rings, n);
    if (items.empty()) return SG_SUCCESS;
    const Children children(rings, n);
    /* A face whose holes touch its outer ring or each other at single vertices was traced as
     * one ring through them: each result writes it as the union writes its rings. */
    const std::vector<std::vector<WrittenRings::Member>> members = members_by_kind(rings, items, children);
    std::vector<WrittenRings> written;
    written.reserve(4);
    for (int kind = 0; kind < 4; ++kind) written.emplace_back(rings, n, members[static_cast<size_t>(kind)], pinched);

    /* The block is sized exactly, so the result needs no second copy to shrink it. */
    const size_t allocated = 3 * sizeof(SgShape) + output_points(items, children, written) * sizeof(SgSimpleIntPoint);
    void* block = SgsMalloc(allocated);
    if (!block) return SG_OUT_OF_MEMORY;
    SgShape* shapes = static_cast<SgShape*>(block);
    SgSimpleIntPoint* cursor = reinterpret_cast<SgSimpleIntPoint*>(shapes + 3);
    SgShape* by_kind[4] = {nullptr, nullptr, nullptr, nullptr};
    bool repair[4] = {false, false, false, false};
    std::vector<int64_t> scratch;
    int slot = 0;
    for (size_t k = 0; k < items.size();) {
        const uint16_t kind = items[k].kind;
        SgShape* s = &shapes[slot++];
        by_kind[kind] = s;
        s->entity = SG_ENTITY_AREA;
        s->points = cursor;
        s->envelope = rings[items[k].ring].envelope;
        for (; k < items.size() && items[k].kind == kind; ++k) {
            const SgStagedShell& r = rings[items[k].ring];
            if (s->numpts) {
                s->points[s->numpts++] = {-1, 0};
                s->entity = SG_ENTITY_AREA | SG_ENTITY_MULTIPART;
                widen(s->envelope, r.envelope);
            }
            const WrittenRings& wr = written[kind];
            s->area += append_ring(s, rings, items[k].ring, wr, true, &repair[kind], scratch);
            const size_t ci = static_cast<size_t>(items[k].ring);
            for (int32_t c = children.start[ci]; c < children.start[ci + 1]; ++c)
                s->area += append_ring(s, rings, children.list[static_cast<size_t>(c)], wr, false, &repair[kind], scratch);
            /* The loops taken out of the part's rings, after all of them. */
            const auto taken = [&](int32_t i) {
                s->numpts = static_cast<int32_t>(wr.copy_taken(i, s->points + s->numpts) - s->points);
            };
            taken(items[k].ring);
            for (int32_t c = children.start[ci]; c < children.start[ci + 1]; ++c) taken(children.list[static_cast<size_t>(c)]);
        }
        cursor = s->points + s->numpts;
    }
    result->block = block;
    for (int kind = 1; kind <= 3; ++kind) {
        SgShape* s = by_kind[kind];
        if (!s) continue;
        if (repair[kind]) s->flags = static_cast<int16_t>(s->flags | SG_FLAG_NEEDS_CLEAN);
        (kind == 1 ? result->first_only : kind == 2 ? result->second_only : result->common) = s;
    }
    return SG_SUCCESS;
}

/* Rings and containment are ready: assemble the output and release the ring block. */
SgStatus finish(SgOverlayWork* w, SgOverlayResult* result, const std::vector<const SgSimpleIntPoint*>& pinched = {})
{
    const SgStatus st = assemble(w, result, pinched);
    ov_free_rings(w);
    return st;
}

SgStatus run_graph(SgOverlayWork* w, SgShape* first, SgOverlayResult* result, double min_area, double max_elongation)
{
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    SgStatus st = ov_generate_ldex(w);
    ov_free_marks(w);
    if (st != SG_SUCCESS) return st;
    /* The staged inputs stay until the faces are traced: faces that no node labels in full
     * are located in them. */
    std::vector<const SgSimpleIntPoint*> pinched; /* first points of rings through a node twice */
    for (;;) {
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        pinched.clear();
        st = ov_order(w);
        if (st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES || st == SG_OUT_OF_MEMORY) return st;
        int deleted = 1;
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        if (st == SG_SUCCESS) {
            deleted = trace_faces(w, min_area, max_elongation, pinched);
            if (deleted < 0) return deleted;
            if (!deleted) break;
        }
        const SgStatus cst = ov_concat(w);
        if (w->edges_end - w->edges_begin < 2) return SG_OVERLAY_ALL_SLIVERS;
        if (cst != SG_SUCCESS) return SG_NO_RESULT;
        /* Faces of this pass are traced again on the reduced graph. */
        w->rings_end = w->rings_copied_end;
        w->ring_point_cursor = w->ring_points;
    }
    ov_free_edges(w);
    ov_free_staging(w);
    if (w->rings_end == w->rings_begin) return SG_NO_RESULT;
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    st = ov_restage(w);
    if (st != SG_SUCCESS) return st;
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    ov_shell_inside_tests(w, first);
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    ov_free_ring_staging(w);
    return finish(w, result, pinched);
}

SgStatus overlay(SgShape* first, SgShape* second, SgOverlayResult* result, double min_area, double max_elongation,
                 SgOverlayWork* w)
{
    if (!envelopes_meet(first->envelope, second->envelope)) return copy_disjoint(first, second, result);
    SgStatus st = ov_stage_and_compare(first, second, w);
    if (st != SG_SUCCESS) return st;
    if (w->needs_graph) return run_graph(w, first, result, min_area, max_elongation);
    st = ov_stage_shells_only(w);
    if (st != SG_SUCCESS) return st;
    ov_shell_inside_tests(w, first);
    ov_free_marks(w);
    ov_free_staging(w);
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    return finish(w, result);
}

SgStatus run_engine(SgShape* first, SgShape* second, SgOverlayResult* result, double min_area,
                    double max_elongation, bool snap_crossings, KeptSegmentTests* kept)
{
    if (!first || !second || !result || !first->points || !second->points) return SG_INVALID_POINTER;
    if (!(first->entity & SG_ENTITY_AREA) || !(second->entity & SG_ENTITY_AREA)) return SG_INVALID_ENTITY_TYPE;
    *result = {};
    SgOverlayWork w = {};
    w.snap_crossings = snap_crossings ? 1 : 0;
    w.kept_tests = kept;
    SgStatus st;
    try {
        st = overlay(first, second, result, min_area, max_elongation, &w);
    } catch (const std::bad_alloc&) {
        st = SG_OUT_OF_MEMORY;
    }
    ov_free_all(&w);
    if (st != SG_SUCCESS) SgsFreeOverlay(&result->block), *result = {};
    return st;
}

} // namespace area_detail

SgStatus overlay_areas(SgShape* first, SgShape* second, SgOverlayResult* result, double min_area,
                       double max_elongation, bool snapped, KeptSegmentTests* kept)
{
    return area_detail::run_engine(first, second, result, min_area, max_elongation, snapped, kept);
}

} // namespace sgov

extern "C" {

SgStatus SgsOverlay(SgShape* first, SgShape* second, SgOverlayResult* result, double min_area, double max_elongation)
{
    return sgov::area_detail::run_engine(first, second, result, min_area, max_elongation, false, nullptr);
}

SgStatus SgsOverlaySnapped(SgShape* first, SgShape* second, SgOverlayResult* result, double min_area,
                           double max_elongation)
{
    return sgov::area_detail::run_engine(first, second, result, min_area, max_elongation, true, nullptr);
}

void SgsFreeOverlay(void** block)
{
    if (!block || !*block) return;
    SgsFree(*block);
    *block = nullptr;
}

} // extern "C"
