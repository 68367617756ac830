// Row fillers of the geodesic series coefficient matrix: for one row i and order N, each
// element M[i][j] becomes P[m] * (c(i,j,m) + e2 * (c(i,j,m+1) + ... + e2 * (c(i,j,N) + v))),
// m = max(i, j), evaluated step by step (sum, then product, each rounded) from order N down,
// so every entry is the same double wherever doubles round to nearest and no multiply-add
// is fused (x86-64 without -mfma; a build with FMA contraction would change the bits).
#include "crs/geodesic/geodesic_series_rows.h"

namespace qo::geodesic_series {

double coefficient(int i, int j, int k) {
  if (i < 0 || i > kMaxOrder || k < i || k > kMaxOrder || j < 0 || j > k) return 0.0;
  const double* block = kCoefficients + kBlockStart[i][k];
  if (2 * j <= k) return block[j];
  return (i % 2 == 0) ? block[k - j] : 0.0 - block[k - j];
}

namespace {

// One order block k of a row: columns 0 .. k-1 take an e2 step, column k its last step with
// P[k]; in the row's own lowest block (k == row) columns 0 .. k all end with P[k].
// Columns above k/2 mirror those below: an even row reuses the stored value, an odd row
// negates it as 0.0 - c, which keeps a zero coefficient +0.0 as the table has it.
void run_block(int row, int k, double* x, const double* P, double e2) {
  const double* c = kCoefficients + kBlockStart[row][k];
  const double pk = P[k];
  const double f = (k > row) ? e2 : pk;
  const int half = k / 2;
  if (k == 0) {
    x[0] = (x[0] + c[0]) * pk;
    return;
  }
  for (int j = 0; j <= half; ++j) x[j] = (x[j] + c[j]) * f;
  if (row % 2 == 0) {
    for (int j = half + 1; j < k; ++j) x[j] = (x[j] + c[k - j]) * f;
    x[k] = (x[k] + c[0]) * pk;
  } else {
    for (int j = half + 1; j < k; ++j) x[j] = (x[j] + (0.0 - c[k - j])) * f;
    x[k] = (x[k] + (0.0 - c[0])) * pk;
  }
}

}  // namespace

int fill_row(int row, double* M, int n, const double* P, int N, int offset, double e2) {
  if (N < row) return offset + n;
  const int top = (N <= kMaxOrder) ? N : row;
  double* x = M + offset;
  for (int k = top; k >= row; --k) run_block(row, k, x, P, e2);
  return offset + n;
}

#define QO_ROW_FILLER(name, row)                                          \
  int name(double* M, int n, const double* P, int N, int offset, double e2) { \
    return fill_row(row, M, n, P, N, offset, e2);                         \
  }
QO_ROW_FILLER(set_term_Bp, 1)
QO_ROW_FILLER(set_term_Cpd2, 2)
QO_ROW_FILLER(set_term_Dpd3, 3)
QO_ROW_FILLER(set_term_Epd4, 4)
QO_ROW_FILLER(set_term_Fpd5, 5)
QO_ROW_FILLER(set_term_Gpd6, 6)
QO_ROW_FILLER(set_term_Hpd7, 7)
QO_ROW_FILLER(set_term_Ipd8, 8)
QO_ROW_FILLER(set_term_Jpd9, 9)
QO_ROW_FILLER(set_term_Kpd10, 10)
QO_ROW_FILLER(set_term_Lpd11, 11)
QO_ROW_FILLER(set_term_Mpd12, 12)
QO_ROW_FILLER(set_term_Npd13, 13)
QO_ROW_FILLER(set_term_Opd14, 14)
QO_ROW_FILLER(set_term_Ppd15, 15)
QO_ROW_FILLER(set_term_Qpd16, 16)
QO_ROW_FILLER(set_term_Rpd17, 17)
QO_ROW_FILLER(set_term_Spd18, 18)
QO_ROW_FILLER(set_term_Tpd19, 19)
QO_ROW_FILLER(set_term_Upd20, 20)
QO_ROW_FILLER(set_term_Vpd21, 21)
QO_ROW_FILLER(set_term_Wpd22, 22)
#undef QO_ROW_FILLER

const RowFiller kRowFillers[kMaxOrder] = {
    set_term_Bp,    set_term_Cpd2,  set_term_Dpd3,  set_term_Epd4,  set_term_Fpd5,
    set_term_Gpd6,  set_term_Hpd7,  set_term_Ipd8,  set_term_Jpd9,  set_term_Kpd10,
    set_term_Lpd11, set_term_Mpd12, set_term_Npd13, set_term_Opd14, set_term_Ppd15,
    set_term_Qpd16, set_term_Rpd17, set_term_Spd18, set_term_Tpd19, set_term_Upd20,
    set_term_Vpd21, set_term_Wpd22,
};

}  // namespace qo::geodesic_series
