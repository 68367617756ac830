/* The transformation handle: a geographic or a vertical transformation taken as either.
 * It has no record of its own; every operation dispatches on the object's type to the
 * operation of that kind, and mixed kinds never compare equal. Metadata stays with each
 * kind's own operations. */
#ifndef QO_TRANSFORMATION_H
#define QO_TRANSFORMATION_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_verttran.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque: a qo_geogtran or a qo_verttran. */
typedef struct qo_transform qo_transform;

/* 1 when the object is valid and a geographic or vertical transformation. */
int qo_transform_p(const void *obj);
int qo_transform_eq(const qo_transform *a, const qo_transform *b);
void qo_transform_del(qo_transform *tr);
qo_transform *qo_transform_clone(const qo_transform *tr);
/* The readers accept only transformation definitions; qo_transform_type answers the
 * object's own type bit (0x80 or 0x80000). */
QO_OBJECT_FAMILY_DECL(qo_transform, qo_transform)

#ifdef __cplusplus
}
#endif

#endif
