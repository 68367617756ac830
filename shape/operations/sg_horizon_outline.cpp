/* The outline steps of the horizon clips: outlines built from a horizon's entries with union and
 * difference (and kept in the horizon cache), the boxes of the elements and the boxes found well
 * inside polygon elements, the pruning of entries that miss a shape, and the clip of a shape to
 * an outline by clip, intersection or a point test. */
#include "shape/operations/sg_horizon_outline.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include "crs/core/qo_constants.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgreproj::horizon_detail {


SgShape* cached_outline(SgHorizonCache* cache, const OutlineKey& key)
{
    for (SgHorizonCache::Outline& o : cache->outlines)
        if (o.horizon == key.horizon && o.live == key.live && o.entity == key.entity && o.factor == key.factor &&
            same_coding(o.shape->coordref, key.coordref))
            return o.shape.get();
    return nullptr;
}

/* Hands the outline over to the cache; the pointer stays valid for the current clip. */
void keep_outline(SgHorizonCache* cache, const OutlineKey& key, ShapePtr& shape)
{
    if (cache->outlines.size() == SgHorizonCache::kOutlines) cache->outlines.erase(cache->outlines.begin());
    cache->outlines.push_back(SgHorizonCache::Outline{key.horizon, key.live, key.entity, key.factor, std::move(shape)});
}

/* The bounding box of a horizon element: an envelope's corners, a polygon's extremes. */
SgEnvelope element_envelope(const qo_horizon& h)
{
    SgEnvelope e{SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MAX, SG_EMPTY_ENVELOPE_MAX};
    if (h.kind == QO_HORIZON_ENVELOPE && h.npoints >= 2) return {h.points[0], h.points[1], h.points[2], h.points[3]};
    for (int i = 0; i < h.npoints; ++i) {
        e.minx = fmin(e.minx, h.points[2 * i]);
        e.maxx = fmax(e.maxx, h.points[2 * i]);
        e.miny = fmin(e.miny, h.points[2 * i + 1]);
        e.maxy = fmax(e.maxy, h.points[2 * i + 1]);
    }
    return e;
}


/* Whether the extent misses the box by more than slack. */
bool misses(const SgEnvelope& e, const SgEnvelope& box, double slack)
{
    return e.minx > box.maxx + slack || e.miny > box.maxy + slack || box.minx > e.maxx + slack ||
           box.miny > e.maxy + slack;
}

bool within(const SgEnvelope& inner, const SgEnvelope& outer)
{
    return inner.minx >= outer.minx && inner.miny >= outer.miny && inner.maxx <= outer.maxx &&
           inner.maxy <= outer.maxy;
}

bool strictly_inside(const SgEnvelope& inner, const SgEnvelope& outer)
{
    return inner.minx > outer.minx && inner.miny > outer.miny && inner.maxx < outer.maxx && inner.maxy < outer.maxy;
}

SgEnvelope inner_box(const SgEnvelope& box, double margin)
{
    return {box.minx + margin, box.miny + margin, box.maxx - margin, box.maxy - margin};
}

/* Room kept between a shape and an outline for the short cuts below: the outline's vertices
 * move by up to half a unit of the integer coding, and the overlay snaps within the cluster
 * tolerance. */
double outline_margin(const SgCoordRef* cr)
{
    return 16.0 / cr->xyunits + 4.0 * cr->xycluster_tol;
}

/* The box lies inside the ring and no edge of the ring comes within the margin of it. */
bool box_inside_ring(const qo_horizon& h, const SgEnvelope& box, double margin)
{
    const double* p = h.points;
    const int n = h.npoints;
    if (n < 4) return false;
    const SgEnvelope grown{box.minx - margin, box.miny - margin, box.maxx + margin, box.maxy + margin};
    // No edge near the box: the whole box lies on one side of the ring, that of a corner.
    const double px = box.minx, py = box.miny;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const double x1 = p[2 * j], y1 = p[2 * j + 1], x2 = p[2 * i], y2 = p[2 * i + 1];
        if (fmax(x1, x2) >= grown.minx && fmin(x1, x2) <= grown.maxx && fmax(y1, y2) >= grown.miny &&
            fmin(y1, y2) <= grown.maxy)
            return false;
        if ((y1 > py) != (y2 > py) && px < x1 + (py - y1) * (x2 - x1) / (y2 - y1)) inside = !inside;
    }
    return inside;
}

/* A box inside the ring with the margin, around the centre of the ring's extent and as large
 * as halving finds, or false when none is found. Any box within it passes box_inside_ring with
 * that margin or a smaller one: its grown box lies within the found box's grown box, which no
 * edge comes near, and its corners lie on the inner side of the ring. */
bool find_inner_box(const qo_horizon& h, double margin, SgEnvelope* found)
{
    const SgEnvelope e = element_envelope(h);
    const double cx = (e.minx + e.maxx) / 2, cy = (e.miny + e.maxy) / 2;
    const double hx = (e.maxx - e.minx) / 2, hy = (e.maxy - e.miny) / 2;
    auto box_at = [&](double t) { return SgEnvelope{cx - t * hx, cy - t * hy, cx + t * hx, cy + t * hy}; };
    double lo = 0, hi = 1;
    if (!box_inside_ring(h, box_at(1.0 / 64), margin)) return false;
    lo = 1.0 / 64;
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        if (box_inside_ring(h, box_at(mid), margin)) lo = mid;
        else hi = mid;
    }
    *found = box_at(lo);
    return true;
}

/* box_inside_ring answered first by the kept inner box of the element, when the cache holds
 * the element's horizon. */
bool ring_holds_box(SgHorizonCache* cache, const SgHorizonEntry& entry, const SgEnvelope& box, double margin)
{
    const qo_horizon& h = *entry.horizon;
    if (cache && entry.borrowed) {
        SgHorizonCache::InnerBox* kept = nullptr;
        for (SgHorizonCache::InnerBox& b : cache->inner_boxes)
            if (b.element == &h && b.margin >= margin) kept = &b;
        if (!kept) {
            // Margins come from the codings met, few in one statement; past a handful start over.
            if (cache->inner_boxes.size() >= 32) cache->inner_boxes.clear();
            SgHorizonCache::InnerBox b{&h, margin, false, {}};
            b.found = find_inner_box(h, margin, &b.box);
            cache->inner_boxes.push_back(b);
            kept = &cache->inner_boxes.back();
        }
        if (kept->found && within(box, kept->box)) return true;
    }
    return box_inside_ring(h, box, margin);
}

/* The boxes of the elements of a horizon array the cache holds, or null. */
const SgEnvelope* element_boxes(SgHorizonCache* cache, const qo_horizon* horizon)
{
    for (const SgHorizonCache::System& s : cache->systems) {
        if (horizon == s.projected && !s.projected_boxes.empty()) return s.projected_boxes.data();
        if (horizon == s.geographic && !s.geographic_boxes.empty()) return s.geographic_boxes.data();
    }
    return nullptr;
}

/* Drops the entries whose box misses the extent, then the entries inside a live envelope
 * entry. A value coded on the shape's grid reads back up to about a unit of the coding away
 * from the value coded (a latitude of 90 degrees reads back as 90.00000000000006 on the fine
 * grid of a geographic intermediate), so a box that the extent misses by less than two units
 * is kept: on the grid the two meet, and the clip, which works on the grid, decides. */
void prune(EntryList& entries, const SgEnvelope& extent, const SgCoordRef* cr)
{
    const double slack = 2.0 / cr->xyunits;
    SgHorizonEntry* l = entries.list;
    for (int32_t i = 0; i < entries.length; ++i)
        if (l[i].horizon && misses(extent, l[i].envelope, slack)) entries.remove(i);
    int32_t live = 0, envelopes = 0;
    for (int32_t i = 0; i < entries.length; ++i) {
        if (!l[i].horizon) continue;
        ++live;
        if (l[i].horizon->kind == QO_HORIZON_ENVELOPE) ++envelopes;
    }
    if (envelopes == 0 || live < 2) return;
    for (int32_t j = 0; j < entries.length; ++j) {
        if (!l[j].horizon || l[j].horizon->kind != QO_HORIZON_ENVELOPE) continue;
        for (int32_t i = 0; i < entries.length; ++i)
            if (i != j && l[i].horizon && within(l[i].envelope, l[j].envelope)) entries.remove(i);
    }
}

/* A copy of the shape into the result (the result keeps its own coordinate reference). */
SgStatus copy_into(const SgShape* shape, SgShape* result)
{
    return SgsShapeDuplicate(shape, result);
}

/* copy_into, or with kept given only *kept set: the caller reads the shape itself in place of
 * the copy. */
SgStatus copy_or_keep(const SgShape* shape, SgShape* result, bool* kept)
{
    if (!kept) return copy_into(shape, result);
    *kept = true;
    return SG_SUCCESS;
}

/* Whether a point lies in the staged area or on its boundary: 1, 0 or a negative status. The
 * point is probed as a one-point record sharing the area's coordinate reference. */
int point_in_or_on(const SgSimpleIntPoint& p, SgShape* area, SgStagedShape* staged)
{
    const SgIntEnvelope& e = area->envelope;
    if (p.x < e.minx || p.x > e.maxx || p.y < e.miny || p.y > e.maxy) return 0;
    SgSimpleIntPoint at = p;
    SgShape probe = {};
    probe.coordref = area->coordref;
    probe.entity = SG_ENTITY_POINT;
    probe.numpts = probe.capacity = 1;
    probe.points = &at;
    probe.envelope = {p.x, p.y, p.x, p.y};
    probe.flags = SG_FLAG_EXTENT_VALID;
    SgStagedShape wrap = {};
    wrap.shape = &probe;
    SgRelationMatrix matrix;
    SgRelationMask mask = 0;
    const SgStatus st = SgsShapeFindRelation3(&wrap, staged, &matrix, &mask);
    SgsFree(wrap.block);
    if (st != SG_SUCCESS) return st;
    return (mask & 0x806) ? 1 : 0; /* interior or boundary of the area met */
}

/* Points cut to an area outline: each point is kept when it lies in the area or on its
 * boundary (inclusive) or outside it (exclusive), with its z and measure. The overlay would
 * give the same points without their z and m, which a change of coordinate reference must
 * not lose. All kept: a copy of the shape; some: the kept points in their order, typed by
 * their count and verified; none: empty. */
SgStatus clip_points(SgShape* points, SgShape* outline, bool inclusive, SgShape* result)
{
    std::vector<uint8_t> keep(static_cast<size_t>(points->numpts), 0);
    int32_t kept = 0;
    SgStagedShape staged = {};
    staged.shape = outline;
    SgStatus st = SG_SUCCESS;
    for (int32_t i = 0; i < points->numpts; ++i) {
        const int in = point_in_or_on(points->points[i], outline, &staged);
        if (in < 0) {
            st = in;
            break;
        }
        keep[static_cast<size_t>(i)] = (in > 0) == inclusive;
        kept += keep[static_cast<size_t>(i)];
    }
    SgsFree(staged.block);
    if (st) return st;
    SgsShapeMakeEmpty(result);
    if (kept == 0) return SG_SUCCESS;
    if (SgStatus s = SgsShapeDuplicate(points, result)) return s;
    // The clip's own mark for the overlay is not the result's.
    SgsShapeSetPointsGenerated(result, 0);
    if (kept == points->numpts) return SG_SUCCESS;
    int32_t n = 0;
    for (int32_t i = 0; i < points->numpts; ++i) {
        if (!keep[static_cast<size_t>(i)]) continue;
        result->points[n] = result->points[i];
        if (result->zvalues) result->zvalues[n] = result->zvalues[i];
        if (result->mvalues) result->mvalues[n] = result->mvalues[i];
        ++n;
    }
    result->numpts = n;
    result->entity = static_cast<int16_t>(n > 1 ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : SG_ENTITY_POINT);
    SgsShapeSetCalcFlags(result, 0);
    return SgsShapeVerify(result) == SG_SUCCESS ? SG_SUCCESS : SG_INVALID_SHAPE;
}

/* The shape intersected with the outline (first common shape, or empty) or with the outline
 * subtracted; points are kept or dropped one by one with their z and m. */
SgStatus apply_outline(SgShape* shape, SgShape* outline, bool inclusive, SgShape* result)
{
    if ((shape->entity & 0xFF) == SG_ENTITY_POINT && is_area(outline->entity))
        return clip_points(shape, outline, inclusive, result);
    if (!inclusive) return SgShapeDifference(shape, outline, result);
    int32_t count = 0;
    SgShape** common = nullptr;
    SgStatus st = SgShapeIntersect(shape, outline, &count, &common);
    if (st == SG_SUCCESS) {
        if (count > 0 && common && common[0]) st = SgsShapeDuplicate(common[0], result);
        else SgsShapeMakeEmpty(result);
    }
    SgShapeFreeArray(count, common);
    return st;
}

/* Steps shared by both clips once the entries are pruned: the extent missing every entry,
 * a single inclusive envelope, a single outline, or the union of all outlines. Outlines are
 * built in the work shape's coordinate reference with the entity type and unit factor given;
 * generated marks the work shape's points as generated before an overlay. */
/* The outline of the live entries from first on: the first entry's, united in list order
 * with each further one's. */
SgStatus build_outline(EntryList& entries, int32_t first, const SgCoordRef* cr, int32_t entity, double factor,
                       ShapePtr& outline)
{
    SgHorizonEntry* l = entries.list;
    SgShape* raw = nullptr;
    if (SgStatus st = S_HorizonEntry2Shape(&l[first], cr, entity, &raw, factor)) return st;
    outline.reset(raw);
    for (int32_t i = first + 1; i < entries.length; ++i) {
        if (!l[i].horizon) continue;
        if (SgStatus st = S_HorizonEntry2Shape(&l[i], cr, entity, &raw, factor)) return st;
        ShapePtr next(raw);
        ShapePtr joined;
        if (SgStatus st = make_shape(cr, joined)) return st;
        if (SgStatus st = SgShapeUnion(outline.get(), next.get(), joined.get())) return st;
        outline = std::move(joined);
    }
    return SG_SUCCESS;
}

/* Whether the clip gives back a copy of the shape once the entries are pruned: its extent
 * misses every entry of an exclusive horizon, lies strictly inside a single inclusive
 * envelope, or, with a cache, lies well inside a single inclusive ring (what the intersection
 * would give back; the uncached clip runs the overlay, the reference the tests compare with). */
bool keeps_whole(EntryList& entries, const SgEnvelope& extent, const SgCoordRef* cr, SgHorizonCache* cache)
{
    SgHorizonEntry* l = entries.list;
    int32_t live = 0, first = -1;
    for (int32_t i = 0; i < entries.length; ++i) {
        if (!l[i].horizon) continue;
        if (first < 0) first = i;
        ++live;
    }
    if (live == 0) return !entries.horizon[0].inclusive;
    if (live > 1) return false;
    const qo_horizon& h = *l[first].horizon;
    if (!h.inclusive) return false;
    if (h.kind == QO_HORIZON_ENVELOPE) return strictly_inside(extent, l[first].envelope);
    return cache && !entries.owned && h.kind == QO_HORIZON_POLYGON &&
           ring_holds_box(cache, l[first], extent, outline_margin(cr));
}

SgStatus clip_with_entries(EntryList& entries, SgShape* work, const SgEnvelope& extent, int32_t entity, double factor,
                           bool generated, SgShape* result, SgHorizonCache* cache, bool* kept, bool settle)
{
    // A copy must carry the settled measures; a shape kept in place is read for its entries only.
    if (settle && !kept) settle_line_measures(work);
    SgHorizonEntry* l = entries.list;
    int32_t live = 0, first = -1;
    for (int32_t i = 0; i < entries.length; ++i) {
        if (!l[i].horizon) continue;
        if (first < 0) first = i;
        ++live;
    }
    if (live == 0) {
        if (entries.horizon[0].inclusive) {
            SgsShapeMakeEmpty(result);
            return SG_SUCCESS;
        }
        return copy_or_keep(work, result, kept);
    }
    const qo_horizon& h = *l[first].horizon;
    if (keeps_whole(entries, extent, work->coordref, cache)) return copy_or_keep(work, result, kept);
    if (settle && kept) settle_line_measures(work);
    if (live == 1 && h.kind == QO_HORIZON_ENVELOPE && h.inclusive && !is_area(work->entity))
        return SgShapeClip(work, &l[first].envelope, result);
    OutlineKey key{entries.horizon, {}, entity, factor, work->coordref};
    for (int32_t i = first; i < entries.length; ++i)
        if (l[i].horizon) key.live.push_back(i);
    SgShape* outline = cache && !entries.owned ? cached_outline(cache, key) : nullptr;
    ShapePtr built;
    if (!outline) {
        if (SgStatus st = build_outline(entries, first, work->coordref, entity, factor, built)) return st;
        outline = built.get();
        if (cache && !entries.owned) keep_outline(cache, key, built);
    }
    if (generated) SgsShapeSetPointsGenerated(work, 1);
    return apply_outline(work, outline, h.inclusive != 0, result);
}

/* Counts of the densified edge: intermediate points of an edge of the given length; -1 when
 * the edge would need more than a horizon can hold (a length derived from a parameter far
 * outside its domain, or not finite). */
constexpr double kMaxDenseCount = 1 << 20;

int32_t dense_count(double length, double step)
{
    const double q = trunc(length / step);
    if (!(q <= kMaxDenseCount)) return -1;
    int32_t c;
    if (q >= 2) c = fmod(length, step) > step / 2 ? static_cast<int32_t>(q) : static_cast<int32_t>(q) - 1;
    else c = length > step / 2 ? static_cast<int32_t>(q) : static_cast<int32_t>(q) - 1;
    return c < 0 ? 0 : c;
}

}  // namespace sgreproj::horizon_detail
