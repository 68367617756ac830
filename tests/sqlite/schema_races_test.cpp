// Schema changes that race other connections: an ALTER TABLE renaming a registered table is
// refused however other processes commit, vacuum or checkpoint around it; and a database restored
// under an open connection (a backup into its main) is checked by what the restored file
// registers, not by what the connection checked before. Each process is a real one (fork) with
// its own connection.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

std::string scratch(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_races_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void remove_file(const std::string& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

bool is_error(const std::string& answer) { return answer.rfind("ERROR", 0) == 0; }

// What one process did: statements done, refused as they should be, and those that went wrong
// (with the first messages).
struct Outcome {
    int done = 0, refused = 0, wrong = 0;
    std::string messages;
    void note(const std::string& what)
    {
        ++wrong;
        if (messages.size() < 300) messages += what + "; ";
    }
};

using Loop = void (*)(SqliteWithQuillet& c, int round, Outcome* out);

// Runs each loop in a process of its own on PATH for SECONDS; the outcomes in order.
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
                c.query("PRAGMA busy_timeout = 30000");
                const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
                for (int round = 0; c.loaded() && std::chrono::steady_clock::now() < end; ++round) loop(c, round, &out);
                if (!c.loaded()) out.note("not loaded: " + c.load_error());
            }
            const std::string line = std::to_string(out.done) + " " + std::to_string(out.refused) + " " +
                                     std::to_string(out.wrong) + " " + out.messages;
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
        in >> o.done >> o.refused >> o.wrong;
        std::getline(in, o.messages);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) o.note("process ended badly");
        outcomes.push_back(o);
    }
    return outcomes;
}

// Writes a valid 4326 multipolygon into t; a 3857 polygon and a line must be refused.
void writer(SqliteWithQuillet& c, int round, Outcome* out)
{
    const std::string sql[] = {
        "INSERT INTO t(geom) VALUES (ST_GeomFromText('MULTIPOLYGON (((7 46, 8 46, 8 47, 7 46)))', 4326))",
        "INSERT INTO t(geom) VALUES (ST_GeomFromText('POLYGON ((7 46, 8 46, 8 47, 7 46))', 3857))",
        "INSERT INTO t(geom) VALUES (ST_GeomFromText('LINESTRING (7 46, 8 47)', 4326))",
    };
    const int k = round % 3;
    const std::string answer = c.query(sql[k]);
    // SQLite's own answer when another process changed the schema before each of its attempts
    // to prepare the statement again.
    if (answer == "ERROR: database schema has changed") return;
    if (k == 0 && !is_error(answer)) ++out->done;
    else if (k != 0 && is_error(answer) && answer.find("no such table") == std::string::npos) ++out->refused;
    else if (answer.find("no such table") == std::string::npos) out->note(sql[k] + ": " + (answer.empty() ? "stored" : answer));
}

// Maintenance, then an ALTER TABLE renaming t, which must be refused: a rename that goes through
// is put back (and counted wrong); the catalog must still name t.
void rename_after(SqliteWithQuillet& c, const char* maintenance, Outcome* out)
{
    const std::string m = c.query(maintenance);
    if (is_error(m)) out->note(std::string(maintenance) + ": " + m);
    const std::string answer = c.query("ALTER TABLE t RENAME TO t_q");
    if (!is_error(answer)) {
        out->note("the rename went through");
        c.query("ALTER TABLE t_q RENAME TO t");
    } else if (answer.find("error in trigger ST_Geometry: main.t holds the registered geometry column geom") !=
               std::string::npos) {
        ++out->refused;
    } else if (answer == "ERROR: database schema has changed") {
        // SQLite's own answer when another process changed the schema before each of its
        // attempts to prepare the statement again.
        ++out->done;
    } else {
        out->note("ALTER TABLE: " + answer);
    }
}

void vacuum_then_rename(SqliteWithQuillet& c, int, Outcome* out) { rename_after(c, "VACUUM", out); }

void checkpoint_then_rename(SqliteWithQuillet& c, int, Outcome* out)
{
    rename_after(c, "PRAGMA wal_checkpoint", out);
}

void mixed_then_rename(SqliteWithQuillet& c, int round, Outcome* out)
{
    const char* steps[] = {"VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)", "ANALYZE", "REINDEX", "PRAGMA optimize"};
    rename_after(c, steps[round % 5], out);
}

// Another process's schema changes between the rename's preparation and its run: a TEMP-free
// table made and dropped, and VACUUM.
void schema_churn(SqliteWithQuillet& c, int round, Outcome* out)
{
    const std::string answer = c.query(round % 2 ? "CREATE TABLE IF NOT EXISTS churn(a); DROP TABLE churn" : "VACUUM");
    if (is_error(answer)) out->note(answer);
    else ++out->done;
}

// Makes a file registering t.geom as a column of SRID and KIND.
void make_file(const std::string& path, bool geopackage, const char* journal, int srid = 4326,
               const std::string& kind = "multipolygon")
{
    remove_file(path);
    SqliteWithQuillet c(path.c_str());
    ASSERT_TRUE(c.loaded()) << c.load_error();
    ASSERT_EQ(c.query(std::string("PRAGMA journal_mode = ") + journal), journal);
    for (const std::string& sql :
         {std::string(geopackage ? "SELECT CreateGpkgTables(NULL, 'epsg')" : "SELECT CreateOGCTables()"),
          std::string("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)"),
          "SELECT AddGeometryColumn(NULL, 't', 'geom', " + std::to_string(srid) + ", '" + kind + "')"})
        ASSERT_FALSE(is_error(c.query(sql))) << sql << ": " << c.query(sql);
}

// How long each case runs: QUILLET_RACES_SECONDS runs them longer by hand.
double run_seconds(double short_run)
{
    const char* longer = std::getenv("QUILLET_RACES_SECONDS");
    return longer ? std::atof(longer) : short_run;
}

TEST(SchemaRaces, RenameOfARegisteredTableIsRefusedBesideOtherProcesses)
{
    struct Case {
        const char* name;
        bool geopackage;
        const char* journal;
        std::vector<Loop> loops;
    };
    const Case cases[] = {
        {"VACUUM, WAL", false, "wal", {vacuum_then_rename, writer, writer}},
        {"VACUUM, WAL, GeoPackage", true, "wal", {vacuum_then_rename, writer, writer}},
        {"VACUUM, rollback journal", false, "delete", {vacuum_then_rename, writer, writer}},
        {"VACUUM, rollback journal, GeoPackage", true, "delete", {vacuum_then_rename, writer, writer}},
        {"checkpoints, WAL", false, "wal", {checkpoint_then_rename, writer, writer}},
        {"mixed maintenance, WAL", false, "wal", {mixed_then_rename, writer, writer}},
        {"another process's schema changes, WAL", false, "wal", {checkpoint_then_rename, schema_churn, writer}},
        {"another process's schema changes, WAL, GeoPackage", true, "wal",
         {checkpoint_then_rename, schema_churn, writer}},
        {"another process's schema changes, rollback journal", false, "delete",
         {checkpoint_then_rename, schema_churn, writer}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = scratch(k.geopackage ? "r.gpkg" : "r.db");
        make_file(path, k.geopackage, k.journal);
        const std::vector<Outcome> outcomes = run_processes(path, k.loops, run_seconds(0.25));
        ASSERT_EQ(outcomes.size(), k.loops.size());
        for (size_t i = 0; i < outcomes.size(); ++i)
            EXPECT_EQ(outcomes[i].wrong, 0) << "process " << i << ": " << outcomes[i].messages;
        EXPECT_GT(outcomes[0].refused, 0);
        if (std::getenv("QUILLET_RACES_SECONDS"))
            std::printf("%s: %d renames refused\n", k.name, outcomes[0].refused);
        // The catalog names t, and t holds nothing but 4326 multipolygons.
        SqliteWithQuillet c(path.c_str());
        EXPECT_EQ(c.query(k.geopackage ? "SELECT table_name FROM gpkg_geometry_columns"
                                       : "SELECT f_table_name FROM st_geometry_columns"),
                  "t");
        EXPECT_EQ(c.query("SELECT count(*) FROM t WHERE ST_SRID(geom) <> 4326 OR ST_GeometryType(geom) <> "
                          "'ST_MULTIPOLYGON'"),
                  "0");
        EXPECT_EQ(c.query("SELECT count(*) FROM sqlite_master WHERE name = 't_q'"), "0");
    }
    std::filesystem::remove_all(std::filesystem::path(scratch("x")).parent_path());
}

// Copies the main database of SOURCE into the main database of the open connection DB, as the
// shell's .restore and Python's Connection.backup do.
int restore_into(sqlite3* db, const std::string& source)
{
    sqlite3* from = nullptr;
    int rc = sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(db, "main", from, "main");
        rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(db);
        if (b) sqlite3_backup_finish(b);
    }
    sqlite3_close(from);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A database restored under an open connection is checked by what it registers, whatever the
// connection checked before: t.geom, a 4326 multipolygon column in the file restored.
TEST(SchemaRaces, RestoreUnderAnOpenConnectionFollowsTheRestoredCatalog)
{
    struct Case {
        const char* name;
        bool geopackage;
        const char* journal;
        int before_srid;  // the connection's t.geom before the restore; 0: t not registered
        const char* before_kind;
    };
    const Case cases[] = {
        {"t not registered before", false, "delete", 0, ""},
        {"t not registered before, GeoPackage", true, "delete", 0, ""},
        {"t a 3857 point column before", false, "delete", 3857, "point"},
        {"t a 3857 point column before, GeoPackage", true, "delete", 3857, "point"},
        {"t a 3857 point column before, WAL", false, "wal", 3857, "point"},
        {"t a 3857 point column before, WAL, GeoPackage", true, "wal", 3857, "point"},
        {"t a 4326 multipolygon column before (the same catalog)", false, "delete", 4326, "multipolygon"},
    };
    const std::string stored[] = {
        "INSERT INTO t(geom) VALUES (ST_GeomFromText('POLYGON ((7 46, 8 46, 8 47, 7 46))', 4326))",
        "INSERT INTO t(geom) VALUES (ST_GeomFromText('MULTIPOLYGON (((7 46, 8 46, 8 47, 7 46)))', 4326))",
    };
    const std::string refused[] = {
        "INSERT INTO t(geom) VALUES (ST_GeomFromText('LINESTRING (7 46, 8 47)', 4326))",
        "INSERT INTO t(geom) VALUES (ST_GeomFromText('POLYGON ((7 46, 8 46, 8 47, 7 46))', 3857))",
        "INSERT INTO t(geom) VALUES (ST_Point(1, 2, 3857))",
        "INSERT INTO t(geom) VALUES (ST_Point(1, 2, 4326))",
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const char* suffix = k.geopackage ? ".gpkg" : ".db";
        const std::string source = scratch(std::string("source") + suffix), target = scratch(std::string("open") + suffix);
        make_file(source, k.geopackage, k.journal);
        if (k.before_srid) {
            make_file(target, k.geopackage, k.journal, k.before_srid, k.before_kind);
        } else {
            make_file(target, k.geopackage, k.journal);
            SqliteWithQuillet c(target.c_str());
            ASSERT_FALSE(is_error(c.query("SELECT DropGeometryMetadata(NULL, 't')")));
        }
        SqliteWithQuillet c(target.c_str());
        ASSERT_TRUE(c.loaded()) << c.load_error();
        // The connection writes under its own checks first.
        if (k.before_srid == 3857) {
            EXPECT_EQ(c.query("INSERT INTO t(geom) VALUES (ST_Point(1, 2, 3857))"), "");
        }
        if (k.before_srid == 0) {
            EXPECT_EQ(c.query("INSERT INTO t(geom) VALUES (ST_GeomFromText('LINESTRING (7 46, 8 47)', 4326))"), "");
        }
        ASSERT_EQ(restore_into(c.db(), source), SQLITE_OK) << sqlite3_errmsg(c.db());
        for (const std::string& sql : refused) EXPECT_TRUE(is_error(c.query(sql))) << sql;
        for (const std::string& sql : stored) EXPECT_EQ(c.query(sql), "") << sql;
        EXPECT_EQ(c.query("SELECT count(*) FROM t WHERE ST_SRID(geom) <> 4326 OR ST_GeometryType(geom) <> "
                          "'ST_MULTIPOLYGON'"),
                  "0");
        EXPECT_EQ(c.query("SELECT count(*) FROM t"), "2");
        // Inside a transaction too, once more restored.
        ASSERT_EQ(restore_into(c.db(), source), SQLITE_OK) << sqlite3_errmsg(c.db());
        EXPECT_TRUE(is_error(c.query("BEGIN; " + refused[0]))) << refused[0];
        c.query("ROLLBACK");
    }
    std::filesystem::remove_all(std::filesystem::path(scratch("x")).parent_path());
}

// The same through the sqlite3 shell's .restore, in a process of its own.
TEST(SchemaRaces, ShellRestoreUnderAnOpenConnection)
{
    if (qtest_sanitized()) GTEST_SKIP() << "the shell cannot load a library built with the sanitizers";
    if (std::system("command -v sqlite3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 shell";
    for (const bool geopackage : {false, true}) {
        SCOPED_TRACE(geopackage ? "GeoPackage" : "native");
        const char* suffix = geopackage ? ".gpkg" : ".db";
        const std::string source = scratch(std::string("source") + suffix), target = scratch(std::string("open") + suffix);
        make_file(source, geopackage, "delete");
        make_file(target, geopackage, "delete", 3857, "point");
        const std::string script = scratch("restore.sql");
        {
            std::FILE* f = std::fopen(script.c_str(), "w");
            ASSERT_TRUE(f);
            std::fprintf(f,
                         ".load %s sqlite3_quillet_init\n"
                         "INSERT INTO t(geom) VALUES (ST_Point(1, 2, 3857));\n"
                         ".restore %s\n"
                         "INSERT INTO t(geom) VALUES (ST_Point(1, 2, 3857));\n"
                         "INSERT INTO t(geom) VALUES (ST_GeomFromText('LINESTRING (7 46, 8 47)', 4326));\n"
                         "INSERT INTO t(geom) VALUES (ST_GeomFromText('POLYGON ((7 46, 8 46, 8 47, 7 46))', 4326));\n"
                         "SELECT 'rows', count(*) FROM t;\n",
                         QUILLET_LIB_PATH, source.c_str());
            std::fclose(f);
        }
        const std::string command = "sqlite3 '" + target + "' < '" + script + "' 2>&1";
        std::string output;
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
            pclose(p);
        }
        // The point and the line are refused; the polygon goes in, as the only row.
        EXPECT_NE(output.find("near line 4: ST_Geometry: Generated geometry type doesn't match column"),
                  std::string::npos) << output;
        EXPECT_NE(output.find("near line 5: ST_GeomFromText: Generated geometry type doesn't match column"),
                  std::string::npos) << output;
        EXPECT_EQ(output.find("near line 6"), std::string::npos) << output;
        EXPECT_NE(output.find("rows|1"), std::string::npos) << output;
    }
    std::filesystem::remove_all(std::filesystem::path(scratch("x")).parent_path());
}

// A column another connection registered since this one last wrote: ALTER TABLE on it is refused
// as on one registered before.
TEST(SchemaRaces, AlterOfAColumnAnotherConnectionJustRegistered)
{
    // (A rename or drop of the column itself SQLite refuses as it prepares it, against the
    // schema it read before the column was added.)
    const char* alters[] = {"ALTER TABLE u RENAME TO u_q", "ALTER TABLE main.u RENAME TO u_q"};
    for (const bool geopackage : {false, true}) {
        for (const char* alter : alters) {
            SCOPED_TRACE(std::string(geopackage ? "GeoPackage: " : "native: ") + alter);
            const std::string path = scratch(geopackage ? "a.gpkg" : "a.db");
            make_file(path, geopackage, "wal");
            SqliteWithQuillet a(path.c_str()), b(path.c_str());
            ASSERT_EQ(a.query("CREATE TABLE u(id INTEGER PRIMARY KEY, x)"), "");
            ASSERT_FALSE(is_error(b.query("SELECT AddGeometryColumn(NULL, 'u', 'g', 4326, 'point')")));
            const std::string answer = a.query(alter);
            EXPECT_NE(answer.find("error in trigger ST_Geometry: main.u"), std::string::npos) << answer;
            EXPECT_EQ(a.query("SELECT group_concat(name) FROM pragma_table_info('u')"), "id,x,g");
            EXPECT_EQ(a.query("SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE "
                              "'ST_Geometry:%'"),
                      "0");
        }
    }
    std::filesystem::remove_all(std::filesystem::path(scratch("x")).parent_path());
}

}  // namespace
