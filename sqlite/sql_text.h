// Growable UTF-16 SQL text for statements the SQL layer builds at run time. Identifiers
// go in only through the quoting append, values only as bound parameters.
#pragma once
#include <stdint.h>
#include "shape/model/support/jxs_wchar.h"

// Zero-initialise before the first append; free buffer with sqlite3_free.
struct SQLstring {
    WChar* buffer;     // NUL-terminated; null until the first append that adds something
    int64_t used;      // bytes of text, terminator not counted
    int64_t capacity;  // bytes of buffer, 0 while there is none
};

#define SQLSTRING_STEP 2048
#define SQLSTRING_NOMEM (-12)

#ifdef __cplusplus
extern "C" {
#endif

// Append UTF-16 text / 8-bit text (each byte one code unit); 0 or -12 (record unchanged).
int S_SQLstring_concatW(SQLstring* sql, const WChar* text);
int S_SQLstring_concat(SQLstring* sql, const char* text);
// Append an identifier in double quotes, each double quote inside it doubled; 0 or -12.
int S_SQLstring_concat_identifierW(SQLstring* sql, const WChar* identifier);

#ifdef __cplusplus
}
#endif
