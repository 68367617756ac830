// Conformal, authalic and rectifying latitudes, per call and through constants blocks,
// against GeographicLib's exact forms: WGS 84 in the series regime, e2 = 0.5 and 0.9 in
// the exact regime. Builds for both deliverables; the authalic forms differ in morvane
// (iteration on the latitude itself, no folding beyond the poles).
#include "crs/math/auxlat_series.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

using GeographicLib::Ellipsoid;

const double kWgs84F = 1.0 / 298.257223563;
const double kWgs84E2 = kWgs84F * (2.0 - kWgs84F);
const double kDeg = QO_PI / 180.0;

using Conv = double (*)(double, double);
using RefConv = double (Ellipsoid::*)(double) const;

struct Pair {
  const char *name;
  Conv forward, inverse;
  RefConv ref_forward, ref_inverse;
};

const Pair kPairs[] = {
    {"chi", qo_phi_to_chi, qo_chi_to_phi, &Ellipsoid::ConformalLatitude, &Ellipsoid::InverseConformalLatitude},
    {"beta", qo_phi_to_beta, qo_beta_to_phi, &Ellipsoid::AuthalicLatitude, &Ellipsoid::InverseAuthalicLatitude},
    {"mu", qo_phi_to_mu, qo_mu_to_phi, &Ellipsoid::RectifyingLatitude, &Ellipsoid::InverseRectifyingLatitude},
};

// Latitudes from pole to pole every quarter degree, and two just short of each pole.
std::vector<double> latitude_grid() {
  std::vector<double> grid;
  for (int i = -360; i <= 360; ++i) grid.push_back(i * 0.25);
  for (double d : {89.9, 89.99}) {
    grid.push_back(d);
    grid.push_back(-d);
  }
  return grid;
}

// Largest difference from the reference over the grid, within 89 degrees of the equator
// (near_poles false) or beyond (true).
double largest_difference(const Pair &p, double e2, bool inverse, bool near_poles = false) {
  Ellipsoid ref(1.0, 1.0 - std::sqrt(1.0 - e2));
  double worst = 0.0;
  for (double deg : latitude_grid()) {
    if ((std::fabs(deg) > 89.0) != near_poles) continue;
    double got = inverse ? p.inverse(e2, deg * kDeg) : p.forward(e2, deg * kDeg);
    double want = (ref.*(inverse ? p.ref_inverse : p.ref_forward))(deg) * kDeg;
    worst = std::max(worst, std::fabs(got - want));
  }
  return worst;
}

TEST(AuxiliaryLatitude, SeriesRegimeAgreesWithReferenceForWgs84) {
  for (const auto &p : kPairs) {
    EXPECT_LE(largest_difference(p, kWgs84E2, false), 1e-14) << p.name;
    EXPECT_LE(largest_difference(p, kWgs84E2, true), 1e-14) << p.name;
  }
}

TEST(AuxiliaryLatitude, SeriesRegimeAgreesWithReferenceNearThePoles) {
  for (const auto &p : kPairs) {
    EXPECT_LE(largest_difference(p, kWgs84E2, false, true), 1e-14) << p.name;
    EXPECT_LE(largest_difference(p, kWgs84E2, true, true), 1e-14) << p.name;
  }
}

TEST(AuxiliaryLatitude, ExactRegimeAgreesWithReference) {
  // Bounds are the largest differences measured here (printed), rounded up. The
  // iterations stop near 2^-48 of their step (chi inverse converges slowly for large e2);
  // within a degree of the poles the asin of the authalic forms and the sine-based
  // elliptic integrals of the rectifying forms lose accuracy.
  const struct {
    double e2;
    double away[3][2];  // chi, beta, mu; forward, inverse; |latitude| <= 89 degrees
    double near[3][2];  // the same beyond 89 degrees
  } cases[] = {
      {0.5, {{1e-15, 5e-15}, {6e-15, 1e-14}, {3e-15, 3e-15}}, {{1e-15, 1e-15}, {3e-13, 6e-13}, {3e-13, 1e-13}}},
      {0.9, {{2e-15, 4e-14}, {3e-14, 3e-14}, {3e-15, 2e-15}}, {{1e-15, 1e-15}, {1e-12, 3e-12}, {2e-13, 1e-13}}},
  };
  for (const auto &c : cases) {
    for (int i = 0; i < 3; ++i) {
      for (int near = 0; near < 2; ++near) {
        double fwd = largest_difference(kPairs[i], c.e2, false, near);
        double inv = largest_difference(kPairs[i], c.e2, true, near);
        std::printf("e2 %.1f %s %s: forward %.3g inverse %.3g rad\n", c.e2, kPairs[i].name,
                    near ? "beyond 89 deg" : "within 89 deg", fwd, inv);
        const double *bound = near ? c.near[i] : c.away[i];
        EXPECT_LE(fwd, bound[0]) << kPairs[i].name << " e2 " << c.e2 << " near " << near;
        EXPECT_LE(inv, bound[1]) << kPairs[i].name << " e2 " << c.e2 << " near " << near;
      }
    }
  }
}

TEST(AuxiliaryLatitude, SeriesAndExactFormsMeetAtTheSeriesLimit) {
  // Within 80 degrees; closer to the poles the exact authalic form loses accuracy in asin
  // (bounded against the reference above).
  const double below = std::nextafter(QO_E2_SERIES_LIMIT, 0.0);
  for (const auto &p : kPairs) {
    for (double deg = -80.0; deg <= 80.0; deg += 2.5) {
      double x = deg * kDeg;
      EXPECT_NEAR(p.forward(below, x), p.forward(QO_E2_SERIES_LIMIT, x), 6e-15) << p.name << " " << deg;
      EXPECT_NEAR(p.inverse(below, x), p.inverse(QO_E2_SERIES_LIMIT, x), 6e-15) << p.name << " " << deg;
    }
  }
}

TEST(AuxiliaryLatitude, IdentityAtZeroPolesAndForTheSphere) {
  for (const auto &p : kPairs) {
    for (double e2 : {kWgs84E2, 0.5}) {
      for (Conv f : {p.forward, p.inverse}) {
        EXPECT_EQ(f(e2, 0.0), 0.0);
        EXPECT_EQ(f(e2, QO_PI_2), QO_PI_2);
        EXPECT_EQ(f(e2, -QO_PI_2), -QO_PI_2);
        EXPECT_EQ(f(e2, QO_PI_2 - 1e-15), QO_PI_2 - 1e-15);  // within the tolerance of the pole
        EXPECT_EQ(f(0.0, 0.7), 0.7);
        EXPECT_TRUE(std::isnan(f(e2, std::numeric_limits<double>::quiet_NaN())));
      }
    }
  }
}

TEST(AuxiliaryLatitude, RoundTripsInTheExactRegime) {
  // Measured bounds (printed), over the grid with the points just short of the poles:
  // chi at e2 = 0.9 converges slowly and stops near 2^-48 of the step; beta and mu lose
  // accuracy within a degree of the poles (asin, and sines near 1 in the integrals).
  const struct {
    double e2;
    double bound[3];  // chi, beta, mu
  } cases[] = {{QO_E2_SERIES_LIMIT, {1e-15, 1e-12, 4e-13}}, {0.5, {5e-15, 4e-13, 1e-15}}, {0.9, {5e-14, 4e-13, 2e-15}}};
  for (const auto &c : cases) {
    for (int i = 0; i < 3; ++i) {
      double worst = 0.0;
      for (double deg : latitude_grid()) {
        double x = deg * kDeg;
        worst = std::max(worst, std::fabs(kPairs[i].inverse(c.e2, kPairs[i].forward(c.e2, x)) - x));
      }
      std::printf("round trip e2 %.3g %s: %.3g rad\n", c.e2, kPairs[i].name, worst);
      EXPECT_LE(worst, c.bound[i]) << kPairs[i].name << " " << c.e2;
    }
  }
}

TEST(AuxiliaryLatitude, AuthalicBeyondThePole) {
  const double e2 = 0.5;
#ifndef QUILLET_MORVANE_REVISION
  // Folded over the pole: beta(pi - x) = pi - beta(x), and whole turns are kept.
  EXPECT_NEAR(qo_phi_to_beta(e2, QO_PI - 0.3), QO_PI - qo_phi_to_beta(e2, 0.3), 1e-15);
  EXPECT_NEAR(qo_phi_to_beta(e2, QO_TWO_PI + 0.3), QO_TWO_PI + qo_phi_to_beta(e2, 0.3), 1e-14);
  EXPECT_NEAR(qo_beta_to_phi(e2, -QO_PI + 0.3), -QO_PI - qo_beta_to_phi(e2, -0.3), 1e-15);
  EXPECT_NEAR(qo_phi_to_beta(e2, 5.0), 5.0 + (qo_phi_to_beta(e2, 5.0 - QO_TWO_PI) - (5.0 - QO_TWO_PI)), 1e-14);
#else
  // Older routine: the sine of the input is used directly, so the result stays in range.
  EXPECT_NEAR(qo_phi_to_beta(e2, QO_PI - 0.3), qo_phi_to_beta(e2, 0.3), 1e-15);
  EXPECT_LE(std::fabs(qo_phi_to_beta(e2, 2.5)), QO_PI_2);
#endif
}

// Constants blocks.

using Filler = void (*)(double *, int, double);
using Reader = double (*)(const double *, double, double);

struct Kind {
  const char *name;
  Filler fill;
  Reader forward, inverse;
  Conv per_call_forward, per_call_inverse;
  int exact_count;  // constants written from index 14 on
};

const Kind kKinds[] = {
    {"chi", qo_chi_conformal_constants, qo_phi_to_chi_wconst, qo_chi_to_phi_wconst, qo_phi_to_chi, qo_chi_to_phi, 2},
#ifndef QUILLET_MORVANE_REVISION
    {"beta", qo_beta_authalic_constants, qo_phi_to_beta_wconst, qo_beta_to_phi_wconst, qo_phi_to_beta,
     qo_beta_to_phi, 3},
#else
    {"beta", qo_beta_authalic_constants, qo_phi_to_beta_wconst, qo_beta_to_phi_wconst, qo_phi_to_beta,
     qo_beta_to_phi, 4},  // e, 2e, K' and (1 - e2)/2
#endif
    {"mu", qo_mu_rectifying_constants, qo_phi_to_mu_wconst, qo_mu_to_phi_wconst, qo_phi_to_mu, qo_mu_to_phi, 3},
};

TEST(AuxSphere, BlockConversionsEqualThePerCallOnes) {
  for (const auto &k : kKinds) {
    for (double e2 : {kWgs84E2, 0.0067, 0.5, 0.9}) {
      qo_auxsphere_constants block;
      k.fill(block, 0, e2);
      for (double deg = -88.0; deg <= 88.0; deg += 8.0) {
        double x = deg * kDeg;
        EXPECT_NEAR(k.forward(block, e2, x), k.per_call_forward(e2, x), 1e-15) << k.name << " " << e2;
        EXPECT_NEAR(k.inverse(block, e2, x), k.per_call_inverse(e2, x), 1e-15) << k.name << " " << e2;
      }
    }
  }
}

TEST(AuxSphere, FlagsChooseWhatIsWritten) {
  const double kMark = -12345.0;
  for (const auto &k : kKinds) {
    auto written = [&](int flags, double e2, int index) {
      qo_auxsphere_constants block;
      std::fill(block, block + QO_AUXSPHERE_CONSTANTS_COUNT, kMark);
      k.fill(block, flags, e2);
      return block[index] != kMark;
    };
    for (int i = 0; i < 14 + k.exact_count; ++i) EXPECT_TRUE(written(0, 0.0067, i)) << k.name << " " << i;
    for (int i = 0; i < QO_AUXSPHERE_CONSTANTS_COUNT; ++i) {
      EXPECT_EQ(written(1, 0.0067, i), i < 7) << k.name << " " << i;
      EXPECT_EQ(written(2, 0.0067, i), i >= 7 && i < 14) << k.name << " " << i;
      EXPECT_EQ(written(3, 0.0067, i), i < 14) << k.name << " " << i;
      for (int flags : {1, 2, 3}) {
        EXPECT_EQ(written(flags, 0.5, i), i >= 14 && i < 14 + k.exact_count) << k.name << " " << i;
      }
    }
  }
}

TEST(AuxSphere, SphereIgnoresTheBlock) {
  qo_auxsphere_constants junk;
  std::fill(junk, junk + QO_AUXSPHERE_CONSTANTS_COUNT, std::numeric_limits<double>::quiet_NaN());
  for (const auto &k : kKinds) {
    EXPECT_EQ(k.forward(junk, 0.0, 0.4), 0.4);
    EXPECT_EQ(k.inverse(junk, 1e-16, 0.4), 0.4);
  }
}

}  // namespace

namespace {

// The identity test of the conversions answers as the tolerance comparison with a right angle
// does, on both sides of the latitude below which it is answered at once.
TEST(AuxiliaryLatitude, IdentityTestIsThePoleComparison) {
  const double e2 = 0.0066943799901413165;
  const double xs[] = {1e-300, 0.5, -1.2, 1.5, -1.5, std::nextafter(1.5, 2.0), std::nextafter(-1.5, -2.0),
                       1.5707963, QO_PI_2, -QO_PI_2, std::nextafter(QO_PI_2, 0.0), QO_PI_2 - 1e-14,
                       QO_PI_2 + 1e-15, -QO_PI_2 + 2e-15, 2.0, -3.0};
  for (const double x : xs) {
    const bool want = x >= 0.0 ? qo_eq(x, QO_PI_2) != 0 : qo_eq(x, -QO_PI_2) != 0;
    EXPECT_EQ(qo_math::aux_identity(e2, x), want) << x;
  }
  EXPECT_TRUE(qo_math::aux_identity(e2, 0.0));
  EXPECT_TRUE(qo_math::aux_identity(0.0, 0.7));
  EXPECT_FALSE(qo_math::aux_identity(e2, std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
