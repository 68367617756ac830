/* Signed ring area, ring reversal and the point-in-area tests: a crossing count toward
 * smaller x over the chains of staged shells, with y ranges closed below and open above, so
 * that of the edges through a boundary point exactly one side of the area claims it. */
#include <algorithm>

#include "shape/kernel/sg_staged.h"

namespace {

/* P lies at or right of the upward segment lo -> hi. */
bool right_of(const SgSimpleIntPoint& p, const SgSimpleIntPoint& lo, const SgSimpleIntPoint& hi)
{
    return static_cast<double>(p.x - lo.x) * static_cast<double>(hi.y - lo.y) -
               static_cast<double>(p.y - lo.y) * static_cast<double>(hi.x - lo.x) >=
           0.0;
}

using sgk::HalfPoint;
using sgk::right_of;

const SgSimpleIntPoint& grid_of(const SgSimpleIntPoint& p) { return p; }
const SgSimpleIntPoint& grid_of(const HalfPoint& h) { return h.p; }

/* Whether the segment a -> b crosses the half line left of q (y range half-open). */
template <class Point> bool segment_flips(const Point& q, const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    const SgSimpleIntPoint& p = grid_of(q);
    const int64_t miny = std::min(a.y, b.y), maxy = std::max(a.y, b.y);
    if (!(miny <= p.y && p.y < maxy) || std::min(a.x, b.x) > p.x) return false;
    if (p.x >= std::max(a.x, b.x)) return true;
    return a.y < b.y ? right_of(q, a, b) : right_of(q, b, a);
}

template <class Point> bool chain_flips(const Point& q, const SgStagedPath& c)
{
    const SgSimpleIntPoint& p = grid_of(q);
    const SgSimpleIntPoint &a = *c.first_point, &b = *c.last_point;
    if (!(std::min(a.y, b.y) <= p.y && p.y < std::max(a.y, b.y)) || std::min(a.x, b.x) > p.x)
        return false;
    /* A monotone chain spanning p.y crosses that line exactly once. */
    if (p.x >= std::max(a.x, b.x)) return true;
    bool flip = false;
    for (const SgSimpleIntPoint* s = c.first_point; s < c.last_point; ++s)
        if (segment_flips(q, s[0], s[1])) flip = !flip;
    return flip;
}

template <class Point> int flips_in_box(const Point& q, const SgPathBox& b)
{
    const SgSimpleIntPoint& p = grid_of(q);
    if (!(b.miny <= p.y && p.y < b.maxy && b.minx <= p.x)) return 0;
    int parity = 0;
    for (const SgStagedPath* c = b.first_chain; c < b.end_chain; ++c)
        if (chain_flips(q, *c)) parity ^= 1;
    return parity;
}

template <class Point> int point_in_shell(const Point& q, const SgStagedShell* shell)
{
    int parity = 0;
    for (const SgPathBox* b = shell->boxes_first; b < shell->boxes_end; ++b) parity ^= flips_in_box(q, *b);
    return parity;
}

bool envelope_contains(const SgIntEnvelope& e, const SgSimpleIntPoint& p)
{
    return e.minx <= p.x && p.x <= e.maxx && e.miny <= p.y && p.y <= e.maxy;
}

bool envelope_covers(const SgIntEnvelope& e, const SgIntEnvelope& w)
{
    return e.minx <= w.minx && e.miny <= w.miny && w.maxx <= e.maxx && w.maxy <= e.maxy;
}

} // namespace

extern "C" {

double SgsShellArea(const SgSimpleIntPoint* first, const SgSimpleIntPoint* closing)
{
    const int64_t n = closing - first;
    if (n < 2) return 0.0;
    const SgSimpleIntPoint& o = first[0];
    double sum = 0.0;
    for (int64_t k = 1; k <= n; ++k) {
        const int64_t ynext = k == n ? first[1].y : first[k + 1].y;
        sum += static_cast<double>(first[k].x - o.x) * static_cast<double>(ynext - first[k - 1].y);
    }
    return 0.5 * sum;
}

void SgsReverseShell(SgStagedShell* shell)
{
    if (shell->last_point - shell->first_point > 2) std::reverse(shell->first_point + 1, shell->last_point);
}

int SgsPointInShell(const SgSimpleIntPoint* point, const SgStagedShell* shell) { return point_in_shell(*point, shell); }

int SgsPointInAreaWithIgnoreWindow(const SgSimpleIntPoint* point, const SgStagedShape* staged,
                                   const SgIntEnvelope* window)
{
    int parity = 0;
    for (const SgStagedShell* s = staged->shells_first; s < staged->shells_end; ++s) {
        if (!envelope_contains(s->envelope, *point)) continue;
        if (window && !envelope_covers(s->envelope, *window)) continue;
        parity ^= SgsPointInShell(point, s);
    }
    return parity;
}

int SgsPointInArea(const SgSimpleIntPoint* point, const SgStagedShape* staged)
{
    return SgsPointInAreaWithIgnoreWindow(point, staged, nullptr);
}

int SgsPointInsideShell(const SgSimpleIntPoint* point, const SgSimpleIntPoint* first,
                        const SgSimpleIntPoint* closing)
{
    /* Segment by segment: over a monotone chain spanning p.y exactly one segment flips, so
     * this equals the chain count; zero-length segments never flip. */
    int parity = 0;
    for (const SgSimpleIntPoint* s = first; s < closing; ++s)
        if (segment_flips(*point, s[0], s[1])) parity ^= 1;
    return parity;
}

} // extern "C"

namespace sgk {

int box_flips(const SgSimpleIntPoint& p, const SgPathBox& b) { return flips_in_box(p, b); }

HalfPoint exact_middle(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    const auto middle = [](int64_t from, int64_t to, int* half) {
        const int64_t d = to - from;
        *half = static_cast<int>(d & 1);
        return from + (d >= 0 ? d / 2 : -((1 - d) / 2));
    };
    HalfPoint m;
    m.p = {middle(a.x, b.x, &m.half_x), middle(a.y, b.y, &m.half_y)};
    return m;
}

bool right_of(const HalfPoint& h, const SgSimpleIntPoint& lo, const SgSimpleIntPoint& hi)
{
    using wide = __int128;
    return (2 * (wide{h.p.x} - lo.x) + h.half_x) * (wide{hi.y} - lo.y) -
               (2 * (wide{h.p.y} - lo.y) + h.half_y) * (wide{hi.x} - lo.x) >=
           0;
}

int midpoint_inside_shell(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint* first,
                          const SgSimpleIntPoint* closing)
{
    const HalfPoint m = exact_middle(a, b);
    int parity = 0;
    for (const SgSimpleIntPoint* s = first; s < closing; ++s)
        if (segment_flips(m, s[0], s[1])) parity ^= 1;
    return parity;
}

int midpoint_in_area(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgStagedShape* staged)
{
    const HalfPoint m = exact_middle(a, b);
    if (!m.half_x && !m.half_y) return SgsPointInArea(&m.p, staged);
    int parity = 0;
    for (const SgStagedShell* s = staged->shells_first; s < staged->shells_end; ++s) {
        // The envelope test admits a point half a unit beyond its maximum: only a filter.
        if (!envelope_contains(s->envelope, m.p)) continue;
        parity ^= point_in_shell(m, s);
    }
    return parity;
}

} // namespace sgk
