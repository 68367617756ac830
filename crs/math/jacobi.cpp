// Jacobi elliptic functions sn, cn, dn for real argument and parameter m by the descending
// Landen transformation (Abramowitz and Stegun 16.4): the AGM sequence from (1, sqrt(1-m))
// and back-substitution of the amplitudes. Also the amplitude am(u | m) with quarter-period
// unfolding, and E and Pi evaluated at that amplitude.
#include "crs/math/qo_elliptic.h"

#include "crs/math/landen.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

#include <cmath>

namespace qo_math {

// A&S 16.4.2-16.4.3: phi_N = 2^N a_N u, then phi_{i-1} = (phi_i + asin(c_i/a_i sin phi_i)) / 2.
LandenAmplitudes landen_amplitudes(double u, double b0, double c0) {
  constexpr int kAgmTerms = 50;
  double a[kAgmTerms], b[kAgmTerms], c[kAgmTerms];
  a[0] = 1.0;
  b[0] = b0;
  c[0] = c0;
  int n = qo_agm(a, b, c, kAgmTerms);
  double phi = std::ldexp(a[n], n) * u;
  double previous = phi;
  for (int i = n; i >= 1; --i) {
    previous = phi;
    phi = (phi + std::asin((c[i] / a[i]) * std::sin(phi))) * 0.5;
  }
  return {phi, previous};
}

}  // namespace qo_math

namespace {

qo_math::LandenAmplitudes amplitudes(double u, double m) {
  return qo_math::landen_amplitudes(u, std::sqrt(1.0 - m), std::sqrt(m));
}

}  // namespace

extern "C" {

double qo_sn(double u, double m) {
  if (m == 0.0) return qo_sin_eps(u, QO_EPS52);
  if (m == 1.0) return std::tanh(u);
  if (m > 1.0) return std::sqrt(1.0 / m) * qo_sn(std::sqrt(m) * u, 1.0 / m);
  return std::sin(amplitudes(u, m).phi0);
}

double qo_cn(double u, double m) {
  if (m == 0.0) return qo_cos_eps(u, QO_EPS52);
  if (m == 1.0) return 1.0 / std::cosh(u);
  if (m > 1.0) return qo_dn(std::sqrt(m) * u, 1.0 / m);
  return std::cos(amplitudes(u, m).phi0);
}

double qo_dn(double u, double m) {
  if (m == 0.0) return 1.0;
  if (m == 1.0) return 1.0 / std::cosh(u);
  if (m > 1.0) return qo_cn(std::sqrt(m) * u, 1.0 / m);
  qo_math::LandenAmplitudes am = amplitudes(u, m);
  return std::cos(am.phi0) / std::cos(am.phi1 - am.phi0);
}

double qo_iellint1(double u, double m) {
  double sign = u < 0.0 ? -1.0 : 1.0;
  double x = std::fabs(u);
  if (m < 1.0) {
    double whole = qo_ellint1(m);
    double k = std::floor(x / whole);
    if (k >= 1.0) {
      if (std::fmod(k, 2.0) == 1.0) {
        return sign * ((k + 1.0) * QO_PI_2 - std::asin(qo_sn((k + 1.0) * whole - x, m)));
      }
      return sign * (std::asin(qo_sn(x - k * whole, m)) + k * QO_PI_2);
    }
  }
  return sign * std::asin(qo_sn(x, m));
}

double qo_iellint2(double u, double m) { return qo_iellint2amp(qo_iellint1(u, m), m); }

double qo_iellint3(double n, double u, double m) { return qo_iellint3amp(n, qo_iellint1(u, m), m); }

}  // extern "C"
