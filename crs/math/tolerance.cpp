// Tolerance comparisons, scalar helpers and angle normalisation (qo_tolerance.h).
// The comparisons derive from one rule, so le/ge mean "strictly less/greater or equal
// within the tolerance" and lt/gt are their exact negations.
#include "crs/math/qo_tolerance.h"

#include "crs/math/qo_inline_math.h"

#include <cmath>

extern "C" {

// Ordering and equality tests all reduce to qo_eq_eps; the short names pass QO_EPS, and each test
// answers int 0 or 1. The angle helpers forward to qo::math, and qo_lam_phi_reduction builds on
// qo_delta.
int qo_eq_eps(double a, double b, double eps) { return qo::math::eq_eps(a, b, eps) ? 1 : 0; }

int qo_eq(double a, double b) { return qo_eq_eps(a, b, QO_EPS); }
int qo_ne_eps(double a, double b, double eps) { return !qo_eq_eps(a, b, eps); }
int qo_ne(double a, double b) { return !qo_eq(a, b); }

int qo_le_eps(double a, double b, double eps) { return b > a ? 1 : qo_eq_eps(a, b, eps); }
int qo_le(double a, double b) { return qo_le_eps(a, b, QO_EPS); }
int qo_ge_eps(double a, double b, double eps) { return a > b ? 1 : qo_eq_eps(a, b, eps); }
int qo_ge(double a, double b) { return qo_ge_eps(a, b, QO_EPS); }
int qo_lt_eps(double a, double b, double eps) { return !qo_ge_eps(a, b, eps); }
int qo_lt(double a, double b) { return !qo_ge(a, b); }
int qo_gt_eps(double a, double b, double eps) { return !qo_le_eps(a, b, eps); }
int qo_gt(double a, double b) { return !qo_le(a, b); }

// The bound is absolute and inclusive, without the relative growth of qo_eq_eps; NaN gives 0.
int qo_zero_eps(double a, double eps) { return (a == 0.0 || std::fabs(a) <= eps) ? 1 : 0; }
int qo_zero(double a) { return qo_zero_eps(a, QO_EPS); }
// There is no absolute value here, so a negative e2 also counts as a sphere.
int qo_sphere(double e2) { return e2 < QO_EPS ? 1 : 0; }

double qo_abs(double x) { return x < 0.0 ? -x : x; }

double qo_sgn(double a, double b) {
  double m = std::fabs(a);
  return b >= 0.0 ? m : -m;  // NaN b fails the test and gives -|a|
}

// With a NaN on either side the comparison fails and b is returned, so argument order matters.
double qo_max(double a, double b) { return a > b ? a : b; }
double qo_min(double a, double b) { return a < b ? a : b; }

double qo_deg_to_rad(double degrees) { return degrees * 0.017453292519943295; }
double qo_rad_to_deg(double radians) { return radians * 57.29577951308232; }

// Each part keeps its own sign: (-10, 30, 0) gives -9.5, so -10.5 needs (-10, -30, 0).
double qo_dd(double degrees, double minutes, double seconds) {
  return (minutes / 60.0 + degrees) + seconds / 3600.0;
}

double qo_murad_to_sec(double microradians) { return (microradians * 1e-6) / 4.84813681109536e-6; }
// A centesimal second is 1e-4 grad, or 0.9e-4 degrees, hence 0.324 arc seconds.
double qo_centsec_to_sec(double centesimal_seconds) { return centesimal_seconds * 0.324; }

double qo_delta(double angle) { return qo::math::delta(angle); }

double qo_delta_center(double angle, double centre) { return qo::math::delta_center(angle, centre); }

void qo_lam_phi_reduction(double *lam, double *phi) {
  *lam = qo_delta(*lam);
  *phi = qo_delta(*phi);
  // Reducing phi to [-pi, pi] first makes one reflection enough: phi = 2.0 becomes pi - 2.0, about
  // 1.14, with lam turned by pi.
  if (*phi < -QO_PI_2 || *phi > QO_PI_2) {
    *lam = qo_delta(*lam + QO_PI);
    *phi = (*phi < 0.0 ? -QO_PI : QO_PI) - *phi;
  }
}

}  // extern "C"
