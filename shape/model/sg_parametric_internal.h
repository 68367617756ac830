// Constants and small helpers shared by the parametric-shape sources: the angle constants
// used for every conversion, truncation of doubles to system values, and the wedge sweep.
#pragma once

#include <stdint.h>

#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace sgparam {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kEpsilon52 = 2.220446049250313e-16; // 2^-52

// Conversion of a double to a system value: truncation toward zero.
inline int64_t trunc64(double v) { return static_cast<int64_t>(v); }

// Counterclockwise sweep of a wedge from start to end, in (0, 2pi].
inline double wedge_sweep(double start, double end)
{
    return end > start ? end - start : end + kTwoPi - start;
}

// The record of a parametric shape, or null.
inline const PARAMETRIC_SHAPE* record_of(const SgShape* shape)
{
    return SgShapeIsParametric(shape) ? shape->parametric : nullptr;
}

inline int32_t num_points_of(const PARAMETRIC_SHAPE* p)
{
    switch (p->shape_type) {
    case SG_PARAMETRIC_CIRCLE: return p->u.circle.num_points;
    case SG_PARAMETRIC_ELLIPSE: return p->u.ellipse.num_points;
    case SG_PARAMETRIC_WEDGE: return p->u.wedge.num_points;
    default: return 0;
    }
}

inline bool known_kind(int32_t kind) { return kind >= SG_PARAMETRIC_NONE && kind <= SG_PARAMETRIC_WEDGE; }

}  // namespace sgparam
