// The auxiliary-latitude Fourier series: coefficients c_k from the generated polynomial
// tables (auxlat_series_coeffs.h, in e2 or the third flattening n) and their evaluation
// by the Chebyshev form sin 2x * P(cos 2x).
#include "crs/math/auxlat_series.h"

#include "crs/math/auxlat_series_coeffs.h"
#include "crs/math/qo_tolerance.h"

#include <cmath>

namespace qo_math {

namespace {

using Table = const double (*)[7];

Table table_of(AuxKind kind, bool forward) {
  switch (kind) {
    case AuxKind::conformal: return forward ? kConformalForward : kConformalInverse;
    case AuxKind::authalic: return forward ? kAuthalicForward : kAuthalicInverse;
    case AuxKind::rectifying: break;
  }
  return forward ? kRectifyingForward : kRectifyingInverse;
}

}  // namespace

double third_flattening(double e2) {
  double r = std::sqrt(1.0 - e2);
  return (1.0 - r) / (1.0 + r);
}

void fourier_to_poly(const double c[7], double p[7]) {
  p[0] = c[0] - c[2] + c[4] - c[6];
  p[1] = 2.0 * c[1] - 4.0 * c[3] + 6.0 * c[5];
  p[2] = 4.0 * c[2] - 12.0 * c[4] + 24.0 * c[6];
  p[3] = 8.0 * c[3] - 32.0 * c[5];
  p[4] = 16.0 * c[4] - 80.0 * c[6];
  p[5] = 32.0 * c[5];
  p[6] = 64.0 * c[6];
}

void aux_series_poly(AuxKind kind, bool forward, double e2, double p[7]) {
  Table t = table_of(kind, forward);
  double v = kind == AuxKind::rectifying ? third_flattening(e2) : e2;
  double c[7];
  double vk = 1.0;
  for (int k = 0; k < 7; ++k) {
    vk *= v;  // c_(k+1) = v^(k+1) * (t[k][0] + v t[k][1] + ...)
    double sum = 0.0;
    for (int j = 6 - k; j >= 0; --j) sum = sum * v + t[k][j];
    c[k] = vk * sum;
  }
  fourier_to_poly(c, p);
}

double sine_sum(const double p[7], double x) {
  return sine_sum_of(p, std::sin(2.0 * x), std::cos(2.0 * x));
}

bool aux_identity(double e2, double x) {
  if (e2 < QO_EPS || x == 0.0) return true;
  // Within 1.5 rad of the equator a latitude lies 0.07 rad from either pole, far beyond the
  // tolerance (under 1e-14 there): the common case, answered without the comparison.
  if (std::fabs(x) <= 1.5) return false;
  if (x >= 0.0) return qo_eq(x, QO_PI_2) != 0;
  return qo_eq(x, -QO_PI_2) != 0;
}

}  // namespace qo_math
