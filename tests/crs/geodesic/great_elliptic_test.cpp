// Tests of the great ellipse: inverse problem against an independent integration of the
// central plane section, direct problem as its inverse, the meridian and equator cases
// against GeographicLib and closed forms, continuation over the poles, and the extent.
#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_ellipsoid.h"
#include "section_oracle.h"

namespace {

constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = kF * (2.0 - kF);
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

double az_diff(double a, double b) { return std::fabs(std::remainder(a - b, 2.0 * kPi)); }

const double kLines[][4] = {{10, 40, 50, 60},   {-30, -20, 100, 35},  {170, 10, -150, -45}, {0, 80, 100, 70},
                            {5, 1, 95, -2},     {-60, -70, 50, -65},  {20, 30, 20.5, 30.2}, {0, 45, 179, -44}};

TEST(GreatEllipse, InverseMatchesTheCentralSection) {
  for (const auto& l : kLines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
    double s = 0, a1 = 0, a2 = 0;
    qo_great_elliptic_distance(&s, &a1, &a2, kA, kE2, l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg);
    const auto ref = section_oracle::solve(kE2, {0, 0, 0}, l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg);
    EXPECT_NEAR(s, ref.length * kA, 1e-6);
    EXPECT_LT(az_diff(a1, ref.az12), 1e-11);
    EXPECT_LT(az_diff(a2, ref.az21), 1e-11);
    // Exchanging the points keeps the distance and exchanges the azimuths.
    double t = 0, b1 = 0, b2 = 0;
    qo_great_elliptic_distance(&t, &b1, &b2, kA, kE2, l[2] * kDeg, l[3] * kDeg, l[0] * kDeg, l[1] * kDeg);
    EXPECT_NEAR(t, s, 1e-6); EXPECT_LT(az_diff(b1, a2), 1e-12); EXPECT_LT(az_diff(b2, a1), 1e-12);
  }
}

TEST(GreatEllipse, DirectInvertsTheInverse) {
  for (const auto& l : kLines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
    double s = 0, a1 = 0, lam = 0, phi = 0;
    qo_great_elliptic_distance(&s, &a1, nullptr, kA, kE2, l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg);
    qo_great_elliptic_coordinate(&lam, &phi, kA, kE2, l[0] * kDeg, l[1] * kDeg, s, a1);
    EXPECT_LT(az_diff(lam, l[2] * kDeg), 1e-12);
    EXPECT_NEAR(phi, l[3] * kDeg, 1e-12);
    // A negative distance runs the other way.
    double lb = 0, pb = 0, lc = 0, pc = 0;
    qo_great_elliptic_coordinate(&lb, &pb, kA, kE2, l[0] * kDeg, l[1] * kDeg, -s / 3, a1);
    qo_great_elliptic_coordinate(&lc, &pc, kA, kE2, l[0] * kDeg, l[1] * kDeg, s / 3, a1 + kPi);
    EXPECT_NEAR(lb, lc, 1e-13); EXPECT_NEAR(pb, pc, 1e-13);
  }
  double lam = 0, phi = 0;  // a distance zero within tolerance returns the input as given
  qo_great_elliptic_coordinate(&lam, &phi, kA, kE2, 4.0, 2.0, 1e-16, 0.3);
  EXPECT_EQ(lam, 4.0); EXPECT_EQ(phi, 2.0);
}

TEST(GreatEllipse, MeridiansEquatorAndAntipodes) {
  const GeographicLib::Geodesic g(kA, kF);
  const double q90 = qo_q90(kA, kE2);
  double s = 0, a1 = 0, a2 = 0;
  // A pole and another point: the meridian arc, whatever the pole's longitude.
  qo_great_elliptic_distance(&s, &a1, &a2, kA, kE2, 2.0, kPi / 2, 0.3, 0.4);
  double gs = 0;
  g.Inverse(90, 0.3 / kDeg, 0.4 / kDeg, 0.3 / kDeg, gs);
  EXPECT_NEAR(s, gs, 1e-6);
  // On the equator: a |dlam|, azimuths +-pi/2.
  qo_great_elliptic_distance(&s, &a1, &a2, kA, kE2, 0.1, 0.0, 1.1, 0.0);
  EXPECT_NEAR(s, kA, 1e-8); EXPECT_EQ(a1, kPi / 2); EXPECT_EQ(a2, -kPi / 2);
  // Antipodes, on the equator too, and opposite poles: half the meridian ellipse.
  for (const auto& p : {std::initializer_list<double>{0.3, 0.4, 0.3 + kPi, -0.4}, {0.2, 0.0, 0.2 - kPi, 0.0},
                        {0.0, kPi / 2, 0.7, -kPi / 2}}) {
    const double* v = p.begin();
    qo_great_elliptic_distance(&s, nullptr, nullptr, kA, kE2, v[0], v[1], v[2], v[3]);
    EXPECT_NEAR(s, 2.0 * q90, 1e-8);
  }
}

TEST(GreatEllipse, FromAPoleAlongTheMeridianAndOverTheOtherPole) {
  const double q90 = qo_q90(kA, kE2);
  double lam = 0, phi = 0;
  qo_great_elliptic_coordinate(&lam, &phi, kA, kE2, 0.0, kPi / 2, q90, 0.5);
  EXPECT_NEAR(lam, kPi - 0.5, 1e-15); EXPECT_NEAR(phi, 0.0, 1e-12);
  qo_great_elliptic_coordinate(&lam, &phi, kA, kE2, 0.0, kPi / 2, 3.0 * q90, 0.5);  // past the south pole
  EXPECT_NEAR(lam, -0.5, 1e-15); EXPECT_NEAR(phi, 0.0, 1e-12);
  qo_great_elliptic_coordinate(&lam, &phi, kA, kE2, 0.0, kPi / 2, 4.0 * q90 + 1000.0, 0.5);  // round once
  EXPECT_NEAR(lam, kPi - 0.5, 1e-15); EXPECT_NEAR(phi, qo_mu_to_phi(kE2, kPi / 2 - 1000.0 / q90 * kPi / 2), 1e-12);
}

TEST(GreatEllipse, SphereIsTheGreatCircle) {
  double s = 0, a1 = 0, a2 = 0, t = 0, b1 = 0, b2 = 0;
  qo_great_elliptic_distance(&s, &a1, &a2, 6371000.0, 0.0, 0.1, 0.2, 2.0, -0.4);
  qo_great_circle_distance(&t, &b1, &b2, 6371000.0, 0.1, 0.2, 2.0, -0.4);
  EXPECT_EQ(s, t); EXPECT_EQ(a1, b1); EXPECT_EQ(a2, b2);
}

TEST(GreatEllipse, Extent) {
  double lo = 0, hi = 0, w = 0, e = 0, v = 0;
  // Both ends head north: no vertex.
  EXPECT_EQ(qo_great_elliptic_extent_and_inflection(&lo, &hi, &w, &e, &v, kE2, 0.0, 0.1, 0.5, 0.4), 0);
  EXPECT_EQ(lo, 0.1); EXPECT_EQ(hi, 0.4); EXPECT_TRUE(std::isnan(v));
  // Over a northern vertex: the section's highest geocentric latitude is its inclination.
  EXPECT_EQ(qo_great_elliptic_extent_and_inflection(&lo, &hi, &w, &e, &v, kE2, 0.0, 0.3, 2.5, 0.2), 1);
  // The vertex of the great circle through the geocentric directions (Napier's rules).
  const double p1 = qo_phi_to_phig(kE2, 0.3), p2 = qo_phi_to_phig(kE2, 0.2);
  double az = 0;
  qo_great_circle_distance(nullptr, &az, nullptr, 1.0, 0.0, p1, 2.5, p2);
  const double psi_v = std::acos(std::fabs(std::sin(az) * std::cos(p1)));
  const double lam_v = std::atan2(std::cos(az), std::sin(az) * std::sin(p1));
  EXPECT_NEAR(hi, qo_phig_to_phi(kE2, psi_v), 1e-12);
  EXPECT_NEAR(v, lam_v, 1e-12);
  EXPECT_EQ(lo, 0.2);
  // Point 1 heading due east and falling: point 1 is the vertex, the same both ways round.
  double lam2 = 0, phi2 = 0;
  qo_great_elliptic_coordinate(&lam2, &phi2, kA, kE2, 0.2, 0.5, 2e6, kPi / 2);
  EXPECT_EQ(qo_great_elliptic_extent_and_inflection(&lo, &hi, &w, &e, &v, kE2, 0.2, 0.5, lam2, phi2), 1);
  EXPECT_NEAR(hi, 0.5, 1e-12);
  EXPECT_EQ(qo_great_elliptic_extent_and_inflection(&lo, &hi, &w, &e, &v, kE2, lam2, phi2, 0.2, 0.5), 1);
  EXPECT_NEAR(hi, 0.5, 1e-12);
}

}  // namespace
