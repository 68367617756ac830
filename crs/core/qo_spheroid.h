/* Spheroid objects: a reference ellipsoid given by its semi-major axis (metres) and its
 * flattening (0 for a sphere). Eccentricity squared and semi-minor axis are derived on
 * each call. A datum owns one spheroid; projections, transformations and the conversion
 * drivers read the axis and eccentricity through these accessors. */
#ifndef QO_SPHEROID_H
#define QO_SPHEROID_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_spheroid {
  qo_header header;
  double axis;       /* semi-major axis a > 0 */
  double flattening; /* f, 0 <= f <= 1 */
} qo_spheroid;

qo_spheroid *qo_spheroid_new_errext(const char *name, double axis, double flattening,
                                    qo_errext *err);
qo_spheroid *qo_spheroid_new(const char *name, double axis, double flattening);
int qo_spheroid_p(const void *obj);
/* Neutral values for anything that is not a spheroid: axis and semi-minor axis 1.0,
 * flattening and eccentricity squared 0.0. */
double qo_spheroid_axis(const qo_spheroid *sph);
double qo_spheroid_flattening(const qo_spheroid *sph);
double qo_spheroid_esquared(const qo_spheroid *sph);
double qo_spheroid_semiminor_axis(const qo_spheroid *sph);
int qo_spheroid_eq(const qo_spheroid *a, const qo_spheroid *b);
qo_spheroid *qo_spheroid_clone(const qo_spheroid *sph);
void qo_spheroid_del(qo_spheroid *sph);
QO_OBJECT_FAMILY_DECL(qo_spheroid, qo_spheroid)

#ifdef __cplusplus
}
#endif

#endif
