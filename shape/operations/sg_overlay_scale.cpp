/* Resolution scaling of the overlay operations and the small helpers that the driver, union
 * and clip share: temporary shapes, envelopes, environment switches. Scaling maps a shape's
 * points in place to ((x - ox) * f, (y - oy) * f), so that the engines cut and order edges on
 * a finer grid, and back to the nearest point of the coarse grid, which restores the input
 * exactly. */
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_rings.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/operations/sg_line_area.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgops {

SgStatus new_shape(const SgCoordRef* coordref, ShapePtr& out)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(coordref, &raw)) return st;
    out.reset(raw);
    return SG_SUCCESS;
}

SgStatus copy_shape(const SgShape* src, ShapePtr& out)
{
    if (SgStatus st = new_shape(src->coordref, out)) return st;
    return SgsShapeDuplicate(src, out.get());
}

bool env_set(const char* name) { return getenv(name) != nullptr; }

Factor factor_rule(const SgShape* a, const SgShape* b)
{
    constexpr int64_t kFinest = int64_t{1} << 53;
    Factor r;
    r.ox = std::min(a->envelope.minx, b->envelope.minx);
    r.oy = std::min(a->envelope.miny, b->envelope.miny);
    const int64_t extent = std::max({a->envelope.maxx - r.ox, a->envelope.maxy - r.oy, b->envelope.maxx - r.ox,
                                     b->envelope.maxy - r.oy});
    if (extent <= 0) return r;
    r.f = kFinest / extent;
    r.usable = r.f > 1;
    return r;
}

SgStatus ensure_envelope(SgShape* shape)
{
    if (shape->flags & SG_FLAG_EXTENT_VALID) return SG_SUCCESS;
    if (SgStatus st = SgsNvelop(shape)) return st;
    SgsShapeSetExtentFlag(shape, 1);
    return SG_SUCCESS;
}

bool envelopes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return !(a.maxx < b.minx || a.maxy < b.miny || a.minx > b.maxx || a.miny > b.maxy);
}

void drop_arrays(SgShape* shape, bool keep_z, bool keep_m)
{
    if (!keep_z) {
        SgsFree(shape->zvalues);
        shape->zvalues = nullptr;
    }
    if (!keep_m) {
        SgsFree(shape->mvalues);
        shape->mvalues = nullptr;
    }
}

namespace scale_detail {

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* Copies entry i of the shape to entry n (points, z, m). */
void move_entry(SgShape* s, int32_t i, int32_t n)
{
    s->points[n] = s->points[i];
    if (s->zvalues) s->zvalues[n] = s->zvalues[i];
    if (s->mvalues) s->mvalues[n] = s->mvalues[i];
}

/* Folds the spikes out of the ring at [from, end) (closed, no point repeated in a row): a
 * vertex brought back between two copies of one point is a side run out and back, which
 * encloses nothing. Rounding back to the coarse grid makes them where a thin tip of a face
 * falls onto a side; verification refuses them, and cleaning can fail on a ring that is then
 * no more than a sliver. Answers the ring's new end. */
int32_t fold_spikes(SgShape* s, int32_t from, int32_t end)
{
    int32_t n = from;
    for (int32_t i = from; i < end; ++i) {
        if (n - from >= 2 && same(s->points[i], s->points[n - 2])) {
            --n; /* the tip goes; the point it returns to is already there */
            continue;
        }
        move_entry(s, i, n++);
    }
    /* A spike through the ring's first point: its first and closing points are the tip. */
    while (n - from >= 4 && same(s->points[from + 1], s->points[n - 2])) {
        for (int32_t i = from + 1; i < n - 1; ++i) move_entry(s, i, i - 1);
        n -= 2;
    }
    return n;
}

/* Keeps the rings of one squeezed area part that still enclose area; a collapsed first ring
 * (the shell) takes the part with it. A ring closes where the kernel's staging closes it: at
 * the last repetition of its first point in the part, or at the next one under the
 * inclusions-are-rings flag, so a shell joined to its holes through a vertex it passes twice
 * stays one ring. Answers the part's new end. */
int32_t keep_rings(SgShape* s, int32_t first, int32_t end)
{
    struct Span {
        int32_t start, close;
    };
    std::vector<Span> rings;
    const sgk::RingCloser closer(s, {first, end}, sgk::inclusions_are_rings(s));
    for (int32_t r = first; r < end;) {
        const int32_t close = closer.close(r);
        rings.push_back({r, close});
        r = close < 0 ? end : close + 1;
    }
    int32_t n = first;
    for (const Span& ring : rings) {
        bool kept = ring.close >= 0 && ring.close - ring.start >= 3 &&
                    SgsShellArea(s->points + ring.start, s->points + ring.close) != 0.0;
        if (kept) {
            const int32_t from = n;
            for (int32_t i = ring.start; i <= ring.close; ++i) move_entry(s, i, n++);
            n = fold_spikes(s, from, n);
            kept = n - from >= 4 && SgsShellArea(s->points + from, s->points + n - 1) != 0.0;
            if (!kept) n = from;
        }
        if (!kept && ring.start == first) return first;
    }
    return n;
}

} // namespace scale_detail

/* Drops the parts and rings that collapsed, squeezing repeated points out, in place: every
 * entry moves down, never up. */
void drop_collapsed(SgShape* s)
{
    using namespace scale_detail;
    const int base = s->entity & 0xff;
    if (base != SG_ENTITY_LINE && base != SG_ENTITY_SIMPLE_LINE && base != SG_ENTITY_AREA) return;
    int32_t n = 0;
    for (int32_t i = 0; i < s->numpts;) {
        int32_t j = i;
        while (j < s->numpts && !SgIsPartSeparator(s->points[j])) ++j;
        const int32_t start = n > 0 ? n + 1 : 0; /* room for the separator before the part */
        int32_t w = start;
        for (int32_t k = i; k < j; ++k)
            if (w == start || !same(s->points[k], s->points[w - 1])) move_entry(s, k, w++);
        const int32_t end = base == SG_ENTITY_AREA ? keep_rings(s, start, w) : (w - start >= 2 ? w : start);
        if (end > start) {
            if (n > 0) {
                s->points[n] = {-1, 0};
                if (s->zvalues) s->zvalues[n] = 0;
                if (s->mvalues) s->mvalues[n] = 0;
            }
            n = end;
        }
        i = j + 1;
    }
    s->numpts = n;
    if (n == 0) s->entity = SG_ENTITY_NIL;
}

SgStatus settle_scaled_back(SgShape* shape)
{
    if (shape->entity == SG_ENTITY_NIL || shape->numpts == 0) return SgsShapeVerify(shape);
    drop_collapsed(shape);
    if (shape->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    /* Pieces of a simple line brought back onto one grid point may touch: they are a line. */
    if ((shape->entity & 0xff) != SG_ENTITY_AREA) return sgov::verify_piece(shape);
    ShapePtr before;
    if (SgStatus st = copy_shape(shape, before)) return st;
    SgStatus st = SgsShapeVerifyOrClean(shape);
    if (st == SG_POLYGON_NOT_CLOSED) {
        /* Every ring closes where staging closes it (keep_rings kept no other), at the last
         * return to its first vertex; verification reads a ring up to its first return, and a
         * ring the engine traced round a loop from its first vertex and on through another
         * vertex it passes twice is then left open. Cleaning reads the rings as staging does. */
        st = SgsShapeDuplicate(before.get(), shape);
        if (st == SG_SUCCESS) st = sgmodel::clean_area_in_place(shape);
    }
    if (st != SG_NO_RESULT) return st;
    /* Cleaning left no shell: every ring folded onto itself on the coarse grid (a vertex
     * within half a unit of a side is on it), and the area collapsed as a zero-area ring does. */
    SgsShapeMakeEmpty(shape);
    return SG_SUCCESS;
}

} // namespace sgops

extern "C" {

void S_AdjustShapeResolution(SgShape* shape, int64_t factor, int64_t origin_x, int64_t origin_y, int direction)
{
    if (!shape || factor <= 0 || shape->numpts <= 0) return;
    /* Back to the nearest point of the coarse grid: the operands' own points are multiples of
     * the factor and come back exactly; a crossing computed on the fine grid a unit short of a
     * coarse point comes back to that point, not one unit off. */
    const auto back = [factor](int64_t v) {
        const int64_t q = v / factor, r = v % factor;
        if (2 * (r < 0 ? -r : r) >= factor) return r < 0 ? q - 1 : q + 1;
        return q;
    };
    const auto map = [&](int64_t& x, int64_t& y) {
        if (direction) x = (x - origin_x) * factor, y = (y - origin_y) * factor;
        else x = origin_x + back(x), y = origin_y + back(y);
    };
    for (int32_t i = 0; i < shape->numpts; ++i) {
        SgSimpleIntPoint& p = shape->points[i];
        if (SgIsPartSeparator(p)) continue;
        map(p.x, p.y);
    }
    map(shape->envelope.minx, shape->envelope.miny);
    map(shape->envelope.maxx, shape->envelope.maxy);
    SgsShapeSortStoreFree(shape);
}

double S_ShapeSafeGetArea(SgShape* shape)
{
    if (!shape) return 0;
    if (shape->flags & SG_FLAG_AREA_VALID) return shape->area;
    if (shape->entity == SG_ENTITY_NIL) return 0;
    return SgsShapeArea(shape);
}

} // extern "C"
