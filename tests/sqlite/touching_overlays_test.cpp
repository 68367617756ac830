// Overlays of areas whose parts and holes meet at single points or pass a cell apart, on the
// user grid of 1 unit (SRID 300001): every operation answers for operands that GEOS and
// ST_IsValid accept, the union and the symmetric difference keep the area identities with our
// own intersection (area(a) + area(b) - area(a ∩ b), and - 2 area(a ∩ b)) within what rounding
// the crossings to the grid can move, and every answer's area agrees with GEOS's on the same
// stored points. The cases were reported from the random comparison's touching family.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sqlite/geos_differential.h"

namespace {

using gdiff::Answer;
using gdiff::Geos;
using gdiff::Sql;

// One pair of operands as WKT. The order of a and b matters: the tests run the difference both
// ways and mark the swapped run "(b, a)" in their messages.
struct OverlayCase {
    // Streamed into the failure messages, so a failing index can be traced back to its entry; it
    // plays no part in the checks.
    const char* what;
    const char* a;
    const char* b;
};

// The test parameter is an index into this table, so inserting an entry in the middle renumbers
// the tests after it. Coordinates are whole numbers, which puts each vertex on the 1-unit grid
// before it is stored; the check that storing moves no area relies on that. Both operands must be
// valid for GEOS and for ST_IsValid, or the test fails before it reaches an overlay.
const OverlayCase kCases[] = {
    {"difference and symmetric difference refused: near-copies a cell apart, a spike of one beside a part of the other",
     "MULTIPOLYGON (((-252 62, 61 -164, 51 -152, 110 -178, 130 -113, 138 -100, 133 -107, 19 63, -252 62), (-26 47, 15 20, "
     "-40 -3, -16 11, -44 -4, -26 47)), ((-138 -107, -124 -107, -127 -106, -138 -107)))",
     "POLYGON ((-252 63, -129 -106, -139 -108, -120 -108, -129 -68, 61 -163, 51 -151, 128 -118, 139 -100, 133 -107, 19 62, "
     "-252 63), (-26 46, 15 21, -39 -3, -15 12, -44 -4, -26 46))"},
    {"holes chained at points round a triangle of land, the first hole starting at the shell's closing vertex: "
     "storing it kept only two of the three holes",
     "POLYGON ((60 0, -230 -30, 100 -120, 60 0), (60 0, 40 -20, 30 -10, 60 0), (30 -10, 20 -30, 20 -20, 30 -10), "
     "(40 -20, 20 -60, 0 -40, 40 -20))",
     "POLYGON ((61 0, -229 -30, 101 -120, 61 0), (61 0, 41 -20, 31 -10, 61 0), (31 -10, 21 -30, 21 -20, 31 -10), "
     "(41 -20, 21 -60, 1 -40, 41 -20))"},
    {"union scaled back to the grid: a tiny hole brought onto the first vertex of an earlier hole was read as an open "
     "stretch behind it, and two of the three parts were lost",
     "MULTIPOLYGON (((178 36, 418 229, 359 289, 170 294, 178 36), (178 36, 189 71, 204 61, 178 36), (190 71, 205 120, "
     "228 105, 190 71)), ((-77 -124, 134 73, -84 134, -77 -124), (-84 134, -56 101, -67 94, -84 134)), ((431 284, 477 "
     "465, 295 450, 431 284), (443 383, 423 386, 425 393, 443 383)))",
     "MULTIPOLYGON (((119 172, 136 75, 177 35, 285 27, 397 102, 417 228, 358 288, 288 320, 169 293, 119 172), (389 208, "
     "383 224, 416 227, 389 208), (189 70, 204 119, 227 104, 189 70)), ((-146 52, -78 -125, 69 -122, 133 72, -85 133, "
     "-146 52), (-145 52, -75 44, -87 12, -145 52)), ((288 361, 298 329, 358 288, 430 283, 489 359, 498 402, 476 464, "
     "420 499, 358 510, 294 449, 288 361), (442 382, 422 385, 424 392, 442 382)))"},
    {"intersection losing most of its area: parts meeting at points, a copy a cell off; the answer at the finest "
     "resolution, brought back to the grid, cleaned with a ring folded flat elsewhere",
     "MULTIPOLYGON (((-582 187, -415 260, -567 341, -582 187), (-547 285, -532 271, -507 222, -547 285)), ((-145 403, -67 "
     "379, -90 439, -145 403), (-90 439, -88 424, -94 425, -90 439)))",
     "MULTIPOLYGON (((-583 187, -508 222, -538 275, -583 187)), ((-537 278, -508 222, -498 354, -537 278)), ((-146 403, "
     "-68 379, -91 439, -146 403)), ((-91 439, -25 323, -66 446, -91 439)), ((-568 340, -562 317, -538 275, -537 278, -568 "
     "340)))"},
    {"union bridging two parts of a multipolygon whose hole carries two smaller holes at its corners",
     "POLYGON ((27 -54, -52 97, -90 53, 27 -54))",
     "MULTIPOLYGON (((-184 58, 33 41, -109 147, -184 58), (-184 58, -86 74, -90 69, -184 58), (-86 74, -81 79, -76 75, "
     "-86 74), (-90 69, -91 63, -94 65, -90 69)), ((-184 58, -114 5, -27 2, -184 58)))"},
    {"symmetric difference not written out: holes chained at points, four rings through one vertex of the outer ring; "
     "the run's order joined an outer ring and a hole, and two holes, into loops through that vertex twice",
     "POLYGON ((-15 304, 147 297, 151 297, 9 455, 4 430, 2 426, -15 304))",
     "MULTIPOLYGON (((-15 304, -11 353, 9 455, -128 453, -15 304)), ((-15 304, 33 149, 151 297, 72 302, 13 302, 1 305, "
     "-15 304), (-15 304, 2 295, -4 289, -15 304), (-4 289, 8 284, 3 278, -4 289)))"},
    {"union not written out: a hole of a and the sliver between the operands meet at the shell's vertex where a hole of a "
     "starts, and the run's order joined the two holes into one ring through that vertex twice, read back as one "
     "closed ring and one open one",
     "MULTIPOLYGON (((-360 -119, -505 106, -508 34, -360 -119)), ((-508 -116, -390 -311, -288 -115, -335 -119, -359 "
     "-111, -360 -123, -508 -116), (-508 -116, -468 -131, -481 -150, -508 -116), (-481 -150, -468 -157, -470 -160, -481 "
     "-150)))",
     "POLYGON ((-508 -116, -288 -115, -508 -111, -508 -116))"},
    {"intersection refused at every resolution: cleaning the answer read a hole chained at its shell's closing vertex, "
     "the next hole chained at that hole's second vertex, as a ring and an open stretch",
     "MULTIPOLYGON (((-270 2405, -88 2620, -1097 3030, -270 2405)), ((-3727 -1724, -3253 -2474, -2859 -1740, -3020 "
     "-1387, -3727 -1724)), ((-3581 47, -3501 -73, -2922 408, -3581 47), (-3581 47, -3497 53, -3500 26, -3581 47), "
     "(-3497 53, -3417 62, -3421 29, -3497 53)))",
     "MULTIPOLYGON (((-2723 2385, -1599 2012, -18 2423, -37 2518, -2723 2385), (-37 2518, -235 2463, -243 2410, -235 "
     "2467, -37 2518)), ((-4289 -261, -3727 -1724, -3634 -1852, -2909 -1611, -3022 -1393, -4289 -261), (-3727 -1724, "
     "-3607 -1679, -3605 -1686, -3727 -1724), (-3022 -1393, -3038 -1513, -3079 -1500, -3022 -1393), (-3038 -1513, "
     "-3049 -1633, -3098 -1618, -3038 -1513)), ((-3581 47, -3167 -574, -3433 126, -3581 47)))"},
    {"union refused at every resolution: the engine wrote two holes chained at a point, the second without its first "
     "point, and cleaning's loops could not split that ring",
     "MULTIPOLYGON (((-764 -911, -503 -655, -740 -612, -764 -911)), ((-772 -133, -506 -133, -510 144, -772 -133)), "
     "((-744 -363, -658 -626, -503 -655, -744 -363)), ((-506 -524, -463 -651, -395 -395, -506 -524)), ((-22 -110, 44 "
     "-110, -16 -97, -22 -110)), ((-267 -621, 1 -399, -246 -494, -267 -621)), ((-774 615, -530 392, -760 615, -774 "
     "615)), ((-269 -121, 4 84, -259 -22, -269 -121)))",
     "MULTIPOLYGON (((-774 -249, -489 -849, -573 -642, -573 -639, -560 -650, -489 -577, -515 -284, -669 -121, -774 "
     "-249)), ((-513 -284, -489 -394, -239 -398, -119 -398, 1 -399, -513 -284), (-239 -398, -274 -365, -254 -353, -239"
     " -398), (-274 -365, -290 -348, -283 -344, -274 -365)), ((-22 -110, 1 -399, -15 -110, -22 -110)), ((-521 -8, -259"
     " -38, -514 83, -521 -8)), ((-22 -110, -15 -108, 8 110, 2 80, -22 -110)), ((-265 -619, 0 -400, -236 -405, -238 "
     "-497, -265 -619), (-225 -459, -220 -469, -223 -470, -225 -459), (-225 -459, -224 -433, -210 -455, -225 -459)), "
     "((-502 -654, -246 -496, -323 -403, -502 -654)))"},
    {"union inventing area: a triangle of a, a part of a with a hole at one vertex, and b's two holes chained at a "
     "point; at the operands' resolution the union wrote a side neither operand has",
     "MULTIPOLYGON (((602 -1412, 27 -1427, 25 -1473, 602 -1412)), ((12 -1990, -164 -1408, -517 -1820, 12 -1990), (12 "
     "-1990, -75 -1911, -36 -1882, 12 -1990)), ((27 -1427, 314 -1418, 602 -1412, 66 -1204, 27 -1427)))",
     "POLYGON ((-891 -1367, -796 -1463, 32 -1447, 83 -1393, -445 -984, -628 -1178, -731 -1230, -842 -1324, -891 -1367), "
     "(-891 -1367, -773 -1318, -764 -1384, -891 -1367), (-773 -1318, -656 -1276, -649 -1328, -773 -1318))"},
};

// The grid that GEOS geometries are framed on. It has to describe the same system as the SRID
// 300001 written into stored() and stored_again_keeps_rings(), otherwise the two engines would be
// compared on different grids.
const gdiff::System& grid_1() { return gdiff::kSystems[0]; }

// Shared fixture of the three suites here. The parameter is only an index; each TEST_P decides
// which table it looks up. GoogleTest builds a new fixture object for each test, so neither the
// SQL connection nor the GEOS context carries state from one case to the next.
class TouchingOverlays : public ::testing::TestWithParam<size_t> {
protected:
    // Opened with the library under test. A constructor cannot stop a test with ASSERT, so each
    // test body checks ready() before it runs a query.
    Sql sql_{QUILLET_LIB_PATH};
    Geos geos_;

    // Stores WKT under SRID 300001 and returns the blob that later queries bind. It uses EXPECT
    // because ASSERT returns without a value, which a function returning a string does not allow.
    // A failed store therefore does not stop the caller, which must check what read() gives before
    // using it.
    std::string stored(const char* wkt)
    {
        const Answer a = sql_.run("SELECT ST_GeomFromText(?1, 300001)", {Sql::text(wkt)});
        EXPECT_FALSE(a.error || a.null) << wkt << ": " << a.bytes;
        return a.bytes;
    }
    // Gives GEOS the points as they were stored, by way of ST_AsBinary, and not the points of the
    // original text. Both engines then start from identical vertices, and a difference in area
    // comes from the overlay and not from storing. The tests call geos_.frame() before the first
    // read.
    Geos::G read(const std::string& blob)
    {
        const Answer a = sql_.run("SELECT ST_AsBinary(?1)", {Sql::blob(blob)});
        return geos_.grid_wkb(a.bytes);
    }
    /* Whether a shape written out as WKB and stored again from it is written out with the
     * same rings (in any order, from any vertex): what storing settles stays settled. */
    bool stored_again_keeps_rings(const std::string& wkb)
    {
        // The SRID is fixed here as well, so this helper suits only shapes on the 1-unit grid.
        const Answer again = sql_.run("SELECT ST_AsBinary(ST_GeomFromWKB(?1, 300001))", {Sql::blob(wkb)});
        // A shape that is refused or turns into NULL when stored again counts as not kept, so the
        // caller's EXPECT reports it.
        if (again.error || again.null) return false;
        const Geos::G once = geos_.grid_wkb(wkb), twice = geos_.grid_wkb(again.bytes);
        // GEOSEqualsExact compares vertex by vertex in the order given, so both shapes are first
        // normalized, which settles ring order and starting points. Normalizing changes a geometry
        // in place, which is harmless as both are local to this call. It returns 0 on success. The
        // comparison returns 2 on an exception, so it is tested against 1 and not merely for being
        // non-zero; the tolerance of 0 lets no vertex move.
        return once && twice && GEOSNormalize_r(geos_.h(), once.get()) == 0 && GEOSNormalize_r(geos_.h(), twice.get()) == 0 &&
               GEOSEqualsExact_r(geos_.h(), once.get(), twice.get(), 0) == 1;
    }
};

// Runs in stages: store and read both operands, make sure they are fit for comparison, run five
// overlays against GEOS, and last check the areas against each other. The last stage needs no GEOS
// answer, so it also catches overlays that disagree among themselves.
TEST_P(TouchingOverlays, EveryOverlayAnswersWithTheIdentitiesAndGeosArea)
{
    // If the library did not load, every later query would fail for that one reason, so the test
    // stops here with its message.
    ASSERT_TRUE(sql_.ready()) << sql_.error();
    const OverlayCase& c = kCases[GetParam()];
    // Comes before read(), since the geometries are built by the grid readers of this same object.
    geos_.frame(grid_1());
    const std::string a = stored(c.a), b = stored(c.b);
    const Geos::G ga = read(a), gb = read(b);
    // Stops on a null geometry, which the calls below would otherwise pass on to GEOS.
    ASSERT_TRUE(ga && gb);
    // GEOS serves as the reference only for valid input; on an invalid operand its overlay may
    // fail or give an area that means nothing.
    ASSERT_TRUE(geos_.valid(ga.get()) && geos_.valid(gb.get())) << c.what;
    /* Stored, each operand covers what its rings enclose, its shells less its holes: its
     * points lie on the grid already, so no area may move. */
    for (const auto& [wkt, g] : {std::pair{c.a, ga.get()}, std::pair{c.b, gb.get()}}) {
        // A ring with whole-number vertices has an area that is a multiple of one half, so areas
        // can differ only in steps of 0.5. A hole lost in storing shows up as its whole area: the
        // smallest holes of the table cover several units, well beyond this bound.
        const Geos::G given = geos_.grid_text(wkt, true);
        EXPECT_NEAR(geos_.area(g), geos_.area(given.get()), 0.5) << c.what << ": stored " << wkt;
    }
    // One query for both operands: the sum is 2 when each of them answers 1.
    EXPECT_EQ(sql_.run("SELECT ST_IsValid(?1) + ST_IsValid(?2)", {Sql::blob(a), Sql::blob(b)}).integer, 2) << c.what;
    for (const std::string& blob : {a, b})
        EXPECT_TRUE(stored_again_keeps_rings(sql_.run("SELECT ST_AsBinary(?1)", {Sql::blob(blob)}).bytes)) << c.what << ": operand stored again";
    // Pairs an SQL overlay with the GEOS function it is measured against. With swap set, both
    // sides receive (b, a), which matters for the difference because it is not symmetric.
    struct Op {
        const char* sql;
        GEOSGeometry* (*geos)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
        bool swap;
    };
    // The order is relied on after the loop: areas[0] is read as the union, areas[1] as the
    // intersection and areas[4] as the symmetric difference. A new operation goes at the end, and
    // the areas array must grow with it.
    const Op ops[] = {
        {"SELECT ST_AsBinary(ST_Union(?1, ?2))", GEOSUnion_r, false},
        {"SELECT ST_AsBinary(ST_Intersection(?1, ?2))", GEOSIntersection_r, false},
        {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, false},
        {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, true},
        {"SELECT ST_AsBinary(ST_SymDifference(?1, ?2))", GEOSSymDifference_r, false},
    };
    // Derived from the boundary length of both operands together, because moving crossings to the
    // grid shifts area along the boundary: a longer outline can gain or lose more.
    const double tol = gdiff::Tolerance::area(geos_.length(ga.get()) + geos_.length(gb.get()), 0);
    // One slot for each entry of ops, filled by the loop in the same order.
    double areas[5] = {};
    for (size_t k = 0; k < std::size(ops); ++k) {
        const Op& op = ops[k];
        const std::string& first = op.swap ? b : a;
        const std::string& second = op.swap ? a : b;
        const Answer r = sql_.run(op.sql, {Sql::blob(first), Sql::blob(second)});
        // A refused operation ends the whole test, so the identities below never read a slot still
        // holding its initial 0.
        ASSERT_FALSE(r.error) << c.what << ": " << op.sql << (op.swap ? " (b, a)" : "") << ": " << r.bytes;
        // NULL is taken as an empty area, so an intersection of operands that share no ground
        // enters the identities as 0. Whether empty is right is still decided by the comparison
        // with GEOS.
        const Geos::G mine = r.null ? geos_.text("POLYGON EMPTY") : geos_.grid_wkb(r.bytes);
        const Geos::G theirs = geos_.own(op.geos(geos_.h(), op.swap ? gb.get() : ga.get(), op.swap ? ga.get() : gb.get()));
        areas[k] = geos_.area(mine.get());
        // The ground covered by one answer and not by the other. Two shapes can have equal areas
        // and lie in different places, so this area is passed to areas_agree along with the two
        // totals.
        const Geos::G apart = geos_.own(GEOSSymDifference_r(geos_.h(), mine.get(), theirs.get()));
        EXPECT_TRUE(gdiff::Tolerance::areas_agree(areas[k], geos_.area(theirs.get()), geos_.area(apart.get()), tol))
            << c.what << ": " << op.sql << (op.swap ? " (b, a)" : "") << ": area " << areas[k] << ", GEOS " << geos_.area(theirs.get());
        EXPECT_TRUE(geos_.valid(mine.get())) << c.what << ": " << op.sql << ": " << geos_.reason(mine.get());
        // A NULL answer has no bytes to store again.
        if (!r.null) EXPECT_TRUE(stored_again_keeps_rings(r.bytes)) << c.what << ": " << op.sql << ": answer stored again";
    }
    // A tolerance of its own, separate from tol: the identities combine several of our answers,
    // each with its own rounded crossings, while tol is for one answer against GEOS.
    const double id_tol = gdiff::identity_tolerance(geos_.h(), ga.get(), gb.get());
    const double sum = geos_.area(ga.get()) + geos_.area(gb.get());
    // The common ground is counted twice in the sum, once in each operand, so the union takes it
    // off once and the symmetric difference below takes it off twice.
    EXPECT_NEAR(areas[0], sum - areas[1], id_tol) << c.what << ": union";
    EXPECT_NEAR(areas[4], sum - 2 * areas[1], id_tol) << c.what << ": symmetric difference";
}

// The range leaves out its upper bound, so the indices run from 0 to the last entry and an added
// case is picked up without a change here. The explicit size_t matches the fixture's parameter
// type, as the literal 0 is an int.
INSTANTIATE_TEST_SUITE_P(Cases, TouchingOverlays, ::testing::Range<size_t>(0, std::size(kCases)));

/* Overlays whose traced ring passes one vertex with two or more holes leaving it that each come
 * back from a vertex where a further hole hangs: no order of those holes in one ring reads back
 * whole, and a hole was dropped while the holes at its corners were kept (by the union, and by
 * the one-sided outputs of the overlay that the symmetric difference joins). The union, the
 * differences and the symmetric difference in both orders keep their identities with our
 * intersection and GEOS's area, and stored again keep their rings. */
const OverlayCase kUnionCases[] = {
    {"two holes at the shell's corner, the ring's first point, each carrying a hole at both other corners",
     "POLYGON ((0 0, 200 0, 200 200, 0 200, 0 0), (0 0, 90 10, 50 30, 0 0), (90 10, 100 15, 95 20, 90 10), (50 30, "
     "60 45, 45 42, 50 30), (0 0, 30 50, 10 90, 0 0), (30 50, 40 60, 35 65, 30 50), (10 90, 20 100, 5 105, 10 90))",
     "POLYGON ((150 150, 250 160, 160 250, 150 150))"},
    {"the same holes, the other operand touching the corner from outside",
     "POLYGON ((0 0, 200 0, 200 200, 0 200, 0 0), (0 0, 90 10, 50 30, 0 0), (90 10, 100 15, 95 20, 90 10), (50 30, "
     "60 45, 45 42, 50 30), (0 0, 30 50, 10 90, 0 0), (30 50, 40 60, 35 65, 30 50), (10 90, 20 100, 5 105, 10 90))",
     "POLYGON ((0 0, -50 -10, -10 -50, 0 0))"},
    {"the same holes in a multipolygon whose parts a bar joins",
     "MULTIPOLYGON (((0 0, 200 0, 200 200, 0 200, 0 0), (0 0, 90 10, 50 30, 0 0), (90 10, 100 15, 95 20, 90 10), "
     "(50 30, 60 45, 45 42, 50 30), (0 0, 30 50, 10 90, 0 0), (30 50, 40 60, 35 65, 30 50), (10 90, 20 100, 5 105, "
     "10 90)), ((300 0, 400 0, 400 100, 300 0)))",
     "POLYGON ((190 50, 310 50, 310 60, 190 60, 190 50))"},
    {"bridging two parts of a multipolygon: a second hole with holes at its corners at the vertex of the first",
     "POLYGON ((27 -54, -52 97, -90 53, 27 -54))",
     "MULTIPOLYGON (((-184 58, 33 41, -109 147, -184 58), (-184 58, -86 74, -90 69, -184 58), (-86 74, -81 79, -76 "
     "75, -86 74), (-90 69, -91 63, -94 65, -90 69), (-184 58, -100 120, -95 110, -184 58), (-100 120, -105 125, -98 "
     "127, -100 120), (-95 110, -90 115, -88 108, -95 110)), ((-184 58, -114 5, -27 2, -184 58)))"},
};

// Adds nothing to the fixture but its name. GoogleTest ties tests and their instantiation to the
// fixture's name, so under the shared name this table's indices would also be run through the test
// above, against kCases.
class UnionsThroughOneVertex : public TouchingOverlays {};

// Takes the intersection first and derives from it the area expected of each other operation. The
// unions come next, then the differences and the symmetric difference, each in both operand
// orders. In these cases a dropped hole shows as an answer too large by that hole's area.
TEST_P(UnionsThroughOneVertex, KeepEveryHole)
{
    ASSERT_TRUE(sql_.ready()) << sql_.error();
    const OverlayCase& c = kUnionCases[GetParam()];
    geos_.frame(grid_1());
    const std::string a = stored(c.a), b = stored(c.b);
    const Geos::G ga = read(a), gb = read(b);
    ASSERT_TRUE(ga && gb);
    ASSERT_TRUE(geos_.valid(ga.get()) && geos_.valid(gb.get())) << c.what;
    EXPECT_EQ(sql_.run("SELECT ST_IsValid(?1) + ST_IsValid(?2)", {Sql::blob(a), Sql::blob(b)}).integer, 2) << c.what;
    // Everything expected below hangs on this one answer, so an error here ends the test.
    const Answer common = sql_.run("SELECT ST_AsBinary(ST_Intersection(?1, ?2))", {Sql::blob(a), Sql::blob(b)});
    ASSERT_FALSE(common.error) << c.what << ": " << common.bytes;
    // NULL counts as no common ground, as in the case where the operands touch only at a corner.
    // The geometry read here is a temporary that lives until the end of the full expression, long
    // enough for area() to use it.
    const double both = common.null ? 0.0 : geos_.area(geos_.grid_wkb(common.bytes).get());
    // In the third case a covers 42515 (40000 less 2485 of holes, plus a triangle of 5000), b
    // covers 1200 and they share 100. The union must then cover 42515 + 1200 - 100 = 43615.
    const double want = geos_.area(ga.get()) + geos_.area(gb.get()) - both;
    const double id_tol = gdiff::identity_tolerance(geos_.h(), ga.get(), gb.get());
    const double tol = gdiff::Tolerance::area(geos_.length(ga.get()) + geos_.length(gb.get()), 0);
    // Computed once for both orders, since a union covers the same ground whichever operand comes
    // first.
    const Geos::G theirs = geos_.own(GEOSUnion_r(geos_.h(), ga.get(), gb.get()));
    for (bool swap : {false, true}) {
        const Answer r = sql_.run("SELECT ST_AsBinary(ST_Union(?1, ?2))", {Sql::blob(swap ? b : a), Sql::blob(swap ? a : b)});
        // NULL is a failure here, unlike for the intersection: both operands have area, so their
        // union cannot be empty.
        ASSERT_FALSE(r.error || r.null) << c.what << (swap ? " (b, a)" : "") << ": " << r.bytes;
        const Geos::G mine = geos_.grid_wkb(r.bytes);
        const double area = geos_.area(mine.get());
        EXPECT_NEAR(area, want, id_tol) << c.what << (swap ? " (b, a)" : "") << ": union against the identity";
        const Geos::G apart = geos_.own(GEOSSymDifference_r(geos_.h(), mine.get(), theirs.get()));
        EXPECT_TRUE(gdiff::Tolerance::areas_agree(area, geos_.area(theirs.get()), geos_.area(apart.get()), tol))
            << c.what << (swap ? " (b, a)" : "") << ": area " << area << ", GEOS " << geos_.area(theirs.get());
        EXPECT_TRUE(geos_.valid(mine.get())) << c.what << ": " << geos_.reason(mine.get());
        EXPECT_TRUE(stored_again_keeps_rings(r.bytes)) << c.what << (swap ? " (b, a)" : "") << ": union stored again";
    }
    /* The differences and the symmetric difference, each against its identity and GEOS. */
    const double area_a = geos_.area(ga.get()), area_b = geos_.area(gb.get());
    // As in the test above, with the area the identities demand added to each operation, so the
    // loop needs no results kept by index.
    struct Op {
        const char* sql;
        GEOSGeometry* (*geos)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
        bool swap;
        double want;
    };
    // With the third case's numbers, a less b must cover 42515 - 100 = 42415, b less a 1200 - 100
    // = 1100, and the symmetric difference 42515 + 1200 - 200 = 43515, in either order.
    const Op ops[] = {
        {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, false, area_a - both},
        {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, true, area_b - both},
        {"SELECT ST_AsBinary(ST_SymDifference(?1, ?2))", GEOSSymDifference_r, false, area_a + area_b - 2 * both},
        {"SELECT ST_AsBinary(ST_SymDifference(?1, ?2))", GEOSSymDifference_r, true, area_a + area_b - 2 * both},
    };
    for (const Op& op : ops) {
        const std::string where = std::string(c.what) + ": " + op.sql + (op.swap ? " (b, a)" : "");
        const Answer r = sql_.run(op.sql, {Sql::blob(op.swap ? b : a), Sql::blob(op.swap ? a : b)});
        // Each operand of these cases has ground outside the other, so none of these operations
        // may come back as NULL.
        ASSERT_FALSE(r.error || r.null) << where << ": " << r.bytes;
        const Geos::G mine = geos_.grid_wkb(r.bytes);
        const double area = geos_.area(mine.get());
        EXPECT_NEAR(area, op.want, id_tol) << where << ": against the identity";
        // Computed anew for each entry, with the operands swapped exactly as in the SQL call; a
        // less b measured against b less a would fail for a correct answer.
        const Geos::G peer = geos_.own(op.geos(geos_.h(), op.swap ? gb.get() : ga.get(), op.swap ? ga.get() : gb.get()));
        const Geos::G apart = geos_.own(GEOSSymDifference_r(geos_.h(), mine.get(), peer.get()));
        EXPECT_TRUE(gdiff::Tolerance::areas_agree(area, geos_.area(peer.get()), geos_.area(apart.get()), tol))
            << where << ": area " << area << ", GEOS " << geos_.area(peer.get());
        EXPECT_TRUE(geos_.valid(mine.get())) << where << ": " << geos_.reason(mine.get());
        EXPECT_TRUE(stored_again_keeps_rings(r.bytes)) << where << ": stored again";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnionsThroughOneVertex, ::testing::Range<size_t>(0, std::size(kUnionCases)));

/* What is left of two areas, by ST_Difference either way round and ST_SymDifference, is an area
 * or nothing: a vertex of one operand lying within a cell of two sides at a corner of the other
 * (on the grid it lies on both) folded that corner onto itself, and its ground, a polygon for
 * GEOS, was answered as the line it folded to. Where GEOS's exact answer keeps an area once its
 * vertices are set on the grid (GEOSGeom_setPrecision), ours is an area of GEOS's exact area
 * within the rounding of its boundary. */
struct LeftCase {
    // Used in messages only, as in OverlayCase.
    const char* what;
    // Chooses the grid for GEOS and the SRID for storing together, so the two cannot drift apart
    // within a case.
    size_t system; /* in gdiff::kSystems */
    const char* a;
    const char* b;
};

// The first entry has steps of 0.0000001 between its coordinates and so needs the finer system 2;
// the others use whole numbers on system 0. In the first entry b is a with each y raised by one
// such step, for example 0.0000005 to 0.0000006, which leaves only thin strips along the sides.
const LeftCase kLeftCases[] = {
    {"a triangle less its copy a cell higher", 2,
     "POLYGON ((0.0000003 0.0000005, 0.0000008 0.0000009, 0.0000005 0.0000002, 0.0000003 0.0000005))",
     "POLYGON ((0.0000003 0.0000006, 0.0000008 0.000001, 0.0000005 0.0000003, 0.0000003 0.0000006))"},
    {"a long triangle less its near-copy, the corners a cell apart", 0, "POLYGON ((-18 190, -89 -225, 360 -72, -18 190))",
     "POLYGON ((-18 191, -90 -226, 359 -72, -18 191))"},
    {"near-copies whose sides the other's vertices draw outward elsewhere", 0,
     "POLYGON ((-6 19, -12 -7, -15 -15, -18 -22, 24 -3, -6 19))", "POLYGON ((-6 19, -12 -6, -15 -16, -18 -22, 25 -3, -6 19))"},
    {"a star point folded onto a notch of the other", 0, "POLYGON ((-1 10, -3 3, -7 5, -3 -2, -1 10))",
     "POLYGON ((-1 10, -3 4, -4 4, -6 4, -2 -10, -1 10))"},
};

// A separate name for a separate table, again. It takes over the connection, the GEOS context and
// read(), but not stored(), whose SRID is fixed.
class LeftOfAreas : public TouchingOverlays {};

// Judges each answer by its kind first and by its area only where an area can be expected. The
// area identities are not used; GEOS's answer is the only measure.
TEST_P(LeftOfAreas, IsAnAreaOfGeosArea)
{
    ASSERT_TRUE(sql_.ready()) << sql_.error();
    const LeftCase& c = kLeftCases[GetParam()];
    const gdiff::System& system = gdiff::kSystems[c.system];
    geos_.frame(system);
    // Binds the SRID of the case's system as a parameter, where stored() has it in the query text.
    const auto store = [&](const char* wkt) {
        return sql_.run("SELECT ST_GeomFromText(?1, ?2)", {Sql::text(wkt), Sql::integer(system.srid)}).bytes;
    };
    const std::string a = store(c.a), b = store(c.b);
    const Geos::G ga = read(a), gb = read(b);
    // The null checks stand first so that valid() is never reached with a missing geometry.
    ASSERT_TRUE(ga && gb && geos_.valid(ga.get()) && geos_.valid(gb.get())) << c.what;
    struct Op {
        const char* sql;
        GEOSGeometry* (*geos)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
        bool swap;
    };
    const Op ops[] = {
        {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, false},
        {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, true},
        {"SELECT ST_AsBinary(ST_SymDifference(?1, ?2))", GEOSSymDifference_r, false},
        {"SELECT ST_AsBinary(ST_SymDifference(?1, ?2))", GEOSSymDifference_r, true},
    };
    for (const Op& op : ops) {
        const std::string where = std::string(c.what) + ": " + op.sql + (op.swap ? " (b, a)" : "");
        const Answer r = sql_.run(op.sql, {Sql::blob(op.swap ? b : a), Sql::blob(op.swap ? a : b)});
        ASSERT_FALSE(r.error) << where << ": " << r.bytes;
        const Geos::G mine = r.null ? geos_.text("POLYGON EMPTY") : geos_.grid_wkb(r.bytes);
        // The type query below needs a geometry, so an unreadable answer stops the test.
        ASSERT_TRUE(mine) << where;
        const int type = GEOSGeomTypeId_r(geos_.h(), mine.get());
        // A line, a point or a mixed collection fails here. An empty answer passes whatever its
        // type, because nothing may be left; whether that is acceptable is settled by the area
        // check further down.
        EXPECT_TRUE(geos_.empty(mine.get()) || type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON)
            << where << ": " << geos_.wkt(mine.get());
        EXPECT_TRUE(geos_.valid(mine.get())) << where << ": " << geos_.reason(mine.get());
        const Geos::G theirs = geos_.own(op.geos(geos_.h(), op.swap ? gb.get() : ga.get(), op.swap ? ga.get() : gb.get()));
        // One unit stands for one cell in each system used here. With flags 0, GEOS keeps the
        // result valid and drops parts that collapse, so a strip too thin for the grid vanishes
        // and leaves an area of 0.
        const Geos::G on_grid = geos_.own(GEOSGeom_setPrecision_r(geos_.h(), theirs.get(), 1.0, 0));
        // Nothing of GEOS's answer survives on the grid, so no area is demanded of ours: being
        // empty or a valid area was enough.
        if (geos_.area(on_grid.get()) == 0) continue;
        // Measured on the boundary of GEOS's exact answer and not on the operands', because that
        // is the outline whose vertices are rounded.
        const double tol = gdiff::Tolerance::area(geos_.length(theirs.get()), 0);
        const Geos::G apart = geos_.own(GEOSSymDifference_r(geos_.h(), mine.get(), theirs.get()));
        // The area is compared with the exact answer; the one on the grid only decided whether to
        // compare. The separate test for empty is needed because a long thin remainder can have
        // less area than its tolerance, so an answer of nothing could otherwise pass as close
        // enough.
        EXPECT_TRUE(!geos_.empty(mine.get()) &&
                    gdiff::Tolerance::areas_agree(geos_.area(mine.get()), geos_.area(theirs.get()), geos_.area(apart.get()), tol))
            << where << ": area " << geos_.area(mine.get()) << ", GEOS " << geos_.area(theirs.get()) << " (on the grid "
            << geos_.area(on_grid.get()) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftOfAreas, ::testing::Range<size_t>(0, std::size(kLeftCases)));

}  // namespace
