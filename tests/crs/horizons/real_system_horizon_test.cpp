// Systems of the built-in database whose projections have horizons of their own (Krovak,
// New Zealand map grid, Hotine and rectified skew orthomorphic, Laborde, Cassini): each gets an
// information record with its extent, and a city inside it lies inside its horizon both as
// a geographic point and as its projected image computed by PROJ from the same geographic
// system (cs2cs's answer); in a GeoPackage that ogr2ogr writes with these systems, the SQL
// point of that image is accepted and comes back unchanged.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "hzn_fixture.h"
#include "proj_peer.h"
#include "support/sqlite_fixture.h"

#include "crs/core/qo_convert.h"
#include "crs/db/qo_factory.h"

using namespace hzn_test;

namespace {

struct RealSystem {
    int code;
    const char* city;
    double lon, lat;  // degrees east of Greenwich
};

const RealSystem kSystems[] = {
    {5514, "Prague", 14.4208, 50.0880},
    {2065, "Prague", 14.4208, 50.0880},
    {3078, "Lansing", -84.5555, 42.7325},
    {2056, "Bern", 7.4474, 46.9480},
    {3168, "Kuala Lumpur", 101.6869, 3.1390},
    {29873, "Kota Kinabalu", 116.0735, 5.9804},
    {27200, "Wellington", 174.7762, -41.2865},
    {8441, "Antananarivo", 47.5079, -18.8792},
    {3068, "Berlin", 13.4050, 52.5200},
};

// The point in the system's own geographic system and its image, both from PROJ.
bool peer_point(int code, double lon, double lat, double* glon, double* glat, double* x, double* y)
{
    const std::string target = "EPSG:" + std::to_string(code);
    PjPtr crs(proj_create(PJ_DEFAULT_CTX, target.c_str()));
    if (!crs)
        return false;
    PjPtr base(proj_crs_get_geodetic_crs(PJ_DEFAULT_CTX, crs.get()));
    PjPtr wgs(proj_create(PJ_DEFAULT_CTX, "EPSG:4326"));
    PjPtr to_base(proj_create_crs_to_crs_from_pj(PJ_DEFAULT_CTX, wgs.get(), base.get(), nullptr, nullptr));
    PjPtr to_base_n(proj_normalize_for_visualization(PJ_DEFAULT_CTX, to_base.get()));
    PJ_COORD g = proj_trans(to_base_n.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
    *glon = g.lp.lam;
    *glat = g.lp.phi;
    PjPtr to_pcs(proj_create_crs_to_crs_from_pj(PJ_DEFAULT_CTX, base.get(), crs.get(), nullptr, nullptr));
    PjPtr to_pcs_n(proj_normalize_for_visualization(PJ_DEFAULT_CTX, to_pcs.get()));
    PJ_COORD p = proj_trans(to_pcs_n.get(), PJ_FWD, proj_coord(*glon, *glat, 0, 0));
    *x = p.xy.x;
    *y = p.xy.y;
    return std::isfinite(*x) && std::isfinite(*y);
}

void check_city(const RealSystem& s)
{
    qo_errext err = cs_test::cleared();
    Ptr<qo_projcs> pcs(static_cast<qo_projcs*>(qo_factory_projcs_errext(s.code, &err)));
    ASSERT_NE(pcs, nullptr) << err.code << " " << err.message;
    InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 1));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->flags & QO_PCSINFO_HAS_EXTENT, QO_PCSINFO_HAS_EXTENT);
    double glon, glat, px, py;
    ASSERT_TRUE(peer_point(s.code, s.lon, s.lat, &glon, &glat, &px, &py));
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, glon, glat), 4)
        << s.city << " " << glon << " " << glat;
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_PROJECTED, px, py), 4)
        << s.city << " " << px << " " << py;
    // Our own image of the city is PROJ's, so the projected test above is the same point.
    double xy[2] = {glon, glat};
    ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, xy), 1);
    EXPECT_NEAR(xy[0], px, 0.01) << s.city;
    EXPECT_NEAR(xy[1], py, 0.01) << s.city;
    EXPECT_TRUE(info->minx <= px && px <= info->maxx && info->miny <= py && py <= info->maxy) << s.city;
}

}  // namespace

TEST(RealSystemHorizons, CitiesLieInsideTheirSystemsHorizons)
{
    for (const RealSystem& s : kSystems) {
        SCOPED_TRACE(s.code);
        check_city(s);
    }
}

TEST(RealSystemHorizons, GeoPackagePointsOfTheCities)
{
    if (std::system("command -v ogr2ogr >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogr2ogr not installed";
    char dir[] = "/tmp/hzncitiesXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    // One layer per system, each with its own srs, written by one ogr2ogr run.
    std::ofstream(d + "/in.geojson") << R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                        R"("properties":{"n":1},"geometry":{"type":"Point","coordinates":[0,0]}}]})";
    {
        std::ofstream vrt(d + "/cities.vrt");
        vrt << "<OGRVRTDataSource>";
        for (const RealSystem& s : kSystems)
            vrt << "<OGRVRTLayer name=\"city_" << s.code << "\"><SrcDataSource>" << d
                << "/in.geojson</SrcDataSource><SrcLayer>in</SrcLayer><LayerSRS>EPSG:" << s.code
                << "</LayerSRS></OGRVRTLayer>";
        vrt << "</OGRVRTDataSource>";
    }
    const std::string gpkg = d + "/cities.gpkg";
    const std::string cmd = "ogr2ogr '" + gpkg + "' '" + d + "/cities.vrt' >/dev/null 2>&1";
    const int written = std::system(cmd.c_str());
    if (written == 0) {
        qtest::SqliteWithQuillet db(gpkg.c_str());
        ASSERT_TRUE(db.loaded()) << db.load_error();
        for (const RealSystem& s : kSystems) {
            SCOPED_TRACE(s.code);
            double glon, glat, px, py;
            ASSERT_TRUE(peer_point(s.code, s.lon, s.lat, &glon, &glat, &px, &py));
            char sql[160];
            std::snprintf(sql, sizeof sql, "SELECT ST_AsText(ST_Point(%.17g, %.17g, %d))", px, py, s.code);
            const std::string text = db.query(sql);
            double x = 0.0, y = 0.0;
            ASSERT_EQ(std::sscanf(text.c_str(), "POINT ( %lf %lf)", &x, &y), 2) << text;
            EXPECT_NEAR(x, px, 1e-4) << s.city;  // the systems' resolution
            EXPECT_NEAR(y, py, 1e-4) << s.city;
        }
    }
    std::system(("rm -rf '" + d + "'").c_str());
    ASSERT_EQ(written, 0) << "ogr2ogr failed";
}
