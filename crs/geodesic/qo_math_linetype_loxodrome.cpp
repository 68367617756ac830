// Loxodrome (line type 1), the rhumb line that crosses every meridian at the same azimuth:
// inverse and direct problems, extent from the end points, and the densification entry
// points. On a sphere it keeps its own spherical form.
//
// Formulas: J. P. Snyder, "Map Projections: A Working Manual", USGS PP 1395 (1987), the
// Mercator relations (7-7) isometric latitude psi = ln tan(pi/4 + chi/2) of the conformal
// latitude chi, and the rhumb line tan alpha = dlam / (psi2 - psi1) with length
// (M2 - M1) / cos alpha, M the meridian arc (3-21); along a parallel the length is
// N cos phi |dlam| (4-20). The meridian arc and its inverse go through the rectifying
// latitude mu: M = R mu, R the rectifying radius.
// The isometric latitude is kept finite at the poles (about +-38.025), so a line that would
// pass a pole stops there with a finite longitude.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_unicode.h"
#include "crs/geodesic/linetype_tests.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

using namespace qo::linetype;

namespace {

// Meridian arc, rectifying radius and isometric latitude of (a, e2), or of the sphere of
// radius a.
struct Rhumb {
  double a, e2;
  bool sphere;
  Rhumb(double a_, double e2_) : a(a_), e2(e2_), sphere(qo_sphere(e2_)) {}
  double arc(double phi) const { return sphere ? a * phi : qo_q(a, e2, phi); }
  double isometric(double phi) const {
    const double chi = sphere ? phi : qo_phi_to_chi(e2, phi);
    return std::log(qo_tan_pid4_plus_phid2(0, 0, chi));  // (7-7)
  }
};

bool pole_lat(double phi) { return qo_eq(std::fabs(phi), QO_PI_2); }

}  // namespace

extern "C" void qo_loxodrome_distance(double* dist, double* az12, double* az21, double a, double e2, double lam1,
                                      double phi1, double lam2, double phi2) {
  if (dist == nullptr && az12 == nullptr && az21 == nullptr) return;
  const Rhumb rh(a, e2);
  const double dlam = qo_delta(lam2 - lam1);
  const bool pole1 = pole_lat(phi1), pole2 = pole_lat(phi2);
  const bool same_phi = qo_eq(phi1, phi2), zero_dlam = qo_zero(dlam);

  if (same_phi && (zero_dlam || pole1)) {
    put(dist, 0.0), put(az12, 0.0), put(az21, 0.0);
    return;
  }
  if (pole1 && pole2) {
    put(dist, rh.sphere ? QO_PI * a : 2.0 * qo_q90(a, e2));
    put(az12, phi1 > 0.0 ? QO_PI : 0.0), put(az21, phi1 > 0.0 ? 0.0 : QO_PI);
    return;
  }
  if (pole1 || pole2) {  // along the meridian of the other point
    const double pole = pole1 ? phi1 : phi2, other = pole1 ? phi2 : phi1;
    const double P = pole >= 0.0 ? QO_PI_2 : -QO_PI_2;
    if (dist != nullptr)
      *dist = rh.sphere ? a * std::fabs(P - other) : qo_rect_r(a, e2) * std::fabs(P - qo_phi_to_mu(e2, other));
    if (pole1) {
      put(az12, pole_azimuth(phi1 >= 0.0, lam2)), put(az21, phi1 >= 0.0 ? 0.0 : QO_PI);
    } else {
      put(az12, phi2 >= 0.0 ? 0.0 : QO_PI), put(az21, pole_azimuth(phi2 >= 0.0, lam1));
    }
    return;
  }
  if (zero_dlam) {  // along a meridian
    put(dist, std::fabs(rh.arc(phi2) - rh.arc(phi1)));
    put(az12, phi2 <= phi1 ? QO_PI : 0.0), put(az21, phi2 <= phi1 ? 0.0 : QO_PI);
    return;
  }
  if (same_phi) {  // along a parallel, of radius N cos phi
    if (dist != nullptr) {
      const double s = std::fabs(dlam * a * std::cos(phi1));
      *dist = rh.sphere ? s : s / qo_w(e2, phi1);
    }
    put(az12, dlam < 0.0 ? -QO_PI_2 : QO_PI_2), put(az21, dlam > 0.0 ? -QO_PI_2 : QO_PI_2);
    return;
  }
  const double alpha = std::atan2(dlam, rh.isometric(phi2) - rh.isometric(phi1));
  put(dist, std::fabs((rh.arc(phi2) - rh.arc(phi1)) / std::cos(alpha)));
  put(az12, alpha), put(az21, qo_delta(alpha + QO_PI));
}

extern "C" void qo_loxodrome_coordinate(double* lam2, double* phi2, double a, double e2, double lam1, double phi1,
                                        double dist, double az) {
  if (lam2 == nullptr && phi2 == nullptr) return;
  const Rhumb rh(a, e2);
  double alpha = qo_delta(az), s = dist;
  if (s < 0.0) alpha = qo_delta(alpha + QO_PI), s = -s;
  const double R = rh.sphere ? a : qo_rect_r(a, e2);

  if (pole_lat(phi1)) {  // the azimuth names the meridian to follow
    const bool north = phi1 >= 0.0;
    if (north) alpha = qo_delta(QO_PI - alpha);
    const double t = std::fmod(s / R, QO_TWO_PI);
    double phi;
    if (t > QO_PI) {
      phi = north ? -QO_PI_2 : QO_PI_2;
    } else if (rh.sphere) {
      phi = north ? phi1 - t : phi1 + t;
    } else {
      phi = qo_mu_to_phi(e2, north ? QO_PI_2 - t : -QO_PI_2 + t);
    }
    put(lam2, alpha), put(phi2, phi);
    return;
  }
  if (qo_eq(std::fabs(alpha), QO_PI_2)) {  // along the parallel
    const double k = rh.sphere ? 1.0 : qo_w(e2, phi1);
    put(lam2, qo_delta(k * std::copysign(s, alpha) / (a * std::cos(phi1)) + lam1));
    put(phi2, phi1);
    return;
  }
  const auto clamp_pole = [](double x) { return std::clamp(x, -QO_PI_2, QO_PI_2); };
  // Latitude reached: along the meridian distance, through the rectifying latitude.
  const auto latitude = [&](double along) {
    if (rh.sphere) return clamp_pole(phi1 + along / a);
    const double mu2 = qo_phi_to_mu(e2, phi1) + along / R;
    return std::fabs(mu2) > QO_PI_2 ? std::copysign(QO_PI_2, mu2) : qo_mu_to_phi(e2, mu2);
  };
  if (qo_zero(alpha) || qo_eq(std::fabs(alpha), QO_PI)) {  // along the meridian
    const double d = std::cos(alpha) >= 0.0 ? 1.0 : -1.0;
    put(lam2, lam1), put(phi2, latitude(d * s));
    return;
  }
  const double phi = latitude(s * std::cos(alpha));
  put(phi2, phi);
  put(lam2, qo_delta(std::tan(alpha) * (rh.isometric(phi) - rh.isometric(phi1)) + lam1));
}

extern "C" int qo_loxodrome_extent_and_inflection(double* phi_min, double* phi_max, double* lam_west,
                                                  double* lam_east, double* inflection, double /*e2*/,
                                                  double lam1, double phi1, double lam2, double phi2) {
  qo_lam_phi_reduction(&lam1, &phi1);
  qo_lam_phi_reduction(&lam2, &phi2);
  const double dlam = qo_delta(lam2 - lam1);
  const bool pole1 = pole_lat(phi1), pole2 = pole_lat(phi2);
  bool same_lam = qo_eq(lam1, lam2);
  const bool zero_dlam = qo_zero(dlam);
  put(inflection, qo_double_nan());
  put(phi_min, std::min(phi1, phi2)), put(phi_max, std::max(phi1, phi2));

  double w, e;
  if ((qo_eq(phi1, phi2) && (zero_dlam || pole1)) || (pole1 && pole2)) {
    if (zero_dlam && !same_lam) lam1 = lam2 = QO_PI, same_lam = true;
    w = e = same_lam ? lam1 : 0.0;
  } else if (pole1 || pole2) {
    w = e = pole1 ? lam2 : lam1;
  } else {
    if (dlam > 0.0) {
      w = lam1, e = lam2;
    } else if (dlam < 0.0) {
      w = lam2, e = lam1;
    } else if (same_lam) {
      w = std::min(lam1, lam2), e = std::max(lam1, lam2);
    } else {
      w = e = QO_PI;
    }
    if (qo_eq(std::fabs(w), QO_PI) && !qo_zero(e)) w = std::copysign(QO_PI, e);
    if (qo_eq(std::fabs(e), QO_PI) && !qo_zero(w)) e = std::copysign(QO_PI, w);
  }
  put(lam_west, w), put(lam_east, e);
  return 0;
}

extern "C" int qo_loxodrome_densify_segment_center(double* pts, int capacity, double a, double e2, double lam1,
                                                   double phi1, double lam2, double phi2, double max_spacing,
                                                   double centre_lam) {
  return qo_geodetic_densify_segment_center(pts, capacity, QO_LINETYPE_LOXODROME, a, e2, lam1, phi1, lam2, phi2,
                                            max_spacing, centre_lam);
}

extern "C" int qo_loxodrome_densify_segment(double* pts, int capacity, double a, double e2, double lam1,
                                            double phi1, double lam2, double phi2, double max_spacing) {
  return qo_geodetic_densify_segment(pts, capacity, QO_LINETYPE_LOXODROME, a, e2, lam1, phi1, lam2, phi2,
                                     max_spacing);
}
