/* Line against area: the line (or an area's rings, walked like closed lines) is cut where it
 * meets the area's boundary, and each part of it is walked handing out its pieces inside the
 * area (stretches along the boundary count as inside) and, when asked, outside it, as vertex
 * runs or as shapes. SgsLineAreaOverlay collects both kinds into an overlay result; the linear
 * clips hand out the inside pieces. */
#include <math.h>

#include <algorithm>
#include <new>

#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_line_area.h"

namespace sgov {

namespace clip_detail {

/* A place inside a line segment where it meets the area's boundary. */
struct SgSplitPoint {
    int32_t segment; /* index of the segment's first vertex */
    int64_t x, y, z, m;
    uint8_t flags;
};

enum : uint8_t {
    kSplitCrossing = 1, /* crossing or touching point */
    kSplitAlong = 2,    /* the stretch after it runs along the boundary */
};
enum : uint8_t {
    kVertexOnBoundary = 1,
    kVertexAlong = 2, /* the segment from this vertex runs along the boundary */
};

constexpr size_t kSplitTableLimit = 50000;

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

bool envelopes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return !(a.minx > b.maxx || a.maxx < b.minx || a.miny > b.maxy || a.maxy < b.miny);
}

double squared(const SgSimpleIntPoint& from, int64_t x, int64_t y)
{
    const double dx = static_cast<double>(x - from.x), dy = static_cast<double>(y - from.y);
    return dx * dx + dy * dy;
}

struct Engine {
    SgShape* area;
    SgShape* line;
    SgStagedShape staged_area;
    SgStagedShape staged_line;
    uint8_t* marks;
    SgSplitPoint* splits;
    size_t split_count;
    size_t split_capacity;
    SgClipVertex* buffer;
    size_t used;
    size_t capacity;
    SgClipRunCallback run;
    SgClipShapeCallback shape_callback;
    void* data;
    SgShape* work;
    int both;
    int32_t count;
    SgStatus status; /* a failure that ends the clip */

    ~Engine()
    {
        SgsFree(staged_area.block);
        SgsFree(staged_line.block);
        SgsFree(marks);
        SgsFree(splits);
        SgsFree(buffer);
    }
};

bool add_split(Engine* g, int32_t segment, const SgSimpleIntPoint& p, uint8_t flags)
{
    if (g->split_count == g->split_capacity) {
        const size_t capacity = g->split_capacity ? 2 * g->split_capacity : 64;
        void* grown = SgsRealloc(g->splits, capacity * sizeof(SgSplitPoint), g->split_capacity * sizeof(SgSplitPoint));
        if (!grown) return false;
        g->splits = static_cast<SgSplitPoint*>(grown);
        g->split_capacity = capacity;
    }
    g->splits[g->split_count++] = {segment, p.x, p.y, 0, -1, flags};
    return true;
}

/* The segment test of an area edge and a line segment whose boxes meet. */
int lpc_linetest(SgShellCompareContext* c)
{
    Engine* g = static_cast<Engine*>(c->data);
    const SgSimpleIntPoint* edge = c->segment1;
    const SgSimpleIntPoint* seg = c->segment2;
    const int32_t q0 = static_cast<int32_t>(seg - g->line->points);
    uint8_t* m0 = &g->marks[q0];
    uint8_t* m1 = &g->marks[q0 + 1];
    SgStagedShell* path = c->shell2;

    int e = 0;
    if (same(edge[0], seg[0])) e |= 1;
    if (same(edge[0], seg[1])) e |= 2;
    if (same(edge[1], seg[0])) e |= 4;
    if (same(edge[1], seg[1])) e |= 8;
    if (e) {
        path->crossed = 1;
        if (e == 3 || e == 6 || e == 9 || e == 12) {
            *m0 |= kVertexAlong;
            return 0;
        }
        if (e == 1 || e == 4) *m0 |= kVertexOnBoundary;
        if (e == 2 || e == 8) *m1 |= kVertexOnBoundary;
    }
    int on = 0; /* bit 1: Q0 on the edge, bit 2: Q1 on the edge */
    if (e & 5) on |= 1;
    else if (SgsPointOnLine(edge, &seg[0])) on |= 1, *m0 |= kVertexOnBoundary;
    if (e & 10) on |= 2;
    else if (SgsPointOnLine(edge, &seg[1])) on |= 2, *m1 |= kVertexOnBoundary;
    if (on == 3) {
        *m0 |= kVertexAlong;
        path->crossed = 1;
        return 0;
    }
    const auto flag_for = [&]() -> uint8_t {
        if (on == 2) return kSplitAlong;
        if (on == 1) {
            *m0 |= kVertexAlong;
            return 0;
        }
        return kSplitCrossing;
    };
    SgSplitPoint* at_p0 = nullptr;
    bool added = false;
    if (!(e & 3) && SgsPointOnLine(seg, &edge[0])) {
        if (!add_split(g, q0, edge[0], flag_for())) return SG_OUT_OF_MEMORY;
        at_p0 = &g->splits[g->split_count - 1];
        added = true;
    }
    if (!(e & 12) && SgsPointOnLine(seg, &edge[1])) {
        if (!add_split(g, q0, edge[1], flag_for())) return SG_OUT_OF_MEMORY;
        added = true;
        if (at_p0) {
            at_p0 = &g->splits[g->split_count - 2]; /* the table may have moved */
            SgSplitPoint* at_p1 = &g->splits[g->split_count - 1];
            const double d0 = squared(seg[0], at_p0->x, at_p0->y), d1 = squared(seg[0], at_p1->x, at_p1->y);
            (d0 < d1 ? at_p0 : at_p1)->flags |= kSplitAlong;
        }
    }
    if (!on && !e && !added) {
        SgSimpleIntPoint p;
        if (SgsLinSect(seg, edge, &p) != SG_SECT_POINT) return 0;
        if (!add_split(g, q0, p, kSplitCrossing)) return SG_OUT_OF_MEMORY;
    }
    path->crossed = 1;
    return 0;
}

int lpc_ipsort(const SgSplitPoint& a, const SgSplitPoint& b, const SgSimpleIntPoint* points)
{
    if (a.segment != b.segment) return a.segment < b.segment ? -1 : 1;
    if (a.x == b.x && a.y == b.y) return 0;
    const double da = squared(points[a.segment], a.x, a.y), db = squared(points[a.segment], b.x, b.y);
    return da < db ? -1 : (db < da ? 1 : 0);
}

/* Sorts the split points along the line, merges repeats and gives them z and m. */
void settle_splits(Engine* g)
{
    const SgSimpleIntPoint* pts = g->line->points;
    if (g->split_count >= 2) {
        std::stable_sort(g->splits, g->splits + g->split_count,
                         [pts](const SgSplitPoint& a, const SgSplitPoint& b) { return lpc_ipsort(a, b, pts) < 0; });
        size_t out = 0;
        for (size_t i = 0; i < g->split_count; ++i) {
            const SgSplitPoint& s = g->splits[i];
            if (out && g->splits[out - 1].segment == s.segment && g->splits[out - 1].x == s.x && g->splits[out - 1].y == s.y)
                g->splits[out - 1].flags |= s.flags;
            else g->splits[out++] = s;
        }
        g->split_count = out;
    }
    const int64_t* z = g->line->zvalues;
    const int64_t* m = g->line->mvalues;
    if (!z && !m) return;
    for (size_t i = 0; i < g->split_count; ++i) {
        SgSplitPoint& s = g->splits[i];
        const SgSimpleIntPoint* p = pts + s.segment;
        const double full = sqrt(squared(p[0], p[1].x, p[1].y));
        const double t = full > 0 ? sqrt(squared(p[0], s.x, s.y)) / full : 0.0;
        if (z) s.z = z[s.segment] + static_cast<int64_t>(static_cast<double>(z[s.segment + 1] - z[s.segment]) * t + 0.5);
        if (m && m[s.segment] >= 0 && m[s.segment + 1] >= 0)
            s.m = m[s.segment] + static_cast<int64_t>(static_cast<double>(m[s.segment + 1] - m[s.segment]) * t + 0.5);
        else s.m = -1;
    }
}

int point_intest(const Engine* g, const SgSimpleIntPoint& p) { return SgsPointInArea(&p, &g->staged_area); }

/* The stretch a -> b between two meetings with the boundary lies wholly inside or outside:
 * tested at its exact middle, which may lie between grid lines (the middle rounded to the grid
 * may lie off the stretch, on or across the boundary). */
int midpoint_intest(const Engine* g, const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return sgk::midpoint_in_area(a, b, &g->staged_area);
}

SgStatus lpc_make_feature(Engine* g, const SgClipVertex* v, int32_t count)
{
    SgShape* w = g->work;
    if (w->capacity < count) {
        if (SgStatus st = SgsShapeAllocate(w, count, 0, 0)) return st;
    }
    const int base = g->line->entity & 0xff;
    w->numpts = count;
    w->entity = static_cast<int16_t>(base == SG_ENTITY_LINE ? SG_ENTITY_LINE : SG_ENTITY_SIMPLE_LINE);
    for (int32_t i = 0; i < count; ++i) {
        w->points[i] = {v[i].x, v[i].y};
        if (w->zvalues) w->zvalues[i] = g->line->zvalues ? v[i].z : 0;
        if (w->mvalues) w->mvalues[i] = g->line->mvalues ? v[i].m : -1;
    }
    if (SgStatus st = verify_piece(w)) return st;
    return g->shape_callback(g->data, w);
}

/* Hands out the open piece; false when the clip must end (g->status). */
bool hand_out(Engine* g)
{
    const int32_t n = static_cast<int32_t>(g->used);
    g->used = 0;
    if (g->run) {
        g->run(g->data, g->buffer, n);
        SgPieceCollector* c = static_cast<SgPieceCollector*>(g->data);
        if (c && c->status == SG_TOO_FEW_POINTS) {
            c->status = SG_SUCCESS;
            return true;
        }
        ++g->count;
        return true;
    }
    const SgStatus st = lpc_make_feature(g, g->buffer, n);
    if (st == SG_TOO_FEW_POINTS) return true; /* a piece that is a single point */
    if (st != SG_SUCCESS) {
        g->status = st;
        return false;
    }
    ++g->count;
    return true;
}

/* A position of the walk: vertex v, or split point s (index into the table, -1 for none). */
struct Pos {
    int32_t v;
    int64_t s;
};

class PathWalk {
public:
    PathWalk(Engine* g, const SgStagedShell& path)
        : g_(g), pts_(g->line->points), first_(static_cast<int32_t>(path.first_point - g->line->points)),
          last_(static_cast<int32_t>(path.last_point - g->line->points))
    {
        /* The split points of this path's segments. */
        const SgSplitPoint* b = std::lower_bound(g->splits, g->splits + g->split_count, first_,
                                                 [](const SgSplitPoint& s, int32_t v) { return s.segment < v; });
        cursor_ = b - g->splits;
    }

    bool run();

private:
    Engine* g_;
    const SgSimpleIntPoint* pts_;
    int32_t first_, last_;
    int64_t cursor_; /* first split point of a segment not before the current one */
    bool open_ = false;
    bool state_ = false;

    /* Split points of segment v: [begin, end). */
    std::pair<int64_t, int64_t> splits_of(int32_t v)
    {
        while (cursor_ < static_cast<int64_t>(g_->split_count) && g_->splits[cursor_].segment < v) ++cursor_;
        int64_t e = cursor_;
        while (e < static_cast<int64_t>(g_->split_count) && g_->splits[e].segment == v) ++e;
        return {cursor_, e};
    }
    uint8_t mark(int32_t v) const { return g_->marks[v]; }
    SgClipVertex vertex(int32_t v) const
    {
        return {pts_[v].x, pts_[v].y, g_->line->zvalues ? g_->line->zvalues[v] : 0,
                g_->line->mvalues ? g_->line->mvalues[v] : -1};
    }
    SgSimpleIntPoint point(const Pos& p) const
    {
        if (p.s < 0) return pts_[p.v];
        return {g_->splits[p.s].x, g_->splits[p.s].y};
    }
    void append(const Pos& p)
    {
        if (p.s < 0) g_->buffer[g_->used++] = vertex(p.v);
        else {
            const SgSplitPoint& s = g_->splits[p.s];
            g_->buffer[g_->used++] = {s.x, s.y, s.z, s.m};
        }
    }
    void marker(bool inside)
    {
        g_->buffer[g_->used++] = {inside ? SG_CLIP_MARKER_INSIDE : SG_CLIP_MARKER_OUTSIDE, 0, 0, 0};
    }
    bool decide(const Pos& p);
    Pos successor(const Pos& p);
};

/* Whether the stretch from this position to the next lies inside. */
bool PathWalk::decide(const Pos& p)
{
    if (p.s >= 0) {
        const SgSplitPoint& s = g_->splits[p.s];
        if (s.flags & kSplitAlong) return true;
        const SgSimpleIntPoint here = {s.x, s.y};
        if (p.s + 1 < static_cast<int64_t>(g_->split_count) && g_->splits[p.s + 1].segment == s.segment)
            return midpoint_intest(g_, here, {g_->splits[p.s + 1].x, g_->splits[p.s + 1].y});
        const int32_t w = s.segment + 1;
        return mark(w) ? midpoint_intest(g_, here, pts_[w]) : point_intest(g_, pts_[w]);
    }
    const int32_t v = p.v;
    if (mark(v) & kVertexAlong) return true;
    const auto sp = splits_of(v);
    if (sp.first != sp.second) {
        const SgSplitPoint& s = g_->splits[sp.first];
        return mark(v) ? midpoint_intest(g_, pts_[v], {s.x, s.y}) : point_intest(g_, pts_[v]);
    }
    if (mark(v) == kVertexOnBoundary) return mark(v + 1) ? midpoint_intest(g_, pts_[v], pts_[v + 1]) : point_intest(g_, pts_[v + 1]);
    return point_intest(g_, pts_[v]);
}

Pos PathWalk::successor(const Pos& p)
{
    if (p.s < 0) {
        const auto sp = splits_of(p.v);
        if (sp.first != sp.second) return {p.v, sp.first};
        return {p.v + 1, -1};
    }
    const int32_t seg = g_->splits[p.s].segment;
    if (p.s + 1 < static_cast<int64_t>(g_->split_count) && g_->splits[p.s + 1].segment == seg) return {seg, p.s + 1};
    return {seg + 1, -1};
}

bool PathWalk::run()
{
    Pos pos = {first_, -1};
    for (;;) {
        if (open_) append(pos);
        if (pos.s < 0 && pos.v == last_) return !open_ || hand_out(g_);
        const bool d = decide(pos);
        if (open_ && d != state_) {
            open_ = false;
            if (!hand_out(g_)) return false;
        }
        if (!open_ && (d || g_->both)) {
            open_ = true;
            state_ = d;
            if (g_->both) marker(d);
            append(pos);
        }
        pos = successor(pos);
        /* Vertices that cannot change the state are taken without a decision: off the
         * boundary, or starting a stretch along it while the open piece is inside. */
        while (pos.s < 0 && pos.v != last_) {
            const uint8_t mk = mark(pos.v);
            if ((mk & kVertexOnBoundary) || (mk == kVertexAlong && !(open_ && state_))) break;
            if (open_) append(pos);
            const auto sp = splits_of(pos.v);
            pos = sp.first != sp.second ? Pos{pos.v, sp.first} : Pos{pos.v + 1, -1};
            if (pos.s >= 0) break;
        }
    }
}

/* The whole of an untouched path, when it is inside or both kinds are wanted. */
bool untouched_path(Engine* g, const SgStagedShell& path)
{
    const bool inside = point_intest(g, *path.first_point) != 0;
    if (!inside && !g->both) return true;
    g->used = 0;
    if (g->both) g->buffer[g->used++] = {inside ? SG_CLIP_MARKER_INSIDE : SG_CLIP_MARKER_OUTSIDE, 0, 0, 0};
    const int32_t first = static_cast<int32_t>(path.first_point - g->line->points);
    const int32_t last = static_cast<int32_t>(path.last_point - g->line->points);
    for (int32_t v = first; v <= last; ++v)
        g->buffer[g->used++] = {g->line->points[v].x, g->line->points[v].y, g->line->zvalues ? g->line->zvalues[v] : 0,
                                g->line->mvalues ? g->line->mvalues[v] : -1};
    return hand_out(g);
}

int clip(Engine* g)
{
    SgShape* area = g->area;
    SgShape* line = g->line;
    if (!envelopes_meet(area->envelope, line->envelope)) return 0;
    g->staged_area.shape = area;
    SgStatus st = SgsStageShape(&g->staged_area, nullptr);
    if (st != SG_SUCCESS) return st;
    g->staged_line.shape = line;
    st = SgsStageShape(&g->staged_line, g->both ? nullptr : &area->envelope);
    if (st != SG_SUCCESS) return st;
    const size_t n = static_cast<size_t>(area->numpts) + static_cast<size_t>(line->numpts);
    g->marks = static_cast<uint8_t*>(SgsMalloc(static_cast<size_t>(line->numpts) + 1));
    g->split_capacity = std::max<size_t>(std::min(2 * n, kSplitTableLimit), 16);
    g->splits = static_cast<SgSplitPoint*>(SgsCalloc(g->split_capacity, sizeof(SgSplitPoint)));
    if (!g->marks || !g->splits) return SG_OUT_OF_MEMORY;
    if (int r = SgsCompareShapes(&g->staged_area, &g->staged_line, lpc_linetest, 0, g)) return r;
    for (int32_t v = 0; v + 1 < line->numpts; ++v)
        if (g->marks[v] && same(line->points[v], line->points[v + 1])) g->marks[v] = kVertexAlong;
    settle_splits(g);
    /* A piece holds at most a marker, every vertex and every split point of the line. */
    g->capacity = static_cast<size_t>(line->numpts) + g->split_count + 2;
    g->buffer = static_cast<SgClipVertex*>(SgsCalloc(g->capacity, sizeof(SgClipVertex)));
    if (!g->buffer) return SG_OUT_OF_MEMORY;
    for (const SgStagedShell* p = g->staged_line.shells_first; p < g->staged_line.shells_end; ++p) {
        const bool ok = p->crossed ? PathWalk(g, *p).run() : untouched_path(g, *p);
        if (!ok) return g->status;
    }
    return g->count;
}

} // namespace clip_detail

SgStatus verify_piece(SgShape* piece)
{
    SgStatus st = SgsShapeVerify(piece);
    if (st == SG_SELF_INTERSECTING && (piece->entity & 0xff) == SG_ENTITY_SIMPLE_LINE) {
        piece->entity = static_cast<int16_t>(SG_ENTITY_LINE | (piece->entity & SG_ENTITY_MULTIPART));
        st = SgsShapeVerify(piece);
    }
    return st;
}

/* The engine: the number of inside pieces handed out (every piece when both), or a status. */
int lpc_linear_clip_to_area(SgShape* area, SgShape* line, SgClipRunCallback run, SgClipShapeCallback shape_callback,
                            void* data, SgShape* work, int both)
{
    using namespace clip_detail;
    if (!area || !line || (!run && !shape_callback) || !area->points || !line->points) return SG_INVALID_POINTER;
    if (!(area->entity & SG_ENTITY_AREA)) return SG_INVALID_ENTITY_TYPE;
    const int base = line->entity & 0xff;
    if (base != SG_ENTITY_LINE && base != SG_ENTITY_SIMPLE_LINE && base != SG_ENTITY_AREA) return SG_INVALID_POINTER;
    Engine g = {};
    g.area = area;
    g.line = line;
    g.run = run;
    g.shape_callback = shape_callback;
    g.data = data;
    g.work = work;
    g.both = both;
    try {
        return clip(&g);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

} // namespace sgov

extern "C" {

int SgsLinearClipToArea(SgShape* area, SgShape* clipped, SgClipRunCallback callback, void* data)
{
    return sgov::lpc_linear_clip_to_area(area, clipped, callback, nullptr, data, nullptr, 0);
}

int SgsLinearFClipToArea(SgShape* area, SgShape* clipped, SgShape* work, SgClipShapeCallback callback, void* data)
{
    if (!work || !work->points || !callback) return SG_INVALID_POINTER;
    return sgov::lpc_linear_clip_to_area(area, clipped, nullptr, callback, data, work, 0);
}

} // extern "C"
