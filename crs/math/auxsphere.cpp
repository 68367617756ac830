// Auxiliary-sphere constants blocks and the conversions that read them: the series
// coefficients of both directions ([0..6], [7..13]) and the exact-form constants ([14..])
// of the conformal, authalic or rectifying latitude, filled once per spheroid. Below the
// series limit a conversion evaluates the series, above it the exact form with iterations.
// The morvane build keeps the older authalic forms (iteration on the latitude itself).
#include "crs/math/qo_auxsphere.h"

#include "crs/math/auxlat_series.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

#include <cmath>
#include <limits>

using qo_math::AuxKind;

namespace {

bool series_regime(double e2) { return e2 < QO_E2_SERIES_LIMIT; }

// Writes the parts the flags ask for; answers whether the exact constants are wanted.
bool fill_series(double *block, int flags, double e2, AuxKind kind) {
  bool all = flags == 0;
  if (!all && !series_regime(e2)) return true;
  if (all || (flags & QO_AUXSPHERE_FORWARD)) qo_math::aux_series_poly(kind, true, e2, block);
  if (all || (flags & QO_AUXSPHERE_INVERSE)) qo_math::aux_series_poly(kind, false, e2, block + 7);
  return all;
}

// Latitudes beyond +-pi/2 are folded back over the pole, converted, and the change carried
// to the original value, so the conversion keeps whole turns and runs over the pole.
template <class Convert>
double with_folding(double x0, Convert convert) {
  if (x0 >= -QO_PI_2 && x0 <= QO_PI_2) return convert(x0);
  double d = qo_delta(x0);
  double x = d;
  double sign = 1.0;
  if (d > QO_PI_2 || d < -QO_PI_2) {
    x = (d >= 0.0 ? QO_PI : -QO_PI) - d;
    sign = -1.0;
  }
  return (convert(x) - x) * sign + x0;
}

// Fixed-point iteration of the conformal latitude (Snyder 7-9) from chi, at most 30001 iterates.
double chi_to_phi_exact(double e, double half_e, double chi) {
  double t = qo_tan_pid4_plus_phid2(1, 1, chi);
  double phi = chi;
  for (int iterate = 1; iterate <= 30001; ++iterate) {
    double s = e * std::sin(phi);
    double next = 2.0 * std::atan(t * std::pow((1.0 + s) / (1.0 - s), half_e)) - QO_PI_2;
    bool done = next == phi || qo_eq(next, phi) || std::isnan(next);
    phi = next;
    if (done) break;
  }
  return phi;
}

// Meridian arc over a(1 - e2) up to x, times (1 - e2): E(x | e2) - e2/2 sin 2x / W(x).
double arc_e(double e2, double half_e2, double x) {
  return qo_iellint2amp(x, e2) + std::sin(-2.0 * x) * half_e2 / qo_w(e2, x);
}

#ifndef QUILLET_MORVANE_REVISION

void authalic_constants(double *block, double e2) {
  double e = std::sqrt(e2);
  block[14] = e;
  block[15] = 1.0 / (1.0 - e2) + std::atanh(e) / e;
  block[16] = (1.0 - e2) / 2.0;
}

double phi_to_beta_exact(const double *block, double x) {
  double e = block[14];
  double s = std::sin(x);
  double v = (s / (1.0 - (e * s) * (e * s)) + std::atanh(e * s) / e) / block[15];
  if (v > 1.0) v = 1.0;
  if (v < -1.0) v = -1.0;
  return std::asin(v);
}

// Newton's method on s = sin(phi) for s/(1 - e2 s^2) + atanh(e s)/e = K sin(beta), whose
// derivative is 2/(1 - e2 s^2)^2; guarded against oscillation between two neighbours.
double beta_to_phi_exact(const double *block, double x) {
  double e = block[14];
  double t = block[15] * std::sin(x);
  double s = t * block[16];
  double d_prev = 0.0;
  int swings = 0;
  for (int pass = 1;; ++pass) {
    double m = 1.0 - (e * s) * (e * s);
    double next = s - (m * m / 2.0) * (s / m + std::atanh(e * s) / e - t);
    if (next < -1.0 || next > 1.0) next = x < 0.0 ? -1.0 : 1.0;
    double d = next - s;
    if (next == s || qo_eq_eps(next, s, QO_EPS53)) return std::asin(next);
    swings = std::fabs(d_prev + d) <= QO_EPS ? swings + 1 : 0;
    if (swings > 5) return std::asin((s + next) / 2.0);
    if (pass >= 500) {
      bool opposite = (d_prev < 0.0) != (d < 0.0);
      return std::asin(opposite ? (s + next) / 2.0 : next);
    }
    d_prev = d;
    s = next;
  }
}

double phi_to_beta_block(const double *block, double phi) {
  return with_folding(phi, [block](double x) { return phi_to_beta_exact(block, x); });
}

double beta_to_phi_block(const double *block, double, double beta) {
  return with_folding(beta, [block](double x) { return beta_to_phi_exact(block, x); });
}

#else

void authalic_constants(double *block, double e2) {
  double e = std::sqrt(e2);
  block[14] = e;
  block[15] = 2.0 * e;
  block[16] = 1.0 / (1.0 - e2) - std::log((1.0 - e) / (1.0 + e)) / (2.0 * e);
  block[17] = (1.0 - e2) / 2.0;
}

// Older routine: no folding beyond the poles; atanh written through the logarithm.
double phi_to_beta_block(const double *block, double phi) {
  double e = block[14];
  double s = std::sin(phi);
  double v = ((s / (1.0 - (e * s) * (e * s))) - std::log((1.0 - e * s) / (1.0 + e * s)) / block[15]) /
             block[16];
  if (v > 1.0) v = 1.0;
  if (v < -1.0) v = -1.0;
  return std::asin(v);
}

// Older routine: Newton's method on the latitude itself, tolerance QO_EPS. The residual
// t - g(phi) falls as phi grows, so each pass narrows a bracket around the root; a step
// that would leave it bisects instead (for strongly flattened spheroids, e2 near 0.9, the
// plain steps overshoot the pole and settle on a wrong latitude).
double beta_to_phi_block(const double *block, double e2, double beta) {
  double e = block[14];
  double t = block[16] * std::sin(beta);
  double phi = std::asin(block[16] * std::sin(beta) * block[17]);
  double lo = -QO_PI_2, hi = QO_PI_2;
  double d_prev = QO_PI;
  int swings = 0;
  for (int pass = 1;; ++pass) {
    double s = std::sin(phi);
    double m = 1.0 - e2 * s * s;
    double residual = t - s / m + std::log((1.0 - e * s) / (1.0 + e * s)) / block[15];
    if (std::isnan(residual)) return residual;
    if (residual > 0.0) lo = phi;
    if (residual < 0.0) hi = phi;
    double next = phi + (m * m / 2.0) / std::cos(phi) * residual;
    if (!(next >= lo && next <= hi)) next = lo + (hi - lo) * 0.5;
    double d = next - phi;
    if (next == phi || qo_eq(next, phi)) return std::asin(std::sin(next));
    swings = std::fabs(d_prev + d) <= QO_EPS ? swings + 1 : 0;
    if (swings > 5) return std::asin(std::sin((phi + next) / 2.0));
    if (pass >= 500) return std::asin(std::sin(next));
    d_prev = d;
    phi = next;
  }
}

#endif

}  // namespace

extern "C" {

void qo_chi_conformal_constants(double *block, int flags, double e2) {
  if (!fill_series(block, flags, e2, AuxKind::conformal)) return;
  block[14] = std::sqrt(e2);
  block[15] = block[14] / 2.0;
}

void qo_beta_authalic_constants(double *block, int flags, double e2) {
  if (!fill_series(block, flags, e2, AuxKind::authalic)) return;
  authalic_constants(block, e2);
}

void qo_mu_rectifying_constants(double *block, int flags, double e2) {
  if (!fill_series(block, flags, e2, AuxKind::rectifying)) return;
  block[14] = e2 / 2.0;
  block[15] = qo_ellint2(e2);
  block[16] = 1.0 - e2;
}

double qo_phi_to_chi_wconst(const double *block, double e2, double phi) {
  if (qo_math::aux_identity(e2, phi)) return phi;
  if (series_regime(e2)) return qo_math::aux_series(block, phi);
  double s = block[14] * std::sin(phi);
  return 2.0 * std::atan(qo_tan_pid4_plus_phid2(1, 1, phi) * std::pow((1.0 - s) / (1.0 + s), block[15])) -
         QO_PI_2;
}

double qo_chi_to_phi_wconst(const double *block, double e2, double chi) {
  if (qo_math::aux_identity(e2, chi)) return chi;
  if (series_regime(e2)) return qo_math::aux_series(block + 7, chi);
  return chi_to_phi_exact(block[14], block[15], chi);
}

double qo_phi_to_beta_wconst(const double *block, double e2, double phi) {
  if (qo_math::aux_identity(e2, phi)) return phi;
  if (series_regime(e2)) return qo_math::aux_series(block, phi);
  return phi_to_beta_block(block, phi);
}

double qo_beta_to_phi_wconst(const double *block, double e2, double beta) {
  if (qo_math::aux_identity(e2, beta)) return beta;
  if (series_regime(e2)) return qo_math::aux_series(block + 7, beta);
  return beta_to_phi_block(block, e2, beta);
}

double qo_phi_to_mu_wconst(const double *block, double e2, double phi) {
  if (qo_math::aux_identity(e2, phi)) return phi;
  if (series_regime(e2)) return qo_math::aux_series(block, phi);
  double x = std::fabs(phi);
  double mu = arc_e(e2, block[14], x) / block[15] * QO_PI_2;
  return phi < 0.0 ? -mu : mu;
}

double qo_phi_to_mu_wconst_trig(const double *block, double e2, double phi, double sin2phi, double cos2phi) {
  if (!series_regime(e2) || qo_math::aux_identity(e2, phi)) return qo_phi_to_mu_wconst(block, e2, phi);
  return phi + qo_math::sine_sum_of(block, sin2phi, cos2phi);
}

// Newton's method on the meridian arc: F(x) = arc(x)/(1 - e2) - T, F'(x) = 1/W(x)^3.
// F increases with x, so every evaluation narrows a bracket around the root; a step that
// would leave the bracket bisects it instead. For strongly flattened spheroids (e2 near
// 0.9) the plain iteration overshoots and runs away; where it converges the steps are the
// same.
double qo_mu_to_phi_wconst(const double *block, double e2, double mu) {
  if (qo_math::aux_identity(e2, mu)) return mu;
  if (series_regime(e2)) return qo_math::aux_series(block + 7, mu);
  double t = std::fabs(mu) * block[15] / (block[16] * QO_PI_2);
  double x = std::fabs(mu);
  double lo = 0.0, hi = std::numeric_limits<double>::infinity();
  for (int step = 1; step <= 50; ++step) {
    double w = qo_w(e2, x);
    double f = arc_e(e2, block[14], x) / block[16] - t;
    if (f > 0.0) hi = x;
    if (f < 0.0) lo = x;
    double next = x - f / (1.0 / (w * w * w));
    if (!(next >= lo && next <= hi) && std::isfinite(hi)) next = lo + (hi - lo) * 0.5;
    double delta = x - next;
    x = next;
    if (std::fabs(delta) <= 1e-16 || std::isnan(delta)) break;
  }
  return mu < 0.0 ? -x : x;
}

}  // extern "C"
