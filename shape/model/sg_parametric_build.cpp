// Constructors and getters of parametric shapes (circle, ellipse, wedge) in plane units:
// argument checks, the record in system units and radians, points generated and caches
// filled at once; and the two ways back, dropping the points or keeping them as an
// ordinary area.
#include <cmath>

#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric_internal.h"
#include "shape/model/sg_units.h"

namespace {

using namespace sgparam;

// Plane length to system length of the x/y axis (no origin).
int64_t system_length(const SgShape* shape, double v)
{
    return trunc64(v * shape->coordref->xyunits + 0.5);
}

bool angle_ok(double degrees) { return degrees >= 0.0 && degrees < 360.0; }

// Each constructor's own parameter test, NaN rejected as a bad value.
bool circle_ok(double r) { return r > 0.0; }

bool ellipse_ok(double a, double b, double angle)
{
    return angle_ok(angle) && a > 0.0 && b > 0.0 && !(a < b);
}

bool wedge_ok(double start, double end, double outer, double inner)
{
    return angle_ok(start) && angle_ok(end) && std::fabs(start - end) >= kEpsilon52 &&
           outer > 0.0 && inner >= 0.0 && outer > inner;
}

void release_record(SgShape* shape)
{
    SgsFree(shape->parametric);
    shape->parametric = nullptr;
    SgsShapeMakeEmpty(shape);
}

// Steps 4 to 6 of every constructor: an empty shape with room for the points (and z and
// measures only as asked), a zeroed record of the kind and the centre in system units.
SgStatus start_record(SgShape* shape, int32_t num_points, int has_z, int has_m, int32_t kind,
                      const SgPoint& center)
{
    SgsShapeMakeEmpty(shape);
    // Arrays a former content left behind would carry stale z or measures into the points.
    if (!has_z) {
        SgsFree(shape->zvalues);
        shape->zvalues = nullptr;
    }
    if (!has_m) {
        SgsFree(shape->mvalues);
        shape->mvalues = nullptr;
    }
    if (SgStatus st = SgsShapeAllocate(shape, num_points, has_z ? 1 : 0, has_m ? 1 : 0)) return st;
    SgsFree(shape->parametric);
    shape->parametric = static_cast<PARAMETRIC_SHAPE*>(SgsCalloc(1, sizeof(PARAMETRIC_SHAPE)));
    if (!shape->parametric) return SG_OUT_OF_MEMORY;
    PARAMETRIC_SHAPE* p = shape->parametric;
    p->shape_type = kind;
    if (has_z) p->zm_flags |= SG_PARAMETRIC_HAS_Z;
    if (has_m) p->zm_flags |= SG_PARAMETRIC_HAS_M;
    return SgsPointsToSystem(shape->coordref, 1, &center, &p->center);
}

// Steps 8 and 9: the shape becomes parametric, generates its points and fills its caches.
SgStatus finish_record(SgShape* shape)
{
    SgsShapeSetParametricShape(shape, 1);
    const PARAMETRIC_SHAPE* p = shape->parametric;
    if (p->shape_type == SG_PARAMETRIC_WEDGE && p->u.wedge.outer_radius == p->u.wedge.inner_radius)
        return SG_INVALID_PARAM_VALUE;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    shape->length = SgsParametricShapeLength(shape);
    SgsShapeSetLengthFlag(shape, 1);
    shape->area = SgsParametricShapeArea(shape);
    SgsShapeSetAreaFlag(shape, 1);
    if (SgStatus st = SgsParametricNvelop(shape)) return st;
    SgsShapeSetExtentFlag(shape, 1);
    return SG_SUCCESS;
}

SgStatus check_shape(const SgShape* shape, int32_t num_points, bool params_ok)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (num_points < 9 || !params_ok) return SG_INVALID_PARAM_VALUE;
    if (num_points > SG_PARAMETRIC_MAX_POINTS) return SG_TOO_MANY_POINTS;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    return SG_SUCCESS;
}

// Whether the square of half-side REACH around the centre lies in the coordinate reference's
// range: the generated points and the record's lengths in system units then fit too (a
// radius beyond the range would overflow them, and the shape could not be read back). A
// failure leaves the shape nil, as a centre out of range does.
SgStatus check_reach(SgShape* shape, const SgPoint& center, double reach)
{
    SgPoint corners[2] = {center, center};
    corners[0].x -= reach;
    corners[0].y -= reach;
    corners[1].x += reach;
    corners[1].y += reach;
    SgIntPoint system[2];
    const SgStatus st = SgsPointsToSystem(shape->coordref, 2, corners, system);
    if (st != SG_SUCCESS) release_record(shape);
    return st;
}

// Runs fill (which stores the kind's parameters) between start and finish; any failure
// leaves the shape nil without a record.
template <typename Fill>
SgStatus build(SgShape* shape, int32_t num_points, int has_z, int has_m, int32_t kind,
               const SgPoint& center, Fill fill)
{
    SgStatus st = start_record(shape, num_points, has_z, has_m, kind, center);
    if (st == SG_SUCCESS) {
        fill(*shape->parametric);
        st = finish_record(shape);
    }
    if (st != SG_SUCCESS) release_record(shape);
    return st;
}

// The record of the given kind for a getter, after the common checks.
SgStatus record_for_getter(const SgShape* shape, int32_t kind, bool outputs_given,
                           const PARAMETRIC_SHAPE** out)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!outputs_given) return SG_INVALID_POINTER;
    const PARAMETRIC_SHAPE* p = record_of(shape);
    if (!p || p->shape_type != kind) return SG_NO_RESULT;
    *out = p;
    return SG_SUCCESS;
}

SgStatus common_outputs(const SgShape* shape, const PARAMETRIC_SHAPE* p, SgPoint* center,
                        int* has_z, int* has_m)
{
    if (SgStatus st = SgsPointsToPlane(shape->coordref, 1, 0, &p->center, center)) return st;
    *has_z = (p->zm_flags & SG_PARAMETRIC_HAS_Z) ? 1 : 0;
    *has_m = (p->zm_flags & SG_PARAMETRIC_HAS_M) ? 1 : 0;
    return SG_SUCCESS;
}

double plane_length(const SgShape* shape, int64_t v)
{
    return static_cast<double>(v) / shape->coordref->xyunits;
}

constexpr double kNaN = NAN;

}  // namespace

extern "C" {

SgStatus SgShapeGenerateCircleZM(int32_t num_points, int has_z, int has_m, SgShape* shape,
                                 double radius, SgPoint center)
{
    if (SgStatus st = check_shape(shape, num_points, circle_ok(radius))) return st;
    if (SgStatus st = check_reach(shape, center, radius)) return st;
    return build(shape, num_points, has_z, has_m, SG_PARAMETRIC_CIRCLE, center,
                 [&](PARAMETRIC_SHAPE& p) {
                     p.u.circle.radius = system_length(shape, radius);
                     p.u.circle.num_points = num_points;
                 });
}

SgStatus SgShapeGenerateEllipseZM(int32_t num_points, int has_z, int has_m, SgShape* shape,
                                  double semi_major, double semi_minor, double angle,
                                  SgPoint center)
{
    if (SgStatus st = check_shape(shape, num_points, ellipse_ok(semi_major, semi_minor, angle)))
        return st;
    if (SgStatus st = check_reach(shape, center, semi_major)) return st;
    return build(shape, num_points, has_z, has_m, SG_PARAMETRIC_ELLIPSE, center,
                 [&](PARAMETRIC_SHAPE& p) {
                     p.u.ellipse.semi_major_axis = system_length(shape, semi_major);
                     p.u.ellipse.semi_minor_axis = system_length(shape, semi_minor);
                     p.u.ellipse.angle = angle * kDegToRad;
                     p.u.ellipse.num_points = num_points;
                 });
}

SgStatus SgShapeGenerateWedgeZM(int32_t num_points, int has_z, int has_m, SgShape* shape,
                                double start_angle, double end_angle, double outer_radius,
                                double inner_radius, SgPoint center)
{
    const bool ok = wedge_ok(start_angle, end_angle, outer_radius, inner_radius);
    if (SgStatus st = check_shape(shape, num_points, ok)) return st;
    if (SgStatus st = check_reach(shape, center, outer_radius)) return st;
    return build(shape, num_points, has_z, has_m, SG_PARAMETRIC_WEDGE, center,
                 [&](PARAMETRIC_SHAPE& p) {
                     p.u.wedge.start_angle = start_angle * kDegToRad;
                     p.u.wedge.end_angle = end_angle * kDegToRad;
                     p.u.wedge.outer_radius = system_length(shape, outer_radius);
                     p.u.wedge.inner_radius = system_length(shape, inner_radius);
                     p.u.wedge.num_points = num_points;
                 });
}

SgStatus SgShapeGenerateCircle(int32_t num_points, SgShape* shape, double cx, double cy,
                               double radius)
{
    return SgShapeGenerateCircleZM(num_points, 0, 0, shape, radius, SgPoint{cx, cy, 0.0, kNaN});
}

SgStatus SgShapeGenerateEllipse(int32_t num_points, SgShape* shape, double cx, double cy,
                                double semi_major, double semi_minor, double angle)
{
    return SgShapeGenerateEllipseZM(num_points, 0, 0, shape, semi_major, semi_minor, angle,
                                    SgPoint{cx, cy, 0.0, kNaN});
}

SgStatus SgShapeGenerateWedge(int32_t num_points, SgShape* shape, double cx, double cy,
                              double start_angle, double end_angle, double outer_radius,
                              double inner_radius)
{
    return SgShapeGenerateWedgeZM(num_points, 0, 0, shape, start_angle, end_angle, outer_radius,
                                  inner_radius, SgPoint{cx, cy, 0.0, kNaN});
}

SgStatus SgShapeGetCircle(const SgShape* shape, SgPoint* center, double* radius,
                          int32_t* num_points, int* has_z, int* has_m)
{
    const PARAMETRIC_SHAPE* p = nullptr;
    const bool given = center && radius && num_points && has_z && has_m;
    if (SgStatus st = record_for_getter(shape, SG_PARAMETRIC_CIRCLE, given, &p)) return st;
    if (SgStatus st = common_outputs(shape, p, center, has_z, has_m)) return st;
    *radius = plane_length(shape, p->u.circle.radius);
    *num_points = p->u.circle.num_points;
    return SG_SUCCESS;
}

SgStatus SgShapeGetEllipse(const SgShape* shape, SgPoint* center, double* semi_major,
                           double* semi_minor, double* angle, int32_t* num_points, int* has_z,
                           int* has_m)
{
    const PARAMETRIC_SHAPE* p = nullptr;
    const bool given = center && semi_major && semi_minor && angle && num_points && has_z && has_m;
    if (SgStatus st = record_for_getter(shape, SG_PARAMETRIC_ELLIPSE, given, &p)) return st;
    if (SgStatus st = common_outputs(shape, p, center, has_z, has_m)) return st;
    *semi_major = plane_length(shape, p->u.ellipse.semi_major_axis);
    *semi_minor = plane_length(shape, p->u.ellipse.semi_minor_axis);
    *angle = p->u.ellipse.angle / kDegToRad;
    *num_points = p->u.ellipse.num_points;
    return SG_SUCCESS;
}

SgStatus SgShapeGetWedge(const SgShape* shape, SgPoint* center, double* start_angle,
                         double* end_angle, double* outer_radius, double* inner_radius,
                         int32_t* num_points, int* has_z, int* has_m)
{
    const PARAMETRIC_SHAPE* p = nullptr;
    const bool given = center && start_angle && end_angle && outer_radius && inner_radius &&
                       num_points && has_z && has_m;
    if (SgStatus st = record_for_getter(shape, SG_PARAMETRIC_WEDGE, given, &p)) return st;
    if (SgStatus st = common_outputs(shape, p, center, has_z, has_m)) return st;
    *start_angle = p->u.wedge.start_angle / kDegToRad;
    *end_angle = p->u.wedge.end_angle / kDegToRad;
    *outer_radius = plane_length(shape, p->u.wedge.outer_radius);
    *inner_radius = plane_length(shape, p->u.wedge.inner_radius);
    *num_points = p->u.wedge.num_points;
    return SG_SUCCESS;
}

SgStatus SgsShapeRemoveParametricPts(SgShape* shape)
{
    if (SgShapeIsParametric(shape) && (shape->flags & SG_FLAG_POINTS_GENERATED)) {
        SgsShapeFree(shape);
        SgsShapeSetPointsGenerated(shape, 0);
    }
    return SG_SUCCESS;
}

SgStatus SgsShapeMakeNonParametric(SgShape* shape)
{
    SgStatus st = SG_SUCCESS;
    if (SgShapeIsParametric(shape)) {
        st = SgsShapeGenerateParametricPts(shape);
        if (st == SG_SUCCESS) {
            SgsShapeSetParametricShape(shape, 0);
            SgsFree(shape->parametric);
            shape->parametric = nullptr;
        }
    }
    if (shape) SgsShapeSetCalcFlags(shape, 0);
    return st;
}

}  // extern "C"
