/* The engine behind the line-area overlay and the linear clips: cuts a line (or an area's
 * rings) at an area's boundary and hands out its pieces, inside ones only or, with both set,
 * inside and outside ones each opened by a marker vertex. */
#pragma once

#include "shape/operations/sg_overlay.h"

namespace sgov {

/* The number of pieces handed out (rejected ones not counted), or a negative status. */
int lpc_linear_clip_to_area(SgShape* area, SgShape* line, SgClipRunCallback run, SgClipShapeCallback shape_callback,
                            void* data, SgShape* work, int both);

} // namespace sgov
