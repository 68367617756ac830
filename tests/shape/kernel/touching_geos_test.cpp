/* Relations and simplicity of touching configurations against GEOS at run time: the full
 * nine-cell matrix of random pairs of a touching template and a probe built on its own
 * vertices, and the simple-line verdict of random line work against GEOSisSimple. Shapes GEOS
 * finds invalid are left out. */
#include <geos_c.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "geos_polygons.h"
#include "relation_fixtures.h"
#include "shape/kernel/sg_verify.h"
#include "touching_fixtures.h"

namespace {

using reltest::Relation;

/* Read at 1000 system units per unit: crossings off the grid never round onto a vertex. */
constexpr double kUnits = 1000;

/* Pairs of the relation comparison; fewer under the address checker, which slows the peer. */
const int kPairs = qtest_sanitized() ? 1500 : 6000;

struct Peer {
    k1test::Geos geos;

    bool valid(const std::string& wkt) const
    {
        const auto g = geos.read(wkt);
        return g.g && GEOSisValid_r(geos.h(), g.g) == 1;
    }
    std::string relate(const std::string& a, const std::string& b) const
    {
        const auto ga = geos.read(a), gb = geos.read(b);
        if (!ga.g || !gb.g) return "?";
        char* m = GEOSRelate_r(geos.h(), ga.g, gb.g);
        std::string s = m ? m : "?";
        GEOSFree_r(geos.h(), m);
        return s;
    }
    int simple(const std::string& wkt) const
    {
        const auto g = geos.read(wkt);
        return g.g ? GEOSisSimple_r(geos.h(), g.g) : -1;
    }
};

Relation relate_units(const std::string& a, const std::string& b)
{
    k1test::ShapePtr sa = reltest::wkt(a, kUnits), sb = reltest::wkt(b, kUnits);
    Relation r;
    if (!sa || !sb) {
        r.status = SG_TEXT_SYNTAX_ERROR;
        return r;
    }
    return reltest::relate(sa.get(), sb.get());
}

/* The cases that showed the faults, with the matrices GEOS gives: contacts where parts or
 * holes touch, a line's end on its own interior, lines running over themselves. */
TEST(TouchingCases, Matrices)
{
    const char* const parts = "MULTIPOLYGON (((0 0, 2 0, 2 2, 0 2, 0 0)), ((1 2, 2 4, 0 4, 1 2)))";
    const char* const fan = "MULTIPOLYGON (((4 8, 8 8, 8 12, 4 8)), ((4 8, 4 12, 0 12, 4 8)), ((4 8, 0 6, 4 4, 4 8)))";
    const struct {
        const char *a, *b, *matrix;
    } cases[] = {
        /* a line through the point where two parts touch stays inside */
        {"LINESTRING (1 0.5, 1 3.5)", parts, "10F0FF212"},
        {parts, "LINESTRING (1 0.5, 1 3.5)", "1020F1FF2"},
        {"LINESTRING (0 2, 2 2)", parts, "F1FF0F212"},
        {"LINESTRING (0 6, 8 10)", fan, "11FF0F212"},
        /* areas whose boundaries pass through the touching point */
        {"MULTIPOLYGON (((0.5 0.5, 1.5 0.5, 1 2, 0.5 0.5)), ((1 2, 1.2 3, 0.8 3, 1 2)))", parts, "2FF10F212"},
        {"POLYGON ((4 8, 12 8, 12 16, 4 16, 4 8), (4 8, 6 14, 10 10, 4 8))", "POLYGON ((4 8, 11 10, 5 16, 4 8))",
         "2121012F2"},
        /* a line whose end lies on its own interior: that point is boundary only */
        {"LINESTRING (0 0, 4 4, 4 2, 2 2)", "LINESTRING (4 0, 0 4)", "FF10F0102"},
        {"LINESTRING (0 0, 4 4, 4 2, 2 2)", "LINESTRING (0 0, 4 4, 4 2, 2 2)", "1FFF0FFF2"},
        {"LINESTRING (2 2, -6 -6, -2 -6, -2 -2)", "LINESTRING (-1 -1, -6 -6, -2 -6)", "1010F0FF2"},
        {"LINESTRING (2 10, 10 18, 6 18, 6 14)", "POLYGON ((10 18, 6 18, 6 14, 10 18))", "F11F002F2"},
        /* lines that run back over themselves */
        {"MULTILINESTRING ((4 4, 4 0), (4 0, 0 0))", "LINESTRING (4 4, 4 0, 2 0, 4 0)", "101F00FF2"},
        {"LINESTRING (6 4, 11 9, 6 4)", "LINESTRING (6 4, 14 12, 10 12, 10 8)", "10FFFF1F2"},
        /* a closed path touched at its closing point: that point is boundary by the other path */
        {"MULTILINESTRING ((0 0, 2 0, 1 1, 0 0), (0 0, -2 0))", "POINT (0 0)", "FF10F0FF2"},
    };
    for (const auto& t : cases) {
        const Relation r = relate_units(t.a, t.b);
        ASSERT_EQ(r.status, SG_SUCCESS) << t.a << " | " << t.b;
        EXPECT_EQ(r.text(), t.matrix) << t.a << " | " << t.b;
    }
}

/* Simple lines: a closed path has no ends, so a path that meets it anywhere meets its interior. */
TEST(TouchingCases, Simplicity)
{
    const struct {
        const char* wkt;
        bool simple;
    } cases[] = {
        {"MULTILINESTRING ((0 0, 2 0, 1 1, 0 0), (0 0, -2 0))", false},
        {"MULTILINESTRING ((0 0, 2 0, 1 1, 0 0), (-2 0, 0 0))", false},
        {"MULTILINESTRING ((0 0, 1 0, 1 1, 0 0), (0 0, -1 0, -1 -1, 0 0))", false},
        {"MULTILINESTRING ((0 0, 2 0, 1 1, 0 0), (2 0, 4 0))", false},
        {"MULTILINESTRING ((0 0, 2 0, 1 1, 0 0), (3 3, 4 4))", true},
        {"MULTILINESTRING ((0 0, 2 0), (2 0, 2 2), (2 0, 4 -1))", true},
        {"LINESTRING (0 0, 2 0, 1 1, 0 0)", true},
    };
    for (const auto& t : cases) {
        k1test::ShapePtr s = reltest::wkt(t.wkt, kUnits);
        ASSERT_TRUE(s) << t.wkt;
        EXPECT_EQ((s->entity & SG_ENTITY_SIMPLE_LINE) != 0, t.simple) << t.wkt;
    }
    /* A shape stored as a simple line with a path on a closed one still verifies (operations
     * verify their results), as the plain line it is. */
    k1test::ShapePtr stored =
        k1test::make_shape(SG_ENTITY_SIMPLE_LINE, {{{10, 10}, {30, 10}, {20, 20}, {10, 10}}, {{10, 10}, {0, 10}}});
    ASSERT_TRUE(stored);
    EXPECT_EQ(SgsShapeVerify(stored.get()), SG_SUCCESS);
    EXPECT_EQ(stored->entity, SG_ENTITY_LINE | SG_ENTITY_MULTIPART);
    EXPECT_EQ(stored->numpts, 7);
}

/* Where the peer is known to answer wrongly, as checked by hand and by its own answers on
 * the pieces of the shapes:
 * - a line crossing itself off its vertices: the peer's relate does not place such a crossing
 *   on the other shape's line work exactly and reports stretches along it as points or points
 *   as stretches; these pairs are left out;
 * - a line whose boundary point lies on its own interior, crossing an area's boundary there:
 *   the peer raises the area's boundary against the line's interior to 0 from the crossing
 *   alone, though the only point met is the line's boundary point. */
bool peer_quirk(const touchgen::Geom& x, const touchgen::Geom& y, const std::string& ours, const std::string& peer)
{
    if (ours.size() != 9 || peer.size() != 9) return false;
    std::string diff;
    for (int i = 0; i < 9; ++i)
        if (ours[i] != peer[i]) diff += static_cast<char>('0' + i);
    /* cell 3 is the first shape's boundary against the second's interior, cell 1 the reverse */
    if (x.kind == 2 && touchgen::boundary_on_own_interior(y)) return diff == "3" && ours[3] == 'F' && peer[3] == '0';
    if (y.kind == 2 && touchgen::boundary_on_own_interior(x)) return diff == "1" && ours[1] == 'F' && peer[1] == '0';
    return false;
}

TEST(TouchingGeos, RelationsAgree)
{
    Peer peer;
    touchgen::Generator gen(20261214);
    int compared = 0, wrong = 0, excused = 0;
    std::ostringstream report;
    for (int n = 0; n < kPairs; ++n) {
        const touchgen::Geom base = gen.base();
        const touchgen::Geom probe = gen.probe(base);
        if (touchgen::crosses_itself_off_vertices(base) || touchgen::crosses_itself_off_vertices(probe)) continue;
        const std::string a = touchgen::wkt(base), b = touchgen::wkt(probe);
        if (!peer.valid(a) || !peer.valid(b)) continue;
        for (int order = 0; order < 2; ++order) {
            const std::string& x = order ? b : a;
            const std::string& y = order ? a : b;
            const Relation r = relate_units(x, y);
            const std::string expected = peer.relate(x, y);
            ++compared;
            if (r.status == SG_SUCCESS && r.text() == expected) continue;
            if (r.status == SG_SUCCESS && peer_quirk(order ? probe : base, order ? base : probe, r.text(), expected)) {
                ++excused;
                continue;
            }
            if (++wrong <= 60)
                report << "  " << x << " | " << y << ": " << (r.status == SG_SUCCESS ? r.text() : "status " + std::to_string(r.status))
                       << ", GEOS " << expected << "\n";
        }
    }
    EXPECT_GE(compared, kPairs);
    EXPECT_EQ(wrong, 0) << wrong << " of " << compared << " disagree:\n" << report.str();
    std::cout << compared << " relations compared, " << excused << " excused as the peer's\n";
}

TEST(TouchingGeos, SimplicityAgrees)
{
    Peer peer;
    touchgen::Generator gen(7);
    int compared = 0, wrong = 0;
    std::ostringstream report;
    for (int n = 0; n < 2000; ++n) {
        const std::string text = touchgen::wkt(gen.line_work());
        const int expected = peer.simple(text);
        if (expected < 0) continue;
        k1test::ShapePtr s = reltest::wkt(text, kUnits);
        ASSERT_TRUE(s) << text;
        const int simple = (s->entity & SG_ENTITY_SIMPLE_LINE) != 0;
        ++compared;
        if (simple == expected) continue;
        if (++wrong <= 40) report << "  " << text << ": " << simple << ", GEOS " << expected << "\n";
    }
    EXPECT_GE(compared, 1500);
    EXPECT_EQ(wrong, 0) << wrong << " of " << compared << " disagree:\n" << report.str();
}

} // namespace
