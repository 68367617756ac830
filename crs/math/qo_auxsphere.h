/* Auxiliary-sphere series constants: a block of doubles, filled once per spheroid, with
 * the series coefficients of both directions and the exact-form constants of one kind of
 * auxiliary latitude (conformal, authalic or rectifying), and the conversions that read
 * it. Their results equal those of the conversions in qo_ellipsoid.h. */
#ifndef QO_AUXSPHERE_H
#define QO_AUXSPHERE_H

/* Doubles in a block: [0..6] forward series, [7..13] inverse series, then the exact-form
 * constants [14..16]; the morvane authalic block keeps one constant more, [17]. Blocks are
 * always sized for 18, so code compiled once for both deliverables holds room for either. */
#define QO_AUXSPHERE_CONSTANTS_COUNT 18

/* Flags of the fillers: 0 writes everything; otherwise the 1 bit writes the forward
 * series, the 2 bit the inverse series (below the series limit), or only the exact
 * constants (at or above it). */
#define QO_AUXSPHERE_FORWARD 1
#define QO_AUXSPHERE_INVERSE 2

#ifdef __cplusplus
extern "C" {
#endif

typedef double qo_auxsphere_constants[QO_AUXSPHERE_CONSTANTS_COUNT];

void qo_chi_conformal_constants(double *block, int flags, double e2);
void qo_beta_authalic_constants(double *block, int flags, double e2);
void qo_mu_rectifying_constants(double *block, int flags, double e2);

double qo_phi_to_chi_wconst(const double *block, double e2, double phi);
double qo_chi_to_phi_wconst(const double *block, double e2, double chi);
double qo_phi_to_beta_wconst(const double *block, double e2, double phi);
double qo_beta_to_phi_wconst(const double *block, double e2, double beta);
double qo_phi_to_mu_wconst(const double *block, double e2, double phi);
/* qo_phi_to_mu_wconst for a caller that has sin 2phi and cos 2phi at hand already: the
 * same result without computing them again. */
double qo_phi_to_mu_wconst_trig(const double *block, double e2, double phi, double sin2phi, double cos2phi);
double qo_mu_to_phi_wconst(const double *block, double e2, double mu);

#ifdef __cplusplus
}
#endif

#endif
