/* Line work: the coordinate filter (beside GEOS's Douglas-Peucker simplification on open lines),
 * the line index with its connect walkers, and shapes built from loose segments (beside the
 * total area of GEOS's polygonized faces). */
#include <gtest/gtest.h>
#include <geos_c.h>

#include <math.h>

#include <array>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geos_polygons.h"
#include "line_fixtures.h"
#include "shape/kernel/sg_filter.h"
#include "shape/kernel/sg_line_build.h"
#include "shape/kernel/sg_line_index.h"
#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_accessors.h"

namespace {

using k1test::LineShapePtr;
using k1test::text_of;
using k1test::text_shape;
using P = SgSimpleIntPoint;

std::string norm(const char* text)
{
    LineShapePtr s = text_shape(text);
    return s ? text_of(s.get()) : std::string("unreadable: ") + text;
}

/* ---- Coordinate filter ---- */

struct FilterCase {
    const char* name;
    const char* shape;
    double tolerance;
    SgStatus status;
    const char* want; /* null: the result is empty */
};

TEST(CoordinateFilter, KeepsWhatTheToleranceNeeds)
{
    const FilterCase cases[] = {
        {"collinear vertices", "LINESTRING (0 0, 1 0, 2 0, 5 0, 10 0)", 0, 0, "LINESTRING (0 0, 10 0)"},
        {"tolerance 0 keeps a vertex off the line", "LINESTRING (0 0, 10 1, 20 0, 20 10, 20 20)", 0, 0,
         "LINESTRING (0 0, 10 1, 20 0, 20 20)"},
        /* A vertex is kept only farther than the tolerance. */
        {"at the tolerance", "LINESTRING (0 0, 10 1, 20 0)", 1, 0, "LINESTRING (0 0, 20 0)"},
        {"beyond the tolerance", "LINESTRING (0 0, 10 1, 20 0)", 0.99, 0, "LINESTRING (0 0, 10 1, 20 0)"},
        {"negative tolerance as 0", "LINESTRING (0 0, 1 0, 2 0, 2 1, 2 5)", -5, 0, "LINESTRING (0 0, 2 0, 2 5)"},
        {"two points", "LINESTRING (0 0, 10 1)", 100, 0, "LINESTRING (0 0, 10 1)"},
        {"start on the line between its neighbours", "POLYGON ((5 0, 10 0, 10 10, 0 10, 0 0, 5 0))", 0, 0,
         "POLYGON ((10 0, 10 10, 0 10, 0 0, 10 0))"},
        {"ring with its hole", "POLYGON ((0 0, 50 0, 100 0, 100 100, 0 100, 0 0), (10 10, 10 20, 10 90, 90 90, 10 10))", 0,
         0, "POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0), (10 10, 10 90, 90 90, 10 10))"},
        {"ring within the tolerance", "POLYGON ((0 0, 2 0, 2 2, 0 2, 0 0))", 5, SG_SHAPE_INTEGRITY_ERROR, nullptr},
        {"ring that folds onto a line", "POLYGON ((0 0, 20 0, 20 1, 0 0))", 2, SG_SHAPE_INTEGRITY_ERROR, nullptr},
        /* Each kept vertex keeps its own z and m, also after an earlier part lost vertices. */
        {"z and m follow", "MULTILINESTRING ZM ((0 0 1 1, 5 0 2 2, 10 0 3 3), (0 10 4 4, 5 10 5 5, 10 10 6 6, 10 20 7 7))",
         0, 0, "MULTILINESTRING ZM ((0 0 1 1, 10 0 3 3), (0 10 4 4, 10 10 6 6, 10 20 7 7))"},
        {"multipoint refused", "MULTIPOINT (0 0, 1 1, 2 2)", 1, SG_INVALID_ENTITY_TYPE, nullptr},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineShapePtr source = text_shape(c.shape);
        ASSERT_TRUE(source);
        LineShapePtr result = k1test::unit_shape();
        EXPECT_EQ(c.status, SgShapeFilterCoordinates(source.get(), result.get(), c.tolerance));
        EXPECT_EQ(c.want ? norm(c.want) : "EMPTY", text_of(result.get()));
    }
}

/* The closed-ring rules of filter3d on bare runs: a ring of three distinct vertices whose start
 * lies between the other two collapses; the start is dropped only when it lies on the segment. */
TEST(CoordinateFilter, ClosedRunsCollapseOrLoseTheirStart)
{
    std::vector<P> work(8);
    const std::vector<P> flat = {{5, 0}, {10, 0}, {0, 0}, {5, 0}};
    EXPECT_EQ(0, filter3d(flat.data(), nullptr, nullptr, 4, work.data(), nullptr, 0, nullptr, 1));
    const std::vector<P> triangle = {{5, 0}, {10, 0}, {5, 10}, {0, 0}, {5, 0}};
    ASSERT_EQ(4, filter3d(triangle.data(), nullptr, nullptr, 5, work.data(), nullptr, 0, nullptr, 1));
    const std::vector<P> want = {{10, 0}, {5, 10}, {0, 0}, {10, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(work[i].x == want[i].x && work[i].y == want[i].y) << i;
    /* Open, the same run keeps its start. */
    EXPECT_EQ(5, SgsFilter(triangle.data(), 5, work.data(), 0));
    EXPECT_EQ(1, SgsFilter(triangle.data(), 1, work.data(), 0));
}

/* Open lines: the kept vertices are those GEOS's Douglas-Peucker simplifier keeps. Coordinates
 * are multiples of 1000, so the grid rounding of a foot stays far below the tolerances. */
TEST(CoordinateFilter, OpenLinesMatchGeos)
{
    k1test::Geos geos;
    std::mt19937 rng(33);
    for (int round = 0; round < 60; ++round) {
        const int n = 20 + round * 7;
        std::uniform_int_distribution<int> step(-40, 40);
        std::vector<P> pts;
        int64_t x = 5000, y = 5000;
        while (static_cast<int>(pts.size()) < n) {
            const int dx = step(rng), dy = step(rng);
            if (dx == 0 && dy == 0) continue;
            x += dx, y += dy;
            pts.push_back({x * 1000, y * 1000});
        }
        std::ostringstream wkt;
        wkt << "LINESTRING (";
        for (size_t i = 0; i < pts.size(); ++i) wkt << (i ? ", " : "") << pts[i].x << " " << pts[i].y;
        wkt << ")";
        const auto line = geos.read(wkt.str());
        ASSERT_TRUE(line.g);
        for (double tolerance : {3500.5, 12250.25, 40100.75}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " tolerance " << tolerance);
            std::vector<P> work(pts.size());
            const int kept = SgsFilter(pts.data(), n, work.data(), tolerance);
            GEOSGeometry* simple = GEOSSimplify_r(geos.h(), line.g, tolerance);
            ASSERT_TRUE(simple);
            const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos.h(), simple);
            unsigned int size = 0;
            GEOSCoordSeq_getSize_r(geos.h(), seq, &size);
            std::vector<P> want(size);
            for (unsigned int i = 0; i < size; ++i) {
                double gx = 0, gy = 0;
                GEOSCoordSeq_getXY_r(geos.h(), seq, i, &gx, &gy);
                want[i] = {static_cast<int64_t>(gx), static_cast<int64_t>(gy)};
            }
            GEOSGeom_destroy_r(geos.h(), simple);
            ASSERT_EQ(static_cast<int>(size), kept);
            for (int i = 0; i < kept; ++i) ASSERT_TRUE(work[i].x == want[i].x && work[i].y == want[i].y) << i;
        }
    }
}

/* Douglas-Peucker as its textbook recursion: the vertex farthest from the segment between two
 * kept ones (distance to the grid foot when SgsPerp puts it on the segment, else to the nearer
 * end; the first of equal maxima) is kept when farther than the tolerance. Closed runs start
 * from the vertex farthest from the start and may lose the start afterwards. */
void reference_split(const std::vector<P>& pts, int a, int b, double t2, std::vector<bool>& keep)
{
    const auto sq = [](const P& u, const P& v) {
        const double dx = static_cast<double>(u.x - v.x), dy = static_cast<double>(u.y - v.y);
        return dx * dx + dy * dy;
    };
    int best = -1;
    double best_d = t2;
    for (int i = a + 1; i < b; ++i) {
        const P seg[2] = {pts[a], pts[b]};
        P foot;
        const double d = SgsPerp(seg, &pts[i], &foot) == 1 ? sq(pts[i], foot) : std::min(sq(pts[i], pts[a]), sq(pts[i], pts[b]));
        if (d > best_d) best = i, best_d = d;
    }
    if (best < 0) return;
    keep[best] = true;
    reference_split(pts, a, best, t2, keep);
    reference_split(pts, best, b, t2, keep);
}

std::vector<P> reference_filter(const std::vector<P>& pts, double tolerance, bool closed)
{
    const int n = static_cast<int>(pts.size());
    const double t2 = tolerance * tolerance;
    std::vector<bool> keep(pts.size(), false);
    keep[0] = keep[n - 1] = true;
    if (closed) {
        int split = -1;
        double far = t2;
        for (int i = 1; i < n - 1; ++i) {
            const double dx = static_cast<double>(pts[i].x - pts[n - 1].x), dy = static_cast<double>(pts[i].y - pts[n - 1].y);
            if (dx * dx + dy * dy > far) split = i, far = dx * dx + dy * dy;
        }
        if (split < 0) return {};
        keep[split] = true;
        reference_split(pts, 0, split, t2, keep);
        reference_split(pts, split, n - 1, t2, keep);
    } else {
        reference_split(pts, 0, n - 1, t2, keep);
    }
    std::vector<P> out;
    for (int i = 0; i < n; ++i)
        if (keep[i]) out.push_back(pts[i]);
    if (closed && out.size() < 4) return {}; /* a ring needs three vertices and its close */
    return out;
}

/* Long runs (where the farthest vertex is searched through boxes of vertices) keep exactly the
 * vertices of the plain recursion, on the shapes that tie many vertices at one distance (a
 * zigzag peels one vertex a split), on near-ties left to the grid rounding of the foot, and on
 * coordinates too large for the boxes' bounds. */
TEST(CoordinateFilter, LongRunsKeepTheVerticesOfThePlainRecursion)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-1, 1);
    struct Run {
        const char* name;
        std::vector<P> pts;
    };
    std::vector<Run> runs;
    const auto add = [&runs](const char* name, auto point, int n) {
        Run r{name, {}};
        for (int i = 0; i < n; ++i) r.pts.push_back(point(i));
        runs.push_back(r);
    };
    add("zigzag", [](int i) { return P{1000000 + 400 * i, 1000000 + (i % 2) * 600}; }, 601);
    add("vertical zigzag", [](int i) { return P{5000 + (i % 2) * 7, 5000 + 3 * i}; }, 1000);
    add("slanted zigzag", [](int i) { return P{1000 + 10 * i, 1000 + 3 * i + (i % 2) * 10}; }, 600);
    add("zigzag of two amplitudes", [](int i) { return P{1000 + 10 * i, 1000 + (i % 2) * ((i % 6) ? 10 : 13)}; }, 600);
    add("rough line", [&](int i) { return P{100000 + 37 * i + noise(rng), 200000 + 11 * i + noise(rng)}; }, 800);
    add("spiral", [](int i) {
        const double r = 1000 + 3.0 * i, a = i * 0.05;
        return P{static_cast<int64_t>(1e6 + r * cos(a)), static_cast<int64_t>(1e6 + r * sin(a))};
    }, 800);
    std::uniform_int_distribution<int> step(-30, 30);
    int64_t x = 1 << 20, y = 1 << 20;
    add("random walk", [&](int) { return P{x += step(rng), y += step(rng)}; }, 800);
    add("far from the origin", [](int i) { return P{(INT64_C(1) << 50) + 400 * i, (INT64_C(1) << 50) + (i % 2) * 600}; },
        600);
    Run circle{"closed circle", {}};
    for (int i = 0; i < 1000; ++i)
        circle.pts.push_back({static_cast<int64_t>(1e7 + 1e5 * cos(i * 2 * M_PI / 1000)),
                              static_cast<int64_t>(1e7 + 1e5 * sin(i * 2 * M_PI / 1000))});
    circle.pts.push_back(circle.pts.front());
    Run comb{"closed comb", {}};
    for (int i = 0; i < 500; ++i) comb.pts.push_back({1000 + 20 * i, 1000 + (i % 2) * 50});
    comb.pts.push_back({1000 + 20 * 499, 900});
    comb.pts.push_back({1000, 900});
    comb.pts.push_back(comb.pts.front());
    for (const Run* r : {&circle, &comb}) runs.push_back(*r);

    for (const Run& r : runs) {
        const bool closed = r.name[0] == 'c' && r.name[1] == 'l';
        for (double tolerance : {0.0, 0.5, 4.0, 9.5, 250.0}) {
            SCOPED_TRACE(testing::Message() << r.name << " tolerance " << tolerance);
            const std::vector<P> want = reference_filter(r.pts, tolerance, closed);
            std::vector<P> work(r.pts.size());
            const int n = static_cast<int>(r.pts.size());
            const int kept = filter3d(r.pts.data(), nullptr, nullptr, n, work.data(), nullptr, tolerance, nullptr, closed);
            if (closed && kept > 0 && static_cast<int>(want.size()) == kept + 1 && kept >= 4) {
                /* The start was dropped: the ring closes at its former second vertex. */
                ASSERT_TRUE(work[0].x == want[1].x && work[0].y == want[1].y);
                continue;
            }
            ASSERT_EQ(static_cast<int>(want.size()), kept);
            for (int i = 0; i < kept; ++i) ASSERT_TRUE(work[i].x == want[i].x && work[i].y == want[i].y) << i;
        }
    }
}

/* ---- Line index and walkers ---- */

using Segment = std::array<P, 2>;

/* A link table made from segments, sized as the index wants it. */
struct Index {
    std::vector<SgLink> links;
    int count = 0;
    Index(const std::vector<Segment>& segments, int keep_branches, int drop_repeated)
        : links(2 * segments.size() + 1)
    {
        auto* pts = reinterpret_cast<P*>(links.data());
        for (size_t i = 0; i < segments.size(); ++i) pts[2 * i] = segments[i][0], pts[2 * i + 1] = segments[i][1];
        count = SgsMLIndex(links.data(), static_cast<int>(segments.size()), keep_branches, drop_repeated);
    }
};

struct Walk {
    std::vector<P> points;
    double area;
};

int collect(void* data, const P* points, int count, double area)
{
    static_cast<std::vector<Walk>*>(data)->push_back({std::vector<P>(points, points + count), area});
    return 0;
}

std::vector<Walk> walks(const std::vector<Segment>& segments, int type, int* result = nullptr)
{
    Index index(segments, type == SG_CONNECT_CHAINS ? 1 : 0, 0);
    std::vector<Walk> out;
    const int r = SgsMConnect(index.links.data(), index.count, type, collect, &out);
    if (result) *result = r;
    return out;
}

const std::vector<Segment> kSquare = {{P{0, 0}, P{10, 0}}, {P{10, 0}, P{10, 10}}, {P{10, 10}, P{0, 10}}, {P{0, 10}, P{0, 0}}};

TEST(LineIndex, SquareGivesEightLinksAndOneRingEachWay)
{
    EXPECT_EQ(8, Index(kSquare, 0, 0).count);
    const std::pair<int, double> rings[] = {
        {SG_CONNECT_POSITIVE, 100}, {SG_CONNECT_NEGATIVE, -100}, {SG_CONNECT_FORWARD, 100}, {SG_CONNECT_BACKWARD, -100}};
    for (const auto& [type, area] : rings) {
        SCOPED_TRACE(type);
        int r = 0;
        const std::vector<Walk> w = walks(kSquare, type, &r);
        EXPECT_EQ(1, r);
        ASSERT_EQ(1u, w.size());
        EXPECT_EQ(5u, w[0].points.size());
        EXPECT_EQ(area, w[0].area);
        EXPECT_TRUE(w[0].points.front().x == w[0].points.back().x && w[0].points.front().y == w[0].points.back().y);
    }
    int r = -1;
    EXPECT_TRUE(walks(kSquare, 6, &r).empty());
    EXPECT_EQ(0, r);
}

TEST(LineIndex, RepeatedAndDegenerateSegments)
{
    std::vector<Segment> doubled = kSquare;
    doubled.push_back({P{10, 0}, P{0, 0}}); /* the first side again, the other way */
    EXPECT_EQ(6, Index(doubled, 0, 1).count);
    EXPECT_EQ(8, Index(doubled, 0, 0).count);
    /* Two links leave (0,0) eastward at a node of three. */
    const std::vector<Segment> along = {{P{0, 0}, P{10, 0}}, {P{0, 0}, P{5, 0}}, {P{0, 0}, P{0, 10}}};
    EXPECT_EQ(0, Index(along, 0, 0).count);
    EXPECT_EQ(6, Index(along, 1, 0).count); /* branches kept: no angles taken */
    const std::vector<Segment> zero = {{P{5, 5}, P{5, 5}}, {P{0, 5}, P{5, 5}}, {P{5, 5}, P{5, 9}}};
    EXPECT_EQ(0, Index(zero, 0, 0).count);
    EXPECT_EQ(0, Index({}, 0, 0).count);
}

/* A node of more links than the first vertex table holds. */
TEST(LineIndex, NodeOfManySpokes)
{
    std::vector<Segment> spokes;
    for (int k = 0; k < 101; ++k) {
        const double a = 2 * M_PI * k / 101;
        spokes.push_back({P{100000, 100000}, P{100000 + llround(50000 * cos(a)), 100000 + llround(50000 * sin(a))}});
    }
    Index index(spokes, 0, 0);
    ASSERT_EQ(202, index.count);
    /* Around a star the one walk has no area: no face. */
    std::vector<Walk> out;
    EXPECT_EQ(0, SgsMConnect(index.links.data(), index.count, SG_CONNECT_POSITIVE, collect, &out));
    /* Every link leaves the centre or a tip, and each is walked once. */
    for (int i = 0; i < index.count; ++i) EXPECT_EQ(1, index.links[i].used) << i;
}

TEST(LineIndex, ChainsBetweenEndNodes)
{
    /* A T: three chains from the junction, each handed over once. */
    const std::vector<Segment> t = {{P{0, 0}, P{10, 0}}, {P{10, 0}, P{20, 0}}, {P{10, 0}, P{10, 10}}};
    EXPECT_EQ(3u, walks(t, SG_CONNECT_CHAINS).size());
    /* A path through nodes of two links is one chain; a lone ring is handed over once. */
    const std::vector<Segment> path = {{P{0, 0}, P{10, 0}}, {P{10, 0}, P{20, 5}}, {P{20, 5}, P{30, 0}}};
    const std::vector<Walk> one = walks(path, SG_CONNECT_CHAINS);
    ASSERT_EQ(1u, one.size());
    EXPECT_EQ(4u, one[0].points.size());
    const std::vector<Walk> ring = walks(kSquare, SG_CONNECT_CHAINS);
    ASSERT_EQ(1u, ring.size());
    EXPECT_EQ(100, ring[0].area);
}

int stop_at_second(void* data, const P*, int, double)
{
    return ++*static_cast<int*>(data) == 2 ? 77 : 0;
}

TEST(LineIndex, CallbackStopsTheWalk)
{
    const std::vector<Segment> t = {{P{0, 0}, P{10, 0}}, {P{10, 0}, P{20, 0}}, {P{10, 0}, P{10, 10}}};
    Index index(t, 1, 0);
    int calls = 0;
    EXPECT_EQ(77, SgsMConnect(index.links.data(), index.count, SG_CONNECT_CHAINS, stop_at_second, &calls));
    EXPECT_EQ(2, calls);
}

TEST(LineIndex, ShellArea3M)
{
    const SgIntPoint ring[] = {{0, 0, 5, 1}, {10, 0, 6, 2}, {10, 10, 7, 3}, {0, 10, 8, 4}, {0, 0, 5, 1}};
    EXPECT_EQ(100, SgsShellArea3M(ring, ring + 4));
    const SgIntPoint back[] = {{0, 0, 0, 0}, {0, 10, 0, 0}, {10, 10, 0, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(-50, SgsShellArea3M(back, back + 3));
}

/* ---- Building shapes from line work ---- */

/* A line of one part per segment, as text. */
std::string multiline(const std::vector<Segment>& segments)
{
    std::ostringstream s;
    s << "MULTILINESTRING (";
    for (size_t i = 0; i < segments.size(); ++i)
        s << (i ? ", " : "") << "(" << segments[i][0].x << " " << segments[i][0].y << ", " << segments[i][1].x << " "
          << segments[i][1].y << ")";
    s << ")";
    return s.str();
}

struct Built {
    SgStatus status;
    LineShapePtr shape;
};

/* Builds from the line of a text, which the reader makes a simple line where it can: the build
 * takes lines only. */
Built build(const std::string& text, int type, int drop_repeated = 0, int mask = 0)
{
    LineShapePtr source = text_shape(text.c_str());
    EXPECT_TRUE(source) << text;
    if (!source) return {-1, nullptr};
    if ((source->entity & 0xFF) == SG_ENTITY_SIMPLE_LINE)
        source->entity = static_cast<int16_t>(SG_ENTITY_LINE | (source->entity & SG_ENTITY_MULTIPART));
    LineShapePtr result = k1test::unit_shape();
    const SgStatus st = SgShapeBuild(source.get(), type, drop_repeated, mask, result.get());
    return {st, std::move(result)};
}

double area_of(SgShape* s)
{
    double a = -1;
    EXPECT_EQ(0, SgShapeGetArea(s, 0, &a));
    return a;
}

TEST(LineBuild, AreasFromSegments)
{
    Built square = build(multiline(kSquare), SG_CONNECT_POSITIVE);
    ASSERT_EQ(0, square.status);
    EXPECT_EQ(SG_ENTITY_AREA, square.shape->entity);
    EXPECT_EQ(100, area_of(square.shape.get()));
    /* A side drawn twice cancels with drop-repeated 1 and counts once with 0. */
    std::vector<Segment> doubled = kSquare;
    doubled.push_back({P{10, 0}, P{0, 0}});
    Built cancelled = build(multiline(doubled), SG_CONNECT_POSITIVE, 1);
    EXPECT_EQ(SG_INVALID_SHAPE, cancelled.status);
    EXPECT_EQ(0, cancelled.shape->numpts);
    Built once = build(multiline(doubled), SG_CONNECT_POSITIVE, 0);
    ASSERT_EQ(0, once.status);
    EXPECT_EQ(norm("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"), text_of(once.shape.get()));
    /* A tree bounds no face. */
    EXPECT_EQ(SG_INVALID_SHAPE, build("MULTILINESTRING ((0 0, 10 0), (10 0, 20 0), (10 0, 10 10))", SG_CONNECT_POSITIVE).status);
    /* Rings of negative area only: nothing heads a part. */
    EXPECT_EQ(SG_INVALID_SHAPE, build(multiline(kSquare), SG_CONNECT_NEGATIVE).status);
}

TEST(LineBuild, RingsGroupIntoShellsAndHoles)
{
    /* Walked along their given direction, outer rings run counter-clockwise and holes clockwise. */
    const char* one = "MULTILINESTRING ((0 0, 100 0, 100 100, 0 100, 0 0), (20 20, 20 80, 80 80, 80 20, 20 20))";
    Built holed = build(one, SG_CONNECT_FORWARD);
    ASSERT_EQ(0, holed.status);
    EXPECT_EQ(100 * 100 - 60 * 60, area_of(holed.shape.get()));
    int32_t parts = 0, rings = 0;
    SgShapeGetNumParts(holed.shape.get(), &parts, &rings);
    EXPECT_EQ(1, parts);
    EXPECT_EQ(2, rings);
    const char* two = "MULTILINESTRING ((20 20, 20 80, 80 80, 80 20, 20 20), (0 0, 100 0, 100 100, 0 100, 0 0),"
                      " (300 0, 400 0, 400 100, 300 100, 300 0), (310 10, 310 20, 320 20, 320 10, 310 10))";
    Built shells = build(two, SG_CONNECT_FORWARD);
    ASSERT_EQ(0, shells.status);
    EXPECT_EQ(2 * 100 * 100 - 60 * 60 - 10 * 10, area_of(shells.shape.get()));
    SgShapeGetNumParts(shells.shape.get(), &parts, &rings);
    EXPECT_EQ(2, parts);
    EXPECT_EQ(4, rings);
    /* Against the given direction the hole is the one positive ring and heads the part; the
     * verification turns the rings round into the same area. */
    Built inverted = build(one, SG_CONNECT_BACKWARD);
    ASSERT_EQ(0, inverted.status);
    EXPECT_EQ(text_of(holed.shape.get()), text_of(inverted.shape.get()));
}

TEST(LineBuild, SimpleLinesFromSegments)
{
    /* Without z and m each chain becomes a part: a T gives three. */
    Built t = build("MULTILINESTRING ((0 0, 10 0), (10 0, 20 0), (10 0, 10 10))", SG_CONNECT_CHAINS);
    ASSERT_EQ(0, t.status);
    EXPECT_EQ(SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART, t.shape->entity);
    int32_t parts = 0;
    SgShapeGetNumParts(t.shape.get(), &parts, nullptr);
    EXPECT_EQ(3, parts);
    /* A path drawn as loose segments comes back as one part. */
    Built path = build("MULTILINESTRING ((10 0, 20 5), (0 0, 10 0), (20 5, 30 0))", SG_CONNECT_CHAINS);
    ASSERT_EQ(0, path.status);
    EXPECT_EQ(norm("LINESTRING (0 0, 10 0, 20 5, 30 0)"), text_of(path.shape.get()));
    /* A loop hanging on a node of three links is kept, once; a closed path has no ends, so
     * the loop is cut in two paths ending at the node to stay simple. */
    Built loop = build("MULTILINESTRING ((0 0, 10 0), (10 0, 20 0), (20 0, 20 10), (20 10, 10 0))", SG_CONNECT_CHAINS);
    ASSERT_EQ(0, loop.status);
    EXPECT_EQ(SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART, loop.shape->entity);
    SgShapeGetNumParts(loop.shape.get(), &parts, nullptr);
    EXPECT_EQ(3, parts);
    EXPECT_EQ(9, loop.shape->numpts);
    EXPECT_EQ(norm("MULTILINESTRING ((0 0, 10 0), (10 0, 20 0), (20 0, 20 10, 10 0))"), text_of(loop.shape.get()));
}

TEST(LineBuild, RefusedSources)
{
    LineShapePtr result = k1test::unit_shape();
    LineShapePtr area = text_shape("POLYGON ((0 0, 10 0, 10 10, 0 0))");
    EXPECT_EQ(SG_INVALID_ENTITY_TYPE, SgShapeBuild(area.get(), SG_CONNECT_POSITIVE, 0, 0, result.get()));
    LineShapePtr simple = text_shape("LINESTRING (0 0, 10 0, 10 10)");
    ASSERT_EQ(SG_ENTITY_SIMPLE_LINE, simple->entity);
    EXPECT_EQ(SG_INVALID_ENTITY_TYPE, SgShapeBuild(simple.get(), SG_CONNECT_POSITIVE, 0, 0, result.get()));
    LineShapePtr points = text_shape("MULTIPOINT (0 0, 10 0)");
    EXPECT_EQ(SG_INVALID_ENTITY_TYPE, SgShapeBuild(points.get(), SG_CONNECT_CHAINS, 0, 0, result.get()));
    SgShape inactive{};
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeBuild(&inactive, SG_CONNECT_CHAINS, 0, 0, result.get()));
    LineShapePtr line = text_shape("LINESTRING (0 0, 10 0)");
    line->entity = SG_ENTITY_LINE;
    SgShapeSetReadOnly(result.get(), 1);
    EXPECT_EQ(SG_READ_ONLY_SHAPE, SgShapeBuild(line.get(), SG_CONNECT_CHAINS, 0, 0, result.get()));
    SgShapeSetReadOnly(result.get(), 0);
}

/* With z and m each walk is a part; nodes at one x and y but different heights are apart in the
 * index, and the walker's mask decides whether they are apart for it too. */
TEST(LineBuild, WalksWithZAndM)
{
    const char* text = "MULTILINESTRING ZM ((0 0 1 1, 10 0 2 2), (10 0 2 2, 10 10 3 3), (10 0 5 5, 20 0 6 6))";
    Built apart = build(text, SG_CONNECT_CHAINS, 0, 1);
    ASSERT_EQ(0, apart.status);
    EXPECT_EQ(norm("MULTILINESTRING ZM ((0 0 1 1, 10 0 2 2, 10 10 3 3), (10 0 5 5, 20 0 6 6))"), text_of(apart.shape.get()));
    /* Separators as every verified shape has them: z 0 and m 0. */
    ASSERT_EQ(6, apart.shape->numpts);
    EXPECT_EQ(0, apart.shape->zvalues[3]);
    EXPECT_EQ(0, apart.shape->mvalues[3]);
    Built joined = build(text, SG_CONNECT_CHAINS, 0, 0);
    ASSERT_EQ(0, joined.status);
    int32_t parts = 0;
    SgShapeGetNumParts(joined.shape.get(), &parts, nullptr);
    EXPECT_EQ(3, parts);
    /* Rings with z: one part per walk. */
    Built ring = build("LINESTRING Z (0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 1)", SG_CONNECT_POSITIVE);
    ASSERT_EQ(0, ring.status);
    EXPECT_EQ(100, area_of(ring.shape.get()));
    EXPECT_TRUE(ring.shape->zvalues);
}

/* Faces of random connected sets of grid cells, drawn as loose unit edges: the built area equals
 * the total area of the faces GEOS polygonizes from the same edges (connected line work has no
 * nested rings). */
TEST(LineBuild, AreaMatchesGeosPolygonize)
{
    k1test::Geos geos;
    std::mt19937 rng(34);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::set<std::pair<int, int>> cells = {{0, 0}};
        std::uniform_int_distribution<int> pick(0, 3);
        const int wanted = 3 + round * 2;
        while (static_cast<int>(cells.size()) < wanted) {
            auto it = cells.begin();
            std::advance(it, std::uniform_int_distribution<int>(0, static_cast<int>(cells.size()) - 1)(rng));
            const int d = pick(rng);
            cells.insert({it->first + (d == 0) - (d == 1), it->second + (d == 2) - (d == 3)});
        }
        std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> edges;
        for (const auto& [cx, cy] : cells) {
            const int x = (cx + 50) * 10, y = (cy + 50) * 10;
            edges.insert({{x, y}, {x + 10, y}});
            edges.insert({{x, y + 10}, {x + 10, y + 10}});
            edges.insert({{x, y}, {x, y + 10}});
            edges.insert({{x + 10, y}, {x + 10, y + 10}});
        }
        std::vector<Segment> segments;
        for (const auto& [a, b] : edges) segments.push_back({P{a.first, a.second}, P{b.first, b.second}});
        const std::string text = multiline(segments);
        Built built = build(text, SG_CONNECT_POSITIVE);
        ASSERT_EQ(0, built.status);
        const auto lines = geos.read(text);
        ASSERT_TRUE(lines.g);
        const GEOSGeometry* inputs[] = {lines.g};
        GEOSGeometry* faces = GEOSPolygonize_r(geos.h(), inputs, 1);
        ASSERT_TRUE(faces);
        double want = 0;
        GEOSArea_r(geos.h(), faces, &want);
        GEOSGeom_destroy_r(geos.h(), faces);
        EXPECT_EQ(want, area_of(built.shape.get()));
    }
}

} // namespace
