/* The line overlay engine: two lines into the stretches of the first that the second covers,
 * the rest of each, and the points where they cross or touch without sharing a stretch. The
 * segment tests mark shared segments and record where shared stretches begin and end and
 * where the lines cross; each result is then one walk along its line, counting the shared
 * stretches open at every place. With z on both lines everything is decided in three
 * dimensions: lines share or cross only where their heights agree too. */
#include <math.h>

#include <algorithm>
#include <tuple>
#include <new>
#include <vector>

#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay.h"

namespace sgov {

namespace line_detail {

/* Kinds of split records. */
enum : uint8_t { kEnds = 0, kCrosses = 1, kBegins = 2 };
/* Node flags of first-line vertices. */
enum : uint8_t { kNodeTouch = 1, kNodeStretchEnd = 2 };

struct SgLineSplit {
    int32_t line;    /* 0 first, 1 second */
    int32_t segment; /* index of the segment's start point in its line */
    int64_t segment_z;
    int64_t x, y, z, m;
    int32_t count; /* change in the number of shared stretches */
    uint8_t kind;
};

/* A point with height, for the tests of both dimensions. */
struct Pt {
    int64_t x, y, z;
};

/* Its staged record starts empty: the work record's destructor frees both sides' blocks, also
 * when a refused allocation ends the staging of the first before the second is reached. */
struct Side {
    SgShape* shape = nullptr;
    SgStagedShape staged = {};
    std::vector<uint8_t> state;
    std::vector<int32_t> count;
    std::vector<uint8_t> node; /* first line only */
};

struct Work {
    Side side[2];
    std::vector<SgLineSplit> splits;
    bool three_d = false;
    bool failed = false; /* a zero-length segment at an end of the other line, in 3D */

    ~Work()
    {
        SgsFree(side[0].staged.block);
        SgsFree(side[1].staged.block);
    }
};

bool envelopes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return !(a.minx > b.maxx || a.maxx < b.minx || a.miny > b.maxy || a.maxy < b.miny);
}

int64_t round_away(double v) { return static_cast<int64_t>(v >= 0 ? v + 0.5 : v - 0.5); }

bool point_less(const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

/* The crossing of two segments in the plane, as a function of the two segments alone: each
 * taken from its lesser end, the lesser segment first. A line overlaid with a line sharing
 * its segments (a line united with itself to cut it at its crossings) meets one crossing in
 * two segment pairs, once from each line; where coordinates reach 2^48 the double products
 * of SgsLinSect land a crossing near a half unit on either grid point by the order of its
 * operands, and the two lines would be cut at points a unit apart. The grid point comes from
 * exact determinants, rounded as the area overlay graph rounds its crossings. */
bool plane_crossing(const SgSimpleIntPoint* s1, const SgSimpleIntPoint* s2, SgSimpleIntPoint* out)
{
    SgSimpleIntPoint a[2] = {s1[0], s1[1]}, b[2] = {s2[0], s2[1]};
    if (point_less(a[1], a[0])) std::swap(a[0], a[1]);
    if (point_less(b[1], b[0])) std::swap(b[0], b[1]);
    if (point_less(b[0], a[0]) || (!point_less(a[0], b[0]) && point_less(b[1], a[1]))) std::swap(a, b);
    if (SgsLinSect(a, b, out) != SG_SECT_POINT) return false;
    *out = sgk::rounded_crossing(a, b, *out);
    return true;
}

/* The segment tests in either dimension. In the plane z is 0 everywhere and ignored. */
class PairTest {
public:
    PairTest(Work* w, int32_t ia, int32_t ib, SgStagedShell* pa, SgStagedShell* pb) : w_(w), ia_(ia), ib_(ib), pa_(pa), pb_(pb)
    {
        for (int k = 0; k < 2; ++k) {
            a_[k] = point(0, ia + k);
            b_[k] = point(1, ib + k);
        }
    }
    /* false when the comparison must end (-2008 in 3D). */
    bool run();

private:
    Work* w_;
    int32_t ia_, ib_;
    SgStagedShell *pa_, *pb_;
    Pt a_[2], b_[2];

    Pt point(int line, int32_t i) const
    {
        const SgShape* s = w_->side[line].shape;
        return {s->points[i].x, s->points[i].y, w_->three_d ? s->zvalues[i] : 0};
    }
    bool eq(const Pt& p, const Pt& q) const { return p.x == q.x && p.y == q.y && p.z == q.z; }
    bool zero(const Pt* s) const { return eq(s[0], s[1]); }
    double dist2(const Pt& p, const Pt& q) const
    {
        const double dx = static_cast<double>(p.x - q.x), dy = static_cast<double>(p.y - q.y),
                     dz = static_cast<double>(p.z - q.z);
        return dx * dx + dy * dy + dz * dz;
    }
    bool on(const Pt* s, const Pt& p) const;
    bool outside_envelope(const Pt& p, const Pt* s) const
    {
        const auto out = [](int64_t v, int64_t a, int64_t b) { return v < std::min(a, b) || v > std::max(a, b); };
        return out(p.x, s[0].x, s[1].x) || out(p.y, s[0].y, s[1].y) || (w_->three_d && out(p.z, s[0].z, s[1].z));
    }
    void shared(int line)
    {
        Side& s = w_->side[line];
        const int32_t i = line ? ib_ : ia_;
        s.state[static_cast<size_t>(i)] = 2;
        ++s.count[static_cast<size_t>(i)];
    }
    /* A segment lying wholly in the other line's segment: shared from its start to its end,
     * counted like every shared stretch, so that split records on the same segment (a third
     * segment crossing or touching it) do not close it. */
    void state2(int line) { shared(line); }
    void node_a(int end, uint8_t bit) { w_->side[0].node[static_cast<size_t>(ia_ + end)] |= bit; }
    void crossed_a() { pa_->crossed = 1; }
    void crossed_b() { pb_->crossed = 1; }
    void record(int line, const Pt& p, uint8_t kind, int32_t count = 0)
    {
        const int32_t seg = line ? ib_ : ia_;
        const Pt& s = line ? b_[0] : a_[0];
        w_->splits.push_back({line, seg, s.z, p.x, p.y, p.z, 0, count, kind});
    }
    bool flags0();
};

/* Point on segment: in the plane on the grid; in 3D within the ranges and on the grid along
 * the segment's longest axis. */
bool PairTest::on(const Pt* s, const Pt& p) const
{
    if (!w_->three_d) {
        const SgSimpleIntPoint seg[2] = {{s[0].x, s[0].y}, {s[1].x, s[1].y}};
        const SgSimpleIntPoint q = {p.x, p.y};
        return SgsPointOnLine(seg, &q) != 0;
    }
    if (outside_envelope(p, s)) return false;
    const int64_t d[3] = {s[1].x - s[0].x, s[1].y - s[0].y, s[1].z - s[0].z};
    const int64_t r[3] = {p.x - s[0].x, p.y - s[0].y, p.z - s[0].z};
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (llabs(d[k]) > llabs(d[axis])) axis = k;
    if (d[axis] == 0) return r[0] == 0 && r[1] == 0 && r[2] == 0;
    const double t = static_cast<double>(r[axis]) / static_cast<double>(d[axis]);
    for (int k = 0; k < 3; ++k)
        if (round_away(t * static_cast<double>(d[k])) != r[k]) return false;
    return true;
}

bool PairTest::flags0()
{
    const Pt *a = a_, *b = b_;
    const bool b0 = on(a, b[0]), b1 = on(a, b[1]), a0 = on(b, a[0]), a1 = on(b, a[1]);
    if (b0 && b1) { /* B inside A */
        shared(1);
        crossed_a(), crossed_b();
        const bool first_nearer = dist2(b[0], a[0]) < dist2(b[1], a[0]);
        record(0, first_nearer ? b[0] : b[1], kBegins, 1);
        record(0, first_nearer ? b[1] : b[0], kEnds);
        return true;
    }
    if (a0 && a1) { /* A inside B */
        shared(0);
        node_a(1, kNodeStretchEnd);
        crossed_a(), crossed_b();
        const bool first_nearer = dist2(a[0], b[0]) < dist2(a[1], b[0]);
        record(1, first_nearer ? a[0] : a[1], kBegins, 1);
        record(1, first_nearer ? a[1] : a[0], kEnds);
        return true;
    }
    if ((b0 || b1) && (a0 || a1)) { /* partial overlap */
        crossed_a(), crossed_b();
        const Pt& bp = b0 ? b[0] : b[1];
        const Pt& ap = a0 ? a[0] : a[1];
        if (outside_envelope(a[0], b)) {
            record(0, bp, kBegins, 1);
            node_a(1, kNodeStretchEnd);
        } else {
            shared(0);
            record(0, bp, kEnds);
        }
        if (outside_envelope(b[0], a)) {
            record(1, ap, kBegins, 1);
        } else {
            shared(1);
            record(1, ap, kEnds);
        }
        return true;
    }
    Pt p;
    if (a0 || a1 || b0 || b1) {
        /* One end lies on the other segment, which it does not run along: the segments meet
         * there and nowhere else. The exact test has found it; a crossing computed in floating
         * point can fall a few units off it or beyond the end where coordinates reach 2^53. */
        p = a0 ? a[0] : a1 ? a[1] : b0 ? b[0] : b[1];
    } else if (w_->three_d) {
        const SgIntPoint3D s1[2] = {{a[0].x, a[0].y, a[0].z}, {a[1].x, a[1].y, a[1].z}};
        const SgIntPoint3D s2[2] = {{b[0].x, b[0].y, b[0].z}, {b[1].x, b[1].y, b[1].z}};
        SgIntPoint3D q;
        if (SgsLSect3D(s1, s2, &q) != SG_SECT_POINT) return true;
        p = {q.x, q.y, q.z};
    } else {
        const SgSimpleIntPoint s1[2] = {{a[0].x, a[0].y}, {a[1].x, a[1].y}};
        const SgSimpleIntPoint s2[2] = {{b[0].x, b[0].y}, {b[1].x, b[1].y}};
        SgSimpleIntPoint q;
        if (!plane_crossing(s1, s2, &q)) return true;
        p = {q.x, q.y, 0};
    }
    if (eq(p, a[0])) node_a(0, kNodeTouch);
    else if (eq(p, a[1])) node_a(1, kNodeTouch);
    else {
        crossed_a();
        record(0, p, kCrosses);
    }
    if (!eq(p, b[0]) && !eq(p, b[1])) {
        crossed_b();
        record(1, p, kCrosses);
    }
    return true;
}

bool PairTest::run()
{
    const Pt *a = a_, *b = b_;
    int flags = 0;
    if (eq(a[0], b[0])) flags |= 1;
    if (eq(a[0], b[1])) flags |= 2;
    if (eq(a[1], b[0])) flags |= 4;
    if (eq(a[1], b[1])) flags |= 8;
    if (w_->three_d && (flags == 3 || flags == 5 || flags == 10 || flags == 12 || flags == 15)) {
        w_->failed = true;
        return false;
    }
    switch (flags) {
    case 6:
    case 9:
    case 15:
        shared(0), shared(1);
        node_a(1, kNodeStretchEnd);
        crossed_a(), crossed_b();
        return true;
    case 3:
    case 12:
        shared(1);
        crossed_b();
        return true;
    case 5:
    case 10:
        shared(0);
        node_a(1, kNodeStretchEnd);
        crossed_a();
        return true;
    case 2:
        if (on(a, b[0])) record(0, b[0], kEnds), state2(1);
        else if (on(b, a[1])) record(1, a[1], kBegins, 1);
        else return node_a(0, kNodeTouch), true;
        shared(0);
        crossed_a(), crossed_b();
        return true;
    case 1:
        if (on(a, b[1])) record(0, b[1], kEnds);
        else if (on(b, a[1])) record(1, a[1], kEnds);
        else return node_a(0, kNodeTouch), true;
        shared(0), shared(1);
        crossed_a(), crossed_b();
        return true;
    case 4:
        if (on(a, b[1])) record(0, b[1], kBegins, 1);
        else if (on(b, a[0])) record(1, a[0], kEnds), state2(0);
        else return node_a(1, kNodeTouch), true;
        shared(1);
        crossed_a(), crossed_b();
        return true;
    case 8:
        if (on(a, b[0])) record(0, b[0], kBegins, 1), state2(1);
        else if (on(b, a[0])) record(1, a[0], kBegins, 1), state2(0);
        else return node_a(1, kNodeTouch), true;
        crossed_a(), crossed_b();
        return true;
    case 0:
        break;
    default:
        return true;
    }
    if (!w_->three_d && zero(a)) {
        if (on(b, a[0])) shared(0), crossed_a();
        return true;
    }
    if (!w_->three_d && zero(b)) {
        if (on(a, b[0])) shared(1), crossed_b();
        return true;
    }
    return flags0();
}

int linetest(SgShellCompareContext* c)
{
    Work* w = static_cast<Work*>(c->data);
    const int32_t ia = static_cast<int32_t>(c->segment1 - w->side[0].shape->points);
    const int32_t ib = static_cast<int32_t>(c->segment2 - w->side[1].shape->points);
    return PairTest(w, ia, ib, c->shell1, c->shell2).run() ? 0 : SG_SHAPE_INTEGRITY_ERROR;
}

/* z and m of the split records from their segments' ends, where the line needs them. */
void complete_splits(Work* w)
{
    for (SgLineSplit& r : w->splits) {
        const SgShape* l = w->side[r.line].shape;
        const SgShape* o = w->side[1 - r.line].shape;
        const bool z_from_ends = l->zvalues && !o->zvalues;
        if (!l->mvalues && !z_from_ends) continue;
        const SgSimpleIntPoint* s = l->points + r.segment;
        double full = 0, part = 0;
        {
            const double dx = static_cast<double>(s[1].x - s[0].x), dy = static_cast<double>(s[1].y - s[0].y);
            const double px = static_cast<double>(r.x - s[0].x), py = static_cast<double>(r.y - s[0].y);
            full = dx * dx + dy * dy, part = px * px + py * py;
            if (w->three_d) {
                const double dz = static_cast<double>(l->zvalues[r.segment + 1] - l->zvalues[r.segment]);
                const double pz = static_cast<double>(r.z - l->zvalues[r.segment]);
                full += dz * dz, part += pz * pz;
            }
        }
        const double f = full > 0 ? sqrt(part) / sqrt(full) : 0.0;
        const auto between = [f](int64_t v0, int64_t v1) {
            double d = static_cast<double>(v1 - v0) * f;
            d += d >= 0 ? 0.5 : -0.5;
            return static_cast<int64_t>(static_cast<double>(v0) + d);
        };
        if (l->mvalues) {
            const int64_t m0 = l->mvalues[r.segment], m1 = l->mvalues[r.segment + 1];
            r.m = m0 >= 0 && m1 >= 0 ? between(m0, m1) : -1;
        }
        if (z_from_ends) r.z = between(l->zvalues[r.segment], l->zvalues[r.segment + 1]);
    }
}

void sort_splits(Work* w)
{
    const bool three = w->three_d;
    const auto key = [w, three](const SgLineSplit& r) {
        const SgSimpleIntPoint& s = w->side[r.line].shape->points[r.segment];
        const double dx = static_cast<double>(r.x - s.x), dy = static_cast<double>(r.y - s.y);
        const double dz = three ? static_cast<double>(r.z - r.segment_z) : 0.0;
        return dx * dx + dy * dy + dz * dz;
    };
    std::stable_sort(w->splits.begin(), w->splits.end(), [&](const SgLineSplit& a, const SgLineSplit& b) {
        if (a.line != b.line) return a.line < b.line;
        if (a.segment != b.segment) return a.segment < b.segment;
        const double ka = key(a), kb = key(b);
        if (ka != kb) return ka < kb;
        if (a.kind != b.kind) return a.kind > b.kind;
        /* Places at the same distance (crossings rounded off the segment) by coordinates, so
         * that the order does not hang on the order the pairs were compared in. */
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
}

/* One written point of a result. */
struct OutPoint {
    int64_t x, y, z, m;
};

/* A result being written: its points, and parts separated by separators. */
class Output {
public:
    explicit Output(bool three) : three_(three) {}
    std::vector<OutPoint> points;

    void open()
    {
        if (!points.empty()) points.push_back({-1, 0, 0, -1});
        open_ = true;
        have_last_ = false;
    }
    void close() { open_ = false; }
    bool is_open() const { return open_; }
    void write(const OutPoint& p)
    {
        if (have_last_ && last_.x == p.x && last_.y == p.y && (!three_ || last_.z == p.z)) return;
        points.push_back(p);
        last_ = p;
        have_last_ = true;
    }

private:
    bool three_;
    bool open_ = false;
    bool have_last_ = false;
    OutPoint last_ = {};
};

/* One entry of a vertex's list: the vertex itself, then its records merged by place. A place
 * can end one shared stretch and begin another (a line passing a vertex of the other twice),
 * or end several (a line running back over itself): the stretches that begin there and those
 * that end there are counted apart, so that the count after the place is the count before it
 * less the ends plus the beginnings, in whatever order the records came. */
struct Entry {
    int64_t x, y, z, m;
    int32_t begins;
    int32_t ends;
};

/* Walks line `li` writing the stretches whose state is `target` (2 shared, 0 not). */
std::vector<OutPoint> generate_result(Work* w, int li, uint8_t target)
{
    const Side& side = w->side[li];
    const SgShape* s = side.shape;
    Output out(w->three_d);
    const auto vertex = [s](int32_t v) {
        return OutPoint{s->points[v].x, s->points[v].y, s->zvalues ? s->zvalues[v] : 0, s->mvalues ? s->mvalues[v] : -1};
    };
    /* Records of this line, in order. */
    auto rec = std::lower_bound(w->splits.begin(), w->splits.end(), li,
                                [](const SgLineSplit& r, int line) { return r.line < line; });
    const auto rec_end = std::lower_bound(rec, w->splits.end(), li + 1,
                                          [](const SgLineSplit& r, int line) { return r.line < line; });
    std::vector<Entry> list;
    for (const SgStagedShell* path = side.staged.shells_first; path < side.staged.shells_end; ++path) {
        const int32_t first = static_cast<int32_t>(path->first_point - s->points);
        const int32_t last = static_cast<int32_t>(path->last_point - s->points);
        if (!path->crossed) {
            if (target == 2) continue;
            out.open();
            for (int32_t v = first; v <= last; ++v) out.write(vertex(v));
            out.close();
            continue;
        }
        out.close();
        for (int32_t v = first; v <= last; ++v) {
            while (rec != rec_end && rec->segment < v) ++rec;
            const uint8_t st = side.state[static_cast<size_t>(v)];
            if (v == last || rec == rec_end || rec->segment != v) {
                if (v == last) {
                    if (out.is_open()) out.write(vertex(v)), out.close();
                } else if (st != target) {
                    if (out.is_open()) out.write(vertex(v)), out.close();
                } else {
                    if (!out.is_open()) out.open();
                    out.write(vertex(v));
                }
                continue;
            }
            /* The vertex and its records, merged by place. */
            list.clear();
            const OutPoint vp = vertex(v);
            list.push_back({vp.x, vp.y, vp.z, vp.m, st == 2 ? side.count[static_cast<size_t>(v)] : 0, 0});
            for (; rec != rec_end && rec->segment == v; ++rec) {
                if (!(list.back().x == rec->x && list.back().y == rec->y && (!w->three_d || list.back().z == rec->z)))
                    list.push_back({rec->x, rec->y, rec->z, rec->m, 0, 0});
                Entry& e = list.back();
                if (rec->kind == kBegins) e.begins += rec->count;
                if (rec->kind == kEnds) ++e.ends;
            }
            int32_t c = 0;
            for (const Entry& e : list) {
                c -= std::min(c, e.ends);
                c += e.begins;
                const uint8_t state = c ? 2 : 0;
                const OutPoint p = {e.x, e.y, s->zvalues ? e.z : 0, e.m};
                if (state == target) {
                    if (!out.is_open()) out.open();
                    out.write(p);
                } else if (out.is_open()) {
                    out.write(p);
                    out.close();
                }
            }
        }
        out.close();
    }
    return std::move(out.points);
}

/* The crossing and touching points of the lines, on the first line. */
std::vector<OutPoint> crossing_points(Work* w)
{
    std::vector<OutPoint> pts;
    const SgShape* s = w->side[0].shape;
    const auto& splits = w->splits;
    for (size_t i = 0; i < splits.size() && splits[i].line == 0;) {
        size_t j = i + 1;
        while (j < splits.size() && splits[j].line == 0 && splits[j].segment == splits[i].segment &&
               splits[j].x == splits[i].x && splits[j].y == splits[i].y && splits[j].z == splits[i].z)
            ++j;
        bool all = true, any = false;
        for (size_t k = i; k < j; ++k) {
            any = any || splits[k].kind == kCrosses;
            all = all && splits[k].kind == kCrosses;
        }
        /* In 3D a place counts when all its records are crossings; in the plane when any is. */
        if (w->three_d ? all && any : any)
            pts.push_back({splits[i].x, splits[i].y, s->zvalues ? splits[i].z : 0, s->mvalues ? splits[i].m : -1});
        i = j;
    }
    for (int32_t v = 0; v < s->numpts; ++v)
        if (w->side[0].node[static_cast<size_t>(v)] == kNodeTouch)
            pts.push_back({s->points[v].x, s->points[v].y, s->zvalues ? s->zvalues[v] : 0, s->mvalues ? s->mvalues[v] : -1});
    return pts;
}

/* Copies of both inputs with their own arrays, as the one-sided results. */
SgStatus copy_originals(const SgShape* first, const SgShape* second, SgOverlayResult* result)
{
    const SgShape* in[2] = {first, second};
    size_t bytes = 2 * sizeof(SgShape);
    for (const SgShape* s : in)
        bytes += static_cast<size_t>(s->numpts) * (sizeof(SgSimpleIntPoint) + (s->zvalues ? 8 : 0) + (s->mvalues ? 8 : 0));
    void* block = SgsMalloc(bytes);
    if (!block) return SG_OUT_OF_MEMORY;
    SgShape* copies = static_cast<SgShape*>(block);
    char* at = reinterpret_cast<char*>(copies + 2);
    for (int k = 0; k < 2; ++k) {
        const SgShape* s = in[k];
        const size_t n = static_cast<size_t>(s->numpts);
        copies[k] = *s;
        copies[k].sort_store = nullptr;
        copies[k].capacity = s->numpts;
        copies[k].points = reinterpret_cast<SgSimpleIntPoint*>(at);
        std::copy(s->points, s->points + n, copies[k].points);
        at += n * sizeof(SgSimpleIntPoint);
        if (s->zvalues) {
            copies[k].zvalues = reinterpret_cast<int64_t*>(at);
            std::copy(s->zvalues, s->zvalues + n, copies[k].zvalues);
            at += n * 8;
        }
        if (s->mvalues) {
            copies[k].mvalues = reinterpret_cast<int64_t*>(at);
            std::copy(s->mvalues, s->mvalues + n, copies[k].mvalues);
            at += n * 8;
        }
    }
    result->block = block;
    result->first_only = &copies[0];
    result->second_only = &copies[1];
    return SG_SUCCESS;
}

/* Writes the results into one block: a record for each, then its arrays. */
SgStatus write_results(const std::vector<OutPoint> (&parts)[4], const bool (&z)[4], const bool (&m)[4],
                       const int16_t (&entity)[4], SgShape** (&targets)[4], void** block_out)
{
    size_t bytes = 4 * sizeof(SgShape);
    for (int k = 0; k < 4; ++k)
        bytes += parts[k].size() * (sizeof(SgSimpleIntPoint) + (z[k] ? 8 : 0) + (m[k] ? 8 : 0));
    void* block = SgsMalloc(bytes);
    if (!block) return SG_OUT_OF_MEMORY;
    SgShape* shapes = static_cast<SgShape*>(block);
    char* at = reinterpret_cast<char*>(shapes + 4);
    for (int k = 0; k < 4; ++k) {
        if (parts[k].empty()) continue;
        SgShape* s = &shapes[k];
        const size_t n = parts[k].size();
        s->numpts = static_cast<int32_t>(n);
        s->capacity = s->numpts;
        s->entity = entity[k] == SG_ENTITY_POINT && n > 1 ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : entity[k];
        s->points = reinterpret_cast<SgSimpleIntPoint*>(at);
        at += n * sizeof(SgSimpleIntPoint);
        if (z[k]) s->zvalues = reinterpret_cast<int64_t*>(at), at += n * 8;
        if (m[k]) s->mvalues = reinterpret_cast<int64_t*>(at), at += n * 8;
        for (size_t i = 0; i < n; ++i) {
            s->points[i] = {parts[k][i].x, parts[k][i].y};
            if (s->zvalues) s->zvalues[i] = parts[k][i].z;
            if (s->mvalues) s->mvalues[i] = parts[k][i].m;
        }
        *targets[k] = s;
    }
    *block_out = block;
    return SG_SUCCESS;
}

SgStatus overlay(SgShape* first, SgShape* second, SgOverlayResult* result, SgShape** points)
{
    if (!envelopes_meet(first->envelope, second->envelope)) return copy_originals(first, second, result);
    Work w;
    SgShape* in[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        Side& s = w.side[k];
        s.shape = in[k];
        s.staged = {};
        s.staged.shape = in[k];
        if (SgStatus st = SgsStageShape(&s.staged, nullptr)) return st;
        s.state.assign(static_cast<size_t>(in[k]->numpts) + 1, 0);
        s.count.assign(static_cast<size_t>(in[k]->numpts) + 1, 0);
    }
    w.side[0].node.assign(static_cast<size_t>(first->numpts) + 1, 0);
    w.three_d = first->zvalues && second->zvalues;
    if (SgsCompareShapes(&w.side[0].staged, &w.side[1].staged, linetest, 1 | SG_COMPARE_NEAR_ONLY, &w)) {
        if (w.failed) return SG_SHAPE_INTEGRITY_ERROR;
    }
    bool touched = std::any_of(w.side[0].node.begin(), w.side[0].node.end(), [](uint8_t f) { return f != 0; });
    for (const Side& s : w.side)
        for (const SgStagedShell* p = s.staged.shells_first; p < s.staged.shells_end; ++p) touched = touched || p->crossed;
    complete_splits(&w);
    sort_splits(&w);
    if (!touched) return copy_originals(first, second, result);
    for (int32_t v = 0; v < first->numpts; ++v)
        if (w.side[0].node[static_cast<size_t>(v)] == kNodeTouch && w.side[0].state[static_cast<size_t>(v)] == 2)
            w.side[0].node[static_cast<size_t>(v)] = 0;

    std::vector<OutPoint> parts[4] = {generate_result(&w, 0, 2), generate_result(&w, 0, 0), generate_result(&w, 1, 0),
                                      crossing_points(&w)};
    const bool z[4] = {first->zvalues != nullptr, first->zvalues != nullptr, second->zvalues != nullptr, first->zvalues != nullptr};
    const bool m[4] = {first->mvalues != nullptr, first->mvalues != nullptr, second->mvalues != nullptr, first->mvalues != nullptr};
    const int16_t entity[4] = {SG_ENTITY_LINE, SG_ENTITY_LINE, SG_ENTITY_LINE, SG_ENTITY_POINT};
    SgShape* crossing = nullptr;
    SgShape** targets[4] = {&result->common, &result->first_only, &result->second_only, &crossing};
    if (SgStatus st = write_results(parts, z, m, entity, targets, &result->block)) return st;
    if (points) *points = crossing;
    return SG_SUCCESS;
}

} // namespace line_detail

} // namespace sgov

extern "C" {

SgStatus SgsLinearOverlay(SgShape* first, SgShape* second, SgOverlayResult* result, SgShape** points)
{
    using namespace sgov::line_detail;
    if (!first || !second || !result || !first->points || !second->points) return SG_INVALID_POINTER;
    const int16_t lines = SG_ENTITY_LINE | SG_ENTITY_SIMPLE_LINE;
    if (!(first->entity & lines) || !(second->entity & lines)) return SG_INVALID_ENTITY_TYPE;
    *result = {};
    if (points) *points = nullptr;
    SgStatus st;
    try {
        st = overlay(first, second, result, points);
    } catch (const std::bad_alloc&) {
        st = SG_OUT_OF_MEMORY;
    }
    if (st != SG_SUCCESS) {
        SgsFreeOverlay(&result->block);
        *result = {};
        if (points) *points = nullptr;
    }
    return st;
}

} // extern "C"
