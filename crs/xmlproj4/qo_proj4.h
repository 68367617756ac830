/* PROJ.4 definition strings ("+proj=tmerc +lon_0=9 +k_0=0.9996 +ellps=GRS80"): the token list
 * and its typed look-ups, angle and number notation, init files, the keyword tables that map
 * PROJ.4 names to the library's objects, and the readers and writers of every object kind the
 * form expresses. The form is reached through the PROJ.4 row of the formatter table; the
 * factory takes a database code from an EPSG init token with qo_proj4_init_code. */
#ifndef QO_PROJ4_H
#define QO_PROJ4_H

#include <stdio.h>

#include "crs/core/qo_error.h"
#include "crs/core/qo_string.h"

#ifdef __cplusplus
extern "C" {
#endif

struct qo_projcs;
struct qo_parameter;
struct qo_projection;
struct qo_geogcs;
struct qo_geogtran;

/* Writer flags: the inner bit leaves out "+proj=lonlat" of a geographic part; the numeric bit
 * writes numbers where a keyword-table name would do (options bit 0x80 of the entry point). */
#define QO_PROJ4_INNER 1
#define QO_PROJ4_NUMERIC 2

/* Buffers of parts and formatted angles. */
#define QO_PROJ4_PART_SIZE 256

/* ---- Token list, look-ups and values ------------------------------------------------------ */

int qo_proj4_tokenize_str(qo_token_list *list, const char *text);
int qo_proj4_tokenize_argv(qo_token_list *list, int argc, const char *const *argv);
void qo_proj4_token_add(qo_token_list *list, const char *token);
int qo_proj4_tokens_merge(qo_token_list *dst, const qo_token_list *src);

const char *qo_proj4_parm_lookup(const qo_token_list *list, const char *key);
int qo_proj4_parm_lookup_present(const qo_token_list *list, const char *key);
int qo_proj4_parm_lookup_string(const qo_token_list *list, const char *key, const char **out);
int qo_proj4_parm_lookup_dms(const qo_token_list *list, const char *key, double *out);
int qo_proj4_parm_lookup_bool(const qo_token_list *list, const char *key, int *out);
int qo_proj4_parm_lookup_double(const qo_token_list *list, const char *key, double *out);
int qo_proj4_parm_lookup_int(const qo_token_list *list, const char *key, int *out);

/* Parameter kinds of qo_proj4_parm_set. */
#define QO_PROJ4_KIND_ANGLE 1
#define QO_PROJ4_KIND_LENGTH 2
#define QO_PROJ4_KIND_NUMBER 3

int qo_proj4_parm_set(const qo_token_list *list, const char *key, const char *alt_key,
                      struct qo_parameter **parms, int code, int kind, int required, qo_errext *err);
int qo_proj4_parm_set_value(struct qo_parameter **parms, int code, qo_errext *err, double value);

/* Angle kinds of qo_proj4_dd_to_dms. */
#define QO_PROJ4_LAT 0
#define QO_PROJ4_LON 1
#define QO_PROJ4_PLAIN 2

char *qo_proj4_dtoa(char *buf, double value);
char *qo_proj4_dd_to_dms(int kind, char *buf, double degrees);
double qo_proj4_dms_to_dd(const char *text);

/* ---- Init files --------------------------------------------------------------------------- */

int qo_proj4_init(qo_token_list *list, qo_errext *err);
void qo_proj4_init_lookup(qo_token_list *list, FILE *fp, const char *file, const char *section, int report,
                          qo_errext *err);
FILE *qo_proj4_init_fp_open(const char *name);
FILE *qo_proj4_init_fp_open_dir(const char *dir, const char *name);
int qo_proj4_init_code(const char *text);

/* ---- Keyword tables ----------------------------------------------------------------------- */

typedef struct qo_projection *(*qo_proj4_prj_inp_rtn)(qo_token_list *list, struct qo_parameter **parms,
                                                     qo_errext *err);
typedef int (*qo_proj4_prj_out_rtn)(const struct qo_projcs *pcs, int flags, int size, char *buf);

typedef struct pj_projection_row {
  const char *name;
  qo_proj4_prj_inp_rtn reader;
  qo_proj4_prj_out_rtn writer;
} pj_projection_row;

typedef struct pj_pid_row {
  const char *name;
  int code;
} pj_pid_row;

typedef struct pj_ellipse_row {
  const char *name;
  double a;
  double rf; /* 0 for a sphere */
  const char *lib_name;
} pj_ellipse_row;

typedef struct pj_linunit_row {
  const char *name;
  double metres;
  const char *lib_name;
} pj_linunit_row;

typedef struct pj_primem_row {
  const char *name;
  double degrees;
} pj_primem_row;

typedef struct pj_datum_row {
  const char *name;
  const char *ellipse;
  const char *definition; /* the token a datum brings: towgs84=... or nadgrids=... */
  const char *lib_name;
} pj_datum_row;

/* Each table ends with a row whose name is null. */
extern const pj_projection_row pj_projections[];
extern const pj_pid_row pj_pids[];
extern const pj_ellipse_row pj_ellipses[];
extern const pj_linunit_row pj_linunits[];
extern const pj_primem_row pj_primems[];
extern const pj_datum_row pj_datums[];

const pj_projection_row *qo_proj4_tbl_lookup_projection(const char *name);
const pj_pid_row *qo_proj4_tbl_lookup_pid(int code);
const pj_ellipse_row *qo_proj4_tbl_lookup_ellipse(const char *name);
const pj_linunit_row *qo_proj4_tbl_lookup_linunit(const char *name);
const pj_datum_row *qo_proj4_tbl_lookup_datum(const char *name);
const pj_primem_row *qo_proj4_tbl_lookup_primem(const char *name);
const pj_ellipse_row *qo_proj4_tbl_lookup_ellipse_val(double a, double rf);
const pj_linunit_row *qo_proj4_tbl_lookup_linunit_val(double metres);
const pj_primem_row *qo_proj4_tbl_lookup_primem_val(double degrees);

/* x == y, or |x - y| <= (1 + (|x| + |y|) / 2) * 2^-48. */
int qo_proj4_eq(double x, double y);

/* ---- Entry points, readers and writers ---------------------------------------------------- */

void *qo_proj4_str_to_object(int type, const char *text, const char *auth, qo_errext *err);
int qo_proj4_object_to_str(const void *obj, const char *auth, int options, int size, char *buf);

/* Readers: reader flag 0 for the outermost object (named by a "title" token), 1 for parts. */
void *qo_proj4_str_to_coordsys(qo_token_list *list, int flag, qo_errext *err);
void *qo_proj4_str_to_geogcs(qo_token_list *list, int flag, qo_errext *err);
void *qo_proj4_str_to_datum(qo_token_list *list, int flag, qo_errext *err);
void *qo_proj4_str_to_spheroid(qo_token_list *list, int flag, qo_errext *err);
void *qo_proj4_str_to_primem(qo_token_list *list, int flag, qo_errext *err);
void *qo_proj4_str_to_linunit(qo_token_list *list, int flag, qo_errext *err);
void *qo_proj4_str_to_angunit(qo_token_list *list, int flag, qo_errext *err);
void *qo_proj4_str_to_projcs(qo_token_list *list, int flag, qo_errext *err);
void *qo_proj4_str_to_geogtran(qo_token_list *list, int flag, qo_errext *err);
struct qo_projection *qo_proj4_str_to_projection(qo_token_list *list, const char *name,
                                                 struct qo_parameter **parms, qo_errext *err);
/* Take over both systems. */
struct qo_geogtran *qo_proj4_str_to_geogtran_towgs84(struct qo_geogcs *src, struct qo_geogcs *dst,
                                                     const char *value, qo_errext *err);
struct qo_geogtran *qo_proj4_str_to_geogtran_nadgrids(struct qo_geogcs *src, struct qo_geogcs *dst,
                                                      const char *value, qo_errext *err);

/* Writers answer 0 when the text fits with its terminator, else the size it needs. */
int qo_proj4_str_from_coordsys(const void *obj, int flags, int size, char *buf);
int qo_proj4_str_from_geogcs(const void *obj, int flags, int size, char *buf);
int qo_proj4_str_from_datum(const void *obj, int flags, int size, char *buf);
int qo_proj4_str_from_spheroid(const void *obj, int flags, int size, char *buf);
int qo_proj4_str_from_primem(const void *obj, int flags, int size, char *buf);
int qo_proj4_str_from_linunit(const void *obj, int flags, int size, char *buf);
int qo_proj4_str_from_angunit(const void *obj, int flags, int size, char *buf);
int qo_proj4_str_from_projcs(const void *obj, int flags, int size, char *buf);
int qo_proj4_str_from_geogtran(const void *obj, int flags, int size, char *buf);
int qo_proj4_projcs_prolog(const struct qo_projcs *pcs, const char *name, int flags, int write_origin, int size,
                           char *buf);
int qo_proj4_str_from_geogcs_auxs(const struct qo_geogcs *gcs, int type, int size, char *buf);
int qo_proj4_str_from_spheroid_auxs(const void *spheroid, int type, int size, char *buf);

/* The projection members: qo_proj4_prj_inp_<name> and qo_proj4_prj_out_<name>. */
#define QO_PROJ4_MEMBER_DECL(N)                                                                         \
  struct qo_projection *qo_proj4_prj_inp_##N(qo_token_list *list, struct qo_parameter **parms,         \
                                             qo_errext *err);                                         \
  int qo_proj4_prj_out_##N(const struct qo_projcs *pcs, int flags, int size, char *buf);

#define QO_PROJ4_MEMBERS(X)                                                                             \
  X(aea) X(aeqd) X(aitoff) X(bonne) X(cass) X(cea) X(comill) X(crast) X(eck1) X(eck2) X(eck3) X(eck4)  \
  X(eck5) X(eck6) X(eck_greif) X(eqc) X(eqdc) X(eqearth) X(gall) X(geos) X(gnom) X(goode) X(hammer)    \
  X(igh) X(krovak) X(labrd) X(laea) X(lcc) X(loxim) X(mbtfpq) X(merc) X(mill) X(moll) X(natearth)      \
  X(natearth2) X(nsper) X(nzmg) X(omerc) X(ortho) X(patterson) X(poly) X(qsc) X(qua_aut) X(robin)      \
  X(sinu) X(somerc) X(stere) X(sterea) X(tcea) X(times) X(tmerc) X(tpeqd) X(ups) X(utm) X(vandg)       \
  X(wag4) X(wag5) X(wag7) X(wink1) X(wink2) X(wintri)

QO_PROJ4_MEMBERS(QO_PROJ4_MEMBER_DECL)

#ifdef __cplusplus
}
#endif

#endif
