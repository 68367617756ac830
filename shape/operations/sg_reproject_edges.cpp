/* Edges of reprojected parts whose images are not what their vertices alone say: vertices of
 * lines and areas on the seam of a projected target, set on the side of their part, and
 * (sg_reproject_densify.cpp) projected edges whose image on the longitude/latitude map is
 * curved, given vertices along it. */
#include <math.h>

#include "crs/core/qo_convert.h"
#include "shape/operations/sg_horizon_outline.h"
#include "shape/operations/sg_reproject_work.h"

namespace sgreproj::project_detail {

SeamSides seam_sides_of(qo_projcs* pcs, SgHorizonCache* cache)
{
    SeamSides s;
    double central = 0;
    if (!pcs || !has_projected_extent(cache, pcs, &central)) return s;
    const double fs = angular_factor(qo_projcs_geogcs(pcs));
    if (!(fs > 0)) return s;
    s.pcs = pcs;
    s.cache = cache;
    s.central = central;
    s.half_turn = fabs(M_PI / fs - 180.0) < 1e-10 ? 180.0 : M_PI / fs;
    s.tolerance = 1e-9 / fs;
    return s;
}

namespace {

/* Whether the longitude x lies on the seam: longitudes lie within +-541 degrees and the central
 * meridian within +-180, so the seam is a half turn or three from it. */
bool on_seam_at(double x, const SeamSides& seam)
{
    const double a = fabs(x - seam.central), h = seam.half_turn;
    return fabs(a - h) <= seam.tolerance || fabs(a - 3 * h) <= seam.tolerance;
}

/* Whether the seam is the map's edge, asked once and only of a part that reaches it. */
bool seam_is_map_edge(SeamSides& seam)
{
    if (seam.edge < 0) seam.edge = seam_is_edge(seam.cache, seam.pcs, seam.central, seam.half_turn) ? 1 : 0;
    return seam.edge == 1;
}

}  // namespace

bool seam_within(double lo, double hi, const SeamSides& seam)
{
    const double c = seam.central, h = seam.half_turn;
    for (int turn = -2; turn <= 1; ++turn) {
        const double at = c + h + 2 * h * turn;
        if (at >= lo - seam.tolerance && at <= hi + seam.tolerance) return true;
    }
    return false;
}

bool seam_sliver(const double* xy, int32_t n, SeamSides& seam)
{
    for (int32_t j = 1; j < n; ++j)
        if (!(fabs(xy[2 * j] - xy[0]) <= seam.tolerance && fabs(xy[2 * j + 1] - xy[1]) <= seam.tolerance))
            return false;
    return on_seam_at(xy[0], seam) && seam_is_map_edge(seam);
}

void settle_seam_vertices(double* xy, int32_t n, bool area, SeamSides& seam, bool continuous)
{
    const double c = seam.central, h = seam.half_turn;
    const auto on_seam = [&](int32_t j) { return on_seam_at(xy[2 * j], seam); };
    // The longitudes' range first, in one pass without a branch per vertex: most parts lie
    // away from every copy of the seam.
    double lo = xy[0], hi = xy[0];
    for (int32_t k = 1; k < n; ++k) {
        lo = xy[2 * k] < lo ? xy[2 * k] : lo;
        hi = xy[2 * k] > hi ? xy[2 * k] : hi;
    }
    if (!seam_within(lo, hi, seam)) return;
    int32_t j = 0;
    while (j < n && !on_seam(j)) ++j;
    // Whether the seam is the map's edge is asked only of a part that reaches it: a shape that
    // stays away from the seam leaves the system unasked there.
    if (j == n || !seam_is_map_edge(seam)) return;
    // Just inside the seam: far enough that no rounding of the projection takes it across,
    // near enough (a hundredth of a micrometre on the ground) that it lies on the seam.
    const double inside = h * (1 - 1e-14);
    for (int32_t first = 0; first < n;) {
        int32_t last = n - 1;
        if (area)
            for (int32_t k = first + 1; k < n; ++k)
                if (xy[2 * k] == xy[2 * first] && xy[2 * k + 1] == xy[2 * first + 1]) {
                    last = k;
                    break;
                }
        for (int32_t v = first; v <= last; ++v) {
            if (!on_seam(v)) continue;
            int32_t k = v - 1;
            while (k >= first && on_seam(k)) --k;
            if (k < first && area && last > first) {
                k = last - 1;
                while (k > v && on_seam(k)) --k;
                if (k <= v) k = first - 1;
            }
            if (k < first) {
                k = v + 1;
                while (k <= last && on_seam(k)) ++k;
                if (k > last) continue;
            }
            // The edge from the vertex off the seam reaches it going east (the east edge of the
            // map) or west: as the longitudes run, or the shorter way where they come as the
            // inverse projection gives them.
            double d = xy[2 * v] - xy[2 * k];
            if (!continuous && fabs(d) > h) d -= copysign(2 * h, d);
            const double side = d > 0 ? 1 : -1;
            // Kept in the turn the vertex had, for a part of unwrapped longitudes.
            const double turns = nearbyint((xy[2 * v] - c - side * h) / (2 * h));
            xy[2 * v] = c + side * inside + 2 * h * turns;
        }
        first = last + 1;
    }
}

}  // namespace sgreproj::project_detail
