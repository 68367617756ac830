// The morvane relation test of point sets: two point sets compared by their sorted points,
// and a point set against a linear or area shape, each point found on a vertex, inside a
// segment, inside the area or outside.
#include <algorithm>
#include <vector>

#include "oracle/shape_relate_work.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_segment.h"

namespace mv_relate {

// Walks both sorted lists in step: the smaller point has no partner in the other set, equal points
// are common. With p, q against q, r in sorted order the result is IE 0, II 0 and EI 0, without a
// containment bit.
void two_point_sets(Work& w, SgShape* p1, SgShape* p2)
{
    std::vector<SgSimpleIntPoint> a(p1->points, p1->points + p1->numpts), b(p2->points, p2->points + p2->numpts);
    auto less = [](const SgSimpleIntPoint& x, const SgSimpleIntPoint& y) { return SgsPComp(&x, &y) < 0; };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    bool common = false, miss1 = false, miss2 = false;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const int c = SgsPComp(&a[i], &b[j]);
        if (c < 0) miss1 = true, ++i;
        else if (c > 0) miss2 = true, ++j;
        else {
            common = true;
            // Runs of one repeated point are passed over in both lists, so a duplicate on one side
            // is not taken for a missing point.
            const SgSimpleIntPoint q = a[i];
            while (i < a.size() && same(a[i], q)) ++i;
            while (j < b.size() && same(b[j], q)) ++j;
        }
    }
    miss1 = miss1 || i < a.size();
    miss2 = miss2 || j < b.size();
    if (miss1) w.set(SG_RM_IE, 0);
    if (miss2) w.set(SG_RM_EI, 0);
    if (common) {
        *w.mask |= 0x82;
        w.set(SG_RM_II, 0);
        if (!miss1) *w.mask |= 0x800;
        if (!miss2) *w.mask |= 0x1000;
        // Counts have to agree, duplicates included: q, q against q sets both containment bits but
        // not 0x40.
        if (a.size() == b.size() && (*w.mask & 0x800) && std::equal(a.begin(), a.end(), b.begin(), same))
            *w.mask |= 0x40;
    }
}

void point_set_against(Work& w, bool p_first)
{
    SgShape* P = p_first ? w.a() : w.b();
    SgStagedShape* O = p_first ? &w.s2 : w.s1;
    const int dO = p_first ? w.d2 : w.d1;
    const bool o_line = dO == 1;
    if (p_first) w.set(SG_RM_EB, dO - 1), w.set(SG_RM_EI, dO);
    else w.set(SG_RM_BE, dO - 1), w.set(SG_RM_IE, dO);
    // Cells of O's boundary or interior against P's interior.
    const int o_b = p_first ? SG_RM_IB : SG_RM_BI;
    for (int32_t k = 0; k < P->numpts; ++k) {
        const SgSimpleIntPoint& q = P->points[k];
        int found = 0;  // 1 at a vertex (o_cell set), 2 inside a segment
        int o_cell = SG_RM_II;
        for (const SgStagedShell* r = O->shells_first; r < O->shells_end && !found; ++r) {
            const SgIntEnvelope& e = r->envelope;
            if (q.x < e.minx || q.x > e.maxx || q.y < e.miny || q.y > e.maxy) continue;
            for (const SgSimpleIntPoint* s = r->first_point; s < r->last_point && !found; ++s) {
                if (!in_extent(q, s) || !SgsPointOnLine(s, &q)) continue;
                // On a line only the first and last vertex of a part are boundary. For a part v0,
                // v1, v2, point v1 is met as the end of the first segment and gives II, while v2
                // gives the boundary cell. Every vertex of an area is boundary.
                if (same(q, s[0])) {
                    found = 1;
                    o_cell = o_line && s != r->first_point ? SG_RM_II : o_b;
                } else if (same(q, s[1])) {
                    found = 1;
                    o_cell = o_line && s + 1 != r->last_point ? SG_RM_II : o_b;
                } else {
                    found = 2;
                }
            }
        }
        if (found == 1) {
            *w.mask |= 0x2;
            w.set(o_cell, 0);
        } else if (found == 2) {
            *w.mask |= 0x4;
            w.set(o_line ? SG_RM_II : o_b, 0);
        } else if (dO == 2 && SgsPointInArea(&q, O)) {
            // Comes after the segment search, so the point is known to be off the boundary.
            w.set(SG_RM_II, 0);
        } else {
            w.set(p_first ? SG_RM_IE : SG_RM_EI, 0);
        }
    }
    if (!w.empty(SG_RM_II)) *w.mask |= 0x80;
    if (!p_first) {
        // An empty cell here means no point fell outside, so the point set lies wholly within the
        // other shape. It can be read only after the loop has placed every point.
        if (w.empty(SG_RM_EI)) *w.mask |= 0x1000;
        if (!w.empty(SG_RM_BI)) *w.mask |= 0x200;
    } else {
        if (w.empty(SG_RM_IE)) *w.mask |= 0x800;
        if (!w.empty(SG_RM_IB)) *w.mask |= 0x400;
    }
}

}  // namespace mv_relate
