/* Segment intersection on the system grid: the crossing of two segments from one shared
 * determinant (in double, over int64 differences), rounded back to the grid half up as an
 * offset from the first segment's start; the point-on-segment test through the perpendicular foot; the 3D
 * variant that also matches heights. Pure functions. */
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_path_length.h"

#include <math.h>
#include <stdlib.h>

namespace {

constexpr double kTwo53 = 9007199254740992.0;
constexpr double kTwo63 = 9223372036854775808.0;

inline double diff(int64_t a, int64_t b) { return static_cast<double>(a - b); }
/* The grid value of origin + v, half up. The sum is not formed in double: beyond 2^51 a double
 * steps by half a unit or more, and the rounded point would move by a unit. */
inline int64_t to_grid(int64_t origin, double v) { return origin + static_cast<int64_t>(floor(v + 0.5)); }
inline int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }

/* The determinant of two segments P0->P1 and Q0->Q1: the crossing is at P0 + t (P1 - P0)
 * with t = nt / det, and at parameter ns / det on the second segment. */
struct Determinant {
    double dx, dy; /* P1 - P0 */
    double det, nt, ns;

    Determinant(const SgSimpleIntPoint* p, const SgSimpleIntPoint* q)
    {
        dx = diff(p[1].x, p[0].x);
        dy = diff(p[1].y, p[0].y);
        const double ex = diff(q[0].x, q[1].x), ey = diff(q[0].y, q[1].y);
        const double wx = diff(q[0].x, p[0].x), wy = diff(q[0].y, p[0].y);
        det = dx * ey - dy * ex;
        nt = wx * ey - wy * ex;
        ns = dx * wy - dy * wx;
    }
    /* Both parameters within [0, 1], tested without dividing. */
    bool inside() const { return (det - nt) * nt >= 0.0 && (det - ns) * ns >= 0.0; }
};

/* The closed boxes of two segments overlap or touch. */
bool boxes_meet(const SgSimpleIntPoint* p, const SgSimpleIntPoint* q)
{
    return min64(p[0].x, p[1].x) <= max64(q[0].x, q[1].x) &&
           min64(p[0].y, p[1].y) <= max64(q[0].y, q[1].y) &&
           min64(q[0].x, q[1].x) <= max64(p[0].x, p[1].x) &&
           min64(q[0].y, q[1].y) <= max64(p[0].y, p[1].y);
}

bool in_range(int64_t v, int64_t a, int64_t b) { return min64(a, b) <= v && v <= max64(a, b); }

bool point_in_box(const SgSimpleIntPoint& v, const SgSimpleIntPoint* seg)
{
    return in_range(v.x, seg[0].x, seg[1].x) && in_range(v.y, seg[0].y, seg[1].y);
}

} // namespace

extern "C" {

int SgsLinSect(const SgSimpleIntPoint* seg1, const SgSimpleIntPoint* seg2, SgSimpleIntPoint* out)
{
    const Determinant d(seg1, seg2);
    if (d.det == 0.0) {
        if (d.nt != 0.0 || d.ns != 0.0) return SG_SECT_NONE;
        return boxes_meet(seg1, seg2) ? SG_SECT_COLLINEAR : SG_SECT_NONE;
    }
    const bool inside = d.inside();
    const double t = d.nt / d.det;
    const double x = t * d.dx + static_cast<double>(seg1[0].x);
    const double y = t * d.dy + static_cast<double>(seg1[0].y);
    /* 2^63 itself has no int64 form, so it counts as out of range as well. */
    if (!(x >= 0.0 && x < kTwo63 && y >= 0.0 && y < kTwo63)) return SG_SECT_NONE;
    const SgSimpleIntPoint r = {to_grid(seg1[0].x, t * d.dx), to_grid(seg1[0].y, t * d.dy)};
    *out = r;
    if (inside) return SG_SECT_POINT;
    /* Parameters just outside an end in floating point: the grid point decides. */
    return point_in_box(r, seg1) && point_in_box(r, seg2) ? SG_SECT_POINT : SG_SECT_NONE;
}

int SgsSectync(const SgSimpleIntPoint* seg1, const SgSimpleIntPoint* seg2)
{
    if (!boxes_meet(seg1, seg2)) return SG_SECT_NONE;
    const Determinant d(seg1, seg2);
    if (d.det != 0.0) return d.inside() ? SG_SECT_POINT : SG_SECT_NONE;
    return d.nt == 0.0 && d.ns == 0.0 ? SG_SECT_COLLINEAR : SG_SECT_NONE;
}

int SgsGetSect(const SgSimpleIntPoint* seg1, const SgSimpleIntPoint* seg2, SgSimpleIntPoint* out)
{
    const auto same = [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) {
        return a.x == b.x && a.y == b.y;
    };
    if (same(seg1[0], seg1[1]) || same(seg2[0], seg2[1])) return 0;
    if (SgsLinSect(seg1, seg2, &out[0]) == SG_SECT_POINT) return 1;
    /* Collinear or touching at an end: collect end points lying on the other segment. */
    const SgSimpleIntPoint* tests[4][2] = {
        {seg1, &seg2[0]}, {seg1, &seg2[1]}, {seg2, &seg1[0]}, {seg2, &seg1[1]}};
    int found = 0;
    for (const auto& test : tests) {
        if (!SgsPointOnLine(test[0], test[1])) continue;
        out[found++] = *test[1];
        if (found == 2) break;
    }
    return found;
}

int SgsPointOnLine(const SgSimpleIntPoint* seg, const SgSimpleIntPoint* point)
{
    const SgSimpleIntPoint& p = *point;
    if (!point_in_box(p, seg)) return 0;
    if (seg[0].x == seg[1].x || seg[0].y == seg[1].y) return 1;
    if ((p.x == seg[0].x && p.y == seg[0].y) || (p.x == seg[1].x && p.y == seg[1].y)) return 1;
    /* A point exactly on the segment's line is its own foot; decided exactly, since the
     * crossing below, in double, can miss it by units where coordinates reach 2^53. */
    {
        using wide = __int128;
        const wide cross = (static_cast<wide>(seg[1].x) - seg[0].x) * (static_cast<wide>(p.y) - seg[0].y) -
                           (static_cast<wide>(seg[1].y) - seg[0].y) * (static_cast<wide>(p.x) - seg[0].x);
        if (cross == 0) return 1;
    }
    /* A segment through p perpendicular to seg: p lies on seg when the crossing, on the
     * grid, is p itself. */
    int64_t dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double px = static_cast<double>(p.x), py = static_cast<double>(p.y);
    const double ddx = static_cast<double>(dx), ddy = static_cast<double>(dy);
    const double ends[4] = {px - ddy, py + ddx, px + ddy, py - ddx};
    for (double v : ends) {
        if (v < -kTwo53 || v > kTwo53) {
            /* Shorten the test segment to keep its ends in range; the direction stays. */
            const int64_t limit = static_cast<int64_t>(kTwo53) - 1;
            const int64_t a = min64(limit - p.y, limit - p.x);
            if (llabs(dx) > llabs(dy)) {
                dy = static_cast<int64_t>(static_cast<double>(a) * ddy / ddx);
                dx = a;
            } else {
                dx = static_cast<int64_t>(static_cast<double>(a) * ddx / ddy);
                dy = a;
            }
            break;
        }
    }
    const SgSimpleIntPoint test[2] = {{p.x - dy, p.y + dx}, {p.x + dy, p.y - dx}};
    SgSimpleIntPoint foot;
    if (SgsLinSect(seg, test, &foot) != SG_SECT_POINT) return 0;
    return foot.x == p.x && foot.y == p.y;
}

int SgsPerp(const SgSimpleIntPoint* seg, const SgSimpleIntPoint* point, SgSimpleIntPoint* out)
{
    const double dx = diff(seg[1].x, seg[0].x), dy = diff(seg[1].y, seg[0].y);
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0.0) {
        *out = *point;
    } else {
        const double u =
            (diff(point->x, seg[0].x) * dx + diff(point->y, seg[0].y) * dy) / l2;
        out->x = to_grid(seg[0].x, u * dx);
        out->y = to_grid(seg[0].y, u * dy);
    }
    return point_in_box(*out, seg);
}

double SgsSideTest(const SgSimpleIntPoint* p, const SgSimpleIntPoint* a, const SgSimpleIntPoint* b)
{
    return diff(b->x, a->x) * diff(p->y, a->y) - diff(p->x, a->x) * diff(b->y, a->y);
}

double SgsLineDistance(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b)
{
    return sgk::segment_length(*a, *b);
}

void SgsGenParallelLine(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b,
                        SgSimpleIntPoint* out, double distance)
{
    const double length = SgsLineDistance(a, b);
    if (length == 0.0) return;
    const double scale = distance / length;
    /* Offsets round half away from zero, so both sides of a line move alike. */
    const auto away = [](double v) {
        return static_cast<int64_t>(v >= 0.0 ? v + 0.5 : v - 0.5);
    };
    const int64_t ox = away(diff(b->y, a->y) * scale);
    const int64_t oy = away(diff(a->x, b->x) * scale);
    out[0] = {a->x + ox, a->y + oy};
    out[1] = {b->x + ox, b->y + oy};
}

int SgsPseudoVector(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b)
{
    if (!a || !b) return -1;
    const double dx = diff(b->x, a->x), dy = diff(b->y, a->y);
    double v;
    if (dx == 0.0 && dy == 0.0) return 0;
    if (dx > 0.0 && dy >= 0.0) v = dy / dx;
    else if (dx <= 0.0 && dy > 0.0) v = 1.0 - dx / dy;
    else if (dx < 0.0 && dy <= 0.0) v = 2.0 + dy / dx;
    else v = 3.0 - dx / dy;
    return static_cast<int>(v);
}

} // extern "C"

SgSimpleIntPoint sgk::rounded_crossing(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b, SgSimpleIntPoint rough)
{
    using wide = __int128;
    const wide dx = a[1].x - a[0].x, dy = a[1].y - a[0].y;
    const wide ex = b[0].x - b[1].x, ey = b[0].y - b[1].y;
    const wide wx = b[0].x - a[0].x, wy = b[0].y - a[0].y;
    const wide det = dx * ey - dy * ex;
    if (det == 0) return rough;
    const long double t = static_cast<long double>(wx * ey - wy * ex) / static_cast<long double>(det);
    const long double x = static_cast<long double>(a[0].x) + t * static_cast<long double>(dx);
    const long double y = static_cast<long double>(a[0].y) + t * static_cast<long double>(dy);
    if (!(x >= 0 && y >= 0 && x < 9.2e18L && y < 9.2e18L)) return rough;
    return {static_cast<int64_t>(x + 0.5L), static_cast<int64_t>(y + 0.5L)};
}
