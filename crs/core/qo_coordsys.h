/* The coordinate-system handle: a geographic or a projected system taken as either. It
 * has no record of its own; every operation dispatches on the object's type to the
 * operation of that kind, and mixed kinds never compare equal. */
#ifndef QO_COORDSYS_H
#define QO_COORDSYS_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_projcs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque: a qo_geogcs or a qo_projcs. */
typedef struct qo_coordsys qo_coordsys;

/* 1 when the object is valid and geographic or projected. */
int qo_coordsys_p(const void *obj);
int qo_coordsys_eq(const qo_coordsys *a, const qo_coordsys *b);
void qo_coordsys_del(qo_coordsys *cs);
qo_coordsys *qo_coordsys_clone(const qo_coordsys *cs);
qo_metadata *qo_coordsys_metadata(const qo_coordsys *cs);
void qo_coordsys_metadata_set(qo_coordsys *cs, qo_metadata *metadata);
/* The readers accept only geographic and projected definitions; qo_coordsys_type
 * answers the object's own type bit (1 or 2). */
QO_OBJECT_FAMILY_DECL(qo_coordsys, qo_coordsys)

#ifdef __cplusplus
}
#endif

#endif
