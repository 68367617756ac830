/* WKT1 definition strings: the token record, the entry points of the formatter table and
 * the reader and writer of every object type. Readers take a text (or a token record and
 * the index of the element's keyword) and return a new object owned by the caller;
 * writers return 0 when the text fits the destination, else the length it needs. */
#ifndef QO_WKT_H
#define QO_WKT_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One token: its text (inside the record's copy) and its bracket depth. */
typedef struct qo_wkt_token {
  char *text;
  int depth;
} qo_wkt_token;

/* The token record of one element, kept on the caller's stack. */
typedef struct qo_wkt_tokens {
  char text[QO_TOKEN_TEXT_SIZE];   /* the element copied, cut into tokens in place */
  qo_wkt_token tokens[QO_TOKEN_MAX];
  int count;
  int level; /* 0 none, 2 warning, 4 error */
  int code;
  char message[QO_ERR_TEXT_SIZE];
} qo_wkt_tokens;

int qo_wkt_str_to_tokens(qo_wkt_tokens *rec, const char *text, const char *keyword);
int qo_wkt_header(char *buf, const char *keyword, const char *name);

/* Entry points (the WKT1 row of the formatter table). */
void *qo_wkt_str_to_object(int type, const char *text, const char *auth, qo_errext *err);
void *qo_wkt_str_to_object_no_type(const char *text, const char *auth, qo_errext *err);
int qo_wkt_object_to_str(const void *obj, const char *auth, int flags, int size, char *dst);

#define QO_WKT_TYPE_DECL(T)                                                                   \
  void *qo_wkt_##T##_from_str(const char *text, const char *auth, qo_errext *err);            \
  void *qo_wkt_##T##_from_tokens(const qo_wkt_tokens *tok, const char *auth, int start,       \
                                 int *next, qo_errext *err);                                  \
  int qo_wkt_##T##_to_str(const void *obj, const char *auth, int flags, int size, char *dst);

QO_WKT_TYPE_DECL(angunit)
QO_WKT_TYPE_DECL(linunit)
QO_WKT_TYPE_DECL(areaunit)
QO_WKT_TYPE_DECL(paramunit)
QO_WKT_TYPE_DECL(scaleunit)
QO_WKT_TYPE_DECL(timeunit)
QO_WKT_TYPE_DECL(unit)
QO_WKT_TYPE_DECL(spheroid)
QO_WKT_TYPE_DECL(primem)
QO_WKT_TYPE_DECL(datum)
QO_WKT_TYPE_DECL(vdatum)
QO_WKT_TYPE_DECL(authority)
QO_WKT_TYPE_DECL(dispname)
QO_WKT_TYPE_DECL(metadata)
QO_WKT_TYPE_DECL(geogcs)
QO_WKT_TYPE_DECL(projcs)
QO_WKT_TYPE_DECL(geoxyzcs)
QO_WKT_TYPE_DECL(vertcs)
QO_WKT_TYPE_DECL(projection)
QO_WKT_TYPE_DECL(method)
QO_WKT_TYPE_DECL(htmethod)
QO_WKT_TYPE_DECL(vtmethod)
QO_WKT_TYPE_DECL(parameter)
QO_WKT_TYPE_DECL(array)
QO_WKT_TYPE_DECL(hvcoordsys)
QO_WKT_TYPE_DECL(geogtran)
QO_WKT_TYPE_DECL(verttran)
QO_WKT_TYPE_DECL(adjhcs)

/* Either kind of datum; a geographic or projected system. */
void *qo_wkt_hvdatum_from_str(const char *text, const char *auth, qo_errext *err);
int qo_wkt_hvdatum_to_str(const void *obj, const char *auth, int flags, int size, char *dst);
void *qo_wkt_coordsys_from_str(const char *text, const char *auth, qo_errext *err);
int qo_wkt_coordsys_to_str(const void *obj, const char *auth, int flags, int size, char *dst);
void *qo_wkt_transform_from_str(const char *text, const char *auth, qo_errext *err);
int qo_wkt_transform_to_str(const void *obj, const char *auth, int flags, int size, char *dst);

/* Fix-ups of particular definitions, run by the readers on the objects they build. */
int qo_wkt_projcs_special_cases(void *pcs);
int qo_wkt_geogcs_special_cases(void *gcs);
int qo_wkt_datum_special_cases(void *datum);

#ifdef __cplusplus
}
#endif

#endif
