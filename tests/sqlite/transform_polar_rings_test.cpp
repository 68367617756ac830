// ST_Transform out of the polar systems and through transverse Mercator zones at high latitude,
// beside PROJ and GeographicLib at run time: a ring around a pole comes back to
// longitude/latitude as the cap holding the pole, a ring beside it as the region it bounds
// (split at the antimeridian where it crosses it), each with the geodesic area of PROJ's
// vertices and the projected area again when sent back; a point that a UTM zone takes within
// 45 degrees of its central meridian comes back where it started, up to the poles.
// POLAR_RINGS_SEED and POLAR_RINGS_COUNT (rings per system) and UTM_POINTS_COUNT (points per
// zone) set the seeded sweeps.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <gtest/gtest.h>
#include <proj.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace polar_rings_test {

using qtest::SqliteWithQuillet;

const int kDefaultRings = qtest_sanitized() ? 12 : 60, kDefaultPoints = qtest_sanitized() ? 40 : 300;

int env_int(const char* name, int fallback)
{
    const char* v = getenv(name);
    return v && *v ? atoi(v) : fallback;
}

std::string num(double v)
{
    char b[64];
    snprintf(b, sizeof b, "%.9f", v);
    return b;
}

struct XY {
    double x, y;
};

class TransformPolarRings : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        ctx_ = proj_context_create();
    }
    void TearDown() override
    {
        for (auto& [srid, pj] : pjs_) proj_destroy(pj);
        proj_context_destroy(ctx_);
    }
    std::string q(const std::string& sql) { return conn_.query(sql); }

    // PROJ's conversion between 4326 and the system (x east, y north): forward to the system,
    // or back from it.
    XY proj(int srid, double x, double y, bool fwd)
    {
        PJ* p = nullptr;
        for (auto& [s, pj] : pjs_)
            if (s == srid) p = pj;
        if (!p) {
            PJ* raw = proj_create_crs_to_crs(ctx_, "EPSG:4326", ("EPSG:" + std::to_string(srid)).c_str(), nullptr);
            p = proj_normalize_for_visualization(ctx_, raw);
            proj_destroy(raw);
            pjs_.push_back({srid, p});
        }
        const PJ_XY out = proj_trans(p, fwd ? PJ_FWD : PJ_INV, proj_coord(x, y, 0, 0)).xy;
        return {out.x, out.y};
    }

    // The geodesic area on WGS 84 of the ring of PROJ's longitudes/latitudes of the projected
    // vertices (the closing vertex left out), by GeographicLib; a ring around a pole counts as
    // the cap it bounds.
    double geodesic_area(int srid, const std::vector<XY>& ring)
    {
        GeographicLib::PolygonArea area(GeographicLib::Geodesic::WGS84(), false);
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            const XY ll = proj(srid, ring[i].x, ring[i].y, false);
            area.AddPoint(ll.y, ll.x);
        }
        double perimeter, a;
        area.Compute(false, true, perimeter, a);
        return fabs(a);
    }

    SqliteWithQuillet conn_;
    PJ_CONTEXT* ctx_ = nullptr;
    std::vector<std::pair<int, PJ*>> pjs_;
};

std::string polygon_wkt(const std::vector<XY>& ring)
{
    std::string s = "POLYGON ((";
    for (size_t i = 0; i < ring.size(); ++i) s += (i ? ", " : "") + num(ring[i].x) + " " + num(ring[i].y);
    return s + "))";
}

double planar_area(const std::vector<XY>& ring)
{
    double a = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return fabs(a) / 2;
}

double perimeter(const std::vector<XY>& ring)
{
    double p = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) p += hypot(ring[i + 1].x - ring[i].x, ring[i + 1].y - ring[i].y);
    return p;
}

// Whether the ring holds the point (crossing count), and how far the point lies from its edges.
bool holds(const std::vector<XY>& ring, double px, double py, double* edge_distance)
{
    bool in = false;
    double d = INFINITY;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const XY a = ring[i], b = ring[i + 1];
        if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? fmin(1, fmax(0, ((px - a.x) * dx + (py - a.y) * dy) / len2)) : 0;
        d = fmin(d, hypot(a.x + t * dx - px, a.y + t * dy - py));
    }
    *edge_distance = d;
    return in;
}

// What a projected ring comes back as: its type, whether it meets the pole, its area in square
// metres, and its planar area sent back into the system.
struct Back {
    std::string text;
    bool ok = false;
    int meets_pole = -1;
    double area = NAN, area_again = NAN;
};

// The polar systems and the pole at the centre of each (every one has its origin there).
struct PolarSystem {
    int srid, pole;
};
constexpr PolarSystem kPolar[] = {{3413, 1}, {3031, -1}, {3995, 1}, {3575, 1}};

Back come_back(TransformPolarRings& t, int srid, int pole, const std::vector<XY>& ring)
{
    const std::string g =
        "ST_Transform(ST_GeomFromText('" + polygon_wkt(ring) + "', " + std::to_string(srid) + "), 4326)";
    Back r;
    r.text = t.q("SELECT ST_GeometryType(b), ST_Intersects(b, ST_Point(0, " + std::string(pole > 0 ? "90" : "-90") +
                 ", 4326)), printf('%.6f', ST_Area(b, 'meter')), printf('%.6f', ST_Area(ST_Transform(b, " +
                 std::to_string(srid) + "))) FROM (SELECT " + g + " AS b)");
    char type[64];
    int meets;
    if (sscanf(r.text.c_str(), "%63[^|]|%d|%lf|%lf", type, &meets, &r.area, &r.area_again) == 4) {
        r.ok = true;
        r.meets_pole = meets;
    }
    return r;
}

// The ring with a point inserted in each edge, on the polar map, wherever PROJ's longitudes of
// its ends differ by more than step degrees: a vertex every few degrees, as a region is written
// for the longitude/latitude map, where the edges between vertices are straight.
std::vector<XY> densified(TransformPolarRings& t, int srid, const std::vector<XY>& ring, double step)
{
    std::vector<XY> out;
    auto lon = [&](XY p) { return t.proj(srid, p.x, p.y, false).x; };
    auto split = [&](auto& self, XY a, XY b, double la, double lb, int depth) -> void {
        if (depth == 0 || fabs(remainder(lb - la, 360.0)) <= step) {
            out.push_back(a);
            return;
        }
        const XY m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const double lm = lon(m);
        self(self, a, m, la, lm, depth - 1);
        self(self, m, b, lm, lb, depth - 1);
    };
    for (size_t i = 0; i + 1 < ring.size(); ++i) split(split, ring[i], ring[i + 1], lon(ring[i]), lon(ring[i + 1]), 40);
    out.push_back(ring.back());
    return out;
}

// The rings of the report: one beside the pole of 3413 across the antimeridian, which failed
// with "Polygon does not close properly", and one around the south pole that came back as two
// triangles of a third less area. Each comes back whole, holding the pole when the projected
// ring holds it, with the geodesic area of PROJ's vertices and its own planar area again.
TEST_F(TransformPolarRings, ReportedRingsComeBackAsTheRegionTheyBound)
{
    const struct {
        int srid, pole;
        std::vector<XY> ring;
        bool holds_pole;
    } cases[] = {
        {3413,
         1,
         {{-768.025, 415.402}, {-474.325, 490.301}, {-476.137, 373.421}, {483.687, 25.582}, {-768.025, 415.402}},
         false},
        {3031,
         -1,
         {{-1221034.228, 22475.433},
          {922991.195, -535950.379},
          {850263.187, -288204.048},
          {1364664.45, 504347.377},
          {-1221034.228, 22475.433}},
         true},
    };
    for (const auto& c : cases) {
        const Back b = come_back(*this, c.srid, c.pole, c.ring);
        SCOPED_TRACE(std::to_string(c.srid) + " " + polygon_wkt(c.ring) + ": " + b.text);
        ASSERT_TRUE(b.ok);
        EXPECT_EQ(b.meets_pole, c.holds_pole ? 1 : 0);
        // The region the projected edges bound: the geodesic area of PROJ's points along them.
        EXPECT_NEAR(b.area, geodesic_area(c.srid, densified(*this, c.srid, c.ring, 0.25)), 1e-3 * b.area);
        // Sent back, the points added along the edges lie on them to the grid's rounding.
        EXPECT_NEAR(b.area_again, planar_area(c.ring), 1e-7 * planar_area(c.ring) + 1e-4 * perimeter(c.ring));
    }
}

// Rings round the pole of 3995 whose boundary crosses the seam three times, sent to other polar
// systems: each comes back one polygon holding the target's pole. 3413 is the same stereographic
// map turned and scaled (its true-scale parallel is 70 N, 3995's 71 N: the ratio of the radii of
// a parallel on the two maps is the same at every latitude), so the ring's area there is its
// area on 3995 times that ratio squared. The second ring failed with "Polygon does not close
// properly" where its closing point came back a rounding off its first.
TEST_F(TransformPolarRings, RingsCrossingTheSeamThreeTimesGoToOtherPolarSystems)
{
    const char* rings[] = {
        "POLYGON ((1000000 0, 0 -1000000, -1000000 0, -200000 1500000, 200000 1200000, -200000 900000, 200000 "
        "600000, 1000000 0))",
        "POLYGON ((-936792.302 -2352697.887, -263559.345 -2042043.790, 241422.116 -1904716.778, 510043.928 "
        "-1913988.032, 1110172.090 -1532725.475, 1934329.313 1739870.920, 2096869.973 2565476.805, -193918.104 "
        "4634018.923, 193918.104 4257736.338, -193918.104 3881453.752, 193918.104 3505171.167, -936792.302 "
        "-2352697.887))",
    };
    const auto radius = [&](int srid) {
        return std::stod(q("SELECT ST_Distance(ST_Transform(ST_Point(10, 60, 4326), " + std::to_string(srid) +
                           "), ST_Point(0, 0, " + std::to_string(srid) + "))"));
    };
    const double ratio = radius(3413) / radius(3995);
    for (const char* ring : rings) {
        const std::string src = std::string("ST_GeomFromText('") + ring + "', 3995)";
        const double area = std::stod(q("SELECT ST_Area(" + src + ")"));
        for (int target : {3413, 3575}) {
            const std::string to = std::to_string(target);
            SCOPED_TRACE(to + " " + ring);
            const std::string got = q("SELECT ST_GeometryType(g), ST_Intersects(g, ST_Point(0, 0, " + to +
                                      ")), ST_Area(g) FROM (SELECT ST_Transform(" + src + ", " + to + ") AS g)");
            char type[32] = {0};
            int holds = 0;
            double back = 0;
            ASSERT_EQ(sscanf(got.c_str(), "%31[^|]|%d|%lf", type, &holds, &back), 3) << got;
            EXPECT_STREQ(type, "ST_POLYGON");
            EXPECT_EQ(holds, 1);
            if (target == 3413) EXPECT_NEAR(back, area * ratio * ratio, 1e-6 * back);
        }
    }
}

// Seeded star-shaped rings about centres near the pole, from a hundred metres to two thousand
// kilometres across, some holding the pole and some beside it. Each comes back, holding the
// pole exactly when the projected ring does. Written with a vertex every 5 degrees of longitude
// (so that its edges on the longitude/latitude map follow those on the polar map), it comes
// back with the geodesic area of PROJ's vertices and, sent back into the system, with its
// planar area (to 0.1 %: a thin spike of a ring can still cross itself on the longitude/latitude
// map between vertices 5 degrees apart, and is cleaned there; a ring wrongly cut at the seam or
// capped misses by far more). Rings with the pole within a millionth of their size from an
// edge, and slivers, are left out.
TEST_F(TransformPolarRings, SeededStarRingsAroundAndBesideThePole)
{
    const unsigned seed = static_cast<unsigned>(env_int("POLAR_RINGS_SEED", 97));
    const int count = env_int("POLAR_RINGS_COUNT", kDefaultRings);
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    int holding = 0, beside = 0;
    for (const PolarSystem& sys : kPolar) {
        for (int k = 0; k < count; ++k) {
            const double size = pow(10, 2 + 4.3 * unit(rng));  // 100 m to 2000 km
            const double off = size * 1.6 * unit(rng), dir = 2 * M_PI * unit(rng);
            const XY centre{off * cos(dir), off * sin(dir)};
            const int n = 3 + static_cast<int>(10 * unit(rng));
            // Angles about the centre with no gap of a half turn, so that the ring is simple.
            std::vector<double> angles(static_cast<size_t>(n));
            double gap;
            do {
                for (double& a : angles) a = 2 * M_PI * unit(rng);
                std::sort(angles.begin(), angles.end());
                gap = angles.front() + 2 * M_PI - angles.back();
                for (size_t i = 1; i < angles.size(); ++i) gap = fmax(gap, angles[i] - angles[i - 1]);
            } while (gap > 0.95 * M_PI);
            std::vector<XY> ring;
            for (double a : angles) {
                const double r = size * (0.2 + 0.8 * unit(rng));
                ring.push_back({centre.x + r * cos(a), centre.y + r * sin(a)});
            }
            ring.push_back(ring.front());
            const double planar = planar_area(ring);
            double edge;
            const bool in = holds(ring, 0, 0, &edge);
            if (planar < 1e-3 * size * size || edge < 1e-6 * size) continue;
            (in ? holding : beside)++;
            const std::string what = "seed " + std::to_string(seed) + ", " + std::to_string(sys.srid) + " ";
            {
                const Back b = come_back(*this, sys.srid, sys.pole, ring);
                SCOPED_TRACE(what + polygon_wkt(ring) + ": " + b.text);
                ASSERT_TRUE(b.ok);
                EXPECT_EQ(b.meets_pole, in ? 1 : 0);
            }
            const std::vector<XY> dense = densified(*this, sys.srid, ring, 5.0);
            const Back b = come_back(*this, sys.srid, sys.pole, dense);
            SCOPED_TRACE(what + polygon_wkt(dense) + ": " + b.text);
            ASSERT_TRUE(b.ok);
            EXPECT_EQ(b.meets_pole, in ? 1 : 0);
            EXPECT_NEAR(b.area, geodesic_area(sys.srid, dense), 1e-3 * b.area);
            EXPECT_NEAR(b.area_again, planar, 1e-3 * planar + 0.05);
        }
    }
    // Both kinds were drawn.
    EXPECT_GT(holding, 0);
    EXPECT_GT(beside, 0);
}

// The points of the report: far from the central meridian at high latitude, inside the 45
// degrees of the zone. Each comes back from the zone to the point it left (1 mm), and lies
// where PROJ puts it to within the series' departure from the exact projection there (0.2 m
// at 81.6 degrees and 31 degrees from the meridian, 3.4 m at 80 degrees and 40).
TEST_F(TransformPolarRings, UtmPointsAtHighLatitudeComeBack)
{
    const struct {
        int srid;
        double lon, lat;
    } forward[] = {{32631, -27.7, 81.6}, {32631, 40.5, 76.0}, {32633, -20.0, 80.0},
                   {32633, 55.0, 85.5},  {32760, -143, -80}, {32760, 137.0, -84.0}};
    for (const auto& c : forward) {
        SCOPED_TRACE(std::to_string(c.srid) + " " + num(c.lon) + " " + num(c.lat));
        const std::string text = q("SELECT printf('%.9f %.9f %.9f %.9f', ST_X(p), ST_Y(p), ST_X(b), ST_Y(b)) FROM "
                                   "(SELECT p, ST_Transform(p, 4326) AS b FROM (SELECT ST_Transform(ST_Point(" +
                                   num(c.lon) + ", " + num(c.lat) + ", 4326), " + std::to_string(c.srid) + ") AS p))");
        double x, y, lon, lat;
        ASSERT_EQ(sscanf(text.c_str(), "%lf %lf %lf %lf", &x, &y, &lon, &lat), 4) << text;
        const XY want = proj(c.srid, c.lon, c.lat, true);
        EXPECT_NEAR(x, want.x, 5.0);
        EXPECT_NEAR(y, want.y, 5.0);
        EXPECT_NEAR((lon - c.lon) * 111320 * cos(c.lat * M_PI / 180), 0, 1e-3);
        EXPECT_NEAR((lat - c.lat) * 110600, 0, 1e-3);
    }
    // POINT (0 9200000) of 32631, 32 degrees west of the meridian at 81.6 N, failed with
    // "Shape integrity error".
    const std::string text =
        q("SELECT printf('%.9f %.9f', ST_X(b), ST_Y(b)) FROM (SELECT ST_Transform(ST_GeomFromText('POINT (0 "
          "9200000)', 32631), 4326) AS b)");
    double lon, lat;
    ASSERT_EQ(sscanf(text.c_str(), "%lf %lf", &lon, &lat), 2) << text;
    const XY want = proj(32631, 0, 9200000, false);
    EXPECT_NEAR((lon - want.x) * 111320 * cos(lat * M_PI / 180), 0, 0.5);
    EXPECT_NEAR((lat - want.y) * 110600, 0, 0.5);
}

// Seeded points of three zones, within 45 degrees of the central meridian at every latitude up
// to the poles: each projects and comes back within 1 mm of where it started.
TEST_F(TransformPolarRings, SeededUtmPointsWithinTheZoneHorizonComeBack)
{
    const unsigned seed = static_cast<unsigned>(env_int("POLAR_RINGS_SEED", 97));
    const int count = env_int("UTM_POINTS_COUNT", kDefaultPoints);
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> lat_of(-89.999, 89.999), off_of(-44.99, 44.99);
    const struct {
        int srid;
        double central;
    } zones[] = {{32631, 3}, {32633, 15}, {32760, 177}};
    constexpr int kChunk = 200;  // points per statement, below SQLite's limit of a compound SELECT
    for (const auto& z : zones) {
        std::vector<XY> start;
        std::string text;
        for (int first = 0; first < count; first += kChunk) {
            std::string sql = "SELECT group_concat(printf('%.10f %.10f', ST_X(b), ST_Y(b)), ';') FROM (";
            for (int k = first; k < count && k < first + kChunk; ++k) {
                const double lat = lat_of(rng);
                double lon = z.central + off_of(rng);
                if (lon > 180) lon -= 360;
                start.push_back({lon, lat});
                sql += std::string(k > first ? " UNION ALL " : "") + "SELECT " + std::to_string(k) +
                       " AS k, ST_Transform(ST_Transform(ST_Point(" + num(lon) + ", " + num(lat) + ", 4326), " +
                       std::to_string(z.srid) + "), 4326) AS b";
            }
            text += (first ? ";" : "") + q(sql + " ORDER BY k)");
        }
        const char* p = text.c_str();
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(z.srid) + " " + num(start[k].x) + " " +
                         num(start[k].y));
            double lon, lat;
            int used = 0;
            ASSERT_EQ(sscanf(p, "%lf %lf%n", &lon, &lat, &used), 2) << text.substr(0, 200);
            p += used;
            if (*p == ';') ++p;
            const double dlon = remainder(lon - start[k].x, 360.0);
            EXPECT_NEAR(dlon * 111320 * cos(start[k].y * M_PI / 180), 0, 1e-3);
            EXPECT_NEAR((lat - start[k].y) * 110600, 0, 1e-3);
        }
    }
}

}  // namespace polar_rings_test

namespace polar_rings_test {

// A polar system of the catalogue: its code, its geographic system's (by PROJ), its pole and
// metres per unit.
struct Polar {
    int srid, gcs, pole;
    double metres;
};

double wkt_value(const std::string& wkt, const std::string& key, double fallback)
{
    const size_t at = wkt.find(key);
    return at == std::string::npos ? fallback : atof(wkt.c_str() + at + key.size());
}

// Sparse rings in every polar system of the catalogue (or, in CI, 3031, 3413, 3995, 3575 and a
// seeded sample; QUILLET_POLAR_RINGS_ALL=1 all of them): triangles with one edge passing 1 to 200
// km from the pole, the third vertex beside the pole or beyond it, so that the ring holds it or
// not. Each comes back to the system's geographic system holding the pole exactly when the
// ring does, with the geodesic area (GeographicLib's PolygonArea on the system's ellipsoid) of
// PROJ's points along its projected edges, to 1 %.
TEST_F(TransformPolarRings, SparseRingsWithAnEdgeNearThePoleInEveryPolarSystem)
{
    const std::string rows =
        q("SELECT group_concat(srid || ' ' || srtext, '|') FROM st_spatial_reference_systems WHERE srtext LIKE "
          "'PROJCS%PROJECTION[\"Polar_Stereographic%' OR (srtext LIKE "
          "'PROJCS%PROJECTION[\"Lambert_Azimuthal_Equal_Area\"]%' AND (srtext LIKE '%Latitude_Of_Origin\",90.0]%' OR "
          "srtext LIKE '%Latitude_Of_Origin\",-90.0]%'))");
    std::vector<Polar> all;
    for (size_t at = 0; at < rows.size();) {
        size_t end = rows.find('|', at);
        if (end == std::string::npos) end = rows.size();
        const std::string row = rows.substr(at, end - at);
        at = end + 1;
        if (row.find("PRIMEM[\"Greenwich\",0.0]") == std::string::npos || row.find("UNIT[\"Degree\"") == std::string::npos)
            continue;
        Polar p{atoi(row.c_str()), 0, 0, 1};
        const double lat = wkt_value(row, "Latitude_Of_Origin\",", 0), sp = wkt_value(row, "Standard_Parallel_1\",", 0);
        p.pole = (fabs(lat) == 90 ? lat : sp) > 0 ? 1 : -1;
        const size_t unit = row.rfind(",UNIT[");
        if (unit != std::string::npos) p.metres = atof(row.c_str() + row.find(',', unit + 7) + 1);
        PJ* crs = proj_create(ctx_, ("EPSG:" + std::to_string(p.srid)).c_str());
        PJ* geo = crs ? proj_crs_get_geodetic_crs(ctx_, crs) : nullptr;
        const char* code = geo ? proj_get_id_code(geo, 0) : nullptr;
        p.gcs = code ? atoi(code) : 0;
        proj_destroy(geo);
        proj_destroy(crs);
        if (p.gcs > 0) all.push_back(p);
    }
    ASSERT_GT(all.size(), 40u);
    const unsigned seed = static_cast<unsigned>(env_int("POLAR_RINGS_SEED", 97));
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Polar> run;
    const char* whole = getenv("QUILLET_POLAR_RINGS_ALL");
    if (whole && *whole && *whole != '0') {
        run = all;
    } else {
        for (const Polar& p : all)
            if (p.srid == 3031 || p.srid == 3413 || p.srid == 3995 || p.srid == 3575) run.push_back(p);
        std::shuffle(all.begin(), all.end(), rng);
        run.insert(run.end(), all.begin(), all.begin() + std::min<size_t>(4, all.size()));
    }
    const int per_system = env_int("POLAR_RINGS_COUNT", kDefaultRings) / 6 + 1;
    int rings = 0, holding = 0, unprojected = 0;
    for (Polar sys : run) {
        PJ* raw = proj_create_crs_to_crs(ctx_, ("EPSG:" + std::to_string(sys.gcs)).c_str(),
                                         ("EPSG:" + std::to_string(sys.srid)).c_str(), nullptr);
        PJ* pj = raw ? proj_normalize_for_visualization(ctx_, raw) : nullptr;
        proj_destroy(raw);
        ASSERT_TRUE(pj) << sys.srid;
        double a = 0, inv_f = 0;
        PJ* crs = proj_create(ctx_, ("EPSG:" + std::to_string(sys.srid)).c_str());
        PJ* ell = proj_get_ellipsoid(ctx_, crs);
        proj_ellipsoid_get_parameters(ctx_, ell, &a, nullptr, nullptr, &inv_f);
        proj_destroy(ell);
        proj_destroy(crs);
        const GeographicLib::Geodesic geod(a, inv_f > 0 ? 1 / inv_f : 0);
        // The pole the map is centred on (the one PROJ projects).
        PJ_XY pole = proj_trans(pj, PJ_FWD, proj_coord(0, 90 * sys.pole, 0, 0)).xy;
        if (!isfinite(pole.x) || !isfinite(pole.y)) {
            sys.pole = -sys.pole;
            pole = proj_trans(pj, PJ_FWD, proj_coord(0, 90 * sys.pole, 0, 0)).xy;
        }
        if (!isfinite(pole.x) || !isfinite(pole.y)) {  // PROJ's inverse at the pole fails (2985)
            ++unprojected;
            proj_destroy(pj);
            continue;
        }
        const double m = 1 / sys.metres;  // units per metre
        for (int k = 0; k < per_system; ++k) {
            const double near = (1 + 199 * unit(rng)) * 1000 * m, half = (50 + 1450 * unit(rng)) * 1000 * m;
            const double far = (100 + 1400 * unit(rng)) * 1000 * m, dir = 2 * M_PI * unit(rng);
            const bool in = unit(rng) < 0.5;
            const XY n{cos(dir), sin(dir)}, t{-sin(dir), cos(dir)};
            const auto at = [&](double along_n, double along_t) {
                return XY{pole.x + along_n * n.x + along_t * t.x, pole.y + along_n * n.y + along_t * t.y};
            };
            const std::vector<XY> ring = {at(near, -half), at(near, half), at(in ? -far : near + far, 0),
                                          at(near, -half)};
            // PROJ's points along the projected edges, 512 to an edge.
            GeographicLib::PolygonArea area(geod, false);
            for (size_t i = 0; i + 1 < ring.size(); ++i)
                for (int s = 0; s < 512; ++s) {
                    const double f = s / 512.0;
                    const PJ_XY ll = proj_trans(pj, PJ_INV,
                                                proj_coord(ring[i].x + f * (ring[i + 1].x - ring[i].x),
                                                           ring[i].y + f * (ring[i + 1].y - ring[i].y), 0, 0))
                                         .xy;
                    area.AddPoint(ll.y, ll.x);
                }
            double perimeter, want;
            area.Compute(false, true, perimeter, want);
            want = fabs(want);
            const std::string g = "ST_Transform(ST_GeomFromText('" + polygon_wkt(ring) + "', " +
                                  std::to_string(sys.srid) + "), " + std::to_string(sys.gcs) + ")";
            const std::string got =
                q("SELECT ST_GeometryType(b), ST_Intersects(b, ST_Point(0, " + std::string(sys.pole > 0 ? "90" : "-90") +
                  ", " + std::to_string(sys.gcs) + ")), printf('%.3f', ST_Area(b, 'meter')) FROM (SELECT " + g + " AS b)");
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(sys.srid) + " " + polygon_wkt(ring) +
                         ": " + got);
            char type[64];
            int meets = -1;
            double back = NAN;
            ASSERT_EQ(sscanf(got.c_str(), "%63[^|]|%d|%lf", type, &meets, &back), 3);
            EXPECT_EQ(meets, in ? 1 : 0);
            // Edges spanning less than 20 degrees of longitude are taken as their ends say (the
            // long edge out to the third vertex strays from its image by up to some 0.5 % of the
            // area); an edge passing the pole unfollowed misses by tens of per cent.
            EXPECT_NEAR(back, want, 1e-2 * want);
            ++rings;
            holding += in;
        }
        proj_destroy(pj);
    }
    printf("sparse polar rings: %d in %zu systems, %d holding the pole; %d systems whose pole PROJ does not project\n",
           rings, run.size(), holding, unprojected);
}

// The examples of the report, each against GeographicLib's area of PROJ's points along the
// projected edges: a triangle in 3031 with an edge passing 5 km from the pole, and one in 3413
// holding the pole 300 m from an edge; and a line of 3832 running 359.3 degrees east from the
// seam, which comes back with no edge wider than 180 degrees, 40.0e6 m long.
TEST_F(TransformPolarRings, ReportedSparseRingsAndWideLine)
{
    const struct {
        int srid;
        std::vector<XY> ring;
    } cases[] = {
        {3031, {{-100000, 5000}, {100000, 5000}, {0, 155000}, {-100000, 5000}}},
        {3413, {{-100000, -300}, {100000, -300}, {0, 149700}, {-100000, -300}}},
    };
    for (const auto& c : cases) {
        const std::string area = q("SELECT ST_Area(ST_Transform(ST_GeomFromText('" + polygon_wkt(c.ring) + "', " +
                                   std::to_string(c.srid) + "), 4326), 'meter')");
        const double want = geodesic_area(c.srid, densified(*this, c.srid, c.ring, 0.05));
        EXPECT_NEAR(std::stod(area), want, 1e-3 * want) << c.srid;
    }
    const std::string line = "ST_Transform(ST_GeomFromText('LINESTRING (-20000000 0, 20000000 0)', 3832), 4326)";
    const double want = proj(3832, 20000000, 0, false).x - proj(3832, -20000000, 0, false).x + 360;
    EXPECT_NEAR(std::stod(q("SELECT ST_Length(" + line + ", 'meter')")), want / 360 * 40075016.686, 1);
    const std::string text = q("SELECT ST_AsText(" + line + ")");
    double prev = NAN;
    for (size_t at = text.find('('); at != std::string::npos; at = text.find_first_of(",(", at + 1)) {
        double x, y;
        if (text[at] == '(') prev = NAN;
        if (sscanf(text.c_str() + at + 1, " %lf %lf", &x, &y) != 2) continue;
        if (!isnan(prev)) EXPECT_LT(fabs(x - prev), 180) << text;
        prev = x;
    }
}

}  // namespace polar_rings_test
