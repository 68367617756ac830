// Carlson's symmetric elliptic integrals R_C, R_F, R_D, R_J by the duplication theorem
// (B. C. Carlson, "Numerical computation of real or complex elliptic integrals",
// Numerical Algorithms 10, 1995), with the truncated Taylor series at the end of each.
// Each loop is guarded: arguments outside the domain, or a loop that has not met its stop
// test after kMaxPasses duplications (NaN, infinity, two zero arguments), answer NaN.
#include "crs/math/qo_elliptic.h"

#include <cmath>
#include <limits>

namespace {

// Every duplication divides the deviations by about 4; valid arguments stop within a few
// tens of passes even across the whole double range.
constexpr int kMaxPasses = 100;

double nan_value() { return std::numeric_limits<double>::quiet_NaN(); }

// A finite argument >= 0 (> 0 when strict is set); rejects NaN and infinities.
bool in_domain(double v, bool strict = false) {
  return std::isfinite(v) && (strict ? v > 0.0 : v >= 0.0);
}

double duplication_lambda(double x, double y, double z) {
  double sx = std::sqrt(x), sy = std::sqrt(y), sz = std::sqrt(z);
  return sx * (sy + sz) + sy * sz;
}

}  // namespace

extern "C" {

double qo_rc(double x, double y) {
  if (!in_domain(x) || !in_domain(y, true)) return nan_value();
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    double mu = (x + y + y) / 3.0;
    double s = (y + mu) / mu - 2.0;  // (y - mu) / mu
    if (std::fabs(s) < 5e-5) {
      return (1.0 + s * s * (((s * 0.4090909090909091 + 0.375) * s + 0.14285714285714285) * s + 0.3)) /
             std::sqrt(mu);
    }
    double lambda = 2.0 * std::sqrt(x) * std::sqrt(y) + y;
    x = (x + lambda) * 0.25;
    y = (y + lambda) * 0.25;
  }
  return nan_value();
}

double qo_rf(double x, double y, double z) {
  if (!in_domain(x) || !in_domain(y) || !in_domain(z)) return nan_value();
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    double mu = (x + y + z) / 3.0;
    double dx = 2.0 - (mu + x) / mu;
    double dy = 2.0 - (mu + y) / mu;
    double dz = 2.0 - (mu + z) / mu;
    if (std::fabs(dx) < 1e-4 && std::fabs(dy) < 1e-4 && std::fabs(dz) < 1e-4) {
      double e2 = dx * dy - dz * dz;
      double e3 = dx * dy * dz;
      return (1.0 + (e2 / 24.0 - 0.1 - 3.0 * e3 / 44.0) * e2 + e3 / 14.0) / std::sqrt(mu);
    }
    double lambda = duplication_lambda(x, y, z);
    x = (x + lambda) * 0.25;
    y = (y + lambda) * 0.25;
    z = (z + lambda) * 0.25;
  }
  return nan_value();
}

double qo_rd(double x, double y, double z) {
  if (!in_domain(x) || !in_domain(y) || !in_domain(z, true)) return nan_value();
  double sum = 0.0, f = 1.0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    double mu = (x + y + 3.0 * z) * 0.2;
    double dx = (mu - x) / mu, dy = (mu - y) / mu, dz = (mu - z) / mu;
    if (std::fabs(dx) < 1e-4 && std::fabs(dy) < 1e-4 && std::fabs(dz) < 1e-4) {
      double ea = dx * dy, eb = dz * dz;
      double ec = ea - eb, ed = ea - 6.0 * eb, ee = ed + 2.0 * ec;
      double series = 1.0 + ed * (-3.0 / 14.0 + (9.0 / 88.0) * ed - (9.0 / 52.0) * dz * ee) +
                      dz * (ee / 6.0 + dz * (-(9.0 / 22.0) * ec + dz * (3.0 / 26.0) * ea));
      return 3.0 * sum + f * series / (mu * std::sqrt(mu));
    }
    double lambda = duplication_lambda(x, y, z);
    sum += f / (std::sqrt(z) * (z + lambda));
    f *= 0.25;
    x = (x + lambda) * 0.25;
    y = (y + lambda) * 0.25;
    z = (z + lambda) * 0.25;
  }
  return nan_value();
}

double qo_rj(double x, double y, double z, double p) {
  if (!in_domain(x) || !in_domain(y) || !in_domain(z) || !in_domain(p, true)) return nan_value();
  double sum = 0.0, f = 1.0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    double mu = (x + y + z + 2.0 * p) * 0.2;
    double dx = (mu - x) / mu, dy = (mu - y) / mu, dz = (mu - z) / mu, dp = (mu - p) / mu;
    if (std::fabs(dx) < 1e-4 && std::fabs(dy) < 1e-4 && std::fabs(dz) < 1e-4 &&
        std::fabs(dp) < 1e-4) {
      double ea = dx * (dy + dz) + dy * dz, eb = dx * dy * dz, ec = dp * dp;
      double ed = ea - 3.0 * ec, ee = eb + 2.0 * dp * (ea - ec);
      double series = 1.0 + ed * (-3.0 / 14.0 + (9.0 / 88.0) * ed - (9.0 / 52.0) * ee) +
                      eb * (1.0 / 6.0 + dp * (-6.0 / 22.0 + dp * (3.0 / 26.0))) +
                      dp * ea * (1.0 / 3.0 - dp * (3.0 / 22.0)) - dp * ec / 3.0;
      return 3.0 * sum + f * series / (mu * std::sqrt(mu));
    }
    double sx = std::sqrt(x), sy = std::sqrt(y), sz = std::sqrt(z);
    double lambda = sx * (sy + sz) + sy * sz;
    double alpha = p * (sx + sy + sz) + sx * sy * sz;
    alpha *= alpha;
    double beta = p * (p + lambda) * (p + lambda);
    sum += f * qo_rc(alpha, beta);
    f *= 0.25;
    x = (x + lambda) * 0.25;
    y = (y + lambda) * 0.25;
    z = (z + lambda) * 0.25;
    p = (p + lambda) * 0.25;
  }
  return nan_value();
}

}  // extern "C"
