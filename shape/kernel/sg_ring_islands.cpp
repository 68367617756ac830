// The island test of the ring separation: whether a ring nested in another ring of an area
// part encloses area of the input (an island, moved into a part of its own) or not (a hole),
// by the crossing parity of a ray from beside one of its edges over the input's parts; and
// whether a ring of no area lies wholly on one line (dropped) or has lobes that cancel (kept).
#include <algorithm>
#include <vector>

#include "shape/kernel/sg_ring_parse_internal.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_shape.h"

namespace sgring {

namespace {

bool envelope_holds(const SgIntEnvelope& outer, const SgIntEnvelope& inner)
{
    return outer.minx <= inner.minx && outer.miny <= inner.miny && inner.maxx <= outer.maxx &&
           inner.maxy <= outer.maxy;
}

// Whether the input area lies just beside the edge a-b on its -x side: the crossing parity of
// a ray from the edge's midpoint toward smaller x, over the segments of the parts whose
// envelope holds the window and the midpoint. Every copy of the edge itself (either way) is left out, so the
// parity is that of a point an infinitely small step off the edge. Coordinates are doubled to
// keep the midpoint on the integer grid; the products stay within 128 bits.
int area_left_of_edge(const SgShape* shape, const InputArea& in, const SgSimpleIntPoint& a,
                      const SgSimpleIntPoint& b, const SgIntEnvelope& window)
{
    using wide = __int128;
    const wide mx = static_cast<wide>(a.x) + b.x, my = static_cast<wide>(a.y) + b.y;
    // The midpoint's grid box from the wide sums: the sums of coordinates above 2^62 pass int64.
    const SgIntEnvelope pe{static_cast<int64_t>(mx / 2), static_cast<int64_t>(my / 2), static_cast<int64_t>((mx + 1) / 2),
                           static_cast<int64_t>((my + 1) / 2)};
    int parity = 0;
    for (const Part& part : in.parts) {
        if (!envelope_holds(part.envelope, window) || !envelope_holds(part.envelope, pe)) continue;
        auto join = part.joins.begin();
        for (int32_t i = part.first; i < part.last; ++i) {
            if (join != part.joins.end() && *join == i) {
                ++join;
                continue;
            }
            const SgSimpleIntPoint& p = shape->points[i];
            const SgSimpleIntPoint& q = shape->points[i + 1];
            if ((same_xy(p, a) && same_xy(q, b)) || (same_xy(p, b) && same_xy(q, a))) continue;
            const SgSimpleIntPoint& lo = p.y < q.y ? p : q;
            const SgSimpleIntPoint& hi = p.y < q.y ? q : p;
            const wide loy = 2 * static_cast<wide>(lo.y), hiy = 2 * static_cast<wide>(hi.y);
            if (!(loy <= my && my < hiy)) continue;  // closed below, open above; no flat edges
            const wide lox = 2 * static_cast<wide>(lo.x), hix = 2 * static_cast<wide>(hi.x);
            // The edge meets the ray's line left of the midpoint.
            if ((hix - lox) * (my - loy) < (mx - lox) * (hiy - loy)) parity ^= 1;
        }
    }
    return parity;
}

}  // namespace

SgIntEnvelope envelope_of(const SgSimpleIntPoint* pts, size_t first, size_t last)
{
    SgIntEnvelope e{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t i = first; i <= last; ++i) {
        e.minx = std::min(e.minx, pts[i].x);
        e.miny = std::min(e.miny, pts[i].y);
        e.maxx = std::max(e.maxx, pts[i].x);
        e.maxy = std::max(e.maxy, pts[i].y);
    }
    return e;
}

namespace {

// The joins of the rings of the part first..last by the first rule that fits: each ring closes
// at the next repetition of its first point, and the next one starts after it, unless that
// stretch never comes back to its own first point, which makes it the rest of the ring before.
std::vector<int32_t> first_fit_joins(const SgSimpleIntPoint* pts, int32_t first, int32_t last)
{
    std::vector<int32_t> joins;
    for (int32_t start = first; start < last;) {
        int32_t close = start + 1;
        while (close <= last && !same_xy(pts[close], pts[start])) ++close;
        if (close > last) {
            if (!joins.empty() && joins.back() == start - 1) joins.pop_back();
            break;
        }
        if (close < last) joins.push_back(close);
        start = close + 1;
    }
    return joins;
}

// The joins of the rings of the part first..last: the part is cut into closed rings (each from a
// point to a later repetition of it, two segments at least), each ring closing at the first
// repetition of its first point after which the rest of the part can still be cut so. A ring run
// through its first point twice (a shell with a hole touching it there, as the rebuild writes
// it) is thus one ring even when more rings follow it. A part that cannot be cut so, or whose
// points repeat too often for the search to stay linear, gets the first-fit joins.
std::vector<int32_t> ring_joins(const SgSimpleIntPoint* pts, int32_t first, int32_t last)
{
    const auto n = static_cast<size_t>(last - first + 1);
    // next[i]: the next position after i (from first) with the same point, or -1.
    std::vector<int32_t> order(n), next(n, -1);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const SgSimpleIntPoint &p = pts[first + a], &q = pts[first + b];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        return a < b;
    });
    for (size_t k = 0; k + 1 < n; ++k)
        if (same_xy(pts[first + order[k]], pts[first + order[k + 1]])) next[static_cast<size_t>(order[k])] = order[k + 1];
    // cut[i]: where the ring starting at i closes so that the rest can be cut, or -1; cut[n] is
    // the end of the part.
    std::vector<int32_t> cut(n + 1, -1);
    cut[n] = static_cast<int32_t>(n);
    size_t budget = 8 * n + 64;
    for (size_t i = n; i-- > 0;) {
        for (int32_t c = next[i]; c >= 0; c = next[static_cast<size_t>(c)]) {
            if (budget-- == 0) return first_fit_joins(pts, first, last);
            if (static_cast<size_t>(c) - i >= 2 && cut[static_cast<size_t>(c) + 1] >= 0) {
                cut[i] = c;
                break;
            }
        }
    }
    if (cut[0] < 0) return first_fit_joins(pts, first, last);
    std::vector<int32_t> joins;
    for (int32_t s = 0; static_cast<size_t>(s) < n;) {
        const int32_t c = cut[static_cast<size_t>(s)];
        if (static_cast<size_t>(c) + 1 < n) joins.push_back(first + c);
        s = c + 1;
    }
    return joins;
}

}  // namespace

std::vector<Part> split_parts(const SgShape* shape)
{
    std::vector<Part> parts;
    int32_t first = 0;
    for (int32_t i = 0; i <= shape->numpts; ++i) {
        if (i == shape->numpts || SgIsPartSeparator(shape->points[i])) {
            if (i > first) {
                parts.push_back(Part{first, i - 1,
                                     envelope_of(shape->points, static_cast<size_t>(first),
                                                 static_cast<size_t>(i - 1)),
                                     ring_joins(shape->points, first, i - 1)});
            }
            first = i + 1;
        }
    }
    return parts;
}

// Decides whether the nested ring ring[0..closing] is an island: its inside belongs to the input
// area. Beside an edge that is not horizontal, the ring's inside lies on the -x side when the
// ring runs counter-clockwise and the edge goes up, or clockwise and down; the ring is an island
// when the input area lies on that side just as the ring's inside does. A ring without area is
// no island (it is dropped).
bool is_island(const SgShape* shape, InputArea& in, const SgSimpleIntPoint* ring, size_t closing)
{
    const double area = SgsShellArea(ring, ring + closing);
    if (area == 0) return false;
    const SgIntEnvelope window = envelope_of(ring, 0, closing);
    for (size_t i = 0; i < closing; ++i) {
        const SgSimpleIntPoint& a = ring[i];
        const SgSimpleIntPoint& b = ring[i + 1];
        if (a.y == b.y) continue;
        const bool own_left = (area > 0) == (b.y > a.y);
        const std::array<int64_t, 8> key = {a.x, a.y, b.x, b.y, window.minx, window.miny, window.maxx, window.maxy};
        auto side = in.sides.find(key);
        if (side == in.sides.end()) side = in.sides.emplace(key, area_left_of_edge(shape, in, a, b, window)).first;
        return own_left == (side->second == 1);
    }
    return false;
}

// Whether every lobe of the ring points[0..closing] has no area: all its points lie on one
// line. A ring whose signed area is zero but whose points do not (a bow tie, two lobes of
// equal area run opposite ways) crosses or touches itself and is kept for the sweep to find.
bool all_on_one_line(const SgSimpleIntPoint* ring, size_t closing)
{
    using wide = __int128;
    size_t k = 1;
    while (k <= closing && same_xy(ring[k], ring[0])) ++k;
    if (k > closing) return true;
    const wide dx = static_cast<wide>(ring[k].x) - ring[0].x, dy = static_cast<wide>(ring[k].y) - ring[0].y;
    for (size_t i = k + 1; i <= closing; ++i) {
        if (dx * (static_cast<wide>(ring[i].y) - ring[0].y) != dy * (static_cast<wide>(ring[i].x) - ring[0].x))
            return false;
    }
    return true;
}

}  // namespace sgring
