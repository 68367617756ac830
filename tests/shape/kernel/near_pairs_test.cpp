/* The segment-pair search of the kernel against brute force over all pairs: generated classes
 * of segment sets (star spikes crowding into one centre, random crossings, touches and
 * T-junctions, collinear overlaps, axis-parallel and zero-length segments, pencils through one
 * point, near misses at set distances, coordinates near the largest extent) must give every
 * pair a grid test acts on and every pair within two units, none far apart, in order and with
 * groups and sides left out; and the extent check at its limit. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shape/kernel/sg_near_pairs.h"
#include "shape/kernel/sg_segment.h"

namespace {

using P = SgSimpleIntPoint;
using wide = __int128;
using Pair = std::pair<uint32_t, uint32_t>;

/* Pairs within this distance must be found; pairs farther than kFar must not be (over an
 * extent of 2^48 or more, where long segments let the tests in double misjudge by more, the
 * search looks farther: kFar grows by six units per 2^48). */
constexpr long double kMustFind = 2.0L;
constexpr long double kFar = 24.0L;
/* Where the ordinary sets lie: well inside the positive quadrant the grid tests work in. */
constexpr int64_t kBase = int64_t{1} << 22;

class Rng {
public:
    explicit Rng(uint64_t seed) : engine_(seed) {}
    int64_t in(int64_t lo, int64_t hi)
    {
        return lo + static_cast<int64_t>(engine_() % (static_cast<uint64_t>(hi - lo) + 1));
    }
    bool chance(int percent) { return in(0, 99) < percent; }
    long double unit() { return static_cast<long double>(engine_() >> 11) * 0x1.0p-53L; }

private:
    std::mt19937_64 engine_;
};

P at(P p, int64_t dx, int64_t dy) { return {p.x + dx, p.y + dy}; }
P along(P p, P dir, int64_t k) { return {p.x + k * dir.x, p.y + k * dir.y}; }

/* A generated set: points, the position of each segment's start point among them (its end
 * point follows) and the polyline each segment belongs to. */
struct SegmentSet {
    std::vector<P> points;
    std::vector<uint32_t> starts;
    std::vector<uint32_t> lines;
    uint32_t line_count = 0;

    size_t size() const { return starts.size(); }
    const P* seg(size_t i) const { return &points[starts[i]]; }

    void segment(P a, P b)
    {
        starts.push_back(static_cast<uint32_t>(points.size()));
        points.push_back(a);
        points.push_back(b);
        lines.push_back(line_count++);
    }
    /* Either way round. */
    void segment(Rng& rng, P a, P b) { rng.chance(50) ? segment(a, b) : segment(b, a); }
    /* Consecutive segments share their points. */
    void polyline(const std::vector<P>& v)
    {
        const uint32_t first = static_cast<uint32_t>(points.size());
        points.insert(points.end(), v.begin(), v.end());
        for (size_t k = 0; k + 1 < v.size(); ++k) {
            starts.push_back(first + static_cast<uint32_t>(k));
            lines.push_back(line_count);
        }
        ++line_count;
    }
    /* Another set moved by (dx, dy). */
    void append(const SegmentSet& other, int64_t dx, int64_t dy)
    {
        const uint32_t first = static_cast<uint32_t>(points.size());
        for (const P& p : other.points) points.push_back(at(p, dx, dy));
        for (size_t i = 0; i < other.size(); ++i) {
            starts.push_back(first + other.starts[i]);
            lines.push_back(line_count + other.lines[i]);
        }
        line_count += other.line_count;
    }
};

/* ---- Exact geometry for the brute force ---- */

wide cross(P o, P a, P b)
{
    return (static_cast<wide>(a.x) - o.x) * (static_cast<wide>(b.y) - o.y) -
           (static_cast<wide>(a.y) - o.y) * (static_cast<wide>(b.x) - o.x);
}

int sign(wide v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

bool in_box(P p, P a, P b)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

bool meet(const P* s, const P* t)
{
    const int d1 = sign(cross(s[0], s[1], t[0])), d2 = sign(cross(s[0], s[1], t[1]));
    const int d3 = sign(cross(t[0], t[1], s[0])), d4 = sign(cross(t[0], t[1], s[1]));
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && in_box(t[0], s[0], s[1])) || (d2 == 0 && in_box(t[1], s[0], s[1])) ||
           (d3 == 0 && in_box(s[0], t[0], t[1])) || (d4 == 0 && in_box(s[1], t[0], t[1]));
}

long double point_distance(P p, P q)
{
    const wide dx = static_cast<wide>(p.x) - q.x, dy = static_cast<wide>(p.y) - q.y;
    return sqrtl(static_cast<long double>(dx * dx + dy * dy));
}

/* Products in 128-bit integers; only the last quotient is rounded. */
long double point_segment_distance(P p, const P* s)
{
    const wide vx = static_cast<wide>(s[1].x) - s[0].x, vy = static_cast<wide>(s[1].y) - s[0].y;
    const wide l2 = vx * vx + vy * vy;
    const wide dot = (static_cast<wide>(p.x) - s[0].x) * vx + (static_cast<wide>(p.y) - s[0].y) * vy;
    if (l2 == 0 || dot <= 0) return point_distance(p, s[0]);
    if (dot >= l2) return point_distance(p, s[1]);
    const wide c = cross(s[0], s[1], p);
    return static_cast<long double>(c < 0 ? -c : c) / sqrtl(static_cast<long double>(l2));
}

long double segment_distance(const P* s, const P* t)
{
    if (meet(s, t)) return 0;
    return std::min(std::min(point_segment_distance(t[0], s), point_segment_distance(t[1], s)),
                    std::min(point_segment_distance(s[0], t), point_segment_distance(s[1], t)));
}

/* Whether a grid test of the kernel finds a common point of s and t, either way round. */
bool acting(const P* s, const P* t)
{
    P out;
    return SgsLinSect(s, t, &out) != SG_SECT_NONE || SgsLinSect(t, s, &out) != SG_SECT_NONE ||
           SgsSectync(s, t) != SG_SECT_NONE || SgsSectync(t, s) != SG_SECT_NONE || SgsPointOnLine(s, &t[0]) ||
           SgsPointOnLine(s, &t[1]) || SgsPointOnLine(t, &s[0]) || SgsPointOnLine(t, &s[1]);
}

struct Wanted {
    Pair pair;
    bool acts;
    long double distance;
};

/* Every pair a grid test acts on or whose distance is at most kMustFind, ascending. Distances
 * are computed where the boxes come within kMustFind (farther boxes hold segments farther
 * apart); the grid tests run on every pair. */
std::vector<Wanted> brute_force(const SegmentSet& set)
{
    std::vector<Wanted> wanted;
    const size_t n = set.size();
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = i + 1; j < n; ++j) {
            const P *s = set.seg(i), *t = set.seg(j);
            const bool acts = acting(s, t);
            const int64_t m = static_cast<int64_t>(kMustFind);
            const bool boxes_near = std::min(s[0].x, s[1].x) <= std::max(t[0].x, t[1].x) + m &&
                                    std::min(t[0].x, t[1].x) <= std::max(s[0].x, s[1].x) + m &&
                                    std::min(s[0].y, s[1].y) <= std::max(t[0].y, t[1].y) + m &&
                                    std::min(t[0].y, t[1].y) <= std::max(s[0].y, s[1].y) + m;
            if (!acts && !boxes_near) continue;
            const long double d = segment_distance(s, t);
            if (acts || d <= kMustFind) wanted.push_back({{i, j}, acts, d});
        }
    return wanted;
}

/* ---- Generators ---- */

/* A primitive direction: axis-parallel, diagonal, with a whole length, or random. */
P direction(Rng& rng, int64_t span)
{
    static const P kFixed[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {1, -1}, {3, 4}, {-4, 3}, {12, 5}, {5, -12}};
    if (rng.chance(40)) return kFixed[rng.in(0, std::size(kFixed) - 1)];
    for (;;) {
        const int64_t x = rng.in(-span, span), y = rng.in(-span, span);
        if (x == 0 && y == 0) continue;
        const int64_t g = std::gcd(x, y);
        return {x / g, y / g};
    }
}

/* x, y with a x + b y = gcd(a, b) > 0. */
wide ext_gcd(wide a, wide b, wide& x, wide& y)
{
    if (b == 0) {
        x = a >= 0 ? 1 : -1, y = 0;
        return a >= 0 ? a : -a;
    }
    wide x1, y1;
    const wide g = ext_gcd(b, a % b, x1, y1);
    x = y1, y = x1 - (a / b) * y1;
    return g;
}

/* The grid point nearest to distance d from the line of a -> b (left for d > 0, right for
 * d < 0; at least the least distance a grid point off the line can have), whose foot lies on the
 * segment, near fraction f of it. */
P beside_point(P a, P b, long double d, long double f)
{
    const int64_t g = std::gcd(b.x - a.x, b.y - a.y);
    const wide u = (b.x - a.x) / g, v = (b.y - a.y) / g, l2 = u * u + v * v;
    wide c = static_cast<wide>(llroundl(fabsl(d) * sqrtl(static_cast<long double>(l2))));
    if (c == 0) c = 1;
    if (d < 0) c = -c;
    wide x, y;
    ext_gcd(u, v, x, y);
    /* u oy - v ox = c, then moved along (u, v) to small values and to the foot wanted. */
    wide ox = -c * y, oy = c * x;
    const wide k = (v != 0 && (v > 0 ? v : -v) >= (u > 0 ? u : -u)) ? oy / v : ox / u;
    ox -= k * u, oy -= k * v;
    wide proj = ox * u + oy * v;
    const long double target = f * static_cast<long double>(g) * static_cast<long double>(l2);
    const wide t = static_cast<wide>(llroundl((target - static_cast<long double>(proj)) / static_cast<long double>(l2)));
    ox += t * u, oy += t * v, proj += t * l2;
    for (; proj < 0; proj += l2) ox += u, oy += v;
    for (; proj > g * l2; proj -= l2) ox -= u, oy -= v;
    return {a.x + static_cast<int64_t>(ox), a.y + static_cast<int64_t>(oy)};
}

/* A star of count spikes running from radius into centre, tips at random depths (some just
 * past the centre), so that near the centre the rounded tips coincide and the spikes cross:
 * a closed ring (outer point, tip, outer point, ...) or loose spikes. */
void star(Rng& rng, P centre, int64_t radius, size_t count, SegmentSet& out)
{
    const long double phase = rng.unit() * 6.283185307179586L;
    const auto point = [&](long double angle, int64_t r) {
        return at(centre, llroundl(r * cosl(angle)), llroundl(r * sinl(angle)));
    };
    if (rng.chance(50)) {
        const size_t k = std::max<size_t>(count / 2, 2);
        std::vector<P> ring;
        for (size_t i = 0; i < k; ++i) {
            const long double angle = phase + 6.283185307179586L * i / k;
            ring.push_back(point(angle, radius - rng.in(0, radius / 50)));
            ring.push_back(point(angle + 3.141592653589793L / k, rng.in(-3, 12)));
        }
        ring.push_back(ring.front());
        out.polyline(ring);
    } else {
        for (size_t i = 0; i < count; ++i) {
            const long double angle = phase + 6.283185307179586L * (i + rng.unit() * 0.3L) / count;
            out.segment(rng, point(angle, radius), point(angle, rng.in(-3, 12)));
        }
    }
}

/* Stars whose long spikes crowd into their centres; centres of several stars lie close (or
 * coincide), so their spikes cross far out as well. */
void spikes(Rng& rng, size_t n, SegmentSet& out)
{
    const int stars = static_cast<int>(rng.in(1, 3));
    const P first = {kBase + rng.in(0, 1000), kBase + rng.in(0, 1000)};
    for (int s = 0; s < stars; ++s) {
        const int64_t radius = rng.in(20000, 1000000);
        const P centre = s == 0 || rng.chance(30) ? first : at(first, rng.in(-20, 20), rng.in(-radius / 4, radius / 4));
        star(rng, centre, radius, std::max<size_t>(n / stars, 4), out);
    }
}

/* Long segments of nearly one direction in a narrow band: they cross at shallow angles and run
 * within a unit or two of each other over long stretches. */
void shallow_bundle(Rng& rng, size_t n, P origin, int64_t length, int64_t band, SegmentSet& out)
{
    for (size_t k = 0; k < n; ++k) {
        const int64_t x0 = origin.x + rng.in(0, length / 8), x1 = origin.x + length - rng.in(0, length / 8);
        out.segment(rng, {x0, origin.y + rng.in(0, band)}, {x1, origin.y + rng.in(0, band)});
    }
}

void shallow(Rng& rng, size_t n, SegmentSet& out)
{
    const int64_t length = rng.in(1000, 1000000);
    shallow_bundle(rng, n / 2, {kBase, kBase}, length, rng.in(20, 400), out);
    /* The same turned across: y runs along the band. */
    SegmentSet across;
    shallow_bundle(rng, n - n / 2, {kBase, kBase}, length, rng.in(20, 400), across);
    for (P& p : across.points) p = {p.y, p.x};
    out.append(across, 0, 0);
}

/* Long random segments and random walks in one square: each crosses many others. */
void crossings(Rng& rng, size_t n, SegmentSet& out)
{
    const int64_t side = 10000;
    const auto anywhere = [&] { return P{kBase + rng.in(0, side), kBase + rng.in(0, side)}; };
    while (out.size() < n) {
        if (rng.chance(30)) {
            std::vector<P> walk = {anywhere()};
            for (int64_t k = rng.in(3, 12); k > 0; --k)
                walk.push_back(at(walk.back(), rng.in(-side / 4, side / 4), rng.in(-side / 4, side / 4)));
            out.polyline(walk);
        } else {
            const P a = anywhere();
            out.segment(a, at(a, rng.in(-side / 2, side / 2), rng.in(-side / 2, side / 2)));
        }
    }
}

/* Segments with grid points inside them (any direction, axis-parallel ones too), and others
 * ending on those points (T-junctions), passing through them, ending where they end, or lying
 * on them with zero length. */
void touches(Rng& rng, size_t n, SegmentSet& out)
{
    const int64_t side = 40 * static_cast<int64_t>(sqrt(static_cast<double>(n))) + 200;
    while (out.size() < n) {
        const P a = {kBase + rng.in(0, side), kBase + rng.in(0, side)};
        const P dir = direction(rng, 20);
        const int64_t g = rng.in(2, 40);
        const P b = along(a, dir, g);
        if (rng.chance(30)) out.polyline({a, b, at(b, rng.in(-50, 50), rng.in(-50, 50))});
        else out.segment(a, b);
        for (int64_t k = rng.in(1, 4); k > 0; --k) {
            const P inner = along(a, dir, rng.in(1, g - 1));
            P w = {rng.in(-60, 60), rng.in(-60, 60)};
            if (w.x == 0 && w.y == 0) w = {-dir.y, dir.x};
            switch (rng.in(0, 4)) {
            case 0: out.segment(rng, inner, at(inner, w.x, w.y)); break;
            case 1: out.segment(rng, at(inner, -w.x, -w.y), at(inner, w.x, w.y)); break;
            case 2: out.segment(rng, b, at(b, w.x, w.y)); break;
            case 3: out.segment(rng, a, at(a, w.x, w.y)); break;
            default: out.segment(inner, inner); break;
            }
        }
    }
}

/* Segments along shared lines: overlapping, one inside another, identical (either way round),
 * end to end, apart by one to three steps of the line, of zero length on the line. */
void collinear(Rng& rng, size_t n, SegmentSet& out)
{
    const int64_t side = 60 * static_cast<int64_t>(sqrt(static_cast<double>(n))) + 200;
    while (out.size() < n) {
        const P a = {kBase + rng.in(0, side), kBase + rng.in(0, side)};
        const P dir = direction(rng, 12);
        int64_t i0 = 0, i1 = 0;
        for (int64_t k = rng.in(3, 15); k > 0; --k) {
            switch (rng.in(0, 4)) {
            case 0: break; /* the same again */
            case 1: std::swap(i0, i1); break;
            case 2: i0 = i1, i1 = i0 + rng.in(-20, 20); break;
            case 3: i0 = std::max(i0, i1) + rng.in(1, 3), i1 = i0 + rng.in(0, 20); break;
            default: i0 = rng.in(0, 60), i1 = i0 + rng.in(-20, 20); break;
            }
            out.segment(along(a, dir, i0), along(a, dir, i1));
        }
    }
}

/* Vertical and horizontal segments and single points (zero-length segments) crowded in a small
 * square: on segments, at their ends, and one to three units beside them. */
void axis_and_points(Rng& rng, size_t n, SegmentSet& out)
{
    const int64_t side = 12 * static_cast<int64_t>(sqrt(static_cast<double>(n))) + 40;
    const auto anywhere = [&] { return P{kBase + rng.in(0, side), kBase + rng.in(0, side)}; };
    std::vector<uint32_t> axis;
    while (out.size() < n) {
        const int kind = static_cast<int>(rng.in(0, 5));
        if (kind <= 1 || axis.empty()) {
            const P a = anywhere();
            const int64_t length = rng.in(0, 40) * (rng.chance(50) ? 1 : -1);
            axis.push_back(static_cast<uint32_t>(out.size()));
            out.segment(a, kind == 0 ? at(a, length, 0) : at(a, 0, length));
            continue;
        }
        const P* s = out.seg(axis[rng.in(0, axis.size() - 1)]);
        const int64_t len = std::max(std::abs(s[1].x - s[0].x), std::abs(s[1].y - s[0].y));
        const P dir = {(s[1].x > s[0].x) - (s[1].x < s[0].x), (s[1].y > s[0].y) - (s[1].y < s[0].y)};
        const P on = along(s[0], dir, rng.in(0, len));
        if (kind == 2) {
            out.segment(on, on);
        } else if (kind == 3) {
            const int64_t off = rng.in(1, 3) * (rng.chance(50) ? 1 : -1);
            const P beside = dir.x != 0 ? at(on, 0, off) : at(on, off, 0);
            out.segment(beside, beside);
        } else if (kind == 4) {
            const P p = anywhere();
            out.segment(p, p);
        } else {
            /* Across it, or ending on it. */
            const int64_t l = rng.in(1, 30), r = rng.chance(50) ? 0 : rng.in(1, 30);
            if (dir.x != 0 || (dir.x == 0 && dir.y == 0)) out.segment(rng, at(on, 0, -r), at(on, 0, l));
            else out.segment(rng, at(on, -r, 0), at(on, l, 0));
        }
    }
}

/* Pencils: many segments through one point, or ending there, in directions that repeat. */
void pencils(Rng& rng, size_t n, SegmentSet& out)
{
    while (out.size() < n) {
        const P centre = {kBase + rng.in(0, 5000), kBase + rng.in(0, 5000)};
        for (int64_t k = rng.in(5, 60); k > 0; --k) {
            const P dir = direction(rng, 30);
            const int64_t i = rng.in(0, 40), j = rng.in(0, 40) + (i == 0);
            out.segment(rng, along(centre, dir, -i), along(centre, dir, j));
        }
    }
}

/* Distances of the near misses: those up to two units must be found, the others are there to be
 * left out (or found, up to the far limit). */
const long double kMissDistances[] = {0.3L, 0.7L, 1.0L, 1.5L, 2.0L, 2.5L, 3.0L, 5.0L, 30.0L};

/* One near miss by d beside the segment a -> b: an end point near its inside with the other
 * segment pointing away, a single point, a parallel segment, or end points near each other
 * with both segments pointing away. */
void near_miss(Rng& rng, P a, P b, long double d, int64_t reach, SegmentSet& out)
{
    const int64_t g = std::gcd(b.x - a.x, b.y - a.y);
    const P dir = {(b.x - a.x) / g, (b.y - a.y) / g};
    const long double side = rng.chance(50) ? 1.0L : -1.0L;
    switch (rng.in(0, 3)) {
    case 0: {
        const P q = beside_point(a, b, side * d, 0.05L + 0.9L * rng.unit());
        /* Away from the line: along its normal on q's side, and somewhat along it. */
        const int64_t k = rng.in(1, reach), j = rng.in(-reach, reach);
        const int64_t s = side > 0 ? 1 : -1;
        const P w = {s * -dir.y * k + dir.x * j, s * dir.x * k + dir.y * j};
        out.segment(rng, q, at(q, w.x, w.y));
        break;
    }
    case 1: {
        const P q = beside_point(a, b, side * d, rng.unit());
        out.segment(q, q);
        break;
    }
    case 2: {
        const P q = beside_point(a, b, side * d, 0.8L * rng.unit());
        out.segment(rng, q, along(q, dir, rng.in(1, std::max<int64_t>(g, 2))));
        break;
    }
    default: {
        /* The nearest lattice offset beyond b, then away from both. */
        static const P kOffsets[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {4, 3}, {30, 0}};
        P o = kOffsets[0];
        for (const P& c : kOffsets)
            if (fabsl(point_distance({0, 0}, c) - d) < fabsl(point_distance({0, 0}, o) - d)) o = c;
        for (int64_t r = rng.in(0, 3); r > 0; --r) o = {-o.y, o.x};
        if (rng.chance(50)) o = {o.y, o.x};
        const wide along_dir = static_cast<wide>(o.x) * (b.x - a.x) + static_cast<wide>(o.y) * (b.y - a.y);
        if (along_dir <= 0) o = {-o.x, -o.y};
        if (along_dir == 0) o = {o.x + dir.x, o.y + dir.y};
        const P q = at(b, o.x, o.y);
        const int64_t k = rng.in(1, reach), j = rng.in(0, reach);
        out.segment(rng, q, at(q, dir.x * k + o.x * j, dir.y * k + o.y * j));
        break;
    }
    }
}

/* Near misses, each around a segment of its own (of length min_length to max_length), in cells
 * of the given size with the given jitter, far enough apart not to meet; reach as near_miss
 * takes it. */
void misses_in_cells(Rng& rng, size_t n, int64_t cell, int64_t jitter, int64_t min_length, int64_t max_length,
                     int64_t reach, SegmentSet& out)
{
    const int64_t across = static_cast<int64_t>(sqrt(static_cast<double>(n))) + 1;
    for (int64_t c = 0; out.size() < n; ++c) {
        const P a = {kBase + (c % across) * cell + rng.in(0, jitter), kBase + (c / across) * cell + rng.in(0, jitter)};
        const P b = along(a, direction(rng, 40), rng.in(min_length, max_length));
        out.segment(a, b);
        for (int64_t k = rng.in(1, 3); k > 0; --k)
            near_miss(rng, a, b, kMissDistances[rng.in(0, std::size(kMissDistances) - 1)], reach, out);
    }
}

void near_misses(Rng& rng, size_t n, SegmentSet& out) { misses_in_cells(rng, n, 2000, 200, 2, 30, 50, out); }

/* The same near misses beside long segments, each side pointing far away: no end point lies
 * near another's end point unless the miss is between end points, so each kind must be found
 * by the way the search has for it. */
void long_near_misses(Rng& rng, size_t n, SegmentSet& out) { misses_in_cells(rng, n, 40000, 2000, 60, 300, 300, out); }

/* Coordinates from about 2^39 with an extent of 2^40 (or a little less): segments across the
 * whole square, long segments with grid points inside them carrying T-junctions and near
 * misses, a star over the whole square, a shallow bundle across it, and small sets of touches
 * and near misses moved in among them. */
void far_out(Rng& rng, size_t n, SegmentSet& out)
{
    const int64_t extent = rng.chance(50) ? sgk::kNearPairsExtent : sgk::kNearPairsExtent - rng.in(1, 1000);
    const int64_t o = (int64_t{1} << 39) + rng.in(0, int64_t{1} << 20);
    out.segment({o, o}, {o + extent, o + extent});
    out.segment(rng, {o, o + extent}, {o + extent, o});
    const auto on_side = [&](int64_t s) -> P {
        const int64_t t = o + rng.in(0, extent);
        return s == 0 ? P{o, t} : s == 1 ? P{o + extent, t} : s == 2 ? P{t, o} : P{t, o + extent};
    };
    for (size_t k = 0; k < n / 6; ++k) {
        const int64_t s = rng.in(0, 3);
        out.segment(on_side(s), on_side((s + rng.in(1, 3)) % 4));
    }
    for (size_t k = 0; k < n / 12; ++k) {
        const int64_t big = int64_t{1} << 20;
        P dir = {rng.in(big / 4, big), rng.in(-big, big)};
        const int64_t gd = std::gcd(dir.x, dir.y);
        dir = {dir.x / gd, dir.y / gd};
        if (rng.chance(50)) dir = {-dir.y, dir.x};
        const int64_t g = rng.in(4, int64_t{1} << 18);
        const P mid = {o + extent / 2 + rng.in(-extent / 8, extent / 8), o + extent / 2 + rng.in(-extent / 8, extent / 8)};
        const P a = along(mid, dir, -g / 2), b = along(a, dir, g);
        out.segment(a, b);
        const P inner = along(a, dir, rng.in(1, g - 1));
        out.segment(rng, inner, at(inner, rng.in(-1000, 1000), rng.in(-1000, 1000)));
        near_miss(rng, a, b, kMissDistances[rng.in(0, std::size(kMissDistances) - 1)], 1000, out);
    }
    star(rng, {o + extent / 2, o + extent / 2}, extent / 2 - 1, n / 12, out);
    shallow_bundle(rng, n / 12, {o, o + extent / 2}, extent, rng.in(20, 1 << 20), out);
    const auto inside = [&] { return o + rng.in(extent / 16, extent - extent / 16) - kBase; };
    SegmentSet small;
    touches(rng, n / 4, small);
    out.append(small, inside(), inside());
    small = SegmentSet();
    near_misses(rng, n / 4, small);
    out.append(small, inside(), inside());
}

/* Two interleaved spirals (half a turn apart) whose turns lie a few units apart, so each turn
 * runs beside the turns inside and outside it all the way round while all their boxes overlap;
 * with the rounding of the points, neighbouring turns sometimes touch or cross. */
void spirals(Rng& rng, size_t n, SegmentSet& out)
{
    const P centre = {kBase + 50000, kBase + 50000};
    const long double spacing = static_cast<long double>(rng.in(6, 40)), turn = 2 * 3.14159265358979323846L;
    for (int k = 0; k < 2; ++k) {
        std::vector<P> line;
        long double theta = 0;
        while (line.size() < n / 2 + 1) {
            const long double r = 20 + spacing * theta / turn + (k ? spacing / 2 : 0);
            line.push_back({centre.x + std::llround(r * std::cos(theta)), centre.y + std::llround(r * std::sin(theta))});
            theta += static_cast<long double>(rng.in(4, 30)) / r;
        }
        out.polyline(line);
    }
}

/* Short segments on a jittered lattice whose spacing is near the distance at which end points
 * are compared, so that end points fall on both sides of cell borders, in rows and columns. */
void lattice(Rng& rng, size_t n, SegmentSet& out)
{
    const int64_t spacing = rng.in(8, 16), across = static_cast<int64_t>(std::sqrt(static_cast<double>(n))) + 1;
    for (int64_t c = 0; out.size() < n; ++c) {
        const P a = {kBase + (c % across) * spacing + rng.in(-2, 2), kBase + (c / across) * spacing + rng.in(-2, 2)};
        const int64_t dx = rng.in(-6, 6), dy = rng.in(-6, 6);
        out.segment(rng, a, at(a, dx == 0 && dy == 0 ? 1 : dx, dy));
    }
}

struct Generator {
    const char* name;
    void (*make)(Rng&, size_t, SegmentSet&);
};

const Generator kGenerators[] = {
    {"spikes", spikes},   {"crossings", crossings},           {"touches", touches},
    {"collinear", collinear}, {"axis_and_points", axis_and_points}, {"pencils", pencils},
    {"near_misses", near_misses}, {"long_near_misses", long_near_misses}, {"shallow", shallow}, {"far_out", far_out},
    {"spirals", spirals}, {"lattice", lattice},
};

/* Sizes and the seeds each runs with. */
const struct {
    size_t size;
    int seeds;
} kSizes[] = {{30, 5}, {300, 3}, {1500, 1}};

/* ---- The comparison ---- */

std::string describe(const SegmentSet& set, uint32_t i)
{
    const P* s = set.seg(i);
    std::ostringstream text;
    text << i << " (" << s[0].x << ' ' << s[0].y << ", " << s[1].x << ' ' << s[1].y << ")";
    return text.str();
}

struct SearchRun {
    const char* what;
    std::vector<uint32_t> groups, sides;
    bool two_sides;
};

/* Runs the search once and compares it with the pairs brute force wants. */
long double far_limit(const SegmentSet& set)
{
    int64_t minx = INT64_MAX, maxx = INT64_MIN, miny = INT64_MAX, maxy = INT64_MIN;
    for (const P& p : set.points)
        minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    if (set.points.empty()) return kFar;
    return kFar + 6.0L * static_cast<long double>(std::max(maxx - minx, maxy - miny) >> 48);
}

void compare(const SegmentSet& set, const std::vector<Wanted>& wanted, const SearchRun& run)
{
    SCOPED_TRACE(run.what);
    const long double far = far_limit(set);
    const size_t n = set.size();
    std::vector<sgk::NearSegment> segments(n);
    for (size_t i = 0; i < n; ++i) segments[i] = {set.seg(i), run.groups[i], run.sides[i]};
    ASSERT_TRUE(sgk::near_pairs_fit(segments.data(), n));
    const std::vector<Pair> found = sgk::near_segment_pairs(segments.data(), n, run.two_sides);
    const auto left_out = [&](const Pair& p) {
        return run.groups[p.first] == run.groups[p.second] ||
               (run.two_sides && run.sides[p.first] == run.sides[p.second]);
    };
    int faults = 0;
    const auto fault = [&](const std::string& text) {
        if (++faults <= 5) ADD_FAILURE() << text;
    };
    for (size_t k = 0; k < found.size(); ++k) {
        const Pair& p = found[k];
        if (!(p.first < p.second && p.second < n)) fault("pair out of order or range");
        else if (k > 0 && !(found[k - 1] < p)) fault("pairs not strictly ascending");
        else if (left_out(p)) fault("pair of one group or one side: " + describe(set, p.first) + " " + describe(set, p.second));
        else if (const long double d = segment_distance(set.seg(p.first), set.seg(p.second)); d > far) {
            std::ostringstream text;
            text << "pair " << static_cast<double>(d) << " apart: " << describe(set, p.first) << " " << describe(set, p.second);
            fault(text.str());
        }
    }
    for (const Wanted& w : wanted) {
        if (left_out(w.pair) || std::binary_search(found.begin(), found.end(), w.pair)) continue;
        std::ostringstream text;
        text << "missing pair " << describe(set, w.pair.first) << " " << describe(set, w.pair.second) << ", distance "
             << static_cast<double>(w.distance) << (w.acts ? ", a grid test acts on it" : "");
        fault(text.str());
    }
    EXPECT_EQ(faults, 0);
}

void PrintTo(const Generator& generator, std::ostream* out) { *out << generator.name; }

class NearPairsClass : public ::testing::TestWithParam<Generator> {};

TEST_P(NearPairsClass, HoldsEveryActingAndNearPairAndNoFarOne)
{
    const Generator& generator = GetParam();
    size_t sets = 0, pairs = 0;
    for (const auto& size : kSizes)
        for (int seed = 1; seed <= size.seeds; ++seed) {
            SCOPED_TRACE(::testing::Message() << generator.name << " size " << size.size << " seed " << seed);
            Rng rng(static_cast<uint64_t>(seed) * 7919 + size.size);
            SegmentSet set;
            generator.make(rng, size.size, set);
            const size_t n = set.size();
            const std::vector<Wanted> wanted = brute_force(set);
            SearchRun by_line = {"groups by polyline", set.lines, std::vector<uint32_t>(n, 0), false};
            SearchRun two_sides = {"two sides", set.lines, std::vector<uint32_t>(n), true};
            for (uint32_t& s : two_sides.sides) s = static_cast<uint32_t>(rng.in(0, 1));
            SearchRun each_alone = {"each segment its own group", std::vector<uint32_t>(n), two_sides.sides, false};
            std::iota(each_alone.groups.begin(), each_alone.groups.end(), 0u);
            compare(set, wanted, by_line);
            compare(set, wanted, two_sides);
            compare(set, wanted, each_alone);
            ++sets, pairs += wanted.size();
        }
    std::cout << generator.name << ": " << sets << " sets, " << pairs << " pairs that must be found\n";
}

INSTANTIATE_TEST_SUITE_P(Generated, NearPairsClass, ::testing::ValuesIn(kGenerators),
                         [](const ::testing::TestParamInfo<Generator>& info) { return std::string(info.param.name); });

/* ---- The extent check ---- */

TEST(NearPairsFit, ExtentUpToTheLimitOverBothEnds)
{
    const int64_t o = (int64_t{1} << 39) + 12345, e = sgk::kNearPairsExtent;
    struct Case {
        const char* name;
        std::vector<P> points; /* two per segment */
        bool fit;
    };
    const Case cases[] = {
        {"empty", {}, true},
        {"one point", {{o, o}, {o, o}}, true},
        {"extent in x and y", {{o, o}, {o + e, o + e}}, true},
        {"over in x", {{o, o}, {o + e + 1, o}}, false},
        {"over in y", {{o, o + e + 1}, {o, o}}, false},
        {"over between two segments", {{o, o}, {o + 5, o}, {o + e - 3, o}, {o + e + 1, o + 7}}, false},
        {"over by an end point only", {{o + e + 1, o}, {o + 1, o}, {o, o}, {o + 2, o}}, false},
        {"under by one", {{o + 1, o + e}, {o, o + 1}, {o + e, o}, {o + e, o + 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<sgk::NearSegment> segments;
        for (size_t k = 0; k + 1 < c.points.size(); k += 2) segments.push_back({&c.points[k], 0, 0});
        EXPECT_EQ(sgk::near_pairs_fit(segments.data(), segments.size()), c.fit);
    }
}

TEST(NearPairsFit, GeneratedFarSetFitsAndOneUnitMoreDoesNot)
{
    for (int seed = 1; seed <= 2; ++seed) {
        Rng rng(seed);
        SegmentSet set;
        far_out(rng, 300, set);
        int64_t minx = INT64_MAX, maxx = INT64_MIN;
        for (const P& p : set.points) minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
        const auto fits = [](const SegmentSet& s) {
            std::vector<sgk::NearSegment> segments;
            for (size_t i = 0; i < s.size(); ++i) segments.push_back({s.seg(i), static_cast<uint32_t>(i), 0});
            return sgk::near_pairs_fit(segments.data(), segments.size());
        };
        EXPECT_TRUE(fits(set));
        set.segment({maxx - 10, minx + 5}, {minx + sgk::kNearPairsExtent + 1, minx + 5});
        EXPECT_FALSE(fits(set));
    }
}

}  // namespace
