/* Rings that repeat within one polygon: the shell given again as a hole, or a hole given twice.
 * The readers refuse such a polygon whatever the number of repeats, before verification or
 * cleaning sees it (their pair searches grow with the square of the repeats). */
#pragma once

#include <stdint.h>

#include "shape/model/sg_types.h"

#ifdef __cplusplus

namespace sgk {

/* A ring read into a point array: its polygon (any number that tells polygons apart), its first
 * point and its number of points. */
struct RingSpan {
    int32_t polygon;
    int32_t first;
    int32_t n;
};

/* Whether a ring repeats another ring of the same polygon on the grid: the same cycle of
 * vertices, each run of one vertex taken once and the closing point left out, from any start
 * and either way round. Rings of different polygons are never compared. Allocates scratch room;
 * *failed is set when it cannot (the answer is then false). Linear in the points but for a sort
 * of the rings. */
bool polygon_repeats_a_ring(const SgSimpleIntPoint* points, const RingSpan* rings, int32_t count, bool* failed);

}  // namespace sgk

#endif
