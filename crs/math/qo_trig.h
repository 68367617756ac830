/* Guarded trigonometry and inverse hyperbolic functions. The guarded sine and cosine
 * reduce the angle first and return exact values at multiples of pi/2 (within the
 * tolerance), so cos(pi/2) is 0 and sin(pi) is 0 rather than their rounded residues;
 * the half-angle tangents tan(pi/4 +- phi/2) control their values at the poles. */
#ifndef QO_TRIG_H
#define QO_TRIG_H

#ifdef __cplusplus
extern "C" {
#endif

double qo_sin(double angle);
double qo_cos(double angle);
/* Sine guarded at +-pi only; cosine guarded at +-pi/2 only. */
double qo_sin_eps(double angle, double eps);
double qo_cos_eps(double angle, double eps);
double qo_tan_eps(double angle, double eps);
/* Arcsine and arccosine with arguments just outside [-1, 1] (within QO_EPS) clamped. */
double qo_asin(double x);
double qo_acos(double x);
/* tan(pi/4 + phi/2) and tan(pi/4 - phi/2); a set flag gives the exact limit at that pole. */
double qo_tan_pid4_plus_phid2(int north, int south, double phi);
double qo_tan_pid4_minus_phid2(int north, int south, double phi);
double qo_atanh(double x);
double qo_asinh(double x);
double qo_acosh(double x);

#ifdef __cplusplus
}
#endif

#endif
