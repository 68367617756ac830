// Tests of the line-type dispatchers and the common densification: codes outside 0..3 are
// the geodesic, the point count and spacing rules, the re-centring of longitudes, and the
// points themselves, each solved from point 1 along the line's start azimuth.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "crs/geodesic/qo_math_linetype.h"

namespace {

constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = kF * (2.0 - kF);
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

TEST(LineTypeDispatch, UnknownCodesAreTheGeodesic) {
  for (int code : {7, -1, 4, INT_MIN}) {
    double s = 0, a1 = 0, a2 = 0, gs = 0, g1 = 0, g2 = 0;
    qo_geodetic_distance(&s, &a1, &a2, code, kA, kE2, 0.1, 0.2, 1.3, 0.6);
    qo_geodesic_distance(&gs, &g1, &g2, kA, kE2, 0.1, 0.2, 1.3, 0.6);
    EXPECT_EQ(s, gs); EXPECT_EQ(a1, g1); EXPECT_EQ(a2, g2);
    double l = 0, p = 0, gl = 0, gp = 0;
    qo_geodetic_coordinate(&l, &p, code, kA, kE2, 0.1, 0.2, 2e6, 0.6);
    qo_geodesic_coordinate(&gl, &gp, kA, kE2, 0.1, 0.2, 2e6, 0.6);
    EXPECT_EQ(l, gl); EXPECT_EQ(p, gp);
    double e[5], ge[5];
    EXPECT_EQ(qo_geodetic_extent_and_inflection(&e[0], &e[1], &e[2], &e[3], &e[4], code, kE2, 0, 0.2, 2.6, 0.3),
              qo_geodesic_extent_and_inflection(&ge[0], &ge[1], &ge[2], &ge[3], &ge[4], kE2, 0, 0.2, 2.6, 0.3));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e[i], ge[i]);
  }
}

TEST(LineTypeDispatch, EachCodeReachesItsLineType) {
  double s[4];
  for (int code = 0; code < 4; ++code) qo_geodetic_distance(&s[code], nullptr, nullptr, code, kA, kE2, 0.1, 0.7, 1.3, 0.9);
  double t[4];
  qo_geodesic_distance(&t[0], nullptr, nullptr, kA, kE2, 0.1, 0.7, 1.3, 0.9);
  qo_loxodrome_distance(&t[1], nullptr, nullptr, kA, kE2, 0.1, 0.7, 1.3, 0.9);
  qo_great_elliptic_distance(&t[2], nullptr, nullptr, kA, kE2, 0.1, 0.7, 1.3, 0.9);
  qo_normal_section_distance(&t[3], nullptr, nullptr, kA, kE2, 0.1, 0.7, 1.3, 0.9);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s[i], t[i]);
  EXPECT_LT(t[0], t[3]); EXPECT_LT(t[0], t[2]); EXPECT_LT(t[0], t[1]);  // the geodesic is shortest
}

// The end of a meridian segment of the given length from (0.3, 0.2) northward along the
// loxodrome (a meridian is a rhumb line), so that lengths are exact to rounding.
double meridian_end(double length) {
  double lam = 0, phi = 0;
  qo_loxodrome_coordinate(&lam, &phi, kA, kE2, 0.3, 0.2, length, 0.0);
  return phi;
}

TEST(Densify, CountsAndSpacing) {
  std::vector<double> pts(2 * 20, -9.0);
  const double end = meridian_end(999.999);
  EXPECT_EQ(qo_loxodrome_densify_segment(pts.data(), 20, kA, kE2, 0.3, 0.2, 0.3, end, 100.0), 11);
  EXPECT_EQ(qo_loxodrome_densify_segment(pts.data(), 20, kA, kE2, 0.3, 0.2, 0.3, meridian_end(1000.5), 100.0), 12);
  for (int i = 1; i < 11; ++i) {
    double s = 0;
    qo_loxodrome_distance(&s, nullptr, nullptr, kA, kE2, 0.3, 0.2, pts[2 * i], pts[2 * i + 1]);
    EXPECT_NEAR(s, 100.0 * i, 1e-6);
  }
  // Too small an array: -n, nothing written.
  std::vector<double> small(2 * 10, -9.0);
  EXPECT_EQ(qo_loxodrome_densify_segment(small.data(), 10, kA, kE2, 0.3, 0.2, 0.3, end, 100.0), -11);
  for (double v : small) EXPECT_EQ(v, -9.0);
  // No spacing: the capacity, evenly spread.
  std::vector<double> five(2 * 5);
  EXPECT_EQ(qo_loxodrome_densify_segment(five.data(), 5, kA, kE2, 0.3, 0.2, 0.3, end, 0.0), 5);
  double s = 0;
  qo_loxodrome_distance(&s, nullptr, nullptr, kA, kE2, 0.3, 0.2, five[4], five[5]);
  EXPECT_NEAR(s, 999.999 / 2.0, 1e-6);
  // Zero length, a capacity below 2, a count beyond an int.
  EXPECT_EQ(qo_geodesic_densify_segment(pts.data(), 20, kA, kE2, 0.3, 0.2, 0.3, 0.2, 100.0), 0);
  EXPECT_EQ(qo_geodesic_densify_segment(pts.data(), 1, kA, kE2, 0.3, 0.2, 0.5, 0.4, 100.0), 0);
  EXPECT_LT(qo_geodesic_densify_segment(small.data(), 10, kA, kE2, 0.3, 0.2, 0.5, 0.4, 1e-300), 0);
  for (double v : small) EXPECT_EQ(v, -9.0);
}

TEST(Densify, EndPointsAndPointsOnTheLine) {
  std::vector<double> pts(2 * 200);
  const double lam1 = 0.4 + 2.0 * kPi, lam2 = -2.0, phi1 = 0.3, phi2 = -0.5;
  for (int code = 0; code < 4; ++code) {
    SCOPED_TRACE(code);
    const int n = qo_geodetic_densify_segment(pts.data(), 200, code, kA, kE2, lam1, phi1, lam2, phi2, 1e5);
    ASSERT_GT(n, 2);
    EXPECT_NEAR(pts[0], 0.4, 1e-15);
    EXPECT_EQ(pts[2 * (n - 1)], -2.0); EXPECT_EQ(pts[2 * (n - 1) + 1], phi2);
    // Interior points lie on the line: from each, the line goes on to point 2 with the
    // distance that remains.
    double total = 0;
    qo_geodetic_distance(&total, nullptr, nullptr, code, kA, kE2, 0.4, phi1, lam2, phi2);
    double s = 0;
    qo_geodetic_distance(&s, nullptr, nullptr, code, kA, kE2, 0.4, phi1, pts[2 * (n / 2)], pts[2 * (n / 2) + 1]);
    EXPECT_NEAR(s, 1e5 * (n / 2), 1e-3);
    if (code != 3) {  // the normal section through point 1 is not the one through a later point
      qo_geodetic_distance(&s, nullptr, nullptr, code, kA, kE2, pts[2 * (n / 2)], pts[2 * (n / 2) + 1], lam2, phi2);
      EXPECT_NEAR(s, total - 1e5 * (n / 2), 1e-3);
    }
  }
}

TEST(Densify, RecentresLongitudes) {
  std::vector<double> pts(2 * 100);
  const int n = qo_geodesic_densify_segment_center(pts.data(), 100, kA, kE2, -179 * kDeg, 10 * kDeg, 179 * kDeg,
                                                   12 * kDeg, 20000.0, kPi);
  ASSERT_GT(n, 2);
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(pts[2 * i], 0.0);
    EXPECT_LE(pts[2 * i], 2.0 * kPi);
  }
  EXPECT_NEAR(pts[0], 181 * kDeg, 1e-14);
  EXPECT_NEAR(pts[2 * (n - 1)], 179 * kDeg, 1e-14);
  // The forwarding entry points insert their codes.
  std::vector<double> a(2 * 50), b(2 * 50);
  EXPECT_EQ(qo_great_elliptic_densify_segment_center(a.data(), 50, kA, kE2, 0.1, 0.2, 0.5, 0.6, 1e4, 1.0),
            qo_geodetic_densify_segment_center(b.data(), 50, 2, kA, kE2, 0.1, 0.2, 0.5, 0.6, 1e4, 1.0));
  EXPECT_EQ(a, b);
  EXPECT_EQ(qo_normal_section_densify_segment(a.data(), 50, kA, kE2, 0.1, 0.2, 0.5, 0.6, 1e4),
            qo_geodetic_densify_segment(b.data(), 50, 3, kA, kE2, 0.1, 0.2, 0.5, 0.6, 1e4));
  EXPECT_EQ(a, b);
}

}  // namespace
