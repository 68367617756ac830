/* Vertices along the curved images of projected edges: a straight edge of a map whose image on
 * the longitude/latitude map is not the straight edge (or the parallel) between its unprojected
 * ends, as an edge passing near a pole of a polar map or an edge running the long way round a
 * world map, is given the unprojected points of the edge where the image strays from the
 * edges between them, so that the unprojected part bounds the region the projected one does
 * and every edge of it reads the shorter way round. Points are taken on the source's own grid,
 * as if the user had written them. */
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "shape/model/sg_units.h"
#include "shape/operations/sg_reproject_work.h"

namespace sgreproj::project_detail {

namespace {

/* Edges whose unprojected ends lie within this many degrees of longitude of each other (the
 * shorter way) are followed only where they run the other way round, and an edge as short as
 * kShortEdgeMetres in the plane cannot: such are the edges of nearly every shape away from a
 * pole and of the shapes written for the longitude/latitude map, taken as they are. An edge
 * wider than that on the map passes round a pole, or near it, where its image turns. */
constexpr double kWideDegrees = 20;
constexpr double kShortEdgeMetres = 5000;
/* How far, as a share of the projected edge's length (and never less than a millimetre), the
 * image may stray from the edges that stand for it. */
constexpr double kStray = 2e-5;
constexpr double kEarthRadius = 6378137.0;
/* Splits of one edge, and points added to one part, beyond which an edge is left as it is. */
constexpr int kMaxDepth = 40;
constexpr size_t kMaxAdded = size_t{1} << 20;

struct Densifier {
    qo_projcs* pcs;
    const SgCoordRef* cr;
    double fs, h;           // radians per geographic unit, half turn in that unit
    double metres;          // metres per projected unit
    double wide;            // kWideDegrees in the geographic unit
    bool has_z, has_m;
    UnsetVector<SgSimpleIntPoint> ints;
    UnsetVector<SgSimplePoint> lonlat;
    UnsetVector<double> z, m;
    size_t added = 0;

    /* The longitude step from a to b taken the shorter way. */
    double step(double a, double b) const
    {
        double d = b - a;
        if (d > h) d -= 2 * h;
        else if (d < -h) d += 2 * h;
        return d;
    }
    /* Ground metres, on the longitude/latitude map scaled about g, between the unprojected
     * point g and the straight edge (or parallel) from a to b there. */
    double stray(const SgSimplePoint& a, const SgSimplePoint& b, const SgSimplePoint& g) const
    {
        const double c = cos(g.y * fs);
        const double ax = step(g.x, a.x) * c, ay = a.y - g.y;
        const double bx = ax + step(a.x, b.x) * c, by = b.y - g.y;
        const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
        const double t = len2 > 0 ? fmin(1, fmax(0, -(ax * ex + ay * ey) / len2)) : 0;
        return kEarthRadius * fs * hypot(ax + t * ex, ay + t * ey);
    }
    /* Adds the points of the projected edge between parameters ta and tb (ends pa, pb in the
     * plane, ga, gb unprojected) where its image strays from the edge between them by more
     * than tol, in order along the edge. False where a point does not code or unproject. */
    bool split(const SgSimplePoint& pa, const SgSimplePoint& pb, const SgSimpleIntPoint& ia,
               const SgSimpleIntPoint& ib, const SgSimplePoint& ga, const SgSimplePoint& gb, double ta, double tb,
               double za, double zb, double ma, double mb, double tol, int depth)
    {
        if (depth >= kMaxDepth || added >= kMaxAdded) return true;
        const SgSimplePoint mid{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2};
        SgSimpleIntPoint im;
        if (SgsSimplePointsToSystem(cr, 1, &mid, nullptr, nullptr, &im, nullptr, nullptr)) return false;
        if ((im.x == ia.x && im.y == ia.y) || (im.x == ib.x && im.y == ib.y)) return true;
        SgSimplePoint pm;
        if (SgsSimplePointsToPlane(cr, 1, 0, &im, nullptr, nullptr, &pm, nullptr, nullptr)) return false;
        double g[2] = {pm.x, pm.y};
        if (qo_proj_to_geog(pcs, 1, g) != 1 || !isfinite(g[0]) || !isfinite(g[1])) return false;
        const SgSimplePoint gm{g[0], g[1]};
        // An edge to a pole runs along the meridian of its other end (its end at the pole has
        // no longitude of its own until the part is read further): taken as it is.
        const auto at_pole = [&](const SgSimplePoint& p) { return fabs(fabs(p.y) - h / 2) <= 1e-9 * h; };
        if (at_pole(ga) || at_pole(gb) || at_pole(gm)) return true;
        // An edge a half turn wide or nearly reads either way round, and one whose middle lies
        // a quarter turn or more from the middle of the longitudes between its ends runs the
        // other way round: both are split. Otherwise a wide edge, and any piece of one, is
        // split where its image strays.
        const double span = step(ga.x, gb.x);
        const bool other_way = fabs(span) >= 0.9 * h || fabs(step(ga.x + span / 2, gm.x)) > h / 2;
        if (!other_way && !((depth > 0 || fabs(span) > wide) && stray(ga, gb, gm) > tol)) return true;
        const double tm = (ta + tb) / 2, zm = (za + zb) / 2, mm = (ma + mb) / 2;
        if (!split(pa, pm, ia, im, ga, gm, ta, tm, za, zm, ma, mm, tol, depth + 1)) return false;
        ints.push_back(im);
        lonlat.push_back(gm);
        if (has_z) z.push_back(zm);
        if (has_m) m.push_back(mm);
        ++added;
        return split(pm, pb, im, ib, gm, gb, tm, tb, zm, zb, mm, mb, tol, depth + 1);
    }
};

}  // namespace

SgStatus densify_curved_edges(qo_projcs* pcs, const SgCoordRef* cr, const SgSimpleIntPoint* points, bool area,
                              PlaneBuffers& b, int32_t* n, double fs, double central,
                              UnsetVector<SgSimpleIntPoint>& dense)
{
    const int32_t count = *n;
    if (count < 2 || !(fs > 0) || !(cr->xyunits > 0)) return SG_SUCCESS;
    const SgSimplePoint* g = b.xy.data();
    const double h = fabs(M_PI / fs - 180.0) < 1e-10 ? 180.0 : M_PI / fs;
    const qo_linunit* unit = qo_projcs_unit(pcs);
    const double metres = unit ? qo_linunit_factor(unit) : 1.0;
    const double angle = kWideDegrees * (M_PI / 180) / fs;
    const double reach = kShortEdgeMetres / metres * cr->xyunits;
    // Whether the edge ending at vertex j is one to follow; a ring's closing vertex and the next
    // ring's first are no edge.
    const int64_t reach_units = static_cast<int64_t>(fmin(reach, 9e18));
    const auto curved = [&](int32_t j) {
        const double d = fabs(g[j].x - g[j - 1].x);
        if (d > angle && 2 * h - d > angle) return true;
        return llabs(points[j].x - points[j - 1].x) > reach_units || llabs(points[j].y - points[j - 1].y) > reach_units;
    };
    // The rings of an area part follow one another, each ending on its first point.
    const auto ring_ends = [&](int32_t first) {
        if (!area) return count - 1;
        for (int32_t k = first + 1; k < count; ++k)
            if (points[k].x == points[first].x && points[k].y == points[first].y) return k;
        return count - 1;
    };
    // Most parts have no such edge. One pass over every pair of neighbours (a step from one ring
    // to the next counted too, which only sends the part to the reading by rings), without a
    // branch per vertex: the widest step of longitude the shorter way, and how far from the
    // central meridian the part reaches. An edge running the other way round a world map has an
    // end more than a quarter turn from it; only then are the steps' lengths in the plane read.
    double widest = 0, lo = g[0].x, hi = g[0].x;
    for (int32_t j = 1; j < count; ++j) {
        const double x = g[j].x, d = fabs(x - g[j - 1].x), e = 2 * h - d;
        const double step = d < e ? d : e;
        widest = step > widest ? step : widest;
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    bool any = widest > angle;
    if (!any && lo >= central - h / 2 && hi <= central + h / 2) return SG_SUCCESS;
    for (int32_t j = 1; j < count && !any; ++j)
        any = llabs(points[j].x - points[j - 1].x) > reach_units || llabs(points[j].y - points[j - 1].y) > reach_units;
    if (!any) return SG_SUCCESS;
    any = false;
    for (int32_t first = 0; first < count && !any;) {
        const int32_t last = ring_ends(first);
        for (int32_t j = first + 1; j <= last && !any; ++j) any = curved(j);
        first = last + 1;
    }
    if (!any) return SG_SUCCESS;
    Densifier d{pcs, cr, fs, h, metres, kWideDegrees * (M_PI / 180) / fs, !b.z.empty(), !b.m.empty(), {}, {}, {}, {}, 0};
    try {
        const size_t cap = 2 * static_cast<size_t>(count);
        d.ints.reserve(cap);
        d.lonlat.reserve(cap);
        if (d.has_z) d.z.reserve(cap);
        if (d.has_m) d.m.reserve(cap);
        const auto keep = [&](int32_t k) {
            d.ints.push_back(points[k]);
            d.lonlat.push_back(g[k]);
            if (d.has_z) d.z.push_back(b.z[static_cast<size_t>(k)]);
            if (d.has_m) d.m.push_back(b.m[static_cast<size_t>(k)]);
        };
        for (int32_t first = 0; first < count;) {
            const int32_t last = ring_ends(first);
            keep(first);
            for (int32_t j = first + 1; j <= last; ++j) {
                if (curved(j)) {
                    SgSimplePoint ends[2];
                    if (SgsSimplePointsToPlane(cr, 2, 0, points + j - 1, nullptr, nullptr, ends, nullptr, nullptr))
                        return SG_PROJECTION_ERROR;
                    const double length = hypot(ends[1].x - ends[0].x, ends[1].y - ends[0].y) * metres;
                    const double tol = fmax(kStray * length, 1e-3);
                    const double za = d.has_z ? b.z[static_cast<size_t>(j - 1)] : 0;
                    const double zb = d.has_z ? b.z[static_cast<size_t>(j)] : 0;
                    const double ma = d.has_m ? b.m[static_cast<size_t>(j - 1)] : 0;
                    const double mb = d.has_m ? b.m[static_cast<size_t>(j)] : 0;
                    if (!d.split(ends[0], ends[1], points[j - 1], points[j], g[j - 1], g[j], 0, 1, za, zb, ma, mb,
                                 tol, 0))
                        return SG_PROJECTION_ERROR;
                }
                keep(j);
            }
            first = last + 1;
        }
        if (d.added == 0) return SG_SUCCESS;
        dense.swap(d.ints);
    } catch (...) {
        return SG_OUT_OF_MEMORY;
    }
    return b.take_part(d.lonlat, d.z, d.m, n);
}

}  // namespace sgreproj::project_detail
