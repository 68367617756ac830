// SQL keyword test (used to decide whether an outside name must be quoted), the
// identifier unquoter, the where-clause trimmer and SQLite's ASCII folding of names.
#include "sqlite/sql_identifiers.h"

#include <string.h>
#include <strings.h>

// The scan in db_check_is_sqlite_keyword visits all SQL_KEYWORD_COUNT entries and passes each to
// strcasecmp, so the count must equal the number of words here: a larger one would leave null
// pointers at the end. The order of the words does not matter.
extern "C" const char* const SQLKeywords[SQL_KEYWORD_COUNT] = {
    "ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ATTACH",
    "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CAST", "CHECK",
    "COLLATE", "COLUMN", "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT_DATE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATABASE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE",
    "DESC", "DETACH", "DISTINCT", "DROP", "EACH", "ELSE", "END", "ESCAPE", "EXCEPT", "EXCLUSIVE",
    "EXISTS", "EXPLAIN", "FAIL", "FOR", "FOREIGN", "FROM", "FULL", "GLOB", "GROUP", "HAVING", "IF",
    "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDEXED", "INITIALLY", "INNER", "INSERT", "INSTEAD",
    "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "MATCH", "NATURAL",
    "NO", "NOT", "NOTNULL", "NULL", "OF", "OFFSET", "ON", "OR", "ORDER", "OUTER", "PLAN", "PRAGMA",
    "PRIMARY", "QUERY", "RAISE", "RECURSIVE", "REFERENCES", "REGEXP", "REINDEX", "RELEASE", "RENAME",
    "REPLACE", "RESTRICT", "RIGHT", "ROLLBACK", "ROW", "SAVEPOINT", "SELECT", "SET", "TABLE", "TEMP",
    "TEMPORARY", "THEN", "TO", "TRANSACTION", "TRIGGER", "UNION", "UNIQUE", "UPDATE", "USING",
    "VACUUM", "VALUES", "VIEW", "VIRTUAL", "WHEN", "WHERE", "WITH", "WITHOUT",
};
extern "C" const int KeywordCount = SQL_KEYWORD_COUNT;

// Matches the whole word in either case, so "temp" and "TEMP" both give 1 while "temp1" gives 0;
// null gives 0.
extern "C" int db_check_is_sqlite_keyword(const char* word)
{
    if (!word) return 0;
    for (const char* keyword : SQLKeywords)
        if (strcasecmp(word, keyword) == 0) return 1;
    return 0;
}

static char S_closing_quote(char opening)
{
    switch (opening) {
    case '"': case '\'': case '`': return opening;
    case '[': return ']';
    default: return 0;
    }
}

// Returns the index of the last source unit consumed, not the length of the text: abc gives 2, and
// "a""b" writes a"b and gives 5, the index of its closing quote. Null and the empty string both
// give -1. With a null destination it only measures.
extern "C" int S_dequote_and_copy(const char* source, char* destination)
{
    if (!source) return -1;
    char closing = S_closing_quote(source[0]);
    if (!closing) {
        size_t length = strlen(source);
        if (destination) memcpy(destination, source, length + 1);
        return static_cast<int>(length) - 1;
    }
    int i = 1;
    char* out = destination;
    for (; source[i]; ++i) {
        if (source[i] == closing) {
            // A closing character not followed by its twin ends the identifier; whatever comes
            // after it is left unread.
            if (source[i + 1] != closing) break;
            ++i;  // doubled closing character: one in the text
        }
        if (out) *out++ = source[i];
    }
    if (out) *out = 0;
    return i;
}

static bool S_is_blank(WChar c) { return c == u' ' || c == u'\t'; }

// Copies nothing: the result points into the caller's buffer, past the blanks and one leading
// "where ", or is null when no condition remains.
extern "C" WChar* db_leftjust_where_clause(WChar* text)
{
    if (!text || !*text) return nullptr;
    while (S_is_blank(*text)) ++text;
    static const char kWhere[] = "where ";
    // Counts no further than six units, enough to know whether the prefix can fit. The blank
    // belongs to the prefix, so "wherever = 1" stays whole.
    size_t rest = 0;
    while (text[rest] && rest <= 5) ++rest;
    bool where = rest > 5;
    for (size_t i = 0; where && i < 6; ++i) {
        WChar c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<WChar>(c - u'A' + u'a');
        where = c == static_cast<WChar>(kWhere[i]);
    }
    if (where) {
        text += 6;
        while (S_is_blank(*text)) ++text;
    }
    return *text ? text : nullptr;
}

extern "C" int S_ascii_casecmpW(const WChar* a, const WChar* b)
{
    for (;; ++a, ++b) {
        const WChar x = S_ascii_fold(*a), y = S_ascii_fold(*b);
        if (x != y) return x < y ? -1 : 1;
        // Both units are equal here, so a zero means both strings ended together; a shorter prefix
        // has already returned -1 above.
        if (!x) return 0;
    }
}

extern "C" void S_ascii_lowerW(WChar* s)
{
    for (; s && *s; ++s) *s = S_ascii_fold(*s);
}
