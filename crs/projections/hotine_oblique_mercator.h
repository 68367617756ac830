/* The shared cores of the oblique Mercator family, called by name: the azimuth core
 * (hotine_azimuth.cpp) and the two-point core (hotine_two_point.cpp). Each converts between
 * longitude/latitude and the unrotated skew coordinates {v, u} in metres (u along the central
 * line from the natural origin, v across it), scaled by k0. Both cores store 29 constants:
 * [0] B, [1] ln E, [2] lambda0 (natural origin), [3] sin gamma0, [4] cos gamma0, [5] sin alpha_c,
 * [6] cos alpha_c, [7] u_c (u of the centre), [8] gamma0 / 2, [9] A k0 / B, [10] B / (A k0),
 * [11..27] the conformal-latitude block, [28] 0. */
#ifndef QO_HOTINE_OBLIQUE_MERCATOR_H
#define QO_HOTINE_OBLIQUE_MERCATOR_H

#include "crs/core/qo_deflists.h"

#define QO_HOTINE_CONSTANTS_COUNT 29

#ifdef __cplusplus
extern "C" {
#endif

int qo_prj_hotine_azimuth_constants(qo_constants *c, const qo_spheroid_ae *sph, const double *parm);
int qo_prj_hotine_azimuth_fwd(const qo_spheroid_ae *sph, const double *parm, int n, double *xy,
                              const int *ivals, const double *dvals);
int qo_prj_hotine_azimuth_inv(const qo_spheroid_ae *sph, const double *parm, int n, double *xy,
                              const int *ivals, const double *dvals);

int qo_prj_hotine_two_point_constants(qo_constants *c, const qo_spheroid_ae *sph, const double *parm);
int qo_prj_hotine_two_point_fwd(const qo_spheroid_ae *sph, const double *parm, int n, double *xy,
                                const int *ivals, const double *dvals);
int qo_prj_hotine_two_point_inv(const qo_spheroid_ae *sph, const double *parm, int n, double *xy,
                                const int *ivals, const double *dvals);

#ifdef __cplusplus
}
#endif

#endif
