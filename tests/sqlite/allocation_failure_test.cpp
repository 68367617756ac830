// Failed allocations never give a dead process, a damaged file, a row its column does not take, a
// half-loaded extension or a success whose work is missing. For failure points sampled over the
// whole run of a fixed script (a probe process or a child forked from one each:
// tests/sqlite/probes/allocation_failure_probe.cpp), in SQLite's allocator and in the C library's
// malloc (under operator new too), once, from that point on, or (SQLite's) from that point until
// the statement it fell in ends: the probe ends with an exit, never a signal; the load either
// registered every function or none; no statement succeeds inside a transaction that a failed one
// left open, and an INSERT of VALUES that succeeds wrote its row; the files pass PRAGMA
// integrity_check, every row of every registered column has the column's type and SRID and every
// indexed row its box. QUILLET_OOM_FULL=1 runs every failure point (QUILLET_OOM_STRIDE=k: every
// k-th, QUILLET_OOM_START=s: of them the ones s after a multiple of k, counted from the first after
// the load, to cover what an earlier stride left; QUILLET_OOM_LOAD_STRIDE=j: every j-th of the
// load; QUILLET_OOM_JOBS processes at once; QUILLET_OOM_LIB another build of the extension;
// QUILLET_OOM_FIRST/QUILLET_OOM_LAST only the points between (with a stride, the stretch keeps the
// same points as the whole); QUILLET_OOM_FORK=1 the points of the GeoPackage part in children
// forked after the native part, =2 every point in children forked from a probe that mapped the
// libraries once (the default for SQLite's layer), =0 a fresh process each; QUILLET_OOM_FAULTS a
// file that receives every fault) and prints a summary. Under the sanitizers, whose allocator the
// probe cannot replace, only SQLite's layer runs (fewer points, without leak reports).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "sqlite/function_registry.h"
#include "support/sqlite_fixture.h"

namespace {

const bool kSanitized = qtest_sanitized() != 0;

namespace fs = std::filesystem;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> read_lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Mode {
    const char* layer;  // "sqlite" or "malloc"
    const char* kind;   // "once", "from" or "step" (from N until the statement it fell in ends)
};

// Libraries whose own failed allocation may end the process without our code in between: GDAL's
// allocator stops the process by design when it fails, PROJ's or the loader's failure while
// GDAL or our library is being loaded happens before any of our code runs, and libtiff reads
// the null its list of codecs got back while GDAL registers its GeoTIFF driver. ICU waits
// forever on its own lock when its first look-up of the default locale runs out of memory.
const char* const kOutOfReach[] = {"libgdal", "libproj", "ld-linux", "libgeos", "libxml2", "libcurl", "libtiff",
                                   "libicu"};

bool starts_with_any(const std::string& text, std::initializer_list<const char*> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return text.rfind(p, 0) == 0; });
}

bool out_of_reach(const std::string& library)
{
    return std::any_of(std::begin(kOutOfReach), std::end(kOutOfReach),
                       [&](const char* lib) { return library.rfind(lib, 0) == 0; });
}

// The library out of our reach in which the probe in DIR stopped (STATUS) after a failed
// allocation, or empty when the stop is ours. A signal is excused when the innermost frame
// outside the C and C++ runtimes lies in such a library and (but where every allocation from N
// on fails) the failed allocation was that library's too; an exception that reached
// std::terminate only when it was thrown under the dynamic loader (a library's constructor)
// without a frame of ours between; an exit with 127 only when the loader made the failed
// allocation (it ends the process so when it cannot map a library or a thread's block of
// thread-local data).
std::string excused_stop(const fs::path& dir, int status, bool from)
{
    const std::string failed_in = read_file(dir / "failed_in.txt");
    if (WIFEXITED(status)) {
        // (Where every allocation from N on fails, the loader's may come after another's.)
        const bool loader = failed_in.rfind("ld-linux", 0) == 0 ||
                            (from && read_file(dir / "err.txt").find("cannot allocate memory for thread-local data") !=
                                         std::string::npos);
        return WEXITSTATUS(status) == 127 && loader ? "ld-linux (exit 127)" : "";
    }
    // When the loader fails inside dlopen after the point past which it takes no failure (its
    // table of loaded objects cannot grow), the library loaded again gets a null thread-local
    // block: its first thread-local access faults, wherever that is.
    const std::vector<std::string> load = read_lines(dir / "load.txt");
    if (WTERMSIG(status) == SIGSEGV && failed_in.rfind("ld-linux", 0) == 0 && !load.empty() && load[0] != "0")
        return "ld-linux (thread-local block of a library loaded after a failed load)";
    if (!from && !out_of_reach(failed_in)) return "";
    std::vector<std::string> frames = read_lines(dir / "stopped_in.txt");
    for (std::string& frame : frames) frame = frame.substr(0, frame.find(' '));
    const auto runtime = [](const std::string& lib) {
        return starts_with_any(lib, {"libc.so", "libstdc++", "libgcc_s", "linux-vdso", "allocation_failure_probe"});
    };
    const auto first = std::find_if_not(frames.begin(), frames.end(), runtime);
    if (first == frames.end() || !out_of_reach(*first)) return "";
    if (read_file(dir / "err.txt").find("terminate called") == std::string::npos) return *first;
    for (auto it = first; it != frames.end(); ++it) {
        if (it->rfind("ld-linux", 0) == 0) return *first + " (thrown under the loader)";
        if (it->rfind("libquillet", 0) == 0) return "";
    }
    return "";
}

struct ProbeRun {
    long point = 0;
    pid_t pid = -1;
    fs::path dir;
};

struct Tally {
    long points = 0;
    long signals = 0;          // ours: a C++ exception or a crash in our code or SQLite
    long excused = 0;          // a stop inside a library named in kOutOfReach
    std::map<std::string, std::vector<long>> excused_in;  // ... their points by library
    long bad_files = 0;        // integrity, a row its column does not take, an index box
    long bad_loads = 0;        // a load (or a GeoPackage install) that registered a part of the functions
    long open_transactions = 0;  // a connection left inside a transaction the script did not begin
    long unwritten = 0;          // an INSERT that reported success without its row
    std::vector<std::string> faults;
};

// Starts the probe for failure point POINT in DIR, or (SERVE_JOBS > 0) the probe that forks a
// child per point read from POINTS_FILE (WHOLE: each runs the whole script; else the GeoPackage
// part after the native part ran once), its reports on the pipe OUT_FD.
pid_t start_probe(const Mode& mode, long point, const fs::path& dir, int serve_jobs = 0,
                  const fs::path& points_file = {}, int out_fd = -1, bool whole = false)
{
    fs::create_directories(dir);
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (serve_jobs > 0) {
        posix_spawn_file_actions_addopen(&actions, 0, points_file.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string number = serve_jobs > 0 ? (whole ? "fork:" : "server:") + std::to_string(serve_jobs)
                                              : std::to_string(point),
                      where = dir.string();
    // QUILLET_OOM_LIB runs the probe with another build of the extension (to compare builds).
    const char* lib = getenv("QUILLET_OOM_LIB") ? getenv("QUILLET_OOM_LIB") : QUILLET_LIB_PATH;
    const char* argv[] = {QUILLET_ALLOCATION_FAILURE_PROBE, lib, where.c_str(), mode.layer, mode.kind,
                          number.c_str(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The set of "name/narg" lines of a function list.
std::set<std::string> function_set(const fs::path& path)
{
    const std::vector<std::string> lines = read_lines(path);
    return {lines.begin(), lines.end()};
}

// Empty when the first load registered every row (native rows) or, failing, none that it may
// take back; else what is wrong.
std::string check_load(const fs::path& dir, bool from, bool last_of_load = false)
{
    const std::vector<std::string> codes = read_lines(dir / "load.txt");
    if (codes.empty()) return "";  // the probe stopped before its first load ended
    // The last allocation of a load is SQLite's record of the library, made after the entry
    // answered success: its failure fails the load with everything registered.
    if (last_of_load && codes[0] != "0") return "";
    const std::set<std::string> before = function_set(dir / "functions_before.txt");
    const std::set<std::string> after = function_set(dir / "functions_after.txt");
    if (codes[0] != "0") {
        if (after != before) return "a failed load left " + std::to_string(after.size() - before.size()) + " functions";
        if (!from && (codes.size() < 2 || codes[1] != "0")) return "a second load after a failed one failed";
        return "";
    }
    int missing = 0;
    std::string first;
    for (const FunctionRow& row : S_function_rows()) {
        if (row.geopackage_only()) continue;
        std::string name = row.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::string entry = name + "/" + std::to_string(row.arg_count);
        if (after.count(entry)) continue;
        if (!missing++) first = entry;
    }
    return missing ? "a successful load lacks " + std::to_string(missing) + " functions, " + first : "";
}

// The declared columns of the script, as its files register them.
struct Declared {
    const char* file;
    const char* table;
    const char* column;
    const char* type;  // as ST_GeometryType answers
    int srid;
    const char* catalog;  // the catalog row that registers it
    const char* rtree;    // the R-tree of its index and the column of the row id there
    const char* rtree_id;
};

const Declared kDeclared[] = {
    {"native.sqlite", "parcels", "shape", "ST_MULTIPOLYGON", 32632,
     "SELECT count(*) FROM st_geometry_columns WHERE f_table_name = 'parcels' AND geometry_type = 6 AND srid = 32632",
     "st_spindex__parcels_shape", "pkid"},
    {"native.sqlite", "sites", "geom", "ST_POINT", 4326,
     "SELECT count(*) FROM st_geometry_columns WHERE f_table_name = 'sites' AND geometry_type = 1 AND srid = 4326",
     nullptr, nullptr},
    {"native.sqlite", "roads", "geom", "ST_MULTIPOLYGON", 32632,
     "SELECT count(*) FROM st_geometry_columns WHERE f_table_name = 'roads' AND geometry_type = 6 AND srid = 32632",
     nullptr, nullptr},
    {"sites.gpkg", "roads", "geom", "ST_MULTIPOLYGON", 4326,
     "SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = 'roads' AND geometry_type_name = 'MULTIPOLYGON' "
     "AND srs_id = 4326",
     nullptr, nullptr},
    {"sites.gpkg", "sites", "geom", "ST_MULTIPOLYGON", 4326,
     "SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = 'sites' AND geometry_type_name = 'MULTIPOLYGON' "
     "AND srs_id = 4326",
     "rtree_sites_geom", "id"},
};

bool has_table(qtest::SqliteWithQuillet& conn, const std::string& name)
{
    return conn.query("SELECT count(*) FROM sqlite_master WHERE name = '" + name + "'") == "1";
}

// Empty when the files the probe left are sound; else what is wrong.
std::string check_files(const fs::path& dir)
{
    std::string faults;
    for (const char* file : {"native.sqlite", "sites.gpkg"}) {
        if (!fs::exists(dir / file)) continue;
        qtest::SqliteWithQuillet conn((dir / file).c_str());
        if (!conn.loaded()) return std::string(file) + ": the extension does not load: " + conn.load_error();
        const std::string integrity = conn.query("PRAGMA integrity_check");
        if (integrity != "ok") faults += std::string(file) + ": " + integrity + "; ";
        for (const Declared& d : kDeclared) {
            if (strcmp(d.file, file) != 0) continue;
            const std::string registered = conn.query(d.catalog);
            // A catalog row whose table was never made (its CREATE TABLE failed) has no rows.
            if (registered.rfind("ERROR", 0) == 0 || registered == "0" || !has_table(conn, d.table)) continue;
            const std::string t = d.table, c = d.column;
            const std::string wrong = conn.query("SELECT count(*) FROM " + t + " WHERE " + c + " IS NOT NULL AND (ST_GeometryType(" + c +
                                                 ") IS NOT '" + d.type + "' OR ST_SRID(" + c + ") IS NOT " +
                                                 std::to_string(d.srid) + ")");
            if (wrong != "0") faults += std::string(file) + ": " + t + " rows not " + d.type + ": " + wrong + "; ";
            if (!d.rtree || !has_table(conn, d.rtree)) continue;
            const std::string r = d.rtree, id = d.rtree_id;
            const std::string unboxed = conn.query(
                "SELECT count(*) FROM " + t + " p LEFT JOIN " + r + " r ON r." + id + " = p.rowid WHERE p." + c +
                " IS NOT NULL AND NOT ST_IsEmpty(p." + c + ") AND (r." + id + " IS NULL OR r.minx > ST_MinX(p." + c +
                ") OR r.maxx < ST_MaxX(p." + c + ") OR r.miny > ST_MinY(p." + c + ") OR r.maxy < ST_MaxY(p." + c +
                "))");
            const std::string stray =
                conn.query("SELECT count(*) FROM " + r + " WHERE " + id + " NOT IN (SELECT rowid FROM " + t + ")");
            if (unboxed != "0" || stray != "0")
                faults += std::string(file) + ": " + t + " index: " + unboxed + " rows without their box, " + stray +
                          " boxes without their row; ";
        }
    }
    return faults;
}

// Judges one ended probe.
void judge(const Mode& mode, const ProbeRun& run, int status, long load, Tally* tally)
{
    ++tally->points;
    const std::string where = std::string(mode.layer) + "/" + mode.kind + " point " + std::to_string(run.point);
    const std::string excused = status == 0 ? "" : excused_stop(run.dir, status, strcmp(mode.kind, "from") == 0);
    if (!excused.empty()) {
        ++tally->excused;
        tally->excused_in[excused].push_back(run.point);
    } else if (WIFSIGNALED(status)) {
        std::string stack;
        for (const std::string& frame : read_lines(run.dir / "stopped_in.txt"))
            if (stack.size() < 300) stack += " < " + frame;
        ++tally->signals;
        tally->faults.push_back(where + ": signal " + std::to_string(WTERMSIG(status)) +
                                (WTERMSIG(status) == SIGALRM ? " (hung)" : "") + " after a failure in " +
                                read_file(run.dir / "failed_in.txt") + ": " + read_file(run.dir / "err.txt").substr(0, 200) +
                                " stack" + stack);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        tally->faults.push_back(where + ": probe failed: " + read_file(run.dir / "err.txt").substr(0, 200));
    }
    const std::string loaded = check_load(run.dir, strcmp(mode.kind, "from") == 0, run.point == load);
    if (!loaded.empty()) {
        ++tally->bad_loads;
        tally->faults.push_back(where + ": " + loaded);
    }
    // A GeoPackage catalog installed (CreateGpkgTables reported success) comes with its functions.
    for (const std::string& line : read_lines(run.dir / "out.txt")) {
        int catalog = 0, functions = 0;
        if (sscanf(line.c_str(), "geopackage mode %d %d", &catalog, &functions) == 2 && catalog == 1 &&
            functions != 5) {
            ++tally->bad_loads;
            tally->faults.push_back(where + ": a GeoPackage catalog with " + std::to_string(functions) +
                                    " of its 5 functions");
        }
        // No statement succeeds inside a transaction that a failed one left open and the script
        // did not begin, and none is open at close: its work would be lost there, or committed
        // with the failed one's half. (Not when every allocation from N on fails: the rollback
        // cannot run then.)
        if (line.rfind("transaction left open", 0) == 0 && strcmp(mode.kind, "from") != 0) {
            ++tally->open_transactions;
            tally->faults.push_back(where + ": " + line);
        }
        // An INSERT of VALUES that reported success wrote its row.
        if (line.rfind("unwritten ", 0) == 0) {
            ++tally->unwritten;
            tally->faults.push_back(where + ": success without its row: " + line.substr(10));
        }
    }
    const std::string files = check_files(run.dir);
    if (!files.empty()) {
        ++tally->bad_files;
        tally->faults.push_back(where + ": " + files);
    }
    fs::remove_all(run.dir);
}

long env_number(const char* name, long fallback)
{
    const char* value = getenv(name);
    return value && *value ? atol(value) : fallback;
}

// The failure points to run out of the TOTAL allocations the script makes, the first LOAD of
// them while the extension loads: in full every LOAD_STRIDE-th of the load and every STRIDE-th
// after (from the START-th after the load on), else SAMPLES spread evenly over the whole and as many over the load (offset per mode so
// that the modes cover different points).
std::vector<long> failure_points(long total, long load, bool full, long stride, long start, long load_stride,
                                 long samples, long offset)
{
    std::vector<long> points;
    if (full) {
        for (long n = 1; n <= load; n += std::max(1L, load_stride)) points.push_back(n);
        for (long n = load + 1 + std::max(0L, start); n <= total; n += std::max(1L, stride)) points.push_back(n);
        return points;
    }
    for (long i = 0; i < samples; ++i) {
        points.push_back(1 + (offset + i * total) / samples % total);
        if (load > 0) points.push_back(1 + (offset + i * load) / samples % load);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// How many of the last allocations of a statement that registers a column the sample takes
// points from, and how many.
constexpr long kHookWindow = 2000;
constexpr long kHookSamples = 4;
// How many points the sample takes in each catalog call.
constexpr long kCallSamples = 2;

// Runs POINTS in the children of one probe in SERVER (see start_probe), JOBS at a time;
// ON_END(point, wait status, the child's directory) as each ends. False when the probe failed.
template <typename OnEnd>
bool serve(const Mode& mode, const fs::path& server, const std::vector<long>& points, long jobs, bool whole,
           OnEnd on_end)
{
    fs::create_directories(server);
    {
        std::ofstream list(server / "points.txt");
        for (long n : points) list << n << "\n";
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    const pid_t pid =
        start_probe(mode, 0, server, static_cast<int>(jobs), server / "points.txt", pipe_fds[1], whole);
    close(pipe_fds[1]);
    if (pid <= 0) return false;
    FILE* reports = fdopen(pipe_fds[0], "r");
    char* line = nullptr;
    size_t size = 0;
    while (getline(&line, &size, reports) > 0) {
        long point = 0;
        int child_status = 0;
        if (sscanf(line, "ended %ld %d", &point, &child_status) == 2)
            on_end(point, child_status, server / std::to_string(point));
    }
    free(line);
    fclose(reports);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class AllocationFailure : public ::testing::TestWithParam<Mode> {};

TEST_P(AllocationFailure, EveryFailurePointEndsCleanly)
{
    const Mode mode = GetParam();
    if (kSanitized && strcmp(mode.layer, "malloc") == 0)
        GTEST_SKIP() << "the sanitizer's allocator cannot be replaced by the probe's";
    setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
    if (kSanitized) {
        // A memory error still stops the probe; what GDAL and PROJ keep to the end of the
        // process after a failed allocation is not what this test asks about.
        const char* options = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", ((options ? std::string(options) + ":" : "") + "detect_leaks=0").c_str(), 1);
    }
    const fs::path root = fs::temp_directory_path() /
                          ("quillet_oom_" + std::to_string(getpid()) + "_" + mode.layer + "_" + mode.kind);
    fs::remove_all(root);

    // QUILLET_OOM_FORK=2: every point in a child forked from a probe that has mapped the
    // libraries once, the run without failures too (its counts are the children's). The default
    // for SQLite's layer, whose counts the mapping does not change.
    const long fork_mode = env_number("QUILLET_OOM_FORK", strcmp(mode.layer, "sqlite") == 0 ? 2 : 0);
    const bool whole = fork_mode == 2;
    // A run without failures counts the allocations and leaves sound files.
    ProbeRun calibration{0, -1, root / "calibration"};
    int status = 0;
    if (whole) {
        status = -1;
        ASSERT_TRUE(serve(mode, calibration.dir, {0}, 1, true, [&](long, int s, const fs::path&) { status = s; }));
        calibration.dir /= "0";
    } else {
        calibration.pid = start_probe(mode, 0, calibration.dir);
        ASSERT_GT(calibration.pid, 0);
        ASSERT_EQ(waitpid(calibration.pid, &status, 0), calibration.pid);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(calibration.dir / "err.txt");
    long total = 0, load = 0, geopackage = 0;
    // The last allocations of each plain INSERT into a catalog: the statement hook makes the
    // column's checks at its end. And the catalog calls, which run in a transaction of their own.
    std::vector<std::pair<long, long>> registrations, calls;
    for (const std::string& line : read_lines(calibration.dir / "out.txt")) {
        long first = 0, last = 0;
        char text[64] = "";
        if (sscanf(line.c_str(), "statement %ld %ld %63[^\n]", &first, &last, text) == 3 &&
            (strstr(text, "INSERT INTO st_geometry_columns") || strstr(text, "INSERT INTO gpkg_geometry_columns")))
            registrations.emplace_back(std::max(first, last - kHookWindow), last);
        if (sscanf(line.c_str(), "statement %ld %ld %63[^\n]", &first, &last, text) == 3 &&
            (strncmp(text, "SELECT Create", 13) == 0 || strncmp(text, "SELECT AddGeometryColumn", 24) == 0))
            calls.emplace_back(first, last);
        sscanf(line.c_str(), "allocations %ld", &total);
        sscanf(line.c_str(), "load %ld", &load);
        sscanf(line.c_str(), "geopackage %ld", &geopackage);
    }
    ASSERT_GT(total, 1000);
    EXPECT_EQ(check_load(calibration.dir, false), "");
    EXPECT_EQ(check_files(calibration.dir), "");
    for (const std::string& line : read_lines(calibration.dir / "out.txt"))
        EXPECT_TRUE(line.rfind("unwritten", 0) != 0 && line.rfind("transaction left open", 0) != 0) << line;
    EXPECT_EQ(read_lines(calibration.dir / "load.txt"), (std::vector<std::string>{"0", "0"}));

    const bool full = env_number("QUILLET_OOM_FULL", 0) != 0;
    const long offset = (strcmp(mode.layer, "malloc") == 0 ? 7919 : 0) + (strcmp(mode.kind, "from") == 0 ? 104729 : 0);
    std::vector<long> points =
        failure_points(total, load, full, env_number("QUILLET_OOM_STRIDE", 1), env_number("QUILLET_OOM_START", 0),
                       env_number("QUILLET_OOM_LOAD_STRIDE", 1), kSanitized ? 2 : 3, offset);
    if (!full) {
        if (strcmp(mode.layer, "sqlite") == 0 && strcmp(mode.kind, "once") == 0)
            for (const auto& [first, last] : registrations)
                for (long i = 0; i < kHookSamples; ++i)
                    points.push_back(first + 1 + i * (last - first) / kHookSamples);
        // The end of a catalog call, where it makes the columns' checks again: a failure there
        // leaves them owed to the statements after it (the next one's preparing among them).
        if (strcmp(mode.layer, "sqlite") == 0 && strcmp(mode.kind, "once") == 0)
            for (const auto& [first, last] : calls)
                for (long part : {6, 3}) points.push_back(last - std::min(kHookWindow, last - first) / part);
        // Inside a catalog call, once (its work rolled back with index tables open) and with
        // memory short until its statement ends (its transaction cannot be rolled back there, and
        // must be before anything else runs).
        if (strcmp(mode.layer, "sqlite") == 0 && strcmp(mode.kind, "from") != 0)
            for (const auto& [first, last] : calls)
                for (long i = 1; i <= kCallSamples; ++i) points.push_back(first + i * (last - first) / (kCallSamples + 1));
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
    }
    // QUILLET_OOM_FIRST and QUILLET_OOM_LAST keep the points of one stretch of the script.
    const long first_point = env_number("QUILLET_OOM_FIRST", 1), last_point = env_number("QUILLET_OOM_LAST", total);
    std::erase_if(points, [&](long n) { return n < first_point || n > last_point; });
    const long jobs = std::max(1L, env_number("QUILLET_OOM_JOBS", full ? 3 : 2));
    Tally tally;
    // QUILLET_OOM_FORK=1: the points of the GeoPackage part run in children forked after the native
    // part, which then runs once (several times faster; the same counts).
    if ((fork_mode == 1 && geopackage > 0) || whole) {
        std::vector<long> forked;
        std::copy_if(points.begin(), points.end(), std::back_inserter(forked),
                     [&](long n) { return whole || n > geopackage; });
        std::erase_if(points, [&](long n) { return whole || n > geopackage; });
        const fs::path server = root / "server";
        const bool served = forked.empty() || serve(mode, server, forked, jobs, whole, [&](long point, int s, const fs::path& d) {
                                judge(mode, ProbeRun{point, -1, d}, s, load, &tally);
                            });
        EXPECT_TRUE(served) << read_file(server / "err.txt");
    }
    std::map<pid_t, ProbeRun> running;
    size_t next = 0;
    while (next < points.size() || !running.empty()) {
        while (next < points.size() && static_cast<long>(running.size()) < jobs) {
            const long point = points[next++];
            ProbeRun run{point, -1, root / std::to_string(point)};
            run.pid = start_probe(mode, point, run.dir);
            ASSERT_GT(run.pid, 0);
            running[run.pid] = run;
        }
        const pid_t ended = waitpid(-1, &status, 0);
        ASSERT_GT(ended, 0);
        auto it = running.find(ended);
        if (it == running.end()) continue;
        judge(mode, it->second, status, load, &tally);
        running.erase(it);
    }
    fs::remove_all(root);
    if (full)
        printf("%s/%s: %ld allocations, %ld failure points: %ld signals, %ld stopped in another library, "
               "%ld with damaged files or rows, %ld half loads, %ld transactions left open, %ld successes "
               "without their row\n",
               mode.layer, mode.kind, total, tally.points, tally.signals, tally.excused, tally.bad_files,
               tally.bad_loads, tally.open_transactions, tally.unwritten);
    if (full)
        for (const auto& [library, stops] : tally.excused_in) {
            std::string some;
            for (size_t i = 0; i < stops.size() && i < 8; ++i) some += " " + std::to_string(stops[i]);
            printf("  stopped in %s: %zu (points%s%s)\n", library.c_str(), stops.size(), some.c_str(),
                   stops.size() > 8 ? " ..." : "");
        }
    // QUILLET_OOM_FAULTS=<file>: every fault, one a line.
    if (const char* faults_file = getenv("QUILLET_OOM_FAULTS")) {
        std::ofstream out(faults_file, std::ios::app);
        for (const std::string& fault : tally.faults) out << fault << "\n";
    }
    std::string listed;
    for (size_t i = 0; i < tally.faults.size() && i < 20; ++i) listed += tally.faults[i] + "\n";
    EXPECT_TRUE(tally.faults.empty()) << tally.faults.size() << " faults:\n" << listed;
}

// One call with its k-th allocation refused, then the same call again without refusals, for k
// over the call's allocations (tests/sqlite/probes/call_failure_probe.cpp): the failing call
// errs or answers what a process that never failed answers, the call run again answers that,
// and no process dies. The calls: an area whose cleaning joins lobes, lines overlaid, an area
// whose cleaning keeps every lobe, touching holes on a grid of 1e-3, the geodetic area in metres,
// GML whose srsName comes from OGR; then each statement of the script above (native and
// GeoPackage, outside its explicit transaction) on the database the statements before it made,
// judged with the state it leaves, a failed one run again on what it left. About 8 points for
// each unit of a call's weight; QUILLET_OOM_FULL=1 every point (QUILLET_OOM_STRIDE=k every k-th,
// QUILLET_OOM_START=s from the s-th on).
TEST(CallAllocationFailure, TheCallRunAgainAnswersAsWithoutFailures)
{
    if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator cannot be replaced by the probe's";
    setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
    const bool full = env_number("QUILLET_OOM_FULL", 0) != 0;
    const std::string stride = std::to_string(full ? std::max(1L, env_number("QUILLET_OOM_STRIDE", 1)) : -8L);
    const std::string start = std::to_string(env_number("QUILLET_OOM_START", 0));
    const fs::path dir = fs::temp_directory_path() / ("quillet_call_oom_" + std::to_string(getpid()));
    fs::create_directories(dir);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* lib = getenv("QUILLET_OOM_LIB") ? getenv("QUILLET_OOM_LIB") : QUILLET_LIB_PATH;
    const char* argv[] = {QUILLET_CALL_FAILURE_PROBE, lib, stride.c_str(), start.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir / "err.txt");
    std::vector<std::string> faults;
    std::set<std::string> calls;
    std::map<std::string, long> statements, swept;  // of each script: announced, swept
    for (const std::string& line : read_lines(dir / "out.txt")) {
        std::istringstream words(line);
        std::string word, name;
        long count = 0;
        words >> word >> name >> count;
        if (word == "call" && name.find('.') != std::string::npos) ++swept[name.substr(0, name.find('.'))];
        else if (word == "call") calls.insert(name);
        if (word == "statements") statements[name] = count;
        if (word == "fault") faults.push_back(line);
        if (full && word == "call") printf("%.120s\n", line.c_str());
    }
    fs::remove_all(dir);
    EXPECT_EQ(calls, (std::set<std::string>{"area", "clean", "gml", "holes", "lines", "lobes"}));
    for (const char* script : {"native", "gpkg"}) {
        EXPECT_GE(statements[script], 20) << script;
        EXPECT_EQ(swept[script], statements[script]) << script;
    }
    std::string listed;
    for (size_t i = 0; i < faults.size() && i < 20; ++i) listed += faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << listed;
}

INSTANTIATE_TEST_SUITE_P(Layers, AllocationFailure,
                         ::testing::Values(Mode{"sqlite", "once"}, Mode{"sqlite", "from"}, Mode{"sqlite", "step"},
                                           Mode{"malloc", "once"}, Mode{"malloc", "from"}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.layer) + "_" + info.param.kind;
                         });

}  // namespace
