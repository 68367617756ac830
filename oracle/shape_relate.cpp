// The morvane library's own relation test of a staged first shape and a plain second shape:
// it fills the nine-cell matrix and the mask of relation facts that the search methods and
// relation programs read. Segment pairs come from the kernel's sweep; each pair marks the
// points it touches (contact, touched inside, shared either way), and the marks then decide
// what lies inside, outside or along the other shape without testing every point. This file
// holds the entry and the driver; shape_relate_work.h names the files that do the rest.
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "oracle/shape_relate_work.h"
#include "oracle/shape_routines.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_memory.h"

namespace mv_relate {

int dimension(const SgShape* s)
{
    switch (s->entity & 0xff) {
    case SG_ENTITY_POINT: return 0;
    case SG_ENTITY_AREA: return 2;
    default: return 1;
    }
}

bool is_point_set(const SgShape* s) { return (s->entity & 0xff) == SG_ENTITY_POINT; }
bool is_area(const SgShape* s) { return (s->entity & 0xff) == SG_ENTITY_AREA; }

bool linestring_closed(const SgShape* s)
{
    const int t = s->entity & 0xff;
    return (t == SG_ENTITY_LINE || t == SG_ENTITY_SIMPLE_LINE) && s->numpts > 1 &&
           same(s->points[0], s->points[s->numpts - 1]);
}

bool envelopes_apart(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx > b.maxx || b.minx > a.maxx || a.miny > b.maxy || b.miny > a.maxy;
}

// Both shapes linear or areas, staged: the segment sweep and what follows from its marks.
SgStatus lines_and_areas(Work& w)
{
    SgShape* a = w.a();
    SgShape* b = w.b();
    const bool c1 = linestring_closed(a), c2 = linestring_closed(b);
    // One mark byte per point, in the order of the shape's points. A mark for a whole segment sits
    // on the byte of its start point, so linetest reaches both kinds by a point's address.
    w.f1.assign(static_cast<size_t>(a->numpts), 0);
    w.f2.assign(static_cast<size_t>(b->numpts), 0);
    SgsCompareShapes(w.s1, &w.s2, linetest, 1, &w);
    auto by_segment = [](const std::pair<int64_t, SgSimpleIntPoint>& x, const std::pair<int64_t, SgSimpleIntPoint>& y) {
        return x.first < y.first;
    };
    // The sweep meets pairs in its own order, so the cut points are grouped by segment index here.
    // Points on one segment keep the order they were found in, not their order along it.
    std::stable_sort(w.x1.begin(), w.x1.end(), by_segment);
    std::stable_sort(w.x2.begin(), w.x2.end(), by_segment);
    if (!w.empty(SG_RM_BB)) *w.mask |= 0x100;
    if (!w.empty(SG_RM_II)) *w.mask |= 0x80;
    if (w.n == 0) {
        if (!w.empty(SG_RM_BI)) *w.mask |= 0x200;
        if (!w.empty(SG_RM_IB)) *w.mask |= 0x400;
    }
    const bool all1 = allcommon(w.s1, w.f1), all2 = allcommon(&w.s2, w.f2);
    // Shared points alone prove that a line lies within the other shape (0x800 for the first,
    // 0x1000 for the second). They do not prove it for an area, whose interior may still lie
    // elsewhere.
    if (all1 && w.d1 != 2) *w.mask |= 0x800;
    if (all2 && w.d2 != 2) *w.mask |= 0x1000;
    if (all1 && all2) {
        *w.mask |= 0x1802;
        // Equality needs both shapes to be areas or neither: a line that traces an area's whole
        // boundary shares every point with it, yet is not equal to it.
        if ((w.d1 == 2) == (w.d2 == 2)) *w.mask |= 0x40;
    }
    // Read once, before the walks: a true crossing (0x1), equality or containment makes them
    // needless. Bits that are added later do not change it.
    const bool settled = *w.mask & (0x1 | 0x40 | 0x800 | 0x1000);
    if (!settled && w.n == 1) line_against_area(w);
    if (!settled && w.n == 2) {
        area_against_area(w);
        return SG_SUCCESS;
    }
    if (w.n == 1) {
        const bool area_first = w.d1 == 2;
        // The open parts' end points lie inside, outside or on the area whatever the pairs saw.
        const SgStagedShape* line = area_first ? &w.s2 : w.s1;
        const SgStagedShape* area_staged = area_first ? w.s1 : &w.s2;
        for (const SgStagedShell* r = line->shells_first; r < line->shells_end; ++r) {
            // A closed part has no end points in the boundary sense. For an open one, strictly_in
            // gives -1 on the area's edge, where the pairs' marks already hold the answer.
            if (same(*r->first_point, *r->last_point)) continue;
            for (const SgSimpleIntPoint* p : {r->first_point, r->last_point}) {
                const int in = strictly_in(*p, area_staged);
                if (in < 0) continue;
                if (area_first) w.raise(in ? SG_RM_IB : SG_RM_EB, 0);
                else w.raise(in ? SG_RM_BI : SG_RM_BE, 0);
            }
        }
        SgShape* linear = area_first ? b : a;
        SgShape* area = area_first ? a : b;
        w.set(area_first ? SG_RM_IE : SG_RM_EI, 2);
        const int bdry_ext = area_first ? SG_RM_BE : SG_RM_EB;
        if (w.common != 0) {
            double r;
            if ((a->entity & 0xff) == SG_ENTITY_LINE || (b->entity & 0xff) == SG_ENTITY_LINE) {
                bool has = false;
                if (SgStatus st = own_piece(linear, area, has)) return st;
                r = has ? 2 : 0;
            } else {
                r = w.common - linear->length;
            }
            // The area's boundary leaves the line where the line shares less than all of it.
            if (r >= 1 || std::fabs(a->length - b->length) >= 1 || area->length - w.common >= 1) w.set(bdry_ext, 1);
            if (w.empty(SG_RM_II) && r < 1) {
                if (!area_first && w.empty(SG_RM_IE)) *w.mask |= 0x800;
                else if (area_first && w.empty(SG_RM_EI)) *w.mask |= 0x1000;
            }
        } else {
            w.set(bdry_ext, 1);
        }
    }
    if (w.n == 0) {
        if (w.common != 0 && !(*w.mask & 0x1)) {
            const bool simple = (a->entity & 0xff) == SG_ENTITY_SIMPLE_LINE && (b->entity & 0xff) == SG_ENTITY_SIMPLE_LINE;
            // Simple lines of length 10 and 25 that share 10 set 0x800 alone, so IE stays empty
            // below and EI becomes 1. A line that runs over one stretch twice can bring common up
            // to its length or past it, and then own_piece has to look for an uncovered piece.
            if ((w.common < a->length && w.common < b->length) || simple) {
                if (std::fabs(w.common - a->length) < 1) *w.mask |= 0x800;
                if (std::fabs(w.common - b->length) < 1) *w.mask |= 0x1000;
            } else {
                bool has1 = false, has2 = false;
                if (SgStatus st = own_piece(a, b, has1)) return st;
                if (SgStatus st = own_piece(b, a, has2)) return st;
                if (!has1) *w.mask |= 0x800;
                if (!has2) *w.mask |= 0x1000;
            }
        }
        if (!(*w.mask & 0x800)) w.set(SG_RM_IE, 1);
        if (!(*w.mask & 0x1000)) w.set(SG_RM_EI, 1);
        if (check_linear_epflags(w.s1, w.f1)) w.set(SG_RM_BE, 0);
        if (check_linear_epflags(&w.s2, w.f2)) w.set(SG_RM_EB, 0);
    }
    // Must come last: a closed line has no boundary, so the cells its joining point may have
    // raised as an end are emptied with -1.
    if (c1) w.set(SG_RM_BB, -1), w.set(SG_RM_BI, -1), w.set(SG_RM_BE, -1);
    if (c2) w.set(SG_RM_BB, -1), w.set(SG_RM_IB, -1), w.set(SG_RM_EB, -1);
    return SG_SUCCESS;
}

// Resets both outputs, takes the cheap answers first (envelopes apart, single points, point sets),
// then stages what is left and runs one of two comparisons. The staging of first is kept for later
// calls; that of second lives only here.
SgStatus srch_test(SgStagedShape* first, SgShape* second, SgRelationMask* mask, SgRelationMatrix* m)
{
    SgShape* a = first->shape;
    Work w{mask, 0, first, {}, 0, {}, {}, 0, 0, dimension(a), dimension(second), m};
    w.n = (w.d1 == 2) + (w.d2 == 2);
    *mask = 0x8000;
    for (int& c : m->cell) c = -1;
    const bool c1 = linestring_closed(a), c2 = linestring_closed(second);
    const int d1 = w.d1, d2 = w.d2;
    // The shape of lower dimension cannot cover the other. Point against area gives EI 2 and EB 1;
    // line against area gives EI 2 but leaves EB open, since the line may run along the whole
    // boundary.
    if (d2 < d1) {
        m->cell[SG_RM_IE] = d1;
        if (d1 - d2 > 1) m->cell[SG_RM_BE] = d1 - 1;
    } else if (d1 < d2) {
        m->cell[SG_RM_EI] = d2;
        if (d2 - d1 > 1) m->cell[SG_RM_EB] = d2 - 1;
    }
    m->cell[SG_RM_EE] = 2;
    if (envelopes_apart(a->envelope, second->envelope)) {
        m->cell[SG_RM_IE] = d1;
        m->cell[SG_RM_BE] = d1 - 1;
        m->cell[SG_RM_EI] = d2;
        m->cell[SG_RM_EB] = d2 - 1;
        if (c1) m->cell[SG_RM_BE] = -1;
        if (c2) m->cell[SG_RM_EB] = -1;
        return SG_SUCCESS;
    }
    // The whole entity is compared, so this takes single points only. Envelopes that meet then
    // mean equal points, and 0x18C2 holds the same bits two_point_sets gives for equal sets: 0x2,
    // 0x40, 0x80, 0x800 and 0x1000.
    if (a->entity == SG_ENTITY_POINT && second->entity == SG_ENTITY_POINT) {
        *mask |= 0x18C2;
        m->cell[SG_RM_II] = 0;
        return SG_SUCCESS;
    }
    if (is_point_set(a) && is_point_set(second)) {
        two_point_sets(w, a, second);
        return SG_SUCCESS;
    }
    if (!is_point_set(a)) {
        if (!first->block) {
            if (SgStatus st = SgsStageShape(first, nullptr)) return st;
        } else {
            // A staging used before still carries the crossed marks of the last second shape.
            for (SgStagedShell* r = first->shells_first; r < first->shells_end; ++r) r->crossed = 0;
        }
    }
    SgStatus st = SG_SUCCESS;
    w.s2.shape = second;
    if (!is_point_set(second)) {
        st = SgsStageShape(&w.s2, is_area(second) ? nullptr : &a->envelope);
        if (st) return st;
    }
    if (is_point_set(a) || is_point_set(second)) point_set_against(w, is_point_set(a));
    else st = lines_and_areas(w);
    // Reached when the comparison fails too, so its status is returned only after the block is
    // released.
    SgsFree(w.s2.block);
    return st;
}

}  // namespace mv_relate

extern "C" {

int Sg_SrchTest(ExtProcInfo*, SgStagedShape* first, SgShape* second, SgRelationMask* mask, SgRelationMatrix* matrix)
{
    if (!first || !first->shape || !second || !mask || !matrix) return SG_INVALID_POINTER;
    try {
        return mv_relate::srch_test(first, second, mask, matrix);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // extern "C"
