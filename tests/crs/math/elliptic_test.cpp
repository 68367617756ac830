// Carlson integrals, complete and incomplete elliptic integrals and Jacobi functions,
// checked against GeographicLib's EllipticFunction, plus the singular and undefined cases
// and the guarded Carlson loops on arguments that never meet the stop test.
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_tolerance.h"

#include <GeographicLib/EllipticFunction.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using GeographicLib::EllipticFunction;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The bound is relative, so an expected 0 demands exactly 0, as for the incomplete integrals at
// phi = 0. A NaN result fails, because its comparison is false.
void expect_rel(double got, double want, double tol, const char *what, double arg) {
  EXPECT_LE(std::fabs(got - want), tol * std::fabs(want)) << what << " at " << arg << ": " << got
                                                          << " vs " << want;
}

TEST(Carlson, AgreeWithReferenceIntegrals) {
  // The fourth column is positive in each row and serves as the last argument of RD, RJ and RC,
  // where a zero would make the integral diverge. The third may be 0, as in the first row, and
  // goes only to RF and RJ.
  const double args[][4] = {{1, 2, 0, 3}, {0.5, 1, 3, 0.25}, {2, 3, 4, 5}, {0, 1e-3, 1, 2}};
  for (const auto &a : args) {
    expect_rel(qo_rf(a[0], a[1], a[2]), EllipticFunction::RF(a[0], a[1], a[2]), 1e-14, "RF", a[0]);
    expect_rel(qo_rd(a[0], a[1], a[3]), EllipticFunction::RD(a[0], a[1], a[3]), 1e-14, "RD", a[0]);
    expect_rel(qo_rj(a[0], a[1], a[2], a[3]), EllipticFunction::RJ(a[0], a[1], a[2], a[3]), 1e-14,
               "RJ", a[0]);
    expect_rel(qo_rc(a[0], a[3]), EllipticFunction::RC(a[0], a[3]), 1e-14, "RC", a[0]);
  }
  // RC(0, y) = pi / (2 sqrt(y)), and sqrt(0.25) = 0.5 leaves exactly pi.
  expect_rel(qo_rc(0.0, 0.25), QO_PI, 1e-15, "RC", 0.25);
}

TEST(Carlson, LoopsTerminateWithNaNOutsideTheirDomain) {
  // NaN, infinite and negative arguments never meet the stop test of the duplication
  // loop; neither do two zero arguments (a divergent integral). All answer NaN.
  EXPECT_TRUE(std::isnan(qo_rf(kNaN, 1, 1)));
  EXPECT_TRUE(std::isnan(qo_rf(kInf, 1, 1)));
  EXPECT_TRUE(std::isnan(qo_rf(-1, 1, 1)));
  EXPECT_TRUE(std::isnan(qo_rf(0, 0, 1)));
  EXPECT_TRUE(std::isnan(qo_rd(1, 1, 0)));
  EXPECT_TRUE(std::isnan(qo_rd(1, kNaN, 1)));
  EXPECT_TRUE(std::isnan(qo_rc(1, -1)));
  EXPECT_TRUE(std::isnan(qo_rc(kInf, 1)));
  EXPECT_TRUE(std::isnan(qo_rj(1, 1, 1, -1)));
  EXPECT_TRUE(std::isnan(qo_rj(1, 1, kNaN, 1)));
  // And through the integrals built on them.
  EXPECT_TRUE(std::isnan(qo_ellint1(kNaN)));
  EXPECT_TRUE(std::isnan(qo_iellint2amp(kNaN, 0.5)));
  EXPECT_TRUE(std::isnan(qo_iellint2amp(0.5, kNaN)));
  EXPECT_TRUE(std::isnan(qo_iellint1amp(kInf, 0.5)));
  EXPECT_TRUE(std::isnan(qo_ellint3(2.0, 0.5)));  // principal value: NaN, but it terminates
}

// The caller seeds entry 0 of the three arrays with 1, sqrt(1 - m) and sqrt(m), and the result is
// the index of the last step. As m nears 1 the second seed shrinks, to 0.001 for m = 0.999999, and
// more steps are needed before the means meet.
TEST(Agm, StepCountsOfTheDescendingSequence) {
  const struct {
    double m;
    int steps;
  } cases[] = {{0.5, 5}, {0.9, 6}, {0.999999, 7}};
  for (const auto &c : cases) {
    double a[50], b[50], cc[50];
    a[0] = 1.0;
    b[0] = std::sqrt(1.0 - c.m);
    cc[0] = std::sqrt(c.m);
    EXPECT_EQ(qo_agm(a, b, cc, 50), c.steps) << c.m;
  }
  // Seeds this far apart cannot meet in two steps. The last argument is the array capacity, so 3
  // must give index 2 and 1 must give index 0, with no write past the end.
  double a[3] = {1, 0, 0}, b[3] = {1e-300, 0, 0}, cc[3] = {1, 0, 0};
  EXPECT_EQ(qo_agm(a, b, cc, 3), 2);  // no convergence: the last index
  EXPECT_EQ(qo_agm(a, b, cc, 1), 0);
}

TEST(Elliptic, CompleteIntegralsAgreeWithReference) {
  // The parameter is m, the square of the modulus, which is also what the reference constructor
  // takes. The list covers negative values, the circular case 0 and the steep rise of K towards 1.
  for (double m : {-2.0, -0.5, 0.0, 0.1, 0.0066943799901413165, 0.5, 0.9, 0.999999}) {
    EllipticFunction ref(m);
    expect_rel(qo_ellint1(m), ref.K(), 1e-14, "K", m);
    expect_rel(qo_ellint2(m), ref.E(), 1e-14, "E", m);
    expect_rel(qo_elliptic1_complete(m), ref.K(), 1e-14, "K", m);
    expect_rel(qo_elliptic2_complete(m), ref.E(), 1e-14, "E", m);
    for (double n : {-3.0, -0.5, 0.3, 0.9}) {
      EllipticFunction ref3(m, n);
      expect_rel(qo_ellint3(n, m), ref3.Pi(), 1e-14, "Pi", n);
      expect_rel(qo_elliptic3_complete(n, m), ref3.Pi(), 1e-14, "Pi", n);
    }
  }
}

TEST(Elliptic, CompleteIntegralsAtAndBeyondOne) {
  EXPECT_EQ(qo_ellint1(0.0), QO_PI_2);
  EXPECT_EQ(qo_ellint2(0.0), QO_PI_2);
  EXPECT_EQ(qo_ellint1(1.0), kInf);
  EXPECT_EQ(qo_ellint2(1.0), 1.0);
  // This is the next double above 1. It must count as 1, so that a parameter pushed over by
  // rounding gives infinity and not NaN, while 1.1 is really outside the domain.
  EXPECT_EQ(qo_ellint1(1.0000000000000002), kInf);
  EXPECT_TRUE(std::isnan(qo_ellint1(1.1)));
  EXPECT_TRUE(std::isnan(qo_ellint2(1.1)));
  // With n = 0 the third kind is the first kind, and the equality is exact.
  EXPECT_EQ(qo_ellint3(0.0, 0.5), qo_ellint1(0.5));
  EXPECT_EQ(qo_ellint3(1.0, 0.5), kInf);
  EXPECT_TRUE(std::isnan(qo_ellint3(2.0, -1.0)));
}

TEST(Elliptic, IncompleteIntegralsAgreeWithReferenceOverSeveralQuarterPeriods) {
  for (double m : {-1.0, 0.0, 0.0066943799901413165, 0.5, 0.9}) {
    for (double n : {-2.0, 0.4}) {
      EllipticFunction ref(m, n);
      // The amplitudes reach past five quarter periods, 8.0 being about 5.09 times pi/2, so the
      // reduction to the first quarter and the multiples of the complete integral added back are
      // tested. Negative values cover the odd symmetry.
      for (double phi : {0.0, 0.2, 1.0, QO_PI_2, 2.0, 3.5, 5.0, 8.0, -0.7, -4.0}) {
        expect_rel(qo_iellint1amp(phi, m), ref.F(phi), 1e-14, "F", phi);
        expect_rel(qo_iellint2amp(phi, m), ref.E(phi), 1e-14, "E", phi);
        expect_rel(qo_iellint3amp(n, phi, m), ref.Pi(phi), 1e-14, "Pi", phi);
      }
    }
  }
  EXPECT_EQ(qo_elliptic1(0.7, 0.3), qo_iellint1amp(0.7, 0.3));
  EXPECT_EQ(qo_elliptic2(0.7, 0.3), qo_iellint2amp(0.7, 0.3));
  EXPECT_EQ(qo_elliptic3(0.2, 0.7, 0.3), qo_iellint3amp(0.2, 0.7, 0.3));
}

TEST(Elliptic, IncompleteIntegralsAtSingularParameters) {
  // For m = 1 the first kind is atanh(sin phi): about 0.8814 at pi/4, infinite with the sign of
  // phi at a quarter turn, and NaN beyond it.
  EXPECT_NEAR(qo_iellint1amp(QO_PI / 4, 1.0), std::atanh(std::sin(QO_PI / 4)), 1e-15);
  EXPECT_EQ(qo_iellint1amp(QO_PI_2, 1.0), kInf);
  EXPECT_EQ(qo_iellint1amp(-QO_PI_2, 1.0), -kInf);
  EXPECT_TRUE(std::isnan(qo_iellint1amp(2.0, 1.0)));
  EXPECT_TRUE(std::isnan(qo_iellint1amp(0.1, 2.0)));
  // For m above 1 a zero amplitude still gives exactly 0, while 0.1 gives NaN; the second kind
  // behaves in the same way.
  EXPECT_EQ(qo_iellint1amp(0.0, 2.0), 0.0);
  EXPECT_TRUE(std::isnan(qo_iellint2amp(0.1, 2.0)));
  EXPECT_EQ(qo_iellint2amp(0.0, 2.0), 0.0);
  // Pi with n = 1 is singular at the quarter period; n > 1 beyond 1/sqrt(n) is undefined.
  EXPECT_EQ(qo_iellint3amp(1.0, QO_PI_2, 0.5), kInf);
  // For n = 4 the limit is sin phi = 0.5, an amplitude of pi/6, and 1.0 lies beyond it.
  EXPECT_TRUE(std::isnan(qo_iellint3amp(4.0, 1.0, 0.5)));
  // Past the quarter turn with m = 1 the third kind is infinite, whereas the first kind at the
  // same amplitude is NaN.
  EXPECT_EQ(qo_iellint3amp(0.5, 2.0, 1.0), kInf);
  EXPECT_EQ(qo_iellint3amp(0.0, 0.4, 0.3), qo_iellint1amp(0.4, 0.3));
}

TEST(Elliptic, CharacteristicOneAndAboveOneUseTheClosedReductions) {
  // Pi(1; phi | m) and Pi(n > 1; phi | m) against direct Carlson evaluation.
  for (double m : {0.2, 0.7}) {
    for (double n : {1.0, 1.5, 3.0}) {
      for (double phi : {0.1, 0.4, -0.5}) {
        double s = std::sin(phi), s2 = s * s;
        // The formula below holds only before the pole at n sin^2 phi = 1. The largest product
        // here, for n = 3 and phi = 0.5, is about 0.69, so the listed cases all run.
        if (s2 * n >= 1.0) continue;
        double want = s * qo_rf(1 - s2, 1 - m * s2, 1) +
                      n / 3 * s * s2 * EllipticFunction::RJ(1 - s2, 1 - m * s2, 1, 1 - n * s2);
        expect_rel(qo_iellint3amp(n, phi, m), want, 1e-13, "Pi n>=1", phi);
      }
    }
  }
}

TEST(Jacobi, FunctionsAgreeWithReferenceAndIdentities) {
  for (double m : {0.0066943799901413165, 0.3, 0.5, 0.9, 0.999999}) {
    EllipticFunction ref(m);
    for (double u : {-3.0, -0.4, 0.0, 0.25, 1.0, 2.5, 6.0}) {
      double sn, cn, dn;
      ref.sncndn(u, sn, cn, dn);
      // The bounds are absolute because sn is 0 at u = 0 and cn also passes through zero.
      EXPECT_NEAR(qo_sn(u, m), sn, 2e-15) << m << " " << u;
      EXPECT_NEAR(qo_cn(u, m), cn, 2e-15) << m << " " << u;
      EXPECT_NEAR(qo_dn(u, m), dn, 2e-15) << m << " " << u;
      double s = qo_sn(u, m), c = qo_cn(u, m), d = qo_dn(u, m);
      EXPECT_NEAR(s * s + c * c, 1.0, 2e-15);
      EXPECT_NEAR(d * d + m * s * s, 1.0, 2e-15);
    }
  }
  // For m = 0 the functions become circular, and for m = 1 hyperbolic.
  EXPECT_EQ(qo_sn(0.7, 0.0), std::sin(0.7));
  EXPECT_EQ(qo_dn(0.7, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(qo_cn(0.7, 1.0), 1.0 / std::cosh(0.7));
  EXPECT_DOUBLE_EQ(qo_sn(0.7, 1.0), std::tanh(0.7));
  // Reciprocal parameter: sn(u | m) = sqrt(1/m) sn(sqrt(m) u | 1/m).
  EXPECT_NEAR(qo_sn(0.3, 4.0), 0.5 * qo_sn(0.6, 0.25), 1e-16);
  // Under the reciprocal parameter cn and dn change places. Here sqrt(4) * 0.3 = 0.6 and 1/4 =
  // 0.25.
  EXPECT_NEAR(qo_cn(0.3, 4.0), qo_dn(0.6, 0.25), 1e-16);
}

TEST(Jacobi, AmplitudeInvertsTheFirstKindThroughSeveralQuarterPeriods) {
  for (double m : {0.0, 0.3, 0.9}) {
    double previous = -kInf;
    for (double phi = -7.0; phi <= 7.0; phi += 0.37) {
      double am = qo_iellint1(qo_iellint1amp(phi, m), m);
      EXPECT_NEAR(am, phi, 5e-15 * (1 + std::fabs(phi))) << m << " " << phi;
      // The amplitude has to rise strictly with phi, so a slip by a period at a quarter boundary
      // is caught. Starting from minus infinity lets the first value pass.
      EXPECT_GT(am, previous);
      previous = am;
    }
    // The forms taking an argument u must equal the amplitude forms at am(u), here recovered from
    // F(1.2).
    EXPECT_NEAR(qo_iellint2(qo_iellint1amp(1.2, m), m), qo_iellint2amp(1.2, m), 1e-14);
    EXPECT_NEAR(qo_iellint3(0.3, qo_iellint1amp(1.2, m), m), qo_iellint3amp(0.3, 1.2, m), 1e-14);
  }
}

}  // namespace
