/* The engine behind the line-area overlay and the linear clips: cuts a line (or an area's
 * rings) at an area's boundary and hands out its pieces, inside ones only or, with both set,
 * inside and outside ones each opened by a marker vertex. */
#pragma once

#include "shape/operations/sg_overlay.h"

namespace sgov {

/* The number of pieces handed out (rejected ones not counted), or a negative status. */
int lpc_linear_clip_to_area(SgShape* area, SgShape* line, SgClipRunCallback run, SgClipShapeCallback shape_callback,
                            void* data, SgShape* work, int both);

/* Verifies a piece cut from a line: 0 or the verification's status. A piece of a simple line
 * whose cuts, rounded to the grid, fell onto another stretch of it (a line running out and
 * nearly back, cut across its turn) touches itself: it is then verified as a plain line, which
 * it is. */
SgStatus verify_piece(SgShape* piece);

} // namespace sgov
