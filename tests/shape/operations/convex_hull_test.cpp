/* The convex hull: fixed cases (degenerate inputs, rings keeping side and collinear points,
 * separators, z and m), the result's statuses, the chain walk beside the plain gift-wrapping
 * walk it replaces, and hulls of random point sets and polygons beside GEOS. */
#include <geos_c.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "overlay_fixtures.h"
#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_parametric.h"
#include "shape/operations/sg_convex_hull.h"

namespace {

using namespace ovtest;

std::string points_text(const SgShape* s)
{
    std::ostringstream o;
    for (int32_t i = 0; i < s->numpts; ++i) o << (i ? ", " : "") << s->points[i].x << " " << s->points[i].y;
    return o.str();
}

/* A multipoint of the given points, envelope set and marked valid (repeats kept). */
ShapePtr multipoint(const std::vector<P>& pts)
{
    ShapePtr s = empty_shape();
    EXPECT_EQ(SgsShapeAllocate(s.get(), static_cast<int32_t>(pts.size()), 0, 0), SG_SUCCESS);
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t i = 0; i < pts.size(); ++i) {
        s->points[i] = pts[i];
        e.minx = std::min(e.minx, pts[i].x), e.miny = std::min(e.miny, pts[i].y);
        e.maxx = std::max(e.maxx, pts[i].x), e.maxy = std::max(e.maxy, pts[i].y);
    }
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = static_cast<int16_t>(SG_ENTITY_POINT | (pts.size() > 1 ? SG_ENTITY_MULTIPART : 0));
    s->envelope = e;
    s->flags |= SG_FLAG_EXTENT_VALID;
    return s;
}

struct HullCase {
    const char* input;
    int entity;          // expected entity type of the hull
    const char* points;  // expected points in order
};

TEST(ConvexHull, ShapesAndOrder)
{
    const HullCase cases[] = {
        {"MULTIPOINT ((1 1), (5 5))", SG_ENTITY_SIMPLE_LINE, "1 1, 5 5"},
        {"MULTIPOINT ((1 1), (5 5), (9 9))", SG_ENTITY_SIMPLE_LINE, "1 1, 9 9"},
        {"MULTIPOINT ((1 9), (5 5), (9 1))", SG_ENTITY_SIMPLE_LINE, "1 9, 9 1"},
        // Points along an axis give the line between the two ends, as slanted ones do.
        {"MULTIPOINT ((1 5), (5 5), (9 5))", SG_ENTITY_SIMPLE_LINE, "1 5, 9 5"},
        {"MULTIPOINT ((5 1), (5 5), (5 9), (5 3))", SG_ENTITY_SIMPLE_LINE, "5 9, 5 1"},
        {"LINESTRING (9 5, 1 5, 4 5, 7 5)", SG_ENTITY_SIMPLE_LINE, "1 5, 9 5"},
        // Points on the envelope's sides stay, starting at the upper left corner.
        {"POLYGON ((1 1, 6 1, 11 1, 11 11, 1 11, 1 6, 1 1))", SG_ENTITY_AREA,
         "1 11, 1 6, 1 1, 6 1, 11 1, 11 11, 1 11"},
        // Between extremes: collinear points of hull edges stay, inner points go.
        {"MULTIPOINT ((1 9), (2 6), (3 3), (4 5), (6 2), (9 1), (9 9))", SG_ENTITY_AREA,
         "1 9, 2 6, 3 3, 6 2, 9 1, 9 9, 1 9"},
        // Separators of a multipart line never become hull points.
        {"MULTILINESTRING ((1 1, 2 2), (3 1, 3 3))", SG_ENTITY_AREA, "1 1, 3 1, 3 3, 1 1"},
        {"MULTIPOLYGON (((1 1, 3 1, 3 3, 1 3, 1 1)), ((7 7, 9 7, 9 9, 7 9, 7 7)))", SG_ENTITY_AREA,
         "1 3, 1 1, 3 1, 9 7, 9 9, 7 9, 1 3"},
        // Each of the four gaps bulges.
        {"POLYGON ((5 1, 8 2, 9 5, 8 8, 5 9, 2 8, 1 5, 2 2, 5 1))", SG_ENTITY_AREA,
         "1 5, 2 2, 5 1, 8 2, 9 5, 8 8, 5 9, 2 8, 1 5"},
        {"MULTIPOINT ZM ((1 1 1 1), (5 1 2 2), (3 4 3 3))", SG_ENTITY_AREA, "1 1, 5 1, 3 4, 1 1"},
        {"POINT (3 4)", SG_ENTITY_POINT, "3 4"},
    };
    for (const HullCase& c : cases) {
        ShapePtr in = wkt(c.input);
        ASSERT_TRUE(in) << c.input;
        ShapePtr out = empty_shape();
        ASSERT_EQ(SgShapeGenerateConvexHull(in.get(), out.get()), SG_SUCCESS) << c.input;
        EXPECT_EQ(out->entity, c.entity) << c.input;
        EXPECT_EQ(points_text(out.get()), c.points) << c.input;
        EXPECT_EQ(out->zvalues, nullptr) << c.input;
        EXPECT_EQ(out->mvalues, nullptr) << c.input;
    }
}

/* The hull left unmeasured for storing beside the measured one: the same status, points, type,
 * envelope, ranges and flags but the area and length marks, over holes, multiparts, z and m,
 * degenerate and parametric inputs. */
TEST(ConvexHull, UnmeasuredHullEqualsTheMeasuredOne)
{
    const char* const inputs[] = {
        "POLYGON ((1 1, 6 1, 11 1, 11 11, 1 11, 1 6, 1 1))",
        "POLYGON ((1 1, 20 1, 20 20, 1 20, 1 1), (5 5, 5 10, 10 10, 10 5, 5 5))",
        "MULTIPOLYGON (((1 1, 3 1, 3 3, 1 3, 1 1)), ((7 7, 9 7, 9 9, 7 9, 7 7)))",
        "POLYGON ZM ((1 1 5 7, 9 1 6 8, 9 9 7 9, 1 9 8 10, 1 1 5 7))",
        "MULTIPOINT ((1 9), (2 6), (3 3), (4 5), (6 2), (9 1), (9 9))",
        "MULTILINESTRING ((1 1, 2 2), (3 1, 3 3))",
        "LINESTRING (9 5, 1 5, 4 5, 7 5)",
        "MULTIPOINT ((1 1), (4 5))",
        "MULTIPOINT ((4 4), (4 4), (4 4))",
        "POINT (3 4)",
    };
    std::vector<ShapePtr> shapes;
    for (const char* text : inputs) {
        shapes.push_back(wkt(text));
        ASSERT_TRUE(shapes.back()) << text;
    }
    shapes.push_back(empty_shape());
    shapes.push_back(empty_shape());
    ASSERT_EQ(SgShapeGenerateCircle(10, shapes.back().get(), 100, 100, 50), SG_SUCCESS);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const std::string name = i < std::size(inputs) ? inputs[i] : "shape " + std::to_string(i);
        ShapePtr in_copy = empty_shape();
        ASSERT_EQ(SgShapeDuplicate(shapes[i].get(), in_copy.get()), SG_SUCCESS) << name;
        ShapePtr measured = empty_shape(), unmeasured = empty_shape();
        const SgStatus a = SgShapeGenerateConvexHull(shapes[i].get(), measured.get());
        const SgStatus b = SgsGenerateConvexHullUnmeasured(in_copy.get(), unmeasured.get());
        ASSERT_EQ(a, b) << name;
        const SgShape &m = *measured, &u = *unmeasured;
        EXPECT_EQ(points_text(&m), points_text(&u)) << name;
        EXPECT_EQ(m.entity, u.entity) << name;
        const int calc = SG_FLAG_AREA_VALID | SG_FLAG_LENGTH_VALID;
        EXPECT_EQ(m.flags & ~calc, u.flags & ~calc) << name;
        EXPECT_TRUE(m.envelope.minx == u.envelope.minx && m.envelope.miny == u.envelope.miny &&
                    m.envelope.maxx == u.envelope.maxx && m.envelope.maxy == u.envelope.maxy)
            << name;
        EXPECT_TRUE(m.zmin == u.zmin && m.zmax == u.zmax && m.mmin == u.mmin && m.mmax == u.mmax) << name;
        EXPECT_EQ(u.zvalues, nullptr) << name;
        EXPECT_EQ(u.mvalues, nullptr) << name;
        // Measuring the unmeasured hull gives the cached values.
        if (u.entity == SG_ENTITY_AREA) {
            EXPECT_EQ(SgsShapeArea(unmeasured.get()), m.area) << name;
        }
    }
}

TEST(ConvexHull, DegenerateInputs)
{
    // Nil in, nil out.
    ShapePtr nil = empty_shape(), out = empty_shape();
    EXPECT_EQ(SgShapeGenerateConvexHull(nil.get(), out.get()), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_NIL);
    // Two equal points keep the input's type; three equal points are one point.
    ShapePtr two = multipoint({{4, 4}, {4, 4}});
    ASSERT_EQ(SgShapeGenerateConvexHull(two.get(), out.get()), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_POINT | SG_ENTITY_MULTIPART);
    EXPECT_EQ(out->numpts, 2);
    ShapePtr three = multipoint({{4, 4}, {4, 4}, {4, 4}});
    ASSERT_EQ(SgShapeGenerateConvexHull(three.get(), out.get()), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_POINT);
    EXPECT_EQ(points_text(out.get()), "4 4");
    // Two distinct points: a line whose length is that of the line, not the multipoint's 0.
    ShapePtr pair = wkt("MULTIPOINT ((1 1), (4 5))");
    ASSERT_EQ(SgShapeGenerateConvexHull(pair.get(), out.get()), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_SIMPLE_LINE);
    EXPECT_FALSE(SgsShapeIsLengthFlagSet(out.get()));
}

TEST(ConvexHull, Statuses)
{
    ShapePtr in = wkt("MULTIPOINT ((1 1), (5 1), (3 4))"), out = empty_shape();
    SgShape inactive = {};
    EXPECT_EQ(SgShapeGenerateConvexHull(&inactive, out.get()), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeGenerateConvexHull(in.get(), &inactive), SG_INVALID_SHAPE_OBJECT);
    SgShapeSetReadOnly(out.get(), 1);
    EXPECT_EQ(SgShapeGenerateConvexHull(in.get(), out.get()), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(out.get(), 0);
    EXPECT_EQ(SgsCvexHull(wkt("MULTIPOINT ((1 1), (2 2))").get(), out.get()), SG_NO_RESULT);
}

TEST(ConvexHull, ParametricInputUsesItsGeneratedPoints)
{
    ShapePtr circle = empty_shape(), out = empty_shape();
    ASSERT_EQ(SgShapeGenerateCircle(40, circle.get(), 100, 100, 50), SG_SUCCESS);
    ASSERT_EQ(SgsShapeRemoveParametricPts(circle.get()), SG_SUCCESS);
    ASSERT_EQ(SgShapeGenerateConvexHull(circle.get(), out.get()), SG_SUCCESS);
    EXPECT_EQ(out->entity, SG_ENTITY_AREA);
    EXPECT_FALSE(SgShapeIsParametric(out.get()));
    EXPECT_GT(out->numpts, 30);
}

/* The walk as first designed: from the last point written, take the first candidate and move
 * on to any later candidate strictly right of the current line until none is; quadratic in a
 * gap's points. The chain walk must give the same ring. */
std::vector<P> gift_wrap_hull(const SgShape* s)
{
    const SgIntEnvelope& e = s->envelope;
    std::vector<std::pair<P, int>> list;
    const auto side_run = [&](int which, auto match, int (*cmp)(const void*, const void*)) {
        std::vector<const P*> run;
        for (int32_t i = 0; i < s->numpts; ++i)
            if (match(s->points[i])) run.push_back(&s->points[i]);
        std::stable_sort(run.begin(), run.end(), [&](const P* a, const P* b) { return cmp(&a, &b) < 0; });
        for (const P* p : run) list.push_back({*p, which});
    };
    side_run(0, [&](const P& p) { return p.x == e.minx; }, S_leftcomp);
    side_run(1, [&](const P& p) { return p.y == e.miny && p.x != e.minx; }, S_bottomcomp);
    side_run(2, [&](const P& p) { return p.x == e.maxx && p.y != e.miny; }, S_rightcomp);
    side_run(3, [&](const P& p) { return p.y == e.maxy && p.x != e.minx && p.x != e.maxx; }, S_topcomp);
    const auto eq = [](const P& a, const P& b) { return a.x == b.x && a.y == b.y; };
    std::vector<std::pair<P, int>> dedup;
    for (const auto& entry : list)
        if (dedup.empty() || !eq(dedup.back().first, entry.first)) dedup.push_back(entry);
    dedup.push_back(dedup.front());
    const auto right_of = [](const P& a, const P& b, const P& q) { return SgsSideTest(&q, &a, &b) < 0; };
    int (*const comps[4])(const void*, const void*) = {S_leftcomp, S_bottomcomp, S_rightcomp, S_topcomp};
    std::vector<P> out;
    size_t i = 0;
    while (!(i > 0 && dedup[i].second == 0)) {
        const int run = dedup[i].second;
        out.push_back(dedup[i].first);
        for (++i; i + 1 < dedup.size() && dedup[i].second == run; ++i) out.push_back(dedup[i].first);
        P l = out.back();
        const P g = dedup[i].first;
        if (l.x == g.x || l.y == g.y) continue;
        std::vector<const P*> c;
        for (int32_t k = 0; k < s->numpts; ++k)
            if (!(s->points[k].x == -1 && s->points[k].y == 0) && right_of(l, g, s->points[k])) c.push_back(&s->points[k]);
        if (c.empty()) continue;
        const int order = dedup[i].second == 0 ? 3 : dedup[i].second - 1;
        std::stable_sort(c.begin(), c.end(), [&](const P* a, const P* b) { return comps[order](&a, &b) < 0; });
        c.push_back(&g);
        size_t at = 0;
        while (!eq(*c[at], g)) {
            if (eq(*c[at], l)) {
                ++at;
                continue;
            }
            size_t q = at + 1;
            for (; q < c.size(); ++q)
                if (right_of(l, *c[at], *c[q])) break;
            if (q < c.size()) {
                at = q;
                continue;
            }
            out.push_back(*c[at]);
            l = *c[at];
            ++at;
        }
    }
    if (!eq(out.back(), out.front())) out.push_back(out.front());
    return out;
}

TEST(ConvexHull, ChainWalkEqualsGiftWrapping)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        // Small grids: many repeats, collinear runs and points on the sides.
        const int64_t span = 3 + round % 12;
        std::uniform_int_distribution<int64_t> coord(1, span);
        std::vector<P> pts;
        const int n = 3 + round % 40;
        for (int i = 0; i < n; ++i) pts.push_back({coord(rng), coord(rng)});
        ShapePtr in = multipoint(pts);
        ShapePtr out = empty_shape();
        ASSERT_EQ(SgsShapeAllocate(out.get(), 2 * in->numpts, 0, 0), SG_SUCCESS);
        ASSERT_EQ(SgsCvexHull(in.get(), out.get()), SG_SUCCESS);
        const std::vector<P> want = gift_wrap_hull(in.get());
        const Ring got(out->points, out->points + out->numpts);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end(),
                               [](const P& a, const P& b) { return a.x == b.x && a.y == b.y; }))
            << "round " << round << ": " << points_text(out.get());
    }
}

/* GEOS's hull of a WKT text: its area and its ring's vertices. */
struct GeosHull {
    double area = 0;
    std::set<std::pair<int64_t, int64_t>> vertices;
};

GeosHull geos_hull(const k1test::Geos& geos, const std::string& text)
{
    GeosHull h;
    const auto g = geos.read(text);
    GEOSGeometry* hull = GEOSConvexHull_r(geos.h(), g.g);
    GEOSArea_r(geos.h(), hull, &h.area);
    if (GEOSGeomTypeId_r(geos.h(), hull) == GEOS_POLYGON) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos.h(), GEOSGetExteriorRing_r(geos.h(), hull));
        unsigned int n = 0;
        GEOSCoordSeq_getSize_r(geos.h(), seq, &n);
        for (unsigned int i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(geos.h(), seq, i, &x, &y);
            h.vertices.insert({static_cast<int64_t>(x), static_cast<int64_t>(y)});
        }
    }
    GEOSGeom_destroy_r(geos.h(), hull);
    return h;
}

/* The ring's vertices without the points lying on the line through their neighbours. */
std::set<std::pair<int64_t, int64_t>> corner_vertices(const SgShape* s)
{
    std::set<std::pair<int64_t, int64_t>> corners;
    const int32_t n = s->numpts - 1;  // the closing point repeats the first
    for (int32_t i = 0; i < n; ++i) {
        const P &a = s->points[(i + n - 1) % n], &b = s->points[i], &c = s->points[(i + 1) % n];
        if (SgsSideTest(&c, &a, &b) != 0) corners.insert({b.x, b.y});
    }
    return corners;
}

/* The hull record beside the hull ring put through the general verification: the same points,
 * type, envelope, ranges, cached measures and flags. */
void expect_as_verified(SgShape* in)
{
    ShapePtr got = empty_shape(), want = empty_shape();
    ASSERT_EQ(SgShapeGenerateConvexHull(in, got.get()), SG_SUCCESS);
    if (got->entity != SG_ENTITY_AREA) return;
    ASSERT_EQ(SgsShapeAllocate(want.get(), 2 * in->numpts, 0, 0), SG_SUCCESS);
    ASSERT_EQ(SgsCvexHull(in, want.get()), SG_SUCCESS);
    ASSERT_EQ(SgsShapeVerify(want.get()), SG_SUCCESS);
    EXPECT_EQ(points_text(got.get()), points_text(want.get()));
    EXPECT_EQ(got->entity, want->entity);
    EXPECT_EQ(got->flags, want->flags);
    EXPECT_EQ(got->area, want->area);
    EXPECT_EQ(got->length, want->length);
    const SgIntEnvelope& g = got->envelope;
    const SgIntEnvelope& w = want->envelope;
    EXPECT_TRUE(g.minx == w.minx && g.miny == w.miny && g.maxx == w.maxx && g.maxy == w.maxy);
    EXPECT_TRUE(got->zmin == want->zmin && got->zmax == want->zmax && got->mmin == want->mmin &&
                got->mmax == want->mmax);
}

TEST(ConvexHull, HullRecordEqualsTheVerifiedRing)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        // Small grids give collinear runs, points on the sides and thin triangles; wide ones
        // long edges.
        const int64_t span = round % 2 ? 3 + round % 12 : int64_t{1} << (20 + round % 30);
        std::uniform_int_distribution<int64_t> coord(1, span);
        std::vector<P> pts;
        const int n = 3 + round % 40;
        for (int i = 0; i < n; ++i) pts.push_back({coord(rng), coord(rng)});
        ShapePtr in = multipoint(pts);
        expect_as_verified(in.get());
        if (HasFailure()) FAIL() << "round " << round;
    }
    for (const char* text : {"POLYGON ((1 1, 6 1, 11 1, 11 11, 1 11, 1 6, 1 1))",
                             "POLYGON ((1 1, 9 1, 5 2, 9 3, 1 3, 1 1))",
                             "MULTIPOINT ((1 1), (2 2), (3 3), (4 4), (1 4), (4 1))"}) {
        ShapePtr in = wkt(text);
        ASSERT_TRUE(in) << text;
        expect_as_verified(in.get());
    }
}

/* The hull of the shape read from TEXT beside GEOS's hull of the same points (the reader may
 * have cleaned the text's polygon). */
void expect_like_geos(const k1test::Geos& geos, const std::string& text)
{
    ShapePtr in = wkt(text);
    ASSERT_TRUE(in);
    std::ostringstream points;
    points << "MULTIPOINT (";
    for (int32_t i = 0, k = 0; i < in->numpts; ++i)
        if (!(in->points[i].x == -1 && in->points[i].y == 0))
            points << (k++ ? ", " : "") << "(" << in->points[i].x << " " << in->points[i].y << ")";
    points << ")";
    ShapePtr out = empty_shape();
    ASSERT_EQ(SgShapeGenerateConvexHull(in.get(), out.get()), SG_SUCCESS) << text;
    const GeosHull want = geos_hull(geos, points.str());
    if (out->entity != SG_ENTITY_AREA) {
        EXPECT_EQ(want.area, 0) << text;
        return;
    }
    EXPECT_EQ(SgsShapeArea(out.get()), want.area) << text;
    EXPECT_EQ(corner_vertices(out.get()), want.vertices) << text;
}

TEST(ConvexHull, RandomPointSetsAndPolygonsLikeGeos)
{
    k1test::Geos geos;
    std::mt19937 rng(31);
    for (int round = 0; round < 300; ++round) {
        const int64_t span = round % 3 == 0 ? 20 : 100000;
        std::uniform_int_distribution<int64_t> coord(1, span);
        std::ostringstream text;
        text << "MULTIPOINT (";
        const int n = 3 + round % 60;
        for (int i = 0; i < n; ++i) text << (i ? ", " : "") << "(" << coord(rng) << " " << coord(rng) << ")";
        text << ")";
        expect_like_geos(geos, text.str());
        if (HasFatalFailure()) return;
        expect_like_geos(geos, k1test::polygon_wkt(k1test::random_star_polygon(rng, 5 + round % 30, span, false)));
        if (HasFatalFailure()) return;
    }
}

/* The generated points of a circle, ellipse or wedge need not reach every side of the envelope
 * its parameters give (ten points on a circle miss its top): the hull is that of the points,
 * like GEOS's hull of them. */
TEST(ConvexHull, ParametricHullReachesEveryGeneratedPoint)
{
    k1test::Geos geos;
    using Make = std::function<SgStatus(int32_t, SgShape*)>;
    const std::pair<const char*, Make> kinds[] = {
        {"circle", [](int32_t n, SgShape* s) { return SgShapeGenerateCircle(n, s, 100, 100, 50); }},
        {"ellipse", [](int32_t n, SgShape* s) { return SgShapeGenerateEllipse(n, s, 200, 150, 80, 30, 0.3); }},
        {"wedge", [](int32_t n, SgShape* s) { return SgShapeGenerateWedge(n, s, 300, 300, 10, 250, 120, 40); }},
    };
    for (const auto& [name, make] : kinds) {
        for (int32_t n : {9, 10, 11, 13, 14, 30, 37, 40, 41}) {
            ShapePtr in = empty_shape(), points = empty_shape(), out = empty_shape();
            ASSERT_EQ(make(n, in.get()), SG_SUCCESS) << name << " " << n;
            ASSERT_EQ(make(n, points.get()), SG_SUCCESS);
            ASSERT_EQ(SgsShapeGenerateParametricPts(points.get()), SG_SUCCESS);
            std::ostringstream text;
            text << "MULTIPOINT (";
            for (int32_t i = 0; i < points->numpts; ++i)
                text << (i ? ", " : "") << "(" << points->points[i].x << " " << points->points[i].y << ")";
            text << ")";
            ASSERT_EQ(SgShapeGenerateConvexHull(in.get(), out.get()), SG_SUCCESS) << name << " " << n;
            ASSERT_EQ(out->entity, SG_ENTITY_AREA) << name << " " << n;
            const GeosHull want = geos_hull(geos, text.str());
            EXPECT_EQ(SgsShapeArea(out.get()), want.area) << name << " " << n;
            EXPECT_EQ(corner_vertices(out.get()), want.vertices) << name << " " << n << ": " << points_text(out.get());
        }
    }
}

}  // namespace
