/* Longer differential runs against GEOS, on demand: the generator and checks of the test
 * sqlite/geos_differential_test.cpp over a seed and a count of cases or a time budget, each
 * failure minimized and printed as a SQL statement with our answer and GEOS's, and the counts
 * of comparisons and failures by system and category. Cases run in a child process, so that a
 * sanitizer report ends only the child: the case it was running is then minimized in children
 * of its own and reported with the report's first lines.
 *
 * usage: geos_differential [--seed N] [--cases N] [--first N] [--seconds S] [--systems LIST] [--lib PATH]
 *                          [--examples N] [--out FILE] [--no-fork]
 *   --cases     cases per system (default 1000); --seconds stops earlier
 *   --first     the number of the first case to run (cases run in turn over the systems:
 *               the report's case numbers)
 *   --systems   indices into the systems, e.g. 0,1,2,3 (grid 1, grid 1e-3, grid 1e-7, 4326)
 *   --examples  minimized failures printed for each system, category and check (default 5)
 *   --out       also append the report, in Markdown, to this file */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sqlite/geos_differential.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace gdiff;

struct Options {
    uint64_t seed = 1;
    long cases = 1000;
    long first = 0; /* the run's first case number (to run one case again) */
    double seconds = 1e9;
    std::vector<int> systems = {0, 1, 2, 3};
    std::string lib = QUILLET_LIB_PATH;
    int examples = 5;
    std::string out;
    bool fork = true;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has = i + 1 < argc;
        if (a == "--no-fork") o.fork = false;
        else if (a == "--seed" && has) o.seed = strtoull(argv[++i], nullptr, 10);
        else if (a == "--cases" && has) o.cases = atol(argv[++i]);
        else if (a == "--first" && has) o.first = atol(argv[++i]);
        else if (a == "--seconds" && has) o.seconds = atof(argv[++i]);
        else if (a == "--lib" && has) o.lib = argv[++i];
        else if (a == "--examples" && has) o.examples = atoi(argv[++i]);
        else if (a == "--out" && has) o.out = argv[++i];
        else if (a == "--systems" && has) {
            o.systems.clear();
            std::stringstream s(argv[++i]);
            for (std::string t; std::getline(s, t, ',');) {
                const int k = atoi(t.c_str());
                if (k < 0 || k >= static_cast<int>(std::size(kSystems))) return false;
                o.systems.push_back(k);
            }
        } else return false;
    }
    return !o.systems.empty();
}

using Clock = std::chrono::steady_clock;

/* Seconds a case may take (its minimization ten times as long) before its process is ended. */
constexpr unsigned kCaseSeconds = 300;

/* Case number n of the run: the systems in turn. */
Case case_of(const Options& o, long n)
{
    const size_t k = static_cast<size_t>(n) % o.systems.size();
    return make_case(kSystems[o.systems[k]], o.seed, static_cast<uint64_t>(n / static_cast<long>(o.systems.size())));
}

/* One line of the child's protocol: fields apart by tabs, tabs and newlines inside replaced. */
std::string field(std::string s)
{
    for (char& ch : s)
        if (ch == '\t' || ch == '\n') ch = ' ';
    return s;
}

struct Finding {
    std::string system, category, check, sql, ours, geos, classes;
    long index = 0;
};

/* What the parent gathers from its children. */
struct Report {
    Tallies tallies;
    std::map<std::string, std::vector<Finding>> findings; /* by system, category and check */
    std::map<std::string, long> counts;
    std::set<std::string> seen; /* statements already listed */
    long cases = 0;

    void add(const Finding& f)
    {
        const std::string key = f.category + " | " + f.check + " | " + f.system;
        ++counts[key];
        if (!seen.insert(f.sql).second) return;
        findings[key].push_back(f);
    }
};

/* The classes of a case's operands and its buffer distance in cells. */
std::string about(const Case& c)
{
    char d[32];
    snprintf(d, sizeof d, "%.3g", static_cast<double>(c.distance) * c.system->fine / c.system->cell);
    return c.a_class + " / " + c.b_class + ", distance " + d + " cells";
}

/* The check of a failure with the class of its case that the test's excuses (kExcused in
 * tests/sqlite/geos_differential_test.cpp) look at, so that the report groups by them. */
std::string label(const Case& c, const Failure& f)
{
    std::string l = f.check;
    if (f.near_miss) l += ", near miss";
    if (f.category != "buffer") return l;
    const double cells = static_cast<double>(c.distance) * c.system->fine / c.system->cell;
    if (cells < 5) return l + ", distance under 5 cells";
    if (!c.a.areal() && (c.a_class == "turn-back" || c.a_class == "closed-line" || c.a_class == "zigzag"))
        return l + ", line turning back";
    if (f.narrowest < std::max(5.0, cells / 20)) return l + ", operand narrower than 5 cells or d/20";
    return l;
}

void write_finding(FILE* pipe, long n, const Case& c, const Failure& f, const std::string& label)
{
    fprintf(pipe, "F\t%ld\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", n, c.system->name, field(f.category).c_str(),
            field(label).c_str(),
            field(f.sql).c_str(), field(f.ours).c_str(), field(f.geos).c_str(), field(about(c)).c_str());
}

/* The child: runs cases from `first` on, telling the parent each case it starts, each failure
 * (minimized) and the tallies of each case. */
int child(const Options& o, long first, long total, Clock::time_point deadline, FILE* pipe)
{
    Runner r(o.lib.c_str());
    if (!r.ready()) {
        fprintf(stderr, "cannot open a connection: %s\n", r.error().c_str());
        return 2;
    }
    for (long n = first; n < total && Clock::now() < deadline; ++n) {
        fprintf(pipe, "S\t%ld\n", n);
        fflush(pipe);
        const Case c = case_of(o, n);
        r.tallies().clear();
        alarm(kCaseSeconds); /* a case that never answers ends the child like a crash */
        const std::vector<Failure> failures = r.run(c);
        alarm(kCaseSeconds * 10);
        const Tallies counted = r.tallies();
        for (const Failure& f : failures) write_finding(pipe, n, c, minimized(r, c, f), label(c, f));
        for (const auto& [system, by] : counted)
            for (const auto& [category, t] : by)
                fprintf(pipe, "T\t%s\t%s\t%ld\t%ld\n", system.c_str(), category.c_str(), t.compared, t.failed);
        fprintf(pipe, "D\t%ld\n", n);
        fflush(pipe);
        alarm(0);
    }
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check(); /* the child ends with _exit, which skips the check at exit */
#endif
    return 0;
}

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string t; std::getline(s, t, '\t');) f.push_back(t);
    return f;
}

void take_line(const std::string& line, Report& rep, long& started)
{
    const std::vector<std::string> f = split(line);
    if (f.empty()) return;
    if (f[0] == "S" && f.size() == 2) started = atol(f[1].c_str());
    else if (f[0] == "D") ++rep.cases, started = -1;
    else if (f[0] == "T" && f.size() == 5) {
        Tally& t = rep.tallies[f[1]][f[2]];
        t.compared += atol(f[3].c_str());
        t.failed += atol(f[4].c_str());
    } else if (f[0] == "F" && f.size() == 9) {
        rep.add({f[2], f[3], f[4], f[5], f[6], f[7], f[8], atol(f[1].c_str())});
    }
}

/* Runs one case in a child of its own: whether the child ended abnormally (a sanitizer report,
 * a crash). Its standard error goes to `log` when given. */
bool crashes(const Options& o, const Case& c, const char* log)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        FILE* err = log ? freopen(log, "w", stderr) : freopen("/dev/null", "w", stderr);
        (void)err;
        Runner r(o.lib.c_str());
        alarm(kCaseSeconds);
        r.run(c);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

/* The first lines of a sanitizer report that name the fault and where it was. */
std::string report_head(const char* log)
{
    std::ifstream in(log);
    std::string out, line;
    int frames = 0;
    while (std::getline(in, line)) {
        if (line.find("ERROR:") != std::string::npos || line.find("runtime error") != std::string::npos ||
            line.find("SUMMARY:") != std::string::npos) {
            out += line + " / ";
        } else if (line.find("    #") == 0 && frames < 6) {
            ++frames;
            out += line.substr(line.find(' ', 5) + 1) + " / ";
        }
    }
    return out.empty() ? "ended without a report (a crash, or no answer within the time allowed)" : out;
}

void crash_finding(const Options& o, long n, Report& rep)
{
    const Case c = case_of(o, n);
    const std::string log = "/tmp/geos_differential_" + std::to_string(getpid()) + ".log";
    const Persists fails = [&](const Case& t) { return crashes(o, t, nullptr); };
    const Case small = minimize(c, fails, 150);
    crashes(o, small, log.c_str());
    const System& s = *small.system;
    const std::string a = "ST_GeomFromText('" + wkt(s, small.a) + "', " + std::to_string(s.srid) + ")";
    const std::string b = "ST_GeomFromText('" + wkt(s, small.b) + "', " + std::to_string(s.srid) + ")";
    const std::string sql = "-- operands of every check: a = " + a + ", b = " + b + ", distance " +
                            fmt(static_cast<double>(small.distance) * s.fine);
    rep.add({s.name, "sanitizer", "abnormal end", sql, report_head(log.c_str()), "", about(small), n});
    unlink(log.c_str());
}

void run_forked(const Options& o, long total, Clock::time_point deadline, Report& rep)
{
    long next = o.first;
    while (next < total && Clock::now() < deadline) {
        int fds[2];
        if (pipe(fds) != 0) return;
        const pid_t pid = ::fork();
        if (pid == 0) {
            close(fds[0]);
            FILE* p = fdopen(fds[1], "w");
            _exit(child(o, next, total, deadline, p));
        }
        close(fds[1]);
        FILE* in = fdopen(fds[0], "r");
        long started = -1;
        char* line = nullptr;
        size_t cap = 0;
        ssize_t got;
        while ((got = getline(&line, &cap, in)) > 0) {
            std::string l(line, static_cast<size_t>(got));
            if (!l.empty() && l.back() == '\n') l.pop_back();
            take_line(l, rep, started);
            if (l[0] == 'D') next = atol(l.c_str() + 2) + 1;
        }
        free(line);
        fclose(in);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return; /* no connection */
        if (started < 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            /* Ended badly after its last case: the leak checker's report (on standard error). */
            rep.add({"-", "sanitizer", "abnormal end after the cases", "-- cases up to " + std::to_string(next - 1) +
                     ", see standard error", "", "", "", next - 1});
        }
        if (started >= 0) {
            fprintf(stderr, "case %ld ended its process: minimizing\n", started);
            crash_finding(o, started, rep);
            ++rep.cases;
            next = started + 1;
        }
    }
}

void run_here(const Options& o, long total, Clock::time_point deadline, Report& rep)
{
    Runner r(o.lib.c_str());
    if (!r.ready()) {
        fprintf(stderr, "cannot open a connection: %s\n", r.error().c_str());
        return;
    }
    for (long n = o.first; n < total && Clock::now() < deadline; ++n) {
        const Case c = case_of(o, n);
        for (const Failure& f : r.run(c)) {
            const Failure m = minimized(r, c, f);
            rep.add({c.system->name, m.category, label(c, f), m.sql, m.ours, m.geos, about(c), n});
        }
        ++rep.cases;
    }
    rep.tallies = r.tallies();
}

/* A long geometry text cut in the middle, keeping the bracketed measures at its end. */
std::string shortened(const std::string& t)
{
    if (t.size() <= 700) return t;
    const size_t tail = t.rfind("  [");
    const std::string end = tail != std::string::npos && t.size() - tail < 300 ? t.substr(tail) : "";
    return t.substr(0, 450) + " ..." + end;
}

std::string markdown(const Options& o, const Report& rep, double seconds)
{
    std::ostringstream s;
    s << "## Run: seed " << o.seed << ", " << rep.cases << " cases (" << fmt(seconds) << " s)\n\n";
    s << "| system | category | compared | failed |\n|---|---|---|---|\n";
    for (const auto& [system, by] : rep.tallies)
        for (const char* category : kCategories) {
            auto it = by.find(category);
            if (it != by.end()) s << "| " << system << " | " << category << " | " << it->second.compared << " | " << it->second.failed << " |\n";
        }
    std::vector<std::string> order(std::begin(kCategories), std::end(kCategories));
    order.push_back("sanitizer");
    for (const std::string& category : order) {
        bool heading = false;
        for (const auto& [key, list] : rep.findings) {
            if (key.compare(0, category.size() + 3, category + " | ") != 0) continue;
            if (!heading) s << "\n### " << category << "\n";
            heading = true;
            s << "\n" << key << ": " << rep.counts.at(key) << " failures, " << list.size() << " distinct after minimizing\n\n";
            for (size_t k = 0; k < list.size() && static_cast<int>(k) < o.examples; ++k) {
                const Finding& f = list[k];
                s << "- case " << f.index << " (" << f.classes << "): `" << f.sql << "`\n  - ours: " << shortened(f.ours) << "\n";
                if (!f.geos.empty()) s << "  - GEOS: " << shortened(f.geos) << "\n";
            }
        }
    }
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        fprintf(stderr, "usage: %s [--seed N] [--cases N] [--first N] [--seconds S] [--systems 0,1,2,3] [--lib PATH] "
                        "[--examples N] [--out FILE] [--no-fork]\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    const long total = std::max(o.cases * static_cast<long>(o.systems.size()), o.first + 1);
    Report rep;
    if (o.fork) run_forked(o, total, deadline, rep);
    else run_here(o, total, deadline, rep);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string text = markdown(o, rep, seconds);
    std::cout << text;
    if (!o.out.empty()) std::ofstream(o.out, std::ios::app) << text << "\n";
    long failed = 0;
    for (const auto& kv : rep.counts) failed += kv.second;
    return failed ? 1 : 0;
}
