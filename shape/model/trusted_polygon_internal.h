// The light normalisation that both trusted-area builders finish with.
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgtrusted {

// Envelope, z and measure ranges and the entity's multipart bit from the point array; checks
// part sizes and separators only. Separator entries get z 0 and measure 0. Sets no cache flag.
SgStatus light_normalise(SgShape* shape);

}  // namespace sgtrusted
