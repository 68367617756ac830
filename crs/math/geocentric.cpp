// Geocentric and reduced latitude, and geodetic <-> geocentric Cartesian coordinates. The
// inverse solves Borkowski's quartic (Bull. Geod. 63, 1989, "Accurate algorithms to
// transform geocentric to geodetic coordinates") by Newton's method from a bracketed start.
#include "crs/math/qo_ellipsoid.h"

#include "crs/math/qo_complex.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

#include <cmath>

namespace {

// Folds any angle into [0, pi/2] with its sign from sin, and maps the magnitude.
template <class Map>
double folded_latitude(double angle, Map map) {
  double sign = std::sin(angle) < 0.0 ? -1.0 : 1.0;
  double x = std::fabs(std::fmod(angle, QO_PI));
  if (x > QO_PI_2) x = QO_PI - x;
  double magnitude = qo_eq(x, QO_PI_2) ? x : map(x);
  return sign * magnitude;
}

// Newton's method on f(t) = t (t^2 (t p + L) + R) - p, at most 50 steps.
double borkowski_t(double p, double k, double u) {
  double l = 2.0 * (u - k), r = 2.0 * (u + k);
  double m = (k - u) / p;
  double t;
  if (m <= 0.0) {
    t = ((p - k) + u) / (2.0 * u + (p - k));
  } else if (m >= 1.0) {
    t = p / r;
  } else {
    t = (((p * m + l) * m * m + r) * m - p >= 0.0) ? p / r : ((p - k) + u) / (2.0 * u + (p - k));
  }
  for (int step = 1; step <= 50; ++step) {
    double f = t * (t * t * (t * p + l) + r) - p;
    double df = t * t * (3.0 * l + 4.0 * p * t) + r;
    double next = t - f / df;
    bool done = next == t || qo_eq(t, next);
    t = next;
    if (done) break;
  }
  return t;
}

}  // namespace

extern "C" {

double qo_phig_to_phi(double e2, double phig) {
  return std::atan2(std::sin(phig), std::cos(phig) * (1.0 - e2));
}

double qo_phi_to_phig(double e2, double phi) {
  return std::atan2(std::sin(phi) * (1.0 - e2), std::cos(phi));
}

double qo_eta_to_phi(double e2, double eta) {
  double r = std::sqrt(1.0 - e2);
  return folded_latitude(eta, [r](double x) { return std::atan(std::tan(x) / r); });
}

double qo_phi_to_eta(double e2, double phi) {
  double r = std::sqrt(1.0 - e2);
  return folded_latitude(phi, [r](double x) { return std::atan(r * std::tan(x)); });
}

void qo_curv_to_cart(double *x, double *y, double *z, double a, double e2, double phi, double lam,
                     double h) {
  double l = qo_delta(lam);
  double c = std::cos(phi), s = qo_sin(phi);
  double p;
  if (e2 < QO_EPS) {
    double r = a + h;
    p = r * c;
    *z = s * r;
  } else {
    double n = a / std::sqrt(1.0 - s * (s * e2));
    p = (n + h) * c;
    *z = s * ((n + h) - n * e2);
  }
  *x = qo_cos(l) * p;
  *y = std::sin(l) * p;
}

void qo_cart_to_curv(double *phi, double *lam, double *h, double a, double e2, double x, double y,
                     double z) {
  double p = qo_zabs(x, y);
  bool sphere = e2 < QO_EPS;
  if (qo_eq(p, 0.0)) {
    *lam = 0.0;
    *phi = z < 0.0 ? -QO_PI_2 : QO_PI_2;
    *h = std::fabs(z) - (sphere ? a : a * std::sqrt(1.0 - e2));
    return;
  }
  *lam = std::atan2(y, x);
  if (sphere) {
    *phi = std::atan2(z, p);
    *h = qo_zabs(p, z) - a;
    return;
  }
  double root = std::sqrt(1.0 - e2);
  double b = a * root;
  double az = std::fabs(z);
  double t = borkowski_t(p, a * e2, az * root);
  double t2 = t * t;
  double lat = std::atan((1.0 - t2) / (2.0 * t * root));
  *phi = z < 0.0 ? -lat : lat;
  *h = (p * 2.0 * t * root + az * (1.0 - t2) - b * (1.0 + t2)) /
       std::sqrt((1.0 + t2) * (1.0 + t2) - 4.0 * e2 * t2);
}

}  // extern "C"
