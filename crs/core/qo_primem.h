/* Prime-meridian objects: the longitude of a prime meridian east of Greenwich, always in
 * degrees whatever the angular unit of the geographic system that owns it. */
#ifndef QO_PRIMEM_H
#define QO_PRIMEM_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_primem {
  qo_header header;
  double longitude; /* degrees, -180 to 180 */
} qo_primem;

qo_primem *qo_primem_new_errext(const char *name, double longitude, qo_errext *err);
qo_primem *qo_primem_new(const char *name, double longitude);
int qo_primem_p(const void *obj);
/* The longitude in degrees; 0.0 for anything that is not a prime meridian. */
double qo_primem_longitude(const qo_primem *pm);
int qo_primem_eq(const qo_primem *a, const qo_primem *b);
qo_primem *qo_primem_clone(const qo_primem *pm);
void qo_primem_del(qo_primem *pm);
QO_OBJECT_FAMILY_DECL(qo_primem, qo_primem)

#ifdef __cplusplus
}
#endif

#endif
