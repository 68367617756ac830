// Great circle on a sphere of radius R: the inverse problem in haversine form, the direct
// problem, and the crossings with the equator and with a meridian. The ellipsoidal line types
// hand every problem on a sphere (e2 < 2^-48) to these routines.
//
// Formulas: spherical trigonometry as in J. P. Snyder, "Map Projections: A Working Manual",
// USGS Professional Paper 1395 (1987), eqs. (5-3a) haversine distance, (5-4b) azimuth,
// (5-5) and (5-6) point at a distance and azimuth; the crossings are Napier's rules for the
// right spherical triangle with its right angle at the equator or along the meridian.
// Symbols: lam longitude, phi latitude, alpha azimuth (clockwise from north), sigma = s / R
// the central angle. At a pole the azimuth toward longitude lam is normalise(pi - lam) at
// the north pole and lam at the south pole.
#include <algorithm>
#include <cmath>

#include "crs/geodesic/linetype_tests.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_tolerance.h"

using namespace qo::linetype;

namespace {

// Plain arcsine with rounding excess beyond +-1 clamped.
double clamped_asin(double x) { return std::asin(std::clamp(x, -1.0, 1.0)); }

}  // namespace

extern "C" void qo_great_circle_distance(double* dist, double* az12, double* az21, double r, double lam1,
                                         double phi1, double lam2, double phi2) {
  if (dist == nullptr && az12 == nullptr && az21 == nullptr) return;
  qo_lam_phi_reduction(&lam1, &phi1);
  qo_lam_phi_reduction(&lam2, &phi2);
  const double dlam = qo_delta(lam2 - lam1);

  if (qo_eq(phi1, phi2) && (qo_eq(lam1, lam2) || at_pole(phi1))) {
    put(dist, 0.0), put(az12, 0.0), put(az21, 0.0);
    return;
  }
  if (qo_eq(phi1, -phi2)) {
    if (at_pole(phi1)) {  // opposite poles: the line is the meridian of point 2
      put(dist, QO_PI * r);
      put(az12, phi1 > 0.0 ? qo_delta(QO_PI - lam2) : lam2);
      put(az21, phi1 > 0.0 ? lam2 : qo_delta(QO_PI - lam2));
      return;
    }
    if (at_straight_angle(dlam)) {  // antipodes: every great circle through them; take north
      put(dist, QO_PI * r), put(az12, 0.0), put(az21, 0.0);
      return;
    }
  }
  const double c1 = (phi1 == QO_PI_2 || phi1 == -QO_PI_2) ? 0.0 : std::cos(phi1);
  const double c2 = (phi2 == QO_PI_2 || phi2 == -QO_PI_2) ? 0.0 : std::cos(phi2);
  const double s1 = std::sin(phi1), s2 = std::sin(phi2);
  const double cd = (dlam == QO_PI_2 || dlam == -QO_PI_2) ? 0.0 : std::cos(dlam);
  const double sd = (dlam == QO_PI || dlam == -QO_PI) ? 0.0 : std::sin(dlam);
  if (dist != nullptr) {
    const double h1 = std::sin((phi2 - phi1) / 2.0), h2 = std::sin(dlam / 2.0);
    *dist = 2.0 * r * clamped_asin(std::sqrt(h1 * h1 + c1 * c2 * h2 * h2));  // (5-3a)
  }
  if (az12 != nullptr)
    *az12 = at_pole(phi1) ? pole_azimuth(phi1 >= 0.0, lam2) : std::atan2(c2 * sd, c1 * s2 - s1 * c2 * cd);
  if (az21 != nullptr)
    *az21 = at_pole(phi2) ? pole_azimuth(phi2 >= 0.0, lam1)
                          : qo_delta(std::atan2(c1 * sd, c1 * s2 * cd - c2 * s1) + QO_PI);
}

extern "C" void qo_great_circle_coordinate(double* lam2, double* phi2, double r, double lam1, double phi1,
                                           double dist, double az) {
  if (lam2 == nullptr && phi2 == nullptr) return;
  qo_lam_phi_reduction(&lam1, &phi1);
  if (at_pole(phi1)) lam1 = 0.0;
  const double alpha = qo_delta(az);
  const double ca = at_right_angle(alpha) ? 0.0 : std::cos(alpha);
  const double sa = at_straight_angle(alpha) ? 0.0 : std::sin(alpha);
  const double c1 = at_pole(phi1) ? 0.0 : std::cos(phi1);
  const double s1 = std::sin(phi1);
  const double sigma = dist / r;  // not reduced: a whole turn comes back to the start
  const double cs = at_right_angle(sigma) ? 0.0 : std::cos(sigma);
  const double ss = at_straight_angle(sigma) ? 0.0 : std::sin(sigma);

  const double phi = clamped_asin(cs * s1 + ca * c1 * ss);  // (5-5)
  put(phi2, phi);
  if (lam2 == nullptr) return;
  if (at_pole(phi)) {
    // Arriving at a pole: from the other pole the azimuth named the meridian travelled.
    *lam2 = qo_eq(phi1, -phi) ? pole_azimuth(phi >= 0.0, alpha) : lam1;
  } else if (at_pole(phi1) && qo_eq(sigma, QO_PI)) {
    *lam2 = pole_azimuth(phi1 >= 0.0, alpha);
  } else {
    *lam2 = qo_delta(lam1 + std::atan2(sa * ss, c1 * cs - ca * ss * s1));  // (5-6)
  }
}

extern "C" void qo_great_circle_equator_intersect(double* lam_x, double* dist, double* az1x, double* azx1,
                                                  double r, double lam1, double phi1, double az) {
  if (lam_x == nullptr && dist == nullptr && az1x == nullptr && azx1 == nullptr) return;
  lam1 = qo_delta(lam1);
  double alpha = qo_delta(az);
  if (qo_zero(phi1)) {
    put(lam_x, lam1), put(dist, 0.0), put(az1x, 0.0), put(azx1, 0.0);
    return;
  }
  if (at_pole(phi1)) {
    put(lam_x, pole_azimuth(phi1 >= 0.0, alpha));
    put(dist, r * QO_PI_2), put(az1x, alpha), put(azx1, phi1 >= 0.0 ? 0.0 : QO_PI);
    return;
  }
  if (qo_zero(alpha) || at_straight_angle(alpha)) {  // along the meridian of point 1
    put(lam_x, lam1), put(dist, std::fabs(phi1) * r);
    put(az1x, phi1 >= 0.0 ? QO_PI : 0.0), put(azx1, phi1 >= 0.0 ? 0.0 : QO_PI);
    return;
  }
  if (at_right_angle(alpha)) {  // point 1 is the vertex: the node lies a quarter turn away
    put(lam_x, qo_delta(lam1 + (alpha < 0.0 ? -QO_PI_2 : QO_PI_2)));
    put(dist, r * QO_PI_2), put(az1x, alpha);
    put(azx1, alpha > 0.0 ? -(QO_PI_2 - phi1) : QO_PI_2 - phi1);
    return;
  }
  const bool away = phi1 > 0.0 ? (alpha > -QO_PI_2 && alpha < QO_PI_2) : (alpha < -QO_PI_2 || alpha > QO_PI_2);
  if (away) alpha = qo_delta(alpha + QO_PI);
  // Napier's rules in the right triangle point 1, crossing, foot of point 1's meridian.
  const double dlam = std::atan(-std::tan(alpha) * std::sin(phi1));
  const double d = std::acos(std::clamp(std::cos(phi1) * std::cos(dlam), -1.0, 1.0));
  put(lam_x, qo_delta(lam1 + dlam)), put(dist, r * d), put(az1x, alpha);
  if (azx1 != nullptr) {
    const double x = -std::cos(phi1) * std::sin(alpha);
    *azx1 = phi1 > 0.0 ? clamped_asin(x) : (x < 0.0 ? -QO_PI : QO_PI) - clamped_asin(x);
  }
}

extern "C" void qo_great_circle_longitude_intersect(double* phi_x, double* dist, double* az1x, double* azx1,
                                                    double r, double lam1, double phi1, double az,
                                                    double lam_m) {
  if (phi_x == nullptr && dist == nullptr && az1x == nullptr && azx1 == nullptr) return;
  const double dlam = qo_delta(lam_m - lam1);
  double alpha = qo_delta(az);
  if (sign_of(alpha) * sign_of(dlam) < 0.0) alpha = qo_delta(alpha + QO_PI);  // head toward lam_m
  if (qo_zero(dlam) || at_pole(phi1)) {
    put(phi_x, phi1), put(dist, 0.0), put(az1x, 0.0), put(azx1, 0.0);
    return;
  }
  if (qo_zero(alpha) || at_straight_angle(alpha)) {  // point 1's meridian meets lam_m at the pole
    const bool south = phi1 < 0.0;
    put(phi_x, south ? -QO_PI_2 : QO_PI_2);
    put(dist, r * (south ? QO_PI_2 + phi1 : QO_PI_2 - phi1));
    put(az1x, south ? QO_PI : 0.0);
    put(azx1, south ? qo_delta(lam1) : qo_delta(QO_PI - lam1));
    return;
  }
  if (qo_zero(phi1) && at_right_angle(alpha)) {  // along the equator
    put(phi_x, 0.0), put(dist, std::fabs(dlam) * r);
    put(az1x, dlam < 0.0 ? -QO_PI_2 : QO_PI_2), put(azx1, dlam > 0.0 ? -QO_PI_2 : QO_PI_2);
    return;
  }
  const double sa = std::sin(alpha), ca = std::cos(alpha);
  const double s1 = std::sin(phi1), c1 = std::cos(phi1);
  const double sd = std::sin(dlam), cd = std::cos(dlam);
  const double y = sd * c1;
  const double sigma0 = std::atan2(std::fabs(y), cd * sa + sd * s1 * ca);
  // The central angle to the meridian is sigma0 or its supplement; keep the one whose
  // longitude difference matches.
  double best_diff = 1e300, sigma = 0.0;
  for (double candidate : {sigma0, QO_PI - sigma0}) {
    const double reached =
        std::atan2(std::sin(candidate) * sa, std::cos(candidate) * c1 - std::sin(candidate) * s1 * ca);
    if (qo_eq(reached, dlam)) {
      sigma = candidate;
      break;
    }
    const double diff = std::fabs(dlam - reached);
    if (diff < best_diff) best_diff = diff, sigma = candidate;
  }
  const double phi = clamped_asin(std::cos(sigma) * s1 + c1 * ca * std::sin(sigma));
  put(phi_x, phi), put(dist, r * sigma), put(az1x, alpha);
  if (azx1 != nullptr)
    *azx1 = qo_delta(std::atan2(y, std::sin(phi) * c1 * cd - std::cos(phi) * s1) + QO_PI);
}
