/* The true-arc corridor of one buffer piece: a full circle around a point, the two-sided
 * corridor with round ends around a simple line, or the outward offset of a ring. Every segment
 * is offset to its right; every left turn gets an arc of template directions around its vertex.
 * One walk over the chain of offsets and arcs then cuts away the loops where offsets cross, each
 * element tested only against the elements up to the next vertex on the path's envelope. */
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "shape/kernel/sg_filter.h"
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_cancel.h"
#include "shape/operations/sg_buffer.h"

namespace sgbuf_corridor {

using Point = SgSimpleIntPoint;
using Element = SgCorridorElement;

bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
Point at(const Element& e) { return {e.x, e.y}; }

struct Box {
    int64_t minx, miny, maxx, maxy;
};

Box box_of(const Point& a, const Point& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Box arc_box(const Point& s, const Point& e, const Point& c, double r)
{
    const SgBufferArc arc = {s, e, c, r};
    SgIntEnvelope env;
    SgsCalcPosarcEnvelope(&arc, &env);
    return {env.minx, env.miny, env.maxx, env.maxy};
}

/* The walked path: its points and whether it closes as a ring. */
struct Path {
    std::vector<Point> pts;
    bool ring = false;
};

/* The two points farthest apart among the points of p[0 .. n) that lie on their envelope
 * (the leftmost, rightmost, lowest and highest first met). */
std::vector<Point> farthest_pair(const Point* p, int32_t n)
{
    Point ext[4] = {p[0], p[0], p[0], p[0]};
    for (int32_t i = 1; i < n; ++i) {
        if (SgIsPartSeparator(p[i])) continue;
        if (p[i].x < ext[0].x) ext[0] = p[i];
        if (p[i].x > ext[1].x) ext[1] = p[i];
        if (p[i].y < ext[2].y) ext[2] = p[i];
        if (p[i].y > ext[3].y) ext[3] = p[i];
    }
    std::vector<Point> best = {ext[0], ext[1]};
    double far = -1;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const double dx = static_cast<double>(ext[i].x - ext[j].x), dy = static_cast<double>(ext[i].y - ext[j].y);
            if (dx * dx + dy * dy > far) far = dx * dx + dy * dy, best = {ext[i], ext[j]};
        }
    return best;
}

/* Step 3 to 5: the path of the piece, simplified, as a ring or an open line. settled: the
 * caller knows that filtering the piece's points as one open run at 4 units keeps them all. */
SgStatus make_path(const SgShape* piece, double d, Path& path, double settled)
{
    const Point* p = piece->points;
    int32_t n = 0;
    if (piece->entity == SG_ENTITY_AREA) {
        /* The first ring ends at the last repetition of its first point in the part. */
        int32_t end = 0;
        for (int32_t i = 1; i < piece->numpts && !SgIsPartSeparator(p[i]); ++i)
            if (same(p[i], p[0])) end = i;
        n = end + 1;
        if (n <= 3) return SG_INVALID_SHAPE;
    } else {
        n = piece->numpts;
        if (n < 2) return SG_INVALID_SHAPE;
    }
    const SgIntEnvelope& env = piece->envelope;
    const double extent = static_cast<double>(std::max(env.maxx - env.minx, env.maxy - env.miny));
    /* At most a tenth of the piece's extent, unless the piece is so small beside the distance
     * that a millionth of the distance is more: the buffer moves by no more than that, far
     * less than the arcs' own chords, and the walk is spared arcs of nearly one centre whose
     * crossings no grid resolves. */
    const double tol = std::max(1.0, std::min(std::max(extent / 10, d / 1e6), std::max(4.0, d / 100000)));
    path.pts.assign(static_cast<size_t>(n), Point{});
    int32_t kept = n;
    if (settled > 0 && tol <= settled && piece->entity != SG_ENTITY_AREA) std::copy(p, p + n, path.pts.begin());
    else kept = SgsFilter(p, n, path.pts.data(), tol);
    path.pts.resize(static_cast<size_t>(std::max(kept, 0)));
    /* Repeated points give offsets of no length. */
    path.pts.erase(std::unique(path.pts.begin(), path.pts.end(), same), path.pts.end());
    kept = static_cast<int32_t>(path.pts.size());
    const bool closed = kept >= 2 && same(path.pts.front(), path.pts.back());
    if (kept < 2 || (closed && kept <= 3)) {
        /* The piece folds onto a segment: the two points farthest apart among those that lie on
         * its envelope (a ring that filtered to A, B, A is drawn from A to B). The envelope's
         * own diagonal would mirror a piece that runs from its top left to its bottom right. */
        path.pts = farthest_pair(p, n);
        path.ring = false;
        return SG_SUCCESS;
    }
    path.ring = closed;
    if (closed && piece->entity != SG_ENTITY_AREA) {
        const double area = SgsShellArea(&path.pts.front(), &path.pts.back());
        if (area == 0) return SG_INVALID_SHAPE;
        if (area < 0) std::reverse(path.pts.begin(), path.pts.end());
    }
    return SG_SUCCESS;
}

/* Whether the path a -> b -> c turns straight back at b: c lies on the line ab, on a's side of
 * b. The offsets to the right of ab and of bc then lie on either side of the path and never
 * cross, and b needs the arc around its tip as a left turn does: taken as concave, the join
 * would cut the tip off and, where no other arc lies on the path's envelope, fold the whole
 * outline onto its start. */
bool turns_back(const Point& a, const Point& b, const Point& c)
{
    const __int128 ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    return ux * vy - uy * vx == 0 && ux * vx + uy * vy < 0;
}

/* Offsets of the run pts[0..m] to the right, with joins; next_after_last is the vertex the
 * turn at the last point is taken toward (null: an end cap). */
void add_offsets(const std::vector<Point>& pts, const std::vector<int32_t>& index, const Point* next_after_last,
                 double d, std::vector<Element>& out)
{
    const size_t m = pts.size() - 1;
    for (size_t i = 0; i < m; ++i) {
        Point off[2];
        SgsGenParallelLine(&pts[i], &pts[i + 1], off, d);
        out.push_back({0, off[0].x, off[0].y, index[i], SG_CORRIDOR_SEGMENT, 0});
        int16_t kind = SG_CORRIDOR_ARC;
        const Point* after = i + 2 <= m ? &pts[i + 2] : next_after_last;
        if (after && !(SgsSideTest(&pts[i], &pts[i + 1], after) > 0) && !turns_back(pts[i], pts[i + 1], *after))
            kind = SG_CORRIDOR_CONCAVE;
        out.push_back({0, off[1].x, off[1].y, index[i + 1], kind, 0});
    }
}

/* Step 6 to 9: the element chain, rotated to start at an extreme arc, closed by a copy. */
void make_elements(const Path& path, double d, std::vector<Element>& el)
{
    const std::vector<Point>& pts = path.pts;
    const size_t n = pts.size();
    std::vector<int32_t> index(n);
    for (size_t i = 0; i < n; ++i) index[i] = static_cast<int32_t>(i);
    el.reserve(4 * n + 2);
    if (path.ring) {
        add_offsets(pts, index, &pts[1], d, el);
    } else {
        add_offsets(pts, index, nullptr, d, el);
        std::vector<Point> back(pts.rbegin(), pts.rend());
        std::vector<int32_t> back_index(index.rbegin(), index.rend());
        add_offsets(back, back_index, nullptr, d, el);
    }
    Box env = box_of(pts[0], pts[0]);
    for (const Point& p : pts) env = {std::min(env.minx, p.x), std::min(env.miny, p.y), std::max(env.maxx, p.x),
                                      std::max(env.maxy, p.y)};
    const auto on_env = [&](const Point& v) {
        return v.x == env.minx || v.x == env.maxx || v.y == env.miny || v.y == env.maxy;
    };
    for (Element& e : el)
        if (e.kind == SG_CORRIDOR_ARC && on_env(pts[e.vertex])) e.extreme = 1;
    if (el.size() > 4) {
        if (!el[0].extreme) {
            const auto first = std::find_if(el.begin(), el.end(), [](const Element& e) { return e.extreme; });
            if (first != el.end()) std::rotate(el.begin(), first, el.end());
        }
        el.push_back(el[0]);
        if (el[0].kind == SG_CORRIDOR_ARC) {
            const Point v = pts[el[0].vertex];
            const int64_t c = static_cast<int64_t>(d + 0.5);
            Point x = v.x == env.minx ? Point{v.x - c, v.y}
                      : v.x == env.maxx ? Point{v.x + c, v.y}
                      : v.y == env.miny ? Point{v.x, v.y - c}
                                        : Point{v.x, v.y + c};
            if (!same(x, at(el[0]))) {
                el[0].x = x.x, el[0].y = x.y;
                el.push_back(el[0]);
            }
        }
    }
    for (Element& e : el)
        if (e.kind == SG_CORRIDOR_ARC) {
            const Point s = at(e);
            e.radius = SgsLineDistance(&pts[e.vertex], &s);
        }
}

/* The walk of step 11 over the element chain into the caller's output. */
class Walk {
public:
    Walk(const std::vector<Element>& el, const std::vector<Point>& pts, Point* out, int32_t capacity,
         const SgCircleTemplate* circle, int32_t mode, double d)
        : el_(el), pts_(pts), out_(out), limit_(capacity - 1), circle_(circle), mode_(mode), d_(d),
          half_(circle->n / 2 + 3), reach_(static_cast<int64_t>(1.01 * d + 2)), last_(static_cast<int32_t>(el.size()) - 1)
    {
    }

    /* Walks from the start, or from a stopped walk's state (its output up to the current point
     * copied back first). */
    int32_t run(const SgCorridorStop* from = nullptr);
    /* The state at the start of the step that ran out of room, into stop. */
    void keep(SgCorridorStop& stop) const;

private:
    const std::vector<Element>& el_;
    const std::vector<Point>& pts_;
    Point* out_;
    int32_t limit_; /* index of the last slot */
    const SgCircleTemplate* circle_;
    int32_t mode_;
    double d_;
    int32_t half_;
    int64_t reach_;
    int32_t last_; /* the closing element */
    int32_t p_ = 0;  /* index of the current output point */
    int32_t window_ = 0;
    /* The state at the start of the current step. */
    int32_t step_cur_ = 0, step_p_ = 0, step_window_ = 0;

    const Point& vertex(int32_t i) const { return pts_[el_[i].vertex]; }
    void update_window(int32_t cur);
    Box element_box(int32_t i) const;
    bool beyond(int32_t c, int side, const Box& b) const;
    int intersect(int32_t cur, const Point& target, int32_t c, Point* found) const;
    SgStatus emit(int32_t cur, const Point& target, bool& keep_jump);
};

void Walk::update_window(int32_t cur)
{
    if (cur >= window_) {
        int32_t w = cur + 1;
        while (w < last_ && !el_[w].extreme) ++w;
        window_ = std::min(w, last_);
    }
    for (int32_t r = window_ - 1; r > cur; --r) {
        if (el_[r].kind != SG_CORRIDOR_ARC) continue;
        if (SgsSideTest(&vertex(r), &vertex(cur), &vertex(window_)) < 0) window_ = r;
    }
}

Box Walk::element_box(int32_t i) const
{
    const Point s = at(el_[i]), e = at(el_[i + 1]);
    if (el_[i].kind == SG_CORRIDOR_ARC) return arc_box(s, e, vertex(i), el_[i].radius);
    return box_of(s, e);
}

/* Whether candidate c lies wholly beyond side (0 left, 1 bottom, 2 right, 3 top) of b. */
bool Walk::beyond(int32_t c, int side, const Box& b) const
{
    const Element& e = el_[c];
    if (e.kind == SG_CORRIDOR_CONCAVE) return true;
    if (e.kind == SG_CORRIDOR_ARC) {
        const Point& v = vertex(c);
        switch (side) {
        case 0: return v.x < b.minx - reach_;
        case 1: return v.y < b.miny - reach_;
        case 2: return v.x > b.maxx + reach_;
        default: return v.y > b.maxy + reach_;
        }
    }
    const Point s = at(e), t = at(el_[c + 1]);
    switch (side) {
    case 0: return s.x < b.minx && t.x < b.minx;
    case 1: return s.y < b.miny && t.y < b.miny;
    case 2: return s.x > b.maxx && t.x > b.maxx;
    default: return s.y > b.maxy && t.y > b.maxy;
    }
}

/* Crossing of the current element (from the output point to target) with candidate c: the
 * number of points found, the chosen one in *found. */
int Walk::intersect(int32_t cur, const Point& target, int32_t c, Point* found) const
{
    const Point p = out_[p_];
    Point hits[2];
    int n = 0;
    const bool cur_arc = el_[cur].kind == SG_CORRIDOR_ARC, c_arc = el_[c].kind == SG_CORRIDOR_ARC;
    const Point cseg[2] = {at(el_[c]), at(el_[c + 1])};
    const SgBufferArc carc = {cseg[0], cseg[1], vertex(c), el_[c].radius};
    if (!cur_arc) {
        const Point seg[2] = {p, target};
        n = c_arc ? SgsSectAL(seg, &carc, hits) : SgsGetSect(seg, cseg, hits);
        if (n == 0) return 0;
        const auto dist2 = [&](const Point& q) {
            const double dx = static_cast<double>(q.x - p.x), dy = static_cast<double>(q.y - p.y);
            return dx * dx + dy * dy;
        };
        *found = (n == 2 && dist2(hits[1]) <= dist2(hits[0])) ? hits[1] : hits[0];
        return n;
    }
    const SgBufferArc arc = {p, target, vertex(cur), el_[cur].radius};
    n = c_arc ? SgsSectAA(&arc, &carc, hits) : SgsSectAL(cseg, &arc, hits);
    if (n > 0) *found = hits[0];
    return n;
}

SgStatus Walk::emit(int32_t cur, const Point& target, bool& keep_jump)
{
    /* A crossing at the current point closes the loop there: nothing to draw. */
    if (same(out_[p_], target)) return SG_SUCCESS;
    if (el_[cur].kind != SG_CORRIDOR_ARC) {
        if (p_ >= limit_) return SG_TOO_MANY_POINTS;
        out_[++p_] = target;
        return SG_SUCCESS;
    }
    if (p_ > limit_ - half_) return SG_TOO_MANY_POINTS;
    const Point start = out_[p_];
    const int32_t n = SgsTemplateArcSegment(&start, &target, &vertex(cur), circle_, out_ + p_, out_ + limit_,
                                            el_[cur].radius);
    if (n < 0) return n;
    if (n < half_) {
        p_ += n - 1;
    } else {
        out_[p_] = start; /* the arc is dropped: the outline goes on from its start */
        keep_jump = false;
    }
    return p_ > limit_ ? SG_TOO_MANY_POINTS : SG_SUCCESS;
}

void Walk::keep(SgCorridorStop& stop) const
{
    stop.out.assign(out_, out_ + step_p_ + 1);
    stop.cur = step_cur_;
    stop.window = step_window_;
}

int32_t Walk::run(const SgCorridorStop* from)
{
    out_[0] = at(el_[0]);
    p_ = 0;
    int32_t cur = 0;
    if (from) {
        std::copy(from->out.begin(), from->out.end(), out_);
        p_ = static_cast<int32_t>(from->out.size()) - 1;
        cur = from->cur;
        window_ = from->window;
    }
    size_t steps = 0;
    while (cur < last_) {
        if (SgsCancelAt(++steps)) return SG_INTERRUPTED;
        /* Nothing before the step's output point is written again within the step. */
        step_cur_ = cur, step_p_ = p_, step_window_ = window_;
        update_window(cur);
        const Element& e = el_[cur];
        if (e.kind == SG_CORRIDOR_CONCAVE) {
            if (p_ > 0) --p_;
            ++cur;
            continue;
        }
        Point target = at(el_[cur + 1]);
        if (same(target, out_[p_])) {
            ++cur;
            continue;
        }
        int32_t c = cur + 1;
        if (e.kind == SG_CORRIDOR_ARC && el_[c].kind == SG_CORRIDOR_SEGMENT) ++c;
        int32_t jump = -1;
        bool fresh = true;
        Box cur_box{};
        for (; c <= window_ && c < last_ && !same(target, out_[p_]); ++c) {
            if (el_[c].kind == SG_CORRIDOR_CONCAVE) continue;
            if (fresh) {
                cur_box = e.kind == SG_CORRIDOR_ARC ? arc_box(out_[p_], target, vertex(cur), e.radius)
                                                    : box_of(out_[p_], target);
                fresh = false;
            }
            const Box cb = element_box(c);
            int side = -1;
            if (cb.maxx < cur_box.minx) side = 0;
            else if (cb.maxy < cur_box.miny) side = 1;
            else if (cb.minx > cur_box.maxx) side = 2;
            else if (cb.miny > cur_box.maxy) side = 3;
            if (side >= 0) {
                while (c + 1 <= window_ && c + 1 < last_ && beyond(c + 1, side, cur_box)) ++c;
                continue;
            }
            Point found;
            if (intersect(cur, target, c, &found) > 0) {
                target = found;
                jump = c;
                fresh = true;
                continue;
            }
            /* Two offsets that narrowly miss each other across a concave vertex are joined at
             * the middle of the gap. */
            if (mode_ == 1 && c == cur + 2 && e.kind == SG_CORRIDOR_SEGMENT && el_[c].kind == SG_CORRIDOR_SEGMENT) {
                const Point b = at(el_[c]);
                const Point cend = at(el_[c + 1]);
                const double gap = SgsLineDistance(&target, &b);
                if (gap < SgsLineDistance(&out_[p_], &target) && gap < SgsLineDistance(&b, &cend) && gap < d_) {
                    target = {(target.x + b.x + 1) / 2, (target.y + b.y + 1) / 2};
                    jump = c;
                    fresh = true;
                }
            }
        }
        bool keep_jump = true;
        if (SgStatus st = emit(cur, target, keep_jump)) return st;
        cur = (jump >= 0 && keep_jump) ? jump : cur + 1;
    }
    const int32_t count = p_ + 1;
    if (!same(out_[count - 1], out_[0])) out_[count - 1] = out_[0];
    return count;
}

/* The full circle around c from its east side, closed on its first point. */
int32_t full_circle(const Point& c, Point* out, int32_t capacity, const SgCircleTemplate* circle, double d)
{
    if (capacity < circle->n + 1) return SG_TOO_MANY_POINTS;
    const Point s = {c.x + static_cast<int64_t>(d + 0.5), c.y};
    return SgsTemplateArcSegment(&s, &s, &c, circle, out, nullptr, d);
}

/* Step 10: a two-point line as side, half circle, side, half circle. */
int32_t two_point_corridor(const std::vector<Element>& el, const std::vector<Point>& pts, Point* out,
                           int32_t capacity, const SgCircleTemplate* circle, double d)
{
    const Point* limit = out + capacity - 1;
    out[0] = at(el[0]);
    const Point s1 = at(el[1]), e1 = at(el[2]), s2 = at(el[3]), e2 = at(el[0]);
    const int32_t n1 = SgsTemplateArcSegment(&s1, &e1, &pts[1], circle, out + 1, limit, d);
    if (n1 < 0) return n1;
    const int32_t n2 = SgsTemplateArcSegment(&s2, &e2, &pts[0], circle, out + 1 + n1, limit, d);
    if (n2 < 0) return n2;
    return 1 + n1 + n2;
}

} // namespace sgbuf_corridor

namespace sgbuf_corridor {

/* Whether stop holds the walk of this piece, distance, mode and circle, stopped with no more
 * room than capacity. */
bool resumes(const SgCorridorStop& stop, const SgShape* piece, int32_t capacity, const SgCircleTemplate* circle,
             int32_t mode, double d)
{
    const SgIntEnvelope& e = piece->envelope;
    return stop.held && stop.distance == d && stop.mode == mode && stop.circle_n == circle->n &&
           capacity >= stop.capacity && stop.entity == piece->entity && stop.envelope.minx == e.minx &&
           stop.envelope.miny == e.miny && stop.envelope.maxx == e.maxx && stop.envelope.maxy == e.maxy &&
           stop.source.size() == static_cast<size_t>(piece->numpts) &&
           std::equal(stop.source.begin(), stop.source.end(), piece->points, same);
}

/* The walk of a piece with a path and elements of two or more segments. */
int32_t walk_kept(const SgShape* piece, Point* out, int32_t capacity, const SgCircleTemplate* circle, int32_t mode,
                  double d, SgCorridorStop* stop, double settled)
{
    if (stop && resumes(*stop, piece, capacity, circle, mode, d)) {
        Walk walk(stop->elements, stop->path, out, capacity, circle, mode, d);
        const int32_t n = walk.run(stop);
        if (n == SG_TOO_MANY_POINTS) {
            walk.keep(*stop);
            stop->capacity = capacity;
        } else {
            stop->held = false;
        }
        return n;
    }
    Path path;
    if (SgStatus st = make_path(piece, d, path, settled)) return st;
    /* A piece whose points all coincide in x and y (a line stepping only in z or m) is a point:
     * its offsets would have no direction. */
    if (path.pts.size() == 2 && same(path.pts[0], path.pts[1]))
        return full_circle(path.pts[0], out, capacity, circle, d);
    std::vector<Element> el;
    make_elements(path, d, el);
    if (el.size() == 4) return two_point_corridor(el, path.pts, out, capacity, circle, d);
    if (el.size() < 4) return 0;
    if (capacity < 2) return SG_TOO_MANY_POINTS;
    Walk walk(el, path.pts, out, capacity, circle, mode, d);
    const int32_t n = walk.run();
    if (n != SG_TOO_MANY_POINTS || !stop) return n;
    stop->source.assign(piece->points, piece->points + piece->numpts);
    stop->entity = piece->entity;
    stop->envelope = piece->envelope;
    stop->distance = d;
    stop->mode = mode;
    stop->circle_n = circle->n;
    stop->capacity = capacity;
    walk.keep(*stop);
    stop->path.swap(path.pts);
    stop->elements.swap(el);
    stop->held = true;
    return n;
}

} // namespace sgbuf_corridor

int32_t SgsCorBufResumable(const SgShape* piece, SgSimpleIntPoint* out, int32_t capacity,
                           const SgCircleTemplate* circle, int32_t mode, double d, SgCorridorStop* stop,
                           double settled)
{
    using namespace sgbuf_corridor;
    const int16_t type = piece->entity;
    if (type != SG_ENTITY_POINT && type != SG_ENTITY_SIMPLE_LINE && type != SG_ENTITY_AREA)
        return SG_INVALID_ENTITY_TYPE;
    if (!(d >= 1)) return SG_CORRIDOR_OUT_OF_RANGE;
    const int64_t di = static_cast<int64_t>(d);
    const SgIntEnvelope& env = piece->envelope;
    const int64_t top = INT64_C(1) << 53;
    if (env.minx - di < 0 || env.miny - di < 0 || di > top - env.maxx || di > top - env.maxy)
        return SG_CORRIDOR_OUT_OF_RANGE;
    if (type == SG_ENTITY_POINT) return full_circle(piece->points[0], out, capacity, circle, d);
    try {
        return walk_kept(piece, out, capacity, circle, mode, d, stop, settled);
    } catch (const std::bad_alloc&) {
        if (stop) stop->held = false;
        return SG_OUT_OF_MEMORY;
    }
}

extern "C" int32_t SgsCorBuf(const SgShape* piece, SgSimpleIntPoint* out, int32_t capacity,
                             const SgCircleTemplate* circle, int32_t mode, double d)
{
    return SgsCorBufResumable(piece, out, capacity, circle, mode, d, nullptr);
}
