// Equality within the library's tolerance for the objects of the core: a and b are equal
// when equal or |a - b| <= (1 + (|a| + |b|) / 2) * eps, eps 2^-48 unless given.
#pragma once

#include <cmath>

namespace qo {

inline bool eq_eps(double a, double b, double eps)
{
    if (a == b)
        return true;
    return std::fabs(a - b) <= (1.0 + (std::fabs(a) + std::fabs(b)) / 2.0) * eps;
}

inline bool eq(double a, double b)
{
    return eq_eps(a, b, 3.552713678800501e-15);  // 2^-48
}

}  // namespace qo
