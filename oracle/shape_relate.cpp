// The morvane library's own relation test of a staged first shape and a plain second shape:
// it fills the nine-cell matrix and the mask of relation facts that the search methods and
// relation programs read. Segment pairs come from the kernel's sweep; each pair marks the
// points it touches (contact, touched inside, shared either way), and the marks then decide
// what lies inside, outside or along the other shape without testing every point.
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "oracle/shape_routines.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_memory.h"
#include "shape/operations/sg_overlay.h"

namespace mv_relate {

// Point flags.
constexpr uint8_t kContact = 1, kTouched = 2, kSame = 4, kOpposite = 8;

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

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

struct Work {
    SgRelationMask* mask;
    int n;
    SgStagedShape* s1;
    SgStagedShape s2;
    double common = 0;
    std::vector<uint8_t> f1, f2;
    uint8_t pos1 = 0, pos2 = 0;
    int d1, d2;
    SgRelationMatrix* m;
    // Common points found inside segments of either shape, keyed by the segment's first point.
    std::vector<std::pair<int64_t, SgSimpleIntPoint>> x1 = {}, x2 = {};

    void raise(int cell, int d)
    {
        if (m->cell[cell] < d) m->cell[cell] = d;
    }
    void set(int cell, int d) { m->cell[cell] = d; }
    bool empty(int cell) const { return m->cell[cell] < 0; }
    SgShape* a() const { return s1->shape; }
    SgShape* b() const { return s2.shape; }
    uint8_t& flag1(const SgSimpleIntPoint* p) { return f1[static_cast<size_t>(p - a()->points)]; }
    uint8_t& flag2(const SgSimpleIntPoint* p) { return f2[static_cast<size_t>(p - b()->points)]; }
};

// End bits of a pair: 1 a0, 2 a1 end points of R1; 4 b0, 8 b1 of R2 (areas: all).
int end_bits(const Work& w, const SgShellCompareContext* c)
{
    int bits = 0;
    const SgSimpleIntPoint* a0 = c->segment1;
    const SgSimpleIntPoint* b0 = c->segment2;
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
    if (dx > 0 && dy >= 0) return 0;
    if (dx <= 0 && dy > 0) return 1;
    if (dx < 0 && dy <= 0) return 2;
    if (dx >= 0 && dy < 0) return 3;
    return 5;
}

bool in_extent(const SgSimpleIntPoint& p, const SgSimpleIntPoint* s)
{
    return p.x >= std::min(s[0].x, s[1].x) && p.x <= std::max(s[0].x, s[1].x) && p.y >= std::min(s[0].y, s[1].y) &&
           p.y <= std::max(s[0].y, s[1].y);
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
            const bool strictly = (p.x > lx0 && p.x < lx1) || (p.y > ly0 && p.y < ly1);
            if (!strictly) continue;
            const SgSimpleIntPoint* nb;
            if (e == 0) nb = as == ring->first_point ? ring->last_point - 1 : as - 1;
            else nb = as + 1 == ring->last_point ? ring->first_point + 1 : as + 2;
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
    const int k = SgsGetSect(A, B, x);
    for (int i = 0; i < k; ++i) {
        if (!same(x[i], A[0]) && !same(x[i], A[1])) w.x1.emplace_back(A - w.a()->points, x[i]);
        if (!same(x[i], B[0]) && !same(x[i], B[1])) w.x2.emplace_back(B - w.b()->points, x[i]);
    }
}

int linetest(SgShellCompareContext* c)
{
    Work& w = *static_cast<Work*>(c->data);
    const SgSimpleIntPoint* A = c->segment1;
    const SgSimpleIntPoint* B = c->segment2;
    const int bits = end_bits(w, c);
    record_common_points(w, A, B);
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
                w.raise(contact_cell(w.d1 != 1, bits & (bi ? 8 : 4)), 0);
                *w.mask |= 0x4;
                if (w.n > 0) {
                    w.flag1(A) |= kTouched;
                    if (w.d1 == 2) {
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
                if (w.d2 == 2) w.pos1 |= 3;
                if (w.d1 == 2) w.pos2 |= 3;
                if (w.n == 1 && w.d1 == 1) {
                    w.set(SG_RM_II, 1), w.raise(SG_RM_IB, 0), w.set(SG_RM_IE, 1);
                    for (int e = 0; e < 2; ++e) {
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
            c->shell1->crossed = c->shell2->crossed = 1;
        }
    }
    if (closed_part(c->shell1, w.d1)) w.set(SG_RM_BB, -1), w.set(SG_RM_BI, -1), w.set(SG_RM_BE, -1);
    if (closed_part(c->shell2, w.d2)) w.set(SG_RM_BB, -1), w.set(SG_RM_IB, -1), w.set(SG_RM_EB, -1);
    return 0;
}

// Every point of every part, up to its closing point, starts a shared segment.
bool allcommon(const SgStagedShape* s, const std::vector<uint8_t>& f)
{
    for (const SgStagedShell* r = s->shells_first; r < s->shells_end; ++r)
        for (const SgSimpleIntPoint* p = r->first_point; p < r->last_point; ++p)
            if (!(f[static_cast<size_t>(p - s->shape->points)] & (kSame | kOpposite))) return false;
    return s->shells_first < s->shells_end;
}

// Some part has an end point whose flag is 0 or exactly kTouched.
bool check_linear_epflags(const SgStagedShape* s, const std::vector<uint8_t>& f)
{
    for (const SgStagedShell* r = s->shells_first; r < s->shells_end; ++r)
        for (const SgSimpleIntPoint* p : {r->first_point, r->last_point}) {
            const uint8_t v = f[static_cast<size_t>(p - s->shape->points)];
            if (v == 0 || v == kTouched) return true;
        }
    return false;
}

// The linear shape keeps a piece of more than one point that the other does not share.
SgStatus own_piece(SgShape* linear, SgShape* other, bool& has)
{
    has = false;
    SgShape a = *linear, b = *other;
    a.zvalues = b.zvalues = nullptr;
    if ((a.entity & 0xff) == SG_ENTITY_AREA) a.entity = static_cast<int16_t>((a.entity & SG_ENTITY_MULTIPART) | SG_ENTITY_LINE);
    if ((b.entity & 0xff) == SG_ENTITY_AREA) b.entity = static_cast<int16_t>((b.entity & SG_ENTITY_MULTIPART) | SG_ENTITY_LINE);
    SgOverlayResult res{};
    SgShape* points = nullptr;
    const SgStatus st = SgsLinearOverlay(&a, &b, &res, &points);
    if (st == SG_SUCCESS) has = res.first_only && res.first_only->numpts > 1;
    SgsFreeOverlay(&res.block);
    return st;
}

struct Walk {
    bool inside = false, outside = false, shared = false;
};

// Where the midpoint of p and q lies against a staged area, computed exactly on doubled
// coordinates: 1 inside, 0 outside, -1 on its boundary.
int midpoint_in(const SgSimpleIntPoint& p, const SgSimpleIntPoint& q, const SgStagedShape* area)
{
    using i128 = __int128;
    const i128 px = static_cast<i128>(p.x) + q.x, py = static_cast<i128>(p.y) + q.y;
    bool inside = false;
    for (const SgStagedShell* r = area->shells_first; r < area->shells_end; ++r) {
        const SgIntEnvelope& e = r->envelope;
        if (py < 2 * static_cast<i128>(e.miny) || py > 2 * static_cast<i128>(e.maxy) ||
            px > 2 * static_cast<i128>(e.maxx))
            continue;
        for (const SgSimpleIntPoint* s = r->first_point; s < r->last_point; ++s) {
            const i128 ax = 2 * static_cast<i128>(s[0].x), ay = 2 * static_cast<i128>(s[0].y);
            const i128 bx = 2 * static_cast<i128>(s[1].x), by = 2 * static_cast<i128>(s[1].y);
            const i128 cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
            if (cross == 0 && px >= std::min(ax, bx) && px <= std::max(ax, bx) && py >= std::min(ay, by) &&
                py <= std::max(ay, by))
                return -1;
            if ((ay > py) != (by > py) && (cross > 0) == (by > ay)) inside = !inside;
        }
    }
    return inside ? 1 : 0;
}

// Tests the midpoint of every piece of the part's segments that meet the other shape, the
// pieces being cut at the common points found inside the segment. The flag walk tests one
// point per contact, which misses a boundary that passes through the other shape between two
// common points; each piece lies wholly on one side, so its midpoint tells. Stops once done().
template <typename Test, typename Done>
void piece_walk(const SgStagedShell* r, const SgShape* s, const std::vector<uint8_t>& f,
                const std::vector<std::pair<int64_t, SgSimpleIntPoint>>& common, Test test, Done done)
{
    std::vector<SgSimpleIntPoint> cut;
    for (const SgSimpleIntPoint* p = r->first_point; p < r->last_point && !done(); ++p) {
        const int64_t k = p - s->points;
        auto lo = std::lower_bound(common.begin(), common.end(), k,
                                   [](const std::pair<int64_t, SgSimpleIntPoint>& e, int64_t v) { return e.first < v; });
        if (lo == common.end() || lo->first != k) {
            if (!f[static_cast<size_t>(k)] && !f[static_cast<size_t>(k + 1)]) continue;
        }
        cut.assign(1, p[0]);
        for (; lo != common.end() && lo->first == k; ++lo) cut.push_back(lo->second);
        cut.push_back(p[1]);
        // Order the cuts along the segment by their distance from its start.
        auto dist = [p](const SgSimpleIntPoint& c) {
            return static_cast<__int128>(c.x - p->x) * (c.x - p->x) + static_cast<__int128>(c.y - p->y) * (c.y - p->y);
        };
        std::sort(cut.begin() + 1, cut.end() - 1,
                  [&](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return dist(a) < dist(b); });
        for (size_t i = 0; i + 1 < cut.size() && !done(); ++i)
            if (!same(cut[i], cut[i + 1])) test(cut[i], cut[i + 1]);
    }
}

// Visits the points a contact part selects for testing: the point itself, the midpoint of a
// segment, or the next point, as the point flags say.
template <typename Test>
void flag_walk(const SgStagedShell* r, const SgShape* s, const std::vector<uint8_t>& f, Test test, Walk& walk,
               bool area_walk)
{
    auto flag = [&](const SgSimpleIntPoint* p) { return f[static_cast<size_t>(p - s->points)]; };
    for (const SgSimpleIntPoint* p = r->first_point; p <= r->last_point; ++p) {
        const uint8_t v = flag(p);
        if (p == r->last_point) {
            if (!area_walk && v == 0) test(*p, true);
            break;
        }
        const uint8_t next = flag(p + 1);
        if (area_walk) {
            if (v > 3) continue;
            if (v == 3 || (v == 0 && next == 0)) continue;
        } else {
            if (v & (kSame | kOpposite)) continue;
            if (v & kTouched) {
                walk.shared = true;
                if (v == kTouched) test(*p, p == r->first_point);
                continue;
            }
            if (v == 0 && next == 0) continue;
        }
        if (v == kTouched || (v == 0 && next != 0)) {
            test(*p, p == r->first_point);
        } else if (v == kContact) {
            if (next != 0) test(SgSimpleIntPoint{p->x + (p[1].x - p->x) / 2, p->y + (p[1].y - p->y) / 2}, false);
            else test(p[1], p + 1 == r->last_point);
        }
    }
}

void line_against_area(Work& w)
{
    const bool line_first = w.d1 == 1;
    SgStagedShape* line = line_first ? w.s1 : &w.s2;
    SgStagedShape* area = line_first ? &w.s2 : w.s1;
    const std::vector<uint8_t>& f = line_first ? w.f1 : w.f2;
    const int bi = line_first ? SG_RM_BI : SG_RM_IB, be = line_first ? SG_RM_BE : SG_RM_EB;
    Walk walk;
    for (const SgStagedShell* r = line->shells_first; r < line->shells_end; ++r) {
        if (!r->crossed) {
            if (SgsPointInArea(r->first_point, area)) {
                w.set(SG_RM_II, 1);
                w.set(bi, 0);
                walk.inside = true;
            } else {
                w.set(be, 0);
                walk.outside = true;
            }
            continue;
        }
        const SgIntEnvelope& e = r->envelope;
        if (e.minx == e.maxx && e.miny == e.maxy && f[static_cast<size_t>(r->first_point - line->shape->points)])
            continue;
        flag_walk(r, line->shape, f,
                  [&](const SgSimpleIntPoint& p, bool end) {
                      if (SgsPointInArea(&p, area)) {
                          walk.inside = true;
                          if (end) w.set(bi, 0);
                      } else {
                          walk.outside = true;
                          if (end) w.set(be, 0);
                      }
                  },
                  walk, false);
    }
    for (const SgStagedShell* r = line->shells_first; r < line->shells_end && !(walk.inside && walk.outside); ++r) {
        if (!r->crossed) continue;
        piece_walk(
            r, line->shape, f, line_first ? w.x1 : w.x2,
            [&](const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) {
                const int in = midpoint_in(p, q, area);
                if (in > 0) walk.inside = true;
                else if (in == 0) walk.outside = true;
            },
            [&] { return walk.inside && walk.outside; });
    }
    if (walk.shared && walk.inside != walk.outside) {
        SgOverlayResult res{};
        if (SgsLineAreaOverlay(area->shape, line->shape, &res) == SG_SUCCESS) {
            if (walk.inside) {
                if (res.first_only && res.first_only->numpts > 0) walk.outside = true;
            } else if (res.common && res.common->numpts > 0) {
                bool off = false;
                if (own_piece(res.common, area->shape, off) == SG_SUCCESS && off) walk.inside = true;
            }
        }
        SgsFreeOverlay(&res.block);
    }
    if (walk.inside) {
        w.set(SG_RM_II, 1);
        *w.mask |= 0x80;
    }
    if (walk.outside) w.set(line_first ? SG_RM_IE : SG_RM_EI, 1);
    else *w.mask |= line_first ? 0x800 : 0x1000;
}

int shellinside(Work& w, bool a_first)
{
    SgStagedShape* A = a_first ? w.s1 : &w.s2;
    SgStagedShape* B = a_first ? &w.s2 : w.s1;
    const std::vector<uint8_t>& f = a_first ? w.f1 : w.f2;
    const int cell = a_first ? SG_RM_BI : SG_RM_IB;
    int bits = a_first ? w.pos1 : w.pos2;
    const SgIntEnvelope& be = B->shape->envelope;
    // Once inside and outside are both known the answer is settled, but the walk goes on while
    // the boundary-interior cell is still empty: a boundary that runs through the other's
    // interior between two contacts is found only by its tested points.
    for (const SgStagedShell* r = A->shells_first; r < A->shells_end && ((bits & 3) != 3 || w.empty(cell)); ++r) {
        if (!r->crossed) {
            const SgIntEnvelope& e = r->envelope;
            const bool strictly = e.minx > be.minx && e.miny > be.miny && e.maxx < be.maxx && e.maxy < be.maxy;
            if (strictly && SgsPointInArea(r->first_point, B)) {
                w.set(cell, 1);
                bits |= 1;
                // A hole of A inside B: B's interior meets A's exterior. That says nothing of
                // where B's boundary lies.
                if (r->area < 0) w.set(a_first ? SG_RM_EI : SG_RM_IE, 2);
            } else {
                bits |= 2;
            }
            continue;
        }
        for (const SgSimpleIntPoint* p = r->first_point; p < r->last_point; ++p) {
            const uint8_t v = f[static_cast<size_t>(p - A->shape->points)];
            if (v > 3) bits |= (v & kSame) ? 4 : 8;
        }
        Walk unused;
        flag_walk(r, A->shape, f,
                  [&](const SgSimpleIntPoint& p, bool) {
                      if (SgsPointInArea(&p, B)) {
                          bits |= 1;
                          w.set(cell, 1);
                      } else {
                          bits |= 2;
                      }
                  },
                  unused, true);
    }
    for (const SgStagedShell* r = A->shells_first; r < A->shells_end && ((bits & 3) != 3 || w.empty(cell)); ++r) {
        if (!r->crossed) continue;
        piece_walk(
            r, A->shape, f, a_first ? w.x1 : w.x2,
            [&](const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) {
                const int in = midpoint_in(p, q, B);
                if (in > 0) bits |= 1, w.set(cell, 1);
                else if (in == 0) bits |= 2;
            },
            [&] { return (bits & 3) == 3 && !w.empty(cell); });
    }
    // A segment shared in opposite directions lies on the other's boundary with the interiors
    // on either side (the matrix has that already): it is no evidence that the ring lies
    // outside, as it is when the shared edge is one of the other's holes.
    if (bits == 8) return 0;
    switch (bits & ~8) {
    case 1: case 4: case 5: return 1;
    case 2: case 6: return 2;
    default: return 3;
    }
}

void area_against_area(Work& w)
{
    const int e = shellinside(w, false);
    const int f = shellinside(w, true);
    if ((e | f) & 1) {
        w.set(SG_RM_II, 2);
        *w.mask |= 0x80;
    }
    // Within takes a boundary inside and an interior that meets no exterior of the other.
    if ((e | w.pos2) == 1 && w.empty(SG_RM_EI)) *w.mask |= 0x1000;
    if ((f | w.pos1) == 1 && w.empty(SG_RM_IE)) *w.mask |= 0x800;
    else if ((f | w.pos1) & 2) w.set(SG_RM_BE, 1), w.set(SG_RM_IE, 2);
    if ((e | w.pos2) & 2) w.set(SG_RM_EB, 1), w.set(SG_RM_EI, 2);
}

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
            w.set(SG_RM_II, 0);
        } else {
            w.set(p_first ? SG_RM_IE : SG_RM_EI, 0);
        }
    }
    if (!w.empty(SG_RM_II)) *w.mask |= 0x80;
    if (!p_first) {
        if (w.empty(SG_RM_EI)) *w.mask |= 0x1000;
        if (!w.empty(SG_RM_BI)) *w.mask |= 0x200;
    } else {
        if (w.empty(SG_RM_IE)) *w.mask |= 0x800;
        if (!w.empty(SG_RM_IB)) *w.mask |= 0x400;
    }
}

// Both shapes linear or areas, staged: the segment sweep and what follows from its marks.
SgStatus lines_and_areas(Work& w)
{
    SgShape* a = w.a();
    SgShape* b = w.b();
    const bool c1 = linestring_closed(a), c2 = linestring_closed(b);
    w.f1.assign(static_cast<size_t>(a->numpts), 0);
    w.f2.assign(static_cast<size_t>(b->numpts), 0);
    SgsCompareShapes(w.s1, &w.s2, linetest, 1, &w);
    auto by_segment = [](const std::pair<int64_t, SgSimpleIntPoint>& x, const std::pair<int64_t, SgSimpleIntPoint>& y) {
        return x.first < y.first;
    };
    std::stable_sort(w.x1.begin(), w.x1.end(), by_segment);
    std::stable_sort(w.x2.begin(), w.x2.end(), by_segment);
    if (!w.empty(SG_RM_BB)) *w.mask |= 0x100;
    if (!w.empty(SG_RM_II)) *w.mask |= 0x80;
    if (w.n == 0) {
        if (!w.empty(SG_RM_BI)) *w.mask |= 0x200;
        if (!w.empty(SG_RM_IB)) *w.mask |= 0x400;
    }
    const bool all1 = allcommon(w.s1, w.f1), all2 = allcommon(&w.s2, w.f2);
    if (all1 && w.d1 != 2) *w.mask |= 0x800;
    if (all2 && w.d2 != 2) *w.mask |= 0x1000;
    if (all1 && all2) {
        *w.mask |= 0x1802;
        if ((w.d1 == 2) == (w.d2 == 2)) *w.mask |= 0x40;
    }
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
    if (c1) w.set(SG_RM_BB, -1), w.set(SG_RM_BI, -1), w.set(SG_RM_BE, -1);
    if (c2) w.set(SG_RM_BB, -1), w.set(SG_RM_IB, -1), w.set(SG_RM_EB, -1);
    return SG_SUCCESS;
}

SgStatus srch_test(SgStagedShape* first, SgShape* second, SgRelationMask* mask, SgRelationMatrix* m)
{
    SgShape* a = first->shape;
    Work w{mask, 0, first, {}, 0, {}, {}, 0, 0, dimension(a), dimension(second), m};
    w.n = (w.d1 == 2) + (w.d2 == 2);
    *mask = 0x8000;
    for (int& c : m->cell) c = -1;
    const bool c1 = linestring_closed(a), c2 = linestring_closed(second);
    const int d1 = w.d1, d2 = w.d2;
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
