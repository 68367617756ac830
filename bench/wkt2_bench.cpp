// WKT2 definition strings: reading PROJ's WKT2_2015 texts of a geographic (EPSG:4326) and a
// vertical system (EPSG:5703) through the formatter table, beside PROJ's own reader on the
// same texts; and writing a projected (27700) and a compound system (7405) of the built-in
// database with identifiers on every element.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <string>

#include "crs/core/qo_formatter.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"

namespace {

// PROJ's WKT2_2015 text of an EPSG code, on one line.
std::string proj_text(const char* code)
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* crs = proj_create(ctx, code);
    const char* options[] = {"MULTILINE=NO", nullptr};
    const char* text = crs ? proj_as_wkt(ctx, crs, PJ_WKT2_2015, options) : nullptr;
    std::string out = text ? text : "";
    proj_destroy(crs);
    proj_context_destroy(ctx);
    return out;
}

void read_ours(benchmark::State& state, const char* code)
{
    const std::string text = proj_text(code);
    for (auto _ : state) {
        void* obj = qo_formatter_str_to_object(0, text.c_str(), nullptr, nullptr);
        if (!obj)
            state.SkipWithError("not read");
        qo_object_del(obj);
    }
}

void read_proj(benchmark::State& state, const char* code)
{
    const std::string text = proj_text(code);
    PJ_CONTEXT* ctx = proj_context_create();
    for (auto _ : state) {
        PJ* crs = proj_create_from_wkt(ctx, text.c_str(), nullptr, nullptr, nullptr);
        if (!crs)
            state.SkipWithError("not read");
        proj_destroy(crs);
    }
    proj_context_destroy(ctx);
}

void write_ours(benchmark::State& state, int type, int code)
{
    void* obj = qo_factory_by_type(type, code);
    char buf[8192];
    for (auto _ : state) {
        if (qo_formatter_object_to_str(obj, nullptr, 0x100002, sizeof buf, buf) != 0)
            state.SkipWithError("not written");
        benchmark::DoNotOptimize(buf);
    }
    qo_object_del(obj);
}

}  // namespace

BENCHMARK_CAPTURE(read_ours, Wkt2Read4326, "EPSG:4326");
BENCHMARK_CAPTURE(read_proj, Wkt2ReadProj4326, "EPSG:4326");
BENCHMARK_CAPTURE(read_ours, Wkt2Read5703, "EPSG:5703");
BENCHMARK_CAPTURE(read_proj, Wkt2ReadProj5703, "EPSG:5703");
BENCHMARK_CAPTURE(write_ours, Wkt2Write27700, 0x2, 27700);
BENCHMARK_CAPTURE(write_ours, Wkt2Write7405, 0x10, 7405);
