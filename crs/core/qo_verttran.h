/* Vertical transformations: convert heights from one vertical system to another by a
 * vertical method (offset, offset and slopes, or a height grid) with up to 24 parameters
 * in the slots of the parameter list, and an optional horizontal system that places the
 * points for the methods that need one. The transformation owns all of these and the
 * constants the method's load routine prepares (for grids, the open grid), loaded on
 * demand; a failed load (-1, or -2 when the requested extent misses the grid) is not
 * retried until the constants are unloaded. */
#ifndef QO_VERTTRAN_H
#define QO_VERTTRAN_H

#include "crs/core/qo_constants.h"
#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_vtmethod.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_CONSTANTS_OUTSIDE_GRID (-2) /* load answer: the requested extent misses the grid */

typedef struct qo_verttran {
  qo_header header;
  qo_metadata *metadata;                   /* owned, may be null */
  qo_coordsys *coordsys;                   /* owned, may be null: where the points lie */
  qo_vertcs *vertcs1;                      /* owned: converted from */
  qo_vertcs *vertcs2;                      /* owned: converted to */
  qo_vtmethod *method;                     /* owned */
  qo_parameter *parameters[QO_PARM_COUNT]; /* owned; slot i holds the parameter of slot i */
  qo_constants *constants;                 /* owned, null until loaded */
  int constants_status; /* QO_CONSTANTS_*, or the load routine's own failure answer */
} qo_verttran;

/* Takes everything passed on success (the 24 pointers are copied out of parms, the array
 * stays the caller's); on failure the caller keeps it all. The horizontal system may be
 * null. */
qo_verttran *qo_verttran_new_errext(const char *name, qo_coordsys *cs, qo_vertcs *vertcs1,
                                    qo_vertcs *vertcs2, qo_vtmethod *method,
                                    qo_parameter **parms, qo_errext *err);
qo_verttran *qo_verttran_new(const char *name, qo_coordsys *cs, qo_vertcs *vertcs1,
                             qo_vertcs *vertcs2, qo_vtmethod *method, qo_parameter **parms);
int qo_verttran_p(const void *obj);
/* Owned sub-objects and record (not copies); null when not a transformation. */
qo_coordsys *qo_verttran_coordsys(const qo_verttran *vt);
qo_vertcs *qo_verttran_vertcs1(const qo_verttran *vt);
qo_vertcs *qo_verttran_vertcs2(const qo_verttran *vt);
qo_vtmethod *qo_verttran_vtmethod(const qo_verttran *vt);
qo_metadata *qo_verttran_metadata(const qo_verttran *vt);
qo_constants *qo_verttran_constants(const qo_verttran *vt);
int qo_verttran_constants_status(const qo_verttran *vt);
int qo_verttran_isconstloaded(const qo_verttran *vt);
/* Deletes the current metadata and takes the given one (or none). */
void qo_verttran_metadata_set(qo_verttran *vt, qo_metadata *metadata);
/* The 24 live slots inside the transformation; null when not a transformation. */
qo_parameter **qo_verttran_parameters_ptr(const qo_verttran *vt);
/* Copies the 24 slot pointers (24 nulls when not a transformation). */
void qo_verttran_parameters(const qo_verttran *vt, qo_parameter **parms);
int qo_verttran_needs_coords(const qo_verttran *vt);
/* 1 when the method can run: no usability routine, or its grid file can be found. */
int qo_verttran_usable(const qo_verttran *vt);
/* 1 when constants are available (loaded now or before, or nothing to load), else 0. A
 * non-zero read-now flag reads the grid at once, limited to the extent when one is given. */
int qo_verttran_load_constants_with_extent(qo_verttran *vt, int read_now,
                                           const qo_gcs_extent *area);
int qo_verttran_load_constants(qo_verttran *vt, int read_now);
void qo_verttran_unload_constants(qo_verttran *vt);
/* Sets the value of the parameter of that code; 0 when set, -1 when not. Unloads the
 * constants and clears the code and authority. */
int qo_verttran_parameter_value_set(qo_verttran *vt, int code, double value);
int qo_verttran_eq(const qo_verttran *a, const qo_verttran *b);
qo_verttran *qo_verttran_clone(const qo_verttran *vt);
void qo_verttran_del(qo_verttran *vt);
QO_OBJECT_FAMILY_DECL(qo_verttran, qo_verttran)

#ifdef __cplusplus
}
#endif

#endif
