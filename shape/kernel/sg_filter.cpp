/* Coordinate filter. filter3d runs Douglas-Peucker without recursion: one work area of n entries
 * holds a stack of pending vertices growing from its front and the list of kept vertices growing
 * from its back (both as point indices), so a run needs no allocation of its own. A closed ring
 * starts from the vertex farthest from its start and may lose its start vertex afterwards when
 * that vertex lies within the tolerance of the line between its kept neighbours. Long runs
 * search the farthest vertex through a tree of boxes over blocks of vertices, skipping the boxes
 * that cannot hold a vertex farther than the best found, so a zigzag whose splits peel one
 * vertex at a time costs about n log n instead of n squared; the kept vertices are the same. */
#include "shape/kernel/sg_filter.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_cancel.h"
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

/* The farthest vertex strictly between two kept ones: the first of equal maxima whose squared
 * distance exceeds the floor, or -1. */
struct Farthest {
    int32_t index = -1;
    double d;
    /* A vertex met in any order takes the place of the best when it is farther, or as far and
     * earlier in the run. */
    void offer(int32_t i, double di)
    {
        if (di > d || (di == d && index >= 0 && i < index)) index = i, d = di;
    }
    /* Whether a block starting at index lo whose vertices are at most ub away may hold a
     * vertex that offer() would take. */
    bool may_take(double ub, int32_t lo) const { return ub > d || (ub == d && index >= 0 && lo < index); }
};

/* The plain scan of points (a, b) against segment a-b. */
void scan(const SgSimpleIntPoint* points, int32_t lo, int32_t hi, const SegmentDistance& distance, Farthest& best)
{
    for (int32_t i = lo; i < hi; ++i) best.offer(i, distance(points[i]));
}

/* Bounds of the squared distances SegmentDistance answers for the vertices in a box.
 *
 * Within the coordinates the tree accepts (0 .. 2^46), the computed foot lies within 0.1 of
 * the true foot on the line before its rounding to the grid, so a vertex's answer exceeds its
 * true distance to the segment by at most 0.85; the true distance is a convex function of the
 * point, whose maximum over a box is at a corner. A segment along an axis (or a single point)
 * has an exact bound: its foot is the vertex's own coordinate along the axis, so the answer is
 * the rounded sum of the squared distances to the segment along each axis, which grows with
 * each and so is largest at a corner. */
class BoxBound {
public:
    BoxBound(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
        : a_(a), dx_(static_cast<double>(b.x - a.x)), dy_(static_cast<double>(b.y - a.y)), l2_(dx_ * dx_ + dy_ * dy_),
          axis_(a.x == b.x || a.y == b.y)
    {
        minx_ = a.x < b.x ? a.x : b.x, maxx_ = a.x < b.x ? b.x : a.x;
        miny_ = a.y < b.y ? a.y : b.y, maxy_ = a.y < b.y ? b.y : a.y;
    }
    double operator()(int64_t bminx, int64_t bminy, int64_t bmaxx, int64_t bmaxy) const
    {
        if (axis_) {
            const double ex = static_cast<double>(outside(bminx, bmaxx, minx_, maxx_));
            const double ey = static_cast<double>(outside(bminy, bmaxy, miny_, maxy_));
            return ex * ex + ey * ey;
        }
        double far = 0;
        for (const int64_t x : {bminx, bmaxx})
            for (const int64_t y : {bminy, bmaxy}) {
                const double px = static_cast<double>(x - a_.x), py = static_cast<double>(y - a_.y);
                double t = (px * dx_ + py * dy_) / l2_;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                const double ex = px - t * dx_, ey = py - t * dy_;
                const double d2 = ex * ex + ey * ey;
                if (d2 > far) far = d2;
            }
        const double reach = sqrt(far) * (1 + 1e-12) + 1.0;
        return reach * reach * (1 + 1e-9);
    }

private:
    /* The largest distance from a point of [lo, hi] to the interval [from, to]. */
    static int64_t outside(int64_t lo, int64_t hi, int64_t from, int64_t to)
    {
        const int64_t below = from - lo, above = hi - to;
        const int64_t m = below > above ? below : above;
        return m > 0 ? m : 0;
    }
    SgSimpleIntPoint a_;
    double dx_, dy_, l2_;
    bool axis_;
    int64_t minx_, maxx_, miny_, maxy_;
};

/* A complete binary tree of boxes over blocks of kLeaf consecutive vertices of a run. */
class BoxTree {
public:
    static constexpr int32_t kLeaf = 16;
    /* Runs shorter than this are scanned plainly. */
    static constexpr int32_t kMinRun = 256;

    ~BoxTree() { SgsFree(nodes_); }

    /* False when the run is short, lies outside the coordinates the bounds hold for, or the
     * tree cannot be allocated: the caller scans plainly then. */
    bool build(const SgSimpleIntPoint* points, int32_t n)
    {
        if (n < kMinRun) return false;
        constexpr int64_t kLimit = INT64_C(1) << 46;
        for (int32_t i = 0; i < n; ++i)
            if (points[i].x < 0 || points[i].y < 0 || points[i].x >= kLimit || points[i].y >= kLimit) return false;
        const int32_t leaves = (n + kLeaf - 1) / kLeaf;
        leaves_ = 1;
        while (leaves_ < leaves) leaves_ *= 2;
        nodes_ = static_cast<Box*>(SgsMalloc(sizeof(Box) * 2 * static_cast<size_t>(leaves_)));
        if (!nodes_) return false;
        points_ = points;
        n_ = n;
        for (int32_t leaf = 0; leaf < leaves_; ++leaf) {
            Box& box = nodes_[leaves_ + leaf];
            box = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
            const int32_t end = (leaf + 1) * kLeaf < n ? (leaf + 1) * kLeaf : n;
            for (int32_t i = leaf * kLeaf; i < end; ++i) box.add(points[i]);
        }
        for (int32_t k = leaves_ - 1; k >= 1; --k) nodes_[k] = nodes_[2 * k].joined(nodes_[2 * k + 1]);
        return true;
    }

    /* The farthest vertex strictly between a and b, as the plain scan finds it. */
    void search(int32_t a, int32_t b, const SegmentDistance& distance, Farthest& best) const
    {
        const BoxBound bound(points_[a], points_[b]);
        visit(1, 0, leaves_, a + 1, b, distance, bound, best);
    }

private:
    struct Box {
        int64_t minx, miny, maxx, maxy;
        void add(const SgSimpleIntPoint& p)
        {
            if (p.x < minx) minx = p.x;
            if (p.x > maxx) maxx = p.x;
            if (p.y < miny) miny = p.y;
            if (p.y > maxy) maxy = p.y;
        }
        Box joined(const Box& o) const
        {
            return {minx < o.minx ? minx : o.minx, miny < o.miny ? miny : o.miny, maxx > o.maxx ? maxx : o.maxx,
                    maxy > o.maxy ? maxy : o.maxy};
        }
        bool empty() const { return minx > maxx; }
    };

    /* Node k covers leaves [first, end); the vertices searched are [lo, hi). Children are
     * visited farther bound first, so the best found early prunes the rest. */
    void visit(int32_t k, int32_t first, int32_t end, int32_t lo, int32_t hi, const SegmentDistance& distance,
               const BoxBound& bound, Farthest& best) const
    {
        const int32_t from = first * kLeaf > lo ? first * kLeaf : lo;
        const int32_t to = end * kLeaf < hi ? end * kLeaf : hi;
        if (from >= to) return;
        if (end - first == 1) {
            scan(points_, from, to, distance, best);
            return;
        }
        const int32_t mid = (first + end) / 2;
        const int32_t lo_left = from, lo_right = mid * kLeaf > lo ? mid * kLeaf : lo;
        const double ub_left = ub(2 * k, bound), ub_right = ub(2 * k + 1, bound);
        if (ub_right > ub_left) {
            if (best.may_take(ub_right, lo_right)) visit(2 * k + 1, mid, end, lo, hi, distance, bound, best);
            if (best.may_take(ub_left, lo_left)) visit(2 * k, first, mid, lo, hi, distance, bound, best);
        } else {
            if (best.may_take(ub_left, lo_left)) visit(2 * k, first, mid, lo, hi, distance, bound, best);
            if (best.may_take(ub_right, lo_right)) visit(2 * k + 1, mid, end, lo, hi, distance, bound, best);
        }
    }

    double ub(int32_t k, const BoxBound& bound) const
    {
        const Box& box = nodes_[k];
        if (box.empty()) return -1.0;
        return bound(box.minx, box.miny, box.maxx, box.maxy);
    }

    Box* nodes_ = nullptr;
    const SgSimpleIntPoint* points_ = nullptr;
    int32_t n_ = 0;
    int32_t leaves_ = 0;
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
    if (kept < 0) return kept; /* asked to stop */
    memcpy(shape->points + *out, buffers.work(), sizeof(SgSimpleIntPoint) * kept);
    if (z) memcpy(shape->zvalues + *out, buffers.z(), sizeof(int64_t) * kept);
    if (m) memcpy(shape->mvalues + *out, buffers.m(), sizeof(int64_t) * kept);
    *out += kept;
    return SG_SUCCESS;
}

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
    BoxTree tree;
    const bool use_tree = tree.build(points, n);
    for (size_t step = 1; top > 0; ++step) {
        if (SgsCancelAt(step, 1024)) return SG_INTERRUPTED;
        const int32_t a = index_of(work[top - 1]), b = index_of(work[kept]);
        const SegmentDistance distance(points[a], points[b]);
        Farthest far;
        far.d = t2;
        if (use_tree && b - a > BoxTree::kMinRun / 4) tree.search(a, b, distance, far);
        else scan(points, a + 1, b, distance, far);
        const int32_t best = far.index;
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
        while (end < count && !SgIsPartSeparator(shape->points[end])) ++end;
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
