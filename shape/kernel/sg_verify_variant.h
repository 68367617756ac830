/* The verification of sg_verify.cpp with its differences as parameters, for a caller that
 * keeps its working store elsewhere: how an area's rings are oriented before the check, how
 * the working store is taken, how the shape grows before a rebuilt area is written back, and
 * how links of equal end points are ordered in the rebuild. */
#pragma once

#include <stddef.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgv {

struct Variant {
    /* Orients an area's rings (the kernel: SgsVerrot). */
    SgStatus (*orient)(void* user, SgShape* shape) = nullptr;
    /* Takes the working store of the given size once the rings are counted; null: nothing
     * to take. A non-zero status ends the check with it. */
    SgStatus (*take_store)(void* user, size_t bytes) = nullptr;
    /* Gives the shape room for count points before a rebuilt area is written back (null:
     * SgsShapeAllocate); a non-zero status ends the rebuild. */
    SgStatus (*grow)(void* user, SgShape* shape, int32_t count) = nullptr;
    /* Links with equal end points ordered by the array position of their first step (true)
     * or by that point's coordinates (false, the kernel). */
    bool tie_by_position = false;
    /* The caller has just settled the shape's envelope, ranges and kind with SgsNvelop and
     * moved no point since: the check does not settle them again. */
    bool envelope_settled = false;
    /* Non-null: the area is the one ring over the whole array, its first point recurring only
     * as its last, and this is its signed area as the rings are found (read once the rings
     * are oriented): the check takes that ring without looking for the rings again. */
    const double* one_ring_area = nullptr;
    /* With one_ring_area: that ring is strictly convex, as ring_is_strictly_convex answers for
     * it, and the check takes it as such without testing it again. */
    bool one_ring_convex = false;
    /* Verification without its shortcuts: the cached measures from SgsShapeArea and
     * SgsShapeLength, every ring through the full sweep. The answers are the same; tests
     * compare the two. */
    bool long_path = false;
    void* user = nullptr;
};

/* Whether the ring of edges + 1 points from p (its last point repeating its first) is strictly
 * convex with every coordinate difference below 2^26 in x and in y: every turn, the one at the
 * closing point too, goes the same way, none straight on or back, and the edge directions go
 * round once. A closed ring that turns only one way and winds once bounds a convex region: its
 * vertices differ, only neighbouring edges meet, at their shared vertex and not along a line;
 * the span keeps the products of the verification's segment-pair test exact, so the sweep would
 * find nothing on such a ring. */
bool ring_is_strictly_convex(const SgSimpleIntPoint* p, int32_t edges);
/* The same for a caller that has the ring's envelope at hand. */
bool ring_is_strictly_convex(const SgSimpleIntPoint* p, int32_t edges, const SgIntEnvelope& box);

/* SgsShapeVerify with the caller's variant; the same statuses, -2018 for memory. */
SgStatus verify_with(SgShape* shape, const Variant& variant);

}  // namespace sgv
