/* Compiled-in tables of known units (one per unit kind but the generic one) and of
 * known spheroids, and the functions over them: factor by code, conversion factor
 * between codes, unit name for a factor, factor for a name or number, and validation,
 * which snaps a value read from text to the table's exact value of the same name. */
#ifndef QO_KNOWN_H
#define QO_KNOWN_H

#ifdef __cplusplus
extern "C" {
#endif

/* A known unit; each table ends with a row whose code is 0. */
typedef struct qo_unit_entry {
  int code; /* below 100000: EPSG codes; otherwise the library's own */
  const char *name;
  double factor; /* in the base unit of the kind */
} qo_unit_entry;

extern const qo_unit_entry qo_angunit_tbl[];
extern const qo_unit_entry qo_linunit_tbl[];
extern const qo_unit_entry qo_areaunit_tbl[];
extern const qo_unit_entry qo_paramunit_tbl[];
extern const qo_unit_entry qo_scaleunit_tbl[];
extern const qo_unit_entry qo_timeunit_tbl[];

/* A known spheroid; the table is sorted by name under qo_strcmp_ci. */
typedef struct qo_spheroid_entry {
  int code;
  const char *name;
  double axis;       /* semi-major axis, metres */
  double flattening; /* 0 for a sphere */
} qo_spheroid_entry;

extern const qo_spheroid_entry qo_spheroid_tbl[];
extern const int qo_spheroid_tbl_cnt;

#define QO_KNOWN_UNIT_DECL(PREFIX)                                   \
  double PREFIX##_factor_from_code(int code);                        \
  double PREFIX##_conversion_factor_from_codes(int code_a, int code_b); \
  char *PREFIX##_value_to_str(char *buf, double value);              \
  double PREFIX##_str_to_value(const char *text);                    \
  double PREFIX##_validate(const char *name, double value);

QO_KNOWN_UNIT_DECL(qo_angunit)
QO_KNOWN_UNIT_DECL(qo_linunit)
QO_KNOWN_UNIT_DECL(qo_areaunit)
QO_KNOWN_UNIT_DECL(qo_paramunit)
QO_KNOWN_UNIT_DECL(qo_scaleunit)
QO_KNOWN_UNIT_DECL(qo_timeunit)

/* Searches the angular, linear, parameter and scale tables for name and value; stores
 * the kind's type bit (0x8600300 when nothing matches) and answers the factor. */
double qo_anyunit_validate(const char *name, int *type, double value);

/* Replaces axis and flattening by a known spheroid's of that name when both are close. */
void qo_spheroid_validate(const char *name, double *axis, double *flattening);

#ifdef __cplusplus
}
#endif

#endif
