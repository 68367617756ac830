/* Vertical datums, and the datum handle that takes either a geodetic datum or a vertical
 * datum. A vertical datum is its name and nothing more; the handle has no record of its
 * own and dispatches on the header's type, and the two kinds never compare equal. */
#ifndef QO_VDATUM_H
#define QO_VDATUM_H

#include "crs/core/qo_datum.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_vdatum {
  qo_header header; /* the name is the whole definition */
} qo_vdatum;

/* Opaque: a qo_datum or a qo_vdatum. */
typedef struct qo_hvdatum qo_hvdatum;

/* A null or empty name reports 321 and still makes a datum with an empty name; null only
 * when memory runs out. */
qo_vdatum *qo_vdatum_new_errext(const char *name, qo_errext *err);
qo_vdatum *qo_vdatum_new(const char *name);
int qo_vdatum_p(const void *obj);
int qo_vdatum_eq(const qo_vdatum *a, const qo_vdatum *b);
qo_vdatum *qo_vdatum_clone(const qo_vdatum *vd);
void qo_vdatum_del(qo_vdatum *vd);
QO_OBJECT_FAMILY_DECL(qo_vdatum, qo_vdatum)

/* 1 for a valid datum or vertical datum. */
int qo_hvdatum_p(const void *obj);
/* Equal only when both are datums or both vertical datums, and equal as such. */
int qo_hvdatum_eq(const qo_hvdatum *a, const qo_hvdatum *b);
qo_hvdatum *qo_hvdatum_clone(const qo_hvdatum *d);
void qo_hvdatum_del(qo_hvdatum *d);
QO_OBJECT_FAMILY_DECL(qo_hvdatum, qo_hvdatum)

#ifdef __cplusplus
}
#endif

#endif
