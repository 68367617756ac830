// Relation programs and the SQL spatial relations. The stack machine alone per program; a join
// of two tables of 10,000 random star-shaped polygons (50 to 200 vertices) over an R-tree,
// beside SpatiaLite's spatial index and ST_Intersects on the same polygons; a constant polygon
// of 100,000 vertices tested against 100,000 small squares, of which the envelope pre-test
// rejects 90% or 10%, beside SpatiaLite; and ST_EnvIntersects over 100,000 lines of 11 and of
// 101 points, whose times should match because only the blob header's envelope is read.
#include <benchmark/benchmark.h>

#include <math.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "shape/kernel/sg_relation_language.h"

#include "bench/bench_sql.h"

// Times relation programs at two levels: compiled and evaluated directly on a fixed matrix, and
// through SQL count queries in two in-memory databases. data() generates the geometry texts once,
// quillet_db() and spatialite_db() each load them into tables of the same names on first use, and
// run_count() runs one prepared query per iteration and reports its count. The databases are
// static, so the first benchmark that asks for one builds it, before its timed loop starts.
// Because both hold the same texts, the counts of matching queries can be set side by side.
extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace relsql {

/* --- The stack machine --------------------------------------------------------------------- */

void evaluate(benchmark::State& state, const char* text)
{
    // The program is compiled once, outside the loop, so only evaluation is timed;
    // BM_CompileRelate measures compilation.
    SgCode* code = nullptr;
    if (SgCompareCompile(text, &code) != SG_SUCCESS) {
        state.SkipWithError("compile");
        return;
    }
    // Two squares sharing an edge.
    SgRelationMatrix m = {{1, -1, 1, -1, 2, 1, 1, 2, 2}};
    const SgRelationMask mask = SG_REL_COMPUTED | SG_REL_BOUNDARIES | SG_REL_INTERIORS;
    int sum = 0;
    for (auto _ : state) {
        // Makes the compiler assume the matrix may have changed, so it cannot compute the result
        // once and reuse it for all iterations.
        benchmark::DoNotOptimize(m);
        sum += SgEvaluateRelation(SG_ENTITY_AREA, SG_ENTITY_AREA, mask, &m, code);
    }
    // Marks the sum as used; otherwise the evaluations feeding it could be dropped.
    benchmark::DoNotOptimize(sum);
    SgCodeFree(code);
}

void BM_EvaluateIntersect(benchmark::State& state) { evaluate(state, "G1 INTERSECT G2"); }
BENCHMARK(BM_EvaluateIntersect);
void BM_EvaluateRelatePattern(benchmark::State& state) { evaluate(state, "RELATE(G1,G2,'2FFF1FFF2')"); }
BENCHMARK(BM_EvaluateRelatePattern);
void BM_EvaluateConnectors(benchmark::State& state)
{
    // Four conditions joined by three connectors, the longest of the evaluated programs.
    evaluate(state, "G1 IN G2 AND G1 TOUCH G2 OR G1 DISJOINT G2 XOR DIM(G1.BOUNDARY, G2) >= LINEAR");
}
BENCHMARK(BM_EvaluateConnectors);

void BM_CompileRelate(benchmark::State& state)
{
    for (auto _ : state) {
        SgCode* code = nullptr;
        SgCompareCompile("RELATE(G1,G2,'T*F**FFF*')", &code);
        // The code is freed in each iteration, so the time covers compiling and releasing it.
        SgCodeFree(code);
    }
}
BENCHMARK(BM_CompileRelate);

/* --- SQL ----------------------------------------------------------------------------------- */

constexpr int kSrid = 32631;
// Upper bound of the coordinates on both axes. Star centres lie in 1000 .. 99000 with radii up to
// 1000, and a 101-point line starts below 99000 and runs 700 further, so all shapes stay within 0
// .. 100000.
constexpr double kDomain = 100000;

using bench_sql::exec;

/* A star-shaped polygon about (cx, cy): n vertices at rising angles, radii r/2 .. r. */
std::string star(std::mt19937& rng, double cx, double cy, double r, int n)
{
    std::uniform_real_distribution<double> jitter(0.5, 1.0);
    std::string s = "POLYGON ((";
    std::string first;
    for (int i = 0; i < n; ++i) {
        // The angle offset is 0.25 to 0.5 of a step, so vertex i stays inside its own sector and
        // the angles strictly rise. That keeps the ring from crossing itself, whatever radii are
        // drawn.
        const double a = 2 * M_PI * (i + 0.5 * jitter(rng)) / n, d = r * jitter(rng);
        std::string p = std::to_string(cx + d * cos(a)) + " " + std::to_string(cy + d * sin(a));
        // The first vertex is kept as text and repeated at the end, so the ring closes exactly,
        // with no rounding difference.
        if (i == 0) first = p;
        s += p + ", ";
    }
    return s + first + "))";
}

// Five points, counter-clockwise from the lower left corner, the last repeating the first.
std::string square(double x, double y, double size)
{
    const std::string x0 = std::to_string(x), y0 = std::to_string(y), x1 = std::to_string(x + size),
                      y1 = std::to_string(y + size);
    return "POLYGON ((" + x0 + " " + y0 + ", " + x1 + " " + y0 + ", " + x1 + " " + y1 + ", " + x0 + " " + y1 + ", " +
           x0 + " " + y0 + "))";
}

std::string line(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> u(0, kDomain - 1000);
    double x = u(rng), y = u(rng);
    std::string s = "LINESTRING (";
    // Each step moves 7 in x while y cycles through 0, 1 and 2 above its start: 11 points span 70
    // by 2, 101 points span 700 by 2.
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(x + 7.0 * i) + " " + std::to_string(y + (i % 3));
    return s + ")";
}

/* The texts of every table, shared by both databases. */
struct Data {
    std::vector<std::string> a, b, squares90, squares10, lines11, lines101;
    std::string big;

    Data()
    {
        // One generator with a fixed seed feeds all the random tables in turn, so changing the
        // number of draws for one table also changes the tables made after it.
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> place(1000, kDomain - 1000), radius(100, 1000);
        std::uniform_int_distribution<int> vertices(50, 200);
        for (auto* t : {&a, &b})
            for (int i = 0; i < 10000; ++i) t->push_back(star(rng, place(rng), place(rng), radius(rng), vertices(rng)));
        // The constant polygon: 1e5 vertices about the middle, its envelope 20,000 .. 80,000.
        std::string ring = "POLYGON ((", first;
        for (int i = 0; i < 100000; ++i) {
            // The radius swings between 20000 and 30000 seven times around the centre, which gives
            // a lobed, non-convex outline: a square inside the envelope may still miss the
            // polygon, so the exact test has real work to do.
            const double t = 2 * M_PI * i / 100000, r = 25000 + 5000 * sin(7 * t);
            const std::string p = std::to_string(50000 + r * cos(t)) + " " + std::to_string(50000 + r * sin(t));
            if (i == 0) first = p;
            ring += p + ", ";
        }
        big = ring + first + "))";
        // Squares of 50: a share inside the polygon's envelope, the rest beyond it.
        std::uniform_real_distribution<double> inside(20000, 79950), outside(0, 19900);
        for (auto [t, share] : {std::pair{&squares90, 10}, std::pair{&squares10, 90}}) {
            for (int i = 0; i < 100000; ++i) {
                // share is the percentage placed inside, the complement of the number in the
                // table's name: squares90 gets about 10% inside, leaving about 90% for the
                // envelope test to reject.
                const bool in = static_cast<int>(rng() % 100) < share;
                // Only x is moved out of the envelope; y is drawn from the inside range either
                // way. An outside square ends at 19950 at most, short of the envelope's 20000, and
                // an inside one ends at 80000 at most.
                t->push_back(square(in ? inside(rng) : outside(rng), in ? inside(rng) : inside(rng), 50));
            }
        }
        for (int i = 0; i < 100000; ++i) {
            lines11.push_back(line(rng, 11));
            lines101.push_back(line(rng, 101));
        }
    }
};

const Data& data()
{
    // Generated on the first call and alive until the program ends, which lets the statements bind
    // its strings without copying them.
    static const Data d;
    return d;
}

/* Loads texts into wkts_<name> (id, wkt). */
bool load_texts(sqlite3* db, const std::string& name, const std::vector<std::string>& texts)
{
    if (!exec(db, "CREATE TEMP TABLE wkts_" + name + "(id INTEGER PRIMARY KEY, wkt TEXT)")) return false;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO wkts_" + name + " VALUES (?, ?)").c_str(), -1, &st, nullptr);
    // One transaction around all the inserts, instead of one for each row.
    exec(db, "BEGIN");
    for (size_t i = 0; i < texts.size(); ++i) {
        // Ids start at 1, so row k holds texts[k - 1] in both databases.
        sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(i + 1));
        // SQLITE_STATIC makes SQLite use the string in place; it must outlive the step, and the
        // vectors of data() do.
        sqlite3_bind_text(st, 2, texts[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    exec(db, "COMMIT");
    return sqlite3_finalize(st) == SQLITE_OK;
}

struct Tables {
    const char* name;
    // Picks the table's vector out of a Data when called, so setting up kTables does not generate
    // the texts.
    const std::vector<std::string>& (*texts)(const Data&);
};
// The names are part of the queries below, and spatialite_db() takes a name starting with 'l' to
// be a table of lines. A new table must keep to that.
const Tables kTables[] = {
    {"a", [](const Data& d) -> const std::vector<std::string>& { return d.a; }},
    {"b", [](const Data& d) -> const std::vector<std::string>& { return d.b; }},
    {"sq90", [](const Data& d) -> const std::vector<std::string>& { return d.squares90; }},
    {"sq10", [](const Data& d) -> const std::vector<std::string>& { return d.squares10; }},
    {"l11", [](const Data& d) -> const std::vector<std::string>& { return d.lines11; }},
    {"l101", [](const Data& d) -> const std::vector<std::string>& { return d.lines101; }},
};

sqlite3* quillet_db()
{
    // The result of the one attempt is remembered, failure included: after a failed build each
    // caller gets null and run_count() skips the benchmark.
    static sqlite3* db = [] {
        auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
        // An auto extension is run by SQLite on each connection as it opens, which is how the
        // linked-in functions reach this one. It is cancelled right after the open so that the
        // SpatiaLite connection does not get them as well.
        sqlite3_auto_extension(entry);
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_cancel_auto_extension(entry);
        bool ok = exec(d, "SELECT CreateOGCTables()");
        for (const Tables& t : kTables) {
            const std::string n = t.name;
            // ok short-circuits: after the first failure the remaining statements and tables are
            // skipped. The text is converted to geometry by SQL in the database itself, then the
            // temporary text table is dropped.
            ok = ok && load_texts(d, n, t.texts(data())) &&
                 exec(d, "CREATE TABLE " + n + "(id INTEGER PRIMARY KEY, g BLOB)") &&
                 exec(d, "INSERT INTO " + n + " SELECT id, ST_GeomFromText(wkt, " + std::to_string(kSrid) +
                             ") FROM wkts_" + n) &&
                 exec(d, "DROP TABLE wkts_" + n);
        }
        // The R-tree of b, filled from the geometries' extrema.
        ok = ok && exec(d, "CREATE VIRTUAL TABLE rb USING rtree(id, minx, maxx, miny, maxy)") &&
             exec(d, "INSERT INTO rb SELECT id, ST_MinX(g), ST_MaxX(g), ST_MinY(g), ST_MaxY(g) FROM b");
        return ok ? d : nullptr;
    }();
    return db;
}

sqlite3* spatialite_db()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        // SQLite keeps extension loading off by default, so the load below would be refused
        // without this.
        sqlite3_enable_load_extension(d, 1);
        char* err = nullptr;
        if (sqlite3_load_extension(d, "mod_spatialite", nullptr, &err) != SQLITE_OK) {
            fprintf(stderr, "mod_spatialite: %s\n", err ? err : "?");
            sqlite3_free(err);
            sqlite3_close(d);
            // The cast gives this return the same type as the last one; the lambda's return type
            // is deduced, and a bare nullptr would not match.
            return static_cast<sqlite3*>(nullptr);
        }
        // Creates the metadata tables that AddGeometryColumn relies on; the argument 1 runs the
        // work as a single transaction.
        bool ok = exec(d, "SELECT InitSpatialMetadata(1)");
        for (const Tables& t : kTables) {
            const std::string n = t.name, srid = std::to_string(kSrid);
            // The column is registered with a fixed geometry type, so it must match the texts
            // loaded into it.
            const bool lines = n[0] == 'l';
            ok = ok && load_texts(d, n, t.texts(data())) && exec(d, "CREATE TABLE " + n + "(id INTEGER PRIMARY KEY)") &&
                 exec(d, "SELECT AddGeometryColumn('" + n + "', 'g', " + srid + ", '" +
                             (lines ? "LINESTRING" : "POLYGON") + "', 'XY')") &&
                 exec(d, "INSERT INTO " + n + " SELECT id, GeomFromText(wkt, " + srid + ") FROM wkts_" + n) &&
                 exec(d, "DROP TABLE wkts_" + n);
        }
        // Makes the index table idx_b_g, which the SpatiaLite join reads by name.
        ok = ok && exec(d, "SELECT CreateSpatialIndex('b', 'g')");
        return ok ? d : nullptr;
    }();
    return db;
}

/* Runs a count query; with a constructor, the constant polygon made by it is bound as ?1. */
void run_count(benchmark::State& state, sqlite3* db, const std::string& sql, const char* constructor = nullptr)
{
    if (!db) {
        state.SkipWithError("database not built");
        return;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    sqlite3_stmt* big = nullptr;
    if (constructor) {
        // The polygon as the database's own blob.
        const std::string make = std::string("SELECT ") + constructor + "(?, " + std::to_string(kSrid) + ")";
        // Each database parses the text with its own constructor, so ?1 has the blob format its
        // functions expect. This happens once, before the loop, and is not timed.
        sqlite3_prepare_v2(db, make.c_str(), -1, &big, nullptr);
        sqlite3_bind_text(big, 1, data().big.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(big) != SQLITE_ROW) {
            state.SkipWithError(sqlite3_errmsg(db));
            return;
        }
        // The value belongs to the current row of big and may only be handed on like this, so big
        // must not be stepped or reset before the bind.
        sqlite3_bind_value(st, 1, sqlite3_column_value(big, 0));
    }
    long long n = 0;
    for (auto _ : state) {
        // A count(*) query yields exactly one row, so a single step does the whole scan or join.
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
        else state.SkipWithError(sqlite3_errmsg(db));
        // Resetting rewinds the statement but keeps its bindings, so the constant polygon stays
        // bound for the next iteration.
        sqlite3_reset(st);
    }
    // Reported beside the time, so that a difference in answers between the engines shows up along
    // with a difference in speed.
    state.counters["count"] = static_cast<double>(n);
    sqlite3_finalize(st);
    sqlite3_finalize(big);
}

void BM_QuilletJoinIntersects(benchmark::State& state)
{
    // The R-tree narrows b to rows whose box overlaps that of a.g, and ST_Intersects decides on
    // those. SQLite's R-tree stores 32-bit floats rounded outward, so a box may grow slightly but
    // no true pair is lost.
    run_count(state, quillet_db(),
              "SELECT count(*) FROM a, rb r, b WHERE r.minx <= ST_MaxX(a.g) AND r.maxx >= ST_MinX(a.g) AND "
              "r.miny <= ST_MaxY(a.g) AND r.maxy >= ST_MinY(a.g) AND b.id = r.id AND ST_Intersects(a.g, b.g)");
}
BENCHMARK(BM_QuilletJoinIntersects)->Unit(benchmark::kMillisecond);

void BM_SpatiaLiteJoinIntersects(benchmark::State& state)
{
    // The same join with SpatiaLite's index columns. Its ST_Intersects can return -1 for an
    // unknown result, which a bare condition would count as true, hence the comparison with 1.
    run_count(state, spatialite_db(),
              "SELECT count(*) FROM a, idx_b_g r, b WHERE r.xmin <= MbrMaxX(a.g) AND r.xmax >= MbrMinX(a.g) AND "
              "r.ymin <= MbrMaxY(a.g) AND r.ymax >= MbrMinY(a.g) AND b.id = r.pkid AND ST_Intersects(a.g, b.g) = 1");
}
BENCHMARK(BM_SpatiaLiteJoinIntersects)->Unit(benchmark::kMillisecond);

// The candidate pairs alone: the floor under both joins.
void BM_QuilletJoinCandidates(benchmark::State& state)
{
    // The join of BM_QuilletJoinIntersects without its last condition, so the difference in time
    // is the cost of the exact tests, and the difference in count is the pairs they reject.
    run_count(state, quillet_db(),
              "SELECT count(*) FROM a, rb r, b WHERE r.minx <= ST_MaxX(a.g) AND r.maxx >= ST_MinX(a.g) AND "
              "r.miny <= ST_MaxY(a.g) AND r.maxy >= ST_MinY(a.g) AND b.id = r.id");
}
BENCHMARK(BM_QuilletJoinCandidates)->Unit(benchmark::kMillisecond);

void BM_QuilletConstantPolygon(benchmark::State& state)
{
    // With argument 90 about 10,000 of the 100,000 squares get past the envelope, with 10 about
    // 90,000. The polygon is the same blob for each row, so work done on it can in principle be
    // shared between rows.
    run_count(state, quillet_db(),
              std::string("SELECT count(*) FROM ") + (state.range(0) == 90 ? "sq90" : "sq10") +
                  " WHERE ST_Intersects(?1, g)",
              "ST_GeomFromText");
    state.SetLabel(std::to_string(state.range(0)) + "% rejected by envelope");
}
BENCHMARK(BM_QuilletConstantPolygon)->Arg(90)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_SpatiaLiteConstantPolygon(benchmark::State& state)
{
    // Must pick the same table for the same argument as BM_QuilletConstantPolygon, or the pair no
    // longer compares.
    run_count(state, spatialite_db(),
              std::string("SELECT count(*) FROM ") + (state.range(0) == 90 ? "sq90" : "sq10") +
                  " WHERE ST_Intersects(?1, g) = 1",
              "GeomFromText");
    state.SetLabel(std::to_string(state.range(0)) + "% outside the envelope");
}
BENCHMARK(BM_SpatiaLiteConstantPolygon)->Arg(90)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_QuilletEnvIntersects(benchmark::State& state)
{
    // The window covers about 40% of the start range on each axis, so roughly 16% of the lines
    // match in either table; the longer lines match slightly more often because they reach further
    // in x.
    run_count(state, quillet_db(),
              std::string("SELECT count(*) FROM ") + (state.range(0) == 11 ? "l11" : "l101") +
                  " WHERE ST_EnvIntersects(g, 20000, 20000, 60000, 60000)");
    state.SetLabel(std::to_string(state.range(0)) + " points a line");
}
BENCHMARK(BM_QuilletEnvIntersects)->Arg(11)->Arg(101)->Unit(benchmark::kMillisecond);

void BM_SpatiaLiteMbrIntersects(benchmark::State& state)
{
    run_count(state, spatialite_db(),
              std::string("SELECT count(*) FROM ") + (state.range(0) == 11 ? "l11" : "l101") +
                  " WHERE MbrIntersects(g, BuildMbr(20000, 20000, 60000, 60000))");
    state.SetLabel(std::to_string(state.range(0)) + " points a line");
}
BENCHMARK(BM_SpatiaLiteMbrIntersects)->Arg(11)->Arg(101)->Unit(benchmark::kMillisecond);

// The floor under the envelope tests: loading each row's blob.
void BM_ScanFloor(benchmark::State& state)
{
    // substr is built into SQLite, so no geometry function runs here; what the envelope benchmarks
    // take beyond this is the cost of their test.
    run_count(state, quillet_db(),
              std::string("SELECT count(*) FROM ") + (state.range(0) == 11 ? "l11" : "l101") +
                  " WHERE substr(g, 1, 1) = x'64'");
    state.SetLabel(std::to_string(state.range(0)) + " points a line");
}
BENCHMARK(BM_ScanFloor)->Arg(11)->Arg(101)->Unit(benchmark::kMillisecond);

} // namespace relsql
