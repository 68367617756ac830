/* Clip of a shape to an axis-parallel envelope in plane units: points outside are dropped,
 * lines are cut into the pieces inside (stretches along the edge count as inside) by the
 * linear clip, areas are overlaid with the envelope's rectangle and keep the common part,
 * retrying at finer resolutions when the area engine cannot settle the topology. */
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgops {

namespace clip_detail {

constexpr double kMinRingArea = 0.5;

bool unsettled(SgStatus st) { return st == SG_NO_RESULT || st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES; }

bool inside(const SgSimpleIntPoint& p, const SgIntEnvelope& e)
{
    return p.x >= e.minx && p.x <= e.maxx && p.y >= e.miny && p.y <= e.maxy;
}

/* The points inside the rectangle's envelope, in order, with their z and m. */
SgStatus clip_points(const SgShape* shape, const SgIntEnvelope& e, SgShape* result)
{
    drop_arrays(result, shape->zvalues, shape->mvalues);
    if (SgStatus st = SgsShapeAllocate(result, shape->numpts, shape->zvalues ? 1 : 0, shape->mvalues ? 1 : 0))
        return st;
    int32_t n = 0;
    for (int32_t i = 0; i < shape->numpts; ++i) {
        if (!inside(shape->points[i], e)) continue;
        result->points[n] = shape->points[i];
        if (result->zvalues) result->zvalues[n] = shape->zvalues[i];
        if (result->mvalues) result->mvalues[n] = shape->mvalues[i];
        ++n;
    }
    result->numpts = n;
    result->entity = static_cast<int16_t>(n > 1 ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : n ? SG_ENTITY_POINT : SG_ENTITY_NIL);
    return SG_SUCCESS;
}

/* User data of the linear clip's shape callback: the result and the first failed append. */
struct Pieces {
    SgShape* result;
    SgStatus status;
};

} // namespace clip_detail

} // namespace sgops

extern "C" {

/* Appends one inside piece of the linear clip to the result as a new part. */
SgStatus S_LinearClipFunc(void* data, SgShape* piece)
{
    auto* p = static_cast<sgops::clip_detail::Pieces*>(data);
    if (p->status != SG_SUCCESS) return p->status;
    p->status = SgsShapeAddPart(piece, p->result);
    return p->status;
}

/* One area overlay of the area with the rectangle; the common part goes into the result. */
SgStatus S_area_clip(SgShape* area, SgShape* rectangle, SgShape* result)
{
    using namespace sgops;
    drop_arrays(result, area->zvalues, area->mvalues);
    const double ratio = (area->flags & SG_FLAG_POINTS_GENERATED) ? 1e8 : 1e12;
    SgOverlayResult r = {};
    if (SgStatus st = SgsOverlay(area, rectangle, &r, clip_detail::kMinRingArea, ratio)) return st;
    SgStatus st = SG_SUCCESS;
    if (r.common) {
        st = SgsShapeAllocate(result, r.common->numpts, area->zvalues ? 1 : 0, area->mvalues ? 1 : 0);
        if (st == SG_SUCCESS) st = SgsShapeMemcpy(result, r.common);
        if (st == SG_SUCCESS && (result->flags & SG_FLAG_NEEDS_CLEAN)) {
            st = SgsShapeVerifyOrClean(result);
            result->flags = static_cast<int16_t>(result->flags & ~SG_FLAG_NEEDS_CLEAN);
        }
    }
    SgsFreeOverlay(&r.block);
    return st;
}

} // extern "C"

namespace sgops {

namespace clip_detail {

SgStatus clip_line(SgShape* shape, SgShape* rectangle, SgShape* result)
{
    ShapePtr work;
    if (SgStatus st = new_shape(result->coordref, work)) return st;
    const bool z = shape->zvalues, m = shape->mvalues;
    drop_arrays(result, z, m);
    const int64_t room = 2 * static_cast<int64_t>(shape->numpts);
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    for (SgShape* s : {result, work.get()})
        if (SgStatus st = SgsShapeAllocate(s, static_cast<int32_t>(room), z, m)) return st;
    Pieces pieces = {result, SG_SUCCESS};
    const int n = SgsLinearFClipToArea(rectangle, shape, work.get(), S_LinearClipFunc, &pieces);
    /* A piece that could not be appended ends the clip with its status. */
    if (pieces.status != SG_SUCCESS) return pieces.status;
    return n < 0 ? n : SG_SUCCESS;
}

/* The area clip and its ladder of factors halving from the finest; a result still scaled
 * is scaled back before it is verified. */
SgStatus clip_area(SgShape* shape, SgShape* rectangle, SgShape* result)
{
    SgStatus st = S_area_clip(shape, rectangle, result);
    if (st == SG_SUCCESS || !unsettled(st)) return st;
    const Factor k = factor_rule(shape, rectangle);
    if (!k.usable) return st;
    for (int64_t f = k.f; f > 1; f /= 2) {
        SgsShapeMakeEmpty(result);
        S_AdjustShapeResolution(shape, f, k.ox, k.oy, 1);
        S_AdjustShapeResolution(rectangle, f, k.ox, k.oy, 1);
        st = S_area_clip(shape, rectangle, result);
        S_AdjustShapeResolution(shape, f, k.ox, k.oy, 0);
        S_AdjustShapeResolution(rectangle, f, k.ox, k.oy, 0);
        if (st == SG_SUCCESS) {
            scale_back_output(result, f, k.ox, k.oy);
            return SG_SUCCESS;
        }
    }
    return st;
}

SgStatus clip(SgShape* shape, const SgEnvelope* envelope, SgShape* result)
{
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    if (!(shape->flags & SG_FLAG_EXTENT_VALID)) {
        if (SgStatus st = SgsNvelop(shape)) return st == SG_NO_RESULT ? SG_SHAPE_INTEGRITY_ERROR : st;
        SgsShapeSetExtentFlag(shape, 1);
    }
    ShapePtr rectangle;
    if (SgStatus st = new_shape(shape->coordref, rectangle)) return st;
    if (SgStatus st = SgShapeGenerateRectangle(envelope, rectangle.get())) return st;
    const SgIntEnvelope& e = rectangle->envelope;
    if (shape->entity == SG_ENTITY_NIL || !envelopes_meet(shape->envelope, e)) return SG_SUCCESS;
    SgStatus st;
    switch (shape->entity & 0xff) {
    case SG_ENTITY_POINT: st = clip_points(shape, e, result); break;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: st = clip_line(shape, rectangle.get(), result); break;
    case SG_ENTITY_AREA: st = clip_area(shape, rectangle.get(), result); break;
    default: return SG_INVALID_ENTITY_TYPE;
    }
    if (st != SG_SUCCESS) return st;
    /* An area that touches itself where verification cannot rebuild it is cleaned. */
    if ((result->entity & 0xff) == SG_ENTITY_AREA) return verify_answer(SgsShapeVerifyOrClean(result));
    return verify_answer(SgsShapeVerify(result));
}

} // namespace clip_detail

} // namespace sgops

extern "C" SgStatus SgShapeClip(SgShape* shape, const SgEnvelope* envelope, SgShape* result)
{
    using namespace sgops;
    if (!SgsShapeIsActive(shape) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (!envelope) return SG_INVALID_POINTER;
    if (envelope->minx > envelope->maxx || envelope->miny > envelope->maxy) return SG_INVALID_ENVELOPE;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    /* A result that is also the shape would be emptied before it is read. */
    if (result == shape) return SG_INVALID_POINTER;
    if (SgStatus st = SgCoordRefDuplicate(shape->coordref, result->coordref)) return st;
    SgsShapeMakeEmpty(result);
    SgStatus st;
    try {
        st = clip_detail::clip(shape, envelope, result);
    } catch (const std::bad_alloc&) {
        st = SG_OUT_OF_MEMORY;
    }
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(result);
    return st;
}
