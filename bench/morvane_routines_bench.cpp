// The morvane library's own shape routines beside the ones they mirror, inside one stand-in
// call: verification of star-shaped polygons (context against kernel), the relation test of
// two overlapping star polygons beside GEOSRelate, and the WKB reader of a star polygon
// (context against kernel). Built into morvane_bench; run by hand.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "oracle/oci/oci_harness.h"
#include "oracle/shape_routines.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/wkb.h"

namespace {

// The static initialiser runs JXS_init_ctx on the first call only, so the context benchmarks share
// one context and one begun call.
ExtProcInfo* context()
{
    static ExtProcInfo* ctx = JXS_init_ctx(ocih_call_begin());
    return ctx;
}

// n vertices at increasing angles around (cx, cy), radii wandering a few vertex spacings.
std::vector<SgSimpleIntPoint> star(int n, double cx, double cy, unsigned seed)
{
    std::mt19937 rng(seed);
    // The step is the arc between neighbouring vertices. At n = 1000 it is about 6283, so radii
    // stray at most about 18850 from 1e6, under 2 percent. Radii stay positive while the angle
    // rises, so the ring does not wind back over itself, and a fixed seed gives both variants of a
    // benchmark the same polygon.
    const double big = 1e6, step = 2 * M_PI * big / n;
    std::uniform_real_distribution<double> wiggle(-3 * step, 3 * step);
    std::vector<SgSimpleIntPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = big + wiggle(rng);
        pts.push_back({static_cast<int64_t>(cx + r * std::cos(a)), static_cast<int64_t>(cy + r * std::sin(a))});
    }
    // Repeating the first vertex closes the ring, so callers get n + 1 points.
    pts.push_back(pts.front());
    return pts;
}

// The caller owns the result and releases it with SgShapeFree. Only the points, their count and
// the entity are set here; the benchmarks run SgsShapeVerify on the shape before timing anything.
SgShape* area_from(const std::vector<SgSimpleIntPoint>& pts)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    // std::copy below does not check capacity, so the allocation must cover the whole ring,
    // closing point included.
    SgsShapeAllocate(s, static_cast<int32_t>(pts.size()) + 8, 0, 0);
    std::copy(pts.begin(), pts.end(), s->points);
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = SG_ENTITY_AREA;
    return s;
}

void verify(benchmark::State& state, bool with_context)
{
    SgShape* s = area_from(star(static_cast<int>(state.range(0)), 2e6, 2e6, 1));
    // An error set before the loop makes the loop run zero times, while the code after it still
    // runs and frees the shape.
    if (SgsShapeVerify(s) != 0) state.SkipWithError("polygon not valid");
    for (auto _ : state) benchmark::DoNotOptimize(with_context ? Sg_ShapeVerify(context(), s) : SgsShapeVerify(s));
    // Items are stored points, so n = 1000 counts 1001 per iteration.
    state.SetItemsProcessed(state.iterations() * s->numpts);
    SgShapeFree(s);
}
void BM_VerifyKernel(benchmark::State& state) { verify(state, false); }
void BM_VerifyContext(benchmark::State& state) { verify(state, true); }
BENCHMARK(BM_VerifyKernel)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyContext)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

// The ring arrives closed, so no first point is appended. Integers are printed in full, which
// hands GEOS exactly the coordinates the shapes hold.
std::string wkt_of(const std::vector<SgSimpleIntPoint>& pts)
{
    std::string t = "POLYGON ((";
    for (size_t i = 0; i < pts.size(); ++i)
        t += (i ? ", " : "") + std::to_string(pts[i].x) + " " + std::to_string(pts[i].y);
    return t + "))";
}

void BM_RelateContext(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    SgShape* a = area_from(star(n, 2e6, 2e6, 1));
    // The centres lie 5e5 apart with radii near 1e6, so the stars overlap, and the different seeds
    // keep their outlines from being copies. BM_RelateGeos repeats these centres and seeds to get
    // the same pair.
    SgShape* b = area_from(star(n, 2.5e6, 2e6, 2));
    SgsShapeVerify(a);
    SgsShapeVerify(b);
    for (auto _ : state) {
        // The staged shape starts empty in each iteration, so nothing kept in it carries over to
        // the next, and releasing its block counts in the measured time.
        SgStagedShape st{};
        st.shape = a;
        SgRelationMask mask = 0;
        SgRelationMatrix m{};
        benchmark::DoNotOptimize(Sg_SrchTest(context(), &st, b, &mask, &m));
        SgsFree(st.block);
    }
    SgShapeFree(a);
    SgShapeFree(b);
}
BENCHMARK(BM_RelateContext)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_RelateGeos(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* r = GEOSWKTReader_create_r(h);
    GEOSGeometry* a = GEOSWKTReader_read_r(h, r, wkt_of(star(n, 2e6, 2e6, 1)).c_str());
    GEOSGeometry* b = GEOSWKTReader_read_r(h, r, wkt_of(star(n, 2.5e6, 2e6, 2)).c_str());
    for (auto _ : state) {
        // GEOSRelate_r returns a newly allocated matrix string, which has to go back through
        // GEOSFree_r on the same handle.
        char* m = GEOSRelate_r(h, a, b);
        benchmark::DoNotOptimize(m);
        GEOSFree_r(h, m);
    }
    // The geometries and the reader need the handle to be destroyed, so GEOS_finish_r comes last.
    GEOSGeom_destroy_r(h, a);
    GEOSGeom_destroy_r(h, b);
    GEOSWKTReader_destroy_r(h, r);
    GEOS_finish_r(h);
}
BENCHMARK(BM_RelateGeos)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

std::vector<unsigned char> wkb_of(int n)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, 0, 0, 1);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    SgsShapeAllocate(s, n + 8, 0, 0);
    const auto pts = star(n, 2e6, 2e6, 1);
    std::copy(pts.begin(), pts.end(), s->points);
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = SG_ENTITY_AREA;
    SgsShapeVerify(s);
    // Each point takes two 8-byte doubles in WKB, and the extra 64 bytes leave room for the
    // headers: n = 1000 gives 1001 * 16 + 64 = 16080 bytes. The later resize cuts the buffer to
    // what was written, so readers get the exact length.
    std::vector<unsigned char> bytes(static_cast<size_t>(s->numpts) * 16 + 64);
    int32_t written = 0;
    SgShapeToWkb(s, static_cast<int32_t>(bytes.size()), &written, bytes.data());
    bytes.resize(static_cast<size_t>(written));
    SgShapeFree(s);
    return bytes;
}

void read_wkb(benchmark::State& state, bool with_context)
{
    const auto bytes = wkb_of(static_cast<int>(state.range(0)));
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    // These are the values wkb_of uses, so the bytes are written and read under matching
    // coordinate references.
    SgCoordRefSetXY(cr, 0, 0, 1);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    int32_t type = 0;
    const auto size = static_cast<int32_t>(bytes.size());
    // Both readers fill the same shape again and again, so from the second iteration on it already
    // holds an earlier result.
    for (auto _ : state)
        benchmark::DoNotOptimize(with_context ? Sg_ShapeFromWkb(context(), bytes.data(), size, &type, s)
                                              : SgShapeFromWkbEx(bytes.data(), size, &type, 0, s));
    SgShapeFree(s);
}
void BM_WkbKernel(benchmark::State& state) { read_wkb(state, false); }
void BM_WkbContext(benchmark::State& state) { read_wkb(state, true); }
BENCHMARK(BM_WkbKernel)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WkbContext)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
