// Ring orientation and separation of area parts: single rings turned in place, runs with rings
// hanging off repeated vertices cut into shells, holes and islands (or only separated, in
// parsing mode), the statuses of parts that cannot be oriented, and orientation of random
// polygons checked against GEOS.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_ring_parse.h"

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::reversed;
using k1test::Ring;
using k1test::square;

std::string text(const SgShape* s)
{
    std::string t;
    for (int32_t i = 0; i < s->numpts; ++i) {
        t += "(" + std::to_string(s->points[i].x) + "," + std::to_string(s->points[i].y) + ")";
    }
    return t;
}

std::string text(const std::vector<Ring>& rings)
{
    std::string t;
    for (const Ring& r : rings) {
        for (const P& p : r) t += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return t;
}

TEST(RingOrientation, SingleRingTurnedInPlace)
{
    auto cw = make_shape(SG_ENTITY_AREA, {reversed(square(1, 1, 11, 11))});
    ASSERT_EQ(SgsVerrot(cw.get()), 0);
    EXPECT_EQ(text(cw.get()), text({square(1, 1, 11, 11)}));
    EXPECT_DOUBLE_EQ(cw->area, 100);

    auto parsed = make_shape(SG_ENTITY_AREA, {reversed(square(1, 1, 11, 11))});
    ASSERT_EQ(SgsParsePolys(parsed.get()), 0);
    EXPECT_EQ(text(parsed.get()), text({reversed(square(1, 1, 11, 11))}));

    // z and m follow their points when a ring is turned.
    const std::vector<int64_t> z = {1, 2, 3, 4, 1};
    auto with_z = make_shape(SG_ENTITY_AREA, {reversed(square(1, 1, 11, 11))}, &z);
    ASSERT_EQ(SgsVerrot(with_z.get()), 0);
    EXPECT_EQ(std::vector<int64_t>(with_z->zvalues, with_z->zvalues + 5), (std::vector<int64_t>{1, 4, 3, 2, 1}));
}

TEST(RingOrientation, RunWithHangingTriangle)
{
    const Ring run = {{1, 1}, {21, 1}, {21, 21}, {11, 21}, {16, 16}, {6, 16}, {11, 21}, {1, 21}, {1, 1}};
    const Ring shell = {{1, 1}, {21, 1}, {21, 21}, {11, 21}, {1, 21}, {1, 1}};
    const Ring triangle_cw = {{11, 21}, {16, 16}, {6, 16}, {11, 21}};
    auto oriented = make_shape(SG_ENTITY_AREA, {run});
    ASSERT_EQ(SgsVerrot(oriented.get()), 0);
    EXPECT_EQ(text(oriented.get()), text({shell, triangle_cw}));
    EXPECT_EQ(oriented->entity, SG_ENTITY_AREA);
    EXPECT_DOUBLE_EQ(oriented->area, 400 - 25);

    // Written clockwise, orientation turns both; parsing keeps the given directions.
    auto cw = make_shape(SG_ENTITY_AREA, {reversed(run)});
    ASSERT_EQ(SgsVerrot(cw.get()), 0);
    EXPECT_EQ(text(cw.get()), text({shell, triangle_cw}));

    auto parsed = make_shape(SG_ENTITY_AREA, {run});
    ASSERT_EQ(SgsParsePolys(parsed.get()), 0);
    EXPECT_EQ(text(parsed.get()), text({shell, triangle_cw}));
    EXPECT_EQ(parsed->area, 0);
}

TEST(RingOrientation, IslandOffAHoleVertexGetsItsOwnPart)
{
    // Shell, a hole hanging off the shell's corner (40,40), and inside the hole an island
    // hanging off the hole's vertex (30,10).
    const Ring run = {{0, 0},   {40, 0},  {40, 40}, {30, 10}, {20, 14}, {16, 20},
                      {30, 10}, {10, 10}, {10, 30}, {40, 40}, {0, 40},  {0, 0}};
    auto s = make_shape(SG_ENTITY_AREA, {run});
    ASSERT_EQ(SgsVerrot(s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_EQ(text(s.get()), text({{{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}},
                                   {{40, 40}, {30, 10}, {10, 10}, {10, 30}, {40, 40}},
                                   {{-1, 0}},
                                   {{30, 10}, {16, 20}, {20, 14}, {30, 10}}}));
    const double hole = SgsShellArea(s->points + 5, s->points + 9);
    const double island = SgsShellArea(s->points + 11, s->points + 14);
    EXPECT_LT(hole, 0);
    EXPECT_GT(island, 0);
    EXPECT_DOUBLE_EQ(s->area, 1600 + hole + island);
}

// A small ring hanging off a vertex inside the run is told apart as hole or island by the side
// of its edge on which the area lies; a ring too small to hold a grid point inside it is
// classified as surely as a large one.
TEST(RingOrientation, SmallNestedRingsClassified)
{
    struct Case {
        const char* name;
        Ring run;
        std::vector<Ring> expected;
        int entity;
    };
    const std::vector<Case> cases = {
        {"small hole off a shell vertex",
         {{1, 4}, {6, 1}, {6, 5}, {5, 6}, {4, 4}, {2, 5}, {5, 6}, {1, 5}, {1, 4}},
         {{{1, 4}, {6, 1}, {6, 5}, {5, 6}, {1, 5}, {1, 4}}, {{5, 6}, {4, 4}, {2, 5}, {5, 6}}},
         SG_ENTITY_AREA},
        {"hole without a grid point inside",
         {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {4, 8}, {5, 9}, {5, 10}, {0, 10}, {0, 0}},
         {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}, {0, 0}}, {{5, 10}, {5, 9}, {4, 8}, {5, 10}}},
         SG_ENTITY_AREA},
        {"small island off a hole vertex",
         {{0, 0}, {12, 0}, {12, 12}, {9, 3}, {6, 4}, {5, 6}, {9, 3}, {3, 3}, {3, 9}, {12, 12}, {0, 12}, {0, 0}},
         {{{0, 0}, {12, 0}, {12, 12}, {0, 12}, {0, 0}},
          {{12, 12}, {9, 3}, {3, 3}, {3, 9}, {12, 12}},
          {{-1, 0}},
          {{9, 3}, {5, 6}, {6, 4}, {9, 3}}},
         SG_ENTITY_AREA | SG_ENTITY_MULTIPART},
    };
    for (const Case& c : cases) {
        auto s = make_shape(SG_ENTITY_AREA, {c.run});
        ASSERT_EQ(SgsVerrot(s.get()), 0) << c.name;
        EXPECT_EQ(text(s.get()), text(c.expected)) << c.name;
        EXPECT_EQ(s->entity, c.entity) << c.name;
    }
}

TEST(RingOrientation, Refusals)
{
    struct Case {
        const char* name;
        std::vector<Ring> parts;
        SgStatus verrot, parse;
    };
    const std::vector<Case> cases = {
        {"ring of no area", {{{1, 1}, {5, 1}, {9, 1}, {1, 1}}}, SG_SHELL_ZERO_AREA, 0},
        {"first point never recurs", {{{1, 1}, {5, 1}, {5, 5}, {1, 5}, {2, 1}}}, SG_POLYGON_NOT_CLOSED,
         SG_POLYGON_NOT_CLOSED},
        {"no ring spans the part", {{{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}, {10, 10}, {10, 12}, {12, 12}, {12, 10}, {10, 10}}},
         SG_SHELL_NOT_ENCLOSING, 0},
        {"second part of no area", {square(1, 1, 5, 5), {{10, 10}, {12, 10}, {14, 10}, {10, 10}}}, SG_SHELL_ZERO_AREA, 0},
    };
    for (const Case& c : cases) {
        auto a = make_shape(SG_ENTITY_AREA, c.parts);
        const std::string before = text(a.get());
        EXPECT_EQ(SgsVerrot(a.get()), c.verrot) << c.name;
        if (c.verrot == SG_POLYGON_NOT_CLOSED || c.verrot == SG_SHELL_NOT_ENCLOSING) {
            EXPECT_EQ(text(a.get()), before) << c.name;
        }
        auto b = make_shape(SG_ENTITY_AREA, c.parts);
        EXPECT_EQ(SgsParsePolys(b.get()), c.parse) << c.name;
    }
}

TEST(RingOrientation, MultipartRingsTurnedEachInItsPart)
{
    auto s = make_shape(SG_ENTITY_AREA, {reversed(square(1, 1, 5, 5)), square(10, 10, 20, 20)});
    ASSERT_EQ(SgsVerrot(s.get()), 0);
    EXPECT_EQ(text(s.get()), text({square(1, 1, 5, 5), {{-1, 0}}, square(10, 10, 20, 20)}));
    EXPECT_DOUBLE_EQ(s->area, 116);
}

// Random star polygons with a square hole, written as one run in either direction: after
// orientation GEOS sees the outer ring counter-clockwise and the hole clockwise, and the
// signed ring areas sum to GEOS's area.
TEST(RingOrientation, AgreesWithGeosOnRandomPolygons)
{
    k1test::Geos geos;
    std::mt19937 rng(42);
    int checked = 0;
    for (int t = 0; t < 300; ++t) {
        auto rings = k1test::random_star_polygon(rng, 6 + t % 50, 60 + t, true);
        auto g = geos.read(k1test::polygon_wkt(rings));
        if (!g.g || GEOSisValid_r(geos.h(), g.g) != 1) continue;
        double geos_area = 0;
        GEOSArea_r(geos.h(), g.g, &geos_area);
        if (t % 2) {
            for (Ring& r : rings) r = reversed(r);
        }
        Ring run = rings[0];
        run.insert(run.end(), rings[1].begin(), rings[1].end());
        auto s = make_shape(SG_ENTITY_AREA, {run});
        ASSERT_EQ(SgsVerrot(s.get()), 0);
        const size_t n0 = rings[0].size();
        for (const auto& [first, count, ccw] : {std::tuple{size_t{0}, n0, 1}, std::tuple{n0, rings[1].size(), 0}}) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.h(), static_cast<unsigned>(count), 2);
            for (size_t i = 0; i < count; ++i) {
                GEOSCoordSeq_setXY_r(geos.h(), seq, static_cast<unsigned>(i), static_cast<double>(s->points[first + i].x),
                                     static_cast<double>(s->points[first + i].y));
            }
            char is_ccw = 0;
            ASSERT_EQ(GEOSCoordSeq_isCCW_r(geos.h(), seq, &is_ccw), 1);
            EXPECT_EQ(is_ccw, ccw) << k1test::polygon_wkt(rings);
            GEOSCoordSeq_destroy_r(geos.h(), seq);
        }
        EXPECT_DOUBLE_EQ(s->area, geos_area);
        ++checked;
    }
    EXPECT_GT(checked, 200);
}

}  // namespace
