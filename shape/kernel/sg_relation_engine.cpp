/* The relation engine: the dimension matrix and the mask of relation facts of two shapes in
 * one pass. Disjoint envelopes and two single points are answered at once; two point sets
 * are merged as sorted lists; a point set is located point by point on the other shape's
 * line work; two shapes with line work go through the staged-shape sweep with the segment
 * classifier, the segments through area vertices judged against all rings there, then the
 * containment and closing analyses. One work block per run holds the point states, boundary
 * flags and boundary points of both shapes. */
#include <algorithm>
#include <initializer_list>

#include "shape/kernel/sg_relation_work.h"
#include "shape/kernel/sg_rings.h"
#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_memory.h"

namespace sgrel_engine {

using sgrel::B;
using sgrel::cell;
using sgrel::cell_for;
using sgrel::E;
using sgrel::I;
using sgrel::same_point;
using sgrel::SgSrchContext;
using sgrel::ST_TOUCHED;

// Only the low byte of entity names the kind, so a point set and a single point both give 0. The
// -1 for other kinds makes srch_test stop with an error before the value enters any dimension
// arithmetic.
int dimension_of(const SgShape* s)
{
    switch (s->entity & 0xff) {
    case SG_ENTITY_POINT: return 0;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: return 1;
    case SG_ENTITY_AREA: return 2;
    default: return -1;
    }
}

/* A single-part line whose last point repeats its first: it has no boundary. */
bool linestring_closed(const SgShape* s)
{
    // The count check keeps an empty line from reading points[-1] and a one-point line from
    // matching itself.
    return s->numpts > 1 && same_point(s->points[0], s->points[s->numpts - 1]);
}

// The comparisons are strict, so envelopes that share just an edge or a corner are not disjoint:
// maxx 10 against minx 10 still goes on to the full tests.
bool disjoint(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.maxx < b.minx || a.maxy < b.miny || b.maxx < a.minx || b.maxy < a.miny;
}

// Used to size buffers, so it may run high: an empty shape gives 1, and empty parts between
// separators are counted although the later loops skip them.
int32_t count_parts(const SgShape* s)
{
    int32_t parts = 1;
    for (int32_t i = 0; i < s->numpts; ++i)
        if (SgIsPartSeparator(s->points[i])) ++parts;
    return parts;
}

/* Exterior cells that follow from the dimensions alone. */
void preset_exterior(SgRelationMatrix& m, int dim1, int dim2)
{
    // A shape cannot cover the interior of one of higher dimension. Area against point gives I/E 2
    // and B/E 1; area against line gives I/E 2 alone, because the line may run along the whole
    // ring and B/E has to be worked out later.
    if (dim1 > dim2) {
        m.cell[cell(I, E)] = dim1;
        if (dim1 - dim2 > 1) m.cell[cell(B, E)] = dim1 - 1;
    }
    if (dim2 > dim1) {
        m.cell[cell(E, I)] = dim2;
        if (dim2 - dim1 > 1) m.cell[cell(E, B)] = dim2 - 1;
    }
    m.cell[cell(E, E)] = 2;
}

/* Shapes apart: each lies wholly in the other's exterior. */
void disjoint_cells(SgRelationMatrix& m, int dim1, int dim2, bool no_boundary1, bool no_boundary2)
{
    // These overwrite the presets. An open line apart from an area gets I/E 1, B/E 0, E/I 2 and
    // E/B 1. For a point, dim - 1 is already -1, the value for an empty cell.
    m.cell[cell(I, E)] = dim1;
    m.cell[cell(B, E)] = no_boundary1 ? -1 : dim1 - 1;
    m.cell[cell(E, I)] = dim2;
    m.cell[cell(E, B)] = no_boundary2 ? -1 : dim2 - 1;
}

// Orders by x, then y, so that equal points end up side by side; the grouping, merging and
// std::unique calls depend on that.
bool pcompare(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

// Sorting pointers instead of copies lets discover_boundary get back each end's index in the shape
// by subtraction.
bool pptrcompare(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b) { return pcompare(*a, *b); }

/* Boundary of a multipart line by the mod-2 rule: end points shared by an odd number of path
 * ends are boundary points. ends has room for two pointers per part. */
bool discover_boundary(const SgShape* s, uint8_t* flags, const SgSimpleIntPoint** ends)
{
    size_t n = 0;
    sgk::PartRange part;
    for (int32_t from = 0; sgk::next_part(s, from, &part); from = part.end + 1) {
        if (part.end <= part.first) continue;
        // Both ends go in even when they coincide. A closed or one-point part thus adds two equal
        // entries, which leave the parity at that place unchanged.
        ends[n++] = s->points + part.first;
        ends[n++] = s->points + part.end - 1;
    }
    std::sort(ends, ends + n, pptrcompare);
    bool any = false;
    for (size_t g = 0; g < n;) {
        size_t h = g + 1;
        while (h < n && same_point(*ends[h], *ends[g])) ++h;
        // Three path ends at one place give h - g = 3, a boundary point; two ends give 2, an
        // interior point. Every copy in an odd group is flagged, since later tests ask by point
        // index.
        if ((h - g) % 2 == 1) {
            any = true;
            for (size_t k = g; k < h; ++k) flags[ends[k] - s->points] = 0;
        }
        g = h;
    }
    return any;
}

/* Boundary flags (lines) and has-boundary flag of shape k; points, the sorted list of the
 * line's boundary points (room for two a part). */
void find_boundary(SgSrchContext& c, int k, bool multipart, const SgSimpleIntPoint** ends, SgSimpleIntPoint* points)
{
    const SgShape* s = c.shape(k);
    uint8_t* flags = c.boundary[k];
    // Points have no boundary and areas do. Neither has a flag array here, so the function must
    // return before touching flags, and the end list stays empty.
    if (c.dim[k] != 1) {
        c.has_boundary[k] = c.dim[k] == 2;
        return;
    }
    // In this array 0 marks a boundary point and 1 any other, so the flags start out as "no
    // boundary" and the ends are cleared afterwards.
    std::fill(flags, flags + s->numpts, uint8_t{1});
    if (multipart) {
        c.has_boundary[k] = discover_boundary(s, flags, ends);
    } else if (!linestring_closed(s) && s->numpts > 0) {
        flags[0] = 0;
        flags[s->numpts - 1] = 0;
        c.has_boundary[k] = 1;
    } else {
        c.has_boundary[k] = 0;
    }
    int32_t n = 0;
    sgk::PartRange part;
    for (int32_t from = 0; sgk::next_part(s, from, &part); from = part.end + 1) {
        if (part.end <= part.first) continue;
        // A one-point part yields the same index twice, which still fits the room of two a part;
        // the std::unique below drops the repeat.
        for (const int32_t i : {part.first, part.end - 1})
            if (flags[i] == 0) points[n++] = s->points[i];
    }
    std::sort(points, points + n, pcompare);
    c.ends[k] = points;
    // The list holds each boundary place once, while the flags mark every copy of it. Three paths
    // that end at one point leave three zero flags but one list entry.
    c.end_count[k] = static_cast<int32_t>(std::unique(points, points + n, same_point) - points);
}

/* Two point sets, merged as sorted lists. */
SgStatus point_sets(const SgShape* a, const SgShape* b, SgRelationMask* mask, SgRelationMatrix& m)
{
    // The counts are widened before the addition, so two large int32_t values cannot overflow.
    const size_t total = static_cast<size_t>(a->numpts) + static_cast<size_t>(b->numpts);
    auto* work = static_cast<SgSimpleIntPoint*>(SgsMalloc(std::max<size_t>(total, 1) * sizeof(SgSimpleIntPoint)));
    if (!work) return SG_OUT_OF_MEMORY;
    SgSimpleIntPoint* one = work;
    // Separators are dropped before sorting, because they would otherwise be compared as real
    // points. The second list starts right where the first one ends, so both fit in the one block.
    SgSimpleIntPoint* end1 = std::remove_copy_if(a->points, a->points + a->numpts, one, SgIsPartSeparator);
    SgSimpleIntPoint* two = end1;
    SgSimpleIntPoint* end2 = std::remove_copy_if(b->points, b->points + b->numpts, two, SgIsPartSeparator);
    std::sort(one, end1, pcompare);
    std::sort(two, end2, pcompare);

    bool extra1 = false, extra2 = false, common = false;
    const SgSimpleIntPoint *i = one, *j = two;
    // Steps over the repeats of a point so that each place is judged once. The point p itself must
    // be a valid entry, which the loop condition below ensures.
    const auto skip = [](const SgSimpleIntPoint* p, const SgSimpleIntPoint* end) {
        const SgSimpleIntPoint* q = p + 1;
        while (q < end && same_point(*q, *p)) ++q;
        return q;
    };
    // Ends early once all three facts are known. For {1, 3} against {3, 5}: 1 sets extra1, 3 sets
    // common, and the 5 left over sets extra2 after the loop.
    while (i < end1 && j < end2 && !(extra1 && extra2 && common)) {
        if (pcompare(*i, *j)) {
            extra1 = true;
            i = skip(i, end1);
        } else if (pcompare(*j, *i)) {
            extra2 = true;
            j = skip(j, end2);
        } else {
            common = true;
            i = skip(i, end1);
            j = skip(j, end2);
        }
    }
    // Whatever remains in one list when the other is used up has no partner there.
    if (i < end1) extra1 = true;
    if (j < end2) extra2 = true;

    if (extra1) m.cell[cell(I, E)] = 0;
    if (extra2) m.cell[cell(E, I)] = 0;
    if (common) {
        *mask |= SG_REL_INTERIORS | SG_REL_SHARED_VERTEX;
        m.cell[cell(I, I)] = 0;
        if (!extra1) *mask |= SG_REL_WITHIN;
        if (!extra2) *mask |= SG_REL_CONTAINS;
    }
    // Being within each other is not enough for identical: {A, A, B} and {A, B, B} cover the same
    // places, yet their sorted lists differ. The order of the points in the shapes does not
    // matter.
    if (a->numpts == b->numpts && (*mask & SG_REL_WITHIN) && end1 - one == end2 - two &&
        std::equal(one, end1, two, same_point))
        *mask |= SG_REL_IDENTICAL;
    SgsFree(work);
    return SG_SUCCESS;
}

bool envelope_contains(const SgIntEnvelope& e, const SgSimpleIntPoint& p)
{
    return e.minx <= p.x && p.x <= e.maxx && e.miny <= p.y && p.y <= e.maxy;
}

bool box_contains(const SgPathBox& b, const SgSimpleIntPoint& p)
{
    return b.minx <= p.x && p.x <= b.maxx && b.miny <= p.y && p.y <= b.maxy;
}

// The box is built from the chain's two end points alone. That holds the points between them only
// while a chain does not turn back in x or y, so staging must keep chains monotone.
bool chain_contains(const SgStagedPath& ch, const SgSimpleIntPoint& p)
{
    const SgSimpleIntPoint &a = *ch.first_point, &b = *ch.last_point;
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

/* A point set P (shape kp) against the line work of the other shape S. */
SgStatus point_vs_linework(SgSrchContext& c, int kp)
{
    const int ks = 1 - kp;
    const int d = c.dim[ks];
    // A finite set of points cannot cover the interior of a line or an area, so this cell is known
    // before any look-up.
    c.at(cell_for(ks, I, E)) = d;
    /* An area's boundary always reaches past a point set; a line's only where some end of it
     * is not one of the points, which the look-ups below mark. */
    if (c.has_boundary[ks] && c.is_area(ks)) c.at(cell_for(ks, B, E)) = d - 1;
    const int ii = cell(I, I);
    const int bcell = cell_for(ks, B, I); /* S's boundary against P */
    const SgShape* p = c.shape(kp);
    for (int32_t n = 0; n < p->numpts; ++n) {
        const SgSimpleIntPoint& pt = p->points[n];
        if (SgIsPartSeparator(pt)) continue;
        SgRelationMatrix probe;
        // -2 means "not written by ptonaline". It must differ from -1, the empty cell, and from 0,
        // the value ptonaline writes. Just these two cells are set because just these two are
        // read.
        probe.cell[ii] = -2;
        probe.cell[bcell] = -2;
        if (!sgrel::ptonaline(pt, ks, c, &probe)) {
            // The inside test comes after the line work has been ruled out, so a point on a ring
            // is counted as a boundary contact and not as an interior one.
            if (c.is_area(ks) && SgsPointInArea(&pt, c.staged[ks])) c.at(ii) = 0;
            else c.at(cell_for(kp, I, E)) = 0;
            continue;
        }
        /* A boundary contact outweighs an interior one at the same point. */
        if (probe.cell[ii] != -2 && probe.cell[bcell] != -2) probe.cell[ii] = -2;
        if (probe.cell[ii] != -2) c.touch(ii);
        if (probe.cell[bcell] != -2) c.touch(bcell);
    }
    // The look-ups above must be finished first. For an open line from A to B against the single
    // point A, A's end is marked touched and B's is not, so the line's boundary reaches the
    // exterior with dimension 0.
    if (c.has_boundary[ks] && c.is_line(ks)) {
        const SgShape* line = c.shape(ks);
        for (int32_t n = 0; n < line->numpts; ++n) {
            if (c.is_boundary(ks, n) && !(c.state[ks][n] & ST_TOUCHED)) {
                c.at(cell_for(ks, B, E)) = 0;
                break;
            }
        }
    }
    if (c.at(ii) >= 0) *c.mask |= SG_REL_INTERIORS;
    if (kp == 1) {
        // The presets leave this cell at -1 when the point set has the lower dimension, so a -1
        // here means that no point fell outside the other shape.
        if (c.at(cell(E, I)) == -1) *c.mask |= SG_REL_CONTAINS;
        if (c.at(cell(B, I)) >= 0) *c.mask |= SG_REL_BOUNDARY_INTERIOR;
    } else {
        if (c.at(cell(I, E)) == -1) *c.mask |= SG_REL_WITHIN;
        if (c.at(cell(I, B)) >= 0) *c.mask |= SG_REL_INTERIOR_BOUNDARY;
    }
    return SG_SUCCESS;
}

/* Two shapes with line work: the sweep, then the analyses. */
SgStatus linework(SgSrchContext& c)
{
    // The sweep hands pairs of segments to linetest, which gathers its findings in c; what follows
    // reads them from there.
    SgsCompareShapes(c.staged[0], c.staged[1], sgrel::linetest, 1, &c);
    if (c.through_failed) return SG_OUT_OF_MEMORY;
    // A segment through an area vertex can be judged only when all rings meeting there are known,
    // hence after the sweep. It has to happen before the cells are turned into mask facts below.
    for (int k = 0; k < 2; ++k)
        if (c.through_count[k] > 0)
            if (const SgStatus st = sgrel::settle_through_vertices(c, k)) return st;
    SgRelationMask& mask = *c.mask;
    if (c.at(cell(B, B)) >= 0) mask |= SG_REL_BOUNDARIES;
    if (c.at(cell(I, I)) >= 0) mask |= SG_REL_INTERIORS;
    if (c.areas == 0) {
        if (c.at(cell(B, I)) >= 0) mask |= SG_REL_BOUNDARY_INTERIOR;
        if (c.at(cell(I, B)) >= 0) mask |= SG_REL_INTERIOR_BOUNDARY;
    }
    const bool all1 = sgrel::allcommon(c, 0), all2 = sgrel::allcommon(c, 1);
    // Shared line work settles containment for a line but not for an area, whose inside may reach
    // beyond the other shape although its whole ring lies on it.
    if (all1 && !c.is_area(0)) mask |= SG_REL_WITHIN;
    if (all2 && !c.is_area(1)) mask |= SG_REL_CONTAINS;
    if (all1 && all2) {
        /* The same line work: each shape lies within the other unless it has the higher
         * dimension (an area is not within the closed line along its ring). */
        mask |= SG_REL_SHARED_VERTEX;
        // For a closed line (1) along the ring of an area (2), the first test sets WITHIN, the
        // second fails, and the shapes are not identical.
        if (c.dim[0] <= c.dim[1]) mask |= SG_REL_WITHIN;
        if (c.dim[1] <= c.dim[0]) mask |= SG_REL_CONTAINS;
        if (c.is_area(0) == c.is_area(1)) mask |= SG_REL_IDENTICAL;
    }
    // The containment search is needed only while none of these facts has settled the matter.
    if (!(mask & (SG_REL_CROSS | SG_REL_IDENTICAL | SG_REL_WITHIN | SG_REL_CONTAINS))) {
        if (c.areas == 1) {
            if (const SgStatus st = sgrel::containment_one_area(c)) return st;
        } else if (c.areas == 2) {
            sgrel::containment_two_areas(c);
        }
    }
    if (c.areas == 0) return sgrel::closing_no_area(c);
    if (c.areas == 1) return sgrel::closing_one_area(c);
    return SG_SUCCESS;
}

// 13 becomes 16 and 16 stays 16. It keeps the pointer and point sections of the work block aligned
// behind the byte arrays.
size_t round8(size_t n) { return (n + 7) & ~size_t{7}; }

} // namespace sgrel_engine

namespace sgrel {

using namespace sgrel_engine;

// Shell, box and chain bounds discard most segments before the exact test. Without a probe the
// first hit answers; with one the walk continues, so that every path end at pt gets its touched
// mark, on which point_vs_linework relies.
bool ptonaline(const SgSimpleIntPoint& pt, int k, SgSrchContext& c, SgRelationMatrix* probe)
{
    const SgStagedShape& s = *c.staged[k];
    const bool area = c.is_area(k);
    const int bcell = cell_for(k, B, I);
    bool found = false;
    for (const SgStagedShell* shell = s.shells_first; shell < s.shells_end; ++shell) {
        if (!envelope_contains(shell->envelope, pt)) continue;
        for (const SgPathBox* box = shell->boxes_first; box < shell->boxes_end; ++box) {
            if (!box_contains(*box, pt)) continue;
            for (const SgStagedPath* ch = box->first_chain; ch < box->end_chain; ++ch) {
                if (!chain_contains(*ch, pt)) continue;
                // Stops one short of last_point because each step reads seg[0] and seg[1].
                for (const SgSimpleIntPoint* seg = ch->first_point; seg < ch->last_point; ++seg) {
                    if (!SgsPointOnLine(seg, &pt)) continue;
                    if (!probe) return true;
                    found = true;
                    const bool at_start = same_point(pt, seg[0]);
                    if (at_start || same_point(pt, seg[1])) {
                        *c.mask |= SG_REL_SHARED_VERTEX;
                        // Only the first or last point of a path can be a marked end; an inner
                        // vertex at the same place is not one.
                        const bool end = at_start
                                             ? seg == shell->first_point && c.is_boundary(k, seg)
                                             : seg + 1 == shell->last_point && c.is_boundary(k, seg + 1);
                        // boundary_at asks by place and not by index, so a vertex of one path
                        // lying on the boundary end of another still counts as boundary.
                        if (!area && !c.boundary_at(k, pt)) probe->cell[cell(I, I)] = 0;
                        else probe->cell[bcell] = 0;
                        if (end) c.state[k][c.index(k, at_start ? seg : seg + 1)] |= ST_TOUCHED;
                    } else {
                        *c.mask |= SG_REL_VERTEX_ON_SEGMENT;
                        if (area || c.boundary_at(k, pt)) probe->cell[bcell] = 0;
                        else probe->cell[cell(I, I)] = 0;
                    }
                }
            }
        }
    }
    return found;
}

namespace {

/* Calls visit on each segment of shape k whose chain's box holds pt, until it answers true. */
template <class Visit>
bool any_segment_at(const SgSrchContext& c, int k, const SgSimpleIntPoint& pt, Visit visit)
{
    // The bounds only narrow the search: a visited segment need not touch pt, so visit must make
    // the exact test itself.
    const SgStagedShape& s = *c.staged[k];
    for (const SgStagedShell* shell = s.shells_first; shell < s.shells_end; ++shell) {
        if (!envelope_contains(shell->envelope, pt)) continue;
        for (const SgPathBox* box = shell->boxes_first; box < shell->boxes_end; ++box) {
            if (!box_contains(*box, pt)) continue;
            for (const SgStagedPath* ch = box->first_chain; ch < box->end_chain; ++ch) {
                if (!chain_contains(*ch, pt)) continue;
                for (const SgSimpleIntPoint* seg = ch->first_point; seg < ch->last_point; ++seg)
                    if (visit(seg)) return true;
            }
        }
    }
    return false;
}

} // namespace

bool has_vertex(const SgSrchContext& c, int k, const SgSimpleIntPoint& a)
{
    return any_segment_at(c, k, a, [&](const SgSimpleIntPoint* seg) {
        return same_point(seg[0], a) || same_point(seg[1], a);
    });
}

// Searching around a is enough, since a matching segment has a as one of its ends. The direction
// of the segment does not matter.
bool has_segment(const SgSrchContext& c, int k, const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return any_segment_at(c, k, a, [&](const SgSimpleIntPoint* seg) {
        return (same_point(seg[0], a) && same_point(seg[1], b)) || (same_point(seg[0], b) && same_point(seg[1], a));
    });
}

// True only where a lies on a segment away from both its ends.
bool near_own_segment(const SgSrchContext& c, int k, const SgSimpleIntPoint& a)
{
    return any_segment_at(c, k, a, [&](const SgSimpleIntPoint* seg) {
        return !same_point(seg[0], a) && !same_point(seg[1], a) && SgsPointOnLine(seg, &a);
    });
}

// Each segment that passes through v between its ends is treated as two rays from v, and StarSide
// decides on which side the direction to "toward" falls. This takes the interior to be on the left
// of each segment.
int side_among_segments(const SgSrchContext& c, int k, const SgSimpleIntPoint& v, const SgSimpleIntPoint& toward,
                        int* count, bool* exact)
{
    using wide = StarSide::wide;
    StarSide star(wide{toward.x} - v.x, wide{toward.y} - v.y);
    *count = 0;
    *exact = false;
    any_segment_at(c, k, v, [&](const SgSimpleIntPoint* seg) {
        if (same_point(seg[0], v) || same_point(seg[1], v) || !SgsPointOnLine(seg, &v)) return false;
        // Zero means v lies exactly on the line: for (0,0)-(4,2) and v (2,1) it is 4*1 - 2*2 = 0.
        // One such segment is enough to set exact.
        const wide cross = (wide{seg[1].x} - seg[0].x) * (wide{v.y} - seg[0].y) -
                           (wide{seg[1].y} - seg[0].y) * (wide{v.x} - seg[0].x);
        if (cross == 0) *exact = true;
        star.edge(wide{seg[1].x} - v.x, wide{seg[1].y} - v.y, true);
        star.edge(wide{seg[0].x} - v.x, wide{seg[0].y} - v.y, false);
        ++*count;
        // False keeps the walk going, since all segments through v must enter the star.
        return false;
    });
    return star.verdict();
}

int segments_along(const SgSrchContext& c, int k, const SgSimpleIntPoint* a)
{
    int n = 0;
    any_segment_at(c, k, a[0], [&](const SgSimpleIntPoint* seg) {
        if (SgsPointOnLine(seg, a) && SgsPointOnLine(seg, a + 1)) ++n;
        return false;
    });
    return n;
}

// Gives 0 for angles from 0 up to but not including 180 degrees counter-clockwise from w, and 1
// for the rest. With w (1,0), (0,1) gives 0 while (-1,0) and (0,-1) give 1.
int StarSide::half(wide ux, wide uy) const
{
    const wide cr = wx_ * uy - wy_ * ux;
    return cr > 0 || (cr == 0 && wx_ * ux + wy_ * uy > 0) ? 0 : 1;
}

void StarSide::edge(wide ux, wide uy, bool ccw_interior)
{
    // A repeated point makes an edge of no length, which has no direction to compare.
    if (ux == 0 && uy == 0) return;
    if (wx_ * uy - wy_ * ux == 0 && wx_ * ux + wy_ * uy > 0) along_ = true;
    /* Keep the ray with the greatest counter-clockwise angle from w: the first met turning
     * clockwise from w. */
    const int h = half(ux, uy);
    // The half is compared first because a cross product orders only rays less than 180 degrees
    // apart. An equal ray does not replace the one kept, so repeated edges do no harm.
    if (found_ && (h < bhalf_ || (h == bhalf_ && bx_ * uy - by_ * ux <= 0))) return;
    found_ = true;
    bx_ = ux, by_ = uy, bhalf_ = h;
    // The sector from the kept ray counter-clockwise to w contains no other ray, so the side
    // recorded for that ray also holds for w.
    interior_ = ccw_interior;
}

SgStatus settle_through_vertices(SgSrchContext& c, int k)
{
    using wide = StarSide::wide;
    using Through = SgSrchContext::Through;
    const SgSimpleIntPoint* pts = c.shape(k)->points;
    const SgSimpleIntPoint* other = c.shape(1 - k)->points;
    const SgStagedShape& st = *c.staged[k];
    Through* list = c.through[k];
    const size_t n = c.through_count[k];
    /* Neighbours on the ring; a ring's closing point is its first point. Shells lie in point
     * order. */
    for (size_t e = 0; e < n; ++e) {
        Through& t = list[e];
        // upper_bound finds the first shell that starts after the point; the one before it holds
        // the point.
        const SgStagedShell* shell =
            std::upper_bound(st.shells_first, st.shells_end, t.at,
                             [&](int32_t at, const SgStagedShell& sh) { return at < c.index(k, sh.first_point); }) -
            1;
        const int32_t first = c.index(k, shell->first_point), last = c.index(k, shell->last_point);
        // On a ring with indices 0 to 4, point 4 becomes 0, with neighbours 3 and 1. This must
        // precede the sort, so that both names of the point compare equal as duplicates.
        if (t.at == last) t.at = first;
        t.prev = t.at == first ? last - 1 : t.at - 1;
        t.next = t.at + 1;
    }
    std::sort(list, list + n, [pts](const Through& a, const Through& b) {
        return pcompare(pts[a.at], pts[b.at]) ||
               (same_point(pts[a.at], pts[b.at]) && (a.at < b.at || (a.at == b.at && a.segment < b.segment)));
    });
    /* Each group of one point: every segment through it, each way, against all its rings. */
    for (size_t g = 0; g < n;) {
        size_t h = g + 1;
        while (h < n && same_point(pts[list[h].at], pts[list[g].at])) ++h;
        const SgSimpleIntPoint& v = pts[list[g].at];
        for (size_t e = g; e < h; ++e) {
            // The same vertex and segment may be listed more than once; the sort put such entries
            // side by side, so one look back finds them.
            if (e > g && list[e].at == list[e - 1].at && list[e].segment == list[e - 1].segment) continue;
            const SgSimpleIntPoint* seg = other + list[e].segment;
            for (int end = 0; end < 2; ++end) {
                StarSide star(wide{seg[end].x} - v.x, wide{seg[end].y} - v.y);
                // All rings at the place enter one star, because a single ring's angle cannot tell
                // the side where several rings touch.
                for (size_t r = g; r < h; ++r) {
                    const SgSimpleIntPoint &next = pts[list[r].next], &prev = pts[list[r].prev];
                    star.edge(wide{next.x} - v.x, wide{next.y} - v.y, true);
                    star.edge(wide{prev.x} - v.x, wide{prev.y} - v.y, false);
                }
                through_side(c, k, star.verdict());
            }
        }
        g = h;
    }
    return SG_SUCCESS;
}

SgStatus srch_test(SgStagedShape* first, SgStagedShape* second, SgRelationMask* mask, SgRelationMatrix* matrix,
                   bool window_second)
{
    *mask = SG_REL_COMPUTED;
    // Filled before any check, so the caller gets empty cells even when an error is returned.
    std::fill(matrix->cell, matrix->cell + 9, -1);
    SgShape* a = first->shape;
    SgShape* b = second->shape;
    if (!a || !b || !a->points || !b->points) return SG_INVALID_POINTER;
    const int dim1 = dimension_of(a), dim2 = dimension_of(b);
    if (dim1 < 0 || dim2 < 0) return SG_INVALID_ENTITY_TYPE;
    const bool multi1 = dim1 == 1 && (a->entity & SG_ENTITY_MULTIPART);
    const bool multi2 = dim2 == 1 && (b->entity & SG_ENTITY_MULTIPART);
    const bool closed1 = dim1 == 1 && !multi1 && linestring_closed(a);
    const bool closed2 = dim2 == 1 && !multi2 && linestring_closed(b);
    SgRelationMatrix& m = *matrix;
    preset_exterior(m, dim1, dim2);
    const bool apart = disjoint(a->envelope, b->envelope);
    // A multipart line must wait, since whether it has a boundary is known only after
    // find_boundary has run.
    if (!multi1 && !multi2 && apart) {
        disjoint_cells(m, dim1, dim2, closed1, closed2);
        return SG_SUCCESS;
    }
    // Single points whose envelopes are not apart coincide. The comparison uses the whole entity
    // value, so multipart point sets go on to point_sets.
    if (a->entity == SG_ENTITY_POINT && b->entity == SG_ENTITY_POINT) {
        *mask |= SG_REL_CONTAINS | SG_REL_WITHIN | SG_REL_IDENTICAL | SG_REL_INTERIORS | SG_REL_SHARED_VERTEX;
        m.cell[cell(I, I)] = 0;
        return SG_SUCCESS;
    }
    if (dim1 == 0 && dim2 == 0) return point_sets(a, b, mask, m);

    /* One block: point states of both shapes, boundary flags of line shapes, then the
     * end-point list of a multipart line's boundary search. */
    const size_t n1 = static_cast<size_t>(a->numpts), n2 = static_cast<size_t>(b->numpts);
    const size_t f1 = dim1 == 1 ? n1 : 0, f2 = dim2 == 1 ? n2 : 0;
    // A line of 5 points and an area of 4 need 5 + 4 + 5 = 14 bytes, rounded to 16.
    const size_t flags_end = round8(n1 + n2 + f1 + f2);
    // The pointer list is scratch that the two boundary searches use in turn, so the larger need
    // is enough. The boundary points are kept for both shapes, so their sizes are added.
    const size_t ends = 2 * static_cast<size_t>(std::max(multi1 ? count_parts(a) : 0, multi2 ? count_parts(b) : 0));
    const size_t ends1 = dim1 == 1 ? 2 * static_cast<size_t>(count_parts(a)) : 0;
    const size_t ends2 = dim2 == 1 ? 2 * static_cast<size_t>(count_parts(b)) : 0;
    const size_t points_at = flags_end + round8(ends * sizeof(SgSimpleIntPoint*));
    const size_t bytes = points_at + (ends1 + ends2) * sizeof(SgSimpleIntPoint);
    auto* block = static_cast<uint8_t*>(SgsMalloc(std::max<size_t>(bytes, 8)));
    if (!block) return SG_OUT_OF_MEMORY;
    auto** end_list = reinterpret_cast<const SgSimpleIntPoint**>(block + flags_end);
    auto* end_points = reinterpret_cast<SgSimpleIntPoint*>(block + points_at);

    SgSrchContext c = {};
    c.mask = mask;
    c.matrix = matrix;
    c.staged[0] = first;
    c.staged[1] = second;
    c.dim[0] = dim1;
    c.dim[1] = dim2;
    c.areas = (dim1 == 2) + (dim2 == 2);
    c.state[0] = block;
    c.state[1] = block + n1;
    c.boundary[0] = f1 ? block + n1 + n2 : nullptr;
    c.boundary[1] = f2 ? block + n1 + n2 + f1 : nullptr;
    find_boundary(c, 0, multi1, end_list, end_points);
    find_boundary(c, 1, multi2, end_list, end_points + ends1);
    if (apart) {
        disjoint_cells(m, dim1, dim2, !c.has_boundary[0], !c.has_boundary[1]);
        SgsFree(block);
        return SG_SUCCESS;
    }

    SgStatus st = SG_SUCCESS;
    if (dim1 > 0 && !first->block) st = SgsStageShape(first, nullptr);
    // A window limits a line's staging to the first shape's envelope. An area gets none, because
    // inside tests need its rings whole.
    if (st == SG_SUCCESS && dim2 > 0 && !second->block)
        st = SgsStageShape(second, window_second && dim2 != 2 ? &a->envelope : nullptr);
    if (st != SG_SUCCESS) {
        SgsFree(block);
        return st;
    }
    // A staged shape can be used for several runs, so marks from an earlier partner must be
    // cleared first.
    for (SgStagedShape* s : {first, second}) {
        if (!s->block) continue;
        for (SgStagedShell* shell = s->shells_first; shell < s->shells_end; ++shell) shell->crossed = 0;
    }
    st = dim1 == 0 || dim2 == 0 ? point_vs_linework(c, dim1 == 0 ? 0 : 1) : linework(c);
    // The through lists were gathered during the sweep, outside the work block, so they are
    // released separately whatever the status.
    SgsFree(c.through[0]);
    SgsFree(c.through[1]);
    SgsFree(block);
    return st;
}

} // namespace sgrel

extern "C" {

SgStatus SgsSrchTest2(SgStagedShape* first, SgStagedShape* second, SgRelationMask* mask, SgRelationMatrix* matrix)
{
    if (!first || !second || !mask) return SG_INVALID_POINTER;
    SgRelationMatrix local;
    // No window here: the caller keeps both staged shapes, and one cut to this partner would be
    // wrong for the next.
    return sgrel::srch_test(first, second, mask, matrix ? matrix : &local, false);
}

SgStatus SgsSrchTest(SgStagedShape* first, SgShape* second, SgRelationMask* mask, SgRelationMatrix* matrix)
{
    if (!first || !second || !mask) return SG_INVALID_POINTER;
    SgRelationMatrix local;
    // The second shape is staged just for this call, which is why it may be windowed. The wrapper
    // only borrows the shape; the staging block is freed here, also after an error.
    SgStagedShape wrap = {};
    wrap.shape = second;
    const SgStatus st = sgrel::srch_test(first, &wrap, mask, matrix ? matrix : &local, true);
    SgsFree(wrap.block);
    return st;
}

} // extern "C"
