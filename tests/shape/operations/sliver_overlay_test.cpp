/* Overlays whose results collapse on the storage grid, beside GEOS's fixed-precision overlay of
 * the operands as stored: thin triangles cut near their tips, holes lying within a unit or two
 * of their shell, and lines running out and nearly back over themselves, on grids of 1, 1e-3
 * and 1e-7 units. A result that collapses answers the line or point it collapses to, except
 * that what is left of an area (a difference or symmetric difference of areas) is an area or
 * nothing: never an error for valid operands, never a repeated point or a stretch given twice,
 * and the dimension
 * and the length or area (within what rounding to the grid explains) of GEOS on the grid, or of
 * GEOS exact where the two ways of rounding part (one collapses what the other keeps as a
 * sliver of area a unit wide). */
#include <geos_c.h>

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <sstream>
#include <tuple>

#include "geos_overlay_compare.h"
#include "overlay_fixtures.h"
#include "shape/kernel/geos_polygons.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/wkt.h"
#include "shape/operations/sg_overlay_ops.h"

namespace {

using namespace ovtest;

/* A storage grid: system units per unit, origin -1000 on both axes. */
struct Grid {
    const char* name;
    int64_t units;
    int digits; /* decimals of one system unit */
};
const Grid kGrids[] = {{"grid 1", 1, 0}, {"grid 1e-3", 1000, 3}, {"grid 1e-7", 10000000, 7}};

ShapePtr grid_shape(const Grid& g)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, -1000, -1000, static_cast<double>(g.units));
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    return ShapePtr(s);
}

/* The shape of a text on the grid, or null with the status when it is refused. */
ShapePtr grid_wkt(const Grid& g, const std::string& text, SgStatus* st)
{
    ShapePtr s = grid_shape(g);
    int32_t found = 0;
    *st = SgShapeFromText(0, text.c_str(), &found, s.get());
    return *st == SG_SUCCESS ? std::move(s) : nullptr;
}

/* Points in system units (plane coordinates times the grid's units), written exactly as plane
 * coordinates. */
struct Q {
    int64_t x, y;
};
using Path = std::vector<Q>;

std::string number(const Grid& g, int64_t k)
{
    std::ostringstream o;
    const int64_t whole = k / g.units, part = k % g.units;
    o << whole;
    if (part) {
        std::string frac = std::to_string(part);
        frac = std::string(static_cast<size_t>(g.digits) - frac.size(), '0') + frac;
        while (frac.back() == '0') frac.pop_back();
        o << "." << frac;
    }
    return o.str();
}

std::string path_text(const Grid& g, const Path& p)
{
    std::string s = "(";
    for (size_t i = 0; i < p.size(); ++i) s += (i ? ", " : "") + number(g, p[i].x) + " " + number(g, p[i].y);
    return s + ")";
}

std::string polygon_text(const Grid& g, const std::vector<Path>& rings)
{
    std::string s = "POLYGON (";
    for (size_t i = 0; i < rings.size(); ++i) s += (i ? ", " : "") + path_text(g, rings[i]);
    return s + ")";
}

std::string line_text(const Grid& g, const Path& p) { return "LINESTRING " + path_text(g, p); }

Path closed(Path p)
{
    p.push_back(p.front());
    return p;
}

Path reversed(Path p) { return Path(p.rbegin(), p.rend()); }

Path box(int64_t x0, int64_t y0, int64_t x1, int64_t y1) { return closed({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

/* Twice the signed area of a closed ring (exact: the coordinates reach 1e10 units). */
__int128 twice_area(const Path& r)
{
    __int128 a = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        a += static_cast<__int128>(r[i].x) * r[i + 1].y - static_cast<__int128>(r[i + 1].x) * r[i].y;
    return a;
}

/* A thin direction: a primitive step (a, b) and the step (u, v) to the lattice line beside it,
 * a*v - b*u = 1, which lies 1 / |(a, b)| units to the left: less than a unit for every step but
 * the axes'. */
struct Direction {
    int64_t a, b, u, v;
};

Direction thin_direction(std::mt19937& rng)
{
    std::uniform_int_distribution<int64_t> c(-6, 6);
    for (;;) {
        const int64_t a = c(rng), b = c(rng);
        if (std::gcd(a, b) != 1) continue;
        /* extended Euclid for a*v - b*u = 1 */
        int64_t r0 = a, r1 = b, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
        while (r1 != 0) {
            const int64_t q = r0 / r1;
            std::tie(r0, r1) = std::make_pair(r1, r0 - q * r1);
            std::tie(s0, s1) = std::make_pair(s1, s0 - q * s1);
            std::tie(t0, t1) = std::make_pair(t1, t0 - q * t1);
        }
        /* a*s0 + b*t0 = r0 = +-1: v = s0, u = -t0 gives a*v - b*u = r0 */
        int64_t u = -t0, v = s0;
        if (r0 < 0) u = -u, v = -v;
        return {a, b, u, v};
    }
}

/* A number of lattice lines beside a direction that lies 0.75 to 2.5 units away: far enough
 * that no side passes through the grid cell of a vertex it does not end, so that snap rounding
 * leaves the operands as they are, yet under a unit for the nearest ones. */
int64_t beside(const Direction& d, std::mt19937& rng)
{
    const double step = std::hypot(static_cast<double>(d.a), static_cast<double>(d.b));
    const int64_t low = static_cast<int64_t>(std::ceil(0.75 * step)), high = static_cast<int64_t>(2.5 * step);
    return std::uniform_int_distribution<int64_t>(low, std::max(low, high))(rng);
}

/* The point of lattice line `beside` (0 through p) nearest to `along` steps from p along d:
 * a step to the next line also moves along d by a fraction of a step, which is taken back. */
Q at(const Q& p, const Direction& d, int64_t along, int64_t beside)
{
    const double drift = static_cast<double>(beside) * static_cast<double>(d.u * d.a + d.v * d.b) /
                         static_cast<double>(d.a * d.a + d.b * d.b);
    along -= static_cast<int64_t>(std::llround(drift));
    return {p.x + along * d.a + beside * d.u, p.y + along * d.b + beside * d.v};
}

/* One generated pair of operands as text on a grid. */
struct Pair {
    std::string a, b;
};

/* Places everything well inside the positive quadrant of the grid's origin. */
int64_t base(const Grid& g) { return 1000 * g.units; }

/* A thin triangle (a long side and an apex 0.75 to 2.5 units beside its start) against a box
 * over its tip, a box on either side of a line across it near its tip, a second thin triangle
 * from its tip, or its mirror image across the long side. */
Pair thin_triangles(const Grid& g, std::mt19937& rng)
{
    const Direction d = thin_direction(rng);
    std::uniform_int_distribution<int64_t> len(8, 60), pick(0, 4);
    const int64_t n = len(rng), h = beside(d, rng);
    const Q o = {base(g), base(g)};
    Path tri = closed({o, at(o, d, n, 0), at(o, d, 0, h)});
    if (twice_area(tri) < 0) tri = reversed(tri);
    const Q tip = at(o, d, n, 0);
    std::uniform_int_distribution<int64_t> cut(1, std::max<int64_t>(1, n / 3));
    const int64_t k = cut(rng);
    const Q near = at(o, d, n - k, 0);
    std::uniform_int_distribution<int64_t> size(1, 3 * n);
    Path other;
    switch (pick(rng)) {
    case 0: /* a box over the tip from a place near it */
        other = box(std::min(near.x, tip.x), std::min(near.y, tip.y) - size(rng), std::max(near.x, tip.x) + size(rng),
                    std::max(near.y, tip.y) + size(rng));
        if (other[0].x == other[1].x || other[0].y == other[2].y) other = box(near.x, near.y - 5, near.x + 5, near.y + 5);
        break;
    case 1:
    case 4: { /* a box on the tip's side of a line across the triangle near its tip, or on the
                 other side, leaving the tip out */
        const int64_t s = std::min(4 * n * (std::abs(d.a) + std::abs(d.b) + h), base(g) / 2);
        const bool across_x = std::abs(d.a) >= std::abs(d.b);
        const bool tip_side = ((across_x ? d.a : d.b) > 0) == (pick(rng) % 2 == 0);
        const int64_t lo = tip_side ? 0 : -s, hi = tip_side ? s : 0;
        other = across_x ? box(near.x + lo, near.y - s, near.x + hi, near.y + s)
                         : box(near.x - s, near.y + lo, near.x + s, near.y + hi);
        break;
    }
    case 2: { /* a second thin triangle from the tip back along the first */
        const Direction e = thin_direction(rng);
        Path t = closed({tip, at(tip, e, n, 0), at(tip, e, 0, beside(e, rng))});
        if (d.a * e.a + d.b * e.b > 0) t = closed({tip, at(tip, e, -n, 0), at(tip, e, 0, -beside(e, rng))});
        other = twice_area(t) < 0 ? reversed(t) : t;
        break;
    }
    default: /* the mirror image across the long side, sharing it */
        other = closed({o, at(o, d, n, 0), at(o, d, k, -h)});
        if (twice_area(other) < 0) other = reversed(other);
        break;
    }
    if (twice_area(other) == 0) other = box(near.x, near.y - 5, near.x + 5, near.y + 5);
    return {polygon_text(g, {tri}), polygon_text(g, {other})};
}

/* A polygon with a hole whose long side runs 0.75 to 2.5 units inside a side of the shell,
 * against boxes across the band between them or a thin triangle along it. */
Pair hole_near_shell(const Grid& g, std::mt19937& rng)
{
    const Direction d = thin_direction(rng);
    std::uniform_int_distribution<int64_t> len(12, 60), pick(0, 3);
    const int64_t n = len(rng);
    const Q o = {base(g), base(g)};
    /* shell: the long side, then as far to its left, square across it (-b, a) */
    const auto across = [&](const Q& p, int64_t t) { return Q{p.x - d.b * t, p.y + d.a * t}; };
    Path shell = closed({o, at(o, d, n, 0), across(at(o, d, n / 2, 0), n)});
    /* the band as narrow as it may be half of the time */
    const int64_t k = rng() % 2 ? beside(d, rng) : static_cast<int64_t>(std::ceil(0.75 * std::hypot(d.a, d.b)));
    Path hole = closed({at(o, d, 4, k), across(at(o, d, n / 2, 0), n / 2), at(o, d, n - 4, k)});
    if (twice_area(shell) < 0) shell = reversed(shell), hole = reversed(hole);
    std::uniform_int_distribution<int64_t> along(3, n - 3), size(1, n);
    const Q c = at(o, d, along(rng), 0);
    Path other;
    switch (pick(rng)) {
    case 0: other = box(c.x - size(rng), c.y - size(rng), c.x + size(rng), c.y + size(rng)); break;
    case 3: { /* a small box across the band in the middle of the hole's side: only the band */
        const Q m = at(o, d, n / 4 + static_cast<int64_t>(rng() % static_cast<uint64_t>(n / 2)), 0);
        const int64_t s = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(std::max<int64_t>(1, n / 8)));
        other = box(m.x - s, m.y - s, m.x + s, m.y + s);
        break;
    }
    case 1: { /* a box from a corner of the hole outwards across the band */
        const Q h = hole[0];
        const int64_t s = size(rng);
        other = box(std::min(h.x, c.x) - s, std::min(h.y, c.y) - s, std::max(h.x, c.x), std::max(h.y, c.y));
        if (other[0].x == other[1].x || other[0].y == other[2].y) other = box(c.x - 2, c.y - 2, c.x + 2, c.y + 2);
        break;
    }
    default: { /* a thin triangle along the band */
        Path t = closed({at(o, d, 2, 0), at(o, d, n - 2, 0), at(o, d, n / 2, k)});
        other = twice_area(t) < 0 ? reversed(t) : t;
        break;
    }
    }
    return {polygon_text(g, {shell, hole}), polygon_text(g, {other})};
}

/* A polygon whose hole's long side runs 0.75 to 1 unit inside a long shallow side of the shell,
 * against a box across that band inside the hole's side: where both sides cross a side of the
 * box within one grid cell the band collapses there, and when that happens on both sides of the
 * box the whole intersection collapses onto a line; transposed half of the time. */
Pair hole_band(const Grid& g, std::mt19937& rng)
{
    const int64_t m = std::uniform_int_distribution<int64_t>(5, 150)(rng), sign = rng() % 2 ? 1 : -1;
    const int64_t n = 2 + (20 + m - 1) / m + static_cast<int64_t>(rng() % 3);
    /* (m, sign) along the side, (u, v) to the next lattice line on its left, (-sign, m) across */
    const Direction d = {m, sign, -sign, 0};
    const double length = std::hypot(static_cast<double>(m), 1.0);
    const int64_t k = std::uniform_int_distribution<int64_t>(static_cast<int64_t>(std::ceil(0.75 * length)),
                                                             static_cast<int64_t>(0.99 * length))(rng);
    const Q o = {base(g), base(g)};
    const auto across = [&](const Q& p, int64_t t) { return Q{p.x - sign * t, p.y + m * t}; };
    Path shell = closed({o, at(o, d, n, 0), across(at(o, d, n / 2, 0), n)});
    const Q h0 = at(o, d, 1, k), h1 = at(o, d, n - 1, k);
    Path hole = closed({h0, across(at(o, d, n / 2, 0), n / 2 + 1), h1});
    /* Places across the band where both its sides round to one grid point: the box's sides
       go there three times in four. */
    const int64_t x1 = h0.x + 5, x2 = h1.x - 5;
    const auto cell = [](int64_t num, int64_t den) { /* nearest integer to num / den, den > 0 */
        return static_cast<int64_t>(std::floor((static_cast<double>(num) + 0.5 * den) / den));
    };
    std::vector<int64_t> narrow;
    for (int64_t x = x1; x <= x2; ++x)
        if (cell(o.y * m + sign * (x - o.x), m) == cell(h0.y * m + sign * (x - h0.x), m)) narrow.push_back(x);
    int64_t x = std::uniform_int_distribution<int64_t>(x1, (x1 + x2) / 2)(rng);
    int64_t w = std::uniform_int_distribution<int64_t>(1, x2 - x)(rng);
    if (narrow.size() >= 2 && rng() % 4) {
        std::uniform_int_distribution<size_t> one_of(0, narrow.size() - 1);
        size_t i = one_of(rng), j = one_of(rng);
        if (i > j) std::swap(i, j);
        if (i == j) j = i + 1 < narrow.size() ? i + 1 : i - 1;
        x = std::min(narrow[i], narrow[j]), w = std::abs(narrow[j] - narrow[i]);
    }
    const int64_t y0 = std::min(o.y + sign * (x - o.x) / m, o.y + sign * (x + w - o.x) / m) - 3;
    const int64_t y1 = std::max(h0.y + sign * (x - h0.x) / m, h0.y + sign * (x + w - h0.x) / m) + 3;
    Path other = box(x, y0, x + w, y1);
    if (rng() % 2) {
        for (Path* p : {&shell, &hole, &other})
            for (Q& q : *p) std::swap(q.x, q.y);
    }
    if (twice_area(shell) < 0) shell = reversed(shell);
    if (twice_area(hole) > 0) hole = reversed(hole);
    if (twice_area(other) < 0) other = reversed(other);
    return {polygon_text(g, {shell, hole}), polygon_text(g, {other})};
}

/* A simple line out along a thin direction and back to a point 0.75 to 2.5 units beside its
 * start, against a box across its turn or a thin triangle along it. */
Pair line_doubling_back(const Grid& g, std::mt19937& rng)
{
    const Direction d = thin_direction(rng);
    std::uniform_int_distribution<int64_t> len(8, 60), pick(0, 1);
    const int64_t n = len(rng);
    const Q o = {base(g), base(g)};
    const Q tip = at(o, d, n, 0);
    const Path line = {o, tip, at(o, d, 0, beside(d, rng))};
    std::uniform_int_distribution<int64_t> cut(1, std::max<int64_t>(1, n / 3)), size(1, 2 * n);
    const Q near = at(o, d, n - cut(rng), 0);
    if (pick(rng) == 0) {
        Path b = box(std::min(near.x, tip.x) - size(rng), std::min(near.y, tip.y) - size(rng),
                     std::max(near.x, tip.x) + size(rng), std::max(near.y, tip.y) + size(rng));
        return {line_text(g, line), polygon_text(g, {b})};
    }
    Path t = closed({o, at(o, d, n, 0), at(o, d, 0, beside(d, rng))});
    if (twice_area(t) < 0) t = reversed(t);
    return {line_text(g, line), polygon_text(g, {t})};
}

using Family = Pair (*)(const Grid&, std::mt19937&);
struct NamedFamily {
    const char* name;
    Family make;
};
const NamedFamily kFamilies[] = {
    {"thin triangles", thin_triangles},
    {"holes near shells", hole_near_shell},
    {"bands between holes and shells", hole_band},
    {"lines doubling back", line_doubling_back},
};

/* Vertices of a GEOS geometry. */
int vertices(GEOSContextHandle_t h, const GEOSGeometry* g) { return g ? GEOSGetNumCoordinates_r(h, g) : 0; }

double measure_of(GEOSContextHandle_t h, const GEOSGeometry* g, int d)
{
    double v = 0;
    if (!g) return 0;
    if (d == 2) GEOSArea_r(h, g, &v);
    if (d == 1) GEOSLength_r(h, g, &v);
    if (d == 0) v = GEOSGetNumGeometries_r(h, g);
    return v;
}

/* Faults of our answer whatever GEOS answers: unreadable or invalid as written, a point given
 * twice, or a stretch given twice in the intersection of areas; "" when none. */
std::string fault(const Geos& geos, const Grid& g, SgShape* ours, bool areas_only)
{
    const GEOSContextHandle_t h = geos.h();
    const int d = ours->entity == SG_ENTITY_NIL ? -1 : dimension_of(ours);
    if (d < 0) return "";
    const std::string text = text_of(ours);
    const Geos::Geom mine = geos.read(text);
    if (!mine.g) return "unreadable result " + text;
    if (d > 0 && !GEOSisValid_r(h, mine.g)) return "invalid result " + text;
    const Geos::Geom dissolved = {h, of_dimension(h, mine.g, d)};
    if (d == 0 && GEOSGetNumGeometries_r(h, mine.g) != GEOSGetNumGeometries_r(h, dissolved.g))
        return "a repeated point: " + text;
    const double unit = 1.0 / static_cast<double>(g.units);
    if (d == 1 && areas_only && measure_of(h, mine.g, 1) > measure_of(h, dissolved.g, 1) + 1e-6 * unit)
        return "a stretch given twice: " + text;
    return "";
}

/* Our answer beside one of GEOS's: "" when they have one dimension and measures within what
 * rounding to the grid explains (a unit along an area's perimeter, two units a vertex along a
 * line), else what differs. */
std::string difference(const Geos& geos, const Grid& g, SgShape* ours, const GEOSGeometry* theirs)
{
    const GEOSContextHandle_t h = geos.h();
    const double unit = 1.0 / static_cast<double>(g.units);
    const int d = top_dimension(h, theirs);
    const int od = ours->entity == SG_ENTITY_NIL ? -1 : dimension_of(ours);
    const std::string text = od < 0 ? "EMPTY" : text_of(ours);
    if (od != d) return "dimension " + std::to_string(od) + ", GEOS " + std::to_string(d) + ": " + text;
    if (d < 0) return "";
    const Geos::Geom mine = geos.read(text);
    const Geos::Geom dissolved = {h, of_dimension(h, mine.g, d)}, want = {h, of_dimension(h, theirs, d)};
    const double m = measure_of(h, dissolved.g, d), t = measure_of(h, want.g, d);
    double tolerance = 0;
    if (d == 2) {
        double perimeter = 0;
        GEOSLength_r(h, want.g, &perimeter);
        tolerance = unit * (perimeter + 4 * unit);
    }
    if (d == 1) tolerance = 2 * unit * (vertices(h, dissolved.g) + vertices(h, want.g));
    if (std::fabs(m - t) > tolerance + 1e-9 * std::max(1.0, t))
        return "measure " + std::to_string(m) + ", GEOS " + std::to_string(t) + ": " + text;
    return "";
}

/* Our line where GEOS keeps a sliver of area no wider than a unit along it: the two ways of
 * rounding part on a band that one collapses and the other keeps. */
bool collapsed_band(const Geos& geos, const Grid& g, SgShape* ours, const GEOSGeometry* theirs)
{
    const GEOSContextHandle_t h = geos.h();
    if (dimension_of(ours) != 1 || top_dimension(h, theirs) != 2) return false;
    const Geos::Geom mine = geos.read(text_of(ours));
    const Geos::Geom areas = {h, of_dimension(h, theirs, 2)};
    const double unit = 1.0 / static_cast<double>(g.units);
    return measure_of(h, areas.g, 2) <= unit * (measure_of(h, mine.g, 1) + unit);
}

/* Nothing, from a difference or symmetric difference of areas, where GEOS on the grid keeps only
 * the lines or points it collapses to and GEOS exact a sliver no wider than a unit along them. */
bool emptied_band(const Geos& geos, const Grid& g, SgShape* ours, const GEOSGeometry* snapped, const GEOSGeometry* exact)
{
    const GEOSContextHandle_t h = geos.h();
    if (ours->entity != SG_ENTITY_NIL || top_dimension(h, snapped) == 2) return false;
    const Geos::Geom lines = {h, of_dimension(h, snapped, 1)}, areas = {h, of_dimension(h, exact, 2)};
    const double unit = 1.0 / static_cast<double>(g.units);
    return measure_of(h, areas.g, 2) <= unit * (measure_of(h, lines.g, 1) + unit);
}

struct Tally {
    int compared = 0, failures = 0, collapsed = 0, unstable = 0;
};

std::string wkt_of(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    if (!g) return "(none)";
    char* t = GEOSGeomToWKT_r(h, g);
    const std::string text = t ? t : "";
    GEOSFree_r(h, t);
    return text;
}

/* Whether GEOS's snap rounding on the grid leaves an operand as it is: GEOS would otherwise
 * overlay another shape than ours. */
bool snap_stable(GEOSContextHandle_t h, const GEOSGeometry* g, double grid)
{
    /* (the union of a shape with itself: GEOS's unary union leaves a lone polygon unsnapped) */
    const Geos::Geom exact = {h, GEOSUnaryUnion_r(h, g)}, snapped = {h, GEOSUnionPrec_r(h, g, g, grid)};
    return exact.g && snapped.g && GEOSEquals_r(h, exact.g, snapped.g) == 1;
}

/* Every operation both libraries answer, on one pair on one grid, beside GEOS on that grid. */
void compare_on_grid(const Geos& geos, const Grid& g, const Pair& p, Tally& tally)
{
    const GEOSContextHandle_t h = geos.h();
    SgStatus sa = SG_SUCCESS, sb = SG_SUCCESS;
    ShapePtr a0 = grid_wkt(g, p.a, &sa), b0 = grid_wkt(g, p.b, &sb);
    const Geos::Geom ga = geos.read(p.a), gb = geos.read(p.b);
    ASSERT_TRUE(ga.g && gb.g) << p.a << "\n" << p.b;
    if (!GEOSisValid_r(h, ga.g) || !GEOSisValid_r(h, gb.g)) return;
    const double grid = 1.0 / static_cast<double>(g.units);
    if (!snap_stable(h, ga.g, grid) || !snap_stable(h, gb.g, grid)) {
        ++tally.unstable;
        return;
    }
    ASSERT_EQ(sa, SG_SUCCESS) << p.a;
    ASSERT_EQ(sb, SG_SUCCESS) << p.b;
    const int d1 = GEOSGeom_getDimensions_r(h, ga.g), d2 = GEOSGeom_getDimensions_r(h, gb.g);
    for (const Operation& op : kOperations) {
        if (!defined_for(op, d1, d2)) continue;
        SgStatus st = SG_SUCCESS;
        ShapePtr a = grid_wkt(g, p.a, &st), b = grid_wkt(g, p.b, &st), r = grid_shape(g);
        st = op.ours(a.get(), b.get(), r.get());
        const Geos::Geom snapped = {h, op.snapped(h, ga.g, gb.g, grid)}, exact = {h, op.theirs(h, ga.g, gb.g)};
        ++tally.compared;
        const int collapse = top_dimension(h, snapped.g);
        if (d1 == 2 && d2 == 2 && (collapse == 0 || collapse == 1)) ++tally.collapsed;
        /* GEOS's snap rounding and ours differ where a side passes within a unit of a vertex or
           crossing: what one collapses the other may keep as a sliver of area. An answer must
           agree with GEOS on the grid or with GEOS exact. */
        std::string why = st != SG_SUCCESS ? "status " + std::to_string(st) : fault(geos, g, r.get(), d1 == 2 && d2 == 2);
        const bool left_of_areas = d1 == 2 && d2 == 2 && (op.ours == SgShapeDifference || op.ours == SgShapeSymmetricalDifference);
        if (why.empty() && left_of_areas && r->entity != SG_ENTITY_NIL && dimension_of(r.get()) != 2)
            why = "what is left of areas is not an area: " + text_of(r.get());
        if (why.empty()) {
            const std::string off = difference(geos, g, r.get(), snapped.g);
            if (!off.empty() && !difference(geos, g, r.get(), exact.g).empty() &&
                !collapsed_band(geos, g, r.get(), snapped.g) && !(left_of_areas && emptied_band(geos, g, r.get(), snapped.g, exact.g)))
                why = off + " (and GEOS exact)";
        }
        if (why.empty()) continue;
        ++tally.failures;
        ADD_FAILURE() << g.name << ", " << op.name << ": " << why << "\n  " << p.a << "\n  " << p.b << "\n  GEOS "
                      << wkt_of(h, snapped.g) << ", exact " << wkt_of(h, exact.g);
    }
}

/* Configurations that answered a repeated point, an error, a spike or a lost area, with the
 * answer of one operation (GEOS's on the grid, as we write it) where it is known; each beside
 * GEOS in every operation, both ways round. The operands are written as they are stored. */
TEST(SliverOverlay, KnownCases)
{
    const Grid &unit = kGrids[0], &fine = kGrids[2];
    struct Known {
        const char* what;
        const Grid& grid;
        const char *a, *b;
        Op op;
        const char* answer; /* null: GEOS's alone */
    } const cases[] = {
        {"a thin triangle cut near its tip (was the crossing point twice)", fine,
         "POLYGON ((10 10, 100 10, 10 10.0000003, 10 10))", "POLYGON ((90 0, 200 0, 200 200, 90 200, 90 0))",
         intersection, "LINESTRING ( 90.0 10.0, 100.0 10.0)"},
        {"the same on a grid of one unit", unit, "POLYGON ((0 0, 10 0, 0 1, 0 0))",
         "POLYGON ((9 -1, 20 -1, 20 1, 9 1, 9 -1))", intersection, "LINESTRING ( 9.0 0.0, 10.0 0.0)"},
        {"a band between a hole and its shell cut by a box (was the crossing points twice)", unit,
         "POLYGON ((0 0, 200 2, 200 100, 0 100, 0 0), (20 1, 70 50, 120 2, 20 1))",
         "POLYGON ((50 -5, 69 -5, 69 5, 50 5, 50 -5))", intersection, "LINESTRING ( 50.0 1.0, 69.0 1.0)"},
        {"a simple line out and nearly back cut across its turn (was refused as self-intersecting)", fine,
         "LINESTRING (10 10, 100 10, 10 10.0000003)", "POLYGON ((90 0, 200 0, 200 200, 90 200, 90 0))",
         intersection, "LINESTRING ( 90.0 10.0, 100.0 10.0, 90.0 10.0)"},
        {"a triangle's tip in the notch between two prongs: crossings rounded onto the tip's sides "
         "(was a spike out to the tip and back)",
         unit, "POLYGON ((-4 -6, -1 -15, 0 -8, 1 -15, 8 -5, -4 -6))", "POLYGON ((-1 -7, 0 -14, 1 -4, -1 -7))",
         intersection, "POLYGON (( -1.0 -7.0, 0.0 -11.0, 0.0 -10.0, 1.0 -6.0, 0.0 -6.0, -1.0 -7.0))"},
        {"two bands under a unit wide between a shell and a hole touching it, meeting at that vertex, "
         "cut by a box (was one band's line twice, the other's lost)",
         unit, "POLYGON ((10 10, 100 10, 100 100, 10 100, 10 10), (10 10, 11 90, 90 90, 90 11, 10 10))",
         "POLYGON ((10 30, 10 0, 30 10, 30 30, 10 30))", intersection, "LINESTRING ( 10.0 30.0, 10.0 10.0, 30.0 10.0)"},
        {"parts touching at a vertex, whose union has a hole touching its shell there (was the hole alone)",
         unit, "MULTIPOLYGON (((-41 5, -18 11, -24 3, 102 -14, 43 96, -41 5)), ((-41 5, -35 -14, -24 3, -41 5)))",
         "MULTIPOLYGON (((-36 19, -35 -13, 102 -15, 31 2, 18 -4, 20 5, -36 19)), ((20 5, 31 2, 48 11, 44 96, 20 5)))",
         SgShapeUnion, nullptr},
        {"a polygon whose hole touches its shell and its copy moved three units (their union was a sliver)",
         fine,
         "MULTIPOLYGON (((-0.0000319 0.00002, -0.0000129 0.000002, -0.0000213 0.0000004, -0.0000086 -0.0000138, "
         "-0.0000162 -0.000042, -0.0000068 -0.0000182, -0.0000025 -0.0000208, 0.0000145 -0.0000148, "
         "0.0000316 -0.0000076, -0.000006 0.0000087, -0.0000124 0.0000038, -0.0000319 0.00002)), "
         "((-0.0000319 0.00002, -0.000006 0.0000087, 0.0000002 0.0000135, -0.0000319 0.00002)))",
         "MULTIPOLYGON (((-0.0000322 0.00002, -0.0000132 0.000002, -0.0000216 0.0000004, -0.0000089 -0.0000138, "
         "-0.0000165 -0.000042, -0.0000071 -0.0000182, -0.0000028 -0.0000208, 0.0000142 -0.0000148, "
         "0.0000313 -0.0000076, -0.0000063 0.0000087, -0.0000127 0.0000038, -0.0000322 0.00002)), "
         "((-0.0000322 0.00002, -0.0000063 0.0000087, -0.0000001 0.0000135, -0.0000322 0.00002)))",
         SgShapeUnion, nullptr},
    };
    Geos geos;
    for (const Known& c : cases) {
        SCOPED_TRACE(c.what);
        Tally tally;
        compare_on_grid(geos, c.grid, {c.a, c.b}, tally);
        compare_on_grid(geos, c.grid, {c.b, c.a}, tally);
        EXPECT_GT(tally.compared, 0);
        if (!c.answer) continue;
        SgStatus st = SG_SUCCESS;
        ShapePtr a = grid_wkt(c.grid, c.a, &st), b = grid_wkt(c.grid, c.b, &st), r = grid_shape(c.grid);
        ASSERT_EQ(c.op(a.get(), b.get(), r.get()), SG_SUCCESS);
        EXPECT_EQ(text_of(r.get()), c.answer);
    }
}

const int kPairs = getenv("SLIVER_PAIRS") ? atoi(getenv("SLIVER_PAIRS")) : 60;

/* Every family on every grid, pairs both ways round; a tally per family and grid. */
void compare_families(int pairs, unsigned seed)
{
    Geos geos;
    for (const Grid& g : kGrids) {
        for (const NamedFamily& f : kFamilies) {
            SCOPED_TRACE(std::string(g.name) + ", " + f.name);
            std::mt19937 rng(seed + static_cast<unsigned>(g.digits));
            Tally tally;
            for (int t = 0; t < pairs && tally.failures < 20; ++t) {
                const Pair p = f.make(g, rng);
                compare_on_grid(geos, g, p, tally);
                compare_on_grid(geos, g, {p.b, p.a}, tally);
            }
            EXPECT_LT(tally.unstable, pairs / 10);
            printf("%s, %s: %d results compared, %d overlays of areas collapsed, %d pairs GEOS would snap\n",
                   g.name, f.name, tally.compared, tally.collapsed, tally.unstable);
        }
    }
}

TEST(SliverOverlay, GeneratedSliversMatchGeosOnEachGrid) { compare_families(kPairs, 4099); }

/* With SGMAXRESOVERLAY set the engines work on the finest grid and a sliver collapses only when
 * its results come back to the storage grid: it answers the same. */
TEST(SliverOverlay, GeneratedSliversMatchGeosFromTheFinestGrid)
{
    struct FinestGrid {
        FinestGrid() { setenv(SG_ENV_MAX_RESOLUTION, "1", 1); }
        ~FinestGrid() { unsetenv(SG_ENV_MAX_RESOLUTION); }
    } finest;
    compare_families(kPairs / 3, 4111);
}

} // namespace
