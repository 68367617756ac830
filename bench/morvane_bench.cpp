// The morvane call layer on the stand-in call interface: getVersion calls per second (set-up
// of a call with its context found again), 1 MB BLOB reads into the points buffer and writes
// from it, and inflate of a 1 MB stream through the codec beside zlib's own uncompress.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "oracle/extproc_context.h"
#include "oracle/oci/oci_harness.h"

namespace {

constexpr size_t kMegabyte = 1 << 20;

// Text of the kind the XML definitions hold: compressible, not trivially so.
std::vector<unsigned char> sample_text(size_t n)
{
    std::string s;
    for (int i = 0; s.size() < n; ++i)
        s += "<Parameter name=\"false_easting\" value=\"" + std::to_string(500000 + i * 37 % 9973) + "\"/>\n";
    return std::vector<unsigned char>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// One call open for the benchmarks that work inside a call.
ExtProcInfo* open_call()
{
    ocih_log_enable(0);
    return JXS_init_ctx(ocih_call_begin());
}

void BM_GetVersion(benchmark::State& state)
{
    ocih_log_enable(0);
    sb2 indicator = 0;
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
    for (auto _ : state) {
        if (JXS_write_lob(ctx, lob, data.data(), data.size(), data.size(), 0) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMegabyte));
    ocih_call_end();
}
BENCHMARK(BM_LobWrite1MB);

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
    static const Stream s;
    return s;
}

void BM_CodecInflate1MB(benchmark::State& state)
{
    const Stream& s = stream();
    std::vector<unsigned char> out(s.plain.size());
    void* codec = nullptr;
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
        uLongf n = out.size();
        if (uncompress(out.data(), &n, s.packed.data(), s.packed.size()) != Z_OK) state.SkipWithError("uncompress");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.plain.size()));
}
BENCHMARK(BM_ZlibUncompress1MB);

}  // namespace
