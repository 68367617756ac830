/* Tolerance comparisons and small scalar helpers of the coordinate-system library.
 * Every "equal within the tolerance" in the library goes through qo_eq_eps: exact
 * equality, or |a - b| <= (1 + (|a| + |b|) / 2) * eps, absolute near zero and relative
 * for large values. Also angle normalisation and fixed angle-unit conversions. */
#ifndef QO_TOLERANCE_H
#define QO_TOLERANCE_H

/* The default tolerance, 2^-48. */
#define QO_EPS 3.552713678800501e-15
/* The two other tolerances used through the _eps variants: 2^-52 and 2^-53. */
#define QO_EPS52 2.220446049250313e-16
#define QO_EPS53 1.1102230246251565e-16

#define QO_PI_2 1.5707963267948966
#define QO_PI 3.141592653589793
#define QO_TWO_PI 6.283185307179586

#ifdef __cplusplus
extern "C" {
#endif

int qo_eq_eps(double a, double b, double eps);
int qo_eq(double a, double b);
int qo_ne_eps(double a, double b, double eps);
int qo_ne(double a, double b);
int qo_le_eps(double a, double b, double eps);
int qo_le(double a, double b);
int qo_ge_eps(double a, double b, double eps);
int qo_ge(double a, double b);
int qo_lt_eps(double a, double b, double eps);
int qo_lt(double a, double b);
int qo_gt_eps(double a, double b, double eps);
int qo_gt(double a, double b);
int qo_zero_eps(double a, double eps);
int qo_zero(double a);
/* True when a spheroid with this eccentricity squared is treated as a sphere. */
int qo_sphere(double e2);

double qo_abs(double x);
double qo_sgn(double a, double b);
double qo_max(double a, double b);
double qo_min(double a, double b);
double qo_deg_to_rad(double degrees);
double qo_rad_to_deg(double radians);
double qo_dd(double degrees, double minutes, double seconds);
double qo_murad_to_sec(double microradians);
double qo_centsec_to_sec(double centesimal_seconds);

/* Angle reduced to [-pi, pi], both ends kept. */
double qo_delta(double angle);
/* Angle moved by whole turns to lie within pi of the centre. */
double qo_delta_center(double angle, double centre);
/* Normalises a longitude/latitude pair in place, carrying a latitude past a pole over it. */
void qo_lam_phi_reduction(double *lam, double *phi);

#ifdef __cplusplus
}
#endif

#endif
