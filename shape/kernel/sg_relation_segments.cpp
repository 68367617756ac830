/* Segment-pair classification of the relation engine: every pair of segments, one from each
 * shape, whose boxes meet is classified as a shared vertex, a shared segment, a vertex on a
 * segment, a proper crossing or a collinear overlap, and folded at once into the matrix, the
 * mask, the point states, the side bytes and the overlap length of the run. Only segments
 * passing through a vertex of an area are listed, to be judged once every ring through that
 * vertex is known (parts or holes may touch there). */
#include <algorithm>

#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_relation_work.h"
#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_memory.h"

namespace sgrel_segments {

using sgrel::B;
using sgrel::cell;
using sgrel::E;
using sgrel::I;
using sgrel::same_point;
using sgrel::SgSrchContext;

/* End-point flags of a pair: 1 and 2 for the start and end of the first segment, 4 and 8 for
 * the second, set where the point is a boundary end of its path (every end of an area). */
int end_flags(const SgSrchContext& c, const SgShellCompareContext& cc)
{
    int e = 0;
    const SgSimpleIntPoint* p = cc.segment1;
    const SgSimpleIntPoint* q = cc.segment2;
    if (c.dim[0] == 2) {
        e |= 1 | 2;
    } else {
        if (p == cc.shell1->first_point && c.is_boundary(0, p)) e |= 1;
        if (p + 1 == cc.shell1->last_point && c.is_boundary(0, p + 1)) e |= 2;
    }
    if (c.dim[1] == 2) {
        e |= 4 | 8;
    } else {
        if (q == cc.shell2->first_point && c.is_boundary(1, q)) e |= 4;
        if (q + 1 == cc.shell2->last_point && c.is_boundary(1, q + 1)) e |= 8;
    }
    return e;
}

struct Box {
    int64_t minx, miny, maxx, maxy;
};

Box box_of(const SgSimpleIntPoint* s)
{
    return {std::min(s[0].x, s[1].x), std::min(s[0].y, s[1].y), std::max(s[0].x, s[1].x),
            std::max(s[0].y, s[1].y)};
}

bool in_box(const SgSimpleIntPoint& p, const Box& b)
{
    return b.minx <= p.x && p.x <= b.maxx && b.miny <= p.y && p.y <= b.maxy;
}

bool box_contains(const Box& outer, const Box& inner)
{
    return outer.minx <= inner.minx && outer.miny <= inner.miny && inner.maxx <= outer.maxx &&
           inner.maxy <= outer.maxy;
}

bool strictly_between(const SgSimpleIntPoint& p, const Box& b)
{
    return (b.minx < p.x && p.x < b.maxx) || (b.miny < p.y && p.y < b.maxy);
}

/* The sign of the turn a -> b -> v, exactly. */
int turn(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint& v)
{
    using wide = __int128;
    const wide cross = (wide{b.x} - a.x) * (wide{v.y} - a.y) - (wide{b.y} - a.y) * (wide{v.x} - a.x);
    return (cross > 0) - (cross < 0);
}

bool exactly_on(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& v)
{
    return turn(seg[0], seg[1], v) == 0 && in_box(v, box_of(seg));
}

/* Whether the two segments have a point in common, exactly (not within the grid's rounding). */
bool meet_exactly(const SgSimpleIntPoint* p, const SgSimpleIntPoint* q)
{
    if (turn(p[0], p[1], q[0]) * turn(p[0], p[1], q[1]) < 0 && turn(q[0], q[1], p[0]) * turn(q[0], q[1], p[1]) < 0)
        return true;
    return exactly_on(p, q[0]) || exactly_on(p, q[1]) || exactly_on(q, p[0]) || exactly_on(q, p[1]);
}

/* Segments of the two shapes that do not meet, but come within the grid's rounding of each
 * other. Verification judges a shape's own line work exactly, so the same rounding inside one
 * shape would make it meet itself: a shape would not even be equal to itself. The meeting is
 * therefore not taken where one shape holds both segments, nor, for a vertex v of shape k
 * lying near the other's segment, where the other shape has v as a vertex too or v lies near
 * a segment of its own. */
bool rounding_within_one_shape(const SgSrchContext& c, const SgSimpleIntPoint* p, const SgSimpleIntPoint* q)
{
    return sgrel::has_segment(c, 1, p[0], p[1]) || sgrel::has_segment(c, 0, q[0], q[1]);
}

bool rounding_within_one_shape(const SgSrchContext& c, int k, const SgSimpleIntPoint& v)
{
    return sgrel::has_vertex(c, 1 - k, v) || sgrel::near_own_segment(c, k, v);
}

/* The same for segments along each other: both ends of one (shape k's a) lie on the other. */
bool along_within_one_shape(const SgSrchContext& c, const SgSimpleIntPoint* p, const SgSimpleIntPoint* q, int k,
                            const SgSimpleIntPoint* a)
{
    return rounding_within_one_shape(c, p, q) || rounding_within_one_shape(c, k, a[0]) ||
           rounding_within_one_shape(c, k, a[1]);
}

/* Whether the segments a and b run the same way. Collinear segments run the same way exactly
 * when they share a direction class (the quadrant of end - start); segments that are only
 * within the grid's rounding of each other may lie on the two sides of a quadrant's edge, so
 * the sign of the dot product decides. */
bool same_way(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b)
{
    using wide = __int128;
    return (wide{a[1].x} - a[0].x) * (wide{b[1].x} - b[0].x) + (wide{a[1].y} - a[0].y) * (wide{b[1].y} - b[0].y) > 0;
}

/* A zero-length segment of shape k lying on the other shape's segment. */
void zero_length(SgSrchContext& c, int k, uint8_t* state, int code, int ends)
{
    state[0] |= sgrel::ST_TOUCHED;
    state[1] |= sgrel::ST_TOUCHED;
    if (code) return;
    *c.mask |= SG_REL_VERTEX_ON_SEGMENT;
    const int own = k == 0 ? ends & 3 : (ends >> 2) & 3;
    const bool other_line = c.is_line(1 - k);
    if (own && other_line) c.touch(sgrel::cell_for(k, B, I));
    if (own == 3) return;
    if (other_line) c.touch(cell(I, I));
}

/* A segment of the other shape passes through vertex v of area k: recorded, and settled
 * after the sweep against every ring through v. */
void through_vertex(SgSrchContext& c, int k, const SgSimpleIntPoint* v, const SgSimpleIntPoint* seg)
{
    if (c.through_failed || c.rounded) return;
    if (c.through_count[k] == c.through_room[k]) {
        const size_t room = c.through_room[k] ? 2 * c.through_room[k] : 64;
        using Through = SgSrchContext::Through;
        void* grown = SgsRealloc(c.through[k], room * sizeof(Through), c.through_room[k] * sizeof(Through));
        if (!grown) {
            c.through_failed = true;
            return;
        }
        c.through[k] = static_cast<Through*>(grown);
        c.through_room[k] = room;
    }
    c.through[k][c.through_count[k]++] = {c.index(k, v), c.index(1 - k, seg), 0, 0};
}

/* One area's segment a -> b along the other shape's segment line_seg with box r: where that
 * segment runs on past a or b, it passes through that vertex of the area. */
void area_side_past_ends(SgSrchContext& c, int area, const SgSimpleIntPoint* a, const SgSimpleIntPoint* line_seg,
                         const Box& r)
{
    if (strictly_between(a[0], r)) through_vertex(c, area, a, line_seg);
    if (strictly_between(a[1], r)) through_vertex(c, area, a + 1, line_seg);
}

/* A vertex v of shape k (state byte sv) lies inside the segment seg of the other shape;
 * seg's start point has state byte sseg. toward: the other end of v's segment. */
void vertex_on_segment(SgSrchContext& c, SgShellCompareContext& cc, int k, const SgSimpleIntPoint* v, uint8_t* sv,
                       const SgSimpleIntPoint* seg, uint8_t* sseg, const SgSimpleIntPoint* toward)
{
    const int other = 1 - k;
    *sv |= sgrel::ST_TOUCHED;
    /* Row and column: a line's boundary where v is one of its boundary points (also when it
     * lies on the line's own interior), else its interior; an area's boundary. */
    c.touch(sgrel::cell_for(k, c.part_at(k, *v), c.part_at(other, *v)));
    *c.mask |= SG_REL_VERTEX_ON_SEGMENT;
    /* A segment passing beside v keeps its middle for sampling: it lies wholly on one side. */
    if (!c.rounded) *sseg |= sgrel::ST_SEGMENT_HIT;
    if (c.is_area(other)) {
        /* Rings keep the area on their left: J > 0 puts v's segment on the interior side.
         * Where rings touch, verification has made the point a vertex of each of them, so a
         * point inside a ring's segment has that ring alone around it. v may lie beside the
         * segment's line within the grid's rounding; where the other end lies on that line,
         * v's segment keeps to v's own side of it. */
        int j = turn(seg[0], seg[1], *toward);
        if (j == 0) j = turn(seg[0], seg[1], *v);
        /* A meeting the rounding finds beside v says which side v's segment leaves to only
         * where no other segment of the area lies at v: where one holds v exactly, v has that
         * ring alone around it and that meeting decides; where several hold it only within
         * the rounding (the two sides of a wedge or a gap thinner than a cell), all of them
         * decide together. */
        bool settled_elsewhere = false;
        if (c.rounded) {
            int holding = 0;
            bool exact = false;
            const int among = sgrel::side_among_segments(c, other, *v, *toward, &holding, &exact);
            if (exact || (holding > 1 && among == 0)) settled_elsewhere = true;
            else if (holding > 1) j = among;
        }
        if (settled_elsewhere) {
            /* the other meetings at v settle the sides */
        } else if (j > 0) {
            c.side[k] |= sgrel::SIDE_INSIDE;
            c.at(cell(I, I)) = c.dim[k];
            if (c.is_area(k)) {
                c.side[other] = sgrel::SIDE_INSIDE | sgrel::SIDE_OUTSIDE;
                c.at(sgrel::cell_for(other, I, E)) = 2;
                c.at(sgrel::cell_for(k, B, I)) = 1;
            }
        } else {
            c.side[k] |= sgrel::SIDE_OUTSIDE;
            c.at(sgrel::cell_for(k, I, E)) = c.dim[k];
            if (c.is_area(k)) c.boundary_out[k] = 1;
        }
    }
    if (c.is_area(k)) through_vertex(c, k, v, seg);
    cc.shell1->crossed = 1;
    cc.shell2->crossed = 1;
}

/* A crossing x inside both segments. A point inside a segment of a verified area has that
 * ring alone around it, so the segments pass through each other there; for lines the point
 * counts as boundary where it is one of a line's boundary points lying on its own interior. */
void proper_crossing(SgSrchContext& c, SgShellCompareContext& cc, int ends, const SgSimpleIntPoint& x)
{
    *c.mask |= SG_REL_CROSS;
    if (c.is_area(1)) c.side[0] = sgrel::SIDE_INSIDE | sgrel::SIDE_OUTSIDE;
    if (c.is_area(0)) c.side[1] = sgrel::SIDE_INSIDE | sgrel::SIDE_OUTSIDE;
    /* A boundary point is a grid point: the crossing is one only when it lies on both. */
    const auto exact = [&] { return SgsPointOnLine(cc.segment1, &x) && SgsPointOnLine(cc.segment2, &x); };
    if (c.areas == 0) {
        const bool ends_here = (c.boundary_at(0, x) || c.boundary_at(1, x)) && exact();
        c.touch(ends_here ? cell(c.part_at(0, x), c.part_at(1, x)) : cell(I, I));
    } else if (c.areas == 1) {
        const int line = c.is_area(0) ? 1 : 0;
        const int area = 1 - line;
        c.at(cell(I, I)) = 1;
        const bool ends_here = c.boundary_at(line, x) && exact();
        c.touch(sgrel::cell_for(line, ends_here ? B : I, B));
        c.at(sgrel::cell_for(area, E, I)) = 1;
        /* Ends of the line's segment that are boundary ends of the line. */
        const SgSimpleIntPoint* seg = line == 0 ? cc.segment1 : cc.segment2;
        const int own = line == 0 ? ends & 3 : (ends >> 2) & 3;
        for (int k = 0; k < 2; ++k) {
            /* An end on the area's line work is settled where it meets that line work. */
            if (!(own & (1 << k)) || sgrel::ptonaline(seg[k], area, c, nullptr)) continue;
            const bool in = SgsPointInArea(seg + k, c.staged[area]) != 0;
            c.touch(sgrel::cell_for(line, B, in ? I : E));
        }
    } else {
        c.touch(cell(B, B));
        c.at(cell(B, I)) = 1;
        c.at(cell(B, E)) = 1;
        c.at(cell(I, B)) = 1;
        c.at(cell(I, I)) = 2;
        c.at(cell(I, E)) = 2;
        c.at(cell(E, B)) = 1;
        c.at(cell(E, I)) = 2;
    }
    cc.shell1->crossed = 1;
    cc.shell2->crossed = 1;
}

/* Shared vertices of the pair; answers their code (0 when none). */
int shared_vertices(SgSrchContext& c, SgSimpleIntPoint* p, SgSimpleIntPoint* q, uint8_t* s1, uint8_t* s2)
{
    SgSimpleIntPoint *d = p + 1, *f = q + 1;
    int code = 0;
    /* The cell of a coinciding point: boundary for a line where it is one of the line's
     * boundary points, even where the line also passes through it. */
    const auto mark = [&](uint8_t* a, uint8_t* b, const SgSimpleIntPoint& at) {
        *a |= sgrel::ST_TOUCHED;
        *b |= sgrel::ST_TOUCHED;
        c.touch(cell(c.part_at(0, at), c.part_at(1, at)));
    };
    if (same_point(*p, *q)) {
        mark(&s1[0], &s2[0], *p);
        code = 1;
        if (same_point(*f, *d)) {
            mark(&s1[1], &s2[1], *d);
            code |= 8;
        }
    } else if (same_point(*p, *f)) {
        mark(&s1[0], &s2[1], *p);
        code = 2;
        if (same_point(*q, *d)) {
            mark(&s1[1], &s2[0], *d);
            code |= 4;
        }
    } else if (same_point(*q, *d)) {
        mark(&s1[1], &s2[0], *d);
        code = 4;
    } else if (same_point(*f, *d)) {
        mark(&s1[1], &s2[1], *d);
        code = 8;
    }
    return code;
}

/* The two segments are one segment (code 6 opposite, 9 same direction). */
void shared_segment(SgSrchContext& c, SgSimpleIntPoint* p, uint8_t* s1, uint8_t* s2, int code)
{
    const bool same = code == 9;
    *c.mask |= same ? SG_REL_SAME_SEGMENT : SG_REL_OPPOSITE_SEGMENT;
    const uint8_t bit = same ? sgrel::ST_SAME : sgrel::ST_OPPOSITE;
    s1[0] |= bit;
    s2[0] |= bit;
    if (c.areas == 2) {
        if (same) {
            c.at(cell(I, I)) = 2;
        } else {
            c.at(cell(E, I)) = 2;
            c.at(cell(I, E)) = 2;
        }
    }
    c.overlap += SgsPathLength(p, p + 1);
    if (c.areas == 0) c.at(cell(I, I)) = 1;
    else if (c.areas == 1) c.at(c.is_line(0) ? cell(I, B) : cell(B, I)) = 1;
    else c.at(cell(B, B)) = 1;
}

} // namespace sgrel_segments

namespace sgrel {

using namespace sgrel_segments;

void resolve_parallel(SgSimpleIntPoint* p, SgSimpleIntPoint* q, uint8_t* sp, uint8_t* sq, int code, int e,
                      SgShellCompareContext* compare)
{
    SgSrchContext& c = *static_cast<SgSrchContext*>(compare->data);
    if (same_point(p[0], p[1])) return zero_length(c, 0, sp, code, e);
    if (same_point(q[0], q[1])) return zero_length(c, 1, sq, code, e);
    const Box bp = box_of(p), bq = box_of(q);
    if (code && !box_contains(bp, bq) && !box_contains(bq, bp)) return; /* only the vertex */
    if (!c.rounded) {
        sp[0] |= ST_SEGMENT_HIT;
        sq[0] |= ST_SEGMENT_HIT;
    }
    *c.mask |= SG_REL_VERTEX_ON_SEGMENT | SG_REL_OVERLAP;

    /* End points of the overlap: vertices of either segment inside the other's box. */
    struct End {
        const SgSimpleIntPoint* point;
        uint8_t* state;
        int shared_bits; /* codes that make it a shared vertex */
        int shape;
    };
    const End candidates[4] = {
        {p, &sp[0], 1 | 2, 0}, {p + 1, &sp[1], 4 | 8, 0}, {q, &sq[0], 1 | 4, 1}, {q + 1, &sq[1], 2 | 8, 1}};
    const SgSimpleIntPoint* found[2];
    int n = 0;
    for (const End& v : candidates) {
        if (n == 2) break;
        if (!in_box(*v.point, v.shape == 0 ? bq : bp)) continue;
        if (n == 1 && same_point(*v.point, *found[0])) continue;
        found[n++] = v.point;
        if (code & v.shared_bits) continue;
        *v.state |= ST_TOUCHED;
        c.touch(cell(c.part_at(0, *v.point), c.part_at(1, *v.point)));
    }
    if (n == 2) c.overlap += SgsLineDistance(found[0], found[1]);

    if (c.areas == 0) {
        c.at(cell(I, I)) = 1;
    } else if (c.areas == 2) {
        c.at(cell(B, B)) = 1;
        /* A vertex of either inside the other's segment: its rings there take part when
         * the point is settled. */
        area_side_past_ends(c, 0, p, q, bq);
        area_side_past_ends(c, 1, q, p, bp);
        /* Along each other only within the grid's rounding, and along another segment of
         * the same area as well: the two sides of a wedge or gap thinner than a cell, which
         * the grid closes. That other segment, or the samples, settle the sides. */
        const bool q_on_p = SgsPointOnLine(p, q) && SgsPointOnLine(p, q + 1);
        if (c.rounded && (q_on_p ? segments_along(c, 0, q) : segments_along(c, 1, p)) > 1) return;
        if (same_way(p, q)) {
            c.side[0] |= SIDE_INSIDE;
            c.side[1] |= SIDE_INSIDE;
            c.at(cell(I, I)) = 2;
        } else {
            c.side[0] |= SIDE_OUTSIDE;
            c.side[1] |= SIDE_OUTSIDE;
            c.at(cell(E, I)) = 2;
            c.at(cell(I, E)) = 2;
        }
    } else if (c.is_area(0)) {
        c.at(cell(B, I)) = 1;
        area_side_past_ends(c, 0, p, q, bq);
    } else {
        c.at(cell(I, B)) = 1;
        area_side_past_ends(c, 1, q, p, bp);
    }
}

/* r: the side of area k a segment of the other shape leaves one of k's vertices to. */
void through_side(SgSrchContext& c, int k, int r)
{
    const int other = 1 - k;
    if (r > 0) {
        c.side[other] |= SIDE_INSIDE;
        if (c.is_line(other)) {
            c.at(cell(I, I)) = 1;
            return;
        }
        c.at(cell_for(other, B, I)) = 1;
        c.at(cell(I, I)) = 2;
        c.at(cell_for(k, I, E)) = 2;
        c.side[k] = SIDE_INSIDE | SIDE_OUTSIDE;
    } else if (r < 0) {
        c.side[other] |= SIDE_OUTSIDE;
        if (c.is_line(other)) {
            c.at(cell_for(other, I, E)) = 1;
            return;
        }
        c.at(cell_for(other, B, E)) = 1;
        c.at(cell_for(other, I, E)) = 2;
        c.boundary_out[other] = 1;
    }
}

int linetest(SgShellCompareContext* compare)
{
    SgSrchContext& c = *static_cast<SgSrchContext*>(compare->data);
    c.shells[0] = compare->shell1;
    c.shells[1] = compare->shell2;
    SgSimpleIntPoint* p = compare->segment1;
    SgSimpleIntPoint* q = compare->segment2;
    SgSimpleIntPoint *d = p + 1, *f = q + 1;
    uint8_t* s1 = c.state[0] + c.index(0, p);
    uint8_t* s2 = c.state[1] + c.index(1, q);
    const int e = end_flags(c, *compare);
    c.rounded = false;

    const int code = shared_vertices(c, p, q, s1, s2);
    if (code) {
        *c.mask |= SG_REL_SHARED_VERTEX;
        compare->shell1->crossed = 1;
        compare->shell2->crossed = 1;
        if (code == 6 || code == 9) shared_segment(c, p, s1, s2, code);
        else if (SgsSectync(p, q) == SG_SECT_COLLINEAR) resolve_parallel(p, q, s1, s2, code, e, compare);
        return 0;
    }

    SgSimpleIntPoint x;
    const int kind = SgsLinSect(p, q, &x);
    const bool q_along_p = SgsPointOnLine(p, q) && SgsPointOnLine(p, f);
    const bool p_along_q = !q_along_p && SgsPointOnLine(q, p) && SgsPointOnLine(q, d);
    if (kind == SG_SECT_COLLINEAR || q_along_p || p_along_q) {
        /* Along each other only within the grid's rounding: taken unless it would make one
         * shape meet itself; then what the segments do exactly is classified below. */
        c.rounded = turn(*p, *d, *q) != 0 || turn(*p, *d, *f) != 0;
        if (!c.rounded || !along_within_one_shape(c, p, q, q_along_p ? 1 : 0, q_along_p ? q : p)) {
            compare->shell1->crossed = 1;
            compare->shell2->crossed = 1;
            resolve_parallel(p, q, s1, s2, 0, e, compare);
            return 0;
        }
        if (kind != SG_SECT_POINT) return 0;
    }
    if (kind == SG_SECT_NONE) return 0;
    c.rounded = !meet_exactly(p, q);
    if (c.rounded) {
        const bool at_second = same_point(x, *q) || same_point(x, *f);
        const bool at_first = !at_second && (same_point(x, *p) || same_point(x, *d));
        if (at_second || at_first ? rounding_within_one_shape(c, at_first ? 0 : 1, x)
                                  : rounding_within_one_shape(c, p, q))
            return 0;
    }

    if (same_point(x, *q)) vertex_on_segment(c, *compare, 1, q, &s2[0], p, &s1[0], f);
    else if (same_point(x, *f)) vertex_on_segment(c, *compare, 1, f, &s2[1], p, &s1[0], q);
    else if (same_point(x, *p)) vertex_on_segment(c, *compare, 0, p, &s1[0], q, &s2[0], d);
    else if (same_point(x, *d)) vertex_on_segment(c, *compare, 0, d, &s1[1], q, &s2[0], p);
    else proper_crossing(c, *compare, e, x);
    return 0;
}

} // namespace sgrel
