// Small shared routines over SQL words and identifiers: the SQL keyword test, the
// identifier unquoter, the where-clause trimmer and names compared as SQLite compares them.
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
// Names of tables, columns and databases as SQLite matches them: ASCII letters without regard
// to case, every other character as it is ('Ärger' and 'ärger' are two tables). The compare
// answers 0 for equal names; the fold lower-cases the ASCII letters of S in place.
int S_ascii_casecmpW(const WChar* a, const WChar* b);
void S_ascii_lowerW(WChar* s);

#ifdef __cplusplus
}

// One character of a name folded as SQLite folds names: an ASCII capital becomes its small
// letter, every other character (byte or UTF-16 unit) stays.
template <typename C>
constexpr C S_ascii_fold(C c)
{
    return c >= C('A') && c <= C('Z') ? static_cast<C>(c - C('A') + C('a')) : c;
}
#endif
