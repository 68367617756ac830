// XML definition form: reading and writing a sample of the built-in projected systems (every
// tenth), beside our WKT1 reader and writer on the same systems and PROJ's proj_create of its
// WKT1_GDAL text of each; and building element trees from the XML texts, beside expat alone
// with empty handlers on the same texts. Each iteration goes through the whole sample.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <proj.h>

#include <cstring>
#include <string>
#include <vector>

#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_db_builtin_lookup.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_xml.h"
#include "crs/wkt/qo_wkt.h"
#include "crs/xmlproj4/qo_pxml.h"

namespace {

// Builds one set of projected systems and times each reader and writer over it. sample() keeps a
// system only when our factory, our XML writer and PROJ all produced a result, so index i means
// the same system in every vector and the rates are comparable. Every benchmark fetches the sample
// before its timing loop, which keeps the building cost out of the figures. Cleanup of what an
// iteration creates falls inside the loop and is timed with it.
struct Sample {
    std::vector<void*> objects;
    std::vector<std::string> xml, wkt1, proj_wkt1;
};

const Sample& sample()
{
    // Built once, on the first call; later calls, and repeated runs of the same benchmark, share
    // it. The kept objects stay alive because the writers use them throughout.
    static const Sample s = [] {
        Sample out;
        const qo_db_builtin_obj_data_row* dir = qo_db_builtin_data_find(QO_TYPE_PROJCS);
        PJ_CONTEXT* ctx = proj_context_create();
        proj_log_level(ctx, PJ_LOG_NONE);
        char buf[8192];
        for (int i = 0; i < dir->data->count; i += 10) {
            // Rows are addressed in bytes by the directory's own row_size, so row 20 starts 20 *
            // row_size bytes in.
            const char* row = static_cast<const char*>(dir->data->rows) + static_cast<size_t>(i) * dir->data->row_size;
            int code;
            // The code sits just after the row's leading pointer, at byte 8 where pointers take 8
            // bytes. Copying it out avoids a cast to a row type.
            std::memcpy(&code, row + sizeof(const char*), sizeof code);
            void* obj = qo_factory_by_type(QO_TYPE_PROJCS, code);
            const std::string id = "EPSG:" + std::to_string(code);
            PJ* crs = proj_create(ctx, id.c_str());
            // The text belongs to crs, so it has to be copied into the sample before proj_destroy
            // below.
            const char* gdal = crs ? proj_as_wkt(ctx, crs, PJ_WKT1_GDAL, nullptr) : nullptr;
            if (obj && gdal && qo_pxml_object_to_str(obj, nullptr, 0, sizeof buf, buf) == 0) {
                out.objects.push_back(obj);
                out.xml.emplace_back(buf);
                // Reuses buf, which is possible only because the XML text has already been copied
                // out.
                qo_wkt_object_to_str(obj, nullptr, 0, sizeof buf, buf);
                out.wkt1.emplace_back(buf);
                out.proj_wkt1.emplace_back(gdal);
            } else {
                qo_object_del(obj);
            }
            proj_destroy(crs);
        }
        proj_context_destroy(ctx);
        return out;
    }();
    return s;
}

void read_texts(benchmark::State& state, const std::vector<std::string>& texts)
{
    for (auto _ : state) {
        for (const std::string& t : texts) {
            // Both text forms enter through this one call, so the XML and WKT1 timings differ only
            // by the text given.
            void* obj = qo_object_from_string(t.c_str());
            if (!obj)
                state.SkipWithError("not read");
            qo_object_del(obj);
        }
    }
    // Counts definitions, not passes: 10 iterations over 600 texts report 6000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void XmlReadProjected(benchmark::State& state) { read_texts(state, sample().xml); }
void Wkt1ReadProjected(benchmark::State& state) { read_texts(state, sample().wkt1); }

void ProjCreateWkt1Gdal(benchmark::State& state)
{
    const Sample& s = sample();
    // One context serves all iterations, so its creation is not timed.
    PJ_CONTEXT* ctx = proj_context_create();
    for (auto _ : state) {
        for (const std::string& t : s.proj_wkt1) {
            PJ* crs = proj_create(ctx, t.c_str());
            if (!crs)
                state.SkipWithError("not read");
            proj_destroy(crs);
        }
    }
    proj_context_destroy(ctx);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.proj_wkt1.size()));
}

// Takes the writer as a pointer, so both forms are timed by the same loop with the same arguments
// and buffer size.
void write_objects(benchmark::State& state, int (*writer)(const void*, const char*, int, int, char*))
{
    const Sample& s = sample();
    char buf[8192];
    for (auto _ : state) {
        for (void* obj : s.objects) {
            if (writer(obj, nullptr, 0, sizeof buf, buf) != 0)
                state.SkipWithError("not written");
            // Nothing reads buf afterwards; this keeps the compiler from treating the written text
            // as unused.
            benchmark::DoNotOptimize(buf);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.objects.size()));
}

void XmlWriteProjected(benchmark::State& state) { write_objects(state, qo_pxml_object_to_str); }
void Wkt1WriteProjected(benchmark::State& state) { write_objects(state, qo_wkt_object_to_str); }

void XmlTreeBuild(benchmark::State& state)
{
    const Sample& s = sample();
    char msg[QO_XD_MSG_SIZE];
    for (auto _ : state) {
        for (const std::string& t : s.xml) {
            // Stops at the element tree and makes no object from it, so the gap to
            // ExpatEmptyHandlers is the cost of building and freeing the tree.
            qo_xd* root = qo_vxml_load_buf(t.c_str(), msg);
            if (!root)
                state.SkipWithError(msg);
            qo_xd_free_list(root);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.xml.size()));
}

// XMLCALL gives these the calling convention expat expects of its handlers.
void XMLCALL no_start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL no_end(void*, const XML_Char*) {}
void XMLCALL no_text(void*, const XML_Char*, int) {}

// Expat alone on the same texts, with handlers that do nothing, in the same chunks.
void ExpatEmptyHandlers(benchmark::State& state)
{
    const Sample& s = sample();
    for (auto _ : state) {
        for (const std::string& t : s.xml) {
            // An expat parser takes a single document, so each text gets a new one, and creating
            // it is part of the time.
            XML_Parser p = XML_ParserCreate(nullptr);
            XML_SetElementHandler(p, no_start, no_end);
            XML_SetCharacterDataHandler(p, no_text);
            const char* at = t.data();
            int left = static_cast<int>(t.size());
            bool ok = true;
            while (ok && left > 0) {
                const int n = left < 1024 ? left : 1024;
                // Lowered before the parse call so that the last chunk is flagged as final: 2500
                // bytes go as 1024, 1024 and 452, and only the third has left == 0.
                left -= n;
                ok = XML_Parse(p, at, n, left == 0) == XML_STATUS_OK;
                at += n;
            }
            if (!ok)
                state.SkipWithError("not parsed");
            XML_ParserFree(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.xml.size()));
}

}  // namespace

BENCHMARK(XmlReadProjected)->Unit(benchmark::kMillisecond);
BENCHMARK(Wkt1ReadProjected)->Unit(benchmark::kMillisecond);
BENCHMARK(ProjCreateWkt1Gdal)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlWriteProjected)->Unit(benchmark::kMillisecond);
BENCHMARK(Wkt1WriteProjected)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlTreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpatEmptyHandlers)->Unit(benchmark::kMillisecond);
