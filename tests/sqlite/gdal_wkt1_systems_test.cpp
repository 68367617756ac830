// GeoPackages GDAL writes in custom projected systems (ogr2ogr -t_srs with a PROJ string): the
// definition column holds GDAL's WKT1, and every row reads back as text and changes to 4326
// onto the longitude and latitude GDAL projected it from (GDAL's reprojection of the source),
// within a millimetre. One system per projection method GDAL writes for a method of ours, each
// on WGS 84 and on GRS 1980 with a TOWGS84 of zeros (GDAL's datum "unknown" with its route to
// WGS 84); CI takes every fifth case, QUILLET_WKT1_PEER_ALL=1 all of them. And GDAL's texts as
// definitions of a GeoPackage, a table of points beside GDAL's and cs2cs's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "support/sqlite_fixture.h"

namespace {

// The source points (longitude, latitude), one feature each, around the system's centre.
std::string source_points(double lon, double lat)
{
    std::ostringstream out;
    out.precision(17);
    out << R"({"type":"FeatureCollection","features":[)";
    const double d[5][2] = {{0, 0}, {1.5, 1}, {-1, -1.5}, {0.75, -0.5}, {-1.5, 0.25}};
    for (int i = 0; i < 5; ++i)
        out << (i ? "," : "") << R"({"type":"Feature","properties":{"n":)" << i
            << R"(},"geometry":{"type":"Point","coordinates":[)" << lon + d[i][0] << "," << lat + d[i][1]
            << "]}}";
    out << "]}";
    return out.str();
}

TEST(GdalWkt1Systems, GeoPackageInCustomSystemReadsAndChangesTo4326)
{
    const struct {
        const char* proj;
        double lon, lat;
    } systems[] = {
        {"+proj=laea +lat_0=52 +lon_0=10", 10, 52},
        {"+proj=utm +zone=32", 9, 50},
        {"+proj=tmerc +lat_0=0 +lon_0=15.5 +k=0.9996 +x_0=400000", 15, 47},
        {"+proj=merc +lon_0=10 +k=0.9", 10, 40},
        {"+proj=merc +lat_ts=30 +lon_0=10", 10, 40},
        {"+proj=lcc +lat_1=45 +lat_0=45 +lon_0=10 +k_0=0.999", 10, 45},
        {"+proj=lcc +lat_1=40 +lat_2=50 +lat_0=45 +lon_0=10", 10, 45},
        {"+proj=aea +lat_1=40 +lat_2=50 +lat_0=45 +lon_0=10", 10, 45},
        {"+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45", -45, 75},
        {"+proj=stere +lat_0=-90 +k=0.994 +lon_0=0", 30, -80},
        {"+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079", 5.4, 52.2},
        {"+proj=eqc +lat_ts=30 +lon_0=10", 10, 30},
        {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +gamma=53.13010236111111 +k=0.99984", 115, 4},
        {"+proj=cass +lat_0=50 +lon_0=10", 10, 50},
        {"+proj=poly +lat_0=0 +lon_0=-54", -54, 10},
        {"+proj=cea +lat_ts=30 +lon_0=10", 10, 30},
        {"+proj=sinu +lon_0=10", 10, 30},
        {"+proj=moll +lon_0=10", 10, 30},
        {"+proj=aeqd +lat_0=52 +lon_0=10", 10, 52},
        {"+proj=gnom +lat_0=52 +lon_0=10", 10, 52},
        {"+proj=vandg +lon_0=-20", -20, 30},
        {"+proj=mill +lon_0=10", 10, 40},
    };
    const char* datums[] = {"+datum=WGS84", "+ellps=GRS80 +towgs84=0,0,0,0,0,0,0"};
    // CI writes every fifth case (both datums among them); QUILLET_WKT1_PEER_ALL=1 writes them
    // all. The ogr2ogr runs go in parallel, one shell for all of them.
    const bool all = std::getenv("QUILLET_WKT1_PEER_ALL") != nullptr;
    const auto dir = std::filesystem::temp_directory_path() / ("gdal_wkt1_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<size_t> chosen;
    std::string command;
    for (size_t k = 0; k < 2 * std::size(systems); k += all ? 1 : 5) {  // system k / 2 on datum k % 2
        const auto& s = systems[k / 2];
        const std::string src = (dir / ("in" + std::to_string(k) + ".geojson")).string();
        const std::string out = (dir / ("out" + std::to_string(k) + ".gpkg")).string();
        std::ofstream(src) << source_points(s.lon, s.lat);
        command += "ogr2ogr -nln pts -t_srs '" + std::string(s.proj) + " " + datums[k % 2] + "' '" + out + "' '" +
                   src + "' & ";
        chosen.push_back(k);
    }
    ASSERT_EQ(qtest::command_output("(" + command + "wait) 2>&1"), "")
        << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    for (size_t k : chosen) {
        const auto& s = systems[k / 2];
        const std::string proj = std::string(s.proj) + " " + datums[k % 2];
        const std::string out = (dir / ("out" + std::to_string(k) + ".gpkg")).string();
        qtest::SqliteWithQuillet conn(out.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        // GDAL's own WKT1 in the definition column, not a code of ours.
        EXPECT_EQ(conn.query("SELECT count(*) FROM gpkg_spatial_ref_sys WHERE srs_id >= 100000 AND definition LIKE "
                             "'PROJCS[%'"),
                  "1")
            << proj;
        const std::string text = conn.query("SELECT group_concat(ST_AsText(geom), ';') FROM pts");
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << proj << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 4) << proj << ": " << text;
        const std::string rows =
            conn.query("SELECT ST_X(g), ST_Y(g) FROM (SELECT ST_Transform(geom, 4326) AS g FROM pts ORDER BY n)");
        ASSERT_EQ(rows.find("ERROR"), std::string::npos) << proj << ": " << rows;
        std::istringstream in(rows);
        std::string line;
        const double d[5][2] = {{0, 0}, {1.5, 1}, {-1, -1.5}, {0.75, -0.5}, {-1.5, 0.25}};
        int i = 0;
        for (; std::getline(in, line) && i < 5; ++i) {
            double lon = NAN, lat = NAN;
            std::sscanf(line.c_str(), "%lf|%lf", &lon, &lat);
            // A millimetre is below 1e-8 degrees of latitude and, here, of longitude.
            EXPECT_NEAR(lon, s.lon + d[i][0], 1e-8 / std::cos((s.lat + d[i][1]) * M_PI / 180)) << proj << " " << i;
            EXPECT_NEAR(lat, s.lat + d[i][1], 1e-8) << proj << " " << i;
        }
        EXPECT_EQ(i, 5) << proj << ": " << rows;
    }
    std::filesystem::remove_all(dir);
}

// GDAL's WKT1 texts (gdalsrsinfo -o wkt1, what ogr2ogr writes) as definitions of a GeoPackage's
// systems: a point of 4326 converted as GDAL and cs2cs convert it, or refused with the message
// the README names.
TEST(GdalWkt1Systems, GdalTextsAsGeoPackageDefinitions)
{
    const struct {
        const char* definition;  // for gdalsrsinfo
        const char* sql;         // with @ for the system's srs_id
        const char* expected;    // the two numbers of the answer, or the beginning of the error
        double within = 0;       // how far each number may be off
    } cases[] = {
        // Van der Grinten and Miller on the authalic sphere (cs2cs of GDAL's text).
        {"+proj=vandg +lon_0=-20 +datum=WGS84", "printf('%.10f %.10f', ST_X(g), ST_Y(g)) FROM (SELECT "
         "ST_Transform(ST_Point(30, 40, 4326), @) g)", "5265557.4663 4769397.5806", 1e-3},
        {"+proj=mill +lon_0=10 +datum=WGS84", "printf('%.10f %.10f', ST_X(g), ST_Y(g)) FROM (SELECT "
         "ST_Transform(ST_Point(30, 40, 4326), @) g)", "2223901.0396 4698879.7493", 1e-3},
        // Robinson's centre as GDAL names it (longitude_of_center): read, there and back.
        {"+proj=robin +lon_0=-150 +datum=WGS84", "printf('%.10f %.10f', ST_X(g), ST_Y(g)) FROM (SELECT "
         "ST_Transform(ST_Transform(ST_Point(30, 40, 4326), @), 4326) g)", "30 40", 1e-8},
        // An unknown datum on GRS 1980 whose TOWGS84 is all zeros is WGS 84 on that ellipsoid.
        {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0",
         "printf('%.10f %.10f', ST_X(g), ST_Y(g)) FROM (SELECT ST_Transform(ST_Point(12, 51, 4326), @) g)",
         "6023981.8209 5406713.5943", 1e-3},
        {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0",
         "printf('%.10f %.10f', ST_X(g), ST_Y(g)) FROM (SELECT ST_Transform(ST_Transform(ST_Point(12, 51, 4326), @), "
         "4326) g)", "12 51", 1e-8},
        // A TOWGS84 with a shift is no route of ours.
        {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=GRS80 +towgs84=100,0,0,0,0,0,0",
         "ST_Transform(ST_Point(12, 51, 4326), @)", "ERROR: ST_Transform failed with KIV error -138"},
        // A method without a projection of ours.
        {"EPSG:2053", "ST_Point(1, 2, @)",
         "ERROR: ST_Geometry failed with KIV error -143:'The coordinate system description is invalid'"},
    };
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("gdal_wkt1_defs_" + std::to_string(::getpid()) + ".gpkg")).string();
    std::filesystem::remove(path);
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &plain), SQLITE_OK);
    for (const char* sql :
         {"PRAGMA application_id = 1196444487",
          "CREATE TABLE gpkg_spatial_ref_sys(srs_name TEXT NOT NULL, srs_id INTEGER PRIMARY KEY, "
          "organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, "
          "description TEXT)",
          "CREATE TABLE gpkg_contents(table_name TEXT, data_type TEXT, identifier TEXT, srs_id "
          "INTEGER)",
          "CREATE TABLE gpkg_geometry_columns(table_name TEXT, column_name TEXT, geometry_type_name "
          "TEXT, srs_id INTEGER, z TINYINT, m TINYINT)",
          "INSERT INTO gpkg_spatial_ref_sys VALUES ('WGS 84', 4326, 'EPSG', 4326, 'GEOGCS[\"WGS 84\",DATUM["
          "\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\","
          "0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]', NULL)"})
        ASSERT_EQ(sqlite3_exec(plain, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    int srs_id = 100000;
    for (const auto& c : cases) {
        const std::string wkt = qtest::command_output("gdalsrsinfo --single-line -o wkt1 '" +
                                                      std::string(c.definition) + "' 2>&1");
        ASSERT_EQ(wkt.rfind("PROJCS[", 0), 0u) << "gdalsrsinfo (Debian gdal-bin) is needed: " << wkt;
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(plain, "INSERT INTO gpkg_spatial_ref_sys VALUES ('custom', ?1, 'NONE', ?1, ?2, "
                                            "NULL)", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_int(st, 1, ++srs_id);
        sqlite3_bind_text(st, 2, wkt.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    sqlite3_close(plain);
    qtest::SqliteWithQuillet conn(path.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    srs_id = 100000;
    for (const auto& c : cases) {
        std::string sql = std::string("SELECT ") + c.sql;
        sql.replace(sql.find('@'), 1, std::to_string(++srs_id));
        const std::string got = conn.query(sql);
        if (c.within == 0) {
            EXPECT_EQ(got.substr(0, std::strlen(c.expected)), c.expected) << c.definition << "\n" << sql;
            continue;
        }
        double want[2] = {NAN, NAN}, have[2] = {NAN, NAN};
        std::sscanf(c.expected, "%lf %lf", &want[0], &want[1]);
        std::sscanf(got.c_str(), "%lf %lf", &have[0], &have[1]);
        EXPECT_NEAR(have[0], want[0], c.within) << c.definition << "\n" << sql << "\n" << got;
        EXPECT_NEAR(have[1], want[1], c.within) << c.definition << "\n" << sql << "\n" << got;
    }
    std::filesystem::remove(path);
}

}  // namespace
