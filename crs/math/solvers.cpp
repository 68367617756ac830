// Numerical solvers for projections without closed-form inverses: Brent's bracketing root
// finder on [0, pi/2] (R. P. Brent, "Algorithms for Minimization without Derivatives",
// 1973, ch. 4), Crout's LU decomposition with implicit partial pivoting and the backtracking
// line search of a globally convergent Newton method (Numerical Recipes, 2nd ed., 2.3, 9.7).
// The older morvane routine leaves the permutation as given before decomposing.
#include "crs/math/qo_solvers.h"

#include "crs/math/math_memory.h"
#include "crs/math/qo_tolerance.h"

#include <cmath>

namespace {

// Absolute tolerance of the root finder: (pi/2) 2^-48.
constexpr double kZeroinDelta = 5.580589596813811e-15;
// A safety net only: the bracket shrinks at least by bisection, so Brent's method ends in
// far fewer passes (at most about the square of the number of bisections).
constexpr int kZeroinPassCap = 10000;

// Implicit-scaling factors: a small stack buffer for the 2 x 2 systems of the callers,
// working memory for larger ones.
class ScaleBuffer {
 public:
  explicit ScaleBuffer(int n)
      : data_(n <= kLocal ? local_ : static_cast<double *>(qo_math::math_alloc(sizeof(double) * n))) {}
  ~ScaleBuffer() {
    if (data_ != local_) qo_math::math_free(data_);
  }
  ScaleBuffer(const ScaleBuffer &) = delete;
  ScaleBuffer &operator=(const ScaleBuffer &) = delete;
  double *get() { return data_; }

 private:
  static constexpr int kLocal = 8;
  double local_[kLocal];
  double *data_;
};

}  // namespace

extern "C" {

double qo_zeroin(void *data, qo_zeroin_fn f) {
  double a = 0.0, b = QO_PI_2;
  double fa = f(data, a), fb = f(data, b);
  double c = a, fc = fa;
  for (int pass = 0; pass < kZeroinPassCap; ++pass) {
    if (std::fabs(fc) < std::fabs(fb)) {  // b becomes the better point
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    double m = (c - b) * 0.5;
    if (std::fabs(m) <= kZeroinDelta || fb == 0.0 || std::fabs(fb) <= QO_EPS) return b;
    double e = b - a;
    double d = m;
    if (std::fabs(e) >= kZeroinDelta && std::fabs(fa) > std::fabs(fb)) {
      double s = fb / fa, p, q;
      if (qo_eq(a, c)) {  // secant
        p = 2.0 * m * s;
        q = 1.0 - s;
      } else {  // inverse quadratic interpolation
        double r1 = fa / fc, r2 = fb / fc;
        p = s * (2.0 * m * r1 * (r1 - r2) - (b - a) * (r2 - 1.0));
        q = (r1 - 1.0) * (r2 - 1.0) * (s - 1.0);
      }
      if (p > 0.0) {
        q = -q;
      } else {
        p = -p;
      }
      if (2.0 * p < 3.0 * m * q - std::fabs(kZeroinDelta * q) && 2.0 * p < std::fabs(e * q)) d = p / q;
    }
    if (std::fabs(d) < kZeroinDelta) d = d >= 0.0 ? kZeroinDelta : -kZeroinDelta;
    a = b;
    fa = fb;
    b += d;
    fb = f(data, b);
    if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
      c = a;
      fc = fa;
    }
  }
  return b;
}

void qo_ludcmp(int n, double **a, int *permutation, int *parity) {
#ifndef QUILLET_MORVANE_REVISION
  for (int i = 0; i < n; ++i) permutation[i] = 0;
#endif
  if (parity) *parity = 1;
  if (n <= 0) return;
  ScaleBuffer buffer(n);
  double *scale = buffer.get();
  if (!scale) return;  // no working memory: left as for a singular matrix
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = qo_max(big, std::fabs(a[i][j]));
    if (big == 0.0) return;  // singular: matrix unchanged
    scale[i] = 1.0 / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double big = 0.0;
    int pivot = 0;
    for (int i = j; i < n; ++i) {
      double sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      double merit = scale[i] * std::fabs(sum);
      if (merit >= big) {
        big = merit;
        pivot = i;
      }
    }
    if (j != pivot) {
      double *row = a[pivot];
      a[pivot] = a[j];
      a[j] = row;
      if (parity) *parity = -*parity;
      double s = scale[pivot];
      scale[pivot] = scale[j];
      scale[j] = s;
    }
    permutation[j] = pivot;
    if (a[j][j] == 0.0) a[j][j] = 1e-20;
    if (j != n - 1) {
      for (int i = j + 1; i < n; ++i) a[i][j] /= a[j][j];
    }
  }
}

void qo_lubksb(int n, double **a, const int *permutation, double b[]) {
  int first = -1;  // first nonzero entry of the permuted right-hand side
  for (int i = 0; i < n; ++i) {
    int ip = permutation[i];
    double sum = b[ip];
    b[ip] = b[i];
    if (first >= 0) {
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

int qo_lnsrch(int n, double x_old[], double g[], void *p1, void *p2, void *p3, double max_step, double x[],
              double fvec[], double p[], double *f, int *check, qo_lnsrch_fn fn) {
  constexpr double kAlf = 1e-10, kTolX = 1e-16;
  const double f_old = *f;
  *check = 0;
  double length = 0.0;
  for (int i = 0; i < n; ++i) length += p[i] * p[i];
  length = std::sqrt(length);
  if (n > 0 && length > max_step) {
    for (int i = 0; i < n; ++i) p[i] *= max_step / length;
  }
  double slope = 0.0, test = 0.0;
  for (int i = 0; i < n; ++i) {
    slope += g[i] * p[i];
    test = qo_max(test, std::fabs(p[i]) / qo_max(std::fabs(x_old[i]), 1.0));
  }
  const double lambda_min = kTolX / test;
  double lambda = 1.0, lambda2 = 0.0, f2 = 0.0;
  for (int backtracks = 0;; ++backtracks) {
    for (int i = 0; i < n; ++i) x[i] = x_old[i] + lambda * p[i];
    fn(x, p1, p2, p3, fvec, nullptr);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += fvec[i] * fvec[i];
    *f = 0.5 * sum;
    if (lambda < lambda_min) {  // converged on x: the caller checks for a spurious minimum
      for (int i = 0; i < n; ++i) x[i] = x_old[i];
      *check = 1;
      return 1;
    }
    if (*f <= f_old + kAlf * lambda * slope) return 1;  // sufficient decrease
    double next;
    if (lambda == 1.0) {  // quadratic model on the first backtrack
      next = -slope / (2.0 * (*f - f_old - slope));
    } else {  // cubic model through the last two points
      double r1 = (*f - f_old - lambda * slope) / (lambda * lambda);
      double r2 = (f2 - f_old - lambda2 * slope) / (lambda2 * lambda2);
      double ca = (r1 - r2) / (lambda - lambda2);
      double cb = (lambda * r2 - lambda2 * r1) / (lambda - lambda2);
      if (ca == 0.0) {
        next = -slope / (2.0 * cb);
      } else {
        double disc = cb * cb - 3.0 * ca * slope;
        if (disc < 0.0) return 0;
        next = (std::sqrt(disc) - cb) / (3.0 * ca);
      }
    }
    next = qo_min(next, 0.5 * lambda);
    if (backtracks >= 1001) return 0;
    lambda2 = lambda;
    f2 = *f;
    lambda = qo_max(next, 0.1 * lambda);
  }
}

}  // extern "C"
