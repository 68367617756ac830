// The out-pointer complex family: a complex argument is two doubles, results are written
// through two caller pointers (re, im). qo_zabs is the scaled modulus every part of the
// library uses as an overflow-safe hypotenuse.
#include "crs/math/qo_complex.h"

#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_inline_math.h"

#include <cmath>

extern "C" {

void qo_zmul(double *re, double *im, double a, double b, double c, double d) {
  *re = a * c - b * d;
  *im = a * d + b * c;
}

void qo_zinv(double *re, double *im, double a, double b) {
  double den = a * a + b * b;  // unscaled: overflows to 0 results for huge moduli
  *re = a / den;
  *im = -b / den;
}

void qo_zdiv(double *re, double *im, double a, double b, double c, double d) {
  double ir, ii;
  qo_zinv(&ir, &ii, c, d);
  qo_zmul(re, im, a, b, ir, ii);
}

double qo_zabs(double x, double y) { return qo::math::hypotenuse(x, y); }

double qo_zarg(double x, double y) {
  if (x == 0.0 && y == 0.0) return 0.0;
  return std::atan2(y, x);
}

void qo_zlog(double *re, double *im, double x, double y) {
  *re = std::log(qo_zabs(x, y));
  *im = qo_zarg(x, y);
}

void qo_zexp(double *re, double *im, double x, double y) {
  double e = std::exp(x);
  *re = e * std::cos(y);
  *im = e * std::sin(y);
}

void qo_zsqrt(double *re, double *im, double x, double y) {
  double lr, li;
  qo_zlog(&lr, &li, x, y);
  qo_zexp(re, im, lr * 0.5, li * 0.5);
}

void qo_ztanh(double *re, double *im, double x, double y) {
  double pr, pi, nr, ni;
  qo_zexp(&pr, &pi, x, y);
  qo_zexp(&nr, &ni, -x, -y);
  qo_zdiv(re, im, pr - nr, pi - ni, pr + nr, pi + ni);
}

void qo_zatanh(double *re, double *im, double x, double y) {
  double ar, ai, br, bi;
  qo_zlog(&ar, &ai, 1.0 + x, y);
  qo_zlog(&br, &bi, 1.0 - x, -y);
  *re = 0.5 * (ar - br);
  *im = 0.5 * (ai - bi);
}

// The complex arctangent, atan z = -i atanh(iz): the same value as qo_dcomp_atan.
void qo_zatan(double *re, double *im, double x, double y) {
  double hr, hi;
  qo_zatanh(&hr, &hi, -y, x);
  *re = hi;
  *im = -hr;
}

void qo_zasin(double *re, double *im, double x, double y) {
  double sr, si;
  qo_zsqrt(&sr, &si, 1.0 - x * x + y * y, -2.0 * x * y);
  double lr, li;
  qo_zlog(&lr, &li, sr - y, si + x);  // log(iz + sqrt(1 - z^2))
  *re = li;
  *im = -lr;
}

}  // extern "C"

namespace {

// The six real values of the addition formulas: sn, cn, dn of x for m and of y for 1 - m.
struct Parts {
  double s, c, d, s1, c1, d1;
};

Parts parts_of(double x, double y, double m) {
  return {qo_sn(x, m),       qo_cn(x, m),       qo_dn(x, m),
          qo_sn(y, 1.0 - m), qo_cn(y, 1.0 - m), qo_dn(y, 1.0 - m)};
}

double denominator(const Parts &p, double m) { return p.c1 * p.c1 + p.s1 * p.s1 * (p.s * (m * p.s)); }

}  // namespace

extern "C" {

void qo_zsn(double *re, double *im, double x, double y, double m) {
  Parts p = parts_of(x, y, m);
  double den = denominator(p, m);
  *re = p.s * p.d1 / den;
  *im = p.c1 * p.s1 * p.c * p.d / den;
}

void qo_zcn(double *re, double *im, double x, double y, double m) {
  Parts p = parts_of(x, y, m);
  double den = denominator(p, m);
  *re = p.c * p.c1 / den;
  *im = -p.d1 * p.s1 * p.d * p.s / den;
}

void qo_zdn(double *re, double *im, double x, double y, double m) {
  Parts p = parts_of(x, y, m);
  double den = denominator(p, m);
  *re = p.d1 * p.d * p.c1 / den;
  *im = -p.s1 * p.c * p.s * m / den;
}

void qo_ziellint2(double *re, double *im, double x, double y, double m) {
  Parts p = parts_of(x, y, m);
  double o = p.s * (m * p.s);
  double den = p.c1 * p.c1 + p.s1 * p.s1 * o;
  *re = qo_iellint2(x, m) + p.s1 * (p.s1 * (p.d * (p.c * (m * p.s)))) / den;
  *im = y - qo_iellint2(y, 1.0 - m) + (p.s1 * p.d1 / p.c1) * (1.0 - o / den);
}

}  // extern "C"
