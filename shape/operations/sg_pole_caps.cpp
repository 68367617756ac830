/* Rings around a pole and edges across the seam on the way out of a projection: a ring that
 * encloses a pole in the projected plane crosses the seam an odd number of times when
 * unprojected, and its longitudes alone bound nothing on the longitude/latitude plane. It is
 * opened on a meridian it crosses once and given the edges that close the cap it bounds
 * there: along that meridian to the pole, along the pole, and back down. In a system that
 * shows a pole inside its map an edge that crosses the seam gets a point on it, where the
 * projected edge meets it, so that the cut at the world's edge follows the projected edge;
 * the copy of a part taken a turn across for that cut keeps only what lies near the map. */
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_pcsinfo.h"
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

/* Whether the system shows a pole as a point inside its map (the position bits 2, the shape
 * bits 1, of either pole's code). */
bool pole_inside(const qo_projcs* pcs)
{
    qo_pcsinfo* info = qo_pcsinfo_generate(pcs);
    if (!info) return false;
    const unsigned codes = info->pole_codes;
    qo_pcsinfo_del(info);
    return (codes & 0x0F) == 0x06 || (codes & 0xF0) == 0x60;
}

/* Where the projected edge from a to b meets the meridian (the seam, h, or another): the
 * fraction t of the edge and the latitude there, after the datum change. dx is the change of
 * longitude along the edge as the unwrapped longitudes read it (across the meridian, so
 * possibly beyond a half turn h). The edge is halved until the longitudes either side of the
 * cut, read continuously from a's, lie on either side of the meridian; a straight edge of a
 * polar or conic map turns its longitude one way only. False when a point along it does not
 * unproject or the edge, unprojected, does not cross. */
bool seam_crossing(const ProjectedPart& part, const SgSimplePoint& a, const SgSimplePoint& b, double dx, double h,
                   double meridian, qo_geogtran* gt, int direction, double* t_out, double* lat_out)
{
    double ends[4] = {a.x, a.y, b.x, b.y};
    if (qo_proj_to_geog(part.pcs, 2, ends) != 2) return false;
    const double turn = 2 * h, x0 = ends[0];
    const double x1 = ends[2] + turn * nearbyint((x0 + dx - ends[2]) / turn);
    const double lo_x = fmin(x0, x1), hi_x = fmax(x0, x1);
    if (!(hi_x - lo_x < turn)) return false;
    const double seam = meridian + turn * ceil((lo_x - meridian) / turn);
    if (!(lo_x < seam && seam < hi_x)) return false;
    const double mid = (x0 + x1) / 2;
    const bool below = x0 < seam;
    double lo = 0, hi = 1;
    double at[2] = {ends[0], ends[1]};
    for (int i = 0; i < 60; ++i) {
        const double t = (lo + hi) / 2;
        double p[2] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        if (qo_proj_to_geog(part.pcs, 1, p) != 1 || !isfinite(p[0])) return false;
        const double c = p[0] + turn * nearbyint((mid - p[0]) / turn);
        if ((c < seam) == below) {
            lo = t;
            at[0] = p[0];
            at[1] = p[1];
        } else {
            hi = t;
        }
    }
    if (change_datum(gt, direction, 1, at)) return false;
    *t_out = lo;
    *lat_out = at[1];
    return true;
}

}  // namespace pole_caps

SgStatus keep_side_of(PlaneBuffers& b, int32_t* n, int32_t entity, double edge, bool below)
{
    const auto in = [&](const SgSimplePoint& p) { return below ? p.x <= edge : p.x >= edge; };
    bool all = true;
    for (int32_t i = 0; i < *n && all; ++i) all = in(b.xy[static_cast<size_t>(i)]);
    if (all) return SG_SUCCESS;
    const bool points = (entity & 0xFF) == SG_ENTITY_POINT;
    const bool area = is_area(entity);
    const bool has_z = !b.z.empty(), has_m = !b.m.empty();
    // The rings of an area part follow one another, each ending on its first point (to a
    // rounding of the turn's shift): each is cut on its own, the step from one to the next
    // being no edge.
    const double near = 1e-9 * fabs(edge);
    const auto ring_end = [&](int32_t first) {
        if (!area) return *n - 1;
        const SgSimplePoint a = b.xy[static_cast<size_t>(first)];
        for (int32_t k = first + 1; k < *n; ++k) {
            const SgSimplePoint p = b.xy[static_cast<size_t>(k)];
            if (fabs(p.x - a.x) <= near && fabs(p.y - a.y) <= near) return k;
        }
        return *n - 1;
    };
    UnsetVector<SgSimplePoint> xy;
    UnsetVector<double> z, m;
    try {
        const size_t cap = 2 * static_cast<size_t>(*n) + 2;
        xy.reserve(cap);
        if (has_z) z.reserve(cap);
        if (has_m) m.reserve(cap);
        const auto keep = [&](SgSimplePoint p, size_t k0, size_t k1, double t) {
            xy.push_back(p);
            if (has_z) z.push_back(b.z[k0] + t * (b.z[k1] - b.z[k0]));
            if (has_m) m.push_back(b.m[k0] + t * (b.m[k1] - b.m[k0]));
        };
        for (int32_t first = 0; first < *n;) {
            const int32_t last = ring_end(first);
            const size_t begin = xy.size();
            for (int32_t i = first; i <= last; ++i) {
                const size_t k = static_cast<size_t>(i);
                const SgSimplePoint cur = b.xy[k];
                if (i > first && !points) {
                    const SgSimplePoint prev = b.xy[k - 1];
                    if (in(prev) != in(cur)) {
                        const double t = (edge - prev.x) / (cur.x - prev.x);
                        keep({edge, prev.y + t * (cur.y - prev.y)}, k - 1, k, t);
                    }
                }
                if (in(cur)) keep(cur, k, k, 0);
            }
            if (area && xy.size() > begin) {
                // A ring that began outside closes on its first point kept; one left with too
                // few points to bound anything is dropped (a hole outside; the shell outside
                // has no hole inside).
                if (xy.back().x != xy[begin].x || xy.back().y != xy[begin].y) {
                    xy.push_back(xy[begin]);
                    if (has_z) z.push_back(z[begin]);
                    if (has_m) m.push_back(m[begin]);
                }
                if (xy.size() - begin < 4) {
                    if (begin == 0) break;
                    xy.resize(begin);
                    if (has_z) z.resize(begin);
                    if (has_m) m.resize(begin);
                }
            } else if (area && begin == 0) {
                break;
            }
            first = last + 1;
        }
        const size_t least = area ? 4 : points ? 1 : 2;
        if (xy.size() < least) {
            *n = 0;
            return SG_SUCCESS;
        }
    } catch (...) {
        return SG_OUT_OF_MEMORY;
    }
    return b.take_part(xy, z, m, n);
}

int32_t open_pole_ring(double* xy, int32_t first, int32_t last, double s, double h, double* side)
{
    // How many edges pass each meridian: each edge covers the longitudes between its ends on
    // the circle of meridians from -h to h. The meridian opened on is the middle of the widest
    // stretch that the fewest edges pass, one for a ring round a pole.
    const double turn = 2 * h;
    const auto on_circle = [&](double x) { return x - turn * floor((x + h) / turn); };
    std::vector<std::pair<double, int>> events;
    for (int32_t c = first + 1; c <= last; ++c) {
        const double lo = fmin(xy[2 * c - 2], xy[2 * c]), hi = fmax(xy[2 * c - 2], xy[2 * c]);
        if (!(hi > lo) || !(hi - lo < turn)) continue;
        const double a = on_circle(lo), b = a + (hi - lo);
        events.push_back({a, 1});
        if (b <= h) {
            events.push_back({b, -1});
        } else {
            events.push_back({h, -1});
            events.push_back({-h, 1});
            events.push_back({b - turn, -1});
        }
    }
    std::sort(events.begin(), events.end());
    double best_from = 0, best_width = -1;
    int best_count = INT32_MAX, count = 0;
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        count += events[i].second;
        const double width = events[i + 1].first - events[i].first;
        if (width <= 0) continue;
        if (count < best_count || (count == best_count && width > best_width)) {
            best_count = count;
            best_width = width;
            best_from = events[i].first;
        }
    }
    const double meridian = best_width > 0 ? best_from + best_width / 2 : (s > 0 ? h : -h);
    // The edge that passes the meridian in the ring's direction: the ring is opened there,
    // the points before it moved by a whole number of turns onto the meridian's side, those
    // after it by that less s.
    int32_t cut = first + 1;
    double t = 0;
    for (int32_t c = first + 1; c <= last; ++c) {
        const double a = xy[2 * c - 2], b = xy[2 * c];
        if (s > 0 ? !(b > a) : !(b < a)) continue;
        const double lo = fmin(a, b), hi = fmax(a, b);
        const double copy = meridian + turn * ceil((lo - meridian) / turn);
        if (lo < copy && copy <= hi) {
            cut = c;
            t = meridian - copy;
            break;
        }
    }
    // Going east the ring lies a turn west of the meridian: it is moved a turn east, so that
    // it reaches past the map's east edge rather than far past its west one.
    if (s > 0 && meridian < h) t += turn;
    for (int32_t i = first; i <= last; ++i) xy[2 * i] += t - (i >= cut ? s : 0);
    *side = meridian + (s > 0 && meridian < h ? turn : 0);
    return cut;
}

namespace {
/* Two points of the unwrapped plane a rounding apart: within a billionth of a half turn. */
bool same_point(const SgSimplePoint& a, const SgSimplePoint& b, double h)
{
    return fabs(a.x - b.x) <= 1e-9 * h && fabs(a.y - b.y) <= 1e-9 * h;
}
}  // namespace

SgStatus cap_pole_rings(PlaneBuffers& b, int32_t* n, const std::vector<PoleRing>& rings, const ProjectedPart& part,
                        qo_geogtran* gt, int direction, double fs, bool area)
{
    using namespace pole_caps;
    double h = M_PI / fs;
    if (fabs(h - 180.0) < 1e-10) h = 180.0;
    const double turn = 2 * h;
    // Points to add after an index of the part: the four of a cap, or the one where an
    // unwrapped edge passes the seam, with its fraction of the edge for z and m.
    struct Insert {
        int32_t after;
        int count;
        SgSimplePoint points[4];
        double t;
    };
    std::vector<Insert> inserts;
    std::vector<SgSimplePoint> ring;
    for (const PoleRing& r : rings) {
        if (r.jump < 1 || r.close <= r.anchor || !ring_plane(part, r.anchor, r.close, ring)) continue;
        const int pole = enclosed_pole(part, ring, h / 2);
        if (pole == 0) continue;
        const SgSimplePoint& from = ring[static_cast<size_t>(r.jump - 1 - r.anchor)];
        const SgSimplePoint& to = ring[static_cast<size_t>(r.jump - r.anchor)];
        const SgSimplePoint before = b.xy[static_cast<size_t>(r.jump - 1)];
        const SgSimplePoint after = b.xy[static_cast<size_t>(r.jump)];
        // Opened on the meridian side: the points either side of the opening lie within a
        // turn of it, the far side of the cap a turn away.
        const double side = std::isnan(r.side) ? (before.x > 0 ? h : -h) : r.side;
        const double other = after.x < side ? side - turn : side + turn;
        const double span = (after.x - other + side) - before.x;
        double t, lat;
        if (!seam_crossing(part, from, to, span, h, side, gt, direction, &t, &lat)) {
            // Along the edge as it reads on the longitude/latitude plane across the meridian.
            const double w = side - before.x;
            lat = span != 0 ? before.y + (after.y - before.y) * w / span : before.y;
        }
        const double at_pole = pole * h / 2;
        inserts.push_back({r.jump - 1, 4, {{side, lat}, {side, at_pole}, {other, at_pole}, {other, lat}}, 0});
    }
    // Edges of the unwrapped longitudes across the seam, in a system that shows a pole as a
    // point inside its map: the clip to the world's edge will cut them there, at the latitude
    // of the projected edge rather than that of a straight line on the longitude/latitude
    // plane, which near the pole runs far from it. Elsewhere the two differ little and the cut
    // stays on the straight line between the unprojected vertices.
    std::vector<SgSimplePoint> edge(2);
    // The step from one ring of an area part to the next is no edge: the rings follow one
    // another, each ending on its first point.
    std::vector<bool> ring_start;
    if (area) {
        ring_start.assign(static_cast<size_t>(*n), false);
        for (int32_t first = 0; first < *n;) {
            int32_t last = *n - 1;
            for (int32_t k = first + 1; k < *n; ++k)
                if (part.points[k].x == part.points[first].x && part.points[k].y == part.points[first].y) {
                    last = k;
                    break;
                }
            ring_start[static_cast<size_t>(first)] = true;
            first = last + 1;
        }
    }
    for (int32_t i = pole_inside(part.pcs) ? 1 : *n; i < *n; ++i) {
        if (area && ring_start[static_cast<size_t>(i)]) continue;
        // The edge where a capped ring is opened is closed by its cap.
        bool opening = false;
        for (const Insert& ins : inserts) opening = opening || (ins.count == 4 && ins.after == i - 1);
        if (opening) continue;
        const SgSimplePoint p0 = b.xy[static_cast<size_t>(i - 1)], p1 = b.xy[static_cast<size_t>(i)];
        const double lo_x = fmin(p0.x, p1.x), hi_x = fmax(p0.x, p1.x);
        if (!(hi_x - lo_x < turn)) continue;
        const double seam = turn * floor((lo_x + h) / turn) + h;
        if (!(lo_x < seam && seam < hi_x)) continue;
        if (!ring_plane(part, i - 1, i, edge)) continue;
        double t, lat;
        if (!seam_crossing(part, edge[0], edge[1], p1.x - p0.x, h, h, gt, direction, &t, &lat)) continue;
        inserts.push_back({i - 1, 1, {{seam, lat}}, t});
    }
    if (inserts.empty()) return SG_SUCCESS;
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const Insert& l, const Insert& r) { return l.after < r.after; });
    size_t added = 0;
    for (const Insert& ins : inserts) added += static_cast<size_t>(ins.count);
    size_t total = static_cast<size_t>(*n) + added;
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
            for (; next < inserts.size() && inserts[next].after == i; ++next) {
                const Insert& ins = inserts[next];
                // A seam point takes z and m along its edge; a cap's points those of the
                // point before them.
                const size_t k1 = ins.count == 1 && i + 1 < *n ? k + 1 : k;
                for (int c = 0; c < ins.count; ++c) {
                    // A ring opened on the meridian of one of its vertices has that vertex on
                    // both sides of the opening: there the cap ends on the vertex itself, not
                    // on a second point a rounding away from it.
                    if (ins.count == 4 && c == 0 && same_point(ins.points[0], b.xy[k], h)) continue;
                    if (ins.count == 4 && c == 3 && i + 1 < *n && same_point(ins.points[3], b.xy[k + 1], h))
                        continue;
                    xy.push_back(ins.points[c]);
                    if (!b.z.empty()) z.push_back(b.z[k] + ins.t * (b.z[k1] - b.z[k]));
                    if (!b.m.empty()) m.push_back(b.m[k] + ins.t * (b.m[k1] - b.m[k]));
                }
            }
        }
        total = xy.size();
        // The ring closes on its first point to the bit: its closing point may come back from
        // a turn's shift a rounding away, which a fine coding keeps apart from the first.
        if (total > 1 && same_point(xy[0], xy[total - 1], h)) xy[total - 1] = xy[0];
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
