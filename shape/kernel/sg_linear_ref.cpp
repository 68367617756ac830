/* Linear referencing. The searches walk each part of a line (each ring of an area) segment by
 * segment in system units, writing single places into a point shape P and stretches into a
 * line shape L; both are verified and handed back in a new array. Densifying counts its new
 * vertices in 64 bits first, so the result is reserved once and cannot outgrow a shape. */
#include "shape/kernel/sg_linear_ref.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace sglinref {

constexpr int64_t kNoMeasure = -1;
constexpr int64_t kMaxPoints = INT32_MAX;
constexpr int32_t kFirstRoom = 16; /* points a result starts with */

/* Calls visit(first, last, starts_part) for each walk unit of a line or area: a line part whole,
 * an area part ring by ring, each ring closing at the last point of its part with its start's x
 * and y. */
template <typename Visit> SgStatus for_each_unit(const SgShape* s, Visit&& visit)
{
    const bool area = (s->entity & 0xFF) == SG_ENTITY_AREA;
    const SgSimpleIntPoint* p = s->points;
    for (int32_t first = 0; first < s->numpts;) {
        int32_t end = first;
        while (end < s->numpts && !SgIsPartSeparator(p[end])) ++end;
        if (end == first) return SG_SHAPE_INTEGRITY_ERROR;
        if (!area) {
            if (SgStatus st = visit(first, end - 1, true)) return st;
        }
        for (int32_t start = first; area && start < end;) {
            int32_t closing = end - 1;
            while (closing > start && (p[closing].x != p[start].x || p[closing].y != p[start].y)) --closing;
            if (closing == start) return SG_SHAPE_INTEGRITY_ERROR;
            if (SgStatus st = visit(start, closing, start == first)) return st;
            start = closing + 1;
        }
        first = end + 1;
    }
    return SG_SUCCESS;
}

inline int64_t round_offset(double d) { return static_cast<int64_t>(d < 0 ? trunc(d - 0.5) : trunc(d + 0.5)); }

/* The point between a and b at measure m: offsets rounded half away from zero, m exact. */
void S_FindInterpolatedPoint(const SgIntPoint* a, const SgIntPoint* b, int64_t m, SgIntPoint* out)
{
    if (!a || !b || !out) return;
    const double t = static_cast<double>(m - a->m) / static_cast<double>(b->m - a->m);
    out->x = a->x + round_offset(static_cast<double>(b->x - a->x) * t);
    out->y = a->y + round_offset(static_cast<double>(b->y - a->y) * t);
    out->z = a->z + round_offset(static_cast<double>(b->z - a->z) * t);
    out->m = m;
}

/* Appends points to a result shape, which always has an m array (and a z array when its source
 * has one), growing it geometrically. A search's result is made with its first point, on the
 * source's coordinate reference: most searches find points only, or nothing. */
class Writer {
public:
    /* slot holds the shape, or null until the first point when source is given. */
    Writer(SgShape** slot, const SgShape* source, int16_t entity) : slot_(slot), source_(source), entity_(entity) {}
    SgShape* shape() const { return *slot_; }
    int32_t count() const { return *slot_ ? (*slot_)->numpts : 0; }

    SgStatus reserve(int64_t extra)
    {
        if (!*slot_) {
            if (SgStatus st = make()) return st;
        }
        SgShape* s = *slot_;
        const int64_t need = static_cast<int64_t>(s->numpts) + extra;
        if (need > kMaxPoints) return SG_TOO_MANY_POINTS;
        if (need <= s->capacity && s->points && s->mvalues) return SG_SUCCESS;
        int64_t grown = 2 * static_cast<int64_t>(s->capacity);
        if (grown < need) grown = need;
        if (grown > kMaxPoints) grown = kMaxPoints;
        return SgsShapeAllocate(s, static_cast<int32_t>(grown), s->zvalues ? 1 : 0, 1);
    }
    SgStatus add(const SgIntPoint& p)
    {
        if (SgStatus st = reserve(1)) return st;
        SgShape* s = *slot_;
        S_CopyPointToShape(p, s, s->numpts++);
        return SG_SUCCESS;
    }
    SgStatus separator(int64_t m) { return add(SgIntPoint{-1, 0, 0, m}); }

private:
    SgStatus make()
    {
        if (!source_) return SG_INVALID_POINTER;
        SgShape* s = nullptr;
        SgStatus st = SgShapeCreate(source_->coordref, &s);
        if (!st) st = SgsShapeAllocate(s, kFirstRoom, source_->zvalues ? 1 : 0, 1);
        if (st) {
            SgShapeFree(s);
            return st;
        }
        s->entity = entity_;
        *slot_ = s;
        return SG_SUCCESS;
    }

    SgShape** slot_;
    const SgShape* source_;
    int16_t entity_;
};

inline SgIntPoint point_at(const SgShape* s, int32_t i)
{
    SgIntPoint p;
    S_CopyShapePoint(s, i, &p);
    return p;
}

/* Frees a shape unless it was handed over. */
struct Owned {
    SgShape* shape = nullptr;
    ~Owned() { SgShapeFree(shape); }
    SgShape* release()
    {
        SgShape* s = shape;
        shape = nullptr;
        return s;
    }
};

/* The point and line results of one search, made as their first points are found. */
class Finds {
public:
    explicit Finds(const SgShape* source) : source_(source) {}
    Writer points() { return Writer(&points_.shape, source_, SG_ENTITY_POINT); }
    Writer lines() { return Writer(&lines_.shape, source_, SG_ENTITY_LINE); }

    /* Verifies the non-empty results and hands them over, the points first. */
    SgStatus finish(int32_t* count, SgShape*** shapes)
    {
        if (SgStatus st = move_collapsed_pieces()) return st;
        SgShape* found[2];
        int32_t n = 0;
        for (Owned* result : {&points_, &lines_}) {
            if (!result->shape || result->shape->numpts == 0) continue;
            const SgStatus st = SgsShapeVerify(result->shape);
            if (st) return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
            found[n++] = result->shape;
        }
        if (n == 0) return SG_SUCCESS;
        auto* array = static_cast<SgShape**>(SgsMalloc(sizeof(SgShape*) * n));
        if (!array) return SG_OUT_OF_MEMORY;
        for (int32_t i = 0; i < n; ++i) {
            array[i] = found[i];
            if (found[i] == points_.shape) points_.release();
            else lines_.release();
        }
        *count = n;
        *shapes = array;
        return SG_SUCCESS;
    }

private:
    /* A piece whose ends come to the same grid point is a place found, not a stretch: its point
     * moves to the point result, so that the line result keeps only parts of two distinct
     * points. */
    SgStatus move_collapsed_pieces()
    {
        SgShape* l = lines_.shape;
        if (!l) return SG_SUCCESS;
        Writer found = points();
        int32_t out = 0;
        for (int32_t first = 0; first < l->numpts;) {
            int32_t end = first;
            while (end < l->numpts && !SgIsPartSeparator(l->points[end])) ++end;
            bool distinct = false;
            for (int32_t i = first + 1; i < end && !distinct; ++i)
                distinct = l->points[i].x != l->points[first].x || l->points[i].y != l->points[first].y;
            if (!distinct && end > first) {
                if (SgStatus st = found.add(point_at(l, first))) return st;
            } else if (distinct) {
                if (out > 0) S_CopyShapePointToShape(l, first - 1, l, out++);
                for (int32_t i = first; i < end; ++i) S_CopyShapePointToShape(l, i, l, out++);
            }
            first = end + 1;
        }
        l->numpts = out;
        return SG_SUCCESS;
    }

    const SgShape* source_;
    Owned points_, lines_;
};

/* Along one walk unit: constant segments at m go to L (consecutive ones in one part), single
 * places to P. */
SgStatus S_FindAlongLinearSequence(const SgShape* s, int64_t m, int32_t f, int32_t e, Writer& p, Writer& l)
{
    const int64_t* ms = s->mvalues;
    for (int32_t i = f; i < e; ++i) {
        const int64_t mi = ms[i], mj = ms[i + 1];
        if (mi == kNoMeasure || mj == kNoMeasure) continue;
        if (m < (mi < mj ? mi : mj) || m > (mi < mj ? mj : mi)) continue;
        SgStatus st = SG_SUCCESS;
        if (mi == m && mj == m) {
            /* A new part unless the segment before, in this unit, was constant at m too. */
            if (l.count() > 0 && !(i > f && ms[i - 1] == m)) st = l.separator(0);
            if (!st) st = l.add(point_at(s, i));
            if (!st) st = l.add(point_at(s, i + 1));
        } else if (mi == m) {
            if (!(i > f && ms[i - 1] == m)) st = p.add(point_at(s, i));
        } else if (mj != m) {
            const SgIntPoint a = point_at(s, i), b = point_at(s, i + 1);
            SgIntPoint x;
            S_FindInterpolatedPoint(&a, &b, m, &x);
            st = p.add(x);
        }
        if (st) return st;
    }
    if (ms[e] == m && !(e > f && ms[e - 1] == m)) return p.add(point_at(s, e));
    return SG_SUCCESS;
}

/* Along one walk unit: the stretches with measures in lo .. hi go to L, runs of them joined
 * into one part; places where the range is only touched go to P. */
SgStatus S_FindBetweenLinearSequence(const SgShape* s, int64_t lo, int64_t hi, int32_t f, int32_t e, Writer& p,
                                     Writer& l)
{
    const int64_t* ms = s->mvalues;
    bool run = false; /* the last piece ended at the current segment's start */
    auto piece = [&](const SgIntPoint& a, const SgIntPoint& b, bool starts_at_i) {
        if (run && starts_at_i) return l.add(b);
        SgStatus st = l.count() > 0 ? l.separator(0) : SG_SUCCESS;
        if (!st) st = l.add(a);
        return st ? st : l.add(b);
    };
    for (int32_t i = f; i < e; ++i) {
        const int64_t mi = ms[i], mj = ms[i + 1];
        if (mi == kNoMeasure || mj == kNoMeasure) {
            run = false;
            continue;
        }
        const bool descending = mj < mi;
        const int64_t low = descending ? mj : mi, high = descending ? mi : mj;
        if ((lo < low && hi < low) || (high < lo && high < hi)) {
            run = false;
            continue;
        }
        const SgIntPoint a = point_at(s, i), b = point_at(s, i + 1);
        SgIntPoint at_lo, at_hi;
        S_FindInterpolatedPoint(&a, &b, lo, &at_lo);
        S_FindInterpolatedPoint(&a, &b, hi, &at_hi);
        SgStatus st = SG_SUCCESS;
        bool continues = false;
        if (low == high || (low >= lo && high <= hi)) {
            st = piece(a, b, true);
            continues = true;
        } else if (low < lo && hi < high) {
            st = descending ? piece(at_hi, at_lo, false) : piece(at_lo, at_hi, false);
        } else if (low < lo && lo < high && high <= hi) {
            st = descending ? piece(a, at_lo, true) : piece(at_lo, b, false);
            continues = !descending;
        } else if (lo <= low && low < hi && hi < high) {
            st = descending ? piece(at_hi, b, false) : piece(a, at_hi, true);
            continues = descending;
        } else if (((!descending && low == hi) || (descending && high == lo)) && !run) {
            /* Touches the range only where it leaves it, at point i. */
            st = p.add(a);
        }
        if (st) return st;
        run = continues;
    }
    if (!run && (ms[e] == lo || ms[e] == hi)) return p.add(point_at(s, e));
    return SG_SUCCESS;
}

/* Both searches in system units; a nil source and one without measures are answered before. */
template <typename Search>
SgStatus find(SgShape* source, int64_t lo, int64_t hi, Search&& search, int32_t* count, SgShape*** shapes)
{
    Finds finds(source);
    Writer p = finds.points(), l = finds.lines();
    if ((source->entity & 0xFF) == SG_ENTITY_POINT) {
        for (int32_t i = 0; i < source->numpts; ++i) {
            const int64_t m = source->mvalues[i];
            if (m == kNoMeasure || m < lo || m > hi) continue;
            if (SgStatus st = p.add(point_at(source, i))) return st;
        }
        if (p.count() > 1) p.shape()->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    } else {
        const SgStatus st =
            for_each_unit(source, [&](int32_t f, int32_t e, bool) { return search(source, f, e, p, l); });
        if (st) return st;
    }
    return finds.finish(count, shapes);
}

SgStatus find_along(SgShape* source, int64_t m, int32_t* count, SgShape*** shapes)
{
    return find(source, m, m,
                [m](const SgShape* s, int32_t f, int32_t e, Writer& p, Writer& l) {
                    return S_FindAlongLinearSequence(s, m, f, e, p, l);
                },
                count, shapes);
}

bool has_measures(const SgShape* s) { return s->entity != SG_ENTITY_NIL && s->mvalues && s->numpts > 0; }

/* Densifies one walk unit: the new vertices at every step from each segment's start measure. */
SgStatus S_InterpolateLinearSegment(const SgShape* s, int64_t step, int32_t f, int32_t e, Writer& out)
{
    const int64_t* ms = s->mvalues;
    if (SgStatus st = out.add(point_at(s, f))) return st;
    for (int32_t i = f; i < e; ++i) {
        const int64_t mi = ms[i], mj = ms[i + 1];
        if (mi != kNoMeasure && mj != kNoMeasure && mi != mj) {
            const SgIntPoint a = point_at(s, i), b = point_at(s, i + 1);
            const int64_t sign = mj > mi ? 1 : -1;
            const int64_t inserts = (sign * (mj - mi) - 1) / step;
            for (int64_t k = 1; k <= inserts; ++k) {
                SgIntPoint x;
                S_FindInterpolatedPoint(&a, &b, mi + sign * k * step, &x);
                if (SgStatus st = out.add(x)) return st;
            }
        }
        if (SgStatus st = out.add(point_at(s, i + 1))) return st;
    }
    return SG_SUCCESS;
}

/* Points the densified shape will hold, separators included; -2012 beyond what a shape holds. */
SgStatus count_densified(const SgShape* s, int64_t step, int64_t* total)
{
    const int64_t* ms = s->mvalues;
    int64_t n = 0;
    const SgStatus st = for_each_unit(s, [&](int32_t f, int32_t e, bool starts_part) {
        n += e - f + 1 + (starts_part && f > 0 ? 1 : 0);
        for (int32_t i = f; i < e && n <= kMaxPoints; ++i) {
            const int64_t mi = ms[i], mj = ms[i + 1];
            if (mi == kNoMeasure || mj == kNoMeasure || mi == mj) continue;
            n += ((mj > mi ? mj - mi : mi - mj) - 1) / step;
        }
        return n > kMaxPoints ? SG_TOO_MANY_POINTS : SG_SUCCESS;
    });
    *total = n;
    return st;
}

SgStatus densify(SgShape* source, SgShape* result, int64_t step)
{
    int64_t total = 0;
    if (SgStatus st = count_densified(source, step, &total)) return st;
    if (SgStatus st = SgsShapeAllocate(result, static_cast<int32_t>(total > 0 ? total : 1), source->zvalues ? 1 : 0, 1))
        return st;
    result->numpts = 0;
    SgShape* target = result;
    Writer out(&target, nullptr, 0);
    return for_each_unit(source, [&](int32_t f, int32_t e, bool starts_part) {
        if (starts_part && out.count() > 0) {
            if (SgStatus st = out.separator(kNoMeasure)) return st;
        }
        return S_InterpolateLinearSegment(source, step, f, e, out);
    });
}

} // namespace sglinref

extern "C" {

SgStatus SgShapeFindAlong(SgShape* source, double measure, int32_t* count, SgShape*** shapes)
{
    using namespace sglinref;
    if (!SgsShapeIsActive(source)) return SG_INVALID_SHAPE_OBJECT;
    if (!count || !shapes) return SG_INVALID_POINTER;
    *count = 0;
    *shapes = nullptr;
    if (!has_measures(source)) return SG_SUCCESS;
    if (SgStatus st = SgsShapeGenerateParametricPts(source)) return st;
    int64_t m = 0;
    const SgStatus st = SgsValueToSystem(&m, source->coordref->falsem, source->coordref->munits, measure);
    /* A measure outside what the coordinate reference can store is never reached. */
    if (st == SG_COORD_OUT_OF_RANGE || m == kNoMeasure) return SG_SUCCESS;
    if (st) return st;
    return find_along(source, m, count, shapes);
}

SgStatus SgShapeFindBetween(SgShape* source, double measure1, double measure2, int32_t* count, SgShape*** shapes)
{
    using namespace sglinref;
    if (!SgsShapeIsActive(source)) return SG_INVALID_SHAPE_OBJECT;
    if (!count || !shapes) return SG_INVALID_POINTER;
    *count = 0;
    *shapes = nullptr;
    const double offset = source->coordref->falsem;
    /* A range that lies wholly below the smallest storable measure finds nothing; otherwise its
     * low end is raised to that measure. */
    if (isnan(measure1) || isnan(measure2) || (measure1 < offset && measure2 < offset)) return SG_SUCCESS;
    const double a = measure1 > offset ? measure1 : offset, b = measure2 > offset ? measure2 : offset;
    if (a == b) return SgShapeFindAlong(source, a, count, shapes);
    if (!has_measures(source)) return SG_SUCCESS;
    if (SgStatus st = SgsShapeGenerateParametricPts(source)) return st;
    const SgCoordRef* cr = source->coordref;
    int64_t lo = 0, hi = 0;
    SgStatus st = SgsValueToSystem(&lo, cr->falsem, cr->munits, a < b ? a : b);
    if (st == SG_COORD_OUT_OF_RANGE) return SG_SUCCESS; /* the range starts above every storable measure */
    if (st) return st;
    st = SgsValueToSystem(&hi, cr->falsem, cr->munits, a < b ? b : a);
    if (st == SG_COORD_OUT_OF_RANGE) hi = static_cast<int64_t>(SG_SYSTEM_BOUND_53);
    else if (st) return st;
    if (lo == hi) return find_along(source, lo, count, shapes);
    return find(source, lo, hi,
                [lo, hi](const SgShape* s, int32_t f, int32_t e, Writer& p, Writer& l) {
                    return S_FindBetweenLinearSequence(s, lo, hi, f, e, p, l);
                },
                count, shapes);
}

SgStatus SgShapeInterpolateByMeasures(SgShape* source, SgShape* result, double interval)
{
    using namespace sglinref;
    if (!SgsShapeIsActive(source) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (interval == 0 || isnan(interval)) return SG_INVALID_PARAM_VALUE;
    SgStatus st = SgsShapeDuplicate(source, result);
    if (!st) st = SgsShapeMakeNonParametric(result);
    if (!st) st = SgsShapeGenerateParametricPts(source);
    if (st) return st;
    if (!has_measures(source) || (source->entity & 0xFF) == SG_ENTITY_POINT) return SG_SUCCESS;
    int64_t step = 0;
    st = SgsValueToSystem(&step, 0, source->coordref->munits, fabs(interval));
    if (!st && step < 1) st = SG_INVALID_PARAM_VALUE;
    if (!st) st = densify(source, result, step);
    if (!st) {
        st = SgsShapeVerify(result);
        if (st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR) st = SG_INVALID_SHAPE;
    }
    if (st) SgsShapeMakeEmpty(result);
    return st;
}

} // extern "C"
