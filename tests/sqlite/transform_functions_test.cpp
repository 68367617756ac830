// ST_Transform through the built libquillet: the factory systems of the catalog compared with
// PROJ's cs2cs and cct, the argument checks and exact error texts, NULL handling, the
// transformation code and the column check of an INSERT, user transformations whose
// definition or grid file is refused, and points at the poles beside PROJ at run time.
#include <gtest/gtest.h>
#include <proj.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

class Transform : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    SqliteWithQuillet conn_;
};

TEST_F(Transform, ResultsAndErrors)
{
    const std::string point = "ST_GeomFromText('POINT (9 45)', 4326)";
    const std::string xy = "SELECT printf('%.3f %.3f', ST_X(g), ST_Y(g)) FROM (SELECT ";
    const std::pair<std::string, std::string> cases[] = {
        // cs2cs EPSG:4326 EPSG:32632 and EPSG:3857 of (45, 9).
        {xy + "ST_Transform(" + point + ", 32632) g)", "500000.000 4982950.400"},
        {xy + "ST_Transform(" + point + ", '32632') g)", "500000.000 4982950.400"},
        {xy + "ST_Transform(" + point + ", 32632, 0) g)", "500000.000 4982950.400"},
        {xy + "ST_Transform(" + point + ", 3857) g)", "1001875.417 5621521.486"},
        {xy + "ST_Transform(ST_Transform(" + point + ", 32632), 4326) g)", "9.000 45.000"},
        // cct -d 9 EPSG:1173 of (40, -100).
        {"SELECT printf('%.9f %.9f', ST_X(g), ST_Y(g)) FROM (SELECT ST_Transform(ST_GeomFromText('POINT (-100 40)', "
         "4267), 4326, 1173) g)",
         "-100.000417622 40.000009483"},
        // cs2cs EPSG:28191 EPSG:4281 of a Cassini point 380 km from the central meridian:
        // 32.7917754184 39.2716731332.
        {"SELECT printf('%.8f %.8f', ST_X(g), ST_Y(g)) FROM (SELECT ST_Transform(ST_Point(550444.576, 251457.367, "
         "28191), 4281) g)",
         "39.27167313 32.79177542"},
        {"SELECT ST_Transform(" + point + ", 4326.5)", "ERROR: ST_Transform: Invalid srid"},
        {"SELECT ST_Transform(" + point + ", NULL)", "ERROR: ST_Transform: Invalid srid"},
        {"SELECT ST_Transform(" + point + ", 1234)",
         "ERROR: ST_Transform failed with KIV error -255:'Spatial reference entry does not exist: srid 1234':[3]"},
        {"SELECT ST_Transform(" + point + ", 32632, 999999)",
         "ERROR: ST_Transform: Invalid geographic transformation id"},
        {"SELECT ST_Transform(" + point + ", 32632, 'x')",
         "ERROR: ST_Transform: Invalid geographic transformation id"},
        {"SELECT ST_Transform(NULL, 32632) IS NULL", "1"},
        // Different geographic systems and no transformation.
        {"SELECT ST_Transform(" + point + ", 4267) IS NULL", "ERROR: ST_Transform failed with KIV error"},
    };
    for (const auto& [sql, want] : cases) {
        const std::string got = q(sql);
        EXPECT_EQ(got.substr(0, want.size()), want) << sql;
    }
}

// A change of datum with no transformation, or with one between two other datums, says what the
// third argument takes; the message begins as it always did.
TEST_F(Transform, DatumChangeSaysWhatTheTransformationArgumentTakes)
{
    const std::string incompatible =
        "ERROR: ST_Transform failed with KIV error -138:'The given coordinate references are incompatible':[6]; "
        "ST_Transform(g, srid, transformation) takes the EPSG code of a transformation between the two datums";
    const std::string point = "ST_GeomFromText('POINT (9 45)', 4326)";
    // 4267 NAD27 and 2056 CH1903+ / LV95 are on other datums than WGS 84; 1188 is NAD83 to WGS 84.
    for (const std::string target : {"4267", "2056", "4267, 1188"})
        EXPECT_EQ(q("SELECT ST_Transform(" + point + ", " + target + ")"), incompatible) << target;
    EXPECT_EQ(q("SELECT ST_SRID(ST_Transform(" + point + ", 2056, 1676))"), "2056");
}

TEST_F(Transform, WgsSystemsWrittenElsewhereShareTheBuiltInDatum)
{
    // WKT1 texts of WGS 84 name its datum D_WGS_1984 (or WGS_1984, the same name under the datum
    // comparison): a system read from such a text is on the datum of the built-in systems, so no
    // transformation is needed between them; so is a text carrying the name the built-in datum had
    // before.
    for (const char* datum : {"D_WGS_1984", "WGS_1984", "D_World_Geodetic_System_1984_ensemble"}) {
        const std::string srtext = std::string("GEOGCS[\"GCS_WGS_1984\",DATUM[\"") + datum +
                                   "\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                                   "UNIT[\"Degree\",0.0174532925199433]]";
        ASSERT_EQ(q("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits, "
                    "falsez, zunits, falsem, munits, xycluster_tol, zcluster_tol, mcluster_tol, object_flags) "
                    "VALUES ('USER', 1, '" + srtext + "', -400, -400, 1e9, -100000, 10000, -100000, 10000, 0.001, "
                    "0.001, 0.001, 1)"),
                  "");
        const std::string srid = q("SELECT max(srid) FROM st_spatial_reference_systems WHERE auth_name = 'USER'");
        EXPECT_EQ(q("SELECT printf('%.3f %.3f', ST_X(g), ST_Y(g)) FROM (SELECT ST_Transform(ST_Point(9, 45, " + srid +
                    "), 32632) g)"),
                  "500000.000 4982950.400")
            << datum;
        EXPECT_EQ(q("SELECT printf('%.9f %.9f', ST_X(g), ST_Y(g)) FROM (SELECT ST_Transform(ST_Point(9, 45, 4326), " +
                    srid + ") g)"),
                  "9.000000000 45.000000000")
            << datum;
    }
}

int count_srid_lookups(unsigned, void* counter, void* stmt, void*)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql && strstr(sql, "st_spatial_reference_systems WHERE srid")) ++*static_cast<int*>(counter);
    return 0;
}

TEST_F(Transform, ConstantSridOverManyRows)
{
    // Each of the two SRIDs is read from the catalog once, not once a row.
    int lookups = 0;
    sqlite3_trace_v2(conn_.db(), SQLITE_TRACE_STMT, count_srid_lookups, &lookups);
    EXPECT_EQ(q("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                "SELECT count(*), printf('%.3f', max(ST_X(ST_Transform(ST_Point(9 + i / 1000.0, 45, 4326), 32632)))) "
                "FROM n"),
              "1000|578736.488");  // cs2cs: 578736.488 for (45, 9.999)
    sqlite3_trace_v2(conn_.db(), 0, nullptr, nullptr);
    EXPECT_GE(lookups, 1);
    EXPECT_LE(lookups, 2);
}

TEST_F(Transform, PolygonVerticesAgreeWithProj)
{
    // cs2cs EPSG:4326 EPSG:32632 of the corners, printed at 0.1 mm by ST_AsText: 697038.3281 4985991.0174,
    // 775853.7292 4988911.8386, 771007.3830 5100005.4520, 693578.7188 5097086.3841 (all within 0.2 mm).
    EXPECT_EQ(q("SELECT ST_AsText(ST_Transform(ST_GeomFromText('POLYGON ((11.5 45, 12.5 45, 12.5 46, 11.5 46, 11.5 "
                "45))', 4326), 32632))"),
              "POLYGON (( 697038.3282 4985991.0174, 775853.729 4988911.8386, 771007.3829 5100005.452, 693578.719 "
              "5097086.3841, 697038.3282 4985991.0174))");
}

TEST_F(Transform, SeamAndWholeWorld)
{
    // A zone-60 line from 179 to 181 degrees east comes back cut at the antimeridian.
    EXPECT_EQ(q("SELECT ST_AsText(ST_Transform(ST_GeomFromText('LINESTRING (722561.7365 110597.9725, 945396.684 "
                "110801.8325)', 32660), 4326))"),
              "MULTILINESTRING (( 179.0 1.0, 180.0 1.0),( -180.0 1.0, -179.0 1.0))");
    // An area over the whole world, its longitudes past the antimeridian, becomes the zone the
    // target's horizon cuts, which starts at the central meridian's south end; written with
    // latitudes past the poles it names no place to transform.
    EXPECT_EQ(q("SELECT ST_AsText(ST_Transform(ST_GeomFromText('POLYGON ((-200 -90, 200 -90, 200 90, -200 90, "
                "-200 -90))', 4326), 32632))")
                  .substr(0, 35),
              "POLYGON (( 500000.0 -9997964.943, 5");
    EXPECT_EQ(q("SELECT ST_Transform(ST_GeomFromText('POLYGON ((-200 -100, 200 -100, 200 100, -200 100, "
                "-200 -100))', 4326), 32632)"),
              "ERROR: ST_Transform failed with KIV error -139:'The specified coordinate exceeds the valid coordinate "
              "range: latitude -100.0 is past a pole':[6]");
}

// One statement keeps the horizons of every system it meets: rows from several systems, each
// converted after rows of the others, give the bytes that a statement of their own gives.
TEST_F(Transform, RowsFromSeveralSystemsInOneStatement)
{
    ASSERT_EQ(q("CREATE TABLE src(id INTEGER PRIMARY KEY, g BLOB)"), "");
    const char* rows[] = {
        "ST_GeomFromText('POINT (9 45)', 4326)",
        "ST_Transform(ST_GeomFromText('POLYGON ((8 44, 11 44, 11 47, 8 47, 8 44), (9 45, 9 46, 10 46, 10 45, 9 45))',"
        " 4326), 32632)",
        "ST_Transform(ST_GeomFromText('POINT (15 46)', 4326), 32633)",
        "ST_Transform(ST_GeomFromText('LINESTRING (8 44, 10 46, 9 47)', 4326), 32632)",
        "ST_GeomFromText('POLYGON ((40 10, 70 10, 70 20, 40 20, 40 10))', 4326)",
        "ST_Transform(ST_GeomFromText('POLYGON ((14 45, 16 45, 16 47, 14 47, 14 45))', 4326), 32633)",
        "ST_GeomFromText('LINESTRING (722561.7365 110597.9725, 945396.684 110801.8325)', 32660)",
        "ST_Transform(ST_GeomFromText('POINT (10 45)', 4326), 32632)",
    };
    for (const char* g : rows) ASSERT_EQ(q(std::string("INSERT INTO src(g) VALUES (") + g + ")"), "") << g;
    for (const int to : {4326, 32632, 3857}) {
        const std::string one = q("SELECT group_concat(h, ',') FROM (SELECT hex(ST_Transform(g, " +
                                  std::to_string(to) + ")) h FROM src ORDER BY id)");
        std::string each;
        for (size_t id = 1; id <= std::size(rows); ++id)
            each += (id > 1 ? "," : "") + q("SELECT hex(ST_Transform(g, " + std::to_string(to) +
                                             ")) FROM src WHERE id = " + std::to_string(id));
        EXPECT_EQ(one, each) << to;
        EXPECT_EQ(one.find("ERROR"), std::string::npos) << one;
    }
}

// One statement whose rows change source, target or transformation from row to row gives
// each row the bytes (or the error) that a statement of that row alone gives: what the
// statement keeps for one pair of systems answers no other pair.
TEST_F(Transform, ChangingSystemsPerRowGiveTheResultsOfSingleStatements)
{
    ASSERT_EQ(q("CREATE TABLE src(id INTEGER PRIMARY KEY, g BLOB, target INTEGER, code INTEGER)"), "");
    struct Row {
        const char* wkt;
        int srid, target, code;
    };
    const Row rows[] = {
        {"POINT (9 45)", 4326, 32632, 0},
        {"POINT (15 46)", 4326, 32633, 0},
        {"POINT Z (9.5 45.5 100)", 4326, 3857, 0},
        {"POINT (500000 4982950.4)", 32632, 4326, 0},
        {"POINT (500000 5095000)", 32633, 32632, 0},
        {"POINT ZM (1001875.4 5621521.5 10 7)", 3857, 32632, 0},
        {"POINT (9 45)", 4326, 4326, 0},
        {"POINT (500000 4982950.4)", 32632, 32632, 0},
        {"POINT (-100 40)", 4267, 4326, 1173},
        {"POINT (-100 40)", 4267, 3857, 1173},
        {"POLYGON ((8 44, 11 44, 11 47, 8 47, 8 44), (9 45, 9 46, 10 46, 10 45, 9 45))", 4326, 32632, 0},
        {"MULTIPOINT ((9 45), (10 46))", 4326, 32633, 0},
        {"LINESTRING (8 44, 10 46, 9 47)", 4326, 3857, 0},
        {"POINT (100 45)", 4326, 32632, 0},
        {"POINT (-100 40)", 4267, 32632, 0},
    };
    for (const Row& r : rows)
        ASSERT_EQ(q("INSERT INTO src(g, target, code) VALUES (ST_GeomFromText('" + std::string(r.wkt) + "', " +
                    std::to_string(r.srid) + "), " + std::to_string(r.target) + ", " + std::to_string(r.code) + ")"),
                  "")
            << r.wkt;
    // Each call form in one statement over ids in order, against a statement per id; a failing
    // row ends its statement, so it is compared as the last row.
    const std::string forms[] = {
        "ST_Transform(g, 32632)",
        "ST_Transform(g, target)",
        "ST_Transform(g, target, code)",
        "ST_Transform(g, 4326, 1173)",
        "ST_Transform(g, 3857, code)",
    };
    const int n = static_cast<int>(std::size(rows));
    for (const std::string& form : forms) {
        std::string alone, failed;
        int last = n;
        for (int id = 1; id <= n; ++id) {
            const std::string one = q("SELECT hex(" + form + ") FROM src WHERE id = " + std::to_string(id));
            if (one.rfind("ERROR", 0) == 0) {
                failed = one;
                last = id;
                break;
            }
            alone += (id > 1 ? "," : "") + one;
        }
        const std::string upto = "SELECT group_concat(h, ',') FROM (SELECT hex(" + form +
                                 ") h FROM src WHERE id <= " + std::to_string(last) + " ORDER BY id)";
        if (failed.empty()) {
            EXPECT_EQ(q(upto), alone) << form;
            continue;
        }
        if (last > 1) {
            EXPECT_EQ(q("SELECT group_concat(h, ',') FROM (SELECT hex(" + form + ") h FROM src WHERE id < " +
                        std::to_string(last) + " ORDER BY id)"),
                      alone)
                << form;
        }
        EXPECT_EQ(q(upto), failed) << form;
    }
}

// What one statement keeps from row to row (the target, horizons, work shapes, the per-row
// storage of the connection) changes no result: a table of shapes passed twice through one
// statement gives, on both passes, the bytes that a statement of each row's own gives.
TEST_F(Transform, RowsPassedTwiceGiveTheBytesOfSingleRows)
{
    ASSERT_EQ(q("CREATE TABLE src(id INTEGER PRIMARY KEY, g BLOB)"), "");
    const char* geographic[] = {
        "POINT (9 45)",
        "POINT Z (9.5 45.5 100)",
        "POINT ZM (10 46 100 7)",
        "POINT M (8 44 7)",
        "POINT (100 45)",
        "POINT (9 89)",
        "POINT (180 0)",
        "POINT (-180 0)",
        "POINT (12 -60)",
        "MULTIPOINT ((9 45), (100 45), (10 46))",
        "LINESTRING (8 44, 10 46, 9 47)",
        "LINESTRING (40 45, 70 45.5)",
        "MULTILINESTRING ((7 40, 8 41), (12 50, 11 51))",
        "POLYGON ((8 44, 11 44, 11 47, 8 47, 8 44), (9 45, 9 46, 10 46, 10 45, 9 45))",
        "POLYGON ((40 10, 70 10, 70 20, 40 20, 40 10))",
        "POLYGON ((100 10, 110 10, 110 20, 100 20, 100 10))",
        "MULTIPOLYGON (((7 40, 8 40, 8 41, 7 41, 7 40)), ((12 50, 13 50, 13 51, 12 51, 12 50)))",
    };
    for (const char* w : geographic) {
        const std::string g = std::string("ST_GeomFromText('") + w + "', 4326)";
        ASSERT_EQ(q("INSERT INTO src(g) VALUES (" + g + ")"), "") << w;
    }
    // The same shapes in zone 32 where they lie in its horizon, and a point in zone 33.
    ASSERT_EQ(q("INSERT INTO src(g) SELECT ST_Transform(g, 32632) FROM src WHERE id IN (1, 2, 3, 4, 11, 14, 17)"), "");
    ASSERT_EQ(q("INSERT INTO src(g) VALUES (ST_Transform(ST_GeomFromText('POINT (15 46)', 4326), 32633))"), "");
    const std::string rows = q("SELECT count(*) FROM src");
    for (const int to : {4326, 32632, 32633, 3857}) {
        const std::string target = std::to_string(to);
        const std::string twice =
            q("SELECT group_concat(h, ',') FROM (SELECT hex(ST_Transform(g, " + target +
              ")) h FROM (SELECT 1 AS pass UNION ALL SELECT 2) CROSS JOIN src ORDER BY pass, id)");
        ASSERT_EQ(twice.find("ERROR"), std::string::npos) << twice;
        std::string alone;
        for (int id = 1; id <= std::stoi(rows); ++id)
            alone += (id > 1 ? "," : "") +
                     q("SELECT hex(ST_Transform(g, " + target + ")) FROM src WHERE id = " + std::to_string(id));
        EXPECT_EQ(twice, alone + "," + alone) << to;
    }
}

// A point's z and m survive the change of coordinate reference out of a projection whose
// horizon is a ring, well inside the ring and near its edge, as a single row and as later
// rows of one statement (where the statement's kept horizons decide the clip).
TEST_F(Transform, PointsOutOfZone32KeepZAndM)
{
    ASSERT_EQ(q("CREATE TABLE pts(id INTEGER PRIMARY KEY, g BLOB)"), "");
    const char* points[] = {
        "POINT ZM (612345.678 5012345.678 100 7)",  // well inside
        "POINT ZM (4500000 5000000 250 9)",         // far east, near the ring
        "MULTIPOINT ZM ((612345 5012345 100 7), (4500000 5000000 250 9), (7000000 1000000 300 11))",
    };
    for (const char* w : points)
        ASSERT_EQ(q(std::string("INSERT INTO pts(g) VALUES (ST_GeomFromText('") + w + "', 32632))"), "") << w;
    for (const int to : {4326, 3857}) {
        const std::string t = "(SELECT ST_Transform(g, " + std::to_string(to) + ") t FROM pts WHERE id = ";
        EXPECT_EQ(q("SELECT printf('%g %g', ST_Z(t), ST_M(t)) FROM " + t + "1)"), "100 7") << to;
        EXPECT_EQ(q("SELECT printf('%g %g', ST_Z(t), ST_M(t)) FROM " + t + "2)"), "250 9") << to;
        EXPECT_EQ(q("SELECT printf('%d: %g %g, %g %g', ST_NumGeometries(t), ST_Z(ST_GeometryN(t, 1)), "
                    "ST_M(ST_GeometryN(t, 1)), ST_Z(ST_GeometryN(t, 2)), ST_M(ST_GeometryN(t, 2))) FROM " +
                    t + "3)"),
                  "2: 100 7, 250 9")
            << to;
        // The same rows through one statement.
        EXPECT_EQ(q("SELECT group_concat(printf('%g', ST_Z(ST_Transform(g, " + std::to_string(to) +
                    "))), ',') FROM pts WHERE id <= 2 ORDER BY id"),
                  "100,250")
            << to;
    }
}

// A point at a pole projects where the projection is defined there: into the polar systems
// (whatever its longitude) and into a transverse Mercator zone (on its meridians), beside PROJ,
// alone, as a multipoint of it alone (which comes back as a point) or with another point, and as
// rows of one statement, where the statement's kept horizons decide the clip. The latitude of 90
// degrees reads back from the fine grid of the geographic intermediate a hair beyond the pole,
// which once dropped the point as outside the projection's horizon.
TEST_F(Transform, PolePointsBesideProj)
{
    struct Case {
        int srid;
        double lon, lat;
    };
    std::vector<Case> cases;
    for (int srid : {3413, 32661, 5041, 3995, 3575, 3996})
        for (double lon : {0.0, -180.0, -45.5, 90.0, 180.0}) cases.push_back({srid, lon, 90});
    for (int srid : {3031, 32761, 5042, 3976})
        for (double lon : {0.0, 123.4, -180.0}) cases.push_back({srid, lon, -90});
    for (double lon : {0.0, 3.0, 40.0}) cases.push_back({32631, lon, 90}), cases.push_back({32631, lon, -90});

    // The x and y of each row of the query's answer, "x y" per row.
    const auto rows = [this](const std::string& sql) {
        std::vector<PJ_XY> out;
        const std::string text = q(sql);
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << sql << ": " << text;
        for (size_t at = 0; at < text.size();) {
            PJ_XY p{};
            EXPECT_EQ(sscanf(text.c_str() + at, "%lf %lf", &p.x, &p.y), 2) << sql << ": " << text;
            out.push_back(p);
            const size_t next = text.find('\n', at);
            at = next == std::string::npos ? text.size() : next + 1;
        }
        return out;
    };
    const auto expect_near = [](const std::vector<PJ_XY>& got, const std::vector<PJ_XY>& want,
                                const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << what << ", point " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << what << ", point " << i;
        }
    };
    const std::string xy = "SELECT printf('%.6f %.6f', ST_X(g), ST_Y(g)) FROM (SELECT ";
    const std::string parts = "SELECT printf('%.6f %.6f', ST_X(ST_GeometryN(g, value)), ST_Y(ST_GeometryN(g, value))) "
                              "FROM (SELECT ";

    PJ_CONTEXT* ctx = proj_context_create();
    ASSERT_EQ(q("CREATE TABLE poles(id INTEGER PRIMARY KEY, srid INTEGER, g BLOB)"), "");
    std::vector<PJ_XY> all;
    for (const Case& c : cases) {
        const std::string to = std::to_string(c.srid), lon = std::to_string(c.lon), lat = std::to_string(c.lat);
        const std::string what = to + " at " + lon + " " + lat;
        PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", ("EPSG:" + to).c_str(), nullptr);
        ASSERT_NE(raw, nullptr) << what;
        PJ* p = proj_normalize_for_visualization(ctx, raw);
        proj_destroy(raw);
        const PJ_XY pole = proj_trans(p, PJ_FWD, proj_coord(c.lon, c.lat, 0, 0)).xy;
        const PJ_XY near = proj_trans(p, PJ_FWD, proj_coord(10, c.lat > 0 ? 80 : -80, 0, 0)).xy;
        proj_destroy(p);
        const std::string point = "ST_Point(" + lon + ", " + lat + ", 4326)";
        const std::string alone = "ST_GeomFromText('MULTIPOINT ((" + lon + " " + lat + "))', 4326)";
        const std::string pair = "ST_GeomFromText('MULTIPOINT ((" + lon + " " + lat + "), (10 " +
                                 (c.lat > 0 ? "80" : "-80") + "))', 4326)";
        expect_near(rows(xy + "ST_Transform(" + point + ", " + to + ") g)"), {pole}, what);
        EXPECT_EQ(q("SELECT ST_GeometryType(ST_Transform(" + alone + ", " + to + "))"), "ST_POINT") << what;
        expect_near(rows(xy + "ST_Transform(" + alone + ", " + to + ") g)"), {pole}, what + ", one-point multipoint");
        expect_near(rows(parts + "ST_Transform(" + pair + ", " + to + ") g), (SELECT 1 AS value UNION ALL SELECT 2)"),
                    {pole, near}, what + ", two points");
        ASSERT_EQ(q("INSERT INTO poles(srid, g) VALUES (" + to + ", " + point + ")"), "");
        all.push_back(pole);
    }
    proj_context_destroy(ctx);
    expect_near(rows("SELECT printf('%.6f %.6f', ST_X(t), ST_Y(t)) FROM (SELECT ST_Transform(g, srid) t FROM poles "
                     "ORDER BY id)"),
                all, "rows of one statement");
}

TEST_F(Transform, SimpleRouteWhenEnvironmentSet)
{
    setenv("SGSIMPLEPROJECT", "1", 1);
    const std::string inside = q("SELECT printf('%.3f %.3f', ST_X(g), ST_Y(g)) FROM (SELECT ST_Transform("
                                 "ST_GeomFromText('POINT (9 45)', 4326), 32632) g)");
    const std::string seam = q("SELECT ST_AsText(ST_Transform(ST_GeomFromText('LINESTRING (722561.7365 110597.9725, "
                               "945396.684 110801.8325)', 32660), 4326))");
    unsetenv("SGSIMPLEPROJECT");
    EXPECT_EQ(inside, "500000.000 4982950.400");
    // No seam handling: the line keeps its jump from 179 to -179 degrees.
    EXPECT_EQ(seam, "LINESTRING ( 179.0 1.0, -179.0 1.0)");
}

}  // namespace

namespace {

// The envelope a result blob stores (read back by ST_Envelope) is the one of its vertices, for
// results of more than ten points whose clip kept them whole as well as cut ones, in the first
// row of a statement and in later ones.
TEST_F(Transform, StoredEnvelopeIsTheVerticesEnvelope)
{
    ASSERT_EQ(q("CREATE TABLE shapes(id INTEGER PRIMARY KEY, g BLOB)"), "");
    // A 24-gon and a 30-point line near 9E 45N, one area crossing zone 32's edge, in zone 32.
    std::string ring, line;
    char buf[64];
    for (int i = 0; i <= 24; ++i) {
        const double a = 2 * 3.141592653589793 * (i % 24) / 24;
        snprintf(buf, sizeof buf, "%s%.6f %.6f", i ? ", " : "", 9 + 0.3 * cos(a), 45 + 0.2 * sin(a));
        ring += buf;
    }
    for (int i = 0; i < 30; ++i) {
        snprintf(buf, sizeof buf, "%s%.6f %.6f", i ? ", " : "", 8 + 0.1 * i, 44 + 0.03 * (i % 4));
        line += buf;
    }
    const std::string wide = "POLYGON ((8 44, 9 44, 10 44, 11 44, 12 44, 13 44, 14 44, 15 44, 16 44, 17 44, 18 44, "
                             "18 46, 8 46, 8 44))";
    for (const std::string& w : {"POLYGON ((" + ring + "))", "LINESTRING (" + line + ")", wide})
        ASSERT_EQ(q("INSERT INTO shapes(g) VALUES (ST_Transform(ST_GeomFromText('" + w + "', 4326), 32632))"), "")
            << w;
    const std::string vertices =
        "WITH RECURSIVE s(id, g) AS (SELECT id, CASE WHEN ST_GeometryType(t) LIKE '%POLYGON' THEN "
        "ST_ExteriorRing(t) ELSE t END FROM (SELECT id, ST_Transform(g, %TO%) t FROM shapes)), "
        "v(id, i, x, y) AS (SELECT id, 1, ST_X(ST_PointN(g, 1)), ST_Y(ST_PointN(g, 1)) FROM s UNION ALL "
        "SELECT v.id, i + 1, ST_X(ST_PointN(g, i + 1)), ST_Y(ST_PointN(g, i + 1)) FROM v JOIN s ON s.id = v.id "
        "WHERE i < ST_NumPoints(g)) "
        "SELECT group_concat(e, ';') FROM (SELECT printf('%.6f %.6f %.6f %.6f', min(x), min(y), max(x), max(y)) e "
        "FROM v GROUP BY id ORDER BY id)";
    const std::string stored =
        "SELECT group_concat(e, ';') FROM (SELECT printf('%.6f %.6f %.6f %.6f', ST_MinX(b), ST_MinY(b), ST_MaxX(b), "
        "ST_MaxY(b)) e FROM (SELECT ST_Envelope(ST_Transform(g, %TO%)) b FROM shapes ORDER BY id))";
    for (const char* to : {"4326", "32632", "3857"}) {
        auto with = [&](std::string sql) {
            for (size_t at; (at = sql.find("%TO%")) != std::string::npos;) sql.replace(at, 4, to);
            return q(sql);
        };
        const std::string want = with(vertices);
        ASSERT_EQ(want.find("ERROR"), std::string::npos) << want;
        EXPECT_EQ(std::count(want.begin(), want.end(), ';'), 2) << want;
        EXPECT_EQ(with(stored), want) << to;
    }
}

// User transformations of a text database through the data home, in a process of their own
// (the definition databases and the data home are read once per process): a definition whose
// parameter is not a finite number says which definition was refused and why; a grid that is
// missing, or whose header lies, says which file and why, under the number of a failed
// projection; a sound grid converts as PROJ's hgridshift does; a point outside it is its own
// case. The grids are refused from their headers, before anything is allocated.
std::string transform_grid_rows(const std::string& dir)
{
    SqliteWithQuillet conn;
    if (!conn.loaded()) return "load: " + conn.load_error();
    std::string failures;
    if (conn.query("SELECT CreateOGCTables()") != "3") failures += "catalog\n";
    auto shift = [](const char* point, int code) {
        return "SELECT ST_AsText(ST_Transform(ST_GeomFromText('" + std::string(point) + "', 4275), 4171, " +
               std::to_string(code) + "))";
    };
    const std::pair<std::string, std::string> rows[] = {
        {shift("POINT (2.35 48.85)", 108001),
         "ERROR: ST_Transform: Invalid geographic transformation id: geogtran 108001 (Huge_Shift) refused: Invalid "
         "numeric string: X_Axis_Translation: inf"},
        {shift("POINT (2.35 48.85)", 108002),
         "ERROR: ST_Transform: Invalid geographic transformation id: geogtran 108002 (NaN_Shift) refused: Invalid "
         "numeric string: Y_Axis_Translation: nan"},
        {shift("POINT (2.35 48.85)", 108003), "ERROR: ST_Transform: Invalid geographic transformation id"},
        {shift("POINT (2.35 48.85)", 108010),
         "ERROR: ST_Transform failed with KIV error -145:'Error projecting shape points: NTv2 grid " + dir +
             "/ntv2/lying.gsb refused: Invalid NUM_FILE':[6]"},
        {shift("POINT (2.35 48.85)", 108011),
         "ERROR: ST_Transform failed with KIV error -145:'Error projecting shape points: NTv2 grid ntv2/nothere.gsb: "
         "no regular file of that name in the data home':[6]"},
        {shift("POINT (2.35 48.85)", 108013),
         "ERROR: ST_Transform failed with KIV error -145:'Error projecting shape points: GEOCON grid " + dir +
             "/geocon/south.gcb refused: lat_delta is -0.5, not a finite number above 0':[6]"},
        // cct -d 9 +proj=hgridshift +grids=ntf_r93.gsb (in degrees) of (2.35, 48.85).
        {shift("POINT (2.35 48.85)", 108012), "POINT ( 2.349295594 48.849933563)"},
        // A line partly outside the grid: the failed projection, without a grid to blame.
        {shift("LINESTRING (2.35 48.85, 100 10)", 108012),
         "ERROR: ST_Transform failed with KIV error -145:'Error projecting shape points':[6]"},
    };
    for (const auto& [sql, want] : rows) {
        const std::string got = conn.query(sql);
        if (got != want) failures += sql + "\n  got:  " + got + "\n  want: " + want + "\n";
    }
    return failures;
}

TEST(TransformGrids, RefusedDefinitionsAndGridsSayWhichAndWhy)
{
    const char* real = "/usr/share/proj/ntf_r93.gsb";
    if (!std::filesystem::exists(real)) GTEST_SKIP() << real << " not installed";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quillet_grids_" + std::to_string(getpid()));
    for (const char* sub : {"defs", "ntv2", "geocon"}) std::filesystem::create_directories(dir / sub);
    std::filesystem::copy_file(real, dir / "ntv2/ntf_r93.gsb", std::filesystem::copy_options::overwrite_existing);
    FILE* fp = fopen((dir / "defs/gtf.txt").c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fputs("108001, \"Huge_Shift\", 4275, 4171, 9603, 100040, 1e999, 100041, 2, 100042, 3\n"
          "108002, \"NaN_Shift\", 4275, 4171, 9603, 100040, 1, 100041, nan, 100042, 3\n"
          "108010, \"Lying_Grid\", 4275, 4171, 9615, 100047, \"Dataset_lying\"\n"
          "108011, \"Missing_Grid\", 4275, 4171, 9615, 100047, \"Dataset_nothere\"\n"
          "108012, \"Sound_Grid\", 4275, 4171, 9615, 100047, \"Dataset_ntf_r93\"\n"
          "108013, \"Lying_Geocon\", 4275, 4171, 109614, 100047, \"Dataset_south\"\n",
          fp);
    fclose(fp);
    // 512 bytes of NTv2 overview claiming ten million sub-files.
    std::string ntv2;
    auto rec = [&](const char* key, const void* value, size_t n) {
        std::string k(key);
        k.resize(8, ' ');
        ntv2 += k;
        std::string v(static_cast<const char*>(value), n);
        v.resize(8, n == 8 ? ' ' : '\0');
        ntv2 += v;
    };
    const int32_t eleven = 11, many = 10000000;
    const double one = 1.0;
    rec("NUM_OREC", &eleven, 4);
    rec("NUM_SREC", &eleven, 4);
    rec("NUM_FILE", &many, 4);
    rec("GS_TYPE", "SECONDS ", 8);
    rec("VERSION", "NTv2.0  ", 8);
    rec("SYSTEM_F", "A       ", 8);
    rec("SYSTEM_T", "B       ", 8);
    for (const char* k : {"MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"}) rec(k, &one, 8);
    ntv2.resize(512, '\0');
    fp = fopen((dir / "ntv2/lying.gsb").c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(ntv2.data(), 1, ntv2.size(), fp);
    fclose(fp);
    // A GEOCON header (little-endian, magic "NOCG") with a negative row spacing.
    std::string geocon(632, '\0');
    const int32_t ints[] = {0x47434F4E, 1, 632, 0};
    memcpy(&geocon[0], ints, sizeof ints);
    const int32_t dirs_counts[] = {0, 0, 3, 3};
    memcpy(&geocon[200], dirs_counts, sizeof dirs_counts);
    const double bounds[] = {48, 50, 1, 3, -0.5, 1, 3600, 1};  // south, north, west, east, deltas, scales
    memcpy(&geocon[216], bounds, sizeof bounds);
    geocon += std::string(9 * 12, '\0');
    fp = fopen((dir / "geocon/south.gcb").c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(geocon.data(), 1, geocon.size(), fp);
    fclose(fp);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QOOBJEDITHOME", (dir / "defs").c_str(), 1);
            setenv("QODATAHOME", dir.c_str(), 1);
            unsetenv("QODATABASE");
            const std::string failures = transform_grid_rows(dir.string());
            fprintf(stderr, "%s", failures.c_str());
            _exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
