// PROJ.4 strings: writing every built-in projected system that has a PROJ.4 form, reading all
// those strings back through the formatter table, and PROJ's proj_create of the same strings
// beside it (one item is one string).
#include <benchmark/benchmark.h>
#include <proj.h>

#include <string>
#include <vector>

#include "crs/core/qo_formatter.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"

namespace {

// The benchmarks share one set of projected systems, which systems() builds on first use: the
// objects that could be written as PROJ.4, and beside them their texts. The write benchmark walks
// the objects and the two read benchmarks walk the strings, so all three handle the same systems
// and their per-item rates compare directly. Each calls systems() before its loop, which keeps the
// building out of the measured time.
constexpr int kProj4 = 0x40000;

struct Systems {
    std::vector<void*> objects;
    // Runs parallel to objects: strings[i] is the text written from objects[i].
    std::vector<std::string> strings;
};

// Every built-in projected system with a PROJ.4 form, and its string.
const Systems& systems()
{
    // Kept for the whole run; the objects are not deleted, so the pointers stay good for later
    // benchmarks.
    static const Systems all = [] {
        Systems s;
        qo_factory_init(nullptr, 0);
        qo_database_rec rec;
        const int id = qo_database_id(0);
        const int n = qo_database_count(id, nullptr, 0x2, QO_DB_REC_DATA);
        char buf[2048];
        for (int i = 0; i < n; ++i) {
            if (qo_database_index(id, 0x2, QO_DB_REC_DATA, i, &rec) != 0)
                continue;
            void* obj = qo_factory_projcs(rec.obj.data.code);
            // Writing doubles as the filter: a system whose text cannot be written is left out of
            // both vectors.
            if (obj && qo_formatter_object_to_str(obj, nullptr, kProj4, sizeof buf, buf) == 0) {
                s.objects.push_back(obj);
                // Copies the text, since buf is overwritten on the next turn.
                s.strings.emplace_back(buf);
            } else {
                qo_object_del(obj);
            }
        }
        return s;
    }();
    return all;
}

void BM_Proj4WriteBuiltinProjected(benchmark::State& state)
{
    const Systems& s = systems();
    char buf[2048];
    for (auto _ : state) {
        for (void* obj : s.objects) {
            qo_formatter_object_to_str(obj, nullptr, kProj4, sizeof buf, buf);
            benchmark::DoNotOptimize(buf);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.objects.size()));
}
BENCHMARK(BM_Proj4WriteBuiltinProjected)->Unit(benchmark::kMillisecond);

void BM_Proj4ReadBuiltinProjected(benchmark::State& state)
{
    const Systems& s = systems();
    for (auto _ : state) {
        for (const std::string& text : s.strings) {
            void* obj = qo_formatter_str_to_object(0x2, text.c_str(), nullptr, nullptr);
            if (!obj)
                state.SkipWithError("not read");
            // Deletion is timed too, as proj_destroy is in the PROJ case, so both sides pay for
            // create and release.
            qo_object_del(obj);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.strings.size()));
}
BENCHMARK(BM_Proj4ReadBuiltinProjected)->Unit(benchmark::kMillisecond);

void BM_Proj4ReadBuiltinProjectedProj(benchmark::State& state)
{
    const Systems& s = systems();
    PJ_CONTEXT* ctx = proj_context_create();
    for (auto _ : state) {
        for (const std::string& text : s.strings) {
            PJ* p = proj_create(ctx, text.c_str());
            if (!p)
                state.SkipWithError("not read");
            proj_destroy(p);
        }
    }
    proj_context_destroy(ctx);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.strings.size()));
}
BENCHMARK(BM_Proj4ReadBuiltinProjectedProj)->Unit(benchmark::kMillisecond);

}  // namespace
