// Point generation of parametric shapes: the ring of a circle, an ellipse or a wedge written
// into the shape's arrays in system units (each point truncated toward zero), closed, given
// the centre's z and measure, and verified as a single-ring area.
#include <algorithm>
#include <cmath>

#include "shape/model/sg_kernel_calls.h"
#include "shape/model/sg_parametric_internal.h"

namespace {

using namespace sgparam;

struct Centre {
    double x, y;
};

void put(SgShape* shape, int32_t i, double x, double y)
{
    shape->points[i] = SgSimpleIntPoint{trunc64(x), trunc64(y)};
}

// Point at angle a on the circle of the given radius around c.
void put_polar(SgShape* shape, int32_t i, const Centre& c, double a, double radius)
{
    put(shape, i, std::cos(a) * radius + c.x, std::sin(a) * radius + c.y);
}

// Starts at angle 2pi (the point (cx + r, cy)) and steps clockwise.
void circle_points(SgShape* shape, const PARAMETRIC_SHAPE& p, const Centre& c)
{
    const int32_t n = p.u.circle.num_points;
    const double r = static_cast<double>(p.u.circle.radius);
    double a = kTwoPi;
    for (int32_t i = 0; i <= n - 2; ++i) {
        put_polar(shape, i, c, a, r);
        a -= kTwoPi / (n - 1);
    }
}

// Starts at the end of the major axis and steps clockwise; the parameter angle advances by
// rotating (C, S) so no error accumulates from repeated angle sums.
void ellipse_points(SgShape* shape, const PARAMETRIC_SHAPE& p, const Centre& c)
{
    const int32_t n = p.u.ellipse.num_points;
    const double A = static_cast<double>(p.u.ellipse.semi_major_axis);
    const double B = static_cast<double>(p.u.ellipse.semi_minor_axis);
    const double theta = p.u.ellipse.angle;
    const double cs = std::cos(kTwoPi / (n - 1)), sn = std::sin(kTwoPi / (n - 1));
    double C = 1.0, S = 0.0;
    for (int32_t i = 0; i <= n - 2; ++i) {
        const double u = A * C, v = B * S;
        const double phi = theta - std::atan2(v, u);
        const double rho = std::sqrt(u * u + v * v);
        put(shape, i, rho * std::cos(phi) + c.x, c.y + rho * std::sin(phi));
        const double next_c = C * cs - S * sn;
        S = S * cs + C * sn;
        C = next_c;
    }
}

// count points on radius from angle `from` toward `to` in equal steps of sweep / (count - 1)
// (downward when descending), the last exactly at `to`; answers the next index.
int32_t arc_points(SgShape* shape, int32_t at, const Centre& c, double radius, double from,
                   double to, double sweep, int32_t count, bool descending)
{
    const double step = sweep / (count - 1);
    for (int32_t k = 0; k < count; ++k) {
        const double a = k == count - 1 ? to : (descending ? from - k * step : from + k * step);
        put_polar(shape, at + k, c, a, radius);
    }
    return at + count;
}

void wedge_points(SgShape* shape, const PARAMETRIC_SHAPE& p, const Centre& c)
{
    const int32_t n = p.u.wedge.num_points;
    const double R = static_cast<double>(p.u.wedge.outer_radius);
    const double r = static_cast<double>(p.u.wedge.inner_radius);
    const double a0 = p.u.wedge.start_angle, a1 = p.u.wedge.end_angle;
    const double s = wedge_sweep(a0, a1);
    if (r == 0.0) {
        arc_points(shape, 0, c, R, a1, a0, s, n - 2, true);
        put(shape, n - 2, c.x, c.y);
        return;
    }
    const int32_t k_in = std::max<int32_t>(3, static_cast<int32_t>(trunc64((n - 1) * (r / (R + r)))));
    const int32_t k_out = n - 1 - k_in;
    const int32_t next = arc_points(shape, 0, c, R, a1, a0, s, k_out, true);
    arc_points(shape, next, c, r, a0, a1, s, k_in, false);
}

// Closes the ring, sets count and type, and fills z and measures.
void finish_ring(SgShape* shape, const PARAMETRIC_SHAPE& p)
{
    const int32_t n = num_points_of(&p);
    shape->points[n - 1] = shape->points[0];
    shape->numpts = n;
    shape->entity = SG_ENTITY_AREA;
    if (shape->zvalues) {
        const int64_t z = (p.zm_flags & SG_PARAMETRIC_HAS_Z) ? p.center.z : 0;
        std::fill_n(shape->zvalues, n, z);
    }
    if (shape->mvalues) {
        const int64_t m = (p.zm_flags & SG_PARAMETRIC_HAS_M) ? p.center.m : -1;
        std::fill_n(shape->mvalues, n, m);
    }
}

}  // namespace

extern "C" {

SgStatus SgsShapeGenerateParametricPts(SgShape* shape)
{
    if (!SgShapeIsParametric(shape) || (shape->flags & SG_FLAG_POINTS_GENERATED)) return SG_SUCCESS;
    const PARAMETRIC_SHAPE& p = *shape->parametric;
    if (p.shape_type == SG_PARAMETRIC_NONE) {
        SgsShapeSetPointsGenerated(shape, 1);
        return SG_SUCCESS;
    }
    if (!known_kind(p.shape_type)) return SG_INVALID_SHAPE;
    const int32_t n = num_points_of(&p);
    // A decoded record may carry any count; below 9 no ring of the kind can be drawn, and a
    // count above the bound would only measure the allocator.
    if (n < 9) return SG_INVALID_SHAPE;
    if (n > SG_PARAMETRIC_MAX_POINTS) return SG_TOO_MANY_POINTS;
    const int want_z = (p.zm_flags & SG_PARAMETRIC_HAS_Z) ? 1 : 0;
    const int want_m = (p.zm_flags & SG_PARAMETRIC_HAS_M) ? 1 : 0;
    if (SgStatus st = SgsShapeAllocate(shape, n, want_z, want_m)) return st;
    const Centre c{static_cast<double>(p.center.x), static_cast<double>(p.center.y)};
    switch (p.shape_type) {
    case SG_PARAMETRIC_CIRCLE: circle_points(shape, p, c); break;
    case SG_PARAMETRIC_ELLIPSE: ellipse_points(shape, p, c); break;
    default: wedge_points(shape, p, c); break;
    }
    finish_ring(shape, p);
    const SgStatus st = sgmodel::verify_shape(shape);
    if (st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR) return SG_INVALID_SHAPE;
    if (st != SG_SUCCESS) return st;
    SgsShapeSetPointsGenerated(shape, 1);
    return SG_SUCCESS;
}

}  // extern "C"
