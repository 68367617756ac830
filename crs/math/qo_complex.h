/* Complex arithmetic and complex elementary and elliptic functions, in two families:
 * the out-pointer family (a complex argument as two doubles, results through two double
 * pointers, re first) and the by-value family on qo_dcomplex used by the complex-plane
 * projections. qo_zabs is also the overflow-safe hypotenuse of the whole library.
 * The morvane build has a smaller by-value family (no cn, dn, amplitude, acos, F). */
#ifndef QO_COMPLEX_H
#define QO_COMPLEX_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_dcomplex {
  double re;
  double im;
} qo_dcomplex;

/* Out-pointer family. */
void qo_zmul(double *re, double *im, double a, double b, double c, double d);
void qo_zinv(double *re, double *im, double a, double b);
void qo_zdiv(double *re, double *im, double a, double b, double c, double d);
double qo_zabs(double x, double y);
double qo_zarg(double x, double y);
void qo_zlog(double *re, double *im, double x, double y);
void qo_zexp(double *re, double *im, double x, double y);
void qo_zsqrt(double *re, double *im, double x, double y);
void qo_ztanh(double *re, double *im, double x, double y);
void qo_zatanh(double *re, double *im, double x, double y);
void qo_zatan(double *re, double *im, double x, double y);
void qo_zasin(double *re, double *im, double x, double y);
void qo_zsn(double *re, double *im, double x, double y, double m);
void qo_zcn(double *re, double *im, double x, double y, double m);
void qo_zdn(double *re, double *im, double x, double y, double m);
void qo_ziellint2(double *re, double *im, double x, double y, double m);

/* By-value family. */
qo_dcomplex qo_dcomp_add(qo_dcomplex z, qo_dcomplex w);
qo_dcomplex qo_dcomp_sub(qo_dcomplex z, qo_dcomplex w);
qo_dcomplex qo_dcomp_mult(qo_dcomplex z, qo_dcomplex w);
qo_dcomplex qo_dcomp_div(qo_dcomplex z, qo_dcomplex w);
qo_dcomplex qo_dcomp_conjg(qo_dcomplex z);
qo_dcomplex qo_dcomp_inv(qo_dcomplex z);
double qo_dcomp_abs(qo_dcomplex z);
double qo_dcomp_arg(qo_dcomplex z);
qo_dcomplex qo_dcomp_log(qo_dcomplex z);
qo_dcomplex qo_dcomp_exp(qo_dcomplex z);
qo_dcomplex qo_dcomp_sin(qo_dcomplex z);
qo_dcomplex qo_dcomp_cos(qo_dcomplex z);
qo_dcomplex qo_dcomp_tan(qo_dcomplex z);
qo_dcomplex qo_dcomp_tanh(qo_dcomplex z);
qo_dcomplex qo_dcomp_sinh(qo_dcomplex z);
qo_dcomplex qo_dcomp_cosh(qo_dcomplex z);
qo_dcomplex qo_dcomp_sqrt(qo_dcomplex z);
qo_dcomplex qo_dcomp_atan(qo_dcomplex z);
qo_dcomplex qo_dcomp_atanh(qo_dcomplex z);
qo_dcomplex qo_dcomp_asin(qo_dcomplex z);
/* sn and E(am(.)) of x + iy for the real parameter m. */
qo_dcomplex qo_dcomp_sn(double x, double y, double m);
qo_dcomplex qo_dcomp_iellint2(double x, double y, double m);
/* Not in the morvane library: */
qo_dcomplex qo_dcomp_acos(qo_dcomplex z);
qo_dcomplex qo_dcomp_cn(double x, double y, double m);
qo_dcomplex qo_dcomp_dn(double x, double y, double m);
/* The complex amplitude acos(cn(x + iy | m)). */
qo_dcomplex qo_dcomp_amp(double x, double y, double m);
/* F(x + iy | m) for the complex amplitude x + iy. */
qo_dcomplex qo_dcomp_elliptic1(double x, double y, double m);

#ifdef __cplusplus
}
#endif

#endif
