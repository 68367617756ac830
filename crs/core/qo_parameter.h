/* Parameter objects: one named value of a projected system, vertical system or
 * transformation. Code, slot and unit type come from the parameter list by name; a name
 * outside the list is kept with code -1. Also the validity and default-value entry
 * points that test or fill a 24-slot parameter array for a projection or method. */
#ifndef QO_PARAMETER_H
#define QO_PARAMETER_H

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct qo_parameter {
  qo_header header; /* code: the list code of the name, -1 when not listed */
  double value;     /* in the unit of the definition that holds it */
};

qo_parameter *qo_parameter_new_errext(const char *name, double value, qo_errext *err);
qo_parameter *qo_parameter_new(const char *name, double value);
qo_parameter *qo_parameter_new_parmlist(const qo_parmlist_entry *row, const char *name,
                                        double value, qo_errext *err);
int qo_parameter_p(const void *obj);
double qo_parameter_value(const qo_parameter *p);
int qo_parameter_value_set(qo_parameter *p, double value);
int qo_parameter_unit_type(const qo_parameter *p);
int qo_parameter_name_set(qo_parameter *p, const char *name);
/* Slot 0..23; -1 when neither code nor name is listed; -2 when not a parameter. */
int qo_parameter_index(const qo_parameter *p);
int qo_parameter_index_from_code(int code);
int qo_parameter_eq(const qo_parameter *a, const qo_parameter *b);
qo_parameter *qo_parameter_clone(const qo_parameter *p);
void qo_parameter_del(qo_parameter *p);
QO_OBJECT_FAMILY_DECL(qo_parameter, qo_parameter)

/* 1 when the 24 parameters suit the projection / method of that code; 0 after a report. */
int qo_parameter_projection_valid(qo_parameter **parms, const char *name, int code,
                                  qo_errext *err);
int qo_parameter_method_valid(qo_parameter **parms, const char *name, int code, qo_errext *err);
int qo_parameter_vtmethod_valid(qo_parameter **parms, const char *name, int code,
                                qo_errext *err);
/* Clear the 24 entries and fill the default parameters of the object's method; answer
 * how many were made (owned by the caller). */
int qo_parameter_projection_defaults(const qo_projection *p, qo_parameter **parms);
int qo_parameter_method_defaults(const struct qo_method *m, qo_parameter **parms);
int qo_parameter_vtmethod_defaults(const struct qo_vtmethod *m, qo_parameter **parms);

#ifdef __cplusplus
}
#endif

#endif
