// The projection validity check shared by the parameter and projection entry points,
// which differ only in the name they report under.
#pragma once

#include "crs/core/qo_parameter.h"

namespace qo {

int projection_valid(qo_parameter** parms, const char* name, int code, qo_errext* err,
                     const char* fn);

}  // namespace qo
