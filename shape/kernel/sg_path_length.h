/* Kernel-internal planar lengths, inline for the loops that sum them: the length of one
 * segment and of a run of points, summed from the first segment on. SgsLineDistance and
 * SgsPathLength answer these, so a caller that sums in its own loop gets the same bits. */
#pragma once

#include <math.h>

#include "shape/model/sg_types.h"

namespace sgk {

inline double segment_length(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    if (dx == 0.0) return fabs(dy);
    if (dy == 0.0) return fabs(dx);
    return sqrt(dx * dx + dy * dy);
}

/* Length of the run first .. last (inclusive). */
inline double path_length(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last)
{
    double sum = 0.0;
    for (const SgSimpleIntPoint* p = first; p < last; ++p) sum += segment_length(p[0], p[1]);
    return sum;
}

} // namespace sgk
