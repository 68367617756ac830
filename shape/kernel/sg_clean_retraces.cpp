/* Retraced stretches of rings for the lobe cleaning's cut: found by comparing each stretch
 * from a vertex to one of its next few returns there with the stretch after it, through
 * prefix hashes of the points (checked point by point where they agree), and left once in a
 * reduced line whose cut is put back together as the whole line's. */
#include "shape/kernel/sg_clean_retraces.h"

#include <algorithm>
#include <numeric>

namespace sgclean {

namespace retrace_detail {

/* Hashes modulo the Mersenne prime 2^61 - 1. */
constexpr uint64_t kModulus = (uint64_t{1} << 61) - 1;
constexpr uint64_t kBase = 0x1a2b3c4d5e6f789ULL % kModulus;

uint64_t mul_mod(uint64_t a, uint64_t b)
{
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    const uint64_t r = (static_cast<uint64_t>(p) & kModulus) + static_cast<uint64_t>(p >> 61);
    return r >= kModulus ? r - kModulus : r;
}

uint64_t add_mod(uint64_t a, uint64_t b)
{
    const uint64_t r = a + b;
    return r >= kModulus ? r - kModulus : r;
}

uint64_t point_hash(const SgSimpleIntPoint& p)
{
    uint64_t z = static_cast<uint64_t>(p.x) * 0x9e3779b97f4a7c15ULL ^ (static_cast<uint64_t>(p.y) + 0x632be59bd9b4e019ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return (z ^ (z >> 31)) % kModulus;
}

bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* Stretches of one part compared in constant time: equal hashes are checked point by point. */
class Stretches {
public:
    Stretches(const SgSimpleIntPoint* p, int32_t n) : p_(p), prefix_(static_cast<size_t>(n) + 1, 0), power_(static_cast<size_t>(n) + 1, 1)
    {
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            prefix_[i + 1] = add_mod(mul_mod(prefix_[i], kBase), point_hash(p[i]));
            power_[i + 1] = mul_mod(power_[i], kBase);
        }
    }

    /* Whether the points a .. a + length - 1 and b .. b + length - 1 are the same. */
    bool equal(int32_t a, int32_t b, int32_t length) const
    {
        return hash(a, length) == hash(b, length) && std::equal(p_ + a, p_ + a + length, p_ + b, same);
    }

private:
    uint64_t hash(int32_t from, int32_t length) const
    {
        const size_t f = static_cast<size_t>(from), l = static_cast<size_t>(length);
        return add_mod(prefix_[f + l], kModulus - mul_mod(prefix_[f], power_[l]));
    }

    const SgSimpleIntPoint* p_;
    std::vector<uint64_t> prefix_, power_;
};

/* A closed stretch p[from .. from + period] run copies times one after another. */
struct Repeat {
    int32_t from, period, copies;
};

/* How many of a vertex's next returns are tried as the end of a stretch that repeats: a
 * stretch of a few loops from one vertex run again and again (two loops in turn). */
constexpr int kReturns = 4;

/* The repeated closed stretches of the part p[0 .. n - 1], from its start on: each the
 * shortest one tried from its first vertex, with as many copies as follow it. */
std::vector<Repeat> repeats_in(const SgSimpleIntPoint* p, int32_t n)
{
    std::vector<Repeat> found;
    if (n < 5) return found;
    /* The next place of each point in the part (-1 for none). */
    std::vector<int32_t> order(static_cast<size_t>(n)), next(static_cast<size_t>(n), -1);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [p](int32_t a, int32_t b) {
        if (p[a].x != p[b].x) return p[a].x < p[b].x;
        if (p[a].y != p[b].y) return p[a].y < p[b].y;
        return a < b;
    });
    for (size_t k = 0; k + 1 < order.size(); ++k)
        if (same(p[order[k]], p[order[k + 1]])) next[static_cast<size_t>(order[k])] = order[k + 1];
    const Stretches stretches(p, n);
    const int64_t last = n - 1;
    for (int32_t i = 0; i < n;) {
        bool repeated = false;
        int32_t q = next[static_cast<size_t>(i)];
        for (int tried = 0; tried < kReturns && q >= 0; ++tried, q = next[static_cast<size_t>(q)]) {
            const int32_t period = q - i;
            if (static_cast<int64_t>(q) + period > last) break; /* later returns lie further on */
            if (period < 2 || !stretches.equal(i + 1, q + 1, period)) continue;
            int32_t copies = 2;
            while (static_cast<int64_t>(i) + static_cast<int64_t>(copies + 1) * period <= last &&
                   stretches.equal(i + 1, i + copies * period + 1, period))
                ++copies;
            found.push_back({i, period, copies});
            i += copies * period;
            repeated = true;
            break;
        }
        if (!repeated) ++i;
    }
    return found;
}

} // namespace retrace_detail

bool reduce_retraces(const SgSimpleIntPoint* line, int32_t count, std::vector<SgSimpleIntPoint>& reduced,
                     std::vector<RetracePiece>& pieces)
{
    using retrace_detail::Repeat;
    reduced.clear();
    pieces.clear();
    bool any = false;
    int32_t ring = 0;
    for (int32_t first = 0; first < count; ++ring) {
        int32_t end = first;
        while (end < count && !SgIsPartSeparator(line[end])) ++end;
        if (end - first < 2) return false;
        const SgSimpleIntPoint* p = line + first;
        const auto add = [&](int32_t from, int32_t to, int32_t copies) {
            if (!reduced.empty()) reduced.push_back({-1, 0});
            reduced.insert(reduced.end(), p + from, p + to + 1);
            pieces.push_back({ring, copies});
        };
        int32_t at = 0;
        for (const Repeat& r : retrace_detail::repeats_in(p, end - first)) {
            any = true;
            if (r.from > at) add(at, r.from, 1);
            add(r.from, r.from + r.period, r.copies);
            at = r.from + r.copies * r.period;
        }
        if (end - first - 1 > at) add(at, end - first - 1, 1);
        first = end + 1;
    }
    if (!any) {
        reduced.clear();
        pieces.clear();
    }
    return any;
}

bool expand_retraces(const SgSimpleIntPoint* cut, int32_t count, const std::vector<RetracePiece>& pieces,
                     std::vector<SgSimpleIntPoint>& expanded)
{
    expanded.clear();
    size_t piece = 0;
    int32_t ring = -1;
    for (int32_t first = 0; first < count;) {
        int32_t end = first;
        while (end < count && !SgIsPartSeparator(cut[end])) ++end;
        if (piece >= pieces.size() || end - first < 2) return false;
        const RetracePiece& at = pieces[piece++];
        for (int32_t copy = 0; copy < at.copies; ++copy) {
            if (at.ring != ring) {
                if (!expanded.empty()) expanded.push_back({-1, 0});
                expanded.insert(expanded.end(), cut + first, cut + end);
                ring = at.ring;
                continue;
            }
            if (!retrace_detail::same(expanded.back(), cut[first])) return false;
            expanded.insert(expanded.end(), cut + first + 1, cut + end);
        }
        first = end + 1;
    }
    return piece == pieces.size();
}

} // namespace sgclean
