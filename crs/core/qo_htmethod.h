/* Horizontal transformation method objects, used by adjusted horizontal systems: one row
 * of the horizontal-method list by code and name, with the row's forward and inverse
 * routines copied at creation. Equality is by code. */
#ifndef QO_HTMETHOD_H
#define QO_HTMETHOD_H

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_htmethod {
  qo_header header; /* code and name of the list row */
  qo_htm_conv_rtn forward;
  qo_htm_conv_rtn inverse;
} qo_htmethod;

qo_htmethod *qo_htmethod_new_htmethlist(const qo_htm_vector *row, qo_errext *err);
/* By name under qo_strcmp_ci; an unknown name is a warning (306) and answers null. */
qo_htmethod *qo_htmethod_new_errext(const char *name, qo_errext *err);
qo_htmethod *qo_htmethod_new(const char *name);
int qo_htmethod_p(const void *obj);
int qo_htmethod_eq(const qo_htmethod *a, const qo_htmethod *b);
qo_htmethod *qo_htmethod_clone(const qo_htmethod *m);
void qo_htmethod_del(qo_htmethod *m);
qo_htm_conv_rtn qo_htmethod_forward(const qo_htmethod *m);
qo_htm_conv_rtn qo_htmethod_inverse(const qo_htmethod *m);
QO_OBJECT_FAMILY_DECL(qo_htmethod, qo_htmethod)

#ifdef __cplusplus
}
#endif

#endif
