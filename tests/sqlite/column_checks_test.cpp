// What a registered geometry column holds on every write path, walked as one table: the column
// (a multipolygon column of SRID 4326) in a native file or a GeoPackage, with or without a
// spatial index, written by INSERT ... VALUES, INSERT ... SELECT, UPDATE, nested operations and
// aggregates, with a value that fits, a single polygon, another kind, another SRID and an empty
// geometry. The GeoPackages start as files GDAL wrote; when filled, GDAL writes into them with
// ogr2ogr -append and its validator checks them. Blobs of the other catalog form are read by the
// functions and refused by the columns.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "support/command_output.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

class ScratchDir {
public:
    ScratchDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("quillet_column_checks_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string validate(const std::string& path, bool k)
{
    return qtest::command_output(std::string("/usr/bin/python3 -m osgeo_utils.samples.validate_gpkg ") +
                                 (k ? "-k " : "") + "'" + path + "' 2>&1");
}

// A GeoPackage as GDAL writes it, whose spatial reference table holds 4326 and 2056.
void write_gdal_geopackage(const ScratchDir& dir, const std::string& path)
{
    const std::string json = dir.file("seed.geojson");
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"n":1},)"
                        << R"("geometry":{"type":"Point","coordinates":[7.4,46.9]}}]})";
    const std::string quiet = " >/dev/null 2>&1";
    ASSERT_EQ(system(("ogr2ogr -nln seed '" + path + "' '" + json + "'" + quiet).c_str()), 0) << "ogr2ogr";
    ASSERT_EQ(system(("ogr2ogr -update -nln seed2056 -a_srs EPSG:2056 '" + path + "' '" + json + "'" + quiet).c_str()),
              0);
}

// Runs every statement of SQL; "" or "ERROR: <message>".
std::string exec(SqliteWithQuillet& conn, const std::string& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(conn.db(), sql.c_str(), nullptr, nullptr, &err);
    std::string out = rc == SQLITE_OK ? "" : std::string("ERROR: ") + (err ? err : "");
    sqlite3_free(err);
    return out;
}

enum class Path { kValues, kSelect, kUpdate, kNested, kAggregate };
enum class Value { kFits, kSingle, kOtherKind, kOtherSrid, kEmpty };

constexpr Path kPaths[] = {Path::kValues, Path::kSelect, Path::kUpdate, Path::kNested, Path::kAggregate};
constexpr Value kValues[] = {Value::kFits, Value::kSingle, Value::kOtherKind, Value::kOtherSrid, Value::kEmpty};
constexpr const char* kPathNames[] = {"INSERT VALUES", "INSERT SELECT", "UPDATE", "nested", "aggregate"};
constexpr const char* kValueNames[] = {"fits", "single", "other kind", "other SRID", "empty"};

std::string mpoly(const std::string& rings, int srid)
{
    return "ST_MPolyFromText('MULTIPOLYGON (" + rings + ")', " + std::to_string(srid) + ")";
}

const std::string kA = "((7.40 46.90, 7.41 46.90, 7.41 46.91, 7.40 46.90))";
const std::string kB = "((7.42 46.90, 7.43 46.90, 7.43 46.91, 7.42 46.90))";
const std::string kSwiss = "((2600000 1200000, 2600100 1200000, 2600100 1200100, 2600000 1200000))";

// The expression a constructor path writes for each value, and the function it names.
struct Written {
    std::string expression;
    std::string maker;
};

Written S_constructed(Value v)
{
    switch (v) {
    case Value::kFits: return {mpoly(kA + ", " + kB, 4326), "ST_MPolyFromText"};
    case Value::kSingle: return {"ST_PolyFromText('POLYGON " + kA + "', 4326)", "ST_PolyFromText"};
    case Value::kOtherKind: return {"ST_Point(7.405, 46.905, 4326)", "ST_Geometry"};
    case Value::kOtherSrid: return {mpoly(kSwiss, 2056), "ST_MPolyFromText"};
    case Value::kEmpty: return {"ST_GeomFromText('LINESTRING EMPTY', 2056)", "ST_GeomFromText"};
    }
    return {};
}

// Operations over constructors of other kinds, whose result is the value written.
Written S_nested(Value v)
{
    const std::string a = "ST_PolyFromText('POLYGON " + kA + "', 4326)", b = "ST_PolyFromText('POLYGON " + kB + "', 4326)";
    switch (v) {
    case Value::kFits: return {"ST_Union(" + a + ", " + b + ")", "ST_Union"};
    case Value::kSingle: return {"ST_Buffer(ST_Point(7.445, 46.945, 4326), 0.01)", "ST_Buffer"};
    case Value::kOtherKind: return {"ST_Union(ST_Point(0, 0, 4326), ST_Point(1, 1, 4326))", "ST_Union"};
    case Value::kOtherSrid: return {"ST_Buffer(ST_Point(2600000, 1200000, 2056), 10)", "ST_Buffer"};
    case Value::kEmpty: return {"ST_Intersection(" + a + ", " + b + ")", "ST_Intersection"};
    }
    return {};
}

// Rows of the source tables: src holds one value per case for the bare copies, parts two
// geometries per case for the aggregates (disjoint polygons, overlapping ones, points, polygons
// of 2056; none at all for the empty union).
const char* kSourceRows =
    "CREATE TABLE src(k TEXT, g BLOB); CREATE TABLE parts(k TEXT, g BLOB);"
    "INSERT INTO src VALUES ('fits', ST_MPolyFromText('MULTIPOLYGON (((7.5 46.9, 7.51 46.9, 7.51 46.91, 7.5 46.9)), "
    "((7.52 46.9, 7.53 46.9, 7.53 46.91, 7.52 46.9)))', 4326)),"
    "('single', ST_PolyFromText('POLYGON ((7.5 46.9, 7.51 46.9, 7.51 46.91, 7.5 46.9))', 4326)),"
    "('other kind', ST_LineFromText('LINESTRING (7.5 46.9, 7.6 47.0)', 4326)),"
    "('other SRID', ST_MPolyFromText('MULTIPOLYGON (((2601000 1200000, 2601100 1200000, 2601100 1200100, 2601000 "
    "1200000)))', 2056)),"
    "('empty', ST_GeomFromText('POINT EMPTY', 4326));"
    "INSERT INTO parts VALUES ('fits', ST_PolyFromText('POLYGON ((7.6 46.9, 7.61 46.9, 7.61 46.91, 7.6 46.9))', 4326)),"
    "('fits', ST_PolyFromText('POLYGON ((7.62 46.9, 7.63 46.9, 7.63 46.91, 7.62 46.9))', 4326)),"
    "('single', ST_PolyFromText('POLYGON ((7.6 46.9, 7.62 46.9, 7.62 46.92, 7.6 46.9))', 4326)),"
    "('single', ST_PolyFromText('POLYGON ((7.61 46.9, 7.63 46.9, 7.63 46.92, 7.61 46.9))', 4326)),"
    "('other kind', ST_Point(7.6, 46.9, 4326)), ('other kind', ST_Point(7.7, 46.9, 4326)),"
    "('other SRID', ST_PolyFromText('POLYGON ((2602000 1200000, 2602100 1200000, 2602100 1200100, 2602000 1200000))', "
    "2056)),"
    "('other SRID', ST_PolyFromText('POLYGON ((2603000 1200000, 2603100 1200000, 2603100 1200100, 2603000 1200000))', "
    "2056));"
    // A geometry made now, so that the bare copies below meet no value just made.
    "SELECT ST_Point(0, 0, 4326);";

struct Form {
    const char* name;
    bool geopackage;
    bool indexed;
};

// The statement of one cell: a row named NAME written with the value, or the seed row updated.
std::string S_statement(Path p, Value v, const std::string& name, std::string* maker)
{
    const std::string key = kValueNames[static_cast<int>(v)];
    switch (p) {
    case Path::kValues: {
        const Written w = S_constructed(v);
        *maker = w.maker;
        return "INSERT INTO parcels(name, geom) VALUES ('" + name + "', " + w.expression + ")";
    }
    case Path::kSelect:
        *maker = "ST_Geometry";
        return "INSERT INTO parcels(name, geom) SELECT '" + name + "', g FROM src WHERE k = '" + key + "'";
    case Path::kUpdate: {
        const Written w = S_constructed(v);
        *maker = w.maker;
        return "UPDATE parcels SET geom = " + w.expression + " WHERE name = 'seed'";
    }
    case Path::kNested: {
        const Written w = S_nested(v);
        *maker = w.maker;
        return "INSERT INTO parcels(name, geom) VALUES ('" + name + "', " + w.expression + ")";
    }
    case Path::kAggregate:
        *maker = "ST_Aggr_Union";
        return "INSERT INTO parcels(name, geom) SELECT '" + name + "', ST_Aggr_Union(g) FROM parts WHERE k = '" + key +
               "'";
    }
    return {};
}

// Every row with a geometry has the one box of its geometry in the R-tree.
void expect_index_agrees(SqliteWithQuillet& conn, bool geopackage, const std::string& form)
{
    const std::string rtree = geopackage ? "rtree_parcels_geom" : "st_spindex__parcels_geom";
    const std::string id = geopackage ? "id" : "pkid";
    EXPECT_EQ(conn.query("SELECT count(*) FROM " + rtree),
              conn.query("SELECT count(*) FROM parcels WHERE geom IS NOT NULL AND NOT ST_IsEmpty(geom)"))
        << form;
    EXPECT_EQ(conn.query("SELECT count(*) FROM parcels p LEFT JOIN " + rtree + " r ON r." + id +
                         " = p.id WHERE NOT ST_IsEmpty(p.geom) AND (r." + id + " IS NULL OR abs(r.minx - ST_MinX(p.geom)) "
                         "> 1e-4 OR abs(r.maxx - ST_MaxX(p.geom)) > 1e-4 OR abs(r.miny - ST_MinY(p.geom)) > 1e-4 OR "
                         "abs(r.maxy - ST_MaxY(p.geom)) > 1e-4)"),
              "0")
        << form;
}

TEST(ColumnChecks, EveryWritePathHoldsTheColumnsTypeAndSrid)
{
    ScratchDir dir;
    const std::string gdal_base = dir.file("base.gpkg");
    write_gdal_geopackage(dir, gdal_base);
    const std::string json = dir.file("append.geojson");
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"gdal"},)"
                        << R"("geometry":{"type":"MultiPolygon","coordinates":[[[[7.8,46.9],[7.81,46.9],[7.81,46.91],)"
                        << R"([7.8,46.9]]]]}}]})";
    const Form forms[] = {{"native", false, false},
                          {"native + index", false, true},
                          {"GeoPackage", true, false},
                          {"GeoPackage + index", true, true}};
    for (const Form& form : forms) {
        const std::string path = dir.file(std::string(form.name) + (form.geopackage ? ".gpkg" : ".db"));
        if (form.geopackage) std::filesystem::copy_file(gdal_base, path);
        {
            SqliteWithQuillet conn(path.c_str());
            ASSERT_TRUE(conn.loaded()) << conn.load_error();
            if (!form.geopackage) {
                ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
            }
            ASSERT_EQ(exec(conn, "CREATE TABLE parcels(id INTEGER PRIMARY KEY, name TEXT)"), "");
            ASSERT_EQ(conn.query("SELECT AddGeometryColumn(NULL, 'parcels', 'geom', 4326, 'multipolygon')").rfind("ERROR", 0),
                      std::string::npos);
            if (form.indexed) {
                ASSERT_EQ(conn.query("SELECT CreateSpatialIndex(NULL, 'parcels', 'geom', 'RTREEXY')").rfind("ERROR", 0),
                          std::string::npos);
            }
            ASSERT_EQ(exec(conn, "INSERT INTO parcels(name, geom) VALUES ('seed', " + mpoly(kA, 4326) + ")"), "");
            ASSERT_EQ(exec(conn, kSourceRows), "");
            for (Path p : kPaths) {
                for (Value v : kValues) {
                    const std::string cell = std::string(form.name) + " / " + kPathNames[static_cast<int>(p)] + " / " +
                                             kValueNames[static_cast<int>(v)];
                    const std::string name = std::string(kPathNames[static_cast<int>(p)]) + ": " +
                                             kValueNames[static_cast<int>(v)];
                    std::string maker;
                    const std::string sql = S_statement(p, v, name, &maker);
                    const std::string seed_before = conn.query("SELECT hex(geom) FROM parcels WHERE name = 'seed'");
                    std::string want;
                    if (v == Value::kOtherKind) want = "ERROR: " + maker + ": Generated geometry type doesn't match column";
                    if (v == Value::kOtherSrid)
                        want = "ERROR: " + maker + ": mismatch in coordinate reference systems (4326 != 2056)";
                    EXPECT_EQ(exec(conn, sql), want) << cell << "\n" << sql;
                    const std::string stored = p == Path::kUpdate ? "seed" : name;
                    const std::string row = "SELECT ST_GeometryType(geom), ST_SRID(geom), ST_IsEmpty(geom) FROM parcels "
                                            "WHERE name = '" + stored + "'";
                    if (!want.empty()) {
                        if (p == Path::kUpdate)
                            EXPECT_EQ(conn.query("SELECT hex(geom) FROM parcels WHERE name = 'seed'"), seed_before) << cell;
                        else
                            EXPECT_EQ(conn.query(row), "") << cell;
                    } else {
                        EXPECT_EQ(conn.query(row), v == Value::kEmpty ? "ST_MULTIPOLYGON|4326|1" : "ST_MULTIPOLYGON|4326|0")
                            << cell;
                    }
                }
            }
            if (form.indexed) expect_index_agrees(conn, form.geopackage, form.name);
            // GDAL 3.6's validator reads the empty flag from the wrong bit of the header (it
            // reports GDAL's own empty polygons as Req 152): the empty rows go before it runs.
            if (form.geopackage) {
                EXPECT_EQ(conn.query("SELECT group_concat(DISTINCT CheckGpkgGeometry(geom)) FROM parcels"), "OK");
                ASSERT_EQ(exec(conn, "DELETE FROM parcels WHERE ST_IsEmpty(geom)"), "");
            }
        }
        if (!form.geopackage) continue;
        // GDAL writes through its own driver, which knows nothing of this connection's checks.
        ASSERT_EQ(system(("ogr2ogr -append -nln parcels '" + path + "' '" + json + "' >/dev/null 2>&1").c_str()), 0)
            << form.name;
        EXPECT_EQ(validate(path, false), "") << form.name;
        EXPECT_EQ(validate(path, true), "") << form.name;
        SqliteWithQuillet conn(path.c_str());
        EXPECT_EQ(conn.query("SELECT ST_GeometryType(geom), ST_SRID(geom) FROM parcels WHERE name = 'gdal'"),
                  "ST_MULTIPOLYGON|4326")
            << form.name;
        if (form.indexed) expect_index_agrees(conn, true, form.name);
    }
}

// Blobs of the other catalog form: a GeoPackage connection reads the native blobs of an attached
// native file with every function, its columns refuse them, and the copy converts them through
// well-known binary; a native connection reads GeoPackage blobs alike.
TEST(ColumnChecks, BlobsOfTheOtherFormAreReadAndNeverStored)
{
    ScratchDir dir;
    const std::string native = dir.file("native.db"), gpkg = dir.file("parcels.gpkg");
    const std::string square = "MULTIPOLYGON (((7.44 46.94, 7.45 46.94, 7.45 46.95, 7.44 46.95, 7.44 46.94)))";
    const std::string text = "MULTIPOLYGON ((( 7.44 46.94, 7.45 46.94, 7.45 46.95, 7.44 46.95, 7.44 46.94)))";
    {
        SqliteWithQuillet n(native.c_str());
        ASSERT_EQ(n.query("SELECT CreateOGCTables()"), "3");
        ASSERT_EQ(exec(n, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE free(g BLOB)"), "");
        ASSERT_EQ(n.query("SELECT AddGeometryColumn(NULL, 't', 'geom', 4326, 'multipolygon')"), "1");
        ASSERT_EQ(exec(n, "INSERT INTO t(name, geom) VALUES ('meadow', ST_GeomFromText('" + square + "', 4326))"), "");
    }
    write_gdal_geopackage(dir, gpkg);
    {
        SqliteWithQuillet g(gpkg.c_str());
        ASSERT_EQ(exec(g, "CREATE TABLE parcels(id INTEGER PRIMARY KEY, name TEXT)"), "");
        ASSERT_EQ(g.query("SELECT AddGeometryColumn(NULL, 'parcels', 'geom', 4326, 'multipolygon')").rfind("ERROR", 0),
                  std::string::npos);
        ASSERT_EQ(g.query("SELECT CreateSpatialIndex(NULL, 'parcels', 'geom', 'RTREEXY')").rfind("ERROR", 0),
                  std::string::npos);
        ASSERT_EQ(exec(g, "ATTACH '" + native + "' AS n"), "");
        const std::pair<std::string, std::string> cases[] = {
            // The decoders take the native blob: text, binary, header facts and operations.
            {"SELECT ST_AsText(geom), ST_GeometryType(geom), ST_SRID(geom), ST_IsEmpty(geom) FROM n.t",
             text + "|ST_MULTIPOLYGON|4326|0"},
            {"SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(geom), 4326)) FROM n.t", text},
            {"SELECT ST_MinX(geom), ST_MaxY(geom), ST_Intersects(geom, ST_Point(7.445, 46.945, 4326)) FROM n.t",
             "7.44|46.95|1"},
            // A column of the GeoPackage never stores a native blob, with or without its index.
            {"INSERT INTO parcels(name, geom) SELECT name, geom FROM n.t",
             "ERROR: ST_Geometry: a native geometry blob cannot be stored in a GeoPackage column"},
            {"INSERT INTO parcels(name, geom) SELECT name, ST_GeomFromWKB(ST_AsBinary(geom), ST_SRID(geom)) FROM n.t",
             ""},
            {"SELECT name, ST_AsText(geom), CheckGpkgGeometry(geom) FROM parcels", "meadow|" + text + "|OK"},
            {"SELECT count(*) FROM rtree_parcels_geom", "1"},
        };
        for (const auto& [sql, want] : cases) EXPECT_EQ(sql.rfind("SELECT", 0) == 0 ? g.query(sql) : exec(g, sql), want) << sql;
    }
    EXPECT_EQ(validate(gpkg, false), "");
    EXPECT_EQ(validate(gpkg, true), "");
    {
        SqliteWithQuillet n(native.c_str());
        ASSERT_EQ(exec(n, "ATTACH '" + gpkg + "' AS g"), "");
        // A column registered by hand has no check constraint of its own: its check speaks.
        ASSERT_EQ(exec(n, "INSERT INTO st_geometry_columns(f_table_name, f_geometry_column, geometry_type, "
                          "coord_dimension, srid, spatial_index_type) VALUES ('free', 'g', 6, 2, 4326, 'NONE')"),
                  "");
        const std::pair<std::string, std::string> cases[] = {
            {"SELECT ST_AsText(geom), ST_GeometryType(geom) FROM g.parcels", text + "|ST_MULTIPOLYGON"},
            // Attached after the extension was loaded: checked from the attach on.
            {"INSERT INTO g.parcels(name, geom) SELECT name, geom FROM t",
             "ERROR: ST_Geometry: a native geometry blob cannot be stored in a GeoPackage column"},
            {"INSERT INTO free(g) SELECT geom FROM g.parcels",
             "ERROR: ST_Geometry: a GeoPackage geometry blob cannot be stored in a native geometry column"},
            {"INSERT INTO free(g) SELECT ST_GeomFromWKB(ST_AsBinary(geom), 4326) FROM g.parcels", ""},
            {"SELECT ST_AsText(g), hex(substr(g, 1, 1)) FROM free", text + "|64"},
            {"SELECT RefreshGeometryColumnChecks('g'), RefreshGeometryColumnChecks('main')", "3|2"},
        };
        for (const auto& [sql, want] : cases) EXPECT_EQ(sql.rfind("SELECT", 0) == 0 ? n.query(sql) : exec(n, sql), want) << sql;
        // The column made by AddGeometryColumn, whose check constraint would refuse the other form
        // without saying why, is checked before the constraint.
        EXPECT_EQ(exec(n, "INSERT INTO t(name, geom) SELECT name, geom FROM g.parcels"),
                  "ERROR: ST_Geometry: a GeoPackage geometry blob cannot be stored in a native geometry column");
    }
    EXPECT_EQ(validate(gpkg, true), "");
}

// A table name that more than one database of the connection holds: a check rewrites the row of
// its own database's table, never the table an unqualified name would find first, also when a
// table of the name is made later in a database searched before (temp here). Checks follow
// RenameGeometryTable and end with the column's registration.
TEST(ColumnChecks, RewritesFindTheirOwnTable)
{
    ScratchDir dir;
    const std::string main_path = dir.file("main.db"), other = dir.file("other.db");
    for (const std::string& path : {main_path, other}) {
        SqliteWithQuillet conn(path.c_str());
        ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
        ASSERT_EQ(exec(conn, "CREATE TABLE parcels(id INTEGER PRIMARY KEY, name TEXT)"), "");
        ASSERT_EQ(conn.query("SELECT AddGeometryColumn(NULL, 'parcels', 'geom', 4326, 'multipolygon')"), "1");
        ASSERT_EQ(conn.query("SELECT CreateSpatialIndex(NULL, 'parcels', 'geom', 'RTREEXY')"), "1");
    }
    SqliteWithQuillet conn(main_path.c_str());
    ASSERT_EQ(exec(conn, "ATTACH '" + other + "' AS o"), "");
    ASSERT_EQ(conn.query("SELECT RefreshGeometryColumnChecks('o')"), "1");
    const std::string polygon = "ST_PolyFromText('POLYGON ((7.40 46.90, 7.41 46.90, 7.41 46.91, 7.40 46.90))', 4326)";
    const std::pair<std::string, std::string> cases[] = {
        {"INSERT INTO parcels(id, name, geom) VALUES (1, 'main', " + polygon + ")", ""},
        {"INSERT INTO o.parcels(id, name, geom) VALUES (1, 'other', " + polygon + ")", ""},
        {"UPDATE o.parcels SET geom = " + polygon, ""},
        {"INSERT INTO o.parcels(name, geom) VALUES ('point', ST_Point(7.4, 46.9, 4326))",
         "ERROR: ST_Geometry: Generated geometry type doesn't match column"},
        {"SELECT name, ST_GeometryType(geom) FROM parcels UNION ALL SELECT name, ST_GeometryType(geom) FROM o.parcels",
         "main|ST_MULTIPOLYGON\nother|ST_MULTIPOLYGON"},
        {"SELECT count(*) FROM st_spindex__parcels_geom UNION ALL SELECT count(*) FROM o.st_spindex__parcels_geom",
         "1\n1"},
        // A TEMP table of the name, which an unqualified name finds first: main's table is
        // checked and rewritten as before, the TEMP table left alone.
        {"CREATE TEMP TABLE parcels(id INTEGER PRIMARY KEY, name TEXT, geom BLOB)", ""},
        {"INSERT INTO main.parcels(name, geom) VALUES ('shadowed', " + polygon + ")", ""},
        {"INSERT INTO main.parcels(name, geom) VALUES ('point', ST_Point(7.4, 46.9, 4326))",
         "ERROR: ST_Geometry: Generated geometry type doesn't match column"},
        {"SELECT count(*), ST_GeometryType(geom) FROM main.parcels WHERE name = 'shadowed'", "1|ST_MULTIPOLYGON"},
        {"SELECT count(*) FROM temp.parcels", "0"},
        {"DROP TABLE temp.parcels", ""},
        // The checks move with the table and go with its registration.
        {"SELECT RenameGeometryTable(NULL, 'parcels', 'lots')", "1"},
        {"INSERT INTO lots(name, geom) VALUES ('point', ST_Point(7.4, 46.9, 4326))",
         "ERROR: ST_Geometry: Generated geometry type doesn't match column"},
        {"INSERT INTO lots(name, geom) VALUES ('lot', " + polygon + ")", ""},
        {"SELECT group_concat(ST_GeometryType(geom)) FROM lots", "ST_MULTIPOLYGON,ST_MULTIPOLYGON,ST_MULTIPOLYGON"},
        {"SELECT DropGeometryMetadata(NULL, 'lots') > 0", "1"},
        {"INSERT INTO lots(name, geom) VALUES ('point', ST_Point(7.4, 46.9, 4326))", ""},
        {"SELECT count(*) FROM temp.sqlite_master WHERE name LIKE 'st!_colcheck insert 4:main.%' ESCAPE '!'", "0"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(sql.rfind("SELECT", 0) == 0 ? conn.query(sql) : exec(conn, sql), want) << sql;
}

}  // namespace
