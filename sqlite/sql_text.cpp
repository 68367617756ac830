// Growable UTF-16 SQL text: appends in 2048-byte steps through the host's allocator, and
// the one identifier-quoting routine every built statement uses.
#include "sqlite/sql_text.h"

#include <limits.h>
#include <string.h>
#include <type_traits>
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/sqlite_host.h"

namespace {

// Makes room for `units` more code units plus the terminator; false when memory runs out.
bool S_SQLstring_reserve(SQLstring* sql, int64_t units)
{
    // Counts bytes, two per code unit. Both used and capacity are even, so the strict comparison
    // below leaves at least two bytes for the terminator.
    int64_t needed = sql->used + 2 * units;
    if (needed < sql->capacity) return true;
    // Rounds up to whole steps with the terminator included: needed 2046 gives 2048, needed 2048
    // gives 4096.
    int64_t capacity = (needed + 2 + SQLSTRING_STEP - 1) / SQLSTRING_STEP * SQLSTRING_STEP;
    if (capacity > INT_MAX) return false;
    // A failed reallocation leaves the old block valid, so the record changes only after the null
    // check.
    auto* grown = static_cast<WChar*>(sqlite3_realloc64(sql->buffer, static_cast<sqlite3_uint64>(capacity)));
    if (!grown) return false;
    if (!sql->buffer) grown[0] = 0;
    sql->buffer = grown;
    sql->capacity = capacity;
    return true;
}

// Take this pointer after reserving, since growth may move the buffer.
WChar* S_SQLstring_end(SQLstring* sql) { return sql->buffer + sql->used / 2; }

template <typename Char>
int S_SQLstring_append(SQLstring* sql, const Char* text, size_t length)
{
    if (!sql) return SQLSTRING_NOMEM;
    // Success here allocates nothing, so buffer can still be null after a 0 answer.
    if (!text || length == 0) return 0;
    if (!S_SQLstring_reserve(sql, static_cast<int64_t>(length))) return SQLSTRING_NOMEM;
    WChar* end = S_SQLstring_end(sql);
    // Going through the unsigned type stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < length; ++i) end[i] = static_cast<WChar>(static_cast<std::make_unsigned_t<Char>>(text[i]));
    end[length] = 0;
    sql->used += 2 * static_cast<int64_t>(length);
    return 0;
}

template <typename Char>
size_t S_length(const Char* text)
{
    size_t n = 0;
    if (text) while (text[n]) ++n;
    return n;
}

template <typename Char>
int S_SQLstring_append_identifier(SQLstring* sql, const Char* identifier)
{
    if (!sql) return SQLSTRING_NOMEM;
    size_t length = S_length(identifier);
    size_t quotes = 0;
    // Counting the quotes first lets one reservation cover the whole output: a"b has length 3 and
    // one quote, so 3 + 1 + 2 = 6 units.
    for (size_t i = 0; i < length; ++i) quotes += identifier[i] == '"';
    if (!S_SQLstring_reserve(sql, static_cast<int64_t>(length + quotes + 2))) return SQLSTRING_NOMEM;
    WChar* out = S_SQLstring_end(sql);
    *out++ = u'"';
    for (size_t i = 0; i < length; ++i) {
        WChar c = static_cast<WChar>(static_cast<std::make_unsigned_t<Char>>(identifier[i]));
        *out++ = c;
        if (c == u'"') *out++ = u'"';
    }
    *out++ = u'"';
    *out = 0;
    sql->used += 2 * static_cast<int64_t>(length + quotes + 2);
    return 0;
}

}  // namespace

extern "C" int S_SQLstring_concatW(SQLstring* sql, const WChar* text)
{
    return S_SQLstring_append(sql, text, S_length(text));
}

extern "C" int S_SQLstring_concat(SQLstring* sql, const char* text)
{
    return S_SQLstring_append(sql, text, S_length(text));
}

// Unlike the plain appends, a null or empty identifier still adds text: the two enclosing quotes.
extern "C" int S_SQLstring_concat_identifierW(SQLstring* sql, const WChar* identifier)
{
    return S_SQLstring_append_identifier(sql, identifier);
}
