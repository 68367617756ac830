/* Resolution scaling of the overlay operations and the small helpers that the driver, union
 * and clip share: temporary shapes, envelopes, environment switches. Scaling maps a shape's
 * points in place to ((x - ox) * f, (y - oy) * f), so that the engines cut and order edges on
 * a finer grid, and back to the nearest point of the coarse grid, which restores the input
 * exactly. */
#include <stdlib.h>

#include <algorithm>
#include <unordered_map>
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

/* A ring of an area part as staging reads it: its first index and its closing index, -1 for
 * a stretch that no later point closes. */
struct Span {
    int32_t start, close;
};

/* The rings of the area part [first, end) as staging reads them: each closes at the last
 * repetition of its first point in the part, or at the next one under the
 * inclusions-are-rings flag, so a shell joined to its holes through a vertex it passes twice
 * stays one ring. */
void read_rings(const SgShape* s, int32_t first, int32_t end, std::vector<Span>& rings)
{
    const sgk::RingCloser closer(s, {first, end}, sgk::inclusions_are_rings(s));
    for (int32_t r = first; r < end;) {
        const int32_t close = closer.close(r);
        rings.push_back({r, close});
        r = close < 0 ? end : close + 1;
    }
}

/* Rotates entries [from, to) of the shape (points, z, m) so that entry mid comes first. */
void rotate_entries(SgShape* s, int32_t from, int32_t mid, int32_t to)
{
    std::rotate(s->points + from, s->points + mid, s->points + to);
    if (s->zvalues) std::rotate(s->zvalues + from, s->zvalues + mid, s->zvalues + to);
    if (s->mvalues) std::rotate(s->mvalues + from, s->mvalues + mid, s->mvalues + to);
}

struct PointHash {
    size_t operator()(const SgSimpleIntPoint& p) const
    {
        const uint64_t h = static_cast<uint64_t>(p.x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(p.y) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};
struct PointEqual {
    bool operator()(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) const { return same(a, b); }
};

/* Whether the kept rings of the part [first, end) (closed, [start, close] each, in order) read
 * back as written. */
bool reads_as_written(const SgShape* s, int32_t first, int32_t end, const std::vector<Span>& kept)
{
    std::vector<Span> read;
    read_rings(s, first, end, read);
    if (read.size() != kept.size()) return false;
    for (size_t i = 0; i < kept.size(); ++i)
        if (read[i].start != kept[i].start || read[i].close != kept[i].close) return false;
    return true;
}

/* Lays the kept rings of the part [first, end) out so that staging reads each back whole.
 * Scaling back to the coarse grid can bring two points of the fine grid together: a ring whose
 * first point is then repeated in a later ring (a hole touching it at that vertex) would be
 * read on across the rings between to that repetition, leaving the rest of the later ring an
 * open stretch. Such a ring starts instead at a vertex that no later ring repeats (under the
 * inclusions-are-rings flag, at a vertex it passes once); a hole with no such vertex moves to
 * the end of the part, where no ring follows it. */
void lay_out_rings(SgShape* s, int32_t first, int32_t end, std::vector<Span>& kept)
{
    if (kept.empty() || reads_as_written(s, first, end, kept)) return;
    const bool next_repeat = sgk::inclusions_are_rings(s);
    /* The last ring each point lies on: a rotation keeps it, a move makes it anew. */
    std::unordered_map<SgSimpleIntPoint, size_t, PointHash, PointEqual> last_ring;
    const auto index_rings = [&] {
        last_ring.clear();
        for (size_t q = 0; q < kept.size(); ++q)
            for (int32_t i = kept[q].start; i < kept[q].close; ++i) last_ring[s->points[i]] = q;
    };
    index_rings();
    size_t moves = 0;
    for (size_t r = 0; r < kept.size(); ++r) {
        const auto starts_well = [&](int32_t at) {
            const SgSimpleIntPoint& p = s->points[at];
            if (!next_repeat) return last_ring[p] == r;
            int32_t count = 0;
            for (int32_t i = kept[r].start; i < kept[r].close; ++i) count += same(s->points[i], p);
            return count == 1;
        };
        const Span ring = kept[r];
        if (starts_well(ring.start)) continue;
        int32_t at = ring.start + 1;
        while (at < ring.close && !starts_well(at)) ++at;
        if (at < ring.close) {
            rotate_entries(s, ring.start, at, ring.close);
            move_entry(s, ring.start, ring.close);
            continue;
        }
        /* No vertex serves: a hole goes to the end of the part, the rings after it move up. */
        if (r == 0 || r + 1 == kept.size() || moves++ >= kept.size()) continue;
        const int32_t size = ring.close + 1 - ring.start;
        rotate_entries(s, ring.start, ring.close + 1, end);
        for (size_t q = r + 1; q < kept.size(); ++q) kept[q - 1] = {kept[q].start - size, kept[q].close - size};
        kept.back() = {end - size, end - 1};
        index_rings();
        --r; /* the ring now at r is looked at next */
    }
}

/* Keeps the rings of one area part that still enclose area, reading the rings as they were
 * before the part's points were brought back to the coarse grid (rings, indices into the part
 * [first, end) as it is now); a collapsed first ring (the shell) takes the part with it. Each
 * ring is kept whole and closed or dropped whole: repeated points are squeezed out within the
 * ring and spikes folded. Entries move down to out. Answers the part's new end. */
int32_t keep_rings(SgShape* s, const std::vector<Span>& rings, int32_t out)
{
    std::vector<Span> kept;
    int32_t n = out;
    for (const Span& ring : rings) {
        bool keep = ring.close >= 0 && ring.close - ring.start >= 3;
        if (keep) {
            const int32_t from = n;
            for (int32_t i = ring.start; i <= ring.close; ++i)
                if (n == from || !same(s->points[i], s->points[n - 1])) move_entry(s, i, n++);
            keep = n - from >= 4 && SgsShellArea(s->points + from, s->points + n - 1) != 0.0;
            if (keep) n = fold_spikes(s, from, n);
            keep = keep && n - from >= 4 && SgsShellArea(s->points + from, s->points + n - 1) != 0.0;
            if (keep) kept.push_back({from, n - 1});
            else n = from;
        }
        if (!keep && ring.start == rings.front().start) return out;
    }
    lay_out_rings(s, out, n, kept);
    return n;
}

/* The parts of a shape and, for an area, the rings of each. */
struct PartRings {
    int32_t first, end;
    std::vector<Span> rings;
};

std::vector<PartRings> read_parts(const SgShape* s)
{
    std::vector<PartRings> parts;
    const bool area = (s->entity & 0xff) == SG_ENTITY_AREA;
    for (int32_t i = 0; i < s->numpts;) {
        int32_t j = i;
        while (j < s->numpts && !SgIsPartSeparator(s->points[j])) ++j;
        parts.push_back({i, j, {}});
        if (area) read_rings(s, i, j, parts.back().rings);
        i = j + 1;
    }
    return parts;
}

/* Drops the parts and rings that collapsed, in place, the parts and rings as read before
 * (parts): every entry moves down, never up. */
void drop_collapsed(SgShape* s, const std::vector<PartRings>& parts)
{
    const int base = s->entity & 0xff;
    int32_t n = 0;
    for (const PartRings& part : parts) {
        const int32_t start = n > 0 ? n + 1 : 0; /* room for the separator before the part */
        int32_t end = start;
        if (base == SG_ENTITY_AREA) {
            end = keep_rings(s, part.rings, start);
        } else {
            for (int32_t k = part.first; k < part.end; ++k)
                if (end == start || !same(s->points[k], s->points[end - 1])) move_entry(s, k, end++);
            if (end - start < 2) end = start;
        }
        if (end > start) {
            if (n > 0) {
                s->points[n] = {-1, 0};
                if (s->zvalues) s->zvalues[n] = 0;
                if (s->mvalues) s->mvalues[n] = 0;
            }
            n = end;
        }
    }
    s->numpts = n;
    if (n == 0) s->entity = SG_ENTITY_NIL;
}

bool collapsible(const SgShape* s)
{
    const int base = s->entity & 0xff;
    return base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE || base == SG_ENTITY_AREA;
}

} // namespace scale_detail

/* Drops the parts and rings that collapsed, squeezing repeated points out, in place: every
 * entry moves down, never up. */
void drop_collapsed(SgShape* s)
{
    using namespace scale_detail;
    if (!collapsible(s)) return;
    drop_collapsed(s, read_parts(s));
}

void scale_back_output(SgShape* s, int64_t f, int64_t ox, int64_t oy)
{
    using namespace scale_detail;
    if (!s || !collapsible(s) || s->numpts <= 0) {
        S_AdjustShapeResolution(s, f, ox, oy, 0);
        return;
    }
    const std::vector<PartRings> parts = read_parts(s);
    S_AdjustShapeResolution(s, f, ox, oy, 0);
    drop_collapsed(s, parts);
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
