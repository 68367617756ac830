// Small shared routines over SQL words and identifiers: the SQL keyword test, the
// identifier unquoter and the where-clause trimmer.
#pragma once
#include "shape/model/support/jxs_wchar.h"

#define SQL_KEYWORD_COUNT 124

#ifdef __cplusplus
extern "C" {
#endif

extern const char* const SQLKeywords[SQL_KEYWORD_COUNT];
extern const int KeywordCount;

// 1 when the UTF-8 word is an SQL keyword (any case), else 0.
int db_check_is_sqlite_keyword(const char* word);
// Copies one identifier, removing its quotes (" ' ` or [...]; a doubled closing character
// stands for one). Answers the source index of the token's last character, -1 for null.
// The destination must hold strlen(source) + 1 bytes.
int S_dequote_and_copy(const char* source, char* destination);
// Skips leading blanks and tabs and a leading "where " keyword; null when nothing remains.
WChar* db_leftjust_where_clause(WChar* text);

#ifdef __cplusplus
}
#endif
