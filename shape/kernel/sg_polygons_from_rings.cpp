/* Polygon constructors from plane rings: the arguments are checked before the result is
 * touched, the parts are converted to system units, and the area is either verified as given
 * or rebuilt by separating every part's rings and ordering the whole heap of rings into shells
 * and holes. The scratch area of the rebuild goes through the shape library's allocator. */
#include "shape/kernel/sg_polygons_from_rings.h"

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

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
 * run of repeats that is never followed by another is a ring of its own when the part ends
 * there or a ring that closes on its own first point follows it. Otherwise the run is a
 * repeated vertex of a stretch that goes on to close where the ring before it closed (a ring
 * passing its first vertex again, read from there): cutting the run out would leave that
 * stretch without the vertex and lose what it encloses. -1 when the ring does not close. */
int32_t plane_ring_end(const SgSimplePoint* plane, int32_t first, int32_t n)
{
    const auto run_from = [&](int32_t k) {
        while (k + 1 < n && same_plane(plane[k + 1], plane[first])) ++k;
        return k;
    };
    const int32_t run_end = run_from(first);
    for (int32_t k = run_end + 1; k < n; ++k)
        if (same_plane(plane[k], plane[first])) return run_from(k);
    if (run_end == first) return -1;
    const int32_t next = run_end + 1;
    if (next == n) return run_end;
    for (int32_t k = next + 1; k < n; ++k)
        if (same_plane(plane[k], plane[next])) return run_end;
    return -1;
}

/* Whether a hole of the part, converted at grid, folds flat onto the part's first ring (ring
 * [shell_first, shell_close] of the part, plane points at plane). */
bool folds_onto_shell(const SgCoordRef* cr, const SgSimplePoint* plane, const SgSimpleIntPoint* grid, int32_t shell_first,
                      int32_t shell_close, const SgIntEnvelope& shell_box, int32_t first, int32_t close)
{
    const int32_t ns = shell_close - shell_first + 1, nh = close - first + 1;
    if (!sgk::hole_along_shell(grid + shell_first, ns, shell_box, grid + first, nh)) return false;
    std::vector<double> raw(2 * static_cast<size_t>(nh));
    sgk::plane_to_raw_system(cr, plane + first, nh, raw.data());
    return sgk::hole_folds_flat(grid + shell_first, ns, grid + first, raw.data(), nh);
}

/* Part i, just converted at index at, without its rings that fell on one grid point and its
 * holes that fold flat onto its first ring (sgk::hole_folds_flat): the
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
    int32_t shell_first = -1, shell_close = -1; /* the part's first ring, when kept */
    SgIntEnvelope shell_box{};
    bool first_ring = true;
    for (int32_t first = 0; first < n;) {
        int32_t close = plane_ring_end(plane, first, n);
        if (close < 0 && on_dropped(first)) {
            while (first < n && on_dropped(first)) ++first;
            continue;
        }
        if (close < 0) close = n - 1;
        dropped = close > first && sgk::ring_on_one_point(grid + first, close - first + 1);
        const bool folded = !dropped && shell_first >= 0 && close > first &&
                            folds_onto_shell(shape->coordref, plane, grid, shell_first, shell_close, shell_box, first, close);
        if (first_ring && close > first && !dropped) {
            shell_first = first, shell_close = close;
            shell_box = sgk::ring_box(grid + first, close - first + 1);
        }
        first_ring = false;
        if (dropped) {
            dropped_at = grid[first];
        } else if (!folded) {
            for (int32_t k = first; k <= close; ++k, ++kept)
                if (kept != k) move_entry(shape, at + k, at + kept);
        }
        first = close + 1;
    }
    return kept;
}

bool same_grid(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* Whether p lies on the segment a-b itself: on its line, between its ends. */
bool on_side(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint& p)
{
    using wide = __int128;
    const wide c = (static_cast<wide>(b.x) - a.x) * (static_cast<wide>(p.y) - a.y) -
                   (static_cast<wide>(b.y) - a.y) * (static_cast<wide>(p.x) - a.x);
    return c == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

/* Whether the way a -> b -> c turns straight back at b (or stays at b). */
bool turns_back(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint& c)
{
    using wide = __int128;
    const wide cross = static_cast<wide>(b.x - a.x) * (c.y - b.y) - static_cast<wide>(b.y - a.y) * (c.x - b.x);
    const wide dot = static_cast<wide>(b.x - a.x) * (c.x - b.x) + static_cast<wide>(b.y - a.y) * (c.y - b.y);
    return cross == 0 && dot <= 0;
}

/* Where the segment from (px, py) to (qx, qy), at parameter 0 to 1, passes the pixel of h (the
 * square of system units that rounds to h: its left and lower edges in, its right and upper
 * ones out): the middle of the stretch of parameters inside it, or -1 when it misses it. */
double pixel_pass(double px, double py, double qx, double qy, const SgSimpleIntPoint& h)
{
    double t0 = 0, t1 = 1;
    /* The part of the segment on the inner side of one edge: d t <= e. */
    const auto clip = [&t0, &t1](double d, double e) {
        if (d == 0) return e >= 0;
        const double t = e / d;
        if (d < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    const double hx = static_cast<double>(h.x), hy = static_cast<double>(h.y);
    const double dx = qx - px, dy = qy - py;
    if (!(clip(-dx, px - (hx - 0.5)) && clip(dx, hx + 0.5 - px) && clip(-dy, py - (hy - 0.5)) && clip(dy, hy + 0.5 - py)))
        return -1;
    /* A segment that only touches the square at its right or upper edge stays outside it. */
    if (t0 == t1 && (px + t0 * dx == hx + 0.5 || py + t0 * dy == hy + 0.5)) return -1;
    return (t0 + t1) / 2;
}

/* Whether the closed path runs out and straight back everywhere: taking off, again and again,
 * each point where it turns straight back leaves fewer than three points. */
bool flat_path(const std::vector<SgSimpleIntPoint>& path)
{
    std::vector<SgSimpleIntPoint> run;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        while (!run.empty() && (same_grid(run.back(), path[i]) ||
                                (run.size() >= 2 && turns_back(run[run.size() - 2], run.back(), path[i]))))
            run.pop_back();
        run.push_back(path[i]);
    }
    size_t lo = 0;
    for (bool again = true; again && run.size() - lo >= 3;) {
        again = false;
        if (turns_back(run[run.size() - 2], run.back(), run[lo]) || same_grid(run.back(), run[lo])) {
            run.pop_back();
            again = true;
        } else if (turns_back(run.back(), run[lo], run[lo + 1])) {
            ++lo;
            again = true;
        }
    }
    return run.size() - lo < 3;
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

SgIntEnvelope ring_box(const SgSimpleIntPoint* p, int32_t n)
{
    SgIntEnvelope e{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int32_t i = 1; i < n; ++i) {
        e.minx = std::min(e.minx, p[i].x), e.miny = std::min(e.miny, p[i].y);
        e.maxx = std::max(e.maxx, p[i].x), e.maxy = std::max(e.maxy, p[i].y);
    }
    return e;
}

bool hole_along_shell(const SgSimpleIntPoint* shell, int32_t ns, const SgIntEnvelope& shell_box,
                      const SgSimpleIntPoint* hole, int32_t nh)
{
    if (ns < 4 || nh < 4) return false;
    /* Along every side of its shell, a hole spans the shell's envelope: the cheap test first. */
    const SgIntEnvelope& a = shell_box;
    const SgIntEnvelope b = ring_box(hole, nh);
    if (a.minx != b.minx || a.miny != b.miny || a.maxx != b.maxx || a.maxy != b.maxy) return false;
    for (int32_t i = 0; i + 1 < nh; ++i) {
        bool along = false;
        for (int32_t j = 0; j + 1 < ns && !along; ++j)
            along = on_side(shell[j], shell[j + 1], hole[i]) && on_side(shell[j], shell[j + 1], hole[i + 1]);
        if (!along) return false;
    }
    return true;
}

bool hole_folds_flat(const SgSimpleIntPoint* shell, int32_t ns, const SgSimpleIntPoint* hole, const double* raw,
                     int32_t nh)
{
    std::vector<SgSimpleIntPoint> path;
    std::vector<std::pair<double, SgSimpleIntPoint>> hits;
    for (int32_t i = 0; i + 1 < nh; ++i) {
        const double px = raw[2 * i], py = raw[2 * i + 1], qx = raw[2 * i + 2], qy = raw[2 * i + 3];
        hits.clear();
        for (const auto& [ring, n] : {std::pair{shell, ns}, std::pair{hole, nh}})
            for (int32_t k = 0; k + 1 < n; ++k) {
                const double t = pixel_pass(px, py, qx, qy, ring[k]);
                if (t >= 0) hits.emplace_back(t, ring[k]);
            }
        std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return a.second.x < b.second.x || (a.second.x == b.second.x && a.second.y < b.second.y);
        });
        if (path.empty()) path.push_back(hole[i]);
        for (const auto& h : hits)
            if (!same_grid(path.back(), h.second)) path.push_back(h.second);
        if (!same_grid(path.back(), hole[i + 1])) path.push_back(hole[i + 1]);
    }
    return flat_path(path);
}

void plane_to_raw_system(const SgCoordRef* cr, const SgSimplePoint* points, int32_t n, double* raw)
{
    for (int32_t i = 0; i < n; ++i) {
        raw[2 * i] = (points[i].x - cr->falsex) * cr->xyunits;
        raw[2 * i + 1] = (points[i].y - cr->falsey) * cr->xyunits;
    }
}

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
    /* Memory refused is no sign that the parts as given fail. */
    if (first == SG_OUT_OF_MEMORY) return failed(shape, first);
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
