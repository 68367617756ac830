// Great ellipse (line type 2): the section of the spheroid by the plane through its centre
// and the two points (or the start point and direction). Inverse and direct problems,
// extent with the vertex longitude, and the densification entry points.
//
// Method: the plane of the section is that of the great circle through the points' geocentric
// directions, so the great circle (Snyder, USGS PP 1395, eqs. (5-3a)-(5-6)) finds the nodes,
// central angles and azimuths on the sphere of directions; the section itself is an ellipse
// with semi-major axis a along the line of nodes and e'^2 = e2 sin^2 i / (1 - e2 cos^2 i) for
// the inclination i, and arcs on it are meridian arcs of (a, e'^2) counted from a node (see
// B. R. Bowring, "The direct and inverse solutions for the great elliptic line on the
// reference ellipsoid", Bulletin Geodesique 58, 1984, pp. 101-108). Azimuths move
// between the sphere of directions (gamma) and the spheroid (alpha) at latitude phi by
// alpha = atan2(sin gamma cos(phi - psi), cos gamma), psi the geocentric latitude.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_unicode.h"
#include "crs/geodesic/linetype_tests.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

using namespace qo::linetype;

namespace {

// Eccentricity squared of the section ellipse of inclination i: 1 - b'/a' is the flattening
// of the reduced latitude of the geodetic latitude whose geocentric latitude is i.
double section_e2(double e2, double i) {
  const double phi_i = qo_phig_to_phi(e2, i);
  const double fs = 1.0 - qo_w(e2, qo_phi_to_eta(e2, phi_i));
  return (2.0 - fs) * fs;
}

// Central angle from the node of the arc T >= 0 on the section (a, es2).
double arc_to_central_angle(double a, double es2, double T) {
  const double mu = T / qo_q90(a, es2) * QO_PI_2;
  return qo_phi_to_phig(es2, qo_mu_to_phi(es2, mu));
}

// Arc on the section (a, es2) from a node to the central angle theta.
double central_angle_to_arc(double a, double es2, double theta) {
  return qo_q(a, es2, qo_phig_to_phi(es2, theta));
}

double sphere_to_spheroid_azimuth(double gamma, double phi, double psi) {
  return std::atan2(std::sin(gamma) * std::cos(phi - psi), std::cos(gamma));
}

// Direct problem from a pole along the meridian lam_m, continuing over the opposite pole.
void from_pole(double* lam2, double* phi2, double a, double e2, double phi1, double s, double alpha) {
  const bool north = phi1 >= 0.0;
  const double lam_m = pole_azimuth(north, alpha);
  const double P = north ? QO_PI_2 : -QO_PI_2;
  const double Q = qo_q90(a, e2), H = 2.0 * Q;
  if (Q >= std::fabs(Q - s)) {
    put(lam2, lam_m);
    if (phi2 != nullptr) *phi2 = qo_mu_to_phi(e2, P * (Q - s) / Q);
    return;
  }
  const double k = std::floor(s / H);
  if (std::fmod(k, 2.0) == 0.0) {
    put(lam2, lam_m);
    if (phi2 != nullptr) *phi2 = qo_mu_to_phi(e2, P * (Q - (s - k * H)) / Q);
  } else {  // past the opposite pole, up the opposite meridian
    put(lam2, qo_delta(lam_m + QO_PI));
    if (phi2 != nullptr) *phi2 = qo_mu_to_phi(e2, P * (Q - ((k + 1.0) * H - s)) / Q);
  }
}

// The end point reached along the section from a node at longitude lam_n with azimuth gamma
// (on the sphere of directions) after the central angle sigma.
void from_node(double* lam2, double* phi2, double e2, double lam_n, double sigma, double gamma) {
  if (phi2 == nullptr) {
    qo_great_circle_coordinate(lam2, nullptr, 1.0, lam_n, 0.0, sigma, gamma);
    return;
  }
  double psi2 = 0.0;
  qo_great_circle_coordinate(lam2, &psi2, 1.0, lam_n, 0.0, sigma, gamma);
  *phi2 = qo_phig_to_phi(e2, psi2);
}

}  // namespace

extern "C" void qo_great_elliptic_distance(double* dist, double* az12, double* az21, double a, double e2,
                                           double lam1, double phi1, double lam2, double phi2) {
  if (dist == nullptr && az12 == nullptr && az21 == nullptr) return;
  if (qo_sphere(e2)) {
    qo_great_circle_distance(dist, az12, az21, a, lam1, phi1, lam2, phi2);
    return;
  }
  lam1 = qo_delta(lam1), lam2 = qo_delta(lam2);
  const double dlam = qo_delta(lam2 - lam1);
  if (qo_eq(phi1, phi2) && (qo_zero(dlam) || at_pole(phi1))) {
    put(dist, 0.0), put(az12, 0.0), put(az21, 0.0);
    return;
  }
  if (qo_eq(phi1, -phi2)) {
    if (at_pole(phi1)) {  // opposite poles: half the meridian ellipse of point 2
      put(dist, 2.0 * qo_q90(a, e2));
      put(az12, phi1 > 0.0 ? qo_delta(QO_PI - lam2) : lam2);
      put(az21, phi1 > 0.0 ? lam2 : qo_delta(QO_PI - lam2));
      return;
    }
    if (at_straight_angle(dlam)) {  // antipodes: over the north pole
      put(dist, 2.0 * qo_q90(a, e2)), put(az12, 0.0), put(az21, 0.0);
      return;
    }
    if (qo_zero(phi1)) {  // along the equator
      put(dist, a * std::fabs(dlam));
      put(az12, dlam < 0.0 ? -QO_PI_2 : QO_PI_2), put(az21, dlam < 0.0 ? QO_PI_2 : -QO_PI_2);
      return;
    }
  } else if (at_pole(phi1)) {
    lam1 = lam2;  // a pole takes the other point's meridian
  } else if (at_pole(phi2)) {
    lam2 = lam1;
  }
  // Work eastward; the azimuths are exchanged back at the end.
  const bool swapped = dlam < 0.0;
  if (swapped) std::swap(lam1, lam2), std::swap(phi1, phi2);
  const double psi1 = qo_phi_to_phig(e2, phi1), psi2 = qo_phi_to_phig(e2, phi2);

  if (az12 != nullptr || az21 != nullptr) {
    double g12 = 0.0, g21 = 0.0;
    qo_great_circle_distance(nullptr, &g12, &g21, a, lam1, psi1, lam2, psi2);
    const double f12 = sphere_to_spheroid_azimuth(g12, phi1, psi1);
    const double f21 = sphere_to_spheroid_azimuth(g21, phi2, psi2);
    put(az12, swapped ? f21 : f12), put(az21, swapped ? f12 : f21);
  }
  if (dist == nullptr) return;

  double p1[3], p2[3];
  qo_curv_to_cart(&p1[0], &p1[1], &p1[2], 1.0, e2, phi1, lam1, 0.0);
  qo_curv_to_cart(&p2[0], &p2[1], &p2[2], 1.0, e2, phi2, lam2, 0.0);
  const double n[3] = {p1[1] * p2[2] - p2[1] * p1[2], p1[2] * p2[0] - p1[0] * p2[2], p1[0] * p2[1] - p1[1] * p2[0]};
  const double i = qo_acos(n[2] / qo_vector3d_magnitude(n));
  const double es2 = section_e2(e2, i);
  // The node nearer to point 1 in longitude.
  const double t = std::atan2(-n[1], -n[0]);
  const double nu_a = qo_delta(t - QO_PI_2), nu_b = qo_delta(t + QO_PI_2);
  double nu = std::fabs(qo_delta(lam1 - nu_b)) >= std::fabs(qo_delta(lam1 - nu_a)) ? nu_a : nu_b;
  double s1 = 0.0, s2 = 0.0;
  qo_great_circle_distance(&s1, nullptr, nullptr, 1.0, nu, 0.0, lam1, psi1);
  qo_great_circle_distance(&s2, nullptr, nullptr, 1.0, nu, 0.0, lam2, psi2);
  if (s1 + s2 > QO_PI) {
    nu = qo_delta(nu + QO_PI);
    qo_great_circle_distance(&s1, nullptr, nullptr, 1.0, nu, 0.0, lam1, psi1);
    qo_great_circle_distance(&s2, nullptr, nullptr, 1.0, nu, 0.0, lam2, psi2);
  }
  if (phi1 < 0.0) s1 = -s1;  // south of the equator: the other half of the section
  if (phi2 < 0.0) s2 = -s2;
  *dist = std::fabs(central_angle_to_arc(a, es2, s2) - central_angle_to_arc(a, es2, s1));
}

extern "C" void qo_great_elliptic_coordinate(double* lam2, double* phi2, double a, double e2, double lam1,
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
  qo_lam_phi_reduction(&lam1, &phi1);
  if (at_pole(phi1)) {
    from_pole(lam2, phi2, a, e2, phi1, s, alpha);
    return;
  }
  if (qo_zero(phi1)) {  // from a node
    const double es2 = section_e2(e2, std::fabs(QO_PI_2 - std::fabs(alpha)));
    from_node(lam2, phi2, e2, lam1, arc_to_central_angle(a, es2, s), alpha);
    return;
  }
  const double psi1 = qo_phi_to_phig(e2, phi1);
  const double gamma = std::atan2(std::sin(alpha), std::cos(alpha) * std::cos(phi1 - psi1));
  const double lam_n = qo_delta(lam1 + std::atan(std::tan(gamma) * -std::sin(psi1)));  // node nearer point 1
  double gamma_n = 0.0;
  qo_great_circle_distance(nullptr, &gamma_n, nullptr, a, lam_n, 0.0, lam1, psi1);
  const double es2 = section_e2(e2, std::fabs(QO_PI_2 - std::fabs(gamma_n)));
  double N[3], P1[3];
  qo_curv_to_cart(&N[0], &N[1], &N[2], 1.0, e2, 0.0, lam_n, 0.0);
  qo_curv_to_cart(&P1[0], &P1[1], &P1[2], 1.0, e2, phi1, lam1, 0.0);
  const double theta1 = qo_acos(qo_vector3d_dot_product(N, P1) / qo_vector3d_magnitude(P1));
  const double q1 = central_angle_to_arc(a, es2, theta1);
  // Moving away from the equator lengthens the arc from the node.
  const double d = psi1 >= 0.0 ? 1.0 : -1.0;
  const double h = std::fabs(gamma) <= QO_PI_2 ? 1.0 : -1.0;
  double T = q1 + d * h * s;
  double gamma_e = gamma_n;
  if (!(T > 0.0)) gamma_e = qo_delta(gamma_n + QO_PI), T = std::fabs(T);
  from_node(lam2, phi2, e2, lam_n, arc_to_central_angle(a, es2, T), gamma_e);
}

extern "C" int qo_great_elliptic_extent_and_inflection(double* phi_min, double* phi_max, double* lam_west,
                                                       double* lam_east, double* inflection, double e2,
                                                       double lam1, double phi1, double lam2, double phi2) {
  qo_lam_phi_reduction(&lam1, &phi1);
  qo_lam_phi_reduction(&lam2, &phi2);
  const double dlam = qo_delta(lam2 - lam1);
  const bool pole1 = at_pole(phi1), pole2 = at_pole(phi2);
  bool same_lam = qo_eq(lam1, lam2);
  const bool zero_dlam = qo_zero(dlam);
  const double nan = qo_double_nan();

  const bool point = qo_eq(phi1, phi2) && (zero_dlam || pole1);
  if (point || (pole1 && pole2)) {
    if (zero_dlam && !same_lam) lam1 = lam2 = QO_PI, same_lam = true;
    const double lam = same_lam ? lam1 : 0.0;
    put(lam_west, lam), put(lam_east, lam);
    if (point) {
      put(phi_min, phi1), put(phi_max, phi1), put(inflection, nan);
      return 0;
    }
    put(phi_min, -QO_PI_2), put(phi_max, QO_PI_2), put(inflection, lam);
    return phi2 >= 0.0 ? 1 : -1;
  }
  if (pole1 || pole2) {
    const double lam = pole1 ? lam2 : lam1;
    put(lam_west, lam), put(lam_east, lam), put(inflection, lam);
    put(phi_min, std::min(phi1, phi2)), put(phi_max, std::max(phi1, phi2));
    const double far = std::fabs(phi1) > std::fabs(phi2) ? phi1 : phi2;
    return far >= 0.0 ? 1 : -1;
  }

  const double psi1 = qo_phi_to_phig(e2, phi1), psi2 = qo_phi_to_phig(e2, phi2);
  double g12 = 0.0, g21 = 0.0;
  qo_great_circle_distance(nullptr, &g12, &g21, 6378137.0, lam1, psi1, lam2, psi2);
  const double c1 = qo_cos(g12), c2 = qo_cos(g21 + QO_PI);
  const double k = qo_sin(g12) * qo_cos(psi1);

  if (lam_west != nullptr || lam_east != nullptr) {
    double w, e;
    if (k > 0.0) {
      w = lam1, e = lam2;
    } else if (k < 0.0) {
      w = lam2, e = lam1;
    } else if (zero_dlam && !same_lam) {
      w = e = QO_PI;
    } else {
      w = std::min(lam1, lam2), e = std::max(lam1, lam2);
    }
    if (at_straight_angle(w) && !qo_zero(e)) w = std::copysign(QO_PI, e);
    if (at_straight_angle(e) && !qo_zero(w)) e = std::copysign(QO_PI, w);
    put(lam_west, w), put(lam_east, e);
  }

  if (c1 * c2 > 0.0) {
    put(phi_min, std::min(phi1, phi2)), put(phi_max, std::max(phi1, phi2)), put(inflection, nan);
    return 0;
  }
  int kind;
  double v, vertex_lam;
  if (c1 == 0.0) {
    kind = c2 > 0.0 ? -1 : 1, v = phi1, vertex_lam = qo_delta(lam1);
  } else if (c2 == 0.0) {
    kind = c1 >= 0.0 ? 1 : -1, v = phi2, vertex_lam = qo_delta(lam2);
  } else {
    kind = c1 >= 0.0 ? 1 : -1;
    v = qo_phig_to_phi(e2, kind * qo_acos(std::fabs(k)));
    // Longitude from point 1 to the vertex on the sphere of directions.
    double w = std::sqrt((1.0 + k) * (1.0 - k));
    if (c1 < 0.0) w = -w;
    const double theta = qo_asin(std::clamp(std::sin(psi1) / w, -1.0, 1.0));
    const double D = w * w == 1.0 ? 0.0
                                   : (QO_PI_2 - std::atan(std::sqrt(1.0 - w * w) * std::tan(theta))) * k /
                                         std::sqrt(1.0 - w * w);
    vertex_lam = qo_delta(lam1 + D);
  }
  put(phi_max, kind > 0 ? v : std::max(phi1, phi2));
  put(phi_min, kind > 0 ? std::min(phi1, phi2) : v);
  put(inflection, vertex_lam);
  return kind;
}

extern "C" int qo_great_elliptic_densify_segment_center(double* pts, int capacity, double a, double e2,
                                                        double lam1, double phi1, double lam2, double phi2,
                                                        double max_spacing, double centre_lam) {
  return qo_geodetic_densify_segment_center(pts, capacity, QO_LINETYPE_GREAT_ELLIPTIC, a, e2, lam1, phi1, lam2,
                                            phi2, max_spacing, centre_lam);
}

extern "C" int qo_great_elliptic_densify_segment(double* pts, int capacity, double a, double e2, double lam1,
                                                 double phi1, double lam2, double phi2, double max_spacing) {
  return qo_geodetic_densify_segment(pts, capacity, QO_LINETYPE_GREAT_ELLIPTIC, a, e2, lam1, phi1, lam2, phi2,
                                     max_spacing);
}
