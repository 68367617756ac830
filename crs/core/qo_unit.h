/* Unit objects: the size of one unit of a coordinate, parameter or measure as a factor
 * in the base unit of its kind. Seven kinds share one record and one set of operations
 * under their own prefixes: angular (radian), linear (metre), area (square metre),
 * parameter and scale (unity), time (second), and the generic unit, whose type word is
 * the union of the angular, linear, parameter, scale and time bits. */
#ifndef QO_UNIT_H
#define QO_UNIT_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_string.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_UNIT_TEXT_SIZE 80  /* display and plural: 79 UTF-16 units and the terminator */
#define QO_UNIT_ABBR_SIZE 16  /* abbreviation: 15 units and the terminator */
#define QO_UNIT_UTF8_TEXT_SIZE 240 /* UTF-8 buffers of the display and plural accessors */
#define QO_UNIT_UTF8_ABBR_SIZE 48  /* UTF-8 buffer of the abbreviation accessor */

typedef struct qo_unit {
  qo_header header;                     /* type word: the kind's bit; name: the unit's name */
  qo_uchar display[QO_UNIT_TEXT_SIZE];  /* name to show */
  qo_uchar plural[QO_UNIT_TEXT_SIZE];   /* plural of the name to show */
  qo_uchar abbr[QO_UNIT_ABBR_SIZE];     /* short form */
  double factor;                        /* size in the kind's base unit, > 0 */
  int refcode; /* related unit: the area unit of a linear unit, the linear unit of an area unit */
} qo_unit;

typedef qo_unit qo_angunit;
typedef qo_unit qo_linunit;
typedef qo_unit qo_areaunit;
typedef qo_unit qo_paramunit;
typedef qo_unit qo_scaleunit;
typedef qo_unit qo_timeunit;

/* The operations every unit kind has, under its prefix. */
#define QO_UNIT_KIND_DECL(PREFIX)                                                                \
  qo_unit *PREFIX##_ext_new_errext(const char *name, const qo_uchar *display,                   \
                                   const qo_uchar *plural, const qo_uchar *abbr, double factor, \
                                   qo_errext *err);                                             \
  qo_unit *PREFIX##_ext_new(const char *name, const qo_uchar *display, const qo_uchar *plural,  \
                            const qo_uchar *abbr, double factor);                               \
  qo_unit *PREFIX##_ext_utf8_new_errext(const char *name, const char *display,                  \
                                        const char *plural, const char *abbr, double factor,    \
                                        qo_errext *err);                                        \
  qo_unit *PREFIX##_ext_utf8_new(const char *name, const char *display, const char *plural,     \
                                 const char *abbr, double factor);                              \
  qo_unit *PREFIX##_new_errext(const char *name, double factor, qo_errext *err);                \
  qo_unit *PREFIX##_new(const char *name, double factor);                                       \
  int PREFIX##_p(const void *obj);                                                              \
  double PREFIX##_factor(const qo_unit *unit);                                                  \
  double PREFIX##_conversion_factor(const qo_unit *a, const qo_unit *b);                        \
  qo_uchar *PREFIX##_udisplay(const qo_unit *unit, qo_uchar *buf);                              \
  qo_uchar *PREFIX##_uplural(const qo_unit *unit, qo_uchar *buf);                               \
  qo_uchar *PREFIX##_uabbr(const qo_unit *unit, qo_uchar *buf);                                 \
  char *PREFIX##_display(const qo_unit *unit, char *buf);                                       \
  char *PREFIX##_plural(const qo_unit *unit, char *buf);                                        \
  char *PREFIX##_abbr(const qo_unit *unit, char *buf);                                          \
  int PREFIX##_eq(const qo_unit *a, const qo_unit *b);                                          \
  qo_unit *PREFIX##_clone(const qo_unit *unit);                                                 \
  void PREFIX##_del(qo_unit *unit);                                                             \
  QO_OBJECT_FAMILY_DECL(PREFIX, qo_unit)

/* The reference-code operations of the angular, linear and area kinds. */
#define QO_UNIT_REFCODE_DECL(PREFIX)                                                         \
  int PREFIX##_get_refcode(const qo_unit *unit, qo_uchar *display, qo_uchar *plural,        \
                           qo_uchar *abbr);                                                 \
  void PREFIX##_set_refcode(qo_unit *unit, int refcode, const qo_uchar *display,            \
                            const qo_uchar *plural, const qo_uchar *abbr);

QO_UNIT_KIND_DECL(qo_angunit)
QO_UNIT_KIND_DECL(qo_linunit)
QO_UNIT_KIND_DECL(qo_areaunit)
QO_UNIT_KIND_DECL(qo_paramunit)
QO_UNIT_KIND_DECL(qo_scaleunit)
QO_UNIT_KIND_DECL(qo_timeunit)
QO_UNIT_KIND_DECL(qo_unit)

QO_UNIT_REFCODE_DECL(qo_angunit)
QO_UNIT_REFCODE_DECL(qo_linunit)
QO_UNIT_REFCODE_DECL(qo_areaunit)

/* The reference code of a linear or area unit; 0 when invalid. */
int qo_linunit_refcode(const qo_unit *unit);
int qo_areaunit_refcode(const qo_unit *unit);

#ifdef __cplusplus
}
#endif

#endif
