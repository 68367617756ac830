/* Convex hull in integer system coordinates, without angles. The points touching the
 * envelope are collected side by side (left top to bottom, bottom left to right, right bottom
 * to top, top right to left); between two consecutive envelope points on different sides the
 * hull can only bulge out over the chord joining them, so only the points strictly outside that
 * chord are sorted along the side and walked as a monotone chain. Points collinear with a hull
 * edge stay in the ring when they follow one another; sides are exact (128-bit products). */
#include "shape/operations/sg_convex_hull.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace sghull {

using Point = SgSimpleIntPoint;

/* Envelope sides, in the order the hull visits them. */
enum Side : int32_t { kLeft = 0, kBottom = 1, kRight = 2, kTop = 3 };

/* One entry of the extreme list: an input point and the side it was collected for. */
struct Extreme {
    const Point* p;
    int32_t side;
};

inline int compare(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

/* Order by x (SX 1 ascending, -1 descending), then by y likewise. */
template <int SX, int SY>
inline int order(const Point* a, const Point* b)
{
    if (const int c = compare(a->x, b->x)) return SX * c;
    return SY * compare(a->y, b->y);
}

template <int SX, int SY>
void sort_by(const Point** first, const Point** last)
{
    std::sort(first, last, [](const Point* a, const Point* b) { return order<SX, SY>(a, b) < 0; });
}

/* The orders of `comps` by index: left, bottom, right, top. */
using Sorter = void (*)(const Point**, const Point**);
constexpr Sorter kSorters[4] = {sort_by<1, -1>, sort_by<1, 1>, sort_by<-1, 1>, sort_by<-1, -1>};

/* The order a gap's candidates are walked in, by the side of the gap's end: a gap closing
 * on the left side runs along the top, one closing on the bottom along the left, and so on. */
constexpr int kGapOrder[4] = {3, 0, 1, 2};

/* Sign of the cross product (b - a) x (p - a): 1 when p lies left of a -> b, -1 right, 0 on
 * the line. Exact for every coordinate of the system range. */
inline int side(const Point& a, const Point& b, const Point& p)
{
    const __int128 v = static_cast<__int128>(b.x - a.x) * (p.y - a.y) - static_cast<__int128>(p.x - a.x) * (b.y - a.y);
    return (v > 0) - (v < 0);
}

inline bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

/* Appends the points of one side to the extreme list and sorts them along it. */
template <typename Match>
int32_t collect_side(const SgShape* s, Side which, Match match, Extreme* list, int32_t at, const Point** scratch)
{
    int32_t k = 0;
    for (int32_t i = 0; i < s->numpts; ++i)
        if (match(s->points[i])) scratch[k++] = &s->points[i];
    if (k > 1) kSorters[which](scratch, scratch + k);
    for (int32_t i = 0; i < k; ++i) list[at + i] = {scratch[i], which};
    return at + k;
}

/* The extreme list: the envelope's sides in walking order, consecutive repeats dropped and
 * the first entry appended again. Answers its length (0 for fewer than 2 side points). */
int32_t build_extremes(const SgShape* s, Extreme* list, const Point** scratch)
{
    const SgIntEnvelope& e = s->envelope;
    int32_t n = 0;
    n = collect_side(s, kLeft, [&](const Point& p) { return p.x == e.minx; }, list, n, scratch);
    n = collect_side(s, kBottom, [&](const Point& p) { return p.y == e.miny && p.x != e.minx; }, list, n, scratch);
    n = collect_side(s, kRight, [&](const Point& p) { return p.x == e.maxx && p.y != e.miny; }, list, n, scratch);
    n = collect_side(
        s, kTop, [&](const Point& p) { return p.y == e.maxy && p.x != e.minx && p.x != e.maxx; }, list, n, scratch);
    if (n < 2) return 0;
    int32_t kept = 1;
    for (int32_t i = 1; i < n; ++i)
        if (!same(*list[i].p, *list[kept - 1].p)) list[kept++] = list[i];
    list[kept++] = list[0];
    return kept;
}

/* The hull ring as it is written into the result's point array. */
class Ring {
public:
    Ring(Point* out, int32_t capacity) : out_(out), capacity_(capacity) {}

    void push(const Point& p)
    {
        if (count_ < capacity_) out_[count_] = p;
        ++count_;
    }
    const Point& last() const { return out_[count_ - 1]; }
    int32_t count() const { return count_; }
    bool overflowed() const { return count_ > capacity_; }

    /* The hull between the last point written (L) and the gap's end g over the candidates,
     * sorted along the gap. A monotone chain: a candidate is kept while no later one lies
     * strictly right of the edge into it, so collinear runs stay and repeats are skipped.
     * g itself is not written; it opens the next run. */
    void wrap(const Point* const* candidates, int32_t n, const Point& g)
    {
        const int32_t base = count_ - 1;
        for (int32_t i = 0; i < n; ++i) {
            const Point& c = *candidates[i];
            if (same(c, last())) continue;
            pop_right_turns(base, c);
            push(c);
            if (overflowed()) return;
        }
        pop_right_turns(base, g);
    }

private:
    void pop_right_turns(int32_t base, const Point& next)
    {
        while (count_ - 1 > base && side(out_[count_ - 2], out_[count_ - 1], next) < 0) --count_;
    }

    Point* out_;
    int32_t capacity_;
    int32_t count_ = 0;
};

/* The input points strictly right of L -> g, separators excepted. L lies on the envelope's
 * side `from`, g on the side `to`. When the walk turns one corner between them, the part of
 * the envelope right of L -> g is the triangle L, corner, g, inside the box spanned by L and
 * g: only points within that box get the exact side test. Across more sides every point does. */
int32_t gap_candidates(const SgShape* s, const Point& l, int32_t from, const Point& g, int32_t to, const Point** out)
{
    int64_t lox = INT64_MIN, hix = INT64_MAX, loy = INT64_MIN, hiy = INT64_MAX;
    if ((to - from + 4) % 4 == 1) {
        lox = std::min(l.x, g.x), hix = std::max(l.x, g.x);
        loy = std::min(l.y, g.y), hiy = std::max(l.y, g.y);
    }
    int32_t k = 0;
    for (int32_t i = 0; i < s->numpts; ++i) {
        const Point& p = s->points[i];
        if (p.x < lox || p.x > hix || p.y < loy || p.y > hiy) continue;
        if (!SgIsPartSeparator(p) && side(l, g, p) < 0) out[k++] = &p;
    }
    return k;
}

/* Walks the extreme list, writing each side's run and the hull over each gap between runs. */
void walk(const SgShape* s, const Extreme* list, int32_t length, Ring& ring, const Point** candidates)
{
    int32_t i = 0;
    while (i < length && !(i > 0 && list[i].side == kLeft)) {
        const int32_t run = list[i].side;
        ring.push(*list[i].p);
        // The appended first entry closes the walk even inside a left run.
        for (++i; i < length - 1 && list[i].side == run; ++i) ring.push(*list[i].p);
        if (i >= length || ring.overflowed()) return;
        const Point l = ring.last();
        const Point& g = *list[i].p;
        if (l.x == g.x || l.y == g.y) continue;
        const int32_t n = gap_candidates(s, l, run, g, list[i].side, candidates);
        if (n == 0) continue;
        if (n > 1) kSorters[kGapOrder[list[i].side]](candidates, candidates + n);
        ring.wrap(candidates, n, g);
    }
}

/* A ring whose points all lie on one line (points along one axis) becomes the simple line
 * from its first point, an end of that line, to the farthest point. Answers the new count,
 * or 0 when the ring encloses an area. */
int32_t collinear_line(Point* pts, int32_t count)
{
    const Point& a = pts[0];
    int32_t other = -1;
    for (int32_t i = 1; i < count; ++i) {
        if (other < 0) {
            if (!same(pts[i], a)) other = i;
        } else if (side(a, pts[other], pts[i]) != 0) {
            return 0;
        }
    }
    if (other < 0) return 0;
    int32_t far = other;
    int64_t far_length = 0;
    for (int32_t i = 1; i < count; ++i) {
        const int64_t d = std::llabs(pts[i].x - a.x) + std::llabs(pts[i].y - a.y);
        if (d > far_length) far_length = d, far = i;
    }
    pts[1] = pts[far];
    return 2;
}

/* Whether a closed ring is a plain convex ring: no repeated point, a left turn or a straight
 * continuation (never a reversal) at every vertex, at least one left turn, and x rising and
 * falling once around it, so that it turns around once. Such a ring is simple and runs
 * counterclockwise: verification would orient nothing, find no crossing and rebuild nothing.
 * The same walk gathers the ring's envelope into `envelope`. */
bool plain_convex_ring(const Point* pts, int32_t count, SgIntEnvelope& envelope)
{
    if (count < 4 || !same(pts[0], pts[count - 1])) return false;
    const int32_t n = count - 1;
    bool turned = false;
    int first_dx = 0, last_dx = 0, changes = 0;
    SgIntEnvelope e{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int32_t i = 0; i < n; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[i + 1];
        const Point& c = pts[i + 2 <= n ? i + 2 : 1];
        if (same(a, b)) return false;
        const int turn = side(a, b, c);
        if (turn < 0) return false;
        if (turn > 0) {
            turned = true;
        } else {
            const __int128 along = static_cast<__int128>(b.x - a.x) * (c.x - b.x) + static_cast<__int128>(b.y - a.y) * (c.y - b.y);
            if (along <= 0) return false;
        }
        e.minx = std::min(e.minx, b.x);
        e.maxx = std::max(e.maxx, b.x);
        e.miny = std::min(e.miny, b.y);
        e.maxy = std::max(e.maxy, b.y);
        const int dx = (b.x > a.x) - (b.x < a.x);
        if (dx == 0) continue;
        if (first_dx == 0) first_dx = dx;
        else if (dx != last_dx) ++changes;
        last_dx = dx;
    }
    if (last_dx != first_dx) ++changes;
    envelope = e;
    return turned && changes == 2;
}

/* What verification gives a plain convex ring: its envelope and ranges, and its cached area
 * and length, all marked valid (unless not `measured`: the envelope alone). The envelope is the one found by the ring's check; area and
 * length are summed over the one ring from its first point to the closing one, the order the
 * general measures take for a single ring, so the values are the same to the bit. A ring
 * holding a negative coordinate (a separator or deleted mark among them) is left to the
 * general normalisation, which reports it. */
SgStatus settle_plain_ring(SgShape* r, const SgIntEnvelope& envelope, bool measured)
{
    if (envelope.minx < 0 || envelope.miny < 0) {
        if (const SgStatus st = SgsNvelop(r)) return st;
    } else {
        // The ranges a normalisation of a ring without z or measures starts and ends with.
        r->envelope = envelope;
        r->zmin = r->zmax = 0;
        r->mmin = r->mmax = -1;
    }
    r->flags = static_cast<int16_t>(r->flags & ~(SG_FLAG_INCLUSIONS_ARE_RINGS | SG_FLAG_TRUSTED));
    if (!measured) {
        SgsShapeSetExtentFlag(r, 1);
        return SG_SUCCESS;
    }
    const Point* closing = r->points + r->numpts - 1;
    r->area = SgsShellArea(r->points, closing);
    r->length = SgsPathLength(r->points, closing);
    SgsShapeSetCalcFlags(r, 1);
    return SG_SUCCESS;
}

/* The envelope of a shape's points, separators excepted (at least one point). */
SgIntEnvelope points_envelope(const SgShape* s)
{
    SgIntEnvelope e{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int32_t i = 0; i < s->numpts; ++i) {
        const Point& p = s->points[i];
        if (SgIsPartSeparator(p)) continue;
        e.minx = std::min(e.minx, p.x), e.maxx = std::max(e.maxx, p.x);
        e.miny = std::min(e.miny, p.y), e.maxy = std::max(e.maxy, p.y);
    }
    return e;
}

void drop_zm(SgShape* s)
{
    SgsFree(s->zvalues);
    SgsFree(s->mvalues);
    s->zvalues = nullptr;
    s->mvalues = nullptr;
}

/* Types the hull ring by its point count: a point, a simple line, or the area. */
void settle_type(SgShape* r)
{
    if (r->numpts == 1) {
        r->entity = SG_ENTITY_POINT;
    } else if (r->numpts <= 3) {
        // The ring a, b, a of collinear input is the line a, b.
        r->numpts = 2;
        r->entity = SG_ENTITY_SIMPLE_LINE;
    } else if (const int32_t n = collinear_line(r->points, r->numpts)) {
        r->numpts = n;
        r->entity = SG_ENTITY_SIMPLE_LINE;
    }
}

/* Inputs of up to two points: the input itself, two distinct points as a simple line. */
SgStatus copy_small(SgShape* input, SgShape* result)
{
    SgsCoordRefMemcpy(result->coordref, input->coordref);
    const SgStatus st = SgsShapeDuplicate(input, result);
    drop_zm(result);
    if (st == SG_SUCCESS && result->numpts == 2 && !same(result->points[0], result->points[1])) {
        result->entity = SG_ENTITY_SIMPLE_LINE;
        // Cached measures of the input's type (a multipoint's zero length) do not hold for a line.
        SgsShapeSetAreaFlag(result, 0);
        SgsShapeSetLengthFlag(result, 0);
    }
    return st;
}

}  // namespace sghull

extern "C" {

int S_leftcomp(const void* a, const void* b)
{
    return sghull::order<1, -1>(*static_cast<const SgSimpleIntPoint* const*>(a),
                                *static_cast<const SgSimpleIntPoint* const*>(b));
}

int S_bottomcomp(const void* a, const void* b)
{
    return sghull::order<1, 1>(*static_cast<const SgSimpleIntPoint* const*>(a),
                               *static_cast<const SgSimpleIntPoint* const*>(b));
}

int S_rightcomp(const void* a, const void* b)
{
    return sghull::order<-1, 1>(*static_cast<const SgSimpleIntPoint* const*>(a),
                                *static_cast<const SgSimpleIntPoint* const*>(b));
}

int S_topcomp(const void* a, const void* b)
{
    return sghull::order<-1, -1>(*static_cast<const SgSimpleIntPoint* const*>(a),
                                 *static_cast<const SgSimpleIntPoint* const*>(b));
}

SgStatus SgsCvexHull(SgShape* input, SgShape* result)
{
    using namespace sghull;
    const int32_t n = input->numpts;
    if (n < 3) return SG_NO_RESULT;
    // One block: the extreme list (room for twice the points and the closing entry), then the
    // scratch references for sorting a side or a gap's candidates. Small inputs use a block on
    // the stack; every entry is written before it is read.
    const size_t list_room = 2 * static_cast<size_t>(n) + 1;
    const size_t bytes = list_room * sizeof(Extreme) + static_cast<size_t>(n) * sizeof(const Point*);
    alignas(Extreme) unsigned char local[4096];
    auto* block = bytes <= sizeof local ? local : static_cast<unsigned char*>(SgsMalloc(bytes));
    if (!block) return SG_OUT_OF_MEMORY;
    auto* list = reinterpret_cast<Extreme*>(block);
    auto* scratch = reinterpret_cast<const Point**>(block + list_room * sizeof(Extreme));
    SgStatus st = SG_NO_RESULT;
    if (const int32_t length = build_extremes(input, list, scratch)) {
        Ring ring(result->points, result->capacity);
        walk(input, list, length, ring, scratch);
        if (ring.count() > 0 && !same(ring.last(), *list[0].p)) ring.push(*list[0].p);
        if (ring.overflowed()) {
            st = SG_TOO_MANY_POINTS;
        } else {
            result->numpts = ring.count();
            result->entity = SG_ENTITY_AREA;
            result->envelope = input->envelope;
            st = SG_SUCCESS;
        }
    }
    if (block != local) SgsFree(block);
    return st;
}

}  // extern "C"

namespace sghull {

/* The hull into the result; `measured` caches the area and length of a plain convex ring. */
SgStatus generate(SgShape* input, SgShape* result, bool measured)
{
    if (!SgsShapeIsActive(input) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!SgsShapeIsExtentFlagSet(input)) {
        const SgStatus st = SgsNvelop(input);
        if (st == SG_NO_RESULT) return SG_SHAPE_INTEGRITY_ERROR;
        if (st != SG_SUCCESS) return st;
        SgsShapeSetExtentFlag(input, 1);
    }
    SgsShapeMakeEmpty(result);
    // A circle, ellipse or wedge whose points are not generated yet holds none: its hull is
    // that of the points it generates, not a copy of the record.
    const bool ungenerated = SgShapeIsParametric(input) && !SgsShapeArePointsGenerated(input);
    if (input->numpts <= 2 && !ungenerated) return copy_small(input, result);
    SgStatus st = SgsShapeGenerateParametricPts(input);
    if (st != SG_SUCCESS) return st;
    if (input->numpts > INT32_MAX / 2) return SG_OUT_OF_MEMORY;
    drop_zm(result);
    if ((st = SgsShapeAllocate(result, 2 * input->numpts, 0, 0)) != SG_SUCCESS) return st;
    // A circle's, ellipse's or wedge's envelope comes from its parameters, and its generated
    // points need not reach every side of it: the walk takes the envelope of those points.
    SgShape generated;
    SgShape* walked = input;
    if (SgShapeIsParametric(input)) {
        generated = *input;
        generated.envelope = points_envelope(input);
        walked = &generated;
    }
    st = SgsCvexHull(walked, result);
    if (st == SG_SUCCESS) {
        settle_type(result);
        // A plain convex ring, the usual hull, is already in verified form: only its measures
        // are settled, which spares the general verification's sweep.
        SgIntEnvelope envelope{};
        const bool plain =
            result->entity == SG_ENTITY_AREA && plain_convex_ring(result->points, result->numpts, envelope);
        st = plain ? settle_plain_ring(result, envelope, measured) : SgsShapeVerify(result);
    }
    if (st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR) st = SG_INVALID_SHAPE;
    if (st != SG_SUCCESS) {
        SgsShapeMakeEmpty(result);
        return st;
    }
    SgsCoordRefMemcpy(result->coordref, input->coordref);
    return SG_SUCCESS;
}

}  // namespace sghull

extern "C" {

SgStatus SgShapeGenerateConvexHull(SgShape* input, SgShape* result)
{
    return sghull::generate(input, result, true);
}

SgStatus SgsGenerateConvexHullUnmeasured(SgShape* input, SgShape* result)
{
    return sghull::generate(input, result, false);
}

}  // extern "C"
