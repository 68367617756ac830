/* The definition lists of the coordinate-system library: the parameter list (name, code,
 * default, slot and unit type of every definition parameter) and the lists of method
 * records (projections, geographic, horizontal and vertical transformation methods,
 * horizons), each record a constant table of routines keyed by code and name. Also the
 * two small records every method receives: the spheroid pair and the parameter array. */
#ifndef QO_DEFLISTS_H
#define QO_DEFLISTS_H

#include "crs/core/qo_constants.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_extent.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Object records the routines receive; each is defined by its own header. */
typedef struct qo_parameter qo_parameter;
typedef struct qo_projection qo_projection;
struct qo_projcs;
struct qo_geogtran;
struct qo_verttran;
struct qo_method;
struct qo_htmethod;
struct qo_vtmethod;
struct qo_array;
struct qo_horizon;
struct qo_pcsinfo;

/* Semi-major axis in metres and eccentricity squared of the spheroid concerned. */
typedef struct qo_spheroid_ae {
  double a;
  double e2;
} qo_spheroid_ae;

/* Parameter values by slot: angles in radians, lengths in metres; 0 where unused. */
#define QO_PARM_COUNT 24
typedef double qo_parm_array[QO_PARM_COUNT];

/* ---- Parameter list ---------------------------------------------------------------- */

/* Unit types of parameters. */
#define QO_PARM_UNIT_NONE 0
#define QO_PARM_UNIT_ANGULAR 1
#define QO_PARM_UNIT_LINEAR 2
#define QO_PARM_UNIT_SCALE 4

#define QO_PARM_DATASET_CODE 100047
#define QO_PARM_DATASET_SLOT 15

typedef struct qo_parmlist_entry {
  int code;
  const char *name;
  double dflt;
  int index;     /* slot 0..23 */
  int mask;      /* type bits of the objects whose definitions may hold it */
  int unit_type; /* QO_PARM_UNIT_* */
} qo_parmlist_entry;

/* The 45 rows and the end row {0, "None"}. */
extern const qo_parmlist_entry qo_parmlist_tbl[];

int qo_parmlist_count(void);
const qo_parmlist_entry *qo_parmlist_from_code(int code);
int qo_parmlist_index_from_code(int code);
double qo_parmlist_default_from_code(int code);
int qo_parmlist_unit_type_from_code(int code);
/* Name under qo_strcmp_ci; a name beginning with "dataset_" finds the Dataset_ row. */
const qo_parmlist_entry *qo_parmlist_from_name(const char *name);
int qo_parmlist_index_from_name(const char *name);
double qo_parmlist_default_from_name(const char *name);
int qo_parmlist_unit_type_from_name(const char *name);
qo_parameter *qo_parmlist_parameter_from_code(int code, qo_errext *err);
qo_parameter *qo_parmlist_parameter_from_code_value(int code, qo_errext *err, double value);
qo_parameter *qo_parmlist_parameter_from_name(const char *name, qo_errext *err);

/* ---- Record types ------------------------------------------------------------------ */

/* Routines shared by several records. */
typedef int (*qo_valid_rtn)(qo_parameter **parms, const char *name, qo_errext *err);
typedef int (*qo_dflts_rtn)(qo_parameter **parms);
typedef int (*qo_usable_rtn)(const char *dataset);
typedef int (*qo_filenames_rtn)(qo_parameter **parms, char *path1, char *path2);
typedef void (*qo_unload_rtn)(qo_constants *c);

/* Projection: forward/inverse convert n (lon, lat) radian pairs in xy[2n] in place to
 * (x, y) metres without false origin and back; answer the number converted. */
typedef int (*qo_prj_conv_rtn)(const qo_spheroid_ae *sph, const double *parm, int n, double *xy,
                               const int *ivals, const double *dvals);
typedef int (*qo_prj_const_rtn)(qo_constants *c, const qo_spheroid_ae *sph, const double *parm);
typedef int (*qo_prj_comp_rtn)(const double *a, const double *b);
typedef void (*qo_prj_parm_rtn)(qo_parameter *const *parms, double *values);

typedef struct qo_prj_vector {
  int code;
  int reserved; /* 0 */
  const char *name;
  qo_prj_conv_rtn forward;
  qo_prj_conv_rtn inverse;
  qo_prj_const_rtn constfunc; /* may be null */
  qo_valid_rtn validfunc;
  qo_prj_comp_rtn compfunc;   /* may be null */
  qo_prj_parm_rtn parmfunc;   /* may be null */
} qo_prj_vector;

/* Geographic transformation method. */
typedef int (*qo_mth_conv_rtn)(struct qo_geogtran *gt, const qo_spheroid_ae *sph1,
                               const qo_spheroid_ae *sph2, const double *parm, int n, double *xy,
                               double *h);
typedef int (*qo_mth_load_rtn)(qo_constants *c, qo_parameter **parms, int whole,
                               const qo_gcs_extent *area);

typedef struct qo_mth_vector {
  int code;
  int height_aware;
  const char *name;
  double angunit; /* radians per unit of the method's angles */
  qo_mth_conv_rtn forward;
  qo_mth_conv_rtn inverse;
  qo_mth_load_rtn constfunc; /* may be null */
  qo_unload_rtn unloadfunc;  /* may be null */
  qo_dflts_rtn dfltsfunc;
  qo_valid_rtn validfunc;
  qo_usable_rtn usablefunc;       /* may be null */
  qo_filenames_rtn filefunc;      /* may be null */
} qo_mth_vector;

/* Horizontal transformation method. */
typedef int (*qo_htm_conv_rtn)(void *context, const double *coef, int n, double *xy);
typedef struct qo_array *(*qo_htm_array_rtn)(void);

typedef struct qo_htm_vector {
  int code;
  const char *name;
  qo_htm_conv_rtn forward;
  qo_htm_conv_rtn inverse;
  qo_htm_array_rtn array;
} qo_htm_vector;

/* Vertical transformation method. */
typedef int (*qo_vtm_conv_rtn)(struct qo_verttran *vt, const qo_spheroid_ae *sph,
                               const double *parm, int n, double *xy, double *h,
                               double angfactor, double central_lon, double in_factor,
                               double out_factor);
typedef int (*qo_vtm_load_rtn)(qo_constants *c, const char *dataset, int interp, int whole,
                               const qo_gcs_extent *area);

typedef struct qo_vtm_vector {
  int code;
  int needs_coords; /* 0 or 3 */
  const char *name;
  qo_vtm_conv_rtn forward;
  qo_vtm_conv_rtn inverse;
  qo_vtm_load_rtn load;           /* may be null */
  qo_unload_rtn unload;           /* may be null */
  qo_dflts_rtn dflts;
  qo_valid_rtn valid;
  qo_usable_rtn usable;           /* may be null */
  qo_filenames_rtn filenames;     /* may be null */
} qo_vtm_vector;

/* Horizon of one projection. */
typedef struct qo_horizon *(*qo_hzn_gen_rtn)(const qo_spheroid_ae *sph, const double *parm);
typedef int (*qo_hzn_info_rtn)(struct qo_pcsinfo *info, struct qo_projcs *pcs,
                               const qo_spheroid_ae *sph, const double *parm, double angfactor);
typedef int (*qo_hzn_minmax_rtn)(struct qo_projcs *pcs, double *min, double *max);

typedef struct qo_hzn_vector {
  int code; /* projection code */
  int reserved; /* 0 */
  qo_hzn_gen_rtn horizon_gcs;
  qo_hzn_gen_rtn horizon_pcs;
  qo_hzn_gen_rtn raster_gcs;
  qo_hzn_gen_rtn raster_pcs;
  qo_hzn_info_rtn info;
  qo_dflts_rtn dflts;
  qo_hzn_minmax_rtn pcsminmax;
} qo_hzn_vector;

/* ---- Lists ------------------------------------------------------------------------- */

/* Null-terminated; the horizon list holds one record per projection, in the same order. */
extern const qo_prj_vector *const qo_projlist_tbl[];
extern const int qo_projlist_tbl_cnt;
extern const qo_hzn_vector *const qo_horzlist_tbl[];
extern const int qo_horzlist_tbl_cnt;
extern const qo_mth_vector *const qo_methlist_tbl[];
extern const int qo_methlist_tbl_cnt;
extern const qo_htm_vector *const qo_htmethlist_tbl[];
extern const int qo_htmethlist_tbl_cnt;
extern const qo_vtm_vector *const qo_vtmethlist_tbl[];
extern const int qo_vtmethlist_tbl_cnt;

/* Projections. Getters take a projection object and find its record by code. */
int qo_projlist_count(void);
const qo_prj_vector *qo_projlist_from_code(int code);
const qo_prj_vector *qo_projlist_from_indx(int index);
const qo_prj_vector *qo_projlist_from_name(const char *name);
qo_prj_conv_rtn qo_projlist_get_forward(const qo_projection *p);
qo_prj_conv_rtn qo_projlist_get_inverse(const qo_projection *p);
qo_prj_const_rtn qo_projlist_get_constfunc(const qo_projection *p);
qo_valid_rtn qo_projlist_get_validfunc(const qo_projection *p);
qo_prj_comp_rtn qo_projlist_get_compfunc(const qo_projection *p);
qo_prj_parm_rtn qo_projlist_get_parmfunc(const qo_projection *p);
qo_dflts_rtn qo_projlist_get_dfltsfunc(const qo_projection *p);
qo_hzn_info_rtn qo_projlist_get_infofunc(const qo_projection *p);
qo_hzn_gen_rtn qo_projlist_get_horizon_gcs(const qo_projection *p);
qo_hzn_gen_rtn qo_projlist_get_horizon_pcs(const qo_projection *p);
qo_hzn_gen_rtn qo_projlist_get_raster_gcs(const qo_projection *p);
qo_hzn_gen_rtn qo_projlist_get_raster_pcs(const qo_projection *p);
qo_projection *qo_projlist_projection_from_code(int code, qo_errext *err);
qo_projection *qo_projlist_projection_from_name(const char *name, qo_errext *err);

/* Horizons, by projection code or by projection object. */
const qo_hzn_vector *qo_horzlist_from_code(int code);
qo_hzn_gen_rtn qo_horzlist_get_horizon_gcs(const qo_projection *p);
qo_hzn_gen_rtn qo_horzlist_get_horizon_pcs(const qo_projection *p);
qo_hzn_gen_rtn qo_horzlist_get_raster_gcs(const qo_projection *p);
qo_hzn_gen_rtn qo_horzlist_get_raster_pcs(const qo_projection *p);
qo_hzn_info_rtn qo_horzlist_get_infofunc(const qo_projection *p);
qo_dflts_rtn qo_horzlist_get_dfltsfunc(const qo_projection *p);
qo_hzn_minmax_rtn qo_horzlist_get_pcsminmaxfunc(const qo_projection *p);

/* Geographic transformation methods; getters take a method object. */
int qo_methlist_count(void);
const qo_mth_vector *qo_methlist_from_code(int code);
const qo_mth_vector *qo_methlist_from_indx(int index);
const qo_mth_vector *qo_methlist_from_name(const char *name);
qo_mth_conv_rtn qo_methlist_get_forward(const struct qo_method *m);
qo_mth_conv_rtn qo_methlist_get_inverse(const struct qo_method *m);
qo_mth_load_rtn qo_methlist_get_constfunc(const struct qo_method *m);
qo_unload_rtn qo_methlist_get_unloadfunc(const struct qo_method *m);
qo_dflts_rtn qo_methlist_get_dfltsfunc(const struct qo_method *m);
qo_valid_rtn qo_methlist_get_validfunc(const struct qo_method *m);
qo_usable_rtn qo_methlist_get_usablefunc(const struct qo_method *m);
qo_filenames_rtn qo_methlist_get_filefunc(const struct qo_method *m);
int qo_methlist_get_height_aware(const struct qo_method *m);
double qo_methlist_get_angunit(const struct qo_method *m);

/* Horizontal transformation methods; getters take an htmethod object. */
int qo_htmethlist_count(void);
const qo_htm_vector *qo_htmethlist_from_code(int code);
const qo_htm_vector *qo_htmethlist_from_indx(int index);
const qo_htm_vector *qo_htmethlist_from_name(const char *name);
qo_htm_conv_rtn qo_htmethlist_get_forward(const struct qo_htmethod *m);
qo_htm_conv_rtn qo_htmethlist_get_inverse(const struct qo_htmethod *m);
struct qo_array *qo_htmethlist_array(const struct qo_htmethod *m);

/* Vertical transformation methods; getters take a vtmethod object. */
int qo_vtmethlist_count(void);
const qo_vtm_vector *qo_vtmethlist_from_code(int code);
const qo_vtm_vector *qo_vtmethlist_from_indx(int index);
const qo_vtm_vector *qo_vtmethlist_from_name(const char *name);
qo_vtm_conv_rtn qo_vtmethlist_get_forward(const struct qo_vtmethod *m);
qo_vtm_conv_rtn qo_vtmethlist_get_inverse(const struct qo_vtmethod *m);
qo_vtm_load_rtn qo_vtmethlist_get_constfunc(const struct qo_vtmethod *m);
qo_unload_rtn qo_vtmethlist_get_unloadfunc(const struct qo_vtmethod *m);
qo_dflts_rtn qo_vtmethlist_get_dfltsfunc(const struct qo_vtmethod *m);
qo_valid_rtn qo_vtmethlist_get_validfunc(const struct qo_vtmethod *m);
qo_usable_rtn qo_vtmethlist_get_usablefunc(const struct qo_vtmethod *m);
qo_filenames_rtn qo_vtmethlist_get_filefunc(const struct qo_vtmethod *m);
int qo_vtmethlist_needs_coords(const struct qo_vtmethod *m);

#ifdef __cplusplus
}
#endif

#endif
