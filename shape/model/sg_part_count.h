// The number of parts of a shape, as the navigation and the accessors count them: 0 for a
// nil shape, one per point for points and multipoints, otherwise one more than the number of
// separators (1 when the shape has no points). The one count of the shape library: the kernel
// exports it as SgsShapeGetPartCount.
#pragma once

#include <stdint.h>

#include "shape/model/sg_types.h"

namespace sgmodel {

inline int32_t part_count(const SgShape* shape)
{
    if (shape->entity == SG_ENTITY_NIL) return 0;
    if (shape->entity & SG_ENTITY_POINT) return shape->numpts;
    if (shape->numpts < 1 || !shape->points) return 1;
    int32_t parts = 1;
    for (int32_t i = 0; i < shape->numpts; ++i) parts += SgIsPartSeparator(shape->points[i]) ? 1 : 0;
    return parts;
}

}  // namespace sgmodel
