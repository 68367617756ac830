/* Adjusted horizontal coordinate systems: a geographic or projected base system adjusted
 * by a planar horizontal method (affine or projective) whose coefficients sit in an array
 * object, expressed in a unit. A definition object: built, compared, copied, written and
 * read as a definition string, and deleted; it owns its four parts. */
#ifndef QO_ADJHCS_H
#define QO_ADJHCS_H

#include "crs/core/qo_axis.h"
#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_htmethod.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_unit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_adjhcs {
  qo_header header;
  qo_coordsys *coordsys; /* owned base system, geographic or projected */
  qo_htmethod *htmethod; /* owned */
  qo_array *array;       /* owned coefficients, 1 to 16 values */
  qo_unit *unit;         /* owned; any kind of QO_TYPE_UNIT (never an area unit) */
} qo_adjhcs;

/* Takes the four objects on success; on failure the caller keeps them all. */
qo_adjhcs *qo_adjhcs_new_errext(const char *name, qo_coordsys *coordsys, qo_htmethod *htmethod,
                                qo_array *array, qo_unit *unit, qo_errext *err);
qo_adjhcs *qo_adjhcs_new(const char *name, qo_coordsys *coordsys, qo_htmethod *htmethod,
                         qo_array *array, qo_unit *unit);
int qo_adjhcs_p(const void *obj);
/* The owned parts (not copies); null when not an adjusted system. */
qo_coordsys *qo_adjhcs_coordsys(const qo_adjhcs *adj);
qo_htmethod *qo_adjhcs_htmethod(const qo_adjhcs *adj);
qo_array *qo_adjhcs_array(const qo_adjhcs *adj);
qo_unit *qo_adjhcs_unit(const qo_adjhcs *adj);
int qo_adjhcs_eq(const qo_adjhcs *a, const qo_adjhcs *b);
qo_adjhcs *qo_adjhcs_clone(const qo_adjhcs *adj);
void qo_adjhcs_del(qo_adjhcs *adj);
QO_OBJECT_FAMILY_DECL(qo_adjhcs, qo_adjhcs)

#ifdef __cplusplus
}
#endif

#endif
