// Distance search between two shapes, planar or geodesic on the spheroid of a geographic system.
// Planar distances are kept squared until the end; every level of the nested search (shell
// envelope, chain box group, chain, segment) is pruned by a box distance against the running
// best (geodesic: a bound on where the box's segments may run on the spheroid, round the
// antimeridian and past their ends' latitudes), crossing chains are found by the merge walk
// before any point distance is taken, and every loop ends as soon as the best reaches 0. A planar point to segment distance is taken to
// the foot of the perpendicular brought to the grid; a geodesic one to the foot found by
// shrinking the segment around it (the angles at its ends tell on which side the foot lies), or,
// for a segment along a parallel, to the arc's point on the point's meridian or its nearer end.
// Between two geodesic segments that do not cross, the least distance has an end of one of them
// as one of its ends (on a surface of positive curvature two geodesics draw together on either
// side of a common perpendicular, so it is never their nearest approach), and the ends'
// distances to the other segment find it; a segment along a parallel curves, and a geodesic
// bulging toward it comes nearest at its vertex, which is tried besides the ends. Where segments
// cross on the spheroid only, that crossing is not taken as distance 0: 0 comes from the
// crossing test on the map. Inside a pair of chains (or a chain or point set and a point set) a
// geodesic search solves only the pairs of points and segments whose bounds in space
// (sg_chord_tree.h) may beat the best, nearest first, so that long smooth lines, each one chain,
// cost about as much as their length; the answer is that of measuring every pair.
#include "shape/kernel/sg_distance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_tolerance.h"
#include "shape/kernel/sg_chain_sweep.h"
#include "shape/kernel/sg_chord_tree.h"
#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace {

constexpr double kFar = 1e107;

int base_type(const SgShape* s) { return s->entity & 0xff; }
bool is_staged_type(int t) { return t == SG_ENTITY_LINE || t == SG_ENTITY_SIMPLE_LINE || t == SG_ENTITY_AREA; }

double sq(double v) { return v * v; }

double ppdist(const SgSimpleIntPoint& p, const SgSimpleIntPoint& q)
{
    return sq(static_cast<double>(p.x - q.x)) + sq(static_cast<double>(p.y - q.y));
}

// Squared distance between two boxes; 0 when they overlap or touch.
double windist(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    const int64_t dx = std::max({a.minx - b.maxx, b.minx - a.maxx, int64_t{0}});
    const int64_t dy = std::max({a.miny - b.maxy, b.miny - a.maxy, int64_t{0}});
    return sq(static_cast<double>(dx)) + sq(static_cast<double>(dy));
}

SgIntEnvelope segment_box(const SgSimpleIntPoint* s)
{
    return {std::min(s[0].x, s[1].x), std::min(s[0].y, s[1].y), std::max(s[0].x, s[1].x),
            std::max(s[0].y, s[1].y)};
}

// Box of a monotone chain: the box of its two end points.
SgIntEnvelope chain_box(const SgStagedPath& c)
{
    const SgSimpleIntPoint& a = *c.first_point;
    const SgSimpleIntPoint& b = *c.last_point;
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Squared distance from p to the segment's box (0 inside it).
double psroughdist(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& p)
{
    return windist(segment_box(seg), SgIntEnvelope{p.x, p.y, p.x, p.y});
}

// Library tolerance test: u = v, or |u - v| <= ((|u| + |v|) / 2 + 1) t.
bool near(double u, double v, double t) { return u == v || std::fabs(u - v) <= ((std::fabs(u) + std::fabs(v)) / 2.0 + 1.0) * t; }

constexpr double kTol = 3.552713678800501e-15;  // 2^-48
constexpr double kRightAngleTol = 1e-6;  // a foot off by e radians adds about d e^2 / 2
constexpr double kFootDistanceTol = 1e-6;
constexpr int kFootPasses = 200;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// Angle between two azimuths, folded into [0, pi].
double angle_between(double az1, double az2)
{
    const double d = std::fabs(az1 - az2);
    return d >= kPi ? 2.0 * kPi - d : d;
}

struct LonLat {
    double lam, phi;
};

// How far the library's geodesic solutions and the chords in space may be off, relative to the
// spheroid's axis and to the distance: 6 mm on the Earth, many times the solutions' own error.
constexpr double kChordSlack = 1e-9;
// Chains of fewer segments get their chord run before the bound on the spheroid is tried.
constexpr ptrdiff_t kShortChain = 16;

struct Search {
    SgProximityContext* ctx = nullptr;
    const SgCoordRef* coordref = nullptr;  // shape 1's, for geodesic searches
    double best = kFar;
    size_t steps = 0;     // questions to the cancel probe are asked by this count
    bool stopped = false; // the probe said stop

    // 1 (and stopped from then on) when the cancel probe says stop at this step.
    bool ask(size_t every)
    {
        if (!stopped && SgsCancelAt(++steps, every)) stopped = true;
        return stopped;
    }
    bool going() const { return best > 0 && !stopped; }

    // Geodesic searches: the chord runs of the chains met so far, per staged shape (slot 0 for
    // shape 1's, 1 for shape 2's, indexed by chain), and of a point set; a null entry that was
    // tried holds a run that cannot be bounded (a latitude past a pole) or no memory.
    struct RunCache {
        std::vector<std::unique_ptr<sgk::ChordRun>> runs;
        std::vector<uint8_t> tried;
    };
    RunCache chain_runs[2];
    std::unique_ptr<sgk::ChordRun> point_runs[2];
    std::vector<sgk::ChordPair> heap;

    const sgk::ChordRun* chain_run(int slot, const SgStagedShape& t, const SgStagedPath& c);
    // Whether a chain's run is made already or cheap to make (a short chain).
    bool run_at_hand(int slot, const SgStagedShape& t, const SgStagedPath& c) const
    {
        const RunCache& cache = chain_runs[slot];
        const auto index = static_cast<size_t>(&c - t.chains_first);
        return c.last_point - c.first_point < kShortChain || (index < cache.tried.size() && cache.tried[index]);
    }
    const sgk::ChordRun* point_run(int slot, const SgShape* m);
    bool fill_run(sgk::ChordRun& r);
    double segment_reach(LonLat a, LonLat b, const double* pa, const double* pb) const;
    // Whether a lower bound of a distance may still beat the best: the bound, less what the
    // geodesic solutions and the chords may be off by, lies below it.
    bool may_beat(double bound) const
    {
        return bound - (kChordSlack * ctx->semi_major_axis + kChordSlack * bound) < best;
    }
    bool chord_search(const sgk::ChordRun& r1, const sgk::ChordRun& r2);
    bool chord_items(const sgk::ChordRun& r1, int32_t i, const sgk::ChordRun& r2, int32_t j);

    bool geodesic() const { return ctx->geodesic != 0; }

    // Plane coordinates (longitude, latitude in the angular unit) of a point.
    SgSimplePoint plane(const SgSimpleIntPoint& p) const
    {
        SgSimplePoint out{};
        SgsSimplePointsToPlane(coordref, 1, 0, &p, nullptr, nullptr, &out, nullptr, nullptr);
        return out;
    }
    LonLat radians(const SgSimplePoint& p) const { return {p.x * ctx->angular_factor, p.y * ctx->angular_factor}; }
    double geo_distance(int type, LonLat p, LonLat q, double* az12 = nullptr, double* az21 = nullptr) const
    {
        double d = 0.0;
        qo_geodetic_distance(&d, az12, az21, type, ctx->semi_major_axis, ctx->eccentricity_squared, p.lam, p.phi,
                             q.lam, q.phi);
        return d;
    }

    double ppdist_lu(const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) const
    {
        if (p.x == q.x && p.y == q.y) return 0.0;
        return geo_distance(0, radians(plane(p)), radians(plane(q)));
    }
    double psdist_lu(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& point, bool perpendicular_only) const;
    double geodesic_dist(LonLat p, LonLat a, LonLat b, bool perpendicular_only) const;
    double parallel_dist(LonLat p, LonLat a, LonLat b, bool perpendicular_only) const;
    double vertex_to_parallel(const SgSimpleIntPoint* geodesic, const SgSimpleIntPoint* parallel) const;
    // Longitudes and latitudes (radians) that a box's points may take; whole: anywhere.
    struct Region {
        double lam_lo, lam_hi, phi_lo, phi_hi;
        bool whole;
    };
    Region region(const SgIntEnvelope& b, bool segments) const;
    double region_bound(const Region& r1, const Region& r2) const;

    double pp(const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) const
    {
        return geodesic() ? ppdist_lu(p, q) : ppdist(p, q);
    }
    // Lower bound of the distance between what two boxes hold: segments, or (win_points)
    // segments and points.
    double win(const SgIntEnvelope& a, const SgIntEnvelope& b) const
    {
        return geodesic() ? region_bound(region(a, true), region(b, true)) : windist(a, b);
    }
    double win_points(const SgIntEnvelope& a, const SgIntEnvelope& points) const
    {
        return geodesic() ? region_bound(region(a, true), region(points, false)) : windist(a, points);
    }
    double rough(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& p) const
    {
        return geodesic() ? 0.0 : psroughdist(seg, p);
    }
    // Squared distance from p to the grid foot of its perpendicular on seg when the foot lies
    // within the segment's box; otherwise the context's distance field (no improvement).
    double psperpdist(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& p) const
    {
        if (geodesic()) return psdist_lu(seg, p, true);
        SgSimpleIntPoint foot{};
        if (!SgsPerp(seg, &p, &foot)) return ctx->distance;
        return ppdist(p, foot);
    }
    void point_to_segment(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& p)
    {
        if (rough(seg, p) < best) best = std::min(best, psperpdist(seg, p));
    }
    // Geodesic search: the nearest approach of two segments away from both their ends, where
    // one runs along a parallel and the other is a geodesic whose ends both lie on one side of
    // it (vertex_to_parallel).
    void segment_to_segment(const SgSimpleIntPoint* g1, const SgSimpleIntPoint* g2)
    {
        const bool parallel1 = g1[0].y == g1[1].y, parallel2 = g2[0].y == g2[1].y;
        if (parallel1 == parallel2) return;
        const SgSimpleIntPoint* geodesic = parallel1 ? g2 : g1;
        const int64_t y = parallel1 ? g1[0].y : g2[0].y;
        if ((geodesic[0].y < y) != (geodesic[1].y < y) || geodesic[0].y == y || geodesic[1].y == y) return;
        best = std::min(best, vertex_to_parallel(geodesic, parallel1 ? g1 : g2));
    }
};

// Geodesic distance from a point to a segment whose ends share a latitude, which runs along
// that parallel the shorter way round from A to B (as the loxodrome between them does). The
// geodesic distance from P to a point of a parallel grows with their difference in longitude
// (up to a half turn), so the nearest point of the arc is the one on P's meridian when the arc's
// longitudes include P's, else the end nearer in longitude. With perpendicular_only, an end gives
// no answer (the context's distance field), since the end points are measured apart.
double Search::parallel_dist(LonLat p, LonLat a, LonLat b, bool perpendicular_only) const
{
    const double span = qo_delta(b.lam - a.lam), to_p = qo_delta(p.lam - a.lam);
    const bool inside = span >= 0.0 ? to_p >= 0.0 && to_p <= span : to_p <= 0.0 && to_p >= span;
    if (inside) return geo_distance(0, p, LonLat{p.lam, a.phi});
    if (perpendicular_only) return ctx->distance;
    return std::min(geo_distance(0, p, a), geo_distance(0, p, b));
}

// Geodesic distance from a point to a segment (along the parallel when its ends share a
// latitude: parallel_dist). The angles at both ends between the segment and the direction to
// the point tell whether the nearest point is an end; otherwise a trial foot F divides the
// segment in the ratio of the cotangents of those angles, and the angle at F decides which half
// keeps the foot, until the distance to F settles (geodesic_dist). With perpendicular_only, ends
// beyond a right angle give no answer (the context's distance field), since the end points are
// measured apart.
double Search::psdist_lu(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& point, bool perpendicular_only) const
{
    const SgSimplePoint P = plane(point), A0 = plane(seg[0]), B0 = plane(seg[1]);
    const auto same = [](SgSimplePoint u, SgSimplePoint v) { return near(u.x, v.x, kTol) && near(u.y, v.y, kTol); };
    if (same(P, A0) || same(P, B0)) return 0.0;
    if (same(A0, B0)) return ppdist_lu(point, seg[0]);
    const auto strictly_between = [](double v, double e1, double e2) {
        const double lo = std::min(e1, e2), hi = std::max(e1, e2);
        return v > lo && v < hi && !near(v, lo, kTol) && !near(v, hi, kTol);
    };
    if (near(P.x, A0.x, kTol) && near(P.x, B0.x, kTol) && strictly_between(P.y, A0.y, B0.y)) return 0.0;

    const LonLat p = radians(P), a = radians(A0), b = radians(B0);
    if (near(a.phi, b.phi, kTol)) return parallel_dist(p, a, b, perpendicular_only);
    return geodesic_dist(p, a, b, perpendicular_only);
}

// Geodesic distance from P to the geodesic segment from A to B (in radians), by the foot search
// described at psdist_lu.
double Search::geodesic_dist(LonLat p, LonLat a, LonLat b, bool perpendicular_only) const
{
    const double none = ctx->distance;
    // A geodesic segment: its pieces are geodesics too, whatever latitudes their ends share.
    constexpr int type = 0;
    double az_ab = 0.0, az_ba = 0.0, az_ap = 0.0, az_bp = 0.0;
    double d_ab = geo_distance(type, a, b, &az_ab, &az_ba);
    double d_pa = geo_distance(0, a, p, &az_ap);
    double alpha = angle_between(az_ab, az_ap);
    if (near(alpha, kHalfPi, kRightAngleTol)) return d_pa;
    if (alpha > kHalfPi) return perpendicular_only ? none : d_pa;
    double d_pb = geo_distance(0, b, p, &az_bp);
    double beta = angle_between(az_ba, az_bp);
    if (near(beta, kHalfPi, kRightAngleTol)) return d_pb;
    if (beta > kHalfPi) return perpendicular_only ? none : d_pb;
    if (near(alpha, 0.0, kTol) && near(beta, 0.0, kTol)) return 0.0;

    double d_pf = std::min(d_pa, d_pb);
    for (int pass = 0; pass < kFootPasses; ++pass) {
        if (!(alpha < kHalfPi && beta < kHalfPi) || near(alpha, kHalfPi, kTol) || near(beta, kHalfPi, kTol)) return none;
        const double ta = std::tan(kHalfPi - alpha), tb = std::tan(kHalfPi - beta);
        const double d = d_ab * ta / (tb + ta);
        LonLat f{};
        qo_geodetic_coordinate(&f.lam, &f.phi, type, ctx->semi_major_axis, ctx->eccentricity_squared, a.lam, a.phi, d,
                               az_ab);
        double az_fp = 0.0;
        d_pf = geo_distance(0, f, p, &az_fp);
        if (near(d_pf, d_pa, kFootDistanceTol) || near(d_pf, d_pb, kFootDistanceTol)) return d_pf;
        double az_af = 0.0, az_fa = 0.0;
        const double d_af = geo_distance(type, a, f, &az_af, &az_fa);
        const double gamma = angle_between(az_fa, az_fp);
        if (near(gamma, kHalfPi, kRightAngleTol)) return d_pf;
        if (gamma >= kHalfPi || near(gamma, kHalfPi, kTol)) {  // the foot lies between F and B
            a = f, d_pa = d_pf, d_ab -= d_af;
            az_ab = qo_delta(az_fa + kPi);
            alpha = kPi - gamma;
        } else {  // between A and F
            b = f, d_pb = d_pf, d_ab = d_af;
            beta = gamma;
        }
    }
    return d_pf;
}

// Whether two spans of longitude meet, each given by its start and its signed width (less than
// a half turn each way).
bool spans_meet(double start1, double width1, double start2, double width2)
{
    const auto turn = [](double v) {  // v folded into [0, 2 pi)
        const double t = std::fmod(v, 2.0 * kPi);
        return t < 0.0 ? t + 2.0 * kPi : t;
    };
    const double west1 = width1 >= 0.0 ? start1 : start1 + width1, west2 = width2 >= 0.0 ? start2 : start2 + width2;
    return turn(west2 - west1) <= std::fabs(width1) || turn(west1 - west2) <= std::fabs(width2);
}

// Distance between a geodesic segment and a segment along a parallel where it is least away
// from the ends of both: at the geodesic's vertex (its point of extreme latitude, where it runs
// due east or west) when the vertex lies inside the segment, on the side of the parallel from
// which the geodesic bulges toward it, and within the arc's longitudes. A point within those
// longitudes is nearest to the arc's point on its own meridian, so along the geodesic the
// distance to the arc falls with the gap in latitude and is least at that vertex. The answer is
// taken from the arc's point Q on the vertex's meridian to the geodesic: the meridian through Q
// meets the geodesic at a right angle at the vertex, so the foot search from Q ends there, and
// its distance holds where the vertex's own latitude would be read from an ill-conditioned
// arc cosine. Otherwise, or when the geodesic cannot come within the running best of the
// parallel (it bulges no farther than tan(beta') = tan(beta) / cos(w / 2), as Search::region
// tells, and a metre of path gains at most a metre of meridian arc, which is at least
// a (1 - e^2) per radian), the context's distance field (no improvement): the nearest approach
// then has an end of a segment as one of its ends, or the two cross.
double Search::vertex_to_parallel(const SgSimpleIntPoint* geodesic, const SgSimpleIntPoint* parallel) const
{
    const double none = ctx->distance;
    const LonLat a = radians(plane(geodesic[0])), b = radians(plane(geodesic[1]));
    const LonLat c = radians(plane(parallel[0])), d = radians(plane(parallel[1]));
    if (near(a.phi, b.phi, kTol)) return none;  // along a parallel too
    const double phi = c.phi;
    const bool below = a.phi < phi && b.phi < phi, above = a.phi > phi && b.phi > phi;
    if (!below && !above) return none;  // the geodesic reaches the parallel's latitude
    const double span = qo_delta(d.lam - c.lam), geodesic_span = qo_delta(b.lam - a.lam);
    if (!spans_meet(c.lam, span, a.lam, geodesic_span)) return none;
    const double w = std::fabs(geodesic_span) + 2.0 * kPi * std::fabs(ctx->flattening);
    if (w < kPi) {
        const double nearest = below ? std::max(a.phi, b.phi) : std::min(a.phi, b.phi);
        const double reach = below == (nearest > 0.0) ? std::atan(std::tan(nearest) / std::cos(w / 2.0)) : nearest;
        const double gap = below ? phi - reach : reach - phi;
        if (gap > 0.0 && ctx->semi_major_axis * (1.0 - ctx->eccentricity_squared) * gap >= best) return none;
    }
    double phi_min = 0.0, phi_max = 0.0, lam_vertex = 0.0;
    const int vertex = qo_geodetic_extent_and_inflection(&phi_min, &phi_max, nullptr, nullptr, &lam_vertex, 0,
                                                         ctx->eccentricity_squared, a.lam, a.phi, b.lam, b.phi);
    // A northern vertex below the parallel, or a southern one above it; one beyond the
    // parallel means the geodesic crosses it.
    if (!(vertex > 0 && below && phi_max < phi) && !(vertex < 0 && above && phi_min > phi)) return none;
    if (!std::isfinite(lam_vertex)) return none;
    const double to_v = qo_delta(lam_vertex - c.lam);
    const bool inside = span >= 0.0 ? to_v >= 0.0 && to_v <= span : to_v <= 0.0 && to_v >= span;
    if (!inside) return none;
    return geodesic_dist(LonLat{lam_vertex, phi}, a, b, false);
}

// Where the points of a box may lie on the spheroid, in radians. A box that holds segments
// (a shell, a group of chains, a chain) may be left by them: a geodesic bulges poleward of its
// ends, and a segment whose ends lie more than a half turn apart on the map runs the short way,
// across the antimeridian. A box narrower than a half turn holds only segments that keep to its
// longitudes (a geodesic's longitude moves one way, by less than a half turn), and on the
// auxiliary sphere a great circle arc whose ends lie within a reduced latitude beta and span w
// in longitude stays within tan(beta') = tan(beta) / cos(w / 2) (tan(beta) = (1 - f) tan(phi),
// so the factor 1 - f cancels); the longitude there exceeds the spheroid's by less than
// f pi per half turn, so w takes 2 f pi more. A wider box tells nothing of its segments.
Search::Region Search::region(const SgIntEnvelope& b, bool segments) const
{
    const LonLat lo = radians(plane(SgSimpleIntPoint{b.minx, b.miny}));
    const LonLat hi = radians(plane(SgSimpleIntPoint{b.maxx, b.maxy}));
    Region r{lo.lam, hi.lam, lo.phi, hi.phi, false};
    if (!segments) return r;
    const double w = hi.lam - lo.lam + 2.0 * kPi * std::fabs(ctx->flattening);
    if (w >= kPi) return Region{0.0, 0.0, 0.0, 0.0, true};
    const double c = std::cos(w / 2.0);
    if (r.phi_hi > 0.0) r.phi_hi = std::atan(std::tan(std::min(r.phi_hi, kHalfPi)) / c);
    if (r.phi_lo < 0.0) r.phi_lo = std::atan(std::tan(std::max(r.phi_lo, -kHalfPi)) / c);
    return r;
}

// A lower bound of the geodesic distance between the points of two regions: the larger of
// the meridian arc between their latitudes (a path gains at most one metre of meridian arc per
// metre) and, when their longitudes lie apart round the circle by g, the distance from a point
// to the half plane of the other's meridian, p sin(min(g, pi/2)) for a point at distance p from
// the axis (the chord, which no path on the spheroid undercuts), with p taken at the region's
// latitude farthest from the equator.
double Search::region_bound(const Region& r1, const Region& r2) const
{
    if (r1.whole || r2.whole) return 0.0;
    double lat = 0.0;
    if (r2.phi_hi < r1.phi_lo) lat = geo_distance(0, LonLat{0.0, r2.phi_hi}, LonLat{0.0, r1.phi_lo});
    if (r1.phi_hi < r2.phi_lo) lat = geo_distance(0, LonLat{0.0, r1.phi_hi}, LonLat{0.0, r2.phi_lo});
    const auto turn = [](double v) {  // v folded into [0, 2 pi)
        const double t = std::fmod(v, 2.0 * kPi);
        return t < 0.0 ? t + 2.0 * kPi : t;
    };
    const double w1 = r1.lam_hi - r1.lam_lo, w2 = r2.lam_hi - r2.lam_lo;
    if (turn(r2.lam_lo - r1.lam_lo) <= w1 || turn(r1.lam_lo - r2.lam_lo) <= w2) return lat;
    const double gap = std::min(turn(r2.lam_lo - r1.lam_hi), turn(r1.lam_lo - r2.lam_hi));
    const auto axis_distance = [&](const Region& r) {
        const double phi = std::min(std::max(std::fabs(r.phi_lo), std::fabs(r.phi_hi)), kHalfPi);
        const double sp = std::sin(phi);
        return ctx->semi_major_axis * std::cos(phi) / std::sqrt(1.0 - ctx->eccentricity_squared * sp * sp);
    };
    const double lon = std::max(axis_distance(r1), axis_distance(r2)) * std::sin(std::min(gap, kHalfPi));
    return std::max(lat, lon);
}

SgIntEnvelope box_of(const SgPathBox& b) { return {b.minx, b.miny, b.maxx, b.maxy}; }

// How far a segment's curve on the spheroid may stray from its chord (pa, pb in space). Along a
// parallel (ends of one latitude, as psdist_lu tells) it is an arc of the parallel's circle, the
// shorter way round, whose sagitta is that distance. A geodesic of length L between ends a chord
// c apart lies within the spheroid of revolution of points whose distances to the two ends sum
// to at most L (no path is shorter than its chord), and that spheroid lies within
// sqrt((L - c)(L + c)) / 2, its semi-minor axis, of the chord; L is taken with the slack of its
// solution.
double Search::segment_reach(LonLat a, LonLat b, const double* pa, const double* pb) const
{
    double c = 0.0;
    for (int k = 0; k < 3; ++k) c += (pa[k] - pb[k]) * (pa[k] - pb[k]);
    c = std::sqrt(c);
    const double ax = ctx->semi_major_axis, e2 = ctx->eccentricity_squared;
    if (near(a.phi, b.phi, kTol)) {
        const auto radius = [&](double phi) {
            const double sp = std::sin(phi);
            return ax * std::fabs(std::cos(phi)) / std::sqrt(1.0 - e2 * sp * sp);
        };
        const double theta = std::fabs(qo_delta(b.lam - a.lam));
        const double sagitta = std::max(radius(a.phi), radius(b.phi)) * (1.0 - std::cos(theta / 2.0));
        return sagitta + kChordSlack * (ax + c);
    }
    const double length = geo_distance(0, a, b);
    const double l = length + kChordSlack * (ax + length);
    return std::sqrt(std::max(0.0, (l - c) * (l + c))) / 2.0;
}

// Fills a run's points in space, its segments' reaches and its item boxes, and builds its tree;
// false for a point whose position the bounds cannot trust (not finite, or past a pole), or when
// the cancel probe says stop (the search then ends at its next question).
bool Search::fill_run(sgk::ChordRun& r)
{
    const auto n = static_cast<size_t>(r.count);
    r.xyz.resize(3 * n);
    r.item_box.resize(static_cast<size_t>(r.items()));
    if (r.segments) r.reach.resize(n - 1);
    LonLat prev{};
    for (size_t i = 0; i < n; ++i) {
        if (ask(4096)) return false;
        const LonLat q = radians(plane(r.first[i]));
        if (!std::isfinite(q.lam) || !std::isfinite(q.phi) || std::fabs(q.phi) > kHalfPi + 1e-12) return false;
        double* x = &r.xyz[3 * i];
        sgk::chord_xyz(ctx->semi_major_axis, ctx->eccentricity_squared, q.lam, q.phi, x);
        if (!r.segments) {
            r.item_box[i] = sgk::ChordBox{{x[0], x[1], x[2]}, {x[0], x[1], x[2]}};
        } else if (i > 0) {
            const double* w = x - 3;
            const double reach = segment_reach(prev, q, w, x);
            if (!std::isfinite(reach)) return false;
            r.reach[i - 1] = reach;
            sgk::ChordBox& b = r.item_box[i - 1];
            for (int k = 0; k < 3; ++k) {
                b.lo[k] = std::min(w[k], x[k]) - reach;
                b.hi[k] = std::max(w[k], x[k]) + reach;
            }
        }
        prev = q;
    }
    r.build_tree();
    return true;
}

const sgk::ChordRun* Search::chain_run(int slot, const SgStagedShape& t, const SgStagedPath& c)
{
    RunCache& cache = chain_runs[slot];
    const auto index = static_cast<size_t>(&c - t.chains_first);
    try {
        if (cache.runs.empty()) {
            cache.runs.resize(static_cast<size_t>(t.chains_end - t.chains_first));
            cache.tried.assign(cache.runs.size(), 0);
        }
        if (!cache.tried[index]) {
            cache.tried[index] = 1;
            auto run = std::make_unique<sgk::ChordRun>();
            run->first = c.first_point;
            run->count = static_cast<int32_t>(c.last_point - c.first_point) + 1;
            run->segments = run->count > 1;
            if (fill_run(*run)) cache.runs[index] = std::move(run);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;  // searched without bounds
    }
    return cache.runs[index].get();
}

const sgk::ChordRun* Search::point_run(int slot, const SgShape* m)
{
    std::unique_ptr<sgk::ChordRun>& run = point_runs[slot];
    if (run) return run->count > 0 ? run.get() : nullptr;
    try {
        run = std::make_unique<sgk::ChordRun>();
        run->first = m->points;
        run->count = m->numpts;
        if (run->count <= 0 || !fill_run(*run)) run->count = 0;
    } catch (const std::bad_alloc&) {
        if (run) run->count = 0;
        return nullptr;
    }
    return run->count > 0 ? run.get() : nullptr;
}

// The distances between what item i of r1 and item j of r2 hold that the search takes (as
// chain_point_distances does for whole chains): their points pairwise, the points of each
// against the other's segment, and the two segments; each only when its bound may beat the
// best. false ends the walk (the best is 0, or the probe said stop).
bool Search::chord_items(const sgk::ChordRun& r1, int32_t i, const sgk::ChordRun& r2, int32_t j)
{
    if (ask(256)) return false;
    if (!may_beat(sgk::chord_box_gap(r1.item_box[static_cast<size_t>(i)], r2.item_box[static_cast<size_t>(j)]))) {
        return true;
    }
    const int32_t end1 = r1.points_end(i), end2 = r2.points_end(j);
    for (int32_t p = i; p < end1; ++p) {
        for (int32_t q = j; q < end2; ++q) {
            const double* x = r1.at(p);
            const double* y = r2.at(q);
            const double gap = std::sqrt(sq(x[0] - y[0]) + sq(x[1] - y[1]) + sq(x[2] - y[2]));
            if (may_beat(gap)) best = std::min(best, pp(r1.first[p], r2.first[q]));
        }
    }
    if (r2.segments) {
        for (int32_t p = i; p < end1 && best > 0; ++p) {
            const double gap = sgk::chord_point_segment_gap(r1.at(p), r2.at(j), r2.at(j + 1)) - r2.reach[static_cast<size_t>(j)];
            if (may_beat(gap)) best = std::min(best, psperpdist(r2.first + j, r1.first[p]));
        }
    }
    if (r1.segments) {
        for (int32_t q = j; q < end2 && best > 0; ++q) {
            const double gap = sgk::chord_point_segment_gap(r2.at(q), r1.at(i), r1.at(i + 1)) - r1.reach[static_cast<size_t>(i)];
            if (may_beat(gap)) best = std::min(best, psperpdist(r1.first + i, r2.first[q]));
        }
    }
    if (r1.segments && r2.segments && best > 0) segment_to_segment(r1.first + i, r2.first + j);
    return best > 0;
}

// false when the walk's work space could not be had: the caller then measures every pair (the
// pairs measured so far have only lowered the best to values it would find as well).
bool Search::chord_search(const sgk::ChordRun& r1, const sgk::ChordRun& r2)
{
    try {
        sgk::chord_walk(
            r1, r2, [this](double bound) { return may_beat(bound); },
            [&](int32_t i, int32_t j) { return chord_items(r1, i, r2, j); }, heap);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Points of a chain and segments of the other chain, both ways (step of the staged search);
// geodesic: only those whose bounds in space may beat the best, nearest first.
void chain_point_distances(Search& s, const SgStagedShape& t1, const SgStagedShape& t2, const SgStagedPath& c1,
                           const SgStagedPath& c2)
{
    if (s.geodesic()) {
        const sgk::ChordRun* r1 = s.chain_run(0, t1, c1);
        const sgk::ChordRun* r2 = r1 ? s.chain_run(1, t2, c2) : nullptr;
        if (r1 && r2 && s.chord_search(*r1, *r2)) return;
    }
    for (const SgSimpleIntPoint* p = c1.first_point; p <= c1.last_point && s.going(); ++p) {
        if (s.geodesic() && s.ask(1)) return;
        for (const SgSimpleIntPoint* q = c2.first_point; q <= c2.last_point; ++q) {
            s.best = std::min(s.best, s.pp(*p, *q));
        }
        for (const SgSimpleIntPoint* g = c2.first_point; g < c2.last_point && s.best > 0; ++g) {
            s.point_to_segment(g, *p);
        }
    }
    for (const SgSimpleIntPoint* q = c2.first_point; q <= c2.last_point && s.going(); ++q) {
        if (s.geodesic() && s.ask(1)) return;
        for (const SgSimpleIntPoint* g = c1.first_point; g < c1.last_point && s.best > 0; ++g) {
            s.point_to_segment(g, *q);
        }
    }
    if (!s.geodesic()) return;
    for (const SgSimpleIntPoint* g1 = c1.first_point; g1 < c1.last_point && s.going(); ++g1) {
        if (s.ask(16)) return;
        for (const SgSimpleIntPoint* g2 = c2.first_point; g2 < c2.last_point && s.best > 0; ++g2) {
            s.segment_to_segment(g1, g2);
        }
    }
}

bool chains_cross(const SgStagedShape& t1, const SgStagedShape& t2, const SgStagedPath& c1,
                  const SgStagedPath& c2)
{
    if (sgk::chain_is_flat(c1.path_class) && sgk::chain_is_flat(c2.path_class)) {
        return c1.first_point->x == c2.first_point->x && c1.first_point->y == c2.first_point->y;
    }
    (void)t2;
    return sgk::sweep_chains(c1, c2, t1.shape->points, nullptr,
                             [](const SgSimpleIntPoint* a, const SgSimpleIntPoint* b) {
                                 return SgsSectync(a, b) != SG_SECT_NONE ? 1 : 0;
                             }) != 0;
}

// Whether two integer boxes meet (sides included).
bool boxes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b)
{
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

void chain_pair(Search& s, const SgStagedShape& t1, const SgStagedShape& t2, const SgStagedPath& c1,
                const SgStagedPath& c2)
{
    // Geodesic: chains whose boxes on the map are apart cannot cross there, so when their
    // boxes in space show that nothing they hold can beat the best, the pair is done without
    // the costlier bound on the spheroid. A long chain not met before is left to that bound,
    // which costs nothing per point.
    if (s.geodesic() && !boxes_meet(chain_box(c1), chain_box(c2)) && s.run_at_hand(0, t1, c1) &&
        s.run_at_hand(1, t2, c2)) {
        const sgk::ChordRun* r1 = s.chain_run(0, t1, c1);
        const sgk::ChordRun* r2 = r1 ? s.chain_run(1, t2, c2) : nullptr;
        if (r1 && r2 && !s.may_beat(sgk::chord_box_gap(r1->nodes[0].box, r2->nodes[0].box))) return;
    }
    const double d = s.win(chain_box(c1), chain_box(c2));
    if (d == 0 && chains_cross(t1, t2, c1, c2)) {
        s.best = 0;
        return;
    }
    if (d < s.best) chain_point_distances(s, t1, t2, c1, c2);
}

void box_pair(Search& s, const SgStagedShape& t1, const SgStagedShape& t2, const SgPathBox& b1,
              const SgPathBox& b2)
{
    const SgIntEnvelope e2 = box_of(b2);
    for (const SgStagedPath* c1 = b1.first_chain; c1 < b1.end_chain && s.going(); ++c1) {
        if (s.win(chain_box(*c1), e2) >= s.best) continue;
        for (const SgStagedPath* c2 = b2.first_chain; c2 < b2.end_chain && s.going(); ++c2) {
            chain_pair(s, t1, t2, *c1, *c2);
        }
    }
}

// Whether some shell of `inner` lies strictly inside the envelope of the area `outer` with its
// first point inside the area: a line or area wholly inside an area is at distance 0.
bool shell_inside_area(const SgStagedShape& outer, const SgStagedShape& inner)
{
    const SgIntEnvelope& oe = outer.shape->envelope;
    for (const SgStagedShell* sh = inner.shells_first; sh < inner.shells_end; ++sh) {
        const SgIntEnvelope& e = sh->envelope;
        if (oe.minx < e.minx && oe.miny < e.miny && e.maxx < oe.maxx && e.maxy < oe.maxy &&
            SgsPointInArea(sh->first_point, &outer)) {
            return true;
        }
    }
    return false;
}

void search_staged_pair(Search& s, const SgStagedShape& t1, const SgStagedShape& t2)
{
    const SgIntEnvelope& env2 = t2.shape->envelope;
    for (const SgStagedShell* s1 = t1.shells_first; s1 < t1.shells_end && s.best > 0; ++s1) {
        if (s.win(s1->envelope, env2) >= s.best) continue;
        for (const SgStagedShell* s2 = t2.shells_first; s2 < t2.shells_end && s.best > 0; ++s2) {
            if (s.win(s1->envelope, s2->envelope) >= s.best) continue;
            for (const SgPathBox* b1 = s1->boxes_first; b1 < s1->boxes_end && s.best > 0; ++b1) {
                if (s.win(box_of(*b1), s2->envelope) >= s.best) continue;
                if (SgsCancelRequested()) return; /* the caller asks again */
                for (const SgPathBox* b2 = s2->boxes_first; b2 < s2->boxes_end && s.best > 0; ++b2) {
                    if (s.win(box_of(*b1), box_of(*b2)) < s.best) box_pair(s, t1, t2, *b1, *b2);
                }
            }
        }
    }
    if (!s.ctx->areas_filled || s.best == 0) return;
    if (base_type(t1.shape) == SG_ENTITY_AREA && shell_inside_area(t1, t2)) s.best = 0;
    if (s.best != 0 && base_type(t2.shape) == SG_ENTITY_AREA && shell_inside_area(t2, t1)) s.best = 0;
}

// slot: that of the staged shape T (0 for shape 1, 1 for shape 2); the point set is the other.
void search_staged_points(Search& s, const SgStagedShape& t, const SgShape* m, int slot)
{
    const SgSimpleIntPoint* mp = m->points;
    const int32_t mn = m->numpts;
    const SgIntEnvelope& me = m->envelope;
    for (const SgStagedShell* sh = t.shells_first; sh < t.shells_end && s.best > 0; ++sh) {
        if (s.win_points(sh->envelope, me) >= s.best) continue;
        for (const SgPathBox* b = sh->boxes_first; b < sh->boxes_end && s.best > 0; ++b) {
            if (s.win_points(box_of(*b), me) >= s.best) continue;
            if (SgsCancelRequested()) return; /* the caller asks again */
            for (const SgStagedPath* c = b->first_chain; c < b->end_chain && s.going(); ++c) {
                if (s.win_points(chain_box(*c), me) >= s.best) continue;
                if (s.geodesic()) {
                    const sgk::ChordRun* r1 = s.chain_run(slot, t, *c);
                    const sgk::ChordRun* r2 = r1 ? s.point_run(1 - slot, m) : nullptr;
                    if (r1 && r2 && s.chord_search(*r1, *r2)) continue;
                }
                for (const SgSimpleIntPoint* p = c->first_point; p <= c->last_point; ++p) {
                    for (int32_t j = 0; j < mn; ++j) s.best = std::min(s.best, s.pp(*p, mp[j]));
                }
                for (int32_t j = 0; j < mn && s.going(); ++j) {
                    if (s.geodesic() && s.ask(16)) return;
                    for (const SgSimpleIntPoint* g = c->first_point; g < c->last_point && s.best > 0; ++g) {
                        s.point_to_segment(g, mp[j]);
                    }
                }
            }
        }
    }
    if (!s.ctx->areas_filled || s.best == 0 || base_type(t.shape) != SG_ENTITY_AREA) return;
    const SgIntEnvelope& te = t.shape->envelope;
    if (s.win_points(te, me) != 0) return;
    for (int32_t j = 0; j < mn; ++j) {
        const SgSimpleIntPoint& q = mp[j];
        if (te.minx < q.x && q.x < te.maxx && te.miny < q.y && q.y < te.maxy &&
            SgsPointInArea(&q, &t)) {
            s.best = 0;
            return;
        }
    }
}

void search_point_sets(Search& s, const SgShape* a, const SgShape* b)
{
    if (s.geodesic()) {
        const sgk::ChordRun* r1 = s.point_run(0, a);
        const sgk::ChordRun* r2 = r1 ? s.point_run(1, b) : nullptr;
        if (r1 && r2 && s.chord_search(*r1, *r2)) return;
    }
    for (int32_t i = 0; i < a->numpts && s.best > 0; ++i) {
        if (SgsCancelAt(static_cast<size_t>(i), 64)) return; /* the caller asks again */
        for (int32_t j = 0; j < b->numpts; ++j) s.best = std::min(s.best, s.pp(a->points[i], b->points[j]));
    }
}

SgStatus ensure_envelope(SgShape* shape)
{
    if (SgsShapeIsExtentFlagSet(shape)) return SG_SUCCESS;
    const SgStatus st = SgsNvelop(shape);
    if (st == SG_NO_RESULT) return SG_SHAPE_INTEGRITY_ERROR;
    if (st != SG_SUCCESS) return st;
    SgsShapeSetExtentFlag(shape, 1);
    return SG_SUCCESS;
}

SgStatus stage_slot(SgStagedShape& slot, SgShape* shape)
{
    if (slot.block) return SG_SUCCESS;
    std::memset(&slot, 0, sizeof slot);
    slot.shape = shape;
    return SgsStageShape(&slot, nullptr);
}

}  // namespace

extern "C" {

SgStatus SgsProximityMem(SgShape* shape1, SgShape* shape2, double* out, int mode,
                         SgProximityContext* context)
{
    if (!shape1 || !shape2 || !shape1->points || !shape2->points || !out || !context) {
        return SG_INVALID_POINTER;
    }
    context->areas_filled = mode;
    if (SgStatus st = ensure_envelope(shape1)) return st;
    if (SgStatus st = ensure_envelope(shape2)) return st;
    const int t1 = base_type(shape1), t2 = base_type(shape2);
    if ((!is_staged_type(t1) && t1 != SG_ENTITY_POINT) || (!is_staged_type(t2) && t2 != SG_ENTITY_POINT)) {
        return SG_INVALID_ENTITY_TYPE;
    }
    if (is_staged_type(t1)) {
        if (SgStatus st = stage_slot(context->staged1, shape1)) return st;
    }
    if (SgsCancelRequested()) return SG_INTERRUPTED;  // staging a long line takes a while
    if (is_staged_type(t2)) {
        if (SgStatus st = stage_slot(context->staged2, shape2)) return st;
    }
    context->distance = kFar;
    Search s;
    s.ctx = context;
    s.coordref = shape1->coordref;
    if (t1 == SG_ENTITY_POINT && t2 == SG_ENTITY_POINT) {
        search_point_sets(s, shape1, shape2);
    } else if (t1 != SG_ENTITY_POINT && t2 != SG_ENTITY_POINT) {
        search_staged_pair(s, context->staged1, context->staged2);
    } else if (t1 != SG_ENTITY_POINT) {
        search_staged_points(s, context->staged1, shape2, 0);
    } else {
        search_staged_points(s, context->staged2, shape1, 1);
    }
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    context->distance = s.geodesic() ? s.best : std::sqrt(s.best);
    *out = context->distance;
    return SG_SUCCESS;
}

SgStatus SgsProximity(SgShape* shape1, SgShape* shape2, double* out, int mode)
{
    SgProximityContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    const SgStatus st = SgsProximityMem(shape1, shape2, out, mode, &ctx);
    SgsFree(ctx.staged1.block);
    SgsFree(ctx.staged2.block);
    return st;
}

SgStatus SgsProximityLU(SgShape* shape1, SgShape* shape2, double* out, int mode)
{
    if (!shape1 || !shape1->coordref) return SG_INVALID_POINTER;
    const qo_coordsys* cs = shape1->coordref->coordsys;
    if (!qo_geogcs_p(cs)) return SG_INVALID_COORDREF_OBJECT;
    const auto* gcs = reinterpret_cast<const qo_geogcs*>(cs);
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(gcs));
    SgProximityContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.geodesic = 1;
    ctx.semi_major_axis = qo_spheroid_axis(sph);
    ctx.flattening = qo_spheroid_flattening(sph);
    ctx.eccentricity_squared = ctx.flattening * (2.0 - ctx.flattening);
    ctx.angular_factor = qo_angunit_factor(qo_geogcs_unit(gcs));
    const SgStatus st = SgsProximityMem(shape1, shape2, out, mode, &ctx);
    SgsFree(ctx.staged1.block);
    SgsFree(ctx.staged2.block);
    return st;
}

SgStatus SgShapeCalculateDistance(SgShape* shape1, SgShape* shape2, double* out, int mode)
{
    if (!SgsShapeIsActive(shape1) || !SgsShapeIsActive(shape2)) return SG_INVALID_SHAPE_OBJECT;
    if (!out) return SG_INVALID_POINTER;
    if (!SgCoordRefIsEqual(shape1->coordref, shape2->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    *out = 0;
    if (base_type(shape1) == SG_ENTITY_NIL || base_type(shape2) == SG_ENTITY_NIL) return SG_SUCCESS;
    // Circles, ellipses and wedges are measured by their generated points.
    for (SgShape* s : {shape1, shape2}) {
        if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    }
    double d = 0;
    if (SgStatus st = SgsProximity(shape1, shape2, &d, mode)) return st;
    const SgCoordRef* cr = shape1->coordref;
    return SgsLFloatValueToPlane(out, 0, cr->xyunits, cr->xycround, cr->xyhalfsu, d);
}

}  // extern "C"
