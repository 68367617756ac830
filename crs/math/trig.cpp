// Guarded trigonometry (qo_trig.h): the angle is reduced to [-pi, pi] and the exact value
// is answered at the multiples of pi/2 it equals within the tolerance. The half-angle
// tangents serve the conformal latitude and every projection with a pole singularity.
#include "crs/math/qo_trig.h"

#include "crs/math/qo_inline_math.h"
#include "crs/math/qo_tolerance.h"

#include <cmath>
#include <limits>

namespace {

// cos(pi/2) as the platform computes it: the unguarded value used at a pole whose flag is clear.
constexpr double kCosHalfPi = 6.123233995736766e-17;

// Below these magnitudes an angle lies 0.07 rad from a right angle and 0.14 rad from a half
// turn, beyond the tolerance of any eps under kFarEps: the comparisons are left out.
constexpr double kFarEps = 0.02;
constexpr double kBelowRight = 1.5;
constexpr double kBelowHalfTurn = 3.0;

// The cosine for the half-angle tangents, with the pole replacement for flags cleared.
double pole_cosine(int north, int south, double phi) {
  double c = qo_cos_eps(phi, QO_EPS52);
  if (c <= 0.0) {
    if ((north == 0 && phi > 0.0) || (south == 0 && phi < 0.0)) {
      c = kCosHalfPi;
    } else {
      c = 0.0;
    }
  }
  return c;
}

}  // namespace

extern "C" {

double qo_cos(double angle) { return qo::math::cos_guarded(angle); }

double qo_sin(double angle) {
  double r = qo_delta(angle);
  double a = std::fabs(r);
  double sign = (r < 0.0 || std::isnan(r)) ? -1.0 : 1.0;
  if (qo_eq(a, QO_PI_2)) return sign;
  if (qo_eq(a, QO_PI)) return 0.0;
  return sign * std::sin(a);
}

double qo_cos_eps(double angle, double eps) {
  double a = std::fabs(qo_delta(angle));
  if (a <= kBelowRight && eps < kFarEps) return std::cos(a);
  if (qo_eq_eps(a, QO_PI_2, eps)) return 0.0;
  return std::cos(a);
}

double qo_sin_eps(double angle, double eps) {
  double r = qo_delta(angle);
  double a = std::fabs(r);
  double sign = (r < 0.0 || std::isnan(r)) ? -1.0 : 1.0;
  if (a <= kBelowHalfTurn && eps < kFarEps) return sign * std::sin(a);
  if (qo_eq_eps(a, QO_PI, eps)) return 0.0;
  return sign * std::sin(a);
}

double qo_tan_eps(double angle, double eps) {
  double s = qo_sin_eps(angle, eps);
  double c = qo_cos_eps(angle, eps);
  if (c == 0.0) {
    double inf = std::numeric_limits<double>::infinity();
    return s < 0.0 ? -inf : inf;
  }
  if (qo_eq_eps(std::fabs(s), std::fabs(c), QO_EPS53)) return s * c < 0.0 ? -1.0 : 1.0;
  return s / c;
}

double qo_asin(double x) {
  if (std::fabs(x) > 1.0 && qo_eq(std::fabs(x), 1.0)) x = x >= 0.0 ? 1.0 : -1.0;
  return std::asin(x);
}

double qo_acos(double x) {
  if (std::fabs(x) > 1.0 && qo_eq(std::fabs(x), 1.0)) x = x >= 0.0 ? 1.0 : -1.0;
  return std::acos(x);
}

double qo_tan_pid4_plus_phid2(int north, int south, double phi) {
  double c = pole_cosine(north, south, phi);
  double t = c / (qo_sin_eps(std::fabs(phi), QO_EPS52) + 1.0);
  return phi > 0.0 ? 1.0 / t : t;
}

double qo_tan_pid4_minus_phid2(int north, int south, double phi) {
  double c = pole_cosine(north, south, phi);
  if (phi < 0.0) return 1.0 / (c / (1.0 + qo_sin_eps(-phi, QO_EPS52)));
  return c / (1.0 + qo_sin_eps(phi, QO_EPS52));
}

double qo_atanh(double x) { return 0.5 * std::log((x + 1.0) / (1.0 - x)); }
double qo_asinh(double x) { return std::log(std::sqrt(1.0 + x * x) + x); }
double qo_acosh(double x) { return std::log(std::sqrt((x + 1.0) * (x - 1.0)) + x); }

}  // extern "C"
