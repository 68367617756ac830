// Answers computed from the parameters of a parametric shape rather than from its points:
// envelope and z and measure ranges, area, perimeter, label point, the directions a wedge's
// arc passes, the counts of its one part and ring, and a printout of the parameters.
#include <cmath>
#include <cstdio>

#include "shape/model/sg_parametric_internal.h"
#include "shape/model/sg_units.h"

namespace {

using namespace sgparam;

// Integer envelope grown by double candidates: a candidate outside takes trunc(candidate).
struct EnvelopeBuilder {
    // Members are in the order minx, miny, maxx, maxy, and minx <= maxx and miny <= maxy hold from
    // the constructor on, since each add only moves a bound outwards.
    SgIntEnvelope e;

    // Starts as a box of no size at a point of the outline. Starting from zeros instead would pull
    // the origin into every envelope.
    explicit EnvelopeBuilder(double x, double y) : e{trunc64(x), trunc64(y), trunc64(x), trunc64(y)} {}
    void add_x(double x)
    {
        // The comparison is made in doubles, before truncation: 9.7 against a minimum of 10 is
        // smaller and stores 9, while 10.7 against a maximum of 10 is larger but truncates back to
        // 10.
        if (x < static_cast<double>(e.minx)) e.minx = trunc64(x);
        if (x > static_cast<double>(e.maxx)) e.maxx = trunc64(x);
    }
    void add_y(double y)
    {
        if (y < static_cast<double>(e.miny)) e.miny = trunc64(y);
        if (y > static_cast<double>(e.maxy)) e.maxy = trunc64(y);
    }
    void add(double x, double y)
    {
        add_x(x);
        add_y(y);
    }
};

SgIntEnvelope circle_envelope(const PARAMETRIC_SHAPE& p)
{
    const double cx = static_cast<double>(p.center.x), cy = static_cast<double>(p.center.y);
    const double r = static_cast<double>(p.u.circle.radius);
    return {trunc64(cx - r), trunc64(cy - r), trunc64(r + cx), trunc64(r + cy)};
}

// Half-width W and half-height H of the box come from the ellipse written as x(t) = A cos t cos
// theta - B sin t sin theta and y(t) = B sin t cos theta + A cos t sin theta, evaluated at the t
// where each derivative is zero.
SgIntEnvelope ellipse_envelope(const PARAMETRIC_SHAPE& p)
{
    const double cx = static_cast<double>(p.center.x), cy = static_cast<double>(p.center.y);
    const double A = static_cast<double>(p.u.ellipse.semi_major_axis);
    const double B = static_cast<double>(p.u.ellipse.semi_minor_axis);
    const double theta = p.u.ellipse.angle;
    const double T = std::tan(theta);
    double W = A, H = B;
    // With the major axis along x (0 or pi, where the computed tangent is within the tolerance of
    // zero), W = A and H = B already hold, and the branch is skipped because it divides by T.
    if (!(T >= -kEpsilon52 && T <= kEpsilon52)) {
        // x is extreme at t = -pa and y at t = qa. Near theta = pi/2, pa approaches pi/2 and qa
        // approaches 0, so W becomes B and H becomes A, as expected for an upright ellipse.
        const double pa = std::atan(B * T / A), qa = std::atan(B / T / A);
        W = std::cos(theta) * (std::cos(-pa) * A) - std::sin(-pa) * B * std::sin(theta);
        H = std::sin(qa) * B * std::cos(theta) + std::sin(theta) * (std::cos(qa) * A);
    }
    // The t found may belong to the opposite extreme: at 135 degrees cos theta is negative and W
    // comes out below zero. Only the magnitude matters, because the box is symmetric about the
    // centre.
    W = std::fabs(W);
    H = std::fabs(H);
    return {trunc64(cx - W), trunc64(cy - H), trunc64(W + cx), trunc64(H + cy)};
}

// Grows a box over the wedge's corners and over those axis directions its outer arc passes. The
// inner arc needs no such test, since in any direction it passes the outer arc reaches farther. A
// quarter sector from 0 to pi/2 with R = 10 around (100,100) gives 100..110 on both axes from its
// corners alone.
SgIntEnvelope wedge_envelope(const PARAMETRIC_SHAPE& p)
{
    const double cx = static_cast<double>(p.center.x), cy = static_cast<double>(p.center.y);
    const double R = static_cast<double>(p.u.wedge.outer_radius);
    const double r = static_cast<double>(p.u.wedge.inner_radius);
    const double a0 = p.u.wedge.start_angle, a1 = p.u.wedge.end_angle;
    EnvelopeBuilder b(std::cos(a0) * R + cx, std::sin(a0) * R + cy);
    b.add(std::cos(a1) * R + cx, std::sin(a1) * R + cy);
    if (r == 0.0) {
        // A plain sector has its tip at the centre, which replaces the two inner corners of a ring
        // piece.
        b.add(cx, cy);
    } else {
        b.add(std::cos(a0) * r + cx, std::sin(a0) * r + cy);
        b.add(std::cos(a1) * r + cx, std::sin(a1) * r + cy);
    }
    int on_arc[4];
    S_CheckExtremaContained(on_arc, a0, a1);
    if (on_arc[0]) b.add_x(R + cx);
    if (on_arc[1]) b.add_y(R + cy);
    if (on_arc[2]) b.add_x(cx - R);
    if (on_arc[3]) b.add_y(cy - R);
    return b.e;
}

}  // namespace

extern "C" {

// The start angle counts as on the arc and the end angle does not. wedge_envelope loses nothing by
// that, as it adds both end points itself.
void S_CheckExtremaContained(int flags[4], double start_angle, double end_angle)
{
    const double a0 = start_angle, a1 = end_angle;
    // Direction 0 is flagged only when the arc wraps past 2pi, that is when start is greater than
    // end; an arc starting exactly at 0 leaves it 0.
    flags[0] = a0 > a1 ? 1 : 0;
    const double directions[3] = {kPi / 2.0, kPi, 3.0 * kPi / 2.0};
    for (int k = 0; k < 3; ++k) {
        const double a = directions[k];
        // A wrapping arc is two intervals, from start up to 2pi and from 0 up to end, hence the
        // "or". From 300 to 100 degrees the flags become 1, 1, 0, 0: 90 lies below the end, while
        // 180 and 270 lie in neither interval.
        const bool on = a0 <= a1 ? (a0 <= a && a < a1) : (a >= a0 || a < a1);
        flags[k + 1] = on ? 1 : 0;
    }
}

// Writes the envelope and ranges but not the extent flag, which finish_record sets after success.
// A record of kind none or an unknown kind returns before anything in the shape is changed.
SgStatus SgsParametricNvelop(SgShape* shape)
{
    const PARAMETRIC_SHAPE* p = record_of(shape);
    if (!p) return SG_NO_RESULT;
    switch (p->shape_type) {
    case SG_PARAMETRIC_CIRCLE: shape->envelope = circle_envelope(*p); break;
    case SG_PARAMETRIC_ELLIPSE: shape->envelope = ellipse_envelope(*p); break;
    case SG_PARAMETRIC_WEDGE: shape->envelope = wedge_envelope(*p); break;
    default: return SG_INVALID_SHAPE;
    }
    const bool z = p->zm_flags & SG_PARAMETRIC_HAS_Z, m = p->zm_flags & SG_PARAMETRIC_HAS_M;
    // The record holds a single z and a single measure, those of the centre, so each minimum
    // equals its maximum. Without the matching flag, z falls back to 0 and the measure to -1.
    shape->zmin = shape->zmax = z ? p->center.z : 0;
    shape->mmin = shape->mmax = m ? p->center.m : -1;
    return SG_SUCCESS;
}

// The result is in squared system units and is worked out in doubles, so squaring a large radius
// can't overflow an int64_t.
double SgsParametricShapeArea(const SgShape* shape)
{
    const PARAMETRIC_SHAPE* p = record_of(shape);
    if (!p) return 0.0;
    switch (p->shape_type) {
    case SG_PARAMETRIC_CIRCLE: {
        const double r = static_cast<double>(p->u.circle.radius);
        return r * kPi * r;
    }
    case SG_PARAMETRIC_ELLIPSE:
        return static_cast<double>(p->u.ellipse.semi_major_axis) * kPi *
               static_cast<double>(p->u.ellipse.semi_minor_axis);
    case SG_PARAMETRIC_WEDGE: {
        const double R = static_cast<double>(p->u.wedge.outer_radius);
        const double r = static_cast<double>(p->u.wedge.inner_radius);
        const double s = wedge_sweep(p->u.wedge.start_angle, p->u.wedge.end_angle);
        const double hole = r != 0.0 ? r * kPi * r : 0.0;
        // The sweep's share of the full ring: a quarter sweep with R = 10 and r = 0 gives 0.25 *
        // 314.16 = 78.54.
        return s / kTwoPi * (R * (R * kPi) - hole);
    }
    default: return 0.0;
    }
}

double SgsParametricShapeLength(const SgShape* shape)
{
    const PARAMETRIC_SHAPE* p = record_of(shape);
    if (!p) return 0.0;
    switch (p->shape_type) {
    case SG_PARAMETRIC_CIRCLE: return static_cast<double>(p->u.circle.radius) * kTwoPi;
    case SG_PARAMETRIC_ELLIPSE: {
        // Ramanujan's second approximation of the perimeter.
        const double A = static_cast<double>(p->u.ellipse.semi_major_axis);
        const double B = static_cast<double>(p->u.ellipse.semi_minor_axis);
        // Equal axes make d and g zero, and the formula reduces to 2 pi A, the circle's perimeter.
        const double d = (A - B) / (A + B);
        const double g = 3.0 * (d * d);
        return (g / (std::sqrt(4.0 - g) + 10.0) + 1.0) * ((A + B) * kPi);
    }
    case SG_PARAMETRIC_WEDGE: {
        const double R = static_cast<double>(p->u.wedge.outer_radius);
        const double r = static_cast<double>(p->u.wedge.inner_radius);
        const double s = wedge_sweep(p->u.wedge.start_angle, p->u.wedge.end_angle);
        if (r == 0.0) return 2.0 * R + s * R;
        // Two straight edges plus both arcs: R = 10, r = 4 and a quarter sweep give 12 + 15.71 +
        // 6.28 = 33.99. A plain sector has no inner arc, and its edges run the full radius to the
        // centre.
        return 2.0 * (R - r) + (s * R + s * r);
    }
    default: return 0.0;
    }
}

// All of the outline lies at the centre's z, so the 3D length equals the plane one; a shape
// without z yields 0.
double SgsParametricShapeLength3D(const SgShape* shape)
{
    const PARAMETRIC_SHAPE* p = record_of(shape);
    if (!p || !(p->zm_flags & SG_PARAMETRIC_HAS_Z)) return 0.0;
    return SgsParametricShapeLength(shape);
}

SgStatus SgsShapeGenerateParametricLabelPoint(const SgShape* shape, SgSimplePoint* out)
{
    const PARAMETRIC_SHAPE* p = record_of(shape);
    if (!p) return SG_NO_RESULT;
    if (p->shape_type < SG_PARAMETRIC_CIRCLE || p->shape_type > SG_PARAMETRIC_WEDGE) return SG_INVALID_SHAPE;
    if (!out) return SG_INVALID_POINTER;
    SgSimpleIntPoint label{p->center.x, p->center.y};
    if (p->shape_type == SG_PARAMETRIC_WEDGE) {
        const double s = wedge_sweep(p->u.wedge.start_angle, p->u.wedge.end_angle);
        // Half the sweep is added to the start because averaging the two angles fails on a
        // wrapping arc: 300 to 100 degrees sweeps 160, so the middle is 380, the same direction as
        // 20, whereas the average of 200 points away from the wedge. Going past 2pi does no harm
        // to cos and sin.
        const double mid = s * 0.5 + p->u.wedge.start_angle;
        // Midway between the radii keeps the label off the hole of a ring piece; in a plain sector
        // it lies at half the outer radius.
        const double rho = static_cast<double>(p->u.wedge.inner_radius + p->u.wedge.outer_radius) * 0.5;
        label = SgSimpleIntPoint{trunc64(static_cast<double>(p->center.x) + std::cos(mid) * rho),
                                 trunc64(static_cast<double>(p->center.y) + std::sin(mid) * rho)};
    }
    return SgsSimplePointsToPlane(shape->coordref, 1, 0, &label, nullptr, nullptr, out, nullptr, nullptr);
}

SgStatus SgsShapeGetNumParametricPts(const SgShape* shape, int32_t part, int32_t sub_part,
                                     int32_t* count)
{
    if (!count) return SG_INVALID_POINTER;
    const PARAMETRIC_SHAPE* p = record_of(shape);
    *count = 0;
    // A shape that isn't parametric is answered with success and a count of 0, whatever part was
    // asked for.
    if (!p) return SG_SUCCESS;
    if (!known_kind(p->shape_type)) return SG_INVALID_SHAPE;
    // Only numbers above 1 are refused; 0, 1 and negative values all get the count of the single
    // ring.
    if (part > 1 || sub_part > 1) return SG_INVALID_PART_NUMBER;
    *count = num_points_of(p);
    return SG_SUCCESS;
}

// sub_parts may be null, parts may not. Neither is written when the kind is unknown.
SgStatus SgsShapeGetNumParametricParts(const SgShape* shape, int32_t* parts, int32_t* sub_parts)
{
    if (!parts) return SG_INVALID_POINTER;
    const PARAMETRIC_SHAPE* p = record_of(shape);
    int32_t n = 0;
    if (p) {
        if (!known_kind(p->shape_type)) return SG_INVALID_SHAPE;
        n = p->shape_type == SG_PARAMETRIC_NONE ? 0 : 1;
    }
    *parts = n;
    if (sub_parts) *sub_parts = n;
    return SG_SUCCESS;
}

SgStatus SgsShapeGetNumParametricSubParts(const SgShape* shape, int32_t part, int32_t* count)
{
    if (!count) return SG_INVALID_POINTER;
    const PARAMETRIC_SHAPE* p = record_of(shape);
    if (p && !known_kind(p->shape_type)) return SG_INVALID_SHAPE;
    const bool drawn = p && p->shape_type != SG_PARAMETRIC_NONE;
    // The part number is tested only when there is something drawn, and on this error the caller's
    // count stays as it was, unlike in SgsShapeGetNumParametricPts, which zeroes it first.
    if (drawn && part > 1) return SG_INVALID_PART_NUMBER;
    *count = drawn ? 1 : 0;
    return SG_SUCCESS;
}

void SgsShapePrintParameters(const SgShape* shape, const char* prefix, FILE* out)
{
    const PARAMETRIC_SHAPE* p = record_of(shape);
    if (!p || !out) return;
    const char* pre = prefix ? prefix : "";
    static const char* const kNames[] = {"None", "Circle", "Ellipse", "Wedge"};
    // The range check also guards the array index, so kNames must keep the order of the
    // SG_PARAMETRIC_* values.
    const char* name = known_kind(p->shape_type) ? kNames[p->shape_type] : "Unknown";
    std::fprintf(out, "%sShape Type:     %s\n", pre, name);
    std::fprintf(out, "%sFlags:          %x\n", pre, static_cast<unsigned>(p->zm_flags));
    if (p->zm_flags & SG_PARAMETRIC_HAS_Z) std::fprintf(out, "%s            Has Z\n", pre);
    if (p->zm_flags & SG_PARAMETRIC_HAS_M) std::fprintf(out, "%s            Has M\n", pre);
    // Kind none and unknown kinds stop after the name and flags, since no member of the union
    // applies to them.
    if (p->shape_type < SG_PARAMETRIC_CIRCLE || p->shape_type > SG_PARAMETRIC_WEDGE) return;
    SgPoint c{};
    SgsPointsToPlane(shape->coordref, 1, 0, &p->center, &c);
    std::fprintf(out, "%sCenter Point:   %15.5f,%15.5f", pre, c.x, c.y);
    if (p->zm_flags & SG_PARAMETRIC_HAS_Z) std::fprintf(out, ",%15.5f", c.z);
    if (p->zm_flags & SG_PARAMETRIC_HAS_M) std::fprintf(out, ",%15.5f", c.m);
    std::fprintf(out, "\n");
    const double u = shape->coordref->xyunits;
    switch (p->shape_type) {
    case SG_PARAMETRIC_CIRCLE:
        std::fprintf(out, "%sRadius:         %15.5f\n", pre, static_cast<double>(p->u.circle.radius) / u);
        break;
    case SG_PARAMETRIC_ELLIPSE:
        std::fprintf(out, "%sSemi-Major Axis: %15.5f\n", pre, static_cast<double>(p->u.ellipse.semi_major_axis) / u);
        std::fprintf(out, "%sSemi-Minor Axis: %15.5f\n", pre, static_cast<double>(p->u.ellipse.semi_minor_axis) / u);
        // Angles are printed in radians as stored, while lengths are divided by xyunits into plane
        // units; the getters return degrees instead.
        std::fprintf(out, "%sAngle:           %15.5f\n", pre, p->u.ellipse.angle);
        break;
    // Only a wedge can get here, as the check above has let through just the three drawn kinds.
    default:
        std::fprintf(out, "%sStart Angle:     %15.5f\n", pre, p->u.wedge.start_angle);
        std::fprintf(out, "%sEnd Angle:       %15.5f\n", pre, p->u.wedge.end_angle);
        std::fprintf(out, "%sOuter Radius:    %15.5f\n", pre, static_cast<double>(p->u.wedge.outer_radius) / u);
        std::fprintf(out, "%sInner Radius:    %15.5f\n", pre, static_cast<double>(p->u.wedge.inner_radius) / u);
        break;
    }
    std::fprintf(out, "%sNum of Points:  %d\n", pre, num_points_of(p));
}

}  // extern "C"
