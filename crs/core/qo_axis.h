/* Axis and array objects. An axis describes one axis of a coordinate system: name,
 * abbreviation, direction word and a unit it refers to without owning it. An array is a
 * named list of 1 to 16 doubles: the coefficients of a horizontal transformation method. */
#ifndef QO_AXIS_H
#define QO_AXIS_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_unit.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_AXIS_TEXT_SIZE 80 /* abbreviation and direction: 79 bytes and the terminator */
#define QO_ARRAY_MAX 16

typedef struct qo_axis {
  qo_header header;                    /* the name is the axis name */
  char abbrev[QO_AXIS_TEXT_SIZE];      /* empty when none was given */
  char direction[QO_AXIS_TEXT_SIZE];   /* stored as given */
  qo_unit *unit;                       /* not owned; may be null */
} qo_axis;

typedef struct qo_array {
  qo_header header;
  int count;                     /* values in use, 1 to 16 */
  double values[QO_ARRAY_MAX];   /* entries beyond count are 0.0 */
} qo_array;

/* name_text: the name, optionally followed by the abbreviation in parentheses. */
qo_axis *qo_axis_new_errext(const char *name_text, const char *direction, qo_unit *unit,
                            qo_errext *err);
qo_axis *qo_axis_new(const char *name_text, const char *direction, qo_unit *unit);
int qo_axis_p(const void *obj);
qo_unit *qo_axis_unit(const qo_axis *axis);
/* Copy into an 80-byte buffer; answer the buffer. */
char *qo_axis_direction(const qo_axis *axis, char *buf);
char *qo_axis_abbrev(const qo_axis *axis, char *buf);
int qo_axis_eq(const qo_axis *a, const qo_axis *b);
qo_axis *qo_axis_clone(const qo_axis *axis);
void qo_axis_del(qo_axis *axis);
QO_OBJECT_FAMILY_DECL(qo_axis, qo_axis)

qo_array *qo_array_new_errext(const char *name, int count, const double *values, qo_errext *err);
qo_array *qo_array_new(const char *name, int count, const double *values);
int qo_array_p(const void *obj);
int qo_array_num_values(const qo_array *array);
double *qo_array_values_pointer(const qo_array *array);
/* Copies the values and zero-fills the rest of out (16 doubles). */
void qo_array_values_copy(const qo_array *array, double *out);
int qo_array_values_set(qo_array *array, int count, const double *values);
int qo_array_name_set(qo_array *array, const char *name);
int qo_array_eq(const qo_array *a, const qo_array *b);
qo_array *qo_array_clone(const qo_array *array);
void qo_array_del(qo_array *array);
QO_OBJECT_FAMILY_DECL(qo_array, qo_array)
/* A new array of the default coefficients of the horizontal method (owned by the
 * caller); null when the method's record has none or the method is not listed. */
struct qo_htmethod;
qo_array *qo_array_htmethod_default(const struct qo_htmethod *method);

#ifdef __cplusplus
}
#endif

#endif
