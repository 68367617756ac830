/* Clips of shapes to projection horizons: the source to the projected horizon of its own
 * system before it is unprojected, and a geographic shape to the world box or to the
 * geographic horizon of a target projection (replicated across the seam) before it is
 * projected. Outlines are built from horizon entries and applied with clip, intersection,
 * union and difference. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "crs/core/qo_constants.h"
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

/* The horizons of the systems met, each generated once, and the outlines built from them
 * (or the world ring of a geographic system) in a given coordinate reference. Few systems
 * take part in one statement: the oldest is dropped, with its outlines, past a handful. */
struct SgHorizonCache {
    struct System {
        qo_projcs* key = nullptr; /* owned clone */
        bool have_projected = false, have_geographic = false, have_extent = false;
        qo_horizon* projected = nullptr;
        qo_horizon* geographic = nullptr;
        std::vector<SgEnvelope> projected_boxes, geographic_boxes; /* of each element */
        bool known_extent = false; /* the system's information record knows its extent */
    };
    struct Outline {
        const qo_horizon* horizon; /* null: a world ring */
        std::vector<int32_t> live;
        int32_t entity;
        double factor;
        sgreproj::ShapePtr shape;
    };
    static constexpr size_t kSystems = 8;
    static constexpr size_t kOutlines = 16;
    /* A work shape that grew beyond this many points is not kept for the next call. */
    static constexpr int32_t kKeptPoints = 1 << 16;
    /* A box well inside a polygon element of a kept horizon, for the margin it was found with. */
    struct InnerBox {
        const qo_horizon* element;
        double margin;
        bool found;
        SgEnvelope box;
    };
    /* The route facts of a pair of held coordinate references. */
    struct Route {
        const SgCoordRef* source;
        const SgCoordRef* target;
        sgreproj::RouteFacts facts;
    };
    static constexpr size_t kRoutes = 16;
    std::vector<System> systems;
    /* With held coordinate references: the systems of those records, each by its address (alive
     * and unchanged while the cache is, so no other system can have it) with its index in
     * systems; the route facts of the pairs met; the point intermediate's system and the target
     * system it was last made equal to. */
    bool holds_coordrefs = false;
    std::vector<std::pair<const qo_projcs*, size_t>> held_systems;
    std::vector<Route> routes;
    const qo_coordsys* point_intermediate_system = nullptr;
    const qo_coordsys* point_intermediate_target = nullptr;
    std::vector<Outline> outlines;
    std::vector<InnerBox> inner_boxes;
    sgreproj::ShapePtr work[static_cast<size_t>(sgreproj::WorkSlot::count)];
    /* The system object each work shape's coordinate reference was last copied from. */
    const qo_coordsys* work_from[static_cast<size_t>(sgreproj::WorkSlot::count)] = {};

    ~SgHorizonCache()
    {
        for (System& s : systems) drop(s);
    }
    static void drop(System& s)
    {
        qo_projcs_del(s.key);
        qo_horizon_del(s.projected);
        qo_horizon_del(s.geographic);
    }
    /* Whether pcs is the system of a held coordinate reference of a route met. */
    bool held_system(const qo_projcs* pcs) const
    {
        if (!holds_coordrefs) return false;
        const auto* cs = reinterpret_cast<const qo_coordsys*>(pcs);
        for (const Route& r : routes)
            if (r.source->coordsys == cs || r.target->coordsys == cs) return true;
        return false;
    }
    System* find(const qo_projcs* pcs)
    {
        for (const auto& [system, index] : held_systems)
            if (system == pcs) return &systems[index];
        const bool held = held_system(pcs);
        for (System& s : systems) {
            if (!qo_projcs_eq(s.key, pcs)) continue;
            if (held && held_systems.size() < kRoutes)
                held_systems.emplace_back(pcs, static_cast<size_t>(&s - systems.data()));
            return &s;
        }
        held_systems.clear();
        if (systems.size() == kSystems) {
            System& old = systems.front();
            std::erase_if(outlines, [&](const Outline& o) {
                return o.horizon && (o.horizon == old.projected || o.horizon == old.geographic);
            });
            drop(old);
            systems.erase(systems.begin());
            inner_boxes.clear();
        }
        qo_projcs* key = qo_projcs_clone(pcs);
        if (!key) return nullptr;
        systems.emplace_back();
        systems.back().key = key;
        if (held) held_systems.emplace_back(pcs, systems.size() - 1);
        return &systems.back();
    }
};

namespace sgreproj {

namespace horizon_detail {

/* What an outline is built from: a horizon array's live entries, the entity type and unit
 * factor of the build, and the coordinate reference it is coded in. */
struct OutlineKey {
    const qo_horizon* horizon;
    std::vector<int32_t> live;
    int32_t entity;
    double factor;
    const SgCoordRef* coordref;
};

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

/* Owns the entry list and the generated horizon array of one clip. */
struct EntryList {
    qo_horizon* horizon = nullptr;
    bool owned = true; /* false: the array belongs to a cache */
    SgHorizonEntry* list = nullptr;
    int32_t length = 0;
    ~EntryList()
    {
        S_FreeHorizonList(list, length);
        if (owned) qo_horizon_del(horizon);
    }
    /* One borrowed entry per envelope or polygon element, with the elements' boxes when they
     * are known already; -2018 when the list cannot be made. */
    SgStatus build(const SgEnvelope* boxes = nullptr)
    {
        const int n = horizon->count;
        list = static_cast<SgHorizonEntry*>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(SgHorizonEntry)));
        if (!list) return SG_OUT_OF_MEMORY;
        for (int i = 0; i < n; ++i) {
            qo_horizon& h = horizon[i];
            if (h.kind != QO_HORIZON_ENVELOPE && h.kind != QO_HORIZON_POLYGON) continue;
            if (!h.points || h.npoints < (h.kind == QO_HORIZON_ENVELOPE ? 2 : 1)) continue;
            list[length++] = SgHorizonEntry{&h, 1, boxes ? boxes[i] : element_envelope(h)};
        }
        return SG_SUCCESS;
    }
    void remove(int32_t i)
    {
        if (!list[i].borrowed && list[i].horizon) {
            free(list[i].horizon->points);
            free(list[i].horizon);
        }
        list[i].horizon = nullptr;
    }
};

bool misses(const SgEnvelope& e, const SgEnvelope& box)
{
    return e.minx > box.maxx || e.miny > box.maxy || box.minx > e.maxx || box.miny > e.maxy;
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
 * entry. */
void prune(EntryList& entries, const SgEnvelope& extent)
{
    SgHorizonEntry* l = entries.list;
    for (int32_t i = 0; i < entries.length; ++i)
        if (l[i].horizon && misses(extent, l[i].envelope)) entries.remove(i);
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
                           bool generated, SgShape* result, SgHorizonCache* cache, bool* kept, bool settle = false)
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

}  // namespace horizon_detail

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
        if (!points && sgmodel::is_separator(p)) continue;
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
    prune(entries, extent);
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

qo_horizon* horizon_of(SgHorizonCache* cache, const qo_projcs* pcs, bool projected, bool* owned)
{
    SgHorizonCache::System* sys = cache ? cache->find(pcs) : nullptr;
    *owned = sys == nullptr;
    if (!sys) return projected ? qo_horizon_pcs_generate(pcs) : qo_generate_horizon(pcs);
    bool& have = projected ? sys->have_projected : sys->have_geographic;
    qo_horizon*& h = projected ? sys->projected : sys->geographic;
    if (!have) {
        h = projected ? qo_horizon_pcs_generate(pcs) : qo_generate_horizon(pcs);
        std::vector<SgEnvelope>& boxes = projected ? sys->projected_boxes : sys->geographic_boxes;
        for (int i = 0; h && i < h->count; ++i) boxes.push_back(horizon_detail::element_envelope(h[i]));
        have = true;
    }
    return h;
}

bool has_projected_extent(SgHorizonCache* cache, const qo_projcs* pcs)
{
    SgHorizonCache::System* sys = cache ? cache->find(pcs) : nullptr;
    if (sys && sys->have_extent) return sys->known_extent;
    qo_pcsinfo* info = qo_pcsinfo_generate(pcs);
    const bool known = info && (info->flags & QO_PCSINFO_HAS_EXTENT);
    qo_pcsinfo_del(info);
    if (sys) {
        sys->have_extent = true;
        sys->known_extent = known;
    }
    return known;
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

/* The entries of a geographic horizon with the copies of the elements valid a turn west or
 * east (f radians per unit). */
SgStatus geographic_entries(horizon_detail::EntryList& entries, double f, SgHorizonCache* cache)
{
    using namespace horizon_detail;
    if (entries.build(cache ? element_boxes(cache, entries.horizon) : nullptr)) return SG_OUT_OF_MEMORY;
    const int32_t own = entries.length;
    for (int32_t j = 0; j < own; ++j) {
        const int rep = entries.list[j].horizon->replicate;
        if (rep == QO_HORIZON_REPLICATE_WEST || rep == QO_HORIZON_REPLICATE_BOTH)
            if (SgStatus st = S_ReplicateHorizon(j, 1, &entries.list, &entries.length, f)) return st;
        if (rep == QO_HORIZON_REPLICATE_EAST || rep == QO_HORIZON_REPLICATE_BOTH)
            if (SgStatus st = S_ReplicateHorizon(j, 2, &entries.list, &entries.length, f)) return st;
    }
    return SG_SUCCESS;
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
    if (SgStatus st = geographic_entries(entries, f, cache)) return st;
    SgEnvelope extent;
    if (SgStatus st = SgShapeGetExtent(shape, 0, &extent)) return st;
    prune(entries, extent);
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
    prune(entries, extent);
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
    if (geographic_entries(entries, angular_factor(qo_projcs_geogcs(pcs)), cache) ||
        SgShapeGetExtent(shape, 0, &extent))
        return false;
    prune(entries, extent);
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
    qo_projcs* pcs = projected_of(shape->coordref->coordsys);
    bool owned = true;
    qo_horizon* h = pcs ? horizon_of(cache, pcs, true, &owned) : nullptr;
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
    if (owned) qo_horizon_del(h);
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
