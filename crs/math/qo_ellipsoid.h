/* Ellipsoid radii and auxiliary latitudes: radii of curvature, meridian arc and quadrant,
 * rectifying and authalic radii, geocentric and reduced latitude, geodetic <-> geocentric
 * Cartesian coordinates, the rectifying, authalic and conformal latitudes both ways, and
 * the area of a zone. The spheroid is (a, e2); angles are radians. Below
 * QO_E2_SERIES_LIMIT the latitude conversions and arcs use series, above it exact forms. */
#ifndef QO_ELLIPSOID_H
#define QO_ELLIPSOID_H

/* Eccentricity squared below which latitude conversions and meridian arcs use series. */
#define QO_E2_SERIES_LIMIT 0.006884661117170036

#ifdef __cplusplus
extern "C" {
#endif

double qo_n(double a, double e2, double phi);
double qo_m(double a, double e2, double phi);
double qo_w(double e2, double phi);
double qo_phig_to_phi(double e2, double phig);
double qo_phi_to_phig(double e2, double phi);
double qo_eta_to_phi(double e2, double eta);
double qo_phi_to_eta(double e2, double phi);
void qo_cart_to_curv(double *phi, double *lam, double *h, double a, double e2, double x, double y,
                     double z);
void qo_curv_to_cart(double *x, double *y, double *z, double a, double e2, double phi, double lam,
                     double h);
double qo_q90(double a, double e2);
double qo_q(double a, double e2, double phi);
double qo_rect_r(double a, double e2);
double qo_auth_r(double a, double e2);
double qo_phi_to_mu(double e2, double phi);
double qo_mu_to_phi(double e2, double mu);
double qo_phi_to_beta(double e2, double phi);
double qo_beta_to_phi(double e2, double beta);
double qo_phi_to_chi(double e2, double phi);
double qo_chi_to_phi(double e2, double chi);
/* Area between two latitudes over a longitude width, in the square of the unit of a. */
double qo_lune_surface_area(double a, double e2, double phi1, double phi2, double dlam);

#ifdef __cplusplus
}
#endif

#endif
