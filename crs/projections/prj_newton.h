// Newton refinement of a two-variable inverse: the methods whose inverse starts from a series
// estimate and then solves their own forward series exactly (Gauss-Kruger, the NGA transverse
// Mercator) share this loop. The residual routine has the shape of the line search's function:
// it evaluates forward(point) - target and, when asked, the 2x2 Jacobian of the forward.
#pragma once

#include "crs/math/qo_solvers.h"

namespace qo_prj {

// Refines start[2] so that fn(point) - target vanishes, writing the answer to result[2].
// Each pass solves J s = -F (LU decomposition) and limits the step by a backtracking line
// search. The answer is the start itself when the residual at the start is infinite, when the
// line search fails or after 200 passes; the current point when the residual falls to
// 2^-52, when the line search stalls, or when the relative step falls to 2^-50.
void newton_refine_2(qo_lnsrch_fn fn, const double start[2], const double target[2], const int* ivals,
                     const double* dvals, double result[2]);

}  // namespace qo_prj
