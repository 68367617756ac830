// The case test and boundary values shared by the horizons of the conformal conics (Lambert
// conformal conic, Ney's modified conic): by their standard parallels (slots 3 and 4) a
// plane tangent at a pole, a pair symmetric about the equator, a parallel at a pole, or a
// cone, with the polar reach c of the scale factor (slot 5), the apex side s and the far
// parallel b = m - s q, m the mean of the parallels and q = 89 deg + 46 deg |m| / 90 deg.
#pragma once

#include <cmath>

#include "crs/horizons/horizon_internal.h"

namespace qo::hzn::conformal_conic {

enum class Case { PolarTangent, Symmetric, PoleParallel, Cone };

struct Conic {
    Case kind;
    double c;  // polar reach
    double s;  // apex side, +1 or -1
    double b;  // far parallel
};

inline Conic classify(const double* parm)
{
    const double p1 = parm[3], p2 = parm[4];
    Conic g;
    if (eq(p1, p2) && at_pole(p1))
        g.kind = Case::PolarTangent;
    else if (eq(p1, -p2))
        g.kind = Case::Symmetric;
    else if (at_pole(p1) || at_pole(p2))
        g.kind = Case::PoleParallel;
    else
        g.kind = Case::Cone;
    g.c = stereographic_radius(parm[5]);
    const double big = std::fabs(p1) > std::fabs(p2) ? p1 : p2;
    g.s = big >= 0.0 ? 1.0 : -1.0;
    const double m = (p1 + p2) / 2.0;
    const double q = std::fabs(m) * 0.8028514559173916 / 1.5707963267948966 + 1.5533430342749532;
    g.b = m - g.s * q;
    return g;
}

}  // namespace qo::hzn::conformal_conic
