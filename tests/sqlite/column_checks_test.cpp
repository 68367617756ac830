// What a registered geometry column holds on every write path, walked as one table: the column
// (a multipolygon column of SRID 4326) in a native file or a GeoPackage, with or without a
// spatial index, written by INSERT ... VALUES, INSERT ... SELECT, UPDATE, nested operations and
// aggregates, with a value that fits, a single polygon, another kind, another SRID, an empty
// geometry of another kind and an empty geometry of another SRID. The GeoPackages start as files GDAL wrote; when filled, GDAL writes into them with
// ogr2ogr -append and its validator checks them. Blobs of the other catalog form are read by the
// functions and refused by the columns.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
enum class Value { kFits, kSingle, kOtherKind, kOtherSrid, kEmpty, kEmptyOtherSrid };

constexpr Path kPaths[] = {Path::kValues, Path::kSelect, Path::kUpdate, Path::kNested, Path::kAggregate};
constexpr Value kValues[] = {Value::kFits,       Value::kSingle, Value::kOtherKind,
                             Value::kOtherSrid,  Value::kEmpty,  Value::kEmptyOtherSrid};
constexpr const char* kPathNames[] = {"INSERT VALUES", "INSERT SELECT", "UPDATE", "nested", "aggregate"};
constexpr const char* kValueNames[] = {"fits", "single", "other kind", "other SRID", "empty", "empty other SRID"};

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
    case Value::kEmpty: return {"ST_GeomFromText('LINESTRING EMPTY', 4326)", "ST_GeomFromText"};
    case Value::kEmptyOtherSrid: return {"ST_GeomFromText('LINESTRING EMPTY', 2056)", "ST_GeomFromText"};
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
    case Value::kEmptyOtherSrid:
        return {"ST_Intersection(ST_PolyFromText('POLYGON " + kSwiss + "', 2056), ST_Buffer(ST_Point(2601000, 1200000, "
                "2056), 10))",
                "ST_Intersection"};
    }
    return {};
}

// Rows of the source tables: src holds one value per case for the bare copies, parts two
// geometries per case for the aggregates (disjoint polygons, overlapping ones, points, polygons
// of 2056; none at all for the empty union, which is an empty geometry of no system, and two
// empty polygons of 2056 for the empty union of 2056).
const char* kSourceRows =
    "CREATE TABLE src(k TEXT, g BLOB); CREATE TABLE parts(k TEXT, g BLOB);"
    "INSERT INTO src VALUES ('fits', ST_MPolyFromText('MULTIPOLYGON (((7.5 46.9, 7.51 46.9, 7.51 46.91, 7.5 46.9)), "
    "((7.52 46.9, 7.53 46.9, 7.53 46.91, 7.52 46.9)))', 4326)),"
    "('single', ST_PolyFromText('POLYGON ((7.5 46.9, 7.51 46.9, 7.51 46.91, 7.5 46.9))', 4326)),"
    "('other kind', ST_LineFromText('LINESTRING (7.5 46.9, 7.6 47.0)', 4326)),"
    "('other SRID', ST_MPolyFromText('MULTIPOLYGON (((2601000 1200000, 2601100 1200000, 2601100 1200100, 2601000 "
    "1200000)))', 2056)),"
    "('empty', ST_GeomFromText('POINT EMPTY', 4326)), ('empty other SRID', ST_GeomFromText('POINT EMPTY', 2056));"
    "INSERT INTO parts VALUES ('fits', ST_PolyFromText('POLYGON ((7.6 46.9, 7.61 46.9, 7.61 46.91, 7.6 46.9))', 4326)),"
    "('fits', ST_PolyFromText('POLYGON ((7.62 46.9, 7.63 46.9, 7.63 46.91, 7.62 46.9))', 4326)),"
    "('single', ST_PolyFromText('POLYGON ((7.6 46.9, 7.62 46.9, 7.62 46.92, 7.6 46.9))', 4326)),"
    "('single', ST_PolyFromText('POLYGON ((7.61 46.9, 7.63 46.9, 7.63 46.92, 7.61 46.9))', 4326)),"
    "('other kind', ST_Point(7.6, 46.9, 4326)), ('other kind', ST_Point(7.7, 46.9, 4326)),"
    "('other SRID', ST_PolyFromText('POLYGON ((2602000 1200000, 2602100 1200000, 2602100 1200100, 2602000 1200000))', "
    "2056)),"
    "('other SRID', ST_PolyFromText('POLYGON ((2603000 1200000, 2603100 1200000, 2603100 1200100, 2603000 1200000))', "
    "2056)),"
    "('empty other SRID', ST_GeomFromText('POLYGON EMPTY', 2056)),"
    "('empty other SRID', ST_GeomFromText('POLYGON EMPTY', 2056));"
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
                    if (v == Value::kOtherSrid || v == Value::kEmptyOtherSrid)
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

// The little-endian WKB of a polygon of one ring, as hex.
std::string polygon_wkb_hex(const std::vector<std::pair<double, double>>& ring)
{
    std::string bytes = std::string("\x01\x03\0\0\0\x01\0\0\0", 9);
    const uint32_t count = static_cast<uint32_t>(ring.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& [x, y] : ring) {
        bytes.append(reinterpret_cast<const char*>(&x), 8);
        bytes.append(reinterpret_cast<const char*>(&y), 8);
    }
    std::string hex;
    char two[3];
    for (unsigned char c : bytes) {
        snprintf(two, sizeof two, "%02X", c);
        hex += two;
    }
    return hex;
}

// A polygon whose ring crosses itself reads as a multipolygon, which a polygon column refuses:
// every write path says so, after the message callers match on. Another kind keeps the message
// as it was.
TEST(ColumnChecks, SelfCrossingRingInAPolygonColumnSaysWhy)
{
    ScratchDir dir;
    const std::string bow_text = "POLYGON ((7.40 46.90, 7.41 46.91, 7.41 46.90, 7.40 46.91, 7.40 46.90))";
    const std::string bow_wkb =
        "x'" + polygon_wkb_hex({{7.40, 46.90}, {7.41, 46.91}, {7.41, 46.90}, {7.40, 46.91}, {7.40, 46.90}}) + "'";
    const std::string why = ": Generated geometry type doesn't match column: the value is a multipolygon, which a "
                            "polygon column does not take (a polygon whose ring crosses itself reads as a multipolygon)";
    const std::string areas = dir.file("areas.geojson"), layer = dir.file("layer.gpkg");
    std::ofstream(areas) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"seed"},)"
                         << R"("geometry":{"type":"Polygon","coordinates":[[[7.4,46.9],[7.5,46.9],[7.5,47.0],)"
                         << R"([7.4,46.9]]]}}]})";
    ASSERT_EQ(system(("ogr2ogr -nln areas -nlt POLYGON '" + layer + "' '" + areas + "' >/dev/null 2>&1").c_str()), 0);
    for (const bool gpkg : {false, true}) {
        SqliteWithQuillet conn(dir.file(gpkg ? "polys.gpkg" : "polys.db").c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        ASSERT_EQ(conn.query(gpkg ? "SELECT CreateGpkgTables()" : "SELECT CreateOGCTables()").rfind("ERROR", 0),
                  std::string::npos);
        ASSERT_EQ(exec(conn, "CREATE TABLE polys(id INTEGER PRIMARY KEY, name TEXT)"), "");
        ASSERT_EQ(conn.query("SELECT AddGeometryColumn(NULL, 'polys', 'geom', 4326, 'polygon')"), "1");
        ASSERT_EQ(exec(conn, "INSERT INTO polys(name, geom) VALUES ('seed', ST_GeomFromText('POLYGON ((7.40 46.90, "
                             "7.41 46.90, 7.41 46.91, 7.40 46.90))', 4326))"),
                  "");
        const std::string text = "ST_GeomFromText('" + bow_text + "', 4326)";
        const std::string in = gpkg ? "temp." : "";
        const std::pair<std::string, std::string> cases[] = {
            {"INSERT INTO polys(name, geom) VALUES ('bow', " + text + ")", "ERROR: ST_GeomFromText" + why},
            {"INSERT INTO polys(name, geom) VALUES ('bow', ST_GeomFromWKB(" + bow_wkb + ", 4326))",
             "ERROR: ST_GeomFromWKB" + why},
            {"INSERT INTO polys(name, geom) SELECT 'bow', " + text, "ERROR: ST_GeomFromText" + why},
            {"UPDATE polys SET geom = " + text, "ERROR: ST_GeomFromText" + why},
            {"INSERT INTO polys(name, geom) VALUES ('line', ST_GeomFromText('LINESTRING (7.4 46.9, 7.5 47)', 4326))",
             "ERROR: ST_GeomFromText: Generated geometry type doesn't match column"},
            {"CREATE VIRTUAL TABLE " + in + "a USING ST_VOGR('" + layer + "', 'areas')", ""},
            {"INSERT INTO a(name, geom) VALUES ('bow', " + text + ")",
             "ERROR: Geometry of 2 parts does not fit the POLYGON layer of column geom of a. (A polygon whose ring "
             "crosses itself reads as a multipolygon.)"},
            {"UPDATE a SET geom = " + text,
             "ERROR: Geometry of 2 parts does not fit the POLYGON layer of column geom of a. (A polygon whose ring "
             "crosses itself reads as a multipolygon.)"},
            {"DROP TABLE " + in + "a", ""},
        };
        for (const auto& [sql, want] : cases) EXPECT_EQ(exec(conn, sql), want) << (gpkg ? "GeoPackage: " : "native: ") << sql;
        EXPECT_EQ(conn.query("SELECT name, ST_GeometryType(geom) FROM polys"), "seed|ST_POLYGON") << gpkg;
    }
    SqliteWithQuillet check(layer.c_str());
    EXPECT_EQ(check.query("SELECT count(*) FROM areas"), "1");
}

}  // namespace

// ---- How far the checks reach ----------------------------------------------------------------
//
// What a column declares holds on every connection and whatever changed the catalog: files
// attached after loading, columns registered by another connection or by hand, catalog changes
// rolled back, tables made again, blobs that do not read whole, writes through a data-source
// table into a GeoPackage layer; and writes that are sound go in (an UPSERT on an indexed native
// table, a TEMP table of the same name, an index made or dropped by another connection). Each
// case runs on a native file and on a GeoPackage where it applies, with two connections on the
// file opened before its steps; GDAL's validator and ogrinfo read every GeoPackage afterwards.

namespace reach {

const std::string kLine = "ST_GeomFromText('LINESTRING (0 0, 1 1)', 4326)";
const std::string kSquare = "ST_PolyFromText('POLYGON ((7.40 46.90, 7.41 46.90, 7.41 46.91, 7.40 46.90))', 4326)";
const std::string kKind = "Generated geometry type doesn't match column";
const std::string kMultiInPolygon = ": the value is a multipolygon, which a polygon column does not take (a polygon "
                                    "whose ring crosses itself reads as a multipolygon)";

// The files of one case in one form: main (the connections' file), other (a second file of the
// same form), cross (a file of the other form, with one point in t) and a GeoPackage layer
// written by GDAL. Each file of ours has t (a point column of 4326 with a spatial index) and mp
// (a multipolygon column of 4326 without one).
struct Files {
    bool gpkg;
    std::string main, other, cross, layer;
    // An SRID the connection's functions know that is not the columns' (a new GeoPackage holds
    // only the required systems).
    std::string foreign() const { return gpkg ? "0" : "3857"; }
};

void make_file(const std::string& path, bool gpkg, bool seed)
{
    SqliteWithQuillet c(path.c_str());
    ASSERT_TRUE(c.loaded()) << c.load_error();
    ASSERT_EQ(c.query(gpkg ? "SELECT CreateGpkgTables()" : "SELECT CreateOGCTables()").rfind("ERROR", 0),
              std::string::npos);
    ASSERT_EQ(exec(c, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE mp(id INTEGER PRIMARY KEY, "
                      "name TEXT)"),
              "");
    for (const char* sql : {"SELECT AddGeometryColumn(NULL, 't', 'geom', 4326, 'point')",
                            "SELECT AddGeometryColumn(NULL, 'mp', 'geom', 4326, 'multipolygon')",
                            "SELECT CreateSpatialIndex(NULL, 't', 'geom', 'RTREEXY')"})
        ASSERT_EQ(c.query(sql).rfind("ERROR", 0), std::string::npos) << sql;
    if (seed) ASSERT_EQ(exec(c, "INSERT INTO t(id, name, geom) VALUES (1, 'seed', ST_Point(7.4, 46.9, 4326))"), "");
}

// A GeoPackage with a point layer and a multipolygon layer of 4326, as GDAL writes them.
void make_layers(const ScratchDir& dir, const std::string& path)
{
    const std::string points = dir.file("points.geojson"), areas = dir.file("areas.geojson");
    std::ofstream(points) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"seed"},)"
                          << R"("geometry":{"type":"Point","coordinates":[7.4,46.9]}}]})";
    std::ofstream(areas) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"seed"},)"
                         << R"("geometry":{"type":"MultiPolygon","coordinates":[[[[7.4,46.9],[7.5,46.9],[7.5,47.0],)"
                         << R"([7.4,46.9]]]]}}]})";
    const std::string quiet = " >/dev/null 2>&1";
    ASSERT_EQ(system(("ogr2ogr -nln pts '" + path + "' '" + points + "'" + quiet).c_str()), 0);
    ASSERT_EQ(system(("ogr2ogr -update -nln areas -nlt MULTIPOLYGON '" + path + "' '" + areas + "'" + quiet).c_str()), 0);
}

// One step: connection 1 or 2, the SQL (statements run in turn; a SELECT or PRAGMA alone answers
// its rows) and what it answers.
struct Step {
    int connection;
    std::string sql, want;
};

// The bytes of a blob as SQL hex, changed by EDIT (the bytes as a vector).
template <typename Edit>
std::string edited(SqliteWithQuillet& conn, const std::string& expression, Edit edit)
{
    const std::string hex = conn.query("SELECT hex(" + expression + ")");
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    edit(bytes);
    static const char* digits = "0123456789ABCDEF";
    std::string out = "x'";
    for (unsigned char b : bytes) out += std::string(1, digits[b >> 4]) + digits[b & 15];
    return out + "'";
}

std::string refused(const std::string& maker, const std::string& what) { return "ERROR: " + maker + ": " + what; }

// The blobs of case 6 on a connection of the form: cut short, lying about emptiness, counts or
// SRID; each with its name and the table it goes into (a polygon into mp, whose column takes it
// as a multipolygon). The value is the SQL literal.
struct LyingBlob {
    std::string name, table, blob;
};

std::vector<LyingBlob> lying_blobs(SqliteWithQuillet& conn, bool gpkg)
{
    std::vector<LyingBlob> out;
    const std::string polygon = "ST_PolyFromText('POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))', 4326)";
    auto size = [](size_t n) { return [n](std::vector<unsigned char>& b) { b.resize(n); }; };
    out.push_back({gpkg ? "polygon cut by 8 bytes" : "native polygon cut by 8 bytes", "mp",
                   edited(conn, polygon, [](std::vector<unsigned char>& b) { b.resize(b.size() - 8); })});
    if (gpkg) {
        // Header flagged empty, WKB POINT (3 4); header not flagged, WKB MULTIPOLYGON EMPTY.
        out.push_back({"flagged empty holding a point", "t",
                       "x'47500011E6100000010100000000000000000008400000000000001040'"});
        out.push_back({"empty multipolygon not flagged", "mp", "x'47500001E6100000010600000000000000'"});
    } else {
        out.push_back({"cut to 18 bytes", "mp", edited(conn, polygon, size(18))});
        out.push_back({"point count 3", "mp", edited(conn, polygon, [](std::vector<unsigned char>& b) { b[4] = 3; })});
        out.push_back({"point count 6 of 5", "mp", edited(conn, polygon, [](std::vector<unsigned char>& b) { b[4] = 6; })});
        out.push_back({"cut to 40 bytes", "mp", edited(conn, polygon, size(40))});
        out.push_back({"SRID 3857, unknown kind", "mp", "x'64110f007ff8000000000000010000000000a08bbcf6d40b98c98692cd11'"});
        out.push_back({"SRID 4326, unknown kind", "mp", "x'64e610007ff8000000000000010000000000a08bbcf6d40b98c98692cd11'"});
    }
    return out;
}

struct Case {
    const char* name;
    bool native, geopackage;
    std::vector<Step> (*steps)(const Files& f, SqliteWithQuillet& conn);
};

std::vector<Step> S_attached(const Files& f, SqliteWithQuillet&)
{
    return {
        {1, "ATTACH '" + f.other + "' AS a", ""},
        {1, "INSERT INTO a.t(id, geom) VALUES (1, " + kLine + ")", refused("ST_GeomFromText", kKind)},
        {1, "INSERT INTO a.t(id, geom) VALUES (1, ST_Point(1, 2, " + f.foreign() + "))",
         refused("ST_Geometry", "mismatch in coordinate reference systems (4326 != " + f.foreign() + ")")},
        {1, "INSERT INTO a.t(id, geom) VALUES (1, ST_Point(7.4, 46.9, 4326))", ""},
        {1, "INSERT INTO a.mp(id, geom) VALUES (1, " + kSquare + ")", ""},
        {1, "SELECT ST_GeometryType(geom) FROM a.mp", "ST_MULTIPOLYGON"},
        {1, "SELECT count(*) FROM a." + std::string(f.gpkg ? "rtree_t_geom" : "st_spindex__t_geom"), "1"},
        // The same file under another name, and a file of the other form: the native blobs of a
        // native connection are not written into a GeoPackage column, nor the other way round.
        {1, "DETACH a", ""},
        {1, "ATTACH '" + f.other + "' AS b", ""},
        {1, "INSERT INTO b.t(id, geom) VALUES (2, " + kLine + ")", refused("ST_GeomFromText", kKind)},
        {1, "ATTACH '" + f.cross + "' AS c", ""},
        {1, "INSERT INTO c.t(id, geom) SELECT 2, geom FROM b.t",
         refused("ST_Geometry", f.gpkg ? "a GeoPackage geometry blob cannot be stored in a native geometry column"
                                       : "a native geometry blob cannot be stored in a GeoPackage column")},
        {1, "INSERT INTO t(id, geom) SELECT id, geom FROM c.t",
         refused("ST_Geometry", f.gpkg ? "a native geometry blob cannot be stored in a GeoPackage column"
                                       : "a GeoPackage geometry blob cannot be stored in a native geometry column")},
        // A GeoPackage connection converts a native table through well-known binary.
        {1, f.gpkg ? "INSERT INTO t(id, geom) SELECT id, ST_GeomFromWKB(ST_AsBinary(geom), ST_SRID(geom)) FROM c.t" : "",
         ""},
        {1, f.gpkg ? "SELECT ST_AsText(geom) FROM t" : "", f.gpkg ? "POINT ( 7.4 46.9)" : ""},
    };
}

std::vector<Step> S_other_connection(const Files& f, SqliteWithQuillet&)
{
    return {
        {2, "CREATE TABLE u(id INTEGER PRIMARY KEY, name TEXT)", ""},
        {2, "SELECT AddGeometryColumn(NULL, 'u', 'geom', 4326, 'point')", "3"},
        {2, "SELECT CreateSpatialIndex(NULL, 'u', 'geom', 'RTREEXY')", f.gpkg ? "0" : "3"},
        {1, "INSERT INTO u(id, geom) VALUES (1, " + kLine + ")", refused("ST_GeomFromText", kKind)},
        {1, "CREATE TABLE lines AS SELECT " + kLine + " AS g", ""},
        // A geometry made now, so that the copy below meets no value just made.
        {1, "SELECT ST_AsText(ST_Point(0, 0, 4326))", "POINT ( 0.0 0.0)"},
        {2, "UPDATE " + std::string(f.gpkg ? "gpkg_geometry_columns SET srs_id = 0 WHERE table_name" :
                                             "st_geometry_columns SET srid = 0 WHERE f_table_name") + " = 'mp'", ""},
        {1, "INSERT INTO u(id, geom) SELECT 2, g FROM lines", refused("ST_Geometry", kKind)},
        {1, "INSERT INTO mp(id, geom) VALUES (1, " + kSquare + ")",
         refused("ST_PolyFromText", "mismatch in coordinate reference systems (0 != 4326)")},
        {1, "INSERT INTO u(id, geom) VALUES (3, ST_Point(7.4, 46.9, 4326))", ""},
        {1, "SELECT count(*) FROM " + std::string(f.gpkg ? "rtree_u_geom" : "st_spindex__u_geom"), "1"},
        {2, "UPDATE " + std::string(f.gpkg ? "gpkg_geometry_columns SET srs_id = 4326 WHERE table_name" :
                                             "st_geometry_columns SET srid = 4326 WHERE f_table_name") + " = 'mp'", ""},
        {1, "BEGIN; INSERT INTO mp(id, geom) VALUES (1, " + kSquare + "); COMMIT", ""},
        {1, "DROP TABLE lines", ""},
    };
}

std::vector<Step> S_by_hand(const Files& f, SqliteWithQuillet&)
{
    std::vector<Step> steps;
    if (f.gpkg) {
        steps = {
            {1, "CREATE TABLE pts(id INTEGER PRIMARY KEY, shape POINT)", ""},
            {1, "INSERT INTO gpkg_contents(table_name, data_type, identifier, srs_id) VALUES ('pts', 'features', 'pts', "
                "4326)", ""},
            {1, "INSERT INTO gpkg_geometry_columns VALUES ('pts', 'shape', 'POINT', 4326, 0, 0)", ""},
        };
    } else {
        steps = {
            {1, "CREATE TABLE pts(id INTEGER PRIMARY KEY, shape BLOB)", ""},
            {1, "INSERT INTO st_geometry_columns(f_table_name, f_geometry_column, geometry_type, coord_dimension, srid, "
                "spatial_index_type) VALUES ('pts', 'shape', 1, 2, 4326, 'NONE')", ""},
        };
    }
    steps.push_back({1, "INSERT INTO pts(id, shape) VALUES (1, ST_PointFromText('POINT Z (1 2 3)', 4326))", ""});
    steps.push_back({1, "SELECT ST_AsText(shape) FROM pts", "POINT ( 1.0 2.0)"});
    steps.push_back({1, "INSERT INTO pts(id, shape) VALUES (2, " + kLine + ")", refused("ST_GeomFromText", kKind)});
    steps.push_back({2, "INSERT INTO pts(id, shape) VALUES (2, " + kLine + ")", refused("ST_GeomFromText", kKind)});
    return steps;
}

std::vector<Step> S_rolled_back(const Files& f, SqliteWithQuillet&)
{
    const std::string catalog = f.gpkg ? "gpkg_geometry_columns" : "st_geometry_columns";
    const std::string where = f.gpkg ? " WHERE table_name = 't'" : " WHERE f_table_name = 't'";
    const std::string to_line = f.gpkg ? "geometry_type_name = 'LINESTRING'" : "geometry_type = 2";
    std::vector<Step> steps;
    for (const std::string& change : {"UPDATE " + catalog + " SET " + to_line + where, "DELETE FROM " + catalog + where}) {
        for (const std::string end : {"ROLLBACK TO s; RELEASE s", "ROLLBACK"}) {
            const bool savepoint = end != "ROLLBACK";
            steps.push_back({1, std::string(savepoint ? "SAVEPOINT s" : "BEGIN"), ""});
            steps.push_back({1, change, ""});
            steps.push_back({1, "INSERT INTO t(id, geom) VALUES (1, " + kLine + ")", ""});
            steps.push_back({1, end, ""});
            steps.push_back({1, "INSERT INTO t(id, geom) VALUES (1, " + kLine + ")", refused("ST_GeomFromText", kKind)});
            steps.push_back({1, "SELECT count(*) FROM t", "0"});
        }
    }
    return steps;
}

std::vector<Step> S_made_again(const Files& f, SqliteWithQuillet&)
{
    const std::string lost = refused(
        "ST_Geometry", "the spatial index of t.geom lost its triggers when the table was made again; run SELECT "
                       "DropSpatialIndex(NULL, 't', 'geom') and SELECT CreateSpatialIndex(NULL, 't', 'geom', 'RTREEXY') "
                       "to write the column");
    const std::string index = f.gpkg ? "0" : "1";
    return {
        {1, "INSERT INTO t(id, geom) VALUES (1, ST_Point(7.4, 46.9, 4326))", ""},
        {1, "DROP TABLE t; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, geom " + std::string(f.gpkg ? "POINT" : "BLOB") +
                ")", ""},
        {1, "INSERT INTO t(id, geom) VALUES (1, " + kLine + ")", lost},
        {2, "INSERT INTO t(id, geom) VALUES (1, ST_Point(7.4, 46.9, 4326))", lost},
        {1, "SELECT DropSpatialIndex(NULL, 't', 'geom')", index},
        {1, "SELECT CreateSpatialIndex(NULL, 't', 'geom', 'RTREEXY')", index},
        {1, "INSERT INTO t(id, geom) VALUES (1, " + kLine + ")", refused("ST_GeomFromText", kKind)},
        {2, "INSERT INTO t(id, geom) VALUES (2, ST_Point(7.4, 46.9, 4326))", ""},
        {1, "SELECT count(*) FROM " + std::string(f.gpkg ? "rtree_t_geom" : "st_spindex__t_geom"), "1"},
        {1, "DROP TABLE mp; CREATE TABLE mp(id INTEGER PRIMARY KEY, geom " + std::string(f.gpkg ? "MULTIPOLYGON" : "BLOB") +
                ")", ""},
        {1, "INSERT INTO mp(id, geom) VALUES (1, ST_Point(7.4, 46.9, 4326))", refused("ST_Geometry", kKind)},
        {1, "INSERT INTO mp(id, geom) VALUES (1, " + kSquare + ")", ""},
        {1, "SELECT ST_GeometryType(geom) FROM mp", "ST_MULTIPOLYGON"},
    };
}

std::vector<Step> S_lying_blobs(const Files& f, SqliteWithQuillet& conn)
{
    std::vector<Step> steps;
    // Each blob is refused with the reason; the expected texts are listed by name.
    for (const LyingBlob& b : lying_blobs(conn, f.gpkg))
        steps.push_back({1, "INSERT INTO " + b.table + "(id, geom) VALUES (1, " + b.blob + ")", b.name});
    steps.push_back({1, "SELECT count(*) FROM t UNION ALL SELECT count(*) FROM mp", "0\n0"});
    return steps;
}

std::vector<Step> S_layer_writes(const Files& f, SqliteWithQuillet&)
{
    const std::string in = f.gpkg ? "temp." : "";
    return {
        {1, "CREATE VIRTUAL TABLE " + in + "v USING ST_VOGR('" + f.layer + "', 'pts')", ""},
        {1, "CREATE VIRTUAL TABLE " + in + "a USING ST_VOGR('" + f.layer + "', 'areas')", ""},
        {1, "INSERT INTO v(name, geom) VALUES ('x', ST_Point(1, 2, " + f.foreign() + "))",
         "ERROR: ST_VOGR: mismatch in coordinate reference systems (4326 != " + f.foreign() + ")"},
        {1, "INSERT INTO v(name, geom) VALUES ('z', ST_PointFromText('POINT Z (1 2 3)', 4326))", ""},
        {1, "INSERT INTO v(name, geom) VALUES ('one', ST_GeomFromText('MULTIPOINT (5 6)', 4326))", ""},
        {1, "INSERT INTO v(name, geom) VALUES ('two', ST_GeomFromText('MULTIPOINT (5 6, 7 8)', 4326))",
         "ERROR: Geometry of 2 parts does not fit the POINT layer of column geom of v."},
        {1, "INSERT INTO v(name, geom) VALUES ('l', " + kLine + ")",
         "ERROR: Geometry of type LINESTRING does not match the geometry type MULTIPOINT of column geom of v."},
        {1, "INSERT INTO a(name, geom) VALUES ('p', ST_PolyFromText('POLYGON ((1 1, 2 1, 2 2, 1 1))', 4326))", ""},
        {1, "DROP TABLE " + in + "v; DROP TABLE " + in + "a", ""},
    };
}

std::vector<Step> S_upsert(const Files& f, SqliteWithQuillet&)
{
    const std::string upsert = " ON CONFLICT(id) DO UPDATE SET geom = excluded.geom";
    const std::string rtree = f.gpkg ? "rtree_t_geom" : "st_spindex__t_geom";
    return {
        {1, "INSERT INTO t(id, geom) VALUES (1, ST_Point(1, 2, 4326))" + upsert, ""},
        {1, "INSERT INTO t(id, geom) VALUES (1, ST_Point(5, 6, 4326))" + upsert, ""},
        {1, "SELECT minx, maxy FROM " + rtree, "5.0|6.0"},
        {1, "INSERT INTO t(id, geom) VALUES (1, " + kLine + ")" + upsert, refused("ST_GeomFromText", kKind)},
        {1, "INSERT INTO t(id, geom) VALUES (1, NULL)" + upsert, ""},
        {1, "SELECT count(*) FROM " + rtree, "0"},
    };
}

std::vector<Step> S_temp_table(const Files&, SqliteWithQuillet&)
{
    return {
        {1, "CREATE TEMP TABLE t(id INTEGER PRIMARY KEY, name TEXT, geom BLOB)", ""},
        {1, "CREATE TEMP TABLE mp(id INTEGER PRIMARY KEY, name TEXT)", ""},
        {1, "INSERT INTO main.t(id, geom) VALUES (1, ST_Point(7.4, 46.9, 4326))", ""},
        {1, "INSERT INTO main.t(id, geom) VALUES (2, " + kLine + ")", refused("ST_GeomFromText", kKind)},
        {1, "INSERT INTO main.mp(id, geom) VALUES (1, " + kSquare + ")", ""},
        {1, "UPDATE main.mp SET geom = " + kSquare, ""},
        {1, "SELECT ST_GeometryType(geom) FROM main.mp", "ST_MULTIPOLYGON"},
        {1, "INSERT INTO t(id, geom) VALUES (1, " + kLine + ")", ""},
        {1, "SELECT count(*) FROM temp.t UNION ALL SELECT count(*) FROM temp.mp", "1\n0"},
        {1, "DROP TABLE temp.t; DROP TABLE temp.mp", ""},
    };
}

std::vector<Step> S_index_elsewhere(const Files& f, SqliteWithQuillet&)
{
    const std::string made = f.gpkg ? "0" : "2";
    return {
        {1, "INSERT INTO mp(id, geom) VALUES (1, " + kSquare + ")", ""},
        {2, "SELECT CreateSpatialIndex(NULL, 'mp', 'geom', 'RTREEXY')", made},
        {1, "INSERT INTO mp(id, geom) VALUES (2, " + kSquare + ")", ""},
        {1, "SELECT count(*) FROM " + std::string(f.gpkg ? "rtree_mp_geom" : "st_spindex__mp_geom"), "2"},
        {2, "SELECT DropSpatialIndex(NULL, 'mp', 'geom')", made},
        {1, "INSERT INTO mp(id, geom) VALUES (3, " + kSquare + ")", ""},
        {2, "SELECT DropGeometryMetadata(NULL, 't') > 0", "1"},
        {1, "INSERT INTO t(id, geom) VALUES (1, ST_Point(7.4, 46.9, 4326))", ""},
        {1, "SELECT count(*), group_concat(ST_GeometryType(geom)) FROM mp", "3|ST_MULTIPOLYGON,ST_MULTIPOLYGON,ST_MULTIPOLYGON"},
    };
}

// A schema change that would leave a registered column behind its catalog is refused with the
// reason and the function that makes it; other changes of the table go through, and the catalog
// function renames the table with its checks and index.
std::vector<Step> S_schema_changes(const Files& f, SqliteWithQuillet&)
{
    const std::string refused_by = "ERROR: error in trigger ST_Geometry: ";
    const std::string tail = ": no such column: OLD.ALTER TABLE refused";
    const std::string unregister = "; SELECT DropGeometryMetadata(NULL, 'mp') unregisters it first";
    const std::string rtree = f.gpkg ? "rtree_parcels_geom" : "st_spindex__parcels_geom";
    return {
        {1, "ALTER TABLE mp RENAME TO areas",
         refused_by + "main.mp holds the registered geometry column geom; SELECT RenameGeometryTable(NULL, 'mp', "
                      "'areas') renames it with its catalog rows, checks and index after rename" + tail},
        {1, "ALTER TABLE main.\"MP\" RENAME COLUMN geom TO g",
         refused_by + "main.mp.geom is a registered geometry column, which no function renames" + unregister + tail},
        {1, "ALTER TABLE mp DROP COLUMN geom", refused_by + "main.mp.geom is a registered geometry column" + unregister + tail},
        {2, "ALTER TABLE t DROP COLUMN geom",
         refused_by + "main.t.geom is a registered geometry column; SELECT DropGeometryMetadata(NULL, 't') "
                      "unregisters it first" + tail},
        {1, "ALTER TABLE mp RENAME COLUMN name TO label", ""},
        {1, "ALTER TABLE mp ADD COLUMN note TEXT", ""},
        {1, "ALTER TABLE mp DROP COLUMN note", ""},
        {1, "INSERT INTO mp(id, geom) VALUES (1, " + kSquare + ")", ""},
        {1, "INSERT INTO mp(id, geom) VALUES (2, " + kLine + ")", refused("ST_GeomFromText", kKind)},
        // Inside a transaction the refusal takes back the statement only.
        {1, "BEGIN; INSERT INTO mp(id, geom) VALUES (3, " + kSquare + ")", ""},
        {1, "ALTER TABLE t RENAME TO parcels",
         refused_by + "main.t holds the registered geometry column geom; SELECT RenameGeometryTable(NULL, 't', "
                      "'parcels') renames it with its catalog rows, checks and index after rename" + tail},
        {1, "COMMIT", ""},
        {1, "SELECT RenameGeometryTable(NULL, 't', 'parcels')", "1"},
        {2, "INSERT INTO parcels(id, geom) VALUES (1, " + kLine + ")", refused("ST_GeomFromText", kKind)},
        {1, "INSERT INTO parcels(id, geom) VALUES (1, ST_Point(5, 5, 4326))", ""},
        {1, "SELECT count(*) FROM " + rtree, "1"},
        {1, "SELECT count(*) FROM mp", "2"},
        {1, "SELECT count(*) FROM temp.sqlite_master WHERE name LIKE 'ST!_Geometry%' ESCAPE '!'", "0"},
        // Unregistered first, the column goes.
        {1, "SELECT DropGeometryMetadata(NULL, 'mp') > 0", "1"},
        {1, "ALTER TABLE mp DROP COLUMN geom", ""},
    };
}

// Columns registered by hand that the checks cannot rewrite: a generated column and a column of
// a WITHOUT ROWID table take what fits as it is and refuse the rest with the reason; neither
// can be registered by AddGeometryColumn nor indexed.
std::vector<Step> S_unrewritable(const Files& f, SqliteWithQuillet&)
{
    const std::string register_sql =
        f.gpkg ? "INSERT INTO gpkg_contents(table_name, data_type, identifier, srs_id) VALUES ('$', 'features', '$', "
                 "4326); INSERT INTO gpkg_geometry_columns VALUES ('$', 'geom', 'MULTIPOLYGON', 4326, 0, 0)"
               : "INSERT INTO st_geometry_columns(f_table_name, f_geometry_column, geometry_type, coord_dimension, "
                 "srid, spatial_index_type) VALUES ('$', 'geom', 6, 2, 4326, 'NONE')";
    auto registered = [&](const std::string& table) {
        std::string sql = register_sql;
        for (size_t at; (at = sql.find('$')) != std::string::npos;) sql.replace(at, 1, table);
        return sql;
    };
    const std::string type = f.gpkg ? "MULTIPOLYGON" : "BLOB";
    const std::string rewrite = "takes this value only rewritten in the column's shape (its multi kind, z and m, SRID), ";
    const std::string square = "'POLYGON ((7.40 46.90, 7.41 46.90, 7.41 46.91, 7.40 46.90))'";
    const std::string multi = "'MULTIPOLYGON (((7.40 46.90, 7.41 46.90, 7.41 46.91, 7.40 46.90)))'";
    return {
        {1, "CREATE TABLE g(id INTEGER PRIMARY KEY, wkt TEXT, geom " + type +
                " GENERATED ALWAYS AS (ST_GeomFromText(wkt, 4326)) STORED)", ""},
        {1, "SELECT AddGeometryColumn(NULL, 'g', 'geom', 4326, 'multipolygon')",
         "ERROR: AddGeometryColumn: geom of main.g is a generated column; a geometry column holds the values written "
         "into it"},
        {1, registered("g"), ""},
        {1, "SELECT CreateSpatialIndex(NULL, 'g', 'geom', 'RTREEXY')",
         "ERROR: CreateSpatialIndex: Column main.g.geom is a generated column: its index would keep the box of the "
         "value first written when the columns it is computed from change."},
        {1, "INSERT INTO g(wkt) VALUES ('LINESTRING (0 0, 1 1)')", refused("ST_GeomFromText", kKind)},
        {1, "INSERT INTO g(wkt) VALUES (" + square + ")",
         "ERROR: ST_Geometry: g.geom " + rewrite + "which a generated column does not allow; make its expression "
         "yield that shape"},
        {1, "INSERT INTO g(id, wkt) VALUES (1, " + multi + ")", ""},
        {2, "UPDATE g SET wkt = 'POINT (5 5)'", refused("ST_GeomFromText", kKind)},
        {1, "SELECT count(*), ST_GeometryType(geom) FROM g", "1|ST_MULTIPOLYGON"},
        {1, "CREATE TABLE w(id INTEGER PRIMARY KEY, name TEXT) WITHOUT\nROWID", ""},
        {1, "SELECT AddGeometryColumn(NULL, 'w', 'geom', 4326, 'point')",
         "ERROR: WITHOUT ROWID tables may not have geometry columns."},
        {1, "CREATE TABLE wr(id INTEGER PRIMARY KEY, geom " + type + ") WITHOUT ROWID", ""},
        {1, registered("wr"), ""},
        {1, "INSERT INTO wr(id, geom) VALUES (1, NULL)", ""},
        {2, "INSERT INTO wr(id, geom) VALUES (2, ST_MPolyFromText(" + multi + ", 4326))", ""},
        {1, "INSERT INTO wr(id, geom) VALUES (3, " + kLine + ")", refused("ST_GeomFromText", kKind)},
        {1, "INSERT INTO wr(id, geom) VALUES (3, " + kSquare + ")",
         "ERROR: ST_Geometry: wr.geom " + rewrite + "which a WITHOUT ROWID table does not allow; write the value in "
         "that shape"},
        {1, "SELECT CreateSpatialIndex(NULL, 'wr', 'geom', 'RTREEXY')",
         "ERROR: CreateSpatialIndex: Table main.wr is a WITHOUT ROWID table: the index keys its boxes on the row id."},
        {1, "SELECT count(*) FROM wr", "2"},
        {1, "SELECT DropGeometryMetadata(NULL, 'g') > 0, DropGeometryMetadata(NULL, 'wr') > 0", "1|1"},
        {1, "DROP TABLE g; DROP TABLE w; DROP TABLE wr", ""},
    };
}

// Columns declared with a collection or a curved type take their kind and the kinds below it in
// the simple-features hierarchy, a single part as its multi kind where the column takes that,
// and nothing else: on a GeoPackage each declared type (the curved ones registered as GDAL
// registers them), on a native file the collection kind 7.
std::vector<Step> S_declared_kinds(const Files& f, SqliteWithQuillet&)
{
    // The values written: a point, a line, a polygon, a multipoint, a multipolygon and (a
    // GeoPackage blob) a collection of one point; with the function each is reported by.
    const std::pair<std::string, std::string> values[] = {
        {"ST_Point(1, 2, 4326)", "ST_Geometry"},
        {kLine, "ST_GeomFromText"},
        {"ST_PolyFromText('POLYGON ((1 1, 2 1, 2 2, 1 1))', 4326)", "ST_PolyFromText"},
        {"ST_GeomFromText('MULTIPOINT (1 2, 3 4)', 4326)", "ST_GeomFromText"},
        {"ST_GeomFromText('MULTIPOLYGON (((1 1, 2 1, 2 2, 1 1)))', 4326)", "ST_GeomFromText"},
        {"x'47500001E61000000107000000010000000101000000000000000000F03F0000000000000040'", "ST_Geometry"},
    };
    // Each declared type and what it stores of each value in turn ("-" refused).
    struct Declared {
        const char* type;
        int native_code;  // 0: GeoPackage only
        const char* stored[6];
    };
    const char* mpt = "ST_MULTIPOINT";
    const char* mln = "ST_MULTILINESTRING";
    const char* mpl = "ST_MULTIPOLYGON";
    const char* ln = "ST_LINESTRING";
    const char* pl = "ST_POLYGON";
    const Declared declared[] = {
        // A collection of one point is stored as written and reads as a multipoint (a value no
        // column stores would be marked "!").
        {"GEOMETRYCOLLECTION", 7, {mpt, mln, mpl, mpt, mpl, mpt}},
        {"CURVEPOLYGON", 0, {"-", "-", pl, "-", "-", "-"}},
        {"SURFACE", 0, {"-", "-", pl, "-", "-", "-"}},
        {"MULTISURFACE", 0, {"-", "-", mpl, "-", mpl, "-"}},
        {"CURVE", 0, {"-", ln, "-", "-", "-", "-"}},
        {"MULTICURVE", 0, {"-", mln, "-", "-", "-", "-"}},
        {"CIRCULARSTRING", 0, {"-", "-", "-", "-", "-", "-"}},
        {"COMPOUNDCURVE", 0, {"-", "-", "-", "-", "-", "-"}},
    };
    std::vector<Step> steps;
    int n = 0;
    for (const Declared& d : declared) {
        if (!f.gpkg && !d.native_code) continue;
        const std::string table = "k" + std::to_string(++n);
        if (f.gpkg) {
            steps.push_back({1, "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, geom " + d.type + ")", ""});
            steps.push_back({1, "INSERT INTO gpkg_contents(table_name, data_type, identifier, srs_id) VALUES ('" + table +
                                    "', 'features', '" + table + "', 4326)", ""});
            steps.push_back({1, "INSERT INTO gpkg_geometry_columns VALUES ('" + table + "', 'geom', '" + d.type +
                                    "', 4326, 0, 0)", ""});
            if (std::string(d.type) != "GEOMETRYCOLLECTION")
                steps.push_back({1, "INSERT INTO gpkg_extensions VALUES ('" + table + "', 'geom', 'gpkg_geom_" + d.type +
                                        "', 'http://www.geopackage.org/spec120/#extension_geometry_types', "
                                        "'read-write')", ""});
        } else {
            steps.push_back({1, "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, geom BLOB)", ""});
            steps.push_back({1, "INSERT INTO st_geometry_columns(f_table_name, f_geometry_column, geometry_type, "
                                "coord_dimension, srid, spatial_index_type) VALUES ('" + table + "', 'geom', " +
                                    std::to_string(d.native_code) + ", 2, 4326, 'NONE')", ""});
        }
        std::string stored;
        for (int i = 0; i < 6; ++i) {
            // The collection is a GeoPackage blob: the native form has none of its own to write.
            if (!f.gpkg && i == 5) continue;
            const bool unread = std::string(d.stored[i]) == "!";
            const bool taken = std::string(d.stored[i]) != "-" && !unread;
            // A column that takes polygons says why it refuses a multipolygon that was read.
            const bool multi_in_polygon = i == 4 && std::string(d.stored[2]) == pl;
            const std::string why = multi_in_polygon ? kKind + kMultiInPolygon : kKind;
            steps.push_back({1, "INSERT INTO " + table + "(geom) VALUES (" + values[i].first + ")",
                             unread ? "ERROR: " + values[i].second +
                                          ": the geometry blob does not read whole (Invalid entity type) and cannot "
                                          "be stored in a geometry column"
                             : taken ? ""
                                     : refused(values[i].second, why)});
            if (taken) stored += (stored.empty() ? "" : ",") + std::string(d.stored[i]);
        }
        steps.push_back({1, "SELECT ifnull(group_concat(ST_GeometryType(geom)), '') FROM (SELECT geom FROM " + table +
                                " ORDER BY id)", stored});
    }
    return steps;
}

// A value stored in another shape shows the application's triggers the insert or update that
// wrote it, and nothing more: the rewrite is no update to them, and the index holds the box of
// the value written.
std::vector<Step> S_application_triggers(const Files& f, SqliteWithQuillet&)
{
    const std::string rtree = f.gpkg ? "rtree_mp_geom" : "st_spindex__mp_geom";
    const std::string id = f.gpkg ? "id" : "pkid";
    return {
        {1, "CREATE TABLE log(e); CREATE TRIGGER mp_insert AFTER INSERT ON mp BEGIN INSERT INTO log VALUES ('insert|' || "
            "NEW.id || '|' || ST_GeometryType(NEW.geom)); END; CREATE TRIGGER mp_update AFTER UPDATE ON mp BEGIN INSERT "
            "INTO log VALUES ('update|' || NEW.id); END", ""},
        {1, "SELECT CreateSpatialIndex(NULL, 'mp', 'geom', 'RTREEXY') >= 0", "1"},
        {1, "INSERT INTO mp(id, geom) VALUES (1, " + kSquare + ")", ""},
        {1, "INSERT INTO mp(id, geom) SELECT 2, " + kSquare + " UNION ALL SELECT 3, " + kSquare, ""},
        {1, "UPDATE mp SET geom = ST_PolyFromText('POLYGON ((8 47, 9 47, 9 48, 8 47))', 4326) WHERE id = 1", ""},
        {1, "SELECT group_concat(e, ',') FROM log",
         "insert|1|ST_POLYGON,insert|2|ST_POLYGON,insert|3|ST_POLYGON,update|1"},
        {1, "SELECT group_concat(ST_GeometryType(geom)) FROM mp", "ST_MULTIPOLYGON,ST_MULTIPOLYGON,ST_MULTIPOLYGON"},
        {1, "SELECT " + id + ", printf('%.2f|%.2f', minx, maxy) FROM " + rtree + " ORDER BY " + id,
         "1|8.00|48.00\n2|7.40|46.91\n3|7.40|46.91"},
        {1, "DROP TABLE log", ""},
    };
}

const Case kCases[] = {
    {"1 attached after loading", true, true, S_attached},
    {"2 registered by another connection", true, true, S_other_connection},
    {"3 registered by hand", true, true, S_by_hand},
    {"4 catalog change rolled back", true, true, S_rolled_back},
    {"5 table made again", true, true, S_made_again},
    {"6 blobs that do not read whole", true, true, S_lying_blobs},
    {"7 writes into a GeoPackage layer", true, true, S_layer_writes},
    {"8 UPSERT", true, false, S_upsert},
    {"9 TEMP table of the same name", true, true, S_temp_table},
    {"10 index made and dropped elsewhere", true, true, S_index_elsewhere},
    {"11 schema changes of a registered table", true, true, S_schema_changes},
    {"12 columns whose rows cannot be rewritten", true, true, S_unrewritable},
    {"13 collection and curved kinds", true, true, S_declared_kinds},
    {"14 application triggers", true, true, S_application_triggers},
};

// What case 6 answers for each blob, by name.
std::string S_blob_answer(const std::string& what)
{
    const std::pair<const char*, const char*> answers[] = {
        {"polygon cut by 8 bytes", "the geometry blob does not read whole (Geometry blob is truncated) and cannot be stored in a geometry column"},
        {"native polygon cut by 8 bytes", "the geometry blob does not read whole (Invalid shape) and cannot be stored in a geometry column"},
        {"flagged empty holding a point", "the geometry blob is flagged empty but holds a geometry; it cannot be stored in a geometry column"},
        {"empty multipolygon not flagged", "the geometry blob holds an empty geometry without the empty flag; it cannot be stored in a geometry column"},
        {"cut to 18 bytes", "the geometry blob does not read whole (Invalid shape) and cannot be stored in a geometry column"},
        {"point count 3", "the geometry blob does not read whole (Invalid shape) and cannot be stored in a geometry column"},
        {"point count 6 of 5", "the geometry blob does not read whole (Invalid shape) and cannot be stored in a geometry column"},
        {"cut to 40 bytes", "the geometry blob does not read whole (Invalid shape) and cannot be stored in a geometry column"},
        {"SRID 3857, unknown kind", "mismatch in coordinate reference systems (4326 != 3857)"},
        {"SRID 4326, unknown kind", "the geometry blob does not read whole (Invalid shape) and cannot be stored in a geometry column"},
    };
    for (const auto& [name, text] : answers)
        if (what == name) return refused("ST_Geometry", text);
    return what;
}

// GDAL's validator, with and without -k, on each file, GDAL's reader through every feature of
// every layer (in one process), and ogrinfo on each file: their complaints.
std::string S_gdal_complaints(const std::vector<std::string>& files)
{
    const std::string script =
        "import sys\n"
        "from osgeo import gdal, ogr\n"
        "from osgeo_utils.samples import validate_gpkg as v\n"
        "def complain(kind, code, message):\n"
        "    print(kind, message)\n"
        "gdal.PushErrorHandler(complain)\n"
        "for f in sys.argv[1:]:\n"
        "    try:\n        v.check(f)\n    except Exception as e:\n        print(f, e)\n"
        "    for req, msg in v.check(f, abort_at_first_error=False):\n        print(f, req, msg)\n"
        "    source = ogr.Open(f)\n"
        "    for layer in source:\n"
        "        for feature in layer:\n"
        "            feature.GetGeometryRef()\n";
    std::string command = "/usr/bin/python3 -c '" + script + "'", names;
    for (const std::string& f : files) names += " '" + f + "'";
    // And ogrinfo itself on each: the lines of its complaints.
    return qtest::command_output(command + names + " 2>&1") +
           qtest::command_output("for f in" + names + "; do ogrinfo -ro -al -q \"$f\" 2>&1 | grep -E 'ERROR|Unable' "
                                 "| sed \"s|^|$f: |\"; done");
}

}  // namespace reach

TEST(ColumnChecks, WhatAColumnDeclaresHoldsInEveryConnection)
{
    using namespace reach;
    ScratchDir dir;
    // The files of each case are copies of these.
    const std::string templates[2][2] = {{dir.file("plain.db"), dir.file("seeded.db")},
                                         {dir.file("plain.gpkg"), dir.file("seeded.gpkg")}};
    for (const bool gpkg : {false, true})
        for (const bool seed : {false, true}) make_file(templates[gpkg][seed], gpkg, seed);
    const std::string layers = dir.file("layers.gpkg");
    make_layers(dir, layers);
    if (::testing::Test::HasFatalFailure()) return;
    auto copy = [](const std::string& from, const std::string& to) { std::filesystem::copy_file(from, to); };
    // The GeoPackages validated at the end: the templates, and each copy a case changed.
    std::vector<std::string> geopackages = {templates[1][0], templates[1][1], layers};
    for (const Case& c : kCases) {
        for (const bool gpkg : {false, true}) {
            if (!(gpkg ? c.geopackage : c.native)) continue;
            const std::string tag = std::string(c.name).substr(0, std::string(c.name).find(' ')) + (gpkg ? "g" : "n");
            Files f{gpkg, dir.file(tag + "_main" + (gpkg ? ".gpkg" : ".db")), dir.file(tag + "_other" + (gpkg ? ".gpkg" : ".db")),
                    dir.file(tag + "_cross" + (gpkg ? ".db" : ".gpkg")), dir.file(tag + "_layer.gpkg")};
            copy(templates[gpkg][0], f.main);
            copy(templates[gpkg][0], f.other);
            copy(templates[!gpkg][1], f.cross);
            copy(layers, f.layer);
            SqliteWithQuillet one(f.main.c_str()), two(f.main.c_str());
            ASSERT_TRUE(one.loaded() && two.loaded());
            for (SqliteWithQuillet* conn : {&one, &two}) ASSERT_EQ(exec(*conn, "PRAGMA synchronous = OFF"), "");
            for (const Step& s : c.steps(f, one)) {
                if (s.sql.empty()) continue;
                SqliteWithQuillet& conn = s.connection == 1 ? one : two;
                const bool rows = s.sql.rfind("SELECT", 0) == 0 || s.sql.rfind("PRAGMA", 0) == 0;
                EXPECT_EQ(rows ? conn.query(s.sql) : exec(conn, s.sql), S_blob_answer(s.want))
                    << c.name << (gpkg ? " / GeoPackage" : " / native") << " / connection " << s.connection << "\n" << s.sql;
            }
            auto bytes = [](const std::string& path) {
                std::ifstream in(path, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            };
            const std::pair<std::string, std::string> made[] = {
                {f.main, templates[gpkg][0]}, {f.other, templates[gpkg][0]}, {f.cross, templates[!gpkg][1]},
                {f.layer, layers}};
            for (const auto& [file, from] : made)
                if (file.compare(file.size() - 5, 5, ".gpkg") == 0 && bytes(file) != bytes(from))
                    geopackages.push_back(file);
        }
    }
    EXPECT_GE(geopackages.size(), 12u);
    EXPECT_EQ(S_gdal_complaints(geopackages), "");
}

// Registrations the statement hook meets only as schema changes: a catalog made and a column
// registered by hand inside one transaction; a column registered by another connection of a
// shared-cache database in memory; and, with a trace callback the application set after
// loading (which replaces the hook), a catalog change of another connection to a column already
// checked, which the check itself reads under the write lock.
TEST(ColumnChecks, RegistrationsTheHookMeetsOnlyAsSchemaChanges)
{
    using reach::kLine;
    const std::string kind = "ERROR: ST_GeomFromText: Generated geometry type doesn't match column";
    ScratchDir dir;
    for (const bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "GeoPackage" : "native");
        const std::string path = dir.file(gpkg ? "in_transaction.gpkg" : "in_transaction.db");
        SqliteWithQuillet c(path.c_str());
        ASSERT_TRUE(c.loaded());
        const std::string registration =
            gpkg ? "SELECT CreateGpkgTables(); INSERT INTO gpkg_contents(table_name, data_type, identifier, srs_id) "
                   "VALUES ('wells', 'features', 'wells', 4326); INSERT INTO gpkg_geometry_columns VALUES ('wells', "
                   "'geom', 'POINT', 4326, 0, 0)"
                 : "SELECT CreateOGCTables(); INSERT INTO st_geometry_columns(f_table_name, f_geometry_column, "
                   "geometry_type, coord_dimension, srid, spatial_index_type) VALUES ('wells', 'geom', 1, 2, 4326, 'NONE')";
        EXPECT_EQ(exec(c, "BEGIN; CREATE TABLE wells(id INTEGER PRIMARY KEY, geom BLOB); " + registration), "");
        EXPECT_EQ(exec(c, "INSERT INTO wells(geom) VALUES (" + kLine + ")"), kind);
        EXPECT_EQ(exec(c, "COMMIT"), "");
        EXPECT_EQ(exec(c, "INSERT INTO wells(geom) VALUES (" + kLine + ")"), kind);
        EXPECT_EQ(c.query("SELECT count(*) FROM wells"), "0");
    }
    {
        SCOPED_TRACE("shared cache");
        const std::string uri = "file:checks_shared_" + std::to_string(getpid()) + "?mode=memory&cache=shared";
        SqliteWithQuillet one(uri.c_str()), two(uri.c_str());
        ASSERT_TRUE(one.loaded() && two.loaded());
        EXPECT_EQ(one.query("SELECT CreateOGCTables()"), "3");
        EXPECT_EQ(two.query("CREATE TABLE t(id INTEGER PRIMARY KEY); SELECT AddGeometryColumn(NULL, 't', 'geom', 4326, "
                            "'point')"),
                  "1");
        EXPECT_EQ(exec(one, "INSERT INTO t(geom) VALUES (" + kLine + ")"), kind);
    }
    for (const bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "trace callback, GeoPackage" : "trace callback, native");
        const std::string path = dir.file(gpkg ? "traced.gpkg" : "traced.db");
        {
            SqliteWithQuillet c(path.c_str());
            EXPECT_EQ(c.query(std::string(gpkg ? "SELECT CreateGpkgTables(NULL, 'epsg')" : "SELECT CreateOGCTables()") +
                              "; CREATE TABLE mp(id INTEGER PRIMARY KEY); SELECT AddGeometryColumn(NULL, 'mp', 'geom', "
                              "4326, 'multipolygon')"),
                      gpkg ? "10\n1" : "3\n1");
        }
        SqliteWithQuillet one(path.c_str()), two(path.c_str());
        sqlite3_trace_v2(one.db(), SQLITE_TRACE_STMT, [](unsigned, void*, void*, void*) { return 0; }, nullptr);
        EXPECT_EQ(exec(one, "INSERT INTO mp(id, geom) VALUES (1, " + reach::kSquare + ")"), "");
        EXPECT_EQ(exec(two, std::string("UPDATE ") +
                                (gpkg ? "gpkg_geometry_columns SET srs_id = 3857 WHERE table_name = 'mp'"
                                      : "st_geometry_columns SET srid = 3857 WHERE f_table_name = 'mp'")),
                  "");
        EXPECT_EQ(exec(one, "INSERT INTO mp(id, geom) VALUES (2, " + reach::kSquare + ")"),
                  "ERROR: ST_PolyFromText: mismatch in coordinate reference systems (3857 != 4326)");
        EXPECT_EQ(exec(two, "DELETE FROM " + std::string(gpkg ? "gpkg_geometry_columns" : "st_geometry_columns")), "");
        EXPECT_EQ(exec(one, "INSERT INTO mp(id, geom) VALUES (3, " + kLine + ")"), "");
    }
}

// A catalog that is a view takes no watch: the refresh fails with SQLite's reason, which the
// checks made after it must not replace with the message of their own success.
TEST(ColumnChecks, CatalogThatIsAViewIsNamedInTheFailure)
{
    for (const bool gpkg : {false, true}) {
        SCOPED_TRACE(gpkg ? "GeoPackage" : "native");
        SqliteWithQuillet c;
        ASSERT_TRUE(c.loaded());
        const std::string catalog = gpkg ? "gpkg_geometry_columns" : "st_geometry_columns";
        ASSERT_EQ(exec(c, gpkg ? "SELECT CreateGpkgTables(); ALTER TABLE gpkg_geometry_columns RENAME TO base"
                               : "CREATE TABLE base(f_table_name, f_geometry_column, geometry_type, coord_dimension, "
                                 "srid, spatial_index_type)"),
                  "");
        ASSERT_EQ(exec(c, "CREATE VIEW " + catalog + " AS SELECT * FROM base"), "");
        EXPECT_EQ(c.query("SELECT RefreshGeometryColumnChecks()"),
                  "ERROR: RefreshGeometryColumnChecks failed with SQLite error 1:'cannot create AFTER trigger on view: "
                  "main." + catalog + "':[1]");
    }
}

// What a column's rewrite adds, read back by every reader: each kind of value, 2D, Z, M and ZM
// and empty, written into columns of its own kind, its multi kind and the geometry kind, each
// 2D, Z, M and ZM, in a native file and in a GeoPackage. A column with z gives a value without
// z the z 0; one with m gives a value without measures points without a measure (NaN in text
// and WKB, NULL from the measure functions). Each stored value reads back by text, by its WKB
// written and read again, by the z and m functions, and in the GeoPackage by GDAL.
namespace added {

// The z and m a value carries at (x, y): distinct at each point, so that one moved shows.
int z_at(int x, int y) { return 100 + x + 10 * y; }
int m_at(int x, int y) { return 200 + x + 10 * y; }

struct Kind {
    const char* word;      // the text's type word
    const char* column;    // the declared type of a column of the kind
    const char* multi;     // the declared type of its multi kind (null for a multi kind)
    const char* points;    // the value's coordinate list, x and y of each point
};

constexpr Kind kKinds[] = {
    {"POINT", "point", "multipoint", "(7 3)"},
    {"LINESTRING", "linestring", "multilinestring", "(1 2,3 4,5 2)"},
    {"POLYGON", "polygon", "multipolygon", "((0 0,8 0,8 8,0 8,0 0),(2 2,2 6,6 6,6 2,2 2))"},
    {"MULTIPOINT", "multipoint", nullptr, "(1 2,3 4)"},
    {"MULTILINESTRING", "multilinestring", nullptr, "((1 2,3 4),(5 6,7 8))"},
    {"MULTIPOLYGON", "multipolygon", nullptr, "(((0 0,4 0,4 4,0 0)),((10 10,14 10,14 14,10 10)))"},
};

struct Dims {
    const char* word;    // after the type word
    const char* suffix;  // after the declared type
    bool z, m;
};

constexpr Dims kDims[] = {{"", "", false, false}, {" Z", "z", true, false}, {" M", "m", false, true}, {" ZM", "zm", true, true}};

enum class Style { kInput, kOurs, kGdal };

// The coordinate list of a kind's points as STYLE writes it: each point with the z and m of a
// stored value of dimensions TARGET written with dimensions VALUE. MAX_Z and MAX_M receive the
// largest z and m stored ("NULL" where none: no array, or no point with a measure).
std::string S_points(const char* points, Style style, const Dims& value, const Dims& target, bool each_in_brackets,
                     std::string* max_z = nullptr, std::string* max_m = nullptr)
{
    std::string out;
    int high = -1;
    for (const char* p = points; *p;) {
        if (!isdigit(static_cast<unsigned char>(*p))) {
            out += *p++;
            continue;
        }
        char* end = nullptr;
        const int x = static_cast<int>(strtol(p, &end, 10));
        const int y = static_cast<int>(strtol(end, &end, 10));
        p = end;
        high = std::max(high, x + 10 * y);
        auto number = [style](int v) { return std::to_string(v) + (style == Style::kOurs ? ".0" : ""); };
        const std::string nan = style == Style::kGdal ? "nan" : "NaN";
        std::string point = number(x) + " " + number(y);
        const Dims& d = style == Style::kInput ? value : target;
        if (d.z) point += " " + (value.z ? number(z_at(x, y)) : number(0));
        if (d.m) point += " " + (value.m ? number(m_at(x, y)) : nan);
        if (style == Style::kOurs) point = " " + point;
        if (each_in_brackets) point = "(" + point + ")";
        out += point;
    }
    // z_at and m_at grow with x + 10 y.
    if (max_z) *max_z = !target.z ? "NULL" : value.z ? std::to_string(100 + high) + ".0" : "0.0";
    if (max_m) *max_m = target.m && value.m ? std::to_string(200 + high) + ".0" : "NULL";
    return out;
}

struct Row {
    std::string table, id, cell;
    std::string ours, gdal, max_z, max_m;
    bool point;
};

}  // namespace added

TEST(ColumnChecks, WhatARewriteAddsReadsEverywhere)
{
    using namespace added;
    ScratchDir dir;
    for (const bool gpkg : {false, true}) {
        const std::string path = dir.file(gpkg ? "added.gpkg" : "added.db");
        const std::string form = gpkg ? "GeoPackage" : "native";
        std::vector<Row> rows;
        {
            SqliteWithQuillet conn(path.c_str());
            ASSERT_TRUE(conn.loaded()) << conn.load_error();
            ASSERT_EQ(exec(conn, "PRAGMA synchronous = OFF"), "");
            ASSERT_EQ(conn.query(gpkg ? "SELECT CreateGpkgTables()" : "SELECT CreateOGCTables()").rfind("ERROR", 0),
                      std::string::npos);
            std::vector<std::string> tables;
            auto column = [&](const std::string& declared) {
                if (std::find(tables.begin(), tables.end(), declared) != tables.end()) return;
                tables.push_back(declared);
                ASSERT_EQ(exec(conn, "CREATE TABLE " + declared + "(id INTEGER PRIMARY KEY)"), "");
                ASSERT_EQ(conn.query("SELECT AddGeometryColumn(NULL, '" + declared + "', 'g', 4326, '" + declared + "')")
                              .rfind("ERROR", 0),
                          std::string::npos)
                    << declared;
            };
            int id = 0;
            for (const Kind& k : kKinds) {
                for (const char* base : {k.column, k.multi, "geometry"}) {
                    if (!base) continue;
                    const bool promoted = base == k.multi;
                    const std::string word = promoted ? std::string("MULTI") + k.word : k.word;
                    // A single line or polygon becomes the one member of its multi kind.
                    const bool wrap = promoted && std::string(k.word) != "POINT";
                    for (const Dims& t : kDims) {
                        const std::string declared = base + std::string(t.suffix);
                        column(declared);
                        if (::testing::Test::HasFatalFailure()) return;
                        for (int v = 0; v <= 4; ++v) {
                            const bool empty = v == 4;
                            const Dims& d = kDims[empty ? 0 : v];
                            Row r{declared, std::to_string(++id), "", "", "", "NULL", "NULL", word == "POINT"};
                            std::string input = std::string(k.word) + d.word + " ";
                            if (empty) {
                                input += "EMPTY";
                                r.ours = r.gdal = word + t.word + " EMPTY";
                            } else {
                                input += S_points(k.points, Style::kInput, d, t, false);
                                const bool multipoint = word == "MULTIPOINT";
                                const std::string ours = S_points(k.points, Style::kOurs, d, t, false, &r.max_z, &r.max_m);
                                const std::string gdal = S_points(k.points, Style::kGdal, d, t, multipoint);
                                r.ours = word + t.word + " " + (wrap ? "(" + ours + ")" : ours);
                                r.gdal = word + t.word + " " + (wrap ? "(" + gdal + ")" : gdal);
                            }
                            r.cell = form + " / " + input + " into " + declared;
                            EXPECT_EQ(exec(conn, "INSERT INTO " + declared + "(id, g) VALUES (" + r.id +
                                                     ", ST_GeomFromText('" + input + "', 4326))"),
                                      "")
                                << r.cell;
                            rows.push_back(r);
                        }
                    }
                }
            }
            for (const Row& r : rows) {
                const std::string from = " FROM " + r.table + " WHERE id = " + r.id;
                EXPECT_EQ(conn.query("SELECT ST_AsText(g), ST_AsText(ST_GeomFromWKB(ST_AsBinary(g), 4326)), "
                                     "quote(ST_MaxZ(g)), quote(ST_MaxM(g))" + from),
                          r.ours + "|" + r.ours + "|" + r.max_z + "|" + r.max_m)
                    << r.cell;
                if (r.point && r.ours.find("EMPTY") == std::string::npos) {
                    EXPECT_EQ(conn.query("SELECT quote(ST_Z(g)), quote(ST_M(g))" + from), r.max_z + "|" + r.max_m) << r.cell;
                }
            }
            // The value of the report, byte for byte: POINT (7 3) in a pointm column.
            EXPECT_EQ(conn.query("SELECT hex(g) FROM pointm ORDER BY id LIMIT 1"),
                      gpkg ? "47500001E610000001D10700000000000000001C400000000000000840000000000000F87F"
                           : "64E610000100000005010D000000000200008098B9B1D81780F8DFCABA1741")
                << form;
        }
        if (!gpkg) continue;
        // GDAL reads every row as the text above says, a point without a measure as nan.
        std::vector<std::string> names;
        for (const Row& r : rows)
            if (std::find(names.begin(), names.end(), r.table) == names.end()) names.push_back(r.table);
        std::string want, tables;
        for (const std::string& name : names) {
            tables += " " + name;
            for (const Row& r : rows)
                if (r.table == name) want += r.table + "|" + r.id + "|" + r.gdal + "\n";
        }
        const std::string script = "import sys\n"
                                   "from osgeo import ogr\n"
                                   "source = ogr.Open(sys.argv[1])\n"
                                   "for name in sys.argv[2:]:\n"
                                   "    for f in source.GetLayerByName(name):\n"
                                   "        print(name + \"|\" + str(f.GetFID()) + \"|\" + f.GetGeometryRef().ExportToIsoWkt())\n";
        EXPECT_EQ(qtest::command_output("/usr/bin/python3 -c '" + script + "' '" + path + "'" + tables + " 2>&1"), want);
    }
}

// A GeoPackage GDAL wrote with points without a measure (NaN m, and a box in the header): every
// reader reads them as points without a measure, and a column of ours takes a copy of them.
TEST(ColumnChecks, GdalPointsWithoutMeasureRead)
{
    ScratchDir dir;
    const std::string path = dir.file("gdal_m.gpkg");
    const std::string script = "import sys\n"
                               "from osgeo import ogr, osr\n"
                               "nan = float(\"nan\")\n"
                               "source = ogr.GetDriverByName(\"GPKG\").CreateDataSource(sys.argv[1])\n"
                               "srs = osr.SpatialReference()\n"
                               "srs.ImportFromEPSG(4326)\n"
                               "layer = source.CreateLayer(\"lines\", srs, ogr.wkbLineStringM)\n"
                               "g = ogr.Geometry(ogr.wkbLineStringM)\n"
                               "g.AddPointM(1, 2, nan)\n"
                               "g.AddPointM(3, 4, 5)\n"
                               "f = ogr.Feature(layer.GetLayerDefn())\n"
                               "f.SetGeometry(g)\n"
                               "layer.CreateFeature(f)\n"
                               "layer = source.CreateLayer(\"points\", srs, ogr.wkbPointZM)\n"
                               "g = ogr.Geometry(ogr.wkbPointZM)\n"
                               "g.AddPointZM(7, 3, 2, nan)\n"
                               "f = ogr.Feature(layer.GetLayerDefn())\n"
                               "f.SetGeometry(g)\n"
                               "layer.CreateFeature(f)\n";
    ASSERT_EQ(qtest::command_output("/usr/bin/python3 -c '" + script + "' '" + path + "' 2>&1"), "");
    SqliteWithQuillet conn(path.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    const std::pair<std::string, std::string> cases[] = {
        {"SELECT ST_AsText(geom), ST_AsText(ST_GeomFromWKB(ST_AsBinary(geom), 4326)), ST_MinM(geom), ST_MaxM(geom), "
         "ST_NumPoints(geom), ST_IsValid(geom), ST_MinX(geom) FROM lines",
         "LINESTRING M ( 1.0 2.0 NaN, 3.0 4.0 5.0)|LINESTRING M ( 1.0 2.0 NaN, 3.0 4.0 5.0)|5.0|5.0|2|1|1.0"},
        {"SELECT ST_AsText(geom), ST_AsText(ST_GeomFromWKB(ST_AsBinary(geom), 4326)), ST_Z(geom), quote(ST_M(geom)) "
         "FROM points",
         "POINT ZM ( 7.0 3.0 2.0 NaN)|POINT ZM ( 7.0 3.0 2.0 NaN)|2.0|NULL"},
        {"CREATE TABLE copies(id INTEGER PRIMARY KEY)", ""},
        {"SELECT AddGeometryColumn(NULL, 'copies', 'g', 4326, 'multilinestringm')", "3"},
        {"INSERT INTO copies(g) SELECT geom FROM lines", ""},
        {"SELECT ST_AsText(g) FROM copies", "MULTILINESTRING M (( 1.0 2.0 NaN, 3.0 4.0 5.0))"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(sql.rfind("SELECT", 0) == 0 ? conn.query(sql) : exec(conn, sql), want) << sql;
}

// GeoPackage blobs as other programs write them, empty and not, into a point column of 4326: a
// blob of another system is refused whether it holds a point or none; an empty blob of no system
// (srs_id 0 or -1) is stored as the column's, a point of no system is refused.
TEST(ColumnChecks, EmptyBlobsOfAnotherSystemAreRefused)
{
    SqliteWithQuillet conn(":memory:");
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(conn.query("SELECT CreateGpkgTables()").rfind("ERROR", 0), std::string::npos);
    ASSERT_EQ(exec(conn, "CREATE TABLE t(id INTEGER PRIMARY KEY)"), "");
    ASSERT_EQ(conn.query("SELECT AddGeometryColumn(NULL, 't', 'g', 4326, 'point')").rfind("ERROR", 0), std::string::npos);
    const std::string empty_wkb = "0101000000000000000000F87F000000000000F87F", point_wkb =
        "0101000000000000000000F03F0000000000000040";
    const std::string stored_empty = "47500011E6100000" + empty_wkb;
    const std::string mismatch = "ERROR: ST_Geometry: mismatch in coordinate reference systems (4326 != ";
    struct Case {
        const char* name;
        std::string blob, answer, stored;
    };
    const Case cases[] = {
        {"empty of 3857", "47500011110F0000" + empty_wkb, mismatch + "3857)", ""},
        {"point of 3857", "47500001110F0000" + point_wkb, mismatch + "3857)", ""},
        {"empty of 4326", stored_empty, "", stored_empty},
        {"empty of srs_id 0", "4750001100000000" + empty_wkb, "", stored_empty},
        {"empty of srs_id -1", "47500011FFFFFFFF" + empty_wkb, "", stored_empty},
        {"point of srs_id 0", "4750000100000000" + point_wkb, mismatch + "0)", ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(exec(conn, "DELETE FROM t"), "");
        EXPECT_EQ(exec(conn, "INSERT INTO t(id, g) VALUES (1, x'" + c.blob + "')"), c.answer) << c.name;
        EXPECT_EQ(conn.query("SELECT hex(g) FROM t"), c.stored) << c.name;
    }
}
