/* Relations of shapes whose line work comes within a cell of itself or of the other shape's,
 * where the grid's rounding of vertices onto segments and of crossings takes part: a shape
 * with itself, a polygon with its convex hull, a ring as a line with its polygon, each against
 * GEOS on the same coordinates. A table of cases found by the random run below, then that run,
 * seeded and small. Two shapes that only the rounding makes meet are the one deliberate
 * difference from GEOS: they touch here, and on a finer grid they are apart as GEOS says. */
#include <geos_c.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "geos_polygons.h"
#include "relation_fixtures.h"

namespace {

using reltest::relate;
using reltest::Relation;

std::string geos_relate(const k1test::Geos& geos, const std::string& a, const std::string& b)
{
    const auto ga = geos.read(a), gb = geos.read(b);
    if (!ga.g || !gb.g) return "?";
    char* m = GEOSRelate_r(geos.h(), ga.g, gb.g);
    std::string s = m ? m : "?";
    GEOSFree_r(geos.h(), m);
    return s;
}

/* The stored form of a shape, as text, so that GEOS is given what the relation sees. */
std::string stored(const std::string& wkt)
{
    const k1test::ShapePtr s = reltest::wkt(wkt);
    if (!s) return "";
    std::vector<char> text(64 + 64 * static_cast<size_t>(s->numpts));
    if (SgShapeToText(s.get(), 0, static_cast<int32_t>(text.size()), text.data()) != SG_SUCCESS) return "";
    return text.data();
}

void expect_as_geos(const k1test::Geos& geos, const std::string& a, const std::string& b, const std::string& what)
{
    for (int order = 0; order < 2; ++order) {
        const std::string& x = order ? b : a;
        const std::string& y = order ? a : b;
        const Relation r = relate(x, y);
        ASSERT_EQ(r.status, SG_SUCCESS) << what << ": " << x << " | " << y;
        EXPECT_EQ(r.text(), geos_relate(geos, x, y)) << what << ": " << x << " | " << y;
    }
}

struct Pair {
    const char* what;
    const char* a;
    const char* b; /* null: a with itself */
};

TEST(RelationRounding, CasesAgreeWithGeos)
{
    const Pair cases[] = {
        // (10 23) lies 0.36 from the shape's own segment (10 25)-(8 14).
        {"vertex beside its own segment, with itself", "POLYGON ((31 21, 10 23, 10 25, 8 14, 31 21))", nullptr},
        {"the same in a larger polygon", "POLYGON ((31 21, 10 23, 10 25, 8 14, 31 21))",
         "POLYGON ((40 21, 10 23, 10 25, 8 14, 40 21))"},
        {"the same as a line", "LINESTRING (31 21, 10 23, 10 25, 8 14)", nullptr},
        {"the ring as a closed line", "LINESTRING (31 21, 10 23, 10 25, 8 14, 31 21)",
         "POLYGON ((31 21, 10 23, 10 25, 8 14, 31 21))"},
        {"an open line of the ring", "LINESTRING (31 21, 10 23, 10 25, 8 14)",
         "POLYGON ((31 21, 10 23, 10 25, 8 14, 31 21))"},
        // Convex hulls: the midpoint (16.5 19) of the hull's edge, rounded, lies on (17 30)-(17 11).
        {"hull edge whose rounded middle is on the polygon", "POLYGON ((17 11, 16 8, 38 39, 17 30, 17 11))",
         "POLYGON ((16 8, 17 30, 38 39, 16 8))"},
        // (49 50) lies 0.3 inside the hull's edge, whose ends are the polygon's neighbours.
        {"vertex beside a hull edge ending at its neighbours", "POLYGON ((18 72, 49 50, 86 23, 93 25, 158 7, 180 93, 18 72))",
         "POLYGON ((158 7, 86 23, 18 72, 180 93, 158 7))"},
        // (6 14)-(6 11) runs down beside the hull edge (6 17)-(5 4) in another quadrant.
        {"segment beside a hull edge across a quadrant", "POLYGON ((5 4, 11 5, 6 17, 6 14, 6 11, 5 4))",
         "POLYGON ((5 4, 6 17, 11 5, 5 4))"},
        // (35 35) lies beside the hull edge and beside its own segment (25 18)-(36 36).
        {"vertex beside a hull edge and its own segment", "POLYGON ((2 20, 9 4, 16 2, 25 18, 36 36, 35 35, 7 31, 2 20))",
         "POLYGON ((16 2, 9 4, 2 20, 7 31, 36 36, 16 2))"},
        {"two vertices beside a hull edge", "POLYGON ((17 1, 19 13, 8 18, 5 19, 4 20, 3 15, 17 1))",
         "POLYGON ((17 1, 3 15, 4 20, 19 13, 17 1))"},
        // (2 4) lies on the hull edge, (4 3) 0.71 beside it with its foot rounding onto (4 3).
        {"segment from a point on a hull edge", "POLYGON ((1 5, 2 4, 4 3, 5 1, 9 3, 1 5))",
         "POLYGON ((5 1, 1 5, 9 3, 5 1))"},
        {"hull edge passing beside a vertex only", "POLYGON ((56 30, 104 36, 191 146, 65 199, 80 132, 61 121, 56 30))",
         "POLYGON ((56 30, 65 199, 191 146, 104 36, 56 30))"},
        // A vertex of the other shape on one side of a wedge and within a cell of its other side:
        // the wedge closes to a line there, and what lies outside it stays outside.
        {"vertex on a sliver's base, beside its long side", "POLYGON ((-21 -21, 22 -21, 20 -20, -21 -21))",
         "MULTIPOLYGON (((-2 -24, -2 -21, -6 -21, -2 -24)))"},
        {"vertex on a base, beside a notch's side", "POLYGON ((-21 -21, 21 -21, 21 21, 19 19, 19 -20, -21 -21))",
         "POLYGON ((-12 -21, 1 -33, 5 -25, -12 -21))"},
        {"vertex on a thin triangle's base, beside its top", "POLYGON ((-5 0, 3 0, -4 1, -5 0))",
         "POLYGON ((2 -4, 4 -2, 1 0, 2 -4))"},
        // The same with the other's segment leaving into the wedge: the meeting on the side
        // that holds the vertex exactly settles where the segment goes.
        {"vertex on a sliver's base, its next side crossing the sliver", "POLYGON ((-6 -2, 2 -13, 3 -3, 6 8, -6 -2))",
         "POLYGON ((-3 -3, 12 -3, 10 -2, -3 -3))"},
        {"line leaving a shell's side beside a touching hole's side", "POLYGON ((-7 -7, 7 -7, 7 7, -7 7, -7 -7), (-7 -7, 5 5, 5 -6, -7 -7))",
         "LINESTRING (-5 -7, 9 -9)"},
    };
    k1test::Geos geos;
    for (const Pair& c : cases) expect_as_geos(geos, c.a, c.b ? c.b : c.a, c.what);
}

/* The vertex (-4 0) lies 0.447 from the other's edge (-5 3)-(-3 -1), whose foot (-3.6 0.2) rounds
 * onto it: the polygons touch there. With 64 system units a unit the rounding is too fine to
 * reach, and the answer is GEOS's. */
TEST(RelationRounding, ShapesWithinACellTouch)
{
    const std::string a = "POLYGON ((-4 0, -8 -1, -8 1, -4 0))", b = "POLYGON ((-3 -1, 2 1, -5 3, -3 -1))";
    EXPECT_EQ(relate(a, b).text(), "FF2F01212");
    EXPECT_EQ(relate(b, a).text(), "FF2F01212");
    const k1test::ShapePtr fa = reltest::wkt(a, 64), fb = reltest::wkt(b, 64);
    ASSERT_TRUE(fa && fb);
    k1test::Geos geos;
    EXPECT_EQ(relate(fa.get(), fb.get()).text(), geos_relate(geos, a, b));
    EXPECT_EQ(geos_relate(geos, a, b), "FF2FF1212");
}

/* Random star polygons on a small grid, where vertices often come within a cell of segments:
 * each with itself, with its convex hull and with its ring as a line, as GEOS answers. */
TEST(RelationRounding, RandomStarsAgreeWithGeos)
{
    k1test::Geos geos;
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(geos.h());
    GEOSWKTWriter_setTrim_r(geos.h(), writer, 1);
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> count(3, 9);
    int compared = 0;
    for (int n = 0; n < 240; ++n) {
        const int64_t span = n % 2 ? 20 : 40;
        const std::string a = stored(k1test::polygon_wkt(k1test::random_star_polygon(rng, count(rng), span, false)));
        if (a.empty()) continue; /* three points in a line */
        const auto ga = geos.read(a);
        if (!ga.g || !GEOSisValid_r(geos.h(), ga.g) || a.rfind("POLYGON", 0) != 0) continue;
        GEOSGeometry* hull = GEOSConvexHull_r(geos.h(), ga.g);
        char* hull_text = GEOSWKTWriter_write_r(geos.h(), writer, hull);
        const std::string ring = a.substr(a.find("((") + 1, a.rfind(')') - a.find("((") - 1);
        expect_as_geos(geos, a, a, "itself");
        expect_as_geos(geos, a, hull_text, "its hull");
        expect_as_geos(geos, "LINESTRING " + ring, a, "its ring");
        GEOSFree_r(geos.h(), hull_text);
        GEOSGeom_destroy_r(geos.h(), hull);
        ++compared;
    }
    GEOSWKTWriter_destroy_r(geos.h(), writer);
    EXPECT_GE(compared, 200);
}

} // namespace
