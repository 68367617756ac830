// Normalisation of a shape's point array and its envelope: repeated points, deleted-point
// runs, empty parts and a trailing separator squeezed out, part sizes and separator places
// checked, the multipart bit settled, z and measure ranges, and the inclusions-are-rings
// flag that keeps the array as it is.
#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "shape/model/sg_nvelop.h"
#include "shape_fill.h"

namespace {

using sgtest::fill_shape;
using sgtest::kSep;
using sgtest::make_shape;

constexpr SgSimpleIntPoint A{1, 1}, B{2, 5}, C{7, 3}, D{9, 9}, kDel{-1, -1};

struct Case {
    const char* name;
    int16_t entity;
    std::vector<SgSimpleIntPoint> in;
    SgStatus status;
    int16_t entity_after;
    std::vector<SgSimpleIntPoint> out; // checked on success
};

TEST(Nvelop, NormalFormsAndFaults)
{
    const Case cases[] = {
        {"repeats dropped", SG_ENTITY_LINE, {A, A, B, C, C}, 0, SG_ENTITY_LINE, {A, B, C}},
        {"empty part dropped", SG_ENTITY_LINE | SG_ENTITY_MULTIPART, {A, B, kSep, kSep, C, D}, 0,
         SG_ENTITY_LINE | SG_ENTITY_MULTIPART, {A, B, kSep, C, D}},
        {"trailing separator dropped", SG_ENTITY_LINE | SG_ENTITY_MULTIPART, {A, B, kSep}, 0,
         SG_ENTITY_LINE, {A, B}},
        {"entry after deleted run kept", SG_ENTITY_LINE, {A, B, kDel, kDel, B}, 0, SG_ENTITY_LINE, {A, B, B}},
        {"deleted run at the end", SG_ENTITY_LINE, {A, B, kDel}, 0, SG_ENTITY_LINE, {A, B}},
        {"multipart bit set", SG_ENTITY_AREA,
         {{0, 0}, {4, 0}, {4, 4}, {0, 0}, kSep, {5, 5}, {9, 5}, {9, 9}, {5, 5}}, 0,
         SG_ENTITY_AREA | SG_ENTITY_MULTIPART, {}},
        {"one point", SG_ENTITY_POINT | SG_ENTITY_MULTIPART, {A}, 0, SG_ENTITY_POINT, {A}},
        {"multipoint keeps repeats", SG_ENTITY_POINT, {A, A, B}, 0,
         SG_ENTITY_POINT | SG_ENTITY_MULTIPART, {A, A, B}},
        {"area part of 3", SG_ENTITY_AREA, {A, B, A}, SG_TOO_FEW_POINTS, 0, {}},
        {"line part of 1", SG_ENTITY_LINE | SG_ENTITY_MULTIPART, {A, B, kSep, C}, SG_TOO_FEW_POINTS, 0, {}},
        {"line collapsing to 1", SG_ENTITY_LINE, {A, A}, SG_TOO_FEW_POINTS, 0, {}},
        {"separator in multipoint", SG_ENTITY_POINT | SG_ENTITY_MULTIPART, {A, kSep, B},
         SG_INVALID_PART_SEPARATOR, 0, {}},
        {"separator first", SG_ENTITY_LINE, {kSep, A, B}, SG_INVALID_PART_SEPARATOR, 0, {}},
        {"no points", SG_ENTITY_LINE, {}, SG_TOO_FEW_POINTS, 0, {}},
        {"entity 3", 3, {A, B}, SG_INVALID_ENTITY_TYPE, 0, {}},
        {"negative x", SG_ENTITY_POINT, {{-5, 3}}, SG_COORD_OUT_OF_RANGE, 0, {}},
        {"negative y in a line", SG_ENTITY_LINE, {A, {3, -2}}, SG_COORD_OUT_OF_RANGE, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make_shape();
        fill_shape(s.get(), c.entity, c.in);
        ASSERT_EQ(SgsNvelop(s.get()), c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(s->entity, c.entity_after);
        if (c.out.empty()) continue;
        ASSERT_EQ(s->numpts, static_cast<int32_t>(c.out.size()));
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(s->points[i].x, c.out[i].x) << i;
            EXPECT_EQ(s->points[i].y, c.out[i].y) << i;
        }
        EXPECT_EQ(SgsShapeIsExtentFlagSet(s.get()), 0); // the caller sets it
    }
}

TEST(Nvelop, EnvelopeAndRanges)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_LINE | SG_ENTITY_MULTIPART, {{4, 8}, {2, 9}, kSep, {6, 1}, {3, 3}},
               {7, 5, 99, 2, 8}, {5, -1, 42, 3, -1});
    ASSERT_EQ(SgsNvelop(s.get()), 0);
    EXPECT_EQ(s->envelope.minx, 2);
    EXPECT_EQ(s->envelope.miny, 1);
    EXPECT_EQ(s->envelope.maxx, 6);
    EXPECT_EQ(s->envelope.maxy, 9);
    // The separator's z and measure are zeroed and take no part in the ranges.
    EXPECT_EQ(s->zvalues[2], 0);
    EXPECT_EQ(s->mvalues[2], 0);
    EXPECT_EQ(s->zmin, 2);
    EXPECT_EQ(s->zmax, 8);
    EXPECT_EQ(s->mmin, 3);
    EXPECT_EQ(s->mmax, 5);

    fill_shape(s.get(), SG_ENTITY_LINE, {{4, 8}, {2, 9}}, {}, {-1, -1});
    ASSERT_EQ(SgsNvelop(s.get()), 0);
    EXPECT_EQ(s->mmin, -1);
    EXPECT_EQ(s->mmax, -1);
}

TEST(Nvelop, RepeatsDifferingInZAreKept)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_LINE, {A, A, B, B}, {1, 2, 3, 3}, {1, 2, 3, 4});
    ASSERT_EQ(SgsNvelop(s.get()), 0);
    ASSERT_EQ(s->numpts, 3);
    EXPECT_EQ(s->zvalues[1], 2);
    EXPECT_EQ(s->mvalues[2], 3); // the first of equal points stays, with its measure
    EXPECT_EQ(nv_is_point_equal(0, 1, s.get()), 0);
}

TEST(Nvelop, InclusionsAreRingsKeepsTheArray)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_AREA, {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 0}});
    s->flags |= SG_FLAG_INCLUSIONS_ARE_RINGS;
    ASSERT_EQ(SgsNvelop(s.get()), 0);
    EXPECT_EQ(s->numpts, 5);
}

TEST(Nvelop, NilTypeEmptiesTheShape)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_MULTIPART, {A, B});
    s->zmin = 17;
    ASSERT_EQ(SgsNvelop(s.get()), 0);
    EXPECT_EQ(s->entity, 0);
    EXPECT_EQ(s->numpts, 0);
    EXPECT_EQ(s->envelope.minx, INT64_MAX);
    EXPECT_EQ(s->envelope.miny, INT64_MAX);
    EXPECT_EQ(s->envelope.maxx, 0);
    EXPECT_EQ(s->envelope.maxy, 0);
    EXPECT_EQ(s->zmin, 17); // the ranges are left alone
}

}  // namespace
