// The tokenizer of both WKT forms: finds the element that begins with a keyword (WKT2:
// or, where the keyword does not occur, an alternative keyword) anywhere in a text,
// copies it in a normalised form (square brackets, no blanks outside quotes) into the
// caller's token record and cuts the copy into tokens with their bracket depths. Also
// the element header that every WKT1 writer starts its text with.
#include <cstdio>
#include <cstring>

#include "crs/core/qo_string.h"
#include "crs/wkt/qo_wkt.h"
#include "crs/wkt/qo_wkt_utils.h"

namespace {

constexpr int kMaxCopy = QO_TOKEN_TEXT_SIZE - 1;

int fail(qo_wkt_tokens* rec, int level, int code, const char* message)
{
    rec->level = level;
    rec->code = code;
    if (message) {
        std::snprintf(rec->message, sizeof rec->message, "%s", message);
    } else {
        qo_err_num_to_str(rec->message, code);
    }
    rec->count = 0;
    return -1;
}

bool is_space(char c) { return qo_isspace(static_cast<unsigned char>(c)) != 0; }

// The start of the element: the first match of the keyword that a bracket follows. From
// every search position the keyword is tried first and the alternative (when given) only
// where the keyword no longer occurs, so a text holding both forms gives the keyword's
// element even when the alternative's comes earlier.
const char* find_element(const char* text, const char* keyword, const char* alt)
{
    const char* from = text;
    for (;;) {
        const char* m = qo_strstr_ci(from, keyword);
        if (!m && alt)
            m = qo_strstr_ci(from, alt);
        if (!m)
            return nullptr;
        const char* p = m;
        while (*p && (qo_isalpha(static_cast<unsigned char>(*p)) || is_space(*p) || *p == '_' || *p == '-'))
            ++p;
        if (*p == '[' || *p == '(')
            return m;
        if (*p == '\0')
            return nullptr;
        from = p > m ? p : m + 1;
    }
}

// Copies the element into rec->text; answers the depth left open, or -1 after a failure.
int copy_element(qo_wkt_tokens* rec, const char* s)
{
    char* out = rec->text;
    int n = 0;
    out[n++] = *s++;
    bool in_quotes = false;
    bool after_close = false;
    int depth = 0;
    for (;;) {
        char c = *s;
        if (c == '\0') {
            if (in_quotes)
                return fail(rec, 4, 469, nullptr);
            break;
        }
        if (!in_quotes) {
            if (c == '(')
                c = '[';
            else if (c == ')')
                c = ']';
            if (is_space(c)) {
                ++s;
                continue;
            }
            if (after_close && c != ']' && c != ',')
                return fail(rec, 4, 458, nullptr);
        }
        const bool doubled = in_quotes && c == '"' && s[1] == '"';
        if (n >= (doubled ? kMaxCopy - 1 : kMaxCopy))
            return fail(rec, 4, 467, "3071");
        if (doubled) {
            out[n++] = '"';
            out[n++] = '"';
            s += 2;
            continue;
        }
        if (c == '"') {
            ++s;
            if (!in_quotes) {
                in_quotes = true;
                out[n++] = '"';
                while (is_space(*s))
                    ++s;
            } else {
                in_quotes = false;
                while (n > 0 && out[n - 1] == ' ')
                    --n;
                out[n++] = '"';
                while (is_space(*s))
                    ++s;
                if (*s != ',' && *s != ']' && *s != ')')
                    return fail(rec, 4, 458, nullptr);
            }
            after_close = false;
            continue;
        }
        ++s;
        if (in_quotes) {
            out[n++] = is_space(c) ? ' ' : c;
            continue;
        }
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth == 0)
                break;
            out[n++] = ']';
            after_close = true;
            if (--depth == 0)
                break;
            continue;
        }
        after_close = false;
        out[n++] = c;
    }
    out[n] = '\0';
    return depth;
}

bool store(qo_wkt_tokens* rec, char* text, int depth)
{
    if (rec->count >= QO_TOKEN_MAX) {
        fail(rec, 4, 468, "256");
        return false;
    }
    rec->tokens[rec->count].text = text;
    rec->tokens[rec->count].depth = depth;
    ++rec->count;
    return true;
}

// Cuts the copy into tokens in place.
int split(qo_wkt_tokens* rec)
{
    char* p = rec->text;
    int depth = 0;
    char prev = 0;
    while (*p) {
        char* token = p;
        char delim;
        if (*p == '"') {
            char* w = p;
            char* r = p + 1;
            while (*r && !(*r == '"' && r[1] != '"')) {
                if (*r == '"')
                    ++r;  // a doubled quote becomes one
                *w++ = *r++;
            }
            delim = *r ? r[1] : '\0';
            *w = '\0';
            p = (*r && r[1]) ? r + 2 : r + (*r ? 1 : 0);
        } else {
            char* r = p;
            while (*r && *r != '[' && *r != ']' && *r != ',')
                ++r;
            delim = *r;
            *r = '\0';
            p = delim ? r + 1 : r;
        }
        const bool empty = token[0] == '\0';
        if (delim == '[') {
            if (!store(rec, token, depth))
                return -1;
            ++depth;
        } else if (delim == ']' || delim == '\0') {
            if (!empty && !store(rec, token, depth))
                return -1;
            --depth;
        } else if (!(empty && prev == ']')) {
            if (!store(rec, token, depth))
                return -1;
        }
        prev = delim;
        if (depth <= 0 && delim != ',')
            break;
    }
    return 0;
}

}  // namespace

int qo_wkt::tokenize(qo_wkt_tokens* rec, const char* text, const char* keyword, const char* alt)
{
    rec->count = 0;
    rec->level = 0;
    rec->code = 0;
    rec->message[0] = '\0';
    rec->text[0] = '\0';
    if (!text)
        text = "";
    const char* s = text;
    if (keyword && *keyword) {
        s = find_element(text, keyword, alt);
        if (!s)
            return fail(rec, 4, 466, keyword);
    }
    while (is_space(*s))
        ++s;
    if (*s == '\0')
        return fail(rec, 2, 457, nullptr);
    if (!qo_isalpha(static_cast<unsigned char>(*s)))
        return fail(rec, 4, 463, nullptr);
    const int open = copy_element(rec, s);
    if (open < 0)
        return -1;
    if (split(rec) < 0)
        return -1;
    if (open > 0) {
        rec->level = 2;
        rec->code = 464;
        std::snprintf(rec->message, sizeof rec->message, "%d", open);
    }
    return 0;
}

int qo_wkt::quote(char* dst, const char* text)
{
    int n = 0;
    dst[n++] = '"';
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '"')
            dst[n++] = '"';
        dst[n++] = *p;
    }
    dst[n++] = '"';
    dst[n] = '\0';
    return n;
}

extern "C" int qo_wkt_str_to_tokens(qo_wkt_tokens* rec, const char* text, const char* keyword)
{
    return qo_wkt::tokenize(rec, text, keyword, nullptr);
}

// The name is quoted with its own double quotes doubled, as the tokenizer reads them.
extern "C" int qo_wkt_header(char* buf, const char* keyword, const char* name)
{
    int n = qo_strupper(buf, keyword ? keyword : "");
    buf[n++] = '[';
    return n + qo_wkt::quote(buf + n, name);
}
