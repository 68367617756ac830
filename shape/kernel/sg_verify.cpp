// Shape verification: the integrity check and normal form that constructors, readers and
// operations run on the shapes they build. Every shape gets its envelope, ranges and repeated
// points settled; areas get their rings oriented and separated, are split into monotone chains
// and groups, swept pairwise for crossings and touching vertices, and are then either checked
// for containment (rings apart) or rebuilt into simple shells and holes (rings touching);
// simple lines are swept for self-intersection. Cached area and length are refreshed last.
#include "shape/kernel/sg_verify.h"

#include <algorithm>
#include <new>
#include <span>

#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_path_length.h"
#include "shape/kernel/sg_rings.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_verify_work.h"
#include "shape/kernel/sg_vertical_steps.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_thread_scratch.h"

namespace sgv {

namespace {

// Direction class of the segment from point i to point i + 1 (the class table of staging).
[[gnu::always_inline]] inline uint16_t segment_class(const Work& w, int32_t i)
{
    const int64_t dx = w.points[i + 1].x - w.points[i].x;
    const int64_t dy = w.points[i + 1].y - w.points[i].y;
    if (dx > 0 && dy >= 0) return 0;
    if (dx <= 0 && dy > 0) return 1;
    if (dx < 0 && dy <= 0) return 2;
    if (dx >= 0 && dy < 0) return 3;
    return (w.z && w.z[i + 1] < w.z[i]) ? SG_CHAIN_Z_FALLING : SG_CHAIN_Z_FLAT;
}

SgIntEnvelope box_of_chain(const SgStagedPath& c)
{
    return {std::min(c.first_point->x, c.last_point->x), std::min(c.first_point->y, c.last_point->y),
            std::max(c.first_point->x, c.last_point->x), std::max(c.first_point->y, c.last_point->y)};
}

void widen(SgIntEnvelope& e, const SgIntEnvelope& b)
{
    e.minx = std::min(e.minx, b.minx);
    e.miny = std::min(e.miny, b.miny);
    e.maxx = std::max(e.maxx, b.maxx);
    e.maxy = std::max(e.maxy, b.maxy);
}

// The closing point of the ring starting at start (the next point of the part with its x and
// y, or -1) and the ring's signed area, in one pass: the terms of SgsShellArea summed in its
// order, so the bits agree.
int32_t close_ring(const Work& w, int32_t start, int32_t part_last, double* area)
{
    const SgSimpleIntPoint* f = w.points + start;
    const int64_t ox = f[0].x, oy = f[0].y;
    const int32_t most = part_last - start;
    double sum = 0.0;
    for (int32_t k = 1; k <= most; ++k) {
        if (f[k].x == ox && f[k].y == oy) {
            if (k < 2) {
                *area = 0.0;
            } else {
                sum += static_cast<double>(f[k].x - ox) * static_cast<double>(f[1].y - f[k - 1].y);
                *area = 0.5 * sum;
            }
            return start + k;
        }
        if (k < most) sum += static_cast<double>(f[k].x - ox) * static_cast<double>(f[k + 1].y - f[k - 1].y);
    }
    return -1;
}

Ring make_ring(int32_t first, int32_t last, double area, int32_t part, int32_t index, int16_t kind)
{
    Ring r{};
    r.first = first;
    r.last = last;
    r.area = area;
    r.part = part;
    r.index = index;
    r.kind = kind;
    return r;
}

}  // namespace

SgStatus vf_build_rings(Work& w)
{
    int32_t part = 0;
    int32_t first = 0;
    for (int32_t i = 0; i <= w.point_count; ++i) {
        if (i < w.point_count && !SgIsPartSeparator(w.points[i])) continue;
        if (i < w.point_count) w.flags[i] = kSeparator;
        const int32_t last = i - 1;
        if (last >= first) {
            if (!w.is_area) {
                w.rings.push_back(make_ring(first, last, 0, part, static_cast<int32_t>(w.rings.size()), kHole));
            } else {
                for (int32_t start = first; start <= last;) {
                    double a = 0.0;
                    const int32_t close = close_ring(w, start, last, &a);
                    if (close < 0) return SG_POLYGON_NOT_CLOSED;
                    w.rings.push_back(make_ring(start, close, a, part, static_cast<int32_t>(w.rings.size()),
                                                a > 0 ? kShell : kHole));
                    start = close + 1;
                }
            }
            ++part;
        }
        first = i + 1;
    }
    return SG_SUCCESS;
}

void vf_parse_paths(Work& w)
{
    w.chains.clear();
    // At most one chain a segment: room for all of them, so that a large shape's list is not
    // copied as it grows (the pages of a large block are taken only as they are written).
    w.chains.reserve(static_cast<size_t>(w.point_count));
    for (Ring& r : w.rings) {
        r.chains_first = static_cast<uint32_t>(w.chains.size());
        // The ring's length is summed on the same walk, segment after segment.
        double length = 0.0;
        int32_t i = r.first;
        while (i < r.last) {
            const uint16_t c = segment_class(w, i);
            length += sgk::segment_length(w.points[i], w.points[i + 1]);
            int32_t j = i + 1;
            if (c < SG_CHAIN_Z_FALLING || w.z) {
                while (j < r.last && segment_class(w, j) == c) {
                    length += sgk::segment_length(w.points[j], w.points[j + 1]);
                    ++j;
                }
            }
            if (c >= SG_CHAIN_Z_FALLING) w.vertical = true;
            w.chains.push_back(SgStagedPath{w.points + i, w.points + j, c, r.index});
            i = j;
        }
        r.chains_end = static_cast<uint32_t>(w.chains.size());
        r.length = length;
    }
}

namespace {

// Whether q may follow before in a line normalisation leaves as it is (not a separator, not a
// deleted mark, not a repetition of before in x and y); widens e by it.
[[gnu::always_inline]] inline bool plain_step(const SgSimpleIntPoint& before, const SgSimpleIntPoint& q,
                                              SgIntEnvelope& e)
{
    if ((q.x == before.x && q.y == before.y) || SgIsDeletedMark(q) || SgIsPartSeparator(q)) return false;
    e.minx = q.x < e.minx ? q.x : e.minx;
    e.maxx = q.x > e.maxx ? q.x : e.maxx;
    e.miny = q.y < e.miny ? q.y : e.miny;
    e.maxy = q.y > e.maxy ? q.y : e.maxy;
    return true;
}

}  // namespace

bool vf_parse_plain_line(Work& w, SgIntEnvelope* envelope)
{
    const SgSimpleIntPoint* p = w.points;
    const int32_t last = w.point_count - 1;
    w.rings.push_back(make_ring(0, last, 0, 0, 0, kHole));
    Ring& r = w.rings.back();
    w.chains.clear();
    w.chains.reserve(static_cast<size_t>(w.point_count));
    r.chains_first = 0;
    SgIntEnvelope e{p[0].x, p[0].y, p[0].x, p[0].y};
    // As vf_parse_paths walks one ring; no segment has a zero length, so every class is one
    // of the four directions.
    double length = 0.0;
    int32_t i = 0;
    while (i < last) {
        if (!plain_step(p[i], p[i + 1], e)) return false;
        const uint16_t c = segment_class(w, i);
        length += sgk::segment_length(p[i], p[i + 1]);
        int32_t j = i + 1;
        while (j < last) {
            if (!plain_step(p[j], p[j + 1], e)) return false;
            if (segment_class(w, j) != c) break;
            length += sgk::segment_length(p[j], p[j + 1]);
            ++j;
        }
        w.chains.push_back(SgStagedPath{w.points + i, w.points + j, c, r.index});
        i = j;
    }
    r.chains_end = static_cast<uint32_t>(w.chains.size());
    r.length = length;
    *envelope = e;
    return true;
}

void vf_parse_groups(Work& w)
{
    w.groups.clear();
    w.boxes.clear();
    w.chain_boxes.resize(w.chains.size());
    for (size_t k = 0; k < w.chains.size(); ++k) w.chain_boxes[k] = box_of_chain(w.chains[k]);
    // At most one group a chain, and a tree's levels above its leaves hold under a fifteenth
    // of the leaves, plus one root box a ring.
    w.groups.reserve(w.chains.size());
    w.boxes.reserve(w.chains.size() + w.chains.size() / 15 + 2 * w.rings.size());
    for (Ring& r : w.rings) {
        r.groups_first = static_cast<uint32_t>(w.groups.size());
        r.envelope = SgIntEnvelope{INT64_MAX, INT64_MAX, 0, 0};
        uint32_t k = r.chains_first;
        while (k < r.chains_end) {
            const uint16_t c0 = w.chains[k].path_class;
            Group g{k, k + 1, w.chain_boxes[k]};
            unsigned seen = 1u << c0;
            for (uint32_t j = k + 1; j < r.chains_end; ++j) {
                const uint16_t c = w.chains[j].path_class;
                if (c0 >= SG_CHAIN_Z_FALLING ? c != c0
                                             : (c >= SG_CHAIN_Z_FALLING || (seen & (1u << ((c + 2) % 4))))) {
                    break;
                }
                seen |= 1u << c;
                widen(g.box, w.chain_boxes[j]);
                g.end_chain = j + 1;
            }
            if (r.groups_first == w.groups.size()) {
                r.envelope = g.box;
            } else {
                widen(r.envelope, g.box);
            }
            w.groups.push_back(g);
            k = g.end_chain;
        }
        r.groups_end = static_cast<uint32_t>(w.groups.size());
        // Up to one tree node of groups, a scan of their boxes visits what the tree would.
        r.scan = r.groups_end - r.groups_first <= sgk::BoxTree::kFanout && !(w.variant && w.variant->long_path);
        r.tree = sgk::BoxTree{};
        if (r.scan) continue;
        const Group* groups = w.groups.data() + r.groups_first;
        r.tree.build(w.boxes, r.groups_end - r.groups_first, [groups](size_t i) { return groups[i].box; });
    }
}

namespace {

bool long_path(const Variant* variant) { return variant && variant->long_path; }

bool is_parametric(const SgShape* shape) { return shape->parametric && (shape->flags & SG_FLAG_PARAMETRIC); }

// Length of a line's parts as SgsShapeLength sums them (each part's segments from 0, then the
// parts in order), in one pass that finds the separators as it goes.
double line_length(const SgShape* shape)
{
    const SgSimpleIntPoint* p = shape->points;
    const int32_t n = shape->numpts;
    double sum = 0.0;
    for (int32_t i = 0; i < n;) {
        if (SgIsPartSeparator(p[i])) {
            ++i;
            continue;
        }
        double part = 0.0;
        int32_t j = i;
        for (; j + 1 < n && !SgIsPartSeparator(p[j + 1]); ++j) part += sgk::segment_length(p[j], p[j + 1]);
        sum += part;
        i = j + 2;
    }
    return sum;
}

// Area and length of an area as SgsShapeArea and SgsShapeLength find them, in one walk over
// its rings (each closed at the last repetition of its first point in the part). A ring that
// is one of the verified ring records, same first and closing point, takes its area and length
// from it: the same sums over the same points. A ring that does not close ends its part for the area
// and makes the length 0.
void area_and_length(const SgShape* shape, const Ring* rings, size_t count, double* area, double* length)
{
    const SgSimpleIntPoint* pts = shape->points;
    double a = 0.0, len = 0.0;
    // One ring record over the whole array: the array is one part without separators, the
    // record's closing point is the first and so the last repetition of its first point, and
    // the walk below would take both measures from that record alone.
    if (rings && count == 1 && rings[0].first == 0 && rings[0].last == shape->numpts - 1) {
        *area = a + rings[0].area;
        *length = len + rings[0].length;
        return;
    }
    bool closed = true;
    size_t k = 0;
    sgk::PartRange part;
    for (int32_t from = 0; sgk::next_part(shape, from, &part); from = part.end + 1) {
        if (part.end <= part.first) continue;
        const sgk::RingCloser closer(shape, part, false);
        for (int32_t start = part.first; start < part.end;) {
            const int32_t close = closer.close(start);
            if (close < 0) {
                closed = false;
                break;
            }
            while (rings && k < count && rings[k].first < start) ++k;
            if (rings && k < count && rings[k].first == start && rings[k].last == close) {
                a += rings[k].area;
                len += rings[k].length;
            } else {
                a += SgsShellArea(pts + start, pts + close);
                len += sgk::path_length(pts + start, pts + close);
            }
            start = close + 1;
        }
    }
    *area = a;
    *length = closed ? len : 0.0;
}

// Refreshes the shape's cached area and length and marks all cached values valid. rings: the
// count ring records of the shape's arrays as they are now, or null; by_measures: take both
// from SgsShapeArea and SgsShapeLength.
void vf_flush_out_feature(SgShape* shape, const Ring* rings, size_t count, bool by_measures)
{
    const bool own_measures = !by_measures && shape->points && !is_parametric(shape);
    switch (shape->entity & 0xff) {
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE:
        shape->area = 0;
        if (!own_measures) {
            shape->length = SgsShapeLength(shape);
        } else if (rings) {
            // One ring record a part, each the whole part: the parts' lengths in order.
            double sum = 0.0;
            for (const Ring& r : std::span<const Ring>(rings, count)) sum += r.length;
            shape->length = sum;
        } else {
            shape->length = line_length(shape);
        }
        break;
    case SG_ENTITY_AREA:
        shape->flags = static_cast<int16_t>(shape->flags & ~SG_FLAG_INCLUSIONS_ARE_RINGS);
        if (own_measures) {
            area_and_length(shape, rings, count, &shape->area, &shape->length);
        } else {
            shape->area = SgsShapeArea(shape);
            shape->length = SgsShapeLength(shape);
        }
        shape->flags = static_cast<int16_t>(shape->flags & ~SG_FLAG_TRUSTED);
        break;
    default:
        shape->area = 0;
        shape->length = 0;
        break;
    }
    SgsShapeSetCalcFlags(shape, 1);
}

// The lists of a verification, kept per thread between calls so that verifying shape after
// shape allocates only when one is larger than any before it. A verification that starts
// while the thread's lists are lent (one nested in another) gets lists of its own.
struct Lists {
    std::vector<uint8_t> flags;
    std::vector<Ring> rings;
    std::vector<SgStagedPath> chains;
    std::vector<SgIntEnvelope> chain_boxes;
    std::vector<Group> groups;
    std::vector<SgIntEnvelope> boxes;
    std::vector<int32_t> by_x;

    void swap_with(Work& w)
    {
        flags.swap(w.flags);
        rings.swap(w.rings);
        chains.swap(w.chains);
        chain_boxes.swap(w.chain_boxes);
        groups.swap(w.groups);
        boxes.swap(w.boxes);
        by_x.swap(w.by_x);
    }
    size_t bytes() const
    {
        return flags.capacity() + rings.capacity() * sizeof(Ring) + chains.capacity() * sizeof(SgStagedPath) +
               chain_boxes.capacity() * sizeof(SgIntEnvelope) +
               groups.capacity() * sizeof(Group) + boxes.capacity() * sizeof(SgIntEnvelope) +
               by_x.capacity() * sizeof(int32_t);
    }
};

class ListsLease {
public:
    // Without the thread's lists (in use by an outer call, or not to be made) the work
    // keeps lists of its own.
    explicit ListsLease(Work& w) : w_(w), cache_(busy() ? nullptr : sgmodel::ThreadScratch<Lists>::try_get())
    {
        if (!cache_) return;
        busy() = true;
        cache_->swap_with(w_);
        w_.flags.clear();
        w_.rings.clear();
        w_.chains.clear();
        // The chain boxes keep their length: vf_parse_groups rewrites each one it reads.
        w_.groups.clear();
        w_.boxes.clear();
        w_.by_x.clear();
    }
    ~ListsLease()
    {
        if (!cache_) return;
        cache_->swap_with(w_);
        // Lists grown past this by a very large shape are given back rather than kept. Below it,
        // a shape of about a million vertices keeps its lists: taking fresh pages for them on
        // every call costs more than the verification itself. Only the pages written are held.
        if (cache_->bytes() > (size_t{128} << 20)) *cache_ = Lists{};
        busy() = false;
    }
    ListsLease(const ListsLease&) = delete;
    ListsLease& operator=(const ListsLease&) = delete;

private:
    static bool& busy()
    {
        thread_local bool lent = false;
        return lent;
    }
    Work& w_;
    Lists* cache_;
};

// Bytes of the working store: point flags (rounded up to 8), one ring record per part or
// ring, one path and one box record per path, and 64 more.
size_t store_bytes(const Work& w)
{
    size_t parts = 0;
    for (const Ring& r : w.rings) parts = std::max(parts, static_cast<size_t>(r.part) + 1);
    const size_t flags = (static_cast<size_t>(w.point_count) + 8 + 7) / 8 * 8;
    return flags + std::max(parts, w.rings.size()) * sizeof(SgStagedShell) +
           w.chains.size() * (sizeof(SgStagedPath) + sizeof(SgPathBox)) + 64;
}

void start_work(Work& w, SgShape* shape, const Variant* variant)
{
    w.shape = shape;
    w.variant = variant;
    w.points = shape->points;
    w.z = shape->zvalues;
    w.m = shape->mvalues;
    w.point_count = shape->numpts;
    w.is_area = (shape->entity & 0xff) == SG_ENTITY_AREA;
    w.flags.assign(static_cast<size_t>(w.point_count) + 8, kPlain);
}

// The check from the rings and paths found to the cached measures.
SgStatus check_parsed(Work& w, SgShape* shape, const Variant* variant)
{
    if (variant && variant->take_store) {
        if (SgStatus st = variant->take_store(variant->user, store_bytes(w))) return st;
    }
    vf_parse_groups(w);
    /* A ring of an area closes on its first point, height too; but where rings touch at a
     * vertex each keeps its own height there, and a ring cut from a run that joins them at
     * that vertex may end at another ring's height: such a ring closes at a node the sweep
     * finds. */
    bool open_in_z = false;
    if (w.is_area) {
        if (w.vertical) return SG_SHELL_VERTICAL_LINE;
        for (const Ring& r : w.rings) open_in_z = open_in_z || (w.z && w.z[r.first] != w.z[r.last]);
    }
    w.line_3d = !w.is_area && w.z;
    if (SgStatus st = vf_sweep(w)) return st;
    if (open_in_z) {
        for (const Ring& r : w.rings)
            if (w.z[r.first] != w.z[r.last] && w.flags[r.first] == kPlain && w.flags[r.last] == kPlain)
                return SG_POLYGON_NOT_CLOSED;
    }
    /* Paths meeting a closed path: a line, but not a simple one. Stored simple lines of this
     * kind keep verifying, as plain lines. */
    if (!w.is_area && w.closed_touched)
        shape->entity = static_cast<int16_t>(SG_ENTITY_LINE | (shape->entity & SG_ENTITY_MULTIPART));
    if (w.is_area && w.touching) {
        const SgStatus st = vf_rebuild(w);
        SgsShapeSortStoreFree(shape);
        if (st == SG_SUCCESS) vf_flush_out_feature(shape, nullptr, 0, long_path(variant));
        return st;
    }
    if (w.is_area && w.rings.size() >= 2) {
        if (SgStatus st = vf_check_containment(w)) return st;
    }
    vf_flush_out_feature(shape, w.rings.data(), w.rings.size(), long_path(variant));
    return SG_SUCCESS;
}

// The check of a strictly convex single ring of an area: what the sweep would leave, the
// ring's length summed segment after segment from its first point as the chain walk sums it.
SgStatus check_convex_ring(SgShape* shape, Ring& r)
{
    r.length = sgk::path_length(shape->points + r.first, shape->points + r.last);
    if (shape->zvalues && shape->zvalues[r.first] != shape->zvalues[r.last]) return SG_POLYGON_NOT_CLOSED;
    vf_flush_out_feature(shape, &r, 1, false);
    return SG_SUCCESS;
}

SgStatus verify_rings(SgShape* shape, const Variant* variant)
{
    const bool quick = !long_path(variant) && !(variant && variant->take_store) &&
                       (shape->entity & 0xff) == SG_ENTITY_AREA;
    // The one ring over the whole array, when strictly convex, needs no working lists.
    bool convex_tried = false;
    if (quick && variant && variant->one_ring_area) {
        convex_tried = !variant->one_ring_convex;
        if (variant->one_ring_convex || ring_is_strictly_convex(shape->points, shape->numpts - 1)) {
            const double a = *variant->one_ring_area;
            Ring r = make_ring(0, shape->numpts - 1, a, 0, 0, a > 0 ? kShell : kHole);
            return check_convex_ring(shape, r);
        }
    }
    Work w;
    ListsLease lease(w);
    start_work(w, shape, variant);
    if (variant && variant->one_ring_area && !long_path(variant)) {
        const double a = *variant->one_ring_area;
        w.rings.push_back(make_ring(0, w.point_count - 1, a, 0, 0, a > 0 ? kShell : kHole));
    } else if (SgStatus st = vf_build_rings(w)) {
        return st;
    }
    if (quick && !convex_tried && w.rings.size() == 1 &&
        ring_is_strictly_convex(w.points + w.rings[0].first, w.rings[0].last - w.rings[0].first)) {
        return check_convex_ring(shape, w.rings[0]);
    }
    vf_parse_paths(w);
    return check_parsed(w, shape, variant);
}

// A simple line of one part that normalisation would leave as it is, normalised and checked
// with one walk over its points for both: false, the shape untouched, for any other.
bool verify_plain_simple_line(SgShape* shape, const Variant* variant, SgStatus* status)
{
    Work w;
    ListsLease lease(w);
    start_work(w, shape, variant);
    SgIntEnvelope e;
    if (!vf_parse_plain_line(w, &e)) return false;
    *status = sgmodel::settle_plain_part(shape, e);
    if (*status == SG_SUCCESS) *status = check_parsed(w, shape, variant);
    return true;
}

SgStatus verify(SgShape* shape, const Variant* variant)
{
    if (!shape) return SG_INVALID_POINTER;
    if (!(variant && variant->envelope_settled)) {
        if (!long_path(variant) && (shape->entity & 0xff) == SG_ENTITY_SIMPLE_LINE &&
            sgmodel::is_plain_part_candidate(shape)) {
            SgStatus st = SG_SUCCESS;
            if (verify_plain_simple_line(shape, variant, &st)) return st;
        }
        if (SgStatus st = sgk::merge_vertical_steps(shape)) return st;
        const SgStatus st = long_path(variant) ? sgmodel::normalise_in_two_passes(shape) : SgsNvelop(shape);
        if (st) return st;
    }
    const int type = shape->entity & 0xff;
    if (type == SG_ENTITY_AREA) {
        SgStatus st = variant && variant->orient ? variant->orient(variant->user, shape) : SgsVerrot(shape);
        if (st) return st;
    }
    if (type == SG_ENTITY_AREA || type == SG_ENTITY_SIMPLE_LINE) return verify_rings(shape, variant);
    vf_flush_out_feature(shape, nullptr, 0, long_path(variant));
    return SG_SUCCESS;
}

}  // namespace

// Spans of x and of y below which every product of two coordinate differences of a ring is
// exact in double: the sweep's segment-pair test then answers as exact arithmetic would.
constexpr uint64_t kExactSpan = uint64_t{1} << 26;

namespace {

// Whether a span of x or of y keeps the sweep's products exact.
bool within_exact_span(const SgIntEnvelope& box)
{
    return static_cast<uint64_t>(box.maxx) - static_cast<uint64_t>(box.minx) < kExactSpan &&
           static_cast<uint64_t>(box.maxy) - static_cast<uint64_t>(box.miny) < kExactSpan;
}

// The difference b - a modulo 2^64: exact whenever the ring's span is below 2^63, and no
// undefined overflow for the rings whose span rules them out anyway.
int64_t wrapped(int64_t b, int64_t a)
{
    return static_cast<int64_t>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a));
}

// Whether every turn of the ring goes the same way, none straight on or back, and the edge
// directions go round once. The turns are 128-bit products, so the test needs no span first;
// it stops at the first turn the other way.
bool turns_once(const SgSimpleIntPoint* p, int32_t edges)
{
    // Edge directions in two halves, [0, pi) and [pi, 2 pi): the directions go round once
    // when, cyclically, exactly one edge of the second half is followed by one of the first.
    // The half and winding tests are bitwise, without branches: the directions of a ring's
    // edges change half twice, at places a branch would not foresee.
    auto half = [](int64_t dx, int64_t dy) { return static_cast<int>((dy < 0) | ((dy == 0) & (dx <= 0))); };
    int64_t dx = wrapped(p[edges].x, p[edges - 1].x), dy = wrapped(p[edges].y, p[edges - 1].y);
    int before = half(dx, dy);
    int left = 0, right = 0, windings = 0;
    for (int32_t i = 0; i < edges; ++i) {
        const int64_t ex = wrapped(p[i + 1].x, p[i].x), ey = wrapped(p[i + 1].y, p[i].y);
        const __int128 turn = static_cast<__int128>(dx) * ey - static_cast<__int128>(dy) * ex;
        left |= turn >= 0;
        right |= turn <= 0;
        if (left & right) return false;
        const int now = half(ex, ey);
        windings += before & (now ^ 1);
        before = now;
        dx = ex;
        dy = ey;
    }
    return windings == 1;
}

}  // namespace

bool ring_is_strictly_convex(const SgSimpleIntPoint* p, int32_t edges)
{
    if (edges < 3 || !turns_once(p, edges)) return false;
    SgIntEnvelope box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int32_t i = 1; i <= edges; ++i) {
        box.minx = std::min(box.minx, p[i].x);
        box.maxx = std::max(box.maxx, p[i].x);
        box.miny = std::min(box.miny, p[i].y);
        box.maxy = std::max(box.maxy, p[i].y);
    }
    return within_exact_span(box);
}

bool ring_is_strictly_convex(const SgSimpleIntPoint* p, int32_t edges, const SgIntEnvelope& box)
{
    return edges >= 3 && within_exact_span(box) && turns_once(p, edges);
}

SgStatus verify_with(SgShape* shape, const Variant& variant)
{
    try {
        return verify(shape, &variant);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // namespace sgv

extern "C" {

SgStatus SgsShapeVerify(SgShape* shape)
{
    try {
        return sgv::verify(shape, nullptr);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // extern "C"
