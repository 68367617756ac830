/* Geographic transformations: convert longitudes and latitudes from one geographic system
 * to another by a method (equation, grid, longitude rotation or null) with up to 24
 * parameters in the slots of the parameter list. The transformation owns its two systems,
 * its method and parameters, and the constants the method's load routine computes, which
 * are loaded on demand; a failed load is not retried until the constants are unloaded.
 * The conversion itself is qo_geog_to_geog (qo_convert.h). */
#ifndef QO_GEOGTRAN_H
#define QO_GEOGTRAN_H

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_geogtran {
  qo_header header;
  qo_metadata *metadata;                   /* owned, may be null: extent and accuracy */
  qo_geogcs *geogcs1;                      /* owned: converted from in direction 0 */
  qo_geogcs *geogcs2;                      /* owned: converted to in direction 0 */
  qo_method *method;                       /* owned */
  qo_parameter *parameters[QO_PARM_COUNT]; /* owned; slot i holds the parameter of slot i */
  qo_constants *constants;                 /* owned, null until loaded */
  int constants_status; /* QO_CONSTANTS_*, or the load routine's own failure answer */
  qo_errext *load_error; /* owned, may be null: why the failed load failed */
} qo_geogtran;

/* Takes everything passed on success (the 24 pointers are copied out of parms, the array
 * stays the caller's); on failure the caller keeps it all. */
qo_geogtran *qo_geogtran_new_errext(const char *name, qo_geogcs *geogcs1, qo_geogcs *geogcs2,
                                    qo_method *method, qo_parameter **parms, qo_errext *err);
qo_geogtran *qo_geogtran_new(const char *name, qo_geogcs *geogcs1, qo_geogcs *geogcs2,
                             qo_method *method, qo_parameter **parms);
int qo_geogtran_p(const void *obj);
/* Owned sub-objects and record (not copies); null when not a transformation. */
qo_geogcs *qo_geogtran_geogcs1(const qo_geogtran *gt);
qo_geogcs *qo_geogtran_geogcs2(const qo_geogtran *gt);
qo_method *qo_geogtran_method(const qo_geogtran *gt);
qo_metadata *qo_geogtran_metadata(const qo_geogtran *gt);
qo_constants *qo_geogtran_constants(const qo_geogtran *gt);
int qo_geogtran_constants_status(const qo_geogtran *gt);
/* Why the constants could not be loaded (a grid file missing or refused), as the method
 * reported it; null when the load did not fail or the method said nothing. Kept until the
 * constants are unloaded. */
const qo_errext *qo_geogtran_load_error(const qo_geogtran *gt);
int qo_geogtran_isconstloaded(const qo_geogtran *gt);
/* The 24 live slots inside the transformation; null when not a transformation. */
qo_parameter **qo_geogtran_parameters_ptr(const qo_geogtran *gt);
/* Copies the 24 slot pointers (the objects stay the transformation's). */
void qo_geogtran_parameters(const qo_geogtran *gt, qo_parameter **parms);
/* Deletes the current metadata and takes the given one (or none). */
void qo_geogtran_metadata_set(qo_geogtran *gt, qo_metadata *metadata);
int qo_geogtran_transforms_heights(const qo_geogtran *gt);
int qo_geogtran_usable(const qo_geogtran *gt);
/* 1 when constants are available (loaded now or before, or nothing to load), else 0. */
int qo_geogtran_load_constants_with_extent(qo_geogtran *gt, int whole, const qo_gcs_extent *area);
int qo_geogtran_load_constants(qo_geogtran *gt);
void qo_geogtran_unload_constants(qo_geogtran *gt);
/* Sets the value of the parameter of that code; 0 when set, -1 when not. Unloads the
 * constants and clears the code and authority. */
int qo_geogtran_parameter_value_set(qo_geogtran *gt, int code, double value);
int qo_geogtran_eq(const qo_geogtran *a, const qo_geogtran *b);
qo_geogtran *qo_geogtran_clone(const qo_geogtran *gt);
void qo_geogtran_del(qo_geogtran *gt);
QO_OBJECT_FAMILY_DECL(qo_geogtran, qo_geogtran)

#ifdef __cplusplus
}
#endif

#endif
