/* Geographic coordinate systems: a datum (with its spheroid), a prime meridian and an
 * angular unit, optional metadata, and the coefficients of the geodesic series for the
 * spheroid, computed on demand and kept in a constants record. Projected and geocentric
 * systems each own one; the conversion drivers take datum, meridian and unit from it. */
#ifndef QO_GEOGCS_H
#define QO_GEOGCS_H

#include "crs/core/qo_constants.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_unit.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Constants statuses shared by the systems that load constants on demand. */
#define QO_CONSTANTS_NOT_LOADED 0
#define QO_CONSTANTS_LOADED 1
#define QO_CONSTANTS_NOTHING 2
#define QO_CONSTANTS_FAILED (-1)

typedef struct qo_geogcs {
  qo_header header;
  qo_metadata *metadata;  /* owned, may be null */
  qo_datum *datum;        /* owned */
  qo_primem *primem;      /* owned */
  qo_angunit *unit;       /* owned; radians per unit */
  qo_constants *constants; /* owned, null until loaded */
  int constants_status;   /* QO_CONSTANTS_* */
} qo_geogcs;

/* Takes the datum, prime meridian and unit on success; on failure the caller keeps them. */
qo_geogcs *qo_geogcs_new_errext(const char *name, qo_datum *datum, qo_primem *primem,
                                qo_angunit *unit, qo_errext *err);
qo_geogcs *qo_geogcs_new(const char *name, qo_datum *datum, qo_primem *primem, qo_angunit *unit);
int qo_geogcs_p(const void *obj);
/* Owned sub-objects (not copies); null for anything that is not a geographic system. */
qo_datum *qo_geogcs_datum(const qo_geogcs *gcs);
qo_primem *qo_geogcs_primem(const qo_geogcs *gcs);
qo_angunit *qo_geogcs_unit(const qo_geogcs *gcs);
qo_metadata *qo_geogcs_metadata(const qo_geogcs *gcs);
/* Deletes the current metadata and takes the new one (null allowed). */
void qo_geogcs_metadata_set(qo_geogcs *gcs, qo_metadata *metadata);
/* 1 when the geodesic coefficients are held or a sphere needs none; 0 otherwise. A failed
 * load is not retried until the constants are unloaded. */
int qo_geogcs_load_constants(qo_geogcs *gcs);
void qo_geogcs_unload_constants(qo_geogcs *gcs);
/* The record holds ivals {2, n} and dvals, the n coefficients of the geodesic series. */
qo_constants *qo_geogcs_constants(const qo_geogcs *gcs);
int qo_geogcs_constants_status(const qo_geogcs *gcs);
int qo_geogcs_eq(const qo_geogcs *a, const qo_geogcs *b);
qo_geogcs *qo_geogcs_clone(const qo_geogcs *gcs);
/* A copy in another angular unit (the caller keeps its unit), with code and authority
 * cleared; a plain clone when the unit is not a valid angular unit. */
qo_geogcs *qo_geogcs_clone_alterunits(const qo_geogcs *gcs, const qo_angunit *unit);
void qo_geogcs_del(qo_geogcs *gcs);
QO_OBJECT_FAMILY_DECL(qo_geogcs, qo_geogcs)
/* Not in the morvane library: */
char *qo_geogcs_name_canon_or_custom(const qo_geogcs *gcs, char *buf);

#ifdef __cplusplus
}
#endif

#endif
