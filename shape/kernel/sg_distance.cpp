// Planar distance search between two shapes. Distances are kept squared until the end; every
// level of the nested search (shell envelope, chain box group, chain, segment) is pruned by a
// box distance against the running best, crossing chains are found by the merge walk before any
// point distance is taken, and every loop ends as soon as the best reaches 0. A point to segment
// distance is taken to the foot of the perpendicular brought to the grid, so it is exact to
// within that rounding; end points are covered by the point to point distances.
#include "shape/kernel/sg_distance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shape/kernel/sg_chain_sweep.h"
#include "shape/kernel/sg_segment.h"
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

struct Search {
    SgProximityContext* ctx;
    double best = kFar;

    // Squared distance from p to the grid foot of its perpendicular on seg when the foot lies
    // within the segment's box; otherwise the context's distance field (no improvement).
    double psperpdist(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& p) const
    {
        SgSimpleIntPoint foot{};
        if (!SgsPerp(seg, &p, &foot)) return ctx->distance;
        return ppdist(p, foot);
    }
    void point_to_segment(const SgSimpleIntPoint* seg, const SgSimpleIntPoint& p)
    {
        if (psroughdist(seg, p) < best) best = std::min(best, psperpdist(seg, p));
    }
};

SgIntEnvelope box_of(const SgPathBox& b) { return {b.minx, b.miny, b.maxx, b.maxy}; }

// Points of a chain and segments of the other chain, both ways (step of the staged search).
void chain_point_distances(Search& s, const SgStagedPath& c1, const SgStagedPath& c2)
{
    for (const SgSimpleIntPoint* p = c1.first_point; p <= c1.last_point && s.best > 0; ++p) {
        for (const SgSimpleIntPoint* q = c2.first_point; q <= c2.last_point; ++q) {
            s.best = std::min(s.best, ppdist(*p, *q));
        }
        for (const SgSimpleIntPoint* g = c2.first_point; g < c2.last_point && s.best > 0; ++g) {
            s.point_to_segment(g, *p);
        }
    }
    for (const SgSimpleIntPoint* q = c2.first_point; q <= c2.last_point && s.best > 0; ++q) {
        for (const SgSimpleIntPoint* g = c1.first_point; g < c1.last_point && s.best > 0; ++g) {
            s.point_to_segment(g, *q);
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

void chain_pair(Search& s, const SgStagedShape& t1, const SgStagedShape& t2, const SgStagedPath& c1,
                const SgStagedPath& c2)
{
    const double d = windist(chain_box(c1), chain_box(c2));
    if (d == 0 && chains_cross(t1, t2, c1, c2)) {
        s.best = 0;
        return;
    }
    if (d < s.best) chain_point_distances(s, c1, c2);
}

void box_pair(Search& s, const SgStagedShape& t1, const SgStagedShape& t2, const SgPathBox& b1,
              const SgPathBox& b2)
{
    const SgIntEnvelope e2 = box_of(b2);
    for (const SgStagedPath* c1 = b1.first_chain; c1 < b1.end_chain && s.best > 0; ++c1) {
        if (windist(chain_box(*c1), e2) >= s.best) continue;
        for (const SgStagedPath* c2 = b2.first_chain; c2 < b2.end_chain && s.best > 0; ++c2) {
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
        if (windist(s1->envelope, env2) >= s.best) continue;
        for (const SgStagedShell* s2 = t2.shells_first; s2 < t2.shells_end && s.best > 0; ++s2) {
            if (windist(s1->envelope, s2->envelope) >= s.best) continue;
            for (const SgPathBox* b1 = s1->boxes_first; b1 < s1->boxes_end && s.best > 0; ++b1) {
                if (windist(box_of(*b1), s2->envelope) >= s.best) continue;
                for (const SgPathBox* b2 = s2->boxes_first; b2 < s2->boxes_end && s.best > 0; ++b2) {
                    if (windist(box_of(*b1), box_of(*b2)) < s.best) box_pair(s, t1, t2, *b1, *b2);
                }
            }
        }
    }
    if (!s.ctx->areas_filled || s.best == 0) return;
    if (base_type(t1.shape) == SG_ENTITY_AREA && shell_inside_area(t1, t2)) s.best = 0;
    if (s.best != 0 && base_type(t2.shape) == SG_ENTITY_AREA && shell_inside_area(t2, t1)) s.best = 0;
}

void search_staged_points(Search& s, const SgStagedShape& t, const SgShape* m)
{
    const SgSimpleIntPoint* mp = m->points;
    const int32_t mn = m->numpts;
    const SgIntEnvelope& me = m->envelope;
    for (const SgStagedShell* sh = t.shells_first; sh < t.shells_end && s.best > 0; ++sh) {
        if (windist(sh->envelope, me) >= s.best) continue;
        for (const SgPathBox* b = sh->boxes_first; b < sh->boxes_end && s.best > 0; ++b) {
            if (windist(box_of(*b), me) >= s.best) continue;
            for (const SgStagedPath* c = b->first_chain; c < b->end_chain && s.best > 0; ++c) {
                if (windist(chain_box(*c), me) >= s.best) continue;
                for (const SgSimpleIntPoint* p = c->first_point; p <= c->last_point; ++p) {
                    for (int32_t j = 0; j < mn; ++j) s.best = std::min(s.best, ppdist(*p, mp[j]));
                }
                for (int32_t j = 0; j < mn && s.best > 0; ++j) {
                    for (const SgSimpleIntPoint* g = c->first_point; g < c->last_point && s.best > 0; ++g) {
                        s.point_to_segment(g, mp[j]);
                    }
                }
            }
        }
    }
    if (!s.ctx->areas_filled || s.best == 0 || base_type(t.shape) != SG_ENTITY_AREA) return;
    const SgIntEnvelope& te = t.shape->envelope;
    if (windist(me, te) != 0) return;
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
    for (int32_t i = 0; i < a->numpts && s.best > 0; ++i) {
        for (int32_t j = 0; j < b->numpts; ++j) s.best = std::min(s.best, ppdist(a->points[i], b->points[j]));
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
    // Geodesic distances need the geodesic line types; never answer a planar value for them.
    if (context->geodesic) return SG_NOT_IMPLEMENTED;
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
    if (is_staged_type(t2)) {
        if (SgStatus st = stage_slot(context->staged2, shape2)) return st;
    }
    context->distance = kFar;
    Search s{context};
    if (t1 == SG_ENTITY_POINT && t2 == SG_ENTITY_POINT) {
        search_point_sets(s, shape1, shape2);
    } else if (t1 != SG_ENTITY_POINT && t2 != SG_ENTITY_POINT) {
        search_staged_pair(s, context->staged1, context->staged2);
    } else if (t1 != SG_ENTITY_POINT) {
        search_staged_points(s, context->staged1, shape2);
    } else {
        search_staged_points(s, context->staged2, shape1);
    }
    context->distance = std::sqrt(s.best);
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
