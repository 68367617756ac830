/* XML element tree and XML text of the coordinate-system library. A document is a tree of
 * qo_xd elements (name, attributes, text, children) built by the reader from text, walked
 * by the XML definition form and the XML-file database, and written back as text by the
 * writer. Names compare without regard to case; all memory comes from the library's
 * allocation hooks. Names hold at most 63 characters, texts and attribute values 1023;
 * each is allocated at its own length. */
#ifndef QO_XML_H
#define QO_XML_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QO_XD_NAME_MAX 63   /* longest element or attribute name */
#define QO_XD_TEXT_MAX 1023 /* longest text or attribute value */
#define QO_XD_MSG_SIZE 256  /* message buffer of the reader and writer entry points */
#define QO_XD_MAX_DEPTH 32  /* deepest nesting the reader accepts */

/* Element kinds. */
#define QO_XD_KIND_NONE 0  /* fresh element, not yet known */
#define QO_XD_KIND_GROUP 1 /* holds child elements */
#define QO_XD_KIND_ITEM 2  /* holds text */

typedef struct qo_xd_attr {
  struct qo_xd_attr *prev;
  struct qo_xd_attr *next;
  char *name;  /* 1..63 characters */
  char *value; /* 0..1023 characters */
} qo_xd_attr;

typedef struct qo_xd {
  struct qo_xd *prev;   /* previous sibling */
  struct qo_xd *next;   /* next sibling */
  struct qo_xd *parent; /* element whose child list holds this one */
  struct qo_xd *child;  /* first child */
  qo_xd_attr *attr;     /* first attribute */
  int kind;             /* QO_XD_KIND_* */
  char *name;           /* never null; empty only in an element of qo_xd_new */
  char *text;           /* never null; a group read from a document keeps its leading text */
} qo_xd;

/* Memory and comparison. */
void *qo_vxml_malloc(int size);
void qo_vxml_free(void *p);
int qo_vxml_strcmp_ci(const char *a, const char *b);

/* Creating elements. */
qo_xd *qo_xd_new(void);
qo_xd *qo_xd_new_grp(const char *name);
qo_xd *qo_xd_new_grp_e(const char *name, int flags);
qo_xd *qo_xd_new_item(const char *name, const char *text);
qo_xd *qo_xd_new_item_e(const char *name, const char *text, int flags);

/* Building trees. */
qo_xd *qo_xd_append(qo_xd *list, qo_xd *element);
qo_xd *qo_xd_add_item(qo_xd *parent, qo_xd *element);
int qo_xd_add_attr(qo_xd *element, const char *name, const char *value);

/* Searching. */
int qo_xd_count(const qo_xd *list);
qo_xd *qo_xd_find_next(const qo_xd *list, const char *name);
qo_xd *qo_xd_find(const qo_xd *list, const char *name);
qo_xd *qo_xd_find_down(const qo_xd *element, const char *name);
qo_xd *qo_xd_find_patt(const qo_xd *element, const char *path);
const char *qo_xd_find_attr(const qo_xd *list, const char *elem_name, const char *attr_name,
                            const char *attr_value, const char *dflt);
const char *qo_xd_get_attr(const qo_xd *element, const char *name, const char *dflt);

/* Freeing. */
int qo_xd_free(qo_xd *element);
int qo_xd_free_list(qo_xd *list);

/* ---- XML text ---------------------------------------------------------------------------- */

/* Source of the reader: copies up to size bytes, answers their count, 0 at the end, or a
 * negative number on failure (after writing msg, or leaving it empty). */
typedef int (*qo_vxml_read_rtn)(void *source, char *buf, int size, char *msg);
/* Record callback: 0 when done with the elements (the reader frees them), else kept. */
typedef int (*qo_vxml_record_cb)(void *data, qo_xd *list);
/* Destination of the writer: 0, or -1 after writing msg. */
typedef int (*qo_vxml_write_rtn)(void *dest, const char *bytes, int count, char *msg);

typedef struct qo_vxml_buf_source {
  const char *text;
  int length;
  int position;
} qo_vxml_buf_source;

typedef struct qo_vxml_buf_sink {
  char *buffer;
  int capacity; /* buffer size less one */
  int position;
  int total;    /* every byte offered so far */
  int overflow; /* -1 after an overflow */
} qo_vxml_buf_sink;

/* Writer mode bits. */
#define QO_VXML_INDENT_MASK 0x3 /* 1 one blank a level, 2 one tab */
#define QO_VXML_LINES 0x4       /* line breaks */
#define QO_VXML_ATTR_LINES 0x8  /* each attribute on a line of its own */
#define QO_VXML_NO_EMPTY 0x10   /* never the empty-element form */
#define QO_VXML_EMBED 0x40      /* no prolog and epilog */

int qo_vxml_load_buf_rtn(void *source, char *buf, int size, char *msg);
int qo_vxml_load_fp_rtn(void *source, char *buf, int size, char *msg);
int qo_vxml_save_buf_rtn(void *dest, const char *bytes, int count, char *msg);
int qo_vxml_save_fp_rtn(void *dest, const char *bytes, int count, char *msg);
int qo_vxml_save_pm_rtn(void *dest, const char *bytes, int count, char *msg);

/* Reading: the root element (freed with qo_xd_free_list), or null with the message. */
qo_xd *qo_vxml_get_cb(void *source, qo_vxml_read_rtn read, qo_vxml_record_cb cb, void *cb_data,
                      char *msg);
qo_xd *qo_vxml_get(void *source, qo_vxml_read_rtn read, char *msg);
qo_xd *qo_vxml_load_buf_cb(const char *text, qo_vxml_record_cb cb, void *cb_data, char *msg);
qo_xd *qo_vxml_load_buf(const char *text, char *msg);
qo_xd *qo_vxml_load_fp_cb(FILE *fp, qo_vxml_record_cb cb, void *cb_data, char *msg);
qo_xd *qo_vxml_load_fp(FILE *fp, char *msg);
qo_xd *qo_vxml_load_file_cb(const char *path, qo_vxml_record_cb cb, void *cb_data, char *msg);
qo_xd *qo_vxml_load_file(const char *path, char *msg);

/* Writing a whole tree (the element and its following siblings). */
int qo_vxml_put(void *dest, qo_vxml_write_rtn write, const qo_xd *element, int mode, char *msg);
int qo_vxml_save_buf(char *buf, int size, const qo_xd *element, int mode, char *msg);
int qo_vxml_save_fp(FILE *fp, const qo_xd *element, int mode, char *msg);
int qo_vxml_save_file(const char *path, const qo_xd *element, int mode, char *msg);

/* Writing piecewise: root start tag, records, root end tag. */
int qo_vxml_save_beg(FILE *fp, const char *root, int mode, char *msg);
int qo_vxml_save_ent(FILE *fp, const qo_xd *element, int mode, char *msg);
int qo_vxml_save_end(FILE *fp, const char *root, int mode, char *msg);

/* Cuts the text after its last character that is not white space; answers the text. */
char *qo_vxml_strip(char *text);

#ifdef __cplusplus
}
#endif

#endif
