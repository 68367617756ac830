/* Intersections of the true arcs of buffer corridors on the integer grid: arc with arc (on the
 * radical line of the two circles, or as one circle when the centres coincide and the radii
 * differ by at most 1.5 units) and segment with arc (from the foot of the centre on the line).
 * Found points are rounded to the grid, kept when they lie on the arcs, and ordered as met
 * counter-clockwise from the arc's start, as the corridor walk expects. */
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "shape/kernel/sg_segment.h"
#include "shape/operations/sg_buffer.h"

namespace sgbuf_arcs {

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

double sq(double v) { return v * v; }

/* The grid value of an offset from an integer origin: trunc(origin + v + 0.5). */
int64_t round_from(int64_t origin, double v) { return origin + static_cast<int64_t>(floor(v + 0.5)); }

/* Keeps p in out (count n) unless it repeats out[0]. */
void keep(SgSimpleIntPoint* out, int& n, const SgSimpleIntPoint& p)
{
    if (n == 1 && same(out[0], p)) return;
    out[n++] = p;
}

int finish_two(const SgSimpleIntPoint& start, SgSimpleIntPoint* out, int n)
{
    if (n == 2) S_order_intersections(&start, out);
    return n;
}

/* Concentric arcs taken as one circle: the shared end points and the ends of either arc that
 * lie on both, at most two distinct points. */
int same_circle(const SgBufferArc& a1, const SgBufferArc& a2, SgSimpleIntPoint* out)
{
    int n = 0;
    if (same(a1.start, a2.start) || same(a1.start, a2.end)) keep(out, n, a1.start);
    if (same(a1.end, a2.start) || same(a1.end, a2.end)) keep(out, n, a1.end);
    const SgSimpleIntPoint* tries[4] = {&a2.start, &a2.end, &a1.start, &a1.end};
    for (const SgSimpleIntPoint* p : tries) {
        if (n >= 2) break;
        if (S_onarcs(p, &a1, &a2)) keep(out, n, *p);
    }
    return finish_two(a1.start, out, n);
}

} // namespace sgbuf_arcs

extern "C" {

void S_order_intersections(const SgSimpleIntPoint* start, SgSimpleIntPoint* out)
{
    using sgbuf_arcs::same;
    if (same(*start, out[1])) {
        std::swap(out[0], out[1]);
        return;
    }
    if (same(*start, out[0])) return;
    if (SgsSideTest(start, &out[0], &out[1]) < 0) std::swap(out[0], out[1]);
}

int SgsPointOnArc(const SgSimpleIntPoint* point, const SgBufferArc* arc)
{
    const double s1 = SgsSideTest(&arc->center, &arc->start, point);
    const double s2 = SgsSideTest(&arc->center, &arc->end, point);
    if ((s1 >= 0) == (s2 <= 0)) return s1 >= 0;
    /* The arc is half a circle or more. */
    return SgsSideTest(&arc->center, &arc->start, &arc->end) <= 0;
}

int S_onarcs(const SgSimpleIntPoint* point, const SgBufferArc* arc1, const SgBufferArc* arc2)
{
    return SgsPointOnArc(point, arc1) && SgsPointOnArc(point, arc2);
}

int SgsSectAL(const SgSimpleIntPoint* segment, const SgBufferArc* arc, SgSimpleIntPoint* out)
{
    using namespace sgbuf_arcs;
    const SgSimpleIntPoint &a = segment[0], &b = segment[1], &c = arc->center;
    const double r2 = sq(arc->radius);
    const auto inside = [&](const SgSimpleIntPoint& p) {
        return r2 > sq(static_cast<double>(llabs(p.x - c.x)) + 1) + sq(static_cast<double>(llabs(p.y - c.y)) + 1);
    };
    if (inside(a) && inside(b)) return 0;
    /* In coordinates relative to the centre. */
    const double ax = static_cast<double>(a.x - c.x), ay = static_cast<double>(a.y - c.y);
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) return 0;
    const double m = -(ax * dx + ay * dy) / len2;
    const double fx = ax + m * dx, fy = ay + m * dy;
    const double f2 = fx * fx + fy * fy;
    if (r2 < f2) return 0;
    const double t = f2 == r2 ? 0.0 : sqrt((r2 - f2) / len2);
    const int64_t minx = std::min(a.x, b.x), maxx = std::max(a.x, b.x);
    const int64_t miny = std::min(a.y, b.y), maxy = std::max(a.y, b.y);
    int n = 0;
    for (double s : {t, -t}) {
        SgSimpleIntPoint p = {round_from(c.x, fx + s * dx), round_from(c.y, fy + s * dy)};
        if (dx == 0.0) p.x = b.x;
        if (dy == 0.0) p.y = b.y;
        if (p.x < minx || p.x > maxx || p.y < miny || p.y > maxy) continue;
        if (!SgsPointOnArc(&p, arc)) continue;
        keep(out, n, p);
    }
    return finish_two(arc->start, out, n);
}

int SgsSectAA(const SgBufferArc* arc1, const SgBufferArc* arc2, SgSimpleIntPoint* out)
{
    using namespace sgbuf_arcs;
    const SgSimpleIntPoint &c1 = arc1->center, &c2 = arc2->center;
    const double r1 = arc1->radius, r2 = arc2->radius;
    if (same(c1, c2)) {
        if (fabs(r1 - r2) > 1.5) return 0;
        return same_circle(*arc1, *arc2, out);
    }
    const int64_t ox = std::min(c1.x, c2.x), oy = std::min(c1.y, c2.y);
    const double x1 = static_cast<double>(c1.x - ox), y1 = static_cast<double>(c1.y - oy);
    const double x2 = static_cast<double>(c2.x - ox), y2 = static_cast<double>(c2.y - oy);
    if (fabs(x2 - x1) > r1 + r2 || fabs(y2 - y1) > r1 + r2) return 0;
    /* U is the axis along which the centres differ more, V the other. */
    const bool u_is_x = sq(x2 - x1) > sq(y2 - y1);
    const double u1 = u_is_x ? x1 : y1, v1 = u_is_x ? y1 : x1;
    const double u2 = u_is_x ? x2 : y2, v2 = u_is_x ? y2 : x2;
    /* Radical line U = K V + L substituted into circle 1: alpha V^2 - beta V + gamma = 0. */
    const double k = -(v2 - v1) / (u2 - u1);
    const double l = (u2 * u2 + v2 * v2 - u1 * u1 - v1 * v1 + r1 * r1 - r2 * r2) / (2 * (u2 - u1));
    const double alpha = k * k + 1;
    const double beta = -2 * (k * (l - u1) - v1);
    const double gamma = u1 * u1 + v1 * v1 + l * l - 2 * u1 * l - r1 * r1;
    const double disc = beta * beta - 4 * alpha * gamma;
    if (disc < 0) return 0;
    const auto point = [&](double v) {
        const double u = k * v + l;
        const double x = u_is_x ? u : v, y = u_is_x ? v : u;
        return SgSimpleIntPoint{round_from(ox, x), round_from(oy, y)};
    };
    int n = 0;
    if (disc == 0) {
        const SgSimpleIntPoint p = point(beta / (2 * alpha));
        if (S_onarcs(&p, arc1, arc2)) out[n++] = p;
        return n;
    }
    const double root = sqrt(disc);
    for (double v : {(beta + root) / (2 * alpha), (beta - root) / (2 * alpha)}) {
        const SgSimpleIntPoint p = point(v);
        if (S_onarcs(&p, arc1, arc2)) keep(out, n, p);
    }
    return finish_two(arc1->start, out, n);
}

} // extern "C"
