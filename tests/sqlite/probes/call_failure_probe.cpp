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
// stopped by GDAL's own stop on a failed allocation, by the dynamic loader's (a thread's block
// of thread-local data) or by the C library's (a thread-local destructor it cannot record) is
// "excused <name> <k> <what>". After the calls come the statements of the allocation-failure
// script (allocation_scripts.h), named native.<line> and gpkg.<line>, and "statements <script>
// <count>" for each script.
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
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "allocation_scripts.h"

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

// Whether the allocation to refuse is this one; caller: the return address of the allocation
// call. A refusal to GDAL's own allocator (which then stops the process by design, its message
// possibly swallowed by the quiet error handler of the call) is noted on standard error.
bool fail_now(void* caller = nullptr)
{
    if (!g_armed.load(std::memory_order_relaxed)) return false;
    if (g_count.fetch_add(1) + 1 != g_target) return false;
    Dl_info where;
    if (caller && dladdr(caller, &where) && where.dli_fname && strstr(where.dli_fname, "libgdal")) {
        static const char note[] = "refused to libgdal\n";
        const ssize_t written = write(2, note, sizeof note - 1);
        (void)written;
    }
    return true;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* malloc(size_t n) { return fail_now(__builtin_return_address(0)) ? nullptr : __libc_malloc(n); }
extern "C" void* calloc(size_t count, size_t n)
{
    return fail_now(__builtin_return_address(0)) ? nullptr : __libc_calloc(count, n);
}
extern "C" void* realloc(void* p, size_t n) { return fail_now(__builtin_return_address(0)) ? nullptr : __libc_realloc(p, n); }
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
// them with the line overlay, lines overlaid, an area whose cleaning keeps every lobe of a bow
// tie, holes that touch at a vertex written apart on a grid of 1e-3, the geodetic area in
// metres, and GML whose srsName needs the coordinate system's EPSG code and axis order from OGR.
// The set-up runs the calls once (their first use gives the thread its block of the library's
// thread-local data, the dynamic loader's stop when refused), adds the grid's system for the
// holes, and has GDAL register its drivers without PROJ opening its database, which happens in
// the call.
const Call kCalls[] = {
    {"clean", nullptr,
     "SELECT ST_AsText(g), ST_NumGeometries(g), ST_NumPoints(g) FROM (SELECT ST_GeomFromText('MULTIPOLYGON (((0 0, "
     "10 0, 10 10, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 10, 20 0), (25 4, 35 4, 35 6, 25 6, 25 4)))', 32632) AS g)",
     3},
    {"lines", nullptr,
     "SELECT ST_AsText(ST_Union(ST_GeomFromText('MULTILINESTRING ((0 0, 10 10, 20 0), (0 5, 20 5))', 32632), "
     "ST_GeomFromText('LINESTRING (5 0, 5 10, 15 10, 15 0)', 32632)))",
     2},
    {"lobes", nullptr,
     "SELECT ST_AsText(ST_GeomFromText('MULTIPOLYGON (((9.808534 49.312618, 9.741313 49.220561, 9.755336 49.240563, "
     "9.770237 49.214347, 9.786621 49.236709, 9.808534 49.312618)), ((10.2 49.2, 10.3 49.2, 10.3 49.3, 10.2 49.2)))', "
     "4326))",
     1},
    {"holes",
     "INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits) "
     "VALUES ('grid', 1, 'UNKNOWN', -1000000, -1000000, 1000); "
     "SELECT ST_GeomFromText('POINT (1 1)', 300001)",
     "SELECT ST_AsText(ST_GeomFromText('POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (5 5, 10 5, 10 10, 5 5), (10 10, 15 "
     "10, 15 15, 10 10))', 300001))",
     1},
    {"area", nullptr, "SELECT ST_Area(ST_GeomFromText('POLYGON ((7 46, 8 46, 8 47, 7 47, 7 46))', 4326), 'meter')", 1},
    {"gml", "SELECT ST_GeomFromGML('<gml:Point><gml:pos>1 2</gml:pos></gml:Point>')",
     "SELECT ST_AsGML(ST_GeomFromText('POINT (7.44 46.94)', 4326)), "
     "ST_AsGML(ST_GeomFromText('LINESTRING (500000 5000000, 500100 5000100)', 32632))",
     1},
};

// Column c of the row as text, read without an allocation of SQLite's (numbers formatted here,
// blobs in hexadecimal): a refusal while the answer is read would be the reader's, not the
// statement's.
template <typename Add>
void add_value(sqlite3_stmt* stmt, int c, Add add)
{
    char number[40];
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_NULL: add("NULL"); break;
    case SQLITE_INTEGER: snprintf(number, sizeof number, "%lld", sqlite3_column_int64(stmt, c)), add(number); break;
    case SQLITE_FLOAT: snprintf(number, sizeof number, "%.15g", sqlite3_column_double(stmt, c)), add(number); break;
    case SQLITE_BLOB: {
        const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c));
        for (int i = 0; i < sqlite3_column_bytes(stmt, c); ++i) snprintf(number, sizeof number, "%02x", b[i]), add(number);
        break;
    }
    default: {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        add(text ? reinterpret_cast<const char*>(text) : "NULL");
        break;
    }
    }
}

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
                add_value(stmt, c, add);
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

// In a child: what it found on the pipe, and its end.
[[noreturn]] void report(int out_fd, long used, int during_code, const std::string& during, const std::string& again)
{
    const std::string text = std::to_string(used) + "\n" + std::to_string(during_code) + "\n" + flat(during) + "\n" +
                             flat(again) + "\n";
    const ssize_t written = write(out_fd, text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 2);
}

// Refuses the k-th allocation from here on (none for k = 0); disarm answers the count made.
void arm(long k)
{
    g_count = 0;
    g_target = k;
    g_armed = true;
}

long disarm()
{
    g_armed = false;
    g_target = 0;
    return g_count.load();
}

// In a child: the call with the k-th allocation refused, then again; the answers on the pipe.
[[noreturn]] void run_point(sqlite3* db, const Call& call, long k, int out_fd)
{
    alarm(60);
    int during_code = 0, again_code = 0;
    std::string during, again;
    during.reserve(1 << 16);
    again.reserve(1 << 16);
    arm(k);
    answer(db, call.sql, &during_code, during);
    const long used = disarm();
    answer(db, call.sql, &again_code, again);
    report(out_fd, used, during_code, during, again);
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
// own on a failed allocation, the dynamic loader's, or the C library's. (signal: how the child
// ended, 0 for an exit.)
const char* foreign_stop(const std::string& err, int signal)
{
    if (signal == SIGABRT && err.find("refused to libgdal") != std::string::npos) return "GDAL's allocator";
    if (err.find("FATAL: CPLMalloc") != std::string::npos || err.find("FATAL: CPLRealloc") != std::string::npos ||
        err.find("FATAL: CPLCalloc") != std::string::npos)
        return "GDAL's allocator";
    if (err.find("cannot allocate memory for thread-local data") != std::string::npos) return "the dynamic loader";
    // The C library stops the process when a thread-local object's destructor cannot be
    // recorded (GDAL's first use of its own thread-local data, in OSR).
    if (err.find("failed to register TLS destructor") != std::string::npos) return "the C library's thread-local destructors";
    return nullptr;
}

// Runs child (which ends the process, its report on the fd it is given) in a forked child.
template <typename Child>
PointRun run_forked(Child child)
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
        child(fds[1]);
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
    r.foreign = foreign_stop(err, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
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

// Whether the answer differs from the baseline only where OGR wrote it: GML of ST_AsGML with the
// srsName we gave OGR, whose coordinates OGR's writer, or PROJ's axis order inside OSR, may leave
// out or swap when memory is refused inside GDAL (out of our reach; README, out of memory).
bool ogr_wrote(const std::string& sql, const std::string& baseline, const std::string& answer)
{
    if (sql.find("ST_AsGML") == std::string::npos || answer.rfind("<gml:", 0) != 0) return false;
    const size_t head = baseline.find('>');
    return head != std::string::npos && answer.compare(0, head + 1, baseline, 0, head + 1) == 0;
}

// The points of one call: its answer without refusals (k = 0), then every k of the stride, each
// judged against it. point(k) runs the call in a child with its k-th allocation refused.
template <typename Point>
void sweep(const std::string& name, const std::string& sql, long samples, long asked, long start, Point point)
{
    const PointRun baseline = point(0);
    if (!baseline.ok || baseline.during != baseline.again || baseline.during_code != SQLITE_OK) {
        printf("fault %s 0 baseline %s / %s\n", name.c_str(), baseline.during.c_str(), baseline.again.c_str());
        return;
    }
    printf("call %s %ld %s\n", name.c_str(), baseline.used, baseline.during.c_str());
    const long stride = asked < 0 ? std::max(1L, baseline.used / (-asked * samples)) : std::max(1L, asked);
    const char* n = name.c_str();
    for (long k = start + 1; k <= baseline.used; k += stride) {
        const PointRun r = point(k);
        if ((r.signal || !r.ok) && r.foreign) printf("excused %s %ld %s\n", n, k, r.foreign);
        else if (r.signal) printf("fault %s %ld signal %d\n", n, k, r.signal);
        else if (!r.ok) printf("fault %s %ld probe failed\n", n, k);
        else if (r.during_code == SQLITE_OK && r.during != baseline.during && ogr_wrote(sql, baseline.during, r.during))
            printf("excused %s %ld OGR's GML writer\n", n, k);
        else if (r.during_code == SQLITE_OK && r.during != baseline.during)
            printf("fault %s %ld during %s\n", n, k, r.during.c_str());
        else if (r.again != baseline.during) printf("fault %s %ld again %s\n", n, k, r.again.c_str());
        else if (r.during_code != SQLITE_OK && r.during_code != SQLITE_NOMEM)
            printf("misreported %s %ld %s\n", n, k, r.during.c_str());
    }
    fflush(stdout);
}

// ---- The statements of the allocation-failure script, one at a time ----
// Each statement runs on a copy of the database the statements before it made, in a connection
// of its own that loaded the extension; its answer is judged with the state it leaves: the
// schema, the rows of every table (virtual ones but through their shadow tables), the
// connection's temporary schema and the integrity check. A statement that failed runs again on
// what it left, which must then be what the statement makes without refusals.

// A name quoted as an identifier.
std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Appends the rows of sql to out: text, blobs in hexadecimal, one row a line.
void rows_of(sqlite3* db, const std::string& sql, std::string& out)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        out += "error " + std::string(sqlite3_errmsg(db)) + "\n";
        return;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_BLOB) {
                const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c));
                char hex[3];
                for (int i = 0; i < sqlite3_column_bytes(stmt, c); ++i) snprintf(hex, sizeof hex, "%02x", b[i]), out += hex;
            } else {
                const unsigned char* t = sqlite3_column_text(stmt, c);
                out += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out += "|";
        }
        out += "\n";
    }
    if (rc != SQLITE_DONE) out += "error " + std::string(sqlite3_errmsg(db)) + "\n";
    sqlite3_finalize(stmt);
}

// text with each time stamp of the GeoPackage tables ("2026-12-17T15:22:28.123Z") as "<time>":
// the clock moves between the runs compared.
std::string without_times(const std::string& text)
{
    const auto digits = [&text](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i)
            if (i >= text.size() || !isdigit(static_cast<unsigned char>(text[i]))) return false;
        return true;
    };
    const auto is = [&text](size_t at, char c) { return at < text.size() && text[at] == c; };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (digits(i, 4) && is(i + 4, '-') && digits(i + 5, 2) && is(i + 7, '-') && digits(i + 8, 2) && is(i + 10, 'T') &&
            digits(i + 11, 2) && is(i + 13, ':') && digits(i + 14, 2) && is(i + 16, ':') && digits(i + 17, 2)) {
            size_t end = i + 19;
            if (is(end, '.'))
                for (++end; digits(end, 1); ++end) {
                }
            if (is(end, 'Z')) ++end;
            out += "<time>";
            i = end;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// A digest of the database's state as the connection sees it.
std::string state_of(sqlite3* db)
{
    std::string text, temp;
    rows_of(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", text);
    // The column checks' triggers, without their numbers: a failed attempt may have used some.
    rows_of(db, "SELECT type, name, sql FROM temp.sqlite_master ORDER BY type, name", temp);
    temp.erase(std::remove_if(temp.begin(), temp.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); }),
               temp.end());
    text += temp;
    std::string names;
    rows_of(db,
            "SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name",
            names);
    for (size_t at = 0, end; (end = names.find("|\n", at)) != std::string::npos; at = end + 2) {
        const std::string table = names.substr(at, end - at);
        text += table + ":\n";
        rows_of(db, "SELECT * FROM " + quoted(table), text);
    }
    rows_of(db, "PRAGMA integrity_check", text);
    text = without_times(text);
    char digest[40];
    snprintf(digest, sizeof digest, "%016zx/%zu", std::hash<std::string>{}(text), text.size());
    return digest;
}

bool copy_file(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    FILE* out = fopen(to.c_str(), "wb");
    bool ok = in && out;
    char buffer[1 << 16];
    for (size_t n; ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0;) ok = fwrite(buffer, 1, n, out) == n;
    if (in) fclose(in);
    if (out && fclose(out) != 0) ok = false;
    return ok;
}

// In a child: the statement on a copy of base with its k-th allocation refused, the answer and
// the state it leaves; after a failure the statement again, and what that leaves.
[[noreturn]] void run_statement(const char* lib, const std::string& base, const std::string& sql, long k, int out_fd)
{
    alarm(60);
    const std::string path = base + "." + std::to_string(getpid());
    sqlite3* db = nullptr;
    if (!copy_file(base, path) || sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(2);
    sqlite3_enable_load_extension(db, 1);
    if (sqlite3_load_extension(db, lib, nullptr, nullptr) != SQLITE_OK) _exit(2);
    int during_code = 0, again_code = 0;
    std::string during, again;
    during.reserve(1 << 16);
    again.reserve(1 << 16);
    arm(k);
    answer(db, sql.c_str(), &during_code, during);
    const long used = disarm();
    during += " @" + state_of(db);
    if (during_code == SQLITE_OK) {
        again = during;
    } else {
        answer(db, sql.c_str(), &again_code, again);
        again += " @" + state_of(db);
    }
    sqlite3_close(db);
    unlink(path.c_str());
    report(out_fd, used, during_code, during, again);
}

// Each statement of script (named name.<line>, lines from 1) outside an explicit transaction,
// in a database file of dir (its extension: file) built up by the statements before it.
void sweep_script(const char* lib, const char* name, const char* script, const char* file, long asked, long start,
                  const char* only)
{
    char dir[] = "/tmp/quillet_call_script_XXXXXX";
    if (!mkdtemp(dir)) return;
    const std::string build = std::string(dir) + "/build" + file, base = std::string(dir) + "/base" + file;
    sqlite3* db = nullptr;
    if (sqlite3_open(build.c_str(), &db) != SQLITE_OK) return;
    sqlite3_enable_load_extension(db, 1);
    if (sqlite3_load_extension(db, lib, nullptr, nullptr) != SQLITE_OK) {
        printf("fault %s 0 load\n", name);
        return;
    }
    // ICU's first look-up of the default locale and GDAL's registration of its drivers, whose
    // failures stop the process out of our reach, made here before any child is forked.
    sqlite3_exec(db, "SELECT lower('A'), upper('a'), ST_GeomFromGML('<gml:Point><gml:pos>1 2</gml:pos></gml:Point>')",
                 nullptr, nullptr, nullptr);
    int line = 0;
    long swept = 0;
    for (const char *at = script, *end; (end = strchr(at, '\n')) != nullptr; at = end + 1) {
        const std::string sql(at, end);
        const std::string call = std::string(name) + "." + std::to_string(++line);
        const bool wanted = !only || call == only || strcmp(only, name) == 0;
        if (wanted && sqlite3_get_autocommit(db) && sql != "BEGIN;") {
            sqlite3* copy = nullptr;
            bool copied = sqlite3_open(base.c_str(), &copy) == SQLITE_OK;
            sqlite3_backup* backup = copied ? sqlite3_backup_init(copy, "main", db, "main") : nullptr;
            copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            if (backup) sqlite3_backup_finish(backup);
            sqlite3_close(copy);
            if (!copied) {
                printf("fault %s 0 copy\n", call.c_str());
                break;
            }
            ++swept;
            sweep(call, sql, 1, asked, start,
                  [&](long k) { return run_forked([&](int fd) { run_statement(lib, base, sql, k, fd); }); });
        }
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            printf("fault %s 0 script %s\n", call.c_str(), sqlite3_errmsg(db));
            break;
        }
    }
    printf("statements %s %ld\n", name, swept);
    sqlite3_close(db);
    // With the copies of children that did not end on their own.
    std::filesystem::remove_all(dir);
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
    const char* only = argc > 4 ? argv[4] : nullptr;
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
        if (only && strcmp(only, call.name) != 0) continue;
        if (sqlite3_exec(db, call.setup ? call.setup : call.sql, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
        sweep(call.name, call.sql, call.samples, asked, start,
              [&](long k) { return run_forked([&](int fd) { run_point(db, call, k, fd); }); });
    }
    sqlite3_close(db);
    const bool scripts = !only || strncmp(only, "native", 6) == 0 || strncmp(only, "gpkg", 4) == 0;
    if (scripts) {
        sweep_script(lib, "native", kNativeScript, ".sqlite", asked, start, only);
        sweep_script(lib, "gpkg", kGeoPackageScript, ".gpkg", asked, start, only);
    }
    return 0;
}
