// GeoPackages GDAL writes in custom projected systems (ogr2ogr -t_srs with a PROJ string): the
// definition column holds GDAL's WKT1, and every row reads back as text and changes to 4326
// onto the longitude and latitude GDAL projected it from (GDAL's reprojection of the source),
// within a millimetre. One system per projection method GDAL writes for a method of ours; CI
// takes every sixth, QUILLET_WKT1_PEER_ALL=1 all of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    };
    // CI writes every sixth system; QUILLET_WKT1_PEER_ALL=1 writes them all. The ogr2ogr runs
    // go in parallel, one shell for all of them.
    const bool all = std::getenv("QUILLET_WKT1_PEER_ALL") != nullptr;
    const auto dir = std::filesystem::temp_directory_path() / ("gdal_wkt1_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<size_t> chosen;
    std::string command;
    for (size_t k = 0; k < std::size(systems); k += all ? 1 : 6) {
        const auto& s = systems[k];
        const std::string src = (dir / ("in" + std::to_string(k) + ".geojson")).string();
        const std::string out = (dir / ("out" + std::to_string(k) + ".gpkg")).string();
        std::ofstream(src) << source_points(s.lon, s.lat);
        command += "ogr2ogr -nln pts -t_srs '" + std::string(s.proj) + " +datum=WGS84' '" + out + "' '" + src + "' & ";
        chosen.push_back(k);
    }
    ASSERT_EQ(qtest::command_output("(" + command + "wait) 2>&1"), "")
        << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    for (size_t k : chosen) {
        const auto& s = systems[k];
        const std::string out = (dir / ("out" + std::to_string(k) + ".gpkg")).string();
        qtest::SqliteWithQuillet conn(out.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        // GDAL's own WKT1 in the definition column, not a code of ours.
        EXPECT_EQ(conn.query("SELECT count(*) FROM gpkg_spatial_ref_sys WHERE srs_id >= 100000 AND definition LIKE "
                             "'PROJCS[%'"),
                  "1")
            << s.proj;
        const std::string text = conn.query("SELECT group_concat(ST_AsText(geom), ';') FROM pts");
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << s.proj << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 4) << s.proj << ": " << text;
        const std::string rows =
            conn.query("SELECT ST_X(g), ST_Y(g) FROM (SELECT ST_Transform(geom, 4326) AS g FROM pts ORDER BY n)");
        ASSERT_EQ(rows.find("ERROR"), std::string::npos) << s.proj << ": " << rows;
        std::istringstream in(rows);
        std::string line;
        const double d[5][2] = {{0, 0}, {1.5, 1}, {-1, -1.5}, {0.75, -0.5}, {-1.5, 0.25}};
        int i = 0;
        for (; std::getline(in, line) && i < 5; ++i) {
            double lon = NAN, lat = NAN;
            std::sscanf(line.c_str(), "%lf|%lf", &lon, &lat);
            // A millimetre is below 1e-8 degrees of latitude and, here, of longitude.
            EXPECT_NEAR(lon, s.lon + d[i][0], 1e-8 / std::cos((s.lat + d[i][1]) * M_PI / 180)) << s.proj << " " << i;
            EXPECT_NEAR(lat, s.lat + d[i][1], 1e-8) << s.proj << " " << i;
        }
        EXPECT_EQ(i, 5) << s.proj << ": " << rows;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
