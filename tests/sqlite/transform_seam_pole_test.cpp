// ST_Transform at the antimeridian and around the poles, beside PROJ at run time: points on
// the antimeridian or within a metre of it project into world systems, a line reaching it
// keeps its end and a shape across it is cut into parts that both reach it; shapes wider than
// 180 degrees come back from a projection as themselves; a projected region around a pole
// comes back to longitude/latitude as the cap it is; a polygon whose shell crosses 180 keeps
// its holes inside it; vertices on a world map's seam stay on the side of their shape.
#include <gtest/gtest.h>
#include <proj.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

class TransformSeamPole : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        ctx_ = proj_context_create();
    }
    void TearDown() override { proj_context_destroy(ctx_); }
    std::string q(const std::string& sql) { return conn_.query(sql); }
    // The x and y of a point, or of the point of a one-point answer, read from "x y".
    PJ_XY xy(const std::string& geometry)
    {
        const std::string text = q("SELECT printf('%.6f %.6f', ST_X(g), ST_Y(g)) FROM (SELECT " + geometry + " g)");
        PJ_XY p{NAN, NAN};
        EXPECT_EQ(sscanf(text.c_str(), "%lf %lf", &p.x, &p.y), 2) << geometry << ": " << text;
        return p;
    }
    // PROJ's forward (fwd) or inverse conversion between 4326 and the system, x east, y north.
    PJ_XY proj(int srid, double x, double y, bool fwd) { return proj("EPSG:" + std::to_string(srid), x, y, fwd); }
    // The same for a system given by its code ("EPSG:n") or its WKT.
    PJ_XY proj(const std::string& system, double x, double y, bool fwd)
    {
        PJ* raw = proj_create_crs_to_crs(ctx_, "EPSG:4326", system.c_str(), nullptr);
        PJ* p = proj_normalize_for_visualization(ctx_, raw);
        proj_destroy(raw);
        const PJ_XY out = proj_trans(p, fwd ? PJ_FWD : PJ_INV, proj_coord(x, y, 0, 0)).xy;
        proj_destroy(p);
        return out;
    }
    SqliteWithQuillet conn_;
    PJ_CONTEXT* ctx_ = nullptr;
};

std::string num(double v)
{
    char b[64];
    snprintf(b, sizeof b, "%.9f", v);
    return b;
}

// Each world system's horizon stops 1.3 m short of the antimeridian on its own; the points
// between, and on it, are inside the system's domain and project as PROJ projects them.
TEST_F(TransformSeamPole, AntimeridianPointsAndLineEndsInWorldSystems)
{
    std::vector<std::pair<int, double>> cases;
    for (int srid : {3857, 3395, 8857, 4087, 6933})
        for (double lon : {180.0, -180.0, 179.99999, -179.99999, 179.999995}) cases.push_back({srid, lon});
    // 3832 is centred on 150 degrees east: its antimeridian is 30 degrees west, reached from
    // the east by the horizon itself and from the west by its copy a turn west.
    for (double lon : {-30.0, -29.99999, -30.00001, -30.000005}) cases.push_back({3832, lon});
    for (const auto& [srid, lon] : cases) {
        for (double lat : {0.0, 45.0, -60.0}) {
            const std::string what = std::to_string(srid) + " at " + num(lon) + " " + num(lat);
            PJ_XY want = proj(srid, lon, lat, true);
            const PJ_XY got =
                xy("ST_Transform(ST_Point(" + num(lon) + ", " + num(lat) + ", 4326), " + std::to_string(srid) + ")");
            // 4087's northing is the ellipsoid's meridian arc, PROJ's the sphere's (a written
            // departure of the catalogue comparison): the northing of the same latitude at 0.
            if (srid == 4087) want.y = xy("ST_Transform(ST_Point(0, " + num(lat) + ", 4326), 4087)").y;
            EXPECT_NEAR(got.x, want.x, 1e-3) << what;
            EXPECT_NEAR(got.y, want.y, 1e-3) << what;
        }
    }
    // A line that reaches the antimeridian ends on it, from either side.
    for (int srid : {3857, 3395, 8857, 4087, 6933}) {
        for (double end : {180.0, -180.0}) {
            const std::string line = "ST_GeomFromText('LINESTRING (" + num(end - copysign(10, end)) + " 10, " +
                                     num(end) + " 10)', 4326)";
            PJ_XY want = proj(srid, end, 10, true);
            const PJ_XY got = xy("ST_PointN(ST_Transform(" + line + ", " + std::to_string(srid) + "), 2)");
            if (srid == 4087) want.y = xy("ST_Transform(ST_Point(0, 10, 4326), 4087)").y;
            EXPECT_NEAR(got.x, want.x, 1e-3) << srid << " line to " << end;
            EXPECT_NEAR(got.y, want.y, 1e-3) << srid << " line to " << end;
        }
    }
}

// A line or area across a world system's antimeridian is cut there into two parts, set at the
// two edges of the map, and each part reaches the edge: the result spans from PROJ's easting of
// the antimeridian on one edge to the other's, on the parallel where the shapes cross it.
TEST_F(TransformSeamPole, ShapesAcrossTheAntimeridianReachBothEdges)
{
    struct Case {
        std::string shape;  // crossing the target's antimeridian at latitude 0
        int srid;
        double seam;  // the target's antimeridian, degrees
        int parts;    // of the result, cut at each crossing
    };
    // 3832 (centred on 150 degrees east) is cut at 30 west by lines along the flat map; from
    // 3832, shapes running across 180 in its middle are cut at 180 by the world systems.
    const std::string line = "ST_GeomFromText('LINESTRING (2226389.8159 0, 4452779.6317 0)', 3832)";
    const std::string area = "ST_GeomFromText('POLYGON ((2226389.8159 0, 4452779.6317 0, 4452779.6317 1000000, "
                             "2226389.8159 1000000, 2226389.8159 0))', 3832)";
    std::vector<Case> cases = {
        {"ST_GeomFromText('LINESTRING (170 0, -170 0)', 4326)", 3832, -30, 2},
        {"ST_GeomFromText('POLYGON ((170 0, -170 0, -170 10, 170 10, 170 0))', 4326)", 3832, -30, 2},
        {"ST_GeomFromText('LINESTRING (-50 0, -10 0, -10 5, -50 5)', 4326)", 3832, -30, 3},
    };
    for (int srid : {3857, 3395, 8857, 4087, 6933}) {
        cases.push_back({line, srid, 180, 2});
        cases.push_back({area, srid, 180, 2});
    }
    for (const Case& c : cases) {
        const std::string what = c.shape + " into " + std::to_string(c.srid);
        const std::string g = "ST_Transform(" + c.shape + ", " + std::to_string(c.srid) + ")";
        const double edge = fabs(proj(c.srid, c.seam, 0, true).x);
        const std::string got = q("SELECT ST_NumGeometries(" + g + "), printf('%.4f %.4f', ST_MinX(" + g +
                                  "), ST_MaxX(" + g + ")) ");
        int parts = 0;
        double lo = NAN, hi = NAN;
        EXPECT_EQ(sscanf(got.c_str(), "%d|%lf %lf", &parts, &lo, &hi), 3) << what << ": " << got;
        EXPECT_EQ(parts, c.parts) << what << ": " << got;
        EXPECT_NEAR(lo, -edge, 1e-3) << what;
        EXPECT_NEAR(hi, edge, 1e-3) << what;
    }
}

// A projected shape wider than 180 degrees of longitude runs through the middle of a
// cylindrical map, not across its edge: it comes back with PROJ's vertices, as one part, with
// vertices added along its edges wider than 180 degrees (read the shorter way round, as every
// function reads an edge, they would run across the antimeridian), and a round trip keeps the
// region.
TEST_F(TransformSeamPole, WideShapesComeBackAsThemselves)
{
    const std::string line =
        "ST_Transform(ST_GeomFromText('LINESTRING (-18924313.4349 0, 18924313.4349 0)', 3857), 4326)";
    EXPECT_EQ(q("SELECT ST_GeometryType(" + line + "), ST_AsText(ST_StartPoint(" + line + ")), ST_AsText(ST_EndPoint(" +
                line + ")), ST_Intersects(" + line + ", ST_Point(0, 0, 4326)), printf('%.3f', ST_Length(" + line +
                ", 'meter') / 40075016.686)"),
              "ST_LINESTRING|POINT ( -170.0 0.0)|POINT ( 170.0 0.0)|1|0.944");
    const std::string ring = "POLYGON ((-170 0, 170 0, 170 10, -170 10, -170 0))";
    for (int srid : {3857, 3395, 8857, 4087, 6933}) {
        const std::string to = std::to_string(srid);
        const std::string back =
            "ST_Transform(ST_Transform(ST_GeomFromText('" + ring + "', 4326), " + to + "), 4326)";
        EXPECT_EQ(q("SELECT ST_GeometryType(" + back + "), ST_Contains(" + back + ", ST_Point(0, 5, 4326)), ST_Contains(" +
                    back + ", ST_Point(175, 5, 4326))"),
                  "ST_POLYGON|1|0")
            << to;
        const std::string text = q("SELECT ST_AsText(ST_ExteriorRing(" + back + "))");
        std::vector<PJ_XY> vertices;
        for (size_t at = text.find('('); at != std::string::npos; at = text.find(',', at + 1)) {
            PJ_XY v;
            if (sscanf(text.c_str() + at + 1, "%lf %lf", &v.x, &v.y) == 2) vertices.push_back(v);
        }
        // Each corner as PROJ gives it back from the projected corner; between corners no edge
        // wider than 180 degrees.
        const double corners[][2] = {{-170, 0}, {170, 0}, {170, 10}, {-170, 10}};
        for (int i = 0; i < 4; ++i) {
            const PJ_XY fwd = proj(srid, corners[i][0], corners[i][1], true);
            const PJ_XY want = proj(srid, fwd.x, fwd.y, false);
            EXPECT_TRUE(std::any_of(vertices.begin(), vertices.end(), [&](PJ_XY v) {
                return fabs(v.x - want.x) <= 1e-7 && fabs(v.y - want.y) <= 1e-7;
            })) << to << " corner " << i << ": " << text;
        }
        for (size_t i = 1; i < vertices.size(); ++i)
            EXPECT_LT(fabs(vertices[i].x - vertices[i - 1].x), 180) << to << ": " << text;
    }
    // A projected line across the seam of a transverse Mercator zone is still cut there.
    EXPECT_EQ(q("SELECT ST_AsText(ST_Transform(ST_GeomFromText('LINESTRING (722561.7365 110597.9725, 945396.684 "
                "110801.8325)', 32660), 4326))"),
              "MULTILINESTRING (( 179.0 1.0, 180.0 1.0),( -180.0 1.0, -179.0 1.0))");
}

// The area of the cap north (pole 1) or south (-1) of a parallel on WGS 84, square metres.
double cap_area(double lat, int pole)
{
    const double a = 6378137, f = 1 / 298.257223563, e2 = f * (2 - f), e = sqrt(e2);
    const auto qa = [&](double phi) {
        const double s = sin(phi);
        return (1 - e2) * (s / (1 - e2 * s * s) - log((1 - e * s) / (1 + e * s)) / (2 * e));
    };
    return M_PI * a * a * (qa(M_PI / 2) - pole * qa(lat * M_PI / 180));
}

// A projected region around a pole comes back to longitude/latitude as one polygon holding the
// pole, bounded by the region's edge, the seam and the pole. The cases of buffers centred on
// the pole bound a parallel: their area is the cap's north or south of PROJ's latitude of a
// point of the buffer's edge (to the chords of the buffer's edge); the others hold the pole and
// measure near the projected area of an equal-area system or the cap of the world's horizon.
TEST_F(TransformSeamPole, RegionsAroundAPoleComeBackAsCaps)
{
    struct Case {
        std::string shape;
        int srid, pole;
        double edge_x, edge_y;  // a point of the region's edge, for the cap's parallel (NaN: area given)
        double area, tolerance;  // relative tolerance of the area
    };
    const double nan = NAN;
    const Case cases[] = {
        {"ST_Buffer(ST_Point(0, 0, 3413), 1000000)", 3413, 1, 1000000, 0, 0, 2e-3},
        {"ST_Buffer(ST_Point(0, 0, 3575), 1000000)", 3575, 1, 1000000, 0, 0, 2e-3},
        {"ST_Buffer(ST_Point(0, 0, 3031), 1000000)", 3031, -1, 1000000, 0, 0, 2e-3},
        // Equal-area: the area of the buffer itself in the plane.
        {"ST_Buffer(ST_Point(300000, 200000, 3575), 1000000)", 3575, 1, nan, 0, M_PI * 1e12, 2e-3},
        {"ST_Buffer(ST_Point(500000, 0, 3413), 1000000)", 3413, 1, nan, 0, 0, 0},
        // The world, which becomes 3413's horizon, comes back as the cap of that horizon.
        {"ST_GeomFromText('POLYGON ((-180 -90, 180 -90, 180 90, -180 90, -180 -90))', 4326)", 3413, 1, nan, 0,
         cap_area(-46.356381435, 1), 1e-4},
    };
    for (const Case& c : cases) {
        const std::string what = c.shape + " through " + std::to_string(c.srid);
        const std::string projected = c.shape.find("4326") == std::string::npos
                                          ? c.shape
                                          : "ST_Transform(" + c.shape + ", " + std::to_string(c.srid) + ")";
        const std::string back = "ST_Transform(" + projected + ", 4326)";
        const std::string pole = c.pole > 0 ? "89.99" : "-89.99";
        EXPECT_EQ(q("SELECT ST_GeometryType(" + back + "), ST_Contains(" + back + ", ST_Point(0, " + pole +
                    ", 4326)), ST_Contains(" + back + ", ST_Point(-179.9, " + pole + ", 4326)), ST_Contains(" + back + ", ST_Point(179.9, " + pole + ", 4326))"),
                  "ST_POLYGON|1|1|1")
            << what;
        double want = c.area;
        if (!isnan(c.edge_x)) want = cap_area(proj(c.srid, c.edge_x, c.edge_y, false).y, c.pole);
        if (want == 0) continue;
        const std::string got = q("SELECT printf('%.3f', ST_Area(" + back + ", 'meter'))");
        EXPECT_NEAR(std::stod(got), want, want * c.tolerance) << what;
    }
    // A band around the pole (a hole around it) comes back as the band.
    const std::string band = "ST_Transform(ST_Difference(ST_Buffer(ST_Point(0, 0, 3413), 2000000), "
                             "ST_Buffer(ST_Point(0, 0, 3413), 1000000)), 4326)";
    EXPECT_EQ(q("SELECT ST_Contains(" + band + ", ST_Point(0, 89.9, 4326)), ST_Contains(" + band +
                ", ST_Point(-100, 78, 4326))"),
              "0|1");
}

// Vertices are projected and joined by straight lines in the target: a whole parallel written
// as a box from -180 to 180 has both ends on one point of a polar system and is refused, while
// the same parallel written with vertices along it projects.
TEST_F(TransformSeamPole, WholeParallelNeedsItsVertices)
{
    EXPECT_EQ(q("SELECT ST_Transform(ST_GeomFromText('LINESTRING (-180 60, 180 60)', 4326), 3413)"),
              "ERROR: ST_Transform failed with KIV error -148:'The number of points is less than required for "
              "feature':[6]");
    EXPECT_EQ(q("SELECT ST_GeometryType(ST_Transform(ST_GeomFromText('POLYGON ((-180 60, -90 60, 0 60, 90 60, 180 60, "
                "180 90, -180 90, -180 60))', 4326), 3413))"),
              "ST_POLYGON");
}

// The x y pairs of a geometry's text, in order.
std::vector<PJ_XY> text_vertices(const std::string& text)
{
    std::vector<PJ_XY> out;
    for (size_t at = text.find_first_of("(,"); at != std::string::npos; at = text.find_first_of("(,", at + 1)) {
        PJ_XY v;
        if (sscanf(text.c_str() + at + 1, "%lf %lf", &v.x, &v.y) == 2) out.push_back(v);
    }
    return out;
}

bool has_vertex(const std::vector<PJ_XY>& vertices, PJ_XY want, double tol)
{
    return std::any_of(vertices.begin(), vertices.end(),
                       [&](PJ_XY v) { return fabs(v.x - want.x) <= tol && fabs(v.y - want.y) <= tol; });
}

// A projected polygon whose shell crosses 180 degrees on the way back, with a hole: the hole
// stays in its shell, beyond 180 or not. Polar Lambert azimuthal equal-area (the report's
// polygon, refused as not closing) is measured by its own plane's area; Mercator boxes by the
// ellipsoid's between their parallels (a hole east of 180 came back joined to the shell's
// edge). Every vertex comes back where PROJ puts it; points inside stay in, points of the hole
// out.
TEST_F(TransformSeamPole, HolesStayInTheirShellsAcross180)
{
    struct Case {
        int srid;
        std::vector<std::vector<PJ_XY>> rings;  // shell, hole (closed)
        PJ_XY in, in_too, hole;                 // projected points: in the shell (two) and in the hole
        bool equal_area;                        // else shell and hole are boxes of the map
    };
    const std::vector<PJ_XY> box = {{2226389.8159, 0}, {4452779.6317, 0}, {4452779.6317, 1000000},
                                    {2226389.8159, 1000000}, {2226389.8159, 0}};
    const Case cases[] = {
        {3574,
         {{{-276793.448, 221340.073}, {585971.329, 218284.23}, {-93065.8535, 450455.1228}, {-91997.819, 453409.954},
           {-94075.7689, 450800.4249}, {-96891.325, 451763.097}, {-94978.3622, 449666.9309}, {-276793.448, 221340.073}},
          {{-112761.532, 395964.929}, {-93812.508, 448389.4235}, {-58761.453, 409981.549}, {-112761.532, 395964.929}}},
         {100000, 300000}, {-200000, 240000}, {-88445, 418112}, true},
        {3832,
         {box, {{3900000, 300000}, {4100000, 300000}, {4100000, 500000}, {3900000, 500000}, {3900000, 300000}}},
         {3000000, 400000}, {4300000, 400000}, {4000000, 400000}, false},
        {3832,
         {box, {{2300000, 300000}, {2500000, 300000}, {2500000, 500000}, {2300000, 500000}, {2300000, 300000}}},
         {3000000, 400000}, {4300000, 400000}, {2400000, 400000}, false},
    };
    for (const Case& c : cases) {
        std::string wkt = "POLYGON (";
        double plane = 0, band = 0;
        for (size_t r = 0; r < c.rings.size(); ++r) {
            wkt += r ? ", (" : "(";
            double a = 0;
            for (size_t i = 0; i < c.rings[r].size(); ++i) {
                const PJ_XY p = c.rings[r][i];
                wkt += (i ? ", " : "") + num(p.x) + " " + num(p.y);
                if (i + 1 < c.rings[r].size()) a += p.x * c.rings[r][i + 1].y - c.rings[r][i + 1].x * p.y;
            }
            wkt += ")";
            plane += (r ? -1 : 1) * fabs(a) / 2;
            // A box of the map between two meridians and two parallels: its band's share.
            const PJ_XY lo = proj(c.srid, c.rings[r][0].x, c.rings[r][0].y, false);
            const PJ_XY hi = proj(c.srid, c.rings[r][2].x, c.rings[r][2].y, false);
            const double width = remainder(hi.x - lo.x, 360);
            band += (r ? -1 : 1) * (cap_area(lo.y, 1) - cap_area(hi.y, 1)) * fabs(width < 0 ? width + 360 : width) / 360;
        }
        wkt += ")";
        const std::string g = "ST_Transform(ST_GeomFromText('" + wkt + "', " + std::to_string(c.srid) + "), 4326)";
        SCOPED_TRACE(g);
        const auto contains = [&](PJ_XY p) {
            const PJ_XY at = proj(c.srid, p.x, p.y, false);
            return q("SELECT ST_Intersects(" + g + ", ST_Point(" + num(at.x) + ", " + num(at.y) + ", 4326))");
        };
        if (q("SELECT ST_IsValid(" + g + ")") != "1") {
            ADD_FAILURE() << q("SELECT ST_AsText(" + g + ")");
            continue;
        }
        EXPECT_EQ(contains(c.in), "1");
        EXPECT_EQ(contains(c.in_too), "1");
        EXPECT_EQ(contains(c.hole), "0");
        const double want = c.equal_area ? plane : band;
        EXPECT_NEAR(std::stod(q("SELECT ST_Area(" + g + ", 'meter')")), want, want * 1e-6);
        const std::vector<PJ_XY> got = text_vertices(q("SELECT ST_AsText(" + g + ")"));
        for (const auto& ring : c.rings)
            for (const PJ_XY& p : ring) {
                const PJ_XY v = proj(c.srid, p.x, p.y, false);
                EXPECT_TRUE(has_vertex(got, v, 1e-7)) << "no vertex at " << num(v.x) << " " << num(v.y);
            }
    }
}

// Shapes with vertices on the seam of a world map (the antimeridian of its central meridian)
// keep them, on the side of the map their shape lies on: a box of Equal Earth Americas (seam
// 90 E) east of the seam, with a vertex on the seam between two others, which the cut at the
// map's edge left out; a Mollweide box by 80 N with a vertex every tenth of a degree along the
// seam (its area fell by 1.8 %); lines along the seam from either side, which jumped across the
// map as a second part. Points and areas beside PROJ's images of the vertices a billionth of a
// degree inside the seam on the shape's side; both maps are equal-area, so the area in the plane
// is the area of PROJ's images.
TEST_F(TransformSeamPole, VerticesOnAWorldMapSeamStayOnTheirSide)
{
    const std::string mollweide =
        "PROJCS[\"moll\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
        "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mollweide\"],"
        "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-100.0],"
        "UNIT[\"Meter\",1.0]]";
    ASSERT_EQ(q("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits) "
                "VALUES ('seam', 1, '" + mollweide + "', -40000000, -40000000, 10000)"),
              "");
    const std::string moll_srid = q("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'seam'");
    struct Case {
        std::string target, system;  // the SRID, and the system as PROJ reads it
        double seam;
        std::vector<std::pair<double, double>> shape;  // longitude/latitude; a ring when closed
        int side;                                       // of the seam the shape lies on: 1 east, -1 west
    };
    std::vector<std::pair<double, double>> moll_box = {{81, 78}, {81, 82}};
    for (int i = 0; i <= 40; ++i) moll_box.push_back({80, 82 - i * 0.1});
    moll_box.push_back({81, 78});
    const Case cases[] = {
        {"8858", "EPSG:8858", 90,
         {{90, 76}, {90.5, 76}, {91, 76}, {91, 76.5}, {91, 77}, {90.5, 77}, {90, 77}, {90, 76.5}, {90, 76}}, 1},
        {moll_srid, mollweide, 80, moll_box, 1},
        {"8858", "EPSG:8858", 90, {{91, 76}, {90, 76}, {90, 76.5}, {90, 77}, {91, 77}}, 1},
        {"8858", "EPSG:8858", 90, {{89, 76}, {90, 76}, {90, 76.5}, {90, 77}, {89, 77}}, -1},
    };
    for (const Case& c : cases) {
        const bool ring = c.shape.front() == c.shape.back();
        std::string wkt = ring ? "POLYGON ((" : "LINESTRING (";
        std::vector<PJ_XY> want;
        double a = 0;
        for (size_t i = 0; i < c.shape.size(); ++i) {
            const auto [lon, lat] = c.shape[i];
            wkt += (i ? ", " : "") + num(lon) + " " + num(lat);
            want.push_back(proj(c.system, lon == c.seam ? lon + c.side * 1e-9 : lon, lat, true));
            if (i > 0) a += want[i - 1].x * want[i].y - want[i].x * want[i - 1].y;
        }
        wkt += ring ? "))" : ")";
        const std::string g = "ST_Transform(ST_GeomFromText('" + wkt + "', 4326), " + c.target + ")";
        SCOPED_TRACE(g);
        const std::string text = q("SELECT ST_AsText(" + g + ")");
        EXPECT_EQ(q("SELECT ST_GeometryType(" + g + ")"), ring ? "ST_POLYGON" : "ST_LINESTRING") << text;
        const std::vector<PJ_XY> got = text_vertices(text);
        for (const PJ_XY& w : want)
            EXPECT_TRUE(has_vertex(got, w, 1e-3)) << "no vertex at " << num(w.x) << " " << num(w.y) << ": " << text;
        if (ring) EXPECT_NEAR(std::stod(q("SELECT ST_Area(" + g + ")")), fabs(a) / 2, fabs(a) / 2 * 1e-9);
    }
}

// Lines across the horizon of an orthographic map (a user system centred at 10 E 45 N, written
// with Longitude_Of_Center), there and back: the part on the visible hemisphere comes back
// from its visible end to a point on the line (to the map grid's rounding) within 0.005 degree
// of arc of the rim, where PROJ (the same sphere of the semi-major axis) still projects it. The first line came back starting 0.02 degree east of its meridian
// and 0.036 degree short of the horizon.
TEST_F(TransformSeamPole, OrthographicHorizonCutsLieOnTheLine)
{
    const std::string ortho =
        "PROJCS[\"ortho\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
        "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
        "\"Orthographic\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER["
        "\"Longitude_Of_Center\",10.0],PARAMETER[\"Latitude_Of_Center\",45.0],UNIT[\"Meter\",1.0]]";
    ASSERT_EQ(q("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits) "
                "VALUES ('ortho', 1, '" + ortho + "', -40000000, -40000000, 10000)"),
              "");
    const std::string srid = q("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'ortho'");
    const std::string peer = "+proj=ortho +lat_0=45 +lon_0=10 +R=6378137 +type=crs";
    const auto projects = [&](double lon, double lat) { return isfinite(proj(peer, lon, lat, true).x); };
    // Meridians, parallels and slanted lines across the horizon, on the near side of the pole,
    // beyond it and on either side of the centre.
    const double lines[][4] = {{-137.4, 39.5, -137.4, 41},  {110, 5, 110, 15},     {130, 20, 130, 30},
                               {-100, 15, -100, 25},        {-170, 40, -170, 50},  {70, -20, 90, -20},
                               {-70, -20, -50, -20},        {-40, -20, -100, 10},    {150, 60, 170, 20},
                               {-120, -5, -70, 10},         {100, 30, 160, 35}};
    for (const auto& l : lines) {
        const std::string wkt = "LINESTRING (" + num(l[0]) + " " + num(l[1]) + ", " + num(l[2]) + " " + num(l[3]) + ")";
        SCOPED_TRACE(wkt);
        const bool first_visible = projects(l[0], l[1]);
        ASSERT_NE(first_visible, projects(l[2], l[3]));
        const double vx = first_visible ? l[0] : l[2], vy = first_visible ? l[1] : l[3];
        const double hx = first_visible ? l[2] : l[0], hy = first_visible ? l[3] : l[1];
        const std::string g = "ST_Transform(ST_Transform(ST_GeomFromText('" + wkt + "', 4326), " + srid + "), 4326)";
        ASSERT_EQ(q("SELECT ST_GeometryType(" + g + ")"), "ST_LINESTRING");
        const PJ_XY a = xy("ST_StartPoint(" + g + ")"), b = xy("ST_EndPoint(" + g + ")");
        const bool a_visible = hypot(a.x - vx, a.y - vy) < hypot(b.x - vx, b.y - vy);
        const PJ_XY v = a_visible ? a : b, cut = a_visible ? b : a;
        EXPECT_NEAR(v.x, vx, 2e-6);
        EXPECT_NEAR(v.y, vy, 2e-6);
        // On the line: its distance from the segment in degrees, and how far along it lies.
        const double dx = hx - vx, dy = hy - vy, len = hypot(dx, dy);
        const double along = ((cut.x - vx) * dx + (cut.y - vy) * dy) / len;
        // By the rim a step of the map's 0.1 mm grid moves a point by up to 2.6e-7 rad on the
        // ground (0.1 mm over a sin(6e-5)).
        EXPECT_NEAR(((cut.x - vx) * dy - (cut.y - vy) * dx) / len, 0, 2e-5) << num(cut.x) << " " << num(cut.y);
        EXPECT_TRUE(projects(cut.x, cut.y)) << num(cut.x) << " " << num(cut.y);
        EXPECT_GT(along, 0);
        // Within 0.005 degree of arc of the rim, 90 degrees from the centre.
        const double r = M_PI / 180, phi = cut.y * r, lam = (cut.x - 10) * r, phi0 = 45 * r;
        const double c = acos(sin(phi0) * sin(phi) + cos(phi0) * cos(phi) * cos(lam)) / r;
        EXPECT_GT(c, 90 - 0.005) << num(cut.x) << " " << num(cut.y);
    }
}

}  // namespace
