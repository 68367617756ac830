/* The overlay driver and the public overlay operations. The driver checks both operands,
 * rescales their coordinates when asked, picks the comparison kind from the pair of entity
 * types, runs the pair overlay or engine for it, and assembles the three outputs: what only
 * the first covers, the common list, what only the second covers. Two areas whose engine
 * cannot settle their topology are tried once more at the finest resolution. Intersection,
 * difference and symmetric difference are thin layers over the driver. */
#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_part_count.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgops {

namespace driver_detail {

/* Sliver thresholds of the area engine: smallest ring kept, and largest squared envelope side
 * over area; shapes generated from a parametric description have rounder, finer rings. */
constexpr double kMinRingArea = 0.5;
constexpr double kMaxElongation = 1e12;
constexpr double kMaxElongationGenerated = 1e8;
/* The largest factor of the coarse retries after the finest resolution fails. */
constexpr int kMaxCoarseFactor = 16;

struct Outputs {
    int32_t* count;
    SgShape* first_only;
    SgShape*** list;
    SgShape* second_only;
    /* Area kind: the one-sided outputs asked for (SG_OVERLAY_FIRST_ONLY, _SECOND_ONLY) that
     * came out empty while their operand's area is not accounted for by the common part. */
    int lost = 0;
};

bool is_point(const SgShape* s) { return (s->entity & 0xff) == SG_ENTITY_POINT; }

/* Frees the common list and sets the count to 0. */
void free_list(Outputs& o)
{
    SgShapeFreeArray(*o.count, *o.list);
    if (*o.count <= 0) SgsFree(*o.list);
    *o.list = nullptr;
    *o.count = 0;
}

/* Empties every output and frees the list: the state after any failure. */
void clear_outputs(Outputs& o)
{
    SgsShapeMakeEmpty(o.first_only);
    SgsShapeMakeEmpty(o.second_only);
    free_list(o);
}

/* Gives a point output its type and verifies it: 0 or a status. */
SgStatus finish_points(SgShape* s)
{
    s->entity = static_cast<int16_t>(s->numpts > 1 ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : SG_ENTITY_POINT);
    return SgsShapeVerify(s);
}

bool less_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

bool contains(const std::vector<SgSimpleIntPoint>& sorted, const SgSimpleIntPoint& p)
{
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), p, less_xy);
    return it != sorted.end() && it->x == p.x && it->y == p.y;
}

/* Kind 0: a point of the first goes to the common shape once per occurrence when the second
 * has it, else to first-only; a point of the second not in the common shape to second-only. */
SgStatus point_point(SgShape* first, SgShape* second, Outputs& o)
{
    if (SgStatus st = S_InitPointOverlay(first, second, o.first_only, o.list, o.second_only)) return st;
    SgShape* common = (*o.list)[0];
    try {
        std::vector<SgSimpleIntPoint> seconds(second->points, second->points + second->numpts);
        std::sort(seconds.begin(), seconds.end(), less_xy);
        for (int32_t i = 0; i < first->numpts; ++i) {
            SgShape* to = contains(seconds, first->points[i]) ? common : o.first_only;
            to->points[to->numpts++] = first->points[i];
        }
        std::vector<SgSimpleIntPoint> commons(common->points, common->points + common->numpts);
        std::sort(commons.begin(), commons.end(), less_xy);
        for (int32_t i = 0; i < second->numpts; ++i)
            if (!contains(commons, second->points[i])) o.second_only->points[o.second_only->numpts++] = second->points[i];
    } catch (const std::bad_alloc&) {
        S_OverlayCleanup(o.first_only, o.list, o.second_only);
        return SG_OUT_OF_MEMORY;
    }
    if (o.first_only->numpts > 0 && finish_points(o.first_only) != SG_SUCCESS) {
        S_OverlayCleanup(o.first_only, o.list, o.second_only);
        return SG_INVALID_SHAPE;
    }
    if (common->numpts == 0) {
        SgShapeFree(common); /* the list's one slot, not yet counted */
        (*o.list)[0] = nullptr;
        free_list(o);
    } else {
        if (finish_points(common) != SG_SUCCESS) {
            S_OverlayCleanup(o.first_only, o.list, o.second_only);
            return SG_INVALID_SHAPE;
        }
        *o.count = 1;
    }
    if (o.second_only->numpts > 0 && finish_points(o.second_only) != SG_SUCCESS) {
        *o.count = 0;
        S_OverlayCleanup(o.first_only, o.list, o.second_only);
        return SG_INVALID_SHAPE;
    }
    return SG_SUCCESS;
}

/* Appends a duplicate of src to the common list as a new shape: 0 or a status. */
SgStatus add_to_list(const SgShape* src, const SgCoordRef* coordref, Outputs& o)
{
    SgShape* s = nullptr;
    if (SgShapeCreate(coordref, &s) != SG_SUCCESS) return SG_OUT_OF_MEMORY;
    if (SgStatus st = SgsShapeDuplicate(src, s)) {
        SgShapeFree(s);
        return st;
    }
    (*o.list)[(*o.count)++] = s;
    return SG_SUCCESS;
}

/* The line engine types its pieces as plain lines whatever their number of parts: a copy with
 * several parts becomes a multipart line, so that its type and every writer see them all. */
SgStatus typed_by_parts(SgStatus st, SgShape* s)
{
    if (st == SG_SUCCESS && s && sgmodel::part_count(s) > 1) s->entity = static_cast<int16_t>(s->entity | SG_ENTITY_MULTIPART);
    return st;
}

/* A line's points with the vertices that lie strictly inside a segment collinear with it
 * added there: where two segments of the line overlap only partly (a line going back over
 * itself part of the way along a segment) both are cut at each other's ends, so that the
 * stretch they share is the same segment twice. Added points carry z and measures
 * interpolated along their segment; inserted[] marks them. */
struct Refined {
    std::vector<SgSimpleIntPoint> pts;
    std::vector<int64_t> z, m;
    std::vector<uint8_t> inserted;
};

bool refine_collinear_overlaps(const SgShape* s, Refined& out)
{
    const SgSimpleIntPoint* pts = s->points;
    const int32_t n = s->numpts;
    struct Seg {
        int64_t dx, dy;  /* direction reduced by its gcd, dx > 0 or dx == 0 < dy */
        __int128 c;      /* dy * x - dx * y, the same for every point of the supporting line */
        int64_t lo, hi;  /* extent along the line: x, or y when the line is vertical */
        int32_t i;
    };
    const auto along = [](const Seg& g, const SgSimpleIntPoint& p) { return g.dx != 0 ? p.x : p.y; };
    std::vector<Seg> segs;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const SgSimpleIntPoint &a = pts[i], &b = pts[i + 1];
        if (SgIsPartSeparator(a) || SgIsPartSeparator(b) || (a.x == b.x && a.y == b.y)) continue;
        int64_t dx = b.x - a.x, dy = b.y - a.y;
        int64_t g = std::gcd(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        dx /= g, dy /= g;
        if (dx < 0 || (dx == 0 && dy < 0)) dx = -dx, dy = -dy;
        Seg seg{dx, dy, static_cast<__int128>(dy) * a.x - static_cast<__int128>(dx) * a.y, 0, 0, i};
        seg.lo = std::min(along(seg, a), along(seg, b)), seg.hi = std::max(along(seg, a), along(seg, b));
        segs.push_back(seg);
    }
    const auto same_line = [](const Seg& a, const Seg& b) { return a.dx == b.dx && a.dy == b.dy && a.c == b.c; };
    std::sort(segs.begin(), segs.end(), [](const Seg& a, const Seg& b) {
        if (a.dx != b.dx) return a.dx < b.dx;
        if (a.dy != b.dy) return a.dy < b.dy;
        if (a.c != b.c) return a.c < b.c;
        return a.lo < b.lo;
    });
    /* For each segment cut, the points to add, in no order yet. */
    std::vector<std::pair<int32_t, SgSimpleIntPoint>> cuts;
    std::vector<std::pair<int64_t, SgSimpleIntPoint>> ends;
    for (size_t first = 0, last = 0; first < segs.size(); first = last) {
        last = first + 1;
        int64_t reach = segs[first].hi;
        bool overlap = false;
        for (; last < segs.size() && same_line(segs[first], segs[last]); ++last) {
            overlap = overlap || segs[last].lo < reach;
            reach = std::max(reach, segs[last].hi);
        }
        if (!overlap) continue;
        ends.clear();
        for (size_t k = first; k < last; ++k)
            for (int32_t j : {segs[k].i, segs[k].i + 1}) ends.emplace_back(along(segs[k], pts[j]), pts[j]);
        std::sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ends.erase(std::unique(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                   ends.end());
        for (size_t k = first; k < last; ++k) {
            auto it = std::upper_bound(ends.begin(), ends.end(), segs[k].lo,
                                       [](int64_t v, const auto& e) { return v < e.first; });
            for (; it != ends.end() && it->first < segs[k].hi; ++it) cuts.emplace_back(segs[k].i, it->second);
        }
    }
    if (cuts.empty()) return false;
    /* Cuts in the order of their segment, and along it in its own direction. */
    std::sort(cuts.begin(), cuts.end(), [pts](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        const SgSimpleIntPoint& o = pts[a.first];
        const auto d = [&o](const SgSimpleIntPoint& p) {
            return (p.x > o.x ? p.x - o.x : o.x - p.x) + (p.y > o.y ? p.y - o.y : o.y - p.y);
        };
        return d(a.second) < d(b.second);
    });
    const bool z = s->zvalues != nullptr, m = s->mvalues != nullptr;
    size_t c = 0;
    for (int32_t i = 0; i < n; ++i) {
        out.pts.push_back(pts[i]);
        out.inserted.push_back(0);
        if (z) out.z.push_back(s->zvalues[i]);
        if (m) out.m.push_back(s->mvalues[i]);
        for (; c < cuts.size() && cuts[c].first == i; ++c) {
            const SgSimpleIntPoint &a = pts[i], &b = pts[i + 1], &p = cuts[c].second;
            const double t = a.x != b.x ? double(p.x - a.x) / double(b.x - a.x) : double(p.y - a.y) / double(b.y - a.y);
            const auto lerp = [t](int64_t u, int64_t v) { return u + std::llround(t * double(v - u)); };
            out.pts.push_back(p);
            out.inserted.push_back(1);
            if (z) out.z.push_back(lerp(s->zvalues[i], s->zvalues[i + 1]));
            /* -1 is no measure: a point between one without keeps none. */
            if (m)
                out.m.push_back(s->mvalues[i] == -1 || s->mvalues[i + 1] == -1 ? -1
                                                                               : lerp(s->mvalues[i], s->mvalues[i + 1]));
        }
    }
    return true;
}

/* See SgsShapeDropRepeatedSegments. */
SgStatus drop_repeated_segments(SgShape* s)
{
    if (!s || s->numpts < 3) return SG_SUCCESS;
    const int base = s->entity & 0xff;
    if (base != SG_ENTITY_LINE && base != SG_ENTITY_SIMPLE_LINE) return SG_SUCCESS;
    try {
        Refined refined;
        const bool cut = refine_collinear_overlaps(s, refined);
        const SgSimpleIntPoint* pts = cut ? refined.pts.data() : s->points;
        const int64_t* zv = cut ? (s->zvalues ? refined.z.data() : nullptr) : s->zvalues;
        const int64_t* mv = cut ? (s->mvalues ? refined.m.data() : nullptr) : s->mvalues;
        const int32_t n = cut ? static_cast<int32_t>(refined.pts.size()) : s->numpts;
        const auto real = [&](int32_t i) { return !SgIsPartSeparator(pts[i]) && !SgIsPartSeparator(pts[i + 1]); };
        const auto key_less = [&](int32_t a, int32_t b) {
            const SgSimpleIntPoint *a0 = &pts[a], *a1 = &pts[a + 1], *b0 = &pts[b], *b1 = &pts[b + 1];
            if (less_xy(*a1, *a0)) std::swap(a0, a1);
            if (less_xy(*b1, *b0)) std::swap(b0, b1);
            if (less_xy(*a0, *b0) || less_xy(*b0, *a0)) return less_xy(*a0, *b0);
            if (less_xy(*a1, *b1) || less_xy(*b1, *a1)) return less_xy(*a1, *b1);
            return a < b;
        };
        std::vector<int32_t> segs;
        for (int32_t i = 0; i + 1 < n; ++i)
            if (real(i) && (pts[i].x != pts[i + 1].x || pts[i].y != pts[i + 1].y)) segs.push_back(i);
        std::sort(segs.begin(), segs.end(), key_less);
        std::vector<uint8_t> drop(static_cast<size_t>(n), 0);
        bool any = false;
        for (size_t k = 1; k < segs.size(); ++k) {
            const SgSimpleIntPoint *a0 = &pts[segs[k - 1]], *a1 = &pts[segs[k - 1] + 1], *b0 = &pts[segs[k]], *b1 = &pts[segs[k] + 1];
            if (less_xy(*a1, *a0)) std::swap(a0, a1);
            if (less_xy(*b1, *b0)) std::swap(b0, b1);
            if (a0->x == b0->x && a0->y == b0->y && a1->x == b1->x && a1->y == b1->y) drop[static_cast<size_t>(segs[k])] = 1, any = true;
        }
        if (!any) return SG_SUCCESS;
        /* The runs of kept segments, each a part. */
        std::vector<int32_t> keep; /* point indices, -1 a separator */
        int32_t run = 0;
        const auto end_run = [&]() {
            if (run == 1) keep.pop_back();
            else if (run > 1) keep.push_back(-1);
            run = 0;
        };
        for (int32_t i = 0; i + 1 < n; ++i) {
            if (!real(i) || drop[static_cast<size_t>(i)]) {
                end_run();
                continue;
            }
            if (run == 0) keep.push_back(i), run = 1;
            keep.push_back(i + 1), ++run;
        }
        end_run();
        if (!keep.empty() && keep.back() == -1) keep.pop_back();
        /* A cut point that ends up inside a kept run is no vertex of the answer. */
        if (cut) {
            std::vector<int32_t> kept;
            for (size_t k = 0; k < keep.size(); ++k) {
                const bool inner = k > 0 && k + 1 < keep.size() && keep[k - 1] >= 0 && keep[k + 1] >= 0;
                if (keep[k] >= 0 && inner && refined.inserted[static_cast<size_t>(keep[k])]) continue;
                kept.push_back(keep[k]);
            }
            keep.swap(kept);
        }
        const bool z = zv != nullptr, m = mv != nullptr;
        std::vector<SgSimpleIntPoint> np;
        std::vector<int64_t> nz, nm;
        for (int32_t i : keep) {
            np.push_back(i < 0 ? SgSimpleIntPoint{-1, 0} : pts[i]);
            if (z) nz.push_back(i < 0 ? 0 : zv[i]);
            if (m) nm.push_back(i < 0 ? 0 : mv[i]);
        }
        if (np.empty()) {
            SgsShapeMakeEmpty(s);
            return SG_SUCCESS;
        }
        const int16_t base = static_cast<int16_t>(s->entity & ~SG_ENTITY_MULTIPART);
        if (SgStatus st = SgsShapeAllocate(s, static_cast<int32_t>(np.size()), z ? 1 : 0, m ? 1 : 0)) return st;
        std::copy(np.begin(), np.end(), s->points);
        if (z) std::copy(nz.begin(), nz.end(), s->zvalues);
        if (m) std::copy(nm.begin(), nm.end(), s->mvalues);
        s->numpts = static_cast<int32_t>(np.size());
        s->entity = base;
        SgsShapeSortStoreFree(s);
        /* The cached length, area and ranges were the walk's: measure the kept stretches afresh
         * (a caller that reads the cached length, as the entry points do, would read the old). */
        s->length = s->area = 0;
        SgsShapeSetCalcFlags(s, 0);
        if (SgStatus st = SgsNvelop(s)) return st;
        SgsShapeSetExtentFlag(s, 1);
        return typed_by_parts(SG_SUCCESS, s);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

/* Kind 5: the line engine's three pieces and its crossing points. */
SgStatus line_line(SgShape* first, SgShape* second, Outputs& o)
{
    SgsShapeMakeEmpty(o.first_only);
    SgsShapeMakeEmpty(o.second_only);
    SgOverlayResult r = {};
    SgShape* crossings = nullptr;
    if (SgStatus st = SgsLinearOverlay(first, second, &r, &crossings)) return st;
    SgStatus st = SG_SUCCESS;
    if (r.first_only) st = typed_by_parts(SgsShapeDuplicate(r.first_only, o.first_only), o.first_only);
    const int slots = (r.common ? 1 : 0) + (crossings ? 1 : 0);
    if (st == SG_SUCCESS && slots) {
        *o.list = static_cast<SgShape**>(SgsCalloc(static_cast<size_t>(slots), sizeof(SgShape*)));
        if (!*o.list) st = SG_OUT_OF_MEMORY;
        for (const SgShape* piece : {r.common, crossings})
            if (st == SG_SUCCESS && piece) st = add_to_list(piece, first->coordref, o);
        if (st == SG_SUCCESS && r.common) st = typed_by_parts(st, (*o.list)[0]);
        /* Crossings that rounded to one grid point are one point. */
        if (st == SG_SUCCESS && crossings) st = drop_repeated_points((*o.list)[*o.count - 1]);
    }
    if (st == SG_SUCCESS && r.second_only)
        st = typed_by_parts(SgsShapeDuplicate(r.second_only, o.second_only), o.second_only);
    SgsFreeOverlay(&r.block);
    return st;
}

/* Verify-or-clean of an area output the engine marked for repair: 0 or a status. */
SgStatus repair(SgShape* s)
{
    if (!(s->flags & SG_FLAG_NEEDS_CLEAN)) return SG_SUCCESS;
    const SgStatus st = SgsShapeVerifyOrClean(s);
    s->flags = static_cast<int16_t>(s->flags & ~SG_FLAG_NEEDS_CLEAN);
    return st;
}

/* Length of the sides of an area, the step from one ring's closing point to the next ring's
 * first point included (an overestimate, which only widens the tolerance below). */
double boundary_length(const SgShape* s)
{
    double length = 0;
    for (int32_t i = 1; i < s->numpts; ++i) {
        const SgSimpleIntPoint &a = s->points[i - 1], &b = s->points[i];
        if (SgIsPartSeparator(a) || SgIsPartSeparator(b)) continue;
        length += std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
    }
    return length;
}

double output_area(const SgShape* s) { return s ? std::fabs(s->area) : 0.0; }

/* The one-sided outputs the flags ask for that the engine left empty while the common part is
 * not their operand as given: its area differs (areas of rings on the grid are whole
 * multiples of half a square unit; the relative term covers the sums' rounding).
 * The vertex-on-segment test takes a vertex within about 0.7 of a unit of a side for one on
 * it, and the side is drawn through it: a vertex of one area near both sides of a corner of
 * the other cuts both there, and the corner folds into a spike out and back, its ground lost
 * before any face is traced; sides drawn out to the other's vertices can gain as much
 * elsewhere. Nothing of the operand is then left outside the other, and the difference would
 * be the collapsed spike, a line. An operand that lies inside the other as given is the
 * common part exactly. */
int lost_outputs(const SgShape* first, const SgShape* second, const SgOverlayResult& r, int flags)
{
    if (!envelopes_meet(first->envelope, second->envelope)) return 0;
    const double common = output_area(r.common);
    const auto moved = [common](const SgShape* operand) {
        const double area = std::fabs(SgsShapeArea(operand));
        return std::fabs(area - common) > 0.25 + 1e-12 * area;
    };
    int lost = 0;
    if ((flags & SG_OVERLAY_FIRST_ONLY) && !r.first_only && moved(first)) lost |= SG_OVERLAY_FIRST_ONLY;
    if ((flags & SG_OVERLAY_SECOND_ONLY) && !r.second_only && moved(second)) lost |= SG_OVERLAY_SECOND_ONLY;
    return lost;
}

/* Whether the engine's three outputs account for each operand's area: what only one operand
 * covers and what both cover make up that operand, give or take what rounding the crossings
 * to the grid moves (each side by less than a unit) and the slivers merged into their
 * neighbours. On a coarse grid the sides of a thin ring can all be drawn through one rounded
 * crossing, so that a lobe of the ring comes back turned over: its sides then bound the
 * ground outside it, and the faces there are labelled inside the operand, which no local test
 * sees; the balance of the areas shows it. */
bool accounts_for_operands(const SgShape* first, const SgShape* second, const SgOverlayResult& r, double ratio)
{
    /* Operands apart come back as copies of themselves. */
    if (!envelopes_meet(first->envelope, second->envelope)) return true;
    const SgShape* operands[2] = {first, second};
    const SgShape* one_sided[2] = {r.first_only, r.second_only};
    for (int i = 0; i < 2; ++i) {
        const SgShape* s = operands[i];
        const double extent = static_cast<double>(std::max(s->envelope.maxx - s->envelope.minx, s->envelope.maxy - s->envelope.miny));
        const double slack = boundary_length(s) + 4 * kMinRingArea + 4 * extent * extent / ratio;
        const double covered = output_area(one_sided[i]) + output_area(r.common);
        if (std::fabs(covered - std::fabs(SgsShapeArea(s))) > slack) return false;
    }
    return true;
}

/* Kind 8: the area engine; only the outputs the flags select are copied out. A failure of an
 * output step (a copy or a repair) is kept: a later step that succeeds does not hide it.
 * balanced: outputs that do not account for the operands' areas are refused as unsettled
 * (SG_NO_RESULT), for the driver to try again at the finest resolution. snapped: the engine
 * also cuts sides at the rounded crossings they pass within half a unit of. kept: the engine's
 * segment tests, kept for or by another attempt on the same operands, or null. */
SgStatus area_area(SgShape* first, SgShape* second, Outputs& o, int flags, bool balanced, bool snapped,
                   sgov::KeptSegmentTests* kept)
{
    SgsShapeMakeEmpty(o.first_only);
    SgsShapeMakeEmpty(o.second_only);
    o.lost = 0;
    const double ratio = (first->flags & SG_FLAG_POINTS_GENERATED) ? kMaxElongationGenerated : kMaxElongation;
    SgOverlayResult r = {};
    if (SgStatus st = sgov::overlay_areas(first, second, &r, kMinRingArea, ratio, snapped, kept)) return st;
    if (balanced && !accounts_for_operands(first, second, r, ratio)) {
        SgsFreeOverlay(&r.block);
        return SG_NO_RESULT;
    }
    o.lost = lost_outputs(first, second, r, flags);
    SgStatus st = SG_SUCCESS;
    const auto keep = [&st](SgStatus s) {
        if (st == SG_SUCCESS) st = s;
    };
    if ((flags & SG_OVERLAY_FIRST_ONLY) && r.first_only) {
        const SgStatus dup = SgsShapeDuplicate(r.first_only, o.first_only);
        keep(dup == SG_SUCCESS ? repair(o.first_only) : dup);
    }
    if (st == SG_SUCCESS && (flags & SG_OVERLAY_COMMON) && r.common) {
        *o.list = static_cast<SgShape**>(SgsCalloc(1, sizeof(SgShape*)));
        SgStatus add = *o.list ? add_to_list(r.common, first->coordref, o) : SG_OUT_OF_MEMORY;
        keep(add == SG_SUCCESS ? repair((*o.list)[0]) : add);
    }
    if (st == SG_SUCCESS && (flags & SG_OVERLAY_SECOND_ONLY) && r.second_only) {
        const SgStatus dup = SgsShapeDuplicate(r.second_only, o.second_only);
        keep(dup == SG_SUCCESS ? repair(o.second_only) : dup);
    }
    SgsFreeOverlay(&r.block);
    return st;
}

bool unsettled(SgStatus st) { return st == SG_NO_RESULT || st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES; }

/* Runs the comparison kind; kinds with the operands exchanged exchange the one-sided outputs. */
SgStatus run_kind(int32_t kind, SgShape* first, SgShape* second, Outputs& o, int flags, bool balanced, bool snapped,
                  sgov::KeptSegmentTests* kept)
{
    switch (kind) {
    case 0: return point_point(first, second, o);
    case 1: return S_OverlayPointLine(first, second, o.count, o.first_only, o.list, o.second_only);
    case 2: return S_OverlayPointLine(second, first, o.count, o.second_only, o.list, o.first_only);
    case 3: return S_OverlayPointPolygon(first, second, o.count, o.first_only, o.list, o.second_only);
    case 4: return S_OverlayPointPolygon(second, first, o.count, o.second_only, o.list, o.first_only);
    case 5: return line_line(first, second, o);
    case 6: return S_OverlayLinePolygon(first, second, o.count, o.first_only, o.list, o.second_only);
    case 7: return S_OverlayLinePolygon(second, first, o.count, o.second_only, o.list, o.first_only);
    case 8: return area_area(first, second, o, flags, balanced, snapped, kept);
    default: return SG_INVALID_SHAPE;
    }
}

/* Settles the outputs the flags asked for (settle_scaled_back): 0 or a status. */
SgStatus settle_outputs(Outputs& o, int flags)
{
    if ((flags & SG_OVERLAY_FIRST_ONLY))
        if (SgStatus st = settle_scaled_back(o.first_only)) return verify_answer(st);
    if ((flags & SG_OVERLAY_SECOND_ONLY))
        if (SgStatus st = settle_scaled_back(o.second_only)) return verify_answer(st);
    if ((flags & SG_OVERLAY_COMMON)) {
        int32_t kept = 0;
        for (int32_t i = 0; i < *o.count; ++i) {
            SgShape* s = (*o.list)[i];
            if (SgStatus st = settle_scaled_back(s)) return verify_answer(st);
            /* A piece that collapsed entirely leaves the list. */
            if (s->entity == SG_ENTITY_NIL) SgShapeFree(s);
            else (*o.list)[kept++] = s;
        }
        *o.count = kept;
        /* A list is never left allocated without shapes. */
        if (kept == 0) free_list(o);
    }
    return SG_SUCCESS;
}

/* Whether an area output verifies as it is: a copy is verified, the output left alone. st:
 * the status of taking the copy. */
int verifies(const SgShape* s, SgStatus* st)
{
    *st = SG_SUCCESS;
    if ((s->entity & 0xff) != SG_ENTITY_AREA) return 1;
    ShapePtr copy;
    if ((*st = copy_shape(s, copy))) return 0;
    return SgsShapeVerify(copy.get()) == SG_SUCCESS;
}

/* The area engine's outputs at the operands' own resolution. The engine rounds every crossing
 * to the grid, and a face's side moved so can cross another side of the face where no node was
 * made: a ring that crosses itself, which the engine marks for repair only where it can tell.
 * An output the flags ask for that does not verify as it is is settled as the scaled ones are
 * (verified, else cleaned); one that cannot be is tried again finer (SG_NO_RESULT). Outputs
 * that verify are left exactly as the engine wrote them. 0 or a status. */
SgStatus settle_unscaled(Outputs& o, int flags)
{
    bool all = true;
    SgStatus st = SG_SUCCESS;
    if (flags & SG_OVERLAY_FIRST_ONLY) all = all && verifies(o.first_only, &st);
    if (all && (flags & SG_OVERLAY_SECOND_ONLY)) all = verifies(o.second_only, &st);
    for (int32_t i = 0; all && (flags & SG_OVERLAY_COMMON) && i < *o.count; ++i) all = verifies((*o.list)[i], &st);
    if (st != SG_SUCCESS) return st;
    if (all) return SG_SUCCESS;
    st = settle_outputs(o, flags);
    return st == SG_SUCCESS || st == SG_OUT_OF_MEMORY ? st : SG_NO_RESULT;
}

/* Scales every output back, then settles those the flags asked for: 0 or a status. */
SgStatus scale_back_outputs(const Factor& k, Outputs& o, int flags)
{
    /* The outputs the flags ask for are read ring by ring on the finer grid. */
    const auto back = [&](SgShape* s, int flag) {
        if (flags & flag) scale_back_output(s, k.f, k.ox, k.oy);
        else S_AdjustShapeResolution(s, k.f, k.ox, k.oy, 0);
    };
    back(o.first_only, SG_OVERLAY_FIRST_ONLY);
    back(o.second_only, SG_OVERLAY_SECOND_ONLY);
    for (int32_t i = 0; i < *o.count; ++i) back((*o.list)[i], SG_OVERLAY_COMMON);
    return settle_outputs(o, flags);
}

SgStatus overlay(SgShape* first, SgShape* second, Outputs& o, int flags, int force, bool snapped = false,
                 sgov::KeptSegmentTests* kept_tests = nullptr);

bool has_area(const SgShape* s) { return (s->entity & 0xff) == SG_ENTITY_AREA && s->numpts > 0; }

/* Outputs the operands' own grid lost (Outputs::lost): the overlay once more at the finest
 * resolution, where no vertex lies near a side it does not lie on, its answer brought back to
 * the grid. Its outputs replace the first ones when every lost output has an area there;
 * otherwise (the ground was a sliver the grid cannot hold, or the attempt failed) the first
 * ones stay. 0 or a status (memory refused). */
SgStatus recover_lost(SgShape* first, SgShape* second, Outputs& o, int flags)
{
    ShapePtr one, two;
    SgStatus st = new_shape(first->coordref, one);
    if (st == SG_SUCCESS) st = new_shape(first->coordref, two);
    if (st != SG_SUCCESS) return st;
    int32_t count = 0;
    SgShape** list = nullptr;
    Outputs finer = {&count, one.get(), &list, two.get()};
    st = overlay(first, second, finer, flags, 1);
    const bool found = st == SG_SUCCESS && (!(o.lost & SG_OVERLAY_FIRST_ONLY) || has_area(one.get())) &&
                       (!(o.lost & SG_OVERLAY_SECOND_ONLY) || has_area(two.get()));
    if (!found) {
        free_list(finer);
        return st == SG_OUT_OF_MEMORY ? st : SG_SUCCESS;
    }
    free_list(o);
    *o.list = list;
    *o.count = count;
    SgsShapeMakeEmpty(o.first_only);
    SgsShapeMakeEmpty(o.second_only);
    if (one->numpts > 0) st = SgsShapeDuplicate(one.get(), o.first_only);
    if (st == SG_SUCCESS && two->numpts > 0) st = SgsShapeDuplicate(two.get(), o.second_only);
    return st;
}

/* Steps 4 to 9 of the driver on checked, distinct, non-nil operands. snapped: the attempt at
 * the operands' own resolution with sides cut at the rounded crossings they pass near, which
 * starts from the segment tests the first attempt kept in kept_tests. */
SgStatus overlay(SgShape* first, SgShape* second, Outputs& o, int flags, int force, bool snapped,
                 sgov::KeptSegmentTests* kept_tests)
{
    if (!SgCoordRefIsEqual(first->coordref, second->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    for (SgShape* s : {first, second}) {
        if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
        if (SgStatus st = ensure_envelope(s)) return st;
    }
    int32_t kind = -1;
    const SgStatus kst = SgsFindComparisonType(first->entity, second->entity, &kind);
    /* Points keep their own coordinates in every output, so a finer grid gains them nothing,
     * while their on-line tests lose precision near 2^53: the point kinds are not rescaled. */
    Factor k;
    if ((force || env_set(SG_ENV_MAX_RESOLUTION)) && kind >= 5) k = factor_rule(first, second);
    if (force >= 2 && k.usable) k.f = force; /* a coarse retry's own factor */
    const bool scaled = k.usable;
    if (scaled) {
        S_AdjustShapeResolution(first, k.f, k.ox, k.oy, 1);
        S_AdjustShapeResolution(second, k.f, k.ox, k.oy, 1);
    }
    SgStatus st = SgCoordRefDuplicate(first->coordref, o.first_only->coordref);
    if (st == SG_SUCCESS) st = SgCoordRefDuplicate(first->coordref, o.second_only->coordref);
    if (st == SG_SUCCESS && kst != SG_SUCCESS) st = SG_INVALID_SHAPE;
    /* Only an attempt that can be made again finer asks the area engine for balanced outputs.
     * The first attempt on the operands' own grid keeps its segment tests: the snapped attempt
     * that follows when its graph folds makes the same tests on the same operands. */
    const bool first_attempt = !scaled && !force && !snapped;
    sgov::KeptSegmentTests own_tests;
    if (first_attempt) kept_tests = &own_tests;
    if (st == SG_SUCCESS) st = run_kind(kind, first, second, o, flags, !scaled && !force, snapped, kept_tests);
    if (scaled) {
        S_AdjustShapeResolution(first, k.f, k.ox, k.oy, 0);
        S_AdjustShapeResolution(second, k.f, k.ox, k.oy, 0);
        if (st == SG_SUCCESS) st = scale_back_outputs(k, o, flags);
    } else if (st == SG_SUCCESS && kind == 8) {
        st = settle_unscaled(o, flags);
        if (st == SG_SUCCESS && !force && o.lost) st = recover_lost(first, second, o, flags);
    }
    if (st != SG_SUCCESS) clear_outputs(o);
    /* Every face a sliver is the same failure on a coarse grid: a thin ring whose vertices lie
     * within half a unit of its other sides has collapsed onto itself at this resolution. */
    const bool collapsed = st == SG_OVERLAY_ALL_SLIVERS;
    if (kind != 8 || !(unsettled(st) || collapsed)) return st;
    /* Two areas the engine could not settle on their own grid. Where their boundaries run
     * within a unit of each other, a side moved by rounding a crossing can pass another
     * crossing on the wrong side and fold the graph: once more on the same grid with sides cut
     * at the rounded crossings they pass near, as snap rounding does. That costs one more pass
     * of the engine's graph (it starts from this attempt's segment tests), where the finest
     * resolution's outputs, read back on the operands' grid,
     * may cross themselves at every such place and take cleaning that grows faster than the
     * overlay. What that attempt cannot settle either (or does not account for the operands'
     * areas) goes on to the finest resolution. */
    if (first_attempt && unsettled(st)) {
        st = overlay(first, second, o, flags, 0, true, kept_tests);
        if (!(unsettled(st) || st == SG_OVERLAY_ALL_SLIVERS)) return st;
    }
    /* Once more at the finest resolution, unless this attempt already was the forced one
     * (scaled or not: the factor would be the same). */
    if (snapped) return st;
    if (!scaled && !force) return overlay(first, second, o, flags, 1);
    if (collapsed) return st;
    /* Unsettled at the finest resolution too: brought back to the operands' grid, sides of an
     * output that nearly coincide with others can come to overlap part of the way, which the
     * repair cannot order (two edges leaving a node along one line). Factors of 2, 4, ... up
     * to kMaxCoarseFactor round the crossings nearer to where the operands' own grid puts
     * them: each is tried in turn until one settles. */
    const int next = force < 2 ? 2 : force * 2;
    if (!scaled || next > kMaxCoarseFactor) return SG_NO_RESULT;
    return overlay(first, second, o, flags, next);
}

} // namespace driver_detail

/* Whether two rings of the area, or one ring twice, pass one x, y: a sort of its points, much
 * cheaper than the staging and self comparison the writers' test of joined runs costs. A ring
 * is taken to close at the next recurrence of its first point; an area with no x, y held by
 * more than its ring's first and closing points has no joined run and no touching rings. */
bool shares_a_vertex(const SgShape* shape)
{
    const SgSimpleIntPoint* p = shape->points;
    const int32_t n = shape->numpts;
    std::vector<uint8_t> ends(static_cast<size_t>(n), 0); /* 1 a ring's first point, 2 its closing one */
    std::vector<int32_t> ring_of(static_cast<size_t>(n), -1);
    int32_t rings = 0;
    for (int32_t i = 0; i < n;) {
        if (SgIsPartSeparator(p[i])) {
            ++i;
            continue;
        }
        int32_t j = i + 1;
        while (j < n && !SgIsPartSeparator(p[j]) && !(p[j].x == p[i].x && p[j].y == p[i].y)) ++j;
        if (j >= n || SgIsPartSeparator(p[j])) return true; /* a ring that does not close: let the full test judge */
        ends[static_cast<size_t>(i)] = 1, ends[static_cast<size_t>(j)] = 2;
        ring_of[static_cast<size_t>(i)] = ring_of[static_cast<size_t>(j)] = rings++;
        i = j + 1;
    }
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        if (!SgIsPartSeparator(p[i])) order.push_back(i);
    std::sort(order.begin(), order.end(), [p](int32_t a, int32_t b) { return driver_detail::less_xy(p[a], p[b]) || (!driver_detail::less_xy(p[b], p[a]) && a < b); });
    for (size_t k = 0; k < order.size();) {
        size_t m = k + 1;
        while (m < order.size() && p[order[m]].x == p[order[k]].x && p[order[m]].y == p[order[k]].y) ++m;
        if (m - k > 2) return true;
        if (m - k == 2) {
            const size_t a = static_cast<size_t>(order[k]), b = static_cast<size_t>(order[k + 1]);
            if (ends[a] != 1 || ends[b] != 2 || ring_of[a] != ring_of[b]) return true;
        }
        k = m;
    }
    return false;
}

/* See writable_answer. */
SgStatus settle_writable(SgShape* shape)
{
    sgmodel::OwnedShape copy;
    SgShape* target = nullptr;
    SgStatus st = sgmodel::area_in_ring_form(shape, copy, target);
    if (st == SG_SUCCESS || st == SG_OUT_OF_MEMORY) return st;
    /* Cleaning rebuilds the rings from the area's sides; an empty shape after a failure. */
    if (sgmodel::clean_area_in_place(shape) == SG_SUCCESS) {
        copy.reset();
        st = sgmodel::area_in_ring_form(shape, copy, target);
        if (st == SG_SUCCESS || st == SG_OUT_OF_MEMORY) return st;
    }
    SgsShapeMakeEmpty(shape);
    return st;
}

SgStatus writable_answer(SgShape* shape)
{
    if (!shape || (shape->entity & 0xff) != SG_ENTITY_AREA) return SG_SUCCESS;
    if (!shares_a_vertex(shape)) return SG_SUCCESS;
    try {
        return settle_writable(shape);
    } catch (const std::bad_alloc&) {
        SgsShapeMakeEmpty(shape);
        return SG_OUT_OF_MEMORY;
    }
}

/* Dimension of an operand for the difference: nil -1, point 0, line 1, area 2; -2 for others. */
int dimension(const SgShape* s)
{
    switch (s->entity & 0xff) {
    case SG_ENTITY_NIL: return -1;
    case SG_ENTITY_POINT: return 0;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: return 1;
    case SG_ENTITY_AREA: return 2;
    default: return -2;
    }
}

} // namespace sgops

extern "C" {

using namespace sgops;

SgStatus S_ShapeOverlay(SgShape* first, SgShape* second, int32_t* count, SgShape* first_only, SgShape*** common,
                        SgShape* second_only, int flags, int force_scaling)
{
    for (const SgShape* s : {first, second, first_only, second_only})
        if (!SgsShapeIsActive(s)) return SG_INVALID_SHAPE_OBJECT;
    if (!count || !common) return SG_INVALID_POINTER;
    /* An output that is also an operand would be emptied before it is read. */
    if (first_only == first || first_only == second || second_only == first || second_only == second)
        return SG_INVALID_POINTER;
    if ((first_only->flags | second_only->flags) & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    *count = 0;
    *common = nullptr;
    if (first->entity == SG_ENTITY_NIL || second->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    if (first == second) {
        /* Each operand is scaled in place by itself: one record twice gets a copy. */
        ShapePtr copy;
        if (SgStatus st = copy_shape(second, copy)) return st;
        return S_ShapeOverlay(first, copy.get(), count, first_only, common, second_only, flags, force_scaling);
    }
    driver_detail::Outputs o = {count, first_only, common, second_only};
    try {
        return driver_detail::overlay(first, second, o, flags, force_scaling);
    } catch (const std::bad_alloc&) {
        driver_detail::clear_outputs(o);
        return SG_OUT_OF_MEMORY;
    }
}

SgStatus SgShapeOverlay(SgShape* first, SgShape* second, int32_t* count, SgShape* first_only, SgShape*** common,
                        SgShape* second_only)
{
    SgStatus st = S_ShapeOverlay(first, second, count, first_only, common, second_only,
                                 SG_OVERLAY_FIRST_ONLY | SG_OVERLAY_COMMON | SG_OVERLAY_SECOND_ONLY, 0);
    if (st != SG_SUCCESS) return st;
    st = writable_answer(first_only);
    if (st == SG_SUCCESS) st = writable_answer(second_only);
    for (int32_t i = 0; st == SG_SUCCESS && i < *count; ++i) st = writable_answer((*common)[i]);
    if (st != SG_SUCCESS) {
        driver_detail::Outputs o = {count, first_only, common, second_only};
        driver_detail::clear_outputs(o);
    }
    return st;
}

static SgStatus intersection(SgShape* first, SgShape* second, int32_t* count, SgShape*** common)
{
    if (!SgsShapeIsActive(first) || !SgsShapeIsActive(second)) return SG_INVALID_SHAPE_OBJECT;
    for (SgShape* s : {first, second})
        if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    ShapePtr one, two;
    if (SgStatus st = new_shape(first->coordref, one)) return st;
    if (SgStatus st = new_shape(first->coordref, two)) return st;
    SgStatus st = S_ShapeOverlay(first, second, count, one.get(), common, two.get(), SG_OVERLAY_COMMON, 0);
    if (st != SG_SUCCESS || *count != 0) return st;
    const bool areas = (first->entity & 0xff) == SG_ENTITY_AREA || (second->entity & 0xff) == SG_ENTITY_AREA;
    if (!areas || first->entity == SG_ENTITY_NIL || second->entity == SG_ENTITY_NIL ||
        !envelopes_meet(first->envelope, second->envelope))
        return SG_SUCCESS;
    /* Nothing in common although the envelopes meet: what the boundaries share (areas that
     * only touch give their shared edges and touching points). */
    ShapePtr lines[2];
    SgShape* pair[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        if ((pair[i]->entity & 0xff) != SG_ENTITY_AREA) continue;
        if ((st = new_shape(pair[i]->coordref, lines[i]))) return st;
        if ((st = boundary_lines(pair[i], lines[i].get()))) return st;
        pair[i] = lines[i].get();
    }
    st = S_ShapeOverlay(pair[0], pair[1], count, one.get(), common, two.get(), SG_OVERLAY_COMMON, 0);
    if (st != SG_SUCCESS || *count == 0 || !lines[0] || !lines[1]) return st;
    /* Two areas whose boundaries meet: their intersection may have collapsed on the grid into
     * lines the boundaries' meeting does not show. */
    return collapsed_intersection(first, second, lines[0].get(), lines[1].get(), count, common);
}

static SgStatus difference(SgShape* first, SgShape* second, SgShape* result)
{
    for (const SgShape* s : {first, second, result})
        if (!SgsShapeIsActive(s)) return SG_INVALID_SHAPE_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (result == first || result == second) return SG_INVALID_POINTER;
    if (SgStatus st = SgCoordRefDuplicate(first->coordref, result->coordref)) return st;
    SgsShapeMakeEmpty(result);
    const int d1 = dimension(first), d2 = dimension(second);
    if (d1 == -2 || d2 == -2) return SG_INVALID_ENTITY_TYPE;
    if (d1 > d2) return SgsShapeDuplicate(first, result);
    for (SgShape* s : {first, second})
        if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    ShapePtr scratch;
    if (SgStatus st = new_shape(first->coordref, scratch)) return st;
    int32_t count = 0;
    SgShape** list = nullptr;
    /* Of an area, an area or nothing is left: a sliver thinner than the grid holds leaves
     * nothing, not the line it collapses to. */
    const SgStatus st = S_ShapeOverlay(first, second, &count, result, &list, scratch.get(), SG_OVERLAY_FIRST_ONLY, 0);
    SgShapeFreeArray(count, list);
    return st;
}

static SgStatus symmetrical_difference(SgShape* first, SgShape* second, SgShape* result)
{
    for (const SgShape* s : {first, second, result})
        if (!SgsShapeIsActive(s)) return SG_INVALID_SHAPE_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (result == first || result == second) return SG_INVALID_POINTER;
    for (SgShape* s : {first, second})
        if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    if (SgStatus st = SgCoordRefDuplicate(first->coordref, result->coordref)) return st;
    SgsShapeMakeEmpty(result);
    const bool nil1 = first->entity == SG_ENTITY_NIL, nil2 = second->entity == SG_ENTITY_NIL;
    if (nil1 && nil2) return SG_SUCCESS;
    if (nil1 != nil2) return SgsShapeDuplicate(nil1 ? second : first, result);
    /* A line and a simple line are overlaid as two lines; the simple one is restored after. */
    SgShape* simple = nullptr;
    const int b1 = first->entity & 0xff, b2 = second->entity & 0xff;
    if (b1 != b2) {
        if ((b1 | b2) != (SG_ENTITY_LINE | SG_ENTITY_SIMPLE_LINE)) return SG_INCOMPATIBLE_SHAPES;
        simple = b1 == SG_ENTITY_SIMPLE_LINE ? first : second;
    }
    ShapePtr one, two;
    if (SgStatus st = new_shape(first->coordref, one)) return st;
    if (SgStatus st = new_shape(first->coordref, two)) return st;
    if (simple) simple->entity = static_cast<int16_t>(simple->entity - 2);
    int32_t count = 0;
    SgShape** list = nullptr;
    SgStatus st = S_ShapeOverlay(first, second, &count, one.get(), &list, two.get(),
                                 SG_OVERLAY_FIRST_ONLY | SG_OVERLAY_SECOND_ONLY, 0);
    if (simple) simple->entity = static_cast<int16_t>(simple->entity + 2);
    SgShapeFreeArray(count, list);
    if (st != SG_SUCCESS) return st;
    if (one->numpts > 0) {
        st = SgsShapeDuplicate(one.get(), result);
        if (st == SG_SUCCESS && two->numpts > 0) {
            st = SgsShapeAddPart(two.get(), result);
            if (st == SG_SUCCESS) st = verify_answer(SgsShapeVerify(result));
            /* Crossings rounded to the grid can leave the two parts of areas sharing a stretch
             * of side, or crossing where a side moved to its rounded crossing, and verification
             * refuses them: the answer is their union. */
            if (st != SG_SUCCESS && st != SG_OUT_OF_MEMORY && b1 == SG_ENTITY_AREA) {
                SgsShapeMakeEmpty(result);
                st = verify_answer(SgShapeUnion(one.get(), two.get(), result));
            }
        }
    } else if (two->numpts > 0) {
        st = SgsShapeDuplicate(two.get(), result);
    }
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(result);
    return st;
}

/* The public forms: the answer, made writable (writable_answer). */
SgStatus SgShapeIntersect(SgShape* first, SgShape* second, int32_t* count, SgShape*** common)
{
    SgStatus st = intersection(first, second, count, common);
    if (st != SG_SUCCESS) return st;
    for (int32_t i = 0; st == SG_SUCCESS && i < *count; ++i) st = writable_answer((*common)[i]);
    if (st != SG_SUCCESS) {
        SgShapeFreeArray(*count, *common);
        *common = nullptr;
        *count = 0;
    }
    return st;
}

SgStatus SgShapeDifference(SgShape* first, SgShape* second, SgShape* result)
{
    const SgStatus st = difference(first, second, result);
    return st == SG_SUCCESS ? writable_answer(result) : st;
}

SgStatus SgShapeSymmetricalDifference(SgShape* first, SgShape* second, SgShape* result)
{
    const SgStatus st = symmetrical_difference(first, second, result);
    return st == SG_SUCCESS ? writable_answer(result) : st;
}

SgStatus SgsShapeDropRepeatedSegments(SgShape* shape) { return sgops::driver_detail::drop_repeated_segments(shape); }

} // extern "C"
