// Long SQL calls interrupted from a second thread with sqlite3_interrupt, as an application's
// cancel or the shell's Ctrl-C does: an overlay, a buffer, an aggregate union, a reprojection
// and geodesic measures, buffer and distance of large inputs. Where the SQLite library tells a running function that
// its statement was interrupted (3.41 and later), each call ends with SQLITE_INTERRUPT and
// SQLite's own "interrupted" within 0.1 s of the interrupt; with an older library each runs to
// its end and gives its answer. The same calls on smaller inputs first run uninterrupted to
// their answers. This source builds into the SQL layer's test program (the system's library)
// and into a program of its own with a newer library compiled in.
// QUILLET_INTERRUPT_FULL=1 runs larger inputs (an intersection of two 200,000-vertex stars, the
// buffer of a 1,000,000-vertex line, a union of 50,000 cells, ...), interrupted after 0.5 s, and
// prints the times.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The first library whose functions can learn of an interrupt while they run.
constexpr int kInterruptTestVersion = 3041000;

bool library_tells_interrupts() { return sqlite3_libversion_number() >= kInterruptTestVersion; }

bool full_sizes()
{
    const char* v = std::getenv("QUILLET_INTERRUPT_FULL");
    return v && *v && std::string(v) != "0";
}

// Longest wait from the interrupt to the call's end. Sanitizer builds run the loops between two
// questions several times slower.
const double kMaxStopSeconds = qtest_sanitized() ? 1.0 : 0.1;

std::string fmt(const char* format, double a, double b)
{
    char buf[96];
    snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Text of a line or ring through the points.
std::string wkt_points(const std::vector<std::pair<double, double>>& p, const char* format)
{
    std::string s;
    s.reserve(p.size() * 24);
    for (size_t i = 0; i < p.size(); ++i) s += (i ? ", " : "") + fmt(format, p[i].first, p[i].second);
    return s;
}

// A star of n vertices around (cx, cy): radius 10 km times 1 + 0.02 sin 37a + 0.01 U(-1, 1), to
// 0.1 mm. Two of them, 3.6 km apart, have sides a vertex apart crossing at small angles.
std::string wavy_star(int n, double cx, double cy, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = 1e4 * (1 + 0.02 * std::sin(37 * a) + 0.01 * u(rng));
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    p.push_back(p.front());
    return "POLYGON ((" + wkt_points(p, "%.4f %.4f") + "))";
}

// A line of n points that snakes back and forth in rows of 1,000 points 10 m apart, the rows
// 100 m apart, each point up to 3 m off its row, around (500000, 5000000).
std::string snake(int n)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> off(-3.0, 3.0);
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) {
        const int row = i / 1000, k = row % 2 ? 999 - i % 1000 : i % 1000;
        p.push_back({500000 + 10.0 * k, 5000000 + 100.0 * row + off(rng)});
    }
    return "LINESTRING (" + wkt_points(p, "%.3f %.3f") + ")";
}

// A line of n points in degrees from (2, 40) north-east, in steps of 2e-6 degrees east and
// 1.5e-6 north, every third one 5e-7 further north (about 0.17 m by 0.17 m, 0.22 to 0.26 m long).
std::string degree_line(int n)
{
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) p.push_back({2 + 2e-6 * i, 40 + 1.5e-6 * i + 5e-7 * (i % 3 == 0)});
    return "LINESTRING (" + wkt_points(p, "%.8f %.8f") + ")";
}

// A multipolygon of n squares of 0.001 degrees in rows of 100 from (2, 40), 0.002 degrees apart.
std::string degree_squares(int n)
{
    std::string s = "MULTIPOLYGON (";
    for (int i = 0; i < n; ++i) {
        const double x = 2 + 0.002 * (i % 100), y = 40 + 0.002 * (i / 100);
        s += (i ? ", ((" : "((") + fmt("%.3f %.3f, ", x, y) + fmt("%.3f %.3f, ", x + 0.001, y) +
             fmt("%.3f %.3f, ", x + 0.001, y + 0.001) + fmt("%.3f %.3f, ", x, y + 0.001) + fmt("%.3f %.3f))", x, y);
    }
    return s + ")";
}

// Two smooth lines of n points eastward from (10, 50) in degrees, 10 m apart and rising 1 m a
// step, each one chain of the distance search; the second starts 300 m north of the first and ends
// 150 m north of it.
std::vector<std::string> smooth_lines(int n)
{
    const double north = 1.0 / 111200.0, east = north / std::cos(50.0 * M_PI / 180.0);
    std::vector<std::pair<double, double>> a, b;
    for (int i = 0; i < n; ++i) {
        const double gap = 300.0 - 150.0 * i / std::max(n - 1, 1);
        a.push_back({10 + 10.0 * i * east, 50 + i * north});
        b.push_back({10 + (10.0 * i + 3) * east, 50 + (i + gap) * north});
    }
    return {"LINESTRING (" + wkt_points(a, "%.9f %.9f") + ")", "LINESTRING (" + wkt_points(b, "%.9f %.9f") + ")"};
}

// A star of n spikes in degrees around (0, 0): its 2n points alternate 2 and 50 degrees from the
// centre on the map, so that its edges run 5,000 km and their geodesic area walk is densified
// to about 5,000 points each.
std::string spiky_star(int n)
{
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = M_PI * i / n, r = i % 2 ? 50.0 : 2.0;
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    p.push_back(p.front());
    return "POLYGON ((" + wkt_points(p, "%.9f %.9f") + "))";
}

struct Connection {
    sqlite3* db = nullptr;
    std::string error;

    Connection()
    {
        if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
            error = "open failed";
            return;
        }
        sqlite3_enable_load_extension(db, 1);
        char* message = nullptr;
        if (sqlite3_load_extension(db, QUILLET_LIB_PATH, nullptr, &message) != SQLITE_OK)
            error = std::string("load failed: ") + (message ? message : "");
        sqlite3_free(message);
        if (error.empty()) exec("SELECT CreateOGCTables()");
    }
    ~Connection() { sqlite3_close(db); }

    void exec(const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK && error.empty())
            error = sql.substr(0, 60) + ": " + (message ? message : "");
        sqlite3_free(message);
    }
    // Inserts the texts as geometries of SRID into a new table NAME(g).
    void table(const std::string& name, const std::vector<std::string>& texts, int srid)
    {
        exec("CREATE TABLE " + name + "(g BLOB)");
        exec("BEGIN");
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES (ST_GeomFromText(?, ?))").c_str(), -1, &stmt, nullptr);
        for (const std::string& t : texts) {
            sqlite3_bind_text(stmt, 1, t.c_str(), static_cast<int>(t.size()), SQLITE_STATIC);
            sqlite3_bind_int(stmt, 2, srid);
            if (sqlite3_step(stmt) != SQLITE_DONE && error.empty()) error = sqlite3_errmsg(db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        exec("COMMIT");
    }
};

// One long call: the tables it reads are made for an input size n; SQL answers one number,
// which CHECK judges (empty when right, else what is wrong).
struct Case {
    const char* name;
    int small, large, full;  // input sizes: uninterrupted, interrupted, and with QUILLET_INTERRUPT_FULL
    std::function<void(Connection&, int)> make;
    const char* sql;
    std::function<std::string(double, int)> check;
};

std::string within(double value, double low, double high)
{
    if (value >= low && value <= high) return "";
    char buf[128];
    snprintf(buf, sizeof buf, "%.10g not in [%.10g, %.10g]", value, low, high);
    return buf;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"intersection of two stars", 2000, 15000, 200000,
         [](Connection& c, int n) {
             std::mt19937 rng(1);
             const std::string a = wavy_star(n, 0, 0, rng);
             c.table("a", {a}, 32631);
             c.table("b", {wavy_star(n, 3000, 2000, rng)}, 32631);
         },
         "SELECT ST_Area(ST_Intersection(a.g, b.g)) FROM a, b",
         // Two discs of 10 km 3.6 km apart share about 2.7e8 m2; the waves move it by a few per cent.
         [](double area, int) { return within(area, 2.4e8, 3.0e8); }},
        {"buffer of a line", 2000, 5000, 1000000, [](Connection& c, int n) { c.table("t", {snake(n)}, 32632); },
         "SELECT ST_Area(ST_Buffer(g, 15)) FROM t",
         // The line's length (10 m a step, a little more where it wiggles, 100 m between rows)
         // times 30 m, less the inner sides of the bends, and the round ends.
         [](double area, int n) { return within(area, 290.0 * n, 330.0 * n + 800); }},
        {"union of cells", 400, 4000, 50000,
         [](Connection& c, int n) {
             // Squares of 10 m sharing their sides, in a shuffled order.
             const int side = static_cast<int>(std::sqrt(n));
             std::vector<std::string> cells;
             for (int j = 0; j < side; ++j)
                 for (int i = 0; i < side; ++i) {
                     const double x = 500000 + 10.0 * i, y = 5000000 + 10.0 * j;
                     cells.push_back("POLYGON ((" + fmt("%.0f %.0f, ", x, y) + fmt("%.0f %.0f, ", x + 10, y) +
                                     fmt("%.0f %.0f, ", x + 10, y + 10) + fmt("%.0f %.0f, ", x, y + 10) +
                                     fmt("%.0f %.0f))", x, y));
                 }
             std::shuffle(cells.begin(), cells.end(), std::mt19937(3));
             c.table("t", cells, 32632);
         },
         "SELECT ST_Area(ST_Aggr_Union(g)) FROM t",
         [](double area, int n) {
             const double side = std::floor(std::sqrt(n));
             return within(area, 100 * side * side * (1 - 1e-9), 100 * side * side * (1 + 1e-9));
         }},
        {"reprojection of a line", 2000, 600000, 2000000, [](Connection& c, int n) { c.table("t", {degree_line(n)}, 4326); },
         "SELECT ST_NumPoints(ST_Transform(g, 32631)) FROM t",
         [](double points, int n) { return within(points, n, n); }},
        {"geodesic length of a line", 2000, 150000, 2000000,
         [](Connection& c, int n) { c.table("t", {degree_line(n)}, 4326); }, "SELECT ST_Length(g, 'meter') FROM t",
         [](double length, int n) { return within(length, 0.2 * n, 0.3 * n); }},
        {"geodesic area of squares", 200, 20000, 200000,
         [](Connection& c, int n) { c.table("t", {degree_squares(n)}, 4326); }, "SELECT ST_Area(g, 'meter') FROM t",
         // 0.001 degrees near 40 N: about 111 m north by 85 m east.
         [](double area, int n) { return within(area, 9200.0 * n, 9700.0 * n); }},
        {"geodesic area of a spiky ring", 8, 50, 3000,
         [](Connection& c, int n) { c.table("t", {spiky_star(n)}, 4326); }, "SELECT ST_Area(g, 'meter') FROM t",
         // Near pi 2 50 square degrees (the star's area on the map tends to pi r R for many spikes),
         // 3.9e12 m2.
         [](double area, int) { return within(area, 3.6e12, 4.2e12); }},
        {"geodesic buffer of a line", 20, 1500, 50000,
         [](Connection& c, int n) { c.table("t", {degree_line(n)}, 4326); },
         "SELECT ST_Area(ST_Buffer(g, 1, 'meter'), 'meter') FROM t",
         // 2 m wide along the line's 0.2385 m a step, and the round ends.
         [](double area, int n) { return within(area, 0.46 * n, 0.49 * n + 4); }},
        {"geodesic distance of two lines", 300, 100000, 1000000,
         [](Connection& c, int n) {
             const std::vector<std::string> lines = smooth_lines(n);
             c.table("a", {lines[0]}, 4326);
             c.table("b", {lines[1]}, 4326);
         },
         "SELECT ST_Distance(a.g, b.g, 'meter') FROM a, b",
         // 150 m north at the end, 149 to 150 m across the way (which rises 1 in 10).
         [](double d, int) { return within(d, 148.5, 150.5); }},
    };
    return all;
}

// What a run of SQL gave: the step's code, the number of its row, the message, and how long.
struct Outcome {
    int rc = 0;
    double value = 0;
    std::string message;
    double started_to_end = 0;    // seconds from the step's start to its return
    double interrupt_to_end = -1; // seconds from the interrupt to the step's return; -1 none
};

// Runs SQL once; with a delay, a second thread interrupts the connection that long after the
// step starts.
Outcome run(Connection& c, const char* sql, double delay)
{
    Outcome out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        out.rc = sqlite3_errcode(c.db);
        out.message = sqlite3_errmsg(c.db);
        return out;
    }
    Clock::time_point interrupted{};
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    const Clock::time_point start = Clock::now();
    std::thread interrupter;
    if (delay > 0) {
        interrupter = std::thread([&] {
            std::unique_lock<std::mutex> lock(m);
            const auto at = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
            if (cv.wait_until(lock, at, [&] { return ended; })) return;
            interrupted = Clock::now();
            sqlite3_interrupt(c.db);
        });
    }
    out.rc = sqlite3_step(stmt);
    const Clock::time_point end = Clock::now();
    {
        std::lock_guard<std::mutex> lock(m);
        ended = true;
    }
    cv.notify_one();
    if (interrupter.joinable()) interrupter.join();
    out.started_to_end = seconds(end - start);
    if (interrupted != Clock::time_point{}) out.interrupt_to_end = seconds(end - interrupted);
    if (out.rc == SQLITE_ROW) out.value = sqlite3_column_double(stmt, 0);
    out.rc = out.rc == SQLITE_ROW ? SQLITE_ROW : sqlite3_finalize(stmt);
    if (out.rc == SQLITE_ROW) sqlite3_finalize(stmt);
    out.message = sqlite3_errmsg(c.db);
    return out;
}

class LongCallInterrupt : public testing::TestWithParam<size_t> {};

TEST_P(LongCallInterrupt, StopsWhereTheLibraryTellsElseRunsToTheEnd)
{
    const Case& k = cases()[GetParam()];
    const bool full = full_sizes();
    const bool tells = library_tells_interrupts();
    SCOPED_TRACE(std::string(k.name) + " with SQLite " + sqlite3_libversion());
    {
        // Uninterrupted, the call gives its answer: the probe never stops a call on its own.
        Connection c;
        ASSERT_EQ(c.error, "");
        k.make(c, k.small);
        ASSERT_EQ(c.error, "");
        const Outcome o = run(c, k.sql, 0);
        ASSERT_EQ(o.rc, SQLITE_ROW) << o.message;
        EXPECT_EQ(k.check(o.value, k.small), "");
    }
    Connection c;
    ASSERT_EQ(c.error, "");
    const int n = full ? k.full : k.large;
    k.make(c, n);
    ASSERT_EQ(c.error, "");
    const double delay = full ? 0.5 : 0.03;
    const Outcome o = run(c, k.sql, delay);
    if (full)
        printf("%-28s n %8d  ran %7.3f s, interrupt to end %7.4f s: %s\n", k.name, n, o.started_to_end,
               o.interrupt_to_end, o.rc == SQLITE_ROW ? "answer" : o.message.c_str());
    // The interrupt must come while the call runs, else the case shows nothing.
    if (o.interrupt_to_end < 0) {
        // A machine fast enough to end the call before the interrupt shows nothing here.
        ASSERT_EQ(o.rc, SQLITE_ROW) << o.message;
        EXPECT_EQ(k.check(o.value, n), "");
        GTEST_SKIP() << "the call ended after " << o.started_to_end << " s, before the interrupt";
    }
    if (tells) {
        EXPECT_EQ(o.rc, SQLITE_INTERRUPT) << o.message;
        EXPECT_EQ(o.message, "interrupted");
        EXPECT_LT(o.interrupt_to_end, kMaxStopSeconds) << "after a call of " << o.started_to_end << " s";
    } else if (o.rc == SQLITE_INTERRUPT || (o.rc != SQLITE_ROW && o.message.find("'interrupted'") != std::string::npos)) {
        // An older library cannot tell a function of the interrupt, but stops the statement
        // between the rows an aggregate steps through, and the SQL a call runs itself (a
        // coordinate system looked up while the interrupt is pending): that call fails with the
        // library's own error and says so.
        EXPECT_NE(o.message.find("interrupted"), std::string::npos) << o.message;
    } else {
        ASSERT_EQ(o.rc, SQLITE_ROW) << o.message;
        EXPECT_EQ(k.check(o.value, n), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, LongCallInterrupt, testing::Range<size_t>(0, cases().size()), [](const auto& info) {
    std::string name = cases()[info.param].name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

}  // namespace
