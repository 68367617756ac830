// The cost of reading a stored geometry whole, in instructions: the per-row readers (ST_MinX,
// ST_SRID and the other header readers, the full-scan ST_Intersects against a window, beside
// the bare scan) over 100,000 polygons of 5 points (squares),
// 97 points (regular 96-gons) or 97 points of a star (48 points in and 48 out, not convex), native
// and GeoPackage, and writes of 10,000 such polygons into a
// registered column (its check reads each value whole), with and without a spatial index.
//
// The machine this runs on is shared, so times are noise: run it under callgrind, which counts
// the instructions of the measured statement alone (collection is switched on around it):
//
//   reads_whole_cost --make DIR                # once per library: the databases (those missing)
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null
//       reads_whole_cost DIR native/97/minx   (its "Collected : N" is the count)
//
// --lib PATH loads another build of the library (the databases must be made with it too, in their
// own DIR). Without valgrind each case prints its time.
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPolygons = 100000;
constexpr int kWrites = 10000;

const char* g_library = QUILLET_LIB_PATH;

bool exec(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) fprintf(stderr, "%s\n  in: %.200s\n", err ? err : "?", sql.c_str());
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

bool load(sqlite3* db)
{
    sqlite3_enable_load_extension(db, 1);
    char* err = nullptr;
    const int rc = sqlite3_load_extension(db, g_library, "sqlite3_quillet_init", &err);
    if (rc != SQLITE_OK) fprintf(stderr, "load %s: %s\n", g_library, err ? err : "?");
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

// Cell i of 400 x 250 cells of 0.01 degrees from (5, 45); its polygon lies within 0.004 degrees.
// vertices 0: a point of cell i, x and y with 15 significant digits (as points come from text).
std::string polygon_wkt(int i, int vertices, bool star)
{
    if (vertices == 0) {
        char buf[96];
        snprintf(buf, sizeof buf, "POINT (%.15g %.15g)", -179.0 + (i % 1000) * 0.358 + i * 1.234567e-7,
                 -84.0 + (i / 1000) * 1.68 + i * 7.654321e-8);
        return buf;
    }
    const double x = 5.0 + (i % 400) * 0.01 + 0.003, y = 45.0 + (i / 400) * 0.01 + 0.003;
    std::ostringstream t;
    t.precision(9);
    t << std::fixed << "POLYGON ((";
    if (vertices == 4) {
        t << x << ' ' << y << ", " << x + 0.004 << ' ' << y << ", " << x + 0.004 << ' ' << y + 0.004 << ", " << x
          << ' ' << y + 0.004 << ", " << x << ' ' << y;
    } else {
        for (int k = 0; k <= vertices; ++k) {
            const double a = 2 * M_PI * (k % vertices) / vertices, r = star && k % 2 ? 0.001 : 0.002;
            t << (k ? ", " : "") << x + 0.002 + r * cos(a) << ' ' << y + 0.002 + r * sin(a);
        }
    }
    t << "))";
    return t.str();
}

std::string db_path(const std::string& dir, bool geopackage, int vertices, bool star)
{
    return dir + "/" + (geopackage ? "gpkg" : "native") + "-" + std::to_string(vertices + 1) + (star ? "s" : "") + ".db";
}

// The polygons in table polys, a window in table windows, and empty tables dst (a polygon column)
// and dsti (the same with a spatial index) for the writes.
bool make(const std::string& path, bool geopackage, int vertices, bool star)
{
    remove(path.c_str());
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && load(db) &&
              exec(db, geopackage ? "SELECT CreateGpkgTables()" : "SELECT CreateOGCTables()");
    for (const char* t : {"polys", "dst", "dsti"}) {
        ok = ok && exec(db, std::string("CREATE TABLE ") + t + "(id INTEGER PRIMARY KEY)") &&
             exec(db, std::string("SELECT AddGeometryColumn(NULL, '") + t + "', 'g', 4326, '" +
                          (vertices == 0 ? "point" : "polygon") + "')");
    }
    ok = ok && exec(db, "SELECT CreateSpatialIndex(NULL, 'dsti', 'g', 'RTREEXY')");
    ok = ok && exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, vertices == 0 ? "INSERT INTO polys VALUES (?1, ST_PointFromText(?2, 4326))"
                                   : "INSERT INTO polys VALUES (?1, ST_PolyFromText(?2, 4326))", -1, &st, nullptr) ==
                   SQLITE_OK;
    for (int i = 0; ok && i < kPolygons; ++i) {
        const std::string wkt = polygon_wkt(i, vertices, star);
        sqlite3_bind_int(st, 1, i + 1);
        sqlite3_bind_text(st, 2, wkt.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        if (!ok) fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && exec(db, "COMMIT") &&
         exec(db, "CREATE TABLE windows AS SELECT ST_PolyFromText('POLYGON ((6 46, 6.05 46, 6.05 46.05, 6 46.05, 6 "
                  "46))', 4326) AS w");
    sqlite3_close(db);
    if (!ok) remove(path.c_str());
    return ok;
}

// The database read into memory, the library loaded on it afterwards (it tells a GeoPackage at load).
sqlite3* open_copy(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "%s: not made (--make)\n", path.c_str());
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const auto size = static_cast<sqlite3_int64>(in.tellg());
    in.seekg(0);
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size)));
    if (!image || !in.read(reinterpret_cast<char*>(image), size)) {
        sqlite3_free(image);
        return nullptr;
    }
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    if (sqlite3_deserialize(db, "main", image, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK ||
        !load(db)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Steps sql to its end (parameter 1 bound to the window); the first column of the last row.
bool run(sqlite3* db, const char* sql, const std::string& window, long long* answer)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        return false;
    }
    if (sqlite3_bind_parameter_count(st) > 0)
        sqlite3_bind_blob(st, 1, window.data(), static_cast<int>(window.size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) *answer = sqlite3_column_int64(st, 0);
    if (rc != SQLITE_DONE) fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

struct Case {
    const char* name;
    const char* sql;
    bool write;
};

const Case kCases[] = {
    {"minx", "SELECT count(ST_MinX(g)) FROM polys", false},
    {"srid", "SELECT count(*) FROM polys WHERE ST_SRID(g) = 4326", false},
    // The other header readers, each of which reads its value whole as ST_SRID does.
    {"isempty", "SELECT count(*) FROM polys WHERE ST_IsEmpty(g) = 0", false},
    {"dimension", "SELECT count(*) FROM polys WHERE ST_Dimension(g) = 2", false},
    {"coorddim", "SELECT count(*) FROM polys WHERE ST_CoordDim(g) = 2", false},
    {"is3d", "SELECT count(*) FROM polys WHERE ST_Is3D(g) = 0", false},
    {"ismeasured", "SELECT count(*) FROM polys WHERE ST_IsMeasured(g) = 0", false},
    {"entity", "SELECT count(*) FROM polys WHERE ST_Entity(g) = 8", false},
    // The bare scan: SQLite reading each blob and a built-in function of it, no geometry read.
    {"scan", "SELECT count(*) FROM polys WHERE length(g) > 0", false},
    {"isect", "SELECT count(*) FROM polys WHERE ST_Intersects(g, ?1)", false},
    // Readers that decode the value anyway (its text, its WKB, its x), as run beside the peer.
    {"astext", "SELECT count(*) FROM polys WHERE length(ST_AsText(g)) > 0", false},
    {"asbinary", "SELECT count(*) FROM polys WHERE length(ST_AsBinary(g)) > 0", false},
    {"sumx", "SELECT sum(ST_X(g)) > -1e300 FROM polys", false},
    {"write", "INSERT INTO dst(g) SELECT g FROM polys WHERE id <= 10000", true},
    {"writeidx", "INSERT INTO dsti(g) SELECT g FROM polys WHERE id <= 10000", true},
};

// ST_X is asked of points only; the window and the writes of polygons only.
bool case_fits(int vertices, const Case& c)
{
    const bool points = vertices == 0;
    if (strcmp(c.name, "sumx") == 0) return points;
    return !points || !(c.write || strcmp(c.name, "isect") == 0);
}

// One case: "native/97/minx", "gpkg/97s/isect" and the like.
bool measure(const std::string& dir, const std::string& case_name)
{
    const size_t a = case_name.find('/'), b = case_name.rfind('/');
    if (a == std::string::npos || a == b) return false;
    const bool geopackage = case_name.substr(0, a) == "gpkg";
    const int vertices = atoi(case_name.substr(a + 1, b - a - 1).c_str()) - 1;
    const bool star = case_name[b - 1] == 's';
    const std::string what = case_name.substr(b + 1);
    const Case* c = nullptr;
    for (const Case& k : kCases)
        if (what == k.name) c = &k;
    if (!c || (vertices != 0 && vertices != 4 && vertices != 96) || (star && vertices != 96)) return false;
    if (!case_fits(vertices, *c)) return false;
    if (geopackage && what == "entity") return false;  // ST_Entity is native only
    sqlite3* db = open_copy(db_path(dir, geopackage, vertices, star));
    if (!db) return false;
    std::string window;
    long long answer = -1;
    bool ok = true;
    {
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(db, "SELECT w FROM windows", -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_ROW;
        if (ok) window.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    }
    // The system's cache filled and the statement's path warmed once, outside the count: a read
    // case runs once before, a write after a write of the first row elsewhere.
    ok = ok && (c->write ? exec(db, "CREATE TEMP TABLE warm AS SELECT ST_SRID(g) FROM polys WHERE id = 1")
                         : run(db, c->sql, window, &answer));
    ok = ok && exec(db, "BEGIN");
    const auto start = std::chrono::steady_clock::now();
    CALLGRIND_TOGGLE_COLLECT;
    ok = ok && run(db, c->sql, window, &answer);
    CALLGRIND_TOGGLE_COLLECT;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ok = ok && exec(db, "COMMIT");
    if (c->write && ok) run(db, (std::string("SELECT count(*) FROM ") + (what == "write" ? "dst" : "dsti")).c_str(), "", &answer);
    printf("%-20s %10.1f ms  answer %lld%s\n", case_name.c_str(), ms, answer, ok ? "" : "  FAILED");
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dir;
    bool make_all = false;
    std::vector<std::string> case_names;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--lib" && i + 1 < args.size()) g_library = argv[1 + ++i];
        else if (args[i] == "--make") make_all = true;
        else if (dir.empty()) dir = args[i];
        else case_names.push_back(args[i]);
    }
    if (dir.empty()) {
        fprintf(stderr, "usage: reads_whole_cost [--lib PATH] [--make] DIR [native|gpkg/1|5|97|97s/minx|srid|isempty|dimension|coorddim|"
                        "is3d|ismeasured|entity|scan|astext|asbinary|sumx|isect|write|writeidx ...]\n");
        return 2;
    }
    bool ok = true;
    if (make_all) {
        for (bool geopackage : {false, true})
            for (int shape : {0, 4, 96, -96}) {
                const int vertices = shape < 0 ? -shape : shape;
                const std::string path = db_path(dir, geopackage, vertices, shape < 0);
                std::ifstream made(path);  // a database already made is kept
                ok = ok && (made.good() || make(path, geopackage, vertices, shape < 0));
            }
    }
    if (case_names.empty() && !make_all) {
        for (const char* form : {"native", "gpkg"})
            for (const char* shape : {"1", "5", "97", "97s"})
                for (const Case& c : kCases)
                    if ((strcmp(form, "gpkg") != 0 || strcmp(c.name, "entity") != 0) &&
                        case_fits(atoi(shape) - 1, c))
                        case_names.push_back(std::string(form) + "/" + shape + "/" + c.name);
    }
    for (const std::string& s : case_names) {
        if (!measure(dir, s)) {
            fprintf(stderr, "%s: failed\n", s.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
