// Geometric routines the morvane library exports without calling them itself: a circular arc
// densifier, the relation of a staged shape to a rectangle by search method, the points where
// two shapes' segments meet, a segment comparator, and the point-in-area filters of point
// clusters. All work on integer system coordinates.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "oracle/shape_routines.h"
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace mv_geometry {

// One full turn in radians, the span that SgsArcSegment divides into steps.
constexpr double kTwoPi = 6.283185307179586476925286766559;
// Counted in points: the intersection list starts with room for 20 and grows by 20 each time it is
// full.
constexpr int32_t kListStep = 20;

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

int64_t round_half_up(double v) { return static_cast<int64_t>(v + 0.5); }

// Closed comparison: envelopes that share only an edge or a corner meet.
bool meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}
bool within(const SgIntEnvelope& in, const SgIntEnvelope& out)
{
    return out.minx <= in.minx && out.miny <= in.miny && in.maxx <= out.maxx && in.maxy <= out.maxy;
}
// A single shared side is enough to fail: x from 0 to 5 is not strictly inside x from 0 to 10,
// although within accepts it.
bool strictly_inside(const SgIntEnvelope& in, const SgIntEnvelope& out)
{
    return out.minx < in.minx && out.miny < in.miny && in.maxx < out.maxx && in.maxy < out.maxy;
}

// The rectangle as a shape: a point, a two-point simple line or a closed five-point area.
SgStatus rectangle_shape(const SgIntEnvelope& e, SgShape** out)
{
    SgShape* s = nullptr;
    if (SgStatus st = SgShapeCreate(nullptr, &s)) return st;
    // Five points cover the largest of the three forms, so the branches below need no further
    // allocation.
    if (SgStatus st = SgsShapeAllocate(s, 5, 0, 0)) {
        SgShapeFree(s);
        return st;
    }
    const bool flat_x = e.minx == e.maxx, flat_y = e.miny == e.maxy;
    if (flat_x && flat_y) {
        s->points[0] = {e.minx, e.miny};
        s->numpts = 1;
        s->entity = SG_ENTITY_POINT;
    } else if (flat_x || flat_y) {
        s->points[0] = {e.minx, e.miny};
        s->points[1] = {e.maxx, e.maxy};
        s->numpts = 2;
        s->entity = SG_ENTITY_SIMPLE_LINE;
    } else {
        // Counterclockwise from the lower left corner, with the first corner repeated to close the
        // ring.
        const SgSimpleIntPoint r[5] = {{e.minx, e.miny}, {e.maxx, e.miny}, {e.maxx, e.maxy}, {e.minx, e.maxy}, {e.minx, e.miny}};
        std::copy(r, r + 5, s->points);
        s->numpts = 5;
        s->entity = SG_ENTITY_AREA;
    }
    // The shape is handed over only after it passes verification; on failure it is freed here and
    // the caller's pointer stays untouched. On success the caller must free it.
    if (SgStatus st = SgsShapeVerify(s)) {
        SgShapeFree(s);
        return st;
    }
    *out = s;
    return SG_SUCCESS;
}

// Collects the points of one SgsFindIntersections run and reaches S_linetest through the
// comparison context's data pointer. The list may move when it grows, so only this struct holds
// its current address.
struct Intersections {
    SgSimpleIntPoint* list;
    int32_t count, capacity;
};

int add_point(Intersections& in, const SgSimpleIntPoint& p)
{
    // A full list is enlarged before the write: with 40 points held and room for 40, the 41st
    // first raises the capacity to 60.
    if (in.count == in.capacity) {
        const size_t old_bytes = static_cast<size_t>(in.capacity) * sizeof(SgSimpleIntPoint);
        void* grown = SgsRealloc(in.list, old_bytes + kListStep * sizeof(SgSimpleIntPoint), old_bytes);
        if (!grown) return SG_OUT_OF_MEMORY;
        in.list = static_cast<SgSimpleIntPoint*>(grown);
        in.capacity += kListStep;
    }
    in.list[in.count++] = p;
    return 0;
}

// Callback of SgsCompareShapes for one pair of segments. It records at most one point per pair,
// and its only non-zero result is the out-of-memory status of add_point.
int S_linetest(SgShellCompareContext* c)
{
    auto& in = *static_cast<Intersections*>(c->data);
    const SgSimpleIntPoint* A = c->segment1;
    const SgSimpleIntPoint* B = c->segment2;
    // A segment of zero length has no direction to intersect, so it contributes nothing.
    if (same(A[0], A[1]) || same(B[0], B[1])) return 0;
    // Coincident segments, in the same or opposite direction, have no single meeting point and are
    // left out.
    if ((same(A[0], B[0]) && same(A[1], B[1])) || (same(A[0], B[1]) && same(A[1], B[0]))) return 0;
    SgSimpleIntPoint x{};
    if (SgsLinSect(A, B, &x) == SG_SECT_POINT) return add_point(in, x);
    // Without a single intersection point, the first end found on the other segment stands for the
    // pair. If that happens for (0,0)-(10,0) and (5,0)-(15,0), B's start (5,0) is recorded and
    // (10,0) is not.
    if (SgsPointOnLine(A, &B[0])) return add_point(in, B[0]);
    if (SgsPointOnLine(A, &B[1])) return add_point(in, B[1]);
    if (SgsPointOnLine(B, &A[0])) return add_point(in, A[0]);
    if (SgsPointOnLine(B, &A[1])) return add_point(in, A[1]);
    return 0;
}

// The checks and staging shared by the point-in-area filters; calls keep(i) for every point
// of the point shape inside the area, in order. The count kept, or a status.
template <typename Keep>
int filter_points(SgShape* area, SgShape* points, Keep keep)
{
    // A closed ring needs at least four points, the last repeating the first, so an area of three
    // or fewer is refused.
    if (!area || !points || !(area->entity & SG_ENTITY_AREA) || area->numpts <= 3 ||
        !(points->entity & SG_ENTITY_POINT) || points->numpts < 1)
        return SG_NO_RESULT;
    SgStagedShape st{};
    st.shape = area;
    const SgIntEnvelope window{area->envelope.minx, points->envelope.miny, points->envelope.maxx,
                               points->envelope.maxy};
    if (SgStatus s = SgsStageShape(&st, &window)) return s;
    int kept = 0;
    const SgIntEnvelope& e = area->envelope;
    for (int32_t i = 0; i < points->numpts; ++i) {
        const SgSimpleIntPoint& p = points->points[i];
        // Cheap rejection by envelope before the exact test; points on the envelope's border still
        // go on to it.
        if (p.x < e.minx || p.x > e.maxx || p.y < e.miny || p.y > e.maxy) continue;
        // The slot passed is the count before this point: if points 0 and 2 of three are inside,
        // the calls are keep(0, 0) and keep(2, 1).
        if (SgsPointInArea(&p, &st)) keep(i, kept++);
    }
    SgsFree(st.block);
    return kept;
}

}  // namespace mv_geometry

extern "C" {

// Writes the arc as points into out and returns their number. The sign of n gives the direction,
// positive for growing angles, and its size the steps in a full turn. The caller provides out; |n|
// + 3 entries cover the start, the bounded loop and the end. With centre (0,0), radius 10, start
// (10,0), end (0,10) and n = 8, the result is (10,0), (7,7), (0,10).
int SgsArcSegment(const SgSimpleIntPoint* start, const SgSimpleIntPoint* end, const SgSimpleIntPoint* centre,
                  int32_t n, SgSimpleIntPoint* out, double radius)
{
    using mv_geometry::same;
    int count = 0;
    out[count++] = *start;
    const int32_t steps = n < 0 ? -n : n;
    // Too small or too coarse to densify: the result is just the two ends, even if they are equal.
    if ((radius < 2) || steps < 2) {
        out[count++] = *end;
        return count;
    }
    const double a1 = std::atan2(static_cast<double>(start->y - centre->y), static_cast<double>(start->x - centre->x));
    // Equal ends get equal angles, which the limits below turn into a full circle instead of an
    // empty arc.
    const double a2 = same(*start, *end)
                          ? a1
                          : std::atan2(static_cast<double>(end->y - centre->y), static_cast<double>(end->x - centre->x));
    const double step = mv_geometry::kTwoPi / steps;
    auto put = [&](double angle) {
        const SgSimpleIntPoint p{centre->x + mv_geometry::round_half_up(std::cos(angle) * radius),
                                 centre->y + mv_geometry::round_half_up(std::sin(angle) * radius)};
        // Neighbouring angles can round to the same grid point; the repeat is dropped.
        if (!same(p, out[count - 1])) out[count++] = p;
    };
    // Intermediate points lie at multiples of the step, not at offsets from the start angle.
    // Truncation can land on either side of a1, so the loops below move on until the angle is
    // strictly past the start.
    double angle = std::trunc(a1 / step) * step;
    if (n <= 0) {
        while (angle >= a1) angle -= step;
        const double limit = a1 <= a2 ? a2 - mv_geometry::kTwoPi : a2;
        // At most |n| steps fit in one turn; the bound keeps a NaN radius or angle finite.
        for (int32_t k = 0; angle > limit && k <= steps; ++k, angle -= step) put(angle);
    } else {
        while (angle <= a1) angle += step;
        const double limit = a1 >= a2 ? a2 + mv_geometry::kTwoPi : a2;
        for (int32_t k = 0; angle < limit && k <= steps; ++k, angle += step) put(angle);
    }
    // The end is written exactly as given, not recomputed from the angle.
    if (!same(out[count - 1], *end)) out[count++] = *end;
    return count;
}

int SgsEnvSect(SgStagedShape* staged, const SgIntEnvelope* envelope, SgSearchMethod method)
{
    if (!staged || !staged->shape || !envelope) return SG_INVALID_POINTER;
    const SgShape* s = staged->shape;
    // A single point is answered 1 before the rectangle or method is looked at.
    if (s->entity == SG_ENTITY_POINT) return 1;
    const SgIntEnvelope& se = s->envelope;
    const SgIntEnvelope& r = *envelope;
    switch (method) {
    case 0: case 1: case 13: case 16: return 1;
    case 9: return mv_geometry::within(se, r) ? 1 : 0;
    case 11: return mv_geometry::strictly_inside(se, r) ? 1 : 0;
    case 15: return se.minx == r.minx && se.miny == r.miny && se.maxx == r.maxx && se.maxy == r.maxy ? 1 : 0;
    // Methods 10, 12 and 8 use the envelopes only to rule cases out; when the rectangle fits, the
    // geometry itself must decide below.
    case 10: if (!mv_geometry::within(r, se)) return 0; break;
    case 12: if (!mv_geometry::strictly_inside(r, se)) return 0; break;
    case 8:
        if (!mv_geometry::strictly_inside(r, se)) return mv_geometry::strictly_inside(se, r) ? 1 : 0;
        break;
    default: break;
    }
    SgShape* rect = nullptr;
    if (SgStatus st = mv_geometry::rectangle_shape(r, &rect)) return st;
    SgRelationMask mask = 0;
    SgRelationMatrix matrix{};
    const SgStatus st = SgsSrchComp(staged, rect, 6, &mask, &matrix, 0);
    SgShapeFree(rect);
    // Tested before other statuses, so that a comparison without a result reads as 0 and not as an
    // error.
    if (mask == 0x8000 || st == SG_NO_RESULT) return 0;
    if (st != SG_SUCCESS) return st;
    if (mask == 0x9080) return method >= 2 && method <= 5 ? 0 : 0x1000;
    return 1;
}

int SgsFindIntersections(SgStagedShape* staged, SgShape* second, SgSimpleIntPoint** out, int32_t* count)
{
    if (!out || !count) return SG_INVALID_POINTER;
    *count = 0;
    // Allocated before the inputs are checked, so a return without a result can leave the caller
    // owning a list while the count is 0.
    mv_geometry::Intersections in{static_cast<SgSimpleIntPoint*>(SgsMalloc(mv_geometry::kListStep * sizeof(SgSimpleIntPoint))),
                                  0, mv_geometry::kListStep};
    *out = in.list;
    if (!in.list) return SG_OUT_OF_MEMORY;
    if (!staged || !staged->block || !staged->shape || !second) return SG_NO_RESULT;
    // Shapes with disjoint envelopes skip staging and comparison and succeed with a count of 0.
    if (mv_geometry::meet(staged->shape->envelope, second->envelope)) {
        SgStagedShape st2{};
        st2.shape = second;
        // Memory refused (to the staging or to the growing list) is answered as such: taken
        // for no result, it read as shapes that do not meet.
        if (SgStatus s = SgsStageShape(&st2, &staged->shape->envelope))
            return s == SG_OUT_OF_MEMORY ? s : SG_NO_RESULT;
        const int r = SgsCompareShapes(staged, &st2, mv_geometry::S_linetest, 0, &in);
        SgsFree(st2.block);
        *out = in.list;  // the list may have moved while growing
        if (r != 0) return r == SG_OUT_OF_MEMORY ? r : SG_NO_RESULT;
    }
    if (in.count > 1) {
        // Several segment pairs can report the same point, for instance at a shared vertex.
        // Sorting makes equal points neighbours, which std::unique needs to remove them.
        std::qsort(in.list, static_cast<size_t>(in.count), sizeof(SgSimpleIntPoint), SgsPComp);
        in.count = static_cast<int32_t>(std::unique(in.list, in.list + in.count, mv_geometry::same) - in.list);
    }
    // Success without points gives a null list, so the caller has nothing to free.
    if (in.count == 0) {
        SgsFree(in.list);
        *out = nullptr;
    }
    *count = in.count;
    return SG_SUCCESS;
}

// Orders segments, each two consecutive points, by first point and then by second. Direction
// counts: (0,0)-(5,5) and (5,5)-(0,0) are different.
int SgsLineComp(const void* a, const void* b)
{
    const auto* s = static_cast<const SgSimpleIntPoint*>(a);
    const auto* t = static_cast<const SgSimpleIntPoint*>(b);
    if (int c = SgsPComp(&s[0], &t[0])) return c;
    return SgsPComp(&s[1], &t[1]);
}

// Stores the positions of the points inside the area in ascending order; indexes needs room for as
// many entries as there are points.
int SgsClpip(SgShape* area, SgShape* points, int32_t* indexes)
{
    if (!indexes) return SG_INVALID_POINTER;
    return mv_geometry::filter_points(area, points, [indexes](int32_t i, int k) { indexes[k] = i; });
}

// Compacts the kept points to the front of the shape's own arrays. The slot k never exceeds i, so
// no unread point is overwritten. The shape's numpts is left as it was; the returned count tells
// how many entries are valid.
int SgsPipClust(SgShape* area, SgShape* points)
{
    return mv_geometry::filter_points(area, points, [points](int32_t i, int k) {
        points->points[k] = points->points[i];
        if (points->zvalues) points->zvalues[k] = points->zvalues[i];
        if (points->mvalues) points->mvalues[k] = points->mvalues[i];
    });
}

}  // extern "C"
