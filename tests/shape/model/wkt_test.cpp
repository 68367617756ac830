// Well-known text: kinds and dimensions found by the reader, its syntax, parenthesis and
// structure errors, what the shapes hold after reading, the writer's text for each kind and
// its maximum length, and the size bound against the longest numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixtures.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_joined_rings.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/wkt.h"

namespace {

// Plane values from -1000 with a thousand steps per unit: small decimals round-trip exactly.
sgtest::ShapePtr text_shape()
{
    auto cr = sgtest::make_coordref();
    // A coordinate v sits at step (v + 1000) * 1000, so 3.5 lands on the whole step 1003500.
    // Coordinates with more than three decimals, or below -1000, would not fit this grid and would
    // spoil exact comparisons.
    cr->falsex = cr->falsey = cr->falsez = cr->falsem = -1000;
    cr->xyunits = cr->zunits = cr->munits = 1000;
    return sgtest::make_shape(cr.get());
}

// On a failing row, found tells how far the reader got: it stays -1 if the keyword or the nesting
// of parentheses is refused, but holds the kind if the fault is met later, in the numbers,
// separators or trailing text.
struct ReadCase {
    const char* text;
    SgStatus status;
    int32_t found;   // -1: not written
    int32_t entity;  // checked on success
};

TEST(WktRead, KindsStatusesAndEntities)
{
    // Kind codes are a base plus the dimension: 1 for M, 2 for Z, 3 for ZM. POINT is 4, so POINT M
    // is 5 and POINT ZM is 7; LINESTRING Z is 12 + 2 = 14. With no dimension word, a third number
    // in the point makes it Z, while a fourth is a syntax error.
    const ReadCase cases[] = {
        {"point(1 2)", 0, 4, SG_ENTITY_POINT},
        {"POINT Z (1 2 3)", 0, 6, SG_ENTITY_POINT},
        {"POINT (1 2 3)", 0, 6, SG_ENTITY_POINT},
        {"POINT ZM (1 2 3 4)", 0, 7, SG_ENTITY_POINT},
        {"POINT MZ (1 2 3 4)", 0, 7, SG_ENTITY_POINT},
        {"POINT M (1 2 3)", 0, 5, SG_ENTITY_POINT},
        // Dimension letters glued onto the keyword read as the dimension word; no other ending.
        {"POINTM(1 2 3)", 0, 5, SG_ENTITY_POINT},
        {"pointzm (1 2 3 4)", 0, 7, SG_ENTITY_POINT},
        {"POINTMZ(1 2 3 4)", 0, 7, SG_ENTITY_POINT},
        {"POINTZ", 0, 6, SG_ENTITY_NIL},
        {"MULTIPOLYGONM EMPTY", 0, 25, SG_ENTITY_NIL},
        {"LINESTRINGZ (1 2 3, 4 5 6)", 0, 14, SG_ENTITY_SIMPLE_LINE},
        {"POINTZ M (1 2 3 4)", SG_TEXT_SYNTAX_ERROR, 6, 0},
        {"POINTM (1 2 3 4)", SG_TEXT_SYNTAX_ERROR, 5, 0},
        {"POINTQ (1 2 3)", SG_INVALID_GEOMETRY_TYPE, -1, 0},
        {"POINTS (1 2)", SG_INVALID_GEOMETRY_TYPE, -1, 0},
        {"POINTZMZ (1 2 3 4)", SG_INVALID_GEOMETRY_TYPE, -1, 0},
        {"POINT Z", 0, 6, SG_ENTITY_NIL},
        {"POINT EMPTY", 0, 4, SG_ENTITY_NIL},
        {"MULTIPOLYGON empty", 0, 24, SG_ENTITY_NIL},
        {"POINT EMP", 0, 4, SG_ENTITY_NIL},
        {"POINT", SG_TEXT_SYNTAX_ERROR, -1, 0},
        {"", SG_TEXT_SYNTAX_ERROR, -1, 0},
        {"POINT (1 2 3 4)", SG_TEXT_SYNTAX_ERROR, 6, 0},
        {"POINT (1 2, 3 4)", SG_TEXT_TOO_MANY_PARTS, -1, 0},
        {"LINESTRING ((1 2, 3 4))", SG_TEXT_TOO_MANY_PARTS, -1, 0},
        {"POLYGON (1 2, 3 4)", SG_TEXT_SYNTAX_ERROR, -1, 0},
        {"POLYGON ((0 0, 1 0, 1 1, 0 0)", SG_TEXT_PAREN_MISMATCH, -1, 0},
        {"MULTIPOINT ((1 2), 3 4)", SG_TEXT_SYNTAX_ERROR, -1, 0},
        {"POINT (1 2) x", SG_TEXT_SYNTAX_ERROR, 4, 0},
        {"POINT (1 2) 3", SG_TEXT_SYNTAX_ERROR, 4, 0},
        {"CIRCLE (1 2)", SG_INVALID_GEOMETRY_TYPE, -1, 0},
        {"POINT (1e 2)", SG_TEXT_SYNTAX_ERROR, 4, 0},
        {"POINT (- 2)", SG_TEXT_SYNTAX_ERROR, 4, 0},
        {"POINT (1 2;)", SG_TEXT_SYNTAX_ERROR, 4, 0},
        {"POINT (0E0 .5)", 0, 4, SG_ENTITY_POINT},
        {"POINT (nan 2)", SG_TEXT_SYNTAX_ERROR, 4, 0},
        // A measure of NaN is a point without one, as the writer writes it; no other ordinate.
        {"POINT M (1 2 NaN)", 0, 5, SG_ENTITY_POINT},
        {"LINESTRING ZM (1 2 3 nan, 3 4 5 6)", 0, 15, SG_ENTITY_SIMPLE_LINE},
        {"POINT Z (1 2 NaN)", SG_TEXT_SYNTAX_ERROR, 6, 0},
        {"POINT ZM (1 2 NaN 4)", SG_TEXT_SYNTAX_ERROR, 7, 0},
        {"POINT M (1 NaN 3)", SG_TEXT_SYNTAX_ERROR, 5, 0},
        {"LINESTRING (1 2, 3 4)", 0, 12, SG_ENTITY_SIMPLE_LINE},
        {"LINESTRING (1 2, 3 4,)", SG_TEXT_SYNTAX_ERROR, 12, 0},
        {"LINESTRING (0 0, 2 2, 0 2, 2 0)", 0, 12, SG_ENTITY_LINE},
        {"MULTILINESTRING ((1 2, 3 4), (5 6, 7 8))", 0, 20, SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART},
        {"MULTIPOINT (1 2)", 0, 8, SG_ENTITY_POINT},
        {"MULTIPOINT (1 2, 3 4)", 0, 8, SG_ENTITY_POINT | SG_ENTITY_MULTIPART},
        {"POLYGON ((0 0, 10 0, 10 10, 0 0), (2 1, 8 1, 8 7, 2 1))", 0, 16, SG_ENTITY_AREA},
        {"POLYGON Z ((0 0 1, 10 0 1, 10 10 1, 0 0 1))", 0, 18, SG_ENTITY_AREA},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))", 0, 24,
         SG_ENTITY_AREA | SG_ENTITY_MULTIPART},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)) ((5 5, 6 5, 6 6, 5 5)))", SG_TEXT_SYNTAX_ERROR, 24, 0},
        {"MULTIPOLYGON ((0 0, 1 0, 1 1, 0 0))", SG_TEXT_SYNTAX_ERROR, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = text_shape();
        // The sentinel must be set again for each row, since the check below tells "not written"
        // from a real kind only by finding -1 still there.
        int32_t found = -1;
        EXPECT_EQ(c.status, SgShapeFromText(0, c.text, &found, s.get()));
        EXPECT_EQ(c.found, found);
        // A failed read promises nothing about the shape's entity, so the 0 in those rows is only
        // filler.
        if (c.status == 0) { EXPECT_EQ(c.entity, s->entity); }
    }
}

TEST(WktRead, ExpectedKindAndArguments)
{
    auto s = text_shape();
    int32_t found = -1;
    // The first argument is the kind the caller expects, 0 taking whatever the text holds. A
    // mismatch still reports the kind found, here 12 against the wanted 16.
    EXPECT_EQ(SG_SQL_TYPE_MISMATCH, SgShapeFromText(16, "LINESTRING (1 2, 3 4)", &found, s.get()));
    EXPECT_EQ(12, found);
    // The expected kind is matched without regard to dimension: asking for 12 accepts a ZM line,
    // and found then gives the full code 15.
    EXPECT_EQ(0, SgShapeFromText(12, "LINESTRING ZM (1 2 3 4, 3 4 5 6)", &found, s.get()));
    EXPECT_EQ(15, found);
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeFromText(0, nullptr, &found, s.get()));
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeFromText(0, "POINT (1 2)", nullptr, s.get()));
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeFromText(0, "POINT (1 2)", &found, nullptr));
    // This comes last because the shape refuses reads from here on; a case added below it would
    // get the read-only status whatever its own arguments.
    SgShapeSetReadOnly(s.get(), 1);
    EXPECT_EQ(SG_READ_ONLY_SHAPE, SgShapeFromText(0, "POINT (1 2)", &found, s.get()));
}

TEST(WktRead, ValuesReachTheShape)
{
    auto a = text_shape(), b = text_shape();
    int32_t found = 0;
    // Points of a MULTIPOINT may stand bare or each in parentheses. Both forms, and either letter
    // case, must give the same stored values.
    ASSERT_EQ(0, SgShapeFromText(0, "MULTIPOINT ZM (1 2 3 4, 5 6 7 8)", &found, a.get()));
    ASSERT_EQ(0, SgShapeFromText(0, "multipoint zm ((1 2 3 4), (5 6 7 8))", &found, b.get()));
    SgSimplePoint pa[2], pb[2];
    double za[2], ma[2], zb[2], mb[2];
    ASSERT_EQ(0, SgShapeGetAllPoints(a.get(), 0, nullptr, nullptr, pa, za, ma));
    ASSERT_EQ(0, SgShapeGetAllPoints(b.get(), 0, nullptr, nullptr, pb, zb, mb));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pa[i].x, pb[i].x);
        EXPECT_EQ(pa[i].y, pb[i].y);
        EXPECT_EQ(za[i], zb[i]);
        EXPECT_EQ(ma[i], mb[i]);
    }
    // Comparing the two shapes alone would pass if both were wrong in the same way, so the second
    // point is also held against its literals, which pins the order x, y, z, m.
    EXPECT_EQ(5.0, pa[1].x);
    EXPECT_EQ(6.0, pa[1].y);
    EXPECT_EQ(7.0, za[1]);
    EXPECT_EQ(8.0, ma[1]);
}

// Checks the status itself, so callers expecting a failure can ignore the result, which is then
// empty. Kind 0 takes the kind from the shape. Option 1 writes the points of a MULTIPOINT bare, 0
// puts each in parentheses.
std::string write(SgShape* s, int32_t kind, int options = 1, int32_t maximum = 4096, SgStatus want = 0)
{
    // The buffer is larger than the maximum passed on, and at least 9 bytes even for a maximum of
    // zero or less. On success the string ends at the terminator the writer puts in, not at the
    // buffer's end.
    std::vector<char> out(static_cast<size_t>(std::max(maximum, 1)) + 8, '#');
    EXPECT_EQ(want, SgShapeToTextEx(s, kind, maximum, options, out.data()));
    return want == 0 ? std::string(out.data()) : std::string();
}

std::string round_trip(const char* text, int options = 1)
{
    auto s = text_shape();
    int32_t found = 0;
    // The expectation does not stop the helper, so a failed read shows up here with its text and
    // then again in the caller's comparison.
    EXPECT_EQ(0, SgShapeFromText(0, text, &found, s.get())) << text;
    return write(s.get(), 0, options);
}

TEST(WktWrite, TextOfEachKind)
{
    // The expected strings fix the spacing too: a space before each point, none after the comma
    // between rings or polygons, and whole numbers written with ".0".
    EXPECT_EQ("POINT ( 1.0 2.0)", round_trip("POINT (1 2)"));
    EXPECT_EQ("POINT ZM ( 1.0 2.0 3.0 4.0)", round_trip("POINT ZM (1 2 3 4)"));
    EXPECT_EQ("POINT M ( 1.0 2.0 3.5)", round_trip("POINT M (1 2 3.5)"));
    EXPECT_EQ("MULTIPOINT ( 1.0 2.0, 3.0 4.0)", round_trip("MULTIPOINT (1 2, 3 4)"));
    EXPECT_EQ("MULTIPOINT (( 1.0 2.0),( 3.0 4.0))", round_trip("MULTIPOINT (1 2, 3 4)", 0));
    EXPECT_EQ("LINESTRING Z ( 1.0 2.0 3.0, 4.0 5.0 6.0)", round_trip("LINESTRING (1 2 3, 4 5 6)"));
    EXPECT_EQ("MULTILINESTRING (( 1.0 2.0, 3.0 4.0),( 5.0 6.0, 7.0 8.0))",
              round_trip("MULTILINESTRING ((1 2, 3 4), (5 6, 7 8))"));
    // The hole is read counterclockwise, like the shell, but comes back as 2 1, 8 7, 8 1: its
    // direction is reversed and its starting point kept.
    EXPECT_EQ("POLYGON (( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 0.0),( 2.0 1.0, 8.0 7.0, 8.0 1.0, 2.0 1.0))",
              round_trip("POLYGON ((0 0, 10 0, 10 10, 0 0), (2 1, 8 1, 8 7, 2 1))"));
    EXPECT_EQ("MULTIPOLYGON ((( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 0.0)),(( 5.0 5.0, 6.0 5.0, 6.0 6.0, 5.0 5.0)))",
              round_trip("MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))"));
}

TEST(WktWrite, NilShapesAndKinds)
{
    auto s = text_shape();
    // An empty shape has no kind of its own, so the caller must name one; kind 0 fails below for
    // that reason. Codes 28 and 3 lie just outside the range from POINT, 4, to the last
    // MULTIPOLYGON code, 27.
    EXPECT_EQ("POLYGON EMPTY", write(s.get(), 16));
    EXPECT_EQ("LINESTRING ZM EMPTY", write(s.get(), 15));
    write(s.get(), 0, 1, 4096, SG_NIL_SHAPE_NO_SQL_TYPE);
    write(s.get(), 28, 1, 4096, SG_INVALID_GEOMETRY_TYPE);
    write(s.get(), 3, 1, 4096, SG_INVALID_GEOMETRY_TYPE);
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeToText(s.get(), 16, 100, nullptr));
}

// Every maximum below the text's length plus its terminator fails, and nothing is written past
// the maximum; the exact maximum succeeds.
TEST(WktWrite, MaximumLengthIsHonoured)
{
    const char* texts[] = {"POINT (1 2)", "MULTIPOINT (1 2, 3 4)",
                           "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))",
                           "POLYGON ((0 0, 10 0, 10 10, 0 0), (2 1, 8 1, 8 7, 2 1))"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto s = text_shape();
        int32_t found = 0;
        ASSERT_EQ(0, SgShapeFromText(0, text, &found, s.get()));
        const std::string full = write(s.get(), 0, 0);
        // The maximum counts the terminator. "POINT ( 1.0 2.0)" has 16 characters, so 17 is the
        // least that succeeds and the loop below tries 1 to 16.
        const auto need = static_cast<int32_t>(full.size()) + 1;
        EXPECT_EQ(full, write(s.get(), 0, 0, need));
        for (int32_t max = 1; max < need; ++max) {
            // A fresh buffer for each maximum keeps bytes of an earlier try from being taken for
            // an overrun. As it is longer than any maximum tried, a write just past the limit
            // lands inside it and is seen.
            std::vector<char> out(static_cast<size_t>(need) + 8, '#');
            ASSERT_EQ(SG_TEXT_TOO_LONG, SgShapeToTextEx(s.get(), 0, max, 0, out.data())) << max;
            for (size_t i = static_cast<size_t>(max); i < out.size(); ++i) ASSERT_EQ('#', out[i]) << max;
        }
    }
}

// Numbers of the longest form qo_dtoa writes (25 characters, such as -0.0000001234567890123457)
// still fit in the size the sizing call gives; n x 51 + 30 for a 2-D line would not.
TEST(WktWrite, SizeBoundHoldsForLongestNumbers)
{
    auto cr = sgtest::make_coordref();
    // Small negative values need an origin just below them and very fine steps: -1.23e-07 lies
    // about 8.8e14 steps above -1e-6, still a whole number a double holds exactly.
    cr->falsex = cr->falsey = cr->falsez = cr->falsem = -1e-6;
    cr->xyunits = cr->zunits = cr->munits = 1e21;
    auto s = sgtest::make_shape(cr.get());
    constexpr int kPoints = 40;
    std::vector<SgSimplePoint> pts;
    // Each point moves by over a million steps from the last, so none coincide on the grid, yet
    // the values stay near -1.2e-07 and keep their long form.
    for (int i = 0; i < kPoints; ++i)
        pts.push_back({-1.234567890123457e-07 - i * 1.37e-15, -1.334567890123457e-07 - i * 1.91e-15});
    ASSERT_EQ(0, SgShapeGenerateLine(kPoints, 1, nullptr, pts.data(), nullptr, nullptr, s.get()));
    int32_t size = 0;
    ASSERT_EQ(0, SgShapeGetTextSize(s.get(), &size));
    // The size given leaves out the terminator, hence the added 1.
    const std::string text = write(s.get(), 0, 1, size + 1);
    EXPECT_LE(static_cast<int32_t>(text.size()), size);
    // Guards the test data: the text must exceed 40 x 51 + 30 = 2070 characters, or the check
    // above would also pass with the smaller bound. Two 25-character numbers with two spaces and a
    // comma make 53 a point, about 2120 in all.
    EXPECT_GT(text.size(), static_cast<size_t>(kPoints * 51 + 30)) << text;
}

// Areas the polygon constructor refuses are cleaned instead: a ring touching itself splits into
// two polygons, and polygons that overlap unite.
TEST(WktRead, RefusedAreasAreCleaned)
{
    // Cleaning can change the kind: the first ring passes through 5 0 twice and becomes two
    // triangles, while the two squares sharing the area from 6 6 to 11 11 become one ring of eight
    // corners.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"POLYGON ((0 0, 10 0, 10 10, 5 0, 0 10, 0 0))",
         "MULTIPOLYGON ((( 5.0 0.0, 10.0 0.0, 10.0 10.0, 5.0 0.0)),(( 0.0 0.0, 5.0 0.0, 0.0 10.0, 0.0 0.0)))"},
        {"MULTIPOLYGON (((1 1, 11 1, 11 11, 1 11, 1 1)), ((6 6, 16 6, 16 16, 6 16, 6 6)))",
         "POLYGON (( 1.0 1.0, 11.0 1.0, 11.0 6.0, 16.0 6.0, 16.0 16.0, 6.0 16.0, 6.0 11.0, 1.0 11.0, 1.0 1.0))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = text_shape();
        int32_t found = 0;
        ASSERT_EQ(0, SgShapeFromText(0, c.text, &found, s.get()));
        EXPECT_EQ(c.written, write(s.get(), 0));
    }
    // The two as the constructor alone sees them: each refused with a repairable status.
    const SgSimplePoint touching[] = {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}};
    const SgSimplePoint overlapping[] = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1},
                                         {6, 6}, {16, 6}, {16, 16}, {6, 16}, {6, 6}};
    // Holds the index of the first point of each part: the second square starts at point 5, after
    // the five points of the closed first one.
    const int32_t two_parts[] = {0, 5};
    auto s = text_shape();
    // Without these checks the loop above could pass with no cleaning at all, if the constructor
    // came to accept such rings.
    EXPECT_TRUE(SgsIsCleanableStatus(SgShapeGeneratePolygon(6, 1, nullptr, touching, nullptr, nullptr, s.get())));
    EXPECT_TRUE(SgsIsCleanableStatus(
        SgShapeGeneratePolygon(10, 2, two_parts, overlapping, nullptr, nullptr, s.get())));
}

// A hole touching its shell is stored joined to the shell's run; the text has it as a ring of
// its own, and the shape written (read-only or not) keeps its stored form.
TEST(WktWrite, HoleTouchingItsShellIsItsOwnRing)
{
    // The hole's corner 10 20 lies inside the shell's top edge, which has no vertex there in the
    // text; the written shell gains one. In the second case the polygon at 0 0 is written first
    // though it is read second.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (10 20, 15 15, 5 15, 10 20))",
         "POLYGON (( 0.0 0.0, 20.0 0.0, 20.0 20.0, 10.0 20.0, 0.0 20.0, 0.0 0.0),"
         "( 10.0 20.0, 15.0 15.0, 5.0 15.0, 10.0 20.0))"},
        {"MULTIPOLYGON (((30 0, 40 0, 40 10, 30 0)), ((0 0, 20 0, 20 20, 0 20, 0 0), (10 20, 15 15, 5 15, 10 20)))",
         "MULTIPOLYGON ((( 0.0 0.0, 20.0 0.0, 20.0 20.0, 10.0 20.0, 0.0 20.0, 0.0 0.0),"
         "( 10.0 20.0, 15.0 15.0, 5.0 15.0, 10.0 20.0)),(( 30.0 0.0, 40.0 0.0, 40.0 10.0, 30.0 0.0)))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = text_shape();
        int32_t found = 0;
        ASSERT_EQ(0, SgShapeFromText(0, c.text, &found, s.get()));
        // The rest of the case means something only if the rings really are stored joined, so it
        // stops here otherwise.
        ASSERT_EQ(1, SgShapeHasJoinedRings(s.get()));
        // Taken before the first write, so that any splitting of rings the writer leaves behind in
        // the shape shows as a changed point count, entity or flags.
        const int32_t stored = s->numpts;
        const int16_t entity = s->entity, flags = s->flags;
        EXPECT_EQ(c.written, write(s.get(), 0));
        ASSERT_EQ(0, SgShapeSetReadOnly(s.get(), 1));
        EXPECT_EQ(c.written, write(s.get(), 0));
        // Read-only is lifted before comparing, so that the flags are checked in the same state as
        // when they were saved.
        ASSERT_EQ(0, SgShapeSetReadOnly(s.get(), 0));
        EXPECT_EQ(stored, s->numpts);
        EXPECT_EQ(entity, s->entity);
        EXPECT_EQ(flags, s->flags);
    }
}

}  // namespace
