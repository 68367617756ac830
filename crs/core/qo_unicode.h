// Conversions between 8-bit, UTF-8 and UTF-16 text, backslash escapes, byte order and
// special floating-point values, and the number formatter and parsers. qo_dtoa,
// qo_strtod, qo_atod_chk and qo_atod use "." as decimal point whatever the locale;
// qo_dtoa writes every number of the library's definition strings.
#ifndef QO_UNICODE_H
#define QO_UNICODE_H

#include <stddef.h>
#include "crs/core/qo_string.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_DTOA_BUF_SIZE 26 /* bytes a qo_dtoa buffer must hold (any precision) */

// Text conversions; n is the destination size including the terminator.
int qo_str_asc_to_uni(qo_uchar* dst, const char* src, int n);
int qo_str_uni_to_asc(char* dst, const qo_uchar* src, int n);
int qo_str_utf8_to_uni(qo_uchar* dst, const char* src, int n);
int qo_str_utf8_to_uni_len(const char* src);
int qo_str_uni_to_utf8(char* dst, const qo_uchar* src, int n);
int qo_str_uni_to_utf8_len(const qo_uchar* src);
int qo_str_uni_is_ascii(const char* s);
int qo_str_uni_is_ascii_u(const qo_uchar* s);

// Backslash escapes (8-bit strings).
int qo_str_chr_to_esc(char* dst, const char* src, int size, int mode);
int qo_str_chr_to_esc_len(const char* src, int mode);
int qo_str_esc_to_chr_len(const char* src);
int qo_str_esc_to_chr(char* dst, const char* src, int size);

// Byte order and special values.
int qo_is_big_endian(void);
int qo_is_little_endian(void);
void qo_swap4_int(void* p, int count);
void qo_swap4_flt(void* p, int count);
void qo_swap8_dbl(void* p, int count);
double qo_double_nan(void);
int qo_double_is_nan(double x);
double qo_double_infinity(int sign);
int qo_double_is_infinity(double x);
int qo_double_is_pos_infinity(double x);
int qo_double_is_neg_infinity(double x);

// Numbers.
char qo_get_decimal_point_char(void);
double qo_strtod(const char* s, const char** end);
double qo_atod_chk(const char* s, int* ok);
double qo_atod(const char* s);
double qo_atod_ld(const char* s);
void qo_enforce_dot_decimal(char* s);
char* qo_dtoa(char* buf, int precision, double x);
char* qo_dtoa_ld(char* buf, int precision, double x);
char* qo_itoa(int value, char* buf);
int qo_atoi(const char* s);
void qo_qsort(void* items, size_t count, size_t size, int (*compare)(const void*, const void*));

#ifdef __cplusplus
}
#endif

#endif
