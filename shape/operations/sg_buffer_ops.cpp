/* The public buffer entry points. SgShapeGenerateBufferEx converts the distance from plane to
 * system units and runs the planar buffer up to five times, each retry 50 system units further
 * along the signed distance, falling back to the buffer of the envelope rectangle. The unit-named
 * form converts a distance in a linear unit for projected systems and hands shapes on geographic
 * systems to the geodesic buffer. */
#include <math.h>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "shape/kernel/sg_latitude_range.h"
#include "shape/kernel/sg_named_units.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_cancel.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"
#include "shape/operations/sg_buffer.h"

namespace sgbuf_ops {

constexpr int kTries = 5;

bool retry_status(SgStatus st)
{
    return st == SG_NO_RESULT || st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES;
}

SgStatus as_invalid_shape(SgStatus st)
{
    return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
}

/* Checks 1 to 4 of both entry points; nothing is changed. A NaN distance is refused here: it
 * would convert to a distance of one unit. */
SgStatus check_arguments(const SgShape* input, int32_t n, int32_t max_points, const SgShape* result,
                         double distance)
{
    if (!SgsShapeIsActive(input) || !SgsShapeIsActive(result)) return SG_INVALID_SHAPE_OBJECT;
    if (n < 8 || n > 96 || n % 4 != 0 || max_points < 1 || isnan(distance)) return SG_INVALID_PARAM_VALUE;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (input->entity == SG_ENTITY_NIL) return SG_INVALID_SHAPE;
    return SG_SUCCESS;
}

/* The buffer of the input's envelope rectangle at distance d, after every try failed. */
SgStatus envelope_fallback(SgShape* input, SgShape* result, int32_t n, int32_t max_points, double d,
                           SgPlanarBufferFn buffer)
{
    SgShape* rect = nullptr;
    if (SgShapeCreate(nullptr, &rect) != SG_SUCCESS) return SG_OUT_OF_MEMORY;
    SgStatus st = SgsShapeAllocate(rect, 5, 0, 0);
    if (st != SG_SUCCESS) {
        SgShapeFree(rect);
        return SG_OUT_OF_MEMORY;
    }
    const SgIntEnvelope& e = input->envelope;
    const SgSimpleIntPoint corners[5] = {{e.minx, e.miny}, {e.maxx, e.miny}, {e.maxx, e.maxy}, {e.minx, e.maxy},
                                         {e.minx, e.miny}};
    for (int i = 0; i < 5; ++i) rect->points[i] = corners[i];
    rect->numpts = 5;
    rect->entity = SG_ENTITY_AREA;
    st = SgsShapeVerify(rect);
    if (st != SG_SUCCESS) {
        SgShapeFree(rect);
        return as_invalid_shape(st);
    }
    st = buffer(rect, result, n, max_points, d);
    if (st == SG_SUCCESS) st = SgsShapeVerify(result);
    if (st != SG_SUCCESS) {
        SgsShapeMakeEmpty(result);
        st = as_invalid_shape(st);
    }
    SgShapeFree(rect);
    return st;
}

/* Step 10: the tries at D, D + 50, ... The status of the last failed try, or 0. */
SgStatus tries(SgShape* input, SgShape* result, int32_t n, int32_t max_points, double d, bool& done,
               SgPlanarBufferFn buffer)
{
    SgStatus st = SG_NO_RESULT;
    done = false;
    for (int k = 0; k < kTries; ++k) {
        st = buffer(input, result, n, max_points, d + SG_BUFFER_RETRY_STEP * k);
        if (retry_status(st)) continue;
        if (st != SG_SUCCESS) {
            done = true;
            return st;
        }
        if (result->entity == SG_ENTITY_NIL) break;
        /* A corridor the planar buffer verified and handed over as it was needs no second run. */
        if (buffer == SgsShapeBuffer && SgsBufferResultVerified(result)) break;
        st = SgsShapeVerify(result);
        if (st == SG_SUCCESS) break;
        if (st == SG_INVALID_SHAPE || st == SG_NO_RESULT) continue;
        SgsShapeMakeEmpty(result);
        done = true;
        return st;
    }
    if (st == SG_SUCCESS) done = true;
    return st;
}

/* The distance of the unit-named form in the plane units of a projected system. */
double projected_distance(const qo_projcs* pcs, const char* unit, double f_unit, double distance)
{
    return (unit ? distance * f_unit : distance) / qo_linunit_factor(qo_projcs_unit(pcs));
}

} // namespace sgbuf_ops

SgStatus SgsBufferWithRetries(SgShape* input, SgShape* result, int32_t n, int32_t max_points, double d,
                              SgPlanarBufferFn buffer)
{
    using namespace sgbuf_ops;
    bool done = false;
    SgStatus st = tries(input, result, n, max_points, d, done, buffer);
    if (done) return st;
    if (st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES) return st;
    return envelope_fallback(input, result, n, max_points, d, buffer);
}

extern "C" {

SgStatus SgShapeGenerateBufferEx(SgShape* input, int32_t points_per_circle, int32_t max_points, SgShape* result,
                                 double distance)
{
    using namespace sgbuf_ops;
    if (SgStatus st = check_arguments(input, points_per_circle, max_points, result, distance)) return st;
    SgsShapeMakeEmpty(result);
    if (SgStatus st = SgsShapeGenerateParametricPts(input)) return st;
    SgsFree(result->zvalues);
    SgsFree(result->mvalues);
    result->zvalues = nullptr;
    result->mvalues = nullptr;
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    if (SgStatus st = SgsShapeAllocate(result, max_points, 0, 0)) return st;
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    if (!SgsShapeIsExtentFlagSet(input)) {
        const SgStatus st = SgsNvelop(input);
        if (st == SG_NO_RESULT) return SG_SHAPE_INTEGRITY_ERROR;
        if (st != SG_SUCCESS) return st;
        SgsShapeSetExtentFlag(input, 1);
    }
    if (distance == 0.0) return SgShapeDuplicate(input, result);
    int64_t system = 0;
    if (SgStatus st = SgsValueToSystem(&system, 0.0, input->coordref->xyunits, fabs(distance))) return st;
    const double d = distance < 0 ? -static_cast<double>(system) : static_cast<double>(system);

    const SgStatus st = SgsBufferOnWorkingGrid(input, result, points_per_circle, max_points, d);
    if (st != SG_SUCCESS) return st;
    SgsCoordRefMemcpy(result->coordref, input->coordref);
    return SG_SUCCESS;
}

SgStatus SgShapeGenerateBuffer(SgShape* input, int32_t max_points, SgShape* result, double distance)
{
    return SgShapeGenerateBufferEx(input, 96, max_points, result, distance);
}

SgStatus SgShapeGenerateBufferLU(SgShape* input, const char* unit, int32_t points_per_circle, int32_t max_points,
                                 SgShape* result, double distance)
{
    using namespace sgbuf_ops;
    if (SgStatus st = check_arguments(input, points_per_circle, max_points, result, distance)) return st;
    double f_unit = 1.0;
    if (unit) {
        if (SgsNamedLinearUnitFactor(unit, &f_unit) != SG_SUCCESS) return SG_INVALID_LINEAR_UNIT;
    }
    const qo_coordsys* cs = input->coordref ? input->coordref->coordsys : nullptr;
    if (!cs) return SG_INVALID_COORDREF_OBJECT;
    if (qo_projcs_p(cs)) {
        const qo_projcs* pcs = reinterpret_cast<const qo_projcs*>(cs);
        return SgShapeGenerateBufferEx(input, points_per_circle, max_points, result,
                                       projected_distance(pcs, unit, f_unit, distance));
    }
    if (!qo_geogcs_p(cs)) return SG_INVALID_COORDREF_OBJECT;
    /* A zero distance answers a copy of the input, as the planar path does. */
    if (distance == 0.0) {
        SgsShapeMakeEmpty(result);
        if (SgStatus st = SgsShapeGenerateParametricPts(input)) return st;
        return SgShapeDuplicate(input, result);
    }
    /* A latitude past a pole names no point of the spheroid to measure from. */
    if (SgStatus st = SgsShapeGenerateParametricPts(input)) return st;
    if (SgsShapeLatitudePastPole(input, NULL)) return SG_COORD_OUT_OF_RANGE;
    const qo_geogcs* gcs = reinterpret_cast<const qo_geogcs*>(cs);
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(gcs));
    const double f = qo_spheroid_flattening(sph);
    SgGeodesicBufferParams p;
    p.distance = distance;
    p.points_per_circle = points_per_circle;
    p.a = qo_spheroid_axis(sph) / (unit ? f_unit : 1.0);
    p.f = f;
    p.e2 = (2 - f) * f;
    p.angular_factor = qo_angunit_factor(qo_geogcs_unit(gcs));
    return SgsShapeGeodesicBuffer(input, result, p);
}

int SgsBufferDistanceRoundsToZero(const SgShape* input, int named, const char* unit, double distance)
{
    using namespace sgbuf_ops;
    if (!input || !input->coordref || distance == 0.0 || isnan(distance)) return 0;
    double plane = distance;
    if (named) {
        double f_unit = 1.0;
        if (unit && SgsNamedLinearUnitFactor(unit, &f_unit) != SG_SUCCESS) return 0;
        const qo_coordsys* cs = input->coordref->coordsys;
        if (!cs || !qo_projcs_p(cs)) return 0;
        plane = projected_distance(reinterpret_cast<const qo_projcs*>(cs), unit, f_unit, distance);
        if (plane == 0.0) return 1;
    }
    int64_t system = 0;
    return SgsValueToSystem(&system, 0.0, input->coordref->xyunits, fabs(plane)) == SG_SUCCESS && system == 0;
}

} // extern "C"
