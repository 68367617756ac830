/* Error record, message table and log of the coordinate-system library.
 * Operations that can fail take an optional qo_errext, clear it on entry and file
 * reports through qo_err_*: each report goes to the process-wide callback, to the log
 * configured from QOLOGFILE / QOLOGLEVEL / QOLOGCATEGORY, and into the caller's record
 * when it is more severe than what the record holds. */
#ifndef QO_ERROR_H
#define QO_ERROR_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Report levels (bits, so that masks can select them). */
#define QO_ERR_LEVEL_NONE 0
#define QO_ERR_LEVEL_INFO 1
#define QO_ERR_LEVEL_WARNING 2
#define QO_ERR_LEVEL_ERROR 4

/* Report categories (bits). */
#define QO_ERR_CAT_MEMORY 1    /* allocation failures */
#define QO_ERR_CAT_OBJEDIT 2   /* object-edit entries and definition data */
#define QO_ERR_CAT_FACTORY 4   /* factory and list look-ups by code, database state */
#define QO_ERR_CAT_ARGUMENT 8  /* arguments */
#define QO_ERR_CAT_STRING 16   /* definition strings (WKT, XML form, PROJ.4) */
#define QO_ERR_CAT_DATABASE 32 /* definition databases */

#define QO_ERR_TEXT_SIZE 256

/* The error record: the most severe report filed since it was last cleared. */
typedef struct qo_errext {
  int level;                       /* 0 nothing reported; 1 info, 2 warning, 4 error */
  int category;                    /* one category bit */
  int code;                        /* message code */
  char name[QO_ERR_TEXT_SIZE];     /* reporting operation or object, at most 255 chars */
  char message[QO_ERR_TEXT_SIZE];  /* message text, at most 255 chars */
} qo_errext;

/* One row of a message table, and a language table. Rows stand in ascending code
 * order and end with the row {-1, "None"}. */
typedef struct qo_err_entry {
  int code;
  const char *text;
} qo_err_entry;

typedef struct qo_err_table {
  const char *language;
  const qo_err_entry *rows;
  int count; /* rows before the end row */
} qo_err_table;

extern const qo_err_entry qo_errlist_en[];
extern const qo_err_table qo_errtbl_en;
/* Null-terminated list of the language tables. */
extern const qo_err_table *const qo_msg_tbl_list[];

/* Callback that receives every report passing its masks; the result is ignored. */
typedef int (*qo_msg_rtn)(void *user_data, qo_errext *report);

void qo_err_clear(qo_errext *err);
/* Files a report; a null or empty message takes the code's text. */
void qo_err_str(qo_errext *err, int level, int category, int code, const char *name,
                const char *message);
/* A report whose message is the code's text. */
void qo_err_set(qo_errext *err, int level, int category, int code, const char *name);
/* A report whose message is one value formatted by type: 'd' int, 'f' double (16
 * significant digits), 's' text, 'x' int in lower-case hexadecimal. */
void qo_err_arg(qo_errext *err, int level, int category, int code, const char *name,
                int type, ...);
/* A report whose message is the code's text, ": " and the formatted values. */
void qo_err_fmt(qo_errext *err, int level, int category, int code, const char *name,
                const char *format, ...) __attribute__((format(printf, 6, 7)));
void qo_err_var(qo_errext *err, int level, int category, int code, const char *name,
                const char *format, va_list args) __attribute__((format(printf, 6, 0)));
/* Formats one value as qo_err_arg does into buf (256 chars); answers buf. */
char *qo_err_buf(char *buf, int code, int type, ...);
/* The code's text in the current message table (the number when unknown); answers buf. */
char *qo_err_num_to_str(char *buf, int code);

void qo_err_language_set(const char *language);
/* Copies the current table's language name into buf; answers buf. */
char *qo_err_language_get(char *buf);

int qo_msg_setrtn(void *user_data, int level_mask, int category_mask, qo_msg_rtn routine);
void qo_msg_getrtn(void **user_data, int *level_mask, int *category_mask, qo_msg_rtn *routine);

#ifdef __cplusplus
}
#endif

#endif
