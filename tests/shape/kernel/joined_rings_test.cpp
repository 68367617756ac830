// Joined rings: detection of runs that pass through their own vertex again, their rewriting into
// separate rings (outer ring first, z travelling with its points, parts kept), the flag that
// marks the ring form, and the refusals that leave the shape as it was.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_joined_rings.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_verify.h"

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::Ring;
using k1test::square;

std::string text(const SgShape* s)
{
    std::string t;
    for (int32_t i = 0; i < s->numpts; ++i)
        t += "(" + std::to_string(s->points[i].x) + "," + std::to_string(s->points[i].y) + ")";
    return t;
}

std::string text(const std::vector<Ring>& parts)
{
    std::string t;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) t += "(-1,0)";
        for (const P& p : parts[i]) t += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return t;
}

// The outer square (1,1)-(21,21) with a triangle hanging off (11,21) written into its run.
const Ring kJoined = {{1, 1}, {21, 1}, {21, 21}, {11, 21}, {16, 16}, {6, 16}, {11, 21}, {1, 21}, {1, 1}};

struct Case {
    const char* name;
    std::vector<Ring> parts;
    std::vector<Ring> rings; // expected, one entry per part, rings back to back
};

TEST(JoinedRings, RunsBecomeSeparateRings)
{
    const std::vector<Case> cases = {
        {"triangle hanging off a top vertex", {kJoined},
         {{{1, 1}, {21, 1}, {21, 21}, {11, 21}, {1, 21}, {1, 1},
           {11, 21}, {16, 16}, {6, 16}, {11, 21}}}},
        {"run starting at the joint vertex",
         {{{11, 21}, {16, 16}, {6, 16}, {11, 21}, {1, 21}, {1, 1}, {21, 1}, {21, 21}, {11, 21}}},
         {{{11, 21}, {1, 21}, {1, 1}, {21, 1}, {21, 21}, {11, 21},
           {11, 21}, {16, 16}, {6, 16}, {11, 21}}}},
        // Verification writes a hole touching its shell's first vertex this way; the piece
        // before the first repeat closes on itself and is a ring of its own.
        {"hole touching the first vertex",
         {{{1, 1}, {6, 11}, {11, 6}, {1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}}},
         {{{1, 1}, {21, 1}, {21, 21}, {1, 21}, {1, 1}, {1, 1}, {6, 11}, {11, 6}, {1, 1}}}},
        {"two holes at two vertices",
         {{{1, 1}, {31, 1}, {31, 21}, {21, 21}, {25, 15}, {17, 15}, {21, 21}, {11, 21}, {14, 15}, {8, 15},
           {11, 21}, {1, 21}, {1, 1}}},
         {{{1, 1}, {31, 1}, {31, 21}, {21, 21}, {11, 21}, {1, 21}, {1, 1},
           {21, 21}, {25, 15}, {17, 15}, {21, 21},
           {11, 21}, {14, 15}, {8, 15}, {11, 21}}}},
        {"two holes at one vertex",
         {{{1, 1}, {21, 1}, {21, 21}, {11, 21}, {16, 16}, {12, 16}, {11, 21}, {10, 16}, {6, 16}, {11, 21},
           {1, 21}, {1, 1}}},
         {{{1, 1}, {21, 1}, {21, 21}, {11, 21}, {1, 21}, {1, 1},
           {11, 21}, {16, 16}, {12, 16}, {11, 21},
           {11, 21}, {10, 16}, {6, 16}, {11, 21}}}},
        // As the union engine traced a symmetric difference: five holes, one touching the outer
        // ring at (13,10), three meeting at (11,9), which the run passes three times (into the
        // second hole after the first arrives, into the fourth after the second returns). The
        // pieces are paired there by the directions of their sides (the run's order paired the
        // first hole with the fourth, whose ring then did not close).
        {"five holes, three meeting at a vertex passed three times",
         {{{7, 10}, {9, 5}, {12, 8}, {13, 10}, {11, 8}, {11, 9}, {9, 8}, {9, 9}, {8, 9}, {9, 11}, {9, 9}, {11, 9},
           {10, 11}, {11, 11}, {12, 12}, {12, 11}, {11, 11}, {11, 9}, {13, 10}, {15, 14}, {9, 13}, {7, 10}}},
         {{{7, 10}, {9, 5}, {12, 8}, {13, 10}, {15, 14}, {9, 13}, {7, 10},
           {13, 10}, {11, 8}, {11, 9}, {13, 10},
           {11, 9}, {9, 8}, {9, 9}, {11, 9},
           {9, 9}, {8, 9}, {9, 11}, {9, 9},
           {11, 9}, {10, 11}, {11, 11}, {11, 9},
           {11, 11}, {12, 12}, {12, 11}, {11, 11}}}},
        // An overlay's symmetric difference: seven holes chained at points, three of them and
        // the outer ring through (135,204), which the run passes four times. The run's order
        // paired the outer ring with the hole it leaves into second there, and the first hole
        // with the last: loops through (135,204) twice, which are no rings.
        {"seven holes, four rings through a vertex passed four times",
         {{{22, 353}, {135, 204}, {139, 253}, {149, 303}, {152, 326}, {154, 330}, {149, 303}, {135, 204}, {151, 205},
           {159, 203}, {181, 202}, {222, 202}, {297, 197}, {181, 202}, {163, 202}, {159, 203}, {135, 204}, {152, 195},
           {146, 189}, {158, 184}, {153, 178}, {146, 189}, {135, 204}, {183, 49}, {301, 197}, {159, 355}, {22, 353}}},
         {{{22, 353}, {135, 204}, {183, 49}, {301, 197}, {159, 355}, {22, 353},
           {135, 204}, {139, 253}, {149, 303}, {135, 204},
           {149, 303}, {152, 326}, {154, 330}, {149, 303},
           {135, 204}, {151, 205}, {159, 203}, {135, 204},
           {159, 203}, {181, 202}, {163, 202}, {159, 203},
           {181, 202}, {222, 202}, {297, 197}, {181, 202},
           {135, 204}, {152, 195}, {146, 189}, {135, 204},
           {146, 189}, {158, 184}, {153, 178}, {146, 189}}}},
        {"second part joined, first part plain", {square(31, 1, 41, 11), kJoined},
         {square(31, 1, 41, 11),
          {{1, 1}, {21, 1}, {21, 21}, {11, 21}, {1, 21}, {1, 1}, {11, 21}, {16, 16}, {6, 16}, {11, 21}}}},
    };
    for (const Case& c : cases) {
        auto s = make_shape(SG_ENTITY_AREA, c.parts);
        const int16_t entity = s->entity;
        EXPECT_EQ(SgShapeHasJoinedRings(s.get()), 1) << c.name;
        ASSERT_EQ(SgShapeInclusionsToRings(s.get()), 0) << c.name;
        EXPECT_EQ(text(s.get()), text(c.rings)) << c.name;
        EXPECT_EQ(s->capacity, s->numpts) << c.name;
        EXPECT_EQ(s->entity, entity) << c.name;
        EXPECT_EQ(SgShapeInclusionsAreRings(s.get()), 1) << c.name;
        // In the ring form the rings stage as an outer ring with holes.
        k1test::Staged staged(s.get());
        ASSERT_EQ(staged.status, 0) << c.name;
        EXPECT_EQ(staged.s.part_count, static_cast<int32_t>(c.parts.size())) << c.name;
    }
}

TEST(JoinedRings, ExampleGivesTenPointsWithFlagAndZ)
{
    std::vector<int64_t> z;
    for (int64_t i = 0; i < 9; ++i) z.push_back(i * 10);
    auto s = make_shape(SG_ENTITY_AREA, {kJoined}, &z);
    ASSERT_EQ(SgShapeInclusionsToRings(s.get()), 0);
    ASSERT_EQ(s->numpts, 10);
    EXPECT_TRUE(s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS);
    // Output positions come from input positions 0,1,2,6,7 and 3,4,5, each ring closed on its
    // own first point: a joined run holds one height where the hole leaves the outer ring.
    const std::vector<int64_t> want = {0, 10, 20, 60, 70, 0, 30, 40, 50, 30};
    EXPECT_EQ(std::vector<int64_t>(s->zvalues, s->zvalues + 10), want);
    // With the flag the two rings share (11,21): still joined in that sense.
    EXPECT_EQ(SgShapeHasJoinedRings(s.get()), 1);
    // Staged in the ring form: the outer ring and the hole, closing at the next recurrence.
    k1test::Staged staged(s.get());
    ASSERT_EQ(staged.status, 0);
    ASSERT_EQ(staged.s.shell_count, 2);
    EXPECT_DOUBLE_EQ(staged.s.shells_first[0].area, 400);
    EXPECT_DOUBLE_EQ(staged.s.shells_first[1].area, -25);
}

// No ring of the ring form passes through one of its own vertices twice.
bool rings_are_simple(const k1test::Staged& staged)
{
    for (const SgStagedShell* sh = staged.s.shells_first; sh < staged.s.shells_end; ++sh)
        for (const P* a = sh->first_point; a < sh->last_point; ++a)
            for (const P* b = a + 1; b < sh->last_point; ++b)
                if (a->x == b->x && a->y == b->y) return false;
    return true;
}

// Random small areas, verified (which writes touching holes as joined runs): every joined one
// becomes simple rings with the area verification computed.
TEST(JoinedRings, VerifiedJoinedAreasKeepTheirArea)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(1, 6), size(3, 6), part_count(1, 3);
    int joined = 0;
    for (int it = 0; it < 20000; ++it) {
        std::vector<SgSimplePoint> pts;
        std::vector<int32_t> offsets;
        for (int p = part_count(rng); p > 0; --p) {
            offsets.push_back(static_cast<int32_t>(pts.size()));
            const SgSimplePoint first{double(coord(rng)), double(coord(rng))};
            pts.push_back(first);
            for (int i = size(rng); i > 1; --i) pts.push_back({double(coord(rng)), double(coord(rng))});
            pts.push_back(first);
        }
        SgShape* raw = nullptr;
        ASSERT_EQ(SgShapeCreate(nullptr, &raw), 0);
        k1test::ShapePtr s(raw);
        if (SgShapeGeneratePolygon(static_cast<int32_t>(pts.size()), static_cast<int32_t>(offsets.size()),
                                   offsets.data(), pts.data(), nullptr, nullptr, raw) != 0)
            continue;
        if (!SgShapeHasJoinedRings(raw)) continue;
        ++joined;
        const double area = raw->area;
        const std::string before = text(raw);
        ASSERT_EQ(SgShapeInclusionsToRings(raw), 0) << before;
        k1test::Staged staged(raw);
        ASSERT_EQ(staged.status, 0) << before;
        double total = 0;
        for (const SgStagedShell* sh = staged.s.shells_first; sh < staged.s.shells_end; ++sh) total += sh->area;
        EXPECT_DOUBLE_EQ(total, area) << before;
        EXPECT_TRUE(rings_are_simple(staged)) << before << " -> " << text(raw);
    }
    EXPECT_GT(joined, 3);
}

// A run that passes one vertex three times, as the area engines trace two holes touching their
// shell and each other there: verification takes it with the shell's area less both holes (its
// separation of the rings kept one hole in the shell's ring and wrote it again as a hole, and
// the area was refused as self-intersecting), whichever hole comes first.
TEST(JoinedRings, TwoHolesHangingOffOneVertexVerify)
{
    const Ring shell_start = {{976, 996}, {981, 974}, {991, 973}, {1012, 970}, {1007, 996}, {1016, 1018}, {989, 1021}};
    const Ring hole_a = {{983, 1003}, {998, 1016}, {997, 1008}};
    const Ring hole_b = {{983, 1003}, {993, 1001}, {980, 991}};
    for (const bool a_first : {true, false}) {
        Ring run = shell_start;
        for (const Ring* hole : {a_first ? &hole_a : &hole_b, a_first ? &hole_b : &hole_a})
            run.insert(run.end(), hole->begin(), hole->end());
        run.push_back({983, 1003});
        run.push_back(run.front());
        k1test::ShapePtr s = make_shape(SG_ENTITY_AREA, {run});
        ASSERT_TRUE(s);
        const std::string before = text(s.get());
        ASSERT_EQ(SgsShapeVerify(s.get()), SG_SUCCESS) << before;
        /* The shell (with the vertex it shares) less both triangles. */
        EXPECT_DOUBLE_EQ(s->area, 1385.5 - 53.5 - 63.0) << before << " -> " << text(s.get());
        /* Verified, the holes are written into the shell's run again; as rings, three. */
        ASSERT_EQ(SgShapeInclusionsToRings(s.get()), SG_SUCCESS);
        k1test::Staged staged(s.get());
        ASSERT_EQ(staged.status, SG_SUCCESS);
        EXPECT_EQ(staged.s.shell_count, 3) << text(s.get());
        EXPECT_TRUE(rings_are_simple(staged)) << text(s.get());
    }
}

TEST(JoinedRings, PlainAndFlaggedShapesStayUnchanged)
{
    auto plain = make_shape(SG_ENTITY_AREA, {square(1, 1, 11, 11)});
    EXPECT_EQ(SgShapeHasJoinedRings(plain.get()), 0);
    ASSERT_EQ(SgShapeInclusionsToRings(plain.get()), 0);
    EXPECT_EQ(text(plain.get()), text({square(1, 1, 11, 11)}));
    EXPECT_EQ(SgShapeInclusionsAreRings(plain.get()), 0);

    auto flagged = make_shape(SG_ENTITY_AREA, {kJoined}, nullptr, SG_FLAG_INCLUSIONS_ARE_RINGS);
    SgSimpleIntPoint* before = flagged->points;
    EXPECT_EQ(SgShapeInclusionsToRings(flagged.get()), 0);
    EXPECT_EQ(flagged->points, before);
    EXPECT_EQ(text(flagged.get()), text({kJoined}));

    // A hole apart from its shell is not joined, with or without the flag.
    const Ring hole = k1test::reversed(square(5, 5, 8, 8));
    Ring shell_and_hole = square(1, 1, 11, 11);
    shell_and_hole.insert(shell_and_hole.end(), hole.begin(), hole.end());
    auto apart = make_shape(SG_ENTITY_AREA, {shell_and_hole}, nullptr, SG_FLAG_INCLUSIONS_ARE_RINGS);
    EXPECT_EQ(SgShapeHasJoinedRings(apart.get()), 0);
}

// A point repeated in place is one pass through its vertex: a ring repeating a vertex is not
// joined, wherever its run starts; a joined run with a repeated point separates into the same
// rings as without it.
TEST(JoinedRings, RepeatedPointIsOnePassThroughItsVertex)
{
    const Ring cycle = {{1, 2}, {3, 2}, {3, 2}, {3, 4}};
    for (size_t k = 0; k < cycle.size(); ++k) {
        Ring ring;
        for (size_t i = 0; i <= cycle.size(); ++i) ring.push_back(cycle[(k + i) % cycle.size()]);
        auto s = make_shape(SG_ENTITY_AREA, {ring});
        EXPECT_EQ(SgShapeHasJoinedRings(s.get()), 0) << text({ring});
        ASSERT_EQ(SgShapeInclusionsToRings(s.get()), 0) << text({ring});
        EXPECT_EQ(text(s.get()), text({ring}));
    }
    for (size_t at = 0; at < kJoined.size(); ++at) {
        Ring ring = kJoined;
        ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(at), ring[at]);
        auto s = make_shape(SG_ENTITY_AREA, {ring});
        EXPECT_EQ(SgShapeHasJoinedRings(s.get()), 1) << text({ring});
        ASSERT_EQ(SgShapeInclusionsToRings(s.get()), 0) << text({ring});
        k1test::Staged staged(s.get());
        ASSERT_EQ(staged.status, 0) << text(s.get());
        ASSERT_EQ(staged.s.shell_count, 2) << text(s.get());
        EXPECT_DOUBLE_EQ(staged.s.shells_first[0].area, 400) << text(s.get());
        EXPECT_DOUBLE_EQ(staged.s.shells_first[1].area, -25) << text(s.get());
    }
}

TEST(JoinedRings, RefusalsLeaveTheShapeAsItWas)
{
    auto line = make_shape(SG_ENTITY_LINE, {{{1, 1}, {5, 5}}});
    EXPECT_EQ(SgShapeSetInclusionsAreRings(line.get(), 1), SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(SgShapeInclusionsToRings(line.get()), SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(SgShapeHasJoinedRings(line.get()), 0);
    EXPECT_EQ(SgShapeSetInclusionsAreRings(nullptr, 1), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeInclusionsToRings(nullptr), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeInclusionsAreRings(nullptr), 0);
    EXPECT_EQ(SgShapeHasJoinedRings(nullptr), 0);

    auto area = make_shape(SG_ENTITY_AREA, {kJoined});
    ASSERT_EQ(SgShapeSetInclusionsAreRings(area.get(), 1), 0);
    EXPECT_EQ(SgShapeInclusionsAreRings(area.get()), 1);
    ASSERT_EQ(SgShapeSetInclusionsAreRings(area.get(), 0), 0);
    EXPECT_EQ(SgShapeInclusionsAreRings(area.get()), 0);

    ASSERT_EQ(SgShapeSetReadOnly(area.get(), 1), 0);
    EXPECT_EQ(SgShapeInclusionsToRings(area.get()), SG_READ_ONLY_SHAPE);
    ASSERT_EQ(SgShapeSetReadOnly(area.get(), 0), 0);

    // Two repeated vertices visited crosswise (a b a b): the pieces link into open runs, which
    // are refused rather than written as rings that do not close.
    const Ring crosswise = {{4, 1}, {3, 4}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {3, 4}, {2, 2}, {4, 1}};
    auto open = make_shape(SG_ENTITY_AREA, {crosswise});
    EXPECT_EQ(SgShapeInclusionsToRings(open.get()), SG_POLYGON_NOT_CLOSED);
    EXPECT_EQ(text(open.get()), text({crosswise}));
    EXPECT_EQ(SgShapeInclusionsAreRings(open.get()), 0);

    // An outer ring run clockwise: staging refuses it; it counts as joined (out of order).
    auto clockwise = make_shape(SG_ENTITY_AREA, {k1test::reversed(kJoined)});
    EXPECT_EQ(SgShapeHasJoinedRings(clockwise.get()), 1);
    EXPECT_EQ(SgShapeInclusionsToRings(clockwise.get()), SG_SHAPE_INTEGRITY_ERROR);
    EXPECT_EQ(text(clockwise.get()), text({k1test::reversed(kJoined)}));
    EXPECT_EQ(SgShapeInclusionsAreRings(clockwise.get()), 0);
}

} // namespace
