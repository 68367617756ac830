// The overlay operations beside GEOS on the same coordinates: SgShapeIntersect,
// SgShapeDifference, SgShapeUnion and SgShapeClip against GEOSIntersection_r, GEOSDifference_r,
// GEOSUnion_r and GEOSClipByRect_r, on two wiggly star polygons of 1e4 vertices overlapping by
// half, and per call on 1e4 pairs of 20-vertex polygons. Near misses (envelopes meet, areas do
// not) cost the intersection a second overlay of the boundaries. Near-coincident edges may
// send the area union down its resolution ladder: its time beside one engine call counts the
// engine calls. The target is at most half of GEOS's time. Union and symmetric difference also
// run at 1e3, 4e3, 1e4 and 4e4 vertices on four families of star pairs whose boundaries cross
// all the way round, the second star turned by half a vertex spacing where it has a phase:
// spiky stars (spikes a few vertex spacings deep), random-walk stars (radii wandering by random
// steps), deep stars (every other vertex a random 5 to 100 % of the radius) and random-radius
// stars (every vertex so). The spikes of the last two reach near the centre, so nearly all edge
// boxes of the pair overlap one another, and at 4e4 vertices their tips crowd within a few
// units there: crossings round onto the grid and tips touch. All four should grow no faster
// than n log n. Where GEOS refuses an operation (it throws on invalid input) its benchmark
// reports the refusal instead of a time; where it accepts invalid input the label says so.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_ops.h"

namespace {

using Ring = std::vector<SgSimpleIntPoint>;

// n vertices around (cx, cy) at angles 2 pi (i + phase) / n, vertex i at radius radius_of(i)
// (called once per vertex in order, so generators drawing random numbers stay reproducible),
// closed.
template <class RadiusOf> Ring ring_around(int n, double cx, double cy, double phase, RadiusOf radius_of)
{
    Ring pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i + phase) / n, r = radius_of(i);
        pts.push_back({static_cast<int64_t>(cx + r * std::cos(a)), static_cast<int64_t>(cy + r * std::sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

// n vertices at increasing angles around (cx, cy) at radii wandering by a few vertex spacings
// (at most a quarter of the radius, so the ring stays simple).
Ring star(int n, double cx, double cy, double radius, std::mt19937& rng)
{
    const double step = std::min(2 * M_PI * radius / n, radius / 12);
    std::uniform_real_distribution<double> wiggle(-3 * step, 3 * step);
    return ring_around(n, cx, cy, 0, [&](int) { return radius + wiggle(rng); });
}

SgShape* shape_from(const Ring& pts) { return bench_support::area_from_ring(pts); }

GEOSGeometry* geos_from(GEOSContextHandle_t h, const Ring& pts)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (size_t i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), static_cast<double>(pts[i].x), static_cast<double>(pts[i].y));
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
}

// n vertices around (cx, cy) at angles 2 pi (i + phase) / n: every other one on the radius, the
// others a random 2 to 4 vertex spacings inside it.
Ring spiky_star(int n, double cx, double cy, double radius, double phase, std::mt19937& rng)
{
    const double step = 2 * M_PI * radius / n;
    std::uniform_real_distribution<double> depth(2 * step, 4 * step);
    return ring_around(n, cx, cy, phase, [&](int i) { return (i % 2) ? radius - depth(rng) : radius; });
}

// n vertices around (cx, cy) whose radius walks by random steps of up to two vertex spacings,
// held within a tenth of the radius.
Ring walk_star(int n, double cx, double cy, double radius, std::mt19937& rng)
{
    const double step = 2 * M_PI * radius / n;
    std::uniform_real_distribution<double> move(-2 * step, 2 * step);
    double r = radius;
    return ring_around(n, cx, cy, 0, [&](int) { return r = std::clamp(r + move(rng), 0.9 * radius, 1.1 * radius); });
}

// n vertices around (cx, cy) at angles 2 pi (i + phase) / n at a random 5 to 100 % of the
// radius, so the spikes reach near the centre; with every_other, only the odd vertices, the
// even ones on the radius.
Ring deep_star(int n, double cx, double cy, double radius, double phase, bool every_other, std::mt19937& rng)
{
    std::uniform_real_distribution<double> depth(0.05 * radius, radius);
    return ring_around(n, cx, cy, phase, [&](int i) { return every_other && i % 2 == 0 ? radius : depth(rng); });
}

enum Op { kIntersect, kDifference, kUnion, kClip, kSymDifference };
// The growth families come last: their benchmarks take the vertex count as argument.
enum Pairs { kLarge, kSmall, kNearMiss, kNearCoincident, kSpikyStars, kWalkStars, kDeepStars, kRandomRadiusStars };

struct Pair {
    Ring a, b;
};

// The pairs of a benchmark: one large pair, 1e4 small ones, 1e4 near misses (two triangles
// across a diagonal whose envelopes overlap), one pair of near-coincident polygons, or one pair
// of spiky, random-walk, deep or random-radius stars of n vertices each. The deep and
// random-radius stars have a radius of 2e5 units: at 4e4 vertices neighbouring tips near the
// centre lie one or two units apart, and some two to four thousand vertices lie within a unit
// of the other star's boundary. Each star is still a valid polygon to GEOS at every size.
std::vector<Pair> pairs(Pairs kind, int n = 0)
{
    std::mt19937 rng(7);
    std::vector<Pair> out;
    switch (kind) {
    case kLarge: {
        Ring a = star(10000, 2e7, 2e7, 1e7, rng);
        Ring b = star(10000, 2e7, 2e7, 1e7, rng);
        for (auto& p : b) p.x += 10000000;
        out.push_back({a, b});
        break;
    }
    case kSmall:
        for (int i = 0; i < 10000; ++i) {
            Ring a = star(20, 1000, 1000, 500, rng);
            Ring b = star(20, 1250, 1100, 500, rng);
            out.push_back({a, b});
        }
        break;
    case kNearMiss:
        for (int i = 0; i < 10000; ++i) {
            const int64_t s = 100 + i % 900;
            out.push_back({{{1, 1}, {s, 1}, {1, s}, {1, 1}}, {{s + 1, 2}, {s + 1, s + 1}, {2, s + 1}, {s + 1, 2}}});
        }
        break;
    case kNearCoincident: {
        Ring a = star(1000, 2e6, 2e6, 1e6, rng);
        Ring b = a;
        for (size_t i = 0; i + 1 < b.size(); i += 2) b[i].x += 1;
        b.back() = b.front();
        out.push_back({a, b});
        break;
    }
    case kSpikyStars:
        out.push_back({spiky_star(n, 2e7, 2e7, 1e7, 0, rng), spiky_star(n, 2e7, 2e7, 1e7, 0.5, rng)});
        break;
    case kWalkStars:
        out.push_back({walk_star(n, 2e7, 2e7, 1e7, rng), walk_star(n, 2e7, 2e7, 1e7, rng)});
        break;
    case kDeepStars:
    case kRandomRadiusStars: {
        const bool every_other = kind == kDeepStars;
        Ring a = deep_star(n, 3e5, 3e5, 2e5, 0, every_other, rng);
        out.push_back({a, deep_star(n, 3e5, 3e5, 2e5, 0.5, every_other, rng)});
        break;
    }
    }
    return out;
}

// The vertex count of a growth benchmark's pair, its argument; 0 for the others.
int size_of(const benchmark::State& state, Pairs kind)
{
    return kind >= kSpikyStars ? static_cast<int>(state.range(0)) : 0;
}

void BM_Ours(benchmark::State& state, Op op, Pairs kind)
{
    std::vector<std::pair<SgShape*, SgShape*>> shapes;
    for (const Pair& p : pairs(kind, size_of(state, kind))) shapes.push_back({shape_from(p.a), shape_from(p.b)});
    SgShape* r = nullptr;
    SgShapeCreate(nullptr, &r);
    size_t k = 0;
    for (auto _ : state) {
        auto [a, b] = shapes[k++ % shapes.size()];
        SgStatus st = 0;
        switch (op) {
        case kIntersect: {
            int32_t count = 0;
            SgShape** list = nullptr;
            st = SgShapeIntersect(a, b, &count, &list);
            SgShapeFreeArray(count, list);
            break;
        }
        case kDifference: st = SgShapeDifference(a, b, r); break;
        case kUnion: st = SgShapeUnion(a, b, r); break;
        case kSymDifference: st = SgShapeSymmetricalDifference(a, b, r); break;
        case kClip: {
            const SgEnvelope e = {static_cast<double>(b->envelope.minx), static_cast<double>(b->envelope.miny),
                                  static_cast<double>(b->envelope.maxx), static_cast<double>(b->envelope.maxy)};
            st = SgShapeClip(a, &e, r);
            break;
        }
        }
        if (st) state.SkipWithError("operation failed");
    }
    state.counters["points"] = r->numpts;
    SgShapeFree(r);
    for (auto [a, b] : shapes) SgShapeFree(a), SgShapeFree(b);
}

// The last message GEOS reported through a context, the text of the exception behind a null
// result.
void keep_geos_message(const char* message, void* last)
{
    *static_cast<std::string*>(last) = message;
}

// What GEOS says is wrong with the inputs of a pair ("first input: Self-intersection[x y]"),
// empty where both are valid.
std::string geos_invalid_inputs(GEOSContextHandle_t h, GEOSGeometry* a, GEOSGeometry* b)
{
    std::string out;
    const std::pair<const char*, GEOSGeometry*> inputs[] = {{"first input", a}, {"second input", b}};
    for (auto [which, g] : inputs) {
        if (GEOSisValid_r(h, g) == 1) continue;
        char* reason = GEOSisValidReason_r(h, g);
        out += (out.empty() ? "" : "; ") + std::string(which) + ": " + (reason ? reason : "not valid");
        GEOSFree_r(h, reason);
    }
    return out;
}

void BM_Geos(benchmark::State& state, Op op, Pairs kind)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::string message;
    GEOSContext_setErrorMessageHandler_r(h, keep_geos_message, &message);
    std::vector<std::pair<GEOSGeometry*, GEOSGeometry*>> geoms;
    for (const Pair& p : pairs(kind, size_of(state, kind))) geoms.push_back({geos_from(h, p.a), geos_from(h, p.b)});
    // The growth pairs are checked once: GEOS may refuse invalid input or run on it regardless.
    const std::string invalid = size_of(state, kind) ? geos_invalid_inputs(h, geoms[0].first, geoms[0].second) : "";
    size_t k = 0;
    int points = 0;
    for (auto _ : state) {
        auto [a, b] = geoms[k++ % geoms.size()];
        GEOSGeometry* r = nullptr;
        switch (op) {
        case kIntersect: r = GEOSIntersection_r(h, a, b); break;
        case kDifference: r = GEOSDifference_r(h, a, b); break;
        case kUnion: r = GEOSUnion_r(h, a, b); break;
        case kSymDifference: r = GEOSSymDifference_r(h, a, b); break;
        case kClip: {
            double x0, y0, x1, y1;
            GEOSGeom_getXMin_r(h, b, &x0), GEOSGeom_getYMin_r(h, b, &y0);
            GEOSGeom_getXMax_r(h, b, &x1), GEOSGeom_getYMax_r(h, b, &y1);
            r = GEOSClipByRect_r(h, a, x0, y0, x1, y1);
            break;
        }
        }
        if (!r) {
            std::string why = "GEOS refused the operation: " + (message.empty() ? std::string("no result") : message);
            if (!invalid.empty()) why += " (inputs not valid to GEOS: " + invalid + ")";
            state.SkipWithError(why.c_str());
            break;
        }
        points = GEOSGetNumCoordinates_r(h, r);
        GEOSGeom_destroy_r(h, r);
    }
    if (!invalid.empty() && !state.error_occurred()) state.SetLabel("timed on inputs not valid to GEOS: " + invalid);
    state.counters["points"] = points;
    for (auto [a, b] : geoms) GEOSGeom_destroy_r(h, a), GEOSGeom_destroy_r(h, b);
    GEOS_finish_r(h);
}

// One engine call on the near-coincident pair, beside SgShapeUnion on it above.
void BM_OneEngineUnion(benchmark::State& state)
{
    const Pair p = pairs(kNearCoincident)[0];
    SgShape *a = shape_from(p.a), *b = shape_from(p.b), *u = nullptr;
    SgShapeCreate(nullptr, &u);
    for (auto _ : state)
        if (SgsUnionAreas(a, b, u)) state.SkipWithError("union failed");
    SgShapeFree(a), SgShapeFree(b), SgShapeFree(u);
}

#define OPS_PAIR(op, kind, name)                                                                              \
    BENCHMARK_CAPTURE(BM_Ours, name, op, kind)->Unit(benchmark::kMicrosecond);                             \
    BENCHMARK_CAPTURE(BM_Geos, name, op, kind)->Unit(benchmark::kMicrosecond)

OPS_PAIR(kIntersect, kLarge, intersect_1e4_vertices);
OPS_PAIR(kDifference, kLarge, difference_1e4_vertices);
OPS_PAIR(kUnion, kLarge, union_1e4_vertices);
OPS_PAIR(kClip, kLarge, clip_1e4_vertices);
OPS_PAIR(kIntersect, kSmall, intersect_20_vertices);
OPS_PAIR(kDifference, kSmall, difference_20_vertices);
OPS_PAIR(kUnion, kSmall, union_20_vertices);
OPS_PAIR(kClip, kSmall, clip_20_vertices);
OPS_PAIR(kIntersect, kNearMiss, intersect_near_miss);
OPS_PAIR(kUnion, kNearCoincident, union_near_coincident);

// Growth with the vertex count: one pair of n vertices each.
#define GROWTH_PAIR(op, kind, name)                                                                           \
    BENCHMARK_CAPTURE(BM_Ours, name, op, kind)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_Geos, name, op, kind)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)

GROWTH_PAIR(kUnion, kSpikyStars, union_spiky_stars);
GROWTH_PAIR(kSymDifference, kSpikyStars, symdifference_spiky_stars);
GROWTH_PAIR(kUnion, kWalkStars, union_walk_stars);
GROWTH_PAIR(kSymDifference, kWalkStars, symdifference_walk_stars);
GROWTH_PAIR(kUnion, kDeepStars, union_deep_stars);
GROWTH_PAIR(kSymDifference, kDeepStars, symdifference_deep_stars);
GROWTH_PAIR(kUnion, kRandomRadiusStars, union_random_radius_stars);
GROWTH_PAIR(kSymDifference, kRandomRadiusStars, symdifference_random_radius_stars);
BENCHMARK(BM_OneEngineUnion)->Unit(benchmark::kMicrosecond);

} // namespace
