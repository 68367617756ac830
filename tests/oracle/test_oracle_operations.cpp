// One-shape operation entries through the test agent: boundaries beside GEOS, points, rings
// and parts taken by number, the empty results and their indicators, the refused code, the
// buffer that needs more than its first point budget, and Envelope widening collapsed sides.
#include "agent_operations.h"
#include "geometry_fixtures.h"

#include <geos_c.h>

#include <cmath>

namespace mv_operations_test {

using namespace mvgeom;

AgentOpResult FreshOpResult()
{
    AgentOpResult r{};
    OCINumber* numbers[] = {&r.numpts, &r.entity, &r.minx, &r.miny, &r.maxx, &r.maxy, &r.minz,
                            &r.maxz,   &r.minm,   &r.maxm, &r.area, &r.length};
    for (OCINumber* n : numbers) H().number_set_int(n, -777);
    r.numpts_ind = r.entity_ind = r.minx_ind = r.miny_ind = r.maxx_ind = r.maxy_ind = r.minz_ind = r.maxz_ind =
        r.minm_ind = r.maxm_ind = r.area_ind = r.length_ind = r.points_ind = 5;
    r.points = H().lob_new(0);
    return r;
}

// Runs Geom_Operation; *rc receives the entry's result.
AgentOpResult Op(int code, double argument, const Stored& g, const Spref& sp = Spref(), int* rc = nullptr)
{
    OCINumber c{}, a{};
    H().number_set_int(&c, code);
    H().number_set_real(&a, argument);
    AgentSpref s = sp.Args();
    AgentGeometry in = GeometryOf(g);
    AgentOpResult r = FreshOpResult();
    const int result = agent_Geom_Operation(&c, &a, &s, &in, &r);
    if (rc) *rc = result;
    return r;
}

// The well-known text of a result, through AsText.
std::string TextOf(const AgentOpResult& r)
{
    AgentGeometry g{};
    g.numpts = r.numpts;
    g.entity = r.entity;
    g.points = r.points;
    g.points_ind = 0;
    const Spref sp;
    AgentSpref s = sp.Args();
    OCILobLocator* clob = H().lob_new(1);
    sb2 ind = 0;
    EXPECT_EQ(agent_AsText(&s, &g, &clob, &ind), 0);
    return ind == -1 ? "<NULL>" : LobText(clob);
}

bool IsEmptyResult(const AgentOpResult& r)
{
    return r.numpts_ind == -1 && IntOf(r.entity) == 0 && r.minx_ind == -1 && r.miny_ind == -1 && r.maxx_ind == -1 &&
           r.maxy_ind == -1 && r.area_ind == -1 && r.length_ind == -1 && r.minz_ind == -1 && r.maxm_ind == -1;
}

// The point of a one-point result, from its extent.
std::pair<double, double> PointOf(const AgentOpResult& r)
{
    EXPECT_EQ(IntOf(r.entity), 1);
    EXPECT_EQ(r.minx_ind, 0);
    EXPECT_DOUBLE_EQ(RealOf(r.minx), RealOf(r.maxx));
    EXPECT_DOUBLE_EQ(RealOf(r.miny), RealOf(r.maxy));
    return {RealOf(r.minx), RealOf(r.miny)};
}

TEST(MorvaneGeomOperation, BoundaryAgreesWithGeos)
{
    struct Case {
        const char* name;
        Stored shape;
        const char* wkt;
    };
    const std::vector<Case> cases = {
        {"two lines joined end to end", Make(2, {0, 0, 5, 0, 5, 0, 5, 5}, {0, 2}),
         "MULTILINESTRING((0 0,5 0),(5 0,5 5))"},
        {"closed ring", Make(2, {0, 0, 4, 0, 4, 4, 0, 0}), "LINESTRING(0 0,4 0,4 4,0 0)"},
        {"three lines meeting at one end", Make(2, {1, 1, 3, 3, 5, 1, 3, 3, 3, 6, 3, 3}, {0, 2, 4}),
         "MULTILINESTRING((1 1,3 3),(5 1,3 3),(3 6,3 3))"},
        {"two lines meeting at both ends", Make(2, {0, 0, 2, 2, 2, 2, 4, 0, 4, 0, 0, 0}, {0, 2, 4}),
         "MULTILINESTRING((0 0,2 2),(2 2,4 0),(4 0,0 0))"},
        {"simple line", Make(4, {0, 0, 1, 2, 3, 1}), "LINESTRING(0 0,1 2,3 1)"},
        {"polygon", Make(8, {0, 0, 6, 0, 6, 6, 0, 6, 0, 0}), "POLYGON((0 0,6 0,6 6,0 6,0 0))"},
        {"point", Make(1, {2, 3}), "POINT(2 3)"},
        {"multipoint", Make(1, {2, 3, 4, 5}), "MULTIPOINT((2 3),(4 5))"},
    };
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        GEOSGeometry* g = GEOSWKTReader_read_r(h, reader, c.wkt);
        GEOSGeometry* b = GEOSBoundary_r(h, g);
        GEOSWKTWriter* w = GEOSWKTWriter_create_r(h);
        char* text = GEOSWKTWriter_write_r(h, w, b);
        expected.emplace_back(GEOSisEmpty_r(h, b) ? "" : text);
        GEOSFree_r(h, text);
        GEOSWKTWriter_destroy_r(h, w);
        GEOSGeom_destroy_r(h, b);
        GEOSGeom_destroy_r(h, g);
    }
    InFreshProcess([&] {
        GEOSContextHandle_t hc = GEOS_init_r();
        GEOSWKTReader* rd = GEOSWKTReader_create_r(hc);
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            int rc = -1;
            AgentOpResult r = Op(15, 0, cases[i].shape, Spref(), &rc);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(Errors(), Raised{});
            if (expected[i].empty()) {
                EXPECT_TRUE(IsEmptyResult(r));
                continue;
            }
            EXPECT_EQ(r.numpts_ind, 0);
            EXPECT_EQ(r.minx_ind, 0);
            const std::string text = TextOf(r);
            GEOSGeometry* got = GEOSWKTReader_read_r(hc, rd, text.c_str());
            GEOSGeometry* want = GEOSWKTReader_read_r(hc, rd, expected[i].c_str());
            ASSERT_NE(got, nullptr) << text;
            EXPECT_EQ(GEOSEquals_r(hc, got, want), 1) << text << " vs " << expected[i];
            GEOSGeom_destroy_r(hc, got);
            GEOSGeom_destroy_r(hc, want);
        }
        GEOSWKTReader_destroy_r(hc, rd);
        GEOS_finish_r(hc);
    });
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

TEST(MorvaneGeomOperation, PointsByNumber)
{
    // (0,0)-(1,1) | (2,2)-(3,5): points are counted across parts, separators left out.
    const Stored line = Make(2, {0, 0, 1, 1, 2, 2, 3, 5}, {0, 2});
    const Stored point_z = Make(1, {4, 6}, {0}, {9});
    struct Case {
        int code;
        double n;
        double x, y;
    };
    const Case cases[] = {
        {19, 0, 0, 0},   // start point
        {20, 0, 3, 5},   // end point: the last point of the last part
        {31, 3, 2, 2},   // the first point of part 2
        {31, 2, 1, 1},
        {31, 0, 0, 0},   // below 1: the first point
        {31, 99, 3, 5},  // beyond the end: the last point
    };
    InFreshProcess([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " N " << c.n);
            AgentOpResult r = Op(c.code, c.n, line);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(PointOf(r), std::make_pair(c.x, c.y));
        }
        // z goes with the point.
        AgentOpResult r = Op(19, 0, point_z);
        EXPECT_EQ(r.minz_ind, 0);
        EXPECT_DOUBLE_EQ(RealOf(r.minz), 9.0);
        // An empty line has no point to take: the empty geometry, no error.
        Stored empty;
        empty.entity = 2;
        for (int code : {19, 20, 31}) {
            r = Op(code, 1, empty);
            EXPECT_EQ(Errors(), Raised{}) << code;
            EXPECT_TRUE(IsEmptyResult(r)) << code;
        }
    });
}

TEST(MorvaneGeomOperation, RingsAndParts)
{
    // A square of side 10 with a hole of side 2.
    const Stored holed = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 4, 4, 4, 6, 6, 6, 6, 4, 4, 4}, {0, 5});
    // Two polygons: side 1 and side 2.
    const Stored two = Make(8, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 5, 5, 7, 5, 7, 7, 5, 7, 5, 5}, {0, 5});
    const Stored lines = Make(2, {0, 0, 3, 0, 5, 5, 5, 10}, {0, 2});
    InFreshProcess([&] {
        EXPECT_NEAR(RealOf(Op(23, 0, holed).length), 40.0, 1e-9);  // exterior ring
        AgentOpResult hole = Op(24, 1, holed);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_NEAR(RealOf(hole.length), 8.0, 1e-9);
        EXPECT_EQ(hole.area_ind, 0);
        EXPECT_TRUE(IsEmptyResult(Op(24, 2, holed)));  // no second hole

        // Parts of an area are taken from the last: N 2 is the part whose shell is ring 1.
        const double first = RealOf(Op(27, 1, two).area), second = RealOf(Op(27, 2, two).area);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_TRUE((first == 1 && second == 4) || (first == 4 && second == 1)) << first << " " << second;
        EXPECT_NEAR(RealOf(Op(23, 0, two).length), std::sqrt(second) * 4, 1e-9);
        EXPECT_NEAR(RealOf(Op(27, 1, lines).length), 3.0, 1e-9);  // lines in their order
        EXPECT_NEAR(RealOf(Op(27, 2, lines).length), 5.0, 1e-9);
        for (const Stored* s : {&two, &lines}) EXPECT_TRUE(IsEmptyResult(Op(27, 3, *s)));
        // N 0: no such part; the call raises a bad part number and writes nothing.
        int rc = 0;
        AgentOpResult r = Op(27, 0, lines, Spref(), &rc);
        EXPECT_EQ(Errors(), (Raised{{20826, "ST_GeometryN: Invalid part number.\n"}}));
        EXPECT_NE(rc, 0);
        EXPECT_EQ(IntOf(r.numpts), -777);
        EXPECT_EQ(r.numpts_ind, 5);
    });
}

// The ring entries of kinds other than a polygon answer the shape's lines by number across
// its parts: the exterior ring is line 1 and interior ring N line N + 1, of a multiline too.
TEST(MorvaneGeomOperation, RingsOfOtherKindsAreTheLinesByNumber)
{
    const Stored lines = Make(2, {0, 0, 3, 0, 5, 5, 5, 10}, {0, 2});
    const Stored two = Make(8, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 5, 5, 7, 5, 7, 7, 5, 7, 5, 5}, {0, 5});
    InFreshProcess([&] {
        EXPECT_NEAR(RealOf(Op(23, 0, lines).length), 3.0, 1e-9);
        EXPECT_NEAR(RealOf(Op(24, 1, lines).length), 5.0, 1e-9);
        EXPECT_TRUE(IsEmptyResult(Op(24, 2, lines)));
        // Two polygons: their shells are rings 1 and 2, one the exterior ring, the other ring 2.
        const double exterior = RealOf(Op(23, 0, two).length), second = RealOf(Op(24, 1, two).length);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_TRUE((exterior == 4 && second == 8) || (exterior == 8 && second == 4)) << exterior << " " << second;
    });
}

// Ring and part numbers at the ends of the integers name no ring or part: they are refused as
// a bad part number before any arithmetic on them, never wrapped into another number.
TEST(MorvaneGeomOperation, ExtremeRingAndPartNumbersAreRefused)
{
    const Stored holed = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 4, 4, 4, 6, 6, 6, 6, 4, 4, 4}, {0, 5});
    const Stored two = Make(8, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 5, 5, 7, 5, 7, 7, 5, 7, 5, 5}, {0, 5});
    const Stored lines = Make(2, {0, 0, 3, 0, 5, 5, 5, 10}, {0, 2});
    InFreshProcess([&] {
        const struct {
            int code;
            double n;
            const Stored* g;
            const char* text;
        } cases[] = {
            {24, 2147483647.0, &holed, "ST_InteriorRingN: Invalid part number.\n"},
            {24, -2147483647.0, &holed, "ST_InteriorRingN: Invalid part number.\n"},
            {24, -2147483648.0, &holed, "ST_InteriorRingN: Invalid part number.\n"},
            {27, -2147483647.0, &two, "ST_GeometryN: Invalid part number.\n"},
            {27, -2147483648.0, &two, "ST_GeometryN: Invalid part number.\n"},
            {27, -1, &lines, "ST_GeometryN: Invalid part number.\n"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.code << " " << c.n);
            int rc = 0;
            AgentOpResult r = Op(c.code, c.n, *c.g, Spref(), &rc);
            EXPECT_EQ(Errors(), (Raised{{20826, c.text}}));
            EXPECT_EQ(IntOf(r.numpts), -777);
        }
        // The largest part number is beyond every part: the empty geometry, as for N 3.
        EXPECT_TRUE(IsEmptyResult(Op(27, 2147483647.0, two)));
        // Point numbers are clamped to the first and last points.
        EXPECT_EQ(PointOf(Op(31, 2147483647.0, lines)), std::make_pair(5.0, 10.0));
        EXPECT_EQ(PointOf(Op(31, -2147483648.0, lines)), std::make_pair(0.0, 0.0));
        EXPECT_EQ(Errors(), Raised{});
    });
}

TEST(MorvaneGeomOperation, HullCentroidSurfaceAndEmptyResults)
{
    const Stored cloud = Make(1, {0, 0, 4, 0, 4, 3, 0, 3, 2, 1, 1, 2});
    const Stored two_points = Make(2, {0, 0, 5, 5});
    const Stored square = Make(8, {0, 0, 6, 0, 6, 4, 0, 4, 0, 0});
    InFreshProcess([&] {
        AgentOpResult hull = Op(18, 0, cloud);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_EQ(IntOf(hull.entity), 8);
        EXPECT_NEAR(RealOf(hull.area), 12.0, 1e-9);
        EXPECT_TRUE(IsEmptyResult(Op(18, 0, two_points)));  // two points span no hull
        EXPECT_TRUE(IsEmptyResult(Op(21, 0, square)));
        EXPECT_EQ(PointOf(Op(17, 0, two_points)), std::make_pair(2.5, 2.5));  // centre of the envelope
        const auto inside = PointOf(Op(22, 0, square));
        EXPECT_GT(inside.first, 0);
        EXPECT_LT(inside.first, 6);
        EXPECT_GT(inside.second, 0);
        EXPECT_LT(inside.second, 4);
        EXPECT_EQ(Errors(), Raised{});
        for (int code : {14, 25, 26, 28}) {
            Op(code, 0, square);
            EXPECT_EQ(Errors(), (Raised{{20017, "Invalid Geom_Operation"}})) << code;
        }
    });
}

TEST(MorvaneGeomOperation, ArgumentErrors)
{
    const Stored square = Make(8, {0, 0, 6, 0, 6, 4, 0, 4, 0, 0});
    InFreshProcess([&] {
        OCINumber c{}, a{};
        H().number_set_int(&c, 15);
        H().number_set_int(&a, 0);
        const Spref good;
        AgentSpref s = good.Args();
        AgentGeometry in = GeometryOf(square);
        in.points_ind = -1;
        AgentOpResult r = FreshOpResult();
        agent_Geom_Operation(&c, &a, &s, &in, &r);
        EXPECT_EQ(Errors(), (Raised{{20005, "Invalid (NULL) Lob locator (points)."}}));

        Spref negative;
        negative.srid = -1;
        Op(15, 0, square, negative);
        EXPECT_EQ(Errors(), (Raised{{20009, "Invalid SRID for primary shape."}}));
        // A spatial reference that cannot be made is refused, not replaced by default units.
        Spref broken;
        broken.text = "NOT A SYSTEM";
        r = Op(15, 0, square, broken);
        EXPECT_EQ(Errors(), (Raised{{20002, "Error converting Spatial Reference (SHAPE1)"}}));
        EXPECT_EQ(r.numpts_ind, 5);
        Spref tiny;
        tiny.xyunits = 0.5;
        Op(15, 0, square, tiny);
        EXPECT_EQ(Errors(), (Raised{{20002, "Error converting Spatial Reference (SHAPE1)"}}));
    });
}

TEST(MorvaneGeomOperation, BufferGrowsItsPointBudget)
{
    // 200 points far apart: their circles need more points than the first budget allows.
    std::vector<double> xy;
    for (int i = 0; i < 200; ++i) xy.insert(xy.end(), {(i % 20) * 10.0, (i / 20) * 10.0});
    const Stored points = Make(1, xy);
    const double circle = 0.5 * 96 * std::sin(2 * M_PI / 96);  // 96 points a full circle
    InFreshProcess([&] {
        AgentOpResult r = Op(16, 1, points);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_EQ(IntOf(r.entity), 264);
        EXPECT_NEAR(RealOf(r.area), 200 * circle, 200 * circle * 0.01);
        r = Op(16, 2, Make(1, {0, 0}));
        EXPECT_NEAR(RealOf(r.area), 4 * circle, 4 * circle * 0.01);
    });
}

TEST(MorvaneGeomOperation, BuffersOfLaterCallsOwnTheirRecords)
{
    // Each call's memory ends with the call: a buffer of many pieces in a later call, of an
    // area or of points, answers as the first call did instead of using records of the earlier
    // call's memory.
    std::vector<double> xy;
    for (int i = 0; i < 200; ++i) xy.insert(xy.end(), {(i % 20) * 10.0, (i / 20) * 10.0});
    const Stored points = Make(1, xy);
    const Stored ring = Make(8, {0, 0, 60, 0, 60, 40, 30, 45, 0, 40, 0, 0});
    InFreshProcess([&] {
        for (const Stored* shape : {&points, &ring, &points, &ring}) {
            const AgentOpResult r = Op(16, 1, *shape);
            EXPECT_EQ(Errors(), Raised{});
            const AgentOpResult again = Op(16, 1, *shape);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(IntOf(again.entity), IntOf(r.entity));
            EXPECT_EQ(RealOf(again.area), RealOf(r.area));
            EXPECT_EQ(IntOf(again.numpts), IntOf(r.numpts));
            EXPECT_EQ(RealOf(again.length), RealOf(r.length));
        }
    });
}

TEST(MorvaneEnvelope, CollapsedSidesAreWidened)
{
    struct Case {
        const char* name;
        double units;
        Stored shape;
        double minx, miny, maxx, maxy;
    };
    Spref coarse;
    coarse.xyunits = 2;
    const std::vector<Case> cases = {
        {"point at units 1000", 1000, Make(1, {3, 4}), 2.998, 3.998, 3.002, 4.002},
        {"point at units 2", 2, Make(1, {3, 4}, {0}, {}, {}, coarse), 2, 3, 4, 5},
        {"horizontal line", 1000, Make(2, {1, 4, 7, 4}), 1, 3.998, 7, 4.002},
        {"vertical line", 1000, Make(2, {5, 1, 5, 9}), 4.998, 1, 5.002, 9},
        {"polygon", 1000, Make(8, {0, 0, 6, 0, 6, 4, 0, 4, 0, 0}), 0, 0, 6, 4},
    };
    InFreshProcess([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Spref sp;
            sp.xyunits = c.units;
            AgentSpref s = sp.Args();
            AgentGeometry in = GeometryOf(c.shape);
            AgentResult r = FreshResult();
            EXPECT_EQ(agent_Envelope(&s, &in, &r), 0);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(IntOf(r.entity), 8);
            EXPECT_NEAR(RealOf(r.minx), c.minx, 1e-9);
            EXPECT_NEAR(RealOf(r.miny), c.miny, 1e-9);
            EXPECT_NEAR(RealOf(r.maxx), c.maxx, 1e-9);
            EXPECT_NEAR(RealOf(r.maxy), c.maxy, 1e-9);
            EXPECT_NEAR(RealOf(r.area), (c.maxx - c.minx) * (c.maxy - c.miny), 1e-9);
        }
        Spref sp;
        AgentSpref s = sp.Args();
        AgentGeometry in = GeometryOf(Make(1, {3, 4}));
        in.points_ind = -1;
        AgentResult r = FreshResult();
        agent_Envelope(&s, &in, &r);
        EXPECT_EQ(Errors(), (Raised{{20005, "Invalid (NULL) Lob locator (points)."}}));
    });
}

}  // namespace mv_operations_test
