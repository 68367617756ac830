/* Projected coordinate systems: a map projection applied to a geographic system, with up
 * to 24 parameters in the slots of the parameter list and a linear unit. Gives the
 * numeric parameter array (radians and metres) every projection routine, horizon and
 * conversion driver takes, loads the projection's constants on demand, compares with or
 * without names and copies itself into other units. */
#ifndef QO_PROJCS_H
#define QO_PROJCS_H

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_unit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_projcs {
  qo_header header;
  qo_metadata *metadata;                  /* owned, may be null */
  qo_geogcs *geogcs;                      /* owned */
  qo_projection *projection;              /* owned */
  qo_parameter *parameters[QO_PARM_COUNT]; /* owned; slot i holds the parameter of slot i */
  qo_linunit *unit;                       /* owned; metres per unit */
  qo_constants *constants;                /* owned, null until loaded */
  int constants_status;                   /* QO_CONSTANTS_* */
  void *driver_setup; /* owned (memory hooks): what the conversion drivers gather from the
                         definition for every call, made once and dropped with the constants */
} qo_projcs;

/* Takes everything passed on success (the 24 pointers are copied out of parms, the array
 * stays the caller's); on failure the caller keeps it all. */
qo_projcs *qo_projcs_new_errext(const char *name, qo_geogcs *geogcs, qo_projection *projection,
                                qo_parameter **parms, qo_linunit *unit, qo_errext *err);
qo_projcs *qo_projcs_new(const char *name, qo_geogcs *geogcs, qo_projection *projection,
                         qo_parameter **parms, qo_linunit *unit);
int qo_projcs_p(const void *obj);
/* Owned sub-objects (not copies); null for anything that is not a projected system. */
qo_geogcs *qo_projcs_geogcs(const qo_projcs *pcs);
qo_projection *qo_projcs_projection(const qo_projcs *pcs);
qo_linunit *qo_projcs_unit(const qo_projcs *pcs);
qo_metadata *qo_projcs_metadata(const qo_projcs *pcs);
void qo_projcs_metadata_set(qo_projcs *pcs, qo_metadata *metadata);
/* The 24 live slots inside the system; null when not a projected system. */
qo_parameter **qo_projcs_parameters_ptr(const qo_projcs *pcs);
/* Copies the 24 slot pointers (the objects stay the system's); nulls when not a system. */
void qo_projcs_parameters(const qo_projcs *pcs, qo_parameter **parms);
/* Fills values with the parameter array: angles in radians, lengths in metres, defaults
 * for the scale factor and standard parallels; 24 zeros when pcs is not a projected
 * system, nothing when values is null. */
void qo_projcs_parm_array(const qo_projcs *pcs, double *values);
/* Sets the value of the parameter in the slot of the code, in its stored unit; 0 when
 * set, -1 when not. Unloads the constants and clears the code and authority. */
int qo_projcs_parameter_value_set(qo_projcs *pcs, int code, double value);
int qo_projcs_load_constants(qo_projcs *pcs);
void qo_projcs_unload_constants(qo_projcs *pcs);
int qo_projcs_isconstloaded(const qo_projcs *pcs);
qo_constants *qo_projcs_constants(const qo_projcs *pcs);
int qo_projcs_constants_status(const qo_projcs *pcs);
int qo_projcs_eq(const qo_projcs *a, const qo_projcs *b);
int qo_projcs_eqnn(const qo_projcs *a, const qo_projcs *b);
qo_projcs *qo_projcs_clone(const qo_projcs *pcs);
/* A copy with the parameters rescaled to the given units (either may be null). */
qo_projcs *qo_projcs_clone_alterunits(const qo_projcs *pcs, const qo_linunit *linunit,
                                      const qo_angunit *angunit);
void qo_projcs_del(qo_projcs *pcs);
QO_OBJECT_FAMILY_DECL(qo_projcs, qo_projcs)
/* Not in the morvane library: */
char *qo_projcs_name_canon_or_custom(const qo_projcs *pcs, char *buf);

#ifdef __cplusplus
}
#endif

#endif
