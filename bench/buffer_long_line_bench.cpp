// The buffer of one very long line through SQL (ST_Buffer of a stored 32631 geometry, decoding,
// resumed doublings of the capacity and encoding included) beside GEOS (GEOSBufferWithStyle_r,
// 24 quadrant segments as our 96 points per circle, round caps and joins) on the same
// coordinates, at 1e5, 3e5 and 1e6 vertices, each once. Three lines, coordinates to the
// millimetre: a wavy line running east (0.5 m steps, two sine waves of 30 m and 2 m, buffered
// at 10 m), a random walk of 5 m steps that crosses itself everywhere (10 m) and an Archimedean
// spiral of 2 m steps with 40 m between its turns (10 m). The work should grow as n log n, as
// GEOS's does on the wavy line and the spiral. The label holds the buffer's area to 17 digits,
// its point count and whether ST_IsValid (ours) or GEOSisValid accepts it, measured after the
// timed call.
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Line { Wavy, Walk, Spiral };

struct Xy {
    double x, y;
};

double mm(double v) { return std::round(v * 1000) / 1000; }

std::vector<Xy> long_line(Line kind, int n)
{
    std::vector<Xy> pts;
    pts.reserve(static_cast<size_t>(n));
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> turn(0, 2 * M_PI);
    double x = 500000, y = 5000000, theta = 0;
    for (int i = 0; i < n; ++i) {
        if (kind == Line::Wavy) {
            const double along = 0.5 * i;
            pts.push_back({mm(200000 + along), mm(5000000 + 30 * std::sin(along / 25) + 2 * std::sin(along / 3.1))});
        } else if (kind == Line::Walk) {
            pts.push_back({mm(x), mm(y)});
            const double a = turn(rng);
            x += 5 * std::cos(a), y += 5 * std::sin(a);
        } else {
            // r = 50 + 40 theta / 2 pi; the angle steps by 2 m of arc.
            const double r = 50 + 40 * theta / (2 * M_PI);
            pts.push_back({mm(500000 + r * std::cos(theta)), mm(5000000 + r * std::sin(theta))});
            theta += 2 / r;
        }
    }
    return pts;
}

// The line as little-endian WKB.
std::string wkb(const std::vector<Xy>& pts)
{
    std::string out(9 + 16 * pts.size(), '\0');
    out[0] = 1;
    const uint32_t type = 2, count = static_cast<uint32_t>(pts.size());
    std::memcpy(&out[1], &type, 4);
    std::memcpy(&out[5], &count, 4);
    std::memcpy(&out[9], pts.data(), 16 * pts.size());
    return out;
}

void BM_SqlLongLineBuffer(benchmark::State& state, Line kind)
{
    const std::string line = wkb(long_line(kind, static_cast<int>(state.range(0))));
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_enable_load_extension(db, 1);
    sqlite3_stmt *make = nullptr, *buffer = nullptr, *measure = nullptr;
    const auto fail = [&] {
        state.SkipWithError(sqlite3_errmsg(db));
        for (sqlite3_stmt* s : {make, buffer, measure}) sqlite3_finalize(s);
        sqlite3_close(db);
    };
    if (sqlite3_load_extension(db, QUILLET_LIB_PATH, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "SELECT CreateOGCTables()", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT ST_GeomFromWKB(?1, 32631)", -1, &make, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT ST_Buffer(?1, 10)", -1, &buffer, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT ST_Area(?1), ST_NumPoints(?1), ST_IsValid(?1)", -1, &measure, nullptr) !=
            SQLITE_OK)
        return fail();
    sqlite3_bind_blob(make, 1, line.data(), static_cast<int>(line.size()), SQLITE_STATIC);
    if (sqlite3_step(make) != SQLITE_ROW) return fail();
    const std::string stored(static_cast<const char*>(sqlite3_column_blob(make, 0)),
                             static_cast<size_t>(sqlite3_column_bytes(make, 0)));
    sqlite3_bind_blob(buffer, 1, stored.data(), static_cast<int>(stored.size()), SQLITE_STATIC);
    std::string result;
    for (auto _ : state) {
        if (sqlite3_step(buffer) != SQLITE_ROW || sqlite3_column_type(buffer, 0) != SQLITE_BLOB) return fail();
        result.assign(static_cast<const char*>(sqlite3_column_blob(buffer, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(buffer, 0)));
        sqlite3_reset(buffer);
    }
    sqlite3_bind_blob(measure, 1, result.data(), static_cast<int>(result.size()), SQLITE_STATIC);
    if (sqlite3_step(measure) != SQLITE_ROW) return fail();
    char label[160];
    snprintf(label, sizeof label, "area %.17g, %d points, valid %d", sqlite3_column_double(measure, 0), sqlite3_column_int(measure, 1), sqlite3_column_int(measure, 2));
    state.SetLabel(label);
    for (sqlite3_stmt* s : {make, buffer, measure}) sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_GeosLongLineBuffer(benchmark::State& state, Line kind)
{
    const std::string line = wkb(long_line(kind, static_cast<int>(state.range(0))));
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    GEOSGeometry* g = GEOSWKBReader_read_r(h, reader, reinterpret_cast<const unsigned char*>(line.data()), line.size());
    GEOSGeometry* b = nullptr;
    for (auto _ : state) {
        GEOSGeom_destroy_r(h, b);
        b = GEOSBufferWithStyle_r(h, g, 10, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
        if (!b) {
            state.SkipWithError("GEOS buffer failed");
            break;
        }
    }
    if (b) {
        double area = 0;
        GEOSArea_r(h, b, &area);
        char label[160];
        snprintf(label, sizeof label, "area %.17g, %d points, valid %d", area, GEOSGetNumCoordinates_r(h, b), GEOSisValid_r(h, b));
        state.SetLabel(label);
        GEOSGeom_destroy_r(h, b);
    }
    GEOSGeom_destroy_r(h, g);
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

// GEOS nodes the raw offset curve of the whole line at once; on the random walk, whose offsets
// loop at nearly every vertex, that took 12 s at 1e4 vertices and 66 s at 3e4 here, so GEOS
// runs the walk at 1e4 and 3e4 only (ours at those sizes too, for the ratio).
#define LONG_LINE(fn, name, kind)                                                                                 \
    BENCHMARK_CAPTURE(fn, name, kind)->Arg(100000)->Arg(300000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)
LONG_LINE(BM_SqlLongLineBuffer, wavy, Line::Wavy);
LONG_LINE(BM_GeosLongLineBuffer, wavy, Line::Wavy);
LONG_LINE(BM_SqlLongLineBuffer, random_walk, Line::Walk);
BENCHMARK_CAPTURE(BM_SqlLongLineBuffer, random_walk, Line::Walk)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_GeosLongLineBuffer, random_walk, Line::Walk)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kSecond);
LONG_LINE(BM_SqlLongLineBuffer, spiral, Line::Spiral);
LONG_LINE(BM_GeosLongLineBuffer, spiral, Line::Spiral);

} // namespace
