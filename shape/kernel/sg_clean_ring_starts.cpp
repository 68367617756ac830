/* Ring starts that the point arrays read back. A ring of an area part closes at the last
 * repetition of its first point in the part: a ring whose first point comes again in a later
 * ring of its part (a hole through its shell's first vertex, once both are rounded to the grid)
 * takes in that ring's points up to there and leaves the rest open. Cleaning reads the rings of
 * such a part as they were written, one after another, and starts each ring whose first point
 * comes again later at a vertex found nowhere else in the part. */
#include <stdint.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "shape/kernel/sg_clean_work.h"
#include "shape/kernel/sg_rings.h"
#include "shape/model/sg_shape.h"

namespace sgclean {

namespace ring_starts {

bool same_point(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

bool point_less(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

/* Whether every ring of the part closes by the rule of the point arrays. */
bool rings_close(const SgShape* shape, sgk::PartRange part)
{
    const sgk::RingCloser closer(shape, part, sgk::inclusions_are_rings(shape));
    for (int32_t start = part.first; start < part.end;) {
        const int32_t close = closer.close(start);
        if (close < 0) return false;
        start = close + 1;
    }
    return true;
}

template <typename T> void rotate_ring(T* values, int32_t from, int32_t close, int32_t to)
{
    std::rotate(values + from, values + to, values + close);
    values[close] = values[from];
}

} // namespace ring_starts

std::vector<std::pair<int32_t, int32_t>> closed_runs(const SgSimpleIntPoint* p, int32_t first, int32_t end, bool read_on)
{
    using ring_starts::same_point;
    std::vector<std::pair<int32_t, int32_t>> runs;
    const auto split_rest = [&](int32_t from) {
        runs.clear();
        for (int32_t r = from; r < end;) {
            int32_t close = r + 1;
            while (close < end && !same_point(p[close], p[r])) ++close;
            if (close >= end && read_on) {
                /* A ring that lost its first point as a repeat of the run's closing point
                 * before it (a hole chained where the previous one closes) runs from that
                 * point to its next return there. */
                close = r;
                while (close < end && !same_point(p[close], p[r - 1])) ++close;
                if (close < end) {
                    runs.emplace_back(r - 1, close);
                    r = close + 1;
                    continue;
                }
            }
            if (close >= end) return false;
            runs.emplace_back(r, close);
            r = close + 1;
        }
        return true;
    };
    for (int32_t close = first + 1; close < end; ++close) {
        if (!same_point(p[close], p[first])) continue;
        if (split_rest(close + 1)) {
            runs.insert(runs.begin(), {first, close});
            return runs;
        }
    }
    runs.clear();
    return runs;
}

bool start_rings_apart(SgSimpleIntPoint* p, int64_t* z, int64_t* m, const std::vector<std::pair<int32_t, int32_t>>& rings)
{
    /* The vertices of the rings with their places, closing points left out: the vertices a
     * ring turns round keep their places within it, so one look-up table serves every ring. */
    std::vector<std::pair<SgSimpleIntPoint, int32_t>> at;
    for (const auto& [from, close] : rings)
        for (int32_t i = from; i < close; ++i) at.push_back({p[i], i});
    using ring_starts::point_less;
    using ring_starts::same_point;
    const auto by_point = [](const std::pair<SgSimpleIntPoint, int32_t>& a, const std::pair<SgSimpleIntPoint, int32_t>& b) {
        return point_less(a.first, b.first) || (same_point(a.first, b.first) && a.second < b.second);
    };
    std::sort(at.begin(), at.end(), by_point);
    const auto places = [&](const SgSimpleIntPoint& q) {
        return std::equal_range(at.begin(), at.end(), std::pair<SgSimpleIntPoint, int32_t>{q, 0},
                                [](const std::pair<SgSimpleIntPoint, int32_t>& a, const std::pair<SgSimpleIntPoint, int32_t>& b) {
                                    return point_less(a.first, b.first);
                                });
    };
    bool changed = false;
    for (const auto& [from, close] : rings) {
        const auto first = places(p[from]);
        if (std::none_of(first.first, first.second, [close = close](const auto& e) { return e.second > close; })) continue;
        for (int32_t k = from + 1; k < close; ++k) {
            const auto found = places(p[k]);
            if (found.second - found.first != 1) continue;
            ring_starts::rotate_ring(p, from, close, k);
            if (z) ring_starts::rotate_ring(z, from, close, k);
            if (m) ring_starts::rotate_ring(m, from, close, k);
            changed = true;
            break;
        }
    }
    return changed;
}

void read_rings_apart(SgShape* shape)
{
    if (!shape->points) return;
    sgk::PartRange part;
    for (int32_t from = 0; sgk::next_part(shape, from, &part); from = part.end + 1) {
        if (part.end - part.first < 4 || ring_starts::rings_close(shape, part)) continue;
        const std::vector<std::pair<int32_t, int32_t>> runs = closed_runs(shape->points, part.first, part.end);
        if (!runs.empty()) start_rings_apart(shape->points, shape->zvalues, shape->mvalues, runs);
    }
}

} // namespace sgclean
