/* The overlay graph shared by the area overlay and the area union engines: both areas staged,
 * the places where their boundaries meet marked, the crossed rings cut into directed edges
 * labelled with the areas on their two sides, the edges ordered around every node so that
 * following `next` traces the face on an edge's left, and the traced rings sorted into a
 * containment tree. Everything is on the integer grid; the engines drive it in a fixed order
 * (stage_and_compare, generate_ldex or stage_shells_only, order, their tracing, restage,
 * shell_inside_tests). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"
#include "shape/operations/sg_overlay.h"

namespace sgov {

/* Point marks, one byte per input point. */
enum : uint8_t {
    kMarkNode = 1,     /* a vertex of another ring, or on a segment of one: pieces end here */
    kMarkSame = 2,     /* the segment from here is shared with another ring, same direction */
    kMarkOpposite = 4, /* ... shared with another ring, opposite direction */
};

/* Membership labels: inside the first shape, the second, both. */
enum : uint8_t { kFirst = 1, kSecond = 2, kBoth = 3 };

/* Edge flags. */
enum : uint8_t {
    kEdgeVisited = 1,
    kEdgeDeleted = 2,
    kEdgeCrossed = 4,  /* the source ring was crossed */
    kEdgeSelfOnly = 8, /* the source ring met only rings of its own shape */
    kEdgeFullLabel = 32, /* labelled at a node where both shapes' boundaries meet */
};

/* A place where the segment starting at `segment` must be cut. */
struct SgOverlaySplit {
    SgSimpleIntPoint* segment;
    int64_t x, y;
};

/* A directed edge: the run of points from `from` to `to` inclusive, forward or backward in
 * one point array; `key` is the point next to the lexicographically smaller end, the same
 * for an edge and its twin. */
struct SgOverlayEdge {
    SgSimpleIntPoint* from;
    SgSimpleIntPoint* to;
    SgSimpleIntPoint* key;
    int32_t next;  /* successor when tracing the face on the left */
    uint8_t label; /* membership of the face on the left, after node labelling */
    uint8_t left;  /* membership on the left from the edge's own rings */
    uint8_t right; /* ... on the right */
    uint8_t flags;
};

/* The segment tests of one engine run on two operands, as they stood before the sides were
 * cut at the rounded crossings (which is all a snapped run does differently): both shapes'
 * point marks, the split list, the pairs of identical segments and each ring's crossed and
 * self_only marks. The operands are known by their point arrays, counts and envelopes (a
 * shape rescaled in place keeps its arrays and counts). */
struct SegmentTests {
    const SgSimpleIntPoint* first_points = nullptr;
    const SgSimpleIntPoint* second_points = nullptr;
    int32_t first_count = -1;
    int32_t second_count = -1;
    SgIntEnvelope first_envelope = {};
    SgIntEnvelope second_envelope = {};
    std::vector<uint8_t> marks;
    std::vector<SgOverlaySplit> splits;
    std::vector<SgSimpleIntPoint*> shared;
    std::vector<uint8_t> ring_marks; /* crossed, self_only of every ring, the first shape's first */
};

struct SgOverlayWork {
    /* Marks block: both shapes' point marks, then the split list (grown in place). */
    void* marks_block;
    uint8_t* first_marks;
    uint8_t* second_marks;
    SgOverlaySplit* split_begin;
    SgOverlaySplit* split_cursor;
    SgOverlaySplit* split_capacity_end;
    size_t marks_bytes; /* mark bytes, rounded up so that the split list is aligned */
    /* Edge block: the edges, then the points copied for pieces cut at split points; the
     * front of the graph block, which ring_block owns. */
    void* edge_block;
    SgOverlayEdge* edges_begin;
    SgOverlayEdge* edges_end;
    SgSimpleIntPoint* edge_points;
    /* Graph block: the edges (when there are any), then the ring list: the copied rings, then
     * the traced rings; then the traced rings' points. */
    void* ring_block;
    SgStagedShell* rings_begin;
    SgStagedShell* rings_end;
    SgStagedShell* rings_copied_end; /* traced rings start here */
    SgStagedShell* rings_capacity_end;
    SgSimpleIntPoint* ring_points;
    SgSimpleIntPoint* ring_point_cursor;
    SgSimpleIntPoint* ring_points_end;
    int32_t union_flag;
    int32_t fixed_result; /* union: the result's arrays may not grow */
    int32_t needs_graph;
    SgStagedShape first;
    SgStagedShape second;
    SgStagedShape ring_staging;
    SgShape ring_shape;   /* the temporary shape record of the ring staging */
    /* Segments found identical to another (same or opposite direction), as pairs of their
     * start points: a cut of one is a cut of the other. */
    SgSimpleIntPoint** shared;
    size_t shared_count; /* pointers held, two per pair */
    size_t shared_capacity;
    SgStatus sweep_status; /* a failure inside the segment tests (split list growth) */
    int32_t label_conflict; /* a traced face whose nodes disagree about its membership */
    /* Sides are cut at every rounded crossing they pass within half a unit of, as they are
     * at vertices, not only at those exactly on them (see ov_stage_and_compare). */
    int32_t snap_crossings;
    /* Segment tests kept for, or by, another run on the same operands; null: none. */
    KeptSegmentTests* kept_tests;
};

/* Appends the place where the segment starting at `segment` must be cut, growing the split
 * list; false when it cannot grow. */
bool ov_add_split(SgOverlayWork* work, SgSimpleIntPoint* segment, const SgSimpleIntPoint& at);

/* Graph steps (see the file comment). Statuses are SgStatus values. With snap_crossings set
 * in the work record, stage_and_compare cuts every side at each rounded crossing it passes
 * within half a unit of: a side moved by rounding a crossing can no longer pass a node on the
 * wrong side of it, which otherwise folds the graph on a coarse grid (label_conflict). */
SgStatus ov_stage_and_compare(SgShape* first, SgShape* second, SgOverlayWork* work);
SgStatus ov_generate_ldex(SgOverlayWork* work);
SgStatus ov_stage_shells_only(SgOverlayWork* work);
SgStatus ov_order(SgOverlayWork* work);
/* The node pass of ov_order on an edge list whose labels are final: next values re-linked,
 * labels untouched (the union engine after deleting interior edges). */
SgStatus ov_relink(SgOverlayWork* work);
SgStatus ov_concat(SgOverlayWork* work);
int32_t ov_lbinsearch(const SgOverlayEdge* edge, const SgOverlayWork* work);
SgStatus ov_restage(SgOverlayWork* work);
void ov_shell_inside_tests(SgOverlayWork* work, const SgShape* first_input);
void ov_reverse(SgSimpleIntPoint* points, int64_t n);

/* Releasing the blocks of the work record; each is safe to call twice. */
void ov_free_marks(SgOverlayWork* work);
void ov_free_staging(SgOverlayWork* work);
void ov_free_edges(SgOverlayWork* work);
void ov_free_rings(SgOverlayWork* work);
void ov_free_ring_staging(SgOverlayWork* work);
void ov_free_all(SgOverlayWork* work);

/* Comparators (negative, zero, positive). */
int ov_ipsort(const SgOverlaySplit& a, const SgOverlaySplit& b);
/* Edge orders by (from, to, key) and by (to, from, key), points compared by x then y. Defined
 * here so that the sorts and searches over the edge list compile them inline. */
inline int ov_cmp_point(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b)
{
    if (a->x != b->x) return a->x < b->x ? -1 : 1;
    if (a->y != b->y) return a->y < b->y ? -1 : 1;
    return 0;
}
inline int ov_lfcomp(const SgOverlayEdge& a, const SgOverlayEdge& b)
{
    int c = ov_cmp_point(a.from, b.from);
    if (!c) c = ov_cmp_point(a.to, b.to);
    return c ? c : ov_cmp_point(a.key, b.key);
}
inline int ov_lbcomp(const SgOverlayEdge& a, const SgOverlayEdge& b)
{
    int c = ov_cmp_point(a.to, b.to);
    if (!c) c = ov_cmp_point(a.from, b.from);
    return c ? c : ov_cmp_point(a.key, b.key);
}
int ov_arabscomp(const SgStagedShell& a, const SgStagedShell& b);

/* Whether an edge runs forward (from before to) in its point array. */
inline bool edge_forward(const SgOverlayEdge& e) { return e.from < e.to; }

/* Twin of the edge at position p; by construction it exists (-1 otherwise). */
inline int32_t ov_twin(const SgOverlayWork* work, int32_t p)
{
    const SgOverlayEdge& e = work->edges_begin[p];
    const SgOverlayEdge probe = {e.to, e.from, e.key, 0, 0, 0, 0, 0};
    return ov_lbinsearch(&probe, work);
}

/* Ring of the face on the left of the edge at `start`, traced by following next: appends a
 * ring record with its points (closing point repeated) to the ring list; marks the edges
 * visited and ORs their labels into the ring's label. Sets label_conflict when two of its
 * edges were given different full memberships: rounded crossings have folded the graph, and
 * its faces cannot be trusted at this resolution. */
SgStagedShell* ov_trace_face(SgOverlayWork* work, int32_t start);

inline int64_t ov_count(const SgOverlayEdge* b, const SgOverlayEdge* e) { return e - b; }

} // namespace sgov
