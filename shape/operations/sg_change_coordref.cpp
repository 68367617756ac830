/* Change of coordinate reference of a shape: the entry point, the checks and re-expression
 * shared by both routes, the choice of datum direction, and the default route that clips to
 * the source's horizon, converts to longitude/latitude, changes datum, clips to the target's
 * horizon and projects (or converts directly between two projections on one geographic
 * system when the target's horizon cut nothing). */
#include <math.h>
#include <stdlib.h>
#include <strings.h>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_parameter.h"
#include "shape/kernel/sg_verify.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_latitude_range.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/operations/sg_overlay_ops.h"
#include "shape/operations/sg_reproject.h"
#include "shape/operations/sg_horizon_outline.h"
#include "shape/operations/sg_reproject_work.h"

SgStatus S_SimpleChangeCoordRef(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                                SgShape* result, SgHorizonCache* cache);

namespace sgreproj {

/* The verification failures a caller sees as an invalid shape. */
SgStatus verify_status(SgStatus st)
{
    return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
}

/* Only the integer coding changes: each part to plane values with the source's coordinate
 * reference and back with the result's. */
SgStatus reexpress(SgShape* source, SgShape* result, const SgCoordRef* target)
{
    if (SgStatus st = SgShapeDuplicate(source, result)) return fail(result, st);
    if (SgStatus st = SgsShapeMakeNonParametric(result)) return fail(result, st);
    SgsCoordRefMemcpy(result->coordref, target);
    const auto parts = part_ranges(result);
    if (parts.empty()) return fail(result, SG_SHAPE_INTEGRITY_ERROR);
    PlaneBuffers b;
    for (const PartRange& part : parts) {
        if (part.count < 1) return fail(result, SG_SHAPE_INTEGRITY_ERROR);
        try {
            b.xy.resize(static_cast<size_t>(part.count));
            if (result->zvalues) b.z.resize(static_cast<size_t>(part.count));
            if (result->mvalues) b.m.resize(static_cast<size_t>(part.count));
        } catch (...) {
            return fail(result, SG_OUT_OF_MEMORY);
        }
        if (SgStatus st = b.to_plane(source->coordref, result, part)) return fail(result, st);
        if (SgStatus st = SgsSimplePointsToSystem(result->coordref, part.count, b.xy.data(), b.zp(), b.mp(),
                                                  result->points + part.first,
                                                  result->zvalues ? result->zvalues + part.first : nullptr,
                                                  result->mvalues ? result->mvalues + part.first : nullptr))
            return fail(result, st);
    }
    SgsShapeSetCalcFlags(result, 0);
    if (SgStatus st = SgsShapeVerify(result)) return fail(result, verify_status(st));
    return SG_SUCCESS;
}

/* Direction of the datum change between the two sides' geographic systems, or -2020. */
SgStatus datum_direction(const qo_coordsys* src, const qo_coordsys* tgt, qo_geogtran* gt, int* direction)
{
    const qo_geogcs* gs = geographic_of(src);
    const qo_geogcs* gtg = geographic_of(tgt);
    const bool both_geographic = qo_geogcs_p(src) && qo_geogcs_p(tgt);
    if (!gt && !both_geographic) {
        if (!qo_geogcs_eq(gs, gtg)) return SG_COORDREFS_INCOMPATIBLE;
        *direction = SG_DATUM_NONE;
        return SG_SUCCESS;
    }
    if (!gt || !qo_geogtran_p(gt)) return SG_COORDREFS_INCOMPATIBLE;
    const qo_geogcs* g1 = qo_geogtran_geogcs1(gt);
    const qo_geogcs* g2 = qo_geogtran_geogcs2(gt);
    if (qo_geogcs_eq(gs, g1) && qo_geogcs_eq(gtg, g2)) *direction = SG_DATUM_FORWARD;
    else if (qo_geogcs_eq(gs, g2) && qo_geogcs_eq(gtg, g1)) *direction = SG_DATUM_REVERSE;
    else return SG_COORDREFS_INCOMPATIBLE;
    return SG_SUCCESS;
}

/* The route facts of two systems without a transformation. */
RouteFacts route_facts(const qo_coordsys* src, const qo_coordsys* tgt)
{
    RouteFacts f{qo_coordsys_eq(src, tgt) != 0, SG_SUCCESS, SG_DATUM_NONE};
    f.datum_status = datum_direction(src, tgt, nullptr, &f.direction);
    return f;
}

SgStatus geographic_route(SgShape* source, const SgCoordRef* target, qo_geogtran* gt, int direction, SgShape* result,
                          SgHorizonCache* cache)
{
    ShapePtr w;
    if (SgStatus st = make_shape(source->coordref, w)) return st;
    if (SgStatus st = SgShapeDuplicate(source, w.get())) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(w.get())) return st;
    SgsCoordRefMemcpy(w->coordref, target);
    if (SgStatus st = S_GeogTranConversion(source->coordref, w.get(), gt, direction)) return st;
    if (w->entity == SG_ENTITY_NIL) {
        SgsShapeMakeEmpty(result);
        return SG_SUCCESS;
    }
    if (SgStatus st = SgsShapeVerify(w.get())) return st;
    return clip_geographic(w.get(), result, cache);
}

/* The normaliser's read-only check, its box in plane coordinates. */
bool settled_extent(const SgShape* s, SgEnvelope* extent)
{
    SgIntEnvelope e;
    if (!sgmodel::settled_box(s, &e)) return false;
    const SgCoordRef* c = s->coordref;
    SgsValueToPlane(e.minx, &extent->minx, c->falsex, c->xyunits, c->xycround, c->xyhalfsu);
    SgsValueToPlane(e.miny, &extent->miny, c->falsey, c->xyunits, c->xycround, c->xyhalfsu);
    SgsValueToPlane(e.maxx, &extent->maxx, c->falsex, c->xyunits, c->xycround, c->xyhalfsu);
    SgsValueToPlane(e.maxy, &extent->maxy, c->falsey, c->xyunits, c->xycround, c->xyhalfsu);
    return true;
}

/* G and K agree: the target's horizon cut nothing. */
bool unchanged_by_clip(SgShape* g, SgShape* k)
{
    if (g->numpts != k->numpts || g->entity != k->entity) return false;
    const SgIntEnvelope& a = g->envelope;
    const SgIntEnvelope& b = k->envelope;
    if (a.minx != b.minx || a.miny != b.miny || a.maxx != b.maxx || a.maxy != b.maxy) return false;
    if (!is_area(g->entity)) return true;
    const double ag = S_ShapeSafeGetArea(g), ak = S_ShapeSafeGetArea(k);
    return ag == ak || fabs(ag - ak) / ag <= 1e-7;
}

SgStatus projection_route(SgShape* source, const SgCoordRef* target, qo_geogtran* gt, int direction, SgShape* result,
                          SgHorizonCache* cache)
{
    const bool src_projected = projected_of(source->coordref->coordsys) != nullptr;
    const bool tgt_projected = projected_of(target->coordsys) != nullptr;
    // The work shapes are the cache's, kept from call to call, when there is one.
    // Where a clip would give back a copy of its shape the steps after it read the shape itself,
    // and a geographic clip that cut nothing passes the direct test. A geographic source is
    // read in place when its copy would be the same (not parametric), reading its extent
    // changes nothing in it (its extent is current, or normalising it would change nothing and
    // the extent is read without it) and the world window leaves it uncut.
    ShapePtr own_s, own_g, own_k;
    SgShape *s = nullptr, *g = nullptr, *k = nullptr;
    bool kept = false;
    SgEnvelope e;
    const SgEnvelope* known = nullptr;
    const bool current = source->flags & SG_FLAG_EXTENT_VALID;
    if (!src_projected && !SgShapeIsParametric(source) &&
        (current ? SgShapeGetExtent(source, 0, &e) == SG_SUCCESS : settled_extent(source, &e)) &&
        project_detail::within_window(e, angular_factor(geographic_of(target->coordsys)))) {
        s = source;
        known = &e;
    } else {
        if (SgStatus st = work_shape(cache, WorkSlot::source, source->coordref, own_s, &s)) return st;
        if (src_projected) {
            if (SgStatus st = clip_projected(source, s, cache, SgShapeIsParametric(source) ? nullptr : &kept))
                return st;
            if (kept) s = source;
        } else {
            if (SgStatus st = SgShapeDuplicate(source, s)) return st;
            if (SgStatus st = SgsShapeMakeNonParametric(s)) return st;
        }
    }
    if (SgStatus st = work_shape(cache, WorkSlot::intermediate, target, own_g, &g)) return st;
    // A one-part line intermediate may come without its length, which only a clip that cuts
    // or copies it reads: the clip computes it first, and the projection reads the entries.
    bool pending = false;
    SgStatus st = project_to_gcs(s, target, gt, direction, g, cache, tgt_projected ? &pending : nullptr,
                                 known);
    if (st == SG_WORLD_ENCLOSED) return make_pcs_horizon_polygon(result, cache);
    if (st) return st;
    if (!tgt_projected) return clip_geographic(g, result, cache);
    if ((st = work_shape(cache, WorkSlot::clipped, g->coordref, own_k, &k))) return st;
    kept = false;
    if ((st = clip_geographic(g, k, cache, &kept, pending))) return st;
    if (kept) k = g;
    const bool direct = src_projected && direction == SG_DATUM_NONE && (k == g || unchanged_by_clip(g, k));
    if (direct) {
        st = project_detail::project_to_pcs(s, 1, result, cache);
        if (st != SG_COORD_OUT_OF_RANGE) return st;
    }
    return project_detail::project_to_pcs(k, 0, result, cache);
}

/* One point with a projected side or two, without a datum change, with a cache: the
 * projection route's steps on the single point, taken where every clip on the way keeps the
 * point whole, with the cache's work shapes in place of the route's shapes, so that the result
 * is the route's to the byte. Answers false, having written nothing the route reads, where
 * the route itself must run. */
bool point_route(SgShape* source, const SgCoordRef* target, SgShape* result, SgHorizonCache* cache, SgStatus* status)
{
    using project_detail::intermediate_coordref;
    qo_projcs* src_pcs = projected_of(source->coordref->coordsys);
    qo_projcs* tgt_pcs = projected_of(target->coordsys);
    if (!src_pcs && !tgt_pcs) return false;
    SgSimplePoint xy;
    double z = 0, m = 0;
    double* zp = source->zvalues ? &z : nullptr;
    double* mp = source->mvalues ? &m : nullptr;
    // The source's longitude/latitude: unprojected out of a projection that its horizon keeps
    // whole, or as given within the window of a projected target.
    if (src_pcs) {
        if (!projected_clip_keeps(source, cache) || !has_projected_extent(cache, src_pcs)) return false;
    } else {
        const double ft = angular_factor(qo_projcs_geogcs(tgt_pcs));
        SgEnvelope e;
        if (SgShapeGetExtent(source, 0, &e)) return false;
        const double lon = 3.159045946109736 / ft, lat = 1.5882496193148399 / ft;  // 181 and 91 degrees
        if (e.minx < -lon || e.miny < -lat || e.maxx > lon || e.maxy > lat) return false;
    }
    if (SgsSimplePointsToPlane(source->coordref, 1, 0, source->points, source->zvalues, source->mvalues, &xy, zp, mp))
        return false;
    if (src_pcs) {
        double work[2] = {xy.x, xy.y};
        if (qo_proj_to_geog(src_pcs, 1, work) != 1) return false;
        xy = {work[0], work[1]};
    }
    if (!tgt_pcs) {
        // The clip to the world box keeps the point when its coded value lies in the box's.
        const double f = angular_factor(geographic_of(target->coordsys));
        const SgSimplePoint corners[2] = {{fmax(target->falsex * f, -M_PI) / f, fmax(target->falsey * f, -M_PI / 2) / f},
                                          {M_PI / f, (M_PI / 2) / f}};
        SgSimpleIntPoint box[2], at;
        if (SgsSimplePointsToSystem(target, 2, corners, nullptr, nullptr, box, nullptr, nullptr)) return false;
        if (SgsSimplePointsToSystem(target, 1, &xy, nullptr, nullptr, &at, nullptr, nullptr)) return false;
        if (box[0].x >= box[1].x || box[0].y >= box[1].y) return false;
        if (at.x < box[0].x || at.x > box[1].x || at.y < box[0].y || at.y > box[1].y) return false;
        if (SgShapeGeneratePoint(1, &xy, zp, mp, result)) return false;
        *status = SG_SUCCESS;
        return true;
    }
    // The 64-bit longitude/latitude intermediate, which the target's geographic horizon must
    // keep whole. Out of a projection the point is then projected from the source directly;
    // out of longitude/latitude from its value in the intermediate.
    ShapePtr none;
    SgShape* g = nullptr;
    const double ft = angular_factor(qo_projcs_geogcs(tgt_pcs));
    if (work_shape(cache, WorkSlot::point_intermediate, target, none, &g, false)) return false;
    const bool same_system = point_intermediate_holds(cache, g->coordref, target);
    note_point_intermediate(cache, g->coordref, nullptr);
    if (intermediate_coordref(source->coordref, target, ft, g->coordref, same_system)) return false;
    note_point_intermediate(cache, g->coordref, target);
    // The intermediate carries a copy of the target's system: the target's own is looked up.
    if (SgShapeGeneratePoint(1, &xy, zp, mp, g) || !geographic_clip_keeps(g, cache, tgt_pcs)) return false;
    if (!src_pcs && SgsSimplePointsToPlane(g->coordref, 1, 0, g->points, g->zvalues, g->mvalues, &xy, zp, mp))
        return false;
    // Projected with the result's own system, as the route does.
    qo_projcs* to = projected_of(result->coordref->coordsys);
    double work[2] = {xy.x, xy.y};
    if (!to || qo_geog_to_proj(to, 1, work) != 1) return false;
    xy = {work[0], work[1]};
    // Built as a part and appended to the emptied result, then verified, as the route does.
    // The part needs the result's coding; its system matters only to the append's test of
    // equal coordinate references, which two of one nonzero SRID pass without it.
    const SgCoordRef* rc = result->coordref;
    SgShape* part = nullptr;
    if (work_shape(cache, WorkSlot::point_part, rc, none, &part, rc->srid == 0)) return false;
    if (rc->srid != 0) {
        SgCoordRef* pc = part->coordref;
        qo_coordsys* cs = pc->coordsys;
        qo_vertcs* vcs = pc->vertcs;
        char* text = pc->srtext;
        *pc = *rc;
        pc->coordsys = cs;
        pc->vertcs = vcs;
        pc->srtext = text;
    }
    if (SgShapeGeneratePoint(1, &xy, zp, mp, part)) return false;
    SgsShapeMakeEmpty(result);
    SgStatus st = SgsShapeAddPart(part, result);
    if (st == SG_SUCCESS) st = SgsShapeVerifyOrClean(result);
    *status = st ? fail(result, verify_status(st)) : SG_SUCCESS;
    return true;
}

bool wgs84_datum(const qo_geogcs* g)
{
    const char* name = qo_header_get_name(qo_geogcs_datum(g));
    if (!name) return false;
    const char* bare = strncasecmp(name, "D_", 2) == 0 ? name + 2 : name;
    return strcasecmp(bare, "WGS_1984") == 0;
}

/* The route between WGS 84 on two ellipsoids (a text's TOWGS84 of zeros gives WGS 84 on its
 * own ellipsoid): the geocentric translation by nothing, through the geocentric coordinates of
 * each ellipsoid, as PROJ takes it. Null when the systems are not such a pair; *refused when
 * memory was refused while it was made. */
qo_geogtran* wgs84_ellipsoid_route(const qo_coordsys* src, const qo_coordsys* tgt, bool* refused)
{
    *refused = false;
    const qo_geogcs* a = geographic_of(src);
    const qo_geogcs* b = geographic_of(tgt);
    if (!a || !b || !wgs84_datum(a) || !wgs84_datum(b) ||
        qo_spheroid_eq(qo_datum_spheroid(qo_geogcs_datum(a)), qo_datum_spheroid(qo_geogcs_datum(b))))
        return nullptr;
    qo_errext err{};
    qo_parameter* parms[QO_PARM_COUNT] = {};
    const char* names[] = {"X_Axis_Translation", "Y_Axis_Translation", "Z_Axis_Translation"};
    for (int i = 0; i < 3; ++i) parms[i] = qo_parameter_new_errext(names[i], 0.0, &err);
    qo_geogcs* g1 = qo_geogcs_clone(a);
    qo_geogcs* g2 = qo_geogcs_clone(b);
    qo_method* method = qo_methlist_method_from_code(9603, &err);
    qo_geogtran* gt = parms[0] && parms[1] && parms[2] && g1 && g2 && method
                          ? qo_geogtran_new_errext("WGS_1984_ellipsoids", g1, g2, method, parms, &err)
                          : nullptr;
    if (!gt) {
        for (int i = 0; i < 3; ++i) qo_parameter_del(parms[i]);
        qo_geogcs_del(g1);
        qo_geogcs_del(g2);
        qo_method_del(method);
        *refused = true;
    }
    return gt;
}

SgStatus change_coordref(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* gt, SgShape* result, int alternative,
                         SgHorizonCache* cache);

/* The conversion with the route that two systems of WGS 84 on different ellipsoids have
 * without a transformation given. */
SgStatus change_coordref_routed(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* gt, SgShape* result,
                                int alternative, SgHorizonCache* cache)
{
    const qo_coordsys* src = shape->coordref->coordsys;
    const qo_coordsys* tgt = coordref->coordsys;
    if (gt || !src || !tgt || shape == result) return change_coordref(shape, coordref, gt, result, alternative, cache);
    bool refused = false;
    qo_geogtran* own = wgs84_ellipsoid_route(src, tgt, &refused);
    if (refused) return SG_OUT_OF_MEMORY;
    const SgStatus st = change_coordref(shape, coordref, own, result, alternative, cache);
    if (own) qo_geogtran_del(own);
    return st;
}

SgStatus change_coordref(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* gt, SgShape* result, int alternative,
                         SgHorizonCache* cache)
{
    if (shape == result) return SG_INVALID_POINTER;
    const qo_coordsys* src = shape->coordref->coordsys;
    const qo_coordsys* tgt = coordref->coordsys;
    if ((src == nullptr) != (tgt == nullptr)) return SG_COORDREFS_INCOMPATIBLE;
    SgsShapeMakeEmpty(result);
    copy_coordref(result->coordref, coordref);
    if (shape->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    result->entity = shape->entity;
    if ((src && !geographic_of(src)) || (tgt && !geographic_of(tgt))) return fail(result, SG_INVALID_COORDREF_OBJECT);
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return fail(result, st);
    RouteFacts facts;
    const bool held = src && !gt && held_route_facts(cache, shape->coordref, coordref, route_facts, &facts);
    if (!src || (held ? facts.same_system : qo_coordsys_eq(src, tgt))) return reexpress(shape, result, coordref);
    // A latitude past a pole names no point to transform (stored as given, it is refused here).
    if (qo_geogcs_p(src) && SgsShapeLatitudePastPole(shape, nullptr)) return fail(result, SG_COORD_OUT_OF_RANGE);
    if (alternative || getenv(SG_ENV_SIMPLE_PROJECT)) return S_SimpleChangeCoordRef(shape, coordref, gt, result, cache);
    int direction = SG_DATUM_NONE;
    if (held) direction = facts.direction;
    if (SgStatus st = held ? facts.datum_status : datum_direction(src, tgt, gt, &direction)) return fail(result, st);
    const bool both_geographic = qo_geogcs_p(src) && qo_geogcs_p(tgt);
    if (cache && !both_geographic && direction == SG_DATUM_NONE && shape->entity == SG_ENTITY_POINT &&
        shape->numpts == 1 && !SgShapeIsParametric(shape)) {
        SgStatus st = SG_SUCCESS;
        if (point_route(shape, coordref, result, cache, &st)) return st;
        result->entity = shape->entity;
    }
    const SgStatus st = both_geographic ? geographic_route(shape, coordref, gt, direction, result, cache)
                                        : projection_route(shape, coordref, gt, direction, result, cache);
    return st ? fail(result, st) : SG_SUCCESS;
}

}  // namespace sgreproj

namespace sgreproj {

/* The conversion, answering out of memory where memory was refused to the coordinate-system
 * library during it: the projection and horizon routines report a refused allocation as a
 * point that does not project or a system without a horizon, extent or pole of its own, which
 * would clip or cut the shape as if that were so. What the cache learnt during such a
 * conversion is forgotten with it. */
SgStatus change_coordref_guarded(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* gt, SgShape* result,
                                 int alternative, SgHorizonCache* cache)
{
    const unsigned long refusals = qo_mem_refusals();
    SgStatus st;
    try {
        st = change_coordref_routed(shape, coordref, gt, result, alternative, cache);
    } catch (...) {
        st = SG_OUT_OF_MEMORY;
    }
    if (st == SG_OUT_OF_MEMORY || qo_mem_refusals() != refusals) {
        if (cache) cache->forget();
        return fail(result, SG_OUT_OF_MEMORY);
    }
    return st;
}

}  // namespace sgreproj

extern "C" {

SgStatus SgsShapeChangeCoordRef(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                                SgShape* result, int alternative)
{
    return sgreproj::change_coordref_guarded(shape, coordref, transformation, result, alternative, nullptr);
}

SgStatus SgShapeChangeCoordRef(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                               SgShape* result)
{
    if (!SgsShapeIsActive(shape) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (!SgsCoordRefIsActive(coordref)) return SG_INVALID_COORDREF_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    return SgsShapeChangeCoordRef(shape, coordref, transformation, result, 0);
}

SgStatus SgShapeChangeCoordRefCached(SgShape* shape, const SgCoordRef* coordref, qo_geogtran* transformation,
                                     SgShape* result, SgHorizonCache* cache)
{
    if (!SgsShapeIsActive(shape) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (!SgsCoordRefIsActive(coordref)) return SG_INVALID_COORDREF_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    return sgreproj::change_coordref_guarded(shape, coordref, transformation, result, 0, cache);
}

}  // extern "C"
