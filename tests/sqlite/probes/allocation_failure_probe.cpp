// A fresh process that makes allocations fail while it loads the extension and runs a fixed
// script of catalog calls, writes, overlays, transforms, GML and index queries on a native file
// and a GeoPackage (with a column registered by a plain INSERT into the catalog too, whose checks
// the statement hook makes). The failing layer is SQLite's allocator (SQLITE_CONFIG_MALLOC) or the C
// library's malloc (which operator new calls too); the N-th allocation counted fails ("once"),
// every one from the N-th on ("from"), or every one from the N-th until the call of the script
// it fell in returns ("step": memory short for one statement, then back). N = 0 fails none. The
// caller judges the process by how it ended and the files by reopening them.
//   allocation_failure_probe <libquillet> <dir> sqlite|malloc once|from|step <N>
// Writes into <dir>: native.sqlite and sites.gpkg; functions_before.txt and functions_after.txt
// (the connection's functions before and after the load: "name/narg" lines); load.txt (the
// load's code, and the code of a second load after a failed one); failed_in.txt (the library
// that made the first failed allocation, written when it fails); stopped_in.txt (the stack of a
// stopping signal, "<library> <symbol>" from the innermost frame out; a run that has not ended
// within a minute hangs, and SIGALRM stops it). Prints, for each statement of
// the script, "statement <first> <last> <text>" (the allocation count before and after it), then
// "geopackage mode <catalog> <functions>" (whether gpkg_contents is there, and how many of the
// five functions registered only for a GeoPackage), "transaction left open after <statement>"
// (a statement succeeded inside a transaction the script did not begin, or one was open at the
// end of a part: "close"), "unwritten <statement>" (an INSERT of VALUES that succeeded
// without writing its row), "allocations <count>", "load <count>" (those of the first load) and
// "geopackage <count>" (the count before the GeoPackage part's load).
//   allocation_failure_probe <libquillet> <root> sqlite|malloc once|from|step server:<jobs>
// runs the native part without failures, then for each failure point N of the GeoPackage part read
// from standard input (one a line) forks a child that runs that part with the N-th allocation
// failing, in <root>/<N> (out.txt, err.txt, failed_in.txt and the files as above), at most <jobs>
// at once; prints "ended <N> <wait status>" for each child as it ends. The counts are those of a
// single run, so a point found this way is run alone with the same N.
//   allocation_failure_probe <libquillet> <root> sqlite|malloc once|from|step fork:<jobs>
// maps the libraries once, then runs the whole script for each point read from standard input
// (0 among them for the counts) in a forked child, as above.
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "allocation_scripts.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

enum class Layer { Sqlite, Malloc };

Layer g_layer = Layer::Sqlite;
bool g_from = false;               // every allocation from the N-th on fails
bool g_step = false;               // ... until the call of the script it fell in returns
std::atomic<bool> g_window_over{false};
long g_target = 0;                 // N; 0 fails none
std::atomic<bool> g_armed{false};  // counting: while the extension loads and the script runs
std::atomic<long> g_count{0};
std::atomic<bool> g_noted{false};
int g_note_fd = -1;
thread_local bool t_noting = false;

// Writes the file of the first caller outside this program, the C and C++ runtimes and (for
// SQLite's allocator) SQLite itself: the library whose allocation failed.
void note_failure()
{
    if (g_note_fd < 0 || g_noted.exchange(true) || t_noting) return;
    t_noting = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    const char* who = "unknown";
    for (int i = 1; i < n; ++i) {
        Dl_info info;
        if (!dladdr(frames[i], &info) || !info.dli_fname) continue;
        const char* file = info.dli_fname;
        const char* base = strrchr(file, '/') ? strrchr(file, '/') + 1 : file;
        if (strstr(base, "allocation_failure_probe") || strncmp(base, "libc.so", 7) == 0 ||
            strncmp(base, "libstdc++", 9) == 0 || strncmp(base, "libgcc", 6) == 0 ||
            (g_layer == Layer::Sqlite && strncmp(base, "libsqlite3", 10) == 0))
            continue;
        who = base;
        break;
    }
    if (getenv("QUILLET_PROBE_VERBOSE")) backtrace_symbols_fd(frames, n, 2);
    const ssize_t written = write(g_note_fd, who, strlen(who));
    (void)written;
    t_noting = false;
}

// The stack of a process that a signal stops, written to <dir>/stopped_in.txt as "<library>
// <symbol>" lines from the innermost frame out (the signal's own handler frames left out): the
// caller judges by it whether the stop lies in our code or in a library out of our reach.
int g_stop_fd = -1;
char g_stop_stack[1 << 16];

void note_stop(int signal_number, siginfo_t*, void*)
{
    if (signal_number == SIGALRM) {
        // Noting the stack of a hang may wait on the lock that hangs it: stop anyway.
        sigset_t alarm_only;
        sigemptyset(&alarm_only);
        sigaddset(&alarm_only, SIGALRM);
        alarm(5);
        sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
    }
    if (g_stop_fd >= 0) {
        void* frames[64];
        const int n = backtrace(frames, 64);
        // Frame 0 is this handler and frame 1 the kernel's return trampoline.
        for (int i = 2; i < n; ++i) {
            Dl_info info;
            const bool known = dladdr(frames[i], &info) && info.dli_fname;
            const char* file = known ? info.dli_fname : "unknown";
            const char* base = strrchr(file, '/') ? strrchr(file, '/') + 1 : file;
            char line[512];
            const int length = snprintf(line, sizeof line, "%s %s\n", base,
                                        known && info.dli_sname ? info.dli_sname : "?");
            if (write(g_stop_fd, line, std::min<size_t>(length, sizeof line - 1)) < 0) break;
        }
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// A run that has not ended after this long hangs: SIGALRM stops it, its stack noted.
constexpr unsigned kHangSeconds = 60;

// Notes the stack of a stopping signal (also on a stack overflow: the handler runs on its own).
void install_stop_note()
{
    stack_t stack{};
    stack.ss_sp = g_stop_stack;
    stack.ss_size = sizeof g_stop_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_sigaction = note_stop;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int signal_number : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGALRM})
        sigaction(signal_number, &action, nullptr);
}

// Opens the notes of a run in DIR: the library of the failed allocation and of a stop.
void open_notes(const std::string& dir, const char* failed_in)
{
    if (g_note_fd >= 0) close(g_note_fd);
    if (g_stop_fd >= 0) close(g_stop_fd);
    g_note_fd = open((dir + failed_in).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    g_stop_fd = open((dir + "/stopped_in.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

bool fail_now()
{
    if (!g_armed.load(std::memory_order_relaxed) || t_noting) return false;
    const long n = g_count.fetch_add(1) + 1;
    const bool fail = g_target != 0 && (g_from || g_step ? n >= g_target && !g_window_over : n == g_target);
    if (fail) note_failure();
    return fail;
}

// After a call of the script (a load, a prepare that failed, a statement stepped to its end, a
// finalize): with "step", memory comes back once the failures have begun.
void call_returned()
{
    if (g_step && g_target != 0 && g_count.load() >= g_target) g_window_over = true;
}

// ---- SQLite's allocator ----

sqlite3_mem_methods g_default;

void* sqlite_malloc(int n)
{
    if (g_layer == Layer::Sqlite && fail_now()) return nullptr;
    return g_default.xMalloc(n);
}

void* sqlite_realloc(void* p, int n)
{
    if (g_layer == Layer::Sqlite && fail_now()) return nullptr;
    return g_default.xRealloc(p, n);
}

void sqlite_free(void* p) { g_default.xFree(p); }
int sqlite_size(void* p) { return g_default.xSize(p); }
int sqlite_roundup(int n) { return g_default.xRoundup(n); }
int sqlite_init(void* data) { return g_default.xInit(data); }
void sqlite_shutdown(void* data) { g_default.xShutdown(data); }

// ---- The script ----

int g_errors = 0;
bool g_own_transaction = false;  // the script's BEGIN is in effect
std::string g_left_open;         // the first statement that succeeded inside a transaction the
                                 // script did not begin (its work would be lost at close, or
                                 // committed with what the transaction holds), or "close"

// Runs every statement of SQL, stepping each to its end; a failing statement is counted and the
// next one runs, as an application that reports the error and goes on would.
void run(sqlite3* db, const char* sql)
{
    const char* tail = sql;
    while (tail && *tail) {
        sqlite3_stmt* stmt = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, -1, &stmt, &next);
        if (rc != SQLITE_OK) {
            call_returned();
            ++g_errors;
            // The statement's end is unknown when the prepare failed for want of memory: skip to
            // the next semicolon at the end of a line.
            const char* end = strstr(tail, ";\n");
            tail = end ? end + 2 : nullptr;
            continue;
        }
        tail = next;
        if (!stmt) continue;
        const long before = g_count.load();
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        g_armed = false;
        const char* text = sqlite3_sql(stmt);
        while (*text == '\n') ++text;
        printf("statement %ld %ld %.40s\n", before, g_count.load(), text);
        if (sqlite3_get_autocommit(db)) g_own_transaction = false;
        else if (rc == SQLITE_DONE && strncmp(text, "BEGIN", 5) == 0) g_own_transaction = true;
        if (rc == SQLITE_DONE && !g_own_transaction && !sqlite3_get_autocommit(db) && g_left_open.empty())
            g_left_open = std::string(text).substr(0, 40);
        // An INSERT of VALUES that succeeded wrote its row.
        if (rc == SQLITE_DONE && strncmp(text, "INSERT", 6) == 0 && strstr(text, " VALUES ") &&
            sqlite3_changes(db) != 1)
            printf("unwritten %.40s\n", text);
        call_returned();
        g_armed = true;
        if (rc != SQLITE_DONE) {
            ++g_errors;
            if (getenv("QUILLET_PROBE_VERBOSE")) fprintf(stderr, "%s: %s\n", sqlite3_sql(stmt), sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
        call_returned();
    }
}

// Notes a transaction the script did not begin that is open at the end of a part.
void check_open_at_close(sqlite3* db)
{
    if (!g_own_transaction && !sqlite3_get_autocommit(db) && g_left_open.empty()) g_left_open = "close";
}

void dump_functions(sqlite3* db, const std::string& path)
{
    FILE* out = fopen(path.c_str(), "w");
    if (!out) exit(2);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT DISTINCT name, narg FROM pragma_function_list ORDER BY 1, 2", -1, &stmt,
                           nullptr) != SQLITE_OK)
        exit(2);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        fprintf(out, "%s/%d\n", reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                sqlite3_column_int(stmt, 1));
    sqlite3_finalize(stmt);
    fclose(out);
}

// Prints whether the GeoPackage catalog is there and how many of the functions registered only
// for a GeoPackage the connection has: a catalog installed without them is a call that reported
// success with its registrations missing.
void print_geopackage_mode(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT (SELECT count(*) FROM sqlite_master WHERE name = 'gpkg_contents'), "
                           "(SELECT count(DISTINCT name) FROM pragma_function_list WHERE name IN ('entergpkgcontents', "
                           "'checkgpkgmetadata', 'gpkg_isassignable', 'dumpgpkggeometry', 'checkgpkggeometry'))",
                           -1, &stmt, nullptr) != SQLITE_OK)
        exit(2);
    // (Not inside a transaction left open: what it holds is not the file's, and goes at close.)
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_get_autocommit(db))
        printf("geopackage mode %d %d\n", sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1));
    sqlite3_finalize(stmt);
    if (!g_left_open.empty()) printf("transaction left open after %s\n", g_left_open.c_str());
}

// Loads the extension with failures armed; LOG receives the code. After a failed load, a second
// one without failures must succeed (not checked when every allocation from N on fails).
sqlite3* open_with_extension(const char* lib, const std::string& path, FILE* log, bool dump, const std::string& dir)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) exit(2);
    sqlite3_enable_load_extension(db, 1);
    if (dump) dump_functions(db, dir + "/functions_before.txt");
    g_armed = true;
    char* error = nullptr;
    const int rc = sqlite3_load_extension(db, lib, nullptr, &error);
    call_returned();
    g_armed = false;
    sqlite3_free(error);
    fprintf(log, "%d\n", rc);
    if (dump) dump_functions(db, dir + "/functions_after.txt");
    if (rc != SQLITE_OK) {
        const int again = sqlite3_load_extension(db, lib, nullptr, nullptr);
        fprintf(log, "%d\n", again);
    }
    fflush(log);
    g_armed = true;
    return db;
}

}  // namespace

// ---- The C library's allocator ----
// (Not under the address sanitizer, whose own allocator the program then keeps: the malloc layer
// is not run there.)
#if !defined(__SANITIZE_ADDRESS__)

extern "C" void* malloc(size_t n)
{
    if (g_layer == Layer::Malloc && fail_now()) return nullptr;
    return __libc_malloc(n);
}

extern "C" void* calloc(size_t count, size_t n)
{
    if (g_layer == Layer::Malloc && fail_now()) return nullptr;
    return __libc_calloc(count, n);
}

extern "C" void* realloc(void* p, size_t n)
{
    if (g_layer == Layer::Malloc && fail_now()) return nullptr;
    return __libc_realloc(p, n);
}

extern "C" void free(void* p) { __libc_free(p); }

extern "C" void* aligned_alloc(size_t alignment, size_t n)
{
    if (g_layer == Layer::Malloc && fail_now()) return nullptr;
    return __libc_memalign(alignment, n);
}

extern "C" int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (g_layer == Layer::Malloc && fail_now()) return ENOMEM;
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

extern "C" void* memalign(size_t alignment, size_t n)
{
    if (g_layer == Layer::Malloc && fail_now()) return nullptr;
    return __libc_memalign(alignment, n);
}

#endif

namespace {

// The GeoPackage part in a child with the N-th allocation failing, its output in DIR/<N>.
[[noreturn]] void run_child(const char* lib, const std::string& root, long point)
{
    const std::string dir = root + "/" + std::to_string(point);
    mkdir(dir.c_str(), 0755);
    const int out = open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(2);
    close(out);
    close(err);
    open_notes(dir, "/failed_in.txt");
    g_noted = false;
    g_target = point;
    alarm(kHangSeconds);
    // The first load, the one judged, was the native part's.
    FILE* log = fopen("/dev/null", "w");
    if (!log) _exit(2);
    sqlite3* gpkg = open_with_extension(lib, dir + "/sites.gpkg", log, false, dir);
    run(gpkg, kGeoPackageScript);
    check_open_at_close(gpkg);
    g_armed = false;
    print_geopackage_mode(gpkg);
    sqlite3_close(gpkg);
    fclose(log);
    printf("allocations %ld\nerrors %d\n", g_count.load(), g_errors);
    fflush(stdout);
    // Not exit(): that would set the shared offset of the parent's standard input back to where
    // this child's copy of its buffer stood.
    _exit(0);
}

// Forks a child per failure point read from standard input, JOBS at a time; CHILD runs in it.
template <typename Child>
void serve_points(int jobs, Child child)
{
    std::vector<long> points;
    for (long point = 0; scanf("%ld", &point) == 1;) points.push_back(point);
    std::map<pid_t, long> running;
    size_t next = 0;
    while (next < points.size() || !running.empty()) {
        while (next < points.size() && static_cast<int>(running.size()) < jobs) {
            const long point = points[next++];
            fflush(stdout);
            fflush(stderr);
            const pid_t pid = fork();
            if (pid < 0) exit(2);
            if (pid == 0) child(point);
            running[pid] = point;
        }
        if (running.empty()) break;
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0) exit(2);
        auto it = running.find(ended);
        if (it == running.end()) continue;
        printf("ended %ld %d\n", it->second, status);
        fflush(stdout);
        running.erase(it);
    }
}

// The whole script in DIR: the native part, then the GeoPackage part.
void run_script(const char* lib, const std::string& dir)
{
    alarm(kHangSeconds);
    for (const char* file : {"/native.sqlite", "/sites.gpkg"}) unlink((dir + file).c_str());
    FILE* log = fopen((dir + "/load.txt").c_str(), "w");
    if (!log) exit(2);
    sqlite3* native = open_with_extension(lib, dir + "/native.sqlite", log, true, dir);
    const long load_allocations = g_count.load();
    run(native, kNativeScript);
    check_open_at_close(native);
    g_armed = false;
    if (!g_left_open.empty()) printf("transaction left open after %s\n", g_left_open.c_str());
    g_left_open.clear();
    g_own_transaction = false;
    sqlite3_close(native);
    const long geopackage_start = g_count.load();
    sqlite3* gpkg = open_with_extension(lib, dir + "/sites.gpkg", log, false, dir);
    run(gpkg, kGeoPackageScript);
    check_open_at_close(gpkg);
    g_armed = false;
    print_geopackage_mode(gpkg);
    sqlite3_close(gpkg);
    fclose(log);
    printf("allocations %ld\nload %ld\ngeopackage %ld\nerrors %d\n", g_count.load(), load_allocations,
           geopackage_start, g_errors);
}

// The whole script in a child with the N-th allocation failing, in ROOT/<N>.
[[noreturn]] void run_whole_child(const char* lib, const std::string& root, long point)
{
    const std::string dir = root + "/" + std::to_string(point);
    mkdir(dir.c_str(), 0755);
    const int out = open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(2);
    close(out);
    close(err);
    open_notes(dir, "/failed_in.txt");
    g_target = point;
    run_script(lib, dir);
    fflush(stdout);
    _exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: %s <libquillet> <dir> sqlite|malloc once|from <N>|server:<jobs>|fork:<jobs>\n",
                argv[0]);
        return 2;
    }
    const char* lib = argv[1];
    const std::string dir = argv[2];
    g_layer = strcmp(argv[3], "malloc") == 0 ? Layer::Malloc : Layer::Sqlite;
    g_from = strcmp(argv[4], "from") == 0;
    g_step = strcmp(argv[4], "step") == 0;
    const bool server = strncmp(argv[5], "server:", 7) == 0;
    const bool forking = strncmp(argv[5], "fork:", 5) == 0;
    const int serve_jobs = server ? std::max(1, atoi(argv[5] + 7)) : forking ? std::max(1, atoi(argv[5] + 5)) : 0;
    g_target = server || forking ? 0 : atol(argv[5]);
    if (server || forking) mkdir(argv[2], 0755);
    // The unwinder that the failure note uses allocates at its first use: not while failing.
    void* warm[4];
    backtrace(warm, 4);
    open_notes(dir, server || forking ? "/server_failed_in.txt" : "/failed_in.txt");
    install_stop_note();

    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_default);
    static sqlite3_mem_methods counted = {sqlite_malloc, sqlite_free,     sqlite_realloc, sqlite_size,
                                          sqlite_roundup, sqlite_init, sqlite_shutdown, nullptr};
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) != SQLITE_OK || sqlite3_initialize() != SQLITE_OK) return 2;

    if (forking) {
        // The libraries are mapped once, here, not in every child. (Not counted: the counts are
        // those of the children, whose calibration is a child too. Through SQLite's allocator the
        // loading allocates nothing, so the counts are those of a single run; through malloc
        // GDAL's own loading is no longer among the points, our library's still is.)
        if (g_layer == Layer::Sqlite && !dlopen(lib, RTLD_LAZY)) return 2;
        if (const char* gdal = getenv("KIVGDALLIB"))
            if (!dlopen(gdal, RTLD_LAZY)) return 2;
        serve_points(serve_jobs, [&](long point) { run_whole_child(lib, dir, point); });
        return 0;
    }
    if (serve_jobs == 0) {
        run_script(lib, dir);
        return 0;
    }
    for (const char* file : {"/native.sqlite", "/sites.gpkg"}) unlink((dir + file).c_str());
    FILE* log = fopen((dir + "/load.txt").c_str(), "w");
    if (!log) return 2;
    sqlite3* native = open_with_extension(lib, dir + "/native.sqlite", log, true, dir);
    run(native, kNativeScript);
    check_open_at_close(native);
    g_armed = false;
    g_left_open.clear();
    g_own_transaction = false;
    sqlite3_close(native);
    fclose(log);
    serve_points(serve_jobs, [&](long point) { run_child(lib, dir, point); });
    return 0;
}
