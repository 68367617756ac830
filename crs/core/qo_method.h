/* Geographic transformation method objects: one row of the geographic-method list by
 * code and name, carrying the row's forward, inverse, load and unload routines copied at
 * creation. The row's other routines (validity, defaults, usability, file names, the
 * height-aware flag) are looked up by code on each use. */
#ifndef QO_METHOD_H
#define QO_METHOD_H

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_method {
  qo_header header; /* code and name of the list row */
  qo_mth_conv_rtn forward;
  qo_mth_conv_rtn inverse;
  qo_mth_load_rtn constfunc;  /* may be null */
  qo_unload_rtn unloadfunc;   /* may be null */
} qo_method;

qo_method *qo_method_new_methlist(const qo_mth_vector *row, qo_errext *err);
/* By name under qo_strcmp_ci; an unknown name is a warning (305) and answers null. */
qo_method *qo_method_new_errext(const char *name, qo_errext *err);
qo_method *qo_method_new(const char *name);
int qo_method_p(const void *obj);
int qo_method_eq(const qo_method *a, const qo_method *b);
qo_method *qo_method_clone(const qo_method *m);
void qo_method_del(qo_method *m);
qo_mth_conv_rtn qo_method_forward(const qo_method *m);
qo_mth_conv_rtn qo_method_inverse(const qo_method *m);
qo_mth_load_rtn qo_method_constfunc(const qo_method *m);
qo_unload_rtn qo_method_unloadfunc(const qo_method *m);
int qo_method_height_aware(const qo_method *m);
/* Empties both names (when given); 0 without a file-name routine, else its answer. */
int qo_method_filenames(const qo_method *m, qo_parameter **parms, char *path1, char *path2);
/* 1 when the 24 parameters suit the method of that code (codes below 1 always do). */
int qo_method_valid(qo_parameter **parms, const char *name, int code, qo_errext *err);
int qo_method_defaults(const qo_method *m, qo_parameter **parms);
QO_OBJECT_FAMILY_DECL(qo_method, qo_method)

#ifdef __cplusplus
}
#endif

#endif
