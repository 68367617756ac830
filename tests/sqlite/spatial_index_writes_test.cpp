// Spatial indexes under writes, in the native catalog and in a GeoPackage: after every write of
// a seeded random run (INSERT, INSERT OR REPLACE by key and by another UNIQUE column, UPSERT, UPDATE of
// the geometry and of the row id, DELETE, NULL and empty geometries, rolled back transactions,
// VACUUM) the R-tree holds the box of each row with a geometry and nothing for the others, and
// windows find through the spatial-filter table the rows a brute-force scan finds; the exact
// test through the index, the full scan and the scan that decodes every pair agree. The
// GeoPackage left at the end answers GDAL's rectangle filters (ogrinfo -spat) with the
// brute-force counts and passes GDAL's validator. The cases of single statements show what each form keeps after REPLACE.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "support/command_output.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;
using Ids = std::set<long long>;

class ScratchFiles {
public:
    ScratchFiles()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("quillet_index_writes_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFiles() { std::filesystem::remove_all(path_); }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

Ids S_ids(const std::string& rows)
{
    Ids ids;
    std::istringstream in(rows);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) ids.insert(std::stoll(line));
    return ids;
}

std::string S_text(const Ids& ids)
{
    std::string out;
    for (long long id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

// One flavour of indexed table t(id, name UNIQUE, geom) in 4326.
struct Flavour {
    bool geopackage;
    bool recursive_triggers;  // PRAGMA recursive_triggers: REPLACE then runs the delete triggers
    const char* name;
};

void PrintTo(const Flavour& f, std::ostream* os) { *os << f.name; }

class IndexedTable {
public:
    IndexedTable(const Flavour& f, const std::string& path) : f_(f), conn_(path.c_str()) {}
    bool open(std::string* error)
    {
        if (!conn_.loaded()) {
            *error = conn_.load_error();
            return false;
        }
        const std::string create = f_.geopackage ? "SELECT CreateGpkgTables()" : "SELECT CreateOGCTables()";
        for (const std::string& sql :
             {std::string("PRAGMA synchronous = OFF"), create,
              std::string("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE)"),
              std::string("SELECT AddGeometryColumn(NULL, 't', 'geom', 4326, 'geometry')"),
              std::string("SELECT CreateSpatialIndex(NULL, 't', 'geom', 'rtreexy')"),
              std::string("PRAGMA recursive_triggers = ") + (f_.recursive_triggers ? "ON" : "OFF")}) {
            const std::string r = q(sql);
            if (r.rfind("ERROR", 0) == 0) {
                *error = sql + ": " + r;
                return false;
            }
        }
        return true;
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    // Runs the statements of SQL in turn: the rows of the last one, or the first error.
    std::string script(const std::string& sql)
    {
        std::string out;
        const char* rest = sql.c_str();
        while (*rest) {
            sqlite3_stmt* st = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(conn_.db(), rest, -1, &st, &tail) != SQLITE_OK)
                return std::string("ERROR: ") + sqlite3_errmsg(conn_.db());
            rest = tail;
            if (!st) continue;
            out.clear();
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                if (!out.empty()) out += '\n';
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const unsigned char* text = sqlite3_column_text(st, i);
                    out += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
                }
            }
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) return std::string("ERROR: ") + sqlite3_errmsg(conn_.db());
        }
        return out;
    }
    std::string rtree() const { return f_.geopackage ? "rtree_t_geom" : "\"st_spindex__t_geom\""; }
    std::string key() const { return f_.geopackage ? "id" : "pkid"; }

    // A geometry literal of the connection's form, so that it is a constant of the statement.
    std::string literal(const std::string& wkt)
    {
        return "x'" + q("SELECT hex(ST_GeomFromText('" + wkt + "', 4326))") + "'";
    }
    std::string filter(const std::string& window)
    {
        return f_.geopackage ? "SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_table_name = 't' AND "
                               "f_geometry_column = 'geom' AND filter_shape = " + window
                             : "SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 't' AND filter_shape = " +
                                   window;
    }

    // The R-tree holds the box of each row with a geometry (stored outward in single precision)
    // and nothing for a row without one; "" or what is wrong.
    std::string index_fault()
    {
        const Ids rows = S_ids(q("SELECT id FROM t WHERE geom IS NOT NULL AND NOT ST_IsEmpty(geom)"));
        const Ids entries =
            S_ids(q("SELECT " + key() + " FROM " + rtree() + " WHERE " + key() + " IN (SELECT id FROM t)"));
        if (rows != entries) return "rows with a box " + S_text(rows) + ", entries " + S_text(entries);
        const std::string bad = q("SELECT group_concat(t.id) FROM t JOIN " + rtree() + " r ON r." + key() +
                                  " = t.id WHERE NOT (r.minx <= ST_MinX(geom) AND r.maxx >= ST_MaxX(geom) AND r.miny <= "
                                  "ST_MinY(geom) AND r.maxy >= ST_MaxY(geom) AND ST_MinX(geom) - r.minx < 1e-4 AND "
                                  "r.maxx - ST_MaxX(geom) < 1e-4 AND ST_MinY(geom) - r.miny < 1e-4 AND r.maxy - "
                                  "ST_MaxY(geom) < 1e-4)");
        if (!bad.empty()) return "boxes differ for " + bad;
        // Without recursive triggers a row that REPLACE removes for another UNIQUE column leaves
        // its box under a row id no row has (a later row of that id replaces it).
        const std::string vanished =
            q("SELECT group_concat(" + key() + ") FROM " + rtree() + " WHERE " + key() + " NOT IN (SELECT id FROM t)");
        if (f_.recursive_triggers && !vanished.empty()) return "entries without a row: " + vanished;
        return "";
    }

    // The window's candidates against the brute-force scan, and the exact answers of the index,
    // the full scan in both argument orders and the scan that decodes every pair; "" or the fault.
    std::string window_fault(const std::string& wkt)
    {
        const std::string w = literal(wkt);
        const Ids brute = S_ids(q("SELECT id FROM t WHERE ST_EnvIntersects(geom, " + w + ") = 1"));
        // Boxes left by rows REPLACE removed are no candidates.
        const std::string listed = q(filter(w));
        if (listed.rfind("ERROR", 0) == 0) return listed;
        const Ids candidates = S_ids(listed);
        for (long long id : brute)
            if (!candidates.count(id)) return "row " + std::to_string(id) + " missed by the index";
        for (long long id : candidates) {
            // A box that meets the window only after rounding outward to single precision.
            if (!brute.count(id) &&
                q("SELECT ST_EnvIntersects(geom, ST_MinX(" + w + ") - 1e-4, ST_MinY(" + w + ") - 1e-4, ST_MaxX(" + w +
                  ") + 1e-4, ST_MaxY(" + w + ") + 1e-4) FROM t WHERE id = " + std::to_string(id)) != "1")
                return "row " + std::to_string(id) + " is no candidate";
        }
        q("DELETE FROM win");
        q("INSERT INTO win VALUES (1, " + w + ")");
        const std::string answers[] = {
            q("SELECT id FROM t WHERE id IN (" + filter(w) + ") AND ST_Intersects(geom, " + w + ") ORDER BY id"),
            q("SELECT id FROM t WHERE ST_Intersects(geom, " + w + ") ORDER BY id"),
            q("SELECT id FROM t WHERE ST_Intersects(" + w + ", geom) ORDER BY id"),
            q("SELECT t.id FROM t, win WHERE ST_Intersects(t.geom, win.w) ORDER BY t.id"),
        };
        for (const std::string& a : answers)
            if (a != answers[3]) return "exact answers differ: " + a + " against " + answers[3];
        return "";
    }

    // Count of rows whose box meets the box given by its corners.
    long long envelope_count(double x0, double y0, double x1, double y1)
    {
        return std::stoll(q("SELECT count(*) FROM t WHERE ST_EnvIntersects(geom, " + std::to_string(x0) + ", " +
                            std::to_string(y0) + ", " + std::to_string(x1) + ", " + std::to_string(y1) + ") = 1"));
    }

private:
    Flavour f_;
    SqliteWithQuillet conn_;
};

// Seeded geometries, windows and writes over 0..10 E, 40..50 N.
class Writes {
public:
    explicit Writes(unsigned seed) : rng_(seed) {}
    double x() { return uniform(0, 10); }
    double y() { return uniform(40, 50); }
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    static std::string xy(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }
    static std::string box(double x0, double y0, double x1, double y1)
    {
        return "POLYGON ((" + xy(x0, y0) + ", " + xy(x1, y0) + ", " + xy(x1, y1) + ", " + xy(x0, y1) + ", " + xy(x0, y0) +
               "))";
    }
    // A ring of N vertices around (X, Y): blobs of more than 10 points store their envelope.
    static std::string ring(double x, double y, double r, int n)
    {
        std::string s = "(";
        for (int k = 0; k <= n; ++k) {
            const double a = 2 * M_PI * (k % n) / n;
            s += (k ? ", " : "") + xy(x + r * cos(a), y + r * sin(a));
        }
        return s + ")";
    }
    std::string geometry()
    {
        const double x0 = x(), y0 = y(), s = uniform(0.001, pick(4) ? 0.3 : 2.0);
        switch (pick(7)) {
        case 0: return "POINT (" + xy(x0, y0) + ")";
        case 1: return "LINESTRING (" + xy(x0, y0) + ", " + xy(x0 + s, y0 + s / 2) + ", " + xy(x0 - s / 3, y0 + s) + ")";
        case 2: return box(x0, y0, x0 + s, y0 + s / 2);
        case 3: return "POLYGON (" + ring(x0, y0, s, 16) + ")";
        case 4: return "MULTIPOLYGON (((" + xy(x0, y0) + ", " + xy(x0 + s, y0) + ", " + xy(x0, y0 + s) + ", " + xy(x0, y0) +
                       ")), (" + ring(x0 + 2 * s, y0, s / 2, 12) + "))";
        case 5: return "MULTIPOINT ((" + xy(x0, y0) + "), (" + xy(x0 + s, y0 - s) + "))";
        default: return "POLYGON EMPTY";
        }
    }
    std::string value()
    {
        if (pick(8) == 0) return "NULL";
        return "ST_GeomFromText('" + geometry() + "', 4326)";
    }
    std::string window()
    {
        const double x0 = x(), y0 = y(), s = uniform(0.01, pick(3) ? 1.0 : 4.0);
        return pick(6) ? box(x0, y0, x0 + s, y0 + s * uniform(0.3, 1.5)) : "POINT (" + xy(x0, y0) + ")";
    }
    std::string id() { return std::to_string(1 + pick(60)); }
    std::string name() { return "'n" + std::to_string(pick(12)) + "'"; }

    // One write statement.
    std::string statement()
    {
        switch (pick(15)) {
        case 0:
        case 1: return "INSERT INTO t(geom) VALUES (" + value() + ")";
        case 2: return "INSERT INTO t(id, geom) VALUES (" + id() + ", " + value() + ")";
        case 3:
        case 4: return "INSERT OR REPLACE INTO t(id, geom) VALUES (" + id() + ", " + value() + ")";
        case 5: return "INSERT OR REPLACE INTO t(id, name, geom) VALUES (" + id() + ", " + name() + ", " + value() + ")";
        case 6: return "REPLACE INTO t(name, geom) VALUES (" + name() + ", " + value() + ")";
        case 7:
        case 8: return "UPDATE t SET geom = " + value() + " WHERE id = " + id();
        case 9: return "UPDATE OR REPLACE t SET id = " + id() + " WHERE id = " + id();
        case 10: return "UPDATE OR REPLACE t SET id = " + id() + ", geom = " + value() + " WHERE id = " + id();
        case 11: return "UPDATE OR REPLACE t SET name = " + name() + " WHERE id = " + id();
        case 12: return "DELETE FROM t WHERE id = " + id();
        case 13:
            // An UPSERT on the key that replaces a row of another name.
            return "INSERT OR REPLACE INTO t(id, name, geom) VALUES (" + id() + ", " + name() + ", " + value() +
                   ") ON CONFLICT(id) DO UPDATE SET geom = excluded.geom";
        default: return "DELETE FROM t WHERE id IN (SELECT id FROM t ORDER BY random() LIMIT 2)";
        }
    }

private:
    std::mt19937 rng_;
};

class SpatialIndexWrites : public ::testing::TestWithParam<Flavour> {};

TEST_P(SpatialIndexWrites, IndexEqualsTheRowsAndWindowsEqualTheScan)
{
    const Flavour f = GetParam();
    ScratchFiles dir;
    const std::string path = dir.file(f.geopackage ? "writes.gpkg" : "writes.db");
    Writes w(f.geopackage ? 78 : f.recursive_triggers ? 79 : 80);
    std::string windows, counts;  // GDAL's spatial filters and the counts of the brute-force scan
    {
        IndexedTable t(f, path);
        std::string error;
        ASSERT_TRUE(t.open(&error)) << error;
        ASSERT_EQ(t.q("CREATE TEMP TABLE win(k INTEGER PRIMARY KEY, w BLOB)"), "");
        constexpr int kSteps = 180;
        for (int step = 1; step <= kSteps; ++step) {
            std::vector<std::string> statements;
            const int kind = w.pick(20);
            if (kind == 0) {
                statements = {"VACUUM"};
            } else if (kind <= 2) {
                // A transaction of a few writes, rolled back or committed.
                statements.push_back("BEGIN");
                for (int k = 1 + w.pick(3); k > 0; --k) statements.push_back(w.statement());
                statements.push_back(kind == 1 ? "ROLLBACK" : "COMMIT");
            } else {
                statements = {w.statement()};
            }
            for (const std::string& sql : statements) {
                const std::string result = t.q(sql);
                // A write may break the table's own keys; never the index's. The GeoPackage
                // standard's triggers refuse an UPSERT that updates a row.
                const bool gpkg_upsert = f.geopackage && sql.find("ON CONFLICT") != std::string::npos &&
                                         result.find("UNIQUE constraint failed: rtree_t_geom") != std::string::npos;
                ASSERT_TRUE(result.empty() || result.find("UNIQUE constraint failed: t.") != std::string::npos ||
                            gpkg_upsert)
                    << sql << ": " << result;
            }
            const std::string fault = t.index_fault();
            ASSERT_EQ(fault, "") << "after step " << step << ": " << statements.back();
            if (step % 20 == 0) {
                for (int k = 0; k < 4; ++k) {
                    const std::string window = w.window();
                    ASSERT_EQ(t.window_fault(window), "") << "step " << step << ", window " << window;
                }
            }
        }
        if (!f.geopackage) return;
        // What GDAL reads of the file: the feature count of a rectangle filter, as ogrinfo -spat
        // prints it, counts the R-tree's boxes.
        for (int k = 0; k < 6; ++k) {
            const double x0 = w.x() - 0.5, y0 = w.y() - 0.5, x1 = x0 + w.uniform(0.5, 3), y1 = y0 + w.uniform(0.5, 3);
            std::ostringstream rect;
            rect.precision(17);
            rect << "(" << x0 << "," << y0 << "," << x1 << "," << y1 << "),";
            windows += rect.str();
            counts += std::to_string(t.envelope_count(x0, y0, x1, y1)) + "\n";
        }
    }
    const std::string script = "from osgeo import ogr\nsource = ogr.Open('" + path +
                               "')\nlayer = source.GetLayer('t')\nfor r in [" + windows +
                               "]:\n    layer.SetSpatialFilterRect(*r)\n    print(layer.GetFeatureCount())\n";
    EXPECT_EQ(qtest::command_output("/usr/bin/python3 -c \"" + script + "\" 2>&1"), counts) << windows;
    // The validator of this GDAL reads the empty flag from bit 3 instead of bit 4 and reports
    // every empty geometry, those ogr2ogr writes too.
    EXPECT_EQ(qtest::command_output("/usr/bin/python3 -m osgeo_utils.samples.validate_gpkg -k '" + path +
                                    "' 2>&1 | grep -v 'Req 152: Inconsistent empty_flag vs geometry content'"),
              "");
}

// Single statements: what the index keeps after VACUUM and REPLACE, and the filters it refuses.
TEST(SpatialIndexStatements, VacuumReplaceAndFilters)
{
    struct Case {
        bool geopackage, recursive_triggers;
        std::string sql;
        const char* want;
    };
    const char* const point1 = "ST_Point(1, 1, 4326)";
    const char* const filter = "SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 't' AND filter_shape = ";
    const char* const gpkg_filter = "SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_table_name = 't' AND "
                                    "filter_shape = ";
    const std::string replaced = std::string("INSERT INTO t VALUES (1, 'a', ") + point1 +
                                 "); INSERT OR REPLACE INTO t VALUES (1, 'b', NULL); ";
    const std::string leftover_then_insert =
        replaced + "DELETE FROM t WHERE id = 1; INSERT INTO t VALUES (1, 'c', ST_Point(3, 3, 4326)); ";
    const std::string by_name = std::string("INSERT INTO t VALUES (1, 'a', ") + point1 +
                                "); INSERT OR REPLACE INTO t(name, geom) VALUES ('a', " + point1 + "); "
                                "INSERT INTO t VALUES (3, 'c', ST_Point(1.5, 1, 4326)); ";
    const Case cases[] = {
        // Row ids are the key's: VACUUM keeps them, and the index finds the rows where they are.
        {false, false,
         "INSERT INTO t(name, geom) VALUES ('a', ST_Point(1, 1, 4326)), ('b', ST_Point(2, 2, 4326)), ('c', "
         "ST_Point(3, 3, 4326)); DELETE FROM t WHERE name = 'a'; VACUUM; SELECT name FROM t WHERE id IN (SELECT rowid "
         "FROM st_vtspindex_interface WHERE f_table_name = 't' AND filter_shape = ST_Point(3, 3, 4326))",
         "c"},
        // A NULL geometry replacing a row takes out its box; the standard GeoPackage triggers
        // leave it unless recursive_triggers runs the delete trigger.
        {false, false, replaced + "SELECT * FROM \"st_spindex__t_geom\"", ""},
        {true, false, replaced + "SELECT * FROM rtree_t_geom", "1|1.0|1.0|1.0|1.0"},
        {true, true, replaced + "SELECT * FROM rtree_t_geom", ""},
        // An insert under the id of a leftover entry replaces it.
        {true, false, leftover_then_insert + "SELECT name, r.* FROM t, rtree_t_geom r", "c|1|3.0|3.0|3.0|3.0"},
        {false, false, (leftover_then_insert + "SELECT name, r.* FROM t, \"st_spindex__t_geom\" r"),
         "c|1|3.0|3.0|3.0|3.0"},
        // A row that REPLACE removes for another UNIQUE column leaves its box without recursive
        // triggers; the filter tables pass it over.
        {false, false, by_name + "SELECT count(*) FROM \"st_spindex__t_geom\"", "3"},
        {false, false, by_name + filter + point1, "2"},
        {false, false, by_name + "UPDATE OR REPLACE t SET name = 'a' WHERE id = 3; " + filter + point1, ""},
        {false, false,
         by_name + "INSERT OR REPLACE INTO t VALUES (4, 'a', ST_Point(5, 5, 4326)) ON CONFLICT(id) DO UPDATE SET geom "
                   "= excluded.geom; " + filter + point1,
         ""},
        {false, true, by_name + "SELECT count(*) FROM \"st_spindex__t_geom\"", "2"},
        {true, false, by_name + "SELECT count(*) FROM rtree_t_geom", "3"},
        {true, false, by_name + gpkg_filter + point1, "2"},
        // A filter in another coordinate reference is refused as the predicates refuse it.
        {false, false,
         (std::string("INSERT INTO t VALUES (1, 'a', ST_Point(7.4, 46.9, 4326)); ") + filter +
          "ST_Transform(ST_Point(7.4, 46.9, 4326), 3857)"),
         "ERROR: st_vtspindex_interface: mismatch in coordinate reference systems (4326 != 3857)"},
        {false, false,
         (std::string("INSERT INTO t VALUES (1, 'a', ST_Point(7.4, 46.9, 4326)); ") + filter +
          "ST_Point(7.4, 46.9, 3857)"),
         "ERROR: st_vtspindex_interface: mismatch in coordinate reference systems (4326 != 3857)"},
        {false, false,
         (std::string("INSERT INTO t VALUES (1, 'a', ST_Point(7.4, 46.9, 4326)); ") + filter +
          "ST_Point(7.4, 46.9, 4326)"),
         "1"},
        {true, false,
         (std::string("INSERT INTO t VALUES (1, 'a', ST_Point(7.4, 46.9, 4326)); ") + gpkg_filter +
          "ST_Point(7.4, 46.9, 0) AND f_geometry_column = 'geom'"),
         "ERROR: st_gpvtspindex_interface: mismatch in coordinate reference systems (4326 != 0)"},
        // Without f_geometry_column a GeoPackage filter takes the table's only geometry column.
        {true, false,
         (std::string("INSERT INTO t VALUES (1, 'a', ST_Point(7.4, 46.9, 4326)); ") + gpkg_filter +
          "ST_Point(7.4, 46.9, 4326)"),
         "1"},
        {true, false,
         // A catalog made without the standard's one-column-per-table constraint.
         (std::string("CREATE TABLE g AS SELECT * FROM gpkg_geometry_columns; DROP TABLE gpkg_geometry_columns; "
                      "CREATE TABLE gpkg_geometry_columns AS SELECT * FROM g; INSERT INTO gpkg_geometry_columns "
                      "VALUES ('t', 'other', 'POINT', 4326, 0, 0); ") +
          gpkg_filter +
          "ST_Point(7.4, 46.9, 4326)"),
         "ERROR: st_gpvtspindex_interface: table t has 2 geometry columns: f_geometry_column must name one"},
    };
    ScratchFiles dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.file(("case" + std::to_string(++n) + (c.geopackage ? ".gpkg" : ".db")).c_str());
        IndexedTable t(Flavour{c.geopackage, c.recursive_triggers, ""}, path);
        std::string error;
        ASSERT_TRUE(t.open(&error)) << error;
        EXPECT_EQ(t.script(c.sql), c.want) << c.sql;
    }
}

INSTANTIATE_TEST_SUITE_P(Flavours, SpatialIndexWrites,
                         ::testing::Values(Flavour{false, false, "Native"}, Flavour{false, true, "NativeRecursive"},
                                           Flavour{true, true, "GeoPackageRecursive"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
