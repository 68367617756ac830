/* Separation of an area's parts into simple rings. A part may be one closed run that returns
 * to itself at repeated vertices (holes or islands written into the same run); these entries
 * cut such runs into rings. SgsVerrot also orients them for verification (outer shell
 * counter-clockwise, holes clockwise, enclosed islands moved into parts of their own);
 * SgsParsePolys only separates them, in their given direction. Both rewrite the shape. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Orientation mode: 0, -2018, -2030 (a part that does not close), -2031 (no ring spans its
 * part's envelope), -2032 (a one-ring part of area 0), or a label-point status. */
SgStatus SgsVerrot(SgShape* shape);
/* Parsing mode: 0, -2018 or -2030; rings keep their direction, no parts are added. */
SgStatus SgsParsePolys(SgShape* shape);

#ifdef __cplusplus
}

#include <stddef.h>

namespace sgk {

/* How a caller of the ring separation differs from SgsVerrot and SgsParsePolys: whether a
 * ring nested in another ring is tested for being an island (moved into a part of its own)
 * or always becomes a hole of its part, how the working store is taken (null: nothing to
 * take; a status ends the routine), and how the shape is grown before the rewritten rings
 * are written back (null: SgsShapeAllocate, -2018 when that fails). */
struct RingParseVariant {
    bool island_test = true;
    SgStatus (*take_store)(void* user, size_t bytes) = nullptr;
    SgStatus (*grow)(void* user, SgShape* shape, int32_t count) = nullptr;
    void* user = nullptr;
    /* Every part goes through the pairing and the work block, without the shortcuts for
     * parts of simple rings; the result is the same (kept to compare the two). */
    bool full_path = false;
};

/* The ring separation with the caller's variant; mode 0 orients, 1 only parses. */
SgStatus ring_parse_with(SgShape* shape, int mode, const RingParseVariant& variant);

/* Orients the ring points[first..closing] as a shell (counter-clockwise) or a hole, reversing
 * points, z and m in place, and adds its signed area to area; -2032 for a ring of area 0. */
SgStatus fix_ring_rotation(SgSimpleIntPoint* points, int64_t* z, int64_t* m, size_t first,
                           size_t closing, bool want_positive, double& area);

}  // namespace sgk
#endif
