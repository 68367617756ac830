/* Rings around a pole on the way out of a projection: a ring that encloses a pole in the
 * projected plane crosses the seam once when unprojected, and its longitudes alone bound
 * nothing on the longitude/latitude plane. It is given the edges that close the cap it
 * bounds there: along the seam to the pole, along the pole, and back down the seam. */
#include <math.h>

#include <vector>

#include "crs/core/qo_convert.h"
#include "shape/operations/sg_reproject_work.h"

namespace sgreproj::project_detail {

namespace pole_caps {

/* The plane points of the projected ring from index first to last of the part. */
bool ring_plane(const ProjectedPart& part, int32_t first, int32_t last, std::vector<SgSimplePoint>& out)
{
    out.resize(static_cast<size_t>(last - first + 1));
    return SgsSimplePointsToPlane(part.cr, last - first + 1, 0, part.points + first, nullptr, nullptr, out.data(),
                                  nullptr, nullptr) == SG_SUCCESS;
}

/* Whether the point lies inside the ring (crossing count of a ray towards +x). */
bool inside(const std::vector<SgSimplePoint>& ring, double px, double py)
{
    bool in = false;
    const size_t n = ring.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const SgSimplePoint& a = ring[j];
        const SgSimplePoint& c = ring[i];
        if ((a.y > py) != (c.y > py) && px < a.x + (py - a.y) * (c.x - a.x) / (c.y - a.y)) in = !in;
    }
    return in;
}

/* The pole the projected ring encloses: 1 north, -1 south, 0 neither (or a pole that does not
 * project). quarter is a quarter turn in the geographic unit. */
int enclosed_pole(const ProjectedPart& part, const std::vector<SgSimplePoint>& ring, double quarter)
{
    for (int pole : {1, -1}) {
        double xy[2] = {0, pole * quarter};
        if (qo_geog_to_proj(part.pcs, 1, xy) != 1 || !isfinite(xy[0]) || !isfinite(xy[1])) continue;
        if (inside(ring, xy[0], xy[1])) return pole;
    }
    return 0;
}

/* The latitude at which the projected edge from a to b meets the seam, found by halving the
 * edge until the unprojected longitudes either side of the cut differ in sign; NaN when a
 * point along it does not unproject. */
double seam_latitude(const ProjectedPart& part, const SgSimplePoint& a, const SgSimplePoint& b, qo_geogtran* gt,
                     int direction)
{
    double start[2] = {a.x, a.y};
    if (qo_proj_to_geog(part.pcs, 1, start) != 1) return NAN;
    const bool east = start[0] > 0;
    double lo = 0, hi = 1;
    double at[2] = {start[0], start[1]};
    for (int i = 0; i < 60; ++i) {
        const double t = (lo + hi) / 2;
        double p[2] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        if (qo_proj_to_geog(part.pcs, 1, p) != 1) return NAN;
        if ((p[0] > 0) == east) {
            lo = t;
            at[0] = p[0];
            at[1] = p[1];
        } else {
            hi = t;
        }
    }
    if (change_datum(gt, direction, 1, at)) return NAN;
    return at[1];
}

}  // namespace pole_caps

SgStatus cap_pole_rings(PlaneBuffers& b, int32_t* n, const std::vector<PoleRing>& rings, const ProjectedPart& part,
                        qo_geogtran* gt, int direction, double fs)
{
    using namespace pole_caps;
    double h = M_PI / fs;
    if (fabs(h - 180.0) < 1e-10) h = 180.0;
    struct Cap {
        int32_t after;  // the caps's points follow this index of the part
        double side, latitude, pole;
    };
    std::vector<Cap> caps;
    std::vector<SgSimplePoint> ring;
    for (const PoleRing& r : rings) {
        if (r.jump < 1 || r.close <= r.anchor || !ring_plane(part, r.anchor, r.close, ring)) continue;
        const int pole = enclosed_pole(part, ring, h / 2);
        if (pole == 0) continue;
        const SgSimplePoint& from = ring[static_cast<size_t>(r.jump - 1 - r.anchor)];
        const SgSimplePoint& to = ring[static_cast<size_t>(r.jump - r.anchor)];
        double lat = seam_latitude(part, from, to, gt, direction);
        const SgSimplePoint before = b.xy[static_cast<size_t>(r.jump - 1)];
        const SgSimplePoint after = b.xy[static_cast<size_t>(r.jump)];
        if (!isfinite(lat)) {
            // Along the edge as it reads on the longitude/latitude plane across the seam.
            const double w = (before.x > 0 ? h - before.x : -h - before.x);
            const double span = (before.x > 0 ? after.x + 2 * h : after.x - 2 * h) - before.x;
            lat = span != 0 ? before.y + (after.y - before.y) * w / span : before.y;
        }
        caps.push_back({r.jump - 1, before.x > 0 ? h : -h, lat, pole * h / 2});
    }
    if (caps.empty()) return SG_SUCCESS;
    const size_t total = static_cast<size_t>(*n) + 4 * caps.size();
    UnsetVector<SgSimplePoint> xy;
    UnsetVector<double> z, m;
    try {
        xy.reserve(total);
        if (!b.z.empty()) z.reserve(total);
        if (!b.m.empty()) m.reserve(total);
        size_t next = 0;
        for (int32_t i = 0; i < *n; ++i) {
            const size_t k = static_cast<size_t>(i);
            xy.push_back(b.xy[k]);
            if (!b.z.empty()) z.push_back(b.z[k]);
            if (!b.m.empty()) m.push_back(b.m[k]);
            if (next == caps.size() || caps[next].after != i) continue;
            const Cap& c = caps[next++];
            const SgSimplePoint added[4] = {
                {c.side, c.latitude}, {c.side, c.pole}, {-c.side, c.pole}, {-c.side, c.latitude}};
            for (const SgSimplePoint& p : added) {
                xy.push_back(p);
                if (!b.z.empty()) z.push_back(b.z[k]);
                if (!b.m.empty()) m.push_back(b.m[k]);
            }
        }
        if (b.xy.size() < total) b.xy.resize(total);
        if (!b.z.empty() && b.z.size() < total) b.z.resize(total);
        if (!b.m.empty() && b.m.size() < total) b.m.resize(total);
    } catch (...) {
        return SG_OUT_OF_MEMORY;
    }
    for (size_t i = 0; i < total; ++i) {
        b.xy[i] = xy[i];
        if (!z.empty()) b.z[i] = z[i];
        if (!m.empty()) b.m[i] = m[i];
    }
    *n = static_cast<int32_t>(total);
    return SG_SUCCESS;
}

}  // namespace sgreproj::project_detail
