// UTF-16 string library of quillet's SQL layer: copies, comparisons, searches, bounded
// formatting, numbers and case mapping of WChar strings, UTF-8 conversion, and 8-bit text
// as invariant characters or through the process code page (jxs_codepage.h).
#pragma once
#include <stdarg.h>
#include <stdint.h>
#include "shape/model/support/jxs_codepage.h"
#include "shape/model/support/jxs_wchar.h"

#ifdef __cplusplus
extern "C" {
#endif

// Statuses (besides the converter statuses of jxs_codepage.h, which pass through).
#define JXS_WSTR_OK 0
#define JXS_WSTR_TOO_SMALL (-393)
#define JXS_WSTR_CONVERSION (-394)
#define JXS_WSTR_NOMEM (-999)
#define JXS_WSTR_CASE_NOMEM (-12)

// Covers over ICU's string functions.
int32_t JXS_wstrlen(const WChar* s);
WChar* JXS_wstrcpy(WChar* dst, const WChar* src);
WChar* JXS_wstrncpy(WChar* dst, const WChar* src, int32_t n);
WChar* JXS_wstrcat(WChar* dst, const WChar* src);
WChar* JXS_wstrncat(WChar* dst, const WChar* src, int32_t n);
int32_t JXS_wstrcmp(const WChar* a, const WChar* b);
int32_t JXS_wstrncmp(const WChar* a, const WChar* b, int32_t n);
int32_t JXS_wstrcasecmp(const WChar* a, const WChar* b);
int32_t JXS_wstrncasecmp(const WChar* a, const WChar* b, int32_t n);
WChar* JXS_wstrstr(const WChar* s, const WChar* sub);
WChar* JXS_wstrrstr(const WChar* s, const WChar* sub);
WChar* JXS_wstrchr(const WChar* s, WChar c);
int32_t JXS_wstrcspn(const WChar* s, const WChar* set);
WChar* JXS_wstrtok(WChar* s, const WChar* delimiters, WChar** state);
int32_t JXS_wstrcount(const WChar* s, int32_t n);  // code points in n units (-1: all)
WChar* JXS_wmemcpy(WChar* dst, const WChar* src, int32_t n);
WChar* JXS_wmemset(WChar* dst, WChar c, int32_t n);
void JXS_wstr_cleanup(void);

// The library's own routines.
WChar* JXS_wstrrchr(const WChar* s, WChar c);
WChar* JXS_wstrdup(const WChar* s);  // C heap; freed by the caller with free()
WChar* JXS_wstr_remove_trailing_blank(WChar* s);
int JXS_WCharIsDigit(WChar c, int radix, int* value);
int32_t JXS_wtoi(const WChar* s);
int64_t JXS_wtol(const WChar* s);
int JXS_WCharsFromAChars(WChar* dst, const char* src, int32_t n);  // n -1: with terminator
int JXS_ACharsFromWChars(char* dst, const WChar* src, int32_t n);
int JXS_wstrfromUTF8(WChar* dst, int32_t capacity, const char* src, int32_t srclen,
                     int32_t* outlen);
int JXS_wstrtoUTF8(char* dst, int32_t capacity, const WChar* src, int32_t srclen,
                   int32_t* outlen);

// Bounded formatting with ICU's printf rules (%S a WChar string, %s an 8-bit string,
// %d, %lld, %g, ...). capacity counts units including the terminator. Answers the units
// written, or -393 (dst emptied) when the result does not fit: truncated SQL text is
// never handed out. The format is 8-bit invariant text.
int32_t JXS_wsprintf(WChar* dst, int32_t capacity, const char* format, ...);
int32_t JXS_wbigsprintf(WChar* dst, int32_t capacity, const char* format, ...);
int32_t JXS_vwsprintf(WChar* dst, int32_t capacity, const char* format, va_list args);
int JXS_wsscanf(const WChar* s, const char* format, ...);

// Case mapping in place; capacity counts units without the terminator's slot
// (the buffer holds capacity + 1 units).
int JXS_set_caseoption(int option);
int JXS_wtolower(WChar* s, int32_t capacity, int32_t* outlen);
int JXS_wtoupper(WChar* s, int32_t capacity, int32_t* outlen);
int JXS_internal_wtolower(WChar* s, int32_t capacity, const char* locale, int32_t* outlen);
int JXS_internal_wtoupper(WChar* s, int32_t capacity, const char* locale, int32_t* outlen);
WChar* JXS_wstrcasestr(const WChar* s, const WChar* sub);
WChar* JXS_wstrrcasestr(const WChar* s, const WChar* sub);
void JXS_wstr_to_storage(void);
void JXS_wstr_from_storage(void);

// 8-bit text through the process code page; cnv null borrows the default converter.
// Each empties dst on failure.
int JXS_wastrcpy(WChar* dst, const char* src, cpgcnv* cnv);  // dst holds 2*strlen(src)+1
int JXS_toWChars(WChar* dst, const char* src, cpgcnv* cnv, int32_t capacity, int32_t* outlen);
int JXS_wastrncpy(WChar* dst, const char* src, int32_t n, cpgcnv* cnv);
int JXS_fromWChars(char* dst, const WChar* src, cpgcnv* cnv, int32_t capacity, int32_t* outlen);
int JXS_awstrcpy(char* dst, const WChar* src, cpgcnv* cnv);
int JXS_awstrncpy(char* dst, const WChar* src, int32_t n, cpgcnv* cnv);

// A UTF-16 string s against an 8-bit string a, converted as invariant characters
// (invariant != 0) or through cnv / the default converter.
int JXS_wa_strcmp(const WChar* s, const char* a, cpgcnv* cnv, int invariant);
int JXS_wa_strcasecmp(const WChar* s, const char* a, cpgcnv* cnv, int invariant);
int JXS_wa_strncmp(const WChar* s, const char* a, int32_t n, cpgcnv* cnv, int invariant);
int JXS_wa_strncasecmp(const WChar* s, const char* a, int32_t n, cpgcnv* cnv, int invariant);
WChar* JXS_wa_strstr(const WChar* s, const char* a, cpgcnv* cnv, int invariant);
WChar* JXS_wa_strrstr(const WChar* s, const char* a, cpgcnv* cnv, int invariant);
WChar* JXS_wa_strcasestr(const WChar* s, const char* a, cpgcnv* cnv, int invariant);
WChar* JXS_wa_strrcasestr(const WChar* s, const char* a, cpgcnv* cnv, int invariant);
int JXS_wa_strcat(WChar* dst, const char* a, cpgcnv* cnv, int invariant);

#ifdef __cplusplus
}
#endif
