// Areas whose rings step vertically (consecutive points with one x and y and different heights):
// verification reads each step as one vertex with the highest of its heights, whichever point
// the ring's run starts at and whichever way it runs, in a shell and in a hole; a ring open in
// height stays refused, and rings laid one after another through one vertex keep their own
// heights there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_verify.h"

namespace {

using k1test::make_shape;
using V = std::array<int64_t, 3>;  // x, y, z
using Cycle = std::vector<V>;      // a ring's points without its closing point

// The ring of a cycle started at point k, run forward or backward, closed on its first point.
Cycle ring_from(const Cycle& c, size_t k, bool backward)
{
    Cycle r;
    for (size_t i = 0; i < c.size(); ++i) {
        const size_t at = backward ? (k + c.size() - i) % c.size() : (k + i) % c.size();
        r.push_back(c[at]);
    }
    r.push_back(r.front());
    return r;
}

k1test::ShapePtr area_of(const std::vector<Cycle>& rings)
{
    k1test::Ring xy;
    std::vector<int64_t> z;
    for (const Cycle& r : rings) {
        for (const V& v : r) {
            xy.push_back({v[0], v[1]});
            z.push_back(v[2]);
        }
    }
    return make_shape(SG_ENTITY_AREA, {xy}, &z);
}

// The verified area's rings (each to the next point with its first point's x and y), each as
// its sorted points without the closing one.
std::vector<Cycle> rings_of(const SgShape* s)
{
    std::vector<Cycle> out;
    for (int32_t i = 0; i < s->numpts;) {
        if (s->points[i].x == -1 && s->points[i].y == 0) {
            ++i;
            continue;
        }
        int32_t c = i + 1;
        while (c < s->numpts && !(s->points[c].x == s->points[i].x && s->points[c].y == s->points[i].y)) ++c;
        Cycle r;
        for (int32_t k = i; k < c && k < s->numpts; ++k) r.push_back({s->points[k].x, s->points[k].y, s->zvalues[k]});
        std::sort(r.begin(), r.end());
        out.push_back(r);
        i = c + 1;
    }
    return out;
}

std::string text(const std::vector<Cycle>& rings)
{
    std::string t;
    for (const Cycle& r : rings) {
        t += "(";
        for (const V& v : r) t += " " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]);
        t += ")";
    }
    return t;
}

Cycle sorted(Cycle c)
{
    std::sort(c.begin(), c.end());
    return c;
}

const Cycle kShell = {{1, 1, 1}, {11, 1, 1}, {11, 11, 1}, {1, 11, 1}};

struct Case {
    const char* name;
    std::vector<Cycle> rings;  // the last ring is the one started at each of its points
    std::vector<Cycle> want;   // each ring's vertices
    double area;
};

TEST(VerticalSteps, ReadAsOneVertexFromEveryStart)
{
    const std::vector<Case> cases = {
        {"step in a shell",
         {{{1, 1, 1}, {11, 1, 1}, {11, 11, 1}, {11, 11, 2}, {1, 11, 1}}},
         {sorted({{1, 1, 1}, {11, 1, 1}, {11, 11, 2}, {1, 11, 1}})}, 100},
        {"step down in a shell",
         {{{1, 1, 1}, {11, 1, 1}, {11, 11, 7}, {11, 11, 2}, {1, 11, 1}}},
         {sorted({{1, 1, 1}, {11, 1, 1}, {11, 11, 7}, {1, 11, 1}})}, 100},
        {"three heights at one vertex",
         {{{1, 1, 1}, {11, 1, 1}, {11, 11, 1}, {11, 11, 4}, {11, 11, 2}, {1, 11, 1}}},
         {sorted({{1, 1, 1}, {11, 1, 1}, {11, 11, 4}, {1, 11, 1}})}, 100},
        {"steps at two vertices",
         {{{1, 1, 3}, {1, 1, 1}, {11, 1, 1}, {11, 11, 1}, {11, 11, 2}, {1, 11, 1}}},
         {sorted({{1, 1, 3}, {11, 1, 1}, {11, 11, 2}, {1, 11, 1}})}, 100},
        {"step in a hole",
         {kShell, {{3, 3, 1}, {3, 5, 1}, {5, 5, 1}, {5, 5, 3}, {5, 3, 1}}},
         {sorted(kShell), sorted({{3, 3, 1}, {3, 5, 1}, {5, 5, 3}, {5, 3, 1}})}, 96},
    };
    for (const Case& c : cases) {
        const Cycle& stepped = c.rings.back();
        for (size_t k = 0; k < stepped.size(); ++k) {
            for (bool backward : {false, true}) {
                std::vector<Cycle> rings;
                for (size_t i = 0; i + 1 < c.rings.size(); ++i) rings.push_back(ring_from(c.rings[i], 0, i > 0));
                // Holes are given clockwise and shells counter-clockwise; backward turns the ring.
                rings.push_back(ring_from(stepped, k, backward != (c.rings.size() > 1)));
                auto s = area_of(rings);
                const std::string where = std::string(c.name) + ", start " + std::to_string(k) +
                                          (backward ? ", backward" : ", forward");
                ASSERT_EQ(SgsShapeVerify(s.get()), 0) << where;
                EXPECT_EQ(text(rings_of(s.get())), text(c.want)) << where;
                EXPECT_DOUBLE_EQ(s->area, c.area) << where;
            }
        }
    }
}

TEST(VerticalSteps, OpenRingsAndRingsLaidThroughOneVertex)
{
    // Closing point at another height than the first point: open, with or without a step.
    for (const Cycle& ring : {Cycle{{1, 1, 1}, {11, 1, 1}, {11, 11, 1}, {1, 11, 1}, {1, 1, 2}},
                              Cycle{{1, 1, 1}, {11, 1, 1}, {11, 11, 1}, {11, 11, 2}, {1, 11, 1}, {1, 1, 2}}}) {
        auto s = area_of({ring});
        EXPECT_EQ(SgsShapeVerify(s.get()), SG_POLYGON_NOT_CLOSED) << text({ring});
    }
    // A hole laid after its shell, starting where the shell closes but at its own height: the
    // hole keeps its height there; the step between the two rings is no step of either.
    const Cycle shell = ring_from(kShell, 0, false);
    const Cycle hole = {{1, 1, 5}, {3, 6, 1}, {6, 6, 1}, {6, 3, 1}, {1, 1, 5}};
    auto laid = area_of({shell, hole});
    ASSERT_EQ(SgsShapeVerify(laid.get()), 0);
    int32_t at_five = 0, at_one = 0;
    for (int32_t i = 0; i < laid->numpts; ++i) {
        const bool corner = laid->points[i].x == 1 && laid->points[i].y == 1;
        at_five += corner && laid->zvalues[i] == 5;
        at_one += corner && laid->zvalues[i] == 1;
    }
    EXPECT_GT(at_five, 0);
    EXPECT_GT(at_one, 0);
    EXPECT_DOUBLE_EQ(laid->area, 100 - 15);
}

// In the ring form normalisation keeps repeated points; a ring repeating a vertex in place or
// stepping there still reads as one vertex, from every start, while a ring laid after another
// through the vertex where it closes keeps its own start.
TEST(VerticalSteps, RingFormReadsARepeatedVertexOnce)
{
    struct FormCase {
        const char* name;
        Cycle ring;
        bool with_z;
        Cycle want;
        double area;
    };
    const std::vector<FormCase> cases = {
        {"repeated vertex", {{1, 2, 0}, {3, 2, 0}, {3, 2, 0}, {3, 4, 0}}, false,
         sorted({{1, 2, 0}, {3, 2, 0}, {3, 4, 0}}), 2},
        {"vertical step", {{1, 2, 0}, {3, 2, 0}, {3, 2, 6}, {3, 4, 0}}, true,
         sorted({{1, 2, 0}, {3, 2, 6}, {3, 4, 0}}), 2},
    };
    for (const FormCase& c : cases) {
        for (size_t k = 0; k < c.ring.size(); ++k) {
            const Cycle ring = ring_from(c.ring, k, false);
            k1test::Ring xy;
            std::vector<int64_t> z;
            for (const V& v : ring) {
                xy.push_back({v[0], v[1]});
                z.push_back(v[2]);
            }
            auto s = make_shape(SG_ENTITY_AREA, {xy}, c.with_z ? &z : nullptr, SG_FLAG_INCLUSIONS_ARE_RINGS);
            const std::string where = std::string(c.name) + ", start " + std::to_string(k);
            ASSERT_EQ(SgsShapeVerify(s.get()), 0) << where;
            if (c.with_z) {
                EXPECT_EQ(text(rings_of(s.get())), text({c.want})) << where;
            }
            EXPECT_EQ(s->numpts, 4) << where;
            EXPECT_DOUBLE_EQ(s->area, c.area) << where;
        }
    }
    // The hole laid after its shell from the vertex where the shell closes.
    k1test::Ring laid = k1test::square(1, 1, 11, 11);
    for (const SgSimpleIntPoint& p : k1test::Ring{{1, 1}, {3, 6}, {6, 6}, {6, 3}, {1, 1}}) laid.push_back(p);
    auto s = make_shape(SG_ENTITY_AREA, {laid}, nullptr, SG_FLAG_INCLUSIONS_ARE_RINGS);
    ASSERT_EQ(SgsShapeVerify(s.get()), 0);
    EXPECT_DOUBLE_EQ(s->area, 85);
}

}  // namespace
