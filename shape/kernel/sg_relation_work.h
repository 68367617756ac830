/* Kernel-internal working record of one run of the relation engine and the routines that
 * share it: the segment-pair classifier that the staged-shape sweep calls back, the point
 * look-up on a staged shape's line work, and the analyses that settle containment after the
 * sweep. Shape 0 is the first shape of the relation, shape 1 the second. */
#pragma once

#include <stdint.h>

#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_staged.h"

namespace sgrel {

/* Parts of a shape, in the order of the matrix rows and columns. */
enum Part { B = 0, I = 1, E = 2 };

constexpr int cell(int row, int col) { return row * 3 + col; }
/* The cell of shape k's part a against the other shape's part b. */
constexpr int cell_for(int k, int a, int b) { return k == 0 ? cell(a, b) : cell(b, a); }

/* Point-state bits, one byte per entry of a shape's point array; 0x2, 0x4 and 0x8 describe
 * the segment that starts at the point. */
enum : uint8_t {
    ST_TOUCHED = 0x1,     /* equals a vertex of the other shape or lies on one of its segments */
    ST_SEGMENT_HIT = 0x2, /* the segment is touched inside (a vertex or an overlap end on it) */
    ST_SAME = 0x4,        /* the segment equals one of the other shape, same direction */
    ST_OPPOSITE = 0x8     /* the same, opposite direction */
};

/* Side-byte bits: some part of the shape lies inside, or outside, the other shape. */
enum : uint8_t { SIDE_INSIDE = 0x1, SIDE_OUTSIDE = 0x2 };

struct SgSrchContext {
    SgRelationMask* mask;
    int areas; /* areas among the two shapes: 0, 1, 2 */
    SgStagedShape* staged[2];
    double overlap; /* summed length of shared and overlapping segment pieces, system units */
    SgStagedShell* shells[2]; /* the pair of shells being compared */
    uint8_t* state[2];
    uint8_t side[2];
    int dim[2];
    SgRelationMatrix* matrix;
    /* Lines only, per point: 0 a boundary point, 1 anything else. Every vertex of an area is
     * a boundary point, no point of a point set is. */
    uint8_t* boundary[2];
    int has_boundary[2];
    /* Two areas: some of shape k's boundary is known to lie in the other's exterior. */
    uint8_t boundary_out[2];
    /* Lines only: the boundary points of shape k, sorted by x then y, one entry each. A line
     * may pass through its own boundary point (an end on its own interior); the point is
     * boundary wherever the line meets it. */
    const SgSimpleIntPoint* ends[2];
    int32_t end_count[2];
    /* Areas only: the vertices of shape k that a segment of the other shape passes through,
     * each with that segment (indices of their points). Which side the segment leaves to is
     * settled after the sweep, when every ring through the vertex is known. The list is
     * made on the first such meeting and grows by doubling; through_failed: it could not. */
    struct Through {
        int32_t at, segment, prev, next;
    };
    Through* through[2];
    /* The meeting being classified is one the grid's rounding finds while the segments do not
     * meet: the other segment passes beside a vertex rather than through it, so it says
     * nothing about the sides that vertex's rings leave to, and neither segment is cut
     * there: each lies wholly on one side of the other shape's boundary near the contact. */
    bool rounded;
    size_t through_count[2];
    size_t through_room[2];
    bool through_failed;

    int32_t& at(int c) { return matrix->cell[c]; }
    /* Raises a cell to at least 0. */
    void touch(int c)
    {
        if (matrix->cell[c] < 0) matrix->cell[c] = 0;
    }
    SgShape* shape(int k) const { return staged[k]->shape; }
    int32_t index(int k, const SgSimpleIntPoint* p) const
    {
        return static_cast<int32_t>(p - staged[k]->shape->points);
    }
    bool is_boundary(int k, int32_t i) const { return dim[k] == 2 || (dim[k] == 1 && boundary[k][i] == 0); }
    bool is_boundary(int k, const SgSimpleIntPoint* p) const { return is_boundary(k, index(k, p)); }
    /* Whether p is a boundary point of line k. */
    bool boundary_at(int k, const SgSimpleIntPoint& p) const
    {
        int32_t lo = 0, hi = end_count[k];
        while (lo < hi) {
            const int32_t mid = (lo + hi) / 2;
            const SgSimpleIntPoint& e = ends[k][mid];
            if (e.x < p.x || (e.x == p.x && e.y < p.y)) lo = mid + 1;
            else hi = mid;
        }
        return lo < end_count[k] && ends[k][lo].x == p.x && ends[k][lo].y == p.y;
    }
    /* The part of shape k (line or area) at a point of its line work. */
    int part_at(int k, const SgSimpleIntPoint& p) const { return dim[k] == 2 || boundary_at(k, p) ? B : I; }
    bool is_line(int k) const { return dim[k] == 1; }
    bool is_area(int k) const { return dim[k] == 2; }
};

inline bool same_point(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* The engine under SgsSrchTest2. window_second: second is a record the caller made for
 * this run alone, so its line work may be staged only where it meets the first envelope. */
SgStatus srch_test(SgStagedShape* first, SgStagedShape* second, SgRelationMask* mask,
                   SgRelationMatrix* matrix, bool window_second);

/* The sweep callback: classifies one pair of segments and folds it into the context. */
int linetest(SgShellCompareContext* compare);
/* Collinear segments p -> p+1 and q -> q+1 of shapes 0 and 1 with their shared-vertex code
 * (1 p = q, 2 p = q+1, 4 q = p+1, 8 p+1 = q+1, summed) and end-point flags. */
void resolve_parallel(SgSimpleIntPoint* p, SgSimpleIntPoint* q, uint8_t* state_p, uint8_t* state_q,
                      int code, int ends, SgShellCompareContext* compare);

/* Whether point lies on the line work of shape k. Recording: the contact is written into
 * probe (cells II and the one of k's boundary against the point) and the mask. */
bool ptonaline(const SgSimpleIntPoint& point, int k, SgSrchContext& c, SgRelationMatrix* probe);

/* Exact look-ups on the staged line work of shape k: whether a is one of its vertices, and
 * whether a -> b (either way) is one of its segments. */
bool has_vertex(const SgSrchContext& c, int k, const SgSimpleIntPoint& a);
bool has_segment(const SgSrchContext& c, int k, const SgSimpleIntPoint& a, const SgSimpleIntPoint& b);
/* Whether a lies on a segment of shape k that does not end at a, within the grid's rounding
 * (SgsPointOnLine): a vertex of k that verification, judging exactly, found apart from that
 * segment. */
bool near_own_segment(const SgSrchContext& c, int k, const SgSimpleIntPoint& a);

/* Which side a direction w leaves a point of an area's boundary to, from the ring edges at
 * that point given as rays from it: the edge met first when turning clockwise from w bounds
 * the sector w lies in, and that edge's counter-clockwise side tells inside or outside. */
class StarSide {
public:
    using wide = __int128;
    StarSide(wide wx, wide wy) : wx_(wx), wy_(wy) {}
    /* A ray (ux, uy) from the point along a ring edge; ccw_interior: the area lies on its
     * counter-clockwise side (the edge leaves the point; an arriving edge has it clockwise). */
    void edge(wide ux, wide uy, bool ccw_interior);
    /* 1 into the interior, -1 into the exterior, 0 along an edge (or no edge given). */
    int verdict() const { return along_ || !found_ ? 0 : (interior_ ? 1 : -1); }

private:
    int half(wide ux, wide uy) const;
    wide wx_, wy_;
    bool found_ = false, interior_ = false, along_ = false;
    wide bx_ = 0, by_ = 0;
    int bhalf_ = 0;
};

/* Which side of area k a segment from v to toward leaves to, judged against every segment of
 * k that v lies inside, exactly or within the grid's rounding (count: how many; exact: whether
 * one of them holds v exactly): 1 into the interior, -1 into the exterior, 0 along one of
 * them. Rounded, v may lie on the two sides of a wedge thinner than a cell, or of a gap as
 * thin. */
int side_among_segments(const SgSrchContext& c, int k, const SgSimpleIntPoint& v, const SgSimpleIntPoint& toward,
                        int* count, bool* exact);

/* How many segments of shape k hold both ends of segment a, exactly or within the grid's
 * rounding. */
int segments_along(const SgSrchContext& c, int k, const SgSimpleIntPoint* a);

/* The side effects of a segment of the other shape leaving vertex of area k to side r. */
void through_side(SgSrchContext& c, int k, int r);
/* The segments that pass through vertices of area k, judged against every ring there. */
SgStatus settle_through_vertices(SgSrchContext& c, int k);

/* Analyses after the sweep; each answers 0 or the failing overlay's status. */
SgStatus containment_one_area(SgSrchContext& c);
void containment_two_areas(SgSrchContext& c);
SgStatus closing_no_area(SgSrchContext& c);
SgStatus closing_one_area(SgSrchContext& c);
/* Every segment of shape k is shared with the other shape. */
bool allcommon(const SgSrchContext& c, int k);

} // namespace sgrel
