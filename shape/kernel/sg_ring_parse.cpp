// Ring separation and orientation of area parts, the engine: for each part the nodes found and
// paired (sg_ring_nodes.cpp) drive the cutting of each ring out of the run with its nested rings
// skipped (extract_ring). In orientation mode the ring that spans the part's envelope becomes
// the counter-clockwise outer shell, the others clockwise holes, and a nested ring whose inside
// belongs to the polygon (sg_ring_islands.cpp) becomes an island in a part of its own. Parts
// made of simple rings (each vertex once, but for the closing one) skip the pairing and, where
// the output would equal the input, the work block as well.
#include "shape/kernel/sg_ring_parse.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "shape/kernel/sg_clean_work.h"  // closed_runs
#include "shape/kernel/sg_ring_parse_internal.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_engine_buffers.h"
#include "shape/model/sg_host.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_thread_scratch.h"

namespace {

using namespace sgring;

// Output of the engine: the rewritten points, z and m, bounded by the capacity fixed at the
// start, and the accumulated signed area of the rings kept.
// A run of values laid in the engine's work block; it grows only up to the room the block
// was cut for, which push checks.
template <typename T>
struct Run {
    T* first = nullptr;
    size_t n = 0;
    T* data() const { return first; }
    size_t size() const { return n; }
    T* begin() const { return first; }
    T* end() const { return first + n; }
    void push_back(const T& v) { first[n++] = v; }
    void resize(size_t k) { n = k; }  // only ever shrinks
};

struct Work {
    Run<SgSimpleIntPoint> points;
    Run<int64_t> z, m;
    bool has_z = false, has_m = false;
    size_t capacity = 0;
    double area = 0;

    size_t count() const { return points.size(); }
    void truncate(size_t n)
    {
        points.resize(n);
        if (has_z) z.resize(n);
        if (has_m) m.resize(n);
    }
    bool push(const SgSimpleIntPoint& p, int64_t zv, int64_t mv)
    {
        if (points.size() >= capacity) return false;
        points.push_back(p);
        if (has_z) z.push_back(zv);
        if (has_m) m.push_back(mv);
        return true;
    }
    bool push_separator() { return push(SgSimpleIntPoint{-1, 0}, 0, -1); }
};

// Reverses a range of int64 values in place.
void S_revcoord(int64_t* first, int64_t* last) { std::reverse(first, last + 1); }

}  // namespace

namespace sgk {

// Makes the ring points[first..closing] turn the wanted way (reversing points, z and m over the
// same positions) and adds its signed area to area. A ring of area 0 answers -2032 unchanged.
SgStatus fix_ring_rotation(SgSimpleIntPoint* points, int64_t* z, int64_t* m, size_t first,
                           size_t closing, bool want_positive, double& area)
{
    double a = SgsShellArea(points + first, points + closing);
    if (a == 0) return SG_SHELL_ZERO_AREA;
    if ((want_positive && a < 0) || (!want_positive && a > 0)) {
        std::reverse(points + first, points + closing + 1);
        if (z) S_revcoord(z + first, z + closing);
        if (m) S_revcoord(m + first, m + closing);
        a = -a;
    }
    area += a;
    return SG_SUCCESS;
}

}  // namespace sgk

namespace {

SgStatus S_fixrotation(SgSimpleIntPoint* points, int64_t* z, int64_t* m, size_t first,
                       size_t closing, bool want_positive, double& area)
{
    return sgk::fix_ring_rotation(points, z, m, first, closing, want_positive, area);
}

SgStatus fix_work_ring(Work& w, size_t first, bool want_positive)
{
    return S_fixrotation(w.points.data(), w.has_z ? w.z.data() : nullptr,
                         w.has_m ? w.m.data() : nullptr, first, w.count() - 1, want_positive,
                         w.area);
}

// Appends the shape's points first..last (inclusive) with their z and m; -2030 when full.
SgStatus S_movechunk(const SgShape* src, int32_t first, int32_t last, Work& w)
{
    if (w.count() + static_cast<size_t>(last - first + 1) > w.capacity) return SG_POLYGON_NOT_CLOSED;
    for (int32_t i = first; i <= last; ++i) {
        w.push(src->points[i], src->zvalues ? src->zvalues[i] : 0,
               src->mvalues ? src->mvalues[i] : -1);
    }
    return SG_SUCCESS;
}

// The thread's scratch for one call; a call made while it is in use (a nested run), or when
// the thread's scratch cannot be made, gets a scratch of its own.
class ScratchLease {
public:
    ScratchLease() : cache_(in_use() ? nullptr : sgmodel::ThreadScratch<Scratch>::try_get())
    {
        if (cache_) in_use() = true;
    }
    ~ScratchLease()
    {
        if (!cache_) return;
        if (cache_->bytes() > Scratch::kKeepBytes) *cache_ = Scratch{};
        in_use() = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& get() { return cache_ ? *cache_ : own_; }

private:
    static bool& in_use()
    {
        thread_local bool busy = false;
        return busy;
    }
    Scratch* cache_;
    Scratch own_;
};

// The node that ends the ring started at node s: the next ring end of s's level and vertex.
int32_t ring_end(const SgShape* shape, const std::vector<Node>& nodes, int32_t s)
{
    const SgSimpleIntPoint& p = shape->points[nodes[s].index];
    for (auto k = static_cast<size_t>(s) + 1; k < nodes.size(); ++k) {
        if ((nodes[k].flag & kRingEnd) && nodes[k].level == nodes[s].level &&
            same_xy(shape->points[nodes[k].index], p)) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

// The rings the part first..last was given, as (first point, closing point): read from the
// part's first point, each ring closes where its first point comes again and the next starts
// right after it; the reading stops at a ring that does not close.
void given_rings(const SgSimpleIntPoint* p, int32_t first, int32_t last, std::vector<std::pair<int32_t, int32_t>>& out)
{
    out.clear();
    for (int32_t r = first; r < last;) {
        int32_t close = r + 1;
        while (close <= last && !same_xy(p[close], p[r])) ++close;
        if (close > last) return;
        out.emplace_back(r, close);
        r = close + 1;
    }
}

// Appends the ring that starts at node s to the work record, cutting out nested rings (their
// shared vertex stays once). Answers the end node in end_node; -2030 when a ring has no end.
// A ring cut out of a run (not one of the rings given, as given_rings reads them) has no
// closing measure of its own: the measure its run arrived with there belongs to the run, so it
// closes on its first point's, as a ring that verification forms anew does.
SgStatus extract_ring(const SgShape* shape, const std::vector<Node>& nodes, int32_t s, Work& w,
                      int32_t& end_node, const std::vector<std::pair<int32_t, int32_t>>& given)
{
    const int32_t e = ring_end(shape, nodes, s);
    if (e < 0) return SG_POLYGON_NOT_CLOSED;
    end_node = e;
    const size_t ring_first = w.count();
    bool cut = false;
    if (SgStatus st = S_movechunk(shape, nodes[s].index, nodes[s].index, w)) return st;
    int32_t cur = s;
    while (cur != e) {
        if (cur > e) return SG_POLYGON_NOT_CLOSED;
        const int32_t next = cur + 1;
        if (SgStatus st = S_movechunk(shape, nodes[cur].index + 1, nodes[next].index, w)) return st;
        if (next != e && (nodes[next].flag & kRingStart)) {
            cut = true;
            cur = ring_end(shape, nodes, next);
            if (cur < 0) return SG_POLYGON_NOT_CLOSED;
            // The nested ring may end where another one hanging off the same vertex starts
            // (two holes touching the run at one vertex): that one is cut out as well.
            while (cur != e && (nodes[cur].flag & kRingStart)) {
                cur = ring_end(shape, nodes, cur);
                if (cur < 0) return SG_POLYGON_NOT_CLOSED;
            }
        } else {
            cur = next;
        }
    }
    if (w.has_m && (cut || !std::binary_search(given.begin(), given.end(), std::pair{nodes[s].index, nodes[e].index})))
        w.m.data()[w.count() - 1] = w.m.data()[ring_first];
    return SG_SUCCESS;
}

bool envelope_equal(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

struct Engine {
    SgShape* shape;
    int mode;  // 0 orientation, 1 parsing
    const sgk::RingParseVariant* variant;
    Scratch& scratch;
    std::vector<Node>& nodes;
    Work work;
    InputArea input;  // made when a nested ring is first classified
    bool input_ready = false;
    bool island_added = false;
    std::vector<std::pair<int32_t, int32_t>> given{};  // the part's rings as given, with measures

    InputArea& input_area()
    {
        if (!input_ready) {
            input.parts = split_parts(shape);
            input_ready = true;
        }
        return input;
    }
};

// Orientation of a part of more than two nodes: the outer shell first, then holes and islands.
SgStatus orient_part(Engine& g, int32_t first, int32_t last)
{
    Work& w = g.work;
    const SgIntEnvelope part_env = envelope_of(g.shape->points, static_cast<size_t>(first),
                                               static_cast<size_t>(last));
    bool have_shell = false;
    for (size_t k = 0; k < g.nodes.size();) {
        Node& s = g.nodes[k];
        if (!(s.flag & kRingStart) || s.done) {
            ++k;
            continue;
        }
        const size_t ring_first = w.count();
        int32_t e = -1;
        if (SgStatus st = extract_ring(g.shape, g.nodes, static_cast<int32_t>(k), w, e, g.given)) return st;
        if (!have_shell) {
            if (envelope_equal(envelope_of(w.points.data(), ring_first, w.count() - 1), part_env)) {
                s.done = 1;
                if (fix_work_ring(w, ring_first, true) == SG_SUCCESS) {
                    have_shell = true;
                    if (k != 0) {
                        k = 0;
                        continue;
                    }
                } else {
                    w.truncate(ring_first);
                }
            } else {
                w.truncate(ring_first);
            }
            ++k;
            continue;
        }
        bool want_positive = false;
        size_t fix_first = ring_first;
        if (g.nodes[e].level > 0 && g.variant->island_test) {
            if (is_island(g.shape, g.input_area(), w.points.data() + ring_first, w.count() - 1 - ring_first)) {
                if (w.count() + 1 > w.capacity) return SG_POLYGON_NOT_CLOSED;
                w.push_separator();
                std::rotate(w.points.begin() + static_cast<std::ptrdiff_t>(ring_first), w.points.end() - 1,
                            w.points.end());
                if (w.has_z) std::rotate(w.z.begin() + static_cast<std::ptrdiff_t>(ring_first), w.z.end() - 1, w.z.end());
                if (w.has_m) std::rotate(w.m.begin() + static_cast<std::ptrdiff_t>(ring_first), w.m.end() - 1, w.m.end());
                g.island_added = true;
                want_positive = true;
                fix_first = ring_first + 1;
            }
        }
        s.done = 1;
        // A ring of no signed area goes only when it has no area at all; a ring whose lobes
        // cancel stays as given, to be refused by the sweep and rebuilt by cleaning.
        if (fix_work_ring(w, fix_first, want_positive) != SG_SUCCESS &&
            all_on_one_line(w.points.data() + fix_first, w.count() - 1 - fix_first))
            w.truncate(ring_first);
        ++k;
    }
    return have_shell ? SG_SUCCESS : SG_SHELL_NOT_ENCLOSING;
}

SgStatus parse_part(Engine& g)
{
    for (size_t k = 0; k < g.nodes.size(); ++k) {
        Node& s = g.nodes[k];
        if (!(s.flag & kRingStart) || s.done) continue;
        int32_t e = -1;
        if (SgStatus st = extract_ring(g.shape, g.nodes, static_cast<int32_t>(k), g.work, e, g.given)) return st;
        s.done = 1;
    }
    return SG_SUCCESS;
}

bool point_less(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// The rings among rings (first point, closing point) of p whose first point comes again after
// their closing point, marked 1: the rings' first points are looked up once for every point,
// so a part whose rings read back as written costs one pass. Whether any is marked.
bool starts_coming_again(const SgSimpleIntPoint* p, int32_t end, const std::vector<std::pair<int32_t, int32_t>>& rings,
                         std::vector<char>& again)
{
    std::vector<SgSimpleIntPoint> starts;
    starts.reserve(rings.size());
    for (const auto& r : rings) starts.push_back(p[r.first]);
    std::sort(starts.begin(), starts.end(), point_less);
    starts.erase(std::unique(starts.begin(), starts.end(), same_xy), starts.end());
    const auto slot = [&](const SgSimpleIntPoint& q) {
        const auto at = std::lower_bound(starts.begin(), starts.end(), q, point_less);
        return at != starts.end() && same_xy(*at, q) ? at - starts.begin() : -1;
    };
    std::vector<int32_t> last(starts.size(), -1);
    for (int32_t i = rings.front().first; i < end; ++i)
        if (const auto k = slot(p[i]); k >= 0) last[static_cast<size_t>(k)] = i;
    again.assign(rings.size(), 0);
    bool any = false;
    for (size_t r = 0; r < rings.size(); ++r)
        if (last[static_cast<size_t>(slot(p[rings[r].first]))] > rings[r].second) again[r] = 1, any = true;
    return any;
}

template <typename T> void start_ring_at(T* values, int32_t from, int32_t close, int32_t at)
{
    std::rotate(values + from, values + at, values + close);
    values[close] = values[from];
}

// Starts the rings written for one part (from `from` on, islands after their separators) so
// that the point arrays read them back as written. The rings of a part cut out of one run are
// laid one after another, and a ring closes where its first point comes again for the last
// time in the part: a shell and a hole that touch at the shell's first vertex (or two holes
// that touch at the first one's) would be read as one ring from that vertex across the rings
// between, with sides joining vertices that no input side joins. Such a ring starts instead
// at a vertex found nowhere else among the rings (a ring without one stays as it is).
void start_rings_readably(Work& w, size_t from)
{
    SgSimpleIntPoint* p = w.points.data();
    const auto n = static_cast<int32_t>(w.count());
    std::vector<char> again;
    std::vector<SgSimpleIntPoint> vertices;
    for (auto first = static_cast<int32_t>(from); first < n;) {
        int32_t end = first;
        while (end < n && !SgIsPartSeparator(p[end])) ++end;
        const int32_t part_first = first;
        first = end + 1;
        if (end - part_first <= 4) continue;
        const std::vector<std::pair<int32_t, int32_t>> rings = sgclean::closed_runs(p, part_first, end);
        if (rings.size() < 2 || !starts_coming_again(p, end, rings, again)) continue;
        /* The rings' vertices, closing points left out: a ring turned round keeps them. */
        vertices.clear();
        for (const auto& r : rings) vertices.insert(vertices.end(), p + r.first, p + r.second);
        std::sort(vertices.begin(), vertices.end(), point_less);
        const auto once = [&](const SgSimpleIntPoint& q) {
            const auto range = std::equal_range(vertices.begin(), vertices.end(), q, point_less);
            return range.second - range.first == 1;
        };
        for (size_t r = 0; r < rings.size(); ++r) {
            if (!again[r]) continue;
            const auto [from_at, close] = rings[r];
            for (int32_t k = from_at + 1; k < close; ++k) {
                if (!once(p[k])) continue;
                start_ring_at(p, from_at, close, k);
                if (w.has_z) start_ring_at(w.z.data(), from_at, close, k);
                if (w.has_m) start_ring_at(w.m.data(), from_at, close, k);
                break;
            }
        }
    }
}

// Copies the work record back into the shape, growing its arrays when needed.
SgStatus write_back(Engine& g)
{
    SgShape* shape = g.shape;
    const Work& w = g.work;
    const auto count = static_cast<int32_t>(w.count());
    if (count > shape->capacity) {
        if (g.variant->grow) {
            if (SgStatus st = g.variant->grow(g.variant->user, shape, count + 12)) return st;
        } else if (SgsShapeAllocate(shape, count + 12, 0, 0) != SG_SUCCESS) {
            return SG_OUT_OF_MEMORY;
        }
        if (count > shape->capacity) return SG_OUT_OF_MEMORY;
    }
    std::copy(w.points.begin(), w.points.end(), shape->points);
    if (w.has_z) std::copy(w.z.begin(), w.z.end(), shape->zvalues);
    if (w.has_m) std::copy(w.m.begin(), w.m.end(), shape->mvalues);
    shape->numpts = count;
    shape->area = g.mode == 0 ? w.area : 0;
    if (g.island_added) shape->entity = static_cast<int16_t>(shape->entity | SG_ENTITY_MULTIPART);
    return SG_SUCCESS;
}

// The next non-empty part at or after position from: its first and last point; false at the
// end. gap is set when separators other than single ones between parts were passed over
// (a leading, trailing or doubled separator), which the rewrite drops.
bool next_part(const SgShape* shape, int32_t& from, int32_t& first, int32_t& last, bool& gap)
{
    const int32_t n = shape->numpts;
    int32_t i = from;
    // from is 0 or just past the separator that ended the previous part: any separator here
    // is a leading or doubled one.
    while (i < n && SgIsPartSeparator(shape->points[i])) {
        gap = true;
        ++i;
    }
    if (i >= n) return false;
    first = i;
    while (i < n && !SgIsPartSeparator(shape->points[i])) ++i;
    last = i - 1;
    from = i < n ? i + 1 : n;
    if (i < n && i + 1 == n) gap = true;  // a separator ending the array
    return true;
}

// Gives part separators the z 0 and m -1 that the rewrite writes.
void settle_separators(SgShape* shape)
{
    if (!shape->zvalues && !shape->mvalues) return;
    for (int32_t i = 0; i < shape->numpts; ++i) {
        if (!SgIsPartSeparator(shape->points[i])) continue;
        if (shape->zvalues) shape->zvalues[i] = 0;
        if (shape->mvalues) shape->mvalues[i] = -1;
    }
}

enum class Fast { kDone, kGeneral };

// The shapes whose rewrite keeps every point where it is, done in place without the work
// block: in parsing mode, parts of simple rings laid one after another (the rewrite copies
// them as they are); in orientation mode, parts of one simple ring each (turned
// counter-clockwise). Every part is checked before the shape is touched, so a failing part
// leaves it unchanged as the general path does. A part outside these forms, or separators
// that the rewrite would drop (leading, trailing or doubled ones, around more than one ring),
// hand the whole shape to the general path.
Fast rewrite_in_place(SgShape* shape, int mode, Scratch& s, SgStatus& status)
{
    int32_t from = 0, first = 0, last = 0;
    bool gap = false, simple_rings = true;
    size_t parts = 0;
    s.areas.clear();
    while (next_part(shape, from, first, last, gap)) {
        ++parts;
        if ((status = find_nodes(shape, first, last, s))) return Fast::kDone;
        if (s.nodes.size() != 2) {
            if (mode == 0 || !mark_simple_rings(s.nodes)) return Fast::kGeneral;
            simple_rings = false;
            continue;
        }
        if (mode == 1) continue;
        const double a = SgsShellArea(shape->points + first, shape->points + last);
        if (a == 0) {
            // A shape of this one ring has its area field cleared, as the general path does.
            int32_t probe = from, f = 0, l = 0;
            bool more_gap = false;
            if (parts == 1 && !next_part(shape, probe, f, l, more_gap)) shape->area = 0;
            status = SG_SHELL_ZERO_AREA;
            return Fast::kDone;
        }
        s.areas.push_back(a);
    }
    // One part of one ring keeps its separators, whatever they are; otherwise the rewrite
    // writes a separator between parts only.
    const bool one_ring = parts == 1 && simple_rings;
    if (parts == 0 || (gap && !one_ring)) return Fast::kGeneral;
    status = SG_SUCCESS;
    if (mode == 1) {
        shape->area = 0;
        if (!one_ring) settle_separators(shape);
        return Fast::kDone;
    }
    double area = 0;
    auto orient = [&](double a) {
        if (a < 0) {  // as fix_ring_rotation turns it
            std::reverse(shape->points + first, shape->points + last + 1);
            if (shape->zvalues) S_revcoord(shape->zvalues + first, shape->zvalues + last);
            if (shape->mvalues) S_revcoord(shape->mvalues + first, shape->mvalues + last);
            a = -a;
        }
        area += a;
    };
    if (parts == 1) {
        orient(s.areas[0]);  // first and last still bound the one part
    } else {
        size_t k = 0;
        from = 0;
        while (next_part(shape, from, first, last, gap)) orient(s.areas[k++]);
    }
    if (!one_ring) settle_separators(shape);
    shape->area = area;
    return Fast::kDone;
}

struct WorkBlock {
    char* p = nullptr;
    ~WorkBlock() { SgsEngineBufferRelease(SG_ENGINE_RING_ROTATION, p); }
};

SgStatus S_verrot(SgShape* shape, int mode, const sgk::RingParseVariant& variant)
{
    if (!shape || !shape->points) return SG_INVALID_POINTER;
    const size_t n = static_cast<size_t>(shape->numpts);
    if (variant.take_store) {
        // Output points with their z and m, and a vertex list of two entries a point.
        const size_t per_point = sizeof(SgSimpleIntPoint) + (shape->zvalues ? 8 : 0) + (shape->mvalues ? 8 : 0);
        if (SgStatus st = variant.take_store(variant.user, ((n / 3) * 4 + 4) * per_point + 2 * n * sizeof(Node))) {
            return st;
        }
    }
    ScratchLease lease;
    Scratch& scratch = lease.get();
    Engine g{shape, mode, &variant, scratch, scratch.nodes, {}, {}};
    g.work.capacity = (n / 3) * 4 + 4;
    g.work.has_z = shape->zvalues != nullptr;
    g.work.has_m = shape->mvalues != nullptr;
    // One work block: the points, then the z and the m values when the shape has them.
    const size_t cap = g.work.capacity;
    const size_t per_point = sizeof(SgSimpleIntPoint) + (g.work.has_z ? 8 : 0) + (g.work.has_m ? 8 : 0);
    WorkBlock block;
    auto take_block = [&]() {
        block.p = static_cast<char*>(SgsEngineBufferAcquire(SG_ENGINE_RING_ROTATION, cap * per_point));
        if (!block.p) return false;
        g.work.points.first = reinterpret_cast<SgSimpleIntPoint*>(block.p);
        char* next = block.p + cap * sizeof(SgSimpleIntPoint);
        if (g.work.has_z) {
            g.work.z.first = reinterpret_cast<int64_t*>(next);
            next += cap * 8;
        }
        if (g.work.has_m) g.work.m.first = reinterpret_cast<int64_t*>(next);
        return true;
    };
    // A host that frees its memory at the end of each call lends a kept buffer, cheap to take:
    // it is taken first on every call, so the host sizes it (or reports its memory error)
    // whatever the shape.
    if (SgsHostHooks()->frees_at_call_end && !take_block()) return SG_OUT_OF_MEMORY;
    // Elsewhere the block is a fresh allocation, taken only when the first part that needs it
    // comes: shapes rewritten in place never need it.
    if (!variant.full_path) {
        SgStatus st = SG_SUCCESS;
        if (rewrite_in_place(shape, mode, scratch, st) == Fast::kDone) return st;
    }
    int32_t from = 0, first = 0, last = 0;
    bool gap = false;
    size_t parts = 0;
    for (int32_t probe = 0, f = 0, l = 0; next_part(shape, probe, f, l, gap);) ++parts;
    for (size_t p = 0; next_part(shape, from, first, last, gap); ++p) {
        if (SgStatus st = find_nodes(shape, first, last, scratch, variant.full_path)) return st;
        if (g.nodes.size() == 2 && parts == 1) {  // one simple ring: oriented in place
            shape->area = 0;
            if (mode == 1) return SG_SUCCESS;
            return S_fixrotation(shape->points, shape->zvalues, shape->mvalues, static_cast<size_t>(first),
                                 static_cast<size_t>(last), true, shape->area);
        }
        if (!block.p && !take_block()) return SG_OUT_OF_MEMORY;
        if (g.nodes.size() == 2) {
            const size_t ring_first = g.work.count();
            if (SgStatus st = S_movechunk(shape, first, last, g.work)) return st;
            if (mode == 0) {
                if (SgStatus st = fix_work_ring(g.work, ring_first, true)) return st;
            }
        } else {
            if (variant.full_path || !mark_simple_rings(g.nodes)) {
                if (SgStatus st = S_parsit(g.nodes, scratch.stack)) return st;
            }
            const size_t part_start = g.work.count();
            g.given.clear();
            if (g.work.has_m) given_rings(shape->points, first, last, g.given);
            if (SgStatus st = mode == 0 ? orient_part(g, first, last) : parse_part(g)) return st;
            start_rings_readably(g.work, part_start);
        }
        if (p + 1 < parts && !g.work.push_separator()) return SG_POLYGON_NOT_CLOSED;
    }
    if (!block.p && !take_block()) return SG_OUT_OF_MEMORY;
    return write_back(g);
}

SgStatus run_guarded(SgShape* shape, int mode)
{
    static const sgk::RingParseVariant kernel;
    try {
        return S_verrot(shape, mode, kernel);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // namespace

extern "C" {

SgStatus SgsVerrot(SgShape* shape) { return run_guarded(shape, 0); }

SgStatus SgsParsePolys(SgShape* shape) { return run_guarded(shape, 1); }

}  // extern "C"

namespace sgk {

SgStatus ring_parse_with(SgShape* shape, int mode, const RingParseVariant& variant)
{
    try {
        return S_verrot(shape, mode, variant);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // namespace sgk
