// Radii of curvature, meridian arc and quadrant, rectifying and authalic radii and the
// area of an ellipsoidal zone. Below the series limit the arc uses Helmert's series in the
// third flattening n (complete through n^7), above it the incomplete elliptic integral of
// the second kind, E(phi | e2), valid for any latitude.
#include "crs/math/qo_ellipsoid.h"

#include "crs/math/auxlat_series.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_tolerance.h"

#include <cmath>

namespace {

// Helmert's coefficients b_k of sin 2k phi in the meridian arc, as polynomials in n:
// row k-1 holds the coefficients of n^k .. n^7.
constexpr double kHelmert[7][7] = {
    {-3.0 / 2.0, 0.0, 3.0 / 16.0, 0.0, 3.0 / 128.0, 0.0, 15.0 / 2048.0},
    {15.0 / 16.0, 0.0, -15.0 / 64.0, 0.0, -75.0 / 2048.0, 0.0, 0.0},
    {-35.0 / 48.0, 0.0, 175.0 / 768.0, 0.0, 245.0 / 6144.0, 0.0, 0.0},
    {315.0 / 512.0, 0.0, -441.0 / 2048.0, 0.0, 0.0, 0.0, 0.0},
    {-693.0 / 1280.0, 0.0, 2079.0 / 10240.0, 0.0, 0.0, 0.0, 0.0},
    {1001.0 / 2048.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {-6435.0 / 14336.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
};

// A0 = 1 + n^2/4 + n^4/64 + n^6/256, summed in that order.
double helmert_a0(double n) {
  double n2 = n * n;
  return ((1.0 + n2 * 0.25) + n2 * n2 / 64.0) + n2 * n2 * n2 / 256.0;
}

double helmert_arc(double a, double e2, double phi) {
  double n = qo_math::third_flattening(e2);
  double b[7];
  double nk = 1.0;
  for (int k = 0; k < 7; ++k) {
    nk *= n;
    double sum = 0.0;
    for (int j = 6 - k; j >= 0; --j) sum = sum * n + kHelmert[k][j];
    b[k] = nk * sum;
  }
  double p[7];
  qo_math::fourier_to_poly(b, p);
  return a / (1.0 + n) * (helmert_a0(n) * phi + qo_math::sine_sum(p, phi));
}

}  // namespace

extern "C" {

double qo_w(double e2, double phi) {
  double s = std::sin(phi);
  return std::sqrt(1.0 - e2 * s * s);
}

double qo_n(double a, double e2, double phi) { return a / qo_w(e2, phi); }

double qo_m(double a, double e2, double phi) {
  double w = qo_w(e2, phi);
  return a * (1.0 - e2) / (w * w * w);
}

double qo_q90(double a, double e2) {
  if (!(e2 < QO_E2_SERIES_LIMIT)) return a * qo_ellint2(e2);
  double n = qo_math::third_flattening(e2);
  return a / (1.0 + n) * helmert_a0(n) * QO_PI_2;
}

double qo_q(double a, double e2, double phi) {
  if (!(e2 < QO_E2_SERIES_LIMIT)) {
    return a * (qo_iellint2amp(phi, e2) + (e2 * 0.5) * std::sin(-2.0 * phi) / qo_w(e2, phi));
  }
  return helmert_arc(a, e2, phi);
}

double qo_rect_r(double a, double e2) {
  if (e2 < QO_EPS) return a;
  return a * qo_ellint2(e2) / QO_PI_2;
}

// Authalic radius a sqrt(q_p / 2), q_p = 1 - (1 - e2)/(2e) ln((1 - e)/(1 + e)).
double qo_auth_r(double a, double e2) {
  if (e2 < QO_EPS) return a;
  double e = std::sqrt(e2);
  return a * std::sqrt(0.5 * (((1.0 - e2) / (-2.0 * e)) * std::log((1.0 - e) / (1.0 + e)) + 1.0));
}

double qo_lune_surface_area(double a, double e2, double phi1, double phi2, double dlam) {
  double r = qo_auth_r(a, e2);
  double lo = qo_phi_to_beta(e2, qo_min(phi1, phi2));
  double hi = qo_phi_to_beta(e2, qo_max(phi1, phi2));
  return r * (r * (std::sin(hi) - std::sin(lo))) * std::fabs(dlam);
}

}  // extern "C"
