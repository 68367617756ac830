// The process-wide first uses of the extension made from several threads at once, each thread
// on its own connection: starting GDAL and starting the definition databases. Each run is a
// fresh process (the probe), since a first use happens once per process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct FirstUse {
    const char* what;
    int threads;
    const char* sql;
    const char* expected;  // part of every thread's answer
    int repeats;           // further connections each thread loads and asks
    int runs;              // fresh processes
};

constexpr FirstUse kFirstUses[] = {
    {"definition databases", 6, "SELECT ST_AsText(ST_Transform(ST_Point(1,45,4326),3857))", "POINT ( 111319.49", 0, 20},
    {"GDAL", 4, "SELECT ST_AsGML(ST_Point(1,2,4326))", "<gml:Point", 0, 20},
    // Loads overlapping loads and statements through the virtual-table modules (every load makes
    // temp.st_vogrinfo), which share their module records across connections.
    {"loads", 6, "SELECT count(*) FROM (SELECT 1 FROM temp.st_vogrinfo LIMIT 1)", "1", 10, 5},
};

// Runs a shell command; its output, and its wait status in *status.
std::string run_command(const std::string& command, int* status)
{
    std::string out;
    *status = -1;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        *status = pclose(p);
    }
    return out;
}

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(FirstUseFromThreads, EveryThreadGetsTheAnswer)
{
    setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
    for (const FirstUse& use : kFirstUses) {
        const std::string command = std::string(QUILLET_FIRST_USE_PROBE) + " " + quoted(QUILLET_LIB_PATH) + " " +
                                    std::to_string(use.threads) + " " + quoted(use.sql) + " " + quoted(use.expected) +
                                    " " + std::to_string(use.repeats) + " 2>&1";
        for (int run = 0; run < use.runs; ++run) {
            int status = 0;
            const std::string output = run_command(command, &status);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << use.what << ", run " << run << ": status " << status << "\n" << output;
        }
    }
}

}  // namespace
