// Benchmarks of the morvane geometry entries on the stand-in call interface: AsText of 10^6
// points beside GEOS's WKT writer (precision 8, no trimming), GeomFromShape and AsBinary of a
// 10^5-point polygon beside the bare readers, codec and writer, and the per-call reading of a
// projected coordinate-system text.
#include "oracle/geometry_args.h"
#include "oracle/oci/oci_harness.h"
#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/model/wkb.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
int AsText(OCIExtProcContext*, JXS_SPREF_PARAMS, const OCINumber*, const OCINumber*, OCILobLocator*, sb2,
           OCILobLocator**, sb2*);
int AsBinary(OCIExtProcContext*, JXS_SPREF_PARAMS, const OCINumber*, const OCINumber*, OCILobLocator*, sb2,
             OCILobLocator**, sb2*);
int GeomFromShape(OCIExtProcContext*, const OCINumber*, OCILobLocator*, sb2, JXS_SPREF_PARAMS, OCINumber*,
                  OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, OCINumber*, sb2*, OCINumber*, sb2*,
                  OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, OCINumber*, OCILobLocator**, sb2*);
}

namespace {

constexpr double kOrigin = -10000, kUnits = 1000;

struct Spref {
    OCINumber n[8];
    Spref()
    {
        const double v[8] = {0, kOrigin, kOrigin, kUnits, -1000, 1000, -1000, 1000};
        ocih_number_set_int(&n[0], 0);
        for (int i = 1; i < 8; ++i) ocih_number_set_real(&n[i], v[i]);
    }
};
#define SPREF(s) &s.n[0], &s.n[1], &s.n[2], &s.n[3], &s.n[4], &s.n[5], &s.n[6], &s.n[7], "", 0, 0

SgCoordRef* CoordRef()
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, kOrigin, kOrigin, kUnits);
    return cr;
}

// A line of n points on a wave, compressed as morvane stores it.
std::string LineBlob(int n, std::vector<SgSimplePoint>& pts)
{
    pts.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) pts[static_cast<size_t>(i)] = {i * 0.01, 100 + std::sin(i * 0.001) * 50};
    SgCoordRef* cr = CoordRef();
    comp_feature f{};
    SgsShapeInit(cr, &f.feature_shape);
    int32_t offset = 0;
    SgSubGenerateLinearShape(n, 1, &offset, pts.data(), nullptr, nullptr, 2, &f.feature_shape);
    JXS_comp_feature_alloc(&f, n, JXS_FEATURE_HIGH_PRECISION, 0);
    JXS_feature_compress(&f, JXS_FEATURE_HIGH_PRECISION);
    std::string out(reinterpret_cast<char*>(f.buffer), JXS_get_compressed_buffer_size(&f));
    std::free(f.buffer);
    SgCoordRefFree(cr);
    return out;
}

void BM_AsText_1e6(benchmark::State& state)
{
    std::vector<SgSimplePoint> pts;
    const std::string blob = LineBlob(1000000, pts);
    OCILobLocator* points = ocih_lob_new(0);
    ocih_lob_set(points, blob.data(), blob.size());
    OCILobLocator* text = ocih_lob_new(1);
    Spref sp;
    OCINumber numpts, entity;
    ocih_number_set_int(&numpts, 1000000);
    ocih_number_set_int(&entity, 2);
    for (auto _ : state) {
        sb2 ind = 0;
        OCIExtProcContext* ctx = ocih_call_begin();
        benchmark::DoNotOptimize(AsText(ctx, SPREF(sp), &numpts, &entity, points, 0, &text, &ind));
        ocih_call_end();
    }
}
BENCHMARK(BM_AsText_1e6)->Unit(benchmark::kMillisecond);

void BM_GeosWktWriter_1e6(benchmark::State& state)
{
    std::vector<SgSimplePoint> pts;
    LineBlob(1000000, pts);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, pts[i].x, pts[i].y);
    GEOSGeometry* g = GEOSGeom_createLineString_r(h, seq);
    GEOSWKTWriter* w = GEOSWKTWriter_create_r(h);
    GEOSWKTWriter_setRoundingPrecision_r(h, w, 8);
    GEOSWKTWriter_setTrim_r(h, w, 0);
    for (auto _ : state) {
        char* t = GEOSWKTWriter_write_r(h, w, g);
        benchmark::DoNotOptimize(t);
        GEOSFree_r(h, t);
    }
    GEOSWKTWriter_destroy_r(h, w);
    GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosWktWriter_1e6)->Unit(benchmark::kMillisecond);

// WKB of a 10^5-point polygon (a star-free regular ring).
std::string PolygonWkb()
{
    const int n = 100000;
    std::vector<SgSimplePoint> ring(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        ring[static_cast<size_t>(i)] = {500 + 400 * std::cos(a), 500 + 400 * std::sin(a)};
    }
    ring[static_cast<size_t>(n)] = ring[0];
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size()), 2);
    for (unsigned i = 0; i < ring.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, ring[i].x, ring[i].y);
    GEOSGeometry* g = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
    GEOSWKBWriter* w = GEOSWKBWriter_create_r(h);
    size_t size = 0;
    unsigned char* b = GEOSWKBWriter_write_r(h, w, g, &size);
    std::string out(reinterpret_cast<char*>(b), size);
    GEOSFree_r(h, b);
    GEOSWKBWriter_destroy_r(h, w);
    GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
    return out;
}

void BM_GeomFromShapeAsBinary_1e5(benchmark::State& state)
{
    const std::string wkb = PolygonWkb();
    OCILobLocator* in = ocih_lob_new(0);
    ocih_lob_set(in, wkb.data(), wkb.size());
    Spref sp;
    OCINumber code, numbers[12];
    ocih_number_set_int(&code, 8);
    sb2 inds[5] = {0, 0, 0, 0, 0};
    OCILobLocator* points = ocih_lob_new(0);
    OCILobLocator* out = ocih_lob_new(0);
    for (auto _ : state) {
        OCIExtProcContext* ctx = ocih_call_begin();
        GeomFromShape(ctx, &code, in, 0, SPREF(sp), &numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4],
                      &numbers[5], &numbers[6], &inds[0], &numbers[7], &inds[1], &numbers[8], &inds[2], &numbers[9],
                      &inds[3], &numbers[10], &numbers[11], &points, &inds[4]);
        ocih_call_end();
        sb2 ind = 0;
        ctx = ocih_call_begin();
        AsBinary(ctx, SPREF(sp), &numbers[1], &numbers[0], points, 0, &out, &ind);
        ocih_call_end();
    }
}
BENCHMARK(BM_GeomFromShapeAsBinary_1e5)->Unit(benchmark::kMillisecond);

// The same work without the entry layer: read the WKB, compress, decompress, write the WKB.
void BM_BareCodec_1e5(benchmark::State& state)
{
    const std::string wkb = PolygonWkb();
    SgCoordRef* cr = CoordRef();
    std::vector<unsigned char> back(wkb.size() + 64);
    for (auto _ : state) {
        comp_feature f{};
        SgsShapeInit(cr, &f.feature_shape);
        int32_t type = 0;
        SgShapeFromWkb(reinterpret_cast<const unsigned char*>(wkb.data()), static_cast<int32_t>(wkb.size()), &type,
                       &f.feature_shape);
        const int32_t n = f.feature_shape.numpts;
        JXS_comp_feature_alloc(&f, n, JXS_FEATURE_HIGH_PRECISION, 0);
        JXS_feature_compress(&f, JXS_FEATURE_HIGH_PRECISION);
        comp_feature g{};
        SgsShapeInit(cr, &g.feature_shape);
        g.feature_shape.numpts = n;
        g.feature_shape.entity = f.feature_shape.entity;
        g.buffer = f.buffer;
        g.buffer_capacity = f.buffer_capacity;
        JXS_feature_uncompress2(0, &g, nullptr);
        int32_t size = 0, written = 0;
        SgShapeGetWkbSize(&g.feature_shape, &size);
        if (static_cast<size_t>(size) > back.size()) back.resize(static_cast<size_t>(size));
        SgShapeToWkb(&g.feature_shape, size, &written, back.data());
        benchmark::DoNotOptimize(written);
        std::free(f.buffer);
        g.buffer = nullptr;
        SgCoordRefFree(f.feature_shape.coordref);
        SgsShapeFree(&f.feature_shape);
        SgCoordRefFree(g.feature_shape.coordref);
        SgsShapeFree(&g.feature_shape);
    }
    SgCoordRefFree(cr);
}
BENCHMARK(BM_BareCodec_1e5)->Unit(benchmark::kMillisecond);

// One call's reading of a projected coordinate-system text, as every entry with a spatial
// reference does.
void BM_ProjectedWkt1PerCall(benchmark::State& state)
{
    SgCoordRef* known = nullptr;
    SgCoordRefCreate(&known);
    SgCoordRefSetById(known, 32633);
    std::string text(SG_COORDREF_DESCRIPTION_SIZE, '\0');
    SgCoordRefGetDescription(known, text.data());
    SgCoordRefFree(known);
    SgCoordRef cr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KivMakeSpatialRef(text.c_str(), &cr, 0, 0, 1000, 0, 1, 0, 1));
        JXS_coordref_delete_systems(&cr);
    }
}
BENCHMARK(BM_ProjectedWkt1PerCall)->Unit(benchmark::kMicrosecond);

}  // namespace
