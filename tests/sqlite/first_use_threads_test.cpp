// The process-wide first uses of the extension made from several threads at once, each thread
// on its own connection: starting GDAL and starting the definition databases. Each run is a
// fresh process (the probe), since a first use happens once per process. Cases with a database
// file have the threads' connections share one file, where each sees the others' changes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct FirstUse {
    const char* what;
    int threads;
    const char* sql;
    const char* expected;  // part of every thread's answer
    int repeats;           // further connections each thread loads and asks
    int runs;              // fresh processes
    const char* database;  // a file shared by the connections (a fresh directory each run), or none
};

// "@DIR@" in a case's SQL names the run's directory, which holds a small GeoJSON layer.
constexpr const char* kPointsLayer =
    R"({"type":"FeatureCollection","features":[)"
    R"({"type":"Feature","properties":{"n":1},"geometry":{"type":"Point","coordinates":[1,2]}},)"
    R"({"type":"Feature","properties":{"n":2},"geometry":{"type":"Point","coordinates":[5,6]}},)"
    R"({"type":"Feature","properties":{"n":3},"geometry":{"type":"Point","coordinates":[10,10]}}]})";

constexpr FirstUse kFirstUses[] = {
    {"definition databases", 6, "SELECT ST_AsText(ST_Transform(ST_Point(1,45,4326),3857))", "POINT ( 111319.49", 0, 20, nullptr},
    {"GDAL", 4, "SELECT ST_AsGML(ST_Point(1,2,4326))", "<gml:Point", 0, 20, nullptr},
    // Loads overlapping loads and statements through the virtual-table modules (every load makes
    // temp.st_vogrinfo), which share their module records across connections.
    {"loads", 6, "SELECT count(*) FROM (SELECT 1 FROM temp.st_vogrinfo LIMIT 1)", "1", 10, 5, nullptr},
    // An ST_VOGR table made in temp reads main's catalog from inside its constructor while the
    // other connections change main's schema: a read that found the parsed schema stale would
    // have SQLite parse main and temp again there and free the table being made.
    {"temp layer table over a changing schema", 6,
     "CREATE TABLE IF NOT EXISTS churn(a); DROP TABLE IF EXISTS churn; "
     "CREATE VIRTUAL TABLE temp.v USING ST_VOGR('@DIR@/pts.geojson', 'pts'); SELECT 'made'", "made", 8, 3,
     "shared.db"},
};

// A fresh directory for a run of a case with a database file, with the layer that @DIR@ names.
std::string fresh_directory(int run)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quillet_first_use_" + std::to_string(getpid()) + "_" + std::to_string(run));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "pts.geojson") << kPointsLayer;
    return dir.string();
}

std::string with_directory(std::string sql, const std::string& dir)
{
    for (size_t at; (at = sql.find("@DIR@")) != std::string::npos;) sql.replace(at, 5, dir);
    return sql;
}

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
        for (int run = 0; run < use.runs; ++run) {
            const std::string dir = use.database ? fresh_directory(run) : "";
            std::string command = std::string(QUILLET_FIRST_USE_PROBE) + " " + quoted(QUILLET_LIB_PATH) + " " +
                                  std::to_string(use.threads) + " " + quoted(with_directory(use.sql, dir)) + " " +
                                  quoted(use.expected) + " " + std::to_string(use.repeats);
            if (use.database) command += " " + quoted(dir + "/" + use.database);
            int status = 0;
            const std::string output = run_command(command + " 2>&1", &status);
            if (use.database) std::filesystem::remove_all(dir);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << use.what << ", run " << run << ": status " << status << "\n" << output;
        }
    }
}

}  // namespace
