/* Projection objects: one row of the projection list by code and name, with the row's
 * forward, inverse and constants routines copied at creation. The row's other routines
 * and the horizon routines are looked up by code on each use. */
#ifndef QO_PROJECTION_H
#define QO_PROJECTION_H

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_PRJ_GAUSS_KRUGER 43005
#define QO_PRJ_TRANSVERSE_MERCATOR 43006

struct qo_projection {
  qo_header header; /* code and name of the list row */
  qo_prj_conv_rtn forward;
  qo_prj_conv_rtn inverse;
  qo_prj_const_rtn constfunc; /* may be null */
};

qo_projection *qo_projection_new_errext(const char *name, qo_errext *err);
qo_projection *qo_projection_new(const char *name);
qo_projection *qo_projection_new_projlist(const qo_prj_vector *row, qo_errext *err);
int qo_projection_p(const void *obj);
qo_prj_conv_rtn qo_projection_forward(const qo_projection *p);
qo_prj_conv_rtn qo_projection_inverse(const qo_projection *p);
qo_prj_const_rtn qo_projection_constfunc(const qo_projection *p);
int qo_projection_valid(qo_parameter **parms, const char *name, int code, qo_errext *err);
int qo_projection_defaults(const qo_projection *p, qo_parameter **parms);
qo_hzn_gen_rtn qo_projection_horizon_gcs(const qo_projection *p);
qo_hzn_gen_rtn qo_projection_horizon_pcs(const qo_projection *p);
qo_hzn_gen_rtn qo_projection_horizon_gcs_raster(const qo_projection *p);
qo_hzn_gen_rtn qo_projection_horizon_pcs_raster(const qo_projection *p);
int qo_projection_eq(const qo_projection *a, const qo_projection *b);
qo_projection *qo_projection_clone(const qo_projection *p);
void qo_projection_del(qo_projection *p);
QO_OBJECT_FAMILY_DECL(qo_projection, qo_projection)
/* Not in the morvane library: */
char *qo_projection_name_canon_or_custom(const qo_projection *p, char *buf);

#ifdef __cplusplus
}
#endif

#endif
