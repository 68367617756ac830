// Newton refinement with a line search for two-variable inverses (see prj_newton.h).
#include "crs/projections/prj_newton.h"

#include <algorithm>
#include <cmath>

#include "crs/core/qo_unicode.h"

namespace qo_prj {

namespace {
constexpr int kMaxPasses = 200;
constexpr double kResidualTol = 2.220446049250313e-16;  // 2^-52 (metres, or plane units)
constexpr double kStepTol = 8.881784197001252e-16;      // 2^-50, relative
constexpr double kMaxStepBase = 0.03665191429188092;    // 2.1 degrees in radians

double max_abs(const double v[2]) { return std::max(std::fabs(v[0]), std::fabs(v[1])); }

}  // namespace

// The start is copied to result first and overwritten only at the settled exit, so every other
// return hands it back. Since fn reads target after that copy, result must not overlap target.
void newton_refine_2(qo_lnsrch_fn fn, const double start[2], const double target[2], const int* ivals,
                     const double* dvals, double result[2])
{
    void* p1 = const_cast<double*>(target);
    void* p2 = const_cast<int*>(ivals);
    void* p3 = const_cast<double*>(dvals);
    double p[2] = {start[0], start[1]};
    double F[2];
    result[0] = start[0];
    result[1] = start[1];
    // A null Jacobian asks for the residual alone, enough to test whether the start already
    // solves.
    fn(p, p1, p2, p3, F, nullptr);
    if (qo_double_is_infinity(F[0]) || qo_double_is_infinity(F[1])) return;
    if (max_abs(F) <= kResidualTol) return;

    double f = 0.5 * (F[0] * F[0] + F[1] * F[1]);
    // Fixed once from the start: a start of norm 1.1 is floored to 2, capping steps near 0.073.
    const double max_step = kMaxStepBase * std::max(std::sqrt(p[0] * p[0] + p[1] * p[1]), 2.0);
    double j0[2], j1[2];
    double* jac[2] = {j0, j1};
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        fn(p, p1, p2, p3, F, jac);
        // Gradient of f, the transposed Jacobian times F; it must be formed before the LU
        // decomposition overwrites the rows.
        double g[2] = {j0[0] * F[0] + j1[0] * F[1], j0[1] * F[0] + j1[1] * F[1]};
        double old[2] = {p[0], p[1]};
        double s[2] = {-F[0], -F[1]};
        int perm[2] = {0, 0};
        qo_ludcmp(2, jac, perm, nullptr);
        qo_lubksb(2, jac, perm, s);
        int check = 0;
        if (!qo_lnsrch(2, old, g, p1, p2, p3, max_step, p, F, s, &f, &check, fn)) return;  // the start
        // The divisor floor of 1 makes the step test absolute near zero: at 0.001 a move of 5e-16
        // settles, while at 4 one of 3e-15 does.
        const bool settled = max_abs(F) <= kResidualTol || check != 0 ||
                             std::max(std::fabs(p[0] - old[0]) / std::max(std::fabs(p[0]), 1.0),
                                      std::fabs(p[1] - old[1]) / std::max(std::fabs(p[1]), 1.0)) <= kStepTol;
        if (settled) {
            result[0] = p[0];
            result[1] = p[1];
            return;
        }
    }
}

}  // namespace qo_prj
