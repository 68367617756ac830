/* Area cleaning, set-up and self comparison: the input is oriented and staged, compared with
 * itself by the chain sweep, and every crossing, vertex on a segment and repeated segment is
 * recorded as a split or a point flag. The graph steps (sg_clean_graph.cpp) then cut the rings
 * into edges and rebuild them; containment and output follow (sg_clean_output.cpp). */
#include "shape/kernel/sg_clean.h"

#include <algorithm>
#include <memory>
#include <new>

#include "shape/kernel/sg_clean_work.h"
#include "shape/kernel/sg_clean_zm.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_shape.h"

namespace sgclean {

size_t split_capacity(int64_t n)
{
    constexpr int64_t kSmall = 4000, kLarge = 50000;
    if (n > kLarge) return kLarge; /* 2n^2 would be far above the cap anyway */
    const int64_t sq = 2 * n * n;
    if (sq <= kSmall) return static_cast<size_t>(sq);
    return static_cast<size_t>(std::min(std::max(8 * n, sq), kLarge));
}

namespace {

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

void mark_involved(Work& w, const SgStagedShell* shell)
{
    InputRing& r = w.input_rings[static_cast<size_t>(shell - w.staged.shells_first)];
    if (!r.involved) r.first_involved = 1;
    r.involved = 1;
}

void mark(Work& w, const SgSimpleIntPoint* p, uint8_t bit) { w.flags[static_cast<size_t>(p - w.in->points)] |= bit; }

bool add_split(Work& w, const SgSimpleIntPoint* segment, const SgSimpleIntPoint& at)
{
    if (w.splits.size() >= w.split_capacity) return false;
    w.splits.push_back(Split{segment, at.x, at.y});
    return true;
}

/* Records a split of segment at point p and makes p a node: 1, or -2008 when full. */
int add_perpendicular(Work& w, const SgSimpleIntPoint* p, const SgSimpleIntPoint* segment)
{
    if (!add_split(w, segment, *p)) return SG_SHAPE_INTEGRITY_ERROR;
    mark(w, p, kNode);
    return 1;
}

/* Skipped pairs: the same segment, neighbours in the array, and a ring's first and last
 * segment (they share the closing vertex). */
bool skipped(const SgShellCompareContext* c)
{
    const SgSimpleIntPoint *s1 = c->segment1, *s2 = c->segment2;
    if (s1 == s2 || s2 == s1 + 1 || s1 == s2 + 1) return true;
    if (c->shell1 != c->shell2) return false;
    const SgSimpleIntPoint* first = c->shell1->first_point;
    const SgSimpleIntPoint* last = c->shell1->last_point - 1;
    return (s1 == first && s2 == last) || (s1 == last && s2 == first);
}

/* Whether p lies on the segment itself, not only within half a unit of it. */
bool exactly_on(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& p)
{
    using wide = __int128;
    const wide c = (static_cast<wide>(seg[1].x) - seg[0].x) * (static_cast<wide>(p.y) - seg[0].y) -
                   (static_cast<wide>(seg[1].y) - seg[0].y) * (static_cast<wide>(p.x) - seg[0].x);
    return c == 0 && std::min(seg[0].x, seg[1].x) <= p.x && p.x <= std::max(seg[0].x, seg[1].x) &&
           std::min(seg[0].y, seg[1].y) <= p.y && p.y <= std::max(seg[0].y, seg[1].y);
}

/* Vertex-on-segment tests for the ends that matched nothing: 0, 1 when a split was made,
 * or -2008. */
int ends_on_segments(Work& w, const SgSimpleIntPoint* s1, const SgSimpleIntPoint* s2, int m)
{
    struct Test {
        bool run;
        const SgSimpleIntPoint* point;
        const SgSimpleIntPoint* segment;
    };
    const Test tests[4] = {{!(m & 3), &s1[0], s2}, {!(m & 12), &s1[1], s2},
                           {!(m & 5), &s2[0], s1}, {!(m & 10), &s2[1], s1}};
    int found = 0;
    for (const Test& t : tests) {
        if (!t.run || !(w.exact_touch ? exactly_on(t.segment, *t.point) : SgsPointOnLine(t.segment, t.point)))
            continue;
        const int r = add_perpendicular(w, t.point, t.segment);
        if (r < 0) return r;
        found = 1;
    }
    return found;
}

/* The self-comparison callback for segments S1 = A1->B1 and S2 = A2->B2. */
int self_line_test(SgShellCompareContext* c)
{
    if (skipped(c)) return 0;
    Work& w = *static_cast<Work*>(c->data);
    const SgSimpleIntPoint *s1 = c->segment1, *s2 = c->segment2;
    int m = same(s1[0], s2[0]) ? 1 : same(s1[0], s2[1]) ? 2 : 0;
    m |= same(s1[1], s2[0]) ? 4 : same(s1[1], s2[1]) ? 8 : 0;
    if (m) {
        mark_involved(w, c->shell1);
        mark_involved(w, c->shell2);
    }
    switch (m) {
    case 1: mark(w, &s1[0], kNode), mark(w, &s2[0], kNode); break;
    case 2: mark(w, &s1[0], kNode), mark(w, &s2[1], kNode); break;
    case 4: mark(w, &s1[1], kNode), mark(w, &s2[0], kNode); break;
    case 8: mark(w, &s1[1], kNode), mark(w, &s2[1], kNode); break;
    case 6: mark(w, &s1[0], kRepeatOpposite), mark(w, &s2[0], kRepeatOpposite); return 0;
    case 9: mark(w, &s1[0], kRepeatSame), mark(w, &s2[0], kRepeatSame); return 0;
    default: break;
    }
    const int on = ends_on_segments(w, s1, s2, m);
    if (on < 0) return on;
    bool recorded = on > 0;
    if (m == 0 && !recorded) {
        SgSimpleIntPoint x;
        if (w.exact_touch && SgsSectync(s1, s2) != SG_SECT_POINT) return 0;
        if (SgsLinSect(s1, s2, &x) != SG_SECT_POINT) return 0;
        if (w.splits.size() + 2 > w.split_capacity) return SG_SHAPE_INTEGRITY_ERROR;
        add_split(w, s1, x);
        add_split(w, s2, x);
        recorded = true;
    }
    if (recorded) {
        mark_involved(w, c->shell1);
        mark_involved(w, c->shell2);
    }
    return 0;
}

/* Orientation (unless the rings are oriented already), staging and the self comparison. */
SgStatus set_up(Work& w, bool orient = true)
{
    if (orient && SgsVerrot(w.in) == SG_OUT_OF_MEMORY) return SG_OUT_OF_MEMORY;
    w.staged.shape = w.in;
    if (SgStatus st = SgsStageShape(&w.staged, nullptr)) return st;
    w.flags.assign(static_cast<size_t>(w.in->numpts), 0);
    w.split_capacity = split_capacity(w.in->numpts);
    w.splits.reserve(w.split_capacity);
    w.input_rings.assign(static_cast<size_t>(w.staged.shell_count), InputRing{0, 1, 0, 0});
    return SgsCompareShapes(&w.staged, &w.staged, self_line_test, SG_COMPARE_NEAR_ONLY, &w);
}

bool anything_involved(const Work& w)
{
    return std::any_of(w.input_rings.begin(), w.input_rings.end(),
                       [](const InputRing& r) { return r.involved != 0; });
}

/* The rings of the staging as result rings, unchanged. */
void copy_input_rings(Work& w)
{
    for (const SgStagedShell* s = w.staged.shells_first; s < w.staged.shells_end; ++s)
        w.rings.push_back(Ring{s->first_point, s->last_point, s->area, s->envelope, 0, 0, 1, 0, 0});
}

/* Edges, merging, nodes, removal and tracing of the involved rings. */
SgStatus rebuild(Work& w)
{
    if (SgStatus st = build_edges(w)) return st;
    if (SgStatus st = merge_links(w)) return st;
    if (SgStatus st = process_nodes(w, true)) return st;
    std::sort(w.links.begin(), w.links.end(), ByFrom{});
    bool trace = true;
    if (SgStatus st = remove_links(w, trace)) return st;
    if (!trace) return w.rings.empty() ? SG_NO_RESULT : SG_SUCCESS;
    return trace_rings(w);
}

/* Whether a shell lies inside another shell, not in a hole of it. The edge graph decides what
 * is inside by the edges that meet at a node: a lobe a ring winds round a second time, which
 * meets the rest of the ring nowhere once the stretches the ring runs along twice are gone,
 * comes out as a shell of its own inside the other. */
bool shell_in_shell(const Work& w)
{
    for (const Ring& r : w.rings)
        if (r.area > 0 && r.container > 0 && w.rings[static_cast<size_t>(r.container)].area > 0) return true;
    return false;
}

/* Whether a split moves its segment: a crossing rounded to the grid, or a vertex whose foot
 * on the segment rounds to it, lies beside the segment, and the two pieces that replace the
 * segment run elsewhere than it did. */
bool bends(const Work& w)
{
    for (const Split& s : w.splits)
        if (!exactly_on(s.segment, SgSimpleIntPoint{s.x, s.y})) return true;
    return false;
}

/* The splits ordered along each segment (by segment, then distance from its start). */
void sort_along(Work& w)
{
    using wide = __int128;
    const auto along = [](const SgSimpleIntPoint* seg, int64_t x, int64_t y) {
        const wide dx = static_cast<wide>(x) - seg->x, dy = static_cast<wide>(y) - seg->y;
        return dx * dx + dy * dy;
    };
    std::sort(w.splits.begin(), w.splits.end(), [&along](const Split& a, const Split& b) {
        if (a.segment != b.segment) return a.segment < b.segment;
        return along(a.segment, a.x, a.y) < along(b.segment, b.x, b.y);
    });
}

/* Where each point of a round's rings comes from: the segment of the input that the piece
 * starting at it lies along (null at a ring's closing point and a separator), and the vertex
 * of the input it is (null for a point a split added). */
struct Origin {
    std::vector<const SgSimpleIntPoint*> segment, vertex;
    std::vector<size_t> ring; /* per ring of the round: the input ring it comes from */
    void push(const SgSimpleIntPoint* seg, const SgSimpleIntPoint* at)
    {
        segment.push_back(seg);
        vertex.push_back(at);
    }
};

/* Whether staging cannot take a closed ring as a part of its own: it runs clockwise (a hole),
 * or has no net area (its lobes cancel, or it runs back along itself); exactly. */
bool not_a_shell(const SgSimpleIntPoint* first, const SgSimpleIntPoint* closing)
{
    using wide = __int128;
    wide twice = 0;
    for (const SgSimpleIntPoint* p = first; p < closing; ++p)
        twice += static_cast<wide>(p[0].x - first->x) * (p[1].y - first->y) - static_cast<wide>(p[1].x - first->x) * (p[0].y - first->y);
    return twice <= 0;
}

/* The staged rings of the round w with a vertex added at each of its splits, in order along
 * each segment, each ring a part of its own, as oriented: the comparison reads a ring only by
 * its segments, and a ring of its own closes at its end whatever vertices the splits repeat.
 * from: the origins of w's points; to: those of the cut rings. shells_only: the rings staging
 * cannot take as parts of their own (not_a_shell) are left out. */
SgStatus noded_rings(Work& w, const Origin& from, SgShape* cut, Origin& to, bool shells_only = false)
{
    sort_along(w);
    std::vector<SgSimpleIntPoint> pts;
    const size_t room = static_cast<size_t>(w.in->numpts) + w.splits.size() + static_cast<size_t>(w.staged.shell_count);
    pts.reserve(room);
    to.segment.clear(), to.vertex.clear(), to.ring.clear();
    to.segment.reserve(room), to.vertex.reserve(room);
    int32_t rings = 0;
    for (const SgStagedShell* s = w.staged.shells_first; s < w.staged.shells_end; ++s) {
        if (!pts.empty()) pts.push_back(SgSimpleIntPoint{-1, 0}), to.push(nullptr, nullptr);
        auto k = std::lower_bound(w.splits.begin(), w.splits.end(), s->first_point,
                                  [](const Split& a, const SgSimpleIntPoint* p) { return a.segment < p; });
        const size_t ring_start = pts.size();
        for (const SgSimpleIntPoint* p = s->first_point; p <= s->last_point; ++p) {
            const size_t i = static_cast<size_t>(p - w.in->points);
            const SgSimpleIntPoint* seg = p < s->last_point ? from.segment[i] : nullptr;
            pts.push_back(*p), to.push(seg, from.vertex[i]);
            for (; k != w.splits.end() && k->segment == p; ++k) {
                const SgSimpleIntPoint at{k->x, k->y};
                if (!same(pts.back(), at) && !(p < s->last_point && same(p[1], at))) pts.push_back(at), to.push(seg, nullptr);
            }
        }
        if (shells_only && not_a_shell(&pts[ring_start], &pts.back())) {
            /* The ring and the separator before it. */
            const size_t keep = ring_start > 0 ? ring_start - 1 : 0;
            pts.resize(keep), to.segment.resize(keep), to.vertex.resize(keep);
        } else {
            ++rings;
            to.ring.push_back(from.ring[static_cast<size_t>(s - w.staged.shells_first)]);
        }
    }
    if (pts.size() > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(cut, static_cast<int32_t>(pts.size()), 0, 0)) return st;
    std::copy(pts.begin(), pts.end(), cut->points);
    cut->numpts = static_cast<int32_t>(pts.size());
    cut->entity = static_cast<int16_t>(SG_ENTITY_AREA | (rings > 1 ? SG_ENTITY_MULTIPART : 0));
    return SG_SUCCESS;
}

/* Rounds of noding at most: each round's moved pieces may come within half a unit of a vertex
 * or cross a segment that the round before found clear of them. */
constexpr int kNodingRounds = 8;

/* Carries what a later round found in its rings (cut, origins to) back to the input's work:
 * its splits onto the input segments their pieces lie along, its nodes and repeated segments
 * onto the input vertices they are, as nodes (a repeated segment of the input becomes an edge
 * of its own, which merges with the piece that repeats it), and the input rings of the rings it
 * involved. */
void carry_back(Work& base, const Work& round, const Origin& to)
{
    const SgSimpleIntPoint* const cut = round.in->points;
    for (const Split& s : round.splits)
        if (const SgSimpleIntPoint* seg = to.segment[static_cast<size_t>(s.segment - cut)])
            base.splits.push_back(Split{seg, s.x, s.y});
    const size_t n = static_cast<size_t>(round.in->numpts);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t f = round.flags[i];
        if (!f) continue;
        if (const SgSimpleIntPoint* v = to.vertex[i]) base.flags[static_cast<size_t>(v - base.in->points)] |= kNode;
        const SgSimpleIntPoint* next = i + 1 < n ? to.vertex[i + 1] : nullptr;
        if ((f & (kRepeatSame | kRepeatOpposite)) && next) base.flags[static_cast<size_t>(next - base.in->points)] |= kNode;
    }
    for (size_t r = 0; r < round.input_rings.size() && r < to.ring.size(); ++r)
        if (round.input_rings[r].involved) {
            InputRing& b = base.input_rings[to.ring[r]];
            b.involved = b.first_involved = 1;
        }
}

/* A split that moves its segment (a crossing rounded to the grid, a vertex within half a unit
 * of it) carries the pieces that replace the segment elsewhere than it ran: across another
 * segment, or to within half a unit of a vertex, where the comparison found nothing. The edge
 * graph would then link edges that cross and trace rings through them, losing a ring whole (a
 * spike of a large ring whose tip came to a small bow tie's side). So the rings are cut at the
 * splits and compared again, round after round until no split moves a segment, and what each
 * round finds is added to the input's splits and nodes, from which the graph is built as
 * before. */
SgStatus node_again(Work& base)
{
    Origin from, to;
    const size_t n = static_cast<size_t>(base.in->numpts);
    from.segment.resize(n), from.vertex.resize(n);
    for (size_t i = 0; i < n; ++i) from.segment[i] = from.vertex[i] = base.in->points + i;
    for (size_t r = 0; r < base.input_rings.size(); ++r) from.ring.push_back(r);
    std::unique_ptr<SgShape, void (*)(SgShape*)> rings(nullptr, SgShapeFree);
    std::unique_ptr<Work> round;
    Work* last = &base;
    for (int k = 1; k < kNodingRounds && bends(*last); ++k) {
        SgShape* raw = nullptr;
        if (SgStatus st = SgShapeCreate(base.in->coordref, &raw)) return st;
        std::unique_ptr<SgShape, void (*)(SgShape*)> cut(raw, SgShapeFree);
        if (SgStatus st = noded_rings(*last, from, raw, to)) return st;
        std::unique_ptr<Work> next(new Work);
        next->in = raw;
        next->exact_touch = base.exact_touch;
        SgStatus staged = set_up(*next, false);
        if (staged == SG_SHAPE_INTEGRITY_ERROR) {
            /* Staging refuses a ring as a part of its own when it runs clockwise (a hole) or
             * the cuts folded it flat (a spike out and back: no net area). What the rounds
             * before found for such rings stands, as it would for every ring if the round
             * stopped here; the other rings are noded on, so that one such ring does not leave
             * their moved pieces crossing unnoded, which the edge graph would trace into
             * nothing (every ring of a part touching such a ring lost). */
            next.reset(new Work);
            if (SgStatus st = noded_rings(*last, from, raw, to, true)) return st;
            next->in = raw;
            next->exact_touch = base.exact_touch;
            staged = raw->numpts > 0 ? set_up(*next, false) : SG_NO_RESULT;
        }
        if (SgStatus st = staged) {
            if (st == SG_OUT_OF_MEMORY) return st;
            break; /* too many splits to record: what the rounds before found stands */
        }
        carry_back(base, *next, to);
        round = std::move(next);
        rings = std::move(cut);
        last = round.get();
        std::swap(from, to);
    }
    return SG_SUCCESS;
}

/* nested: the rebuilt rings hold a shell inside another (written so all the same). */
SgStatus clean(SgShape* in, SgShape* out, bool& involved, bool exact_touch, bool* nested = nullptr)
{
    Work w;
    w.in = in;
    w.exact_touch = exact_touch;
    if (SgStatus st = set_up(w)) return st;
    involved = anything_involved(w);
    if (involved)
        if (SgStatus st = node_again(w)) return st;
    if (!involved) copy_input_rings(w);
    else if (SgStatus st = rebuild(w)) return st;
    /* Nothing left to write is no result: the caller's output stays as it was. */
    if (w.rings.empty()) return SG_NO_RESULT;
    if (SgStatus st = shell_inside_tests(w)) return st;
    if (nested) *nested = involved && shell_in_shell(w);
    return write_output(w, out);
}

/* The rings with a vertex added where each exact cut falls (a crossing rounded to the grid, a
 * vertex lying exactly on a segment), in order along each segment: the rings as the exact
 * cleaning cuts them, for the loops to read. */
SgStatus cut_staged(Work& w, SgShape* in, SgShape* cut)
{
    sort_along(w);
    std::vector<SgSimpleIntPoint> pts;
    pts.reserve(static_cast<size_t>(in->numpts) + w.splits.size());
    size_t k = 0;
    for (int32_t i = 0; i < in->numpts; ++i) {
        const SgSimpleIntPoint* p = in->points + i;
        pts.push_back(*p);
        for (; k < w.splits.size() && w.splits[k].segment == p; ++k) {
            const SgSimpleIntPoint at{w.splits[k].x, w.splits[k].y};
            if (!same(pts.back(), at) && !(i + 1 < in->numpts && same(p[1], at))) pts.push_back(at);
        }
    }
    if (pts.size() > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(cut, static_cast<int32_t>(pts.size()), 0, 0)) return st;
    std::copy(pts.begin(), pts.end(), cut->points);
    cut->numpts = static_cast<int32_t>(pts.size());
    cut->entity = in->entity;
    return SG_SUCCESS;
}

SgStatus cut_exactly(SgShape* in, SgShape* cut)
{
    {
        Work w;
        w.in = in;
        w.exact_touch = true;
        const SgStatus st = set_up(w);
        if (st == SG_SUCCESS) return cut_staged(w, in, cut);
        if (st != SG_SHAPE_INTEGRITY_ERROR) return st;
    }
    /* Rings whose lobes' areas cancel exactly (a bow tie of two lobes of equal area, once
     * rounded) have no net area, which staging an area refuses; their sides are cut as the
     * sides of lines, which nothing orients or measures. */
    const int32_t entity = in->entity;
    in->entity = SG_ENTITY_LINE | (entity & SG_ENTITY_MULTIPART);
    Work w;
    w.in = in;
    w.exact_touch = true;
    SgStatus st = set_up(w, false);
    if (st == SG_SUCCESS) st = cut_staged(w, in, cut);
    in->entity = entity;
    cut->entity = entity;
    return st;
}

} // namespace

} // namespace sgclean

extern "C" {

SgStatus SgsCleanArea(SgShape* in, SgShape* out)
{
    if (!in || !out || !in->points || !out->points) return SG_INVALID_POINTER;
    if (!(in->entity & SG_ENTITY_AREA)) return SG_INVALID_ENTITY_TYPE;
    try {
        /* A part whose rings the arrays' rule cannot close (a hole through its shell's first
         * vertex) is read as rings one after another, which staging and the loops agree on. */
        sgclean::read_rings_apart(in);
        /* Rings that cross or touch, or that staging or the edge graph cannot take (a bow tie
         * has no area), may have lobes the edge graph drops: their loops decide instead. */
        /* The rings as given: orientation below reorders and turns them. */
        SgShape* given = nullptr;
        if (SgStatus st = SgShapeCreate(in->coordref, &given)) return st;
        std::unique_ptr<SgShape, void (*)(SgShape*)> own(given, SgShapeFree);
        if (SgStatus st = SgsShapeDuplicate(in, given)) return st;
        /* The rings are rebuilt in the plane: each vertex takes the z and measure of the
         * input where it lies on the input's boundary. */
        auto with_zm = [given, out](SgStatus done) {
            if (done == SG_SUCCESS) sgclean::carry_zm(given, out);
            return done;
        };
        bool involved = true, nested = false;
        const SgStatus st = sgclean::clean(in, out, involved, false, &nested);
        const auto unsettled_by = [](SgStatus graph) {
            return graph == SG_NO_RESULT || graph == SG_SHAPE_INTEGRITY_ERROR || graph == SG_CLEAN_DANGLING_EDGE ||
                   graph == SG_CLEAN_SAME_DIRECTION;
        };
        const bool unsettled = unsettled_by(st);
        if ((st == SG_SUCCESS && !involved) || (st != SG_SUCCESS && !unsettled)) return with_zm(st);
        /* A shell the graph wrote inside another overlaps it: the loops decide instead, which
         * count what a ring winds round twice once. Where they cannot (the cleaning the loops'
         * own overlays run), the graph's result stands, as it did. */
        if (nested) {
            const SgStatus lobes = sgclean::keep_every_lobe(given, out, SG_OVERLAPPING_PARTS);
            return with_zm(lobes == SG_OVERLAPPING_PARTS ? SG_SUCCESS : lobes);
        }
        const SgStatus lobes = sgclean::keep_every_lobe(given, out, st);
        /* -2008 from both: staging refused the rings (lobes whose areas cancel exactly leave
         * a ring no net area) and the loops found nothing; the exact cuts below may. So too
         * where the loops found nothing and handed back the graph's own status (a node ending
         * a single edge, two edges leaving a node in one direction): rounded crossings that
         * left the graph a dangling edge may leave none once only exact cuts are made. */
        const bool nothing_found =
            lobes == SG_NO_RESULT || lobes == SG_SHAPE_INTEGRITY_ERROR || (unsettled && lobes == st);
        if (!nothing_found) return with_zm(lobes);
        /* Every lobe gone: vertices within half a unit of a segment, taken as lying on it,
         * folded the rings flat (a ring whose crossing lands on the grid beside a vertex of
         * a short side). Cut only where vertices lie on segments exactly and crossings fall. */
        SgShape* again = nullptr;
        if (SgStatus s2 = SgShapeCreate(in->coordref, &again)) return s2;
        std::unique_ptr<SgShape, void (*)(SgShape*)> own_again(again, SgShapeFree);
        if (SgStatus s2 = SgsShapeDuplicate(given, again)) return s2;
        bool touched = true;
        const SgStatus exact = sgclean::clean(again, out, touched, true);
        /* Where the edge graph cannot take the exact cuts either (a crossing rounded into
         * line with a side: two edges leave it in one direction), the loops read them below. */
        if (exact == SG_SUCCESS) return with_zm(exact);
        if (exact == SG_OUT_OF_MEMORY) return exact;
        if (!unsettled_by(exact)) return lobes;
        /* Nothing left there either: what the exact cuts leave may be only lobes the ring runs
         * the other way (a crossing on a half unit rounded onto the end of the short side it
         * crosses turns the lobe beyond it over, the other lobe flat), which the edge graph
         * drops. The loops read the rings as the exact cuts leave them and keep every lobe. */
        SgShape* copy = nullptr;
        SgShape* cut = nullptr;
        if (SgStatus s2 = SgShapeCreate(in->coordref, &copy)) return s2;
        std::unique_ptr<SgShape, void (*)(SgShape*)> own_copy(copy, SgShapeFree);
        if (SgStatus s2 = SgsShapeDuplicate(given, copy)) return s2;
        if (SgStatus s2 = SgShapeCreate(in->coordref, &cut)) return s2;
        std::unique_ptr<SgShape, void (*)(SgShape*)> own_cut(cut, SgShapeFree);
        if (SgStatus s2 = sgclean::cut_exactly(copy, cut)) return s2 == SG_SHAPE_INTEGRITY_ERROR ? lobes : s2;
        SgStatus kept = sgclean::keep_every_lobe(cut, out, lobes);
        /* The loops cut the rings again, taking vertices within half a unit of a segment for
         * lying on it: in a small bow tie whose crossing lands on the grid beside a vertex,
         * that folds both lobes flat once more, though each is a triangle of its own. Then the
         * loops are read from the exact cuts as they are. */
        /* (kept == lobes: the loops found nothing and handed back the status they were given.) */
        if (kept == SG_NO_RESULT || kept == lobes) kept = sgclean::keep_every_lobe(cut, out, lobes, true);
        return with_zm(kept);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

} // extern "C"
