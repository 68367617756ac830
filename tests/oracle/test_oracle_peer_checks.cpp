// Overlay and reprojection entries beside their peers: Transform of a geographic WGS 84 line
// into UTM zone 32N against the values cs2cs gives, and the areas and lengths of the four
// overlays of random polygon pairs against GEOS.
#include "agent_relations.h"
#include "geometry_fixtures.h"

#include <geos_c.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

namespace mv_peer_checks_test {

using namespace mvgeom;

// The numbers of a well-known text, in order.
std::vector<double> NumbersIn(const std::string& text)
{
    std::vector<double> v;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
            char* end = nullptr;
            v.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return v;
}

TEST(MorvanePeers, TransformOfAWgs84LineAgreesWithCs2cs)
{
    // Longitude, latitude; and what cs2cs EPSG:4326 EPSG:32632 gives for them.
    const std::vector<double> lonlat = {6.25, 44.5, 9, 45, 10.5, 46.125, 11.875, 47.75, 13.1, 48.2};
    const std::vector<double> utm = {281379.605098, 4931087.942354, 500000.000000, 4982950.400227,
                                     615886.142627, 5109029.621064, 715487.580342, 5292517.887008,
                                     804628.729147, 5346661.599509};
    Spref geographic;
    geographic.falsex = geographic.falsey = -400;
    geographic.xyunits = 1e9;
    geographic.text = kWgs84;
    geographic.srid = 4326;
    Spref projected;
    projected.falsex = projected.falsey = -1e7;
    projected.xyunits = 1e4;
    projected.text = kUtm32;
    projected.srid = 32632;
    const Stored line = Make(2, lonlat, {0}, {}, {}, geographic);
    InFreshProcess([&] {
        OCINumber code{};
        H().number_set_int(&code, 0);
        AgentSpref s1 = geographic.Args(), s2 = projected.Args();
        AgentGeometry g = GeometryOf(line);
        AgentResult r = FreshResult();
        ASSERT_EQ(agent_Transform(&code, &s1, &g, &s2, &r), 0);
        ASSERT_EQ(Errors(), Raised{});
        AgentGeometry back{};
        back.numpts = r.numpts;
        back.entity = r.entity;
        back.points = r.points;
        OCILobLocator* clob = H().lob_new(1);
        sb2 ind = 0;
        ASSERT_EQ(agent_AsText(&s2, &back, &clob, &ind), 0);
        const std::string text = LobText(clob);
        const std::vector<double> got = NumbersIn(text);
        ASSERT_GE(got.size(), utm.size()) << text;
        // The line may gain points between its vertices; every vertex is among its points, and
        // it starts and ends at the first and last.
        for (size_t i = 0; i < utm.size(); i += 2) {
            double best = 1e300;
            for (size_t k = 0; k + 1 < got.size(); k += 2)
                best = std::min(best, std::hypot(got[k] - utm[i], got[k + 1] - utm[i + 1]));
            EXPECT_LT(best, 0.001) << "vertex " << i / 2 << " in " << text;
        }
        EXPECT_NEAR(got[0], utm[0], 0.001);
        EXPECT_NEAR(got[got.size() - 1], utm[utm.size() - 1], 0.001);
    });
}

// A star-shaped polygon around a centre: radii at increasing angles, on the fixtures' grid.
std::vector<double> RandomPolygon(std::mt19937& rng, double cx, double cy)
{
    std::uniform_real_distribution<double> radius(3, 12);
    std::uniform_int_distribution<int> count(5, 12);
    const int n = count(rng);
    std::vector<double> xy;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i + 0.1 + 0.8 * std::uniform_real_distribution<double>(0, 1)(rng)) / n;
        const double r = radius(rng);
        xy.push_back(std::round((cx + r * std::cos(a)) * 1000) / 1000);
        xy.push_back(std::round((cy + r * std::sin(a)) * 1000) / 1000);
    }
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    return xy;
}

std::string Wkt(const std::vector<double>& xy)
{
    std::ostringstream s;
    s.precision(12);
    s << "POLYGON((";
    for (size_t i = 0; i < xy.size(); i += 2) s << (i ? "," : "") << xy[i] << " " << xy[i + 1];
    s << "))";
    return s.str();
}

TEST(MorvanePeers, OverlaysOfRandomPolygonPairsAgreeWithGeos)
{
    struct Pair {
        Stored a, b;
        double area[4], length[4];
        double tolerance_area, tolerance_length;
    };
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> offset(-6, 6);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    std::vector<Pair> pairs;
    for (int i = 0; i < 25; ++i) {
        const std::vector<double> a = RandomPolygon(rng, 50, 50);
        const std::vector<double> b = RandomPolygon(rng, 50 + offset(rng), 50 + offset(rng));
        GEOSGeometry* ga = GEOSWKTReader_read_r(h, reader, Wkt(a).c_str());
        GEOSGeometry* gb = GEOSWKTReader_read_r(h, reader, Wkt(b).c_str());
        Pair p;
        p.a = Make(8, a);
        p.b = Make(8, b);
        GEOSGeometry* results[4] = {GEOSDifference_r(h, ga, gb), GEOSUnion_r(h, ga, gb),
                                    GEOSSymDifference_r(h, ga, gb), GEOSIntersection_r(h, ga, gb)};
        for (int k = 0; k < 4; ++k) {
            GEOSArea_r(h, results[k], &p.area[k]);
            GEOSLength_r(h, results[k], &p.length[k]);
            GEOSGeom_destroy_r(h, results[k]);
        }
        double la = 0, lb = 0;
        GEOSLength_r(h, ga, &la);
        GEOSLength_r(h, gb, &lb);
        // Crossing points are rounded to the 0.001 grid: each moves an area by at most half a unit
        // along the outlines, and a length by about a unit.
        p.tolerance_area = 0.0005 * (la + lb);
        p.tolerance_length = 0.001 * static_cast<double>(a.size() + b.size());
        pairs.push_back(p);
        GEOSGeom_destroy_r(h, ga);
        GEOSGeom_destroy_r(h, gb);
    }
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    InFreshProcess([&] {
        const int codes[4] = {28, 29, 30, 32};
        for (size_t i = 0; i < pairs.size(); ++i) {
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(testing::Message() << "pair " << i << " code " << codes[k]);
                OCINumber c{};
                H().number_set_int(&c, codes[k]);
                const Spref sp;
                AgentSpref s = sp.Args();
                AgentGeometry g1 = GeometryOf(pairs[i].a), g2 = GeometryOf(pairs[i].b);
                AgentResult r = FreshResult();
                EXPECT_EQ(agent_Spatial_Operations2(&c, &s, &g1, &g2, &r), 0);
                EXPECT_EQ(Errors(), Raised{});
                EXPECT_NEAR(RealOf(r.area), pairs[i].area[k], pairs[i].tolerance_area);
                EXPECT_NEAR(RealOf(r.length), pairs[i].length[k], pairs[i].tolerance_length);
            }
        }
    });
}

}  // namespace mv_peer_checks_test
