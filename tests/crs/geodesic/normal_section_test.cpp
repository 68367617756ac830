// Tests of the normal section against an independent integration of the plane section
// through the normal at point 1, its direct problem as the inverse of the inverse, its
// hand-overs to the great ellipse, and the revision of morvane, whose inverse takes points
// symmetric about the equator to the section ellipse itself (QUILLET_MORVANE_REVISION).
#include <gtest/gtest.h>

#include <cmath>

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

section_oracle::Result oracle(double lam1, double phi1, double lam2, double phi2) {
  const double zc = -kE2 * std::sin(phi1) / std::sqrt(1.0 - kE2 * std::sin(phi1) * std::sin(phi1));
  return section_oracle::solve(kE2, {0.0, 0.0, zc}, lam1, phi1, lam2, phi2);
}

const double kLines[][4] = {{10, 40, 50, 60},  {-30, -20, 100, 35}, {170, 10, -150, -45}, {0, 80, 100, 70},
                            {5, 1, 95, -2},    {20, 30, 20.5, 30.2}, {-60, -70, 50, -65},  {50, 60, 10, 40}};

TEST(NormalSection, InverseMatchesThePlaneSection) {
  for (const auto& l : kLines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
    double s = 0, a1 = 0, a2 = 0;
    qo_normal_section_distance(&s, &a1, &a2, kA, kE2, l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg);
    const auto ref = oracle(l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg);
    EXPECT_NEAR(s, ref.length * kA, 1e-6);
    EXPECT_LT(az_diff(a1, ref.az12), 1e-11);
    EXPECT_LT(az_diff(a2, ref.az21), 1e-9);
  }
  double s = 0, a1 = 0, a2 = 0;
  qo_normal_section_distance(&s, &a1, &a2, kA, kE2, 10 * kDeg, 40 * kDeg, 50 * kDeg, 60 * kDeg);
  EXPECT_NEAR(a1 / kDeg, 37.7, 0.05); EXPECT_NEAR(a2 / kDeg, -110.7, 0.05);
  // The reverse section is through the other normal: a slightly different curve.
  double t = 0;
  qo_normal_section_distance(&t, nullptr, nullptr, kA, kE2, 50 * kDeg, 60 * kDeg, 10 * kDeg, 40 * kDeg);
  EXPECT_GT(std::fabs(t - s), 1e-4);
  EXPECT_LT(std::fabs(t - s), 0.1);
}

TEST(NormalSection, DirectInvertsTheInverse) {
  for (const auto& l : kLines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
    double s = 0, a1 = 0, lam = 0, phi = 0;
    qo_normal_section_distance(&s, &a1, nullptr, kA, kE2, l[0] * kDeg, l[1] * kDeg, l[2] * kDeg, l[3] * kDeg);
    qo_normal_section_coordinate(&lam, &phi, kA, kE2, l[0] * kDeg, l[1] * kDeg, s, a1);
    EXPECT_LT(az_diff(lam, l[2] * kDeg), 1e-11);
    EXPECT_NEAR(phi, l[3] * kDeg, 1e-11);
    double lb = 0, pb = 0, lc = 0, pc = 0;
    qo_normal_section_coordinate(&lb, &pb, kA, kE2, l[0] * kDeg, l[1] * kDeg, -s / 2, a1);
    qo_normal_section_coordinate(&lc, &pc, kA, kE2, l[0] * kDeg, l[1] * kDeg, s / 2, a1 + kPi);
    EXPECT_NEAR(lb, lc, 1e-12); EXPECT_NEAR(pb, pc, 1e-12);
  }
  double lam = 0, phi = 0;
  qo_normal_section_coordinate(&lam, &phi, kA, kE2, 5.0, 2.0, 0.0, 0.3);
  EXPECT_EQ(lam, 5.0); EXPECT_EQ(phi, 2.0);
}

TEST(NormalSection, SpecialCases) {
  const double q90 = qo_q90(kA, kE2);
  double s = 0, a1 = 0, a2 = 0, gs = 0, g1 = 0, g2 = 0;
  qo_normal_section_distance(&s, &a1, &a2, kA, kE2, 0.0, kPi / 2, 0.3, -kPi / 2);
  EXPECT_NEAR(s, 2.0 * q90, 1e-8); EXPECT_NEAR(a1, kPi - 0.3, 1e-15); EXPECT_NEAR(a2, 0.3, 1e-15);
  qo_normal_section_distance(&s, &a1, &a2, kA, kE2, 0.2, 0.5, 0.2 + kPi, -0.5);
  EXPECT_NEAR(s, 2.0 * q90, 1e-8); EXPECT_EQ(a1, 0.0); EXPECT_EQ(a2, 0.0);
  qo_normal_section_distance(&s, &a1, &a2, kA, kE2, 0.2, 0.5, 0.2, 0.5);
  EXPECT_EQ(s, 0.0);
  // Point 1 on the equator, a pole, a meridian: the great ellipse.
  const double handed[][4] = {{0.1, 0.0, 1.0, 0.4}, {0.1, kPi / 2, 1.0, 0.4}, {0.1, 0.3, 0.1, 0.9}};
  for (const auto& h : handed) {
    qo_normal_section_distance(&s, &a1, &a2, kA, kE2, h[0], h[1], h[2], h[3]);
    qo_great_elliptic_distance(&gs, &g1, &g2, kA, kE2, h[0], h[1], h[2], h[3]);
    EXPECT_EQ(s, gs); EXPECT_EQ(a1, g1); EXPECT_EQ(a2, g2);
  }
  double lam = 0, phi = 0, gl = 0, gp = 0;
  qo_normal_section_coordinate(&lam, &phi, kA, kE2, 0.1, 0.0, 3e6, 0.7);
  qo_great_elliptic_coordinate(&gl, &gp, kA, kE2, 0.1, 0.0, 3e6, 0.7);
  EXPECT_EQ(lam, gl); EXPECT_EQ(phi, gp);
  // On a sphere, the great circle.
  qo_normal_section_distance(&s, &a1, &a2, 6371000.0, 0.0, 0.1, 0.2, 1.0, 0.5);
  qo_great_circle_distance(&gs, &g1, &g2, 6371000.0, 0.1, 0.2, 1.0, 0.5);
  EXPECT_EQ(s, gs); EXPECT_EQ(a1, g1); EXPECT_EQ(a2, g2);
  // No extent is computed.
  double out[5] = {0, 0, 0, 0, 0};
  EXPECT_EQ(qo_normal_section_extent_and_inflection(&out[0], &out[1], &out[2], &out[3], &out[4], kE2, 0, 0.1, 1, 0.2), 0);
  for (double v : out) EXPECT_TRUE(std::isnan(v));
}

TEST(NormalSection, PointsSymmetricAboutTheEquator) {
  // Two points on the equator, and two symmetric about it on one meridian: quillet hands them
  // to the great ellipse, morvane solves them on the section ellipse; both are the same curve.
  struct Case {
    double lam1, phi1, lam2, phi2, s;
  };
  const Case cases[] = {{0.1, 0.0, 1.2, 0.0, 1.1 * kA}, {0.2, 0.4, 0.2, -0.4, 2.0 * qo_q(kA, kE2, 0.4)}};
  for (const Case& c : cases) {
    double s = 0, a1 = 0, a2 = 0, gs = 0, g1 = 0, g2 = 0;
    qo_normal_section_distance(&s, &a1, &a2, kA, kE2, c.lam1, c.phi1, c.lam2, c.phi2);
    qo_great_elliptic_distance(&gs, &g1, &g2, kA, kE2, c.lam1, c.phi1, c.lam2, c.phi2);
    EXPECT_NEAR(s, c.s, 1e-6);
#ifdef QUILLET_MORVANE_REVISION
    EXPECT_LT(az_diff(a1, g1), 1e-9);
#else
    EXPECT_EQ(s, gs); EXPECT_EQ(a1, g1); EXPECT_EQ(a2, g2);
#endif
  }
}

}  // namespace
