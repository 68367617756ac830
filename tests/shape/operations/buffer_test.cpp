/* Buffers: the true-arc corridor of one piece and its arc intersections, the planar buffer of
 * whole shapes, the public entry points with their distance checks, retries and units, and the
 * geodesic buffer on the ellipsoid. */
#include <cmath>
#include <thread>

#include "overlay_fixtures.h"
#include "shape/kernel/sg_filter.h"
#include "shape/kernel/sg_verify.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_buffer_working_grid.h"

namespace {

using namespace ovtest;

/* The circle template of n directions. */
struct Template {
    SgCircleTemplateStep steps[96];
    SgCircleTemplate t = {96, steps};
    explicit Template(int32_t n = 96)
    {
        t.n = n;
        EXPECT_EQ(SgsGenerateCircleTemplate(&t), SG_SUCCESS);
    }
};

/* The corridor of a piece at d as an area shape (verified), or a failed expectation. */
struct Corridor {
    std::vector<P> pts;
    int32_t count = 0;
    ShapePtr area;
};

Corridor corridor(const SgShape* piece, double d, int32_t mode = 1, int32_t n = 96)
{
    Template t(n);
    Corridor c;
    c.pts.resize(4096);
    c.count = SgsCorBuf(piece, c.pts.data(), 4096, &t.t, mode, d);
    if (c.count <= 0) return c;
    c.pts.resize(static_cast<size_t>(c.count));
    c.area = from_points(SG_ENTITY_AREA, {c.pts});
    EXPECT_EQ(SgsShapeVerify(c.area.get()), SG_SUCCESS);
    return c;
}

/* n points from (x, y) in steps of 400 along x, every second one 600 higher. */
std::vector<P> zigzag_points(int n, int64_t x, int64_t y)
{
    std::vector<P> line;
    for (int i = 0; i < n; ++i) line.push_back({x + 400 * i, y + (i % 2) * 600});
    return line;
}

double min_distance_to_path(const P& q, const std::vector<P>& path)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const double ax = static_cast<double>(path[i].x), ay = static_cast<double>(path[i].y);
        const double dx = static_cast<double>(path[i + 1].x) - ax, dy = static_cast<double>(path[i + 1].y) - ay;
        const double px = static_cast<double>(q.x) - ax, py = static_cast<double>(q.y) - ay;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(px - t * dx, py - t * dy));
    }
    return best;
}

TEST(Corridor, PointIsAFullCircleFromItsEastSide)
{
    const ShapePtr pt = from_points(SG_ENTITY_POINT, {{{5000, 5000}}});
    const Corridor c = corridor(pt.get(), 1000);
    ASSERT_EQ(c.count, 97);
    EXPECT_EQ(c.pts.front().x, 6000);
    EXPECT_EQ(c.pts.front().y, 5000);
    EXPECT_EQ(c.pts.back().x, 6000);
    EXPECT_EQ(c.pts.back().y, 5000);
    EXPECT_NEAR(SgsShapeArea(c.area.get()), 96 / 2.0 * 1e6 * std::sin(2 * M_PI / 96), 2e3);

    /* Template points closer than trunc(d / 2) (1 .. 8) to the last kept one are dropped. */
    for (const double d : {3.0, 20.0}) {
        const Corridor small = corridor(pt.get(), d);
        ASSERT_GT(small.count, 4) << d;
        const int64_t b = d == 3.0 ? 1 : 8;
        for (int32_t i = 1; i + 1 < small.count; ++i) {
            const P &p = small.pts[static_cast<size_t>(i)], &q = small.pts[static_cast<size_t>(i - 1)];
            EXPECT_TRUE(std::llabs(p.x - q.x) >= b || std::llabs(p.y - q.y) >= b) << d << " at " << i;
        }
    }
    /* A circle needs n + 1 points of room. */
    Template t;
    P out[96];
    EXPECT_EQ(SgsCorBuf(pt.get(), out, 96, &t.t, 1, 1000), SG_TOO_MANY_POINTS);
}

TEST(Corridor, TwoPointLineIsSideHalfCircleSideHalfCircle)
{
    const ShapePtr line = from_points(SG_ENTITY_SIMPLE_LINE, {{{1000, 1000}, {3000, 1000}}});
    const Corridor c = corridor(line.get(), 100);
    ASSERT_GT(c.count, 0);
    /* Right side first (below the line, running east), around the end, back along the top. */
    EXPECT_EQ(c.pts[0].x, 1000);
    EXPECT_EQ(c.pts[0].y, 900);
    EXPECT_EQ(c.pts[1].x, 3000);
    EXPECT_EQ(c.pts[1].y, 900);
    EXPECT_TRUE(has_vertex(c.area.get(), {3100, 1000}));
    EXPECT_TRUE(has_vertex(c.area.get(), {3000, 1100}));
    EXPECT_TRUE(has_vertex(c.area.get(), {1000, 1100}));
    EXPECT_TRUE(has_vertex(c.area.get(), {900, 1000}));
    EXPECT_NEAR(SgsShapeArea(c.area.get()), 2000 * 200 + M_PI * 1e4, 200);
}

TEST(Corridor, LShapedLineCutsTheInnerCornerAndRoundsTheOuter)
{
    const std::vector<P> path = {{1000, 1000}, {2000, 1000}, {2000, 2000}};
    const ShapePtr line = from_points(SG_ENTITY_SIMPLE_LINE, {path});
    const Corridor c = corridor(line.get(), 100);
    ASSERT_GT(c.count, 0);
    EXPECT_TRUE(has_vertex(c.area.get(), {1900, 1100})) << "inner offsets cut at their crossing";
    EXPECT_TRUE(has_vertex(c.area.get(), {2100, 1000})) << "outer quarter arc";
    EXPECT_TRUE(has_vertex(c.area.get(), {2000, 900}));
    for (const P& q : c.pts) EXPECT_NEAR(min_distance_to_path(q, path), 100, 1.5);
    const double expected = 2 * 200 * 1000 - 100 * 100 + M_PI * 1e4 / 4 + M_PI * 1e4;
    EXPECT_NEAR(SgsShapeArea(c.area.get()), expected, 300);
}

TEST(Corridor, ClosedSimpleLineGrowsAsARingWhateverItsOrientation)
{
    const std::vector<P> ccw = {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}, {1000, 1000}};
    const std::vector<P> cw(ccw.rbegin(), ccw.rend());
    const double expected = 1200 * 1200 - 4 * 1e4 + M_PI * 1e4;
    for (const auto& ring : {ccw, cw}) {
        const ShapePtr line = from_points(SG_ENTITY_SIMPLE_LINE, {ring});
        const Corridor c = corridor(line.get(), 100);
        ASSERT_GT(c.count, 0);
        EXPECT_EQ(ovtest::rings_of(c.area.get()).size(), 1u) << "no hole";
        EXPECT_NEAR(SgsShapeArea(c.area.get()), expected, 300);
        for (const P& q : c.pts) EXPECT_NEAR(min_distance_to_path(q, ccw), 100, 1.5);
    }
}

TEST(Corridor, RingSimplifiedToThreePointsIsTheCorridorOfItsDiagonal)
{
    const ShapePtr ring = from_points(SG_ENTITY_AREA, {{{1000, 1000}, {2000, 1000}, {2000, 1002}, {1000, 1000}}});
    const ShapePtr diagonal = from_points(SG_ENTITY_SIMPLE_LINE, {{{1000, 1000}, {2000, 1002}}});
    const Corridor a = corridor(ring.get(), 50), b = corridor(diagonal.get(), 50);
    ASSERT_GT(a.count, 0);
    ASSERT_EQ(a.count, b.count);
    for (int32_t i = 0; i < a.count; ++i) {
        EXPECT_EQ(a.pts[static_cast<size_t>(i)].x, b.pts[static_cast<size_t>(i)].x);
        EXPECT_EQ(a.pts[static_cast<size_t>(i)].y, b.pts[static_cast<size_t>(i)].y);
    }
}

TEST(Corridor, ZigzagOutlinesInBothModesStayAtTheDistance)
{
    std::vector<P> path;
    for (int i = 0; i < 12; ++i) path.push_back({1000 + 300 * i, (i % 2) ? 1400 : 1000});
    const ShapePtr line = from_points(SG_ENTITY_SIMPLE_LINE, {path});
    for (int32_t mode : {0, 1}) {
        const Corridor c = corridor(line.get(), 120, mode);
        ASSERT_GT(c.count, 0) << mode;
        for (const P& q : c.pts) EXPECT_GT(min_distance_to_path(q, path), 118) << mode;
    }
}

/* A line bending left three times with a middle segment about as long as d: on the inner side
 * the offsets of its first and last segments narrowly miss each other across the short one.
 * Mode 1 joins them at the middle of the gap, one vertex more than mode 0's outline; both stay
 * at the distance. */
TEST(Corridor, ModeOneJoinsNearlyMeetingOffsetsAtTheGap)
{
    const std::vector<P> path = {{1000, 1000}, {1146, 1021}, {1197, 1032}, {1287, 1053}};
    const ShapePtr line = from_points(SG_ENTITY_SIMPLE_LINE, {path});
    const Corridor follow = corridor(line.get(), 50, 0), joined = corridor(line.get(), 50, 1);
    ASSERT_GT(follow.count, 0);
    ASSERT_EQ(joined.count, follow.count + 1);
    EXPECT_FALSE(has_vertex(follow.area.get(), {1137, 1070}));
    EXPECT_TRUE(has_vertex(joined.area.get(), {1137, 1070}));
    for (const Corridor* c : {&follow, &joined})
        for (const P& q : c->pts) EXPECT_GT(min_distance_to_path(q, path), 48.5);
}

/* A line that turns straight back on itself and runs on past its start: the tip of the fold
 * is rounded by a half circle as the end of a line is, in both directions of the line. The
 * fold's vertex is the only one on the envelope with an arc; with the tip cut off, the walk
 * took the end cap's two halves for crossing arcs and folded the outline onto one point. */
TEST(Corridor, LineTurningStraightBackRoundsTheTip)
{
    const std::vector<P> out_and_back = {{2000, 12000}, {3000, 17000}, {1000, 7000}};
    const std::vector<P> back_and_out(out_and_back.rbegin(), out_and_back.rend());
    const double d = 700;
    const P tip = out_and_back[1];
    const double ux = 1 / std::sqrt(26.0), uy = 5 / std::sqrt(26.0);
    for (const std::vector<P>& path : {out_and_back, back_and_out}) {
        const ShapePtr line = from_points(SG_ENTITY_SIMPLE_LINE, {path});
        for (int32_t mode : {0, 1}) {
            const Corridor c = corridor(line.get(), d, mode);
            ASSERT_GT(c.count, 4) << mode;
            double reach = -1e300;
            for (const P& q : c.pts) {
                EXPECT_NEAR(min_distance_to_path(q, path), d, 1.5) << mode;
                reach = std::max(reach, static_cast<double>(q.x - tip.x) * ux + static_cast<double>(q.y - tip.y) * uy);
            }
            EXPECT_NEAR(reach, d, 1.5) << mode;
            /* The corridor of the segment from the tip to the far end, which covers the rest. */
            const ShapePtr segment = from_points(SG_ENTITY_SIMPLE_LINE, {{tip, {1000, 7000}}});
            const Corridor plain = corridor(segment.get(), d, mode);
            ASSERT_GT(plain.count, 4);
            EXPECT_NEAR(SgsShapeArea(c.area.get()), SgsShapeArea(plain.area.get()), 0.002 * M_PI * d * d) << mode;
        }
    }
}

TEST(Corridor, RefusesWrongTypesDistancesAndRanges)
{
    Template t;
    P out[256];
    const ShapePtr line = from_points(SG_ENTITY_LINE, {{{1000, 1000}, {2000, 1000}}});
    EXPECT_EQ(SgsCorBuf(line.get(), out, 256, &t.t, 1, 10), SG_INVALID_ENTITY_TYPE);
    const ShapePtr simple = from_points(SG_ENTITY_SIMPLE_LINE, {{{1000, 1000}, {2000, 1000}}});
    EXPECT_EQ(SgsCorBuf(simple.get(), out, 256, &t.t, 1, 0.9), SG_CORRIDOR_OUT_OF_RANGE);
    EXPECT_EQ(SgsCorBuf(simple.get(), out, 256, &t.t, 1, 1001), SG_CORRIDOR_OUT_OF_RANGE);
    EXPECT_EQ(SgsCorBuf(simple.get(), out, 20, &t.t, 1, 100), SG_TOO_MANY_POINTS);
    const ShapePtr tiny_ring = from_points(SG_ENTITY_AREA, {{{1000, 1000}, {2000, 1000}, {1000, 1000}}});
    EXPECT_EQ(SgsCorBuf(tiny_ring.get(), out, 256, &t.t, 1, 10), SG_INVALID_SHAPE);
}

/* A walk that runs out of room keeps where it stopped; a walk of the same piece with more room
 * goes on from there. At every room, from too little for the first step up to enough, the
 * resumed walk answers what a fresh walk answers: the same -2012, or the same outline point for
 * point. A stop is not taken by another piece, distance, mode or smaller room. */
TEST(Corridor, ResumedWalkAnswersAsAFreshWalkAtEveryRoom)
{
    const auto same = [](const P& a, const P& b) { return a.x == b.x && a.y == b.y; };
    std::vector<P> zigzag, serpentine, ring;
    zigzag = zigzag_points(40, 1000, 1000);
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 6; ++k) serpentine.push_back({1000 + 400 * (row % 2 ? 5 - k : k), 1000 + 300 * row + 40 * (k % 2)});
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * M_PI * i / 24, r = (i % 2) ? 3000 : 1800; /* a star: concave and convex turns */
        ring.push_back({static_cast<int64_t>(10000 + r * std::cos(a)), static_cast<int64_t>(10000 + r * std::sin(a))});
    }
    ring.push_back(ring.front());
    struct Case {
        const char* what;
        ShapePtr piece;
        double d;
    } cases[] = {
        {"zigzag", from_points(SG_ENTITY_SIMPLE_LINE, {zigzag}), 150},
        {"serpentine, offsets crossing", from_points(SG_ENTITY_SIMPLE_LINE, {serpentine}), 200},
        {"star ring", from_points(SG_ENTITY_AREA, {ring}), 250},
    };
    Template t;
    for (const Case& c : cases)
        for (int32_t mode : {1, 0}) {
            SCOPED_TRACE(std::string(c.what) + (mode ? ", mode 1" : ", mode 0"));
            std::vector<P> fresh(8192), resumed(8192);
            const int32_t full = SgsCorBuf(c.piece.get(), fresh.data(), 8192, &t.t, mode, c.d);
            ASSERT_GT(full, 200);
            const std::vector<P> whole(fresh.begin(), fresh.begin() + full);
            SgCorridorStop stop;
            bool stopped = false;
            for (int32_t room = 2; room <= full + 40; room += 7) {
                const int32_t a = SgsCorBuf(c.piece.get(), fresh.data(), room, &t.t, mode, c.d);
                const int32_t b = SgsCorBufResumable(c.piece.get(), resumed.data(), room, &t.t, mode, c.d, &stop);
                ASSERT_EQ(a, b) << room;
                stopped = stopped || b == SG_TOO_MANY_POINTS;
                if (b > 0) {
                    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), resumed.begin(), same)) << room;
                }
                EXPECT_EQ(stop.held, b == SG_TOO_MANY_POINTS) << room;
            }
            EXPECT_TRUE(stopped);
            /* A stop at a large room: neither a smaller room, another distance, mode or piece
             * takes it. */
            ASSERT_EQ(SgsCorBufResumable(c.piece.get(), resumed.data(), full - 3, &t.t, mode, c.d, &stop),
                      SG_TOO_MANY_POINTS);
            EXPECT_EQ(SgsCorBufResumable(c.piece.get(), resumed.data(), 40, &t.t, mode, c.d, &stop),
                      SgsCorBuf(c.piece.get(), fresh.data(), 40, &t.t, mode, c.d));
            ASSERT_TRUE(stop.held);
            for (const auto& [d, m] : {std::pair<double, int32_t>{c.d + 50, mode}, {c.d, 1 - mode}}) {
                const int32_t a = SgsCorBuf(c.piece.get(), fresh.data(), 8192, &t.t, m, d);
                ASSERT_EQ(SgsCorBufResumable(c.piece.get(), resumed.data(), 8192, &t.t, m, d, &stop), a);
                EXPECT_TRUE(std::equal(fresh.begin(), fresh.begin() + a, resumed.begin(), same));
            }
        }
    /* The same record with a point moved is another piece. */
    SgCorridorStop stop;
    std::vector<P> out(8192), fresh(8192);
    SgShape* zz = cases[0].piece.get();
    ASSERT_EQ(SgsCorBufResumable(zz, out.data(), 300, &t.t, 1, 150, &stop), SG_TOO_MANY_POINTS);
    zz->points[30].y += 100;
    const int32_t a = SgsCorBuf(zz, fresh.data(), 8192, &t.t, 1, 150);
    ASSERT_EQ(SgsCorBufResumable(zz, out.data(), 8192, &t.t, 1, 150, &stop), a);
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.begin() + a, out.begin(), same));
}

/* The planar buffer hands a verified corridor to the union with the area and length its
 * verification cached: those must be the ones measured on the corridor's points as they stand
 * after verification, for points, lines, rings and a self-crossing zigzag that verification
 * rewrites. */
TEST(Corridor, VerifiedCorridorCachesTheMeasuresOfItsPoints)
{
    const std::vector<P> zig = zigzag_points(12, 20000, 20000);
    const struct {
        const char* name;
        int16_t entity;
        std::vector<P> points;
        double d;
    } cases[] = {
        {"point", SG_ENTITY_POINT, {{50000, 50000}}, 1000},
        {"two-point line", SG_ENTITY_SIMPLE_LINE, {{10000, 10000}, {14000, 13000}}, 700},
        {"L line", SG_ENTITY_SIMPLE_LINE, {{10000, 10000}, {14000, 10000}, {14000, 16000}}, 900},
        {"zigzag", SG_ENTITY_SIMPLE_LINE, zig, 400},
        {"ring", SG_ENTITY_AREA, {{10000, 10000}, {16000, 10000}, {16000, 15000}, {12000, 12500}, {10000, 15000}, {10000, 10000}}, 300},
    };
    for (const auto& c : cases) {
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
            const ShapePtr piece = from_points(c.entity, {c.points});
            const Corridor k = corridor(piece.get(), c.d, mode);
            ASSERT_TRUE(k.area);
            const int16_t measured = SG_FLAG_AREA_VALID | SG_FLAG_LENGTH_VALID;
            ASSERT_EQ(k.area->flags & measured, measured);
            const double area = k.area->area, length = k.area->length;
            k.area->flags = static_cast<int16_t>(k.area->flags & ~measured);
            EXPECT_EQ(area, SgsShapeArea(k.area.get()));
            EXPECT_EQ(length, SgsShapeLength(k.area.get()));
        }
    }
}

TEST(ArcIntersections, ConcentricArcsMeetOnlyWithinOneAndAHalfUnits)
{
    const SgBufferArc a = {{110, 100}, {100, 110}, {100, 100}, 10};
    SgBufferArc b = {{112, 100}, {100, 112}, {100, 100}, 11.6};
    P out[2];
    EXPECT_EQ(SgsSectAA(&a, &b, out), 0);
    b = {{110, 100}, {100, 110}, {100, 100}, 11.4};
    EXPECT_EQ(SgsSectAA(&a, &b, out), 2);
    EXPECT_EQ(out[0].x, 110);
    EXPECT_EQ(out[1].y, 110);
}

TEST(ArcIntersections, CrossingsAreOrderedFromTheArcStart)
{
    /* A half circle above the centre, counter-clockwise from east to west, cut by a horizontal
     * segment: the eastern crossing comes first along the arc. */
    const SgBufferArc arc = {{1100, 1000}, {900, 1000}, {1000, 1000}, 100};
    const P seg[2] = {{800, 1060}, {1200, 1060}};
    P out[2];
    ASSERT_EQ(SgsSectAL(seg, &arc, out), 2);
    EXPECT_EQ(out[0].x, 1080);
    EXPECT_EQ(out[1].x, 920);
    EXPECT_EQ(out[0].y, 1060);
    const SgBufferArc below = {{900, 1000}, {1100, 1000}, {1000, 1000}, 100};
    EXPECT_EQ(SgsSectAL(seg, &below, out), 0);
    /* Two circles of radius 100 with centres 120 apart cross at x = 1060. */
    const SgBufferArc left = {{1000, 900}, {1000, 900}, {1000, 1000}, 100};
    const SgBufferArc right = {{1120, 900}, {1120, 900}, {1120, 1000}, 100};
    ASSERT_EQ(SgsSectAA(&left, &right, out), 2);
    EXPECT_EQ(out[0].x, 1060);
    EXPECT_EQ(out[0].y, 920);
    EXPECT_EQ(out[1].y, 1080);
    EXPECT_TRUE(SgsPointOnArc(&out[0], &left));
}

} // namespace

namespace {

using namespace ovtest;

struct Buffered {
    SgStatus status;
    ShapePtr shape;
};

bool same_points(const SgShape* a, const SgShape* b);

/* The planar buffer of a shape at D system units into a result of max_points room. */
Buffered planar(SgShape* in, double d, int32_t max_points = 20000, int32_t n = 96)
{
    Buffered b{SG_SUCCESS, empty_shape()};
    EXPECT_EQ(SgsShapeAllocate(b.shape.get(), max_points, 0, 0), SG_SUCCESS);
    b.status = SgsShapeBuffer(in, b.shape.get(), n, max_points, d);
    if (b.status == SG_SUCCESS && b.shape->entity != SG_ENTITY_NIL) {
        EXPECT_EQ(SgsShapeVerify(b.shape.get()), SG_SUCCESS);
    }
    return b;
}

std::vector<P> square(int64_t x, int64_t y, int64_t side, bool ccw = true)
{
    std::vector<P> r = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    if (!ccw) std::reverse(r.begin(), r.end());
    return r;
}

TEST(PlanarBuffer, DistanceAndRangeChecks)
{
    const ShapePtr pt = from_points(SG_ENTITY_POINT, {{{5000, 5000}}});
    EXPECT_EQ(planar(pt.get(), 0.9).status, SG_CORRIDOR_OUT_OF_RANGE);
    EXPECT_EQ(planar(pt.get(), -0.9).status, SG_CORRIDOR_OUT_OF_RANGE);
    const Buffered one = planar(pt.get(), 1);
    EXPECT_EQ(one.status, SG_SUCCESS);
    EXPECT_EQ(one.shape->entity, SG_ENTITY_AREA);
    /* o = trunc(|D| + 1): the envelope must stay within 1 .. 2^53 - 1 when widened by o. */
    const ShapePtr low = from_points(SG_ENTITY_POINT, {{{11, 5000}}});
    EXPECT_EQ(planar(low.get(), 10).status, SG_CORRIDOR_OUT_OF_RANGE);
    EXPECT_EQ(planar(low.get(), 9).status, SG_SUCCESS);
    const int64_t top = int64_t{1} << 53;
    const ShapePtr high = from_points(SG_ENTITY_POINT, {{{5000, top - 11}}});
    EXPECT_EQ(planar(high.get(), 10).status, SG_CORRIDOR_OUT_OF_RANGE);
    const ShapePtr two = from_points(SG_ENTITY_POINT, {{{5000, 5000}, {6000, 5000}}});
    two->entity = SG_ENTITY_POINT; /* a point record of two points */
    EXPECT_EQ(planar(two.get(), 10).status, SG_INVALID_ENTITY_TYPE);
}

TEST(PlanarBuffer, SmallSquareShrinksAwayAndGrowsWhole)
{
    const ShapePtr sq = from_points(SG_ENTITY_AREA, {square(1000, 1000, 100)});
    const Buffered gone = planar(sq.get(), -49);
    EXPECT_EQ(gone.status, SG_SUCCESS);
    EXPECT_EQ(gone.shape->entity, SG_ENTITY_NIL);
    EXPECT_EQ(gone.shape->numpts, 0);
    const Buffered grown = planar(sq.get(), 49);
    ASSERT_EQ(grown.status, SG_SUCCESS);
    EXPECT_EQ(grown.shape->entity, SG_ENTITY_AREA);
    EXPECT_EQ(rings_of(grown.shape.get()).size(), 1u);
    EXPECT_NEAR(SgsShapeArea(grown.shape.get()), 198.0 * 198 - (4 - M_PI) * 49 * 49, 150);
}

TEST(PlanarBuffer, LinesAndPointsUnionTheirPieces)
{
    /* A zigzag of chain groups unions into one ring. */
    const std::vector<P> zig = zigzag_points(20, 10000, 10000);
    const ShapePtr line = from_points(SG_ENTITY_LINE, {zig});
    const Buffered b = planar(line.get(), 150);
    ASSERT_EQ(b.status, SG_SUCCESS);
    EXPECT_EQ(b.shape->entity, SG_ENTITY_AREA);
    EXPECT_EQ(rings_of(b.shape.get()).size(), 1u);
    for (int32_t i = 0; i < b.shape->numpts; ++i)
        EXPECT_NEAR(min_distance_to_path(b.shape->points[i], zig), 150, 2) << i;

    /* A negative distance on a line is the positive one. */
    const Buffered neg = planar(line.get(), -150);
    ASSERT_EQ(neg.status, SG_SUCCESS);
    ASSERT_EQ(neg.shape->numpts, b.shape->numpts);
    EXPECT_TRUE(std::equal(b.shape->points, b.shape->points + b.shape->numpts, neg.shape->points,
                           [](const P& p, const P& q) { return p.x == q.x && p.y == q.y; }));

    /* Parts of one repeated point are circles. */
    const ShapePtr dots = from_points(SG_ENTITY_LINE, {{{1000, 1000}, {1000, 1000}}, {{5000, 1000}, {5000, 1000}}});
    const Buffered circles = planar(dots.get(), 100);
    ASSERT_EQ(circles.status, SG_SUCCESS);
    EXPECT_EQ(circles.shape->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_NEAR(SgsShapeArea(circles.shape.get()), 2 * 48 * 1e4 * std::sin(2 * M_PI / 96), 400); /* points closer than 8 merge */

    /* A multipoint: overlapping circles merge. */
    const ShapePtr mp = from_points(SG_ENTITY_POINT, {{{1000, 1000}, {1150, 1000}, {5000, 5000}}});
    mp->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    const Buffered merged = planar(mp.get(), 100);
    ASSERT_EQ(merged.status, SG_SUCCESS);
    EXPECT_EQ(rings_of(merged.shape.get()).size(), 2u);
}

/* A point's buffer is the circle of the count asked, whichever count the buffer before it
 * used: each compared with the corridor outlined from a template built on its own. */
TEST(PlanarBuffer, CircleOfEachCountWhateverCountCameBefore)
{
    const ShapePtr pt = from_points(SG_ENTITY_POINT, {{{50000, 50000}}});
    for (int32_t n : {96, 8, 96, 12, 12, 8, 44, 96}) {
        SCOPED_TRACE(n);
        const Corridor alone = corridor(pt.get(), 1000, 1, n);
        ASSERT_TRUE(alone.area);
        const Buffered b = planar(pt.get(), 1000, 20000, n);
        ASSERT_EQ(b.status, SG_SUCCESS);
        EXPECT_EQ(b.shape->numpts, n + 1);
        EXPECT_TRUE(same_points(b.shape.get(), alone.area.get()));
    }
}

/* Corridors are joined pairwise, neighbours first: circles that meet only across the order of
 * the pieces (the first and the last, the third and the sixth) still merge, and an odd count
 * leaves nothing out of the union. */
TEST(PlanarBuffer, PiecesJoinedPairwiseMergeAcrossTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<P> points;
        size_t rings;
    };
    const Case cases[] = {
        {"first meets last", {{10000, 10000}, {13000, 10000}, {16000, 10000}, {19000, 10000}, {22000, 10000},
                              {25000, 10000}, {10150, 10000}},
         6},
        {"third meets sixth", {{10000, 10000}, {13000, 10000}, {16000, 10000}, {19000, 10000}, {22000, 10000},
                               {16100, 10100}, {28000, 10000}, {31000, 10000}, {34000, 10000}},
         8},
        {"all apart, odd", {{10000, 10000}, {13000, 10000}, {16000, 10000}, {19000, 10000}, {22000, 10000}}, 5},
        {"one chain", {{10000, 10000}, {10150, 10000}, {10300, 10000}, {10450, 10000}, {10600, 10000}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapePtr mp = from_points(SG_ENTITY_POINT, {c.points});
        mp->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
        const Buffered b = planar(mp.get(), 100);
        ASSERT_EQ(b.status, SG_SUCCESS);
        EXPECT_EQ(rings_of(b.shape.get()).size(), c.rings);
        /* The union reaches d beyond the outermost centres. */
        int64_t minx = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
        for (const P& q : c.points) minx = std::min(minx, q.x), maxx = std::max(maxx, q.x), maxy = std::max(maxy, q.y);
        EXPECT_EQ(b.shape->envelope.minx, minx - 100);
        EXPECT_EQ(b.shape->envelope.maxx, maxx + 100);
        EXPECT_EQ(b.shape->envelope.maxy, maxy + 100);
    }
}

/* The union of the corridors writes into an accumulator of the maximum: a running union that
 * would not fit answers -2012 before it is built; room for the whole result is enough. */
TEST(PlanarBuffer, UnionThatWouldNotFitAnswersTooManyPoints)
{
    const ShapePtr mp = from_points(SG_ENTITY_POINT, {{{10000, 10000}, {15000, 10000}, {20000, 10000}}});
    mp->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    /* Three circles of 97 points and two separators. */
    EXPECT_EQ(planar(mp.get(), 1000, 292).status, SG_TOO_MANY_POINTS);
    const Buffered fits = planar(mp.get(), 1000, 293);
    ASSERT_EQ(fits.status, SG_SUCCESS);
    EXPECT_EQ(rings_of(fits.shape.get()).size(), 3u);
}

/* Two crossing corridors unite into more points than the two have together: the union must
 * still keep to the maximum, also below the room a new record starts with (50 points), and
 * answer -2012 when it does not fit. */
TEST(PlanarBuffer, UnionLargerThanItsOperandsKeepsToTheMaximum)
{
    const ShapePtr plus =
        from_points(SG_ENTITY_LINE, {{{10000, 20000}, {30000, 20000}}, {{20000, 10000}, {20000, 30000}}});
    plus->entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    for (int32_t n : {8, 12, 16, 96}) {
        SCOPED_TRACE(n);
        const Buffered whole = planar(plus.get(), 1000, 20000, n);
        ASSERT_EQ(whole.status, SG_SUCCESS);
        const int32_t size = whole.shape->numpts;
        for (int32_t max = size - 3; max <= size + 1; ++max) {
            const Buffered b = planar(plus.get(), 1000, max, n);
            if (max < size) {
                EXPECT_EQ(b.status, SG_TOO_MANY_POINTS) << max;
            } else {
                ASSERT_EQ(b.status, SG_SUCCESS) << max;
                EXPECT_TRUE(same_points(b.shape.get(), whole.shape.get())) << max;
            }
        }
    }
}

/* The planar buffer as ST_Buffer drives it: ten points an input point plus 100, doubled while
 * it answers -2012; the number of calls is counted. */
Buffered doubling(SgShape* in, double d, int* calls)
{
    int32_t max_points = in->numpts * 10 + 100;
    *calls = 0;
    for (;;) {
        ++*calls;
        Buffered b{SG_SUCCESS, empty_shape()};
        EXPECT_EQ(SgsShapeAllocate(b.shape.get(), max_points, 0, 0), SG_SUCCESS);
        b.status = SgsShapeBuffer(in, b.shape.get(), 96, max_points, d);
        if (b.status != SG_TOO_MANY_POINTS || max_points > (1 << 24)) return b;
        max_points *= 2;
    }
}

bool same_points(const SgShape* a, const SgShape* b)
{
    if (a->numpts != b->numpts || a->entity != b->entity) return false;
    for (int32_t i = 0; i < a->numpts; ++i)
        if (a->points[i].x != b->points[i].x || a->points[i].y != b->points[i].y) return false;
    return true;
}

/* A buffer computed again with a doubled maximum that resumes from the partial unions of the
 * call before ends with the very points of one computed from the start, after as many calls;
 * a kept state is used only by the same input and distance with at least its maximum. */
TEST(PlanarBuffer, ResumedDoublingsGiveTheResultOfAFreshStart)
{
    std::vector<P> scattered;
    for (int i = 0; i < 60; ++i) scattered.push_back({100000 + (i * 7919) % 4000, 100000 + (i * 104729) % 3000});
    std::vector<P> serpentine; /* rows running right and left, each a chain group of its own */
    for (int row = 0; row < 8; ++row)
        for (int k = 0; k < 10; ++k)
            serpentine.push_back({100000 + 400 * (row % 2 ? 9 - k : k) + (k % 2) * 30, 100000 + 700 * row + (k % 2) * 150});
    std::vector<P> lines_a, lines_b;
    for (int i = 0; i < 30; ++i) lines_a.push_back({100000 + 500 * i, 100000 + (i % 2) * 700});
    for (int i = 0; i < 30; ++i) lines_b.push_back({100000 + 500 * i, 103000 + (i % 4) * 300});
    std::vector<P> zigzag; /* one piece whose corridor outgrows the first two maxima */
    zigzag = zigzag_points(100, 100000, 100000);
    std::vector<P> holed = square(100000, 100000, 20000);
    for (const std::vector<P>& hole : {square(104000, 104000, 3000, false), square(112000, 112000, 3000, false)})
        holed.insert(holed.end(), hole.begin(), hole.end());
    struct Case {
        const char* name;
        ShapePtr shape;
        double d;
    };
    Case cases[] = {
        {"scattered points", from_points(SG_ENTITY_POINT, {scattered}), 150},
        {"serpentine", from_points(SG_ENTITY_SIMPLE_LINE, {serpentine}), 120},
        {"two lines", from_points(SG_ENTITY_LINE, {lines_a, lines_b}), 200},
        {"holed area grown", from_points(SG_ENTITY_AREA, {holed}), 400},
        {"holed area shrunk", from_points(SG_ENTITY_AREA, {holed}), -400},
        {"zigzag", from_points(SG_ENTITY_SIMPLE_LINE, {zigzag}), 150},
        {"zigzag with a far second part", from_points(SG_ENTITY_LINE, {zigzag, lines_b}), 150},
    };
    cases[0].shape->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    cases[2].shape->entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fresh_calls = 0, resumed_calls = 0;
        const Buffered fresh = doubling(c.shape.get(), c.d, &fresh_calls);
        ASSERT_EQ(fresh.status, SG_SUCCESS);
        SgBufferResume* resume = SgsBufferResumeOpen();
        ASSERT_NE(resume, nullptr);
        const Buffered resumed = doubling(c.shape.get(), c.d, &resumed_calls);
        SgsBufferResumeClose(resume);
        ASSERT_EQ(resumed.status, SG_SUCCESS);
        EXPECT_EQ(resumed_calls, fresh_calls);
        EXPECT_TRUE(same_points(fresh.shape.get(), resumed.shape.get()));
    }
    /* The scattered points need more than the first maximum, the zigzags more than two. */
    int calls = 0;
    doubling(cases[0].shape.get(), cases[0].d, &calls);
    EXPECT_GT(calls, 1);
    for (size_t i : {5, 6}) {
        doubling(cases[i].shape.get(), cases[i].d, &calls);
        EXPECT_GT(calls, 2) << cases[i].name;
    }

    /* A state kept for one input, distance or maximum is not taken by another. */
    SgShape* points = cases[0].shape.get();
    const int32_t first = points->numpts * 10 + 100;
    SgBufferResume* resume = SgsBufferResumeOpen();
    EXPECT_EQ(planar(points, 150, first).status, SG_TOO_MANY_POINTS);
    const Buffered other_distance = planar(points, 140, 40000);
    EXPECT_EQ(planar(points, 150, first / 2).status, SG_TOO_MANY_POINTS);
    const Buffered other_input = planar(cases[2].shape.get(), 150, 40000);
    EXPECT_TRUE(same_points(other_distance.shape.get(), planar(points, 140, 40000).shape.get()));
    EXPECT_TRUE(same_points(other_input.shape.get(), planar(cases[2].shape.get(), 150, 40000).shape.get()));
    /* The same record with one point moved within its envelope is another input. */
    EXPECT_EQ(planar(points, 150, first).status, SG_TOO_MANY_POINTS);
    points->points[44].y += 200;
    const Buffered moved = planar(points, 150, 40000);
    SgsBufferResumeClose(resume);
    EXPECT_TRUE(same_points(moved.shape.get(), planar(points, 150, 40000).shape.get()));
}

/* A line of one piece is buffered as the verified corridor of that piece, whether its
 * simplification kept every point (the corridor's path then skips filtering it again) or
 * dropped some, closed or open, with or without z, at a distance whose path tolerance is the
 * simplification's or larger. */
TEST(PlanarBuffer, OnePieceLineIsItsCorridorWhateverItsSimplificationKept)
{
    std::vector<P> zigzag, dense, loop, wiggle;
    zigzag = zigzag_points(60, 100000, 100000);
    /* Wiggles of 7 units: kept by the filter at 4 units, not at the 10 of a path at 1e6. */
    for (int i = 0; i < 30; ++i) wiggle.push_back({3000000 + 1000 * i, 3000000 + (i % 2) * 7});
    std::vector<P> work(wiggle.size());
    ASSERT_EQ(SgsFilter(wiggle.data(), 30, work.data(), 4.0), 30);
    ASSERT_LT(SgsFilter(wiggle.data(), 30, work.data(), 10.0), 30);
    for (int i = 0; i < 60; ++i) dense.push_back({100000 + 100 * i, 100000 + (i % 3 == 1 ? 3 : 0) + 4 * i});
    loop = {{100000, 100000}, {108000, 100000}, {108000, 107000}, {100000, 107000}, {100000, 100000}};
    struct Case {
        const char* what;
        int entity;
        std::vector<P> points;
        double d;
    } cases[] = {
        {"zigzag kept whole", SG_ENTITY_SIMPLE_LINE, zigzag, 150},
        {"zigzag as a general line", SG_ENTITY_LINE, zigzag, 150},
        {"wiggles at a distance past the filter's tolerance", SG_ENTITY_SIMPLE_LINE, wiggle, 1000000},
        {"near-straight line thinned", SG_ENTITY_SIMPLE_LINE, dense, 40},
        {"closed line", SG_ENTITY_SIMPLE_LINE, loop, 4500},
    };
    /* The planar buffer of in equals the verified corridor of its points as one piece. */
    const auto expect_one_corridor = [](SgShape* in, const std::vector<P>& points, double d) {
        Template t;
        const Buffered b = planar(in, d, 40000);
        ASSERT_EQ(b.status, SG_SUCCESS);
        const ShapePtr piece = from_points(SG_ENTITY_SIMPLE_LINE, {points});
        std::vector<P> out(40000);
        const int32_t n = SgsCorBuf(piece.get(), out.data(), 40000, &t.t, 1, d);
        ASSERT_GT(n, 0);
        out.resize(static_cast<size_t>(n));
        const ShapePtr expected = from_points(SG_ENTITY_AREA, {out});
        ASSERT_EQ(SgsShapeVerify(expected.get()), SG_SUCCESS);
        EXPECT_TRUE(same_points(b.shape.get(), expected.get()));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShapePtr in = from_points(c.entity, {c.points});
        expect_one_corridor(in.get(), c.points, c.d);
    }
    /* With z the line is cut into parts as a general line: the same single corridor. */
    const ShapePtr zm = wkt("LINESTRING Z (100 100 1, 140 160 2, 180 100 3, 220 160 4, 260 100 5)");
    ASSERT_NE(zm, nullptr);
    expect_one_corridor(zm.get(), {zm->points, zm->points + zm->numpts}, 15);
}

/* Buffers reuse the records of partial unions that earlier buffers on the thread left: each
 * answer equals the one a new thread, with nothing left over, gives, also after buffers of
 * larger maxima (a record larger than the maximum must not let a union fit) and of another
 * coordinate reference. */
TEST(PlanarBuffer, LeftOverRecordsGiveTheAnswersOfAFreshThread)
{
    const std::vector<P> zig = zigzag_points(20, 10000, 10000);
    const std::vector<P> holed = {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}, {1000, 1000},
                                  {1500, 1500}, {1500, 1600}, {2500, 1600}, {2500, 1500}, {1500, 1500}};
    const struct {
        const char* name;
        int16_t entity;
        std::vector<P> points;
        double d;
        int32_t max_points;
    } cases[] = {
        {"zigzag", SG_ENTITY_LINE, zig, 150, 20000},
        {"zigzag, small maximum", SG_ENTITY_LINE, zig, 150, 300},
        {"holed square grown", SG_ENTITY_AREA, holed, 40, 20000},
        {"holed square shrunk", SG_ENTITY_AREA, holed, -30, 20000},
        {"three circles that do not fit", SG_ENTITY_POINT | SG_ENTITY_MULTIPART,
         {{10000, 10000}, {15000, 10000}, {20000, 10000}}, 1000, 292},
        {"three circles that fit", SG_ENTITY_POINT | SG_ENTITY_MULTIPART,
         {{10000, 10000}, {15000, 10000}, {20000, 10000}}, 1000, 293},
    };
    const auto run = [](const auto& c, bool other_coordref) {
        const ShapePtr in = from_points(c.entity, {c.points});
        in->entity = c.entity;
        if (other_coordref) SgCoordRefSetXY(in->coordref, 0, 0, 1000);
        return planar(in.get(), c.d, c.max_points);
    };
    for (const auto& c : cases) {
        for (bool other : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (other ? ", other reference" : ""));
            Buffered fresh{SG_SUCCESS, nullptr};
            std::thread([&] { fresh = run(c, other); }).join();
            /* Leave records of every case and both references on this thread first. */
            for (const auto& before : cases)
                for (bool o : {false, true}) run(before, o);
            const Buffered again = run(c, other);
            ASSERT_EQ(again.status, fresh.status);
            EXPECT_TRUE(same_points(again.shape.get(), fresh.shape.get()));
            EXPECT_EQ(again.shape->envelope.minx, fresh.shape->envelope.minx);
            EXPECT_EQ(again.shape->envelope.maxy, fresh.shape->envelope.maxy);
        }
    }
}

/* A part that simplification would collapse leaves the whole input as it was: both parts are
 * buffered, the short one as its own small corridor. */
TEST(PlanarBuffer, CollapsingPartKeepsTheInputUnsimplified)
{
    const ShapePtr lines = from_points(SG_ENTITY_LINE, {{{1000, 1000}, {1500, 1001}, {3000, 1000}},
                                                       {{8000, 8000}, {8002, 8000}}});
    lines->entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    ASSERT_EQ(SgsShapeVerify(lines.get()), SG_SUCCESS);
    const Buffered b = planar(lines.get(), 100);
    ASSERT_EQ(b.status, SG_SUCCESS);
    ASSERT_EQ(rings_of(b.shape.get()).size(), 2u);
    EXPECT_EQ(b.shape->envelope.minx, 900);
    EXPECT_EQ(b.shape->envelope.maxx, 8102);
    EXPECT_EQ(b.shape->envelope.maxy, 8100);
}

TEST(PlanarBuffer, GrowingFillsNarrowHolesAndShrinkingKeepsPartsApart)
{
    /* A 2000-square with a 100-wide hole: grown by 60 (2o = 122 > 100) the hole goes. */
    const ShapePtr holed =
        from_points(SG_ENTITY_AREA, {{{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000},
                                      {1000, 1000}, {1500, 1500}, {1500, 1600}, {2500, 1600}, {2500, 1500},
                                      {1500, 1500}}});
    ASSERT_EQ(SgsShapeVerify(holed.get()), SG_SUCCESS);
    const Buffered grown = planar(holed.get(), 60);
    ASSERT_EQ(grown.status, SG_SUCCESS);
    EXPECT_EQ(rings_of(grown.shape.get()).size(), 1u);
    /* Grown by 20 the hole shrinks but stays. */
    const Buffered kept = planar(holed.get(), 20);
    ASSERT_EQ(kept.status, SG_SUCCESS);
    ASSERT_EQ(rings_of(kept.shape.get()).size(), 2u);
    EXPECT_NEAR(SgsShapeArea(kept.shape.get()), 2040.0 * 2040 - (4 - M_PI) * 400 - 960 * 60, 400);

    /* Two squares shrunk by 100: two parts, the larger first. */
    const std::vector<P> small = square(20000, 10000, 1000);
    const ShapePtr pair = from_points(SG_ENTITY_AREA, {square(10000, 10000, 3000), small});
    ASSERT_EQ(SgsShapeVerify(pair.get()), SG_SUCCESS);
    const Buffered shrunk = planar(pair.get(), -100);
    ASSERT_EQ(shrunk.status, SG_SUCCESS);
    EXPECT_EQ(shrunk.shape->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    const std::vector<Ring> rings = rings_of(shrunk.shape.get());
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_NEAR(signed_area(rings[0]), 2800.0 * 2800, 10);
    EXPECT_NEAR(signed_area(rings[1]), 800.0 * 800, 10);

    /* A square with a wide hole, shrunk: the hole widens and stays inside its shell. */
    const ShapePtr frame = from_points(SG_ENTITY_AREA, {{{1000, 1000}, {5000, 1000}, {5000, 5000}, {1000, 5000},
                                                          {1000, 1000}, {2000, 2000}, {2000, 4000}, {4000, 4000},
                                                          {4000, 2000}, {2000, 2000}}});
    ASSERT_EQ(SgsShapeVerify(frame.get()), SG_SUCCESS);
    const Buffered thin = planar(frame.get(), -100);
    ASSERT_EQ(thin.status, SG_SUCCESS);
    ASSERT_EQ(rings_of(thin.shape.get()).size(), 2u);
    EXPECT_NEAR(SgsShapeArea(thin.shape.get()), 3800.0 * 3800 - (2200.0 * 2200 - (4 - M_PI) * 1e4), 500);
}

} // namespace

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <chrono>
#include <cstring>

#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"

namespace {

using namespace ovtest;

TEST(BufferEntry, ArgumentChecksAndZeroDistance)
{
    const ShapePtr pt = from_points(SG_ENTITY_POINT, {{{5000, 5000}}});
    ShapePtr out = empty_shape();
    EXPECT_EQ(SgShapeGenerateBufferEx(pt.get(), 10, 100, out.get(), 10), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGenerateBufferEx(pt.get(), 100, 100, out.get(), 10), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGenerateBuffer(pt.get(), 0, out.get(), 10), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGenerateBuffer(pt.get(), 1000, out.get(), NAN), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGenerateBufferLU(pt.get(), nullptr, 96, 1000, out.get(), NAN), SG_INVALID_PARAM_VALUE);
    const ShapePtr nil = empty_shape();
    EXPECT_EQ(SgShapeGenerateBuffer(nil.get(), 1000, out.get(), 10), SG_INVALID_SHAPE);
    SgShape dead = {};
    EXPECT_EQ(SgShapeGenerateBuffer(&dead, 1000, out.get(), 10), SG_INVALID_SHAPE_OBJECT);
    /* 0.4 plane units at one system unit per plane unit convert to 0. */
    EXPECT_EQ(SgShapeGenerateBuffer(pt.get(), 1000, out.get(), 0.4), SG_CORRIDOR_OUT_OF_RANGE);
    ASSERT_EQ(SgShapeSetReadOnly(out.get(), 1), SG_SUCCESS);
    EXPECT_EQ(SgShapeGenerateBuffer(pt.get(), 1000, out.get(), 10), SG_READ_ONLY_SHAPE);
    ASSERT_EQ(SgShapeSetReadOnly(out.get(), 0), SG_SUCCESS);

    /* Distance 0: a copy with z, m and the coordinate reference. */
    const ShapePtr zm = wkt("LINESTRING ZM (10 10 1 2, 20 20 3 4)");
    ASSERT_NE(zm, nullptr);
    ASSERT_EQ(SgCoordRefSetXY(zm->coordref, -5, -5, 10), SG_SUCCESS);
    ASSERT_EQ(SgShapeGenerateBuffer(zm.get(), 1000, out.get(), 0.0), SG_SUCCESS);
    EXPECT_EQ(out->entity, zm->entity);
    ASSERT_NE(out->zvalues, nullptr);
    ASSERT_NE(out->mvalues, nullptr);
    EXPECT_EQ(out->zvalues[1], zm->zvalues[1]);
    EXPECT_EQ(out->mvalues[1], zm->mvalues[1]);
    EXPECT_TRUE(SgCoordRefIsEqual(out->coordref, zm->coordref));
}

TEST(BufferEntry, BufferInPlaneUnitsCarriesTheCoordinateReference)
{
    /* Ten system units per plane unit: a distance of 10 is 100 system units. */
    const ShapePtr line = from_points(SG_ENTITY_LINE, {{{1000, 1000}, {3000, 1000}}});
    ASSERT_EQ(SgCoordRefSetXY(line->coordref, 0, 0, 10), SG_SUCCESS);
    ShapePtr out = wkt("POINT ZM (1 1 1 1)");
    ASSERT_EQ(SgShapeGenerateBuffer(line.get(), 1000, out.get(), -10), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_AREA);
    EXPECT_EQ(out->zvalues, nullptr);
    EXPECT_EQ(out->mvalues, nullptr);
    EXPECT_EQ(out->envelope.minx, 900);
    EXPECT_EQ(out->envelope.maxy, 1100);
    EXPECT_TRUE(SgCoordRefIsEqual(out->coordref, line->coordref));
    /* Too small a maximum: the corridor does not fit. */
    EXPECT_EQ(SgShapeGenerateBuffer(line.get(), 20, out.get(), 10), SG_TOO_MANY_POINTS);
}

/* A buffer handed over as one corridor that was verified when it was outlined skips the second
 * verification of the retries: the record must be the one verifying it again would give. Every
 * other result (several pieces unioned, or a band cut down to its outer side) is verified by
 * the retries as before. Shapes of one piece are handed over as outlined whatever their type;
 * a later piece that outlines to nothing or is unioned in ends that. The entry point works on a
 * finer grid and brings the result back verified: never the planar buffer's record, but as
 * verification leaves it all the same. */
TEST(BufferEntry, CorridorVerifiedOnceIsTheRecordVerifiedTwice)
{
    const auto as_verified = [](const SgShape* out) {
        ShapePtr again = empty_shape();
        ASSERT_EQ(SgsShapeDuplicate(out, again.get()), SG_SUCCESS);
        ASSERT_EQ(SgsShapeVerify(again.get()), SG_SUCCESS);
        EXPECT_TRUE(same_points(out, again.get()));
        EXPECT_EQ(out->flags, again->flags);
        EXPECT_EQ(out->area, again->area);
        EXPECT_EQ(out->length, again->length);
        EXPECT_EQ(out->envelope.minx, again->envelope.minx);
        EXPECT_EQ(out->envelope.maxy, again->envelope.maxy);
    };
    const auto check = [&](const char* what, SgShape* in, double d, bool one_corridor) {
        SCOPED_TRACE(what);
        ShapePtr out = empty_shape();
        ASSERT_EQ(SgsShapeAllocate(out.get(), 20000, 0, 0), SG_SUCCESS);
        ASSERT_EQ(SgsBufferWithRetries(in, out.get(), 96, 20000, d, SgsShapeBuffer), SG_SUCCESS);
        ASSERT_EQ(out->entity & 0xff, SG_ENTITY_AREA);
        EXPECT_EQ(SgsBufferResultVerified(out.get()) != 0, one_corridor);
        as_verified(out.get());
        ShapePtr entry = empty_shape();
        ASSERT_EQ(SgShapeGenerateBuffer(in, 20000, entry.get(), d), SG_SUCCESS);
        ASSERT_EQ(entry->entity & 0xff, SG_ENTITY_AREA);
        EXPECT_FALSE(SgsBufferResultVerified(entry.get()));
        as_verified(entry.get());
    };
    std::vector<P> zigzag;
    zigzag = zigzag_points(30, 1000, 1000);
    struct Case {
        const char* what;
        int entity;
        std::vector<P> points;
        double d;
        bool one_corridor;
    } cases[] = {
        {"point", SG_ENTITY_POINT, {{5000, 5000}}, 1000, true},
        {"point, near distance", SG_ENTITY_POINT, {{5000, 5000}}, 3, true},
        {"small square grown", SG_ENTITY_AREA, square(1000, 1000, 100), 49, true},
        {"small hexagon", SG_ENTITY_AREA, {{1050, 1000}, {1100, 1040}, {1100, 1090}, {1050, 1130}, {1000, 1090},
                                           {1000, 1040}, {1050, 1000}}, 70, true},
        {"short closed line", SG_ENTITY_SIMPLE_LINE, {{1000, 1000}, {1200, 1000}, {1200, 1100}, {1000, 1000}}, 150,
         true},
        {"square of several pieces", SG_ENTITY_AREA, square(1000, 1000, 4000), 300, false},
        {"square shrunk", SG_ENTITY_AREA, square(1000, 1000, 4000), -300, false},
        {"L line, one piece", SG_ENTITY_LINE, {{1000, 1000}, {3000, 1000}, {3000, 3000}}, 200, true},
        {"zigzag simple line, one piece", SG_ENTITY_SIMPLE_LINE, zigzag, 150, true},
        {"U line, two pieces", SG_ENTITY_LINE, {{1000, 3000}, {1000, 1000}, {3000, 1000}, {3000, 3000}}, 200, false},
    };
    for (const Case& c : cases) {
        const ShapePtr in = from_points(c.entity, {c.points});
        check(c.what, in.get(), c.d, c.one_corridor);
    }
    /* Parts: a second part is a second piece, near or far; so is a second point. */
    const ShapePtr two_parts = from_points(SG_ENTITY_LINE, {zigzag, {{30000, 30000}, {30100, 30000}}});
    check("line and a far short part", two_parts.get(), 150, false);
    const ShapePtr two_points = from_points(SG_ENTITY_POINT, {{{5000, 5000}, {5100, 5000}}});
    two_points->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    check("two points", two_points.get(), 300, false);
    /* z and m ride along: a line with them is cut into parts as a general line. */
    const ShapePtr zm = wkt("LINESTRING ZM (100 100 1 2, 300 100 3 4, 300 300 5 6)");
    ASSERT_NE(zm, nullptr);
    check("L line with z and m", zm.get(), 20, true);
}

/* A planar buffer that fails as told, records the distances it is asked for and otherwise
 * runs the real one. */
struct Ladder {
    SgStatus failure = SG_NO_RESULT;
    int failures = 0;       /* calls on the input that fail */
    bool bowtie = false;    /* the first call answers 0 with a self-crossing ring */
    SgShape* input = nullptr;
    std::vector<double> distances;
    std::vector<bool> on_input;
};
Ladder ladder;

SgStatus scripted_buffer(SgShape* in, SgShape* result, int32_t n, int32_t max_points, double d)
{
    ladder.distances.push_back(d);
    ladder.on_input.push_back(in == ladder.input);
    if (in == ladder.input && ladder.bowtie && ladder.distances.size() == 1) {
        const P bow[5] = {{0, 0}, {100, 100}, {100, 0}, {0, 100}, {0, 0}};
        std::copy(bow, bow + 5, result->points);
        result->numpts = 5;
        result->entity = SG_ENTITY_AREA;
        return SG_SUCCESS;
    }
    if (in == ladder.input && static_cast<int>(ladder.distances.size()) <= ladder.failures) return ladder.failure;
    return SgsShapeBuffer(in, result, n, max_points, d);
}

/* Each retry adds 50 system units to the signed distance; after five failed tries the envelope
 * rectangle is buffered at the first distance; union failures end the ladder as they are. */
TEST(BufferEntry, RetryLadderAndEnvelopeFallback)
{
    const ShapePtr line = from_points(SG_ENTITY_LINE, {{{1000, 1000}, {2000, 1000}, {2000, 1400}}});
    ASSERT_EQ(SgsNvelop(line.get()), SG_SUCCESS);
    SgsShapeSetExtentFlag(line.get(), 1);
    struct Case {
        const char* what;
        SgStatus failure;
        int failures;
        bool bowtie;
        double d;
        SgStatus status;
        std::vector<double> distances;
        bool fallback;
    } cases[] = {
        {"two failures", SG_NO_RESULT, 2, false, 100, SG_SUCCESS, {100, 150, 200}, false},
        {"toward zero", SG_OVERLAY_COINCIDENT_EDGES, 3, false, -120, SG_SUCCESS, {-120, -70, -20, 30}, false},
        {"invalid result returned", SG_NO_RESULT, 0, true, 100, SG_SHELL_ZERO_AREA, {100}, false},
        {"five failures", SG_NO_RESULT, 5, false, 100, SG_SUCCESS, {100, 150, 200, 250, 300, 100}, true},
        {"union keeps failing", SG_OVERLAY_UNMATCHED_EDGE, 5, false, 100, SG_OVERLAY_UNMATCHED_EDGE,
         {100, 150, 200, 250, 300}, false},
        {"no retry", SG_TOO_MANY_POINTS, 1, false, 100, SG_TOO_MANY_POINTS, {100}, false},
    };
    for (const Case& c : cases) {
        ladder = Ladder{c.failure, c.failures, c.bowtie, line.get(), {}, {}};
        ShapePtr out = empty_shape();
        ASSERT_EQ(SgsShapeAllocate(out.get(), 5000, 0, 0), SG_SUCCESS);
        EXPECT_EQ(SgsBufferWithRetries(line.get(), out.get(), 96, 5000, c.d, scripted_buffer), c.status) << c.what;
        EXPECT_EQ(ladder.distances, c.distances) << c.what;
        EXPECT_EQ(!ladder.on_input.back(), c.fallback) << c.what;
        if (c.status != SG_SUCCESS) {
            EXPECT_TRUE(!c.bowtie || out->entity == SG_ENTITY_NIL) << "emptied after " << c.what;
            continue;
        }
        EXPECT_EQ(SgsShapeVerify(out.get()), SG_SUCCESS) << c.what;
        const double d = std::fabs(c.distances.back());
        EXPECT_EQ(out->envelope.minx, 1000 - static_cast<int64_t>(d)) << c.what;
        EXPECT_EQ(out->envelope.maxy, 1400 + static_cast<int64_t>(d)) << c.what;
        /* The rectangle's buffer fills the corner the line leaves open. */
        EXPECT_EQ(has_vertex(out.get(), {1000 - static_cast<int64_t>(d), 1400}), c.fallback) << c.what;
    }
}

/* Shapes on coordinate systems of the built-in definitions. */
class BufferUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        qo_database_uninit();
        qo_database_init("-", 0, 0);
        qo_database_desc d;
        std::memset(&d, 0, sizeof d);
        std::strcpy(d.type, "builtin");
        d.objtypes = QO_DB_ALL_OBJTYPES;
        d.rectypes = QO_DB_ALL_RECTYPES;
        ASSERT_GT(qo_database_open(&d, nullptr), 0);
    }
    void TearDown() override { qo_database_uninit(); }

    /* A point at plane (x, y) on the system of code, with origin and units as given. */
    static ShapePtr point_on(int code, double origin, double units, double x, double y)
    {
        ShapePtr s = empty_shape();
        EXPECT_EQ(SgCoordRefSetXY(s->coordref, origin, origin, units), SG_SUCCESS);
        void* cs = qo_factory_coordsys(code);
        EXPECT_NE(cs, nullptr);
        EXPECT_EQ(SgCoordRefSetCoordSys(s->coordref, static_cast<qo_coordsys*>(cs)), SG_SUCCESS);
        qo_object_del(cs);
        const SgSimplePoint p = {x, y};
        EXPECT_EQ(SgShapeGeneratePoint(1, &p, nullptr, nullptr, s.get()), SG_SUCCESS);
        return s;
    }
};

TEST_F(BufferUnits, DistancesInNamedUnitsOnAFootBasedSystem)
{
    /* EPSG 2227 is in US survey feet: 100 m are 328.0833 ft. */
    const ShapePtr pt = point_on(2227, 0, 1000, 6000000, 2000000);
    ShapePtr metres = empty_shape(), feet = empty_shape();
    ASSERT_EQ(SgShapeGenerateBufferLU(pt.get(), nullptr, 96, 1000, metres.get(), 100), SG_SUCCESS);
    SgEnvelope e;
    ASSERT_EQ(SgShapeGetExtent(metres.get(), 0, &e), SG_SUCCESS);
    EXPECT_NEAR(e.maxx - 6000000, 328.0833, 0.002);
    ASSERT_EQ(SgShapeGenerateBufferLU(pt.get(), "Meter", 96, 1000, feet.get(), 100), SG_SUCCESS);
    EXPECT_EQ(feet->numpts, metres->numpts);
    ASSERT_EQ(SgShapeGenerateBufferLU(pt.get(), "9003", 96, 1000, feet.get(), 328.0833333), SG_SUCCESS);
    ASSERT_EQ(SgShapeGetExtent(feet.get(), 0, &e), SG_SUCCESS);
    EXPECT_NEAR(e.maxx - 6000000, 328.0833, 0.002);
    /* Angular units and definition strings are not linear units. */
    EXPECT_EQ(SgShapeGenerateBufferLU(pt.get(), "Degree", 96, 1000, feet.get(), 1), SG_INVALID_LINEAR_UNIT);
    EXPECT_EQ(SgShapeGenerateBufferLU(pt.get(), "UNIT[\"Foot\",0.3048]", 96, 1000, feet.get(), 1),
              SG_INVALID_LINEAR_UNIT);
    /* No coordinate system. */
    const ShapePtr bare = from_points(SG_ENTITY_POINT, {{{5000, 5000}}});
    EXPECT_EQ(SgShapeGenerateBufferLU(bare.get(), nullptr, 96, 1000, feet.get(), 1), SG_INVALID_COORDREF_OBJECT);
}

/* Geodesic distance and forward azimuth in degrees from GeographicLib on WGS 84. */
double geodesic_distance(double lon1, double lat1, double lon2, double lat2, double* azimuth = nullptr)
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    double s12 = 0, azi1 = 0, azi2 = 0;
    g.Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
    if (azimuth) *azimuth = azi1;
    return s12;
}

std::vector<SgSimplePoint> plane_points(SgShape* s)
{
    int32_t n = 0;
    EXPECT_EQ(SgShapeGetNumPoints(s, 0, 0, &n), SG_SUCCESS);
    std::vector<SgSimplePoint> pts(static_cast<size_t>(n));
    EXPECT_EQ(SgShapeGetAllPoints(s, 1, nullptr, nullptr, pts.data(), nullptr, nullptr), SG_SUCCESS);
    return pts;
}

TEST_F(BufferUnits, GeodesicBufferOfAPointOnWgs84)
{
    const ShapePtr pt = point_on(4326, -400, 1e9, 10, 50);
    ShapePtr out = empty_shape();
    ASSERT_EQ(SgShapeGenerateBufferLU(pt.get(), nullptr, 96, 1000, out.get(), 10000), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_AREA);
    EXPECT_EQ(out->numpts, 97);
    const std::vector<SgSimplePoint> ring = plane_points(out.get());
    /* Every vertex at 10 km (a system unit is 1e-9 degrees, about 0.1 mm); one due north. */
    bool north = false;
    for (const SgSimplePoint& q : ring) {
        double az = 0;
        EXPECT_NEAR(geodesic_distance(10, 50, q.x, q.y, &az), 10000, 1e-3);
        if (std::fabs(az) < 1e-6) north = true;
    }
    EXPECT_TRUE(north);
    /* A zero distance on a geographic system: a copy of the point, as in the plane. */
    ShapePtr copy = empty_shape();
    ASSERT_EQ(SgShapeGenerateBufferLU(pt.get(), nullptr, 96, 1000, copy.get(), 0.0), SG_SUCCESS);
    EXPECT_EQ(copy->entity, SG_ENTITY_POINT);
    ASSERT_EQ(copy->numpts, 1);
    EXPECT_EQ(copy->points[0].x, pt->points[0].x);
    EXPECT_TRUE(SgCoordRefIsEqual(copy->coordref, pt->coordref));
    /* In kilometres: the same ring. */
    ShapePtr km = empty_shape();
    ASSERT_EQ(SgShapeGenerateBufferLU(pt.get(), "Kilometer", 96, 1000, km.get(), 10), SG_SUCCESS);
    EXPECT_EQ(km->numpts, 97);
    EXPECT_NEAR(SgsShapeArea(km.get()), SgsShapeArea(out.get()), SgsShapeArea(out.get()) * 1e-9);
}

TEST_F(BufferUnits, GeodesicOutlinesAcrossTheAntimeridianAndThePole)
{
    ShapePtr out = empty_shape();
    /* Around no pole: two parts, one on each side. */
    const ShapePtr east = point_on(4326, -400, 1e9, 179.9, 10);
    ASSERT_EQ(SgShapeGenerateBufferLU(east.get(), nullptr, 96, 1000, out.get(), 50000), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    SgEnvelope e;
    ASSERT_EQ(SgShapeGetExtent(out.get(), 0, &e), SG_SUCCESS);
    EXPECT_NEAR(e.minx, -180, 1e-9);
    EXPECT_NEAR(e.maxx, 180, 1e-9);
    /* Past the pole: one part running along the antimeridian up to the pole. */
    const ShapePtr polar = point_on(4326, -400, 1e9, 30, 89.9);
    ASSERT_EQ(SgShapeGenerateBufferLU(polar.get(), nullptr, 96, 1000, out.get(), 50000), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_AREA);
    ASSERT_EQ(SgShapeGetExtent(out.get(), 0, &e), SG_SUCCESS);
    EXPECT_NEAR(e.maxy, 90, 1e-9);
    EXPECT_NEAR(e.minx, -180, 1e-9);
    EXPECT_NEAR(e.maxx, 180, 1e-9);
}

/* One segment's outline: start cap or two points, the side points every kilometre (none for a
 * segment shorter than that), end cap; every vertex at the distance from the segment's ends
 * or from one of its intermediate points. */
TEST_F(BufferUnits, GeodesicSegmentOutlines)
{
    const double f = 1 / 298.257223563;
    const SgGeodesicBufferParams p = {2000, 96, 6378137, f, (2 - f) * f, M_PI / 180};
    struct Case {
        int cap;
        double lat2;
        int32_t k, points;
    } cases[] = {
        {1, 50.0045, 0, 49 + 49 + 1},          /* about 500 m: caps only */
        {0, 50.0045, 0, 2 + 49 + 1},           /* no start cap: two points at the start */
        {1, 50.045, 5, 49 + 5 + 49 + 5 + 1},   /* about 5 km: five points each side */
    };
    for (const Case& c : cases) {
        ShapePtr out = empty_shape();
        ASSERT_EQ(SgCoordRefSetXY(out->coordref, -400, -400, 1e9), SG_SUCCESS);
        int32_t k = -1;
        std::vector<double> mid(2 * 96);
        ASSERT_EQ(S_GeodesicBufferLine(c.cap, &k, mid.data(), out.get(), 10, 50, 10, c.lat2, &p), SG_SUCCESS);
        EXPECT_EQ(k, c.k) << c.lat2;
        EXPECT_EQ(out->numpts, c.points) << c.cap << " " << c.lat2;
        for (const SgSimplePoint& q : plane_points(out.get())) {
            double nearest = std::min(geodesic_distance(10, 50, q.x, q.y), geodesic_distance(10, c.lat2, q.x, q.y));
            for (int32_t j = 0; j < k; ++j)
                nearest = std::min(nearest, geodesic_distance(mid[2 * j], mid[2 * j + 1], q.x, q.y));
            EXPECT_NEAR(nearest, 2000, 1e-3);
        }
    }
}

/* Every part of a line starts with a cap: two parts far apart buffer to the two outlines of
 * the parts alone. */
TEST_F(BufferUnits, GeodesicStartCapAtEachPart)
{
    ShapePtr both = point_on(4326, -400, 1e9, 0, 0);
    const SgSimplePoint pts[6] = {{10, 50}, {10.05, 50}, {10.05, 50.05}, {20, 50}, {20.05, 50}, {20.05, 50.05}};
    const int32_t offsets[2] = {0, 3};
    ASSERT_EQ(SgShapeGenerateLine(6, 2, offsets, pts, nullptr, nullptr, both.get()), SG_SUCCESS);
    ShapePtr out = empty_shape();
    ASSERT_EQ(SgShapeGenerateBufferLU(both.get(), nullptr, 96, 1000, out.get(), 1000), SG_SUCCESS);
    double separate = 0;
    for (int part = 0; part < 2; ++part) {
        ShapePtr one = point_on(4326, -400, 1e9, 0, 0);
        ASSERT_EQ(SgShapeGenerateLine(3, 1, nullptr, pts + 3 * part, nullptr, nullptr, one.get()), SG_SUCCESS);
        ShapePtr b = empty_shape();
        ASSERT_EQ(SgShapeGenerateBufferLU(one.get(), nullptr, 96, 1000, b.get(), 1000), SG_SUCCESS);
        separate += SgsShapeArea(b.get());
    }
    EXPECT_EQ(out->entity, SG_ENTITY_AREA | SG_ENTITY_MULTIPART);
    EXPECT_NEAR(SgsShapeArea(out.get()), separate, separate * 1e-9);
}

TEST_F(BufferUnits, GeodesicLinesAndAreas)
{
    ShapePtr line = point_on(4326, -400, 1e9, 0, 0);
    const SgSimplePoint pts[3] = {{10, 50}, {10.001, 50}, {10.5, 50.2}};
    ASSERT_EQ(SgShapeGenerateLine(3, 1, nullptr, pts, nullptr, nullptr, line.get()), SG_SUCCESS);
    ShapePtr out = empty_shape();
    ASSERT_EQ(SgShapeGenerateBufferLU(line.get(), nullptr, 96, 1000, out.get(), 2000), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_AREA);
    /* Every vertex of the outline lies at least the distance from the line's vertices, and at
     * the distance from one of its points. */
    for (const SgSimplePoint& q : plane_points(out.get())) {
        double nearest = 1e300;
        for (const SgSimplePoint& v : pts) nearest = std::min(nearest, geodesic_distance(v.x, v.y, q.x, q.y));
        EXPECT_GT(nearest, 1990.0); /* crossings of neighbouring outlines lie on chords */
    }
    /* A negative distance is the positive one for lines. */
    ShapePtr neg = empty_shape();
    ASSERT_EQ(SgShapeGenerateBufferLU(line.get(), nullptr, 96, 1000, neg.get(), -2000), SG_SUCCESS);
    EXPECT_EQ(neg->numpts, out->numpts);

    /* A 1-degree square grown and shrunk by 5 km. */
    ShapePtr area = point_on(4326, -400, 1e9, 0, 0);
    const SgSimplePoint sq[5] = {{10, 50}, {11, 50}, {11, 51}, {10, 51}, {10, 50}};
    ASSERT_EQ(SgShapeGeneratePolygon(5, 1, nullptr, sq, nullptr, nullptr, area.get()), SG_SUCCESS);
    const double a0 = SgsShapeArea(area.get());
    ShapePtr grown = empty_shape(), shrunk = empty_shape();
    ASSERT_EQ(SgShapeGenerateBufferLU(area.get(), nullptr, 96, 1000, grown.get(), 5000), SG_SUCCESS);
    ASSERT_EQ(SgShapeGenerateBufferLU(area.get(), nullptr, 96, 1000, shrunk.get(), -5000), SG_SUCCESS);
    EXPECT_EQ(grown->entity, SG_ENTITY_AREA);
    EXPECT_EQ(shrunk->entity, SG_ENTITY_AREA);
    EXPECT_GT(SgsShapeArea(grown.get()), a0 * 1.2);
    EXPECT_LT(SgsShapeArea(shrunk.get()), a0 * 0.85);
    EXPECT_GT(SgsShapeArea(shrunk.get()), a0 * 0.7);
}

/* Points along the geodesic from (lon1, lat1) to (lon2, lat2), n steps of equal length, the
 * end point included and the start point left out, from GeographicLib. */
void geodesic_steps(double lon1, double lat1, double lon2, double lat2, int n, std::vector<SgSimplePoint>& out)
{
    const GeographicLib::GeodesicLine line = GeographicLib::Geodesic::WGS84().InverseLine(lat1, lon1, lat2, lon2);
    for (int i = 1; i <= n; ++i) {
        double lat = 0, lon = 0;
        line.Position(line.Distance() * i / n, lat, lon);
        out.push_back({lon, lat});
    }
}

/* A line and an area of many short geodesic segments buffer to what their few long geodesics
 * buffer to (equal areas, one part): the outlines of the segments are united in pairs of like
 * size, so a line of 20,000 segments takes about a second where uniting each outline into the
 * growing result takes minutes. */
TEST_F(BufferUnits, GeodesicBufferOfManySegments)
{
    const int steps = qtest_sanitized() ? 400 : 10000; /* per geodesic: the address checker slows every union */
    struct Case {
        const char* name;
        bool area;
        std::vector<SgSimplePoint> corners; /* joined by geodesics */
    } cases[] = {
        {"line along the equator and a meridian", false, {{0, 0}, {10, 0}, {10, 10}}},
        {"triangle", true, {{0, 0}, {2, 0}, {1, 1.5}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SgSimplePoint> dense = {c.corners[0]};
        for (size_t i = 1; i < c.corners.size(); ++i)
            geodesic_steps(c.corners[i - 1].x, c.corners[i - 1].y, c.corners[i].x, c.corners[i].y, steps, dense);
        ShapePtr few = point_on(4326, -400, 1e9, 0, 0), many = point_on(4326, -400, 1e9, 0, 0);
        const auto make = [&](const std::vector<SgSimplePoint>& pts, SgShape* s) {
            const auto n = static_cast<int32_t>(pts.size());
            return c.area ? SgShapeGeneratePolygon(n, 1, nullptr, pts.data(), nullptr, nullptr, s)
                          : SgShapeGenerateLine(n, 1, nullptr, pts.data(), nullptr, nullptr, s);
        };
        ASSERT_EQ(make(c.corners, few.get()), SG_SUCCESS);
        ASSERT_EQ(make(dense, many.get()), SG_SUCCESS);
        ShapePtr a = empty_shape(), b = empty_shape();
        ASSERT_EQ(SgShapeGenerateBufferLU(few.get(), nullptr, 96, 1000, a.get(), 1000), SG_SUCCESS);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(SgShapeGenerateBufferLU(many.get(), nullptr, 96, 1000, b.get(), 1000), SG_SUCCESS);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(b->entity, SG_ENTITY_AREA);
        EXPECT_NEAR(SgsShapeArea(b.get()), SgsShapeArea(a.get()), SgsShapeArea(a.get()) * 1e-6);
        if (!qtest_sanitized()) EXPECT_LT(seconds, 30.0);
    }
}

/* The way back from the working grid (here 10 units a cell): a ring that rounding collapses or
 * turns the other way round goes, a shell with its holes; a ring left crossing itself is snap
 * rounded, and a sliver that will not clean even then is dropped while the rest stays. */
TEST(BufferGridReturn, CollapsedAndFoldedRingsGo)
{
    const sgbuf_working::Frame fr = {10, 0, 0};
    const auto joined = [](std::initializer_list<std::vector<P>> rings) {
        std::vector<P> part;
        for (const std::vector<P>& r : rings) part.insert(part.end(), r.begin(), r.end());
        return part;
    };
    const std::vector<P> square = {{0, 0}, {400, 0}, {400, 400}, {0, 400}, {0, 0}};
    const std::vector<P> hole = {{100, 100}, {100, 300}, {300, 300}, {300, 100}, {100, 100}};
    const std::vector<P> speck_hole = {{200, 200}, {200, 204}, {204, 204}, {200, 200}};
    const std::vector<P> speck = {{1000, 1000}, {1004, 1000}, {1004, 1004}, {1000, 1000}};
    /* Turned clockwise by rounding: its middle vertex comes down to the other side. */
    const std::vector<P> flipped = {{2000, 2000}, {2030, 2006}, {2015, 2004}, {2000, 2000}};
    /* Crosses itself near its first vertex: its two lobes cancel. */
    const std::vector<P> bow = {{-60, 0}, {-50, -10}, {-50, 0}, {-50, 10}, {-40, 10}, {-60, 0}};
    struct Case {
        const char* what;
        std::vector<std::vector<P>> parts;
        double area_min, area_max; /* system units */
        size_t parts_after;
    } cases[] = {
        {"a square with a hole", {joined({square, hole})}, 1200, 1200, 1},
        {"a hole of a speck", {joined({square, speck_hole})}, 1600, 1600, 1},
        {"a speck beside a square", {square, speck}, 1600, 1600, 1},
        {"a flipped triangle beside a square", {square, flipped}, 1600, 1600, 1},
        {"a speck alone", {speck}, 0, 0, 0},
        {"a folded sliver beside a square", {square, bow}, 1600, 1601, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapePtr fine = from_points(SG_ENTITY_AREA, c.parts);
        ASSERT_EQ(sgbuf_working::back_to_system_grid(fine.get(), fr), SG_SUCCESS);
        if (c.parts_after == 0) {
            EXPECT_EQ(fine->entity, SG_ENTITY_NIL);
            continue;
        }
        ShapePtr copy = empty_shape();
        ASSERT_EQ(SgsShapeDuplicate(fine.get(), copy.get()), SG_SUCCESS);
        ASSERT_EQ(SgsShapeVerify(copy.get()), SG_SUCCESS);
        EXPECT_TRUE(same_points(fine.get(), copy.get()));
        const double a = SgsShapeArea(copy.get());
        EXPECT_GE(a, c.area_min);
        EXPECT_LE(a, c.area_max);
        EXPECT_EQ(parts_of(copy.get()).size(), c.parts_after);
    }
}

} // namespace
