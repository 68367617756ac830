// Complete and incomplete elliptic integrals of the three kinds from Carlson's integrals,
// and the arithmetic-geometric mean. Incomplete integrals by amplitude are unfolded by
// whole quarter periods: F(phi) = k K + F(remainder) and so on, so they are valid for any
// amplitude and odd in it. Parameter m = k^2 throughout.
#include "crs/math/qo_elliptic.h"

#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
double nan_value() { return std::numeric_limits<double>::quiet_NaN(); }

// The integrals from 0 to asin(s), by the sine of the amplitude.
double f_of_sine(double s, double m) { return s * qo_rf(1.0 - s * s, 1.0 - m * s * s, 1.0); }

double e_of_sine(double s, double m) {
  double c2 = 1.0 - s * s, d2 = 1.0 - m * s * s;
  return s * qo_rf(c2, d2, 1.0) + (m / -3.0) * s * s * s * qo_rd(c2, d2, 1.0);
}

double pi_of_sine(double n, double s, double m) {
  double s2 = s * s;
  double c2 = 1.0 - s2, d2 = 1.0 - m * s2;
  return s * qo_rf(c2, d2, 1.0) + (n / 3.0) * s * s2 * qo_rj(c2, d2, 1.0, 1.0 - n * s2);
}

// Unfolds |phi| into whole quarter periods k and the integral over the remainder:
// odd k gives (k + 1) * complete - part((k + 1) pi/2 - x), even k gives k * complete +
// part(x - k pi/2). The complete value is computed only when k >= 1.
template <class Part, class Complete>
double unfold_amplitude(double phi, Part part, Complete complete) {
  double sign = phi < 0.0 ? -1.0 : 1.0;
  double x = std::fabs(phi);
  double k = std::floor(x / QO_PI_2);
  if (k == 0.0) return sign * part(std::sin(x));
  double whole = complete();
  if (std::fmod(k, 2.0) == 1.0) return sign * (whole * (k + 1.0) - part(std::sin((k + 1.0) * QO_PI_2 - x)));
  return sign * (k * whole + part(std::sin(x - k * QO_PI_2)));
}

double signed_infinity(double sign_of) { return sign_of < 0.0 ? -kInf : kInf; }

// fmod(phi, pi) moved into [-pi/2, pi/2] by one half turn.
double half_turn_reduced(double phi) {
  double r = std::fmod(phi, QO_PI);
  if (r > QO_PI_2) r -= QO_PI;
  if (r < -QO_PI_2) r += QO_PI;
  return r;
}

// Reduces phi by `period` (towards zero when beyond phic) and recurses, or answers the
// singular value at phic; beyond it the integral is undefined.
double periodic_branch(double n, double phi, double m, double phic, double period, double direction) {
  double o = std::fmod(phi, period);
  if (std::fabs(o) > phic) o -= (direction < 0.0 ? -period : period);
  if (std::fabs(o) < phic) return qo_iellint3amp(n, o, m);
  if (qo_eq_eps(std::fabs(o), phic, QO_EPS53)) return signed_infinity(o);
  return nan_value();
}

}  // namespace

extern "C" {

int qo_agm(double a[], double b[], double c[], int n) {
  for (int i = 0; i + 1 < n; ++i) {
    a[i + 1] = (a[i] + b[i]) * 0.5;
    b[i + 1] = std::sqrt(a[i] * b[i]);
    c[i + 1] = (a[i] - b[i]) * 0.5;
    if (std::fabs(c[i + 1]) < QO_EPS) return i + 1;
  }
  return n - 1;
}

double qo_ellint1(double m) {
  if (m < 1.0) return qo_rf(0.0, 1.0 - m, 1.0);
  if (qo_eq_eps(m, 1.0, QO_EPS52)) return kInf;
  return nan_value();
}

double qo_ellint2(double m) {
  if (m < 1.0) return qo_rf(0.0, 1.0 - m, 1.0) + (m / -3.0) * qo_rd(0.0, 1.0 - m, 1.0);
  if (qo_eq_eps(m, 1.0, QO_EPS52)) return 1.0;
  return nan_value();
}

double qo_ellint3(double n, double m) {
  if (n == 0.0) return qo_ellint1(m);
  if (n == 1.0 || m == 1.0) return kInf;
  if (n > 1.0 && m <= 0.0) return nan_value();
  if (m > 1.0) return nan_value();
  return qo_rf(0.0, 1.0 - m, 1.0) + (n / 3.0) * qo_rj(0.0, 1.0 - m, 1.0, 1.0 - n);
}

double qo_elliptic1_complete(double m) { return qo_ellint1(m); }
double qo_elliptic2_complete(double m) { return qo_ellint2(m); }
double qo_elliptic3_complete(double n, double m) { return qo_ellint3(n, m); }

double qo_iellint1amp(double phi, double m) {
  if (m > 1.0) return phi == 0.0 ? 0.0 : nan_value();
  if (m == 1.0) {
    double sign = phi < 0.0 ? -1.0 : 1.0;
    double x = std::fabs(phi);
    if (x > QO_PI_2 && !qo_eq_eps(x, QO_PI_2, QO_EPS52)) return nan_value();
    double s = std::sin(x);
    if (s == 1.0) return sign * kInf;
    return sign * 0.5 * std::log((1.0 + s) / (1.0 - s));
  }
  return unfold_amplitude(
      phi, [m](double s) { return f_of_sine(s, m); }, [m] { return qo_ellint1(m); });
}

double qo_iellint2amp(double phi, double m) {
  if (m > 1.0) return phi == 0.0 ? 0.0 : nan_value();
  return unfold_amplitude(
      phi, [m](double s) { return e_of_sine(s, m); }, [m] { return qo_ellint2(m); });
}

double qo_iellint3amp(double n, double phi, double m) {
  double phic = (n >= 1.0 || m >= 1.0) ? std::asin(std::sqrt(1.0 / qo_max(n, m))) : 0.0;
  double aphi = std::fabs(phi);
  if (n == 0.0) return qo_iellint1amp(phi, m);
  if (n < 1.0 && qo_eq_eps(m, 1.0, QO_EPS53)) {
    if (aphi > QO_PI_2 || qo_eq_eps(aphi, QO_PI_2, QO_EPS53)) return signed_infinity(phi);
  }
  if (n < 1.0 && m > 1.0 && aphi > std::asin(std::sqrt(1.0 / m))) return nan_value();
  if (n > 1.0 && m > 1.0 && phic <= aphi) {
    if (qo_eq_eps(n, m, QO_EPS53)) {
      return qo_eq_eps(aphi, phic, QO_EPS53) ? signed_infinity(phi) : nan_value();
    }
    double o = std::fmod(phi, QO_PI);
    return periodic_branch(n, o, m, phic, QO_PI, o);
  }
  if (n == 1.0 && m > 1.0 && aphi > std::asin(std::sqrt(1.0 / m))) return nan_value();
  if (n >= 1.0 && m == 1.0 && phic <= aphi) return periodic_branch(n, phi, m, phic, QO_TWO_PI, phi);
  if (n == 1.0 && m < 1.0) {
    double s = std::sin(phi);
    if (qo_eq_eps(s * s, 1.0, QO_EPS53)) return signed_infinity(s);
    double r = half_turn_reduced(phi);
    double sr = std::sin(r);
    double w = std::sqrt(1.0 - m * sr * sr);
    double t = qo_tan_eps(r, QO_EPS53);
    return qo_iellint1amp(r, m) - (qo_iellint2amp(r, m) - w * t) / (1.0 - m);
  }
  if (n > 1.0 && m < 1.0) {
    double s = std::sin(phi);
    if (s * s > 1.0 / n) return nan_value();
    double p = std::sqrt(n - 1.0 - m + m / n);
    double r = half_turn_reduced(phi);
    double sr = std::sin(r);
    double w = std::sqrt(1.0 - m * sr * sr);
    double t = qo_tan_eps(r, QO_EPS53);
    return qo_iellint1amp(r, m) - qo_iellint3amp(m / n, r, m) +
           (1.0 / (2.0 * p)) * std::log((w + p * t) / (w - p * t));
  }
  return unfold_amplitude(
      phi, [n, m](double s) { return pi_of_sine(n, s, m); }, [n, m] { return qo_ellint3(n, m); });
}

double qo_elliptic1(double phi, double m) { return qo_iellint1amp(phi, m); }
double qo_elliptic2(double phi, double m) { return qo_iellint2amp(phi, m); }
double qo_elliptic3(double n, double phi, double m) { return qo_iellint3amp(n, phi, m); }

}  // extern "C"
