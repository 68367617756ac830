/* Parameter comparators and adjusters of the projections that have them: the equivalences
 * projected-system equality allows (standard parallels in either order) and the fix-ups
 * of the parameter array after unit conversion. Each belongs to its projection's record;
 * they live here until the projection's own unit lands and takes them over. */
#ifndef QO_PRJ_PARM_RULES_H
#define QO_PRJ_PARM_RULES_H

#include "crs/core/qo_deflists.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Comparators over two arrays of 24 stored values: 1 when they define the same projection. */
int qo_prj_albers_comp(const double *a, const double *b);
int qo_prj_equidistant_conic_comp(const double *a, const double *b);
int qo_prj_lambert_conformal_conic_comp(const double *a, const double *b);
int qo_prj_neys_comp(const double *a, const double *b);
int qo_prj_mercator_auxs_comp(const double *a, const double *b);

/* Adjusters of the parameter array (values) given the 24 parameter slots. */
void qo_prj_krovak_parm(qo_parameter *const *parms, double *values);
void qo_prj_lambert_conformal_conic_parm(qo_parameter *const *parms, double *values);

#ifdef __cplusplus
}
#endif

#endif
