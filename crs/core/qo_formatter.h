/* Definition-string formatters: one row per definition-string kind (WKT1, WKT2, XML
 * form, PROJ.4) with its string type, writer and reader. The generic object string
 * operations go through qo_formatter_object_to_str and qo_formatter_str_to_object. */
#ifndef QO_FORMATTER_H
#define QO_FORMATTER_H

#include "crs/core/qo_error.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Definition-string kinds: header str_type values and the writers' form-selection bits. */
#define QO_STR_WKT1 0x10000
#define QO_STR_XML 0x20000
#define QO_STR_PROJ4 0x40000
#define QO_STR_WKT2 0x100000
#define QO_STR_KIND_MASK 0x370000

struct qo_formatter;

/* Writer: 0 when the text was written and fitted, otherwise the writer's own answer. */
typedef int (*qo_formatter_writer)(const void *obj, const char *auth, int flags, int len, char *buf,
                                   const struct qo_formatter *row);
/* Reader: a new object of a type within the mask (0: any), or null after a report. */
typedef void *(*qo_formatter_reader)(int mask, const char *text, const char *auth, qo_errext *err);

typedef struct qo_formatter {
  int kind;        /* QO_STR_* bit; 0 ends the table */
  int string_type; /* the qo_string_type class of its texts: 4 WKT, 5 XML, 6 PROJ.4 */
  qo_formatter_writer writer; /* null until the form's writer is built */
  qo_formatter_reader reader; /* null until the form's reader is built */
} qo_formatter;

extern const qo_formatter qo_formatters[];

int qo_formatter_object_to_str(const void *obj, const char *auth, int flags, int len, char *buf);
void *qo_formatter_str_to_object(int mask, const char *text, const char *auth, qo_errext *err);

#ifdef __cplusplus
}
#endif

#endif
