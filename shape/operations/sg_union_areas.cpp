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
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_graph.h"
#include "shape/operations/sg_overlay_written.h"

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
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    const int deleted = delete_interior_edges(w);
    if (deleted < 0) return deleted;
    if (SgsCancelRequested()) return SG_INTERRUPTED;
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
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        st = ov_generate_ldex(w);
        ov_free_marks(w);
        if (st != SG_SUCCESS) return st;
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        /* The staged inputs stay until the interior edges are known: faces that no node
         * labels in full are located in them. */
        st = build_boundary(w, pinched);
        ov_free_staging(w);
        ov_free_edges(w);
        if (st != SG_SUCCESS) return st;
        if (w->rings_end == w->rings_begin) return SG_NO_RESULT;
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        if ((st = ov_restage(w)) != SG_SUCCESS) return st;
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        ov_shell_inside_tests(w, first);
        ov_free_ring_staging(w);
    }
    if (w->rings_end == w->rings_begin) return SG_NO_RESULT;
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    return write_union(w, result, pinched);
}

} // namespace union_detail

} // namespace sgov

namespace {

SgStatus union_areas(SgShape* first, SgShape* second, SgShape* result, bool fixed, bool snapped,
                     sgov::KeptSegmentTests* kept = nullptr)
{
    using namespace sgov;
    if (!first || !second || !result || !first->points || !second->points || !result->points) return SG_INVALID_POINTER;
    if (!(first->entity & SG_ENTITY_AREA) || !(second->entity & SG_ENTITY_AREA)) return SG_INVALID_ENTITY_TYPE;
    SgOverlayWork w = {};
    w.union_flag = 1;
    w.fixed_result = fixed ? 1 : 0;
    w.snap_crossings = snapped ? 1 : 0;
    w.kept_tests = kept;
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

SgStatus sgov::unite_areas(SgShape* first, SgShape* second, SgShape* result, bool snapped, KeptSegmentTests* kept)
{
    return union_areas(first, second, result, false, snapped, kept);
}

extern "C" SgStatus SgsUnionAreas(SgShape* first, SgShape* second, SgShape* result)
{
    return union_areas(first, second, result, false, false);
}

extern "C" SgStatus SgsUnionAreasFixed(SgShape* first, SgShape* second, SgShape* result)
{
    return union_areas(first, second, result, true, false);
}

extern "C" SgStatus SgsUnionAreasSnapped(SgShape* first, SgShape* second, SgShape* result)
{
    return union_areas(first, second, result, false, true);
}
