/* Analyses of the relation engine after the segment sweep. What the sweep left in the point
 * states and side bytes decides containment: shells the sweep touched are sampled next to
 * their contacts, untouched shells by one point; where a line meets an area only inside
 * segments, or two lines cover each other, the overlays decide. The closing analyses settle
 * the exterior and boundary cells of lines. */
#include <math.h>

#include <algorithm>
#include <initializer_list>

#include "shape/kernel/sg_relation_seams.h"
#include "shape/kernel/sg_relation_work.h"
#include "shape/model/sg_memory.h"

namespace sgrel_analysis {

using sgrel::B;
using sgrel::cell;
using sgrel::cell_for;
using sgrel::E;
using sgrel::I;
using sgrel::SgSrchContext;

bool strictly_inside(const SgIntEnvelope& inner, const SgIntEnvelope& outer)
{
    return outer.minx < inner.minx && outer.miny < inner.miny && inner.maxx < outer.maxx &&
           inner.maxy < outer.maxy;
}

/* The point to test next to a contact: a vertex (at its position), or the exact middle of the
 * segment from position at, which may lie half a unit off the grid. The middle rounded to the
 * grid could lie off the segment, on the other shape's boundary or beyond it. */
struct Sample {
    int32_t at = -1;
    bool middle = false;
};

bool sample_in_area(const Sample& t, const SgSimpleIntPoint* pts, const SgStagedShape* area)
{
    return (t.middle ? sgk::midpoint_in_area(pts[t.at], pts[t.at + 1], area) : SgsPointInArea(pts + t.at, area)) != 0;
}

/* The sample next to a contact at position i of a shell or path, or false. */
bool sample_point(const uint8_t* state, int32_t i, bool last, Sample* out)
{
    const uint8_t s = state[i];
    *out = Sample{};
    if (last) {
        if (s != 0) return false;
        out->at = i;
    } else if (s & sgrel::ST_SEGMENT_HIT) {
        if (s != sgrel::ST_SEGMENT_HIT) return false;
        out->at = i;
    } else if (s == sgrel::ST_TOUCHED) {
        if (state[i + 1]) {
            out->at = i;
            out->middle = true;
        } else {
            out->at = i + 1;
        }
    } else if (s == 0) {
        if (!state[i + 1]) return false;
        out->at = i;
    } else {
        return false;
    }
    return true;
}

/* Whether a meeting left a mark on the shell or path from position first: one the grid's
 * rounding finds marks only the vertex beside the other's segment, and leaves that segment's
 * shell to be judged as untouched. */
bool marked(const uint8_t* state, const SgStagedShell& shell, int32_t first)
{
    const int32_t n = static_cast<int32_t>(shell.last_point - shell.first_point);
    for (int32_t i = first; i <= first + n; ++i)
        if (state[i]) return true;
    return false;
}

/* Where the shells of shape x lie against area y: 1 inside, 2 outside, 3 both or unknown.
 * Samples are points of x's boundary, so they also settle the cell of x's boundary against
 * y's interior and whether that boundary reaches y's exterior; the walk goes on past the
 * answer until both are known or the shells are done. */
int shellinside(SgSrchContext& c, int x, int y)
{
    int bits = c.side[x];
    const SgShape* shape = c.shape(x);
    const SgStagedShape& sx = *c.staged[x];
    const int bcell = cell_for(x, B, I);
    const auto settled = [&] { return (bits & 3) == 3 && c.at(bcell) >= 1 && c.boundary_out[x]; };
    for (const SgStagedShell* shell = sx.shells_first; shell < sx.shells_end && !settled(); ++shell) {
        if (!shell->crossed || !marked(c.state[x], *shell, c.index(x, shell->first_point))) {
            if (strictly_inside(shell->envelope, c.shape(y)->envelope) &&
                SgsPointInArea(shell->first_point, c.staged[y])) {
                bits |= 1;
                c.at(bcell) = 1;
                if (shell->area < 0) c.side[y] = sgrel::SIDE_INSIDE | sgrel::SIDE_OUTSIDE;
            } else {
                bits |= 2;
                c.boundary_out[x] = 1;
            }
            continue;
        }
        const int32_t first = c.index(x, shell->first_point), closing = c.index(x, shell->last_point);
        for (int32_t i = first; i < closing && !settled(); ++i) {
            const uint8_t s = c.state[x][i];
            if (s > 3) {
                bits |= (s & sgrel::ST_SAME) ? 4 : 8;
                continue;
            }
            Sample test;
            if (!sample_point(c.state[x], i, false, &test)) continue;
            /* Test points are points of x's boundary; where one lies in y's interior, so does
             * some of x's exterior next to it (a hole's inside or the outside of a shell). */
            if (sample_in_area(test, shape->points, c.staged[y])) {
                bits |= 1;
                c.at(bcell) = 1;
                c.side[y] |= sgrel::SIDE_OUTSIDE;
            } else {
                bits |= 2;
                c.boundary_out[x] = 1;
            }
        }
    }
    if (bits > 10) return 3;
    if (bits == 2 || bits == 6 || bits == 8 || bits == 10) return 2;
    if (bits == 1 || bits == 4 || bits == 5) return 1;
    return 3;
}

/* A path of a line whose points all stand on one point in plan. */
bool collapsed(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last)
{
    for (const SgSimpleIntPoint* p = first + 1; p <= last; ++p)
        if (!sgrel::same_point(*p, *first)) return false;
    return true;
}

/* A path's end at position i is a boundary point of line l. */
bool boundary_end(const SgSrchContext& c, int l, const SgStagedShell& path, int32_t i)
{
    return (i == c.index(l, path.first_point) || i == c.index(l, path.last_point)) && c.is_boundary(l, i);
}

using wide = __int128;

/* A stretch of a segment of shape k (starting at point seg) that a collinear segment of the
 * other shape covers, as positions along the segment: the dot products with its direction,
 * 0 at its start and its squared length at its end. */
struct Cover {
    int32_t k;
    int32_t seg;
    wide lo, hi;
};

struct CoverRun {
    SgSrchContext* c;
    Cover* out; /* null: count only */
    size_t n;
};

/* Where segment b lies along the collinear segment a, clipped to a. */
bool stretch(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b, wide* lo, wide* hi)
{
    const wide dx = wide{a[1].x} - a[0].x, dy = wide{a[1].y} - a[0].y;
    const wide full = dx * dx + dy * dy;
    if (full == 0) return false;
    const wide ux = wide{b[0].x} - a[0].x, uy = wide{b[0].y} - a[0].y;
    const wide vx = wide{b[1].x} - a[0].x, vy = wide{b[1].y} - a[0].y;
    if (dx * uy - dy * ux != 0 || dx * vy - dy * vx != 0) return false;
    const wide tu = dx * ux + dy * uy, tv = dx * vx + dy * vy;
    *lo = std::max<wide>(std::min(tu, tv), 0);
    *hi = std::min(std::max(tu, tv), full);
    return *hi > *lo;
}

int cover_pair(SgShellCompareContext* cc)
{
    CoverRun& r = *static_cast<CoverRun*>(cc->data);
    const SgSimpleIntPoint* seg[2] = {cc->segment1, cc->segment2};
    for (int k = 0; k < 2; ++k) {
        wide lo, hi;
        if (!stretch(seg[k], seg[1 - k], &lo, &hi)) continue;
        if (r.out) r.out[r.n] = {k, r.c->index(k, seg[k]), lo, hi};
        ++r.n;
    }
    return 0;
}

/* Each segment of shape k, in point order, against its covered stretches (sorted). */
bool all_covered(const SgSrchContext& c, int k, const Cover* from, const Cover* to)
{
    const SgShape* s = c.shape(k);
    for (int32_t i = 0; i + 1 < s->numpts; ++i) {
        const SgSimpleIntPoint* a = s->points + i;
        if (SgIsPartSeparator(a[0]) || SgIsPartSeparator(a[1])) continue;
        const wide dx = wide{a[1].x} - a[0].x, dy = wide{a[1].y} - a[0].y;
        const wide full = dx * dx + dy * dy;
        if (full == 0) continue;
        while (from < to && from->seg < i) ++from;
        wide reached = 0;
        for (; from < to && from->seg == i && from->lo <= reached; ++from) reached = std::max(reached, from->hi);
        if (reached < full) return false;
    }
    return true;
}

/* The overlays that settle a line meeting an area only inside segments. */
SgStatus overlay_findings(SgSrchContext& c, int a, int l, bool* inside, bool* outside)
{
    SgShape* area = c.shape(a);
    SgShape* line = c.shape(l);
    sgrelseam::OverlayResult r = {};
    SgStatus st = sgrelseam::line_area_overlay(area, line, &r);
    if (st != SG_SUCCESS) {
        sgrelseam::free_overlay(&r.block);
        return st;
    }
    if (!*outside && r.first_only && r.first_only->numpts > 0) *outside = true;
    if (!*inside && r.common && r.common->numpts >= 1) {
        /* Of the part inside, what is not on the area's line work lies in its interior. */
        const int16_t entity = area->entity;
        int64_t* z = area->zvalues;
        area->entity = SG_ENTITY_LINE;
        area->zvalues = nullptr;
        sgrelseam::OverlayResult r2 = {};
        SgShape* points = nullptr;
        st = sgrelseam::linear_overlay(r.common, area, &r2, &points);
        area->entity = entity;
        area->zvalues = z;
        if (st == SG_SUCCESS && r2.first_only && r2.first_only->numpts > 0) *inside = true;
        sgrelseam::free_overlay(&r2.block);
    }
    sgrelseam::free_overlay(&r.block);
    return st;
}

} // namespace sgrel_analysis

namespace sgrel {

using namespace sgrel_analysis;

/* Which of the two shapes lie wholly on the other's line work, each segment followed along
 * the collinear segments of the other: both sweeps of the staged shapes, the first counting
 * the covered stretches, the second writing them. answer bit 1 the first shape, 2 the
 * second; want says which to find. */
SgStatus covered(SgSrchContext& c, int want, int* answer)
{
    *answer = 0;
    CoverRun run = {&c, nullptr, 0};
    SgsCompareShapes(c.staged[0], c.staged[1], cover_pair, 1, &run);
    if (run.n == 0) return SG_SUCCESS;
    auto* list = static_cast<Cover*>(SgsMalloc(run.n * sizeof(Cover)));
    if (!list) return SG_OUT_OF_MEMORY;
    const size_t counted = run.n;
    run.out = list;
    run.n = 0;
    SgsCompareShapes(c.staged[0], c.staged[1], cover_pair, 1, &run);
    const size_t n = std::min(run.n, counted);
    std::sort(list, list + n, [](const Cover& a, const Cover& b) {
        return a.k != b.k ? a.k < b.k : a.seg != b.seg ? a.seg < b.seg : a.lo < b.lo;
    });
    const Cover* second = std::partition_point(list, list + n, [](const Cover& v) { return v.k == 0; });
    if ((want & 1) && all_covered(c, 0, list, second)) *answer |= 1;
    if ((want & 2) && all_covered(c, 1, second, list + n)) *answer |= 2;
    SgsFree(list);
    return SG_SUCCESS;
}

bool allcommon(const SgSrchContext& c, int k)
{
    const SgStagedShape& s = *c.staged[k];
    bool any = false;
    for (const SgStagedShell* shell = s.shells_first; shell < s.shells_end; ++shell) {
        const int32_t first = c.index(k, shell->first_point), last = c.index(k, shell->last_point);
        for (int32_t i = first; i < last; ++i) {
            if (!(c.state[k][i] & (ST_SAME | ST_OPPOSITE))) return false;
            any = true;
        }
    }
    return any;
}

void containment_two_areas(SgSrchContext& c)
{
    const int h = shellinside(c, 1, 0);
    const int l = shellinside(c, 0, 1);
    if ((h & 1) || (l & 1)) {
        c.at(cell(I, I)) = 2;
        *c.mask |= SG_REL_INTERIORS;
    }
    if ((h | c.side[1]) == 1) *c.mask |= SG_REL_CONTAINS;
    /* Part of a shape outside the other puts its boundary there only where that was seen: a
     * hole of the other can take the part while the boundary stays inside. */
    if ((l | c.side[0]) == 1) {
        *c.mask |= SG_REL_WITHIN;
    } else if ((l | c.side[0]) & 2) {
        if (c.boundary_out[0]) c.at(cell(B, E)) = 1;
        c.at(cell(I, E)) = 2;
    }
    if ((h | c.side[1]) & 2) {
        if (c.boundary_out[1]) c.at(cell(E, B)) = 1;
        c.at(cell(E, I)) = 2;
    }
    if ((*c.mask & SG_REL_WITHIN) && (*c.mask & SG_REL_CONTAINS)) *c.mask |= SG_REL_IDENTICAL;
}

SgStatus containment_one_area(SgSrchContext& c)
{
    const int a = c.is_area(0) ? 0 : 1;
    const int l = 1 - a;
    bool inside = c.side[l] & SIDE_INSIDE, outside = c.side[l] & SIDE_OUTSIDE, crossing = false;
    const SgShape* line = c.shape(l);
    const uint8_t* state = c.state[l];
    const auto found = [&](const Sample& test, const SgStagedShell& path) {
        const bool in = sample_in_area(test, line->points, c.staged[a]);
        (in ? inside : outside) = true;
        if (!test.middle && boundary_end(c, l, path, test.at)) c.at(cell_for(l, B, in ? I : E)) = 0;
    };
    const SgStagedShape& sl = *c.staged[l];
    for (const SgStagedShell* path = sl.shells_first; path < sl.shells_end; ++path) {
        const int32_t first = c.index(l, path->first_point), last = c.index(l, path->last_point);
        if (!path->crossed || !marked(state, *path, first)) {
            /* The path meets nothing of the area: it lies wholly where its first point lies,
             * and so do its ends, which count where they are boundary points of the line. */
            const bool in = SgsPointInArea(path->first_point, c.staged[a]) != 0;
            (in ? inside : outside) = true;
            if (in) c.at(cell(I, I)) = 1;
            if (boundary_end(c, l, *path, first) || boundary_end(c, l, *path, last))
                c.at(cell_for(l, B, in ? I : E)) = 0;
            continue;
        }
        if (state[first] && collapsed(path->first_point, path->last_point)) continue;
        for (int32_t i = first; i <= last; ++i) {
            const uint8_t s = state[i];
            if (s & (ST_SAME | ST_OPPOSITE)) continue;
            if (i < last && (s & ST_SEGMENT_HIT)) crossing = true;
            Sample test;
            if (sample_point(state, i, i == last, &test)) found(test, *path);
        }
    }
    if (crossing && !(inside && outside)) {
        if (const SgStatus st = overlay_findings(c, a, l, &inside, &outside)) return st;
    }
    if (inside) {
        c.at(cell(I, I)) = 1;
        *c.mask |= SG_REL_INTERIORS;
    }
    if (outside) c.at(cell_for(l, I, E)) = 1;
    else *c.mask |= l == 0 ? SG_REL_WITHIN : SG_REL_CONTAINS;
    return SG_SUCCESS;
}

/* Some path of line k has a boundary end that touches nothing of the other shape. */
bool check_linear_epflags(const SgSrchContext& c, int k)
{
    const SgStagedShape& s = *c.staged[k];
    for (const SgStagedShell* path = s.shells_first; path < s.shells_end; ++path) {
        for (const SgSimpleIntPoint* p : {path->first_point, path->last_point}) {
            const int32_t i = c.index(k, p);
            const uint8_t st = c.state[k][i];
            if (c.is_boundary(k, i) && (st == 0 || st == ST_SEGMENT_HIT)) return true;
        }
    }
    return false;
}

SgStatus closing_no_area(SgSrchContext& c)
{
    SgRelationMask& mask = *c.mask;
    SgShape* a = c.shape(0);
    SgShape* b = c.shape(1);
    const double d = c.overlap;
    const bool simple = (a->entity & SG_ENTITY_SIMPLE_LINE) && (b->entity & SG_ENTITY_SIMPLE_LINE);
    if (d != 0 && simple && !(mask & SG_REL_CROSS)) {
        /* Simple lines overlap each stretch once: the overlap length measures the cover. */
        if (fabs(d - a->length) < 1) mask |= SG_REL_WITHIN;
        if (fabs(d - b->length) < 1) mask |= SG_REL_CONTAINS;
    } else if (d != 0 && !simple) {
        /* A line that runs over itself can count a stretch twice and cross where it is
         * covered: each segment is then followed along the other's line work. A cover needs
         * at least the line's length of overlap, so a shorter overlap settles it at once. */
        const int want = (!(mask & SG_REL_WITHIN) && d > a->length - 1 ? 1 : 0) |
                         (!(mask & SG_REL_CONTAINS) && d > b->length - 1 ? 2 : 0);
        int found = 0;
        if (want) {
            if (const SgStatus st = covered(c, want, &found)) return st;
        }
        if (found & 1) mask |= SG_REL_WITHIN;
        if (found & 2) mask |= SG_REL_CONTAINS;
    }
    if ((mask & SG_REL_WITHIN) && (mask & SG_REL_CONTAINS)) mask |= SG_REL_IDENTICAL;
    if (!(mask & SG_REL_WITHIN)) c.at(cell(I, E)) = 1;
    if (!(mask & SG_REL_CONTAINS)) c.at(cell(E, I)) = 1;
    if (check_linear_epflags(c, 0)) c.at(cell(B, E)) = 0;
    if (check_linear_epflags(c, 1)) c.at(cell(E, B)) = 0;
    if (!(a->entity & SG_ENTITY_MULTIPART) && !c.has_boundary[0])
        c.at(cell(B, B)) = c.at(cell(B, I)) = c.at(cell(B, E)) = -1;
    if (!(b->entity & SG_ENTITY_MULTIPART) && !c.has_boundary[1]) c.at(cell(I, B)) = c.at(cell(E, B)) = -1;
    return SG_SUCCESS;
}

SgStatus closing_one_area(SgSrchContext& c)
{
    const int a = c.is_area(0) ? 0 : 1;
    const int l = 1 - a;
    SgShape* line = c.shape(l);
    c.at(cell_for(a, I, E)) = 2;
    const double d = c.overlap;
    if (d != 0) {
        /* Whether the line lies wholly on the area's rings, and whether it covers them all. A
         * simple line overlaps each stretch of the rings once, so the overlap length tells;
         * a line that runs over itself is followed along the rings segment by segment. */
        bool line_on_rings, rings_on_line;
        if ((line->entity & 0xff) == SG_ENTITY_LINE) {
            const int lbit = 1 << l, abit = 1 << a;
            const int want = (d > line->length - 1 ? lbit : 0) | (d > c.shape(a)->length - 1 ? abit : 0);
            int found = 0;
            if (want) {
                if (const SgStatus st = covered(c, want, &found)) return st;
            }
            line_on_rings = found & lbit;
            rings_on_line = found & abit;
        } else {
            line_on_rings = fabs(d - line->length) < 1;
            rings_on_line = fabs(d - c.shape(a)->length) < 1;
        }
        if (!rings_on_line) c.at(cell_for(a, B, E)) = 1;
        if (c.at(cell(I, I)) == -1 && line_on_rings) {
            if (l == 0 && c.at(cell(I, E)) == -1) *c.mask |= SG_REL_WITHIN;
            else if (l == 1 && c.at(cell(E, I)) == -1) *c.mask |= SG_REL_CONTAINS;
        }
    } else {
        c.at(cell_for(a, B, E)) = 1;
    }
    if (!c.has_boundary[0]) c.at(cell(B, B)) = c.at(cell(B, I)) = c.at(cell(B, E)) = -1;
    if (!c.has_boundary[1]) c.at(cell(I, B)) = c.at(cell(E, B)) = -1;
    if (c.has_boundary[0] && c.has_boundary[1]) {
        const int bi = cell_for(l, B, I), be = cell_for(l, B, E);
        for (int32_t i = 0; i < line->numpts && !(c.at(bi) >= 0 && c.at(be) >= 0); ++i) {
            if (!c.is_boundary(l, i)) continue;
            const SgSimpleIntPoint& p = line->points[i];
            if (ptonaline(p, a, c, nullptr)) continue;
            c.touch(SgsPointInArea(&p, c.staged[a]) ? bi : be);
        }
    }
    return SG_SUCCESS;
}

} // namespace sgrel
