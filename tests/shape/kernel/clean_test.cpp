// Area cleaning: rings that share edges, overlap, cross or lie outside their shells are rebuilt
// into shells with their holes; faulty calls leave the output untouched; results that need more
// room than the caller gave (two crossing combs) grow the output; areas agree with GEOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_verify.h"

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
    // A figure-eight ring: one lobe runs clockwise, so its edges claim coverage on their
    // outer side, and the side-coverage rule removes the other lobe's boundary; the clockwise
    // lobe left over is no shell. No shell is no result (GEOS would keep both lobes).
    auto bow_tie = make_shape(SG_ENTITY_AREA, {{{0, 0}, {30, 30}, {30, 0}, {0, 20}, {0, 0}}});
    EXPECT_EQ(SgsCleanArea(bow_tie.get(), out.get()), SG_NO_RESULT);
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

TEST(CleanArea, NestedShellsThatNeverMeetAreNotMerged)
{
    // Only rings that cross or touch are rebuilt; a shell lying inside another, as a part of
    // its own, is written back as it was, and the result still overlaps itself (GEOS: 900).
    const std::vector<Ring> parts = {square(1, 1, 31, 31), square(11, 11, 21, 21)};
    auto r = clean(parts);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(text(r.out->points, r.out->numpts), "(1,1)(31,1)(31,31)(1,31)(1,1)(-1,0)(11,11)(21,11)(21,21)(11,21)(11,11)");
    EXPECT_DOUBLE_EQ(r.out->area, 1000);
    EXPECT_EQ(geos_union_area(parts), 900);
}

} // namespace
