// Change of coordinate reference beside its peers: ST_Transform over 1e5 point rows and 1e3
// polygon rows of 1e3 vertices (4326 -> 32632, 32632 -> 4326, 4326 -> 3857) against
// SpatiaLite's ST_Transform on its own connection with the same coordinates, and
// SgShapeChangeCoordRef of a 1e5-vertex line 4326 -> 32632 against proj_trans_generic on its
// points. The ratio of a pair's times is the comparison; tables and shapes are built outside
// the timed loops.
#include <benchmark/benchmark.h>
#include <proj.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_reproject.h"

namespace {

// Rows in each point table. BM_Transform compares its count with this number, so the fill in Side
// must insert exactly this many.
constexpr int kPointRows = 100000;
constexpr int kPolygonRows = 1000;
constexpr int kPolygonVertices = 1000;

// A polygon of kPolygonVertices vertices on a circle of 0.2 degrees within zone 32.
std::string polygon_wkt(int k)
{
    // Centres run from longitude 7 to 10.996 and latitude 40 to 46.99, so with the 0.2 radius
    // longitudes stay between 6.8 and 11.196, inside the zone's 6 to 12. Row 999, for example, is
    // centred at 10.996, 42.99.
    const double cx = 7 + 0.004 * (k % 1000), cy = 40 + 0.01 * (k % 700);
    std::string w = "POLYGON ((";
    char buf[64];
    // Runs one step past the vertex count; the modulo brings the last step back to angle 0, so the
    // closing position is printed with the same digits as the first and the ring closes exactly.
    for (int i = 0; i <= kPolygonVertices; ++i) {
        const double a = 2 * M_PI * (i % kPolygonVertices) / kPolygonVertices;
        std::snprintf(buf, sizeof buf, "%s%.9f %.9f", i ? ", " : "", cx + 0.2 * std::cos(a), cy + 0.2 * std::sin(a));
        w += buf;
    }
    return w + "))";
}

// One in-memory database with one extension loaded and four tables: points and polygons, each in
// 4326 and 32632. An early return or a failed exec leaves ready() false, and the benchmarks then
// skip instead of timing a partial setup.
class Side {
public:
    explicit Side(bool spatialite) : spatialite_(spatialite)
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        sqlite3_enable_load_extension(db_, 1);
        char* err = nullptr;
        const int rc = sqlite3_load_extension(db_, spatialite ? "mod_spatialite" : QUILLET_LIB_PATH, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) return;
        const char* point = spatialite ? "MakePoint" : "ST_Point";
        const char* text = spatialite ? "GeomFromText" : "ST_GeomFromText";
        exec(spatialite ? "SELECT InitSpatialMetadata(1)" : "SELECT CreateOGCTables()");
        exec("CREATE TABLE p4326(g BLOB)");
        // The recursion stops at i = 99999, giving kPointRows rows. i / 600 is integer division,
        // so points lie in rows of 600: i = 1250 gives longitude 6 + 50 / 100.0 = 6.5 and latitude
        // 40 + 2 / 10.0 = 40.2.
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kPointRows - 1) + ") INSERT INTO p4326 SELECT " + point +
             "(6 + (i % 600) / 100.0, 40 + (i / 600) / 10.0, 4326) FROM n");
        // Each side projects its own points, so the 32632 to 4326 benchmarks read coordinates made
        // by the same library they time.
        exec("CREATE TABLE p32632 AS SELECT ST_Transform(g, 32632) AS g FROM p4326");
        exec("CREATE TABLE a4326(g BLOB)");
        sqlite3_stmt* st = nullptr;
        const std::string insert = std::string("INSERT INTO a4326 VALUES (") + text + "(?, 4326))";
        if (ok_ && sqlite3_prepare_v2(db_, insert.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            for (int k = 0; k < kPolygonRows; ++k) {
                const std::string w = polygon_wkt(k);
                // SQLITE_TRANSIENT makes SQLite copy the text, since w is destroyed at the end of
                // each pass.
                sqlite3_bind_text(st, 1, w.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) != SQLITE_DONE) ok_ = false;
                // A stepped statement must be reset before the next pass can bind a new text to
                // it.
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        exec("CREATE TABLE a32632 AS SELECT ST_Transform(g, 32632) AS g FROM a4326");
        ready_ = ok_;
    }
    ~Side() { sqlite3_close(db_); }
    bool ready() const { return ready_; }
    // Prepares, steps once and finalizes on each call, so the timed loop includes SQL compilation.
    // Returns -1 when there is no row to read, a value no count can equal.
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
    // After the first failure ok_ stays false and later statements are skipped, so setup steps can
    // be listed without checking each one.
    void exec(const std::string& sql)
    {
        if (ok_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ok_ = false;
    }
    bool spatialite_;
    sqlite3* db_ = nullptr;
    bool ok_ = true;
    // Set only at the end of the constructor. ok_ alone would not do, as it is still true after an
    // early return for a failed open or load.
    bool ready_ = false;
};

// count(ST_Transform(g, to)) over the table: every row must give a geometry.
void BM_Transform(benchmark::State& state, bool spatialite, const char* table, int to)
{
    // Both connections are built on the first call, before any timed loop, and are shared by all
    // the captures below until the program exits.
    static Side ours(false), theirs(true);
    Side& s = spatialite ? theirs : ours;
    if (!s.ready()) {
        state.SkipWithError("connection not ready");
        return;
    }
    // count() ignores NULL, so a row whose transform gives NULL lowers the result and fails the
    // comparison with rows.
    const std::string sql = std::string("SELECT count(ST_Transform(g, ") + std::to_string(to) + ")) FROM " + table;
    // The expected count comes from the first letter of the table name: p for points, anything
    // else for polygons. A new table must follow this naming.
    const int64_t rows = table[0] == 'p' ? kPointRows : kPolygonRows;
    for (auto _ : state) {
        if (s.scalar(sql) != rows) {
            state.SkipWithError("a row did not transform");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK_CAPTURE(BM_Transform, ours_points_4326_32632, false, "p4326", 32632)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, spatialite_points_4326_32632, true, "p4326", 32632)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, ours_points_32632_4326, false, "p32632", 4326)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, spatialite_points_32632_4326, true, "p32632", 4326)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, ours_points_4326_3857, false, "p4326", 3857)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, spatialite_points_4326_3857, true, "p4326", 3857)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, ours_polygons_4326_32632, false, "a4326", 32632)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, spatialite_polygons_4326_32632, true, "a4326", 32632)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, ours_polygons_32632_4326, false, "a32632", 4326)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, spatialite_polygons_32632_4326, true, "a32632", 4326)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, ours_polygons_4326_3857, false, "a4326", 3857)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, spatialite_polygons_4326_3857, true, "a4326", 3857)->Unit(benchmark::kMillisecond);

constexpr int kLineVertices = 100000;

std::vector<SgSimplePoint> line_points()
{
    std::vector<SgSimplePoint> pts;
    // Longitude goes from 6 to just under 12 and latitude from 40 to just under 70. Odd vertices
    // are lifted by 0.001, more than the 0.0003 climb per step, so the line zigzags: 40, 40.0013,
    // 40.0006.
    for (int i = 0; i < kLineVertices; ++i) pts.push_back({6 + 6.0 * i / kLineVertices, 40 + ((i % 2) ? 0.001 : 0.0) + 30.0 * i / kLineVertices});
    return pts;
}

struct CoordRefFree {
    void operator()(SgCoordRef* c) const { SgCoordRefFree(c); }
};
struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};

// The caller owns the result. The same origin serves both x and y, so it has to lie below the
// smallest value on either axis.
std::unique_ptr<SgCoordRef, CoordRefFree> coordref(int code, double origin, double units)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetById(cr, code);
    SgCoordRefSetXY(cr, origin, origin, units);
    return std::unique_ptr<SgCoordRef, CoordRefFree>(cr);
}

void BM_ChangeCoordRefLine(benchmark::State& state)
{
    // Both references are declared before the shapes, so they are destroyed after them.
    const auto geo = coordref(4326, -400, 1e9);
    const auto utm = coordref(32632, -30000000, 1e4);
    SgShape* raw = nullptr;
    SgShapeCreate(geo.get(), &raw);
    std::unique_ptr<SgShape, ShapeFree> line(raw);
    const auto pts = line_points();
    SgShapeGenerateLine(kLineVertices, 1, nullptr, pts.data(), nullptr, nullptr, line.get());
    // raw can be reused because line already owns the first shape.
    SgShapeCreate(utm.get(), &raw);
    std::unique_ptr<SgShape, ShapeFree> out(raw);
    for (auto _ : state) {
        if (SgShapeChangeCoordRef(line.get(), utm.get(), nullptr, out.get()) != SG_SUCCESS) {
            state.SkipWithError("change of coordinate reference failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLineVertices);
}
BENCHMARK(BM_ChangeCoordRefLine)->Unit(benchmark::kMillisecond);

void BM_ProjTransGeneric(benchmark::State& state)
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", "EPSG:32632", nullptr);
    // EPSG:4326 puts latitude first; normalizing makes the operation take longitude first, as the
    // points are stored. It returns a separate object, so raw is destroyed next, and a failure of
    // either call leaves op null.
    PJ* op = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
    proj_destroy(raw);
    if (!op) {
        state.SkipWithError("no PROJ operation");
        proj_context_destroy(ctx);
        return;
    }
    const auto pts = line_points();
    std::vector<double> xy(2 * pts.size());
    for (auto _ : state) {
        // The transform overwrites xy in place, so the degrees are copied back before each pass;
        // otherwise the second pass would take metres as degrees. This copy is part of the
        // measured time.
        for (size_t i = 0; i < pts.size(); ++i) xy[2 * i] = pts[i].x, xy[2 * i + 1] = pts[i].y;
        // x and y are interleaved, so both strides are 16 bytes, two doubles, and y starts one
        // double in. Null z and t arrays with zero counts leave those unused.
        proj_trans_generic(op, PJ_FWD, xy.data(), 16, pts.size(), xy.data() + 1, 16, pts.size(), nullptr, 0, 0,
                           nullptr, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kLineVertices);
    // The operation was created in ctx, so it goes before the context.
    proj_destroy(op);
    proj_context_destroy(ctx);
}
BENCHMARK(BM_ProjTransGeneric)->Unit(benchmark::kMillisecond);

}  // namespace
