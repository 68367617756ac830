// Conversion of 8-bit text between the process code page (chosen from LANG) and UTF-16.
// A converter chains the C library's iconv and an ICU converter as the code page needs;
// one default converter is created on first use and shared by the UTF-16 string library.
#pragma once
#include <iconv.h>
#include <unicode/ucnv.h>
#include "shape/model/support/jxs_wchar.h"

#ifdef __cplusplus
extern "C" {
#endif

// Code-page ids (index into the converter-name table).
enum {
    JXS_CP_BIG5HKSCS = 0, JXS_CP_EUCTW = 1, JXS_CP_GB18030 = 2, JXS_CP_SJIS = 3,
    JXS_CP_EUCJP = 4, JXS_CP_EUCKR = 5, JXS_CP_TIS620 = 6, JXS_CP_ISO8859_1 = 7,
    JXS_CP_ISO8859_2 = 8, JXS_CP_ISO8859_3 = 9, JXS_CP_ISO8859_4 = 10, JXS_CP_ISO8859_5 = 11,
    JXS_CP_ISO8859_6 = 12, JXS_CP_ISO8859_7 = 13, JXS_CP_ISO8859_8 = 14, JXS_CP_ISO8859_9 = 15,
    JXS_CP_ISO8859_10 = 16, JXS_CP_ISO8859_13 = 17, JXS_CP_ISO8859_14 = 18,
    JXS_CP_ISO8859_15 = 19, JXS_CP_NONE = 20, JXS_CP_UTF8 = 21, JXS_CP_UTF16 = 22
};

// Statuses.
#define JXS_CPG_OK 0
#define JXS_CPG_OPEN_FAILED (-392)
#define JXS_CPG_TOO_SMALL (-393)
#define JXS_CPG_CONVERSION (-394)
#define JXS_CPG_ILLEGAL_SEQUENCE (-468)
#define JXS_CPG_NOMEM (-999)

// A converter; owned by whoever opened it. Absent stages are (iconv_t)-1 or null.
typedef struct cpgcnv {
    iconv_t iconv_to;     // process code page -> target (UTF-16 or UTF-8)
    iconv_t iconv_from;   // target -> process code page
    UConverter* ucnv;     // ICU stage between its code page and UTF-16
    int scratch_len;      // bytes in scratch; 0 for a one-stage converter
    char* scratch;        // text between the two stages
} cpgcnv;

int JXS_get_codepage_id(void);  // from the current LANG, evaluated on each call
void JXS_set_codepage(int n);
int JXS_get_codepage(void);

void JXS_cpgcnv_initialize(cpgcnv* cnv);
int JXS_cpgcnv_open(cpgcnv* cnv);
// srclen -1: terminated source, terminator included. outlen optional.
int JXS_cpgcnv_toWChars(cpgcnv* cnv, WChar* dst, int capacity, const char* src, int srclen,
                        int* outlen);
int JXS_cpgcnv_fromWChars(cpgcnv* cnv, char* dst, int capacity, const WChar* src, int srclen,
                          int* outlen);
void JXS_cpgcnv_close(cpgcnv* cnv);

UConverter* JXS_ucnv_open(const char* name, int* status);  // status 0 or -1
void JXS_ucnv_close(UConverter* ucnv);
void JXS_ucnv_reset(UConverter* ucnv);
const char* JXS_icu_getDefaultLocaleID(void);
int JXS_ucnv_toWChars(UConverter* ucnv, WChar* dst, int capacity, const char* src, int srclen,
                      int* outlen);
int JXS_ucnv_fromWChars(UConverter* ucnv, char* dst, int capacity, const WChar* src, int srclen,
                        int* outlen);

// Pool mode of the default converter: each borrower gets a converter of its own.
// JXS_InitCpgMutex answers 0, or the status of a failed mutex creation.
int JXS_InitCpgMutex(void);
void JXS_FreeCpgMutex(void);

// Borrow and give back the default converter (null with *status set on failure).
cpgcnv* S_getDefaultCpg(int* status);
int S_releaseDefaultCpg(cpgcnv* cnv);

#ifdef __cplusplus
}
#endif
