// Geodesic (line type 0), the shortest line on the spheroid: its inverse problem (distance
// and both azimuths), its direct problem (point at a distance and azimuth), the latitude and
// longitude extent of a segment with the longitude of its vertex, and the crossings of the
// geodesic through a point with the equator and with a meridian.
//
// Inverse and direct problems: T. Vincenty, "Direct and inverse solutions of geodesics on the
// ellipsoid with application of nested equations", Survey Review 23(176), 1975, pp. 88-93,
// eqs. (1)-(6) direct, (13)-(20) inverse; for nearly antipodal points, where that iteration
// fails, T. Vincenty, "Geodetic inverse solution between antipodal points", DMAAC Geodetic
// Survey Squadron, 1975 (the iteration on sin alpha with the coefficients K1..K3 and D).
// Symbols: U reduced latitude, L longitude difference on the ellipsoid, lambda on the
// auxiliary sphere, sigma arc on the auxiliary sphere, alpha azimuth at the equator
// (cos2a = cos^2 alpha), 2sigma_m twice the arc from the equator crossing to the midpoint,
// u2 = e'^2 cos^2 alpha, A, B, C and delta-sigma Vincenty's series. Lines on a sphere go to
// the great circle; lines through a pole or along a meridian go to the great ellipse, which
// is the meridian ellipse there.
//
// Extent and crossings: the geodesic as an elliptic integral of the third kind in the
// parametrisation sin phi = G sin psi, G = cos alpha0 / sqrt(1 - e2 x^2), x = sin alpha0 the
// Clairaut constant: longitude (1 - e2) x / sqrt(1 - e2 x^2) Pi(G^2; psi | G^2 e2) and arc
// a (1 - e2) / sqrt(1 - e2 x^2) Pi(G^2 e2; psi | G^2 e2) (F. W. Bessel's reduction of the
// geodesic integrals; see P. D. Thomas, "Spheroidal geodesics, reference systems, and local
// geometry", U.S. Naval Oceanographic Office SP-138, 1970, ch. 4).
#include <algorithm>
#include <cmath>

#include "crs/core/qo_unicode.h"
#include "crs/geodesic/geodesic_prepared.h"
#include "crs/geodesic/linetype_tests.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

using namespace qo::linetype;

namespace {

constexpr int kVincentyPasses = 5001;   // last pass of the inverse iteration
constexpr int kAntipodalFrom = 30;      // lambda beyond pi after this many passes: antipodal
constexpr int kAntipodalPasses = 71;    // last pass of the antipodal iteration
constexpr int kDirectPasses = 200;      // guard of the direct iteration (a NaN distance)

// The spheroid's derived constants.
struct Spheroid {
  double a, e2, f, b, ep2;
  Spheroid(double a_, double e2_) : a(a_), e2(e2_) {
    f = 1.0 - std::sqrt(1.0 - e2);
    b = (1.0 - f) * a;
    ep2 = e2 / (1.0 - e2);
  }
};

// Cosine that is exactly 0 at exactly +-pi/2, and sine exactly 0 at exactly +-pi.
double cos_exact(double x) { return (x == QO_PI_2 || x == -QO_PI_2) ? 0.0 : std::cos(x); }
// The sine (0 at +-pi) and cosine (0 at +-pi/2) of one argument in one call of the C library's
// sincos, which gives the same values as its sin and cos.
void sincos_exact(double x, double& s, double& c) {
  ::sincos(x, &s, &c);
  if (x == QO_PI || x == -QO_PI) s = 0.0;
  if (x == QO_PI_2 || x == -QO_PI_2) c = 0.0;
}

// Vincenty's series (3), (4), (10) and (6).
double series_a(double u2) { return 1.0 + u2 / 16384.0 * (4096.0 + u2 * (-768.0 + u2 * (320.0 - 175.0 * u2))); }
double series_b(double u2) { return u2 / 1024.0 * (256.0 + u2 * (-128.0 + u2 * (74.0 - 47.0 * u2))); }
double series_c(double f, double cos2a) { return f / 16.0 * cos2a * (4.0 + f * (4.0 - 3.0 * cos2a)); }
double delta_sigma(double B, double sin_s, double cos_s, double cos2sm) {
  return B * sin_s *
         (cos2sm + B / 4.0 * (cos_s * (2.0 * cos2sm * cos2sm - 1.0) -
                              B / 6.0 * cos2sm * (4.0 * sin_s * sin_s - 3.0) * (4.0 * cos2sm * cos2sm - 3.0)));
}

// The reduced latitudes of both points and their sines and cosines.
struct Reduced {
  double sin1, cos1, sin2, cos2, u1, u2;
  Reduced(double e2, double phi1, double phi2) {
    u1 = qo_phi_to_eta(e2, phi1);
    u2 = qo_phi_to_eta(e2, phi2);
    sin1 = std::sin(u1), cos1 = cos_exact(u1);
    sin2 = std::sin(u2), cos2 = cos_exact(u2);
  }
  Reduced(const qo::geodesic::PreparedLatitude& p1, const qo::geodesic::PreparedLatitude& p2)
      : sin1(p1.sin_u), cos1(p1.cos_u), sin2(p2.sin_u), cos2(p2.cos_u), u1(p1.u), u2(p2.u) {}
};

struct Outputs {
  double* dist;
  double* az12;
  double* az21;
};

enum class Iteration { converged, exhausted, antipodal };

// Vincenty's inverse iteration on lambda, eqs. (13)-(18). Answers antipodal when it must
// leave for the antipodal method; otherwise writes the results of its last pass.
Iteration vincenty_inverse(const Outputs& out, const Spheroid& sp, const Reduced& u, double L) {
  double previous = L;
  double sin_lam = std::sin(L), cos_lam = std::cos(L);
  double sigma = 0.0, sin_s = 0.0, cos_s = 0.0, cos2a = 0.0, cos2sm = 0.0;
  Iteration status = Iteration::converged;
  for (int pass = 0;;) {
    const double t1 = u.cos2 * sin_lam;
    const double t2 = u.cos1 * u.sin2 - u.sin1 * u.cos2 * cos_lam;
    sin_s = std::sqrt(t1 * t1 + t2 * t2);                    // (14)
    cos_s = u.sin1 * u.sin2 + u.cos1 * u.cos2 * cos_lam;     // (15)
    sigma = std::atan2(sin_s, cos_s);                        // (16)
    if (sin_s == 0.0) return Iteration::antipodal;
    const double sin_a = u.cos1 * u.cos2 * sin_lam / sin_s;  // (17)
    const double cos_a = std::cos(std::asin(sin_a));
    cos2a = cos_a * cos_a;
    cos2sm = cos_s - 2.0 * u.sin1 * u.sin2 / cos2a;          // (18)
    const double C = series_c(sp.f, cos2a);
    const double next = L + (1.0 - C) * sp.f * sin_a *
                                (sigma + C * sin_s * (cos2sm + C * cos_s * (2.0 * cos2sm * cos2sm - 1.0)));  // (11)
    ++pass;
    if ((next < -QO_PI || next > QO_PI) && pass > kAntipodalFrom) return Iteration::antipodal;
    sin_lam = std::sin(next), cos_lam = std::cos(next);
    if (qo_eq(next, previous)) break;
    if (pass == kVincentyPasses) {
      status = Iteration::exhausted;
      break;
    }
    previous = next;
  }
  if (out.dist != nullptr) {
    const double u2 = sp.ep2 * cos2a;
    *out.dist = sp.b * series_a(u2) * (sigma - delta_sigma(series_b(u2), sin_s, cos_s, cos2sm));  // (19)
  }
  if (out.az12 != nullptr)
    *out.az12 = std::atan2(u.cos2 * sin_lam, u.cos1 * u.sin2 - cos_lam * (u.cos2 * u.sin1));  // (20)
  if (out.az21 != nullptr)
    *out.az21 = qo_delta(std::atan2(u.cos1 * sin_lam, cos_lam * (u.cos1 * u.sin2) - u.cos2 * u.sin1) + QO_PI);
  return status;
}

// cos 2sigma_m clamped to [-1, 1] and 2sigma_m, of the antipodal method.
double clamped_cos2sm(double cos_s, const Reduced& u, double c2) {
  return std::clamp(cos_s - 2.0 * u.sin1 * u.sin2 / c2, -1.0, 1.0);
}

// Vincenty's antipodal method: iterates on sin alpha with lambda measured from the
// antipode, for lines that Vincenty's main iteration cannot converge on.
void antipodal_inverse(const Outputs& out, const Spheroid& sp, const Reduced& u, double phi1,
                       double phi2, double L) {
  const double f = sp.f;
  const bool symmetric = qo_eq(phi1, -phi2);
  double cos_s = u.sin1 * u.sin2 - u.cos1 * u.cos2;
  double sigma = std::acos(std::clamp(cos_s, -1.0, 1.0));
  double sin_s = std::sin(sigma);
  double previous_sin_a = 0.0, sin_a = 0.0, cos_a = 1.0;
  double lambda = L >= 0.0 ? QO_PI : -QO_PI, t = 0.0;
  for (int pass = 1;; ++pass) {
    const double c2 = cos_a * cos_a;
    const double cos2sm = clamped_cos2sm(cos_s, u, c2);
    const double two_sm = std::acos(cos2sm);
    const double K1 = f * c2 * (1.0 + f + f * f);
    const double K2 = c2 * c2 * f * f * (1.0 + 2.25 * f);
    const double K3 = f * f * f * c2 * c2 * c2;
    const double D = 1.0 - K1 / 4.0 + 3.0 * K2 / 16.0 - 0.1953125 * K3;
    if (symmetric) {
      sin_a = qo_delta(QO_PI - L) / (f * QO_PI * D);
    } else {
      sin_a = qo_delta(lambda - L) /
              (f * (D * sigma + (K1 / 4.0 - K2 / 4.0 + 0.29296875 * K3) * sin_s * cos2sm +
                    (K2 / 32.0 - 0.05859375 * K3) * std::sin(2.0 * sigma) * std::cos(2.0 * two_sm) +
                    0.006510416666666667 * K3 * std::sin(3.0 * sigma) * std::cos(3.0 * two_sm)));
    }
    const double sin_lam = sin_a * sin_s / (u.cos1 * u.cos2);
    const double asin_lam = std::asin(std::clamp(sin_lam, -1.0, 1.0));
    lambda = std::fabs(L) > QO_PI_2 ? (sin_lam >= 0.0 ? QO_PI : -QO_PI) - asin_lam : asin_lam;
    t = u.cos1 * u.sin2 - u.sin1 * u.cos2 * std::cos(lambda);
    const double t1 = u.cos2 * std::sin(lambda);
    sin_s = std::sqrt(t1 * t1 + t * t);
    sigma = QO_PI - std::asin(std::min(1.0, std::fabs(sin_s)));
    cos_s = std::cos(sigma);
    cos_a = std::cos(std::asin(sin_a));
    if (pass == kAntipodalPasses || qo_eq(sin_a, previous_sin_a)) break;
    previous_sin_a = sin_a;
  }

  const double c2 = cos_a * cos_a;
  const double u2 = sp.ep2 * c2;
  if (out.dist != nullptr) {
    if (symmetric) {
      *out.dist = QO_PI * sp.b * series_a(u2);
    } else {
      const double cos2sm = clamped_cos2sm(cos_s, u, c2);
      const double two_sm = std::acos(cos2sm);
      const double u4 = u2 * u2, u6 = u4 * u2, u8 = u4 * u4;
      *out.dist = sp.b * (series_a(u2) * sigma +
                          sin_s * cos2sm * u2 * (-512.0 + u2 * (128.0 + u2 * (-60.0 + 35.0 * u2))) / 2048.0 +
                          std::sin(2.0 * sigma) * std::cos(2.0 * two_sm) * u4 * (-64.0 + u2 * (48.0 - 35.0 * u2)) / 8192.0 +
                          std::sin(3.0 * sigma) * std::cos(3.0 * two_sm) * u6 * (5.0 * u2 - 4.0) / 6144.0 -
                          std::sin(4.0 * sigma) * std::cos(4.0 * two_sm) * 5.0 * u8 / 65536.0);
    }
  }
  if (out.az12 == nullptr && out.az21 == nullptr) return;

  if (qo_zero(phi1) && qo_zero(phi2)) {
    const double a0 = std::acos(std::clamp(std::sqrt(1.0 - sin_a * sin_a), -1.0, 1.0));
    put(out.az12, L >= 0.0 ? a0 : -a0);
    put(out.az21, L >= 0.0 ? -a0 : a0);
    return;
  }
  // Forward azimuth from Clairaut's relation, its north-south sense from the last pass.
  const double sin_a1 = sin_a / u.cos1;
  double az12 = std::atan2(sin_a1, (t < 0.0 ? -1.0 : 1.0) * std::sqrt(std::max(0.0, 1.0 - sin_a1 * sin_a1)));
  const bool zone = std::fabs(L) > (1.0 - f * std::cos(phi1)) * QO_PI;
  // Symmetric lines in the antipodal zone cross the equator between the points: point 1
  // heads toward it.
  if (symmetric && zone && ((phi1 > 0.0 && std::fabs(az12) < QO_PI_2) || (phi1 < 0.0 && std::fabs(az12) > QO_PI_2)))
    az12 = (az12 >= 0.0 ? QO_PI : -QO_PI) - az12;
  put(out.az12, az12);
  if (out.az21 == nullptr) return;
  const double sin_a2 = sin_a / u.cos2;
  const double h = std::sin(lambda / 2.0);
  const double sense = std::sin(u.u2 - u.u1) - 2.0 * u.cos1 * u.sin2 * h * h;
  const double alpha2 = std::atan2(sin_a2, (sense < 0.0 ? -1.0 : 1.0) * std::sqrt(std::max(0.0, 1.0 - sin_a2 * sin_a2)));
  double az21 = qo_delta(alpha2 + QO_PI);
  if (symmetric && !qo_zero(phi1) && !at_pole(phi1) && zone) {
    const double f12 = std::fabs(az12), f21 = std::fabs(az21);
    if ((f12 < QO_PI_2 && f21 > QO_PI_2) || (f12 > QO_PI_2 && f21 < QO_PI_2) || (f12 == QO_PI_2 && f21 != QO_PI_2))
      az21 = -qo_delta(az21 + QO_PI);
  }
  *out.az21 = az21;
}

// Vincenty's direct problem, eqs. (1)-(12), from (lam1, phi1) along alpha (normalised): the
// end point and, when az2 is not null, the direction of travel there.
// The quantities of the direct problem fixed by the start (reduced latitude u1) and the
// azimuth alpha, eqs. (1)-(4).
qo::geodesic::DirectConstants direct_constants(const Spheroid& sp, double u1, double alpha) {
  qo::geodesic::DirectConstants d;
  sincos_exact(u1, d.sin_u1, d.cos_u1);  // |u1| <= pi/2: the sine is the plain one
  sincos_exact(alpha, d.sin_alpha, d.cos_alpha);
  d.sigma1 = std::atan2(std::tan(u1), d.cos_alpha);                                // (1)
  d.sin_ae = d.sin_alpha * d.cos_u1;                                               // (2)
  const double u2 = sp.ep2 * (1.0 - d.sin_ae * d.sin_ae);
  d.A = series_a(u2), d.B = series_b(u2);                                          // (3), (4)
  return d;
}

// The point at distance s of the direct problem, eqs. (5)-(12).
void direct_point(const Spheroid& sp, const qo::geodesic::DirectConstants& d, double lam1, double s, double* lam2,
                  double* phi2, double* az2) {
  const double sin_u1 = d.sin_u1, cos_u1 = d.cos_u1, sin_alpha = d.sin_alpha, cos_alpha = d.cos_alpha;
  const double sigma1 = d.sigma1, sin_ae = d.sin_ae, A = d.A, B = d.B;
  const double sigma0 = s / (sp.b * A);
  double sigma = sigma0;
  for (int pass = 0; pass < kDirectPasses; ++pass) {                               // (5), (6), (7)
    const double cos2sm = std::cos(2.0 * sigma1 + sigma);
    double sin_s, cos_s;
    sincos_exact(sigma, sin_s, cos_s);
    const double next = sigma0 + delta_sigma(B, sin_s, cos_s, cos2sm);
    const bool done = qo_eq(next, sigma);
    sigma = next;
    if (done) break;
  }
  double sin_s, cos_s;
  sincos_exact(sigma, sin_s, cos_s);
  const double cos2sm = std::cos(2.0 * sigma1 + sigma);
  if (lam2 != nullptr) {
    const double lambda = std::atan2(sin_s * sin_alpha, cos_u1 * cos_s - sin_u1 * sin_s * cos_alpha);  // (9)
    const double C = series_c(sp.f, 1.0 - sin_ae * sin_ae);                                          // (10)
    const double L = lambda - (1.0 - C) * sp.f * sin_ae *
                                  (sigma + C * sin_s * (cos2sm + C * cos_s * (2.0 * cos2sm * cos2sm - 1.0)));  // (11)
    *lam2 = qo_delta(lam1 + L);
  }
  const double t = sin_u1 * sin_s - cos_u1 * cos_s * cos_alpha;
  if (phi2 != nullptr)
    *phi2 = std::atan2(sin_u1 * cos_s + cos_u1 * sin_s * cos_alpha,
                       (1.0 - sp.f) * std::sqrt(sin_ae * sin_ae + t * t));  // (8)
  if (az2 != nullptr) *az2 = std::atan2(sin_ae, -t);                            // (12)
}

void vincenty_direct(const Spheroid& sp, double lam1, double phi1, double s, double alpha, double* lam2,
                     double* phi2, double* az2) {
  direct_point(sp, direct_constants(sp, qo_phi_to_eta(sp.e2, phi1), alpha), lam1, s, lam2, phi2, az2);
}


// A solution of the inverse problem lands on point 2 when the direct problem (accurate to
// about 0.1 mm at any distance) along its azimuth and length misses it by at most this
// angle (about 0.2 mm); Newton's method drives a missing solution to this goal.
constexpr double kLandingTolerance = 3e-11;
constexpr double kLandingGoal = 1e-14;
constexpr int kLandingPasses = 40;
constexpr double kLandingStep = 1e-7;  // finite-difference step, radians and lengths of a

// Miss of the direct problem from point 1 along alpha for len (in units of a) from point 2,
// as an angle: the longitude difference scaled to the parallel, and the latitude difference.
double landing_miss(const Spheroid& sp, double lam1, double phi1, double lam2, double phi2, double alpha, double len,
                    double r[2], double* az2) {
  double lam = 0.0, phi = 0.0;
  vincenty_direct(sp, lam1, phi1, len * sp.a, qo_delta(alpha), &lam, &phi, az2);
  r[0] = qo_delta(lam - lam2) * std::cos(phi2);
  r[1] = phi - phi2;
  return std::hypot(r[0], r[1]);
}

// Checks an inverse solution (*s, *az12) by the direct problem and, when it misses point 2,
// corrects azimuth and length by Newton's method with a finite-difference Jacobian, steps
// halved until the miss shrinks. The solution is replaced only when the corrected one lands.
void land_on_point2(const Spheroid& sp, double lam1, double phi1, double lam2, double phi2, double* s, double* az12,
                    double* az21) {
  double alpha = *az12, len = *s / sp.a, r[2];
  double miss = landing_miss(sp, lam1, phi1, lam2, phi2, alpha, len, r, nullptr);
  if (!(miss > kLandingTolerance)) return;
  for (int pass = 0; pass < kLandingPasses && miss > kLandingGoal; ++pass) {
    double ra[2], rs[2];
    landing_miss(sp, lam1, phi1, lam2, phi2, alpha + kLandingStep, len, ra, nullptr);
    landing_miss(sp, lam1, phi1, lam2, phi2, alpha, len + kLandingStep, rs, nullptr);
    const double ja0 = (ra[0] - r[0]) / kLandingStep, ja1 = (ra[1] - r[1]) / kLandingStep;
    const double js0 = (rs[0] - r[0]) / kLandingStep, js1 = (rs[1] - r[1]) / kLandingStep;
    const double det = ja0 * js1 - js0 * ja1;
    if (!(det != 0.0)) break;
    double da = std::clamp(-(r[0] * js1 - js0 * r[1]) / det, -0.1, 0.1);
    double ds = std::clamp(-(ja0 * r[1] - r[0] * ja1) / det, -0.01, 0.01);
    bool improved = false;
    for (int half = 0; half < 30 && !improved; ++half, da /= 2.0, ds /= 2.0) {
      double rn[2];
      const double next = landing_miss(sp, lam1, phi1, lam2, phi2, alpha + da, len + ds, rn, nullptr);
      if (next < miss) alpha += da, len += ds, miss = next, r[0] = rn[0], r[1] = rn[1], improved = true;
    }
    if (!improved) break;
  }
  if (!(miss <= kLandingTolerance) || !(len > 0.0)) return;
  double az2 = 0.0;
  landing_miss(sp, lam1, phi1, lam2, phi2, alpha, len, r, &az2);
  *s = len * sp.a;
  *az12 = qo_delta(alpha);
  *az21 = qo_delta(az2 + QO_PI);
}

}  // namespace

namespace {

// The special lines of qo_geodesic_distance, answered (true) before Vincenty's iteration.
bool special_inverse(double* dist, double* az12, double* az21, double a, double e2, double lam1, double phi1,
                     double lam2, double phi2, double L) {
  if (qo_eq(phi1, phi2) && (qo_zero(L) || at_pole(phi1))) {
    put(dist, 0.0), put(az12, 0.0), put(az21, 0.0);
    return true;
  }
  const bool symmetric = qo_eq(phi1, -phi2);
  if (symmetric && at_pole(phi1)) {  // opposite poles, along the meridian of point 2
    put(dist, 2.0 * qo_q90(a, e2));
    put(az12, phi1 > 0.0 ? qo_delta(QO_PI - qo_delta(lam2)) : qo_delta(lam2));
    put(az21, phi1 > 0.0 ? qo_delta(lam2) : qo_delta(QO_PI - qo_delta(lam2)));
    return true;
  }
  if (symmetric && at_straight_angle(L)) {  // antipodes: over the north pole
    put(dist, 2.0 * qo_q90(a, e2)), put(az12, 0.0), put(az21, 0.0);
    return true;
  }
  if (!symmetric && (at_pole(phi1) || at_pole(phi2) || qo_zero(L) || at_straight_angle(L))) {
    qo_great_elliptic_distance(dist, az12, az21, a, e2, lam1, phi1, lam2, phi2);
    return true;
  }
  return false;
}

// Vincenty's inverse and, where it fails, the antipodal method checked by the direct problem.
void general_inverse(double* dist, double* az12, double* az21, const Spheroid& sp, const Reduced& u, double lam1,
                     double phi1, double lam2, double phi2, double L) {
  double s = 0.0, f12 = 0.0, f21 = 0.0;
  const Outputs out{&s, &f12, &f21};
  if (vincenty_inverse(out, sp, u, L) != Iteration::converged) {
    // Lines the main iteration cannot converge on, including those that exhaust its passes
    // near the equator, take the antipodal method, checked against the direct problem.
    antipodal_inverse(out, sp, u, phi1, phi2, L);
    land_on_point2(sp, lam1, phi1, lam2, phi2, &s, &f12, &f21);
  }
  put(dist, s), put(az12, f12), put(az21, f21);
}

}  // namespace

extern "C" void qo_geodesic_distance(double* dist, double* az12, double* az21, double a, double e2,
                                     double lam1, double phi1, double lam2, double phi2) {
  if (dist == nullptr && az12 == nullptr && az21 == nullptr) return;
  if (qo_sphere(e2)) {
    qo_great_circle_distance(dist, az12, az21, a, lam1, phi1, lam2, phi2);
    return;
  }
  const double L = qo_delta(lam2 - lam1);
  if (special_inverse(dist, az12, az21, a, e2, lam1, phi1, lam2, phi2, L)) return;
  general_inverse(dist, az12, az21, Spheroid(a, e2), Reduced(e2, phi1, phi2), lam1, phi1, lam2, phi2, L);
}

namespace qo::geodesic {

PreparedLatitude prepare_latitude(double e2, double phi) {
  const double u = qo_phi_to_eta(e2, phi);
  return {phi, u, std::sin(u), cos_exact(u)};
}

void distance_prepared(double* dist, double* az12, double a, double e2, double lam1, const PreparedLatitude& p1,
                       double lam2, const PreparedLatitude& p2) {
  if (dist == nullptr && az12 == nullptr) return;
  if (qo_sphere(e2)) {
    qo_great_circle_distance(dist, az12, nullptr, a, lam1, p1.phi, lam2, p2.phi);
    return;
  }
  const double L = qo_delta(lam2 - lam1);
  if (special_inverse(dist, az12, nullptr, a, e2, lam1, p1.phi, lam2, p2.phi, L)) return;
  general_inverse(dist, az12, nullptr, Spheroid(a, e2), Reduced(p1, p2), lam1, p1.phi, lam2, p2.phi, L);
}

PreparedLine prepare_line(double a, double e2, double lam1, const PreparedLatitude& p1, double az) {
  PreparedLine line{};
  line.a = a, line.e2 = e2, line.lam1 = lam1, line.phi1 = p1.phi, line.az = az;
  const double alpha = qo_delta(az);
  line.general = !(qo_sphere(e2) || at_pole(p1.phi) || qo_zero(alpha) || at_straight_angle(alpha));
  if (line.general) line.direct = direct_constants(Spheroid(a, e2), p1.u, alpha);
  return line;
}

void line_point(const PreparedLine& line, double dist, double* lam2, double* phi2) {
  if (lam2 == nullptr && phi2 == nullptr) return;
  if (!line.general) {
    qo_geodesic_coordinate(lam2, phi2, line.a, line.e2, line.lam1, line.phi1, dist, line.az);
    return;
  }
  direct_point(Spheroid(line.a, line.e2), line.direct, line.lam1, dist, lam2, phi2, nullptr);
}

void coordinate_prepared(double* lam2, double* phi2, double a, double e2, double lam1, const PreparedLatitude& p1,
                         double dist, double az) {
  line_point(prepare_line(a, e2, lam1, p1, az), dist, lam2, phi2);
}

}  // namespace qo::geodesic

extern "C" void qo_geodesic_coordinate(double* lam2, double* phi2, double a, double e2, double lam1,
                                       double phi1, double dist, double az) {
  if (lam2 == nullptr && phi2 == nullptr) return;
  if (qo_sphere(e2)) {
    qo_great_circle_coordinate(lam2, phi2, a, lam1, phi1, dist, az);
    return;
  }
  const double alpha = qo_delta(az);
  if (at_pole(phi1) || qo_zero(alpha) || at_straight_angle(alpha)) {
    qo_great_elliptic_coordinate(lam2, phi2, a, e2, lam1, phi1, dist, alpha);
    return;
  }
  vincenty_direct(Spheroid(a, e2), lam1, phi1, dist, alpha, lam2, phi2, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Extent, vertex and crossings.

namespace {

constexpr double kNearPole = 1.5533430342749532;  // 89 degrees
constexpr int kMeridianNewtonPasses = 502;

// The elliptic parameter psi1 of latitude phi1 on a geodesic of parameter K (sin phi =
// K sin psi), a quotient beyond +-1 taken as +-1. Near a pole the arccosine form keeps the
// digits that sin phi close to 1 would lose.
double psi_of(double phi1, double K) {
  if (std::fabs(phi1) > kNearPole) {
    const double c = std::cos(phi1);
    const double s = std::sqrt(1.0 - c * c);
    return QO_PI_2 - std::acos(std::clamp(sign_of(phi1) * s / K, -1.0, 1.0));
  }
  return std::asin(std::clamp(std::sin(phi1) / K, -1.0, 1.0));
}

// Longitude range of a segment running eastward (x > 0), westward (x < 0) or along a
// meridian (x = 0); a bound at +-pi takes the sign of the other bound.
void longitude_range(double* west, double* east, double x, double lam1, double lam2, bool zero_dlam, bool same_lam) {
  if (west == nullptr && east == nullptr) return;
  double w, e;
  if (x > 0.0) {
    w = lam1, e = lam2;
  } else if (x < 0.0) {
    w = lam2, e = lam1;
  } else if (!zero_dlam || same_lam) {
    w = std::min(lam1, lam2), e = std::max(lam1, lam2);
  } else {
    w = e = QO_PI;
  }
  if (at_straight_angle(w) && !qo_zero(e) && (w >= 0.0) != (e >= 0.0)) w = -w;
  if (at_straight_angle(e) && !qo_zero(w) && (e >= 0.0) != (w >= 0.0)) e = -e;
  put(west, w), put(east, e);
}

}  // namespace

extern "C" int qo_geodesic_extent_and_inflection(double* phi_min, double* phi_max, double* lam_west,
                                                 double* lam_east, double* inflection, double e2, double lam1,
                                                 double phi1, double lam2, double phi2) {
  qo_lam_phi_reduction(&lam1, &phi1);
  qo_lam_phi_reduction(&lam2, &phi2);
  const double dlam = qo_delta(lam2 - lam1);
  bool same_lam = qo_eq(lam1, lam2);
  const bool zero_dlam = qo_zero(dlam);
  const bool pole1 = at_pole(phi1), pole2 = at_pole(phi2);
  const double nan = qo_double_nan();

  if ((qo_eq(phi1, phi2) && (pole1 || zero_dlam)) || (pole1 && pole2)) {
    if (zero_dlam && !same_lam) lam1 = lam2 = QO_PI, same_lam = true;  // -pi and pi
    const double lam = same_lam ? lam1 : 0.0;
    if (qo_eq(phi1, phi2) && (pole1 || zero_dlam)) {  // a point
      put(phi_min, phi1), put(phi_max, phi1), put(lam_west, lam), put(lam_east, lam), put(inflection, nan);
      return 0;
    }
    put(phi_min, -QO_PI_2), put(phi_max, QO_PI_2);  // opposite poles
    put(lam_west, lam), put(lam_east, lam), put(inflection, lam);
    return phi2 >= 0.0 ? 1 : -1;
  }
  if (pole1 || pole2) {  // the meridian of the other point
    const double lam = pole1 ? lam2 : lam1;
    put(phi_min, std::min(phi1, phi2)), put(phi_max, std::max(phi1, phi2));
    put(lam_west, lam), put(lam_east, lam), put(inflection, lam);
    return (pole1 ? phi1 : phi2) >= 0.0 ? 1 : -1;
  }

  double az12 = 0.0, az21 = 0.0;
  qo_geodesic_distance(nullptr, &az12, &az21, 6378137.0, e2, lam1, phi1, lam2, phi2);
  const double c1 = qo_cos(az12);          // northward heading at point 1
  const double c2 = qo_cos(az21 + QO_PI);  // northward heading at point 2
  const double x = qo_sin(az12) * qo_cos(qo_phi_to_eta(e2, phi1));  // Clairaut's constant
  longitude_range(lam_west, lam_east, x, lam1, lam2, zero_dlam, same_lam);

  if (c1 * c2 > 0.0) {  // both ends head the same way: no vertex between them
    put(phi_min, std::min(phi1, phi2)), put(phi_max, std::max(phi1, phi2)), put(inflection, nan);
    return 0;
  }
  double s, v;
  if (c1 != 0.0 && c2 != 0.0) {
    s = c1 > 0.0 ? 1.0 : -1.0;
    v = qo_eta_to_phi(e2, s * std::acos(std::fabs(x)));
  } else if (c2 == 0.0) {
    s = c1 >= 0.0 ? 1.0 : -1.0, v = phi2;
  } else {
    s = c2 > 0.0 ? -1.0 : 1.0, v = phi1;
  }
  put(phi_max, s > 0.0 ? v : std::max(phi1, phi2));
  put(phi_min, s > 0.0 ? std::min(phi1, phi2) : v);
  if (inflection != nullptr) {
    if (c1 == 0.0) {
      *inflection = qo_delta(lam1);
    } else if (c2 == 0.0) {
      *inflection = qo_delta(lam2);
    } else {
      // Longitude from point 1 to the vertex (psi = pi/2) along the line.
      const double w = std::sqrt(1.0 - e2 * x * x);
      const double G = sign_of(c1) * std::sqrt(1.0 - x * x) / w;
      const double m = G * G;
      const double psi1 = std::asin(std::clamp(std::sin(phi1) / G, -1.0, 1.0));
      const double bracket =
          m == 1.0 ? 0.0 : qo_iellint3amp(m, QO_PI_2, m * e2) - qo_iellint3amp(m, psi1, m * e2);
      *inflection = qo_delta(lam1 + (1.0 - e2) * x / w * bracket);
    }
  }
  return static_cast<int>(s);
}

extern "C" void qo_geodesic_equator_intersect(double* lam_x, double* dist, double* az1x, double* azx1, double a,
                                              double e2, double lam1, double phi1, double az) {
  if (lam_x == nullptr && dist == nullptr && az1x == nullptr && azx1 == nullptr) return;
  if (qo_sphere(e2)) {
    qo_great_circle_equator_intersect(lam_x, dist, az1x, azx1, a, lam1, phi1, az);
    return;
  }
  const double lam = qo_delta(lam1);
  const double alpha = qo_delta(az);
  if (qo_zero(phi1)) {
    put(lam_x, lam), put(dist, 0.0), put(az1x, 0.0), put(azx1, 0.0);
    return;
  }
  if (at_pole(phi1)) {
    const bool north = phi1 >= 0.0;
    put(lam_x, pole_azimuth(north, alpha)), put(dist, qo_q90(a, e2));
    put(az1x, alpha), put(azx1, north ? 0.0 : QO_PI);
    return;
  }
  if (qo_zero(alpha) || at_straight_angle(alpha)) {  // along the meridian
    put(lam_x, lam), put(dist, std::fabs(qo_q(a, e2, phi1)));
    put(az1x, phi1 >= 0.0 ? QO_PI : 0.0), put(azx1, phi1 >= 0.0 ? 0.0 : QO_PI);
    return;
  }
  const double u1 = qo_phi_to_eta(e2, phi1);
  if (at_right_angle(alpha)) {  // point 1 is the vertex
    const double H = sign_of(alpha) * std::fabs(std::cos(u1));
    const double w = std::sqrt(1.0 - e2 * H * H);
    const double K = std::sqrt((1.0 - H * H) / (w * w));
    const double psi1 = psi_of(phi1, K);
    const double L0 = qo_iellint3amp(K * K, psi1, K * K * e2);
    put(lam_x, qo_delta(lam + std::fabs(H * (1.0 - e2) / w * L0) * sign_of(alpha)));
    put(dist, a * std::fabs((1.0 - e2) / w * qo_iellint3amp(K * K * e2, psi1, K * K * e2)));
    put(az1x, alpha), put(azx1, (QO_PI_2 - u1) * (alpha <= 0.0 ? 1.0 : -1.0));
    return;
  }
  const double x = std::sin(alpha) * std::cos(u1);
  const double w = std::sqrt(1.0 - e2 * x * x);
  double K = std::sqrt((1.0 - x * x) / (w * w));
  if (std::fabs(alpha) > QO_PI_2) K = -K;  // heading south
  const double psi1 = psi_of(phi1, K);
  const double lon = std::fabs(x * (1.0 - e2) / w * qo_iellint3amp(K * K, psi1, K * K * e2));
  put(lam_x, qo_delta(lam - lon * sign_of(psi1) * sign_of(x)));
  put(dist, a * std::fabs((1.0 - e2) / w * qo_iellint3amp(K * K * e2, psi1, K * K * e2)));
  // psi1 > 0: the line leaves the equator along alpha, so the crossing lies behind point 1.
  put(az1x, psi1 > 0.0 ? qo_delta(alpha + QO_PI) : alpha);
  if (azx1 != nullptr) {
    const double xs = sign_of(psi1) * x;
    *azx1 = u1 < 0.0 ? QO_PI * sign_of(xs) - std::asin(xs) : std::asin(xs);
  }
}

extern "C" void qo_geodesic_longitude_intersect(double* phi_x, double* dist, double* az1x, double* azx1,
                                                double a, double e2, double lam1, double phi1, double az,
                                                double lam_m) {
  if (phi_x == nullptr && dist == nullptr && az1x == nullptr && azx1 == nullptr) return;
  if (qo_sphere(e2)) {
    qo_great_circle_longitude_intersect(phi_x, dist, az1x, azx1, a, lam1, phi1, az, lam_m);
    return;
  }
  const double dlam = qo_delta(lam_m - lam1);
  double alpha = qo_delta(az);
  if ((alpha >= 0.0) != (dlam >= 0.0)) alpha = qo_delta(alpha + QO_PI);  // head toward lam_m
  if (qo_zero(dlam) || at_pole(phi1)) {
    put(phi_x, phi1), put(dist, 0.0), put(az1x, 0.0), put(azx1, 0.0);
    return;
  }
  if (qo_zero(alpha) || at_straight_angle(alpha)) {  // a meridian meets lam_m at the pole
    const bool north = phi1 >= 0.0;
    put(phi_x, north ? QO_PI_2 : -QO_PI_2);
    put(dist, qo_q90(a, e2) - std::fabs(qo_q(a, e2, phi1)));
    put(az1x, north ? 0.0 : QO_PI), put(azx1, pole_azimuth(north, qo_delta(lam1)));
    return;
  }
  if (qo_zero(phi1) && at_right_angle(alpha)) {  // along the equator
    put(phi_x, 0.0), put(dist, std::fabs(dlam) * a);
    put(az1x, dlam >= 0.0 ? QO_PI_2 : -QO_PI_2), put(azx1, dlam <= 0.0 ? QO_PI_2 : -QO_PI_2);
    return;
  }
  const double x = std::sin(alpha) * std::cos(qo_phi_to_eta(e2, phi1));
  const double w = std::sqrt(1.0 - e2 * x * x);
  double G = std::sqrt((1.0 - x * x) / (w * w));
  if (std::fabs(alpha) > QO_PI_2) G = -G;
  const double n = G * G, m = G * G * e2;
  const double psi1 = std::asin(std::clamp(std::sin(phi1) / G, -1.0, 1.0));
  // Solve Pi(G^2; psi | G^2 e2) = M for psi by Newton's method; the derivative of Pi in psi
  // is 1 / ((1 - n sin^2 psi) sqrt(1 - m sin^2 psi)).
  const double M = qo_iellint3amp(n, psi1, m) + dlam / (x * (1.0 - e2) / w);
  double psi = M >= 0.0 ? QO_PI_2 : -QO_PI_2;
  for (int pass = 0; pass < kMeridianNewtonPasses; ++pass) {
    const double s2 = std::sin(psi) * std::sin(psi);
    const double step = (qo_iellint3amp(n, psi, m) - M) * (1.0 - n * s2) * std::sqrt(1.0 - m * s2);
    psi -= step;
    if (std::fabs(psi) > QO_TWO_PI) psi = std::fmod(psi, QO_TWO_PI);
    if (step == 0.0 || std::fabs(step) <= QO_EPS52) break;
  }
  const double phi = std::asin(std::clamp(std::sin(psi) * G, -1.0, 1.0));
  put(phi_x, phi);
  put(dist, std::fabs(a * (1.0 - e2) / w * (qo_iellint3amp(m, psi, m) - qo_iellint3amp(m, psi1, m))));
  put(az1x, alpha);
  if (azx1 != nullptr) qo_geodesic_distance(nullptr, nullptr, azx1, a, e2, lam1, phi1, lam_m, phi);
}
