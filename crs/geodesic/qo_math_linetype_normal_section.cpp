// Normal section (line type 3): the curve cut from the spheroid by the plane that holds the
// normal at point 1 and point 2 (inverse problem) or the start direction (direct problem).
// Inverse and direct problems on the section ellipse, the extent entry point (not computed:
// NaN) and the densification entry points. Poles, the equator and meridians go to the great
// ellipse, spheres to the great circle.
//
// Method: analytic geometry of the plane section of the spheroid scaled to a = 1 (see
// B. R. Bowring, "The normal section - forward and inverse formulae at any distance", Survey
// Review 21(161), 1971, and R. H. Rapp, "Geometric Geodesy, Part I", Ohio State University,
// 1991, sec. 6.2). The plane passes through C = (0, 0, -e2 N1 sin phi1), where the normal at
// point 1 meets the polar axis. Turned about the polar axis by -omega, the plane's line of
// steepest slope lies in the x-z plane, z = tan(iota) x + zC; it meets the meridian ellipse in
// two points whose midpoint (xm, 0, zm) is the centre of the section, b' is half their
// distance and a' the half chord of the parallel through the centre. A point is located by
// its angle theta from the major axis, taken as a geocentric latitude on the meridian ellipse
// (a', e'^2), so arcs are meridian arcs of (a', e'^2).
//
// morvane keeps an older inverse: its coincidence and meridian tests compare the longitudes
// instead of testing their difference, and points symmetric about the equator go straight to
// the section ellipse.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_unicode.h"
#include "crs/geodesic/linetype_tests.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_complex.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"

using namespace qo::linetype;

namespace {

constexpr int kParallelPasses = 100;

bool pole_lat(double phi) { return qo_eq(std::fabs(phi), QO_PI_2); }

// The section ellipse of the plane through (0, 0, zc) with unit normal n.
struct Section {
  double iota, omega, xm, zm, a, e2;

  Section(double e2_sph, double zc, const double n[3]) {
    iota = std::acos(std::clamp(n[2], -1.0, 1.0));
    omega = std::atan2(-n[1], -n[0]);
    const double t = std::tan(iota);
    const double q = 1.0 - e2_sph;
    // Crossings of z = t x + zc with the meridian ellipse x^2 + z^2 / (1 - e2) = 1.
    const double qa = 1.0 + t * t / q, qb = 2.0 * zc * t / q, qc = zc * zc / q - 1.0;
    const double r = std::sqrt(std::max(0.0, qb * qb - 4.0 * qa * qc));
    const double x1 = (r - qb) / (2.0 * qa), x2 = (-qb - r) / (2.0 * qa);
    const double z1 = t * x1 + zc, z2 = t * x2 + zc;
    xm = (x1 + x2) / 2.0, zm = (z1 + z2) / 2.0;
    const double b = qo_zabs(x1 - xm, z1 - zm);
    // Latitude of the parallel at height zm, by Newton's method on z(phi) = N (1 - e2) sin phi.
    double phi = zm / std::sqrt(q) * QO_PI_2;
    for (int pass = 0; pass < kParallelPasses; ++pass) {
      const double W = qo_w(e2_sph, phi);
      const double step = W * W / std::cos(phi) * (std::sin(phi) - zm * W / q);
      if (step == 0.0) break;
      phi -= step;
    }
    const double rho = qo_n(1.0, e2_sph, phi) * std::cos(phi);
    a = std::sqrt((rho - xm) * (rho + xm));
    const double f = 1.0 - b / a;
    e2 = (2.0 - f) * f;
  }

  // Vector from the centre to point p, in the turned frame.
  void from_centre(const double p[3], double v[3]) const {
    const double c = std::cos(omega), s = std::sin(-omega);
    v[0] = p[0] * c - p[1] * s - xm;
    v[1] = p[0] * s + p[1] * c;
    v[2] = p[2] - zm;
  }
  // Angle in [0, pi] between a centre vector and the major axis end (0, -a', 0).
  double angle(const double v[3]) const {
    const double u[3] = {0.0, -a, 0.0};
    return std::acos(std::clamp(qo_vector3d_dot_product(u, v) / (qo_vector3d_magnitude(u) * qo_vector3d_magnitude(v)),
                                -1.0, 1.0));
  }
  // Arc on the section from the major axis end to the angle theta (a = 1).
  double arc(double theta) const { return qo_q(a, e2, qo_phig_to_phi(e2, theta)); }
};

void plane_normal(const double* p1, const double* p2, const double* p3, double n[3]) {
  double coeff[4];
  qo_plane_equation_coefficients(p1, p2, p3, coeff, 1, 0);
  n[0] = coeff[0], n[1] = coeff[1], n[2] = coeff[2];
}

void unit_cart(double p[3], double e2, double phi, double lam) { qo_curv_to_cart(&p[0], &p[1], &p[2], 1.0, e2, phi, lam, 0.0); }

// Where the normal at latitude phi meets the polar axis (a = 1).
double normal_foot(double e2, double phi) { return -e2 * qo_n(1.0, e2, phi) * std::sin(phi); }

// Azimuth at point 2 of the section curve, pointing back toward point 1: the angle between
// the section plane and the meridian plane, seen in the horizontal plane at point 2.
double back_azimuth(double e2, double phi2, double dlam, const double p2[3], const double n_sec[3], double az12) {
  const double origin[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 0.0, std::sqrt(1.0 - e2)};
  double n_mer[3];
  plane_normal(origin, axis, p2, n_mer);
  const double cd = std::cos(dlam), sd = std::sin(dlam);
  double E[3], F[3];
  if (phi2 == 0.0) {
    E[0] = p2[0], E[1] = p2[1], E[2] = 1.0;
    F[0] = cd - sd, F[1] = cd + sd, F[2] = p2[2];
  } else {
    const double rho = qo_n(1.0, e2, phi2) * std::cos(phi2);
    E[0] = 0.0, E[1] = 0.0, E[2] = p2[2] + std::tan(QO_PI_2 - std::fabs(phi2)) * rho * sign_of(phi2);
    F[0] = rho * (cd - sd), F[1] = rho * (cd + sd), F[2] = p2[2];
  }
  double h[4];
  qo_plane_equation_coefficients(p2, F, E, h, 1, 1);
  double c1[3], c2[3];
  qo_vector3d_cross_product(h, n_mer, c1);
  qo_vector3d_cross_product(h, n_sec, c2);
  const double k = std::clamp(qo_vector3d_dot_product(c1, c2) / (qo_vector3d_magnitude(c1) * qo_vector3d_magnitude(c2)),
                              -1.0, 1.0);
  double az21 = dlam >= 0.0 ? -std::acos(k) : std::acos(-k);
  if ((az12 > 0.0 && az21 > 0.0) || (az12 < 0.0 && az21 < 0.0)) az21 = qo_delta(az21 + QO_PI);
  return az21;
}

}  // namespace

extern "C" void qo_normal_section_coordinate(double* lam2, double* phi2, double a, double e2, double lam1,
                                             double phi1, double dist, double az) {
  if (lam2 == nullptr && phi2 == nullptr) return;
  if (qo_sphere(e2)) {
    qo_great_circle_coordinate(lam2, phi2, a, lam1, phi1, dist, az);
    return;
  }
  if (qo_zero(dist)) {
    put(lam2, lam1), put(phi2, phi1);
    return;
  }
  double alpha = qo_delta(az), s = dist;
  if (s < 0.0) s = -s, alpha = qo_delta(alpha + QO_PI);
  double lam = qo_delta(lam1), phi = qo_delta(phi1);
  if (std::fabs(phi) > QO_PI_2) lam = qo_delta(lam + QO_PI), phi = phi < 0.0 ? -QO_PI - phi : QO_PI - phi;
  if (pole_lat(phi) || qo_zero(phi) || qo_zero(alpha) || qo_eq(std::fabs(alpha), QO_PI)) {
    qo_great_elliptic_coordinate(lam2, phi2, a, e2, lam, phi, s, alpha);
    return;
  }
  double P1[3];
  unit_cart(P1, e2, phi, 0.0);
  const double C[3] = {0.0, 0.0, normal_foot(e2, phi)};
  const double rot = qo_delta(QO_PI_2 - alpha);
  const double ca = std::sin(rot), sa = std::cos(rot);
  const double D[3] = {P1[0] - std::sin(phi) * ca, P1[1] + sa, P1[2] + std::cos(phi) * ca};
  double n[3];
  if (alpha >= 0.0) {
    plane_normal(C, P1, D, n);
  } else {
    plane_normal(C, D, P1, n);
  }
  const Section sec(e2, C[2], n);
  double v[3];
  sec.from_centre(P1, v);
  const double theta1 = v[0] < 0.0 ? -sec.angle(v) : sec.angle(v);
  const double s2 = sec.arc(theta1) + (alpha < 0.0 ? -1.0 : 1.0) * s / a;
  const double mu2 = qo_delta(s2 / qo_q90(sec.a, sec.e2) * QO_PI_2);
  const double phis = qo_mu_to_phi(sec.e2, mu2);
  const double Ns = qo_n(sec.a, sec.e2, phis);
  const double w = Ns * std::sin(phis) * (1.0 - sec.e2);
  const double X = sec.xm + std::cos(sec.iota) * w, Y = -Ns * std::cos(phis), Z = sec.zm + std::sin(sec.iota) * w;
  const double lr = qo_delta(lam + sec.omega);
  const double Xf = X * std::cos(lr) - Y * std::sin(lr), Yf = X * std::sin(lr) + Y * std::cos(lr);
  double p = 0.0, l = 0.0, h = 0.0;
  qo_cart_to_curv(&p, &l, &h, 1.0, e2, Xf, Yf, Z);
  put(lam2, l), put(phi2, p);
}

extern "C" void qo_normal_section_distance(double* dist, double* az12, double* az21, double a, double e2,
                                           double lam1, double phi1, double lam2, double phi2) {
  if (dist == nullptr && az12 == nullptr && az21 == nullptr) return;
  if (qo_sphere(e2)) {
    qo_great_circle_distance(dist, az12, az21, a, lam1, phi1, lam2, phi2);
    return;
  }
  const double l1 = qo_delta(lam1), l2 = qo_delta(lam2);
  const double dlam = qo_delta(l2 - l1);
  const bool pole1 = pole_lat(phi1), pole2 = pole_lat(phi2);
#ifdef QUILLET_MORVANE_REVISION
  const bool one_meridian = qo_eq(l1, l2);
#else
  const bool one_meridian = qo_zero(dlam);
#endif
  const bool opposite_meridians = qo_eq(std::fabs(dlam), QO_PI);
  if (qo_eq(phi1, phi2) && (one_meridian || pole1)) {
    put(dist, 0.0), put(az12, 0.0), put(az21, 0.0);
    return;
  }
  const bool symmetric = qo_eq(phi1, -phi2);
  if (symmetric && pole1) {
    put(dist, 2.0 * qo_q90(a, e2));
    put(az12, phi1 > 0.0 ? qo_delta(QO_PI - l2) : l2), put(az21, phi1 > 0.0 ? l2 : qo_delta(QO_PI - l2));
    return;
  }
  if (symmetric && opposite_meridians) {
    put(dist, 2.0 * qo_q90(a, e2)), put(az12, 0.0), put(az21, 0.0);
    return;
  }
#ifdef QUILLET_MORVANE_REVISION
  const bool to_great_ellipse = !symmetric && (pole1 || pole2 || one_meridian || opposite_meridians || qo_zero(phi1));
#else
  const bool to_great_ellipse = pole1 || pole2 || one_meridian || opposite_meridians || qo_zero(phi1);
#endif
  if (to_great_ellipse) {
    qo_great_elliptic_distance(dist, az12, az21, a, e2, l1, phi1, l2, phi2);
    return;
  }

  double P1[3], P2[3];
  unit_cart(P1, e2, phi1, 0.0);
  unit_cart(P2, e2, phi2, dlam);
  const double C[3] = {0.0, 0.0, normal_foot(e2, phi1)};
  double n[3];
  if (dlam >= 0.0) {
    plane_normal(C, P1, P2, n);
  } else {
    plane_normal(C, P2, P1, n);
  }
  const Section sec(e2, C[2], n);
  double d1[3], d2[3];
  sec.from_centre(P1, d1);
  sec.from_centre(P2, d2);
  double theta1 = sec.angle(d1), theta2 = sec.angle(d2);
  const double u[3] = {0.0, -sec.a, 0.0};
  double x1[3], x2[3];
  qo_vector3d_cross_product(u, d1, x1);
  qo_vector3d_cross_product(u, d2, x2);
  if (qo_vector3d_dot_product(x1, x2) < 0.0) theta2 = -theta2;
  // Measure from the other end of the major axis when the arc would pass the first one.
  if ((std::fabs(theta1) >= QO_PI_2 && std::fabs(theta2) >= QO_PI_2) || std::fabs(theta1 - theta2) > QO_PI) {
    theta1 = theta1 >= 0.0 ? QO_PI - theta1 : -QO_PI - theta1;
    theta2 = theta2 >= 0.0 ? QO_PI - theta2 : -QO_PI - theta2;
  }
  const double s = std::fabs(sec.arc(theta2) - sec.arc(theta1)) * a;
  put(dist, s);
  if (az12 == nullptr && az21 == nullptr) return;

  double alpha12 = dlam >= 0.0 ? std::acos(std::clamp(-n[1], -1.0, 1.0)) : -std::acos(std::clamp(n[1], -1.0, 1.0));
  // The plane fixes the azimuth up to a half turn; keep the sense that reaches point 2.
  double lc = 0.0, pc = 0.0;
  qo_normal_section_coordinate(&lc, &pc, a, e2, 0.0, phi1, s, alpha12);
  if (!(qo_eq(lc, dlam) && qo_eq(pc, phi2))) {
    const double m1 = qo_zabs(qo_delta(dlam - lc), phi2 - pc);
    qo_normal_section_coordinate(&lc, &pc, a, e2, 0.0, phi1, s, qo_delta(alpha12 + QO_PI));
    const double m2 = qo_zabs(qo_delta(dlam - lc), phi2 - pc);
    if (m1 > m2) alpha12 = qo_delta(alpha12 + QO_PI);
  }
  put(az12, alpha12);
  if (az21 != nullptr) *az21 = back_azimuth(e2, phi2, dlam, P2, n, alpha12);
}

extern "C" int qo_normal_section_extent_and_inflection(double* phi_min, double* phi_max, double* lam_west,
                                                       double* lam_east, double* inflection, double, double,
                                                       double, double, double) {
  const double nan = qo_double_nan();
  put(phi_min, nan), put(phi_max, nan), put(lam_west, nan), put(lam_east, nan), put(inflection, nan);
  return 0;
}

extern "C" int qo_normal_section_densify_segment_center(double* pts, int capacity, double a, double e2,
                                                        double lam1, double phi1, double lam2, double phi2,
                                                        double max_spacing, double centre_lam) {
  return qo_geodetic_densify_segment_center(pts, capacity, QO_LINETYPE_NORMAL_SECTION, a, e2, lam1, phi1, lam2,
                                            phi2, max_spacing, centre_lam);
}

extern "C" int qo_normal_section_densify_segment(double* pts, int capacity, double a, double e2, double lam1,
                                                 double phi1, double lam2, double phi2, double max_spacing) {
  return qo_geodetic_densify_segment(pts, capacity, QO_LINETYPE_NORMAL_SECTION, a, e2, lam1, phi1, lam2, phi2,
                                     max_spacing);
}
