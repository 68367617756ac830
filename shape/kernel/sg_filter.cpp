/* Coordinate filter. filter3d runs Douglas-Peucker without recursion: one work area of n entries
 * holds a stack of pending vertices growing from its front and the list of kept vertices growing
 * from its back (both as point indices), so a run needs no allocation of its own. A closed ring
 * starts from the vertex farthest from its start and may lose its start vertex afterwards when
 * that vertex lies within the tolerance of the line between its kept neighbours. */
#include "shape/kernel/sg_filter.h"

#include <math.h>
#include <string.h>

#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace sgfilter {

constexpr double kTwo63 = 9223372036854775808.0;

inline double square_distance(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    const double dx = static_cast<double>(a.x - b.x), dy = static_cast<double>(a.y - b.y);
    return dx * dx + dy * dy;
}

/* Squared distances from one segment a-b: to the grid foot of the perpendicular when it falls
 * within the segment's box, else to the nearer end. The foot is SgsPerp's, with the segment's
 * differences taken once for the scan of the points between its ends. */
class SegmentDistance {
public:
    SegmentDistance(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
        : a_(a), b_(b), dx_(static_cast<double>(b.x - a.x)), dy_(static_cast<double>(b.y - a.y)),
          l2_(dx_ * dx_ + dy_ * dy_)
    {
        minx_ = a.x < b.x ? a.x : b.x, maxx_ = a.x < b.x ? b.x : a.x;
        miny_ = a.y < b.y ? a.y : b.y, maxy_ = a.y < b.y ? b.y : a.y;
    }
    double operator()(const SgSimpleIntPoint& p) const
    {
        SgSimpleIntPoint foot = p;
        if (l2_ != 0.0) {
            const double u = (static_cast<double>(p.x - a_.x) * dx_ + static_cast<double>(p.y - a_.y) * dy_) / l2_;
            foot.x = static_cast<int64_t>(u * dx_ + static_cast<double>(a_.x) + 0.5);
            foot.y = static_cast<int64_t>(u * dy_ + static_cast<double>(a_.y) + 0.5);
        }
        if (foot.x >= minx_ && foot.x <= maxx_ && foot.y >= miny_ && foot.y <= maxy_) return square_distance(p, foot);
        const double da = square_distance(p, a_), db = square_distance(p, b_);
        return da < db ? da : db;
    }

private:
    SgSimpleIntPoint a_, b_;
    double dx_, dy_, l2_;
    int64_t minx_, maxx_, miny_, maxy_;
};

/* The index stored in a work entry. */
inline int32_t index_of(const SgSimpleIntPoint& entry) { return static_cast<int32_t>(entry.x); }
inline void store(SgSimpleIntPoint& entry, int32_t index) { entry.x = index; }

/* A reusable block through the library's allocation hooks, grown to the largest run. */
class RunBuffers {
public:
    ~RunBuffers() { SgsFree(block_); }
    bool reserve(int32_t n)
    {
        if (n <= capacity_) return true;
        const size_t bytes = static_cast<size_t>(n) * (sizeof(SgSimpleIntPoint) + 2 * sizeof(int64_t));
        void* grown = SgsMalloc(bytes);
        if (!grown) return false;
        SgsFree(block_);
        block_ = grown;
        capacity_ = n;
        return true;
    }
    SgSimpleIntPoint* work() const { return static_cast<SgSimpleIntPoint*>(block_); }
    int64_t* z() const { return reinterpret_cast<int64_t*>(work() + capacity_); }
    int64_t* m() const { return z() + capacity_; }

private:
    void* block_ = nullptr;
    int32_t capacity_ = 0;
};

/* Filters points[first .. last] of the shape and writes the kept points at *out. */
SgStatus filter_run(SgShape* shape, int32_t first, int32_t last, double tolerance, int closed, RunBuffers& buffers,
                    int32_t* out)
{
    const int32_t n = last - first + 1;
    if (!buffers.reserve(n)) return SG_OUT_OF_MEMORY;
    const int64_t* z = shape->zvalues ? shape->zvalues + first : nullptr;
    const int64_t* m = shape->mvalues ? shape->mvalues + first : nullptr;
    const int32_t kept = filter3d(shape->points + first, z, m, n, buffers.work(), buffers.z(), tolerance, buffers.m(),
                                  closed);
    if (kept == 0) return SG_SHAPE_INTEGRITY_ERROR;
    memcpy(shape->points + *out, buffers.work(), sizeof(SgSimpleIntPoint) * kept);
    if (z) memcpy(shape->zvalues + *out, buffers.z(), sizeof(int64_t) * kept);
    if (m) memcpy(shape->mvalues + *out, buffers.m(), sizeof(int64_t) * kept);
    *out += kept;
    return SG_SUCCESS;
}

inline bool is_separator(const SgSimpleIntPoint& p) { return p.x == -1 && p.y == 0; }

/* The rings of one area part, each from its first point to the last point of the part with the
 * same x and y. */
SgStatus filter_rings(SgShape* shape, int32_t first, int32_t end, double tolerance, RunBuffers& buffers, int32_t* out)
{
    const SgSimpleIntPoint* p = shape->points;
    for (int32_t start = first; start < end;) {
        int32_t closing = end - 1;
        while (closing > start && (p[closing].x != p[start].x || p[closing].y != p[start].y)) --closing;
        if (closing == start) return SG_POLYGON_NOT_CLOSED;
        if (SgStatus st = filter_run(shape, start, closing, tolerance, 1, buffers, out)) return st;
        start = closing + 1;
    }
    return SG_SUCCESS;
}

} // namespace sgfilter

extern "C" {

int32_t filter3d(const SgSimpleIntPoint* points, const int64_t* z, const int64_t* m, int32_t n,
                 SgSimpleIntPoint* work, int64_t* z_out, double tolerance, int64_t* m_out, int closed)
{
    using namespace sgfilter;
    if (closed && n < 4) return 0;
    if (n < 2) {
        /* Nothing to weed: a lone point stays. */
        for (int32_t i = 0; i < n; ++i) {
            work[i] = points[i];
            if (z && z_out) z_out[i] = z[i];
            if (m && m_out) m_out[i] = m[i];
        }
        return n;
    }
    const double t2 = tolerance * tolerance;
    int32_t top = 0;  /* stack: work[0 .. top) */
    int32_t kept = n; /* kept list: work[kept .. n), in run order */
    store(work[--kept], n - 1);
    store(work[top++], 0);
    if (closed) {
        /* The vertex farthest from the start splits the ring into two open runs. */
        int32_t best = -1;
        double best_d = t2;
        for (int32_t i = 1; i < n - 1; ++i) {
            const double d = square_distance(points[i], points[n - 1]);
            if (d > best_d) best = i, best_d = d;
        }
        if (best < 0) return 0;
        store(work[top++], best);
    }
    while (top > 0) {
        const int32_t a = index_of(work[top - 1]), b = index_of(work[kept]);
        const SegmentDistance distance(points[a], points[b]);
        int32_t best = -1;
        double best_d = t2;
        for (int32_t i = a + 1; i < b; ++i) {
            const double d = distance(points[i]);
            if (d > best_d) best = i, best_d = d;
        }
        if (best >= 0) {
            store(work[top++], best);
        } else {
            --top;
            store(work[--kept], a);
        }
    }
    int32_t k = n - kept;
    int32_t skip = 0; /* kept entries dropped from the front */
    int32_t closing = -1;
    if (closed) {
        if (k < 4) return 0;
        const SgSimpleIntPoint& start = points[index_of(work[kept])];
        const SgSimpleIntPoint seg[2] = {points[index_of(work[n - 2])], points[index_of(work[kept + 1])]};
        SgSimpleIntPoint foot;
        if (SgsPerp(seg, &start, &foot) == 1 && square_distance(start, foot) <= t2) {
            if (k == 4) return 0;
            /* The ring now starts at its second kept vertex and closes there. */
            skip = 1;
            closing = index_of(work[kept + 1]);
            k -= 1;
        }
    }
    /* Entry j is written after the kept entry it reads, which lies at or beyond it. */
    const int32_t from_kept = closing >= 0 ? k - 1 : k;
    for (int32_t j = 0; j < from_kept; ++j) {
        const int32_t i = index_of(work[kept + skip + j]);
        work[j] = points[i];
        if (z && z_out) z_out[j] = z[i];
        if (m && m_out) m_out[j] = m[i];
    }
    if (closing >= 0) {
        work[k - 1] = points[closing];
        if (z && z_out) z_out[k - 1] = z[closing];
        if (m && m_out) m_out[k - 1] = m[closing];
    }
    return k;
}

int32_t SgsFilter(const SgSimpleIntPoint* points, int32_t n, SgSimpleIntPoint* work, double tolerance)
{
    return filter3d(points, nullptr, nullptr, n, work, nullptr, tolerance, nullptr, 0);
}

int32_t SgsFilterFeat(SgShape* shape, double tolerance)
{
    using namespace sgfilter;
    if (!shape->points) return SG_INVALID_POINTER;
    const int base = shape->entity & 0xFF;
    if (base != SG_ENTITY_LINE && base != SG_ENTITY_SIMPLE_LINE && base != SG_ENTITY_AREA) return SG_INVALID_ENTITY_TYPE;
    if (tolerance < 0) tolerance = 0;
    if (tolerance > kTwo63) tolerance = kTwo63;
    RunBuffers buffers;
    int32_t out = 0;
    const int32_t count = shape->numpts;
    for (int32_t first = 0; first <= count;) {
        int32_t end = first;
        while (end < count && !is_separator(shape->points[end])) ++end;
        if (first > 0) {
            /* The separator that ended the part before. */
            shape->points[out] = shape->points[first - 1];
            if (shape->zvalues) shape->zvalues[out] = shape->zvalues[first - 1];
            if (shape->mvalues) shape->mvalues[out] = shape->mvalues[first - 1];
            ++out;
        }
        SgStatus st = SG_SUCCESS;
        if (base == SG_ENTITY_AREA) st = filter_rings(shape, first, end, tolerance, buffers, &out);
        else if (end > first) st = filter_run(shape, first, end - 1, tolerance, 0, buffers, &out);
        if (st) return st;
        if (end >= count) break;
        first = end + 1;
    }
    return out;
}

SgStatus SgShapeFilterCoordinates(const SgShape* source, SgShape* result, double tolerance)
{
    if (!SgsShapeIsActive(source) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    SgStatus st = SgsShapeDuplicate(source, result);
    if (st == SG_SUCCESS) st = SgsShapeMakeNonParametric(result);
    if (st) {
        SgsShapeMakeEmpty(result);
        return st;
    }
    if (result->numpts <= 2) return SG_SUCCESS;
    const int32_t count = SgsFilterFeat(result, tolerance);
    if (count < 0) {
        SgsShapeMakeEmpty(result);
        return count;
    }
    result->numpts = count;
    result->flags = static_cast<int16_t>(result->flags & ~(SG_FLAG_CALC_MASK | SG_FLAG_POINTS_GENERATED));
    st = SgsShapeVerify(result);
    if (st) {
        SgsShapeMakeEmpty(result);
        return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
    }
    return SG_SUCCESS;
}

} // extern "C"
