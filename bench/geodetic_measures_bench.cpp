// Geodesic measures of geographic shapes in WGS 84 (4326), as the SQL functions ask for them:
// SgShapeGetAreaLU, and SgShapeGetLengthLU of the same polygons (their perimeters) and of open
// lines through the same vertices. 10,000 polygons and lines of 100 vertices each, ~26 km
// across with edges of 0.3 to 3 km, at random places between 70 S and 70 N; items are
// vertices. The SQL functions beside SpatiaLite's geodesic measures run in peer_ratios.
// Shapes are built outside the timed loops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "shape/kernel/sg_named_units.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"

namespace {

constexpr int kShapes = 10000;
constexpr int kVertices = 100;

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

struct Shapes {
    std::vector<ShapePtr> polygons, lines;
};

// A shape in 4326 at the SQL layer's default resolution (10^-9 degree from -400).
ShapePtr geographic_shape() { return ShapePtr(bench_support::new_geographic_shape()); }

const Shapes& shapes()
{
    static const Shapes made = [] {
        Shapes s;
        std::mt19937_64 rng(61);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int k = 0; k < kShapes; ++k) {
            const double cx = -179.0 + 358.0 * u(rng), cy = -70.0 + 140.0 * u(rng);
            const double r = 0.236, stretch = 1.0 / std::cos(cy * M_PI / 180.0);
            // Angle steps of 0.2 to 1.8 times the mean make edges of about 0.3 to 3 km.
            std::vector<double> steps(kVertices);
            double total = 0;
            for (double& t : steps) total += (t = 0.2 + 1.6 * u(rng));
            std::vector<SgSimplePoint> ring;
            double t = 0;
            for (int i = 0; i < kVertices; ++i) {
                const double rad = r * (0.95 + 0.05 * u(rng));
                ring.push_back({cx + rad * std::cos(t) * stretch, cy + rad * std::sin(t)});
                t += steps[i] / total * 2 * M_PI;
            }
            ShapePtr line = geographic_shape();
            SgShapeGenerateLine(kVertices, 1, nullptr, ring.data(), nullptr, nullptr, line.get());
            ring.push_back(ring.front());
            ShapePtr polygon = geographic_shape();
            SgShapeGeneratePolygon(kVertices + 1, 1, nullptr, ring.data(), nullptr, nullptr, polygon.get());
            s.polygons.push_back(std::move(polygon));
            s.lines.push_back(std::move(line));
        }
        return s;
    }();
    return made;
}

enum class What { kArea, kPerimeter, kLength };

void BM_GeodeticMeasure(benchmark::State& state, What what)
{
    const Shapes& s = shapes();
    const std::vector<ShapePtr>& list = what == What::kLength ? s.lines : s.polygons;
    double sum = 0;
    for (auto _ : state) {
        for (const ShapePtr& shape : list) {
            double v = 0;
            const SgStatus st = what == What::kArea ? SgShapeGetAreaLU(shape.get(), nullptr, &v)
                                                    : SgShapeGetLengthLU(shape.get(), nullptr, &v);
            if (st != SG_SUCCESS) {
                state.SkipWithError("measure failed");
                return;
            }
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kShapes * kVertices);
}

BENCHMARK_CAPTURE(BM_GeodeticMeasure, area, What::kArea)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeodeticMeasure, perimeter, What::kPerimeter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeodeticMeasure, length, What::kLength)->Unit(benchmark::kMillisecond);

}  // namespace
