// Polygons from plane rings: argument checks before the result is touched, parts kept as given
// when they verify, the rebuild that sorts a heap of rings into shells and holes (z following
// its points), the statuses of a failed rebuild, and the unverified ordering of the Sub form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"

namespace {

using k1test::ShapePtr;

using Ring = std::vector<SgSimplePoint>;
using Generator = SgStatus (*)(int32_t, int32_t, const int32_t*, const SgSimplePoint*, const double*,
                               const double*, SgShape*);

Ring square(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}
Ring reversed(Ring r) { return Ring(r.rbegin(), r.rend()); }

// The rings back to back with the offset of each part's first point.
struct Input {
    std::vector<SgSimplePoint> points;
    std::vector<int32_t> offsets;
    explicit Input(const std::vector<Ring>& parts)
    {
        for (const Ring& r : parts) {
            offsets.push_back(static_cast<int32_t>(points.size()));
            points.insert(points.end(), r.begin(), r.end());
        }
    }
    int32_t count() const { return static_cast<int32_t>(points.size()); }
    int32_t parts() const { return static_cast<int32_t>(offsets.size()); }
    // z that names its point: x * 1000 + y.
    std::vector<double> z() const
    {
        std::vector<double> v;
        for (const SgSimplePoint& p : points) v.push_back(p.x * 1000 + p.y);
        return v;
    }
};

ShapePtr new_shape()
{
    SgShape* s = nullptr;
    EXPECT_EQ(SgShapeCreate(nullptr, &s), 0);
    return ShapePtr(s);
}

SgStatus generate(Generator g, const Input& in, SgShape* s, const double* z = nullptr)
{
    return g(in.count(), in.parts(), in.offsets.data(), in.points.data(), z, nullptr, s);
}

std::string text(const SgShape* s)
{
    std::string t;
    for (int32_t i = 0; i < s->numpts; ++i)
        t += "(" + std::to_string(s->points[i].x) + "," + std::to_string(s->points[i].y) + ")";
    return t;
}

int separators(const SgShape* s)
{
    int n = 0;
    for (int32_t i = 0; i < s->numpts; ++i) n += s->points[i].x == -1 && s->points[i].y == 0;
    return n;
}

TEST(PolygonsFromRings, ChecksComeFirstAndLeaveTheResult)
{
    const Input two({square(1, 1, 11, 11), square(21, 1, 31, 11)});
    const std::vector<int32_t> at_end = {0, 10}, past_first = {0, 12}, negative = {-1, 5}, decreasing = {5, 0};
    struct Case {
        const char* name;
        int32_t count, parts;
        const int32_t* offsets;
        const SgSimplePoint* points;
        SgStatus status;
    } cases[] = {
        {"no points", 0, 1, nullptr, two.points.data(), SG_INVALID_PARAM_VALUE},
        {"no parts", 10, 0, nullptr, two.points.data(), SG_INVALID_PARAM_VALUE},
        {"no coordinates", 10, 1, nullptr, nullptr, SG_INVALID_POINTER},
        {"parts without offsets", 10, 2, nullptr, two.points.data(), SG_INVALID_POINTER},
        {"offset equal to the count", 10, 2, at_end.data(), two.points.data(), SG_INVALID_PART_OFFSET},
        {"offset past the count", 10, 2, past_first.data(), two.points.data(), SG_INVALID_PART_OFFSET},
        {"negative offset", 10, 2, negative.data(), two.points.data(), SG_INVALID_PART_OFFSET},
        {"decreasing offsets", 10, 2, decreasing.data(), two.points.data(), SG_INVALID_PART_OFFSET},
    };
    for (Generator g : {SgShapeGeneratePolygon, SgSubShapeGeneratePolygon}) {
        for (const Case& c : cases) {
            auto s = new_shape();
            ASSERT_EQ(generate(SgShapeGeneratePolygon, Input({square(1, 1, 5, 5)}), s.get()), 0);
            EXPECT_EQ(g(c.count, c.parts, c.offsets, c.points, nullptr, nullptr, s.get()), c.status) << c.name;
            EXPECT_EQ(s->numpts, 5) << c.name;
        }
        EXPECT_EQ(generate(g, two, nullptr), SG_INVALID_SHAPE_OBJECT);
        auto ro = new_shape();
        ASSERT_EQ(SgShapeSetReadOnly(ro.get(), 1), 0);
        EXPECT_EQ(generate(g, two, ro.get()), SG_READ_ONLY_SHAPE);
        ASSERT_EQ(SgShapeSetReadOnly(ro.get(), 0), 0);
    }
}

TEST(PolygonsFromRings, ValidPartsStayAsGiven)
{
    Ring shell_and_hole = square(1, 1, 21, 21);
    const Ring hole = reversed(square(5, 5, 9, 9));
    shell_and_hole.insert(shell_and_hole.end(), hole.begin(), hole.end());
    const Input in({shell_and_hole, square(31, 1, 41, 11)});
    auto s = new_shape();
    ASSERT_EQ(generate(SgShapeGeneratePolygon, in, s.get()), 0);
    EXPECT_EQ(text(s.get()), "(1,1)(21,1)(21,21)(1,21)(1,1)(5,5)(5,9)(9,9)(9,5)(5,5)(-1,0)"
                             "(31,1)(41,1)(41,11)(31,11)(31,1)");
    EXPECT_EQ(s->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_DOUBLE_EQ(s->area, 400 - 16 + 100);

    // One part: the offsets are not read.
    const Input one({square(1, 1, 11, 11)});
    const int32_t junk = 99;
    auto single = new_shape();
    ASSERT_EQ(SgShapeGeneratePolygon(5, 1, &junk, one.points.data(), nullptr, nullptr, single.get()), 0);
    EXPECT_EQ(single->numpts, 5);

    // Points before the first offset belong to no part.
    Input skipped({{{500, 500}, {600, 600}}, square(1, 1, 11, 11), square(21, 1, 31, 11)});
    skipped.offsets.erase(skipped.offsets.begin());
    auto tail = new_shape();
    ASSERT_EQ(generate(SgShapeGeneratePolygon, skipped, tail.get()), 0);
    EXPECT_EQ(tail->envelope.maxx, 31);
    EXPECT_EQ(tail->envelope.maxy, 11);
}

TEST(PolygonsFromRings, HeapOfRingsIsSortedIntoShellsAndHoles)
{
    // Hole, island inside it, outer shell: each as its own part, in the wrong order.
    const Input in({square(5, 5, 15, 15), reversed(square(8, 8, 12, 12)), square(1, 1, 21, 21)});
    const std::vector<double> z = in.z();
    auto s = new_shape();
    ASSERT_EQ(generate(SgShapeGeneratePolygon, in, s.get(), z.data()), 0);
    EXPECT_EQ(s->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_DOUBLE_EQ(s->area, 400 - 100 + 16);
    ASSERT_EQ(s->numpts, 16);
    EXPECT_EQ(separators(s.get()), 1);
    // The first part is the outer shell with its hole; the island is the second part.
    EXPECT_EQ(s->points[0].x % 20, 1);
    EXPECT_TRUE(s->points[10].x == -1 && s->points[10].y == 0);
    for (int32_t i = 11; i < 16; ++i) EXPECT_TRUE(s->points[i].x == 8 || s->points[i].x == 12) << i;
    for (int32_t i = 0; i < s->numpts; ++i) {
        if (i == 10) continue;
        EXPECT_EQ(s->zvalues[i], s->points[i].x * 1000 + s->points[i].y) << i;
    }
}

TEST(PolygonsFromRings, SubFormOrdersWithoutVerifying)
{
    // A clockwise shell after its hole: ordered, orientation left as given.
    const Input in({square(5, 5, 9, 9), reversed(square(1, 1, 21, 21))});
    auto s = new_shape();
    ASSERT_EQ(generate(SgSubShapeGeneratePolygon, in, s.get()), 0);
    EXPECT_EQ(text(s.get()), "(1,1)(1,21)(21,21)(21,1)(1,1)(-1,-1)(5,5)(9,5)(9,9)(5,9)(5,5)");
    EXPECT_EQ(s->entity, SG_ENTITY_AREA);
    // The public form orients and verifies the same rings.
    ASSERT_EQ(generate(SgShapeGeneratePolygon, in, s.get()), 0);
    EXPECT_DOUBLE_EQ(s->area, 400 - 16);
}

TEST(PolygonsFromRings, FailedRebuildStatuses)
{
    // A ring crossing itself stays crossing after the rebuild: -2035, result empty.
    const Input bow({{{1, 1}, {11, 11}, {11, 1}, {1, 21}, {1, 1}}});
    auto s = new_shape();
    EXPECT_EQ(generate(SgShapeGeneratePolygon, bow, s.get()), SG_SELF_INTERSECTING);
    EXPECT_EQ(s->numpts, 0);
    EXPECT_EQ(s->entity, SG_ENTITY_NIL);

    // The parts as given cross (the flat ring (5,2),(4,2),(1,2) runs back over itself); the
    // rebuild makes that ring a part of its own, which the second verification refuses with
    // -2032. The crossing is what is answered.
    const Input flat({{{2, 3}, {4, 4}, {6, 2}, {2, 3}},
                      {{5, 2}, {1, 3}, {4, 4}, {5, 2}, {4, 2}, {1, 2}, {5, 2}}});
    EXPECT_EQ(generate(SgShapeGeneratePolygon, flat, s.get()), SG_SELF_INTERSECTING);
    EXPECT_EQ(s->numpts, 0);
    ASSERT_EQ(generate(SgSubShapeGeneratePolygon, flat, s.get()), 0);
    EXPECT_EQ(SgsShapeVerify(s.get()), SG_SHELL_ZERO_AREA);

    // A shell and a hole on the same points leave nothing: the second verification's integrity
    // error is answered as -2004.
    const Input same({square(1, 1, 11, 11), reversed(square(1, 1, 11, 11))});
    EXPECT_EQ(generate(SgShapeGeneratePolygon, same, s.get()), SG_INVALID_SHAPE);
    EXPECT_EQ(s->numpts, 0);
}

} // namespace
