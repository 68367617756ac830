/* Line-area overlay and the linear clips: pieces inside and outside an area, stretches along
 * its boundary, touches and crossings at its vertices, z and m at the cut points, pieces that
 * shrink to a point, callbacks that fail, and lines disjoint from the area. */
#include <vector>

#include "overlay_fixtures.h"

namespace {

using namespace ovtest;

const char* const kA = "POLYGON((10 10,100 10,100 100,10 100,10 10))";

/* The parts of a result shape as lists of points. */
std::vector<Ring> pieces(const SgShape* s) { return s ? parts_of(s) : std::vector<Ring>{}; }

bool same_points(const Ring& a, const Ring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const P& p, const P& q) {
               return p.x == q.x && p.y == q.y;
           });
}

struct LineCase {
    const char* name;
    const char* line;
    std::vector<Ring> inside, outside;
};

TEST(LineAreaOverlay, PiecesInsideAndOutside)
{
    const LineCase cases[] = {
        {"crossing twice", "LINESTRING(1 50,201 50)", {{{10, 50}, {100, 50}}}, {{{1, 50}, {10, 50}}, {{100, 50}, {201, 50}}}},
        {"along an edge, reached from inside", "LINESTRING(50 50,50 10,80 10,80 1)",
         {{{50, 50}, {50, 10}, {80, 10}}}, {{{80, 10}, {80, 1}}}},
        {"along an edge, reached from outside", "LINESTRING(50 1,50 10,80 10,80 1)",
         {{{50, 10}, {80, 10}}}, {{{50, 1}, {50, 10}}, {{80, 10}, {80, 1}}}},
        {"touching a vertex from outside", "LINESTRING(1 1,10 10,1 20)", {}, {{{1, 1}, {10, 10}, {1, 20}}}},
        {"crossing at an area vertex", "LINESTRING(1 1,50 50)", {{{10, 10}, {50, 50}}}, {{{1, 1}, {10, 10}}}},
        {"multipart inside", "MULTILINESTRING((20 20,30 30),(40 40,50 40))", {{{20, 20}, {30, 30}}, {{40, 40}, {50, 40}}}, {}},
        {"entering through a vertex on the boundary", "LINESTRING(1 50,10 50,50 50)", {{{10, 50}, {50, 50}}}, {{{1, 50}, {10, 50}}}},
    };
    ShapePtr area = wkt(kA);
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr line = wkt(c.line);
        Result r;
        ASSERT_EQ(SgsLineAreaOverlay(area.get(), line.get(), &r), SG_SUCCESS);
        EXPECT_EQ(r->second_only, nullptr);
        const std::vector<Ring> in = pieces(r->common), out = pieces(r->first_only);
        ASSERT_EQ(in.size(), c.inside.size());
        for (size_t i = 0; i < in.size(); ++i) EXPECT_TRUE(same_points(in[i], c.inside[i])) << "inside " << i;
        ASSERT_EQ(out.size(), c.outside.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(same_points(out[i], c.outside[i])) << "outside " << i;
        if (r->common) EXPECT_EQ(r->common->entity & 0xff, line->entity & 0xff);
    }
}

/* A simple line running out and back three units apart, cut across its turn where the two
 * stretches lie a third of a unit apart: both cuts round to one grid point, so the piece inside
 * runs out and back over one stretch. It is a line, not a simple one, and is handed out as
 * such by the overlay and by the linear clip, where it was refused as self-intersecting; the
 * pieces outside stay a simple line. */
TEST(LineAreaOverlay, PieceOfASimpleLineTouchingItselfOnceRounded)
{
    ShapePtr area = wkt("POLYGON((90 0,200 0,200 200,90 200,90 0))"), line = wkt("LINESTRING(10 10,100 10,10 13)");
    ASSERT_EQ(line->entity, SG_ENTITY_SIMPLE_LINE);
    Result r;
    ASSERT_EQ(SgsLineAreaOverlay(area.get(), line.get(), &r), SG_SUCCESS);
    ASSERT_NE(r->common, nullptr);
    EXPECT_TRUE(same_points(pieces(r->common)[0], {{90, 10}, {100, 10}, {90, 10}}));
    EXPECT_EQ(r->common->entity & 0xff, SG_ENTITY_LINE);
    ASSERT_NE(r->first_only, nullptr);
    EXPECT_EQ(pieces(r->first_only).size(), 2u);
    EXPECT_EQ(r->first_only->entity & 0xff, SG_ENTITY_SIMPLE_LINE);

    ShapePtr work = empty_shape();
    ASSERT_EQ(SgsShapeAllocate(work.get(), 1, 0, 0), SG_SUCCESS);
    std::vector<Ring> seen;
    const auto take = [](void* d, SgShape* s) -> SgStatus {
        static_cast<std::vector<Ring>*>(d)->push_back(parts_of(s)[0]);
        return s->entity == SG_ENTITY_LINE ? SG_SUCCESS : SG_INVALID_SHAPE;
    };
    ASSERT_EQ(SgsLinearFClipToArea(area.get(), line.get(), work.get(), take, &seen), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(same_points(seen[0], {{90, 10}, {100, 10}, {90, 10}}));
}

TEST(LineAreaOverlay, ZAndMInterpolatedAtTheCuts)
{
    ShapePtr area = wkt(kA);
    ShapePtr line = wkt("LINESTRING ZM (1 50 0 0,201 50 200 200)");
    Result r;
    ASSERT_EQ(SgsLineAreaOverlay(area.get(), line.get(), &r), SG_SUCCESS);
    ASSERT_NE(r->common, nullptr);
    const SgShape* in = r->common;
    ASSERT_EQ(in->numpts, 2);
    ASSERT_TRUE(in->zvalues && in->mvalues);
    EXPECT_EQ(in->points[0].x, 10);
    EXPECT_EQ(in->zvalues[0], 9);
    EXPECT_EQ(in->mvalues[0], 9);
    EXPECT_EQ(in->points[1].x, 100);
    EXPECT_EQ(in->zvalues[1], 99);
    EXPECT_EQ(in->mvalues[1], 99);
    ASSERT_NE(r->first_only, nullptr);
    EXPECT_EQ(pieces(r->first_only).size(), 2u);
    /* One end without a measure: the cut points have none either. */
    line->mvalues[1] = -1;
    Result n;
    ASSERT_EQ(SgsLineAreaOverlay(area.get(), line.get(), &n), SG_SUCCESS);
    ASSERT_NE(n->common, nullptr);
    EXPECT_EQ(n->common->mvalues[0], -1);
    EXPECT_EQ(n->common->mvalues[1], -1);
    EXPECT_EQ(n->common->zvalues[1], 99);
}

TEST(LineAreaOverlay, DisjointEnvelopesGiveTheWholeLineOutside)
{
    ShapePtr area = wkt(kA), line = wkt("LINESTRING ZM (200 200 1 2,300 300 3 4)");
    Result r;
    ASSERT_EQ(SgsLineAreaOverlay(area.get(), line.get(), &r), SG_SUCCESS);
    EXPECT_EQ(r->common, nullptr);
    ASSERT_NE(r->first_only, nullptr);
    EXPECT_EQ(static_cast<void*>(r->first_only), r->block);
    EXPECT_EQ(r->first_only->numpts, 2);
    EXPECT_NE(r->first_only->points, line->points);
    EXPECT_EQ(r->first_only->zvalues[1], 3);
    EXPECT_EQ(r->first_only->mvalues[1], 4);
    int calls = 0;
    EXPECT_EQ(SgsLinearClipToArea(area.get(), line.get(), [](void* d, SgClipVertex*, int32_t) { ++*static_cast<int*>(d); },
                                  &calls),
              0);
    EXPECT_EQ(calls, 0);
}

TEST(LineAreaOverlay, PieceOfOnePointIsDropped)
{
    /* The line only touches the area at one vertex: nothing inside, one piece outside. */
    ShapePtr area = wkt(kA), line = wkt("LINESTRING(1 1,10 10,1 20)");
    Result r;
    ASSERT_EQ(SgsLineAreaOverlay(area.get(), line.get(), &r), SG_SUCCESS);
    EXPECT_EQ(r->common, nullptr);
    /* A line lying on the boundary for a single point only: a zero-length segment at a corner
     * would make a one-point inside piece. */
    ShapePtr touching = from_points(SG_ENTITY_LINE, {{{1, 1}, {10, 10}, {10, 10}, {1, 20}}});
    Result t;
    ASSERT_EQ(SgsLineAreaOverlay(area.get(), touching.get(), &t), SG_SUCCESS);
    for (const Ring& piece : pieces(t.r.common)) EXPECT_GE(piece.size(), 2u);
}

TEST(LineAreaOverlay, CoordinatesOfZeroStayInTheirRun)
{
    /* Under resolution scaling a coordinate can be 0; runs end at the next marker only. */
    ShapePtr area = from_points(SG_ENTITY_AREA, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}});
    ShapePtr line = from_points(SG_ENTITY_LINE, {{{0, 50}, {50, 50}, {200, 50}}});
    Result r;
    ASSERT_EQ(SgsLineAreaOverlay(area.get(), line.get(), &r), SG_SUCCESS);
    ASSERT_NE(r->common, nullptr);
    EXPECT_TRUE(same_points(pieces(r->common)[0], {{0, 50}, {50, 50}, {100, 50}}));
    ASSERT_NE(r->first_only, nullptr);
    EXPECT_TRUE(same_points(pieces(r->first_only)[0], {{100, 50}, {200, 50}}));
}

TEST(LineAreaOverlay, Refusals)
{
    ShapePtr area = wkt(kA), line = wkt("LINESTRING(1 1,5 5)"), point = wkt("POINT(5 5)");
    Result r;
    EXPECT_EQ(SgsLineAreaOverlay(nullptr, line.get(), &r), SG_INVALID_POINTER);
    EXPECT_EQ(SgsLineAreaOverlay(area.get(), line.get(), nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgsLineAreaOverlay(area.get(), point.get(), &r), SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(SgsLineAreaOverlay(line.get(), line.get(), &r), SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(SgsLinearClipToArea(area.get(), line.get(), nullptr, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgsLinearClipToArea(line.get(), line.get(), [](void*, SgClipVertex*, int32_t) {}, nullptr),
              SG_INVALID_ENTITY_TYPE);
    EXPECT_EQ(SgsLinearClipToArea(area.get(), point.get(), [](void*, SgClipVertex*, int32_t) {}, nullptr),
              SG_INVALID_POINTER);
    EXPECT_EQ(SgsLinearFClipToArea(area.get(), line.get(), nullptr, [](void*, SgShape*) { return 0; }, nullptr),
              SG_INVALID_POINTER);
}

/* Collects the inside runs of the linear clip. */
struct Runs {
    SgPieceCollector header = {}; /* the engine reads the status here */
    std::vector<Ring> runs;
};

TEST(LinearClip, InsideRunsOfLinesAndRings)
{
    ShapePtr area = wkt(kA);
    ShapePtr line = wkt("LINESTRING(1 50,50 50,50 200,80 200,80 50,200 50)");
    Runs runs;
    const auto collect = [](void* d, SgClipVertex* v, int32_t n) {
        Ring r;
        for (int32_t i = 0; i < n; ++i) r.push_back({v[i].x, v[i].y});
        static_cast<Runs*>(d)->runs.push_back(r);
    };
    ASSERT_EQ(SgsLinearClipToArea(area.get(), line.get(), collect, &runs), 2);
    ASSERT_EQ(runs.runs.size(), 2u);
    EXPECT_TRUE(same_points(runs.runs[0], {{10, 50}, {50, 50}, {50, 100}}));
    EXPECT_TRUE(same_points(runs.runs[1], {{80, 100}, {80, 50}, {100, 50}}));
    /* A rejection through the status field is not counted. */
    const auto reject = [](void* d, SgClipVertex*, int32_t) { static_cast<SgPieceCollector*>(d)->status = SG_TOO_FEW_POINTS; };
    Runs none;
    EXPECT_EQ(SgsLinearClipToArea(area.get(), line.get(), reject, &none), 0);
    EXPECT_EQ(none.header.status, SG_SUCCESS);
    /* The rings of an area are cut like lines from their first point to their closing point. */
    ShapePtr ring = wkt("POLYGON((50 50,150 50,150 80,50 80,50 50))");
    Runs cut;
    ASSERT_EQ(SgsLinearClipToArea(area.get(), ring.get(), collect, &cut), 2);
    EXPECT_TRUE(same_points(cut.runs[0], {{50, 50}, {100, 50}}));
    EXPECT_TRUE(same_points(cut.runs[1], {{100, 80}, {50, 80}, {50, 50}}));
}

TEST(LinearClip, ShapesBuiltAndVerifiedForTheCallback)
{
    ShapePtr area = wkt(kA), line = wkt("LINESTRING M (1 50 1,50 50 50,50 200 200)");
    ShapePtr work = empty_shape();
    ASSERT_EQ(SgsShapeAllocate(work.get(), 1, 0, 1), SG_SUCCESS);
    struct Seen {
        std::vector<Ring> pieces;
        std::vector<int64_t> m;
        SgStatus answer = SG_SUCCESS;
    } seen;
    const auto take = [](void* d, SgShape* s) -> SgStatus {
        Seen* seen = static_cast<Seen*>(d);
        seen->pieces.push_back(parts_of(s)[0]);
        for (int32_t i = 0; i < s->numpts; ++i) seen->m.push_back(s->mvalues[i]);
        return seen->answer;
    };
    ASSERT_EQ(SgsLinearFClipToArea(area.get(), line.get(), work.get(), take, &seen), 1);
    ASSERT_EQ(seen.pieces.size(), 1u);
    EXPECT_TRUE(same_points(seen.pieces[0], {{10, 50}, {50, 50}, {50, 100}}));
    EXPECT_EQ(seen.m, (std::vector<int64_t>{10, 50, 100}));
    EXPECT_EQ(work->entity, SG_ENTITY_SIMPLE_LINE);
    /* A failing callback ends the clip with its status. */
    seen.answer = SG_OUT_OF_MEMORY;
    EXPECT_EQ(SgsLinearFClipToArea(area.get(), line.get(), work.get(), take, &seen), SG_OUT_OF_MEMORY);
}

} // namespace
