/* The relation matrix and mask of two shapes: a table of reference relations with their masks,
 * hand-picked meetings checked against GEOS (shared vertices and segments, vertices on
 * segments, crossings at path ends, holes, multipart boundaries), and the engine's handling of
 * staged records that callers keep across relations. Cases whose relation needs an overlay
 * expect SG_NOT_IMPLEMENTED until the overlays are wired in. */
#include <geos_c.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geos_polygons.h"
#include "relation_fixtures.h"
#include "shape/model/sg_memory.h"

namespace {

using reltest::kOverlayWired;
using reltest::relate;
using reltest::Relation;
using reltest::wkt;

const char* const kSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";

struct Expected {
    std::string first, second;
    const char* matrix;
    SgRelationMask mask;
    bool overlay; /* the relation needs an overlay */
};

TEST(RelationMatrix, ReferenceRelations)
{
    const std::string sq = kSquare;
    const std::vector<Expected> cases = {
        {"POINT (5 5)", "POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))", "FF0FFF212", 0x8000, false},
        {"POINT (3 3)", "POINT (3 3)", "0FFFFFFF2", 0x98C2, false},
        {sq, sq, "2FFF1FFF2", 0x99CA, false},
        {sq, "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", "FF2F11212", 0x8112, false},
        {"LINESTRING (0 0, 10 0)", "LINESTRING (5 0, 15 0)", "1010F0102", 0x86A4, false},
        {"LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", "0F1FF0102", 0x8081, false},
        {"LINESTRING (4 4, 10 4)", sq, "1FF00F212", 0x8984, false},
        {"LINESTRING (2 0, 6 0, 6 -4)", sq, "F11F00212", 0x8124, true},
        {"MULTIPOINT (0 0, 2 2)", "MULTIPOINT (2 2, 4 4)", "0F0FFF0F2", 0x8082, false},
        // The same points in another order: each within the other, and identical.
        {"MULTIPOINT (3 3, 4 4)", "MULTIPOINT (4 4, 3 3)", "0FFFFFFF2", 0x98C2, false},
        // Lines meeting only at an end point of each.
        {"LINESTRING (0 0, 5 5)", "LINESTRING (5 5, 10 0)", "FF1F00102", 0x8102, false},
        // The same segment both ways: shared in opposite direction, each within the other.
        {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 0 0)", "1FFF0FFF2", 0x99D2, false},
        // A closed line along the square's ring lies within the square; the square is not
        // within the line.
        {"LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)", sq, "F1FFFF2F2", 0x880A, false},
        {sq, "LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)", "FF21FFFF2", 0x900A, false},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.first + " | " + c.second);
        const Relation r = relate(c.first, c.second);
        if (c.overlay && !kOverlayWired) {
            EXPECT_EQ(r.status, SG_NOT_IMPLEMENTED);
            continue;
        }
        ASSERT_EQ(r.status, SG_SUCCESS);
        EXPECT_EQ(r.text(), c.matrix);
        EXPECT_EQ(r.mask, c.mask) << std::hex << r.mask;
    }
}

std::string geos_matrix(const std::string& a, const std::string& b)
{
    k1test::Geos geos;
    const auto ga = geos.read(a), gb = geos.read(b);
    char* m = GEOSRelate_r(geos.h(), ga.g, gb.g);
    std::string s = m ? m : "?";
    GEOSFree_r(geos.h(), m);
    return s;
}

struct Meeting {
    const char* what;
    std::string first, second;
    SgRelationMask bits; /* mask bits that must be set */
    SgRelationMask absent; /* and those that must not */
    bool overlay = false;  /* the relation needs an overlay */
};

/* Each pair in both orders: the matrix equals GEOS's, the mask holds the given facts. */
TEST(RelationMatrix, MeetingsAgreeWithGeos)
{
    const std::string sq = kSquare;
    const std::string holed = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 4 6, 6 6, 6 4, 4 4))";
    const std::vector<Meeting> cases = {
        {"vertex of a line inside a polygon edge, leaving inward", "LINESTRING (5 0, 5 5)", sq, 0x4 | 0x80 | 0x800, 0x1},
        {"line crossing an edge, its end inside", "LINESTRING (5 5, 15 5)", sq, 0x1 | 0x80, 0x800},
        {"line from one edge across the opposite one", "LINESTRING (0 5, 20 6)", sq, 0x1, 0},
        {"line from a corner through the interior, out across an edge", "LINESTRING (0 0, 20 5)", sq, 0x1 | 0x2, 0},
        {"line along part of an edge, inside for the rest", "LINESTRING (2 0, 6 0, 6 4)", sq, 0x20 | 0x800, 0, true},
        {"line through two corners of the square", "LINESTRING (-5 -5, 15 15)", sq, 0x4 | 0x80, 0x800},
        {"line through a hole's corners", "LINESTRING (2 2, 8 8)", holed, 0x4 | 0x80, 0x800},
        {"square with a hole around a smaller square", holed, "POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))", 0x80, 0x800},
        {"polygon with a hole inside another polygon", holed, "POLYGON ((-2 -2, 12 -2, 12 12, -2 12, -2 -2))",
         0x800 | 0x80, 0x1000},
        {"diamond straddling an edge at two of its vertices", sq, "POLYGON ((4 0, 6 -2, 8 0, 6 2, 4 0))", 0x4 | 0x80, 0},
        {"squares overlapping along part of an edge", sq, "POLYGON ((2 -4, 8 -4, 8 0, 2 0, 2 -4))", 0x20 | 0x100, 0x80},
        {"polygons crossing", sq, "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", 0x1 | 0x80, 0},
        {"point on a line's end", "POINT (0 0)", "LINESTRING (0 0, 10 0)", 0x2 | 0x400, 0x80},
        {"point inside a line's segment", "POINT (5 0)", "LINESTRING (0 0, 10 0)", 0x4 | 0x80 | 0x800, 0},
        {"point on a closed line", "POINT (0 0)", "LINESTRING (0 0, 10 0, 10 10, 0 0)", 0x2 | 0x80, 0x400},
        {"point on a polygon's edge", "POINT (5 0)", sq, 0x4 | 0x400, 0x80},
        {"points covering both ends of a line", "MULTIPOINT (0 0, 10 0)", "LINESTRING (0 0, 10 0)", 0x2, 0x80},
        {"two-part line meeting end to end", "MULTILINESTRING ((0 0, 5 0), (5 0, 10 0))",
         "MULTIPOINT (0 0, 5 0)", 0x2 | 0x80, 0},
        {"end of one path inside the other path", "MULTILINESTRING ((0 0, 10 0), (5 0, 5 5))", "POINT (5 0)", 0x2 | 0x4,
         0},
        {"closed path inside, open path outside", "MULTILINESTRING ((2 2, 4 2, 4 4, 2 2), (20 20, 30 30))", sq, 0x80,
         0x800},
        {"multipart line against a line far off", "MULTILINESTRING ((0 0, 5 0), (5 0, 5 5))",
         "LINESTRING (20 20, 30 30)", 0, 0x2},
        {"collinear lines overlapping by half", "LINESTRING (0 0, 10 0)", "LINESTRING (5 0, 15 0, 15 5)", 0x24, 0x800},
    };
    for (const Meeting& c : cases) {
        for (int order = 0; order < 2; ++order) {
            const std::string& a = order ? c.second : c.first;
            const std::string& b = order ? c.first : c.second;
            SCOPED_TRACE(std::string(c.what) + ": " + a + " | " + b);
            const Relation r = relate(a, b);
            if (c.overlay && !kOverlayWired) {
                EXPECT_EQ(r.status, SG_NOT_IMPLEMENTED);
                continue;
            }
            if (r.status != SG_SUCCESS) {
                ADD_FAILURE() << "status " << r.status;
                continue;
            }
            EXPECT_EQ(r.text(), geos_matrix(a, b));
            /* Within and contains trade places with the order; the rest stays. */
            const auto swap = [&](SgRelationMask m) {
                if (!order) return m;
                const SgRelationMask w = m & 0x800, k = m & 0x1000, bi = m & 0x200, ib = m & 0x400;
                return (m & ~0x1E00) | (w << 1) | (k >> 1) | (bi << 1) | (ib >> 1);
            };
            EXPECT_EQ(r.mask & swap(c.bits), swap(c.bits)) << std::hex << r.mask;
            EXPECT_EQ(r.mask & swap(c.absent), 0) << std::hex << r.mask;
        }
    }
}

/* A record the caller keeps; the engine stages it on first use, the owner frees the block. */
struct Record {
    SgStagedShape s = {};
    explicit Record(SgShape* shape) { s.shape = shape; }
    ~Record() { SgsFree(s.block); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

/* The engine on records a caller stages once and keeps: the second record is staged whole,
 * so relating it to another first shape still sees all of its line work. */
TEST(RelationMatrix, KeptRecordIsStagedWhole)
{
    auto zigzag = wkt("LINESTRING (0 0, 10 10, 20 0, 30 10, 40 0)");
    auto point = wkt("POINT (5 5)");
    auto line = wkt("LINESTRING (35 0, 35 10)");
    SgRelationMatrix m;
    SgRelationMask mask;
    {
        Record kept(zigzag.get()), p(point.get()), l(line.get());
        ASSERT_EQ(SgsShapeFindRelation3(&p.s, &kept.s, &m, &mask), SG_SUCCESS);
        EXPECT_EQ(m.cell[SG_RM_II], 0);
        ASSERT_NE(kept.s.block, nullptr);
        ASSERT_EQ(SgsShapeFindRelation3(&l.s, &kept.s, &m, &mask), SG_SUCCESS);
        EXPECT_EQ(reltest::de9im(m), "0F1FF0102");
    }
    // The same through the engine itself.
    Record kept(zigzag.get()), p(point.get()), l(line.get());
    ASSERT_EQ(SgsSrchTest2(&p.s, &kept.s, &mask, &m), SG_SUCCESS);
    ASSERT_EQ(SgsSrchTest2(&l.s, &kept.s, &mask, &m), SG_SUCCESS);
    EXPECT_EQ(reltest::de9im(m), "0F1FF0102");
}

/* A plain second shape gets a local record, windowed by the first envelope and freed again. */
TEST(RelationMatrix, PlainSecondShape)
{
    auto line = wkt("LINESTRING (35 0, 35 10)");
    auto zigzag = wkt("LINESTRING (0 0, 10 10, 20 0, 30 10, 40 0)");
    Record l(line.get());
    SgRelationMatrix m;
    SgRelationMask mask;
    ASSERT_EQ(SgsSrchTest(&l.s, zigzag.get(), &mask, &m), SG_SUCCESS);
    EXPECT_EQ(reltest::de9im(m), "0F1FF0102");
    EXPECT_EQ(mask, 0x8081);
}

} // namespace
