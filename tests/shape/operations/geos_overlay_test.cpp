/* The area engines beside GEOS on random pairs of grid polygons with holes: the areas of the
 * three overlay results and of the union equal GEOS's intersection, differences and union on
 * grid 1 within the rounding the grid allows (one unit times the result's perimeter), and
 * their part and hole counts agree except where a sliver face was merged away. */
#include <geos_c.h>

#include <cmath>
#include <random>
#include <sstream>

#include "overlay_fixtures.h"
#include "shape/kernel/geos_polygons.h"

namespace {

using namespace ovtest;
using k1test::Geos;
using k1test::PolygonRings;

const int kPairs = getenv("OVERLAY_PAIRS") ? atoi(getenv("OVERLAY_PAIRS")) : 300;

/* Area, perimeter, parts and holes of a GEOS result. */
struct Measure {
    double area = 0, length = 0;
    int parts = 0, holes = 0;
};

Measure measure(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    Measure m;
    if (!g || GEOSisEmpty_r(h, g)) return m;
    GEOSArea_r(h, g, &m.area);
    GEOSLength_r(h, g, &m.length);
    const int n = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeomTypeId_r(h, part) != GEOS_POLYGON || GEOSisEmpty_r(h, part)) continue;
        ++m.parts;
        m.holes += GEOSGetNumInteriorRings_r(h, part);
    }
    return m;
}

/* WKT of an area result: each part an outer ring followed by its holes; rings smaller than
 * `debris` (square units) are left out and counted. */
std::string multipolygon_wkt(const SgShape* s, double debris, int* dropped)
{
    std::vector<std::string> parts;
    for (const Ring& part : parts_of(s)) {
        SgShape view = {};
        view.points = const_cast<P*>(part.data());
        view.numpts = static_cast<int32_t>(part.size());
        const std::vector<Ring> rings = rings_of(&view);
        if (std::fabs(signed_area(rings[0])) < debris) {
            *dropped += static_cast<int>(rings.size());
            continue;
        }
        std::ostringstream o;
        o << "(";
        for (size_t k = 0; k < rings.size(); ++k) {
            if (k && std::fabs(signed_area(rings[k])) < debris) {
                ++*dropped;
                continue;
            }
            o << (k ? ", (" : "(");
            for (size_t i = 0; i < rings[k].size(); ++i) o << (i ? ", " : "") << rings[k][i].x << " " << rings[k][i].y;
            o << ")";
        }
        o << ")";
        parts.push_back(o.str());
    }
    if (parts.empty()) return "MULTIPOLYGON EMPTY";
    std::string text = "MULTIPOLYGON (";
    for (size_t k = 0; k < parts.size(); ++k) text += (k ? ", " : "") + parts[k];
    return text + ")";
}

/* Our result in GEOS's representation: a ring touching itself becomes a ring and a hole or
 * two polygons, as GEOS writes them. Rings under `debris` are left out (counted there). */
Measure measure(const Geos& geos, const SgShape* s, double debris = 0, int* dropped = nullptr)
{
    Measure m;
    if (!s) return m;
    int none = 0;
    const Geos::Geom g = geos.read(multipolygon_wkt(s, debris, dropped ? dropped : &none));
    EXPECT_NE(g.g, nullptr);
    const Geos::Geom valid = {geos.h(), GEOSMakeValid_r(geos.h(), g.g)};
    m = measure(geos.h(), valid.g);
    m.area = s->area;
    return m;
}

PolygonRings shifted(PolygonRings rings, int64_t dx, int64_t dy)
{
    for (auto& r : rings)
        for (auto& p : r) p.x += dx, p.y += dy;
    return rings;
}

/* Rectangles on a small grid, some with a rectangular hole: their sides often coincide,
 * overlap in part or touch at corners. */
PolygonRings random_box(std::mt19937& rng)
{
    std::uniform_int_distribution<int64_t> c(1, 16);
    int64_t x0 = c(rng), x1 = c(rng), y0 = c(rng), y1 = c(rng);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x1 += 2, y1 += 2;
    PolygonRings rings = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}};
    if (x1 - x0 >= 4 && y1 - y0 >= 4 && c(rng) % 2) {
        std::uniform_int_distribution<int64_t> hx(x0 + 1, x1 - 2), hy(y0 + 1, y1 - 2);
        int64_t a = hx(rng), b = hx(rng), d = hy(rng), e = hy(rng);
        if (a > b) std::swap(a, b);
        if (d > e) std::swap(d, e);
        rings.push_back({{a, d}, {a, e + 1}, {b + 1, e + 1}, {b + 1, d}, {a, d}});
    }
    return rings;
}

struct Pair {
    PolygonRings a, b;
};

Pair random_pair(std::mt19937& rng, int t)
{
    if (t % 3 == 2) return {random_box(rng), random_box(rng)};
    const int64_t span = 40 + t % 200;
    std::uniform_int_distribution<int64_t> shift(0, span / 2);
    Pair p;
    p.a = k1test::random_star_polygon(rng, 5 + t % 25, span, t % 3 == 0);
    p.b = shifted(k1test::random_star_polygon(rng, 5 + (t * 7) % 30, span, t % 4 == 1), shift(rng), shift(rng));
    return p;
}

struct Tally {
    int compared = 0, sliver_count_differences = 0, debris = 0;
};

/* Compares one of our results with GEOS's; answers whether the counts differ. */
bool compare(const char* what, const Measure& ours, const Measure& theirs, bool count_check, const std::string& pair)
{
    const double tolerance = 1e-9 * theirs.area + std::max(theirs.length, 1.0);
    EXPECT_NEAR(ours.area, theirs.area, tolerance) << what << "\n" << pair;
    const bool counts_differ = ours.parts != theirs.parts || ours.holes != theirs.holes;
    if (count_check && counts_differ) {
        ADD_FAILURE() << what << ": parts " << ours.parts << " holes " << ours.holes << ", GEOS parts " << theirs.parts
                      << " holes " << theirs.holes << "\n" << pair;
    }
    return counts_differ;
}

struct Outcome {
    const SgShape* ours;
    const SgShape* raw; /* without the sliver rule */
};

/* Our overlay parts against GEOS's: areas (divided by area_scale), and part and hole counts
 * when asked, excused where the sliver rule changed them. */
void compare_parts(const Geos& geos, const Outcome (&ours)[3], const GEOSGeometry* const (&theirs)[3], double area_scale,
                   bool counts, const std::string& pair, Tally* tally)
{
    static const char* const what[3] = {"common", "first only", "second only"};
    /* At the finest resolution, crossings computed in double precision near 2^53 leave rings
     * of a few square units: rounding debris, a billionth of a square unit of the input. */
    const double debris = counts ? area_scale * 1e-9 : 0;
    for (int i = 0; i < 3; ++i) {
        Measure m = measure(geos, ours[i].ours, debris, &tally->debris);
        m.area /= area_scale;
        int none = 0;
        const Measure without = measure(geos, ours[i].raw, debris, &none);
        const bool sliver = m.parts != without.parts || m.holes != without.holes;
        if (compare(what[i], m, measure(geos.h(), theirs[i]), counts && !sliver, pair) && sliver)
            ++tally->sliver_count_differences;
        ++tally->compared;
    }
}

TEST(GeosOverlay, AreaOverlayMatchesIntersectionAndDifferences)
{
    Geos geos;
    const GEOSContextHandle_t h = geos.h();
    std::mt19937 rng(20240601);
    Tally tally;
    int retried = 0;
    for (int t = 0; t < kPairs; ++t) {
        const Pair pr = random_pair(rng, t);
        const std::string ta = k1test::polygon_wkt(pr.a), tb = k1test::polygon_wkt(pr.b);
        const std::string pair = ta + "\n" + tb;
        const Geos::Geom ga = geos.read(ta), gb = geos.read(tb);
        ASSERT_TRUE(ga.g && gb.g);
        if (!GEOSisValid_r(h, ga.g) || !GEOSisValid_r(h, gb.g)) continue;
        ShapePtr a = wkt(ta), b = wkt(tb);
        ASSERT_TRUE(a && b) << pair;

        /* On the unit grid, beside GEOS's overlay on grid 1: areas. The statuses that ask for
         * another resolution are answered by the scaled run below, as the operations do. */
        Result r, raw;
        const SgStatus st = SgsOverlay(a.get(), b.get(), &r, 0.5, 1e12);
        if (st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES || st == SG_NO_RESULT) {
            ++retried;
        } else {
            ASSERT_EQ(st, SG_SUCCESS) << pair;
            ASSERT_EQ(SgsOverlay(a.get(), b.get(), &raw, 0, HUGE_VAL), SG_SUCCESS) << pair;
            const Geos::Geom common = {h, GEOSIntersectionPrec_r(h, ga.g, gb.g, 1.0)};
            const Geos::Geom first = {h, GEOSDifferencePrec_r(h, ga.g, gb.g, 1.0)};
            const Geos::Geom second = {h, GEOSDifferencePrec_r(h, gb.g, ga.g, 1.0)};
            const Outcome ours[3] = {{r->common, raw->common}, {r->first_only, raw->first_only},
                                     {r->second_only, raw->second_only}};
            compare_parts(geos, ours, {common.g, first.g, second.g}, 1.0, false, pair, &tally);
        }

        /* At the finest resolution, beside GEOS's exact overlay: areas and the topology. */
        const Scaling sc(a.get(), b.get());
        ShapePtr sa = scaled_copy(a.get(), sc.f, sc.ox, sc.oy), sb = scaled_copy(b.get(), sc.f, sc.ox, sc.oy);
        Result fine, fine_raw;
        ASSERT_EQ(SgsOverlay(sa.get(), sb.get(), &fine, 0.5, 1e12), SG_SUCCESS) << pair;
        ASSERT_EQ(SgsOverlay(sa.get(), sb.get(), &fine_raw, 0, HUGE_VAL), SG_SUCCESS) << pair;
        const Geos::Geom common = {h, GEOSIntersection_r(h, ga.g, gb.g)};
        const Geos::Geom first = {h, GEOSDifference_r(h, ga.g, gb.g)};
        const Geos::Geom second = {h, GEOSDifference_r(h, gb.g, ga.g)};
        const Outcome ours[3] = {{fine->common, fine_raw->common}, {fine->first_only, fine_raw->first_only},
                                 {fine->second_only, fine_raw->second_only}};
        const double f = static_cast<double>(sc.f);
        compare_parts(geos, ours, {common.g, first.g, second.g}, f * f, true, pair, &tally);
    }
    EXPECT_GT(tally.compared, kPairs * 4);
    RecordProperty("retried_at_finer_resolution", retried);
    printf("area overlay: %d of %d pairs retried at the finest resolution; %d debris rings there\n", retried, kPairs,
           tally.debris);
    RecordProperty("sliver_count_differences", tally.sliver_count_differences);
}

TEST(GeosOverlay, AreaUnionMatchesUnion)
{
    Geos geos;
    const GEOSContextHandle_t h = geos.h();
    std::mt19937 rng(20240602);
    int retried = 0, compared = 0, debris = 0;
    for (int t = 0; t < kPairs; ++t) {
        const Pair pr = random_pair(rng, t);
        const std::string ta = k1test::polygon_wkt(pr.a), tb = k1test::polygon_wkt(pr.b);
        const std::string pair = ta + "\n" + tb;
        const Geos::Geom ga = geos.read(ta), gb = geos.read(tb);
        if (!GEOSisValid_r(h, ga.g) || !GEOSisValid_r(h, gb.g)) continue;
        ShapePtr a = wkt(ta), b = wkt(tb);
        ASSERT_TRUE(a && b) << pair;
        ShapePtr u = empty_shape();
        const SgStatus st = SgsUnionAreas(a.get(), b.get(), u.get());
        if (st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES || st == SG_NO_RESULT) {
            ++retried;
        } else {
            ASSERT_EQ(st, SG_SUCCESS) << pair;
            const Geos::Geom gu = {h, GEOSUnionPrec_r(h, ga.g, gb.g, 1.0)};
            compare("union", measure(geos, u.get()), measure(h, gu.g), false, pair);
        }
        const Scaling sc(a.get(), b.get());
        ShapePtr sa = scaled_copy(a.get(), sc.f, sc.ox, sc.oy), sb = scaled_copy(b.get(), sc.f, sc.ox, sc.oy);
        ShapePtr fine = empty_shape();
        ASSERT_EQ(SgsUnionAreas(sa.get(), sb.get(), fine.get()), SG_SUCCESS) << pair;
        const double f2 = static_cast<double>(sc.f) * static_cast<double>(sc.f);
        Measure m = measure(geos, fine.get(), f2 * 1e-9, &debris);
        m.area /= f2;
        const Geos::Geom exact = {h, GEOSUnion_r(h, ga.g, gb.g)};
        compare("union at the finest resolution", m, measure(h, exact.g), true, pair);
        ++compared;
        if (HasFailure()) return;
    }
    EXPECT_GT(compared, kPairs / 2);
    printf("area union: %d of %d pairs retried at the finest resolution; %d debris rings there\n", retried, kPairs, debris);
}

} // namespace

namespace {

/* An x-monotone line on a coarse grid: two such lines share stretches, cross and touch often. */
std::vector<P> random_line(std::mt19937& rng, int64_t x0, int64_t span, int64_t height)
{
    std::uniform_int_distribution<int64_t> step(1, 3), y(1, height);
    std::vector<P> pts;
    for (int64_t x = x0; x <= x0 + span; x += step(rng)) pts.push_back({x, y(rng)});
    if (pts.size() < 2) pts.push_back({x0 + span + 1, y(rng)});
    return pts;
}

std::string line_wkt(const std::vector<P>& pts)
{
    std::ostringstream o;
    o << "LINESTRING (";
    for (size_t i = 0; i < pts.size(); ++i) o << (i ? ", " : "") << pts[i].x << " " << pts[i].y;
    o << ")";
    return o.str();
}

/* Length of a line result, parts apart. */
double length_of(const SgShape* s)
{
    double len = 0;
    if (!s) return 0;
    for (const Ring& part : parts_of(s))
        for (size_t i = 0; i + 1 < part.size(); ++i)
            len += std::hypot(static_cast<double>(part[i + 1].x - part[i].x), static_cast<double>(part[i + 1].y - part[i].y));
    return len;
}

double geos_length(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    double len = 0;
    if (g) GEOSLength_r(h, g, &len);
    return len;
}

/* Each cut point may sit up to half a unit from the exact crossing in x and y. */
double cut_tolerance(const SgShape* s) { return 1e-9 + (s ? 1.5 * s->numpts : 0.0) + 1.5; }

/* A line result against GEOS's exact overlay and its overlay on grid 1. Vertices within half
 * a unit of the other line's segments cut them where they lie on the grid, so stretches that
 * close are shared, as on GEOS's grid, while crossings stay where they are, as in GEOS's exact
 * overlay: the result must agree with one of the two. */
struct LineCheck {
    GEOSContextHandle_t h;
    int exact = 0, grid = 0, near = 0;

    void operator()(const char* what, const SgShape* ours, const GEOSGeometry* exact_g, const GEOSGeometry* grid_g,
                    const std::string& pair)
    {
        const double len = length_of(ours), tol = cut_tolerance(ours);
        const double e = geos_length(h, exact_g), g = geos_length(h, grid_g);
        if (std::fabs(len - e) <= tol) ++exact;
        else if (std::fabs(len - g) <= tol) ++grid;
        /* An area vertex within half a unit of a segment cuts it there, and a crossing of the
         * same segment just beside that vertex is then not looked for: a few units of line next
         * to a corner may change sides. */
        else if (std::min(std::fabs(len - e), std::fabs(len - g)) <= tol + 5) ++near;
        else ADD_FAILURE() << what << ": " << len << ", GEOS exact " << e << ", on grid 1 " << g << "\n" << pair;
    }
};

TEST(GeosOverlay, LineOverlayMatchesIntersectionAndDifferences)
{
    Geos geos;
    const GEOSContextHandle_t h = geos.h();
    std::mt19937 rng(77);
    LineCheck check{h};
    for (int t = 0; t < kPairs; ++t) {
        std::vector<P> a = random_line(rng, 1 + t % 5, 20 + t % 30, 2 + t % 5);
        std::vector<P> b = random_line(rng, 1 + t % 7, 20 + t % 25, 2 + t % 5);
        if (t % 2) std::reverse(b.begin(), b.end());
        const std::string ta = line_wkt(a), tb = line_wkt(b), pair = ta + "\n" + tb;
        ShapePtr sa = wkt(ta), sb = wkt(tb);
        ASSERT_TRUE(sa && sb) << pair;
        Result r;
        SgShape* crossings = nullptr;
        ASSERT_EQ(SgsLinearOverlay(sa.get(), sb.get(), &r, &crossings), SG_SUCCESS) << pair;
        const Geos::Geom ga = geos.read(ta), gb = geos.read(tb);
        const Geos::Geom common = {h, GEOSIntersection_r(h, ga.g, gb.g)};
        const Geos::Geom first = {h, GEOSDifference_r(h, ga.g, gb.g)};
        const Geos::Geom second = {h, GEOSDifference_r(h, gb.g, ga.g)};
        const Geos::Geom gcommon = {h, GEOSIntersectionPrec_r(h, ga.g, gb.g, 1.0)};
        const Geos::Geom gfirst = {h, GEOSDifferencePrec_r(h, ga.g, gb.g, 1.0)};
        const Geos::Geom gsecond = {h, GEOSDifferencePrec_r(h, gb.g, ga.g, 1.0)};
        check("common", r->common, common.g, gcommon.g, pair);
        check("first only", r->first_only, first.g, gfirst.g, pair);
        check("second only", r->second_only, second.g, gsecond.g, pair);
        if (HasFailure()) return;
    }
    printf("line overlay: %d results as GEOS's exact overlay, %d as its overlay on grid 1, %d near vertices\n",
           check.exact, check.grid, check.near);
}

TEST(GeosOverlay, LineAreaOverlayMatchesIntersectionAndDifference)
{
    Geos geos;
    const GEOSContextHandle_t h = geos.h();
    std::mt19937 rng(78);
    LineCheck check{h};
    for (int t = 0; t < kPairs; ++t) {
        const PolygonRings area = t % 3 == 2 ? random_box(rng) : k1test::random_star_polygon(rng, 5 + t % 25, 40 + t % 60, t % 3 == 0);
        const int64_t span = area[0].back().x + 40;
        std::vector<P> line = random_line(rng, 1, span, 40 + t % 60);
        const std::string ta = k1test::polygon_wkt(area), tl = line_wkt(line), pair = ta + "\n" + tl;
        const Geos::Geom ga = geos.read(ta), gl = geos.read(tl);
        if (!GEOSisValid_r(h, ga.g)) continue;
        ShapePtr sa = wkt(ta), sl = wkt(tl);
        ASSERT_TRUE(sa && sl) << pair;
        /* A plain line: cut points rounded to the grid may make the pieces of a simple line
         * touch, which its verification refuses. */
        sl->entity = SG_ENTITY_LINE;
        Result r;
        ASSERT_EQ(SgsLineAreaOverlay(sa.get(), sl.get(), &r), SG_SUCCESS) << pair;
        const Geos::Geom inside = {h, GEOSIntersection_r(h, gl.g, ga.g)};
        const Geos::Geom outside = {h, GEOSDifference_r(h, gl.g, ga.g)};
        const Geos::Geom ginside = {h, GEOSIntersectionPrec_r(h, gl.g, ga.g, 1.0)};
        const Geos::Geom goutside = {h, GEOSDifferencePrec_r(h, gl.g, ga.g, 1.0)};
        check("inside", r->common, inside.g, ginside.g, pair);
        check("outside", r->first_only, outside.g, goutside.g, pair);
        if (HasFailure()) return;
    }
    printf("line-area overlay: %d results as GEOS's exact overlay, %d as its overlay on grid 1, %d near corners\n",
           check.exact, check.grid, check.near);
}

} // namespace

/* The overlay operations beside GEOS on random pairs of every dimension, and the clip beside
 * GEOS's clip to a rectangle: areas, lengths and point counts of the results. */
#include "shape/model/sg_coordref.h"
#include "shape/operations/sg_overlay_ops.h"

namespace {

using namespace ovtest;
using k1test::Geos;

/* Area, line length and point count of a result, whatever its kinds. Points count as a set,
 * as GEOS takes a multipoint (ours keeps a repeated point once per occurrence). */
struct Amount {
    double area = 0, length = 0;
    int points = 0;
};

void add(Amount& a, const SgShape* s)
{
    if (!s) return;
    switch (s->entity & 0xff) {
    case SG_ENTITY_POINT: {
        std::vector<P> pts(s->points, s->points + s->numpts);
        std::sort(pts.begin(), pts.end(), [](P p, P q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
        a.points += static_cast<int>(std::unique(pts.begin(), pts.end(), [](P p, P q) { return p.x == q.x && p.y == q.y; }) -
                                     pts.begin());
        break;
    }
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: a.length += length_of(s); break;
    case SG_ENTITY_AREA:
        for (const Ring& r : rings_of(s)) a.area += signed_area(r);
        break;
    default: break;
    }
}

void add(Amount& a, GEOSContextHandle_t h, const GEOSGeometry* g)
{
    if (!g || GEOSisEmpty_r(h, g)) return;
    switch (GEOSGeomTypeId_r(h, g)) {
    case GEOS_POINT: ++a.points; break;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING: {
        double len = 0;
        GEOSLength_r(h, g, &len);
        a.length += len;
        break;
    }
    case GEOS_POLYGON: {
        double area = 0;
        GEOSArea_r(h, g, &area);
        a.area += area;
        break;
    }
    default:
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i) add(a, h, GEOSGetGeometryN_r(h, g, i));
    }
}

/* Random distinct points on the grid. */
std::string multipoint_wkt(std::mt19937& rng, int n, int64_t span)
{
    std::uniform_int_distribution<int64_t> c(1, span);
    std::vector<P> pts;
    for (int i = 0; i < n; ++i) pts.push_back({c(rng), c(rng)});
    std::sort(pts.begin(), pts.end(), [](P p, P q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    pts.erase(std::unique(pts.begin(), pts.end(), [](P p, P q) { return p.x == q.x && p.y == q.y; }), pts.end());
    std::shuffle(pts.begin(), pts.end(), rng);
    std::ostringstream o;
    o << "MULTIPOINT (";
    for (size_t i = 0; i < pts.size(); ++i) o << (i ? ", (" : "(") << pts[i].x << " " << pts[i].y << ")";
    o << ")";
    return o.str();
}

/* A random shape of dimension d (0 points, 1 line, 2 area with holes) on the grid. */
std::string random_shape(std::mt19937& rng, int d, int t)
{
    if (d == 0) return multipoint_wkt(rng, 3 + t % 10, 40);
    if (d == 1) return line_wkt(random_line(rng, 1 + t % 5, 20 + t % 20, 2 + t % 8));
    return k1test::polygon_wkt(t % 3 == 2 ? random_box(rng) : k1test::random_star_polygon(rng, 5 + t % 20, 40, t % 3 == 0));
}

double input_perimeter(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b)
{
    double la = 0, lb = 0;
    GEOSLength_r(h, a, &la);
    GEOSLength_r(h, b, &lb);
    return la + lb;
}

/* Our amount against GEOS's exact result and its result on grid 1: each measure within the
 * tolerance of one of them, vertices near the other shape's segments allowed a few units. */
struct AmountCheck {
    GEOSContextHandle_t h;
    int near = 0;
    void operator()(const char* what, const Amount& ours, const GEOSGeometry* exact, const GEOSGeometry* grid,
                    double perimeter, const std::string& pair, bool count_points = true, int near_points = 0)
    {
        Amount e, g;
        add(e, h, exact);
        add(g, h, grid);
        const double area_tol = 1e-9 * e.area + perimeter;
        EXPECT_LE(std::min(std::fabs(ours.area - e.area), std::fabs(ours.area - g.area)), area_tol)
            << what << ": area " << ours.area << ", GEOS " << e.area << " / " << g.area << "\n" << pair;
        const double len_tol = 1.5 + 1e-9 * e.length + 0.05 * perimeter;
        const double len_off = std::min(std::fabs(ours.length - e.length), std::fabs(ours.length - g.length));
        if (len_off > len_tol) {
            EXPECT_LE(len_off, len_tol + 5) << what << ": length " << ours.length << ", GEOS " << e.length << " / "
                                            << g.length << "\n" << pair;
            ++near;
        }
        /* Crossing points of lines are rounded to the grid: only points of point operands count. */
        if (count_points) {
            EXPECT_LE(std::min(std::abs(ours.points - e.points), std::abs(ours.points - g.points)), near_points)
                << what << ": points " << ours.points << ", GEOS " << e.points << " / " << g.points << "\n" << pair;
        }
    }
};

using Op = SgStatus (*)(SgShape*, SgShape*, SgShape*);
using GeosOp = GEOSGeometry* (*)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
using GeosPrecOp = GEOSGeometry* (*)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*, double);

struct Operation {
    const char* name;
    Op ours; /* null: the intersection */
    GeosOp theirs;
    GeosPrecOp theirs_on_grid;
};

const Operation kOperations[] = {
    {"intersection", nullptr, GEOSIntersection_r, GEOSIntersectionPrec_r},
    {"difference", SgShapeDifference, GEOSDifference_r, GEOSDifferencePrec_r},
    {"symmetric difference", SgShapeSymmetricalDifference, GEOSSymDifference_r, GEOSSymDifferencePrec_r},
    {"union", SgShapeUnion, GEOSUnion_r, GEOSUnionPrec_r},
};

/* Points of the point operand within a unit of the other shape's line work but not on it:
 * on the grid they lie on it (a vertex within half a unit of a segment is on it). */
int points_near_line_work(GEOSContextHandle_t h, const GEOSGeometry* points, const GEOSGeometry* other)
{
    if (GEOSGeomTypeId_r(h, points) != GEOS_MULTIPOINT && GEOSGeomTypeId_r(h, points) != GEOS_POINT) return 0;
    GEOSGeometry* lines = GEOSGeomTypeId_r(h, other) == GEOS_POLYGON ? GEOSBoundary_r(h, other) : GEOSGeom_clone_r(h, other);
    int near = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, points); ++i) {
        double d = 0;
        GEOSDistance_r(h, GEOSGetGeometryN_r(h, points, i), lines, &d);
        near += d > 0 && d < 1;
    }
    GEOSGeom_destroy_r(h, lines);
    return near;
}

/* Whether GEOS and we have the operation for this pair: mixed dimensions have only the
 * intersection and a difference whose second shape is of the same or a higher dimension. */
bool defined_for(const Operation& op, int d1, int d2)
{
    if (!op.ours) return true;
    if (op.ours == SgShapeDifference) return true;
    return d1 == d2;
}

void compare_operations(int pairs, unsigned seed)
{
    Geos geos;
    const GEOSContextHandle_t h = geos.h();
    std::mt19937 rng(seed);
    AmountCheck check{h};
    int compared = 0;
    for (int t = 0; t < pairs; ++t) {
        const int d1 = t % 3, d2 = (t / 3) % 3;
        const std::string ta = random_shape(rng, d1, t), tb = random_shape(rng, d2, t + 1), pair = ta + "\n" + tb;
        const Geos::Geom ga = geos.read(ta), gb = geos.read(tb);
        if (!GEOSisValid_r(h, ga.g) || !GEOSisValid_r(h, gb.g)) continue;
        const double perimeter = input_perimeter(h, ga.g, gb.g);
        for (const Operation& op : kOperations) {
            if (!defined_for(op, d1, d2)) continue;
            ShapePtr a = wkt(ta), b = wkt(tb);
            ASSERT_TRUE(a && b) << pair;
            /* Lines as plain lines: cut points rounded to the grid may make the pieces of a
             * simple line touch, which its verification refuses. */
            for (SgShape* s : {a.get(), b.get()})
                if ((s->entity & 0xff) == SG_ENTITY_SIMPLE_LINE) s->entity = static_cast<int16_t>(s->entity - 2);
            Amount ours;
            if (!op.ours) {
                int32_t count = 0;
                SgShape** list = nullptr;
                ASSERT_EQ(SgShapeIntersect(a.get(), b.get(), &count, &list), SG_SUCCESS) << op.name << "\n" << pair;
                for (int32_t i = 0; i < count; ++i) add(ours, list[i]);
                SgShapeFreeArray(count, list);
            } else {
                ShapePtr r = empty_shape();
                ASSERT_EQ(op.ours(a.get(), b.get(), r.get()), SG_SUCCESS) << op.name << "\n" << pair;
                /* What is left of areas is an area or nothing. */
                if (d1 == 2 && d2 == 2 && op.ours != SgShapeUnion)
                    EXPECT_TRUE(r->entity == SG_ENTITY_NIL || (r->entity & 0xff) == SG_ENTITY_AREA) << op.name << "\n" << pair;
                add(ours, r.get());
            }
            const Geos::Geom exact = {h, op.theirs(h, ga.g, gb.g)};
            const Geos::Geom grid = {h, op.theirs_on_grid(h, ga.g, gb.g, 1.0)};
            const int near = d1 == 0 ? points_near_line_work(h, ga.g, gb.g) : d2 == 0 ? points_near_line_work(h, gb.g, ga.g) : 0;
            check(op.name, ours, exact.g, grid.g, perimeter, pair, d1 == 0 || d2 == 0, near);
            ++compared;
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(compared, pairs);
    printf("operations: %d results compared, %d lines near the other shape's vertices\n", compared, check.near);
}

TEST(GeosOperations, EveryPairOfDimensions)
{
    compare_operations(kPairs / 2, 2701);
}

/* SGMAXRESOVERLAY set for the scope. */
struct FinestResolution {
    FinestResolution() { setenv(SG_ENV_MAX_RESOLUTION, "1", 1); }
    ~FinestResolution() { unsetenv(SG_ENV_MAX_RESOLUTION); }
};

TEST(GeosOperations, EveryPairOfDimensionsAtTheFinestResolution)
{
    FinestResolution finest;
    compare_operations(kPairs / 3, 2702);
}

/* Clip: shapes on even coordinates, rectangles on odd ones, so nothing lies on a rectangle's
 * edge (GEOS's clip leaves out points and lines on it, ours keeps them). */
void compare_clips(int cases, unsigned seed)
{
    Geos geos;
    const GEOSContextHandle_t h = geos.h();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int64_t> c(0, 45);
    AmountCheck check{h};
    for (int t = 0; t < cases; ++t) {
        std::string text = random_shape(rng, t % 3, t);
        /* Every coordinate doubled. */
        std::string doubled;
        for (size_t i = 0; i < text.size();) {
            if (isdigit(static_cast<unsigned char>(text[i]))) {
                size_t j = i;
                while (j < text.size() && isdigit(static_cast<unsigned char>(text[j]))) ++j;
                doubled += std::to_string(2 * std::stoll(text.substr(i, j - i)));
                i = j;
            } else {
                doubled += text[i++];
            }
        }
        int64_t x0 = 2 * c(rng) + 1, x1 = 2 * c(rng) + 1, y0 = 2 * c(rng) + 1, y1 = 2 * c(rng) + 1;
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        if (x0 == x1) x1 += 2;
        if (y0 == y1) y1 += 2;
        const std::string what = doubled + "\nclipped to " + std::to_string(x0) + " " + std::to_string(y0) + " " +
                                 std::to_string(x1) + " " + std::to_string(y1);
        const Geos::Geom g = geos.read(doubled);
        if (!GEOSisValid_r(h, g.g)) continue;
        ShapePtr s = wkt(doubled), r = empty_shape();
        ASSERT_TRUE(s) << what;
        if ((s->entity & 0xff) == SG_ENTITY_SIMPLE_LINE) s->entity = static_cast<int16_t>(s->entity - 2);
        const SgEnvelope env = {double(x0), double(y0), double(x1), double(y1)};
        ASSERT_EQ(SgShapeClip(s.get(), &env, r.get()), SG_SUCCESS) << what;
        Amount ours;
        add(ours, r.get());
        const Geos::Geom clipped = {h, GEOSClipByRect_r(h, g.g, double(x0), double(y0), double(x1), double(y1))};
        double perimeter = 0;
        GEOSLength_r(h, g.g, &perimeter);
        check("clip", ours, clipped.g, clipped.g, perimeter + 2.0 * double(x1 - x0 + y1 - y0), what);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(GeosOperations, ClipMatchesClipByRectangle)
{
    compare_clips(kPairs, 2703);
    if (HasFailure()) return;
    FinestResolution finest;
    compare_clips(kPairs / 3, 2704);
}

} // namespace
