/* Datum objects: a geodetic datum named after its realisation, owning its spheroid from
 * successful construction on. Datum names compare with a leading "D_" set aside, so a
 * datum "D_WGS_1984" equals one named "WGS_1984" on the same spheroid. */
#ifndef QO_DATUM_H
#define QO_DATUM_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_spheroid.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_datum {
  qo_header header;
  qo_spheroid *spheroid; /* owned, never null */
} qo_datum;

/* Takes the spheroid on success; on failure the caller keeps it. */
qo_datum *qo_datum_new_errext(const char *name, qo_spheroid *spheroid, qo_errext *err);
qo_datum *qo_datum_new(const char *name, qo_spheroid *spheroid);
int qo_datum_p(const void *obj);
/* The owned spheroid (not a copy); null for anything that is not a datum. */
qo_spheroid *qo_datum_spheroid(const qo_datum *datum);
int qo_datum_eq(const qo_datum *a, const qo_datum *b);
qo_datum *qo_datum_clone(const qo_datum *datum);
void qo_datum_del(qo_datum *datum);
QO_OBJECT_FAMILY_DECL(qo_datum, qo_datum)
/* Not in the morvane library: */
char *qo_datum_name_canon_or_custom(const qo_datum *datum, char *buf);

#ifdef __cplusplus
}
#endif

#endif
