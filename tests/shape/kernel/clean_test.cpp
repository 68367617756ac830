// Area cleaning: rings that share edges, overlap, cross or lie outside their shells are rebuilt
// into shells with their holes; rings that cross themselves keep every lobe; faulty calls leave
// the output untouched; results that need more room than the caller gave (two crossing combs)
// grow the output; areas agree with GEOS's union, and with its repair of self-crossing rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_clean_work.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_nvelop.h"

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::Ring;
using k1test::ShapePtr;
using k1test::square;

std::string text(const SgSimpleIntPoint* first, int32_t count)
{
    std::string t;
    for (int32_t i = 0; i < count; ++i)
        t += "(" + std::to_string(first[i].x) + "," + std::to_string(first[i].y) + ")";
    return t;
}

std::string text(const std::vector<P>& pts) { return text(pts.data(), static_cast<int32_t>(pts.size())); }

// An output shape as the callers prepare it: room for twice the input's points, with z and m.
ShapePtr output_for(const SgShape* in)
{
    SgShape* raw = nullptr;
    if (SgShapeCreate(nullptr, &raw) != SG_SUCCESS) return nullptr;
    ShapePtr out(raw);
    if (SgsShapeAllocate(raw, 2 * in->numpts, 1, 1) != SG_SUCCESS) return nullptr;
    // Values cleaning must overwrite.
    std::fill(raw->zvalues, raw->zvalues + raw->capacity, 7);
    std::fill(raw->mvalues, raw->mvalues + raw->capacity, 5);
    return out;
}

struct Cleaned {
    SgStatus status;
    ShapePtr out;
};

Cleaned clean(const std::vector<Ring>& parts)
{
    auto in = make_shape(SG_ENTITY_AREA, parts);
    auto out = output_for(in.get());
    const SgStatus st = SgsCleanArea(in.get(), out.get());
    return {st, std::move(out)};
}

// The rings normalised as the readers store them, then cleaned.
Cleaned clean_as_stored(const std::vector<Ring>& parts)
{
    auto in = make_shape(SG_ENTITY_AREA, parts);
    if (SgStatus st = SgsNvelop(in.get())) return {st, nullptr};
    auto out = output_for(in.get());
    const SgStatus st = SgsCleanArea(in.get(), out.get());
    return {st, std::move(out)};
}

struct Case {
    const char* name;
    std::vector<Ring> parts;
    std::vector<P> expected; // parts separated by (-1, 0)
    int entity;
    double area;
};

TEST(CleanArea, RebuildsRings)
{
    const std::vector<Case> cases = {
        {"squares sharing an edge become one shell",
         {square(1, 1, 11, 11), {{11, 1}, {21, 1}, {21, 11}, {11, 11}, {11, 1}}},
         {{1, 1}, {11, 1}, {21, 1}, {21, 11}, {11, 11}, {1, 11}, {1, 1}},
         SG_ENTITY_AREA, 200},
        {"valid shell and hole are kept",
         {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {5, 5}, {5, 9}, {9, 9}, {9, 5}, {5, 5}}},
         {{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {5, 5}, {5, 9}, {9, 9}, {9, 5}, {5, 5}},
         SG_ENTITY_AREA, 384},
        {"separate shells come largest first",
         {square(1, 1, 5, 5), square(11, 11, 31, 31)},
         {{11, 11}, {31, 11}, {31, 31}, {11, 31}, {11, 11}, {-1, 0}, {1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}},
         SG_ENTITY_AREA | SG_ENTITY_MULTIPART, 416},
        {"clockwise ring outside its shell is dropped",
         {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}, {31, 1}, {31, 5}, {35, 5}, {35, 1}, {31, 1}}},
         {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}},
         SG_ENTITY_AREA, 100},
        // The ring runs along (9, 8)-(10, 8) both ways, and once that is gone what is left of
        // the bay is a lobe wound the same way inside the rest of the ring, meeting it nowhere:
        // not a part of its own overlapping the other, but covered by it.
        {"lobe wound twice inside the ring is covered",
         {{{10, 8}, {9, 8}, {8, 7}, {9, 7}, {10, 9}, {7, 8}, {6, 5}, {11, 6}, {10, 8}}},
         {{6, 5}, {11, 6}, {10, 8}, {10, 9}, {7, 8}, {6, 5}},
         SG_ENTITY_AREA, 11.5},
        // (145, 135) lies within half a unit of both sides of the spike at (146, 135), and
        // (146, 135) of the bow tie's side from (151, 139): cut there, that side crosses the
        // bow tie's other side. Uncut, the edge graph traced the bow tie on into the spike's
        // sides the other way and took the large ring out with them.
        {"a spike's tip beside a small bow tie, each within half a unit of the other's sides",
         {{{38, 60}, {146, 135}, {67, 89}, {79, 97}, {65, 89}, {102, 114}, {55, 91}, {38, 60}},
          {{144, 135}, {151, 138}, {151, 139}, {145, 135}, {144, 135}}},
         {{38, 60}, {144, 135}, {67, 89}, {79, 97}, {65, 89}, {102, 114}, {55, 91}, {38, 60}, {-1, 0},
          {146, 135}, {151, 138}, {151, 139}, {146, 135}},
         SG_ENTITY_AREA | SG_ENTITY_MULTIPART, 823},
    };
    for (const Case& c : cases) {
        auto r = clean(c.parts);
        ASSERT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(text(r.out->points, r.out->numpts), text(c.expected)) << c.name;
        EXPECT_EQ(r.out->entity, c.entity) << c.name;
        EXPECT_DOUBLE_EQ(r.out->area, c.area) << c.name;
        for (int32_t i = 0; i < r.out->numpts; ++i) {
            EXPECT_EQ(r.out->zvalues[i], 0) << c.name << " z " << i;
            EXPECT_EQ(r.out->mvalues[i], -1) << c.name << " m " << i;
        }
    }
}

TEST(CleanArea, FailuresLeaveTheOutputAlone)
{
    auto out = make_shape(SG_ENTITY_AREA, {square(1, 1, 3, 3)});
    const std::string before = text(out->points, out->numpts);
    auto line = make_shape(SG_ENTITY_LINE, {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}});
    EXPECT_EQ(SgsCleanArea(line.get(), out.get()), SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(SgsCleanArea(nullptr, out.get()), SG_INVALID_POINTER);
    // Two spikes and nothing else: no area is left.
    auto spikes = make_shape(SG_ENTITY_AREA, {{{1, 1}, {11, 1}, {1, 1}, {1, 11}, {1, 1}}});
    EXPECT_NE(SgsCleanArea(spikes.get(), out.get()), SG_SUCCESS);
    EXPECT_EQ(text(out->points, out->numpts), before);
    EXPECT_EQ(out->entity, SG_ENTITY_AREA);
}

// GEOS union of the parts (each part: rings one after another, closed at their first point).
double geos_union_area(const std::vector<Ring>& parts)
{
    k1test::Geos g;
    k1test::Geos::Geom u = {g.h(), nullptr};
    for (const Ring& part : parts) {
        k1test::PolygonRings rings;
        Ring ring;
        for (P p : part) {
            ring.push_back(p);
            if (ring.size() > 1 && p.x == ring[0].x && p.y == ring[0].y) rings.push_back(ring), ring.clear();
        }
        auto polygon = g.read(k1test::polygon_wkt(rings));
        GEOSGeometry* next = u.g ? GEOSUnion_r(g.h(), u.g, polygon.g) : GEOSGeom_clone_r(g.h(), polygon.g);
        if (u.g) GEOSGeom_destroy_r(g.h(), u.g);
        u.g = next;
    }
    double area = -1;
    GEOSArea_r(g.h(), u.g, &area);
    return area;
}

// Two combs of k teeth crossing each other: A's teeth run up from a base along the bottom,
// B's run right from a base on the left, so every pair of teeth crosses in four points and
// the union has (k - 1) * k holes between them.
std::vector<Ring> combs(int64_t k)
{
    const int64_t top = 40 * k + 30;
    Ring a = {{0, 0}, {40 * k, 0}, {40 * k, 10}};
    for (int64_t i = k - 1; i >= 0; --i)
        for (P p : {P{40 * i + 30, 10}, P{40 * i + 30, top}, P{40 * i + 10, top}, P{40 * i + 10, 10}}) a.push_back(p);
    a.push_back({0, 10});
    a.push_back({0, 0});
    Ring b = {{-20, 20}, {-10, 20}};
    for (int64_t j = 0; j < k; ++j)
        for (P p : {P{-10, 40 * j + 25}, P{40 * k + 5, 40 * j + 25}, P{40 * k + 5, 40 * j + 45}, P{-10, 40 * j + 45}})
            b.push_back(p);
    for (P p : {P{-10, 40 * k + 20}, P{-20, 40 * k + 20}, P{-20, 20}}) b.push_back(p);
    // Shifted clear of the origin: system coordinates are not negative.
    for (Ring* r : {&a, &b})
        for (P& p : *r) p.x += 100, p.y += 100;
    return {a, b};
}

TEST(CleanArea, CrossingCombsGrowTheOutput)
{
    for (int64_t k : {1, 5, 12}) {
        const auto parts = combs(k);
        auto in = make_shape(SG_ENTITY_AREA, parts);
        const int32_t given = 2 * in->numpts;
        auto out = output_for(in.get());
        ASSERT_EQ(SgsCleanArea(in.get(), out.get()), 0) << k;
        if (k > 1) {
            EXPECT_GT(out->numpts, given) << k;
        }
        EXPECT_LE(out->numpts, out->capacity) << k;
        EXPECT_DOUBLE_EQ(out->area, geos_union_area(parts)) << k;
        int32_t separators = 0;
        for (int32_t i = 0; i < out->numpts; ++i) separators += out->points[i].x == -1 && out->points[i].y == 0;
        EXPECT_EQ(separators, 0) << k;
        EXPECT_EQ(SgsShapeVerify(out.get()), 0) << k;
        EXPECT_DOUBLE_EQ(out->area, geos_union_area(parts)) << k;
    }
}

TEST(CleanArea, OverlapsAgreeWithGeosUnion)
{
    const std::vector<std::pair<const char*, std::vector<Ring>>> cases = {
        {"two squares overlapping at a corner", {square(1, 1, 11, 11), square(6, 6, 16, 16)}},
        {"square over a shell's hole",
         {{{1, 1}, {31, 1}, {31, 31}, {1, 31}, {1, 1}, {11, 11}, {11, 21}, {21, 21}, {21, 11}, {11, 11}},
          square(16, 16, 41, 41)}},
        {"three squares in a row, the middle one over both", {square(1, 1, 11, 11), square(6, 1, 16, 11), square(11, 1, 21, 11)}},
        {"strip through one side", {square(1, 1, 11, 11), square(6, 3, 16, 8)}},
        {"island in a hole", {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {5, 5}, {5, 15}, {15, 15}, {15, 5}, {5, 5}},
                              square(8, 8, 12, 12)}},
    };
    for (const auto& [name, parts] : cases) {
        auto r = clean(parts);
        ASSERT_EQ(r.status, 0) << name;
        EXPECT_DOUBLE_EQ(r.out->area, geos_union_area(parts)) << name;
        EXPECT_EQ(SgsShapeVerify(r.out.get()), 0) << name;
    }
}

TEST(CleanArea, NestedShellsThatNeverMeetReadAsTheirUnion)
{
    // A shell lying inside another, as a part of its own, with no hole between them, covers
    // nothing more: it is not written, nor are its holes, and the result is the union (GEOS:
    // 900), not an area that overlaps itself. An island in a hole stays (the table above).
    const std::vector<Ring> parts = {square(1, 1, 31, 31), square(11, 11, 21, 21)};
    auto r = clean(parts);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(text(r.out->points, r.out->numpts), "(1,1)(31,1)(31,31)(1,31)(1,1)");
    EXPECT_DOUBLE_EQ(r.out->area, 900);
    EXPECT_EQ(geos_union_area(parts), 900);
    EXPECT_EQ(SgsShapeVerify(r.out.get()), 0);
    // The inner part with a hole, and a third shell in that hole: all inside the outer one.
    const std::vector<Ring> deeper = {square(1, 1, 31, 31),
                                      {{11, 11}, {21, 11}, {21, 21}, {11, 21}, {11, 11}, {13, 13}, {13, 19}, {19, 19}, {19, 13}, {13, 13}},
                                      square(15, 15, 17, 17)};
    auto d = clean(deeper);
    ASSERT_EQ(d.status, 0);
    EXPECT_DOUBLE_EQ(d.out->area, geos_union_area(deeper));
    EXPECT_EQ(SgsShapeVerify(d.out.get()), 0);
}

// GEOS's repair of the rings (parts as polygons): its area, or -1 when GEOS cannot read them.
double geos_repaired_area(const std::vector<Ring>& parts)
{
    std::string w = "MULTIPOLYGON (";
    for (size_t k = 0; k < parts.size(); ++k) {
        k1test::PolygonRings rings;
        Ring ring;
        for (P p : parts[k]) {
            ring.push_back(p);
            if (ring.size() > 1 && p.x == ring[0].x && p.y == ring[0].y) rings.push_back(ring), ring.clear();
        }
        const std::string polygon = k1test::polygon_wkt(rings);
        w += (k ? ", " : "") + polygon.substr(polygon.find('('));
    }
    w += ")";
    k1test::Geos g;
    const auto in = g.read(w);
    if (!in.g) return -1;
    const k1test::Geos::Geom valid = {g.h(), GEOSMakeValid_r(g.h(), in.g)};
    double area = -1;
    if (valid.g) GEOSArea_r(g.h(), valid.g, &area);
    return area;
}

TEST(CleanArea, KeepsEveryLobe)
{
    // The edge graph's coverage rule drops the clockwise lobe of a figure eight, and staging
    // refuses a bow tie (no area); both keep every lobe, and every hole, as GEOS's repair does.
    struct LobeCase {
        const char* name;
        std::vector<Ring> parts;
        double area;
        int parts_out;
        // Cleaned as the readers store the rings: normalised, which drops a hole's first point
        // where it repeats its shell's last.
        bool as_stored = false;
    };
    const std::vector<LobeCase> cases = {
        {"bow tie: two triangles", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}}, 50, 2},
        {"figure eight of unequal lobes", {{{1, 1}, {31, 31}, {31, 1}, {1, 21}, {1, 1}}}, 390, 2},
        {"figure eight touching at a vertex",
         {{{1, 1}, {11, 1}, {11, 11}, {21, 11}, {21, 21}, {11, 21}, {11, 11}, {1, 11}, {1, 1}}}, 200, 2},
        {"a hole across its shell", {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}, {6, 6}, {6, 16}, {16, 16}, {16, 6}, {6, 6}}},
         150, 2},
        {"a spike", {{{1, 1}, {11, 1}, {11, 11}, {6, 11}, {6, 20}, {6, 11}, {1, 11}, {1, 1}}}, 100, 1},
        {"a ring wound twice", {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}}}, 100, 1},
        {"a bow tie beside a square", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, square(30, 0, 40, 10)}, 150, 3},
        {"a hole the ring runs round from its edge (inverted)",
         {{{1, 1}, {11, 1}, {8, 8}, {14, 8}, {11, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}}}, 379, 1},
        {"a shell run clockwise with a hole across it run counter-clockwise",
         {{{1, 1}, {1, 11}, {11, 11}, {11, 1}, {1, 1}, {6, 6}, {16, 6}, {16, 16}, {6, 16}, {6, 6}}}, 150, 2},
        // The shell closes at its first return to (0, 0), not at the hole's visit of it; the
        // engines trace the lobe with its hole as one ring through that vertex.
        {"a bow tie with a hole through its first vertex",
         {{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}, {4, 1}, {0, 0}, {5, 2}, {4, 1}}}, 48.5, 2},
        // A hole starting at the shell's first vertex reads on from the shell once that vertex
        // is stored once; its loop is a hole, not a lobe the shell runs the same way.
        {"a bow tie with a hole starting at its first vertex",
         {{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}, {0, 0}, {4, 1}, {5, 2}, {0, 0}}}, 48.5, 2, true},
        {"the same with another hole after it",
         {{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}, {0, 0}, {4, 1}, {5, 2}, {0, 0}, {6, 1}, {7, 1}, {7, 2}, {6, 1}}},
         48, 2, true},
        {"the same as the second part",
         {square(20, 0, 30, 10), {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}, {0, 0}, {4, 1}, {5, 2}, {0, 0}}}, 148.5, 3, true},
        {"two holes starting at the shell's first vertex, one of them outside it",
         {{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}, {0, 0}, {4, 1}, {5, 2}, {0, 0}, {0, 0}, {1, 4}, {2, 5}, {0, 0}}},
         50, 3, true},
        // Stored, two holes from that vertex are one run through it twice, as one hole through
        // it would be: GEOS takes what both cover as land either way.
        {"two overlapping holes starting at a square's first vertex",
         {{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {0, 0}, {4, 12}, {12, 4}, {0, 0}, {0, 0}, {2, 10}, {10, 2}, {0, 0}}},
         360, 2, true},
        // The ring runs round a hole from its first vertex before it runs its own sides: that
        // hole, read first, is no shell, and the hole after the ring is no part of the shell.
        {"a shell running round a hole from its first vertex first, with a hole of its own after it",
         {{{0, 0}, {4, 1}, {1, 4}, {0, 0}, {0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {10, 10}, {10, 15}, {15, 15}, {10, 10}}},
         380, 1, true},
        // A hole from the shell's first vertex and one of its own overlapping it: what both
        // cover is land (an island), as where both start at that vertex.
        {"a hole starting at a square's first vertex overlapped by a hole of its own",
         {{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {0, 0}, {12, 6}, {6, 12}, {0, 0}, {6, 2}, {10, 2}, {10, 7}, {6, 7}, {6, 2}}},
         350, 2, true},
        {"a hole retracing its shell from its first vertex",
         {{{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}, {1, 1}, {1, 11}, {11, 11}, {11, 1}, {1, 1}}}, 100, 1, true},
    };
    for (const LobeCase& c : cases) {
        auto r = c.as_stored ? clean_as_stored(c.parts) : clean(c.parts);
        ASSERT_EQ(r.status, 0) << c.name;
        EXPECT_DOUBLE_EQ(r.out->area, c.area) << c.name;
        EXPECT_DOUBLE_EQ(geos_repaired_area(c.parts), c.area) << c.name;
        int parts = 1;
        for (int32_t i = 0; i < r.out->numpts; ++i) parts += r.out->points[i].x == -1 && r.out->points[i].y == 0;
        EXPECT_EQ(parts, c.parts_out) << c.name;
        EXPECT_EQ(SgsShapeVerify(r.out.get()), 0) << c.name;
        for (int32_t i = 0; i < r.out->numpts; ++i) {
            EXPECT_EQ(r.out->zvalues[i], 0) << c.name;
            EXPECT_EQ(r.out->mvalues[i], -1) << c.name;
        }
    }
    // A ring winding twice round its middle: the edge graph already keeps all of its area,
    // more than the even-odd rule would (GEOS leaves the middle out), and its result stays.
    auto star = clean({{{10, 1}, {16, 19}, {1, 8}, {19, 8}, {4, 19}, {10, 1}}});
    ASSERT_EQ(star.status, 0);
    EXPECT_GT(star.out->area, geos_repaired_area({{{10, 1}, {16, 19}, {1, 8}, {19, 8}, {4, 19}, {10, 1}}}) + 30);
}

// A row of bow ties, each overlapping the next, falls apart into as many parts as it has
// lobes, and the parts' areas are united in rounds (one at a time into the growing result, 2,000
// from text took 27 s). The area is GEOS's repair's.
TEST(CleanArea, ManyCrossingPartsUniteInRounds)
{
    auto row = [](int count) {
        std::vector<Ring> parts;
        for (int i = 0; i < count; ++i) {
            const int64_t x = 20 * i, y = 5 * (i % 7);
            parts.push_back({{x, y}, {x + 30, y + 30}, {x + 30, y}, {x, y + 30}, {x, y}});
        }
        return parts;
    };
    const std::vector<Ring> small = row(150), large = row(600);
    auto r = clean(small);
    ASSERT_EQ(r.status, 0);
    // GEOS repairs a multipolygon by the even-odd rule; each bow tie is repaired alone and the
    // repairs united instead.
    k1test::Geos g;
    std::vector<GEOSGeometry*> repaired;
    for (const Ring& part : small) {
        const auto in = g.read(k1test::polygon_wkt({part}));
        ASSERT_NE(in.g, nullptr);
        repaired.push_back(GEOSMakeValid_r(g.h(), in.g));
    }
    const k1test::Geos::Geom all = {g.h(), GEOSGeom_createCollection_r(g.h(), GEOS_GEOMETRYCOLLECTION, repaired.data(),
                                                                      static_cast<unsigned>(repaired.size()))};
    const k1test::Geos::Geom joined = {g.h(), GEOSUnaryUnion_r(g.h(), all.g)};
    double area = -1;
    GEOSArea_r(g.h(), joined.g, &area);
    EXPECT_NEAR(r.out->area, area, 1e-6);
    EXPECT_EQ(SgsShapeVerify(r.out.get()), 0);
    // The growth with the row's length is measured in the kernel cleaning benchmark.
    EXPECT_EQ(clean(large).status, 0);
}

// Slivers between two near copies of a multipolygon a unit apart, as an overlay computed on a
// finer grid brings them back to the unit grid: thin triangles and quadrilaterals lying along one
// another, crossing and sharing vertices and stretches of side. The edge graph of the rounded
// cuts is left a node that ends a single edge and the loops find nothing; cutting only where
// vertices lie on sides exactly and crossings fall settles it. The area is GEOS's union's, give
// or take a square unit for each vertex of the rings (the slivers are a few units wide, and a
// rounded crossing moves the sides through it by up to half a unit).
TEST(CleanArea, SliversAUnitApartSettleWithExactCuts)
{
    const std::vector<Ring> parts = {
        {{1949, 1778}, {2027, 1552}, {2124, 1344}, {2319, 1701}, {2124, 1345}, {2027, 1553}, {1950, 1779}, {1949, 1778}},
        {{2272, 1774}, {2562, 1883}, {2564, 1884}, {2273, 1776}, {2272, 1774}},
        {{1464, 2241}, {1475, 2233}, {1890, 1986}, {1464, 2241}},
        {{1738, 2344}, {1862, 2229}, {1862, 2231}, {1738, 2346}, {1738, 2344}},
        {{1284, 2028}, {1289, 2027}, {1498, 2050}, {1498, 2051}, {1284, 2028}},
        {{2152, 2515}, {2160, 2503}, {2274, 2351}, {2152, 2515}},
        {{2271, 2429}, {2361, 2232}, {2364, 2229}, {2271, 2429}},
        {{2264, 2404}, {2291, 2328}, {2292, 2326}, {2274, 2380}, {2264, 2404}},
        {{1705, 2146}, {1706, 2146}, {1723, 2254}, {1705, 2146}},
        {{2033, 2533}, {2178, 2628}, {2178, 2629}, {2033, 2533}},
        {{1656, 1830}, {1744, 1878}, {1742, 1878}, {1656, 1830}},
        {{2360, 1912}, {2380, 1942}, {2409, 2044}, {2379, 1941}, {2360, 1912}},
        {{1941, 2694}, {2033, 2533}, {1941, 2695}, {1941, 2694}},
        {{2275, 2313}, {2322, 2236}, {2321, 2238}, {2275, 2313}},
        {{1603, 1891}, {1615, 1890}, {1604, 1891}, {1683, 1932}, {1603, 1891}},
        {{2250, 1687}, {2253, 1682}, {2282, 1691}, {2253, 1683}, {2250, 1687}},
        {{2299, 2315}, {2346, 2197}, {2300, 2314}, {2299, 2315}},
        {{1700, 2381}, {1708, 2373}, {1738, 2349}, {1700, 2381}},
        {{1457, 2244}, {1458, 2243}, {1462, 2242}, {1464, 2241}, {1554, 2206}, {1457, 2244}},
        {{2299, 2315}, {2321, 2287}, {2300, 2314}, {2299, 2315}},
        {{2312, 1700}, {2319, 1712}, {2314, 1704}, {2312, 1700}},
        {{2322, 2236}, {2327, 2222}, {2323, 2235}, {2322, 2236}},
        {{1737, 2347}, {1738, 2346}, {1738, 2349}, {1737, 2347}},
        {{2292, 2326}, {2292, 2325}, {2295, 2322}, {2292, 2326}}};
    auto r = clean(parts);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(SgsShapeVerify(r.out.get()), 0);
    double vertices = 0;
    for (const Ring& part : parts) vertices += static_cast<double>(part.size() - 1);
    EXPECT_NEAR(r.out->area, geos_union_area(parts), vertices);
}

// Cleaning is local: a group of rings that meets no other ring cleans as it does alone. Here
// the group is a large triangle and a small one touching it at a vertex, with a vertex of the
// small one within half a unit of the large one's side (cut there, the side moves onto it). The
// rings elsewhere hold one that the cuts fold flat (two triangles sharing a side the other way
// round, each with a vertex on the other's side) or a lone clockwise ring; staging refuses such
// a ring as a part of its own, which stopped the rounds of noding for every ring, so that the
// moved side crossed the small triangle unnoded and the edge graph lost both triangles.
TEST(CleanArea, RingsApartCleanAsTheyDoAlone)
{
    const std::vector<Ring> touching = {{{328, 1296}, {492, 1222}, {459, 1266}, {328, 1296}},
                                        {{490, 1226}, {492, 1222}, {492, 1223}, {490, 1226}}};
    struct Elsewhere {
        const char* name;
        std::vector<Ring> parts;
    };
    const Elsewhere cases[] = {
        {"triangles the cuts fold flat, and triangles touching at a vertex",
         {{{368, 1164}, {369, 1163}, {368, 1165}, {368, 1164}},
          {{367, 1165}, {368, 1164}, {368, 1165}, {367, 1165}},
          {{1129, 1000}, {1136, 1001}, {1245, 1024}, {1129, 1000}},
          {{1128, 1000}, {1128, 999}, {1129, 1000}, {1128, 1000}}}},
        {"a clockwise ring outside its shell",
         {{{911, 905}, {1009, 919}, {935, 912}, {911, 905}, {932, 887}, {948, 873}, {940, 879}, {932, 887}}}},
    };
    const auto alone = clean(touching);
    ASSERT_EQ(alone.status, 0);
    // Within what moving the side onto the vertex half a unit away adds.
    EXPECT_NEAR(alone.out->area, 2388, 25);
    for (const Elsewhere& e : cases) {
        const auto other = clean(e.parts);
        ASSERT_EQ(other.status, 0) << e.name;
        std::vector<Ring> all = touching;
        all.insert(all.end(), e.parts.begin(), e.parts.end());
        const auto both = clean(all);
        ASSERT_EQ(both.status, 0) << e.name;
        EXPECT_DOUBLE_EQ(both.out->area, alone.out->area + other.out->area) << e.name;
        EXPECT_EQ(SgsShapeVerify(both.out.get()), 0) << e.name;
    }
}

// A ring that runs one loop k times from a vertex, a hole of a square or the square itself
// (k = 400 from text took 10 s, 1,600 nearly three minutes: every copy of a segment was cut
// against every other). The loop counts once whatever k is: the cleaned rings are those of
// three copies, and four times the copies take about four times as long.
TEST(CleanArea, RetracedLoopCountsOnceAtAnyCount)
{
    const auto retraced = [](bool hole, int k) {
        Ring ring = hole ? Ring{{2, 2}} : Ring{{0, 0}};
        for (int i = 0; i < k; ++i) {
            if (hole) ring.insert(ring.end(), {{4, 2}, {4, 4}, {2, 4}});
            else ring.insert(ring.end(), {{10, 0}, {10, 10}, {0, 10}});
        }
        ring.push_back(ring.front());
        if (!hole) return std::vector<Ring>{ring};
        Ring part = square(0, 0, 10, 10);
        part.insert(part.end(), ring.begin(), ring.end());
        return std::vector<Ring>{part};
    };
    for (const bool hole : {true, false}) {
        const auto three = clean(retraced(hole, 3));
        ASSERT_EQ(three.status, 0) << hole;
        EXPECT_EQ(SgsShapeVerify(three.out.get()), 0) << hole;
        // The hole keeps the triangle its loop and the square it closes on leave; the shell's
        // loop lies in the square.
        EXPECT_DOUBLE_EQ(three.out->area, hole ? 98 : 100);
        const std::string rings = text(three.out->points, three.out->numpts);
        for (const int k : {4, 9, 64, 1600}) {
            const auto r = clean(retraced(hole, k));
            ASSERT_EQ(r.status, 0) << hole << " " << k;
            EXPECT_EQ(text(r.out->points, r.out->numpts), rings) << hole << " " << k;
            EXPECT_DOUBLE_EQ(r.out->area, three.out->area) << hole << " " << k;
        }
    }
    // (Its time, linear in the copies, is measured by bench/retraced_rings_bench.cpp.)
}

TEST(CleanPolygon, BowTieInGeographicCoordinates)
{
    // POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0)) in WGS 84 becomes two triangles of 25 square
    // degrees each.
    SgCoordRef* cr = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&cr), 0);
    ASSERT_EQ(SgCoordRefSetById(cr, 4326), 0);
    SgShape* raw = nullptr;
    ASSERT_EQ(SgShapeCreate(cr, &raw), 0);
    SgCoordRefFree(cr);
    ShapePtr s(raw);
    const SgSimplePoint xy[5] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
    ASSERT_EQ(SgShapeGenerateCleanPolygon(5, 1, nullptr, xy, nullptr, nullptr, s.get()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    for (int32_t part = 1; part <= 2; ++part) {
        double area = 0;
        ASSERT_EQ(SgShapeGetArea(s.get(), part, &area), 0);
        EXPECT_NEAR(area, 25, 1e-6) << part;
    }
}

// A zigzag whose closing edge, long and nearly flat, runs back through every tooth, on a fine
// grid far from its origin (1e7 units per unit, false origin -45035996.0495 in x and y, so
// coordinates near 2^48.7). The edge and a tooth cross where, at some teeth, the crossing lies
// so near a half unit that its grid point once depended on which of the two segments it was
// computed from: the ring was cut at two points a unit apart, a loop came out as a figure
// eight, and cleaning refused the polygon or lost a lobe. teeth: the zigzag's vertex count;
// window: the index of such a tooth, whose neighbourhood alone is cleaned with the closing
// edge (-1: the whole zigzag). Areas and part counts as GEOS's repair has them.
struct ZigzagCase {
    int teeth;
    int window;
};

std::vector<SgSimplePoint> zigzag_ring(const ZigzagCase& c)
{
    const auto vertex = [](int i) { return SgSimplePoint{double(i), double(i % 2)}; };
    std::vector<SgSimplePoint> ring;
    if (c.window < 0) {
        for (int i = 0; i < c.teeth; ++i) ring.push_back(vertex(i));
    } else {
        for (int i = c.window - 1; i <= c.window + 2; ++i) ring.push_back(vertex(i));
        ring.push_back(vertex(c.teeth - 1));
        ring.push_back(vertex(0));
    }
    ring.push_back(ring.front());
    return ring;
}

TEST(CleanPolygon, ZigzagWithItsClosingEdgeThroughEveryToothOnAFineGrid)
{
    const ZigzagCase cases[] = {{28000, 10848}, {27990, 6283}, {27990, 11881}, {27994, 5015},
                                {8288, 176},    {7262, 241},   {7456, 576},   {7262, -1}};
    SgCoordRef* cr = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&cr), 0);
    std::unique_ptr<SgCoordRef, void (*)(SgCoordRef*)> own_cr(cr, SgCoordRefFree);
    ASSERT_EQ(SgCoordRefSetXY(cr, -45035996.0495, -45035996.0495, 1e7), 0);
    k1test::Geos g;
    for (const ZigzagCase& c : cases) {
        const std::string name = std::to_string(c.teeth) + " teeth, window " + std::to_string(c.window);
        const std::vector<SgSimplePoint> ring = zigzag_ring(c);
        SgShape* raw = nullptr;
        ASSERT_EQ(SgShapeCreate(cr, &raw), 0);
        ShapePtr s(raw);
        const SgStatus st = SgShapeGenerateCleanPolygon(static_cast<int32_t>(ring.size()), 1, nullptr, ring.data(),
                                                        nullptr, nullptr, s.get());
        EXPECT_EQ(st, 0) << name;
        if (st != SG_SUCCESS) continue;
        EXPECT_EQ(SgsShapeVerify(s.get()), 0) << name;
        double area = 0;
        int32_t parts = 0, rings = 0;
        ASSERT_EQ(SgShapeGetArea(s.get(), 0, &area), 0) << name;
        ASSERT_EQ(SgShapeGetNumParts(s.get(), &parts, &rings), 0) << name;

        std::string w = "POLYGON ((";
        char buf[64];
        for (size_t i = 0; i < ring.size(); ++i) {
            snprintf(buf, sizeof buf, "%s%.17g %.17g", i ? ", " : "", ring[i].x, ring[i].y);
            w += buf;
        }
        w += "))";
        const auto in = g.read(w);
        ASSERT_NE(in.g, nullptr) << name;
        // Every face of these rings' linework is one of their loops, run round once: GEOS's
        // repair keeps them all. Its polygons of the noded linework give that repair
        // directly (the repair itself takes seconds on the whole zigzag).
        const k1test::Geos::Geom noded = {g.h(), GEOSUnaryUnion_r(g.h(), GEOSGetExteriorRing_r(g.h(), in.g))};
        ASSERT_NE(noded.g, nullptr) << name;
        const GEOSGeometry* linework[1] = {noded.g};
        const k1test::Geos::Geom valid = {g.h(), GEOSPolygonize_r(g.h(), linework, 1)};
        ASSERT_NE(valid.g, nullptr) << name;
        double expected = 0;
        ASSERT_EQ(GEOSArea_r(g.h(), valid.g, &expected), 1) << name;
        if (c.window >= 0) {
            const k1test::Geos::Geom repaired = {g.h(), GEOSMakeValid_r(g.h(), in.g)};
            double repaired_area = 0;
            ASSERT_EQ(GEOSArea_r(g.h(), repaired.g, &repaired_area), 1) << name;
            EXPECT_NEAR(repaired_area, expected, 1e-9 * expected) << name;
            EXPECT_EQ(GEOSGetNumGeometries_r(g.h(), repaired.g), GEOSGetNumGeometries_r(g.h(), valid.g)) << name;
        }
        // Each cut point may lie half a unit of the grid from the exact crossing.
        double perimeter = 0;
        for (size_t i = 1; i < ring.size(); ++i) perimeter += std::hypot(ring[i].x - ring[i - 1].x, ring[i].y - ring[i - 1].y);
        EXPECT_NEAR(area, expected, perimeter * 1e-7) << name;
        EXPECT_EQ(parts, GEOSGetNumGeometries_r(g.h(), valid.g)) << name;
        EXPECT_EQ(rings, parts) << name; // triangles and slivers, no holes
    }
}

// Rings that cross themselves as real data has them: figure eights (crossing or touching at a
// vertex), rings with spikes, and holes reaching across their shell. For spikes, *without is
// the ring without them.
std::vector<Ring> random_self_crossing(std::mt19937& rng, int t, Ring* without)
{
    without->clear();
    std::uniform_int_distribution<int64_t> c(1, 40);
    const int64_t cx = 100, cy = 100;
    switch (t % 4) {
    case 0: { // bow tie with a bulge on each outer side
        const P bl = {cx - c(rng), cy - c(rng)}, tr = {cx + c(rng), cy + c(rng)};
        const P br = {cx + c(rng), cy - c(rng)}, tl = {cx - c(rng), cy + c(rng)};
        const P right = {std::max(tr.x, br.x) + c(rng), (tr.y + br.y) / 2}, left = {std::min(tl.x, bl.x) - c(rng), (tl.y + bl.y) / 2};
        return {{bl, tr, right, br, tl, left, bl}};
    }
    case 1: { // two star lobes touching at a vertex, the second run clockwise
        k1test::PolygonRings a = k1test::random_star_polygon(rng, 5 + t % 7, 40, false);
        k1test::PolygonRings b = k1test::random_star_polygon(rng, 5 + t % 5, 40, false);
        Ring l1 = a[0], l2 = b[0];
        l1.pop_back(), l2.pop_back();
        const auto rightmost = std::max_element(l1.begin(), l1.end(), [](P p, P q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
        std::rotate(l1.begin(), rightmost, l1.end());
        const auto leftmost = std::min_element(l2.begin(), l2.end(), [](P p, P q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
        std::rotate(l2.begin(), leftmost, l2.end());
        const int64_t dx = l1[0].x - l2[0].x, dy = l1[0].y - l2[0].y;
        Ring ring(l1.begin() + 1, l1.end());
        ring.push_back(l1[0]);
        for (auto it = l2.rbegin(); it != l2.rend(); ++it) ring.push_back({it->x + dx + 10, it->y + dy + 10});
        ring.back() = {l1[0].x, l1[0].y};
        for (P& p : ring) p.x += 50, p.y += 50;
        ring.push_back(ring.front());
        return {ring};
    }
    case 2: { // spikes out of a star polygon
        Ring r = k1test::random_star_polygon(rng, 6 + t % 9, 60, false)[0];
        r.pop_back();
        Ring out;
        for (size_t i = 0; i < r.size(); ++i) {
            out.push_back(r[i]);
            if (i % 3 == 1) out.push_back({r[i].x + c(rng) / 4 + 1, r[i].y + c(rng) / 4 + 1}), out.push_back(r[i]);
        }
        for (P& p : out) p.x += 20, p.y += 20;
        out.push_back(out.front());
        for (P p : r) without->push_back({p.x + 20, p.y + 20});
        without->push_back(without->front());
        return {out};
    }
    default: { // a hole reaching across its shell
        Ring shell = k1test::random_star_polygon(rng, 6 + t % 11, 60, false)[0];
        for (P& p : shell) p.x += 60, p.y += 60;
        // A rectangle around one of the shell's vertices: its sides cross the shell.
        const P v = shell[static_cast<size_t>(c(rng)) % (shell.size() - 1)];
        const int64_t w = c(rng) + 10, h = c(rng) + 10;
        const int64_t x0 = v.x - 1 - c(rng) % (w - 1), y0 = v.y - 1 - c(rng) % (h - 1);
        Ring hole = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}, {x0, y0}};
        Ring part = shell;
        part.insert(part.end(), hole.begin(), hole.end());
        return {part};
    }
    }
}

double perimeter(const std::vector<Ring>& parts)
{
    double len = 0;
    for (const Ring& part : parts) {
        size_t start = 0;
        for (size_t i = 1; i < part.size(); ++i) {
            len += std::hypot(static_cast<double>(part[i].x - part[i - 1].x), static_cast<double>(part[i].y - part[i - 1].y));
            if (part[i].x == part[start].x && part[i].y == part[start].y) start = ++i; /* no segment between rings */
        }
    }
    return len;
}

// The rings of the parts, each closed at the next return to its first point.
std::vector<Ring> rings_of(const std::vector<Ring>& parts)
{
    std::vector<Ring> rings;
    for (const Ring& part : parts) {
        Ring ring;
        for (P p : part) {
            ring.push_back(p);
            if (ring.size() > 1 && p.x == ring[0].x && p.y == ring[0].y) rings.push_back(ring), ring.clear();
        }
    }
    return rings;
}

// Whether two rings run along each other somewhere (collinear segments overlapping in more
// than a point).
bool rings_share_a_stretch(const std::vector<Ring>& parts)
{
    const std::vector<Ring> rings = rings_of(parts);
    const auto cross = [](P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    for (size_t i = 0; i < rings.size(); ++i)
        for (size_t j = i + 1; j < rings.size(); ++j)
            for (size_t a = 0; a + 1 < rings[i].size(); ++a)
                for (size_t b = 0; b + 1 < rings[j].size(); ++b) {
                    const P p = rings[i][a], q = rings[i][a + 1], r = rings[j][b], t = rings[j][b + 1];
                    if (cross(p, q, r) != 0 || cross(p, q, t) != 0) continue;
                    const bool by_x = p.x != q.x;
                    const int64_t lo = std::max(std::min(by_x ? p.x : p.y, by_x ? q.x : q.y), std::min(by_x ? r.x : r.y, by_x ? t.x : t.y));
                    const int64_t hi = std::min(std::max(by_x ? p.x : p.y, by_x ? q.x : q.y), std::max(by_x ? r.x : r.y, by_x ? t.x : t.y));
                    if (lo < hi) return true;
                }
    return false;
}

// The even-odd area of the rings taken as polygons, by GEOS's symmetric difference.
double geos_even_odd_area(const std::vector<Ring>& parts)
{
    k1test::Geos g;
    GEOSGeometry* acc = nullptr;
    for (const Ring& r : rings_of(parts)) {
        Ring ccw = r;
        double a = 0;
        for (size_t i = 0; i + 1 < ccw.size(); ++i) a += double(ccw[i].x) * double(ccw[i + 1].y) - double(ccw[i + 1].x) * double(ccw[i].y);
        if (a < 0) std::reverse(ccw.begin(), ccw.end());
        auto poly = g.read(k1test::polygon_wkt({ccw}));
        GEOSGeometry* next = acc ? GEOSSymDifference_r(g.h(), acc, poly.g) : GEOSGeom_clone_r(g.h(), poly.g);
        if (acc) GEOSGeom_destroy_r(g.h(), acc);
        acc = next;
    }
    double area = -1;
    if (acc) GEOSArea_r(g.h(), acc, &area), GEOSGeom_destroy_r(g.h(), acc);
    return area;
}

TEST(CleanArea, SelfCrossingRingsAgreeWithGeosRepair)
{
    // Where a hole runs along its shell, GEOS's repair counts the shared stretch once and keeps
    // what both cover; cleaning counts it for each ring, as the edge graph merges shared edges,
    // and leaves that out: the even-odd rule over the rings, which GEOS gives by symmetric
    // difference. Those inputs are compared with that instead.
    std::mt19937 rng(4122);
    int compared = 0, shared = 0;
    for (int t = 0; t < 300; ++t) {
        Ring without;
        const std::vector<Ring> parts = random_self_crossing(rng, t, &without);
        // A spike has no area: GEOS's repair of the ring without its spikes is the answer (its
        // repair of a ring whose first segment is retraced by a spike may lose everything).
        const double repaired = geos_repaired_area(without.empty() ? parts : std::vector<Ring>{without});
        if (repaired < 0) continue;
        auto r = clean(parts);
        std::string wkt;
        for (P p : parts[0]) wkt += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        ASSERT_EQ(r.status, 0) << t << " " << wkt;
        // Each cut point may sit half a unit from the exact crossing.
        const double tolerance = 1e-9 * repaired + perimeter(parts);
        if (std::fabs(r.out->area - repaired) > tolerance && rings_share_a_stretch(parts)) {
            EXPECT_NEAR(r.out->area, geos_even_odd_area(parts), tolerance) << t << " " << wkt;
            ++shared;
        } else {
            EXPECT_NEAR(r.out->area, repaired, tolerance) << t << " " << wkt;
        }
        EXPECT_EQ(SgsShapeVerify(r.out.get()), 0) << t << " " << wkt;
        ++compared;
    }
    EXPECT_GT(compared, 250);
    EXPECT_LT(shared, compared / 20);
    RecordProperty("rings_sharing_a_stretch", shared);
}

/* Holes sorted to their shell where the shell is large (its sides indexed): a 256-gon with
 * small squares inside (holes), outside (no holes, dropped) and a triangle touching a shell
 * vertex from inside (its first vertex on the boundary, the next one decides). */
TEST(CleanArea, HolesOfALargeShellFoundByItsIndex)
{
    const int64_t c = 200000, r = 100000;
    Ring part;
    for (int i = 0; i <= 256; ++i) {
        const double a = 2 * M_PI * (i % 256) / 256;
        part.push_back({c + std::llround(r * std::cos(a)), c + std::llround(r * std::sin(a))});
    }
    const size_t shell_points = part.size();
    const double inner = r * std::cos(M_PI / 256) - 20, outer = r + 20;
    int inside = 0;
    double hole_area = 0;
    for (int64_t x = c - 120000; x <= c + 120000; x += 8000)
        for (int64_t y = c - 120000; y <= c + 120000; y += 8000) {
            double nearest = 1e18, farthest = 0;
            for (const P& q : {P{x, y}, P{x + 10, y}, P{x, y + 10}, P{x + 10, y + 10}}) {
                const double d = std::hypot(static_cast<double>(q.x - c), static_cast<double>(q.y - c));
                nearest = std::min(nearest, d), farthest = std::max(farthest, d);
            }
            if (farthest >= inner && nearest <= outer) continue; /* none across the shell */
            part.insert(part.end(), {{x, y}, {x, y + 10}, {x + 10, y + 10}, {x + 10, y}, {x, y}});
            if (farthest < inner) ++inside, hole_area += 100;
        }
    part.insert(part.end(), {{c + r, c}, {c + r - 50, c - 10}, {c + r - 50, c + 10}, {c + r, c}});
    ASSERT_GT(inside, 100);
    ShapePtr area = make_shape(SG_ENTITY_AREA, {part});
    ASSERT_TRUE(area);
    ShapePtr shell_only = make_shape(SG_ENTITY_AREA, {Ring(part.begin(), part.begin() + static_cast<long>(shell_points))});
    const double shell_area = SgsShapeArea(shell_only.get());
    ASSERT_EQ(sgclean::split_touching_rings(area.get()), SG_SUCCESS);
    EXPECT_EQ(area->entity, SG_ENTITY_AREA);
    EXPECT_EQ(area->numpts, static_cast<int32_t>(shell_points + 5 * static_cast<size_t>(inside) + 4));
    EXPECT_DOUBLE_EQ(SgsShapeArea(area.get()), shell_area - hole_area - 500);
}

} // namespace
