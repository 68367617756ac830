/* The common header of every coordinate-system object: magic word, type bit, status,
 * database id, authority code, names and authority version, and the owned authority
 * and display-name objects. Also the type bits and statuses with their names, and the
 * header operations that every object type builds on. */
#ifndef QO_HEADER_H
#define QO_HEADER_H

#ifdef __cplusplus
extern "C" {
#endif

#define QO_MAGIC 0x11235813u

/* Object type bits. */
#define QO_TYPE_GEOGCS 0x1
#define QO_TYPE_PROJCS 0x2
#define QO_TYPE_GEOXYZCS 0x4
#define QO_TYPE_VERTCS 0x8
#define QO_TYPE_HVCOORDSYS 0x10
#define QO_TYPE_DATUM 0x20
#define QO_TYPE_VDATUM 0x40
#define QO_TYPE_GEOGTRAN 0x80
#define QO_TYPE_LINUNIT 0x100
#define QO_TYPE_ANGUNIT 0x200
#define QO_TYPE_PRIMEM 0x400
#define QO_TYPE_SPHEROID 0x800
#define QO_TYPE_METHOD 0x1000
#define QO_TYPE_HTMETHOD 0x2000
#define QO_TYPE_PROJECTION 0x4000
#define QO_TYPE_PARAMETER 0x8000
#define QO_TYPE_AUTHORITY 0x10000
#define QO_TYPE_ADJHCS 0x20000
#define QO_TYPE_ARRAY 0x40000
#define QO_TYPE_VERTTRAN 0x80000
#define QO_TYPE_VTMETHOD 0x100000
#define QO_TYPE_PARAMUNIT 0x200000
#define QO_TYPE_SCALEUNIT 0x400000
#define QO_TYPE_DISPNAME 0x800000
#define QO_TYPE_METADATA 0x1000000
#define QO_TYPE_EXTENT 0x2000000
#define QO_TYPE_AREAUNIT 0x4000000
#define QO_TYPE_TIMEUNIT 0x8000000
#define QO_TYPE_AXIS 0x10000000
/* Unions used as type masks; a generic unit object carries QO_TYPE_UNIT itself. */
#define QO_TYPE_COORDSYS 0x3
#define QO_TYPE_HVDATUM 0x60
#define QO_TYPE_TRANSFORM 0x80080
#define QO_TYPE_UNIT 0x8600300

/* Object statuses. */
#define QO_STATUS_NONE 0
#define QO_STATUS_NEW 1
#define QO_STATUS_STRING 2
#define QO_STATUS_CODE 4
#define QO_STATUS_USER 8
#define QO_STATUS_CODECHANGE 16
#define QO_STATUS_DISCONTINUED 32
#define QO_STATUS_DEAD 64
#define QO_STATUS_DONOTUSE 128

#define QO_HEADER_NAME_SIZE 80 /* name fields: 79 characters and the terminator */
#define QO_HEADER_VER_SIZE 24  /* authority version: 23 characters and the terminator */

struct qo_authority;
struct qo_dispname;

typedef struct qo_header {
  unsigned int magic;   /* QO_MAGIC while alive, 0 once deleted */
  int type;             /* type bit */
  int status;           /* QO_STATUS_* */
  int dbid;             /* definition database the object was read from */
  int code;             /* authority code; -1 when none */
  int orig_code;        /* code before a code change; 0 when none */
  int hidden;           /* non-zero: left out by the WKT writers */
  int str_type;         /* definition-string kind read from (0x10000 WKT1 ...); 0 none */
  char name[QO_HEADER_NAME_SIZE];
  char orig_name[QO_HEADER_NAME_SIZE]; /* the name as first given, before a synonym */
  char auth_name[QO_HEADER_NAME_SIZE];
  char auth_ver[QO_HEADER_VER_SIZE];
  struct qo_authority *authority; /* owned, made on demand */
  struct qo_dispname *dispname;   /* owned */
} qo_header;

/* Type names and abbreviations; ended by a row whose value is 0. */
typedef struct qo_name_type {
  int value;
  const char *name;
  const char *abbr;
} qo_name_type;
extern const qo_name_type qo_name_types[];

/* Status values, macro names and words; ended by a row whose value is -1. */
typedef struct qo_name_status {
  int value;
  const char *macro;
  const char *word;
} qo_name_status;
extern const qo_name_status qo_name_statuses[];

/* Header operations; each takes the object, whose first part is the header. Getters
 * answer 0 or "" for a null or invalid header; setters answer 1 when they set. */
qo_header *qo_header_get(const void *obj);
int qo_header_is_valid(const void *h);
int qo_header_is_type(const void *h, int mask);

int qo_header_get_type(const void *h);
int qo_header_get_status(const void *h);
int qo_header_get_dbid(const void *h);
int qo_header_get_code(const void *h);
int qo_header_get_orig_code(const void *h);
int qo_header_get_hidden(const void *h);
int qo_header_get_str_type(const void *h);
const char *qo_header_get_name(const void *h);
const char *qo_header_get_orig_name(const void *h);
const char *qo_header_get_auth_name(const void *h);
const char *qo_header_get_auth_ver(const void *h);

int qo_header_set_type(void *h, int value);
int qo_header_set_status(void *h, int value);
int qo_header_set_dbid(void *h, int value);
int qo_header_set_code(void *h, int value);
int qo_header_set_orig_code(void *h, int value);
int qo_header_set_hidden(void *h, int value);
int qo_header_set_str_type(void *h, int value);
/* Text setters copy the text (null: empty), cut to fit the field. */
int qo_header_set_name(void *h, const char *text);
int qo_header_set_orig_name(void *h, const char *text);
int qo_header_set_auth_name(void *h, const char *text);
int qo_header_set_auth_ver(void *h, const char *text);

/* These act on any non-null header without testing the magic; null does nothing. */
void qo_header_init(void *h, int type, const char *name);
void qo_header_clear(void *h);
void qo_header_del(void *h);
void qo_header_copy_int(void *dst, const void *src);
void qo_header_copy(void *dst, const void *src);

/* Name conversions over the type and status tables. */
const char *qo_type_to_name(int type);
const char *qo_type_to_abbr(int type);
int qo_name_to_type(const char *text);
int qo_abbr_to_type(const char *text);
const char *qo_status_to_string(int status);
const char *qo_status_to_macro(int status);
int qo_string_to_status(const char *text);

#ifdef __cplusplus
}
#endif

#endif
