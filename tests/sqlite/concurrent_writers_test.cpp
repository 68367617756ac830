// Loading the extension keeps SQLite's own concurrency: processes that write one file at the
// same time, each with a busy timeout, wait for each other and never fail with "database is
// locked", in WAL and rollback-journal mode, into plain tables and registered columns; and a
// process that drops a registered table and registers it again with another SRID, in one
// transaction, while others write into it, finds no row of the other SRID in any generation.
// Each writer is a real process (fork) with its own connection.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

std::string scratch(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_writers_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void remove_file(const std::string& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// What one process did: statements that went in, statements refused by a column, failures of
// any other kind (with their messages), and for a remaker the generations that held a row of
// another SRID than their own.
struct Outcome {
    int done = 0, refused = 0, failed = 0, generations = 0, dirty = 0;
    std::string messages;
};

using Loop = void (*)(SqliteWithQuillet& c, int round, Outcome* out);

// Runs each loop in a process of its own for SECONDS on PATH; the outcomes in order.
std::vector<Outcome> run_processes(const std::string& path, const std::vector<Loop>& loops, double seconds)
{
    std::vector<std::pair<pid_t, int>> children;
    for (Loop loop : loops) {
        int fds[2];
        if (pipe(fds) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Outcome out;
            {
                SqliteWithQuillet c(path.c_str());
                c.query("PRAGMA busy_timeout = 20000");
                const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
                for (int round = 0; c.loaded() && std::chrono::steady_clock::now() < end; ++round) loop(c, round, &out);
                if (!c.loaded()) out.messages = "not loaded: " + c.load_error();
            }
            const std::string line = std::to_string(out.done) + " " + std::to_string(out.refused) + " " +
                                     std::to_string(out.failed) + " " + std::to_string(out.generations) + " " +
                                     std::to_string(out.dirty) + " " + out.messages;
            if (write(fds[1], line.data(), line.size()) < 0) _exit(2);
            close(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        children.emplace_back(pid, fds[0]);
    }
    std::vector<Outcome> outcomes;
    for (auto [pid, fd] : children) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        Outcome o;
        std::istringstream in(text);
        in >> o.done >> o.refused >> o.failed >> o.generations >> o.dirty;
        std::getline(in, o.messages);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) o.messages += " (process ended badly)";
        outcomes.push_back(o);
    }
    return outcomes;
}

// Runs SQL as one statement list; counts it done, refused by a column or failed.
void attempt(SqliteWithQuillet& c, const std::string& sql, Outcome* out)
{
    const std::string answer = c.query(sql);
    if (answer.rfind("ERROR", 0) != 0) {
        ++out->done;
        return;
    }
    if (answer.find("mismatch in coordinate reference systems") != std::string::npos ||
        answer.find("doesn't match column") != std::string::npos) {
        ++out->refused;
    } else {
        ++out->failed;
        if (out->messages.size() < 200) out->messages += answer + "; ";
    }
    c.query("ROLLBACK");
}

void plain_immediate(SqliteWithQuillet& c, int, Outcome* out)
{
    attempt(c, "BEGIN IMMEDIATE; INSERT INTO plain VALUES (randomblob(20)); COMMIT", out);
}

void plain_autocommit(SqliteWithQuillet& c, int, Outcome* out)
{
    attempt(c, "INSERT INTO plain VALUES (randomblob(20))", out);
}

void point_autocommit(SqliteWithQuillet& c, int round, Outcome* out)
{
    attempt(c, "INSERT INTO t(geom) VALUES (ST_Point(7.4, " + std::to_string(46 + round % 10) + ", 4326))", out);
}

// Writes points of 4326 and 3857 in turn into t, whose SRID the remaker changes.
void point_either(SqliteWithQuillet& c, int round, Outcome* out)
{
    attempt(c, std::string("INSERT INTO t(geom) VALUES (ST_Point(1, 2, ") + (round % 2 ? "3857" : "4326") + "))", out);
}

// One generation: counts the rows of another SRID than the column's, then drops the table and
// registers it again with the other SRID, in one transaction.
void remaker(SqliteWithQuillet& c, int, Outcome* out)
{
    const bool gpkg = c.query("SELECT PondrelType()") == "GeoPackage";
    const std::string srid_sql = gpkg ? "SELECT srs_id FROM gpkg_geometry_columns WHERE table_name = 't'"
                                      : "SELECT srid FROM st_geometry_columns WHERE f_table_name = 't'";
    if (c.query("BEGIN IMMEDIATE").rfind("ERROR", 0) == 0) {
        ++out->failed;
        return;
    }
    const std::string srid = c.query(srid_sql);
    const std::string other = c.query("SELECT count(*) FROM t WHERE ST_SRID(geom) <> " + srid);
    if (other != "0") ++out->dirty;
    const std::string next = srid == "4326" ? "3857" : "4326";
    attempt(c,
            "SELECT DropGeometryMetadata(NULL, 't'); DROP TABLE t; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); "
            "SELECT AddGeometryColumn(NULL, 't', 'geom', " + next + ", 'point'); COMMIT",
            out);
    ++out->generations;
    usleep(5000);
}

// Catalog calls as top-level statements in autocommit, in turn: an index made and dropped, the
// table renamed there and back, and (its catalog allowing) the column dropped from the catalog
// and added again. Each must wait on the busy timeout as DDL does, never fail as locked.
void catalog_calls(SqliteWithQuillet& c, int round, Outcome* out)
{
    const std::vector<const char*> calls[] = {
        {"SELECT CreateSpatialIndex(NULL, 't', 'geom', 'RTREEXY')", "SELECT DropSpatialIndex(NULL, 't', 'geom')"},
        {"SELECT RenameGeometryTable(NULL, 't', 't_moved')", "SELECT RenameGeometryTable(NULL, 't_moved', 't')"},
        {"SELECT AddGeometryColumn(NULL, 'u', 'g', 4326, 'point')", "SELECT DropGeometryMetadata(NULL, 'u')",
         "ALTER TABLE u DROP COLUMN g"},
    };
    // Each round leaves the file as it found it, so the last round may end the run.
    for (const char* sql : calls[round % 3]) attempt(c, sql, out);
}

struct Case {
    const char* name;
    bool geopackage;
    const char* journal;
    std::vector<Loop> loops;
    bool index;
};

void make_file(const std::string& path, const Case& k)
{
    remove_file(path);
    SqliteWithQuillet c(path.c_str());
    ASSERT_TRUE(c.loaded()) << c.load_error();
    ASSERT_EQ(c.query(std::string("PRAGMA journal_mode = ") + k.journal), k.journal);
    for (const std::string& sql :
         {std::string(k.geopackage ? "SELECT CreateGpkgTables(NULL, 'epsg')" : "SELECT CreateOGCTables()"),
          std::string("CREATE TABLE plain(b BLOB)"), std::string("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)"),
          std::string("CREATE TABLE u(id INTEGER PRIMARY KEY)"),
          std::string("SELECT AddGeometryColumn(NULL, 't', 'geom', 4326, 'point')"),
          std::string(k.index ? "SELECT CreateSpatialIndex(NULL, 't', 'geom', 'RTREEXY')" : "SELECT 1")})
        ASSERT_EQ(c.query(sql).rfind("ERROR", 0), std::string::npos) << sql << ": " << c.query(sql);
}

TEST(ConcurrentWriters, WaitForEachOtherAndKeepWhatColumnsDeclare)
{
    const Case cases[] = {
        {"plain, WAL, BEGIN IMMEDIATE", false, "wal", {plain_immediate, plain_immediate}, false},
        {"plain, WAL, autocommit", true, "wal", {plain_autocommit, plain_autocommit}, false},
        {"plain, rollback journal, autocommit", false, "delete", {plain_autocommit, plain_autocommit}, false},
        {"indexed points, WAL", false, "wal", {point_autocommit, point_autocommit}, true},
        {"indexed points, WAL, GeoPackage", true, "wal", {point_autocommit, point_autocommit}, true},
        {"remade with another SRID, WAL", false, "wal", {remaker, point_either, point_either}, false},
        {"remade with another SRID, WAL, GeoPackage", true, "wal", {remaker, point_either, point_either}, false},
        {"remade with another SRID, rollback journal", false, "delete", {remaker, point_either}, false},
        {"catalog calls beside writers, WAL", false, "wal", {catalog_calls, plain_autocommit, plain_immediate}, false},
        {"catalog calls beside writers, WAL, GeoPackage", true, "wal",
         {catalog_calls, plain_autocommit, plain_immediate}, false},
        {"catalog calls beside writers, rollback journal", false, "delete",
         {catalog_calls, plain_autocommit, plain_immediate}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = scratch(k.geopackage ? "w.gpkg" : "w.db");
        make_file(path, k);
        // QUILLET_WRITERS_SECONDS runs each case longer by hand.
        const char* longer = std::getenv("QUILLET_WRITERS_SECONDS");
        const std::vector<Outcome> outcomes = run_processes(path, k.loops, longer ? std::atof(longer) : 0.6);
        ASSERT_EQ(outcomes.size(), k.loops.size());
        int done = 0;
        for (size_t i = 0; i < outcomes.size(); ++i) {
            const Outcome& o = outcomes[i];
            EXPECT_EQ(o.failed, 0) << "process " << i << ": " << o.messages;
            EXPECT_EQ(o.dirty, 0) << "process " << i << ": generations with a row of the other SRID";
            EXPECT_EQ(o.messages.find("ended badly"), std::string::npos) << o.messages;
            done += o.done;
        }
        EXPECT_GT(done, 0);
        if (longer) std::printf("%s: %d rounds done\n", k.name, done);
        // At the end, the table holds only rows of its column's SRID, each in the R-tree.
        SqliteWithQuillet c(path.c_str());
        const std::string srid =
            c.query(k.geopackage ? "SELECT srs_id FROM gpkg_geometry_columns WHERE table_name = 't'"
                                 : "SELECT srid FROM st_geometry_columns WHERE f_table_name = 't'");
        EXPECT_EQ(c.query("SELECT count(*) FROM t WHERE ST_SRID(geom) <> " + srid), "0");
        if (k.index) {
            EXPECT_EQ(c.query("SELECT count(*) FROM t"),
                      c.query(k.geopackage ? "SELECT count(*) FROM rtree_t_geom" : "SELECT count(*) FROM st_spindex__t_geom"));
        }
    }
    std::filesystem::remove_all(std::filesystem::path(scratch("x")).parent_path());
}

// The main file attached again under another name: writes into either name go in (a read of the
// second name must not hold the file while the first writes).
TEST(ConcurrentWriters, MainFileAttachedTwice)
{
    const std::string path = scratch("twice.db");
    remove_file(path);
    SqliteWithQuillet c(path.c_str());
    ASSERT_TRUE(c.loaded());
    EXPECT_EQ(c.query("SELECT CreateOGCTables()"), "3");
    EXPECT_EQ(c.query("CREATE TABLE plain(b BLOB); CREATE TABLE t(id INTEGER PRIMARY KEY); ATTACH '" + path +
                      "' AS y; SELECT AddGeometryColumn(NULL, 't', 'geom', 4326, 'point')"),
              "1");
    // (Within one transaction, SQLite itself cannot write the file under both names.)
    for (const char* sql : {"INSERT INTO plain VALUES (1)", "INSERT INTO y.plain VALUES (2)",
                                  "BEGIN; INSERT INTO plain VALUES (3); COMMIT; INSERT INTO y.plain VALUES (4)",
                                  "INSERT INTO t(geom) VALUES (ST_Point(1, 2, 4326))"})
        EXPECT_EQ(c.query(sql), "") << sql;
    EXPECT_EQ(c.query("INSERT INTO y.t(geom) VALUES (ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326))"),
              "ERROR: ST_GeomFromText: Generated geometry type doesn't match column");
    EXPECT_EQ(c.query("SELECT count(*) FROM plain"), "4");
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// Loading keeps a busy timeout the application set and sets 2000 ms where there was none.
TEST(ConcurrentWriters, LoadingKeepsTheApplicationsBusyTimeout)
{
    for (const int before : {0, 500, 20000}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        sqlite3_busy_timeout(db, before);
        sqlite3_enable_load_extension(db, 1);
        char* error = nullptr;
        ASSERT_EQ(sqlite3_load_extension(db, QUILLET_LIB_PATH, "sqlite3_quillet_init", &error), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), before ? before : 2000);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
}

}  // namespace
