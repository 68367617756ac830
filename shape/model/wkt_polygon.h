// Area building for the text reader: an area from plane rings given part by part (each part an
// outer ring followed by its holes, back to back), verified, and with the rings re-sorted into
// shells and holes when the parts as given fail. This is the one place the reader reaches for the
// kernel's polygon constructors; cleaning of crossing rings is not available here yet.
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgwkt {

// The verification statuses that cleaning can repair.
bool is_cleanable(SgStatus st);

SgStatus generate_polygon(int32_t count, int32_t parts, const int32_t* offsets,
                          const SgSimplePoint* points, const double* z, const double* m,
                          SgShape* shape);
// Cleaning of crossing rings: answers the verification status of the area until the kernel's
// cleaning constructor exists.
SgStatus generate_clean_polygon(int32_t count, int32_t parts, const int32_t* offsets,
                                const SgSimplePoint* points, const double* z, const double* m,
                                SgShape* shape);

}  // namespace sgwkt
