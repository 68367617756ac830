// Complex arithmetic and functions of both families against std::complex, and the complex
// Jacobi functions and F against their defining identities. Builds for both deliverables:
// the by-value sn and E follow the older routine under QUILLET_MORVANE_REVISION.
#include "crs/math/qo_complex.h"
#include "crs/math/qo_elliptic.h"
#include "crs/math/qo_tolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using cplx = std::complex<double>;

// Compares the two parts separately under one absolute tolerance, so a failure shows which part is
// off. A tolerance of 0 demands equality, as the conjugate check does.
void expect_near(qo_dcomplex got, cplx want, double tol, const char *what) {
  EXPECT_NEAR(got.re, want.real(), tol) << what;
  EXPECT_NEAR(got.im, want.imag(), tol) << what;
}

TEST(ComplexPair, ModulusArgumentAndDivision) {
  // Squaring 4e200 would give 1.6e401, beyond the largest double of about 1.8e308, so a finite
  // 5e200 requires scaling before squaring.
  EXPECT_DOUBLE_EQ(qo_zabs(3e200, 4e200), 5e200);
  EXPECT_EQ(qo_zabs(0.0, 0.0), 0.0);
  EXPECT_EQ(qo_zabs(-3.0, 4.0), 5.0);
  EXPECT_EQ(qo_zarg(0.0, 0.0), 0.0);
  // On the negative real axis the sign of a zero imaginary part picks the side of the branch cut:
  // +0.0 gives pi and -0.0 gives -pi. A plain comparison with zero would lose that sign.
  EXPECT_EQ(qo_zarg(-1.0, 0.0), QO_PI);
  EXPECT_EQ(qo_zarg(-1.0, -0.0), -QO_PI);
  EXPECT_EQ(qo_dcomp_arg({-1.0, -0.0}), -QO_PI);
  double re, im;
  qo_zinv(&re, &im, 1e200, 0.0);  // unscaled denominator overflows
  EXPECT_EQ(re, 0.0);
  EXPECT_EQ(im, 0.0);
  // By hand: (1 + 2i)(3 + 4i) / 25 = -0.2 + 0.4i.
  qo_zdiv(&re, &im, 1.0, 2.0, 3.0, -4.0);
  EXPECT_NEAR(re, (cplx(1, 2) / cplx(3, -4)).real(), 1e-16);
  EXPECT_NEAR(im, (cplx(1, 2) / cplx(3, -4)).imag(), 1e-16);
  qo_dcomplex q = qo_dcomp_div({1.0, 0.0}, {1e-300, 1e300});  // Smith's method stays finite
  // The exact quotient is close to -1e-300 i, and its real part of about 1e-900 underflows to 0.
  // The tolerances have to sit far below 1e-300, or a result of plain zero would pass as well.
  EXPECT_NEAR(q.re, 0.0, 1e-310);
  EXPECT_NEAR(q.im, -1e-300, 1e-315);
  EXPECT_TRUE(std::isfinite(q.im));
}

TEST(ComplexPair, ElementaryFunctionsMatchStdComplex) {
  // One point in each quadrant, away from the branch cuts of the functions below, so that the
  // principal values are unambiguous.
  const cplx args[] = {{0.3, 0.4}, {-1.2, 0.7}, {2.0, -0.5}, {-0.4, -1.1}};
  for (cplx z : args) {
    double re, im;
    qo_zexp(&re, &im, z.real(), z.imag());
    EXPECT_NEAR(re, std::exp(z).real(), 1e-15);
    EXPECT_NEAR(im, std::exp(z).imag(), 1e-15);
    qo_zlog(&re, &im, z.real(), z.imag());
    EXPECT_NEAR(re, std::log(z).real(), 1e-15);
    EXPECT_NEAR(im, std::log(z).imag(), 1e-15);
    qo_zsqrt(&re, &im, z.real(), z.imag());
    EXPECT_NEAR(re, std::sqrt(z).real(), 1e-15);
    EXPECT_NEAR(im, std::sqrt(z).imag(), 1e-15);
    qo_ztanh(&re, &im, z.real(), z.imag());
    EXPECT_NEAR(re, std::tanh(z).real(), 1e-15);
    EXPECT_NEAR(im, std::tanh(z).imag(), 1e-15);
    qo_zatanh(&re, &im, z.real(), z.imag());
    EXPECT_NEAR(re, std::atanh(z).real(), 1e-15);
    EXPECT_NEAR(im, std::atanh(z).imag(), 1e-15);
    qo_zatan(&re, &im, z.real(), z.imag());
    EXPECT_NEAR(re, std::atan(z).real(), 1e-15);
    EXPECT_NEAR(im, std::atan(z).imag(), 1e-15);
    qo_zasin(&re, &im, z.real(), z.imag());
    EXPECT_NEAR(re, std::asin(z).real(), 1e-15);
    EXPECT_NEAR(im, std::asin(z).imag(), 1e-15);
    qo_zmul(&re, &im, z.real(), z.imag(), 0.5, -2.0);
    EXPECT_NEAR(re, (z * cplx(0.5, -2.0)).real(), 1e-15);
    EXPECT_NEAR(im, (z * cplx(0.5, -2.0)).imag(), 1e-15);
  }
  double re, im;
  // This point lies on the cut of the square root. With a zero imaginary part of positive sign the
  // principal root is +2i, not -2i.
  qo_zsqrt(&re, &im, -4.0, 0.0);
  EXPECT_NEAR(re, 0.0, 1e-15);
  EXPECT_NEAR(im, 2.0, 1e-15);
}

TEST(ComplexValue, ElementaryFunctionsMatchStdComplex) {
  const cplx args[] = {{0.3, 0.4}, {-1.2, 0.7}, {2.0, -0.5}, {-0.4, -1.1}};
  for (cplx z : args) {
    qo_dcomplex d{z.real(), z.imag()};
    qo_dcomplex w{0.7, -1.3};
    expect_near(qo_dcomp_add(d, w), z + cplx(0.7, -1.3), 1e-15, "add");
    expect_near(qo_dcomp_sub(d, w), z - cplx(0.7, -1.3), 1e-15, "sub");
    expect_near(qo_dcomp_mult(d, w), z * cplx(0.7, -1.3), 1e-15, "mult");
    expect_near(qo_dcomp_div(d, w), z / cplx(0.7, -1.3), 1e-15, "div");
    expect_near(qo_dcomp_inv(d), 1.0 / z, 1e-15, "inv");
    expect_near(qo_dcomp_conjg(d), std::conj(z), 0, "conjg");
    EXPECT_NEAR(qo_dcomp_abs(d), std::abs(z), 1e-15);
    expect_near(qo_dcomp_log(d), std::log(z), 1e-15, "log");
    // The bound is absolute. The real part of exp(2 - 0.5i) is near 6.48, where neighbouring
    // doubles are already 8.9e-16 apart, so 1e-14 leaves about eleven such units.
    expect_near(qo_dcomp_exp(d), std::exp(z), 1e-14, "exp");
    expect_near(qo_dcomp_sin(d), std::sin(z), 1e-14, "sin");
    expect_near(qo_dcomp_cos(d), std::cos(z), 1e-14, "cos");
    expect_near(qo_dcomp_tan(d), std::tan(z), 1e-14, "tan");
    expect_near(qo_dcomp_tanh(d), std::tanh(z), 1e-14, "tanh");
    expect_near(qo_dcomp_sinh(d), std::sinh(z), 1e-14, "sinh");
    expect_near(qo_dcomp_cosh(d), std::cosh(z), 1e-14, "cosh");
    expect_near(qo_dcomp_sqrt(d), std::sqrt(z), 1e-15, "sqrt");
    expect_near(qo_dcomp_atan(d), std::atan(z), 1e-15, "atan");
    expect_near(qo_dcomp_atanh(d), std::atanh(z), 1e-15, "atanh");
    expect_near(qo_dcomp_asin(d), std::asin(z), 1e-15, "asin");
#ifndef QUILLET_MORVANE_REVISION
    expect_near(qo_dcomp_acos(d), std::acos(z), 1e-15, "acos");
#endif
  }
  // On the imaginary axis sinh(iy) = i sin y and cosh(iy) = cos y, so pi/2 gives i and pi gives
  // -1.
  expect_near(qo_dcomp_sinh({0.0, QO_PI_2}), cplx(0, 1), 1e-16, "sinh");
  expect_near(qo_dcomp_cosh({0.0, QO_PI}), cplx(-1, 0), 1e-16, "cosh");
  expect_near(qo_dcomp_sqrt({-4.0, 0.0}), cplx(0, 2), 1e-15, "sqrt");
}

TEST(ComplexJacobi, AdditionFormulasReduceToTheRealFunctions) {
  for (double m : {0.2, 0.6}) {
    for (double u : {0.3, 1.1, -0.8}) {
      double re, im;
      qo_zsn(&re, &im, u, 0.0, m);
      EXPECT_NEAR(re, qo_sn(u, m), 1e-15);
      EXPECT_NEAR(im, 0.0, 1e-15);
      qo_dcomplex s = qo_dcomp_sn(u, 0.0, m);
      EXPECT_NEAR(s.re, qo_sn(u, m), 1e-15);
      EXPECT_NEAR(s.im, 0.0, 1e-15);
      // x = 0: sn(iy | m) = i sc(y | 1 - m).
      double sc = qo_sn(u, 1.0 - m) / qo_cn(u, 1.0 - m);
      // The imaginary argument becomes a real one with the complementary parameter, so m = 0.2 is
      // checked through the real sn and cn at 0.8.
      qo_zsn(&re, &im, 0.0, u, m);
      EXPECT_NEAR(re, 0.0, 1e-15);
      EXPECT_NEAR(im, sc, 1e-14);
      s = qo_dcomp_sn(0.0, u, m);
      EXPECT_NEAR(s.im, sc, 1e-14);
      qo_ziellint2(&re, &im, u, 0.0, m);
      EXPECT_NEAR(re, qo_iellint2(u, m), 1e-14);
      qo_dcomplex e = qo_dcomp_iellint2(u, 0.0, m);
      EXPECT_NEAR(e.re, qo_iellint2(u, m), 1e-14);
    }
  }
}

TEST(ComplexJacobi, SquaredIdentitiesHoldOffTheRealAxis) {
  const double m = 0.4;
  for (double x : {0.3, 1.0}) {
    for (double y : {0.2, -0.7}) {
      double sr, si, cr, ci, dr, di;
      qo_zsn(&sr, &si, x, y, m);
      qo_zcn(&cr, &ci, x, y, m);
      qo_zdn(&dr, &di, x, y, m);
      cplx s(sr, si), c(cr, ci), d(dr, di);
      // The squares are complex products, not squared moduli; the identities hold off the real
      // axis only in that form. The modulus of the residual bounds both of its parts at once.
      EXPECT_LT(std::abs(s * s + c * c - 1.0), 1e-14);
      EXPECT_LT(std::abs(d * d + m * s * s - 1.0), 1e-14);
    }
  }
}

#ifndef QUILLET_MORVANE_REVISION
// F maps a complex amplitude to an argument w, and the Jacobi functions must lead back: cn(w) =
// cos(x + iy) and sn(w) = sin(x + iy). Cosine is even and could not tell an amplitude from its
// negative, so sine is checked too. The values 2.0 and -3.5 lie beyond the first quarter turn,
// where a principal inverse alone would pick the wrong branch.
TEST(ComplexJacobi, FirstKindOfComplexAmplitudeInvertsCn) {
  for (double m : {0.1, 0.5, 0.9}) {
    for (double x : {0.2, 0.9, 1.4, -0.6, 2.0, -3.5}) {
      for (double y : {0.1, 0.5, -1.0}) {
        qo_dcomplex w = qo_dcomp_elliptic1(x, y, m);
        qo_dcomplex c = qo_dcomp_cn(w.re, w.im, m);
        cplx want = std::cos(cplx(x, y));
        EXPECT_NEAR(c.re, want.real(), 1e-14) << m << " " << x << " " << y;
        EXPECT_NEAR(c.im, want.imag(), 1e-14) << m << " " << x << " " << y;
        qo_dcomplex s = qo_dcomp_sn(w.re, w.im, m);
        cplx ws = std::sin(cplx(x, y));
        EXPECT_NEAR(s.re, ws.real(), 1e-14) << m << " " << x << " " << y;
        EXPECT_NEAR(s.im, ws.imag(), 1e-14) << m << " " << x << " " << y;
      }
    }
    qo_dcomplex r = qo_dcomp_elliptic1(0.8, 0.0, m);
    EXPECT_EQ(r.re, qo_elliptic1(0.8, m));
    EXPECT_EQ(r.im, 0.0);
    // The opposite direction: the cosine of the amplitude of a complex argument is cn of that
    // argument.
    qo_dcomplex a = qo_dcomp_amp(0.5, 0.3, m);
    qo_dcomplex c = qo_dcomp_cn(0.5, 0.3, m);
    cplx back = std::cos(cplx(a.re, a.im));
    EXPECT_NEAR(back.real(), c.re, 1e-14);
    EXPECT_NEAR(back.imag(), c.im, 1e-14);
  }
}
#endif

}  // namespace
