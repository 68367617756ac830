/* Line overlay engine and point union: shared and one-sided stretches of two lines, crossing
 * and touching points, lines in three dimensions, measures at the cuts, zero-length segments,
 * and the merge of two point sets. */
#include <algorithm>
#include <random>
#include <string>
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
    if (s && made) { EXPECT_EQ(s->entity, SG_ENTITY_LINE); }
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

/* A zigzag's long closing edge and one of its teeth, on a grid of 1e7 units per unit with the
 * false origin -45035996.0495 (coordinates near 2^48.7): teeth: the zigzag's vertex count,
 * tooth: the index of the tooth's first vertex. The listed teeth cross the edge within a
 * thirty-second of a unit of a half unit, where the crossing computed from the edge and from
 * the tooth once fell on grid points a unit apart. */
struct EdgeAndTooth {
    int teeth, tooth;
};

P fine_grid(int i) { return {static_cast<int64_t>((i + 45035996.0495) * 1e7 + 0.5), static_cast<int64_t>(((i % 2) + 45035996.0495) * 1e7 + 0.5)}; }

/* Whether p is the crossing of segments a and b rounded to the grid: within half a unit of
 * the exact crossing in x and in y, decided in integers. */
bool rounded_crossing(const P* a, const P* b, P p)
{
    using wide = __int128;
    const wide dx = a[1].x - a[0].x, dy = a[1].y - a[0].y, ex = b[0].x - b[1].x, ey = b[0].y - b[1].y;
    const wide wx = b[0].x - a[0].x, wy = b[0].y - a[0].y;
    wide det = dx * ey - dy * ex, nt = wx * ey - wy * ex;
    if (det < 0) det = -det, nt = -nt;
    /* exact crossing: a0 + nt * d / det; |2 (p - a0) det - 2 nt d| <= det */
    const wide ox = 2 * ((p.x - a[0].x) * det - nt * dx), oy = 2 * ((p.y - a[0].y) * det - nt * dy);
    return (ox < 0 ? -ox : ox) <= det && (oy < 0 ? -oy : oy) <= det;
}

TEST(LineOverlay, CrossingDoesNotDependOnWhichLineASegmentComesFrom)
{
    std::vector<EdgeAndTooth> cases = {{28000, 10848}, {27990, 6283}, {27990, 11881}, {27994, 5015},
                                       {8288, 176},    {7262, 241},   {7456, 576}};
    std::mt19937 rng(60);
    for (int k = 0; k < 200; ++k) {
        const int teeth = 2 * std::uniform_int_distribution<int>(50, 50000)(rng); /* the edge from a top vertex */
        cases.push_back({teeth, std::uniform_int_distribution<int>(0, teeth - 3)(rng)});
    }
    for (const EdgeAndTooth& c : cases) {
        SCOPED_TRACE(std::to_string(c.teeth) + " teeth, tooth " + std::to_string(c.tooth));
        const P edge[2] = {fine_grid(c.teeth - 1), fine_grid(0)};
        const P tooth[2] = {fine_grid(c.tooth), fine_grid(c.tooth + 1)};
        /* Either segment first, each in either direction: one crossing point. */
        std::vector<P> found;
        for (int order = 0; order < 8; ++order) {
            const P* s1 = order & 1 ? tooth : edge;
            const P* s2 = order & 1 ? edge : tooth;
            Ring r1 = {s1[0], s1[1]}, r2 = {s2[0], s2[1]};
            if (order & 2) std::swap(r1[0], r1[1]);
            if (order & 4) std::swap(r2[0], r2[1]);
            ShapePtr a = from_points(SG_ENTITY_LINE, {r1}), b = from_points(SG_ENTITY_LINE, {r2});
            Result r;
            SgShape* crossings = nullptr;
            ASSERT_EQ(SgsLinearOverlay(a.get(), b.get(), &r, &crossings), SG_SUCCESS);
            ASSERT_NE(crossings, nullptr);
            ASSERT_EQ(crossings->numpts, 1);
            found.push_back(crossings->points[0]);
        }
        for (const P& p : found) EXPECT_TRUE(p.x == found[0].x && p.y == found[0].y) << p.x << " " << p.y;
        EXPECT_TRUE(rounded_crossing(edge, tooth, found[0])) << found[0].x << " " << found[0].y;
        /* The two segments as one line overlaid with itself, as a line is cut at its
         * crossings: the crossing is one vertex of both. */
        ShapePtr line = from_points(SG_ENTITY_LINE, {{tooth[0], tooth[1], edge[0], edge[1]}});
        ShapePtr copy = from_points(SG_ENTITY_LINE, {{tooth[0], tooth[1], edge[0], edge[1]}});
        Result self;
        SgShape* crossings = nullptr;
        ASSERT_EQ(SgsLinearOverlay(line.get(), copy.get(), &self, &crossings), SG_SUCCESS);
        ASSERT_NE(self->common, nullptr);
        Ring vertices(self->common->points, self->common->points + self->common->numpts);
        vertices.erase(std::remove_if(vertices.begin(), vertices.end(), [](P p) { return p.x == -1 && p.y == 0; }),
                       vertices.end());
        std::sort(vertices.begin(), vertices.end(), [](P p, P q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
        vertices.erase(std::unique(vertices.begin(), vertices.end(), [](P p, P q) { return p.x == q.x && p.y == q.y; }),
                       vertices.end());
        EXPECT_EQ(vertices.size(), 5u) << "four ends and the crossing";
        EXPECT_TRUE(std::binary_search(vertices.begin(), vertices.end(), found[0],
                                       [](P p, P q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }));
    }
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
