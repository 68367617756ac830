/* Rings that repeat within one polygon. Each ring is summed up in one pass (its vertex count,
 * envelope and coordinate sums over its cycle, which do not depend on where the cycle starts or
 * which way it runs); only rings of one polygon with equal sums are brought to a canonical form
 * (the least rotation of the cycle, the lesser of both directions, by Booth's least-rotation
 * algorithm) and compared through a hash of that form. */
#include "shape/kernel/sg_ring_repeats.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <vector>

namespace sg_ring_repeats {

using Point = SgSimpleIntPoint;

bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
bool less(const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// What a ring's cycle is summed up by; rings with different keys are different cycles.
struct Key {
    int32_t polygon = 0;
    int32_t vertices = 0;
    int64_t minx = 0, miny = 0, maxx = 0, maxy = 0;
    uint64_t sumx = 0, sumy = 0;
    int32_t ring = 0;  // its position among the rings

    auto tied() const { return std::tie(polygon, vertices, minx, miny, maxx, maxy, sumx, sumy); }
};

// The key of the n points: each run of one vertex taken once and, where the last run is the
// first vertex again (the closing point), the last run left out.
Key key_of(const Point* p, int32_t n, int32_t polygon, int32_t ring)
{
    Key k;
    k.polygon = polygon;
    k.ring = ring;
    if (n <= 0) return k;
    k.minx = k.maxx = p[0].x;
    k.miny = k.maxy = p[0].y;
    Point last = p[0];
    k.vertices = 1;
    k.sumx = static_cast<uint64_t>(p[0].x);
    k.sumy = static_cast<uint64_t>(p[0].y);
    for (int32_t i = 1; i < n; ++i) {
        if (same(p[i], last)) continue;
        last = p[i];
        ++k.vertices;
        k.sumx += static_cast<uint64_t>(p[i].x);
        k.sumy += static_cast<uint64_t>(p[i].y);
        k.minx = std::min<int64_t>(k.minx, p[i].x);
        k.maxx = std::max<int64_t>(k.maxx, p[i].x);
        k.miny = std::min<int64_t>(k.miny, p[i].y);
        k.maxy = std::max<int64_t>(k.maxy, p[i].y);
    }
    if (k.vertices > 1 && same(last, p[0])) {
        --k.vertices;
        k.sumx -= static_cast<uint64_t>(last.x);
        k.sumy -= static_cast<uint64_t>(last.y);
    }
    return k;
}

// The cycle the key sums up, as a sequence of vertices.
void cycle_of(const Point* p, int32_t n, std::vector<Point>& out)
{
    out.clear();
    for (int32_t i = 0; i < n; ++i)
        if (out.empty() || !same(p[i], out.back())) out.push_back(p[i]);
    if (out.size() > 1 && same(out.back(), out.front())) out.pop_back();
}

// The start of the lexicographically least rotation of s (Booth's algorithm: a failure function
// over the doubled sequence, linear in its length); f is scratch room.
size_t least_rotation(const std::vector<Point>& s, std::vector<long>& f)
{
    const size_t n = s.size();
    f.assign(2 * n, -1);
    size_t k = 0;
    for (size_t j = 1; j < 2 * n; ++j) {
        const Point sj = s[j % n];
        long i = f[j - k - 1];
        while (i != -1 && !same(sj, s[(k + static_cast<size_t>(i) + 1) % n])) {
            if (less(sj, s[(k + static_cast<size_t>(i) + 1) % n])) k = j - static_cast<size_t>(i) - 1;
            i = f[static_cast<size_t>(i)];
        }
        if (!same(sj, s[(k + static_cast<size_t>(i + 1)) % n])) {  // i is -1 here
            if (less(sj, s[k % n])) k = j;
            f[j - k] = -1;
        } else {
            f[j - k] = i + 1;
        }
    }
    return k % n;
}

// The canonical form of a cycle: the least rotation of either direction.
void canonical(std::vector<Point>& cycle, std::vector<Point>& other, std::vector<long>& f)
{
    const size_t n = cycle.size();
    if (n == 0) return;
    other.assign(cycle.rbegin(), cycle.rend());
    const size_t a = least_rotation(cycle, f), b = least_rotation(other, f);
    std::rotate(cycle.begin(), cycle.begin() + static_cast<long>(a), cycle.end());
    std::rotate(other.begin(), other.begin() + static_cast<long>(b), other.end());
    if (std::lexicographical_compare(other.begin(), other.end(), cycle.begin(), cycle.end(), less)) cycle.swap(other);
}

uint64_t hash_of(const std::vector<Point>& cycle)
{
    uint64_t h = 0xcbf29ce484222325u;
    for (const Point& q : cycle) {
        h = (h ^ static_cast<uint64_t>(q.x)) * 0x100000001b3u;
        h = (h ^ static_cast<uint64_t>(q.y)) * 0x100000001b3u;
    }
    return h;
}

// Whether two of the rings (of one polygon, with equal keys) are the same cycle.
bool group_repeats(const SgSimpleIntPoint* points, const sgk::RingSpan* rings, const Key* group, size_t size)
{
    std::vector<std::pair<uint64_t, size_t>> hashes;
    std::vector<std::vector<Point>> forms(size);
    std::vector<Point> other;
    std::vector<long> f;
    for (size_t g = 0; g < size; ++g) {
        const sgk::RingSpan& r = rings[group[g].ring];
        cycle_of(points + r.first, r.n, forms[g]);
        canonical(forms[g], other, f);
        hashes.emplace_back(hash_of(forms[g]), g);
    }
    std::sort(hashes.begin(), hashes.end());
    // Forms of one hash are compared in full, each with those after it.
    for (size_t g = 0; g < size; ++g) {
        const std::vector<Point>& a = forms[hashes[g].second];
        for (size_t h = g + 1; h < size && hashes[h].first == hashes[g].first; ++h) {
            const std::vector<Point>& b = forms[hashes[h].second];
            if (std::equal(a.begin(), a.end(), b.begin(), b.end(), same)) return true;
        }
    }
    return false;
}

}  // namespace sg_ring_repeats

bool sgk::polygon_repeats_a_ring(const SgSimpleIntPoint* points, const RingSpan* rings, int32_t count, bool* failed)
{
    using namespace sg_ring_repeats;
    *failed = false;
    if (count < 2) return false;
    try {
        std::vector<Key> keys(static_cast<size_t>(count));
        for (int32_t r = 0; r < count; ++r) keys[static_cast<size_t>(r)] = key_of(points + rings[r].first, rings[r].n, rings[r].polygon, r);
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.tied() < b.tied(); });
        for (size_t at = 0; at < keys.size();) {
            size_t end = at + 1;
            while (end < keys.size() && keys[end].tied() == keys[at].tied()) ++end;
            if (end - at >= 2 && group_repeats(points, rings, &keys[at], end - at)) return true;
            at = end;
        }
    } catch (const std::bad_alloc&) {
        *failed = true;
    }
    return false;
}
