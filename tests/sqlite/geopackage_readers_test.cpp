// GeoPackages between this extension and GDAL: files we write (a bare catalog, one filled
// through our functions with spatial indexes while data-source tables are open on the
// connection, and the layout earlier versions wrote) read by GDAL's validator and ogrinfo;
// files GDAL writes (ogr2ogr, and a catalog of the standard's version 1.2 with a field domain)
// read by CheckGpkgMetadata; and ogr2ogr appending into a file of ours. Sources are written
// here and converted with ogr2ogr.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include "support/command_output.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

constexpr const char* kValidator = "/usr/bin/python3 -m osgeo_utils.samples.validate_gpkg";

// The layouts of gpkg_metadata and gpkg_data_column_constraints that earlier versions wrote.
constexpr const char* kEarlierLayout =
    "DROP TABLE gpkg_metadata; CREATE TABLE gpkg_metadata (id                    INTEGER CONSTRAINT m_pk PRIMARY KEY "
    "ASC                      AUTOINCREMENT NOT NULL UNIQUE,md_scope              TEXT NOT NULL DEFAULT 'dataset',"
    "md_standard_uri       TEXT NOT NULL,mime_type             TEXT NOT NULL DEFAULT 'text/xml',metadata              "
    "TEXT NOT NULL);"
    "DROP TABLE gpkg_data_column_constraints; CREATE TABLE gpkg_data_column_constraints (constraint_name TEXT NOT "
    "NULL,constraint_type TEXT NOT NULL /* 'range' || 'enum' | 'glob' */,value           TEXT,min             "
    "NUMERIC,minisinclusive  BOOLEAN,max             NUMERIC,maxisinclusive  BOOLEAN,description     TEXT,"
    "CONSTRAINT gdcc_ntv UNIQUE (constraint_name,constraint_type,value))";

class GeoPackageReaders : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
        dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("quillet_gpkg_readers_" + std::to_string(getpid())));
        std::filesystem::remove_all(*dir_);
        std::filesystem::create_directories(*dir_);
        std::ofstream(*dir_ / "wells.geojson")
            << R"({"type":"FeatureCollection","features":[)"
            << R"({"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Point","coordinates":[7.44,46.94]}},)"
            << R"({"type":"Feature","properties":{"name":"b"},"geometry":{"type":"Point","coordinates":[7.46,46.95]}}]})";
        std::ofstream(*dir_ / "owners.csv") << "id,owner\n1,town\n2,canton\n";
        ogr2ogr("wells.gpkg", "wells.geojson", "-nln wells");
        // A layer whose projection has no code: creating a table over it adds a system.
        ogr2ogr("local.gpkg", "wells.geojson",
                "-nln local -t_srs '+proj=tmerc +lat_0=0 +lon_0=15.5 +k=0.9996 +x_0=400000 +y_0=0 +ellps=GRS80 "
                "+units=m +no_defs'");
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*dir_);
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path(const std::string& name) { return (*dir_ / name).string(); }
    // Writes TO in the suite's fresh directory, or appends to it with the options to do so.
    static void ogr2ogr(const std::string& to, const std::string& from, const std::string& options)
    {
        const std::string command = "ogr2ogr " + options + " '" + path(to) + "' '" + path(from) + "' 2>&1";
        EXPECT_EQ(qtest::command_output(command), "") << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    }
    static std::unique_ptr<SqliteWithQuillet> open(const std::string& name)
    {
        auto conn = std::make_unique<SqliteWithQuillet>(path(name).c_str());
        EXPECT_TRUE(conn->loaded()) << conn->load_error();
        return conn;
    }
    // Runs SQL texts of one or more statements, each text checked.
    static void run(SqliteWithQuillet& conn, std::initializer_list<std::string> texts)
    {
        for (const std::string& sql : texts)
            ASSERT_EQ(sqlite3_exec(conn.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sql << ": " << sqlite3_errmsg(conn.db());
    }

    // What GDAL makes of a file: the validator's findings with -k and without (it stops at the
    // first), and the layers ogrinfo lists (with any error it prints).
    static std::string validate(const std::string& name, bool keep_going)
    {
        return qtest::command_output(std::string(kValidator) + (keep_going ? " -k '" : " '") + path(name) + "' 2>&1");
    }
    static std::string ogrinfo_layers(const std::string& name)
    {
        return qtest::command_output("ogrinfo -ro -al -so '" + path(name) + "' 2>&1 | grep -E 'ERROR|^Layer name|Count'");
    }

    static std::filesystem::path* dir_;
};

std::filesystem::path* GeoPackageReaders::dir_ = nullptr;

// A catalog by CreateGpkgTables with two indexed tables filled through our functions, with
// data-source tables over a GeoJSON, a CSV and two GeoPackages open on the connection; one
// table is filled from a data-source table. The connection stays open.
std::unique_ptr<SqliteWithQuillet> make_filled(const std::string& name)
{
    auto conn = std::make_unique<SqliteWithQuillet>(name.c_str());
    EXPECT_TRUE(conn->loaded()) << conn->load_error();
    const std::string polygon = "ST_GeomFromText('POLYGON ((7.44 46.94, 7.45 46.94, 7.45 46.95, 7.44 46.95, 7.44 46.94))', 4326)";
    const char* setup[] = {
        "SELECT CreateGpkgTables(NULL, 'epsg')",
        "CREATE TABLE parcels(id INTEGER PRIMARY KEY, name TEXT)",
        "SELECT AddGeometryColumn(NULL, 'parcels', 'geom', 2056, 'multipolygon')",
        "SELECT CreateSpatialIndex(NULL, 'parcels', 'geom', 'RTREEXY')",
        "CREATE TABLE wells(fid INTEGER PRIMARY KEY, name TEXT)",
        "SELECT AddGeometryColumn(NULL, 'wells', 'geom', 4326, 'multipoint')",
        "SELECT CreateSpatialIndex(NULL, 'wells', 'geom', 'RTREEXY')",
        "CREATE VIRTUAL TABLE temp.src_json USING ST_VOGR('wells.geojson', 'wells')",
        "CREATE VIRTUAL TABLE temp.src_csv USING ST_VOGR('owners.csv', 'owners')",
        "CREATE VIRTUAL TABLE temp.src_gpkg USING ST_VOGR('wells.gpkg', 'wells')",
        "CREATE VIRTUAL TABLE temp.src_local USING ST_VOGR('local.gpkg', 'local')",
    };
    for (const char* sql : setup) EXPECT_EQ(conn->query(sql).rfind("ERROR", 0), std::string::npos) << sql;
    const std::string fill[] = {
        "INSERT INTO parcels(name, geom) VALUES ('meadow', ST_Transform(" + polygon + ", 2056, 1676))",
        "INSERT INTO parcels(name, geom) SELECT 'buffer', ST_Buffer(geom, 10) FROM parcels",
        "UPDATE parcels SET geom = ST_Transform(ST_Buffer(" + polygon + ", 0.001), 2056, 1676) WHERE id = 1",
        "INSERT INTO wells(name, geom) SELECT name, Geometry FROM src_json",
        "INSERT INTO wells(name, geom) SELECT name || o.owner, geom FROM src_gpkg, src_csv o WHERE o.id = 1",
        "DELETE FROM wells WHERE name = 'b'",
    };
    for (const std::string& sql : fill) EXPECT_EQ(conn->query(sql), "") << sql;
    // A data-source table cannot go into the file itself; nothing of it is left behind.
    EXPECT_EQ(conn->query("CREATE VIRTUAL TABLE kept USING ST_VOGR('wells.gpkg', 'wells')").rfind("ERROR", 0), 0u);
    EXPECT_EQ(conn->query("SELECT count(*) FROM src_local"), "2");
    return conn;
}

TEST_F(GeoPackageReaders, FilesOfBothSidesPassBothCheckers)
{
    std::unique_ptr<SqliteWithQuillet> filled;
    const struct {
        const char* name;
        std::function<void()> make;
        const char* validator;  // findings with -k
        const char* layers;     // of ogrinfo
    } files[] = {
        {"bare.gpkg", [] { run(*open("bare.gpkg"), {"SELECT CreateGpkgTables()"}); }, "", ""},
        {"filled.gpkg", [&] { filled = make_filled(path("filled.gpkg")); }, "",
         "Layer name: parcels\nFeature Count: 2\nLayer name: wells\nFeature Count: 3\n"},
        // A file of the earlier layout keeps it: our checker passes it, GDAL's validator names
        // the two tables.
        {"earlier.gpkg",
         [] {
             run(*open("earlier.gpkg"), {"SELECT CreateGpkgTables()", kEarlierLayout,
                                         "CREATE TABLE pts(fid INTEGER PRIMARY KEY)",
                                         "SELECT AddGeometryColumn(NULL, 'pts', 'geom', 4326, 'point')",
                                         "INSERT INTO pts(geom) VALUES (ST_Point(1, 2, 4326))"});
         },
         "Req 93: Wrong default for metadata of gpkg_metadata. Expected '', got None\n"
         "Req 107: Column minIsInclusive of gpkg_data_column_constraints not found!\n"
         "Req 107: Column maxIsInclusive of gpkg_data_column_constraints not found!\n",
         "Layer name: pts\nFeature Count: 1\n"},
        {"ogr.gpkg", [] { ogr2ogr("ogr.gpkg", "wells.geojson", "-nln wells"); }, "",
         "Layer name: wells\nFeature Count: 2\n"},
        // A field domain makes GDAL write the data-column tables of the standard's version 1.2.
        {"domain.gpkg",
         [] {
             ogr2ogr("domain.gpkg", "wells.geojson", "-nln wells");
             const std::string script =
                 "from osgeo import gdal, ogr; ds = gdal.OpenEx('" + path("domain.gpkg") +
                 "', gdal.OF_VECTOR | gdal.OF_UPDATE); ds.AddFieldDomain(ogr.CreateRangeFieldDomain('depth', 'm', "
                 "ogr.OFTInteger, ogr.OFSTNone, 0, True, 100, False)); ds = None";
             EXPECT_EQ(qtest::command_output("/usr/bin/python3 -c \"" + script + "\" 2>&1"), "");
         },
         "", "Layer name: wells\nFeature Count: 2\n"},
    };
    for (const auto& f : files) {
        f.make();
        EXPECT_EQ(validate(f.name, true), f.validator) << f.name;
        // Without -k the validator stops at the first finding.
        const std::string first = validate(f.name, false);
        EXPECT_EQ(first.empty(), *f.validator == 0) << f.name << ": " << first;
        EXPECT_EQ(ogrinfo_layers(f.name), f.layers) << f.name;
        EXPECT_EQ(open(f.name)->query("SELECT quote(CheckGpkgMetadata(NULL, 1, 1))"), "NULL") << f.name;
    }
    EXPECT_EQ(open("domain.gpkg")->query("SELECT count(*) FROM gpkg_data_column_constraints"), "1");
    EXPECT_EQ(filled->query("SELECT name, ST_AsText(geom) FROM wells ORDER BY fid"),
              "a|MULTIPOINT ( 7.44 46.94)\natown|MULTIPOINT ( 7.44 46.94)\nbtown|MULTIPOINT ( 7.46 46.95)");
}

// GDAL appends to a file of ours, to one of its tables (through the R-tree triggers) and as a
// new table; both checkers pass the result and our functions read GDAL's rows.
TEST_F(GeoPackageReaders, Ogr2ogrAppendsToOurFile)
{
    {
        auto conn = make_filled(path("append.gpkg"));
    }
    ogr2ogr("append.gpkg", "wells.geojson", "-append -update -nln wells -nlt PROMOTE_TO_MULTI");
    std::filesystem::copy_file(path("wells.geojson"), path("more.geojson"));
    ogr2ogr("append.gpkg", "more.geojson", "-append -update -nln more");
    EXPECT_EQ(validate("append.gpkg", true), "");
    EXPECT_EQ(ogrinfo_layers("append.gpkg"),
              "Layer name: parcels\nFeature Count: 2\nLayer name: wells\nFeature Count: 5\n"
              "Layer name: more\nFeature Count: 2\n");
    auto conn = open("append.gpkg");
    EXPECT_EQ(conn->query("SELECT quote(CheckGpkgMetadata(NULL, 1, 1))"), "NULL");
    EXPECT_EQ(conn->query("SELECT count(*), count(DISTINCT ST_GeometryType(geom)) FROM wells"), "5|1");
    EXPECT_EQ(conn->query("SELECT count(*) FROM rtree_wells_geom"), "5");
    EXPECT_EQ(conn->query("SELECT group_concat(rowid) FROM temp.st_gpvtspindex_interface WHERE f_table_name = 'wells' "
                          "AND f_geometry_column = 'geom' AND filter_shape = ST_Point(7.46, 46.95, 4326)"),
              "4,6");
    EXPECT_EQ(conn->query("SELECT name, ST_AsText(geom) FROM more ORDER BY fid"),
              "a|POINT ( 7.44 46.94)\nb|POINT ( 7.46 46.95)");
}

}  // namespace
