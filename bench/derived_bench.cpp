// Derived geometries and overlays: the SQL functions ST_Buffer, ST_Union and ST_Intersection of
// neighbouring rows, ST_ConvexHull and ST_Envelope over 1e4 twelve-sided polygons, beside
// SpatiaLite's functions on the same polygons (buffers with 24 segments a quadrant on both
// sides); the convex hull of 1e5 points on a circle beside GEOSConvexHull_r; and buffers of
// lines of 1e4 and 1e5 points grown as ST_Buffer grows them, reporting how often the capacity
// doubled and the process's peak memory. The targets are at most half of the peer's time.
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_convex_hull.h"

namespace {

constexpr int kRows = 10000;

// Polygon i: twelve corners on a circle of radius 2 around a point of a 100-column grid of
// step 3, so that rows i and i + 1 of one grid row overlap.
std::string polygon_wkt(int i)
{
    const double cx = 3.0 * (i % 100) + 10, cy = 3.0 * (i / 100) + 10;
    std::string s = "POLYGON ((";
    for (int k = 0; k <= 12; ++k) {
        const double a = 2 * M_PI * (k % 12) / 12;
        char buf[64];
        snprintf(buf, sizeof buf, "%s%.6f %.6f", k ? ", " : "", cx + 2 * std::cos(a), cy + 2 * std::sin(a));
        s += buf;
    }
    return s + "))";
}

// A connection with table g(id, g) of kRows polygons, ours or SpatiaLite's.
class Fixture {
public:
    explicit Fixture(bool spatialite) : spatialite_(spatialite)
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        sqlite3_enable_load_extension(db_, 1);
        char* err = nullptr;
        const int rc = sqlite3_load_extension(db_, spatialite ? "mod_spatialite" : QUILLET_LIB_PATH, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) return;
        if (spatialite) {
            exec("SELECT BufferOptions_SetQuadrantSegments(24)");
        } else {
            exec("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL,"
                 " falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
            exec("INSERT INTO st_spatial_reference_systems VALUES"
                 "(4326, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, 'UNKNOWN')");
        }
        exec("CREATE TABLE w(id INTEGER PRIMARY KEY, wkt TEXT)");
        sqlite3_stmt* st = nullptr;
        exec("BEGIN");
        if (ok_ && sqlite3_prepare_v2(db_, "INSERT INTO w VALUES (?1, ?2)", -1, &st, nullptr) == SQLITE_OK) {
            for (int i = 0; i < kRows && ok_; ++i) {
                const std::string wkt = polygon_wkt(i);
                sqlite3_bind_int(st, 1, i);
                sqlite3_bind_text(st, 2, wkt.c_str(), -1, SQLITE_TRANSIENT);
                ok_ = sqlite3_step(st) == SQLITE_DONE;
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        exec("COMMIT");
        exec(std::string("CREATE TABLE g AS SELECT id, ") + (spatialite ? "GeomFromText" : "ST_GeomFromText") +
             "(wkt, 4326) AS g FROM w");
        exec("CREATE UNIQUE INDEX g_id ON g(id)");
        ready_ = ok_;
    }
    ~Fixture() { sqlite3_close(db_); }

    bool ready() const { return ready_; }
    bool spatialite() const { return spatialite_; }
    int64_t scalar(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        int64_t v = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }

private:
    void exec(const std::string& sql)
    {
        if (ok_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ok_ = false;
    }
    sqlite3* db_ = nullptr;
    bool spatialite_;
    bool ok_ = true;
    bool ready_ = false;
};

Fixture& fixture(bool spatialite)
{
    static Fixture ours(false), theirs(true);
    return spatialite ? theirs : ours;
}

// Counts the non-NULL answers of FN over the rows (one geometry) or over neighbouring rows of
// a grid row (two geometries).
void run(benchmark::State& state, bool spatialite, const std::string& fn, bool pairs)
{
    Fixture& f = fixture(spatialite);
    if (!f.ready()) {
        state.SkipWithError("connection not ready (extension not loadable)");
        return;
    }
    const std::string sql = pairs ? "SELECT count(" + fn + "(a.g, b.g)) FROM g a JOIN g b ON b.id = a.id + 1 "
                                        "WHERE a.id % 100 <> 99"
                                  : "SELECT count(" + fn + ") FROM g";
    const int64_t expected = pairs ? kRows - kRows / 100 : kRows;
    for (auto _ : state) {
        if (f.scalar(sql) != expected) state.SkipWithError("unexpected answer");
    }
    state.SetItemsProcessed(state.iterations() * expected);
}

void BM_SqlBuffer_Quillet(benchmark::State& s) { run(s, false, "ST_Buffer(g, 0.5)", false); }
void BM_SqlBuffer_SpatiaLite(benchmark::State& s) { run(s, true, "ST_Buffer(g, 0.5)", false); }
void BM_SqlUnion_Quillet(benchmark::State& s) { run(s, false, "ST_Union", true); }
void BM_SqlUnion_SpatiaLite(benchmark::State& s) { run(s, true, "ST_Union", true); }
void BM_SqlIntersection_Quillet(benchmark::State& s) { run(s, false, "ST_Intersection", true); }
void BM_SqlIntersection_SpatiaLite(benchmark::State& s) { run(s, true, "ST_Intersection", true); }
void BM_SqlConvexHull_Quillet(benchmark::State& s) { run(s, false, "ST_ConvexHull(g)", false); }
void BM_SqlConvexHull_SpatiaLite(benchmark::State& s) { run(s, true, "ST_ConvexHull(g)", false); }
void BM_SqlEnvelope_Quillet(benchmark::State& s) { run(s, false, "ST_Envelope(g)", false); }
void BM_SqlEnvelope_SpatiaLite(benchmark::State& s) { run(s, true, "ST_Envelope(g)", false); }
BENCHMARK(BM_SqlBuffer_Quillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlBuffer_SpatiaLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlUnion_Quillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlUnion_SpatiaLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlIntersection_Quillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlIntersection_SpatiaLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlConvexHull_Quillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlConvexHull_SpatiaLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlEnvelope_Quillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlEnvelope_SpatiaLite)->Unit(benchmark::kMillisecond);

// n points on a circle of radius 1e7 system units.
std::vector<SgSimpleIntPoint> circle_points(int n)
{
    std::vector<SgSimpleIntPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        pts.push_back({static_cast<int64_t>(2e7 + 1e7 * std::cos(a)), static_cast<int64_t>(2e7 + 1e7 * std::sin(a))});
    }
    return pts;
}

// A shape of the points of the given entity with a unit coordinate reference and its envelope.
SgShape* shape_of(const std::vector<SgSimpleIntPoint>& pts, int entity)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    SgCoordRefSetXY(s->coordref, 0, 0, 1);
    SgsShapeAllocate(s, static_cast<int32_t>(pts.size()), 0, 0);
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t i = 0; i < pts.size(); ++i) {
        s->points[i] = pts[i];
        e.minx = std::min(e.minx, pts[i].x), e.miny = std::min(e.miny, pts[i].y);
        e.maxx = std::max(e.maxx, pts[i].x), e.maxy = std::max(e.maxy, pts[i].y);
    }
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = static_cast<int16_t>(entity);
    s->envelope = e;
    s->flags = SG_FLAG_EXTENT_VALID;
    return s;
}

void BM_ConvexHullCircle_Quillet(benchmark::State& state)
{
    SgShape* in = shape_of(circle_points(100000), SG_ENTITY_POINT | SG_ENTITY_MULTIPART);
    SgShape* out = nullptr;
    SgShapeCreate(nullptr, &out);
    for (auto _ : state) {
        if (SgShapeGenerateConvexHull(in, out) != SG_SUCCESS) state.SkipWithError("hull failed");
        benchmark::DoNotOptimize(out->numpts);
    }
    SgShapeFree(out);
    SgShapeFree(in);
}

void BM_ConvexHullCircle_Geos(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    const std::vector<SgSimpleIntPoint> pts = circle_points(100000);
    std::vector<GEOSGeometry*> points;
    for (const auto& p : pts)
        points.push_back(GEOSGeom_createPointFromXY_r(h, static_cast<double>(p.x), static_cast<double>(p.y)));
    GEOSGeometry* in =
        GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, points.data(), static_cast<unsigned>(points.size()));
    for (auto _ : state) {
        GEOSGeometry* hull = GEOSConvexHull_r(h, in);
        benchmark::DoNotOptimize(hull);
        GEOSGeom_destroy_r(h, hull);
    }
    GEOSGeom_destroy_r(h, in);
    GEOS_finish_r(h);
}
BENCHMARK(BM_ConvexHullCircle_Quillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvexHullCircle_Geos)->Unit(benchmark::kMillisecond);

// A zigzag line of state.range(0) points buffered as ST_Buffer does it: a capacity of ten
// result points per input point plus 100, doubled while the buffer answers that it needs
// more. Reports the doublings, the result's points and capacity, and the process's peak
// resident memory (run one size per process for a clean peak). The buffer's time grows faster
// than its input (80 s for 1e5 points), so 1e6 points is left out of the default sizes.
void BM_BufferLongLine(benchmark::State& state)
{
    std::vector<SgSimpleIntPoint> pts;
    for (int64_t i = 0; i < state.range(0); ++i) pts.push_back({1000 + 10 * i, 1000 + (i % 2) * 10});
    SgShape* in = shape_of(pts, SG_ENTITY_SIMPLE_LINE);
    SgShape* out = nullptr;
    SgShapeCreate(nullptr, &out);
    int doublings = 0;
    for (auto _ : state) {
        doublings = 0;
        int64_t capacity = static_cast<int64_t>(in->numpts) * 10 + 100;
        SgStatus st;
        while ((st = SgShapeGenerateBuffer(in, static_cast<int32_t>(capacity), out, 3.0)) == SG_TOO_MANY_POINTS &&
               capacity * 2 <= INT32_MAX) {
            capacity *= 2;
            ++doublings;
        }
        if (st != SG_SUCCESS) state.SkipWithError("buffer failed");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["doublings"] = doublings;
    state.counters["result_points"] = out->numpts;
    state.counters["capacity"] = out->capacity;
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    SgShapeFree(out);
    SgShapeFree(in);
}
BENCHMARK(BM_BufferLongLine)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000)->Arg(100000);

}  // namespace
