// Normalisation of a shape's point array and its envelope: repeated points, deleted-point
// runs, empty parts and a trailing separator squeezed out, part sizes and separator places
// checked, the multipart bit settled, z and measure ranges, and the inclusions-are-rings
// flag that keeps the array as it is; the one-pass form for arrays that need no compaction
// against the two-pass form on a table of arrays.
#include <gtest/gtest.h>

#include <cstdint>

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

// A repeated position stays where its z differs, and on a line where its measure differs (a
// jump of a calibrated route); a ring keeps the first of equal positions whatever the measures,
// except where a ring closes on the vertex the next ring starts from: the next ring's measure.
TEST(Nvelop, RepeatsDifferingInZOrOnALineInMeasureAreKept)
{
    auto s = make_shape();
    fill_shape(s.get(), SG_ENTITY_LINE, {A, A, B, B, B}, {1, 2, 3, 3, 3}, {1, 2, 3, 4, 4});
    ASSERT_EQ(SgsNvelop(s.get()), 0);
    ASSERT_EQ(s->numpts, 4);
    EXPECT_EQ(s->zvalues[1], 2);
    EXPECT_EQ(s->mvalues[2], 3);
    EXPECT_EQ(s->mvalues[3], 4);
    EXPECT_EQ(nv_is_point_equal(0, 1, s.get()), 0);
    EXPECT_EQ(nv_is_point_equal(2, 3, s.get()), 0);

    auto ring = make_shape();
    fill_shape(ring.get(), SG_ENTITY_AREA, {A, C, C, D, A}, {}, {1, 2, 3, 4, 5});
    ASSERT_EQ(SgsNvelop(ring.get()), 0);
    ASSERT_EQ(ring->numpts, 4);
    EXPECT_EQ(ring->mvalues[1], 2); // the first of equal points stays, with its measure

    // A shell A B C D A and a hole A E F A from the same vertex, in ring form; the same with a
    // repeat inside the shell; three entries at the closing vertex (the second starts the hole,
    // the third repeats its start); a hole of its own part.
    constexpr SgSimpleIntPoint E{2, 1}, F{1, 2};
    const struct {
        int16_t entity;
        std::vector<SgSimpleIntPoint> points;
        std::vector<int64_t> m;
        std::vector<int64_t> kept;
    } cases[] = {
        {SG_ENTITY_AREA, {A, B, C, D, A, A, E, F, A}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 6, 7, 8, 9}},
        {SG_ENTITY_AREA, {A, B, C, D, D, A, A, E, F, A}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 7, 8, 9, 10}},
        {SG_ENTITY_AREA, {A, B, C, A, A, A, E, F, A}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 5, 7, 8, 9}},
        // Parts apart: a part's first ring starts after the separator, not at the closing vertex.
        {SG_ENTITY_AREA | SG_ENTITY_MULTIPART, {A, B, C, A, kSep, A, A, E, F, A}, {1, 2, 3, 4, -1, 5, 6, 7, 8, 9},
         {1, 2, 3, 4, 0, 5, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        auto r = make_shape();
        fill_shape(r.get(), c.entity, c.points, {}, c.m);
        ASSERT_EQ(SgsNvelop(r.get()), 0);
        ASSERT_EQ(r->numpts, static_cast<int32_t>(c.kept.size()));
        EXPECT_EQ(std::vector<int64_t>(r->mvalues, r->mvalues + r->numpts), c.kept);
    }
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

// Everything normalisation writes: status, entity, count, the whole arrays as filled (the
// entries past the new count too), envelope and ranges.
struct Outcome {
    SgStatus status;
    int16_t entity;
    int32_t numpts;
    std::vector<int64_t> xy, z, m;
    SgIntEnvelope env;
    int64_t zmin, zmax, mmin, mmax;
    bool operator==(const Outcome& o) const
    {
        return status == o.status && entity == o.entity && numpts == o.numpts && xy == o.xy && z == o.z &&
               m == o.m && env.minx == o.env.minx && env.miny == o.env.miny && env.maxx == o.env.maxx &&
               env.maxy == o.env.maxy && zmin == o.zmin && zmax == o.zmax && mmin == o.mmin && mmax == o.mmax;
    }
};

struct Filled {
    const char* name;
    int16_t entity;
    std::vector<SgSimpleIntPoint> pts;
    std::vector<int64_t> z, m;
};

Outcome normalised(const Filled& c, bool one_pass)
{
    auto s = make_shape();
    fill_shape(s.get(), c.entity, c.pts, c.z, c.m);
    Outcome o{};
    o.status = one_pass ? SgsNvelop(s.get()) : sgmodel::normalise_in_two_passes(s.get());
    o.entity = s->entity;
    o.numpts = s->numpts;
    for (size_t i = 0; i < c.pts.size(); ++i) {
        o.xy.push_back(s->points[i].x);
        o.xy.push_back(s->points[i].y);
        if (!c.z.empty()) o.z.push_back(s->zvalues[i]);
        if (!c.m.empty()) o.m.push_back(s->mvalues[i]);
    }
    o.env = s->envelope;
    o.zmin = s->zmin;
    o.zmax = s->zmax;
    o.mmin = s->mmin;
    o.mmax = s->mmax;
    return o;
}

TEST(Nvelop, OnePassAgreesWithTwoPasses)
{
    constexpr int16_t kLine = SG_ENTITY_LINE, kMultiLine = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    constexpr int16_t kSimple = SG_ENTITY_SIMPLE_LINE, kArea = SG_ENTITY_AREA;
    constexpr int64_t kBig = INT64_MAX - 1;  // near the top of the system range
    const auto ring = sgtest::square(0, 0, 4), ring2 = sgtest::square(10, 10, 3);
    const Filled cases[] = {
        {"plain line", kLine, {A, B, C, D}, {}, {}},
        {"one part marked multipart", kMultiLine, {A, B, C}, {}, {}},
        {"simple line", kSimple, {D, C, B, A}, {}, {}},
        {"two parts", kMultiLine, {A, B, kSep, C, D}, {}, {}},
        {"two parts with z and m", kMultiLine, {A, B, kSep, C, D}, {4, -3, 77, 9, 2}, {5, -1, 88, 3, -1}},
        {"z only", kLine, {C, A, D}, {-8, 6, 1}, {}},
        {"measures only, first without", kLine, {C, A, D, B}, {}, {-1, 7, 2, 9}},
        {"measures up and down", kLine, {C, A, D, B, C}, {}, {5, 1, 9, 4, 6}},
        {"measures all without", kLine, {C, A}, {}, {-1, -1}},
        {"measures other negative first", kLine, {C, A, B}, {}, {-5, 4, 6}},
        {"repeat at the start", kLine, {A, A, B, C}, {}, {}},
        {"repeat at the end", kLine, {A, B, C, C}, {}, {}},
        {"repeat with other z kept", kLine, {A, B, B, C}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"repeat with same z dropped", kLine, {A, B, B, C}, {1, 2, 2, 4}, {1, 2, 3, 4}},
        {"empty part", kMultiLine, {A, B, kSep, kSep, C, D}, {1, 2, 3, 4, 5, 6}, {}},
        {"trailing separator", kMultiLine, {A, B, kSep}, {1, 2, 3}, {4, 5, 6}},
        {"one deleted mark", kLine, {A, B, kDel, C, D}, {}, {}},
        {"deleted run inside", kLine, {A, B, kDel, kDel, C}, {}, {}},
        {"deleted run at the end", kLine, {A, B, kDel}, {}, {}},
        {"deleted first point", kLine, {kDel, B, C}, {}, {}},
        {"deleted run between separators", kMultiLine, {A, B, kSep, kDel, kSep, C, D}, {}, {}},
        {"short part first", kMultiLine, {A, kSep, C, D}, {}, {}},
        {"short part last", kMultiLine, {A, B, kSep, C}, {1, 2, 3, 4}, {}},
        {"short part before a repeat", kMultiLine, {A, kSep, C, C, D}, {}, {}},
        {"one point line", kLine, {A}, {}, {}},
        {"collapsing line", kLine, {A, A}, {}, {}},
        {"area ring", kArea, ring, {}, {}},
        {"area of two rings with z", kArea, sgtest::join({ring, {kSep}, ring2}),
         {1, 2, 3, 4, 1, 0, 5, 6, 7, 8, 5}, {}},
        {"area part of 3", kArea, {A, B, A}, {}, {}},
        {"separator first", kLine, {kSep, A, B}, {}, {}},
        {"negative coordinate", kLine, {A, {3, -2}, B}, {}, {}},
        {"negative coordinate after a repeat", kLine, {A, A, {-3, 2}}, {}, {}},
        {"origin", kLine, {{0, 0}, {0, 1}, {1, 0}}, {}, {}},
        {"near the top of the range", kMultiLine, {{kBig, kBig}, {0, kBig}, kSep, {kBig, 0}, {kBig - 1, 1}},
         {INT64_MAX, INT64_MIN, 0, INT64_MIN, INT64_MAX}, {kBig, 0, 0, 1, kBig}},
        {"x of -1 that is no mark", kLine, {A, {-1, 5}, B}, {}, {}},
        {"multipoint", SG_ENTITY_POINT | SG_ENTITY_MULTIPART, {A, A, B}, {}, {}},
    };
    for (const Filled& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(normalised(c, true) == normalised(c, false));
    }
}

}  // namespace
