/* Overlay graph, first steps: both areas staged, their boundaries compared segment pair by
 * segment pair (and each with itself) to mark nodes, shared segments and the places where a
 * segment must be cut, then the rings labelled with the areas they bound. Also the release
 * of the work record's blocks. */
#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_shell_tree.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_memory.h"
#include "shape/operations/sg_overlay_nodes.h"
#include "shape/operations/sg_overlay_graph.h"
#include "shape/operations/sg_overlay_marks.h"

namespace sgov {

namespace graph_detail {

/* First room of the split list: a split for every eighth point, grown by doubling when the
 * operands cross more often. The list is cleared on allocation, so room far beyond the usual
 * count of crossings costs more than the overlay of two small operands. */
constexpr size_t kSplitListLimit = 50000;
constexpr size_t kPointsPerFirstSplit = 8;

size_t round8(size_t n) { return (n + 7) & ~size_t{7}; }

inline bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* A point's mark byte, reached through the work record's marks pointer: growing the split
 * list may move the marks block, so no pointer into it is kept across a split. */
struct MarkRef {
    uint8_t* const* marks;
    ptrdiff_t index;
    uint8_t& operator*() const { return (*marks)[index]; }
    MarkRef next() const { return {marks, index + 1}; }
};

/* One segment pair of a comparison: A of the first shell, B of the second, with the marks of
 * their start points and their rings. */
struct Pair {
    SgSimpleIntPoint* a;
    SgSimpleIntPoint* b;
    MarkRef ma;
    MarkRef mb;
    SgStagedShell* ra;
    SgStagedShell* rb;
    bool self; /* both segments belong to one shape */
};

inline void mark_ring(SgStagedShell* ring, bool self)
{
    if (ring->crossed) return;
    ring->crossed = 1;
    if (self) ring->self_only = 1; /* the cross test ran first: only its own shape meets it */
}

inline void mark_rings(const Pair& p)
{
    mark_ring(p.ra, p.self);
    mark_ring(p.rb, p.self);
}

/* Appends a split entry, growing the split list (and with it the marks block) when full. */
bool add_split(SgOverlayWork* w, SgSimpleIntPoint* segment, const SgSimpleIntPoint& at)
{
    if (w->split_cursor == w->split_capacity_end) {
        const size_t used = static_cast<size_t>(w->split_cursor - w->split_begin);
        const size_t capacity = used ? 2 * used : 64;
        const size_t old_size = w->marks_bytes + used * sizeof(SgOverlaySplit);
        const size_t new_size = w->marks_bytes + capacity * sizeof(SgOverlaySplit);
        void* grown = ov_marks_grow(w->marks_block, new_size, old_size);
        if (!grown) return false;
        const ptrdiff_t second = w->second_marks - w->first_marks;
        w->marks_block = grown;
        w->first_marks = static_cast<uint8_t*>(grown);
        w->second_marks = w->first_marks + second;
        w->split_begin = reinterpret_cast<SgOverlaySplit*>(w->first_marks + w->marks_bytes);
        w->split_cursor = w->split_begin + used;
        w->split_capacity_end = w->split_begin + capacity;
    }
    *w->split_cursor++ = {segment, at.x, at.y};
    return true;
}

/* Records two identical segments by their start points. */
bool add_shared(SgOverlayWork* w, SgSimpleIntPoint* a, SgSimpleIntPoint* b)
{
    if (w->shared_count == w->shared_capacity) {
        const size_t capacity = w->shared_capacity ? 2 * w->shared_capacity : 32;
        void* grown = SgsRealloc(w->shared, capacity * sizeof(SgSimpleIntPoint*), w->shared_capacity * sizeof(SgSimpleIntPoint*));
        if (!grown) return false;
        w->shared = static_cast<SgSimpleIntPoint**>(grown);
        w->shared_capacity = capacity;
    }
    w->shared[w->shared_count++] = a;
    w->shared[w->shared_count++] = b;
    return true;
}

/* When vertex V (with mark mv) lies on segment S: cut S at V and make V a node. */
inline bool addperp(SgOverlayWork* w, SgSimpleIntPoint* s, SgSimpleIntPoint* v, MarkRef mv, bool* hit)
{
    if (!SgsPointOnLine(s, v)) return true;
    *hit = true;
    *mv |= kMarkNode;
    return add_split(w, s, *v);
}

/* How far apart the segments of a pair without common end points are known to be: near (run
 * every test), beside (none of the four vertex-on-segment tests can succeed) or apart (the
 * crossing test cannot find a crossing either). */
enum class Apart { near, beside, apart };

/* B lies beside A when both its ends are more than two units from A's line, on one side, so
 * that every point of B is. SgsPointOnLine takes a point for one on a segment when it lies in
 * the segment's box and its perpendicular foot, rounded to the grid, is the point itself:
 * within about 0.72 of the line, and then within 1.44 of the segment; B's ends are more than
 * two units from A's line, and A's ends (on that line) more than two units from every point of
 * B. The foot is found in double arithmetic, which stays within a hundredth of a unit while
 * coordinates are below 2^40 and sides below 2^30; beyond that the tests run as they are.
 * The pair is apart when, moreover, every product SgsLinSect forms is exact in double (the
 * sides and the offset between their starts below 2^26): it then sees B's ends on one side of
 * A's line and reports a crossing only where the rounded crossing of the two lines falls in
 * both segments' boxes, within 0.71 of B, which the crossing, on A's line, is not. The sides
 * are compared exactly. */
inline Apart apart(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b)
{
    constexpr int64_t kCoordinates = int64_t{1} << 40, kSide = int64_t{1} << 30, kExact = int64_t{1} << 26;
    for (const SgSimpleIntPoint* p : {a, a + 1, b, b + 1})
        if (p->x <= -kCoordinates || p->x >= kCoordinates || p->y <= -kCoordinates || p->y >= kCoordinates)
            return Apart::near;
    const auto magnitude = [](int64_t v) { return v < 0 ? -v : v; };
    const int64_t dx = a[1].x - a[0].x, dy = a[1].y - a[0].y;
    const int64_t ex = b[1].x - b[0].x, ey = b[1].y - b[0].y;
    const int64_t wx = b[0].x - a[0].x, wy = b[0].y - a[0].y;
    const int64_t span = magnitude(dx) + magnitude(dy);
    if (span >= kSide || magnitude(ex) + magnitude(ey) >= kSide) return Apart::near;
    using wide = __int128;
    const wide c0 = static_cast<wide>(dx) * wy - static_cast<wide>(dy) * wx;
    const wide c1 = static_cast<wide>(dx) * (b[1].y - a[0].y) - static_cast<wide>(dy) * (b[1].x - a[0].x);
    /* |c| / |A| is the distance from A's line, and |A| <= span. */
    const wide margin = 2 * static_cast<wide>(span);
    if (!((c0 > margin && c1 > margin) || (c0 < -margin && c1 < -margin))) return Apart::near;
    for (int64_t v : {dx, dy, ex, ey, wx, wy})
        if (magnitude(v) >= kExact) return Apart::beside;
    return Apart::apart;
}

/* The segment test of one pair; false when the split list could not grow. */
bool segment_test(SgOverlayWork* w, const Pair& p)
{
    SgSimpleIntPoint *a = p.a, *b = p.b;
    int flags = 0;
    if (same(a[0], b[0])) flags |= 1;
    else if (same(a[0], b[1])) flags |= 2;
    if (same(a[1], b[0])) flags |= 4;
    else if (same(a[1], b[1])) flags |= 8;

    const MarkRef ma0 = p.ma, ma1 = p.ma.next(), mb0 = p.mb, mb1 = p.mb.next();
    bool hit = false;
    bool ok = true;
    if (flags) mark_rings(p);
    switch (flags) {
    case 1:
        *ma0 |= kMarkNode, *mb0 |= kMarkNode;
        ok = addperp(w, b, a + 1, ma1, &hit) && addperp(w, a, b + 1, mb1, &hit);
        break;
    case 2:
        *ma0 |= kMarkNode, *mb1 |= kMarkNode;
        ok = addperp(w, b, a + 1, ma1, &hit) && addperp(w, a, b, mb0, &hit);
        break;
    case 4:
        *ma1 |= kMarkNode, *mb0 |= kMarkNode;
        ok = addperp(w, b, a, ma0, &hit) && addperp(w, a, b + 1, mb1, &hit);
        break;
    case 8:
        *ma1 |= kMarkNode, *mb1 |= kMarkNode;
        ok = addperp(w, b, a, ma0, &hit) && addperp(w, a, b, mb0, &hit);
        break;
    case 9:
        *ma0 |= kMarkSame, *mb0 |= kMarkSame;
        ok = add_shared(w, a, b);
        break;
    case 6:
        *ma0 |= kMarkOpposite, *mb0 |= kMarkOpposite;
        ok = add_shared(w, a, b);
        break;
    case 5:
        ok = addperp(w, a, b + 1, mb1, &hit);
        break;
    case 10:
        ok = addperp(w, a, b, mb0, &hit);
        break;
    default: /* 0: no shared end point */
        if (const Apart far = apart(a, b); far != Apart::near) {
            if (far == Apart::apart) return true;
            break;
        }
        ok = addperp(w, b, a, ma0, &hit) && addperp(w, b, a + 1, ma1, &hit) &&
             addperp(w, a, b, mb0, &hit) && addperp(w, a, b + 1, mb1, &hit);
        break;
    }
    if (!ok) return false;
    if (hit) mark_rings(p);
    if (flags || hit) return true;
    SgSimpleIntPoint cross;
    if (SgsLinSect(a, b, &cross) != 1) return true;
    cross = sgk::rounded_crossing(a, b, cross);
    if (!add_split(w, a, cross) || !add_split(w, b, cross)) return false;
    mark_rings(p);
    return true;
}

int ov_linetest(SgShellCompareContext* c)
{
    SgOverlayWork* w = static_cast<SgOverlayWork*>(c->data);
    const Pair p = {c->segment1, c->segment2, {&w->first_marks, c->segment1 - w->first.shape->points},
                    {&w->second_marks, c->segment2 - w->second.shape->points}, c->shell1, c->shell2, false};
    if (segment_test(w, p)) return 0;
    w->sweep_status = SG_OUT_OF_MEMORY;
    return SG_OUT_OF_MEMORY;
}

int ov_selflinetest(SgShellCompareContext* c)
{
    SgSimpleIntPoint *s1 = c->segment1, *s2 = c->segment2;
    if (s1 == s2 || s1 + 1 == s2 || s2 + 1 == s1) return 0;
    if (c->shell1 == c->shell2) {
        const SgSimpleIntPoint *f = c->shell1->first_point, *l = c->shell1->last_point - 1;
        if ((s1 == f && s2 == l) || (s1 == l && s2 == f)) return 0;
    }
    SgOverlayWork* w = static_cast<SgOverlayWork*>(c->data);
    const bool first = c->staged1 == &w->first;
    uint8_t* const* marks = first ? &w->first_marks : &w->second_marks;
    const SgSimpleIntPoint* base = c->staged1->shape->points;
    const Pair p = {s1, s2, {marks, s1 - base}, {marks, s2 - base}, c->shell1, c->shell2, true};
    if (segment_test(w, p)) return 0;
    w->sweep_status = SG_OUT_OF_MEMORY;
    return SG_OUT_OF_MEMORY;
}

/* The distinct places of the split list, tagged with the shapes whose sides are cut there. */
NodeIndex split_places(const SgOverlayWork* w)
{
    const SgSimpleIntPoint* first_begin = w->first.shape->points;
    const SgSimpleIntPoint* first_end = first_begin + w->first.shape->numpts;
    const std::less<const SgSimpleIntPoint*> before;
    std::vector<NodeIndex::Node> places;
    places.reserve(static_cast<size_t>(w->split_cursor - w->split_begin));
    for (const SgOverlaySplit* s = w->split_begin; s < w->split_cursor; ++s) {
        const bool first = !before(s->segment, first_begin) && before(s->segment, first_end);
        places.push_back({s->x, s->y, first ? kFirst : kSecond});
    }
    return NodeIndex(std::move(places));
}

/* A crossing rounded onto a side of a ring that nothing else cuts would leave the side
 * passing through a node: the side is cut there, and its ring takes part in the graph. With
 * snap_crossings, so is a side passing within half a unit of a rounded crossing, as a side
 * passing so near a vertex is (addperp). */
bool cut_sides_at_crossings(SgOverlayWork* w)
{
    if (w->split_cursor == w->split_begin) return true;
    const NodeIndex places = split_places(w);
    if (SgsCancelRequested()) return true; /* the caller asks again */
    const std::pair<SgStagedShape*, uint8_t> sides[2] = {{&w->first, kFirst}, {&w->second, kSecond}};
    bool ok = true;
    size_t steps = 0;
    for (const auto& [staged, own] : sides)
        for (SgStagedShell* r = staged->shells_first; r < staged->shells_end && ok; ++r)
            for (SgSimpleIntPoint* v = r->first_point; v < r->last_point && ok; ++v) {
                if (SgsCancelAt(++steps, 64)) return true; /* the caller asks again */
                places.inside(v[0], v[1], [&, own = own](const NodeIndex::Node& h) {
                    if (!ok || !add_split(w, v, {h.x, h.y})) {
                        ok = false;
                        return;
                    }
                    mark_ring(r, h.tag == own);
                }, w->snap_crossings != 0);
            }
    return ok;
}

/* Whether kept segment tests were made on the operands the work record has staged. */
bool tests_hold(const SegmentTests& t, const SgOverlayWork* w)
{
    const size_t rings = static_cast<size_t>((w->first.shells_end - w->first.shells_first) +
                                             (w->second.shells_end - w->second.shells_first));
    const auto same_envelope = [](const SgIntEnvelope& a, const SgIntEnvelope& b) {
        return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
    };
    const SgShape *first = w->first.shape, *second = w->second.shape;
    return t.first_points == first->points && t.first_count == first->numpts &&
           same_envelope(t.first_envelope, first->envelope) && t.second_points == second->points &&
           t.second_count == second->numpts && same_envelope(t.second_envelope, second->envelope) &&
           t.ring_marks.size() == 2 * rings;
}

/* Keeps what the segment tests found for another run on the same operands. Keeping is only a
 * saving: when memory refuses it, nothing is kept and the run goes on. */
void keep_tests(SgOverlayWork* w, KeptSegmentTests& kept)
{
    try {
        if (!kept.tests) kept.tests = std::make_unique<SegmentTests>();
        SegmentTests& t = *kept.tests;
        t.first_count = t.second_count = -1; /* holds nothing until complete */
        const size_t n = static_cast<size_t>(w->first.shape->numpts) + static_cast<size_t>(w->second.shape->numpts);
        t.marks.assign(w->first_marks, w->first_marks + n);
        t.splits.assign(w->split_begin, w->split_cursor);
        t.shared.assign(w->shared, w->shared + w->shared_count);
        t.ring_marks.clear();
        for (const SgStagedShape* staged : {&w->first, &w->second})
            for (const SgStagedShell* r = staged->shells_first; r < staged->shells_end; ++r) {
                t.ring_marks.push_back(r->crossed);
                t.ring_marks.push_back(r->self_only);
            }
        t.first_points = w->first.shape->points, t.first_count = w->first.shape->numpts;
        t.second_points = w->second.shape->points, t.second_count = w->second.shape->numpts;
        t.first_envelope = w->first.shape->envelope, t.second_envelope = w->second.shape->envelope;
    } catch (const std::bad_alloc&) {
        kept.tests.reset();
    }
}

/* Puts kept segment tests into the work record as the tests would have left it; false when
 * the split list or the shared pairs cannot grow. */
bool restore_tests(SgOverlayWork* w, const SegmentTests& t)
{
    std::copy(t.marks.begin(), t.marks.end(), w->first_marks);
    for (const SgOverlaySplit& s : t.splits)
        if (!add_split(w, s.segment, {s.x, s.y})) return false;
    for (size_t i = 0; i + 1 < t.shared.size(); i += 2)
        if (!add_shared(w, t.shared[i], t.shared[i + 1])) return false;
    const uint8_t* m = t.ring_marks.data();
    for (SgStagedShape* staged : {&w->first, &w->second})
        for (SgStagedShell* r = staged->shells_first; r < staged->shells_end; ++r, m += 2)
            r->crossed = m[0], r->self_only = m[1];
    return true;
}

/* Ring labelling after the segment tests. */
void label_rings(SgOverlayWork* w, SgStagedShape* own, SgStagedShape* other, uint8_t label)
{
    const bool uni = w->union_flag != 0;
    /* Many rings (the pieces of a spiky area) may each be located in a large other area: its
     * rings are then tested through trees, built at the first test. */
    std::optional<sgk::AreaTests> in_other;
    for (SgStagedShell* r = own->shells_first; r < own->shells_end; ++r) {
        if (!uni || (r->crossed && !r->self_only)) continue;
        if (!in_other) in_other.emplace(*other);
        r->inside_other = in_other->point_in_area(*r->first_point) ? 1 : 0;
    }
    /* A ring of the overlay that meets only rings of its own shape keeps its own label: the
     * faces it bounds are located in the other shape when they are traced. */
    for (SgStagedShell* r = own->shells_first; r < own->shells_end; ++r) {
        if (r->crossed && !(uni && r->inside_other && r->self_only)) w->needs_graph = 1;
        r->label = label;
    }
}

} // namespace graph_detail

KeptSegmentTests::KeptSegmentTests() = default;
KeptSegmentTests::~KeptSegmentTests() = default;

bool ov_add_split(SgOverlayWork* w, SgSimpleIntPoint* segment, const SgSimpleIntPoint& at)
{
    return graph_detail::add_split(w, segment, at);
}

SgStatus ov_stage_and_compare(SgShape* first, SgShape* second, SgOverlayWork* w)
{
    using namespace graph_detail;
    w->needs_graph = 0;
    w->first = {};
    w->first.shape = first;
    SgStatus st = SgsStageShape(&w->first, nullptr);
    if (st != SG_SUCCESS) return st;
    w->second = {};
    w->second.shape = second;
    st = SgsStageShape(&w->second, nullptr);
    if (st != SG_SUCCESS) {
        ov_free_staging(w);
        return st;
    }
    const size_t n = static_cast<size_t>(first->numpts) + static_cast<size_t>(second->numpts);
    const size_t splits = std::max<size_t>(std::min(n / kPointsPerFirstSplit, kSplitListLimit), 64);
    w->marks_bytes = round8(n);
    w->marks_block = ov_marks_acquire(w->marks_bytes + splits * sizeof(SgOverlaySplit));
    if (!w->marks_block) {
        ov_free_staging(w);
        return SG_OUT_OF_MEMORY;
    }
    w->first_marks = static_cast<uint8_t*>(w->marks_block);
    w->second_marks = w->first_marks + first->numpts;
    w->split_begin = reinterpret_cast<SgOverlaySplit*>(w->first_marks + w->marks_bytes);
    w->split_cursor = w->split_begin;
    w->split_capacity_end = w->split_begin + splits;
    w->sweep_status = SG_SUCCESS;

    /* The segment tests, unless a run on these operands kept them; kept for another run when
     * asked. Cutting the sides at the rounded crossings, below, is the only step a snapped
     * run does differently. */
    const SegmentTests* kept = w->kept_tests ? w->kept_tests->tests.get() : nullptr;
    int r = 0;
    if (kept && tests_hold(*kept, w)) {
        if (!restore_tests(w, *kept)) w->sweep_status = SG_OUT_OF_MEMORY, r = SG_OUT_OF_MEMORY;
    } else {
        r = SgsCompareShapes(&w->first, &w->second, ov_linetest, SG_COMPARE_NEAR_ONLY, w);
        if (!r) r = SgsCompareShapes(&w->first, &w->first, ov_selflinetest, SG_COMPARE_NEAR_ONLY, w);
        if (!r) r = SgsCompareShapes(&w->second, &w->second, ov_selflinetest, SG_COMPARE_NEAR_ONLY, w);
        /* Tests an interrupt cut short are not kept. */
        if (!r && w->kept_tests && !SgsCancelRequested()) keep_tests(w, *w->kept_tests);
    }
    if (!r) {
        try {
            if (!cut_sides_at_crossings(w)) r = SG_OUT_OF_MEMORY;
            else if (SgsCancelRequested()) r = SG_INTERRUPTED;
        } catch (const std::bad_alloc&) {
            r = SG_OUT_OF_MEMORY;
        }
    }
    if (r) {
        ov_free_marks(w);
        ov_free_staging(w);
        return w->sweep_status ? w->sweep_status : r;
    }
    label_rings(w, &w->first, &w->second, kFirst);
    label_rings(w, &w->second, &w->first, kSecond);
    return SG_SUCCESS;
}

void ov_free_marks(SgOverlayWork* w)
{
    ov_marks_release(w->marks_block);
    w->marks_block = nullptr;
    w->first_marks = w->second_marks = nullptr;
    w->split_begin = w->split_cursor = w->split_capacity_end = nullptr;
    SgsFree(w->shared);
    w->shared = nullptr;
    w->shared_count = w->shared_capacity = 0;
}

void ov_free_staging(SgOverlayWork* w)
{
    SgsFree(w->first.block);
    w->first.block = nullptr;
    SgsFree(w->second.block);
    w->second.block = nullptr;
}

void ov_free_edges(SgOverlayWork* w)
{
    /* The edges live in the front of the graph block, released with the rings. */
    w->edge_block = nullptr;
    w->edges_begin = w->edges_end = nullptr;
    w->edge_points = nullptr;
}

void ov_free_rings(SgOverlayWork* w)
{
    ov_graph_release(w->ring_block);
    w->ring_block = nullptr;
    w->rings_begin = w->rings_end = w->rings_copied_end = w->rings_capacity_end = nullptr;
    w->ring_points = w->ring_point_cursor = w->ring_points_end = nullptr;
}

void ov_free_ring_staging(SgOverlayWork* w)
{
    SgsFree(w->ring_staging.block);
    w->ring_staging.block = nullptr;
}

void ov_free_all(SgOverlayWork* w)
{
    ov_free_marks(w);
    ov_free_staging(w);
    ov_free_edges(w);
    ov_free_ring_staging(w);
    ov_free_rings(w);
}

} // namespace sgov
