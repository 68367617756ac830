/* Overlays of small, messy areas on a grid of one unit, beside GEOS's exact overlay of the
 * operands as we store them: triangles a unit or two thin, parts touching at a vertex, holes
 * touching their shell, copies moved by a few units. Each pair goes through the four overlays
 * both ways round; every answer is given (no refusal of valid operands), valid for GEOS as
 * written, and has the area of GEOS's answer within one grid unit per unit of boundary. A few
 * pairs are in 4326 on its grid of 1e-9 degree, where the operands lie some 4e11 units from the
 * grid's origin.
 * Operands this small are rarely left alone by GEOS's own snap rounding, so its overlay on the
 * grid is not the reference here. */
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geos_overlay_compare.h"
#include "overlay_fixtures.h"
#include "shape/kernel/geos_polygons.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/wkt.h"
#include "shape/operations/sg_overlay_ops.h"

namespace {

using namespace ovtest;

/* A shape on a grid of one unit with its origin far below the operands, or in 4326 (on its
 * grid of 1e-9 degree) when geographic. */
ShapePtr unit_grid_wkt(const std::string& text, SgStatus* st, bool geographic = false)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    if (geographic) {
        SgCoordRefSetById(cr, 4326);
        SgCoordRefSetXY(cr, -400, -400, 1e9);
    } else
        SgCoordRefSetXY(cr, -1000, -1000, 1);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    ShapePtr shape(s);
    int32_t found = 0;
    *st = text.empty() ? SG_SUCCESS : SgShapeFromText(0, text.c_str(), &found, shape.get());
    return shape;
}

double area_of(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    double a = 0;
    if (g) GEOSArea_r(h, g, &a);
    return a;
}

double length_of(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    double l = 0;
    if (g) GEOSLength_r(h, g, &l);
    return l;
}

/* What is wrong with our answer beside GEOS's exact one, or "". unit: the grid's cell side. */
std::string fault(const Geos& geos, SgStatus st, SgShape* ours, const GEOSGeometry* theirs, double unit = 1)
{
    const GEOSContextHandle_t h = geos.h();
    if (st != SG_SUCCESS) return "status " + std::to_string(st);
    double area = 0, boundary = length_of(h, theirs);
    std::string text = "EMPTY";
    if (ours->entity != SG_ENTITY_NIL) {
        text = text_of(ours);
        const Geos::Geom mine = geos.read(text);
        if (!mine.g) return "unreadable result " + text;
        if (dimension_of(ours) > 0 && !GEOSisValid_r(h, mine.g)) return "invalid result " + text;
        if (dimension_of(ours) == 2) area = area_of(h, mine.g), boundary = std::max(boundary, length_of(h, mine.g));
    }
    const Geos::Geom theirs_areas = {h, of_dimension(h, theirs, 2)};
    const double want = area_of(h, theirs_areas.g);
    if (std::fabs(area - want) > unit * (boundary + 4 * unit)) {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "area %.6g, GEOS %.6g: ", area, want);
        return numbers + text;
    }
    return "";
}

/* Every operation on the pair both ways round. */
void compare_pair(const Geos& geos, const std::string& a_text, const std::string& b_text, bool geographic = false)
{
    const GEOSContextHandle_t h = geos.h();
    const double unit = geographic ? 1e-9 : 1;
    SgStatus sa = SG_SUCCESS, sb = SG_SUCCESS;
    const ShapePtr a0 = unit_grid_wkt(a_text, &sa, geographic), b0 = unit_grid_wkt(b_text, &sb, geographic);
    ASSERT_EQ(sa, SG_SUCCESS) << a_text;
    ASSERT_EQ(sb, SG_SUCCESS) << b_text;
    /* GEOS is given the operands as we store them. */
    const std::string stored[2] = {text_of(a0.get()), text_of(b0.get())};
    const Geos::Geom g[2] = {geos.read(stored[0]), geos.read(stored[1])};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(g[i].g) << stored[i];
        ASSERT_TRUE(GEOSisValid_r(h, g[i].g)) << "stored operand invalid for GEOS: " << stored[i];
    }
    for (int first = 0; first < 2; ++first) {
        for (const Operation& op : kOperations) {
            SgStatus st = SG_SUCCESS;
            ShapePtr a = unit_grid_wkt(stored[first], &st, geographic), b = unit_grid_wkt(stored[1 - first], &st, geographic);
            ShapePtr r = unit_grid_wkt("", &st, geographic);
            st = op.ours(a.get(), b.get(), r.get());
            const Geos::Geom theirs = {h, op.theirs(h, g[first].g, g[1 - first].g)};
            const std::string why = fault(geos, st, r.get(), theirs.g, unit);
            EXPECT_EQ(why, "") << op.name << "\n  " << stored[first] << "\n  " << stored[1 - first];
        }
    }
}

/* Pairs that answered an error, an invalid area or a lost area, minimized from random runs. */
TEST(CoarseGridOverlay, SmallMessyAreasAgreeWithGeos)
{
    struct Case {
        const char* what;
        const char *a, *b;
        bool geographic = false; /* in 4326 near 7.39 E 46.9 N rather than on the grid of one unit */
    } const cases[] = {
        {"two holes touching the shell at one vertex in the union (union refused as self-intersecting)",
         "MULTIPOLYGON (((-17 3, -2 16, -8 -19, -5 -20, 16 18, -11 21, -17 3)), ((-24 -4, -19 -26, -9 -27, -8 -19, "
         "-21 -11, -17 3, -24 -4)), ((-9 -27, 12 -30, -5 -20, -9 -27)))",
         "POLYGON ((-22 -10, 6 -28, 7 -4, 20 -3, 8 5, 3 10, -17 3, -7 1, -22 -10), (8 5, 8 4, 0 -6, 8 5))"},
        {"thin triangles crossing at a small angle (intersection refused as an invalid shape)",
         "POLYGON ((-5 -7, -1 -2, 6 8, -5 -7))", "POLYGON ((-6 -6, 0 -3, 6 7, -6 -6))"},
        {"thin triangles sharing a vertex (difference refused as an invalid shape)", "POLYGON ((-2 -4, 4 4, 2 2, -2 -4))",
         "POLYGON ((-3 -4, 3 3, 2 2, -3 -4))"},
        {"self-touching rings and their copies moved (union refused as an invalid shape)",
         "POLYGON ((3 0, 2 -4, -2 1, 2 -5, 3 0))", "POLYGON ((1 -2, 0 -6, -4 -1, 0 -7, 1 -2))"},
        {"triangles touching a notched part (intersection refused as an invalid shape)",
         "MULTIPOLYGON (((-3 -2, 2 -8, 2 8, -3 -2)), ((-8 8, -1 -9, -3 -2, -5 6, -8 8)))",
         "MULTIPOLYGON (((7 5, 8 -3, 9 -6, 9 -3, 7 9, 7 5)), ((-10 8, 2 2, -3 5, -10 8)), ((-8 -5, 1 -4, 8 -3, -8 -5)))"},
        {"a star against parts touching at a vertex (intersection refused as an invalid shape)",
         "POLYGON ((3 1, 0 1, -4 2, -1 0, -4 -3, -1 -1, 1 -1, 3 -3, 1 0, 3 1))",
         "MULTIPOLYGON (((-4 -2, -3 -4, 0 0, -4 -2)), ((0 0, 4 1, 4 3, 0 0)), ((3 -4, 4 1, 3 -1, 3 -4)))"},
        {"parts touching a hole's vertex (symmetric difference refused as self-intersecting)",
         "MULTIPOLYGON (((-9 34, 50 11, 33 48, 9 56, -9 34)), ((-48 50, -15 27, -9 34, -48 50)), ((-29 10, -15 27, "
         "-28 23, -29 10)), ((-15 27, -14 26, -5 30, -15 27)))",
         "POLYGON ((-85 49, -61 0, -63 -15, -11 -57, 2 -34, 49 -77, 27 1, 33 6, 31 21, -77 51, -85 49), (27 1, 7 25, "
         "19 15, 27 1))"},
        {"polygons with holes jittered by a unit (union refused as unsettled)",
         "POLYGON ((-3 0, 0 -2, 2 -3, 4 2, 2 1, 1 2, 1 3, -1 2, -2 1, -3 0), (4 2, 1 -1, 1 0, 4 2))",
         "POLYGON ((-2 0, -1 -1, 2 -4, 5 3, 3 1, 0 3, 1 4, -2 2, -2 0), (3 1, 1 0, 0 0, 3 1))"},
        {"thin parts moved a unit (intersection refused as an invalid shape)",
         "MULTIPOLYGON (((3 -5, 1 -3, -3 0, 3 -5)), ((2 2, -5 4, 0 2, 2 2)))",
         "MULTIPOLYGON (((2 -5, 2 -4, -3 -1, 2 -5)), ((2 1, -1 3, -6 4, 2 1)))"},
        {"a hole touching its shell inside the other polygon (intersection written with no rings)",
         "POLYGON ((-2 -3, 3 -5, 4 -1, 2 1, -1 9, -2 4, -2 2, -2 -3), (-2 2, 1 2, 1 0, -2 2))",
         "POLYGON ((6 1, 8 2, 3 2, -4 4, -6 5, -6 1, 1 -5, 5 -1, 7 0, 6 1))"},
        {"holes touching their shells at a vertex, a square's and a triangle's moved two units (union lost the "
         "hole inside both holes, which meets another hole at the square's corner)",
         "POLYGON ((-58 -58, 58 -58, 58 58, -58 58, -58 -58), (-58 -58, -57 56, 56 56, -58 -58))",
         "POLYGON ((-60 -60, 55 55, -60 55, -60 -60), (-60 -60, -59 53, 53 -59, -60 -60))"},
        {"two holes touching each other and the shell, within half a unit of the shell's sides, inside the other "
         "polygon (union refused as unsettled: the faces they pinch off were not known to lie inside it)",
         "POLYGON ((-40 8, -28 -2, 29 -7, -10 34, -40 8))",
         "POLYGON ((-34 5, -32 1, -22 10, -20 17, -34 5), (-22 10, -24 10, -22 12, -22 10), (-24 10, -28 5, -28 10, -24 10))"},
        {"the same holes inside a box that the shell crosses", "POLYGON ((-33 4, -21 4, -21 20, -33 20, -33 4))",
         "POLYGON ((-34 5, -32 1, -22 10, -20 17, -34 5), (-22 10, -24 10, -22 12, -22 10), (-24 10, -28 5, -28 10, -24 10))"},
        {"an island in a hole, its own hole and the other's meeting at its apex (union and symmetric difference "
         "refused as overlapping parts)",
         "POLYGON ((-7 -7, 7 -7, 7 7, -7 7, -7 -7), (-6 -6, -6 5, 5 5, 5 -6, -6 -6))",
         "POLYGON ((-4 0, 4 0, 0 5, -4 0), (0 5, 1 2, -1 2, 0 5))"},
        {"triangles with holes touching their shells at a vertex, moved three units (union lost the hole inside both "
         "holes: rounded, the shell runs round one hole from its first vertex before its own side, and the cleaning "
         "took that hole for the shell and the shell for a hole, which swallowed the other one)",
         "POLYGON ((-107 93, 2 -191, 52 156, -107 93), (-107 93, -25 68, -73 17, -107 93))",
         "POLYGON ((-104 96, 5 -188, 55 159, -104 96), (-104 96, -22 71, -70 20, -104 96))"},
        {"the same turned by 340 degrees at half the size (union refused as a polygon that does not close: the "
         "shell runs round a hole from its first vertex, then a spike, then round the other hole)",
         "POLYGON ((-34 62, -32 -90, 51 64, -34 62), (-34 62, 0 36, -31 20, -34 62))",
         "POLYGON ((-37 59, -35 -93, 48 61, -37 59), (-37 59, -3 33, -34 17, -37 59))"},
        {"triangles with holes touching their shells at a vertex, moved two units (intersection kept 2.5 of 842.6: "
         "rounded back, the common part's spike and a small bow tie beside its tip came within half a unit, the "
         "cleaning bent a side to a vertex of the other, the bent side crossed the bow tie's, and the edge graph, "
         "uncut there, traced the large ring into the bow tie and dropped it)",
         "POLYGON ((-65 -42, 56 42, -47 -9, -65 -42), (56 42, -35 -11, 6 17, 56 42))",
         "POLYGON ((-63 -42, 58 42, -45 -9, -63 -42), (58 42, -33 -11, 8 17, 58 42))"},
        {"triangles with holes touching their shells at a vertex, moved one unit (difference answered a ring that "
         "crosses itself: the engine rounded two crossings onto the grid, their sides crossed where no node was made, "
         "and the answer was never verified)",
         "POLYGON ((-5 -20, 14 4, 4 17, -5 -20), (-5 -20, 1 3, 3 -7, -5 -20))",
         "POLYGON ((-4 -20, 15 4, 5 17, -4 -20), (-4 -20, 2 3, 4 -7, -4 -20))"},
        {"a square with a hole and a triangle with a hole inside it, found on a grid of 1e-7 (symmetric difference "
         "refused as overlapping parts)",
         "POLYGON ((-7 -7, 7 -7, 7 7, -7 7, -7 -7), (-7 -7, -6 5, 5 5, -7 -7))",
         "POLYGON ((-6 2, 3 1, -2 5, -6 2), (-2 5, -1 3, -3 3, -2 5))"},
        {"a polygon with two holes meeting at a vertex against parts filling one of them, found on a grid of 1e-7 "
         "(symmetric difference answered a polygon whose rings the writers could not separate)",
         "POLYGON ((-3 0, -1 -5, 2 -2, 5 4, -1 3, -3 0), (-1 -1, -1 1, 1 1, 1 -1, -1 -1), (1 1, 2 2, 2 1, 1 1))",
         "MULTIPOLYGON (((-2 -1, -1 -2, 1 -1, 0 1, -1 1, -2 -1)), ((3 0, 1 -1, 1 -2, 3 0)))"},
        {"a thin triangle poking out of a side, both crossings rounding to one point inside the side (union "
         "refused: every attempt smaller than the first operand by what rounding moved the side)",
         "POLYGON ((16 8, 39 45, -32 23, 3 -45, 16 8))", "POLYGON ((4 2, 20 6, 4 3, 4 2))"},
        {"the same on a triangle's side, found on a grid of 1e-7 (union refused likewise)",
         "POLYGON ((6 12, 9 -6, 8 3, 6 12))", "POLYGON ((0 5, 18 -2, 6 8, 4 22, 0 5))"},
        {"a sliver triangle across a quadrilateral's notch, found on a grid of 1e-7 (difference lost all its area "
         "and answered a line)",
         "POLYGON ((-7 6, 8 18, -7 12, -20 17, -7 6))", "POLYGON ((-7 11, 1 8, 10 5, -7 11))"},
        {"a sliver triangle across a star's notch, found on a grid of 1e-7 (intersection answered the first "
         "operand with the second as a hole)",
         "POLYGON ((-4 -1, -17 14, -11 -1, -16 -14, -4 -1))", "POLYGON ((-11 -7, -8 1, -5 10, -11 -7))"},
        {"a thin triangle across a thin wedge, found on a grid of 1e-7 (intersection refused as an invalid shape: "
         "the common part scaled back with a spike)",
         "POLYGON ((-1 6, 17 -1, 5 9, 3 23, -1 6))", "POLYGON ((6 12, 9 -6, 8 3, 6 12))"},
        {"thin triangles, each operand's two touching at a vertex, in 4326 (intersection lost the piece of the "
         "first parts)",
         "MULTIPOLYGON (((7.39 46.89989676, 7.39 46.90010324, 7.389862347 46.90010324, 7.39 46.89989676)), "
         "((7.390137654 46.899917084, 7.390137654 46.900123564, 7.390000001 46.900123564, 7.390137654 46.899917084)))",
         "MULTIPOLYGON (((7.389862347 46.899896759, 7.389999999 46.899917085, 7.390000001 46.90010324, 7.389862347 "
         "46.899896759)), ((7.389999999 46.899917085, 7.390137653 46.900123564, 7.390000002 46.900123566, 7.389999999 "
         "46.899917085)))",
         true},
        {"a triangle against two parts touching at a vertex, in 4326 (difference kept one of three parts)",
         "MULTIPOLYGON (((7.3889 46.8998, 7.3918 46.9, 7.3903 46.9021, 7.3889 46.8998)), ((7.387999997 46.9007, "
         "7.3889 46.8998, 7.388 46.9007, 7.387999997 46.9007)))",
         "POLYGON ((7.3919 46.9015, 7.391 46.9029, 7.388 46.8993, 7.3919 46.9015))", true},
    };
    Geos geos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        compare_pair(geos, c.a, c.b, c.geographic);
    }
}

/* Lines sharing a stretch, or made to share one by the grid (a vertex of one within a cell of
 * two segments of the other closes the wedge between them to a stretch out and back): every
 * overlay, as the SQL layer answers it, holds each stretch once, as GEOS's dissolving of our
 * own answer shows (GEOS's overlay snap rounded to the grid answers the same), and where the
 * lines meet exactly the length is GEOS's. A line going back over itself only part of the way
 * along a segment is cut where its passes part, so the stretch they share is held once too. */
TEST(CoarseGridOverlay, LinesHoldASharedStretchOnce)
{
    struct Case {
        const char* what;
        const char *a, *b;
        bool exact; /* no vertex within a cell of the other's segments: GEOS's length holds */
    } const cases[] = {
        {"a wedge closed at the other's vertex, beside its end", "LINESTRING (-3 -7, 2 5, -4 -5)", "LINESTRING (-4 -5, 1 3)",
         false},
        {"a wedge closed at the other's vertex, its other end shared", "LINESTRING (7 -4, -6 8, 8 -1)", "LINESTRING (8 -1, -2 5)",
         false},
        {"lines along each other both ways through a closed wedge", "LINESTRING (6 -1, -1 9, 5 -8, 3 -3, -4 5)",
         "LINESTRING (-6 5, 3 -3, 5 -8, -1 9, 6 -1, 4 -6)", false},
        {"a stretch shared the opposite way", "LINESTRING (0 0, 10 0, 10 10)", "LINESTRING (10 10, 10 0, 4 0)", true},
        {"a stretch shared the same way, partly", "LINESTRING (0 0, 10 0, 10 10)", "LINESTRING (4 0, 10 0, 10 6, 15 6)", true},
        {"a line back over itself part of a segment, crossed", "LINESTRING (0 0, 10 0, 5 0)", "LINESTRING (2 -1, 2 1)",
         true},
        {"a line back over itself part of a segment, with itself", "LINESTRING (0 0, 10 0, 5 0)",
         "LINESTRING (0 0, 10 0, 5 0)", true},
        {"two lines back over themselves, overlapping", "LINESTRING (0 0, 10 0, 5 0)", "LINESTRING (3 0, 12 0, 7 0)", true},
        {"a line back over itself, slanted, beside a line off it", "LINESTRING (0 0, 6 3, 2 1, 4 2)",
         "LINESTRING (1 2, 3 4)", true},
    };
    Geos geos;
    const GEOSContextHandle_t h = geos.h();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int first = 0; first < 2; ++first) {
            const std::string x = first ? c.b : c.a, y = first ? c.a : c.b;
            const Geos::Geom gx = geos.read(x), gy = geos.read(y);
            ASSERT_TRUE(gx.g && gy.g);
            for (const Operation& op : kOperations) {
                SgStatus st = SG_SUCCESS;
                ShapePtr a = unit_grid_wkt(x, &st), b = unit_grid_wkt(y, &st), r = unit_grid_wkt("", &st);
                st = op.ours(a.get(), b.get(), r.get());
                /* As the SQL functions and the entry points answer. */
                if (st == SG_SUCCESS) st = SgsShapeDropRepeatedSegments(r.get());
                ASSERT_EQ(st, SG_SUCCESS) << op.name << ": " << x << " | " << y;
                const Geos::Geom theirs = {h, op.theirs(h, gx.g, gy.g)};
                const double want = length_of(h, theirs.g);
                if (r->entity == SG_ENTITY_NIL) {
                    if (c.exact) { EXPECT_EQ(want, 0) << op.name << ": " << x << " | " << y; }
                    continue;
                }
                const std::string text = text_of(r.get());
                const Geos::Geom mine = geos.read(text);
                ASSERT_TRUE(mine.g) << text;
                const Geos::Geom once = {h, GEOSUnaryUnion_r(h, mine.g)};
                const double got = length_of(h, mine.g);
                EXPECT_NEAR(got, length_of(h, once.g), 1e-9) << op.name << " holds a stretch twice: " << text;
                if (c.exact) { EXPECT_NEAR(got, want, 1e-9) << op.name << ": " << text; }
            }
        }
    }
}

} // namespace
