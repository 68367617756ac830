// Pieces shared by the two trusted-area builders: the light normalisation that both finish
// with, and the test for rings that touch at a shared vertex, which decides whether a trusted
// area needs the full verification.
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgtrusted {

// Envelope, z and measure ranges and the entity's multipart bit from the point array; checks
// part sizes and separators only. Separator entries get z 0 and measure 0. Sets no cache flag.
SgStatus light_normalise(SgShape* shape);

// True when two rings of the area (or one ring with itself) share a vertex; a ring ends at
// the next repetition of its first point.
bool has_joined_rings(const SgShape* shape);

}  // namespace sgtrusted
