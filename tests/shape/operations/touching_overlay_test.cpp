/* The overlay operations beside GEOS where boundaries touch: areas sharing edges or vertices,
 * holes touching their shell or each other at a point, parts of one shape touching at a point,
 * a part touching the rim of a hole it sits in; lines along sides, through their own vertices,
 * closed or touching each other, running back over themselves or ending on their own interior;
 * points on vertices and sides. Every crossing lies on the
 * grid, so each result must equal GEOS's exactly: same dimension, same area or length,
 * topologically equal, and valid as written; on the operands' grid, on the finest one and on
 * a grid of one unit. Small triangles and quadrilaterals on a grid of one unit, whose crossings
 * fall between grid points, are compared by area with GEOS exact and snapped to that grid. */
#include <geos_c.h>

#include <cmath>
#include <random>
#include <sstream>
#include <tuple>

#include "geos_overlay_compare.h"
#include "overlay_fixtures.h"
#include "shape/kernel/geos_polygons.h"
#include "shape/model/wkt.h"
#include "shape/operations/sg_overlay_ops.h"

namespace {

using namespace ovtest;
using k1test::Geos;

/* System units per unit of the shapes' reference (from -1000): 1000 as stored data has; 1 where
 * a test asks for the coarsest grid, on which the middle of a segment of a unit or two rounds
 * to a grid point off the segment. */
double g_units = 1000;

ShapePtr fine_shape()
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, -1000, -1000, g_units);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    return ShapePtr(s);
}

ShapePtr fine_wkt(const std::string& text)
{
    ShapePtr s = fine_shape();
    int32_t found = 0;
    EXPECT_EQ(SgShapeFromText(0, text.c_str(), &found, s.get()), SG_SUCCESS) << text;
    return s;
}

/* A ring of grid points, counter-clockwise for a shell, clockwise for a hole. */
using Pts = std::vector<std::pair<int, int>>;

Pts rect(int x, int y, int w, int h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}}; }
Pts diamond(int cx, int cy, int r) { return {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}, {cx, cy - r}}; }
Pts reversed(Pts p) { return Pts(p.rbegin(), p.rend()); }

/* Polygons, each a shell and its holes, written at twice the grid: the crossings of the
 * grid's horizontal, vertical and diagonal segments then fall on grid points. */
using Polygon = std::vector<Pts>;

std::string ring_text(const Pts& r)
{
    std::ostringstream o;
    o << "(";
    for (size_t i = 0; i < r.size(); ++i) o << (i ? ", " : "") << 2 * r[i].first << " " << 2 * r[i].second;
    o << ")";
    return o.str();
}

std::string area_text(const std::vector<Polygon>& parts)
{
    std::ostringstream o;
    o << (parts.size() > 1 ? "MULTIPOLYGON (" : "POLYGON ");
    for (size_t k = 0; k < parts.size(); ++k) {
        o << (k ? ", (" : "(");
        for (size_t r = 0; r < parts[k].size(); ++r) o << (r ? ", " : "") << ring_text(parts[k][r]);
        o << ")";
    }
    if (parts.size() > 1) o << ")";
    return o.str();
}

/* One shape of a touching family, placed at (x, y) with sizes drawn from rng. */
std::string touching_shape(std::mt19937& rng, int family, int x, int y)
{
    std::uniform_int_distribution<int> size(2, 6), r12(1, 2);
    const int w = size(rng) + 2, h = size(rng) + 2;
    switch (family) {
    case 0: /* a plain rectangle */
        return area_text({{rect(x, y, w, h)}});
    case 1: { /* a diamond hole touching the shell's bottom side at a point */
        const int r = std::min({r12(rng), (h - 1) / 2, (w - 2) / 2});
        std::uniform_int_distribution<int> at(x + r + 1, x + w - r - 1);
        return area_text({{rect(x, y, w, h), reversed(diamond(at(rng), y + r, r))}});
    }
    case 2: { /* two diamond holes touching each other at a point */
        const int ww = std::max(w, 7), hh = std::max(h, 4);
        return area_text({{rect(x, y, ww, hh), reversed(diamond(x + 2, y + 2, 1)), reversed(diamond(x + 4, y + 2, 1))}});
    }
    case 3: /* two rectangles touching at a corner */
        return area_text({{rect(x, y, w, h)}, {rect(x + w, y + h, size(rng), size(rng))}});
    case 4: { /* a diamond part touching the side of a rectangle at its vertex */
        std::uniform_int_distribution<int> at(y, y + h);
        const int r = r12(rng);
        return area_text({{rect(x, y, w, h)}, {diamond(x + w + r, at(rng), r)}});
    }
    case 5: { /* a part in a hole, touching the hole's rim at a point */
        const int ww = std::max(w, 6), hh = std::max(h, 6);
        return area_text({{rect(x, y, ww, hh), reversed(rect(x + 1, y + 1, ww - 2, hh - 2))},
                          {diamond(x + 2, y + 1 + 1, 1)}});
    }
    case 6: { /* a triangle hole touching the shell at a vertex of the shell's side */
        std::uniform_int_distribution<int> at(x + 2, x + w - 2);
        const int c = at(rng);
        return area_text({{rect(x, y, w, h), {{c, y}, {c - 1, y + 1}, {c + 1, y + 1}, {c, y}}}});
    }
    default: { /* a diamond whose vertices lie on the sides of a hole in a rectangle */
        const int ww = std::max(w, 4) & ~1, hh = ww;
        return area_text({{rect(x, y, ww + 2, hh + 2), reversed(rect(x + 1, y + 1, ww, hh))},
                          {diamond(x + 1 + ww / 2, y + 1 + hh / 2, ww / 2)}});
    }
    }
}
constexpr int kFamilies = 8;

std::string line_text(const std::vector<Pts>& parts)
{
    std::ostringstream o;
    o << (parts.size() > 1 ? "MULTILINESTRING (" : "LINESTRING ");
    for (size_t k = 0; k < parts.size(); ++k) o << (k ? ", " : "") << ring_text(parts[k]);
    if (parts.size() > 1) o << ")";
    return o.str();
}

/* A line or point shape of a touching family, placed at (x, y): lines along sides, through
 * their own vertices, closed, or touching each other; points on vertices, sides and inside. */
std::string touching_lines_or_points(std::mt19937& rng, int family, int x, int y)
{
    std::uniform_int_distribution<int> size(2, 6);
    const int w = size(rng) + 2, h = size(rng) + 2;
    switch (family) {
    case 0: /* a straight stretch, often along a side of a rectangle */
        return line_text({{{x, y}, {x + w, y}}});
    case 1: /* a line passing one of its vertices twice, around a diamond loop */
        return line_text({{{x, y}, {x + 2, y}, {x + 3, y + 1}, {x + 2, y + 2}, {x + 1, y + 1}, {x + 2, y}, {x + w, y}}});
    case 2: /* a closed line round a rectangle */
        return line_text({rect(x, y, w, h)});
    case 3: /* two lines, the second starting on the first and ending at its end */
        return line_text({{{x, y}, {x + 2 + h, y}}, {{x + 2, y}, {x + 2, y + h}, {x + 2 + h, y}}});
    default: { /* the corners, the middles of the sides and the centre of a rectangle */
        const int hw = w / 2, hh = h / 2;
        std::ostringstream o;
        o << "MULTIPOINT (";
        const std::pair<int, int> pts[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x + hw, y}, {x + w, y + hh}, {x + hw, y + hh}};
        for (size_t i = 0; i < std::size(pts); ++i) o << (i ? ", (" : "(") << 2 * pts[i].first << " " << 2 * pts[i].second << ")";
        o << ")";
        return o.str();
    }
    }
}
constexpr int kLineFamilies = 5;

/* A line of a self-touching family, placed at (x, y) and turned by a quarter turn `turn` times
 * about that place: it runs back over a stretch of itself, ends or starts on its own interior,
 * is closed, passes its own vertex twice, or has a part running over another. */
std::string self_touching_line(std::mt19937& rng, int family, int x, int y)
{
    std::uniform_int_distribution<int> size(3, 7), turns(0, 3);
    const int w = size(rng), h = size(rng), turn = turns(rng);
    const int k = std::uniform_int_distribution<int>(1, w - 1)(rng), j = std::uniform_int_distribution<int>(1, h - 1)(rng);
    std::vector<Pts> parts;
    switch (family) {
    case 0: /* out and back over the end of itself, ending on its own interior */
        parts = {{{0, 0}, {w, 0}, {k, 0}}};
        break;
    case 1: /* out, back over a stretch, then off to the side */
        parts = {{{0, 0}, {w, 0}, {k, 0}, {k, h}}};
        break;
    case 2: /* a loop whose end lies on the interior of its first segment */
        parts = {{{0, 0}, {0, h}, {w, h}, {w, j}, {0, j}}};
        break;
    case 3: /* the same loop walked the other way: it starts on its own interior */
        parts = {{{0, j}, {w, j}, {w, h}, {0, h}, {0, 0}}};
        break;
    case 4: /* a closed line starting half way along a side */
        parts = {{{k, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}, {k, 0}}};
        break;
    case 5: /* a closed diamond */
        parts = {diamond(2, 2, 2)};
        break;
    case 6: /* a figure of eight through its own vertex */
        parts = {{{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}};
        break;
    case 7: /* a spur: out to the side and back, then on */
        parts = {{{0, 0}, {k, 0}, {k, h}, {k, 0}, {w, 0}}};
        break;
    case 8: /* all the way out and all the way back */
        parts = {{{0, 0}, {w, 0}, {0, 0}}};
        break;
    default: /* two parts, the second running back over the end of the first and on */
        parts = {{{0, 0}, {w, 0}}, {{k, 0}, {w, 0}, {w, h}}};
        break;
    }
    for (Pts& part : parts)
        for (auto& [px, py] : part) {
            for (int t = 0; t < turn; ++t) std::tie(px, py) = std::make_pair(-py, px);
            px += x, py += y;
        }
    return line_text(parts);
}
constexpr int kSelfTouchingFamilies = 10;

struct Tally {
    int compared = 0, skipped = 0, failures = 0;
};

/* Every operation on one pair, beside GEOS; failures are reported with the pair. */
void compare_pair(const Geos& geos, const std::string& ta, const std::string& tb, Tally& tally)
{
    const GEOSContextHandle_t h = geos.h();
    const Geos::Geom ga = geos.read(ta), gb = geos.read(tb);
    ASSERT_TRUE(ga.g && gb.g) << ta << "\n" << tb;
    if (!GEOSisValid_r(h, ga.g) || !GEOSisValid_r(h, gb.g)) {
        ++tally.skipped;
        return;
    }
    const int d1 = GEOSGeom_getDimensions_r(h, ga.g), d2 = GEOSGeom_getDimensions_r(h, gb.g);
    for (const Operation& op : kOperations) {
        if (!defined_for(op, d1, d2)) continue;
        ShapePtr a = fine_wkt(ta), b = fine_wkt(tb), r = fine_shape();
        ASSERT_TRUE(a && b);
        const SgStatus st = op.ours(a.get(), b.get(), r.get());
        const Geos::Geom want = {h, op.theirs(h, ga.g, gb.g)};
        const std::string why = st != SG_SUCCESS ? "status " + std::to_string(st) : disagreement(geos, r.get(), want.g);
        if (!why.empty()) {
            ++tally.failures;
            ADD_FAILURE() << op.name << ": " << why << "\n" << ta << "\n" << tb;
        }
        ++tally.compared;
    }
}

/* Pairs of each test: every pair of families several times over. */
const int kPairs = getenv("TOUCHING_PAIRS") ? atoi(getenv("TOUCHING_PAIRS")) : 256;

/* Configurations that went wrong, each beside GEOS in every operation both answer. */
const char* const kKnownCases[][3] = {
        {"areas sharing only edges meet in a line of two parts",
         "MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0)),((20 0,30 0,30 10,20 10,20 0)))", "POLYGON((10 0,20 0,20 10,10 10,10 0))"},
        {"a hole touching its shell keeps its triangle out of the other shape",
         "POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((-1 5,11 5,11 11,-1 11,-1 5),(5 5,6 7,4 7,5 5))"},
        {"parts touching at a point, one touching the other shape's boundary",
         "POLYGON((0 0,10 0,10 10,0 10,0 0))", "MULTIPOLYGON(((0 2,3 1,3 3,1 3,0 2)),((3 3,5 3,5 5,3 5,3 3)))"},
        {"parts touching at a point inside the other shape",
         "POLYGON((10 10,100 10,100 100,10 100,10 10))",
         "MULTIPOLYGON(((20 20,40 20,40 40,20 40,20 20)),((40 40,60 40,60 60,40 60,40 40)))"},
        {"pieces of both one-sided parts touching at points",
         "MULTIPOLYGON (((12 8, 20 8, 20 16, 12 16, 12 8)), ((24 4, 28 8, 24 12, 20 8, 24 4)))",
         "POLYGON ((16 10, 32 10, 32 24, 16 24, 16 10), (24 10, 22 12, 26 12, 24 10))"},
        {"a shared edge through the vertex where a hole touches its shell",
         "POLYGON ((12 6, 24 6, 24 14, 12 14, 12 6))",
         "POLYGON ((14 14, 24 14, 24 22, 14 22, 14 14), (20 14, 18 16, 20 18, 22 16, 20 14))"},
        {"a line passing a vertex of the other twice", "LINESTRING (24 14, 12 14)",
         "LINESTRING (14 14, 20 14, 18 16, 20 18, 22 16, 20 14, 24 14)"},
        {"a segment lying in the other's segment, touched by a third",
         "MULTILINESTRING ((10 18, 28 18), (14 18, 14 32, 28 18))", "MULTILINESTRING ((8 18, 28 18), (12 18, 12 34, 28 18))"},
        {"a closed line whose shared side is touched by another line",
         "MULTILINESTRING ((22 18, 42 18), (26 18, 26 34, 42 18))", "LINESTRING (22 8, 32 8, 32 18, 22 18, 22 8)"},
        {"a line running back over its end, against the stretch it covers twice", "MULTILINESTRING ((4 4, 4 0), (4 0, 0 0))",
         "LINESTRING (4 4, 4 0, 2 0, 4 0)"},
        {"a line whose end lies on its own interior, over another line", "LINESTRING (-1 -1, -6 -6, -2 -6)",
         "LINESTRING (2 2, -6 -6, -2 -6, -2 -2)"},
        {"a line looping through a vertex it passes twice, across a diamond in a hole",
         "LINESTRING (14 18, 18 18, 20 20, 18 22, 16 20, 18 18, 26 18)",
         "MULTIPOLYGON (((10 16, 22 16, 22 28, 10 28, 10 16), (12 18, 12 26, 20 26, 20 18, 12 18)), ((16 18, 20 22, 16 26, 12 22, 16 18)))"},
};

TEST(TouchingOverlay, KnownCases)
{
    Geos geos;
    Tally tally;
    for (const auto& c : kKnownCases) {
        SCOPED_TRACE(c[0]);
        compare_pair(geos, c[1], c[2], tally);
        compare_pair(geos, c[2], c[1], tally);
    }
    EXPECT_EQ(tally.skipped, 0);
}

/* SGMAXRESOVERLAY set for the scope: the operations overlay on the finest grid. */
struct FinestGrid {
    FinestGrid() { setenv(SG_ENV_MAX_RESOLUTION, "1", 1); }
    ~FinestGrid() { unsetenv(SG_ENV_MAX_RESOLUTION); }
};

/* On the finest grid a crossing may come out a fine unit beside a point of the operands'
 * grid; scaled back it is that point, not one system unit short of it. Stretches shared along
 * a diagonal stay shared there. */
TEST(TouchingOverlay, FinestGridKeepsCrossingsOnTheirPoints)
{
    const char* const cases[][2] = {
        {"LINESTRING (6 10, 22 10, 22 18, 6 18, 6 10)",
         "MULTIPOLYGON (((8 12, 24 12, 24 24, 8 24, 8 12)), ((26 18, 28 20, 26 22, 24 20, 26 18)))"},
        {"POLYGON ((16 12, 30 12, 30 24, 16 24, 16 12))", "MULTILINESTRING ((14 6, 34 6), (18 6, 18 22, 34 6))"},
        {"LINESTRING (18 6, 30 6, 30 14, 18 14, 18 6)",
         "POLYGON ((22 8, 32 8, 32 18, 22 18, 22 8), (28 8, 26 10, 28 12, 30 10, 28 8))"},
        /* diagonal stretches shared exactly, which only an exact test finds near 2^53 */
        {"MULTILINESTRING ((10 12, 22 12), (14 12, 14 20, 22 12))", "LINESTRING (16 14, 20 14, 22 16, 20 18, 18 16, 20 14, 28 14)"},
        {"MULTILINESTRING ((14 14, 28 14), (18 14, 18 24, 28 14))",
         "POLYGON ((22 14, 36 14, 36 30, 22 30, 22 14), (26 16, 24 18, 26 20, 28 18, 26 16), (30 16, 28 18, 30 20, 32 18, 30 16))"},
        /* the end of a line on the interior of a diagonal segment: the place the exact test
           found, not a crossing computed beside or beyond it */
        {"LINESTRING (18 8, 26 8, 22 8, 22 16)", "MULTILINESTRING ((14 12, 26 12), (18 12, 18 20, 26 12))"},
        {"MULTILINESTRING ((16 22, 16 14), (16 18, 16 14, 28 14))", "LINESTRING (22 8, 26 12, 30 8, 30 16, 26 12, 22 16)"},
    };
    FinestGrid finest;
    Geos geos;
    Tally tally;
    for (const auto& c : cases) {
        compare_pair(geos, c[0], c[1], tally);
        compare_pair(geos, c[1], c[0], tally);
    }
    EXPECT_GT(tally.compared, 6);
}

/* Pairs of area families, every pair of families in turn. */
void compare_areas(int pairs, unsigned seed, Tally& tally)
{
    Geos geos;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> place(3, 11);
    for (int t = 0; t < pairs && tally.failures < 40; ++t) {
        const int f1 = t % kFamilies, f2 = (t / kFamilies) % kFamilies;
        const std::string ta = touching_shape(rng, f1, place(rng), place(rng));
        const std::string tb = touching_shape(rng, f2, place(rng), place(rng));
        compare_pair(geos, ta, tb, tally);
    }
}

/* Pairs of families with a line or point family among them. */
void compare_lines_and_points(int pairs, unsigned seed, Tally& tally)
{
    Geos geos;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> place(3, 11);
    const int families = kFamilies + kLineFamilies;
    for (int t = 0; t < pairs && tally.failures < 40; ++t) {
        const int f1 = t % families, f2 = (t / families) % families;
        if (f1 < kFamilies && f2 < kFamilies) continue; /* areas alone are compared apart */
        const auto make = [&](int f) {
            const int x = place(rng), y = place(rng);
            return f < kFamilies ? touching_shape(rng, f, x, y) : touching_lines_or_points(rng, f - kFamilies, x, y);
        };
        const std::string ta = make(f1), tb = make(f2);
        compare_pair(geos, ta, tb, tally);
    }
}

/* Pairs with a self-touching line among them, against every family: self-touching, other lines
 * and points, and areas; each self-touching family is first and second in turn. */
void compare_self_touching(int pairs, unsigned seed, Tally& tally)
{
    Geos geos;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> place(3, 11);
    const int others = kSelfTouchingFamilies + kLineFamilies + kFamilies;
    for (int t = 0; t < pairs && tally.failures < 40; ++t) {
        const int f1 = t % kSelfTouchingFamilies, f2 = (t / kSelfTouchingFamilies) % others;
        const auto make = [&](int f) {
            const int x = place(rng), y = place(rng);
            if (f < kSelfTouchingFamilies) return self_touching_line(rng, f, x, y);
            f -= kSelfTouchingFamilies;
            return f < kLineFamilies ? touching_lines_or_points(rng, f, x, y) : touching_shape(rng, f - kLineFamilies, x, y);
        };
        const std::string ta = make(f1), tb = make(f2);
        if (t / (kSelfTouchingFamilies * others) % 2) compare_pair(geos, tb, ta, tally);
        else compare_pair(geos, ta, tb, tally);
    }
}

TEST(TouchingOverlay, SelfTouchingLinesMatchGeos)
{
    Tally tally;
    compare_self_touching(4 * kPairs, 5711, tally);
    EXPECT_EQ(tally.skipped, 0);
    printf("self-touching lines: %d results compared\n", tally.compared);
}

/* A walk of a few steps on a small grid, each step one or two units along an axis or a
 * diagonal: it runs back over itself, crosses and touches itself and ends on itself often. */
std::string grid_walk(std::mt19937& rng, int parts)
{
    std::uniform_int_distribution<int> start(0, 4), steps(1, 5), dir(0, 7), len(1, 2);
    static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    std::vector<Pts> all;
    for (int k = 0; k < parts; ++k) {
        Pts p = {{start(rng), start(rng)}};
        for (int n = steps(rng); n > 0; --n) {
            const int d = dir(rng), l = len(rng);
            p.push_back({p.back().first + l * dx[d], p.back().second + l * dy[d]});
        }
        all.push_back(p);
    }
    return line_text(all);
}

/* Walks against walks, and against areas of every family placed over the walks' grid, in
 * either order. */
void compare_walks(int pairs, unsigned seed, Tally& tally)
{
    Geos geos;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> parts(1, 2), place(-1, 3);
    for (int t = 0; t < pairs && tally.failures < 40; ++t) {
        const std::string walk = grid_walk(rng, parts(rng));
        if (t % 2 == 0) {
            compare_pair(geos, walk, grid_walk(rng, parts(rng)), tally);
            continue;
        }
        const int x = place(rng), y = place(rng);
        const std::string area = touching_shape(rng, t / 2 % kFamilies, x, y);
        if (t % 4 == 1) compare_pair(geos, walk, area, tally);
        else compare_pair(geos, area, walk, tally);
    }
}

TEST(TouchingOverlay, GridWalksMatchGeos)
{
    Tally tally;
    compare_walks(4 * kPairs, 5713, tally);
    EXPECT_EQ(tally.skipped, 0);
    printf("grid walks: %d results compared\n", tally.compared);
}

TEST(TouchingOverlay, AreasMatchGeos)
{
    Tally tally;
    compare_areas(kPairs, 5707, tally);
    EXPECT_LT(tally.skipped, kPairs / 10);
    printf("touching areas: %d results compared, %d invalid pairs skipped\n", tally.compared, tally.skipped);
}

/* One system unit per unit for the scope. */
struct UnitGrid {
    UnitGrid() { g_units = 1; }
    ~UnitGrid() { g_units = 1000; }
};

/* Touching shapes on a grid of one unit, where the middle of a segment rounded to the grid lies
 * off the segment: a ring's test point landed on the vertex where two pieces touch, and results
 * were refused as overlapping; a line's stretch between two meetings with an area's boundary
 * was tested beside itself and put on the wrong side. */
TEST(TouchingOverlay, EveryKindMatchesGeosOnAGridOfOneUnit)
{
    UnitGrid unit;
    Tally tally;
    Geos geos;
    for (const auto& c : kKnownCases) {
        SCOPED_TRACE(c[0]);
        compare_pair(geos, c[1], c[2], tally);
        compare_pair(geos, c[2], c[1], tally);
    }
    compare_areas(kPairs / 2, 5707, tally);
    compare_lines_and_points(kPairs, 5708, tally);
    EXPECT_LT(tally.skipped, kPairs / 20);
    printf("touching overlays on a grid of one unit: %d results compared\n", tally.compared);
}

TEST(TouchingOverlay, LinesAndPointsMatchGeos)
{
    Tally tally;
    compare_lines_and_points(kPairs, 5708, tally);
    EXPECT_LT(tally.skipped, kPairs / 10);
    printf("touching lines and points: %d results compared, %d invalid pairs skipped\n", tally.compared, tally.skipped);
}

TEST(TouchingOverlay, EveryKindMatchesGeosOnTheFinestGrid)
{
    FinestGrid finest;
    Tally tally;
    compare_areas(kPairs / 4, 5709, tally);
    compare_lines_and_points(kPairs / 2, 5710, tally);
    compare_self_touching(kPairs, 5712, tally);
    compare_walks(kPairs, 5714, tally);
    EXPECT_GT(tally.compared, kPairs);
    printf("touching overlays on the finest grid: %d results compared\n", tally.compared);
}

/* Small areas on a grid of one unit whose crossings mostly fall between grid points. Ours
 * round each crossing to the grid and cut a side at a vertex lying within half a unit of it;
 * GEOS answers exactly, or snapped to the grid with its own rules. Neither is ours to the
 * last unit, so a result must be a valid area whose measure lies within `tolerance` of one
 * of them: an error, an invalid area or an operand's whole area on the wrong side is a fault.
 * Answers a description of the fault, or "". */
std::string snapped_disagreement(const Geos& geos, const Operation& op, const std::string& ta, const std::string& tb,
                                 double tolerance)
{
    const GEOSContextHandle_t h = geos.h();
    const Geos::Geom ga = geos.read(ta), gb = geos.read(tb);
    ShapePtr a = fine_wkt(ta), b = fine_wkt(tb), r = fine_shape();
    const SgStatus st = op.ours(a.get(), b.get(), r.get());
    if (st != SG_SUCCESS) return "status " + std::to_string(st);
    const Geos::Geom exact = {h, op.theirs(h, ga.g, gb.g)}, snapped = {h, op.snapped(h, ga.g, gb.g, 1.0)};
    const auto area_of = [&](const GEOSGeometry* g) {
        double v = 0;
        const Geos::Geom areas = {h, g ? of_dimension(h, g, 2) : nullptr};
        if (areas.g) GEOSArea_r(h, areas.g, &v);
        return v;
    };
    double m = 0;
    std::string text;
    if (dimension_of(r.get()) == 2) {
        text = text_of(r.get());
        const Geos::Geom g = geos.read(text);
        if (!g.g || !GEOSisValid_r(h, g.g)) return "invalid result " + text;
        m = area_of(g.g);
    }
    const double t = area_of(exact.g), ts = area_of(snapped.g);
    if (std::min(std::fabs(m - t), std::fabs(m - ts)) <= tolerance) return "";
    return "area " + std::to_string(m) + ", GEOS " + std::to_string(t) + ", snapped " + std::to_string(ts) + ": " + text;
}

/* A random triangle or quadrilateral with corners on the grid 0 .. span, its corners in turn
 * round their centre, of some area: often sharing corners and sides with another, touching
 * it or lying within half a unit of its corners. */
std::string small_polygon(std::mt19937& rng, int span)
{
    std::uniform_int_distribution<int> corner(0, span), corners(3, 4);
    const int n = corners(rng);
    for (;;) {
        Pts p;
        for (int i = 0; i < n; ++i) p.push_back({corner(rng), corner(rng)});
        double cx = 0, cy = 0;
        for (const auto& [x, y] : p) cx += x, cy += y;
        cx /= n, cy /= n;
        const auto angle = [&](const std::pair<int, int>& q) { return atan2(q.second - cy, q.first - cx); };
        std::sort(p.begin(), p.end(), [&](const auto& u, const auto& v) { return angle(u) < angle(v); });
        int64_t twice_area = 0;
        for (int i = 0; i < n; ++i)
            twice_area += int64_t{p[i].first} * p[(i + 1) % n].second - int64_t{p[(i + 1) % n].first} * p[i].second;
        if (twice_area == 0) continue;
        std::ostringstream o;
        o << "((";
        for (int i = 0; i <= n; ++i) o << (i ? ", " : "") << p[i % n].first << " " << p[i % n].second;
        o << "))";
        return o.str();
    }
}

/* Pairs of small polygons (every third first operand of two parts) in every operation, beside
 * GEOS: the failures are errors and invalid results; measures off by more than the tolerance
 * are counted apart in `off`. */
void compare_small_polygons(int pairs, unsigned seed, double tolerance, Tally& tally, int& off)
{
    Geos geos;
    const GEOSContextHandle_t h = geos.h();
    std::mt19937 rng(seed);
    for (int t = 0; t < pairs; ++t) {
        std::string ta = "POLYGON " + small_polygon(rng, 4);
        if (t % 3 == 0) ta = "MULTIPOLYGON (" + ta.substr(8) + ", " + small_polygon(rng, 4) + ")";
        const std::string tb = "POLYGON " + small_polygon(rng, 4);
        const Geos::Geom ga = geos.read(ta), gb = geos.read(tb);
        if (!GEOSisValid_r(h, ga.g) || !GEOSisValid_r(h, gb.g)) {
            ++tally.skipped;
            continue;
        }
        for (const Operation& op : kOperations) {
            const std::string why = snapped_disagreement(geos, op, ta, tb, tolerance);
            ++tally.compared;
            if (why.empty()) continue;
            if (why.rfind("area ", 0) == 0) ++off;
            else ++tally.failures;
            printf("%s: %s\n  %s\n  %s\n", op.name, why.c_str(), ta.c_str(), tb.c_str());
        }
    }
}

/* Small polygons on a grid of one unit that the overlays answered with an error, or with
 * an operand's whole area in the intersection: each, in every operation, a valid area of
 * GEOS's measure, exact or snapped. */
TEST(TouchingOverlay, SmallPolygonsOnAGridOfOneUnit)
{
    const char* const cases[][3] = {
        /* every face a sliver (-2013): the vertices on the diagonal lie within half a unit of
           the closing side, which is cut there and covers the others; the triangle collapses */
        {"a thin triangle collapsing onto itself", "POLYGON ((0 1, 2 2, 3 3, 4 4, 0 1))", "POLYGON ((1 0, 2 0, 2 1, 1 0))"},
        /* the two parts of the symmetric difference share a stretch of side once rounded (-2035) */
        {"one-sided parts sharing a side after rounding", "POLYGON ((1 1, 4 0, 4 3, 0 2, 1 1))",
         "POLYGON ((0 2, 1 2, 3 2, 0 3, 0 2))"},
        /* the shared side is cut in the first shape at a vertex of the second within half a
           unit, but kept whole in the second, which lost it: the second was common */
        {"a shared side cut on one side only", "POLYGON ((0 0, 3 0, 0 2, 0 0))", "POLYGON ((3 0, 1 2, 0 2, 3 0))"},
        /* the second collapses, its edges cancel, and the first was placed in it by a vertex
           on its boundary */
        {"a face placed by a shared vertex", "POLYGON ((1 0, 4 4, 2 4, 1 0))", "POLYGON ((1 0, 2 0, 3 1, 4 2, 1 0))"},
        {"a face placed by a side the other shares", "POLYGON ((0 1, 2 3, 1 4, 0 1))",
         "POLYGON ((0 1, 4 4, 3 4, 2 3, 0 1))"},
    };
    UnitGrid unit;
    Geos geos;
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        for (const Operation& op : kOperations) {
            EXPECT_EQ(snapped_disagreement(geos, op, c[1], c[2], 1.0), "") << op.name;
            EXPECT_EQ(snapped_disagreement(geos, op, c[2], c[1], 1.0), "") << op.name;
        }
    }
}

/* Random small polygons on a grid of one unit, beside GEOS: no errors, no invalid results.
 * A few results are off by more than the rounding explains: where a side of a result passes
 * within half a unit of its own vertex, that corner collapses when the result is taken again
 * on the grid (about one in two thousand). */
TEST(TouchingOverlay, RandomSmallPolygonsOnAGridOfOneUnit)
{
    UnitGrid unit;
    Tally tally;
    int off = 0;
    compare_small_polygons(kPairs * 3, 5715, 2.0, tally, off);
    EXPECT_EQ(tally.failures, 0);
    EXPECT_LE(off, tally.compared / 500);
    EXPECT_LT(tally.skipped, kPairs);
    printf("small polygons on a grid of one unit: %d results compared, %d off\n", tally.compared, off);
}

/* Two spiky stars of 2,000 vertices on a grid of one unit, the second turned by half a vertex
 * spacing, so that their boundaries cross all the way round: every face of the overlay lies in
 * the envelope of the large middle face and of the stars' outer faces, and is placed by
 * point-in-ring tests against those rings, which look up only the parts of a long ring that
 * reach the test point. Each operation gives a valid area of GEOS's measure, exact or snapped,
 * within the rounding of its 4,000 crossings. */
TEST(TouchingOverlay, SpikyStarsWithLongRings)
{
    const auto star = [](double phase, std::mt19937& rng) {
        const int n = 2000;
        const double radius = 10000, step = 2 * M_PI * radius / n;
        std::uniform_real_distribution<double> depth(2 * step, 4 * step);
        std::ostringstream o;
        o << "POLYGON ((";
        std::string first;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * (i + phase) / n, r = i % 2 ? radius - depth(rng) : radius;
            std::ostringstream v;
            v << std::lround(20000 + r * std::cos(a)) << " " << std::lround(20000 + r * std::sin(a));
            if (i == 0) first = v.str();
            o << v.str() << ", ";
        }
        o << first << "))";
        return o.str();
    };
    std::mt19937 rng(5716);
    const std::string ta = star(0, rng), tb = star(0.5, rng);
    UnitGrid unit;
    Geos geos;
    for (const Operation& op : kOperations) EXPECT_EQ(snapped_disagreement(geos, op, ta, tb, 4000.0), "") << op.name;
}

} // namespace
