// The morvane relation test's handling of one segment pair found by the kernel's sweep: it
// marks the points of both shapes the pair touches (contact, touched inside, shared either
// way), raises the matrix cells the pair proves and keeps the common points that cut a segment
// into pieces for the walks after the sweep.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "oracle/shape_relate_work.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_segment.h"

namespace mv_relate {

// End bits of a pair: 1 a0, 2 a1 end points of R1; 4 b0, 8 b1 of R2 (areas: all).
int end_bits(const Work& w, const SgShellCompareContext* c)
{
    int bits = 0;
    const SgSimpleIntPoint* a0 = c->segment1;
    const SgSimpleIntPoint* b0 = c->segment2;
    // Every vertex of an area lies on its boundary, so both bits are set without looking at
    // position. For a linear part of three segments the results are 1, 0 and 2; a part of a single
    // segment gives 3.
    if (w.d1 == 2) bits |= 3;
    else {
        if (a0 == c->shell1->first_point || a0 == c->shell1->last_point) bits |= 1;
        if (a0 + 1 == c->shell1->first_point || a0 + 1 == c->shell1->last_point) bits |= 2;
    }
    if (w.d2 == 2) bits |= 12;
    else {
        if (b0 == c->shell2->first_point || b0 == c->shell2->last_point) bits |= 4;
        if (b0 + 1 == c->shell2->first_point || b0 + 1 == c->shell2->last_point) bits |= 8;
    }
    return bits;
}

// The cell of a point of the first shape (end bit e1) against one of the second (e2).
int contact_cell(bool b1, bool b2)
{
    if (b1) return b2 ? SG_RM_BB : SG_RM_BI;
    return b2 ? SG_RM_IB : SG_RM_II;
}

bool closed_part(const SgStagedShell* r, int d) { return d == 1 && same(*r->first_point, *r->last_point); }

int direction_class(const SgSimpleIntPoint* s)
{
    const int64_t dx = s[1].x - s[0].x, dy = s[1].y - s[0].y;
    // Each quadrant takes in one of its bounding axes, so every non-zero direction falls in
    // exactly one class and its reverse in another: (1,0) gives 0, (-1,0) gives 2. For collinear
    // segments equal classes therefore mean equal direction. A zero-length segment gives 5.
    if (dx > 0 && dy >= 0) return 0;
    if (dx <= 0 && dy > 0) return 1;
    if (dx < 0 && dy <= 0) return 2;
    if (dx >= 0 && dy < 0) return 3;
    return 5;
}

bool extent_within(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b)
{
    return in_extent(a[0], b) && in_extent(a[1], b);
}

// 1 inside the staged area, 0 outside, -1 on its boundary (where its contact decides).
int strictly_in(const SgSimpleIntPoint& p, const SgStagedShape* area)
{
    for (const SgStagedShell* r = area->shells_first; r < area->shells_end; ++r) {
        const SgIntEnvelope& e = r->envelope;
        if (p.x < e.minx || p.x > e.maxx || p.y < e.miny || p.y > e.maxy) continue;
        for (const SgSimpleIntPoint* s = r->first_point; s < r->last_point; ++s)
            if (in_extent(p, s) && SgsPointOnLine(s, &p)) return -1;
    }
    return SgsPointInArea(&p, area);
}

// Collinear pair.
void resolve_parallel(Work& w, SgShellCompareContext* c, int code, int bits)
{
    const SgSimpleIntPoint* A = c->segment1;
    const SgSimpleIntPoint* B = c->segment2;
    const bool first_line = w.d1 == 1, second_line = w.d2 == 1;
    if (same(A[0], A[1]) || same(B[0], B[1])) {
        const bool is_a = same(A[0], A[1]);
        if (is_a) w.flag1(A) |= kContact, w.flag1(A + 1) |= kContact;
        else w.flag2(B) |= kContact, w.flag2(B + 1) |= kContact;
        if (code) return;
        *w.mask |= 0x4;
        if (second_line) {
            const int own = is_a ? bits & 3 : (bits >> 2) & 3;
            if (own) w.raise(is_a ? SG_RM_BI : SG_RM_IB, 0);
            if (own != 3) w.raise(SG_RM_II, 0);
        }
        return;
    }
    // Collinear segments that share an end either overlap or lead away from each other.
    // (0,0)-(10,0) and (10,0)-(20,0) meet only at (10,0), which linetest has marked; with
    // (10,0)-(5,0) instead, the second lies within the first and the overlap is handled below.
    if (code && !extent_within(A, B) && !extent_within(B, A)) return;
    // Segments that overlap put both rings in contact, as a crossing does: a part whose only
    // contact runs along the other's boundary must not be judged by its first point, which
    // lies on that boundary.
    c->shell1->crossed = c->shell2->crossed = 1;
    w.flag1(A) |= kTouched;
    w.flag2(B) |= kTouched;
    *w.mask |= 0x24;
    // Ends of the overlap: points of A within B, then points of B within A.
    struct End {
        SgSimpleIntPoint p;
        int who;  // 0..1 a0 a1, 2..3 b0 b1
    };
    End ends[2];
    int count = 0;
    // The overlap of two collinear segments has at most two distinct ends. For A (0,0)-(10,0) and
    // B (4,0)-(20,0), a1 and b0 qualify, which adds 6 to the common length. An end shared by both
    // is kept once, as A's.
    const SgSimpleIntPoint* cand[4] = {A, A + 1, B, B + 1};
    for (int i = 0; i < 4 && count < 2; ++i) {
        const SgSimpleIntPoint* seg = i < 2 ? B : A;
        if (!in_extent(*cand[i], seg)) continue;
        bool dup = false;
        for (int j = 0; j < count; ++j) dup = dup || same(ends[j].p, *cand[i]);
        if (!dup) ends[count++] = {*cand[i], i};
    }
    for (int j = 0; j < count; ++j) {
        const int who = ends[j].who;
        // linetest has marked both points of a shared end and raised their cell; treating that end
        // as one inside the other segment would raise a cell that does not belong to it.
        const bool covered = (who == 0 && (code & 3)) || (who == 1 && (code & 12)) ||
                             (who == 2 && (code == 1 || code == 4)) || (who == 3 && (code == 2 || code == 8));
        if (covered) continue;
        if (who < 2) {
            w.flag1(cand[who]) |= kContact;
            if (first_line && (bits & (who == 0 ? 1 : 2))) w.raise(second_line ? SG_RM_BI : SG_RM_BB, 0);
        } else {
            w.flag2(cand[who]) |= kContact;
            if (second_line && (bits & (who == 2 ? 4 : 8))) w.raise(first_line ? SG_RM_IB : SG_RM_BB, 0);
        }
    }
    if (count == 2) w.common += std::hypot(static_cast<double>(ends[0].p.x - ends[1].p.x),
                                           static_cast<double>(ends[0].p.y - ends[1].p.y));
    if (w.n == 0) {
        w.set(SG_RM_II, 1);
    } else if (w.n == 2) {
        w.set(SG_RM_BB, 1);
        // A shared boundary stretch with equal direction puts both interiors on the same side, so
        // they overlap; opposite directions put them on opposite sides, so each has interior
        // outside the other. This needs the rings of both shapes to be wound by one rule.
        if (direction_class(A) == direction_class(B)) {
            w.pos1 |= 1, w.pos2 |= 1;
            w.set(SG_RM_II, 2);
        } else {
            w.set(SG_RM_IE, 2);
            w.set(SG_RM_EI, 2);
        }
    } else {
        const bool first_area = w.d1 == 2;
        w.set(first_area ? SG_RM_BI : SG_RM_IB, 1);
        const SgSimpleIntPoint* as = first_area ? A : B;     // the area's segment
        const SgSimpleIntPoint* ls = first_area ? B : A;     // the line's segment
        const SgStagedShell* ring = first_area ? c->shell1 : c->shell2;
        uint8_t& line_pos = first_area ? w.pos2 : w.pos1;
        const int64_t lx0 = std::min(ls[0].x, ls[1].x), lx1 = std::max(ls[0].x, ls[1].x);
        const int64_t ly0 = std::min(ls[0].y, ls[1].y), ly1 = std::max(ls[0].y, ls[1].y);
        for (int e = 0; e < 2; ++e) {
            const SgSimpleIntPoint& p = as[e];
            // The line goes on past the area's vertex only where that vertex lies between the line
            // segment's ends. The segments are collinear, so one axis is enough, which also covers
            // vertical and horizontal ones.
            const bool strictly = (p.x > lx0 && p.x < lx1) || (p.y > ly0 && p.y < ly1);
            if (!strictly) continue;
            const SgSimpleIntPoint* nb;
            // last_point repeats first_point, so the neighbour across the seam is one step further
            // in from the ring's other end.
            if (e == 0) nb = as == ring->first_point ? ring->last_point - 1 : as - 1;
            else nb = as + 1 == ring->last_point ? ring->first_point + 1 : as + 2;
            // Positive is the area's inner side. With edge (0,0)-(10,0), interior above, and a
            // line (5,0)-(15,0), the neighbour (10,10) lies on the inner side: the corner is
            // convex and the line leaves the area there. At a reflex corner the neighbour lies on
            // the outer side and the line runs on into the interior.
            const double s = SgsSideTest(nb, &as[0], &as[1]);
            if (s < 0) {
                w.set(SG_RM_II, 1);
                line_pos |= 1;
            } else if (s > 0) {
                line_pos |= 2;
            }
        }
    }
}

// Keeps the common points of a pair that lie strictly inside either segment: they split the
// segment into pieces that each lie wholly inside, outside or along the other shape.
void record_common_points(Work& w, const SgSimpleIntPoint* A, const SgSimpleIntPoint* B)
{
    SgSimpleIntPoint x[2];
    // A common point is kept under the index of the segment's start point. One at a segment's own
    // end does not cut it, so a point where B ends inside A is kept for A only.
    const int k = SgsGetSect(A, B, x);
    for (int i = 0; i < k; ++i) {
        if (!same(x[i], A[0]) && !same(x[i], A[1])) w.x1.emplace_back(A - w.a()->points, x[i]);
        if (!same(x[i], B[0]) && !same(x[i], B[1])) w.x2.emplace_back(B - w.b()->points, x[i]);
    }
}

// First works out which ends coincide. Shared ends are marked and then checked for a full or
// partial overlap; pairs without a shared end go through the intersection test and split into
// collinear, an end inside the other segment, or a true crossing.
int linetest(SgShellCompareContext* c)
{
    Work& w = *static_cast<Work*>(c->data);
    const SgSimpleIntPoint* A = c->segment1;
    const SgSimpleIntPoint* B = c->segment2;
    const int bits = end_bits(w, c);
    record_common_points(w, A, B);
    // Bits: 1 for a0 = b0, 2 for a0 = b1, 4 for a1 = b0, 8 for a1 = b1. Both ends shared gives 1 +
    // 8 = 9 in the same direction or 2 + 4 = 6 in the opposite one.
    int code = 0;
    if (same(A[0], B[0])) code = 1;
    else if (same(A[0], B[1])) code = 2;
    if (code == 1 && same(A[1], B[1])) code = 9;
    else if (code == 2 && same(A[1], B[0])) code = 6;
    else if (code == 0) {
        if (same(A[1], B[0])) code = 4;
        else if (same(A[1], B[1])) code = 8;
    }
    auto touch = [&](int ai, int bi) {
        w.flag1(A + ai) |= kContact;
        w.flag2(B + bi) |= kContact;
        w.raise(contact_cell(bits & (ai ? 2 : 1), bits & (bi ? 8 : 4)), 0);
    };
    switch (code) {
    case 1: touch(0, 0); break;
    case 2: touch(0, 1); break;
    case 9: touch(0, 0), touch(1, 1); break;
    case 6: touch(0, 1), touch(1, 0); break;
    case 4: touch(1, 0); break;
    case 8: touch(1, 1); break;
    default: break;
    }
    if (code) {
        *w.mask |= 0x2;
        c->shell1->crossed = c->shell2->crossed = 1;
        if (code == 6 || code == 9) {
            if (code == 6) {
                *w.mask |= 0x10;
                w.flag1(A) |= kOpposite;
                w.flag2(B) |= kOpposite;
                if (w.n == 2) w.set(SG_RM_IE, 2), w.set(SG_RM_EI, 2);
            } else {
                *w.mask |= 0x8;
                w.flag1(A) |= kSame;
                w.flag2(B) |= kSame;
                if (w.n == 2) w.set(SG_RM_II, 2);
            }
            w.common += std::hypot(static_cast<double>(A[1].x - A[0].x), static_cast<double>(A[1].y - A[0].y));
            if (w.n == 0) w.set(SG_RM_II, 1);
            else if (w.n == 1) w.set(w.d1 == 1 ? SG_RM_IB : SG_RM_BI, 1);
            else w.set(SG_RM_BB, 1);
        } else if (SgsSectync(A, B) == SG_SECT_COLLINEAR) {
            resolve_parallel(w, c, code, bits);
        }
    } else {
        SgSimpleIntPoint x{};
        const int r = SgsLinSect(A, B, &x);
        if (r == SG_SECT_COLLINEAR) {
            resolve_parallel(w, c, 0, bits);
        } else if (r == SG_SECT_POINT) {
            if (same(x, B[0]) || same(x, B[1])) {
                const int bi = same(x, B[0]) ? 0 : 1;
                w.flag2(B + bi) |= kContact;
                // No ends coincide here, so the point lies strictly within A: interior if the
                // first shape is linear, boundary if it is an area.
                w.raise(contact_cell(w.d1 != 1, bits & (bi ? 8 : 4)), 0);
                *w.mask |= 0x4;
                if (w.n > 0) {
                    w.flag1(A) |= kTouched;
                    if (w.d1 == 2) {
                        // B's other end tells which way B leaves A's boundary. On the inner side,
                        // II takes the second shape's dimension: 1 for a line, 2 for an area. A
                        // second area's boundary that runs inside the first has the first's
                        // interior on both sides, hence IE 2 and IB 1.
                        const double s = SgsSideTest(&B[1 - bi], &A[0], &A[1]);
                        if (s > 0) {
                            w.pos2 |= 1;
                            w.set(SG_RM_II, w.d2);
                            if (w.d2 == 2) w.set(SG_RM_IE, 2), w.set(SG_RM_IB, 1);
                        } else {
                            w.pos2 |= 2;
                            w.set(SG_RM_EI, w.d2);
                        }
                    }
                }
            } else if (same(x, A[0]) || same(x, A[1])) {
                const int ai = same(x, A[0]) ? 0 : 1;
                w.flag1(A + ai) |= kContact;
                w.raise(contact_cell(bits & (ai ? 2 : 1), w.d2 != 1), 0);
                *w.mask |= 0x4;
                if (w.n > 0) {
                    w.flag2(B) |= kTouched;
                    if (w.d2 == 2) {
                        const double s = SgsSideTest(&A[1 - ai], &B[0], &B[1]);
                        if (s > 0) {
                            w.pos1 |= 1;
                            w.set(SG_RM_II, w.d1);
                            if (w.d1 == 2) w.set(SG_RM_EI, 2), w.set(SG_RM_BI, 1);
                        } else {
                            w.pos1 |= 2;
                            w.set(SG_RM_IE, w.d1);
                        }
                    }
                }
            } else {
                *w.mask |= 0x1;
                // A segment that crosses an area's boundary has a piece on either side, so both
                // bits, inside (1) and outside (2), are set.
                if (w.d2 == 2) w.pos1 |= 3;
                if (w.d1 == 2) w.pos2 |= 3;
                if (w.n == 1 && w.d1 == 1) {
                    w.set(SG_RM_II, 1), w.raise(SG_RM_IB, 0), w.set(SG_RM_IE, 1);
                    for (int e = 0; e < 2; ++e) {
                        // Only a part's end point is tested; for other vertices, and for an end on
                        // the boundary, -1 raises nothing.
                        const int in = bits & (e ? 2 : 1) ? strictly_in(A[e], &w.s2) : -1;
                        if (in >= 0) w.raise(in ? SG_RM_BI : SG_RM_BE, 0);
                    }
                } else if (w.n == 1) {
                    w.set(SG_RM_II, 1), w.raise(SG_RM_BI, 0), w.set(SG_RM_EI, 1);
                    for (int e = 0; e < 2; ++e) {
                        const int in = bits & (e ? 8 : 4) ? strictly_in(B[e], w.s1) : -1;
                        if (in >= 0) w.raise(in ? SG_RM_IB : SG_RM_EB, 0);
                    }
                } else if (w.n == 2) {
                    w.raise(SG_RM_BB, 0);
                    for (int cell : {SG_RM_BI, SG_RM_BE, SG_RM_IB, SG_RM_EB}) w.set(cell, 1);
                    for (int cell : {SG_RM_II, SG_RM_IE, SG_RM_EI}) w.set(cell, 2);
                } else {
                    w.raise(SG_RM_II, 0);
                }
            }
            // A part left uncrossed can be judged later by a single point, which would be wrong
            // for one that meets the other shape's segments here.
            c->shell1->crossed = c->shell2->crossed = 1;
        }
    }
    if (closed_part(c->shell1, w.d1)) w.set(SG_RM_BB, -1), w.set(SG_RM_BI, -1), w.set(SG_RM_BE, -1);
    if (closed_part(c->shell2, w.d2)) w.set(SG_RM_BB, -1), w.set(SG_RM_IB, -1), w.set(SG_RM_EB, -1);
    return 0;
}

}  // namespace mv_relate
