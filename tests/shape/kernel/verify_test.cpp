// Verification of shapes: the rebuilds of touching rings, the faults that are refused with their
// statuses, ordering of loose rings, and agreement of validity and area with GEOS on random
// grid rings (the rebuilds GEOS refuses are their own cases).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_verify.h"

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::Ring;
using k1test::square;

std::vector<P> points_of(const SgShape* s) { return std::vector<P>(s->points, s->points + s->numpts); }

std::string text(const std::vector<P>& pts)
{
    std::string t;
    for (const P& p : pts) t += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return t;
}

// The closed ring r started at its point k.
Ring rotated(const Ring& r, size_t k)
{
    Ring out(r.begin() + static_cast<std::ptrdiff_t>(k), r.end() - 1);
    out.insert(out.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(k));
    out.push_back(out.front());
    return out;
}

struct Rebuild {
    const char* name;
    std::vector<Ring> parts;
    std::vector<P> expected;
    int entity;
    double area;
};

TEST(ShapeVerify, RebuildsTouchingRings)
{
    const std::vector<Rebuild> cases = {
        {"squares sharing an edge merge into one shell",
         {square(1, 1, 11, 11), {{11, 1}, {21, 1}, {21, 11}, {11, 11}, {11, 1}}},
         {{1, 1}, {11, 1}, {21, 1}, {21, 11}, {11, 11}, {1, 11}, {1, 1}},
         SG_ENTITY_AREA, 200},
        {"hole touching its shell at (1,1) becomes one ring through (1,1) twice",
         {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {1, 1}, {6, 11}, {11, 6}, {1, 1}}},
         {{1, 1}, {6, 11}, {11, 6}, {1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}},
         SG_ENTITY_AREA, 362.5},
        // Shells are numbered by decreasing area; of two equal ones the later comes first.
        {"squares sharing a corner stay two parts",
         {square(1, 1, 11, 11), square(11, 11, 21, 21)},
         {{11, 11}, {21, 11}, {21, 21}, {11, 21}, {11, 11}, {-1, 0}, {1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}},
         SG_ENTITY_AREA | SG_ENTITY_MULTIPART, 200},
        {"triangle hanging inside off a vertex is a hole",
         {{{1, 1}, {21, 1}, {21, 21}, {11, 21}, {16, 16}, {6, 16}, {11, 21}, {1, 21}, {1, 1}}},
         {{1, 1}, {21, 1}, {21, 21}, {11, 21}, {16, 16}, {6, 16}, {11, 21}, {1, 21}, {1, 1}},
         SG_ENTITY_AREA, 375},
    };
    for (const Rebuild& c : cases) {
        auto s = make_shape(SG_ENTITY_AREA, c.parts);
        ASSERT_EQ(SgsShapeVerify(s.get()), 0) << c.name;
        EXPECT_EQ(text(points_of(s.get())), text(c.expected)) << c.name;
        EXPECT_EQ(s->entity, c.entity) << c.name;
        EXPECT_DOUBLE_EQ(s->area, c.area) << c.name;
        // The result is a fixed point: verifying it again changes nothing.
        const auto once = points_of(s.get());
        ASSERT_EQ(SgsShapeVerify(s.get()), 0) << c.name;
        EXPECT_EQ(text(points_of(s.get())), text(once)) << c.name;
    }
}

TEST(ShapeVerify, OrientsAndCachesMeasures)
{
    auto ccw = make_shape(SG_ENTITY_AREA, {square(1, 1, 11, 11)});
    auto cw = make_shape(SG_ENTITY_AREA, {k1test::reversed(square(1, 1, 11, 11))});
    for (SgShape* s : {ccw.get(), cw.get()}) {
        ASSERT_EQ(SgsShapeVerify(s), 0);
        EXPECT_EQ(text(points_of(s)), text(square(1, 1, 11, 11)));
        EXPECT_GT(SgsShellArea(s->points, s->points + 4), 0);
        EXPECT_DOUBLE_EQ(s->area, 100);
        EXPECT_DOUBLE_EQ(s->length, 40);
        EXPECT_EQ(s->flags & SG_FLAG_CALC_MASK, SG_FLAG_CALC_MASK);
    }
    // A hole written counter-clockwise after its shell is turned clockwise.
    auto holed = make_shape(SG_ENTITY_AREA, {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {5, 5}, {9, 5}, {9, 9}, {5, 9}, {5, 5}}});
    ASSERT_EQ(SgsShapeVerify(holed.get()), 0);
    EXPECT_LT(SgsShellArea(holed->points + 5, holed->points + 9), 0);
    EXPECT_DOUBLE_EQ(holed->area, 384);
}

struct Refusal {
    const char* name;
    int entity;
    std::vector<Ring> parts;
    SgStatus status;
};

TEST(ShapeVerify, RefusesFaults)
{
    const std::vector<Refusal> cases = {
        {"bow tie", SG_ENTITY_AREA, {{{1, 1}, {11, 11}, {11, 1}, {1, 21}, {1, 1}}}, SG_SELF_INTERSECTING},
        {"open ring", SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {2, 2}}}, SG_POLYGON_NOT_CLOSED},
        {"hole outside its shell", SG_ENTITY_AREA,
         {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}, {21, 21}, {21, 25}, {25, 25}, {25, 21}, {21, 21}}},
         SG_SHELL_NOT_ENCLOSING},
        {"ring of no area", SG_ENTITY_AREA, {{{1, 1}, {5, 1}, {9, 1}, {1, 1}}}, SG_SHELL_ZERO_AREA},
        {"shell inside another part's shell", SG_ENTITY_AREA, {square(1, 1, 21, 21), square(5, 5, 9, 9)},
         SG_OVERLAPPING_PARTS},
        {"collinear spike", SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {11, 11}, {11, 5}, {11, 21}, {1, 21}, {1, 1}}},
         SG_SELF_INTERSECTING},
        {"part inside another part's shell, their holes meeting at a vertex", SG_ENTITY_AREA,
         {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {11, 11}, {6, 16}, {16, 16}, {11, 11}},
          {{5, 5}, {17, 5}, {11, 11}, {5, 5}, {11, 11}, {12, 7}, {10, 7}, {11, 11}}},
         SG_SHELLS_OVERLAP},
        {"simple line crossing itself", SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}},
         SG_SELF_INTERSECTING},
        {"path ending on another path's vertex", SG_ENTITY_SIMPLE_LINE,
         {{{1, 1}, {5, 5}, {9, 1}}, {{5, 5}, {5, 20}}}, SG_SELF_INTERSECTING},
    };
    for (const Refusal& c : cases) {
        auto s = make_shape(c.entity, c.parts);
        EXPECT_EQ(SgsShapeVerify(s.get()), c.status) << c.name;
    }
    EXPECT_EQ(SgsShapeVerify(nullptr), SG_INVALID_POINTER);
}

TEST(ShapeVerify, AcceptsWhatIsValid)
{
    const std::vector<Refusal> cases = {
        {"island in a hole of another part", SG_ENTITY_AREA,
         {{{1, 1}, {31, 1}, {31, 31}, {1, 31}, {1, 1}, {5, 5}, {5, 25}, {25, 25}, {25, 5}, {5, 5}}, square(10, 10, 20, 20)},
         0},
        {"collinear consecutive points", SG_ENTITY_AREA, {{{1, 1}, {6, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}}}, 0},
        {"closed simple line", SG_ENTITY_SIMPLE_LINE, {square(1, 1, 11, 11)}, 0},
        {"paths meeting at their ends", SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 5}}, {{5, 5}, {9, 1}}}, 0},
        {"line crossing itself", SG_ENTITY_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}}, 0},
        {"parts meeting at a vertex, each with a hole through it", SG_ENTITY_AREA,
         {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}, {3, 3}, {3, 9}, {11, 11}, {9, 3}, {3, 3}},
          {{11, 11}, {21, 11}, {21, 21}, {11, 21}, {11, 11}, {11, 11}, {13, 19}, {19, 19}, {19, 13}, {11, 11}}},
         0},
        {"island in a hole of another part, both holes through one vertex", SG_ENTITY_AREA,
         {{{1, 1}, {15, 1}, {15, 15}, {1, 15}, {1, 1}, {2, 2}, {2, 13}, {8, 13}, {13, 13}, {13, 2}, {2, 2}},
          {{4, 8}, {12, 8}, {8, 13}, {4, 8}, {8, 13}, {9, 10}, {7, 10}, {8, 13}}},
         0},
    };
    for (const Refusal& c : cases) {
        auto s = make_shape(c.entity, c.parts);
        EXPECT_EQ(SgsShapeVerify(s.get()), c.status) << c.name;
    }
}

TEST(ShapeVerify, IslandOffAHoleVertexBecomesItsOwnPart)
{
    const Ring run = {{0, 0},   {40, 0},  {40, 40}, {30, 10}, {20, 14}, {16, 20},
                      {30, 10}, {10, 10}, {10, 30}, {40, 40}, {0, 40},  {0, 0}};
    auto s = make_shape(SG_ENTITY_AREA, {run});
    ASSERT_EQ(SgsShapeVerify(s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_DOUBLE_EQ(s->area, 1600 - 600 + 22);
}

// A hole touching its shell at a vertex is rebuilt into one ring through that vertex twice.
// Where the input rings start and which way they run must not matter, and the result must be
// a fixed point: verified again, it keeps its points, type, area and status.
TEST(ShapeVerify, HoleTouchingShellRebuildsTheSameWhereverItsRingsStart)
{
    const Ring shell = {{0, 0}, {10, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
    const Ring hole = {{10, 0}, {7, 6}, {13, 6}, {10, 0}};
    const std::vector<P> expected = {{0, 0}, {10, 0}, {7, 6}, {13, 6}, {10, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
    for (size_t ks = 0; ks + 1 < shell.size(); ++ks) {
        for (size_t kh = 0; kh + 1 < hole.size(); ++kh) {
            for (int dir = 0; dir < 4; ++dir) {
                Ring run = rotated(shell, ks);
                Ring h = rotated(hole, kh);
                if (dir & 1) run = k1test::reversed(run);
                if (dir & 2) h = k1test::reversed(h);
                run.insert(run.end(), h.begin(), h.end());
                auto s = make_shape(SG_ENTITY_AREA, {run});
                ASSERT_EQ(SgsShapeVerify(s.get()), 0) << text(run);
                EXPECT_EQ(text(points_of(s.get())), text(expected)) << text(run);
                EXPECT_EQ(s->entity, SG_ENTITY_AREA) << text(run);
                EXPECT_DOUBLE_EQ(s->area, 382) << text(run);
                ASSERT_EQ(SgsShapeVerify(s.get()), 0) << text(run);
                EXPECT_EQ(text(points_of(s.get())), text(expected)) << text(run);
                EXPECT_DOUBLE_EQ(s->area, 382) << text(run);
            }
        }
    }
}

// A hole touching itself at a vertex (two triangles meeting at (20,20)), written after its
// shell: whichever rotation the rings are written in, it verifies with the area of the shell
// less both triangles, and verified again it keeps its points. The step from the shell's closing
// point to the hole's first point is no side of the area: telling the hole's loops from islands
// must not count it.
TEST(ShapeVerify, HoleTouchingItselfVerifiesTheSameWhereverItsRingsStart)
{
    const Ring shell = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
    const Ring hole = {{20, 20}, {10, 12}, {10, 28}, {20, 20}, {30, 28}, {30, 12}, {20, 20}};
    for (size_t ks = 0; ks + 1 < shell.size(); ++ks) {
        for (size_t kh = 0; kh + 1 < hole.size(); ++kh) {
            Ring run = rotated(shell, ks);
            const Ring h = rotated(hole, kh);
            run.insert(run.end(), h.begin(), h.end());
            auto s = make_shape(SG_ENTITY_AREA, {run});
            ASSERT_EQ(SgsShapeVerify(s.get()), 0) << text(run);
            EXPECT_DOUBLE_EQ(s->area, 1600 - 2 * 80) << text(run);
            const std::string once = text(points_of(s.get()));
            ASSERT_EQ(SgsShapeVerify(s.get()), 0) << text(run);
            EXPECT_EQ(text(points_of(s.get())), once) << text(run);
            EXPECT_DOUBLE_EQ(s->area, 1600 - 2 * 80) << text(run);
        }
    }
}

// A shell run through its first point twice, with a loop of holes hanging off it there (how the
// rebuild writes a hole touching the shell at its lowest vertex, and a second hole touching that
// one), then a hole of its own far from that point: the loops are holes, whichever rotation the
// last hole is written in. The step from the shell's closing point to that hole's first point
// is no side of the area; it crossed the ray of the island test, which made the second loop an
// island and the verification refuse the area (-2027), so the union that wrote it lost a hole.
TEST(ShapeVerify, RingThroughItsFirstPointTwiceThenAHoleVerifies)
{
    const Ring shell = {{40, 40},  {41, 153}, {42, 152}, {42, 42},   {43, 151},  {97, 97},
                        {42, 42},  {40, 40},  {153, 41}, {152, 42},  {158, 42},  {158, 158},
                        {42, 158}, {42, 155}, {40, 155}, {40, 40}};
    const Ring hole = {{43, 155}, {43, 156}, {156, 156}, {155, 155}, {43, 155}};
    for (size_t kh = 0; kh + 1 < hole.size(); ++kh) {
        Ring run = shell;
        const Ring h = rotated(hole, kh);
        run.insert(run.end(), h.begin(), h.end());
        auto s = make_shape(SG_ENTITY_AREA, {run});
        ASSERT_EQ(SgsShapeVerify(s.get()), 0) << text(run);
        EXPECT_EQ(s->entity, SG_ENTITY_AREA) << text(run);
        EXPECT_DOUBLE_EQ(s->area, 10601.5) << text(run);
        const std::string once = text(points_of(s.get()));
        ASSERT_EQ(SgsShapeVerify(s.get()), 0) << text(run);
        EXPECT_EQ(text(points_of(s.get())), once) << text(run);
    }
}

// Random star shells with one or two rings hanging off their vertices, written as one run with
// the shell starting anywhere: validity and area agree with GEOS, and whatever verification
// accepts, a second verification leaves as it is.
TEST(ShapeVerify, HolesOffShellVerticesAgreeWithGeosAndVerifyOnce)
{
    k1test::Geos geos;
    std::mt19937 rng(1214);
    std::uniform_int_distribution<int64_t> coord(0, 12);
    int valid = 0, accepted = 0;
    for (int t = 0; t < 3000; ++t) {
        const Ring sh = k1test::random_star_polygon(rng, 5 + t % 8, 12, false)[0];
        std::vector<Ring> rings;
        const size_t k = rng() % (sh.size() - 1);
        Ring shell(sh.begin() + static_cast<std::ptrdiff_t>(k), sh.end() - 1);
        shell.insert(shell.end(), sh.begin(), sh.begin() + static_cast<std::ptrdiff_t>(k));
        shell.push_back(shell.front());
        if (t % 2) shell = k1test::reversed(shell);
        rings.push_back(shell);
        for (int h = 0; h < 1 + t % 2; ++h) {
            Ring r = {sh[rng() % (sh.size() - 1)]};
            while (r.size() < 3 + rng() % 2) {
                const P p{coord(rng), coord(rng)};
                if (p.x != r.back().x || p.y != r.back().y) r.push_back(p);
            }
            if (r.back().x == r.front().x && r.back().y == r.front().y) continue;
            std::rotate(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(rng() % r.size()), r.end());
            r.push_back(r.front());
            rings.push_back(r);
        }
        auto g = geos.read(k1test::polygon_wkt(rings));
        ASSERT_NE(g.g, nullptr);
        const bool geos_valid = GEOSisValid_r(geos.h(), g.g) == 1;
        double geos_area = 0;
        GEOSArea_r(geos.h(), g.g, &geos_area);
        Ring run;
        for (const Ring& r : rings) run.insert(run.end(), r.begin(), r.end());
        auto s = make_shape(SG_ENTITY_AREA, {run});
        const SgStatus st = SgsShapeVerify(s.get());
        if (geos_valid) {
            ++valid;
            ASSERT_EQ(st, 0) << k1test::polygon_wkt(rings);
            EXPECT_DOUBLE_EQ(s->area, geos_area) << k1test::polygon_wkt(rings);
        }
        if (st != 0) continue;
        ++accepted;
        const std::string once = text(points_of(s.get()));
        const int entity = s->entity;
        const double area = s->area;
        ASSERT_EQ(SgsShapeVerify(s.get()), 0) << k1test::polygon_wkt(rings);
        EXPECT_EQ(text(points_of(s.get())), once) << k1test::polygon_wkt(rings);
        EXPECT_EQ(s->entity, entity) << k1test::polygon_wkt(rings);
        EXPECT_DOUBLE_EQ(s->area, area) << k1test::polygon_wkt(rings);
    }
    EXPECT_GT(valid, 20);
    EXPECT_GT(accepted, valid);
}

// Whether a vertex of one ring lies inside a segment of another ring (verification refuses
// that as a crossing and leaves it to cleaning).
bool vertex_inside_a_segment(const std::vector<Ring>& rings)
{
    for (size_t i = 0; i < rings.size(); ++i)
        for (size_t j = 0; j < rings.size(); ++j) {
            if (i == j) continue;
            for (const P& v : rings[i])
                for (size_t k = 0; k + 1 < rings[j].size(); ++k) {
                    const P a = rings[j][k], b = rings[j][k + 1];
                    const int64_t cross = (b.x - a.x) * (v.y - a.y) - (b.y - a.y) * (v.x - a.x);
                    const int64_t dot = (v.x - a.x) * (b.x - a.x) + (v.y - a.y) * (b.y - a.y);
                    const int64_t len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
                    if (cross == 0 && dot > 0 && dot < len2) return true;
                }
        }
    return false;
}

TEST(ShapeVerify, SmallPartsTouchingAtVerticesAgreeWithGeos)
{
    // Two or three triangles or quadrilaterals on a grid of a few units, the later ones through
    // a vertex of the first. Their segments are a unit or two long, so a midpoint rounded to the
    // grid may lie off its segment, on the vertex where the parts touch or beyond the other
    // part, and the parts were taken as overlapping (-2034).
    const std::vector<std::vector<Ring>> fixed = {
        {{{2, 4}, {1, 4}, {2, 3}, {3, 2}, {2, 4}}, {{2, 3}, {2, 2}, {1, 3}, {2, 3}}},
        {{{3, 3}, {1, 5}, {5, 2}, {3, 3}}, {{2, 3}, {4, 2}, {3, 3}, {2, 3}}},
    };
    k1test::Geos geos;
    std::mt19937 rng(2034);
    std::uniform_int_distribution<int64_t> coord(1, 5);
    int compared = 0;
    for (int t = 0; t < 10000; ++t) {
        std::vector<Ring> parts;
        if (t < static_cast<int>(fixed.size())) {
            parts = fixed[static_cast<size_t>(t)];
        } else {
            P touch{coord(rng), coord(rng)};
            for (int k = 0; k < 2 + t % 2; ++k) {
                Ring r = {k ? touch : P{coord(rng), coord(rng)}};
                while (r.size() < 3 + rng() % 2) r.push_back({coord(rng), coord(rng)});
                if (k == 0) touch = r[rng() % r.size()];
                std::rotate(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(rng() % r.size()), r.end());
                r.push_back(r.front());
                parts.push_back(r);
            }
        }
        std::string wkt = "MULTIPOLYGON (";
        for (size_t k = 0; k < parts.size(); ++k) {
            const std::string polygon = k1test::polygon_wkt({parts[k]});
            wkt += (k ? ", " : "") + polygon.substr(polygon.find('('));
        }
        wkt += ")";
        auto g = geos.read(wkt);
        if (!g.g || GEOSisValid_r(geos.h(), g.g) != 1 || vertex_inside_a_segment(parts)) continue;
        double geos_area = 0;
        GEOSArea_r(geos.h(), g.g, &geos_area);
        auto s = make_shape(SG_ENTITY_AREA, parts);
        ++compared;
        const SgStatus st = SgsShapeVerify(s.get());
        EXPECT_EQ(st, 0) << wkt;
        if (st != SG_SUCCESS) continue;
        EXPECT_DOUBLE_EQ(s->area, geos_area) << wkt;
        const std::string once = text(points_of(s.get()));
        ASSERT_EQ(SgsShapeVerify(s.get()), 0) << wkt;
        EXPECT_EQ(text(points_of(s.get())), once) << wkt;
    }
    EXPECT_GT(compared, 300);
    RecordProperty("compared", compared);
}

TEST(ShapeVerify, SimpleLineWithHeightsPassesOverItself)
{
    const std::vector<int64_t> z = {0, 0, 10, 10};
    auto over = make_shape(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}}, &z);
    EXPECT_EQ(SgsShapeVerify(over.get()), 0);
    const std::vector<int64_t> flat = {5, 5, 5, 5};
    auto through = make_shape(SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {11, 11}, {11, 1}, {1, 11}}}, &flat);
    EXPECT_EQ(SgsShapeVerify(through.get()), SG_SELF_INTERSECTING);
}

TEST(ShapeVerify, AreaWithHeightsMustCloseInHeight)
{
    const std::vector<int64_t> z = {1, 1, 1, 1, 2};
    auto s = make_shape(SG_ENTITY_AREA, {square(1, 1, 11, 11)}, &z);
    EXPECT_EQ(SgsShapeVerify(s.get()), SG_POLYGON_NOT_CLOSED);
}

TEST(OrderShells, NestsLooseRings)
{
    auto s = make_shape(SG_ENTITY_AREA, {[] {
                            Ring r = square(1, 1, 31, 31);
                            for (const Ring& in : {square(5, 5, 25, 25), square(10, 10, 20, 20)}) {
                                r.insert(r.end(), in.begin(), in.end());
                            }
                            return r;
                        }()});
    s->entity = SG_ENTITY_AREA;
    ASSERT_EQ(SgsOrderShells(s.get()), 0);
    std::vector<P> expected = square(1, 1, 31, 31);
    expected.push_back({-1, -1});
    for (const P& p : square(5, 5, 25, 25)) expected.push_back(p);
    expected.push_back({-1, 0});
    for (const P& p : square(10, 10, 20, 20)) expected.push_back(p);
    EXPECT_EQ(text(points_of(s.get())), text(expected));
    EXPECT_EQ(s->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    // After verification the ring break is gone and the middle ring is a hole.
    ASSERT_EQ(SgsShapeVerify(s.get()), 0);
    EXPECT_DOUBLE_EQ(s->area, 900 - 400 + 100);
}

/* A hole touching its shell at a vertex on the shell's side or corner: the middle of its first
 * segment, truncated to the grid, lies on the shell's top or right side, which the crossing
 * count gives to the outside, and the hole was kept as a shell of its own, overlapping the
 * other; verification then refused the polygon. */
TEST(OrderShells, HoleTouchingItsShellIsPlacedByTheExactMiddleOfItsSide)
{
    const Ring shell = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}};
    const struct {
        const char* name;
        Ring hole;
    } cases[] = {
        {"touching the top side", {{6, 11}, {9, 10}, {3, 10}, {6, 11}}},
        {"touching the right side", {{11, 6}, {10, 9}, {10, 3}, {11, 6}}},
        {"touching the bottom side", {{6, 1}, {3, 2}, {9, 2}, {6, 1}}},
        {"touching the left side", {{1, 6}, {2, 3}, {2, 9}, {1, 6}}},
        {"touching the top right corner", {{11, 11}, {10, 8}, {8, 10}, {11, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ring both = shell;
        both.insert(both.end(), c.hole.begin(), c.hole.end());
        auto s = make_shape(SG_ENTITY_AREA, {both});
        s->entity = SG_ENTITY_AREA;
        ASSERT_EQ(SgsOrderShells(s.get()), 0);
        /* One part: the shell, a ring break, the hole. */
        std::vector<P> expected = shell;
        expected.push_back({-1, -1});
        expected.insert(expected.end(), c.hole.begin(), c.hole.end());
        EXPECT_EQ(text(points_of(s.get())), text(expected));
        EXPECT_EQ(s->entity, SG_ENTITY_AREA);
    }
}

TEST(OrderShells, Refusals)
{
    auto open = make_shape(SG_ENTITY_AREA, {{{1, 1}, {5, 1}, {5, 5}, {1, 5}}});
    EXPECT_EQ(SgsOrderShells(open.get()), SG_POLYGON_NOT_CLOSED);
    auto negative = make_shape(SG_ENTITY_AREA, {square(1, 1, 5, 5), square(1, 1, 3, 3)});
    EXPECT_EQ(SgsOrderShells(negative.get()), SG_INVALID_SYSTEM_UNITS);
    EXPECT_EQ(SgsOrderShells(nullptr), SG_INVALID_POINTER);
}

// Random rings of up to seven points on a small grid: most cross themselves. Verification
// must accept what GEOS finds valid, with GEOS's area, and refuse the rest, except for the
// repairs it makes: a ring touching itself at a vertex is split and rebuilt, and a piece of no
// area between two visits of one vertex (a spike out and back) is dropped. Both keep the area.
TEST(ShapeVerify, ValidityAgreesWithGeosOnRandomRings)
{
    k1test::Geos geos;
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int64_t> coord(1, 6);
    std::uniform_int_distribution<int> size(3, 7);
    int valid = 0, refused = 0, repaired = 0;
    for (int t = 0; t < 600; ++t) {
        Ring ring;
        const int n = size(rng);
        while (static_cast<int>(ring.size()) < n) {
            const P p{coord(rng), coord(rng)};
            if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y) ring.push_back(p);
        }
        if (ring.front().x == ring.back().x && ring.front().y == ring.back().y) ring.pop_back();
        if (ring.size() < 3) continue;
        ring.push_back(ring.front());
        auto g = geos.read(k1test::polygon_wkt({ring}));
        ASSERT_NE(g.g, nullptr);
        const bool geos_valid = GEOSisValid_r(geos.h(), g.g) == 1;
        double geos_area = 0;
        GEOSArea_r(geos.h(), g.g, &geos_area);
        auto s = make_shape(SG_ENTITY_AREA, {ring});
        const SgStatus st = SgsShapeVerify(s.get());
        if (geos_valid) {
            ++valid;
            ASSERT_EQ(st, 0) << text(ring);
            EXPECT_DOUBLE_EQ(s->area, geos_area) << text(ring);
        } else if (st == 0) {
            ++repaired;
            // A repair needs a vertex the ring visits more than once.
            int repeats = 0;
            for (size_t i = 0; i + 1 < ring.size(); ++i) {
                for (size_t j = i + 1; j + 1 < ring.size(); ++j) repeats += ring[i].x == ring[j].x && ring[i].y == ring[j].y;
            }
            EXPECT_GT(repeats, 0) << text(ring);
            EXPECT_DOUBLE_EQ(s->area, geos_area) << text(ring);
            const auto once = points_of(s.get());
            ASSERT_EQ(SgsShapeVerify(s.get()), 0) << text(ring);
            EXPECT_EQ(text(points_of(s.get())), text(once));
        } else {
            ++refused;
        }
    }
    EXPECT_GT(valid, 50);
    EXPECT_GT(refused, 50);
    EXPECT_GT(repaired, 0);
}

// Random star-shaped polygons, some with a square hole: GEOS and verification agree on
// validity and area, and the verified outer ring is counter-clockwise.
TEST(ShapeVerify, StarPolygonsAgreeWithGeos)
{
    k1test::Geos geos;
    std::mt19937 rng(7);
    for (int t = 0; t < 300; ++t) {
        const auto rings = k1test::random_star_polygon(rng, 5 + t % 40, 40 + t % 200, t % 3 == 0);
        auto g = geos.read(k1test::polygon_wkt(rings));
        ASSERT_NE(g.g, nullptr);
        const bool geos_valid = GEOSisValid_r(geos.h(), g.g) == 1;
        double geos_area = 0;
        GEOSArea_r(geos.h(), g.g, &geos_area);
        Ring run;
        for (const Ring& r : rings) run.insert(run.end(), r.begin(), r.end());
        auto s = make_shape(SG_ENTITY_AREA, {run});
        const SgStatus st = SgsShapeVerify(s.get());
        ASSERT_EQ(st == 0, geos_valid) << k1test::polygon_wkt(rings) << " status " << st;
        if (st == 0) {
            EXPECT_DOUBLE_EQ(s->area, geos_area);
            const size_t n = rings[0].size();
            EXPECT_GT(SgsShellArea(s->points, s->points + n - 1), 0);
        }
    }
}

}  // namespace
