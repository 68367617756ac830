// Benchmarks of the morvane geometry entries on the stand-in call interface: AsText of 10^6
// points beside GEOS's WKT writer (precision 8, no trimming), GeomFromShape and AsBinary of a
// 10^5-point polygon beside the bare readers, codec and writer, and the per-call reading of a
// projected coordinate-system text. Also the secondary filter Test_Features over 10^4
// candidates beside GEOS's WKB reader and GEOSIntersects, Transform of a 10^5-point line
// (4326 to 32632) beside PROJ's proj_trans_generic, and Spatial_Operations2 (intersection,
// difference, union and symmetric difference of two polygons of 10^3 vertices) beside the bare
// overlay it calls and beside the same work done directly: both stored geometries decoded, the
// overlay, the result's attributes and its encoding; and the decoding of both alone.
#include "oracle/geometry_args.h"
#include "oracle/overlay_entries.h"
#include "oracle/oci/oci_harness.h"
#include "shape/model/comp_feature.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/model/wkb.h"
#include "shape/operations/sg_overlay_ops.h"
#include "tests/oracle/system_texts.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <proj.h>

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
int Test_Features(OCIExtProcContext*, const OCINumber*, JXS_SPREF_PARAMS, const OCINumber*, const OCINumber*,
                  const OCINumber*, const OCINumber*, const OCINumber*, const OCINumber*, OCILobLocator*, sb2,
                  const OCINumber*, sb2, const OCINumber*, OCIColl*, sb2, OCIColl*, sb2, void*, sb2, OCIColl*, sb2,
                  OCIColl*, sb2, OCIColl**, sb2*, OCINumber*);
int Transform(OCIExtProcContext*, const OCINumber*, JXS_SPREF_PARAMS, const OCINumber*, const OCINumber*, const void*,
              const void*, const void*, const void*, const void*, const void*, const void*, const void*, const void*,
              const void*, const void*, const void*, const void*, const void*, const void*, const void*,
              OCILobLocator*, sb2, const OCINumber*, const OCINumber*, const OCINumber*, const OCINumber*,
              const OCINumber*, const OCINumber*, const OCINumber*, const OCINumber*, const char*, sb2, int32_t,
              JXS_RESULT_PARAMS);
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

// WKB of a polygon (the points closed) or a line through the given points, written by GEOS.
std::string PointsWkb(const std::vector<SgSimplePoint>& pts, bool polygon)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, pts[i].x, pts[i].y);
    GEOSGeometry* g = polygon ? GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0)
                              : GEOSGeom_createLineString_r(h, seq);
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

// A closed ring of n vertices around (cx, cy) of radius r, its radius varying by wobble over
// seven waves.
std::vector<SgSimplePoint> Ring(int n, double cx, double cy, double r, double wobble)
{
    std::vector<SgSimplePoint> ring(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double ri = r * (1 + wobble * std::sin(7 * a));
        ring[static_cast<size_t>(i)] = {cx + ri * std::cos(a), cy + ri * std::sin(a)};
    }
    ring[static_cast<size_t>(n)] = ring[0];
    return ring;
}

// WKB of a 10^5-point polygon (a star-free regular ring).
std::string PolygonWkb() { return PointsWkb(Ring(100000, 500, 500, 400, 0), true); }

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

// A geometry as morvane stores it: the WKB read onto the grid of cr and compressed.
struct Stored {
    std::string bytes;
    int32_t numpts = 0, entity = 0;
};

Stored Store(const std::string& wkb, SgCoordRef* cr)
{
    comp_feature f{};
    SgsShapeInit(cr, &f.feature_shape);
    int32_t type = 0;
    SgShapeFromWkb(reinterpret_cast<const unsigned char*>(wkb.data()), static_cast<int32_t>(wkb.size()), &type,
                   &f.feature_shape);
    Stored out;
    out.numpts = f.feature_shape.numpts;
    out.entity = f.feature_shape.entity;
    JXS_comp_feature_alloc(&f, out.numpts, JXS_FEATURE_HIGH_PRECISION, 0);
    JXS_feature_compress(&f, JXS_FEATURE_HIGH_PRECISION);
    out.bytes.assign(reinterpret_cast<char*>(f.buffer), JXS_get_compressed_buffer_size(&f));
    std::free(f.buffer);
    SgCoordRefFree(f.feature_shape.coordref);
    SgsShapeFree(&f.feature_shape);
    return out;
}

OCILobLocator* LobOf(const std::string& bytes)
{
    OCILobLocator* lob = ocih_lob_new(0);
    ocih_lob_set(lob, bytes.data(), bytes.size());
    return lob;
}

// The candidates of the filter: 10^4 squares of side 4 on a 10-unit grid over [0, 1000]^2,
// and the search polygon, a 64-vertex wobbly ring of radius 300 in the middle (about a
// quarter of the candidates meet it).
constexpr int kGrid = 100;

std::vector<std::string> CandidateWkbs()
{
    std::vector<std::string> out;
    out.reserve(kGrid * kGrid);
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            const double x = 10.0 * i + 3, y = 10.0 * j + 3;
            out.push_back(PointsWkb({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}, {x, y}}, true));
        }
    return out;
}

std::string SearchWkb() { return PointsWkb(Ring(64, 500, 500, 300, 0.1), true); }

void BM_TestFeatures_1e4(benchmark::State& state)
{
    SgCoordRef* cr = CoordRef();
    const Stored search = Store(SearchWkb(), cr);
    OCIColl* entities = ocih_coll_new(0);
    OCIColl* counts = ocih_coll_new(0);
    OCIColl* blobs = ocih_coll_new(1);
    OCIColl* rids = ocih_coll_new(2);
    const std::vector<std::string> wkbs = CandidateWkbs();
    std::vector<int> tokens(wkbs.size());
    for (size_t i = 0; i < wkbs.size(); ++i) {
        const Stored c = Store(wkbs[i], cr);
        OCINumber n, e;
        ocih_number_set_int(&n, c.numpts);
        ocih_number_set_int(&e, c.entity);
        OCICollAppend(nullptr, nullptr, &e, nullptr, entities);
        OCICollAppend(nullptr, nullptr, &n, nullptr, counts);
        OCICollAppend(nullptr, nullptr, LobOf(c.bytes), nullptr, blobs);
        tokens[i] = static_cast<int>(i);
        OCICollAppend(nullptr, nullptr, &tokens[i], nullptr, rids);
    }
    SgCoordRefFree(cr);
    OCILobLocator* points = LobOf(search.bytes);
    Spref sp;
    OCINumber code, numpts, entity, count, distance, out_count, box[4];
    ocih_number_set_int(&code, 1);  // intersects
    ocih_number_set_int(&numpts, search.numpts);
    ocih_number_set_int(&entity, search.entity);
    ocih_number_set_int(&count, static_cast<long long>(wkbs.size()));
    ocih_number_set_real(&distance, 0);
    for (int i = 0; i < 4; ++i) ocih_number_set_real(&box[i], i < 2 ? 200 : 800);
    OCIColl* out = ocih_coll_new(2);
    long long selected = 0;
    // The harness's log of interface calls is no part of the library: off, as in the agent.
    ocih_log_enable(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        OCICollTrim(nullptr, nullptr, ocih_coll_size(out), out);
        sb2 out_ind = 0;
        OCIExtProcContext* ctx = ocih_call_begin();
        Test_Features(ctx, &code, SPREF(sp), &numpts, &entity, &box[0], &box[1], &box[2], &box[3], points, 0,
                      &distance, -1, &count, entities, 0, counts, 0, nullptr, 0, blobs, 0, rids, 0, &out, &out_ind,
                      &out_count);
        ocih_call_end();
        ocih_number_get_int(&out_count, &selected);
    }
    ocih_log_enable(1);
    state.counters["selected"] = static_cast<double>(selected);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(wkbs.size()));
}
// Argument: the harness's call log on (1) or off (0).
BENCHMARK(BM_TestFeatures_1e4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same filter in GEOS: each candidate read from WKB and tested with GEOSIntersects
// against the search polygon, read once.
void BM_GeosWkbIntersects_1e4(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    const std::string search_wkb = SearchWkb();
    GEOSGeometry* search = GEOSWKBReader_read_r(h, reader, reinterpret_cast<const unsigned char*>(search_wkb.data()),
                                                search_wkb.size());
    const std::vector<std::string> wkbs = CandidateWkbs();
    long long selected = 0;
    for (auto _ : state) {
        selected = 0;
        for (const std::string& w : wkbs) {
            GEOSGeometry* c =
                GEOSWKBReader_read_r(h, reader, reinterpret_cast<const unsigned char*>(w.data()), w.size());
            selected += GEOSIntersects_r(h, search, c) == 1;
            GEOSGeom_destroy_r(h, c);
        }
    }
    state.counters["selected"] = static_cast<double>(selected);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(wkbs.size()));
    GEOSGeom_destroy_r(h, search);
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosWkbIntersects_1e4)->Unit(benchmark::kMillisecond);

using mvtexts::kUtm32;
using mvtexts::kWgs84;

// A spatial-reference argument group with a coordinate-system text.
struct SystemSpref {
    OCINumber n[8];
    const char* text;
    SystemSpref(long long srid, double origin, double units, const char* cs) : text(cs)
    {
        const double v[8] = {0, origin, origin, units, -1000, 1000, -1000, 1000};
        ocih_number_set_int(&n[0], srid);
        for (int i = 1; i < 8; ++i) ocih_number_set_real(&n[i], v[i]);
    }
};
#define SYSTEM_SPREF(s) \
    &s.n[0], &s.n[1], &s.n[2], &s.n[3], &s.n[4], &s.n[5], &s.n[6], &s.n[7], s.text, 0, \
        static_cast<int32_t>(std::strlen(s.text))

// The result argument group of an entry that returns a geometry.
struct Result {
    OCINumber n[13];
    sb2 ind[6] = {0, 0, 0, 0, 0, 0};
    OCILobLocator* points = ocih_lob_new(0);
};
#define RESULT(r)                                                                                               \
    &r.n[0], &r.ind[0], &r.n[1], &r.n[2], &r.n[3], &r.n[4], &r.n[5], &r.n[6], &r.ind[1], &r.n[7], &r.ind[2], \
        &r.n[8], &r.ind[3], &r.n[9], &r.ind[4], &r.n[10], &r.n[11], &r.points, &r.ind[5]

constexpr int kLinePoints = 100000;

// A line of 10^5 longitude, latitude points across zone 32 (6..12 E, 44..48 N).
std::vector<SgSimplePoint> LonLatLine()
{
    std::vector<SgSimplePoint> pts(kLinePoints);
    for (int i = 0; i < kLinePoints; ++i) {
        const double t = static_cast<double>(i) / kLinePoints;
        pts[static_cast<size_t>(i)] = {6 + 6 * t, 44 + 4 * t + 0.01 * std::sin(i * 0.01)};
    }
    return pts;
}

void BM_Transform_1e5(benchmark::State& state)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, -400, -400, 1e9);
    const Stored line = Store(PointsWkb(LonLatLine(), false), cr);
    SgCoordRefFree(cr);
    OCILobLocator* points = LobOf(line.bytes);
    SystemSpref source(4326, -400, 1e9, kWgs84), target(32632, -1e7, 1e4, kUtm32);
    OCINumber gt, numpts, entity;
    ocih_number_set_int(&gt, 0);
    ocih_number_set_int(&numpts, line.numpts);
    ocih_number_set_int(&entity, line.entity);
    Result r;
    long long out_points = 0;
    const void* z = nullptr;
    for (auto _ : state) {
        OCIExtProcContext* ctx = ocih_call_begin();
        Transform(ctx, &gt, SYSTEM_SPREF(source), &numpts, &entity, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z,
                  points, 0, SYSTEM_SPREF(target), RESULT(r));
        ocih_call_end();
        ocih_number_get_int(&r.n[0], &out_points);
    }
    state.counters["points"] = static_cast<double>(out_points);
    state.SetItemsProcessed(state.iterations() * kLinePoints);
}
BENCHMARK(BM_Transform_1e5)->Unit(benchmark::kMillisecond);

// PROJ on the same points: the operation made once, each pass through proj_trans_generic on
// a copy of the longitudes and latitudes.
void BM_ProjTransGeneric_1e5(benchmark::State& state)
{
    PJ* op = proj_create_crs_to_crs(PJ_DEFAULT_CTX, "EPSG:4326", "EPSG:32632", nullptr);
    PJ* norm = proj_normalize_for_visualization(PJ_DEFAULT_CTX, op);
    proj_destroy(op);
    const std::vector<SgSimplePoint> line = LonLatLine();
    std::vector<SgSimplePoint> xy(line.size());
    for (auto _ : state) {
        xy = line;
        proj_trans_generic(norm, PJ_FWD, &xy[0].x, sizeof(SgSimplePoint), xy.size(), &xy[0].y, sizeof(SgSimplePoint),
                           xy.size(), nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(xy.data());
    }
    state.SetItemsProcessed(state.iterations() * kLinePoints);
    proj_destroy(norm);
}
BENCHMARK(BM_ProjTransGeneric_1e5)->Unit(benchmark::kMillisecond);

// Two overlapping wobbly rings of 10^3 vertices.
std::string OverlayWkb(int which)
{
    return PointsWkb(Ring(1000, which ? 600 : 400, 500, 300, which ? 0.05 : 0.08), true);
}

// The entry decodes both geometries, overlays them with the call context's work blocks (reused
// from call to call, so run alone or after the benchmarks above it measures the same) and
// encodes the result. Operation codes: 28 difference, 29 union, 30 symmetric difference, 32
// intersection.
void SpatialOperations2(benchmark::State& state, int operation)
{
    SgCoordRef* cr = CoordRef();
    const Stored a = Store(OverlayWkb(0), cr), b = Store(OverlayWkb(1), cr);
    SgCoordRefFree(cr);
    OCILobLocator* pa = LobOf(a.bytes);
    OCILobLocator* pb = LobOf(b.bytes);
    Spref sp;
    OCINumber code, na, ea, nb, eb;
    ocih_number_set_int(&code, operation);
    ocih_number_set_int(&na, a.numpts);
    ocih_number_set_int(&ea, a.entity);
    ocih_number_set_int(&nb, b.numpts);
    ocih_number_set_int(&eb, b.entity);
    Result r;
    long long out_points = 0;
    for (auto _ : state) {
        OCIExtProcContext* ctx = ocih_call_begin();
        Spatial_Operations2(ctx, &code, SPREF(sp), &na, &ea, pa, 0, &nb, &eb, pb, 0, RESULT(r));
        if (ocih_call_end()) state.SkipWithError("entry raised an error");
        ocih_number_get_int(&r.n[0], &out_points);
    }
    state.counters["points"] = static_cast<double>(out_points);
}

void BM_SpatialOperations2Intersection_1e3(benchmark::State& state) { SpatialOperations2(state, 32); }
BENCHMARK(BM_SpatialOperations2Intersection_1e3)->Unit(benchmark::kMicrosecond);

void BM_SpatialOperations2_1e3(benchmark::State& state) { SpatialOperations2(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_SpatialOperations2_1e3)->Arg(28)->Arg(29)->Arg(30)->Unit(benchmark::kMicrosecond);

// The overlay the entry calls, on the same two shapes built once (their envelopes kept from the
// first pass), outside any call: its blocks come from the stand-in's call memory.
void BareOverlay(benchmark::State& state, int operation)
{
    SgCoordRef* cr = CoordRef();
    SgShape shapes[2]{};
    for (int i = 0; i < 2; ++i) {
        const std::string wkb = OverlayWkb(i);
        SgsShapeInit(cr, &shapes[i]);
        int32_t type = 0;
        SgShapeFromWkb(reinterpret_cast<const unsigned char*>(wkb.data()), static_cast<int32_t>(wkb.size()), &type,
                       &shapes[i]);
    }
    SgShape* result = nullptr;
    SgShapeCreate(cr, &result);
    long long out_points = 0;
    for (auto _ : state) {
        SgStatus st = SG_SUCCESS;
        if (operation == 32) {
            int32_t count = 0;
            SgShape** list = nullptr;
            st = SgShapeIntersect(&shapes[0], &shapes[1], &count, &list);
            out_points = count > 0 ? list[count - 1]->numpts : 0;
            SgShapeFreeArray(count, list);
        } else {
            st = operation == 28   ? SgShapeDifference(&shapes[0], &shapes[1], result)
                 : operation == 29 ? SgShapeUnion(&shapes[0], &shapes[1], result)
                                   : SgShapeSymmetricalDifference(&shapes[0], &shapes[1], result);
            out_points = result->numpts;
        }
        if (st) state.SkipWithError("overlay failed");
    }
    state.counters["points"] = static_cast<double>(out_points);
    SgShapeFree(result);
    for (SgShape& s : shapes) {
        SgCoordRefFree(s.coordref);
        SgsShapeFree(&s);
    }
    SgCoordRefFree(cr);
}

void BM_BareIntersect_1e3(benchmark::State& state) { BareOverlay(state, 32); }
BENCHMARK(BM_BareIntersect_1e3)->Unit(benchmark::kMicrosecond);

void BM_BareOverlay_1e3(benchmark::State& state) { BareOverlay(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_BareOverlay_1e3)->Arg(28)->Arg(29)->Arg(30)->Unit(benchmark::kMicrosecond);

// The two stored overlay operands and the reference their decoded records use; the reference
// lives here, as call memory would not outlast the first call.
struct StoredOperands {
    Stored stored[2];
    SgCoordRef grid;
    StoredOperands()
    {
        SgCoordRef* made = CoordRef();
        stored[0] = Store(OverlayWkb(0), made);
        stored[1] = Store(OverlayWkb(1), made);
        SgCoordRefFree(made);
        KivActivateCoordRef(&grid);
        SgCoordRefSetXY(&grid, kOrigin, kOrigin, kUnits);
    }
};

// What the entry has to do besides the overlay, done directly with the codec and the shape
// library inside a call (the same call memory and context blocks as the entry's): both stored
// geometries decoded into fresh records, the overlay (for an intersection the last,
// highest-dimension result), the result's envelope, area and length, and its encoding. The
// entry's own share is the difference between it and this: reading the arguments and the
// LOBs, writing the outputs.
void DirectOverlay(benchmark::State& state, int operation)
{
    StoredOperands operands;
    const Stored* const stored = operands.stored;
    SgCoordRef* const cr = &operands.grid;
    long long out_points = 0;
    for (auto _ : state) {
        ExtProcInfo* ctx = JXS_init_ctx(ocih_call_begin());
        comp_feature in[2], out;
        for (int i = 0; i < 2; ++i) {
            jxs_entry::prepare_record(in[i], cr, stored[i].entity);
            in[i].feature_shape.numpts = stored[i].numpts;
            in[i].buffer = reinterpret_cast<unsigned char*>(const_cast<char*>(stored[i].bytes.data()));
            in[i].buffer_capacity = static_cast<int32_t>(stored[i].bytes.size());
            if (JXS_feature_uncompress2(0, &in[i], nullptr)) state.SkipWithError("decoding failed");
            in[i].buffer = nullptr;
        }
        jxs_entry::prepare_record(out, cr, 0);
        SgStatus st = SG_SUCCESS;
        if (operation == 32) {
            int32_t count = 0;
            SgShape** list = nullptr;
            st = SgShapeIntersect(&in[0].feature_shape, &in[1].feature_shape, &count, &list);
            if (st == SG_SUCCESS && count > 0) st = SgShapeDuplicate(list[count - 1], &out.feature_shape);
            SgShapeFreeArray(count, list);
        } else {
            st = operation == 28   ? SgShapeDifference(&in[0].feature_shape, &in[1].feature_shape, &out.feature_shape)
                 : operation == 29 ? SgShapeUnion(&in[0].feature_shape, &in[1].feature_shape, &out.feature_shape)
                                   : SgShapeSymmetricalDifference(&in[0].feature_shape, &in[1].feature_shape,
                                                                  &out.feature_shape);
        }
        if (st) state.SkipWithError("overlay failed");
        SgEnvelope env{};
        double area = 0, length = 0;
        SgShapeGetExtent(&out.feature_shape, 0, &env);
        SgShapeGetArea(&out.feature_shape, 0, &area);
        SgShapeGetLength(&out.feature_shape, 0, &length);
        benchmark::DoNotOptimize(env);
        out_points = out.feature_shape.numpts;
        JXS_comp_feature_alloc(&out, out.feature_shape.numpts, JXS_FEATURE_HIGH_PRECISION, 0);
        JXS_feature_compress(&out, JXS_FEATURE_HIGH_PRECISION);
        benchmark::DoNotOptimize(out.buffer);
        for (comp_feature* f : {&in[0], &in[1], &out}) SgsShapeFree(&f->feature_shape);
        std::free(out.buffer);
        JXS_OciTerminate(ctx);
        ocih_call_end();
    }
    state.counters["points"] = static_cast<double>(out_points);
}

void BM_DirectIntersect_1e3(benchmark::State& state) { DirectOverlay(state, 32); }
BENCHMARK(BM_DirectIntersect_1e3)->Unit(benchmark::kMicrosecond);

void BM_DirectOverlay_1e3(benchmark::State& state) { DirectOverlay(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_DirectOverlay_1e3)->Arg(28)->Arg(29)->Arg(30)->Unit(benchmark::kMicrosecond);

// The decoding share of the entries alone: both stored operands decoded into fresh records
// inside a call as the entry does before the overlay; argument 1 with the notes of the points
// from which the overlay entries settle their operands' envelopes.
void BM_DecodeOperands_1e3(benchmark::State& state)
{
    StoredOperands operands;
    for (auto _ : state) {
        ExtProcInfo* ctx = JXS_init_ctx(ocih_call_begin());
        comp_feature in[2];
        for (int i = 0; i < 2; ++i) {
            const Stored& g = operands.stored[i];
            jxs::PointFacts facts;
            if (jxs_entry::build(ctx, in[i], &operands.grid, g.entity, g.numpts, g.bytes.data(),
                                 static_cast<int64_t>(g.bytes.size()), state.range(0) ? &facts : nullptr))
                state.SkipWithError("decoding failed");
        }
        benchmark::DoNotOptimize(in[1].feature_shape.points);
        for (comp_feature& f : in) SgsShapeFree(&f.feature_shape);
        JXS_OciTerminate(ctx);
        ocih_call_end();
    }
}
BENCHMARK(BM_DecodeOperands_1e3)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
