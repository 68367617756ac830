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

/* Whether the segment a -> b crosses the half line left of p (y range half-open). */
bool segment_flips(const SgSimpleIntPoint& p, const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    const int64_t miny = std::min(a.y, b.y), maxy = std::max(a.y, b.y);
    if (!(miny <= p.y && p.y < maxy) || std::min(a.x, b.x) > p.x) return false;
    if (p.x >= std::max(a.x, b.x)) return true;
    return a.y < b.y ? right_of(p, a, b) : right_of(p, b, a);
}

bool chain_flips(const SgSimpleIntPoint& p, const SgStagedPath& c)
{
    const SgSimpleIntPoint &a = *c.first_point, &b = *c.last_point;
    if (!(std::min(a.y, b.y) <= p.y && p.y < std::max(a.y, b.y)) || std::min(a.x, b.x) > p.x)
        return false;
    /* A monotone chain spanning p.y crosses that line exactly once. */
    if (p.x >= std::max(a.x, b.x)) return true;
    bool flip = false;
    for (const SgSimpleIntPoint* s = c.first_point; s < c.last_point; ++s)
        if (segment_flips(p, s[0], s[1])) flip = !flip;
    return flip;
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

int SgsPointInShell(const SgSimpleIntPoint* point, const SgStagedShell* shell)
{
    const SgSimpleIntPoint& p = *point;
    int parity = 0;
    for (const SgPathBox* b = shell->boxes_first; b < shell->boxes_end; ++b) {
        if (!(b->miny <= p.y && p.y < b->maxy && b->minx <= p.x)) continue;
        for (const SgStagedPath* c = b->first_chain; c < b->end_chain; ++c)
            if (chain_flips(p, *c)) parity ^= 1;
    }
    return parity;
}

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
