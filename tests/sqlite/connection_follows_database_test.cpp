// What a connection keeps of its database follows the database: a spatial reference row
// redefined in place (by the connection itself or another one, inside a transaction or taken
// back) gives the new system at once, and a database replaced by a restore (the backup API) is
// read as the catalog kind it now holds, GeoPackage or native, with its own rows.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

std::string scratch(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_follows_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    return path;
}

bool is_error(const std::string& answer) { return answer.rfind("ERROR", 0) == 0; }

// Copies the main database of SOURCE into the main database of DB, as the shell's .restore does.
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

// The srtext of an EPSG system of the native catalog, to define a user system with.
const char* kZone(int zone) { return zone == 31 ? "32631" : "32637"; }
std::string set_zone(int zone)
{
    return std::string("UPDATE st_spatial_reference_systems SET srtext = (SELECT srtext FROM "
                       "st_spatial_reference_systems WHERE srid = ") +
           kZone(zone) + ") WHERE auth_name = 'me'";
}
const std::string kEasting = "SELECT round(ST_X(ST_Transform(ST_Point(15, 0, 4326), 300001)))";
const std::string kZone31 = "1845238.0", kZone37 = "-2252888.0";

// A native file with the user system 300001 defined as zone 31N.
std::string native_file(const char* name)
{
    const std::string path = scratch(name);
    SqliteWithQuillet c(path.c_str());
    EXPECT_EQ(c.query("SELECT CreateOGCTables()"), "3");
    EXPECT_EQ(c.query("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                      "xyunits) SELECT 'me', 1, srtext, falsex, falsey, xyunits FROM st_spatial_reference_systems "
                      "WHERE srid = 32631; SELECT max(srid) FROM st_spatial_reference_systems"),
              "300001");
    return path;
}

TEST(ConnectionFollowsDatabase, RedefinedSystemReadsAsItsRowSays)
{
    const std::string path = native_file("redefined.db");
    SqliteWithQuillet a(path.c_str()), b(path.c_str());
    ASSERT_TRUE(a.loaded() && b.loaded());
    struct Step {
        SqliteWithQuillet* writer;  // null: no change
        std::string sql;
        const std::string& a_reads;
        const std::string& b_reads;
    };
    // Each connection reads the system before every change, so that both hold it.
    const Step steps[] = {
        {nullptr, "", kZone31, kZone31},
        {&a, set_zone(37), kZone37, kZone37},                                     // by the connection itself
        {&b, set_zone(31), kZone31, kZone31},                                     // by another one
        {&a, "BEGIN; " + set_zone(37), kZone37, kZone31},                         // inside a transaction
        {&a, "ROLLBACK", kZone31, kZone31},                                       // taken back
        {&b, "SAVEPOINT s; " + set_zone(37) + "; ROLLBACK TO s; RELEASE s", kZone31, kZone31},
        {&b, set_zone(37), kZone37, kZone37},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sql);
        if (s.writer) ASSERT_EQ(s.writer->query(s.sql), "");
        EXPECT_EQ(a.query(kEasting), s.a_reads);
        if (s.writer != &a || s.sql.rfind("BEGIN", 0) != 0) EXPECT_EQ(b.query(kEasting), s.b_reads);
    }
    // A point stored in the system and transformed back reads alike on both connections, and
    // as a new connection reads it.
    ASSERT_EQ(a.query("CREATE TABLE p(id INTEGER PRIMARY KEY); SELECT AddGeometryColumn(NULL, 'p', 'g', 300001, "
                      "'point'); INSERT INTO p(g) VALUES (ST_Transform(ST_Point(15, 0, 4326), 300001))"),
              "1");
    const std::string back = "SELECT round(ST_X(ST_Transform(g, 4326)) * 1e6) / 1e6 FROM p";
    SqliteWithQuillet fresh(path.c_str());
    EXPECT_EQ(a.query(back), "15.0");
    EXPECT_EQ(b.query(back), "15.0");
    EXPECT_EQ(fresh.query(back), "15.0");
    // A row that goes leaves no system behind.
    ASSERT_EQ(b.query("DELETE FROM p; DELETE FROM st_spatial_reference_systems WHERE srid = 300001"), "");
    EXPECT_TRUE(is_error(a.query(kEasting))) << a.query(kEasting);
}

TEST(ConnectionFollowsDatabase, RestoredDatabaseIsReadAsTheKindItHolds)
{
    const std::string native = native_file("restored.db");
    const std::string gpkg = scratch("restored.gpkg");
    {
        SqliteWithQuillet c(gpkg.c_str());
        ASSERT_EQ(c.query("SELECT CreateGpkgTables(NULL, 'epsg'); CREATE TABLE parcels(fid INTEGER PRIMARY KEY); "
                          "SELECT AddGeometryColumn(NULL, 'parcels', 'geom', 4326, 'multipolygon')"),
                  "10\n1");
    }
    {
        SqliteWithQuillet c(native.c_str());
        ASSERT_EQ(c.query("CREATE TABLE parcels(fid INTEGER PRIMARY KEY); SELECT AddGeometryColumn(NULL, 'parcels', "
                          "'geom', 300001, 'multipolygon')"),
                  "1");
    }
    const std::string insert = "INSERT INTO parcels(geom) VALUES (ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1, 0 0))', ";
    struct Case {
        const char* name;
        const char* connection;  // the file the connection opens before the restore
        const std::string& source;
        const char* srid;
        const char* geopackage_blob;  // whether the value stored is a GeoPackage blob ("GP") or a native one
    };
    const std::string empty = ":memory:", other_native = native_file("other.db");
    const Case cases[] = {
        {"an empty connection receives a GeoPackage", ":memory:", gpkg, "4326", "1"},
        {"a native connection receives a GeoPackage", other_native.c_str(), gpkg, "4326", "1"},
        {"a GeoPackage connection receives a native database", gpkg.c_str(), native, "300001", "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string target = std::string(k.connection) == ":memory:" ? k.connection : scratch("target");
        if (target != ":memory:") std::filesystem::copy_file(k.connection, target);
        SqliteWithQuillet c(target.c_str());
        ASSERT_TRUE(c.loaded());
        c.query("SELECT ST_AsText(ST_Point(1, 2, 4326))");  // the connection's own catalog read first
        ASSERT_EQ(restore_into(c.db(), k.source), SQLITE_OK) << sqlite3_errmsg(c.db());
        EXPECT_EQ(c.query(insert + k.srid + "))"), "");
        EXPECT_EQ(c.query("SELECT ST_AsText(geom), ST_SRID(geom), substr(geom, 1, 2) = CAST('GP' AS BLOB) FROM parcels"),
                  std::string("MULTIPOLYGON ((( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 0.0)))|") + k.srid + "|" +
                      k.geopackage_blob);
        // A new connection on the restored database reads the same.
        if (target != ":memory:") {
            SqliteWithQuillet fresh(target.c_str());
            EXPECT_EQ(fresh.query("SELECT count(*), ST_SRID(geom) FROM parcels"), std::string("1|") + k.srid);
        }
    }
    std::filesystem::remove_all(std::filesystem::path(gpkg).parent_path());
}

}  // namespace
