/* The area overlay engine: the three results of overlapping, nested and disjoint areas, holes
 * placed under their shells, the repair bit, sliver faces merged into their neighbours, and
 * the refusals. */
#include <cmath>
#include <random>

#include "overlay_fixtures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/operations/sg_overlay_graph.h"

namespace {

using namespace ovtest;

const char* const kA = "POLYGON((10 10,100 10,100 100,10 100,10 10))";
const char* const kB = "POLYGON((50 50,200 50,200 200,50 200,50 50))";

struct Expect {
    double area;
    int parts;
    int rings;
};

void expect_shape(const SgShape* s, const Expect& e, const char* name)
{
    SCOPED_TRACE(name);
    if (e.rings == 0) {
        EXPECT_EQ(s, nullptr);
        return;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->area, e.area);
    EXPECT_EQ(static_cast<int>(parts_of(s).size()), e.parts);
    EXPECT_EQ(s->entity, e.parts > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    const std::vector<Ring> rings = rings_of(s);
    EXPECT_EQ(static_cast<int>(rings.size()), e.rings);
    double sum = 0;
    for (const Ring& r : rings) sum += signed_area(r);
    EXPECT_DOUBLE_EQ(sum, e.area) << "outer rings counter-clockwise, holes clockwise";
    /* Each part's first ring is its outer ring, larger than each of its holes. */
    for (const Ring& part : parts_of(s)) {
        SgShape view = {};
        view.points = const_cast<P*>(part.data());
        view.numpts = static_cast<int32_t>(part.size());
        const std::vector<Ring> pr = rings_of(&view);
        ASSERT_FALSE(pr.empty());
        EXPECT_GT(signed_area(pr[0]), 0);
        for (size_t i = 1; i < pr.size(); ++i) {
            EXPECT_LT(signed_area(pr[i]), 0);
            EXPECT_LT(-signed_area(pr[i]), signed_area(pr[0]));
        }
    }
}

struct OverlayCase {
    const char* name;
    const char* first;
    const char* second;
    Expect first_only, common, second_only;
};

TEST(AreaOverlay, ResultsOfNestedAndOverlappingAreas)
{
    const OverlayCase cases[] = {
        {"squares overlapping in a corner", kA, kB, {5600, 1, 1}, {2500, 1, 1}, {20000, 1, 1}},
        {"second strictly inside the first", kA, "POLYGON((20 20,30 20,30 30,20 30,20 20))",
         {8000, 1, 2}, {100, 1, 1}, {0, 0, 0}},
        {"first strictly inside the second", "POLYGON((20 20,30 20,30 30,20 30,20 20))", kA,
         {0, 0, 0}, {100, 1, 1}, {8000, 1, 2}},
        {"second inside a hole of the first",
         "POLYGON((10 10,100 10,100 100,10 100,10 10),(30 30,30 80,80 80,80 30,30 30))",
         "POLYGON((40 40,50 40,50 50,40 50,40 40))", {5600, 1, 2}, {0, 0, 0}, {100, 1, 1}},
        {"holed first wholly inside the second",
         "POLYGON((10 10,100 10,100 100,10 100,10 10),(30 30,30 80,80 80,80 30,30 30))",
         "POLYGON((1 1,300 1,300 300,1 300,1 1))", {0, 0, 0}, {5600, 1, 2}, {299 * 299 - 5600, 2, 3}},
        {"identical squares", kA, kA, {0, 0, 0}, {8100, 1, 1}, {0, 0, 0}},
        {"squares sharing a side", kA, "POLYGON((100 10,150 10,150 100,100 100,100 10))",
         {8100, 1, 1}, {0, 0, 0}, {4500, 1, 1}},
        {"a hole crossed by the second",
         "POLYGON((10 10,100 10,100 100,10 100,10 10),(30 30,30 80,80 80,80 30,30 30))",
         "POLYGON((50 40,120 40,120 60,50 60,50 40))", {5200, 1, 1}, {400, 1, 1}, {1000, 2, 2}},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr a = wkt(c.first), b = wkt(c.second);
        ASSERT_TRUE(a && b);
        Result r;
        ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
        expect_shape(r->first_only, c.first_only, "first only");
        expect_shape(r->common, c.common, "common");
        expect_shape(r->second_only, c.second_only, "second only");
    }
}

TEST(AreaOverlay, CornerOverlapPutsTheCrossingsIntoAllThree)
{
    ShapePtr a = wkt(kA), b = wkt(kB);
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
    for (const SgShape* s : {r->first_only, r->common, r->second_only}) {
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(has_vertex(s, {100, 50}));
        EXPECT_TRUE(has_vertex(s, {50, 100}));
        EXPECT_EQ(s->flags & SG_FLAG_NEEDS_CLEAN, 0);
        EXPECT_EQ(s->magic[0], 0) << "bare records";
    }
    EXPECT_TRUE(same_ring(rings_of(r->common)[0], {{50, 50}, {100, 50}, {100, 100}, {50, 100}, {50, 50}}));
    const SgIntEnvelope& e = r->second_only->envelope;
    EXPECT_EQ(e.minx, 50);
    EXPECT_EQ(e.miny, 50);
    EXPECT_EQ(e.maxx, 200);
    EXPECT_EQ(e.maxy, 200);
}

TEST(AreaOverlay, NestedResultsKeepTheRingsInPlace)
{
    ShapePtr a = wkt(kA), b = wkt("POLYGON((20 20,30 20,30 30,20 30,20 20))");
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
    const std::vector<Ring> first = rings_of(r->first_only);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(same_ring(first[0], parts_of(a.get())[0]));
    EXPECT_TRUE(same_ring(first[1], {{20, 20}, {20, 30}, {30, 30}, {30, 20}, {20, 20}})) << "the second's ring reversed";
    EXPECT_TRUE(same_ring(rings_of(r->common)[0], parts_of(b.get())[0]));
}

TEST(AreaOverlay, HoledFirstInsideSecondMakesItsHoleASecondOnlyPart)
{
    ShapePtr a = wkt("POLYGON((10 10,100 10,100 100,10 100,10 10),(30 30,30 80,80 80,80 30,30 30))");
    ShapePtr b = wkt("POLYGON((1 1,300 1,300 300,1 300,1 1))");
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
    const std::vector<Ring> parts = parts_of(r->second_only);
    ASSERT_EQ(parts.size(), 2u);
    const std::vector<Ring> rings = rings_of(r->second_only);
    EXPECT_TRUE(same_ring(rings[0], parts_of(b.get())[0]));
    EXPECT_TRUE(same_ring(rings[1], {{10, 10}, {10, 100}, {100, 100}, {100, 10}, {10, 10}})) << "A's shell as a hole";
    EXPECT_TRUE(same_ring(rings[2], {{30, 30}, {80, 30}, {80, 80}, {30, 80}, {30, 30}})) << "A's hole as a part";
}

TEST(AreaOverlay, DisjointEnvelopesGiveCopiesWithoutStaging)
{
    ShapePtr a = wkt(kA), b = wkt("POLYGON((300 300,400 300,400 400,300 400,300 300))");
    /* Staging would clear a multipart bit that a one-part shape carries. */
    a->entity |= SG_ENTITY_MULTIPART;
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
    EXPECT_EQ(a->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_EQ(r->common, nullptr);
    ASSERT_NE(r->first_only, nullptr);
    ASSERT_NE(r->second_only, nullptr);
    EXPECT_NE(r->first_only->points, a->points);
    EXPECT_EQ(r->first_only->coordref, a->coordref) << "the copy refers to the input's coordinate reference";
    EXPECT_EQ(r->first_only->numpts, a->numpts);
    EXPECT_TRUE(same_ring(parts_of(r->second_only)[0], parts_of(b.get())[0]));
    /* Envelopes that only touch go through the engine: the shared side is a boundary. */
    ShapePtr c = wkt("POLYGON((100 100,150 100,150 150,100 150,100 100))");
    Result t;
    ASSERT_EQ(SgsOverlay(a.get(), c.get(), &t, 0.5, 1e12), SG_SUCCESS);
    EXPECT_EQ(a->entity, SG_ENTITY_AREA) << "staged";
    EXPECT_EQ(t->common, nullptr);
    ASSERT_NE(t->first_only, nullptr);
    EXPECT_DOUBLE_EQ(t->first_only->area, 8100);
}

TEST(AreaOverlay, PartsTouchingAtAVertexInsideTheFirstLeaveOneHole)
{
    /* The second's two parts touch each other at a vertex: their rings are cut into edges, and
     * the face around them, inside the first, is traced as one hole through that vertex. */
    ShapePtr a = wkt(kA);
    ShapePtr b = wkt("MULTIPOLYGON(((20 20,40 20,40 40,20 40,20 20)),((40 40,60 40,60 60,40 60,40 40)))");
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
    ASSERT_NE(r->first_only, nullptr);
    ASSERT_NE(r->common, nullptr);
    EXPECT_EQ(r->second_only, nullptr);
    EXPECT_DOUBLE_EQ(r->first_only->area, 8100 - 800);
    EXPECT_DOUBLE_EQ(r->common->area, 800);
    EXPECT_EQ(parts_of(r->first_only).size(), 1u);
    EXPECT_EQ(parts_of(r->common).size(), 2u);
    /* Both results are valid as they stand: nothing was reversed, nothing needs repair. */
    for (const SgShape* s : {r->first_only, r->common}) {
        EXPECT_EQ(s->flags & SG_FLAG_NEEDS_CLEAN, 0);
        ShapePtr copy = empty_shape();
        ASSERT_EQ(SgsShapeDuplicate(s, copy.get()), SG_SUCCESS);
        EXPECT_EQ(SgsShapeVerify(copy.get()), SG_SUCCESS);
        EXPECT_DOUBLE_EQ(SgsShapeArea(copy.get()), s->area);
    }
}

/* Thin triangles: 1e12 long and 1 high, so (longer side)^2 / area is 2e12. */
const char* const kThinCommonFirst = "POLYGON((11 11,1000000000011 12,1000000000011 1000,11 1000,11 11))";
const char* const kThinCommonSecond = "POLYGON((11 1,1000000000011 1,1000000000011 12,11 12,11 1))";
const char* const kThin = "POLYGON((11 11,1000000000011 11,1000000000011 12,11 11))";

TEST(AreaOverlay, SliversMergeIntoTheirNeighbours)
{
    /* The common face is the thin triangle (11 11), (1e12+11 12), (11 12): too long for its
     * area, it joins the second only part and the first's long edge goes. */
    ShapePtr a = wkt(kThinCommonFirst), b = wkt(kThinCommonSecond);
    const double l = 1e12;
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
    EXPECT_EQ(r->common, nullptr);
    ASSERT_NE(r->first_only, nullptr);
    ASSERT_NE(r->second_only, nullptr);
    EXPECT_DOUBLE_EQ(r->first_only->area, l * 988);
    EXPECT_TRUE(has_vertex(r->first_only, {11, 12}));
    EXPECT_DOUBLE_EQ(r->second_only->area, l * 11);
    /* With a looser elongation the triangle is the common part. */
    Result keep;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &keep, 0.5, 1e13), SG_SUCCESS);
    ASSERT_NE(keep->common, nullptr);
    EXPECT_DOUBLE_EQ(keep->common->area, l / 2);
    EXPECT_DOUBLE_EQ(keep->first_only->area, l * 988);
    ASSERT_NE(keep->second_only, nullptr);
    EXPECT_DOUBLE_EQ(keep->second_only->area, l * 10.5) << "no grid point lies inside the triangle";
    EXPECT_EQ(rings_of(keep->second_only).size(), 1u);
    /* A face under the minimum area goes the same way. */
    ShapePtr c = wkt(kA), d = wkt(kB);
    Result small;
    ASSERT_EQ(SgsOverlay(c.get(), d.get(), &small, 3000, 1e12), SG_SUCCESS);
    EXPECT_EQ(small->common, nullptr);
    ASSERT_NE(small->first_only, nullptr);
    ASSERT_NE(small->second_only, nullptr);
    EXPECT_DOUBLE_EQ(small->first_only->area, 5600);
    EXPECT_DOUBLE_EQ(small->second_only->area, 22500);
}

TEST(AreaOverlay, SliverBoundedByTheSecondShapeSurvives)
{
    ShapePtr a = wkt(kThin), b = wkt(kThin);
    Result r;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_SUCCESS);
    ASSERT_NE(r->common, nullptr);
    EXPECT_DOUBLE_EQ(r->common->area, 5e11);
    EXPECT_EQ(r->first_only, nullptr);
    EXPECT_EQ(r->second_only, nullptr);
}

TEST(AreaOverlay, AllSliversIsAnError)
{
    /* Two thin triangles of the first touch at a vertex (so they are cut into edges); the
     * second meets neither. Every face is a sliver of the first alone. */
    ShapePtr a = wkt("MULTIPOLYGON(((11 11,1000000000011 11,1000000000011 12,11 11)),"
                     "((1000000000011 12,2000000000011 12,2000000000011 13,1000000000011 12)))");
    ShapePtr b = wkt("POLYGON((1000000001000 1,1000000002000 1,1000000002000 11,1000000001000 11,1000000001000 1))");
    ASSERT_TRUE(a && b);
    Result r;
    EXPECT_EQ(SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12), SG_OVERLAY_ALL_SLIVERS);
    EXPECT_EQ(r->block, nullptr);
    /* Under the elongation limit they are the first only part. */
    Result keep;
    ASSERT_EQ(SgsOverlay(a.get(), b.get(), &keep, 0.5, 1e13), SG_SUCCESS);
    ASSERT_NE(keep->first_only, nullptr);
    EXPECT_DOUBLE_EQ(keep->first_only->area, 1e12);
}

/* Two stars of n spikes, radius 1e4 (1 + 0.02 sin 37a + 0.3 U(-1, 1)), the second's centre
 * (3000, 2000) away: their sides cross at small angles so often that rounded crossings
 * crowd, and on this grid the graph folds (SgsOverlay and SgsUnionAreas answer SG_NO_RESULT)
 * until the sides are also cut at the rounded crossings they pass near. With a shared side,
 * two vertices of the second are moved onto the ends of a side of the first where they fit
 * between the second's neighbouring spikes: the side, crossed by others, is cut in both. */
std::pair<ShapePtr, ShapePtr> folding_stars(bool shared_side)
{
    constexpr int n = 500;
    constexpr double cx = 1e7, cy = 1e7, dx = 3000, dy = 2000;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const auto star = [&](double x, double y) {
        Ring r;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, radius = 1e4 * (1 + 0.02 * std::sin(37 * a) + 0.3 * u(rng));
            r.push_back({std::llround(x + radius * std::cos(a)), std::llround(y + radius * std::sin(a))});
        }
        r.push_back(r.front());
        return r;
    };
    const Ring a = star(cx, cy);
    Ring b = star(cx + dx, cy + dy);
    /* The angle of a point around the second's centre, as a vertex position of the second. */
    const auto position = [&](const P& p) {
        const double t = std::atan2(static_cast<double>(p.y) - (cy + dy), static_cast<double>(p.x) - (cx + dx));
        return (t < 0 ? t + 2 * M_PI : t) * n / (2 * M_PI);
    };
    bool moved = !shared_side;
    for (int i = n / 8; !moved && i < n / 4; ++i) {
        const double p0 = position(a[i]), p1 = position(a[i + 1]);
        const int j = static_cast<int>(std::floor(p0));
        if (j < 1 || j + 2 >= n || !(j < p0 && p0 < p1 && p1 < j + 2)) continue;
        b[j] = a[i], b[j + 1] = a[i + 1];
        moved = true;
    }
    EXPECT_TRUE(moved);
    ShapePtr first = from_points(SG_ENTITY_AREA, {a}), second = from_points(SG_ENTITY_AREA, {b});
    EXPECT_EQ(SgsShapeVerify(first.get()), SG_SUCCESS);
    EXPECT_EQ(SgsShapeVerify(second.get()), SG_SUCCESS);
    return {std::move(first), std::move(second)};
}

bool same_points(const SgShape* a, const SgShape* b)
{
    if (!a || !b) return a == b;
    return a->numpts == b->numpts && a->entity == b->entity &&
           std::equal(a->points, a->points + a->numpts, b->points,
                      [](const P& p, const P& q) { return p.x == q.x && p.y == q.y; });
}

/* The snapped attempt after a folded graph starts from the segment tests the first attempt
 * kept: it must answer exactly as a snapped engine run that makes them itself, also where
 * sides are shared (pairs of identical segments are part of what is kept). */
TEST(AreaOverlay, SnappedAttemptFromKeptSegmentTestsAnswersAsAFreshOne)
{
    for (bool shared_side : {false, true}) {
        SCOPED_TRACE(shared_side ? "with a shared side" : "stars");
        auto [a, b] = folding_stars(shared_side);
        ASSERT_TRUE(a && b);
        {
            Result plain;
            ASSERT_EQ(SgsOverlay(a.get(), b.get(), &plain, 0.5, 1e12), SG_NO_RESULT) << "the graph no longer folds";
        }
        Result fresh;
        ASSERT_EQ(SgsOverlaySnapped(a.get(), b.get(), &fresh, 0.5, 1e12), SG_SUCCESS);
        sgov::KeptSegmentTests kept;
        {
            Result plain;
            ASSERT_EQ(sgov::overlay_areas(a.get(), b.get(), &plain, 0.5, 1e12, false, &kept), SG_NO_RESULT);
        }
        ASSERT_TRUE(kept.tests);
        EXPECT_FALSE(kept.tests->splits.empty());
        EXPECT_EQ(kept.tests->shared.empty(), !shared_side);
        Result again;
        ASSERT_EQ(sgov::overlay_areas(a.get(), b.get(), &again, 0.5, 1e12, true, &kept), SG_SUCCESS);
        EXPECT_TRUE(same_points(again->first_only, fresh->first_only));
        EXPECT_TRUE(same_points(again->common, fresh->common));
        EXPECT_TRUE(same_points(again->second_only, fresh->second_only));

        /* The union engine likewise. */
        const auto result = [] {
            ShapePtr u = empty_shape();
            EXPECT_EQ(SgsShapeAllocate(u.get(), 16, 0, 0), SG_SUCCESS);
            return u;
        };
        ShapePtr plain_union = result(), fresh_union = result(), kept_union = result();
        ASSERT_EQ(SgsUnionAreas(a.get(), b.get(), plain_union.get()), SG_NO_RESULT);
        ASSERT_EQ(SgsUnionAreasSnapped(a.get(), b.get(), fresh_union.get()), SG_SUCCESS);
        sgov::KeptSegmentTests kept_by_union;
        ASSERT_EQ(sgov::unite_areas(a.get(), b.get(), kept_union.get(), false, &kept_by_union), SG_NO_RESULT);
        kept_union->numpts = 0;
        ASSERT_EQ(sgov::unite_areas(a.get(), b.get(), kept_union.get(), true, &kept_by_union), SG_SUCCESS);
        EXPECT_TRUE(same_points(kept_union.get(), fresh_union.get()));
    }
}

/* Kept segment tests are used only on the operands they were made on: an operand moved in
 * place (its arrays and counts the same, as rescaling leaves them) is tested afresh. */
TEST(AreaOverlay, KeptSegmentTestsOfOtherOperandsAreNotUsed)
{
    auto [a, b] = folding_stars(false);
    ASSERT_TRUE(a && b);
    sgov::KeptSegmentTests kept;
    {
        Result plain;
        ASSERT_EQ(sgov::overlay_areas(a.get(), b.get(), &plain, 0.5, 1e12, false, &kept), SG_NO_RESULT);
    }
    ASSERT_TRUE(kept.tests);
    for (int32_t i = 0; i < b->numpts; ++i) b->points[i].x += 1000;
    b->envelope.minx += 1000, b->envelope.maxx += 1000;
    Result fresh, again;
    const SgStatus st = SgsOverlaySnapped(a.get(), b.get(), &fresh, 0.5, 1e12);
    ASSERT_EQ(sgov::overlay_areas(a.get(), b.get(), &again, 0.5, 1e12, true, &kept), st);
    EXPECT_TRUE(same_points(again->first_only, fresh->first_only));
    EXPECT_TRUE(same_points(again->common, fresh->common));
    EXPECT_TRUE(same_points(again->second_only, fresh->second_only));
    EXPECT_GT(fresh->common ? fresh->common->area : 0.0, 0.0);
}

TEST(AreaOverlay, Refusals)
{
    ShapePtr a = wkt(kA), line = wkt("LINESTRING(1 1,5 5)");
    SgShape bare = {};
    Result r;
    EXPECT_EQ(SgsOverlay(nullptr, a.get(), &r, 0.5, 1e12), SG_INVALID_POINTER);
    EXPECT_EQ(SgsOverlay(a.get(), a.get(), nullptr, 0.5, 1e12), SG_INVALID_POINTER);
    EXPECT_EQ(SgsOverlay(a.get(), &bare, &r, 0.5, 1e12), SG_INVALID_POINTER);
    EXPECT_EQ(SgsOverlay(a.get(), line.get(), &r, 0.5, 1e12), SG_INVALID_ENTITY_TYPE);
    SgsFreeOverlay(nullptr);
    void* none = nullptr;
    SgsFreeOverlay(&none);
}

} // namespace
