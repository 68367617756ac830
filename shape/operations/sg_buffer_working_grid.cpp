/* The planar buffer on a working grid finer than the system grid. The corridor builder and the
 * planar buffer count in system units: they simplify paths by 4 units, widen failing pieces and
 * retry by 50, round arc points to the grid and merge arc points closer than 8 units. Where the
 * distance is a few units (a coarse grid of a metre or a thousandth per unit) those constants
 * are the size of the buffer itself: shapes lose their corners, corridors widen fifty-fold,
 * arcs turn into boxes. The input is so mapped onto a grid f times finer, buffered there at f
 * times the distance, and the result snap rounded back to the system grid, where rings that
 * rounding collapsed are dropped and what touches or overlaps is cleaned. */
#include <math.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_buffer_planar_work.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgbuf_working {

/* The working grid is as fine as keeps the buffer's extent within 2^46 units, well inside the
 * system range and where the double products of side tests stay close. On it a distance of a
 * unit or two is millions of units, and the arcs of vertices a unit apart, whose crossings
 * the corridor walk takes, meet at angles it resolves: on the system grid, arcs of radius d
 * around vertices s apart cross at an angle of s/d, and half a unit of rounding moves the
 * crossing by d/(2s) along them. */
constexpr int64_t kWorkingSpan = INT64_C(1) << 46;

struct Frame {
    int64_t f = 1, ox = 0, oy = 0;
};

/* The working grid for a buffer of the envelope at |D| system units: x' = (x - ox) * f, f even,
 * the origin a margin beyond the reach of the corridors and of the widening that their retries
 * add (50 working units at a time, up to 10 passes of a piece and 5 tries of the ladder).
 * f = 1 when no finer grid fits. */
constexpr int64_t kRetryReach = 2048;

Frame frame_for(const SgIntEnvelope& e, double abs_d)
{
    Frame fr;
    const int64_t reach = static_cast<int64_t>(abs_d) + 3;
    const int64_t widest = std::max(e.maxx - e.minx, e.maxy - e.miny) + 2 * reach;
    if (widest <= 0 || widest > kWorkingSpan / 4) return fr;
    const int64_t f = kWorkingSpan / widest / 2 * 2;
    fr.f = f;
    fr.ox = e.minx - reach - (kRetryReach + f - 1) / f;
    fr.oy = e.miny - reach - (kRetryReach + f - 1) / f;
    return fr;
}

bool same_frame(const Frame& a, const Frame& b) { return a.f == b.f && a.ox == b.ox && a.oy == b.oy; }

/* The input on the working grid: its points (z kept only as the mark that makes a simple line
 * go by parts), type and envelope. */
SgStatus scaled_copy(const SgShape* input, const Frame& fr, SgShape*& out)
{
    out = nullptr;
    SgShape* s = nullptr;
    if (SgStatus st = SgShapeCreate(input->coordref, &s)) return st;
    if (SgStatus st = SgsShapeAllocate(s, input->numpts, input->zvalues ? 1 : 0, 0)) {
        SgShapeFree(s);
        return st;
    }
    std::copy(input->points, input->points + input->numpts, s->points);
    s->numpts = input->numpts;
    s->entity = input->entity;
    s->envelope = input->envelope;
    S_AdjustShapeResolution(s, fr.f, fr.ox, fr.oy, 1);
    SgsShapeSetExtentFlag(s, 1);
    out = s;
    return SG_SUCCESS;
}

/* The scaled input, kept in the open resumption for the next call with a larger maximum (the
 * planar buffer resumes only for the very input it stopped on), else made for this call. */
class WorkingInput {
public:
    WorkingInput(const WorkingInput&) = delete;
    WorkingInput& operator=(const WorkingInput&) = delete;
    WorkingInput() = default;
    ~WorkingInput() { SgShapeFree(own_); }

    SgStatus make(const SgShape* input, const Frame& fr)
    {
        SgBufferResume* r = sgbuf_planar::open_resume;
        if (!r) {
            if (SgStatus st = scaled_copy(input, fr, own_)) return st;
            shape_ = own_;
            return SG_SUCCESS;
        }
        const uint64_t digest = SgBufferResume::digest_of(input);
        const Frame kept = {r->scaled_factor, r->scaled_ox, r->scaled_oy};
        if (r->scaled && r->scaled_of == input && r->scaled_numpts == input->numpts && r->scaled_digest == digest &&
            same_frame(kept, fr)) {
            shape_ = r->scaled;
            return SG_SUCCESS;
        }
        r->drop_scaled();
        if (SgStatus st = scaled_copy(input, fr, r->scaled)) return st;
        r->scaled_of = input;
        r->scaled_numpts = input->numpts;
        r->scaled_digest = digest;
        r->scaled_factor = fr.f, r->scaled_ox = fr.ox, r->scaled_oy = fr.oy;
        shape_ = r->scaled;
        return SG_SUCCESS;
    }
    SgShape* get() const { return shape_; }

private:
    SgShape* own_ = nullptr;
    SgShape* shape_ = nullptr;
};

using Point = SgSimpleIntPoint;

bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

/* The closing index of the ring that starts at i in i .. last, as the shape's rings are read:
 * the next repetition of its start point when the rings are inclusions, else the last one. */
int32_t ring_end(const SgShape* s, int32_t i, int32_t last)
{
    const Point* p = s->points;
    if (s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) {
        for (int32_t j = i + 1; j <= last; ++j)
            if (same(p[j], p[i])) return j;
        return last;
    }
    for (int32_t j = last; j > i; --j)
        if (same(p[j], p[i])) return j;
    return last;
}

using Ring = std::vector<Point>;
using Part = std::vector<Ring>; /* a shell and its holes */

/* Snap rounding of the buffer from the working grid to the system grid. The cell of a system
 * point is the square of working units that round to it; a cell holding a vertex of the
 * buffer is hot, and every segment is drawn through the points of all the hot cells it
 * touches, in its order. Segments that do not cross on the working grid then do not cross on
 * the system grid either: they can only come to run along each other or fold back on
 * themselves, which the rings are cleared of as they are written. Rounding each vertex on its
 * own would let a segment pass a vertex rounded to its other side. */
class Snapper {
public:
    Snapper(const SgShape* fine, const Frame& fr) : f_(fr.f), half_(fr.f / 2), ox_(fr.ox), oy_(fr.oy)
    {
        for (int32_t i = 0; i < fine->numpts; ++i)
            if (!SgIsPartSeparator(fine->points[i])) hot_.push_back(cell(fine->points[i]));
        std::sort(hot_.begin(), hot_.end(), less);
        hot_.erase(std::unique(hot_.begin(), hot_.end(), same), hot_.end());
    }

    /* The ring first .. last (closed) on the system grid, closed, cleared of repeated points and
     * of points where it turns straight back. */
    Ring ring(const Point* first, const Point* last) const
    {
        Ring cells;
        for (const Point* q = first; q < last; ++q) segment(q[0], q[1], cells);
        Ring out;
        for (const Point& c : cells) push(out, c);
        /* Around the closing point. */
        for (;;) {
            const size_t n = out.size();
            if (n >= 2 && same(out.front(), out.back())) out.pop_back();
            else if (n >= 3 && back_turn(out[n - 2], out[n - 1], out[0])) out.pop_back();
            else if (n >= 3 && back_turn(out[n - 1], out[0], out[1])) out.erase(out.begin());
            else break;
        }
        for (Point& c : out) c = {ox_ + c.x, oy_ + c.y};
        if (!out.empty()) out.push_back(out.front());
        return out;
    }

private:
    static bool less(const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

    /* floor(v / f) for any sign. */
    int64_t floor_div(int64_t v) const { return v >= 0 ? v / f_ : -((-v + f_ - 1) / f_); }
    /* The cell of a working point: the nearest system point, halves up (as offsets from the
     * frame's origin). */
    Point cell(const Point& v) const { return {floor_div(v.x + half_), floor_div(v.y + half_)}; }

    /* Whether the segment a -> b touches the closed square of cell c. */
    bool touches(const Point& a, const Point& b, const Point& c) const
    {
        const int64_t x0 = c.x * f_ - half_, x1 = c.x * f_ + half_, y0 = c.y * f_ - half_, y1 = c.y * f_ + half_;
        if (std::max(a.x, b.x) < x0 || std::min(a.x, b.x) > x1 || std::max(a.y, b.y) < y0 || std::min(a.y, b.y) > y1)
            return false;
        const __int128 dx = b.x - a.x, dy = b.y - a.y;
        int sides = 0;
        for (const Point& k : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
            const __int128 cross = dx * (k.y - a.y) - dy * (k.x - a.x);
            sides |= cross > 0 ? 1 : cross < 0 ? 2 : 3;
        }
        return (sides & 3) == 3;
    }

    /* The cells of the segment a -> b appended in order: a's, the hot cells it passes, b's. */
    void segment(const Point& a, const Point& b, Ring& out) const
    {
        const Point ca = cell(a), cb = cell(b);
        out.push_back(ca);
        if (same(ca, cb)) return;
        const int64_t lo_x = floor_div(std::min(a.x, b.x) - half_ + f_ - 1), hi_x = floor_div(std::max(a.x, b.x) + half_);
        const int64_t lo_y = floor_div(std::min(a.y, b.y) - half_ + f_ - 1), hi_y = floor_div(std::max(a.y, b.y) + half_);
        std::vector<std::pair<double, Point>> passed;
        for (auto it = std::lower_bound(hot_.begin(), hot_.end(), Point{lo_x, INT64_MIN}, less);
             it != hot_.end() && it->x <= hi_x; ++it) {
            if (it->y < lo_y || it->y > hi_y || same(*it, ca) || same(*it, cb) || !touches(a, b, *it)) continue;
            const double along = static_cast<double>(it->x * f_ - a.x) * static_cast<double>(b.x - a.x) +
                                 static_cast<double>(it->y * f_ - a.y) * static_cast<double>(b.y - a.y);
            passed.push_back({along, *it});
        }
        std::sort(passed.begin(), passed.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        for (const auto& p : passed) out.push_back(p.second);
        out.push_back(cb);
    }

    /* Whether the path a -> b -> c turns straight back at b (c on the line ab, on a's side). */
    static bool back_turn(const Point& a, const Point& b, const Point& c)
    {
        const __int128 ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        return ux * vy - uy * vx == 0 && ux * vx + uy * vy < 0;
    }

    /* Appends c, dropping repeated points and the points where the path turns straight back. */
    static void push(Ring& out, const Point& c)
    {
        while (!out.empty()) {
            if (same(out.back(), c)) return;
            if (out.size() >= 2 && back_turn(out[out.size() - 2], out.back(), c)) {
                out.pop_back();
                continue;
            }
            break;
        }
        out.push_back(c);
    }

    int64_t f_, half_, ox_, oy_;
    std::vector<Point> hot_;
};

/* Starts the closed ring at a vertex that no other place of its part repeats, when it has one:
 * rings are told apart by the repetition of their start point, and rounding can bring a ring
 * back onto its start, or a hole onto it. */
void start_at_single(std::vector<Point>& ring, const std::vector<Point>& part_sorted)
{
    const auto less = [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    const auto count = [&](const Point& q) {
        const auto range = std::equal_range(part_sorted.begin(), part_sorted.end(), q, less);
        return range.second - range.first;
    };
    if (count(ring.front()) == 2) return; /* its start and its closing point */
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
        if (count(ring[i]) != 1) continue;
        ring.pop_back();
        std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end());
        ring.push_back(ring.front());
        return;
    }
}

/* The buffer on the working grid brought back to the system grid in place, snap rounded, each
 * ring started where it does not touch itself. A ring that rounding leaves without area, or
 * turns the other way round, has collapsed and is dropped (a part with its shell). The shape
 * is left nil when nothing is left; kept receives the parts written. */
SgStatus back_to_system_grid(SgShape* fine, const Frame& fr, std::vector<Part>& kept)
{
    const Snapper snap(fine, fr);
    std::vector<Point> out;
    int32_t parts = 0;
    const int32_t n = fine->numpts;
    const Point* p = fine->points;
    for (int32_t i = 0; i < n;) {
        int32_t j = i;
        while (j < n && !SgIsPartSeparator(p[j])) ++j;
        Part rings;
        for (int32_t r = i; r < j;) {
            const int32_t end = ring_end(fine, r, j - 1);
            Ring ring = snap.ring(p + r, p + end);
            const double before = end - r >= 3 ? SgsShellArea(p + r, p + end) : 0.0;
            const double after = ring.size() >= 4 ? SgsShellArea(&ring.front(), &ring.back()) : 0.0;
            const bool whole = (before > 0 && after > 0) || (before < 0 && after < 0);
            if (!whole && rings.empty()) break; /* the shell collapsed, and its holes with it */
            if (whole) rings.push_back(std::move(ring));
            r = end + 1;
        }
        i = j + 1;
        if (rings.empty()) continue;
        std::vector<Point> sorted;
        for (const Ring& ring : rings) sorted.insert(sorted.end(), ring.begin(), ring.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        if (parts++) out.push_back({-1, 0});
        for (Ring& ring : rings) {
            start_at_single(ring, sorted);
            out.insert(out.end(), ring.begin(), ring.end());
        }
        kept.push_back(std::move(rings));
    }
    SgsShapeSortStoreFree(fine);
    fine->flags = static_cast<int16_t>(fine->flags & ~SG_FLAG_INCLUSIONS_ARE_RINGS);
    SgsShapeSetCalcFlags(fine, 0);
    if (parts == 0) {
        buf_make_nullfeature(fine);
        return SG_SUCCESS;
    }
    if (out.size() > static_cast<size_t>(INT32_MAX)) return SG_TOO_MANY_POINTS;
    const int32_t count = static_cast<int32_t>(out.size());
    if (count > fine->capacity)
        if (SgStatus st = SgsShapeAllocate(fine, count, 0, 0)) return st;
    std::copy(out.begin(), out.end(), fine->points);
    fine->numpts = count;
    fine->entity = static_cast<int16_t>(parts > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Point& q : out) {
        if (SgIsPartSeparator(q)) continue;
        e = {std::min(e.minx, q.x), std::min(e.miny, q.y), std::max(e.maxx, q.x), std::max(e.maxy, q.y)};
    }
    fine->envelope = e;
    SgsShapeSetExtentFlag(fine, 1);
    return SG_SUCCESS;
}

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

SgStatus new_shape(const SgCoordRef* coordref, ShapePtr& out)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(coordref, &raw)) return st;
    out.reset(raw);
    return SG_SUCCESS;
}

/* One ring as an area of its own, counterclockwise. */
SgStatus ring_shape(const SgCoordRef* coordref, const Ring& ring, ShapePtr& out)
{
    if (SgStatus st = new_shape(coordref, out)) return st;
    const int32_t n = static_cast<int32_t>(ring.size());
    if (SgStatus st = SgsShapeAllocate(out.get(), n, 0, 0)) return st;
    const bool reversed = SgsShellArea(&ring.front(), &ring.back()) < 0;
    if (reversed) std::reverse_copy(ring.begin(), ring.end(), out->points);
    else std::copy(ring.begin(), ring.end(), out->points);
    out->numpts = n;
    out->entity = SG_ENTITY_AREA;
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Point& q : ring)
        e = {std::min(e.minx, q.x), std::min(e.miny, q.y), std::max(e.maxx, q.x), std::max(e.maxy, q.y)};
    out->envelope = e;
    SgsShapeSetExtentFlag(out.get(), 1);
    return SG_SUCCESS;
}

/* Whether the ring is a sliver no wider than a couple of units: its area is at most its
 * length. Such a ring is what rounding leaves of a narrow one. */
bool thin(const Ring& ring)
{
    double length = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        length += hypot(static_cast<double>(ring[i + 1].x - ring[i].x), static_cast<double>(ring[i + 1].y - ring[i].y));
    return fabs(SgsShellArea(&ring.front(), &ring.back())) <= length;
}

/* The ring settled alone: 0 with out holding it (nil when a sliver will not settle and is
 * dropped), or refused. */
SgStatus settled_ring(const SgCoordRef* coordref, const Ring& ring, SgStatus refused, ShapePtr& out)
{
    if (SgStatus st = ring_shape(coordref, ring, out)) return st;
    const SgStatus st = SgsShapeVerifyOrClean(out.get());
    if (st == SG_SUCCESS || st == SG_OUT_OF_MEMORY) return st;
    if (!thin(ring)) return refused;
    buf_make_nullfeature(out.get());
    return SG_SUCCESS;
}

/* acc becomes acc op next (op: the union or the difference); a nil acc takes next for a union. */
SgStatus combine(ShapePtr& acc, ShapePtr& next, bool unite)
{
    if (next->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    if (!acc || acc->entity == SG_ENTITY_NIL) {
        if (unite) acc = std::move(next);
        return SG_SUCCESS;
    }
    ShapePtr out;
    if (SgStatus st = new_shape(acc->coordref, out)) return st;
    if (SgStatus st = unite ? SgShapeUnion(next.get(), acc.get(), out.get())
                            : SgShapeDifference(acc.get(), next.get(), out.get()))
        return st;
    acc = std::move(out);
    return SG_SUCCESS;
}

/* The rounded buffer settled ring by ring, where verify-or-clean cannot settle it whole
 * (parts or holes that rounding brought to overlap, a narrow ring folded into lobes): each
 * ring is verified or cleaned alone as an area, a sliver that will not settle is dropped, each
 * part is its shell less its holes and the buffer the union of the parts. refused: the status
 * of the whole, answered when a ring that is no sliver will not settle. */
SgStatus settle_by_rings(SgShape* shape, const std::vector<Part>& parts, SgStatus refused)
{
    ShapePtr all;
    for (const Part& part : parts) {
        ShapePtr area;
        if (SgStatus st = settled_ring(shape->coordref, part.front(), refused, area)) return st;
        for (size_t h = 1; h < part.size() && area->entity != SG_ENTITY_NIL; ++h) {
            ShapePtr hole;
            if (SgStatus st = settled_ring(shape->coordref, part[h], refused, hole)) return st;
            if (SgStatus st = combine(area, hole, false)) return st;
        }
        if (SgStatus st = combine(all, area, true)) return st;
    }
    if (!all || all->entity == SG_ENTITY_NIL) {
        buf_make_nullfeature(shape);
        return SG_SUCCESS;
    }
    if (SgStatus st = SgsShapeVerify(all.get())) return st;
    return SgsShapeDuplicate(all.get(), shape);
}

/* Verify-or-clean of the buffer brought back to the system grid, ring by ring where the whole
 * will not settle. */
SgStatus settle(SgShape* shape, const std::vector<Part>& parts)
{
    const SgStatus st = SgsShapeVerifyOrClean(shape);
    if (st == SG_SUCCESS || st == SG_OUT_OF_MEMORY) return st;
    return settle_by_rings(shape, parts, st);
}

/* The buffer brought back to the system grid as the result: nil, or the verified (cleaned)
 * area when it fits the maximum. */
SgStatus deliver(SgShape* fine, const Frame& fr, int32_t max_points, SgShape* result)
{
    std::vector<Part> parts;
    if (fine->entity != SG_ENTITY_NIL && fine->numpts > 0)
        if (SgStatus st = back_to_system_grid(fine, fr, parts)) return st;
    if (fine->entity != SG_ENTITY_NIL && fine->numpts > 0)
        if (SgStatus st = settle(fine, parts)) return st;
    if (fine->entity == SG_ENTITY_NIL || fine->numpts == 0) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    if (fine->numpts > max_points || fine->numpts > result->capacity) return SG_TOO_MANY_POINTS;
    SgsShapeSortStoreFree(result);
    std::copy(fine->points, fine->points + fine->numpts, result->points);
    result->numpts = fine->numpts;
    result->entity = fine->entity;
    result->envelope = fine->envelope;
    /* The result as verification left it: its measures and the form of its rings. */
    const int16_t kept = SG_FLAG_CALC_MASK | SG_FLAG_INCLUSIONS_ARE_RINGS | SG_FLAG_TRUSTED;
    result->flags = static_cast<int16_t>((result->flags & ~kept) | (fine->flags & kept));
    result->area = fine->area;
    result->length = fine->length;
    buf_flush_out_feature(result);
    return SG_SUCCESS;
}

} // namespace sgbuf_working

SgStatus SgsBufferOnWorkingGrid(SgShape* input, SgShape* result, int32_t n, int32_t max_points, double d)
{
    using namespace sgbuf_working;
    const double abs_d = fabs(d);
    const Frame fr = abs_d >= 1 ? frame_for(input->envelope, abs_d) : Frame{};
    /* A corridor leaving the system range is refused on the system grid, as without the frame. */
    const int64_t o = static_cast<int64_t>(abs_d + 1);
    const SgIntEnvelope& e = input->envelope;
    const int64_t top = INT64_C(1) << 53;
    if (fr.f <= 1 || e.minx - o < 1 || e.miny - o < 1 || o >= top - e.maxx || o >= top - e.maxy)
        return SgsBufferWithRetries(input, result, n, max_points, d, SgsShapeBuffer);
    WorkingInput work;
    if (SgStatus st = work.make(input, fr)) return st;
    SgShape* fine = nullptr;
    if (SgStatus st = SgShapeCreate(input->coordref, &fine)) return st;
    SgStatus st = SgsShapeAllocate(fine, max_points, 0, 0);
    if (st == SG_SUCCESS)
        st = SgsBufferWithRetries(work.get(), fine, n, max_points, d * static_cast<double>(fr.f), SgsShapeBuffer);
    if (st == SG_SUCCESS) st = deliver(fine, fr, max_points, result);
    /* The planar buffer's own record is gone: the result is not it. */
    sgbuf_planar::verified_as_is = nullptr;
    SgShapeFree(fine);
    return st;
}
