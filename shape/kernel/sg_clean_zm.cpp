/* Z values and measures of a rebuilt area: every vertex of the result finds the input segment
 * its edge runs along (a box tree over the input's segments) and takes that segment's values
 * at the vertex, so rings that cleaning cuts, re-links or splits at touching vertices keep the
 * heights and measures they were given, and a vertex cleaning adds on a segment gets the values
 * interpolated along it. */
#include "shape/kernel/sg_clean_zm.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "shape/kernel/sg_box_tree.h"

namespace sgclean {

namespace {

struct Segments {
    const SgShape* source;
    std::vector<int32_t> first; /* index of a in the source for each segment a -> b */
    std::vector<SgIntEnvelope> arena;
    sgk::BoxTree tree;

    explicit Segments(const SgShape* s) : source(s)
    {
        const SgSimpleIntPoint* p = s->points;
        for (int32_t i = 0; i + 1 < s->numpts; ++i) {
            if (SgIsPartSeparator(p[i]) || SgIsPartSeparator(p[i + 1])) continue;
            if (p[i].x == p[i + 1].x && p[i].y == p[i + 1].y) continue;
            first.push_back(i);
        }
        tree.build(arena, first.size(), [this](size_t k) { return box(k); });
    }
    SgIntEnvelope box(size_t k) const
    {
        const SgSimpleIntPoint& a = source->points[first[k]];
        const SgSimpleIntPoint& b = source->points[first[k] + 1];
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
};

/* Whether p lies on the closed segment a - b exactly. */
bool on_segment(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint& p)
{
    if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y) ||
        p.y > std::max(a.y, b.y))
        return false;
    const __int128 cross = static_cast<__int128>(b.x - a.x) * (p.y - a.y) - static_cast<__int128>(b.y - a.y) * (p.x - a.x);
    return cross == 0;
}

double squared_distance(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint& p)
{
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    const double px = static_cast<double>(p.x - a.x), py = static_cast<double>(p.y - a.y);
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey;
}

/* The source segment holding the edge p -> q exactly, or -1. */
int32_t holding(const Segments& s, const SgSimpleIntPoint& p, const SgSimpleIntPoint& q)
{
    const SgIntEnvelope box = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    int32_t found = -1;
    s.tree.query(s.arena, box, [&](size_t k) {
        const SgSimpleIntPoint* a = s.source->points + s.first[k];
        if (!on_segment(a[0], a[1], p) || !on_segment(a[0], a[1], q)) return 0;
        found = static_cast<int32_t>(k);
        return 1;
    });
    return found;
}

/* The source segment nearest to p, searched in growing boxes; -1 without any segment. */
int32_t nearest(const Segments& s, const SgSimpleIntPoint& p)
{
    if (s.first.empty()) return -1;
    for (int64_t r = 4;; r *= 4) {
        const SgIntEnvelope box = {p.x - r, p.y - r, p.x + r, p.y + r};
        int32_t best = -1;
        double best_d = 0;
        s.tree.query(s.arena, box, [&](size_t k) {
            const SgSimpleIntPoint* a = s.source->points + s.first[k];
            const double d = squared_distance(a[0], a[1], p);
            if (best < 0 || d < best_d) best = static_cast<int32_t>(k), best_d = d;
            return 0;
        });
        /* A segment found within r may still lie farther than one outside the box's corner
         * would: accepted, the crossing it serves lies within a unit or two of its segments. */
        if (best >= 0 || r > (int64_t{1} << 62) / 4) return best;
    }
}

/* The value at p along a -> b: an end's own where p is that end, else interpolated by the
 * distance from a; NO_VALUE at either end of an interpolation gives NO_VALUE. */
int64_t value_at(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint& p, int64_t va,
                 int64_t vb, bool measure)
{
    if (p.x == a.x && p.y == a.y) return va;
    if (p.x == b.x && p.y == b.y) return vb;
    if (measure && (va < 0 || vb < 0)) return -1;
    const double full = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
    const double part = std::hypot(static_cast<double>(p.x - a.x), static_cast<double>(p.y - a.y));
    const double t = full > 0 ? std::min(part / full, 1.0) : 0.0;
    return va + std::llround(static_cast<double>(vb - va) * t);
}

constexpr int32_t kInterpolated = INT32_MAX;

/* The values of vertex i from segment k; the index in the source of the segment's end that
 * vertex i is, or kInterpolated. */
int32_t take(const Segments& s, int32_t k, SgShape* out, int32_t i)
{
    const SgShape* src = s.source;
    const int32_t a = s.first[static_cast<size_t>(k)];
    const SgSimpleIntPoint& pa = src->points[a];
    const SgSimpleIntPoint& pb = src->points[a + 1];
    const SgSimpleIntPoint& p = out->points[i];
    if (out->zvalues) out->zvalues[i] = value_at(pa, pb, p, src->zvalues[a], src->zvalues[a + 1], false);
    if (out->mvalues) out->mvalues[i] = value_at(pa, pb, p, src->mvalues[a], src->mvalues[a + 1], true);
    if (p.x == pa.x && p.y == pa.y) return a;
    if (p.x == pb.x && p.y == pb.y) return a + 1;
    return kInterpolated;
}

/* The end of the ring starting at r in the part ending before e: the first later vertex at
 * the start's place (three vertices on at least), or e - 1 when the ring does not close. */
int32_t ring_end(const SgSimpleIntPoint* p, int32_t r, int32_t e)
{
    for (int32_t j = r + 3; j < e; ++j) {
        if (p[j].x == p[r].x && p[j].y == p[r].y) return j;
    }
    return e - 1;
}

/* Every vertex in [r, e) at one place takes one value of the array: values at one place that
 * differ keep a ring from closing, a run that passes a vertex twice (a hole joined to its shell)
 * from coming back to it, and for z make two parts that share a vertex cross in verification's
 * eyes. The values of the input's first vertex there win; where no input vertex is there, those
 * of the first interpolated vertex. */
void unify_places(SgShape* out, int64_t* values, int32_t r, int32_t e, const std::vector<int32_t>& origin,
                  std::vector<int32_t>& order)
{
    const SgSimpleIntPoint* p = out->points;
    order.clear();
    for (int32_t i = r; i < e; ++i)
        if (!SgIsPartSeparator(p[i])) order.push_back(i);
    std::sort(order.begin(), order.end(), [p](int32_t a, int32_t b) {
        if (p[a].x != p[b].x) return p[a].x < p[b].x;
        if (p[a].y != p[b].y) return p[a].y < p[b].y;
        return a < b;
    });
    for (size_t g = 0; g < order.size();) {
        size_t h = g + 1;
        const SgSimpleIntPoint& at = p[order[g]];
        while (h < order.size() && p[order[h]].x == at.x && p[order[h]].y == at.y) ++h;
        if (h - g > 1) {
            int32_t chosen = order[g];
            for (size_t k = g + 1; k < h; ++k)
                if (origin[static_cast<size_t>(order[k])] < origin[static_cast<size_t>(chosen)]) chosen = order[k];
            for (size_t k = g; k < h; ++k) values[order[k]] = values[chosen];
        }
        g = h;
    }
}

} // namespace

void carry_zm(const SgShape* source, SgShape* out)
{
    if ((!out->zvalues && !out->mvalues) || (out->zvalues && !source->zvalues) || (out->mvalues && !source->mvalues))
        return;
    const Segments segments(source);
    const SgSimpleIntPoint* p = out->points;
    const int32_t n = out->numpts;
    std::vector<int32_t> origin(static_cast<size_t>(n), kInterpolated);
    std::vector<int32_t> order;
    for (int32_t r = 0; r < n;) {
        if (SgIsPartSeparator(p[r])) {
            if (out->zvalues) out->zvalues[r] = 0;
            if (out->mvalues) out->mvalues[r] = -1;
            ++r;
            continue;
        }
        int32_t e = r;
        while (e < n && !SgIsPartSeparator(p[e])) ++e;
        for (int32_t ring = r; ring < e;) {
            const int32_t last = ring_end(p, ring, e);
            for (int32_t i = ring; i <= last; ++i) {
                int32_t k = i < last ? holding(segments, p[i], p[i + 1]) : -1;
                if (k < 0 && i > ring) k = holding(segments, p[i - 1], p[i]);
                if (k < 0) k = nearest(segments, p[i]);
                if (k >= 0) {
                    origin[static_cast<size_t>(i)] = take(segments, k, out, i);
                } else {
                    if (out->zvalues) out->zvalues[i] = 0;
                    if (out->mvalues) out->mvalues[i] = -1;
                }
            }
            ring = last + 1;
        }
        if (out->mvalues) unify_places(out, out->mvalues, r, e, origin, order);
        r = e;
    }
    if (out->zvalues) unify_places(out, out->zvalues, 0, n, origin, order);
}

} // namespace sgclean
