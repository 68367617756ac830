// String layer of the coordinate-system library: bounded copies, case and character
// classes, trimming, the name comparisons and name hash used to match object names, glob
// match, the tokenizer, logical-line reader, WKT pretty-printer and definition-string
// classifier. 8-bit strings are UTF-8 or plain 8-bit text; `_u` routines take UTF-16.
#ifndef QO_STRING_H
#define QO_STRING_H

#include <stdio.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// One UTF-16 code unit; UTF-16 strings end with a zero unit.
typedef char16_t qo_uchar;

#define QO_TOKEN_TEXT_SIZE 3072 /* the tokenizer takes at most 3071 characters */
#define QO_TOKEN_MAX 256        /* at most 256 tokens */
#define QO_NAME_LEN 79          /* longest object name, in characters */
#define QO_NAMES_BUF_SIZE 162   /* units a qo_str_names_to_buf destination must hold */
#define QO_EXPAND_WKT_WORK 3080 /* work area of an in-place qo_str_expand_wkt */

// Result of qo_str_tokenize, owned by the caller (usually on the stack).
typedef struct qo_token_list {
  char text[QO_TOKEN_TEXT_SIZE];  // trimmed copy of the input, tokens cut in place
  char* tokens[QO_TOKEN_MAX];     // tokens; slots count..max-1 point to "" when count > 0
  int count;                      // number of tokens
} qo_token_list;

// One row of the auxiliary-sphere kinds table; the table ends with a null name.
typedef struct qo_auxs_code_name {
  int code;
  const char* name;
} qo_auxs_code_name;
extern const qo_auxs_code_name qo_auxs_code_name_tbl[];

// Copies, lengths and case.
int qo_strlen_u(const qo_uchar* s);
int qo_strcpy(char* dst, const char* src);
int qo_strcpy_u(qo_uchar* dst, const qo_uchar* src);
int qo_strncpy(char* dst, const char* src, int n);
int qo_strncpy_u(qo_uchar* dst, const qo_uchar* src, int n);
int qo_strlower(char* dst, const char* src);
int qo_strupper(char* dst, const char* src);
int qo_tolower(int ch);
int qo_toupper(int ch);
int qo_isalnum(int ch);
int qo_isalpha(int ch);
int qo_isdigit(int ch);
int qo_islower(int ch);
int qo_isspace(int ch);
int qo_isupper(int ch);
int qo_isxdigit(int ch);
char* qo_str_strip(char* s);
char* qo_str_trim(char* s);
char* qo_str_trim_buf(char* s);

// Name comparisons: 0 when equal, else the difference of the first mismatched pair.
// `_ci`: significant characters only (8-bit: not white space nor ( ) - / \ _ ;
// UTF-16: not white space nor - _), lower-cased. `_i`: every character, '-' taken as '_'.
int qo_strncmp_ci(const char* a, const char* b, int n);
int qo_strcmp_ci(const char* a, const char* b);
int qo_strncmp_ci2(const char* a, const char* b);
int qo_strncmp_ci1(const char* a, const char* b);
int qo_strncmp_ci_u(const qo_uchar* a, const qo_uchar* b, int n);
int qo_strcmp_ci_u(const qo_uchar* a, const qo_uchar* b);
int qo_strncmp_ci2_u(const qo_uchar* a, const qo_uchar* b);
int qo_strncmp_ci1_u(const qo_uchar* a, const qo_uchar* b);
int qo_strncmp_i(const char* a, const char* b, int n);
int qo_strcmp_i(const char* a, const char* b);
int qo_strncmp_i2(const char* a, const char* b);
int qo_strncmp_i1(const char* a, const char* b);
int qo_strcmp_i_u(const qo_uchar* a, const qo_uchar* b);

// Search, match and hash.
char* qo_strstr_ci(const char* s, const char* sub);
int qo_str_glob_match(const char* s, const char* pattern);
int qo_str_glob_match_u(const qo_uchar* s, const char* pattern);
int qo_str_hashcode(const char* s);

// Tokens and lines.
int qo_str_tokenize(qo_token_list* list, const char* s, const char* separators, int max);
const char* qo_str_token_get(const qo_token_list* list, int i, const char* fallback);
int qo_str_readline(FILE* file, char* buf, int size);

// Definition strings.
char* qo_str_expand_wkt(const char* s, const char* prefix, int options, int size, char* dst);
int qo_string_type(const char* s);
int qo_formatters_string_type(const char* s);
int qo_str_isnumeric(const char* s, int allow_space);
qo_uchar* qo_str_names_to_buf(qo_uchar* dst, const char* name, const qo_uchar* uname, int mode);

// Auxiliary-sphere kinds.
const char* qo_auxiliary_sphere_code_to_name(int code);
int qo_auxiliary_sphere_name_to_code(const char* s);

#ifdef __cplusplus
}
#endif

#endif
