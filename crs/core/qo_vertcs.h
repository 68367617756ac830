/* Vertical coordinate systems: heights or depths against a geodetic or vertical datum, in
 * a linear unit, with a vertical shift (slot 0, in that unit) and a direction (slot 1; a
 * negative value means depths) among the 24 parameter slots. Equality compares the shift
 * within tolerance and only the sign of the direction; an absent direction counts as up. */
#ifndef QO_VERTCS_H
#define QO_VERTCS_H

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_unit.h"
#include "crs/core/qo_vdatum.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_VERTCS_SHIFT_SLOT 0
#define QO_VERTCS_DIRECTION_SLOT 1

/* qo_vertcs_model answers. */
#define QO_VERTCS_MODEL_VDATUM 1
#define QO_VERTCS_MODEL_DATUM 2

typedef struct qo_vertcs {
  qo_header header;
  qo_metadata *metadata;                   /* owned, may be null */
  qo_hvdatum *datum;                       /* owned: a geodetic or a vertical datum */
  qo_parameter *parameters[QO_PARM_COUNT]; /* owned; slot i holds the parameter of slot i */
  qo_linunit *unit;                        /* owned: unit of heights and of the shift */
} qo_vertcs;

/* Takes the datum, the unit and the 24 parameter objects on success (the array stays the
 * caller's); on failure the caller keeps everything. */
qo_vertcs *qo_vertcs_new_errext(const char *name, qo_hvdatum *datum, qo_parameter **parms,
                                qo_linunit *unit, qo_errext *err);
qo_vertcs *qo_vertcs_new(const char *name, qo_hvdatum *datum, qo_parameter **parms,
                         qo_linunit *unit);
int qo_vertcs_p(const void *obj);
/* Owned sub-objects (not copies); null when not a vertical system. */
qo_hvdatum *qo_vertcs_hvdatum(const qo_vertcs *vcs);
qo_linunit *qo_vertcs_unit(const qo_vertcs *vcs);
qo_metadata *qo_vertcs_metadata(const qo_vertcs *vcs);
/* Deletes the current metadata and takes the given one (or none). */
void qo_vertcs_metadata_set(qo_vertcs *vcs, qo_metadata *metadata);
/* The 24 live slots inside the system; null when not a vertical system. */
qo_parameter **qo_vertcs_parameters_ptr(const qo_vertcs *vcs);
/* Copies the 24 slot pointers (24 nulls when not a vertical system). */
void qo_vertcs_parameters(const qo_vertcs *vcs, qo_parameter **parms);
/* QO_VERTCS_MODEL_DATUM, QO_VERTCS_MODEL_VDATUM, or -1. */
int qo_vertcs_model(const qo_vertcs *vcs);
/* Sets the value of the parameter of that code; 0 when set, -1 when not. Clears the code
 * and authority. */
int qo_vertcs_parameter_value_set(qo_vertcs *vcs, int code, double value);
int qo_vertcs_eq(const qo_vertcs *a, const qo_vertcs *b);
qo_vertcs *qo_vertcs_clone(const qo_vertcs *vcs);
/* A copy in another linear unit with the shift rescaled and a fresh header; a plain clone
 * when the unit is invalid or of the same size. */
qo_vertcs *qo_vertcs_clone_alterunits(const qo_vertcs *vcs, const qo_linunit *unit);
void qo_vertcs_del(qo_vertcs *vcs);
QO_OBJECT_FAMILY_DECL(qo_vertcs, qo_vertcs)
/* Not in the morvane library: */
char *qo_vertcs_name_canon_or_custom(const qo_vertcs *vcs, char *buf);

#ifdef __cplusplus
}
#endif

#endif
