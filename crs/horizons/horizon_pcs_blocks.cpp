// Projected horizon building blocks: outlines in longitude and latitude (radians, about
// central meridian 0) that a horizon module runs through its projection's forward
// routine: world outlines whose poles are points, straight lines or curved lines, the
// outline of a conic projection and the outline of an azimuthal disc.
#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace {

using namespace qo::hzn;

// Builds the closed rings, and for one conic case an envelope, that mark where a projection can be
// used. The ring builders work out their point count first, allocate through polygon and then
// write the points in ring order, so a change to a loop must change the count as well.
// qo_horizon_pcs_conic1 chooses among the conic builders, while the circle setup makes polar and
// equatorial outlines itself and otherwise reworks a geographic circle. The last three functions
// produce projected extents instead, from a few chosen points or from a generated horizon. A
// failed allocation gives null.
constexpr double kPiLess2e9 = 3.141592651589793;    // pi - 2e-9
constexpr double kPiLess2e13 = 3.1415926535895933;  // pi - 2e-13

// Adding 0.5 before the truncating cast absorbs a quotient that lands just below a whole number:
// 359.9999999 becomes 360. This suits non-negative values only, since the cast truncates towards
// zero.
int rounded(double x) { return static_cast<int>(x + 0.5); }

qo_horizon* polygon(int npoints) { return single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, npoints); }

// Both parallels at one pole: the whole opposite pole's parallel.
qo_horizon* conic_tangent_plane(double p1)
{
    const double s = p1 > 0.0 ? 1.0 : -1.0;
    // 1440 quarter-degree steps make the full turn, and one more point repeats the first to close
    // the ring.
    qo_horizon* h = polygon(1441);
    if (!h)
        return nullptr;
    for (int i = 0; i < 1440; ++i)
        set(h, i, s * (kPi - i * kQuarterDegree), -s * kHalfPi);
    set(h, 1440, h->points[0], h->points[1]);
    return h;
}

// Neither parallel at a pole: the band from the far pole to 2e-6 rad short of the near one.
qo_horizon* conic_band(double p1, double p2)
{
    const double big = std::fabs(p1) >= std::fabs(p2) ? p1 : p2;
    // The far pole lies opposite the parallel of larger absolute latitude. Parallels at 20 and 60
    // degrees give d = -pi/2, e = 1 and hlat = pi/2 - 2e-6; parallels at -20 and -60 flip all
    // three signs.
    const double d = big > 0.0 ? -kHalfPi : kHalfPi;
    const double e = d < 0.0 ? 1.0 : -1.0;
    const double hlat = -d + 2e-6 * (d > 0.0 ? 1.0 : -1.0);
    // Two parallels of 1441 points each (1439 inner points and two ends) plus the closing point.
    // The ends stop 2e-13 short of pi, so each stays on its own side of the antimeridian.
    qo_horizon* h = polygon(2883);
    if (!h)
        return nullptr;
    int k = 0;
    set(h, k++, e * kPiLess2e13, d);
    for (int i = 1; i <= 1439; ++i)
        set(h, k++, e * (kPi - i * kQuarterDegree), d);
    set(h, k++, -e * kPiLess2e13, d);
    set(h, k++, -e * kPiLess2e13, hlat);
    for (int i = 1; i <= 1439; ++i)
        set(h, k++, e * (i * kQuarterDegree - kPi), hlat);
    set(h, k++, e * kPiLess2e13, hlat);
    set(h, k++, e * kPiLess2e13, d);
    return h;
}

// One parallel at a pole: the far pole's parallel closed through the point pole.
qo_horizon* conic_one_pole(double p1, double p2)
{
    // Exactly one parallel is at a pole here, because conic1 has already handled the other cases;
    // if it is not p1, it is p2. Multiplying both longitude and latitude by v keeps the ring's
    // turning direction the same for either pole.
    const double v = at_pole(p1) ? (p1 > 0.0 ? 1.0 : -1.0) : (p2 > 0.0 ? 1.0 : -1.0);
    qo_horizon* h = polygon(1443);
    if (!h)
        return nullptr;
    int k = 0;
    set(h, k++, v * kPiLess2e9, -v * kHalfPi);
    for (int j = 1; j <= 1439; ++j)
        set(h, k++, v * (kPi - j * kQuarterDegree), -v * kHalfPi);
    set(h, k++, -v * kPiLess2e9, -v * kHalfPi);
    set(h, k++, 0.0, v * kHalfPi);
    set(h, k++, h->points[0], h->points[1]);
    return h;
}

// Copies points [from, from + n) of the source (reversed when asked) and closes the ring.
qo_horizon* ring_from(const qo_horizon* src, int from, int n, bool reverse)
{
    qo_horizon* h = polygon(n + 1);
    if (!h)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        // With from = 1 and n = 5 the reversed copy reads source points 5, 4, 3, 2, 1.
        const int s = from + (reverse ? n - 1 - i : i);
        set(h, i, src->points[2 * s], src->points[2 * s + 1]);
    }
    set(h, n, h->points[0], h->points[1]);
    return h;
}

}  // namespace

extern "C" {

qo_horizon* qo_horizon_pcs_world_point_poles_setup(double step, double inset)
{
    const int m = rounded(178.0 / step);
    const double w = inset - kPi, e = kPi - inset;
    const double t = kTenthDegree, s = step * kDegree;
    // Each edge has 10 + m + 9 points, and three pole points at longitude 0 complete the ring. A
    // step of 1 degree gives m = 178 and 397 points.
    qo_horizon* h = polygon(2 * m + 41);
    if (!h)
        return nullptr;
    int k = 0;
    double lat = -kHalfPi;
    set(h, k++, 0.0, -kHalfPi);
    for (int i = 1; i <= 10; ++i)
        set(h, k++, w, lat = -kHalfPi + i * t);
    for (int j = 1; j <= m; ++j)
        set(h, k++, w, lat = -89.0 * kDegree + j * s);
    // The last tenth-degree steps start from the latitude actually reached, so they still join the
    // body when step does not divide 178: a step of 3 ends the body at 88 degrees, not 89.
    const double top = lat;
    for (int i = 1; i <= 9; ++i)
        set(h, k++, w, top + i * t);
    set(h, k++, 0.0, kHalfPi);
    for (int i = 1; i <= 10; ++i)
        set(h, k++, e, lat = kHalfPi - i * t);
    for (int j = 1; j <= m; ++j)
        set(h, k++, e, lat = 89.0 * kDegree - j * s);
    const double bottom = lat;
    for (int i = 1; i <= 9; ++i)
        set(h, k++, e, bottom - i * t);
    set(h, k++, 0.0, -kHalfPi);
    return h;
}

qo_horizon* qo_horizon_pcs_world_straight_line_poles_setup(double step, double polar_step, double change_lat,
                                                           double inset)
{
    change_lat = std::fabs(change_lat);
    const int q = rounded((90.0 - change_lat) / polar_step);
    const int f = rounded(change_lat / step);
    const double w = inset - kPi, e = kPi - inset;
    const double a = step * kDegree, b = polar_step * kDegree;
    // Each edge has 2q + 2f + 1 points, and one more closes the ring. For step 1, polar_step 0.1
    // and change_lat 80, q is 100, f is 80 and the count is 723.
    qo_horizon* h = polygon(4 * q + 4 * f + 3);
    if (!h)
        return nullptr;
    int k = 0;
    // West edge rising: polar steps, body steps, polar steps; each run from where the last ended.
    double lat = -kHalfPi;
    set(h, k++, w, lat);
    for (int i = 0; i < q; ++i)
        set(h, k++, w, lat += b);
    for (int i = 0; i < 2 * f; ++i)
        set(h, k++, w, lat += a);
    // One polar step fewer than below, because the pole itself is written as an exact value
    // instead of the accumulated sum.
    for (int i = 0; i < q - 1; ++i)
        set(h, k++, w, lat += b);
    set(h, k++, w, kHalfPi);
    // East edge falling.
    lat = kHalfPi;
    set(h, k++, e, lat);
    for (int i = 0; i < q; ++i)
        set(h, k++, e, lat -= b);
    for (int i = 0; i < 2 * f; ++i)
        set(h, k++, e, lat -= a);
    for (int i = 0; i < q - 1; ++i)
        set(h, k++, e, lat -= b);
    set(h, k++, e, -kHalfPi);
    set(h, k++, w, -kHalfPi);
    return h;
}

qo_horizon* qo_horizon_pcs_world_curved_line_poles_setup(double step, double inset)
{
    const int hc = rounded(180.0 / step), r = rounded(360.0 / step);
    const double w = inset - kPi, e = kPi - inset, s = step * kDegree;
    // The poles are traced as full parallels, so their images may bend. A step of 1 degree gives
    // hc = 180, r = 360 and 1081 points.
    qo_horizon* h = polygon(2 * hc + 2 * r + 1);
    if (!h)
        return nullptr;
    int k = 0;
    for (int i = 0; i < hc; ++i)
        set(h, k++, w, -kHalfPi + i * s);
    set(h, k++, w, kHalfPi);
    for (int j = 1; j < r; ++j)
        set(h, k++, -kPi + j * s, kHalfPi);
    set(h, k++, e, kHalfPi);
    for (int i = 1; i < hc; ++i)
        set(h, k++, e, kHalfPi - i * s);
    set(h, k++, e, -kHalfPi);
    for (int l = 1; l < r; ++l)
        set(h, k++, kPi - l * s, -kHalfPi);
    set(h, k++, w, -kHalfPi);
    return h;
}

qo_horizon* qo_horizon_pcs_conic1(const qo_spheroid_ae*, const double* parm)
{
    const double p1 = parm[3], p2 = parm[4];
    // The order of these tests matters: equal parallels at a pole must go first, and opposite
    // parallels next, so that the final return is left with exactly one parallel at a pole.
    if (eq(p1, p2) && at_pole(p1))
        return conic_tangent_plane(p1);
    // Parallels symmetric about the equator, including both on it, give a plain longitude and
    // latitude box; opposite poles give no horizon.
    if (eq(p1, -p2)) {
        if (at_pole(p1))
            return nullptr;
        return envelope(-kPiLess2e9, -kHalfPi, kPiLess2e9, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE);
    }
    if (!at_pole(p1) && !at_pole(p2))
        return conic_band(p1, p2);
    return conic_one_pole(p1, p2);
}

qo_horizon* qo_horizon_pcs_circle_setup(double a, double, double lon0, double lat0, double radius, double step)
{
    const int n = rounded(360.0 / step);
    const double s = step * kDegree;
    if (n < 4)
        return nullptr;
    // The circle is a parallel here, so lon0 plays no part: a radius of 30 degrees about the north
    // pole gives latitude 60.
    if (eq(lat0, kHalfPi) || eq(lat0, -kHalfPi)) {
        // The cap's parallel, north from pi westward, south from -pi eastward.
        const double o = lat0 > 0.0 ? 1.0 : -1.0;
        qo_horizon* h = polygon(n + 1);
        if (!h)
            return nullptr;
        for (int i = 0; i < n; ++i)
            set(h, i, o * (kPi - i * std::fabs(s)), o * (kHalfPi - radius));
        set(h, n, h->points[0], h->points[1]);
        return h;
    }
    // Both meridians meet at the poles, so each pole is written once at lon0 between them.
    // Longitudes are not wrapped and may pass pi.
    if (eq(radius, kHalfPi) && std::fabs(lat0) <= QO_EPS) {
        // Hemisphere about a point of the equator: the meridians lon0 +- 90 degrees.
        const int k2 = n / 2;
        qo_horizon* h = polygon(n + 1);
        if (!h)
            return nullptr;
        int k = 0;
        set(h, k++, lon0, kHalfPi);
        for (int i = 1; i <= k2 - 1; ++i)
            set(h, k++, lon0 + kHalfPi, kHalfPi - i * s);
        set(h, k++, lon0, -kHalfPi);
        for (int j = 1; j <= n - k2 - 1; ++j)
            set(h, k++, lon0 - kHalfPi, -kHalfPi + j * s);
        set(h, k++, lon0, kHalfPi);
        return h;
    }
    qo_horizon* cap = qo_horizon_gcs_circle_setup(a, 0.0, lon0, lat0, radius, step);
    if (!cap)
        return nullptr;
    qo_horizon* h = nullptr;
    const double c = std::fabs(kHalfPi - radius), m = std::fabs(lat0);
    // An excluded source ring is walked backwards, since ring_from marks its copy inclusive.
    const bool reverse = cap->inclusive == 0;
    if (cap->kind == QO_HORIZON_POLYGON) {
        // Comparing c with m tells how the circle lies to the poles. At latitude 60, radius 30
        // gives c = 60 and touches a pole; radius 50 gives c = 40 and encloses one. At latitude
        // 40, radius 30 gives c = 60 and encloses none.
        if (eq(m, c))
            h = ring_from(cap, 0, cap->npoints - 2, reverse);  // one pole point kept
        else if (c > m)
            h = ring_from(cap, 0, cap->npoints - 1, reverse);
        else if (n - 3 >= 1 && cap->npoints > n - 3)
            h = ring_from(cap, 1, n - 3, reverse);  // one turn from the crossing of longitude 0
    }
    // ring_from has copied the points, so the source can be freed whether or not a ring was made.
    qo_horizon_del(cap);
    return h;
}

int qo_horizon_world_oval_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double h = kHalfPi / angular_factor(clone), w = 2.0 * h;
    // Corners alone would miss an outline that bulges at the equator, so the edge midpoints are
    // included. In degrees h is 90 and w is 180.
    double xy[16] = {-w, 0.0, -w, h, 0.0, h, w, h, w, -0.0, w, -h, -0.0, -h, -w, -h};
    return extent_of_points(clone, 8, xy, min, max);
}

int qo_horizon_world_box_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double h = kHalfPi / angular_factor(clone), w = 2.0 * h;
    // Two opposite corners are enough when the world's image is an upright rectangle.
    double xy[4] = {-w, -h, w, h};
    return extent_of_points(clone, 2, xy, min, max);
}

int qo_horizon_default_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    const double nan = std::nan("");
    // Set before generating, so a caller sees NaN in all four values when 0 is returned.
    min[0] = min[1] = max[0] = max[1] = nan;
    qo_horizon* h = qo_horizon_pcs_generate(pcs);
    if (!h)
        return 0;
    double lo[2] = {1e100, 1e100}, hi[2] = {-1e100, -1e100};
    for (int i = 0; i < h->count; ++i) {
        for (int k = 0; h[i].points && k < h[i].npoints; ++k) {
            for (int c = 0; c < 2; ++c) {
                const double v = h[i].points[2 * k + c];
                // NaN coordinates are skipped. If no coordinate is usable, the 1e100 and -1e100
                // starting values are returned unchanged, still with result 1.
                if (std::isnan(v))
                    continue;
                if (v < lo[c])
                    lo[c] = v;
                if (v > hi[c])
                    hi[c] = v;
            }
        }
    }
    qo_horizon_del(h);
    min[0] = lo[0];
    min[1] = lo[1];
    max[0] = hi[0];
    max[1] = hi[1];
    return 1;
}

}  // extern "C"
