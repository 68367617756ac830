// Tests of the loxodrome against GeographicLib's rhumb lines (exact to rounding), on the
// ellipsoid and on a sphere, with its pole, parallel and meridian cases and its extent.
#include <GeographicLib/Rhumb.hpp>
#include <gtest/gtest.h>

#include <cmath>

#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = kF * (2.0 - kF);
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

double az_diff(double a, double b) { return std::fabs(std::remainder(a - b, 2.0 * kPi)); }

const double kLines[][4] = {{10, 40, 50, 60},  {-30, -20, 100, 35}, {179, 10, -179, -45}, {0, 80, 100, 70},
                            {5, 1, 95, -2},    {20, 30, 20.5, 30.2}, {-100, -85, 60, 88}, {0, 0, 0.001, 0.001}};

TEST(Loxodrome, MatchesGeographicLibRhumb) {
  for (double e2 : {kE2, 0.0}) {
    const GeographicLib::Rhumb rh(kA, e2 == 0.0 ? 0.0 : kF);
    for (const auto& l : kLines) {
      SCOPED_TRACE(testing::Message() << "e2 " << e2 << " " << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
      double s = 0, a1 = 0, a2 = 0;
      qo_loxodrome_distance(&s, &a1, &a2, kA, e2, l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg);
      double gs = 0, gaz = 0;
      rh.Inverse(l[1], l[0], l[3], l[2], gs, gaz);
      EXPECT_NEAR(s, gs, 1e-6 + 1e-13 * gs);
      // atan2(dlam, dpsi): the difference of isometric latitudes loses digits on short lines.
      EXPECT_LT(az_diff(a1, gaz * kDeg), 1e-11);
      EXPECT_LT(az_diff(a2, gaz * kDeg + kPi), 1e-11);
      double lam = 0, phi = 0, glat = 0, glon = 0;
      qo_loxodrome_coordinate(&lam, &phi, kA, e2, l[0] * kDeg, l[1] * kDeg, s, a1);
      rh.Direct(l[1], l[0], gaz, gs, glat, glon);
      EXPECT_NEAR(phi, glat * kDeg, 1e-12);
      EXPECT_LT(az_diff(lam, glon * kDeg), 1e-11);
    }
  }
}

TEST(Loxodrome, PolesParallelsAndMeridians) {
  const double q90 = qo_q90(kA, kE2);
  struct Case {
    double e2, lam1, phi1, lam2, phi2, s, az12, az21;
  };
  const Case cases[] = {
      {kE2, 0.2, kPi / 2, 0.9, -kPi / 2, 2.0 * q90, kPi, 0.0},
      {kE2, 0.2, -kPi / 2, 0.9, kPi / 2, 2.0 * q90, 0.0, kPi},
      {0.0, 0.2, kPi / 2, 0.9, -kPi / 2, kPi * kA, kPi, 0.0},
      {kE2, 0.2, kPi / 2, 0.9, kPi / 2, 0.0, 0.0, 0.0},
      {kE2, 0.2, 0.5, 0.2, 0.5, 0.0, 0.0, 0.0},
      {kE2, 0.2, 0.3, 0.2, 0.6, qo_q(kA, kE2, 0.6) - qo_q(kA, kE2, 0.3), 0.0, kPi},
      {kE2, 0.0, kPi / 2, 1.0, 0.3, q90 - qo_q(kA, kE2, 0.3), kPi - 1.0, 0.0},
      {kE2, 1.0, 0.3, 0.0, -kPi / 2, q90 + qo_q(kA, kE2, 0.3), kPi, 1.0},
  };
  for (const Case& c : cases) {
    double s = -1, a1 = -1, a2 = -1;
    qo_loxodrome_distance(&s, &a1, &a2, kA, c.e2, c.lam1, c.phi1, c.lam2, c.phi2);
    EXPECT_NEAR(s, c.s, 1e-7) << c.lam1 << "," << c.phi1;
    EXPECT_NEAR(a1, c.az12, 1e-15);
    EXPECT_NEAR(a2, c.az21, 1e-15);
  }
  // Along a parallel across the antimeridian: eastward, N cos phi |dlam|.
  double s = 0, a1 = 0, a2 = 0;
  qo_loxodrome_distance(&s, &a1, &a2, kA, kE2, 179 * kDeg, 0.6, -179 * kDeg, 0.6);
  EXPECT_NEAR(s, qo_n(kA, kE2, 0.6) * std::cos(0.6) * 2 * kDeg, 1e-8);
  EXPECT_EQ(a1, kPi / 2); EXPECT_EQ(a2, -kPi / 2);
  // From the north pole the azimuth names the meridian; the direct problem returns to it.
  qo_loxodrome_distance(&s, &a1, nullptr, kA, kE2, 0.0, kPi / 2, 0.8, 0.1);
  double lam = 0, phi = 0;
  qo_loxodrome_coordinate(&lam, &phi, kA, kE2, 0.0, kPi / 2, s, a1);
  EXPECT_NEAR(lam, 0.8, 1e-15); EXPECT_NEAR(phi, 0.1, 1e-12);
  // More than half a meridian circle from a pole ends at the other pole.
  qo_loxodrome_coordinate(&lam, &phi, kA, kE2, 0.0, kPi / 2, 2.5 * q90, 0.3);
  EXPECT_EQ(phi, -kPi / 2);
  // Heading north-east past the pole stops there with a finite longitude.
  qo_loxodrome_coordinate(&lam, &phi, kA, kE2, 0.0, 1.4, 3e6, 0.5);
  EXPECT_EQ(phi, kPi / 2); EXPECT_TRUE(std::isfinite(lam));
  // A negative distance runs the other way.
  double lb = 0, pb = 0, lc = 0, pc = 0;
  qo_loxodrome_coordinate(&lb, &pb, kA, kE2, 0.4, 0.2, -1e6, 0.7);
  qo_loxodrome_coordinate(&lc, &pc, kA, kE2, 0.4, 0.2, 1e6, 0.7 - kPi);
  EXPECT_NEAR(lb, lc, 1e-14); EXPECT_NEAR(pb, pc, 1e-14);
}

TEST(Loxodrome, ExtentFromTheEndPoints) {
  double lo = 0, hi = 0, w = 0, e = 0, v = 0;
  EXPECT_EQ(qo_loxodrome_extent_and_inflection(&lo, &hi, &w, &e, &v, kE2, 0.5, 0.1, kPi, 0.3), 0);
  EXPECT_EQ(w, 0.5); EXPECT_EQ(e, kPi); EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(lo, 0.1); EXPECT_EQ(hi, 0.3);
  qo_loxodrome_extent_and_inflection(&lo, &hi, &w, &e, &v, kE2, 0.5, 0.1, -kPi, 0.3);
  EXPECT_EQ(w, 0.5); EXPECT_EQ(e, kPi);
  qo_loxodrome_extent_and_inflection(&lo, &hi, &w, &e, &v, kE2, kPi, 0.1, -0.5, 0.3);
  EXPECT_EQ(w, -kPi); EXPECT_EQ(e, -0.5);
  qo_loxodrome_extent_and_inflection(&lo, &hi, &w, &e, &v, kE2, 0.4, kPi / 2, 1.1, 0.3);  // a pole
  EXPECT_EQ(w, 1.1); EXPECT_EQ(e, 1.1);
}

}  // namespace
