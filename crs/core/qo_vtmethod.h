/* Vertical transformation method objects: one row of the vertical-method list by code and
 * name, carrying the row's forward, inverse, load and unload routines copied at creation
 * (a null one is looked up again by code when asked for). The row's needs-coordinates
 * field is the type mask of the horizontal systems the method can work with: 0x3 for the
 * grid and slope methods, 0 when no horizontal position is needed. */
#ifndef QO_VTMETHOD_H
#define QO_VTMETHOD_H

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_vtmethod {
  qo_header header; /* code and name of the list row */
  qo_vtm_conv_rtn forward;
  qo_vtm_conv_rtn inverse;
  qo_vtm_load_rtn constfunc; /* may be null */
  qo_unload_rtn unloadfunc;  /* may be null */
} qo_vtmethod;

qo_vtmethod *qo_vtmethod_new_vtmethlist(const qo_vtm_vector *row, qo_errext *err);
/* By name under qo_strcmp_ci; an unknown name is a warning (307) and answers null. */
qo_vtmethod *qo_vtmethod_new_errext(const char *name, qo_errext *err);
qo_vtmethod *qo_vtmethod_new(const char *name);
int qo_vtmethod_p(const void *obj);
int qo_vtmethod_eq(const qo_vtmethod *a, const qo_vtmethod *b);
qo_vtmethod *qo_vtmethod_clone(const qo_vtmethod *m);
void qo_vtmethod_del(qo_vtmethod *m);
qo_vtm_conv_rtn qo_vtmethod_forward(const qo_vtmethod *m);
qo_vtm_conv_rtn qo_vtmethod_inverse(const qo_vtmethod *m);
qo_vtm_load_rtn qo_vtmethod_constfunc(const qo_vtmethod *m);
qo_unload_rtn qo_vtmethod_unloadfunc(const qo_vtmethod *m);
int qo_vtmethod_needs_coords(const qo_vtmethod *m);
/* Type mask of the horizontal systems the method works with (0x3), or 0. */
int qo_vtmethod_coordsys_type(const qo_vtmethod *m);
/* Empties both names (when given); 0 without a file-name routine, else its answer. */
int qo_vtmethod_filenames(const qo_vtmethod *m, qo_parameter **parms, char *path1, char *path2);
/* 1 when the 24 parameters suit the method of that code (codes below 1 always do). */
int qo_vtmethod_valid(qo_parameter **parms, const char *name, int code, qo_errext *err);
int qo_vtmethod_defaults(const qo_vtmethod *m, qo_parameter **parms);
QO_OBJECT_FAMILY_DECL(qo_vtmethod, qo_vtmethod)

/* New method objects from the vertical-method list: status QO_STATUS_CODE by code,
 * QO_STATUS_STRING by name; an unlisted code reports 222, an unlisted name 307 (errors). */
qo_vtmethod *qo_vtmethlist_vtmethod_from_code(int code, qo_errext *err);
qo_vtmethod *qo_vtmethlist_vtmethod_from_name(const char *name, qo_errext *err);

#ifdef __cplusplus
}
#endif

#endif
