// Text and binary encodings at scale: WKT text of a 1e6-point line, and reading the WKB of a
// multipolygon of 10,000 squares (verified, and taken as trusted). Reports points per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/model/wkb.h"
#include "shape/model/wkt.h"

namespace {

// Owns the two handles for one benchmark pass. The shape is created against the coordinate
// reference, so the destructor frees them in reverse order. Keep instances local: a copy would
// hold the same pointers and free them twice.
struct ShapeHolder {
    SgCoordRef* cr = nullptr;
    SgShape* shape = nullptr;
    ShapeHolder()
    {
        SgCoordRefCreate(&cr);
        SgCoordRefSetXY(cr, 0.0, 0.0, 1000.0);
        SgShapeCreate(cr, &shape);
    }
    ~ShapeHolder()
    {
        SgShapeFree(shape);
        SgCoordRefFree(cr);
    }
};

void BM_WktWriteLine(benchmark::State& state)
{
    const int32_t n = 1000000;
    std::vector<SgSimplePoint> pts(n);
    // x rises by 0.037 at each step, from 1000 to 37999.963, so the line never doubles back; y is
    // a sawtooth between 2000 and 2053.636 that restarts every 1013 points.
    for (int32_t i = 0; i < n; ++i) pts[i] = {1000.0 + i * 0.037, 2000.0 + (i % 1013) * 0.053};
    ShapeHolder h;
    const int32_t offset = 0;
    if (SgShapeGenerateLine(n, 1, &offset, pts.data(), nullptr, nullptr, h.shape) != 0) {
        state.SkipWithError("line not generated");
        return;
    }
    int32_t size = 0;
    SgShapeGetTextSize(h.shape, &size);
    // One byte beyond the reported size, and the same total is passed as the capacity; the strlen
    // after the loop needs the text to end in a null.
    std::vector<char> text(static_cast<size_t>(size) + 1);
    for (auto _ : state) {
        if (SgShapeToText(h.shape, 0, size + 1, text.data()) != 0) state.SkipWithError("write failed");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes_per_point"] = static_cast<double>(std::strlen(text.data())) / n;
}

void put_u32(std::vector<unsigned char>& b, uint32_t v)
{
    // Lowest byte first whatever the host's order: 6 becomes 06 00 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void put_f64(std::vector<unsigned char>& b, double d)
{
    unsigned char raw[8];
    // Copies the host's own byte order, so the result agrees with the little-endian mark in
    // square_grid_wkb only on a little-endian host.
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
}

// Little-endian WKB of a grid of disjoint unit squares, each written counter-clockwise.
std::vector<unsigned char> square_grid_wkb(int32_t side)
{
    std::vector<unsigned char> b;
    b.push_back(1);
    put_u32(b, 6);
    put_u32(b, static_cast<uint32_t>(side * side));
    for (int32_t i = 0; i < side; ++i) {
        for (int32_t j = 0; j < side; ++j) {
            // Unit squares on a pitch of 2 leave a gap of 1: the first spans 10 to 11, the next 12
            // to 13.
            const double x = 10.0 + 2.0 * i, y = 10.0 + 2.0 * j;
            // Every member repeats the byte-order mark, then gives type 3 (polygon), one ring and
            // five points; the fifth repeats the first to close the ring. That is 93 bytes a
            // square, or 930,009 in all for side 100 with the 9-byte header.
            b.push_back(1);
            put_u32(b, 3);
            put_u32(b, 1);
            put_u32(b, 5);
            const double ring[5][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}};
            for (const auto& p : ring) {
                put_f64(b, p[0]);
                put_f64(b, p[1]);
            }
        }
    }
    return b;
}

void BM_WkbReadMultipolygon(benchmark::State& state)
{
    const int32_t side = 100;
    const std::vector<unsigned char> wkb = square_grid_wkb(side);
    const int options = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new shape for each pass, so creating and freeing it is part of the measured time.
        ShapeHolder h;
        int32_t type = 0;
        if (SgShapeFromWkbEx(wkb.data(), static_cast<int32_t>(wkb.size()), &type, options, h.shape) != 0)
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * side * side * 5);
}

}  // namespace

BENCHMARK(BM_WktWriteLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WkbReadMultipolygon)->Arg(0)->Arg(SG_WKB_TRUSTED)->Unit(benchmark::kMillisecond);
