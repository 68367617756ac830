/* Line overlay engine and point union: shared and one-sided stretches of two lines, crossing
 * and touching points, lines in three dimensions, measures at the cuts, zero-length segments,
 * and the merge of two point sets. */
#include <vector>

#include "overlay_fixtures.h"

namespace {

using namespace ovtest;

bool same_points(const Ring& a, const Ring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const P& p, const P& q) {
               return p.x == q.x && p.y == q.y;
           });
}

std::vector<Ring> pieces(const SgShape* s) { return s ? parts_of(s) : std::vector<Ring>{}; }

/* made: the engine built the shape (entity type line), rather than copying an input. */
void expect_parts(const SgShape* s, const std::vector<Ring>& want, const char* what, bool made = true)
{
    SCOPED_TRACE(what);
    const std::vector<Ring> got = pieces(s);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same_points(got[i], want[i])) << "part " << i;
    if (s && made) EXPECT_EQ(s->entity, SG_ENTITY_LINE);
}

struct LineCase {
    const char* name;
    const char* first;
    const char* second;
    std::vector<Ring> common, first_only, second_only;
    Ring crossings;
};

TEST(LineOverlay, SharedAndOneSidedStretches)
{
    const LineCase cases[] = {
        {"collinear, overlapping in part", "LINESTRING(1 1,11 1)", "LINESTRING(6 1,16 1)", {{{6, 1}, {11, 1}}},
         {{{1, 1}, {6, 1}}}, {{{11, 1}, {16, 1}}}, {}},
        {"identical", "LINESTRING(1 1,5 5,11 1)", "LINESTRING(1 1,5 5,11 1)", {{{1, 1}, {5, 5}, {11, 1}}}, {}, {}, {}},
        {"the same line run the other way", "LINESTRING(1 1,5 5,11 1)", "LINESTRING(11 1,5 5,1 1)",
         {{{1, 1}, {5, 5}, {11, 1}}}, {}, {}, {}},
        {"crossing once", "LINESTRING(1 6,11 6)", "LINESTRING(6 1,6 11)", {}, {{{1, 6}, {6, 6}, {11, 6}}},
         {{{6, 1}, {6, 6}, {6, 11}}}, {{6, 6}}},
        {"an end touching the other's inside", "LINESTRING(1 6,6 6)", "LINESTRING(6 1,6 11)", {}, {{{1, 6}, {6, 6}}},
         {{{6, 1}, {6, 6}, {6, 11}}}, {{6, 6}}},
        {"sharing an end vertex only", "LINESTRING(1 1,6 6)", "LINESTRING(6 6,11 1)", {}, {{{1, 1}, {6, 6}}},
         {{{6, 6}, {11, 1}}}, {{6, 6}}},
        {"second inside the first", "LINESTRING(1 1,21 1)", "LINESTRING(6 1,11 1)", {{{6, 1}, {11, 1}}},
         {{{1, 1}, {6, 1}}, {{11, 1}, {21, 1}}}, {}, {}},
        {"first inside the second", "LINESTRING(6 1,11 1)", "LINESTRING(1 1,21 1)", {{{6, 1}, {11, 1}}}, {},
         {{{1, 1}, {6, 1}}, {{11, 1}, {21, 1}}}, {}},
        {"a shared stretch between two bends", "LINESTRING(1 1,5 5,15 5,20 1)", "LINESTRING(3 9,5 5,15 5,17 9)",
         {{{5, 5}, {15, 5}}}, {{{1, 1}, {5, 5}}, {{15, 5}, {20, 1}}}, {{{3, 9}, {5, 5}}, {{15, 5}, {17, 9}}}, {}},
        {"a part that meets nothing", "MULTILINESTRING((1 1,11 1),(1 20,11 20))", "LINESTRING(6 1,16 1)",
         {{{6, 1}, {11, 1}}}, {{{1, 1}, {6, 1}}, {{1, 20}, {11, 20}}}, {{{11, 1}, {16, 1}}}, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr a = wkt(c.first), b = wkt(c.second);
        Result r;
        SgShape* crossings = reinterpret_cast<SgShape*>(1);
        ASSERT_EQ(SgsLinearOverlay(a.get(), b.get(), &r, &crossings), SG_SUCCESS);
        expect_parts(r->common, c.common, "common");
        expect_parts(r->first_only, c.first_only, "first only");
        expect_parts(r->second_only, c.second_only, "second only");
        if (c.crossings.empty()) {
            EXPECT_EQ(crossings, nullptr);
            continue;
        }
        ASSERT_NE(crossings, nullptr);
        EXPECT_EQ(crossings->entity, c.crossings.size() > 1 ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : SG_ENTITY_POINT);
        EXPECT_TRUE(same_points(Ring(crossings->points, crossings->points + crossings->numpts), c.crossings));
    }
}

TEST(LineOverlay, ThreeDimensions)
{
    /* Meeting in x and y at different heights: no crossing when both have z. */
    ShapePtr a = wkt("LINESTRING Z (1 6 1,11 6 1)"), b = wkt("LINESTRING Z (6 1 5,6 11 5)");
    Result r;
    SgShape* crossings = nullptr;
    ASSERT_EQ(SgsLinearOverlay(a.get(), b.get(), &r, &crossings), SG_SUCCESS);
    EXPECT_EQ(crossings, nullptr);
    EXPECT_EQ(r->common, nullptr);
    expect_parts(r->first_only, {{{1, 6}, {11, 6}}}, "untouched first", false);
    ASSERT_NE(r->first_only->zvalues, nullptr);
    /* One without z: they cross, and the crossing takes the first line's height there. */
    ShapePtr flat = wkt("LINESTRING(6 1,6 11)");
    Result p;
    ASSERT_EQ(SgsLinearOverlay(a.get(), flat.get(), &p, &crossings), SG_SUCCESS);
    ASSERT_NE(crossings, nullptr);
    EXPECT_EQ(crossings->points[0].x, 6);
    EXPECT_EQ(crossings->zvalues[0], 1);
    /* At the same height they cross in 3D. */
    ShapePtr level = wkt("LINESTRING Z (6 1 0,6 11 2)");
    Result q;
    ASSERT_EQ(SgsLinearOverlay(a.get(), level.get(), &q, &crossings), SG_SUCCESS);
    ASSERT_NE(crossings, nullptr);
    EXPECT_EQ(crossings->zvalues[0], 1);
    expect_parts(q->first_only, {{{1, 6}, {6, 6}, {11, 6}}}, "cut first");
    /* Shared in the plane, apart in height: two lines, nothing common. */
    ShapePtr over = wkt("LINESTRING Z (1 6 9,11 6 9)");
    Result o;
    ASSERT_EQ(SgsLinearOverlay(a.get(), over.get(), &o, &crossings), SG_SUCCESS);
    EXPECT_EQ(o->common, nullptr);
    ShapePtr same = wkt("LINESTRING Z (1 6 1,11 6 1)");
    Result s;
    ASSERT_EQ(SgsLinearOverlay(a.get(), same.get(), &s, &crossings), SG_SUCCESS);
    expect_parts(s->common, {{{1, 6}, {11, 6}}}, "same height");
}

TEST(LineOverlay, ZeroLengthSegmentAtTheOtherLinesEnd)
{
    ShapePtr a = from_points(SG_ENTITY_LINE, {{{1, 1}, {11, 1}}});
    ShapePtr b = from_points(SG_ENTITY_LINE, {{{11, 1}, {11, 1}, {11, 5}}});
    Result r;
    SgShape* crossings = nullptr;
    ASSERT_EQ(SgsLinearOverlay(a.get(), b.get(), &r, &crossings), SG_SUCCESS);
    /* In the plane the zero-length segment is shared: it leaves the second's own stretch. */
    expect_parts(r->second_only, {{{11, 1}, {11, 5}}}, "second only");
    expect_parts(r->first_only, {{{1, 1}, {11, 1}}}, "first only");
    ASSERT_NE(crossings, nullptr);
    EXPECT_TRUE(same_points(Ring(crossings->points, crossings->points + crossings->numpts), {{11, 1}}));
    /* In 3D the same pair is an integrity error. */
    ASSERT_EQ(SgsShapeAllocate(a.get(), 2, 1, 0), SG_SUCCESS);
    ASSERT_EQ(SgsShapeAllocate(b.get(), 3, 1, 0), SG_SUCCESS);
    Result t;
    EXPECT_EQ(SgsLinearOverlay(a.get(), b.get(), &t, &crossings), SG_SHAPE_INTEGRITY_ERROR);
    EXPECT_EQ(t->block, nullptr);
    EXPECT_EQ(crossings, nullptr);
}

TEST(LineOverlay, MeasuresAtTheCuts)
{
    ShapePtr a = wkt("LINESTRING M (1 6 0,11 6 100)"), b = wkt("LINESTRING M (6 1 7,6 11 7)");
    Result r;
    SgShape* crossings = nullptr;
    ASSERT_EQ(SgsLinearOverlay(a.get(), b.get(), &r, &crossings), SG_SUCCESS);
    ASSERT_NE(r->first_only, nullptr);
    ASSERT_NE(r->first_only->mvalues, nullptr);
    EXPECT_EQ(r->first_only->mvalues[1], 50);
    ASSERT_NE(crossings, nullptr);
    EXPECT_EQ(crossings->mvalues[0], 50);
    EXPECT_EQ(r->second_only->mvalues[1], 7);
    /* A segment with one end unmeasured: its cut has no measure. */
    a->mvalues[1] = -1;
    Result n;
    ASSERT_EQ(SgsLinearOverlay(a.get(), b.get(), &n, &crossings), SG_SUCCESS);
    EXPECT_EQ(n->first_only->mvalues[1], -1);
}

TEST(LineOverlay, DisjointAndUntouchedLinesAreCopied)
{
    ShapePtr a = wkt("LINESTRING M (1 1 1,5 5 2)"), far = wkt("LINESTRING(50 50,60 60)"), near = wkt("LINESTRING(1 3,3 5)");
    for (SgShape* b : {far.get(), near.get()}) {
        Result r;
        SgShape* crossings = nullptr;
        ASSERT_EQ(SgsLinearOverlay(a.get(), b, &r, &crossings), SG_SUCCESS);
        EXPECT_EQ(r->common, nullptr);
        EXPECT_EQ(crossings, nullptr);
        ASSERT_NE(r->first_only, nullptr);
        ASSERT_NE(r->second_only, nullptr);
        EXPECT_NE(r->first_only->points, a->points);
        EXPECT_EQ(r->first_only->mvalues[1], 2);
        EXPECT_EQ(r->second_only->numpts, b->numpts);
    }
}

TEST(LineOverlay, Refusals)
{
    ShapePtr line = wkt("LINESTRING(1 1,5 5)"), area = wkt("POLYGON((1 1,5 1,5 5,1 1))");
    Result r;
    SgShape* crossings = nullptr;
    EXPECT_EQ(SgsLinearOverlay(nullptr, line.get(), &r, &crossings), SG_INVALID_POINTER);
    EXPECT_EQ(SgsLinearOverlay(line.get(), line.get(), nullptr, &crossings), SG_INVALID_POINTER);
    EXPECT_EQ(SgsLinearOverlay(line.get(), area.get(), &r, &crossings), SG_INVALID_ENTITY_TYPE);
}

TEST(PointUnion, SortedWithoutRepeats)
{
    ShapePtr a = wkt("MULTIPOINT((3 3),(1 1))"), b = wkt("MULTIPOINT((1 1),(2 2))");
    ShapePtr out = empty_shape();
    ASSERT_EQ(SgsShapeAllocate(out.get(), 4, 0, 0), SG_SUCCESS);
    ASSERT_EQ(SgsPointUnion(a.get(), b.get(), out.get()), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_POINT | SG_ENTITY_MULTIPART);
    EXPECT_TRUE(same_points(Ring(out->points, out->points + out->numpts), {{1, 1}, {2, 2}, {3, 3}}));
    /* z is kept only when both have it; points differing in z stay apart. */
    ShapePtr za = wkt("MULTIPOINT Z((1 1 5),(1 1 6))"), zb = wkt("POINT Z(1 1 5)");
    ShapePtr zout = empty_shape();
    ASSERT_EQ(SgsPointUnion(za.get(), zb.get(), zout.get()), SG_SUCCESS);
    ASSERT_EQ(zout->numpts, 2);
    ASSERT_NE(zout->zvalues, nullptr);
    EXPECT_EQ(zout->zvalues[0], 5);
    EXPECT_EQ(zout->zvalues[1], 6);
    ShapePtr one = empty_shape();
    ASSERT_EQ(SgsPointUnion(za.get(), b.get(), one.get()), SG_SUCCESS);
    EXPECT_EQ(one->numpts, 2) << "without z on both, (1 1 5) and (1 1 6) are one point";
    ShapePtr single = empty_shape();
    ASSERT_EQ(SgsPointUnion(zb.get(), zb.get(), single.get()), SG_SUCCESS);
    EXPECT_EQ(single->entity, SG_ENTITY_POINT);
    ShapePtr line = wkt("LINESTRING(1 1,5 5)");
    EXPECT_EQ(SgsPointUnion(a.get(), line.get(), out.get()), SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(SgsPointUnion(nullptr, b.get(), out.get()), SG_INVALID_POINTER);
    SgShape empty = {};
    empty.entity = SG_ENTITY_POINT;
    EXPECT_EQ(SgsPointUnion(&empty, &empty, out.get()), SG_SHAPE_INTEGRITY_ERROR);
}

} // namespace
