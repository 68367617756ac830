/* The way back from a buffer's working grid to the system grid. Each vertex is first rounded to
 * its nearest system point; when that leaves a valid area, it is the buffer. Rounding vertices
 * one by one can carry a segment across a vertex rounded the other way, and then the buffer is
 * snap rounded instead: the cell of a system point is the square of working units that round
 * to it, a cell holding a vertex is hot, and every segment is drawn through the points of all
 * the hot cells it touches, in its order. Segments that do not cross on the working grid do not
 * cross on the system grid either; they can only come to run along each other or fold back,
 * which the rings are cleared of, and what then touches or overlaps is cleaned. Rings rounding
 * collapses (no area left, or turned the other way round) are dropped with their holes. */
#include <math.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_buffer_working_grid.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgbuf_working {

namespace grid_return {

using Point = SgSimpleIntPoint;
using Ring = std::vector<Point>;
using Part = std::vector<Ring>; /* a shell and its holes */

bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
bool less(const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

/* A ring of the working grid's buffer: its first and closing point. */
struct Span {
    int32_t first, last;
};

/* The rings of each part, as the shape's rings are read: a ring closes at the next repetition
 * of its start point when the rings are inclusions, else at the last one in the part. */
std::vector<std::vector<Span>> rings_of(const SgShape* s)
{
    std::vector<std::vector<Span>> parts;
    const Point* p = s->points;
    const bool next = (s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) != 0;
    for (int32_t i = 0; i < s->numpts;) {
        int32_t j = i;
        while (j < s->numpts && !SgIsPartSeparator(p[j])) ++j;
        std::vector<Span> rings;
        for (int32_t r = i; r < j;) {
            int32_t end = j - 1;
            if (next) {
                for (int32_t k = r + 1; k < j; ++k)
                    if (same(p[k], p[r])) {
                        end = k;
                        break;
                    }
            } else {
                while (end > r && !same(p[end], p[r])) --end;
                if (end == r) end = j - 1;
            }
            rings.push_back({r, end});
            r = end + 1;
        }
        parts.push_back(std::move(rings));
        i = j + 1;
    }
    return parts;
}

/* Whether the path a -> b -> c turns straight back at b (c on the line ab, on a's side). */
bool back_turn(const Point& a, const Point& b, const Point& c)
{
    const __int128 ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    return ux * vy - uy * vx == 0 && ux * vx + uy * vy < 0;
}

/* Appends c to an open ring, dropping repeated points and points where it turns straight back. */
void push(Ring& out, const Point& c)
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

/* Clears an open ring's points around its closing point as push() clears the others, and
 * closes it. */
void close(Ring& out)
{
    for (;;) {
        const size_t n = out.size();
        if (n >= 2 && same(out.front(), out.back())) out.pop_back();
        else if (n >= 3 && back_turn(out[n - 2], out[n - 1], out[0])) out.pop_back();
        else if (n >= 3 && back_turn(out[n - 1], out[0], out[1])) out.erase(out.begin());
        else break;
    }
    if (!out.empty()) out.push_back(out.front());
}

/* floor(v / f) for any sign. */
int64_t floor_div(int64_t v, int64_t f) { return v >= 0 ? v / f : -((-v + f - 1) / f); }

/* The system point of a working point (halves up), as an offset from the frame's origin. */
Point cell(const Point& v, int64_t f) { return {floor_div(v.x + f / 2, f), floor_div(v.y + f / 2, f)}; }

/* Each vertex to its nearest system point. */
class Rounder {
public:
    explicit Rounder(const Frame& fr) : fr_(fr), inverse_(1.0 / static_cast<double>(fr.f)) {}
    Ring ring(const Point* first, const Point* last) const
    {
        Ring out;
        out.reserve(static_cast<size_t>(last - first + 1));
        for (const Point* q = first; q < last; ++q) push(out, {fr_.ox + index(q->x), fr_.oy + index(q->y)});
        close(out);
        return out;
    }

private:
    /* floor((v + f/2) / f) by a product, corrected where the product rounds across a cell edge. */
    int64_t index(int64_t v) const
    {
        const int64_t w = v + fr_.f / 2;
        int64_t k = static_cast<int64_t>(floor(static_cast<double>(w) * inverse_));
        while (k * fr_.f > w) --k;
        while ((k + 1) * fr_.f <= w) ++k;
        return k;
    }

    Frame fr_;
    double inverse_;
};

/* Snap rounding (see the head of the file). */
class Snapper {
public:
    Snapper(const std::vector<Point>& fine, const Frame& fr) : fr_(fr), half_(fr.f / 2)
    {
        hot_.reserve(fine.size());
        for (const Point& q : fine)
            if (!SgIsPartSeparator(q)) hot_.push_back(cell(q, fr_.f));
        std::sort(hot_.begin(), hot_.end(), less);
        hot_.erase(std::unique(hot_.begin(), hot_.end(), same), hot_.end());
    }

    Ring ring(const Point* first, const Point* last)
    {
        Ring out;
        out.reserve(static_cast<size_t>(last - first + 1));
        for (const Point* q = first; q < last; ++q) segment(q[0], q[1], out);
        close(out);
        for (Point& c : out) c = {fr_.ox + c.x, fr_.oy + c.y};
        return out;
    }

private:
    bool hot(const Point& c) const { return std::binary_search(hot_.begin(), hot_.end(), c, less); }

    /* Whether the segment a -> b touches the closed square of cell c. */
    bool touches(const Point& a, const Point& b, const Point& c) const
    {
        const int64_t f = fr_.f;
        const int64_t x0 = c.x * f - half_, x1 = c.x * f + half_, y0 = c.y * f - half_, y1 = c.y * f + half_;
        if (std::max(a.x, b.x) < x0 || std::min(a.x, b.x) > x1 || std::max(a.y, b.y) < y0 || std::min(a.y, b.y) > y1)
            return false;
        const __int128 dx = b.x - a.x, dy = b.y - a.y;
        int sides = 0;
        for (const Point& k : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
            const __int128 cross = dx * (k.y - a.y) - dy * (k.x - a.x);
            sides |= cross > 0 ? 1 : cross < 0 ? 2 : 3;
        }
        return sides == 3;
    }

    void consider(const Point& a, const Point& b, const Point& c)
    {
        if (!touches(a, b, c)) return;
        const double along = static_cast<double>(c.x * fr_.f - a.x) * static_cast<double>(b.x - a.x) +
                             static_cast<double>(c.y * fr_.f - a.y) * static_cast<double>(b.y - a.y);
        passed_.push_back({along, c});
    }

    /* The cells of the segment a -> b pushed in order: a's, the hot cells it passes, b's. */
    void segment(const Point& a, const Point& b, Ring& out)
    {
        const int64_t f = fr_.f;
        const Point ca = cell(a, f), cb = cell(b, f);
        push(out, ca);
        if (same(ca, cb)) return;
        /* The cells whose closed squares meet the segment's box. */
        const int64_t lo_x = floor_div(std::min(a.x, b.x) - half_ + f - 1, f), hi_x = floor_div(std::max(a.x, b.x) + half_, f);
        const int64_t lo_y = floor_div(std::min(a.y, b.y) - half_ + f - 1, f), hi_y = floor_div(std::max(a.y, b.y) + half_, f);
        passed_.clear();
        if ((hi_x - lo_x + 1) * (hi_y - lo_y + 1) <= 64) {
            for (int64_t x = lo_x; x <= hi_x; ++x)
                for (int64_t y = lo_y; y <= hi_y; ++y) {
                    const Point c = {x, y};
                    if (!same(c, ca) && !same(c, cb) && hot(c)) consider(a, b, c);
                }
        } else {
            for (auto it = std::lower_bound(hot_.begin(), hot_.end(), Point{lo_x, INT64_MIN}, less);
                 it != hot_.end() && it->x <= hi_x; ++it)
                if (it->y >= lo_y && it->y <= hi_y && !same(*it, ca) && !same(*it, cb)) consider(a, b, *it);
        }
        std::sort(passed_.begin(), passed_.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        for (const auto& p : passed_) push(out, p.second);
        push(out, cb);
    }

    Frame fr_;
    int64_t half_;
    std::vector<Point> hot_;
    std::vector<std::pair<double, Point>> passed_;
};

/* How often the point occurs in the part, each ring's closing point left out. */
size_t occurrences(const Part& rings, const Point& q)
{
    size_t n = 0;
    for (const Ring& ring : rings)
        for (size_t i = 0; i + 1 < ring.size(); ++i) n += same(ring[i], q);
    return n;
}

/* Starts each closed ring of the part at a vertex that no other place of the part repeats, when
 * it has one: rings are told apart by the repetition of their start point, and rounding can
 * bring a ring back onto its start, or a hole onto it. */
void start_at_single(Part& rings)
{
    std::vector<Point> sorted;
    for (Ring& ring : rings) {
        if (occurrences(rings, ring.front()) == 1) continue;
        if (sorted.empty()) {
            for (const Ring& r : rings) sorted.insert(sorted.end(), r.begin(), r.end() - 1);
            std::sort(sorted.begin(), sorted.end(), less);
        }
        for (size_t i = 1; i + 1 < ring.size(); ++i) {
            const auto range = std::equal_range(sorted.begin(), sorted.end(), ring[i], less);
            if (range.second - range.first != 1) continue;
            ring.pop_back();
            std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end());
            ring.push_back(ring.front());
            break;
        }
    }
}

/* The parts brought back by the given rounding, collapsed rings dropped. */
template <typename Rounding>
std::vector<Part> brought_back(const std::vector<Point>& fine, const std::vector<std::vector<Span>>& spans,
                               Rounding& rounding)
{
    std::vector<Part> parts;
    for (const std::vector<Span>& part : spans) {
        Part rings;
        for (const Span& r : part) {
            const Point* first = fine.data() + r.first;
            const Point* last = fine.data() + r.last;
            Ring ring = rounding.ring(first, last);
            /* Turned as a shell (the first ring of a part) or a hole is, or as it was. */
            const double after = ring.size() >= 4 ? SgsShellArea(&ring.front(), &ring.back()) : 0.0;
            bool whole = rings.empty() ? after > 0 : after < 0;
            if (!whole && after != 0) {
                const double before = r.last - r.first >= 3 ? SgsShellArea(first, last) : 0.0;
                whole = (before > 0 && after > 0) || (before < 0 && after < 0);
            }
            if (!whole && rings.empty()) break; /* the shell collapsed, and its holes with it */
            if (whole) rings.push_back(std::move(ring));
        }
        if (!rings.empty()) parts.push_back(std::move(rings));
    }
    return parts;
}

/* Writes the parts into the shape (nil when there are none). */
SgStatus write(std::vector<Part>& parts, SgShape* s)
{
    SgsShapeSortStoreFree(s);
    s->flags = static_cast<int16_t>(s->flags & ~SG_FLAG_INCLUSIONS_ARE_RINGS);
    SgsShapeSetCalcFlags(s, 0);
    if (parts.empty()) {
        buf_make_nullfeature(s);
        return SG_SUCCESS;
    }
    size_t total = parts.size() - 1;
    for (Part& rings : parts) {
        start_at_single(rings);
        for (const Ring& ring : rings) total += ring.size();
    }
    if (total > static_cast<size_t>(INT32_MAX)) return SG_TOO_MANY_POINTS;
    const int32_t count = static_cast<int32_t>(total);
    if (count > s->capacity)
        if (SgStatus st = SgsShapeAllocate(s, count, 0, 0)) return st;
    Point* out = s->points;
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Part& rings : parts) {
        if (out != s->points) *out++ = {-1, 0};
        for (const Ring& ring : rings)
            for (const Point& q : ring) {
                *out++ = q;
                e = {std::min(e.minx, q.x), std::min(e.miny, q.y), std::max(e.maxx, q.x), std::max(e.maxy, q.y)};
            }
    }
    s->numpts = count;
    s->entity = static_cast<int16_t>(parts.size() > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    s->envelope = e;
    SgsShapeSetExtentFlag(s, 1);
    buf_flush_out_feature(s);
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
    std::vector<Part> one = {{ring}};
    if (SgsShellArea(&ring.front(), &ring.back()) < 0) std::reverse(one[0][0].begin(), one[0][0].end());
    return write(one, out.get());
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

/* acc becomes the union of acc and next, or acc less next; a nil acc takes next for a union. */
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

/* The buffer settled ring by ring, where verify-or-clean cannot settle it whole: each ring is
 * verified or cleaned alone as an area, a sliver that will not settle is dropped, each part is
 * its shell less its holes and the buffer the union of the parts. refused: the status of the
 * whole, answered when a ring that is no sliver will not settle. */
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

} // namespace grid_return

using namespace grid_return;

SgStatus back_to_system_grid(SgShape* shape, const Frame& fr)
{
    if (shape->entity == SG_ENTITY_NIL || shape->numpts == 0) return SG_SUCCESS;
    const std::vector<Point> fine(shape->points, shape->points + shape->numpts);
    const std::vector<std::vector<Span>> spans = rings_of(shape);
    Rounder rounder(fr);
    std::vector<Part> parts = brought_back(fine, spans, rounder);
    if (SgStatus st = write(parts, shape)) return st;
    if (shape->entity == SG_ENTITY_NIL || SgsShapeVerify(shape) == SG_SUCCESS) return SG_SUCCESS;
    Snapper snapper(fine, fr);
    parts = brought_back(fine, spans, snapper);
    if (SgStatus st = write(parts, shape)) return st;
    if (shape->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    const SgStatus st = SgsShapeVerifyOrClean(shape);
    if (st == SG_SUCCESS || st == SG_OUT_OF_MEMORY) return st;
    return settle_by_rings(shape, parts, st);
}

} // namespace sgbuf_working
