// Geodesic series: the coefficient matrix of a geodesic's longitude series for one
// ellipsoid (built once per spheroid from its eccentricity squared), its release, its
// evaluation for one geodesic, and the coefficients of the arc-length series. Exported C interface of the coordinate-system library.
#ifndef QO_MATH_LINETYPE_GEODESIC_INTERNAL_H
#define QO_MATH_LINETYPE_GEODESIC_INTERNAL_H

#ifdef __cplusplus
extern "C" {
#endif

// (N + 1) x (N + 1) doubles, row-major, N from 6 to 22: M[i][j] is the coefficient of y^j
// in the i-th term of the longitude series (the mean for i = 0, the cos 2i sigma term
// divided by i after), already evaluated for the matrix's e2.
typedef double qo_geodesic_constants_array;

// Number of outputs of qo_get_dlam_coefficients.
#define QO_GEODESIC_SERIES_TERMS 23

// Builds the matrix for eccentricity squared e2; *count receives (N + 1)^2 even when the
// allocation fails, in which case the result is null.
qo_geodesic_constants_array* qo_geodesic_constants_array_new(int* count, double e2);

// Frees a matrix of qo_geodesic_constants_array_new; null is ignored.
void qo_geodesic_constants_array_del(qo_geodesic_constants_array* matrix);

// Sets out[0..22] to 0, then out[i] = sum over j of M[i][j] * y^j for i = 0..N (Horner
// from column N). N is the matrix's order; with N below 0 or above 22 only clears out.
void qo_get_dlam_coefficients(int N, const qo_geodesic_constants_array* matrix,
                              double out[QO_GEODESIC_SERIES_TERMS], double y);

// Coefficients of the geodesic's arc-length series for u2 (e'^2 cos^2 of the azimuth at the
// equator) at order N (2 to 22): out[0] is the mean A of sqrt(1 + u2 sin^2 sigma), out[i] the
// coefficient of sin 2i sigma / 2 of its integral divided by A, each through u2^N; the rest 0.
// The integral from 0 to sigma is A (sigma + sum of out[i] / 2 sin 2i sigma). An order below 2
// gives 1 + u2/4, -u2/4, -u2^2/128; one above 22 each entry's lowest term only.
void qo_get_sigma_coefficients(int N, double out[QO_GEODESIC_SERIES_TERMS], double u2);

#ifdef __cplusplus
}
#endif

#endif
