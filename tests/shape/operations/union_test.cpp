/* The area union engine: overlapping, adjacent, nested and disjoint areas, holes that the
 * other area covers, z and m of the result, and a result whose arrays are too small. */
#include "overlay_fixtures.h"

namespace {

using namespace ovtest;

// With kB this gives a known overlap: 90 x 90 = 8100 and 150 x 150 = 22500 share the square from
// 50 to 100, 2500, so the union is 8100 + 22500 - 2500 = 28100.
const char* const kA = "POLYGON((10 10,100 10,100 100,10 100,10 10))";
const char* const kB = "POLYGON((50 50,200 50,200 200,50 200,50 50))";

/* A result shape with room for one point, as the tests below grow it. */
ShapePtr small_result(bool z = false, bool m = false)
{
    ShapePtr s = empty_shape();
    EXPECT_EQ(SgsShapeAllocate(s.get(), 1, z, m), SG_SUCCESS);
    return s;
}

// The expected points count the closing point of each ring, and one more entry between two parts:
// two separate squares make 5 + 1 + 5 = 11. A hole adds its ring without such an entry, so a shell
// with one hole is 5 + 5 = 10.
struct UnionCase {
    const char* name;
    const char* first;
    const char* second;
    double area;
    int parts, rings, points;
};

TEST(AreaUnion, ResultsOfOverlappingNestedAndAdjacentAreas)
{
    // In the case covered in part, the hole is 50 x 50 = 2500 and the other area fills x 30 to 50
    // of it, 1000, which leaves a hole of 1500.
    const UnionCase cases[] = {
        {"squares sharing a side", "POLYGON((1 1,11 1,11 11,1 11,1 1))", "POLYGON((11 1,21 1,21 11,11 11,11 1))", 200, 1, 1, 7},
        {"squares overlapping in a corner", kA, kB, 28100, 1, 1, 9},
        {"second inside the first", kA, "POLYGON((20 20,30 20,30 30,20 30,20 20))", 8100, 1, 1, 5},
        {"first inside the second", "POLYGON((20 20,30 20,30 30,20 30,20 20))", kA, 8100, 1, 1, 5},
        {"identical", kA, kA, 8100, 1, 1, 5},
        {"a hole the other covers", "POLYGON((10 10,100 10,100 100,10 100,10 10),(30 30,30 80,80 80,80 30,30 30))",
         "POLYGON((20 20,90 20,90 90,20 90,20 20))", 8100, 1, 1, 5},
        {"a hole the other covers in part",
         "POLYGON((10 10,100 10,100 100,10 100,10 10),(30 30,30 80,80 80,80 30,30 30))",
         "POLYGON((20 20,50 20,50 90,20 90,20 20))", 8100 - 1500, 1, 2, 10},
        {"an area in the other's hole",
         "POLYGON((10 10,100 10,100 100,10 100,10 10),(30 30,30 80,80 80,80 30,30 30))",
         "POLYGON((40 40,50 40,50 50,40 50,40 40))", 5600 + 100, 2, 3, 16},
        {"touching at a corner", kA, "POLYGON((100 100,150 100,150 150,100 150,100 100))", 8100 + 2500, 2, 2, 11},
    };
    for (const UnionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is made anew for each case, so the union has to grow it from one point every
        // time.
        ShapePtr a = wkt(c.first), b = wkt(c.second), r = small_result();
        ASSERT_EQ(SgsUnionAreas(a.get(), b.get(), r.get()), SG_SUCCESS);
        EXPECT_DOUBLE_EQ(r->area, c.area);
        EXPECT_EQ(static_cast<int>(parts_of(r.get()).size()), c.parts);
        EXPECT_EQ(static_cast<int>(rings_of(r.get()).size()), c.rings);
        EXPECT_EQ(r->numpts, c.points);
        EXPECT_EQ(r->entity, c.parts > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
        // The signed areas add up to the net area only if holes wind against their shells; a hole
        // wound like its shell would be added instead of taken off.
        double sum = 0;
        for (const Ring& ring : rings_of(r.get())) sum += signed_area(ring);
        EXPECT_DOUBLE_EQ(sum, c.area);
    }
}

TEST(AreaUnion, SharedSideKeepsItsEnds)
{
    ShapePtr a = wkt("POLYGON((1 1,11 1,11 11,1 11,1 1))"), b = wkt("POLYGON((11 1,21 1,21 11,11 11,11 1))");
    ShapePtr r = small_result();
    ASSERT_EQ(SgsUnionAreas(a.get(), b.get(), r.get()), SG_SUCCESS);
    // (11 1) and (11 11) now lie in the middle of straight edges, yet they stay as vertices.
    EXPECT_TRUE(same_ring(rings_of(r.get())[0], {{1, 1}, {11, 1}, {21, 1}, {21, 11}, {11, 11}, {1, 11}, {1, 1}}));
    EXPECT_EQ(r->envelope.minx, 1);
    EXPECT_EQ(r->envelope.maxx, 21);
    EXPECT_EQ(r->envelope.maxy, 11);
}

TEST(AreaUnion, DisjointEnvelopesAreConcatenated)
{
    ShapePtr a = wkt(kA), b = wkt("POLYGON((300 300,400 300,400 400,300 400,300 300))");
    ShapePtr r = small_result(true, true);
    /* The area of one input is not cached: it is computed. */
    a->flags = static_cast<int16_t>(a->flags & ~SG_FLAG_AREA_VALID);
    // With the flag cleared, a union that still read this field would answer 10000 instead of
    // 18100.
    a->area = 0;
    ASSERT_EQ(SgsUnionAreas(a.get(), b.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(r->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_EQ(r->numpts, 11);
    EXPECT_DOUBLE_EQ(r->area, 8100 + 10000);
    EXPECT_DOUBLE_EQ(r->length, 360 + 400);
    const std::vector<Ring> parts = parts_of(r.get());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(same_ring(parts[0], parts_of(a.get())[0])) << "the first input first";
    // The loop also passes the entry between the two parts, which must hold the same z and m as
    // the real points.
    for (int32_t i = 0; i < r->numpts; ++i) {
        EXPECT_EQ(r->zvalues[i], 0);
        EXPECT_EQ(r->mvalues[i], -1);
    }
    EXPECT_EQ(r->envelope.maxx, 400);
    EXPECT_EQ(r->envelope.miny, 10);
}

TEST(AreaUnion, ZeroHeightsAndNoMeasures)
{
    ShapePtr a = wkt(kA), b = wkt(kB), r = small_result(true, true);
    // The old values in the only slot must not survive into the result.
    r->zvalues[0] = 7;
    r->mvalues[0] = 7;
    ASSERT_EQ(SgsUnionAreas(a.get(), b.get(), r.get()), SG_SUCCESS);
    // Stops the test before the loop below could read past the arrays.
    ASSERT_GE(r->capacity, r->numpts);
    for (int32_t i = 0; i < r->numpts; ++i) {
        EXPECT_EQ(r->zvalues[i], 0);
        EXPECT_EQ(r->mvalues[i], -1);
    }
}

TEST(AreaUnion, Refusals)
{
    ShapePtr a = wkt(kA), line = wkt("LINESTRING(1 1,5 5)"), r = small_result();
    // Zeroed, so its arrays are null, unlike those of small_result; as a result shape it is
    // refused like a null pointer.
    SgShape bare = {};
    EXPECT_EQ(SgsUnionAreas(nullptr, a.get(), r.get()), SG_INVALID_POINTER);
    EXPECT_EQ(SgsUnionAreas(a.get(), a.get(), nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgsUnionAreas(a.get(), a.get(), &bare), SG_INVALID_POINTER);
    EXPECT_EQ(SgsUnionAreas(a.get(), line.get(), r.get()), SG_INVALID_ENTITY_TYPE);
}

} // namespace
