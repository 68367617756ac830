// A process that refuses the k-th allocation of one SQL call (the C library's malloc, which
// operator new calls too) and then runs the same call again without failures, for every k of a
// stride over the call's allocations. Each k runs in a child forked from a parent that loaded
// the extension and ran the call's set-up once; a child with k = 0 gives the answer of a process
// that never failed. For each call it prints "call <name> <allocations>", then for every k whose
// answers are wrong "fault <name> <k> during|again <answer>" (during: the failing call answered
// success with something else than the answer without failures; again: the call run again
// without failures answered differently) or "fault <name> <k> signal <n>" (the child died), and
// "misreported <name> <k> <error>" for an error other than out of memory while failing.
//   call_failure_probe <libquillet> <stride> <start> [<name>]
// runs every k = start + 1, start + 1 + stride, ... of each call (of the named call only); a
// stride of -n takes about n points (times the call's weight) spread over each call. A child
// stopped by GDAL's own stop on a failed allocation or by the dynamic loader's (a thread's block
// of thread-local data) is "excused <name> <k> <what>".
#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_count{0};
long g_target = 0;  // the allocation to refuse, counted from arming; 0: none

bool fail_now()
{
    if (!g_armed.load(std::memory_order_relaxed)) return false;
    return g_count.fetch_add(1) + 1 == g_target;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* malloc(size_t n) { return fail_now() ? nullptr : __libc_malloc(n); }
extern "C" void* calloc(size_t count, size_t n) { return fail_now() ? nullptr : __libc_calloc(count, n); }
extern "C" void* realloc(void* p, size_t n) { return fail_now() ? nullptr : __libc_realloc(p, n); }
extern "C" void free(void* p) { __libc_free(p); }
extern "C" void* aligned_alloc(size_t alignment, size_t n)
{
    return fail_now() ? nullptr : __libc_memalign(alignment, n);
}
extern "C" void* memalign(size_t alignment, size_t n) { return fail_now() ? nullptr : __libc_memalign(alignment, n); }
extern "C" int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (fail_now()) return ENOMEM;
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
#endif

namespace {

struct Call {
    const char* name;
    const char* setup;  // run once in the parent, without failures (null: the call itself)
    const char* sql;    // the call: one statement
    long samples;       // points taken when the stride asks for a number of them (scaled)
};

// The calls: an area whose cleaning joins lobes (a hole that crosses its shell) and unites
// them with the line overlay, lines overlaid, and GML whose srsName needs the coordinate
// system's EPSG code and axis order from OGR. The set-up runs the first two once (their first
// use gives the thread its block of the library's thread-local data, the dynamic loader's
// stop when refused) and has GDAL register its drivers without PROJ opening its database,
// which happens in the call.
const Call kCalls[] = {
    {"clean", nullptr,
     "SELECT ST_AsText(g), ST_NumGeometries(g), ST_NumPoints(g) FROM (SELECT ST_GeomFromText('MULTIPOLYGON (((0 0, "
     "10 0, 10 10, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 10, 20 0), (25 4, 35 4, 35 6, 25 6, 25 4)))', 32632) AS g)",
     3},
    {"lines", nullptr,
     "SELECT ST_AsText(ST_Union(ST_GeomFromText('MULTILINESTRING ((0 0, 10 10, 20 0), (0 5, 20 5))', 32632), "
     "ST_GeomFromText('LINESTRING (5 0, 5 10, 15 10, 15 0)', 32632)))",
     2},
    {"gml", "SELECT ST_GeomFromGML('<gml:Point><gml:pos>1 2</gml:pos></gml:Point>')",
     "SELECT ST_AsGML(ST_GeomFromText('POINT (7.44 46.94)', 4326)), "
     "ST_AsGML(ST_GeomFromText('LINESTRING (500000 5000000, 500100 5000100)', 32632))",
     1},
};

// The answer of one run of sql into out (whose room is reserved beforehand, so that the answer
// itself takes no allocation while they are refused): the rows' values, or the error.
void answer(sqlite3* db, const char* sql, int* error_code, std::string& out)
{
    *error_code = SQLITE_OK;
    out.clear();
    auto add = [&out](const char* text) {
        const size_t n = std::min(strlen(text), out.capacity() - out.size());
        out.append(text, n);
    };
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                add(text ? reinterpret_cast<const char*>(text) : "NULL");
                add(" | ");
            }
            add("; ");
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        *error_code = sqlite3_extended_errcode(db);
        char head[32];
        snprintf(head, sizeof head, "error %d ", *error_code);
        out.clear();
        add(head);
        add(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
}

// One line per value: no newline inside.
std::string flat(std::string s)
{
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s.substr(0, 300);
}

// In a child: the call with the k-th allocation refused, then again; the answers on the pipe.
[[noreturn]] void run_point(sqlite3* db, const Call& call, long k, int out_fd)
{
    alarm(60);
    int during_code = 0, again_code = 0;
    std::string during, again;
    during.reserve(1 << 16);
    again.reserve(1 << 16);
    g_count = 0;
    g_target = k;
    g_armed = true;
    answer(db, call.sql, &during_code, during);
    g_armed = false;
    const long used = g_count.load();
    g_target = 0;
    answer(db, call.sql, &again_code, again);
    const std::string report = std::to_string(used) + "\n" + std::to_string(during_code) + "\n" + flat(during) +
                               "\n" + flat(again) + "\n";
    const ssize_t written = write(out_fd, report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 2);
}

struct PointRun {
    const char* foreign = nullptr;  // a stop not ours, by the child's standard error
    bool ok = false;
    int signal = 0;
    long used = 0;
    int during_code = 0;
    std::string during, again;
};

// What the stopped child wrote to its standard error names a stop that is not ours: GDAL's
// own on a failed allocation, or the dynamic loader's.
const char* foreign_stop(const std::string& err)
{
    if (err.find("FATAL: CPLMalloc") != std::string::npos || err.find("FATAL: CPLRealloc") != std::string::npos ||
        err.find("FATAL: CPLCalloc") != std::string::npos)
        return "GDAL's allocator";
    if (err.find("cannot allocate memory for thread-local data") != std::string::npos) return "the dynamic loader";
    return nullptr;
}

PointRun run_forked(sqlite3* db, const Call& call, long k)
{
    PointRun r;
    int fds[2], err_fds[2];
    if (pipe(fds) != 0) return r;
    if (pipe(err_fds) != 0) return r;
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        close(err_fds[0]);
        dup2(err_fds[1], 2);
        close(err_fds[1]);
        run_point(db, call, k, fds[1]);
    }
    close(fds[1]);
    close(err_fds[1]);
    std::string text, err;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    for (ssize_t n; (n = read(err_fds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    close(err_fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    r.foreign = foreign_stop(err);
    if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
        return r;
    }
    std::string lines[4];
    size_t at = 0;
    for (std::string& line : lines) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return r;
        line = text.substr(at, end - at);
        at = end + 1;
    }
    r.used = atol(lines[0].c_str());
    r.during_code = atoi(lines[1].c_str());
    r.during = lines[2];
    r.again = lines[3];
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s <libquillet> <stride> <start> [<name>]\n", argv[0]);
        return 2;
    }
    const char* lib = argv[1];
    const long asked = atol(argv[2]), start = std::max(0L, atol(argv[3]));
    // GDAL is mapped here, once, so that the dynamic loader's own allocations are not among the
    // points (its stops are the loader's).
    if (const char* gdal = getenv("KIVGDALLIB"))
        if (!dlopen(gdal, RTLD_LAZY | RTLD_GLOBAL)) return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 2;
    sqlite3_enable_load_extension(db, 1);
    if (sqlite3_load_extension(db, lib, nullptr, nullptr) != SQLITE_OK) return 2;
    if (sqlite3_exec(db, "SELECT CreateOGCTables()", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    for (const Call& call : kCalls) {
        if (argc > 4 && strcmp(argv[4], call.name) != 0) continue;
        if (sqlite3_exec(db, call.setup ? call.setup : call.sql, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
        const PointRun baseline = run_forked(db, call, 0);
        if (!baseline.ok || baseline.during != baseline.again || baseline.during_code != SQLITE_OK) {
            printf("fault %s 0 baseline %s / %s\n", call.name, baseline.during.c_str(), baseline.again.c_str());
            continue;
        }
        printf("call %s %ld %s\n", call.name, baseline.used, baseline.during.c_str());
        const long stride = asked < 0 ? std::max(1L, baseline.used / (-asked * call.samples)) : std::max(1L, asked);
        for (long k = start + 1; k <= baseline.used; k += stride) {
            const PointRun r = run_forked(db, call, k);
            if ((r.signal || !r.ok) && r.foreign) printf("excused %s %ld %s\n", call.name, k, r.foreign);
            else if (r.signal) printf("fault %s %ld signal %d\n", call.name, k, r.signal);
            else if (!r.ok) printf("fault %s %ld probe failed\n", call.name, k);
            else if (r.during_code == SQLITE_OK && r.during != baseline.during)
                printf("fault %s %ld during %s\n", call.name, k, r.during.c_str());
            else if (r.again != baseline.during)
                printf("fault %s %ld again %s\n", call.name, k, r.again.c_str());
            else if (r.during_code != SQLITE_OK && r.during_code != SQLITE_NOMEM)
                printf("misreported %s %ld %s\n", call.name, k, r.during.c_str());
        }
        fflush(stdout);
    }
    sqlite3_close(db);
    return 0;
}
