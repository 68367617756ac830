/* Search methods and relation finders: the envelope pre-tests that answer without staging,
 * the methods read from the mask, the point-in-area method, the finders' checks of their
 * arguments, and the three finders agreeing on random pairs whatever staging the caller
 * brings. */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "relation_fixtures.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"

namespace {

using reltest::relate;
using reltest::Relation;
using reltest::wkt;

const char* const kSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";

/* A record the caller keeps; the engine stages it on first use, the owner frees the block. */
struct Record {
    SgStagedShape s = {};
    explicit Record(SgShape* shape) { s.shape = shape; }
    ~Record() { SgsFree(s.block); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

struct Answer {
    SgStatus status;
    SgRelationMask mask;
    bool staged1, staged2; /* whether the records were staged */
};

Answer search(const std::string& a, const std::string& b, SgSearchMethod method, int full = 1)
{
    auto sa = wkt(a), sb = wkt(b);
    Record ra(sa.get()), rb(sb.get());
    Answer r = {};
    r.mask = -1;
    SgRelationMatrix m;
    r.status = SgsSrchComp2(&ra.s, &rb.s, method, &r.mask, &m, full);
    r.staged1 = ra.s.block != nullptr;
    r.staged2 = rb.s.block != nullptr;
    return r;
}

TEST(SearchMethods, EnvelopeAnswersAndEarlyRefusals)
{
    const std::string sq = kSquare;
    // Envelopes apart: no; meeting without the full test: yes from the envelopes alone.
    Answer r = search("POINT (20 20)", sq, 0);
    EXPECT_EQ(r.status, SG_NO_RESULT);
    r = search("LINESTRING (10 10, 20 20)", sq, 0, 0);
    EXPECT_EQ(r.status, SG_SUCCESS);
    EXPECT_EQ(r.mask, 0);
    EXPECT_FALSE(r.staged1 || r.staged2);
    // With the full test the relation runs and fills the mask.
    r = search("LINESTRING (10 10, 20 20)", sq, 1, 1);
    EXPECT_EQ(r.status, SG_SUCCESS);
    EXPECT_EQ(r.mask, 0x8102);
    // Point in area: a line as second shape is refused before anything is staged.
    r = search("POINT (5 5)", "LINESTRING (0 0, 10 10)", 13);
    EXPECT_EQ(r.status, SG_NO_RESULT);
    EXPECT_FALSE(r.staged2);
    r = search("POINT (5 5)", sq, 13);
    EXPECT_EQ(r.status, SG_SUCCESS);
    EXPECT_EQ(r.mask, 0x8080);
    r = search("LINESTRING (20 20, 5 5)", sq, 13); // only the first point counts
    EXPECT_EQ(r.status, SG_NO_RESULT);
    EXPECT_EQ(r.mask, 0x8000);
    // Identical: equal envelopes but another point count, refused before staging.
    r = search(sq, "POLYGON ((0 0, 5 0, 10 0, 10 10, 0 10, 0 0))", 15);
    EXPECT_EQ(r.status, SG_NO_RESULT);
    EXPECT_EQ(r.mask, 0);
    EXPECT_FALSE(r.staged1 || r.staged2);
    // Never: the full test runs and the mask is filled.
    r = search(sq, sq, 14);
    EXPECT_EQ(r.status, SG_NO_RESULT);
    EXPECT_EQ(r.mask, 0x99CA);
    // Within: the envelope pre-test refuses a first shape reaching out of the second's.
    r = search(sq, "POINT (5 5)", 9);
    EXPECT_EQ(r.status, SG_NO_RESULT);
    EXPECT_FALSE(r.staged1 || r.staged2);
}

struct MethodCase {
    const char* first;
    const char* second;
    std::vector<int> hold; /* methods 2 .. 17 that hold; the others must not */
};

TEST(SearchMethods, AnswersFromTheMask)
{
    const std::vector<MethodCase> cases = {
        // mask 0x8081: a proper crossing
        {"LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", {3, 5, 6, 7, 16}},
        // 0x8880: inside, line work apart
        {"POINT (5 5)", kSquare, {6, 7, 8, 9, 11, 13, 16}},
        {kSquare, "POINT (5 5)", {6, 7, 8, 10, 12, 16}},
        // 0x99CA: the same square
        // (the first point, a corner, counts as inside: lower and left edges belong to the area)
        {kSquare, kSquare, {2, 4, 5, 6, 7, 9, 10, 13, 15, 16}},
        // 0x8112: neighbours sharing an edge the other way round
        {kSquare, "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", {2, 4, 5, 6, 16}},
        // within along an edge: line work overlaps, so not properly within
        {"POLYGON ((0 2, 4 2, 4 6, 0 6, 0 2))", kSquare, {4, 5, 6, 7, 9, 13, 16}},
        // a point on the boundary: covered by the square, interiors apart
        {"POINT (5 0)", kSquare, {6, 9, 13, 16}},
        {"POINT (5 10)", kSquare, {6, 9, 16}},
    };
    for (const MethodCase& c : cases) {
        for (int method = 2; method <= 17; ++method) {
            SCOPED_TRACE(std::string(c.first) + " | " + c.second + " method " + std::to_string(method));
            const bool holds = std::find(c.hold.begin(), c.hold.end(), method) != c.hold.end();
            const Answer r = search(c.first, c.second, method);
            EXPECT_EQ(r.status, holds ? SG_SUCCESS : SG_NO_RESULT) << std::hex << r.mask;
        }
    }
}

TEST(RelationFinders, DisjointPointsAreNoFailure)
{
    auto a = wkt("POINT (1 1)"), b = wkt("POINT (5 5)");
    SgRelationMatrix m;
    SgRelationMask mask = -1;
    ASSERT_EQ(SgsShapeFindRelation(a.get(), b.get(), &m, &mask), SG_SUCCESS);
    EXPECT_EQ(mask, 0x8000);
    EXPECT_EQ(reltest::de9im(m), "FF0FFF0F2");
}

TEST(RelationFinders, RefusedArguments)
{
    auto sq = wkt(kSquare), nil = wkt("POINT EMPTY"), coarse = wkt("POINT (5 5)", 10);
    ASSERT_EQ(nil->entity, SG_ENTITY_NIL);
    SgRelationMatrix m;
    SgRelationMask mask = 7;
    EXPECT_EQ(SgShapeFindRelation(sq.get(), nil.get(), &m, &mask), SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(SgShapeFindRelation(nil.get(), sq.get(), &m, &mask), SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(SgShapeFindRelation(sq.get(), coarse.get(), &m, &mask), SG_COORDREFS_INCOMPATIBLE);
    EXPECT_EQ(SgShapeFindRelation(sq.get(), sq.get(), &m, nullptr), SG_INVALID_POINTER);
    SgShape inactive = *sq;
    inactive.magic[0] = 0;
    EXPECT_EQ(SgShapeFindRelation(&inactive, sq.get(), &m, &mask), SG_INVALID_SHAPE_OBJECT);
    Record staged_nil(nil.get());
    EXPECT_EQ(SgsShapeFindRelation3(&staged_nil.s, &staged_nil.s, &m, &mask), SG_INVALID_ENTITY_TYPE);
}

/* Envelopes and lengths the caller has not cached are computed and kept; parametric points
 * are generated first. */
TEST(RelationFinders, CacheWhatTheyNeed)
{
    auto line = wkt("LINESTRING (0 5, 20 5)"), sq = wkt(kSquare);
    line->flags = static_cast<int16_t>(line->flags & ~(SG_FLAG_EXTENT_VALID | SG_FLAG_LENGTH_VALID));
    line->envelope = {};
    line->length = 0;
    const Relation r = relate(line.get(), sq.get());
    ASSERT_EQ(r.status, SG_SUCCESS);
    EXPECT_EQ(r.text(), "101F00212");
    EXPECT_EQ(line->length, 20);
    EXPECT_EQ(line->envelope.maxx, 1020);
    EXPECT_TRUE(line->flags & SG_FLAG_EXTENT_VALID);

    auto circle = wkt("POINT (0 0)", 1000);
    ASSERT_EQ(SgShapeGenerateCircle(36, circle.get(), 5, 5, 4), SG_SUCCESS);
    ASSERT_EQ(SgsShapeRemoveParametricPts(circle.get()), SG_SUCCESS);
    auto centre = wkt("POINT (5 5)", 1000);
    const Relation c = relate(circle.get(), centre.get());
    ASSERT_EQ(c.status, SG_SUCCESS);
    EXPECT_EQ(c.text(), "0F2FF1FF2");
}

/* Plain, half-staged and staged pairs give the same answers; staged records are reused
 * across relations as the SQL layer keeps them across rows. */
TEST(RelationFinders, AgreeWhateverTheStaging)
{
    reltest::Octilinear gen(99);
    std::vector<reltest::ShapePtr> shapes;
    std::vector<std::string> texts;
    for (int k = 0; k < 24; ++k) {
        texts.push_back(gen.any());
        shapes.push_back(wkt(texts.back()));
    }
    std::vector<std::unique_ptr<Record>> kept;
    for (auto& s : shapes) kept.push_back(std::make_unique<Record>(s.get()));
    for (size_t i = 0; i < shapes.size(); ++i) {
        for (size_t j = 0; j < shapes.size(); ++j) {
            SCOPED_TRACE(texts[i] + " | " + texts[j]);
            SgRelationMatrix m1, m2, m3;
            SgRelationMask k1 = 0, k2 = 0, k3 = 0;
            const SgStatus s1 = SgsShapeFindRelation(shapes[i].get(), shapes[j].get(), &m1, &k1);
            Record half(shapes[i].get());
            const SgStatus s2 = SgsShapeFindRelation2(&half.s, shapes[j].get(), &m2, &k2);
            /* A shape against itself takes a second record: one record is one side. */
            Record own(shapes[j].get());
            SgStagedShape* second = i == j ? &own.s : &kept[j]->s;
            const SgStatus s3 = SgsShapeFindRelation3(&kept[i]->s, second, &m3, &k3);
            EXPECT_EQ(s1, s2);
            EXPECT_EQ(s1, s3);
            if (s1 != SG_SUCCESS) continue;
            EXPECT_EQ(reltest::de9im(m1), reltest::de9im(m2));
            EXPECT_EQ(reltest::de9im(m1), reltest::de9im(m3));
            EXPECT_EQ(k1, k2);
            EXPECT_EQ(k1, k3);
        }
    }
}

} // namespace
