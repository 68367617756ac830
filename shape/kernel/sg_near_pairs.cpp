/* Segment pairs by a sweep, and the count of box pairs that meet, which tells the box sweeps
 * when to use it. */
#include "shape/kernel/sg_near_pairs.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sgk {

namespace {

using wide = __int128;

/* Half the width of the band the pairs are sought in: a test on the grid takes a point for
 * lying on a segment up to about one unit away. */
constexpr int64_t kNear = 4;

/* Whether the whole of t lies more than twice kNear from the line of s, on one side. */
bool beside(const SgSimpleIntPoint* s, const SgSimpleIntPoint* t)
{
    const wide vx = static_cast<wide>(s[1].x) - s[0].x, vy = static_cast<wide>(s[1].y) - s[0].y;
    if (vx == 0 && vy == 0) return false;
    const wide c0 = vx * (t[0].y - static_cast<wide>(s[0].y)) - vy * (t[0].x - static_cast<wide>(s[0].x));
    const wide c1 = vx * (t[1].y - static_cast<wide>(s[0].y)) - vy * (t[1].x - static_cast<wide>(s[0].x));
    if ((c0 > 0) != (c1 > 0) || c0 == 0 || c1 == 0) return false;
    const long double length = std::sqrt(static_cast<long double>(vx) * static_cast<long double>(vx) +
                                         static_cast<long double>(vy) * static_cast<long double>(vy));
    const long double least = std::min(std::fabs(static_cast<long double>(c0)), std::fabs(static_cast<long double>(c1)));
    return least > 2.0L * kNear * length;
}

bool near(const SgSimpleIntPoint* s, const SgSimpleIntPoint* t)
{
    if (std::max(s[0].x, s[1].x) + kNear < std::min(t[0].x, t[1].x) ||
        std::max(t[0].x, t[1].x) + kNear < std::min(s[0].x, s[1].x) ||
        std::max(s[0].y, s[1].y) + kNear < std::min(t[0].y, t[1].y) ||
        std::max(t[0].y, t[1].y) + kNear < std::min(s[0].y, s[1].y))
        return false;
    return !beside(s, t) && !beside(t, s);
}

/* Counts of boxes whose lower and upper y lie at or below a rank, over one set of boxes. */
class Fenwick {
public:
    explicit Fenwick(size_t n) : tree_(n + 1, 0) {}
    void add(size_t rank, int64_t v)
    {
        for (size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += v;
    }
    /* Sum over ranks 0 .. rank - 1. */
    int64_t below(size_t rank) const
    {
        int64_t s = 0;
        for (size_t i = rank; i > 0; i -= i & (~i + 1)) s += tree_[i];
        return s;
    }

private:
    std::vector<int64_t> tree_;
};

}  // namespace

bool near_pairs_fit(const NearSegment* segments, size_t count)
{
    if (count == 0) return true;
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 2; ++k) {
            const SgSimpleIntPoint& p = segments[i].start[k];
            minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
        }
    return static_cast<wide>(maxx) - minx <= kNearPairsExtent && static_cast<wide>(maxy) - miny <= kNearPairsExtent;
}

std::vector<std::pair<uint32_t, uint32_t>> near_segment_pairs(const NearSegment* segments, size_t count,
                                                              bool two_sides)
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = i + 1; j < count; ++j) {
            const NearSegment &a = segments[i], &b = segments[j];
            if (a.group == b.group || (two_sides && a.side == b.side)) continue;
            if (near(a.start, b.start)) pairs.emplace_back(i, j);
        }
    return pairs;
}

bool box_pairs_exceed(const SgIntEnvelope* a, size_t na, const SgIntEnvelope* b, size_t nb, uint64_t budget)
{
    const bool self = b == nullptr;
    const size_t n = na + (self ? 0 : nb);
    const auto box = [&](size_t i) -> const SgIntEnvelope& { return i < na ? a[i] : b[i - na]; };
    const auto set = [&](size_t i) { return self || i < na ? 0 : 1; };
    std::vector<int64_t> ys;
    ys.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) ys.push_back(box(i).miny), ys.push_back(box(i).maxy);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const auto rank = [&](int64_t y) { return static_cast<size_t>(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin()); };
    std::vector<uint32_t> by_min(n), by_max(n);
    std::iota(by_min.begin(), by_min.end(), 0u);
    std::iota(by_max.begin(), by_max.end(), 0u);
    std::sort(by_min.begin(), by_min.end(), [&](uint32_t p, uint32_t q) { return box(p).minx < box(q).minx; });
    std::sort(by_max.begin(), by_max.end(), [&](uint32_t p, uint32_t q) { return box(p).maxx < box(q).maxx; });
    /* Per set: the lower y and the upper y of the boxes open on the sweep. */
    Fenwick lows[2] = {Fenwick(ys.size()), Fenwick(ys.size())}, highs[2] = {Fenwick(ys.size()), Fenwick(ys.size())};
    int64_t open[2] = {0, 0};
    uint64_t total = 0;
    size_t closed = 0;
    for (const uint32_t q : by_min) {
        const SgIntEnvelope& e = box(q);
        for (; closed < n && box(by_max[closed]).maxx < e.minx; ++closed) {
            const uint32_t r = by_max[closed];
            const int s = set(r);
            lows[s].add(rank(box(r).miny), -1);
            highs[s].add(rank(box(r).maxy), -1);
            --open[s];
        }
        const int other = self ? 0 : 1 - set(q);
        /* Open boxes of the other set, less those wholly below and wholly above. */
        const int64_t under = highs[other].below(rank(e.miny));
        const int64_t over = open[other] - lows[other].below(rank(e.maxy) + 1);
        total += static_cast<uint64_t>(open[other] - under - over);
        if (total > budget) return true;
        const int s = set(q);
        lows[s].add(rank(e.miny), 1);
        highs[s].add(rank(e.maxy), 1);
        ++open[s];
    }
    return false;
}

}  // namespace sgk
