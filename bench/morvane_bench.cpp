// The morvane call layer on the stand-in call interface: getVersion calls per second (set-up
// of a call with its context found again), 1 MB BLOB reads into the points buffer and writes
// from it, inflate of a 1 MB stream through the codec beside zlib's own uncompress, grid cells
// of a polygon at 200 cells a side, and open and lookups of an object-file database.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "crs/db/qo_database.h"
#include "oracle/extproc_context.h"
#include "oracle/oci/oci_harness.h"
#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_shape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr size_t kMegabyte = 1 << 20;

// Text of the kind the XML definitions hold: compressible, not trivially so.
std::vector<unsigned char> sample_text(size_t n)
{
    // Whole lines are appended until at least n bytes exist, then the text is cut to exactly n, so
    // the last line may end part-way. The value cycles within 500000 to 509972: i = 1 gives
    // 500037, and i = 270 gives 500017, since 9990 % 9973 is 17.
    std::string s;
    for (int i = 0; s.size() < n; ++i)
        s += "<Parameter name=\"false_easting\" value=\"" + std::to_string(500000 + i * 37 % 9973) + "\"/>\n";
    return std::vector<unsigned char>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// One call open for the benchmarks that work inside a call.
ExtProcInfo* open_call()
{
    // Logging goes off before the call begins, so the harness's record of interface calls stays
    // out of the timings. The caller has to end the call with ocih_call_end.
    ocih_log_enable(0);
    return JXS_init_ctx(ocih_call_begin());
}

void BM_GetVersion(benchmark::State& state)
{
    ocih_log_enable(0);
    sb2 indicator = 0;
    // The call begins and ends inside the loop, so every pass pays for finding the context again.
    // The result is consumed before the call that produced it ends.
    for (auto _ : state) {
        OCINumber* n = getVersion(ocih_call_begin(), 0, &indicator);
        benchmark::DoNotOptimize(n);
        ocih_call_end();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetVersion);

void BM_LobRead1MB(benchmark::State& state)
{
    ExtProcInfo* ctx = open_call();
    OCILobLocator* lob = ocih_lob_new(0);
    const auto data = sample_text(kMegabyte);
    ocih_lob_set(lob, data.data(), data.size());
    void* out = nullptr;
    // One call, one context and one filled LOB serve all passes, so only the read is timed. The
    // pointer in out carries over from pass to pass.
    for (auto _ : state) {
        if (JXS_read_geometry_shape(ctx, lob, &out, 1) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMegabyte));
    ocih_call_end();
}
BENCHMARK(BM_LobRead1MB);

void BM_LobWrite1MB(benchmark::State& state)
{
    ExtProcInfo* ctx = open_call();
    OCILobLocator* lob = ocih_lob_new(0);
    const auto data = sample_text(kMegabyte);
    // Beginning and ending the call lie outside the loop, so each pass times a single write of the
    // same megabyte through the same locator.
    for (auto _ : state) {
        if (JXS_write_lob(ctx, lob, data.data(), data.size(), data.size(), 0) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMegabyte));
    ocih_call_end();
}
BENCHMARK(BM_LobWrite1MB);

// The default initializer fills plain before the constructor body runs, which the compression
// there relies on. compressBound gives the worst-case size, so packed starts with enough room;
// compress then replaces n with the real length, and the second resize drops the unused tail.
struct Stream {
    std::vector<unsigned char> plain = sample_text(kMegabyte);
    std::vector<unsigned char> packed;
    Stream()
    {
        uLongf n = compressBound(plain.size());
        packed.resize(n);
        compress(packed.data(), &n, plain.data(), plain.size());
        packed.resize(n);
    }
};

const Stream& stream()
{
    // Built once on first use and shared by both inflate benchmarks, so they decode identical
    // bytes. Each fetches it before its loop, which keeps the compression out of the timings.
    static const Stream s;
    return s;
}

void BM_CodecInflate1MB(benchmark::State& state)
{
    const Stream& s = stream();
    std::vector<unsigned char> out(s.plain.size());
    void* codec = nullptr;
    // The codec handle is made once and reused by all passes, whereas zlib's uncompress sets up
    // and tears down its own state on each call. The comparison includes that difference.
    JXS_inflate_init(&codec);
    for (auto _ : state) {
        unsigned int n = static_cast<unsigned int>(out.size());
        if (JXS_inflate(codec, out.data(), &n, s.packed.data(), static_cast<unsigned int>(s.packed.size())) != 0)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    JXS_inflate_end(codec);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.plain.size()));
}
BENCHMARK(BM_CodecInflate1MB);

void BM_ZlibUncompress1MB(benchmark::State& state)
{
    const Stream& s = stream();
    std::vector<unsigned char> out(s.plain.size());
    for (auto _ : state) {
        // uncompress takes the capacity in n and writes the decoded length back, so n is set
        // afresh on each pass.
        uLongf n = out.size();
        if (uncompress(out.data(), &n, s.packed.data(), s.packed.size()) != Z_OK) state.SkipWithError("uncompress");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.plain.size()));
}
BENCHMARK(BM_ZlibUncompress1MB);

// C linkage carries no parameter types, so the linker can't detect a mismatch: this list must
// follow the definition's order and types exactly.
extern "C" void Gen_Cell_Array(OCIExtProcContext*, const OCINumber*, const OCINumber*, const OCINumber*,
                               const OCINumber*, const OCINumber*, const OCINumber*, const OCINumber*,
                               const OCINumber*, const char*, sb2, int32_t, const OCINumber*, const OCINumber*,
                               const OCINumber*, const OCINumber*, const OCINumber*, const OCINumber*, OCILobLocator*,
                               sb2, const OCINumber*, const OCINumber*, const OCINumber*, const OCINumber*,
                               const OCINumber*, OCINumber*, sb2*, OCIColl**, sb2*, OCINumber*, sb2*, OCIColl**, sb2*,
                               OCINumber*, sb2*, OCINumber*, sb2*, OCINumber*, sb2*);

// A 64-vertex polygon of radius 100 m, compressed as morvane stores it (1000 units a metre).
std::string circle_blob(int32_t* numpts)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, -10000, -10000, 1000);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    std::vector<SgSimplePoint> pts;
    // 65 points are made for 64 distinct vertices. With i % 64 the last angle is exactly 0 again,
    // so the ring closes bit for bit, which sin(2 * pi) in floating point would not give.
    for (int i = 0; i <= 64; ++i) {
        const double a = 2 * M_PI * (i % 64) / 64;
        pts.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    const int32_t offsets[1] = {0};
    SgShapeGeneratePolygon(static_cast<int32_t>(pts.size()), 1, offsets, pts.data(), nullptr, nullptr, s);
    comp_feature f{};
    // The record takes its shape from *s, so the shape is released once, through s; only the
    // compressed buffer is freed separately, after its bytes are copied into out.
    f.feature_shape = *s;
    JXS_comp_feature_alloc(&f, s->numpts, JXS_FEATURE_HIGH_PRECISION, 0);
    JXS_feature_compress(&f, JXS_FEATURE_HIGH_PRECISION);
    std::string out(reinterpret_cast<const char*>(f.buffer), JXS_get_compressed_buffer_size(&f));
    *numpts = s->numpts;
    std::free(f.buffer);
    SgShapeFree(s);
    SgCoordRefFree(cr);
    return out;
}

// Gen_Cell_Array of the polygon at a grid of 1 m: 200 cells a side over its envelope.
void BM_GridCells200(benchmark::State& state)
{
    ocih_log_enable(0);
    int32_t n = 0;
    const std::string blob = circle_blob(&n);
    OCILobLocator* lob = ocih_lob_new(0);
    ocih_lob_set(lob, blob.data(), blob.size());
    OCINumber srid, fx, fy, xyu, fz, zu, fm, mu, numpts, entity, env, op, dist, g1, g2, g3;
    ocih_number_set_int(&srid, 1);
    // Origin and units must match those circle_blob compressed with (-10000, -10000, 1000), or the
    // stored coordinates would decode to other places.
    ocih_number_set_real(&fx, -10000);
    ocih_number_set_real(&fy, -10000);
    ocih_number_set_real(&xyu, 1000);
    ocih_number_set_real(&fz, 0);
    ocih_number_set_real(&zu, 1);
    ocih_number_set_real(&fm, 0);
    ocih_number_set_real(&mu, 1);
    ocih_number_set_int(&numpts, n);
    ocih_number_set_int(&entity, 8);
    ocih_number_set_real(&env, 0);
    ocih_number_set_int(&op, 0);
    ocih_number_set_real(&dist, 0);
    ocih_number_set_real(&g1, 1);
    ocih_number_set_real(&g2, 0);
    ocih_number_set_real(&g3, 0);
    long long cells = 0;
    for (auto _ : state) {
        // Fresh collections on each pass keep the cells of one pass from adding to the next;
        // creating them is part of the measured time.
        OCIColl* c = ocih_coll_new(0);
        OCIColl* sc = ocih_coll_new(0);
        OCINumber count, sub, a1, a2, a3;
        sb2 i1 = 0, i2 = 0, i3 = 0, i4 = 0, i5 = 0, i6 = 0, i7 = 0;
        Gen_Cell_Array(ocih_call_begin(), &srid, &fx, &fy, &xyu, &fz, &zu, &fm, &mu, "", -1, 0, &numpts, &entity,
                       &env, &env, &env, &env, lob, 0, &op, &dist, &g1, &g2, &g3, &count, &i1, &c, &i2, &sub, &i3, &sc,
                       &i4, &a1, &i5, &a2, &i6, &a3, &i7);
        ocih_call_end();
        // Each cell takes five entries in the collection, so 200 entries count as 40 cells. The
        // counter reports the last pass only.
        cells = ocih_coll_size(c) / 5;
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_GridCells200)->Unit(benchmark::kMillisecond);

// An object-file database of 1000 geographic systems: open (index) and lookups by code.
struct DefinitionFiles {
    std::string dir;
    DefinitionFiles()
    {
        dir = (std::filesystem::temp_directory_path() / "objfile_bench").string();
        std::filesystem::create_directories(dir);
        // The stream closes when the constructor returns, so the file is complete before a
        // database opens it. For i = 5 the line holds code 204005 and name GCS_5.
        std::ofstream out(dir + "/qo_all_dat.txt");
        for (int i = 0; i < 1000; ++i)
            out << "GEOGCS, " << 204000 + i << ", \"GCS_" << i << "\", 6326, 8901, 9102\n";
    }
    ~DefinitionFiles() { std::filesystem::remove_all(dir); }
};

int open_objfile(const std::string& dir)
{
    qo_database_desc d{};
    std::strcpy(d.type, "objfile");
    // snprintf cuts a directory name too long for the path field instead of writing past it. The
    // caller closes the returned id.
    std::snprintf(d.path, sizeof d.path, "%s", dir.c_str());
    d.objtypes = QO_DB_ALL_OBJTYPES;
    d.rectypes = QO_DB_ALL_RECTYPES;
    return qo_database_open(&d, nullptr);
}

void BM_ObjfileOpen1000(benchmark::State& state)
{
    // The library may run this function several times while settling the iteration count; the
    // static writes the files only once and removes them at program exit.
    static const DefinitionFiles files;
    qo_database_init("-", 0, 0);
    for (auto _ : state) {
        const int id = open_objfile(files.dir);
        // Closing is inside the loop, so the figure covers an open and close pair.
        qo_database_close(id);
    }
}
BENCHMARK(BM_ObjfileOpen1000)->Unit(benchmark::kMicrosecond);

void BM_ObjfileLookupByCode(benchmark::State& state)
{
    static const DefinitionFiles files;
    qo_database_init("-", 0, 0);
    const int id = open_objfile(files.dir);
    qo_database_rec rec;
    int code = 204000;
    for (auto _ : state) {
        if (qo_database_search(id, nullptr, 1, QO_DB_REC_DATA, &code, QO_DB_KEY_CODE, &rec) != 0)
            state.SkipWithError("not found");
        // Stepping by 7, which shares no factor with 1000, visits all 1000 codes before repeating
        // and avoids looking up neighbours in sequence. The step wraps within the written range:
        // 204994 is followed by 204001.
        code = 204000 + (code - 204000 + 7) % 1000;
    }
    qo_database_close(id);
}
BENCHMARK(BM_ObjfileLookupByCode);

}  // namespace
