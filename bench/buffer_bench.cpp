// Buffers beside GEOS on the same coordinates: SgShapeGenerateBuffer (96 points per circle, a
// maximum of the input's point count x 10 + 100 doubled on -2012 with each call resuming from
// the partial unions of the one before, as ST_Buffer calls it; the entry point itself is timed)
// against
// GEOSBufferWithStyle_r (24 quadrant segments, round caps and joins) on multipoints, zigzag
// lines and a polygon with 100 holes, growing and shrinking; and the geodesic buffer of a
// 1,000-segment line on WGS 84, and of long lines and random walks of 1e3 to 4e4 points. Counters: planar buffer calls per buffer (a call above one is a
// retry or the envelope fallback), doublings of the maximum, the result's point count, and the
// growth of the peak resident set over the timed loop (the peak is reset before it). The calls
// are counted on one more buffer after the timed loop, through the retry ladder over a counting
// planar buffer.
// Shapes and GEOS geometries are built outside the timed loops.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_coordref.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"

namespace {

using bench_support::reset_peak;
using bench_support::resident_kb;

using Ring = std::vector<SgSimplePoint>;

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

// A shape in a plane coordinate reference of one system unit per plane unit.
ShapePtr plane_shape()
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, 0, 0, 1);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    return ShapePtr(s);
}

Ring zigzag(int n)
{
    Ring r;
    for (int i = 0; i < n; ++i) r.push_back({1e6 + 400.0 * i, 1e6 + ((i % 2) ? 600.0 : 0.0)});
    return r;
}

Ring scatter(int n)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(1e6, 1e6 + 40.0 * std::sqrt(static_cast<double>(n)) * 100);
    Ring r;
    for (int i = 0; i < n; ++i) r.push_back({std::round(u(rng)), std::round(u(rng))});
    return r;
}

Ring circle(double cx, double cy, double radius, int n, bool ccw)
{
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (ccw ? i : -i) / n;
        r.push_back({std::round(cx + radius * std::cos(a)), std::round(cy + radius * std::sin(a))});
    }
    r.push_back(r.front());
    return r;
}

// An outer ring of 5000 vertices and 100 holes of 50 on a 10 x 10 grid: 10,000 vertices.
std::vector<Ring> holed_polygon()
{
    const double c = 2e6;
    std::vector<Ring> rings{circle(c, c, 100000, 5000, true)};
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) rings.push_back(circle(c - 54000 + 12000 * i, c - 54000 + 12000 * j, 3000, 50, false));
    return rings;
}

std::string wkt_points(const Ring& r, bool close_paren = true)
{
    std::ostringstream o;
    o.precision(17);
    o << "(";
    for (size_t i = 0; i < r.size(); ++i) o << (i ? ", " : "") << r[i].x << " " << r[i].y;
    if (close_paren) o << ")";
    return o.str();
}

enum class Kind { Points, Line, Polygon };

struct Input {
    ShapePtr shape;
    GEOSGeometry* geos = nullptr;
    int32_t count = 0;
};

Input make_input(GEOSContextHandle_t h, Kind kind, int n)
{
    Input in{plane_shape()};
    std::string wkt;
    if (kind == Kind::Points) {
        const Ring pts = scatter(n);
        SgShapeGeneratePoint(n, pts.data(), nullptr, nullptr, in.shape.get());
        wkt = "MULTIPOINT " + wkt_points(pts);
        in.count = n;
    } else if (kind == Kind::Line) {
        const Ring pts = zigzag(n);
        SgShapeGenerateLine(n, 1, nullptr, pts.data(), nullptr, nullptr, in.shape.get());
        wkt = "LINESTRING " + wkt_points(pts);
        in.count = n;
    } else {
        const std::vector<Ring> rings = holed_polygon();
        Ring all;
        wkt = "POLYGON (";
        for (size_t i = 0; i < rings.size(); ++i) {
            all.insert(all.end(), rings[i].begin(), rings[i].end());
            wkt += (i ? ", " : "") + wkt_points(rings[i]);
        }
        wkt += ")";
        SgShapeGeneratePolygon(static_cast<int32_t>(all.size()), 1, nullptr, all.data(), nullptr, nullptr,
                               in.shape.get());
        in.count = static_cast<int32_t>(all.size());
    }
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    in.geos = GEOSWKTReader_read_r(h, reader, wkt.c_str());
    GEOSWKTReader_destroy_r(h, reader);
    return in;
}

// The planar buffer counted: every call of a retry ladder goes through it.
int64_t planar_calls = 0;
SgStatus counted_buffer(SgShape* in, SgShape* out, int32_t n, int32_t max_points, double d)
{
    ++planar_calls;
    return SgsShapeBuffer(in, out, n, max_points, d);
}

// The buffer as ST_Buffer grows it: each doubled call resumes from what the one before
// finished. ladder: null for the entry point, else the retry ladder over that planar buffer.
SgStatus grown_buffer(const Input& in, SgShape* out, double distance, int64_t& doublings, SgPlanarBufferFn ladder)
{
    int32_t max_points = in.count * 10 + 100;
    struct Resumption {
        SgBufferResume* r = SgsBufferResumeOpen();
        ~Resumption() { SgsBufferResumeClose(r); }
    } resumption;
    for (;;) {
        SgStatus st;
        if (ladder) {
            SgsShapeMakeEmpty(out);
            SgsShapeAllocate(out, max_points, 0, 0);
            st = SgsBufferWithRetries(in.shape.get(), out, 96, max_points, distance, ladder);
        } else {
            st = SgShapeGenerateBuffer(in.shape.get(), max_points, out, distance);
        }
        if (st != SG_TOO_MANY_POINTS) return st;
        max_points *= 2;
        ++doublings;
    }
}

void BM_Buffer(benchmark::State& state, Kind kind, double distance)
{
    GEOSContextHandle_t h = GEOS_init_r();
    const int n = static_cast<int>(state.range(0));
    Input in = make_input(h, kind, n);
    ShapePtr out = plane_shape();
    int64_t doublings = 0, points = 0, runs = 0;
    reset_peak();
    const double rss_before = resident_kb("VmRSS:");
    for (auto _ : state) {
        if (grown_buffer(in, out.get(), distance, doublings, nullptr) != SG_SUCCESS) {
            state.SkipWithError("buffer failed");
            break;
        }
        points += out->numpts;
        ++runs;
    }
    if (runs) {
        state.counters["peak_growth_kB"] = resident_kb("VmHWM:") - rss_before;
        state.counters["doublings"] = static_cast<double>(doublings) / static_cast<double>(runs);
        state.counters["points"] = static_cast<double>(points) / static_cast<double>(runs);
        int64_t counted_doublings = 0;
        planar_calls = 0;
        grown_buffer(in, out.get(), distance, counted_doublings, counted_buffer);
        state.counters["planar_calls"] = static_cast<double>(planar_calls);
    }
    GEOSGeom_destroy_r(h, in.geos);
    GEOS_finish_r(h);
}

void BM_GeosBuffer(benchmark::State& state, Kind kind, double distance)
{
    GEOSContextHandle_t h = GEOS_init_r();
    Input in = make_input(h, kind, static_cast<int>(state.range(0)));
    int64_t points = 0, runs = 0;
    for (auto _ : state) {
        GEOSGeometry* b = GEOSBufferWithStyle_r(h, in.geos, distance, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
        if (!b) {
            state.SkipWithError("GEOS buffer failed");
            break;
        }
        points += GEOSGetNumCoordinates_r(h, b);
        ++runs;
        GEOSGeom_destroy_r(h, b);
    }
    if (runs) state.counters["points"] = static_cast<double>(points) / static_cast<double>(runs);
    GEOSGeom_destroy_r(h, in.geos);
    GEOS_finish_r(h);
}

BENCHMARK_CAPTURE(BM_Buffer, points_d100, Kind::Points, 100.0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosBuffer, points_d100, Kind::Points, 100.0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Buffer, zigzag_d150, Kind::Line, 150.0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosBuffer, zigzag_d150, Kind::Line, 150.0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Buffer, holed_grow_d500, Kind::Polygon, 500.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosBuffer, holed_grow_d500, Kind::Polygon, 500.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Buffer, holed_shrink_d500, Kind::Polygon, -500.0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosBuffer, holed_shrink_d500, Kind::Polygon, -500.0)->Arg(10000)->Unit(benchmark::kMillisecond);

// A line on WGS 84 (a system unit is 1e-9 degrees).
ShapePtr geographic_line(const Ring& pts)
{
    ShapePtr line(bench_support::new_geographic_shape());
    SgShapeGenerateLine(static_cast<int32_t>(pts.size()), 1, nullptr, pts.data(), nullptr, nullptr, line.get());
    return line;
}

// The geodesic buffer of a 1,000-segment line of 2-km steps near 50 degrees north at 5 km.
void BM_GeodesicLine(benchmark::State& state)
{
    Ring pts;
    for (int i = 0; i <= 1000; ++i) pts.push_back({10 + 0.028 * i, 50 + ((i % 2) ? 0.01 : 0.0)});
    ShapePtr line = geographic_line(pts), out = plane_shape();
    for (auto _ : state) {
        if (SgShapeGenerateBufferLU(line.get(), nullptr, 96, 1000, out.get(), 5000) != SG_SUCCESS) {
            state.SkipWithError("geodesic buffer failed");
            break;
        }
    }
    state.counters["points"] = out->numpts;
}
BENCHMARK(BM_GeodesicLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// Growth of the geodesic buffer at 1 km with the point count: a long line of n points about
// 700 m apart running east near 50 degrees north and wandering up to 300 m to each side, and a
// random walk of like steps that keeps crossing itself. The outlines are united in pairs of
// like size, so both should grow no faster than n log n.
enum class GeodesicPath { Long, Walk };

Ring geodesic_path(GeodesicPath kind, int n)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> side(-0.003, 0.003), turn(0, 2 * M_PI);
    Ring pts;
    double x = 10, y = 50;
    for (int i = 0; i < n; ++i) {
        pts.push_back({x, y});
        if (kind == GeodesicPath::Long) {
            x += 0.01;
            y = 50 + side(rng);
        } else {
            const double a = turn(rng);
            x += 0.01 * std::cos(a);
            y += 0.007 * std::sin(a);
        }
    }
    return pts;
}

void BM_GeodesicGrowth(benchmark::State& state, GeodesicPath kind)
{
    ShapePtr line = geographic_line(geodesic_path(kind, static_cast<int>(state.range(0)))), out = plane_shape();
    for (auto _ : state) {
        if (SgShapeGenerateBufferLU(line.get(), nullptr, 96, 1000, out.get(), 1000) != SG_SUCCESS) {
            state.SkipWithError("geodesic buffer failed");
            break;
        }
    }
    state.counters["points"] = out->numpts;
}
BENCHMARK_CAPTURE(BM_GeodesicGrowth, long_line_1km, GeodesicPath::Long)
    ->Arg(1000)->Arg(4000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_GeodesicGrowth, random_walk_1km, GeodesicPath::Walk)
    ->Arg(1000)->Arg(4000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
