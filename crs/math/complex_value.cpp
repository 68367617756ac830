// The by-value complex family on qo_dcomplex: arithmetic (Smith's division), elementary
// functions, and sn, cn, dn, E and F of a complex argument by the addition formulas
// (Abramowitz and Stegun 16.21, 17.4.11). The older morvane routine takes the sine and
// cosine of the Landen amplitudes unguarded and has no cn, dn, amplitude, acos or F.
#include "crs/math/qo_complex.h"

#include "crs/math/landen.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

#include <cmath>
#include <limits>

extern "C" {

qo_dcomplex qo_dcomp_add(qo_dcomplex z, qo_dcomplex w) { return {z.re + w.re, z.im + w.im}; }
qo_dcomplex qo_dcomp_sub(qo_dcomplex z, qo_dcomplex w) { return {z.re - w.re, z.im - w.im}; }

qo_dcomplex qo_dcomp_mult(qo_dcomplex z, qo_dcomplex w) {
  return {w.re * z.re - w.im * z.im, w.re * z.im + w.im * z.re};
}

qo_dcomplex qo_dcomp_div(qo_dcomplex z, qo_dcomplex w) {
  double a = z.re, b = z.im, c = w.re, d = w.im;
  if (std::fabs(c) >= std::fabs(d)) {
    double r = d / c, t = c + d * r;
    return {(a + b * r) / t, (b - a * r) / t};
  }
  double r = c / d, t = d + c * r;
  return {(b + a * r) / t, (b * r - a) / t};
}

qo_dcomplex qo_dcomp_conjg(qo_dcomplex z) { return {z.re, -z.im}; }
qo_dcomplex qo_dcomp_inv(qo_dcomplex z) { return qo_dcomp_div({1.0, 0.0}, z); }
double qo_dcomp_abs(qo_dcomplex z) { return qo_zabs(z.re, z.im); }
double qo_dcomp_arg(qo_dcomplex z) { return qo_zarg(z.re, z.im); }
qo_dcomplex qo_dcomp_log(qo_dcomplex z) { return {std::log(qo_dcomp_abs(z)), qo_dcomp_arg(z)}; }

qo_dcomplex qo_dcomp_exp(qo_dcomplex z) {
  double e = std::exp(z.re);
  return {e * std::cos(z.im), e * std::sin(z.im)};
}

qo_dcomplex qo_dcomp_sin(qo_dcomplex z) {
  return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)};
}

qo_dcomplex qo_dcomp_cos(qo_dcomplex z) {
  return {std::cos(z.re) * std::cosh(z.im), -std::sin(z.re) * std::sinh(z.im)};
}

qo_dcomplex qo_dcomp_tan(qo_dcomplex z) {
  double den = std::cos(2.0 * z.re) + std::cosh(2.0 * z.im);
  return {std::sin(2.0 * z.re) / den, std::sinh(2.0 * z.im) / den};
}

qo_dcomplex qo_dcomp_tanh(qo_dcomplex z) {
  double den = std::cosh(2.0 * z.re) + std::cos(2.0 * z.im);
  return {std::sinh(2.0 * z.re) / den, std::sin(2.0 * z.im) / den};
}

qo_dcomplex qo_dcomp_sinh(qo_dcomplex z) {
  qo_dcomplex p = qo_dcomp_exp(z), n = qo_dcomp_exp({-z.re, -z.im});
  return {(p.re - n.re) / 2.0, (p.im - n.im) / 2.0};
}

qo_dcomplex qo_dcomp_cosh(qo_dcomplex z) {
  qo_dcomplex p = qo_dcomp_exp(z), n = qo_dcomp_exp({-z.re, -z.im});
  return {(p.re + n.re) / 2.0, (p.im + n.im) / 2.0};
}

qo_dcomplex qo_dcomp_sqrt(qo_dcomplex z) {
  qo_dcomplex l = qo_dcomp_log(z);
  return qo_dcomp_exp({l.re * 0.5, l.im * 0.5});
}

qo_dcomplex qo_dcomp_atan(qo_dcomplex z) {
  double x = z.re, y = z.im;
  double r2 = x * x + y * y + 1.0;
  return {0.5 * std::atan2(2.0 * x, 1.0 - x * x - y * y), 0.25 * std::log((r2 + 2.0 * y) / (r2 - 2.0 * y))};
}

qo_dcomplex qo_dcomp_atanh(qo_dcomplex z) {
  qo_dcomplex a = qo_dcomp_atan({-z.im, z.re});
  return {a.im, -a.re};
}

qo_dcomplex qo_dcomp_asin(qo_dcomplex z) {
  double x = z.re, y = z.im;
  qo_dcomplex s = qo_dcomp_sqrt({1.0 - x * x + y * y, -2.0 * x * y});
  qo_dcomplex l = qo_dcomp_log({s.re - y, x + s.im});
  return {l.im, -l.re};
}

}  // extern "C"

namespace {

// The six real values of the addition formulas: sine, cosine and delta amplitude of x for
// parameter m and of y for the complementary parameter, each from its Landen amplitude.
struct Parts {
  double s, c, d, s1, c1, d1;
};

#ifndef QUILLET_MORVANE_REVISION
Parts parts_of(double x, double y, double m) {
  double phi = qo_math::landen_amplitudes(x, std::sqrt(1.0 - m), std::sqrt(m)).phi0;
  double psi = qo_math::landen_amplitudes(y, std::sqrt(m), std::sqrt(1.0 - m)).phi0;
  Parts p;
  p.s = qo_sin_eps(phi, QO_EPS53);
  p.c = qo_cos_eps(phi, QO_EPS53);
  p.d = std::sqrt(1.0 - m * p.s * p.s);
  p.s1 = qo_sin_eps(psi, QO_EPS53);
  p.c1 = qo_cos_eps(psi, QO_EPS53);
  p.d1 = std::sqrt(1.0 - (1.0 - m) * p.s1 * p.s1);
  return p;
}
#else
// Older routine: plain sine and cosine, dn as cos phi0 / cos(phi1 - phi0).
Parts parts_of(double x, double y, double m) {
  qo_math::LandenAmplitudes a = qo_math::landen_amplitudes(x, std::sqrt(1.0 - m), std::sqrt(m));
  qo_math::LandenAmplitudes b = qo_math::landen_amplitudes(y, std::sqrt(m), std::sqrt(1.0 - m));
  Parts p;
  p.s = std::sin(a.phi0);
  p.c = std::cos(a.phi0);
  p.d = p.c / std::cos(a.phi1 - a.phi0);
  p.s1 = std::sin(b.phi0);
  p.c1 = std::cos(b.phi0);
  p.d1 = p.c1 / std::cos(b.phi1 - b.phi0);
  return p;
}
#endif

double denominator(const Parts &p, double m) { return p.c1 * p.c1 + p.s1 * p.s1 * (p.s * (m * p.s)); }

// E(asin s | m) from the sine of the amplitude, without quarter-period unfolding.
double e_of_sine(double s, double m) {
  double c2 = 1.0 - s * s, d2 = 1.0 - m * s * s;
  return s * qo_rf(c2, d2, 1.0) + (m / -3.0) * s * s * s * qo_rd(c2, d2, 1.0);
}

}  // namespace

extern "C" {

qo_dcomplex qo_dcomp_sn(double x, double y, double m) {
  Parts p = parts_of(x, y, m);
  double den = denominator(p, m);
  return {p.s * p.d1 / den, p.c1 * p.s1 * p.c * p.d / den};
}

qo_dcomplex qo_dcomp_iellint2(double x, double y, double m) {
  Parts p = parts_of(x, y, m);
  double ex = e_of_sine(p.s, m);
  double ey = e_of_sine(p.s1, 1.0 - m);
  double den = p.c1 * p.c1 + m * p.s * p.s * p.s1 * p.s1;
  return {ex + p.c * (m * p.s) * p.d * p.s1 * p.s1 / den,
          (y - ey) + (p.s1 * p.d1 / p.c1) * (1.0 - m * p.s * p.s / den)};
}

#ifndef QUILLET_MORVANE_REVISION

qo_dcomplex qo_dcomp_acos(qo_dcomplex z) {
  double x = z.re, y = z.im;
  qo_dcomplex s = qo_dcomp_sqrt({1.0 - (x + y) * (x - y), -2.0 * x * y});
  qo_dcomplex l = qo_dcomp_log({s.re - y, x + s.im});
  return {QO_PI_2 - l.im, l.re};
}

qo_dcomplex qo_dcomp_cn(double x, double y, double m) {
  Parts p = parts_of(x, y, m);
  double den = denominator(p, m);
  return {p.c * p.c1 / den, -p.d1 * p.s1 * p.d * p.s / den};
}

qo_dcomplex qo_dcomp_dn(double x, double y, double m) {
  Parts p = parts_of(x, y, m);
  double den = denominator(p, m);
  return {p.d1 * p.d * p.c1 / den, -p.s1 * p.c * p.s * m / den};
}

qo_dcomplex qo_dcomp_amp(double x, double y, double m) { return qo_dcomp_acos(qo_dcomp_cn(x, y, m)); }

}  // extern "C"

namespace {

struct StartAmplitudes {
  double lambda, mu;
};

// A&S 17.4.11: cot^2 lambda is the positive root u of u^2 + B u - (1 - m) cot^2 x = 0,
// and m tan^2 mu = tan^2 x cot^2 lambda - 1; u is polished by Newton when rounding has
// pushed u tan^2 x below 1.
StartAmplitudes start_amplitudes(double x, double y, double m) {
  double t = std::tan(x);
  t *= t;
  double s = std::sin(x), h = std::sinh(y);
  double b = (1.0 - m) - (m * h * h / (s * s) + 1.0 / t);
  double c = -(1.0 - m) / t;
  double u = (-b + std::sqrt(b * b + 4.0 * (1.0 - m) / t)) * 0.5;
  if (u <= QO_EPS52) return {QO_PI_2, 0.0};
  if (u * t < 1.0) {
    for (int pass = 0; pass < 100; ++pass) {
      double next = u - (u * u + b * u + c) / (2.0 * u + b);
      bool done = next == u || qo_eq_eps(next, u, QO_EPS53);
      u = next;
      if (done) break;
    }
  }
  double lambda = std::atan(1.0 / std::sqrt(u));
  if (qo_eq(lambda, QO_PI_2)) return {lambda, 0.0};
  double v = (u * t - 1.0) / m;
  if (v < 0.0) {
    double cot = 1.0 / std::sqrt(u);
    v = (t / (cot * cot) - 1.0) / m;
    if (v < 0.0 && v >= -QO_EPS) v = 0.0;
  }
  return {lambda, std::atan(std::sqrt(v))};
}

bool near_zero(qo_dcomplex r) { return qo_zero_eps(r.re, QO_EPS53) && qo_zero_eps(r.im, QO_EPS53); }

}  // namespace

extern "C" {

qo_dcomplex qo_dcomp_elliptic1(double x, double y, double m) {
  double ax = std::fabs(x);
  double q = std::floor(ax / QO_PI_2);
  if (q == 1.0 && qo_eq(ax, QO_PI_2)) q = 0.0;
  if (std::fabs(y) <= QO_EPS) return {qo_elliptic1(x, m), 0.0};
  if (ax <= QO_EPS) return {0.0, qo_elliptic1(std::atan(std::sinh(y)), 1.0 - m)};
  double sign = x >= 0.0 ? 1.0 : -1.0;
  if (q > 0.0) {
    double whole = q + std::fmod(q, 2.0);  // the even count of quarter periods at or above q
    qo_dcomplex w = qo_dcomp_elliptic1(sign * (ax - whole * QO_PI_2), y, m);
    return {sign * qo_ellint1(m) * whole + w.re, w.im};
  }
  StartAmplitudes start = start_amplitudes(x, y, m);
  double mu = y < 0.0 ? -start.mu : start.mu;
  qo_dcomplex w0 = {qo_elliptic1(sign * start.lambda, m), qo_elliptic1(mu, 1.0 - m)};
  qo_dcomplex target = qo_dcomp_cos({x, y});
  qo_dcomplex w = w0;
  // Newton on cn(w | m) = cos(x + iy), with d cn / dw = -sn dn.
  for (int pass = 0; pass < 100; ++pass) {
    qo_dcomplex r = qo_dcomp_sub(qo_dcomp_cn(w.re, w.im, m), target);
    if (near_zero(r)) return w;
    qo_dcomplex slope = qo_dcomp_mult(qo_dcomp_dn(w.re, w.im, m), qo_dcomp_sn(w.re, w.im, m));
    qo_dcomplex next = qo_dcomp_sub(w, qo_dcomp_div(r, {-slope.re, -slope.im}));
    if (qo_eq_eps(next.re, w.re, QO_EPS52) && qo_eq_eps(next.im, w.im, QO_EPS52)) return next;
    w = next;
  }
  return w0;
}

#endif  // QUILLET_MORVANE_REVISION

}  // extern "C"
