/* Compound coordinate systems: a horizontal (geographic or projected) system paired with a
 * vertical system, either of which may be absent but not both. Equality compares the two
 * parts and never the compound system's own name. */
#ifndef QO_HVCOORDSYS_H
#define QO_HVCOORDSYS_H

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_vertcs.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_hvcoordsys {
  qo_header header;
  qo_metadata *metadata; /* owned, may be null */
  qo_coordsys *coordsys; /* owned, may be null: geographic or projected */
  qo_vertcs *vertcs;     /* owned, may be null */
} qo_hvcoordsys;

/* Take both systems on success; on failure the caller keeps them. */
qo_hvcoordsys *qo_hvcoordsys_new_extended_errext(const char *name, qo_coordsys *cs,
                                                 qo_vertcs *vcs, qo_errext *err);
qo_hvcoordsys *qo_hvcoordsys_new_extended(const char *name, qo_coordsys *cs, qo_vertcs *vcs);
qo_hvcoordsys *qo_hvcoordsys_new_errext(qo_coordsys *cs, qo_vertcs *vcs, qo_errext *err);
qo_hvcoordsys *qo_hvcoordsys_new(qo_coordsys *cs, qo_vertcs *vcs);
int qo_hvcoordsys_p(const void *obj);
/* Owned sub-objects (not copies); null when absent or not a compound system. */
qo_coordsys *qo_hvcoordsys_coordsys(const qo_hvcoordsys *hv);
qo_vertcs *qo_hvcoordsys_vertcs(const qo_hvcoordsys *hv);
qo_metadata *qo_hvcoordsys_metadata(const qo_hvcoordsys *hv);
void qo_hvcoordsys_metadata_set(qo_hvcoordsys *hv, qo_metadata *metadata);
int qo_hvcoordsys_eq(const qo_hvcoordsys *a, const qo_hvcoordsys *b);
qo_hvcoordsys *qo_hvcoordsys_clone(const qo_hvcoordsys *hv);
void qo_hvcoordsys_del(qo_hvcoordsys *hv);
QO_OBJECT_FAMILY_DECL(qo_hvcoordsys, qo_hvcoordsys)

#ifdef __cplusplus
}
#endif

#endif
