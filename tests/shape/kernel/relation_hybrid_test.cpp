/* Hybrid relations of 3D lines: parts that stand on one point in plan become points, the rest
 * true lines, and the pieces are related pair by pair into their slots. Splits that keep true
 * lines need the line union and expect SG_NOT_IMPLEMENTED until the overlays are wired in. */
#include <gtest/gtest.h>

#include <string>

#include "relation_fixtures.h"

namespace {

using reltest::kUnionWired;
using reltest::wkt;

const char* const kSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";

std::string computed_slots(const SgHybridRelation& h)
{
    std::string s;
    for (int k = 0; k < 8; ++k) s += (h.mask[k] & SG_REL_COMPUTED) ? '1' : '0';
    return s;
}

TEST(HybridRelation, VerticalLinesBecomePoints)
{
    auto line = wkt("MULTILINESTRING Z ((5 5 0, 5 5 10), (1 1 0, 1 1 5), (5 5 2, 5 5 8))");
    ASSERT_NE(line, nullptr);
    SgShape *lines = nullptr, *points = nullptr;
    ASSERT_EQ(SgsShapeMakeHybrid(line.get(), &lines, &points), SG_SUCCESS);
    reltest::ShapePtr own_lines(lines), own_points(points);
    EXPECT_EQ(lines->numpts, 0);
    ASSERT_EQ(points->numpts, 2);
    EXPECT_EQ(points->entity & 0xff, SG_ENTITY_POINT);
    EXPECT_EQ(points->points[0].x, 1001);
    EXPECT_EQ(points->points[1].x, 1005);
    EXPECT_EQ(points->zvalues, nullptr);
}

TEST(HybridRelation, SlotsOfEachKind)
{
    const struct {
        const char* first;
        const char* second;
        const char* slots;  /* computed slots 0 .. 7 */
        int slot;           /* and one of them */
        const char* matrix; /* its matrix */
    } cases[] = {
        // Kind 6, line and area: slot 3 the standing point, slot 6 (true lines) left out.
        {"LINESTRING Z (5 5 0, 5 5 10)", kSquare, "00010000", 3, "0FFFFF212"},
        // Kind 7, area and line.
        {kSquare, "LINESTRING Z (5 0 0, 5 0 10)", "00001000", 4, "FF20F1FF2"},
        // Kind 1, point and line: slot 5 the points.
        {"POINT (5 5)", "LINESTRING Z (5 5 0, 5 5 10)", "00000100", 5, "0FFFFFFF2"},
        // Kind 5, two lines.
        {"LINESTRING Z (5 5 0, 5 5 10)", "LINESTRING Z (6 6 0, 6 6 3)", "00000100", 5, "FF0FFF0F2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " | " + c.second);
        auto a = wkt(c.first), b = wkt(c.second);
        SgHybridRelation h;
        ASSERT_EQ(SgsShapeFindHybridRelation(a.get(), b.get(), &h), SG_SUCCESS);
        EXPECT_EQ(computed_slots(h), c.slots);
        EXPECT_EQ(reltest::de9im(h.matrix[c.slot]), c.matrix);
    }
}

TEST(HybridRelation, Refusals)
{
    auto point = wkt("POINT (5 5)"), sq = wkt(kSquare), nil = wkt("POINT EMPTY");
    SgHybridRelation h;
    EXPECT_EQ(SgsShapeFindHybridRelation(point.get(), sq.get(), &h), SG_INCOMPATIBLE_SHAPES);
    EXPECT_EQ(SgsShapeFindHybridRelation(sq.get(), sq.get(), &h), SG_INCOMPATIBLE_SHAPES);
    EXPECT_EQ(SgsShapeFindHybridRelation(point.get(), point.get(), &h), SG_INCOMPATIBLE_SHAPES);
    EXPECT_EQ(computed_slots(h), "00000000");
    EXPECT_EQ(SgsShapeFindHybridRelation(nil.get(), sq.get(), &h), SG_INVALID_ENTITY_TYPE);
}

/* A line with true line work keeps it in the true-lines piece, rebuilt by the line union. */
TEST(HybridRelation, TrueLinesNeedTheUnion)
{
    auto line = wkt("MULTILINESTRING Z ((5 5 0, 5 5 10), (1 1 0, 3 3 0))");
    auto sq = wkt(kSquare);
    SgShape *lines = nullptr, *points = nullptr;
    const SgStatus st = SgsShapeMakeHybrid(line.get(), &lines, &points);
    reltest::ShapePtr own_lines(lines), own_points(points);
    SgHybridRelation h;
    const SgStatus hst = SgsShapeFindHybridRelation(line.get(), sq.get(), &h);
    if (!kUnionWired) {
        EXPECT_EQ(st, SG_NOT_IMPLEMENTED);
        EXPECT_EQ(lines, nullptr);
        EXPECT_EQ(hst, SG_NOT_IMPLEMENTED);
        return;
    }
    ASSERT_EQ(st, SG_SUCCESS);
    EXPECT_EQ(lines->numpts, 2);
    EXPECT_EQ(points->numpts, 1);
    ASSERT_EQ(hst, SG_SUCCESS);
    EXPECT_EQ(computed_slots(h), "00010010");
    EXPECT_EQ(reltest::de9im(h.matrix[6]), "1FF0FF212");
    EXPECT_EQ(reltest::de9im(h.matrix[3]), "0FFFFF212");
}

} // namespace
