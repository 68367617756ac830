// Tests of the geodesic longitude-series matrix: its coefficient table, the row fillers'
// step sequence (bit-exact reference values), the builder's choice of order, and the
// evaluator, whose rows must be the Fourier terms of the integrand g computed numerically.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "crs/geodesic/geodesic_series_rows.h"
#include "crs/geodesic/qo_math_linetype_geodesic_internal.h"

namespace gs = qo::geodesic_series;

namespace {

// Bit-for-bit comparison that also tells -0.0 from +0.0.
#define EXPECT_SAME_DOUBLE(expected, actual) \
  EXPECT_EQ(std::bit_cast<std::uint64_t>(double(expected)), std::bit_cast<std::uint64_t>(double(actual))) \
      << "expected " << (expected) << ", got " << (actual)

struct Matrix {
  int count = 0;
  double* m = nullptr;
  explicit Matrix(double e2) : m(qo_geodesic_constants_array_new(&count, e2)) {}
  ~Matrix() { qo_geodesic_constants_array_del(m); }
  int order() const { return static_cast<int>(std::lround(std::sqrt(count))) - 1; }
  double at(int i, int j) const { return m[i * (order() + 1) + j]; }
};

std::vector<double> powers(double e2, int N) {
  std::vector<double> P(N + 1, 1.0);
  for (int k = 1; k <= N; ++k) P[k] = P[k - 1] * e2;
  return P;
}

constexpr double kWgs84E2 = 0.0066943799901413165;

TEST(GeodesicSeriesMatrix, ReferenceElementsBitForBit) {
  struct Case { double e2; int order; int i, j; double expected; };
  const Case cases[] = {
      {kWgs84E2, 6, 1, 0, 0.0008396094538390151},
      {kWgs84E2, 6, 1, 1, -0.000836795287647503},
      {kWgs84E2, 6, 1, 6, -1.121686194905724e-15},
      {kWgs84E2, 6, 2, 0, 3.5232442017826874e-07},
      {kWgs84E2, 6, 2, 2, 3.479073716037202e-07},
      {0.5, 22, 1, 0, 0.0850439933683379},
      {0.5, 22, 1, 22, -2.836807107445416e-10},
      {0.5, 22, 2, 0, 0.003496682702924413},
      {0.5, 22, 2, 22, 1.2411031095073695e-10},
  };
  for (const Case& c : cases) {
    Matrix M(c.e2);
    ASSERT_NE(M.m, nullptr);
    ASSERT_EQ(M.order(), c.order);
    SCOPED_TRACE(testing::Message() << "e2 " << c.e2 << " M[" << c.i << "][" << c.j << "]");
    EXPECT_SAME_DOUBLE(c.expected, M.at(c.i, c.j));
  }
}

// Each element, built column by column from the table: the same operations in the same
// order as the row fillers are meant to run them, written per element instead of per block.
TEST(GeodesicSeriesMatrix, EveryElementIsItsOwnHornerChainForEveryOrder) {
  const double e2 = 0.3;
  for (int N = 6; N <= 22; ++N) {
    const std::vector<double> P = powers(e2, N);
    const int n = N + 1;
    std::vector<double> M(n * n, 0.0);
    gs::fill_row(0, M.data(), n, P.data(), N, 0, e2);
    int offset = n;
    for (int i = 1; i <= N; ++i) offset = gs::kRowFillers[i - 1](M.data(), n, P.data(), N, offset, e2);
    EXPECT_EQ(offset, n * n);
    for (int i = 0; i <= N; ++i) {
      for (int j = 0; j <= N; ++j) {
        const int m = std::max(i, j);
        double v = 0.0;
        for (int k = N; k > m; --k) v = (v + gs::coefficient(i, j, k)) * e2;
        v = (v + gs::coefficient(i, j, m)) * P[m];
        SCOPED_TRACE(testing::Message() << "N " << N << " M[" << i << "][" << j << "]");
        EXPECT_SAME_DOUBLE(v, M[i * n + j]);
      }
    }
  }
}

TEST(GeodesicSeriesMatrix, OrderFollowsComputedInverseFlattening) {
  const double f9 = 1.0 / 9.0;
  struct Case { double e2; int order; };
  const Case cases[] = {
      {0.0, 6}, {kWgs84E2, 6},
      {0.006837586789266279, 7},  // defined by 1/f = 292, but r computes to 291.99999999999...
      {0.0784, 12},               // 1/f = 25
      {f9 * (2.0 - f9), 22},      // 1/f = 9 computes just below 9
      {0.5, 22}, {1.0, 22}, {1.5, 22}, {-0.1, 22}, {std::nan(""), 22},
  };
  for (const Case& c : cases) {
    Matrix M(c.e2);
    ASSERT_NE(M.m, nullptr);
    EXPECT_EQ(M.count, (c.order + 1) * (c.order + 1)) << "e2 " << c.e2;
  }
}

TEST(GeodesicSeriesMatrix, SphereGivesOneAndSignedZeros) {
  Matrix M(0.0);
  ASSERT_EQ(M.order(), 6);
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      SCOPED_TRACE(testing::Message() << "M[" << i << "][" << j << "]");
      if (i == 0 && j == 0) {
        EXPECT_SAME_DOUBLE(1.0, M.at(0, 0));
        continue;
      }
      // Zero with the sign of the column's lowest-order coefficient.
      const bool negative = gs::coefficient(i, j, std::max(i, j)) < 0.0;
      EXPECT_SAME_DOUBLE(negative ? -0.0 : 0.0, M.at(i, j));
    }
}

TEST(GeodesicSeriesMatrix, NanPropagatesIntoEveryEntry) {
  Matrix M(std::nan(""));
  ASSERT_EQ(M.order(), 22);
  for (int e = 0; e < M.count; ++e) EXPECT_TRUE(std::isnan(M.m[e])) << e;
}

// The row fillers' contract with the builder, on small hand-checked cases.
TEST(GeodesicSeriesRows, OffsetsBlocksAndPriorValues) {
  const double e2 = 0.1;
  const std::vector<double> P = powers(e2, 23);
  std::vector<double> M(49, 0.0);
  EXPECT_EQ(gs::set_term_Bp(M.data(), 7, P.data(), 6, 7, e2), 14);
  EXPECT_EQ(gs::set_term_Cpd2(M.data(), 7, P.data(), 6, 14, e2), 21);

  // N = i runs the lowest block alone.
  std::vector<double> row(30, 0.0);
  gs::set_term_Bp(row.data(), 2, P.data(), 1, 0, e2);
  EXPECT_SAME_DOUBLE(0.125 * e2, row[0]);
  EXPECT_SAME_DOUBLE(-(0.125 * e2), row[1]);
  row.assign(30, 0.0);
  gs::set_term_Cpd2(row.data(), 3, P.data(), 2, 0, e2);
  EXPECT_SAME_DOUBLE((1.0 / 128) * P[2], row[0]);
  EXPECT_SAME_DOUBLE((-1.0 / 64) * P[2], row[1]);
  EXPECT_SAME_DOUBLE((1.0 / 128) * P[2], row[2]);

  // Row 1, N = 2: block 2 then block 1; column 3 is never touched.
  row.assign(30, 7.0);
  row[0] = row[1] = row[2] = 0.0;
  EXPECT_EQ(gs::set_term_Bp(row.data(), 3, P.data(), 2, 0, e2), 3);
  EXPECT_SAME_DOUBLE((e2 * (0.0 + 1.0 / 16) + 1.0 / 8) * P[1], row[0]);
  EXPECT_SAME_DOUBLE(-(0.125 * e2), row[1]);
  EXPECT_SAME_DOUBLE((0.0 - 1.0 / 16) * P[2], row[2]);
  EXPECT_SAME_DOUBLE(7.0, row[3]);

  // A value already in an element enters the innermost step.
  row.assign(30, 0.0);
  row[0] = 0.5;
  gs::set_term_Bp(row.data(), 2, P.data(), 1, 0, e2);
  EXPECT_SAME_DOUBLE((0.5 + 0.125) * P[1], row[0]);

  // An order above 22 runs the lowest block alone; the rest of the row stays as it was.
  row.assign(30, 0.25);
  EXPECT_EQ(gs::set_term_Bp(row.data(), 24, P.data(), 23, 0, e2), 24);
  EXPECT_SAME_DOUBLE((0.25 + 0.125) * P[1], row[0]);
  EXPECT_SAME_DOUBLE((0.25 - 0.125) * P[1], row[1]);
  EXPECT_SAME_DOUBLE(0.25, row[2]);

  // An order below the row has no such row: nothing is written.
  row.assign(30, 0.25);
  EXPECT_EQ(gs::set_term_Gpd6(row.data(), 6, P.data(), 5, 0, e2), 6);
  for (double v : row) EXPECT_SAME_DOUBLE(0.25, v);
}

TEST(GeodesicSeriesCoefficients, LowOrdersAreExactFractions) {
  struct Case { int i, k; std::vector<double> columns; };
  const Case cases[] = {
      {0, 0, {1.0}},
      {0, 1, {1.0 / 8, 1.0 / 8}},
      {0, 2, {3.0 / 64, 1.0 / 32, 3.0 / 64}},
      {0, 3, {25.0 / 1024, 15.0 / 1024, 15.0 / 1024, 25.0 / 1024}},
      {1, 1, {1.0 / 8, -1.0 / 8}},
      {1, 2, {1.0 / 16, 0.0, -1.0 / 16}},
      {1, 3, {75.0 / 2048, 15.0 / 2048, -15.0 / 2048, -75.0 / 2048}},
      {2, 2, {1.0 / 128, -1.0 / 64, 1.0 / 128}},
      {2, 3, {15.0 / 2048, -15.0 / 2048, -15.0 / 2048, 15.0 / 2048}},
      {3, 3, {5.0 / 6144, -5.0 / 2048, 5.0 / 2048, -5.0 / 6144}},
      {3, 4, {7.0 / 6144, -7.0 / 3072, 0.0, 7.0 / 3072, -7.0 / 6144}},
      {4, 4, {7.0 / 65536, -7.0 / 16384, 21.0 / 32768, -7.0 / 16384, 7.0 / 65536}},
  };
  for (const Case& c : cases)
    for (int j = 0; j <= c.k; ++j) {
      SCOPED_TRACE(testing::Message() << "c(" << c.i << ", " << j << ", " << c.k << ")");
      EXPECT_SAME_DOUBLE(c.columns[j], gs::coefficient(c.i, j, c.k));
    }
}

// High orders, and the magnitudes where numerator-then-division lands one unit away from
// the correctly rounded quotient: the table must hold the former.
TEST(GeodesicSeriesCoefficients, RenderedHighOrderValues) {
  struct Case { int i, j, k; double expected; };
  const Case cases[] = {
      {1, 0, 22, 0.0011898431397986738}, {3, 0, 22, 0.00027763006595302387},
      {3, 1, 22, 2.5826052646792917e-05}, {3, 2, 22, -4.677035143961888e-05},
      {1, 11, 22, 0.0},                   {22, 0, 22, 2.687237323496326e-17},
      {22, 11, 22, -1.89566319958866e-11},
      {7, 7, 21, -1.1285981115199286e-05}, {7, 14, 21, 1.1285981115199286e-05},
      {7, 7, 22, -8.051193604461272e-06},  {7, 15, 22, 8.051193604461272e-06},
      {9, 1, 19, -9.496421344570027e-06},  {9, 18, 19, 9.496421344570027e-06},
      {9, 1, 22, -1.1103068943536274e-05}, {9, 21, 22, 1.1103068943536274e-05},
      {13, 5, 19, 2.2054958449143308e-07}, {13, 14, 19, -2.2054958449143308e-07},
      {14, 0, 21, 4.874892755232657e-09},  {14, 21, 21, 4.874892755232657e-09},
      {14, 7, 22, -1.7067390838974098e-07}, {14, 15, 22, -1.7067390838974098e-07},
      {17, 3, 22, -9.21661145594087e-09},  {17, 19, 22, 9.21661145594087e-09},
      {18, 10, 22, 1.5079298655246464e-09}, {18, 12, 22, 1.5079298655246464e-09},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "c(" << c.i << ", " << c.j << ", " << c.k << ")");
    EXPECT_SAME_DOUBLE(c.expected, gs::coefficient(c.i, c.j, c.k));
  }
}

// Lowest order of each row: c(i, j, i) = (-1)^j C(i, j) C(2i, i) / (i (i + 1) 2^(4i - 1)),
// rendered from lowest terms as numerator double over denominator.
TEST(GeodesicSeriesCoefficients, LowestOrderOfEveryRowMatchesClosedForm) {
  auto binom = [](int n, int k) {
    std::uint64_t r = 1;
    for (int t = 1; t <= k; ++t) r = r * (n - k + t) / t;
    return r;
  };
  for (int i = 1; i <= 22; ++i)
    for (int j = 0; j <= i; ++j) {
      std::uint64_t num = binom(i, j) * binom(2 * i, i);
      std::uint64_t den_odd = std::uint64_t(i) * (i + 1);
      int den_twos = 4 * i - 1;
      while (den_odd % 2 == 0) den_odd /= 2, ++den_twos;
      const std::uint64_t g = std::gcd(num, den_odd);
      num /= g, den_odd /= g;
      while (num % 2 == 0 && den_twos > 0) num /= 2, --den_twos;
      const double magnitude = double(num) / std::ldexp(double(den_odd), den_twos);
      SCOPED_TRACE(testing::Message() << "c(" << i << ", " << j << ", " << i << ")");
      EXPECT_SAME_DOUBLE(j % 2 ? -magnitude : magnitude, gs::coefficient(i, j, i));
    }
}

TEST(GeodesicSeriesCoefficients, MirrorColumnsAndZeroSet) {
  int zeros = 0;
  for (int i = 1; i <= 22; ++i)
    for (int k = i; k <= 22; ++k)
      for (int j = 0; j <= k; ++j) {
        const double c = gs::coefficient(i, j, k);
        const double mirror = gs::coefficient(i, k - j, k);
        EXPECT_EQ(c, i % 2 ? -mirror : mirror) << i << " " << j << " " << k;
        if (c == 0.0) {
          EXPECT_FALSE(std::signbit(c));
          ++zeros;
        }
      }
  EXPECT_EQ(zeros, 76);
  const int pairs[][3] = {{2, 1, 8}, {3, 1, 18}, {6, 3, 8}, {13, 7, 18}, {14, 6, 17}};
  for (const auto& p : pairs) EXPECT_EQ(gs::coefficient(p[0], p[1], p[2]), 0.0);
}

// g(s) = 2 / (1 + sqrt(1 - e2 (cos^2 s + y sin^2 s))); row 0 is its mean, row i its
// cos 2is coefficient over i. The trapezoid rule over one period is exact to rounding for
// this smooth periodic g, so it is an outside reference for the whole chain.
std::vector<double> fourier_terms(double e2, double y, int terms) {
  const int samples = 128;
  const long double pi = 3.141592653589793238462643383279503L;
  std::vector<long double> sum(terms, 0.0L);
  for (int s = 0; s < samples; ++s) {
    const long double sigma = pi * s / samples;
    const long double c = std::cos(sigma), sn = std::sin(sigma);
    const long double g = 2.0L / (1.0L + std::sqrt(1.0L - e2 * (c * c + y * sn * sn)));
    sum[0] += g / samples;
    for (int i = 1; i < terms; ++i) sum[i] += 2.0L * g * std::cos(2 * i * sigma) / samples / i;
  }
  return std::vector<double>(sum.begin(), sum.end());
}

TEST(GeodesicSeriesDlam, RowsAreTheFourierTermsOfTheIntegrand) {
  for (double e2 : {kWgs84E2, 0.0784}) {
    Matrix M(e2);
    ASSERT_NE(M.m, nullptr);
    for (double y : {0.0, 0.3, 0.75, 1.0}) {
      double out[QO_GEODESIC_SERIES_TERMS];
      qo_get_dlam_coefficients(M.order(), M.m, out, y);
      const std::vector<double> ref = fourier_terms(e2, y, M.order() + 1);
      for (int i = 0; i <= M.order(); ++i)
        EXPECT_NEAR(out[i], ref[i], 1e-15) << "e2 " << e2 << " y " << y << " term " << i;
      for (int i = M.order() + 1; i < QO_GEODESIC_SERIES_TERMS; ++i) EXPECT_SAME_DOUBLE(0.0, out[i]);
    }
  }
}

TEST(GeodesicSeriesDlam, OrderEdges) {
  Matrix M(0.5);
  ASSERT_EQ(M.order(), 22);
  double out[QO_GEODESIC_SERIES_TERMS];
  qo_get_dlam_coefficients(22, M.m, out, 0.0);
  for (int i = 0; i <= 22; ++i) EXPECT_SAME_DOUBLE(M.at(i, 0), out[i]);

  Matrix W(kWgs84E2);
  qo_get_dlam_coefficients(0, W.m, out, 0.4);
  EXPECT_SAME_DOUBLE(W.at(0, 0), out[0]);
  for (int i = 1; i < QO_GEODESIC_SERIES_TERMS; ++i) EXPECT_SAME_DOUBLE(0.0, out[i]);

  // Negative orders, and orders that would write past the 23 outputs, only clear them.
  for (int N : {-1, 23, 100}) {
    double guarded[QO_GEODESIC_SERIES_TERMS + 1];
    for (double& v : guarded) v = 9.0;
    qo_get_dlam_coefficients(N, M.m, guarded, 0.4);
    for (int i = 0; i < QO_GEODESIC_SERIES_TERMS; ++i) EXPECT_SAME_DOUBLE(0.0, guarded[i]);
    EXPECT_SAME_DOUBLE(9.0, guarded[QO_GEODESIC_SERIES_TERMS]);
  }
}

// The arc-length series: its integral A (sigma + sum of entry i / 2 sin 2 i sigma) must be
// the integral of sqrt(1 + u2 sin^2 sigma), here by composite Simpson's rule.
double arc_integral(double u2, double sigma) {
  const int steps = 20000;
  const double h = sigma / steps;
  double sum = 0.0;
  for (int k = 0; k <= steps; ++k) {
    const double s = std::sin(k * h);
    const double w = (k == 0 || k == steps) ? 1.0 : (k % 2 ? 4.0 : 2.0);
    sum += w * std::sqrt(1.0 + u2 * s * s);
  }
  return sum * h / 3.0;
}

TEST(GeodesicSeriesSigma, IntegratesTheArcLength) {
  for (double u2 : {0.0067, 0.02, 0.1}) {
    double out[QO_GEODESIC_SERIES_TERMS];
    qo_get_sigma_coefficients(22, out, u2);
    for (double sigma : {0.3, 1.2, 2.9}) {
      double series = sigma;
      for (int i = 1; i <= 22; ++i) series += out[i] / 2.0 * std::sin(2.0 * i * sigma);
      EXPECT_NEAR(out[0] * series, arc_integral(u2, sigma), 1e-13) << u2 << " " << sigma;
    }
  }
}

TEST(GeodesicSeriesSigma, PublishedLeadingTermsAndOrders) {
  const double u2 = 0.01;
  double out[QO_GEODESIC_SERIES_TERMS];
  qo_get_sigma_coefficients(2, out, u2);
  EXPECT_NEAR(out[0], 1 + u2 / 4 - 3 * u2 * u2 / 64, 1e-17);
  EXPECT_NEAR(out[1], -u2 / 4 + u2 * u2 / 8, 1e-17);
  EXPECT_NEAR(out[2], -u2 * u2 / 128, 1e-19);
  for (int i = 3; i < QO_GEODESIC_SERIES_TERMS; ++i) EXPECT_SAME_DOUBLE(0.0, out[i]);
  qo_get_sigma_coefficients(5, out, u2);
  const double u3 = u2 * u2 * u2, u4 = u3 * u2, u5 = u4 * u2;
  EXPECT_NEAR(out[3], -u3 / 1536 + u4 / 1024 - 141 * u5 / 131072, 1e-21);
  EXPECT_NEAR(out[5], -7 * u5 / 655360, 1e-25);
  for (int order : {1, 0, -5}) {
    qo_get_sigma_coefficients(order, out, u2);
    EXPECT_SAME_DOUBLE(1.0 + u2 / 4.0, out[0]);
    EXPECT_SAME_DOUBLE(-u2 / 4.0, out[1]);
    EXPECT_SAME_DOUBLE(-u2 * u2 / 128.0, out[2]);
    for (int i = 3; i < QO_GEODESIC_SERIES_TERMS; ++i) EXPECT_SAME_DOUBLE(0.0, out[i]);
  }
  for (int order : {23, 100}) {
    qo_get_sigma_coefficients(order, out, u2);
    EXPECT_SAME_DOUBLE(1.0 + u2 / 4.0, out[0]);
    EXPECT_SAME_DOUBLE(-0.25 * u2, out[1]);
    EXPECT_NEAR(out[4], -5.0 / 65536 * u4, 1e-25);
  }
  qo_get_sigma_coefficients(22, out, 0.0);
  EXPECT_SAME_DOUBLE(1.0, out[0]);
  for (int i = 1; i < QO_GEODESIC_SERIES_TERMS; ++i) EXPECT_EQ(0.0, out[i]);
}

}  // namespace
