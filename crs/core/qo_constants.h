/* The constants record: what a projection or transformation method computes once from
 * an object's definition and reuses for every point. The three arrays are owned (freed
 * through the memory hooks when replaced and with the record); the data pointer is not:
 * the method's unload routine releases what it put there. A load routine that fails may
 * leave why in the record's error report (owned), which the transformation keeps. */
#ifndef QO_CONSTANTS_H
#define QO_CONSTANTS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_constants {
  int *ivals;
  float *fvals;
  double *dvals;
  void *data;
  struct qo_errext *error; /* why the load failed, or null */
} qo_constants;

qo_constants *qo_constants_new(void);
int qo_constants_p(const qo_constants *c);
int *qo_constants_ivals(const qo_constants *c);
float *qo_constants_fvals(const qo_constants *c);
double *qo_constants_dvals(const qo_constants *c);
void *qo_constants_data(const qo_constants *c);
/* The record takes the array (allocated through the memory hooks) and frees the old one. */
void qo_constants_ivals_set(qo_constants *c, int *ivals);
void qo_constants_fvals_set(qo_constants *c, float *fvals);
void qo_constants_dvals_set(qo_constants *c, double *dvals);
void qo_constants_data_set(qo_constants *c, void *data);
/* Files why a load into the record failed: an error report (level 4, category 32, code 501)
 * named after the method, whose message is the text given; it also goes to the message
 * callback and the log. A later report replaces an earlier one. */
void qo_constants_error_set(qo_constants *c, const char *name, const char *message);
const struct qo_errext *qo_constants_error(const qo_constants *c);
/* Hands the report over to the caller (who frees it with qo_deallocate_rtn); null when none. */
struct qo_errext *qo_constants_error_take(qo_constants *c);
void qo_constants_del(qo_constants *c);

#ifdef __cplusplus
}
#endif

#endif
