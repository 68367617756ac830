// Tolerance rule, derived comparisons, scalar helpers and angle normalisation.
#include "crs/math/qo_tolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Pins down the tolerance comparisons, scalar helpers and angle reductions that other code builds
// on, down to the sign of zero and the handling of NaN. The comparison tests come first, since the
// orderings are defined through tolerant equality. The angle tests then work up from reduction
// into [-pi, pi], to reduction about a centre, to a longitude and latitude pair. The in-range
// reduction is also compared bit for bit with a plain fmod version kept in the test.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kDeg = QO_PI / 180.0;

struct EqCase {
  double a, b;
  int eq;
};

// The accepted gap grows with the operands: near zero it lies between 3e-15 and 4e-15, at 1e6
// between 1e-9 and 1e-8. A finite value equals infinity here, while NaN equals nothing, not even
// itself.
TEST(Tolerance, EqualityBoundIsAbsoluteNearZeroAndRelativeForLargeValues) {
  const EqCase cases[] = {
      {0.0, 3e-15, 1},       {0.0, 4e-15, 0},         {1e6, 1e6 + 1e-9, 1},
      {1e6, 1e6 + 1e-8, 0},  {0.0, -0.0, 1},          {kNaN, 1.0, 0},
      {kNaN, kNaN, 0},       {5.0, kInf, 1},          {kInf, -1.0, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(qo_eq(c.a, c.b), c.eq) << c.a << " " << c.b;
    // qo_ne must be the exact complement of qo_eq, so it answers 1 for NaN.
    EXPECT_EQ(qo_ne(c.a, c.b), 1 - c.eq) << c.a << " " << c.b;
  }
  EXPECT_EQ(qo_eq_eps(0.0, 1e-3, 1e-3), 1);
  EXPECT_EQ(qo_eq_eps(0.0, 2e-3, 1e-3), 0);
}

TEST(Tolerance, OrderingsTreatValuesWithinToleranceAsEqual) {
  // A value within the tolerance of b is neither lt nor gt b.
  EXPECT_EQ(qo_lt(1.0, 1.0 + 1e-15), 0);
  EXPECT_EQ(qo_gt(1.0 + 1e-15, 1.0), 0);
  EXPECT_EQ(qo_le(1.0 + 1e-15, 1.0), 1);
  EXPECT_EQ(qo_ge(1.0, 1.0 + 1e-15), 1);
  EXPECT_EQ(qo_lt(1.0, 1.1), 1);
  EXPECT_EQ(qo_gt(1.1, 1.0), 1);
  EXPECT_EQ(qo_le(1.1, 1.0), 0);
  // 5 is not less than infinity because the two already count as equal.
  EXPECT_EQ(qo_lt(5.0, kInf), 0);
  // NaN: every "true within tolerance" test is false, its negation true.
  EXPECT_EQ(qo_le(kNaN, 1.0), 0);
  EXPECT_EQ(qo_ge(kNaN, 1.0), 0);
  // With NaN, lt and gt answer 1 because they behave as the negations of ge and le, so a caller
  // cannot use them to filter NaN out.
  EXPECT_EQ(qo_lt(kNaN, 1.0), 1);
  EXPECT_EQ(qo_gt(kNaN, 1.0), 1);
  EXPECT_EQ(qo_lt_eps(1.0, 1.5, 1.0), 0);
  EXPECT_EQ(qo_gt_eps(1.5, 1.0, 1.0), 0);
}

TEST(Tolerance, ZeroAndSphereTests) {
  EXPECT_EQ(qo_zero(3e-15), 1);
  EXPECT_EQ(qo_zero(-3e-15), 1);
  EXPECT_EQ(qo_zero(4e-15), 0);
  EXPECT_EQ(qo_zero(kNaN), 0);
  EXPECT_EQ(qo_zero_eps(0.5, 0.5), 1);
  EXPECT_EQ(qo_sphere(0.0), 1);
  // The sphere test is strict: a value of exactly QO_EPS already counts as an ellipsoid.
  EXPECT_EQ(qo_sphere(QO_EPS), 0);
  EXPECT_EQ(qo_sphere(kNaN), 0);
}

TEST(Tolerance, ScalarHelpers) {
  EXPECT_TRUE(std::signbit(qo_abs(-0.0)));  // -0.0 is returned unchanged
  EXPECT_EQ(qo_abs(-2.5), 2.5);
  EXPECT_EQ(qo_sgn(-3.0, -0.0), 3.0);
  EXPECT_EQ(qo_sgn(3.0, -1.0), -3.0);
  // The sign comes from a "second operand >= 0" style test: -0.0 passes and gives plus, NaN fails
  // and gives minus.
  EXPECT_EQ(qo_sgn(3.0, kNaN), -3.0);
  // A comparison with NaN is false and the second operand is then returned, so the result depends
  // on the argument order: NaN first gives 1.0, NaN second gives NaN.
  EXPECT_EQ(qo_min(kNaN, 1.0), 1.0);
  EXPECT_EQ(qo_max(kNaN, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(qo_min(1.0, kNaN)));
  EXPECT_TRUE(std::isnan(qo_max(1.0, kNaN)));
  EXPECT_TRUE(std::signbit(qo_min(0.0, -0.0)));  // ties give the second operand
  // The parts are added with their own signs, so a negative angle needs negative minutes too: -10
  // - 30/60 = -10.5, but -10 + 30/60 = -9.5.
  EXPECT_DOUBLE_EQ(qo_dd(-10.0, -30.0, 0.0), -10.5);
  EXPECT_DOUBLE_EQ(qo_dd(-10.0, 30.0, 0.0), -9.5);
  EXPECT_DOUBLE_EQ(qo_dd(10.0, 30.0, 36.0), 10.51);
  EXPECT_DOUBLE_EQ(qo_centsec_to_sec(10000.0), 3240.0);
  EXPECT_NEAR(qo_murad_to_sec(1e6), 180.0 * 3600.0 / QO_PI, 1e-9);
  EXPECT_DOUBLE_EQ(qo_rad_to_deg(qo_deg_to_rad(123.25)), 123.25);
}

TEST(Tolerance, DeltaKeepsBothEndsOfTheRange) {
  const struct {
    double in, out;
  } cases[] = {
      {1.5 * QO_PI, -QO_PI_2}, {QO_PI, QO_PI},     {-QO_PI, -QO_PI}, {QO_TWO_PI, 0.0},
      {-1.5 * QO_PI, QO_PI_2}, {7.0, 7.0 - QO_TWO_PI}, {0.25, 0.25},
  };
  for (const auto &c : cases) EXPECT_NEAR(qo_delta(c.in), c.out, 1e-15) << c.in;
  // Exact equality here, because a half turn must not flip to the other end of the range.
  EXPECT_EQ(qo_delta(QO_PI), QO_PI);
  EXPECT_EQ(qo_delta(-QO_PI), -QO_PI);
}

// The remainder formula, step by step, against which the answer is compared bit for bit.
double delta_by_remainder(double angle) {
  // fmod is exact and keeps the sign of the dividend, so r lies strictly between -2 pi and 2 pi
  // and one added or subtracted turn is enough.
  const double r = std::fmod(angle, QO_TWO_PI);
  // For -1.5 pi, r is below -pi and becomes pi/2. An input of -0.0 fails r < 0 and leaves through
  // the next line with its sign bit intact.
  if (r < 0.0) return r >= -QO_PI ? r : r + QO_TWO_PI;
  return r <= QO_PI ? r : r - QO_TWO_PI;
}

TEST(Tolerance, DeltaIsTheRemainderToTheBit) {
  // The neighbouring doubles of pi show on which side of the boundary the turn is applied.
  const double below_pi = std::nextafter(QO_PI, 0.0), above_pi = std::nextafter(QO_PI, 4.0);
  const double angles[] = {0.0,        -0.0,        1e-300,    -4.9e-324,   0.25,       -3.0,
                           QO_PI,      -QO_PI,      below_pi,  -below_pi,   above_pi,   -above_pi,
                           QO_PI_2,    QO_TWO_PI,   -QO_TWO_PI, 1.5 * QO_PI, -1.5 * QO_PI, 7.0,
                           -7.0,       1e6,         -1e6,      1e300,       above_pi + QO_TWO_PI};
  for (const double a : angles) {
    const double got = qo_delta(a), want = delta_by_remainder(a);
    // memcmp also tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << a << ": " << got << " " << want;
  }
  EXPECT_TRUE(std::isnan(qo_delta(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(qo_delta(std::numeric_limits<double>::infinity())));
}

TEST(Tolerance, DeltaCenterMovesByWholeTurns) {
  // The result is the equivalent angle within half a turn of the centre, not of zero: -179 + 360 =
  // 181, which is 2 degrees from 179.
  EXPECT_NEAR(qo_delta_center(-179.0 * kDeg, 179.0 * kDeg), 181.0 * kDeg, 1e-14);
  EXPECT_NEAR(qo_delta_center(179.0 * kDeg, -179.0 * kDeg), -181.0 * kDeg, 1e-14);
  EXPECT_NEAR(qo_delta_center(10.0 * kDeg, 0.0), 10.0 * kDeg, 1e-15);
  EXPECT_NEAR(qo_delta_center(350.0 * kDeg, 0.0), -10.0 * kDeg, 1e-14);
}

TEST(Tolerance, LamPhiReductionCarriesOverThePole) {
  // Both values are changed in place. Latitude 100 folds back to 80 on the opposite meridian, so
  // the longitude gains 180 degrees.
  double lam = 0.0, phi = 100.0 * kDeg;
  qo_lam_phi_reduction(&lam, &phi);
  EXPECT_NEAR(lam, QO_PI, 1e-15);
  EXPECT_NEAR(phi, 80.0 * kDeg, 1e-14);
  lam = 10.0 * kDeg;
  phi = -100.0 * kDeg;
  qo_lam_phi_reduction(&lam, &phi);
  // 10 + 180 = 190 is then brought into range as -170.
  EXPECT_NEAR(lam, -170.0 * kDeg, 1e-14);
  EXPECT_NEAR(phi, -80.0 * kDeg, 1e-14);
  lam = 370.0 * kDeg;
  phi = 45.0 * kDeg;
  qo_lam_phi_reduction(&lam, &phi);
  EXPECT_NEAR(lam, 10.0 * kDeg, 1e-14);
  EXPECT_NEAR(phi, 45.0 * kDeg, 1e-15);
}

}  // namespace
