// Guarded sine, cosine and tangent, clamped inverse functions and the half-angle tangents.
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Checks that the trigonometric wrappers return exact values at the angles where rounding of pi
// would leave a tiny residue or a huge finite number, and agree with the standard functions
// elsewhere. The qo_sin and qo_cos tests cover several guarded points, the _eps forms fewer, with
// a tolerance given by the caller. The later tests cover arguments slightly outside the domain of
// the inverse functions, the half-angle tangents at the poles and the inverse hyperbolic
// functions.
const double kInf = std::numeric_limits<double>::infinity();

struct Exact {
  double angle, value;
};

TEST(Trig, GuardedCosineIsExactAtQuarterTurns) {
  // Angles beyond half a turn are reduced first, so 1.5 pi and 2.5 pi meet the same guard as a
  // quarter turn. 1e-15 past pi/2 is still within tolerance and gives 0.
  const Exact cases[] = {{QO_PI_2, 0.0},         {-QO_PI_2, 0.0},   {1.5 * QO_PI, 0.0},
                         {QO_PI_2 + 1e-15, 0.0}, {2.5 * QO_PI, 0.0}, {QO_PI, -1.0},
                         {-QO_PI, -1.0},         {0.0, 1.0}};
  for (const auto &c : cases) EXPECT_EQ(qo_cos(c.angle), c.value) << c.angle;
  EXPECT_EQ(qo_cos(1.0), std::cos(1.0));
}

TEST(Trig, GuardedSineIsExactAtQuarterTurns) {
  const Exact cases[] = {{QO_PI_2, 1.0}, {-QO_PI_2, -1.0}, {QO_PI, 0.0},
                         {-QO_PI, 0.0},  {QO_TWO_PI, 0.0}, {1.5 * QO_PI, -1.0}};
  for (const auto &c : cases) EXPECT_EQ(qo_sin(c.angle), c.value) << c.angle;
  EXPECT_EQ(qo_sin(-0.5), std::sin(-0.5));
}

TEST(Trig, EpsVariantsGuardOnlyTheirOwnPoint) {
  // The sine form guards a half turn and the cosine form a quarter turn; elsewhere they must match
  // the standard function exactly.
  EXPECT_EQ(qo_sin_eps(QO_PI_2, QO_EPS52), std::sin(QO_PI_2));
  EXPECT_EQ(qo_cos_eps(QO_PI, QO_EPS52), std::cos(QO_PI));
  EXPECT_EQ(qo_sin_eps(QO_PI, QO_EPS52), 0.0);
  EXPECT_EQ(qo_cos_eps(-QO_PI_2, QO_EPS52), 0.0);
  EXPECT_EQ(qo_tan_eps(QO_PI / 4, QO_EPS52), 1.0);
  EXPECT_EQ(qo_tan_eps(-QO_PI / 4, QO_EPS52), -1.0);
  // The tangent has two guarded magnitudes: pi/4 gives exactly 1 and pi/2 gives infinity, both
  // with the sign of the angle.
  EXPECT_EQ(qo_tan_eps(QO_PI_2, QO_EPS52), kInf);
  EXPECT_EQ(qo_tan_eps(-QO_PI_2, QO_EPS52), -kInf);
  EXPECT_DOUBLE_EQ(qo_tan_eps(0.3, QO_EPS52), std::tan(0.3));
}

// The guarded sine and cosine answer, bit for bit, what the comparison with the guarded point
// followed by the plain function answers, on both sides of the magnitudes below which the
// comparison is left out, for the tolerances the projections pass and a coarse one.
TEST(Trig, EpsVariantsEqualTheComparisonThenThePlainFunction) {
  // 1.5 and 3.0 appear together with their next larger doubles, so a shortcut that switches at
  // either value is tried on both sides.
  const double angles[] = {0.0, -0.0, 1e-300, 0.7, -1.2, 1.5, -1.5, std::nextafter(1.5, 2.0), QO_PI_2,
                           -QO_PI_2, QO_PI_2 - 1e-15, QO_PI_2 + 3e-16, 2.5, 3.0, -3.0, std::nextafter(3.0, 4.0),
                           QO_PI, -QO_PI, QO_PI - 1e-15, 4.0, -7.0, 10.0};
  for (const double eps : {QO_EPS52, QO_EPS, 1e-10, 0.0199, 0.05}) {
    for (const double x : angles) {
      const double r = qo_delta(x), a = std::fabs(r);
      // -0.0 counts as positive, so its sine has to come out as +0.0; the memcmp below would
      // notice the other sign.
      const double sign = (r < 0.0 || std::isnan(r)) ? -1.0 : 1.0;
      const double want_cos = qo_eq_eps(a, QO_PI_2, eps) ? 0.0 : std::cos(a);
      // Sine is odd, so the sign is put back after working on the magnitude: -7 reduces to about
      // -0.717 and gives -sin(0.717). The guarded result is a plain +0.0 for -pi as well.
      const double want_sin = qo_eq_eps(a, QO_PI, eps) ? 0.0 : sign * std::sin(a);
      const double got_cos = qo_cos_eps(x, eps), got_sin = qo_sin_eps(x, eps);
      EXPECT_EQ(std::memcmp(&got_cos, &want_cos, sizeof got_cos), 0) << x << " " << eps;
      EXPECT_EQ(std::memcmp(&got_sin, &want_sin, sizeof got_sin), 0) << x << " " << eps;
    }
  }
}

TEST(Trig, InverseSineAndCosineClampOnlyWithinTolerance) {
  EXPECT_EQ(qo_asin(1.0 + 1e-15), QO_PI_2);
  EXPECT_EQ(qo_asin(-1.0 - 1e-15), -QO_PI_2);
  // An excess of 1e-15 is taken as rounding and clamped, but 1e-13 is a real domain error and must
  // stay NaN.
  EXPECT_TRUE(std::isnan(qo_asin(1.0 + 1e-13)));
  EXPECT_EQ(qo_acos(-1.0 - 1e-15), QO_PI);
  EXPECT_EQ(qo_acos(1.0 + 1e-15), 0.0);
  EXPECT_TRUE(std::isnan(qo_acos(1.0 + 1e-13)));
}

TEST(Trig, HalfAngleTangentsAtThePoles) {
  // This is the cosine of the double nearest pi/2, which is not quite zero. With the flags off,
  // the pole therefore gives the finite 2/c, about 3.3e16, or its reciprocal c/2.
  const double c = 6.123233995736766e-17;
  EXPECT_EQ(qo_tan_pid4_plus_phid2(1, 1, QO_PI_2), kInf);
  EXPECT_EQ(qo_tan_pid4_plus_phid2(1, 1, -QO_PI_2), 0.0);
  EXPECT_EQ(qo_tan_pid4_plus_phid2(0, 0, QO_PI_2), 1.0 / (c / 2.0));
  EXPECT_EQ(qo_tan_pid4_plus_phid2(0, 0, -QO_PI_2), c / 2.0);
  EXPECT_EQ(qo_tan_pid4_plus_phid2(1, 1, 0.0), 1.0);
  // The true tangent is negative past the pole; the guarded form holds at infinity instead.
  EXPECT_EQ(qo_tan_pid4_plus_phid2(1, 1, 2.0), kInf);  // beyond the pole
  EXPECT_EQ(qo_tan_pid4_minus_phid2(1, 1, QO_PI_2), 0.0);
  EXPECT_EQ(qo_tan_pid4_minus_phid2(1, 1, -QO_PI_2), kInf);
  // Only the flag of the pole concerned matters.
  EXPECT_EQ(qo_tan_pid4_plus_phid2(1, 0, QO_PI_2), kInf);
  // The first flag governs the pole at +pi/2 and the second the one at -pi/2.
  EXPECT_EQ(qo_tan_pid4_plus_phid2(0, 1, -QO_PI_2), 0.0);
  for (double phi : {-1.2, -0.4, 0.3, 1.0, 1.5}) {
    // The allowance is relative because the tangent grows towards the pole: at 1.5 it is about 28,
    // which allows about 8.5e-14.
    EXPECT_NEAR(qo_tan_pid4_plus_phid2(1, 1, phi), std::tan(QO_PI / 4 + phi / 2),
                3e-15 * std::tan(QO_PI / 4 + phi / 2))
        << phi;
    EXPECT_NEAR(qo_tan_pid4_minus_phid2(1, 1, phi), std::tan(QO_PI / 4 - phi / 2),
                3e-15 * std::tan(QO_PI / 4 - phi / 2))
        << phi;
  }
}

TEST(Trig, InverseHyperbolicClosedForms) {
  // The ends of the domain give signed infinities, while arguments outside it give NaN.
  EXPECT_EQ(qo_atanh(1.0), kInf);
  EXPECT_EQ(qo_atanh(-1.0), -kInf);
  EXPECT_TRUE(std::isnan(qo_atanh(1.5)));
  EXPECT_TRUE(std::isnan(qo_acosh(0.5)));
  EXPECT_NEAR(qo_atanh(0.5), std::atanh(0.5), 1e-15);
  EXPECT_NEAR(qo_asinh(2.0), std::asinh(2.0), 1e-15);
  EXPECT_NEAR(qo_acosh(3.0), std::acosh(3.0), 1e-15);
}

}  // namespace
