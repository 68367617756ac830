/* Segment pairs by a sweep line: crossings by swaps at integer stops, near pairs by end-point
 * windows and end-point cells. */
#include "shape/kernel/sg_near_pairs.h"

#include "shape/model/sg_cancel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <queue>
#include <set>

namespace sgk {

namespace {

using wide = __int128;

/* The distance within which pairs are sought: a test on the grid takes a point for lying on
 * a segment up to about one unit away, and a pair whose crossing test in double is fooled lies
 * closer than that. A pair of segments that come within the near distance d of each other
 * either crosses, or has an end point within d of the other segment; where that segment runs at
 * most at 45 degrees to the sweep and spans the end point's sweep coordinate, it passes within
 * 2 d of the end point across the sweep, and where it does not span it, its own end point lies
 * within (1 + sqrt 2) d of the first. The two sweeps (along x and along y) and the
 * end points compared by cells cover every case. The distance is four units, and more where
 * the segments are long enough for the tests in double to misjudge by a unit (their error
 * grows with the segments' length). */
int64_t near_distance(int64_t extent) { return 4 + (extent >> 48); }

/* The sign of a * b - c * d, exactly, for |a|, |c| < 2^127 and |b|, |d| < 2^63: the products
 * are taken in three 64-bit words. */
int compare_products(wide a, int64_t b, wide c, int64_t d)
{
    using u128 = unsigned __int128;
    struct Mag {
        int sign;
        uint64_t w[3];
    };
    const auto product = [](wide x, int64_t y) {
        Mag m{};
        if (x == 0 || y == 0) return m;
        m.sign = (x < 0) != (y < 0) ? -1 : 1;
        const u128 ux = x < 0 ? -static_cast<u128>(x) : static_cast<u128>(x);
        const uint64_t uy = y < 0 ? -static_cast<uint64_t>(y) : static_cast<uint64_t>(y);
        const u128 lo = static_cast<u128>(static_cast<uint64_t>(ux)) * uy;
        const u128 hi = static_cast<u128>(static_cast<uint64_t>(ux >> 64)) * uy;
        const u128 mid = (lo >> 64) + static_cast<uint64_t>(hi);
        m.w[0] = static_cast<uint64_t>(lo);
        m.w[1] = static_cast<uint64_t>(mid);
        m.w[2] = static_cast<uint64_t>(hi >> 64) + static_cast<uint64_t>(mid >> 64);
        return m;
    };
    const Mag l = product(a, b), r = product(c, d);
    if (l.sign != r.sign) return l.sign < r.sign ? -1 : 1;
    if (l.sign == 0) return 0;
    for (int k = 2; k >= 0; --k)
        if (l.w[k] != r.w[k]) return (l.w[k] < r.w[k]) == (l.sign > 0) ? -1 : 1;
    return 0;
}

uint64_t pair_key(uint32_t i, uint32_t j)
{
    if (i > j) std::swap(i, j);
    return (static_cast<uint64_t>(i) << 32) | j;
}

/* One sweep along x of the segments' frame (x and y exchanged for the sweep along y), in
 * coordinates from the smallest ones, so that every value fits 61 bits and every test is exact
 * in 128-bit integers, or in 192 bits where a product of three coordinates is compared. The line holds the segments it crosses in order of their y at the
 * current stop (then slope, then number); stops are at integer x: the segments' end points
 * and, for each pair next to each other on the line that meets further on, the first integer
 * at or after their meeting. At a stop the pairs out of order are swapped, each swap being
 * one crossing (or a touch) found; then segments start, end points and upright segments look
 * for the segments passing near them on the line, and segments end. */
class Sweep {
public:
    Sweep(const NearSegment* in, size_t n, int64_t ox, int64_t oy, int64_t near, bool across, std::vector<uint64_t>& found)
        : found_(found), line_(Less{this}), near_(near)
    {
        segs_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const SgSimpleIntPoint* p = in[i].start;
            int64_t x0 = p[0].x - ox, y0 = p[0].y - oy, x1 = p[1].x - ox, y1 = p[1].y - oy;
            if (across) std::swap(x0, y0), std::swap(x1, y1);
            if (x1 < x0 || (x1 == x0 && y1 < y0)) std::swap(x0, x1), std::swap(y0, y1);
            segs_[i] = {x0, y0, x1, y1, x1 - x0, y1 - y0};
        }
    }

    void run()
    {
        const size_t n = segs_.size();
        /* Events by x: 0 start, 1 end points and upright segments looking around, 2 end. */
        order_.reserve(4 * n);
        for (size_t i = 0; i < n; ++i) {
            const Seg& s = segs_[i];
            order_.push_back({event_key(s.x0, 1), static_cast<uint32_t>(i), 0});
            order_.push_back({event_key(s.x1, 1), static_cast<uint32_t>(i), 1});
            if (s.dx > 0) {
                order_.push_back({event_key(s.x0, 0), static_cast<uint32_t>(i), 0});
                order_.push_back({event_key(s.x1, 2), static_cast<uint32_t>(i), 0});
            }
        }
        if (SgsSortAsking(order_.begin(), order_.end(), [](const Event& a, const Event& b) { return a.key < b.key; }))
            return; /* the caller asks again */
        node_.assign(n, line_.end());
        checked_.assign(n, -1);
        size_t next = 0;
        while (next < order_.size() || !meets_.empty()) {
            if (asked_ + 4096 <= ++done_) { /* a stop's pairs and swaps count too: one can have many */
                asked_ = done_;
                if (SgsCancelRequested()) return; /* the caller asks again and drops what was found */
            }
            int64_t x = next < order_.size() ? order_[next].x() : INT64_MAX;
            if (!meets_.empty()) x = std::min(x, meets_.top().x);
            stop_ = x;
            swap_crossed();
            size_t to = next;
            while (to < order_.size() && order_[to].x() == x) ++to;
            for (size_t e = next; e < to; ++e)
                if (order_[e].kind() == 0) start(order_[e].id);
            for (size_t e = next; e < to; ++e)
                if (order_[e].kind() == 1) look_around(order_[e].id, order_[e].end);
            for (size_t e = next; e < to; ++e)
                if (order_[e].kind() == 2) finish(order_[e].id);
            next = to;
            for (const uint32_t id : touched_)
                if (node_[id] != line_.end() && checked_[id] != stop_) {
                    checked_[id] = stop_;
                    const auto it = node_[id];
                    if (it != line_.begin()) watch(std::prev(it)->id, id);
                    const auto after = std::next(it);
                    if (after != line_.end()) watch(id, after->id);
                }
            touched_.clear();
        }
    }

private:
    struct Seg {
        int64_t x0, y0, x1, y1, dx, dy;
    };
    /* An event's x and kind in one key (x is at least 0 and at most 2^61 here), so that the
     * sort of the events, a large part of the search, compares one word and moves 16 bytes. */
    struct Event {
        uint64_t key;
        uint32_t id;
        uint32_t end; /* which end point looks around */
        int64_t x() const { return static_cast<int64_t>(key >> 2); }
        unsigned kind() const { return static_cast<unsigned>(key & 3); }
    };
    static uint64_t event_key(int64_t x, unsigned kind) { return (static_cast<uint64_t>(x) << 2) | kind; }
    struct Entry {
        mutable uint32_t id;
    };
    struct Probe {
        int64_t y;
    };
    struct Less {
        const Sweep* sweep;
        using is_transparent = void;
        bool operator()(const Entry& a, const Entry& b) const { return sweep->compare(a.id, b.id) < 0; }
        bool operator()(const Entry& a, const Probe& p) const { return sweep->below(a.id, p.y); }
        bool operator()(const Probe& p, const Entry& a) const { return sweep->above(a.id, p.y); }
    };
    using Line = std::set<Entry, Less>;
    struct Meet {
        int64_t x;
        uint32_t low, high;
        bool operator>(const Meet& o) const { return x > o.x; }
    };

    /* y at the current stop times dx (exact). */
    wide y_dx(const Seg& s) const { return static_cast<wide>(s.y0) * s.dx + static_cast<wide>(stop_ - s.x0) * s.dy; }

    int compare(uint32_t a, uint32_t b) const
    {
        if (a == b) return 0;
        const Seg &s = segs_[a], &t = segs_[b];
        const wide ys = y_dx(s), yt = y_dx(t);
        constexpr wide kSmall = static_cast<wide>(1) << 62;
        if (ys < kSmall && ys > -kSmall && yt < kSmall && yt > -kSmall) {
            const wide l = ys * t.dx, r = yt * s.dx; /* within 2^124 */
            if (l != r) return l < r ? -1 : 1;
        } else if (const int c = compare_products(ys, t.dx, yt, s.dx)) {
            return c;
        }
        const wide ls = static_cast<wide>(s.dy) * t.dx, rs = static_cast<wide>(t.dy) * s.dx;
        if (ls != rs) return ls < rs ? -1 : 1;
        return a < b ? -1 : 1;
    }
    bool below(uint32_t a, int64_t y) const { return y_dx(segs_[a]) < static_cast<wide>(y) * segs_[a].dx; }
    bool above(uint32_t a, int64_t y) const { return y_dx(segs_[a]) > static_cast<wide>(y) * segs_[a].dx; }

    void found(uint32_t a, uint32_t b)
    {
        ++done_;
        if (a != b) found_.push_back(pair_key(a, b));
    }

    /* Low and high next to each other on the line, low below: when they meet at a stop after
     * the current one, that stop is queued. */
    void watch(uint32_t low, uint32_t high)
    {
        const Seg &a = segs_[low], &b = segs_[high];
        ++done_;
        wide den = static_cast<wide>(a.dx) * b.dy - static_cast<wide>(a.dy) * b.dx;
        if (den == 0) return;
        const wide wx = static_cast<wide>(b.x0) - a.x0, wy = static_cast<wide>(b.y0) - a.y0;
        wide t = wx * b.dy - wy * b.dx, u = wx * a.dy - wy * a.dx;
        if (den < 0) den = -den, t = -t, u = -u;
        if (t < 0 || t > den || u < 0 || u > den) return;
        /* The meeting lies at a.x0 + a.dx t / den: the least q with a.dx t <= q den, from an
         * estimate put right by exact comparisons. */
        const long double estimate = static_cast<long double>(a.dx) * (static_cast<long double>(t) / static_cast<long double>(den));
        int64_t q = std::min<int64_t>(a.dx, std::max<int64_t>(0, static_cast<int64_t>(std::ceil(estimate))));
        while (q > 0 && compare_products(t, a.dx, den, q - 1) <= 0) --q;
        while (q < a.dx && compare_products(t, a.dx, den, q) > 0) ++q;
        const int64_t x = a.x0 + q;
        if (x > stop_) meets_.push({x, low, high});
    }

    /* Swaps the pairs that crossed since the last stop: the queued pairs still next to each
     * other, then any pair they bring out of order, each swap one pair found. */
    void swap_crossed()
    {
        work_.clear();
        while (!meets_.empty() && meets_.top().x == stop_) {
            const Meet m = meets_.top();
            meets_.pop();
            const auto it = node_[m.low];
            if (it == line_.end()) continue;
            const auto after = std::next(it);
            if (after != line_.end() && after->id == m.high) work_.push_back(it);
        }
        while (!work_.empty()) {
            const Line::iterator it = work_.back();
            work_.pop_back();
            const auto after = std::next(it);
            if (after == line_.end() || compare(it->id, after->id) < 0) continue;
            std::swap(it->id, after->id);
            ++done_;
            node_[it->id] = it;
            node_[after->id] = after;
            found(it->id, after->id);
            touched_.push_back(it->id);
            touched_.push_back(after->id);
            if (it != line_.begin()) work_.push_back(std::prev(it));
            work_.push_back(after);
        }
    }

    void start(uint32_t id)
    {
        node_[id] = line_.insert(Entry{id}).first;
        touched_.push_back(id);
    }

    void finish(uint32_t id)
    {
        const auto it = node_[id];
        if (it != line_.begin()) touched_.push_back(std::prev(it)->id);
        node_[id] = line_.end();
        line_.erase(it);
    }

    /* The segments on the line passing within the window of an end point of segment id (the
     * whole of it when it is upright). */
    void look_around(uint32_t id, unsigned end)
    {
        const Seg& s = segs_[id];
        int64_t lo = end ? s.y1 : s.y0, hi = lo;
        if (s.dx == 0) {
            if (end) return; /* an upright segment looks around once, over its length */
            lo = std::min(s.y0, s.y1), hi = std::max(s.y0, s.y1);
        }
        const int64_t window = 2 * near_;
        for (auto it = line_.lower_bound(Probe{lo - window}); it != line_.end() && !above(it->id, hi + window); ++it)
            found(id, it->id);
    }

    std::vector<uint64_t>& found_;
    std::vector<Seg> segs_;
    std::vector<Event> order_;
    Line line_;
    std::vector<Line::iterator> node_;
    std::vector<int64_t> checked_;
    std::vector<uint32_t> touched_;
    std::vector<Line::iterator> work_;
    std::priority_queue<Meet, std::vector<Meet>, std::greater<Meet>> meets_;
    int64_t stop_ = 0;
    int64_t near_;
    size_t done_ = 0, asked_ = 0; /* stops, pairs and swaps made, and made at the last question */
};

/* Pairs whose end points lie within three times the near distance of each other (in x and in
 * y), found through cells of that size. */
void close_ends(const NearSegment* in, size_t n, int64_t ox, int64_t oy, int64_t near, std::vector<uint64_t>& found)
{
    const int64_t kEnds = 3 * near;
    struct End {
        int64_t cx, cy, x, y;
        uint32_t id;
    };
    std::vector<End> ends;
    ends.reserve(2 * n);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k) {
            const int64_t x = in[i].start[k].x - ox, y = in[i].start[k].y - oy;
            ends.push_back({x / kEnds, y / kEnds, x, y, static_cast<uint32_t>(i)});
        }
    const auto cell_less = [](const End& a, const End& b) { return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy; };
    if (SgsSortAsking(ends.begin(), ends.end(), cell_less)) return;
    /* The three cells of a column next to an end's cell lie one after the other in cell order,
     * from (cx, cy - 1) on; as the ends go by in cell order, so do those first cells, so one
     * cursor per column moves forward only, instead of a search per cell. */
    const size_t count = ends.size();
    size_t column[3] = {0, 0, 0};
    for (size_t a = 0; a < count; ++a) {
        if (SgsCancelAt(a)) return; /* the caller asks again */
        const End& e = ends[a];
        for (int d = 0; d < 3; ++d) {
            const End first = {e.cx - 1 + d, e.cy - 1, 0, 0, 0};
            size_t& at = column[d];
            while (at < count && cell_less(ends[at], first)) ++at;
            for (size_t k = at; k < count && ends[k].cx == first.cx && ends[k].cy <= e.cy + 1; ++k) {
                const End& o = ends[k];
                if (o.id > e.id && std::llabs(o.x - e.x) <= kEnds && std::llabs(o.y - e.y) <= kEnds)
                    found.push_back(pair_key(e.id, o.id));
            }
        }
    }
}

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
    std::vector<uint64_t> found;
    if (count >= 2) {
        int64_t ox = INT64_MAX, oy = INT64_MAX, ex = INT64_MIN, ey = INT64_MIN;
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < 2; ++k) {
                const SgSimpleIntPoint& p = segments[i].start[k];
                ox = std::min(ox, p.x), oy = std::min(oy, p.y), ex = std::max(ex, p.x), ey = std::max(ey, p.y);
            }
        const int64_t near = near_distance(std::max(ex - ox, ey - oy));
        for (const bool across : {false, true}) Sweep(segments, count, ox, oy, near, across, found).run();
        if (SgsCancelRequested()) return {};
        close_ends(segments, count, ox, oy, near, found);
        if (SgsCancelRequested()) return {};
    }
    if (SgsSortAsking(found.begin(), found.end(), std::less<uint64_t>())) return {};
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    pairs.reserve(found.size());
    for (const uint64_t f : found) {
        const auto i = static_cast<uint32_t>(f >> 32), j = static_cast<uint32_t>(f);
        const NearSegment &a = segments[i], &b = segments[j];
        if (a.group == b.group || (two_sides && a.side == b.side)) continue;
        pairs.emplace_back(i, j);
    }
    return pairs;
}

}  // namespace sgk
