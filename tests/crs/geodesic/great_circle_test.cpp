// Tests of the great circle on a sphere: closed-form distances and azimuths, the poles'
// meridian-naming azimuths, the agreement of the haversine and unit-vector forms, the direct
// problem, and the crossings with the equator and with a meridian, checked against the
// inverse problem from point 1 to the crossing they report.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "crs/geodesic/qo_math_linetype.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kR = 6371000.0;

double az_diff(double a, double b) { return std::fabs(std::remainder(a - b, 2.0 * kPi)); }

TEST(GreatCircle, ClosedFormLines) {
  struct Case {
    double lam1, phi1, lam2, phi2, s, az12, az21;
  };
  const Case cases[] = {
      {0.0, 0.0, kPi / 2, 0.0, kR * kPi / 2, kPi / 2, -kPi / 2},       // quarter equator
      {0.3, 0.0, 0.3, 0.5, kR * 0.5, 0.0, kPi},                        // up a meridian
      {0.3, 0.2, 0.3, 0.2, 0.0, 0.0, 0.0},                             // identical
      {0.3, kPi / 2, 1.2, kPi / 2, 0.0, 0.0, 0.0},                     // one pole
      {0.5, kPi / 2, 0.0, -kPi / 2, kR * kPi, kPi, 0.0},               // pole to pole along lambda2 = 0
      {0.5, -kPi / 2, 1.0, kPi / 2, kR * kPi, 1.0, kPi - 1.0},         // south pole to north pole
      {0.3, 0.4, 0.3 + kPi, -0.4, kR * kPi, 0.0, 0.0},                 // antipodes
      {0.0, kPi / 2, 1.0, 0.2, kR * (kPi / 2 - 0.2), kPi - 1.0, 0.0},  // from the north pole
      {1.0, 0.2, 0.0, -kPi / 2, kR * (kPi / 2 + 0.2), kPi, 1.0},       // into the south pole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lam1 << "," << c.phi1 << " -> " << c.lam2 << "," << c.phi2);
    double s = -1, a1 = -1, a2 = -1;
    qo_great_circle_distance(&s, &a1, &a2, kR, c.lam1, c.phi1, c.lam2, c.phi2);
    EXPECT_NEAR(s, c.s, 1e-8);
    EXPECT_LT(az_diff(a1, c.az12), 1e-14);
    EXPECT_LT(az_diff(a2, c.az21), 1e-14);
  }
}

TEST(GreatCircle, FoldsLatitudesAndLongitudes) {
  double s = 0, a1 = 0, a2 = 0, t = 0, b1 = 0, b2 = 0;
  const double d = kPi / 180;
  qo_great_circle_distance(&s, &a1, &a2, kR, 0.0, 100 * d, 0.3, 0.1);
  qo_great_circle_distance(&t, &b1, &b2, kR, kPi, 80 * d, 0.3, 0.1);
  EXPECT_DOUBLE_EQ(s, t); EXPECT_DOUBLE_EQ(a1, b1); EXPECT_DOUBLE_EQ(a2, b2);
  qo_great_circle_distance(&s, &a1, &a2, kR, 1.5 * kPi, 0.2, 0.3, 0.1);
  qo_great_circle_distance(&t, &b1, &b2, kR, -0.5 * kPi, 0.2, 0.3, 0.1);
  EXPECT_DOUBLE_EQ(s, t); EXPECT_DOUBLE_EQ(a1, b1); EXPECT_DOUBLE_EQ(a2, b2);
}

TEST(GreatCircle, VectorFormAgreesWithHaversineForm) {
  const double pts[][2] = {{0.0, 0.0}, {0.1, 0.7}, {-2.9, -0.3}, {3.0, 0.05}, {1.2, -1.4}, {-0.4, 1.5}, {2.0, 0.0}};
  for (const auto& p : pts)
    for (const auto& q : pts) {
      SCOPED_TRACE(testing::Message() << p[0] << "," << p[1] << " -> " << q[0] << "," << q[1]);
      double s = 0, a1 = 0, a2 = 0, t = 0, b1 = 0, b2 = 0;
      qo_great_circle_distance(&s, &a1, &a2, kR, p[0], p[1], q[0], q[1]);
      qo_great_circle_distance_by_vectors(&t, &b1, &b2, kR, p[0], p[1], q[0], q[1]);
      EXPECT_NEAR(s, t, 1e-6);
      if (s > 1.0) {
        EXPECT_LT(az_diff(a1, b1), 1e-9);
        EXPECT_LT(az_diff(a2, b2), 1e-9);
      }
    }
  // At a pole the vector form reports the latitude difference and fixed azimuths.
  double t = 0, b1 = 0, b2 = 0;
  qo_great_circle_distance_by_vectors(&t, &b1, &b2, 1.0, 0.4, kPi / 2, 1.0, 0.3);
  EXPECT_DOUBLE_EQ(t, kPi / 2 - 0.3);
  EXPECT_DOUBLE_EQ(b1, kPi - 1.0);
  EXPECT_EQ(b2, 0.0);
}

TEST(GreatCircle, DirectProblem) {
  double lam = 0, phi = 0;
  qo_great_circle_coordinate(&lam, &phi, kR, 0.0, 0.0, kR * kPi / 2, kPi / 2);
  EXPECT_NEAR(lam, kPi / 2, 1e-15); EXPECT_NEAR(phi, 0.0, 1e-15);
  qo_great_circle_coordinate(&lam, &phi, kR, 0.7, kPi / 2, kR * 0.5, 0.4);  // down meridian pi - 0.4
  EXPECT_NEAR(lam, kPi - 0.4, 1e-15); EXPECT_NEAR(phi, kPi / 2 - 0.5, 1e-15);
  qo_great_circle_coordinate(&lam, &phi, kR, 0.2, 0.0, 2.0 * kPi * kR, kPi / 2);  // a whole turn
  EXPECT_NEAR(lam, 0.2, 1e-12); EXPECT_NEAR(phi, 0.0, 1e-12);
  // Round trip with the inverse problem.
  double s = 0, a1 = 0;
  qo_great_circle_distance(&s, &a1, nullptr, kR, -0.5, 0.6, 2.1, -0.3);
  qo_great_circle_coordinate(&lam, &phi, kR, -0.5, 0.6, s, a1);
  EXPECT_NEAR(lam, 2.1, 1e-13); EXPECT_NEAR(phi, -0.3, 1e-13);
}

// The crossing's distance and azimuths agree with the inverse problem from point 1 to it.
void expect_consistent(double lam1, double phi1, double lam_x, double phi_x, double dist, double az1x,
                       double azx1) {
  double s = 0, a1 = 0, a2 = 0;
  qo_great_circle_distance(&s, &a1, &a2, kR, lam1, phi1, lam_x, phi_x);
  EXPECT_NEAR(dist, s, 1e-6);
  EXPECT_LT(az_diff(az1x, a1), 1e-10);
  EXPECT_LT(az_diff(azx1, a2), 1e-10);
}

TEST(GreatCircle, EquatorCrossing) {
  for (double az : {0.3, 1.0, 2.0, 2.9, -0.3, -2.5}) {
    for (double phi1 : {0.4, -0.7}) {
      SCOPED_TRACE(testing::Message() << "az " << az << " phi1 " << phi1);
      double lx = 0, d = 0, a1 = 0, a2 = 0;
      qo_great_circle_equator_intersect(&lx, &d, &a1, &a2, kR, 0.5, phi1, az);
      expect_consistent(0.5, phi1, lx, 0.0, d, a1, a2);
      // When az leads away from the equator the line is taken backwards.
      const bool away = (phi1 > 0) == (std::cos(az) > 0);
      EXPECT_LT(az_diff(a1, away ? az + kPi : az), 1e-15);
    }
  }
  double lx = 0, d = 0, a1 = 0, a2 = 0;
  qo_great_circle_equator_intersect(&lx, &d, &a1, &a2, kR, 0.5, kPi / 2, 0.4);  // from the north pole
  EXPECT_NEAR(lx, kPi - 0.4, 1e-15); EXPECT_NEAR(d, kR * kPi / 2, 1e-8); EXPECT_EQ(a2, 0.0);
  qo_great_circle_equator_intersect(&lx, &d, &a1, &a2, kR, 0.5, 0.0, 0.4);  // on the equator
  EXPECT_EQ(d, 0.0); EXPECT_EQ(lx, 0.5);
}

TEST(GreatCircle, MeridianCrossing) {
  for (double az : {0.3, 1.2, 2.0, -0.3, -2.5}) {
    SCOPED_TRACE(testing::Message() << "az " << az);
    double px = 0, d = 0, a1 = 0, a2 = 0;
    qo_great_circle_longitude_intersect(&px, &d, &a1, &a2, kR, 0.1, 0.4, az, 0.9);
    expect_consistent(0.1, 0.4, 0.9, px, d, a1, a2);
    EXPECT_GT(std::sin(a1), 0.0);  // turned toward the meridian to the east
  }
  double px = 0, d = 0, a1 = 0, a2 = 0;
  qo_great_circle_longitude_intersect(&px, &d, &a1, &a2, kR, 0.1, 0.0, -kPi / 2, 0.9);  // along the equator
  EXPECT_NEAR(d, 0.8 * kR, 1e-8); EXPECT_EQ(a1, kPi / 2); EXPECT_EQ(a2, -kPi / 2);
  qo_great_circle_longitude_intersect(&px, &d, &a1, &a2, kR, 0.1, 0.4, 0.0, 0.9);  // meridian: the pole
  EXPECT_EQ(px, kPi / 2); EXPECT_NEAR(d, kR * (kPi / 2 - 0.4), 1e-8);
  qo_great_circle_longitude_intersect(&px, &d, &a1, &a2, kR, 0.9, 0.4, 1.0, 0.9);  // on the meridian
  EXPECT_EQ(px, 0.4); EXPECT_EQ(d, 0.0);
}

TEST(GreatCircle, NullOutputsAreSkipped) {
  double az21 = 0.0, all = 0.0;
  qo_great_circle_distance(nullptr, nullptr, &az21, kR, 0.1, 0.2, 1.0, 0.5);
  qo_great_circle_distance(nullptr, nullptr, &all, kR, 0.1, 0.2, 1.0, 0.5);
  EXPECT_EQ(az21, all);
  qo_great_circle_distance(nullptr, nullptr, nullptr, kR, 0.1, 0.2, 1.0, 0.5);
  double phi = 0.0;
  qo_great_circle_coordinate(nullptr, &phi, kR, 0.1, 0.2, 1e6, 0.5);
  EXPECT_GT(phi, 0.2);
}

}  // namespace
