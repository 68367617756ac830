/* Line work and linear referencing beside their peers: the coordinate filter on noisy lines of
 * 1e5 and 1e6 points beside GEOS's Douglas-Peucker simplification (the filter's worst case, a
 * zigzag kept whole, is quadratic and measured apart); the line index and the area built from
 * 1e5 noded segments of a jittered grid beside GEOS polygonization; find along and find between
 * on a measured line of 1e6 vertices; and ST_LocateAlong over 1e5 rows beside SpatiaLite's
 * ST_Locate_Along_Measure, on measures that fall on vertices (SpatiaLite does not interpolate). */
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <sqlite3.h>

#include <math.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "shape/kernel/sg_filter.h"
#include "shape/kernel/sg_line_build.h"
#include "shape/kernel/sg_line_index.h"
#include "shape/kernel/sg_linear_ref.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

#include "bench/bench_sql.h"

// Times line filtering, segment indexing, area building and measure searches on generated inputs,
// with GEOS or SpatiaLite run on the same data where they have a counterpart. Inputs come from
// fixed seeds or formulas and are built before the timed loop, so the two sides of a comparison
// see the same points. The kernel and GEOS benchmarks call their libraries directly; the last two
// run SQL against in-memory databases that are built once, on first use, and then kept. The entry
// point declared here supplies the SQL functions for one of those databases.
extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace lrbench {

using P = SgSimpleIntPoint;

/* A noisy wave of n points, about 1e9 units long: most vertices go at moderate tolerances. */
std::vector<P> wave(int n)
{
    // The fixed seed makes every call with the same n return the same points, so the filter and
    // the GEOS benchmarks simplify one and the same line.
    std::mt19937 rng(36);
    std::normal_distribution<double> noise(0, 300);
    std::vector<P> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The length is fixed and the spacing shrinks with n: 1e5 points lie 10000 units apart,
        // 1e6 points 1000 apart. A larger run is therefore a denser line, not a longer one.
        const double x = 1e6 + i * (1e9 / n);
        pts[static_cast<size_t>(i)] = {static_cast<int64_t>(x), static_cast<int64_t>(5e8 + 2e6 * sin(x / 3e7) + noise(rng))};
    }
    return pts;
}

// The caller owns the returned geometry and must destroy it with the same handle. The coordinate
// sequence passes to the line string, so it is not destroyed here.
GEOSGeometry* geos_line(GEOSContextHandle_t h, const std::vector<P>& pts)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (size_t i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), static_cast<double>(pts[i].x), static_cast<double>(pts[i].y));
    return GEOSGeom_createLineString_r(h, seq);
}

// Shared by the three benchmarks on the wave so that their "kept" counters can be compared. It is
// over six times the noise's standard deviation of 300, so it is mostly the wave itself, 2e6 high,
// that decides which vertices stay.
constexpr double kTolerance = 2000;

void BM_FilterRun(benchmark::State& state)
{
    const std::vector<P> pts = wave(static_cast<int>(state.range(0)));
    // As large as the input, because a filter may keep every point. The input stays const, so each
    // iteration starts from the unfiltered line.
    std::vector<P> work(pts.size());
    int kept = 0;
    for (auto _ : state) benchmark::DoNotOptimize(kept = SgsFilter(pts.data(), static_cast<int>(pts.size()), work.data(), kTolerance));
    state.counters["kept"] = kept;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FilterRun)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

/* The public operation on a shape: copy, filter in place, verify. */
void BM_FilterCoordinates(benchmark::State& state)
{
    const std::vector<P> pts = wave(static_cast<int>(state.range(0)));
    SgShape *source = nullptr, *result = nullptr;
    SgShapeCreate(nullptr, &source);
    SgShapeCreate(nullptr, &result);
    SgsShapeAllocate(source, static_cast<int32_t>(pts.size()), 0, 0);
    for (size_t i = 0; i < pts.size(); ++i) source->points[i] = pts[i];
    source->numpts = static_cast<int32_t>(pts.size());
    source->entity = SG_ENTITY_LINE;
    // Verified once, before timing starts. SkipWithError does not leave the function: the loop
    // then runs zero times, while the counters and the frees below still execute.
    if (SgsShapeVerify(source)) state.SkipWithError("source does not verify");
    // Source and result are separate shapes, so each pass filters the full line again and not the
    // output of the pass before.
    for (auto _ : state) benchmark::DoNotOptimize(SgShapeFilterCoordinates(source, result, kTolerance));
    state.counters["kept"] = result->numpts;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    SgShapeFree(source);
    SgShapeFree(result);
}
BENCHMARK(BM_FilterCoordinates)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_GeosSimplify(benchmark::State& state)
{
    // Every geometry below is made on this handle, so they are all destroyed before GEOS_finish_r.
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* line = geos_line(h, wave(static_cast<int>(state.range(0))));
    int kept = 0;
    for (auto _ : state) {
        // Each call returns a new geometry owned by the caller. Destroying it inside the loop
        // keeps memory flat, and its cost is part of the measured time.
        GEOSGeometry* s = GEOSSimplify_r(h, line, kTolerance);
        kept = GEOSGetNumCoordinates_r(h, s);
        GEOSGeom_destroy_r(h, s);
    }
    state.counters["kept"] = kept;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosSimplify)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

/* A zigzag whose every vertex is kept: each level of the search scans what is left. */
void BM_FilterZigzagWorstCase(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<P> pts(static_cast<size_t>(n));
    // Even vertices lie at y = 1000 and each odd one is a little higher than the last: i = 3 gives
    // (1030, 101003). Because the peaks grow, the vertex farthest from the chord is the one just
    // before the chord's far end, so a split there takes off a single point and leaves the rest to
    // be scanned again.
    for (int i = 0; i < n; ++i) pts[static_cast<size_t>(i)] = {1000 + i * 10LL, 1000 + (i % 2) * (100000LL + i)};
    std::vector<P> work(pts.size());
    for (auto _ : state) benchmark::DoNotOptimize(SgsFilter(pts.data(), n, work.data(), 10));
    // Gives Complexity() the size it needs to fit a growth curve over the doubling sizes 2000 to
    // 16000.
    state.SetComplexityN(n);
}
BENCHMARK(BM_FilterZigzagWorstCase)->RangeMultiplier(2)->Range(2000, 16000)->Complexity()->Unit(benchmark::kMillisecond);

/* ---- 1e5 noded segments: a 223 x 223 grid of cells, vertices jittered within their cells ---- */

constexpr int kCells = 223;

std::vector<std::array<P, 2>> grid_segments()
{
    // Seeded so that the index, the build and the polygonizer all get the same segments.
    std::mt19937 rng(37);
    std::uniform_int_distribution<int> jitter(-300, 300);
    std::vector<P> v((kCells + 1) * (kCells + 1));
    // Vertices are stored row by row, 224 to a row. Cells are 1000 wide and the jitter is at most
    // 300, so neighbours stay at least 400 apart along their axis and segments meet only at shared
    // endpoints. A wider jitter could make them cross, and the input would no longer be noded.
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) v[j * (kCells + 1) + i] = {10000 + i * 1000LL + jitter(rng), 10000 + j * 1000LL + jitter(rng)};
    std::vector<std::array<P, 2>> segs;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            // Each vertex adds the edge to its right and the edge to the next row, except where
            // that would leave the grid. This gives 2 * 223 * 224 = 99904 segments around 223 *
            // 223 = 49729 cells.
            if (i < kCells) segs.push_back({v[j * (kCells + 1) + i], v[j * (kCells + 1) + i + 1]});
            if (j < kCells) segs.push_back({v[j * (kCells + 1) + i], v[(j + 1) * (kCells + 1) + i]});
        }
    return segs;
}

void BM_LineIndex(benchmark::State& state)
{
    const auto segs = grid_segments();
    std::vector<SgLink> links(2 * segs.size());
    int count = 0;
    for (auto _ : state) {
        // The link buffer also carries the input: segment i is written as points 2i and 2i + 1
        // over its front. The call works on this same memory, so the endpoints are written again
        // in every iteration and the refill counts in the time.
        auto* pts = reinterpret_cast<P*>(links.data());
        for (size_t i = 0; i < segs.size(); ++i) pts[2 * i] = segs[i][0], pts[2 * i + 1] = segs[i][1];
        count = SgsMLIndex(links.data(), static_cast<int>(segs.size()), 0, 0);
    }
    state.counters["links"] = count;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segs.size()));
}
BENCHMARK(BM_LineIndex)->Unit(benchmark::kMillisecond);

void BM_ShapeBuild(benchmark::State& state)
{
    const auto segs = grid_segments();
    SgShape *source = nullptr, *result = nullptr;
    SgShapeCreate(nullptr, &source);
    SgShapeCreate(nullptr, &result);
    // Two endpoints and one separator per segment; the first segment has no separator, so one
    // point of the room stays unused.
    SgsShapeAllocate(source, static_cast<int32_t>(3 * segs.size()), 0, 0);
    int32_t n = 0;
    for (const auto& s : segs) {
        // The point (-1, 0) stands between parts, so it goes before every segment but the first.
        // Together with the multipart flag below it makes each segment a part of its own.
        if (n > 0) source->points[n++] = {-1, 0};
        source->points[n++] = s[0];
        source->points[n++] = s[1];
    }
    source->numpts = n;
    source->entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    SgStatus st = 0;
    for (auto _ : state) benchmark::DoNotOptimize(st = SgShapeBuild(source, SG_CONNECT_POSITIVE, 0, 0, result));
    if (st) state.SkipWithError("build failed");
    state.counters["points"] = result->numpts;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segs.size()));
    SgShapeFree(source);
    SgShapeFree(result);
}
BENCHMARK(BM_ShapeBuild)->Unit(benchmark::kMillisecond);

void BM_GeosPolygonize(benchmark::State& state)
{
    const auto segs = grid_segments();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (const auto& s : segs) lines.push_back(geos_line(h, {s[0], s[1]}));
    int faces = 0;
    for (auto _ : state) {
        // The input lines are only read, so one set serves all iterations and is freed after the
        // loop. The result is a collection with one member per face, and destroying it frees the
        // members too.
        GEOSGeometry* p = GEOSPolygonize_r(h, lines.data(), static_cast<unsigned>(lines.size()));
        faces = GEOSGetNumGeometries_r(h, p);
        GEOSGeom_destroy_r(h, p);
    }
    state.counters["faces"] = faces;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segs.size()));
    for (GEOSGeometry* g : lines) GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosPolygonize)->Unit(benchmark::kMillisecond);

/* ---- Measure searches on a line of 1e6 vertices measured 0 .. 1e6 ---- */

SgShape* measured_line(int n)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, 0, 0, 1);
    // Measures are stored as integers at 1000 to the unit: vertex 654321 stores 654321000 and so
    // has measure 654321. The mvalues written below must keep to this scale.
    SgCoordRefSetM(cr, 0, 1000);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    // The last argument asks for the measure array that the loop fills; the other shapes here pass
    // 0 and have none.
    SgsShapeAllocate(s, n, 0, 1);
    for (int i = 0; i < n; ++i) {
        s->points[i] = {1000 + i * 100LL, 1000 + (i % 7) * 30LL};
        s->mvalues[i] = i * 1000LL;
    }
    s->numpts = n;
    s->entity = SG_ENTITY_LINE;
    SgsShapeVerify(s);
    return s;
}

void BM_FindAlong(benchmark::State& state)
{
    SgShape* line = measured_line(1000000);
    for (auto _ : state) {
        int32_t count = 0;
        SgShape** found = nullptr;
        // The measure falls halfway between vertices 654321 and 654322, so the answer has to be
        // interpolated and cannot be copied from a vertex.
        SgShapeFindAlong(line, 654321.5, &count, &found);
        SgShapeFreeArray(count, found);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    SgShapeFree(line);
}
BENCHMARK(BM_FindAlong)->Unit(benchmark::kMillisecond);

void BM_FindBetween(benchmark::State& state)
{
    SgShape* line = measured_line(1000000);
    int32_t points = 0;
    for (auto _ : state) {
        int32_t count = 0;
        SgShape** found = nullptr;
        SgShapeFindBetween(line, 100000.5, 600000.5, &count, &found);
        // Read before the array is freed, and only when something was found. The 500000 vertices
        // 100001 to 600000 lie inside the range, and both of its ends fall between vertices.
        points = count ? found[count - 1]->numpts : 0;
        SgShapeFreeArray(count, found);
    }
    state.counters["points"] = points;
    state.SetItemsProcessed(state.iterations() * 1000000);
    SgShapeFree(line);
}
BENCHMARK(BM_FindBetween)->Unit(benchmark::kMillisecond);

/* ---- ST_LocateAlong over 1e5 rows of measured lines of 8 vertices ---- */

const char* kRows = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) SELECT i AS id, "
                    "printf('LINESTRING M (%d 0 0, %d 10 1, %d 0 2, %d 10 3, %d 0 4, %d 10 5, %d 0 6, %d 10 7)', i % 1000, "
                    "i % 1000 + 1, i % 1000 + 2, i % 1000 + 3, i % 1000 + 4, i % 1000 + 5, i % 1000 + 6, i % 1000 + 7) AS wkt "
                    "FROM n";

using bench_sql::exec;

sqlite3* quillet_rows()
{
    // The initialiser runs once. A failed setup is remembered as null, which run_count reports
    // instead of timing.
    static sqlite3* db = [] {
        auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
        sqlite3_auto_extension(entry);
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        // The registration applies to every connection opened while it stands, so it is withdrawn
        // right after this open. Otherwise the SpatiaLite connection would load these functions as
        // well.
        sqlite3_cancel_auto_extension(entry);
        const bool ok = exec(d, "SELECT CreateOGCTables()") && exec(d, "CREATE TABLE lines(id INTEGER PRIMARY KEY, g BLOB)") &&
                        exec(d, std::string("INSERT INTO lines SELECT id, ST_GeomFromText(wkt, 32631) FROM (") + kRows + ")");
        return ok ? d : nullptr;
    }();
    return db;
}

sqlite3* spatialite_rows()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        // SQLite refuses sqlite3_load_extension until loading is enabled on the connection.
        sqlite3_enable_load_extension(d, 1);
        char* err = nullptr;
        if (sqlite3_load_extension(d, "mod_spatialite", nullptr, &err) != SQLITE_OK) {
            fprintf(stderr, "mod_spatialite: %s\n", err ? err : "?");
            sqlite3_free(err);
            sqlite3_close(d);
            // The cast gives this return the same type as the one below; a bare nullptr would
            // break the lambda's return type deduction.
            return static_cast<sqlite3*>(nullptr);
        }
        // The rows are the same as on the other side; only the tag is rewritten, from "LINESTRING
        // M (" to "LINESTRINGM(".
        const bool ok = exec(d, "CREATE TABLE lines(id INTEGER PRIMARY KEY, g BLOB)") &&
                        exec(d, std::string("INSERT INTO lines SELECT id, GeomFromText(replace(wkt, 'LINESTRING M ', "
                                            "'LINESTRINGM'), 32631) FROM (") + kRows + ")");
        return ok ? d : nullptr;
    }();
    return db;
}

void run_count(benchmark::State& state, sqlite3* db, const char* sql)
{
    if (!db) {
        state.SkipWithError("database not built");
        return;
    }
    long long n = -1;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Preparing is inside the loop, so parsing and planning count in the time, though they are
        // small beside 1e5 rows.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        else state.SkipWithError(sqlite3_errmsg(db));
        // Finalizing comes after the error text has been read, and does nothing if prepare left
        // the statement null.
        sqlite3_finalize(stmt);
    }
    state.counters["found"] = static_cast<double>(n);
    // Must match the row count that kRows generates.
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_QuilletLocateAlong(benchmark::State& state)
{
    // count() skips NULL answers. Measure 5 is the sixth vertex of every row, so no interpolation
    // is needed.
    run_count(state, quillet_rows(), "SELECT count(ST_LocateAlong(g, 5)) FROM lines");
}
BENCHMARK(BM_QuilletLocateAlong)->Unit(benchmark::kMillisecond);

void BM_SpatiaLiteLocateAlongMeasure(benchmark::State& state)
{
    run_count(state, spatialite_rows(), "SELECT count(ST_Locate_Along_Measure(g, 5)) FROM lines");
}
BENCHMARK(BM_SpatiaLiteLocateAlongMeasure)->Unit(benchmark::kMillisecond);

} // namespace lrbench
