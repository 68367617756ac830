/* Geocentric coordinate systems: earth-centred X, Y and Z on the datum of a geographic
 * system, in a linear unit. */
#ifndef QO_GEOXYZCS_H
#define QO_GEOXYZCS_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_unit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_geoxyzcs {
  qo_header header;
  qo_metadata *metadata; /* owned, may be null */
  qo_geogcs *geogcs;     /* owned: supplies the datum of the axes */
  qo_linunit *unit;      /* owned: unit of X, Y and Z */
} qo_geoxyzcs;

/* Takes the system and the unit on success; on failure the caller keeps them. */
qo_geoxyzcs *qo_geoxyzcs_new_errext(const char *name, qo_geogcs *gcs, qo_linunit *unit,
                                    qo_errext *err);
qo_geoxyzcs *qo_geoxyzcs_new(const char *name, qo_geogcs *gcs, qo_linunit *unit);
int qo_geoxyzcs_p(const void *obj);
/* Owned sub-objects (not copies); null when not a geocentric system. */
qo_geogcs *qo_geoxyzcs_geogcs(const qo_geoxyzcs *xyz);
qo_linunit *qo_geoxyzcs_unit(const qo_geoxyzcs *xyz);
qo_metadata *qo_geoxyzcs_metadata(const qo_geoxyzcs *xyz);
void qo_geoxyzcs_metadata_set(qo_geoxyzcs *xyz, qo_metadata *metadata);
int qo_geoxyzcs_eq(const qo_geoxyzcs *a, const qo_geoxyzcs *b);
qo_geoxyzcs *qo_geoxyzcs_clone(const qo_geoxyzcs *xyz);
void qo_geoxyzcs_del(qo_geoxyzcs *xyz);
QO_OBJECT_FAMILY_DECL(qo_geoxyzcs, qo_geoxyzcs)

#ifdef __cplusplus
}
#endif

#endif
