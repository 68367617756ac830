/* Descriptive objects: metadata (an area of use: description, geographic extent,
 * accuracy, area code), authority (the defining body, the object's code there and a
 * version) and display name (the UTF-16 name to show). Authority and display-name
 * objects are owned by the object headers that hold them. */
#ifndef QO_METADATA_H
#define QO_METADATA_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_metadata {
  qo_header header;      /* the name is the area's description */
  qo_gcs_extent extent;  /* empty when its first value is NaN */
  double accuracy;       /* >= 0 */
  int areacode;
} qo_metadata;

typedef struct qo_authority {
  qo_header header;  /* the name is the authority's name */
  int code;          /* the object's code in that authority, > 0 */
  char version[QO_HEADER_VER_SIZE];
} qo_authority;

typedef struct qo_dispname {
  qo_header header;                       /* the name stays empty */
  qo_uchar text[QO_HEADER_NAME_SIZE];     /* 1 to 79 UTF-16 units */
} qo_dispname;

qo_metadata *qo_metadata_new_errext(const char *name, const qo_gcs_extent *extent, int areacode,
                                    double accuracy, qo_errext *err);
qo_metadata *qo_metadata_new(const char *name, const qo_gcs_extent *extent, int areacode,
                             double accuracy);
int qo_metadata_p(const void *obj);
qo_gcs_extent *qo_metadata_gcs_extent_ptr(const qo_metadata *md);
void qo_metadata_gcs_extent(const qo_metadata *md, qo_gcs_extent *out);
double qo_metadata_accuracy(const qo_metadata *md);
int qo_metadata_areacode(const qo_metadata *md);
int qo_metadata_eq(const qo_metadata *a, const qo_metadata *b);
qo_metadata *qo_metadata_clone(const qo_metadata *md);
void qo_metadata_del(qo_metadata *md);
QO_OBJECT_FAMILY_DECL(qo_metadata, qo_metadata)

qo_authority *qo_authority_new_errext(const char *name, int code, const char *version,
                                      qo_errext *err);
qo_authority *qo_authority_new(const char *name, int code, const char *version);
int qo_authority_p(const void *obj);
int qo_authority_authcode(const qo_authority *auth);
/* Copies the version into buf (24 bytes); answers buf. */
char *qo_authority_version(const qo_authority *auth, char *buf);
int qo_authority_eq(const qo_authority *a, const qo_authority *b);
qo_authority *qo_authority_clone(const qo_authority *auth);
void qo_authority_del(qo_authority *auth);
QO_OBJECT_FAMILY_DECL(qo_authority, qo_authority)

qo_dispname *qo_dispname_new_errext_u(const qo_uchar *text, qo_errext *err);
qo_dispname *qo_dispname_new_u(const qo_uchar *text);
qo_dispname *qo_dispname_new_errext(const char *text, qo_errext *err);
qo_dispname *qo_dispname_new(const char *text);
int qo_dispname_p(const void *obj);
/* The text inside the record; null when invalid or empty. */
const qo_uchar *qo_dispname_uname_get(const qo_dispname *dn);
/* Copies the text into buf (80 units); answers buf. */
qo_uchar *qo_dispname_uname(const qo_dispname *dn, qo_uchar *buf);
int qo_dispname_eq(const qo_dispname *a, const qo_dispname *b);
qo_dispname *qo_dispname_clone(const qo_dispname *dn);
void qo_dispname_del(qo_dispname *dn);
QO_OBJECT_FAMILY_DECL_BASE(qo_dispname, qo_dispname)

#ifdef __cplusplus
}
#endif

#endif
