/* Relation engine throughput beside GEOS: a wavy polygon of 1e5 vertices related to 1e4 small
 * squares lying inside it, across its boundary and outside it (within its envelope), through
 * SgsShapeFindRelation3 with the polygon staged once, through SgShapeFindRelation staging it
 * on every call, and through GEOS's prepared intersects and plain relate; and two lines of n
 * vertices sharing half their segments, whose time should grow linearly with n. */
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <math.h>

#include <random>
#include <string>
#include <vector>

#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace relbench {

constexpr double kCentre = 5e6;

SgShape* make(int entity, const std::vector<SgSimpleIntPoint>& pts)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    SgsShapeAllocate(s, static_cast<int32_t>(pts.size()), 0, 0);
    for (size_t i = 0; i < pts.size(); ++i) s->points[i] = pts[i];
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = static_cast<int16_t>(entity);
    SgsShapeVerify(s);
    return s;
}

/* A wavy ring around the centre, counter-clockwise: radii 2.2e6 .. 3.8e6 in five lobes with
 * a little noise, segments of about 200 units, like a digitised coastline. */
std::vector<SgSimpleIntPoint> star_ring(int n, std::vector<double>* radii)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(-100, 100);
    std::vector<SgSimpleIntPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = 3e6 + 8e5 * sin(5 * a) + noise(rng);
        radii->push_back(r);
        pts.push_back({static_cast<int64_t>(kCentre + r * cos(a)), static_cast<int64_t>(kCentre + r * sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

std::vector<SgSimpleIntPoint> square(double cx, double cy, double half)
{
    const int64_t x0 = static_cast<int64_t>(cx - half), y0 = static_cast<int64_t>(cy - half);
    const int64_t x1 = static_cast<int64_t>(cx + half), y1 = static_cast<int64_t>(cy + half);
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

std::string wkt(const SgShape* s)
{
    std::string t = s->entity & SG_ENTITY_AREA ? "POLYGON ((" : "LINESTRING (";
    for (int32_t i = 0; i < s->numpts; ++i)
        t += (i ? ", " : "") + std::to_string(s->points[i].x) + " " + std::to_string(s->points[i].y);
    return t + (s->entity & SG_ENTITY_AREA ? "))" : ")");
}

enum Place { kInside, kAcross, kOutside };

/* The polygon, 1e4 squares at each place, and their GEOS copies. */
struct Scene {
    SgShape* polygon = nullptr;
    std::vector<SgShape*> small[3];
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSGeometry* gpolygon = nullptr;
    const GEOSPreparedGeometry* prepared = nullptr;
    std::vector<GEOSGeometry*> gsmall[3];

    Scene()
    {
        std::vector<double> radii;
        const int n = 100000;
        polygon = make(SG_ENTITY_AREA, star_ring(n, &radii));
        GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
        gpolygon = GEOSWKTReader_read_r(geos, reader, wkt(polygon).c_str());
        prepared = GEOSPrepare_r(geos, gpolygon);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> angle(0, 2 * M_PI), inner(0, 1.5e6), unit(0, 1);
        for (int k = 0; k < 10000; ++k) {
            const double a = angle(rng), r = inner(rng);
            add(reader, kInside, square(kCentre + r * cos(a), kCentre + r * sin(a), 2000));
            /* centred on a vertex of the ring, so the square straddles the boundary */
            const int v = static_cast<int>(unit(rng) * n) % n;
            const double va = 2 * M_PI * v / n;
            add(reader, kAcross, square(kCentre + radii[v] * cos(va), kCentre + radii[v] * sin(va), 2000));
            /* in a bay between two lobes (radius 2.2e6 there), within the polygon's envelope */
            const double ba = M_PI * (0.3 + 0.4 * static_cast<int>(unit(rng) * 5)) + 0.02 * (unit(rng) - 0.5);
            const double br = 2.6e6 + 2e5 * unit(rng);
            add(reader, kOutside, square(kCentre + br * cos(ba), kCentre + br * sin(ba), 2000));
        }
        GEOSWKTReader_destroy_r(geos, reader);
    }
    void add(GEOSWKTReader* reader, Place p, const std::vector<SgSimpleIntPoint>& pts)
    {
        small[p].push_back(make(SG_ENTITY_AREA, pts));
        gsmall[p].push_back(GEOSWKTReader_read_r(geos, reader, wkt(small[p].back()).c_str()));
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void BM_FindRelation3StagedPolygon(benchmark::State& state)
{
    Scene& sc = scene();
    const auto& shapes = sc.small[state.range(0)];
    SgStagedShape poly = {};
    poly.shape = sc.polygon;
    SgStagedShape first = {};
    first.shape = shapes[0];
    SgRelationMatrix m;
    SgRelationMask mask;
    SgsShapeFindRelation3(&first, &poly, &m, &mask); /* stages the polygon once */
    SgsFree(first.block);
    size_t k = 0;
    for (auto _ : state) {
        SgStagedShape s = {};
        s.shape = shapes[k++ % shapes.size()];
        if (SgsShapeFindRelation3(&s, &poly, &m, &mask) != SG_SUCCESS) state.SkipWithError("relation failed");
        benchmark::DoNotOptimize(mask);
        SgsFree(s.block);
    }
    SgsFree(poly.block);
}

void BM_FindRelationPlain(benchmark::State& state)
{
    Scene& sc = scene();
    const auto& shapes = sc.small[state.range(0)];
    SgRelationMatrix m;
    SgRelationMask mask;
    size_t k = 0;
    for (auto _ : state) {
        if (SgShapeFindRelation(shapes[k++ % shapes.size()], sc.polygon, &m, &mask) != SG_SUCCESS)
            state.SkipWithError("relation failed");
        benchmark::DoNotOptimize(mask);
    }
}

void BM_GeosPreparedIntersects(benchmark::State& state)
{
    Scene& sc = scene();
    const auto& shapes = sc.gsmall[state.range(0)];
    size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(GEOSPreparedIntersects_r(sc.geos, sc.prepared, shapes[k++ % shapes.size()]));
}

void BM_GeosRelate(benchmark::State& state)
{
    Scene& sc = scene();
    const auto& shapes = sc.gsmall[state.range(0)];
    size_t k = 0;
    for (auto _ : state) {
        char* m = GEOSRelate_r(sc.geos, shapes[k++ % shapes.size()], sc.gpolygon);
        benchmark::DoNotOptimize(m);
        GEOSFree_r(sc.geos, m);
    }
}

/* Arguments: 0 inside, 1 across the boundary, 2 outside (in a bay, the envelopes meet). */
BENCHMARK(BM_FindRelation3StagedPolygon)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindRelationPlain)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeosPreparedIntersects)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
/* GEOS relates without preparation and takes seconds per pair against this polygon. */
BENCHMARK(BM_GeosRelate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

/* Two zigzag lines of n vertices that share their first n/2 segments and then part. */
void BM_LinesSharingHalf(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<SgSimpleIntPoint> a, b;
    for (int i = 0; i < n; ++i) {
        const int64_t x = 1000 + 10 * static_cast<int64_t>(i);
        a.push_back({x, 1000 + (i % 2) * 10});
        b.push_back({x, i < n / 2 ? 1000 + (i % 2) * 10 : 2000 + (i % 2) * 10});
    }
    SgShape* la = make(SG_ENTITY_LINE, a);
    SgShape* lb = make(SG_ENTITY_LINE, b);
    SgRelationMatrix m;
    SgRelationMask mask;
    for (auto _ : state) {
        if (SgShapeFindRelation(la, lb, &m, &mask) != SG_SUCCESS) state.SkipWithError("relation failed");
        benchmark::DoNotOptimize(mask);
    }
    state.SetComplexityN(n);
    SgShapeFree(la);
    SgShapeFree(lb);
}
BENCHMARK(BM_LinesSharingHalf)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

/* A zigzag line along the first half of one of n vertices, its segments cut at their
 * midpoints (plain lines sharing no segment, so the cover is followed segment by segment). */
void BM_LineWithinLine(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<SgSimpleIntPoint> a, b;
    for (int i = 0; i < n; ++i) {
        const int64_t x = 1000 + 10 * static_cast<int64_t>(i);
        b.push_back({x, 1000 + (i % 2) * 10});
        if (i > n / 2) continue;
        if (i > 0) a.push_back({x - 5, 1005});
        a.push_back(b.back());
    }
    SgShape* la = make(SG_ENTITY_LINE, a);
    SgShape* lb = make(SG_ENTITY_LINE, b);
    SgRelationMatrix m;
    SgRelationMask mask;
    for (auto _ : state) {
        if (SgShapeFindRelation(la, lb, &m, &mask) != SG_SUCCESS) state.SkipWithError("relation failed");
        if (!(mask & SG_REL_WITHIN)) state.SkipWithError("not within");
        benchmark::DoNotOptimize(mask);
    }
    state.SetComplexityN(n);
    SgShapeFree(la);
    SgShapeFree(lb);
}
BENCHMARK(BM_LineWithinLine)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

/* Two neighbours along a zigzag border of n vertices, the second's vertices at the midpoints
 * of the first's border segments: every vertex of each lies inside a segment of the other. */
void BM_NeighboursInterleaved(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<SgSimpleIntPoint> border, shifted;
    for (int i = 0; i < n; ++i) border.push_back({1000 + 20 * static_cast<int64_t>(i), 100000 + (i % 2) * 20});
    for (int i = 0; i + 1 < n; ++i) shifted.push_back({border[i].x + 10, 100010});
    const int64_t right = border.back().x;
    std::vector<SgSimpleIntPoint> below = {{1000, 1000}, {right, 1000}}, above;
    for (int i = n - 1; i >= 0; --i) below.push_back(border[i]);
    below.push_back(below.front());
    above.push_back(border.front());
    for (const SgSimpleIntPoint& p : shifted) above.push_back(p);
    above.push_back(border.back());
    above.push_back({right, 200000});
    above.push_back({1000, 200000});
    above.push_back(above.front());
    SgShape* a = make(SG_ENTITY_AREA, below);
    SgShape* b = make(SG_ENTITY_AREA, above);
    SgRelationMatrix m;
    SgRelationMask mask;
    for (auto _ : state) {
        if (SgShapeFindRelation(a, b, &m, &mask) != SG_SUCCESS) state.SkipWithError("relation failed");
        benchmark::DoNotOptimize(mask);
    }
    state.SetComplexityN(n);
    SgShapeFree(a);
    SgShapeFree(b);
}
BENCHMARK(BM_NeighboursInterleaved)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

} // namespace relbench
