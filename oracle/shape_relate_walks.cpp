// The morvane relation test after the sweep: from the point marks of the segment pairs it
// decides whether the parts of a linear or area shape lie inside, outside or along the other
// shape, testing one point per contact and the midpoints of the pieces between common points
// rather than every point.
#include <algorithm>
#include <utility>
#include <vector>

#include "oracle/shape_relate_work.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_memory.h"
#include "shape/operations/sg_overlay.h"

namespace mv_relate {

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

}  // namespace mv_relate
