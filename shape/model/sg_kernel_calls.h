// The shape-kernel services the shape model calls, behind one internal entry each so the
// model has a single place where it reaches into the kernel: verification of generated
// shapes and the measures the accessors cache (system units).
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgmodel {

// Normalises the shape and checks it by its type; 0 valid, SG_NO_RESULT or
// SG_SHAPE_INTEGRITY_ERROR degenerate, another status a fault.
SgStatus verify_shape(SgShape* shape);

double shape_area(const SgShape* shape);
double shape_length(SgShape* shape);
double shape_length_3d(const SgShape* shape);
// Signed area of the closed ring first .. closing, positive counter-clockwise.
double shell_area(const SgSimpleIntPoint* first, const SgSimpleIntPoint* closing);
double path_length(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last);
double path_length_3d(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last, const int64_t* z);

}  // namespace sgmodel
