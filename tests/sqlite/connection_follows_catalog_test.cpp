// A connection's coordinate references follow its catalog rows whoever changes them and however:
// a trigger, a prepared UPDATE run again, a user function in the middle of a statement, the
// connection's own statements inside a transaction and their rollback, another connection, a
// restore (of the other catalog kind too); with and without a trace callback of the
// application's own, which replaces the extension's statement hook. Native and GeoPackage.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <tuple>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

std::string scratch(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillet_catalog_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    return path;
}

// Eastings of 15°E on the equator in the UTM zones 300001 is defined as (31N, 33N, 37N).
const std::string kZone31 = "1845238.0", kZone33 = "500000.0", kZone37 = "-2252888.0";
const char* kEasting = "SELECT round(ST_X(ST_Transform(ST_Point(15, 0, 4326), 300001)))";
// 600 rows whose easting is computed row by row (SQLite would compute a constant once).
const std::string kRows = "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 600) ";
const std::string kRowEasting = "round(ST_X(ST_Transform(ST_Point(15 + 0 * i, 0, 4326), 300001)))";

struct Catalog {
    bool gpkg;
    // The definition of 300001 set to the UTM zone ZONE (north), in the catalog table itself.
    std::string set_zone(int zone, const std::string& code = "") const
    {
        const std::string system = code.empty() ? std::to_string(32600 + zone) : code;
        return gpkg ? "UPDATE gpkg_spatial_ref_sys SET definition = (SELECT definition FROM gpkg_spatial_ref_sys "
                      "WHERE srs_id = " + system + ") WHERE srs_id = 300001"
                    : "UPDATE st_spatial_reference_systems SET srtext = (SELECT srtext FROM "
                      "st_spatial_reference_systems WHERE srid = " + system + ") WHERE srid = 300001";
    }
    // A file of the kind with 300001 defined as UTM zone ZONE.
    std::string file(const std::string& name, int zone) const
    {
        const std::string path = scratch(name);
        SqliteWithQuillet c(path.c_str());
        EXPECT_TRUE(c.loaded()) << c.load_error();
        if (gpkg) {
            EXPECT_EQ(c.query("SELECT CreateGpkgTables(NULL, 'epsg')"), "10");
            EXPECT_EQ(c.query("INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, "
                              "organization_coordsys_id, definition) SELECT 'mine', 300001, 'me', 1, definition "
                              "FROM gpkg_spatial_ref_sys WHERE srs_id = 32631"),
                      "");
        } else {
            EXPECT_EQ(c.query("SELECT CreateOGCTables()"), "3");
            EXPECT_EQ(c.query("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                              "xyunits) SELECT 'me', 1, srtext, falsex, falsey, xyunits FROM "
                              "st_spatial_reference_systems WHERE srid = 32631; SELECT max(srid) FROM "
                              "st_spatial_reference_systems"),
                      "300001");
        }
        EXPECT_EQ(c.query(set_zone(zone)), "");
        return path;
    }
};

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

// A statement prepared once and run again, as an application's statement cache runs it: the
// first column of its one row, or "ERROR: ...".
class Prepared {
public:
    Prepared(sqlite3* db, const std::string& sql) : db_(db)
    {
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    ~Prepared() { sqlite3_finalize(stmt_); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    std::string run(int bound = 0)
    {
        if (bound) sqlite3_bind_int(stmt_, 1, bound);
        const int rc = sqlite3_step(stmt_);
        std::string out;
        if (rc == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt_, 0);
            out = text ? reinterpret_cast<const char*>(text) : "";
        } else if (rc != SQLITE_DONE) {
            out = std::string("ERROR: ") + sqlite3_errmsg(db_);
        }
        sqlite3_reset(stmt_);
        return out;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The application's own trace callback, as Python's set_trace_callback installs it.
int count_statements(unsigned, void* count, void*, void*)
{
    ++*static_cast<int*>(count);
    return 0;
}

// redefine(i, zone code): at i = 300 the statement's own connection sets 300001 to the zone;
// answers 0.
void redefine(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_int(argv[0]) == 300) {
        auto* catalog = static_cast<const Catalog*>(sqlite3_user_data(context));
        const std::string sql = catalog->set_zone(0, reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
        if (sqlite3_exec(sqlite3_context_db_handle(context), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_result_error(context, "redefine failed", -1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

class ConnectionFollowsCatalog : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    Catalog catalog{std::get<0>(GetParam())};
    bool traced = std::get<1>(GetParam());
    int traced_statements = 0;

    // The application's trace callback set after loading, where the case asks for it.
    void trace(SqliteWithQuillet& c)
    {
        if (traced) sqlite3_trace_v2(c.db(), SQLITE_TRACE_STMT, count_statements, &traced_statements);
    }
    void TearDown() override
    {
        if (traced) EXPECT_GT(traced_statements, 0);
    }
};

TEST_P(ConnectionFollowsCatalog, OwnChangesInsideTransactions)
{
    const std::string path = catalog.file(catalog.gpkg ? "own.gpkg" : "own.db", 31);
    SqliteWithQuillet a(path.c_str());
    ASSERT_TRUE(a.loaded());
    trace(a);
    Prepared read(a.db(), kEasting);
    ASSERT_EQ(read.run(), kZone31);

    // A trigger changes the definition inside a transaction; its rollback takes it back.
    ASSERT_EQ(a.query("CREATE TABLE log(t); CREATE TRIGGER tr AFTER INSERT ON log BEGIN " + catalog.set_zone(33) +
                      "; END"),
              "");
    ASSERT_EQ(a.query("BEGIN; INSERT INTO log SELECT ST_AsText(ST_Transform(ST_Point(15, 45, 4326), 300001))"), "");
    EXPECT_EQ(read.run(), kZone33);
    EXPECT_EQ(a.query(kEasting), kZone33);
    ASSERT_EQ(a.query("ROLLBACK"), "");
    EXPECT_EQ(read.run(), kZone31);

    // The same prepared UPDATE run twice in one transaction, and a prepared ROLLBACK.
    Prepared update(a.db(), catalog.set_zone(0, "?"));
    Prepared begin(a.db(), "BEGIN"), rollback(a.db(), "ROLLBACK");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(begin.run(), "");
        ASSERT_EQ(update.run(32633), "");
        EXPECT_EQ(read.run(), kZone33);
        ASSERT_EQ(update.run(32637), "");
        EXPECT_EQ(read.run(), kZone37);
        ASSERT_EQ(rollback.run(), "");
        EXPECT_EQ(read.run(), kZone31);
    }

    // A savepoint taken back.
    ASSERT_EQ(a.query("BEGIN; SAVEPOINT s"), "");
    ASSERT_EQ(update.run(32637), "");
    EXPECT_EQ(read.run(), kZone37);
    ASSERT_EQ(a.query("ROLLBACK TO s; RELEASE s"), "");
    EXPECT_EQ(read.run(), kZone31);
    ASSERT_EQ(a.query("COMMIT"), "");

    // The native catalog's companion table written directly.
    if (!catalog.gpkg) {
        ASSERT_EQ(a.query("BEGIN; UPDATE st_aux_spatial_reference_systems SET srtext = (SELECT srtext FROM "
                          "st_spatial_reference_systems WHERE srid = 32633) WHERE srid = 300001"),
                  "");
        EXPECT_EQ(read.run(), kZone33);
        ASSERT_EQ(a.query("ROLLBACK"), "");
        EXPECT_EQ(read.run(), kZone31);
    }

    // Within one statement, the rows after a change made by its own function or its own trigger
    // read the new definition.
    ASSERT_EQ(sqlite3_create_function(a.db(), "redefine", 2, SQLITE_UTF8, &catalog, redefine, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(a.query(kRows + "SELECT sum(e = CASE WHEN i < 300 THEN " + kZone31 + " ELSE " + kZone37 +
                      " END) FROM (SELECT i, round(ST_X(ST_Transform(ST_Point(15 + redefine(i, '32637'), 0, 4326), "
                      "300001))) AS e FROM s)"),
              "600");
    ASSERT_EQ(a.query(catalog.set_zone(31)), "");
    // (An UPDATE computes its rows one after the other, firing the triggers of each row before it
    // computes the next; an INSERT ... SELECT into a table with triggers computes all its rows first.)
    ASSERT_EQ(a.query("CREATE TABLE rows(i INTEGER PRIMARY KEY, e); " + kRows + "INSERT INTO rows(i) SELECT i FROM s"), "");
    ASSERT_EQ(a.query("CREATE TRIGGER at300 AFTER UPDATE ON rows WHEN NEW.i = 300 BEGIN " + catalog.set_zone(37) +
                      "; END"),
              "");
    ASSERT_EQ(a.query("UPDATE rows SET e = " + kRowEasting), "");
    EXPECT_EQ(a.query("SELECT sum(e = CASE WHEN i <= 300 THEN " + kZone31 + " ELSE " + kZone37 + " END) FROM rows"),
              "600");
    EXPECT_EQ(read.run(), kZone37);

    // Under PRAGMA trusted_schema=OFF too (the change is written through the watch).
    ASSERT_EQ(a.query("PRAGMA trusted_schema = OFF; BEGIN; " + catalog.set_zone(33)), "");
    EXPECT_EQ(read.run(), kZone33);
    ASSERT_EQ(a.query("ROLLBACK"), "");
    EXPECT_EQ(read.run(), kZone37);
}

TEST_P(ConnectionFollowsCatalog, OtherConnectionsAndRestores)
{
    const char* suffix = catalog.gpkg ? ".gpkg" : ".db";
    const std::string path = catalog.file(std::string("shared") + suffix, 31);
    SqliteWithQuillet a(path.c_str()), b(path.c_str());
    ASSERT_TRUE(a.loaded() && b.loaded());
    trace(a);
    Prepared read(a.db(), kEasting);
    Prepared rows(a.db(), kRows + "SELECT group_concat(DISTINCT e) FROM (SELECT " + kRowEasting + " AS e FROM s)");
    ASSERT_EQ(read.run(), kZone31);
    ASSERT_EQ(rows.run(), kZone31);

    // Another connection's changes, each read by the next statement (one of 600 rows included; one
    // prepared anew, where SQLite may place it where the last one was).
    const std::pair<int, const std::string&> changes[] = {{37, kZone37}, {33, kZone33}, {31, kZone31}, {37, kZone37}};
    EXPECT_EQ(a.query(kEasting), kZone31);
    for (const auto& [zone, easting] : changes) {
        SCOPED_TRACE(zone);
        ASSERT_EQ(b.query(catalog.set_zone(zone)), "");
        EXPECT_EQ(a.query(kEasting), easting);
        EXPECT_EQ(rows.run(), easting);
        EXPECT_EQ(read.run(), easting);
    }
    // One inside the other connection's transaction, read when it commits.
    ASSERT_EQ(b.query("BEGIN; " + catalog.set_zone(33)), "");
    EXPECT_EQ(read.run(), kZone37);
    ASSERT_EQ(b.query("COMMIT"), "");
    EXPECT_EQ(read.run(), kZone33);

    // A restore under the connection, of the same kind, then of the other kind.
    const std::string same = catalog.file(std::string("same") + suffix, 37);
    ASSERT_EQ(restore_into(a.db(), same), SQLITE_OK);
    EXPECT_EQ(read.run(), kZone37);
    EXPECT_EQ(rows.run(), kZone37);
    const Catalog other{!catalog.gpkg};
    const std::string swapped = other.file(other.gpkg ? "swapped.gpkg" : "swapped.db", 33);
    ASSERT_EQ(restore_into(a.db(), swapped), SQLITE_OK);
    EXPECT_EQ(read.run(), kZone33);
    EXPECT_EQ(a.query("SELECT substr(ST_Point(1, 2, 4326), 1, 2) = CAST('GP' AS BLOB)"), other.gpkg ? "1" : "0");
    // And back, by another connection (one without the extension) copying into the file.
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &plain), SQLITE_OK);
    const std::string back = catalog.file(std::string("back") + suffix, 31);
    EXPECT_EQ(restore_into(plain, back), SQLITE_OK);
    sqlite3_close(plain);
    EXPECT_EQ(a.query("SELECT ST_AsText(ST_Point(1, 2, 4326))"), "POINT ( 1.0 2.0)");
    EXPECT_EQ(read.run(), kZone31);
    EXPECT_EQ(a.query("SELECT substr(ST_Point(1, 2, 4326), 1, 2) = CAST('GP' AS BLOB)"), catalog.gpkg ? "1" : "0");
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// Where the watch triggers are not (a catalog made while the application's trace callback replaces
// the statement hook) or do not fire (triggers turned off), the systems are read again after each
// statement of the connection that changed rows, and after its transaction ends.
TEST(ConnectionFollowsUnwatchedCatalog, ReadsAgainAfterChangedRowsAndTransactionEnds)
{
    for (const Catalog catalog : {Catalog{false}, Catalog{true}}) {
        SCOPED_TRACE(catalog.gpkg ? "GeoPackage" : "native");
        const std::string path = scratch(catalog.gpkg ? "unwatched.gpkg" : "unwatched.db");
        SqliteWithQuillet a(path.c_str());
        ASSERT_TRUE(a.loaded());
        int traced_statements = 0;
        sqlite3_trace_v2(a.db(), SQLITE_TRACE_STMT, count_statements, &traced_statements);
        if (catalog.gpkg) {
            ASSERT_EQ(a.query("SELECT CreateGpkgTables(NULL, 'epsg')"), "10");
            ASSERT_EQ(a.query("INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, organization_coordsys_id, "
                              "definition) SELECT 'mine', 300001, 'me', 1, definition FROM gpkg_spatial_ref_sys WHERE "
                              "srs_id = 32631"),
                      "");
        } else {
            ASSERT_EQ(a.query("SELECT CreateOGCTables()"), "3");
            ASSERT_EQ(a.query("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                              "xyunits) SELECT 'me', 1, srtext, falsex, falsey, xyunits FROM st_spatial_reference_systems "
                              "WHERE srid = 32631"),
                      "");
        }
        // A prepared UPDATE run twice inside a transaction, and a prepared ROLLBACK.
        auto follows = [&](sqlite3* db) {
            Prepared read(db, kEasting), update(db, catalog.set_zone(0, "?"));
            Prepared begin(db, "BEGIN"), rollback(db, "ROLLBACK");
            for (int round = 0; round < 2; ++round) {
                ASSERT_EQ(read.run(), kZone31);
                ASSERT_EQ(begin.run(), "");
                ASSERT_EQ(update.run(32633), "");
                EXPECT_EQ(read.run(), kZone33);
                ASSERT_EQ(update.run(32637), "");
                EXPECT_EQ(read.run(), kZone37);
                ASSERT_EQ(rollback.run(), "");
                EXPECT_EQ(read.run(), kZone31);
            }
        };
        follows(a.db());
        // A connection whose catalog is watched from its load, with triggers turned off.
        SqliteWithQuillet w(path.c_str());
        ASSERT_TRUE(w.loaded());
        int set = 1;
        sqlite3_db_config(w.db(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &set);
        ASSERT_EQ(set, 0);
        follows(w.db());
        EXPECT_GT(traced_statements, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConnectionFollowsCatalog,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& p) {
                             return std::string(std::get<0>(p.param) ? "GeoPackage" : "Native") +
                                    (std::get<1>(p.param) ? "_ApplicationTrace" : "_OwnHook");
                         });

}  // namespace
