// Overlay and reprojection entries through the test agent: areas of the four overlays beside
// GEOS, the intersection that keeps the line of an area and a line, the refused operation
// code, Spatial_Operations1 re-projecting the second geometry only when the srids differ, and
// Transform re-gridding within one coordinate system.
#include "agent_relations.h"
#include "geometry_fixtures.h"

#include <geos_c.h>

namespace {

using namespace mvgeom;

AgentResult Overlay(int code, const Stored& a, const Stored& b, const Spref* second = nullptr)
{
    OCINumber c{};
    H().number_set_int(&c, code);
    const Spref first;
    AgentSpref s1 = first.Args();
    AgentGeometry g1 = GeometryOf(a), g2 = GeometryOf(b);
    AgentResult r = FreshResult();
    if (second) {
        AgentSpref s2 = second->Args();
        agent_Spatial_Operations1(&c, &s1, &g1, &s2, &g2, &r);
    } else {
        agent_Spatial_Operations2(&c, &s1, &g1, &g2, &r);
    }
    return r;
}

TEST(MorvaneOverlays, AreasAgreeWithGeos)
{
    const std::vector<double> a = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    const std::vector<double> b = {4, 3, 15, 5, 7, 14, 4, 3};
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry* ga = GEOSWKTReader_read_r(h, reader, "POLYGON((0 0,10 0,10 10,0 10,0 0))");
    GEOSGeometry* gb = GEOSWKTReader_read_r(h, reader, "POLYGON((4 3,15 5,7 14,4 3))");
    double expected[4];
    GEOSGeometry* results[4] = {GEOSDifference_r(h, ga, gb), GEOSUnion_r(h, ga, gb), GEOSSymDifference_r(h, ga, gb),
                                GEOSIntersection_r(h, ga, gb)};
    for (int i = 0; i < 4; ++i) {
        GEOSArea_r(h, results[i], &expected[i]);
        GEOSGeom_destroy_r(h, results[i]);
    }
    const Stored sa = Make(8, a), sb = Make(8, b);
    const Stored line = Make(2, {-5, 5, 20, 5});
    InFreshProcess([&] {
        const int codes[4] = {28, 29, 30, 32};
        for (int i = 0; i < 4; ++i) {
            AgentResult r = Overlay(codes[i], sa, sb);
            EXPECT_TRUE(Errors().empty()) << codes[i];
            EXPECT_NEAR(RealOf(r.area), expected[i], 1e-3) << codes[i];  // system unit 0.001
        }
        // An area and a line meet in a line: the line comes back, whatever else the overlay finds.
        AgentResult r = Overlay(32, sa, line);
        EXPECT_EQ(IntOf(r.entity), 2);
        EXPECT_NEAR(RealOf(r.length), 10.0, 1e-3);
        Overlay(31, sa, sb);
        EXPECT_EQ(Errors(), (Raised{{20018, "Invalid Spatial Operation function"}}));
    });
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

TEST(MorvaneOverlays, SecondGeometryMovesOnlyWhenTheSridsDiffer)
{
    Spref coarse;
    coarse.xyunits = 100;
    coarse.srid = 8;
    const Stored a = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0});
    const Stored b = Make(8, {5, 0, 15, 0, 15, 10, 5, 10, 5, 0}, {0}, {}, {}, coarse);
    InFreshProcess([&] {
        EXPECT_NEAR(RealOf(Overlay(32, a, b, &coarse).area), 50.0, 1e-3);  // re-gridded onto the first
        Spref same_srid = coarse;
        same_srid.srid = 7;  // equal srids alone decide
        AgentResult r = Overlay(32, a, b, &same_srid);
        EXPECT_TRUE(Errors().empty());
        // Taken as it is, the second geometry keeps its own grid: the overlay refuses the pair and
        // the entry returns its status unraised, writing nothing.
        EXPECT_EQ(IntOf(r.numpts), -777);
    });
}

TEST(MorvaneTransform, SameSystemOtherUnitsRegridsEveryPart)
{
    const Stored lines = Make(2, {1.234, 2.346, 5.5, 6.25, 7, 8, 9.127, 3.5}, {0, 2});
    Spref coarse;
    coarse.xyunits = 100;
    coarse.srid = 8;
    InFreshProcess([&] {
        const Spref fine;
        for (int gt : {0, 999999}) {  // an unknown transformation code goes on without one
            OCINumber code{};
            H().number_set_int(&code, gt);
            AgentSpref s1 = fine.Args(), s2 = coarse.Args();
            AgentGeometry g = GeometryOf(lines);
            AgentResult r = FreshResult();
            EXPECT_EQ(agent_Transform(&code, &s1, &g, &s2, &r), 0) << gt;
            EXPECT_TRUE(Errors().empty());
            EXPECT_EQ(IntOf(r.numpts), lines.numpts);
            // Plane coordinates stay, to the coarser grid's resolution.
            EXPECT_NEAR(RealOf(r.minx), 1.23, 1e-9);
            EXPECT_NEAR(RealOf(r.miny), 2.35, 1e-9);
            EXPECT_NEAR(RealOf(r.maxx), 9.13, 1e-9);
            EXPECT_NEAR(RealOf(r.maxy), 8.0, 1e-9);
        }
        Spref broken = coarse;
        broken.text = "NOT A SYSTEM";
        OCINumber code{};
        H().number_set_int(&code, 0);
        AgentSpref s1 = fine.Args(), s2 = broken.Args();
        AgentGeometry g = GeometryOf(lines);
        AgentResult r = FreshResult();
        agent_Transform(&code, &s1, &g, &s2, &r);
        EXPECT_EQ(Errors(), (Raised{{20002, "Error converting spatial reference (SHAPE2)"}}));
    });
}

}  // namespace
