// Ring orientation and separation of area parts: single rings turned in place, runs with rings
// hanging off repeated vertices cut into shells, holes and islands (or only separated, in
// parsing mode), the statuses of parts that cannot be oriented, and orientation of random
// polygons checked against GEOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_rings.h"
#include "shape/kernel/sg_staged.h"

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
// Runs with a ring hanging inside (a hole off the shell, an island off the hole) classify
// their rings alike wherever they lie: moved to near the top of the range, where the sums of
// two coordinates pass int64, they give the same rings moved.
TEST(RingOrientation, NestedRingsClassifiedAlikeNearTheTopOfTheRange)
{
    const std::vector<Ring> runs = {
        {{1, 1}, {21, 1}, {21, 21}, {11, 21}, {16, 16}, {6, 16}, {11, 21}, {1, 21}, {1, 1}},
        {{0, 0}, {40, 0}, {40, 40}, {30, 10}, {20, 14}, {16, 20}, {30, 10}, {10, 10}, {10, 30}, {40, 40}, {0, 40},
         {0, 0}},
    };
    const int64_t shift = INT64_MAX - 1000;
    auto moved = [shift](Ring r) {
        for (P& p : r) p = {p.x + shift, p.y + shift};
        return r;
    };
    for (const Ring& run : runs) {
        for (bool orient : {true, false}) {
            SCOPED_TRACE(text({run}) + (orient ? " oriented" : " parsed"));
            auto low = make_shape(SG_ENTITY_AREA, {run});
            auto high = make_shape(SG_ENTITY_AREA, {moved(run)});
            ASSERT_EQ(orient ? SgsVerrot(low.get()) : SgsParsePolys(low.get()), 0);
            ASSERT_EQ(orient ? SgsVerrot(high.get()) : SgsParsePolys(high.get()), 0);
            Ring expected;
            for (int32_t i = 0; i < low->numpts; ++i) {
                const P& p = low->points[i];
                expected.push_back(p.x == -1 && p.y == 0 ? p : P{p.x + shift, p.y + shift});
            }
            EXPECT_EQ(text(high.get()), text({expected}));
            EXPECT_EQ(high->entity, low->entity);
        }
    }
}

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

// The rings written for a run are read back by the rule of the point arrays (a ring closes at
// the last repetition of its first point in the part) as the rings that were cut out of it: a
// shell or hole whose first vertex carries a ring written after it starts elsewhere, or it
// would be read on across the rings between, with sides that join vertices no side joins.
TEST(RingOrientation, RingsWrittenApartReadBackAsWritten)
{
    struct Case {
        const char* what;
        Ring run;
        std::vector<double> areas; /* signed areas of the oriented rings, largest first */
    };
    const Case cases[] = {
        {"a hole hanging at the shell's first vertex",
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {10, 5}, {5, 10}, {0, 0}},
         {400, -37.5}},
        {"a union's face: holes at three vertices, one at the first, carrying another hole at its own vertex",
         {{-891, -1367}, {-796, -1463}, {-201, -1452}, {-517, -1820}, {12, -1990}, {-75, -1911}, {-36, -1882},
          {12, -1990}, {-151, -1451}, {26, -1447}, {25, -1473}, {602, -1412}, {51, -1426}, {52, -1426},
          {314, -1418}, {602, -1412}, {66, -1204}, {39, -1359}, {-445, -984}, {-628, -1178}, {-731, -1230},
          {-842, -1324}, {-891, -1367}, {-773, -1318}, {-656, -1276}, {-649, -1328}, {-773, -1318}, {-764, -1384},
          {-891, -1367}},
         {467094.5, -4114.5, -3189, -2802, -359}},
    };
    for (const Case& c : cases)
        for (bool orient : {true, false}) {
            auto s = make_shape(SG_ENTITY_AREA, {c.run});
            ASSERT_EQ(orient ? SgsVerrot(s.get()) : SgsParsePolys(s.get()), 0) << c.what;
            const sgk::RingCloser closer(s.get(), {0, s->numpts}, false);
            std::vector<double> areas;
            for (int32_t r = 0; r < s->numpts;) {
                const int32_t close = closer.close(r);
                ASSERT_GT(close, r) << c.what << ": " << text(s.get());
                areas.push_back(SgsShellArea(s->points + r, s->points + close));
                r = close + 1;
            }
            std::sort(areas.begin(), areas.end(), [](double a, double b) { return std::fabs(a) > std::fabs(b); });
            /* Orientation turns the shell counter-clockwise and the holes clockwise; parsing
             * keeps the directions the run gave them. */
            ASSERT_EQ(areas.size(), c.areas.size()) << c.what << ": " << text(s.get());
            for (size_t k = 0; k < areas.size(); ++k)
                EXPECT_NEAR(orient ? areas[k] : std::fabs(areas[k]), orient ? c.areas[k] : std::fabs(c.areas[k]), 1e-6)
                    << c.what << ": " << text(s.get());
        }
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

// The shortcuts for parts of simple rings (in-place rewrite, no pairing) give the same shape,
// bit for bit, as every part taken through the pairing and the work block: points, z and m
// (separators included), count, entity, area field and status, in both modes. Each point
// carries its own z and m, so a point moved or a separator rewritten shows.
struct RawShape {
    std::vector<P> points;  // separators written as (-1, 0)
};

k1test::ShapePtr shape_of(const RawShape& raw)
{
    SgShape* s = nullptr;
    if (SgShapeCreate(nullptr, &s) != SG_SUCCESS) return nullptr;
    k1test::ShapePtr shape(s);
    const auto n = static_cast<int32_t>(raw.points.size());
    if (SgsShapeAllocate(s, n + 1, 1, 1) != SG_SUCCESS) return nullptr;
    bool multi = false;
    for (int32_t i = 0; i < n; ++i) {
        s->points[i] = raw.points[static_cast<size_t>(i)];
        s->zvalues[i] = 10 * i + 1;
        s->mvalues[i] = 7 * i + 3;
        if (i > 0 && i + 1 < n && s->points[i].x == -1 && s->points[i].y == 0) multi = true;
    }
    s->numpts = n;
    s->entity = static_cast<int16_t>(SG_ENTITY_AREA | (multi ? SG_ENTITY_MULTIPART : 0));
    return shape;
}

std::string dump(const SgShape* s, SgStatus st)
{
    std::string t = "status " + std::to_string(st) + " n " + std::to_string(s->numpts) + " entity " +
                    std::to_string(s->entity) + " area ";
    uint64_t bits = 0;
    std::memcpy(&bits, &s->area, sizeof bits);
    t += std::to_string(bits) + ":";
    for (int32_t i = 0; i < s->numpts; ++i) {
        t += " (" + std::to_string(s->points[i].x) + "," + std::to_string(s->points[i].y) + "," +
             std::to_string(s->zvalues[i]) + "," + std::to_string(s->mvalues[i]) + ")";
    }
    return t;
}

// Both paths over one shape in one mode; "" when they agree, else both results.
std::string compare_paths(const RawShape& raw, int mode)
{
    sgk::RingParseVariant full;
    full.full_path = true;
    auto a = shape_of(raw);
    auto b = shape_of(raw);
    a->area = b->area = 12.5;  // a stale value, to see which path clears or keeps it
    const SgStatus sa = mode == 0 ? SgsVerrot(a.get()) : SgsParsePolys(a.get());
    const SgStatus sb = sgk::ring_parse_with(b.get(), mode, full);
    const std::string da = dump(a.get(), sa), db = dump(b.get(), sb);
    return da == db ? std::string() : "fast " + da + "\n full " + db;
}

TEST(RingOrientation, ShortcutsGiveTheFullPathsShapes)
{
    const P sep{-1, 0};
    auto join = [&](std::initializer_list<Ring> parts) {
        RawShape r;
        for (const Ring& p : parts) r.points.insert(r.points.end(), p.begin(), p.end());
        return r;
    };
    const Ring sq = square(1, 1, 11, 11), hole = reversed(square(3, 3, 5, 5)), far = square(20, 20, 30, 30);
    const Ring flat = {{1, 1}, {5, 1}, {9, 1}, {1, 1}};
    const Ring open_ring = {{1, 1}, {5, 1}, {5, 5}, {2, 1}};
    const Ring bowtie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
    const Ring figure8 = {{0, 0}, {5, 5}, {10, 0}, {10, 10}, {5, 5}, {0, 10}, {0, 0}};
    const Ring hanging = {{1, 1}, {21, 1}, {21, 21}, {11, 21}, {16, 16}, {6, 16}, {11, 21}, {1, 21}, {1, 1}};
    const Ring island_run = {{0, 0},   {40, 0},  {40, 40}, {30, 10}, {20, 14}, {16, 20},
                             {30, 10}, {10, 10}, {10, 30}, {40, 40}, {0, 40},  {0, 0}};
    const Ring doubled_point = {{1, 1}, {11, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}};
    const Ring two_point = {{1, 1}, {1, 1}};
    const Ring corner_touch = square(11, 11, 15, 15);  // shares (11, 11) with sq
    struct Case {
        const char* name;
        RawShape shape;
    };
    const std::vector<Case> cases = {
        {"simple ring", join({sq})},
        {"simple ring clockwise", join({reversed(sq)})},
        {"ring of no area", join({flat})},
        {"ring that does not close", join({open_ring})},
        {"self-crossing ring", join({bowtie})},
        {"ring touching itself at a vertex", join({figure8})},
        {"triangle hanging off a vertex", join({hanging})},
        {"island off a hole's vertex", join({island_run})},
        {"repeated point", join({doubled_point})},
        {"ring of two equal points", join({two_point})},
        {"shell and hole in one part", join({sq, hole})},
        {"hole before its shell in one part", join({hole, sq})},
        {"shell and hole, both clockwise", join({reversed(sq), reversed(hole)})},
        {"rings apart in one part", join({sq, far})},
        {"rings touching at a vertex in one part", join({sq, corner_touch})},
        {"shell and hole as parts", join({sq, {sep}, hole})},
        {"two shells, one clockwise", join({reversed(sq), {sep}, far})},
        {"second part of no area", join({sq, {sep}, flat})},
        {"second part does not close", join({sq, {sep}, open_ring})},
        {"second part with a hanging ring", join({far, {sep}, hanging})},
        {"parts of several rings", join({sq, hole, {sep}, far})},
        {"leading separator", join({{sep}, reversed(sq)})},
        {"trailing separator", join({reversed(sq), {sep}})},
        {"doubled separator", join({reversed(sq), {sep, sep}, far})},
        {"leading separator, two rings", join({{sep}, sq, hole})},
        {"trailing separator, two parts", join({sq, {sep}, reversed(far), {sep}})},
        {"only a separator", join({{sep}})},
    };
    for (const Case& c : cases) {
        for (int mode : {0, 1}) EXPECT_EQ(compare_paths(c.shape, mode), "") << c.name << ", mode " << mode;
    }
}

// The same over random runs on a small grid, where vertices repeat within and across rings,
// mixed with squares that are simple rings, with separators anywhere; some runs are long
// enough that their repeated vertices are found by sorting.
TEST(RingOrientation, ShortcutsAgreeOnRandomRuns)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 5), len(3, 8), long_len(20, 40), rings(1, 3), coin(0, 9);
    int differing = 0;
    for (int t = 0; t < 2000 && differing < 5; ++t) {
        RawShape raw;
        if (coin(rng) == 0) raw.points.push_back({-1, 0});
        const int parts = 1 + coin(rng) % 3;
        for (int p = 0; p < parts; ++p) {
            if (p > 0) raw.points.push_back({-1, 0});
            for (int r = rings(rng); r > 0; --r) {
                if (coin(rng) < 5) {  // a square, apart from or touching the others
                    const int64_t x = coord(rng) * 3, y = coord(rng) * 3, side = 1 + coord(rng);
                    const Ring q = coin(rng) < 5 ? square(x, y, x + side, y + side) : reversed(square(x, y, x + side, y + side));
                    raw.points.insert(raw.points.end(), q.begin(), q.end());
                    continue;
                }
                const P start{coord(rng), coord(rng)};
                raw.points.push_back(start);
                for (int k = coin(rng) == 0 ? long_len(rng) : len(rng); k > 0; --k) raw.points.push_back({coord(rng), coord(rng)});
                if (coin(rng) != 0) raw.points.push_back(start);
            }
        }
        for (int mode : {0, 1}) {
            const std::string diff = compare_paths(raw, mode);
            EXPECT_EQ(diff, "") << "run " << t << ", mode " << mode;
            differing += !diff.empty();
        }
    }
}

// Rings of every length around the switch from comparing all pairs to hashing, each as a
// simple ring, touching itself at one vertex, crossing an earlier vertex's position only
// nearby, and not closing; both paths give the same shape. Points that all fall on one hash
// slot pass the probe budget and take the long way, which must agree too when parsing.
TEST(RingOrientation, SimpleRingTestAgreesAtEveryLength)
{
    // n distinct vertices on a circle, closed; clockwise when cw.
    auto polygon = [](int n, bool cw) {
        Ring r;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * (cw ? n - i : i) / n;
            r.push_back({static_cast<int64_t>(100000 + 50000 * std::cos(a)), static_cast<int64_t>(100000 + 50000 * std::sin(a))});
        }
        r.push_back(r.front());
        return r;
    };
    auto colliding = [](int n) {
        Ring r;
        for (int64_t x = 0; x < n; ++x) {
            const uint64_t y = (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ 0x1234567ull;
            r.push_back({x, static_cast<int64_t>(y)});
        }
        r.push_back(r.front());
        return r;
    };
    for (int n : {3, 4, 11, 22, 23, 24, 25, 26, 40, 63, 64, 65, 200}) {
        for (bool cw : {false, true}) {
            const Ring simple = polygon(n, cw);
            Ring touching = simple;  // a middle vertex moved onto an earlier one
            if (n >= 4) touching[static_cast<size_t>(n / 2 + 1)] = touching[1];
            Ring near = simple;  // the same vertex moved next to it only
            if (n >= 4) near[static_cast<size_t>(n / 2 + 1)] = {touching[1].x + 1, touching[1].y};
            Ring start_again = simple;  // the first vertex repeated inside the ring
            if (n >= 4) start_again[static_cast<size_t>(n / 2)] = simple.front();
            Ring open_ring = simple;
            open_ring.back().x += 1;
            Ring tail_hit = simple;  // the closing point's neighbour repeats the second point
            if (n >= 4) tail_hit[static_cast<size_t>(n - 1)] = simple[1];
            const std::vector<std::pair<const char*, Ring>> rings = {
                {"simple", simple},          {"touching", touching}, {"near", near},
                {"start repeated", start_again}, {"not closed", open_ring}, {"last repeats second", tail_hit},
            };
            for (const auto& [name, ring] : rings) {
                for (int mode : {0, 1}) {
                    RawShape one;
                    one.points = ring;
                    EXPECT_EQ(compare_paths(one, mode), "") << name << ", n " << n << ", cw " << cw << ", mode " << mode;
                    RawShape two = one;  // the same ring as a second part
                    two.points.insert(two.points.begin(), P{-1, 0});
                    const Ring first = square(0, 0, 10, 10);
                    two.points.insert(two.points.begin(), first.begin(), first.end());
                    EXPECT_EQ(compare_paths(two, mode), "") << name << " second, n " << n << ", cw " << cw << ", mode " << mode;
                }
            }
        }
        // Parsing only: these coordinates lie far outside the system range, where areas and
        // the island test are not defined.
        RawShape one;
        one.points = colliding(n);
        EXPECT_EQ(compare_paths(one, 1), "") << "colliding, n " << n;
    }
}

// Points made to fall on one slot of the node finder's hash table (y chosen so that the hashed
// value is the same for every x) are found by sorting instead; the rings cut from such a run
// are those cut from the same run moved aside, where the points do not collide.
TEST(RingOrientation, CollidingPointsSeparatedAlike)
{
    auto point = [](int64_t x, int64_t dx) {
        const uint64_t y = (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ 0x1234567ull;
        return P{x + dx, static_cast<int64_t>(y)};
    };
    // A run of 102 points: a ring from x = 0 around to 0 with a loop hanging off x = 30.
    auto run = [&](int64_t dx) {
        RawShape r;
        for (int64_t x = 0; x < 60; ++x) r.points.push_back(point(x, dx));
        r.points.push_back(point(30, dx));
        for (int64_t x = 60; x < 100; ++x) r.points.push_back(point(x, dx));
        r.points.push_back(point(0, dx));
        return r;
    };
    auto colliding = shape_of(run(0));
    auto apart = shape_of(run(1000));
    ASSERT_EQ(SgsParsePolys(colliding.get()), 0);
    ASSERT_EQ(SgsParsePolys(apart.get()), 0);
    // The outer ring of 72 points and the loop of 31: their shared vertex is in both.
    ASSERT_EQ(colliding->numpts, 103);
    ASSERT_EQ(apart->numpts, 103);
    for (int32_t i = 0; i < colliding->numpts; ++i) {
        EXPECT_EQ(colliding->points[i].x + 1000, apart->points[i].x) << i;
        EXPECT_EQ(colliding->points[i].y, apart->points[i].y) << i;
        EXPECT_EQ(colliding->zvalues[i], apart->zvalues[i]) << i;
    }
    EXPECT_EQ(colliding->points[30].x, 30);
    EXPECT_EQ(colliding->points[31].x, 60);
    EXPECT_EQ(colliding->points[71].x, 0);
    EXPECT_EQ(colliding->points[72].x, 30);
    EXPECT_EQ(colliding->points[73].x, 31);
    EXPECT_EQ(colliding->points[102].x, 30);
}

}  // namespace
