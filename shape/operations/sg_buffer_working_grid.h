/* The working grid of a buffer: the frame that maps the system grid onto a grid f times finer
 * (sg_buffer_working_grid.cpp), and the way back from it (sg_buffer_grid_return.cpp). */
#pragma once

#include <stdint.h>

#include "shape/model/sg_shape.h"

namespace sgbuf_working {

/* x' = (x - ox) * f, f even; f = 1: no finer grid. */
struct Frame {
    int64_t f = 1, ox = 0, oy = 0;
};

/* The buffer that the planar buffer left in shape on the working grid, brought back to the
 * system grid in place: valid, or nil when rounding collapsed it, or a status. */
SgStatus back_to_system_grid(SgShape* shape, const Frame& fr);

} // namespace sgbuf_working
