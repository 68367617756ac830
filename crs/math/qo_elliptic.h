/* Elliptic integrals of the three kinds (complete and incomplete, parameter m = k^2),
 * Carlson's symmetric integrals they are built on, the arithmetic-geometric mean and
 * the Jacobi elliptic functions for real arguments. Undefined values are NaN and
 * logarithmic singularities +-infinity; no function reports errors otherwise. */
#ifndef QO_ELLIPTIC_H
#define QO_ELLIPTIC_H

#ifdef __cplusplus
extern "C" {
#endif

/* Carlson's integrals. Arguments outside the domain (negative, NaN, infinite, or the
 * duplication not converging) give NaN. */
double qo_rc(double x, double y);
double qo_rf(double x, double y, double z);
double qo_rd(double x, double y, double z);
double qo_rj(double x, double y, double z, double p);

/* Arithmetic-geometric mean over caller arrays of n terms (a[0], b[0], c[0] set by the
 * caller); answers the index of the last term computed. */
int qo_agm(double a[], double b[], double c[], int n);

/* Complete integrals K(m), E(m), Pi(n | m); the elliptic_ names are the same functions. */
double qo_ellint1(double m);
double qo_ellint2(double m);
double qo_ellint3(double n, double m);
double qo_elliptic1_complete(double m);
double qo_elliptic2_complete(double m);
double qo_elliptic3_complete(double n, double m);

/* Incomplete integrals by amplitude: F(phi | m), E(phi | m), Pi(n; phi | m). */
double qo_iellint1amp(double phi, double m);
double qo_iellint2amp(double phi, double m);
double qo_iellint3amp(double n, double phi, double m);
double qo_elliptic1(double phi, double m);
double qo_elliptic2(double phi, double m);
double qo_elliptic3(double n, double phi, double m);

/* Jacobi elliptic functions sn, cn, dn of u for parameter m. */
double qo_sn(double u, double m);
double qo_cn(double u, double m);
double qo_dn(double u, double m);
/* The amplitude am(u | m), and E and Pi at that amplitude. */
double qo_iellint1(double u, double m);
double qo_iellint2(double u, double m);
double qo_iellint3(double n, double u, double m);

#ifdef __cplusplus
}
#endif

#endif
