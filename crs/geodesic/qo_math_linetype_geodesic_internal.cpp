// Builder, release and evaluator of the geodesic longitude-series matrix. The builder picks
// the order from the flattening, forms the powers of e2 by repeated products, fills row 0
// and hands rows 1..N to the row fillers of geodesic_series_rows.cpp.
#include "crs/geodesic/qo_math_linetype_geodesic_internal.h"

#include <cmath>
#include <cstdlib>

#include "crs/core/qo_memory.h"
#include "crs/geodesic/geodesic_series_rows.h"

namespace {

namespace gs = qo::geodesic_series;

// The matrix comes from the library's allocator, so a constants record can own it directly.
void* series_allocate(std::size_t size) { return qo_allocate_rtn(size, 0, 0); }
void series_deallocate(void* block) { qo_deallocate_rtn(block, 0, 0); }

// Smallest inverse flattening that each order serves; anything below (or NaN) takes 22.
struct OrderBound {
  double inverse_flattening;
  int order;
};
constexpr OrderBound kOrderBounds[] = {
    {292.0, 6}, {138.0, 7}, {80.0, 8}, {52.0, 9}, {38.0, 10}, {29.0, 11},
    {23.0, 12}, {20.0, 13}, {17.0, 14}, {15.0, 15}, {13.0, 16}, {12.0, 17},
    {11.0, 18}, {10.0, 19}, {9.5, 20},  {9.0, 21},
};

// Order of the series for e2: the inverse flattening 1 / (1 - sqrt(1 - e2)) as computed
// from e2 decides, so e2 = 0 (r = +inf) gives 6 and NaN fails every test.
int series_order(double e2) {
  const double r = 1.0 / (1.0 - std::sqrt(1.0 - e2));
  for (const OrderBound& b : kOrderBounds)
    if (r >= b.inverse_flattening) return b.order;
  return gs::kMaxOrder;
}

}  // namespace

extern "C" qo_geodesic_constants_array* qo_geodesic_constants_array_new(int* count, double e2) {
  const int N = series_order(e2);
  const int n = N + 1;
  double P[gs::kMaxOrder + 1];
  P[0] = 1.0;
  for (int k = 1; k <= N; ++k) P[k] = P[k - 1] * e2;

  *count = n * n;
  auto* M = static_cast<double*>(series_allocate(sizeof(double) * n * n));
  if (M == nullptr) return nullptr;
  for (int e = 0; e < n * n; ++e) M[e] = 0.0;

  gs::fill_row(0, M, n, P, N, 0, e2);
  int offset = n;
  for (int i = 1; i <= N; ++i) offset = gs::kRowFillers[i - 1](M, n, P, N, offset, e2);
  return M;
}

extern "C" void qo_geodesic_constants_array_del(qo_geodesic_constants_array* matrix) {
  series_deallocate(matrix);
}

extern "C" void qo_get_dlam_coefficients(int N, const qo_geodesic_constants_array* matrix,
                                         double out[QO_GEODESIC_SERIES_TERMS], double y) {
  for (int i = 0; i < QO_GEODESIC_SERIES_TERMS; ++i) out[i] = 0.0;
  // An order above 22 would write past the 23 outputs; no matrix of this module has one.
  if (N < 0 || N > gs::kMaxOrder) return;
  const int n = N + 1;
  for (int i = 0; i <= N; ++i) {
    const double* row = matrix + i * n;
    double t = 0.0;
    for (int j = N; j >= 1; --j) t = (t + row[j]) * y;
    out[i] = t + row[0];
  }
}

namespace {

// T(i, k): the coefficient of u2^k in entry i of the arc-length series (k >= i, k >= 1 for 0).
double sigma_term(int i, int k) { return gs::kSigmaCoefficients[gs::kSigmaRowStart[i] + k - i]; }

}  // namespace

extern "C" void qo_get_sigma_coefficients(int N, double out[QO_GEODESIC_SERIES_TERMS], double u2) {
  for (int i = 0; i < QO_GEODESIC_SERIES_TERMS; ++i) out[i] = 0.0;
  if (N <= 1) {
    out[0] = 1.0 + u2 / 4.0;
    out[1] = -u2 / 4.0;
    out[2] = -u2 * u2 / 128.0;
    return;
  }
  if (N > gs::kMaxOrder) {
    out[0] = 1.0 + u2 / 4.0;
    double q = 1.0;
    for (int i = 1; i <= gs::kMaxOrder; ++i) {
      q *= u2;
      out[i] = sigma_term(i, i) * q;
    }
    return;
  }
  double t = sigma_term(0, N);
  for (int k = N - 1; k >= 1; --k) t = sigma_term(0, k) + u2 * t;
  out[0] = 1.0 + u2 * t;
  double q = 1.0;
  for (int i = 1; i <= N; ++i) {
    q *= u2;
    double s = sigma_term(i, N);
    for (int k = N - 1; k >= i; --k) s = sigma_term(i, k) + u2 * s;
    out[i] = q * s;
  }
}
