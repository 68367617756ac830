// Private to the geodesic series module: the coefficient table of the longitude series
// (generated into geodesic_series_coefficients.cpp) and the row fillers that turn it into
// rows of the coefficient matrix for one e2. Hidden from the shared libraries' exports;
// the module qo_math_linetype_geodesic_internal and its tests are the only users.
#ifndef QO_GEODESIC_SERIES_ROWS_H
#define QO_GEODESIC_SERIES_ROWS_H

#pragma GCC visibility push(hidden)

namespace qo::geodesic_series {

// Rows 0..22 and orders 0..22 of the coefficient table.
constexpr int kRows = 23;
constexpr int kMaxOrder = 22;

// kBlockStart[i][k]: index in kCoefficients of c(i, 0, k) (-1 for k < i). Each block holds
// columns 0 .. k/2; column k - j is (-1)^i times column j.
extern const int kBlockStart[kRows][kRows];
extern const double kCoefficients[];

// c(i, j, k) as its double, 0.0 outside 0 <= j <= k, max(i, j) <= k <= 22.
double coefficient(int i, int j, int k);

// Accumulates row `row` of the matrix for order N into M[offset .. offset + N]: each element
// in turn is summed with its coefficient and multiplied by e2, from order N down, and its
// last step (order max(row, j)) multiplies by P[max(row, j)] instead. Orders above 22 run
// the lowest block alone; orders below the row write nothing. Returns offset + n.
int fill_row(int row, double* M, int n, const double* P, int N, int offset, double e2);

// The row fillers of rows 1 to 22, all with fill_row's arguments after the row.
int set_term_Bp(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Cpd2(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Dpd3(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Epd4(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Fpd5(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Gpd6(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Hpd7(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Ipd8(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Jpd9(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Kpd10(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Lpd11(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Mpd12(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Npd13(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Opd14(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Ppd15(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Qpd16(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Rpd17(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Spd18(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Tpd19(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Upd20(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Vpd21(double* M, int n, const double* P, int N, int offset, double e2);
int set_term_Wpd22(double* M, int n, const double* P, int N, int offset, double e2);

// The arc-length series (generated into geodesic_sigma_coefficients.cpp): entry i's
// coefficient of u2^k, k from max(i, 0) to 22, at kSigmaCoefficients[kSigmaRowStart[i] + k - i]
// (row 0 starts at u2^0).
extern const int kSigmaRowStart[kRows];
extern const double kSigmaCoefficients[];

using RowFiller = int (*)(double* M, int n, const double* P, int N, int offset, double e2);

// set_term_Bp .. set_term_Wpd22; kRowFillers[i - 1] fills row i.
extern const RowFiller kRowFillers[kMaxOrder];

}  // namespace qo::geodesic_series

#pragma GCC visibility pop

#endif
