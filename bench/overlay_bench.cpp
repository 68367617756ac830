// The overlay engines beside GEOS on the same coordinates: the area overlay (SgsOverlay) and
// the area union (SgsUnionAreas) against GEOSIntersection_r and GEOSUnion_r on pairs of wiggly
// star polygons of 1e3 to 1e5 vertices (overlapping by half, one nested in the other, one
// shifted by a unit) and on a comb crossed by a strip (about n crossings); the line overlay
// (SgsLinearOverlay) against GEOSIntersection_r on two zigzag lines. The target is at most half
// of GEOS's time. GEOS geometries are built outside the timed loop, as are our shapes.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay.h"

namespace {

using Ring = std::vector<SgSimpleIntPoint>;

// n vertices at increasing angles around (c, c) at radii wandering by a few vertex spacings.
Ring star(int n, double c, double radius, unsigned seed)
{
    std::mt19937 rng(seed);
    // With radius 1e7 and n = 1000 the step is about 62832, so radii vary by at most about 188500,
    // under 2 percent; more vertices make the wiggle smaller in proportion.
    const double step = 2 * M_PI * radius / n;
    std::uniform_real_distribution<double> wiggle(-3 * step, 3 * step);
    Ring pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = radius + wiggle(rng);
        pts.push_back({static_cast<int64_t>(c + r * std::cos(a)), static_cast<int64_t>(c + r * std::sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

// The ring is taken by value, so the caller's copy is untouched. The closing point moves with the
// others and the result stays closed.
Ring shifted(Ring r, int64_t dx, int64_t dy)
{
    for (auto& p : r) p.x += dx, p.y += dy;
    return r;
}

// A comb of n / 2 teeth 8 wide between y 20 and 40, counterclockwise, and a strip across them.
Ring comb(int n)
{
    // At least one tooth is made even for tiny n. For n = 1000 there are 500 teeth, the base runs
    // from x 10 to 4010, and the ring has 2 + 2 * 500 + 2 = 1004 points.
    const int teeth = std::max(1, n / 2);
    Ring r = {{10, 10}, {10 + 8 * static_cast<int64_t>(teeth), 10}};
    // Teeth are laid from right to left because the base was drawn left to right; this order keeps
    // the ring counterclockwise and free of crossings. Each pass adds the valley to the right of a
    // tooth, then its tip: k = 499 gives (4010, 20) and (4006, 40).
    for (int k = teeth - 1; k >= 0; --k) {
        r.push_back({10 + 8 * k + 8, 20});
        r.push_back({10 + 8 * k + 4, 40});
    }
    r.push_back({10, 20});
    r.push_back({10, 10});
    return r;
}

Ring strip(int n)
{
    // The tooth count must match the one in comb. The strip then sticks out 5 units on the left
    // and 10 on the right, and its long edges at y 25 and 35 lie between valleys and tips. Both
    // sides of a tooth cross both edges, four crossings per tooth, or 2000 at n = 1000.
    const int64_t w = 8 * std::max(1, n / 2) + 20;
    return {{5, 25}, {w, 25}, {w, 35}, {5, 35}, {5, 25}};
}

SgShape* shape_from(int entity, const Ring& pts)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    SgsShapeAllocate(s, static_cast<int32_t>(pts.size()), 0, 0);
    std::copy(pts.begin(), pts.end(), s->points);
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = static_cast<int16_t>(entity);
    // The envelope starts inverted so that the first point sets all four bounds. It is filled here
    // by hand because these shapes go to the engines without a verification pass.
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const auto& p : pts) {
        e.minx = std::min(e.minx, p.x), e.miny = std::min(e.miny, p.y);
        e.maxx = std::max(e.maxx, p.x), e.maxy = std::max(e.maxy, p.y);
    }
    s->envelope = e;
    return s;
}

// The line string or linear ring takes ownership of the sequence, and the polygon takes ownership
// of the ring, so the caller destroys just the returned geometry. The coordinates are far below
// 2^53 and convert to double exactly.
GEOSGeometry* geos_from(GEOSContextHandle_t h, int entity, const Ring& pts)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (size_t i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), static_cast<double>(pts[i].x), static_cast<double>(pts[i].y));
    if (entity == SG_ENTITY_LINE) return GEOSGeom_createLineString_r(h, seq);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
}

enum Pairing { kHalf, kNested, kOneUnit, kComb, kZigzag };

// Builds both input rings once, so that our engines and GEOS work on identical coordinates for the
// same pairing and n. Every pairing except kZigzag keeps the area entity.
struct Fixture {
    Ring a, b;
    int entity = SG_ENTITY_AREA;
    explicit Fixture(Pairing kind, int n)
    {
        const double radius = 1e7;
        switch (kind) {
        case kHalf:
            a = star(n, 2e7, radius, 1);
            // Moving the second star by one radius puts its centre on the first one's outline,
            // roughly.
            b = shifted(star(n, 2e7, radius, 2), static_cast<int64_t>(radius), 0);
            break;
        case kNested:
            a = star(n, 2e7, radius, 1);
            // The inner star reaches about 5.09e6 at n = 1000 while the outer one never comes
            // below about 9.81e6, so the boundaries do not meet.
            b = star(n, 2e7, radius / 2, 2);
            break;
        case kOneUnit:
            a = star(n, 2e7, radius, 1);
            // Each edge of the copy runs parallel to its original at a distance of at most about
            // 1.4 units.
            b = shifted(a, 1, 1);
            break;
        case kComb:
            a = comb(n);
            b = strip(n);
            break;
        case kZigzag:
            entity = SG_ENTITY_LINE;
            // The lines rise and fall in opposite phase, two units apart in x. Segment k of one
            // crosses segment k of the other at a whole-number point, first (4, 16), then (8, 6),
            // which makes n - 1 crossings. The rings stay open here, with n points each.
            for (int k = 0; k < n; ++k) {
                a.push_back({1 + 4 * static_cast<int64_t>(k), k % 2 ? 21 : 1});
                b.push_back({3 + 4 * static_cast<int64_t>(k), k % 2 ? 1 : 21});
            }
            break;
        }
    }
};

void label(benchmark::State& state, int n)
{
    // Items count the requested n and not the stored points, so rates of our engines and GEOS
    // compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_SgsOverlay(benchmark::State& state, Pairing kind)
{
    const int n = static_cast<int>(state.range(0));
    const Fixture f(kind, n);
    SgShape *a = shape_from(f.entity, f.a), *b = shape_from(f.entity, f.b);
    for (auto _ : state) {
        SgOverlayResult r = {};
        const SgStatus st = SgsOverlay(a, b, &r, 0.5, 1e12);
        if (st) state.SkipWithError("overlay failed");
        // The result block is released inside the loop, so its cost is part of the time, as
        // destroying the result is in BM_Geos.
        SgsFreeOverlay(&r.block);
    }
    label(state, n);
    SgShapeFree(a);
    SgShapeFree(b);
}

void BM_SgsUnionAreas(benchmark::State& state, Pairing kind)
{
    const int n = static_cast<int>(state.range(0));
    const Fixture f(kind, n);
    SgShape *a = shape_from(f.entity, f.a), *b = shape_from(f.entity, f.b), *u = nullptr;
    // One output shape serves all iterations, unlike the GEOS union, which builds a new geometry
    // each time.
    SgShapeCreate(nullptr, &u);
    for (auto _ : state) {
        if (SgsUnionAreas(a, b, u)) state.SkipWithError("union failed");
    }
    label(state, n);
    SgShapeFree(a);
    SgShapeFree(b);
    SgShapeFree(u);
}

void BM_SgsLinearOverlay(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Fixture f(kZigzag, n);
    SgShape *a = shape_from(f.entity, f.a), *b = shape_from(f.entity, f.b);
    for (auto _ : state) {
        SgOverlayResult r = {};
        SgShape* points = nullptr;
        if (SgsLinearOverlay(a, b, &r, &points)) state.SkipWithError("line overlay failed");
        SgsFreeOverlay(&r.block);
    }
    label(state, n);
    SgShapeFree(a);
    SgShapeFree(b);
}

// GEOS on the same coordinates: intersection (the overlay's counterpart) or union.
void BM_Geos(benchmark::State& state, Pairing kind, bool uni)
{
    const int n = static_cast<int>(state.range(0));
    const Fixture f(kind, n);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry *a = geos_from(h, f.entity, f.a), *b = geos_from(h, f.entity, f.b);
    for (auto _ : state) {
        GEOSGeometry* r = uni ? GEOSUnion_r(h, a, b) : GEOSIntersection_r(h, a, b);
        // GEOS returns null when an operation throws, so only a real result is destroyed.
        if (!r) state.SkipWithError("GEOS failed");
        else GEOSGeom_destroy_r(h, r);
    }
    label(state, n);
    GEOSGeom_destroy_r(h, a);
    GEOSGeom_destroy_r(h, b);
    GEOS_finish_r(h);
}

// One use registers four benchmarks, each at 1000, 10000 and 100000 vertices: our overlay beside
// the GEOS intersection, and our union beside the GEOS union. The last registration has no
// semicolon, so the use supplies it.
#define OVERLAY_PAIR(name, kind)                                                                                     \
    BENCHMARK_CAPTURE(BM_SgsOverlay, name, kind)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_Geos, intersection_##name, kind, false)                                                     \
        ->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);                                  \
    BENCHMARK_CAPTURE(BM_SgsUnionAreas, name, kind)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_Geos, union_##name, kind, true)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)

OVERLAY_PAIR(half_overlap, kHalf);
OVERLAY_PAIR(nested, kNested);
OVERLAY_PAIR(shifted_one_unit, kOneUnit);
OVERLAY_PAIR(comb_and_strip, kComb);

BENCHMARK(BM_SgsLinearOverlay)->Arg(10000)->Unit(benchmark::kMillisecond);
// This is the GEOS side of the line overlay, on the same zigzags with 9999 crossings.
BENCHMARK_CAPTURE(BM_Geos, intersection_zigzag_lines, kZigzag, false)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
