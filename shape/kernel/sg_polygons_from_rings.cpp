/* Polygon constructors from plane rings: the arguments are checked before the result is
 * touched, the parts are converted to system units, and the area is either verified as given
 * or rebuilt by separating every part's rings and ordering the whole heap of rings into shells
 * and holes. The scratch area of the rebuild goes through the shape library's allocator. */
#include "shape/kernel/sg_polygons_from_rings.h"

#include <string.h>

#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace {

struct Rings {
    int32_t count;
    int32_t parts;
    const int32_t* offsets;
    const SgSimplePoint* points;
    const double* z;
    const double* m;

    int32_t begin(int32_t i) const { return parts == 1 ? 0 : offsets[i]; }
    int32_t end(int32_t i) const { return parts == 1 || i + 1 == parts ? count : offsets[i + 1]; }
};

/* Offsets must lie in [0, count) and not decrease: a decreasing one would give a part of
 * negative size. */
SgStatus check(const Rings& r, const SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (r.count < 1 || r.parts < 1) return SG_INVALID_PARAM_VALUE;
    if (!r.points || (r.parts > 1 && !r.offsets)) return SG_INVALID_POINTER;
    if (SgShapeIsReadOnly(shape)) return SG_READ_ONLY_SHAPE;
    if (r.parts > 1) {
        for (int32_t i = 0; i < r.parts; ++i) {
            const int32_t o = r.offsets[i];
            if (o < 0 || o >= r.count || (i > 0 && o < r.offsets[i - 1])) return SG_INVALID_PART_OFFSET;
        }
    }
    return SG_SUCCESS;
}

/* Empties the result, drops the z and m arrays no values are given for and reserves room. */
SgStatus prepare(const Rings& r, SgShape* shape)
{
    SgsShapeMakeEmpty(shape);
    if (!r.z) {
        SgsFree(shape->zvalues);
        shape->zvalues = nullptr;
    }
    if (!r.m) {
        SgsFree(shape->mvalues);
        shape->mvalues = nullptr;
    }
    const int64_t room = static_cast<int64_t>(r.parts) + static_cast<int64_t>(r.count / 3) * 5 + 5;
    if (room > INT32_MAX) return SG_OUT_OF_MEMORY;
    return SgsShapeAllocate(shape, static_cast<int32_t>(room), r.z ? 1 : 0, r.m ? 1 : 0);
}

/* Converts part i into the result's arrays from index at. */
SgStatus convert(const Rings& r, int32_t i, SgShape* shape, int32_t at)
{
    const int32_t b = r.begin(i);
    return SgsSimplePointsToSystem(shape->coordref, r.end(i) - b, r.points + b, r.z ? r.z + b : nullptr,
                                   r.m ? r.m + b : nullptr, shape->points + at,
                                   shape->zvalues ? shape->zvalues + at : nullptr,
                                   shape->mvalues ? shape->mvalues + at : nullptr);
}

bool same_plane(const SgSimplePoint& a, const SgSimplePoint& b) { return a.x == b.x && a.y == b.y; }

void move_entry(SgShape* shape, int32_t from, int32_t to)
{
    shape->points[to] = shape->points[from];
    if (shape->zvalues) shape->zvalues[to] = shape->zvalues[from];
    if (shape->mvalues) shape->mvalues[to] = shape->mvalues[from];
}

/* The last point of the plane ring that starts at first: the next exact repeat of its first
 * point after the points that repeat it right away, with the repeats right after that one; a
 * run of repeats that is never followed by another is a ring of its own. -1 when the ring
 * does not close. */
int32_t plane_ring_end(const SgSimplePoint* plane, int32_t first, int32_t n)
{
    const auto run_from = [&](int32_t k) {
        while (k + 1 < n && same_plane(plane[k + 1], plane[first])) ++k;
        return k;
    };
    const int32_t run_end = run_from(first);
    for (int32_t k = run_end + 1; k < n; ++k)
        if (same_plane(plane[k], plane[first])) return run_from(k);
    return run_end > first ? run_end : -1;
}

/* Part i, just converted at index at, without its rings that fell on one grid point: the
 * entries kept are moved to the front of the part's range; answers their number. A stretch
 * that does not close is kept as it is, unless it lies on the grid point of the ring left out
 * just before it (a ring that came back to its first point on the way, and whose rest fell on
 * that point too). */
int32_t drop_point_rings(const Rings& r, int32_t i, SgShape* shape, int32_t at)
{
    const SgSimplePoint* plane = r.points + r.begin(i);
    const int32_t n = r.end(i) - r.begin(i);
    const SgSimpleIntPoint* grid = shape->points + at;
    int32_t kept = 0;
    bool dropped = false;
    SgSimpleIntPoint dropped_at = {0, 0}; /* the point of the ring left out last */
    const auto on_dropped = [&](int32_t k) { return dropped && grid[k].x == dropped_at.x && grid[k].y == dropped_at.y; };
    for (int32_t first = 0; first < n;) {
        int32_t close = plane_ring_end(plane, first, n);
        if (close < 0 && on_dropped(first)) {
            while (first < n && on_dropped(first)) ++first;
            continue;
        }
        if (close < 0) close = n - 1;
        dropped = close > first && sgk::ring_on_one_point(grid + first, close - first + 1);
        if (dropped) {
            dropped_at = grid[first];
        } else {
            for (int32_t k = first; k <= close; ++k, ++kept)
                if (kept != k) move_entry(shape, at + k, at + kept);
        }
        first = close + 1;
    }
    return kept;
}

SgStatus failed(SgShape* shape, SgStatus st)
{
    SgsShapeMakeEmpty(shape);
    return st;
}

SgStatus degenerate_as_invalid(SgStatus st)
{
    return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
}

/* The parts from index 0, a separator before each part but the first written; with drop, the
 * rings that fell on one grid point left out (a part of nothing else too). Answers the parts
 * written in *kept. */
SgStatus fill(const Rings& r, bool drop, SgShape* shape, int32_t* kept)
{
    int32_t at = 0;
    *kept = 0;
    for (int32_t i = 0; i < r.parts; ++i) {
        const int32_t part_at = at;
        if (at > 0) {
            shape->points[at] = SgSimpleIntPoint{-1, 0};
            if (shape->zvalues) shape->zvalues[at] = 0;
            if (shape->mvalues) shape->mvalues[at] = -1;
            ++at;
        }
        if (SgStatus st = convert(r, i, shape, at)) return st;
        const int32_t n = drop ? drop_point_rings(r, i, shape, at) : r.end(i) - r.begin(i);
        if (n == 0) {
            at = part_at;
            continue;
        }
        at += n;
        ++*kept;
    }
    shape->numpts = at;
    return SG_SUCCESS;
}

/* The parts as given, separators between them. */
SgStatus fill_as_given(const Rings& r, SgShape* shape)
{
    int32_t kept = 0;
    if (SgStatus st = sgk::fill_parts_in_system(r.count, r.parts, r.offsets, r.points, r.z, r.m, shape, &kept))
        return st;
    shape->entity = static_cast<int16_t>(kept > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    return SG_SUCCESS;
}

/* The separated rings of all parts, back to back; grows when a part yields more points than
 * the room first reserved. */
class Scratch {
public:
    Scratch(int64_t room, bool z, bool m) : with_z_(z), with_m_(m) { grow(room); }
    ~Scratch()
    {
        SgsFree(points_);
        SgsFree(z_);
        SgsFree(m_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool ok() const { return points_ && (!with_z_ || z_) && (!with_m_ || m_); }
    bool empty() const { return count_ == 0; }

    /* Appends the shape's points with their z and m. */
    bool append(const SgShape* shape)
    {
        const int64_t n = shape->numpts;
        if (count_ + n > capacity_ && !grow(count_ + n)) return false;
        memcpy(points_ + count_, shape->points, static_cast<size_t>(n) * sizeof(SgSimpleIntPoint));
        if (with_z_) memcpy(z_ + count_, shape->zvalues, static_cast<size_t>(n) * sizeof(int64_t));
        if (with_m_) memcpy(m_ + count_, shape->mvalues, static_cast<size_t>(n) * sizeof(int64_t));
        count_ += n;
        return true;
    }

    /* Copies the points back into the shape, grown to hold them. */
    SgStatus copy_to(SgShape* shape) const
    {
        if (count_ > INT32_MAX) return SG_OUT_OF_MEMORY;
        const auto n = static_cast<int32_t>(count_);
        if (SgStatus st = SgsShapeAllocate(shape, n, with_z_ ? 1 : 0, with_m_ ? 1 : 0)) return st;
        memcpy(shape->points, points_, static_cast<size_t>(n) * sizeof(SgSimpleIntPoint));
        if (with_z_) memcpy(shape->zvalues, z_, static_cast<size_t>(n) * sizeof(int64_t));
        if (with_m_) memcpy(shape->mvalues, m_, static_cast<size_t>(n) * sizeof(int64_t));
        shape->numpts = n;
        return SG_SUCCESS;
    }

private:
    template <typename T> bool resize(T*& block, int64_t room)
    {
        void* p = SgsRealloc(block, static_cast<size_t>(room) * sizeof(T), static_cast<size_t>(capacity_) * sizeof(T));
        if (!p) return false;
        block = static_cast<T*>(p);
        return true;
    }
    bool grow(int64_t room)
    {
        if (room > capacity_ && room < capacity_ * 2) room = capacity_ * 2;
        if (!resize(points_, room) || (with_z_ && !resize(z_, room)) || (with_m_ && !resize(m_, room)))
            return false;
        capacity_ = room;
        return true;
    }

    bool with_z_, with_m_;
    SgSimpleIntPoint* points_ = nullptr;
    int64_t* z_ = nullptr;
    int64_t* m_ = nullptr;
    int64_t count_ = 0, capacity_ = 0;
};

/* Converts part i alone into the result from index 0, normalises it and separates its rings;
 * with drop, without its rings that fell on one grid point (none left: an empty result). */
SgStatus parse_part(const Rings& r, int32_t i, bool drop, SgShape* shape)
{
    if (SgStatus st = convert(r, i, shape, 0)) return st;
    shape->entity = SG_ENTITY_AREA;
    shape->numpts = drop ? drop_point_rings(r, i, shape, 0) : r.end(i) - r.begin(i);
    if (shape->numpts == 0) return SG_SUCCESS;
    if (SgStatus st = SgsNvelop(shape)) return st;
    return SgsParsePolys(shape);
}

/* Every part's rings, back to back; with drop, without the rings that fell on one grid point. */
SgStatus gather(const Rings& r, bool drop, SgShape* shape)
{
    if (r.parts == 1) return parse_part(r, 0, drop, shape);
    Scratch scratch(static_cast<int64_t>(r.parts) + static_cast<int64_t>(r.count / 2) * 4 + 4, r.z != nullptr,
                    r.m != nullptr);
    if (!scratch.ok()) return SG_OUT_OF_MEMORY;
    for (int32_t i = 0; i < r.parts; ++i) {
        if (SgStatus st = parse_part(r, i, drop, shape)) return st;
        if (!scratch.append(shape)) return SG_OUT_OF_MEMORY;
    }
    if (scratch.empty()) {
        shape->numpts = 0;
        return SG_SUCCESS;
    }
    if (SgStatus st = scratch.copy_to(shape)) return st;
    shape->entity = SG_ENTITY_AREA | SG_ENTITY_MULTIPART;
    return SG_SUCCESS;
}

/* Rings on one grid point go, unless nothing else is left. */
SgStatus gather_rings(const Rings& r, SgShape* shape)
{
    if (SgStatus st = gather(r, true, shape)) return st;
    return shape->numpts > 0 ? SG_SUCCESS : gather(r, false, shape);
}

} // namespace

namespace sgk {

SgStatus fill_parts_in_system(int32_t count, int32_t parts, const int32_t* offsets, const SgSimplePoint* points,
                              const double* z, const double* m, SgShape* shape, int32_t* kept)
{
    const Rings r{count, parts, offsets, points, z, m};
    if (SgStatus st = fill(r, true, shape, kept)) return st;
    return *kept > 0 ? SG_SUCCESS : fill(r, false, shape, kept);
}

} // namespace sgk

extern "C" {

SgStatus SgSubShapeGeneratePolygon(int32_t count, int32_t parts, const int32_t* offsets,
                                   const SgSimplePoint* points, const double* z, const double* m,
                                   SgShape* shape)
{
    const Rings r{count, parts, offsets, points, z, m};
    if (SgStatus st = check(r, shape)) return st;
    if (SgStatus st = prepare(r, shape)) return failed(shape, st);
    if (SgStatus st = gather_rings(r, shape)) return failed(shape, st);
    if (SgStatus st = SgsOrderShells(shape)) return failed(shape, degenerate_as_invalid(st));
    return SG_SUCCESS;
}

SgStatus SgShapeGeneratePolygon(int32_t count, int32_t parts, const int32_t* offsets,
                                const SgSimplePoint* points, const double* z, const double* m,
                                SgShape* shape)
{
    const Rings r{count, parts, offsets, points, z, m};
    if (SgStatus st = check(r, shape)) return st;
    if (SgStatus st = prepare(r, shape)) return failed(shape, st);
    if (SgStatus st = fill_as_given(r, shape)) return failed(shape, st);
    const SgStatus first = SgsShapeVerify(shape);
    if (first == SG_SUCCESS) return SG_SUCCESS;
    /* The parts as given fail: rebuild from the heap of rings. A crossing found in the parts
     * as given is the answer when the rebuild fails for another reason. */
    const SgStatus answer_for_crossing = first == SG_SELF_INTERSECTING ? SG_SELF_INTERSECTING : SG_SUCCESS;
    SgsShapeMakeEmpty(shape);
    SgStatus st = SgSubShapeGeneratePolygon(count, parts, offsets, points, z, m, shape);
    if (st == SG_SUCCESS) {
        st = SgsShapeVerify(shape);
        if (st == SG_SUCCESS) return SG_SUCCESS;
        SgsShapeMakeEmpty(shape);
        if (st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR) return SG_INVALID_SHAPE;
    }
    return answer_for_crossing != SG_SUCCESS ? answer_for_crossing : st;
}

} // extern "C"
