// Geographic extent operations: emptiness, point tests, area and measure, world test,
// and the intersection and containment of two extents. Every operation first converts
// an extent to radians about Greenwich (west and east reduced to -pi..pi, so an extent
// crossing the date line has west > east) and splits a crossing extent into two
// longitude intervals, one shifted by a turn, before comparing.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

// Answers questions about longitude-latitude boxes, each held in its own angular unit and prime
// meridian. Point tests and set operations convert through radians() before comparing; area and
// measure take widths from the raw bounds, since a shift of meridian leaves a width unchanged.
// Intersection and containment share combine(), which is told how strict to be about touching
// edges; containment first rules out pairs by their kind. No state is kept between calls.
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84E2 = 0.006694379990141317;

// Radians about Greenwich. Latitudes are only scaled, so south <= north holds only if the caller's
// extent had it.
struct Box {
    double west, south, east, north;
};

struct Interval {
    double lo, hi;
};

// Null and a NaN west both mean empty; the other bounds are not looked at. It has to run before
// radians(), which dereferences the pointer.
bool empty(const qo_gcs_extent* e) { return !e || std::isnan(e->west); }

// Prime meridians are in degrees whatever the extent's angular_factor is.
double pm_radians(double pm) { return pm * kPi / 180.0; }

Box radians(const qo_gcs_extent* e)
{
    const double pm = pm_radians(e->central_meridian), f = e->angular_factor;
    // The meridian is added before the reduction: west 170 with central meridian 20 gives 190,
    // then -170 degrees.
    return {qo_delta(e->west * f + pm), e->south * f, qo_delta(e->east * f + pm), e->north * f};
}

int intervals(const Box& b, Interval* out)
{
    if (b.west <= b.east) {
        out[0] = {b.west, b.east};
        return 1;
    }
    // Both copies are needed to meet a plain box at either end: 170..-170 becomes -190..-170 and
    // 170..190 degrees.
    out[0] = {b.west - kTwoPi, b.east};
    out[1] = {b.west, b.east + kTwoPi};
    return 2;
}

// Longitudes equal, -pi and pi counting as one.
bool same_lon(double x, double y) { return eq(x, y) || (eq(std::fabs(x), kPi) && eq(std::fabs(y), kPi)); }

// The kind of an extent for containment.
enum class Kind { Area, Point, Parallel, Meridian };

struct Rules {
    bool strict_lat;  // latitude ranges must overlap, not only touch
    bool strict_lon;  // longitude intervals likewise
};

// Intersection pieces of a and b written to out in a's frame; the result code.
int combine(const qo_gcs_extent* ea, const Box& a, const Box& b, const Rules& rules, qo_gcs_extent* out)
{
    if (rules.strict_lat ? (a.south >= b.north || b.south >= a.north) : (a.south > b.north || b.south > a.north))
        return 0;
    // As the ranges are known to meet, this picks the larger south and the smaller north, provided
    // south <= north in both boxes.
    const double low = (b.south <= a.south && a.south <= b.north) ? a.south : b.south;
    const double high = (b.south <= a.north && a.north <= b.north) ? a.north : b.north;
    Interval ia[2], ib[2];
    const int na = intervals(a, ia), nb = intervals(b, ib);
    Interval pieces[2];
    int np = 0;
    bool met = false;
    for (int i = 0; i < na; ++i) {
        for (int j = 0; j < nb; ++j) {
            const double lo = std::fmax(ia[i].lo, ib[j].lo), hi = std::fmin(ia[i].hi, ib[j].hi);
            if (rules.strict_lon ? !(lo < hi) : !(lo <= hi))
                continue;
            met = true;
            const Interval p{qo_delta(lo), qo_delta(hi)};
            bool placed = false;
            // Two crossing extents meet twice, once per copy, and reduction makes those pieces
            // equal. Pieces that share an end are joined: the whole circle against 170..-170 gives
            // -180..-170 and 170..180, which become one piece 170..-170.
            for (int k = 0; k < np && !placed; ++k) {
                if (same_lon(p.lo, pieces[k].lo) && same_lon(p.hi, pieces[k].hi)) {
                    placed = true;  // the same piece again
                } else if (same_lon(p.lo, pieces[k].hi)) {
                    pieces[k].hi = p.hi;
                    placed = true;
                } else if (same_lon(p.hi, pieces[k].lo)) {
                    pieces[k].lo = p.lo;
                    placed = true;
                }
            }
            if (!placed && np < 2)
                pieces[np++] = p;
        }
    }
    if (!met)
        return 0;
    const double pm = pm_radians(ea->central_meridian), f = ea->angular_factor;
    // Signed on purpose: for a = 170..-170 inside b the piece gives -340, the same as a.east -
    // a.west, so full cover is recognised across the date line too.
    double width = 0.0;
    for (int k = 0; k < np; ++k) {
        width += pieces[k].hi - pieces[k].lo;
        out[k] = {qo_delta(pieces[k].lo - pm) / f, qo_delta(low) / f, qo_delta(pieces[k].hi - pm) / f,
                  qo_delta(high) / f, ea->central_meridian, f};
    }
    const bool lat_inside = b.south <= a.south && a.south <= b.north && b.south <= a.north && a.north <= b.north;
    if (lat_inside && eq(width, a.east - a.west))
        return 4;
    // Two pieces remain when the overlap is split, as for -170..170 against 160..-160: -170..-160
    // and 160..170.
    return np == 2 ? 2 : (np == 1 ? 3 : 0);
}

Kind kind_of(const qo_gcs_extent* e, const Box& b)
{
    // The radius is arbitrary, as only zero or non-zero matters here. With no area, equal
    // latitudes leave a point or a parallel, and otherwise a meridian.
    if (qo_gcs_extent_area(e, 1000000.0, 0.0) != 0.0)
        return Kind::Area;
    const bool same_lat = b.south == b.north, same_lon_ = b.west == b.east;
    if (same_lat && same_lon_)
        return Kind::Point;
    if (same_lat)
        return Kind::Parallel;
    return Kind::Meridian;
}

// Longitudes spanning more than a turn before reduction become the whole circle.
Box containment_box(const qo_gcs_extent* e)
{
    Box b = radians(e);
    // Without this, -200..200 would reduce to 160..-160, a box only 40 degrees wide.
    if ((e->east - e->west) * e->angular_factor > kTwoPi) {
        b.west = -kPi;
        b.east = kPi;
    }
    return b;
}

}  // namespace

extern "C" {

int qo_gcs_extent_is_empty(const qo_gcs_extent* e)
{
    return empty(e) ? 1 : 0;
}

int qo_gcs_extent_inside(const qo_gcs_extent* e, double lon, double lat, double factor, double pm)
{
    if (empty(e))
        return 0;
    const Box b = radians(e);
    const double x = qo_delta(lon * factor + pm_radians(pm)), y = lat * factor;
    // A crossing box needs only one of the two bounds to hold: 175 passes 170..-170 by the west
    // bound alone.
    const bool lon_ok = b.west <= b.east ? (b.west <= x && x <= b.east) : (x >= b.west || x <= b.east);
    const bool lat_ok = std::fmin(b.south, b.north) <= y && y <= std::fmax(b.south, b.north);
    return lon_ok && lat_ok ? 1 : 0;
}

// Answers 0 outside, 1 on an edge, 3 on a corner, 4 in the interior. The outside test is exact;
// the tolerance of eq only sorts points that passed it.
int qo_gcs_extent_relation(const qo_gcs_extent* e, double lon, double lat, double factor, double pm)
{
    if (empty(e))
        return 0;
    const Box b = radians(e);
    const double x = qo_delta(lon * factor + pm_radians(pm)), y = lat * factor;
    const bool lon_ok = b.west <= b.east ? (b.west <= x && x <= b.east) : (x >= b.west || x <= b.east);
    if (!(b.south <= y && y <= b.north) || !lon_ok)
        return 0;
    const bool w = eq(x, b.west), s = eq(y, b.south), ea = eq(x, b.east), n = eq(y, b.north);
    if (!w && !s && !ea && !n)
        return 4;
    if ((w && (s || n)) || (ea && (s || n)))
        return 3;
    return 1;
}

double qo_gcs_extent_area(const qo_gcs_extent* e, double a, double e2)
{
    if (empty(e))
        return 0.0;
    const double f = e->angular_factor;
    double width = f * e->east - f * e->west;
    // 170..-170 gives -340, and one turn makes it 20 degrees.
    if (width < 0.0)
        width += kTwoPi;
    return qo_lune_surface_area(a, e2, e->south * f, e->north * f, width);
}

double qo_gcs_extent_area_wgs1984(const qo_gcs_extent* e)
{
    return qo_gcs_extent_area(e, kWgs84A, kWgs84E2);
}

// Falls back from area to length for flat extents: the arc along a parallel or along a meridian,
// and 0 for a point. The unit is therefore that of a, squared only when there is an area.
double qo_gcs_extent_measure(const qo_gcs_extent* e, double a, double e2)
{
    if (empty(e))
        return 0.0;
    const double area = qo_gcs_extent_area(e, a, e2);
    if (area != 0.0)
        return area;  // NaN included
    const double f = e->angular_factor;
    const double w = qo_delta(f * e->west), ea = qo_delta(f * e->east);
    const double south = e->south * f, north = e->north * f;
    if (south == north) {
        if (w == ea)
            return 0.0;
        double width = f * e->east - f * e->west;
        if (width < 0.0)
            width += kTwoPi;
        // The parallel's radius is the prime vertical radius times cos(latitude).
        return qo_n(a, e2, north) * std::cos(north) * width;
    }
    if (w == ea)
        return qo_q(a, e2, north) - qo_q(a, e2, south);
    return 0.0;
}

double qo_gcs_extent_measure_wgs1984(const qo_gcs_extent* e)
{
    return qo_gcs_extent_measure(e, kWgs84A, kWgs84E2);
}

int qo_gcs_extent_is_world(const qo_gcs_extent* e)
{
    if (empty(e))
        return 0;
    const Box b = radians(e);
    return eq(b.south, -kHalfPi) && eq(b.north, kHalfPi) && eq(b.east - b.west, kTwoPi) ? 1 : 0;
}

// Answers 0 for no overlap, 1 if an input is empty, 2 or 3 for two pieces or one, 4 if a lies
// wholly in b. A shared edge counts as overlap. A non-null out needs room for two extents.
int qo_gcs_extent_intersect(const qo_gcs_extent* a, const qo_gcs_extent* b, qo_gcs_extent* out)
{
    qo_gcs_extent scratch[2];
    if (!out)
        out = scratch;
    // Cleared before a and b are read, so out must not alias either.
    qo_gcs_extent_clear(&out[0]);
    qo_gcs_extent_clear(&out[1]);
    if (empty(a) || empty(b))
        return 1;
    return combine(a, radians(a), radians(b), Rules{false, false}, out);
}

int qo_gcs_extent_containment(const qo_gcs_extent* a, const qo_gcs_extent* b, qo_gcs_extent* out)
{
    qo_gcs_extent scratch[2];
    if (!out)
        out = scratch;
    qo_gcs_extent_clear(&out[0]);
    qo_gcs_extent_clear(&out[1]);
    if (empty(a) || empty(b))
        return 1;
    const Box ba = containment_box(a), bb = containment_box(b);
    const Kind ka = kind_of(a, ba), kb = kind_of(b, bb);
    // An extent cannot lie in one of lower dimension, nor a meridian in a parallel or the reverse.
    // A point passes on to the comparison.
    if (ka == Kind::Area && kb != Kind::Area)
        return 0;
    if (ka == Kind::Meridian && (kb == Kind::Parallel || kb == Kind::Point))
        return 0;
    if (ka == Kind::Parallel && (kb == Kind::Meridian || kb == Kind::Point))
        return 0;
    // Strict only along directions in which a has length. A meridian has lo == hi, so a strict
    // longitude test would reject it everywhere, while an area merely touching b's edge must give
    // 0.
    const Rules rules{ka == Kind::Area || ka == Kind::Meridian, ka == Kind::Area || ka == Kind::Parallel};
    return combine(a, ba, bb, rules, out);
}

}  // extern "C"
