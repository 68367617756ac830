/* Clips of shapes to projection horizons: the source to the projected horizon of its own
 * system before it is unprojected, and a geographic shape to the world box or to the
 * geographic horizon of a target projection (replicated across the seam) before it is
 * projected. The outlines and their clips are the steps of sg_horizon_outline.cpp; here the
 * horizons are found, their entries pruned to the shape and replicated across the seam. */
#include "shape/operations/sg_horizon_outline.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_convert.h"
#include "crs/core/qo_pcsinfo.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/operations/sg_overlay_ops.h"
#include "shape/operations/sg_reproject.h"
#include "shape/operations/sg_reproject_work.h"

namespace sgreproj {

/* The ring of the envelope with a vertex at least every degree along each edge. */
SgStatus densified_ring(const SgEnvelope& e, double factor, SgShape* shape)
{
    using namespace horizon_detail;
    const double d = M_PI / (factor * 180.0);
    const int32_t cx = dense_count(e.maxx - e.minx, d);
    const int32_t cy = dense_count(e.maxy - e.miny, d);
    if (cx < 0 || cy < 0) return SG_INVALID_PARAM_VALUE;
    std::vector<SgSimplePoint> pts;
    try {
        pts.reserve(static_cast<size_t>(2 * cx + 2 * cy + 5));
    } catch (...) {
        return SG_OUT_OF_MEMORY;
    }
    pts.push_back({e.minx, e.miny});
    for (int32_t k = 1; k <= cx; ++k) pts.push_back({e.minx + k * d, e.miny});
    pts.push_back({e.maxx, e.miny});
    for (int32_t k = 1; k <= cy; ++k) pts.push_back({e.maxx, e.miny + k * d});
    pts.push_back({e.maxx, e.maxy});
    for (int32_t k = 1; k <= cx; ++k) pts.push_back({e.maxx - k * d, e.maxy});
    pts.push_back({e.minx, e.maxy});
    for (int32_t k = 1; k <= cy; ++k) pts.push_back({e.minx, e.maxy - k * d});
    pts.push_back({e.minx, e.miny});
    return SgShapeGeneratePolygon(static_cast<int32_t>(pts.size()), 1, nullptr, pts.data(), nullptr, nullptr, shape);
}

/* The work shape of the projected clip: the source itself, or a copy whose false origin is
 * lowered so that the horizon's lowest corner lies inside its range. */
SgStatus widen_origin(SgShape* source, double dx, double dy, ShapePtr& widened)
{
    if (SgStatus st = make_shape(source->coordref, widened)) return st;
    SgShape* w = widened.get();
    if (SgStatus st = SgsShapeDuplicate(source, w)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(w)) return st;
    w->coordref->falsex -= ceil(dx);
    w->coordref->falsey -= ceil(dy);
    SgEnvelope plane;
    SgsEnvelopeToPlane(source->coordref, &w->envelope, &plane);
    if (SgStatus st = SgsEnvelopeToSystem(w->coordref, &plane, &w->envelope)) return st;
    const bool points = (w->entity & SG_ENTITY_POINT) != 0;
    for (int32_t i = 0; i < w->numpts; ++i) {
        SgSimpleIntPoint& p = w->points[i];
        if (!points && SgIsPartSeparator(p)) continue;
        SgSimplePoint v;
        SgsSimplePointsToPlane(source->coordref, 1, 0, &p, nullptr, nullptr, &v, nullptr, nullptr);
        if (SgStatus st = SgsSimplePointsToSystem(w->coordref, 1, &v, nullptr, nullptr, &p, nullptr, nullptr))
            return st;
    }
    return SG_SUCCESS;
}

/* How far the false origin of the source must be lowered for the live entries' lowest corner. */
void origin_widening(const horizon_detail::EntryList& entries, const SgCoordRef* cr, double* dx, double* dy)
{
    double mx = HUGE_VAL, my = HUGE_VAL;
    for (int32_t i = 0; i < entries.length; ++i) {
        if (!entries.list[i].horizon) continue;
        mx = fmin(mx, entries.list[i].envelope.minx);
        my = fmin(my, entries.list[i].envelope.miny);
    }
    *dx = *dy = 0;
    if (mx == HUGE_VAL) return;
    *dx = fmax(0.0, cr->falsex - mx);
    *dy = fmax(0.0, cr->falsey - my);
}

SgStatus clip_projected_to(qo_horizon* horizon, SgShape* source, SgShape* result, SgHorizonCache* cache, bool* kept)
{
    using namespace horizon_detail;
    copy_coordref(result->coordref, source->coordref);
    EntryList entries;
    entries.horizon = horizon;
    entries.owned = cache == nullptr;
    // A projection without a horizon routine has no known limit: the shape passes unclipped.
    if (!entries.horizon) return copy_or_keep(source, result, kept);
    if (entries.build(cache ? element_boxes(cache, horizon) : nullptr)) return fail(result, SG_OUT_OF_MEMORY);
    SgEnvelope extent;
    if (SgStatus st = SgShapeGetExtent(source, 0, &extent)) return fail(result, st);
    prune(entries, extent, source->coordref);
    SgShape* work = source;
    ShapePtr widened;
    double dx, dy;
    origin_widening(entries, source->coordref, &dx, &dy);
    if (dx > 0 || dy > 0) {
        if (SgStatus st = widen_origin(source, dx, dy, widened)) return fail(result, st);
        work = widened.get();
        SgsCoordRefMemcpy(result->coordref, work->coordref);
    }
    // A copy of the widened shape is not the source: only the source itself may be kept.
    SgStatus st = clip_with_entries(entries, work, extent, 0, 0.0, false, result, cache, work == source ? kept : nullptr);
    return st ? fail(result, st) : SG_SUCCESS;
}

SgStatus work_shape(SgHorizonCache* cache, WorkSlot slot, const SgCoordRef* cr, ShapePtr& owned, SgShape** out,
                    bool assign)
{
    if (!cache) {
        const SgStatus st = make_shape(cr, owned);
        *out = owned.get();
        return st;
    }
    ShapePtr& kept = cache->work[static_cast<size_t>(slot)];
    const qo_coordsys*& from = cache->work_from[static_cast<size_t>(slot)];
    if (kept && (kept->capacity > SgHorizonCache::kKeptPoints || !SgsShapeIsActive(kept.get()))) kept.reset();
    if (!kept) {
        if (SgStatus st = make_shape(cr, kept)) return st;
    } else {
        // Emptied as a new shape starts: no z or measure arrays, whose presence marks the kind.
        SgShape* s = kept.get();
        SgsShapeMakeEmpty(s);
        SgsFree(s->zvalues);
        SgsFree(s->mvalues);
        s->zvalues = s->mvalues = nullptr;
        // The system object is kept only when copied from the same one last time (and still
        // equal to it), so that the copy is the one a new shape would make.
        if (assign && from == cr->coordsys) assign_coordref(s->coordref, cr);
        else if (assign) SgsCoordRefMemcpy(s->coordref, cr);
    }
    from = cr->coordsys;
    *out = kept.get();
    return SG_SUCCESS;
}

/* Moves the chords of each polygon outline of a world map's projected horizon outward by how
 * far the curved edge they stand for bows beyond them. A point the forward projection put
 * between a chord and the curved edge lies inside the valid region, and the clip before
 * unprojection must keep it. The outlines are the projections of edges sampled at even steps,
 * so the bow of a chord is an eighth of the second difference of the vertices across it (the
 * curvature times the step squared, over eight), measured along its outward normal; it is
 * taken at both ends of the chord and doubled for the change of step where the sampling
 * steps change. A vertex that turns more than a few degrees is a corner of the outline (where
 * an edge meets a pole's line), not a sample of a curve, and is not read. Every chord moves
 * out by at least a few billionths of the outline's size (centimetres on a world map): the
 * outline is drawn a hair inside the seam, where the forward projection still puts points,
 * and the edges of some maps are straight. */
void widen_chords(qo_horizon* h)
{
    const double corner = sin(3 * M_PI / 180);
    std::vector<double> ux, uy, d;  // unit direction and outward shift of each chord
    for (int e = 0; h && e < h->count; ++e) {
        qo_horizon& el = h[e];
        const int n = el.npoints;
        double* p = el.points;
        if (el.kind != QO_HORIZON_POLYGON || n < 4 || !p) continue;
        const bool closed = p[0] == p[2 * (n - 1)] && p[1] == p[2 * (n - 1) + 1];
        const int m = closed ? n - 1 : n;  // chords; chord i runs from vertex i to vertex i + 1
        // Vertex i for i in -1 .. m + 1, wrapping round the ring without a division.
        const auto at = [&](int i) { return p + 2 * (i < 0 ? i + m : i >= m ? i - m : i); };
        double area = 0, size = 0;
        for (int i = 0; i < m; ++i) {
            area += at(i)[0] * at(i + 1)[1] - at(i + 1)[0] * at(i)[1];
            size = fmax(size, fmax(fabs(at(i)[0]), fabs(at(i)[1])));
        }
        if (area == 0) continue;
        const double least = isfinite(size) ? 4e-9 * size : 0;
        // Outward normal of a chord: to the right of a counterclockwise ring, (uy, -ux).
        const double o = area > 0 ? 1 : -1;
        ux.assign(m, 0);
        uy.assign(m, 0);
        d.assign(m, 0);
        for (int i = 0; i < m; ++i) {
            const double dx = at(i + 1)[0] - at(i)[0], dy = at(i + 1)[1] - at(i)[1];
            const double len = sqrt(dx * dx + dy * dy);
            if (len > 0) ux[i] = dx / len, uy[i] = dy / len;
        }
        // The outward bow measured across vertex v (chords v-1 and v), along the normal of chord c.
        const auto bow = [&](int v, int c) {
            const int a = v == 0 ? m - 1 : v - 1, b = v == m ? 0 : v;
            const double cross = ux[a] * uy[b] - uy[a] * ux[b], dot = ux[a] * ux[b] + uy[a] * uy[b];
            if (fabs(cross) > corner || dot <= 0) return 0.0;
            const double *u = at(v - 1), *c0 = at(v), *w = at(v + 1);
            const double sx = u[0] - 2 * c0[0] + w[0], sy = u[1] - 2 * c0[1] + w[1];
            return -o * (sx * uy[c] - sy * ux[c]) / 8;
        };
        bool any = false;
        for (int i = 0; i < m; ++i) {
            if (ux[i] == 0 && uy[i] == 0) continue;
            const double b = 2 * fmax(0.0, fmax(bow(i, i), bow(i + 1, i)));
            d[i] = fmax(isfinite(b) ? b : 0, least);
            any = any || d[i] > 0;
        }
        if (!any) continue;
        std::vector<double> moved(p, p + 2 * n);
        for (int i = 0; i < m; ++i) {
            // Vertex i joins chord a = i-1 and chord b = i; it goes to where their shifted lines meet.
            const int a = i == 0 ? m - 1 : i - 1, b = i;
            if (d[a] == 0 && d[b] == 0) continue;
            const double* v = at(i);
            const double nax = o * uy[a], nay = -o * ux[a], nbx = o * uy[b], nby = -o * ux[b];
            const double cross = ux[a] * uy[b] - uy[a] * ux[b];
            const double s = fmax(d[a], d[b]);
            double x = v[0] + s * nbx, y = v[1] + s * nby;
            if (fabs(cross) > 1e-9) {
                // On chord a's shifted line, v + d_a n_a + t u_a, meeting chord b's shifted line.
                const double px = v[0] + d[a] * nax, py = v[1] + d[a] * nay;
                const double qx = v[0] + d[b] * nbx, qy = v[1] + d[b] * nby;
                const double t = ((qx - px) * uy[b] - (qy - py) * ux[b]) / cross;
                const double mx = px + t * ux[a], my = py + t * uy[a];
                // A sharp corner would send the meeting point far: there the vertex moves along
                // the mean of the two normals.
                if ((mx - v[0]) * (mx - v[0]) + (my - v[1]) * (my - v[1]) <= 16 * s * s) {
                    x = mx;
                    y = my;
                } else {
                    const double kx = nax + nbx, ky = nay + nby, kl = sqrt(kx * kx + ky * ky);
                    if (!(kl > 0)) continue;
                    x = v[0] + s * kx / kl;
                    y = v[1] + s * ky / kl;
                }
            }
            moved[2 * i] = x;
            moved[2 * i + 1] = y;
        }
        if (closed) {
            moved[2 * (n - 1)] = moved[0];
            moved[2 * (n - 1) + 1] = moved[1];
        }
        memcpy(p, moved.data(), moved.size() * sizeof(double));
    }
}

/* The projected horizon as the clip before unprojection uses it: on a map whose seam is its
 * edge, with its chords moved out to the curved edge they stand for. */
qo_horizon* clip_horizon_generate(SgHorizonCache* cache, const qo_projcs* pcs)
{
    qo_horizon* h = qo_horizon_pcs_generate(pcs);
    if (!h) return h;
    qo_projcs* system = const_cast<qo_projcs*>(pcs);
    double central = 0;
    if (!has_projected_extent(cache, system, &central)) return h;
    const double fs = angular_factor(qo_projcs_geogcs(system));
    const double half = fabs(M_PI / fs - 180.0) < 1e-10 ? 180.0 : M_PI / fs;
    if (seam_is_edge(cache, system, central, half)) widen_chords(h);
    return h;
}

qo_horizon* horizon_of(SgHorizonCache* cache, const qo_projcs* pcs, bool projected, bool* owned)
{
    SgHorizonCache::System* sys = cache ? cache->find(pcs) : nullptr;
    *owned = sys == nullptr;
    if (!sys) return projected ? clip_horizon_generate(cache, pcs) : qo_generate_horizon(pcs);
    bool& have = projected ? sys->have_projected : sys->have_geographic;
    qo_horizon*& h = projected ? sys->projected : sys->geographic;
    if (!have) {
        h = projected ? clip_horizon_generate(cache, pcs) : qo_generate_horizon(pcs);
        std::vector<SgEnvelope>& boxes = projected ? sys->projected_boxes : sys->geographic_boxes;
        for (int i = 0; h && i < h->count; ++i) boxes.push_back(horizon_detail::element_envelope(h[i]));
        have = true;
    }
    return h;
}

bool has_projected_extent(SgHorizonCache* cache, const qo_projcs* pcs, double* central)
{
    SgHorizonCache::System* sys = cache ? cache->find(pcs) : nullptr;
    if (sys && sys->have_extent) {
        if (central) *central = sys->central_meridian;
        return sys->known_extent;
    }
    qo_pcsinfo* info = qo_pcsinfo_generate(pcs);
    const bool known = info && (info->flags & QO_PCSINFO_HAS_EXTENT);
    const double meridian = info && isfinite(info->central_meridian) ? info->central_meridian : 0;
    qo_pcsinfo_del(info);
    if (sys) {
        sys->have_extent = true;
        sys->known_extent = known;
        sys->central_meridian = meridian;
    }
    if (central) *central = meridian;
    return known;
}

bool seam_is_edge(SgHorizonCache* cache, qo_projcs* pcs, double central, double h)
{
    SgHorizonCache::System* sys = cache ? cache->find(pcs) : nullptr;
    if (sys && sys->seam_edge >= 0) return sys->seam_edge == 1;
    // On a polar map the two sides meet; a map that does not reach the seam has none there.
    const double inside = h * (1 - 1e-7);
    double sides[4] = {central + inside, 0, central - inside, 0};
    const bool edge =
        qo_geog_to_proj(pcs, 2, sides) == 2 && hypot(sides[0] - sides[2], sides[1] - sides[3]) > 1000;
    if (sys) sys->seam_edge = edge ? 1 : 0;
    return edge;
}

SgStatus clip_projected(SgShape* source, SgShape* result, SgHorizonCache* cache, bool* kept)
{
    qo_projcs* pcs = projected_of(source->coordref->coordsys);
    if (!pcs) return clip_projected_to(nullptr, source, result, nullptr, kept);
    bool owned = true;
    qo_horizon* h = horizon_of(cache, pcs, true, &owned);
    return clip_projected_to(h, source, result, owned ? nullptr : cache, kept);
}

SgStatus clip_geographic_world(SgShape* shape, const qo_geogcs* gcs, SgShape* result, SgHorizonCache* cache)
{
    const double f = angular_factor(gcs);
    // The false origins are in the system's own unit: the box starts at the origin when it
    // lies east or north of the half turn.
    const SgEnvelope box{fmax(shape->coordref->falsex * f, -M_PI) / f, fmax(shape->coordref->falsey * f, -M_PI / 2) / f,
                         M_PI / f, (M_PI / 2) / f};
    if (!is_area(shape->entity)) return SgShapeClip(shape, &box, result);
    using namespace horizon_detail;
    // An area well inside the box is what the intersection would give back: the same rings,
    // its measures not yet taken (with a cache, as above).
    SgEnvelope extent;
    if (cache && SgShapeGetExtent(shape, 0, &extent) == SG_SUCCESS &&
        strictly_inside(extent, inner_box(box, outline_margin(shape->coordref)))) {
        if (SgStatus st = copy_into(shape, result)) return st;
        SgsShapeSetCalcFlags(result, 0);
        result->length = 0;
        return SG_SUCCESS;
    }
    const OutlineKey key{nullptr, {}, SG_ENTITY_AREA, f, shape->coordref};
    SgShape* outline = cache ? cached_outline(cache, key) : nullptr;
    ShapePtr ring;
    if (!outline) {
        if (SgStatus st = make_shape(shape->coordref, ring)) return st;
        if (SgStatus st = densified_ring(box, f, ring.get())) return st;
        SgsShapeSetPointsGenerated(ring.get(), 1);
        outline = ring.get();
        if (cache) keep_outline(cache, key, ring);
    }
    SgsShapeSetPointsGenerated(shape, 1);
    return apply_outline(shape, outline, true, result);
}

/* A world envelope (valid a turn west or east as well) stops 2e-7 rad short of its system's
 * antimeridian on both sides, so that it never touches its own copies. The antimeridian
 * itself lies inside the projection's domain, reached from either side: the element is
 * widened to it, so that a point on it projects and a line reaching it from the east keeps
 * its end; a copy is widened to a few units of the shape's coding short of it (to it for
 * points), so that a point just past the antimeridian projects (a turn away, as it lies) and
 * the piece of a line or area across the seam on the copy's side ends on the antimeridian to
 * within those units. The gap left between element and copy is wider than the rounding of
 * the outlines to the coding, so that shapes running across the seam are still cut into the
 * pieces either side of it, which the projection sets at the two edges of the map. */
constexpr double kSeamInset = 2e-7;  // radians, each side

bool world_envelope(const SgHorizonEntry& entry, double f)
{
    const qo_horizon& h = *entry.horizon;
    if (h.kind != QO_HORIZON_ENVELOPE || !h.inclusive) return false;
    return fabs((entry.envelope.maxx - entry.envelope.minx) * f - (2 * M_PI - 2 * kSeamInset)) <= 1e-9;
}

/* A world polygon, an inclusive ring drawn along the edges of the world envelope (a map with
 * curved poles densifies its pole lines so), bounds the same region as that envelope: its entry
 * becomes an owned envelope record, so that it reaches the seam as the envelope does. False
 * only when the record cannot be made. */
bool polygon_as_world_envelope(SgHorizonEntry& entry, double f)
{
    const qo_horizon& h = *entry.horizon;
    if (h.kind != QO_HORIZON_POLYGON || !h.inclusive || h.replicate == QO_HORIZON_REPLICATE_NONE) return true;
    const SgEnvelope e = entry.envelope;
    if (fabs((e.maxx - e.minx) * f - (2 * M_PI - 2 * kSeamInset)) > 1e-9) return true;
    if (fabs(e.miny * f + M_PI / 2) > 1e-9 || fabs(e.maxy * f - M_PI / 2) > 1e-9) return true;
    for (int i = 0; i < h.npoints; ++i) {
        const double x = h.points[2 * i], y = h.points[2 * i + 1];
        if (x != e.minx && x != e.maxx && y != e.miny && y != e.maxy) return true;  // off the box's edges
    }
    auto* rec = static_cast<qo_horizon*>(malloc(sizeof(qo_horizon)));
    if (!rec) return false;
    *rec = h;
    rec->kind = QO_HORIZON_ENVELOPE;
    rec->npoints = 2;
    rec->points = static_cast<double*>(malloc(4 * sizeof(double)));
    if (!rec->points) {
        free(rec);
        return false;
    }
    rec->points[0] = e.minx, rec->points[1] = e.miny, rec->points[2] = e.maxx, rec->points[3] = e.maxy;
    if (!entry.borrowed) {
        free(entry.horizon->points);
        free(entry.horizon);
    }
    entry.horizon = rec;
    entry.borrowed = 0;
    return true;
}

/* The element itself (copy QO_HORIZON_REPLICATE_NONE) widened on both sides, or its copy a
 * turn west or east on the side facing the element, to gap short of the seam (in the
 * entries' unit). */
void reach_seam(SgHorizonEntry& entry, double f, int copy, double gap)
{
    SgEnvelope& e = entry.envelope;
    const double inset = kSeamInset / f;
    if (copy == QO_HORIZON_REPLICATE_NONE) {
        e.minx -= inset;
        e.maxx += inset;
    } else if (copy == QO_HORIZON_REPLICATE_WEST) {
        e.maxx += inset - gap;
    } else {
        e.minx -= inset - gap;
    }
}

/* The turn of longitude from seam to seam that a world horizon's single element covers (its
 * latitudes as the element's), and whether its copies a turn west and east are valid too. */
struct WorldTurn {
    bool known = false, west = false, east = false;
    SgEnvelope box{};
};

/* The entries of a geographic horizon with the copies of the elements valid a turn west or
 * east (f radians per unit), the elements reaching the antimeridian and their copies as near
 * it as the clip of a shape of the given entity type on the coding of cr allows. Given turn,
 * a horizon of a single world element is described there. */
SgStatus geographic_entries(horizon_detail::EntryList& entries, double f, SgHorizonCache* cache, const SgCoordRef* cr,
                            int32_t entity, WorldTurn* turn = nullptr)
{
    using namespace horizon_detail;
    if (entries.build(cache ? element_boxes(cache, entries.horizon) : nullptr)) return SG_OUT_OF_MEMORY;
    // Four units: two outlines rounded to the coding at most a unit each stay apart.
    const double gap = entity == SG_ENTITY_POINT ? 0.0 : fmin(kSeamInset / f, 4.0 / cr->xyunits);
    const int32_t own = entries.length;
    for (int32_t j = 0; j < own; ++j) {
        if (!polygon_as_world_envelope(entries.list[j], f)) return SG_OUT_OF_MEMORY;
        const int rep = entries.list[j].horizon->replicate;
        const bool world = rep != QO_HORIZON_REPLICATE_NONE && world_envelope(entries.list[j], f);
        for (int copy : {QO_HORIZON_REPLICATE_WEST, QO_HORIZON_REPLICATE_EAST}) {
            if (rep != copy && rep != QO_HORIZON_REPLICATE_BOTH) continue;
            if (SgStatus st = S_ReplicateHorizon(j, copy, &entries.list, &entries.length, f)) return st;
            if (world) reach_seam(entries.list[entries.length - 1], f, copy, gap);
        }
        if (world) reach_seam(entries.list[j], f, QO_HORIZON_REPLICATE_NONE, gap);
        if (turn && world && own == 1) {
            turn->known = true;
            turn->box = entries.list[j].envelope;  // widened to the seam on both sides
            turn->west = rep == QO_HORIZON_REPLICATE_WEST || rep == QO_HORIZON_REPLICATE_BOTH;
            turn->east = rep == QO_HORIZON_REPLICATE_EAST || rep == QO_HORIZON_REPLICATE_BOTH;
        }
    }
    return SG_SUCCESS;
}

/* Whether the extent of a line or area lies within one turn of a world horizon, from seam to
 * seam (either end to a billionth of a radian, as near as a vertex is read on the seam), and
 * within its latitudes. The clip would then cut nothing but the shape's vertices on the seam,
 * which the cut at the copy's edge, a few units of the coding beside the seam, replaces with
 * the outline's own (a vertex on the seam between two of the outline's would be lost, and an
 * edge along the seam would be set at the other edge of the map): the shape is kept whole,
 * and the projection sets those vertices on the side of their part. */
bool within_world_turn(const WorldTurn& turn, const SgEnvelope& extent, double f)
{
    if (!turn.known || extent.miny < turn.box.miny || extent.maxy > turn.box.maxy) return false;
    const double tol = 1e-9 / f, width = turn.box.maxx - turn.box.minx;
    for (int copy = -1; copy <= 1; ++copy) {
        if ((copy < 0 && !turn.west) || (copy > 0 && !turn.east)) continue;
        if (extent.minx >= turn.box.minx + copy * width - tol && extent.maxx <= turn.box.maxx + copy * width + tol)
            return true;
    }
    return false;
}

SgStatus clip_geographic_to(qo_horizon* horizon, double f, SgShape* shape, SgShape* result, SgHorizonCache* cache,
                            bool* kept, bool settle)
{
    using namespace horizon_detail;
    const int32_t t = shape->entity & 0xFF;
    EntryList entries;
    entries.horizon = horizon;
    entries.owned = cache == nullptr;
    if (!entries.horizon) {
        if (settle && !kept) settle_line_measures(shape);
        return copy_or_keep(shape, result, kept);
    }
    WorldTurn turn;
    if (SgStatus st = geographic_entries(entries, f, cache, shape->coordref, t, &turn)) return st;
    SgEnvelope extent;
    if (SgStatus st = SgShapeGetExtent(shape, 0, &extent)) return st;
    if (t != SG_ENTITY_POINT && within_world_turn(turn, extent, f)) {
        if (settle && !kept) settle_line_measures(shape);
        return copy_or_keep(shape, result, kept);
    }
    prune(entries, extent, shape->coordref);
    return clip_with_entries(entries, shape, extent, t, f, true, result, cache, kept, settle);
}

SgStatus clip_geographic(SgShape* shape, SgShape* result, SgHorizonCache* cache, bool* kept, bool settle)
{
    copy_coordref(result->coordref, shape->coordref);
    SgStatus st;
    try {
        const qo_coordsys* cs = shape->coordref->coordsys;
        if (qo_projcs* pcs = projected_of(cs)) {
            bool owned = true;
            qo_horizon* h = horizon_of(cache, pcs, false, &owned);
            st = clip_geographic_to(h, angular_factor(qo_projcs_geogcs(pcs)), shape, result, owned ? nullptr : cache,
                                    kept, settle);
        } else {
            if (settle) settle_line_measures(shape);
            if (qo_geogcs* gcs = geographic_of(cs))
                st = clip_geographic_world(shape, gcs, result, cache);
            else
                st = SgsShapeDuplicate(shape, result);
        }
    } catch (...) {
        st = SG_OUT_OF_MEMORY;
    }
    return st ? fail(result, st) : SG_SUCCESS;
}

namespace {

// The shape's projected system and its horizon (projected or geographic form) as the cache keeps
// it: 0 when the cache cannot answer (no cache, no projected system, a horizon not kept), 1 when
// the system has no horizon, 2 with *h the cached horizon.
int cached_horizon(const SgShape* shape, SgHorizonCache* cache, bool projected, qo_projcs** pcs, qo_horizon** h,
                   const qo_projcs* system = nullptr)
{
    using namespace horizon_detail;
    *pcs = system ? const_cast<qo_projcs*>(system) : projected_of(shape->coordref->coordsys);
    bool owned = true;
    *h = *pcs && cache ? horizon_of(cache, *pcs, projected, &owned) : nullptr;
    if (!*pcs || !cache || owned) {
        qo_horizon_del(*h);
        return 0;
    }
    return *h ? 2 : 1;
}

}  // namespace

bool projected_clip_keeps(SgShape* source, SgHorizonCache* cache)
{
    using namespace horizon_detail;
    qo_projcs* pcs;
    qo_horizon* h;
    if (const int known = cached_horizon(source, cache, true, &pcs, &h); known < 2) return known == 1;
    EntryList entries;
    entries.horizon = h;
    entries.owned = false;
    SgEnvelope extent;
    if (entries.build(element_boxes(cache, h)) || SgShapeGetExtent(source, 0, &extent)) return false;
    prune(entries, extent, source->coordref);
    double dx, dy;
    origin_widening(entries, source->coordref, &dx, &dy);
    return dx <= 0 && dy <= 0 && keeps_whole(entries, extent, source->coordref, cache);
}

bool geographic_clip_keeps(SgShape* shape, SgHorizonCache* cache, const qo_projcs* system)
{
    using namespace horizon_detail;
    qo_projcs* pcs;
    qo_horizon* h;
    if (const int known = cached_horizon(shape, cache, false, &pcs, &h, system); known < 2) return known == 1;
    EntryList entries;
    entries.horizon = h;
    entries.owned = false;
    SgEnvelope extent;
    if (geographic_entries(entries, angular_factor(qo_projcs_geogcs(pcs)), cache, shape->coordref,
                           shape->entity & 0xFF) ||
        SgShapeGetExtent(shape, 0, &extent))
        return false;
    prune(entries, extent, shape->coordref);
    return keeps_whole(entries, extent, shape->coordref, cache);
}

bool held_route_facts(SgHorizonCache* cache, const SgCoordRef* source, const SgCoordRef* target,
                      RouteFacts (*compute)(const qo_coordsys*, const qo_coordsys*), RouteFacts* facts)
{
    if (!cache || !cache->holds_coordrefs) return false;
    for (const SgHorizonCache::Route& r : cache->routes)
        if (r.source == source && r.target == target) {
            *facts = r.facts;
            return true;
        }
    *facts = compute(source->coordsys, target->coordsys);
    if (cache->routes.size() == SgHorizonCache::kRoutes) cache->routes.erase(cache->routes.begin());
    cache->routes.push_back({source, target, *facts});
    return true;
}

bool point_intermediate_holds(SgHorizonCache* cache, const SgCoordRef* out, const SgCoordRef* target)
{
    return cache && cache->holds_coordrefs && out->coordsys && cache->point_intermediate_system == out->coordsys &&
           cache->point_intermediate_target == target->coordsys;
}

void note_point_intermediate(SgHorizonCache* cache, const SgCoordRef* out, const SgCoordRef* target)
{
    if (!cache) return;
    cache->point_intermediate_system = target ? out->coordsys : nullptr;
    cache->point_intermediate_target = target ? target->coordsys : nullptr;
}

SgStatus make_pcs_horizon_polygon(SgShape* shape, SgHorizonCache* cache)
{
    // The outline as generated, whose vertices lie on the map's edge (not the clip's widened
    // one, which may stand metres beyond it).
    (void)cache;
    qo_projcs* pcs = projected_of(shape->coordref->coordsys);
    qo_horizon* h = pcs ? qo_horizon_pcs_generate(pcs) : nullptr;
    if (!h) return fail(shape, SG_OUT_OF_MEMORY);
    SgStatus st = SG_SUCCESS;
    if (h->kind == QO_HORIZON_ENVELOPE && h->npoints >= 2) {
        const SgEnvelope e{h->points[0], h->points[1], h->points[2], h->points[3]};
        st = SgShapeGenerateRectangle(&e, shape);
    } else if (h->kind == QO_HORIZON_POLYGON && h->npoints > 0) {
        std::vector<SgSimplePoint> pts(static_cast<size_t>(h->npoints));
        memcpy(pts.data(), h->points, pts.size() * sizeof(SgSimplePoint));
        st = SgShapeGeneratePolygon(h->npoints, 1, nullptr, pts.data(), nullptr, nullptr, shape);
    }
    qo_horizon_del(h);
    return st;
}

}  // namespace sgreproj

extern "C" {

SgStatus S_HorizonEntry2Shape(const SgHorizonEntry* entry, const SgCoordRef* coordref, int32_t entity, SgShape** out,
                              double factor)
{
    using namespace sgreproj;
    *out = nullptr;
    ShapePtr shape;
    if (SgStatus st = make_shape(coordref, shape)) return st;
    const qo_horizon& h = *entry->horizon;
    SgStatus st = SG_SUCCESS;
    if ((h.kind == QO_HORIZON_ENVELOPE && entity == SG_ENTITY_AREA) || h.kind == SG_HORIZON_DENSE_ENVELOPE) {
        st = densified_ring(entry->envelope, factor, shape.get());
    } else if (h.kind == QO_HORIZON_ENVELOPE) {
        st = SgShapeGenerateRectangle(&entry->envelope, shape.get());
    } else if (h.kind == QO_HORIZON_POLYGON) {
        std::vector<SgSimplePoint> pts;
        try {
            pts.resize(static_cast<size_t>(h.npoints));
        } catch (...) {
            return SG_OUT_OF_MEMORY;
        }
        memcpy(pts.data(), h.points, pts.size() * sizeof(SgSimplePoint));
        st = SgShapeGeneratePolygon(h.npoints, 1, nullptr, pts.data(), nullptr, nullptr, shape.get());
    }
    if (st) return st;
    SgsShapeSetPointsGenerated(shape.get(), 1);
    *out = shape.release();
    return SG_SUCCESS;
}

SgStatus S_ReplicateHorizon(int32_t index, int direction, SgHorizonEntry** list, int32_t* length, double factor)
{
    if (direction != 1 && direction != 2) return SG_INVALID_PARAM_VALUE;
    const double s = (direction == 1 ? -2.0 : 2.0) * M_PI / factor;
    auto* grown = static_cast<SgHorizonEntry*>(realloc(*list, sizeof(SgHorizonEntry) * static_cast<size_t>(*length + 1)));
    if (!grown) return SG_OUT_OF_MEMORY;
    *list = grown;
    const SgHorizonEntry& from = grown[index];
    auto* rec = static_cast<qo_horizon*>(malloc(sizeof(qo_horizon)));
    if (!rec) return SG_OUT_OF_MEMORY;
    *rec = *from.horizon;
    rec->points = nullptr;
    SgHorizonEntry& to = grown[*length];
    to = SgHorizonEntry{rec, 0, from.envelope};
    ++*length;
    const size_t n = static_cast<size_t>(rec->npoints);
    rec->points = static_cast<double*>(malloc(2 * n * sizeof(double) + 1));
    if (!rec->points) return SG_OUT_OF_MEMORY;
    memcpy(rec->points, grown[index].horizon->points, 2 * n * sizeof(double));
    to.envelope.minx += s;
    to.envelope.maxx += s;
    for (size_t i = 0; i < n; ++i) rec->points[2 * i] += s;
    rec->replicate = QO_HORIZON_REPLICATE_NONE;
    return SG_SUCCESS;
}

void S_FreeHorizonList(SgHorizonEntry* list, int32_t length)
{
    if (!list) return;
    for (int32_t i = 0; i < length; ++i) {
        if (list[i].borrowed || !list[i].horizon) continue;
        free(list[i].horizon->points);
        free(list[i].horizon);
    }
    free(list);
}

SgStatus S_ClipProjectedToHorizon(SgShape* source, SgShape* result)
{
    try {
        return sgreproj::clip_projected(source, result, nullptr);
    } catch (...) {
        return sgreproj::fail(result, SG_OUT_OF_MEMORY);
    }
}

SgStatus S_ClipGeographicToHorizon(SgShape* shape, SgShape* result)
{
    return sgreproj::clip_geographic(shape, result, nullptr);
}

SgStatus S_MakePCSHorizonPolygon(SgShape* shape)
{
    try {
        return sgreproj::make_pcs_horizon_polygon(shape, nullptr);
    } catch (...) {
        return sgreproj::fail(shape, SG_OUT_OF_MEMORY);
    }
}

SgStatus SgsHorizonCacheCreate(SgHorizonCache** cache)
{
    *cache = new (std::nothrow) SgHorizonCache;
    return *cache ? SG_SUCCESS : SG_OUT_OF_MEMORY;
}

void SgsHorizonCacheFree(SgHorizonCache* cache) { delete cache; }

void SgsHorizonCacheHoldCoordRefs(SgHorizonCache* cache)
{
    if (cache) cache->holds_coordrefs = true;
}

}  // extern "C"
