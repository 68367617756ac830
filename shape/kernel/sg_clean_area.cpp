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

/* Orientation, staging and the self comparison. */
SgStatus set_up(Work& w)
{
    if (SgsVerrot(w.in) == SG_OUT_OF_MEMORY) return SG_OUT_OF_MEMORY;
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

/* nested: the rebuilt rings hold a shell inside another (written so all the same). */
SgStatus clean(SgShape* in, SgShape* out, bool& involved, bool exact_touch, bool* nested = nullptr)
{
    Work w;
    w.in = in;
    w.exact_touch = exact_touch;
    if (SgStatus st = set_up(w)) return st;
    involved = anything_involved(w);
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
SgStatus cut_exactly(SgShape* in, SgShape* cut)
{
    Work w;
    w.in = in;
    w.exact_touch = true;
    if (SgStatus st = set_up(w)) return st;
    using wide = __int128;
    const auto along = [](const SgSimpleIntPoint* seg, int64_t x, int64_t y) {
        const wide dx = static_cast<wide>(x) - seg->x, dy = static_cast<wide>(y) - seg->y;
        return dx * dx + dy * dy;
    };
    std::sort(w.splits.begin(), w.splits.end(), [&along](const Split& a, const Split& b) {
        if (a.segment != b.segment) return a.segment < b.segment;
        return along(a.segment, a.x, a.y) < along(b.segment, b.x, b.y);
    });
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
        if (lobes != SG_NO_RESULT) return with_zm(lobes);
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
        if (kept == SG_NO_RESULT) kept = sgclean::keep_every_lobe(cut, out, lobes, true);
        return with_zm(kept);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

} // extern "C"
