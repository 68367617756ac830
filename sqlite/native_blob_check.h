// The decoder's checks of a native geometry blob (native_blob_check.cpp) as the tests reach
// them: db_blob_check_decoded takes a plain line, area or multipoint on a one-pass scan of its
// points and leaves the rest to the full checks, whose verdicts the scan gives.
#pragma once
#include <stdint.h>
#include "shape/model/comp_feature.h"

namespace native_blob_detail {

// db_blob_check_decoded by the full checks alone (staging every area): the same answer and the
// same merged points.
int S_check_decoded_in_full(const unsigned char* blob, int64_t length, comp_feature* f, int sql_type);

}  // namespace native_blob_detail
